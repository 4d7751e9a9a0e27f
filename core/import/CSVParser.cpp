// CSVParser::parse: a delimited text into one worksheet. Finds where the numbers begin, reads
// names, units and comments from the lines above them, tells text columns from numeric ones,
// gives every column its role and keeps the other lines above the data as notes.
#include "core/import/CSVParser.hpp"

#include <locale.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <new>
#include <optional>
#include <tuple>

#include "core/import/CSVColumnReader.hpp"
#include "core/import/CSVFields.hpp"
#include "core/import/FileText.hpp"
#include "core/model/RichText.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::CSVParser {

namespace {

constexpr std::size_t maxNoteLines = 40;

// Lines walked between two looks at whether the work was cancelled; a long line looks itself.
constexpr std::size_t linesBetweenChecks = 1024;

constexpr std::array<std::string_view, 7> xErrorNames{"xerr", "xerror", "errorx", "sdx", "xsd", "stdx", "xstd"};

std::string withoutSpacesAndUnderscores(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '_') out.push_back(c);
    return out;
}

bool isXErrorName(std::string_view lowercasedName) {
    std::string squeezed = withoutSpacesAndUnderscores(lowercasedName);
    return std::find(xErrorNames.begin(), xErrorNames.end(), squeezed) != xErrorNames.end();
}

// The platform's strict whole-text conversion: "1", "2.5e3", "inf", "0x1p3" convert; "1/T",
// " 1" and "" do not.
bool convertsToDouble(std::string_view text) {
    if (text.empty() || UnicodeText::isWhiteSpace(static_cast<unsigned char>(text.front()))) return false;
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string copy(text);
    char* stop = nullptr;
    strtod_l(copy.c_str(), &stop, cLocale);
    return stop == copy.c_str() + copy.size();
}

// Trims and strips any number of double-quote characters from both ends.
std::string_view stripQuotes(std::string_view field) {
    std::string_view t = detail::trim(field);
    if (t.find('"') == std::string_view::npos) return t;
    auto characters = UnicodeText::characters(t);
    std::size_t first = 0, last = characters.size();
    while (first < last && characters[first] == "\"") ++first;
    while (last > first && characters[last - 1] == "\"") --last;
    if (first == last) return {};
    const char* begin = characters[first].data();
    const char* end = characters[last - 1].data() + characters[last - 1].size();
    return {begin, static_cast<std::size_t>(end - begin)};
}

struct ColumnData {
    std::vector<Cells::Stored> values;  // stored form (Cells::Coding)
    std::optional<std::vector<std::optional<std::string>>> texts;
    std::size_t nonEmpty = 0;
    std::size_t nonNumbers = 0;
    std::size_t extent = 0;  // rows up to the last non-empty cell
    std::string name, unit, comment;
    ColumnRole role = ColumnRole::y;

    // At least one non-empty cell and non-numbers in at least half of them.
    bool isText() const { return nonEmpty > 0 && 2 * nonNumbers >= nonEmpty; }
};

template <class T>
void dropTrailingEmpty(std::vector<std::optional<T>>& cells) {
    while (!cells.empty() && !cells.back()) cells.pop_back();
}

// The lines of a text walked again and again without keeping a list of them.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // Calls `visit(index, line)` for each line in order until it returns false; stops with
    // TaskControl::Cancelled soon after the work is cancelled.
    template <class Visit>
    void each(Visit visit) const {
        if (text_.empty()) return;
        detail::LineCursor cursor(text_);
        std::string_view line;
        for (std::size_t i = 0; cursor.next(line); ++i) {
            if (i % linesBetweenChecks == 0) TaskControl::check();
            if (!visit(i, line)) return;
        }
    }

private:
    std::string_view text_;
};

class SheetBuilder {
public:
    // `text` ends with its last non-blank line.
    SheetBuilder(std::string_view text, Delimiter delimiter, bool decimalComma)
        : text_(text), delimiter_(delimiter), decimalComma_(decimalComma) {}

    // The offset of the first numeric row that ends the text or is followed by another numeric
    // row.
    std::optional<std::size_t> findDataStart() {
        std::optional<std::size_t> start;
        bool previousNumeric = false;
        std::size_t previousOffset = 0;
        Lines(text_).each([&](std::size_t, std::string_view line) {
            bool numeric = isNumeric(line);
            if (numeric && previousNumeric) {
                start = previousOffset;
                return false;
            }
            previousNumeric = numeric;
            previousOffset = static_cast<std::size_t>(line.data() - text_.data());
            return true;
        });
        if (!start && previousNumeric) start = previousOffset;
        return start;
    }

    enum class Read { done, tooManyCells, textGone };
    // Set by readData: a data row had fields beyond maxColumns that were left out.
    bool columnsCut = false;

    // With `release`, the text of the data rows is given back as they are read; textGone when it
    // is needed again afterwards (for the texts of a text column).
    Read readData(std::size_t start, const detail::TextRelease& release) {
        // The header is the lines before the data, without the line end before the first row.
        std::size_t headerEnd = start == 0 ? 0 : start - 1;
        if (headerEnd > 0 && text_[headerEnd] == '\n' && text_[headerEnd - 1] == '\r') --headerEnd;
        header_ = start == 0 ? std::string_view() : text_.substr(0, headerEnd);
        const std::string_view data = text_.substr(start);

        detail::DataColumns read = detail::readDataColumns(data, delimiter_, decimalComma_, maxImportCells, release);
        if (read.tooManyCells) return Read::tooManyCells;
        columnsCut = read.columnsCut;
        columns_.resize(read.columns.size());
        bool anyText = false;
        for (std::size_t j = 0; j < columns_.size(); ++j) {
            detail::ColumnCells& cells = read.columns[j];
            ColumnData& column = columns_[j];
            column.values = std::move(cells.values);
            column.nonEmpty = cells.nonEmpty;
            column.nonNumbers = cells.nonNumbers;
            column.extent = cells.extent;
            if (column.isText()) {
                anyText = true;
                column.texts.emplace();
                column.texts->reserve(column.extent);
            }
        }
        if (anyText && read.textReleased) return Read::textGone;
        // Text columns are rare: their texts are read in a second pass, only when there are any.
        if (anyText) {
            Lines(data).each([&](std::size_t, std::string_view line) {
                const auto& fields = splitter_.split(line, delimiter_, columns_.size());
                for (std::size_t j = 0; j < columns_.size(); ++j) {
                    auto& texts = columns_[j].texts;
                    if (!texts || texts->size() == columns_[j].extent) continue;
                    std::string_view text = j < fields.size() ? stripQuotes(fields[j]) : std::string_view();
                    if (text.empty())
                        texts->push_back(std::nullopt);
                    else
                        texts->push_back(std::string(text));
                }
                return true;
            });
            for (auto& column : columns_)
                if (column.texts) dropTrailingEmpty(*column.texts);
        }
        return Read::done;
    }

    void readHeader() {
        const std::size_t n = columns_.size();
        // Only the last three candidates matter, and the last row with fields.
        struct Candidate {
            std::size_t index;
            std::string_view line;
        };
        std::vector<Candidate> candidates;
        std::size_t h = 0;
        std::optional<std::string_view> lastWithFields;
        std::size_t lastWithFieldsCount = 0;
        Lines(header_).each([&](std::size_t i, std::string_view line) {
            const auto& fields = splitter_.splitInspected(line, delimiter_);
            if (!fields.empty()) {
                lastWithFields = line;
                lastWithFieldsCount = fields.size();
            }
            if (fields.size() < 2 || fields.size() + 1 < n) return true;
            std::string_view first = fields[0];
            if (!first.empty() && (first[0] == '#' || first[0] == '%' || first[0] == ';' || first[0] == '!'))
                return true;
            if (candidates.size() == 3) candidates.erase(candidates.begin());
            candidates.push_back({i, line});
            ++h;
            return true;
        });
        // candidate(1) is the last, candidate(2) the second last, candidate(3) the third last.
        auto candidate = [&](std::size_t fromEnd) { return candidates[candidates.size() - fromEnd]; };
        auto adjacent = [&](std::size_t earlier, std::size_t later) {
            return candidate(earlier).index + 1 == candidate(later).index;
        };
        auto shortFields = [&](const std::vector<std::string>& fields) {
            return std::all_of(fields.begin(), fields.end(),
                               [](const std::string& f) { return UnicodeText::characterCount(f) <= 12; });
        };
        auto numeric = [&](const std::vector<std::string>& fields) { return isNumericRow(fields, decimalComma_); };

        if (h >= 3 && adjacent(3, 2) && adjacent(2, 1)) {
            auto names = rowFields(candidate(3).line);
            auto units = rowFields(candidate(2).line);
            auto comments = rowFields(candidate(1).line);
            bool someUnit = std::any_of(units.begin(), units.end(), [](const std::string& f) { return !f.empty(); });
            if (shortFields(units) && someUnit && !numeric(names) && !numeric(units) && !numeric(comments)) {
                assign(names, &ColumnData::name);
                assign(units, &ColumnData::unit);
                assign(comments, &ColumnData::comment);
                for (std::size_t k = 1; k <= 3; ++k) used_.push_back(candidate(k).index);
                return;
            }
        }
        if (h >= 2 && adjacent(2, 1)) {
            auto units = rowFields(candidate(1).line);
            if (shortFields(units) && !numeric(units)) {
                assign(rowFields(candidate(2).line), &ColumnData::name);
                assign(units, &ColumnData::unit);
                used_.push_back(candidate(2).index);
                used_.push_back(candidate(1).index);
                return;
            }
        }
        if (h >= 1) {
            assign(rowFields(candidate(1).line), &ColumnData::name);
            used_.push_back(candidate(1).index);
            return;
        }
        // A single column may take its name from a lone field above it, even a comment; the line
        // stays among the notes.
        if (n == 1 && lastWithFields && lastWithFieldsCount == 1) columns_[0].name = rowFields(*lastWithFields)[0];
    }

    void splitUnits() {
        for (auto& column : columns_) {
            if (column.unit.empty()) std::tie(column.name, column.unit) = splitNameAndUnit(column.name);
            column.unit = RichText::normalizeUnits(column.unit);
        }
    }

    std::string notes() {
        std::string notes;
        std::size_t taken = 0;
        Lines(header_).each([&](std::size_t i, std::string_view text) {
            if (std::find(used_.begin(), used_.end(), i) != used_.end()) return true;
            // Joined as they are split, without a list of them: a long line costs only its note.
            std::string line;
            bool first = true;
            splitter_.forEach(text, delimiter_, [&](std::string_view field) {
                if (!first) line += "  ";
                line += field;
                first = false;
            });
            if (line.empty()) return true;
            if (taken > 0) notes += '\n';
            notes += line;
            return ++taken < maxNoteLines;
        });
        return notes;
    }

    void assignRoles() {
        const std::size_t n = columns_.size();
        ColumnData& first = columns_[0];
        first.role = n > 1 || first.isText() ? ColumnRole::x : ColumnRole::y;
        for (std::size_t j = 1; j < n; ++j) {
            ColumnData& column = columns_[j];
            ColumnRole role = j >= 2 && isErrorName(column.name) ? ColumnRole::yError : ColumnRole::y;
            if (!first.name.empty() && UnicodeText::canonicallyEqual(column.name, first.name) &&
                UnicodeText::canonicallyEqual(column.unit, first.unit)) {
                role = column.isText() ? ColumnRole::label : ColumnRole::x;
            } else if (column.isText()) {
                role = ColumnRole::label;
            }
            if (role == ColumnRole::yError && isXErrorName(UnicodeText::lowercased(column.name)))
                role = ColumnRole::xError;
            column.role = role;
        }
    }

    std::vector<Column> takeColumns() {
        std::vector<Column> out;
        out.reserve(columns_.size());
        for (std::size_t j = 0; j < columns_.size(); ++j) {
            ColumnData& data = columns_[j];
            Column column(Uuid::random(), Worksheet::shortName(j), std::move(data.name), std::move(data.unit),
                          std::move(data.comment), data.role, Cells::fromStored(std::move(data.values)));
            if (data.texts) column.texts = TextCells(std::move(*data.texts));
            out.push_back(std::move(column));
        }
        columns_.clear();
        return out;
    }

private:
    // Whether the data may begin here, judged by the first part of a long line.
    bool isNumeric(std::string_view line) {
        return detail::isNumericRow(splitter_.splitInspected(line, delimiter_), decimalComma_);
    }

    std::vector<std::string> rowFields(std::string_view line) {
        const auto& fields = splitter_.splitInspected(line, delimiter_);
        return {fields.begin(), fields.end()};
    }

    // Field j of the row names column j; a shorter row leaves the rest empty.
    void assign(const std::vector<std::string>& fields, std::string ColumnData::*member) {
        for (std::size_t j = 0; j < columns_.size() && j < fields.size(); ++j) columns_[j].*member = fields[j];
    }

    std::string_view text_;
    std::string_view header_;
    Delimiter delimiter_;
    bool decimalComma_;
    detail::FieldSplitter splitter_;
    std::vector<ColumnData> columns_;
    std::vector<std::size_t> used_;  // header rows that gave names, units or comments
};

// The empty worksheet of an import that is refused, with the reason as its note.
Worksheet refused(std::string name, std::string reason) {
    Worksheet sheet = Worksheet::empty(std::move(name));
    sheet.notes = std::move(reason);
    return sheet;
}

}  // namespace

const std::string_view tooManyCellsMessage =
    "Too many cells: the file would fill more than 250000000 cells, the most one import reads.";
const std::string_view outOfMemoryMessage = "Too many cells: there is not enough memory to import the file.";

namespace {

// parse, giving the data rows' text back through `release` as they are read; none when the text
// turns out to be needed again, with `name` untouched.
std::optional<Worksheet> parseReleasing(std::string_view text, std::string& name, ImportOptions options,
                                        const detail::TextRelease& release, bool* columnsCut) {
    text = text.substr(0, detail::endOfLastNonBlankLine(text));
    if (text.empty()) return Worksheet::empty(std::move(name));
    // Detection looks at the last 200 non-blank lines and the last 100 lines.
    const std::vector<std::string_view> sample = detail::lastLines(text, 100, 200);
    const Delimiter delimiter = options.delimiter == Delimiter::auto_ ? detectDelimiter(sample) : options.delimiter;
    const bool decimalComma =
        options.decimalComma || (delimiter != Delimiter::comma && detectDecimalComma(sample, delimiter));

    try {
        SheetBuilder builder(text, delimiter, decimalComma);
        std::optional<std::size_t> start = builder.findDataStart();
        if (!start) return Worksheet::empty(std::move(name));
        switch (builder.readData(*start, release)) {
            case SheetBuilder::Read::done:
                break;
            case SheetBuilder::Read::tooManyCells:
                return refused(std::move(name), std::string(tooManyCellsMessage));
            case SheetBuilder::Read::textGone:
                return std::nullopt;
        }
        if (columnsCut && builder.columnsCut) *columnsCut = true;
        builder.readHeader();
        builder.splitUnits();
        std::string notes = builder.notes();
        builder.assignRoles();
        return Worksheet(Uuid::random(), std::move(name), std::move(notes), builder.takeColumns());
    } catch (const std::bad_alloc&) {
        return refused(std::move(name), std::string(outOfMemoryMessage));
    }
}

}  // namespace

Worksheet parse(std::string_view text, std::string name, ImportOptions options, bool* columnsCut) {
    return *parseReleasing(text, name, options, {}, columnsCut);
}

Worksheet parseFile(FileText& file, std::string name, ImportOptions options, bool* columnsCut) {
    const std::string_view text = file.text();
    if (!file.releasable()) return parse(text, std::move(name), options, columnsCut);
    std::optional<Worksheet> sheet = parseReleasing(
        text, name, options, [&file](std::string_view part) { return file.release(part); }, columnsCut);
    if (sheet) return std::move(*sheet);
    // A text column among large data: its texts are read from the file once more, rather than
    // holding every file's whole text beside its cells for a case this rare.
    try {
        FileText again = FileText::read(file.path());
        file = FileText();
        return parse(again.text(), std::move(name), options, columnsCut);
    } catch (const std::bad_alloc&) {
        return refused(std::move(name), std::string(outOfMemoryMessage));
    }
}

std::pair<std::string, std::string> splitNameAndUnit(std::string_view label) {
    std::string_view s = detail::trim(label);
    if (s.find('\\') != std::string_view::npos) return {std::string(s), ""};

    if (s.find('/') != std::string_view::npos && !s.ends_with(")") && !s.ends_with("]")) {
        std::size_t slash = s.rfind('/');
        std::string_view name = detail::trim(s.substr(0, slash));
        std::string_view unit = detail::trim(s.substr(slash + 1));
        if (!name.empty() && !unit.empty() && UnicodeText::characterCount(unit) <= 10 &&
            unit.find(' ') == std::string_view::npos && !convertsToDouble(name))
            return {std::string(name), std::string(unit)};
    }

    static constexpr std::pair<std::string_view, std::string_view> brackets[] = {
        {"(", ")"}, {"[", "]"}, {"\uFF08", "\uFF09"}};
    for (const auto& [open, close] : brackets) {
        if (!s.ends_with(close)) continue;
        std::size_t at = s.substr(0, s.size() - close.size()).rfind(open);
        if (at == std::string_view::npos) continue;
        std::string_view name = detail::trim(s.substr(0, at));
        std::string_view inner = s.substr(at + open.size(), s.size() - close.size() - at - open.size());
        if (inner.find_first_of("()") != std::string_view::npos || name.empty()) continue;
        return {std::string(name), std::string(detail::trim(inner))};
    }
    return {std::string(s), ""};
}

bool isErrorName(std::string_view name) {
    std::string s = UnicodeText::nfc(UnicodeText::lowercased(detail::trim(name)));
    if (s.empty()) return false;
    static constexpr std::string_view names[] = {"err",
                                                 "error",
                                                 "errors",
                                                 "sd",
                                                 "s.d.",
                                                 "std",
                                                 "stdev",
                                                 "std dev",
                                                 "sem",
                                                 "se",
                                                 "yerr",
                                                 "y error",
                                                 "\u8bef\u5dee",
                                                 "\u6a19\u6e96\u504f\u5dee",
                                                 "\u30a8\u30e9\u30fc",
                                                 "\u8aa4\u5dee",
                                                 "\u6807\u51c6\u504f\u5dee"};
    if (std::find(std::begin(names), std::end(names), s) != std::end(names)) return true;
    if (s.starts_with("error") || s.starts_with("std")) return true;
    return isXErrorName(s);
}

}  // namespace lumetrax::CSVParser

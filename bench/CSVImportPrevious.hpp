// The delimited-text importer as it was before it read numbers straight from the text in pieces:
// a list of every line, each field split and cleaned before it is read as a number, a decimal-
// comma field copied first, every new column reserving all rows. Kept only as the baseline that
// CSVImportBench measures the importer against in the same run.
#pragma once

#include <locale.h>
#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>

#include "core/import/CSVFields.hpp"
#include "core/import/CSVParser.hpp"
#include "core/model/RichText.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::PreviousCSVImport {

// Cuts the text into line views, settles the delimiter and the decimal comma, and lets one builder
// find where the numbers begin, read the rows from there on and then interpret the lines above
// them. The builder's steps share columns_, start_ and used_, so their order matters: the data
// rows fix the column count that the header search needs, the header search marks the lines it
// takes, and the notes gather from the unmarked rest. Roles come after units because they compare
// both names and units. The views point into the caller's text, which must stay alive until the
// worksheet is built.
inline std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // One line more than there are line-end characters at most: room for all of them at once.
    std::size_t ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                       static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
    lines.reserve(ends + 1);
    // The advice covers the whole reserved block and comes before any element is written; the
    // reservation is large enough that the block never moves afterwards.
    CSVParser::detail::adviseHugePages(lines.data(), lines.capacity() * sizeof(std::string_view));
    std::size_t start = 0;
    const char* data = text.data();
    const std::size_t n = text.size();
    // The next line feed at or after `start`; kept between lines so that a text with lone CR
    // line ends is not searched to its end once per line.
    std::size_t nextLF = 0;
    bool knowNextLF = false;
    while (true) {
        // CR LF, a lone CR and LF each end one line.
        if (!knowNextLF || nextLF < start) {
            const void* lf = std::memchr(data + start, '\n', n - start);
            nextLF = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
            knowNextLF = true;
        }
        // The search for CR is bounded by the next LF. In "a\r\nb" the LF is at 2 and the CR at 1,
        // so the line is "a" and the next start is 3, past both characters.
        std::size_t end = nextLF;
        if (const void* cr = std::memchr(data + start, '\r', end - start))
            end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
        lines.push_back(text.substr(start, end - start));
        // The last line has no line end after it. A text that ends in a line end gives one more,
        // empty line here, which the trimming below removes.
        if (end >= n) break;
        start = end + (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n' ? 2 : 1);
    }
    while (!lines.empty() && CSVParser::detail::trim(lines.back()).empty()) lines.pop_back();
    // Blank lines between others stay in the list, so neighbouring indices still mean neighbouring
    // lines; a text of nothing but blank lines gives an empty list.
    return lines;
}

namespace {

// Fields past this count in a data row are ignored, for numbers and texts alike.
constexpr std::size_t maxColumns = 1000;
// Counts only the lines that end up in the notes; blank lines and header lines do not use it up.
constexpr std::size_t maxNoteLines = 40;

// Spelled in lower case without spaces or underscores, the form isXErrorName compares in: "x_err"
// becomes "xerr" and matches.
constexpr std::array<std::string_view, 7> xErrorNames{"xerr", "xerror", "errorx", "sdx", "xsd", "stdx", "xstd"};

std::string withoutSpacesAndUnderscores(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '_') out.push_back(c);
    return out;
}

// Only spaces and underscores are removed here, so the caller must lowercase the name first.
bool isXErrorName(std::string_view lowercasedName) {
    std::string squeezed = withoutSpacesAndUnderscores(lowercasedName);
    return std::find(xErrorNames.begin(), xErrorNames.end(), squeezed) != xErrorNames.end();
}

// Trims and strips any number of double-quote characters from both ends.
std::string_view stripQuotes(std::string_view field) {
    std::string_view t = CSVParser::detail::trim(field);
    // Most of the work is skipped for a field without quotes, which needs no splitting into
    // characters.
    if (t.find('"') == std::string_view::npos) return t;
    auto characters = UnicodeText::characters(t);
    std::size_t first = 0, last = characters.size();
    while (first < last && characters[first] == "\"") ++first;
    while (last > first && characters[last - 1] == "\"") --last;
    // A field made only of quotes has nothing left, and indexing last - 1 below would be wrong for
    // it. Quotes inside the field stay: ""a"b"" gives a"b.
    if (first == last) return {};
    // Relies on the characters being views into the field: the first and last one kept then bound
    // a piece of the original text, without a copy.
    const char* begin = characters[first].data();
    const char* end = characters[last - 1].data() + characters[last - 1].size();
    return {begin, static_cast<std::size_t>(end - begin)};
}

// What is gathered about one column until takeColumns hands it over. A column holds either numbers
// in values or strings in texts, decided by the two counts once all rows are read: 2 non-numbers
// among 4 filled cells make it text, 2 among 5 leave it numeric.
struct ColumnData {
    std::vector<std::optional<double>> values;
    std::optional<std::vector<std::optional<std::string>>> texts;
    std::size_t nonEmpty = 0;
    std::size_t nonNumbers = 0;
    std::string name, unit, comment;
    ColumnRole role = ColumnRole::y;

    // At least one non-empty cell and non-numbers in at least half of them.
    bool isText() const { return nonEmpty > 0 && 2 * nonNumbers >= nonEmpty; }
};

// Gaps between filled cells stay, so a cell's index remains its row; columns may end up with
// different lengths.
template <class T>
void dropTrailingEmpty(std::vector<std::optional<T>>& cells) {
    while (!cells.empty() && !cells.back()) cells.pop_back();
}

class SheetBuilder {
public:
    // The list of lines is kept by reference and must outlive the builder.
    SheetBuilder(const std::vector<std::string_view>& lines, Delimiter delimiter, bool decimalComma)
        : lines_(lines), delimiter_(delimiter), decimalComma_(decimalComma) {}

    // The first numeric row that ends the text or is followed by another numeric row.
    std::optional<std::size_t> findDataStart() {
        // The look-ahead result is carried to the next turn, so no line is tested twice.
        bool nextKnown = false, nextNumeric = false;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            bool numeric = nextKnown ? nextNumeric : isNumeric(i);
            nextKnown = false;
            if (!numeric) continue;
            if (i + 1 == lines_.size()) return i;
            nextNumeric = isNumeric(i + 1);
            nextKnown = true;
            if (nextNumeric) return i;
        }
        return std::nullopt;
    }

    void readData(std::size_t start) {
        start_ = start;
        const std::size_t rows = lines_.size() - start;
        for (std::size_t r = 0; r < rows; ++r) {
            const auto& fields = splitter_.split(lines_[start + r], delimiter_);
            const std::size_t m = std::min(fields.size(), maxColumns);
            while (columns_.size() < m) {
                columns_.emplace_back();
                // The order matters: the block must exist before it can be advised on, and the
                // resize that first writes to it comes after. The resize gives a column that first
                // appears in row r empty cells for the r rows above; one that appears in the third
                // row starts with two.
                columns_.back().values.reserve(rows);
                CSVParser::detail::adviseHugePages(columns_.back().values.data(), rows * sizeof(std::optional<double>));
                columns_.back().values.resize(r);
            }
            for (std::size_t j = 0; j < m; ++j) {
                ColumnData& column = columns_[j];
                std::optional<double> value = CSVParser::number(fields[j], decimalComma_);
                column.values.push_back(value);
                if (value) {
                    ++column.nonEmpty;
                } else if (!CSVParser::detail::trim(fields[j]).empty()) {
                    // The cell itself stays empty in values; only the count records that something
                    // unreadable as a number stood there.
                    ++column.nonEmpty;
                    ++column.nonNumbers;
                }
            }
            // Shorter rows are padded, so after row r every column has r + 1 cells.
            for (std::size_t j = m; j < columns_.size(); ++j) columns_[j].values.push_back(std::nullopt);
        }

        // Text columns are rare: their texts are read in a second pass, only when there are any.
        bool anyText = false;
        // Decided only now because the share of non-numbers is known only after the last row.
        // Numbers in a text column are read again as text, so they are not lost.
        for (auto& column : columns_) {
            if (column.isText()) {
                anyText = true;
                column.values = {};
                column.texts.emplace();
                column.texts->reserve(rows);
            }
        }
        if (anyText) {
            for (std::size_t r = 0; r < rows; ++r) {
                const auto& fields = splitter_.split(lines_[start + r], delimiter_);
                for (std::size_t j = 0; j < columns_.size(); ++j) {
                    if (!columns_[j].texts) continue;
                    // A row may have fewer fields than there are columns; the missing ones become
                    // empty cells like blank fields.
                    std::string_view text = j < fields.size() ? stripQuotes(fields[j]) : std::string_view();
                    if (text.empty())
                        columns_[j].texts->push_back(std::nullopt);
                    else
                        columns_[j].texts->push_back(std::string(text));
                }
            }
        }
        for (auto& column : columns_) {
            dropTrailingEmpty(column.values);
            if (column.texts) dropTrailingEmpty(*column.texts);
        }
    }

    // Looks for the header nearest the data, trying names, units and comments on three lines, then
    // names and units on two, then names on one. The first form that fits wins.
    void readHeader() {
        const std::size_t n = columns_.size();
        used_.assign(start_, false);
        std::vector<std::size_t> candidates;
        std::optional<std::size_t> lastWithFields;
        std::size_t lastWithFieldsCount = 0;
        for (std::size_t i = 0; i < start_; ++i) {
            const auto& fields = splitter_.split(lines_[i], delimiter_);
            if (!fields.empty()) {
                // Recorded before the filters below, so even a comment line can name a single
                // column.
                lastWithFields = i;
                lastWithFieldsCount = fields.size();
            }
            // A header row may be one field short of the data: with 4 columns, 3 fields pass and 2
            // do not.
            if (fields.size() < 2 || fields.size() + 1 < n) continue;
            std::string_view first = fields[0];
            // Lines opening with a comment mark are never candidates and so remain for the notes.
            if (!first.empty() && (first[0] == '#' || first[0] == '%' || first[0] == ';' || first[0] == '!')) continue;
            candidates.push_back(i);
        }
        const std::size_t h = candidates.size();

        auto adjacent = [&](std::size_t a, std::size_t b) { return candidates[b] == candidates[a] + 1; };
        // Counts characters rather than bytes, so a unit with non-ASCII signs is not penalised for
        // its encoding.
        auto shortFields = [&](const std::vector<std::string>& fields) {
            return std::all_of(fields.begin(), fields.end(),
                               [](const std::string& f) { return UnicodeText::characterCount(f) <= 12; });
        };
        auto numeric = [&](const std::vector<std::string>& fields) {
            return CSVParser::isNumericRow(fields, decimalComma_);
        };

        if (h >= 3 && adjacent(h - 3, h - 2) && adjacent(h - 2, h - 1)) {
            auto names = rowFields(candidates[h - 3]);
            auto units = rowFields(candidates[h - 2]);
            auto comments = rowFields(candidates[h - 1]);
            // Without this a row of empty fields would pass as units, since empty fields are
            // short.
            bool someUnit = std::any_of(units.begin(), units.end(), [](const std::string& f) { return !f.empty(); });
            if (shortFields(units) && someUnit && !numeric(names) && !numeric(units) && !numeric(comments)) {
                assign(names, &ColumnData::name);
                assign(units, &ColumnData::unit);
                assign(comments, &ColumnData::comment);
                for (std::size_t k = h - 3; k < h; ++k) used_[candidates[k]] = true;
                return;
            }
        }
        if (h >= 2 && adjacent(h - 2, h - 1)) {
            auto units = rowFields(candidates[h - 1]);
            if (shortFields(units) && !numeric(units)) {
                assign(rowFields(candidates[h - 2]), &ColumnData::name);
                assign(units, &ColumnData::unit);
                used_[candidates[h - 2]] = used_[candidates[h - 1]] = true;
                return;
            }
        }
        if (h >= 1) {
            assign(rowFields(candidates[h - 1]), &ColumnData::name);
            used_[candidates[h - 1]] = true;
            return;
        }
        // A single column may take its name from a lone field above it, even a comment; the line
        // stays among the notes.
        if (n == 1 && lastWithFields && lastWithFieldsCount == 1) columns_[0].name = rowFields(*lastWithFields)[0];
    }

    // A unit from a header row of its own takes precedence; only without one is the name searched
    // for it.
    void splitUnits() {
        for (auto& column : columns_) {
            if (column.unit.empty()) std::tie(column.name, column.unit) = CSVParser::splitNameAndUnit(column.name);
            column.unit = RichText::normalizeUnits(column.unit);
        }
    }

    // Fields are joined by two spaces, in place of the original delimiter, and lines by a line
    // feed.
    std::string notes() {
        std::string notes;
        std::size_t taken = 0;
        for (std::size_t i = 0; i < start_ && taken < maxNoteLines; ++i) {
            if (used_[i]) continue;
            std::string line;
            const auto& fields = splitter_.split(lines_[i], delimiter_);
            for (std::size_t k = 0; k < fields.size(); ++k) {
                if (k > 0) line += "  ";
                line += fields[k];
            }
            if (line.empty()) continue;
            if (taken > 0) notes += '\n';
            notes += line;
            ++taken;
        }
        return notes;
    }

    // Needs at least one column. A lone numeric column is Y, as there is nothing to plot against
    // it; otherwise the first is X.
    void assignRoles() {
        const std::size_t n = columns_.size();
        ColumnData& first = columns_[0];
        first.role = n > 1 || first.isText() ? ColumnRole::x : ColumnRole::y;
        for (std::size_t j = 1; j < n; ++j) {
            ColumnData& column = columns_[j];
            // The second column is never an error column, whatever its name.
            ColumnRole role = j >= 2 && CSVParser::isErrorName(column.name) ? ColumnRole::yError : ColumnRole::y;
            // A repeat of the first column's name and unit starts a new X: time, a, time, b become
            // X, Y, X, Y. The first name must not be empty, or unnamed columns would match an
            // unnamed first one.
            if (!first.name.empty() && UnicodeText::canonicallyEqual(column.name, first.name) &&
                UnicodeText::canonicallyEqual(column.unit, first.unit)) {
                role = column.isText() ? ColumnRole::label : ColumnRole::x;
            } else if (column.isText()) {
                role = ColumnRole::label;
            }
            // Reached only by names isErrorName already accepted, and not by text columns or
            // repeats of the first.
            if (role == ColumnRole::yError && isXErrorName(UnicodeText::lowercased(column.name)))
                role = ColumnRole::xError;
            column.role = role;
        }
    }

    // Moves the contents out, so it can be called only once and after every step that reads
    // columns_.
    std::vector<Column> takeColumns() {
        std::vector<Column> out;
        out.reserve(columns_.size());
        for (std::size_t j = 0; j < columns_.size(); ++j) {
            ColumnData& data = columns_[j];
            Column column(Uuid::random(), Worksheet::shortName(j), std::move(data.name), std::move(data.unit),
                          std::move(data.comment), data.role, Cells(std::move(data.values)));
            if (data.texts) column.texts = TextCells(std::move(*data.texts));
            out.push_back(std::move(column));
        }
        columns_.clear();
        return out;
    }

private:
    bool isNumeric(std::size_t i) {
        return CSVParser::detail::isNumericRow(splitter_.split(lines_[i], delimiter_), decimalComma_);
    }

    // Returns copies, so that several rows can be held side by side while the splitter moves on to
    // other lines.
    std::vector<std::string> rowFields(std::size_t i) {
        const auto& fields = splitter_.split(lines_[i], delimiter_);
        return {fields.begin(), fields.end()};
    }

    // Field j of the row names column j; a shorter row leaves the rest empty.
    void assign(const std::vector<std::string>& fields, std::string ColumnData::*member) {
        for (std::size_t j = 0; j < columns_.size() && j < fields.size(); ++j) columns_[j].*member = fields[j];
    }

    const std::vector<std::string_view>& lines_;
    Delimiter delimiter_;
    bool decimalComma_;
    CSVParser::detail::FieldSplitter splitter_;
    std::size_t start_ = 0;
    std::vector<ColumnData> columns_;
    // One flag per line above the data, sized by readHeader; notes reads it and must run
    // afterwards.
    std::vector<bool> used_;
};

}  // namespace

inline Worksheet parse(std::string_view text, std::string name, ImportOptions options) {
    const std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty()) return Worksheet::empty(std::move(name));
    const Delimiter delimiter =
        options.delimiter == Delimiter::auto_ ? CSVParser::detectDelimiter(lines) : options.delimiter;
    // With a comma as delimiter the decimal comma is not guessed, since the same character already
    // separates the fields; the caller's option still turns it on.
    const bool decimalComma =
        options.decimalComma || (delimiter != Delimiter::comma && CSVParser::detectDecimalComma(lines, delimiter));

    SheetBuilder builder(lines, delimiter, decimalComma);
    std::optional<std::size_t> start = builder.findDataStart();
    // Text without a usable numeric row gives an empty worksheet, and its lines are not kept as
    // notes.
    if (!start) return Worksheet::empty(std::move(name));
    builder.readData(*start);
    builder.readHeader();
    builder.splitUnits();
    std::string notes = builder.notes();
    builder.assignRoles();
    return Worksheet(Uuid::random(), std::move(name), std::move(notes), builder.takeColumns());
}

}  // namespace lumetrax::PreviousCSVImport

// Delimited text into lines and fields: line splitting, field cleaning, quote-aware and
// whitespace splitting, numeric rows, and detection of the delimiter and the decimal comma.
//
// Fields are compared as user-perceived characters: a quote, separator or space followed by a
// combining mark is a different character and neither separates nor quotes. Lines of plain
// ASCII, nearly all of a data file, skip that analysis.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include <unicode/uchar.h>

#include "core/import/CSVFields.hpp"
#include "core/model/TaskControl.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::CSVParser {

namespace detail {

namespace {

bool isAscii(std::string_view text) {
    const char* p = text.data();
    const char* end = p + text.size();
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (word & 0x8080808080808080ull) return false;
        p += 8;
    }
    for (; p < end; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

bool isAsciiEdge(unsigned char c) {
    return c < 0x80 && c != ' ' && c != '\t';
}

// For a line with non-ASCII bytes: marks the bytes that form a character on their own.
void markWholeBytes(std::string_view line, std::vector<char>& whole) {
    whole.assign(line.size(), 0);
    for (std::string_view c : UnicodeText::characters(line))
        if (c.size() == 1) whole[static_cast<std::size_t>(c.data() - line.data())] = 1;
}

}  // namespace

std::string_view trim(std::string_view text) {
    if (text.empty()) return text;
    if (isAsciiEdge(static_cast<unsigned char>(text.front())) && isAsciiEdge(static_cast<unsigned char>(text.back())))
        return text;
    return UnicodeText::trimBlanks(text);
}

std::string_view cleanView(std::string_view field) {
    std::string_view t = trim(field);
    if (t.size() < 2 || t.front() != '"' || t.back() != '"') return t;
    if (!isAscii(t)) {
        auto characters = UnicodeText::characters(t);
        if (characters.size() < 2 || characters.front() != "\"" || characters.back() != "\"") return t;
    }
    return t.substr(1, t.size() - 2);
}

namespace {

// Lines with bytes above ASCII up to this length have their whole bytes marked in one list made from
// the list of their characters; a longer one is walked character by character instead, as that
// list costs sixteen bytes per character (and the walker's making is lost in a line this long).
constexpr std::size_t markedLineBytes = std::size_t{64} << 10;

// Whether each byte of a line forms a character on its own, asked front to back.
class WholeBytes {
public:
    WholeBytes(std::string_view line, std::vector<char>& marks) : ascii_(isAscii(line)) {
        if (ascii_) return;
        if (line.size() <= markedLineBytes) {
            markWholeBytes(line, marks);
            marks_ = marks.data();
        } else {
            cursor_.emplace(line);
        }
    }

    // `at` never goes back from one call to the next.
    bool operator()(std::size_t at) {
        if (ascii_) return true;
        if (marks_) return marks_[at] != 0;
        while (end_ <= at) {
            start_ = end_;
            if (!cursor_->next(end_)) return false;
        }
        return start_ == at && end_ == at + 1;
    }

private:
    bool ascii_;
    const char* marks_ = nullptr;
    std::optional<UnicodeText::CharacterCursor> cursor_;
    std::size_t start_ = 0, end_ = 0;
};

// Bytes of a line walked between two looks at whether the work was cancelled.
constexpr std::size_t checkBytes = std::size_t{1} << 20;

// What a walk over fields does after handing one on.
enum class Next {
    keep,  // the field stays where it is (in the scratch)
    drop,  // the field is not needed any more: its bytes in the scratch are used again
    stop   // the walk ends
};

}  // namespace

std::string_view inspectedPart(std::string_view line) {
    if (line.size() <= maxInspectedBytes) return line;
    const auto ascii = [&](std::size_t i) { return static_cast<unsigned char>(line[i]) < 0x80; };
    std::size_t end = maxInspectedBytes;
    for (std::size_t e = end; e > 0 && end - e < 256; --e)
        if (ascii(e - 1) && ascii(e)) return line.substr(0, e);
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
    return line.substr(0, end);
}

template <class Take>
void FieldSplitter::walkQuoted(std::string_view line, char separator, Take take) {
    WholeBytes whole(line, wholeBytes_);
    if (line.find('"') == std::string_view::npos) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if ((i & (checkBytes - 1)) == checkBytes - 1) TaskControl::check();
            if (line[i] == separator && whole(i)) {
                if (take(cleanView(line.substr(start, i - start)), false) == Next::stop) return;
                start = i + 1;
            }
        }
        take(cleanView(line.substr(start)), false);
        return;
    }
    // The fields without their quotes are built in the scratch, one after the other.
    scratch_.clear();
    std::size_t start = 0;
    bool inQuotes = false;
    const auto hand = [&] {
        const Next next = take(cleanView(std::string_view(scratch_.data() + start, scratch_.size() - start)), true);
        if (next == Next::drop) scratch_.resize(start);
        start = scratch_.size();
        return next;
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        if ((i & (checkBytes - 1)) == checkBytes - 1) TaskControl::check();
        const char c = line[i];
        if (c == '"' && whole(i)) {
            inQuotes = !inQuotes;
        } else if (c == separator && !inQuotes && whole(i)) {
            if (hand() == Next::stop) return;
        } else {
            scratch_.push_back(c);
        }
    }
    hand();
}

template <class Take>
void FieldSplitter::walkWhitespace(std::string_view trimmed, Take take) {
    WholeBytes whole(trimmed, wholeBytes_);
    const auto isSeparator = [&](std::size_t i) { return (trimmed[i] == ' ' || trimmed[i] == '\t') && whole(i); };
    std::size_t nextCheck = checkBytes;
    std::size_t i = 0;
    while (i < trimmed.size()) {
        // A long line looks between its fields whether the work was cancelled.
        if (i >= nextCheck) {
            TaskControl::check();
            nextCheck = i + checkBytes;
        }
        while (i < trimmed.size() && isSeparator(i)) ++i;
        const std::size_t start = i;
        while (i < trimmed.size() && !isSeparator(i)) ++i;
        if (i > start && take(cleanView(trimmed.substr(start, i - start)), false) == Next::stop) return;
    }
}

void FieldSplitter::splitQuotedInto(std::string_view line, char separator, std::size_t keep, bool lineGoesOn) {
    fields_.clear();
    scratchOffsets_.clear();
    bool more = false;  // a field beyond the kept ones is not empty
    walkQuoted(line, separator, [&](std::string_view field, bool inScratch) {
        if (fields_.size() < keep) {
            const bool offset = inScratch && !field.empty();
            fields_.push_back(field.empty() ? std::string_view() : field);
            scratchOffsets_.push_back(offset ? field.data() - scratch_.data() : -1);
            return Next::keep;
        }
        if (field.empty()) return Next::drop;
        more = true;
        return Next::stop;
    });
    cut_ = more;
    // The scratch may have moved as it grew.
    for (std::size_t k = 0; k < fields_.size(); ++k)
        if (scratchOffsets_[k] >= 0)
            fields_[k] = std::string_view(scratch_.data() + scratchOffsets_[k], fields_[k].size());
    if (lineGoesOn) {
        // The last field runs on beyond the part; what follows may fill any empty field before it.
        if (fields_.size() > 1) fields_.pop_back();
        return;
    }
    if (!more)
        while (fields_.size() > 1 && fields_.back().empty()) fields_.pop_back();
}

void FieldSplitter::splitAtWhitespace(std::string_view trimmed, std::size_t keep, bool lineGoesOn) {
    cut_ = false;
    walkWhitespace(trimmed, [&](std::string_view field, bool) {
        if (fields_.size() == keep) {
            cut_ = true;
            return Next::stop;
        }
        fields_.push_back(field);
        return Next::keep;
    });
    if (lineGoesOn && fields_.size() > 1) fields_.pop_back();
}

const std::vector<std::string_view>& FieldSplitter::splitQuoted(std::string_view line, char separator,
                                                                std::size_t keep) {
    splitQuotedInto(line, separator, keep, false);
    return fields_;
}

const std::vector<std::string_view>& FieldSplitter::splitQuotedInspected(std::string_view line, char separator) {
    const std::string_view part = inspectedPart(line);
    splitQuotedInto(part, separator, allFields, part.size() < line.size());
    return fields_;
}

namespace {

char separatorOf(Delimiter delimiter) {
    switch (delimiter) {
        case Delimiter::comma:
            return ',';
        case Delimiter::tab:
            return '\t';
        case Delimiter::semicolon:
            return ';';
        case Delimiter::auto_:
        case Delimiter::whitespace:
            break;
    }
    return '\0';
}

}  // namespace

const std::vector<std::string_view>& FieldSplitter::split(std::string_view line, Delimiter delimiter,
                                                          std::size_t keep) {
    fields_.clear();
    cut_ = false;
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return fields_;
    if (const char separator = separatorOf(delimiter))
        splitQuotedInto(line, separator, keep, false);
    else
        splitAtWhitespace(trimmed, keep, false);
    return fields_;
}

const std::vector<std::string_view>& FieldSplitter::splitInspected(std::string_view line, Delimiter delimiter) {
    fields_.clear();
    const std::string_view part = inspectedPart(line);
    const bool goesOn = part.size() < line.size();
    const std::string_view trimmed = trim(part);
    if (trimmed.empty()) return fields_;
    if (const char separator = separatorOf(delimiter))
        splitQuotedInto(part, separator, allFields, goesOn);
    else
        splitAtWhitespace(trimmed, allFields, goesOn);
    return fields_;
}

void FieldSplitter::forEach(std::string_view line, Delimiter delimiter,
                            const std::function<void(std::string_view)>& visit) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) return;
    const char separator = separatorOf(delimiter);
    if (!separator) {
        walkWhitespace(trimmed, [&](std::string_view field, bool) {
            visit(field);
            return Next::drop;
        });
        return;
    }
    // Empty fields are handed on once a field that is not empty follows them: trailing ones are
    // dropped, as split drops them, but a line of nothing but empty fields has one.
    std::size_t pendingEmpty = 0;
    bool any = false;
    walkQuoted(line, separator, [&](std::string_view field, bool) {
        if (field.empty()) {
            ++pendingEmpty;
        } else {
            for (; pendingEmpty > 0; --pendingEmpty) visit(std::string_view());
            visit(field);
            any = true;
        }
        return Next::drop;
    });
    if (!any) visit(std::string_view());
}

bool LineCursor::next(std::string_view& line) {
    if (done_) return false;
    const char* data = text_.data();
    const std::size_t n = text_.size();
    // The next line feed is kept between lines, so that a text with lone CR line ends is not
    // searched to its end once per line.
    if (!knowNextLF_ || nextLF_ < start_) {
        const void* lf = std::memchr(data + start_, '\n', n - start_);
        nextLF_ = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : n;
        knowNextLF_ = true;
    }
    std::size_t end = nextLF_;
    if (const void* cr = std::memchr(data + start_, '\r', end - start_))
        end = static_cast<std::size_t>(static_cast<const char*>(cr) - data);
    line = text_.substr(start_, end - start_);
    if (end >= n) {
        done_ = true;
    } else {
        start_ = end + (text_[end] == '\r' && end + 1 < n && text_[end + 1] == '\n' ? 2 : 1);
    }
    return true;
}

namespace {

// The start of the line that ends at `end`: after the last CR or LF before it.
std::size_t lineStart(std::string_view text, std::size_t end) {
    const void* lf = ::memrchr(text.data(), '\n', end);
    const std::size_t from = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1 : 0;
    const void* cr = ::memrchr(text.data() + from, '\r', end - from);
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) + 1 : from;
}

// The end of the line before the one that starts at `start` (> 0); CR LF is one line end.
std::size_t previousLineEnd(std::string_view text, std::size_t start) {
    std::size_t t = start - 1;
    return text[t] == '\n' && t > 0 && text[t - 1] == '\r' ? t - 1 : t;
}

}  // namespace

std::size_t endOfLastNonBlankLine(std::string_view text) {
    std::size_t end = text.size();
    for (std::size_t lines = 0;; ++lines) {
        if (lines % 1024 == 0) TaskControl::check();
        std::size_t start = lineStart(text, end);
        if (!trim(text.substr(start, end - start)).empty()) return end;
        if (start == 0) return 0;
        end = previousLineEnd(text, start);
    }
}

std::vector<std::string_view> lastLines(std::string_view text, std::size_t lines, std::size_t nonBlank) {
    std::vector<std::string_view> tail;
    std::size_t nonBlankSeen = 0;
    std::size_t end = text.size();
    while (true) {
        if (tail.size() % 1024 == 0) TaskControl::check();
        std::size_t start = lineStart(text, end);
        std::string_view line = text.substr(start, end - start);
        tail.push_back(line);
        if (!trim(line).empty()) ++nonBlankSeen;
        if (start == 0 || (tail.size() >= lines && nonBlankSeen >= nonBlank)) break;
        end = previousLineEnd(text, start);
    }
    std::reverse(tail.begin(), tail.end());
    return tail;
}

bool isNumericRow(const std::vector<std::string_view>& fields, bool decimalComma) {
    std::size_t numbers = 0;
    for (std::string_view f : fields)
        if (number(f, decimalComma)) ++numbers;
    return numbers >= 1 && 2 * numbers >= fields.size();
}

}  // namespace detail

namespace {

bool isDecimalDigit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Whole-field matches of [-+]?\d+,\d+([eE][-+]?\d+)? (comma) and [-+]?\d*\.\d+([eE][-+]?\d+)?
// (point), with \d any decimal digit.
bool matchesDecimalNumber(std::string_view field, char separator) {
    std::u32string c = UnicodeText::toUtf32(field);
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < c.size() && isDecimalDigit(c[i])) ++i;
        return i - start;
    };
    if (i < c.size() && (c[i] == '-' || c[i] == '+')) ++i;
    std::size_t before = digits();
    if (separator == ',' && before == 0) return false;
    if (i >= c.size() || c[i] != static_cast<char32_t>(separator)) return false;
    ++i;
    if (digits() == 0) return false;
    if (i < c.size() && (c[i] == 'e' || c[i] == 'E')) {
        ++i;
        if (i < c.size() && (c[i] == '-' || c[i] == '+')) ++i;
        if (digits() == 0) return false;
    }
    return i == c.size();
}

}  // namespace

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    text = text.substr(0, detail::endOfLastNonBlankLine(text));
    if (text.empty()) return lines;
    detail::LineCursor cursor(text);
    std::string_view line;
    while (cursor.next(line)) lines.push_back(line);
    return lines;
}

std::string clean(std::string_view field) {
    return std::string(detail::cleanView(field));
}

std::vector<std::string> splitQuoted(std::string_view line, char separator) {
    detail::FieldSplitter splitter;
    const auto& fields = splitter.splitQuoted(line, separator);
    return {fields.begin(), fields.end()};
}

std::vector<std::string> split(std::string_view line, Delimiter delimiter) {
    detail::FieldSplitter splitter;
    const auto& fields = splitter.split(line, delimiter);
    return {fields.begin(), fields.end()};
}

bool isNumericRow(const std::vector<std::string>& fields, bool decimalComma) {
    std::vector<std::string_view> views(fields.begin(), fields.end());
    return detail::isNumericRow(views, decimalComma);
}

Delimiter detectDelimiter(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> kept;
    for (auto it = lines.rbegin(); it != lines.rend() && kept.size() < 200; ++it)
        if (!detail::trim(*it).empty()) kept.push_back(*it);
    if (kept.empty()) return Delimiter::whitespace;

    struct Candidate {
        Delimiter delimiter;
        char separator;
        bool decimalComma;
    };
    static constexpr Candidate candidates[] = {
        {Delimiter::tab, '\t', true}, {Delimiter::semicolon, ';', true}, {Delimiter::comma, ',', false}};
    detail::FieldSplitter splitter;
    for (const auto& candidate : candidates) {
        std::size_t hits = 0;
        for (std::string_view line : kept) {
            TaskControl::check();
            // A long line counts by its first part (a field needs a separator within it).
            if (detail::inspectedPart(line).find(candidate.separator) == std::string_view::npos) continue;
            const auto& fields = splitter.splitQuotedInspected(line, candidate.separator);
            if (fields.size() >= 2 && detail::isNumericRow(fields, candidate.decimalComma)) ++hits;
        }
        if (2 * hits >= kept.size()) return candidate.delimiter;
    }
    return Delimiter::whitespace;
}

bool detectDecimalComma(const std::vector<std::string_view>& lines, Delimiter delimiter) {
    std::size_t first = lines.size() > 100 ? lines.size() - 100 : 0;
    bool sawComma = false;
    detail::FieldSplitter splitter;
    for (std::size_t i = first; i < lines.size(); ++i) {
        TaskControl::check();
        for (std::string_view field : splitter.splitInspected(lines[i], delimiter)) {
            field = detail::trim(field);
            if (field.find('.') != std::string_view::npos && matchesDecimalNumber(field, '.')) return false;
            if (!sawComma && field.find(',') != std::string_view::npos && matchesDecimalNumber(field, ',')) {
                sawComma = true;
            }
        }
    }
    return sawComma;
}

}  // namespace lumetrax::CSVParser

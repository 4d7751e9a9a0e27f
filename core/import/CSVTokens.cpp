// Delimited text into lines and fields: line splitting, field cleaning, quote-aware and
// whitespace splitting, numeric rows, and detection of the delimiter and the decimal comma.
//
// Fields are compared as user-perceived characters: a quote, separator or space followed by a
// combining mark is a different character and neither separates nor quotes. Lines of plain
// ASCII, nearly all of a data file, skip that analysis.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>

#include "core/import/CSVFields.hpp"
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

const std::vector<std::string_view>& FieldSplitter::splitQuoted(std::string_view line, char separator) {
    fields_.clear();
    const bool ascii = isAscii(line);
    if (!ascii) markWholeBytes(line, wholeBytes_);
    auto whole = [&](std::size_t i) { return ascii || wholeBytes_[i] != 0; };

    if (line.find('"') == std::string_view::npos) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == separator && whole(i)) {
                fields_.push_back(cleanView(line.substr(start, i - start)));
                start = i + 1;
            }
        }
        fields_.push_back(cleanView(line.substr(start)));
    } else {
        // The fields without their quotes are never longer than the line: reserving that much
        // keeps the views into the buffer valid while it fills.
        scratch_.clear();
        scratch_.reserve(line.size());
        std::size_t start = 0;
        bool inQuotes = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (c == '"' && whole(i)) {
                inQuotes = !inQuotes;
            } else if (c == separator && !inQuotes && whole(i)) {
                fields_.push_back(cleanView(std::string_view(scratch_.data() + start, scratch_.size() - start)));
                start = scratch_.size();
            } else {
                scratch_.push_back(c);
            }
        }
        fields_.push_back(cleanView(std::string_view(scratch_.data() + start, scratch_.size() - start)));
    }
    while (fields_.size() > 1 && fields_.back().empty()) fields_.pop_back();
    return fields_;
}

void FieldSplitter::splitAtWhitespace(std::string_view line) {
    const bool ascii = isAscii(line);
    if (!ascii) markWholeBytes(line, wholeBytes_);
    auto isSeparator = [&](std::size_t i) {
        return (line[i] == ' ' || line[i] == '\t') && (ascii || wholeBytes_[i] != 0);
    };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSeparator(i)) ++i;
        std::size_t start = i;
        while (i < line.size() && !isSeparator(i)) ++i;
        if (i > start) fields_.push_back(cleanView(line.substr(start, i - start)));
    }
}

const std::vector<std::string_view>& FieldSplitter::split(std::string_view line, Delimiter delimiter) {
    fields_.clear();
    std::string_view trimmed = trim(line);
    if (trimmed.empty()) return fields_;
    switch (delimiter) {
        case Delimiter::comma:
            return splitQuoted(line, ',');
        case Delimiter::tab:
            return splitQuoted(line, '\t');
        case Delimiter::semicolon:
            return splitQuoted(line, ';');
        case Delimiter::auto_:
        case Delimiter::whitespace:
            splitAtWhitespace(trimmed);
            break;
    }
    return fields_;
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

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// The start of the line that ends at `end`.
std::size_t lineStart(std::string_view text, std::size_t end) {
    while (end > 0 && !isLineEnd(text[end - 1])) --end;
    return end;
}

// The end of the line before the one that starts at `start` (> 0); CR LF is one line end.
std::size_t previousLineEnd(std::string_view text, std::size_t start) {
    std::size_t t = start - 1;
    return text[t] == '\n' && t > 0 && text[t - 1] == '\r' ? t - 1 : t;
}

}  // namespace

std::size_t endOfLastNonBlankLine(std::string_view text) {
    std::size_t end = text.size();
    while (true) {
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
            if (line.find(candidate.separator) == std::string_view::npos) continue;
            const auto& fields = splitter.splitQuoted(line, candidate.separator);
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
        for (std::string_view field : splitter.split(lines[i], delimiter)) {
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

// JCAMP-DX data lines: the number scanner and the decoder of ordinate lines in plain (AFFN, PAC)
// and ASDF-compressed form (SQZ, DIF, DUP, DIFDUP and "?" for a missing value).
#include <locale.h>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/import/JCAMPParser.hpp"
#include "core/import/JCAMPValues.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::JCAMPParser {

namespace {

constexpr double missing = std::numeric_limits<double>::quiet_NaN();

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isSign(char c) {
    return c == '+' || c == '-';
}
bool isDigitOrPoint(char c) {
    return isDigit(c) || c == '.';
}
bool isExponentLetter(char c) {
    return c == 'e' || c == 'E';
}

// Whether a plain number starts at i: a digit, a point, or a sign right before a digit or point.
bool startsNumber(std::string_view t, std::size_t i) {
    char c = t[i];
    if (isDigitOrPoint(c)) return true;
    return isSign(c) && i + 1 < t.size() && isDigitOrPoint(t[i + 1]);
}

// The end of the optional sign, digits, and point with digits that begin at i.
std::size_t mantissaEnd(std::string_view t, std::size_t i) {
    if (isSign(t[i])) ++i;
    while (i < t.size() && isDigit(t[i])) ++i;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && isDigit(t[i])) ++i;
    }
    return i;
}

// The end of an exponent that begins with the letter at i, or i itself when no digit follows
// the letter and its optional sign.
std::size_t exponentEnd(std::string_view t, std::size_t i) {
    if (i >= t.size() || !isExponentLetter(t[i])) return i;
    std::size_t k = i + 1;
    if (k < t.size() && isSign(t[k])) ++k;
    if (k >= t.size() || !isDigit(t[k])) return i;
    while (k < t.size() && isDigit(t[k])) ++k;
    return k;
}

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The C library's conversion of the whole token in the C locale; none when any of it is left
// over. from_chars reads the same forms faster; only magnitudes out of range go to strtod, which
// gives infinity or zero for them.
std::optional<double> convert(std::string_view token) {
    const char* begin = token.data();
    const char* end = begin + token.size();
    if (begin != end && *begin == '+') {
        ++begin;
        if (begin != end && isSign(*begin)) return std::nullopt;
    }
    double value = 0;
    auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc()) return stop == end ? std::optional<double>(value) : std::nullopt;
    if (error != std::errc::result_out_of_range) return std::nullopt;

    std::string copy(token);
    char* last = nullptr;
    value = strtod_l(copy.c_str(), &last, cLocale());
    if (last != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

// A decimal integer, the whole text; none on overflow.
std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The letters E and e are SQZ digits in a compressed line but exponent markers in a plain one.
// A line is plain only when each of them closes the mantissa of a number that has no exponent
// yet and is followed by an optional sign and digits that no point follows. A line whose only
// number would then carry an unsigned exponent ("3999E5") is the closing check line of a DIF
// block, an abscissa with one SQZ ordinate: a plain line with an abscissa alone holds no data.
bool isCompressed(std::string_view t) {
    for (char c : t)
        if (!isExponentLetter(c) && (sqz().find(c) || dif().find(c) || dup().find(c))) return true;
    std::size_t numbers = 0;
    bool unsignedExponent = false;
    std::size_t i = 0;
    while (i < t.size()) {
        if (isExponentLetter(t[i])) return true;
        if (!startsNumber(t, i)) {
            ++i;
            continue;
        }
        std::size_t j = mantissaEnd(t, i);
        bool hasDigit = false;
        for (std::size_t k = i; k < j; ++k) hasDigit = hasDigit || isDigit(t[k]);
        if (j < t.size() && isExponentLetter(t[j])) {
            std::size_t k = exponentEnd(t, j);
            if (k == j || !hasDigit) return true;
            if (k < t.size() && t[k] == '.') return true;
            if (!isSign(t[j + 1])) unsignedExponent = true;
            j = k;
        }
        if (hasDigit) ++numbers;
        i = j;
    }
    return numbers == 1 && unsignedExponent;
}

std::optional<detail::LineHead> decodePlain(std::string_view t, std::vector<double>& ys) {
    std::size_t start = ys.size();
    detail::scanValues(t, true, ys);
    // A missing abscissa leaves nothing to place the ordinates at.
    if (ys.size() == start || std::isnan(ys[start])) {
        ys.resize(start);
        return std::nullopt;
    }
    detail::LineHead head;
    head.x = ys[start];
    ys.erase(ys.begin() + static_cast<std::ptrdiff_t>(start));
    head.count = ys.size() - start;
    return head;
}

enum class TokenKind { absolute, difference, repeat, missing };

// Reads the token that begins at or after i into `text`; false at the end of the line.
bool nextToken(std::string_view t, std::size_t& i, TokenKind& kind, std::string& text) {
    while (i < t.size()) {
        char c = t[i];
        if (c == '?') {
            ++i;
            kind = TokenKind::missing;
            text.clear();
            return true;
        }
        std::optional<int> value;
        if ((value = sqz().find(c))) {
            kind = TokenKind::absolute;
        } else if ((value = dif().find(c))) {
            kind = TokenKind::difference;
        } else if ((value = dup().find(c))) {
            kind = TokenKind::repeat;
        }
        if (value) {
            text.clear();
            if (*value < 0) text.push_back('-');
            text.push_back(static_cast<char>('0' + std::abs(*value)));
            std::size_t j = ++i;
            while (j < t.size() && isDigitOrPoint(t[j])) ++j;
            text.append(t.substr(i, j - i));
            i = j;
            return true;
        }
        if (isDigitOrPoint(c) || isSign(c)) {
            std::size_t j = i;
            if (isSign(c)) ++j;
            while (j < t.size() && isDigitOrPoint(t[j])) ++j;
            std::string_view number = t.substr(i, j - i);
            i = j;
            if (number.size() == 1 && isSign(number[0])) continue;
            kind = TokenKind::absolute;
            text.assign(number);
            return true;
        }
        ++i;  // blanks, commas, semicolons and anything else
    }
    return false;
}

std::optional<detail::LineHead> decodeCompressed(std::string_view t, std::size_t limit, bool& tooMany,
                                                 std::vector<double>& ys) {
    std::size_t i = 0;
    TokenKind kind;
    std::string text;
    if (!nextToken(t, i, kind, text)) return std::nullopt;
    auto x = convert(text);
    if (!x) return std::nullopt;

    const std::size_t start = ys.size();
    auto written = [&] { return ys.size() - start; };
    auto refuse = [&] {
        tooMany = true;
        ys.resize(start);
        return std::nullopt;
    };
    detail::LineHead result;
    result.x = *x;
    double v = 0, b = 0, d = 0;
    bool differenceMode = false;
    // A repeat after "?" repeats the missing value: carrying the value before it forward would
    // put a number in the sheet that the file does not hold.
    bool lastWasMissing = false;
    while (nextToken(t, i, kind, text)) {
        switch (kind) {
            case TokenKind::absolute:
                if (auto n = convert(text)) v = *n;
                ys.push_back(v);
                b = v;
                differenceMode = result.endedWithDif = lastWasMissing = false;
                break;
            case TokenKind::difference:
                d = convert(text).value_or(0);
                v = b + d;
                ys.push_back(v);
                b = v;
                differenceMode = result.endedWithDif = true;
                lastWasMissing = false;
                break;
            case TokenKind::repeat: {
                auto count = integer(text);
                if (!count || *count < 2) break;
                // Held to the bound before anything is appended: a few bytes must not make
                // an unbounded number of values.
                if (static_cast<std::uint64_t>(*count - 1) > limit - written()) return refuse();
                for (std::int64_t k = 1; k < *count; ++k) {
                    if (lastWasMissing) {
                        ys.push_back(missing);
                        continue;
                    }
                    if (differenceMode) {
                        b += d;
                        v = b;
                    }
                    ys.push_back(v);
                }
                break;
            }
            case TokenKind::missing:
                ys.push_back(missing);
                differenceMode = false;
                lastWasMissing = true;
                break;
        }
        if (written() > limit) return refuse();
    }
    result.count = written();
    return result;
}

}  // namespace

CharTable::CharTable(std::string_view characters, const std::vector<int>& values) {
    std::memset(values_, 0, sizeof values_);
    std::memset(member_, 0, sizeof member_);
    for (std::size_t k = 0; k < characters.size(); ++k) {
        auto at = static_cast<unsigned char>(characters[k]);
        values_[at] = static_cast<std::int8_t>(values[k]);
        member_[at] = true;
    }
}

std::optional<int> CharTable::find(char c) const {
    auto at = static_cast<unsigned char>(c);
    if (!member_[at]) return std::nullopt;
    return values_[at];
}

std::size_t CharTable::size() const {
    std::size_t n = 0;
    for (bool m : member_) n += m ? 1 : 0;
    return n;
}

const CharTable& sqz() {
    static const CharTable table("@ABCDEFGHIabcdefghi",
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3, -4, -5, -6, -7, -8, -9});
    return table;
}

const CharTable& dif() {
    static const CharTable table("%JKLMNOPQRjklmnopqr",
                                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1, -2, -3, -4, -5, -6, -7, -8, -9});
    return table;
}

const CharTable& dup() {
    static const CharTable table("STUVWXYZs", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    return table;
}

namespace detail {

void scanValues(std::string_view t, bool missingMarks, std::vector<double>& out) {
    std::size_t i = 0;
    while (i < t.size()) {
        if (missingMarks && t[i] == '?') {
            out.push_back(missing);
            ++i;
            continue;
        }
        if (!startsNumber(t, i)) {
            ++i;
            continue;
        }
        std::size_t j = exponentEnd(t, mantissaEnd(t, i));
        if (auto value = convert(t.substr(i, j - i))) out.push_back(*value);
        i = std::max(j, i + 1);
    }
}

std::optional<LineHead> decodeInto(std::string_view line, std::size_t limit, bool& tooMany, std::vector<double>& ys) {
    std::string_view t = UnicodeText::trimBlanks(withoutComment(line));
    if (t.empty()) return std::nullopt;
    if (isCompressed(t)) return decodeCompressed(t, limit, tooMany, ys);
    std::size_t start = ys.size();
    auto plain = decodePlain(t, ys);
    if (plain && plain->count > limit) {
        tooMany = true;
        ys.resize(start);
        return std::nullopt;
    }
    return plain;
}

std::string_view withoutComment(std::string_view line) {
    auto at = line.find("$$");
    return at == std::string_view::npos ? line : line.substr(0, at);
}

}  // namespace detail

std::vector<double> scanNumbers(std::string_view text) {
    std::vector<double> numbers;
    detail::scanValues(text, false, numbers);
    return numbers;
}

std::optional<LineResult> decodeLine(std::string_view line) {
    bool tooMany = false;
    std::vector<double> ys;
    auto head = detail::decodeInto(line, maxPoints, tooMany, ys);
    if (!head) return std::nullopt;
    return LineResult{head->x, std::move(ys), head->endedWithDif};
}

}  // namespace lumetrax::JCAMPParser

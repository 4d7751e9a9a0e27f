// Text-to-number conversion with the semantics of strtod in the "C" locale, built on
// std::from_chars so that the process locale can never change the result.
#include "core/model/CSVNumber.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "core/model/UnicodeText.hpp"

namespace lumetrax::CSVParser {

namespace {

bool isAsciiBlankByte(unsigned char c) { return c == ' ' || c == '\t'; }

// strtod reports underflow and overflow as out of range where from_chars gives no value at all.
// Underflow must still read (as zero or a subnormal), overflow becomes an infinity.
std::optional<double> strtodInCLocale(const char* begin, const char* end) {
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    std::string copy(begin, end);
    char* stop = nullptr;
    double v = strtod_l(copy.c_str(), &stop, cLocale);
    if (stop != copy.c_str() + copy.size()) return std::nullopt;
    return v;
}

// The whole range must be one number; sign, hexadecimal and decimal forms as strtod reads them.
std::optional<double> convert(const char* begin, const char* end) {
    const char* p = begin;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p == end || *p == '+' || *p == '-') return std::nullopt;
    std::chars_format form = std::chars_format::general;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        form = std::chars_format::hex;
        p += 2;
        // "0x" alone reads as 0 followed by leftovers: not a number.
        if (p == end || *p == '+' || *p == '-') return std::nullopt;
    }
    double value = 0;
    auto result = std::from_chars(p, end, value, form);
    if (result.ptr != end) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        auto v = strtodInCLocale(begin, end);
        return v;
    }
    if (result.ec != std::errc()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace

std::optional<double> number(std::string_view text, bool decimalComma) {
    // Fast path for the common ASCII case; other edges go through the Unicode trim.
    if (!text.empty() && (isAsciiBlankByte(text.front()) || isAsciiBlankByte(text.back()) ||
                          static_cast<unsigned char>(text.front()) >= 0x80 ||
                          static_cast<unsigned char>(text.back()) >= 0x80))
        text = UnicodeText::trimBlanks(text);
    if (text.empty()) return std::nullopt;

    bool needsRewrite = false;
    for (char c : text) {
        if (c == 'D' || c == 'd' || (decimalComma && c == ',')) {
            needsRewrite = true;
            break;
        }
    }
    std::optional<double> value;
    if (needsRewrite) {
        std::string rewritten(text);
        for (char& c : rewritten) {
            if (decimalComma && c == ',') c = '.';
            else if (c == 'D') c = 'E';
            else if (c == 'd') c = 'e';
        }
        value = convert(rewritten.data(), rewritten.data() + rewritten.size());
    } else {
        value = convert(text.data(), text.data() + text.size());
    }
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace lumetrax::CSVParser

// strtod's grammar on std::from_chars, which never consults the locale; only out-of-range
// values go to strtod_l, asked explicitly in the "C" locale.
#include "core/model/CParse.hpp"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace lumetrax::CParse {

std::optional<double> number(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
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
        // Only digits or a point may follow the prefix ("0xinf" is no number).
        if (p == end) return std::nullopt;
        const char c = *p;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '.'))
            return std::nullopt;
    }
    double value = 0;
    const auto result = std::from_chars(p, end, value, form);
    if (result.ptr != end) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow reads as an infinity and underflow as zero or a subnormal, as strtod does;
        // asked explicitly in the "C" locale, never the process locale.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        const std::string copy(begin, end);
        char* stop = nullptr;
        const double v = strtod_l(copy.c_str(), &stop, cLocale);
        if (stop != copy.c_str() + copy.size()) return std::nullopt;
        return v;
    }
    if (result.ec != std::errc()) return std::nullopt;
    return negative ? -value : value;
}

}  // namespace lumetrax::CParse

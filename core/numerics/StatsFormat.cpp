// Result-table and note number texts, built on CFormat and std::to_chars (never printf).
#include "core/numerics/StatsFormat.hpp"

#include <charconv>
#include <cmath>

#include "core/model/CFormat.hpp"

namespace lumetrax::Stats {

namespace {
const char* const kDash = "\u2014";
}

std::string fmt(double x) {
    if (!std::isfinite(x)) return kDash;
    double magnitude = std::fabs(x);
    if (x != 0 && (magnitude < 1e-4 || magnitude >= 1e6)) return CFormat::e(x, 5);
    return CFormat::g(x, 6);
}

std::string pFmt(double p) {
    if (!std::isfinite(p)) return kDash;
    if (p < 1e-4) return CFormat::e(p, 3);
    return CFormat::f(p, 4);
}

std::string numberText(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buffer[64];
    // The shortest scientific text tells the decimal exponent of the shortest digits.
    auto scientific = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific);
    std::string text(buffer, scientific.ptr);
    const char* e = text.c_str() + text.find('e') + 1;
    if (*e == '+') ++e;
    int exponent = 0;
    std::from_chars(e, text.c_str() + text.size(), exponent);
    // Beyond 2^53 not every whole number is a double, so plain digits would claim a false precision.
    if (exponent < -4 || std::fabs(x) > 9007199254740992.0) return text;
    auto fixed = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
    text.assign(buffer, fixed.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

}  // namespace lumetrax::Stats

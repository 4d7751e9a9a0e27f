// printf-compatible double formatting built on std::to_chars, which never consults the locale.
#include "core/model/CFormat.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace lumetrax::CFormat {

namespace {

// Turns doubles into printf-style text through a few private helpers that the public functions
// share. Infinities and NaN are diverted to nonFinite first, so the digit helpers see finite
// values. Fixed and scientific digits come from chars, and general builds the %g style on top of
// it by choosing between those two forms. format parses a specification itself, has the helpers
// write the magnitude, and adds sign and padding last. Nothing is kept between calls.
std::string chars(double value, std::chars_format form, int precision) {
    char buffer[400];  // the longest "%.17f" of a double is about 330 characters
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, form, precision);
    if (result.ec != std::errc()) return {};
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string nonFinite(double value, bool upper) {
    std::string text = std::isnan(value) ? "nan" : "inf";
    if (std::signbit(value)) text = "-" + text;
    if (upper)
        for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The decimal exponent printf's %e would show for the value at this precision.
int scientificExponent(double value, int precision) {
    // The exponent is read from the rounded text because rounding can raise it: 999999.7 with five
    // decimals becomes 1.00000e+06, so X is 6 and not 5.
    std::string s = chars(value, std::chars_format::scientific, precision);
    auto at = s.find('e');
    return at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 1);
}

void dropTrailingZeros(std::string& mantissa) {
    // Without a point the zeros are part of the integer: "100" must not shrink to "1".
    if (mantissa.find('.') == std::string::npos) return;
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
}

// %g following C's rule: style e when the exponent X < -4 or X >= P, else f with P - 1 - X digits.
std::string general(double value, int precision, bool keepZeros) {
    // C counts a %g precision of 0 as one significant digit.
    int p = precision == 0 ? 1 : precision;
    int x = value == 0 ? 0 : scientificExponent(value, p - 1);
    std::string text;
    if (x < -4 || x >= p) {
        text = chars(value, std::chars_format::scientific, p - 1);
        if (!keepZeros) {
            // The exponent is set aside while trimming, so its own zeros survive: 1.50000e+10
            // becomes 1.5e+10.
            auto at = text.find('e');
            std::string mantissa = text.substr(0, at);
            dropTrailingZeros(mantissa);
            text = mantissa + text.substr(at);
        } else if (p == 1) {
            text.insert(text.find('e'), ".");
        }
    } else {
        // X < P here, so the digit count is never negative. 0.0001 with P = 6 has X = -4 and gets
        // 9 decimals, 0.000100000, before trimming.
        text = chars(value, std::chars_format::fixed, p - 1 - x);
        if (!keepZeros) dropTrailingZeros(text);
        else if (p - 1 - x == 0) text += ".";
    }
    return text;
}

}  // namespace

std::string g(double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(value, false);
    return general(value, precision, false);
}

std::string e(double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(value, false);
    return chars(value, std::chars_format::scientific, precision);
}

std::string f(double value, int precision) {
    if (!std::isfinite(value)) return nonFinite(value, false);
    return chars(value, std::chars_format::fixed, precision);
}

std::string shortest(double value) {
    if (!std::isfinite(value)) return nonFinite(value, false);
    char buffer[64];
    // This overload picks the shorter of fixed and scientific notation. No double needs more than
    // 24 characters that way, so the buffer suffices.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format(std::string_view spec, double value) {
    std::string out;
    std::size_t i = 0;
    bool converted = false;
    while (i < spec.size()) {
        char c = spec[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < spec.size() && spec[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        // One value can fill one conversion, so a second one, as in "%g %g", drops the output
        // built so far and returns the specification as it came.
        if (converted) return std::string(spec);
        std::size_t j = i + 1;
        bool left = false, plus = false, space = false, alt = false, zero = false;
        for (; j < spec.size(); ++j) {
            char flag = spec[j];
            if (flag == '-') left = true;
            else if (flag == '+') plus = true;
            else if (flag == ' ') space = true;
            else if (flag == '#') alt = true;
            else if (flag == '0') zero = true;
            else break;
        }
        int width = 0;
        while (j < spec.size() && std::isdigit(static_cast<unsigned char>(spec[j]))) width = width * 10 + (spec[j++] - '0');
        int precision = 6;
        if (j < spec.size() && spec[j] == '.') {
            ++j;
            // A point without digits means precision 0, whereas no point leaves the default of 6.
            precision = 0;
            while (j < spec.size() && std::isdigit(static_cast<unsigned char>(spec[j])))
                precision = precision * 10 + (spec[j++] - '0');
        }
        if (j >= spec.size()) return std::string(spec);
        char conversion = spec[j];
        bool upper = conversion == 'E' || conversion == 'F' || conversion == 'G';
        std::string body;
        // The sign is kept out of the body so that zero padding can go between the two.
        double magnitude = std::fabs(value);
        if (!std::isfinite(value)) {
            body = nonFinite(magnitude, upper);
        } else {
            switch (conversion) {
                case 'e':
                case 'E':
                    body = chars(magnitude, std::chars_format::scientific, precision);
                    if (alt && precision == 0) body.insert(body.find('e'), ".");
                    break;
                case 'f':
                case 'F':
                    body = chars(magnitude, std::chars_format::fixed, precision);
                    if (alt && precision == 0) body += ".";
                    break;
                case 'g':
                case 'G': body = general(magnitude, precision, alt); break;
                default: return std::string(spec);
            }
            if (upper)
                for (auto& ch : body) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        // signbit also catches negative zero, which prints as "-0". '+' takes precedence over a
        // space.
        std::string sign = std::signbit(value) && !std::isnan(value) ? "-" : plus ? "+" : space ? " " : "";
        std::size_t length = sign.size() + body.size();
        std::string padded;
        if (static_cast<std::size_t>(width) > length) {
            // For -3.14159 and "%08.2f", sign and body take 5 characters, so 3 zeros make
            // "-0003.14". '-' overrides '0', and infinities and NaN are padded with spaces.
            std::size_t fill = width - length;
            if (left) padded = sign + body + std::string(fill, ' ');
            else if (zero && std::isfinite(value)) padded = sign + std::string(fill, '0') + body;
            else padded = std::string(fill, ' ') + sign + body;
        } else {
            padded = sign + body;
        }
        out += padded;
        converted = true;
        i = j + 1;
    }
    return out;
}

}  // namespace lumetrax::CFormat

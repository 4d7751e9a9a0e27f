// RGBAColor: a colour of the graph document (four unclamped components), with the fixed
// ten-colour palette that new plots take their colours from.
#pragma once

#include <array>
#include <cstdint>

#include "core/model/Coding.hpp"

namespace lumetrax {

struct RGBAColor {
    // Stored as given: only drawing interprets values outside 0...1.
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    constexpr RGBAColor() = default;
    constexpr RGBAColor(double r, double g, double b, double a) : r(r), g(g), b(b), a(a) {}

    static const RGBAColor black;

    // Black, red, blue, magenta, olive, navy, violet, maroon, teal, orange; all opaque.
    static const std::array<RGBAColor, 10>& palette();
    // The palette entry at index mod 10, negative indices wrapping from the end (-1 is orange).
    static RGBAColor palette(std::int64_t index);

    static RGBAColor fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const RGBAColor&, const RGBAColor&) = default;
};

inline constexpr RGBAColor RGBAColor::black{0, 0, 0, 1};

}  // namespace lumetrax

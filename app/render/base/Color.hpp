// Color: a colour in sRGB with alpha as the drawing back-ends take it (the document's RGBAColor
// made drawable).
#pragma once

#include "core/model/RGBAColor.hpp"

namespace lumetrax {

struct Color {
    // Components nominally in 0...1; back-ends clamp when they write or paint them.
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    // A grey of white level one third: the ring, radius and percentage labels of round and
    // triangular charts.
    static constexpr Color darkGray() { return {1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1}; }
    static constexpr Color fromRGBA(const RGBAColor& c) { return {c.r, c.g, c.b, c.a}; }

    // Another alpha replaces this colour's alpha; it does not multiply it.
    constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace lumetrax

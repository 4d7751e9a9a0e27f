// ColorMap: the colour scales of heat maps, colour bars and colouring by Z, with their stops
// and the sampling the renderers call for every coloured element.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class ColorMap { viridis, inferno, plasma, coolwarm, rainbow, grayscale };

template <>
struct EnumStrings<ColorMap> {
    static constexpr std::array<std::string_view, 6> names{"viridis",  "inferno", "plasma",
                                                           "coolwarm", "rainbow", "grayscale"};
};

struct ColorMapRGB {
    double red = 0;
    double green = 0;
    double blue = 0;

    friend bool operator==(const ColorMapRGB&, const ColorMapRGB&) = default;
};

// The map's stops, evenly spaced from the value 0 (first) to the value 1 (last).
std::span<const ColorMapRGB> colorMapStops(ColorMap map);

// The colour of a value: clamped to 0...1 and interpolated linearly between neighbouring stops;
// NaN and infinities give the first stop. Allocates nothing.
ColorMapRGB rgb(ColorMap map, double value);

}  // namespace lumetrax

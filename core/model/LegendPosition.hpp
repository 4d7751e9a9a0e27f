// LegendPosition: where a graph's legend is placed.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

// "custom" places the legend at the position stored in its LegendSpec.
enum class LegendPosition { automatic, topRight, topLeft, bottomRight, bottomLeft, custom };

template <>
struct EnumStrings<LegendPosition> {
    static constexpr std::array<std::string_view, 6> names{"auto",        "topRight",   "topLeft",
                                                           "bottomRight", "bottomLeft", "custom"};
};

}  // namespace lumetrax

// LineStyle: the dash patterns of lines; drawing owns the pattern lengths.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class LineStyle { solid, dash, dot, dashDot };

template <>
struct EnumStrings<LineStyle> {
    static constexpr std::array<std::string_view, 4> names{"solid", "dash", "dot", "dashDot"};
};

}  // namespace lumetrax

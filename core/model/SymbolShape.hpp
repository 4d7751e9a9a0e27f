// SymbolShape: the marker shapes of data points, and the cycle new plots take them from.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class SymbolShape { circle, square, triangleUp, triangleDown, diamond, cross, plus };

template <>
struct EnumStrings<SymbolShape> {
    static constexpr std::array<std::string_view, 7> names{"circle",  "square", "triangleUp", "triangleDown",
                                                           "diamond", "cross",  "plus"};
};

// The shape at index mod 7 in declaration order, negative indices wrapping from the end (-1 is plus).
// Independent of the palette's period of 10, so colour and marker repeat together only every 70 plots.
constexpr SymbolShape symbolCycle(std::int64_t index) {
    constexpr std::int64_t n = 7;
    std::int64_t i = index % n;
    if (i < 0) i += n;
    return static_cast<SymbolShape>(i);
}

}  // namespace lumetrax

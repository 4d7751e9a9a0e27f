// GraphTool: the tools of the graph canvas. Its stored text is the case name (enumString,
// enumFromString and allCases of the core's coding read this one table); identity, equality
// and hashing follow it.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class GraphTool { pointer, zoom, pan, reader, range, mask, anchor };

template <>
struct EnumStrings<GraphTool> {
    static constexpr std::array<std::string_view, 7> names{"pointer", "zoom", "pan",   "reader",
                                                           "range",   "mask", "anchor"};
};

}  // namespace lumetrax

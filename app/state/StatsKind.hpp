// StatsKind: the statistics sheets that can be requested. Its text is the case name, read and
// written through the one table below (scripts name a kind this way).
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class StatsKind { descriptive, tTest, anova, twoWayAnova, correlation, normality };

template <>
struct EnumStrings<StatsKind> {
    static constexpr std::array<std::string_view, 6> names{"descriptive", "tTest",       "anova",
                                                           "twoWayAnova", "correlation", "normality"};
};

}  // namespace lumetrax

// The quiet NaN that numeric results use for "no value".
#pragma once

#include <limits>

namespace lumetrax {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace lumetrax

// DataStats: the statistics of a curve that initial-value expressions of fit models may use.
// The names are the variables of those expressions, and the values (computed by the fitter) come
// in the same order.
#pragma once

#include <string>
#include <vector>

namespace lumetrax::DataStats {

// The 19 variable names, in variable order; built once, read-only afterwards.
const std::vector<std::string>& names();

}  // namespace lumetrax::DataStats

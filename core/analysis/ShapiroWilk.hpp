// The Shapiro–Wilk test of normality of one column.
#pragma once

#include <optional>
#include <span>

namespace lumetrax::Stats {

struct Normality {
    double w = 0;  // the W statistic, at most 1
    double p = 0;
};

// Royston's approximations (algorithm AS R94) for 3 to 5000 finite values; values that are not
// finite are dropped first. No result outside that range or for values without spread.
std::optional<Normality> shapiroWilk(std::span<const double> values);

}  // namespace lumetrax::Stats

// Pearson and Spearman correlation of two columns with the two-sided p-value, and the average
// ranks that Spearman's coefficient rests on.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumetrax::Stats {

struct Correlation {
    double r = 0;        // the coefficient
    double p = 0;        // two-sided p-value
    std::int64_t n = 0;  // pairs used
};

// Ranks 1 … n of the values at their own positions; tied values share the average of their places.
std::vector<double> ranks(std::span<const double> values);

// Rows where either entry is empty or not finite are left out. No result for fewer than three
// rows or a column without spread. Spearman ranks each column on its own and takes the same t
// approximation as Pearson for its p-value.
std::optional<Correlation> correlation(std::span<const std::optional<double>> x,
                                       std::span<const std::optional<double>> y, bool spearman);

}  // namespace lumetrax::Stats

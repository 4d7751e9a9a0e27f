// Histograms: bins of a round width with an automatic bin count, normal and log-normal estimates
// with their density scaled to bar heights, and the one quantile rule of sorted data that the
// descriptive statistics and box plots share, so that quartiles agree everywhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/Coding.hpp"

namespace lumetrax {

namespace Histogram {

struct Bins {
    std::vector<double> edges;  // ascending, one more than bins
    std::vector<std::int64_t> counts;

    std::vector<double> centers() const;
    // edges[1] − edges[0]; 1 with fewer than two edges.
    double width() const;

    friend bool operator==(const Bins&, const Bins&) = default;
};

enum class Distribution { none, normal, logNormal };

struct DistributionFit {
    double mean = 0;     // arithmetic mean of the finite values
    double sd = 0;       // their sample standard deviation
    double mu = 0;       // mean of the natural logarithms of the positive values
    double sigma = 0;    // sample standard deviation of those logarithms
    std::int64_t n = 0;  // number of finite values

    friend bool operator==(const DistributionFit&, const DistributionFit&) = default;
};

// A requested bin count beyond this is taken as this: the count may come from a stored project,
// and it decides how much is allocated.
inline constexpr std::int64_t maxBinCount = 100'000;

// Bins of a 1-2-5 width over the finite values; no count means automatic. No finite value gives
// the single empty bin [0, 1); a spread too wide for a double gives no bins at all.
Bins bin(std::span<const double> values, std::optional<std::int64_t> count = std::nullopt);

// Freedman–Diaconis (clamped to 1 … 200), Sturges when the interquartile range is 0, 1 for fewer
// than two distinct finite values.
std::int64_t autoBinCount(std::span<const double> values);

// Linear interpolation at position (n − 1)·q of finite values sorted ascending; 0 when empty.
double quantile(std::span<const double> sorted, double q);
// The same rule on unsorted finite values (not empty), by selection instead of a full sort, which
// keeps columns of millions of values fast; reorders them.
double selectQuantile(std::vector<double>& values, double q);

DistributionFit fit(std::span<const double> values);

// The density of the distribution times n·binWidth at x, so that it follows the bar heights;
// no value when there is nothing to draw.
std::optional<double> curve(Distribution d, const DistributionFit& fit, double binWidth, double x);

}  // namespace Histogram

template <>
struct EnumStrings<Histogram::Distribution> {
    static constexpr std::array<std::string_view, 3> names{"none", "normal", "logNormal"};
};

}  // namespace lumetrax

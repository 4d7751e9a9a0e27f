// Box-plot statistics: Tukey's fences at 1.5 × IQR from the shared quartiles.
#include "core/analysis/BoxStats.hpp"

#include <algorithm>
#include <cmath>

#include "core/analysis/Histogram.hpp"
#include "core/numerics/Moments.hpp"

namespace lumetrax {

std::optional<BoxStats> BoxStats::make(std::span<const double> values) {
    std::vector<double> s;
    s.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) s.push_back(v);
    if (s.empty()) return std::nullopt;
    std::sort(s.begin(), s.end());

    BoxStats b;
    b.n = static_cast<std::int64_t>(s.size());
    b.q1 = Histogram::quantile(s, 0.25);
    b.median = Histogram::quantile(s, 0.5);
    b.q3 = Histogram::quantile(s, 0.75);
    b.mean = Moments::of(s).mean();

    const double iqr = b.q3 - b.q1;
    const double lowFence = b.q1 - 1.5 * iqr, highFence = b.q3 + 1.5 * iqr;
    const auto low = std::find_if(s.begin(), s.end(), [&](double v) { return v >= lowFence; });
    b.whiskerLow = low != s.end() ? *low : b.q1;
    const auto high = std::find_if(s.rbegin(), s.rend(), [&](double v) { return v <= highFence; });
    b.whiskerHigh = high != s.rend() ? *high : b.q3;
    for (double v : s)
        if (v < lowFence || v > highFence) b.outliers.push_back(v);
    return b;
}

}  // namespace lumetrax

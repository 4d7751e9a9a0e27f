// Box-plot statistics: Tukey's fences at 1.5 × IQR from the shared quartiles. The quartiles need
// six order statistics, not the whole order, so they are selected (C. A. R. Hoare's FIND, as
// std::nth_element does it) instead of sorting: linear time, which matters for columns of
// millions of values drawn on every repaint. Only the outliers are sorted.
#include "core/analysis/BoxStats.hpp"

#include <algorithm>
#include <cmath>

#include "core/numerics/Moments.hpp"

namespace lumetrax {

namespace {

// Puts the elements of `values` that sorting would put at each of the `ranks` (ascending, within
// the range) there, the smaller ones before and the larger ones after each.
void select(std::vector<double>::iterator first, std::vector<double>::iterator last,
            std::span<const std::size_t> ranks, std::size_t offset) {
    if (ranks.empty() || last - first < 2) return;
    const std::size_t middle = ranks.size() / 2;
    const auto at = first + static_cast<std::ptrdiff_t>(ranks[middle] - offset);
    std::nth_element(first, at, last);
    select(first, at, ranks.first(middle), offset);
    select(at + 1, last, ranks.subspan(middle + 1), ranks[middle] + 1);
}

}  // namespace

std::optional<BoxStats> BoxStats::make(std::span<const double> values) {
    std::vector<double> s;
    s.reserve(values.size());
    for (double v : values)
        if (std::isfinite(v)) s.push_back(v);
    if (s.empty()) return std::nullopt;
    const std::size_t n = s.size();

    // The order statistics the three quartiles interpolate between, as Histogram::quantile reads
    // them from the sorted values.
    std::vector<std::size_t> ranks;
    for (double q : {0.25, 0.5, 0.75}) {
        const auto i = static_cast<std::size_t>(std::floor(static_cast<double>(n - 1) * q));
        ranks.push_back(i);
        if (i + 1 < n) ranks.push_back(i + 1);
    }
    std::sort(ranks.begin(), ranks.end());
    ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
    select(s.begin(), s.end(), ranks, 0);
    // Histogram::quantile's interpolation, reading the two order statistics it would read from
    // the sorted values: the same quartiles bit for bit.
    auto quartile = [&](double q) {
        const double h = static_cast<double>(n - 1) * q;
        const double fl = std::floor(h);
        const auto i = static_cast<std::size_t>(fl);
        if (i + 1 >= n) return s[n - 1];
        const double f = h - fl;
        return (1 - f) * s[i] + f * s[i + 1];
    };

    BoxStats b;
    b.n = static_cast<std::int64_t>(n);
    b.q1 = quartile(0.25);
    b.median = quartile(0.5);
    b.q3 = quartile(0.75);
    b.mean = Moments::of(s).mean();

    const double iqr = b.q3 - b.q1;
    const double lowFence = b.q1 - 1.5 * iqr, highFence = b.q3 + 1.5 * iqr;
    bool low = false, high = false;
    for (double v : s) {
        if (v >= lowFence && (!low || v < b.whiskerLow)) b.whiskerLow = v, low = true;
        if (v <= highFence && (!high || v > b.whiskerHigh)) b.whiskerHigh = v, high = true;
        if (v < lowFence || v > highFence) b.outliers.push_back(v);
    }
    if (!low) b.whiskerLow = b.q1;
    if (!high) b.whiskerHigh = b.q3;
    std::sort(b.outliers.begin(), b.outliers.end());
    return b;
}

}  // namespace lumetrax

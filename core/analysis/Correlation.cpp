// Product-moment correlation on values or on average ranks; p from Student t with n − 2 degrees of
// freedom, t = r·√((n − 2)/(1 − r²)).
#include "core/analysis/Correlation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "core/model/TaskControl.hpp"
#include "core/numerics/Moments.hpp"
#include "core/numerics/StudentT.hpp"

namespace lumetrax::Stats {

std::vector<double> ranks(std::span<const double> values) {
    std::size_t n = values.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return values[a] < values[b]; });

    std::vector<double> result(n);
    std::size_t start = 0;
    while (start < n) {
        std::size_t end = start;
        while (end + 1 < n && values[order[end + 1]] == values[order[start]]) ++end;
        double rank = static_cast<double>(start + end) / 2 + 1;
        for (std::size_t k = start; k <= end; ++k) result[order[k]] = rank;
        start = end + 1;
    }
    return result;
}

std::optional<Correlation> correlation(std::span<const std::optional<double>> x,
                                       std::span<const std::optional<double>> y, bool spearman) {
    // One pair of a correlation matrix over long columns: a cancel is noticed pair by pair.
    TaskControl::check();
    std::vector<double> xs, ys;
    std::size_t rows = std::min(x.size(), y.size());
    for (std::size_t i = 0; i < rows; ++i) {
        if (!x[i] || !y[i] || !std::isfinite(*x[i]) || !std::isfinite(*y[i])) continue;
        xs.push_back(*x[i]);
        ys.push_back(*y[i]);
    }
    std::size_t n = xs.size();
    if (n < 3) return std::nullopt;
    if (spearman) {
        xs = ranks(xs);
        ys = ranks(ys);
    }

    // Sums about doubles near the means (their shifts), corrected to the exact means: the
    // deviations of values with a large common part are exact, and so no digit is lost to it.
    double count = static_cast<double>(n);
    const double mx = Moments::nearMean(xs), my = Moments::nearMean(ys);
    const auto s = Moments::pairwiseSums<5>(n, [&](std::size_t i) {
        const double dx = xs[i] - mx, dy = ys[i] - my;
        return std::array<double, 5>{dx, dy, dx * dx, dy * dy, dx * dy};
    });
    const double sxx = std::max(s[2] - s[0] * (s[0] / count), 0.0);
    const double syy = std::max(s[3] - s[1] * (s[1] / count), 0.0);
    const double sxy = s[4] - s[0] * (s[1] / count);
    if (!(sxx > 0) || !(syy > 0)) return std::nullopt;

    Correlation result;
    result.n = static_cast<std::int64_t>(n);
    // Rounding may carry a perfect correlation a hair beyond ±1.
    result.r = std::clamp(sxy / std::sqrt(sxx * syy), -1.0, 1.0);
    if (std::fabs(result.r) >= 1) {
        result.p = 0;
    } else {
        double t = std::fabs(result.r * std::sqrt((count - 2) / std::max(1 - result.r * result.r, 1e-300)));
        // The tail itself rather than 1 − cdf, so that strong correlations keep their small p.
        result.p = std::isinf(t) ? 0 : std::min(2 * StudentT::upperTail(t, count - 2), 1.0);
    }
    return result;
}

}  // namespace lumetrax::Stats

// Product-moment correlation on values or on average ranks; p from Student t with n − 2 degrees of
// freedom, t = r·√((n − 2)/(1 − r²)).
#include "core/analysis/Correlation.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/model/TaskControl.hpp"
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

    double count = static_cast<double>(n);
    double mx = std::accumulate(xs.begin(), xs.end(), 0.0) / count;
    double my = std::accumulate(ys.begin(), ys.end(), 0.0) / count;
    double sxx = 0, syy = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double dx = xs[i] - mx, dy = ys[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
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

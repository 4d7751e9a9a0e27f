// Starting values of the built-in nonlinear models.
#include "core/numerics/StartingValues.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <utility>

#include "core/model/TaskControl.hpp"
#include "core/numerics/ExpNonPositive.hpp"
#include "core/numerics/Numerics.hpp"

namespace lumetrax::Fitter {

namespace {

constexpr int kGridSteps = 120;      // 121 values of τ
constexpr double kGridRatio = 2500;  // 50·span over span/50

// The sums of a decay's linear sub-fit at one time constant: its basis b_j = exp((x_j − xmin)·rate)
// (every exponent in [−708, 0]) kept, and Σb, Σb², Σy·b over four interleaved lanes, so that no
// addition waits on the one before. Built twice, the second for processors with four lanes of
// doubles, chosen when the program loads; neither contracts into fused multiply-adds, and the lanes
// are the same, so both give the same bits.
// Four sums side by side, lane l taking the points j ≡ l (mod 4).
using Lanes = double __attribute__((vector_size(4 * sizeof(double))));

struct DecaySums {
    double b = 0, bb = 0, yb = 0;
};

[[gnu::target_clones("avx2", "default")]] DecaySums decaySums(std::span<const double> x, std::span<const double> y,
                                                              double xmin, double rate, std::span<double> basis) {
    const std::size_t n = x.size();
    for (std::size_t j = 0; j < n; ++j) basis[j] = expInRange((x[j] - xmin) * rate);
    Lanes b1{}, b2{}, yb{};
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        Lanes b, yj;
        std::memcpy(&b, &basis[j], sizeof b);
        std::memcpy(&yj, &y[j], sizeof yj);
        b1 += b;
        b2 += b * b;
        yb += yj * b;
    }
    for (; j < n; ++j) {
        b1[0] += basis[j];
        b2[0] += basis[j] * basis[j];
        yb[0] += y[j] * basis[j];
    }
    return {(b1[0] + b1[1]) + (b1[2] + b1[3]), (b2[0] + b2[1]) + (b2[2] + b2[3]), (yb[0] + yb[1]) + (yb[2] + yb[3])};
}

// Σ(y − c0 − c1·b)² over the same lanes.
[[gnu::target_clones("avx2", "default")]] double decaySse(std::span<const double> y, std::span<const double> basis,
                                                          double c0, double c1) {
    const std::size_t n = y.size();
    Lanes lanes{};
    const Lanes c0s = {c0, c0, c0, c0}, c1s = {c1, c1, c1, c1};
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        Lanes b, yj;
        std::memcpy(&b, &basis[j], sizeof b);
        std::memcpy(&yj, &y[j], sizeof yj);
        const Lanes e = yj - (c0s + c1s * b);
        lanes += e * e;
    }
    for (; j < n; ++j) {
        const double e = y[j] - (c0 + c1 * basis[j]);
        lanes[0] += e * e;
    }
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// The points in x order: the caller's own lists when they already are (the usual case), else
// sorted copies held here.
struct SortedData {
    std::vector<double> sortedX;
    std::vector<double> sortedY;
    std::span<const double> xs;
    std::span<const double> ys;
    double span = 1;
    double x0 = 0;
};

// The width of x from `low` to `high`, in the units of x: where every x is the same, the size of
// that x, and only where that is 0 too, 1.
double spanOf(double low, double high) {
    const double span = high - low;
    if (span > 0 && std::isfinite(span)) return span;
    const double size = std::max(std::fabs(low), std::fabs(high));
    return size > 0 && std::isfinite(size) ? size : 1.0;
}

// A total order (NaN last), so that sorting stays well defined whatever the input holds.
bool before(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

SortedData sortedByX(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    SortedData d;
    if (std::is_sorted(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n),
                       before)) {  // the usual case: skip the sort
        d.xs = x.first(n);
        d.ys = y.first(n);
    } else {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(x[a], x[b]); });
        d.sortedX.reserve(n);
        d.sortedY.reserve(n);
        for (std::size_t i : order) {
            d.sortedX.push_back(x[i]);
            d.sortedY.push_back(y[i]);
        }
        d.xs = d.sortedX;
        d.ys = d.sortedY;
    }
    if (n > 0) {
        d.x0 = d.xs.front();
        d.span = spanOf(d.xs.front(), d.xs.back());
    }
    return d;
}

// Index of the first value equal to `target`, or 0 when none is (NaN data).
std::size_t firstIndexOf(std::span<const double> v, double target) {
    const auto it = std::find(v.begin(), v.end(), target);
    return it == v.end() ? 0 : static_cast<std::size_t>(it - v.begin());
}

std::vector<double> peakGuess(const SortedData& d) {
    if (d.xs.empty()) return {0, d.x0, d.span / 10, 1};  // what the rules below give, without the look-up
    const std::span<const double> xs = d.xs;
    const std::span<const double> ys = d.ys;
    const double ymin = ys.empty() ? 0 : *std::min_element(ys.begin(), ys.end());
    const double ymax = ys.empty() ? 1 : *std::max_element(ys.begin(), ys.end());
    const double m = Numerics::median(ys);
    double xc, y0, h;
    if (ymax - m < m - ymin) {  // the median sits near the top: a dip
        xc = xs[firstIndexOf(ys, ymin)];
        y0 = ymax;
        h = ymin - ymax;
    } else {
        xc = xs[firstIndexOf(ys, ymax)];
        y0 = ymin;
        h = ymax - ymin;
    }
    double w;
    if (h == 0) {
        h = 1;
        w = d.span / 10;
    } else {
        double u = xc, v = xc;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if ((ys[i] - y0) / h >= 0.5) {
                u = std::min(u, xs[i]);
                v = std::max(v, xs[i]);
            }
        }
        w = v - u > 0 ? v - u : d.span / 10;
    }
    return {y0, xc, w, h};
}

std::vector<double> associationGuess(const SortedData& d) {
    const auto g = gridTimeConstant(d.xs, d.ys, false);
    if (g && g->coef.size() == 1) return {g->coef[0], 1 / g->t};
    const double top = d.ys.empty() ? 1 : *std::max_element(d.ys.begin(), d.ys.end());
    return {2 * top, 1 / d.span};
}

std::vector<double> decayGuess(const SortedData& d) {
    const auto g = gridTimeConstant(d.xs, d.ys, true);
    if (g && g->coef.size() == 2) {
        // The grid measures the decay from the first x, the model from x = 0.
        const double a = g->coef[1] * std::exp(std::min(d.x0 / g->t, 700.0));
        if (std::isfinite(a)) return {g->coef[0], a, g->t};
    }
    const double first = d.ys.empty() ? 1 : d.ys.front();
    const double last = d.ys.empty() ? 0 : d.ys.back();
    const double t = d.span / 3;
    double a = std::exp(d.x0 / t) * (first - last);
    if (a == 0 || !std::isfinite(a)) a = first - last;
    if (a == 0) a = 1;
    return {last, a, t};
}

}  // namespace

std::optional<TimeConstantGuess> gridTimeConstant(std::span<const double> x, std::span<const double> y, bool twoTerm) {
    const std::size_t n = x.size();
    if (n < 3 || y.size() != n) return std::nullopt;
    const auto [lowIt, highIt] = std::minmax_element(x.begin(), x.end());
    const double xmin = *lowIt;
    const double tau0 = spanOf(xmin, *highIt) / 50;
    const std::size_t terms = twoTerm ? 2 : 1;
    // The exponents −(x − xmin)/τ of the decay lie in [−50, 0] (τ ≥ span/50): a vectorised pass.
    const bool fast = twoTerm && (*highIt - xmin) / tau0 <= 700;

    std::optional<TimeConstantGuess> best;
    double bestSSE = 0;
    std::vector<double> basis(n);  // the exponential term at every point, for this τ
    Numerics::Matrix m(terms, std::vector<double>(terms));
    std::vector<double> r(terms);
    double sumY = 0;
    for (std::size_t j = 0; j < n; ++j) sumY += y[j];
    for (int i = 0; i <= kGridSteps; ++i) {
        // Each step of the grid is a pass of exponentials over every point.
        TaskControl::check();
        const double tau = tau0 * std::pow(kGridRatio, static_cast<double>(i) / kGridSteps);
        // The basis and the normal equations. With `twoTerm` the basis is {1, e(x)}, otherwise
        // the single function 1 − exp(−x/τ).
        double sumB = 0, sumBB = 0, sumYB = 0;
        if (fast) {
            const DecaySums sums = decaySums(x, y, xmin, -1 / tau, basis);
            sumB = sums.b;
            sumBB = sums.bb;
            sumYB = sums.yb;
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                const double b = twoTerm ? std::exp(-(x[j] - xmin) / tau) : 1 - std::exp(-x[j] / tau);
                basis[j] = b;
                sumB += b;
                sumBB += b * b;
                sumYB += y[j] * b;
            }
        }
        if (twoTerm) {
            m[0] = {static_cast<double>(n), sumB};
            m[1] = {sumB, sumBB};
            r = {sumY, sumYB};
        } else {
            m[0] = {sumBB};
            r = {sumYB};
        }
        auto c = Numerics::solve(m, r);
        if (!c) continue;
        double sse = 0;
        if (twoTerm) {
            sse = decaySse(y, basis, (*c)[0], (*c)[1]);
        } else {
            for (std::size_t j = 0; j < n; ++j) {
                const double e = y[j] - (*c)[0] * basis[j];
                sse += e * e;
            }
        }
        if (!std::isfinite(sse)) continue;
        if (!best || sse < bestSSE) {
            best = TimeConstantGuess{tau, std::move(*c)};
            bestSSE = sse;
        }
    }
    return best;
}

std::vector<double> initialGuess(FitModelKind model, std::span<const double> x, std::span<const double> y) {
    switch (model) {
        case FitModelKind::gaussian:
        case FitModelKind::lorentzian:
            return peakGuess(sortedByX(x, y));
        case FitModelKind::expAssociation:
            return associationGuess(sortedByX(x, y));
        case FitModelKind::exponentialDecay:
            return decayGuess(sortedByX(x, y));
        case FitModelKind::linear:
        case FitModelKind::polynomial:
            return {};
    }
    return {};
}

}  // namespace lumetrax::Fitter

// Interpolation: sample preparation, linear, natural cubic spline and PCHIP, and evaluation.
#include "core/numerics/Interpolation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace lumetrax::Interpolation {

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The interval [x[i], x[i+1]] that serves `at` among n >= 2 increasing knots: the last knot at or
// below the query, kept within 0 ... n - 2 so that queries beyond the ends use the end intervals.
std::size_t interval(const double* x, std::size_t n, double at) {
    const double* above = std::upper_bound(x, x + n, at);
    std::size_t i = above == x ? 0 : static_cast<std::size_t>(above - x) - 1;
    return std::min(i, n - 2);
}

// The run's mean; summing first keeps exact averages exact, the running form avoids an overflow
// of the sum when the values are near the largest double.
double mean(const double* y, std::size_t count) {
    double sum = 0;
    for (std::size_t k = 0; k < count; ++k) sum += y[k];
    if (std::isfinite(sum)) return sum / static_cast<double>(count);
    double running = 0;
    for (std::size_t k = 0; k < count; ++k) running += (y[k] - running) / static_cast<double>(k + 1);
    return running;
}

}  // namespace

double Spline::value(double at) const {
    const std::size_t n = std::min({x.size(), y.size(), m.size()});
    if (n < 2) return y.empty() ? nan : y[0];
    const std::size_t i = interval(x.data(), n, at);
    const double h = x[i + 1] - x[i];
    const double t = (at - x[i]) / h;
    const double s = 1 - t;
    if (hermite)
        return s * s * (1 + 2 * t) * y[i] + h * t * s * s * m[i] + t * t * (3 - 2 * t) * y[i + 1] +
               h * t * t * (t - 1) * m[i + 1];
    return s * y[i] + t * y[i + 1] + h * h * ((s * s * s - s) * m[i] + (t * t * t - t) * m[i + 1]) / 6;
}

Prepared prepared(std::span<const double> x, std::span<const double> y) {
    const std::size_t count = std::min(x.size(), y.size());
    // Measured curves are usually clean already: copy them without building the pair list.
    bool clean = true;
    for (std::size_t i = 0; i < count && clean; ++i)
        clean = std::isfinite(x[i]) && std::isfinite(y[i]) && (i == 0 || x[i - 1] < x[i]);
    if (clean) return Prepared{{x.begin(), x.begin() + count}, {y.begin(), y.begin() + count}};

    std::vector<std::pair<double, double>> pairs;
    pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) pairs.emplace_back(x[i], y[i]);
    const auto byX = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(pairs.begin(), pairs.end(), byX)) std::stable_sort(pairs.begin(), pairs.end(), byX);

    Prepared out;
    out.x.reserve(pairs.size());
    out.y.reserve(pairs.size());
    std::vector<double> run;
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t j = i + 1;
        while (j < pairs.size() && pairs[j].first == pairs[i].first) ++j;
        out.x.push_back(pairs[i].first);
        if (j == i + 1) {
            out.y.push_back(pairs[i].second);
        } else {
            run.clear();
            for (std::size_t k = i; k < j; ++k) run.push_back(pairs[k].second);
            out.y.push_back(mean(run.data(), run.size()));
        }
        i = j;
    }
    return out;
}

double linear(std::span<const double> x, std::span<const double> y, double at, bool extrapolate) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0) return nan;
    if (n == 1) return y[0];
    if (!extrapolate) {
        if (at <= x[0]) return y[0];
        if (at >= x[n - 1]) return y[n - 1];
    }
    const std::size_t i = interval(x.data(), n, at);
    return y[i] + (at - x[i]) / (x[i + 1] - x[i]) * (y[i + 1] - y[i]);
}

Spline naturalSpline(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    Spline s{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, std::vector<double>(n, 0.0), false};
    if (n <= 2) return s;
    // The tridiagonal system of the natural spline, solved by one forward sweep and one back
    // substitution (Numerical Recipes, "spline"), with m holding the sweep's factors until then.
    std::vector<double>& m = s.m;
    std::vector<double> u(n, 0.0);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const double sigma = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sigma * m[i - 1] + 2;
        m[i] = (sigma - 1) / p;
        const double curvature = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6 * curvature / (x[i + 1] - x[i - 1]) - sigma * u[i - 1]) / p;
    }
    m[n - 1] = 0;
    for (std::size_t k = n - 1; k-- > 0;) m[k] = m[k] * m[k + 1] + u[k];
    return s;
}

Spline pchip(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return Spline{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, {0.0}, true};
    std::vector<double> d(n - 1);
    for (std::size_t k = 0; k + 1 < n; ++k) d[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
    std::vector<double> m(n);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i) {
        // Signs are compared rather than the product, which can underflow to zero for tiny slopes.
        const bool sameSign = (d[i - 1] > 0 && d[i] > 0) || (d[i - 1] < 0 && d[i] < 0);
        if (!sameSign) {
            m[i] = 0;
            continue;
        }
        const double h0 = x[i] - x[i - 1];
        const double h1 = x[i + 1] - x[i];
        const double w1 = 2 * h1 + h0;
        const double w2 = h1 + 2 * h0;
        m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
    }
    return Spline{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, std::move(m), true};
}

std::vector<double> evaluate(InterpolationMethod method, std::span<const double> x, std::span<const double> y,
                             std::span<const double> at) {
    const Prepared data = prepared(x, y);
    const std::size_t n = data.x.size();
    std::vector<double> out(at.size(), nan);
    if (n <= 1) return out;

    const double first = data.x.front();
    const double last = data.x.back();
    const double low = first - std::max(std::abs(first), 1.0) * 1e-12;
    const double high = last + std::max(std::abs(last), 1.0) * 1e-12;

    Spline spline;
    const bool useLinear =
        method == InterpolationMethod::linear || (method == InterpolationMethod::cubicSpline && n < 3);
    if (!useLinear)
        spline = method == InterpolationMethod::pchip ? pchip(data.x, data.y) : naturalSpline(data.x, data.y);

    for (std::size_t q = 0; q < at.size(); ++q) {
        const double query = at[q];
        if (!(query >= low && query <= high)) continue;  // NaN queries fall here too
        out[q] = useLinear ? linear(data.x, data.y, query, false) : spline.value(std::clamp(query, first, last));
    }
    return out;
}

}  // namespace lumetrax::Interpolation

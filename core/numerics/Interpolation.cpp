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

// The interval interval() finds for `at`, searched from i, the previous query's: a few steps
// forward when the queries come in increasing order, as they usually do, else a binary search.
std::size_t intervalFrom(const double* x, std::size_t n, double at, std::size_t i) {
    if (!(x[i] <= at)) return interval(x, n, at);
    for (int step = 0; step < 8; ++step) {
        if (i + 2 >= n || at < x[i + 1]) return i;
        ++i;
    }
    const double* above = std::upper_bound(x + i + 1, x + n, at);
    return std::min(static_cast<std::size_t>(above - x) - 1, n - 2);
}

// The piecewise cubic on interval i at `at`; m holds second derivatives, or with `hermite` first ones.
inline double cubicAt(const double* x, const double* y, const double* m, bool hermite, std::size_t i, double at) {
    const double h = x[i + 1] - x[i];
    const double t = (at - x[i]) / h;
    const double s = 1 - t;
    if (hermite)
        return s * s * (1 + 2 * t) * y[i] + h * t * s * s * m[i] + t * t * (3 - 2 * t) * y[i + 1] +
               h * t * t * (t - 1) * m[i + 1];
    return s * y[i] + t * y[i + 1] + h * h * ((s * s * s - s) * m[i] + (t * t * t - t) * m[i + 1]) / 6;
}

// Whether the first n pairs are finite with strictly increasing x. Checked block by block without
// an early exit inside, so that the compiler can vectorise the test.
bool finiteAndIncreasing(const double* x, const double* y, std::size_t n) {
    if (n == 0) return true;
    if (!std::isfinite(x[0]) || !std::isfinite(y[0])) return false;
    constexpr std::size_t block = 2048;
    for (std::size_t begin = 1; begin < n; begin += block) {
        const std::size_t end = std::min(n, begin + block);
        bool clean = true;
        for (std::size_t i = begin; i < end; ++i) {
            clean &= std::isfinite(x[i]);
            clean &= std::isfinite(y[i]);
            clean &= x[i - 1] < x[i];
        }
        if (!clean) return false;
    }
    return true;
}

// The prepared samples, viewing the input itself when it is clean already (the usual measured
// curve), so that long curves are not copied.
class PreparedView {
public:
    PreparedView(std::span<const double> x, std::span<const double> y) {
        const std::size_t n = std::min(x.size(), y.size());
        if (finiteAndIncreasing(x.data(), y.data(), n)) {
            x_ = x.first(n);
            y_ = y.first(n);
        } else {
            owned_ = prepared(x, y);
            x_ = owned_.x;
            y_ = owned_.y;
        }
    }
    PreparedView(const PreparedView&) = delete;
    PreparedView& operator=(const PreparedView&) = delete;

    std::span<const double> x() const { return x_; }
    std::span<const double> y() const { return y_; }

private:
    Prepared owned_;
    std::span<const double> x_, y_;
};

// The second derivatives of the natural spline through n >= 3 strictly increasing knots: the
// tridiagonal system solved by one forward sweep and one back substitution (Numerical Recipes,
// "spline"), with m holding the sweep's factors until then.
std::vector<double> naturalSecondDerivatives(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = x.size();
    std::vector<double> m(n, 0.0);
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
    return m;
}

// The slopes of the monotone cubic Hermite interpolant through n >= 2 strictly increasing knots.
std::vector<double> pchipSlopes(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = x.size();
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
    return m;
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
    return cubicAt(x.data(), y.data(), m.data(), hermite, interval(x.data(), n, at), at);
}

Prepared prepared(std::span<const double> x, std::span<const double> y) {
    const std::size_t count = std::min(x.size(), y.size());
    // Measured curves are usually clean already: copy them without building the pair list.
    if (finiteAndIncreasing(x.data(), y.data(), count))
        return Prepared{{x.begin(), x.begin() + count}, {y.begin(), y.begin() + count}};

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
    Spline s{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, {}, false};
    s.m = n <= 2 ? std::vector<double>(n, 0.0) : naturalSecondDerivatives(x.first(n), y.first(n));
    return s;
}

Spline pchip(std::span<const double> x, std::span<const double> y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2) return Spline{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, {0.0}, true};
    return Spline{{x.begin(), x.begin() + n}, {y.begin(), y.begin() + n}, pchipSlopes(x.first(n), y.first(n)), true};
}

std::vector<double> evaluate(InterpolationMethod method, std::span<const double> x, std::span<const double> y,
                             std::span<const double> at) {
    const PreparedView data(x, y);
    const std::size_t n = data.x().size();
    std::vector<double> out(at.size(), nan);
    if (n <= 1) return out;

    const double* kx = data.x().data();
    const double* ky = data.y().data();
    const double first = kx[0];
    const double last = kx[n - 1];
    const double low = first - std::max(std::abs(first), 1.0) * 1e-12;
    const double high = last + std::max(std::abs(last), 1.0) * 1e-12;

    const bool useLinear =
        method == InterpolationMethod::linear || (method == InterpolationMethod::cubicSpline && n < 3);
    const bool hermite = method == InterpolationMethod::pchip;
    std::vector<double> m;
    if (!useLinear) m = hermite ? pchipSlopes(data.x(), data.y()) : naturalSecondDerivatives(data.x(), data.y());

    // The interval of the previous query is where the search for the next one starts.
    std::size_t i = 0;
    for (std::size_t q = 0; q < at.size(); ++q) {
        const double query = at[q];
        if (!(query >= low && query <= high)) continue;  // NaN queries fall here too
        if (useLinear) {
            if (query <= first) {
                out[q] = ky[0];
            } else if (query >= last) {
                out[q] = ky[n - 1];
            } else {
                i = intervalFrom(kx, n, query, i);
                out[q] = ky[i] + (query - kx[i]) / (kx[i + 1] - kx[i]) * (ky[i + 1] - ky[i]);
            }
        } else {
            const double clamped = std::clamp(query, first, last);
            i = intervalFrom(kx, n, clamped, i);
            out[q] = cubicAt(kx, ky, m.data(), hermite, i, clamped);
        }
    }
    return out;
}

}  // namespace lumetrax::Interpolation

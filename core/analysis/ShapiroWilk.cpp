// Shapiro–Wilk W and its p-value: P. Royston (1995), "Remark AS R94: A remark on algorithm AS 181",
// Applied Statistics 44, 547–551. Coefficients from normal scores with polynomial corrections of
// the two outermost; p from normalising transformations of W, exact for three values.
#include "core/analysis/ShapiroWilk.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/analysis/Statistics.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/Distributions.hpp"
#include "core/numerics/Moments.hpp"

namespace lumetrax::Stats {

namespace {

// Ascending powers.
template <std::size_t N>
double poly(const std::array<double, N>& c, double x) {
    double v = 0;
    for (std::size_t k = N; k-- > 0;) v = v * x + c[k];
    return v;
}

constexpr std::array<double, 6> kC1{0, 0.221157, -0.147981, -2.07119, 4.434685, -2.706056};
constexpr std::array<double, 6> kC2{0, 0.042981, -0.293762, -1.752461, 5.682633, -3.582633};

// a₁ … aₙ for n ≥ 3 sorted values; antisymmetric, with a 0 in the middle of an odd n.
std::vector<double> coefficients(std::size_t n) {
    std::vector<double> a(n, 0.0);
    if (n == 3) {
        a[0] = -std::sqrt(0.5);
        a[2] = std::sqrt(0.5);
        return a;
    }
    double count = static_cast<double>(n);
    std::vector<double> m(n);
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) {
        m[i] = Distributions::normalQuantile((static_cast<double>(i + 1) - 0.375) / (count + 0.25));
        s += m[i] * m[i];
    }
    double u = 1 / std::sqrt(count);
    double an = poly(kC1, u) + m[n - 1] / std::sqrt(s);
    double phi;
    std::size_t inner;  // the first and last `inner` coefficients come from the corrections
    if (n <= 5) {
        phi = std::sqrt((s - 2 * m[n - 1] * m[n - 1]) / (1 - 2 * an * an));
        inner = 1;
    } else {
        double an1 = m[n - 2] / std::sqrt(s) + poly(kC2, u);
        phi = std::sqrt((s - 2 * m[n - 1] * m[n - 1] - 2 * m[n - 2] * m[n - 2]) / (1 - 2 * an * an - 2 * an1 * an1));
        a[n - 2] = an1;
        a[1] = -an1;
        inner = 2;
    }
    a[n - 1] = an;
    a[0] = -an;
    for (std::size_t i = inner; i + inner < n; ++i) a[i] = m[i] / phi;
    return a;
}

}  // namespace

std::optional<Normality> shapiroWilk(std::span<const double> values) {
    TaskControl::check();
    std::vector<double> x = clean(values);
    std::size_t n = x.size();
    if (n < 3 || n > 5000) return std::nullopt;
    std::sort(x.begin(), x.end());
    if (x.front() == x.back()) return std::nullopt;

    std::vector<double> a = coefficients(n);
    // W does not change with location and scale; centring and dividing by the range keeps the
    // squares clear of underflow and overflow for values of any magnitude. The centre is a double
    // near the mean, from which the deviations of values with a large common part are exact; the
    // sum of squares is corrected to the exact mean, and the numerator needs no correction, its
    // coefficients summing to 0.
    const double centre = Moments::nearMean(x), range = x.back() - x.front();
    const auto sums = Moments::pairwiseSums<3>(n, [&](std::size_t i) {
        const double z = (x[i] - centre) / range;
        return std::array<double, 3>{a[i] * z, z, z * z};
    });
    const double numerator = sums[0], ss = sums[2] - sums[1] * (sums[1] / static_cast<double>(n));
    Normality result;
    result.w = std::min(numerator * numerator / ss, 1.0);

    double count = static_cast<double>(n);
    double p;
    if (n == 3) {
        p = std::max(0.0, (std::asin(std::sqrt(result.w)) - 1.0471975511965976) * 1.909859317102744);
    } else {
        double y = std::log(1 - result.w);
        double mu, sigma;
        if (n <= 11) {
            double gamma = 0.459 * count - 2.273;
            if (gamma - y <= 0) {
                result.p = 0;
                return result;
            }
            y = -std::log(gamma - y);
            mu = poly(std::array<double, 4>{0.544, -0.39978, 0.025054, -0.0006714}, count);
            sigma = std::exp(poly(std::array<double, 4>{1.3822, -0.77857, 0.062767, -0.0020322}, count));
        } else {
            double v = std::log(count);
            mu = poly(std::array<double, 4>{-1.5861, -0.31082, -0.083751, 0.0038915}, v);
            sigma = std::exp(poly(std::array<double, 3>{-0.4803, -0.082676, 0.0030302}, v));
        }
        // The upper normal tail taken directly, so that small p-values keep their digits.
        p = Distributions::normalCDF(-(y - mu) / sigma);
    }
    result.p = std::clamp(p, 0.0, 1.0);
    return result;
}

}  // namespace lumetrax::Stats

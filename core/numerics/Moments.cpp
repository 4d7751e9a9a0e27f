// Central moments by a corrected two-pass algorithm: Chan, Golub & LeVeque (1983), "Algorithms for
// computing the sample variance", The American Statistician 37, 242–247. The sums about a shift
// near the mean are corrected to the exact mean with the binomial identities of the powers.
#include "core/numerics/Moments.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetrax {

namespace {

// The sum of the deviations from the shift, or none where they overflowed (values of both signs
// near the largest double, whose distances from their mean exceed it): the shift is then the mean
// summed in scaled parts, and the mean keeps it rather than turning into inf − inf. The spread is
// then infinite, as it truly is beyond the largest double.
double deviationsOrNone(double sum, double shift) {
    return std::isfinite(sum) || !std::isfinite(shift) ? sum : 0.0;
}

}  // namespace

Moments Moments::of(std::span<const double> values, bool withShape) {
    Moments m;
    const std::size_t n = values.size();
    m.count = static_cast<double>(n);
    if (n == 0) return m;

    const double shift = nearMean(values);
    m.shift = shift;

    if (!withShape) {
        const auto s = pairwiseSums<2>(n, [&](std::size_t i) {
            const double d = values[i] - shift;
            return std::array<double, 2>{d, d * d};
        });
        m.deviationSum = deviationsOrNone(s[0], shift);
        m.squares = std::max(s[1] - m.deviationSum * (m.deviationSum / m.count), 0.0);
        return m;
    }
    const auto s = pairwiseSums<4>(n, [&](std::size_t i) {
        const double d = values[i] - shift, d2 = d * d;
        return std::array<double, 4>{d, d2, d2 * d, d2 * d2};
    });
    // c = mean − shift: the powers of (d − c) expanded, with n·c = Σd.
    m.deviationSum = deviationsOrNone(s[0], shift);
    const double d = m.deviationSum, c = d / m.count;
    m.squares = std::max(s[1] - c * d, 0.0);
    m.cubes = s[2] - c * (3 * s[1] - 2 * c * d);
    m.fourthPowers = std::max(s[3] - c * (4 * s[2] - c * (6 * s[1] - 3 * c * d)), 0.0);
    return m;
}

double Moments::nearMean(std::span<const double> values) {
    // The first value serves as a provisional origin: for data with a large common part the
    // differences from it are exact and of the size of the spread, so their sum rounds on the
    // spread's scale, not the offset's. The mean difference is then rounded to 2^-30 of their mean
    // size: the shift stays as good as the mean for the correction to follow, and the deviations
    // from it keep the coarse binary grid that measured values often lie on (and that the shift's
    // own last bits would break), so that their sums are often exact.
    const std::size_t n = values.size();
    const double count = static_cast<double>(n), first = values[0];
    const auto s = pairwiseSums<2>(n, [&](std::size_t i) {
        const double d = values[i] - first;
        return std::array<double, 2>{d, std::fabs(d)};
    });
    const double scale = s[1] / count;
    if (scale == 0) return first;
    if (std::isfinite(scale)) {
        const double difference = s[0] / count, grid = std::ldexp(1.0, std::ilogb(scale) - 30);
        const double near = std::isnormal(grid) ? first + std::round(difference / grid) * grid : first + difference;
        if (std::isfinite(near)) return near;
    }
    // Values of both signs near the largest double, whose differences overflow (or values that are
    // not finite, which callers leave out and which give what a plain sum gives).
    return pairwiseSums<1>(n, [&](std::size_t i) { return std::array<double, 1>{values[i] / count}; })[0];
}

Moments Moments::pooled(std::span<const Moments> parts) {
    Moments m;
    double weighted = 0;
    for (const Moments& part : parts) {
        m.count += part.count;
        weighted += part.count * part.shift;
    }
    if (m.count == 0) return m;
    m.shift = weighted / m.count;
    for (const Moments& part : parts) m.deviationSum += part.count * (part.shift - m.shift) + part.deviationSum;
    for (const Moments& part : parts) {
        if (part.count == 0) continue;
        const double distance = part.meanMinus(m);
        m.squares += part.squares + part.count * distance * distance;
    }
    return m;
}

double Moments::mean() const {
    if (count == 0) return std::numeric_limits<double>::quiet_NaN();
    return shift + rest();
}

double Moments::rest() const {
    return deviationSum / count;
}

double Moments::sum() const {
    if (count == 0) return 0;
    return std::fma(count, shift, deviationSum);
}

double Moments::variance() const {
    if (count < 2) return std::numeric_limits<double>::quiet_NaN();
    return squares / (count - 1);
}

double Moments::meanMinus(double value) const {
    return (shift - value) + rest();
}

double Moments::meanMinus(const Moments& other) const {
    return (shift - other.shift) + (rest() - other.rest());
}

}  // namespace lumetrax

// The fits' passes over the points besides their model's, against plain loops point by point: a
// non-finite value, a fall or an equal value at every place a vector or its tail can hold it, and
// the extremes of data with zeros, infinities and NaN as std::minmax_element finds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "core/numerics/FitResult.hpp"
#include "core/numerics/PointPasses.hpp"

namespace point_passes_test {

using namespace lumetrax;
using Vec = std::vector<double>;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Vec ramp(std::size_t n) {
    Vec v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = -3.5 + 0.25 * static_cast<double>(i);
    return v;
}

TEST(PointPasses, NotFiniteFoundWherever) {
    for (std::size_t n : {1, 2, 3, 4, 5, 8, 9, 1027}) {
        for (double bad : {kInf, -kInf, kNaN}) {
            for (std::size_t at : {std::size_t{0}, n / 2, n - 1}) {
                for (bool inY : {false, true}) {
                    Vec x = ramp(n), y = ramp(n);
                    (inY ? y : x)[at] = bad;
                    EXPECT_FALSE(PointPasses::allFinite(x.data(), y.data(), n)) << n << " " << at << " " << bad;
                }
            }
        }
        Vec x = ramp(n), y(n, -0.0);
        x[0] = std::numeric_limits<double>::max();
        x[n - 1] = std::numeric_limits<double>::denorm_min();
        EXPECT_TRUE(PointPasses::allFinite(x.data(), y.data(), n)) << n;
    }
}

TEST(PointPasses, FallFoundWherever) {
    for (std::size_t n : {2, 3, 4, 5, 8, 9, 1027}) {
        Vec x = ramp(n);
        EXPECT_TRUE(PointPasses::nonDecreasing(x.data(), n));
        for (std::size_t at = 1; at < n; at += (n > 16 ? 97 : 1)) {
            Vec fall = x;
            fall[at] = std::nextafter(fall[at - 1], -kInf);
            EXPECT_FALSE(PointPasses::nonDecreasing(fall.data(), n)) << n << " " << at;
            Vec flat = x;
            flat[at] = flat[at - 1];
            EXPECT_TRUE(PointPasses::nonDecreasing(flat.data(), n)) << n << " " << at;
        }
    }
    const Vec one{5};
    EXPECT_TRUE(PointPasses::nonDecreasing(one.data(), 1));
}

TEST(PointPasses, FirstEqualAcrossBlocks) {
    const std::size_t n = 3001;
    // Values so close to the one sought that the squares of their differences underflow: only
    // the equal one counts.
    const double sought = 1e-200;
    Vec v(n, sought * (1 + 1e-15));
    EXPECT_EQ(PointPasses::firstEqual(v.data(), n, sought), n);
    for (std::size_t at : {0, 1, 1022, 1023, 1024, 2047, 2048, 3000}) {
        Vec w = v;
        w[at] = sought;
        if (at + 5 < n) w[at + 5] = sought;
        EXPECT_EQ(PointPasses::firstEqual(w.data(), n, sought), at);
    }
}

TEST(PointPasses, ExtremesAsMinmaxElement) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> value(-1e3, 1e3);
    const Vec specials{0.0, -0.0, kInf, -kInf, kNaN, std::numeric_limits<double>::lowest()};
    for (int round = 0; round < 400; ++round) {
        const std::size_t n = 1 + static_cast<std::size_t>(round % 11) + (round % 37 == 0 ? 900 : 0);
        Vec x(n);
        for (double& e : x) e = value(rng);
        // Up to two special values at random places in most rounds.
        for (int s = 0; s < round % 3; ++s) x[rng() % n] = specials[rng() % specials.size()];
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        const FitResult::Interval range = FitResult::rangeOf(x);
        const FitResult::Interval expected{*low, std::max(*high, *low)};
        // Bit for bit, NaN and the sign of a zero included.
        EXPECT_EQ(std::signbit(range.lowerBound), std::signbit(expected.lowerBound)) << round;
        EXPECT_EQ(std::signbit(range.upperBound), std::signbit(expected.upperBound)) << round;
        EXPECT_TRUE(range.lowerBound == expected.lowerBound || (std::isnan(range.lowerBound) && std::isnan(expected.lowerBound))) << round;
        EXPECT_TRUE(range.upperBound == expected.upperBound || (std::isnan(range.upperBound) && std::isnan(expected.upperBound))) << round;
    }
}

TEST(PointPasses, SumsKeepTheDigitsOfLargeConstantParts) {
    // 10^12 plus a small spread: the mean and the sum of squares about it, in lanes, against the
    // exact values (the spread is symmetric, so the mean is 10^12 exactly).
    Vec y;
    for (int i = 0; i < 1001; ++i) y.push_back(1e12 + 0.5 * (i - 500));
    const double mean = PointPasses::sum(y.size(), [&](std::size_t i) { return y[i]; }) / 1001.0;
    EXPECT_EQ(mean, 1e12);
    // Σ (0.5·k)² for k = −500 … 500 = 0.25 · 2 · 500·501·1001/6.
    const double sst = 0.25 * 2 * 500.0 * 501.0 * 1001.0 / 6;
    EXPECT_NEAR(1 - FitResult::rSquaredOf(y, 0.01 * sst), 0.01, 1e-12);
}

}  // namespace point_passes_test

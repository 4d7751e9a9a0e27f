// Box-plot statistics: quartiles, fences, whiskers, outliers and mean; large lists with ties,
// tails and gaps against the rules read off a sorted copy; the mean of values with a large
// constant part.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/analysis/BoxStats.hpp"
#include "core/analysis/Histogram.hpp"

namespace box_stats_test {

using namespace lumetrax;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

TEST(BoxStats, NoFiniteValue) {
    EXPECT_FALSE(BoxStats::make({}));
    EXPECT_FALSE(BoxStats::make(std::vector<double>{kNaN, kInf, -kInf}));
}

TEST(BoxStats, OneValue) {
    const auto b = BoxStats::make(std::vector<double>{7});
    ASSERT_TRUE(b);
    for (double v : {b->q1, b->median, b->q3, b->mean, b->whiskerLow, b->whiskerHigh}) EXPECT_EQ(v, 7);
    EXPECT_TRUE(b->outliers.empty());
    EXPECT_EQ(b->n, 1);
}

TEST(BoxStats, OutlierAboveUpperFence) {
    // Unsorted, with entries that must be ignored: q1 2, q3 4, fences −1 and 7.
    const auto b = BoxStats::make(std::vector<double>{100, 3, kNaN, 1, 4, -kInf, 2});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->q1, 2);
    EXPECT_EQ(b->median, 3);
    EXPECT_EQ(b->q3, 4);
    EXPECT_EQ(b->mean, 22);
    EXPECT_EQ(b->whiskerLow, 1);
    EXPECT_EQ(b->whiskerHigh, 4);
    EXPECT_EQ(b->outliers, std::vector<double>{100});
    EXPECT_EQ(b->n, 5);
}

TEST(BoxStats, InterpolatedQuartilesNoOutliers) {
    const auto b = BoxStats::make(std::vector<double>{4, 3, 2, 1});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->q1, 1.75);
    EXPECT_EQ(b->median, 2.5);
    EXPECT_EQ(b->q3, 3.25);
    EXPECT_EQ(b->whiskerLow, 1);
    EXPECT_EQ(b->whiskerHigh, 4);
    EXPECT_TRUE(b->outliers.empty());
}

TEST(BoxStats, ValuesOnTheFencesAreWhiskerEnds) {
    // q1 2, q3 6, IQR 4, fences −4 and 12: −4 and 12 lie exactly on them, −5 and 13 beyond.
    const auto b = BoxStats::make(std::vector<double>{13, 6, 2, -4, 6, 2, 12, -5, 6, 2});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->q1, 2);
    EXPECT_EQ(b->q3, 6);
    EXPECT_EQ(b->whiskerLow, -4);
    EXPECT_EQ(b->whiskerHigh, 12);
    EXPECT_EQ(b->outliers, (std::vector<double>{-5, 13}));
    EXPECT_EQ(b->n, 10);
}

// 2^43 + k/64 are exact doubles, and their mean is 2^43 + Σk/(64n); a running sum of them reaches
// 1.8·10^16, where doubles lie 2 apart, and misses it by about 0.014, seven times the spacing of
// the values.
TEST(BoxStats, MeanOfValuesWithALargeCommonPart) {
    std::vector<double> values;
    std::int64_t sum = 0;
    std::uint64_t state = 7;
    for (int i = 0; i < 2001; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const auto k = static_cast<std::int64_t>((state >> 33) % 640);
        values.push_back(0x1p43 + static_cast<double>(k) / 64);
        sum += k;
    }
    const auto b = BoxStats::make(values);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->mean, 0x1p43 + static_cast<double>(sum) / (64 * 2001.0), 0x1p-9);
}

// The statistics of large unsorted lists, against the same rules read off a sorted copy: the
// quartiles exactly as the shared quantile gives them, the whiskers as the first values inside the
// fences scanning in from each end, every outlier in order. Lists from 2^15 values on are counted
// out by buckets of their range: nearly all values in one bucket, a range wider than a double and
// values right on the buckets' bounds are among the cases.
class BoxStatsAgainstSorted : public ::testing::TestWithParam<std::tuple<std::size_t, int>> {};

TEST_P(BoxStatsAgainstSorted, SameAsFromTheSortedValues) {
    const auto [n, shape] = GetParam();
    std::mt19937_64 random(n * 31 + static_cast<std::size_t>(shape));
    std::normal_distribution<double> normal(0, 1);
    std::vector<double> values(n);
    for (double& v : values) {
        v = normal(random);
        if (shape == 1) v = std::round(v * 3);                 // many ties
        if (shape == 2) v = std::exp(2 * v);                   // a long tail of outliers
        if (shape == 3 && random() % 10 == 0) v = kNaN;        // gaps
        if (shape == 4 && random() % 20 != 0) v = 0.25;        // nearly all one value
        if (shape == 5) v = std::copysign(std::ldexp(1 + std::abs(v) / 8, 1023), v);  // range past the doubles
        if (shape == 6) v = static_cast<double>(random() % 65537);  // on the bucket bounds
    }
    // One value far off puts all others into the lowest part of the range.
    if (shape == 4) values[n / 2] = 1e300;
    std::vector<double> sorted;
    for (double v : values)
        if (std::isfinite(v)) sorted.push_back(v);
    std::sort(sorted.begin(), sorted.end());

    const auto b = BoxStats::make(values);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->n, static_cast<std::int64_t>(sorted.size()));
    EXPECT_EQ(b->q1, Histogram::quantile(sorted, 0.25));
    EXPECT_EQ(b->median, Histogram::quantile(sorted, 0.5));
    EXPECT_EQ(b->q3, Histogram::quantile(sorted, 0.75));
    const double iqr = b->q3 - b->q1, low = b->q1 - 1.5 * iqr, high = b->q3 + 1.5 * iqr;
    const auto inLow = std::find_if(sorted.begin(), sorted.end(), [&](double v) { return v >= low; });
    const auto inHigh = std::find_if(sorted.rbegin(), sorted.rend(), [&](double v) { return v <= high; });
    EXPECT_EQ(b->whiskerLow, *inLow);
    EXPECT_EQ(b->whiskerHigh, *inHigh);
    std::vector<double> outliers;
    for (double v : sorted)
        if (v < low || v > high) outliers.push_back(v);
    EXPECT_EQ(b->outliers, outliers);
    // The mean of values whose differences pass the largest double is Moments' business, not
    // the box's (it gives none for them).
    if (shape == 5) return;
    long double sum = 0;
    for (double v : sorted) sum += v;
    EXPECT_NEAR(b->mean, static_cast<double>(sum / sorted.size()), 1e-12 * (1 + std::abs(b->mean)));
}

INSTANTIATE_TEST_SUITE_P(Lists, BoxStatsAgainstSorted,
                         ::testing::Combine(::testing::Values(std::size_t{2}, std::size_t{3}, std::size_t{4},
                                                              std::size_t{5}, std::size_t{17}, std::size_t{1000},
                                                              std::size_t{32767}, std::size_t{32768}, std::size_t{100001}),
                                            ::testing::Values(0, 1, 2, 3, 4, 5, 6)));

// Values with a large constant part keep the digits of their spread in the mean.
TEST(BoxStats, MeanOfLargeConstantPart) {
    const std::size_t n = 1'000'000;
    std::vector<double> values(n);
    double spreadSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double spread = static_cast<double>((i * 7919) % 1000) / 1000;
        spreadSum += spread;
        values[i] = 1e12 + spread;
    }
    const auto b = BoxStats::make(values);
    ASSERT_TRUE(b);
    // The mean of the spread is 0.4995; 1e12 is exact, and its neighbours lie 1.2e-4 apart.
    EXPECT_NEAR(b->mean - 1e12, spreadSum / static_cast<double>(n), 2.5e-4);
    EXPECT_NEAR(b->median - 1e12, 0.4995, 2.5e-4);
}

}  // namespace box_stats_test

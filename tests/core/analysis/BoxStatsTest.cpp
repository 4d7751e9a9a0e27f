// Box-plot statistics: quartiles, fences, whiskers, outliers and mean.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/analysis/BoxStats.hpp"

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

}  // namespace box_stats_test

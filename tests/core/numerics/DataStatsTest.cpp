// The nineteen data statistics: empty and one-point data, unsorted and non-finite input, ties,
// flat curves, the half-way crossing and the straight line, checked against hand computations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/numerics/DataStats.hpp"

namespace data_stats_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

double stat(const DataStats& s, const char* name) {
    return s.value(name).value();
}

TEST(DataStats, NoPointGivesNeutralValues) {
    const Vec expected{0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0.2, 0.5, 0, 0, 0};
    EXPECT_EQ(DataStats(Vec{}, Vec{}).values, expected);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(DataStats(Vec{nan, 1}, Vec{1, INFINITY}).values, expected);
}

TEST(DataStats, OnePoint) {
    const DataStats s(Vec{3}, Vec{7});
    for (const char* name : {"xmin", "xmax", "xfirst", "xlast", "xpeak", "xvalley", "xhalf"})
        EXPECT_EQ(stat(s, name), 3) << name;
    EXPECT_EQ(stat(s, "fwhm"), 0);
    EXPECT_EQ(stat(s, "slope"), 0);
    EXPECT_EQ(stat(s, "intercept"), 7);
    EXPECT_EQ(stat(s, "n"), 1);
}

TEST(DataStats, PeakCurveByHand) {
    // Unsorted input with a non-finite pair and an extra y beyond the x count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Vec x{4, 0, 2, 1, nan, 3};
    const Vec y{1, 1, 9, 5, 100, 5, 42};
    const DataStats s(x, y);
    // Sorted: (0,1) (1,5) (2,9) (3,5) (4,1).
    const Vec expected{0, 4,   1, 9, 2, 4.2, 4, 8,
                       2,  // xpeak
                       0,  // xvalley: first smallest y
                       0, 4,   1, 1,
                       2,       // fwhm: level 5, left stops at x=1, right at x=3
                       0,       // xhalf: level 1 is met at the first point itself, (1−1)(5−1) ≤ 0
                       0, 4.2,  // slope 0 by symmetry, intercept = ymean
                       5};
    ASSERT_EQ(s.values.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_DOUBLE_EQ(s.values[i], expected[i]) << DataStats::names()[i];
    }
}

TEST(DataStats, HalfCrossingInterpolatesAndLineIsLeastSquares) {
    // Rising curve 0,1,4,9 at x = 0..3: level 4.5 crossed between (2,4) and (3,9) at 2.1.
    const DataStats s(Vec{0, 1, 2, 3}, Vec{0, 1, 4, 9});
    EXPECT_DOUBLE_EQ(stat(s, "xhalf"), 2.1);
    // Sxx = 5, Sxy = Σ(x−1.5)(y−3.5) = 15 → slope 3, intercept 3.5 − 4.5 = −1.
    EXPECT_DOUBLE_EQ(stat(s, "slope"), 3);
    EXPECT_DOUBLE_EQ(stat(s, "intercept"), -1);
    // Peak at the last point; level 4.5: left steps to x=2 (y=4), right stays at the end.
    EXPECT_DOUBLE_EQ(stat(s, "fwhm"), 1);
}

// Over thousands of points (the tests and the extremes run a block at a time): the first of tied
// largest and smallest values, signed zeros as the first of them, and a fall in x or a non-finite
// pair found in any block, which the statistics then leave out or sort as for short data.
TEST(DataStats, LongDataTakeTheFirstOfTiedExtremes) {
    Vec x, y;
    for (int i = 0; i < 5000; ++i) {
        x.push_back(0.5 * i);
        y.push_back(std::sin(0.01 * i));
    }
    y[1500] = y[3001] = 7;
    y[2100] = y[4093] = -7;
    const std::vector<std::string> names{"xpeak", "xvalley", "ymax", "ymin"};
    const DataStats s(x, y, names);
    EXPECT_EQ(stat(s, "xpeak"), 750);
    EXPECT_EQ(stat(s, "xvalley"), 1050);
    EXPECT_EQ(stat(s, "ymax"), 7);
    EXPECT_EQ(stat(s, "ymin"), -7);

    Vec zeros(4099, -1.0);
    zeros[1030] = -0.0;
    zeros[2050] = 0.0;
    const DataStats z(Vec(x.begin(), x.begin() + 4099), zeros, names);
    EXPECT_EQ(stat(z, "xpeak"), 515);
    EXPECT_TRUE(std::signbit(stat(z, "ymax")));

    // x falling at one point of the fourth block, and a NaN in the fifth: sorted and left out.
    Vec fallX = x, fallY = y;
    std::swap(fallX[3500], fallX[3501]);
    std::swap(fallY[3500], fallY[3501]);
    fallX[4500] = std::numeric_limits<double>::quiet_NaN();
    Vec keptX = x, keptY = y;
    keptX.erase(keptX.begin() + 4500);
    keptY.erase(keptY.begin() + 4500);
    EXPECT_EQ(DataStats(fallX, fallY).values, DataStats(keptX, keptY).values);
    EXPECT_EQ(stat(DataStats(fallX, fallY), "n"), 4999);
}

TEST(DataStats, TiesFlatCurvesAndStableSort) {
    const DataStats ties(Vec{5, 1, 3}, Vec{2, 2, 0});
    EXPECT_EQ(stat(ties, "xpeak"), 1);
    const DataStats flat(Vec{1, 2, 3, 6}, Vec{4, 4, 4, 4});
    EXPECT_DOUBLE_EQ(stat(flat, "fwhm"), 1);
    EXPECT_DOUBLE_EQ(stat(flat, "xhalf"), 3.5);
    // Equal x keep their input order: yfirst is the first of the two at x = 0.
    const DataStats same(Vec{1, 0, 0}, Vec{3, 8, 6});
    EXPECT_EQ(stat(same, "yfirst"), 8);
    EXPECT_EQ(stat(same, "ylast"), 3);
}

TEST(DataStats, ValueLooksUpExactNames) {
    const DataStats s(Vec{0, 1, 2}, Vec{0, 5, 1});
    EXPECT_EQ(s.value("xpeak"), s.values[8]);
    EXPECT_FALSE(s.value("XPEAK"));
    EXPECT_FALSE(s.value("peak"));
}

// Statistics asked for by name, one at a time, are those of all of them, on data in order, out of
// order with a NaN among them, and with a large constant part.
TEST(DataStats, NamedOnesAreThoseOfAll) {
    const std::vector<std::pair<Vec, Vec>> data{
        {{0, 1, 2, 3, 4, 5}, {1, 3, 7, 4, 2, 1.5}},
        {{3, 1, NAN, 2, 0, 5}, {2, 5, 1, 4, 9, 0}},
        {{1e12, 1e12 + 1, 1e12 + 2, 1e12 + 3}, {1e12 + 0.5, 1e12 + 2, 1e12 + 1, 1e12}},
    };
    for (const auto& [x, y] : data) {
        const DataStats all(x, y);
        for (std::size_t k = 0; k < DataStats::names().size(); ++k) {
            const std::vector<std::string> one{DataStats::names()[k]};
            EXPECT_EQ(DataStats(x, y, one).values[k], all.values[k]) << one[0];
        }
    }
}

}  // namespace

}  // namespace data_stats_test

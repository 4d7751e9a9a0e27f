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

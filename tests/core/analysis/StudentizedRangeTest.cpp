// The studentized range distribution against references computed independently by composite
// 20-point Gauss–Legendre quadrature of its defining double integral (checked against
// 25-digit adaptive quadrature), the closed form for two groups, and published q tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"

namespace studentized_range_test {

using namespace lumetrax;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct CdfCase {
    double q, groups, dof, expected;
};

class StudentizedRangeCdf : public ::testing::TestWithParam<CdfCase> {};

TEST_P(StudentizedRangeCdf, MatchesQuadratureReference) {
    const auto& c = GetParam();
    EXPECT_NEAR(StudentizedRange::cdf(c.q, c.groups, c.dof), c.expected, 2e-8)
        << "q " << c.q << " groups " << c.groups << " dof " << c.dof;
}

// The quadrature is good to about 1e-8 (its inner sum thins out for many groups).
// One case for every length of the outer quadrature intervals and for the large-dof branch.
INSTANTIATE_TEST_SUITE_P(
    Table, StudentizedRangeCdf,
    ::testing::Values(CdfCase{1.0, 3, 10, 0.23510918942128092}, CdfCase{3.0, 3, 10, 0.8650165848104368},
                      CdfCase{2.5, 5, 20, 0.5817212659249613}, CdfCase{6.0, 4, 3, 0.9300889102106217},
                      CdfCase{0.5, 2, 5, 0.26190739810608504}, CdfCase{3.3, 3, 2, 0.7490904926353805},
                      CdfCase{4.5, 10, 30, 0.9165377575405863}, CdfCase{3.0, 20, 120, 0.1609227921818066},
                      CdfCase{2.0, 3, 1000, 0.666099231153338}, CdfCase{3.5, 4, 6000, 0.9360196942218224},
                      CdfCase{3.0, 6, 30000, 0.7239006206904894}, CdfCase{8.0, 3, 10, 0.9994411412077975},
                      CdfCase{0.2, 3, 40, 0.010962519496525918}, CdfCase{5.0, 30, 2970, 0.8997490323847359}));

TEST(StudentizedRange, BeyondTwentyFiveThousandDegreesOfFreedomTheEstimateCountsAsExact) {
    EXPECT_EQ(StudentizedRange::cdf(3.0, 6, 30000), StudentizedRange::wprob(3.0, 1, 6));
    EXPECT_NE(StudentizedRange::cdf(3.0, 6, 25000), StudentizedRange::wprob(3.0, 1, 6));
}

// The range of two standard normal values is |X₁ − X₂| ~ N(0, 2): P(R ≤ w) = 2Φ(w/√2) − 1.
TEST(StudentizedRange, RangeOfTwoNormalValuesHasItsClosedForm) {
    for (double w : {0.1, 0.5, 1.0, 2.77, 4.0, 6.0, 10.0}) {
        double exact = 2 * Distributions::normalCDF(w / std::sqrt(2.0)) - 1;
        EXPECT_NEAR(StudentizedRange::wprob(w, 1, 2), exact, 1e-12) << "w " << w;
    }
    EXPECT_EQ(StudentizedRange::wprob(16.0, 1, 5), 1.0);
}

struct QuantileCase {
    double p, groups, dof, reference, published;
};

class StudentizedRangeQuantile : public ::testing::TestWithParam<QuantileCase> {};

TEST_P(StudentizedRangeQuantile, MatchesReferenceAndPublishedTable) {
    const auto& c = GetParam();
    double q = StudentizedRange::quantile(c.p, c.groups, c.dof);
    EXPECT_NEAR(q, c.reference, 1e-7);
    EXPECT_NEAR(q, c.published, 6e-4);  // tables give three decimals
}

INSTANTIATE_TEST_SUITE_P(Table, StudentizedRangeQuantile,
                         ::testing::Values(QuantileCase{0.95, 3, 10, 3.876776750013305, 3.877},
                                           QuantileCase{0.95, 2, 5, 3.635351695146877, 3.635},
                                           QuantileCase{0.95, 4, 20, 3.95829356094533, 3.958},
                                           QuantileCase{0.95, 5, 60, 3.977418221605322, 3.977},
                                           QuantileCase{0.95, 10, 30, 4.824141286183129, 4.824}));

TEST(StudentizedRange, EndsAndUndefinedArguments) {
    EXPECT_EQ(StudentizedRange::cdf(0, 3, 10), 0);
    EXPECT_EQ(StudentizedRange::cdf(-1, 3, 10), 0);
    EXPECT_EQ(StudentizedRange::cdf(kNaN, 3, 10), 0);
    EXPECT_EQ(StudentizedRange::cdf(kInf, 3, 10), 1);
    EXPECT_TRUE(std::isnan(StudentizedRange::cdf(2, 3, 1)));
    EXPECT_TRUE(std::isnan(StudentizedRange::cdf(2, 1, 10)));
    EXPECT_TRUE(std::isnan(StudentizedRange::cdf(2, kNaN, 10)));
    EXPECT_TRUE(std::isnan(StudentizedRange::quantile(0.95, 3, 1)));
    EXPECT_TRUE(std::isnan(StudentizedRange::quantile(0.95, 1, 10)));
    EXPECT_TRUE(std::isnan(StudentizedRange::quantile(0.95, 3, kNaN)));
}

TEST(StudentizedRange, CdfRisesWithQ) {
    double previous = 0;
    for (double q = 0.25; q < 12; q += 0.25) {
        double p = StudentizedRange::cdf(q, 4, 12);
        EXPECT_GE(p, previous) << q;
        EXPECT_LE(p, 1.0);
        previous = p;
    }
}

}  // namespace studentized_range_test

// The studentized range distribution against references computed independently by composite
// 20-point Gauss–Legendre quadrature of its defining double integral (checked against
// 25-digit adaptive quadrature), the closed form for two groups, and published q tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"

#include "support/RelativelyNear.hpp"

namespace studentized_range_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
// What the upper-tail tables hold the quadratures to, relatively.
constexpr double kUpperTolerance = 1e-10;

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

// ---------------------------------------------------------------------------------------------
// The upper tail P(Q > q), the Tukey p-value, taken as itself. References from
// `python3 TailReference.py two-groups` (two groups: Q = √2·|T|, so the tail is the two-sided t
// tail, exact through the incomplete beta function down to 1e-300), `many-groups` (14-point
// Gauss–Legendre panels over ln s and over the position of the largest value, at 20 digits) and `range` (the range
// of cc normal values, tanh-sinh quadrature at 30 digits); mpmath throughout.

struct UpperCase {
    double q, groups, dof, expected;
};

class StudentizedRangeUpper : public ::testing::TestWithParam<UpperCase> {};

TEST_P(StudentizedRangeUpper, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(StudentizedRange::upperTail(c.q, c.groups, c.dof), c.expected, kUpperTolerance))
        << "q " << c.q << " groups " << c.groups << " dof " << c.dof;
}

INSTANTIATE_TEST_SUITE_P(
    TwoGroups, StudentizedRangeUpper,
    ::testing::Values(
        UpperCase{3.0, 2, 2.0, 0.1679497056621563}, UpperCase{10.0, 2, 2.0, 0.01941932430907984},
        UpperCase{30.0, 2, 2.0, 0.002214842143391044}, UpperCase{100.0, 2, 2.0, 0.00019994001999300252},
        UpperCase{10000.0, 2, 2.0, 1.999999940000002e-08}, UpperCase{10000000000.0, 2, 2.0, 2e-20},
        UpperCase{1e+30, 2, 2.0, 2e-60}, UpperCase{1e+100, 2, 2.0, 2e-200}, UpperCase{1e+150, 2, 2.0, 2e-300},
        UpperCase{3.0, 2, 5.0, 0.08735930812736167}, UpperCase{10.0, 2, 5.0, 0.0008750749201480803},
        UpperCase{30.0, 2, 5.0, 4.315066091183177e-06}, UpperCase{100.0, 2, 5.0, 1.0713926683391099e-08},
        UpperCase{10000.0, 2, 5.0, 1.0736896281526943e-18}, UpperCase{10000000000.0, 2, 5.0, 1.0736898582290567e-48},
        UpperCase{1e+30, 2, 5.0, 1.0736898582290567e-148}, UpperCase{3.0, 2, 14.0, 0.05222873160440135},
        UpperCase{10.0, 2, 14.0, 5.585202783958208e-06}, UpperCase{30.0, 2, 14.0, 4.832919140007552e-12},
        UpperCase{100.0, 2, 14.0, 2.775009486899764e-19}, UpperCase{10000.0, 2, 14.0, 2.8263943824962728e-47},
        UpperCase{10000000000.0, 2, 14.0, 2.826399576e-131}, UpperCase{3.0, 2, 100.0, 0.03636692061375459},
        UpperCase{10.0, 2, 100.0, 2.1218306803575242e-10}, UpperCase{30.0, 2, 100.0, 8.420807987122072e-39},
        UpperCase{100.0, 2, 100.0, 3.3617120379728957e-87}, UpperCase{10000.0, 2, 100.0, 8.960064230903114e-287},
        UpperCase{3.0, 2, 1000.0, 0.03414034385553995}, UpperCase{10.0, 2, 1000.0, 2.884146857172615e-12},
        UpperCase{30.0, 2, 1000.0, 9.352984454234356e-83}, UpperCase{3.0, 2, 20000.0, 0.03390711870371661},
        UpperCase{10.0, 2, 20000.0, 1.588145932909889e-12}, UpperCase{30.0, 2, 20000.0, 8.831481026385172e-99}));

INSTANTIATE_TEST_SUITE_P(ManyGroups, StudentizedRangeUpper,
                         ::testing::Values(UpperCase{3.0, 3.0, 10.0, 0.134983415189564},
                                           UpperCase{30.0, 3.0, 10.0, 3.3124453334272133e-09},
                                           UpperCase{6.0, 4.0, 3.0, 0.0699110897893732},
                                           UpperCase{25.0, 10.0, 30.0, 9.01953974867728e-16},
                                           UpperCase{20.0, 6.0, 6000.0, 1.6261358453765947e-43},
                                           UpperCase{50.0, 3.0, 2.0, 0.0014594469847464403},
                                           UpperCase{12.0, 5.0, 20.0, 4.2925182501380167e-07},
                                           UpperCase{20.0, 4.0, 14.0, 6.0668676720970215e-09},
                                           UpperCase{15.0, 3.0, 1000.0, 1.670112455116054e-24},
                                           UpperCase{10000.0, 3.0, 2.0, 3.65398655183598e-08}));

// The upper tail and the cdf are two quadratures of complementary integrands: they add up to 1
// within the accuracy of the cdf.
TEST_P(StudentizedRangeCdf, UpperTailIsItsComplement) {
    const auto& c = GetParam();
    EXPECT_NEAR(StudentizedRange::upperTail(c.q, c.groups, c.dof), 1 - c.expected, 2e-8)
        << "q " << c.q << " groups " << c.groups << " dof " << c.dof;
}

struct RangeCase {
    double w, groups, expected;
};

class RangeUpper : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeUpper, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(StudentizedRange::wprobUpper(c.w, 1, c.groups), c.expected, kUpperTolerance))
        << "w " << c.w << " groups " << c.groups;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RangeUpper,
    ::testing::Values(RangeCase{0.5, 2.0, 0.7236736098317631}, RangeCase{2.0, 2.0, 0.15729920705028513},
                      RangeCase{5.0, 2.0, 0.0004069520174449589}, RangeCase{10.0, 2.0, 1.537459794428035e-12},
                      RangeCase{20.0, 2.0, 2.088487583762545e-45}, RangeCase{35.0, 2.0, 3.198863812343481e-135},
                      RangeCase{50.0, 2.0, 8.300172571196523e-274}, RangeCase{0.5, 3.0, 0.933421945135287},
                      RangeCase{2.0, 3.0, 0.33349932504015}, RangeCase{5.0, 3.0, 0.0011839912309870209},
                      RangeCase{10.0, 3.0, 4.612226530358799e-12}, RangeCase{20.0, 3.0, 6.265462751287632e-45},
                      RangeCase{35.0, 3.0, 9.596591437030443e-135}, RangeCase{50.0, 3.0, 2.4900517713589567e-273},
                      RangeCase{0.5, 10.0, 0.9999985866194843}, RangeCase{2.0, 10.0, 0.9232142386068531},
                      RangeCase{5.0, 10.0, 0.014857437887783707}, RangeCase{10.0, 10.0, 6.916748848248415e-11},
                      RangeCase{20.0, 10.0, 9.398194126931434e-44}, RangeCase{35.0, 10.0, 1.4394887155545664e-133},
                      RangeCase{50.0, 10.0, 3.735077657038435e-272}));

// For two groups Q = √2·|T|: the 0.95 quantile is √2 times the t quantile at 0.975 (mpmath.findroot
// on the incomplete beta at 30 digits). At few degrees of freedom the variance estimate is often
// small, where the tail of the cdf's fixed grid of the chi density is coarse; the quantile is
// searched on the upper tail instead.
TEST(StudentizedRange, QuantileAtFewDegreesOfFreedomForTwoGroupsIsTheScaledTQuantile) {
    EXPECT_NEAR(StudentizedRange::quantile(0.95, 2, 2), 6.084869844593311, 1e-9);
    EXPECT_NEAR(StudentizedRange::quantile(0.95, 2, 3), 4.500658726456369, 1e-9);
    EXPECT_NEAR(StudentizedRange::quantile(0.95, 2, 4), 3.9264863229551152, 1e-9);
}

TEST(StudentizedRange, UpperTailEndsAndUndefinedArguments) {
    EXPECT_EQ(StudentizedRange::upperTail(0, 3, 10), 1);
    EXPECT_EQ(StudentizedRange::upperTail(-1, 3, 10), 1);
    EXPECT_EQ(StudentizedRange::upperTail(kNaN, 3, 10), 1);
    EXPECT_EQ(StudentizedRange::upperTail(kInf, 3, 10), 0);
    EXPECT_TRUE(std::isnan(StudentizedRange::upperTail(2, 3, 1)));
    EXPECT_TRUE(std::isnan(StudentizedRange::upperTail(2, 1, 10)));
    EXPECT_TRUE(std::isnan(StudentizedRange::upperTail(2, kNaN, 10)));
    EXPECT_EQ(StudentizedRange::upperTail(3.0, 6, 30000), StudentizedRange::wprobUpper(3.0, 1, 6));
    // Where q² overflows: two groups, 2 degrees of freedom, the t tail of q/√2 (about 2/q²).
    const double far = StudentizedRange::upperTail(1e152, 2, 2);
    EXPECT_GT(far, 0);
    EXPECT_TRUE(relativelyNear(far, Distributions::tTwoSided(1e152 / std::sqrt(2.0), 2), 1e-10));
    EXPECT_EQ(StudentizedRange::wprobUpper(0, 1, 3), 1);
    EXPECT_EQ(StudentizedRange::wprobUpper(kInf, 1, 3), 0);
    // Two ranges: 1 − (1 − P(R > w))².
    const double one = StudentizedRange::wprobUpper(4.0, 1, 3);
    EXPECT_TRUE(relativelyNear(StudentizedRange::wprobUpper(4.0, 2, 3), one * (2 - one), 1e-14));
}

}  // namespace studentized_range_test

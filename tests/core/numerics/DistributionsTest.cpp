// Student t, incomplete beta, normal and F probabilities against references computed
// independently with arbitrary-precision arithmetic (quadrature of the densities and the
// hypergeometric incomplete beta at 30 to 50 digits), plus the out-of-domain answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/numerics/Distributions.hpp"
#include "core/numerics/StudentT.hpp"

#include "support/RelativelyNear.hpp"

namespace distributions_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// |actual − expected| ≤ relative·|expected|.
}  // namespace

// ---------------------------------------------------------------------------------------------
// Student t quantiles over a wide range of degrees of freedom, fractional ones included.

struct QuantileCase {
    double p, dof, t;
};

class StudentTQuantile : public ::testing::TestWithParam<QuantileCase> {};

TEST_P(StudentTQuantile, MatchesReference) {
    const auto& c = GetParam();
    // The log-gamma difference of the beta prefactor costs digits at very large dof.
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-11;
    EXPECT_TRUE(relativelyNear(StudentT::quantile(c.p, c.dof), c.t, tolerance)) << "p " << c.p << " dof " << c.dof;
}

INSTANTIATE_TEST_SUITE_P(
    Table, StudentTQuantile,
    ::testing::Values(QuantileCase{0.1, 0.5, -10.270324410234505}, QuantileCase{0.6, 0.5, 0.3979754267847906},
                      QuantileCase{0.9, 0.5, 10.27032441023451}, QuantileCase{0.001, 1, -318.30883898555044},
                      QuantileCase{0.025, 1, -12.706204736174705}, QuantileCase{0.6, 1, 0.32491969623290623},
                      QuantileCase{0.975, 1, 12.706204736174694}, QuantileCase{0.995, 1, 63.656741162871526},
                      QuantileCase{0.9995, 1, 636.6192487687897}, QuantileCase{0.001, 1.5, -52.18443000899265},
                      QuantileCase{0.1, 1.5, -2.196398417565537}, QuantileCase{0.975, 1.5, 6.016663104427928},
                      QuantileCase{0.9995, 1.5, 82.84744670366369}, QuantileCase{0.025, 2, -4.302652729749464},
                      QuantileCase{0.6, 2, 0.2886751345948128}, QuantileCase{0.995, 2, 9.92484320091829},
                      QuantileCase{0.001, 2.7, -12.060324543102423}, QuantileCase{0.9, 2.7, 1.688108175146643},
                      QuantileCase{0.975, 2.7, 3.3921483831737507}, QuantileCase{0.9995, 2.7, 15.63577286317451},
                      QuantileCase{0.95, 3, 2.353363434801823}, QuantileCase{0.001, 5, -5.89342953135601},
                      QuantileCase{0.975, 5, 2.5705818356363146}, QuantileCase{0.025, 7.3, -2.345066736547704},
                      QuantileCase{0.995, 7.3, 3.4510316556221845}, QuantileCase{0.1, 10, -1.3721836411103356},
                      QuantileCase{0.95, 10, 1.8124611228116758}, QuantileCase{0.975, 10, 2.2281388519862744},
                      QuantileCase{0.9995, 10, 4.586893858702708}, QuantileCase{0.6, 30, 0.2556053649519127},
                      QuantileCase{0.995, 30, 2.749995653567225}, QuantileCase{0.001, 100, -3.173739493738783},
                      QuantileCase{0.975, 100, 1.9839715185235518}, QuantileCase{0.025, 1000, -1.9623390808264085},
                      QuantileCase{0.9995, 1000, 3.300282648423944}, QuantileCase{0.001, 1e5, -3.0903138094272378},
                      QuantileCase{0.6, 1e5, 0.2533477771571799}, QuantileCase{0.975, 1e5, 1.9599877075346093}));

TEST(StudentTQuantileEdges, OutOfDomainAndClip) {
    // The textbook values to six significant digits.
    EXPECT_NEAR(StudentT::quantile(0.975, 10), 2.22814, 5e-6);
    EXPECT_NEAR(StudentT::quantile(0.975, 1), 12.7062, 5e-5);
    EXPECT_TRUE(std::isnan(StudentT::quantile(0, 5)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(1, 5)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, 0)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, -2)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(kNaN, 5)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, kNaN)));
    EXPECT_NEAR(StudentT::quantile(0.5, 7), 0, 1e-12);
    // Close to 0 the cdf still moves with t (the density at 0 is 0.375 for 4 dof).
    EXPECT_DOUBLE_EQ(StudentT::cdf(1e-9, 4), 0.5 + 1e-9 * 0.375);
    EXPECT_DOUBLE_EQ(Distributions::tTwoSided(1e-9, 4), 1 - 2e-9 * 0.375);
    // The true quantile (about 3183) lies beyond the search interval: the answer stays at its edge.
    double clipped = StudentT::quantile(0.9999, 1);
    EXPECT_LE(clipped, 1000);
    EXPECT_GT(clipped, 999.999);
}

// ---------------------------------------------------------------------------------------------
// Cumulative distribution and two-sided p-values.

struct CdfCase {
    double t, dof, expected;
};

class StudentTCdf : public ::testing::TestWithParam<CdfCase> {};

TEST_P(StudentTCdf, MatchesReference) {
    const auto& c = GetParam();
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-12;
    EXPECT_TRUE(relativelyNear(StudentT::cdf(c.t, c.dof), c.expected, tolerance)) << "t " << c.t << " dof " << c.dof;
}

INSTANTIATE_TEST_SUITE_P(Table, StudentTCdf,
                         ::testing::Values(CdfCase{-50, 1, 0.006365349100972796}, CdfCase{-3, 2.7, 0.03294797882838334},
                                           CdfCase{-1, 0.5, 0.3011216108413221}, CdfCase{0.3, 5, 0.6118754788683628},
                                           CdfCase{1, 1, 0.75}, CdfCase{2, 10, 0.9633059826146299},
                                           CdfCase{5, 30, 0.9999883516572665}, CdfCase{20, 3, 0.9998633983748764},
                                           CdfCase{-2.5, 1e5, 0.006210459596279523},
                                           CdfCase{0.1, 1000, 0.539817815488198},
                                           CdfCase{-4, 7.3, 0.0023811835821635537},
                                           CdfCase{1.5, 1.5, 0.8450026293886002}));

TEST(StudentTCdfEdges, Limits) {
    EXPECT_EQ(StudentT::cdf(0, 3), 0.5);
    EXPECT_EQ(StudentT::cdf(kInf, 3), 1);
    EXPECT_EQ(StudentT::cdf(-kInf, 3), 0);
    EXPECT_EQ(StudentT::cdf(kNaN, 3), 0);
    EXPECT_EQ(StudentT::cdf(1e200, 3), 1);
    // Symmetry.
    for (double t : {0.2, 1.0, 3.7})
        for (double dof : {0.8, 4.0, 55.5}) EXPECT_NEAR(StudentT::cdf(t, dof) + StudentT::cdf(-t, dof), 1, 1e-15);
}

struct TwoSidedCase {
    double t, dof, p;
};

class TwoSidedP : public ::testing::TestWithParam<TwoSidedCase> {};

TEST_P(TwoSidedP, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-11;
    EXPECT_TRUE(relativelyNear(Distributions::tTwoSided(c.t, c.dof), c.p, tolerance))
        << "t " << c.t << " dof " << c.dof;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TwoSidedP,
    ::testing::Values(TwoSidedCase{2.0, 4, 0.11611652351681559}, TwoSidedCase{2.5, 10, 0.031446844236608804},
                      TwoSidedCase{0.3, 3, 0.783763292039919}, TwoSidedCase{-1.96, 1e5, 0.04999856319430164},
                      TwoSidedCase{5, 2.7, 0.019700838926463834}, TwoSidedCase{10, 30, 4.575251408229613e-11},
                      TwoSidedCase{40, 10, 2.2808577430857547e-12}, TwoSidedCase{1000, 5, 1.8980131131979714e-14},
                      TwoSidedCase{3, 0.7, 0.28337133930102587}, TwoSidedCase{12, 100, 4.395087715604378e-21},
                      TwoSidedCase{0.01, 2, 0.992929108958201}, TwoSidedCase{25, 1000, 1.5203541383321278e-107}));

TEST(TwoSidedPEdges, DegenerateStatistics) {
    EXPECT_EQ(Distributions::tTwoSided(0, 4), 1);
    EXPECT_EQ(Distributions::tTwoSided(kInf, 4), 0);
    EXPECT_EQ(Distributions::tTwoSided(-kInf, 4), 0);
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(2, 0)));
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(2, kNaN)));
    // A t test of [5, 5, 5] against 5 has t = 0/0: not a significant result, but no result.
    double t = (5.0 - 5.0) / (0.0 / std::sqrt(3.0));
    ASSERT_TRUE(std::isnan(t));
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(t, 2)));
}

// ---------------------------------------------------------------------------------------------
// Incomplete beta and the F upper tail.

struct BetaCase {
    double x, a, b, expected;
};

class IncompleteBeta : public ::testing::TestWithParam<BetaCase> {};

TEST_P(IncompleteBeta, MatchesReference) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(StudentT::incompleteBeta(c.x, c.a, c.b), c.expected, 1e-12))
        << "x " << c.x << " a " << c.a << " b " << c.b;
}

INSTANTIATE_TEST_SUITE_P(Table, IncompleteBeta,
                         ::testing::Values(BetaCase{0.3, 2, 3, 0.3483}, BetaCase{0.5, 0.5, 0.5, 0.5},
                                           BetaCase{0.9, 10, 2, 0.6973568802000001},
                                           BetaCase{0.01, 0.3, 5, 0.43999627247306494},
                                           BetaCase{0.7, 50, 30, 0.9207207761763277},
                                           BetaCase{0.999, 2.5, 0.5, 0.9463423453081864}, BetaCase{0.2, 1, 1, 0.2},
                                           BetaCase{0.6, 0.05, 0.07, 0.5946570274709227},
                                           BetaCase{0.45, 200, 250, 0.594975689667392}));

TEST(IncompleteBetaEdges, Bounds) {
    EXPECT_EQ(StudentT::incompleteBeta(0, 2, 3), 0);
    EXPECT_EQ(StudentT::incompleteBeta(1, 2, 3), 1);
    EXPECT_EQ(StudentT::incompleteBeta(-0.5, 2, 3), 0);
    EXPECT_EQ(StudentT::incompleteBeta(1.5, 2, 3), 1);
    EXPECT_EQ(StudentT::incompleteBeta(kNaN, 2, 3), 0);
}

struct FCase {
    double f, d1, d2, p;
};

class FUpper : public ::testing::TestWithParam<FCase> {};

TEST_P(FUpper, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(Distributions::fUpper(c.f, c.d1, c.d2), c.p, 1e-11))
        << "f " << c.f << " d1 " << c.d1 << " d2 " << c.d2;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FUpper,
    ::testing::Values(FCase{3.5, 2, 10, 0.07042962777237426}, FCase{1, 1, 1, 0.5},
                      FCase{0.5, 3.3, 7.9, 0.7079260689655172}, FCase{10, 5, 50, 1.1285063102906262e-06},
                      FCase{100, 3, 20, 3.268241807261642e-12}, FCase{2, 1, 1000, 0.15761046413342372},
                      FCase{1.2, 200, 300, 0.07677599779421014}, FCase{4.1, 1, 1, 0.29203494105707883},
                      FCase{0.01, 4, 6, 0.9997391714643776}, FCase{50, 2.5, 40.5, 9.205825155751075e-13},
                      FCase{1e4, 10, 30, 5.5304447047821165e-50}, FCase{0.9, 0.4, 0.6, 0.4411323430725101}));

TEST(FUpperEdges, Domain) {
    EXPECT_EQ(Distributions::fUpper(0, 2, 10), 1);
    EXPECT_EQ(Distributions::fUpper(-3, 2, 10), 1);
    EXPECT_EQ(Distributions::fUpper(-3, 0, 0), 1);
    EXPECT_EQ(Distributions::fUpper(kInf, 2, 10), 0);
    EXPECT_EQ(Distributions::fUpper(2, 0, 10), 0);
    EXPECT_EQ(Distributions::fUpper(2, 3, -1), 0);
    EXPECT_EQ(Distributions::fUpper(2, kNaN, 10), 0);
    EXPECT_EQ(Distributions::fUpper(1e308, 5, 5), 0);
    // I_y(½, ½) = (2/π)·asin(√y): a huge f still has a tail probability.
    EXPECT_TRUE(relativelyNear(Distributions::fUpper(1e20, 1, 1), 2 / M_PI * 1e-10, 1e-12));
    // Two constant samples give f = 0/0: no p-value rather than a significant one.
    EXPECT_TRUE(std::isnan(Distributions::fUpper(kNaN, 2, 10)));
}

// ---------------------------------------------------------------------------------------------
// Normal distribution.

struct NormalQuantileCase {
    double p, z;
};

class NormalQuantile : public ::testing::TestWithParam<NormalQuantileCase> {};

TEST_P(NormalQuantile, MatchesReference) {
    const auto& c = GetParam();
    // Near 1 the quantile is ill-conditioned in p itself: one unit in the last place of p moves
    // it by about 1.1e-16 divided by the density, so that much slack is added to 1e-13 relative.
    double density = std::exp(-c.z * c.z / 2) / 2.5066282746310002;
    double slack = c.p > 0.5 ? 2.3e-16 / density : 0;
    EXPECT_NEAR(Distributions::normalQuantile(c.p), c.z, 1e-13 * std::fabs(c.z) + slack + 1e-16) << "p " << c.p;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalQuantile,
    ::testing::Values(NormalQuantileCase{1e-300, -37.0470962993612}, NormalQuantileCase{1e-20, -9.262340089798407},
                      NormalQuantileCase{1e-10, -6.361340902404057}, NormalQuantileCase{1e-05, -4.264890793922825},
                      NormalQuantileCase{0.001, -3.0902323061678136}, NormalQuantileCase{0.02, -2.053748910631823},
                      NormalQuantileCase{0.02425, -1.972961051311885}, NormalQuantileCase{0.1, -1.2815515655446004},
                      NormalQuantileCase{0.3, -0.5244005127080408}, NormalQuantileCase{0.5, 0.0},
                      NormalQuantileCase{0.7, 0.5244005127080407}, NormalQuantileCase{0.9, 1.2815515655446006},
                      NormalQuantileCase{0.975, 1.9599639845400538}, NormalQuantileCase{0.97575, 1.972961051311885},
                      NormalQuantileCase{0.98, 2.0537489106318225}, NormalQuantileCase{0.999, 3.090232306167813},
                      NormalQuantileCase{0.9999999, 5.199337582290661}));

TEST(NormalQuantileEdges, Limits) {
    EXPECT_EQ(Distributions::normalQuantile(0), -kInf);
    EXPECT_EQ(Distributions::normalQuantile(-1), -kInf);
    EXPECT_EQ(Distributions::normalQuantile(1), kInf);
    EXPECT_EQ(Distributions::normalQuantile(kNaN), kInf);
    EXPECT_NEAR(Distributions::normalQuantile(0.975), 1.959964, 5e-7);
    // Deep in the tail the refinement would overflow; the answer stays finite and close.
    double z = Distributions::normalQuantile(5e-324);
    EXPECT_TRUE(std::isfinite(z));
    EXPECT_NEAR(z, -38.47, 0.05);
}

TEST(NormalCdf, MatchesReference) {
    struct Case {
        double x, p;
    };
    // ½·erfc(−x/√2): rounding −x/√2 costs about x² ulps of relative accuracy in the far tail.
    EXPECT_TRUE(relativelyNear(Distributions::normalCDF(-37.5), 4.605353009581955e-308, 1e-12));
    EXPECT_TRUE(relativelyNear(Distributions::normalCDF(-30), 4.906713927148187e-198, 1e-12));
    for (auto c : {Case{-10, 7.619853024160525e-24}, Case{-3, 0.0013498980316300946}, Case{-1.5, 0.06680720126885807},
                   Case{-0.2, 0.42074029056089696}, Case{0, 0.5}, Case{0.5, 0.6914624612740131},
                   Case{1.959963984540054, 0.975}, Case{4, 0.9999683287581669}})
        EXPECT_TRUE(relativelyNear(Distributions::normalCDF(c.x), c.p, 1e-13)) << "x " << c.x;
    EXPECT_EQ(Distributions::normalCDF(8.5), 1);
    EXPECT_EQ(Distributions::normalCDF(-kInf), 0);
    EXPECT_EQ(Distributions::normalCDF(kInf), 1);
}

}  // namespace distributions_test

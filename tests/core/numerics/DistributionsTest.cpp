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

// NaN compares unequal to itself, so expectations in this file use std::isnan when NaN is the
// wanted answer; EXPECT_EQ against this constant would fail even for a correct result. It serves
// only as an input.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity, unlike NaN, equals itself, so it can be both an argument and an exact EXPECT_EQ
// target, as in the normal quantile limits.
const double kInf = std::numeric_limits<double>::infinity();

// |actual − expected| ≤ relative·|expected|.

// What the tail tables hold the tails to, relatively.
constexpr double kTailTolerance = 1e-12;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Student t quantiles over a wide range of degrees of freedom, fractional ones included.

struct QuantileCase {
    // p is the lower-tail probability, so t is negative for p below 0.5 and positive above it. dof
    // is a double because fractional degrees of freedom such as 2.7 are tested too. The rows are
    // filled by position, so swapping two fields would still compile and silently change every
    // case.
    double p, dof, t;
};

// The fixture has no state; it only ties the parameter type to the suite. Each table row becomes a
// test of its own, so one failing row does not hide the results of the others.
class StudentTQuantile : public ::testing::TestWithParam<QuantileCase> {};

// Runs once per row of the table below. The tolerance depends on the row: those at 1e5 degrees of
// freedom get 1e-9 and the others 1e-11.
TEST_P(StudentTQuantile, MatchesReference) {
    // GetParam returns a reference to the row held by the test framework, which outlives the test
    // body, so no copy is needed.
    const auto& c = GetParam();
    // The log-gamma difference of the beta prefactor costs digits at very large dof.
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-11;
    // The comparison is relative because the expected values run from about 0.25 to 637 in size. A
    // relative bound leaves no room at an expected value of 0, so p = 0.5 is not in the table and
    // is checked with an absolute bound in the edge test instead. The streamed text names the
    // failing row.
    EXPECT_TRUE(relativelyNear(StudentT::quantile(c.p, c.dof), c.t, tolerance)) << "p " << c.p << " dof " << c.dof;
}

// Some rows can be redone by hand. With 1 degree of freedom t = tan(π(p − ½)), so p = 0.6 gives
// tan(0.1π) = 0.32492. With 2 it is (2p − 1)/√(2p(1 − p)), so p = 0.6 gives 0.2/√0.48 = 0.288675.
// Mirrored rows such as 0.025 and 0.975 differ in their last digits, since the two doubles are not
// exact complements. Test names carry the row index, so a row inserted in the middle renumbers
// those after it.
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

// Fixes what the quantile answers outside its domain and at the limit of its search. An invalid
// argument gives NaN, while a valid p whose quantile is too large gives a finite value at the
// edge. A caller can therefore detect the first case with std::isnan but not the second.
TEST(StudentTQuantileEdges, OutOfDomainAndClip) {
    // The textbook values to six significant digits.
    EXPECT_NEAR(StudentT::quantile(0.975, 10), 2.22814, 5e-6);
    // The bound is half a unit in the last printed digit: 12.7062 has four decimals, hence 5e-5,
    // while 2.22814 above has five, hence 5e-6.
    EXPECT_NEAR(StudentT::quantile(0.975, 1), 12.7062, 5e-5);
    // The ends of the probability range count as out of domain here, although the mathematical
    // quantile there is infinite. Distributions::normalQuantile follows another rule and returns
    // an infinity at 0 and at 1.
    EXPECT_TRUE(std::isnan(StudentT::quantile(0, 5)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(1, 5)));
    // p is a valid 0.5 here, so only the degrees of freedom can cause the NaN. At p = 0.5 the
    // quantile is 0 for any valid dof, so a shortcut for the median placed ahead of the dof check
    // would break this.
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, 0)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, -2)));
    // Every ordered comparison with NaN is false, so a guard written as p <= 0 || p >= 1 would let
    // NaN through. This line and the next require it to be caught in either argument.
    EXPECT_TRUE(std::isnan(StudentT::quantile(kNaN, 5)));
    EXPECT_TRUE(std::isnan(StudentT::quantile(0.5, kNaN)));
    // The expected value is 0, so the bound has to be absolute. It also allows an answer that is
    // found numerically and lands a tiny distance from 0.
    EXPECT_NEAR(StudentT::quantile(0.5, 7), 0, 1e-12);
    // Close to 0 the cdf still moves with t (the density at 0 is 0.375 for 4 dof).
    EXPECT_DOUBLE_EQ(StudentT::cdf(1e-9, 4), 0.5 + 1e-9 * 0.375);
    // The same small step seen from both tails: the cdf rises by 3.75e-10, so each tail is 0.5 −
    // 3.75e-10 and the two together are 1 − 7.5e-10. A result that snapped to 1 for small t would
    // fail, as EXPECT_DOUBLE_EQ allows only four units in the last place.
    EXPECT_DOUBLE_EQ(Distributions::tTwoSided(1e-9, 4), 1 - 2e-9 * 0.375);
    // The true quantile (about 3183) lies beyond the search interval: the answer stays at its edge.
    double clipped = StudentT::quantile(0.9999, 1);
    // Together with the next line this accepts only values in (999.999, 1000]. Because of the
    // clip, a round trip does not hold out here: the cdf at t = 1000 with 1 degree of freedom is 1
    // − 1/(1000π), about 0.99968, not the 0.9999 asked for. The quantile table stays inside the
    // interval, its largest value being 636.6.
    EXPECT_LE(clipped, 1000);
    EXPECT_GT(clipped, 999.999);
}

// ---------------------------------------------------------------------------------------------
// Cumulative distribution and two-sided p-values.

struct CdfCase {
    // expected is the lower-tail probability P(T ≤ t), so rows with negative t hold small values
    // and rows with large positive t hold values close to 1.
    double t, dof, expected;
};

// Has a parameter type of its own, because the cdf takes t where the quantile takes p; the two
// tables cannot be exchanged by accident.
class StudentTCdf : public ::testing::TestWithParam<CdfCase> {};

// Checks the lower tail on both sides of t = 0. For positive t the expected value is at least 0.5,
// so a relative bound is nearly an absolute one; the negative rows are the ones that show lost
// digits in a small tail.
TEST_P(StudentTCdf, MatchesReference) {
    const auto& c = GetParam();
    // Only the row at 1e5 degrees of freedom is loosened, for the same prefactor reason as in the
    // quantile test. The row at 1000 must still meet 1e-12.
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-12;
    EXPECT_TRUE(relativelyNear(StudentT::cdf(c.t, c.dof), c.expected, tolerance)) << "t " << c.t << " dof " << c.dof;
}

// With 1 degree of freedom the cdf is ½ + atan(t)/π, which gives a check by hand: t = 1 yields ½ +
// ¼ = 0.75, and t = −50 yields about 0.006365.
INSTANTIATE_TEST_SUITE_P(Table, StudentTCdf,
                         ::testing::Values(CdfCase{-50, 1, 0.006365349100972796}, CdfCase{-3, 2.7, 0.03294797882838334},
                                           CdfCase{-1, 0.5, 0.3011216108413221}, CdfCase{0.3, 5, 0.6118754788683628},
                                           CdfCase{1, 1, 0.75}, CdfCase{2, 10, 0.9633059826146299},
                                           CdfCase{5, 30, 0.9999883516572665}, CdfCase{20, 3, 0.9998633983748764},
                                           CdfCase{-2.5, 1e5, 0.006210459596279523},
                                           CdfCase{0.1, 1000, 0.539817815488198},
                                           CdfCase{-4, 7.3, 0.0023811835821635537},
                                           CdfCase{1.5, 1.5, 0.8450026293886002}));

// Pins exact answers with EXPECT_EQ where the cdf has a limit or a centre, then checks that the
// two tails add up to 1 for several t and dof, fractional ones included.
TEST(StudentTCdfEdges, Limits) {
    EXPECT_EQ(StudentT::cdf(0, 3), 0.5);
    EXPECT_EQ(StudentT::cdf(kInf, 3), 1);
    EXPECT_EQ(StudentT::cdf(-kInf, 3), 0);
    // A NaN statistic gives 0 from the cdf, not NaN, so the result alone does not show that the
    // input was undefined. Distributions::tTwoSided does pass NaN on, as its edge test shows.
    EXPECT_EQ(StudentT::cdf(kNaN, 3), 0);
    // Squaring 1e200 overflows to infinity, so a formula built on t² must still reach 1 and not an
    // infinity divided by an infinity. The true upper tail is around 1e-600, so 1 is the correctly
    // rounded answer.
    EXPECT_EQ(StudentT::cdf(1e200, 3), 1);
    // Symmetry.
    for (double t : {0.2, 1.0, 3.7})
        for (double dof : {0.8, 4.0, 55.5}) EXPECT_NEAR(StudentT::cdf(t, dof) + StudentT::cdf(-t, dof), 1, 1e-15);
}

// p is the probability of a statistic at least as far from 0 as t on either side. The sign of t
// does not matter to it, which the row at t = −1.96 exercises.
struct TwoSidedCase {
    double t, dof, p;
};

// Shares no rows with the cdf suite: its parameters hold the doubled tail, and reusing cdf rows
// would mean deriving the expected value from 1 − cdf and losing its digits.
class TwoSidedP : public ::testing::TestWithParam<TwoSidedCase> {};

// Small p-values must keep their relative accuracy. Computing 2·(1 − cdf) would fail here: for t =
// 25 and 1000 degrees of freedom the cdf rounds to 1 and the difference becomes 0, while the
// expected value is 1.5e-107.
TEST_P(TwoSidedP, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    // A slightly wider default than the 1e-12 of the cdf test, with the same exception for the row
    // at 1e5 degrees of freedom.
    double tolerance = c.dof > 1e4 ? 1e-9 : 1e-11;
    EXPECT_TRUE(relativelyNear(Distributions::tTwoSided(c.t, c.dof), c.p, tolerance))
        << "t " << c.t << " dof " << c.dof;
}

// With 2 degrees of freedom the two-sided probability is 1 − t/√(2 + t²). The row t = 0.01 gives 1
// − 0.01/√2.0001 = 0.992929, which covers the end near 1 while other rows cover the tiny end.
INSTANTIATE_TEST_SUITE_P(
    Table, TwoSidedP,
    ::testing::Values(TwoSidedCase{2.0, 4, 0.11611652351681559}, TwoSidedCase{2.5, 10, 0.031446844236608804},
                      TwoSidedCase{0.3, 3, 0.783763292039919}, TwoSidedCase{-1.96, 1e5, 0.04999856319430164},
                      TwoSidedCase{5, 2.7, 0.019700838926463834}, TwoSidedCase{10, 30, 4.575251408229613e-11},
                      TwoSidedCase{40, 10, 2.2808577430857547e-12}, TwoSidedCase{1000, 5, 1.8980131131979714e-14},
                      TwoSidedCase{3, 0.7, 0.28337133930102587}, TwoSidedCase{12, 100, 4.395087715604378e-21},
                      TwoSidedCase{0.01, 2, 0.992929108958201}, TwoSidedCase{25, 1000, 1.5203541383321278e-107}));

// Separates a statistic with a definite answer from one with none: 0 gives exactly 1, since both
// tails are 0.5, an infinity of either sign gives exactly 0, and NaN or an invalid dof gives NaN.
TEST(TwoSidedPEdges, DegenerateStatistics) {
    EXPECT_EQ(Distributions::tTwoSided(0, 4), 1);
    EXPECT_EQ(Distributions::tTwoSided(kInf, 4), 0);
    EXPECT_EQ(Distributions::tTwoSided(-kInf, 4), 0);
    // The statistic is an ordinary 2 here, so the NaN has to come from the check on the degrees of
    // freedom, zero first and then NaN.
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(2, 0)));
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(2, kNaN)));
    // A t test of [5, 5, 5] against 5 has t = 0/0: not a significant result, but no result.
    double t = (5.0 - 5.0) / (0.0 / std::sqrt(3.0));
    // Guards the premise: 0.0/√3 is 0 and 0/0 is NaN. ASSERT ends the test if that does not hold,
    // because the next expectation would then be run on some other input and say nothing about
    // undefined statistics.
    ASSERT_TRUE(std::isnan(t));
    // Three values leave 2 degrees of freedom, which is valid, so the NaN can only come from t.
    // Returning 0 here would report constant data as highly significant.
    EXPECT_TRUE(std::isnan(Distributions::tTwoSided(t, 2)));
}

// ---------------------------------------------------------------------------------------------
// Incomplete beta and the F upper tail.

struct BetaCase {
    // One row for the regularised incomplete beta Iₓ(a, b), which runs from 0 at x = 0 to 1 at x =
    // 1. The struct also feeds the tail table at the end of the file, so a change in the field
    // order has to be made in both tables.
    double x, a, b, expected;
};

// Holds the rows of moderate probability. The tiny ones belong to a second fixture, as each TEST_P
// runs on the whole table of its own fixture.
class IncompleteBeta : public ::testing::TestWithParam<BetaCase> {};

// The incomplete beta underlies the t and F probabilities mathematically, so a failure here
// together with failures in those suites suggests starting with this function.
TEST_P(IncompleteBeta, MatchesReference) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(StudentT::incompleteBeta(c.x, c.a, c.b), c.expected, 1e-12))
        << "x " << c.x << " a " << c.a << " b " << c.b;
}

// For whole a and b the value is a binomial tail, which allows a check by hand: I₀.₃(2, 3) is the
// chance of at least 2 successes in 4 trials at 0.3, so 1 − 0.2401 − 0.4116 = 0.3483. With a = b =
// 1 the result is x itself, and with a = b it is 0.5 at x = 0.5.
INSTANTIATE_TEST_SUITE_P(Table, IncompleteBeta,
                         ::testing::Values(BetaCase{0.3, 2, 3, 0.3483}, BetaCase{0.5, 0.5, 0.5, 0.5},
                                           BetaCase{0.9, 10, 2, 0.6973568802000001},
                                           BetaCase{0.01, 0.3, 5, 0.43999627247306494},
                                           BetaCase{0.7, 50, 30, 0.9207207761763277},
                                           BetaCase{0.999, 2.5, 0.5, 0.9463423453081864}, BetaCase{0.2, 1, 1, 0.2},
                                           BetaCase{0.6, 0.05, 0.07, 0.5946570274709227},
                                           BetaCase{0.45, 200, 250, 0.594975689667392}));

// Outside [0, 1] the function takes the value at the nearer end instead of signalling an error, so
// a caller may pass an x that rounding has pushed slightly past a bound.
TEST(IncompleteBetaEdges, Bounds) {
    EXPECT_EQ(StudentT::incompleteBeta(0, 2, 3), 0);
    EXPECT_EQ(StudentT::incompleteBeta(1, 2, 3), 1);
    EXPECT_EQ(StudentT::incompleteBeta(-0.5, 2, 3), 0);
    EXPECT_EQ(StudentT::incompleteBeta(1.5, 2, 3), 1);
    // NaN gives 0, not NaN. A function built on this one therefore has to look for NaN before the
    // call if it is to pass it on, as fUpper, fLower and tTwoSided are required to do for an
    // undefined statistic.
    EXPECT_EQ(StudentT::incompleteBeta(kNaN, 2, 3), 0);
}

// p is the upper tail at f. The order of d1 and d2 matters and matches the call: swapping them
// gives another distribution unless they are equal.
struct FCase {
    double f, d1, d2, p;
};

// Keeps only the upper tail; rows that hold both tails at once are in the FTails table further
// down.
class FUpper : public ::testing::TestWithParam<FCase> {};

// The expected values go down to 5.5e-50, so the upper tail has to be computed directly. Taking 1
// minus the lower tail would leave nothing below about 1e-16.
TEST_P(FUpper, MatchesReferenceEvenWhenTiny) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(Distributions::fUpper(c.f, c.d1, c.d2), c.p, 1e-11))
        << "f " << c.f << " d1 " << c.d1 << " d2 " << c.d2;
}

// With d1 = 2 the tail has the closed form (1 + 2f/d2)^(−d2/2). The first row gives 1.7^(−5) =
// 0.0704296. With equal d1 and d2, f = 1 is the median, hence the 0.5 in the second row.
INSTANTIATE_TEST_SUITE_P(
    Table, FUpper,
    ::testing::Values(FCase{3.5, 2, 10, 0.07042962777237426}, FCase{1, 1, 1, 0.5},
                      FCase{0.5, 3.3, 7.9, 0.7079260689655172}, FCase{10, 5, 50, 1.1285063102906262e-06},
                      FCase{100, 3, 20, 3.268241807261642e-12}, FCase{2, 1, 1000, 0.15761046413342372},
                      FCase{1.2, 200, 300, 0.07677599779421014}, FCase{4.1, 1, 1, 0.29203494105707883},
                      FCase{0.01, 4, 6, 0.9997391714643776}, FCase{50, 2.5, 40.5, 9.205825155751075e-13},
                      FCase{1e4, 10, 30, 5.5304447047821165e-50}, FCase{0.9, 0.4, 0.6, 0.4411323430725101}));

// Fixes the answers at the ends and outside the domain, and with them the order of the checks
// inside fUpper, since some of the calls have more than one odd argument.
TEST(FUpperEdges, Domain) {
    EXPECT_EQ(Distributions::fUpper(0, 2, 10), 1);
    EXPECT_EQ(Distributions::fUpper(-3, 2, 10), 1);
    // Both degrees of freedom are invalid and f is negative, yet the answer is 1: the test on f
    // takes precedence over the test on d1 and d2. Reordering those two checks would change this
    // result.
    EXPECT_EQ(Distributions::fUpper(-3, 0, 0), 1);
    EXPECT_EQ(Distributions::fUpper(kInf, 2, 10), 0);
    // With a positive f, an invalid d1 or d2 gives 0 in this line and the next two, covering zero,
    // negative and NaN. fLower answers NaN for such arguments, so the two tails sum to 1 only for
    // valid ones.
    EXPECT_EQ(Distributions::fUpper(2, 0, 10), 0);
    EXPECT_EQ(Distributions::fUpper(2, 3, -1), 0);
    EXPECT_EQ(Distributions::fUpper(2, kNaN, 10), 0);
    // Multiplying 1e308 by 5 overflows to infinity, which must not turn into infinity over
    // infinity. The true tail shrinks like f^(−2.5), about 1e-770, so 0 is the nearest double.
    EXPECT_EQ(Distributions::fUpper(1e308, 5, 5), 0);
    // I_y(½, ½) = (2/π)·asin(√y): a huge f still has a tail probability.
    EXPECT_TRUE(relativelyNear(Distributions::fUpper(1e20, 1, 1), 2 / M_PI * 1e-10, 1e-12));
    // Two constant samples give f = 0/0: no p-value rather than a significant one.
    EXPECT_TRUE(std::isnan(Distributions::fUpper(kNaN, 2, 10)));
}

// ---------------------------------------------------------------------------------------------
// Normal distribution.

struct NormalQuantileCase {
    // p is a lower-tail probability and z the point that has this much of the standard normal
    // distribution below it, so z is negative for p below 0.5.
    double p, z;
};

// Covers p from 1e-300 to 0.9999999. The two ends need different tolerances, which the test body
// derives from each row.
class NormalQuantile : public ::testing::TestWithParam<NormalQuantileCase> {};

// The allowed error has three parts: one relative to z, one for the rounding of p near 1, and a
// small absolute one for the row where z is 0.
TEST_P(NormalQuantile, MatchesReference) {
    const auto& c = GetParam();
    // Near 1 the quantile is ill-conditioned in p itself: one unit in the last place of p moves
    // it by about 1.1e-16 divided by the density, so that much slack is added to 1e-13 relative.
    double density = std::exp(-c.z * c.z / 2) / 2.5066282746310002;
    // For p = 0.9999999 the density is about 5.4e-7, so the slack is 2.3e-16/5.4e-7, or about
    // 4.3e-10. Below 0.5 no slack is given: doubles lie ever closer together towards 0, so a p
    // such as 1e-300 is held to full relative precision.
    double slack = c.p > 0.5 ? 2.3e-16 / density : 0;
    // At p = 0.5 both other parts vanish, the first because z is 0 and the second because p is not
    // above 0.5. The constant 1e-16 is then the whole allowance.
    EXPECT_NEAR(Distributions::normalQuantile(c.p), c.z, 1e-13 * std::fabs(c.z) + slack + 1e-16) << "p " << c.p;
}

// Many rows come as mirrored pairs p and 1 − p, such as 0.3 and 0.7 or 0.02425 and 0.97575, whose
// quantiles differ only in sign up to the last digits. An error on one side alone thus shows up as
// a single failing row of a pair.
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

// The normal quantile answers with infinities at and beyond the ends of the probability range,
// where StudentT::quantile answers NaN. Code that switches between the two needs a different check
// for each.
TEST(NormalQuantileEdges, Limits) {
    EXPECT_EQ(Distributions::normalQuantile(0), -kInf);
    EXPECT_EQ(Distributions::normalQuantile(-1), -kInf);
    EXPECT_EQ(Distributions::normalQuantile(1), kInf);
    // A NaN probability gives +∞, the same answer as p = 1, so std::isnan on the result does not
    // reveal the bad input; it has to be checked before the call.
    EXPECT_EQ(Distributions::normalQuantile(kNaN), kInf);
    EXPECT_NEAR(Distributions::normalQuantile(0.975), 1.959964, 5e-7);
    // Deep in the tail the refinement would overflow; the answer stays finite and close.
    double z = Distributions::normalQuantile(5e-324);
    // The argument is the smallest positive double. At z = −38.47, exp(z²/2) is about 1e321 and
    // exceeds the largest double, whereas at p = 1e-300 it is about 1e298 and still fits. This is
    // why the table can stop at 1e-300 and still be strict.
    EXPECT_TRUE(std::isfinite(z));
    // The bound is far wider than in the table, since here only a close answer is required and not
    // one correct to the last digits.
    EXPECT_NEAR(z, -38.47, 0.05);
}

// Compares the far lower tail, the middle and the exact limits. Values in the tail are held to a
// relative bound, so a lower tail taken as 1 minus the upper one would fail.
TEST(NormalCdf, MatchesReference) {
    // A local type is enough, because these rows are looped over in one test and not given as
    // parameters; the streamed x tells which row failed.
    struct Case {
        double x, p;
    };
    // ½·erfc(−x/√2): rounding −x/√2 costs about x² ulps of relative accuracy in the far tail.
    EXPECT_TRUE(relativelyNear(Distributions::normalCDF(-37.5), 4.605353009581955e-308, 1e-12));
    // The bound is 1e-12 for x = −30 and x = −37.5, where x² ulps come to about 2e-13 and 3e-13.
    // The loop below can ask for 1e-13, because at its largest |x| of 10 the same estimate is only
    // about 2e-14.
    EXPECT_TRUE(relativelyNear(Distributions::normalCDF(-30), 4.906713927148187e-198, 1e-12));
    for (auto c : {Case{-10, 7.619853024160525e-24}, Case{-3, 0.0013498980316300946}, Case{-1.5, 0.06680720126885807},
                   Case{-0.2, 0.42074029056089696}, Case{0, 0.5}, Case{0.5, 0.6914624612740131},
                   Case{1.959963984540054, 0.975}, Case{4, 0.9999683287581669}})
        EXPECT_TRUE(relativelyNear(Distributions::normalCDF(c.x), c.p, 1e-13)) << "x " << c.x;
    // The upper tail at 8.5 is about 1e-17, less than half the gap between 1 and the next smaller
    // double, so the correctly rounded cdf is exactly 1.
    EXPECT_EQ(Distributions::normalCDF(8.5), 1);
    EXPECT_EQ(Distributions::normalCDF(-kInf), 0);
    EXPECT_EQ(Distributions::normalCDF(kInf), 1);
}

// ---------------------------------------------------------------------------------------------
// Tails from 0.4 down to 1e-300, each side taken as itself (never as 1 minus the other side).
// Each statistic is chosen for a tail of about 0.4, 0.1, 1e-3, 1e-8, 1e-16, 1e-30, 1e-60, 1e-100,
// 1e-200 or 1e-300 and rounded to a double; the reference is the exact tail at that double, from
// `python3 TailReference.py t` (and f, normal, beta) with mpmath at 40 digits.

struct TTailCase {
    // tail is the one-sided probability above t. The t in the table are positive; the test negates
    // them itself where it needs the lower side.
    double t, dof, tail;
};

// Separate from the cdf suite because each row here drives three functions, and because the rows
// reach tails down to 1e-300.
class StudentTTail : public ::testing::TestWithParam<TTailCase> {};

// Takes one tail by three routes that must agree: the upper tail at t, the lower tail at −t by
// symmetry, and the two-sided value at −t, which is twice as large.
TEST_P(StudentTTail, BothSidesKeepTheirDigits) {
    const auto& c = GetParam();
    // The log-gamma difference of the beta prefactor costs digits at large dof, as above.
    const double tolerance = c.dof >= 1000 ? 1e-11 : kTailTolerance;
    // The direct route to the upper tail. For 1 degree of freedom and t = 3.18e29 the expected
    // value is 1e-30, while the cdf at that t is 1 in double precision, so 1 − cdf would give 0.
    EXPECT_TRUE(relativelyNear(StudentT::upperTail(c.t, c.dof), c.tail, tolerance)) << "t " << c.t << " dof " << c.dof;
    EXPECT_TRUE(relativelyNear(StudentT::cdf(-c.t, c.dof), c.tail, tolerance)) << "t " << -c.t << " dof " << c.dof;
    // Doubling is exact in binary floating point, so the reference 2·tail has no rounding of its
    // own and the same tolerance applies. The negative argument also checks that the sign is
    // dropped.
    EXPECT_TRUE(relativelyNear(Distributions::tTwoSided(-c.t, c.dof), 2 * c.tail, tolerance))
        << "t " << -c.t << " dof " << c.dof;
}

// For 1 degree of freedom and large t the tail is close to 1/(πt): t = 318.3 gives 0.001 and t =
// 3.18e299 gives 1e-300. At such t the square overflows, so the functions must cope without a
// finite t². Many of the t also lie beyond 1000, where StudentT::quantile stops, so these rows
// cannot be checked by a round trip through it.
INSTANTIATE_TEST_SUITE_P(
    Table, StudentTTail,
    ::testing::Values(
        TTailCase{0.32491969623290634, 1.0, 0.4}, TTailCase{3.0776835371752536, 1.0, 0.09999999999999999},
        TTailCase{318.30883898555044, 1.0, 0.001}, TTailCase{31830988.618379056, 1.0, 1e-08},
        TTailCase{3183098861837906.5, 1.0, 1.0000000000000001e-16},
        TTailCase{3.183098861837907e+29, 1.0, 9.999999999999999e-31}, TTailCase{3.183098861837907e+59, 1.0, 1e-60},
        TTailCase{3.183098861837907e+99, 1.0, 9.999999999999999e-101}, TTailCase{3.183098861837907e+199, 1.0, 1e-200},
        TTailCase{3.1830988618379066e+299, 1.0, 1e-300}, TTailCase{0.28145951274854764, 2.5, 0.4},
        TTailCase{1.7302509288071766, 2.5, 0.1}, TTailCase{13.822193110865964, 2.5, 0.0010000000000000002},
        TTailCase{1389.227583027538, 2.5, 1.0000000000000002e-08},
        TTailCase{2201778.448273476, 2.5, 1.0000000000000002e-16}, TTailCase{876543788227.9991, 2.5, 1e-30},
        TTailCase{8.765437882279992e+23, 2.5, 1e-60}, TTailCase{8.765437882279991e+39, 2.5, 1.0000000000000001e-100},
        TTailCase{8.765437882279991e+79, 2.5, 1.0000000000000001e-200},
        TTailCase{8.765437882279991e+119, 2.5, 1.0000000000000002e-300}, TTailCase{0.2671808657041451, 5.0, 0.4},
        TTailCase{1.475884048824481, 5.0, 0.09999999999999999}, TTailCase{5.89342953135601, 5.0, 0.001},
        TTailCase{62.40450611096729, 5.0, 1.0000000000000002e-08},
        TTailCase{2485.7338279612054, 5.0, 9.999999999999996e-17},
        TTailCase{1568392.5590979715, 5.0, 9.999999999999999e-31},
        TTailCase{1568392559099.338, 5.0, 9.999999999999997e-61},
        TTailCase{1.5683925590993378e+20, 5.0, 1.0000000000000001e-100},
        TTailCase{1.568392559099338e+40, 5.0, 9.999999999999997e-201},
        TTailCase{1.5683925590993378e+60, 5.0, 9.999999999999999e-301}, TTailCase{0.2601848294920802, 10.0, 0.4},
        TTailCase{1.3721836411103356, 10.0, 0.09999999999999999},
        TTailCase{4.143700494046589, 10.0, 0.0010000000000000005},
        TTailCase{15.895687652513544, 10.0, 1.0000000000000004e-08},
        TTailCase{102.05070688222636, 10.0, 9.999999999999996e-17},
        TTailCase{2564.5239317426153, 10.0, 9.999999999999997e-31},
        TTailCase{2564525.718946411, 10.0, 9.999999999999993e-61},
        TTailCase{25645257189.48198, 10.0, 9.999999999999995e-101}, TTailCase{2.5645257189481978e+20, 10.0, 1e-200},
        TTailCase{2.564525718948198e+30, 10.0, 9.999999999999994e-301}, TTailCase{0.2556053649519128, 30.0, 0.4},
        TTailCase{1.3104150253913955, 30.0, 0.1}, TTailCase{3.385184866829305, 30.0, 0.0010000000000000005},
        TTailCase{7.556534651885402, 30.0, 9.999999999999992e-09},
        TTailCase{16.26494250297673, 30.0, 1.0000000000000023e-16},
        TTailCase{49.88819553304385, 30.0, 1.0000000000000003e-30},
        TTailCase{501.756793747643, 30.0, 9.999999999999991e-61},
        TTailCase{10810.645001143976, 30.0, 1.0000000000000008e-100},
        TTailCase{23290831.507991146, 30.0, 1.0000000000000003e-200},
        TTailCase{50178575360.50508, 30.0, 9.999999999999997e-301}, TTailCase{0.25402218245822783, 100.0, 0.4},
        TTailCase{1.290074761346516, 100.0, 0.09999999999999999},
        TTailCase{3.173739493738783, 100.0, 0.0009999999999999996},
        TTailCase{6.101573472029796, 100.0, 9.999999999999997e-09},
        TTailCase{9.8607489584858, 100.0, 1.0000000000000017e-16},
        TTailCase{16.564489177605758, 100.0, 1.0000000000000024e-30},
        TTailCase{37.24160986576523, 100.0, 9.999999999999973e-61},
        TTailCase{96.31474307783093, 100.0, 9.999999999999934e-101},
        TTailCase{968.2228066818791, 100.0, 9.99999999999996e-201},
        TTailCase{9682.734287069563, 100.0, 1.0000000000000075e-300}, TTailCase{0.25341451583949876, 1000.0, 0.4},
        TTailCase{1.2823987214609245, 1000.0, 0.09999999999999999}, TTailCase{3.098402163912923, 1000.0, 0.001},
        TTailCase{5.657912337679106, 1000.0, 9.999999999999977e-09},
        TTailCase{8.365168216386525, 1000.0, 9.999999999999931e-17},
        TTailCase{11.854333104084482, 1000.0, 1.000000000000005e-30},
        TTailCase{17.56866537595719, 1000.0, 1.0000000000000138e-60},
        TTailCase{23.930617087826445, 1000.0, 9.999999999999767e-101},
        TTailCase{38.61719445322675, 1000.0, 9.999999999999859e-201},
        TTailCase{54.291388553051746, 1000.0, 9.999999999999546e-301}));

// Both tails are stored because neither can be derived from the other. Where upper is 1e-30, lower
// is 1.0 as a double, and 1 − lower would be 0.
struct FTailCase {
    double f, d1, d2, upper, lower;
};

// One row tests two functions at the same point, so a mix-up of the upper and lower tail shows in
// the row itself.
class FTails : public ::testing::TestWithParam<FTailCase> {};

// In each row at least one tail is not tiny and the other may be as small as 1e-300. Holding both
// to the same relative bound rules out computing the small one by subtraction.
TEST_P(FTails, BothSidesKeepTheirDigits) {
    const auto& c = GetParam();
    EXPECT_TRUE(relativelyNear(Distributions::fUpper(c.f, c.d1, c.d2), c.upper, kTailTolerance))
        << "f " << c.f << " d1 " << c.d1 << " d2 " << c.d2;
    // The lower tail gets its own expectation, not an ASSERT before it, so a failing upper tail
    // still lets this one report.
    EXPECT_TRUE(relativelyNear(Distributions::fLower(c.f, c.d1, c.d2), c.lower, kTailTolerance))
        << "f " << c.f << " d1 " << c.d1 << " d2 " << c.d2;
}

// Rows come in pairs: a large f with the given upper tail, then a small f with the same lower
// tail. For d1 = d2 the two are reciprocals, as 1.2343 and 0.81016 at 149, 149. For 2, 10 the
// upper tail is (1 + f/5)^(−5), so f = 4999995 gives (1e6)^(−5) = 1e-30. The 1, 1 rows end at
// 1e-100: f grows with the inverse square of the tail, and 1e-200 would need about 4e399, beyond a
// double.
INSTANTIATE_TEST_SUITE_P(
    Table, FTails,
    ::testing::Values(
        FTailCase{1.894427190999916, 1.0, 1.0, 0.39999999999999997, 0.6},
        FTailCase{0.5278640450004206, 1.0, 1.0, 0.6, 0.4},
        FTailCase{39.863458189061404, 1.0, 1.0, 0.09999999999999999, 0.9},
        FTailCase{0.025085630936916598, 1.0, 1.0, 0.9, 0.09999999999999999},
        FTailCase{405284.06790284894, 1.0, 1.0, 0.001, 0.999}, FTailCase{2.467405158990141e-06, 1.0, 1.0, 0.999, 0.001},
        FTailCase{4052847345693510.0, 1.0, 1.0, 1e-08, 0.99999999},
        FTailCase{2.46740110027234e-16, 1.0, 1.0, 0.99999999, 1e-08},
        FTailCase{4.052847345693511e+31, 1.0, 1.0, 1e-16, 0.9999999999999999},
        FTailCase{2.46740110027234e-32, 1.0, 1.0, 0.9999999999999999, 1e-16},
        FTailCase{4.052847345693511e+59, 1.0, 1.0, 1e-30, 1.0},
        FTailCase{2.4674011002723396e-60, 1.0, 1.0, 1.0, 9.999999999999999e-31},
        FTailCase{4.052847345693511e+119, 1.0, 1.0, 1e-60, 1.0},
        FTailCase{2.4674011002723398e-120, 1.0, 1.0, 1.0, 1e-60},
        FTailCase{4.052847345693511e+199, 1.0, 1.0, 1e-100, 1.0},
        FTailCase{2.4674011002723397e-200, 1.0, 1.0, 1.0, 1e-100}, FTailCase{1.0056221699071561, 2.0, 10.0, 0.4, 0.6},
        FTailCase{0.5378317162414498, 2.0, 10.0, 0.6, 0.39999999999999997},
        FTailCase{2.9244659623055673, 2.0, 10.0, 0.1, 0.9},
        FTailCase{0.10647843800067533, 2.0, 10.0, 0.9, 0.09999999999999999},
        FTailCase{14.905358527674862, 2.0, 10.0, 0.0010000000000000002, 0.999},
        FTailCase{0.001000600440352296, 2.0, 10.0, 0.999, 0.001},
        FTailCase{194.05358527674863, 2.0, 10.0, 9.999999999999997e-09, 0.99999999},
        FTailCase{1.0000000060000001e-08, 2.0, 10.0, 0.99999999, 1e-08},
        FTailCase{7919.465962305568, 2.0, 10.0, 9.999999999999999e-17, 0.9999999999999999},
        FTailCase{1.0000000000000001e-16, 2.0, 10.0, 0.9999999999999999, 1.0000000000000001e-16},
        FTailCase{4999995.0, 2.0, 10.0, 1e-30, 1.0}, FTailCase{1e-30, 2.0, 10.0, 1.0, 1e-30},
        FTailCase{4999999999995.0, 2.0, 10.0, 1e-60, 1.0}, FTailCase{1e-60, 2.0, 10.0, 1.0, 1e-60},
        FTailCase{5e+20, 2.0, 10.0, 1e-100, 1.0}, FTailCase{1e-100, 2.0, 10.0, 1.0, 1e-100},
        FTailCase{5e+40, 2.0, 10.0, 1e-200, 1.0}, FTailCase{1e-200, 2.0, 10.0, 1.0, 1e-200},
        FTailCase{5e+60, 2.0, 10.0, 1.0000000000000002e-300, 1.0}, FTailCase{1e-300, 2.0, 10.0, 1.0, 1e-300},
        FTailCase{1.0484486152335826, 5.0, 50.0, 0.4, 0.6}, FTailCase{0.7359867056004302, 5.0, 50.0, 0.6, 0.4},
        FTailCase{1.9659988560290818, 5.0, 50.0, 0.09999999999999999, 0.9},
        FTailCase{0.31775199748524646, 5.0, 50.0, 0.9, 0.1}, FTailCase{4.901348189831825, 5.0, 50.0, 0.001, 0.999},
        FTailCase{0.04091533588446311, 5.0, 50.0, 0.999, 0.0010000000000000002},
        FTailCase{14.385959841763702, 5.0, 50.0, 1.0000000000000008e-08, 0.99999999},
        FTailCase{0.0003963983588394374, 5.0, 50.0, 0.99999999, 1e-08},
        FTailCase{41.86298531325881, 5.0, 50.0, 1e-16, 0.9999999999999999},
        FTailCase{2.500326226292045e-07, 5.0, 50.0, 0.9999999999999999, 9.999999999999999e-17},
        FTailCase{180.0410502946179, 5.0, 50.0, 9.999999999999999e-31, 1.0},
        FTailCase{6.280534288336196e-13, 5.0, 50.0, 1.0, 1e-30},
        FTailCase{3010.76725365692, 5.0, 50.0, 1.0000000000000004e-60, 1.0},
        FTailCase{6.280534288333097e-25, 5.0, 50.0, 1.0, 1.0000000000000001e-60},
        FTailCase{120271.34000437283, 5.0, 50.0, 1.0000000000000013e-100, 1.0},
        FTailCase{6.280534288333098e-41, 5.0, 50.0, 1.0, 1.0000000000000001e-100},
        FTailCase{1202819158.9418514, 5.0, 50.0, 1.0000000000000011e-200, 1.0},
        FTailCase{6.280534288333097e-81, 5.0, 50.0, 1.0, 1e-200},
        FTailCase{12028191695177.168, 5.0, 50.0, 1.0000000000000005e-300, 1.0},
        FTailCase{6.280534288333097e-121, 5.0, 50.0, 1.0, 1e-300}, FTailCase{1.5353320368079648, 10.0, 3.0, 0.4, 0.6},
        FTailCase{0.923007326100934, 10.0, 3.0, 0.6, 0.4},
        FTailCase{5.230411270555229, 10.0, 3.0, 0.09999999999999999, 0.9},
        FTailCase{0.3666128411459412, 10.0, 3.0, 0.9, 0.10000000000000002},
        FTailCase{129.24668157507844, 10.0, 3.0, 0.001, 0.999},
        FTailCase{0.07966384794841654, 10.0, 3.0, 0.999, 0.0009999999999999998},
        FTailCase{280135.44013525685, 10.0, 3.0, 1e-08, 0.99999999},
        FTailCase{0.006315728115012701, 10.0, 3.0, 0.99999999, 1.0000000000000002e-08},
        FTailCase{60353519058.7034, 10.0, 3.0, 1e-16, 0.9999999999999999},
        FTailCase{0.00015519078168808452, 10.0, 3.0, 0.9999999999999999, 9.999999999999999e-17},
        FTailCase{1.300277151272515e+20, 10.0, 3.0, 1e-30, 1.0},
        FTailCase{2.458232671224261e-07, 10.0, 3.0, 1.0, 9.999999999999996e-31},
        FTailCase{1.300277151272515e+40, 10.0, 3.0, 1.0000000000000001e-60, 1.0},
        FTailCase{2.458230489067143e-13, 10.0, 3.0, 1.0, 1.0000000000000002e-60},
        FTailCase{6.03535190594834e+66, 10.0, 3.0, 9.999999999999999e-101, 1.0},
        FTailCase{2.458230489064961e-21, 10.0, 3.0, 1.0, 1e-100},
        FTailCase{2.801362201357342e+133, 10.0, 3.0, 1e-200, 1.0},
        FTailCase{2.458230489064961e-41, 10.0, 3.0, 1.0, 1.0000000000000001e-200},
        FTailCase{1.300277151272515e+200, 10.0, 3.0, 1e-300, 1.0},
        FTailCase{2.458230489064961e-61, 10.0, 3.0, 1.0, 1.0000000000000004e-300},
        FTailCase{1.042457813799569, 149.0, 149.0, 0.4, 0.6},
        FTailCase{0.9592714321505078, 149.0, 149.0, 0.6, 0.39999999999999997},
        FTailCase{1.2343243925366072, 149.0, 149.0, 0.09999999999999994, 0.9},
        FTailCase{0.8101597975755327, 149.0, 149.0, 0.9, 0.09999999999999998},
        FTailCase{1.6651099760034043, 149.0, 149.0, 0.0009999999999999994, 0.999},
        FTailCase{0.6005609325578598, 149.0, 149.0, 0.999, 0.001},
        FTailCase{2.5532897981874325, 149.0, 149.0, 9.999999999999989e-09, 0.99999999},
        FTailCase{0.3916515864003745, 149.0, 149.0, 0.99999999, 9.999999999999994e-09},
        FTailCase{4.059465431334676, 149.0, 149.0, 1.0000000000000005e-16, 0.9999999999999999},
        FTailCase{0.24633785332450012, 149.0, 149.0, 0.9999999999999999, 9.999999999999996e-17},
        FTailCase{7.55754559996847, 149.0, 149.0, 9.999999999999987e-31, 1.0},
        FTailCase{0.132318090148761, 149.0, 149.0, 1.0, 1.000000000000001e-30},
        FTailCase{22.38912544754928, 149.0, 149.0, 9.999999999999985e-61, 1.0},
        FTailCase{0.044664540486080505, 149.0, 149.0, 1.0, 1.0000000000000045e-60},
        FTailCase{82.03636181834044, 149.0, 149.0, 9.999999999999939e-101, 1.0},
        FTailCase{0.012189716582195328, 149.0, 149.0, 1.0, 1.000000000000003e-100},
        FTailCase{1845.89810146247, 149.0, 149.0, 1.0000000000000032e-200, 1.0},
        FTailCase{0.0005417417132656016, 149.0, 149.0, 1.0, 9.999999999999952e-201},
        FTailCase{40638.03527547876, 149.0, 149.0, 9.999999999999995e-301, 1.0},
        FTailCase{2.4607488851790187e-05, 149.0, 149.0, 1.0, 9.99999999999997e-301},
        FTailCase{0.9792716286406922, 2.5, 40.5, 0.39999999999999997, 0.6},
        FTailCase{0.5823088789040742, 2.5, 40.5, 0.6, 0.4},
        FTailCase{2.317537099025183, 2.5, 40.5, 0.09999999999999999, 0.9},
        FTailCase{0.1521001919086265, 2.5, 40.5, 0.9, 0.1},
        FTailCase{7.258128932713325, 2.5, 40.5, 0.0009999999999999996, 0.999},
        FTailCase{0.0035052934545414397, 2.5, 40.5, 0.999, 0.001},
        FTailCase{25.53482514099199, 2.5, 40.5, 1.0000000000000005e-08, 0.99999999},
        FTailCase{3.4980569810602184e-07, 2.5, 40.5, 0.99999999, 1e-08},
        FTailCase{87.83437891330195, 2.5, 40.5, 9.999999999999999e-17, 0.9999999999999999},
        FTailCase{1.392601279825874e-13, 2.5, 40.5, 0.9999999999999999, 9.999999999999999e-17},
        FTailCase{495.75535868241064, 2.5, 40.5, 1.0000000000000004e-30, 1.0},
        FTailCase{8.7867200543858e-25, 2.5, 40.5, 1.0, 9.999999999999999e-31},
        FTailCase{15503.109976171721, 2.5, 40.5, 1.0000000000000008e-60, 1.0},
        FTailCase{8.786720054385799e-49, 2.5, 40.5, 1.0, 1e-60},
        FTailCase{1466160.5529984348, 2.5, 40.5, 1.000000000000001e-100, 1.0},
        FTailCase{8.786720054385799e-81, 2.5, 40.5, 1.0, 9.999999999999999e-101},
        FTailCase{127191471153.08455, 2.5, 40.5, 9.999999999999997e-201, 1.0},
        FTailCase{8.7867200543858e-161, 2.5, 40.5, 1.0, 1e-200},
        FTailCase{1.1033914023139092e+16, 2.5, 40.5, 1.0000000000000017e-300, 1.0},
        FTailCase{8.7867200543858e-241, 2.5, 40.5, 1.0, 1e-300},
        FTailCase{1.0344731140159262, 300.0, 200.0, 0.4000000000000003, 0.5999999999999998},
        FTailCase{0.9688991873918437, 300.0, 200.0, 0.6, 0.4},
        FTailCase{1.1826453512018833, 300.0, 200.0, 0.09999999999999994, 0.9},
        FTailCase{0.8490010353686894, 300.0, 200.0, 0.9, 0.09999999999999995},
        FTailCase{1.5025855435905424, 300.0, 200.0, 0.0009999999999999992, 0.999},
        FTailCase{0.6741726712706447, 300.0, 200.0, 0.999, 0.0010000000000000015},
        FTailCase{2.121817558281494, 300.0, 200.0, 1.000000000000003e-08, 0.99999999},
        FTailCase{0.4894527680853232, 300.0, 200.0, 0.99999999, 1.0000000000000022e-08},
        FTailCase{3.089311364783581, 300.0, 200.0, 9.999999999999978e-17, 0.9999999999999999},
        FTailCase{0.35055103038074004, 300.0, 200.0, 0.9999999999999999, 1.0000000000000012e-16},
        FTailCase{5.100332598143377, 300.0, 200.0, 9.999999999999962e-31, 1.0},
        FTailCase{0.22928761494056718, 300.0, 200.0, 1.0, 9.999999999999964e-31},
        FTailCase{12.071297726185989, 300.0, 200.0, 1.0000000000000007e-60, 1.0},
        FTailCase{0.11559452092785077, 300.0, 200.0, 1.0, 1.0000000000000014e-60},
        FTailCase{32.96054792167524, 300.0, 200.0, 1.0000000000000023e-100, 1.0},
        FTailCase{0.05470677610971515, 300.0, 200.0, 1.0, 9.999999999999994e-101},
        FTailCase{344.69906226825964, 300.0, 200.0, 1.000000000000001e-200, 1.0},
        FTailCase{0.010617892702382371, 300.0, 200.0, 1.0, 9.999999999999914e-201},
        FTailCase{3461.865192234353, 300.0, 200.0, 9.999999999999952e-301, 1.0},
        FTailCase{0.002240904039676204, 300.0, 200.0, 1.0, 9.99999999999993e-301}));

// The counterpart of the fUpper domain test. For valid d1 and d2 the answers are its complements:
// 0 for f at or below 0, and 1 for infinite or overflowing f.
TEST(FLowerEdges, Domain) {
    EXPECT_EQ(Distributions::fLower(0, 2, 10), 0);
    EXPECT_EQ(Distributions::fLower(-3, 2, 10), 0);
    EXPECT_EQ(Distributions::fLower(kInf, 2, 10), 1);
    // The upper tail is about 1e-770, so the lower one rounds to exactly 1. As in fUpper, the
    // product 5·1e308 overflows and must not lead to NaN.
    EXPECT_EQ(Distributions::fLower(1e308, 5, 5), 1);
    EXPECT_TRUE(std::isnan(Distributions::fLower(kNaN, 2, 10)));
    // Invalid d1 or d2 gives NaN here, unlike the 0 from fUpper for the same arguments. A caller
    // that replaces one function by the other has to adapt its error handling.
    EXPECT_TRUE(std::isnan(Distributions::fLower(2, 0, 10)));
    EXPECT_TRUE(std::isnan(Distributions::fLower(2, 3, kNaN)));
    // I_y(½, ½) = (2/π)·asin(√y): a tiny f still has a lower tail probability.
    EXPECT_TRUE(relativelyNear(Distributions::fLower(1e-20, 1, 1), 2 / M_PI * 1e-10, 1e-12));
}

// The x in the table are negative, so p is the small lower tail. Its digits would be lost on the
// positive side, where normalCDF approaches 1.
struct NormalTailCase {
    double x, p;
};

// Its rows go further into the tail than those of the NormalCdf test, and the tolerance grows with
// x instead of being set by hand for each group.
class NormalTail : public ::testing::TestWithParam<NormalTailCase> {};

// ½·erfc(−x/√2) is the lower tail itself; the upper tail at −x is the same call by symmetry.
TEST_P(NormalTail, KeepsItsDigits) {
    // The row supplies x for the tolerance as well as for the call, so a new row needs no bound of
    // its own.
    const auto& c = GetParam();
    // Rounding −x/√2 costs about x² ulps of relative accuracy in the far tail.
    const double tolerance = 1e-14 + c.x * c.x * 2.3e-16;
    // The bound follows the size of x: about 1e-14 at x = −0.25, but 1e-14 + 1372.5·2.3e-16, about
    // 3.3e-13, at x = −37.05.
    EXPECT_TRUE(relativelyNear(Distributions::normalCDF(c.x), c.p, tolerance)) << "x " << c.x;
}

// The probabilities are not round powers of ten because x was rounded to a double first. Near x =
// −30.2 half a unit in the last place of x is about 1.8e-15, and the tail changes relatively by
// |x| times that, up to 5e-14, which is the size of the excess in 1.0000000000000493e-200.
// Replacing p by a round 1e-200 would use up part of the tolerance.
INSTANTIATE_TEST_SUITE_P(Table, NormalTail,
                         ::testing::Values(NormalTailCase{-0.2533471031357998, 0.4},
                                           NormalTailCase{-1.2815515655446004, 0.10000000000000002},
                                           NormalTailCase{-3.0902323061678136, 0.0009999999999999996},
                                           NormalTailCase{-5.612001244174789, 9.99999999999998e-09},
                                           NormalTailCase{-8.222082216130435, 1.000000000000007e-16},
                                           NormalTailCase{-11.464024688443615, 1.0000000000000059e-30},
                                           NormalTailCase{-16.39727821271871, 1.0000000000000043e-60},
                                           NormalTailCase{-21.273453560965326, 9.999999999999702e-101},
                                           NormalTailCase{-30.20559417957964, 1.0000000000000493e-200},
                                           NormalTailCase{-37.0470962993612, 9.999999999999524e-301}));

// Reuses BetaCase but needs a separate fixture, otherwise its test would also run on the rows of
// the earlier table and the earlier test on these.
class IncompleteBetaTail : public ::testing::TestWithParam<BetaCase> {};

// Iₓ(a, b) for small x, with both orders of (a, b): 1 − Iₓ(a, b) is I₁₋ₓ(b, a), the same function
// with its arguments swapped, so these rows are the upper tails as well.
TEST_P(IncompleteBetaTail, KeepsItsDigits) {
    const auto& c = GetParam();
    // The relative bound also applies to results near 1e-300, so an absolute stopping rule in the
    // evaluation, or a result formed as 1 minus its complement, would be caught.
    EXPECT_TRUE(relativelyNear(StudentT::incompleteBeta(c.x, c.a, c.b), c.expected, kTailTolerance))
        << "x " << c.x << " a " << c.a << " b " << c.b;
}

// For small x the value is close to x^a/(a·B(a, b)). With a = 2 and b = 3 that is 6x², so x =
// 4.0825e-51 gives 1e-100. The rows for a = 0.3 end at 1e-60 because x shrinks with the power
// 1/0.3 of the tail: it is 1.5e-201 there, and a tail of 1e-100 would need about 1e-334, below the
// smallest positive double.
INSTANTIATE_TEST_SUITE_P(
    Table, IncompleteBetaTail,
    ::testing::Values(
        BetaCase{0.3454915028125263, 0.5, 0.5, 0.39999999999999997}, BetaCase{0.024471741852423214, 0.5, 0.5, 0.1},
        BetaCase{2.467399070916944e-06, 0.5, 0.5, 0.001}, BetaCase{2.4674011002723397e-16, 0.5, 0.5, 1e-08},
        BetaCase{2.46740110027234e-32, 0.5, 0.5, 1e-16},
        BetaCase{2.4674011002723396e-60, 0.5, 0.5, 9.999999999999999e-31},
        BetaCase{2.4674011002723398e-120, 0.5, 0.5, 1e-60}, BetaCase{2.4674011002723397e-200, 0.5, 0.5, 1e-100},
        BetaCase{0.32916650337840786, 2.0, 3.0, 0.39999999999999997}, BetaCase{0.14255931671003072, 2.0, 3.0, 0.1},
        BetaCase{0.013022947370814272, 2.0, 3.0, 0.0009999999999999998},
        BetaCase{4.082594021609241e-05, 2.0, 3.0, 1e-08}, BetaCase{4.082482915749741e-09, 2.0, 3.0, 1e-16},
        BetaCase{4.082482904638631e-16, 2.0, 3.0, 9.999999999999999e-31},
        BetaCase{4.08248290463863e-31, 2.0, 3.0, 1e-60},
        BetaCase{4.08248290463863e-51, 2.0, 3.0, 9.999999999999999e-101},
        BetaCase{4.08248290463863e-101, 2.0, 3.0, 9.999999999999998e-201},
        BetaCase{4.08248290463863e-151, 2.0, 3.0, 9.999999999999999e-301}, BetaCase{0.5554999979162326, 3.0, 2.0, 0.4},
        BetaCase{0.32046058372181835, 3.0, 2.0, 0.10000000000000002},
        BetaCase{0.06403813910283337, 3.0, 2.0, 0.0010000000000000002},
        BetaCase{0.0013576697816042279, 3.0, 2.0, 1e-08},
        BetaCase{2.9240198756874867e-06, 3.0, 2.0, 9.999999999999999e-17},
        BetaCase{6.299605249573579e-11, 3.0, 2.0, 1.0000000000000003e-30},
        BetaCase{6.299605249474366e-21, 3.0, 2.0, 1e-60},
        BetaCase{2.9240177382128663e-34, 3.0, 2.0, 1.0000000000000001e-100},
        BetaCase{1.3572088082974532e-67, 3.0, 2.0, 9.999999999999998e-201},
        BetaCase{6.299605249474366e-101, 3.0, 2.0, 1e-300}, BetaCase{0.007216759793640065, 0.3, 5.0, 0.4},
        BetaCase{6.949470607035184e-05, 0.3, 5.0, 0.09999999999999999},
        BetaCase{1.496897948269006e-11, 0.3, 5.0, 0.001}, BetaCase{3.2249688670397572e-28, 0.3, 5.0, 1e-08},
        BetaCase{6.947984801423259e-55, 0.3, 5.0, 1e-16}, BetaCase{1.49689794820005e-101, 0.3, 5.0, 1e-30},
        BetaCase{1.4968979482000371e-201, 0.3, 5.0, 1e-60}, BetaCase{0.9701366514648926, 5.0, 0.3, 0.3999999999999998},
        BetaCase{0.8271848541933153, 5.0, 0.3, 0.10000000000000003},
        BetaCase{0.37320743522247635, 5.0, 0.3, 0.0009999999999999998}, BetaCase{0.03916176663037808, 5.0, 0.3, 1e-08},
        BetaCase{0.0009881689230821762, 5.0, 0.3, 1.0000000000000001e-16},
        BetaCase{1.566322556239537e-06, 5.0, 0.3, 1.0000000000000003e-30},
        BetaCase{1.5663228424655468e-12, 5.0, 0.3, 1e-60},
        BetaCase{1.566322842465833e-20, 5.0, 0.3, 9.999999999999996e-101},
        BetaCase{1.566322842465833e-40, 5.0, 0.3, 9.999999999999998e-201},
        BetaCase{1.566322842465833e-60, 5.0, 0.3, 1e-300}, BetaCase{0.8245086125560338, 10.0, 2.0, 0.4000000000000002},
        BetaCase{0.6897565521874542, 10.0, 2.0, 0.09999999999999996},
        BetaCase{0.41335862417149766, 10.0, 2.0, 0.0010000000000000007},
        BetaCase{0.12622757908275217, 10.0, 2.0, 1.0000000000000002e-08},
        BetaCase{0.019799287139191088, 10.0, 2.0, 9.999999999999991e-17},
        BetaCase{0.0007868497450973328, 10.0, 2.0, 1e-30},
        BetaCase{7.867934984735185e-07, 10.0, 2.0, 1.0000000000000001e-60},
        BetaCase{7.867934422024e-11, 10.0, 2.0, 1.0000000000000004e-100},
        BetaCase{7.867934421967722e-21, 10.0, 2.0, 9.999999999999998e-201},
        BetaCase{7.867934421967723e-31, 10.0, 2.0, 1.0000000000000005e-300},
        BetaCase{0.12304976756338083, 2.0, 10.0, 0.39999999999999997},
        BetaCase{0.049451847170268466, 2.0, 10.0, 0.09999999999999999},
        BetaCase{0.004319630390790492, 2.0, 10.0, 0.001},
        BetaCase{1.348454273690972e-05, 2.0, 10.0, 9.999999999999999e-09},
        BetaCase{1.3483997303810296e-09, 2.0, 10.0, 1e-16}, BetaCase{1.3483997249264848e-16, 2.0, 10.0, 1e-30},
        BetaCase{1.3483997249264843e-31, 2.0, 10.0, 1.0000000000000001e-60},
        BetaCase{1.3483997249264842e-51, 2.0, 10.0, 1.0000000000000001e-100},
        BetaCase{1.3483997249264843e-101, 2.0, 10.0, 1.0000000000000001e-200},
        BetaCase{1.3483997249264841e-151, 2.0, 10.0, 1e-300},
        BetaCase{0.6122347001264795, 50.0, 30.0, 0.39999999999999986},
        BetaCase{0.5551284061590172, 50.0, 30.0, 0.0999999999999999},
        BetaCase{0.4533866077799671, 50.0, 30.0, 0.000999999999999999},
        BetaCase{0.31891064601316343, 50.0, 30.0, 9.999999999999992e-09},
        BetaCase{0.20184233671106325, 50.0, 30.0, 1.0000000000000026e-16},
        BetaCase{0.09890902838948197, 50.0, 30.0, 9.999999999999994e-31},
        BetaCase{0.023740552386555126, 50.0, 30.0, 9.999999999999985e-61},
        BetaCase{0.00371945840711263, 50.0, 30.0, 1.0000000000000024e-100},
        BetaCase{3.7116642623723e-05, 50.0, 30.0, 1.0000000000000022e-200},
        BetaCase{3.711586708437646e-07, 50.0, 30.0, 9.999999999999984e-301},
        BetaCase{0.3602772847452825, 30.0, 50.0, 0.4000000000000002},
        BetaCase{0.30649077679193915, 30.0, 50.0, 0.10000000000000009},
        BetaCase{0.22078951857309517, 30.0, 50.0, 0.0010000000000000007},
        BetaCase{0.12600582647654887, 30.0, 50.0, 1.0000000000000004e-08},
        BetaCase{0.060941884563398316, 30.0, 50.0, 1.0000000000000015e-16},
        BetaCase{0.01943876893638756, 30.0, 50.0, 9.999999999999978e-31},
        BetaCase{0.0018901789021332415, 30.0, 50.0, 9.999999999999986e-61},
        BetaCase{8.748446985631964e-05, 30.0, 50.0, 1.0000000000000007e-100},
        BetaCase{4.0601081437064815e-08, 30.0, 50.0, 1.0000000000000001e-200},
        BetaCase{1.884535141423217e-11, 30.0, 50.0, 9.999999999999984e-301},
        BetaCase{0.4384299334189383, 200.0, 250.0, 0.40000000000000024},
        BetaCase{0.4144892978161974, 200.0, 250.0, 0.10000000000000006},
        BetaCase{0.3731010660147263, 200.0, 250.0, 0.0010000000000000005},
        BetaCase{0.31763858607068124, 200.0, 250.0, 1.0000000000000058e-08},
        BetaCase{0.2639820132301653, 200.0, 250.0, 1.0000000000000022e-16},
        BetaCase{0.2040151442266477, 200.0, 250.0, 9.999999999999943e-31},
        BetaCase{0.1292777375522822, 200.0, 250.0, 9.9999999999999e-61},
        BetaCase{0.07576776970143803, 200.0, 250.0, 9.99999999999985e-101},
        BetaCase{0.022349790741998127, 200.0, 250.0, 9.999999999999881e-201},
        BetaCase{0.006931968306549369, 200.0, 250.0, 9.999999999999994e-301}));

}  // namespace distributions_test

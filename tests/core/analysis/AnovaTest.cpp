// One-way ANOVA against exact rational arithmetic for the sums of squares and F, 30-digit
// incomplete-beta p-values, and an independent quadrature of the studentized range for the
// Tukey–Kramer p-values and intervals of unbalanced groups; Holm and Levene by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/analysis/Anova.hpp"

#include "support/RelativelyNear.hpp"

namespace anova_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Four unbalanced groups (5, 4, 6 and 3 values).
const std::vector<std::vector<double>> kGroups{
    {6.2, 5.8, 7.1, 6.6, 5.9}, {7.4, 8.1, 7.9, 8.6}, {5.1, 5.6, 4.9, 6.0, 5.3, 5.5}, {6.8, 7.2, 6.5}};

struct PairReference {
    int i, j;
    double difference, t, p, bonferroni, holm, tukey, ciLow, ciHigh;
};

const PairReference kPairs[] = {
    {0, 1, -1.68, -5.507668118801569, 7.716485940573297e-05, 0.00046298915643439785, 0.0003858242970286649,
     0.0003980342133583781, -2.5665879932506264, -0.7934120067493736},
    {0, 2, 0.92, 3.3413106113443507, 0.0048470449983911605, 0.02908226999034696, 0.014028943515151264,
     0.0222404953861286, 0.11970278819364262, 1.7202972118063573},
    {0, 3, -0.5133333333333334, -1.5458410645858547, 0.14444388462185404, 0.8666633077311242, 0.14444388462185404,
     0.4383715487017188, -1.4785280869076138, 0.451861420240947},
    {1, 2, 2.6, 8.85816379777793, 4.1023550641108325e-07, 2.4614130384664995e-06, 2.4614130384664995e-06,
     2.211941152019392e-06, 1.7468803057274347, 3.4531196942725657},
    {1, 3, 1.1666666666666667, 3.359333574321726, 0.004676314505050422, 0.02805788703030253, 0.014028943515151264,
     0.02149678192935245, 0.15724183149665671, 2.1760915018366767},
    {2, 3, -1.4333333333333333, -4.457865247758546, 0.0005411684054753128, 0.003247010432851877, 0.002164673621901251,
     0.0026889300781823833, -2.3678791349433235, -0.4987875317233435},
};

void expectReferencePairs(const Stats::Anova& a) {
    ASSERT_EQ(a.pairs.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
        const auto& got = a.pairs[k];
        const auto& want = kPairs[k];
        SCOPED_TRACE(::testing::Message() << "pair " << want.i << "," << want.j);
        EXPECT_EQ(got.i, want.i);
        EXPECT_EQ(got.j, want.j);
        EXPECT_NEAR(got.difference, want.difference, 1e-12);
        EXPECT_TRUE(relativelyNear(got.t, want.t, 1e-10));
        EXPECT_TRUE(relativelyNear(got.p, want.p, 1e-9));
        EXPECT_TRUE(relativelyNear(got.bonferroni, want.bonferroni, 1e-9));
        EXPECT_TRUE(relativelyNear(got.holm, want.holm, 1e-9));
        // The studentized range quadrature is good to about 1e-8 absolute.
        EXPECT_NEAR(got.tukey, want.tukey, 2e-8);
        EXPECT_NEAR(got.ciLow, want.ciLow, 1e-6);
        EXPECT_NEAR(got.ciHigh, want.ciHigh, 1e-6);
    }
}

}  // namespace

TEST(OneWayAnova, UnbalancedGroupsMatchIndependentComputation) {
    auto a = Stats::oneWayAnova(kGroups);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->ssBetween, 16.741444444444447, 1e-11);
    EXPECT_NEAR(a->ssWithin, 2.8946666666666645, 1e-11);
    EXPECT_EQ(a->dfBetween, 3);
    EXPECT_EQ(a->dfWithin, 14);
    EXPECT_NEAR(a->msBetween, 16.741444444444447 / 3, 1e-11);
    EXPECT_NEAR(a->msWithin, 2.8946666666666645 / 14, 1e-12);
    EXPECT_TRUE(relativelyNear(a->f, 26.989892010850117, 1e-11));
    EXPECT_TRUE(relativelyNear(a->p, 4.4362235119474152e-6, 1e-9));
    expectReferencePairs(*a);
    // Medians 6.2, 8.0, 5.4 and 6.8; F of the absolute deviations from them.
    EXPECT_TRUE(relativelyNear(a->leveneF, 0.2840348881304504, 1e-10));
    EXPECT_TRUE(relativelyNear(a->leveneP, 0.83609630418562227, 1e-9));
}

TEST(OneWayAnova, GroupsWithoutFiniteValuesAreLeftOutOfTheCountAndTheIndices) {
    std::vector<std::vector<double>> groups{{kNaN, kInf}, kGroups[0], {}, kGroups[1], {kNaN}, kGroups[2], kGroups[3]};
    groups[3].push_back(kNaN);
    auto a = Stats::oneWayAnova(groups);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dfBetween, 3);
    EXPECT_EQ(a->dfWithin, 14);
    EXPECT_TRUE(relativelyNear(a->f, 26.989892010850117, 1e-11));
    expectReferencePairs(*a);
}

TEST(OneWayAnova, TwoSmallGroups) {
    auto a = Stats::oneWayAnova({{1, 2, 3}, {4, 5, 6}});
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->ssBetween, 13.5);
    EXPECT_DOUBLE_EQ(a->ssWithin, 4);
    EXPECT_EQ(a->dfBetween, 1);
    EXPECT_EQ(a->dfWithin, 4);
    EXPECT_DOUBLE_EQ(a->f, 13.5);
    ASSERT_EQ(a->pairs.size(), 1u);
    const auto& pair = a->pairs[0];
    EXPECT_DOUBLE_EQ(pair.difference, -3);
    // With two groups the t test, the F test and Tukey's test are one and the same.
    EXPECT_NEAR(pair.p, a->p, 1e-12);
    EXPECT_EQ(pair.bonferroni, pair.p);
    EXPECT_EQ(pair.holm, pair.p);
    // The quadrature of the studentized range is least accurate at small even degrees of freedom,
    // where the outer integrand has a fractional power at 0 (about 1e-6 here).
    EXPECT_NEAR(pair.tukey, pair.p, 2e-6);
    // q*/√2 is the t quantile: 2.776445 for 4 degrees of freedom.
    EXPECT_NEAR(pair.ciHigh - pair.difference, 2.7764451051977987 * std::sqrt(2.0 / 3), 2e-5);
    // Medians 2 and 5, deviations 1, 0, 1 in both: no difference in spread.
    EXPECT_EQ(a->leveneF, 0);
    EXPECT_EQ(a->leveneP, 1);
}

// Two groups 1000 apart with a spread of 1: t = −1000 with 8 degrees of freedom. Tukey's test of
// two groups is the t test, so its p-value is the t test's 1.12e-21 (mpmath.betainc at 40 digits),
// which 1 − P(Q ≤ q) rounded to 0.
TEST(OneWayAnova, FarApartGroupsKeepTheirTukeyPValue) {
    auto a = Stats::oneWayAnova({{1, 2, 3, 4, 5}, {1001, 1002, 1003, 1004, 1005}});
    ASSERT_TRUE(a);
    ASSERT_EQ(a->pairs.size(), 1u);
    const auto& pair = a->pairs[0];
    EXPECT_DOUBLE_EQ(pair.t, -1000);
    EXPECT_TRUE(relativelyNear(pair.p, 1.119967744591351e-21, 1e-11));
    EXPECT_TRUE(relativelyNear(pair.tukey, 1.119967744591351e-21, 1e-9));
}

TEST(OneWayAnova, NotEnoughGroupsOrValues) {
    EXPECT_FALSE(Stats::oneWayAnova({}));
    EXPECT_FALSE(Stats::oneWayAnova({{1, 2, 3}}));
    EXPECT_FALSE(Stats::oneWayAnova({{1, 2, 3}, {kNaN}, {}}));
    EXPECT_FALSE(Stats::oneWayAnova({{1}, {2}}));
    EXPECT_FALSE(Stats::oneWayAnova({{1}, {2}, {3}}));
    EXPECT_TRUE(Stats::oneWayAnova({{1, 2}, {2}}));
}

TEST(OneWayAnova, NoSpreadWithinGroups) {
    auto a = Stats::oneWayAnova({{2, 2, 2}, {5, 5}, {5, 5, 5}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->msWithin, 0);
    EXPECT_EQ(a->f, kInf);
    EXPECT_EQ(a->p, 0);
    ASSERT_EQ(a->pairs.size(), 3u);
    EXPECT_EQ(a->pairs[0].t, -kInf);
    EXPECT_EQ(a->pairs[0].p, 0);
    EXPECT_EQ(a->pairs[0].tukey, 0);
    EXPECT_EQ(a->pairs[0].holm, 0);
    // Equal means and no spread: no statistic, so no p-value either rather than a significant one.
    const auto& same = a->pairs[2];
    EXPECT_TRUE(std::isnan(same.t));
    EXPECT_TRUE(std::isnan(same.p));
    EXPECT_TRUE(std::isnan(same.bonferroni));
    EXPECT_TRUE(std::isnan(same.holm));
    EXPECT_TRUE(std::isnan(same.tukey));
    EXPECT_TRUE(std::isnan(a->leveneF));
    EXPECT_TRUE(std::isnan(a->leveneP));
}

TEST(OneWayAnova, NothingToCompareAtAll) {
    auto a = Stats::oneWayAnova({{3, 3}, {3, 3, 3}});
    ASSERT_TRUE(a);
    EXPECT_TRUE(std::isnan(a->f));
    EXPECT_TRUE(std::isnan(a->p));
}

// With one within-group degree of freedom the studentized range is undefined.
TEST(OneWayAnova, OneErrorDegreeOfFreedomLeavesTukeyUndefined) {
    auto a = Stats::oneWayAnova({{1, 2}, {4}});
    ASSERT_TRUE(a);
    EXPECT_EQ(a->dfWithin, 1);
    ASSERT_EQ(a->pairs.size(), 1u);
    EXPECT_FALSE(std::isnan(a->pairs[0].p));
    EXPECT_TRUE(std::isnan(a->pairs[0].tukey));
    EXPECT_TRUE(std::isnan(a->pairs[0].ciLow));
    EXPECT_TRUE(std::isnan(a->pairs[0].ciHigh));
}

TEST(OneWayAnova, HolmTakesTheRunningMaximumInTheOrderOfThePValues) {
    std::vector<double> p{0.01, 0.04, 0.03};
    auto holm = Stats::holmAdjusted(p);
    ASSERT_EQ(holm.size(), 3u);
    EXPECT_DOUBLE_EQ(holm[0], 0.03);
    EXPECT_DOUBLE_EQ(holm[1], 0.06);
    EXPECT_DOUBLE_EQ(holm[2], 0.06);

    // Five comparisons, one of them without a p-value: it still counts in the multiplier.
    std::vector<double> withTies{0.2, 0.01, 0.2, kNaN, 0.15};
    holm = Stats::holmAdjusted(withTies);
    EXPECT_DOUBLE_EQ(holm[1], 0.05);
    EXPECT_DOUBLE_EQ(holm[4], 0.6);
    EXPECT_DOUBLE_EQ(holm[0], 0.6);
    EXPECT_DOUBLE_EQ(holm[2], 0.6);
    EXPECT_TRUE(std::isnan(holm[3]));
    EXPECT_TRUE(Stats::holmAdjusted({}).empty());
}

}  // namespace anova_test

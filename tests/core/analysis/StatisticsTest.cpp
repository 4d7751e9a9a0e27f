// Descriptive statistics, their table, t tests and the F test against references computed
// independently (exact rational sums; t and F tails by numerical integration of the densities).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/analysis/Statistics.hpp"
#include "core/numerics/StatsFormat.hpp"

#include "support/RelativelyNear.hpp"

namespace statistics_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

// Both constants go into the samples as cells that must be dropped, and kInf is also an expected
// result. Infinity equals itself, so EXPECT_EQ can check it, but NaN compares unequal even to
// itself, so undefined results have to be tested with std::isnan. Functions that can refuse their
// input return an optional, which a test asserts before it reads the fields.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
using Cells = std::vector<std::optional<double>>;

// The tolerance is relative for expected values above 1 in size and absolute below that: 42.76 may
// be off by about 4.3e-8, but 0.02 by 1e-9. A tiny expected value would therefore also match zero,
// which is why the far-tail F test compares through relativelyNear instead.
void expectRel(double actual, double expected, double tol = 1e-9) {
    EXPECT_NEAR(actual, expected, tol * std::max(1.0, std::fabs(expected))) << "expected " << expected;
}

}  // namespace

TEST(StatsHelpers, MeanVarianceClean) {
    EXPECT_TRUE(std::isnan(Stats::mean({})));
    EXPECT_DOUBLE_EQ(Stats::mean(std::vector<double>{1, 2, 6}), 3);
    // One value leaves n − 1 = 0 in the divisor, so the sample variance is undefined rather than
    // 0.
    EXPECT_TRUE(std::isnan(Stats::variance(std::vector<double>{4})));
    // The deviations from the mean 3 are −2, −1 and 3, so the squares add up to 14 and 14/2 = 7.
    EXPECT_DOUBLE_EQ(Stats::variance(std::vector<double>{1, 2, 6}), 7);
    // Two passes keep the digits a one-pass formula loses to cancellation.
    EXPECT_NEAR(Stats::variance(std::vector<double>{1e9 + 1, 1e9 + 2, 1e9 + 6}), 7, 1e-6);
    // Only finite values survive, and they stay in their original order.
    EXPECT_EQ(Stats::clean(std::vector<double>{kNaN, 3, kInf, -1, -kInf}), (std::vector<double>{3, -1}));
}

TEST(StatsDescribe, TextbookSampleWithMissingCells) {
    // 2 4 4 4 5 5 7 9 among empty cells, a NaN and both infinities.
    const Cells cells{2, std::nullopt, 4, 4, kNaN, 4, 5, kInf, 5, 7, -kInf, 9, std::nullopt};
    // Of the 13 cells, two are empty, one is NaN and two are infinite. A non-finite number thus
    // counts as missing just like an empty cell, and n + missing equals the cell count.
    const auto d = Stats::describe(cells);
    EXPECT_EQ(d.n, 8);
    EXPECT_EQ(d.missing, 5);
    expectRel(d.mean, 5);
    // The squared deviations from 5 are 9, 1, 1, 1, 0, 0, 4 and 16, which sum to 32 and are
    // divided by n − 1 = 7.
    expectRel(d.variance, 32.0 / 7);
    expectRel(d.sd, 2.138089935299395);
    expectRel(d.se, 0.7559289460184544);
    // The interval is mean ± t·se with the 0.975 t quantile at 7 degrees of freedom: 2.3646 ·
    // 0.75593 = 1.7875 on either side of 5.
    expectRel(d.ciLow, 3.2125120817637915);
    expectRel(d.ciHigh, 6.7874879182362085);
    EXPECT_EQ(d.min, 2);
    // Quartiles interpolate linearly at the zero-based position (n − 1)·p of the sorted values.
    // For q1 that is 1.75, between two 4s; for the median 3.5, between 4 and 5; for q3 5.25,
    // giving 5 + 0.25·(7 − 5) = 5.5.
    EXPECT_EQ(d.q1, 4);
    EXPECT_EQ(d.median, 4.5);
    EXPECT_EQ(d.q3, 5.5);
    EXPECT_EQ(d.max, 9);
    EXPECT_EQ(d.range, 7);
    EXPECT_EQ(d.sum, 40);
    expectRel(d.cv, 42.76179870598791);
    // This is the bias-adjusted skewness. With m2 = 4 and m3 = 42/8 = 5.25 the plain ratio is
    // 5.25/8 = 0.65625, and the factor √(8·7)/6 raises it to 0.81849.
    expectRel(d.skewness, 0.8184875533567997);
    // This is the adjusted excess kurtosis. With m4 = 44.5 the plain excess is 44.5/16 − 3 =
    // −0.21875, and 7/(6·5)·(9·(−0.21875) + 6) = 0.940625. Without the adjustment even the sign
    // would differ.
    expectRel(d.kurtosis, 0.940625);
}

TEST(StatsDescribe, NegativeValuesAndFractions) {
    // The input is deliberately out of order: the quartiles are right only if the values are
    // sorted first. With five values the quartile positions are the whole numbers 1, 2 and 3, so
    // no interpolation takes place and exact comparison works.
    const auto d = Stats::describe(Cells{1.5, 2.25, 3.0, 10.0, -4.0});
    expectRel(d.mean, 2.55);
    expectRel(d.variance, 24.95);
    expectRel(d.ciLow, -3.652108563759781);
    expectRel(d.ciHigh, 8.75210856375978);
    EXPECT_EQ(d.q1, 1.5);
    EXPECT_EQ(d.median, 2.25);
    EXPECT_EQ(d.q3, 3.0);
    expectRel(d.cv, 195.88225480379887);
    expectRel(d.skewness, 0.4392796799003766);
    expectRel(d.kurtosis, 1.884331036823145);
}

TEST(StatsDescribe, OnlyEmptyCells) {
    const auto d = Stats::describe(Cells{std::nullopt, kNaN, std::nullopt});
    EXPECT_EQ(d.n, 0);
    EXPECT_EQ(d.missing, 3);
    // The sum of no values is 0, a defined result, while the statistics in the loop below have no
    // meaning without data.
    EXPECT_EQ(d.sum, 0);
    for (double v : {d.mean, d.sd, d.se, d.ciLow, d.ciHigh, d.min, d.q1, d.median, d.q3, d.max, d.range, d.variance,
                     d.cv, d.skewness, d.kurtosis})
        EXPECT_TRUE(std::isnan(v));
}

TEST(StatsDescribe, OneValue) {
    const auto d = Stats::describe(Cells{std::nullopt, 7.5});
    EXPECT_EQ(d.n, 1);
    EXPECT_EQ(d.missing, 1);
    // A single value is its own mean, extremes, quartiles and sum. The range is a true 0, but
    // everything that needs a spread estimate divides by n − 1 = 0 and stays undefined.
    for (double v : {d.mean, d.min, d.q1, d.median, d.q3, d.max, d.sum}) EXPECT_EQ(v, 7.5);
    EXPECT_EQ(d.range, 0);
    for (double v : {d.sd, d.se, d.ciLow, d.ciHigh, d.variance, d.cv, d.skewness, d.kurtosis})
        EXPECT_TRUE(std::isnan(v));
}

TEST(StatsDescribe, ShapeNeedsEnoughDistinctValues) {
    // The adjusted skewness divides by n − 2 and the adjusted kurtosis also by n − 3, so they need
    // at least three and four values. Two values can give neither.
    const auto two = Stats::describe(Cells{1, 3});
    EXPECT_TRUE(std::isnan(two.skewness));
    EXPECT_TRUE(std::isnan(two.kurtosis));
    // 1, 2, 6: m2 = 14/3, S3 = −8 − 1 + 27 = 18 → G1 = (18/3)/(14/3)^1.5·√6.
    const auto three = Stats::describe(Cells{1, 2, 6});
    // The trailing √6 is the adjustment √(n(n − 1))/(n − 2) for n = 3, and 18/3 is the third
    // central moment.
    expectRel(three.skewness, (18.0 / 3) / std::pow(14.0 / 3, 1.5) * std::sqrt(6.0));
    EXPECT_TRUE(std::isnan(three.kurtosis));
    // An inexact mean leaves rounding noise in the deviations of equal values.
    const auto equal = Stats::describe(Cells{0.1, 0.1, 0.1, 0.1, 0.1});
    // Dividing rounding noise by rounding noise would give an arbitrary finite shape, so equal
    // values must yield NaN even when their computed deviations are not exactly 0.
    EXPECT_TRUE(std::isnan(equal.skewness));
    EXPECT_TRUE(std::isnan(equal.kurtosis));
}

TEST(StatsDescribe, QuartilesOfOneToFourAndZeroMean) {
    const auto d = Stats::describe(Cells{4, 2, 3, 1});
    // The sorted position is 3·0.25 = 0.75, so q1 = 1 + 0.75·(2 − 1) = 1.75. By symmetry q3 lies
    // at 2.25 and is 3.25.
    EXPECT_EQ(d.q1, 1.75);
    EXPECT_EQ(d.median, 2.5);
    EXPECT_EQ(d.q3, 3.25);
    // The deviations ±0.5 and ±1.5 are exact in binary and their cubes cancel completely, so an
    // exact comparison with 0 holds.
    EXPECT_EQ(d.skewness, 0);
    expectRel(d.kurtosis, -1.2);
    // The coefficient of variation divides by the mean, so a zero mean makes it undefined, not
    // infinite.
    EXPECT_TRUE(std::isnan(Stats::describe(Cells{-1, 0, 1}).cv));
}

TEST(StatsDescriptiveTable, TextsAndLayout) {
    // The second column has one empty cell and no values. It shows that counts and the sum still
    // print as numbers when every other statistic turns into a dash.
    const auto table = Stats::descriptiveTable({{"Dose", {1, 2, std::nullopt, 3, 4}}, {"Empty", {std::nullopt}}});
    EXPECT_EQ(table.title, "Descriptive Statistics");
    EXPECT_EQ(table.header, (std::vector<std::string>{"Statistic", "Dose", "Empty"}));
    EXPECT_TRUE(table.notes.empty());
    // The literal fixes the order of the rows as well as their texts. Values carry six significant
    // digits without trailing zeros, so 1.2909944 prints as 1.29099 and the mean as 2.5. Other
    // tests index rows by this order.
    const std::vector<std::vector<std::string>> expected{
        {"N", "4", "0"},
        {"Missing", "1", "1"},
        {"Mean", "2.5", "—"},
        {"SD", "1.29099", "—"},
        {"SE of mean", "0.645497", "—"},
        {"95% CI lower", "0.44574", "—"},
        {"95% CI upper", "4.55426", "—"},
        {"Minimum", "1", "—"},
        {"Q1 (25%)", "1.75", "—"},
        {"Median", "2.5", "—"},
        {"Q3 (75%)", "3.25", "—"},
        {"Maximum", "4", "—"},
        {"Range", "3", "—"},
        {"Sum", "10", "0"},
        {"Variance", "1.66667", "—"},
        {"CV (%)", "51.6398", "—"},
        {"Skewness", "0", "—"},
        {"Kurtosis (excess)", "-1.2", "—"},
    };
    EXPECT_EQ(table.rows, expected);
}

TEST(StatsDescriptiveTable, ExponentFormsAndNoColumns) {
    const auto table = Stats::descriptiveTable({{"Tiny", {1.5e-5, 1.5e-5}}, {"Huge", {2e6}}});
    // Very small and very large values switch to an exponent form with five decimals, and here the
    // trailing zeros stay.
    EXPECT_EQ(table.rows[2], (std::vector<std::string>{"Mean", "1.50000e-05", "2.00000e+06"}));
    // An exact zero keeps the plain form. Both columns have range 0: one holds two equal values,
    // the other a single value.
    EXPECT_EQ(table.rows[12], (std::vector<std::string>{"Range", "0", "0"}));
    // Without columns the 18 label rows remain. The size is asserted first so that the index 17
    // below cannot run past the end.
    const auto none = Stats::descriptiveTable({});
    EXPECT_EQ(none.header, std::vector<std::string>{"Statistic"});
    ASSERT_EQ(none.rows.size(), 18u);
    EXPECT_EQ(none.rows[17], std::vector<std::string>{"Kurtosis (excess)"});
}

namespace {

// One reference case. The run member is a plain function pointer, so the lambdas in the table must
// capture nothing and have to build their data inside or use the namespace-level samples. The name
// ends up in the test name, so it must be unique and use only letters, digits or underscores.
struct TCase {
    const char* name;
    std::optional<Stats::TTest> (*run)();
    // The table fills these by position, so their order must match its rows. The interval belongs
    // to the mean difference.
    double t, dof, p, difference, ciLow, ciHigh;
};

// Two samples of 15 values each, shared by the Welch and the pooled case. With equal sizes both
// methods have the same standard error, hence the same t of −2.4554; only the degrees of freedom
// (24.99 against 28), and with them p and the interval, differ.
const std::vector<double> kA{27.5, 21.0, 19.0, 23.6, 17.0, 17.9, 16.9, 20.1, 21.9, 22.6, 23.1, 19.6, 19.0, 21.7, 21.4};
const std::vector<double> kB{27.1, 22.0, 20.8, 23.4, 23.4, 23.5, 25.8, 22.0, 24.8, 20.2, 21.9, 22.1, 22.9, 20.5, 24.4};

const TCase kTCases[] = {
    {"WelchTextbook", [] { return Stats::twoSampleT(kA, kB, false); }, -2.455356398286005, 24.988529290231416,
     0.021378001462861396, -2.1666666666666665, -3.984096267140936, -0.34923706619239714},
    {"PooledTextbook", [] { return Stats::twoSampleT(kA, kB, true); }, -2.455356398286005, 28, 0.020544522734126436,
     -2.1666666666666665, -3.9742313350739336, -0.35910199825939926},
    // Hand check: s² = 7/3 and 6.25, w = 7/9 and 25/16, dof = 2.34028²/(0.302469 + 0.813802) = 4.90642.
    {"WelchSmall",
     [] {
         // The NaN and the infinity are dropped, leaving 1, 2, 4 and 3, 5, 6, 9, the same values
         // as in the pooled case below.
         return Stats::twoSampleT(std::vector<double>{1, 2, kNaN, 4}, std::vector<double>{3, 5, 6, kInf, 9}, false);
     },
     -2.2334123138816575, 4.906424158638268, 0.07686104064632415, -3.4166666666666665, -7.371799993389908,
     0.5384666600565753},
    {"PooledThreeAndFour",
     [] {
         // The pooled variance is (2·7/3 + 3·6.25)/5 = 4.68333. Times 1/3 + 1/4 and under the root
         // it gives a standard error of 1.65286, and −3.41667/1.65286 = −2.0671.
         return Stats::twoSampleT(std::vector<double>{1, 2, 4}, std::vector<double>{3, 5, 6, 9}, true);
     },
     -2.067124712129309, 5, 0.09358118954770733, -3.4166666666666665, -7.665477210230762, 0.8321438768974292},
    {"OneSample",
     [] {
         // The mean is 37.3/7 = 5.32857, so the reported difference from 5 is 0.32857. The
         // interval is around that difference, not around the mean.
         return Stats::oneSampleT(std::vector<double>{5.1, 4.9, 5.6, 5.8, 6.0, 5.2, 4.7}, 5.0);
     },
     1.8033438885381428, 6, 0.12138895896954482, 0.32857142857142857, -0.11725885794746033, 0.7744017150903175},
    // Rows with an empty or non-finite entry are dropped pairwise; the longer column's tail too.
    {"PairedDropsRows",
     [] {
         // Rows 2 and 5 lack a usable value in a, and the eighth value of a has no partner. The
         // remaining differences 0.5, 1, 0.5, −0.5 and 2 average 0.7 and leave 4 degrees of
         // freedom. Cleaning each column on its own would pair the wrong rows.
         const Cells a{1.0, 3.0, std::nullopt, 4.5, 2.0, kNaN, 6.0, 8.0};
         const Cells b{0.5, 2.0, 1.0, 4.0, 2.5, 3.0, 4.0};
         return Stats::pairedT(a, b);
     },
     1.7232808737106582, 4, 0.1599347988374188, 0.7, -0.42779733314952373, 1.8277973331495236},
};

class StatsTTest : public testing::TestWithParam<TCase> {};

}  // namespace

TEST_P(StatsTTest, MatchesReference) {
    const TCase& c = GetParam();
    const auto r = c.run();
    // The assertion ends the test on an empty optional, because the lines below dereference it.
    ASSERT_TRUE(r);
    expectRel(r->t, c.t);
    expectRel(r->dof, c.dof);
    // The p-value and the interval ends go through a t tail or quantile and get a wider tolerance
    // than the plain arithmetic above.
    expectRel(r->p, c.p, 1e-8);
    expectRel(r->meanDifference, c.difference);
    expectRel(r->ciLow, c.ciLow, 1e-8);
    expectRel(r->ciHigh, c.ciHigh, 1e-8);
}

INSTANTIATE_TEST_SUITE_P(References, StatsTTest, testing::ValuesIn(kTCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each sample needs two usable values, counted after cleaning, so {1, NaN} and {3, infinity} both
// count as one. In the paired case only the first row is complete on both sides.
TEST(StatsTTestEdges, TooFewValues) {
    EXPECT_FALSE(Stats::oneSampleT(std::vector<double>{1, kNaN}, 0));
    EXPECT_FALSE(Stats::twoSampleT(std::vector<double>{1, 2}, std::vector<double>{3, kInf}, true));
    EXPECT_FALSE(Stats::twoSampleT(std::vector<double>{1}, std::vector<double>{3, 4}, false));
    EXPECT_FALSE(Stats::pairedT(Cells{1, std::nullopt, 3}, Cells{2, 5, std::nullopt}));
}

TEST(StatsTTestEdges, ZeroStandardError) {
    // The values have no spread but differ from the hypothesis: t = 1/0 is infinite, p is 0 and
    // the interval shrinks to the difference 1.
    const auto r = Stats::oneSampleT(std::vector<double>{5, 5, 5}, 4);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->t, kInf);
    EXPECT_EQ(r->p, 0);
    EXPECT_EQ(r->dof, 2);
    EXPECT_EQ(r->ciLow, 1);
    EXPECT_EQ(r->ciHigh, 1);
}

TEST(StatsTTestEdges, UndefinedStatisticHasNoPValue) {
    // 0/0: identical columns are no evidence of a difference, so p must not read as significant.
    const auto paired = Stats::pairedT(Cells{1, 2, 3}, Cells{1, 2, 3});
    // An undefined t does not refuse the test: the result is present and carries NaN, unlike the
    // empty result for too few values.
    ASSERT_TRUE(paired);
    EXPECT_TRUE(std::isnan(paired->t));
    EXPECT_TRUE(std::isnan(paired->p));
    const auto one = Stats::oneSampleT(std::vector<double>{3, 3, 3}, 3);
    ASSERT_TRUE(one);
    EXPECT_TRUE(std::isnan(one->p));
    const auto pooled = Stats::twoSampleT(std::vector<double>{2, 2}, std::vector<double>{2, 2, 2}, true);
    ASSERT_TRUE(pooled);
    EXPECT_TRUE(std::isnan(pooled->p));
}

TEST(StatsFTest, MatchesReference) {
    // Both ways round: f below 1 and f far above 1; the two-sided p doubles the nearer tail.
    const auto low =
        Stats::varianceFTest(std::vector<double>{1, 2, 4, 7, 3}, std::vector<double>{3, 5, 6, 9, 4, 4.5, 5.5});
    ASSERT_TRUE(low);
    // f is the first variance over the second: 5.3/3.65476 = 1.45016, with 4 and 6 degrees of
    // freedom.
    expectRel(low->f, 1.4501628664495114);
    expectRel(low->p, 0.6505511058090552, 1e-8);
    const auto high =
        Stats::varianceFTest(std::vector<double>{10, 2, 14, 7, 3, kNaN}, std::vector<double>{3, 5, 6, 5, 4, 4.5, 5.5});
    ASSERT_TRUE(high);
    // The NaN is dropped, leaving variances of 24.7 and 0.988095.
    expectRel(high->f, 24.997590361445784);
    expectRel(high->p, 0.0013896423616783782, 1e-7);
    const auto swapped =
        Stats::varianceFTest(std::vector<double>{3, 5, 6, 5, 4, 4.5, 5.5}, std::vector<double>{10, 2, 14, 7, 3});
    ASSERT_TRUE(swapped);
    // Swapping the samples inverts f and exchanges the degrees of freedom, while the two-sided p
    // stays the same.
    expectRel(swapped->f, 1 / 24.997590361445784);
    expectRel(swapped->p, 0.0013896423616783782, 1e-7);
}

TEST(StatsFTest, DegenerateVariances) {
    EXPECT_FALSE(Stats::varianceFTest(std::vector<double>{1}, std::vector<double>{1, 2}));
    // Both variances are 0, so f is 0/0 and neither f nor p is defined. If only one is 0, f is
    // infinite or 0 and p is 0, as the cases below expect.
    const auto constant = Stats::varianceFTest(std::vector<double>{2, 2, 2}, std::vector<double>{5, 5});
    ASSERT_TRUE(constant);
    EXPECT_TRUE(std::isnan(constant->f));
    EXPECT_TRUE(std::isnan(constant->p));
    const auto infinite = Stats::varianceFTest(std::vector<double>{1, 2, 3}, std::vector<double>{5, 5});
    ASSERT_TRUE(infinite);
    EXPECT_EQ(infinite->f, kInf);
    EXPECT_EQ(infinite->p, 0);
    const auto zero = Stats::varianceFTest(std::vector<double>{5, 5}, std::vector<double>{1, 2, 3});
    ASSERT_TRUE(zero);
    EXPECT_EQ(zero->f, 0);
    EXPECT_EQ(zero->p, 0);
}

// Fisher's iris data, all 150 flowers: sepal width against petal length, f = 0.0609636 with 149
// and 149 degrees of freedom. The p-value doubles a lower tail of 1.2e-51, which 1 − (upper tail)
// rounded to 0. Reference: 2·I_x(74.5, 74.5) with x = f/(1 + f), f exact from the decimal data, by
// mpmath.betainc at 50 digits.
TEST(StatsFTest, FarLowerTailKeepsItsDigits) {
    // The F test uses only the variance of each column, so the order of the values and their
    // pairing by flower have no effect on the result.
    const std::vector<double> sepalWidth{
        3.5, 3.0, 3.2, 3.1, 3.6, 3.9, 3.4, 3.4, 2.9, 3.1, 3.7, 3.4, 3.0, 3.0, 4.0, 4.4, 3.9, 3.5, 3.8, 3.8, 3.4, 3.7,
        3.6, 3.3, 3.4, 3.0, 3.4, 3.5, 3.4, 3.2, 3.1, 3.4, 4.1, 4.2, 3.1, 3.2, 3.5, 3.6, 3.0, 3.4, 3.5, 2.3, 3.2, 3.5,
        3.8, 3.0, 3.8, 3.2, 3.7, 3.3, 3.2, 3.2, 3.1, 2.3, 2.8, 2.8, 3.3, 2.4, 2.9, 2.7, 2.0, 3.0, 2.2, 2.9, 2.9, 3.1,
        3.0, 2.7, 2.2, 2.5, 3.2, 2.8, 2.5, 2.8, 2.9, 3.0, 2.8, 3.0, 2.9, 2.6, 2.4, 2.4, 2.7, 2.7, 3.0, 3.4, 3.1, 2.3,
        3.0, 2.5, 2.6, 3.0, 2.6, 2.3, 2.7, 3.0, 2.9, 2.9, 2.5, 2.8, 3.3, 2.7, 3.0, 2.9, 3.0, 3.0, 2.5, 2.9, 2.5, 3.6,
        3.2, 2.7, 3.0, 2.5, 2.8, 3.2, 3.0, 3.8, 2.6, 2.2, 3.2, 2.8, 2.8, 2.7, 3.3, 3.2, 2.8, 3.0, 2.8, 3.0, 2.8, 3.8,
        2.8, 2.8, 2.6, 3.0, 3.4, 3.1, 3.0, 3.1, 3.1, 3.1, 2.7, 3.2, 3.3, 3.0, 2.5, 3.0, 3.4, 3.0};
    const std::vector<double> petalLength{
        1.4, 1.4, 1.3, 1.5, 1.4, 1.7, 1.4, 1.5, 1.4, 1.5, 1.5, 1.6, 1.4, 1.1, 1.2, 1.5, 1.3, 1.4, 1.7, 1.5, 1.7, 1.5,
        1.0, 1.7, 1.9, 1.6, 1.6, 1.5, 1.4, 1.6, 1.6, 1.5, 1.5, 1.4, 1.5, 1.2, 1.3, 1.4, 1.3, 1.5, 1.3, 1.3, 1.3, 1.6,
        1.9, 1.4, 1.6, 1.4, 1.5, 1.4, 4.7, 4.5, 4.9, 4.0, 4.6, 4.5, 4.7, 3.3, 4.6, 3.9, 3.5, 4.2, 4.0, 4.7, 3.6, 4.4,
        4.5, 4.1, 4.5, 3.9, 4.8, 4.0, 4.9, 4.7, 4.3, 4.4, 4.8, 5.0, 4.5, 3.5, 3.8, 3.7, 3.9, 5.1, 4.5, 4.5, 4.7, 4.4,
        4.1, 4.0, 4.4, 4.6, 4.0, 3.3, 4.2, 4.2, 4.2, 4.3, 3.0, 4.1, 6.0, 5.1, 5.9, 5.6, 5.8, 6.6, 4.5, 6.3, 5.8, 6.1,
        5.1, 5.3, 5.5, 5.0, 5.1, 5.3, 5.5, 6.7, 6.9, 5.0, 5.7, 4.9, 6.7, 4.9, 5.7, 6.0, 4.8, 4.9, 5.6, 5.8, 6.1, 6.4,
        5.6, 5.1, 5.6, 6.1, 5.6, 5.5, 4.8, 5.4, 5.6, 5.1, 5.1, 5.9, 5.7, 5.2, 5.0, 5.2, 5.4, 5.1};
    const auto low = Stats::varianceFTest(sepalWidth, petalLength);
    ASSERT_TRUE(low);
    EXPECT_TRUE(relativelyNear(low->f, 0.060963568508923555, 1e-13));
    // The tolerance must be relative here: against 2.4e-51 an absolute one would also accept 0.
    EXPECT_TRUE(relativelyNear(low->p, 2.3915911507382736e-51, 1e-11));
    // The text keeps four significant digits even this far out instead of rounding to zero.
    EXPECT_EQ(Stats::pFmt(low->p), "2.392e-51");
    // The other way round the same p comes from the upper tail.
    const auto high = Stats::varianceFTest(petalLength, sepalWidth);
    ASSERT_TRUE(high);
    EXPECT_TRUE(relativelyNear(high->p, 2.3915911507382736e-51, 1e-11));
}

}  // namespace statistics_test

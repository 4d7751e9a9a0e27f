// Histogram bins, automatic bin counts, the shared quantile and the distribution curves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "core/analysis/Histogram.hpp"

namespace histogram_test {

using namespace lumetrax;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The difference kMax − (−kMax) overflows to infinity, which is how the tests below build a spread
// that no double can hold.
constexpr double kMax = std::numeric_limits<double>::max();

// Multiplies the index rather than adding the step repeatedly, so rounding errors do not pile up
// from value to value. The edge test below depends on this difference. An n of zero or less gives
// an empty vector.
std::vector<double> range(int n, double from = 0, double step = 1) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(from + step * i);
    return v;
}

// The 64-bit start value makes std::accumulate add in 64 bits, because the sum takes its type from
// that argument.
std::int64_t total(const Histogram::Bins& b) {
    return std::accumulate(b.counts.begin(), b.counts.end(), std::int64_t{0});
}

}  // namespace

TEST(HistogramDistribution, NamesAndOrder) {
    const auto all = allCases<Histogram::Distribution>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(enumString(all[0]), "none");
    EXPECT_EQ(enumString(all[1]), "normal");
    EXPECT_EQ(enumString(all[2]), "logNormal");
    EXPECT_EQ(enumFromString<Histogram::Distribution>("logNormal"), Histogram::Distribution::logNormal);
    // The lookup distinguishes case, so a name written with a small n matches nothing.
    EXPECT_FALSE(enumFromString<Histogram::Distribution>("lognormal"));
}

namespace {
// The samples must be in ascending order, and q is a fraction from 0 to 1.
struct QuantileCase {
    std::vector<double> sorted;
    double q, expected;
};
class HistogramQuantile : public testing::TestWithParam<QuantileCase> {};
}  // namespace

// The quantile sits at position q·(n − 1) among the sorted values and is interpolated between its
// neighbours. For {1, 2, 3, 4} and q = 0.25 the position is 0.75, giving 1 + 0.75·1 = 1.75; for
// {−3, 10} and q = 0.1 it gives −3 + 0.1·13 = −1.7. An empty sample gives 0 and a single value
// gives itself.
TEST_P(HistogramQuantile, LinearBetweenOrderStatistics) {
    EXPECT_DOUBLE_EQ(Histogram::quantile(GetParam().sorted, GetParam().q), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, HistogramQuantile,
                         testing::Values(QuantileCase{{}, 0.5, 0}, QuantileCase{{7}, 0.25, 7},
                                         QuantileCase{{1, 2, 3, 4}, 0.25, 1.75}, QuantileCase{{1, 2, 3, 4}, 0.5, 2.5},
                                         QuantileCase{{1, 2, 3, 4}, 0.75, 3.25}, QuantileCase{{1, 2, 3, 4}, 0, 1},
                                         QuantileCase{{1, 2, 3, 4}, 1, 4}, QuantileCase{{-3, 10}, 0.1, -1.7},
                                         QuantileCase{range(100), 0.25, 24.75}, QuantileCase{range(100), 0.75, 74.25}));

TEST(HistogramAutoCount, FreedmanDiaconisSturgesAndClamp) {
    EXPECT_EQ(Histogram::autoBinCount(range(100)), 5);  // IQR 49.5, h = 99/100^(1/3) = 21.33, ⌈99/21.33⌉ = 5
    EXPECT_EQ(Histogram::autoBinCount({}), 1);
    EXPECT_EQ(Histogram::autoBinCount(std::vector<double>{3}), 1);
    // The NaN is dropped first, which leaves three equal values without a spread and so one bin.
    EXPECT_EQ(Histogram::autoBinCount(std::vector<double>{3, 3, 3, kNaN}), 1);
    // IQR 0 with a spread: Sturges ⌈log₂ 11 + 1⌉ = 5.
    std::vector<double> flat(10, 1.0);
    // With eleven values the quartiles sit at positions 2.5 and 7.5, both among the ones, so the
    // IQR is 0 although the spread is 1.
    flat.push_back(2);
    EXPECT_EQ(Histogram::autoBinCount(flat), 5);
    // A tight cluster and a far outlier: ⌈10⁶/(2·IQR·n^(−1/3))⌉ is far above the clamp.
    std::vector<double> cluster = range(1000, 0, 1e-6);
    // The IQR is about 5·10⁻⁴ for n = 1001, so the bin width is near 10⁻⁴ and the unclamped count
    // near 10¹⁰.
    cluster.push_back(1e6);
    EXPECT_EQ(Histogram::autoBinCount(cluster), 200);
    EXPECT_EQ(Histogram::autoBinCount(std::vector<double>{-kMax, 0, 0, 0, kMax}), 4);  // IQR 0: Sturges ⌈log₂ 5 + 1⌉
    // The quartiles are −kMax and kMax, so both the spread and the IQR overflow. Their quotient,
    // infinity over infinity, is NaN, for which the count falls back to 1.
    EXPECT_EQ(Histogram::autoBinCount(std::vector<double>{-kMax, -kMax, kMax, kMax}), 1);
}

// The automatic count of 5 is a target for the width: 99/5 = 19.8, and the expected width is the
// rounder 20. The edges then run to 100, past the largest value 99.
TEST(HistogramBin, HundredValuesAutomatic) {
    const auto b = Histogram::bin(range(100));
    EXPECT_EQ(b.edges, (std::vector<double>{0, 20, 40, 60, 80, 100}));
    EXPECT_EQ(b.counts, (std::vector<std::int64_t>{20, 20, 20, 20, 20}));
    EXPECT_EQ(b.centers(), (std::vector<double>{10, 30, 50, 70, 90}));
    EXPECT_EQ(b.width(), 20);
}

// A zero spread must still give a bin of positive width. The lower edge is the value itself, and
// the width follows the magnitude: 1 at 5, but 5 at 40.
TEST(HistogramBin, EqualValues) {
    const auto fives = Histogram::bin(std::vector<double>(7, 5.0));
    EXPECT_EQ(fives.edges, (std::vector<double>{5, 6}));
    EXPECT_EQ(fives.counts, std::vector<std::int64_t>{7});
    const auto forties = Histogram::bin(std::vector<double>(3, 40.0));
    EXPECT_EQ(forties.edges, (std::vector<double>{40, 45}));
    EXPECT_EQ(forties.counts, std::vector<std::int64_t>{3});
}

// A value on an edge belongs to the bin above it, so a maximum that meets an edge needs one more
// bin. With target 4 the width is 1 and 4 goes into a fifth bin from 4 to 5; with target 2 the
// width is 2 and both fours go into the bin from 4 to 6.
TEST(HistogramBin, ValuesOnEdgesGoUpAndTheMaximumStays) {
    const auto ones = Histogram::bin(std::vector<double>{0, 1, 2, 3, 4}, 4);
    EXPECT_EQ(ones.edges, (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(ones.counts, (std::vector<std::int64_t>{1, 1, 1, 1, 1}));
    const auto twos = Histogram::bin(std::vector<double>{0, 1, 2, 3, 4, 4}, 2);
    EXPECT_EQ(twos.edges, (std::vector<double>{0, 2, 4, 6}));
    EXPECT_EQ(twos.counts, (std::vector<std::int64_t>{2, 2, 2}));
}

TEST(HistogramBin, EdgesAreRunningSumsOfTheWidth) {
    const auto b = Histogram::bin(range(11, 0, 0.1), 10);
    ASSERT_EQ(b.width(), 0.1);
    double e = 0;
    // Repeats the same additions, so the edges can be compared exactly. Computing i·0.1 would not
    // do: eight additions give 0.7999999999999999, while 8·0.1 is 0.8.
    for (std::size_t i = 0; i < b.edges.size(); ++i, e += 0.1) EXPECT_EQ(b.edges[i], e) << i;
    // Ten additions of 0.1 reach 0.9999999999999999, just below the largest sample 1.0, so a
    // further edge is needed or that sample would fall outside the bins.
    EXPECT_GT(b.edges.back(), 1.0);
    EXPECT_EQ(total(b), 11);
}

TEST(HistogramBin, NonFiniteValuesIgnored) {
    const auto b = Histogram::bin(std::vector<double>{kNaN, 1, kInf, 2, -kInf, 3}, 2);
    EXPECT_EQ(total(b), 3);
    EXPECT_EQ(b.edges.front(), 1);
    // Input without a finite value gives one empty bin from 0 to 1, the same result as empty
    // input.
    const auto none = Histogram::bin(std::vector<double>{kNaN, kInf});
    EXPECT_EQ(none.edges, (std::vector<double>{0, 1}));
    EXPECT_EQ(none.counts, std::vector<std::int64_t>{0});
    EXPECT_EQ(Histogram::bin({}), none);
}

TEST(HistogramBin, CountsThatAreNotUsable) {
    // No count below one bin's target; a stored count far too large is bounded.
    EXPECT_EQ(Histogram::bin(range(100), 0), Histogram::bin(range(100), 1));
    EXPECT_EQ(Histogram::bin(range(100), -5), Histogram::bin(range(100), 1));
    // One 64-bit counter for each of 2^60 bins would take 2^63 bytes, so the request has to be
    // bounded before anything is allocated.
    const auto huge = Histogram::bin(range(100), std::int64_t{1} << 60);
    // The bound leaves room above maxBinCount because a count is a target that the result can
    // exceed, as target 4 giving five bins shows above.
    EXPECT_LE(huge.counts.size(), 4 * static_cast<std::size_t>(Histogram::maxBinCount));
    EXPECT_EQ(total(huge), 100);
}

// Refusal looks different from having no data: edges and counts are both empty, whereas empty
// input gives one bin with a count of 0. Without edges, width() still returns 1.
TEST(HistogramBin, SpreadBeyondTheLargestDoubleIsRefused) {
    const auto b = Histogram::bin(std::vector<double>{-kMax, kMax});
    EXPECT_TRUE(b.edges.empty());
    EXPECT_TRUE(b.counts.empty());
    EXPECT_TRUE(b.centers().empty());
    EXPECT_EQ(b.width(), 1);
    // Equal values whose upper edge would lie beyond the largest double.
    EXPECT_TRUE(Histogram::bin(std::vector<double>(3, 1.7e308)).edges.empty());
}

namespace {
// Samples whose width may fall below the spacing of the doubles at their magnitude.
struct HardCase {
    const char* name;
    // The samples run from offset to offset + span; a span of 0 makes them all equal.
    double offset, span;
    // Without a value, the bin count is chosen automatically.
    std::optional<std::int64_t> count;
};
class HistogramBinTerminates : public testing::TestWithParam<HardCase> {};
}  // namespace

TEST_P(HistogramBinTerminates, EveryValueCountedOnAscendingEdges) {
    const HardCase& c = GetParam();
    std::vector<double> v;
    // 7919 shares no factor with 1000, so the remainder visits 0 to 999 once each in shuffled
    // order. Dividing by 999 maps them to 0 through 1, and both ends of the span occur.
    for (int i = 0; i < 1000; ++i) v.push_back(c.offset + c.span * (((i * 7919) % 1000) / 999.0));
    const auto b = Histogram::bin(v, c.count);
    ASSERT_GE(b.edges.size(), 2u);
    ASSERT_EQ(b.counts.size() + 1, b.edges.size());
    EXPECT_EQ(total(b), 1000);
    // Strict order fails if the width is below the spacing of the doubles, as adding it may then
    // leave an edge unchanged. Near 10⁹ that spacing is about 1.2·10⁻⁷, while a span of 10⁻⁶ in 30
    // bins asks for a width of 3.3·10⁻⁸.
    for (std::size_t i = 1; i < b.edges.size(); ++i) ASSERT_LT(b.edges[i - 1], b.edges[i]) << i;
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    EXPECT_LE(b.edges.front(), *lo);
    EXPECT_GE(b.edges.back(), *hi);
    // Edges keep an even step (within an eighth of a bin, the rounding allowed at the resolution).
    for (std::size_t i = 1; i < b.edges.size(); ++i)
        EXPECT_NEAR(b.edges[i] - b.edges[i - 1], b.width(), 0.13 * b.width()) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistogramBinTerminates,
    testing::Values(HardCase{"GigaWithMicroSpan", 1e9, 1e-6, 30}, HardCase{"GigaWithMilliSpan", 1e9, 1e-3, 30},
                    HardCase{"GigaWithMicroSpanAuto", 1e9, 1e-6, std::nullopt}, HardCase{"EqualGiga", 1e9, 0, 200},
                    HardCase{"EqualLarge", 1e300, 0, std::nullopt}, HardCase{"EqualLargeManyBins", 3e300, 0, 100000},
                    HardCase{"NegativeHuge", -1e300, 1e285, 10}, HardCase{"Subnormal", 1e-310, 1e-320, 20},
                    HardCase{"Ordinary", -3, 7, 12}, HardCase{"NearLargest", 1e308, 5e307, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HistogramFit, EstimatesAndCurves) {
    const std::vector<double> v{1, kNaN, 2, 4, kInf, 8};
    // The NaN and the infinity are left out, so n is 4 and the mean is 15/4. The standard
    // deviation divides by n − 1: √(28.75/3) ≈ 3.0957.
    const auto f = Histogram::fit(v);
    EXPECT_EQ(f.n, 4);
    EXPECT_DOUBLE_EQ(f.mean, 3.75);
    EXPECT_NEAR(f.sd, 3.095695936834452, 1e-12);
    EXPECT_NEAR(f.mu, 1.0397207708399179, 1e-12);     // 1.5·ln 2
    EXPECT_NEAR(f.sigma, 0.8948491622597645, 1e-12);  // ln 2·√(5/3)
    // The curve is the density scaled by n times the bin width, to match the counts. Here the
    // density at 3 is about 0.12514, and 4·0.5 times that gives 0.25029.
    EXPECT_NEAR(*Histogram::curve(Histogram::Distribution::normal, f, 0.5, 3), 0.25028577398432167, 1e-12);
    EXPECT_NEAR(*Histogram::curve(Histogram::Distribution::logNormal, f, 0.5, 3), 0.29657085416617407, 1e-12);
    // Below zero the log-normal curve has the value 0, which differs from the missing value that
    // Distribution::none gives.
    EXPECT_EQ(Histogram::curve(Histogram::Distribution::logNormal, f, 0.5, -1), 0.0);
    EXPECT_FALSE(Histogram::curve(Histogram::Distribution::none, f, 0.5, 3));
}

TEST(HistogramFit, DegenerateEstimates) {
    const auto one = Histogram::fit(std::vector<double>{4});
    EXPECT_EQ(one.n, 1);
    EXPECT_EQ(one.sd, 0);
    // A standard deviation of 0 defines no normal curve, so there is no value even at the mean.
    EXPECT_FALSE(Histogram::curve(Histogram::Distribution::normal, one, 1, 4));
    // Non-positive values take no part in the log-normal estimate but are counted in n.
    const auto nonPositive = Histogram::fit(std::vector<double>{-2, 0, -1});
    EXPECT_EQ(nonPositive.n, 3);
    EXPECT_EQ(nonPositive.mu, 0);
    EXPECT_EQ(nonPositive.sigma, 0);
    // With sigma 0 the curve still gives 0 at x = 0 but no value at x = 2, so the test for
    // non-positive x has to come before the test of sigma.
    EXPECT_EQ(Histogram::curve(Histogram::Distribution::logNormal, nonPositive, 1, 0), 0.0);
    EXPECT_FALSE(Histogram::curve(Histogram::Distribution::logNormal, nonPositive, 1, 2));
    // The logarithms are 1 and 3, hence mu = 2 and sigma = √2, while n also counts the −5.
    const auto mixed = Histogram::fit(std::vector<double>{-5, std::exp(1.0), std::exp(3.0)});
    EXPECT_EQ(mixed.n, 3);
    EXPECT_NEAR(mixed.mu, 2, 1e-15);
    EXPECT_NEAR(mixed.sigma, std::sqrt(2.0), 1e-15);
    EXPECT_EQ(Histogram::fit({}), Histogram::DistributionFit{});
}

// 2^43 + k/64 are exact doubles: their mean is 2^43 + Σk/(64n) and their variance
// (nΣk² − (Σk)²)/(64²·n(n − 1)), which the large common part must not disturb.
TEST(HistogramFit, LargeCommonPartKeepsMeanAndSD) {
    std::vector<double> values;
    std::int64_t s1 = 0, s2 = 0;
    std::uint64_t state = 9;
    const std::int64_t n = 2001;
    for (std::int64_t i = 0; i < n; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes k from the high bits of the generator, in 0 to 639, so the samples exceed 2^43 by
        // less than 10. Summing plain squares would lose the variance: near 2^86 the doubles are
        // 2^34 apart.
        const auto k = static_cast<std::int64_t>((state >> 33) % 640);
        values.push_back(0x1p43 + static_cast<double>(k) / 64);
        s1 += k;
        s2 += k * k;
    }
    const auto f = Histogram::fit(values);
    // The tolerance 2^−9 is exactly one spacing of the doubles at 2^43.
    EXPECT_NEAR(f.mean, 0x1p43 + static_cast<double>(s1) / (64.0 * n), 0x1p-9);
    // The numerator is computed in integers and stays near 10¹² at most, so the subtraction is
    // exact and the reference value has no cancellation error.
    const double sd = std::sqrt(static_cast<double>(n * s2 - s1 * s1) / static_cast<double>(n * (n - 1))) / 64;
    EXPECT_NEAR(f.sd, sd, 1e-13 * sd);
}

TEST(HistogramQuantileBySelection, AgreesWithTheSortedRule) {
    std::vector<double> v;
    for (int i = 0; i < 37; ++i) v.push_back(((i * 17) % 11) * 0.5 - 2);  // repeats, unsorted
    std::vector<double> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (double q : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        // A fresh copy for each q keeps one selection from depending on the order an earlier one
        // may leave behind.
        std::vector<double> copy = v;
        EXPECT_EQ(Histogram::selectQuantile(copy, q), Histogram::quantile(sorted, q)) << q;
    }
    std::vector<double> one{3};
    EXPECT_EQ(Histogram::selectQuantile(one, 0.75), 3);
}

namespace {
// The automatic count from a full sort and the shared quantile, for comparison with the bucketed
// selection the library uses.
std::int64_t sortedAutoCount(const std::vector<double>& values) {
    std::vector<double> s;
    for (double x : values)
        if (std::isfinite(x)) s.push_back(x);
    std::sort(s.begin(), s.end());
    // The size is tested first, so front() and back() are not reached on an empty vector.
    if (s.size() <= 1 || !(s.front() < s.back())) return 1;
    const double iqr = Histogram::quantile(s, 0.75) - Histogram::quantile(s, 0.25);
    const double n = static_cast<double>(s.size());
    if (!(iqr > 0)) return static_cast<std::int64_t>(std::ceil(std::log2(n) + 1));
    const double count = std::ceil((s.back() - s.front()) / (2 * iqr * std::pow(n, -1.0 / 3.0)));
    // NaN must be caught before the cast, since clamp passes it through and converting it to an
    // integer is undefined. Clamping before the cast also keeps huge or infinite counts within the
    // integer range.
    return std::isnan(count) ? 1 : static_cast<std::int64_t>(std::clamp(count, 1.0, 200.0));
}
}  // namespace

TEST(HistogramAutoCount, AgreesWithAFullSortOnAwkwardData) {
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    // The remainder trial % 6 picks the kind of data, so each kind gets 100 samples of 1 to 300
    // values. The seed is fixed, but the standard leaves the algorithm of
    // uniform_real_distribution open, so samples can differ between standard libraries.
    for (int trial = 0; trial < 600; ++trial) {
        std::vector<double> v(1 + rng() % 300);
        for (double& x : v) {
            const double r = u(rng);
            switch (trial % 6) {
                case 0:
                    x = r;
                    break;
                case 1:
                    x = std::floor(r * 5);
                    break;  // heavy ties
                case 2:
                    x = r < 0.95 ? r * 1e-9 : 1e12 * r;
                    break;  // a tight cluster and far values
                case 3:
                    x = rng() % 7 == 0 ? kNaN : std::exp(40 * r - 20);
                    break;
                case 4:
                    // The positive values are at least 0.85·10³⁰⁸, so a sample with both signs has
                    // a spread of at least 2.55·10³⁰⁸, which overflows to infinity.
                    x = r < 0.5 ? -1.7e308 : 1.7e308 * r;
                    break;  // a spread beyond the doubles
                default:
                    x = 1e9 + r * 1e-6;
                    break;  // a few ulps apart
            }
        }
        ASSERT_EQ(Histogram::autoBinCount(v), sortedAutoCount(v)) << "trial " << trial;
    }
}

}  // namespace histogram_test

// Peak search: Gaussian peaks with known prominence and width, dips, plateaus, separation and
// width rules, shoulders and their repeatability, and the fixed noise sequence pinned to values
// computed independently (a scratch script running the same 64-bit generator).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_set>
#include <vector>

#include "core/numerics/Numerics.hpp"
#include "core/numerics/Peaks.hpp"
#include "core/numerics/SlidingSavitzkyGolay.hpp"

namespace peaks_test {

using namespace lumetrax;
using V = std::vector<double>;

namespace {

// Curves are built from formulas whose peak positions, heights and widths are known, passed to
// PeakFinder::find, and the returned peaks are compared with the formula. axis() gives x,
// gaussians() sums the bumps into y, and addRipple() then disturbs y in place. The options are
// positional: prominence threshold, minimum distance, search for dips, smoothing window,
// shoulders. A window of 1 is used where exact values are expected, because it leaves the samples
// unsmoothed. A parameterised fixture near the end compares two smoothers with each other. No test
// depends on another, so their order is free.
struct Bump {
    double height, centre, sigma;
};

// Multiplying by the index avoids the rounding that repeated addition would build up. With the
// default step and start, x[i] equals i exactly, which lets tests compare a peak's x and its index
// with the same number.
V axis(std::size_t n, double step = 1, double start = 0) {
    V x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = start + step * static_cast<double>(i);
    return x;
}

// Bumps add up where they overlap, and a negative height makes a dip. At its centre a bump adds
// its full height, since exp(0) = 1. The sigma divides, so it must not be 0.
V gaussians(const V& x, std::initializer_list<Bump> bumps, double base = 0) {
    V y(x.size(), base);
    for (std::size_t i = 0; i < x.size(); ++i)
        for (const Bump& b : bumps) y[i] += b.height * std::exp(-0.5 * std::pow((x[i] - b.centre) / b.sigma, 2));
    return y;
}

// Small deterministic ripple standing in for measurement noise.
void addRipple(V& y, double amplitude) {
    // The factor i % 7 + 1 makes the phase jump between neighbours, so the ripple looks irregular
    // but stays within ±amplitude and is the same on each run.
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] += amplitude * std::sin(2.3 * static_cast<double>(i) * static_cast<double>(i % 7 + 1));
}

// A Gaussian falls to half its height where exp(-d²/2σ²) = 0.5, at d = σ·sqrt(2·ln 2). Both sides
// together give about 2.3548·σ, so a sigma of 8 has a full width of about 18.84.
const double kFwhmPerSigma = 2 * std::sqrt(2 * std::log(2.0));

}  // namespace

TEST(PeakFinder, NoiseSequenceIsPinned) {
    V g = PeakFinder::noiseSequence(1000);
    ASSERT_EQ(g.size(), 1000u);
    EXPECT_NEAR(g[0], -0.9393611462671011, 1e-15);
    EXPECT_NEAR(g[1], -0.07392447595456805, 1e-15);
    EXPECT_NEAR(g[2], -1.374525016333218, 1e-15);
    EXPECT_NEAR(g[999], 0.8344707254018634, 1e-15);
    // A shorter request must be an exact prefix of a longer one, so the values may not depend on
    // how many are asked for.
    EXPECT_EQ(PeakFinder::noiseSequence(3), V(g.begin(), g.begin() + 3));
    EXPECT_TRUE(PeakFinder::noiseSequence(0).empty());
}

TEST(PeakFinder, TooShortOrFlat) {
    // Four points give no peaks even though the 5 is a clear maximum, so the length limit comes
    // before the search.
    EXPECT_TRUE(PeakFinder::find(V{0, 1, 2, 3}, V{0, 5, 0, 1}, {}).empty());
    EXPECT_TRUE(PeakFinder::find(axis(50), V(50, 3.0), {}).empty());
    EXPECT_TRUE(PeakFinder::find(V{}, V{}, {}).empty());
}

TEST(PeakFinder, SingleGaussian) {
    V x = axis(200);
    // The centre 100.3 lies between samples. The peak is expected at the nearest sample, with x =
    // 100 and the unsmoothed y[100], so no interpolated position is reported.
    V y = gaussians(x, {{10, 100.3, 8}}, 2);
    auto peaks = PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, std::nullopt, false));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].index, 100);
    EXPECT_EQ(peaks[0].x, 100);
    EXPECT_EQ(peaks[0].y, y[100]);
    EXPECT_NEAR(peaks[0].fwhm, kFwhmPerSigma * 8, 0.02 * kFwhmPerSigma * 8);
    // Prominence is measured from the base of 2, not from 0. The tolerance of 0.05 leaves room for
    // smoothing to flatten the top a little.
    EXPECT_NEAR(peaks[0].prominence, y[100] - 2, 0.05);
    EXPECT_FALSE(peaks[0].isShoulder);
}

TEST(PeakFinder, ThreeSeparatedGaussians) {
    V x = axis(2000, 0.05);
    V y = gaussians(x, {{5, 20, 2}, {8, 50, 3}, {3, 80, 1.5}}, 1);
    addRipple(y, 0.01);
    auto peaks = PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, std::nullopt, false));
    ASSERT_EQ(peaks.size(), 3u);
    // With a spacing of 0.05, the position tolerance of 0.1 below is two samples. Prominences are
    // compared with the bare heights because the base of 1 does not count towards them.
    const Bump truth[] = {{5, 20, 2}, {8, 50, 3}, {3, 80, 1.5}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(peaks[k].x, truth[k].centre, 0.1) << k;
        EXPECT_NEAR(peaks[k].prominence, truth[k].height, 0.02 * truth[k].height) << k;
        EXPECT_NEAR(peaks[k].fwhm, kFwhmPerSigma * truth[k].sigma, 0.02 * kFwhmPerSigma * truth[k].sigma) << k;
        EXPECT_FALSE(peaks[k].isShoulder);
    }
    // A higher threshold keeps only the peaks that clear it.
    auto tall = PeakFinder::find(x, y, PeakSearchOptions(0.5, std::nullopt, false, std::nullopt, false));
    // The threshold acts as a share of the curve's rise: 0.5 of about 8 is 4, which the peaks of 5
    // and 8 clear and the one of 3 does not. Taken as an absolute 0.5 it would keep all three.
    ASSERT_EQ(tall.size(), 2u);
    EXPECT_NEAR(tall[0].x, 20, 0.1);
    EXPECT_NEAR(tall[1].x, 50, 0.1);
}

TEST(PeakFinder, PeaksDownFindsDips) {
    V x = axis(300);
    // Negative heights on a base of 95 make dips, the first reaching 55. Its prominence is still
    // reported as a positive 40.
    V y = gaussians(x, {{-40, 120, 6}, {-25, 210, 9}}, 95);
    auto peaks = PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, true, std::nullopt, false));
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_EQ(peaks[0].index, 120);
    EXPECT_EQ(peaks[0].y, y[120]);  // the input value, not negated
    EXPECT_LT(peaks[0].y, 60);
    EXPECT_NEAR(peaks[0].prominence, 40, 0.5);
    EXPECT_EQ(peaks[1].index, 210);
}

TEST(PeakFinder, PlateauTopReportsItsMiddle) {
    V x = axis(40);
    V y(40, 0.0);
    // The ramp rises by 1 per sample to 10 at i = 20. Overwriting 18 to 22 with 9 cuts off the tip
    // and leaves 7 on either side, so no single sample is the highest.
    for (int i = 0; i < 40; ++i) y[i] = std::max(0.0, 10 - std::fabs(i - 20.0));
    for (int i = 18; i <= 22; ++i) y[i] = 9;  // a five-point plateau
    auto peaks = PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, 1, false));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].index, 20);
    EXPECT_DOUBLE_EQ(peaks[0].prominence, 9);
    // Half level 4.5 is crossed at 14.5 and 25.5.
    EXPECT_DOUBLE_EQ(peaks[0].fwhm, 11);
}

TEST(PeakFinder, MinimumDistanceKeepsTheMoreProminent) {
    // The 69 points are symmetric about x = 34, midway between the centres 30 and 38. That makes
    // the prominences of the equal pair below exactly equal, so the tie rule is what decides.
    V x = axis(69);
    V y = gaussians(x, {{6, 30, 2}, {10, 38, 2}});
    // The peaks are 8 apart and a minimum distance of 8 keeps both, so the limit itself is
    // allowed. At 9 the less prominent one has to go.
    auto both = PeakFinder::find(x, y, PeakSearchOptions(0.05, 8, false, 1, false));
    ASSERT_EQ(both.size(), 2u);
    auto one = PeakFinder::find(x, y, PeakSearchOptions(0.05, 9, false, 1, false));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].index, 38);
    // Equal prominences (a mirror-symmetric pair): the lower index survives.
    V twin = gaussians(x, {{8, 30, 2}, {8, 38, 2}});
    auto kept = PeakFinder::find(x, twin, PeakSearchOptions(0.05, 9, false, 1, false));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].index, 30);
}

TEST(PeakFinder, PeaksNarrowerThanTwoSpacingsAreDropped) {
    V x = axis(100);
    V y = gaussians(x, {{5, 70, 6}});
    // The spike's prominence of 8 exceeds the 5 of the real peak, so the threshold cannot remove
    // it; its width must. Window 1 matters here, as smoothing would spread the spike.
    y[25] = 8;  // a one-point spike: 1 spacing wide at half prominence
    auto peaks = PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, 1, false));
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].index, 70);
}

TEST(PeakFinder, SmoothingWindowRules) {
    V x = axis(400);
    V y = gaussians(x, {{5, 100, 6}, {3, 260, 10}});
    addRipple(y, 0.2);
    auto with = [&](std::optional<int> w) {
        return PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, w, false));
    };
    // An even window counts as the next odd one, and values below 1 count as 1.
    EXPECT_EQ(with(4), with(5));
    EXPECT_EQ(with(0), with(1));
    EXPECT_EQ(with(-3), with(1));
    // A very large window is limited to the curve.
    EXPECT_NO_THROW(with(std::numeric_limits<int>::max()));
}

TEST(PeakFinder, DescendingXGivesAscendingPeaks) {
    V x = axis(300);
    V y = gaussians(x, {{5, 80, 5}, {9, 150, 7}, {4, 230, 6}});
    // Reversing both arrays keeps the pairs together. Input index i becomes 299 - i, while the
    // peaks must still come out in ascending x.
    V rx(x.rbegin(), x.rend()), ry(y.rbegin(), y.rend());
    auto up = PeakFinder::find(x, y, {});
    auto down = PeakFinder::find(rx, ry, {});
    ASSERT_EQ(up.size(), 3u);
    ASSERT_EQ(down.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(down[k].x, up[k].x);
        EXPECT_EQ(down[k].index, 299 - up[k].index);
        EXPECT_NEAR(down[k].fwhm, up[k].fwhm, 1e-9);
    }
}

TEST(PeakFinder, NonFinitePairsAreLeftOut) {
    V x = axis(200);
    V y = gaussians(x, {{10, 120, 8}});
    // Two pairs ahead of the peak become unusable, one through y and one through x. A position
    // counted among the remaining pairs would be 118 instead of 120.
    y[10] = std::numeric_limits<double>::quiet_NaN();
    x[50] = std::numeric_limits<double>::infinity();
    auto peaks = PeakFinder::find(x, y, {});
    ASSERT_EQ(peaks.size(), 1u);
    EXPECT_EQ(peaks[0].index, 120);  // an index into the input, not into the cleaned pairs
    EXPECT_EQ(peaks[0].x, 120);
}

namespace {

// A large peak with a smaller one on its flank that makes no maximum of its own.
V shoulderCurve(const V& x) {
    // At x = 540 the small peak rises by about 0.091 per step, its steepest, while the large one
    // falls by about 0.152. The sum keeps falling there, so the flank bends without a maximum.
    V y = gaussians(x, {{10, 500, 40}, {3, 560, 20}}, 1);
    addRipple(y, 0.002);
    return y;
}

}  // namespace

TEST(PeakFinder, ShoulderOnALargerPeak) {
    V x = axis(1000);
    V y = shoulderCurve(x);
    PeakSearchOptions o(0.05, std::nullopt, false, std::nullopt, true);
    auto peaks = PeakFinder::find(x, y, o);
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_FALSE(peaks[0].isShoulder);
    EXPECT_NEAR(peaks[0].x, 505, 10);
    EXPECT_TRUE(peaks[1].isShoulder);
    EXPECT_NEAR(peaks[1].x, 565, 15);
    EXPECT_GT(peaks[1].fwhm, 10);
    // Without the option only the main peak.
    o.includeShoulders = false;
    EXPECT_EQ(PeakFinder::find(x, y, o).size(), 1u);
}

TEST(PeakFinder, RepeatedCallsAreIdentical) {
    V x = axis(1000);
    V y = shoulderCurve(x);
    addRipple(y, 0.05);
    PeakSearchOptions o(0.05, std::nullopt, false, std::nullopt, true);
    auto first = PeakFinder::find(x, y, o);
    auto second = PeakFinder::find(x, y, o);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    // Hashing has to agree with equality: inserting the second, equal result must not enlarge the
    // set. The size check also shows that the first result holds no duplicates.
    std::unordered_set<Peak> set(first.begin(), first.end());
    set.insert(second.begin(), second.end());
    EXPECT_EQ(set.size(), first.size());
}

TEST(PeakFinder, ShoulderSearchNeedsNinePoints) {
    // Both curves have a bend after their maximum, at 4.5, that a shoulder search could pick up.
    // With eight points no shoulder may be reported; with nine the call just has to succeed.
    V y8{0, 1, 4, 9, 6, 4.5, 3, 0};
    V y9{0, 1, 4, 9, 6, 4.5, 3, 1, 0};
    PeakSearchOptions o(0.0, std::nullopt, false, 1, true);
    for (const Peak& p : PeakFinder::find(axis(8), y8, o)) EXPECT_FALSE(p.isShoulder);
    EXPECT_NO_THROW(PeakFinder::find(axis(9), y9, o));
}

TEST(PeakFinder, RepeatedXDoesNotBreakTheShoulderStage) {
    // Most x equal: the typical spacing is 0 while the peak has a width.
    V x(60, 5.0);
    // Nine points, at 0, 7, … 56, get their own x and the other 51 stay at 5. The y values come
    // from a plain index axis, so they form a smooth bell in input order.
    for (int i = 0; i < 60; i += 7) x[i] = i;
    V y = gaussians(axis(60), {{4, 30, 4}});
    EXPECT_NO_THROW(PeakFinder::find(x, y, PeakSearchOptions(0.05, std::nullopt, false, std::nullopt, true)));
}

struct SmoothCase {
    std::size_t n;
    int window;
};

class SlidingSmoother : public testing::TestWithParam<SmoothCase> {};

TEST_P(SlidingSmoother, MatchesTheDirectKernel) {
    const auto c = GetParam();
    V v(c.n);
    // The offset of 100 makes digits lost in running sums visible, and i * i % 97 scatters the
    // second term so that neighbouring samples differ sharply.
    for (std::size_t i = 0; i < c.n; ++i)
        v[i] = 100 + std::sin(0.01 * static_cast<double>(i)) + 0.3 * std::cos(1.7 * static_cast<double>(i * i % 97));
    V fast = SlidingSavitzkyGolay::quadratic(v, c.window);
    V direct = Numerics::savitzkyGolay(v, c.window, 2);
    ASSERT_EQ(fast.size(), direct.size());
    for (std::size_t i = 0; i < c.n; ++i) EXPECT_NEAR(fast[i], direct[i], 1e-9) << i;
}

// The cases cover odd and even windows, windows longer than the data for even and odd lengths, and
// a curve of two points.
INSTANTIATE_TEST_SUITE_P(PeakFinder, SlidingSmoother,
                         testing::Values(SmoothCase{1000, 5}, SmoothCase{3000, 65}, SmoothCase{3000, 64},
                                         SmoothCase{5000, 333}, SmoothCase{400, 1001}, SmoothCase{401, 1001},
                                         SmoothCase{2, 101}));

TEST(PeakFinder, ArbitraryShortCurvesGiveConsistentPeaks) {
    // Small curves of every shape (noise, steps, repeats, non-finite values, either x direction)
    // under every option: no failure, and every peak points back at its own input pair.
    std::uint64_t state = 7;
    // A linear congruential generator modulo 2^64, where unsigned wraparound is well defined. Its
    // top 53 bits are scaled to [0, 1). Some draws below are conditional, so changing one rule
    // shifts all the random values after it.
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    int found = 0, shoulders = 0;
    for (int round = 0; round < 400; ++round) {
        std::size_t n = static_cast<std::size_t>(next() * 60);
        V x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Every third round has x falling from n to 1. Otherwise odd rounds add the index to a
            // random 0 to 7, while even rounds keep just those eight values, giving many repeats
            // out of order.
            x[i] = round % 3 == 0 ? static_cast<double>(n - i)
                                  : std::floor(next() * 8) + static_cast<double>(i) * (round % 2);
            y[i] = round % 5 == 0 ? std::floor(next() * 3) : next() * 10 - 5;
            if (next() < 0.03) y[i] = std::numeric_limits<double>::quiet_NaN();
        }
        std::optional<int> window, distance;
        // Windows run from -2 to 9 and distances from -1 to 4, so zero and negative settings are
        // exercised too.
        if (round % 4 == 1) window = static_cast<int>(next() * 12) - 2;
        if (round % 6 == 2) distance = static_cast<int>(next() * 6) - 1;
        PeakSearchOptions o(next() * 0.3 - 0.05, distance, round % 7 == 3, window, round % 2 == 0);
        auto peaks = PeakFinder::find(x, y, o);
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            const Peak& p = peaks[k];
            ASSERT_GE(p.index, 0);
            ASSERT_LT(static_cast<std::size_t>(p.index), n);
            // NaN equals nothing, so these comparisons also fail if a peak points at a NaN input.
            EXPECT_EQ(p.x, x[p.index]);
            EXPECT_EQ(p.y, y[p.index]);
            if (k > 0) {
                EXPECT_LE(peaks[k - 1].x, p.x);
            }
            found += 1;
            shoulders += p.isShoulder;
        }
        EXPECT_EQ(peaks, PeakFinder::find(x, y, o));
    }
    // Without these counts the test would pass even if the search never returned anything.
    EXPECT_GT(found, 100);
    EXPECT_GT(shoulders, 0);
}

}  // namespace peaks_test

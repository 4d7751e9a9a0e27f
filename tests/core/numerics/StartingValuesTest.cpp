// Starting values of the nonlinear built-in models: peak and dip read-offs, fallbacks and the
// logarithmic grid of time constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/numerics/StartingValues.hpp"

namespace starting_values_test {

using namespace lumetrax;
using Vec = std::vector<double>;

TEST(InitialGuess, PeakReadsExtremeBaselineAndHalfHeightWidth) {
    const Vec x{0, 1, 2, 3, 4, 5, 6};
    const Vec y{1, 1, 3, 5, 4, 1, 1};
    // Half height is 3: points at x = 2, 3, 4 reach it.
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::gaussian, x, y), (Vec{1, 3, 2, 4}));
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::lorentzian, x, y), (Vec{1, 3, 2, 4}));
}

TEST(InitialGuess, DipStartsWithANegativeHeight) {
    const Vec x{0, 1, 2, 3, 4, 5, 6};
    const Vec y{9, 9, 8, 2, 5, 9, 9};
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::gaussian, x, y), (Vec{9, 3, 1, -7}));
}

TEST(InitialGuess, SortsByXFirst) {
    const Vec x{4, 0, 3, 6, 2, 5, 1};
    const Vec y{4, 1, 5, 1, 3, 1, 1};
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::gaussian, x, y), (Vec{1, 3, 2, 4}));
}

TEST(InitialGuess, FlatCurvesAndLonePointsFallBackToATenthOfTheSpan) {
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::gaussian, Vec{0, 10, 20}, Vec{2, 2, 2}), (Vec{2, 0, 2, 1}));
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::gaussian, Vec{0, 10, 20, 30}, Vec{0, 0, 6, 0}), (Vec{0, 20, 3, 6}));
    // All x equal: the span is the size of that x, in the units of x.
    const Vec g = Fitter::initialGuess(FitModelKind::gaussian, Vec{2, 2, 2}, Vec{0, 0, 0});
    EXPECT_EQ(g[2], 0.2);
    // A span far below 1 in these units is the span itself.
    const Vec narrow = Fitter::initialGuess(FitModelKind::gaussian, Vec{0, 1e-13, 2e-13}, Vec{2, 2, 2});
    EXPECT_DOUBLE_EQ(narrow[2], 2e-14);
}

TEST(InitialGuess, LinearModelsGetNoStart) {
    EXPECT_TRUE(Fitter::initialGuess(FitModelKind::linear, Vec{1, 2, 3}, Vec{1, 2, 3}).empty());
    EXPECT_TRUE(Fitter::initialGuess(FitModelKind::polynomial, Vec{1, 2, 3}, Vec{1, 2, 3}).empty());
}

TEST(InitialGuess, DecayOnTheGridIsFoundExactly) {
    // τ = 10 is the grid's middle value for a span of 10 (span/50 · 2500^(60/120)).
    Vec x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(5 + 0.5 * i);
        y.push_back(3 + 2 * std::exp(-(x.back() - 5) / 10));
    }
    const auto g = Fitter::gridTimeConstant(x, y, true);
    ASSERT_TRUE(g);
    EXPECT_NEAR(g->t, 10, 1e-12);
    ASSERT_EQ(g->coef.size(), 2u);
    EXPECT_NEAR(g->coef[0], 3, 1e-9);
    EXPECT_NEAR(g->coef[1], 2, 1e-9);
    // The model measures the decay from x = 0: A = 2·e^(5/10).
    const Vec p = Fitter::initialGuess(FitModelKind::exponentialDecay, x, y);
    EXPECT_NEAR(p[0], 3, 1e-9);
    EXPECT_NEAR(p[1], 2 * std::exp(0.5), 1e-9);
    EXPECT_NEAR(p[2], 10, 1e-12);
}

// The grid's pick and its linear sub-fit against the same grid worked out here point by point with
// std::exp and a plain 2×2 solve: noisy decays on irregular x, of counts that are no multiple of
// four, far from x = 0 and with the decay near either end of the grid.
TEST(InitialGuess, DecayGridMatchesAPointByPointReference) {
    struct Case {
        int count;
        double x0, step, tau, noise;
    };
    for (const Case c : {Case{2001, 0, 0.2, 21, 3}, Case{37, 1e3, 0.37, 0.9, 0.01}, Case{250, -40, 1.3, 900, 0.5},
                         Case{6, 2, 1, 3, 0.2}}) {
        Vec x, y;
        unsigned state = 7;
        for (int i = 0; i < c.count; ++i) {
            state = state * 1103515245u + 12345u;
            const double u = static_cast<double>(state >> 8) / 16777216.0 - 0.5;
            x.push_back(c.x0 + c.step * (i + 0.3 * std::sin(3.0 * i)));
            y.push_back(4 + 50 * std::exp(-(x.back() - c.x0) / c.tau) + c.noise * u);
        }
        const double xmin = *std::min_element(x.begin(), x.end()), xmax = *std::max_element(x.begin(), x.end());
        double bestTau = 0, bestSse = 0, best0 = 0, best1 = 0;
        for (int i = 0; i <= 120; ++i) {
            const double tau = (xmax - xmin) / 50 * std::pow(2500.0, i / 120.0);
            double n = 0, sb = 0, sbb = 0, sy = 0, syb = 0;
            for (std::size_t j = 0; j < x.size(); ++j) {
                const double b = std::exp(-(x[j] - xmin) / tau);
                n += 1, sb += b, sbb += b * b, sy += y[j], syb += y[j] * b;
            }
            const double det = n * sbb - sb * sb;
            const double c0 = (sy * sbb - sb * syb) / det, c1 = (n * syb - sb * sy) / det;
            double sse = 0;
            for (std::size_t j = 0; j < x.size(); ++j) {
                const double e = y[j] - c0 - c1 * std::exp(-(x[j] - xmin) / tau);
                sse += e * e;
            }
            if (i == 0 || sse < bestSse) bestTau = tau, bestSse = sse, best0 = c0, best1 = c1;
        }
        const auto g = Fitter::gridTimeConstant(x, y, true);
        ASSERT_TRUE(g);
        EXPECT_NEAR(g->t, bestTau, 1e-12 * bestTau) << c.count;
        ASSERT_EQ(g->coef.size(), 2u);
        EXPECT_NEAR(g->coef[0], best0, 1e-9 * (std::fabs(best0) + std::fabs(best1))) << c.count;
        EXPECT_NEAR(g->coef[1], best1, 1e-9 * (std::fabs(best0) + std::fabs(best1))) << c.count;
    }
}

TEST(InitialGuess, AssociationFromTheGrid) {
    Vec x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(i);
        y.push_back(7 * (1 - std::exp(-x.back() / 20)));  // τ = 20 = span: the grid's middle value
    }
    const Vec p = Fitter::initialGuess(FitModelKind::expAssociation, x, y);
    EXPECT_NEAR(p[0], 7, 1e-9);
    EXPECT_NEAR(p[1], 1.0 / 20, 1e-12);
}

TEST(InitialGuess, GridTiesKeepTheSmallestTimeConstant) {
    // A constant fits every τ exactly (c₁ = 0), so the first grid value wins.
    const auto g = Fitter::gridTimeConstant(Vec{0, 1, 2, 3, 4}, Vec{2, 2, 2, 2, 2}, true);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(g->t, 4.0 / 50);
}

TEST(InitialGuess, GridNeedsThreePointsOfMatchingLength) {
    EXPECT_FALSE(Fitter::gridTimeConstant(Vec{0, 1}, Vec{1, 0}, true));
    EXPECT_FALSE(Fitter::gridTimeConstant(Vec{0, 1, 2}, Vec{1, 0}, false));
    EXPECT_FALSE(Fitter::gridTimeConstant(Vec{}, Vec{}, false));
}

TEST(InitialGuess, DecayFallbackFarFromZeroOverflowsToTheStep) {
    // Two points leave the grid out; exp(x0/(s/3)) overflows, so A becomes first − last.
    const Vec p = Fitter::initialGuess(FitModelKind::exponentialDecay, Vec{1000, 1000.002}, Vec{5, 2});
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(p[1], 3);
    EXPECT_DOUBLE_EQ(p[2], (1000.002 - 1000) / 3);
}

TEST(InitialGuess, DecayOnTheGridFarFromZeroCapsTheExponent) {
    const Vec x{1000, 1000.001, 1000.002};
    const Vec p = Fitter::initialGuess(FitModelKind::exponentialDecay, x, Vec{5, 3, 2});
    const auto g = Fitter::gridTimeConstant(x, Vec{5, 3, 2}, true);
    ASSERT_TRUE(g);
    EXPECT_DOUBLE_EQ(p[1], g->coef[1] * std::exp(700.0));
}

TEST(InitialGuess, AssociationFallbackWithTooFewPoints) {
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::expAssociation, Vec{0, 4}, Vec{1, 3}), (Vec{6, 0.25}));
    EXPECT_EQ(Fitter::initialGuess(FitModelKind::exponentialDecay, Vec{0, 6}, Vec{5, 1}), (Vec{1, 4, 2}));
}

}  // namespace starting_values_test

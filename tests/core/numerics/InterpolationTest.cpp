// Interpolation: preparation, linear, natural spline, PCHIP and evaluation at query points.
// Reference values come from an exact rational computation (dense solve of the spline's moment
// equations; the Hermite basis written out) or by hand where noted.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/numerics/Interpolation.hpp"

namespace interpolation_test {

using namespace lumetrax;
using V = std::vector<double>;

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::nan("");
}  // namespace

TEST(Interpolation, PreparedSortsMergesAndDrops) {
    auto p = Interpolation::prepared(V{3, 1, 2, 1}, V{30, 10, 20, 14});
    EXPECT_EQ(p.x, (V{1, 2, 3}));
    EXPECT_EQ(p.y, (V{12, 20, 30}));

    p = Interpolation::prepared(V{0, kNaN, 2, kInf, 4, 5, 6}, V{0, 1, kNaN, 3, -kInf, 5, 6, 7});
    EXPECT_EQ(p.x, (V{0, 5, 6}));  // the unpaired trailing y is ignored
    EXPECT_EQ(p.y, (V{0, 5, 6}));

    EXPECT_TRUE(Interpolation::prepared(V{}, V{1}).x.empty());
}

TEST(Interpolation, PreparedMeanDoesNotOverflow) {
    const double big = 1.5e308;
    auto p = Interpolation::prepared(V{1, 1}, V{big, big});
    ASSERT_EQ(p.y.size(), 1u);
    EXPECT_DOUBLE_EQ(p.y[0], big);
}

struct LinearCase {
    double query;
    bool extrapolate;
    double expected;
};

class LinearTable : public testing::TestWithParam<LinearCase> {};

TEST_P(LinearTable, KnotsZeroToTen) {
    const auto c = GetParam();
    EXPECT_DOUBLE_EQ(Interpolation::linear(V{0, 10}, V{0, 100}, c.query, c.extrapolate), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Interpolation, LinearTable,
                         testing::Values(LinearCase{2.5, false, 25}, LinearCase{2.5, true, 25},
                                         LinearCase{-5, false, 0}, LinearCase{-5, true, -50},
                                         LinearCase{12, false, 100}, LinearCase{12, true, 120},
                                         LinearCase{10, false, 100}, LinearCase{0, true, 0}));

TEST(Interpolation, LinearFewKnotsAndInnerIntervals) {
    EXPECT_TRUE(std::isnan(Interpolation::linear(V{}, V{}, 1, false)));
    EXPECT_EQ(Interpolation::linear(V{4}, V{7}, -100, true), 7);
    const V x{0, 1, 3, 6}, y{0, 2, -2, 4};
    EXPECT_DOUBLE_EQ(Interpolation::linear(x, y, 1, false), 2);
    EXPECT_DOUBLE_EQ(Interpolation::linear(x, y, 2, false), 0);
    EXPECT_DOUBLE_EQ(Interpolation::linear(x, y, 5, false), 2);
    EXPECT_DOUBLE_EQ(Interpolation::linear(x, y, 7, true), 6);    // last interval's line
    EXPECT_DOUBLE_EQ(Interpolation::linear(x, y, -1, true), -2);  // first interval's line
}

TEST(Interpolation, NaturalSplineSimpleCases) {
    auto s = Interpolation::naturalSpline(V{0, 1, 3}, V{1, 3, 7});  // collinear
    EXPECT_FALSE(s.hermite);
    for (double m : s.m) EXPECT_NEAR(m, 0, 1e-14);
    EXPECT_NEAR(s.value(2), 5, 1e-14);

    // Hand solution: 4·M1 = 6·(−1 − 1); on [0, 1] the spline is 1.5x − 0.5x³.
    s = Interpolation::naturalSpline(V{0, 1, 2}, V{0, 1, 0});
    EXPECT_NEAR(s.m[1], -3, 1e-14);
    EXPECT_DOUBLE_EQ(s.m[0], 0);
    EXPECT_DOUBLE_EQ(s.m[2], 0);
    EXPECT_NEAR(s.value(0.5), 0.6875, 1e-14);
    EXPECT_NEAR(s.value(1.5), 0.6875, 1e-14);

    s = Interpolation::naturalSpline(V{0, 2}, V{1, 5});
    EXPECT_EQ(s.m, (V{0, 0}));
    EXPECT_DOUBLE_EQ(s.value(0.5), 2);
    EXPECT_TRUE(Interpolation::naturalSpline(V{}, V{}).m.empty());
}

TEST(Interpolation, NaturalSplineAgainstDenseSolve) {
    const V x{0, 1, 2.5, 4, 7}, y{1, 3, 2, 5, 4};
    const auto s = Interpolation::naturalSpline(x, y);
    const V moments{0.0, -4.509433962264151, 4.364779874213837, -2.2830188679245285, 0.0};
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(s.m[i], moments[i], 1e-13) << i;
    const std::vector<std::pair<double, double>> values{
        {0.5, 2.2818396226415096}, {2, 2.2281621243885397}, {3, 2.6474493361285814}, {5.5, 5.784198113207547}};
    for (auto [q, v] : values) EXPECT_NEAR(s.value(q), v, 1e-13) << q;
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(s.value(x[i]), y[i], 1e-13);
}

TEST(Interpolation, PchipAgainstReference) {
    const V x{0, 1, 3, 4, 6}, y{0, 1, 5, 4, 4};
    const auto s = Interpolation::pchip(x, y);
    EXPECT_TRUE(s.hermite);
    // End slopes are the one-sided secants; the slope at x = 1 is 9/7, the weighted harmonic mean
    // of the secants 1 and 2 with weights 5 and 4; at the maximum (x = 3) and the flat step, 0.
    const V slopes{1, 9.0 / 7.0, 0, 0, 0};
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(s.m[i], slopes[i], 1e-15) << i;
    const std::vector<std::pair<double, double>> values{
        {0.5, 0.4642857142857143}, {2, 3.3214285714285716}, {3.5, 4.5}, {5, 4}, {6, 4}};
    for (auto [q, v] : values) EXPECT_NEAR(s.value(q), v, 1e-14) << q;
}

TEST(Interpolation, PchipStaysMonotoneAndFlat) {
    // Steep and flat steps that overshoot with an ordinary spline.
    const V x{0, 1, 2, 3, 4, 5, 6}, y{0, 0.1, 0.2, 5, 5, 5.1, 10};
    const auto s = Interpolation::pchip(x, y);
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        double previous = y[i];
        for (int k = 1; k <= 50; ++k) {
            const double v = s.value(x[i] + (x[i + 1] - x[i]) * k / 50.0);
            EXPECT_GE(v, std::min(y[i], y[i + 1]) - 1e-12);
            EXPECT_LE(v, std::max(y[i], y[i + 1]) + 1e-12);
            EXPECT_GE(v, previous - 1e-12);  // non-decreasing data, non-decreasing curve
            previous = v;
        }
    }
    for (int k = 0; k <= 10; ++k) EXPECT_DOUBLE_EQ(s.value(3 + k / 10.0), 5);  // equal neighbours: flat

    // The slope at a local maximum is zero: the curve is level on both sides to second order.
    const auto peak = Interpolation::pchip(V{0, 1, 2}, V{0, 2, 1});
    EXPECT_EQ(peak.m[1], 0);
    EXPECT_LT(peak.value(0.999), 2);
    EXPECT_LT(peak.value(1.001), 2);
}

TEST(Interpolation, PchipTinySlopesOfOneSign) {
    // Secants of about 1e-200 whose product underflows to zero still count as one direction.
    const auto s = Interpolation::pchip(V{0, 1, 2}, V{0, 1e-200, 3e-200});
    EXPECT_GT(s.m[1], 0);
}

TEST(Interpolation, SplineOfOnePointOrNone) {
    const auto one = Interpolation::pchip(V{2}, V{7});
    for (double q : {-1e9, 0.0, 2.0, 5.0}) EXPECT_EQ(one.value(q), 7);
    EXPECT_EQ(one.m, (V{0}));
    EXPECT_TRUE(std::isnan(Interpolation::pchip(V{}, V{}).value(0)));
    EXPECT_EQ(Interpolation::naturalSpline(V{2}, V{7}).value(3), 7);
}

TEST(Interpolation, SplineBeyondKnotsUsesEndCubic) {
    const auto s = Interpolation::naturalSpline(V{0, 1, 2}, V{0, 1, 0});
    // The cubic of [1, 2] is 1 − 1.5(x−1)² + 0.5(x−1)³ (moments −3 and 0), which is −1 at x = 3.
    EXPECT_NEAR(s.value(3), -1, 1e-14);
}

struct EvaluateCase {
    InterpolationMethod method;
    double query;
    double expected;  // NaN means "no value"
};

class EvaluateTable : public testing::TestWithParam<EvaluateCase> {};

TEST_P(EvaluateTable, EndTolerance) {
    const auto c = GetParam();
    const V x{3, 1, 2, 4}, y{9, 1, 4, 16};
    const V out = Interpolation::evaluate(c.method, x, y, V{c.query});
    ASSERT_EQ(out.size(), 1u);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(out[0])) << out[0];
    else
        EXPECT_NEAR(out[0], c.expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Interpolation, EvaluateTable,
    testing::Values(
        EvaluateCase{InterpolationMethod::linear, 2.5, 6.5}, EvaluateCase{InterpolationMethod::linear, 4, 16},
        EvaluateCase{InterpolationMethod::linear, 4 + 4e-13, 16},
        EvaluateCase{InterpolationMethod::linear, 4 * (1 + 1e-6), kNaN},
        EvaluateCase{InterpolationMethod::linear, 1 - 1e-13, 1}, EvaluateCase{InterpolationMethod::linear, 0.5, kNaN},
        EvaluateCase{InterpolationMethod::cubicSpline, 4 + 4e-13, 16},
        EvaluateCase{InterpolationMethod::cubicSpline, 4 * (1 + 1e-6), kNaN},
        EvaluateCase{InterpolationMethod::cubicSpline, 1, 1}, EvaluateCase{InterpolationMethod::cubicSpline, 3, 9},
        EvaluateCase{InterpolationMethod::pchip, 4 + 4e-13, 16}, EvaluateCase{InterpolationMethod::pchip, 1 - 1e-13, 1},
        EvaluateCase{InterpolationMethod::pchip, 0.9, kNaN}, EvaluateCase{InterpolationMethod::pchip, 2, 4},
        EvaluateCase{InterpolationMethod::linear, kNaN, kNaN}, EvaluateCase{InterpolationMethod::pchip, kInf, kNaN}));

TEST(Interpolation, EvaluateMatchesTheInterpolants) {
    const V x{7, 0, 4, 1, 2.5}, y{4, 1, 5, 3, 2};  // the dense-solve example, shuffled
    const V queries{0.5, 2, 3, 5.5, 7, 0};
    const V spline = Interpolation::evaluate(InterpolationMethod::cubicSpline, x, y, queries);
    const V expected{2.2818396226415096, 2.2281621243885397, 2.6474493361285814, 5.784198113207547, 4, 1};
    for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_NEAR(spline[i], expected[i], 1e-13) << i;

    const V p = Interpolation::evaluate(InterpolationMethod::pchip, V{6, 4, 3, 1, 0}, V{4, 4, 5, 1, 0}, V{2, 0.5});
    EXPECT_NEAR(p[0], 3.3214285714285716, 1e-14);
    EXPECT_NEAR(p[1], 0.4642857142857143, 1e-14);
}

TEST(Interpolation, EvaluateWithFewPoints) {
    // Two prepared points (the duplicates at 0 merge): the cubic spline falls back to a line.
    const V out = Interpolation::evaluate(InterpolationMethod::cubicSpline, V{0, 0, 2}, V{1, 3, 6}, V{1, 0, 2});
    EXPECT_EQ(out, (V{4, 2, 6}));
    EXPECT_EQ(Interpolation::evaluate(InterpolationMethod::pchip, V{0, 2}, V{2, 6}, V{0.5})[0], 3);

    for (auto method : {InterpolationMethod::linear, InterpolationMethod::cubicSpline, InterpolationMethod::pchip}) {
        const V same = Interpolation::evaluate(method, V{1, 1, 1}, V{1, 2, 3}, V{1, 0, 2});
        ASSERT_EQ(same.size(), 3u);
        for (double v : same) EXPECT_TRUE(std::isnan(v));
        EXPECT_TRUE(Interpolation::evaluate(method, V{1, 2}, V{1, 2}, V{}).empty());
    }
}

TEST(Interpolation, EvaluateGivesTheSameInAnyQueryOrder) {
    // Queries in increasing order walk from one interval to the next; any other order searches.
    // Either way every query must get exactly the value of the interpolant at that point.
    V x, y;
    for (int i = 0; i < 2000; ++i) {
        x.push_back(i * 0.5 + 0.1 * std::sin(i));  // uneven steps
        y.push_back(std::cos(0.01 * i) + 0.001 * (i % 7));
    }
    V increasing, decreasing, jumping;
    for (int q = 0; q <= 30000; ++q) increasing.push_back(x.front() + (x.back() - x.front()) * q / 30000.0);
    increasing.insert(increasing.begin() + 100, 5, increasing[100]);  // repeats
    increasing.push_back(x.back());
    decreasing.assign(increasing.rbegin(), increasing.rend());
    for (std::size_t k = 0; k < increasing.size(); ++k) jumping.push_back(increasing[(k * 7919) % increasing.size()]);
    jumping.push_back(kNaN);
    jumping.push_back(x.back() + 1);  // beyond the end: NaN

    const auto spline = Interpolation::naturalSpline(x, y);
    const auto hermite = Interpolation::pchip(x, y);
    for (const V* queries : {&increasing, &decreasing, &jumping}) {
        const V s = Interpolation::evaluate(InterpolationMethod::cubicSpline, x, y, *queries);
        const V p = Interpolation::evaluate(InterpolationMethod::pchip, x, y, *queries);
        const V l = Interpolation::evaluate(InterpolationMethod::linear, x, y, *queries);
        ASSERT_EQ(s.size(), queries->size());
        for (std::size_t k = 0; k < queries->size(); ++k) {
            const double q = (*queries)[k];
            if (!(q >= x.front() && q <= x.back())) {
                EXPECT_TRUE(std::isnan(s[k]) && std::isnan(p[k]) && std::isnan(l[k])) << q;
                continue;
            }
            ASSERT_EQ(s[k], spline.value(q)) << k;
            ASSERT_EQ(p[k], hermite.value(q)) << k;
            ASSERT_EQ(l[k], Interpolation::linear(x, y, q, false)) << k;
        }
    }
}

}  // namespace interpolation_test

// Linear algebra, polynomial least squares, smoothers, derivative, integral and derivative units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/numerics/Numerics.hpp"

namespace numerics_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectNear(const Vec& actual, const Vec& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i])) {
            EXPECT_TRUE(std::isnan(actual[i])) << "at " << i;
        } else {
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
        }
    }
}

// The smoother's definition, taken literally: one normal-equation fit per point.
Vec savitzkyGolayByDefinition(const Vec& values, int window, int order) {
    std::size_t n = values.size();
    if (n <= 2) return values;
    std::size_t w = static_cast<std::size_t>(std::max(window, 3)) | 1u;
    if (n < w) w = n % 2 ? n : n - 1;
    std::size_t h = w / 2;
    int o = std::clamp(order, 0, static_cast<int>(w) - 1);
    Vec out(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t start = std::clamp<long>(static_cast<long>(i) - static_cast<long>(h), 0, static_cast<long>(n - w));
        Vec t, y;
        for (std::size_t k = start; k < start + w; ++k) {
            t.push_back((static_cast<double>(k) - static_cast<double>(i)) / static_cast<double>(h));
            y.push_back(values[k]);
        }
        auto c = Numerics::polyFitNormal(t, y, o);
        out[i] = c ? (*c)[0] : values[i];
    }
    return out;
}

}  // namespace

TEST(NumericsSolve, PivotsAndSolves) {
    auto x = Numerics::solve({{0, 1}, {1, 0}}, Vec{2, 3});
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, (Vec{3, 2}));

    // A 3 × 3 system with the exact solution (2, 3, −1).
    auto y = Numerics::solve({{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, Vec{8, -11, -3});
    ASSERT_TRUE(y);
    expectNear(*y, {2, 3, -1}, 1e-14);
}

TEST(NumericsSolve, RefusesSingularOrMismatched) {
    EXPECT_FALSE(Numerics::solve({{1, 2}, {2, 4}}, Vec{1, 2}));
    EXPECT_FALSE(Numerics::solve({{0, 0}, {0, 0}}, Vec{0, 0}));
    EXPECT_FALSE(Numerics::solve({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, Vec{1, 2}));
    EXPECT_FALSE(Numerics::solve({}, Vec{}));
    EXPECT_FALSE(Numerics::solve({{1}}, Vec{}));
    // A solution that is not finite is no solution.
    EXPECT_FALSE(Numerics::solve({{1}}, Vec{kNaN}));
    EXPECT_FALSE(Numerics::solve({{1e-300, 0}, {0, 1}}, Vec{1e300, 1}));
    // The tolerance is relative to the matrix's scale, so tiny but regular systems still solve.
    auto tiny = Numerics::solve({{1e-200, 0}, {0, 2e-200}}, Vec{1e-200, 1e-200});
    ASSERT_TRUE(tiny);
    expectNear(*tiny, {1, 0.5}, 1e-15);
    // A pivot just below 1e-14 of the scale counts as singular.
    EXPECT_FALSE(Numerics::solve({{1, 1}, {1, 1 + 1e-15}}, Vec{1, 2}));
}

TEST(NumericsInvert, Inverts) {
    auto identity = Numerics::invert({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, (Numerics::Matrix{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    auto half = Numerics::invert({{2}});
    ASSERT_TRUE(half);
    EXPECT_EQ(*half, (Numerics::Matrix{{0.5}}));
    EXPECT_FALSE(Numerics::invert({}));
    EXPECT_FALSE(Numerics::invert({{1, 2}, {2, 4}}));

    // [[4, 7], [2, 6]]⁻¹ = [[0.6, -0.7], [-0.2, 0.4]]; and a permutation needing a row swap.
    auto m = Numerics::invert({{4, 7}, {2, 6}});
    ASSERT_TRUE(m);
    expectNear((*m)[0], {0.6, -0.7}, 1e-15);
    expectNear((*m)[1], {-0.2, 0.4}, 1e-15);
    auto p = Numerics::invert({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (Numerics::Matrix{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
}

TEST(NumericsPolyFit, FitsByNormalEquations) {
    auto line = Numerics::polyFitNormal(Vec{0, 1, 2}, Vec{1, 3, 5}, 1);
    ASSERT_TRUE(line);
    expectNear(*line, {1, 2}, 1e-14);
    auto exact = Numerics::polyFitNormal(Vec{-1, 0, 2}, Vec{6, 1, 3}, 2);  // y = 1 - 3t + 2t²
    ASSERT_TRUE(exact);
    expectNear(*exact, {1, -3, 2}, 1e-13);
    // Least squares of y = [0, 1, 1, 3] on t = [0, 1, 2, 3]: slope 0.9, intercept -0.1.
    auto ls = Numerics::polyFitNormal(Vec{0, 1, 2, 3}, Vec{0, 1, 1, 3}, 1);
    ASSERT_TRUE(ls);
    expectNear(*ls, {-0.1, 0.9}, 1e-14);
    auto constant = Numerics::polyFitNormal(Vec{5, 6, 7}, Vec{1, 2, 6}, 0);
    ASSERT_TRUE(constant);
    expectNear(*constant, {3}, 1e-15);
    // Too few distinct abscissae for the order.
    EXPECT_FALSE(Numerics::polyFitNormal(Vec{1, 1, 1}, Vec{1, 2, 3}, 1));
    EXPECT_FALSE(Numerics::polyFitNormal(Vec{}, Vec{}, 1));
    EXPECT_FALSE(Numerics::polyFitNormal(Vec{1, 2}, Vec{1, 2}, -1));
}

// Reference outputs from an exact rational computation of the same definition (Python fractions),
// on y_i = ((37·i) mod 17) / 5, i = 0 … 11.
struct SavitzkyGolayCase {
    int window, order;
    Vec expected;
};

class NumericsSavitzkyGolay : public ::testing::TestWithParam<SavitzkyGolayCase> {};

TEST_P(NumericsSavitzkyGolay, MatchesExactReference) {
    Vec values;
    for (int i = 0; i < 12; ++i) values.push_back(((37 * i) % 17) / 5.0);
    expectNear(Numerics::savitzkyGolay(values, GetParam().window, GetParam().order), GetParam().expected, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NumericsSavitzkyGolay,
    ::testing::Values(
        SavitzkyGolayCase{5,
                          2,
                          {0.0, 0.6, 1.2, 1.8, 2.6914285714285713, 2.125714285714286, 1.0742857142857143,
                           0.5085714285714286, 1.4, 2.0, 2.6, 3.2}},
        SavitzkyGolayCase{7,
                          3,
                          {0.1619047619047619, 0.2761904761904762, 1.119047619047619, 2.123809523809524,
                           2.238095238095238, 1.8666666666666667, 1.3333333333333333, 0.9619047619047619,
                           1.0761904761904761, 2.080952380952381, 2.9238095238095236, 3.038095238095238}},
        // An even window acts as the next odd one.
        SavitzkyGolayCase{6,
                          1,
                          {0.6071428571428571, 0.8428571428571429, 1.0785714285714285, 1.3142857142857143,
                           1.4285714285714286, 1.542857142857143, 1.6571428571428573, 1.7714285714285714,
                           1.8857142857142857, 2.1214285714285714, 2.357142857142857, 2.592857142857143}},
        SavitzkyGolayCase{9,
                          4,
                          {0.11888111888111888, 0.26713286713286716, 1.2832167832167831, 2.2002331002331004,
                           2.4792540792540794, 2.0093240093240095, 1.1906759906759907, 0.7207459207459207,
                           0.9997668997668998, 1.9167832167832168, 2.9328671328671327, 3.081118881118881}},
        // A window longer than the data shrinks to the largest odd length that fits (11 of 12).
        SavitzkyGolayCase{101,
                          2,
                          {0.4755244755244755, 0.7902097902097902, 1.0652680652680653, 1.3006993006993006,
                           1.4965034965034965, 1.6526806526806528, 1.5473193473193474, 1.7034965034965035,
                           1.8993006993006993, 2.134731934731935, 2.4097902097902097, 2.7244755244755243}}));

TEST(NumericsSavitzkyGolayEdges, PublishedEndWeights) {
    // The classic 5-point quadratic weights: first point (31, 9, −3, −5, 3)/35, second point
    // (9, 13, 12, 6, −5)/35, centre (−3, 12, 17, 12, −3)/35.
    for (int k = 0; k < 5; ++k) {
        Vec unit(5, 0.0);
        unit[k] = 1;
        Vec out = Numerics::savitzkyGolay(unit, 5, 2);
        const double first[] = {31, 9, -3, -5, 3}, second[] = {9, 13, 12, 6, -5}, centre[] = {-3, 12, 17, 12, -3};
        EXPECT_NEAR(out[0], first[k] / 35, 1e-13);
        EXPECT_NEAR(out[1], second[k] / 35, 1e-13);
        EXPECT_NEAR(out[2], centre[k] / 35, 1e-13);
        EXPECT_NEAR(out[4], first[4 - k] / 35, 1e-13);
    }
}

TEST(NumericsSavitzkyGolayEdges, ShortInputsAndLines) {
    EXPECT_EQ(Numerics::savitzkyGolay(Vec{1, 5}, 5, 2), (Vec{1, 5}));
    EXPECT_EQ(Numerics::savitzkyGolay(Vec{}, 5, 2), Vec{});
    // Window 101 on 7 values becomes 7: order 6 through 7 points reproduces them.
    Vec seven{3, -1, 4, 1, -5, 9, 2};
    expectNear(Numerics::savitzkyGolay(seven, 101, 6), seven, 1e-7);
    // A straight line is kept, end points included, for every order ≥ 1.
    Vec line;
    for (int i = 0; i < 40; ++i) line.push_back(2.5 - 0.75 * i);
    for (int order = 1; order <= 5; ++order)
        for (int window : {3, 5, 11, 21}) expectNear(Numerics::savitzkyGolay(line, window, order), line, 1e-11);
    // Order 0 is a plain (shifted at the ends) window mean.
    expectNear(Numerics::savitzkyGolay(Vec{1, 2, 3, 4, 10}, 3, 0), {2, 2, 3, 17.0 / 3, 17.0 / 3}, 1e-14);
}

TEST(NumericsSavitzkyGolayEdges, AgreesWithPerPointDefinition) {
    Vec values;
    for (int i = 0; i < 400; ++i) values.push_back(std::sin(0.05 * i) * 100 + ((i * 7919) % 101) / 10.0 - 5);
    for (int window : {3, 5, 11, 25, 101})
        for (int order : {0, 1, 2, 3, 4, 6, 8}) {
            Vec expected = savitzkyGolayByDefinition(values, window, order);
            Vec actual = Numerics::savitzkyGolay(values, window, order);
            ASSERT_EQ(actual.size(), expected.size());
            for (std::size_t i = 0; i < values.size(); ++i)
                ASSERT_NEAR(actual[i], expected[i], 1e-8) << "window " << window << " order " << order << " at " << i;
        }
}

TEST(NumericsSavitzkyGolayEdges, NonFiniteInputKeepsItsNeighbourhood) {
    Vec values{1, 2, 3, 4, 5, 6, 7, 8, 9};
    values[4] = kNaN;
    Vec out = Numerics::savitzkyGolay(values, 3, 1);
    // Every window holding the NaN fails its fit and keeps the input value.
    EXPECT_DOUBLE_EQ(out[3], 4);
    EXPECT_TRUE(std::isnan(out[4]));
    EXPECT_DOUBLE_EQ(out[5], 6);
    EXPECT_DOUBLE_EQ(out[1], 2);
    EXPECT_DOUBLE_EQ(out[7], 8);
}

TEST(NumericsMovingAverage, TruncatedWindows) {
    expectNear(Numerics::movingAverage(Vec{1, 2, 3, 4}, 3), {1.5, 2, 3, 3.5}, 1e-15);
    expectNear(Numerics::movingAverage(Vec{1, 2, 3, 4}, 4), {2, 2.5, 2.5, 3}, 1e-15);
    expectNear(Numerics::movingAverage(Vec{1, 2, 3, 4, 5}, 5), {2, 2.5, 3, 3.5, 4}, 1e-15);
    EXPECT_EQ(Numerics::movingAverage(Vec{1, 7, 3}, 0), (Vec{1, 7, 3}));
    EXPECT_EQ(Numerics::movingAverage(Vec{1, 7, 3}, 1), (Vec{1, 7, 3}));
    EXPECT_EQ(Numerics::movingAverage(Vec{1, 7, 3}, -4), (Vec{1, 7, 3}));
    EXPECT_EQ(Numerics::movingAverage(Vec{}, 3), Vec{});
    expectNear(Numerics::movingAverage(Vec{1, 7, 3}, 99), {11.0 / 3, 11.0 / 3, 11.0 / 3}, 1e-15);
}

// Long lists are averaged a block of rows at a time: every window, those that span two blocks and
// windows wider than a block included, is the mean of its own values, checked here by summing each
// window afresh.
TEST(NumericsMovingAverage, LongListsMatchEachWindowSummed) {
    const std::size_t n = 10'000;
    Vec values(n);
    for (std::size_t i = 0; i < n; ++i)
        values[i] = std::sin(0.01 * static_cast<double>(i)) + 1e-3 * static_cast<double>(i % 7);
    for (int window : {11, 65, 67, 4097, 12'001}) {
        const Vec out = Numerics::movingAverage(values, window);
        ASSERT_EQ(out.size(), n);
        const std::size_t half = static_cast<std::size_t>(window / 2);
        for (std::size_t i = 0; i < n; i += (i % 4096 < 20 || i % 4096 > 4076) ? 1 : 97) {
            const std::size_t lo = i > half ? i - half : 0, hi = std::min(n - 1, i + half);
            double sum = 0;
            for (std::size_t k = lo; k <= hi; ++k) sum += values[k];
            EXPECT_NEAR(out[i], sum / static_cast<double>(hi - lo + 1), 1e-12) << "window " << window << " row " << i;
        }
    }
}

// Narrow windows keep the digits of data with a large constant part: sums of 10^12 + a small
// spread over 20,000 rows, where differences of running totals would be off by units.
TEST(NumericsMovingAverage, LargeConstantPartKeepsItsDigits) {
    const std::size_t n = 20'000;
    Vec values(n);
    for (std::size_t i = 0; i < n; ++i) values[i] = 1e12 + static_cast<double>(i % 7) * 0.25;
    const Vec out = Numerics::movingAverage(values, 11);
    for (std::size_t i = 5; i + 5 < n; i += 13) {
        double spread = 0;
        for (std::size_t k = i - 5; k <= i + 5; ++k) spread += static_cast<double>(k % 7) * 0.25;
        EXPECT_NEAR(out[i] - 1e12, spread / 11, 1e-3) << "row " << i;
    }
}

TEST(NumericsNormalize, Modes) {
    EXPECT_EQ(Numerics::normalize(Vec{-4, 2}, NormalizeMode::maximum), (Vec{-1, 0.5}));
    EXPECT_EQ(Numerics::normalize(Vec{1, 3, -2}, NormalizeMode::maximum), (Vec{1.0 / 3, 1, -2.0 / 3}));
    EXPECT_EQ(Numerics::normalize(Vec{0, 0}, NormalizeMode::maximum), (Vec{0, 0}));
    EXPECT_EQ(Numerics::normalize(Vec{5, 5, 5}, NormalizeMode::minMax), (Vec{0, 0, 0}));
    EXPECT_EQ(Numerics::normalize(Vec{2, 4, 6}, NormalizeMode::minMax), (Vec{0, 0.5, 1}));
    EXPECT_EQ(Numerics::normalize(Vec{-1, 3, 1}, NormalizeMode::minMax), (Vec{0, 1, 0.5}));
    EXPECT_TRUE(Numerics::normalize(Vec{}, NormalizeMode::maximum).empty());
    EXPECT_TRUE(Numerics::normalize(Vec{}, NormalizeMode::minMax).empty());
}

TEST(NumericsMedianMean, Values) {
    EXPECT_EQ(Numerics::median(Vec{3, 1, 2}), 2);
    EXPECT_EQ(Numerics::median(Vec{4, 1, 3, 2}), 2.5);
    EXPECT_EQ(Numerics::median(Vec{}), 0);
    EXPECT_EQ(Numerics::median(Vec{-7}), -7);
    EXPECT_EQ(Numerics::mean(Vec{1, 2, 6}), 3);
    EXPECT_EQ(Numerics::mean(Vec{}), 0);
    // NaN sorts last instead of breaking the sort.
    EXPECT_EQ(Numerics::median(Vec{kNaN, 3, 1, kNaN, 2}), 3);
}

struct DerivativeCase {
    Vec x, y, expected;
};

class NumericsDerivative : public ::testing::TestWithParam<DerivativeCase> {};

TEST_P(NumericsDerivative, Differences) {
    expectNear(Numerics::derivative(GetParam().x, GetParam().y), GetParam().expected, 1e-14);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NumericsDerivative,
    ::testing::Values(DerivativeCase{{0, 1, 2}, {0, 1, 4}, {1, 2, 3}},
                      // Only the point whose central span is zero is unusable.
                      DerivativeCase{{0, 1, 1, 1, 2}, {0, 1, 2, 3, 4}, {1, 2, kNaN, 2, 1}},
                      // Each central span skips the repeated value.
                      DerivativeCase{{0, 1, 1, 2}, {0, 1, 2, 3}, {1, 2, 2, 1}}, DerivativeCase{{5}, {1}, {kNaN}},
                      DerivativeCase{{}, {}, {}},
                      // Decreasing x is the data's direction, not an error.
                      DerivativeCase{{2, 1, 0}, {4, 1, 0}, {3, 2, 1}},
                      // A step against the direction of the data spoils the differences across it.
                      DerivativeCase{{0, 1, 2, 0.5, 3, 4}, {0, 1, 2, 3, 4, 5}, {1, 1, kNaN, 2, 2 / 3.5, 1}},
                      DerivativeCase{{0, 1, 2, 3, 2.5}, {0, 1, 2, 3, 4}, {1, 1, 1, 4, kNaN}},
                      // A span under 5 % of the typical step is too narrow.
                      DerivativeCase{{0, 1, 1.02, 1.04, 2, 3, 4},
                                     {0, 1, 2, 3, 4, 5, 6},
                                     {1, 2 / 1.02, kNaN, 2 / 0.98, 2 / 1.96, 1, 1}},
                      DerivativeCase{{0, 0.001, 1, 2, 3}, {0, 1, 2, 3, 4}, {kNaN, 2, 2 / 1.999, 1, 1}},
                      // Extra y values beyond x are ignored; no finite step at all gives NaN throughout.
                      DerivativeCase{{0, 2}, {0, 1, 9}, {0.5, 0.5}},
                      DerivativeCase{{kNaN, kNaN, kNaN}, {1, 2, 3}, {kNaN, kNaN, kNaN}}));

TEST(NumericsIntegral, RunningTrapezoid) {
    auto r = Numerics::cumulativeIntegral(Vec{0, 1, 2}, Vec{0, 2, 2});
    EXPECT_EQ(r.cumulative, (Vec{0, 1, 3}));
    EXPECT_EQ(r.total, 3);
    auto back = Numerics::cumulativeIntegral(Vec{2, 1, 0}, Vec{2, 2, 0});
    EXPECT_EQ(back.cumulative, (Vec{0, -2, -3}));
    EXPECT_EQ(back.total, -3);
    auto single = Numerics::cumulativeIntegral(Vec{1}, Vec{5});
    EXPECT_EQ(single.cumulative, (Vec{0}));
    EXPECT_EQ(single.total, 0);
    auto none = Numerics::cumulativeIntegral(Vec{}, Vec{1});
    EXPECT_TRUE(none.cumulative.empty());
    EXPECT_EQ(none.total, 0);
}

struct UnitCase {
    const char *y, *x, *expected;
};

class NumericsDerivativeUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(NumericsDerivativeUnits, Text) {
    EXPECT_EQ(Numerics::derivativeUnits(GetParam().y, GetParam().x), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Units, NumericsDerivativeUnits,
                         ::testing::Values(UnitCase{"mV", "s", "mV/s"}, UnitCase{"", "s", "1/s"},
                                           UnitCase{"mol/L", "min", "(mol/L)/min"},
                                           UnitCase{"counts", "cm-1", "counts/cm-1"}, UnitCase{"a u", "", "a u"},
                                           UnitCase{"  mV\t", " s ", "mV/s"}, UnitCase{"", "", ""},
                                           UnitCase{"mV", "m s", "mV/(m s)"}, UnitCase{"A", "1/s", "A/(1/s)"},
                                           // No-break and ideographic spaces are blanks too.
                                           UnitCase{"\u00a0mV\u3000", "\u2009s", "mV/s"},
                                           UnitCase{"\nmV", "s", "\nmV/s"}));

// The median by selection must be the one a full sort gives, NaN last, for odd and even counts,
// with ties and with values that are not numbers.
TEST(Numerics, MedianAgreesWithAFullSort) {
    for (std::size_t n : {1u, 2u, 5u, 6u, 101u, 1000u, 1001u}) {
        Vec v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<double>((i * 7919) % 37) - 18 + (i % 3) * 0.25);
        if (n > 5) v[3] = kNaN;
        Vec sorted = v;
        std::sort(sorted.begin(), sorted.end(), [](double a, double b) {
            if (std::isnan(a)) return false;
            if (std::isnan(b)) return true;
            return a < b;
        });
        const double expected = n % 2 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
        EXPECT_EQ(Numerics::median(v), expected) << n;
    }
}

}  // namespace numerics_test

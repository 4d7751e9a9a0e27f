// The parameters a model enters linearly, found by evaluating it, and their least-squares values
// for given values of the others, against closed-form solutions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <span>
#include <vector>

#include "core/numerics/SeparableLeastSquares.hpp"

namespace separable_least_squares_test {

using namespace lumetrax;
using Vec = std::vector<double>;

Vec abscissae() {
    Vec x;
    for (int i = 0; i < 30; ++i) x.push_back(0.25 * i);
    return x;
}

using PointModel = double (*)(double x, std::span<const double> p);

Fitter::PointsModel overPoints(PointModel f) {
    return [f](std::span<const double> p, std::span<double> out) {
        const Vec x = abscissae();
        for (std::size_t i = 0; i < x.size(); ++i) out[i] = f(x[i], p);
    };
}

struct Case {
    const char* label;
    PointModel model;
    Vec p;
    std::vector<std::size_t> linear;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class Separate : public ::testing::TestWithParam<Case> {};

TEST_P(Separate, FindsTheParametersTheModelIsJointlyAffineIn) {
    const Case& c = GetParam();
    const Fitter::Separation s = Fitter::separate(overPoints(c.model), c.p, abscissae().size());
    EXPECT_EQ(s.linear, c.linear);
    std::vector<std::size_t> all = s.linear;
    all.insert(all.end(), s.nonlinear.begin(), s.nonlinear.end());
    std::sort(all.begin(), all.end());
    for (std::size_t k = 0; k < c.p.size(); ++k) EXPECT_EQ(all[k], k);
}

INSTANTIATE_TEST_SUITE_P(
    SeparableLeastSquares, Separate,
    ::testing::Values(
        Case{"a decay: its baseline and amplitude",
             [](double x, std::span<const double> p) { return p[0] + p[1] * std::exp(-x / p[2]); },
             {1, 2, 3},
             {0, 1}},
        Case{"a peak on a line: baseline, slope and height",
             [](double x, std::span<const double> p) {
                 return p[0] + p[1] * x + p[2] * std::exp(-(x - p[3]) * (x - p[3]) / (p[4] * p[4]));
             },
             {0.5, 0.1, 4, 3, 1},
             {0, 1, 2}},
        // Each of a and b alone is linear, the two together are not: only the first is kept.
        Case{"a product of two amplitudes",
             [](double x, std::span<const double> p) { return p[0] * p[1] * std::exp(-x); },
             {2, 3},
             {0}},
        // A clamp at 0 (a bound the caller applies) is a kink that one of the trial values crosses.
        Case{"an amplitude clamped at a lower bound",
             [](double x, std::span<const double> p) { return std::max(p[0], 0.0) * std::exp(-x / p[1]); },
             {5, 2},
             {}},
        Case{"an amplitude clamped at an upper bound",
             [](double x, std::span<const double> p) { return std::min(p[0], 10.0) * std::exp(-x / p[1]); },
             {5, 2},
             {}},
        // No value at some of the trial values: not linear.
        Case{"a logarithm of a parameter",
             [](double x, std::span<const double> p) { return std::log(p[0]) * x + p[1]; },
             {1, 2},
             {1}}));

// y0 + A·exp(−x/t) at fixed t: the projection's (y0, A) and fitted values against the normal
// equations of the two columns, solved in closed form in long double.
TEST(SeparableLeastSquares, ProjectionSolvesTheLinearParametersByLeastSquares) {
    const Vec x = abscissae();
    Vec y;
    for (std::size_t i = 0; i < x.size(); ++i) y.push_back(3 + 40 * std::exp(-x[i] / 1.7) + 0.3 * std::sin(7.0 * i));
    const auto model = [](double at, std::span<const double> p) { return p[0] + p[1] * std::exp(-at / p[2]); };
    const Fitter::PointsModel f = overPoints(model);
    const Vec start{1, 1e6, 1.5};  // an amplitude far from its solution changes nothing
    Fitter::Projection projection(f, y, Fitter::separate(f, start, x.size()), start);
    ASSERT_EQ(projection.separation().nonlinear, (std::vector<std::size_t>{2}));
    const double t = 2.1;
    Vec full, fitted(x.size());
    ASSERT_TRUE(projection.solve(std::vector<double>{t}, full, fitted));

    long double s1 = 0, se = 0, see = 0, sy = 0, sey = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double e = std::exp(-static_cast<long double>(x[i]) / t);
        s1 += 1;
        se += e;
        see += e * e;
        sy += y[i];
        sey += e * y[i];
    }
    const long double det = s1 * see - se * se;
    const auto y0 = static_cast<double>((see * sy - se * sey) / det);
    const auto amplitude = static_cast<double>((s1 * sey - se * sy) / det);
    EXPECT_NEAR(full[0], y0, 1e-11 * std::fabs(y0));
    EXPECT_NEAR(full[1], amplitude, 1e-11 * std::fabs(amplitude));
    EXPECT_EQ(full[2], t);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(fitted[i], model(x[i], full));
}

// Two amplitudes of the same decay: the second column adds nothing, so its parameter keeps its
// reference value and the first takes the rest; the fitted curve is the least-squares one.
TEST(SeparableLeastSquares, ADependentColumnKeepsItsReferenceValue) {
    const Vec x = abscissae();
    Vec y;
    for (std::size_t i = 0; i < x.size(); ++i) y.push_back(5 * std::exp(-x[i] / 2) + 0.01 * std::cos(3.0 * i));
    const auto twice = [](double at, std::span<const double> p) {
        return p[0] * std::exp(-at / p[2]) + p[1] * std::exp(-at / p[2]);
    };
    const auto once = [](double at, std::span<const double> p) { return p[0] * std::exp(-at / p[1]); };
    const Fitter::PointsModel f = overPoints(twice);
    const Vec start{1, 0.5, 2};
    Fitter::Projection projection(f, y, Fitter::separate(f, start, x.size()), start);
    Vec full, fitted(x.size());
    ASSERT_TRUE(projection.solve(std::vector<double>{2}, full, fitted));
    EXPECT_TRUE(full[0] == 0.5 || full[1] == 0.5) << full[0] << " " << full[1];

    const Fitter::PointsModel g = overPoints(once);
    const Vec single{1, 2};
    Fitter::Projection reference(g, y, Fitter::separate(g, single, x.size()), single);
    Vec fullOnce, fittedOnce(x.size());
    ASSERT_TRUE(reference.solve(std::vector<double>{2}, fullOnce, fittedOnce));
    EXPECT_NEAR(full[0] + full[1], fullOnce[0], 1e-12 * std::fabs(fullOnce[0]));
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(fitted[i], fittedOnce[i], 1e-12);
}

}  // namespace separable_least_squares_test

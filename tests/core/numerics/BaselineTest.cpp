// Baseline correction: the banded solver and asymmetric least squares against dense solves built
// here from the difference operator itself, the other methods against hand computations, and the
// dispatcher's peaks-down and short-input rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/model/AnalysisParameters.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/Numerics.hpp"

namespace baseline_test {

using namespace lumetrax;
using V = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

V indexAxis(std::size_t n, double step = 1, double start = 0) {
    V x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = start + step * static_cast<double>(i);
    return x;
}

V gaussianOnLine(const V& x, double height, double centre, double sigma, double a, double b) {
    V y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = a + b * x[i] + height * std::exp(-0.5 * std::pow((x[i] - centre) / sigma, 2));
    return y;
}

// DᵀD built densely from the (m − 2) × m second-difference operator.
Numerics::Matrix denseDtD(std::size_t m) {
    Numerics::Matrix dtd(m, V(m, 0.0));
    for (std::size_t r = 0; r + 2 < m; ++r) {
        const double row[3] = {1, -2, 1};
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) dtd[r + a][r + b] += row[a] * row[b];
    }
    return dtd;
}

// The reweighting iteration with every system solved densely.
V denseAls(const V& y, double lambda, double p, int iterations) {
    std::size_t m = y.size();
    auto dtd = denseDtD(m);
    V w(m, 1.0), z = y;
    for (int pass = 1;; ++pass) {
        Numerics::Matrix a = dtd;
        V b(m);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < m; ++j) a[i][j] *= lambda;
            a[i][i] += w[i];
            b[i] = w[i] * y[i];
        }
        auto s = Numerics::solve(a, b);
        if (!s) break;
        z = *s;
        bool changed = false;
        for (std::size_t i = 0; i < m; ++i) {
            double nw = z[i] < y[i] ? p : 1 - p;
            changed = changed || nw != w[i];
            w[i] = nw;
        }
        if (!changed || pass >= iterations) break;
    }
    return z;
}

void expectNear(const V& actual, const V& expected, double tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "at " << i;
}

}  // namespace

TEST(Baseline, PentadiagonalAgreesWithDenseSolve) {
    for (std::size_t m : {3u, 4u, 5u, 9u}) {
        V d(m), e(m - 1), f(m - 2), b(m);
        Numerics::Matrix a(m, V(m, 0.0));
        for (std::size_t i = 0; i < m; ++i) {
            d[i] = 7 + 0.3 * static_cast<double>(i);
            b[i] = std::sin(1.0 + static_cast<double>(i));
            a[i][i] = d[i];
        }
        for (std::size_t i = 0; i + 1 < m; ++i) a[i][i + 1] = a[i + 1][i] = e[i] = -1.5 + 0.1 * static_cast<double>(i);
        for (std::size_t i = 0; i + 2 < m; ++i) a[i][i + 2] = a[i + 2][i] = f[i] = 0.7;
        auto banded = Baseline::solvePentadiagonal(d, e, f, b);
        auto dense = Numerics::solve(a, b);
        ASSERT_TRUE(banded && dense) << m;
        expectNear(*banded, *dense, 1e-13);
    }
}

TEST(Baseline, PentadiagonalRefusesBadSystems) {
    V d{4, 4, 4, 4}, e{1, 1, 1}, f{1, 1}, b{1, 2, 3, 4};
    EXPECT_TRUE(Baseline::solvePentadiagonal(d, e, f, b));
    EXPECT_FALSE(Baseline::solvePentadiagonal(d, V{1, 1}, f, b));                 // first band too short
    EXPECT_FALSE(Baseline::solvePentadiagonal(d, e, V{1, 1, 1}, b));              // second band too long
    EXPECT_FALSE(Baseline::solvePentadiagonal(d, e, f, V{1, 2, 3}));              // right side too short
    EXPECT_FALSE(Baseline::solvePentadiagonal(V{4, 4}, V{1}, V{}, V{1, 2}));      // m ≤ 2
    EXPECT_FALSE(Baseline::solvePentadiagonal(V{1, 1, 1, 1}, V{2, 2, 2}, f, b));  // indefinite: pivot < 0
    EXPECT_FALSE(Baseline::solvePentadiagonal(V{0, 4, 4, 4}, e, f, b));           // zero pivot
    EXPECT_FALSE(Baseline::solvePentadiagonal(V{kNaN, 4, 4, 4}, e, f, b));
    EXPECT_FALSE(Baseline::solvePentadiagonal(V{1e-10, 1, 1, 1}, V{0, 0, 0}, V{0, 0}, V{1e308, 0, 0, 0}));  // overflow
}

struct AlsCase {
    std::size_t m;
    double lambda;
    double p;
    int iterations;
};

class AlsDense : public testing::TestWithParam<AlsCase> {};

TEST_P(AlsDense, AgreesWithDenseReweighting) {
    const auto c = GetParam();
    V x = indexAxis(c.m);
    V y = gaussianOnLine(x, 5, 0.45 * static_cast<double>(c.m), 0.08 * static_cast<double>(c.m), 1, 0.02);
    for (std::size_t i = 0; i < c.m; ++i) y[i] += 0.05 * std::sin(3.1 * static_cast<double>(i));
    double p = std::clamp(c.p, 1e-6, 0.5);
    V expected = denseAls(y, std::max(c.lambda, 0.0), p, std::max(c.iterations, 1));
    double scale = 1e-10 * std::max(1.0, c.lambda);
    expectNear(Baseline::als(y, c.lambda, c.p, c.iterations), expected, std::min(scale, 1e-7));
}

INSTANTIATE_TEST_SUITE_P(Baseline, AlsDense,
                         testing::Values(AlsCase{3, 10, 0.01, 10}, AlsCase{4, 100, 0.01, 10}, AlsCase{5, 1, 0.1, 3},
                                         AlsCase{30, 100, 0.01, 10}, AlsCase{40, 1000, 0.001, 10},
                                         AlsCase{25, 50, 0.05, 0}, AlsCase{25, 50, 0.0, 10}, AlsCase{25, 50, 0.9, 10}));

TEST(Baseline, AlsEdgeRules) {
    V y{3, 1, 4, 1, 5, 9, 2, 6};
    expectNear(Baseline::als(y, 0, 0.01, 10), y, 1e-14);  // no smoothing: every solve returns the data
    expectNear(Baseline::als(y, -5, 0.01, 10), y, 1e-14);
    EXPECT_EQ(Baseline::als(V{1, 2}, 100, 0.01, 10), (V{1, 2}));
    EXPECT_EQ(Baseline::als(y, 100, 0, 10), Baseline::als(y, 100, 1e-6, 10));
    EXPECT_EQ(Baseline::als(y, 100, 0.9, 10), Baseline::als(y, 100, 0.5, 10));
    // A non-finite sample makes the first solve fail, which leaves the data.
    V bad{1, 2, kNaN, 4, 5};
    V out = Baseline::als(bad, 10, 0.01, 10);
    EXPECT_EQ(out[0], 1);
    EXPECT_TRUE(std::isnan(out[2]));
}

TEST(Baseline, AlsFollowsAStraightLineUnderAPeak) {
    V x = indexAxis(400);
    V y = gaussianOnLine(x, 10, 200, 10, 2, 0.01);
    V z = Baseline::als(y, 1e6, 0.001, 20);
    for (std::size_t i : {0u, 100u, 200u, 300u, 399u}) EXPECT_NEAR(z[i], 2 + 0.01 * x[i], 0.05) << i;
    // The second-difference penalty leaves a straight line alone (to the rounding of a system whose
    // condition grows with lambda).
    V line = gaussianOnLine(x, 0, 0, 1, -3, 0.5);
    expectNear(Baseline::als(line, 1e4, 0.01, 10), line, 1e-6);
}

TEST(Baseline, ModPolyEdgeRules) {
    V x = indexAxis(6);
    V y{5, 3, 4, 8, 1, 2};
    EXPECT_EQ(Baseline::modPoly(x, y, 5, 200, 1e-4), y);  // order + 1 ≥ n
    EXPECT_EQ(Baseline::modPoly(x, y, 9, 200, 1e-4), y);
    EXPECT_EQ(Baseline::modPoly(x, y, 2, 0, 1e-4), y);  // no pass
    // A negative order fits a constant: the first fit is the mean, then it sinks with the clipping.
    V flat = Baseline::modPoly(x, y, -1, 1, 1e-4);
    for (double v : flat) EXPECT_DOUBLE_EQ(v, 23.0 / 6);
}

TEST(Baseline, ModPolyCapsTheOrderAndUsesTheIndexForEqualX) {
    V x = indexAxis(50, 0.1, 3);
    V y = gaussianOnLine(x, 4, 5.5, 0.4, 1, 0.3);
    EXPECT_EQ(Baseline::modPoly(x, y, 12, 200, 1e-4), Baseline::modPoly(x, y, 8, 200, 1e-4));
    V same(50, 7.0);
    EXPECT_EQ(Baseline::modPoly(same, y, 3, 200, 1e-4), Baseline::modPoly(indexAxis(50), y, 3, 200, 1e-4));
}

TEST(Baseline, ModPolyAgreesWithAnIndependentIteration) {
    // Reference: the same clipping iteration in a scratch script, each fit solved from the normal
    // equations by Gaussian elimination (all 200 passes run; the clipping converges slowly).
    V x = indexAxis(300, 0.01);
    V y = gaussianOnLine(x, 3, 1.5, 0.1, 0, 0);
    for (std::size_t i = 0; i < x.size(); ++i) y[i] += 1 + 0.5 * x[i] - 0.2 * x[i] * x[i];
    V z = Baseline::modPoly(x, y, 2, 200, 1e-6);
    const std::size_t at[] = {0, 50, 150, 250, 299};
    const double expected[] = {0.6360997044632924, 1.053377797731461, 1.327163566116993, 0.8532554436347862,
                               0.34809480875723653};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(z[at[k]], expected[k], 1e-9) << at[k];
    // Data that is itself of the fitted order is its own baseline.
    V q(300);
    for (std::size_t i = 0; i < 300; ++i) q[i] = 1 + 0.5 * x[i] - 0.2 * x[i] * x[i];
    expectNear(Baseline::modPoly(x, q, 2, 200, 1e-4), q, 1e-12);
}

struct EndpointCase {
    int count;
    V expected;
};

class Endpoints : public testing::TestWithParam<EndpointCase> {};

TEST_P(Endpoints, AveragesTheEnds) {
    V x{0, 1, 2, 3, 4, 5};
    V y{1, 3, 9, 9, 5, 7};
    expectNear(Baseline::endpoints(x, y, GetParam().count), GetParam().expected, 1e-12);
}

// count 0 or below: one sample each end, line (0,1)–(5,7); count 2: (0.5,2)–(4.5,6); count 9: n/2 = 3,
// (1, 13/3)–(4, 7).
INSTANTIATE_TEST_SUITE_P(Baseline, Endpoints,
                         testing::Values(EndpointCase{0, {1, 2.2, 3.4, 4.6, 5.8, 7}},
                                         EndpointCase{-4, {1, 2.2, 3.4, 4.6, 5.8, 7}},
                                         EndpointCase{2, {1.5, 2.5, 3.5, 4.5, 5.5, 6.5}},
                                         EndpointCase{9,
                                                      {13.0 / 3 - 8.0 / 9, 13.0 / 3, 13.0 / 3 + 8.0 / 9,
                                                       13.0 / 3 + 16.0 / 9, 13.0 / 3 + 24.0 / 9, 7 + 8.0 / 9}}));

TEST(Baseline, EndpointsWithCoincidingEndAbscissae) {
    EXPECT_EQ(Baseline::endpoints(V{2, 2, 2, 2}, V{1, 5, 5, 3}, 1), (V{2, 2, 2, 2}));
    EXPECT_EQ(Baseline::endpoints(V{1}, V{4}, 3), (V{4}));
}

TEST(Baseline, ShirleyFlatWhenNothingRisesAboveTheLowerEnd) {
    V x = indexAxis(8);
    V y{2, 2, 1, 0, 1, 2, 2, 2};
    EXPECT_EQ(Baseline::shirley(x, y, 2, 100), V(8, 2.0));
    EXPECT_EQ(Baseline::shirley(V{0, 1}, V{3, 4}, 2, 100), (V{3, 4}));
}

TEST(Baseline, ShirleyStepHigherOnTheLeft) {
    // A triangular peak on a step from 3 (left) down to 1 (right): the background rises from the
    // right end level to the left end level.
    V x = indexAxis(41);
    V y(41);
    for (std::size_t i = 0; i < 41; ++i) {
        double t = static_cast<double>(i);
        y[i] = (i < 20 ? 3 : (i > 20 ? 1 : 2)) + std::max(0.0, 5 - std::fabs(t - 20));
    }
    V b = Baseline::shirley(x, y, 4, 100);
    EXPECT_DOUBLE_EQ(b.back(), 1);
    EXPECT_NEAR(b.front(), 3, 1e-12);
    for (std::size_t i = 1; i < 41; ++i) EXPECT_LE(b[i], b[i - 1] + 1e-12);
    // At convergence the background is its own Shirley update (checked here from the right end).
    V area(41, 0.0);
    for (std::size_t j = 39 + 1; j-- > 0;)
        area[j] = area[j + 1] + (std::max(y[j] - b[j], 0.0) + std::max(y[j + 1] - b[j + 1], 0.0)) / 2;
    for (std::size_t j = 0; j < 41; ++j) EXPECT_NEAR(b[j], 1 + 2 * area[j] / area[0], 1e-8) << j;
}

TEST(Baseline, AnchoredCases) {
    V x = indexAxis(7);
    V y{0, 1, 0, 4, 0, 1, 2};
    // Anchors all outside: the data.
    EXPECT_EQ(Baseline::anchored(x, y, V{-1, 9}, 0), y);
    // One anchor: flat at the window mean around sample 3 (samples 2…4).
    EXPECT_EQ(Baseline::anchored(x, y, V{3.2}, 1), V(7, 4.0 / 3));
    // 0.9 and 1.2 both pick sample 1 and count once; with sample 6 that leaves two points, (1, 1)
    // and (6, 2): one straight line, extended past both.
    expectNear(Baseline::anchored(x, y, V{1.2, 0.9, 6}, 0), V{0.8, 1, 1.2, 1.4, 1.6, 1.8, 2}, 1e-12);
    // Three anchors: a natural spline through (0,0), (1,1), (2,0) whose moment at the middle knot
    // is −3, continued by the line through the last two knots.
    V sx{0, 0.5, 1, 2, 3};
    V sy{0, 9, 1, 0, 9};
    V out = Baseline::anchored(sx, sy, V{0, 1, 2}, 0);
    expectNear(out, V{0, 0.6875, 1, 0, -1}, 1e-12);
    EXPECT_TRUE(Baseline::anchored(V{}, V{}, V{1}, 0).empty());
    // A huge half-width averages the whole curve without overflowing the window.
    EXPECT_EQ(Baseline::anchored(x, y, V{3}, std::numeric_limits<int>::max()), V(7, 8.0 / 7));
}

TEST(Baseline, AnchoredTiesPickTheLowerIndex) {
    // 1.5 is as near sample 1 as sample 2; sample 1 (y 10) wins.
    V out = Baseline::anchored(V{0, 1, 2, 3}, V{0, 10, 20, 30}, V{1.5}, 0);
    EXPECT_EQ(out, V(4, 10.0));
}

struct TransmittanceCase {
    const char* name;
    const char* units;
    bool expected;
};

class Transmittance : public testing::TestWithParam<TransmittanceCase> {};

TEST_P(Transmittance, Detects) {
    EXPECT_EQ(Baseline::looksLikeTransmittance(GetParam().name, GetParam().units), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Baseline, Transmittance,
    testing::Values(TransmittanceCase{"Transmittance", "", true}, TransmittanceCase{"Signal", "%T", true},
                    TransmittanceCase{"TRANSMITTED light", "", true}, TransmittanceCase{"Transmission", "", false},
                    TransmittanceCase{"Absorbance", "a.u.", false}, TransmittanceCase{"透过率", "", true},
                    TransmittanceCase{"透過率", "%", true}, TransmittanceCase{"Intensity", "counts", false}));

TEST(Baseline, ComputeDispatchesEveryMethod) {
    V x = indexAxis(60, 0.5);
    V y = gaussianOnLine(x, 6, 15, 2, 1, 0.05);
    BaselineOptions o(BaselineMethod::asymmetricLeastSquares, 1e4, 0.01, 10, 2, 4, false);
    o.anchors = {2, 14, 27};
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::als(y, 1e4, 0.01, 10));
    o.method = BaselineMethod::iterativePolynomial;
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::modPoly(x, y, 2, 200, 1e-4));
    o.method = BaselineMethod::endpoints;
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::endpoints(x, y, 4));
    o.method = BaselineMethod::shirley;
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::shirley(x, y, 4, 100));
    o.method = BaselineMethod::anchors;
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::anchored(x, y, o.anchors, 2));
    o.endpointCount = -3;  // the half-width never goes negative
    EXPECT_EQ(Baseline::compute(x, y, o), Baseline::anchored(x, y, o.anchors, 0));
}

class PeaksDown : public testing::TestWithParam<BaselineMethod> {};

TEST_P(PeaksDown, IsTheNegatedBaselineOfTheNegatedCurve) {
    V x = indexAxis(80, 0.25);
    V y = gaussianOnLine(x, -5, 10, 1.5, 8, -0.03);
    V negated(y.size());
    for (std::size_t i = 0; i < y.size(); ++i) negated[i] = -y[i];
    BaselineOptions down(GetParam(), 1e5, 0.01, 10, 3, 5, true);
    down.anchors = {1, 6, 15, 19};
    BaselineOptions up = down;
    up.peaksDown = false;
    V a = Baseline::compute(x, y, down);
    V b = Baseline::compute(x, negated, up);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], -b[i]);
    // Peaks down, the baseline runs under the dip's shoulders, i.e. near the top of the data.
    EXPECT_GT(a[40], y[40] + 2);
}

INSTANTIATE_TEST_SUITE_P(Baseline, PeaksDown,
                         testing::Values(BaselineMethod::asymmetricLeastSquares, BaselineMethod::iterativePolynomial,
                                         BaselineMethod::endpoints, BaselineMethod::shirley, BaselineMethod::anchors));

TEST(Baseline, ComputeShortAndMismatchedInput) {
    for (BaselineMethod m :
         {BaselineMethod::asymmetricLeastSquares, BaselineMethod::shirley, BaselineMethod::anchors}) {
        BaselineOptions o(m, 1e3, 0.01, 10, 3, 5, true);
        EXPECT_EQ(Baseline::compute(V{0, 1}, V{4, -2}, o), (V{4, -2}));  // not negated
        EXPECT_EQ(Baseline::compute(V{0, 1, 2}, V{4}, o), (V{4}));
        EXPECT_TRUE(Baseline::compute(V{}, V{1, 2}, o).empty());
    }
    // Only the first n samples of the longer input take part.
    BaselineOptions o(BaselineMethod::endpoints, 1e3, 0.01, 10, 3, 1, false);
    EXPECT_EQ(Baseline::compute(V{0, 1, 2, 3}, V{1, 2, 3, 4, 100, 200}, o), (V{1, 2, 3, 4}));
}

TEST(Baseline, ComputeLeavesNonFinitePairsOut) {
    V x{0, 1, 2, kNaN, 4, 5};
    V y{1, 2, std::numeric_limits<double>::infinity(), 9, 5, 6};
    BaselineOptions o(BaselineMethod::endpoints, 1e3, 0.01, 10, 3, 1, false);
    V b = Baseline::compute(x, y, o);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_DOUBLE_EQ(b[0], 1);
    EXPECT_DOUBLE_EQ(b[1], 2);
    EXPECT_TRUE(std::isnan(b[2]));
    EXPECT_TRUE(std::isnan(b[3]));
    EXPECT_DOUBLE_EQ(b[4], 5);
    EXPECT_DOUBLE_EQ(b[5], 6);
}

TEST(Baseline, OptionsFromStoredParameters) {
    AnalysisParameters p;
    BaselineOptions o = baselineOptions(p);
    EXPECT_EQ(o.method, BaselineMethod::asymmetricLeastSquares);
    EXPECT_EQ(o.lambda, 1e7);
    EXPECT_EQ(o.asymmetry, 0.001);
    EXPECT_EQ(o.iterations, 10);
    EXPECT_EQ(o.polynomialOrder, 3);
    EXPECT_EQ(o.endpointCount, 5);
    EXPECT_FALSE(o.peaksDown);
    EXPECT_TRUE(o.anchors.empty());

    p.baselineMethod = BaselineMethod::anchors;
    p.lambdaExponent = -2;
    p.asymmetry = 0.2;
    p.baselineOrder = 5;
    p.endpointCount = std::int64_t{1} << 40;
    p.peaksDown = true;
    p.baselineAnchors = "1200, 1350; 1600";
    o = baselineOptions(p);
    EXPECT_EQ(o.method, BaselineMethod::anchors);
    EXPECT_EQ(o.lambda, 0.01);
    EXPECT_EQ(o.asymmetry, 0.2);
    EXPECT_EQ(o.polynomialOrder, 5);
    EXPECT_EQ(o.endpointCount, std::numeric_limits<int>::max());
    EXPECT_TRUE(o.peaksDown);
    EXPECT_EQ(o.anchors, (V{1200, 1350, 1600}));
}

TEST(Baseline, ArbitraryShortCurvesKeepTheirLength) {
    std::uint64_t state = 11;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    const BaselineMethod methods[] = {BaselineMethod::asymmetricLeastSquares, BaselineMethod::iterativePolynomial,
                                      BaselineMethod::endpoints, BaselineMethod::shirley, BaselineMethod::anchors};
    for (int round = 0; round < 300; ++round) {
        std::size_t n = static_cast<std::size_t>(next() * 30);
        V x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = round % 3 == 0 ? 4.0 : std::floor(next() * 10);
            y[i] = next() < 0.05 ? kNaN : next() * 100 - 50;
        }
        BaselineOptions o(methods[round % 5], std::pow(10.0, next() * 20 - 5), next() - 0.2,
                          static_cast<int>(next() * 30) - 5, static_cast<int>(next() * 14) - 2,
                          static_cast<int>(next() * 12) - 3, round % 2 == 1);
        for (int a = 0; a < round % 4; ++a) o.anchors.push_back(next() * 12 - 1);
        EXPECT_EQ(Baseline::compute(x, y, o).size(), n);
    }
}

}  // namespace baseline_test

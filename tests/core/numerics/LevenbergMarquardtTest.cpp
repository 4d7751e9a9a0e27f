// The damped least-squares core: recovery of known parameters, a certified nonlinear reference,
// the iteration limits, its failures, systems whose parameters differ in scale by many decades, the
// eigen-factorised trial system, and stops at a saddle of the sum.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/StartingValues.hpp"
#include "core/numerics/minimiser/HelperThreads.hpp"
#include "core/numerics/minimiser/TrialSystem.hpp"

namespace levenberg_marquardt_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

double line(double x, std::span<const double> p) {
    return p[0] + p[1] * x;
}

double gaussian(double x, std::span<const double> p) {
    const double u = (x - p[1]) / p[2];
    return p[0] + p[3] * std::exp(-u * u);
}

Vec sampled(const Vec& x, const Vec& p, double (*f)(double, std::span<const double>)) {
    Vec y;
    for (double v : x) y.push_back(f(v, p));
    return y;
}

Vec range(double from, double step, int count) {
    Vec x;
    for (int i = 0; i < count; ++i) x.push_back(from + step * i);
    return x;
}

// NIST StRD "Misra1a": y = b1·(1 − exp(−b2·x)), started from the first certified starting point.
const Vec kMisraX{77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const Vec kMisraY{10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};

double misra(double x, std::span<const double> b) {
    return b[0] * (1 - std::exp(-b[1] * x));
}

}  // namespace

TEST(LevenbergMarquardt, RecoversTheParametersOfExactData) {
    const Vec x = range(-5, 0.25, 41);
    const Vec truth{0.5, 0.3, 1.2, 4.0};
    const Vec y = sampled(x, truth, gaussian);
    auto fit = Fitter::levenbergMarquardt(x, y, Vec{0, 0, 2, 3}, gaussian, 400);
    ASSERT_EQ(fit.parameters.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(fit.parameters[k], truth[k], 1e-9) << k;
    EXPECT_LT(fit.residualSum, 1e-20);
}

TEST(LevenbergMarquardt, MatchesTheCertifiedMisra1aValues) {
    auto fit = Fitter::levenbergMarquardt(kMisraX, kMisraY, Vec{500, 1e-4}, misra, 400);
    // Certified values (NIST), also reproduced by an independent Gauss-Newton run.
    EXPECT_NEAR(fit.parameters[0], 2.3894212918e2, 2.3894212918e2 * 1e-8);
    EXPECT_NEAR(fit.parameters[1], 5.5015643181e-4, 5.5015643181e-4 * 1e-8);
    EXPECT_NEAR(fit.residualSum, 1.2455138894e-1, 1.2455138894e-1 * 1e-8);
    const double s2 = fit.residualSum / (kMisraX.size() - 2);
    EXPECT_NEAR(std::sqrt(s2 * fit.inverseNormal[0][0]), 2.7070075241, 2.7070075241 * 1e-6);
    EXPECT_NEAR(std::sqrt(s2 * fit.inverseNormal[1][1]), 7.2668688436e-6, 7.2668688436e-6 * 1e-6);
    EXPECT_NEAR(fit.inverseNormal[0][1], fit.inverseNormal[1][0], 1e-12 * std::fabs(fit.inverseNormal[0][1]));
}

TEST(LevenbergMarquardt, NoIterationsReturnsTheStartWithItsInverseNormalMatrix) {
    const Vec x{1, 2, 3, 4};
    const Vec y{1, 3, 2, 5};
    const Vec p0{0.5, 1.5};
    auto fit = Fitter::levenbergMarquardt(x, y, p0, line, 0);
    EXPECT_EQ(fit.parameters, p0);
    // Residuals 1 − 2, 3 − 3.5, 2 − 5, 5 − 6.5.
    EXPECT_DOUBLE_EQ(fit.residualSum, 1 + 0.25 + 9 + 2.25);
    // JᵀJ = [[4, 10], [10, 30]], whose inverse is [[1.5, −0.5], [−0.5, 0.2]].
    EXPECT_NEAR(fit.inverseNormal[0][0], 1.5, 1e-6);
    EXPECT_NEAR(fit.inverseNormal[0][1], -0.5, 1e-6);
    EXPECT_NEAR(fit.inverseNormal[1][0], -0.5, 1e-6);
    EXPECT_NEAR(fit.inverseNormal[1][1], 0.2, 1e-6);
}

TEST(LevenbergMarquardt, AStartThatFitsExactlyIsReturnedUnchanged) {
    const Vec x{0, 1, 2};
    const Vec p0{2, -1};
    auto fit = Fitter::levenbergMarquardt(x, sampled(x, p0, line), p0, line, 400);
    EXPECT_EQ(fit.parameters, p0);
    EXPECT_EQ(fit.residualSum, 0.0);
    EXPECT_NEAR(fit.inverseNormal[1][1], 0.5, 1e-6);  // JᵀJ = [[3, 3], [3, 5]]
}

TEST(LevenbergMarquardt, ALinearModelReachesTheLeastSquaresLineInFewSteps) {
    const Vec x{1, 2, 3, 4};
    const Vec y{1, 3, 2, 5};
    auto fit = Fitter::levenbergMarquardt(x, y, Vec{0, 0}, line, 400);
    // Closed form: slope = Sxy/Sxx = 5.5/5, intercept = ȳ − slope·x̄ = 2.75 − 1.1·2.5.
    EXPECT_NEAR(fit.parameters[1], 1.1, 1e-9);
    // The forward-difference step of a parameter at 0 is 1e-10, which costs a few digits there.
    EXPECT_NEAR(fit.parameters[0], 0.0, 1e-8);
    EXPECT_NEAR(fit.residualSum, 2.7, 1e-12);  // Syy − Sxy²/Sxx = 8.75 − 6.05
}

TEST(LevenbergMarquardt, IterationLimitStopsAtTheLastAcceptedStep) {
    const Vec x = range(-5, 0.25, 41);
    const Vec y = sampled(x, Vec{0.5, 0.3, 1.2, 4.0}, gaussian);
    const Vec p0{0, 0, 2, 3};
    auto one = Fitter::levenbergMarquardt(x, y, p0, gaussian, 1);
    auto start = Fitter::levenbergMarquardt(x, y, p0, gaussian, 0);
    EXPECT_NE(one.parameters, p0);
    EXPECT_LT(one.residualSum, start.residualSum);
    EXPECT_GT(one.residualSum, 1e-6);
}

TEST(LevenbergMarquardt, ANonFiniteStartingSumDoesNotConverge) {
    const Vec x{0, 1, 2, 3};
    const Vec y{1, 2, 3, 4};
    auto holeAtTwo = [](double v, std::span<const double> p) { return v == 2 ? kNaN : p[0] + p[1] * v; };
    try {
        Fitter::levenbergMarquardt(x, y, Vec{0, 1}, holeAtTwo, 400);
        FAIL() << "no error";
    } catch (const FitError& e) {
        EXPECT_EQ(e.errorCase(), FitError::Case::didNotConverge);
        EXPECT_STREQ(e.what(), "didNotConverge");
    }
    const Vec withInfinity{1, 2, std::numeric_limits<double>::infinity(), 4};
    EXPECT_THROW(Fitter::levenbergMarquardt(x, withInfinity, Vec{0, 1}, line, 400), FitError);
}

TEST(LevenbergMarquardt, TrialsWithoutAValueAreOnlyRejected) {
    // √p₁ has no value for a negative p₁; a full Gauss-Newton step from the start lands there.
    auto model = [](double v, std::span<const double> p) { return p[0] + std::sqrt(p[1]) * v; };
    const Vec x{0, 1, 2, 3, 4};
    Vec y;
    for (double v : x) y.push_back(1 + 0.1 * v);
    auto fit = Fitter::levenbergMarquardt(x, y, Vec{0, 4}, model, 400);
    EXPECT_NEAR(fit.parameters[0], 1, 1e-8);
    EXPECT_NEAR(fit.parameters[1], 0.01, 1e-9);
}

TEST(LevenbergMarquardt, AnEmptyStartIsSingular) {
    try {
        Fitter::levenbergMarquardt(
            Vec{1, 2}, Vec{1, 2}, Vec{}, [](double, std::span<const double>) { return 0.0; }, 400);
        FAIL() << "no error";
    } catch (const FitError& e) {
        EXPECT_EQ(e, FitError::singular());
    }
}

TEST(LevenbergMarquardt, AParameterTheModelIgnoresKeepsItsStartAndAHugeVariance) {
    auto model = [](double v, std::span<const double> p) { return p[0] + p[1] * v + 0 * p[2]; };
    const Vec x{1, 2, 3, 4, 5};
    const Vec y{3, 5, 7, 9, 11};
    auto fit = Fitter::levenbergMarquardt(x, y, Vec{0, 0, 5}, model, 400);
    EXPECT_NEAR(fit.parameters[0], 1, 1e-9);
    EXPECT_NEAR(fit.parameters[1], 2, 1e-9);
    EXPECT_EQ(fit.parameters[2], 5);
    // JᵀJ = [[5, 15, 0], [15, 55, 0], [0, 0, 0]], shifted by 55·1e-10 on the diagonal.
    EXPECT_NEAR(fit.inverseNormal[2][2], 1 / 55e-10, 1e-6 / 55e-10);
    EXPECT_NEAR(fit.inverseNormal[0][0], 1.1, 1e-6);
    EXPECT_NEAR(fit.inverseNormal[1][1], 0.1, 1e-6);
}

TEST(LevenbergMarquardt, ParametersManyDecadesApartStillConverge) {
    // A constant beside an arctangent step with a corner at 1e8: JᵀJ spans about 1e1 down to 1e-15,
    // which a pivot test relative to the largest entry would take for singular.
    auto model = [](double v, std::span<const double> p) { return p[0] + p[1] * std::atan(v / p[2]); };
    Vec x;
    for (int i = 0; i < 20; ++i) x.push_back(1e7 * std::pow(100.0, i / 19.0));
    const Vec truth{0.2, 1.5, 1e8};
    Vec y;
    for (double v : x) y.push_back(model(v, truth));
    const Vec p0{0.1, 1.0, 2e8};

    // The fault being guarded: the undamped system at the start fails the plain pivot test.
    Numerics::Matrix a(3, Vec(3, 0.0));
    Vec g(3, 0.0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = x[i] / p0[2];
        const Vec j{1, std::atan(u), -p0[1] * u / p0[2] / (1 + u * u)};
        for (int k = 0; k < 3; ++k) {
            g[k] += j[k] * (y[i] - model(x[i], p0));
            for (int l = 0; l < 3; ++l) a[k][l] += j[k] * j[l];
        }
    }
    ASSERT_FALSE(Numerics::solve(a, g).has_value());

    auto fit = Fitter::levenbergMarquardt(x, y, p0, model, 400);
    EXPECT_NEAR(fit.parameters[0], truth[0], 1e-8);
    EXPECT_NEAR(fit.parameters[1], truth[1], 1e-8);
    EXPECT_NEAR(fit.parameters[2], truth[2], 1e-8 * truth[2]);
    EXPECT_LT(fit.residualSum, 1e-24);
    // The covariance keeps the small entry instead of a shifted diagonal's.
    EXPECT_GT(fit.inverseNormal[2][2], 1e15);
}

TEST(LevenbergMarquardt, UsesTheShorterOfXAndY) {
    const Vec x{1, 2, 3, 4, 100};
    const Vec y{3, 5, 7, 9};
    auto fit = Fitter::levenbergMarquardt(x, y, Vec{0, 0}, line, 400);
    EXPECT_NEAR(fit.parameters[0], 1, 1e-9);
    EXPECT_NEAR(fit.parameters[1], 2, 1e-9);
}

TEST(ResidualSum, SumsOverTheShorterInput) {
    auto twice = [](double v) { return 2 * v; };
    EXPECT_DOUBLE_EQ(Fitter::residualSum(Vec{1, 2, 3}, Vec{2, 5}, twice), 1.0);
    EXPECT_EQ(Fitter::residualSum(Vec{}, Vec{1}, twice), 0.0);
    EXPECT_TRUE(std::isnan(Fitter::residualSum(Vec{1}, Vec{1}, [](double) { return kNaN; })));
}

// A steep exponential started at a rate of 0 climbs towards 8 a little per step. With the cap
// lowered it ends there, not converged, at its last accepted step; with the full cap the
// convergence test holds. A search that can lower nothing (an exact start) has converged too.
TEST(LevenbergMarquardt, ConvergedTellsTheConvergenceTestFromTheCap) {
    const auto steep = [](double x, std::span<const double> p) { return p[1] * std::exp(p[0] * x); };
    const Vec x = range(0, 0.05, 21);
    Vec y;
    for (double v : x) y.push_back(std::exp(8 * v));
    const Vec p0{0, 1};

    const auto capped = Fitter::levenbergMarquardt(x, y, p0, steep, 3);
    EXPECT_FALSE(capped.converged);
    EXPECT_GT(capped.residualSum, 1e-3);
    const auto full = Fitter::levenbergMarquardt(x, y, p0, steep, 400);
    EXPECT_TRUE(full.converged);
    EXPECT_NEAR(full.parameters[0], 8, 1e-6);
    EXPECT_FALSE(Fitter::levenbergMarquardt(x, y, p0, steep, 0).converged);

    const Vec exact = sampled(x, Vec{1, 2}, line);
    EXPECT_TRUE(Fitter::levenbergMarquardt(x, exact, Vec{1, 2}, line, 400).converged);
}

// Enough points for the model passes and the normal equations to be shared out among threads: every
// parameter, inverse-normal entry and sum must be exactly what the one-point-at-a-time serial
// minimiser computes.
TEST(LevenbergMarquardt, ThreadedRunsGiveExactlyTheSerialResult) {
    const Vec x = range(-10, 0.0005, 40001);
    Vec y = sampled(x, Vec{0.5, 0.3, 1.2, 4.0}, gaussian);
    for (std::size_t i = 0; i < y.size(); ++i) y[i] += 0.05 * std::sin(static_cast<double>(i) * 0.7);
    const Vec p0{0, 0.5, 1.5, 3};
    const Fitter::RunModelFunction runs = [](std::span<const double> xs, std::span<const double> p,
                                             std::span<double> out) {
        for (std::size_t i = 0; i < xs.size(); ++i) out[i] = gaussian(xs[i], p);
    };
    for (int cap : {2, 400}) {
        const auto serial = Fitter::levenbergMarquardt(x, y, p0, gaussian, cap);
        const auto threaded = Fitter::levenbergMarquardt(x, y, p0, runs, cap);
        EXPECT_EQ(threaded.parameters, serial.parameters) << cap;
        EXPECT_EQ(threaded.inverseNormal, serial.inverseNormal) << cap;
        EXPECT_EQ(threaded.residualSum, serial.residualSum) << cap;
        EXPECT_EQ(threaded.converged, serial.converged) << cap;
    }
}

// The same fit on one thread and on four (the helpers' limit set through its seam) gives the same
// bits: with exact derivatives, whose normal equations are summed in the pass of the partials, and
// with differences; fewer points than a thread's share included (the limit overrides it).
TEST(LevenbergMarquardt, OneAndFourThreadsGiveTheSameBits) {
    struct Limit {
        ~Limit() { Fitter::minimiser::threadLimit() = 0; }
    } reset;
    for (const bool exact : {true, false}) {
        for (const int count : {9001, 40001}) {
            const Vec x = range(-10, 20.0 / (count - 1), count);
            Vec y;
            for (std::size_t i = 0; i < x.size(); ++i)
                y.push_back(Fitter::evaluate(FitModelKind::gaussian, x[i], Vec{0.5, 0.3, 1.2, 4.0}) +
                            0.05 * std::sin(static_cast<double>(i) * 0.7));
            const Vec p0 = Fitter::initialGuess(FitModelKind::gaussian, x, y);
            const Fitter::RunModel model = exact ? Fitter::exactRunModel(FitModelKind::gaussian)
                                                 : Fitter::runModel(FitModelKind::gaussian);
            Fitter::minimiser::threadLimit() = 1;
            const auto one = Fitter::levenbergMarquardt(x, y, p0, model, 400);
            Fitter::minimiser::threadLimit() = 4;
            const auto four = Fitter::levenbergMarquardt(x, y, p0, model, 400);
            const std::string what = std::string(exact ? "exact " : "differences ") + std::to_string(count);
            EXPECT_TRUE(one.converged) << what;
            EXPECT_EQ(four.parameters, one.parameters) << what;
            EXPECT_EQ(four.inverseNormal, one.inverseNormal) << what;
            EXPECT_EQ(four.residualSum, one.residualSum) << what;
            EXPECT_EQ(four.iterations, one.iterations) << what;
            EXPECT_EQ(four.converged, one.converged) << what;
        }
    }
}

TEST(LevenbergMarquardt, AnErrorOfARunModelReachesTheCaller) {
    const Vec x = range(0, 1, 50000);
    const Vec y(x.size(), 1.0);
    const Fitter::RunModelFunction failing = [](std::span<const double> xs, std::span<const double> p,
                                                std::span<double> out) {
        for (std::size_t i = 0; i < xs.size(); ++i) {
            if (p[0] != 0 && xs[i] == 30000) throw std::runtime_error("model failed");
            out[i] = p[0];
        }
    };
    EXPECT_THROW(Fitter::levenbergMarquardt(x, y, Vec{0}, failing, 400), std::runtime_error);
}

// Residuals −p1, 1 − p2², −p2/2 at the points 0, 1, 2: on the line p2 = 0 the gradient along p2 is
// exactly 0, so a search started there stays on it and ends at (0, 0), where the sum
// p1² + (1 − p2²)² + p2²/4 has its gradient 0 but curves down along p2 (∂²S/∂p2² = −3.5): a saddle.
// The least sum, 0.234375, lies at p2² = 0.875.
double saddleModel(double x, std::span<const double> p) {
    return x == 0 ? p[0] : x == 1 ? p[1] * p[1] : 0.5 * p[1];
}

void saddleGradient(double x, std::span<const double> p, std::span<double> out) {
    out[0] = x == 0 ? 1 : 0;
    out[1] = x == 0 ? 0 : x == 1 ? 2 * p[1] : 0.5;
}

TEST(LevenbergMarquardt, ASaddleIsLeftDownhillNotReportedAsConverged) {
    const Vec x{0, 1, 2}, y{0, 1, 0};
    const auto s = Fitter::levenbergMarquardt(x, y, Vec{0.3, 0}, saddleModel, 400, {}, saddleGradient);
    EXPECT_TRUE(s.converged);
    EXPECT_NEAR(s.residualSum, 0.234375, 1e-12);
    EXPECT_NEAR(std::fabs(s.parameters[1]), std::sqrt(0.875), 1e-7);
    EXPECT_NEAR(s.parameters[0], 0, 1e-7);
}

// The eigenvalues and vectors of a symmetric matrix, and the trial system built on them: its step
// for a damping λ solves (Â + λI)z = D⁻¹g, its damping for a radius gives a step of that length
// within a tenth.
TEST(TrialSystem, StepsSolveTheDampedSystem) {
    const Numerics::Matrix a{{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 2}};
    std::vector<double> values;
    Numerics::Matrix vectors;
    ASSERT_TRUE(Fitter::minimiser::symmetricEigen(a, values, vectors));
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            double av = 0;
            for (std::size_t l = 0; l < 3; ++l) av += a[k][l] * vectors[i][l];
            EXPECT_NEAR(av, values[i] * vectors[i][k], 1e-13);
        }
    }
    EXPECT_LT(values[0], values[1]);
    EXPECT_LT(values[1], values[2]);
    EXPECT_NEAR(values[0] + values[1] + values[2], 9, 1e-13);  // the trace

    const Vec g{1, -2, 0.5}, d{2, 1, 0.5};
    Fitter::minimiser::TrialSystem system;
    ASSERT_TRUE(system.factorise(a, g, d));
    for (double lambda : {0.0, 0.3, 7.0}) {
        std::vector<double> delta;
        system.step(lambda, delta);
        // (A + λD²)δ = g in the unscaled parameters.
        for (std::size_t k = 0; k < 3; ++k) {
            double lhs = lambda * d[k] * d[k] * delta[k];
            for (std::size_t l = 0; l < 3; ++l) lhs += a[k][l] * delta[l];
            EXPECT_NEAR(lhs, g[k], 1e-12) << "λ = " << lambda;
        }
    }
    const double full = system.stepLength(0);
    EXPECT_EQ(system.dampingFor(2 * full, 1.0), 0);
    // From no damping, from far above and from far below the one that fits: the step fills the
    // region within a tenth.
    for (double previous : {0.0, 1e6, 1e-9}) {
        const double lambda = system.dampingFor(0.1 * full, previous);
        EXPECT_GT(lambda, 0) << previous;
        EXPECT_NEAR(system.stepLength(lambda), 0.1 * full, 0.01 * full) << previous;
    }
}

}  // namespace levenberg_marquardt_test

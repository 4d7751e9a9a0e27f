// A fit is a minimum or says it is not: exponential decays, growths and a sigmoid on x axes far
// from 0 from the library models' own starting values; NIST's StRD nonlinear problems from both of
// NIST's starts, through the minimiser alone and as user formulas; poor starts on a peak, a rise and
// decay and an elevation grid, in two sets of units; starts beyond their bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "NistStrdProblems.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/SurfaceFit.hpp"
#include "core/numerics/SurfaceFunction.hpp"

namespace fit_minimum_test {

using namespace lumetrax;
using Vec = std::vector<double>;

// splitmix64, so that the same noise can be drawn anywhere (the reference sums were computed in
// Python from these very numbers).
double uniform01(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * 0x1.0p-53;
}

// The curve of each model written about the first x (u = x − x0), so that every x0 has the same
// least residual sum: the amplitudes absorb exp(±x0/t) and Boltzmann's centre moves with x0.
double shape(const std::string& model, double u, const Vec& p) {
    if (model == "ExpDec1") return p[0] + p[1] * std::exp(-u / p[2]);
    if (model == "ExpDec2") return p[0] + p[1] * std::exp(-u / p[2]) + p[3] * std::exp(-u / p[4]);
    if (model == "ExpDec3")
        return p[0] + p[1] * std::exp(-u / p[2]) + p[3] * std::exp(-u / p[4]) + p[5] * std::exp(-u / p[6]);
    if (model == "ExpGrow1") return p[0] + p[1] * std::exp(u / p[2]);
    if (model == "ExpAssoc") return p[0] + p[1] * (1 - std::exp(-u / p[2]));
    return p[1] + (p[0] - p[1]) / (1 + std::exp((u - p[2]) / p[3]));  // Boltzmann
}

struct Decay {
    const char* model;
    double x0;
    double span;
    int points;
    double noise;  // standard deviation; 0: counting noise √y
    Vec truth;     // of `shape`
    // The least residual sum, from SciPy 1.10's curve_fit (method lm) on the shifted form from 300
    // random starts, the smallest sum kept. curve_fit started where we start (the library's
    // initial values) with no cap reaches it on 18 of the 24 axes of the table: every Boltzmann,
    // ExpGrow1 and ExpDec1 axis, ExpAssoc from 0 and 10^2, ExpDec2 but from 5·10^3, ExpDec3 only
    // from 0; elsewhere it stops above it and mostly says it succeeded.
    double leastSum;
    // Whether this minimiser reaches it within 400 iterations: 22 of the 24. Not ExpAssoc from 10^3
    // or 5·10^3, whose 1 − exp(−x/t1) rounds to 1 at every point, so that in doubles the model
    // does not depend on t1 there.
    bool solved;
};

void PrintTo(const Decay& d, std::ostream* os) {
    *os << d.model << " from x = " << d.x0;
}

void sample(const Decay& d, Vec& x, Vec& y) {
    std::uint64_t state = 20240611;
    for (int i = 0; i < d.points; ++i) {
        const double u = d.span * i / (d.points - 1);
        double z = 0;
        for (int k = 0; k < 4; ++k) z += uniform01(state);
        z = (z - 2) * std::sqrt(3.0);
        const double clean = shape(d.model, u, d.truth);
        x.push_back(d.x0 + u);
        y.push_back(clean + (d.noise > 0 ? d.noise : std::sqrt(clean)) * z);
    }
}

const CustomFitFunction& libraryModel(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return f;
    throw std::runtime_error("no model " + name);
}

class DecayFromItsOwnStart : public ::testing::TestWithParam<Decay> {};

// Each fit either reaches the least sum to 1e-6 or says that it did not converge.
TEST_P(DecayFromItsOwnStart, ReachesTheLeastSumOrSaysItDidNot) {
    const Decay& d = GetParam();
    Vec x, y;
    sample(d, x, y);
    const FitResult r = CustomFitter::fit(libraryModel(d.model), x, y, std::nullopt, 400);
    if (r.converged) {
        EXPECT_LE(r.residualSumOfSquares, d.leastSum * (1 + 1e-6));
    }
    EXPECT_GE(r.residualSumOfSquares, d.leastSum * (1 - 1e-9));
    if (d.solved) {
        EXPECT_TRUE(r.converged);
        EXPECT_NEAR(r.residualSumOfSquares, d.leastSum, d.leastSum * 1e-6);
    } else {
        EXPECT_FALSE(r.converged);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FitMinimum, DecayFromItsOwnStart,
    ::testing::Values(Decay{"ExpDec1", 0, 100, 60, 2.7, {3, 40, 12}, 554.4803274027, true},
                      Decay{"ExpDec1", 1e2, 100, 60, 2.7, {3, 40, 12}, 554.4803274027, true},
                      Decay{"ExpDec1", 1e3, 100, 60, 2.7, {3, 40, 12}, 554.4803274027, true},
                      Decay{"ExpDec1", 5e3, 100, 60, 2.7, {3, 40, 12}, 554.4803274027, true},
                      Decay{"ExpDec2", 0, 300, 80, 3, {10, 300, 15, 150, 80}, 808.6672861799, true},
                      Decay{"ExpDec2", 1e2, 300, 80, 3, {10, 300, 15, 150, 80}, 808.6672861799, true},
                      Decay{"ExpDec2", 1e3, 300, 80, 3, {10, 300, 15, 150, 80}, 808.6672861799, true},
                      Decay{"ExpDec2", 5e3, 300, 80, 3, {10, 300, 15, 150, 80}, 808.6672861799, true},
                      Decay{"ExpDec3", 0, 900, 90, 2.5, {5, 400, 8, 200, 60, 100, 300}, 633.9945237024, true},
                      Decay{"ExpDec3", 1e2, 900, 90, 2.5, {5, 400, 8, 200, 60, 100, 300}, 633.9945237024, true},
                      Decay{"ExpDec3", 1e3, 900, 90, 2.5, {5, 400, 8, 200, 60, 100, 300}, 633.9945237024, true},
                      Decay{"ExpDec3", 5e3, 900, 90, 2.5, {5, 400, 8, 200, 60, 100, 300}, 633.9945237024, true},
                      Decay{"ExpGrow1", 0, 100, 50, 2, {2, 5, 30}, 253.7047495983, true},
                      Decay{"ExpGrow1", 1e2, 100, 50, 2, {2, 5, 30}, 253.7047495983, true},
                      Decay{"ExpGrow1", 1e3, 100, 50, 2, {2, 5, 30}, 253.7047495983, true},
                      Decay{"ExpGrow1", 5e3, 100, 50, 2, {2, 5, 30}, 253.7047495983, true},
                      Decay{"ExpAssoc", 0, 150, 60, 1, {1, 50, 25}, 76.43023673889, true},
                      Decay{"ExpAssoc", 1e2, 150, 60, 1, {1, 50, 25}, 76.43023673889, true},
                      Decay{"ExpAssoc", 1e3, 150, 60, 1, {1, 50, 25}, 76.43023673889, false},
                      Decay{"ExpAssoc", 5e3, 150, 60, 1, {1, 50, 25}, 76.43023673889, false},
                      Decay{"Boltzmann", 0, 100, 60, 1.5, {10, 90, 40, 6}, 169.2766810435, true},
                      Decay{"Boltzmann", 1e2, 100, 60, 1.5, {10, 90, 40, 6}, 169.2766810435, true},
                      Decay{"Boltzmann", 1e3, 100, 60, 1.5, {10, 90, 40, 6}, 169.2766810435, true},
                      Decay{"Boltzmann", 5e3, 100, 60, 1.5, {10, 90, 40, 6}, 169.2766810435, true},
                      // The reported cases: a spectrum's decay over channels 2930-2969 with counting noise
                      // (made like the measured one: 1674 down to about 300 counts), and a decay from x = 10^3.
                      Decay{"ExpDec1", 2930, 39, 40, 0, {198, 1476, 14.6}, 41697.2033211, true},
                      Decay{"ExpDec1", 1e3, 300, 100, 3.9, {100, 500, 50}, 1666.213191643, true}));

// A decay y0 + A1·exp(−x/t1) whose y0 has a bound. Where the data would take y0 past the bound,
// the least sum over the box is that of the fit with y0 held at the bound, and the fit says it
// converged; where the fit starts beyond a bound whose side the least does not lie on (brought to
// the bound, from which only a step inward moves the model), it leaves the bound for the least of
// the fit without bounds.
struct BoundedDecay {
    const char* label;
    const char* y0Start;
    std::optional<double> lower, upper;
    bool converged;  // false: stopped before a minimum
};

void PrintTo(const BoundedDecay& b, std::ostream* os) {
    *os << b.label;
}

CustomFitFunction boundedDecay(const BoundedDecay& b, bool y0Fixed, const char* y0Start) {
    return CustomFitFunction("test.bounded", "Bounded decay", "Exponential", "y0 + A1*exp(-x/t1)",
                             {{"y0", y0Start, y0Fixed, b.lower, b.upper}, {"A1", "yfirst-ylast"}, {"t1", "xrange/3"}},
                             {}, "", false);
}

class BoundedDecayFit : public ::testing::TestWithParam<BoundedDecay> {};

TEST_P(BoundedDecayFit, EndsOnTheBoundAsAMinimumOrSaysItStoppedShort) {
    const BoundedDecay& b = GetParam();
    const Decay d{"ExpDec1", 1e2, 100, 60, 2.7, {3, 40, 12}, 0, true};
    Vec x, y;
    sample(d, x, y);
    const FitResult r = CustomFitter::fit(boundedDecay(b, false, b.y0Start), x, y, std::nullopt, 400);
    EXPECT_EQ(r.converged, b.converged);
    EXPECT_EQ(r.stoppedShort, !b.converged);
    if (!b.converged) return;
    const double bound = b.upper ? *b.upper : *b.lower;
    const FitResult unbounded =
        CustomFitter::fit(boundedDecay({b.label, nullptr, {}, {}, true}, false, "ylast"), x, y, std::nullopt, 400);
    ASSERT_TRUE(unbounded.converged);
    if ((!b.lower || unbounded.values[0] > *b.lower) && (!b.upper || unbounded.values[0] < *b.upper)) {
        EXPECT_NEAR(r.residualSumOfSquares, unbounded.residualSumOfSquares, unbounded.residualSumOfSquares * 1e-9);
        EXPECT_NEAR(r.values[0], unbounded.values[0], std::fabs(unbounded.values[0]) * 1e-6);
        return;
    }
    EXPECT_EQ(r.values[0], bound);
    // The reference: y0 fixed at the bound (a fixed parameter is never clamped).
    char text[32];
    const std::string at(text, std::to_chars(text, text + sizeof text, bound).ptr);  // whatever the locale
    const FitResult held =
        CustomFitter::fit(boundedDecay({b.label, nullptr, {}, {}, true}, true, at.c_str()), x, y, std::nullopt, 400);
    ASSERT_TRUE(held.converged);
    EXPECT_NEAR(r.residualSumOfSquares, held.residualSumOfSquares, held.residualSumOfSquares * 1e-9);
    EXPECT_NEAR(r.values[2], held.values[2], std::fabs(held.values[2]) * 1e-6);
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, BoundedDecayFit,
                         ::testing::Values(BoundedDecay{"upper bound 0 below the baseline", "ylast", {}, 0.0, true},
                                           BoundedDecay{"lower bound 10 above the baseline", "ylast", 10.0, {}, true},
                                           BoundedDecay{
                                               "started beyond an upper bound it must leave", "200", {}, 100.0, true}));

// NIST's StRD nonlinear regression problems: each model by name, at point i of the problem.
using NistModel = double (*)(double x, double x2, std::span<const double> b);

double exponentials(double x, std::span<const double> b) {
    return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-b[3] * x) + b[4] * std::exp(-b[5] * x);
}
double gaussians(double x, std::span<const double> b) {
    return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-(x - b[3]) * (x - b[3]) / (b[4] * b[4])) +
           b[5] * std::exp(-(x - b[6]) * (x - b[6]) / (b[7] * b[7]));
}
double cubicOverCubic(double x, std::span<const double> b) {
    return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) / (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
}
double chwirut(double x, std::span<const double> b) {
    return std::exp(-b[0] * x) / (b[1] + b[2] * x);
}

NistModel nistModel(const std::string& name) {
    const std::pair<const char*, NistModel> models[] = {
        {"Misra1a", [](double x, double, std::span<const double> b) { return b[0] * (1 - std::exp(-b[1] * x)); }},
        {"Misra1b",
         [](double x, double, std::span<const double> b) { return b[0] * (1 - std::pow(1 + b[1] * x / 2, -2)); }},
        {"Misra1c",
         [](double x, double, std::span<const double> b) { return b[0] * (1 - std::pow(1 + 2 * b[1] * x, -0.5)); }},
        {"Misra1d", [](double x, double, std::span<const double> b) { return b[0] * b[1] * x / (1 + b[1] * x); }},
        {"Chwirut1", [](double x, double, std::span<const double> b) { return chwirut(x, b); }},
        {"Chwirut2", [](double x, double, std::span<const double> b) { return chwirut(x, b); }},
        {"Lanczos1", [](double x, double, std::span<const double> b) { return exponentials(x, b); }},
        {"Lanczos2", [](double x, double, std::span<const double> b) { return exponentials(x, b); }},
        {"Lanczos3", [](double x, double, std::span<const double> b) { return exponentials(x, b); }},
        {"Gauss1", [](double x, double, std::span<const double> b) { return gaussians(x, b); }},
        {"Gauss2", [](double x, double, std::span<const double> b) { return gaussians(x, b); }},
        {"Gauss3", [](double x, double, std::span<const double> b) { return gaussians(x, b); }},
        {"DanWood", [](double x, double, std::span<const double> b) { return b[0] * std::pow(x, b[1]); }},
        {"Kirby2",
         [](double x, double, std::span<const double> b) {
             return (b[0] + b[1] * x + b[2] * x * x) / (1 + b[3] * x + b[4] * x * x);
         }},
        {"Hahn1", [](double x, double, std::span<const double> b) { return cubicOverCubic(x, b); }},
        {"Thurber", [](double x, double, std::span<const double> b) { return cubicOverCubic(x, b); }},
        // NIST fits log(y) (the test takes the logarithm of the data).
        {"Nelson",
         [](double x1, double x2, std::span<const double> b) { return b[0] - b[1] * x1 * std::exp(-b[2] * x2); }},
        {"MGH17",
         [](double x, double, std::span<const double> b) {
             return b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]);
         }},
        {"MGH09",
         [](double x, double, std::span<const double> b) { return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]); }},
        {"MGH10", [](double x, double, std::span<const double> b) { return b[0] * std::exp(b[1] / (x + b[2])); }},
        {"Roszman1",
         [](double x, double, std::span<const double> b) {
             return b[0] - b[1] * x - std::atan(b[2] / (x - b[3])) / 3.14159265358979323846;
         }},
        {"ENSO",
         [](double x, double, std::span<const double> b) {
             const double w = 2 * 3.14159265358979323846 * x;
             return b[0] + b[1] * std::cos(w / 12) + b[2] * std::sin(w / 12) + b[4] * std::cos(w / b[3]) +
                    b[5] * std::sin(w / b[3]) + b[7] * std::cos(w / b[6]) + b[8] * std::sin(w / b[6]);
         }},
        {"BoxBOD", [](double x, double, std::span<const double> b) { return b[0] * (1 - std::exp(-b[1] * x)); }},
        {"Rat42", [](double x, double, std::span<const double> b) { return b[0] / (1 + std::exp(b[1] - b[2] * x)); }},
        {"Rat43",
         [](double x, double, std::span<const double> b) {
             return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]);
         }},
        {"Eckerle4",
         [](double x, double, std::span<const double> b) {
             return b[0] / b[1] * std::exp(-0.5 * ((x - b[2]) / b[1]) * ((x - b[2]) / b[1]));
         }},
        {"Bennett5",
         [](double x, double, std::span<const double> b) { return b[0] * std::pow(b[1] + x, -1 / b[2]); }},
    };
    for (const auto& [n, model] : models)
        if (name == n) return model;
    throw std::runtime_error("no model " + name);
}

class NistProblem : public ::testing::TestWithParam<std::size_t> {};

// The data as typed reproduce the certified sum at the certified values (which checks the typing;
// for Lanczos1, whose certified sum of 1e-25 lies below what the certified values' 11 digits
// reach, to 1e-20 of Σy²), and from both of NIST's starts the fit converges to the certified
// values, correct to four digits.
TEST_P(NistProblem, CertifiedToFourDigitsFromBothStarts) {
    const nist_strd::Problem& p = nist_strd::problems()[GetParam()];
    const NistModel model = nistModel(p.name);
    const std::size_t n = p.y.size();
    ASSERT_EQ(p.x.size(), n);
    Vec index(n), y(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        index[i] = static_cast<double>(i);
        y[i] = std::string(p.name) == "Nelson" ? std::log(p.y[i]) : p.y[i];
        squares += y[i] * y[i];
    }
    const auto f = [&](double i, std::span<const double> b) {
        const auto k = static_cast<std::size_t>(i);
        return model(p.x[k], p.x2.empty() ? 0.0 : p.x2[k], b);
    };
    const double slack = 1e-20 * squares;
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double r = y[i] - f(static_cast<double>(i), p.certified);
        sum += r * r;
    }
    EXPECT_NEAR(sum, p.certifiedSum, p.certifiedSum * 1e-9 + slack);
    for (const Vec& start : {p.start1, p.start2}) {
        const auto fit = Fitter::levenbergMarquardt(index, y, start, f, 400);
        // Every one of the 54 fits reaches its minimum; one that did not would have to say so.
        EXPECT_TRUE(fit.converged) << "from " << start[0];
        if (!fit.converged) continue;
        for (std::size_t k = 0; k < start.size(); ++k)
            EXPECT_NEAR(fit.parameters[k], p.certified[k], std::fabs(p.certified[k]) * 1e-4)
                << "b" << k + 1 << " from " << start[0];
        EXPECT_NEAR(fit.residualSum, p.certifiedSum, p.certifiedSum * 1e-6 + slack) << "from " << start[0];
    }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, NistProblem, ::testing::Range<std::size_t>(0, nist_strd::problems().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(nist_strd::problems()[info.param].name);
                         });

// NIST's models as a user writes them in the formula language, over x alone: Nelson's two
// predictors are read from one, x = 1000·x1 + x2 (x2 < 1000).
const char* nistFormula(const std::string& name) {
    const std::pair<const char*, const char*> formulas[] = {
        {"Misra1a", "b1*(1-exp(-b2*x))"},
        {"Misra1b", "b1*(1-(1+b2*x/2)^(-2))"},
        {"Misra1c", "b1*(1-(1+2*b2*x)^(-0.5))"},
        {"Misra1d", "b1*b2*x/(1+b2*x)"},
        {"Chwirut1", "exp(-b1*x)/(b2+b3*x)"},
        {"Chwirut2", "exp(-b1*x)/(b2+b3*x)"},
        {"Lanczos1", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
        {"Lanczos2", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
        {"Lanczos3", "b1*exp(-b2*x) + b3*exp(-b4*x) + b5*exp(-b6*x)"},
        {"Gauss1", "b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/b8^2)"},
        {"Gauss2", "b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/b8^2)"},
        {"Gauss3", "b1*exp(-b2*x) + b3*exp(-(x-b4)^2/b5^2) + b6*exp(-(x-b7)^2/b8^2)"},
        {"DanWood", "b1*x^b2"},
        {"Kirby2", "(b1 + b2*x + b3*x^2)/(1 + b4*x + b5*x^2)"},
        {"Hahn1", "(b1 + b2*x + b3*x^2 + b4*x^3)/(1 + b5*x + b6*x^2 + b7*x^3)"},
        {"Thurber", "(b1 + b2*x + b3*x^2 + b4*x^3)/(1 + b5*x + b6*x^2 + b7*x^3)"},
        {"Nelson", "b1 - b2*floor(x/1000)*exp(-b3*(x - 1000*floor(x/1000)))"},
        {"MGH17", "b1 + b2*exp(-x*b4) + b3*exp(-x*b5)"},
        {"MGH09", "b1*(x^2 + x*b2)/(x^2 + x*b3 + b4)"},
        {"MGH10", "b1*exp(b2/(x+b3))"},
        {"Roszman1", "b1 - b2*x - atan(b3/(x-b4))/pi"},
        {"ENSO",
         "b1 + b2*cos(2*pi*x/12) + b3*sin(2*pi*x/12) + b5*cos(2*pi*x/b4) + b6*sin(2*pi*x/b4) + "
         "b8*cos(2*pi*x/b7) + b9*sin(2*pi*x/b7)"},
        {"BoxBOD", "b1*(1-exp(-b2*x))"},
        {"Rat42", "b1/(1+exp(b2-b3*x))"},
        {"Rat43", "b1/((1+exp(b2-b3*x))^(1/b4))"},
        {"Eckerle4", "(b1/b2)*exp(-0.5*((x-b3)/b2)^2)"},
        {"Bennett5", "b1*(b2+x)^(-1/b3)"},
    };
    for (const auto& [n, formula] : formulas)
        if (name == n) return formula;
    throw std::runtime_error("no formula " + name);
}

std::string shortest(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);  // whatever the locale
}

class NistUserFormula : public ::testing::TestWithParam<std::size_t> {};

// The same problems as user formulas at the fit's 400 iterations (the flat program with its exact
// partials), and through the library's model where it holds the same one (PseudoFirstOrder,
// Langmuir, Allometric1, with their bounds): from both starts the fit reaches the certified values.
TEST_P(NistUserFormula, ReachesTheCertifiedValuesFromBothStarts) {
    const nist_strd::Problem& p = nist_strd::problems()[GetParam()];
    const bool nelson = std::string(p.name) == "Nelson";
    Vec x(p.y.size()), y(p.y.size());
    double squares = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = nelson ? 1000 * p.x[i] + p.x2[i] : p.x[i];
        y[i] = nelson ? std::log(p.y[i]) : p.y[i];
        squares += y[i] * y[i];
    }
    const double slack = 1e-20 * squares;
    // Where the library holds the same model (with its bounds), it is fitted from NIST's starts too.
    const std::string name = p.name;
    const char* twin = name == "Misra1a" || name == "BoxBOD" ? "PseudoFirstOrder"
                       : name == "Misra1d"                   ? "Langmuir"
                       : name == "DanWood"                   ? "Allometric1"
                                                             : nullptr;
    std::vector<std::pair<Vec, bool>> roads{{p.start1, false}, {p.start2, false}};
    if (twin) roads.insert(roads.end(), {{p.start1, true}, {p.start2, true}});
    for (const auto& [start, library] : roads) {
        std::vector<FitParameter> parameters;
        for (std::size_t k = 0; k < start.size(); ++k)
            parameters.emplace_back("b" + std::to_string(k + 1), shortest(start[k]));
        CustomFitFunction model("test.nist", p.name, "NIST", nistFormula(p.name), parameters, {}, "", false);
        if (library) {
            model = libraryModel(twin);
            for (std::size_t k = 0; k < start.size(); ++k) model.parameters[k].initial = shortest(start[k]);
        }
        const FitResult r = CustomFitter::fit(model, x, y, std::nullopt, 400);
        if (!r.converged) {
            ADD_FAILURE() << "not converged from " << start[0] << (library ? " (library)" : "") << " at "
                          << r.residualSumOfSquares;
            continue;
        }
        EXPECT_NEAR(r.residualSumOfSquares, p.certifiedSum, p.certifiedSum * 1e-6 + slack)
            << "from " << start[0] << (library ? " (library)" : "");
        for (std::size_t k = 0; k < start.size(); ++k)
            EXPECT_NEAR(r.values[k], p.certified[k], std::fabs(p.certified[k]) * 1e-4)
                << "b" << k + 1 << " from " << start[0] << (library ? " (library)" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, NistUserFormula, ::testing::Range<std::size_t>(0, nist_strd::problems().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(nist_strd::problems()[info.param].name);
                         });

// Fits from poor starts on the kinds of data the issue names: a mass spectrum's peak (618 rows,
// a Lorentzian and Gaussian mixed) and a membrane potential's rise and decay (400 rows). Each model
// starts from its own starting values divided by 10, multiplied by 10, and from all ones; a start
// outside a bound is clamped into it (the pseudo-Voigt's fraction from 5). Wherever the fit says
// it converged, its sum is the least one; a fit whose parameters run off until the model no longer
// depends on them (a peak moved far from the data with a huge area, a flat line left) says it did
// not converge. The same holds with x in units 1e-9 and y in units 1e6 times as large, and where
// both fits converge their sums agree. The least sums: SciPy 1.10's least_squares (trf, bounds as the models have them,
// tolerances 1e-15) from 300 random starts about the truth, the smallest kept
// (tests/core/numerics/FitStartsReference.py makes the same data from the same splitmix64 noise).
enum class StartKind { tenth, tenfold, ones };

struct PoorStart {
    const char* data;   // "peak" or "rise"
    const char* model;  // a library model, or "RiseDecay"
    StartKind start;
    double leastSum;
};

void PrintTo(const PoorStart& c, std::ostream* os) {
    *os << c.model
        << (c.start == StartKind::tenth     ? " from a tenth"
            : c.start == StartKind::tenfold ? " from tenfold"
                                            : " from ones");
}

void poorStartData(const std::string& kind, double xUnit, double yUnit, Vec& x, Vec& y) {
    const bool peak = kind == "peak";
    std::uint64_t state = peak ? 134001 : 134002;
    const int n = peak ? 618 : 400;
    for (int i = 0; i < n; ++i) {
        double z = 0;
        for (int k = 0; k < 4; ++k) z += uniform01(state);
        z = (z - 2) * std::sqrt(3.0);
        double at = 0, clean = 0;
        if (peak) {
            at = 2000 + 0.1 * i;
            const double u = (at - 2031.7) / 1.9;
            clean = 40 + 3000 * (0.6 / (1 + 4 * u * u) + 0.4 * std::exp(-4 * std::log(2.0) * u * u));
            clean += 12 * z;
        } else {
            at = 0.5 * i;
            clean = -70 + 30 * (std::exp(-at / 35) - std::exp(-at / 5)) + 0.4 * z;
        }
        x.push_back(at * xUnit);
        y.push_back(clean * yUnit);
    }
}

CustomFitFunction poorStartModel(const PoorStart& c, const Vec& x, const Vec& y) {
    CustomFitFunction f =
        std::string(c.model) == "RiseDecay"
            ? CustomFitFunction("test.rise", "RiseDecay", "Exponential", "y0 + A*(exp(-x/t1) - exp(-x/t2))",
                                {{"y0", "yfirst"}, {"A", "2*(ymax-ymin)"}, {"t1", "xrange/4"}, {"t2", "xrange/40"}}, {},
                                "", false)
            : libraryModel(c.model);
    const Vec own = CustomFitter::initialValues(f, x, y);
    for (std::size_t k = 0; k < own.size(); ++k) {
        const double v = c.start == StartKind::tenth ? own[k] / 10 : c.start == StartKind::tenfold ? own[k] * 10 : 1.0;
        f.parameters[k].initial = shortest(v);
    }
    return f;
}

class PoorStartFit : public ::testing::TestWithParam<PoorStart> {};

TEST_P(PoorStartFit, ConvergedOnlyAtTheLeastSumInAnyUnits) {
    const PoorStart& c = GetParam();
    std::optional<FitResult> first;
    for (const auto& [xUnit, yUnit] : {std::pair{1.0, 1.0}, std::pair{1e-9, 1e6}}) {
        // All ones is a start in the data's units: it stands for another start in others.
        if (c.start == StartKind::ones && xUnit != 1) continue;
        Vec x, y;
        poorStartData(c.data, xUnit, yUnit, x, y);
        const FitResult r = CustomFitter::fit(poorStartModel(c, x, y), x, y, std::nullopt, 400);
        const double least = c.leastSum * yUnit * yUnit;
        if (r.converged) EXPECT_LE(r.residualSumOfSquares, least * 1.0001) << "x unit " << xUnit;
        EXPECT_GE(r.residualSumOfSquares, least * (1 - 1e-6)) << "x unit " << xUnit;
        // A long search from a poor start may take another road on data rounded otherwise; where
        // both end at a minimum it is the same one.
        if (!first)
            first = r;
        else if (r.converged && first->converged)
            EXPECT_NEAR(r.residualSumOfSquares / least, first->residualSumOfSquares / c.leastSum, 1e-6);
    }
}

constexpr double kPeakGauss = 1305814.20849891, kPeakLorentz = 570990.7237041858, kPeakVoigt = 89643.72591302308,
                 kRiseDecay = 57.16312085054196;

INSTANTIATE_TEST_SUITE_P(FitMinimum, PoorStartFit,
                         ::testing::Values(PoorStart{"peak", "Gauss", StartKind::tenth, kPeakGauss},
                                           PoorStart{"peak", "Gauss", StartKind::tenfold, kPeakGauss},
                                           PoorStart{"peak", "Gauss", StartKind::ones, kPeakGauss},
                                           PoorStart{"peak", "Lorentz", StartKind::tenth, kPeakLorentz},
                                           PoorStart{"peak", "Lorentz", StartKind::tenfold, kPeakLorentz},
                                           PoorStart{"peak", "Lorentz", StartKind::ones, kPeakLorentz},
                                           PoorStart{"peak", "PsdVoigt1", StartKind::tenth, kPeakVoigt},
                                           PoorStart{"peak", "PsdVoigt1", StartKind::tenfold, kPeakVoigt},
                                           PoorStart{"peak", "PsdVoigt1", StartKind::ones, kPeakVoigt},
                                           PoorStart{"rise", "RiseDecay", StartKind::tenth, kRiseDecay},
                                           PoorStart{"rise", "RiseDecay", StartKind::tenfold, kRiseDecay},
                                           PoorStart{"rise", "RiseDecay", StartKind::ones, kRiseDecay}));

// The third kind: an elevation grid (30 × 30 points 100 m apart, a hill of 800 m on 200 m, noise 5)
// fitted by the library's Gauss2D from its own start (zmin, zrange, the highest point, a sixth of
// the spans) divided by 10, multiplied by 10 and from all ones, in metres and with x and y in units
// 1e-9 and z in units 1e6 times as large. The least sum: SciPy 1.10's least_squares (trf, widths
// at least 0, tolerances 1e-15) from 100 starts about the truth.
class PoorStartSurface : public ::testing::TestWithParam<StartKind> {};

TEST_P(PoorStartSurface, ConvergedOnlyAtTheLeastSumInAnyUnits) {
    constexpr double kLeast = 20829.952693510248;
    const StartKind start = GetParam();
    std::optional<SurfaceFitResult> first;
    for (const auto& [xyUnit, zUnit] : {std::pair{1.0, 1.0}, std::pair{1e-9, 1e6}}) {
        if (start == StartKind::ones && xyUnit != 1) continue;
        std::uint64_t state = 134003;
        Vec x, y, z;
        for (int i = 0; i < 30; ++i)
            for (int j = 0; j < 30; ++j) {
                double e = 0;
                for (int k = 0; k < 4; ++k) e += uniform01(state);
                e = (e - 2) * std::sqrt(3.0);
                const double at = 100.0 * j, along = 100.0 * i;
                const double u = (at - 1400) / 500, v = (along - 1700) / 400;
                x.push_back(at * xyUnit);
                y.push_back(along * xyUnit);
                z.push_back((200 + 800 * std::exp(-u * u / 2 - v * v / 2) + 5 * e) * zUnit);
            }
        std::size_t top = 0;
        for (std::size_t i = 0; i < z.size(); ++i)
            if (z[i] > z[top]) top = i;
        const auto [low, high] = std::minmax_element(z.begin(), z.end());
        const Vec own{*low, *high - *low, x[top], y[top], 2900 * xyUnit / 6, 2900 * xyUnit / 6};
        SurfaceFunction f;
        for (const SurfaceFunction& g : SurfaceFunction::library())
            if (g.name == "Gauss2D") f = g;
        ASSERT_EQ(f.parameters.size(), own.size());
        for (std::size_t k = 0; k < own.size(); ++k)
            f.parameters[k].initial = shortest(start == StartKind::tenth     ? own[k] / 10
                                               : start == StartKind::tenfold ? own[k] * 10
                                                                             : 1.0);
        const SurfaceFitResult r = SurfaceFitter::fit(f, x, y, z);
        const double least = kLeast * zUnit * zUnit;
        if (r.converged) EXPECT_LE(r.rss, least * 1.0001) << "unit " << xyUnit;
        EXPECT_GE(r.rss, least * (1 - 1e-6)) << "unit " << xyUnit;
        if (!first)
            first = r;
        else if (r.converged && first->converged)
            EXPECT_NEAR(r.rss / least, first->rss / kLeast, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, PoorStartSurface,
                         ::testing::Values(StartKind::tenth, StartKind::tenfold, StartKind::ones));

// A start outside its bounds is brought inside and the fit goes on from there: a Gaussian's width
// bounded and started at 20, far above the box, on the 618-row peak. Where the least lies inside
// the box the fit reaches it; where it lies on a bound the width is held there while the other
// parameters reach their least. Both in the data's units and with x in units 1e-9 and y in units
// 1e6 times as large. The references: SciPy 1.10's least_squares (trf, the same bounds, tolerances
// 1e-15) from 100 starts (FitStartsReference.py).
struct BoundedStart {
    double lower, upper;
    double leastSum, width;
};

class BoundedStartFit : public ::testing::TestWithParam<BoundedStart> {};

TEST_P(BoundedStartFit, ReachesTheBoundedLeast) {
    const BoundedStart& c = GetParam();
    for (const auto& [xUnit, yUnit] : {std::pair{1.0, 1.0}, std::pair{1e-9, 1e6}}) {
        Vec x, y;
        poorStartData("peak", xUnit, yUnit, x, y);
        const CustomFitFunction f("test.boundedPeak", "Bounded peak", "Peak Functions", "y0 + A*exp(-(x-xc)^2/(2*w^2))",
                                  {{"y0", "ymin"},
                                   {"A", "ymax-ymin"},
                                   {"xc", "xpeak"},
                                   {"w", shortest(20 * xUnit), false, c.lower * xUnit, c.upper * xUnit}},
                                  {}, "", false);
        const FitResult r = CustomFitter::fit(f, x, y, std::nullopt, 400);
        EXPECT_TRUE(r.converged) << "x unit " << xUnit;
        EXPECT_NEAR(r.residualSumOfSquares, c.leastSum * yUnit * yUnit, c.leastSum * yUnit * yUnit * 1e-6)
            << "x unit " << xUnit;
        EXPECT_NEAR(r.values[3], c.width * xUnit, c.width * xUnit * 1e-5) << "x unit " << xUnit;
    }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, BoundedStartFit,
                         ::testing::Values(BoundedStart{0.1, 10, 1305814.2084989091, 0.8939683600207046},
                                           BoundedStart{0.1, 0.5, 16571836.239636553, 0.5}));

// The decay y0 + A1·exp(−x/t1) fitted over x = x0 … x0 + 100 and over the same data shifted to
// start at 0 describes one curve: t1, y0 and their errors, the amplitude at the first x,
// A1·exp(−x0/t1), with its relative error, and the bands at every x come out the same, and as SciPy
// 1.10 gives them (least_squares on the shifted form with its exact Jacobian, the covariance
// s²(JᵀJ)⁻¹, the t quantile of 57 degrees of freedom). From 5000, A1 is about 2e173: its variance
// is beyond the range of doubles and its error is not.
struct ShiftedDecay {
    bool library;  // the library's ExpDec1 (a user model), or the built-in exponential decay
    double x0;
};

void PrintTo(const ShiftedDecay& c, std::ostream* os) {
    *os << (c.library ? "ExpDec1" : "built-in decay") << " from x = " << c.x0;
}

FitResult decayFit(bool library, const Vec& x, const Vec& y) {
    return library ? CustomFitter::fit(libraryModel("ExpDec1"), x, y, std::nullopt, 400)
                   : Fitter::fit(FitModelKind::exponentialDecay, x, y, 0);
}

class ShiftedDecayFit : public ::testing::TestWithParam<ShiftedDecay> {};

TEST_P(ShiftedDecayFit, GivesTheErrorsAndBandsOfItsTwinAtXZero) {
    const ShiftedDecay& c = GetParam();
    Vec x, y, shiftedX, shiftedY;
    sample(Decay{"ExpDec1", c.x0, 100, 60, 2.7, {3, 40, 12}, 0, true}, x, y);
    sample(Decay{"ExpDec1", 0, 100, 60, 2.7, {3, 40, 12}, 0, true}, shiftedX, shiftedY);
    const FitResult far = decayFit(c.library, x, y);
    const FitResult near = decayFit(c.library, shiftedX, shiftedY);
    ASSERT_TRUE(far.converged && near.converged);
    const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * std::fabs(b); };

    // y0, A1·exp(−x0/t1), t1: values, errors (the amplitude's relative).
    const Vec scipyValues{3.3516808536886304, 36.96303460228252, 12.639202829285095};
    const Vec scipyErrors{0.5666146681575696, 0.054495995672983535, 1.265595114151515};
    const auto summary = [](const FitResult& r, double x0) {
        const double t = r.values[2];
        const double e = std::exp(-x0 / t);
        const double amplitude = r.values[1] * e;
        // The delta method through the whole covariance: A1 and t1 are correlated to within 1e-6 of
        // 1 far from x = 0, and the amplitude's error is what their errors leave after cancelling.
        const auto form = r.covarianceForm();
        const double variance = form ? form->quadraticForm(Vec{0, e, r.values[1] * e * x0 / (t * t)}) : NAN;
        return std::pair{Vec{r.values[0], amplitude, t},
                         Vec{r.errors[0], std::sqrt(variance) / amplitude, r.errors[2]}};
    };
    const auto [farValues, farErrors] = summary(far, c.x0);
    const auto [nearValues, nearErrors] = summary(near, 0);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_PRED2(close, farValues[k], nearValues[k]) << k;
        EXPECT_PRED2(close, farErrors[k], nearErrors[k]) << k;
        EXPECT_PRED2(close, farValues[k], scipyValues[k]) << k;
        EXPECT_PRED2(close, farErrors[k], scipyErrors[k]) << k;
    }
    // Every error is a number, in the result and in its text.
    EXPECT_TRUE(std::isfinite(far.errors[1]) && far.errors[1] > 0);
    const std::string text = far.tableText();
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;

    const std::pair<double, Vec> scipyBands[] = {{0, {4.114658991806354, 7.479125022987256}},
                                                 {20, {1.5899197561598575, 6.44474493844781}},
                                                 {50, {0.9077023601936413, 6.311165983027411}},
                                                 {100, {1.1223497034096068, 6.345593853010518}}};
    for (const auto& [u, bands] : scipyBands)
        for (const bool prediction : {false, true}) {
            const auto h = far.band(c.x0 + u, 0.95, prediction);
            ASSERT_TRUE(h) << "at " << u;
            EXPECT_PRED2(close, *h, bands[prediction]) << "at " << u;
        }
    for (double u = 0; u <= 100; u += 2.5)
        for (const bool prediction : {false, true}) {
            const auto h = far.band(c.x0 + u, 0.95, prediction);
            const auto twin = near.band(u, 0.95, prediction);
            ASSERT_TRUE(h && twin) << "at " << u;
            EXPECT_PRED2(close, *h, *twin) << "at " << u << (prediction ? ", prediction" : "");
        }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, ShiftedDecayFit,
                         ::testing::Values(ShiftedDecay{true, 5e3}, ShiftedDecay{true, 1e3}, ShiftedDecay{true, 1e2},
                                           ShiftedDecay{false, 5e3}));

}  // namespace fit_minimum_test

// A fit is a minimum or says it is not: exponential decays, growths and a sigmoid on x axes far
// from 0 from the library models' own starting values, and NIST's StRD nonlinear problems from
// both of NIST's starts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"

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
// converged; where the fit starts at a bound it would have to leave (the start clamped to an upper
// bound whose forward difference sees only the clamp), it says it stopped short.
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
    EXPECT_EQ(r.values[0], bound);
    // The reference: y0 fixed at the bound (a fixed parameter is never clamped).
    const std::string at = std::to_string(bound);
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
                                               "started on an upper bound it must leave", "200", {}, 100.0, false}));

// NIST StRD nonlinear regression problems: data, model, both starts, certified values.
struct Nist {
    const char* name;
    Vec x, y;
    double (*model)(double, std::span<const double>);
    Vec start1, start2, certified;
    double certifiedSum;
};

void PrintTo(const Nist& p, std::ostream* os) {
    *os << p.name;
}

const Vec kMisraX{77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const Vec kMisraY{10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};

std::vector<Nist> nistProblems() {
    return {
        {"Misra1a",
         kMisraX,
         kMisraY,
         [](double x, std::span<const double> b) { return b[0] * (1 - std::exp(-b[1] * x)); },
         {500, 1e-4},
         {250, 5e-4},
         {2.3894212918E+02, 5.5015643181E-04},
         1.2455138894E-01},
        {"Misra1b",
         kMisraX,
         kMisraY,
         [](double x, std::span<const double> b) { return b[0] * (1 - std::pow(1 + b[1] * x / 2, -2)); },
         {500, 1e-4},
         {300, 2e-4},
         {3.3799746163E+02, 3.9039091287E-04},
         7.5464681533E-02},
        {"Misra1c",
         kMisraX,
         kMisraY,
         [](double x, std::span<const double> b) { return b[0] * (1 - std::pow(1 + 2 * b[1] * x, -0.5)); },
         {500, 1e-4},
         {600, 2e-4},
         {6.3642725809E+02, 2.0813627256E-04},
         4.0966836971E-02},
        {"Misra1d",
         kMisraX,
         kMisraY,
         [](double x, std::span<const double> b) { return b[0] * b[1] * x / (1 + b[1] * x); },
         {500, 1e-4},
         {450, 3e-4},
         {4.3736970754E+02, 3.0227324449E-04},
         5.6419295283E-02},
        {"DanWood",
         {1.309, 1.471, 1.490, 1.565, 1.611, 1.680},
         {2.138, 3.421, 3.597, 4.340, 4.882, 5.660},
         [](double x, std::span<const double> b) { return b[0] * std::pow(x, b[1]); },
         {1, 5},
         {0.7, 4},
         {7.6886226176E-01, 3.8604055871E+00},
         4.3173084083E-03},
        {"BoxBOD",
         {1, 2, 3, 5, 7, 10},
         {109, 149, 149, 191, 213, 224},
         [](double x, std::span<const double> b) { return b[0] * (1 - std::exp(-b[1] * x)); },
         {1, 1},
         {100, 0.75},
         {2.1380940889E+02, 5.4723748542E-01},
         1.1680088766E+03},
        {"Rat42",
         {9, 14, 21, 28, 42, 57, 63, 70, 79},
         {8.93, 10.8, 18.59, 22.33, 39.35, 56.11, 61.73, 64.62, 67.08},
         [](double x, std::span<const double> b) { return b[0] / (1 + std::exp(b[1] - b[2] * x)); },
         {100, 1, 0.1},
         {75, 2.5, 0.07},
         {7.2462237576E+01, 2.6180768402E+00, 6.7359200066E-02},
         8.0565229338E+00},
        {"MGH10",
         {50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115, 120, 125},
         {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744, 8261, 7030, 6005, 5147, 4427, 3820, 3307, 2872},
         [](double x, std::span<const double> b) { return b[0] * std::exp(b[1] / (x + b[2])); },
         {2, 400000, 25000},
         {0.02, 4000, 250},
         {5.6096364710E-03, 6.1813463463E+03, 3.4522363462E+02},
         8.7945855171E+01},
        {"MGH09",
         {4, 2, 1, 0.5, 0.25, 0.167, 0.125, 0.1, 0.0833, 0.0714, 0.0625},
         {0.1957, 0.1947, 0.1735, 0.1600, 0.0844, 0.0627, 0.0456, 0.0342, 0.0323, 0.0235, 0.0246},
         [](double x, std::span<const double> b) { return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]); },
         {25, 39, 41.5, 39},
         {0.25, 0.39, 0.415, 0.39},
         {1.9280693458E-01, 1.9128232873E-01, 1.2305650693E-01, 1.3606233068E-01},
         3.0750560385E-04},
        {"Rat43",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {16.08, 33.83, 65.80, 97.20, 191.55, 326.20, 386.87, 520.53, 590.03, 651.92, 724.93, 699.56, 689.96, 637.56,
          717.41},
         [](double x, std::span<const double> b) { return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]); },
         {100, 10, 1, 1},
         {700, 5, 0.75, 1.3},
         {6.9964151270E+02, 5.2771253025E+00, 7.5962938329E-01, 1.2792483859E+00},
         8.7864049080E+03},
    };
}

class NistProblem : public ::testing::TestWithParam<Nist> {};

// The data as typed reproduce the certified sum at the certified values (which checks the
// typing), and from either start the fit is correct to four digits or says it did not converge.
TEST_P(NistProblem, CertifiedToFourDigitsOrNotConverged) {
    const Nist& p = GetParam();
    double sum = 0;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        const double r = p.y[i] - p.model(p.x[i], p.certified);
        sum += r * r;
    }
    EXPECT_NEAR(sum, p.certifiedSum, p.certifiedSum * 1e-9);
    for (const Vec& start : {p.start1, p.start2}) {
        const auto fit = Fitter::levenbergMarquardt(p.x, p.y, start, p.model, 400);
        if (!fit.converged) continue;
        for (std::size_t k = 0; k < start.size(); ++k)
            EXPECT_NEAR(fit.parameters[k], p.certified[k], std::fabs(p.certified[k]) * 1e-4) << k << " " << start[0];
        EXPECT_NEAR(fit.residualSum, p.certifiedSum, p.certifiedSum * 1e-6) << start[0];
    }
}

INSTANTIATE_TEST_SUITE_P(FitMinimum, NistProblem, ::testing::ValuesIn(nistProblems()));

}  // namespace fit_minimum_test

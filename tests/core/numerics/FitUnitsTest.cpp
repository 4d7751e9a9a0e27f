// A fit's answer does not depend on the units of x or y: small data sets of real shapes (a lifetime
// decay, growth, an ELISA calibration, enzyme rates, a drug's plasma concentrations, a melting
// curve, a spectral peak), each fitted at its own units and with x and y in other units, must
// reach the same least sum with every parameter and standard error in the new units, and say
// "converged" wherever the fit at the data's own units does, and nowhere above the least sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/GlobalFit.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/StartingValues.hpp"
#include "core/numerics/SurfaceFit.hpp"

namespace fit_units_test {

using namespace lumetrax;
using Vec = std::vector<double>;

// Holds fits to a table of reference answers under changes of units. The table's x, y and expected
// numbers are moved into other units, then each case is solved twice: by the public fitters, and
// by the bare minimiser working from a plain formula. Both roads hand back an Outcome, so one set
// of checks serves both. The scaling rules sit in three small helpers that must agree with the way
// the data are scaled, or a correct fit would be reported as wrong. A second test has no outside
// reference and compares a fit with its own scaled twin.
struct Case {
    const char* name;
    // A library model's name; "user:Plasma", the user formula below; "gaussian", the built-in peak.
    const char* model;
    Vec x, y;
    const char* weights;  // "", "1/y" or "1/y2"
    // How each parameter changes with the units: "y", "x", "1/x", "1" or "logx" (moved by log10 of
    // the factor of the concentrations whose logarithm x is).
    std::vector<const char*> units;
    // The least (weighted) sum, its parameters and curve_fit's standard errors at the data's own
    // units, from bench/peers/unit_scaling.py (SciPy's least_squares, tolerances 1e-15, from several
    // starts, with a Jacobian by the complex step).
    double leastSum;
    // Both run parallel to units and follow the model's own parameter order; position k in all
    // three describes the same parameter.
    Vec parameters, errors;
};

// clang-format off
const std::vector<Case>& cases() {
    // Built once and then shared by both tests. The order matters, since the second test picks a
    // row by its index. Hill, Logistic and DoseResp hold the same measurements, DoseResp with x as
    // a logarithm: log10(0.04883) is -1.3113. Their references therefore agree with one another:
    // the sum is 0.0047077527 in all three, and DoseResp's 0.65465 is log10 of Hill's 4.51495.
    static const std::vector<Case> table{
    {"ExpDec1", "ExpDec1", {0.0, 1.5, 3.0, 4.5, 6.0, 7.5, 9.0, 10.5, 12.0, 13.5, 15.0, 16.5, 18.0, 19.5, 21.0, 22.5, 24.0, 25.5, 27.0, 28.5, 30.0, 31.5, 33.0, 34.5, 36.0, 37.5, 39.0, 40.5, 42.0, 43.5},
     {1021.4, 716.2, 514.7, 368.9, 271.3, 199.8, 151.2, 111.6, 87.4, 71.9, 57.3, 47.2, 38.1, 35.6, 29.7, 27.3, 24.8, 23.1, 21.9, 22.4, 20.3, 21.1, 19.6, 20.8, 20.2, 19.4, 21.0, 20.1, 19.7, 20.4},
     "", {"y", "y", "x"}, 307.2778536269294,
     {21.667262921545156, 992.7219072298462, 4.33590371202997},
     {0.7879373884011128, 2.946808915997307, 0.02438813062594418}},
    {"ExpDec2", "ExpDec2", {0.0, 5.0, 10.0, 15.0, 20.0, 25.0, 30.0, 35.0, 40.0, 45.0, 50.0, 55.0, 60.0, 65.0, 70.0, 75.0, 80.0, 85.0, 90.0, 95.0, 100.0, 110.0, 120.0, 130.0, 140.0, 150.0, 160.0, 170.0, 180.0, 190.0, 200.0, 220.0, 240.0, 260.0, 280.0, 300.0, 320.0, 340.0, 360.0, 380.0},
     {461.2, 330.7, 260.1, 212.4, 183.0, 160.9, 146.3, 133.8, 124.6, 116.1, 108.9, 101.2, 96.4, 90.3, 84.2, 81.1, 75.9, 71.8, 68.1, 64.7, 60.0, 53.2, 46.9, 41.3, 37.5, 33.9, 30.4, 27.8, 25.3, 23.8, 21.6, 18.9, 16.8, 15.0, 13.7, 12.9, 12.1, 11.3, 11.2, 10.7},
     "", {"y", "y", "x", "y", "x"}, 31.020032013272523,
     {9.213998535864286, 255.3563545102061, 8.413995222867834, 195.95952700806822, 73.40942057590267},
     {0.4051883700934386, 1.7269633132005264, 0.10138113337115082, 1.4370077343822216, 0.8610793492415109}},
    {"ExpDec3", "ExpDec3", {0.0, 2.0, 4.0, 6.0, 8.0, 10.0, 12.0, 14.0, 16.0, 18.0, 20.0, 24.0, 28.0, 32.0, 36.0, 40.0, 45.0, 50.0, 55.0, 60.0, 70.0, 80.0, 90.0, 100.0, 110.0, 120.0, 130.0, 140.0, 150.0, 160.0, 180.0, 200.0, 220.0, 240.0, 260.0, 280.0, 300.0, 330.0, 360.0, 390.0, 420.0, 450.0, 480.0, 510.0, 540.0, 570.0, 600.0, 650.0, 700.0, 750.0, 800.0, 850.0, 900.0, 950.0, 1000.0, 1100.0, 1200.0, 1300.0, 1400.0, 1500.0},
     {704.8, 618.2, 555.6, 504.3, 462.6, 433.1, 405.8, 381.7, 364.3, 348.9, 336.0, 315.2, 298.4, 286.7, 275.9, 266.2, 256.1, 247.3, 239.2, 231.0, 217.6, 205.5, 194.3, 184.0, 175.9, 166.2, 158.8, 151.4, 145.2, 138.7, 127.9, 117.1, 108.6, 100.6, 93.3, 87.2, 80.4, 72.6, 65.4, 59.3, 53.5, 48.6, 44.3, 40.1, 36.9, 33.6, 30.8, 26.9, 23.0, 20.2, 17.9, 16.1, 14.2, 12.4, 11.6, 9.7, 8.4, 7.2, 6.6, 6.1},
     "", {"y", "y", "x", "y", "x", "y", "x"}, 39.12266087265068,
     {5.885197705931501, 337.7912513345746, 7.995853535467555, 130.15356066515136, 54.035840293093024, 228.4035364580476, 268.74449494104124},
     {0.4097304609905678, 2.5006227566671146, 0.07678540366355212, 2.6627297486059027, 2.343239921698848, 3.4315250749180355, 4.08762533796396}},
    {"ExpGrow1", "ExpGrow1", {0.0, 4.0, 8.0, 12.0, 16.0, 20.0, 24.0, 28.0, 32.0, 36.0, 40.0, 44.0, 48.0, 52.0, 56.0, 60.0, 64.0, 68.0, 72.0, 76.0, 80.0, 84.0, 88.0, 92.0, 96.0},
     {7.1, 8.3, 8.6, 10.1, 10.6, 12.1, 13.4, 14.5, 16.5, 18.1, 20.2, 23.5, 26.6, 29.1, 34.4, 38.8, 44.3, 49.6, 57.6, 64.5, 74.3, 85.1, 96.2, 111.4, 126.1},
     "", {"y", "y", "x"}, 4.263786302270769,
     {2.7611532930387477, 4.550201279838409, 29.059180620500744},
     {0.2705172239768293, 0.11356159946360452, 0.21599799869706615}},
    {"Hill", "Hill", {0.04883, 0.04883, 0.1953, 0.1953, 0.3906, 0.3906, 0.7813, 0.7813, 1.5625, 1.5625, 3.125, 3.125, 6.25, 6.25, 12.5, 12.5},
     {0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334, 1.364, 1.73, 1.71},
     "", {"y", "y", "x", "1"}, 0.004707752632778338,
     {-0.007889239390563938, 2.377218712175785, 4.5149451401978595, 0.9411237022959891},
     {0.017200120212993237, 0.10951957161495225, 0.46089808027485246, 0.050484140902278596}},
    {"Logistic", "Logistic", {0.04883, 0.04883, 0.1953, 0.1953, 0.3906, 0.3906, 0.7813, 0.7813, 1.5625, 1.5625, 3.125, 3.125, 6.25, 6.25, 12.5, 12.5},
     {0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334, 1.364, 1.73, 1.71},
     "", {"y", "y", "x", "1"}, 0.004707752632778332,
     {-0.007889239411513855, 2.377218712353151, 4.514945140920309, 0.9411237022142354},
     {0.01720012021482114, 0.10951957164714418, 0.46089808047025116, 0.05048414090168534}},
    {"DoseResp", "DoseResp", {-1.3113132757158765, -1.3113132757158765, -0.7092977567121457, -0.7092977567121457, -0.4082677610481644, -0.4082677610481644, -0.10718217569042371, -0.10718217569042371, 0.19382002601611284, 0.19382002601611284, 0.49485002168009407, 0.49485002168009407, 0.7958800173440752, 0.7958800173440752, 1.0969100130080565, 1.0969100130080565},
     {0.017, 0.018, 0.121, 0.124, 0.206, 0.215, 0.377, 0.374, 0.614, 0.609, 1.019, 1.001, 1.334, 1.364, 1.73, 1.71},
     "", {"y", "y", "logx", "1"}, 0.004707752632778325,
     {-0.007889239390498935, 2.3772187121743613, 0.6546524776933976, 0.9411237022965162},
     {0.017200120212982773, 0.10951957161469697, 0.04433398120403115, 0.05048414090227838}},
    {"Boltzmann", "Boltzmann", {20.0, 22.5, 25.0, 27.5, 30.0, 32.5, 35.0, 37.5, 40.0, 42.5, 45.0, 47.5, 50.0, 52.5, 55.0, 57.5, 60.0, 62.5, 65.0, 67.5, 70.0, 72.5, 75.0, 77.5, 80.0},
     {10.3, 10.9, 11.2, 11.8, 13.1, 14.9, 17.6, 22.3, 28.6, 37.4, 47.9, 57.8, 67.3, 74.8, 80.1, 84.0, 86.4, 87.9, 88.7, 89.5, 89.6, 90.1, 90.3, 89.9, 90.4},
     "", {"y", "y", "x", "x"}, 0.7443893580198347,
     {10.06656029692456, 90.2189833826259, 45.64323056839466, 4.7713759017407735},
     {0.09613888065176947, 0.07132982319989893, 0.027471799570886694, 0.02483996321118834}},
    {"MichaelisMenten 1/y", "MichaelisMenten", {0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.1, 1.1},
     {74.0, 49.0, 132.0, 105.0, 158.0, 136.0, 187.0, 171.0, 199.0, 185.0, 211.0, 198.0},
     "1/y", {"y", "x"}, 12.001131248900451,
     {213.8074961589194, 0.05080839874324546},
     {8.465960193831867, 0.006808359174637553}},
    {"MichaelisMenten", "MichaelisMenten", {0.02, 0.02, 0.06, 0.06, 0.11, 0.11, 0.22, 0.22, 0.56, 0.56, 1.1, 1.1},
     {74.0, 49.0, 132.0, 105.0, 158.0, 136.0, 187.0, 171.0, 199.0, 185.0, 211.0, 198.0},
     "", {"y", "x"}, 1304.3405271975016,
     {212.51104539396746, 0.04783383254364873},
     {6.63630529879759, 0.006471043226773118}},
    {"Plasma 1/y2", "user:Plasma", {0.25, 0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 24.0},
     {1.62, 2.71, 3.93, 4.35, 4.42, 4.11, 3.69, 2.86, 2.26, 1.33, 0.31},
     "1/y2", {"y", "1/x", "1/x"}, 0.0011687855600465867,
     {5.550787632676244, 1.4171621485116825, 0.12453766015548982},
     {0.03500225384016987, 0.019346057639854263, 0.0006747670844722504}},
    {"Gaussian", "gaussian", {500.0, 502.0, 504.0, 506.0, 508.0, 510.0, 512.0, 514.0, 516.0, 518.0, 520.0, 522.0, 524.0, 526.0, 528.0, 530.0, 532.0, 534.0, 536.0, 538.0, 540.0, 542.0, 544.0, 546.0, 548.0, 550.0, 552.0, 554.0, 556.0, 558.0, 560.0, 562.0, 564.0, 566.0, 568.0, 570.0, 572.0, 574.0, 576.0, 578.0, 580.0},
     {3.02, 3.11, 2.95, 3.08, 3.21, 3.34, 3.62, 4.11, 4.93, 6.28, 8.12, 10.68, 13.74, 17.31, 20.87, 24.35, 27.16, 29.12, 30.08, 29.81, 28.55, 26.19, 23.12, 19.71, 16.13, 12.88, 10.01, 7.69, 5.91, 4.69, 3.92, 3.49, 3.22, 3.15, 3.04, 2.96, 3.07, 3.01, 2.92, 3.05, 2.98},
     "", {"y", "x", "x", "y"}, 0.8875412407759701,
     {2.896115611315356, 536.6860358011654, 21.892831048691328, 27.449764026728847},
     {0.03836405496827287, 0.025844578865296296, 0.07465161414670729, 0.07144394983579316}},
    };
    return table;
}
// clang-format on

// One-compartment oral absorption: the plasma concentration of a dose absorbed at ka and
// eliminated at ke, started from the data (both rates in 1/x).
CustomFitFunction plasmaModel() {
    // The starts are expressions of the data, so they move with the units just as the answer does;
    // fixed numbers would start some variants many decades away. The formula has a twin solution:
    // swapping ka and ke and multiplying D by ka/ke draws the same curve, here with D near 63.2
    // instead of 5.55. Starting ka from the peak's position and ke from the longer range puts ka
    // above ke, on the side of the tabulated solution. At ka equal to ke the formula divides zero
    // by zero.
    return CustomFitFunction("test.plasma", "Plasma", "User", "D*ka/(ka-ke)*(exp(-ke*x)-exp(-ka*x))",
                             {{"D", "ymax*2"}, {"ka", "1/xpeak"}, {"ke", "1/xrange"}}, {}, "", false);
}

// Looks a model up by its exact name. The result refers to an entry of the library's list, so
// callers count on that list outliving the call. An unknown name throws, which makes a misspelt
// table entry fail with the name in the message.
const CustomFitFunction& libraryModel(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return f;
    throw std::runtime_error("no model " + name);
}

// The factors multiply the numbers themselves: x = 1e-9 turns 500 into 5e-7, as when nanometres
// are written in metres.
struct Variant {
    double x, y;  // the factors of the units
};

// A parameter in units scaled by (cx, cy); `logx` moves with the decades of x instead.
double inUnits(const char* unit, double v, Variant s) {
    const std::string u = unit;
    if (u == "y") return v * s.y;
    if (u == "x") return v * s.x;
    if (u == "1/x") return v / s.x;
    if (u == "logx") return v + std::log10(s.x);
    return v;
}

// A shift does not widen a spread, so the error of a logarithm stays as it is while its value
// moves by log10 of the factor. The other units scale the error as they scale the value.
double errorInUnits(const char* unit, double e, Variant s) {
    return std::string(unit) == "logx" ? e : std::fabs(inUnits(unit, e, s));
}

// The minimised sum travels beside the result so that weighted and unweighted fits from either
// road can be held against leastSumIn in the same way.
struct Outcome {
    FitResult result;
    double minimised;  // the sum the fit minimised (weighted where it is)
};

// Moves the data into the units of s, runs the public fitter for the case's model and recovers the
// sum that was minimised.
Outcome fitIn(const Case& c, Variant s) {
    const bool logDose = std::find(c.units.begin(), c.units.end(), std::string("logx")) != c.units.end();
    Vec x, y;
    // Where x is already a logarithm, a factor on the concentration becomes an added term: with
    // 1e3, -1.3113 becomes 1.6887, the logarithm of 48.83. Multiplying would stretch the curve and
    // change its slope parameter.
    for (double v : c.x) x.push_back(logDose ? v + std::log10(s.x) : v * s.x);
    for (double v : c.y) y.push_back(v * s.y);
    const std::string model = c.model;
    if (model == "gaussian") {
        FitResult r = Fitter::fit(FitModelKind::gaussian, x, y, 0);
        // Read before r is moved into the outcome.
        const double sum = r.residualSumOfSquares;
        return {std::move(r), sum};
    }
    std::optional<Vec> weights;
    const std::string w = c.weights;
    if (!w.empty()) {
        weights.emplace();
        // The weights come from the scaled y, so they change with the units too; leastSumIn counts
        // on this. They need y other than zero, which holds for the weighted rows of the table.
        for (double v : y) weights->push_back(w == "1/y" ? 1 / v : 1 / (v * v));
    }
    FitResult r = CustomFitter::fit(model == "user:Plasma" ? plasmaModel() : libraryModel(model), x, y, weights, 400);
    double sum = r.residualSumOfSquares;
    // When the fit lists a reduced χ², multiplying it by the degrees of freedom gives back the
    // weighted sum. For the Michaelis-Menten row weighted by 1/y, 12 points less 2 parameters
    // leave 10, so a value of 1.20011 stands for the sum 12.0011. Without that entry the plain
    // residual sum stands.
    for (const NamedValue& d : r.derived)
        if (d.name == "Reduced \u03C7\u00B2") sum = d.value * static_cast<double>(x.size() - c.parameters.size());
    return {std::move(r), sum};
}

// The same fit on the road of a model without derivatives: the minimiser alone with differences,
// from the same starts (the formula point by point with the weights folded in and the bounds
// clamped, or the Gaussian's run model).
Outcome fitByDifferences(const Case& c, Variant s) {
    const bool logDose = std::find(c.units.begin(), c.units.end(), std::string("logx")) != c.units.end();
    Vec x, y;
    for (double v : c.x) x.push_back(logDose ? v + std::log10(s.x) : v * s.x);
    for (double v : c.y) y.push_back(v * s.y);
    const std::string model = c.model;
    const std::size_t n = x.size(), k = c.parameters.size();
    Fitter::LeastSquaresSolution solution;
    if (model == "gaussian") {
        solution = Fitter::levenbergMarquardt(x, y, Fitter::initialGuess(FitModelKind::gaussian, x, y),
                                              Fitter::runModel(FitModelKind::gaussian), 400);
    } else {
        // One branch yields a temporary, so f binds to an object that lives to the end of this
        // block; the lambda below can refer to it.
        const CustomFitFunction& f = model == "user:Plasma" ? plasmaModel() : libraryModel(model);
        // The names fix the order in which the formula reads its variables: x first, then the
        // parameters. The lambda fills vars in this same order.
        std::vector<std::string> names{"x"};
        for (const std::string& name : f.parameterNames()) names.push_back(name);
        const ColumnFormula formula(f.formula, {}, names);
        const std::string w = c.weights;
        Vec index(n), rootW(n), scaledY(n), vars(k + 1);
        for (std::size_t i = 0; i < n; ++i) {
            index[i] = static_cast<double>(i);
            // The minimiser squares what it is given, so each side takes the root of the weight:
            // (√w·y - √w·f)² = w·(y - f)². At y = 74 with weight 1/y the factor is 1/√74, about
            // 0.116.
            rootW[i] = w.empty() ? 1.0 : w == "1/y" ? 1 / std::sqrt(y[i]) : 1 / std::fabs(y[i]);
            scaledY[i] = y[i] * rootW[i];
        }
        std::vector<Fitter::ParameterBounds> bounds;
        for (const FitParameter& q : f.parameters) bounds.push_back({q.lower, q.upper});
        // The minimiser sees the point's index in place of x, because a weight belongs to a point
        // and could not be looked up from x when x values repeat, as the duplicate measurements
        // do. The index turns back into x[i] and rootW[i] here. Parameters are clamped before
        // evaluation, so the formula is not asked for values outside its bounds.
        const auto model = [&](double t, std::span<const double> q) {
            const auto i = static_cast<std::size_t>(t);
            vars[0] = x[i];
            for (std::size_t j = 0; j < k; ++j) vars[j + 1] = f.parameters[j].clamped(q[j]);
            return rootW[i] * formula.evaluate(vars);
        };
        // The starts are taken from the real x and y, not from the index and the weighted
        // ordinates, so that they match the model's own parameters.
        solution = Fitter::levenbergMarquardt(index, scaledY, CustomFitter::initialValues(f, x, y), model, 400, bounds);
        // The model was evaluated at clamped values, so the reported parameters are clamped too;
        // otherwise they could differ from the ones that produced the residual sum.
        for (std::size_t j = 0; j < k; ++j) solution.parameters[j] = f.parameters[j].clamped(solution.parameters[j]);
    }
    // Values, errors and the verdict are filled in, as these are what the test reads from the
    // result.
    FitResult r;
    r.values = solution.parameters;
    // The width enters the Gaussian squared, so a negative one draws the same curve; its size is
    // what the reference lists.
    if (model == "gaussian") r.values[2] = std::fabs(r.values[2]);
    // The residual variance is the sum over n - k degrees of freedom. For a weighted case that sum
    // already contains the weights.
    r.errors = FitResult::standardErrors(solution.scaledInverse, solution.residualSum / static_cast<double>(n - k));
    r.converged = solution.converged;
    return {std::move(r), solution.residualSum};
}

// The least sum in units scaled by s: Σ w·r², with r in y and w in 1, 1/y or 1/y².
double leastSumIn(const Case& c, Variant s) {
    const std::string w = c.weights;
    return c.leastSum * (w.empty() ? s.y * s.y : w == "1/y" ? s.y : 1.0);
}

// Twelve cases on two roads in eleven unit systems make 264 fits.
TEST(FitUnits, SameFitInEveryUnit) {
    // The data's own units must come first: their verdict is stored and then demanded of the
    // variants that follow. The others scale x alone, y alone, and both together.
    const std::vector<Variant> variants{{1, 1},   {1e-12, 1}, {1e-9, 1}, {1e-6, 1},     {1e-3, 1}, {1e3, 1},
                                        {1e6, 1}, {1, 1e-12}, {1, 1e9},  {1e-9, 1e-12}, {1e6, 1e9}};
    int fits = 0, right = 0, convergedRight = 0, convergedAbove = 0;
    // Each case on its own road (exact derivatives) and on that of a model without them.
    for (const Case& c : cases()) {
        for (const bool differences : {false, true}) {
            // Starts afresh for each road, so a road is held to its own verdict and not to the
            // other's.
            bool ownConverged = false;
            for (const Variant& s : variants) {
                char label[128];
                std::snprintf(label, sizeof label, "%s, x × %g, y × %g%s", c.name, s.x, s.y,
                              differences ? ", by differences" : "");
                SCOPED_TRACE(label);
                const Outcome o = differences ? fitByDifferences(c, s) : fitIn(c, s);
                const FitResult& r = o.result;
                if (s.x == 1 && s.y == 1) ownConverged = r.converged;
                const double least = leastSumIn(c, s);
                // The tolerance is relative because the sums span dozens of decades; a fixed one
                // would accept anything at y × 1e-12 and nothing at y × 1e9.
                const bool reached = std::fabs(o.minimised - least) <= 1e-6 * least;
                ++fits;
                right += reached;
                convergedRight += reached && r.converged;
                convergedAbove += r.converged && o.minimised > least * (1 + 1e-6);
                EXPECT_TRUE(reached) << "sum " << o.minimised << ", least " << least;
                if (r.converged) {
                    EXPECT_LE(o.minimised, least * (1 + 1e-6)) << "reported converged above the least sum";
                }
                if (ownConverged) {
                    EXPECT_TRUE(r.converged);
                }
                // Stops the test here on a mismatch, since the loop below indexes both lists by
                // the same k.
                ASSERT_EQ(r.values.size(), c.parameters.size());
                for (std::size_t k = 0; k < c.parameters.size(); ++k) {
                    const double p = inUnits(c.units[k], c.parameters[k], s);
                    const double e = errorInUnits(c.units[k], c.errors[k], s);
                    // A parameter close to zero is judged by its standard error instead of its
                    // size. Hill's first one is -0.0079 with an error of 0.0172, so the allowance
                    // is 1.7e-8, not 7.9e-9.
                    EXPECT_NEAR(r.values[k], p, 1e-6 * std::max(std::fabs(p), e)) << "parameter " << k;
                    EXPECT_NEAR(r.errors[k], e, 1e-6 * e) << "standard error " << k;
                }
            }
        }
    }
    // The tally is for reading only; the expectations above decide whether the test passes.
    std::printf("[ units    ] %d fits: %d at the least sum, %d of them converged; %d converged above it\n", fits, right,
                convergedRight, convergedAbove);
}

// What a fit in units scaled by (cx, cy) must report, next to the same fit at the data's own units:
// each value and standard error scaled by its unit's factor, and the same verdict.
void expectScaled(const Vec& values, const Vec& errors, bool converged, const Vec& ownValues, const Vec& ownErrors,
                  bool ownConverged, const std::vector<double>& factors) {
    ASSERT_EQ(values.size(), ownValues.size());
    EXPECT_EQ(converged, ownConverged);
    for (std::size_t k = 0; k < values.size(); ++k) {
        const double p = ownValues[k] * factors[k];
        const double e = std::fabs(ownErrors[k] * factors[k]);
        EXPECT_NEAR(values[k], p, 1e-6 * std::max(std::fabs(p), e)) << "parameter " << k;
        EXPECT_NEAR(errors[k], e, 1e-6 * e) << "standard error " << k;
    }
}

// Global, surface and multi-peak fits take the same road: in nanometres and picoamperes (or the
// like) they give what they give in the data's own units, scaled.
TEST(FitUnits, GlobalSurfaceAndMultiPeakFitsInOtherUnits) {
    const double cx = 1e-9, cy = 1e-12;
    const auto scaledBy = [](const Vec& v, double c) {
        Vec out;
        for (double e : v) out.push_back(e * c);
        return out;
    };
    {
        SCOPED_TRACE("global Michaelis-Menten, Km shared");
        const Case& rates = cases()[9];  // unweighted Michaelis-Menten
        // Readings at the same x as the first set, 14 to 19 % lower, so the two sets want
        // different maximum rates while Km is shared.
        const Vec lower{61, 42, 110, 90, 131, 113, 153, 141, 164, 152, 172, 162};
        const std::vector<GlobalFitter::Dataset> own{{rates.x, rates.y}, {rates.x, lower}};
        const std::vector<GlobalFitter::Dataset> other{{scaledBy(rates.x, cx), scaledBy(rates.y, cy)},
                                                       {scaledBy(rates.x, cx), scaledBy(lower, cy)}};
        const GlobalFitResult a = GlobalFitter::fit(libraryModel("MichaelisMenten"), own, {"Km"});
        const GlobalFitResult b = GlobalFitter::fit(libraryModel("MichaelisMenten"), other, {"Km"});
        // Needed beside expectScaled, which compares verdicts only with each other and would
        // accept two fits that both failed to converge.
        EXPECT_TRUE(a.converged);
        // A sum of squares in y scales by cy², here 1e-24, and the tolerance has to shrink with
        // it.
        EXPECT_NEAR(b.totalRSS, a.totalRSS * cy * cy, 1e-6 * a.totalRSS * cy * cy);
        for (std::size_t d = 0; d < 2; ++d)
            expectScaled(b.values[d], b.errors[d], b.converged, a.values[d], a.errors[d], a.converged, {cy, cx});
    }
    {
        SCOPED_TRACE("surface Gauss2D");
        Vec x, y, z;
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j) {
                x.push_back(i * 10.0);
                y.push_back(j * 5.0);
                // The true centre (42, 19) lies between grid nodes, with widths 14 and 9.
                const double u = (i * 10.0 - 42) / 14, v = (j * 5.0 - 19) / 9;
                // The sine is a repeatable deviation. Without it the residual sum and the standard
                // errors would be little more than rounding, and comparing them to one part in a
                // million would mean nothing.
                z.push_back(3 + 40 * std::exp(-u * u / 2 - v * v / 2) + 0.8 * std::sin(7.3 * i + 3.1 * j));
            }
        const SurfaceFunction* gauss = nullptr;
        for (const SurfaceFunction& f : SurfaceFunction::library())
            if (f.name == "Gauss2D") gauss = &f;
        ASSERT_NE(gauss, nullptr);
        const SurfaceFitResult a = SurfaceFitter::fit(*gauss, x, y, z);
        // The two axes are scaled in opposite directions, so widths and centres that share one
        // unit at first end up fifteen decades apart.
        const SurfaceFitResult b = SurfaceFitter::fit(*gauss, scaledBy(x, cx), scaledBy(y, 1e6), scaledBy(z, cy));
        EXPECT_TRUE(a.converged);
        EXPECT_NEAR(b.rss, a.rss * cy * cy, 1e-6 * a.rss * cy * cy);
        // z0, A, xc, yc, wx, wy
        expectScaled(b.values, b.errors, b.converged, a.values, a.errors, a.converged, {cy, cy, cx, 1e6, cx, 1e6});
    }
    {
        SCOPED_TRACE("two Gaussian peaks on a sloping baseline");
        Vec x, y;
        for (int i = 0; i < 61; ++i) {
            const double v = 400 + 2.0 * i;
            // These widths are half-widths at 1/e, so the full widths at half height are 2·√ln2
            // times larger: about 15.0 and 11.7, near the seeds' 14 and 10.
            const double g1 = (v - 452) / 9.0, g2 = (v - 471) / 7.0;
            x.push_back(v);
            y.push_back(5 + 0.02 * (v - 460) + 30 * std::exp(-g1 * g1) + 18 * std::exp(-g2 * g2) +
                        0.3 * std::sin(1.7 * i));
        }
        // The tops include the baseline: 30 + 4.84 and 18 + 5.22 lie close to 34 and 24.
        const std::vector<MultiPeakFitter::PeakStart> seeds{{450, 14, 34}, {472, 10, 24}};
        std::vector<MultiPeakFitter::PeakStart> scaledSeeds;
        // Seeds are given in data units, so they must move with the data; left alone they would
        // lie far outside the scaled x range.
        for (const auto& s : seeds) scaledSeeds.push_back({s.center * cx, s.fwhm * cx, s.top * cy});
        const MultiPeakResult a = MultiPeakFitter::fit(x, y, PeakShape::gaussian, PeakFitBaseline::linear, seeds);
        const MultiPeakResult b = MultiPeakFitter::fit(scaledBy(x, cx), scaledBy(y, cy), PeakShape::gaussian,
                                                       PeakFitBaseline::linear, scaledSeeds);
        EXPECT_TRUE(a.summary.converged);
        // The baseline's slope is y per x, so its factor below is cy/cx = 1e-3, while the sum
        // again takes cy².
        EXPECT_NEAR(b.summary.residualSumOfSquares, a.summary.residualSumOfSquares * cy * cy,
                    1e-6 * a.summary.residualSumOfSquares * cy * cy);
        // b0, b1, then per peak xc, w, H
        expectScaled(b.summary.values, b.summary.errors, b.summary.converged, a.summary.values, a.summary.errors,
                     a.summary.converged, {cy, cy / cx, cx, cx, cy, cx, cx, cy});
    }
}

}  // namespace fit_units_test

// The built-in curves in closed form against their formulas' own values and partials (the formula
// tree's dual numbers), and which fit functions are taken for them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/model/FormulaProgram.hpp"
#include "core/numerics/BuiltInCurveRuns.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/VectorLanes.hpp"
#include "core/numerics/minimiser/HelperThreads.hpp"
#include "core/numerics/minimiser/NormalSums.hpp"

using namespace lumetrax;

namespace {

const CustomFitFunction& libraryModel(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return f;
    throw std::runtime_error(name);
}

struct Case {
    std::string model;
    std::vector<double> p;
    std::vector<double> x;
};

}  // namespace

TEST(BuiltInCurveRuns, AgreeWithTheirFormulasValuesAndPartials) {
    const std::vector<Case> cases{
        {"Gauss", {1, 4.2, 1.3, 10}, {0, 3.1, 4.2, 5.9, 1e3}},
        {"Gauss", {-2e-9, 1e6 + 3, 0.02, 3e-7}, {1e6 + 2.95, 1e6 + 3, 1e6 + 3.04}},
        {"GaussAmp", {0.5, -3, 0.7, 2}, {-5, -3.2, -3, 0.1}},
        {"Lorentz", {1, 4.2, 1.3, 10}, {0, 4.2, 4.9, 30}},
        {"PsdVoigt1", {0.2, 1190, 25, 12, 0.35}, {1100, 1180, 1190, 1260}},
        {"ExpDec1", {20, 800, 40}, {0, 3, 150, 400}},
        {"ExpDec2", {20, 800, 11, 260, 70}, {0, 3, 150, 400}},
        {"ExpDec3", {20, 600, 5, 300, 30, 150, 150}, {0.5, 7, 90, 400}},
        {"ExpDec1", {1, 2, 3}, {-4, -1, 2}},  // x below 0: exponentials above 1
        {"Hill", {2, 12, 4, 2.5}, {0.05, 1, 4, 19}},
        {"Logistic", {12, 2, 4, 2.5}, {0.05, 1, 4, 19}},
    };
    for (const Case& c : cases) {
        const CustomFitFunction& function = libraryModel(c.model);
        const auto curve = Fitter::builtInCurve(function);
        ASSERT_TRUE(curve) << c.model;
        const std::size_t n = c.p.size(), count = c.x.size();
        std::vector<double> values(count), partials(n * count);
        ASSERT_TRUE(Fitter::builtInCurveRun(*curve, c.x.data(), c.p, count, values.data(), partials.data())) << c.model;
        std::vector<std::string> variables{"x"};
        for (const std::string& name : function.parameterNames()) variables.push_back(name);
        const ColumnFormula formula(function.formula, {}, variables);
        std::vector<std::size_t> with;
        for (std::size_t k = 0; k < n; ++k) with.push_back(k + 1);
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<double> vars{c.x[i]};
            vars.insert(vars.end(), c.p.begin(), c.p.end());
            std::vector<double> expected(n);
            const double value = formula.evaluate(vars, with, expected);
            const std::string what = c.model + " at x = " + std::to_string(c.x[i]);
            EXPECT_NEAR(values[i], value, 1e-13 * std::fabs(value) + 1e-300) << what;
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_NEAR(partials[k * count + i], expected[k],
                            1e-12 * std::fabs(expected[k]) + 1e-15 * std::fabs(value))
                    << what << ", partial " << k;
        }
    }
}

// A run where anything is not finite (a width of 0) is refused, so that the formula's program takes
// it with its own rules.
TEST(BuiltInCurveRuns, ARunWithoutFiniteNumbersIsRefused) {
    const auto curve = Fitter::builtInCurve(libraryModel("Gauss"));
    const std::vector<double> x{1, 2}, p{0, 1, 0, 1};
    std::vector<double> values(2), partials(8);
    EXPECT_FALSE(Fitter::builtInCurveRun(*curve, x.data(), p, 2, values.data(), partials.data()));
}

// A decay with a time constant of exactly 0 (a search clamped to that bound) has no value: its
// formula's program divides by 0 and gives NaN for every value and partial, at x = 0, above and
// below. The closed form says so without the program; any other time constant, however small,
// is left to the runs.
TEST(BuiltInCurveRuns, ATimeConstantOfZeroHasNoValueAsInTheProgram) {
    const std::vector<Case> cases{
        {"ExpDec1", {20, 800, 0.0}, {}},
        {"ExpDec1", {20, 800, -0.0}, {}},
        {"ExpDec2", {20, 800, 0.0, 260, 70}, {}},
        {"ExpDec2", {20, 800, 11, 260, 0.0}, {}},
        {"ExpDec3", {20, 600, 5, 300, 0.0, 150, 150}, {}},
    };
    const std::vector<double> x{0, 1e-300, 0.5, 400, -1};
    for (const Case& c : cases) {
        const CustomFitFunction& function = libraryModel(c.model);
        const auto curve = Fitter::builtInCurve(function);
        ASSERT_TRUE(curve) << c.model;
        EXPECT_TRUE(Fitter::builtInCurveHasNoValue(*curve, c.p)) << c.model;
        std::vector<std::string> variables{"x"};
        for (const std::string& name : function.parameterNames()) variables.push_back(name);
        const ColumnFormula formula(function.formula, {}, variables);
        const std::unique_ptr<bool[]> perRow(new bool[variables.size()]());
        perRow[0] = true;
        std::vector<std::size_t> with;
        for (std::size_t k = 0; k < c.p.size(); ++k) with.push_back(k + 1);
        const auto program =
            FormulaProgram::compile(formula, std::span<const bool>(perRow.get(), variables.size()), with);
        ASSERT_TRUE(program) << c.model;
        std::vector<double> uniform{0};
        uniform.insert(uniform.end(), c.p.begin(), c.p.end());
        std::vector<double> values(x.size()), partials(c.p.size() * x.size());
        const double* rows[1] = {x.data()};
        program->evaluate(std::span<const double* const>(rows, 1), uniform, x.size(), values, partials);
        for (double v : values) EXPECT_TRUE(std::isnan(v)) << c.model;
        for (double d : partials) EXPECT_TRUE(std::isnan(d)) << c.model;
    }
    for (const double t : {1e-300, 5e-324, -1e-300, 3.0})
        EXPECT_FALSE(
            Fitter::builtInCurveHasNoValue(Fitter::BuiltInCurve::expDec2, std::vector<double>{20, 800, t, 260, 70}));
    EXPECT_FALSE(Fitter::builtInCurveHasNoValue(Fitter::BuiltInCurve::gauss, std::vector<double>{1, 4.2, 1.3, 0.0}));
}

// Only the library's formula with its parameter names is taken for a built-in curve: another name
// or another formula is the program's.
TEST(BuiltInCurveRuns, AreTakenForTheLibrarysFormulasAlone) {
    CustomFitFunction user = libraryModel("Lorentz");
    user.formula = "y = " + user.formula;
    EXPECT_EQ(Fitter::builtInCurve(user), Fitter::BuiltInCurve::lorentz);
    CustomFitFunction renamed = libraryModel("Lorentz");
    renamed.parameters[0].name = "base";
    EXPECT_FALSE(Fitter::builtInCurve(renamed));
    CustomFitFunction changed = libraryModel("Lorentz");
    changed.formula += " + 0";
    EXPECT_FALSE(Fitter::builtInCurve(changed));
    EXPECT_FALSE(Fitter::builtInCurve(libraryModel("Boltzmann")));
}

// The lanes of a long run (four or eight side by side, whichever the processor has) give the bits
// of the same points taken one at a time, which no lane holds: no fused multiply-add, no other
// rounding. The points reach into the tails, where the exponentials' arguments fall below −746.
TEST(BuiltInCurveRuns, LanesGiveTheBitsOfSinglePoints) {
    const std::vector<Case> cases{
        {"Gauss", {0.3, 2.1, 0.4, 7}, {}},
        {"GaussAmp", {0.5, -3, 0.07, 2}, {}},
        {"PsdVoigt1", {0.2, 1.9, 0.1, 12, 0.35}, {}},
        {"ExpDec2", {20, 800, 0.11, 260, 0.7}, {}},
        {"Lorentz", {1, 4.2, 1.3, 10}, {}},
    };
    for (const Case& c : cases) {
        const auto curve = Fitter::builtInCurve(libraryModel(c.model));
        ASSERT_TRUE(curve) << c.model;
        const std::size_t n = c.p.size(), count = 203;
        std::vector<double> x(count);
        for (std::size_t i = 0; i < count; ++i) x[i] = -6 + 0.0731 * static_cast<double>(i) * (i % 3 == 0 ? 1.7 : 1);
        if (c.model == "ExpDec2")
            for (double& v : x) v = std::fabs(v) * 40;
        std::vector<double> values(count), partials(n * count), one(1), onePartials(n);
        ASSERT_TRUE(Fitter::builtInCurveRun(*curve, x.data(), c.p, count, values.data(), partials.data())) << c.model;
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_TRUE(Fitter::builtInCurveRun(*curve, &x[i], c.p, 1, one.data(), onePartials.data())) << c.model;
            EXPECT_EQ(values[i], one[0]) << c.model << " at x = " << x[i];
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_EQ(partials[k * count + i], onePartials[k])
                    << c.model << " at x = " << x[i] << ", partial " << k;
        }
    }
}

// Two, four and eight lanes (as far as the processor has them) give the same bits: the runs with and
// without partials, the normal sums and so a whole fit, so that its numbers do not depend on the
// machine. Values alone are those of the run with partials.
TEST(BuiltInCurveRuns, EveryLaneWidthGivesTheSameBits) {
    struct Reset {
        ~Reset() { Fitter::laneLimit() = 0; }
    } reset;
    const auto bits = [](const std::vector<double>& v) {
        std::vector<std::uint64_t> out;
        for (double d : v) out.push_back(std::bit_cast<std::uint64_t>(d));
        return out;
    };
    const std::vector<Case> cases{
        {"Gauss", {0.3, 2.1, 0.4, 7}, {}},
        {"GaussAmp", {0.5, -3, 0.07, 2}, {}},
        {"Lorentz", {1, 4.2, 1.3, 10}, {}},
        {"PsdVoigt1", {0.2, 1.9, 0.1, 12, 0.35}, {}},
        {"ExpDec3", {20, 600, 5, 300, 30, 150, 150}, {}},
        {"Hill", {2, 12, 4, 2.5}, {}},
        {"Logistic", {12, 2, 4, 2.5}, {}},
    };
    std::vector<double> fx, fy;
    for (int i = 0; i < 3001; ++i) {
        fx.push_back(1e3 + 0.004 * i);
        fy.push_back(1 +
                     10 / (1.3 * std::sqrt(std::acos(-1.0) / 2)) *
                         std::exp(-2 * std::pow((fx.back() - 1e3 - 4.2) / 1.3, 2)) +
                     0.05 * std::sin(0.7 * i));
    }
    std::vector<std::vector<std::uint64_t>> first;
    for (const int lanes : {2, 4, 8}) {
        Fitter::laneLimit() = lanes;
        std::vector<std::vector<std::uint64_t>> got;
        for (const Case& c : cases) {
            const auto curve = Fitter::builtInCurve(libraryModel(c.model));
            ASSERT_TRUE(curve) << c.model;
            const std::size_t count = 203;
            std::vector<double> x(count);
            for (std::size_t i = 0; i < count; ++i)
                x[i] = 0.05 + 0.0731 * static_cast<double>(i) * (i % 3 == 0 ? 1.7 : 1);
            std::vector<double> values(count), alone(count), partials(c.p.size() * count);
            ASSERT_TRUE(Fitter::builtInCurveRun(*curve, x.data(), c.p, count, values.data(), partials.data()))
                << c.model;
            ASSERT_TRUE(Fitter::builtInCurveValues(*curve, x, c.p, alone)) << c.model;
            EXPECT_EQ(bits(alone), bits(values)) << c.model << " with " << lanes << " lanes";
            got.push_back(bits(values));
            got.push_back(bits(partials));
        }
        const FitResult fit = CustomFitter::fit(libraryModel("Gauss"), fx, fy, std::nullopt, 400);
        EXPECT_TRUE(fit.converged);
        std::vector<double> numbers = fit.values;
        numbers.insert(numbers.end(), fit.errors.begin(), fit.errors.end());
        numbers.push_back(fit.residualSumOfSquares);
        got.push_back(bits(numbers));
        if (first.empty())
            first = got;
        else
            EXPECT_EQ(got, first) << lanes << " lanes";
    }
}

// The sums a fused pass takes straight from the closed form are those of the curve's values and
// partials summed by NormalSums, bit for bit, for runs of every length modulo 8 (the lanes' tails)
// and on top of sums already in the lanes; where a value or partial is not finite the form refuses
// and leaves the lanes as they were. The form exists only with eight lanes: elsewhere it refuses.
TEST(BuiltInCurveRuns, FusedSumsGiveTheBitsOfTheRunsSummed) {
    using Fitter::minimiser::NormalSums;
    const std::vector<std::pair<std::string, std::size_t>> cases = [] {
        std::vector<std::pair<std::string, std::size_t>> all;
        for (const char* model : {"Gauss", "Lorentz"})
            for (const std::size_t count : {1, 3, 4, 7, 8, 9, 15, 16, 203, 4096}) all.emplace_back(model, count);
        return all;
    }();
    for (const auto& [model, count] : cases) {
        const auto curve = Fitter::builtInCurve(libraryModel(model));
        ASSERT_TRUE(curve) << model;
        const std::vector<double> p{0.3, 1e3 + 2.1, 0.4, 7};
        const std::size_t n = p.size(), entries = NormalSums::count(n);
        std::vector<double> x(count), y(count);
        for (std::size_t i = 0; i < count; ++i) {
            x[i] = 1e3 + 0.003 * static_cast<double>(i) * (i % 3 == 0 ? 1.7 : 1);
            y[i] = 0.2 + std::sin(0.37 * static_cast<double>(i));
        }
        // The same run twice, so that the second adds to lanes that hold sums.
        NormalSums reference(n);
        std::vector<double> values(count), partials(n * count);
        ASSERT_TRUE(Fitter::builtInCurveRun(*curve, x.data(), p, count, values.data(), partials.data()));
        for (int round = 0; round < 2; ++round) {
            reference.add(y.data(), values.data(), partials.data(), count, count);
            reference.addRounding(y.data(), values.data(), count);
        }
        std::vector<double> expected(entries + 1);
        reference.finish(expected.data(), &expected[entries]);

        NormalSums fused(n);
        bool taken = true;
        for (int round = 0; round < 2; ++round)
            taken = taken && Fitter::builtInCurveSums(*curve, x.data(), y.data(), p, count, fused.lanes(),
                                                      fused.roundingLanes());
        if (Fitter::vectorLanes() < 8) {
            EXPECT_FALSE(taken);
            continue;
        }
        ASSERT_TRUE(taken) << model << ", " << count << " points";
        std::vector<double> got(entries + 1);
        fused.finish(got.data(), &got[entries]);
        for (std::size_t e = 0; e <= entries; ++e)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(got[e]), std::bit_cast<std::uint64_t>(expected[e]))
                << model << ", " << count << " points, sum " << e << ": " << got[e] << " against " << expected[e];

        // A width of 0 at the centre divides 0 by 0: nothing is added.
        std::vector<double> before(fused.lanes(), fused.lanes() + NormalSums::kLanes * entries);
        for (std::size_t e = 0; e < before.size(); ++e) fused.lanes()[e] = static_cast<double>(e);
        before.assign(fused.lanes(), fused.lanes() + NormalSums::kLanes * entries);
        EXPECT_FALSE(Fitter::builtInCurveSums(*curve, x.data(), y.data(), std::vector<double>{0.3, 1e3, 0, 7}, count,
                                              fused.lanes(), fused.roundingLanes()));
        EXPECT_EQ(std::vector<double>(fused.lanes(), fused.lanes() + NormalSums::kLanes * entries), before);
    }
}

// A built-in curve's fit over enough points for helper threads gives the bits of one thread: the
// minimiser's passes and the final sum of squares alike.
TEST(BuiltInCurveRuns, OneAndFourThreadsGiveTheSameFit) {
    struct Reset {
        ~Reset() { Fitter::minimiser::threadLimit() = 0; }
    } reset;
    std::vector<double> x, y;
    for (int i = 0; i < 40001; ++i) {
        x.push_back(-3 + 0.0002 * i);
        y.push_back(0.5 + 3 * std::exp(-(x.back() - 0.4) * (x.back() - 0.4) / 0.8) + 0.05 * std::sin(0.7 * i));
    }
    std::vector<FitResult> fits;
    for (const std::size_t threads : {1, 4}) {
        Fitter::minimiser::threadLimit() = threads;
        fits.push_back(CustomFitter::fit(libraryModel("GaussAmp"), x, y, std::nullopt, 400));
    }
    EXPECT_TRUE(fits[0].converged);
    EXPECT_EQ(fits[1].values, fits[0].values);
    EXPECT_EQ(fits[1].errors, fits[0].errors);
    EXPECT_EQ(fits[1].residualSumOfSquares, fits[0].residualSumOfSquares);
}

// The built-in fit models: completeness, parsing of every expression, and the formulas checked
// against properties they must have (areas, widths, midpoints) and values computed independently.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/DataStats.hpp"

namespace built_in_fit_models_test {

using namespace lumetrax;

namespace {

// Finds a model by name, not by id, and returns a reference into the list that library() hands
// out. That stays valid after the call because library() yields the same object each time, as the
// first test checks. An unknown name throws, so a renamed model fails the tests that use it with
// the name in the message.
const CustomFitFunction& builtIn(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library())
        if (f.name == name) return f;
    throw std::runtime_error("no built-in model " + name);
}

// The model's y at x for the given parameter values (in the model's parameter order).
double modelValue(const CustomFitFunction& f, double x, const std::vector<double>& parameters) {
    // The names and the values are matched by position: "x" takes slot 0 and the parameters follow
    // in declared order. The values vector below must be filled in the same order.
    std::vector<std::string> variables{"x"};
    for (const std::string& name : f.parameterNames()) variables.push_back(name);
    const ColumnFormula formula(f.formula, {}, variables);
    std::vector<double> values{x};
    values.insert(values.end(), parameters.begin(), parameters.end());
    return formula.evaluate(values);
}

// A derived expression sees only the model's parameters, so the parameter vector is passed as it
// is, without the leading x that modelValue adds. The name must match byte for byte, including any
// UTF-8 characters.
double derivedValue(const CustomFitFunction& f, const std::string& name, const std::vector<double>& parameters) {
    for (const DerivedQuantity& d : f.derived)
        if (d.name == name) return ColumnFormula(d.expression, {}, f.parameterNames()).evaluate(parameters);
    throw std::runtime_error("no derived quantity " + name);
}

// Composite Simpson rule of the model minus its offset over [a, b].
double area(const CustomFitFunction& f, const std::vector<double>& parameters, double offset, double a, double b) {
    std::vector<std::string> variables{"x"};
    for (const std::string& name : f.parameterNames()) variables.push_back(name);
    // Built once before the loop, since only the x slot changes between the 20001 evaluations.
    const ColumnFormula formula(f.formula, {}, variables);
    // The 0 is a placeholder for x that the loop overwrites before each evaluation.
    std::vector<double> values{0};
    values.insert(values.end(), parameters.begin(), parameters.end());
    // Simpson's rule needs an even number of intervals. Over the 40 wide range used for the peaks
    // below, the step is 0.002.
    const int n = 20000;
    const double h = (b - a) / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        // The weights run 1, 4, 2, 4, ..., 2, 4, 1: the end points count once, odd points four
        // times and inner even points twice.
        const double weight = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        values[0] = a + i * h;
        // The offset has to come off each sample, or it would add offset * (b - a): with 0.25 over
        // a range of 40 that is 10, on top of a peak area of 3.
        sum += weight * (formula.evaluate(values) - offset);
    }
    return sum * h / 3;
}

TEST(BuiltInFitModels, ThirtyFourUniqueModelsAllUsable) {
    const auto& library = CustomFitFunction::library();
    ASSERT_EQ(library.size(), 34u);
    // Compares addresses, not contents: every call must return the same list, because builtIn
    // hands out references into it.
    EXPECT_EQ(&library, &CustomFitFunction::library());
    std::set<std::string> ids;
    const auto& categories = CustomFitFunction::categories();
    for (const CustomFitFunction& f : library) {
        // insert() reports false in .second when the id is already in the set, so a duplicate id
        // fails here.
        EXPECT_TRUE(ids.insert(f.id).second) << f.id;
        EXPECT_EQ(f.id, "builtin." + f.name);
        EXPECT_TRUE(f.builtIn);
        EXPECT_EQ(f.validate(), std::nullopt) << f.name;
        EXPECT_NE(std::find(categories.begin(), categories.end(), f.category), categories.end()) << f.name;
        // Encoding and decoding must give back an equal model, so a field that takes part in the
        // comparison but is lost in coding shows up here.
        EXPECT_EQ(Coding::decode<CustomFitFunction>(Coding::encode(f)), f);
        for (const FitParameter& p : f.parameters) {
            // Start values are expressions over the statistics of the data, whereas derived
            // quantities further down are expressions over the fitted parameters. Each is parsed
            // with its own set of names.
            EXPECT_NO_THROW(ColumnFormula(p.initial, {}, DataStats::names())) << f.name << " " << p.name;
            // Works in both directions: T of ButlerVolmer must be fixed, and every other parameter
            // of every model must be free.
            EXPECT_EQ(p.fixed, f.name == "ButlerVolmer" && p.name == "T") << f.name << " " << p.name;
            // Either bound may be absent. Only when both are set can they be compared, and equal
            // bounds fail as well.
            if (p.lower && p.upper) {
                EXPECT_LT(*p.lower, *p.upper);
            }
        }
        for (const DerivedQuantity& d : f.derived)
            EXPECT_NO_THROW(ColumnFormula(d.expression, {}, f.parameterNames())) << f.name << " " << d.name;
    }
    EXPECT_EQ(library.front().name, "ExpDec1");
    EXPECT_EQ(library.back().name, "PowerLaw ip = a\xC2\xB7v^b");
    EXPECT_TRUE(ids.contains("builtin.Randles\xE2\x80\x93Sevcik"));
    EXPECT_TRUE(ids.contains("builtin.PowerLaw ip = a\xC2\xB7v^b"));
}

TEST(BuiltInFitModels, ListOrderAndParameterCounts) {
    // The table is compared by position, so moving a model within the library fails even if
    // nothing else changes. A new model needs its row at the same index, along with the new size
    // and parameter total.
    const std::vector<std::pair<std::string, std::size_t>> expected{{"ExpDec1", 3},
                                                                    {"ExpDec2", 5},
                                                                    {"ExpDec3", 7},
                                                                    {"ExpGrow1", 3},
                                                                    {"ExpAssoc", 3},
                                                                    {"Boltzmann", 4},
                                                                    {"Logistic", 4},
                                                                    {"DoseResp", 4},
                                                                    {"Hill", 4},
                                                                    {"Gauss", 4},
                                                                    {"GaussAmp", 4},
                                                                    {"Lorentz", 4},
                                                                    {"PsdVoigt1", 5},
                                                                    {"LogNormal", 4},
                                                                    {"Allometric1", 2},
                                                                    {"Power", 3},
                                                                    {"Proportional", 1},
                                                                    {"MichaelisMenten", 2},
                                                                    {"Langmuir", 2},
                                                                    {"Freundlich", 2},
                                                                    {"Sips", 3},
                                                                    {"Temkin", 2},
                                                                    {"PseudoFirstOrder", 2},
                                                                    {"PseudoSecondOrder", 2},
                                                                    {"Elovich", 2},
                                                                    {"IntraparticleDiffusion", 2},
                                                                    {"FirstOrder", 2},
                                                                    {"SecondOrder", 2},
                                                                    {"Avrami", 2},
                                                                    {"Arrhenius", 2},
                                                                    {"Cottrell", 2},
                                                                    {"ButlerVolmer", 4},
                                                                    {"Randles\xE2\x80\x93Sevcik", 1},
                                                                    {"PowerLaw ip = a\xC2\xB7v^b", 2}};
    const auto& library = CustomFitFunction::library();
    // Must be an ASSERT: the loop indexes both lists by i, and a longer library would read past
    // the end of the table.
    ASSERT_EQ(library.size(), expected.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < library.size(); ++i) {
        EXPECT_EQ(library[i].name, expected[i].first);
        EXPECT_EQ(library[i].parameters.size(), expected[i].second) << expected[i].first;
        total += library[i].parameters.size();
    }
    // The sum of the counts in the table above. It is a separate figure to update whenever a
    // parameter is added or dropped.
    EXPECT_EQ(total, 100u);
}

TEST(BuiltInFitModels, ConstantsOfTheFormulasAreNotParameters) {
    // Detection reports each symbol other than x, so the constant R is proposed as well. The
    // built-in model declares only A and Ea, and modelValue supplies no value for R when it
    // evaluates the formula.
    EXPECT_EQ(CustomFitFunction::detectParameters(builtIn("Arrhenius").formula),
              (std::vector<std::string>{"A", "Ea", "R"}));
    EXPECT_EQ(builtIn("Arrhenius").parameterNames(), (std::vector<std::string>{"A", "Ea"}));
    EXPECT_EQ(CustomFitFunction::detectParameters(builtIn("ButlerVolmer").formula),
              (std::vector<std::string>{"j0", "aa", "F", "R", "T", "ac"}));
    // T is declared last although detection lists it before ac. Parameter vectors for this model
    // follow the declared order, as in the value case {2e-3, 0.4, 0.6, 298.15}.
    EXPECT_EQ(builtIn("ButlerVolmer").parameterNames(), (std::vector<std::string>{"j0", "aa", "ac", "T"}));
    // The adsorption-kinetics models fit "qe": typed by hand, the proposal matches them.
    for (const char* name : {"PseudoFirstOrder", "PseudoSecondOrder"})
        EXPECT_EQ(CustomFitFunction::detectParameters(builtIn(name).formula), builtIn(name).parameterNames()) << name;
}

TEST(BuiltInFitModels, PeakAreasAndWidthsAgreeWithTheirParameters) {
    // Area-based shapes integrate to A above the offset; w is related to the FWHM as the notes
    // and derived quantities say.
    const double y0 = 0.25, A = 3, xc = 2, w = 0.4;
    // Over xc +- 50 w a Lorentzian holds the fraction (2/pi) atan(100) of its area.
    const double lorentzShare = 2 / std::acos(-1.0) * std::atan(100.0);
    // The range is -18 to 22. Gaussian tails are negligible there, but a Lorentzian keeps only
    // about 99.36 % of its area, a shortfall of about 0.019 for A = 3. That is far above the
    // tolerance, hence the corrected expectation.
    const double from = xc - 50 * w, to = xc + 50 * w;
    EXPECT_NEAR(area(builtIn("Gauss"), {y0, xc, w, A}, y0, from, to), A, A * 1e-9);
    EXPECT_NEAR(area(builtIn("Lorentz"), {y0, xc, w, A}, y0, from, to), A * lorentzShare, A * 1e-9);
    const auto& voigt = builtIn("PsdVoigt1");
    for (double mu : {0.0, 0.3, 1.0})
        EXPECT_NEAR(area(voigt, {y0, xc, w, A, mu}, y0, from, to), A * (mu * lorentzShare + 1 - mu), A * 1e-9) << mu;
    // Pseudo-Voigt shares the FWHM w between its two parts: half height at xc +- w/2.
    for (double mu : {0.0, 0.5, 1.0}) {
        // The offset is 0 here so that half the peak value is also half the height; with another
        // offset it would have to be subtracted first.
        const double peak = modelValue(voigt, xc, {0, xc, w, A, mu});
        EXPECT_NEAR(modelValue(voigt, xc + w / 2, {0, xc, w, A, mu}), peak / 2, peak * 1e-12) << mu;
    }

    const auto& gauss = builtIn("Gauss");
    // For Gauss, w is not the FWHM: w = 0.4 gives about 0.471. The derived values are checked
    // against the curve itself, so formula and derived expressions cannot drift apart unnoticed.
    const double fwhm = derivedValue(gauss, "FWHM", {y0, xc, w, A});
    const double height = derivedValue(gauss, "Height", {y0, xc, w, A});
    EXPECT_NEAR(modelValue(gauss, xc, {y0, xc, w, A}) - y0, height, 1e-12);
    EXPECT_NEAR(modelValue(gauss, xc + fwhm / 2, {y0, xc, w, A}) - y0, height / 2, 1e-12);
    EXPECT_NEAR(fwhm, 1.1774100225154747 * w, 1e-12);  // sqrt(2 ln 2)

    const auto& lorentz = builtIn("Lorentz");
    const double lorentzHeight = derivedValue(lorentz, "Height", {y0, xc, w, A});
    EXPECT_NEAR(modelValue(lorentz, xc, {y0, xc, w, A}) - y0, lorentzHeight, 1e-12);
    // For Lorentz, w is the full width at half maximum, so the half-height point is xc + w / 2
    // directly.
    EXPECT_NEAR(modelValue(lorentz, xc + w / 2, {y0, xc, w, A}) - y0, lorentzHeight / 2, 1e-12);

    // Here A is the height above the offset rather than the area: the peak is at 3.25 and half
    // height at 1.75. The area is therefore a derived quantity, compared with the numerical
    // integral.
    const auto& gaussAmp = builtIn("GaussAmp");
    const double ampFwhm = derivedValue(gaussAmp, "FWHM", {y0, xc, w, A});
    EXPECT_NEAR(modelValue(gaussAmp, xc, {y0, xc, w, A}), y0 + A, 1e-12);
    EXPECT_NEAR(modelValue(gaussAmp, xc - ampFwhm / 2, {y0, xc, w, A}), y0 + A / 2, 1e-12);
    EXPECT_NEAR(area(gaussAmp, {y0, xc, w, A}, y0, xc - 40 * w, xc + 40 * w),
                derivedValue(gaussAmp, "Area", {y0, xc, w, A}), 1e-9);

    // The log-normal peak is a density in x scaled by A.
    EXPECT_NEAR(area(builtIn("LogNormal"), {0, 5, 0.3, A}, 0, 1e-6, 200), A, A * 1e-8);
}

// One row of the table below: a model evaluated at a single x. The parameters are in the model's
// declared order, as modelValue expects them.
struct ValueCase {
    const char* model;
    double x;
    std::vector<double> parameters;
    double expected;  // computed independently
};

class BuiltInModelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(BuiltInModelValue, MatchesIndependentValue) {
    const ValueCase& c = GetParam();
    // The tolerance is relative, because the expected values range from about 0.004 to 24, plus a
    // small absolute part that keeps it above zero for an expected value of 0.
    EXPECT_NEAR(modelValue(builtIn(c.model), c.x, c.parameters), c.expected, std::abs(c.expected) * 1e-12 + 1e-15)
        << c.model;
}

const double e = std::exp(1.0);

// Most inputs are picked so that the result can be worked out by hand. Logistic at 1.4 with
// midpoint 0.7 and exponent 2 has a ratio of 2, squared 4, giving 2 + 8 / (1 + 4) = 3.6.
// SecondOrder gives 4 / (1 + 0.375 * 4 * 2) = 1. Temkin uses x = 2e so that the logarithm of 0.5 *
// x is exactly 1, leaving the factor 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltInModelValue,
    ::testing::Values(
        // Decays and growth at x = t: one factor of e.
        ValueCase{"ExpDec1", 2, {1, 4, 2}, 1 + 4 / e},
        ValueCase{"ExpDec2", 3, {1, 4, 3, 2, 1.5}, 1 + 4 / e + 2 / (e * e)},
        ValueCase{"ExpDec3", 1, {0, 1, 1, 1, 0.5, 1, 0.25}, 1 / e + std::exp(-2.0) + std::exp(-4.0)},
        ValueCase{"ExpGrow1", 2, {1, 4, 2}, 1 + 4 * e}, ValueCase{"ExpAssoc", 2, {1, 4, 2}, 1 + 4 * (1 - 1 / e)},
        // Sigmoids at their midpoint give the mean of the two levels.
        ValueCase{"Boltzmann", 35, {10, 2, 35, 3}, 6}, ValueCase{"Logistic", 0.7, {10, 2, 0.7, 1.8}, 6},
        ValueCase{"DoseResp", -6.5, {2, 10, -6.5, 1.3}, 6}, ValueCase{"Hill", 4, {2, 10, 4, 2.2}, 6},
        ValueCase{"Logistic", 1.4, {10, 2, 0.7, 2}, 2 + 8.0 / 5},
        ValueCase{"DoseResp", -5.5, {2, 10, -6.5, 1}, 2 + 8.0 / 1.1}, ValueCase{"Hill", 8, {2, 10, 4, 2}, 2 + 8 * 0.8},
        ValueCase{"Allometric1", 4, {3, 1.5}, 24}, ValueCase{"Power", 9, {1, 2, 0.5}, 7},
        ValueCase{"Proportional", 2.5, {4}, 10}, ValueCase{"MichaelisMenten", 3, {8, 3}, 4},
        ValueCase{"Langmuir", 4, {6, 0.25}, 3}, ValueCase{"Freundlich", 8, {2, 3}, 4},
        ValueCase{"Sips", 2.5, {5, 0.3, 1.7}, 1.9005757248849993}, ValueCase{"Temkin", 2 * e, {3, 0.5}, 3},
        ValueCase{"PseudoFirstOrder", 5, {12, 0.2}, 12 * (1 - 1 / e)},
        ValueCase{"PseudoSecondOrder", 30, {12, 0.01}, 9.391304347826086},
        ValueCase{"Elovich", 4, {3, 0.5}, 3.8918202981106265}, ValueCase{"IntraparticleDiffusion", 16, {1.5, 2}, 8},
        ValueCase{"FirstOrder", 5, {3, 0.2}, 3 / e}, ValueCase{"SecondOrder", 2, {4, 0.375}, 1},
        ValueCase{"Avrami", 3, {0.2, 2.5}, 0.24335023991690374},
        ValueCase{"Arrhenius", 310, {1e7, 52000}, 0.017307385354260615}, ValueCase{"Cottrell", 4, {6, 0.5}, 3.5},
        ValueCase{"ButlerVolmer", 0.05, {2e-3, 0.4, 0.6, 298.15}, 0.0037339285136200606},
        ValueCase{"Randles\xE2\x80\x93Sevcik", 0.25, {3}, 1.5},
        ValueCase{"PowerLaw ip = a\xC2\xB7v^b", 0.25, {3, 0.5}, 1.5}));

TEST(BuiltInFitModels, DerivedQuantities) {
    EXPECT_NEAR(derivedValue(builtIn("ExpDec1"), "Half-life t\xC2\xBD", {0, 1, 3}), 3 * std::log(2.0), 1e-12);
    EXPECT_NEAR(derivedValue(builtIn("ExpDec1"), "Rate k = 1/t1", {0, 1, 4}), 0.25, 1e-15);
    // Intensity-weighted average lifetime: sum(A t^2) / sum(A t).
    EXPECT_NEAR(derivedValue(builtIn("ExpDec2"),
                             "Average lifetime \xCF\x84"
                             "avg",
                             {0, 2, 1, 1, 4}),
                (2 * 1 + 1 * 16.0) / (2 * 1 + 1 * 4), 1e-12);
    // With amplitudes of 1 and times 1, 2 and 3 this is (1 + 4 + 9) / (1 + 2 + 3), about 2.33,
    // while weighting by amplitude alone would give 2. The literal is split before "avg" because a
    // is a hex digit and would otherwise be read as part of the \x84 escape.
    EXPECT_NEAR(derivedValue(builtIn("ExpDec3"),
                             "Average lifetime \xCF\x84"
                             "avg",
                             {0, 1, 1, 1, 2, 1, 3}),
                14.0 / 6, 1e-12);
    // The expected value is 1e-6, so the tolerance is scaled down with it; 1e-12 would be a much
    // looser relative check.
    EXPECT_NEAR(derivedValue(builtIn("DoseResp"), "EC50 = 10^LOGx0", {0, 1, -6, 1}), 1e-6, 1e-18);
    // 1 / (1 + 0.25) = 0.8; only the second parameter enters.
    EXPECT_NEAR(derivedValue(builtIn("Langmuir"), "RL at x = 1 (1/(1+KL))", {5, 0.25}), 0.8, 1e-15);
    EXPECT_NEAR(derivedValue(builtIn("PseudoSecondOrder"), "Initial rate h = k2\xC2\xB7qe\xC2\xB2", {3, 0.5}), 4.5,
                1e-15);
    // ln 2 / k with k = 0.5 gives 2 ln 2; the first parameter, the starting level, has no
    // influence.
    EXPECT_NEAR(derivedValue(builtIn("FirstOrder"), "Half-life t\xC2\xBD", {1, 0.5}), 2 * std::log(2.0), 1e-12);
    EXPECT_NEAR(derivedValue(builtIn("Arrhenius"), "Ea (kJ/mol)", {1, 52000}), 52, 1e-12);
}

}  // namespace

}  // namespace built_in_fit_models_test

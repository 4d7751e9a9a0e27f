// Derivatives of formulas by dual numbers, and the flat program run over blocks of rows (the same values
// and partials as the tree): every function and operator rule and every built-in fit
// model against Ridders-extrapolated central differences (and against closed forms written by hand
// for a few models), the value bit for bit that of the plain evaluation, the conventions at kinks,
// ties and singular points, more variables than one walk carries, and which trees have derivatives.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/model/FormulaProgram.hpp"
#include "support/RiddersDerivative.hpp"

namespace formula_derivatives_test {

using namespace lumetrax;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

std::vector<std::size_t> allOf(std::size_t n) {
    std::vector<std::size_t> with(n);
    std::iota(with.begin(), with.end(), std::size_t{0});
    return with;
}

// Checks value and every partial of `formula` at `values` against the plain evaluation and Ridders'
// reference. The tolerance would catch a wrong rule: 1e-7 of the derivative, with a floor at the
// rounding level of the value over the variable's size.
void expectDerivatives(const ColumnFormula& formula, const std::vector<double>& values, const std::string& label) {
    const std::vector<std::size_t> with = allOf(values.size());
    std::vector<double> derivatives(values.size(), -1);
    const double value = formula.evaluate(values, with, derivatives);
    const double plain = formula.evaluate(values);
    EXPECT_TRUE(sameBits(value, plain)) << label << ": " << value << " vs " << plain;
    ASSERT_TRUE(std::isfinite(value)) << label;
    for (std::size_t j = 0; j < values.size(); ++j) {
        auto f = [&](double v) {
            std::vector<double> moved = values;
            moved[j] = v;
            return formula.evaluate(moved);
        };
        const double size = values[j] != 0 ? std::fabs(values[j]) : 1;
        const testsupport::RiddersEstimate ref = testsupport::riddersDerivative(f, values[j], 0.02 * size);
        const double floor = 1e-9 * std::fabs(value) / size;
        EXPECT_LE(static_cast<double>(ref.error), 1e-8 * std::fabs(static_cast<double>(ref.value)) + floor)
            << label << ": the reference itself is unsure for variable " << formula.variableNames[j];
        EXPECT_NEAR(derivatives[j], static_cast<double>(ref.value),
                    1e-7 * std::fabs(static_cast<double>(ref.value)) + floor)
            << label << ", d/d" << formula.variableNames[j];
    }
}

// ---- Every rule of the language ----

struct RuleCase {
    std::string text;  // over x, a, b
    double x, a, b;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.text << " at x=" << c.x << " a=" << c.a << " b=" << c.b;
}

const std::vector<RuleCase>& ruleCases() {
    static const std::vector<RuleCase> cases = {
        {"ln(a*x)", 1.3, 0.7, 0},
        {"log(a*x) + b", 1.3, 0.7, 2},
        {"log10(a + x)", 1.3, 0.7, 0},
        {"log2(a*x)", 1.3, 0.7, 0},
        {"exp(a*x - b)", 1.3, 0.7, 0.4},
        {"sqrt(a*x + b)", 1.3, 0.7, 0.4},
        {"abs(a - x)", 1.3, 0.7, 0},
        {"abs(a - x)", 0.3, 0.7, 0},
        {"sin(a*x)", 1.3, 0.7, 0},
        {"cos(a*x + b)", 1.3, 0.7, 0.4},
        {"tan(a*x)", 1.3, 0.7, 0},
        {"asin(a*x)", 1.3, 0.7, 0},
        {"acos(a*x - b)", 1.3, 0.7, 0.4},
        {"atan(a*x + b)", 1.3, 0.7, 0.4},
        {"sinh(a*x)", 1.3, 0.7, 0},
        {"cosh(a*x)", -1.3, 0.7, 0},
        {"tanh(a*x)", 1.3, 0.7, 0},
        {"b*round(a*x)", 1.3, 0.7, 2},
        {"floor(a*x) + b*x", 1.3, 0.7, 2},
        {"ceil(a*x) - b", 1.3, 0.7, 2},
        {"pow(a, b*x)", 1.3, 0.7, 0.4},
        {"a^b", 1.3, 0.7, 2.5},
        {"x^a", 1.3, 0.7, 0},
        {"(a - x)^3", 1.3, 0.7, 0},
        {"(a*x)^(-b)", 1.3, 0.7, 1.5},
        {"min(a, b*x)", 1.3, 0.7, 0.4},
        {"min(a, b*x)", 1.3, 0.2, 0.4},
        {"max(a, b*x)", 1.3, 0.7, 0.4},
        {"max(a, b*x)", 1.3, 0.2, 0.4},
        {"atan2(a, b*x)", 1.3, 0.7, -0.4},
        {"erf(a*x)", 1.3, 0.7, 0},
        {"erfc(a*x - b)", 1.3, 0.7, 0.4},
        {"a*sign(x - b)", 1.3, 0.7, 0.4},
        {"a*step(x - b) + b", 1.3, 0.7, 0.4},
        {"gamma(a*x)", 1.3, 0.7, 0},
        {"gamma(-a*x)", 1.3, 0.7, 0},
        {"lgamma(a*x + b)", 1.3, 0.7, 4.4},
        {"lgamma(-a*x)", 1.3, 0.7, 0},
        {"sec(a*x)", 1.3, 0.7, 0},
        {"csc(a*x)", 1.3, 0.7, 0},
        {"cot(a*x)", 1.3, 0.7, 0},
        {"mod(a*x, b)", 1.3, 0.7, 0.4},
        {"mod(-a*x, b)", 1.3, 0.7, 0.4},
        {"hypot(a, b*x)", 1.3, 0.7, -0.4},
        {"if(a - x, a*b, b^2*x)", 1.3, 0.7, 0.4},
        {"if(x - a, a*b, b^2*x)", 1.3, 0.7, 0.4},
        {"a/b - x/(a*b)", 1.3, 0.7, 0.4},
        {"-a*b + +x", 1.3, 0.7, 0.4},
        {"a*((a < b) + (a <= x) + (a > x) + (a >= b) + (a == b) + (a != x) + (a && b) + (x || b))", 1.3, 0.7, 0.4},
        // Large and small scales: the rules are exact, not steps.
        {"a*exp(-x/b)", 3e-9, 2e-12, 4e-9},
        {"a*x/(b + x)", 2e6, 1e9, 3e6},
    };
    return cases;
}

class FormulaRule : public testing::TestWithParam<RuleCase> {};

TEST_P(FormulaRule, MatchesDifferences) {
    const RuleCase& c = GetParam();
    expectDerivatives(ColumnFormula(c.text, {}, {"x", "a", "b"}), {c.x, c.a, c.b}, c.text);
}

INSTANTIATE_TEST_SUITE_P(All, FormulaRule, testing::ValuesIn(ruleCases()));

// A function added to the table without a case above fails here.
TEST(FormulaRules, CoverEveryFunction) {
    for (const auto& [name, function] : ColumnFormula::functions()) {
        EXPECT_NE(function.derivative, nullptr) << name;
        bool used = false;
        for (const RuleCase& c : ruleCases()) used = used || c.text.find(name + "(") != std::string::npos;
        EXPECT_TRUE(used) << name << " has no derivative case";
    }
}

// ---- The built-in fit models ----

// Parameters of the generic sample; a few models need values of their own to stay in range.
double sampleParameter(const CustomFitFunction& model, std::size_t k) {
    static const std::map<std::pair<std::string, std::string>, double> overrides = {
        {{"ButlerVolmer", "T"}, 298.15}, {{"ButlerVolmer", "aa"}, 0.5}, {{"ButlerVolmer", "ac"}, 0.4},
        {{"Arrhenius", "Ea"}, 4.5},      {{"PsdVoigt1", "mu"}, 0.3},
    };
    auto hit = overrides.find({model.name, model.parameters[k].name});
    return hit != overrides.end() ? hit->second : 0.6 + 0.37 * static_cast<double>(k);
}

class BuiltInModel : public testing::TestWithParam<std::size_t> {};

TEST_P(BuiltInModel, MatchesDifferences) {
    const CustomFitFunction& model = CustomFitFunction::library().at(GetParam());
    std::vector<std::string> variables{"x"};
    for (const std::string& name : model.parameterNames()) variables.push_back(name);
    const ColumnFormula formula(model.formula, {}, variables);
    EXPECT_TRUE(formula.hasDerivatives()) << model.name;
    for (double x : {0.4, 1.7, 3.1}) {
        std::vector<double> values{x};
        for (std::size_t k = 0; k < model.parameters.size(); ++k) values.push_back(sampleParameter(model, k));
        expectDerivatives(formula, values, model.name + " at x=" + std::to_string(x));
    }
}

INSTANTIATE_TEST_SUITE_P(All, BuiltInModel, testing::Range<std::size_t>(0, 34), [](const auto& info) {
    std::string name;
    for (char c : CustomFitFunction::library().at(info.param).name)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

TEST(BuiltInModels, AllOfThemAreChecked) {
    EXPECT_EQ(CustomFitFunction::library().size(), 34u);
}

// Closed forms written out by hand, at parameters of 1e-12 and 1e9 as well.
TEST(BuiltInModels, MatchClosedForms) {
    {
        // ExpDec1: y0 + A1·exp(−x/t1).
        const double x = 7e-9, y0 = 1e-12, a = 3e-12, t = 4e-9;
        const ColumnFormula f("y0 + A1*exp(-x/t1)", {}, {"x", "y0", "A1", "t1"});
        const std::vector<double> v{x, y0, a, t};
        const std::vector<std::size_t> with{1, 2, 3, 0};
        std::vector<double> d(4);
        f.evaluate(v, with, d);
        const double e = std::exp(-x / t);
        EXPECT_DOUBLE_EQ(d[0], 1);
        EXPECT_DOUBLE_EQ(d[1], e);
        EXPECT_DOUBLE_EQ(d[2], a * e * x / (t * t));
        EXPECT_DOUBLE_EQ(d[3], -a * e / t);
    }
    {
        // MichaelisMenten: Vmax·x/(Km + x).
        const double x = 2e-9, vmax = 1e9, km = 6e-10;
        const ColumnFormula f("Vmax*x/(Km + x)", {}, {"x", "Vmax", "Km"});
        std::vector<double> d(2);
        const std::vector<std::size_t> with{1, 2};
        f.evaluate(std::vector<double>{x, vmax, km}, with, d);
        EXPECT_DOUBLE_EQ(d[0], x / (km + x));
        EXPECT_DOUBLE_EQ(d[1], -vmax * x / ((km + x) * (km + x)));
    }
    {
        // GaussAmp: y0 + A·exp(−(x − xc)²/(2w²)).
        const double x = 1.3e9, y0 = 2, a = 5, xc = 1.1e9, w = 3e8;
        const ColumnFormula f("y0 + A*exp(-(x-xc)^2/(2*w^2))", {}, {"x", "y0", "xc", "w", "A"});
        std::vector<double> d(4);
        const std::vector<std::size_t> with{1, 2, 3, 4};
        f.evaluate(std::vector<double>{x, y0, xc, w, a}, with, d);
        const double u = (x - xc) / w, e = std::exp(-u * u / 2);
        EXPECT_DOUBLE_EQ(d[0], 1);
        EXPECT_DOUBLE_EQ(d[1], a * e * u / w);
        EXPECT_DOUBLE_EQ(d[2], a * e * u * u / w);
        EXPECT_DOUBLE_EQ(d[3], e);
    }
}

// ---- Values, conventions and limits ----

TEST(FormulaDerivatives, ValueIsBitForBitThePlainOne) {
    const std::vector<std::string> texts = {
        "a*exp(-x/b) + 0.1*x", "sqrt(a)/b^x - ln(x)*a", "if(x > a, b, 1/x)", "1/(x - a)",
        "sqrt(-a*x)",          "mod(x, b - b)",         "gamma(-x)"};
    for (const std::string& text : texts) {
        const ColumnFormula f(text, {}, {"x", "a", "b"});
        for (double x : {0.0, 0.7, 1.1, -2.0, 3e-9}) {
            for (double a : {0.7, -0.2, 1.1}) {
                const std::vector<double> v{x, a, 0.9};
                std::vector<double> d(3);
                const std::vector<std::size_t> with{0, 1, 2};
                EXPECT_TRUE(sameBits(f.evaluate(v, with, d), f.evaluate(v))) << text << " x=" << x << " a=" << a;
            }
        }
    }
}

TEST(FormulaDerivatives, NoValueGivesNaNEverywhere) {
    const std::vector<std::size_t> with{0, 1};
    for (const char* text : {"a/(x - x)", "sqrt(-a) + x", "a*x + b"}) {
        // "b" has no value: the list of values is one short.
        const ColumnFormula f(text, {}, {"x", "a", "b"});
        std::vector<double> d(2, 0);
        EXPECT_TRUE(std::isnan(f.evaluate(std::vector<double>{1, 2}, with, d))) << text;
        EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1])) << text;
    }
    const ColumnFormula column("col(A)*2", {{"A", ""}});
    std::vector<double> d(1, 0);
    const std::vector<std::size_t> first{0};
    EXPECT_TRUE(std::isnan(column.evaluate(std::vector<double>{1}, first, d)));
    EXPECT_TRUE(std::isnan(d[0]));
}

struct KinkCase {
    std::string text;  // over a, b
    double a, b;
    double da, db;
};

void PrintTo(const KinkCase& c, std::ostream* os) {
    *os << c.text << " at a=" << c.a << " b=" << c.b;
}

class FormulaKink : public testing::TestWithParam<KinkCase> {};

TEST_P(FormulaKink, TakesTheDocumentedSide) {
    const KinkCase& c = GetParam();
    const ColumnFormula f(c.text, {}, {"a", "b"});
    std::vector<double> d(2);
    const std::vector<std::size_t> with{0, 1};
    f.evaluate(std::vector<double>{c.a, c.b}, with, d);
    EXPECT_EQ(d[0], c.da);
    EXPECT_EQ(d[1], c.db);
}

INSTANTIATE_TEST_SUITE_P(All, FormulaKink,
                         testing::Values(KinkCase{"abs(a) + b", 0.0, 1, 1, 1}, KinkCase{"abs(a) + b", -0.0, 1, 1, 1},
                                         KinkCase{"min(a, b)", 2, 2, 1, 0}, KinkCase{"max(a, b)", 2, 2, 0, 1},
                                         KinkCase{"if(a, a, b)", 0, 3, 0, 1}, KinkCase{"hypot(a, b)", 0, 0, 0, 0},
                                         KinkCase{"atan2(a, b)", 0, 0, 0, 0},
                                         // A partial that is 0 stays 0 where the function's slope is infinite.
                                         KinkCase{"sqrt(a*b)", 2, 0, 0, std::numeric_limits<double>::infinity()},
                                         KinkCase{"a^b", 0, 2.5, 0, 0}, KinkCase{"a^b", 0, 1, 1, 0},
                                         KinkCase{"a^b", 0, 0, 0, 0}, KinkCase{"(b*0)^a", 0.5, 3, 0, 0},
                                         KinkCase{"floor(a) + step(b)", 1.5, 0, 0, 0}));

// Far out, where tanh rounds to 1 and 1 − tanh² would give 0.
TEST(FormulaDerivatives, TanhKeepsItsSlopeFarOut) {
    const ColumnFormula f("tanh(a)", {}, {"a"});
    std::vector<double> d(1);
    const std::vector<std::size_t> with{0};
    f.evaluate(std::vector<double>{24}, with, d);
    EXPECT_NEAR(d[0], 4 * std::exp(-48.0), 1e-12 * 4 * std::exp(-48.0));
}

TEST(FormulaDerivatives, ManyVariablesTakeSeveralWalks) {
    // 20 coefficients of a polynomial in x: ∂/∂ck = x^k; asked in a shuffled order with repeats and x itself.
    std::string text = "c0";
    std::vector<std::string> variables{"x", "c0"};
    for (int k = 1; k < 20; ++k) {
        text += " + c" + std::to_string(k) + "*x^" + std::to_string(k);
        variables.push_back("c" + std::to_string(k));
    }
    const ColumnFormula f(text, {}, variables);
    const double x = 1.1;
    std::vector<double> values{x};
    for (int k = 0; k < 20; ++k) values.push_back(0.5 - 0.05 * k);
    std::vector<std::size_t> with;
    for (std::size_t k = 20; k >= 1; --k) with.push_back(k);
    with.push_back(3);
    with.push_back(0);
    std::vector<double> d(with.size());
    EXPECT_TRUE(sameBits(f.evaluate(values, with, d), f.evaluate(values)));
    for (std::size_t j = 0; j + 1 < with.size(); ++j)
        EXPECT_NEAR(d[j], std::pow(x, static_cast<double>(with[j] - 1)), 1e-14 * std::pow(x, 19.0)) << j;
    double dx = 0;
    for (int k = 1; k < 20; ++k) dx += k * values[k + 1] * std::pow(x, k - 1);
    EXPECT_NEAR(d.back(), dx, 1e-12 * std::fabs(dx));
    // No variables asked: the value alone.
    EXPECT_TRUE(sameBits(f.evaluate(values, {}, {}), f.evaluate(values)));
}

// The deepest trees the parser accepts: a chain of 1000 levels, and 256 nested calls.
TEST(FormulaDerivatives, DeepestTrees) {
    std::string chain = "a";
    for (int k = 0; k < 999; ++k) chain += "+a";
    std::vector<double> d(1);
    const std::vector<std::size_t> with{0};
    const ColumnFormula sum(chain, {}, {"a"});
    EXPECT_EQ(sum.evaluate(std::vector<double>{0.5}, with, d), 500);
    EXPECT_EQ(d[0], 1000);
    std::string nested = "a";
    for (int k = 0; k < 255; ++k) nested = "sin(" + nested + ")";
    const ColumnFormula sines(nested, {}, {"a"});
    double slope = 1, v = 0.5;
    for (int k = 0; k < 255; ++k) {
        slope *= std::cos(v);
        v = std::sin(v);
    }
    EXPECT_TRUE(sameBits(sines.evaluate(std::vector<double>{0.5}, with, d), v));
    EXPECT_NEAR(d[0], slope, 1e-12 * slope);
}

TEST(FormulaDerivatives, WhichTreesHaveThem) {
    using Node = ColumnFormula::Node;
    EXPECT_TRUE(ColumnFormula("a*exp(-x/b) + if(x > a, erf(x), gamma(b))", {}, {"x", "a", "b"}).hasDerivatives());
    EXPECT_TRUE(ColumnFormula("2 + pi", {}).hasDerivatives());
    EXPECT_FALSE(ColumnFormula("col(A)*2", {{"A", ""}}).hasDerivatives());
    EXPECT_FALSE(ColumnFormula("exp(i)", {{"A", ""}}).hasDerivatives());
    ColumnFormula f("x + 1", {}, {"x"});
    f.root = Node{Node::Call{"nope", {Node{Node::Variable{0}}}}};
    EXPECT_FALSE(f.hasDerivatives());
    // A node built by hand without its implementation is resolved from the table like the plain evaluation does.
    f.root = Node{Node::Call{"exp", {Node{Node::Variable{0}}}}};
    EXPECT_TRUE(f.hasDerivatives());
    std::vector<double> d(1);
    const std::vector<std::size_t> with{0};
    EXPECT_DOUBLE_EQ(f.evaluate(std::vector<double>{0.5}, with, d), std::exp(0.5));
    EXPECT_DOUBLE_EQ(d[0], std::exp(0.5));
}

// ---- The flat program over blocks of rows ----

// Equal values (zeros of either sign alike: a partial that is 0 by structure has no sign) or both NaN.
bool sameNumber(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == 0 ? b == 0 : sameBits(a, b);
}

// The program over 150 rows of x (more than two blocks, 0 and a pole among them), x per row and a, b
// the same on every row, against the tree at each row: every value and partial.
void expectProgramIsTree(const ColumnFormula& formula, std::span<const double> uniform, const std::string& label) {
    const std::size_t variables = formula.variableNames.size();
    std::unique_ptr<bool[]> perRow(new bool[variables]());
    perRow[0] = true;
    const std::vector<std::size_t> with = allOf(variables);
    const auto values = FormulaProgram::compile(formula, std::span<const bool>(perRow.get(), variables));
    const auto partials = FormulaProgram::compile(formula, std::span<const bool>(perRow.get(), variables), with);
    ASSERT_TRUE(values && partials) << label;
    std::vector<double> xs;
    for (int i = 0; i < 150; ++i) xs.push_back(i == 7 ? 0.0 : i == 8 ? uniform[1] : -1.7 + 0.031 * i);
    const double* rows[1] = {xs.data()};
    std::vector<double> v(xs.size()), w(xs.size()), d(xs.size() * variables);
    values->evaluate(std::span<const double* const>(rows, 1), uniform, xs.size(), v);
    partials->evaluate(std::span<const double* const>(rows, 1), uniform, xs.size(), w, d);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        std::vector<double> at(uniform.begin(), uniform.end());
        at[0] = xs[i];
        std::vector<double> tree(variables);
        const double value = formula.evaluate(at, with, tree);
        EXPECT_TRUE(sameBits(v[i], formula.evaluate(at))) << label << " row " << i;
        EXPECT_TRUE(sameBits(w[i], value)) << label << " row " << i;
        for (std::size_t k = 0; k < variables; ++k)
            EXPECT_TRUE(sameNumber(d[k * xs.size() + i], tree[k]))
                << label << " row " << i << " d/d" << formula.variableNames[k] << ": " << d[k * xs.size() + i] << " vs "
                << tree[k];
    }
}

TEST(FormulaProgram, EveryRuleIsTheTreeBitForBit) {
    for (const RuleCase& c : ruleCases()) {
        const std::vector<double> uniform{0, c.a, c.b};
        expectProgramIsTree(ColumnFormula(c.text, {}, {"x", "a", "b"}), uniform, c.text);
    }
    for (const char* text : {"a*exp(-x/b) + 0.1*x", "sqrt(a)/b^x - ln(x)*a", "if(x > a, b, 1/x)", "1/(x - a)",
                             "sqrt(-a*x)", "mod(x, b - b)", "gamma(-x)", "a/(b - b) + x", "a*b", "x", "-(a - b)"}) {
        const std::vector<double> uniform{0, 0.7, 0.9};
        expectProgramIsTree(ColumnFormula(text, {}, {"x", "a", "b"}), uniform, text);
    }
}

TEST(FormulaProgram, EveryBuiltInModelIsTheTreeBitForBit) {
    for (const CustomFitFunction& model : CustomFitFunction::library()) {
        std::vector<std::string> variables{"x"};
        for (const std::string& name : model.parameterNames()) variables.push_back(name);
        std::vector<double> uniform{0};
        for (std::size_t k = 0; k < model.parameters.size(); ++k) uniform.push_back(sampleParameter(model, k));
        expectProgramIsTree(ColumnFormula(model.formula, {}, variables), uniform, model.name);
    }
}

// Numbers at the edges of doubles: a local partial of 0 stops an infinite partial of the argument
// it belongs to (min and if() of a branch whose exponential overflowed), a partial of 0 stays 0
// beside an infinite quotient, and the quotient rule does not overflow where the quotient does not
// (a subnormal divisor). The partials are the exact ones of the function the doubles compute, the
// same from the tree and from the program.
struct EdgeCase {
    const char* text;
    double x, a, b;
    double value;
    double partials[3];  // in x, a, b
};

TEST(FormulaProgram, EdgesOfDoublesGiveTheExactPartialsInBothEvaluators) {
    const EdgeCase cases[] = {
        {"min(1, exp(x))", 710, 0, 0, 1, {0, 0, 0}},
        {"min(1, exp(x)/a)", 710, 2, 0, 1, {0, 0, 0}},
        {"if(x > 0, a, exp(b*x))", 1, 3, 710, 3, {0, 1, 0}},
        {"max(-exp(x), b)", 800, 0, 5, 5, {0, 0, 1}},
        {"x*a/a", 2, 1e-310, 0, 2, {1, 0, 0}},
        {"sqrt(a*x)", 0, 2, 0, 0, {INFINITY, 0, 0}},
    };
    for (const EdgeCase& c : cases) {
        const ColumnFormula formula(c.text, {}, {"x", "a", "b"});
        const std::vector<double> at{c.x, c.a, c.b};
        const std::vector<std::size_t> with = allOf(3);
        std::vector<double> tree(3);
        const double value = formula.evaluate(at, with, tree);
        const bool perRow[3] = {true, false, false};
        const auto program = FormulaProgram::compile(formula, perRow, with);
        ASSERT_TRUE(program) << c.text;
        const double* rows[1] = {&at[0]};
        double programValue = 0;
        std::vector<double> fromProgram(3);
        program->evaluate(std::span<const double* const>(rows, 1), at, 1, std::span<double>(&programValue, 1),
                          fromProgram);
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(programValue, c.value) << c.text;
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(tree[k], c.partials[k]) << c.text << " d/d"
                                              << "xab"[k];
            EXPECT_EQ(fromProgram[k], c.partials[k]) << c.text << " d/d"
                                                     << "xab"[k];
        }
    }
}

TEST(FormulaProgram, TakesNoCellsNorRowsNorMissingRules) {
    const bool perRow[1] = {true};
    EXPECT_FALSE(FormulaProgram::compile(ColumnFormula("col(A)*2", {{"A", ""}}), perRow));
    EXPECT_FALSE(FormulaProgram::compile(ColumnFormula("exp(i)", {{"A", ""}}), perRow));
    ColumnFormula f("x + 1", {}, {"x"});
    f.root =
        ColumnFormula::Node{ColumnFormula::Node::Call{"nope", {ColumnFormula::Node{ColumnFormula::Node::Variable{0}}}}};
    // A function the table does not know has no value, and so no partials, on any row.
    const std::vector<std::size_t> with{0};
    const auto program = FormulaProgram::compile(f, perRow, with);
    ASSERT_TRUE(program);
    const double xs[2] = {1, 2};
    const double* rows[1] = {xs};
    std::vector<double> out(2, 0), d(2, 0);
    program->evaluate(std::span<const double* const>(rows, 1), std::vector<double>{0}, 2, out, d);
    EXPECT_TRUE(std::isnan(out[0]) && std::isnan(out[1]) && std::isnan(d[0]) && std::isnan(d[1]));
    // A function without a derivative rule gives values but no partials.
    f.root = ColumnFormula::Node{ColumnFormula::Node::Call{"exp",
                                                           {ColumnFormula::Node{ColumnFormula::Node::Variable{0}}},
                                                           [](std::span<const double> a) { return a[0]; }}};
    EXPECT_TRUE(FormulaProgram::compile(f, perRow));
    EXPECT_FALSE(FormulaProgram::compile(f, perRow, with));
}

}  // namespace

}  // namespace formula_derivatives_test

// Fit-function records: JSON coding, the usability check with its messages in order, the
// proposal of parameter names, the fit error messages and the data-statistics names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/model/CustomFitError.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/DataStats.hpp"

namespace custom_fit_function_test {

using namespace lumetrax;

namespace {

// Builds a record whose id, name and category are fixed, with no derived quantities and not built
// in, so a test varies only the formula and the parameters.
CustomFitFunction model(std::string formula, std::vector<FitParameter> parameters) {
    return CustomFitFunction("user.test", "Test", "User Defined", std::move(formula), std::move(parameters), {}, "",
                             false);
}

TEST(DataStats, NineteenNamesInOrder) {
    const std::vector<std::string> expected{"xmin",   "xmax",  "ymin",    "ymax",      "xmean", "ymean",  "xrange",
                                            "yrange", "xpeak", "xvalley", "xfirst",    "xlast", "yfirst", "ylast",
                                            "fwhm",   "xhalf", "slope",   "intercept", "n"};
    EXPECT_EQ(DataStats::names(), expected);
    // Comparing addresses requires names() to hand out a reference to one shared list, not a list
    // built anew on each call.
    EXPECT_EQ(&DataStats::names(), &DataStats::names());
}

struct ValidationCase {
    // Serves twice: as the text shown on failure and, with punctuation replaced, as the test's
    // name.
    const char* what;
    CustomFitFunction function;
    // No value means the function is usable. The expected texts are UTF-8 bytes, and a literal is
    // split after \x9C where the next letter is a hex digit, as in "end" or "a", because the
    // escape would otherwise swallow that letter.
    std::optional<std::string> message;
};

class Validate : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(Validate, GivesTheFirstProblem) {
    EXPECT_EQ(GetParam().function.validate(), GetParam().message) << GetParam().what;
}

// The second argument is an expression, not a number: b starts from the statistic ymean.
const FitParameter a("a", "1");
const FitParameter b("b", "ymean");

// Several cases carry two faults at once, and the expected message then fixes the order of the
// checks. The formula a*(x cannot be parsed, yet an empty list, a duplicate name and a parameter
// called x are each reported instead, so these three come before parsing. In k*x + q the unknown q
// is reported although the initial value of k is blank, so initial values come last. They may use
// statistics and constants, but neither x nor another parameter. The last case passes with a lower
// bound of 5 above an upper bound of -5.
INSTANTIATE_TEST_SUITE_P(
    Cases, Validate,
    ::testing::Values(
        ValidationCase{"valid line", model("a*x + b", {a, b}), std::nullopt},
        ValidationCase{"no parameters, even with a broken formula", model("a*(x", {}),
                       "The function has no parameters"},
        ValidationCase{"duplicate before parsing", model("a*(x", {a, a}), "Parameter names must be different"},
        // Precomposed and decomposed é are the same name to the parser.
        ValidationCase{"canonically equal names",
                       model("x", {FitParameter("\xC3\xA9", "1"), FitParameter("e\xCC\x81", "1")}),
                       "Parameter names must be different"},
        ValidationCase{"x as parameter", model("a*(x", {FitParameter("x", "1"), a}),
                       "\xE2\x80\x9Cx\xE2\x80\x9D is the independent variable and cannot be a parameter"},
        ValidationCase{"case differs", model("A*x + a", {FitParameter("A", "1"), a}), std::nullopt},
        ValidationCase{"unknown name", model("a*x + q", {a}), "Unknown name \xE2\x80\x9Cq\xE2\x80\x9D"},
        ValidationCase{"assignment prefix", model("y = a*x", {a}), std::nullopt},
        ValidationCase{"unclosed", model("a*exp(-x/k", {a, FitParameter("k", "1")}),
                       "Unexpected \xE2\x80\x9C"
                       "end\xE2\x80\x9D"},
        ValidationCase{"constant in formula", model("a*x/R", {a}), std::nullopt},
        ValidationCase{"initial over statistics", model("k*x", {FitParameter("k", "ymax*1.2")}), std::nullopt},
        ValidationCase{"initial uses a parameter", model("a*x + k", {a, FitParameter("k", "xmax/a")}),
                       "Initial value of \xE2\x80\x9Ck\xE2\x80\x9D: Unknown name \xE2\x80\x9C"
                       "a\xE2\x80\x9D"},
        ValidationCase{"initial uses x", model("k*x", {FitParameter("k", "x")}),
                       "Initial value of \xE2\x80\x9Ck\xE2\x80\x9D: Unknown name \xE2\x80\x9Cx\xE2\x80\x9D"},
        ValidationCase{"blank initial", model("k*x", {FitParameter("k", "  ")}),
                       "Initial value of \xE2\x80\x9Ck\xE2\x80\x9D: The formula is empty"},
        ValidationCase{"formula checked before initials", model("k*x + q", {FitParameter("k", "")}),
                       "Unknown name \xE2\x80\x9Cq\xE2\x80\x9D"},
        ValidationCase{"bounds and fixed are not checked", model("k*x", {FitParameter("k", "pi", true, 5.0, -5.0)}),
                       std::nullopt}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so "valid line" becomes valid_line. Two descriptions that differ only in
        // punctuation would collide. The cast matters because std::isalnum is undefined for
        // negative char values.
        std::string name;
        for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct DetectCase {
    const char* formula;
    std::vector<std::string> names;
};

class DetectParameters : public ::testing::TestWithParam<DetectCase> {};

// Compares whole lists, so a missing name, an extra one or a changed order fails alike.
TEST_P(DetectParameters, ProposesNamesInOrderOfFirstUse) {
    EXPECT_EQ(CustomFitFunction::detectParameters(GetParam().formula), GetParam().names) << GetParam().formula;
}

// Function names, x, pi, e and the y of a "y =" prefix are left out, and a repeated name counts
// once: y = a*x^2 + e*b + a gives a, b. The argument of col( ) is not proposed either, so sqrt(x)
// + col(A) * k leaves only k. A formula that does not parse still yields its names, as a*(x shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectParameters,
    ::testing::Values(DetectCase{"A*exp(-Ea/(R*x))", {"A", "Ea", "R"}},
                      DetectCase{"y0 + A*exp(-x/t1)", {"y0", "A", "t1"}}, DetectCase{"c*x + pi*d", {"c", "d"}},
                      DetectCase{"y = a*x^2 + e*b + a", {"a", "b"}},
                      // Physical constants are proposed, so a hand-typed adsorption model fits
                      // qe like the built-in one instead of holding the elementary charge fixed.
                      DetectCase{"qe*(1 - exp(-k1*x))", {"qe", "k1"}},
                      DetectCase{"qe^2*k2*x/(1 + qe*k2*x)", {"qe", "k2"}}, DetectCase{"qe*NA*x", {"qe", "NA"}},
                      DetectCase{"kB*T*i + h", {"kB", "T", "i", "h"}}, DetectCase{"sqrt(x) + col(A) * k", {"k"}},
                      DetectCase{"a*(x", {"a"}}, DetectCase{"", {}}));

// Follows the path of a typed formula: detect the names, give each a start value of 1, build the
// record, validate it. The names are compared as well because validate() alone could miss an
// omission: a constant may stand in a formula without being a parameter, as in a*x/R above.
TEST(DetectParameters, HandTypedTwinOfABuiltInModelValidatesWithTheProposal) {
    const std::string formula = "qe*(1 - exp(-k1*x))";
    std::vector<FitParameter> parameters;
    for (const std::string& name : CustomFitFunction::detectParameters(formula)) parameters.emplace_back(name, "1");
    const CustomFitFunction typed = model(formula, parameters);
    EXPECT_EQ(typed.parameterNames(), (std::vector<std::string>{"qe", "k1"}));
    EXPECT_EQ(typed.validate(), std::nullopt);
}

TEST(FitParameter, BoundsAreWrittenOnlyWhenPresent) {
    const FitParameter free("w", "fwhm/2");
    const Json json = free.toJSON();
    // The whole object is compared, so an absent bound must leave no key at all, not even a null.
    EXPECT_EQ(json, Json::parse(R"({"name": "w", "initial": "fwhm/2", "fixed": false})"));
    const FitParameter lowerOnly = FitParameter::fromJSON(Json::parse(R"({"name": "w", "initial": "1",
                                                                           "fixed": true, "lower": 0})"));
    // A bound of zero is a real bound and must stay distinct from no bound.
    EXPECT_EQ(lowerOnly.lower, 0.0);
    EXPECT_EQ(lowerOnly.upper, std::nullopt);
    EXPECT_TRUE(lowerOnly.fixed);
    const FitParameter both("mu", "0.5", false, -0.25, 1.0);
    EXPECT_EQ(Coding::decode<FitParameter>(Coding::encode(both)), both);
    // The two differ only in the upper bound, so equality has to take the bounds into account.
    EXPECT_NE(both, FitParameter("mu", "0.5", false, -0.25));
}

TEST(CustomFitFunction, RoundTripsWithUnicodeTexts) {
    const CustomFitFunction f("builtin.Randles\xE2\x80\x93Sevcik", "Randles\xE2\x80\x93Sevcik", "Electrochemistry",
                              "k*sqrt(x)", {FitParameter("k", "ylast/sqrt(abs(xlast))")},
                              {DerivedQuantity("Half-life t\xC2\xBD", "ln(2)/k")}, "ip = k\xC2\xB7\xE2\x88\x9Av", true);
    const Json json = f.toJSON();
    // These are the eight keys that the missing-key cases below remove one at a time.
    EXPECT_EQ(json.size(), 8u);
    // The literal ½ here and the bytes \xC2\xBD above are the same text, so the name must come
    // through unaltered.
    EXPECT_EQ(json["derived"][0], Json::parse(R"({"name": "Half-life t½", "expression": "ln(2)/k"})"));
    EXPECT_EQ(Coding::decode<CustomFitFunction>(Coding::encode(f)), f);
    EXPECT_EQ(Coding::decode<std::vector<CustomFitFunction>>(Coding::encode(std::vector{f, f})), (std::vector{f, f}));
}

class CustomFitFunctionMissingKey : public ::testing::TestWithParam<const char*> {};

// Starts from a complete record and removes one key. Each of the eight is required: even an empty
// derived list must be present, unlike the bounds of a parameter, which may be absent.
TEST_P(CustomFitFunctionMissingKey, FailsToRead) {
    Json json = model("a*x", {a}).toJSON();
    json.erase(GetParam());
    EXPECT_THROW(CustomFitFunction::fromJSON(json), CodingError) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Keys, CustomFitFunctionMissingKey,
                         ::testing::Values("id", "name", "category", "formula", "parameters", "derived", "notes",
                                           "builtIn"));

// Every fault is put into a freshly made record, so that each exception has a single cause. The
// faults sit inside nested entries: a string where a boolean belongs, a parameter without its
// initial value, and a derived quantity without its expression.
TEST(CustomFitFunction, WrongTypesFailToRead) {
    Json json = model("a*x", {a}).toJSON();
    json["parameters"][0]["fixed"] = "no";
    EXPECT_THROW(CustomFitFunction::fromJSON(json), CodingError);
    json = model("a*x", {a}).toJSON();
    json["parameters"][0].erase("initial");
    EXPECT_THROW(CustomFitFunction::fromJSON(json), CodingError);
    json = model("a*x", {a}).toJSON();
    json["derived"] = Json::array({Json::object({{"name", "only"}})});
    EXPECT_THROW(CustomFitFunction::fromJSON(json), CodingError);
}

TEST(CustomFitFunction, NineCategoriesInMenuOrder) {
    // Order and spelling are both fixed here; "User Defined", the category used by model(), comes
    // last.
    EXPECT_EQ(CustomFitFunction::categories(),
              (std::vector<std::string>{"Exponential", "Growth/Sigmoidal", "Peak Functions", "Power", "Rational",
                                        "Adsorption Isotherms", "Kinetics", "Electrochemistry", "User Defined"}));
}

TEST(CustomFitError, Messages) {
    // A parse error passes its text through unchanged, while badInitial stores only the bare
    // parameter name and description() puts the sentence and quotes around it.
    EXPECT_EQ(CustomFitError::parse("Unknown name \xE2\x80\x9Cq\xE2\x80\x9D").description(),
              "Unknown name \xE2\x80\x9Cq\xE2\x80\x9D");
    EXPECT_EQ(CustomFitError::badInitial("t1").description(),
              "The initial value of \xE2\x80\x9Ct1\xE2\x80\x9D is not a finite number");
    EXPECT_EQ(CustomFitError::notEnoughPoints().description(), "Not enough data points for this many parameters");
    EXPECT_EQ(CustomFitError::badInitial("t1").kind(), CustomFitError::Kind::badInitial);
    EXPECT_EQ(CustomFitError::badInitial("t1").payload(), "t1");
}

}  // namespace

// This plain test can share its name with the fixture above, since the parameterised cases are
// registered under Cases/Validate.
TEST(Validate, ManyParametersAreCheckedByComposedName) {
    // 3×10^4 parameters, every one used in the formula: comparing names pairwise (in the check
    // and in the parser's look-up) takes about a billion comparisons.
    constexpr int n = 30'000;
    std::vector<FitParameter> parameters;
    std::vector<std::string> terms;
    // Names alternate between plain and accented, p0, é1, p2, é3 and so on, with é in its
    // precomposed form.
    for (int k = 0; k < n; ++k) {
        parameters.emplace_back((k % 2 ? "\u00E9" : "p") + std::to_string(k), "1");
        terms.push_back(parameters.back().name + "*x");
    }
    // A balanced sum keeps the formula's tree low.
    std::vector<std::string> level = terms;
    // Each round joins neighbours in pairs and carries an odd last term over, so 30,000 terms
    // shrink to 15,000, 7,500, 3,750, 1,875, 938 and reach one after 15 rounds. A plain chain of
    // additions would nest thousands of levels deep instead.
    while (level.size() > 1) {
        std::vector<std::string> next;
        for (std::size_t i = 0; i + 1 < level.size(); i += 2) next.push_back("(" + level[i] + "+" + level[i + 1] + ")");
        if (level.size() % 2) next.push_back(level.back());
        level = std::move(next);
    }
    CustomFitFunction f = model(level[0], parameters);
    EXPECT_EQ(f.validate(), std::nullopt);
    // The decomposed twin of the second name, last in the list, is a duplicate.
    f.parameters.emplace_back("e\u03011", "1");
    EXPECT_EQ(f.validate(), "Parameter names must be different");
}

}  // namespace custom_fit_function_test

// User-model fits against independent references: the closed-form weighted straight line with
// its errors, a one-parameter fit with the other fixed, exact synthetic data, bounds, the built-in
// Gaussian typed by hand, and the failure cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"

namespace custom_fit_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fixed, repeatable pattern of deviations in [−amp, amp].
double noise(int i, double amp) {
    // The product i * 37 modulo 23 runs through all of 0 to 22 in any 23 consecutive non-negative
    // i, so the deviations spread over both signs instead of drifting one way. With i = 1, 37 % 23
    // is 14, less 11 is 3, giving amp * 3 / 11; i = 0 gives the extreme, −amp. The multiplication
    // by amp comes first, which keeps the division by 11 in floating point.
    return amp * (((i * 37) % 23) - 11) / 11;
}

// The second string of each parameter is the expression its starting value is computed from, so
// tests swap in numbers or broken text there. The derived quantity 2*a is there to be checked
// against the fitted slope.
CustomFitFunction lineModel() {
    return {"user.line",          "Line", "Polynomial", "y = a*x + b", {{"a", "slope"}, {"b", "intercept"}},
            {{"Twice a", "2*a"}}, "",     false};
}

struct Data {
    Vec x, y, w;
};

// Twelve points at x = 0, 0.5, … 5.5 around y = 1 + 2x, off by at most 0.3. The weights cycle
// through 1, 1/2 and 1/3, uneven enough that the weighted and unweighted lines differ. Several
// tests rely on the count of 12 and on the slope near 2.
Data noisyLine() {
    Data d;
    for (int i = 0; i < 12; ++i) {
        d.x.push_back(i * 0.5);
        d.y.push_back(1 + 2 * i * 0.5 + noise(i, 0.3));
        d.w.push_back(1.0 / (1 + i % 3));
    }
    return d;
}

// Weighted least squares of a straight line in closed form (normal equations by hand).
struct LineReference {
    // The chi2 field is the weighted sum of squared residuals, not yet divided by the degrees of
    // freedom; with weighted off it is the plain sum.
    double a, b, seA, seB, covAB, chi2;
};

// Needs more than two points and at least two distinct x, or the divisions below are by 0.
// Multiplying all weights by one factor leaves the errors unchanged, because chi2 grows by the
// factor and s / delta shrinks by it.
LineReference weightedLine(const Data& d, bool weighted) {
    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double w = weighted ? d.w[i] : 1;
        s += w;
        sx += w * d.x[i];
        sy += w * d.y[i];
        sxx += w * d.x[i] * d.x[i];
        sxy += w * d.x[i] * d.y[i];
    }
    // Determinant of the 2×2 normal matrix. Its inverse is {s, −sx; −sx, sxx} / delta in the order
    // a, b, which is where the two variances and the covariance further down come from.
    const double delta = s * sxx - sx * sx;
    LineReference r{};
    r.a = (s * sxy - sx * sy) / delta;
    r.b = (sxx * sy - sx * sxy) / delta;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double res = d.y[i] - r.a * d.x[i] - r.b;
        r.chi2 += (weighted ? d.w[i] : 1) * res * res;
    }
    // Two fitted parameters cost two degrees of freedom, so 12 points divide chi2 by 10. The
    // errors are thus scaled by the observed scatter rather than taking the weights as absolute.
    const double red = r.chi2 / static_cast<double>(d.x.size() - 2);
    r.seA = std::sqrt(red * s / delta);
    r.seB = std::sqrt(red * sxx / delta);
    r.covAB = -red * sx / delta;
    return r;
}

// The parameter says whether the fit gets the weights of the data or none.
class LineFit : public ::testing::TestWithParam<bool> {};

TEST_P(LineFit, MatchesClosedFormLeastSquares) {
    const bool weighted = GetParam();
    const Data d = noisyLine();
    const LineReference ref = weightedLine(d, weighted);
    const auto result =
        CustomFitter::fit(lineModel(), d.x, d.y, weighted ? std::optional<Vec>(d.w) : std::nullopt, 400);
    EXPECT_NEAR(result.values[0], ref.a, 1e-8);
    EXPECT_NEAR(result.values[1], ref.b, 1e-8);
    // Tolerances on the errors are relative to the reference, so they stay equally strict whatever
    // the size of the error.
    EXPECT_NEAR(result.errors[0], ref.seA, 1e-7 * ref.seA);
    EXPECT_NEAR(result.errors[1], ref.seB, 1e-7 * ref.seB);
    ASSERT_TRUE(result.covariance);
    EXPECT_NEAR((*result.covariance)[0][1], ref.covAB, 1e-7 * std::fabs(ref.covAB));
    EXPECT_EQ(result.parameterNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(result.formula, "y = a*x + b");
    EXPECT_EQ(result.modelLabel, "Line");
    EXPECT_EQ(result.pointCount, 12);
    EXPECT_DOUBLE_EQ(result.xRange.lowerBound, 0);
    EXPECT_DOUBLE_EQ(result.xRange.upperBound, 5.5);

    // Unweighted residual sum and R² whatever the weights.
    double rss = 0, mean = 0, sst = 0;
    for (double v : d.y) mean += v / 12;
    for (std::size_t i = 0; i < 12; ++i) {
        const double r = d.y[i] - result.values[0] * d.x[i] - result.values[1];
        rss += r * r;
        sst += (d.y[i] - mean) * (d.y[i] - mean);
    }
    EXPECT_NEAR(result.residualSumOfSquares, rss, 1e-12);
    EXPECT_NEAR(result.rSquared, 1 - rss / sst, 1e-12);
    // Adjusted R² uses n − 1 = 11 over n − 2 = 10. The ratio rss / sst is a double before it is
    // multiplied, so 11 / 10 is never an integer division.
    EXPECT_NEAR(result.adjustedRSquared, 1 - (rss / sst) * 11 / 10, 1e-12);
    EXPECT_NEAR(result.evaluate(2), 2 * result.values[0] + result.values[1], 1e-12);

    // The reduced χ² is appended after the model's own derived quantities, and only when weights
    // were passed, hence one entry without them and two with them.
    ASSERT_EQ(result.derived.size(), weighted ? 2u : 1u);
    EXPECT_EQ(result.derived[0].name, "Twice a");
    EXPECT_NEAR(result.derived[0].value, 2 * ref.a, 1e-9);
    if (weighted) {
        EXPECT_EQ(result.derived[1].name, "Reduced \u03C7\u00B2");
        EXPECT_NEAR(result.derived[1].value, ref.chi2 / 10, 1e-10);
    }
}

INSTANTIATE_TEST_SUITE_P(CustomFitter, LineFit, ::testing::Values(false, true));

TEST(CustomFitter, FixedParameterHoldsAndTheOtherIsFitted) {
    const Data d = noisyLine();
    auto model = lineModel();
    // The third field marks b as fixed at its starting value, 1.5, which differs from the
    // intercept of the data so that the slope must shift to make up for it.
    model.parameters[1] = {"b", "1.5", true};
    const auto result = CustomFitter::fit(model, d.x, d.y, d.w, 400);
    // Σw x (y − 1.5) / Σw x², and its error √(χ²/(n − 1) / Σw x²).
    double num = 0, den = 0;
    for (std::size_t i = 0; i < 12; ++i) {
        num += d.w[i] * d.x[i] * (d.y[i] - 1.5);
        den += d.w[i] * d.x[i] * d.x[i];
    }
    const double a = num / den;
    double chi2 = 0;
    for (std::size_t i = 0; i < 12; ++i) chi2 += d.w[i] * std::pow(d.y[i] - a * d.x[i] - 1.5, 2);
    EXPECT_NEAR(result.values[0], a, 1e-9);
    EXPECT_EQ(result.values[1], 1.5);
    // Only the slope is free, so the degrees of freedom are 12 − 1 = 11 and not 10.
    EXPECT_NEAR(result.errors[0], std::sqrt(chi2 / 11 / den), 1e-9);
    EXPECT_EQ(result.errors[1], 0);
    EXPECT_EQ(result.parameterNames, (std::vector<std::string>{"a", "b (fixed)"}));
    const auto& c = *result.covariance;
    // A fixed parameter keeps its row and column in the covariance, filled with exact zeros, so
    // indices still match the parameter order.
    EXPECT_EQ(c[0][1], 0);
    EXPECT_EQ(c[1][0], 0);
    EXPECT_EQ(c[1][1], 0);
    // Only free parameters count here: with one of them the factor is (n − 1) / (n − 1), and
    // adjusted R² equals R².
    EXPECT_NEAR(result.adjustedRSquared, 1 - (1 - result.rSquared) * 11 / 11, 1e-12);
}

TEST(CustomFitter, AllFixedReturnsStartingValues) {
    auto model = lineModel();
    model.parameters = {{"a", "2", true}, {"b", "1", true}};
    const Vec x{0, 1, 2}, y{1.5, 3, 5};
    const auto result = CustomFitter::fit(model, x, y, std::nullopt, 400);
    EXPECT_EQ(result.values, (Vec{2, 1}));
    EXPECT_EQ(result.errors, (Vec{0, 0}));
    // Residuals −0.5, 0, 0: RSS 0.25.
    const double mean = 19.0 / 6, sst = std::pow(1.5 - mean, 2) + std::pow(3 - mean, 2) + std::pow(5 - mean, 2);
    const double r2 = 1 - 0.25 / sst;
    EXPECT_NEAR(result.rSquared, r2, 1e-14);
    // With nothing fitted no degree of freedom is lost, so the factor is (n − 1) / n = 2 / 3.
    EXPECT_NEAR(result.adjustedRSquared, 1 - (1 - r2) * 2 / 3, 1e-14);
    // A single point is refused even though this model has no free parameter.
    EXPECT_THROW(CustomFitter::fit(model, Vec{1}, Vec{1}, std::nullopt, 400), CustomFitError);
}

TEST(CustomFitter, RecoversExactExponential) {
    // The fourth field of t is a lower bound of 0; the other two parameters are unbounded.
    const CustomFitFunction model{
        "u", "Decay", "",   "y0 + A*exp(-x/t)", {{"y0", "ylast"}, {"A", "yfirst-ylast"}, {"t", "xrange/3", false, 0.0}},
        {},  "",      false};
    Vec x, y;
    for (int i = 0; i <= 40; ++i) {
        // x reaches 10, five time constants of 2, where the exponential is down to about 0.007;
        // the tail therefore pins the offset y0 apart from A.
        x.push_back(i * 0.25);
        y.push_back(0.5 + 3 * std::exp(-x.back() / 2));
    }
    const auto result = CustomFitter::fit(model, x, y, std::nullopt, 400);
    EXPECT_NEAR(result.values[0], 0.5, 1e-9);
    EXPECT_NEAR(result.values[1], 3, 1e-9);
    EXPECT_NEAR(result.values[2], 2, 1e-9);
    EXPECT_NEAR(result.rSquared, 1, 1e-14);
}

TEST(CustomFitter, BoundsClampStartAndReportedValue) {
    // Data with slope 2; the bound [0, 1.5] on a holds the fit at 1.5.
    auto model = lineModel();
    model.parameters[0] = {"a", "10", false, 0.0, 1.5};
    Data d = noisyLine();
    // The starting expression gives 10, above the upper bound, and is clamped before the minimiser
    // sees it.
    EXPECT_EQ(CustomFitter::initialValues(model, d.x, d.y)[0], 1.5);
    const auto result = CustomFitter::fit(model, d.x, d.y, std::nullopt, 400);
    // Compared exactly: a parameter held at its bound is reported as the bound itself, not as a
    // value close to it.
    EXPECT_EQ(result.values[0], 1.5);
    // With a at 1.5 the intercept is the mean of y − 1.5x.
    double b = 0;
    for (std::size_t i = 0; i < 12; ++i) b += (d.y[i] - 1.5 * d.x[i]) / 12;
    EXPECT_NEAR(result.values[1], b, 1e-8);

    // Crossed bounds: the upper one wins.
    model.parameters[0] = {"a", "0", false, 5.0, 3.0};
    // Raising 0 to the lower bound 5 and then cutting at 3 gives 3; applying the bounds in the
    // other order would give 5.
    EXPECT_EQ(CustomFitter::initialValues(model, d.x, d.y)[0], 3.0);
}

TEST(CustomFitter, BadWeightsDropPointsShortListKeepsTheRest) {
    const Data d = noisyLine();
    Vec w{1, 0, -1, kNaN};  // the rest weight 1
    const auto result = CustomFitter::fit(lineModel(), d.x, d.y, w, 400);
    // The weights 0, −1 and NaN each remove their point, leaving 12 − 3 = 9.
    EXPECT_EQ(result.pointCount, 9);
    Data kept;
    for (std::size_t i = 0; i < 12; ++i)
        if (i == 0 || i > 3) {
            kept.x.push_back(d.x[i]);
            kept.y.push_back(d.y[i]);
        }
    // The surviving points all weigh 1, so the unweighted reference applies.
    const LineReference ref = weightedLine(kept, false);
    EXPECT_NEAR(result.values[0], ref.a, 1e-9);
    EXPECT_NEAR(result.errors[0], ref.seA, 1e-7 * ref.seA);
    // An empty weight list still reports the reduced χ².
    const auto empty = CustomFitter::fit(lineModel(), d.x, d.y, Vec{}, 400);
    // An empty list differs from std::nullopt: every point is kept with weight 1, yet the fit
    // counts as weighted.
    EXPECT_EQ(empty.derived.back().name, "Reduced \u03C7\u00B2");
    EXPECT_EQ(empty.pointCount, 12);
}

TEST(CustomFitter, HandTypedGaussianEqualsBuiltIn) {
    Vec x, y;
    for (int i = 0; i < 60; ++i) {
        x.push_back(i * 0.2);
        const double d = x.back() - 5.3;
        // The factor 4 ln 2 makes 1.7 the full width at half maximum: at d = 0.85 the exponent is
        // −ln 2 and the peak is at half its height.
        y.push_back(0.4 + 7 * std::exp(-Fitter::fourLn2 * d * d / (1.7 * 1.7)) + noise(i, 0.15));
    }
    const auto builtIn = Fitter::fit(FitModelKind::gaussian, x, y, 1);
    // The parameters are listed in the order of the built-in Gaussian's values, since the loop
    // below compares the two fits index by index.
    const CustomFitFunction model{"u",
                                  "My Gaussian",
                                  "",
                                  "y0 + H*exp(-4*ln(2)*(x-xc)^2/w^2)",
                                  {{"y0", "ymin"}, {"xc", "xpeak"}, {"w", "fwhm"}, {"H", "ymax-ymin"}},
                                  {},
                                  "",
                                  false};
    const auto user = CustomFitter::fit(model, x, y, std::nullopt, 400);
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(user.values[j], builtIn.values[j], 1e-6 * (1 + std::fabs(builtIn.values[j]))) << j;
        EXPECT_NEAR(user.errors[j], builtIn.errors[j], 1e-5 * builtIn.errors[j]) << j;
    }
    EXPECT_NEAR(user.rSquared, builtIn.rSquared, 1e-12);
    EXPECT_NEAR(user.adjustedRSquared, builtIn.adjustedRSquared, 1e-12);
    EXPECT_NEAR(user.residualSumOfSquares, builtIn.residualSumOfSquares, 1e-10);
    // Same bands through the parametric model.
    EXPECT_NEAR(*user.band(5, 0.95, false), *builtIn.band(5, 0.95, false), 1e-5 * *builtIn.band(5, 0.95, false));
}

TEST(CustomFitter, LibraryModelsFitThroughTheSameCode) {
    // The library's single exponential on exact data comes back exactly.
    const CustomFitFunction* decay = nullptr;
    for (const auto& f : CustomFitFunction::library())
        if (f.name == "ExpDec1") decay = &f;
    // Stops the test here if the name is missing, before the pointer is dereferenced.
    ASSERT_NE(decay, nullptr);
    Vec x, y;
    for (int i = 0; i <= 50; ++i) {
        x.push_back(i * 0.2);
        y.push_back(1 + 4 * std::exp(-x.back() / 1.5));
    }
    const auto result = CustomFitter::fit(*decay, x, y, std::nullopt, 400);
    EXPECT_NEAR(result.values[0], 1, 1e-8);
    EXPECT_NEAR(result.values[1], 4, 1e-8);
    EXPECT_NEAR(result.values[2], 1.5, 1e-8);
    ASSERT_FALSE(result.derived.empty());
    // The first derived quantity of this model is the half-life t ln 2, about 1.04 for t = 1.5.
    EXPECT_NEAR(result.derived[0].value, 1.5 * std::log(2), 1e-8);
}

TEST(CustomFitter, Failures) {
    const Data d = noisyLine();
    auto model = lineModel();
    model.formula = "a*x + ";
    try {
        CustomFitter::fit(model, d.x, d.y, std::nullopt, 400);
        FAIL();
    } catch (const CustomFitError& e) {
        // A formula that breaks off after an operator is reported as a parse error, with the
        // description the formula parser itself gives for the same text and variables.
        EXPECT_EQ(e.kind(), CustomFitError::Kind::parse);
        try {
            ColumnFormula(model.formula, {}, {"x", "a", "b"});
        } catch (const ColumnFormula::ParseError& p) {
            EXPECT_EQ(e.description(), p.description());
        }
    }

    // A value that is NaN, an unknown name, an infinite value and unparsable text all end in the
    // same error kind.
    for (const char* initial : {"ln(-1)", "nosuch", "1/0", "(("}) {
        model = lineModel();
        model.parameters[1].initial = initial;
        try {
            // One point is too few for two parameters, so getting badInitial shows which check
            // runs first.
            CustomFitter::fit(model, Vec{1}, Vec{1}, std::nullopt, 400);  // checked before the count
            FAIL() << initial;
        } catch (const CustomFitError& e) {
            EXPECT_EQ(e.kind(), CustomFitError::Kind::badInitial) << initial;
            EXPECT_EQ(e.payload(), "b");
            EXPECT_STREQ(e.what(), "The initial value of \u201Cb\u201D is not a finite number");
        }
    }

    // The NaN in x drops the fourth point, and three points for three free parameters are refused:
    // an exact fit leaves no degree of freedom for the errors.
    const CustomFitFunction three{"u", "Q", "", "a + b*x + c*x^2", {{"a", "0"}, {"b", "0"}, {"c", "0"}}, {}, "", false};
    try {
        CustomFitter::fit(three, Vec{0, 1, 2, kNaN}, Vec{1, 2, 5, 9}, std::nullopt, 400);
        FAIL();
    } catch (const CustomFitError& e) {
        EXPECT_EQ(e.kind(), CustomFitError::Kind::notEnoughPoints);
    }

    // A model with no value at the start: the minimiser's own error passes through.
    model = lineModel();
    // The square root of −1 makes the model NaN at every x, whatever a and b are.
    model.formula = "a*x + b + sqrt(-1)";
    try {
        CustomFitter::fit(model, d.x, d.y, std::nullopt, 400);
        FAIL();
    } catch (const FitError& e) {
        EXPECT_EQ(e.errorCase(), FitError::Case::didNotConverge);
    }
}

TEST(CustomFitter, DerivedQuantitiesThatFailAreLeftOut) {
    auto model = lineModel();
    // In turn: unparsable, infinite, an unknown name, and one that works. Each failing entry is
    // skipped without failing the fit or hiding the entries after it.
    model.derived = {{"bad", "a +"}, {"inf", "1/(a-a)"}, {"unknown", "q"}, {"ok", "a*b"}};
    const Data d = noisyLine();
    const auto result = CustomFitter::fit(model, d.x, d.y, std::nullopt, 400);
    ASSERT_EQ(result.derived.size(), 1u);
    EXPECT_EQ(result.derived[0].name, "ok");
}

struct BodyCase {
    const char* text;
    const char* body;
};

class BodyOf : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyOf, RightHandSide) {
    EXPECT_EQ(CustomFitter::bodyOf(GetParam().text), GetParam().body);
}

// A leading name and its first equals sign are dropped and the rest is trimmed. What stands before
// the sign must be a plain name, so "f(x) =" and a bare "=" stay. Of "==" only the first sign
// goes, leaving "= a"; a Greek letter counts as a name.
INSTANTIATE_TEST_SUITE_P(CustomFitter, BodyOf,
                         ::testing::Values(BodyCase{"y = a*x+b", "a*x+b"}, BodyCase{" f(x) = a*x ", "f(x) = a*x"},
                                           BodyCase{"= a*x", "= a*x"}, BodyCase{"  a*x + b\t", "a*x + b"},
                                           BodyCase{"y_2 == a", "= a"}, BodyCase{"\u03B1 = a", "a"},
                                           BodyCase{"y = a < b", "a < b"}));

}  // namespace

// The steep exponential climbs from a rate of 0 a little per step: three steps end at the cap, and
// the result and its table say so; the full cap converges with the table as before.
TEST(CustomFitter, AFitEndedByItsIterationCapIsNotConverged) {
    // Starts from the constant 1 (A = 1, k = 0), while the data rise from 1 to e⁸, about 2981,
    // over x from 0 to 1.
    const CustomFitFunction model{"u", "Steep", "", "y = A*exp(k*x)", {{"A", "1"}, {"k", "0"}}, {}, "", false};
    Vec x, y;
    for (int i = 0; i <= 20; ++i) {
        x.push_back(i * 0.05);
        y.push_back(std::exp(8 * x.back()));
    }
    const FitResult capped = CustomFitter::fit(model, x, y, std::nullopt, 3);
    // Running into the cap does not throw; the result comes back with the flag cleared.
    EXPECT_FALSE(capped.converged);
    const std::string text = capped.tableText();
    // Takes the last line of the table, which is where the note about the iteration limit stands.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), FitResult::iterationLimitText);

    const FitResult full = CustomFitter::fit(model, x, y, std::nullopt, 400);
    EXPECT_TRUE(full.converged);
    EXPECT_NEAR(full.values[1], 8, 1e-6);
    EXPECT_EQ(full.tableText().find(FitResult::iterationLimitText), std::string::npos);
    // Without the note the table ends with the row for the point count, here 21.
    EXPECT_EQ(full.tableText().substr(full.tableText().rfind('\n') + 1), "N\t21\t");
}

}  // namespace custom_fit_test

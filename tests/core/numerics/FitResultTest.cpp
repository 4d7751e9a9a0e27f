// Fit result text, curve evaluation, band availability and the shared statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/numerics/FitResult.hpp"
#include "core/numerics/Fitting.hpp"

namespace fit_result_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

// A straight line y = 1 + 2x fitted to 5 points, with a hand-made covariance.
FitResult lineResult() {
    FitResult r;
    r.model = FitModelKind::linear;
    r.formula = Fitter::formula(FitModelKind::linear, 1);
    r.parameterNames = {"Intercept", "Slope"};
    r.values = {1, 2};
    r.errors = {0.5, 1e-5};
    r.derived = {{"x-intercept", -0.5}};
    r.rSquared = 0.98;
    r.adjustedRSquared = 0.9733333333333334;
    r.residualSumOfSquares = 0.3;
    r.pointCount = 5;
    r.xRange = {0, 4};
    r.covariance = Numerics::Matrix{{0.04, -0.01}, {-0.01, 0.005}};
    return r;
}

std::size_t lineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace

TEST(FitResult, TableTextIsTabSeparatedWithShortestNumbers) {
    EXPECT_EQ(lineResult().tableText(),
              "Model\tlinear\n"
              "Equation\ty = Intercept + Slope\u00B7x\n"
              "Parameter\tValue\tStandard Error\n"
              "Intercept\t1.0\t0.5\n"
              "Slope\t2.0\t1e-05\n"
              "x-intercept\t-0.5\t\n"
              "R\u00B2\t0.98\t\n"
              "Adj. R\u00B2\t0.9733333333333334\t\n"
              "RSS\t0.3\t\n"
              "N\t5\t");
}

TEST(FitResult, TableTextOfAUserModelAndOfNonFiniteNumbers) {
    FitResult r = lineResult();
    r.derived.clear();
    r.modelLabel = "Hill equation";
    r.errors = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    const std::string text = r.tableText();
    EXPECT_EQ(lineCount(text), 7 + r.parameterNames.size());
    EXPECT_EQ(text.substr(0, text.find('\n')), "Model\tHill equation");
    EXPECT_NE(text.find("Intercept\t1.0\tinf\nSlope\t2.0\tnan\n"), std::string::npos);

    FitResult g;
    g.model = FitModelKind::gaussian;
    EXPECT_EQ(g.tableText().substr(0, 14), "Model\tgaussian");
}

TEST(FitResult, EvaluatesTheBuiltInModelOrTheCustomCurve) {
    FitResult r = lineResult();
    EXPECT_EQ(r.evaluate(3), 7.0);
    r.customEvaluator = [](double x) { return x * x; };
    EXPECT_EQ(r.evaluate(3), 9.0);
}

TEST(FitResult, BandOfAStraightLineByHand) {
    const FitResult r = lineResult();
    // Var(a + b·x) = 0.04 − 2·0.01·x + 0.005·x², t(0.975, 3) = 3.182446305 (published).
    const double x = 3;
    const double v = 0.04 - 0.02 * x + 0.005 * x * x;
    EXPECT_NEAR(*r.band(x, 0.95, false), 3.182446305 * std::sqrt(v), 1e-8);
    EXPECT_NEAR(*r.band(x, 0.95, true), 3.182446305 * std::sqrt(v + 0.3 / 3), 1e-8);
    // t(0.995, 3) = 5.840909310.
    EXPECT_NEAR(*r.band(x, 0.99, false), 5.840909310 * std::sqrt(v), 1e-8);
    for (double at : {-10.0, 0.0, 2.0, 40.0}) EXPECT_GE(*r.band(at, 0.95, true), *r.band(at, 0.95, false));
}

TEST(FitResult, BandNeedsAModelForOtherParametersACovarianceAndADegreeOfFreedom) {
    FitResult r = lineResult();
    r.customEvaluator = [](double x) { return 1 + 2 * x; };
    EXPECT_FALSE(r.band(1, 0.95, false));
    r.parametricModel = [](double x, std::span<const double> p) { return p[0] + p[1] * x; };
    ASSERT_TRUE(r.band(1, 0.95, false));
    EXPECT_NEAR(*r.band(1, 0.95, false), *lineResult().band(1, 0.95, false), 1e-12);

    FitResult noCovariance = lineResult();
    noCovariance.covariance.reset();
    EXPECT_FALSE(noCovariance.band(1, 0.95, false));
    EXPECT_EQ(noCovariance.evaluate(1), 3.0);

    FitResult wrongSize = lineResult();
    wrongSize.covariance = Numerics::Matrix{{1}};
    EXPECT_FALSE(wrongSize.band(1, 0.95, false));

    FitResult noDof = lineResult();
    noDof.pointCount = 2;
    EXPECT_FALSE(noDof.band(1, 0.95, true));

    FitResult negative = lineResult();
    negative.covariance = Numerics::Matrix{{-1, 0}, {0, -1}};
    EXPECT_FALSE(negative.band(1, 0.95, false));
}

TEST(FitResult, APolynomialIsEvaluatedAboutItsOrigin) {
    // y = 3 + 2·(x − 100) = −197 + 2x; the covariance of (3, 2) mapped onto (−197, 2) by
    // T = [[1, −100], [0, 1]] is T·C·Tᵀ.
    FitResult r = lineResult();
    r.values = {-197, 2};
    r.covariance = Numerics::Matrix{{50.04, -0.5}, {-0.5, 0.005}};
    const FitResult plain = r;
    r.centred = FitResult::CentredPolynomial{100, {3, 2}, {{0.04, 0}, {0, 0.005}}};
    EXPECT_EQ(r.evaluate(101.5), 6.0);
    // Var = 0.04 + 0.005·(x − 100)², t(0.975, 3) = 3.182446305 (published).
    for (double x : {90.0, 101.0, 104.0}) {
        const double v = 0.04 + 0.005 * (x - 100) * (x - 100);
        EXPECT_NEAR(*r.band(x, 0.95, false), 3.182446305 * std::sqrt(v), 1e-8) << x;
        EXPECT_NEAR(*r.band(x, 0.95, true), 3.182446305 * std::sqrt(v + 0.3 / 3), 1e-8) << x;
        EXPECT_NEAR(*r.band(x, 0.95, false), *plain.band(x, 0.95, false), 1e-6) << x;
    }
    // The centred form never outranks a custom curve, nor the checks on the reported covariance.
    FitResult custom = r;
    custom.customEvaluator = [](double x) { return x * x; };
    EXPECT_EQ(custom.evaluate(3), 9.0);
    EXPECT_FALSE(custom.band(3, 0.95, false));
    FitResult noCovariance = r;
    noCovariance.covariance.reset();
    EXPECT_FALSE(noCovariance.band(101, 0.95, false));
    // One that does not match the coefficients is ignored.
    FitResult mismatched = r;
    mismatched.centred->coefficients = {3};
    EXPECT_EQ(mismatched.evaluate(101.5), plain.evaluate(101.5));
}

TEST(FitResult, SharedStatistics) {
    EXPECT_DOUBLE_EQ(FitResult::rSquaredOf(Vec{1, 2, 3}, 0.5), 1 - 0.5 / 2);
    EXPECT_EQ(FitResult::rSquaredOf(Vec{4, 4}, 0.5), 1.0);
    EXPECT_EQ(FitResult::rSquaredOf(Vec{}, 0), 1.0);
    EXPECT_DOUBLE_EQ(FitResult::adjustedRSquaredOf(0.9, 10, 3), 1 - 0.1 * 9 / 7);
    EXPECT_EQ(FitResult::adjustedRSquaredOf(0.9, 3, 3), 0.9);
    EXPECT_EQ(FitResult::rangeOf(Vec{3, -1, 2}), (FitResult::Interval{-1, 3}));
    EXPECT_EQ(FitResult::rangeOf(Vec{}), (FitResult::Interval{0, 0}));
    EXPECT_EQ(FitResult::standardErrors({{4, 0}, {0, -1}}, 0.25), (Vec{1, 0}));
}

TEST(NamedValue, EqualityAndHash) {
    std::unordered_set<NamedValue> set{{"Area", 2}, {"Area", 2}, {"Area", 3}};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_NE((NamedValue{"a", 1}), (NamedValue{"b", 1}));
}

TEST(FitResult, AFitStoppedAtItsIterationLimitSaysSoOnItsLastLine) {
    FitResult r = lineResult();
    const std::string converged = r.tableText();
    r.converged = false;
    EXPECT_EQ(r.tableText(), converged + "\nThe fit stopped at its iteration limit before converging.");
    EXPECT_EQ(FitResult::iterationLimitText, "The fit stopped at its iteration limit before converging.");
    // A search that stopped before its cap at a point that is no minimum has a text of its own.
    r.stoppedShort = true;
    EXPECT_EQ(r.tableText(), converged + "\nThe fit stopped before reaching a minimum. Try other starting values.");
}

// A covariance whose first parameter has a standard deviation of about 2^700 and whose last has
// one of about 2^-700: held with those powers of two, the variances 2^1400 and 2^-1400 are beyond
// the range of doubles while the errors, the variance of a quantity mixing all three and the
// covariance of two such quantities are not. Every expectation is the same sum over the unit
// matrix R, in ordinary doubles.
TEST(ScaledMatrix, CarriesACovarianceBeyondTheRangeOfDoubles) {
    const Numerics::Matrix r{{1, 0.6, -0.2}, {0.6, 2, 0.3}, {-0.2, 0.3, 0.8}};
    const double big = std::ldexp(1.0, 700);
    const double small = std::ldexp(1.0, -700);
    const ScaledMatrix m = ScaledMatrix::of(r, {small, 1, big});
    const auto close = [](double a, double b) { return std::fabs(a - b) <= 1e-14 * std::fabs(b); };

    EXPECT_TRUE(std::isinf(m.entry(0, 0)));
    EXPECT_PRED2(close, m.entry(0, 1), 0.6 * big);
    EXPECT_PRED2(close, m.entry(1, 2), 0.3 * small);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_TRUE(m.scaled[k][k] >= 1 && m.scaled[k][k] < 4) << k;

    const std::vector<double> errors = m.times(9).rootsOfDiagonal(1);
    EXPECT_PRED2(close, errors[0], 3 * big);
    EXPECT_PRED2(close, errors[1], 3 * std::sqrt(2.0));
    EXPECT_PRED2(close, errors[2], 3 * std::sqrt(0.8) * small);
    EXPECT_EQ(m.rootsOfDiagonal(9), errors);

    // The gradient (a·2^-700, b, c·2^700) meets the variances as (a, b, c) meets R.
    const double a = 0.7, b = -1.3, c = 2.1;
    const double expected = a * a * 1 + b * b * 2 + c * c * 0.8 + 2 * (a * b * 0.6 - a * c * 0.2 + b * c * 0.3);
    EXPECT_PRED2(close, m.quadraticForm(std::vector<double>{a * small, b, c * big}), expected);
    EXPECT_TRUE(std::isnan(m.quadraticForm(std::vector<double>{1, 2})));

    // u = 2^-700·p0 and v = p1 + 2^700·p2: var u = R00, var v = R11 + 2R12 + R22, cov = R01 + R02.
    const Numerics::Matrix uv = m.mapped({{small, 0, 0}, {0, 1, big}}).unscaled();
    EXPECT_PRED2(close, uv[0][0], 1.0);
    EXPECT_PRED2(close, uv[1][1], 2 + 2 * 0.3 + 0.8);
    EXPECT_PRED2(close, uv[0][1], 0.6 - 0.2);
    EXPECT_PRED2(close, uv[1][0], 0.6 - 0.2);
}

// Within the range of doubles the scaled form gives the plain errors and entries to rounding, and
// no error where the variance is negative.
TEST(ScaledMatrix, AgreesWithThePlainMatrixWithinRange) {
    const Numerics::Matrix c{{4e-6, -3e-3, 1e-4}, {-3e-3, 9.0, 0.2}, {1e-4, 0.2, -1.0}};
    const ScaledMatrix m = ScaledMatrix::of(c);
    const std::vector<double> plain = FitResult::standardErrors(c, 2.5);
    const std::vector<double> scaled = FitResult::standardErrors(m, 2.5);
    ASSERT_EQ(scaled.size(), 3u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_NEAR(scaled[k], plain[k], 1e-15 * plain[k]) << k;
    EXPECT_EQ(scaled[2], 0.0);
    for (std::size_t j = 0; j < 3; ++j)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(m.entry(j, k), c[j][k], 1e-15 * std::fabs(c[j][k])) << j << k;
}

}  // namespace fit_result_test

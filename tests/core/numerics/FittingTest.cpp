// Built-in curve fits against independent references: the closed-form straight line with its
// standard errors and bands, an exact rational least-squares polynomial, and Gauss-Newton runs
// with analytic derivatives (done outside this code base) for the nonlinear models, including
// NIST's certified Misra1a problem.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "core/numerics/Fitting.hpp"
#include "core/numerics/StartingValues.hpp"
#include "core/numerics/StudentT.hpp"

namespace fitting_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A fixed, repeatable pattern of deviations in [−amp, amp].
double noise(int i, double amp) {
    return amp * (((i * 37) % 23) - 11) / 11;
}

void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
    EXPECT_NEAR(actual, expected, std::fabs(expected) * tolerance) << what;
}

FitModelKind expectFitError(const std::function<void()>& run, FitError::Case expected) {
    try {
        run();
        ADD_FAILURE() << "no error";
    } catch (const FitError& e) {
        EXPECT_EQ(e.errorCase(), expected) << e.what();
    }
    return FitModelKind::linear;
}

struct Data {
    Vec x, y;
};

Data sampled(FitModelKind model, const Vec& truth, double x0, double step, int count, double amp) {
    Data d;
    for (int i = 0; i < count; ++i) {
        const double x = x0 + step * i;
        d.x.push_back(x);
        d.y.push_back(Fitter::evaluate(model, x, truth) + noise(i, amp));
    }
    return d;
}

struct NonlinearCase {
    std::string name;
    FitModelKind model;
    std::function<Data()> data;
    Vec values, errors;
    double rss, rSquared, adjustedRSquared;
    // The forward-difference Jacobian's own error, about h·x/t² for a decay far from x = 0.
    double errorTolerance = 1e-6;
};

void PrintTo(const NonlinearCase& c, std::ostream* os) {
    *os << c.name;
}

const Vec kMisraX{77.6, 114.9, 141.1, 190.8, 239.9, 289.0, 332.8, 378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const Vec kMisraY{10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02, 44.82, 50.76, 55.05, 61.01, 66.40, 75.47, 81.78};

class NonlinearReference : public testing::TestWithParam<NonlinearCase> {};

}  // namespace

TEST_P(NonlinearReference, AgreesWithAnIndependentGaussNewtonSolution) {
    const NonlinearCase& c = GetParam();
    const Data d = c.data();
    const FitResult r = Fitter::fit(c.model, d.x, d.y, 0);
    ASSERT_EQ(r.values.size(), c.values.size());
    for (std::size_t k = 0; k < c.values.size(); ++k) {
        expectRelative(r.values[k], c.values[k], 1e-6, "value " + r.parameterNames[k]);
        expectRelative(r.errors[k], c.errors[k], c.errorTolerance, "error " + r.parameterNames[k]);
    }
    expectRelative(r.residualSumOfSquares, c.rss, 1e-9, "RSS");
    EXPECT_NEAR(r.rSquared, c.rSquared, 1e-10);
    EXPECT_NEAR(r.adjustedRSquared, c.adjustedRSquared, 1e-10);
    EXPECT_EQ(r.pointCount, static_cast<int>(d.x.size()));
    ASSERT_TRUE(r.covariance.has_value());
    for (std::size_t k = 0; k < c.values.size(); ++k)
        expectRelative(std::sqrt((*r.covariance)[k][k]), c.errors[k], c.errorTolerance, "covariance");
}

INSTANTIATE_TEST_SUITE_P(
    BuiltInModels, NonlinearReference,
    testing::Values(
        NonlinearCase{"gaussianPeak",
                      FitModelKind::gaussian,
                      [] {
                          return sampled(FitModelKind::gaussian, {1, 0.7, 1.5, 5}, -5, 0.1, 101, 0.05);
                      },
                      {0.9997803381058911, 0.7008428834969023, 1.4984183060217524, 5.004104020178526},
                      {0.003769148237763519, 0.0016540637832039367, 0.004209369656809767, 0.011576053952016222},
                      0.0925547030104929,
                      0.9995782265743633,
                      0.9995651820354261},
        NonlinearCase{"gaussianDip",
                      FitModelKind::gaussian,
                      [] {
                          return sampled(FitModelKind::gaussian, {10, -1, 2, -4}, -5, 0.1, 101, 0.05);
                      },
                      {10.00009974311408, -0.9996094215057997, 2.0028169953634, -3.9967654562663903},
                      {0.004140151298837486, 0.0023966341695301333, 0.00636069295706809, 0.01018335054092759},
                      0.0927371939429107,
                      0.9994513170658444,
                      0.9994343474905613},
        NonlinearCase{"lorentzian",
                      FitModelKind::lorentzian,
                      [] {
                          return sampled(FitModelKind::lorentzian, {0.5, 0.2, 1.2, 3}, -5, 0.1, 101, 0.05);
                      },
                      {0.4987819363062881, 0.201276384484289, 1.2040588581228098, 2.995406012972608},
                      {0.004570301804836776, 0.0028560612484084943, 0.009931365052398786, 0.014281799695449906},
                      0.09261239146331544,
                      0.9983957635012446,
                      0.9983461479394274},
        NonlinearCase{"exponentialDecay",
                      FitModelKind::exponentialDecay,
                      [] {
                          return sampled(FitModelKind::exponentialDecay, {2, 8, 1.7}, 0, 0.2, 51, 0.05);
                      },
                      {1.998243824472091, 7.981118224754727, 1.705813244375638},
                      {0.007255934489345295, 0.018940373181294146, 0.008292444682724113},
                      0.04553202114531466,
                      0.9997759829731205,
                      0.9997666489303338},
        // Far from x = 0 the amplitude is e^15 times the visible step: parameters seven decades apart.
        NonlinearCase{"exponentialDecayFarFromZero",
                      FitModelKind::exponentialDecay,
                      [] {
                          return sampled(FitModelKind::exponentialDecay, {1, 5 * std::exp(15.0), 2}, 30, 0.2, 51, 0.02);
                      },
                      {0.9990361574389528, 15798019.57672732, 2.0043737513243878},
                      {0.0033299389133813182, 759860.3271966098, 0.006372975161028162},
                      0.007299459018819622,
                      0.9999133929036538,
                      0.9999097842746394,
                      1e-5},
        // NIST StRD Misra1a, certified b1 = 238.94212918, b2 = 5.5015643181e-4.
        NonlinearCase{"expAssociationMisra1a",
                      FitModelKind::expAssociation,
                      [] {
                          return Data{kMisraX, kMisraY};
                      },
                      {2.3894212918e2, 5.5015643181e-4},
                      {2.7070075241, 7.2668688436e-6},
                      1.2455138894e-1,
                      0.9999815801100362,
                      0.9999800451192059}),
    [](const testing::TestParamInfo<NonlinearCase>& info) { return info.param.name; });

TEST(Fitter, StraightLineMatchesTheClosedForm) {
    const Vec x{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Vec y{2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.1, 18.0, 19.9};
    const FitResult r = Fitter::fit(FitModelKind::linear, x, y, 0);
    // slope = Sxy/Sxx, intercept = ȳ − slope·x̄, SE(slope) = s/√Sxx, SE(intercept) = s·√(1/n + x̄²/Sxx),
    // evaluated in exact rational arithmetic.
    EXPECT_EQ(r.parameterNames, (std::vector<std::string>{"Intercept", "Slope"}));
    expectRelative(r.values[0], 0.060000000000000116, 1e-10, "intercept");
    expectRelative(r.values[1], 1.990909090909091, 1e-12, "slope");
    expectRelative(r.errors[0], 0.108599905128593, 1e-10, "SE intercept");
    expectRelative(r.errors[1], 0.01750245948871958, 1e-10, "SE slope");
    expectRelative((*r.covariance)[0][1], -0.0016848484848484854, 1e-10, "cov");
    expectRelative((*r.covariance)[1][0], -0.0016848484848484854, 1e-10, "cov");
    expectRelative(r.residualSumOfSquares, 0.20218181818181827, 1e-10, "RSS");
    EXPECT_NEAR(r.rSquared, 0.9993821019037318, 1e-13);
    EXPECT_NEAR(r.adjustedRSquared, 0.9993048646416983, 1e-13);
    ASSERT_EQ(r.derived.size(), 1u);
    EXPECT_EQ(r.derived[0].name, "x-intercept");
    expectRelative(r.derived[0].value, -0.03013698630136992, 1e-10, "x-intercept");
    EXPECT_EQ(r.formula, "y = Intercept + Slope\u00B7x");
    EXPECT_EQ(r.xRange, (FitResult::Interval{1, 10}));

    // Bands: t(0.975, 8) = 2.306004135 (published) times s·√(1/n + (x − x̄)²/Sxx), and the same with
    // 1 + under the root for a prediction.
    struct BandCase {
        double x, confidence, prediction;
    };
    for (const BandCase& b :
         {BandCase{0, 0.25043183030931554, 0.44396818352953815}, BandCase{5.5, 0.1159274110615966, 0.38448772540861204},
          BandCase{12, 0.2868169755531347, 0.4654628060542446}}) {
        auto c = r.band(b.x, 0.95, false);
        auto p = r.band(b.x, 0.95, true);
        ASSERT_TRUE(c && p);
        expectRelative(*c, b.confidence, 1e-7, "confidence band");
        expectRelative(*p, b.prediction, 1e-7, "prediction band");
    }
}

TEST(Fitter, PolynomialOverFourDecadesMatchesTheExactSolution) {
    Data d;
    for (int k = 0; k <= 40; ++k) {
        const double x = std::pow(10, k / 10.0);
        d.x.push_back(x);
        d.y.push_back(2 + 3e-2 * x - 4e-6 * x * x + noise(k, 0.5));
    }
    const FitResult r = Fitter::fit(FitModelKind::polynomial, d.x, d.y, 2);
    // The normal equations solved in exact rational arithmetic.
    const Vec beta{1.9770363094651537, 0.030025667992554888, -4.002975949483611e-06};
    const Vec se{0.05905385736777503, 6.624829405585949e-05, 7.947277290931959e-09};
    EXPECT_EQ(r.parameterNames, (std::vector<std::string>{"B0", "B1", "B2"}));
    for (int j = 0; j < 3; ++j) {
        expectRelative(r.values[j], beta[j], 1e-9, "B" + std::to_string(j));
        expectRelative(r.errors[j], se[j], 1e-9, "SE B" + std::to_string(j));
    }
    expectRelative((*r.covariance)[0][1], -1.9100995691207303e-06, 1e-9, "cov");
    expectRelative(r.residualSumOfSquares, 3.69207186245956, 1e-9, "RSS");
    EXPECT_NEAR(r.rSquared, 0.9998533468653357, 1e-12);
    EXPECT_NEAR(r.adjustedRSquared, 0.9998456282793007, 1e-12);
    EXPECT_TRUE(r.derived.empty());
    EXPECT_EQ(r.formula, "y = B0 + B1\u00B7x + B2\u00B7x^2");
}

TEST(Fitter, ExactDataGivesBackItsParameters) {
    struct Case {
        FitModelKind model;
        Vec truth;
        double x0, step;
    };
    for (const Case& c : {Case{FitModelKind::gaussian, {-2, 30, 4, 100}, 0, 1},
                          Case{FitModelKind::lorentzian, {1, 0.5, 0.3, 2}, -2, 0.05},
                          Case{FitModelKind::exponentialDecay, {0.1, 3, 0.02}, 0, 0.005},
                          Case{FitModelKind::expAssociation, {12, 0.4}, 0, 0.5}}) {
        const Data d = sampled(c.model, c.truth, c.x0, c.step, 60, 0);
        const FitResult r = Fitter::fit(c.model, d.x, d.y, 0);
        for (std::size_t k = 0; k < c.truth.size(); ++k)
            expectRelative(r.values[k], c.truth[k], 1e-8, std::string(enumString(c.model)) + " " + r.parameterNames[k]);
        EXPECT_NEAR(r.rSquared, 1, 1e-14);
    }
}

TEST(Fitter, NonFinitePointsAreLeftOut) {
    Data clean = sampled(FitModelKind::gaussian, {1, 0.7, 1.5, 5}, -5, 0.1, 101, 0.05);
    Data dirty = clean;
    dirty.x.insert(dirty.x.begin() + 10, kNaN);
    dirty.y.insert(dirty.y.begin() + 10, 3);
    dirty.x.insert(dirty.x.begin() + 40, 0.3);
    dirty.y.insert(dirty.y.begin() + 40, kInf);
    dirty.x.push_back(-kInf);
    dirty.y.push_back(1);
    for (FitModelKind model : {FitModelKind::gaussian, FitModelKind::polynomial}) {
        const FitResult a = Fitter::fit(model, clean.x, clean.y, 3);
        const FitResult b = Fitter::fit(model, dirty.x, dirty.y, 3);
        EXPECT_EQ(b.values, a.values);
        EXPECT_EQ(b.errors, a.errors);
        EXPECT_EQ(b.pointCount, 101);
        EXPECT_EQ(b.xRange, a.xRange);
    }
    // Two finite points of a line are still too few.
    expectFitError(
        [] {
            Fitter::fit(FitModelKind::linear, Vec{1, kNaN, 2, 3}, Vec{1, 2, kNaN, 3}, 0);
        },
        FitError::Case::notEnoughPoints);
}

TEST(Fitter, UnequalLengthsUseTheShorter) {
    const FitResult a = Fitter::fit(FitModelKind::linear, Vec{1, 2, 3, 4, 50}, Vec{1, 3, 2, 5}, 0);
    EXPECT_EQ(a.pointCount, 4);
    EXPECT_NEAR(a.values[1], 1.1, 1e-14);
    EXPECT_EQ(a.xRange, (FitResult::Interval{1, 4}));
}

TEST(Fitter, MinimumPointCounts) {
    struct Case {
        FitModelKind model;
        int order;
        int needed;
    };
    for (const Case& c : {Case{FitModelKind::linear, 0, 3}, Case{FitModelKind::polynomial, 4, 6},
                          Case{FitModelKind::exponentialDecay, 0, 4}, Case{FitModelKind::expAssociation, 0, 3},
                          Case{FitModelKind::gaussian, 0, 5}, Case{FitModelKind::lorentzian, 0, 5}}) {
        Data d;
        for (int i = 0; i < c.needed; ++i) {
            d.x.push_back(i);
            d.y.push_back(1 + 2 * std::exp(-0.5 * (i - 2) * (i - 2)) + 0.01 * i * i);
        }
        EXPECT_NO_THROW(Fitter::fit(c.model, d.x, d.y, c.order)) << enumString(c.model);
        d.x.pop_back();
        d.y.pop_back();
        expectFitError([&] { Fitter::fit(c.model, d.x, d.y, c.order); }, FitError::Case::notEnoughPoints);
    }
    expectFitError([] { Fitter::fit(FitModelKind::gaussian, Vec{1}, Vec{1}, 0); }, FitError::Case::notEnoughPoints);
    expectFitError([] { Fitter::fit(FitModelKind::linear, Vec{}, Vec{}, 0); }, FitError::Case::notEnoughPoints);
}

TEST(Fitter, PolynomialOrderIsClamped) {
    Data d;
    for (int i = 0; i < 12; ++i) {
        d.x.push_back(i * 0.1);
        d.y.push_back(std::sin(i * 0.3));
    }
    for (int order : {-3, 0, 1}) {
        const FitResult r = Fitter::fit(FitModelKind::polynomial, d.x, d.y, order);
        EXPECT_EQ(r.parameterNames, (std::vector<std::string>{"B0", "B1"})) << order;
        EXPECT_EQ(r.formula, "y = B0 + B1\u00B7x");
        EXPECT_EQ(r.model, FitModelKind::polynomial);
    }
    const FitResult nine = Fitter::fit(FitModelKind::polynomial, d.x, d.y, 15);
    EXPECT_EQ(nine.values.size(), 10u);
    EXPECT_EQ(nine.parameterNames.back(), "B9");
}

TEST(Fitter, ZeroSlopeHasNoXIntercept) {
    const FitResult r = Fitter::fit(FitModelKind::linear, Vec{-1, 0, 1}, Vec{1, 2, 1}, 0);
    EXPECT_EQ(r.values[1], 0.0);
    EXPECT_TRUE(r.derived.empty());
}

TEST(Fitter, DerivedQuantitiesOfThePeaksAndExponentials) {
    const FitResult g =
        Fitter::fit(FitModelKind::gaussian, sampled(FitModelKind::gaussian, {0, 5, 2, 3}, 0, 0.1, 101, 0).x,
                    sampled(FitModelKind::gaussian, {0, 5, 2, 3}, 0, 0.1, 101, 0).y, 0);
    ASSERT_EQ(g.derived.size(), 2u);
    EXPECT_EQ(g.derived[0].name, "Area");
    // ∫ H·exp(−4 ln2 (x − xc)²/w²) dx = H·w·√(π/(4 ln 2)).
    expectRelative(g.derived[0].value, 3 * 2 * std::sqrt(M_PI / (4 * M_LN2)), 1e-8, "area");
    EXPECT_EQ(g.derived[1].name, "\u03C3");
    expectRelative(g.derived[1].value, 2 / (2 * std::sqrt(2 * M_LN2)), 1e-8, "sigma");

    const Data ld = sampled(FitModelKind::lorentzian, {0, 5, 2, 3}, 0, 0.1, 101, 0);
    const FitResult l = Fitter::fit(FitModelKind::lorentzian, ld.x, ld.y, 0);
    ASSERT_EQ(l.derived.size(), 1u);
    expectRelative(l.derived[0].value, 3 * M_PI * 2 / 2, 1e-8, "lorentzian area");

    const Data dd = sampled(FitModelKind::exponentialDecay, {1, 2, 3}, 0, 0.25, 40, 0);
    const FitResult e = Fitter::fit(FitModelKind::exponentialDecay, dd.x, dd.y, 0);
    ASSERT_EQ(e.derived.size(), 1u);
    EXPECT_EQ(e.derived[0].name, "t\u00BD = t\u00B7ln2");
    expectRelative(e.derived[0].value, 3 * M_LN2, 1e-8, "half-life");

    const Data ad = sampled(FitModelKind::expAssociation, {5, 0.5}, 0, 0.25, 40, 0);
    const FitResult a = Fitter::fit(FitModelKind::expAssociation, ad.x, ad.y, 0);
    ASSERT_EQ(a.derived.size(), 1u);
    EXPECT_EQ(a.derived[0].name, "1/b");
    expectRelative(a.derived[0].value, 2, 1e-8, "1/b");
}

TEST(Fitter, NonlinearFitOfALinearModelHasNoStartAndIsSingular) {
    expectFitError(
        [] {
            Fitter::nonlinearFit(FitModelKind::linear, Vec{1, 2, 3}, Vec{1, 2, 4});
        },
        FitError::Case::singular);
}

TEST(Fitter, PolynomialFitNeedsTwoPointsMoreThanItsOrder) {
    expectFitError(
        [] {
            Fitter::polynomialFit(Vec{1, 2}, Vec{1, 2}, 1, FitModelKind::linear);
        },
        FitError::Case::notEnoughPoints);
    // Every x the same: the powers are parallel and the system has no solution.
    expectFitError(
        [] {
            Fitter::polynomialFit(Vec{2, 2, 2, 2}, Vec{1, 2, 3, 4}, 1, FitModelKind::linear);
        },
        FitError::Case::singular);
}

TEST(Fitter, FormulaTexts) {
    EXPECT_EQ(Fitter::formula(FitModelKind::exponentialDecay, 0), "y = y0 + A\u00B7exp(\u2212x/t)");
    EXPECT_EQ(Fitter::formula(FitModelKind::expAssociation, 5), "y = a\u00B7(1 \u2212 exp(\u2212b\u00B7x))");
    EXPECT_EQ(Fitter::formula(FitModelKind::gaussian, 0),
              "y = y0 + H\u00B7exp(\u22124\u00B7ln2\u00B7(x\u2212xc)\u00B2/w\u00B2)");
    EXPECT_EQ(Fitter::formula(FitModelKind::lorentzian, 0), "y = y0 + H / (1 + 4\u00B7(x\u2212xc)\u00B2/w\u00B2)");
    EXPECT_EQ(Fitter::formula(FitModelKind::polynomial, 0), "y = B0");
    EXPECT_EQ(Fitter::formula(FitModelKind::polynomial, 3), "y = B0 + B1\u00B7x + B2\u00B7x^2 + B3\u00B7x^3");
    EXPECT_EQ(
        Fitter::formula(FitModelKind::polynomial, 10).substr(Fitter::formula(FitModelKind::polynomial, 10).size() - 9),
        "B10\u00B7x^10");
}

TEST(Fitter, EvaluateTheModels) {
    EXPECT_EQ(Fitter::evaluate(FitModelKind::polynomial, 2, Vec{1, -3, 0.5}), 1 - 6 + 2.0);
    EXPECT_EQ(Fitter::evaluate(FitModelKind::linear, 2, Vec{}), 0.0);
    EXPECT_DOUBLE_EQ(Fitter::evaluate(FitModelKind::exponentialDecay, 2, Vec{1, 4, 2}), 1 + 4 * std::exp(-1.0));
    EXPECT_DOUBLE_EQ(Fitter::evaluate(FitModelKind::expAssociation, 2, Vec{3, 0.5}), 3 * (1 - std::exp(-1.0)));
    // Half height one half-width from the centre.
    EXPECT_DOUBLE_EQ(Fitter::evaluate(FitModelKind::gaussian, 4, Vec{1, 3, 2, 6}), 4);
    EXPECT_DOUBLE_EQ(Fitter::evaluate(FitModelKind::lorentzian, 2, Vec{1, 3, 2, 6}), 4);
    EXPECT_EQ(Fitter::fourLn2, 4 * std::log(2.0));
}

// The same measurements seen 30 units further from x = 0: the amplitude grows by e^(30/t) and
// nothing else may change. Fitting the amplitude directly stalls here at about twice the
// residual sum and still reports success; the fit must reach the same minimum as at x = 30.
TEST(Fitter, ExponentialDecayFarFromZeroReachesTheSameMinimum) {
    const Data near = sampled(FitModelKind::exponentialDecay, {1, 5 * std::exp(15.0), 2}, 30, 0.2, 51, 0.02);
    const Data far = sampled(FitModelKind::exponentialDecay, {1, 5 * std::exp(30.0), 2}, 60, 0.2, 51, 0.02);
    const FitResult a = Fitter::fit(FitModelKind::exponentialDecay, near.x, near.y, 0);
    const FitResult b = Fitter::fit(FitModelKind::exponentialDecay, far.x, far.y, 0);
    expectRelative(b.residualSumOfSquares, 0.007299459018819622, 1e-6, "rss");
    expectRelative(b.values[0], a.values[0], 1e-6, "y0");
    expectRelative(b.values[2], a.values[2], 1e-6, "t");
    expectRelative(b.values[1], a.values[1] * std::exp(30.0 / a.values[2]), 1e-5, "A");
    expectRelative(b.errors[0], a.errors[0], 1e-4, "error of y0");
    expectRelative(b.errors[2], a.errors[2], 1e-4, "error of t");
}

namespace {

using Quad = __float128;

Quad quadAbs(Quad v) {
    return v < 0 ? -v : v;
}

// Correct decimal digits of `actual` against `reference` (17 when they agree exactly).
double correctDigits(double actual, Quad reference) {
    const Quad error = quadAbs(static_cast<Quad>(actual) - reference);
    if (error == 0) return 17;
    return -std::log10(static_cast<double>(error / quadAbs(reference)));
}

// Gauss-Jordan with partial pivoting in quadruple precision; the matrix is turned into its inverse
// and the right-hand side into the solution.
void quadGaussJordan(std::vector<std::vector<Quad>>& a, std::vector<Quad>& b) {
    const std::size_t n = b.size();
    std::vector<std::vector<Quad>> inverse(n, std::vector<Quad>(n, 0));
    for (std::size_t i = 0; i < n; ++i) inverse[i][i] = 1;
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        for (std::size_t i = c + 1; i < n; ++i)
            if (quadAbs(a[i][c]) > quadAbs(a[p][c])) p = i;
        std::swap(a[c], a[p]);
        std::swap(inverse[c], inverse[p]);
        std::swap(b[c], b[p]);
        const Quad pivot = a[c][c];
        for (std::size_t k = 0; k < n; ++k) {
            a[c][k] /= pivot;
            inverse[c][k] /= pivot;
        }
        b[c] /= pivot;
        for (std::size_t i = 0; i < n; ++i) {
            if (i == c) continue;
            const Quad f = a[i][c];
            for (std::size_t k = 0; k < n; ++k) {
                a[i][k] -= f * a[c][k];
                inverse[i][k] -= f * inverse[c][k];
            }
            b[i] -= f * b[c];
        }
    }
    a = std::move(inverse);
}

struct QuadPolynomialFit {
    std::vector<Quad> values, errors;
    Quad rss;
    // The solution as solved: coefficients of the powers of x − c and their covariance (UᵀU)⁻¹·s².
    Quad c;
    std::vector<Quad> centred;
    std::vector<std::vector<Quad>> centredCovariance;

    Quad curveAt(Quad x) const {
        Quad v = 0;
        for (std::size_t j = centred.size(); j-- > 0;) v = v * (x - c) + centred[j];
        return v;
    }
    // Var(ŷ(x)) = uᵀ·C·u with u_k = (x − c)^k.
    Quad curveVarianceAt(Quad x) const {
        std::vector<Quad> u(centred.size());
        u[0] = 1;
        for (std::size_t k = 1; k < u.size(); ++k) u[k] = u[k - 1] * (x - c);
        Quad v = 0;
        for (std::size_t j = 0; j < u.size(); ++j)
            for (std::size_t k = 0; k < u.size(); ++k) v += u[j] * centredCovariance[j][k] * u[k];
        return v;
    }
};

// The least-squares polynomial from the normal equations in 113-bit arithmetic, set up in powers of
// x − c (c = 1990.5, exact) so that their conditioning leaves well over 20 digits, then expanded
// into powers of x, where the covariance T·(UᵀU)⁻¹·Tᵀ·s² follows with T[j][k] = C(k, j)·(−c)^(k−j).
QuadPolynomialFit quadPolynomialFit(const Vec& x, const Vec& y, int order, Quad c) {
    const std::size_t n = static_cast<std::size_t>(order) + 1;
    std::vector<std::vector<Quad>> a(n, std::vector<Quad>(n, 0));
    std::vector<Quad> b(n, 0);
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<Quad> u(n);
        u[0] = 1;
        for (std::size_t j = 1; j < n; ++j) u[j] = u[j - 1] * (static_cast<Quad>(x[i]) - c);
        for (std::size_t j = 0; j < n; ++j) {
            b[j] += u[j] * static_cast<Quad>(y[i]);
            for (std::size_t k = 0; k < n; ++k) a[j][k] += u[j] * u[k];
        }
    }
    quadGaussJordan(a, b);
    QuadPolynomialFit fit{std::vector<Quad>(n, 0), std::vector<Quad>(n, 0), 0, c, b, {}};
    for (std::size_t i = 0; i < x.size(); ++i) {
        Quad v = 0;
        for (std::size_t j = n; j-- > 0;) v = v * (static_cast<Quad>(x[i]) - c) + b[j];
        const Quad r = static_cast<Quad>(y[i]) - v;
        fit.rss += r * r;
    }
    std::vector<std::vector<Quad>> t(n, std::vector<Quad>(n, 0));
    for (std::size_t k = 0; k < n; ++k) {
        Quad binomial = 1, power = 1;  // C(k, j) and (−c)^(k−j) for j = k, k − 1, …
        for (std::size_t j = k + 1; j-- > 0;) {
            t[j][k] = binomial * power;
            if (j == 0) break;
            binomial = binomial * static_cast<Quad>(j) / static_cast<Quad>(k - j + 1);
            power *= -c;
        }
    }
    const Quad s2 = fit.rss / static_cast<Quad>(x.size() - n);
    fit.centredCovariance = a;
    for (auto& row : fit.centredCovariance)
        for (Quad& v : row) v *= s2;
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) fit.values[j] += t[j][k] * b[k];
        Quad variance = 0;
        for (std::size_t k = 0; k < n; ++k)
            for (std::size_t l = 0; l < n; ++l) variance += t[j][k] * a[k][l] * t[j][l];
        fit.errors[j] = static_cast<Quad>(std::sqrt(static_cast<double>(variance * s2)));
    }
    return fit;
}

// A yearly series 1970 … 2011 with a wavy trend and a fixed pattern of deviations.
Data yearlySeries() {
    Data d;
    for (int i = 0; i < 42; ++i) {
        const double year = 1970.0 + i;
        d.x.push_back(year);
        d.y.push_back(14.0 + 0.3 * std::sin((year - 1970) / 7.0) + 0.01 * (year - 1970) + noise(i, 0.08));
    }
    return d;
}

class PolynomialOverYears : public testing::TestWithParam<int> {};

}  // namespace

// Powers of years square the conditioning of the normal equations beyond what doubles hold: a cubic
// used to be refused as singular, and polyfit-style solvers keep no correct digit from order 6 on.
// Every coefficient must keep at least 10 digits (numpy's polyfit: 9 at order 3, none from 6), and
// the standard errors and the residual sum 12.
TEST_P(PolynomialOverYears, AgreesWithAQuadPrecisionReference) {
    const int order = GetParam();
    const Data d = yearlySeries();
    const FitResult r = Fitter::fit(FitModelKind::polynomial, d.x, d.y, order);
    const QuadPolynomialFit reference = quadPolynomialFit(d.x, d.y, order, 1990.5);
    ASSERT_EQ(r.values.size(), reference.values.size());
    for (std::size_t j = 0; j < r.values.size(); ++j) {
        EXPECT_GE(correctDigits(r.values[j], reference.values[j]), 10) << "B" << j;
        EXPECT_GE(correctDigits(r.errors[j], reference.errors[j]), 12) << "SE B" << j;
        EXPECT_GE(correctDigits(std::sqrt((*r.covariance)[j][j]), reference.errors[j]), 12) << "covariance B" << j;
    }
    EXPECT_GE(correctDigits(r.residualSumOfSquares, reference.rss), 12);
}

INSTANTIATE_TEST_SUITE_P(Orders3To9, PolynomialOverYears, testing::Range(3, 10));

// The fitted curve and its bands over years. Summed from the coefficients of the plain powers of x,
// however exact those, the curve missed the reference by some 10⁻⁶ at order 5, tenths at orders 7
// and 8 and 10⁴ at order 9, and central differences of that sum gave bands 3 % off at order 3 and none at
// all (a negative variance) at orders 4 and 6 to 9. The curve must hold to 10⁻¹⁰ (y is about 14) and
// the bands to 10⁻⁹ of themselves, at the data, between them and a little beyond.
TEST_P(PolynomialOverYears, CurveAndBandsAgreeWithAQuadPrecisionReference) {
    const int order = GetParam();
    const Data d = yearlySeries();
    const FitResult r = Fitter::fit(FitModelKind::polynomial, d.x, d.y, order);
    const QuadPolynomialFit reference = quadPolynomialFit(d.x, d.y, order, 1990.5);
    for (double x : d.x)
        EXPECT_NEAR(r.evaluate(x), static_cast<double>(reference.curveAt(x)), 1e-10) << "curve at " << x;
    // Between the data too, and a little beyond them.
    for (double x : {1968.0, 1970.3, 1977.25, 1990.5, 2003.7, 2011.0, 2012.5}) {
        const std::string at = " at " + std::to_string(x);
        EXPECT_NEAR(r.evaluate(x), static_cast<double>(reference.curveAt(x)), 1e-10) << "curve" << at;
        const double t975 = StudentT::quantile(0.975, 41.0 - order);  // 42 points
        const Quad variance = reference.curveVarianceAt(x);
        const Quad s2 = reference.rss / static_cast<Quad>(d.x.size() - static_cast<std::size_t>(order) - 1);
        const auto confidence = r.band(x, 0.95, false);
        const auto prediction = r.band(x, 0.95, true);
        ASSERT_TRUE(confidence && prediction) << at;
        expectRelative(*confidence, t975 * std::sqrt(static_cast<double>(variance)), 1e-9, "confidence band" + at);
        expectRelative(*prediction, t975 * std::sqrt(static_cast<double>(variance + s2)), 1e-9, "prediction band" + at);
    }
}

// NIST StRD Wampler1 and Wampler2: exact fifth-order polynomials at x = 0 … 20, certified
// coefficients 1, 1, 1, 1, 1, 1 and 1, 0.1, 0.01, 0.001, 0.0001, 0.00001 with residual 0. Wampler2's
// ordinates are the decimals of the published file (exact to five places), read as doubles.
// A narrow peak sampled coarsely: the search ends at a negative width, which draws the same
// Lorentzian. Reported as positive, the width's covariances must change sign with it, or the
// bands lean the wrong way (they were up to 3.4 times too wide here). Bands from SciPy's
// least_squares at the same minimum, with the analytic Jacobian and t(0.975, 56).
TEST(Fitter, PeakEndingAtANegativeWidthKeepsItsBands) {
    Vec x, y;
    for (int i = 0; i < 60; ++i) {
        x.push_back(i * 10.0 / 59);
        const double d = x.back() - 6.11;
        y.push_back(0.3 + 2 * std::exp(-4 * std::log(2.0) * d * d / (0.23 * 0.23)) + noise(i * 130, 0.1));
    }
    const FitResult r = Fitter::fit(FitModelKind::lorentzian, x, y, 0);
    ASSERT_TRUE(r.converged);
    expectRelative(r.values[2], 0.16539838, 1e-6, "width");
    struct BandCase {
        double x, confidence, prediction;
    };
    for (const BandCase& b : {BandCase{5.61, 0.02214742342584011, 0.13222403957484583},
                              BandCase{6.01, 0.24331051139281726, 0.2760302397044954},
                              BandCase{6.11, 0.19071392239170956, 0.23100755067988135},
                              BandCase{6.31, 0.08314745165550053, 0.15461625721084682},
                              BandCase{7.11, 0.017067930268291235, 0.13146863702317066}}) {
        expectRelative(r.band(b.x, 0.95, false).value_or(0), b.confidence, 1e-5, "confidence band");
        expectRelative(r.band(b.x, 0.95, true).value_or(0), b.prediction, 1e-5, "prediction band");
    }
}

TEST(Fitter, WamplerCertifiedPolynomials) {
    struct Case {
        int id;
        double tolerance;  // numpy's polyfit reaches 6e-10 and 1.2e-13
    };
    for (const Case& c : {Case{1, 3e-10}, Case{2, 5e-14}}) {
        Data d;
        Vec certified;
        for (int k = 0; k <= 5; ++k) certified.push_back(c.id == 1 ? 1.0 : std::pow(10.0, -k));
        for (int i = 0; i <= 20; ++i) {
            long long scaled = 0, power = 1;  // y·10⁵ for Wampler2, y for Wampler1
            for (int k = 0; k <= 5; ++k, power *= i)
                scaled += power * (c.id == 1 ? 1 : std::llround(std::pow(10, 5 - k)));
            d.x.push_back(i);
            d.y.push_back(c.id == 1 ? static_cast<double>(scaled) : static_cast<double>(scaled) / 1e5);
        }
        const FitResult r = Fitter::fit(FitModelKind::polynomial, d.x, d.y, 5);
        for (int k = 0; k <= 5; ++k)
            expectRelative(r.values[k], certified[k], c.tolerance,
                           "Wampler" + std::to_string(c.id) + " B" + std::to_string(k));
        EXPECT_NEAR(r.rSquared, 1, 1e-15);
    }
}

TEST(Fitter, RankDeficientPolynomialIsSingular) {
    // Three distinct abscissae cannot fix a cubic, however many points sit on them; neither can two
    // fix a parabola when the data sit far from zero.
    struct Case {
        Vec x;
        int order;
    };
    for (const Case& c : {Case{{-1, 0, 1, -1, 0, 1, -1, 0, 1}, 3}, Case{{1, 2, 3, 1, 2, 3, 3, 2}, 3},
                          Case{{2001, 2002, 2001, 2002, 2001}, 2}, Case{{5, 5, 5, 5, 5, 5}, 1}}) {
        Vec y;
        for (std::size_t i = 0; i < c.x.size(); ++i) y.push_back(0.5 * c.x[i] + noise(static_cast<int>(i), 0.1));
        expectFitError([&] { Fitter::polynomialFit(c.x, y, c.order, FitModelKind::polynomial); },
                       FitError::Case::singular);
    }
}

// The built-in models run over whole runs of points and reuse their exponential for the columns of
// the additive and multiplying parameters; the minimiser must still land on exactly what it finds
// with the model called one point at a time, on one thread (few points) and on several (many).
TEST(Fitter, RunModelsGiveExactlyThePointByPointFit) {
    struct Case {
        FitModelKind model;
        Vec truth;
        double x0, x1;
    };
    for (const Case& c : {Case{FitModelKind::gaussian, {1, 4.2, 1.3, 10}, 0, 10},
                          Case{FitModelKind::lorentzian, {0.5, 0.2, 1.2, 3}, -5, 5},
                          Case{FitModelKind::exponentialDecay, {2, 8, 1.7}, 0, 10},
                          Case{FitModelKind::expAssociation, {12, 0.4}, 0, 15}}) {
        for (int count : {101, 40001}) {
            Data d;
            for (int i = 0; i < count; ++i) {
                const double x = c.x0 + (c.x1 - c.x0) * i / (count - 1);
                d.x.push_back(x);
                d.y.push_back(Fitter::evaluate(c.model, x, c.truth) + noise(i, 0.05));
            }
            const Vec p0 = Fitter::initialGuess(c.model, d.x, d.y);
            const auto pointwise = Fitter::levenbergMarquardt(
                d.x, d.y, p0, [&](double x, std::span<const double> p) { return Fitter::evaluate(c.model, x, p); },
                400);
            const auto runs = Fitter::levenbergMarquardt(d.x, d.y, p0, Fitter::runModel(c.model), 400);
            const std::string what = std::string(enumString(c.model)) + " " + std::to_string(count);
            EXPECT_EQ(runs.parameters, pointwise.parameters) << what;
            EXPECT_EQ(runs.inverseNormal, pointwise.inverseNormal) << what;
            EXPECT_EQ(runs.residualSum, pointwise.residualSum) << what;
            EXPECT_EQ(runs.converged, pointwise.converged) << what;
        }
    }
}

}  // namespace fitting_test

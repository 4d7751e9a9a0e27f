// Multi-peak fits against independent references: exact synthetic overlapping peaks of every
// shape over every baseline kind, closed-form areas, area errors against a fit whose parameter is
// the area itself, and the naming, ordering and failure rules of the summary.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/numerics/CustomFit.hpp"
#include "core/numerics/MultiPeakFit.hpp"

namespace multi_peak_fit_test {

using namespace lumetrax;
using Vec = std::vector<double>;
using Start = MultiPeakFitter::PeakStart;

namespace {

// Samples sums of peaks with known centre, width and height on a known baseline, hands them to
// MultiPeakFitter::fit and compares the returned peaks, baseline and summary with the numbers that
// went in. TruePeak and truth() supply the ordinates, and each test then picks its own starts,
// often shifted or out of order, so that the fit has work to do. Area errors are judged against a
// CustomFitter run on the same points. The closed forms, the starting values and the point count
// rule are tested by direct calls with small hand-computed cases. The tests share no state, so
// they can run in any order.
struct TruePeak {
    double center, fwhm, height, eta;
};

// Both profiles are 1 at the centre and 0.5 at half a width from it (t = 0.5 gives exp(−ln 2) and
// 1/(1 + 1)), so height and fwhm keep their meaning for any mix of the two. b0 is the level at
// xMid, not at x = 0.
double truth(PeakShape shape, const std::vector<TruePeak>& peaks, double b0, double b1, double xMid, double x) {
    double v = b0 + b1 * (x - xMid);
    for (const auto& p : peaks) {
        const double t = (x - p.center) / p.fwhm;
        const double g = std::exp(-4 * std::log(2.0) * t * t), l = 1 / (1 + 4 * t * t);
        // The pure shapes override the stored eta, which lets one table of peaks serve all three
        // shapes.
        const double eta = shape == PeakShape::gaussian ? 0 : shape == PeakShape::lorentzian ? 1 : p.eta;
        v += p.height * (eta * l + (1 - eta) * g);
    }
    return v;
}

using Case = std::tuple<PeakShape, PeakFitBaseline>;

class OverlappingPeaks : public ::testing::TestWithParam<Case> {};

TEST_P(OverlappingPeaks, ExactDataAreRecovered) {
    const auto [shape, baseline] = GetParam();
    const std::vector<TruePeak> peaks{{40, 12, 5, 0.3}, {55, 8, 3, 0.7}, {80, 10, 4, 0.5}};
    const double b0 = baseline == PeakFitBaseline::none ? 0 : 1.5;
    const double b1 = baseline == PeakFitBaseline::linear ? 0.02 : 0;
    // 241 points from 0 to 120, whose middle is the 60 passed to truth(). The fitted level refers
    // to that middle too, so it can be compared with b0 directly; another reference would shift it
    // by slope times distance.
    Vec x, y;
    for (int i = 0; i <= 240; ++i) {
        x.push_back(i * 0.5);
        y.push_back(truth(shape, peaks, b0, b1, 60, x.back()));
    }
    // Starts off by a few percent, given out of order.
    const std::vector<Start> starts{{81, 9, 5}, {38.5, 13, 7}, {56, 7, 5}};
    const auto r = MultiPeakFitter::fit(x, y, shape, baseline, starts);
    ASSERT_EQ(r.peaks.size(), 3u);
    // The truth is listed by ascending centre while the starts begin with the peak at 81, so
    // matching by index also checks that the result is sorted.
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(r.peaks[j].center, peaks[j].center, 1e-6) << j;
        EXPECT_NEAR(r.peaks[j].fwhm, peaks[j].fwhm, 1e-6) << j;
        EXPECT_NEAR(r.peaks[j].height, peaks[j].height, 1e-6) << j;
        if (shape == PeakShape::pseudoVoigt) {
            EXPECT_NEAR(r.peaks[j].eta, peaks[j].eta, 1e-6) << j;
        }
    }
    // The enumerator's value serves as the number of baseline coefficients: 0, 1 or 2.
    EXPECT_EQ(r.baselineCoefficients.size(), static_cast<std::size_t>(baseline));
    if (baseline != PeakFitBaseline::none) {
        EXPECT_NEAR(r.baselineCoefficients[0], b0, 1e-6);
    }
    if (baseline == PeakFitBaseline::linear) {
        EXPECT_NEAR(r.baselineCoefficients[1], b1, 1e-8);
    }
    EXPECT_NEAR(r.summary.rSquared, 1, 1e-12);
    EXPECT_TRUE(r.summary.converged);
    EXPECT_DOUBLE_EQ(r.xMid, 60);
    // The three places are sample points: with a spacing of 0.5, x = 47.5 is index 95.
    for (double at : {10.0, 47.5, 100.0}) EXPECT_NEAR(r.summary.evaluate(at), y[static_cast<int>(at * 2)], 1e-6);

    // Pseudo-Voigt peaks carry eta as a fourth parameter. With a linear baseline that makes 2 +
    // 3·4 = 14 values, against 9 for Gaussians without a baseline.
    const std::size_t stride = shape == PeakShape::pseudoVoigt ? 4 : 3;
    EXPECT_EQ(r.summary.values.size(), static_cast<std::size_t>(baseline) + 3 * stride);
    EXPECT_EQ(r.summary.parameterNames.size(), r.summary.values.size());
    EXPECT_FALSE(r.summary.covariance);
    EXPECT_FALSE(r.summary.parametricModel);
}

INSTANTIATE_TEST_SUITE_P(
    MultiPeakFitter, OverlappingPeaks,
    ::testing::Combine(::testing::Values(PeakShape::gaussian, PeakShape::lorentzian, PeakShape::pseudoVoigt),
                       ::testing::Values(PeakFitBaseline::none, PeakFitBaseline::constant, PeakFitBaseline::linear)));

TEST(MultiPeakFitter, ProfilesAndAreasByClosedForm) {
    using MultiPeakFitter::area;
    using MultiPeakFitter::profile;
    // 6·√(π/(4 ln 2)) and 3π, computed separately.
    EXPECT_NEAR(area(PeakShape::gaussian, 2, 3, 0.4), 6.386802116587358, 1e-13);
    // The negative width must give a positive area, 2·3·π/2 = 3π, because a fit may end on either
    // sign of w. The eta of 0.4 has no effect on a pure shape.
    EXPECT_NEAR(area(PeakShape::lorentzian, 2, -3, 0.4), 9.42477796076938, 1e-13);
    EXPECT_NEAR(area(PeakShape::pseudoVoigt, 2, 3, 0.25), 0.25 * 9.42477796076938 + 0.75 * 6.386802116587358, 1e-13);
    for (PeakShape s : {PeakShape::gaussian, PeakShape::lorentzian, PeakShape::pseudoVoigt}) {
        EXPECT_DOUBLE_EQ(profile(s, 5, 5, 2, 0.5), 1);
        // x = 6 lies 1 from the centre 5, half of the width 2, hence half the height. The next
        // line does the same on the other side with a negative width.
        EXPECT_NEAR(profile(s, 6, 5, 2, 0.5), 0.5, 1e-15);
        EXPECT_NEAR(profile(s, 4, 5, -2, 0.5), 0.5, 1e-15);
    }
    // The Gaussian's area also by the trapezoid rule over ±10 widths.
    double sum = 0;
    const double h = 1e-3;
    // The plain sum stands in for the trapezoid rule, since the half weights of the two end points
    // make no difference where the profile has vanished. The factor 2 is the height.
    for (int i = -30000; i <= 30000; ++i) sum += h * 2 * profile(PeakShape::gaussian, i * h, 0, 3, 0);
    EXPECT_NEAR(sum, 6.386802116587358, 1e-9);
}

// The delta-method area error equals the standard error of a fit whose parameter is the area.
class AreaError : public ::testing::TestWithParam<PeakShape> {};

// The height is replaced by A in the reference model, so its standard error for A comes straight
// from the fit, with no propagation from height, width and eta.
TEST_P(AreaError, MatchesReparameterisedFit) {
    const PeakShape shape = GetParam();
    const double eta = shape == PeakShape::lorentzian ? 1 : shape == PeakShape::pseudoVoigt ? 0.4 : 0;
    Vec x, y;
    for (int i = 0; i <= 80; ++i) {
        x.push_back(i * 0.25);
        // A repeatable ripple between −0.05 and 0.05: the remainder runs from 0 to 22, so i = 0
        // gives −0.05. It leaves residuals that neither model can absorb, without which there
        // would be no meaningful errors to compare.
        const double wiggle = 0.05 * (((i * 37) % 23) - 11) / 11.0;
        y.push_back(1 + truth(shape, {{10, 4, 3, eta}}, 0, 0, 0, x.back()) + wiggle);
    }
    // The third number of a start is the top of the peak as read from the data, baseline included:
    // 1 + 3 = 4.
    const std::vector<Start> start{{10, 4, 4}};
    const auto r = MultiPeakFitter::fit(x, y, shape, PeakFitBaseline::constant, start);

    // g and l have height 1, and kg and kl are their areas per unit width. A/(w·k) is therefore
    // the height of a peak of area A.
    const std::string g = "exp(-4*ln(2)*((x-c)/w)^2)", l = "1/(1+4*((x-c)/w)^2)";
    const std::string kg = "sqrt(pi/(4*ln(2)))", kl = "(pi/2)";
    CustomFitFunction model{"u", "area", "", "", {{"b", "1"}, {"c", "10"}, {"w", "4"}, {"A", "10"}}, {}, "", false};
    if (shape == PeakShape::gaussian) model.formula = "b + A/(w*" + kg + ")*" + g;
    if (shape == PeakShape::lorentzian) model.formula = "b + A/(w*" + kl + ")*" + l;
    if (shape == PeakShape::pseudoVoigt) {
        model.formula = "b + A/(w*(e*" + kl + "+(1-e)*" + kg + "))*(e*" + l + "+(1-e)*" + g + ")";
        // Appended last, so that A stays at index 3 for all shapes, as the comparisons below
        // require.
        model.parameters.push_back({"e", "0.5"});
    }
    const auto ref = CustomFitter::fit(model, x, y, std::nullopt, 400);
    EXPECT_NEAR(r.peaks[0].area, ref.values[3], 1e-6 * ref.values[3]);
    EXPECT_NEAR(r.peaks[0].areaError, ref.errors[3], 1e-3 * ref.errors[3]);
    // Two zero errors would pass the comparison above, whose tolerance would then be zero as well.
    EXPECT_GT(r.peaks[0].areaError, 0);
}

INSTANTIATE_TEST_SUITE_P(MultiPeakFitter, AreaError,
                         ::testing::Values(PeakShape::gaussian, PeakShape::lorentzian, PeakShape::pseudoVoigt));

TEST(MultiPeakFitter, SummaryNamesOrderAndDerived) {
    Vec x, y;
    for (int i = 0; i <= 200; ++i) {
        // x runs from 400 to 600, which puts the 500 of the first parameter name in the middle.
        x.push_back(400 + i);
        y.push_back(truth(PeakShape::pseudoVoigt, {{450, 20, 2, 0.5}, {530, 15, 6, 0.5}}, 3, -0.01, 500, x.back()));
    }
    const std::vector<Start> starts{{530, 15, 9}, {450, -1, 5}};  // descending, one width unknown
    const auto r = MultiPeakFitter::fit(x, y, PeakShape::pseudoVoigt, PeakFitBaseline::linear, starts);
    const std::vector<std::string> names{"Baseline y0 (at x = 500)",
                                         "Baseline slope",
                                         "Peak 1 xc",
                                         "Peak 1 w (FWHM)",
                                         "Peak 1 H (height)",
                                         "Peak 1 η (Lorentz fraction)",
                                         "Peak 2 xc",
                                         "Peak 2 w (FWHM)",
                                         "Peak 2 H (height)",
                                         "Peak 2 η (Lorentz fraction)"};
    EXPECT_EQ(r.summary.parameterNames, names);
    EXPECT_NEAR(r.peaks[0].center, 450, 1e-6);
    // At the middle the slope term is zero, so the equality is exact.
    EXPECT_EQ(r.baselineValue(500), r.baselineCoefficients[0]);
    EXPECT_EQ(r.summary.modelLabel, "Multi-peak (2 × pseudoVoigt, baseline: linear)");
    EXPECT_EQ(r.summary.formula, "y = baseline + Σ Hᵢ·[ηᵢ·L(x) + (1−ηᵢ)·G(x)]");
    // The summary reports a pseudo-Voigt fit under the Gaussian kind.
    EXPECT_EQ(r.summary.model, FitModelKind::gaussian);
    // Two entries per peak, the area and then its share of the total in percent, so peak 2 starts
    // at index 2.
    ASSERT_EQ(r.summary.derived.size(), 4u);
    EXPECT_EQ(r.summary.derived[0].name, "Peak 1 Area");
    EXPECT_EQ(r.summary.derived[1].name, "Peak 1 Area %");
    EXPECT_EQ(r.summary.derived[3].name, "Peak 2 Area %");
    EXPECT_NEAR(r.summary.derived[1].value + r.summary.derived[3].value, 100, 1e-12);
    EXPECT_NEAR(r.summary.derived[0].value, MultiPeakFitter::area(PeakShape::pseudoVoigt, 2, 20, 0.5), 1e-6);
    // The cost of the four runs (the Gaussian pre-fit and three Lorentz fractions) is reported.
    EXPECT_GE(r.summary.iterations, 4);
    EXPECT_GE(r.summary.modelPasses, r.summary.iterations);
}

TEST(MultiPeakFitter, StartingValuesFromEndsAndTops) {
    // A straight line with one raised point, so that the averaged ends lie on the line; a last pair
    // with no value is left out.
    Vec x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(i);
        y.push_back(1 + 0.1 * i + (i == 20 ? 3 : 0));
    }
    // Were this pair counted, the middle would move from 19.5 to 20 and the substitute width from
    // 39/20 to 40/20.
    x.push_back(40);
    y.push_back(NAN);
    // A top 3 above the line; a top on the line with no width.
    const std::vector<Start> starts{{20, 4, 6}, {10, -1, 2}};
    // The vector holds the level, the slope, then centre, width and height per peak. The first
    // height is 6 − 3 = 3. The second peak has no usable width and rises 0 above the line, so it
    // gets 39/20 and a height of 2 instead.
    const Vec p = MultiPeakFitter::startingParameters(x, y, PeakFitBaseline::linear, starts);
    // The level at the sample nearest to the middle 19.5 (the first of the two), the slope of the ends.
    const Vec expected{2.9, 0.1, 20, 4, 3, 10, 39.0 / 20, 2};
    ASSERT_EQ(p.size(), expected.size());
    for (std::size_t k = 0; k < p.size(); ++k) EXPECT_NEAR(p[k], expected[k], 1e-12) << k;
    // Without a slope the level is the mean of the two ends, (1 + 4.9)/2 = 2.95.
    EXPECT_NEAR(MultiPeakFitter::startingParameters(x, y, PeakFitBaseline::constant, starts).front(), 2.95, 1e-12);
}

TEST(MultiPeakFitter, NoBaselineAndEtaOfFixedShapes) {
    Vec x, y;
    for (int i = 0; i <= 60; ++i) {
        x.push_back(i);
        y.push_back(truth(PeakShape::lorentzian, {{30, 6, 2, 1}}, 0, 0, 0, i));
    }
    const std::vector<Start> start{{29, 5, 2.2}};
    const auto r = MultiPeakFitter::fit(x, y, PeakShape::lorentzian, PeakFitBaseline::none, start);
    EXPECT_EQ(r.peaks[0].eta, 1);
    EXPECT_EQ(r.peaks[0].etaError, 0);
    EXPECT_EQ(r.baselineValue(12), 0);
    // One peak and no baseline: the whole curve is that single component.
    EXPECT_EQ(r.evaluate(33), r.component(0, 33));
    EXPECT_EQ(r.summary.parameterNames,
              (std::vector<std::string>{"Peak 1 xc", "Peak 1 w (FWHM)", "Peak 1 H (height)"}));
    EXPECT_EQ(r.summary.formula, "y = baseline + Σ Hᵢ / (1 + 4·(x−xcᵢ)²/wᵢ²)");
    EXPECT_EQ(r.summary.model, FitModelKind::lorentzian);
    // A Gaussian on Lorentzian data cannot match it, so just the fixed eta and the texts are
    // checked.
    const auto g = MultiPeakFitter::fit(x, y, PeakShape::gaussian, PeakFitBaseline::constant, start);
    EXPECT_EQ(g.peaks[0].eta, 0);
    EXPECT_EQ(g.summary.modelLabel, "Multi-peak (1 × gaussian, baseline: constant)");
    EXPECT_EQ(g.summary.formula, "y = baseline + Σ Hᵢ·exp(−4·ln2·(x−xcᵢ)²/wᵢ²)");
}

TEST(MultiPeakFitter, PointCountRule) {
    const std::vector<Start> two{{2, 1, 1}, {5, 1, 1}};
    Vec x, y;
    for (int i = 0; i < 8; ++i) {
        x.push_back(i);
        y.push_back(truth(PeakShape::gaussian, {{2, 1.5, 1, 0}, {5, 1.5, 1, 0}}, 0.2, 0.01, 3.5, i));
    }
    // Captures x and y by reference, so the call after the ninth point is appended sees the longer
    // data.
    const auto fitCount = [&](std::size_t n) {
        return MultiPeakFitter::fit(std::span(x).first(n), y, PeakShape::gaussian, PeakFitBaseline::linear, two);
    };
    EXPECT_THROW(MultiPeakFitter::fit(x, y, PeakShape::gaussian, PeakFitBaseline::none, {}), FitError);
    // P is 2 for the linear baseline plus 2·3 for the Gaussians. As many points as parameters
    // leave no degree of freedom, and the fit must refuse.
    EXPECT_THROW(fitCount(8), FitError);  // 8 = P
    x.push_back(8);
    y.push_back(truth(PeakShape::gaussian, {{2, 1.5, 1, 0}, {5, 1.5, 1, 0}}, 0.2, 0.01, 4, 8));
    EXPECT_EQ(fitCount(9).summary.pointCount, 9);  // one degree of freedom
}

}  // namespace

}  // namespace multi_peak_fit_test

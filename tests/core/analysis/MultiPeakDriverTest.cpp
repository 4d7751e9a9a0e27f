// The multi-peak analysis: which peaks seed the fit, its failures, and the curve columns on the
// 1000-point grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/analysis/AnalysisEngine.hpp"

namespace multi_peak_driver_test {

using namespace lumetrax;

namespace {

using Cell = std::optional<double>;

// The height is the value at the centre, not the area, and sigma must not be 0.
double gaussian(double x, double center, double sigma, double height) {
    return height * std::exp(-0.5 * (x - center) * (x - center) / (sigma * sigma));
}

// A project with one worksheet of an x and a y column, together with the source that points at
// them by ID.
struct Sheet {
    Project project;
    AnalysisSource source;

    Sheet(const std::vector<double>& x, const std::vector<double>& y) {
        Column cx(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(std::vector<Cell>(x.begin(), x.end())));
        Column cy(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(std::vector<Cell>(y.begin(), y.end())));
        // The source is built before the worksheet because it supplies the worksheet ID. All three
        // IDs have to match, or the analysis could not find its columns.
        source = AnalysisSource(Uuid::random(), cx.id, cy.id);
        project.worksheets.push_back(Worksheet(source.worksheetID, "Data", "", {cx, cy}));
    }

    AnalysisOutput run(const AnalysisParameters& p) const {
        return AnalysisEngine::run(AnalysisOp::multiPeakFit, project, source, p);
    }
};

// Integer x from 0 to n − 1 and Gaussian peaks of σ = 2 given by integer centres, so that equal
// heights give exactly equal prominences.
Sheet peaks(int n, const std::vector<std::pair<int, double>>& centresAndHeights, double background = 0) {
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[i] = i;
        y[i] = background;
        for (auto [c, h] : centresAndHeights) y[i] += gaussian(i, c, 2, h);
    }
    return Sheet(x, y);
}

// Reads out.multi without a test, so it suits only outputs of a run that succeeded.
std::vector<double> centres(const AnalysisOutput& out) {
    std::vector<double> c;
    for (const FittedPeak& p : out.multi->peaks) c.push_back(p.center);
    return c;
}

// Returns the AnalysisError thrown by f so that tests can compare it whole. An exception of
// another type passes through to the test framework.
AnalysisError errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AnalysisError& e) {
        return e;
    }
    // ADD_FAILURE records the failure and carries on, which a function returning a value needs;
    // the fatal macros work only in functions returning void. The placeholder error below then
    // gives the caller something to compare.
    ADD_FAILURE() << "no AnalysisError thrown";
    return AnalysisError::fitFailed("<none>");
}

}  // namespace

TEST(MultiPeakDriver, TwoPeaksWithoutBaselineGiveFourColumns) {
    const Sheet s = peaks(81, {{25, 6}, {50, 4}});
    AnalysisParameters p;
    p.peakBaseline = PeakFitBaseline::none;
    const AnalysisOutput out = s.run(p);
    ASSERT_TRUE(out.multi);
    ASSERT_TRUE(out.fit);
    EXPECT_EQ(out.notes, out.fit->tableText());
    EXPECT_EQ(out.notes, out.multi->summary.tableText());
    EXPECT_EQ(out.note, "");
    EXPECT_TRUE(out.peaks.empty());
    ASSERT_EQ(out.multi->peaks.size(), 2u);
    EXPECT_NEAR(out.multi->peaks[0].center, 25, 1e-6);
    EXPECT_NEAR(out.multi->peaks[1].center, 50, 1e-6);
    EXPECT_NEAR(out.multi->peaks[0].height, 6, 1e-6);

    // Column 0 is the grid and column 1 the total curve, followed by one column per peak. Without
    // a baseline there is no further column.
    ASSERT_EQ(out.columns.size(), 4u);
    for (const auto& c : out.columns) ASSERT_EQ(c.size(), 1000u);
    EXPECT_EQ(out.columns[0].front(), 0.0);
    EXPECT_EQ(out.columns[0].back(), 80.0);
    // A grid of 1000 points has 999 intervals, and both ends are included.
    EXPECT_DOUBLE_EQ(*out.columns[0][1], 80.0 / 999);
    // Samples the two ends, the top of the first peak (312·80/999 ≈ 24.98) and the gap between the
    // peaks (500·80/999 ≈ 40.04).
    for (int k : {0, 312, 500, 999}) {
        const double g = *out.columns[0][k];
        EXPECT_DOUBLE_EQ(*out.columns[1][k], out.multi->evaluate(g));
        EXPECT_NEAR(*out.columns[1][k], gaussian(g, 25, 2, 6) + gaussian(g, 50, 2, 4), 1e-6);
        EXPECT_DOUBLE_EQ(*out.columns[2][k], out.multi->baselineValue(g) + out.multi->component(0, g));
        EXPECT_DOUBLE_EQ(*out.columns[3][k], out.multi->baselineValue(g) + out.multi->component(1, g));
    }
}

TEST(MultiPeakDriver, PeaksStandOnALinearBaseline) {
    std::vector<double> x(101), y(101);
    for (int i = 0; i <= 100; ++i) {
        x[i] = 0.5 * i;
        y[i] = 2 + 0.05 * x[i] + gaussian(x[i], 15, 1.5, 5) + gaussian(x[i], 32, 2, 3);
    }
    const Sheet s(x, y);
    const AnalysisOutput out = s.run(AnalysisParameters{});  // linear baseline by default
    ASSERT_EQ(out.multi->peaks.size(), 2u);
    // Grid, total and two peaks as before, plus the baseline as the last column.
    ASSERT_EQ(out.columns.size(), 5u);
    for (int k : {0, 450, 999}) {
        const double g = *out.columns[0][k];
        EXPECT_NEAR(*out.columns[4][k], 2 + 0.05 * g, 1e-5);
        // A peak column includes the baseline, so it can be drawn directly over the data rather
        // than starting from zero.
        EXPECT_NEAR(*out.columns[2][k], 2 + 0.05 * g + gaussian(g, 15, 1.5, 5), 1e-5);
    }
}

TEST(MultiPeakDriver, KeepsTheMostProminentInAscendingX) {
    // Seven peaks; the three highest stand at 60, 100 and 140.
    const Sheet s = peaks(181, {{20, 1}, {40, 5}, {60, 6}, {80, 2}, {100, 7}, {120, 3}, {140, 5.5}});
    AnalysisParameters p;
    p.peakBaseline = PeakFitBaseline::none;
    p.maxPeaks = 3;
    // By height the order would be 100, 60, 140; the results must come back by x instead. The peak
    // of height 5 at 40 just misses the limit of three.
    const std::vector<double> c = centres(s.run(p));
    ASSERT_EQ(c.size(), 3u);
    EXPECT_NEAR(c[0], 60, 0.5);
    EXPECT_NEAR(c[1], 100, 0.5);
    EXPECT_NEAR(c[2], 140, 0.5);

    p.maxPeaks = 8;  // more than found: all seven
    EXPECT_EQ(centres(s.run(p)).size(), 7u);
}

TEST(MultiPeakDriver, EqualProminencesKeepTheSmallerX) {
    // The nearest neighbours of the three equal peaks are at least 10σ away and add at most about
    // e^(−50) at their tops, which is lost in rounding beside 4. The tops are therefore exactly
    // equal and the tie is real.
    const Sheet s = peaks(121, {{20, 4}, {50, 4}, {80, 4}, {100, 1}});
    AnalysisParameters p;
    p.peakBaseline = PeakFitBaseline::none;
    p.maxPeaks = 2;
    const std::vector<double> c = centres(s.run(p));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 20, 0.5);
    EXPECT_NEAR(c[1], 50, 0.5);
}

TEST(MultiPeakDriver, NoPeaks) {
    const Sheet s = peaks(60, {{30, 4}});
    AnalysisParameters p;
    // A limit of zero or less leaves no peak to seed the fit, although the data has a clear one at
    // 30.
    p.maxPeaks = 0;
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::noPeaks());
    p.maxPeaks = -2;
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::noPeaks());
    std::vector<double> x(40), y(40);
    // A straight rising line has no interior maximum, so here the search itself comes back empty.
    for (int i = 0; i < 40; ++i) x[i] = y[i] = i;
    EXPECT_EQ(errorOf([&] { Sheet(x, y).run(AnalysisParameters{}); }), AnalysisError::noPeaks());
}

TEST(MultiPeakDriver, TypedCentresInsideTheDataOnly) {
    // Data from 0 to 20 with peaks at 5 and 12; the centre 40 lies outside and is skipped.
    std::vector<double> x(81), y(81);
    for (int i = 0; i <= 80; ++i) {
        x[i] = 0.25 * i;
        y[i] = gaussian(x[i], 5, 0.8, 3) + gaussian(x[i], 12, 1, 2);
    }
    const Sheet s(x, y);
    AnalysisParameters p;
    p.peakBaseline = PeakFitBaseline::none;
    // Commas, semicolons and, further down, plain spaces all separate the typed centres.
    p.manualCenters = "5, 12; 40";
    const std::vector<double> c = centres(s.run(p));
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 5, 1e-4);
    EXPECT_NEAR(c[1], 12, 1e-4);

    // Typed centres replace the search even where it finds nothing (prominence above 100 %).
    p.prominencePercent = 150;
    EXPECT_EQ(centres(s.run(p)).size(), 2u);
    // Halfway between two points.
    p.manualCenters = "5.125 11.875";
    // The data step is 0.25, so 5.125 lies between 5 and 5.25, and 11.875 between 11.75 and 12. A
    // typed centre need not coincide with a data point.
    EXPECT_EQ(centres(s.run(p)).size(), 2u);
}

TEST(MultiPeakDriver, TypedCentresAllOutsideTheRange) {
    const Sheet s = peaks(60, {{30, 4}});
    AnalysisParameters p;
    // The data runs from 0 to 59, so both centres miss it. Skipping some centres is allowed, but
    // skipping all of them is an error.
    p.manualCenters = "-5, 70";
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::peaksOutOfRange());
    // A range limit that keeps no point: no centre can lie inside the data.
    p.manualCenters = "0.5";
    p.limitRange = true;
    p.rangeMin = 100;
    p.rangeMax = 200;
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::peaksOutOfRange());
    // Clearing the text returns to the automatic search, and the same empty range is then reported
    // as noPeaks instead of peaksOutOfRange.
    p.manualCenters = "";
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::noPeaks());
}

TEST(MultiPeakDriver, FitFailureCarriesTheCaseName) {
    // Four points left for one peak on a linear baseline (five parameters).
    const Sheet s = peaks(60, {{30, 4}});
    AnalysisParameters p;
    p.manualCenters = "30";
    p.limitRange = true;
    // The limits keep x = 29, 30, 31 and 32. The typed centre 30 lies among them, so the run gets
    // past seeding and fails in the fit itself.
    p.rangeMin = 28.5;
    p.rangeMax = 32.5;
    EXPECT_EQ(errorOf([&] { s.run(p); }), AnalysisError::fitFailed("notEnoughPoints"));
}

TEST(MultiPeakDriver, RangeLimitRestrictsTheGrid) {
    const Sheet s = peaks(81, {{25, 6}, {50, 4}});
    AnalysisParameters p;
    p.peakBaseline = PeakFitBaseline::constant;
    p.limitRange = true;
    p.rangeMin = 40;
    p.rangeMax = 60;
    const AnalysisOutput out = s.run(p);
    // The peak at 25 lies outside the limits, and at x = 40 its tail has fallen to about 4·10⁻¹²,
    // so a single peak remains.
    ASSERT_EQ(out.multi->peaks.size(), 1u);
    ASSERT_EQ(out.columns.size(), 4u);  // grid, total, one peak, the constant baseline
    EXPECT_EQ(out.columns[0].front(), 40.0);
    EXPECT_EQ(out.columns[0].back(), 60.0);
}

}  // namespace multi_peak_driver_test

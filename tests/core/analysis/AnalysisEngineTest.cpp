// The analysis engine on small projects: the common point check, range limiting and row
// alignment, each analysis's columns and note texts, and its failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/Signal.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace analysis_engine_test {

using namespace lumetrax;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
using Cell = std::optional<double>;
using Cells1 = std::vector<Cell>;

// Gives the column a fresh random id, which is how an AnalysisSource refers to it. The role
// defaults to y, and Sheet uses that default for error columns as well.
Column column(std::vector<Cell> cells, ColumnRole role = ColumnRole::y) {
    return Column(Uuid::random(), "", "", "", "", role, Cells(std::move(cells)));
}

// Every double becomes a present cell, NaN and infinity included. An empty cell has to be written
// as std::nullopt in a Cell list.
std::vector<Cell> cells(const std::vector<double>& v) {
    return std::vector<Cell>(v.begin(), v.end());
}

// One worksheet holding an X column (unless none is given), a Y column and, optionally, an error
// column; the source names them.
struct Sheet {
    // The source below names the worksheet and columns of this project by id, so a Sheet can be
    // copied and still find its data; the CellRoad curves rely on that.
    Project project;
    AnalysisSource source;

    // Each column's id is noted as soon as the column is appended, because the whole vector is
    // later moved into the worksheet. The X column, if there is one, is at index 0, which the
    // CellRoad test counts on when it swaps numbers for texts.
    Sheet(std::optional<std::vector<Cell>> x, std::vector<Cell> y, std::optional<std::vector<Cell>> e = std::nullopt,
          std::optional<std::vector<std::int64_t>> masked = std::nullopt) {
        std::vector<Column> columns;
        std::optional<Uuid> xID, eID;
        if (x) {
            columns.push_back(column(*x, ColumnRole::x));
            xID = columns.back().id;
        }
        columns.push_back(column(std::move(y)));
        // Masks belong to the Y column, so they are set while that column is still the last one.
        // The entries are row numbers counted from 0.
        columns.back().masked = std::move(masked);
        const Uuid yID = columns.back().id;
        if (e) {
            // The error column keeps the default y role; what makes it the error column is the id
            // handed to the source.
            columns.push_back(column(*e));
            eID = columns.back().id;
        }
        Worksheet w(Uuid::random(), "Data", "", std::move(columns));
        // The worksheet's id has to be read before the worksheet is moved into the project on the
        // next line.
        source = AnalysisSource(w.id, xID, yID, eID);
        project.worksheets.push_back(std::move(w));
    }

    // Lets tests write plain number lists. It forwards to the constructor above with every value
    // present and no error column or mask.
    Sheet(const std::vector<double>& x, const std::vector<double>& y) : Sheet(cells(x), cells(y)) {}

    // Leaves the sheet unchanged, so one sheet can be run repeatedly with different parameters.
    // Omitting p runs the analysis with the default parameters, and several tests check exactly
    // those defaults.
    AnalysisOutput run(AnalysisOp op, const AnalysisParameters& p = {}) const {
        return AnalysisEngine::run(op, project, source, p);
    }
};

// Each value is computed from its index and not by repeated adding, so rounding does not build up
// along the range: range(3, -2, 0.3) gives about -2, -1.7, -1.4.
std::vector<double> range(int n, double start = 0, double step = 1) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = start + step * i;
    return v;
}

// Applies f to each x in order, so the result has the same length and can be used directly as the
// Y column.
std::vector<double> map(const std::vector<double>& x, const std::function<double(double)>& f) {
    std::vector<double> y;
    for (double v : x) y.push_back(f(v));
    return y;
}

// The height is the value at the centre, not an area: one sigma away the curve has dropped to
// exp(-0.5), about 0.607 of it.
double gaussian(double x, double center, double sigma, double height) {
    return height * std::exp(-0.5 * (x - center) * (x - center) / (sigma * sigma));
}

// Returns the error so that a test can compare its case and text. If f throws nothing, the test is
// marked as failed and a placeholder is returned so that the caller can go on; an exception of
// another type passes through to the test framework.
AnalysisError errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AnalysisError& e) {
        return e;
    }
    ADD_FAILURE() << "no AnalysisError thrown";
    return AnalysisError::fitFailed("<none>");
}

// Keeps one entry per cell, with NaN for an empty one, so positions still match the rows.
std::vector<double> valuesOf(const std::vector<Cell>& c) {
    std::vector<double> v;
    for (const Cell& x : c) v.push_back(x.value_or(NaN));
    return v;
}

// The EveryAnalysis tests run on the operations in this list, so a new operation is covered by the
// common point check only after it is added here.
const AnalysisOp kAllOps[] = {AnalysisOp::smooth,       AnalysisOp::normalize, AnalysisOp::derivative,
                              AnalysisOp::integrate,    AnalysisOp::baseline,  AnalysisOp::findPeaks,
                              AnalysisOp::multiPeakFit, AnalysisOp::fit,       AnalysisOp::customFit,
                              AnalysisOp::fft,          AnalysisOp::fftFilter, AnalysisOp::interpolate};

// The integral is not among them: it covers a picked X range (IntegralOfAPickedRange).
const AnalysisOp kWholeSeriesOps[] = {AnalysisOp::smooth, AnalysisOp::normalize, AnalysisOp::derivative,
                                      AnalysisOp::baseline, AnalysisOp::fftFilter};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Errors

TEST(AnalysisError, CasesTextsAndEquality) {
    // The text passed to fitFailed comes back unchanged from both text() and what(); a case
    // without its own text reports the case name through what().
    EXPECT_EQ(AnalysisError::fitFailed("No function").text(), "No function");
    EXPECT_STREQ(AnalysisError::fitFailed("No function").what(), "No function");
    EXPECT_STREQ(AnalysisError::noPeaks().what(), "noPeaks");
    EXPECT_EQ(AnalysisError::peaksOutOfRange().errorCase(), AnalysisError::Case::peaksOutOfRange);
    // Equality covers the text as well as the case. The failure tests below depend on this,
    // because comparing with fitFailed(...) then checks the exact message too.
    EXPECT_EQ(AnalysisError::fitFailed("a"), AnalysisError::fitFailed("a"));
    EXPECT_FALSE(AnalysisError::fitFailed("a") == AnalysisError::fitFailed("b"));
    EXPECT_FALSE(AnalysisError::noPeaks() == AnalysisError::notEnoughPoints());
}

// ---------------------------------------------------------------------------------------------
// Common part

class EveryAnalysis : public ::testing::TestWithParam<AnalysisOp> {};

TEST_P(EveryAnalysis, TwoPointsAreNotEnough) {
    // Two points are one short of the common minimum of three. With these parameters the custom
    // fit also has no function and the filter no usable cutoff, yet both must report the missing
    // points first.
    const Sheet s({1, 2}, {3, 5});
    AnalysisParameters p;
    p.cutoff1 = 0;  // the point check comes before every option check
    EXPECT_EQ(errorOf([&] { s.run(GetParam(), p); }), AnalysisError::notEnoughPoints());
}

TEST_P(EveryAnalysis, MissingWorksheetIsNotEnoughPoints) {
    Sheet s({1, 2, 3, 4}, {3, 5, 4, 6});
    // The four points would be enough, but the source now names a worksheet the project does not
    // hold. A failed lookup is reported as too few points, not as an error of its own.
    s.source.worksheetID = Uuid::random();
    EXPECT_EQ(errorOf([&] { s.run(GetParam()); }), AnalysisError::notEnoughPoints());
}

// The operation's own name becomes the test name. The test framework requires these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AnalysisEngine, EveryAnalysis, ::testing::ValuesIn(kAllOps),
                         [](const auto& info) { return std::string(enumString(info.param)); });

TEST(AnalysisEngine, ThreePointsPassTheCommonCheck) {
    // A constant 1 over 0, 1, 2 gives two trapezoids of area 1, hence the running integral 0, 1, 2
    // and the total 2. The note writes the whole number with a decimal, as "2.0".
    const Sheet s({0, 1, 2}, {1, 1, 1});
    const AnalysisOutput out = s.run(AnalysisOp::integrate);
    ASSERT_TRUE(out.total);
    EXPECT_DOUBLE_EQ(*out.total, 2.0);
    EXPECT_EQ(out.note, "area = 2.0");
    EXPECT_EQ(out.columns, (std::vector<std::vector<Cell>>{{0.0, 1.0, 2.0}}));
    EXPECT_FALSE(out.notes);
}

TEST(AnalysisEngine, SeriesReadsErrorsOnlyWhenAsked) {
    // The first error is negative on purpose: the series must hold its magnitude, so -0.5 is read
    // as 0.5. With the flag off, the error stays absent even though the source names an error
    // column.
    const Sheet s(cells({1, 2, 3}), cells({4, 5, 6}), cells({-0.5, 0.1, 0.2}));
    EXPECT_FALSE(AnalysisEngine::series(s.project, s.source, false).error);
    const Series withErrors = AnalysisEngine::series(s.project, s.source, true);
    ASSERT_TRUE(withErrors.error);
    EXPECT_EQ(*withErrors.error, (std::vector<double>{0.5, 0.1, 0.2}));
}

TEST(AnalysisEngine, RangeLimitedKeepsBoundsInEitherOrder) {
    Series s;
    // With bounds 10 and 5 the points at 5, 7 and 10 stay: the order of the bounds does not matter
    // and both ends are included. 4 and 11 fall outside, and a NaN x lies in no range.
    s.x = {4, 5, 7, 10, 11, NaN};
    s.y = {1, 2, 3, 4, 5, 6};
    s.error = std::vector<double>{0.1, 0.2, 0.3};  // reaches only the first three points
    s.rows = {0, 1, 2, 3, 4, 5};
    AnalysisParameters p;
    p.limitRange = true;
    p.rangeMin = 10;
    p.rangeMax = 5;
    const AnalysisEngine::Limited d = AnalysisEngine::rangeLimited(s, p);
    EXPECT_EQ(d.x, (std::vector<double>{5, 7, 10}));
    EXPECT_EQ(d.y, (std::vector<double>{2, 3, 4}));
    ASSERT_TRUE(d.e);
    // Points 1, 2 and 3 are kept, but the errors end at point 2, so the result has two errors for
    // three points. Code that pairs errors with points has to allow for the shorter list.
    EXPECT_EQ(*d.e, (std::vector<double>{0.2, 0.3}));

    // A series without errors gives an absent list and not an empty one.
    s.error.reset();
    EXPECT_FALSE(AnalysisEngine::rangeLimited(s, p).e);
    p.limitRange = false;
    // With the limit off nothing is filtered, so even the point whose x is NaN remains.
    const AnalysisEngine::Limited all = AnalysisEngine::rangeLimited(s, p);
    EXPECT_EQ(all.x.size(), 6u);
    EXPECT_EQ(all.y, s.y);
}

TEST(AnalysisEngine, AlignedLeavesGapsAtRowsWithoutAFiniteValue) {
    // The result is as long as the largest row plus one, here 6, and value i lands in row rows[i].
    // Rows 1, 3 and 4 were never named and row 2 has a NaN, so all four stay empty.
    const std::vector<std::int64_t> rows{0, 2, 5};
    const std::vector<double> values{1.5, NaN, 3.5};
    EXPECT_EQ(AnalysisEngine::aligned(rows, values),
              (std::vector<Cell>{1.5, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 3.5}));
    // The length comes from the rows alone: without rows there is no output, however many values
    // are passed.
    EXPECT_TRUE(AnalysisEngine::aligned({}, values).empty());
    // More rows than values: the rows without a value stay empty.
    EXPECT_EQ(AnalysisEngine::aligned(rows, std::vector<double>{1.0}),
              (std::vector<Cell>{1.0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST(AnalysisEngine, AlignedAcceptsRowsInAnyOrder) {
    // Rows out of order, repeated or negative: a later value for a row wins, negative rows are
    // left out, and the length still follows the largest row.
    struct Case {
        std::vector<std::int64_t> rows;
        std::vector<double> values;
        std::vector<Cell> expected;
    };
    // In the first case row 3 receives 1, row 1 receives 2 and then 4, and the value for row -1 is
    // dropped, giving four cells. In the third, the NaN that comes second does not wipe out the 8
    // already stored in row 1. A list with only negative rows gives an empty column.
    const std::vector<Case> cases{
        {{3, 1, -1, 1}, {1, 2, 3, 4}, {std::nullopt, 4.0, std::nullopt, 1.0}},
        {{0, 2, 1}, {5, 6, 7}, {5.0, 7.0, 6.0}},
        {{1, 1}, {8, NaN}, {std::nullopt, 8.0}},
        {{-2}, {1}, {}},
        {{-1, 0}, {1, 2}, {2.0}},
    };
    for (const Case& c : cases) EXPECT_EQ(AnalysisEngine::aligned(c.rows, c.values), c.expected);
}

TEST(AnalysisEngine, WholeSeriesColumnsFollowTheSourceRows) {
    // Row 1 empty, row 3 not finite, row 5 masked; no X column, so x is the row number + 1.
    const Sheet s(std::nullopt, {1.0, std::nullopt, 3.0, NaN, 5.0, 6.0, 7.0}, std::nullopt,
                  std::vector<std::int64_t>{5});
    // The largest value that counts is 7, in the last row, and each remaining value is divided by
    // it. The masked 6 in row 5 leaves a gap, just like the empty and the NaN row, so the output
    // still lines up with the worksheet.
    const AnalysisOutput out = s.run(AnalysisOp::normalize);
    ASSERT_EQ(out.columns.size(), 1u);
    EXPECT_EQ(out.columns[0],
              (std::vector<Cell>{1.0 / 7, std::nullopt, 3.0 / 7, std::nullopt, 5.0 / 7, std::nullopt, 1.0}));
    EXPECT_EQ(out.note, "maximum");
}

class WholeSeries : public ::testing::TestWithParam<AnalysisOp> {};

TEST_P(WholeSeries, IgnoresTheRangeLimit) {
    const std::vector<double> x = range(40);
    const Sheet s(x, map(x, [](double v) { return 1 + std::sin(v / 3) + 0.01 * v * v; }));
    AnalysisParameters p;
    // The FFT filter is among the tested operations and refuses to run without a positive cutoff.
    p.cutoff1 = 0.1;
    const AnalysisOutput plain = s.run(GetParam(), p);
    p.limitRange = true;
    // The x values end at 39, so a limit of 100 to 200 would leave no points if it were applied.
    // Identical output therefore shows that these operations use the full series whatever the
    // limit says.
    p.rangeMin = 100;
    p.rangeMax = 200;
    const AnalysisOutput limited = s.run(GetParam(), p);
    EXPECT_EQ(limited.columns, plain.columns);
    EXPECT_EQ(limited.note, plain.note);
    ASSERT_FALSE(plain.columns.empty());
    EXPECT_EQ(plain.columns[0].size(), 40u);
}

INSTANTIATE_TEST_SUITE_P(AnalysisEngine, WholeSeries, ::testing::ValuesIn(kWholeSeriesOps),
                         [](const auto& info) { return std::string(enumString(info.param)); });

// Complete curves are read and written as cells, others through the series; both must give what
// the numerical routines give on the series, bit for bit.
struct CellRoadCase {
    // Becomes part of the test name, so it has to be unique within the list and contain only
    // letters, digits or underscores.
    const char* name;
    AnalysisOp op;
    // Changes the default parameters in place; a case with an empty function checks the defaults.
    std::function<void(AnalysisParameters&)> set;
};

class CellRoad : public ::testing::TestWithParam<CellRoadCase> {};

TEST_P(CellRoad, GivesTheSeriesResultsBitForBit) {
    const CellRoadCase& c = GetParam();
    AnalysisParameters p;
    c.set(p);
    using Columns = std::vector<std::vector<Cell>>;
    // Works out the reference by reading the series and calling the numerical routine directly,
    // without AnalysisEngine::run. It returns the columns, the total and the number of points, the
    // last so that the loop below knows when run must throw. The return type is deduced, so every
    // return has to build the same tuple type.
    const auto expected = [&](const Sheet& s) {
        const Series series = AnalysisEngine::series(s.project, s.source, false);
        std::vector<double> values;
        std::optional<double> total;
        switch (c.op) {
            case AnalysisOp::smooth:
                values = p.smoothMethod == SmoothMethod::savitzkyGolay
                             ? Numerics::savitzkyGolay(series.y, static_cast<int>(p.window), static_cast<int>(p.sgOrder))
                             : Numerics::movingAverage(series.y, static_cast<int>(p.window));
                break;
            case AnalysisOp::normalize:
                values = Numerics::normalize(series.y, p.normalizeMode);
                break;
            case AnalysisOp::derivative:
                values = Numerics::derivative(series.x, series.y);
                break;
            case AnalysisOp::baseline: {
                // A baseline run yields two columns, the baseline and then the data minus the
                // baseline, so this case returns early and skips the single-column return at the
                // end.
                const std::vector<double> b = Baseline::compute(series.x, series.y, baselineOptions(p));
                std::vector<double> corrected;
                // Stops at the shorter of the two lists; aligned leaves rows without a value
                // empty.
                for (std::size_t i = 0; i < std::min(b.size(), series.y.size()); ++i)
                    corrected.push_back(series.y[i] - b[i]);
                return std::tuple(
                    Columns{AnalysisEngine::aligned(series.rows, b), AnalysisEngine::aligned(series.rows, corrected)},
                    total, series.x.size());
            }
            case AnalysisOp::fft: {
                // Free columns: every entry present.
                const Signal::Spectrum spectrum = Signal::spectrum(series.x, series.y, p.fftOutput, p.fftWindow);
                const auto present = [](const std::vector<double>& v) { return std::vector<Cell>(v.begin(), v.end()); };
                return std::tuple(Columns{present(spectrum.frequency), present(spectrum.value)}, total,
                                  series.x.size());
            }
            default: {
                // This branch stands for the integral, the one operation here that also has a
                // total. A new operation added to the list of cases needs its own case above, or
                // it would be compared with an integral.
                const Numerics::CumulativeIntegral integral = Numerics::cumulativeIntegral(series.x, series.y);
                values = integral.cumulative;
                total = integral.total;
                break;
            }
        }
        return std::tuple(Columns{AnalysisEngine::aligned(series.rows, values)}, total, series.x.size());
    };
    // Uneven steps, a repeated x (no derivative there), a spike and noise that rounding would show.
    for (const int n : {3, 4, 5, 12, 5000}) {
        // The lengths 3, 4 and 5 sit right at the minimum point count, and 12 is still shorter
        // than the widest smoothing window of 51. At n = 3 a single empty or masked row leaves two
        // points, which exercises the throwing branch below.
        std::vector<Cell> x(n), y(n);
        for (int i = 0; i < n; ++i) {
            // Point 2 copies the x of point 1, which the loop has already filled in, so the step
            // between them is exactly zero. All other points are about 0.3 apart with a small
            // wobble.
            x[i] = i == 2 ? *x[1] : 0.3 * i + 0.01 * std::sin(7.0 * i);
            // A slow wave of height 1000 carries noise of height 1, and one spike of 50 sits at
            // index n / 2.
            y[i] = std::cos(0.01 * i) * 1e3 + std::sin(977.0 * i) + (i == n / 2 ? 50.0 : 0.0);
        }
        std::vector<Cell> gap = y, text = x;
        // Empties the second-to-last y, so the gap lies inside the curve and not at its end, and
        // the rows after it must keep their places.
        gap[static_cast<std::size_t>(n) - 2] = std::nullopt;
        struct Curve {
            const char* what;
            Sheet sheet;
        };
        std::vector<Curve> curves;
        // The first curves have all their cells filled; the later ones each break that in one way,
        // such as a gap, an infinite x, a mask or texts. Every curve must match the reference,
        // whichever way the engine reads it.
        curves.push_back({"complete", Sheet(x, y)});
        curves.push_back({"row numbers", Sheet(std::nullopt, y)});
        curves.push_back({"even x", Sheet(cells(range(n, -2, 0.3)), y)});
        // The extra x cell has no y beside it, so it must not add a point. Its value, 1e6, would
        // change the results plainly if it did.
        curves.push_back({"x longer than y", Sheet([&] { auto v = x; v.push_back(1e6); return v; }(), y)});
        curves.push_back({"an empty y cell", Sheet(x, gap)});
        curves.push_back({"an x of infinity", Sheet([&] { auto v = x; v[1] = INFINITY; return v; }(), y)});
        curves.push_back({"a masked row", Sheet(x, y, std::nullopt, std::vector<std::int64_t>{1})});
        Sheet texts(x, y);
        // The constructor puts X first, so index 0 is the X column. Its numbers are replaced by
        // empty cells plus a text in every row, and the sheet must be changed before it is copied
        // into the list of curves.
        Column& xColumn = texts.project.worksheets[0].columns[0];
        xColumn.values = Cells(std::vector<Cell>(x.size()));
        xColumn.texts = TextCells(std::vector<std::optional<std::string>>(x.size(), std::string("a")));
        curves.push_back({"text x", texts});
        for (const Curve& curve : curves) {
            // Puts the kind of curve and its length into every failure message, since one test
            // covers all combinations.
            SCOPED_TRACE(std::string(curve.what) + ", " + std::to_string(n) + " rows");
            const auto [columns, total, points] = expected(curve.sheet);
            // Under three points the common check must throw. The second condition matters for the
            // spectrum, which can have fewer than two frequencies although the point count is
            // sufficient; aligned columns always span at least as many rows as there are points.
            if (points < 3 || columns.front().size() < 2) {
                EXPECT_THROW(curve.sheet.run(c.op, p), AnalysisError);
                continue;
            }
            const AnalysisOutput out = curve.sheet.run(c.op, p);
            // Compares without any tolerance, so the two ways of computing may not differ even in
            // the last digit. Reordering a sum in just one of them can be enough to fail here.
            EXPECT_EQ(out.columns, columns);
            // For every operation but the integral both sides must be absent, so a stray total is
            // caught too.
            EXPECT_EQ(out.total, total);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    AnalysisEngine, CellRoad,
    ::testing::Values(CellRoadCase{"smoothDefault", AnalysisOp::smooth, [](AnalysisParameters&) {}},
                      CellRoadCase{"smoothWindow5Order4", AnalysisOp::smooth,
                                   [](AnalysisParameters& p) {
                                       // An order-4 polynomial has five coefficients, so on a
                                       // window of five points it passes through every one of
                                       // them: the highest order this window can carry.
                                       p.window = 5;
                                       p.sgOrder = 4;
                                   }},
                      CellRoadCase{"smoothWindow4Order0", AnalysisOp::smooth,
                                   [](AnalysisParameters& p) {
                                       // An even window cannot be centred on a point as it stands.
                                       // The test sets no rule for that case, only that the engine
                                       // and the numerical routine treat it alike.
                                       p.window = 4;
                                       p.sgOrder = 0;
                                   }},
                      CellRoadCase{"smoothWindow51Order3", AnalysisOp::smooth,
                                   [](AnalysisParameters& p) {
                                       // Wider than four of the five curve lengths, so the
                                       // handling of a window that does not fit the data is
                                       // compared as well.
                                       p.window = 51;
                                       p.sgOrder = 3;
                                   }},
                      CellRoadCase{"adjacentAveraging", AnalysisOp::smooth,
                                   [](AnalysisParameters& p) {
                                       p.smoothMethod = SmoothMethod::adjacentAveraging;
                                       p.window = 6;
                                   }},
                      CellRoadCase{"normalizeMaximum", AnalysisOp::normalize, [](AnalysisParameters&) {}},
                      CellRoadCase{"normalizeMinMax", AnalysisOp::normalize,
                                   [](AnalysisParameters& p) { p.normalizeMode = NormalizeMode::minMax; }},
                      CellRoadCase{"derivative", AnalysisOp::derivative, [](AnalysisParameters&) {}},
                      CellRoadCase{"integrate", AnalysisOp::integrate, [](AnalysisParameters&) {}},
                      CellRoadCase{"baselineALS", AnalysisOp::baseline, [](AnalysisParameters&) {}},
                      CellRoadCase{"baselineIterativePolynomialPeaksDown", AnalysisOp::baseline,
                                   [](AnalysisParameters& p) {
                                       p.baselineMethod = BaselineMethod::iterativePolynomial;
                                       p.peaksDown = true;
                                   }},
                      CellRoadCase{"spectrumAmplitudeHann", AnalysisOp::fft, [](AnalysisParameters&) {}},
                      CellRoadCase{"spectrumPowerRectangular", AnalysisOp::fft,
                                   [](AnalysisParameters& p) {
                                       p.fftOutput = FFTOutput::power;
                                       p.fftWindow = FFTWindow::rectangular;
                                   }},
                      CellRoadCase{"spectrumPhase", AnalysisOp::fft,
                                   [](AnalysisParameters& p) { p.fftOutput = FFTOutput::phase; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Note texts

struct NoteCase {
    const char* name;
    AnalysisOp op;
    std::function<void(AnalysisParameters&)> set;
    // The note must match character for character, including the dash, the Greek letter and the
    // number format.
    std::string note;
    // Absent for most analyses; the spectrum and the interpolation repeat their note here.
    std::optional<std::string> notes;
};

class NoteTexts : public ::testing::TestWithParam<NoteCase> {};

TEST_P(NoteTexts, AreExact) {
    const NoteCase& c = GetParam();
    const std::vector<double> x = range(64);
    // The bump of height 5 at x = 30 gives the peak search something to find, as it throws when
    // there is no peak. The 64 points explain the count in the spectrum's note.
    const Sheet s(x, map(x, [](double v) { return 2 + std::sin(v / 4) + gaussian(v, 30, 3, 5); }));
    AnalysisParameters p;
    c.set(p);
    const AnalysisOutput out = s.run(c.op, p);
    EXPECT_EQ(out.note, c.note);
    EXPECT_EQ(out.notes, c.notes);
}

const NoteCase kNoteCases[] = {
    {"savitzkyGolay", AnalysisOp::smooth, [](AnalysisParameters&) {}, "Savitzky\u2013Golay, window 11, order 2", {}},
    {"adjacentAveraging",
     AnalysisOp::smooth,
     [](AnalysisParameters& p) {
         // Averaging has no polynomial order, so its note names the window alone.
         p.smoothMethod = SmoothMethod::adjacentAveraging;
         p.window = 5;
     },
     "Adjacent averaging, window 5",
     {}},
    {"minMax",
     AnalysisOp::normalize,
     [](AnalysisParameters& p) { p.normalizeMode = NormalizeMode::minMax; },
     "minMax",
     {}},
    {"derivative", AnalysisOp::derivative, [](AnalysisParameters&) {}, "derivative", {}},
    {"als", AnalysisOp::baseline, [](AnalysisParameters&) {}, "ALS baseline, \u03BB = 1e7, p = 0.001", {}},
    {"alsOther",
     AnalysisOp::baseline,
     [](AnalysisParameters& p) {
         // The setting is an exponent: 5 stands for 10 to the power 5 and is printed as 1e5, while
         // the default case above shows 1e7.
         p.lambdaExponent = 5;
         p.asymmetry = 0.05;
     },
     "ALS baseline, \u03BB = 1e5, p = 0.05",
     {}},
    {"iterativePolynomial",
     AnalysisOp::baseline,
     [](AnalysisParameters& p) { p.baselineMethod = BaselineMethod::iterativePolynomial; },
     "Iterative polynomial baseline, order 3",
     {}},
    {"endpointsDown",
     AnalysisOp::baseline,
     [](AnalysisParameters& p) {
         // With peaksDown set, a remark is added at the end of the note. The count of 5 points at
         // each end is the default, as no endpointCount is set here.
         p.baselineMethod = BaselineMethod::endpoints;
         p.peaksDown = true;
     },
     "Linear baseline through end points (5 points each end), peaks down",
     {}},
    {"shirley",
     AnalysisOp::baseline,
     [](AnalysisParameters& p) {
         p.baselineMethod = BaselineMethod::shirley;
         p.endpointCount = 3;
     },
     "Shirley background (3 points averaged at each end)",
     {}},
    {"anchors",
     AnalysisOp::baseline,
     [](AnalysisParameters& p) {
         p.baselineMethod = BaselineMethod::anchors;
         // The anchor text mixes a comma, a space and a semicolon and must appear in the note
         // exactly as typed, not tidied into one style.
         p.baselineAnchors = "5, 40;60";
     },
     "User-defined baseline through anchor points: 5, 40;60",
     {}},
    {"fft", AnalysisOp::fft, [](AnalysisParameters&) {}, "FFT amplitude, hanning window, 64 points",
     "FFT amplitude, hanning window, 64 points"},
    {"fftLimited", AnalysisOp::fft,
     [](AnalysisParameters& p) {
         p.fftOutput = FFTOutput::power;
         p.fftWindow = FFTWindow::blackman;
         p.limitRange = true;
         // The bounds are given backwards and include both ends, so x = 10 to 40 remains, which is
         // 31 points. The note counts these and not the 64 of the whole curve.
         p.rangeMin = 40;
         p.rangeMax = 10;
     },
     "FFT power, blackman window, 31 points", "FFT power, blackman window, 31 points"},
    {"lowPass",
     AnalysisOp::fftFilter,
     [](AnalysisParameters& p) { p.cutoff1 = 0.1; },
     "FFT filter lowPass, cutoff 0.1",
     {}},
    {"bandPass",
     AnalysisOp::fftFilter,
     [](AnalysisParameters& p) {
         p.filterType = FilterType::bandPass;
         // Samples one unit apart carry frequencies up to 0.5, so this band lies beyond the data.
         // The run must still succeed, and whole cutoffs are printed with a decimal, as 5.0 and
         // 10.0.
         p.cutoff1 = 5;
         p.cutoff2 = 10;
     },
     "FFT filter bandPass, cutoff 5.0\u201310.0",
     {}},
    {"tinyCutoff",
     AnalysisOp::fftFilter,
     [](AnalysisParameters& p) { p.cutoff1 = 0.00001; },
     "FFT filter lowPass, cutoff 1e-05",
     {}},
    {"interpolate", AnalysisOp::interpolate, [](AnalysisParameters&) {}, "Interpolation (cubicSpline), 500 points",
     "Interpolation (cubicSpline), 500 points"},
    {"interpolatePchip", AnalysisOp::interpolate,
     [](AnalysisParameters& p) {
         p.interpolation = InterpolationMethod::pchip;
         // The note reports the number of points asked for, here 7 instead of the default 500.
         p.interpPoints = 7;
     },
     "Interpolation (pchip), 7 points", "Interpolation (pchip), 7 points"},
    {"findPeaks", AnalysisOp::findPeaks, [](AnalysisParameters&) {}, "", {}},
};

INSTANTIATE_TEST_SUITE_P(AnalysisEngine, NoteTexts, ::testing::ValuesIn(kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Whole-series analyses

TEST(AnalysisEngine, DerivativeAndIntegralOfALine) {
    // The steps of 1, 2, 1 and 3 are uneven, so a formula that assumes equal spacing would give
    // the wrong slope or area.
    const std::vector<double> x{0, 1, 3, 4, 7};
    const Sheet s(x, map(x, [](double v) { return 3 * v + 1; }));
    const AnalysisOutput d = s.run(AnalysisOp::derivative);
    ASSERT_EQ(d.columns.size(), 1u);
    for (const Cell& c : d.columns[0]) EXPECT_NEAR(c.value_or(NaN), 3.0, 1e-12);
    const AnalysisOutput integral = s.run(AnalysisOp::integrate);
    // ∫₀ˣ (3t + 1) dt = 1.5x² + x, exact for the trapezoid rule on a line.
    ASSERT_EQ(integral.columns.size(), 1u);
    const std::vector<double> got = valuesOf(integral.columns[0]);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(got[i], 1.5 * x[i] * x[i] + x[i], 1e-12);
    // At x = 7 the formula gives 1.5 * 49 + 7 = 80.5, which must be both the last running value
    // and the total.
    EXPECT_NEAR(*integral.total, 80.5, 1e-12);
    EXPECT_EQ(integral.note, "area = 80.5");
}

// y = 1 + x + sin x sampled every 0.01 over 0 … 10, bounds between the samples or on them and in
// either order; the area is that of the kept samples' span, ∫ₐᵇ (1 + x + sin x) dx
// = (b − a) + (b² − a²)/2 + cos a − cos b, which the trapezoid rule meets to about 1e-5.
struct RangeCase {
    const char* name;
    // May be given in either order and may lie between samples or beyond the data.
    double from, to;  // as picked
    // For a pick of 2.975 to 6.995 these are 2.98 and 6.99: the area runs from sample to sample,
    // and nothing is interpolated out to the picked bounds.
    double a, b;      // the first and last sample inside
};

class IntegralOfAPickedRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(IntegralOfAPickedRange, CoversThatRangeAlone) {
    const RangeCase& c = GetParam();
    std::vector<double> x;
    // Dividing the index gives the closest double to each hundredth; adding 0.01 a thousand times
    // would drift away from the expected sample positions.
    for (int i = 0; i <= 1000; ++i) x.push_back(i / 100.0);
    const Sheet s(x, map(x, [](double v) { return 1 + v + std::sin(v); }));
    // For the whole curve this gives 10 + 50 + 1 - cos 10, about 61.84, and for 2.98 to 6.99 about
    // 22.25, so a run that ignored the limit could not pass.
    const auto closedForm = [](double a, double b) {
        return (b - a) + (b * b - a * a) / 2 + std::cos(a) - std::cos(b);
    };
    AnalysisParameters p;
    p.limitRange = true;
    p.rangeMin = c.from;
    p.rangeMax = c.to;
    const AnalysisOutput out = s.run(AnalysisOp::integrate, p);
    ASSERT_TRUE(out.total);
    EXPECT_NEAR(*out.total, closedForm(c.a, c.b), 1e-4);
    // Far from the whole curve's area.
    EXPECT_GT(std::abs(*out.total - closedForm(0, 10)), 1.0);
    ASSERT_EQ(out.columns.size(), 1u);
    const std::vector<Cell>& column = out.columns[0];
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The margin of 1e-9 absorbs rounding and is far below the sample spacing of 0.01, so it
        // cannot let in a neighbouring sample.
        const bool inside = x[i] >= c.a - 1e-9 && x[i] <= c.b + 1e-9;
        // An aligned column ends at the last row that was kept, so it can be shorter than the
        // data; the rows after its end count as empty.
        const Cell cell = i < column.size() ? column[i] : std::nullopt;
        ASSERT_EQ(cell.has_value(), inside) << "row " << i;
        if (inside) {
            // The running integral starts from zero at the first sample kept, not at the start of
            // the curve.
            EXPECT_NEAR(*cell, closedForm(c.a, x[i]), 1e-4) << "row " << i;
        }
    }
    // The note gives the bounds as picked, smaller one first, and not the samples they select. It
    // is built from the computed total because the trapezoid sum differs slightly from the closed
    // form.
    EXPECT_EQ(out.note, "area = " + Stats::numberText(*out.total) + ", x from " +
                            Stats::numberText(std::min(c.from, c.to)) + " to " +
                            Stats::numberText(std::max(c.from, c.to)));

    // Without the limit the same bounds change nothing: the whole curve.
    p.limitRange = false;
    const AnalysisOutput whole = s.run(AnalysisOp::integrate, p);
    EXPECT_NEAR(*whole.total, closedForm(0, 10), 1e-4);
    EXPECT_EQ(whole.columns[0].size(), x.size());
}

// A bound outside the data is not an error: picking from -1 starts at the first sample, 0, and
// picking up to 20 ends at the last, 10. The first two cases differ only in the order of the
// bounds and expect the same result.
const RangeCase kRangeCases[] = {
    {"picked_between_samples", 2.975, 6.995, 2.98, 6.99},
    {"picked_backwards", 6.995, 2.975, 2.98, 6.99},
    {"from_the_start", -1, 4.005, 0, 4.0},
    {"to_the_end", 5.995, 20, 6.0, 10},
};

INSTANTIATE_TEST_SUITE_P(AnalysisEngine, IntegralOfAPickedRange, ::testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisEngine, IntegralOfARangeWithOnePointIsNotEnough) {
    const std::vector<double> x = range(10);
    const Sheet s(x, x);
    AnalysisParameters p;
    p.limitRange = true;
    // Only x = 4 lies between 3.5 and 4.5. The ten points of the series pass the common check, so
    // the error has to come from a second check after the limit, because one point spans no area.
    p.rangeMin = 3.5;
    p.rangeMax = 4.5;
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::integrate, p); }), AnalysisError::notEnoughPoints());
}

TEST(AnalysisEngine, SmoothingAStraightLineKeepsIt) {
    const std::vector<double> x = range(30);
    const Sheet s(x, map(x, [](double v) { return 0.5 * v - 2; }));
    for (SmoothMethod m : {SmoothMethod::savitzkyGolay, SmoothMethod::adjacentAveraging}) {
        AnalysisParameters p;
        p.smoothMethod = m;
        // A window of five reaches two points to each side, so the first and last two points have
        // no full window; the loop below leaves them out.
        p.window = 5;
        const AnalysisOutput out = s.run(AnalysisOp::smooth, p);
        ASSERT_EQ(out.columns.size(), 1u);
        // Interior points: both methods reproduce a line exactly.
        for (std::size_t i = 2; i + 2 < x.size(); ++i) EXPECT_NEAR(*out.columns[0][i], 0.5 * x[i] - 2, 1e-12);
    }
}

TEST(AnalysisEngine, BaselineComesBeforeTheCorrectedCurve) {
    // A line plus one narrow peak in the middle; the end-point baseline is the line itself.
    const std::vector<double> x = range(41);
    // The three points averaged at each end are at least 18 units from the peak, which is 12
    // sigma, so the peak adds far less there than the tolerance of 1e-6.
    const Sheet s(x, map(x, [](double v) { return 2 + 0.1 * v + gaussian(v, 20, 1.5, 4); }));
    AnalysisParameters p;
    p.baselineMethod = BaselineMethod::endpoints;
    p.endpointCount = 3;
    const AnalysisOutput out = s.run(AnalysisOp::baseline, p);
    // Column 0 is the baseline and column 1 the data minus the baseline. Swapping them would break
    // every reader that goes by position.
    ASSERT_EQ(out.columns.size(), 2u);
    ASSERT_EQ(out.columns[0].size(), 41u);
    ASSERT_EQ(out.columns[1].size(), 41u);
    for (std::size_t i = 0; i < x.size(); ++i) {
        // The means of the first and last three points lie on the line (the peak is negligible there).
        EXPECT_NEAR(*out.columns[0][i], 2 + 0.1 * x[i], 1e-6);
        EXPECT_NEAR(*out.columns[1][i], gaussian(x[i], 20, 1.5, 4), 1e-6);
    }
}

TEST(AnalysisEngine, FilterNeedsAPositiveCutoff) {
    const std::vector<double> x = range(20);
    const Sheet s(x, x);
    // NaN is neither above nor below zero, so a check for "zero or less" alone would let it
    // through; it has to be refused like the others.
    for (double cutoff : {0.0, -1.0, NaN}) {
        AnalysisParameters p;
        p.cutoff1 = cutoff;
        EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::fftFilter, p); }),
                  AnalysisError::fitFailed("Set a cutoff frequency"));
    }
}

TEST(AnalysisEngine, LowPassKeepsASlowLine) {
    // A straight line is taken out before filtering and given back: a low pass returns it.
    const std::vector<double> x = range(32);
    // The values climb from 1 to 8.75. A Fourier transform treats the data as repeating, so
    // without removing the line first, the jump from 8.75 back to 1 would leave ripples near both
    // ends.
    const Sheet s(x, map(x, [](double v) { return 1 + 0.25 * v; }));
    AnalysisParameters p;
    p.cutoff1 = 0.2;
    const AnalysisOutput out = s.run(AnalysisOp::fftFilter, p);
    ASSERT_EQ(out.columns.size(), 1u);
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(*out.columns[0][i], 1 + 0.25 * x[i], 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Peak search

TEST(AnalysisEngine, FindPeaksGivesFourColumnsPerPeak) {
    const std::vector<double> x = range(121);
    const Sheet s(x, map(x, [](double v) { return gaussian(v, 40, 4, 10) + gaussian(v, 85, 6, 6); }));
    const AnalysisOutput out = s.run(AnalysisOp::findPeaks);
    ASSERT_EQ(out.peaks.size(), 2u);
    ASSERT_EQ(out.columns.size(), 4u);
    // Row k of the four columns describes peak k, in the order position, height, prominence and
    // width. The values are copied from the peak list, so they must agree exactly.
    for (std::size_t k = 0; k < 2; ++k) {
        const Peak& peak = out.peaks[k];
        EXPECT_EQ(out.columns[0][k], peak.x);
        EXPECT_EQ(out.columns[1][k], peak.y);
        EXPECT_EQ(out.columns[2][k], peak.prominence);
        EXPECT_EQ(out.columns[3][k], peak.fwhm);
    }
    // The peaks come in order of x. Both centres fall on samples, so the positions can be compared
    // without a wider tolerance.
    EXPECT_DOUBLE_EQ(out.peaks[0].x, 40);
    EXPECT_DOUBLE_EQ(out.peaks[1].x, 85);
    // Full width at half maximum of a Gaussian: 2·sqrt(2 ln 2)·σ.
    EXPECT_NEAR(out.peaks[0].fwhm, 2.3548200450309493 * 4, 0.5);
    EXPECT_EQ(out.note, "");
    EXPECT_FALSE(out.notes);
    EXPECT_FALSE(out.fit);
}

TEST(AnalysisEngine, FindPeaksHonoursTheRangeAndReportsNoPeaks) {
    const std::vector<double> x = range(121);
    const Sheet s(x, map(x, [](double v) { return gaussian(v, 40, 4, 10) + gaussian(v, 85, 6, 6); }));
    AnalysisParameters p;
    p.limitRange = true;
    // Keeps the peak at 85 and cuts off the higher one at 40. The data then start at 60, hence the
    // index 85 - 60 = 25.
    p.rangeMin = 60;
    p.rangeMax = 120;
    const AnalysisOutput out = s.run(AnalysisOp::findPeaks, p);
    ASSERT_EQ(out.peaks.size(), 1u);
    EXPECT_DOUBLE_EQ(out.peaks[0].x, 85);
    // The peak's index refers to the restricted data.
    EXPECT_EQ(out.peaks[0].index, 25);

    // A steadily rising line has no point higher than both its neighbours. An empty result is
    // reported as an error and not as an output without peaks.
    const Sheet flat(x, map(x, [](double v) { return 2 * v; }));
    EXPECT_EQ(errorOf([&] { flat.run(AnalysisOp::findPeaks); }), AnalysisError::noPeaks());
}

// ---------------------------------------------------------------------------------------------
// Built-in fits

namespace {
// y ≈ 1.04 + 1.99x; references from the textbook formulas of simple regression with t(0.975, 3).
const std::vector<double> kLineX{0, 1, 2, 3, 4};
// The mean of x is 2 and of y 5.02, and the slope is 19.9 / 10 = 1.99, so the intercept is 5.02 -
// 2 * 1.99 = 1.04.
const std::vector<double> kLineY{1.1, 2.9, 5.2, 6.8, 9.1};
}  // namespace

TEST(AnalysisEngine, LinearFitCurveBandsAndResiduals) {
    const Sheet s(kLineX, kLineY);
    AnalysisParameters p;
    p.fitModel = FitModelKind::linear;
    p.confidenceBand = true;
    p.predictionBand = true;
    p.residuals = true;
    const AnalysisOutput out = s.run(AnalysisOp::fit, p);
    // With every option on, the columns are: curve x, curve y, upper and lower confidence band,
    // upper and lower prediction band, data x and residuals. The first six have 500 rows, the last
    // two one row per data point.
    ASSERT_TRUE(out.fit);
    ASSERT_EQ(out.fit->values.size(), 2u);
    EXPECT_NEAR(out.fit->values[0], 1.04, 1e-12);
    EXPECT_NEAR(out.fit->values[1], 1.99, 1e-12);
    EXPECT_EQ(out.notes, out.fit->tableText());
    EXPECT_EQ(out.note, "");

    ASSERT_EQ(out.columns.size(), 8u);
    for (std::size_t c = 0; c < 6; ++c) EXPECT_EQ(out.columns[c].size(), 500u);
    EXPECT_EQ(out.columns[0].front(), 0.0);
    EXPECT_EQ(out.columns[0].back(), 4.0);
    // 500 points make 499 equal steps across the data from 0 to 4.
    EXPECT_NEAR(*out.columns[0][1], 4.0 / 499, 1e-15);
    EXPECT_NEAR(*out.columns[1][0], 1.04, 1e-12);
    EXPECT_NEAR(*out.columns[1][499], 9.0, 1e-12);
    // The squared residuals add up to 0.107, so the scatter is sqrt(0.107 / 3) = 0.1889, and t is
    // 3.1824. At either end of the data the confidence half-width is 3.1824 * 0.1889 * sqrt(1/5 +
    // 4/10) = 0.4656; prediction adds 1 under the root and gives 0.7602.
    const double confidenceEnd = 0.4655517586700468, predictionEnd = 0.7602428383979661;
    EXPECT_NEAR(*out.columns[2][0], 1.04 + confidenceEnd, 1e-9);
    EXPECT_NEAR(*out.columns[3][0], 1.04 - confidenceEnd, 1e-9);
    EXPECT_NEAR(*out.columns[4][499], 9.0 + predictionEnd, 1e-9);
    EXPECT_NEAR(*out.columns[5][499], 9.0 - predictionEnd, 1e-9);

    EXPECT_EQ(out.columns[6], cells(kLineX));
    // Residuals are data minus fit: at x = 1 the fit gives 3.03, so 2.9 leaves -0.13.
    const std::vector<double> residual{0.06, -0.13, 0.18, -0.21, 0.10};
    ASSERT_EQ(out.columns[7].size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(*out.columns[7][i], residual[i], 1e-12);
}

TEST(AnalysisEngine, OnlyTheRequestedBandsAreAppended) {
    const Sheet s(kLineX, kLineY);
    AnalysisParameters p;
    p.fitModel = FitModelKind::linear;
    p.predictionBand = true;
    const AnalysisOutput out = s.run(AnalysisOp::fit, p);
    // Without the confidence band the prediction band moves up to columns 2 and 3, so a column's
    // meaning depends on which options are set.
    ASSERT_EQ(out.columns.size(), 4u);
    EXPECT_NEAR(*out.columns[2][0] - *out.columns[1][0], 0.7602428383979661, 1e-9);
    p.predictionBand = false;
    EXPECT_EQ(s.run(AnalysisOp::fit, p).columns.size(), 2u);
}

TEST(AnalysisEngine, ExtendingALineToTheXAxis) {
    const std::vector<double> x{1, 2, 3, 4, 5};
    const Sheet s(x, map(x, [](double v) { return 2 * v + 4; }));
    AnalysisParameters p;
    p.fitModel = FitModelKind::linear;
    p.extendToXAxis = true;
    AnalysisOutput out = s.run(AnalysisOp::fit, p);
    EXPECT_NEAR(*out.columns[0].front(), -2, 1e-12);
    EXPECT_EQ(out.columns[0].back(), 5.0);
    EXPECT_NEAR(*out.columns[1].front(), 0, 1e-12);

    // A flat line never reaches the axis: the curve covers the data only.
    const Sheet flat(x, {3, 3, 3, 3, 3});
    out = flat.run(AnalysisOp::fit, p);
    EXPECT_EQ(out.columns[0].front(), 1.0);
    EXPECT_EQ(out.columns[0].back(), 5.0);

    // Only the linear model is extended.
    p.fitModel = FitModelKind::polynomial;
    // At order 1 the polynomial is the same straight line, so the different start of the curve can
    // come only from the choice of model.
    p.polyOrder = 1;
    out = s.run(AnalysisOp::fit, p);
    EXPECT_EQ(out.columns[0].front(), 1.0);
}

struct OrderCase {
    std::int64_t asked;
    // One more than the order actually used, because the constant term counts as well.
    std::size_t parameters;
};

class PolynomialOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PolynomialOrder, IsClampedToOneThroughNine) {
    // Fifteen points from -1 to 1 leave enough data for the ten parameters of order 9.
    const std::vector<double> x = range(15, -1, 1.0 / 7);
    const Sheet s(x, map(x, [](double v) { return 1 + v - v * v * v; }));
    AnalysisParameters p;
    p.fitModel = FitModelKind::polynomial;
    p.polyOrder = GetParam().asked;
    const AnalysisOutput out = s.run(AnalysisOp::fit, p);
    ASSERT_TRUE(out.fit);
    EXPECT_EQ(out.fit->values.size(), GetParam().parameters);
}

// 12 is cut to 9 and gives 10 parameters, while 0 and -3 are raised to 1 and give 2. Orders 3 and
// 9 lie within the limits and stay as asked.
INSTANTIATE_TEST_SUITE_P(AnalysisEngine, PolynomialOrder,
                         ::testing::Values(OrderCase{12, 10}, OrderCase{0, 2}, OrderCase{-3, 2}, OrderCase{3, 4},
                                           OrderCase{9, 10}));

// Over years the coefficients of the plain powers of x cancel by many decades when summed; the
// curve, the bands and the residuals of an order-9 fit must still be those of the fit: every band
// point present and around the curve, and the residuals adding up to the fit's own RSS.
TEST(AnalysisEngine, HighOrderPolynomialOverYearsKeepsItsCurveBandsAndResiduals) {
    std::vector<double> x, y;
    for (int i = 0; i < 42; ++i) {
        x.push_back(1970.0 + i);
        // The remainder term runs from -11 to 11, so it adds a scatter of at most 0.08 that looks
        // irregular but is the same in every run.
        y.push_back(14.0 + 0.3 * std::sin(i / 7.0) + 0.01 * i + 0.08 * (((i * 37) % 23) - 11) / 11);
    }
    const Sheet s(x, y);
    AnalysisParameters p;
    p.fitModel = FitModelKind::polynomial;
    p.polyOrder = 9;
    p.confidenceBand = true;
    p.predictionBand = true;
    p.residuals = true;
    const AnalysisOutput out = s.run(AnalysisOp::fit, p);
    ASSERT_TRUE(out.fit);
    ASSERT_EQ(out.columns.size(), 8u);
    for (int i = 0; i < 500; ++i) {
        const double curve = *out.columns[1][i];
        // Checked before the values are read, because a band point that could not be computed
        // would be an empty cell.
        ASSERT_TRUE(out.columns[2][i] && out.columns[3][i] && out.columns[4][i] && out.columns[5][i]) << i;
        EXPECT_GT(*out.columns[2][i], curve) << i;
        EXPECT_LT(*out.columns[3][i], curve) << i;
        // The prediction band has to enclose the confidence band, as it adds the scatter of a
        // single measurement to the uncertainty of the curve.
        EXPECT_GT(*out.columns[4][i], *out.columns[2][i]) << i;
        EXPECT_LT(*out.columns[5][i], *out.columns[3][i]) << i;
        EXPECT_LT(*out.columns[4][i] - curve, 1.0) << i;  // the data scatter by about 0.1
    }
    double rss = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = *out.columns[7][i];
        EXPECT_LT(std::fabs(r), 0.3) << x[i];
        rss += r * r;
    }
    // The tolerance is relative to the sum itself, so the residual column and the fit's own figure
    // must agree to about nine digits.
    EXPECT_NEAR(rss, out.fit->residualSumOfSquares, 1e-9 * out.fit->residualSumOfSquares);
}

TEST(AnalysisEngine, FitFailuresCarryTheCaseName) {
    const std::vector<double> x = range(10);
    const Sheet s(x, map(x, [](double v) { return v * v; }));
    AnalysisParameters p;
    p.fitModel = FitModelKind::linear;
    p.limitRange = true;
    p.rangeMin = 2.5;
    p.rangeMax = 3.5;  // one point left
    // This is the fit's own failure passed on as text, not the notEnoughPoints case of the common
    // check: the full series has ten points and passes that check before the limit is applied.
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::fit, p); }), AnalysisError::fitFailed("notEnoughPoints"));
    p.rangeMax = 4.5;  // two points: too few for a line with a degree of freedom
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::fit, p); }), AnalysisError::fitFailed("notEnoughPoints"));
    p.fitModel = FitModelKind::gaussian;
    p.rangeMax = 5.5;  // three points for four parameters
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::fit, p); }), AnalysisError::fitFailed("notEnoughPoints"));
}

TEST(AnalysisEngine, GaussianFitRecoversItsPeak) {
    const std::vector<double> x = range(61);
    const Sheet s(x, map(x, [](double v) { return 1 + gaussian(v, 31.5, 5, 8); }));
    // No model is set, so the test also relies on the default model being able to follow a peak on
    // a constant offset.
    const AnalysisOutput out = s.run(AnalysisOp::fit);
    ASSERT_TRUE(out.fit);
    ASSERT_EQ(out.columns.size(), 2u);
    // The curve is the fitted model at its 500 x values.
    for (int i : {0, 123, 250, 499}) EXPECT_NEAR(*out.columns[1][i], out.fit->evaluate(*out.columns[0][i]), 1e-12);
    // Point 250 lies at 250 * 60 / 499, about x = 30.06 and close to the peak, where a wrong
    // height or centre would show most. This compares with the true curve, the loop above with the
    // fitted one.
    EXPECT_NEAR(*out.columns[1][250], 1 + gaussian(*out.columns[0][250], 31.5, 5, 8), 1e-6);
}

// ---------------------------------------------------------------------------------------------
// User-model fits

namespace {
// The starting values are strings because they are expressions too. The parameters are listed
// slope first, so values[0] is the slope and values[1] the intercept, the reverse of the built-in
// linear model.
CustomFitFunction lineFunction(std::string formula = "a*x + b") {
    return CustomFitFunction("user.line", "Line", "User", std::move(formula),
                             {FitParameter("a", "1"), FitParameter("b", "0")}, {}, "", false);
}
}  // namespace

TEST(AnalysisEngine, CustomFitWithoutAFunction) {
    const Sheet s(kLineX, kLineY);
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::customFit); }), AnalysisError::fitFailed("No function"));
}

TEST(AnalysisEngine, CustomFitOfALineMatchesRegression) {
    const Sheet s(kLineX, kLineY);
    AnalysisParameters p;
    p.customFunction = lineFunction();
    p.confidenceBand = true;
    p.residuals = true;
    const AnalysisOutput out = s.run(AnalysisOp::customFit, p);
    ASSERT_TRUE(out.fit);
    // Slope and intercept are the regression values of the linear fit, in the order in which the
    // function lists its parameters. The fit works from starting values, and the tolerance is
    // wider than for the built-in line.
    EXPECT_NEAR(out.fit->values[0], 1.99, 1e-7);
    EXPECT_NEAR(out.fit->values[1], 1.04, 1e-7);
    EXPECT_EQ(out.notes, out.fit->tableText());
    // Curve x and y, two confidence bands, then data x and residuals. With no prediction band
    // requested, the residuals are in column 5.
    ASSERT_EQ(out.columns.size(), 6u);
    EXPECT_NEAR(*out.columns[2][0] - *out.columns[1][0], 0.4655517586700468, 1e-6);
    EXPECT_NEAR(*out.columns[5][3], -0.21, 1e-7);
}

TEST(AnalysisEngine, CustomFitWeightsFromErrors) {
    // The outlier at x = 2 has error 0 and so weight 0: the line through the others is exact.
    const Sheet s(cells({0, 1, 2, 3, 4, 5}), cells({1, 3, 50, 7, 9, 11}), cells({1, 1, 0, 1, 2, 1}));
    AnalysisParameters p;
    p.customFunction = lineFunction();
    // An error of 0 must exclude the point; taken as an infinitely exact measurement, it would
    // pull the line through the outlier instead. The other points lie on y = 2x + 1 whatever their
    // weights.
    p.weightByErrors = true;
    const AnalysisOutput weighted = s.run(AnalysisOp::customFit, p);
    ASSERT_TRUE(weighted.fit);
    EXPECT_NEAR(weighted.fit->values[0], 2, 1e-7);
    EXPECT_NEAR(weighted.fit->values[1], 1, 1e-7);

    // Without the option the error column is not read at all.
    p.weightByErrors = false;
    const AnalysisOutput plain = s.run(AnalysisOp::customFit, p);
    // Unweighted, the outlier is 45 above the line and lifts the intercept by about 10.7, well
    // beyond the margin of 1.
    EXPECT_GT(std::fabs(plain.fit->values[1] - 1), 1);
}

TEST(AnalysisEngine, CustomFitWeightedWithoutAnErrorColumnRunsUnweighted) {
    const Sheet s(kLineX, kLineY);
    AnalysisParameters p;
    p.customFunction = lineFunction();
    const AnalysisOutput plain = s.run(AnalysisOp::customFit, p);
    // Weighting is a request, not a requirement: with no error column to read, the result must
    // equal the unweighted fit exactly and no error is raised.
    p.weightByErrors = true;
    const AnalysisOutput weighted = s.run(AnalysisOp::customFit, p);
    EXPECT_EQ(weighted.notes, plain.notes);
    EXPECT_EQ(weighted.columns, plain.columns);
}

TEST(AnalysisEngine, CustomFitFailuresCarryTheirText) {
    const Sheet s(kLineX, kLineY);
    AnalysisParameters p;
    p.customFunction = lineFunction("a*x +");
    std::string expected;
    try {
        // Fits the broken formula directly to obtain the fitter's own message, so the test follows
        // its wording and checks only that the engine passes it on unchanged.
        CustomFitter::fit(*p.customFunction, kLineX, kLineY, std::nullopt, 400);
    } catch (const CustomFitError& e) {
        expected = e.description();
    }
    // Guards against a formula that unexpectedly fits: nothing would be caught and the comparison
    // below would have no message to check.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::customFit, p); }), AnalysisError::fitFailed(expected));

    p.customFunction = lineFunction();
    // The expression is well formed, but the logarithm of 0 is not finite. The message has to name
    // the parameter concerned.
    p.customFunction->parameters[0].initial = "ln(0)";
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::customFit, p); }),
              AnalysisError::fitFailed("The initial value of \u201C"
                                       "a"
                                       "\u201D is not a finite number"));

    p.customFunction = lineFunction("a*x^2 + b*x + c");
    // lineFunction declares only a and b, so the third name in the formula needs its own entry.
    p.customFunction->parameters.push_back(FitParameter("c", "0"));
    p.limitRange = true;
    p.rangeMin = 0;
    p.rangeMax = 2;  // three points, three parameters
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::customFit, p); }),
              AnalysisError::fitFailed("Not enough data points for this many parameters"));
}

// ---------------------------------------------------------------------------------------------
// Spectrum

TEST(AnalysisEngine, SpectrumColumns) {
    const std::vector<double> x = range(64);
    // One period is 8 samples, so the 64 samples hold exactly 8 periods. Without a tapering window
    // the whole wave falls on entry 8, whose frequency is 8 / 64 = 0.125.
    const Sheet s(x, map(x, [](double v) { return std::cos(2 * M_PI * v / 8); }));
    AnalysisParameters p;
    p.fftWindow = FFTWindow::rectangular;
    const AnalysisOutput out = s.run(AnalysisOp::fft, p);
    ASSERT_EQ(out.columns.size(), 2u);
    // 64 samples give 64 / 2 + 1 = 33 frequencies, from 0 up to half the sampling rate, in steps
    // of 1 / 64.
    ASSERT_EQ(out.columns[0].size(), 33u);
    ASSERT_EQ(out.columns[1].size(), 33u);
    EXPECT_DOUBLE_EQ(*out.columns[0][1], 1.0 / 64);
    // The largest amplitude sits at 1/8 cycle per unit of x.
    std::size_t best = 0;
    for (std::size_t k = 0; k < 33; ++k)
        if (*out.columns[1][k] > *out.columns[1][best]) best = k;
    EXPECT_DOUBLE_EQ(*out.columns[0][best], 0.125);
}

TEST(AnalysisEngine, SpectrumNeedsTwoFrequencies) {
    const std::vector<double> x = range(20);
    const Sheet s(x, x);
    AnalysisParameters p;
    p.limitRange = true;
    p.rangeMin = 0;
    p.rangeMax = 2;  // three points: no spectrum
    // The 20 points pass the common check, so this error comes from the spectrum itself after the
    // limit is applied.
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::fft, p); }), AnalysisError::notEnoughPoints());
}

// ---------------------------------------------------------------------------------------------
// Interpolation

struct GridCase {
    const char* name;
    std::vector<double> x;
    // Chooses between a fixed step and a number of points; a step of 0 falls back to the number of
    // points.
    bool useStep;
    double step;
    std::int64_t points;
    // Rows expected in both output columns, which is also the number given in the note.
    std::size_t count;
    // Can fall short of the last data x when the grid goes by step, because the grid must not run
    // past the data.
    double last;
};

class InterpolationGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(InterpolationGrid, CountAndEnds) {
    const GridCase& c = GetParam();
    // Using x as y as well means linear interpolation has to return the grid position itself.
    const Sheet s(c.x, c.x);
    AnalysisParameters p;
    p.interpolation = InterpolationMethod::linear;
    p.useStep = c.useStep;
    p.interpStep = c.step;
    p.interpPoints = c.points;
    const AnalysisOutput out = s.run(AnalysisOp::interpolate, p);
    ASSERT_EQ(out.columns.size(), 2u);
    ASSERT_EQ(out.columns[0].size(), c.count);
    ASSERT_EQ(out.columns[1].size(), c.count);
    EXPECT_EQ(out.columns[0].front(), c.x.front());
    EXPECT_NEAR(*out.columns[0].back(), c.last, 1e-12);
    EXPECT_EQ(out.note, "Interpolation (linear), " + std::to_string(c.count) + " points");
    // y = x: the interpolated values are the grid itself.
    for (std::size_t i : {std::size_t{0}, c.count / 2, c.count - 1})
        EXPECT_NEAR(out.columns[1][i].value_or(NaN), *out.columns[0][i], 1e-9);
}

// Counts below 2 are raised to 2, and both ways of making a grid stop at 1,000,000 points. By
// step, 1.05 / 0.1 leaves room for 10 whole steps, so there are 11 points and the last is 1.0. The
// step of 1e-300 reaches the cap almost without leaving the start, hence its tiny last x.
INSTANTIATE_TEST_SUITE_P(AnalysisEngine, InterpolationGrid,
                         ::testing::Values(GridCase{"onePoint", range(11), false, 0, 1, 2, 10},
                                           GridCase{"zeroPoints", range(11), false, 0, 0, 2, 10},
                                           GridCase{"negativePoints", range(11), false, 0, -4, 2, 10},
                                           GridCase{"capped", range(11), false, 0, 2'000'000, 1'000'000, 10},
                                           GridCase{"byStep", {0, 0.35, 0.7, 1.05}, true, 0.1, 500, 11, 1.0},
                                           GridCase{"stepZeroUsesPoints", {0, 0.35, 0.7, 1.05}, true, 0, 7, 7, 1.05},
                                           GridCase{"stepIgnoredWhenOff", {0, 0.35, 0.7, 1.05}, false, 0.1, 4, 4, 1.05},
                                           GridCase{"tinyStepCapped", range(11), true, 1e-300, 500, 1'000'000,
                                                    1e-300 * 999'999}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnalysisEngine, InterpolationGridByStepIsExact) {
    const Sheet s({0, 0.35, 0.7, 1.05}, {0, 1, 0, 1});
    AnalysisParameters p;
    p.useStep = true;
    p.interpStep = 0.1;
    const AnalysisOutput out = s.run(AnalysisOp::interpolate, p);
    ASSERT_EQ(out.columns[0].size(), 11u);
    // Compared without tolerance, so each position must come from one multiplication. Adding 0.1
    // ten times gives slightly less than 1 and would fail at the last point.
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(*out.columns[0][i], 0.1 * static_cast<double>(i));
}

TEST(AnalysisEngine, InterpolationNeedsAnXSpan) {
    // Three points pass the common check, but all have x = 2, so there is no stretch on which to
    // lay a grid.
    const Sheet same({2, 2, 2}, {1, 2, 3});
    EXPECT_EQ(errorOf([&] { same.run(AnalysisOp::interpolate); }), AnalysisError::notEnoughPoints());
    const Sheet s(range(10), range(10));
    AnalysisParameters p;
    p.limitRange = true;
    // The data end at 9, so this range leaves no points at all and must give the same error as a
    // span of zero.
    p.rangeMin = 20;
    p.rangeMax = 30;
    EXPECT_EQ(errorOf([&] { s.run(AnalysisOp::interpolate, p); }), AnalysisError::notEnoughPoints());
}

}  // namespace analysis_engine_test

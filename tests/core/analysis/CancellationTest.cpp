// Long kernels stop when the work they run for is cancelled: fits and their starting values,
// gridding, triangulation, contour lines, statistics, binning, baselines, formulas, the analysis engine and the
// recalculation each throw TaskControl::Cancelled under a cancelled state, and give their usual
// answer under a running one.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/analysis/AnalysisEngine.hpp"
#include "core/analysis/Contour.hpp"
#include "core/analysis/Correlation.hpp"
#include "core/analysis/Delaunay.hpp"
#include "core/analysis/Gridding.hpp"
#include "core/analysis/Histogram.hpp"
#include "core/analysis/Recalculator.hpp"
#include "core/analysis/ShapiroWilk.hpp"
#include "core/analysis/Statistics.hpp"
#include "core/model/TaskControl.hpp"
#include "core/numerics/Baseline.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/StartingValues.hpp"

namespace cancellation_test {

using namespace lumetrax;

namespace {

constexpr std::size_t points = 10'000;

std::vector<double> xs() {
    std::vector<double> x(points);
    for (std::size_t i = 0; i < points; ++i) x[i] = static_cast<double>(i) / points;
    return x;
}

// A decaying signal with a small deterministic wobble, so that no kernel finds it degenerate.
std::vector<double> ys() {
    std::vector<double> y(points);
    for (std::size_t i = 0; i < points; ++i) {
        const double x = static_cast<double>(i) / points;
        y[i] = 3 * std::exp(-2 * x) + 0.01 * std::sin(37.0 * static_cast<double>(i));
    }
    return y;
}

std::vector<std::optional<double>> cells(const std::vector<double>& values) {
    return {values.begin(), values.end()};
}

// A worksheet of x, y and an automatic formula column reading y, with an edit of y to recalculate.
struct Edit {
    Project old;
    Project edited;
    AnalysisSource source;
};

Edit edit() {
    Edit e;
    Worksheet sheet(Uuid::random(), "Data", "", {});
    const Uuid x = sheet.appendColumn(ColumnRole::x, "", "", Cells(cells(xs())));
    const Uuid y = sheet.appendColumn(ColumnRole::y, "", "", Cells(cells(ys())));
    sheet.appendColumn(ColumnRole::y, "", "", Cells{});
    sheet.columns[2].formula = "col(B) * 2";
    e.source = AnalysisSource(sheet.id, x, y, std::nullopt);
    e.old.worksheets.push_back(sheet);
    sheet.setValue(5, 3, 1);
    e.edited.worksheets.push_back(std::move(sheet));
    return e;
}

struct Kernel {
    const char* name;
    std::function<void()> run;
};

std::vector<Kernel> kernels() {
    return {
        {"levenbergMarquardt",
         [] {
             const auto x = xs(), y = ys();
             const std::vector<double> p0{1, 1};
             Fitter::levenbergMarquardt(
                 x, y, p0, [](double t, std::span<const double> p) { return p[0] * std::exp(-p[1] * t); }, 200);
         }},
        {"gridTimeConstant",
         [] {
             const auto x = xs(), y = ys();
             Fitter::gridTimeConstant(x, y, true);
         }},
        {"inverseDistance",
         [] {
             const auto x = xs(), y = ys();
             Gridder::grid(x, y, y, Gridding::inverseDistance, 20, 20);
         }},
        {"triangulation",
         [] {
             const auto x = xs(), y = ys();
             std::vector<double> shuffledY(y.rbegin(), y.rend());
             Gridder::grid(x, shuffledY, y, Gridding::triangulation, 20, 20);
         }},
        {"contours",
         [] {
             // A 100 × 100 grid of the signal, folded row by row, crossed by nine levels.
             const std::vector<double> y = ys();
             std::vector<double> axis(100);
             for (std::size_t i = 0; i < axis.size(); ++i) axis[i] = static_cast<double>(i);
             std::vector<std::vector<std::optional<double>>> z(100);
             for (std::size_t i = 0; i < z.size(); ++i) {
                 const auto row = y.begin() + static_cast<std::ptrdiff_t>(i * 100);
                 z[i] = cells({row, row + 100});
             }
             Contour::segments(axis, axis, z, Contour::levels(0.4, 3, 9));
         }},
        {"describe", [] { Stats::describe(cells(ys())); }},
        {"correlation", [] { Stats::correlation(cells(xs()), cells(ys()), true); }},
        {"shapiroWilk", [] { Stats::shapiroWilk(ys()); }},
        {"histogram", [] { Histogram::bin(ys()); }},
        {"als", [] { Baseline::als(ys(), 1e5, 0.01, 10); }},
        {"formula", [] { edit().edited.worksheets.front().evaluate("col(B) * 2"); }},
        {"analysisEngine",
         [] {
             const Edit e = edit();
             AnalysisParameters params;
             AnalysisEngine::run(AnalysisOp::smooth, e.edited, e.source, params);
         }},
        {"recalculation",
         [] {
             const Edit e = edit();
             Recalculator::update(e.old, e.edited);
         }},
    };
}

TEST(CancellationTest, cancelledKernelsStopAndRunningOnesFinish) {
    for (const Kernel& kernel : kernels()) {
        SCOPED_TRACE(kernel.name);
        TaskControl::State running;
        {
            TaskControl::Scope scope(running);
            EXPECT_NO_THROW(kernel.run());
        }
        TaskControl::State cancelled;
        cancelled.cancel();
        TaskControl::Scope scope(cancelled);
        EXPECT_THROW(kernel.run(), TaskControl::Cancelled);
    }
}

}  // namespace

}  // namespace cancellation_test

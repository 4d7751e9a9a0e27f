// The mask tool's actions through AppState with its change handling (undo record, recalculation
// check). Targets: toggleMask of 10^5 points of one column under 30 ms ("mask_ms", median), and
// maskedCount of a graph of 10 plots with 10^5 masked rows each under 1 ms ("count_ms", median).
// Baselines in the same run: sorting the 10^5 row numbers by themselves ("mask_ratio": the toggle
// over that irreducible step), and maskedCount of the same graph with 10 masked rows per column
// ("count_ratio": counting must not walk the masks). Each toggle happens in its own turn of the
// event loop and is undone untimed afterwards, so every call sees the same document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

constexpr std::size_t rowCount = 100'000;
constexpr int plotCount = 10;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One worksheet of an X column and ten Y columns of 10^5 rows, each Y column masked at
// `maskedPerColumn` evenly spaced rows, and a graph plotting each Y column.
struct Bench {
    AppState state;
    Uuid sheetID;
    std::vector<Uuid> yIDs;
    Uuid graphID;

    explicit Bench(std::size_t maskedPerColumn) {
        Project project;
        Worksheet sheet(Uuid::random(), "Data", "", {});
        std::vector<std::int64_t> masked;
        const std::size_t step = rowCount / maskedPerColumn;
        for (std::size_t r = 0; r < rowCount && masked.size() < maskedPerColumn; r += step)
            masked.push_back(static_cast<std::int64_t>(r));
        for (int c = 0; c <= plotCount; ++c) {
            std::vector<std::optional<double>> cells(rowCount);
            for (std::size_t r = 0; r < rowCount; ++r) cells[r] = 0.5 * static_cast<double>(r) + c;
            const Uuid id = sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "", "", Cells(std::move(cells)));
            if (c > 0) {
                yIDs.push_back(id);
                sheet.columns.back().masked = masked;
            }
        }
        Graph graph = Graph::placeholder();
        graph.id = Uuid::random();
        for (const Uuid& y : yIDs) {
            PlotSpec plot = PlotSpec::placeholder();
            plot.id = Uuid::random();
            plot.worksheetID = sheet.id;
            plot.xColumnID = sheet.columns.front().id;
            plot.yColumnID = y;
            graph.plots.push_back(plot);
        }
        sheetID = sheet.id;
        graphID = graph.id;
        project.worksheets.push_back(std::move(sheet));
        project.graphs.push_back(std::move(graph));
        state.setProject(std::move(project));
        QCoreApplication::processEvents();
    }
};

// Every row of the first Y column once, in a shuffled order as a rectangle of a scatter gives them.
std::vector<PointRef> allPoints(const Bench& bench) {
    std::vector<PointRef> points;
    points.reserve(rowCount);
    for (std::size_t r = 0; r < rowCount; ++r)
        points.push_back(PointRef{bench.sheetID, bench.yIDs.front(), static_cast<std::int64_t>(r)});
    std::shuffle(points.begin(), points.end(), std::mt19937(7));
    return points;
}

void BM_ToggleMask(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    Bench bench(1);  // one row masked: the toggle masks all 10^5 of the column
    const std::vector<PointRef> points = allPoints(bench);
    std::vector<double> toggleTimes, sortTimes;
    for (auto _ : state) {
        auto start = Clock::now();
        bench.state.toggleMask(points);
        const double toggle = seconds(start);
        if (bench.state.maskedCount(bench.graphID) != static_cast<std::int64_t>(rowCount + plotCount - 1)) std::abort();
        QCoreApplication::processEvents();
        bench.state.undo();
        QCoreApplication::processEvents();

        std::vector<std::int64_t> rows;
        rows.reserve(points.size());
        start = Clock::now();
        for (const PointRef& p : points) rows.push_back(p.row);
        std::sort(rows.begin(), rows.end());
        benchmark::DoNotOptimize(rows.data());
        sortTimes.push_back(seconds(start));

        toggleTimes.push_back(toggle);
        state.SetIterationTime(toggle);
    }
    state.counters["mask_ms"] = median(toggleTimes) * 1e3;
    state.counters["mask_ratio"] = median(toggleTimes) / median(sortTimes);
}
BENCHMARK(BM_ToggleMask)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MaskedCount(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    Bench many(rowCount);
    Bench few(10);
    std::vector<double> manyTimes, fewTimes;
    for (auto _ : state) {
        auto start = Clock::now();
        const std::int64_t manyCount = many.state.maskedCount(many.graphID);
        const double manySeconds = seconds(start);
        start = Clock::now();
        const std::int64_t fewCount = few.state.maskedCount(few.graphID);
        fewTimes.push_back(seconds(start));
        if (manyCount != static_cast<std::int64_t>(rowCount) * plotCount || fewCount != 10 * plotCount) std::abort();
        manyTimes.push_back(manySeconds);
        state.SetIterationTime(manySeconds);
    }
    state.counters["count_ms"] = median(manyTimes) * 1e3;
    state.counters["count_ratio"] = median(manyTimes) / median(fewTimes);
}
BENCHMARK(BM_MaskedCount)->Iterations(1000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// makePlotsCore of 10 Y columns into a new graph, through AppState with its change handling (undo
// record, filing into the active folder, recalculation check), on a worksheet of 10^6 rows.
// Targets: under 5 ms per call ("large_ms", median) and under 2x the same call on a 10-row
// worksheet measured in the same run ("ratio", median over median): plot making must not walk the
// cells. Each call happens in its own turn of the event loop and is undone untimed afterwards, so
// every call sees the same document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

constexpr int yColumnCount = 10;

// A state holding one worksheet (an X column and ten Y columns of `rows` numbers, with units so
// that the titles are worked out) inside an active folder.
struct Bench {
    AppState state;
    Uuid sheetID;
    std::vector<Uuid> yIDs;

    explicit Bench(std::size_t rows) {
        Project project;
        ProjectFolder folder{Uuid::random(), "Runs", std::nullopt};
        project.folders = std::vector<ProjectFolder>{folder};
        Worksheet sheet(Uuid::random(), "Data", "", {});
        for (int c = 0; c <= yColumnCount; ++c) {
            std::vector<std::optional<double>> cells(rows);
            for (std::size_t r = 0; r < rows; ++r) cells[r] = 0.5 * static_cast<double>(r) + c;
            const Uuid id = sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y,
                                               c == 0 ? "Wavenumber" : "Abs " + std::to_string(c),
                                               c == 0 ? "cm-1" : "a.u.", Cells(std::move(cells)));
            if (c > 0) yIDs.push_back(id);
        }
        sheet.folderID = folder.id;
        sheetID = sheet.id;
        project.worksheets.push_back(std::move(sheet));
        state.setProject(std::move(project));
        state.setActiveFolderID(folder.id);
        QCoreApplication::processEvents();
    }

    // One timed call, then (untimed) the turn ends and the graph is undone.
    double call() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        state.makePlotsCore(sheetID, yIDs, PlotKind::lineSymbol, false, std::nullopt);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (state.project().graphs.size() != 1) std::abort();
        QCoreApplication::processEvents();
        state.undo();
        QCoreApplication::processEvents();
        return seconds;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_MakePlotsCore(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    Bench large(1'000'000);
    Bench small(10);
    std::vector<double> largeTimes, smallTimes;
    for (auto _ : state) {
        const double seconds = large.call();
        largeTimes.push_back(seconds);
        smallTimes.push_back(small.call());
        state.SetIterationTime(seconds);
    }
    const double largeMedian = median(largeTimes);
    const double smallMedian = median(smallTimes);
    state.counters["large_ms"] = largeMedian * 1e3;
    state.counters["small_ms"] = smallMedian * 1e3;
    state.counters["ratio"] = largeMedian / smallMedian;
}
BENCHMARK(BM_MakePlotsCore)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// Single-cell writes into a large document through AppState, each in its own turn of the event
// loop, so that each opens an undo step: 50 worksheets of 20 columns x 10^4 rows (1.6 * 10^8 bytes
// of cells), 100 writes. Targets: under 5 ms per write ("write_ms") and under 1 MiB (2^20 bytes)
// of memory growth per undo step ("growthPerStep_MiB"). Baseline in the same run: the least any
// edit of the document costs, a copy of the project plus the one cell written into the copy; the
// write through the state should stay within a small multiple of it. Memory is glibc's count of
// heap bytes in use, mapped blocks included. BM_AppStateEditCell makes the same writes as typed cells.
// BM_AppStateEditWithLongRecalculation types into a column of 4 * 10^6 rows that an automatic
// formula reads: the longest pause of the main event loop during the edit ("pause_ms") and the
// edit's whole time ("edit_ms"). Argument 0 as the application runs it, the recalculation on a
// worker; 1, the recalculation in place on the main thread as before it moved to a worker; 2, the
// same edit without the formula: the pause the edit itself makes (it copies the chunk of the column
// it writes), the least argument 0 can come to.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include "app/state/AppState.hpp"
#include "app/state/Prompter.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"

using namespace lumetrax;

namespace {

constexpr int sheetCount = 50;
constexpr int columnCount = 20;
constexpr std::size_t rowCount = 10'000;
constexpr int writeCount = 100;

Project largeProject() {
    return bench::manySheetsProject(sheetCount, columnCount, rowCount, bench::CellSharing::perColumn);
}

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Target {
    int sheet, column;
    std::int64_t row;
};

Target randomTarget(std::mt19937& rng) {
    return Target{std::uniform_int_distribution<int>(0, sheetCount - 1)(rng),
                  std::uniform_int_distribution<int>(0, columnCount - 1)(rng),
                  std::uniform_int_distribution<std::int64_t>(0, rowCount - 1)(rng)};
}

void BM_AppStateCellWrite(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    AppState app;
    app.setProject(largeProject());
    QCoreApplication::processEvents();
    std::mt19937 rng(7);
    double value = 1;

    using Clock = std::chrono::steady_clock;
    const std::size_t before = heapInUse();
    const std::int64_t versionBefore = app.history().currentVersion();
    const auto start = Clock::now();
    for (auto _ : state) {
        const Target t = randomTarget(rng);
        app.updateProject([&](Project& p) { p.worksheets[t.sheet].setValue(value, t.row, t.column); });
        app.setIsDirty(true);
        QCoreApplication::processEvents();  // the turn ends: the next write opens a new step
        value += 1;
    }
    const double writeSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::size_t after = heapInUse();

    const double steps = static_cast<double>(app.history().currentVersion() - versionBefore);
    const double growth = after > before ? static_cast<double>(after - before) : 0.0;
    state.counters["steps"] = steps;
    state.counters["growthPerStep_MiB"] = growth / steps / (1024.0 * 1024.0);
    state.counters["write_ms"] = writeSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["undoDepth"] = static_cast<double>(app.history().undoStack().size());
}
BENCHMARK(BM_AppStateCellWrite)->Iterations(writeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same writes typed into the worksheet grid: AppState::editCell with the number's text, one
// step each. Target: under 5 ms per edit ("edit_ms").
void BM_AppStateEditCell(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    AppState app;
    app.setProject(largeProject());
    QCoreApplication::processEvents();
    std::vector<Uuid> sheets;
    for (const Worksheet& w : app.project().worksheets) sheets.push_back(w.id);
    std::mt19937 rng(7);
    double value = 1;

    using Clock = std::chrono::steady_clock;
    const std::int64_t versionBefore = app.history().currentVersion();
    const auto start = Clock::now();
    for (auto _ : state) {
        const Target t = randomTarget(rng);
        // Grid rows 0 to 2 are the column's names; data row r is grid row r + 3.
        app.editCell(sheets[static_cast<std::size_t>(t.sheet)], t.row + 3, t.column, QString::number(value + 0.5));
        QCoreApplication::processEvents();
        value += 1;
    }
    const double editSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["steps"] = static_cast<double>(app.history().currentVersion() - versionBefore);
    state.counters["edit_ms"] = editSeconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppStateEditCell)->Iterations(writeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// A typed value in one worksheet of 20 columns x 10^6 rows against the same edit in 20 x 100 rows,
// both in one run: each edit writes a random cell of a random column in its own step. The edit
// touches only the written column's changed storage, so the ratio ("ratio", target at most 2) stays
// near 1 and each undo step keeps far less than a column ("growthPerStep_MiB", a column is 15.3 MiB).
// An edit takes microseconds, less than one time slice of a busy machine: "edit_ms" is the median
// edit, so that the few edits a preemption lands in do not decide the ratio. The small sheet's
// edits are made by the large case itself, after its own, so that the ratio stands in any run.
struct EditRun {
    double medianMs = 0;
    double steps = 0;
    double growthPerStepMiB = 0;
};

// Typed values into random cells of one worksheet of 20 columns x `rows`, each in its own step;
// `loop` makes the edit it is given as often as it likes (the benchmark's loop, or a count).
template <typename Loop>
EditRun editRandomCells(std::size_t rows, Loop&& loop) {
    constexpr int columns = 20;
    AppState app;
    app.setProject(bench::manySheetsProject(1, columns, rows, bench::CellSharing::shared));
    QCoreApplication::processEvents();
    const Uuid id = app.project().worksheets.front().id;
    std::mt19937 rng(7);
    double value = 1;

    using Clock = std::chrono::steady_clock;
    const std::size_t before = heapInUse();
    const std::int64_t versionBefore = app.history().currentVersion();
    std::vector<double> times;
    loop([&] {
        const auto row = std::uniform_int_distribution<std::int64_t>(0, static_cast<std::int64_t>(rows) - 1)(rng);
        const int column = std::uniform_int_distribution<int>(0, columns - 1)(rng);
        const auto start = Clock::now();
        app.editCell(id, row + 3, column, QString::number(value + 0.5));
        QCoreApplication::processEvents();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        value += 1;
    });
    const std::size_t after = heapInUse();
    EditRun run;
    run.steps = static_cast<double>(app.history().currentVersion() - versionBefore);
    run.growthPerStepMiB = (after > before ? static_cast<double>(after - before) : 0.0) / run.steps / (1024.0 * 1024.0);
    std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2), times.end());
    run.medianMs = times[times.size() / 2] * 1e3;
    return run;
}

void BM_AppStateEditCellRows(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    const auto rows = static_cast<std::size_t>(state.range(0));
    const EditRun run = editRandomCells(rows, [&state](auto&& edit) {
        for (auto _ : state) edit();
    });
    state.counters["edit_ms"] = run.medianMs;
    state.counters["steps"] = run.steps;
    state.counters["growthPerStep_MiB"] = run.growthPerStepMiB;
    if (rows >= 1000) {
        const EditRun small = editRandomCells(100, [&state](auto&& edit) {
            for (benchmark::IterationCount k = 0; k < state.iterations(); ++k) edit();
        });
        state.counters["small_edit_ms"] = small.medianMs;
        state.counters["ratio"] = run.medianMs / small.medianMs;
    }
}
BENCHMARK(BM_AppStateEditCellRows)->Arg(100)->Arg(1'000'000)->Iterations(writeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the copy every edit makes and the one cell written into it, without the state.
void BM_ProjectCopyAndCellWrite(benchmark::State& state) {
    const Project project = largeProject();
    std::mt19937 rng(7);
    double value = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const Target t = randomTarget(rng);
        Project copy = project;
        copy.worksheets[t.sheet].setValue(value, t.row, t.column);
        benchmark::DoNotOptimize(copy);
        value += 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["write_ms"] = seconds * 1e3 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ProjectCopyAndCellWrite)->Iterations(writeCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AppStateEditWithLongRecalculation(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    constexpr std::int64_t formulaRows = 4'000'000;
    AppState app;
    auto prompter = std::make_unique<bench::BenchPrompter>();
    prompter->inPlace = state.range(0) == 1;
    app.setPrompter(std::move(prompter));
    Project project;
    Worksheet sheet(Uuid::random(), "Book1", "", {});
    std::vector<std::optional<double>> cells(formulaRows);
    for (std::int64_t r = 0; r < formulaRows; ++r) cells[static_cast<std::size_t>(r)] = 0.5 * static_cast<double>(r);
    sheet.appendColumn(ColumnRole::x, "", "", Cells(std::move(cells)));
    sheet.appendColumn(ColumnRole::y, "", "", Cells{});
    if (state.range(0) != 2) sheet.columns[1].formula = "col(A) * 2 + 1";
    const Uuid sheetID = sheet.id;
    project.worksheets.push_back(std::move(sheet));
    app.setProject(std::move(project));
    QCoreApplication::processEvents();
    std::mt19937 rng(7);

    double pause = 0;
    double edits = 0;
    double value = 1;
    for (auto _ : state) {
        const std::int64_t row = std::uniform_int_distribution<std::int64_t>(0, formulaRows - 1)(rng);
        // The longest gap between ticks of a 1 ms timer while the edit runs.
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start();
        clock.start();
        app.editCell(sheetID, row + 3, 0, QString::number(value += 1));
        const qint64 end = clock.nsecsElapsed();
        longest = std::max(longest, end - last);
        tick.stop();
        pause = std::max(pause, static_cast<double>(longest) / 1e6);
        edits += static_cast<double>(end) / 1e6;
        QCoreApplication::processEvents();
    }
    if ((state.range(0) != 2 && app.project().worksheets.front().value(0, 1) != 1.0) ||
        app.history().undoStack().empty())
        state.SkipWithError("the formula column was not recalculated");
    state.counters["pause_ms"] = pause;
    state.counters["edit_ms"] = edits / static_cast<double>(state.iterations());
}
BENCHMARK(BM_AppStateEditWithLongRecalculation)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// runAnalysis smoothing a 10^6-row column in a project of 50 worksheets x 20 columns x 10^5 rows,
// against AnalysisEngine::run of the same smoothing measured in the same run. Target: the time
// outside the engine (result placement, the change handling of each write with its undo record
// and recalculation check, the stored record) under 25 % of the engine's own time ("outside",
// the median over iterations of (run - engine) / engine, the two timed back to back). Each run happens in its own turn
// of the event loop and is undone untimed afterwards, so every run sees the same document.
//
// The 1000 columns of the large worksheets share one cell buffer, as columns do between the
// snapshots of an edited project: the document is as large as the target says while the process
// stays within the memory a shared machine offers (10^8 separate cells would take 1.6 GB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "core/analysis/AnalysisEngine.hpp"

using namespace lumetrax;

namespace {

Cells ramp(std::size_t rows, double (*f)(double)) {
    std::vector<std::optional<double>> cells(rows);
    for (std::size_t r = 0; r < rows; ++r) cells[r] = f(static_cast<double>(r));
    return Cells(std::move(cells));
}

struct Bench {
    AppState state;
    DataSource source;
    AnalysisParameters params;

    Bench() {
        Project project;
        const Cells shared = ramp(100'000, [](double r) { return std::sin(r * 1e-3); });
        for (int w = 0; w < 50; ++w) {
            Worksheet sheet(Uuid::random(), "Book" + std::to_string(w + 1), "", {});
            for (int c = 0; c < 20; ++c)
                sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "Column " + std::to_string(c), "", shared);
            project.worksheets.push_back(std::move(sheet));
        }
        Worksheet big(Uuid::random(), "Signal", "", {});
        const Uuid x = big.appendColumn(ColumnRole::x, "Time", "s", ramp(1'000'000, [](double r) { return r * 1e-3; }));
        const Uuid y =
            big.appendColumn(ColumnRole::y, "Voltage", "mV",
                             ramp(1'000'000, [](double r) { return std::sin(r * 1e-3) + 0.01 * std::cos(r); }));
        source = DataSource{big.id,      y, x, std::nullopt, std::nullopt, QStringLiteral("Signal \u25b8 B: Voltage"),
                            std::nullopt};
        project.worksheets.push_back(std::move(big));
        state.setProject(std::move(project));
        QCoreApplication::processEvents();
    }

    double engine() {
        using Clock = std::chrono::steady_clock;
        const AnalysisSource input(source.worksheetID, source.xColumnID, source.yColumnID);
        const auto start = Clock::now();
        const AnalysisOutput output = AnalysisEngine::run(AnalysisOp::smooth, state.project(), input, params);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        benchmark::DoNotOptimize(output.columns.data());
        return seconds;
    }

    double run() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto result = state.runAnalysis(AnalysisOp::smooth, source, params, false, true);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!result || !state.project().operations) std::abort();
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

void BM_RunAnalysisSmooth(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    Bench bench;
    std::vector<double> engineTimes, runTimes, ratios;
    bool engineFirst = true;
    for (auto _ : state) {
        // Alternating the order keeps the allocator's state from favouring either measurement.
        double engine = 0;
        double run = 0;
        if (engineFirst) {
            engine = bench.engine();
            run = bench.run();
        } else {
            run = bench.run();
            engine = bench.engine();
        }
        engineFirst = !engineFirst;
        engineTimes.push_back(engine);
        runTimes.push_back(run);
        ratios.push_back((run - engine) / engine);
        state.SetIterationTime(run);
    }
    state.counters["engine_ms"] = median(engineTimes) * 1e3;
    state.counters["run_ms"] = median(runTimes) * 1e3;
    state.counters["outside"] = median(ratios);
}
BENCHMARK(BM_RunAnalysisSmooth)->Iterations(31)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The rank-correlation matrix of 30 columns × 10^5 rows through AppState::runStats, against the
// same two tables built from every ordered pair computed on its own (Stats::correlation per pair,
// each ranking both of its columns), measured in the same run. Target: "ratio" (runStats over the
// per-pair baseline, median over median) below 0.6. The tables of both are compared once, so a
// faster path that changed a single cell would abort the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/analysis/Correlation.hpp"
#include "core/numerics/StatsFormat.hpp"

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

constexpr int columnCount = 30;
constexpr std::size_t rowCount = 100'000;

struct Bench {
    AppState state;
    Uuid sheetID;
    std::vector<Uuid> ids;

    Bench() {
        state.setLanguage(AppLanguage::en);
        std::mt19937_64 random(2026);
        std::normal_distribution<double> noise;
        Worksheet sheet(Uuid::random(), "Data", "", {});
        std::vector<double> common(rowCount);
        for (double& v : common) v = noise(random);
        for (int c = 0; c < columnCount; ++c) {
            std::vector<std::optional<double>> cells(rowCount);
            // Correlated columns, rounded so that ties occur.
            for (std::size_t r = 0; r < rowCount; ++r)
                cells[r] = std::round((common[r] * (c % 5) + noise(random)) * 1000) / 1000;
            ids.push_back(sheet.appendColumn(ColumnRole::y, "c" + std::to_string(c), "", Cells(std::move(cells))));
        }
        sheetID = sheet.id;
        Project project;
        project.worksheets.push_back(std::move(sheet));
        state.setProject(std::move(project));
        QCoreApplication::processEvents();
    }

    std::vector<StatTable> viaRunStats() const {
        StatsOptions options;
        options.spearman = true;
        auto tables = state.runStats(StatsKind::correlation, sheetID, ids, options);
        if (!tables) std::abort();
        return *tables;
    }

    // The two tables with every ordered pair computed on its own.
    std::vector<StatTable> everyPair() const {
        const Worksheet& sheet = *state.project().worksheet(sheetID);
        std::vector<std::string> header{""};
        for (const Column& c : sheet.columns) header.push_back(c.legendText());
        StatTable r{"Correlation (Spearman ρ)", header, {}};
        StatTable p{"Two-tailed p values", header, {}};
        for (const Column& a : sheet.columns) {
            std::vector<std::string> rowR{a.legendText()}, rowP{a.legendText()};
            for (const Column& b : sheet.columns) {
                const auto result = Stats::correlation(a.values.vector(), b.values.vector(), true);
                rowR.push_back(result ? Stats::fmt(result->r) : "—");
                rowP.push_back(result ? Stats::pFmt(result->p) : "—");
            }
            r.rows.push_back(std::move(rowR));
            p.rows.push_back(std::move(rowP));
        }
        return {r, p};
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class F>
double timed(F&& f) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SpearmanMatrix(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    static Bench bench;
    static const bool same = [] {
        const auto a = bench.viaRunStats();
        const auto b = bench.everyPair();
        return a.size() == 2 && a[0].rows == b[0].rows && a[1].rows == b[1].rows && a[0].title == b[0].title;
    }();
    if (!same) std::abort();
    std::vector<double> runStatsTimes, pairTimes;
    for (auto _ : state) {
        const double seconds = timed([] { return bench.viaRunStats(); });
        runStatsTimes.push_back(seconds);
        pairTimes.push_back(timed([] { return bench.everyPair(); }));
        state.SetIterationTime(seconds);
    }
    state.counters["runStats_ms"] = median(runStatsTimes) * 1e3;
    state.counters["everyPair_ms"] = median(pairTimes) * 1e3;
    state.counters["ratio"] = median(runStatsTimes) / median(pairTimes);
}
BENCHMARK(BM_SpearmanMatrix)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

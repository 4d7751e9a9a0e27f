// The actions that derive new worksheets from one: xyzToMatrix of 10^5 points to a 200 x 200 heat
// map per gridding method, against Gridder::grid of the same points alone, timed back to back in
// the same run (target: the action under 1.2 x the gridder; counter "ratio", the median of
// action / gridder), and makeHistogram of a 10^6-value column with its normal curve (target under
// 100 ms). The regular method takes a 200 x 200 lattice (4 x 10^4 distinct points: a regular grid
// of 200 x 200 nodes has no more). Each action is undone untimed, so every run sees the same
// document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

Cells cells(const std::vector<double>& values) {
    return Cells(std::vector<std::optional<double>>(values.begin(), values.end()));
}

struct Points {
    std::vector<double> x, y, z;
};

Points points(Gridding method) {
    Points p;
    if (method == Gridding::regular) {
        for (int i = 0; i < 200; ++i)
            for (int j = 0; j < 200; ++j) {
                p.x.push_back(i);
                p.y.push_back(j);
                p.z.push_back(std::sin(0.05 * i) * std::cos(0.03 * j));
            }
        return p;
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0, 10);
    for (int k = 0; k < 100'000; ++k) {
        const double x = unit(random), y = unit(random);
        p.x.push_back(x);
        p.y.push_back(y);
        p.z.push_back(std::sin(x) * std::cos(y));
    }
    return p;
}

double seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void BM_XYZToMatrixHeatmap(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    const auto method = static_cast<Gridding>(state.range(0));
    const Points p = points(method);
    AppState app;
    Project project;
    Worksheet sheet(Uuid::random(), "XYZ", "", {});
    const Uuid x = sheet.appendColumn(ColumnRole::x, "x", "", cells(p.x));
    const Uuid y = sheet.appendColumn(ColumnRole::y, "y", "", cells(p.y));
    const Uuid z = sheet.appendColumn(ColumnRole::y, "z", "", cells(p.z));
    const Uuid sheetID = sheet.id;
    project.worksheets.push_back(std::move(sheet));
    app.setProject(std::move(project));
    QCoreApplication::processEvents();

    std::vector<double> ratios;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const Grid grid = Gridder::grid(p.x, p.y, p.z, method, 200, 200);
        benchmark::DoNotOptimize(grid);
        const double gridder = seconds(start);
        start = std::chrono::steady_clock::now();
        const auto made = app.xyzToMatrix(sheetID, x, y, z, method, 200, 200, PlotKind::heatmap);
        const double action = seconds(start);
        if (!made || app.project().graphs.size() != 1) state.SkipWithError("no heat map");
        state.SetIterationTime(action);
        ratios.push_back(action / gridder);
        QCoreApplication::processEvents();
        app.undo();
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) state.counters["ratio"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_XYZToMatrixHeatmap)
    ->ArgName("method")
    ->Arg(static_cast<int>(Gridding::regular))
    ->Arg(static_cast<int>(Gridding::binAverage))
    ->Arg(static_cast<int>(Gridding::inverseDistance))
    ->Arg(static_cast<int>(Gridding::triangulation))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_MakeHistogram(benchmark::State& state) {
    bench::ensureApplication<QCoreApplication>();
    std::mt19937_64 random(11);
    std::normal_distribution<double> normal(5, 2);
    std::vector<double> values(1'000'000);
    for (double& v : values) v = normal(random);
    AppState app;
    Project project;
    Worksheet sheet(Uuid::random(), "Data", "", {});
    const Uuid column = sheet.appendColumn(ColumnRole::y, "Size", "", cells(values));
    const Uuid sheetID = sheet.id;
    project.worksheets.push_back(std::move(sheet));
    app.setProject(std::move(project));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        app.makeHistogram(sheetID, column, std::nullopt, Histogram::Distribution::normal);
        state.PauseTiming();
        if (app.project().graphs.size() != 1) state.SkipWithError("no histogram");
        QCoreApplication::processEvents();
        app.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MakeHistogram)->Unit(benchmark::kMillisecond);

}  // namespace

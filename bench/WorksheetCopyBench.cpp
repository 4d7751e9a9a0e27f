// Copying a worksheet must not copy its cells: 10 columns of 10^6 rows against a baseline of
// copying the same sheet's column headers only.
#include <benchmark/benchmark.h>

#include "core/model/Worksheet.hpp"

using namespace lumetrax;

static Worksheet bigSheet(std::size_t rows) {
    Worksheet w(Uuid::random(), "Big", "", {});
    for (int c = 0; c < 10; ++c) {
        std::vector<std::optional<double>> cells(rows);
        for (std::size_t r = 0; r < rows; ++r) cells[r] = static_cast<double>(r) * 0.5 + c;
        w.appendColumn(ColumnRole::y, "col", "", Cells(std::move(cells)));
    }
    return w;
}

static void BM_CopyWorksheet10x1e6(benchmark::State& state) {
    const Worksheet sheet = bigSheet(1'000'000);
    for (auto _ : state) {
        Worksheet copy = sheet;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["perColumn_ns"] = benchmark::Counter(10, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyWorksheet10x1e6);

// Baseline: the same sheet without cells.
static void BM_CopyWorksheetNoCells(benchmark::State& state) {
    const Worksheet sheet = bigSheet(0);
    for (auto _ : state) {
        Worksheet copy = sheet;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_CopyWorksheetNoCells);

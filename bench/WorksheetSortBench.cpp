// Sorting a sheet of 4 columns by a numeric key (with empty cells and a mask) and by a text key of
// numbered sample names, at 10^5 and 10^6 rows, beside a bare std::sort of the same keys as
// doubles in the same run: time must grow as n log n from one size to the next (an index sort plus
// one copy per column), never quadratically. The process keeps freed memory as the application
// does (HeapPolicy::apply at start): without it each sort of 10^6 rows maps some 100 MB of fresh
// pages, whose first touch, not the sort, is then most of the time measured, and the 10^5 rows,
// whose lists the allocator keeps anyway, are timed warm beside them. bench/peers/peers.py re-creates sheet() bit for bit to time pandas'
// sort_values on the same rows: change the two together.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "core/model/HeapPolicy.hpp"
#include "core/model/Worksheet.hpp"

using namespace lumetrax;

namespace {

const bool heapPolicyApplied = (HeapPolicy::apply(), true);

const Worksheet& sheet(std::size_t rowCount) {
    static std::map<std::size_t, Worksheet> sheets;
    auto found = sheets.find(rowCount);
    if (found != sheets.end()) return found->second;
    const Worksheet w = [rowCount] {
        std::mt19937_64 rng(7);
        std::uniform_real_distribution<double> u(-1e3, 1e3);
        Worksheet s = Worksheet::empty("Big");
        std::vector<std::optional<double>> key(rowCount), other(rowCount);
        std::vector<std::optional<std::string>> names(rowCount);
        std::vector<std::int64_t> masked;
        for (std::size_t r = 0; r < rowCount; ++r) {
            // Few distinct values, so that ties (and stability) matter.
            if (r % 50 != 3) key[r] = std::round(u(rng));
            other[r] = static_cast<double>(r);
            std::string name = "Sample ";
            name += std::to_string(rng() % 100000);
            names[r] = std::move(name);
            if (r % 1000 == 0) masked.push_back(static_cast<std::int64_t>(r));
        }
        s.columns[0].values = Cells(std::move(key));
        s.columns[0].masked = std::move(masked);
        s.columns[1].values = Cells(other);
        s.appendColumn(ColumnRole::y, "", "", Cells(std::move(other)));
        s.appendColumn(ColumnRole::label, "", "", Cells{});
        s.columns[3].texts = TextCells(std::move(names));
        return s;
    }();
    return sheets.emplace(rowCount, w).first->second;
}

std::size_t rows(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

void BM_SortByNumbers1e6(benchmark::State& state) {
    const Worksheet& w = sheet(rows(state));
    for (auto _ : state) {
        Worksheet sorted = w.sorted(0, false);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortByNumbers1e6)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_SortByTexts1e6(benchmark::State& state) {
    const Worksheet& w = sheet(rows(state));
    for (auto _ : state) {
        Worksheet sorted = w.sorted(3, true);
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortByTexts1e6)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Baseline: the key column's numbers alone, sorted as plain doubles.
void BM_BareSortOfKeys1e6(benchmark::State& state) {
    std::vector<double> keys;
    for (const auto& cell : sheet(rows(state)).columns[0].values)
        if (cell) keys.push_back(*cell);
    for (auto _ : state) {
        std::vector<double> copy = keys;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_BareSortOfKeys1e6)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

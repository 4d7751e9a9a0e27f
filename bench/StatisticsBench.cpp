// Descriptive statistics of 10^6 and 10^7 values, a histogram of 10^7 values, Welch's t test of
// two samples of 10^6 and the Pearson correlation of 10^6 pairs, each against a plain summing pass
// over the same values as the baseline.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "core/analysis/Correlation.hpp"
#include "core/analysis/Histogram.hpp"
#include "core/analysis/Statistics.hpp"

using namespace lumetrax;

namespace {

// The generator is seeded afresh on every call, so equal n and seed give the same values: the
// describe, histogram and baseline runs of one size all read identical data.
std::vector<double> normalValues(std::size_t n, std::uint64_t seed = 11) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> d(50, 12);
    std::vector<double> v(n);
    for (double& x : v) x = d(rng);
    return v;
}

}  // namespace

static void BM_Describe1M(benchmark::State& state) {
    const auto values = normalValues(1'000'000);
    // Built outside the timed loop, so the copy into optionals is not measured. Every cell holds a
    // number, so no run meets an empty one.
    const std::vector<std::optional<double>> cells(values.begin(), values.end());
    for (auto _ : state) {
        auto d = Stats::describe(cells);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Describe1M)->Unit(benchmark::kMillisecond);

static void BM_Describe10M(benchmark::State& state) {
    const auto values = normalValues(10'000'000);
    const std::vector<std::optional<double>> cells(values.begin(), values.end());
    for (auto _ : state) {
        auto d = Stats::describe(cells);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_Describe10M)->Unit(benchmark::kMillisecond);

static void BM_WelchT1M(benchmark::State& state) {
    // Different seeds keep the samples independent; with one seed both would be identical and the
    // difference of their means exactly 0.
    const auto a = normalValues(1'000'000, 1), b = normalValues(1'000'000, 2);
    for (auto _ : state) {
        auto t = Stats::twoSampleT(a, b, false);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_WelchT1M)->Unit(benchmark::kMillisecond);

static void BM_Pearson1M(benchmark::State& state) {
    const auto a = normalValues(1'000'000, 3), b = normalValues(1'000'000, 4);
    const std::vector<std::optional<double>> x(a.begin(), a.end()), y(b.begin(), b.end());
    for (auto _ : state) {
        // The last argument selects Pearson on the raw values; true would rank both columns first,
        // for Spearman.
        auto r = Stats::correlation(x, y, false);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_Pearson1M)->Unit(benchmark::kMillisecond);

static void BM_Histogram10M(benchmark::State& state) {
    const auto values = normalValues(10'000'000);
    for (auto _ : state) {
        auto b = Histogram::bin(values);
        // Handing over the pointer to the counts keeps the compiler from discarding the binning as
        // unused.
        benchmark::DoNotOptimize(b.counts.data());
    }
}
BENCHMARK(BM_Histogram10M)->Unit(benchmark::kMillisecond);

static void BM_SumBaseline(benchmark::State& state) {
    const auto values = normalValues(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        double sum = 0;
        for (double x : values) sum += x;
        benchmark::DoNotOptimize(sum);
    }
}
// The sizes match the benchmarks above. The t test and the correlation read two samples, 2 × 10^6
// values, so their floor is about twice the 10^6 time.
BENCHMARK(BM_SumBaseline)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

// Analysis-of-variance and normality benchmarks: one-way ANOVA with Tukey comparisons over 30
// groups of 1000 values, one-way ANOVA of three groups of 10^6 values (sums of squares and Levene's
// medians dominate), two-way 10 × 10 with interaction on 10^4 and 10^6 rows, Shapiro–Wilk on 5000
// values (targets: under 1 s each), against a baseline of one sort of the same values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/analysis/Anova.hpp"
#include "core/analysis/ShapiroWilk.hpp"
#include "core/analysis/TwoWayAnova.hpp"

using namespace lumetrax;

// Roughly normal values (sums of three uniforms from a fixed generator).
static std::vector<double> sample(std::size_t n, std::uint64_t seed) {
    std::vector<double> v(n);
    std::uint64_t state = seed;
    auto next = [&] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) * 0x1p-53;
    };
    for (double& x : v) x = next() + next() + next();
    return v;
}

// Group size 1000 leaves 29970 error degrees of freedom (the infinite-dof branch of the studentized
// range); size 100 takes the full double quadrature for every pair.
static void BM_OneWayAnovaTukey(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::vector<double>> groups;
    for (std::uint64_t g = 0; g < 30; ++g) {
        auto values = sample(size, g + 1);
        for (double& x : values) x += 0.01 * static_cast<double>(g);
        groups.push_back(std::move(values));
    }
    for (auto _ : state) {
        auto result = Stats::oneWayAnova(groups);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_OneWayAnovaTukey)->Arg(1000)->Arg(100)->Unit(benchmark::kMillisecond);

static void BM_OneWayAnovaLarge(benchmark::State& state) {
    std::vector<std::vector<double>> groups;
    for (std::uint64_t g = 0; g < 3; ++g) {
        auto values = sample(1'000'000, g + 1);
        for (double& x : values) x += 1e6 + 0.01 * static_cast<double>(g);
        groups.push_back(std::move(values));
    }
    for (auto _ : state) {
        auto result = Stats::oneWayAnova(groups);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_OneWayAnovaLarge)->Unit(benchmark::kMillisecond);

static void BM_TwoWayAnovaInteraction(benchmark::State& state) {
    const std::vector<double> noise = sample(static_cast<std::size_t>(state.range(0)), 42);
    std::vector<std::string> a, b;
    std::vector<double> y;
    for (std::size_t r = 0; r < noise.size(); ++r) {
        std::size_t i = (r * 7) % 10, j = (r * 3 + r / 10) % 10;
        a.push_back({'A', static_cast<char>('0' + i)});
        b.push_back({'B', static_cast<char>('0' + j)});
        y.push_back(noise[r] + 0.1 * static_cast<double>(i) - 0.05 * static_cast<double>(j));
    }
    for (auto _ : state) {
        auto result = Stats::twoWayAnova(a, b, y, true);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_TwoWayAnovaInteraction)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

static void BM_ShapiroWilk(benchmark::State& state) {
    const std::vector<double> values = sample(5000, 7);
    for (auto _ : state) {
        auto result = Stats::shapiroWilk(values);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ShapiroWilk)->Unit(benchmark::kMillisecond);

// Baseline: sorting the 30 000 values of the one-way case.
static void BM_SortBaseline(benchmark::State& state) {
    const std::vector<double> values = sample(30'000, 1);
    for (auto _ : state) {
        std::vector<double> copy = values;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortBaseline)->Unit(benchmark::kMillisecond);

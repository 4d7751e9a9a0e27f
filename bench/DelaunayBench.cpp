// Triangulation of 10^4, 10^5 and 10^6 uniformly random points. Near n log n growth shows as a
// roughly constant time per point (the perPoint counter); the baseline is sorting the same
// number of coordinates, which grows as n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include "core/analysis/Delaunay.hpp"

using namespace lumetrax;

namespace {

std::vector<double> uniform(std::size_t n, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> v(n);
    for (auto& e : v) e = u(rng);
    return v;
}

}  // namespace

static void BM_Triangulate(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto x = uniform(n, 1), y = uniform(n, 2);
    for (auto _ : state) {
        Delaunay d(x, y);
        benchmark::DoNotOptimize(d.triangles.data());
    }
    state.counters["perPoint"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Triangulate)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Baseline: sorting the x coordinates of the same set.
static void BM_SortBaseline(benchmark::State& state) {
    const auto x = uniform(static_cast<std::size_t>(state.range(0)), 1);
    for (auto _ : state) {
        auto copy = x;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortBaseline)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

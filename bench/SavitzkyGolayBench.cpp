// Savitzky-Golay smoothing of 10^6 points (window 11, order 2 and window 101, order 3; targets
// 50 ms and 200 ms), against a baseline of the moving average of the same window over the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/numerics/Numerics.hpp"

using namespace lumetrax;

static std::vector<double> noisySignal(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = std::sin(0.001 * static_cast<double>(i)) + 0.01 * static_cast<double>((i * 7919) % 101);
    return v;
}

static void BM_SavitzkyGolay(benchmark::State& state) {
    const std::vector<double> values = noisySignal(1'000'000);
    const int window = static_cast<int>(state.range(0)), order = static_cast<int>(state.range(1));
    for (auto _ : state) {
        auto smoothed = Numerics::savitzkyGolay(values, window, order);
        benchmark::DoNotOptimize(smoothed.data());
    }
}
BENCHMARK(BM_SavitzkyGolay)->Args({11, 2})->Args({101, 3})->Unit(benchmark::kMillisecond);

// Baseline: one pass of prefix sums over the same million points.
static void BM_MovingAverageBaseline(benchmark::State& state) {
    const std::vector<double> values = noisySignal(1'000'000);
    for (auto _ : state) {
        auto smoothed = Numerics::movingAverage(values, 11);
        benchmark::DoNotOptimize(smoothed.data());
    }
}
BENCHMARK(BM_MovingAverageBaseline)->Unit(benchmark::kMillisecond);

// Asymmetric least-squares baseline of 10^6 points (target: under 200 ms), against a baseline of the
// prefix-sum moving average over the same data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/numerics/Baseline.hpp"
#include "core/numerics/Numerics.hpp"

using namespace lumetrax;

static std::vector<double> spectrum(std::size_t n) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Position as a fraction of the length, so the curve keeps its shape for any n: with 10^6
        // points the peak is centred on point 400,000 and its sigma spans 10,000 points.
        double t = static_cast<double>(i) / static_cast<double>(n);
        v[i] = 1 + 0.5 * t + 0.3 * std::sin(3 * t) + 5 * std::exp(-0.5 * std::pow((t - 0.4) / 0.01, 2)) +
               0.01 * static_cast<double>((i * 7919) % 101);
    }
    return v;
}

static void BM_AsymmetricLeastSquares(benchmark::State& state) {
    const std::vector<double> y = spectrum(1'000'000);
    for (auto _ : state) {
        auto z = Baseline::als(y, 1e7, 0.001, 10);
        benchmark::DoNotOptimize(z.data());
    }
}
BENCHMARK(BM_AsymmetricLeastSquares)->Unit(benchmark::kMillisecond);

static void BM_MovingAverageBaseline(benchmark::State& state) {
    const std::vector<double> y = spectrum(1'000'000);
    for (auto _ : state) {
        auto smoothed = Numerics::movingAverage(y, 11);
        benchmark::DoNotOptimize(smoothed.data());
    }
}
BENCHMARK(BM_MovingAverageBaseline)->Unit(benchmark::kMillisecond);

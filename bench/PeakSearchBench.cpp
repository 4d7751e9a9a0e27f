// Peak search on 10^5 and 10^6 points, with and without shoulders, and on one broad peak
// (2·10^4 points, width a third of the range); target: each under 1 s. The baseline is the
// prefix-sum moving average over 10^6 points in the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/numerics/Numerics.hpp"
#include "core/numerics/Peaks.hpp"

using namespace lumetrax;

namespace {

struct Curve {
    std::vector<double> x, y;
};

// Twenty peaks, every other one with a smaller peak on its flank, on a sloping base with noise.
Curve spectrum(std::size_t n) {
    Curve c{std::vector<double>(n), std::vector<double>(n)};
    std::uint64_t state = 12345;
    double nd = static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i);
        c.x[i] = 400 + 3600 * t / nd;
        double v = 1 + 0.2 * t / nd;
        for (int k = 0; k < 20; ++k) {
            double centre = (k + 0.5) * nd / 20, sigma = nd / 400;
            v += (3 + k % 5) * std::exp(-0.5 * std::pow((t - centre) / sigma, 2));
            if (k % 2 == 1) v += 1.5 * std::exp(-0.5 * std::pow((t - centre - 1.6 * sigma) / (0.5 * sigma), 2));
        }
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        c.y[i] = v + 0.02 * (static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5);
    }
    return c;
}

Curve broadPeak(std::size_t n) {
    Curve c{std::vector<double>(n), std::vector<double>(n)};
    double nd = static_cast<double>(n), sigma = nd / 3 / 2.3548;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i);
        c.x[i] = t;
        c.y[i] = 5 * std::exp(-0.5 * std::pow((t - nd / 2) / sigma, 2)) + 0.01 * std::sin(1.7 * t * t);
    }
    return c;
}

}  // namespace

static void BM_PeakSearch(benchmark::State& state) {
    const Curve c = spectrum(static_cast<std::size_t>(state.range(0)));
    PeakSearchOptions options(0.05, std::nullopt, false, std::nullopt, state.range(1) != 0);
    for (auto _ : state) {
        auto peaks = PeakFinder::find(c.x, c.y, options);
        benchmark::DoNotOptimize(peaks.data());
    }
}
BENCHMARK(BM_PeakSearch)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Args({1'000'000, 1})
    ->Unit(benchmark::kMillisecond);

static void BM_PeakSearchBroadPeak(benchmark::State& state) {
    const Curve c = broadPeak(20'000);
    PeakSearchOptions options(0.05, std::nullopt, false, std::nullopt, state.range(0) != 0);
    for (auto _ : state) {
        auto peaks = PeakFinder::find(c.x, c.y, options);
        benchmark::DoNotOptimize(peaks.data());
    }
}
BENCHMARK(BM_PeakSearchBroadPeak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_MovingAverageBaseline(benchmark::State& state) {
    const Curve c = spectrum(1'000'000);
    for (auto _ : state) {
        auto smoothed = Numerics::movingAverage(c.y, 11);
        benchmark::DoNotOptimize(smoothed.data());
    }
}
BENCHMARK(BM_MovingAverageBaseline)->Unit(benchmark::kMillisecond);

// Spectrum of 2^20 samples, filter of 10^6 samples and interpolation of 10^5 knots onto 10^6
// points (targets: under 100 ms, 300 ms and 50 ms). The baselines in the same run are streaming
// multiply-add passes over arrays of the same length: 20 passes of 2^20 (one per stage of a
// radix-2 transform) and one pass of 10^6 (the output of the filter and the interpolation).
// bench/peers/peers.py re-creates tones() bit for bit to time NumPy's rfft and SciPy's
// CubicSpline on the same curves: change the two together.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "core/numerics/Interpolation.hpp"
#include "core/numerics/Signal.hpp"

using namespace lumetrax;

namespace {

struct Curve {
    std::vector<double> x, y;
};

// A noisy sum of tones on an even grid.
Curve tones(std::size_t n) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.1);
    Curve c;
    c.x.resize(n);
    c.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 1e-3;
        c.x[i] = t;
        c.y[i] = std::sin(2 * std::numbers::pi * 3 * t) + 0.5 * std::sin(2 * std::numbers::pi * 120 * t) + noise(rng);
    }
    return c;
}

void streamingPasses(benchmark::State& state, std::size_t n, int passes) {
    std::vector<double> a(n, 1.0), b(n, 0.5);
    for (auto _ : state) {
        for (int p = 0; p < passes; ++p) {
            for (std::size_t i = 0; i < n; ++i) a[i] = a[i] * 0.999 + b[i];
            benchmark::ClobberMemory();
        }
        benchmark::DoNotOptimize(a.data());
    }
}

}  // namespace

static void BM_BaselinePasses_2pow20x20(benchmark::State& state) {
    streamingPasses(state, std::size_t{1} << 20, 20);
}
BENCHMARK(BM_BaselinePasses_2pow20x20)->Unit(benchmark::kMillisecond);

static void BM_Spectrum_2pow20(benchmark::State& state) {
    const Curve c = tones(std::size_t{1} << 20);
    for (auto _ : state) {
        auto s = Signal::spectrum(c.x, c.y, FFTOutput::amplitude, FFTWindow::hanning);
        benchmark::DoNotOptimize(s.value.data());
    }
}
BENCHMARK(BM_Spectrum_2pow20)->Unit(benchmark::kMillisecond);

static void BM_Filter_1e6(benchmark::State& state) {
    const Curve c = tones(1'000'000);
    for (auto _ : state) {
        auto y = Signal::filter(c.x, c.y, FilterType::bandPass, 1, 50, 4);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Filter_1e6)->Unit(benchmark::kMillisecond);

static void BM_FFTRoundTrip_2pow21(benchmark::State& state) {
    const std::size_t n = std::size_t{1} << 21;
    std::vector<double> re(n, 0.0), im(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) re[i] = std::sin(static_cast<double>(i) * 0.01);
    for (auto _ : state) {
        Signal::fft(re, im, false);
        Signal::fft(re, im, true);
        benchmark::DoNotOptimize(re.data());
    }
}
BENCHMARK(BM_FFTRoundTrip_2pow21)->Unit(benchmark::kMillisecond);

static void BM_BaselinePasses_1e6x1(benchmark::State& state) {
    streamingPasses(state, 1'000'000, 1);
}
BENCHMARK(BM_BaselinePasses_1e6x1)->Unit(benchmark::kMillisecond);

static void BM_Interpolate_1e5KnotsOnto1e6(benchmark::State& state) {
    const Curve knots = tones(100'000);
    std::vector<double> queries(1'000'000);
    const double span = knots.x.back() - knots.x.front();
    for (std::size_t i = 0; i < queries.size(); ++i)
        queries[i] = knots.x.front() + span * static_cast<double>(i) / static_cast<double>(queries.size() - 1);
    const auto method = static_cast<InterpolationMethod>(state.range(0));
    for (auto _ : state) {
        auto v = Interpolation::evaluate(method, knots.x, knots.y, queries);
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Interpolate_1e5KnotsOnto1e6)
    ->Arg(static_cast<int>(InterpolationMethod::linear))
    ->Arg(static_cast<int>(InterpolationMethod::cubicSpline))
    ->Arg(static_cast<int>(InterpolationMethod::pchip))
    ->Unit(benchmark::kMillisecond);

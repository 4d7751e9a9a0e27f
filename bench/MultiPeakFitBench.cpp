// An eight-peak pseudo-Voigt fit on a linear baseline, 5,000 points (target: under 1 s; up to four
// minimiser runs). The baseline in the same run is one pass of the eight-peak model over every
// point, the unit of work the minimiser repeats (one pass per parameter per Jacobian).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/numerics/MultiPeakFit.hpp"

using namespace lumetrax;

namespace {

struct Curve {
    std::vector<double> x, y;
    std::vector<MultiPeakFitter::PeakStart> starts;
};

Curve eightPeaks() {
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0, 0.02);
    Curve c;
    const std::size_t n = 5000;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 100.0 * static_cast<double>(i) / static_cast<double>(n - 1);
        double v = 0.5 + 0.003 * (x - 50);
        for (int k = 0; k < 8; ++k)
            v += (1 + 0.3 * k) * MultiPeakFitter::profile(PeakShape::pseudoVoigt, x, 8 + 12 * k, 3 + 0.2 * k, 0.4);
        c.x.push_back(x);
        c.y.push_back(v + noise(rng));
    }
    for (int k = 0; k < 8; ++k) c.starts.push_back({8.3 + 12 * k, 3.5, 1.6 + 0.3 * k});
    return c;
}

}  // namespace

static void BM_BaselineEightPeakPass_5000(benchmark::State& state) {
    const Curve c = eightPeaks();
    for (auto _ : state) {
        double s = 0;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            double v = 0.5;
            for (int k = 0; k < 8; ++k)
                v += MultiPeakFitter::profile(PeakShape::pseudoVoigt, c.x[i] + 1e-9, 8 + 12 * k, 3, 0.4);
            s += (c.y[i] - v) * (c.y[i] - v);
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BaselineEightPeakPass_5000)->Unit(benchmark::kMillisecond);

static void BM_EightPeakPseudoVoigtFit_5000(benchmark::State& state) {
    const Curve c = eightPeaks();
    for (auto _ : state) {
        auto r = MultiPeakFitter::fit(c.x, c.y, PeakShape::pseudoVoigt, PeakFitBaseline::linear, c.starts);
        benchmark::DoNotOptimize(r.peaks.data());
    }
}
BENCHMARK(BM_EightPeakPseudoVoigtFit_5000)->Unit(benchmark::kMillisecond);

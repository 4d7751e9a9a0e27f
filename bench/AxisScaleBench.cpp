// AxisScale::resolve over 10^5 random axes (ranges from 1e-300 to 1e300, linear and logarithmic,
// breaks, manual steps and ranges), against a baseline in the same run that only formats five
// labels per axis. Target: under 20 µs per axis.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/model/AxisScale.hpp"
#include "core/model/CFormat.hpp"

using namespace lumetrax;

namespace {

// The inputs of one resolve call, drawn beforehand so that the timed loops only read them.
struct Axis {
    AxisSpec spec;
    std::optional<double> dataMin, dataMax, positiveMin;
    double padding = 0;
};

// Built on the first call and kept for the process, so both benchmarks work on the same axes. They
// call it ahead of their timed loops, which keeps the random draws out of the measurement.
const std::vector<Axis>& axes() {
    static const std::vector<Axis> all = [] {
        std::mt19937_64 rng(11);
        std::uniform_real_distribution<double> u(0, 1);
        std::vector<Axis> out;
        out.reserve(100'000);
        for (int i = 0; i < 100'000; ++i) {
            Axis a;
            const double scale = std::pow(10.0, -300 + 600 * u(rng));
            const double lo = (u(rng) < 0.3 ? -1 : 1) * scale * u(rng);
            // The span is 1e-6 to 1 times the scale, so some axes are very narrow compared with
            // the size of their limits.
            const double hi = lo + scale * std::pow(10.0, -6 * u(rng));
            a.spec.logScale = u(rng) < 0.3;
            a.spec.autoScale = u(rng) < 0.6;
            a.spec.min = a.spec.logScale ? std::fabs(lo) : lo;
            // A logarithmic axis takes absolute values but keeps its span: lo = -2 and hi = 1 give
            // the limits 2 and 5.
            a.spec.max = a.spec.logScale ? std::fabs(lo) + std::fabs(hi - lo) : hi;
            a.spec.autoStep = u(rng) < 0.6;
            // The exponent keeps the step between about 1/316 of the span and the whole span,
            // which bounds the tick count of a manual step.
            a.spec.step = (hi - lo) * std::pow(10.0, -2.5 * u(rng));
            a.spec.minorCount = static_cast<std::int64_t>(5 * u(rng));
            if (u(rng) < 0.2) {
                a.spec.breakEnabled = true;
                a.spec.breakFrom = a.spec.min + (a.spec.max - a.spec.min) * 0.3;
                a.spec.breakTo = a.spec.min + (a.spec.max - a.spec.min) * 0.6;
            }
            a.dataMin = lo;
            a.dataMax = hi;
            // Stays empty when no data is positive; a range across zero, such as -2 to 1, gets
            // 0.001.
            if (hi > 0) a.positiveMin = lo > 0 ? lo : hi * 1e-3;
            a.padding = u(rng) < 0.5 ? 0.05 : 0;
            out.push_back(a);
        }
        return out;
    }();
    return all;
}

}  // namespace

static void BM_FiveLabelsBaseline(benchmark::State& state) {
    const auto& all = axes();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const auto& a : all)
            for (int k = 0; k < 5; ++k) length += CFormat::f(a.spec.min + k * a.spec.step, 2).size();
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_FiveLabelsBaseline)->Unit(benchmark::kMillisecond);

static void BM_ResolveAxes(benchmark::State& state) {
    const auto& all = axes();
    for (auto _ : state) {
        std::size_t ticks = 0;
        for (const auto& a : all)
            ticks += AxisScale::resolve(a.spec, a.dataMin, a.dataMax, a.positiveMin, a.padding).major.size();
        benchmark::DoNotOptimize(ticks);
    }
    // Counting axes as items gives a rate per axis: 20 µs each is 50,000 items per second, or 2000
    // ms per iteration.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(all.size()));
}
BENCHMARK(BM_ResolveAxes)->Unit(benchmark::kMillisecond);

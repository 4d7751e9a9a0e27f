// A Gaussian fit of 10^5 points and an exponential-decay fit of 10^4 points (targets: under 50 ms
// and 10 ms). The baselines in the same run are single passes that evaluate the same model at
// every point, the unit of work the minimiser repeats (n + 1 passes per Jacobian, one per trial).
// The Gaussian data and start are those bench/peers/peers.py gives SciPy's curve_fit (method lm):
// BM_GaussianFromStart_1e5 is the same work as that call (the minimiser from the fitter's own
// starting values), BM_GaussianFromStartOneThread_1e5 the same with the model called point by
// point on one thread, BM_GaussianFromStartExact_1e5 the same with the derivatives in closed form,
// and BM_GaussianFit_1e5 the whole fit with its starting values. The process keeps freed memory as
// the application does (HeapPolicy::apply at start): without it every fit maps fresh pages for its
// buffers, whose faults were a fifth of the one-thread fit on a virtual machine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <span>
#include <vector>

#include "core/model/HeapPolicy.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/StartingValues.hpp"

using namespace lumetrax;

namespace {

const bool heapPolicyApplied = (HeapPolicy::apply(), true);

struct Curve {
    std::vector<double> x, y;
};

Curve noisy(FitModelKind model, const std::vector<double>& truth, double x0, double x1, std::size_t n, double sd) {
    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0, sd);
    Curve c;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = x0 + (x1 - x0) * static_cast<double>(i) / static_cast<double>(n - 1);
        c.x.push_back(x);
        c.y.push_back(Fitter::evaluate(model, x, truth) + noise(rng));
    }
    return c;
}

void modelPass(benchmark::State& state, FitModelKind model, const std::vector<double>& p, std::size_t n) {
    const Curve c = noisy(model, p, 0, 10, n, 0);
    for (auto _ : state) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double r = c.y[i] - Fitter::evaluate(model, c.x[i] + 1e-9, p);
            s += r * r;
        }
        benchmark::DoNotOptimize(s);
    }
}

const std::vector<double> kGaussian{1, 4.2, 1.3, 10};
const std::vector<double> kDecay{0.5, 8, 1.7};

}  // namespace

static void BM_BaselineGaussianPass_1e5(benchmark::State& state) {
    modelPass(state, FitModelKind::gaussian, kGaussian, 100000);
}
BENCHMARK(BM_BaselineGaussianPass_1e5)->Unit(benchmark::kMillisecond);

static void BM_GaussianFit_1e5(benchmark::State& state) {
    const Curve c = noisy(FitModelKind::gaussian, kGaussian, 0, 10, 100000, 0.2);
    for (auto _ : state) {
        auto r = Fitter::fit(FitModelKind::gaussian, c.x, c.y, 0);
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_GaussianFit_1e5)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_GaussianFromStart_1e5(benchmark::State& state) {
    const Curve c = noisy(FitModelKind::gaussian, kGaussian, 0, 10, 100000, 0.2);
    const std::vector<double> p0 = Fitter::initialGuess(FitModelKind::gaussian, c.x, c.y);
    const Fitter::RunModel model = Fitter::runModel(FitModelKind::gaussian);
    for (auto _ : state) {
        auto r = Fitter::levenbergMarquardt(c.x, c.y, p0, model, 400);
        benchmark::DoNotOptimize(r.parameters.data());
    }
}
BENCHMARK(BM_GaussianFromStart_1e5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same search with the Gaussian's derivatives in closed form (the road nonlinearFit takes):
// the Jacobian in one pass instead of forward differences.
static void BM_GaussianFromStartExact_1e5(benchmark::State& state) {
    const Curve c = noisy(FitModelKind::gaussian, kGaussian, 0, 10, 100000, 0.2);
    const std::vector<double> p0 = Fitter::initialGuess(FitModelKind::gaussian, c.x, c.y);
    const Fitter::RunModel model = Fitter::exactRunModel(FitModelKind::gaussian);
    for (auto _ : state) {
        auto r = Fitter::levenbergMarquardt(c.x, c.y, p0, model, 400);
        benchmark::DoNotOptimize(r.parameters.data());
    }
}
BENCHMARK(BM_GaussianFromStartExact_1e5)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_GaussianFromStartOneThread_1e5(benchmark::State& state) {
    const Curve c = noisy(FitModelKind::gaussian, kGaussian, 0, 10, 100000, 0.2);
    const std::vector<double> p0 = Fitter::initialGuess(FitModelKind::gaussian, c.x, c.y);
    const Fitter::ModelFunction model = [](double x, std::span<const double> p) {
        return Fitter::evaluate(FitModelKind::gaussian, x, p);
    };
    for (auto _ : state) {
        auto r = Fitter::levenbergMarquardt(c.x, c.y, p0, model, 400);
        benchmark::DoNotOptimize(r.parameters.data());
    }
}
BENCHMARK(BM_GaussianFromStartOneThread_1e5)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_BaselineDecayPass_1e4(benchmark::State& state) {
    modelPass(state, FitModelKind::exponentialDecay, kDecay, 10000);
}
BENCHMARK(BM_BaselineDecayPass_1e4)->Unit(benchmark::kMillisecond);

static void BM_ExponentialDecayFit_1e4(benchmark::State& state) {
    const Curve c = noisy(FitModelKind::exponentialDecay, kDecay, 0, 10, 10000, 0.05);
    for (auto _ : state) {
        auto r = Fitter::fit(FitModelKind::exponentialDecay, c.x, c.y, 0);
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_ExponentialDecayFit_1e4)->Unit(benchmark::kMillisecond)->UseRealTime();

// A global fit of 20 decays × 500 points sharing one rate (target: under 500 ms). The baseline in
// the same run is one pass that evaluates the model at every pooled point, the unit of work the
// minimiser repeats (P + 1 passes per Jacobian, one per trial step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/numerics/GlobalFit.hpp"

using namespace lumetrax;

namespace {

constexpr int kSets = 20;
constexpr int kPoints = 500;

std::vector<GlobalFitter::Dataset> decays() {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.02);
    std::vector<GlobalFitter::Dataset> sets(kSets);
    for (int d = 0; d < kSets; ++d)
        for (int i = 0; i < kPoints; ++i) {
            const double x = 5.0 * i / (kPoints - 1);
            sets[d].x.push_back(x);
            sets[d].y.push_back((1 + 0.3 * d) * std::exp(-0.8 * x) + noise(rng));
        }
    return sets;
}

const CustomFitFunction& model() {
    static const CustomFitFunction f("user.bench", "Decay", "Exponential", "A*exp(-k*x)",
                                     {FitParameter("A", "ymax"), FitParameter("k", "1")}, {}, "", false);
    return f;
}

}  // namespace

static void BM_BaselinePooledPass_20x500(benchmark::State& state) {
    const auto sets = decays();
    const ColumnFormula expr(model().formula, {}, {"x", "A", "k"});
    std::vector<double> v = {0, 1, 0.8};
    for (auto _ : state) {
        double s = 0;
        for (const auto& set : sets)
            for (std::size_t i = 0; i < set.x.size(); ++i) {
                v[0] = set.x[i];
                const double r = set.y[i] - expr.evaluate(v);
                s += r * r;
            }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BaselinePooledPass_20x500)->Unit(benchmark::kMillisecond);

static void BM_GlobalFit_20x500_OneShared(benchmark::State& state) {
    const auto sets = decays();
    for (auto _ : state) {
        auto r = GlobalFitter::fit(model(), sets, {"k"});
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_GlobalFit_20x500_OneShared)->Unit(benchmark::kMillisecond);

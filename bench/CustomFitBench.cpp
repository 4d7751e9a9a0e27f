// A three-parameter user model (y0 + A·exp(−x/t), in the formula language) fitted to 10^5 points
// (target: under 300 ms). The baseline in the same run is one formula pass over every point, the
// unit of work the minimiser repeats (k + 1 passes per Jacobian, one per trial step).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/numerics/CustomFit.hpp"

using namespace lumetrax;

namespace {

struct Curve {
    std::vector<double> x, y;
};

Curve noisyDecay(std::size_t n) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 0.05);
    Curve c;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 10.0 * static_cast<double>(i) / static_cast<double>(n - 1);
        c.x.push_back(x);
        c.y.push_back(0.5 + 8 * std::exp(-x / 1.7) + noise(rng));
    }
    return c;
}

const CustomFitFunction kDecay{"user.decay",
                               "Decay",
                               "",
                               "y = y0 + A*exp(-x/t)",
                               {{"y0", "ylast"}, {"A", "yfirst-ylast"}, {"t", "xrange/3", false, 0.0}},
                               {},
                               "",
                               false};

}  // namespace

static void BM_BaselineFormulaPass_1e5(benchmark::State& state) {
    const Curve c = noisyDecay(100000);
    const ColumnFormula formula(kDecay.formula, {}, {"x", "y0", "A", "t"});
    std::vector<double> vars{0, 0.5, 8, 1.7};
    for (auto _ : state) {
        double s = 0;
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            vars[0] = c.x[i];
            const double r = c.y[i] - formula.evaluate(vars);
            s += r * r;
        }
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_BaselineFormulaPass_1e5)->Unit(benchmark::kMillisecond);

static void BM_UserModelFit_1e5(benchmark::State& state) {
    const Curve c = noisyDecay(100000);
    for (auto _ : state) {
        auto r = CustomFitter::fit(kDecay, c.x, c.y, std::nullopt, 400);
        benchmark::DoNotOptimize(r.values.data());
    }
}
BENCHMARK(BM_UserModelFit_1e5)->Unit(benchmark::kMillisecond);

// Exact Jacobians against the passes they replace, in the same run. For user formulas: one
// dual-number evaluation per point (ColumnFormula::evaluate with derivatives) against the n + 1
// plain evaluations a forward difference takes, for built-in models of 2 to 7 parameters
// (target: the dual evaluation cheaper). For the built-in Gaussian on 10^5 points: the closed-form
// gradient point by point and the run form against the values and four shifted passes of a forward
// difference (target: both cheaper, the run form the cheapest).
// Compare the pairs with --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/ModelGradients.hpp"

using namespace lumetrax;

namespace {

constexpr std::size_t kFormulaPoints = 10'000;

struct Model {
    ColumnFormula formula;
    std::vector<double> values;  // x, then the parameters
    std::vector<std::size_t> with;
};

Model builtIn(const std::string& name) {
    for (const CustomFitFunction& f : CustomFitFunction::library()) {
        if (f.name != name) continue;
        std::vector<std::string> variables{"x"};
        for (const std::string& p : f.parameterNames()) variables.push_back(p);
        Model m{ColumnFormula(f.formula, {}, variables), std::vector<double>(variables.size()), {}};
        for (std::size_t k = 1; k < variables.size(); ++k) {
            m.values[k] = 0.6 + 0.37 * static_cast<double>(k);
            m.with.push_back(k);
        }
        return m;
    }
    return {ColumnFormula("x", {}, {"x"}), {0}, {}};
}

const char* const kModels[] = {"MichaelisMenten", "ExpDec1", "Hill", "GaussAmp", "PsdVoigt1", "ExpDec3"};

// The Jacobian row of every point by forward differences: the value and one shifted evaluation per parameter.
void BM_FormulaDifferences(benchmark::State& state) {
    Model m = builtIn(kModels[state.range(0)]);
    state.SetLabel(kModels[state.range(0)]);
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < kFormulaPoints; ++i) {
            m.values[0] = 0.1 + 3e-4 * static_cast<double>(i);
            const double base = m.formula.evaluate(m.values);
            for (std::size_t k : m.with) {
                const double keep = m.values[k];
                const double h = std::fabs(keep) * 1e-7;
                m.values[k] = keep + h;
                sum += (m.formula.evaluate(m.values) - base) / h;
                m.values[k] = keep;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFormulaPoints));
}
BENCHMARK(BM_FormulaDifferences)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void BM_FormulaDual(benchmark::State& state) {
    Model m = builtIn(kModels[state.range(0)]);
    state.SetLabel(kModels[state.range(0)]);
    std::vector<double> d(m.with.size());
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t i = 0; i < kFormulaPoints; ++i) {
            m.values[0] = 0.1 + 3e-4 * static_cast<double>(i);
            sum += m.formula.evaluate(m.values, m.with, d);
            for (double v : d) sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFormulaPoints));
}
BENCHMARK(BM_FormulaDual)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kPeakPoints = 100'000;
const std::vector<double> kGaussian{0.2, 3.1, 1.7, 5.0};

std::vector<double> peakAbscissae() {
    std::vector<double> x(kPeakPoints);
    for (std::size_t i = 0; i < kPeakPoints; ++i) x[i] = 10.0 * static_cast<double>(i) / kPeakPoints;
    return x;
}

// Values and a forward-difference Jacobian: five passes of the model over the points.
void BM_GaussianDifferences_1e5(benchmark::State& state) {
    const std::vector<double> x = peakAbscissae();
    std::vector<double> values(kPeakPoints), jacobian(4 * kPeakPoints);
    std::vector<double> p = kGaussian;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kPeakPoints; ++i) values[i] = Fitter::evaluate(FitModelKind::gaussian, x[i], p);
        for (std::size_t k = 0; k < 4; ++k) {
            const double keep = p[k], h = std::fabs(keep) * 1e-7;
            p[k] = keep + h;
            for (std::size_t i = 0; i < kPeakPoints; ++i)
                jacobian[k * kPeakPoints + i] = (Fitter::evaluate(FitModelKind::gaussian, x[i], p) - values[i]) / h;
            p[k] = keep;
        }
        benchmark::DoNotOptimize(jacobian.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPeakPoints));
}
BENCHMARK(BM_GaussianDifferences_1e5)->Unit(benchmark::kMicrosecond);

// Values and the closed-form gradient, point by point.
void BM_GaussianGradient_1e5(benchmark::State& state) {
    const std::vector<double> x = peakAbscissae();
    std::vector<double> values(kPeakPoints), jacobian(4 * kPeakPoints);
    for (auto _ : state) {
        double g[4];
        for (std::size_t i = 0; i < kPeakPoints; ++i) {
            values[i] = Fitter::evaluate(FitModelKind::gaussian, x[i], kGaussian);
            Fitter::gradient(FitModelKind::gaussian, x[i], kGaussian, g);
            for (std::size_t k = 0; k < 4; ++k) jacobian[k * kPeakPoints + i] = g[k];
        }
        benchmark::DoNotOptimize(jacobian.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPeakPoints));
}
BENCHMARK(BM_GaussianGradient_1e5)->Unit(benchmark::kMicrosecond);

// Values and Jacobian in one run, one exponential per point.
void BM_GaussianGradientRun_1e5(benchmark::State& state) {
    const std::vector<double> x = peakAbscissae();
    std::vector<double> values(kPeakPoints), jacobian(4 * kPeakPoints);
    for (auto _ : state) {
        Fitter::gradientRun(FitModelKind::gaussian, x, kGaussian, values, jacobian, kPeakPoints);
        benchmark::DoNotOptimize(jacobian.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kPeakPoints));
}
BENCHMARK(BM_GaussianGradientRun_1e5)->Unit(benchmark::kMicrosecond);

}  // namespace

// How the handling of names in long formulas scales: the identifiers of a formula, the check of
// a fit function's parameters and the rewriting of typed operators, each run at n and at 10 n in
// the same benchmark. The counter "scaling" is the time at 10 n over ten times the time at n:
// about 1 for work that grows linearly, about 10 for work that grows with the square (target:
// under 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"

using namespace lumetrax;

namespace {

double secondsOf(const std::function<void()>& work) {
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Half the names in plain letters, half with a precomposed é, as users name parameters.
std::string nameOf(std::size_t k) {
    std::string name = k % 2 ? "\u00E9" : "p";
    name += std::to_string(k);
    return name;
}

std::string balanced(const std::vector<std::string>& leaves, std::size_t from, std::size_t to, const char* op) {
    if (to - from == 1) return leaves[from];
    const std::size_t middle = from + (to - from) / 2;
    std::string text = "(";
    text += balanced(leaves, from, middle, op);
    text += op;
    text += balanced(leaves, middle, to, op);
    text += ")";
    return text;
}

std::string sumOfNames(std::size_t n) {
    std::string text;
    for (std::size_t k = 0; k < n; ++k) text += nameOf(k) + "*x+";
    return text + "0";
}

CustomFitFunction modelWith(std::size_t n) {
    std::vector<FitParameter> parameters;
    std::vector<std::string> terms;
    for (std::size_t k = 0; k < n; ++k) {
        parameters.emplace_back(nameOf(k), "1");
        terms.push_back(nameOf(k) + "*x");
    }
    return CustomFitFunction("user.bench", "Bench", "User Defined", balanced(terms, 0, n, "+"), std::move(parameters),
                             {}, "", false);
}

std::string typedOperators(std::size_t n) {
    return balanced(std::vector<std::string>(n, "x**2\u00F7x\u00F72"), 0, n, "\u00D7");
}

void reportScaling(benchmark::State& state, double small, double large, std::size_t n) {
    state.counters["n"] = static_cast<double>(n);
    state.counters["msAtN"] = small * 1e3;
    state.counters["msAt10N"] = large * 1e3;
    state.counters["scaling"] = large / (10 * small);
}

}  // namespace

static void BM_IdentifiersScaling(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string small = sumOfNames(n), large = sumOfNames(10 * n);
    double a = 0, b = 0;
    for (auto _ : state) {
        a = secondsOf([&] { benchmark::DoNotOptimize(ColumnFormula::identifiers(small)); });
        b = secondsOf([&] { benchmark::DoNotOptimize(ColumnFormula::identifiers(large)); });
    }
    reportScaling(state, a, b, n);
}
BENCHMARK(BM_IdentifiersScaling)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ValidateParametersScaling(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const CustomFitFunction small = modelWith(n), large = modelWith(10 * n);
    double a = 0, b = 0;
    for (auto _ : state) {
        a = secondsOf([&] { benchmark::DoNotOptimize(small.validate()); });
        b = secondsOf([&] { benchmark::DoNotOptimize(large.validate()); });
    }
    reportScaling(state, a, b, n);
}
BENCHMARK(BM_ValidateParametersScaling)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_TypedOperatorsScaling(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const std::string small = typedOperators(n), large = typedOperators(10 * n);
    const std::vector<std::string> variables{"x"};
    double a = 0, b = 0;
    for (auto _ : state) {
        a = secondsOf([&] { benchmark::DoNotOptimize(ColumnFormula(small, {}, variables)); });
        b = secondsOf([&] { benchmark::DoNotOptimize(ColumnFormula(large, {}, variables)); });
    }
    reportScaling(state, a, b, n);
}
BENCHMARK(BM_TypedOperatorsScaling)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(1);

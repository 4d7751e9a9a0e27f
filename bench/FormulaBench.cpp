// The formula language in its two inner loops, each against the same computation written in C++
// in the same run: a formula column over 10^6 rows (target: under 100 ns per row) and a fit
// model evaluated 10^6 times for given variable values (target: under 50 ns per evaluation).
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "core/model/ColumnFormula.hpp"

using namespace lumetrax;

namespace {

// Times two computations, each once as plain C++ and once through ColumnFormula, with kRows
// evaluations per benchmark iteration. The column pair reads one shared sheet, while the model
// pair derives x from the loop index. Each sum is passed to DoNotOptimize so that the loop
// producing it cannot be dropped as unused.
constexpr std::size_t kRows = 1'000'000;

struct Sheet {
    std::vector<std::optional<double>> a, b;
};

const Sheet& sheet() {
    // Built on the first call, which both column benchmarks make before their timed loop, so
    // filling it is not measured.
    static const Sheet data = [] {
        Sheet s;
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> u(0, 100);
        s.a.reserve(kRows);
        s.b.reserve(kRows);
        for (std::size_t k = 0; k < kRows; ++k) {
            // Rows 0, 97, 194 and so on are empty in a and draw no random number for it; b has a
            // value in every row.
            s.a.push_back(k % 97 == 0 ? std::nullopt : std::optional<double>(u(rng)));
            s.b.push_back(u(rng));
        }
        return s;
    }();
    return data;
}

void BM_ColumnNative(benchmark::State& state) {
    const Sheet& s = sheet();
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t row = 0; row < kRows; ++row) {
            // An empty cell adds nothing to the sum, matching value_or(0) in BM_ColumnFormula.
            if (!s.a[row] || !s.b[row]) continue;
            double v = std::sqrt(*s.a[row]) * 2 + std::sin(*s.b[row]);
            if (std::isfinite(v)) sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_ColumnNative)->Unit(benchmark::kMillisecond);

void BM_ColumnFormula(benchmark::State& state) {
    const Sheet& s = sheet();
    // Constructed outside the timed loop, so only evaluation is measured.
    ColumnFormula formula("sqrt(col(A))*2 + sin(col(B))", {{"A", ""}, {"B", ""}});
    auto cell = [&s](std::size_t column, std::size_t row) -> std::optional<double> {
        // Column 0 is A and 1 is B, following the order of the list given to the formula.
        return column == 0 ? s.a[row] : s.b[row];
    };
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t row = 0; row < kRows; ++row) sum += formula.evaluate(row, cell).value_or(0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_ColumnFormula)->Unit(benchmark::kMillisecond);

void BM_ModelNative(benchmark::State& state) {
    double a = 2.5, b = 0.03, c = 0.1;
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t k = 0; k < kRows; ++k) {
            // x runs from 0 to 99.9999.
            double x = static_cast<double>(k) * 1e-4;
            sum += a * std::exp(-b * x) + c;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_ModelNative)->Unit(benchmark::kMillisecond);

void BM_ModelFormula(benchmark::State& state) {
    ColumnFormula model("a*exp(-b*x)+c", {}, {"x", "a", "b", "c"});
    // The slots follow the name order x, a, b, c; the last three repeat BM_ModelNative's
    // constants, and only slot 0 changes per evaluation.
    double values[4] = {0, 2.5, 0.03, 0.1};
    for (auto _ : state) {
        double sum = 0;
        for (std::size_t k = 0; k < kRows; ++k) {
            values[0] = static_cast<double>(k) * 1e-4;
            sum += model.evaluate(std::span<const double>(values));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_ModelFormula)->Unit(benchmark::kMillisecond);

}  // namespace

// CSVParser::number over 10^6 typical fields, against a bare std::from_chars loop over the same
// fields in the same run (target: within 3x).
#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "core/model/CFormat.hpp"
#include "core/model/CSVNumber.hpp"

using namespace lumetrax;

// Times two ways of turning number strings into doubles, each summing the values of one shared
// list. The list is built on the first call and kept for the whole process, so both loops read the
// same strings in the same order.
static const std::vector<std::string>& fields() {
    static const std::vector<std::string> all = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(-1000, 1000);
        std::vector<std::string> out;
        out.reserve(1'000'000);
        for (int i = 0; i < 1'000'000; ++i) {
            double v = u(rng);
            // Indices 0, 4, 8 and so on take the e form, the other three in four the f form:
            // 250,000 against 750,000 strings.
            out.push_back(i % 4 == 0 ? CFormat::e(v, 6) : CFormat::f(v, 4));
        }
        return out;
    }();
    return all;
}

static void BM_FromCharsBaseline(benchmark::State& state) {
    const auto& f = fields();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& s : f) {
            // from_chars leaves its target unchanged on failure, so a rejected field adds 0, as
            // value_or(0) does in BM_CSVNumber.
            double v = 0;
            std::from_chars(s.data(), s.data() + s.size(), v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.size()));
}
BENCHMARK(BM_FromCharsBaseline)->Unit(benchmark::kMillisecond);

static void BM_CSVNumber(benchmark::State& state) {
    const auto& f = fields();
    for (auto _ : state) {
        double sum = 0;
        for (const auto& s : f) sum += CSVParser::number(s).value_or(0);
        // Using the sum keeps the compiler from dropping the parsing loop.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(f.size()));
}
BENCHMARK(BM_CSVNumber)->Unit(benchmark::kMillisecond);

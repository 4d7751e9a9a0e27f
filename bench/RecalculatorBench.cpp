// One cell edit in a project of 20 worksheets x 50 columns x 10^5 rows holding one automatic
// formula column, against the unavoidable part of the work: evaluating that formula once.
// Unchanged columns must be recognised by their shared storage, not cell by cell.
#include <benchmark/benchmark.h>

#include "core/analysis/Recalculator.hpp"

using namespace lumetrax;

namespace {

constexpr std::size_t sheets = 20;
constexpr std::size_t columnsPerSheet = 50;
constexpr std::size_t rows = 100'000;

// The columns of one sheet share their cells to keep the project at tens of megabytes instead
// of 1.6 GB; old and new projects still differ only in the edited column's storage, and a
// comparison that walked cells would walk all 10^8 of them.
Project bigProject() {
    Project p;
    for (std::size_t s = 0; s < sheets; ++s) {
        std::vector<std::optional<double>> values(rows);
        for (std::size_t r = 0; r < rows; ++r) values[r] = static_cast<double>(r) * 0.25 + static_cast<double>(s);
        const Cells cells(std::move(values));
        Worksheet w(Uuid::random(), "Sheet", "", {});
        for (std::size_t c = 0; c < columnsPerSheet; ++c) w.appendColumn(ColumnRole::y, "", "", cells);
        p.worksheets.push_back(std::move(w));
    }
    Column& formula = p.worksheets[0].columns.back();
    formula.formula = "col(A) * 2 + 1";
    formula.values = Cells(p.worksheets[0].evaluate(*formula.formula));
    return p;
}

struct Edit {
    Project old;
    Project edited;
};

const Edit& edit() {
    static const Edit e = [] {
        Edit made{bigProject(), {}};
        made.edited = made.old;
        made.edited.worksheets[0].setValue(-3.0, static_cast<std::int64_t>(rows / 2), 0);
        return made;
    }();
    return e;
}

}  // namespace

static void BM_UpdateAfterOneCellEdit(benchmark::State& state) {
    const Edit& e = edit();
    for (auto _ : state) {
        auto result = Recalculator::update(e.old, e.edited);
        if (!result) state.SkipWithError("the formula column was not recalculated");
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel("target: under 20 ms");
}
BENCHMARK(BM_UpdateAfterOneCellEdit)->Unit(benchmark::kMillisecond);

// Baseline: the formula evaluated once over its sheet.
static void BM_EvaluateFormulaColumn(benchmark::State& state) {
    const Edit& e = edit();
    for (auto _ : state) {
        auto values = e.edited.worksheets[0].evaluate("col(A) * 2 + 1");
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_EvaluateFormulaColumn)->Unit(benchmark::kMillisecond);

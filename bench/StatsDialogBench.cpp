// Opening the statistics dialog, from construction to its first painted frame and back, on a
// project of 50 worksheets × 20 columns × 10^5 rows (target: under 100 ms), for the column-list
// kinds and the two-way kind with its pickers. Baseline in the same run: the same dialog on 50 ×
// 20 columns of 10 rows, so the ratio shows what the row count costs (it should cost nothing:
// the lists stop at each column's first number).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cmath>

#include "app/dialogs/statistics/StatsView.hpp"
#include "app/state/AppState.hpp"

using namespace lumetrax;

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "StatsDialogBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

// 50 worksheets of an X column and 19 Y columns; the cells of one worksheet are shared by all of
// them (copy-on-write), which keeps 10^8 cells within memory without changing what the dialog reads.
Project project(std::size_t rows) {
    Worksheet sheet(Uuid::random(), "Data", "", {});
    for (int c = 0; c < 20; ++c) {
        std::vector<std::optional<double>> values(rows);
        for (std::size_t i = 0; i < rows; ++i) values[i] = std::sin(0.001 * double(i) * (c + 1));
        sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y, "Signal " + std::to_string(c), "",
                           Cells(std::move(values)));
    }
    Project p;
    for (int s = 0; s < 50; ++s) {
        Worksheet copy = sheet;
        copy.id = Uuid::random();
        copy.name = "Data" + std::to_string(s + 1);
        for (Column& column : copy.columns) column.id = Uuid::random();
        p.worksheets.push_back(std::move(copy));
    }
    return p;
}

void openDialog(benchmark::State& st, std::size_t rows) {
    ensureApp();
    AppState state;
    state.setProject(project(rows));
    // The last worksheet, so that nothing is found by looking at the first one only.
    state.setSelection(sidebar::Worksheet{state.project().worksheets.back().id});
    QApplication::processEvents();
    const auto kind = static_cast<StatsKind>(st.range(0));
    for (auto _ : st) {
        auto* dialog = new StatsView(state, kind, nullptr);
        dialog->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog->ready());
        delete dialog;
    }
}

void BM_OpenStatsDialog(benchmark::State& st) {
    openDialog(st, 100000);
}
BENCHMARK(BM_OpenStatsDialog)
    ->Arg(static_cast<int>(StatsKind::descriptive))
    ->Arg(static_cast<int>(StatsKind::tTest))
    ->Arg(static_cast<int>(StatsKind::twoWayAnova))
    ->Unit(benchmark::kMillisecond);

void BM_OpenStatsDialogBaseline(benchmark::State& st) {
    openDialog(st, 10);
}
BENCHMARK(BM_OpenStatsDialogBaseline)
    ->Arg(static_cast<int>(StatsKind::descriptive))
    ->Arg(static_cast<int>(StatsKind::tTest))
    ->Arg(static_cast<int>(StatsKind::twoWayAnova))
    ->Unit(benchmark::kMillisecond);

}  // namespace

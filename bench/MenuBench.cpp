// The menu bar's upkeep on a large document: 50 worksheets of 20 columns x 10^5 rows (the columns
// share one block of cells, which the menus never read), a selected graph, a window with the real
// menu bar. Targets: the menus' work after a cell edit under 1 ms ("upkeep_ms": every menu slot an
// edit's signals reach, the project change and the undo flags); a language switch with all of the
// standard-menu localiser's passes under 20 ms ("switch_ms": the Language menu item, the passes at
// once and at the next turn with their follow-ups, and the full pass that runs again 0.3 s later).
// Baseline in the same run: the cell edit through AppState with and without the menu bar
// ("edit_ms"), so the menus' share of an edit can be read as a ratio.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/menus/AppCommands.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

constexpr int sheetCount = 50;
constexpr int columnCount = 20;
constexpr std::size_t rowCount = 100'000;

Project largeProject() {
    Project project = bench::manySheetsProject(sheetCount, columnCount, rowCount, bench::CellSharing::shared);
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = "Graph1";
    project.graphs.push_back(graph);
    return project;
}

struct Fixture {
    AppState state;
    QMainWindow window;
    AppCommands* commands = nullptr;
    explicit Fixture(bool withMenus) {
        state.setProject(largeProject());
        state.setSelection(sidebar::Graph{state.project().graphs.front().id});
        state.selectionChanged();
        if (withMenus) commands = new AppCommands(state, window);
        window.show();
        QCoreApplication::processEvents();
    }
    QAction* languageItem(int index) const {
        for (QAction* top : commands->menuBar()->actions())
            if (MenuTitle::englishKey(top) == QLatin1String("Language")) return top->menu()->actions().at(index);
        return nullptr;
    }
};

double toMs(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_MenuUpkeepAfterCellEdit(benchmark::State& st) {
    bench::ensureApplication<QApplication>();
    Fixture f(true);
    double total = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        // What one edit makes the menus do: the project changed, the undo flags may have.
        emit f.state.projectChanged();
        emit f.state.canUndoChanged();
        emit f.state.canRedoChanged();
        total += toMs(std::chrono::steady_clock::now() - start);
    }
    st.counters["upkeep_ms"] = total / static_cast<double>(st.iterations());
}

void cellEdits(benchmark::State& st, bool withMenus) {
    bench::ensureApplication<QApplication>();
    Fixture f(withMenus);
    const Uuid sheet = f.state.project().worksheets.front().id;
    double value = 1;
    double total = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        f.state.editCell(sheet, 3 + static_cast<std::int64_t>(value) % 1000, 1, QString::number(value));
        QCoreApplication::processEvents();
        total += toMs(std::chrono::steady_clock::now() - start);
        value += 1;
    }
    st.counters["edit_ms"] = total / static_cast<double>(st.iterations());
}

void BM_CellEditWithoutMenus(benchmark::State& st) {
    cellEdits(st, false);
}
void BM_CellEditWithMenus(benchmark::State& st) {
    cellEdits(st, true);
}

void BM_LanguageSwitch(benchmark::State& st) {
    bench::ensureApplication<QApplication>();
    Fixture f(true);
    QMenu* edit = f.commands->menuBar()->actions().at(1)->menu();
    int choice = 1;  // Chinese, then English, and so on
    double total = 0;
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        f.languageItem(choice)->trigger();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The pass 0.3 s later is a full pass like the one a menu's opening runs.
        emit edit->aboutToShow();
        total += toMs(std::chrono::steady_clock::now() - start);
        choice = choice == 1 ? 3 : 1;
    }
    st.counters["switch_ms"] = total / static_cast<double>(st.iterations());
}

}  // namespace

BENCHMARK(BM_MenuUpkeepAfterCellEdit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CellEditWithoutMenus)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_CellEditWithMenus)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(BM_LanguageSwitch)->Unit(benchmark::kMillisecond)->Iterations(50);

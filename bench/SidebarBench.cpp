// The project navigator over 2000 items (1000 worksheets, 800 graphs, 200 page layouts) in 200
// folders (20 top-level folders of 9 subfolders each), against a project of 20 items in 2 folders
// measured in the same run. Reported: milliseconds per step ("ms", the case's time); the ratio to
// the small project is that of the two cases' times (bench/targets.tsv). Targets: after an edit
// (a rename through AppState) the rows rebuilt, their expansion restored and the list repainted,
// under 20 ms; a keystroke in the search field (the flat list rebuilt and repainted) under 10 ms.
// BM_StateRenameOnly is the edit without a navigator, the part of the first figure that is not
// the navigator's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/shell/SidebarTree.hpp"
#include "app/shell/SidebarView.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

constexpr int largeItems = 2000;
constexpr int smallItems = 20;

// Items are dealt round the folders; sheets, graphs and layouts in the proportion 5 : 4 : 1.
Project makeProject(int items) {
    const int topFolders = items == largeItems ? 20 : 2;
    const int subfolders = items == largeItems ? 9 : 0;
    Project project;
    std::vector<ProjectFolder> folders;
    for (int t = 0; t < topFolders; ++t) {
        const ProjectFolder top{Uuid::random(), "Series " + std::to_string(t + 1), std::nullopt};
        folders.push_back(top);
        for (int s = 0; s < subfolders; ++s)
            folders.push_back({Uuid::random(), "Run " + std::to_string(s + 1), top.id});
    }
    project.folders = folders;
    std::vector<FigureLayout> layouts;
    for (int i = 0; i < items; ++i) {
        const Uuid folder = folders[static_cast<std::size_t>(i) % folders.size()].id;
        const int kind = i % 10;
        if (kind < 5) {
            Worksheet sheet = Worksheet::empty("Book" + std::to_string(i + 1));
            sheet.id = Uuid::random();
            sheet.folderID = folder;
            project.worksheets.push_back(std::move(sheet));
        } else if (kind < 9) {
            Graph graph = Graph::placeholder();
            graph.id = Uuid::random();
            graph.name = "Graph" + std::to_string(i + 1);
            graph.folderID = folder;
            project.graphs.push_back(std::move(graph));
        } else {
            FigureLayout layout = FigureLayout::placeholder();
            layout.id = Uuid::random();
            layout.name = "Figure" + std::to_string(i + 1);
            layout.folderID = folder;
            layouts.push_back(std::move(layout));
        }
    }
    project.setFigureLayouts(std::move(layouts));
    return project;
}

void report(benchmark::State& state, double seconds) {
    const double ms = seconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["ms"] = ms;
}

using Clock = std::chrono::steady_clock;

struct Shown {
    AppState state;
    std::unique_ptr<SidebarView> view;

    explicit Shown(int items, bool withView = true) {
        state.setProject(makeProject(items));
        QCoreApplication::processEvents();
        if (!withView) return;
        view = std::make_unique<SidebarView>(state);
        view->resize(260, 800);
        view->show();
        QCoreApplication::processEvents();
        view->tree()->viewport()->repaint();
    }
};

void renameLoop(benchmark::State& state, Shown& shown) {
    const Uuid sheet = shown.state.project().worksheets[shown.state.project().worksheets.size() / 2].id;
    int n = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.state.rename(sidebar::Worksheet{sheet}, QString::fromLatin1(++n % 2 ? "Renamed" : "Spectra"));
        if (shown.view) shown.view->tree()->viewport()->repaint();
        const double step = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(step);
        seconds += step;
        QCoreApplication::processEvents();  // the turn ends
    }
    report(state, seconds);
}

void BM_SidebarRebuildAfterEdit(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const int items = static_cast<int>(state.range(0));
    Shown shown(items);
    renameLoop(state, shown);
    state.counters["rows"] = shown.view->model().nodeCount();
}
BENCHMARK(BM_SidebarRebuildAfterEdit)->Arg(smallItems)->Arg(largeItems)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StateRenameOnly(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const int items = static_cast<int>(state.range(0));
    Shown shown(items, false);
    renameLoop(state, shown);
}
BENCHMARK(BM_StateRenameOnly)->Arg(smallItems)->Arg(largeItems)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SidebarSearchKeystroke(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const int items = static_cast<int>(state.range(0));
    Shown shown(items);
    const QString typed = QStringLiteral("graph1");
    int n = 0;
    double seconds = 0;
    for (auto _ : state) {
        // Typing the word one key at a time, then starting again.
        const QString text = typed.left(n++ % typed.size() + 1);
        const auto start = Clock::now();
        shown.view->searchField()->setText(text);
        shown.view->tree()->viewport()->repaint();
        const double step = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(step);
        seconds += step;
    }
    report(state, seconds);
}
BENCHMARK(BM_SidebarSearchKeystroke)->Arg(smallItems)->Arg(largeItems)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

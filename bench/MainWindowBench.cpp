// The main window over a large project: 50 worksheets of 20 columns x 10^5 rows (the columns
// share one copy-on-write buffer, as copies of a column do) and a folder of 10^4 items.
// Targets: a selection change from one worksheet to another, with the selection upkeep, the
// detail area's routing and the window's repaint, under 5 ms, the worksheet grid painted once by
// the event loop ("gridPaints" per step: a layout of the grid left for later painted it twice);
// the folder overview of the big folder shown (routing, tiles, grid layout and the first paint)
// under 50 ms, with tile faces drawn only for the visible area ("tilesPainted" stays near the
// tiles in view, far below 10^4). The same steps on a project of one small worksheet are measured
// in the same run as baselines.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include "app/shell/ContentView.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/FolderOverview.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

Project largeProject(int worksheets, int columns, int rows, int folderItems, Uuid& folderID) {
    Project project =
        bench::manySheetsProject(worksheets, columns, static_cast<std::size_t>(rows), bench::CellSharing::shared);
    const ProjectFolder folder{Uuid::random(), "Runs", std::nullopt};
    folderID = folder.id;
    project.setProjectFolders({folder});
    for (int i = 0; i < folderItems; ++i) {
        Graph graph = Graph::placeholder();
        graph.id = Uuid::random();
        graph.name = "Graph" + std::to_string(i + 1);
        graph.folderID = folder.id;
        project.graphs.push_back(std::move(graph));
    }
    return project;
}

struct Window {
    AppState state;
    MainWindow window;
    Uuid folderID;

    Window(int worksheets, int columns, int rows, int folderItems) : window(state, ShellServices::standard(), nullptr) {
        state.setProject(largeProject(worksheets, columns, rows, folderItems, folderID));
        window.show();
        QApplication::processEvents();
    }

    void select(SidebarItem item) {
        state.setSelection(item);
        QApplication::processEvents();
        window.repaint();
    }
};

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Made once and never destroyed: the application object they need outlives main().
Window& large() {
    bench::ensureApplication<QApplication>();
    static Window* w = new Window(50, 20, 100'000, 10'000);
    return *w;
}

Window& small() {
    bench::ensureApplication<QApplication>();
    static Window* w = new Window(1, 2, 10, 10);
    return *w;
}

void selectionChange(benchmark::State& st, Window& w) {
    const auto& sheets = w.state.project().worksheets;
    std::size_t i = 0;
    PaintCounter counter;
    QWidget* watched = nullptr;
    for (auto _ : st) {
        w.select(sidebar::Worksheet{sheets[i % sheets.size()].id});
        ++i;
        // The grid stays from one worksheet to the next; its viewport is what it paints into.
        if (WorksheetGrid* grid = w.window.content()->detailView()->worksheetGrid();
            grid && grid->viewport() != watched) {
            if (watched) watched->removeEventFilter(&counter);
            watched = grid->viewport();
            watched->installEventFilter(&counter);
        }
    }
    if (watched) watched->removeEventFilter(&counter);
    st.counters["gridPaints"] = static_cast<double>(counter.paints) / static_cast<double>(std::max<std::size_t>(i, 1));
}

void folderOverviewShown(benchmark::State& st, Window& w) {
    const Uuid sheet = w.state.project().worksheets.front().id;
    double painted = 0;
    for (auto _ : st) {
        st.PauseTiming();
        w.select(sidebar::Worksheet{sheet});
        st.ResumeTiming();
        w.select(sidebar::Folder{w.folderID});
        st.PauseTiming();
        if (FolderOverview* overview = w.window.content()->detailView()->folderOverview()) {
            painted = overview->paintedTileCount();
        }
        st.ResumeTiming();
    }
    st.counters["tilesPainted"] = painted;
}

void BM_SelectionChange_Large(benchmark::State& st) {
    selectionChange(st, large());
}
void BM_SelectionChange_Small(benchmark::State& st) {
    selectionChange(st, small());
}
void BM_FolderOverviewShown_10k(benchmark::State& st) {
    folderOverviewShown(st, large());
}
void BM_FolderOverviewShown_10(benchmark::State& st) {
    folderOverviewShown(st, small());
}

}  // namespace

BENCHMARK(BM_SelectionChange_Small)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionChange_Large)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderOverviewShown_10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderOverviewShown_10k)->Unit(benchmark::kMillisecond);

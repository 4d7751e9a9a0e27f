// Page layouts on large data:
// - a 6 × 6 grid with linked X axes and 10^4 points per panel rendered for the screen at the
//   canvas's scale into a cairo image (target: under 300 ms);
// - the same page exported as PDF (target: under 1 s);
// - a selection-only repaint of that page in the layout canvas (target: under 16 ms), which must
//   not call the renderer (counter "renders" stays 0);
// - one drag step on a free page of 4 items of 10^5 points each through AppState back on screen:
//   drag event, frame written through updateLayoutItem, view rebuilt and repainted (target:
//   under 100 ms).
// - the main loop's longest pause while the main window shows a layout page holding a step plot
//   of 10^6 rows of a noisy time series (target: at most 50 ms): action 0 selects the layout and
//   waits until its picture is on screen, action 1 changes the layout's font size while it shows;
//   "pause_ms" is the longest gap between the ticks of a 1 ms timer from just before the action
//   until 0.3 s after the picture landed, "busy_ms" the most processor time the main thread spent
//   within one gap (the pause without the time a loaded machine made the thread wait for a
//   processor), "total_ms" the time until the picture landed, "drawings" the pictures drawn per
//   action. With "worker" 0 the canvas draws in the paint, as it did before pages went to a
//   worker: the baseline of the same run; with "graph" 0 the layout's panel is empty: what showing
//   or editing the layout costs the window without the graph. The process shows a layout once
//   before, so that what the first layout of a process pays once is not counted.
// - the same pauses on pages whose few rows cost much to draw: a dotted line through 5,000 rows in
//   random order (a graph page, "layout" 0, and a 2 × 2 layout of four such graphs, "layout" 1;
//   target: at most 100 ms). Action 0 selects the page, 1 zooms the graph into the middle of its
//   X range (setAxisRanges, as the zoom tool does) or changes the layout's font size while it
//   shows, 2 resizes the main window in 5 steps 20 ms apart while it shows; the counters are
//   those above.
// - a 4 × 3 grid of stacked-column graphs, each of 20 Y columns × 20,000 rows, exported as PDF:
//   "seconds" for the export and "peakMiB" for the rise of the resident size during it (the PDF
//   surface once kept a recorded operation per bar until the page ended, some gigabytes here).
// Baseline in the same run: one panel of the grid drawn alone at the cell's size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <optional>
#include <random>
#include <utility>

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/canvas/PageFitting.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"
#include "tests/support/PeakMemory.hpp"

using namespace lumetrax;

namespace {

void ensureApp() {
    bench::ensureApplication<QApplication>();
}

Column column(std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = "C";
    c.values = Cells(std::move(values));
    return c;
}

// `graphs` line graphs of n points each, every one on its own worksheet.
Project graphsOf(int graphs, std::size_t n) {
    Project project;
    for (int k = 0; k < graphs; ++k) {
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book" + std::to_string(k + 1);
        std::vector<std::optional<double>> xs(n), ys(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = static_cast<double>(i) + k;
            ys[i] = std::sin(static_cast<double>(i) * 0.002 * (k + 1)) + 0.1 * std::sin(static_cast<double>(i) * 0.37);
        }
        Column x = column(xs);
        x.role = ColumnRole::x;
        Column y = column(ys);
        sheet.columns = {x, y};
        Graph g;
        g.id = Uuid::random();
        g.name = "Graph" + std::to_string(k + 1);
        PlotSpec p;
        p.id = Uuid::random();
        p.worksheetID = sheet.id;
        p.xColumnID = x.id;
        p.yColumnID = y.id;
        p.kind = PlotKind::line;
        g.plots.push_back(p);
        project.worksheets.push_back(sheet);
        project.graphs.push_back(g);
    }
    return project;
}

FigureLayout linkedGrid(const Project& project) {
    std::vector<std::optional<Uuid>> panels;
    for (const Graph& g : project.graphs) panels.emplace_back(g.id);
    FigureLayout l(Uuid::random(), "Figure1", 6, 6, panels, 17.8, 23, 8, PanelLabelStyle::parenLower, 0.2);
    l.linkX = true;
    return l;
}

// Renders into an image as the canvas does: the page at `scale` image pixels per point.
template <class Draw>
void intoImage(Size page, double scale, Draw draw) {
    PageFit fit;
    fit.page = page;
    fit.scale = scale;
    benchmark::DoNotOptimize(PageFitting::pageImage(fit, {page.width * scale, page.height * scale}, 1.0, draw));
}

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

constexpr double screenScale = 1.5;

void BM_Baseline_OnePanel(benchmark::State& state) {
    ensureApp();
    const Project project = graphsOf(1, 10000);
    const FigureLayout l = linkedGrid(project);
    const Size page = ExportPage::layout(l).size();
    const Rect cell = LayoutRenderer(l, project).cellRects(page)[0];
    for (auto _ : state)
        intoImage({cell.width, cell.height}, screenScale, [&](DrawingContext& ctx) {
            PlotRenderer(project.graphs[0], project, 0).render(ctx, {cell.width, cell.height});
        });
}
BENCHMARK(BM_Baseline_OnePanel)->Unit(benchmark::kMillisecond);

void BM_ScreenRender_6x6Linked_1e4(benchmark::State& state) {
    ensureApp();
    const Project project = graphsOf(36, 10000);
    const FigureLayout l = linkedGrid(project);
    const Size page = ExportPage::layout(l).size();
    for (auto _ : state)
        intoImage(page, screenScale, [&](DrawingContext& ctx) { LayoutRenderer(l, project).render(ctx, page); });
}
BENCHMARK(BM_ScreenRender_6x6Linked_1e4)->Unit(benchmark::kMillisecond);

// A 2 × 2 figure of polar graphs of 10^6 points each on the screen, against one of its panels drawn
// alone at the cell's size (arg 0): the figure's sizes per role must not cost each panel its
// drawing several times over (ratio near 4).
void BM_ScreenRender_2x2Polar_1e6(benchmark::State& state) {
    ensureApp();
    Project project = graphsOf(4, 1000000);
    for (Graph& g : project.graphs) g.plots[0].kind = PlotKind::polar;
    std::vector<std::optional<Uuid>> panels;
    for (const Graph& g : project.graphs) panels.emplace_back(g.id);
    const FigureLayout l(Uuid::random(), "Figure1", 2, 2, panels, 17, 12, 8, PanelLabelStyle::parenLower, 0.2);
    const Size page = ExportPage::layout(l).size();
    const Rect cell = LayoutRenderer(l, project).cellRects(page)[0];
    for (auto _ : state) {
        if (state.range(0) == 0)
            intoImage({cell.width, cell.height}, screenScale, [&](DrawingContext& ctx) {
                PlotRenderer(project.graphs[0], project, 0).render(ctx, {cell.width, cell.height});
            });
        else
            intoImage(page, screenScale, [&](DrawingContext& ctx) { LayoutRenderer(l, project).render(ctx, page); });
    }
}
BENCHMARK(BM_ScreenRender_2x2Polar_1e6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PDFExport_6x6Linked_1e4(benchmark::State& state) {
    ensureApp();
    Project project = graphsOf(36, 10000);
    const FigureLayout l = linkedGrid(project);
    project.layouts = std::vector<FigureLayout>{l};
    std::size_t bytes = 0;
    for (auto _ : state) bytes = GraphExporter::pdfData(ExportPage::layout(l), project).size();
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PDFExport_6x6Linked_1e4)->Unit(benchmark::kMillisecond);

// 12 stacked-column graphs of `columns` Y columns × n rows of noisy positive values, X rising,
// each on its own worksheet, in a 4 × 3 layout.
Project stackedPanels(int columns, std::size_t n) {
    Project project;
    std::mt19937_64 random(3);
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<std::optional<Uuid>> panels;
    for (int k = 0; k < 12; ++k) {
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book" + std::to_string(k + 1);
        std::vector<std::optional<double>> xs(n);
        for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<double>(i);
        Column x = column(std::move(xs));
        x.role = ColumnRole::x;
        sheet.columns.push_back(x);
        Graph g;
        g.id = Uuid::random();
        g.name = "Graph" + std::to_string(k + 1);
        for (int c = 0; c < columns; ++c) {
            std::vector<std::optional<double>> ys(n);
            for (std::size_t i = 0; i < n; ++i)
                ys[i] = 2 + std::sin(0.001 * static_cast<double>(i) * (c + 1)) + std::abs(noise(random));
            Column y = column(std::move(ys));
            sheet.columns.push_back(y);
            PlotSpec p;
            p.id = Uuid::random();
            p.worksheetID = sheet.id;
            p.xColumnID = x.id;
            p.yColumnID = y.id;
            p.kind = PlotKind::stackedColumn;
            g.plots.push_back(p);
        }
        panels.emplace_back(g.id);
        project.worksheets.push_back(std::move(sheet));
        project.graphs.push_back(std::move(g));
    }
    project.layouts = std::vector<FigureLayout>{
        FigureLayout(Uuid::random(), "Figure1", 4, 3, panels, 17.8, 23, 8, PanelLabelStyle::parenLower, 0.2)};
    return project;
}

void BM_PDFExport_12StackedPanels_20x2e4(benchmark::State& state) {
    ensureApp();
    const Project project = stackedPanels(20, 20000);
    const FigureLayout& l = project.layouts->front();
    std::size_t bytes = 0;
    double seconds = 0, peakMiB = 0;
    for (auto _ : state) {
        testsupport::PeakMemory peak;
        QElapsedTimer clock;
        clock.start();
        bytes = GraphExporter::pdfData(ExportPage::layout(l), project).size();
        seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        peakMiB = static_cast<double>(peak.growth()) / (1 << 20);
    }
    state.counters["seconds"] = seconds;
    state.counters["peakMiB"] = peakMiB;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PDFExport_12StackedPanels_20x2e4)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SelectionRepaint_6x6Linked_1e4(benchmark::State& state) {
    ensureApp();
    const Project project = graphsOf(36, 10000);
    const FigureLayout l = linkedGrid(project);
    LayoutCanvas canvas;
    canvas.resize(800, 900);
    bench::showExposed(canvas);
    LayoutCanvasView v;
    v.layout = l;
    v.project = std::make_shared<const Project>(project);
    canvas.setView(v);
    canvas.repaint();
    const int before = canvas.renderCount();
    std::int64_t cell = 0;
    for (auto _ : state) {
        cell = (cell + 1) % 36;
        v.selectedCell = cell;
        canvas.setView(v);
        canvas.repaint();
    }
    state.counters["renders"] = canvas.renderCount() - before;
}
BENCHMARK(BM_SelectionRepaint_6x6Linked_1e4)->Unit(benchmark::kMillisecond);

void BM_DragStepThroughAppState_4x1e5(benchmark::State& state) {
    ensureApp();
    Project project = graphsOf(4, 100000);
    FigureLayout l(Uuid::random(), "Figure1", 1, 1, {}, 17.8, 13, 8, PanelLabelStyle::parenLower, 0.2);
    l.freeform = true;
    l.items = std::vector<LayoutItem>{};
    for (int k = 0; k < 4; ++k)
        l.items->push_back({Uuid::random(), project.graphs[static_cast<std::size_t>(k)].id, 0.5 + 8.5 * (k % 2),
                            0.5 + 6.2 * (k / 2), 8, 6});
    const Uuid layoutID = l.id;
    project.layouts = std::vector<FigureLayout>{l};
    AppState app;
    app.setProject(project);
    LayoutCanvas canvas;
    canvas.resize(800, 600);
    bench::showExposed(canvas);
    // What the detail area does: build the view from the state, and write each frame through it.
    std::function<void()> showLayout = [&] {
        LayoutCanvasView v;
        v.layout = app.project().layouts->front();
        v.project = std::make_shared<const Project>(app.project());
        v.onItemFrame = [&](std::int64_t index, const QRectF& f) {
            app.updateLayoutItem(layoutID, index, [f](LayoutItem& item) {
                item.x = f.x();
                item.y = f.y();
                item.width = f.width();
                item.height = f.height();
            });
            showLayout();
        };
        canvas.setView(std::move(v));
    };
    showLayout();
    canvas.repaint();
    const QPointF start(canvas.pageOrigin().x + 4 * 28.35 * canvas.scale(),
                        canvas.pageOrigin().y + 3 * 28.35 * canvas.scale());
    mouse(&canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const int before = canvas.renderCount();
    double dx = 0;
    for (auto _ : state) {
        dx = dx >= 100 ? 0 : dx + 7;  // each step a new snapped position
        mouse(&canvas, QEvent::MouseMove, start + QPointF(dx, dx / 2), Qt::LeftButton);
        canvas.repaint();
    }
    mouse(&canvas, QEvent::MouseButtonRelease, start, Qt::NoButton);
    state.counters["renders"] = benchmark::Counter(canvas.renderCount() - before, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragStepThroughAppState_4x1e5)->Unit(benchmark::kMillisecond);

// A graph of one plot of `kind` over a worksheet of its own holding the X and Y values, both
// added to the project: "Book<index>" and "Graph<index>".
Graph addGraph(Project& project, std::vector<std::optional<double>> xs, std::vector<std::optional<double>> ys,
               PlotKind kind, int index) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book" + std::to_string(index);
    Column x = column(std::move(xs));
    x.role = ColumnRole::x;
    Column y = column(std::move(ys));
    sheet.columns = {x, y};
    Graph g;
    g.id = Uuid::random();
    g.name = "Graph" + std::to_string(index);
    PlotSpec p;
    p.id = Uuid::random();
    p.worksheetID = sheet.id;
    p.xColumnID = x.id;
    p.yColumnID = y.id;
    p.kind = kind;
    g.plots.push_back(p);
    project.worksheets.push_back(std::move(sheet));
    project.graphs.push_back(g);
    return g;
}

// A worksheet of 10^6 rows of a noisy time series, X rising steadily, drawn as a step plot on
// a graph that a 1 × 1 layout holds.
Project stepPage() {
    constexpr std::size_t n = 1'000'000;
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 0.2);
    std::vector<std::optional<double>> xs(n), ys(n);
    double level = 0;
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = 0.001 * static_cast<double>(i);
        level += noise(random) * 0.05;
        ys[i] = level + std::sin(0.002 * static_cast<double>(i)) + noise(random);
    }
    Project project;
    const Graph g = addGraph(project, std::move(xs), std::move(ys), PlotKind::step, 1);
    project.layouts = std::vector<FigureLayout>{
        FigureLayout(Uuid::random(), "Figure1", 1, 1, {g.id}, 17.8, 13, 8, PanelLabelStyle::parenLower, 0.2)};
    return project;
}

const Project& stepProject() {
    static const Project project = stepPage();
    return project;
}

// Runs the main loop until `done`, asleep between events as the application's own loop is.
// processEvents() with a time limit returns at once when nothing is pending: a loop of it spins,
// and the main thread measured then competes for a processor as a busy thread does.
template <class Done>
void runUntil(Done&& done) {
    QTimer wake;
    wake.start(5);
    while (!done()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A main window over the project, showing the item for 0.3 s.
void showFor300ms(const Project& project, const SidebarItem& item) {
    AppState state;
    state.setProject(project);
    MainWindow window(state, ShellServices::standard(), nullptr);
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();
    state.setSelection(item);
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= 300; });
}

// The main window made, shown and given a layout to show once in the process, so that what the
// first layout a process shows pays once (the inspector's icons, the widgets' fonts) is not
// counted for the page measured.
void warmUp() {
    static const bool once = [] {
        Project project;
        project.layouts = std::vector<FigureLayout>{
            FigureLayout(Uuid::random(), "Figure1", 1, 1, {}, 17.8, 13, 8, PanelLabelStyle::parenLower, 0.2)};
        showFor300ms(project, sidebar::Layout{project.layouts->front().id});
        return true;
    }();
    (void)once;
}

// What a page's canvas tells: how many pictures it drew and whether one is still drawing; none
// while the detail area shows no such canvas.
using CanvasState = std::optional<std::pair<int, bool>>;

// The canvas named `name` that the detail area made, set to draw in the paint (the baseline) when
// `inPaint`.
template <class Canvas>
CanvasState canvasState(MainWindow& window, const char* name, bool inPaint) {
    auto* canvas = window.findChild<Canvas*>(name);
    if (!canvas) return std::nullopt;
    if (inPaint) canvas->setWorkerDrawing(std::nullopt);
    return std::pair{canvas->renderCount(), canvas->isDrawing()};
}

// The main loop's longest pause (bench::pauses) while `act` runs on a main window over `project`
// and until the picture it sets off has landed, as the counters of `bench`. `show`, when given,
// shows the page before the clock starts; `canvas` reads (and sets up) the page's canvas, and is
// asked at once after each action, before the window paints.
void pagePauses(benchmark::State& bench, const Project& project, const std::function<void(AppState&)>& show,
                const std::function<void(AppState&, MainWindow&)>& act,
                const std::function<CanvasState(MainWindow&)>& canvas) {
    double pause = 0, busy = 0, total = 0;
    int drawings = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        auto state = std::make_unique<AppState>();
        state->setProject(project);
        auto window = std::make_unique<MainWindow>(*state, ShellServices::standard(), nullptr);
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        // Until a picture drawn after `since` drawings is on screen and nothing more is drawing.
        const auto landed = [&](int since) {
            QCoreApplication::sendPostedEvents();
            runUntil([&] {
                const CanvasState now = canvas(*window);
                return now && now->first > since && !now->second;
            });
        };
        if (show) {
            show(*state);
            canvas(*window);
            landed(0);
        }
        const CanvasState shown = canvas(*window);
        const int before = shown ? shown->first : 0;
        bench.ResumeTiming();
        const bench::Pauses measured = bench::pauses(
            [&] {
                act(*state, *window);
                canvas(*window);
                landed(before);
            },
            300);
        bench.PauseTiming();
        drawings += canvas(*window)->first - before;
        pause = std::max(pause, measured.longest);
        busy = std::max(busy, measured.busy);
        total += measured.whole;
        window.reset();
        state.reset();
        QApplication::processEvents();
        bench.ResumeTiming();
    }
    const auto n = static_cast<double>(bench.iterations());
    bench.counters["pause_ms"] = pause;
    bench.counters["busy_ms"] = busy;
    bench.counters["total_ms"] = total / n;
    // Drawings of the page per action: 1 unless the page was drawn again meanwhile.
    bench.counters["drawings"] = drawings / n;
}

void BM_LayoutPagePause_Step(benchmark::State& bench) {
    ensureApp();
    warmUp();
    const bool edit = bench.range(0) != 0;
    const bool worker = bench.range(1) != 0;
    Project project = stepProject();
    // Without the graph: what showing or editing the layout costs the main thread besides it.
    if (bench.range(2) == 0) project.layouts->front().panels = {std::nullopt};
    const Uuid layoutID = project.layouts->front().id;
    const auto select = [&](AppState& state) { state.setSelection(sidebar::Layout{layoutID}); };
    const auto changeFont = [&](AppState& state, MainWindow&) {
        const EditingBinding<FigureLayout> binding = state.layoutBinding(layoutID);
        FigureLayout changed = binding.get();
        changed.fontSize += 1;
        binding.set(changed);
    };
    const auto canvas = [&](MainWindow& window) { return canvasState<LayoutCanvas>(window, "layoutCanvas", !worker); };
    const auto show = [&](AppState& state, MainWindow&) { select(state); };
    if (edit)
        pagePauses(bench, project, select, changeFont, canvas);
    else
        pagePauses(bench, project, {}, show, canvas);
}
// Interleaved: each action on the worker, then in place as the baseline; the same with the panel
// empty, for what showing or editing a layout costs the main thread without the graph.
BENCHMARK(BM_LayoutPagePause_Step)
    ->ArgNames({"edit", "worker", "graph"})
    ->Args({0, 1, 1})
    ->Args({0, 0, 1})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({1, 1, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A line through `n` rows of uniform random X and Y in row order, dotted: few rows that cost
// much to draw, as the line crosses the plot back and forth.
Graph dottedGraph(Project& project, std::size_t n, std::uint64_t seed, int index) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> uniform(0, 1);
    std::vector<std::optional<double>> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = uniform(random);
        ys[i] = uniform(random);
    }
    addGraph(project, std::move(xs), std::move(ys), PlotKind::line, index);
    project.graphs.back().plots.front().lineStyle = LineStyle::dot;
    return project.graphs.back();
}

// Four dotted graphs of 5,000 random rows and a 2 × 2 layout of them.
const Project& dottedProject() {
    static const Project project = [] {
        Project p;
        std::vector<std::optional<Uuid>> panels;
        for (int k = 0; k < 4; ++k) panels.emplace_back(dottedGraph(p, 5000, 11 + k, k + 1).id);
        p.layouts = std::vector<FigureLayout>{
            FigureLayout(Uuid::random(), "Figure1", 2, 2, panels, 17.8, 13, 8, PanelLabelStyle::parenLower, 0.2)};
        return p;
    }();
    return project;
}

// A graph page shown once in the process, for what the first graph page pays once (the graph tool
// bar's icons).
void warmUpGraph() {
    static const bool once = [] {
        Project project;
        const Graph g = addGraph(project, {0, 1}, {0, 1}, PlotKind::line, 1);
        showFor300ms(project, sidebar::Graph{g.id});
        return true;
    }();
    (void)once;
}

void BM_PagePause_Dotted(benchmark::State& bench) {
    ensureApp();
    warmUp();
    warmUpGraph();
    const bool layout = bench.range(0) != 0;
    const int action = static_cast<int>(bench.range(1));
    const Project& project = dottedProject();
    const Uuid graphID = project.graphs.front().id;
    const Uuid layoutID = project.layouts->front().id;
    const auto select = [&](AppState& state) {
        if (layout)
            state.setSelection(sidebar::Layout{layoutID});
        else
            state.setSelection(sidebar::Graph{graphID});
    };
    const auto canvas = [&](MainWindow& window) {
        return layout ? canvasState<LayoutCanvas>(window, "layoutCanvas", false)
                      : canvasState<GraphCanvas>(window, "graphCanvas", false);
    };
    const auto act = [&](AppState& state, MainWindow& window) {
        if (action == 0) {
            select(state);
        } else if (action == 1 && layout) {
            const EditingBinding<FigureLayout> binding = state.layoutBinding(layoutID);
            FigureLayout changed = binding.get();
            changed.fontSize += 1;
            binding.set(changed);
        } else if (action == 1) {
            state.setAxisRanges(graphID, AppState::AxisRange{0.3, 0.7}, std::nullopt, std::nullopt);
        } else {
            for (int step = 1; step <= 5; ++step) {
                window.resize(1200 - 20 * step, 800 - 10 * step);
                QElapsedTimer clock;
                clock.start();
                runUntil([&] { return clock.elapsed() >= 20; });
            }
        }
    };
    if (action == 0)
        pagePauses(bench, project, {}, act, canvas);
    else
        pagePauses(bench, project, select, act, canvas);
}
BENCHMARK(BM_PagePause_Dotted)
    ->ArgNames({"layout", "action"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

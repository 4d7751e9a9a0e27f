// The graph canvas on large data, in an 800 × 600 offscreen window:
// - full repaint of a 10^6-point line graph (target: under 100 ms, and at most 3 times the same
//   repaint of a 10^4-point line), the page rendered anew;
// - overlay-only repaint of the same graph with a zoom rubber band (target: under 16 ms), which
//   must not call the renderer (counter "renders" stays 0);
// - a data-reader move over 3 plots of 10^5 points each (target: under 2 ms);
// - one pan step through AppState back on screen: drag event, onSetRanges writing the axes into
//   the project through AppState, the view rebuilt from the state and repainted (target: under
//   100 ms).
// Baseline in the same run: filling and showing a page-sized image without any drawing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QWindow>

#include <cmath>

#include "app/canvas/GraphCanvas.hpp"
#include "app/state/AppState.hpp"
#include "core/model/HeapPolicy.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;

namespace {

void ensureApp() {
    static int argc = 1;
    static char name[] = "GraphCanvasBench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        // As the application's start does.
        HeapPolicy::apply();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

Column column(std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = "C";
    c.values = Cells(std::move(values));
    return c;
}

// `plots` line plots of n points each over one X column.
std::pair<Project, Graph> document(std::size_t n, int plots) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    std::vector<std::optional<double>> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<double>(i);
    Column x = column(xs);
    x.role = ColumnRole::x;
    sheet.columns.push_back(x);
    Graph g;
    g.id = Uuid::random();
    g.name = "Graph1";
    for (int k = 0; k < plots; ++k) {
        std::vector<std::optional<double>> ys(n);
        for (std::size_t i = 0; i < n; ++i)
            ys[i] = std::sin(static_cast<double>(i) * 0.001 * (k + 1)) + 0.1 * std::sin(static_cast<double>(i) * 0.37);
        Column y = column(ys);
        sheet.columns.push_back(y);
        PlotSpec p;
        p.id = Uuid::random();
        p.worksheetID = sheet.id;
        p.xColumnID = x.id;
        p.yColumnID = y.id;
        p.kind = PlotKind::line;
        g.plots.push_back(p);
    }
    Project project;
    project.worksheets.push_back(sheet);
    project.graphs.push_back(g);
    return {project, g};
}

void mouse(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Shown {
    GraphCanvas canvas;
    explicit Shown(const Project& project, const Graph& graph, GraphTool tool) {
        canvas.resize(800, 600);
        bench::showExposed(canvas);
        GraphCanvasView v;
        v.graph = graph;
        v.project = std::make_shared<const Project>(project);
        v.tool = tool;
        canvas.setView(std::move(v));
        canvas.repaint();
    }
    QPointF plotPoint(double fx, double fy) const {
        const Rect& p = canvas.hitMap().plotArea;
        return {canvas.pageOrigin().x + (p.minX() + fx * p.width) * canvas.scale(),
                canvas.pageOrigin().y + (p.minY() + fy * p.height) * canvas.scale()};
    }
};

void BM_Baseline_PageImage(benchmark::State& state) {
    ensureApp();
    QWidget w;
    w.resize(800, 600);
    bench::showExposed(w);
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.drawImage(0, 0, w.grab().toImage());
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_Baseline_PageImage)->Unit(benchmark::kMillisecond);

void fullRepaint(benchmark::State& state, std::size_t n) {
    ensureApp();
    auto [project, graph] = document(n, 1);
    Shown shown(project, graph, GraphTool::pointer);
    int width = 800;
    const int before = shown.canvas.renderCount();
    for (auto _ : state) {
        width = width == 800 ? 801 : 800;  // a new size renders the page again
        shown.canvas.resize(width, 600);
        shown.canvas.repaint();
    }
    state.counters["renders"] =
        benchmark::Counter(shown.canvas.renderCount() - before, benchmark::Counter::kAvgIterations);
}
void BM_FullRepaint_1e6(benchmark::State& state) {
    fullRepaint(state, 1000000);
}
BENCHMARK(BM_FullRepaint_1e6)->Unit(benchmark::kMillisecond);

// The same repaint with 10^4 points: the 10^6-point repaint should cost at most three times this.
void BM_FullRepaint_1e4(benchmark::State& state) {
    fullRepaint(state, 10000);
}
BENCHMARK(BM_FullRepaint_1e4)->Unit(benchmark::kMillisecond);

void BM_OverlayRepaint_1e6(benchmark::State& state) {
    ensureApp();
    auto [project, graph] = document(1000000, 1);
    Shown shown(project, graph, GraphTool::zoom);
    const int before = shown.canvas.renderCount();
    mouse(&shown.canvas, QEvent::MouseButtonPress, shown.plotPoint(0.2, 0.2), Qt::LeftButton);
    double f = 0.5;
    for (auto _ : state) {
        f = f == 0.5 ? 0.6 : 0.5;
        mouse(&shown.canvas, QEvent::MouseMove, shown.plotPoint(f, f), Qt::LeftButton);
        shown.canvas.repaint();
    }
    state.counters["renders"] = shown.canvas.renderCount() - before;
}
BENCHMARK(BM_OverlayRepaint_1e6)->Unit(benchmark::kMillisecond);

void BM_ReaderMove_3x1e5(benchmark::State& state) {
    ensureApp();
    auto [project, graph] = document(100000, 3);
    Shown shown(project, graph, GraphTool::reader);
    double f = 0.1;
    for (auto _ : state) {
        f = f > 0.9 ? 0.1 : f + 0.013;
        mouse(&shown.canvas, QEvent::MouseMove, shown.plotPoint(f, 0.5), Qt::NoButton);
    }
    state.counters["labelled"] = shown.canvas.readerLabel().has_value();
}
BENCHMARK(BM_ReaderMove_3x1e5)->Unit(benchmark::kMillisecond);

void BM_PanStepThroughAppState_1e6(benchmark::State& state) {
    ensureApp();
    auto [project, graph] = document(1000000, 1);
    AppState app;
    app.setProject(project);
    const Uuid graphID = graph.id;
    GraphCanvas canvas;
    canvas.resize(800, 600);
    bench::showExposed(canvas);
    // What the detail area does: build the view from the state, and turn the pan into axis ranges.
    std::function<void()> showGraph;
    showGraph = [&] {
        const Project& p = app.project();
        const auto index = p.graphIndex(graphID);
        GraphCanvasView v;
        v.graph = p.graphs[*index];
        v.project = std::make_shared<const Project>(app.project());
        v.tool = GraphTool::pan;
        v.onSetRanges = [&](std::optional<ClosedRange> x, std::optional<ClosedRange> y, std::optional<ClosedRange>) {
            Project next = app.project();
            Graph& g = next.graphs[*next.graphIndex(graphID)];
            if (x) g.xAxis.autoScale = false, g.xAxis.min = x->lo, g.xAxis.max = x->hi;
            if (y) g.yAxis.autoScale = false, g.yAxis.min = y->lo, g.yAxis.max = y->hi;
            app.setProject(std::move(next));
        };
        canvas.setView(std::move(v));
    };
    QObject::connect(&app, &AppState::projectChanged, [&] { showGraph(); });
    showGraph();
    canvas.repaint();
    const Rect area = canvas.hitMap().plotArea;
    const QPointF start(canvas.pageOrigin().x + area.midX() * canvas.scale(),
                        canvas.pageOrigin().y + area.midY() * canvas.scale());
    mouse(&canvas, QEvent::MouseButtonPress, start, Qt::LeftButton);
    double dx = 0;
    const int before = canvas.renderCount();
    for (auto _ : state) {
        dx += 3;
        mouse(&canvas, QEvent::MouseMove, start + QPointF(dx, 0), Qt::LeftButton);
        canvas.repaint();
    }
    state.counters["renders"] = benchmark::Counter(canvas.renderCount() - before, benchmark::Counter::kAvgIterations);
    mouse(&canvas, QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
}
BENCHMARK(BM_PanStepThroughAppState_1e6)->Unit(benchmark::kMillisecond);

}  // namespace

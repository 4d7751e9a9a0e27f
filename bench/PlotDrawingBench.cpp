// Drawing work of the graph renderer on large data: the polyline runs of a 10^6-point curve
// (plain axes and a broken X axis), and the grid, raster and ten contour levels of a heat map of
// 2000 rows × 300 columns drawn into a 1000 × 750 cairo image.
// Baselines: mapping every point of the curve once; reading every cell of the table once.
// Whole graph pages of 10^6 rows of a noisy series with X rising, drawn as the canvas first
// paints them (a 12 × 9 cm page at 800 pixels across, prepared from the worksheet, nothing
// remembered): columns, stacked columns, scatter with error bars, bubbles, box, violin and a pie
// of 10^6 slices, beside the line of the same rows. Targets: at most matplotlib's time for the
// same figure drawn by matplotlib's Agg canvas where it has the kind (bar, errorbar, scatter with
// sizes, boxplot, violinplot), at most 3 times the line's where it has not (stacked columns,
// pie). Arg 1 draws the page as a bitmap export draws it (dense data thinned to the pixels,
// nothing drawn the screen's quicker way; one round), and Arg 2 draws the box and violin pages with their summaries remembered from the round before.
// The page layout alone of small pages of long category names (BM_PageLayout, see there).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/render/graph/plots/BoxSummaries.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/model/HeapPolicy.hpp"

using namespace lumetrax;

namespace {

// As the application's start does, before any benchmark allocates.
[[maybe_unused]] const bool heapPolicyApplied = (HeapPolicy::apply(), true);

struct Curve {
    std::vector<double> x, y;
};

Curve curve(std::size_t n) {
    Curve c;
    c.x.resize(n);
    c.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        c.x[i] = static_cast<double>(i) * 1e-3;
        c.y[i] = std::sin(c.x[i]) * 10 + 0.5 * std::sin(c.x[i] * 37);
    }
    return c;
}

PlotRenderer::Mapper mapper(double lo, double hi, double start, double end) {
    PlotRenderer::Mapper m;
    m.lo = lo;
    m.hi = hi;
    m.start = start;
    m.end = end;
    return m;
}

struct Table {
    Project project;
    PlotSpec plot;
};

// 2000 rows of 300 columns named by their temperature, a smooth surface with some empty cells.
Table table() {
    Table t;
    Worksheet sheet;
    sheet.id = Uuid::random();
    std::vector<Uuid> ids;
    for (int j = 0; j < 300; ++j) {
        std::vector<std::optional<double>> cells(2000);
        for (int i = 0; i < 2000; ++i)
            if ((i * 7 + j) % 97 != 0) cells[i] = std::sin(i * 0.01) * std::cos(j * 0.03) + i * 1e-4;
        Column c;
        c.id = Uuid::random();
        c.longName = std::to_string(300 + j) + " K";
        c.values = Cells(std::move(cells));
        ids.push_back(c.id);
        sheet.columns.push_back(std::move(c));
    }
    t.plot.id = Uuid::random();
    t.plot.worksheetID = sheet.id;
    t.plot.kind = PlotKind::heatmap;
    t.plot.heatmapColumns = ids;
    t.plot.contourLevels = 10;
    t.project.worksheets.push_back(std::move(sheet));
    return t;
}

}  // namespace

static void BM_LineRuns1M(benchmark::State& state) {
    const Curve c = curve(1'000'000);
    PlotRenderer::Mapper mx = mapper(0, 1000, 50, 950), my = mapper(-11, 11, 700, 50);
    if (state.range(0)) mx.breakRange = AxisBreak{300, 400};
    for (auto _ : state) {
        auto runs = PlotRenderer::lineRuns(c.x, c.y, mx, my);
        benchmark::DoNotOptimize(runs.data());
    }
}
BENCHMARK(BM_LineRuns1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_LineRunsBaselineMapOnce1M(benchmark::State& state) {
    const Curve c = curve(1'000'000);
    Series s;
    s.x = c.x;
    s.y = c.y;
    const PlotRenderer::Mapper mx = mapper(0, 1000, 50, 950), my = mapper(-11, 11, 700, 50);
    for (auto _ : state) {
        auto points = PlotRenderer::PagePoints::of(s, mx, my);
        benchmark::DoNotOptimize(points.points.data());
    }
}
BENCHMARK(BM_LineRunsBaselineMapOnce1M)->Unit(benchmark::kMillisecond);

static void BM_HeatGridAndDraw2000x300(benchmark::State& state) {
    const Table t = table();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1000, 750);
    cairo_t* cr = cairo_create(surface);
    const PlotRenderer::Mapper mx = mapper(1, 2000, 60, 960), my = mapper(300, 599, 700, 40);
    for (auto _ : state) {
        CairoContext ctx(cr);
        std::optional<HeatGrid> grid = PlotRenderer::heatGrid(t.plot, t.project);
        PlotRenderer::drawHeatmap(*grid, t.plot, mx, my, ctx);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(BM_HeatGridAndDraw2000x300)->Unit(benchmark::kMillisecond);

static void BM_HeatGridBaselineReadCells2000x300(benchmark::State& state) {
    const Table t = table();
    for (auto _ : state) {
        double sum = 0;
        for (const Column& c : t.project.worksheets.front().columns)
            for (const std::optional<double>& v : c.values)
                if (v) sum += *v;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_HeatGridBaselineReadCells2000x300)->Unit(benchmark::kMillisecond);

namespace {

// 10^6 rows: X = row / 1000, Y a slow wave under unit noise, a Y error and a bubble size.
struct Series1M {
    Project project;
    Uuid sheet, x, y, error, size;

    Series1M() {
        const std::size_t n = 1'000'000;
        std::mt19937_64 random(5);
        std::normal_distribution<double> noise(0, 1);
        std::vector<std::optional<double>> xs(n), ys(n), es(n), ss(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * 1e-3;
            xs[i] = t;
            ys[i] = 10 * std::sin(t * 2 * 3.141592653589793 / 250) + noise(random);
            es[i] = 0.2 + 0.1 * std::abs(noise(random));
            ss[i] = 1 + std::abs(noise(random));
        }
        Worksheet w;
        w.id = sheet = Uuid::random();
        w.name = "Series";
        auto add = [&](std::vector<std::optional<double>> cells, ColumnRole role, const char* name) {
            Column c(Uuid::random(), name, "", "", "", role, Cells(std::move(cells)));
            w.columns.push_back(c);
            return c.id;
        };
        x = add(xs, ColumnRole::x, "X");
        y = add(ys, ColumnRole::y, "Y");
        error = add(es, ColumnRole::yError, "E");
        size = add(ss, ColumnRole::y, "S");
        project.worksheets.push_back(std::move(w));
    }

    // The graph of one plot of the kind over the rows, set up as plot making sets it up.
    Graph graph(PlotKind kind) const {
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet;
        plot.xColumnID = x;
        plot.yColumnID = y;
        plot.kind = kind;
        plot.color = {0.12, 0.47, 0.71, 1};
        if (kind == PlotKind::scatter) plot.errorColumnID = error;
        if (kind == PlotKind::bubble) plot.sizeColumnID = size;
        if (kind == PlotKind::box || kind == PlotKind::violin) plot.boxColumns = std::vector<Uuid>{y};
        Graph g = Graph::placeholder();
        g.id = Uuid::random();
        g.plots = {plot};
        g.legend.visible = kind == PlotKind::pie;
        return g;
    }
};

const Series1M& series1M() {
    static const Series1M* s = new Series1M;
    return *s;
}

// Arg 0: the screen's first paint; 1: as a bitmap export draws it; 2: the screen's paint with the
// box and violin summaries remembered from the paint before.
void kindPage(benchmark::State& state, PlotKind kind) {
    const Series1M& data = series1M();
    const PlotRenderer renderer(data.graph(kind), data.project);
    const Size page{renderer.graph.widthCM / 2.54 * 72, renderer.graph.heightCM / 2.54 * 72};
    const double scale = 800 / page.width;
    const int w = 800, h = static_cast<int>(std::ceil(page.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    std::size_t marks = 0;
    for (auto _ : state) {
        if (state.range(0) != 2) BoxSummaries::forget();
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        {
            CairoContext ctx(cr);
            ctx.setDrawsForScreen(state.range(0) != 1);
            // As the bitmap export draws: no more than the pixels show.
            ctx.setThinsDenseData(true);
            const HitMap hit = renderer.render(ctx, page);
            marks = hit.curves.empty() ? 0 : hit.curves.front().points.size();
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    state.counters["hitMapPoints"] = static_cast<double>(marks);
    cairo_surface_destroy(surface);
}

}  // namespace

static void BM_KindPage1M_Line(benchmark::State& state) { kindPage(state, PlotKind::line); }
static void BM_KindPage1M_Column(benchmark::State& state) { kindPage(state, PlotKind::column); }
static void BM_KindPage1M_StackedColumn(benchmark::State& state) { kindPage(state, PlotKind::stackedColumn); }
static void BM_KindPage1M_ErrorBars(benchmark::State& state) { kindPage(state, PlotKind::scatter); }
static void BM_KindPage1M_Bubble(benchmark::State& state) { kindPage(state, PlotKind::bubble); }
static void BM_KindPage1M_Box(benchmark::State& state) { kindPage(state, PlotKind::box); }
static void BM_KindPage1M_Violin(benchmark::State& state) { kindPage(state, PlotKind::violin); }
static void BM_KindPage1M_Pie(benchmark::State& state) { kindPage(state, PlotKind::pie); }
// The screen's first paint, then the exact drawing once.
#define KIND_PAGE(name) \
    BENCHMARK(name)->Arg(0)->Unit(benchmark::kMillisecond); \
    BENCHMARK(name)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond)
KIND_PAGE(BM_KindPage1M_Line);
KIND_PAGE(BM_KindPage1M_Column);
KIND_PAGE(BM_KindPage1M_StackedColumn);
KIND_PAGE(BM_KindPage1M_ErrorBars);
KIND_PAGE(BM_KindPage1M_Bubble);
KIND_PAGE(BM_KindPage1M_Box);
KIND_PAGE(BM_KindPage1M_Violin);
KIND_PAGE(BM_KindPage1M_Pie);
BENCHMARK(BM_KindPage1M_Box)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KindPage1M_Violin)->Arg(2)->Unit(benchmark::kMillisecond);

// The page layout alone (phase 7 of a pass: labels measured, margins, category names, titles and
// legend set in their room), on pages of few rows where the layout is all the work: Arg 0 a
// 12 × 9 cm line graph of two curves with its titles and legend; 1 a 5 × 4 cm violin plot of eight
// long country names at 10 points; 2 the six panels of a 17 × 8 cm figure at 8 points (two curves,
// box, violin and column plots of the names, a scatter, one curve), each at its panel's size.
// Baseline: the same pages laid out by an earlier commit built apart.
namespace {

const std::array<const char*, 8> layoutNames{
    "Bosnia and Herzegovina", "Central African Republic", "Congo, Dem. Rep.",    "Dominican Republic",
    "Equatorial Guinea",      "Sao Tome and Principe",    "Trinidad and Tobago", "West Bank and Gaza"};

struct LayoutPages {
    Project project;
    std::vector<std::pair<Graph, Size>> pages[3];

    LayoutPages() {
        Worksheet w;
        w.id = Uuid::random();
        w.name = "Life";
        auto add = [&](std::vector<std::optional<double>> cells, const std::string& name) {
            Column c(Uuid::random(), "C", name, "", "", ColumnRole::y, Cells(std::move(cells)));
            w.columns.push_back(c);
            return c.id;
        };
        std::vector<std::optional<double>> years;
        for (int k = 0; k < 12; ++k) years.push_back(1952 + 5 * k);
        const Uuid year = add(years, "Year");
        std::vector<Uuid> countries;
        for (std::size_t i = 0; i < layoutNames.size(); ++i) {
            std::vector<std::optional<double>> v;
            for (int k = 0; k < 12; ++k)
                v.push_back(40 + 4.0 * static_cast<double>(i) + 1.3 * k + 2.5 * std::sin(1.9 * k + i));
            countries.push_back(add(v, layoutNames[i]));
        }
        Column names(Uuid::random(), "N", "Country", "", "", ColumnRole::x, Cells());
        names.texts = TextCells(std::vector<std::optional<std::string>>(layoutNames.begin(), layoutNames.end()));
        w.columns.push_back(names);
        std::vector<std::optional<double>> latest;
        for (std::size_t i = 0; i < layoutNames.size(); ++i) latest.push_back(50 + 3.0 * static_cast<double>(i));
        const Uuid last = add(latest, "2007");
        project.worksheets.push_back(w);

        auto plot = [&](PlotKind kind, std::optional<Uuid> x, Uuid y) {
            PlotSpec p;
            p.id = Uuid::random();
            p.worksheetID = w.id;
            p.xColumnID = x;
            p.yColumnID = y;
            p.kind = kind;
            if (kind == PlotKind::box || kind == PlotKind::violin) p.boxColumns = countries;
            return p;
        };
        auto graph = [&](std::vector<PlotSpec> plots, bool names) {
            Graph g = Graph::placeholder();
            g.id = Uuid::random();
            g.plots = std::move(plots);
            g.xAxis.title = names ? "Country" : "Year";
            g.yAxis.title = "Life expectancy (years)";
            return g;
        };
        constexpr double k = 72 / 2.54;
        Graph lines =
            graph({plot(PlotKind::line, year, countries[0]), plot(PlotKind::line, year, countries[1])}, false);
        pages[0].push_back({lines, {12 * k, 9 * k}});
        Graph violin = graph({plot(PlotKind::violin, year, countries[0])}, true);
        violin.fontSize = 10;
        violin.legend.visible = false;
        pages[1].push_back({violin, {5 * k, 4 * k}});
        std::vector<Graph> panels{
            lines,
            graph({plot(PlotKind::box, year, countries[0])}, true),
            violin,
            graph({plot(PlotKind::scatter, year, countries[0]), plot(PlotKind::scatter, year, countries[1]),
                   plot(PlotKind::scatter, year, countries[2])},
                  false),
            graph({plot(PlotKind::column, names.id, last)}, true),
            graph({plot(PlotKind::line, year, countries[2])}, false)};
        for (Graph& g : panels) {
            g.fontSize = 8;
            pages[2].push_back({g, {(17 * k - 2 * 0.3 * k) / 3, (8 * k - 0.3 * k) / 2 - 6}});
        }
    }
};

void pageLayout(benchmark::State& state) {
    static const LayoutPages* pages = new LayoutPages;
    std::vector<std::pair<PlotRenderer, PlotRenderer::Pass>> passes;
    for (const auto& [graph, size] : pages->pages[state.range(0)]) {
        PlotRenderer renderer(graph, pages->project);
        PlotRenderer::Pass pass;
        pass.size = size;
        RecordingContext ctx;
        renderer.beginPage(pass, ctx);
        pass.prepared = renderer.prepare();
        PlotRenderer::stack(pass.prepared);
        pass.extents = renderer.extents(pass.prepared);
        pass.axes = renderer.resolveAxes(pass.prepared, pass.extents);
        passes.emplace_back(std::move(renderer), std::move(pass));
    }
    RecordingContext ctx;
    double plotHeight = 0;
    for (auto _ : state) {
        for (auto& [renderer, pass] : passes) {
            renderer.layOutPage(pass, ctx);
            plotHeight = pass.layout.plot.height;
        }
        benchmark::DoNotOptimize(plotHeight);
    }
}

}  // namespace

static void BM_PageLayout(benchmark::State& state) {
    pageLayout(state);
}
BENCHMARK(BM_PageLayout)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

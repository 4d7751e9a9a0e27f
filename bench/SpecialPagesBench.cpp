// Whole special pages on large data, drawn by render() into a 1000 × 750 cairo image as the
// screen redraws them:
// - a polar plot of 10^5 points (target: under 100 ms);
// - a ternary plot of 10^5 rows (target: under 100 ms);
// beside bare cairo drawing the same page points, the floor the two pages stand on: the polar
// curve stroked as one polyline without thinning, and the ternary points as 10^5 filled and
// stroked circles of the default marker size.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>
#include <numbers>

#include "app/render/graph/HitMap.hpp"
#include "app/render/graph/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "core/model/HeapPolicy.hpp"

using namespace lumetrax;

namespace {

// As the application's start does, before any benchmark allocates.
[[maybe_unused]] const bool heapPolicyApplied = (HeapPolicy::apply(), true);

constexpr int pageWidth = 1000, pageHeight = 750;
constexpr std::size_t points = 100'000;

struct Page {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    ~Page() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

Column column(std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = "A";
    c.values = Cells(std::move(values));
    return c;
}

// A noisy five-petal rose over one turn, as a scan of 10^5 angles gives it, or a ternary
// cloud drifting across the triangle.
PlotRenderer renderer(PlotKind kind) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    std::vector<std::optional<double>> a(points), b(points), c(points);
    for (std::size_t i = 0; i < points; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(points);
        if (kind == PlotKind::polar) {
            a[i] = 360 * t;
            b[i] = 2 + std::sin(5 * 2 * std::numbers::pi * t) + 0.01 * std::sin(static_cast<double>(i));
        } else {
            a[i] = 1 + std::sin(static_cast<double>(i) * 0.37) + t;
            b[i] = 1 + std::cos(static_cast<double>(i) * 0.11);
            c[i] = 0.5 + t * 2;
        }
    }
    sheet.columns = {column(a), column(b), column(c)};
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.kind = kind;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[1].id;
    plot.ternaryColumnID = sheet.columns[2].id;
    plot.color = {0.1, 0.3, 0.7, 1};
    Graph graph;
    graph.id = Uuid::random();
    graph.plots = {plot};
    Project project;
    project.worksheets.push_back(sheet);
    return PlotRenderer(graph, project);
}

// The page points of the page's one plot, as its hit map records them.
std::vector<Point> pagePoints(PlotKind kind) {
    Page page;
    CairoContext ctx(page.cr);
    return renderer(kind).render(ctx, {pageWidth, pageHeight}).curves.at(0).points;
}

void renderPage(benchmark::State& state, PlotKind kind) {
    const PlotRenderer r = renderer(kind);
    Page page;
    CairoContext ctx(page.cr);
    ctx.setDrawsForScreen(true);
    for (auto _ : state) {
        HitMap hit = r.render(ctx, {pageWidth, pageHeight});
        benchmark::DoNotOptimize(hit);
    }
}

}  // namespace

static void BM_PolarPage100k(benchmark::State& state) {
    renderPage(state, PlotKind::polar);
}
BENCHMARK(BM_PolarPage100k)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_TernaryPage100k(benchmark::State& state) {
    renderPage(state, PlotKind::ternary);
}
BENCHMARK(BM_TernaryPage100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// The polar page's own curve, stroked as one polyline with no thinning.
static void BM_BareCairoPolarCurve100k(benchmark::State& state) {
    const std::vector<Point> pts = pagePoints(PlotKind::polar);
    Page page;
    cairo_set_line_width(page.cr, 1);
    cairo_set_line_join(page.cr, CAIRO_LINE_JOIN_ROUND);
    for (auto _ : state) {
        cairo_move_to(page.cr, pts[0].x, pts[0].y);
        for (const Point& p : pts) cairo_line_to(page.cr, p.x, p.y);
        cairo_stroke(page.cr);
    }
}
BENCHMARK(BM_BareCairoPolarCurve100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// The ternary page's own points, each a filled and stroked circle of the default marker size.
static void BM_BareCairoTernaryCircles100k(benchmark::State& state) {
    const std::vector<Point> pts = pagePoints(PlotKind::ternary);
    Page page;
    cairo_set_line_width(page.cr, 0.6);
    for (auto _ : state) {
        for (const Point& p : pts) {
            cairo_new_path(page.cr);
            cairo_arc(page.cr, p.x, p.y, 2.5, 0, 2 * std::numbers::pi);
            cairo_set_source_rgb(page.cr, 0.1, 0.3, 0.7);
            cairo_fill_preserve(page.cr);
            cairo_stroke(page.cr);
        }
    }
}
BENCHMARK(BM_BareCairoTernaryCircles100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// Drawing work of the graph renderer on large data: the polyline runs of a 10^6-point curve
// (plain axes and a broken X axis), and the grid, raster and ten contour levels of a heat map of
// 2000 rows × 300 columns drawn into a 1000 × 750 cairo image.
// Baselines: mapping every point of the curve once; reading every cell of the table once.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cmath>

#include "app/render/CairoContext.hpp"
#include "app/render/PlotRenderer.hpp"
#include "app/render/PlotRendererPass.hpp"

using namespace lumetrax;

namespace {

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

// A 3D surface page of a 200 × 200 grid on a 12 × 9 cm page:
// - exported to PNG at 300 dpi through the exporter, drawing and encoding (target: under 0.6 s);
// - drawn by render() at 300 dpi, beside bare cairo filling and stroking the same cells in the
//   same colours and order (target: under 1.5× the bare loop);
// - drawn for the screen into a 1000 × 750 pixel image after one rotation step of the view,
//   beside the bare loop on that view's cells (target: under 1.5× the bare loop);
// - a small 3D surface with 50,000 custom ticks on each axis drawn at 300 dpi, against the same
//   page with 50 (target: under 2×); the ticks repeat 50 places, or lie at 50,000 places.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/model/CFormat.hpp"

using namespace lumetrax;

namespace {

constexpr std::size_t side = 200;
constexpr double dpi = 300;
constexpr int screenWidth = 1000, screenHeight = 750;

Column column(std::string name, std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = name;
    c.longName = name;
    c.values = Cells(std::move(values));
    return c;
}

// A surface over an n × n grid on a 12 × 9 cm page: x from the X column's n rows (row i at
// i · xStep), y from n heat-map columns named by position, z(i, j) in row i of column j.
template <class Height>
Project surfacePage(std::size_t n, double xStep, Height z) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    std::vector<std::optional<double>> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<double>(i) * xStep;
    sheet.columns.push_back(column("X", xs));
    std::vector<Uuid> ids;
    for (std::size_t j = 0; j < n; ++j) {
        std::vector<std::optional<double>> zs(n);
        for (std::size_t i = 0; i < n; ++i) zs[i] = z(i, j);
        sheet.columns.push_back(column(std::to_string(j), zs));
        ids.push_back(sheet.columns.back().id);
    }
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.kind = PlotKind::surface3D;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = ids[0];
    plot.heatmapColumns = ids;
    Graph graph;
    graph.id = Uuid::random();
    graph.widthCM = 12;
    graph.heightCM = 9;
    graph.plots = {plot};
    graph.view3D = View3D();
    Project project;
    project.worksheets.push_back(sheet);
    project.graphs.push_back(graph);
    return project;
}

// A rippled hill of side × side cells, coloured by height, with mesh lines.
Project surfaceProject(double azimuth) {
    Project project = surfacePage(side, 0.05, [](std::size_t i, std::size_t j) {
        const double x = static_cast<double>(i) * 0.05 - 5, y = static_cast<double>(j) * 0.05 - 5;
        return std::exp(-(x * x + y * y) / 8) * (1 + 0.3 * std::sin(2 * x) * std::cos(3 * y));
    });
    Graph& graph = project.graphs.front();
    graph.name = "Surface";
    PlotSpec& plot = graph.plots.front();
    plot.colorMap = ColorMap::viridis;
    plot.colorByZ = true;
    plot.meshLines = true;
    graph.view3D->azimuth = azimuth;
    return project;
}

struct Image {
    cairo_surface_t* surface;
    cairo_t* cr;
    Image(int w, int h) : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
    ~Image() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The surface's cells as the page draws them: every filled-and-stroked quadrilateral, in order.
struct Quad {
    Point p[5];
    Color fill;
};
std::vector<Quad> cellsOf(const PlotRenderer& renderer, Size size) {
    RecordingContext rec;
    renderer.render(rec, size);
    std::vector<Quad> quads;
    std::vector<Point> path;
    Color fill;
    for (const auto& call : rec.calls()) {
        if (auto c = std::get_if<RecordingContext::SetFillColor>(&call)) fill = c->color;
        if (auto c = std::get_if<RecordingContext::Move>(&call)) path = {c->to};
        if (auto c = std::get_if<RecordingContext::AddLine>(&call)) path.push_back(c->to);
        if (auto c = std::get_if<RecordingContext::DrawPath>(&call)) {
            if (c->mode == PathDrawingMode::fillStroke && path.size() == 5) {
                Quad q;
                std::copy(path.begin(), path.end(), q.p);
                q.fill = fill;
                quads.push_back(q);
            }
            path.clear();
        }
    }
    return quads;
}

void bareCells(cairo_t* cr, const std::vector<Quad>& quads) {
    cairo_set_line_width(cr, 0.25);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (const Quad& q : quads) {
        cairo_move_to(cr, q.p[0].x, q.p[0].y);
        for (int k = 1; k < 5; ++k) cairo_line_to(cr, q.p[k].x, q.p[k].y);
        cairo_set_source_rgb(cr, q.fill.r, q.fill.g, q.fill.b);
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0.15, 0.15, 0.15, 0.45);
        cairo_stroke(cr);
    }
}

Size pageSize(const Project& project) {
    return ExportPage::graph(project.graphs.front()).size();
}

int pixels(double points) {
    return static_cast<int>(std::lround(points / 72 * dpi));
}

}  // namespace

static void BM_Surface200PNG300dpi(benchmark::State& state) {
    const Project project = surfaceProject(-55);
    const ExportPage page = ExportPage::graph(project.graphs.front());
    for (auto _ : state) {
        auto png = GraphExporter::imageData(page, project, GraphExporter::ImageType::png, dpi);
        benchmark::DoNotOptimize(png);
    }
}
BENCHMARK(BM_Surface200PNG300dpi)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_Surface200Draw300dpi(benchmark::State& state) {
    const Project project = surfaceProject(-55);
    const PlotRenderer renderer(project.graphs.front(), project);
    const Size size = pageSize(project);
    Image image(pixels(size.width), pixels(size.height));
    cairo_scale(image.cr, dpi / 72, dpi / 72);
    CairoContext ctx(image.cr);
    for (auto _ : state) {
        HitMap hit = renderer.render(ctx, size);
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Surface200Draw300dpi)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_BareCairoSurfaceCells300dpi(benchmark::State& state) {
    const Project project = surfaceProject(-55);
    const Size size = pageSize(project);
    const std::vector<Quad> quads = cellsOf(PlotRenderer(project.graphs.front(), project), size);
    Image image(pixels(size.width), pixels(size.height));
    cairo_scale(image.cr, dpi / 72, dpi / 72);
    for (auto _ : state) bareCells(image.cr, quads);
    state.counters["cells"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_BareCairoSurfaceCells300dpi)->Unit(benchmark::kMillisecond)->MinTime(2);

// One rotation step: the view turned by a few degrees from the standard one, redrawn whole.
static void BM_Surface200ScreenRotated(benchmark::State& state) {
    const Project project = surfaceProject(-50);
    const PlotRenderer renderer(project.graphs.front(), project);
    Image image(screenWidth, screenHeight);
    CairoContext ctx(image.cr);
    for (auto _ : state) {
        HitMap hit = renderer.render(ctx, {screenWidth, screenHeight});
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_Surface200ScreenRotated)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_BareCairoSurfaceCellsScreen(benchmark::State& state) {
    const Project project = surfaceProject(-50);
    const std::vector<Quad> quads = cellsOf(PlotRenderer(project.graphs.front(), project), {screenWidth, screenHeight});
    Image image(screenWidth, screenHeight);
    for (auto _ : state) bareCells(image.cr, quads);
    state.counters["cells"] = static_cast<double>(quads.size());
}
BENCHMARK(BM_BareCairoSurfaceCellsScreen)->Unit(benchmark::kMillisecond)->MinTime(2);

// A 20 × 20 surface (x and y 0…19, z within −1…1) whose three axes carry `count` custom ticks:
// repeating the 50 places of the 50-tick page, or spread over `count` places.
static Project tickedProject(std::size_t count, bool spread) {
    Project project = surfacePage(20, 1, [](std::size_t i, std::size_t j) {
        return std::sin(static_cast<double>(i) / 3) * std::cos(static_cast<double>(j) / 4.0);
    });
    auto ticks = [&](double lo, double hi) {
        const std::size_t places = spread ? count : 50;
        std::string text;
        for (std::size_t k = 0; k < count; ++k) {
            const double t = static_cast<double>(k % places) / static_cast<double>(places - 1);
            text += CFormat::g(lo + (hi - lo) * t, 12) + (k + 1 < count ? ", " : "");
        }
        return text;
    };
    Graph& graph = project.graphs.front();
    graph.xAxis.customTicks = ticks(0, 19);
    graph.yAxis.customTicks = ticks(0, 19);
    graph.view3D->zAxis.customTicks = ticks(-0.9, 0.9);
    return project;
}

// Argument: 1 when the 50,000 ticks lie at 50,000 places. Interleaved rounds of the 50-tick and
// the 50,000-tick page; counters: their medians and the ratio of the medians.
static void BM_CustomTicks3D50kVs50(benchmark::State& state) {
    const Project few = tickedProject(50, false), many = tickedProject(50'000, state.range(0) != 0);
    const Size size = pageSize(few);
    Image image(pixels(size.width), pixels(size.height));
    cairo_scale(image.cr, dpi / 72, dpi / 72);
    CairoContext ctx(image.cr);
    auto seconds = [&](const Project& project) {
        // As the canvases and exports draw: from the document's snapshot, shared, not copied.
        const PlotRenderer renderer(project.graphs.front(), PlotRenderer::borrowed(project));
        const auto t0 = std::chrono::steady_clock::now();
        HitMap hit = renderer.render(ctx, size);
        benchmark::DoNotOptimize(hit);
        cairo_surface_flush(image.surface);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> fewTimes, manyTimes;
    for (auto _ : state) {
        fewTimes.push_back(seconds(few));
        manyTimes.push_back(seconds(many));
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["50_ticks_ms"] = median(fewTimes) * 1e3;
    state.counters["50k_ticks_ms"] = median(manyTimes) * 1e3;
    state.counters["ratio"] = median(manyTimes) / median(fewTimes);
    state.SetLabel(state.range(0) ? "50,000 places" : "50 places repeated");
}
BENCHMARK(BM_CustomTicks3D50kVs50)->Arg(0)->Arg(1)->Iterations(9)->Unit(benchmark::kMillisecond);

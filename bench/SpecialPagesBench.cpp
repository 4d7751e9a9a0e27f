// Whole special pages on large data, drawn by render() into a 1000 × 750 cairo image as the
// screen redraws them:
// - a polar plot of 10^5 points (target: under 100 ms);
// - a ternary plot of 10^5 rows (target: under 100 ms);
// beside bare cairo drawing the same page points, the floor the two pages stand on: the polar
// curve stroked as one polyline without thinning, and the ternary points as 10^5 filled and
// stroked circles of the default marker size.
// - radar charts of 5 × 10^4 rows on a 12 × 9 cm page, drawn as the canvas draws them (2 pixels
//   a point) and exported to PNG at 300 dpi, PDF and SVG, in interleaved rounds: values
//   alternating between 0 and 1, a spike to the centre at every other axis (target: within 3×
//   the smooth wave of the same rows), and uniform values out to ± the largest double (target:
//   the cost of the same values times 1e-300).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <utility>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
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

namespace {

constexpr std::size_t radarRows = 50'000;

enum class RadarData { smooth, alternating, largest, scaledDown };
enum class RadarOutput { canvas, png, pdf, svg };

// One radar plot of the data on a 12 × 9 cm page.
struct RadarPage {
    Project project;
    Graph graph = Graph::placeholder();

    explicit RadarPage(RadarData data) {
        std::vector<std::optional<double>> ys(radarRows);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> unit(-1, 1);
        for (std::size_t i = 0; i < radarRows; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(radarRows);
            const double spread = std::numeric_limits<double>::max() * unit(random);
            switch (data) {
                case RadarData::smooth:
                    ys[i] = 2 + std::sin(12 * std::numbers::pi * t);
                    break;
                case RadarData::alternating:
                    ys[i] = static_cast<double>(i % 2);
                    break;
                case RadarData::largest:
                    ys[i] = spread;
                    break;
                case RadarData::scaledDown:
                    ys[i] = spread * 1e-300;
                    break;
            }
        }
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book1";
        sheet.columns = {Column(Uuid::random(), "A", "", "", "", ColumnRole::y, Cells(std::move(ys)))};
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.yColumnID = sheet.columns[0].id;
        plot.kind = PlotKind::radar;
        plot.color = {0.8, 0.2, 0.1, 1};
        graph.id = Uuid::random();
        graph.widthCM = 12;
        graph.heightCM = 9;
        graph.plots = {plot};
        project.worksheets = {sheet};
        project.graphs = {graph};
    }

    // Seconds to draw or export the page once: on the clock, and in the processor time of all
    // the process's threads (which a loaded machine does not inflate).
    std::pair<double, double> seconds(RadarOutput output) const {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processorSeconds();
        const ExportPage page = ExportPage::graph(graph);
        switch (output) {
            case RadarOutput::canvas: {
                constexpr double perPoint = 2;
                const Size size = page.size();
                cairo_surface_t* surface =
                    cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(size.width * perPoint)),
                                               static_cast<int>(std::ceil(size.height * perPoint)));
                cairo_t* cr = cairo_create(surface);
                cairo_scale(cr, perPoint, perPoint);
                {
                    CairoContext ctx(cr);
                    ctx.setDrawsForScreen(true);
                    benchmark::DoNotOptimize(PlotRenderer(graph, project, 0).render(ctx, size));
                }
                cairo_surface_flush(surface);
                cairo_destroy(cr);
                cairo_surface_destroy(surface);
                break;
            }
            case RadarOutput::png:
                benchmark::DoNotOptimize(GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 300));
                break;
            case RadarOutput::pdf:
                benchmark::DoNotOptimize(GraphExporter::pdfData(page, project));
                break;
            case RadarOutput::svg:
                benchmark::DoNotOptimize(GraphExporter::svgData(page, project));
                break;
        }
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), processorSeconds() - c0};
    }

    static double processorSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};

double medianOf(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Argument: the output (0 canvas, 1 PNG at 300 dpi, 2 PDF, 3 SVG). Each round draws the four data
// sets once, in turn.
static void BM_RadarPages50k(benchmark::State& state) {
    const auto output = static_cast<RadarOutput>(state.range(0));
    const std::array<RadarPage, 4> pages{RadarPage(RadarData::smooth), RadarPage(RadarData::alternating),
                                         RadarPage(RadarData::largest), RadarPage(RadarData::scaledDown)};
    std::array<std::vector<double>, 4> times, processor;
    for (auto _ : state)
        for (std::size_t k = 0; k < pages.size(); ++k) {
            const auto [wall, cpu] = pages[k].seconds(output);
            times[k].push_back(wall);
            processor[k].push_back(cpu);
        }
    const double smooth = medianOf(times[0]), alternating = medianOf(times[1]);
    const double largest = medianOf(times[2]), scaled = medianOf(times[3]);
    state.counters["smooth_ms"] = smooth * 1e3;
    state.counters["alternating_ms"] = alternating * 1e3;
    state.counters["alternating_to_smooth"] = alternating / smooth;
    state.counters["largest_ms"] = largest * 1e3;
    state.counters["scaled_ms"] = scaled * 1e3;
    state.counters["largest_to_scaled"] = largest / scaled;
    state.counters["alternating_cpu_to_smooth"] = medianOf(processor[1]) / medianOf(processor[0]);
    state.counters["largest_cpu_to_scaled"] = medianOf(processor[2]) / medianOf(processor[3]);
}
BENCHMARK(BM_RadarPages50k)->ArgName("output")->DenseRange(0, 3)->Iterations(5)->Unit(benchmark::kMillisecond);

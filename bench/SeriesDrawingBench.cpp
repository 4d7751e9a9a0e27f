// The series phase of the graph renderer on large data, into a 1000 × 750 cairo image:
// - one line of 10^6 points (target: under 150 ms), beside bare cairo stroking the page points of
//   the same curve, sampled to 10^4 and 10^5 points, as one polyline;
// - 10^5 scatter markers (target: under 1.5 × bare cairo filling and stroking the same circles);
// - placing 10^4 value labels without drawing them (target: under 20 ms), from measured sizes,
//   and with their texts formatted and measured through Pango as the drawing does;
// - a scatter of 10^6 points with value labels, against the same scatter without them, in
//   interleaved rounds (target: under 2×);
// - whole pages of 10^6 rows as the canvas (2 pixels a point) and a PNG export at 300 dpi draw
//   them, reduced to what the bitmap shows: lines, energy levels, sticks, areas, polar curves (X
//   read as degrees) and radar charts (a row an axis) of a steady
//   noisy series (X rising) and of 1,000 sweeps of 1,000 rows over the same X range. Each round
//   times the kind and the line of the same rows in turn; counters give the medians and the
//   ratio to the line (target: at most the matplotlib peer's time where it has the kind, else 3×
//   the line). Areas also of 8,000 rows going back and forth (X = 0, 1, 0, 1, …, Y = row, a
//   cyclic scan; target: within 1 s and a rise of 200 MiB) and of 200,000 rows in random X order
//   (target: 3× the line), with the peak rise of the resident size while the kind draws.
// - pages zoomed to a twentieth of X or Y beside their whole views, on the canvas and in PNG at
//   300 dpi: lines, areas, scatters and sticks of 10^6 rows X rising and 200,000 in random X order
//   (target: the zoomed view within 1.2 × the whole one's time + 0.5 s).
// - scatters of 10^6 rows (X rising, or 200,000 in random X order) with hollow markers, translucent
//   or opaque, beside their filled twins (the same marks filled in their colour), on the canvas,
//   in a PNG at 300 dpi, a PDF and an SVG, in interleaved rounds (target: bounded as the twin is,
//   within 3 × its time and bytes).
// - step plots of 10^6 rows alternating 0 and 1 (a sampled digital line), whole and zoomed to a
//   twentieth of X or of Y, as the canvas, a PNG at 150 dpi and one at 300 dpi draw them, and at
//   300 dpi the same rows in random X order, translucent, going back and forth, and on a reversed
//   logarithmic axis, each beside the line of the same rows (target: 3× the line and 1 s more).
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

#include <malloc.h>
#include <time.h>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/plots/ValueLabels.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/CairoContext.hpp"
#include "bench/BandSheet.hpp"
#include "core/model/CFormat.hpp"
#include "tests/support/PeakMemory.hpp"

using namespace lumetrax;

namespace {

constexpr int pageWidth = 1000, pageHeight = 750;
const Rect plotRect{60, 20, 920, 680};

PlotRenderer::Mapper mapper(double lo, double hi, double start, double end) {
    PlotRenderer::Mapper m;
    m.lo = lo;
    m.hi = hi;
    m.start = start;
    m.end = end;
    return m;
}

// A noisy signal over x = 0 … 1000.
PlotRenderer::Prepared plot(PlotKind kind, std::size_t n) {
    PlotRenderer::Prepared p;
    p.spec.id = Uuid::random();
    p.spec.kind = kind;
    p.spec.color = {0.1, 0.3, 0.7, 1};
    p.series.x.resize(n);
    p.series.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1000.0 * static_cast<double>(i) / static_cast<double>(n);
        p.series.x[i] = x;
        p.series.y[i] = 10 * std::sin(x * 0.02) + 3 * std::sin(static_cast<double>(i) * 0.7);
    }
    return p;
}

struct Page {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    ~Page() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

PlotRenderer::Pass pass(PlotRenderer::Prepared p) {
    PlotRenderer::Pass pass;
    pass.size = {pageWidth, pageHeight};
    pass.layout.plot = plotRect;
    pass.layout.maps = {mapper(0, 1000, plotRect.minX(), plotRect.maxX()),
                        mapper(-14, 14, plotRect.maxY(), plotRect.minY()),
                        mapper(-14, 14, plotRect.maxY(), plotRect.minY())};
    pass.layout.tickFont = Font::named("Helvetica", 11);
    pass.axes.x.lo = 0;
    pass.axes.x.hi = 1000;
    pass.prepared.push_back(std::move(p));
    return pass;
}

std::vector<Point> pagePoints(const PlotRenderer::Pass& pass) {
    const PlotRenderer::Prepared& p = pass.prepared[0];
    std::vector<Point> points;
    for (std::size_t i = 0; i < p.series.x.size(); ++i)
        points.push_back({*pass.layout.maps[0].map(p.series.x[i]), *pass.layout.maps[1].map(p.series.y[i])});
    return points;
}

// The series phase as the renderer runs it: inside a clip to the plot grown by a point.
void seriesPhase(const PlotRenderer& renderer, PlotRenderer::Pass& pass, CairoContext& ctx) {
    pass.hitMap.curves.clear();
    ctx.saveGState();
    ctx.clip(pass.layout.plot.insetBy(-1, -1));
    renderer.drawSeries(pass, ctx);
    ctx.restoreGState();
}

}  // namespace

// The line as the canvas draws it: a context drawing for the screen thins it per device pixel
// (one left exact would stroke every one of the 10^6 segments, as tests' reference pictures do).
static void BM_SeriesLine1M(benchmark::State& state) {
    const PlotRenderer renderer(Graph{}, Project{});
    PlotRenderer::Pass p = pass(plot(PlotKind::line, 1'000'000));
    Page page;
    CairoContext ctx(page.cr);
    ctx.setDrawsForScreen(true);
    for (auto _ : state) {
        seriesPhase(renderer, p, ctx);
        cairo_surface_flush(page.surface);
        benchmark::DoNotOptimize(p.hitMap.curves.back().points.data());
    }
    state.counters["hitMapPoints"] = static_cast<double>(p.hitMap.curves.back().points.size());
}
BENCHMARK(BM_SeriesLine1M)->Unit(benchmark::kMillisecond)->MinTime(2);

// Baseline: the same curve's page points stroked by cairo as one polyline, point by point. Its
// cost grows faster than the number of points: 10^6 points take minutes on a loaded machine, so
// the benchmark runs it on 10^4 and 10^5 points of the same curve (argument: point count).
static void BM_BareCairoPolyline(benchmark::State& state) {
    const std::vector<Point> points = pagePoints(pass(plot(PlotKind::line, static_cast<std::size_t>(state.range(0)))));
    Page page;
    for (auto _ : state) {
        cairo_save(page.cr);
        cairo_rectangle(page.cr, plotRect.x - 1, plotRect.y - 1, plotRect.width + 2, plotRect.height + 2);
        cairo_clip(page.cr);
        cairo_set_source_rgba(page.cr, 0.1, 0.3, 0.7, 1);
        cairo_set_line_width(page.cr, 1);
        cairo_set_line_join(page.cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_cap(page.cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(page.cr, points[0].x, points[0].y);
        for (const Point& q : points) cairo_line_to(page.cr, q.x, q.y);
        cairo_stroke(page.cr);
        cairo_restore(page.cr);
        cairo_surface_flush(page.surface);
    }
}
BENCHMARK(BM_BareCairoPolyline)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(10'000)->Arg(100'000);

static void BM_SeriesScatter100k(benchmark::State& state) {
    const PlotRenderer renderer(Graph{}, Project{});
    PlotRenderer::Pass p = pass(plot(PlotKind::scatter, 100'000));
    Page page;
    CairoContext ctx(page.cr);
    for (auto _ : state) {
        seriesPhase(renderer, p, ctx);
        cairo_surface_flush(page.surface);
    }
}
BENCHMARK(BM_SeriesScatter100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// Baseline: the same filled and outlined circles (symbol size 5, outline 0.6) drawn by cairo.
static void BM_BareCairoCircles100k(benchmark::State& state) {
    const std::vector<Point> points = pagePoints(pass(plot(PlotKind::scatter, 100'000)));
    Page page;
    for (auto _ : state) {
        cairo_save(page.cr);
        cairo_rectangle(page.cr, plotRect.x - 1, plotRect.y - 1, plotRect.width + 2, plotRect.height + 2);
        cairo_clip(page.cr);
        cairo_set_line_width(page.cr, 0.6);
        for (const Point& q : points) {
            cairo_new_path(page.cr);
            cairo_arc(page.cr, q.x, q.y, 2.5, 0, 2 * std::numbers::pi);
            cairo_set_source_rgba(page.cr, 0.1, 0.3, 0.7, 1);
            cairo_fill_preserve(page.cr);
            cairo_stroke(page.cr);
        }
        cairo_restore(page.cr);
        cairo_surface_flush(page.surface);
    }
}
BENCHMARK(BM_BareCairoCircles100k)->Unit(benchmark::kMillisecond)->MinTime(2);

// 10^4 labels of a dense peak list, sorted by x: many stack, as in a crowded spectrum.
static std::vector<ValueLabels::Label> labels(std::vector<double>* xs = nullptr) {
    const PlotRenderer::Pass p = pass(plot(PlotKind::scatter, 10'000));
    std::vector<ValueLabels::Label> out;
    const std::vector<Point> points = pagePoints(p);
    for (const Point& q : points) out.push_back({q, {30, 9}});
    if (xs) *xs = p.prepared[0].series.x;
    return out;
}

static void BM_PlaceValueLabels10k(benchmark::State& state) {
    const std::vector<ValueLabels::Label> l = labels();
    for (auto _ : state) {
        std::vector<double> ys = ValueLabels::place(l, -1, 13);
        benchmark::DoNotOptimize(ys.data());
    }
}
BENCHMARK(BM_PlaceValueLabels10k)->Unit(benchmark::kMillisecond);

// The same with each text formatted and measured through Pango first.
static void BM_PlaceMeasuredValueLabels10k(benchmark::State& state) {
    std::vector<double> xs;
    std::vector<ValueLabels::Label> l = labels(&xs);
    const TextService& service = TextService::shared();
    const Font font = Font::named("Helvetica", 11 * 0.92 * 0.8);
    const int d = ValueLabels::decimals(1000);
    for (auto _ : state) {
        for (std::size_t i = 0; i < l.size(); ++i)
            l[i].size = service.size(PlotRenderer::attributed(CFormat::f(xs[i], d), font, Color::black(), service));
        std::vector<double> ys = ValueLabels::place(l, -1, 13);
        benchmark::DoNotOptimize(ys.data());
    }
}
BENCHMARK(BM_PlaceMeasuredValueLabels10k)->Unit(benchmark::kMillisecond);

// Counters: the medians of the series phase without and with labels, and their ratio.
static void BM_ScatterLabels1MVsNone(benchmark::State& state) {
    const PlotRenderer renderer(Graph{}, Project{});
    PlotRenderer::Pass plain = pass(plot(PlotKind::scatter, 1'000'000));
    PlotRenderer::Pass labelled = plain;
    labelled.prepared[0].spec.pointLabels = true;
    Page page;
    CairoContext ctx(page.cr);
    auto seconds = [&](PlotRenderer::Pass& p) {
        const auto t0 = std::chrono::steady_clock::now();
        seriesPhase(renderer, p, ctx);
        cairo_surface_flush(page.surface);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    std::vector<double> off, on;
    for (auto _ : state) {
        off.push_back(seconds(plain));
        on.push_back(seconds(labelled));
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["no_labels_ms"] = median(off) * 1e3;
    state.counters["labels_ms"] = median(on) * 1e3;
    state.counters["ratio"] = median(on) / median(off);
}
BENCHMARK(BM_ScatterLabels1MVsNone)->Iterations(7)->Unit(benchmark::kMillisecond);

namespace {

// The data of a dense page: 10^6 rows of a noisy wave over X rising steadily, or of the same
// wave swept 1,000 times over one X range (the sweeps move on by a fraction of the wave's period,
// as repeated scans of a drifting sample do); 8,000 rows going back and forth (X = 0, 1, 0, 1, …,
// Y = row); 200,000 rows of the wave in random X order.
enum class DenseData { steady = 0, sweeps = 1, backAndForth = 2, randomX = 3 };

// A worksheet of the data; `kind` plots it on a 12 × 9 cm page.
struct DenseGraph {
    Project project;
    Graph graph = Graph::placeholder();

    DenseGraph(PlotKind kind, DenseData data) {
        const bool sweeps = data == DenseData::sweeps;
        const std::size_t rows = data == DenseData::backAndForth ? 8000
                                 : data == DenseData::randomX    ? 200'000
                                                                 : 1'000'000;
        constexpr std::size_t perSweep = 1000;
        std::vector<std::optional<double>> xs(rows), ys(rows);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 1);
        std::uniform_real_distribution<double> anywhere(0, 1);
        for (std::size_t i = 0; i < rows; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(rows);
            double x = sweeps ? static_cast<double>(i % perSweep) / perSweep : t;
            if (data == DenseData::randomX) x = anywhere(random);
            xs[i] = 100 * x;
            ys[i] = std::sin(12 * x + (sweeps ? 0.3 * t : 0)) + 0.15 * noise(random);
            if (data == DenseData::backAndForth) xs[i] = static_cast<double>(i % 2), ys[i] = static_cast<double>(i);
        }
        Worksheet sheet;
        sheet.id = Uuid::random();
        Column x(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(std::move(xs)));
        Column y(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(std::move(ys)));
        sheet.columns = {x, y};
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.xColumnID = x.id;
        plot.yColumnID = y.id;
        plot.kind = kind;
        plot.color = {0.12, 0.47, 0.71, 1};
        graph.id = Uuid::random();
        graph.plots = {plot};
        project.worksheets = {sheet};
        project.graphs = {graph};
    }

    // Seconds to draw the page into a fresh bitmap of `perPoint` pixels a point, reduced: on the
    // clock and in the drawing thread's processor time (what a loaded machine does not inflate).
    std::pair<double, double> draw(double perPoint) const {
        const Size size{graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72};
        auto processor = [] {
            timespec t;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
        };
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = processor();
        cairo_surface_t* surface = cairo_image_surface_create(
            CAIRO_FORMAT_ARGB32, static_cast<int>(std::round(size.width * perPoint)),
            static_cast<int>(std::round(size.height * perPoint)));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, perPoint, perPoint);
        {
            CairoContext ctx(cr);
            ctx.setDrawsForScreen(true);
            PlotRenderer(graph, project, 0).render(ctx, size);
        }
        cairo_surface_flush(surface);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), processor() - c0};
    }
};

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

}  // namespace

// Arguments: the plot kind, the data (DenseData), pixels per point times 100.
static void BM_DensePage(benchmark::State& state) {
    const auto kind = static_cast<PlotKind>(state.range(0));
    const auto data = static_cast<DenseData>(state.range(1));
    const double perPoint = static_cast<double>(state.range(2)) / 100;
    const DenseGraph page(kind, data), line(PlotKind::line, data);
    std::vector<double> own, lines, ownProcessor, lineProcessor, risen;
    for (auto _ : state) {
        // Memory freed before goes back first, so that the rise counts what the drawing takes.
        malloc_trim(0);
        const testsupport::PeakMemory peak;
        const auto [ownWall, ownCPU] = page.draw(perPoint);
        risen.push_back(static_cast<double>(peak.growth()) / (1 << 20));
        const auto [lineWall, lineCPU] = line.draw(perPoint);
        own.push_back(ownWall), ownProcessor.push_back(ownCPU);
        lines.push_back(lineWall), lineProcessor.push_back(lineCPU);
    }
    state.counters["kind_ms"] = median(own) * 1e3;
    state.counters["line_ms"] = median(lines) * 1e3;
    state.counters["to_line"] = median(own) / median(lines);
    state.counters["kind_cpu_ms"] = median(ownProcessor) * 1e3;
    state.counters["line_cpu_ms"] = median(lineProcessor) * 1e3;
    state.counters["kind_peak_MiB"] = *std::max_element(risen.begin(), risen.end());
}
static void denseArguments(benchmark::internal::Benchmark* b) {
    for (PlotKind kind : {PlotKind::line, PlotKind::step, PlotKind::stick, PlotKind::area, PlotKind::polar, PlotKind::radar})
        for (DenseData data : {DenseData::steady, DenseData::sweeps})
            for (int perPoint : {200, 417}) b->Args({static_cast<int>(kind), static_cast<int>(data), perPoint});
    for (DenseData data : {DenseData::backAndForth, DenseData::randomX})
        for (int perPoint : {200, 417}) b->Args({static_cast<int>(PlotKind::area), static_cast<int>(data), perPoint});
}
BENCHMARK(BM_DensePage)
    ->Apply(denseArguments)
    ->ArgNames({"kind", "data", "px_per_pt_x100"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

namespace {

// Seconds to draw the page of `graph` and `project` into a fresh bitmap of `perPoint` pixels a
// point, as the canvas draws it or (`canvas` false) as a PNG export does.
double drawnSeconds(const Graph& graph, const Project& project, double perPoint, bool canvas) {
    const Size size{graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72};
    const auto t0 = std::chrono::steady_clock::now();
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::round(size.width * perPoint)),
                                   static_cast<int>(std::round(size.height * perPoint)));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, perPoint, perPoint);
    {
        CairoContext ctx(cr);
        if (canvas)
            ctx.setDrawsForScreen(true);
        else
            ctx.setThinsDenseData(true);
        PlotRenderer(graph, project, 0).render(ctx, size);
    }
    cairo_surface_flush(surface);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

// Arguments: the plot kind, the data (DenseData: 10^6 rows X rising, or 200,000 in random X
// order), the axis zoomed (1: X to a twentieth, 45…50; 2: Y to −0.07…0.07, a twentieth of the
// wave's span) and the output (0: the canvas at 2 pixels a point; 1: a PNG at 300 dpi). The whole
// view and the zoomed one drawn in interleaved rounds. Counters: medians of both, their ratio and
// "to_bound", the zoomed view's time over its bound (1.2 × the whole one's time + 0.5 s).
static void BM_ZoomedPageBeside(benchmark::State& state) {
    const auto kind = static_cast<PlotKind>(state.range(0));
    const auto data = static_cast<DenseData>(state.range(1));
    const bool xZoom = state.range(2) == 1, canvas = state.range(3) == 0;
    const double perPoint = canvas ? 2 : 300.0 / 72;
    const DenseGraph whole(kind, data);
    DenseGraph zoomed = whole;
    AxisSpec& axis = xZoom ? zoomed.graph.xAxis : zoomed.graph.yAxis;
    axis.autoScale = false;
    axis.min = xZoom ? 45 : -0.07;
    axis.max = xZoom ? 50 : 0.07;
    zoomed.project.graphs = {zoomed.graph};
    std::vector<double> wholeSeconds, zoomedSeconds;
    int round = 0;
    for (auto _ : state) {
        const bool zoomedFirst = round++ % 2 == 1;
        for (bool isZoomed : {zoomedFirst, !zoomedFirst}) {
            const DenseGraph& page = isZoomed ? zoomed : whole;
            (isZoomed ? zoomedSeconds : wholeSeconds)
                .push_back(drawnSeconds(page.graph, page.project, perPoint, canvas));
        }
    }
    state.counters["whole_ms"] = median(wholeSeconds) * 1e3;
    state.counters["zoomed_ms"] = median(zoomedSeconds) * 1e3;
    state.counters["ratio"] = median(zoomedSeconds) / median(wholeSeconds);
    state.counters["to_bound"] = median(zoomedSeconds) / (1.2 * median(wholeSeconds) + 0.5);
    const char* names[] = {"line", "scatter", "line+symbol", "column", "stacked", "area", "stick"};
    const auto k = static_cast<std::size_t>(kind);
    state.SetLabel(std::string(k < std::size(names) ? names[k] : "kind") +
                   (data == DenseData::randomX ? ", random X" : ", X rising") + (xZoom ? ", X zoomed" : ", Y zoomed") +
                   (canvas ? ", canvas" : ", PNG 300 dpi"));
}
static void zoomedPageArguments(benchmark::internal::Benchmark* b) {
    for (int canvas : {0, 1})
        for (PlotKind kind : {PlotKind::line, PlotKind::area, PlotKind::scatter, PlotKind::stick})
            for (DenseData data : {DenseData::steady, DenseData::randomX})
                for (int axis : {1, 2}) b->Args({static_cast<int>(kind), static_cast<int>(data), axis, canvas});
}
BENCHMARK(BM_ZoomedPageBeside)
    ->Apply(zoomedPageArguments)
    ->ArgNames({"kind", "data", "axis", "png"})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// ---- A band: an area filled down to a second column ----
//
// 10^6 noisy rows over X = 0 … 1000 (y = sin x plus noise, the second column half a unit lower
// with noise of its own) as an area filled down to the second column (a band), beside the same
// rows as an area filled to zero, each drawn as the canvas draws it (2 pixels a point) in turn:
// whole, and zoomed to X 401 … 601. Rows in X order, reversed on a logarithmic Y axis (values
// moved up by 3), or in random X order. Counters: medians of both, the ratio band / area, and
// "to_3_area_1s", the band over its bound (3 × the area plus 1 s).
namespace {

enum class BandRows { sorted = 0, reversedLog = 1, randomX = 2 };

struct BandPage {
    Project project;
    Graph graph = Graph::placeholder();

    BandPage(bool band, BandRows order, bool zoomed) {
        bench::BandSheet rows = bench::bandSheet(static_cast<int>(order));
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = rows.sheet.id;
        plot.xColumnID = rows.x;
        plot.yColumnID = rows.upper;
        plot.kind = PlotKind::area;
        plot.color = {0.12, 0.47, 0.71, 1};
        if (band) plot.fillToColumnID = rows.lower;
        graph.id = Uuid::random();
        graph.plots = {plot};
        graph.yAxis.logScale = order == BandRows::reversedLog;
        if (zoomed) graph.xAxis.autoScale = false, graph.xAxis.min = 401, graph.xAxis.max = 601;
        project.worksheets = {std::move(rows.sheet)};
        project.graphs = {graph};
    }

    double draw(double perPoint) const { return drawnSeconds(graph, project, perPoint, true); }
};

}  // namespace

// Arguments: the rows (BandRows), 1 for the zoomed view, pixels per point times 100.
static void BM_BandVsAreaPage(benchmark::State& state) {
    const auto order = static_cast<BandRows>(state.range(0));
    const bool zoomed = state.range(1) == 1;
    const double perPoint = static_cast<double>(state.range(2)) / 100;
    const BandPage band(true, order, zoomed), area(false, order, zoomed);
    std::vector<double> bands, areas;
    int round = 0;
    for (auto _ : state) {
        const bool areaFirst = round++ % 2 == 1;
        for (bool isArea : {areaFirst, !areaFirst}) (isArea ? areas : bands).push_back((isArea ? area : band).draw(perPoint));
    }
    const double b = median(bands), a = median(areas);
    state.counters["band_ms"] = b * 1e3;
    state.counters["area_ms"] = a * 1e3;
    state.counters["ratio"] = b / a;
    state.counters["to_3_area_1s"] = b / (3 * a + 1);
    const char* names[] = {"X order", "reversed, log Y", "random X"};
    state.SetLabel(std::string(names[static_cast<int>(order)]) + (zoomed ? ", zoomed to X 401-601" : ", whole"));
}
static void bandArguments(benchmark::internal::Benchmark* b) {
    for (int order : {0, 1, 2})
        for (int zoomed : {0, 1}) b->Args({order, zoomed, 200});
}
BENCHMARK(BM_BandVsAreaPage)->Apply(bandArguments)->ArgNames({"rows", "zoomed", "px_per_pt_x100"})->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- A step plot of a sampled digital line ----

namespace {

// The shapes of 10^6 rows that step plots of sampled lines take: 0 and 1 in turn (X = row), the
// same at X in random order, the same in a translucent colour, rows going back and forth
// (X = row mod 2, Y = row), and 1 and 10 in turn on a reversed logarithmic Y axis.
enum class Sampled { alternating = 0, randomX = 1, translucent = 2, backAndForth = 3, logReversed = 4 };

// The rows of `shape` on the dense page's 12 × 9 cm, as `kind`; with `zoom` 1 the X axis is fixed
// to a twentieth of the data's X span about its middle, with 2 the Y axis so (for 0 and 1 in
// turn, 0.475 … 0.525, where only connectors pass).
DenseGraph alternatingPage(PlotKind kind, int zoom, Sampled shape = Sampled::alternating) {
    DenseGraph page(kind, DenseData::steady);
    const std::size_t rows = 1'000'000;
    std::vector<std::optional<double>> xs(rows), ys(rows);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> anywhere(0, static_cast<double>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        const auto row = static_cast<double>(i);
        xs[i] = shape == Sampled::randomX ? anywhere(random) : shape == Sampled::backAndForth ? i % 2 : row;
        ys[i] = shape == Sampled::backAndForth ? row : shape == Sampled::logReversed ? (i % 2 ? 10 : 1) : i % 2;
    }
    Worksheet& sheet = page.project.worksheets[0];
    sheet.columns[0].values = Cells(std::move(xs));
    sheet.columns[1].values = Cells(std::move(ys));
    if (shape == Sampled::translucent) page.graph.plots[0].color.a = 0.4;
    const bool log = shape == Sampled::logReversed;
    if (log) page.graph.yAxis.logScale = true, page.graph.yAxis.reversed = true;
    if (zoom != 0) {
        AxisSpec& axis = zoom == 1 ? page.graph.xAxis : page.graph.yAxis;
        // The data run from 0 to `span` along the axis (on the logarithmic one, their logarithms).
        const bool rising = (zoom == 1) != (shape == Sampled::backAndForth);
        const double span = rising ? static_cast<double>(rows) : 1;
        const double middle = span / 2, twentieth = span / 40;
        axis.autoScale = false;
        axis.min = log && zoom == 2 ? std::pow(10.0, middle - twentieth) : middle - twentieth;
        axis.max = log && zoom == 2 ? std::pow(10.0, middle + twentieth) : middle + twentieth;
    }
    page.project.graphs = {page.graph};
    return page;
}

}  // namespace

// Arguments: pixels per point times 100 (200 as the canvas draws, 208 as a PNG at 150 dpi, 417 at
// 300 dpi), the zoom (0 whole, 1 X, 2 Y) and the shape of the rows (Sampled). The step plot of
// the rows and the line of the same rows, drawn in turn each round. Counters: the medians and the
// ratio to the line (target: within 3 times the line and 1 s more).
static void BM_AlternatingStepPage(benchmark::State& state) {
    const double perPoint = static_cast<double>(state.range(0)) / 100;
    const bool canvas = state.range(0) == 200;
    const int zoom = static_cast<int>(state.range(1));
    const auto shape = static_cast<Sampled>(state.range(2));
    const DenseGraph step = alternatingPage(PlotKind::step, zoom, shape),
                     line = alternatingPage(PlotKind::line, zoom, shape);
    std::vector<double> own, lines;
    for (auto _ : state) {
        own.push_back(drawnSeconds(step.graph, step.project, perPoint, canvas));
        lines.push_back(drawnSeconds(line.graph, line.project, perPoint, canvas));
    }
    state.counters["step_ms"] = median(own) * 1e3;
    state.counters["line_ms"] = median(lines) * 1e3;
    state.counters["to_line"] = median(own) / median(lines);
    state.counters["to_3_line_1s"] = median(own) / (3 * median(lines) + 1);
}
static void alternatingArguments(benchmark::internal::Benchmark* b) {
    for (int zoom : {0, 1, 2})
        for (int perPoint : {200, 208, 417}) b->Args({perPoint, zoom, static_cast<int>(Sampled::alternating)});
    for (Sampled shape : {Sampled::randomX, Sampled::translucent, Sampled::backAndForth, Sampled::logReversed})
        for (int zoom : {0, 1, 2}) b->Args({417, zoom, static_cast<int>(shape)});
}
BENCHMARK(BM_AlternatingStepPage)
    ->Apply(alternatingArguments)
    ->ArgNames({"px_per_pt_x100", "zoom", "shape"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- Hollow markers beside filled ones ----

namespace {

// Seconds to export the page as a PDF (`svg` false) or an SVG, and the file's bytes.
std::pair<double, double> exportedSeconds(const Graph& graph, const Project& project, bool svg) {
    const auto t0 = std::chrono::steady_clock::now();
    const ExportPage page = ExportPage::graph(graph);
    const std::vector<std::uint8_t> bytes =
        svg ? GraphExporter::svgData(page, project) : GraphExporter::pdfData(page, project);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
            static_cast<double>(bytes.size())};
}

}  // namespace

// Arguments: the output (0 the canvas at 2 pixels a point, 1 a PNG at 300 dpi, 2 PDF, 3 SVG), the
// data (DenseData: 10^6 rows X rising, or 200,000 in random X order) and the marks' alpha in
// hundredths. The scatter of hollow marks and its filled twin drawn in turn each round. Counters:
// the medians, the ratio hollow / filled, and on vector output both files' bytes and their ratio.
static void BM_HollowMarksPage(benchmark::State& state) {
    const int output = static_cast<int>(state.range(0));
    const auto data = static_cast<DenseData>(state.range(1));
    const double alpha = static_cast<double>(state.range(2)) / 100;
    DenseGraph hollow(PlotKind::scatter, data);
    hollow.graph.plots[0].color.a = alpha;
    DenseGraph filled = hollow;
    hollow.graph.plots[0].symbolFilled = false;
    filled.graph.plots[0].symbolFilled = true;
    hollow.project.graphs = {hollow.graph};
    filled.project.graphs = {filled.graph};
    std::vector<double> hollowSeconds, filledSeconds;
    double hollowBytes = 0, filledBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool filledFirst = round++ % 2 == 1;
        for (bool isFilled : {filledFirst, !filledFirst}) {
            const DenseGraph& page = isFilled ? filled : hollow;
            double seconds = 0;
            if (output < 2) {
                seconds = drawnSeconds(page.graph, page.project, output == 0 ? 2 : 300.0 / 72, output == 0);
            } else {
                const auto [s, bytes] = exportedSeconds(page.graph, page.project, output == 3);
                seconds = s;
                (isFilled ? filledBytes : hollowBytes) = bytes;
            }
            (isFilled ? filledSeconds : hollowSeconds).push_back(seconds);
        }
    }
    state.counters["hollow_ms"] = median(hollowSeconds) * 1e3;
    state.counters["filled_ms"] = median(filledSeconds) * 1e3;
    state.counters["to_filled"] = median(hollowSeconds) / median(filledSeconds);
    if (output >= 2) {
        state.counters["hollow_MB"] = hollowBytes / 1e6;
        state.counters["filled_MB"] = filledBytes / 1e6;
        state.counters["bytes_to_filled"] = hollowBytes / filledBytes;
    }
    const char* outputs[] = {"canvas", "PNG 300 dpi", "PDF", "SVG"};
    state.SetLabel(std::string(outputs[output]) + (data == DenseData::randomX ? ", random X" : ", X rising") +
                   ", alpha " + std::to_string(alpha).substr(0, 4));
}
static void hollowArguments(benchmark::internal::Benchmark* b) {
    for (int output : {0, 1, 2, 3})
        for (DenseData data : {DenseData::steady, DenseData::randomX})
            for (int alpha : {35, 100}) b->Args({output, static_cast<int>(data), alpha});
}
BENCHMARK(BM_HollowMarksPage)
    ->Apply(hollowArguments)
    ->ArgNames({"output", "data", "alpha_x100"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Page export of a large graph: a 12 × 9 cm page with one line of 10^6 points (y = sin x plus
// noise over 0…1000, line width 0.5) to PNG at 300 dpi, to PDF and to SVG, each timed as a
// whole call; the same page with a line of 1000 points is the baseline of each format in the
// same run, and the seconds and the ratio to the baseline are printed. A 2400 dpi PNG export of the page
// reports the growth of the process's peak resident memory. The same page as a scatter of 10^6
// points with value labels is exported beside the scatter without them, in interleaved rounds
// (target: under 2×).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "app/render/GraphExporter.hpp"

using namespace lumetrax;

namespace {

struct Document {
    Project project;
    Graph graph;
};

Document document(std::size_t n) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    std::vector<std::optional<double>> xs(n), ys(n);
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0, 0.1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 1000.0 * static_cast<double>(i) / static_cast<double>(n > 1 ? n - 1 : 1);
        xs[i] = x;
        ys[i] = std::sin(x) + noise(random);
    }
    Column cx, cy;
    cx.id = Uuid::random();
    cx.values = Cells(std::move(xs));
    cy.id = Uuid::random();
    cy.values = Cells(std::move(ys));
    sheet.columns = {cx, cy};

    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = cx.id;
    plot.yColumnID = cy.id;
    plot.kind = PlotKind::line;
    plot.lineWidth = 0.5;

    Document d;
    d.graph.id = Uuid::random();
    d.graph.name = "Graph1";
    d.graph.widthCM = 12;
    d.graph.heightCM = 9;
    d.graph.plots = {plot};
    d.project.worksheets.push_back(std::move(sheet));
    d.project.graphs.push_back(d.graph);
    return d;
}

const Document& big() {
    static const Document d = document(1'000'000);
    return d;
}
const Document& small() {
    static const Document d = document(1000);
    return d;
}

enum Format { png300 = 0, pdf = 1, svg = 2 };

std::size_t exportOnce(const Document& d, Format format) {
    const ExportPage page = ExportPage::graph(d.graph);
    switch (format) {
        case png300: {
            const auto bytes = GraphExporter::imageData(page, d.project, GraphExporter::ImageType::png, 300);
            return bytes ? bytes->size() : 0;
        }
        case pdf:
            return GraphExporter::pdfData(page, d.project).size();
        case svg:
            return GraphExporter::svgData(page, d.project).size();
    }
    return 0;
}

double secondsOf(const Document& d, Format format, int repeats) {
    double best = 1e30;
    for (int i = 0; i < repeats; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(exportOnce(d, format));
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

// Arguments: the format (0 PNG at 300 dpi, 1 PDF, 2 SVG). Counters: seconds of the fastest export
// of the 10^6-point page, the target, and its ratio to the 1000-point page's export timed in the same run.
static void BM_Export1MPointLine(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const Document& d = big();
    std::size_t bytes = 0;
    double seconds = 1e30;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bytes = exportOnce(d, format);
        seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    const double baseline = secondsOf(small(), format, 5);
    static constexpr double targets[] = {1.0, 0.35, 0.21};
    state.counters["seconds"] = seconds;
    state.counters["target_s"] = targets[format];
    state.counters["1000_points_s"] = baseline;
    state.counters["ratio"] = seconds / baseline;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.SetLabel(format == png300 ? "PNG 300 dpi" : format == pdf ? "PDF" : "SVG");
}
BENCHMARK(BM_Export1MPointLine)->Arg(png300)->Arg(pdf)->Arg(svg)->Iterations(3)->Unit(benchmark::kMillisecond);

// The 10^6-point page as a scatter, with or without value labels.
static const Document& scatter(bool labels) {
    static const Document plain = [] {
        Document d = document(1'000'000);
        d.graph.plots[0].kind = PlotKind::scatter;
        d.project.graphs[0] = d.graph;
        return d;
    }();
    static const Document labelled = [] {
        Document d = plain;
        d.graph.plots[0].pointLabels = true;
        d.project.graphs[0] = d.graph;
        return d;
    }();
    return labels ? labelled : plain;
}

// Arguments: the format. Counters: the medians of the export without and with labels, and their ratio.
static void BM_ExportScatterLabels1MVsNone(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    std::vector<double> off, on;
    for (auto _ : state) {
        off.push_back(secondsOf(scatter(false), format, 1));
        on.push_back(secondsOf(scatter(true), format, 1));
    }
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["no_labels_s"] = median(off);
    state.counters["labels_s"] = median(on);
    state.counters["ratio"] = median(on) / median(off);
    state.SetLabel(format == png300 ? "PNG 300 dpi" : format == pdf ? "PDF" : "SVG");
}
BENCHMARK(BM_ExportScatterLabels1MVsNone)->Arg(png300)->Arg(pdf)->Iterations(3)->Unit(benchmark::kMillisecond);

// One PNG export at 2400 dpi (11339 × 8504 pixels); the counter is how far it raised the
// process's peak resident memory (run last, after the smaller exports).
static void BM_Export2400dpiPeakMemory(benchmark::State& state) {
    const Document& d = big();
    const long before = peakKiB();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto data =
            GraphExporter::imageData(ExportPage::graph(d.graph), d.project, GraphExporter::ImageType::png, 2400);
        bytes = data ? data->size() : 0;
    }
    state.counters["peak_growth_MiB"] = static_cast<double>(peakKiB() - before) / 1024.0;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB()) / 1024.0;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Export2400dpiPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The drawing alone at 2400 dpi, without encoding (after the peak-memory case, whose counter
// it would otherwise spoil).
static void BM_Bitmap2400dpi(benchmark::State& state) {
    const Document& d = big();
    for (auto _ : state) {
        const auto bitmap = GraphExporter::bitmap(ExportPage::graph(d.graph), d.project, 2400);
        benchmark::DoNotOptimize(bitmap ? bitmap->image.data() : nullptr);
    }
}
BENCHMARK(BM_Bitmap2400dpi)->Iterations(1)->Unit(benchmark::kMillisecond);

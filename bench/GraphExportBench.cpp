// Page export of a large graph: a 12 × 9 cm page with one line of 10^6 points (y = sin x plus
// noise over 0…1000, line width 0.5) to PNG at 300 dpi, to PDF and to SVG, each timed as a
// whole call; the same page with a line of 1000 points is the baseline of each format in the
// same run, and the seconds and the ratio to the baseline are printed. A 2400 dpi PNG export of the page
// reports the growth of the process's peak resident memory. The same page as a scatter of 10^6
// points with value labels is exported beside the scatter without them, in interleaved rounds
// (target: under 2×). The scatter without labels goes to PDF and SVG beside matplotlib's savefig
// of the same points on a page of the same size (bench/peers/scatter_export.py), each export in a
// fresh process of its own, in interleaved rounds: time, peak memory and file size (targets: at
// most 1.5× matplotlib's time, 2.5× its file and a peak of 400 MiB, 2^20 bytes each), with filled
// markers and with hollow ones. File sizes in MB are 10^6 bytes.
// The SVGs of the 10^6-point line, step and scatter pages are drawn by librsvg's rsvg-convert at
// 72 dpi, which must take them (target: within 60 s each).
// Translucent marks repeated at one place: a bubble plot of 10^6 rows sized by an empty column
// beside the same rows sized 1-4 (targets: at most 3 times the file and the time, its SVG drawn by
// rsvg-convert within 60 s), and violin and box plots of 500 copies of one 20,000-row column with
// their data points (targets: SVG at most 50 MB, drawn by rsvg-convert within 120 s).
// A translucent line in random X order, whose SVG path data is cut into overlapping pieces, and a
// violin outlined 20 points thick with mitred corners: the darkness of the PNG, of poppler's
// picture of the PDF and of librsvg's of the SVG (target: within 3% of each other at alpha 0.2
// and above, 6% below), with the SVG's seconds and bytes beside the same line opaque.
// A dash-dot line in random X order, 10^4 and 10^6 rows, zoomed to a twentieth of X beside its
// whole view, to PDF (targets: within 2 s and 10 s, qpdf --check passes) and to PNG at 300 dpi.
// A step plot of 10^6 rows alternating 0 and 1, whole and zoomed to a twentieth of X or of Y,
// beside the line of the same rows: PNG at 150 and 300 dpi (target: 3× the line's time and 1 s
// more), PDF and SVG (target: an SVG within 3 MB).
// Dashed, dotted and dash-dot lines of 10^6 rows, smooth, noisy and a sine of 32 periods, beside their solid twins, to
// PDF, SVG, PNG at 300 dpi and on the canvas (targets: vector within 3 × the twin's time and bytes,
// bitmaps within 3 × its time + 1 s); 5,000 and 10^5 rows in random order, dashed and dotted, on
// the canvas and to PNG beside the twin and matplotlib's Agg (bench/peers/dashed_line.py; target:
// 3 × the twin + 1 s, no slower than matplotlib); 10^6 rows in random order, dashed, on every
// output (target: 3 × the twin's time; beside matplotlib on bitmaps). A dashed line of 10^4 rows alternating 0 and 1
// zoomed in Y so that every segment crosses the window, beside its whole view (target: PDF and
// SVG within 1.2 × the whole view's bytes).
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <string_view>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "bench/BandSheet.hpp"
#include "bench/PeerScript.hpp"
#include "tests/support/PeakMemory.hpp"

using namespace lumetrax;

namespace {

struct Document {
    Project project;
    Graph graph;
};

// The worksheet and one graph of the plot, sized as `graph` is.
Document withPlot(Worksheet sheet, const PlotSpec& plot, Graph graph = {}) {
    Document d;
    d.graph = std::move(graph);
    d.graph.id = Uuid::random();
    d.graph.name = "Graph1";
    d.graph.plots = {plot};
    d.project.worksheets.push_back(std::move(sheet));
    d.project.graphs.push_back(d.graph);
    return d;
}

// y = sin x plus noise over x = 0…1000.
void makePoints(std::size_t n, std::vector<double>& xs, std::vector<double>& ys) {
    xs.resize(n);
    ys.resize(n);
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0, 0.1);
    for (std::size_t i = 0; i < n; ++i) {
        xs[i] = 1000.0 * static_cast<double>(i) / static_cast<double>(n > 1 ? n - 1 : 1);
        ys[i] = std::sin(xs[i]) + noise(random);
    }
}

Document document(std::size_t n) {
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    std::vector<std::optional<double>> xs(n), ys(n);
    {
        std::vector<double> x, y;
        makePoints(n, x, y);
        std::copy(x.begin(), x.end(), xs.begin());
        std::copy(y.begin(), y.end(), ys.begin());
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

    Graph graph;
    graph.widthCM = 12;
    graph.heightCM = 9;
    return withPlot(std::move(sheet), plot, std::move(graph));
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
// of the 10^6-point page and its ratio to the 1000-point page's export timed in the same run (the
// targets, 1, 0.35 and 0.21 s, are rows of bench/targets.tsv).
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
    state.counters["seconds"] = seconds;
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

// ---- The scatter of 10^6 markers into PDF and SVG beside matplotlib ----

namespace {

const char* const childFormat = "LUMETRAX_SCATTER_EXPORT";     // pdf, svg or png: this process is a child
const char* const childOutput = "LUMETRAX_SCATTER_EXPORT_TO";  // the file it writes
const char* const childHollow = "LUMETRAX_SCATTER_HOLLOW";     // 1: hollow markers

struct Measured {
    double seconds = 0;
    double peakBytes = 0;
    double fileBytes = 0;
    bool ok = false;
};

// A "kB" line of /proc/self/status in bytes.
double statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == key) {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The child: one export of the scatter page and the file written, as an export command does;
// prints the seconds of both, the process's peak resident memory and the file's size.
int exportChild(const std::string& format, const std::string& to, bool hollow) {
    // Made here rather than through scatter(), which makes the labelled page as well.
    Document d = document(1'000'000);
    d.graph.plots[0].kind = PlotKind::scatter;
    d.graph.plots[0].symbolFilled = !hollow;
    d.project.graphs[0] = d.graph;
    const auto t0 = std::chrono::steady_clock::now();
    // PNG too, at 300 dpi, to look at beside the vector pages (drawn as on the canvas).
    const ExportFormat as = format == "svg"   ? ExportFormat::svg
                            : format == "png" ? ExportFormat::png
                                              : ExportFormat::pdf;
    const std::vector<std::uint8_t> bytes = GraphExporter::fileData(ExportPage::graph(d.graph), d.project, as, 300);
    {
        std::ofstream out(to, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.6f %.0f %zu\n", seconds, statusBytes("VmHWM:"), bytes.size());
    return bytes.empty() ? 1 : 0;
}

// Runs a command and reads its one line of figures.
Measured run(const std::string& command) {
    Measured m;
    if (std::FILE* child = popen(command.c_str(), "r")) {
        m.ok = std::fscanf(child, "%lf %lf %lf", &m.seconds, &m.peakBytes, &m.fileBytes) == 3;
        m.ok = pclose(child) == 0 && m.ok;
    }
    return m;
}

const std::filesystem::path& peerFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path f = "/tmp/lumetrax-peers";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// The scatter's points for the peer: n doubles of x, then n of y, in this machine's order
// (little-endian, as the script reads them).
std::string pointsFile() {
    static const std::string path = [] {
        std::vector<double> xs, ys;
        makePoints(1'000'000, xs, ys);
        const std::string p = (peerFolder() / "scatter_1e6.f64").string();
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(xs.data()), static_cast<std::streamsize>(xs.size() * sizeof(double)));
        out.write(reinterpret_cast<const char*>(ys.data()), static_cast<std::streamsize>(ys.size() * sizeof(double)));
        return p;
    }();
    return path;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Whether a slow peer still runs in the next round: while its fastest round so far is within 3
// times our slowest. Past that no round's noise brings the ratio near a bound of 1 or 1.5, and a
// peer of half a minute a round would otherwise take most of the program's time.
bool peerInDoubt(const std::vector<double>& ours, const std::vector<double>& peer) {
    if (ours.empty() || peer.empty()) return true;
    return *std::min_element(peer.begin(), peer.end()) <= 3 * *std::max_element(ours.begin(), ours.end());
}

}  // namespace

// Arguments: the format (1 PDF, 2 SVG) and the markers (0 filled, the default; 1 hollow: white
// inside a black outline, two colours). Each round exports our page in a fresh copy of this
// program and matplotlib's in a fresh interpreter, the order alternating (matplotlib's only while
// it is within 3 times our time: peerInDoubt); counters are medians.
static void BM_ExportScatter1MVsMatplotlib(benchmark::State& state) {
    const bool pdfFormat = state.range(0) == pdf;
    const bool hollow = state.range(1) == 1;
    const std::string format = pdfFormat ? "pdf" : "svg";
    const std::string ours = (peerFolder() / ("scatter_ours." + format)).string();
    const std::string theirs = (peerFolder() / ("scatter_matplotlib." + format)).string();
    const std::string script = lumetrax::bench::peerScript("scatter_export.py").string();
    const std::string ourCommand = std::string(childFormat) + "=" + format + " " + childOutput + "='" + ours + "' " +
                                   childHollow + "=" + (hollow ? "1" : "0") + " /proc/" + std::to_string(getpid()) +
                                   "/exe";
    const std::string peerCommand = "/usr/bin/python3 '" + script + "' " + format + " '" + pointsFile() + "' '" +
                                    theirs + "'" + (hollow ? " hollow" : "");
    std::vector<double> ourSeconds, peerSeconds, ourPeak, peerPeak, ourFile, peerFile;
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        const bool withPeer = peerInDoubt(ourSeconds, peerSeconds);
        Measured a, b;
        if (round++ % 2 == 0) {
            a = run(ourCommand);
            if (withPeer) b = run(peerCommand);
        } else {
            if (withPeer) b = run(peerCommand);
            a = run(ourCommand);
        }
        failed = failed || !a.ok || (withPeer && !b.ok);
        ourSeconds.push_back(a.seconds), ourPeak.push_back(a.peakBytes), ourFile.push_back(a.fileBytes);
        if (withPeer)
            peerSeconds.push_back(b.seconds), peerPeak.push_back(b.peakBytes), peerFile.push_back(b.fileBytes);
    }
    if (failed) state.SkipWithError("an export failed");
    state.counters["ours_s"] = median(ourSeconds);
    state.counters["matplotlib_s"] = median(peerSeconds);
    state.counters["time_ratio"] = median(ourSeconds) / median(peerSeconds);
    state.counters["ours_peak_MiB"] = median(ourPeak) / (1 << 20);
    state.counters["matplotlib_peak_MiB"] = median(peerPeak) / (1 << 20);
    state.counters["ours_file_MB"] = median(ourFile) / 1e6;
    state.counters["matplotlib_file_MB"] = median(peerFile) / 1e6;
    state.counters["file_ratio"] = median(ourFile) / median(peerFile);
    state.SetLabel(std::string(pdfFormat ? "PDF" : "SVG") + (hollow ? ", hollow" : ""));
}
BENCHMARK(BM_ExportScatter1MVsMatplotlib)
    ->Args({pdf, 0})
    ->Args({svg, 0})
    ->Args({pdf, 1})
    ->Args({svg, 1})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// ---- librsvg on the 10^6-point SVGs ----

// Arguments: the plot kind (line, step or scatter). Counters: the export's seconds, the file's
// size, rsvg-convert's seconds and whether it drew the page (exit status 0).
static void BM_RsvgReads1MPointSVG(benchmark::State& state) {
    const auto kind = static_cast<PlotKind>(state.range(0));
    Document d = document(1'000'000);
    d.graph.plots[0].kind = kind;
    d.project.graphs[0] = d.graph;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumetrax-rsvg-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path svg = folder / "page.svg", png = folder / "page.png";
    double exportSeconds = 0, rsvgSeconds = 0;
    std::size_t bytes = 0;
    int status = -1;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const std::vector<std::uint8_t> data = GraphExporter::svgData(ExportPage::graph(d.graph), d.project);
        exportSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = data.size();
        {
            std::ofstream out(svg, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        }
        const std::string command = "rsvg-convert -f png -o '" + png.string() + "' '" + svg.string() + "'";
        const auto t1 = std::chrono::steady_clock::now();
        status = std::system(command.c_str());
        rsvgSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    }
    std::filesystem::remove_all(folder);
    state.counters["export_s"] = exportSeconds;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["rsvg_s"] = rsvgSeconds;
    state.counters["rsvg_drew"] = status == 0 ? 1 : 0;
    if (status != 0) state.SkipWithError("rsvg-convert failed on the SVG");
    state.SetLabel(kind == PlotKind::line ? "line" : kind == PlotKind::step ? "step" : "scatter");
}
BENCHMARK(BM_RsvgReads1MPointSVG)
    ->Arg(static_cast<int>(PlotKind::line))
    ->Arg(static_cast<int>(PlotKind::step))
    ->Arg(static_cast<int>(PlotKind::scatter))
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Translucent marks repeated at one place ----

namespace {

// 10^6 rows (X = row / 1000, Y = 10 sin(2πX / 250) + N(0, 1)) as a bubble plot sized by a column
// of U(1, 4), or by an empty column (every bubble the smallest, each under dozens of others).
Document bubbles(bool emptySizes) {
    const std::size_t n = 1'000'000;
    std::mt19937_64 random(5);
    std::normal_distribution<double> noise(0, 1);
    std::uniform_real_distribution<double> size(1, 4);
    std::vector<std::optional<double>> xs(n), ys(n), ss(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 1e-3;
        xs[i] = t;
        ys[i] = 10 * std::sin(t * 2 * 3.141592653589793 / 250) + noise(random);
        if (!emptySizes) ss[i] = size(random);
    }
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    for (auto* cells : {&xs, &ys, &ss}) {
        Column c;
        c.id = Uuid::random();
        c.values = Cells(std::move(*cells));
        sheet.columns.push_back(c);
    }
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[1].id;
    plot.sizeColumnID = sheet.columns[2].id;
    plot.kind = PlotKind::bubble;
    plot.color = {0.12, 0.47, 0.71, 1};
    return withPlot(std::move(sheet), plot);
}

// A violin (or box) plot of `copies` columns, each the same column of 20,000 values
// (N(0, 1) from std::mt19937_64(9)), with its data points shown.
Document copiedColumns(PlotKind kind, std::size_t copies, bool points) {
    std::mt19937_64 random(9);
    std::normal_distribution<double> noise(0, 1);
    std::vector<std::optional<double>> values(20000);
    for (auto& v : values) v = noise(random);
    Worksheet sheet;
    sheet.id = Uuid::random();
    sheet.name = "Book1";
    Column c;
    c.id = Uuid::random();
    c.values = Cells(std::move(values));
    sheet.columns.push_back(c);
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = c.id;
    plot.yColumnID = c.id;
    plot.kind = kind;
    plot.boxColumns = std::vector<Uuid>(copies, c.id);
    plot.showPoints = points;
    plot.color = {0.12, 0.47, 0.71, 1};
    return withPlot(std::move(sheet), plot);
}

// One export: seconds and bytes; with `rsvg`, the SVG drawn by rsvg-convert at 72 dpi too
// (seconds, and -1 where it failed); LUMETRAX_MARKS_KEEP names a folder that keeps the pages.
struct Exported {
    double seconds = 0;
    std::size_t bytes = 0;
    double rsvgSeconds = 0;
};

Exported exportTimed(const Document& d, Format format, bool rsvg) {
    Exported e;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> data = format == svg ? GraphExporter::svgData(ExportPage::graph(d.graph), d.project)
                                                   : GraphExporter::pdfData(ExportPage::graph(d.graph), d.project);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.bytes = data.size();
    if (!rsvg || format != svg) return e;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumetrax-marks-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "page.svg", png = folder / "page.png";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    data = {};
    const std::string command = "rsvg-convert -f png -o '" + png.string() + "' '" + file.string() + "'";
    const auto t1 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    e.rsvgSeconds = status == 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count() : -1;
    // LUMETRAX_MARKS_KEEP: a folder that keeps each page and librsvg's picture of it, to be looked at.
    if (const char* keep = std::getenv("LUMETRAX_MARKS_KEEP"); keep && status == 0) {
        static int kept = 0;
        const std::filesystem::path to = std::filesystem::path(keep) / ("page" + std::to_string(++kept));
        std::filesystem::copy_file(png, to.string() + ".png", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(file, to.string() + ".svg", std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(folder);
    return e;
}

}  // namespace

// Arguments: the format (1 PDF, 2 SVG). The bubble plot of 10^6 rows sized by an empty column
// beside the same rows sized 1-4, in interleaved rounds. Counters: medians of seconds and bytes
// of both, their ratios (target: at most 3), and rsvg-convert's seconds on the SVG of the empty
// sizes (target: within 60).
static void BM_ExportBubblesOfEmptySizes1M(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    static const Document sized = bubbles(false), empty = bubbles(true);
    std::vector<double> sizedSeconds, emptySeconds, rsvgSeconds;
    std::size_t sizedBytes = 0, emptyBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool emptyFirst = round++ % 2 == 1;
        for (bool isEmpty : {emptyFirst, !emptyFirst}) {
            const Exported e = exportTimed(isEmpty ? empty : sized, format, isEmpty && round == 1);
            (isEmpty ? emptySeconds : sizedSeconds).push_back(e.seconds);
            (isEmpty ? emptyBytes : sizedBytes) = e.bytes;
            if (isEmpty && round == 1 && format == svg) rsvgSeconds.push_back(e.rsvgSeconds);
        }
    }
    state.counters["sized_s"] = median(sizedSeconds);
    state.counters["empty_s"] = median(emptySeconds);
    state.counters["time_ratio"] = median(emptySeconds) / median(sizedSeconds);
    state.counters["sized_bytes"] = static_cast<double>(sizedBytes);
    state.counters["empty_bytes"] = static_cast<double>(emptyBytes);
    state.counters["bytes_ratio"] = static_cast<double>(emptyBytes) / static_cast<double>(sizedBytes);
    if (format == svg) state.counters["rsvg_s"] = median(rsvgSeconds);
    // rsvg-convert's -1 is a failure, which no bound on its seconds may pass.
    if (std::any_of(rsvgSeconds.begin(), rsvgSeconds.end(), [](double t) { return t < 0; }))
        state.SkipWithError("rsvg-convert failed on the SVG");
}
BENCHMARK(BM_ExportBubblesOfEmptySizes1M)->Arg(pdf)->Arg(svg)->Iterations(3)->Unit(benchmark::kMillisecond);

// Arguments: the format (1 PDF, 2 SVG), the plot kind and the columns: 500 (or 100), each a copy
// of one 20,000-row column, with their data points (10^7 translucent points in slots under a
// point wide), beside the same plot without the points, in interleaved rounds. Counters: medians of
// seconds, bytes, the ratio of the seconds, and rsvg-convert's seconds on the SVG with points
// (targets: at most 50 MB, within 120 s).
static void BM_ExportCopiedColumnsWithPoints(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const auto kind = static_cast<PlotKind>(state.range(1));
    const auto copies = static_cast<std::size_t>(state.range(2));
    const Document points = copiedColumns(kind, copies, true), bare = copiedColumns(kind, copies, false);
    std::vector<double> pointSeconds, bareSeconds, rsvgSeconds;
    std::size_t pointBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool bareFirst = round++ % 2 == 1;
        for (bool isBare : {bareFirst, !bareFirst}) {
            const Exported e = exportTimed(isBare ? bare : points, format, !isBare && round == 1);
            (isBare ? bareSeconds : pointSeconds).push_back(e.seconds);
            if (!isBare) pointBytes = e.bytes;
            if (!isBare && round == 1 && format == svg) rsvgSeconds.push_back(e.rsvgSeconds);
        }
    }
    state.counters["points_s"] = median(pointSeconds);
    state.counters["bare_s"] = median(bareSeconds);
    state.counters["time_ratio"] = median(pointSeconds) / median(bareSeconds);
    state.counters["bytes"] = static_cast<double>(pointBytes);
    if (format == svg) state.counters["rsvg_s"] = median(rsvgSeconds);
    // rsvg-convert's -1 is a failure, which no bound on its seconds may pass.
    if (std::any_of(rsvgSeconds.begin(), rsvgSeconds.end(), [](double t) { return t < 0; }))
        state.SkipWithError("rsvg-convert failed on the SVG");
    state.SetLabel(kind == PlotKind::violin ? "violin" : "box");
}
BENCHMARK(BM_ExportCopiedColumnsWithPoints)
    ->Args({pdf, static_cast<int>(PlotKind::violin), 500})
    ->Args({svg, static_cast<int>(PlotKind::violin), 500})
    ->Args({svg, static_cast<int>(PlotKind::box), 500})
    ->Args({pdf, static_cast<int>(PlotKind::violin), 100})
    ->Args({svg, static_cast<int>(PlotKind::violin), 100})
    ->Args({pdf, static_cast<int>(PlotKind::box), 100})
    ->Args({svg, static_cast<int>(PlotKind::box), 100})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// ---- A zoomed view beside the whole one ----

namespace {

// The 10^6-row page (y = sin x plus noise over x = 0…1000) as a plot of `kind`: a scatter with
// `errors` carries Y errors of 0.05, a bubble plot sizes of U(1, 4); with `zoom` 1 the X axis is
// fixed to a twentieth of the data (500…550), with 2 the Y axis (−0.07…0.07).
Document zoomed(PlotKind kind, bool errors, int zoom) {
    Document d = document(1'000'000);
    Worksheet& sheet = d.project.worksheets[0];
    PlotSpec& plot = d.graph.plots[0];
    plot.kind = kind;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> size(1, 4);
    const std::size_t n = 1'000'000;
    if (errors || kind == PlotKind::bubble) {
        std::vector<std::optional<double>> cells(n);
        for (auto& c : cells) c = errors ? 0.05 : size(random);
        Column c;
        c.id = Uuid::random();
        c.role = errors ? ColumnRole::yError : ColumnRole::y;
        c.values = Cells(std::move(cells));
        sheet.columns.push_back(c);
        if (errors)
            plot.errorColumnID = c.id;
        else
            plot.sizeColumnID = c.id;
    }
    AxisSpec& axis = zoom == 1 ? d.graph.xAxis : d.graph.yAxis;
    if (zoom != 0) {
        axis.autoScale = false;
        axis.min = zoom == 1 ? 500 : -0.07;
        axis.max = zoom == 1 ? 550 : 0.07;
    }
    d.project.graphs[0] = d.graph;
    return d;
}

}  // namespace

// Arguments: the format (1 PDF, 2 SVG), the plot kind, 1 for a scatter with error bars, and the
// axis zoomed (1 X, 2 Y). The whole view and the zoomed one exported in interleaved rounds.
// Counters: medians of seconds and bytes of both and the ratios zoomed / whole (target: the
// zoomed file no larger than the whole one's).
static void BM_ExportZoomedView1M(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const auto kind = static_cast<PlotKind>(state.range(1));
    const bool errors = state.range(2) == 1;
    const int axis = static_cast<int>(state.range(3));
    const Document whole = zoomed(kind, errors, 0), part = zoomed(kind, errors, axis);
    std::vector<double> wholeSeconds, partSeconds;
    std::size_t wholeBytes = 0, partBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool partFirst = round++ % 2 == 1;
        for (bool isPart : {partFirst, !partFirst}) {
            const Exported e = exportTimed(isPart ? part : whole, format, false);
            (isPart ? partSeconds : wholeSeconds).push_back(e.seconds);
            (isPart ? partBytes : wholeBytes) = e.bytes;
        }
    }
    state.counters["whole_s"] = median(wholeSeconds);
    state.counters["zoomed_s"] = median(partSeconds);
    state.counters["time_ratio"] = median(partSeconds) / median(wholeSeconds);
    state.counters["whole_bytes"] = static_cast<double>(wholeBytes);
    state.counters["zoomed_bytes"] = static_cast<double>(partBytes);
    state.counters["bytes_ratio"] = static_cast<double>(partBytes) / static_cast<double>(wholeBytes);
    const char* names[] = {"line", "scatter", "line+symbol", "column", "stacked", "area", "stick", "step"};
    const auto k = static_cast<std::size_t>(kind);
    std::string label = kind == PlotKind::bubble ? "bubble" : k < std::size(names) ? names[k] : "kind";
    if (errors) label += " with error bars";
    state.SetLabel(std::string(format == pdf ? "PDF, " : "SVG, ") + label + (axis == 1 ? ", X zoomed" : ", Y zoomed"));
}
static void zoomedCases(benchmark::internal::Benchmark* b) {
    for (int axis : {1, 2})
        for (Format format : {pdf, svg})
            for (PlotKind kind : {PlotKind::line, PlotKind::step, PlotKind::stick, PlotKind::area, PlotKind::lineSymbol,
                                  PlotKind::scatter, PlotKind::bubble})
                b->Args({format, static_cast<int>(kind), 0, axis});
    for (int axis : {1, 2})
        for (Format format : {pdf, svg}) b->Args({format, static_cast<int>(PlotKind::scatter), 1, axis});
}
BENCHMARK(BM_ExportZoomedView1M)->Apply(zoomedCases)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- A dashed line in random X order, zoomed ----

namespace {

// The page of `rows` rows (y = sin x plus noise over x = 0…1000) in random X order as a dash-dot
// line, the whole view or, with `zoom`, X fixed to a twentieth of the data (500…550): each segment
// crossing the window is twenty windows long.
Document dashedRandomLine(std::size_t rows, bool zoom) {
    Document d = document(rows);
    std::vector<double> xs, ys;
    makePoints(rows, xs, ys);
    std::vector<std::size_t> order(rows);
    for (std::size_t i = 0; i < rows; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(11));
    std::vector<std::optional<double>> x(rows), y(rows);
    for (std::size_t i = 0; i < rows; ++i) x[i] = xs[order[i]], y[i] = ys[order[i]];
    Worksheet& sheet = d.project.worksheets[0];
    sheet.columns[0].values = Cells(std::move(x));
    sheet.columns[1].values = Cells(std::move(y));
    d.graph.plots[0].lineStyle = LineStyle::dashDot;
    if (zoom) d.graph.xAxis.autoScale = false, d.graph.xAxis.min = 500, d.graph.xAxis.max = 550;
    d.project.graphs[0] = d.graph;
    return d;
}

}  // namespace

// ---- A band: an area filled down to a second column ----

namespace {

// The rows of bench::bandSheet(order) as an area filled down to the second column (a band, `band`)
// or to zero; with `zoomed` the X axis fixed to 401 … 601.
Document bandPage(bool band, int order, bool zoomed) {
    bench::BandSheet rows = bench::bandSheet(order);
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = rows.sheet.id;
    plot.xColumnID = rows.x;
    plot.yColumnID = rows.upper;
    plot.kind = PlotKind::area;
    plot.lineWidth = 0.5;
    if (band) plot.fillToColumnID = rows.lower;
    Graph graph;
    graph.widthCM = 12;
    graph.heightCM = 9;
    graph.yAxis.logScale = order == 1;
    if (zoomed) graph.xAxis.autoScale = false, graph.xAxis.min = 401, graph.xAxis.max = 601;
    return withPlot(std::move(rows.sheet), plot, std::move(graph));
}

}  // namespace

// Arguments: the rows (10^4 or 10^6). The zoomed PDF and the whole view's, in interleaved
// rounds, then each as a PNG at 300 dpi. Counters: medians of seconds and bytes of both, the
// peak rise of the resident size while the zoomed page exports, whether qpdf --check passes on
// it (targets: the zoomed export within 2 s for 10^4 rows, 10 s for 10^6), and the PNGs' seconds.
static void BM_ExportZoomedDashedRandomLine(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const Document whole = dashedRandomLine(rows, false), zoomed = dashedRandomLine(rows, true);
    std::vector<double> wholeSeconds, zoomedSeconds, zoomedPeak, wholePNG, zoomedPNG;
    std::size_t wholeBytes = 0, zoomedBytes = 0;
    std::vector<std::uint8_t> kept;
    int round = 0;
    for (auto _ : state) {
        const bool zoomedFirst = round++ % 2 == 1;
        for (bool isZoomed : {zoomedFirst, !zoomedFirst}) {
            const Document& d = isZoomed ? zoomed : whole;
            malloc_trim(0);
            const testsupport::PeakMemory peak;
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<std::uint8_t> data = GraphExporter::pdfData(ExportPage::graph(d.graph), d.project);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            (isZoomed ? zoomedSeconds : wholeSeconds).push_back(seconds);
            (isZoomed ? zoomedBytes : wholeBytes) = data.size();
            if (isZoomed) zoomedPeak.push_back(static_cast<double>(peak.growth()) / 1e6), kept = std::move(data);
            const auto t1 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(
                GraphExporter::imageData(ExportPage::graph(d.graph), d.project, GraphExporter::ImageType::png, 300));
            (isZoomed ? zoomedPNG : wholePNG)
                .push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count());
        }
    }
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "lumetrax-zoomed-dashed.pdf";
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kept.data()), static_cast<std::streamsize>(kept.size()));
    }
    const int checked = std::system(("qpdf --check '" + file.string() + "' > /dev/null 2>&1").c_str());
    std::filesystem::remove(file);
    state.counters["whole_s"] = median(wholeSeconds);
    state.counters["zoomed_s"] = median(zoomedSeconds);
    state.counters["whole_bytes"] = static_cast<double>(wholeBytes);
    state.counters["zoomed_bytes"] = static_cast<double>(zoomedBytes);
    state.counters["zoomed_peak_MB"] = *std::max_element(zoomedPeak.begin(), zoomedPeak.end());
    state.counters["qpdf_ok"] = checked == 0 ? 1 : 0;
    state.counters["whole_png_s"] = median(wholePNG);
    state.counters["zoomed_png_s"] = median(zoomedPNG);
}
BENCHMARK(BM_ExportZoomedDashedRandomLine)->Arg(10'000)->Arg(1'000'000)->Iterations(3)->Unit(benchmark::kMillisecond);

// Arguments: the output (150 or 300: PNG at that many dpi; 0: SVG), the rows (see bandPage), 1
// for the zoomed view. The band and the area filled to zero exported in interleaved rounds.
// Counters: medians of seconds (and bytes) of both, the ratios band / area and "to_3_area_1s", the
// band's time over 3 × the area's plus 1 s; the targets: that at most 1, the SVG's bytes within 3 ×.
static void BM_ExportBandVsArea1M(benchmark::State& state) {
    const auto dpi = static_cast<double>(state.range(0));
    const int order = static_cast<int>(state.range(1));
    const bool zoomed = state.range(2) == 1;
    const Document band = bandPage(true, order, zoomed), area = bandPage(false, order, zoomed);
    std::vector<double> bandSeconds, areaSeconds;
    std::size_t bandBytes = 0, areaBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool areaFirst = round++ % 2 == 1;
        for (bool isArea : {areaFirst, !areaFirst}) {
            const Document& d = isArea ? area : band;
            const ExportPage page = ExportPage::graph(d.graph);
            const auto t0 = std::chrono::steady_clock::now();
            std::size_t bytes = 0;
            if (dpi > 0) {
                const auto data = GraphExporter::imageData(page, d.project, GraphExporter::ImageType::png, dpi);
                bytes = data ? data->size() : 0;
            } else {
                bytes = GraphExporter::svgData(page, d.project).size();
            }
            (isArea ? areaSeconds : bandSeconds)
                .push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            (isArea ? areaBytes : bandBytes) = bytes;
        }
    }
    const double b = median(bandSeconds), a = median(areaSeconds);
    state.counters["band_s"] = b;
    state.counters["area_s"] = a;
    state.counters["time_ratio"] = b / a;
    state.counters["band_bytes"] = static_cast<double>(bandBytes);
    state.counters["area_bytes"] = static_cast<double>(areaBytes);
    state.counters["bytes_ratio"] = static_cast<double>(bandBytes) / static_cast<double>(areaBytes);
    state.counters["to_3_area_1s"] = b / (3 * a + 1);
    const char* names[] = {"X order", "reversed, log Y", "random X"};
    state.SetLabel((dpi > 0 ? "PNG " + std::to_string(static_cast<int>(dpi)) + " dpi, " : std::string("SVG, ")) +
                   names[order] + (zoomed ? ", zoomed to X 401-601" : ", whole"));
}
static void bandCases(benchmark::internal::Benchmark* b) {
    for (int order : {0, 1, 2})
        for (int zoomed : {0, 1})
            for (int output : {150, 300, 0}) b->Args({output, order, zoomed});
}
BENCHMARK(BM_ExportBandVsArea1M)->Apply(bandCases)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- A step plot of a sampled digital line ----

namespace {

// 10^6 rows alternating 0 and 1 (X = row) on the 12 × 9 cm page as `kind`; with `zoom` 1 the X
// axis is fixed to a twentieth of the rows (500,000 … 550,000), with 2 the Y axis to a twentieth
// of the levels' span about the middle (0.475 … 0.525), where only connectors pass.
Document alternating(PlotKind kind, int zoom) {
    Document d = document(1000);
    const std::size_t n = 1'000'000;
    std::vector<std::optional<double>> xs(n), ys(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = static_cast<double>(i), ys[i] = static_cast<double>(i % 2);
    d.project.worksheets[0].columns[0].values = Cells(std::move(xs));
    d.project.worksheets[0].columns[1].values = Cells(std::move(ys));
    d.graph.plots[0].kind = kind;
    if (zoom != 0) {
        AxisSpec& axis = zoom == 1 ? d.graph.xAxis : d.graph.yAxis;
        axis.autoScale = false;
        axis.min = zoom == 1 ? 500'000 : 0.475;
        axis.max = zoom == 1 ? 550'000 : 0.525;
    }
    d.project.graphs[0] = d.graph;
    return d;
}

// Seconds and bytes of one export as `format` (3 is PNG at 150 dpi). LUMETRAX_STEP_KEEP names a
// folder that keeps each file written, to be looked at.
Exported alternatingExport(const Document& d, int format, const std::string& name) {
    Exported e;
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<std::uint8_t> data;
    if (format == pdf || format == svg) {
        data = format == svg ? GraphExporter::svgData(ExportPage::graph(d.graph), d.project)
                             : GraphExporter::pdfData(ExportPage::graph(d.graph), d.project);
    } else if (auto bytes = GraphExporter::imageData(ExportPage::graph(d.graph), d.project,
                                                     GraphExporter::ImageType::png, format == png300 ? 300 : 150)) {
        data = std::move(*bytes);
    }
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.bytes = data.size();
    if (const char* keep = std::getenv("LUMETRAX_STEP_KEEP")) {
        const char* endings[] = {"-300.png", ".pdf", ".svg", "-150.png"};
        std::ofstream out(std::filesystem::path(keep) / (name + endings[format]), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    return e;
}

}  // namespace

// Arguments: the format (0 PNG at 300 dpi, 1 PDF, 2 SVG, 3 PNG at 150 dpi) and the zoom (0 whole,
// 1 X, 2 Y). The step plot of the alternating rows beside the line of the same rows, in
// interleaved rounds. Counters: medians of seconds and bytes of both, the ratio of the times
// (target on PNG: within 3 times the line and 1 s more) and the step's bytes (target on SVG:
// within 3 MB).
static void BM_ExportAlternatingStep1M(benchmark::State& state) {
    const int format = static_cast<int>(state.range(0));
    const int zoom = static_cast<int>(state.range(1));
    const Document step = alternating(PlotKind::step, zoom), line = alternating(PlotKind::line, zoom);
    std::vector<double> stepSeconds, lineSeconds;
    std::size_t stepBytes = 0, lineBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool stepFirst = round++ % 2 == 0;
        for (bool isStep : {stepFirst, !stepFirst}) {
            const Exported e = alternatingExport(
                isStep ? step : line, format, std::string(isStep ? "step" : "line") + "-zoom" + std::to_string(zoom));
            (isStep ? stepSeconds : lineSeconds).push_back(e.seconds);
            (isStep ? stepBytes : lineBytes) = e.bytes;
        }
    }
    state.counters["step_s"] = median(stepSeconds);
    state.counters["line_s"] = median(lineSeconds);
    state.counters["to_line"] = median(stepSeconds) / median(lineSeconds);
    state.counters["to_3_line_1s"] = median(stepSeconds) / (3 * median(lineSeconds) + 1);
    state.counters["step_bytes"] = static_cast<double>(stepBytes);
    state.counters["line_bytes"] = static_cast<double>(lineBytes);
    const char* names[] = {"PNG 300 dpi", "PDF", "SVG", "PNG 150 dpi"};
    const char* zooms[] = {"whole", "X zoomed", "Y zoomed"};
    state.SetLabel(std::string(names[format]) + ", " + zooms[zoom]);
}
BENCHMARK(BM_ExportAlternatingStep1M)
    ->ArgsProduct({{3, png300, pdf, svg}, {0, 1, 2}})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Google Benchmark's own main, unless this process was started as an export child.
int main(int argc, char** argv) {
    const char* format = std::getenv(childFormat);
    const char* to = std::getenv(childOutput);
    const char* hollow = std::getenv(childHollow);
    if (format && to) return exportChild(format, to, hollow && std::string(hollow) == "1");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// ---- Translucent strokes cut into pieces, and thick mitred outlines, in every export ----

namespace {

// How dark a PNG file is on average, 0 (white) to 1 (black), taken on white; -1 where it does
// not read.
double darknessOfPNG(const std::filesystem::path& file) {
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    double result = -1;
    if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(image);
        const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
        const int stride = cairo_image_surface_get_stride(image);
        const unsigned char* data = cairo_image_surface_get_data(image);
        double sum = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            // Premultiplied: a channel c of alpha a shows on white as c + 255 − a.
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = row[x];
                sum += 3.0 * (p >> 24) - ((p >> 16) & 255) - ((p >> 8) & 255) - (p & 255);
            }
        }
        result = w > 0 && h > 0 ? sum / 765 / (static_cast<double>(w) * h) : -1;
    }
    cairo_surface_destroy(image);
    return result;
}

void writeFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Seconds a command takes; -1 where it fails.
double commandSeconds(const std::string& command) {
    const auto t0 = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    return status == 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() : -1;
}

// The page's darkness as our PNG shows it, as pdftoppm draws its PDF and as rsvg-convert draws
// its SVG, at `dpi`, with the SVG's bytes and rsvg-convert's seconds.
struct Darkness {
    double png = -1, pdf = -1, svg = -1;
    std::size_t svgBytes = 0;
    double rsvgSeconds = -1;
    std::size_t miterLimits = 0;  // elements that write the miter limit
};

Darkness darknessOf(const Document& d, double dpi) {
    Darkness out;
    // A folder of this process's own: another run beside it cleans up only its own.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumetrax-darkness-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const ExportPage page = ExportPage::graph(d.graph);
    const std::vector<std::uint8_t> png = GraphExporter::fileData(page, d.project, ExportFormat::png, dpi);
    const std::vector<std::uint8_t> pdfBytes = GraphExporter::fileData(page, d.project, ExportFormat::pdf, dpi);
    const std::vector<std::uint8_t> svgBytes = GraphExporter::fileData(page, d.project, ExportFormat::svg, dpi);
    out.svgBytes = svgBytes.size();
    const std::string_view text(reinterpret_cast<const char*>(svgBytes.data()), svgBytes.size());
    for (std::size_t at = text.find("stroke-miterlimit"); at != std::string_view::npos;
         at = text.find("stroke-miterlimit", at + 1))
        ++out.miterLimits;
    writeFile(folder / "page.png", png);
    writeFile(folder / "page.pdf", pdfBytes);
    writeFile(folder / "page.svg", svgBytes);
    const std::string resolution = std::to_string(static_cast<int>(dpi));
    out.png = darknessOfPNG(folder / "page.png");
    if (commandSeconds("pdftoppm -r " + resolution + " -png -singlefile '" + (folder / "page.pdf").string() + "' '" +
                       (folder / "poppler").string() + "'") >= 0)
        out.pdf = darknessOfPNG(folder / "poppler.png");
    out.rsvgSeconds = commandSeconds("rsvg-convert -d " + resolution + " -p " + resolution + " -b white -f png -o '" +
                                     (folder / "rsvg.png").string() + "' '" + (folder / "page.svg").string() + "'");
    if (out.rsvgSeconds >= 0) out.svg = darknessOfPNG(folder / "rsvg.png");
    // LUMETRAX_DARKNESS_KEEP: a folder that keeps each page's pictures, to be looked at.
    if (const char* keep = std::getenv("LUMETRAX_DARKNESS_KEEP")) {
        static int kept = 0;
        const std::string to = (std::filesystem::path(keep) / ("page" + std::to_string(++kept))).string();
        for (const char* name : {"page.png", "poppler.png", "rsvg.png", "page.svg", "page.pdf"})
            if (std::filesystem::exists(folder / name))
                std::filesystem::copy_file(folder / name, to + "-" + name,
                                           std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(folder);
    return out;
}

// `n` rows of y = sin x plus noise over x = 0…1000 in random X order as a line of alpha `alpha`;
// `zoomed`: the X axis fixed to a twentieth of the data (500…550).
Document randomLine(std::size_t n, double alpha, bool zoomed) {
    Document d = document(n);
    Column& x = d.project.worksheets[0].columns[0];
    Column& y = d.project.worksheets[0].columns[1];
    std::vector<std::optional<double>> xs(n), ys(n);
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(17));
    const std::vector<std::optional<double>>&xIn = x.values.vector(), &yIn = y.values.vector();
    for (std::size_t i = 0; i < n; ++i) xs[i] = xIn[order[i]], ys[i] = yIn[order[i]];
    x.values = Cells(std::move(xs));
    y.values = Cells(std::move(ys));
    d.graph.plots[0].color = {0.12, 0.47, 0.71, alpha};
    if (zoomed) d.graph.xAxis.autoScale = false, d.graph.xAxis.min = 500, d.graph.xAxis.max = 550;
    d.project.graphs[0] = d.graph;
    return d;
}

}  // namespace

// Arguments: rows, the alpha in hundredths and 1 for the view zoomed to a twentieth of X. A line
// in random X order, whose SVG path data is cut into pieces lying over one another; the same line
// opaque is the baseline of the SVG's time and bytes, in interleaved rounds. Counters: the mean
// darkness of our PNG at 150 dpi, poppler's picture of the PDF and librsvg's of the SVG, the
// SVG's and PDF's ratios to the PNG (target: within 3% at alpha 0.2 and above, 6% below), the
// medians of the SVG's seconds and its bytes beside the opaque line's, and rsvg-convert's seconds
// on both.
static void BM_ExportTranslucentRandomLine(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    const double alpha = static_cast<double>(state.range(1)) / 100;
    const bool zoomedView = state.range(2) == 1;
    const Document translucent = randomLine(rows, alpha, zoomedView), opaque = randomLine(rows, 1, zoomedView);
    std::vector<double> seconds, opaqueSeconds;
    std::size_t bytes = 0, opaqueBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool opaqueFirst = round++ % 2 == 1;
        for (bool isOpaque : {opaqueFirst, !opaqueFirst}) {
            const Exported e = exportTimed(isOpaque ? opaque : translucent, svg, false);
            (isOpaque ? opaqueSeconds : seconds).push_back(e.seconds);
            (isOpaque ? opaqueBytes : bytes) = e.bytes;
        }
    }
    const Darkness dark = darknessOf(translucent, 150), opaqueDark = darknessOf(opaque, 150);
    state.counters["png_dark"] = dark.png;
    state.counters["pdf_dark"] = dark.pdf;
    state.counters["svg_dark"] = dark.svg;
    state.counters["pdf_vs_png"] = dark.pdf / dark.png;
    state.counters["svg_vs_png"] = dark.svg / dark.png;
    state.counters["svg_s"] = median(seconds);
    state.counters["opaque_svg_s"] = median(opaqueSeconds);
    state.counters["time_ratio"] = median(seconds) / median(opaqueSeconds);
    state.counters["svg_bytes"] = static_cast<double>(bytes);
    state.counters["bytes_ratio"] = static_cast<double>(bytes) / static_cast<double>(opaqueBytes);
    state.counters["rsvg_s"] = dark.rsvgSeconds;
    state.counters["opaque_rsvg_s"] = opaqueDark.rsvgSeconds;
    state.SetLabel(std::to_string(rows) + " rows, alpha " + std::to_string(alpha).substr(0, 4) +
                   (zoomedView ? ", X zoomed to 1/20" : ", whole"));
}
BENCHMARK(BM_ExportTranslucentRandomLine)
    ->Args({2500, 10, 0})
    ->Args({2500, 30, 0})
    ->Args({100'000, 7, 0})
    ->Args({100'000, 7, 1})
    ->Args({100'000, 30, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Arguments: the page's width in centimetres (height three quarters of it) and the outline's
// width in points. A violin of 6,000 readings N(0, 1) of which those above 0 stop at 0 (an
// instrument's upper limit), outlined thick: where the outline turns back from its widest at the
// limit its corners are mitred. Counters: the mean darkness of our PNG at 150 dpi, poppler's
// picture of the PDF and librsvg's of the SVG and their ratios (target: within 3%), the SVG's
// bytes and the elements that write the miter limit.
static void BM_ExportThickMitredOutline(benchmark::State& state) {
    const double widthCM = static_cast<double>(state.range(0));
    const double lineWidth = static_cast<double>(state.range(1));
    Document d = copiedColumns(PlotKind::violin, 1, false);
    std::vector<std::optional<double>> values(6000);
    std::mt19937_64 random(9);
    std::normal_distribution<double> noise(0, 1);
    for (auto& v : values) v = std::min(noise(random), 0.0);
    d.project.worksheets[0].columns[0].values = Cells(std::move(values));
    d.graph.widthCM = widthCM;
    d.graph.heightCM = widthCM * 0.75;
    d.graph.plots[0].lineWidth = lineWidth;
    d.project.graphs[0] = d.graph;
    Darkness dark;
    for (auto _ : state) dark = darknessOf(d, 150);
    state.counters["png_dark"] = dark.png;
    state.counters["pdf_dark"] = dark.pdf;
    state.counters["svg_dark"] = dark.svg;
    state.counters["pdf_vs_png"] = dark.pdf / dark.png;
    state.counters["svg_vs_png"] = dark.svg / dark.png;
    state.counters["svg_bytes"] = static_cast<double>(dark.svgBytes);
    state.counters["miter_limits"] = static_cast<double>(dark.miterLimits);
}
BENCHMARK(BM_ExportThickMitredOutline)
    ->Args({12, 20})
    ->Args({8, 20})
    ->Args({5, 20})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Dashed, dotted and dash-dot lines beside their solid twins ----

namespace {

enum class LineShape { smooth = 0, noisy = 1, randomOrder = 2, alternating = 3, sine = 4 };

// A line of `rows` rows on the 12 × 9 cm page, 0.5 wide, in `style`: smooth (one slow wave over
// X rising), noisy (the wave of makePoints: sin x plus noise, 159 periods), the noisy rows in
// random X order, rows alternating 0 and 1 (with `zoomY`, Y fixed to 0.25 … 0.75: every
// segment crosses the window), or a sine of 32 periods across the plot (smooth, and steep).
void lineRows(LineShape shape, std::size_t rows, std::vector<double>& x, std::vector<double>& y) {
    std::vector<double> xs, ys;
    makePoints(rows, xs, ys);
    if (shape == LineShape::smooth)
        for (std::size_t i = 0; i < rows; ++i) ys[i] = std::sin(xs[i] / 40);
    if (shape == LineShape::sine)
        for (std::size_t i = 0; i < rows; ++i) ys[i] = std::sin(xs[i] * (2 * std::numbers::pi * 32 / 1000));
    if (shape == LineShape::alternating)
        for (std::size_t i = 0; i < rows; ++i) ys[i] = static_cast<double>(i % 2);
    std::vector<std::size_t> order(rows);
    for (std::size_t i = 0; i < rows; ++i) order[i] = i;
    if (shape == LineShape::randomOrder) std::shuffle(order.begin(), order.end(), std::mt19937_64(11));
    x.resize(rows), y.resize(rows);
    for (std::size_t i = 0; i < rows; ++i) x[i] = xs[order[i]], y[i] = ys[order[i]];
}

Document linePage(LineShape shape, std::size_t rows, LineStyle style, bool zoomY = false) {
    Document d = document(rows);
    std::vector<double> xs, ys;
    lineRows(shape, rows, xs, ys);
    Worksheet& sheet = d.project.worksheets[0];
    sheet.columns[0].values = Cells(std::vector<std::optional<double>>(xs.begin(), xs.end()));
    sheet.columns[1].values = Cells(std::vector<std::optional<double>>(ys.begin(), ys.end()));
    d.graph.plots[0].lineStyle = style;
    if (zoomY) d.graph.yAxis.autoScale = false, d.graph.yAxis.min = 0.25, d.graph.yAxis.max = 0.75;
    d.project.graphs[0] = d.graph;
    return d;
}

// The canvas: the page drawn into a fresh bitmap of 2 pixels a point, as the graph canvas draws it;
// and a TIFF at 300 dpi.
constexpr int canvas = 3, tiff300 = 4;

// Seconds and bytes of one drawing of the page: an export (PNG or TIFF at 300 dpi, PDF, SVG) or the
// canvas. LUMETRAX_DASH_KEEP names a folder that keeps each file (and canvas picture) as `name`.
Exported drawnOnce(const Document& d, int output, const std::string& name) {
    Exported e;
    const char* keep = std::getenv("LUMETRAX_DASH_KEEP");
    const std::filesystem::path kept = keep ? std::filesystem::path(keep) / name : std::filesystem::path();
    const auto t0 = std::chrono::steady_clock::now();
    if (output == canvas) {
        constexpr double perPoint = 2;
        const Size size{d.graph.widthCM / 2.54 * 72, d.graph.heightCM / 2.54 * 72};
        cairo_surface_t* surface =
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::round(size.width * perPoint)),
                                       static_cast<int>(std::round(size.height * perPoint)));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, perPoint, perPoint);
        {
            CairoContext ctx(cr);
            ctx.setDrawsForScreen(true);
            PlotRenderer(d.graph, d.project, 0).render(ctx, size);
        }
        cairo_surface_flush(surface);
        e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (keep) cairo_surface_write_to_png(surface, (kept.string() + "-canvas.png").c_str());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return e;
    }
    const ExportPage page = ExportPage::graph(d.graph);
    std::vector<std::uint8_t> data;
    if (output == pdf) data = GraphExporter::pdfData(page, d.project);
    if (output == svg) data = GraphExporter::svgData(page, d.project);
    if (output == png300 || output == tiff300)
        if (auto bytes = GraphExporter::imageData(
                page, d.project, output == png300 ? GraphExporter::ImageType::png : GraphExporter::ImageType::tiff,
                300))
            data = std::move(*bytes);
    e.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    e.bytes = data.size();
    if (keep) {
        const char* endings[] = {"-300.png", ".pdf", ".svg", "", "-300.tif"};
        std::ofstream out(kept.string() + endings[output], std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    return e;
}

// The rows of a line page for the peer, as pointsFile writes them.
std::string linePointsFile(LineShape shape, std::size_t rows) {
    std::vector<double> xs, ys;
    lineRows(shape, rows, xs, ys);
    const std::string p =
        (peerFolder() / ("line_" + std::to_string(static_cast<int>(shape)) + "_" + std::to_string(rows) + ".f64"))
            .string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(xs.data()), static_cast<std::streamsize>(rows * sizeof(double)));
    out.write(reinterpret_cast<const char*>(ys.data()), static_cast<std::streamsize>(rows * sizeof(double)));
    return p;
}

}  // namespace

// Arguments: the output (0 PNG at 300 dpi, 1 PDF, 2 SVG, 3 the canvas), the style (1 dashed, 2
// dotted, 3 dash-dot), the rows' shape (LineShape) and their count. The dashed page and its solid
// twin drawn in interleaved rounds; on bitmaps with rows in random order, matplotlib's Agg draws the
// same rows in the same style in each round too, while within 3 times our time (peerInDoubt;
// bench/peers/dashed_line.py, a fresh interpreter:
// the canvas as fig.canvas.draw() at 144 dpi, the PNG as savefig at 300 dpi). Counters: medians of
// seconds and bytes of both and their ratios, and on bitmaps "to_3_solid_1s", the dashed time over
// 3 × the twin's + 1 s (targets: vector within 3 × the solid twin's time and bytes; bitmaps
// "to_3_solid_1s" at most 1, and no slower than matplotlib).
static void BM_DashedBesideSolid(benchmark::State& state) {
    const int output = static_cast<int>(state.range(0));
    const auto style = static_cast<LineStyle>(state.range(1));
    const auto shape = static_cast<LineShape>(state.range(2));
    const auto rows = static_cast<std::size_t>(state.range(3));
    const Document dashed = linePage(shape, rows, style), solid = linePage(shape, rows, LineStyle::solid);
    const bool peer = (output == png300 || output == canvas) && shape == LineShape::randomOrder;
    const char* styles[] = {"solid", "dash", "dot", "dashDot"};
    const char* shapes[] = {"smooth", "noisy", "random order", "alternating", "sine"};
    std::string peerCommand;
    if (peer) {
        const std::string script = lumetrax::bench::peerScript("dashed_line.py").string();
        peerCommand = "/usr/bin/python3 '" + script + "' " + (output == canvas ? "draw" : "png") + " " +
                      styles[static_cast<int>(style)] + " '" + linePointsFile(shape, rows) + "' '" +
                      (peerFolder() / "dashed_line.png").string() + "'";
    }
    std::vector<double> dashedSeconds, solidSeconds, peerSeconds;
    std::size_t dashedBytes = 0, solidBytes = 0;
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        const bool solidFirst = round++ % 2 == 1;
        for (bool isSolid : {solidFirst, !solidFirst}) {
            const Exported e = drawnOnce(isSolid ? solid : dashed, output,
                                         std::string(shapes[static_cast<int>(shape)]) + "-" +
                                             styles[static_cast<int>(isSolid ? LineStyle::solid : style)] + "-" +
                                             std::to_string(rows));
            (isSolid ? solidSeconds : dashedSeconds).push_back(e.seconds);
            (isSolid ? solidBytes : dashedBytes) = e.bytes;
        }
        if (peer && peerInDoubt(dashedSeconds, peerSeconds)) {
            const Measured m = run(peerCommand);
            failed = failed || !m.ok;
            peerSeconds.push_back(m.seconds);
        }
    }
    // A peer that cannot draw the rows (matplotlib's Agg refuses 10^6 rows in random order: its
    // cell block limit) leaves the comparison with it out, not the one with the solid twin.
    const double dashedTime = median(dashedSeconds), solidTime = median(solidSeconds);
    state.counters["dashed_s"] = dashedTime;
    state.counters["solid_s"] = solidTime;
    state.counters["time_ratio"] = dashedTime / solidTime;
    if (output == png300 || output == canvas) {
        state.counters["to_3_solid_1s"] = dashedTime / (3 * solidTime + 1);
    } else {
        state.counters["dashed_bytes"] = static_cast<double>(dashedBytes);
        state.counters["solid_bytes"] = static_cast<double>(solidBytes);
        state.counters["bytes_ratio"] = static_cast<double>(dashedBytes) / static_cast<double>(solidBytes);
    }
    if (peer && !failed) {
        state.counters["matplotlib_s"] = median(peerSeconds);
        state.counters["to_matplotlib"] = dashedTime / median(peerSeconds);
    }
    const char* outputs[] = {"PNG 300 dpi", "PDF", "SVG", "canvas"};
    state.SetLabel(std::string(outputs[output]) + ", " + styles[static_cast<int>(style)] + ", " +
                   shapes[static_cast<int>(shape)] + (peer && failed ? ", the peer failed" : ""));
}
static void dashedCases(benchmark::internal::Benchmark* b) {
    for (int output : {int(pdf), int(svg), int(png300), canvas})
        for (int shape : {0, 1, 4})
            for (int style : {1, 2, 3}) b->Args({output, style, shape, 1'000'000});
    for (int output : {int(png300), canvas})
        for (int rows : {5'000, 100'000})
            for (int style : {1, 2}) b->Args({output, style, static_cast<int>(LineShape::randomOrder), rows});
    // Rows back and forth over the whole plot: their dashes cover it many times over.
    for (int output : {int(pdf), int(svg), int(png300), canvas})
        b->Args({output, 1, static_cast<int>(LineShape::randomOrder), 1'000'000});
}
BENCHMARK(BM_DashedBesideSolid)->Apply(dashedCases)->Iterations(3)->Unit(benchmark::kMillisecond);

// Arguments: the format (1 PDF, 2 SVG). A dashed line of 10^4 rows alternating 0 and 1, whole and
// with Y zoomed so that every segment crosses the window, in interleaved rounds. Counters: medians
// of seconds and bytes of both and the ratios zoomed / whole (target: bytes within 1.2).
static void BM_ExportZoomedDashedAlternating(benchmark::State& state) {
    const auto format = static_cast<Format>(state.range(0));
    const Document whole = linePage(LineShape::alternating, 10'000, LineStyle::dash),
                   zoomed = linePage(LineShape::alternating, 10'000, LineStyle::dash, true);
    std::vector<double> wholeSeconds, zoomedSeconds;
    std::size_t wholeBytes = 0, zoomedBytes = 0;
    int round = 0;
    for (auto _ : state) {
        const bool zoomedFirst = round++ % 2 == 1;
        for (bool isZoomed : {zoomedFirst, !zoomedFirst}) {
            const Exported e =
                drawnOnce(isZoomed ? zoomed : whole, format, isZoomed ? "alternating-zoomed" : "alternating-whole");
            (isZoomed ? zoomedSeconds : wholeSeconds).push_back(e.seconds);
            (isZoomed ? zoomedBytes : wholeBytes) = e.bytes;
        }
    }
    state.counters["whole_s"] = median(wholeSeconds);
    state.counters["zoomed_s"] = median(zoomedSeconds);
    state.counters["whole_bytes"] = static_cast<double>(wholeBytes);
    state.counters["zoomed_bytes"] = static_cast<double>(zoomedBytes);
    state.counters["bytes_ratio"] = static_cast<double>(zoomedBytes) / static_cast<double>(wholeBytes);
    state.SetLabel(format == pdf ? "PDF" : "SVG");
}
BENCHMARK(BM_ExportZoomedDashedAlternating)->Arg(pdf)->Arg(svg)->Iterations(5)->Unit(benchmark::kMillisecond);

// Arguments: the output (0 PNG at 300 dpi, 1 PDF, 2 SVG, 3 the canvas, 4 TIFF at 300 dpi), the
// plot kind and the columns, each a copy of one 20,000-row column, with their data points: one
// drawing of the page a round. Its targets (bench/targets.tsv): within 10 s and, for files,
// 50 MB; 500 columns at most 6 times 100, as the page's work follows the boxes. Counter: the
// file's size in MiB. LUMETRAX_DASH_KEEP keeps each file.
static void BM_CopiedColumnsPage(benchmark::State& state) {
    const int output = static_cast<int>(state.range(0));
    const auto kind = static_cast<PlotKind>(state.range(1));
    const auto copies = static_cast<std::size_t>(state.range(2));
    const Document d = copiedColumns(kind, copies, true);
    const std::string name = std::string(kind == PlotKind::violin ? "violin" : "box") + "-" + std::to_string(copies);
    std::size_t bytes = 0;
    for (auto _ : state) bytes = drawnOnce(d, output, name).bytes;
    state.counters["file_MiB"] = static_cast<double>(bytes) / (1 << 20);
    const char* outputs[] = {"PNG 300 dpi", "PDF", "SVG", "canvas", "TIFF 300 dpi"};
    state.SetLabel(std::string(outputs[output]) + ", " + name);
}
static void copiedColumnsCases(benchmark::internal::Benchmark* b) {
    for (int output : {canvas, int(png300), tiff300, int(pdf), int(svg)})
        for (PlotKind kind : {PlotKind::box, PlotKind::violin})
            for (int copies : {100, 500}) b->Args({output, static_cast<int>(kind), copies});
}
BENCHMARK(BM_CopiedColumnsPage)->Apply(copiedColumnsCases)->Iterations(1)->Unit(benchmark::kMillisecond);

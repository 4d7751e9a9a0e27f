// Page export of a large graph: a 12 × 9 cm page with one line of 10^6 points (y = sin x plus
// noise over 0…1000, line width 0.5) to PNG at 300 dpi, to PDF and to SVG, each timed as a
// whole call; the same page with a line of 1000 points is the baseline of each format in the
// same run, and the seconds and the ratio to the baseline are printed. A 2400 dpi PNG export of the page
// reports the growth of the process's peak resident memory. The same page as a scatter of 10^6
// points with value labels is exported beside the scatter without them, in interleaved rounds
// (target: under 2×). The scatter without labels goes to PDF and SVG beside matplotlib's savefig
// of the same points on a page of the same size (bench/peers/scatter_export.py), each export in a
// fresh process of its own, in interleaved rounds: time, peak memory and file size (targets: at
// most 1.5× matplotlib's time, 2.5× its file and 400 MB), with filled markers and with hollow ones.
// The SVGs of the 10^6-point line, step and scatter pages are drawn by librsvg's rsvg-convert at
// 72 dpi, which must take them (target: within 60 s each).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/render/export/GraphExporter.hpp"

using namespace lumetrax;

namespace {

struct Document {
    Project project;
    Graph graph;
};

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

}  // namespace

// Arguments: the format (1 PDF, 2 SVG) and the markers (0 filled, the default; 1 hollow: white
// inside a black outline, two colours). Each round exports our page in a fresh copy of this
// program and matplotlib's in a fresh interpreter, the order alternating; counters are medians.
static void BM_ExportScatter1MVsMatplotlib(benchmark::State& state) {
    const bool pdfFormat = state.range(0) == pdf;
    const bool hollow = state.range(1) == 1;
    const std::string format = pdfFormat ? "pdf" : "svg";
    const std::string ours = (peerFolder() / ("scatter_ours." + format)).string();
    const std::string theirs = (peerFolder() / ("scatter_matplotlib." + format)).string();
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "peers" / "scatter_export.py").string();
    const std::string ourCommand = std::string(childFormat) + "=" + format + " " + childOutput + "='" + ours + "' " +
                                   childHollow + "=" + (hollow ? "1" : "0") + " /proc/" + std::to_string(getpid()) +
                                   "/exe";
    const std::string peerCommand = "/usr/bin/python3 '" + script + "' " + format + " '" + pointsFile() + "' '" +
                                    theirs + "'" + (hollow ? " hollow" : "");
    std::vector<double> ourSeconds, peerSeconds, ourPeak, peerPeak, ourFile, peerFile;
    bool failed = false;
    int round = 0;
    for (auto _ : state) {
        Measured a, b;
        if (round++ % 2 == 0) {
            a = run(ourCommand);
            b = run(peerCommand);
        } else {
            b = run(peerCommand);
            a = run(ourCommand);
        }
        failed = failed || !a.ok || !b.ok;
        ourSeconds.push_back(a.seconds), peerSeconds.push_back(b.seconds);
        ourPeak.push_back(a.peakBytes), peerPeak.push_back(b.peakBytes);
        ourFile.push_back(a.fileBytes), peerFile.push_back(b.fileBytes);
    }
    if (failed) state.SkipWithError("an export failed");
    state.counters["ours_s"] = median(ourSeconds);
    state.counters["matplotlib_s"] = median(peerSeconds);
    state.counters["time_ratio"] = median(ourSeconds) / median(peerSeconds);
    state.counters["ours_peak_MB"] = median(ourPeak) / 1e6;
    state.counters["matplotlib_peak_MB"] = median(peerPeak) / 1e6;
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
    state.counters["target_s"] = 60;
    state.counters["rsvg_drew"] = status == 0 ? 1 : 0;
    state.SetLabel(kind == PlotKind::line ? "line" : kind == PlotKind::step ? "step" : "scatter");
}
BENCHMARK(BM_RsvgReads1MPointSVG)
    ->Arg(static_cast<int>(PlotKind::line))
    ->Arg(static_cast<int>(PlotKind::step))
    ->Arg(static_cast<int>(PlotKind::scatter))
    ->Iterations(1)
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

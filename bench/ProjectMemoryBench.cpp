// Peak memory of opening a project in the main window, showing every graph and layout (canvas and
// inspector painted) and exporting each page as PDF, for the documents that once multiplied
// themselves or their screen images:
// - 8 graphs whose X and Y axes carry 200,000 custom ticks each (about 50 MB of tick text): the
//   renders share the document instead of copying the graphs; "peakMiB" is the rise of the
//   resident size over the whole run, "projectMiB" the size of the project file for scale;
// - a page layout of 1e308 × 1e308 cm: the canvas's screen image is no larger than the view.
// One iteration each; run under /usr/bin/time -v for the process's own peak as well.
//
// BM_Edits1e6/line, /scatter: a worksheet of 10^6 rows (LUMETRAX_EDITS_ROWS) shown as a line or
// a scatter graph in the main window, and 100 cells of its Y column typed one after another, the
// graph drawn whole after each, as a user edits with the graph in view. The resident size at rest
// after the first drawing and after the last edit's ("firstMiB", "lastMiB"; target: "ratio" at
// most 1.3: the undo history keeps the changed chunks, not a drawn copy per version) and the rise
// per edit from the 10th on ("perEditKiB", and of the heap's bytes in use "heapPerEditKiB": a
// chunk of 64 KiB and little more), then all 100
// edits undone and redone, each end checked cell by cell against the values typed ("exact" 1);
// "heapFirstMiB" and "heapLastMiB" are the heap's bytes in use at the same moments. Run each case
// alone (--benchmark_filter=BM_Edits1e6/line): the second case of a run starts from the heap the
// first left. LUMETRAX_EDITS_SHOWN=sheet shows the worksheet while typing instead, for scale.
//
// BM_Retraced1e6_EveryKind times the same road for a project of 10^6 rows in every plot kind
// (and a graph with error bars, and a page layout of several of those graphs): X = Y = row mod
// 1000, the same 1,000 points retraced over and over as repeated identical scans give them, and
// every further column (Y2, sizes, errors, the 1000 x 1000 matrix of the heat map and the 3D
// grids) of the same nature. The graphs are made through the Plot menu's road, the file is
// written once; then opening it in the main window, showing each page until its canvas shows
// the real picture (pages of many rows draw on a worker), and exporting each page to PDF, SVG,
// PNG and TIFF at 300 dpi through Export are timed step by step. Prints a table of seconds per
// page and step, with the rise of the resident size over the page's steps (MiB); counters: the
// steps' sums, total_s and peakMiB (the process's peak resident size). Meant for `taskset -c 0,1`. Environment:
// LUMETRAX_EXTREME_ROWS (default 1000000), LUMETRAX_EXTREME_KINDS (page names to keep, comma-separated; default all),
// LUMETRAX_EXTREME_KEEP (a folder that keeps the exported files), LUMETRAX_EXTREME_LAYOUT (the layout's graphs).
//
// BM_History1e6: a worksheet of 10^6 rows (LUMETRAX_HISTORY_ROWS) with X, Y, an automatic formula
// column of Y, a stored automatic normalize of Y and a column filled with one value, drawn as a
// line graph; then each operation of an afternoon in turn, each drawn whole after it: a typed cell
// of Y (the formula column and the normalize follow it), a block of 10^4 cells pasted into Y, Y
// filled with one value through Set Column Values, 100 rows inserted and 100 deleted in every
// column, and a sort of the sheet. Each counter "<operation>_MiB" is the memory one version adds to
// the undo history: the bytes of the distinct cell blocks and row lists every version of the
// history and the current document read together, after the operation less before, averaged over
// its rounds. Targets: at most 1 for every operation but the sort, at most 10 for the sort.
// "exact" 1: undoing every step gives back the first document cell for cell, redoing them the last.
//
// BM_Afternoon1e6: the same sheet and graph, then 300 mixed operations of those kinds, a new
// formula for the formula column, saves of the project, the sheet and a second graph (a scatter of
// the formula column) shown in turn, and bursts of undo and redo, each drawn. "firstMiB" is the
// resident size after the first drawing, "lastMiB" at the end, at rest; target: "ratio" at most 2.
// "rise_to_budget" is the rise between them over the undo history's memory budget ("budgetMiB"):
// at 10^7 rows (LUMETRAX_HISTORY_ROWS=10000000) at most 1. Every 25 operations the time, resident
// size and history's memory so far go to stderr, and so does any operation that took over 5 s.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/canvas/PagePicture.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/state/AppState.hpp"
#include "app/state/HistoryMemory.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"
#include "core/model/AnalysisOperation.hpp"
#include "core/model/ChunkPool.hpp"
#include "core/model/HeapPolicy.hpp"
#include "core/model/ProjectFile.hpp"
#include "tests/support/ExtremeProjects.hpp"
#include "tests/support/PeakMemory.hpp"
#include "tests/support/ViewStorm.hpp"

using namespace lumetrax;

namespace {

// The process keeps and gives back freed memory as the application does from its start: the
// resident sizes measured here are the ones a user's session has.
const bool heapPolicyApplied = (HeapPolicy::apply(), true);

// Opens the file in a fresh window, shows each page and exports it; the peak rise in bytes.
std::int64_t openShowExport(const QString& path) {
    testsupport::PeakMemory peak;
    {
        AppState state;
        MainWindow window(state, ShellServices::standard(), nullptr);
        window.show();
        QApplication::processEvents();
        state.openProject(QUrl::fromLocalFile(path));
        std::vector<SidebarItem> pages;
        for (const Graph& g : state.project().graphs) pages.emplace_back(sidebar::Graph{g.id});
        for (const FigureLayout& l : state.project().figureLayouts()) pages.emplace_back(sidebar::Layout{l.id});
        for (const SidebarItem& page : pages) {
            state.setSelection(page);
            QApplication::processEvents();
            window.repaint();
            if (const std::optional<ExportPage> exported = state.activeExportPage())
                benchmark::DoNotOptimize(GraphExporter::pdfData(*exported, state.project()));
        }
    }
    return peak.growth();
}

void measure(benchmark::State& state, const Project& project) {
    bench::ensureApplication<QApplication>();
    QTemporaryDir dir;
    const QString path = dir.filePath("project.lumetrax");
    ProjectFile::write(project, path.toStdString());
    std::int64_t grown = 0;
    for (auto _ : state) grown = openShowExport(path);
    state.counters["peakMiB"] = static_cast<double>(grown) / (1 << 20);
    state.counters["projectMiB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
}

void BM_CustomTicks200k_8Graphs(benchmark::State& state) {
    measure(state, testsupport::customTicksProject(200000, 8));
}
BENCHMARK(BM_CustomTicks200k_8Graphs)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Layout1e308cm(benchmark::State& state) {
    Project project = testsupport::customTicksProject(10, 2);
    FigureLayout& layout = project.layouts->front();
    layout.widthCM = 1e308;
    layout.heightCM = 1e308;
    measure(state, project);
}
BENCHMARK(BM_Layout1e308cm)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// 10^6 retraced rows in every kind.

struct KindPage {
    const char* name;
    PlotKind kind;
    char sheet;              // 'd' data (X, Y, Y2, Size), 'e' errors (X, Y, Error), 'm' the matrix
    std::vector<int> picks;  // the sheet's value columns chosen; empty: all of them
};

const std::vector<KindPage>& kindPages() {
    static const std::vector<KindPage> pages{
        {"line", PlotKind::line, 'd', {0}},
        {"scatter", PlotKind::scatter, 'd', {0}},
        {"lineSymbol", PlotKind::lineSymbol, 'd', {0}},
        {"column", PlotKind::column, 'd', {0}},
        {"stackedColumn", PlotKind::stackedColumn, 'd', {0, 1}},
        {"area", PlotKind::area, 'd', {0}},
        {"stick", PlotKind::stick, 'd', {0}},
        {"step", PlotKind::step, 'd', {0}},
        {"heatmap", PlotKind::heatmap, 'm', {}},
        {"box", PlotKind::box, 'd', {0}},
        {"pie", PlotKind::pie, 'd', {0}},
        {"polar", PlotKind::polar, 'd', {0}},
        {"ternary", PlotKind::ternary, 'd', {0, 1}},
        {"surface3D", PlotKind::surface3D, 'm', {}},
        {"scatter3D", PlotKind::scatter3D, 'd', {0, 1}},
        {"waterfall3D", PlotKind::waterfall3D, 'm', {}},
        {"bubble", PlotKind::bubble, 'd', {0, 2}},
        {"violin", PlotKind::violin, 'd', {0}},
        {"radar", PlotKind::radar, 'd', {0}},
        {"bar3D", PlotKind::bar3D, 'm', {}},
        {"errorBars", PlotKind::line, 'e', {0}},
    };
    return pages;
}

// The graphs of the layout page, by page name: LUMETRAX_EXTREME_LAYOUT, comma-separated, or
// line, scatter, heatmap and surface3D.
const std::vector<std::string> layoutPages = [] {
    const char* text = std::getenv("LUMETRAX_EXTREME_LAYOUT");
    std::vector<std::string> names;
    for (std::string s = text && *text ? text : "line,scatter,heatmap,surface3D"; !s.empty();) {
        const std::size_t end = std::min(s.find(','), s.size());
        names.push_back(s.substr(0, end));
        s.erase(0, std::min(end + 1, s.size()));
    }
    return names;
}();

bool pageWanted(const std::string& name) {
    const char* text = std::getenv("LUMETRAX_EXTREME_KINDS");
    if (!text || !*text) return true;
    const std::string list = std::string(",") + text + ",";
    return list.find("," + name + ",") != std::string::npos;
}

std::size_t extremeRows() {
    const char* text = std::getenv("LUMETRAX_EXTREME_ROWS");
    const double value = text ? std::atof(text) : 0;
    return value >= 2000 ? static_cast<std::size_t>(value) : 1'000'000;
}

// The project of the chosen pages, made as the Plot menu makes graphs, with its layout; `names`
// gets the pages to measure by graph or layout id.
Project retracedProject(std::size_t rows, std::map<Uuid, std::string>& names) {
    constexpr std::size_t sweep = 1000;
    auto cells = [](std::size_t n, auto value) {
        std::vector<std::optional<double>> v(n);
        for (std::size_t i = 0; i < n; ++i) v[i] = value(i % sweep);
        return Cells(std::move(v));
    };
    const Cells same = cells(rows, [](std::size_t k) { return static_cast<double>(k); });
    // Errors retraced as well: a few distinct sizes, the same each sweep.
    const Cells errors = cells(rows, [](std::size_t k) { return 5.0 + static_cast<double>(k % 10); });
    const Cells sweepCells = cells(std::min(rows, sweep), [](std::size_t k) { return static_cast<double>(k); });

    Worksheet data(Uuid::random(), "Data", "", {});
    data.appendColumn(ColumnRole::x, "X", "", same);
    const std::vector<Uuid> dataColumns{data.appendColumn(ColumnRole::y, "Y", "", same),
                                        data.appendColumn(ColumnRole::y, "Y2", "", same),
                                        data.appendColumn(ColumnRole::y, "Size", "", same)};
    Worksheet withErrors(Uuid::random(), "Errors", "", {});
    withErrors.appendColumn(ColumnRole::x, "X", "", same);
    const std::vector<Uuid> errorColumns{withErrors.appendColumn(ColumnRole::y, "Y", "", same)};
    withErrors.appendColumn(ColumnRole::yError, "Error", "", errors);
    Worksheet matrix(Uuid::random(), "Matrix", "", {});
    matrix.appendColumn(ColumnRole::x, "X", "", sweepCells);
    std::vector<Uuid> matrixColumns;
    for (std::size_t k = 0; k + sweep <= rows; k += sweep)
        matrixColumns.push_back(matrix.appendColumn(ColumnRole::y, "", "", sweepCells));

    AppState state;
    state.setPrompter(std::make_unique<bench::BenchPrompter>());
    Project project;
    project.worksheets = {data, withErrors, matrix};
    state.setProject(std::move(project));
    std::map<std::string, Uuid> graphIDs;
    for (const KindPage& page : kindPages()) {
        if (!pageWanted(page.name) && std::find(layoutPages.begin(), layoutPages.end(), page.name) == layoutPages.end())
            continue;
        const Worksheet& sheet = page.sheet == 'd' ? data : page.sheet == 'e' ? withErrors : matrix;
        const std::vector<Uuid>& columns = page.sheet == 'd'   ? dataColumns
                                           : page.sheet == 'e' ? errorColumns
                                                               : matrixColumns;
        std::vector<Uuid> chosen;
        if (page.picks.empty())
            chosen = columns;
        else
            for (int pick : page.picks) chosen.push_back(columns.at(static_cast<std::size_t>(pick)));
        const std::size_t before = state.project().graphs.size();
        state.makePlotsCore(sheet.id, chosen, page.kind, false, std::nullopt);
        if (state.project().graphs.size() != before + 1)
            throw std::runtime_error(std::string("the Plot menu made no graph of ") + page.name);
        graphIDs[page.name] = state.project().graphs.back().id;
    }
    Project made = state.project();
    std::vector<std::optional<Uuid>> panels;
    for (const std::string& name : layoutPages) panels.emplace_back(graphIDs.at(name));
    // Graphs made only for the layout are not pages of their own here.
    for (const auto& [name, id] : graphIDs)
        if (pageWanted(name)) names[id] = name;
    if (pageWanted("layout")) {
        const FigureLayout layout(Uuid::random(), "layout", 2, 2, panels, 17.8, 15, 8, PanelLabelStyle::parenLower,
                                  0.2);
        names[layout.id] = "layout";
        made.layouts = std::vector<FigureLayout>{layout};
    }
    return made;
}

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Waits until the page on show has its real picture (not the one kept while a worker draws).
void waitForPicture(MainWindow& window) {
    DetailView* detail = window.content()->detailView();
    for (;;) {
        QApplication::processEvents();
        if (GraphCanvas* canvas = detail->graphCanvas()) {
            canvas->repaint();
            if (!canvas->isDrawing() && canvas->renderCount() > 0) return;
        } else if (LayoutCanvas* canvas = detail->layoutCanvas()) {
            canvas->repaint();
            if (!canvas->isDrawing() && canvas->renderCount() > 0) return;
        } else {
            throw std::runtime_error("the page shows no canvas");
        }
        bench::waitForEvents(50);
    }
}

void BM_Retraced1e6_EveryKind(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("LUMETRAX_EXTREME_KEEP");
    const QDir out(keep.isEmpty() ? dir.path() : keep);
    if (!keep.isEmpty()) QDir().mkpath(keep);
    const QString path = dir.filePath("retraced.lumetrax");
    std::map<Uuid, std::string> pageNames;
    std::vector<std::string> names;
    {
        const Project project = retracedProject(extremeRows(), pageNames);
        ProjectFile::write(project, path.toStdString());
    }
    constexpr std::array<ExportFormat, 4> formats{ExportFormat::pdf, ExportFormat::svg, ExportFormat::png,
                                                  ExportFormat::tiff};
    constexpr std::array<const char*, 5> steps{"show", "pdf", "svg", "png", "tiff"};
    std::map<std::string, std::array<double, 5>> table;
    // The rise of the resident size over each page's steps, in MiB.
    std::map<std::string, double> risen;
    double open = 0, total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        AppState app;
        auto prompter = std::make_unique<bench::BenchPrompter>();
        bench::BenchPrompter& answers = *prompter;
        app.setPrompter(std::move(prompter));
        MainWindow window(app, ShellServices::standard(), nullptr);
        bench::showExposed(window);
        auto t0 = std::chrono::steady_clock::now();
        app.openProject(QUrl::fromLocalFile(path));
        QApplication::processEvents();
        open = seconds(t0);
        if (app.message()) throw std::runtime_error(app.message()->toStdString());
        std::vector<SidebarItem> pages;
        names.clear();
        for (const Graph& g : app.project().graphs)
            if (pageNames.count(g.id)) {
                pages.emplace_back(sidebar::Graph{g.id});
                names.push_back(pageNames.at(g.id));
            }
        for (const FigureLayout& l : app.project().figureLayouts())
            if (pageNames.count(l.id)) {
                pages.emplace_back(sidebar::Layout{l.id});
                names.push_back(pageNames.at(l.id));
            }
        for (std::size_t p = 0; p < pages.size(); ++p) {
            std::array<double, 5>& row = table[names[p]];
            const testsupport::PeakMemory peak;
            t0 = std::chrono::steady_clock::now();
            app.setSelection(pages[p]);
            waitForPicture(window);
            row[0] = seconds(t0);
            for (std::size_t f = 0; f < formats.size(); ++f) {
                const QString file = out.filePath(QString::fromStdString(names[p]) + "." +
                                                  QString::fromLatin1(fileExtension(formats[f])));
                answers.saveTarget = QUrl::fromLocalFile(file);
                t0 = std::chrono::steady_clock::now();
                app.exportGraph(formats[f], 300);
                row[f + 1] = seconds(t0);
                if (app.message() || !QFileInfo(file).exists())
                    throw std::runtime_error("export of " + names[p] + " failed");
                if (keep.isEmpty()) QFile::remove(file);
            }
            risen[names[p]] = static_cast<double>(peak.growth()) / (1 << 20);
            std::fprintf(stderr, "%-14s", names[p].c_str());
            for (double s : row) std::fprintf(stderr, " %8.2f", s);
            std::fprintf(stderr, " %8.0f\n", risen[names[p]]);
        }
        total = seconds(start);
    }
    std::printf("\n%-14s %8s %8s %8s %8s %8s %8s %8s\n", "page", "show", "pdf", "svg", "png", "tiff", "sum", "MiB");
    std::array<double, 5> sums{};
    for (const std::string& name : names) {
        const std::array<double, 5>& row = table[name];
        double sum = 0;
        std::printf("%-14s", name.c_str());
        for (std::size_t k = 0; k < row.size(); ++k) {
            std::printf(" %8.2f", row[k]);
            sum += row[k];
            sums[k] += row[k];
        }
        std::printf(" %8.2f %8.0f\n", sum, risen[name]);
    }
    std::printf("%-14s", "all pages");
    for (double s : sums) std::printf(" %8.2f", s);
    std::printf("\nopen %.2f s, total %.2f s\n\n", open, total);
    state.counters["open_s"] = open;
    for (std::size_t k = 0; k < steps.size(); ++k) state.counters[std::string(steps[k]) + "_s"] = sums[k];
    state.counters["total_s"] = total;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peakMiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["projectMiB"] = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
}
BENCHMARK(BM_Retraced1e6_EveryKind)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// 100 edits of a drawn worksheet of 10^6 rows.

// The main loop until no thread has run for `quietMs` (at most 30 s): drawings and the heap's
// upkeep done.
void restUntilQuiet(int quietMs) {
    QElapsedTimer clock;
    clock.start();
    for (int rested = 0; rested < quietMs && clock.elapsed() < 30000;) {
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        bench::waitForEvents(100);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        getrusage(RUSAGE_SELF, &after);
        const auto us = [](const rusage& u) {
            return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000L + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
        };
        rested = us(after) - us(before) < 10000 ? rested + 100 : 0;
    }
}

// Runs the main loop until the graph canvas shown has drawn a picture after `renders` and is idle;
// with `mayKeep`, also when it has drawn nothing for half a second (a change the page does not
// show, as a column the graph does not plot, keeps its picture).
void waitForRenderAfter(MainWindow& window, int renders, bool mayKeep = false) {
    DetailView* detail = window.content()->detailView();
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        QApplication::processEvents();
        GraphCanvas* canvas = detail->graphCanvas();
        if (!canvas) throw std::runtime_error("the page shows no graph canvas");
        canvas->repaint();
        if (!canvas->isDrawing() && canvas->renderCount() > renders) return;
        if (canvas->isDrawing() || canvas->renderCount() > renders) idle.restart();
        if (mayKeep && idle.elapsed() > 500) return;
        bench::waitForEvents(20);
    }
}

// Runs the main loop until the graph canvas shown, a new one or the one that drew `renders`
// pictures, has drawn after them and is idle, or has shown a picture it kept and drawn nothing for
// half a second.
void waitForNewPicture(MainWindow& window, const GraphCanvas* before, int renders) {
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        QApplication::processEvents();
        GraphCanvas* canvas = window.content()->detailView()->graphCanvas();
        if (canvas) {
            canvas->repaint();
            if (!canvas->isDrawing() && canvas->renderCount() > (canvas == before ? renders : 0)) return;
            if (canvas->isDrawing()) idle.restart();
            if (idle.elapsed() > 500 && canvas->renderCount() > 0) return;
        }
        bench::waitForEvents(20);
    }
}

// The heap's bytes in use (glibc's accounting, every arena), in MiB.
double heapInUseMiB() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
}

void BM_Edits1e6(benchmark::State& state, PlotKind kind) {
    bench::ensureApplication<QApplication>();
    const char* text = std::getenv("LUMETRAX_EDITS_ROWS");
    const std::size_t rows = text && std::atof(text) >= 10000 ? static_cast<std::size_t>(std::atof(text)) : 1'000'000;
    constexpr int edits = 100;
    // The canvas keeps the page points of the picture before for the next drawing from the second
    // drawing on: the resident size after 10 edits is the steady one the others are measured from.
    constexpr int settledAfter = 10;
    double first = 0, settled = 0, last = 0, firstHeap = 0, settledHeap = 0, lastHeap = 0;
    bool exact = true;
    for (auto _ : state) {
        std::vector<std::optional<double>> x(rows), y(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            x[i] = static_cast<double>(i);
            y[i] = std::sin(static_cast<double>(i) * 1e-3) + static_cast<double>(i % 7) * 0.01;
        }
        AppState app;
        app.setPrompter(std::make_unique<bench::BenchPrompter>());
        Worksheet sheet(Uuid::random(), "Data", "", {});
        sheet.appendColumn(ColumnRole::x, "X", "", Cells(x));
        const Uuid yID = sheet.appendColumn(ColumnRole::y, "Y", "", Cells(y));
        Project project;
        project.worksheets = {sheet};
        app.setProject(std::move(project));
        app.makePlotsCore(sheet.id, {yID}, kind, false, std::nullopt);
        const Uuid graphID = app.project().graphs.back().id;
        MainWindow window(app, ShellServices::standard(), nullptr);
        window.resize(1200, 800);
        bench::showExposed(window);
        app.setSelection(sidebar::Graph{graphID});
        waitForPicture(window);
        restUntilQuiet(1500);
        first = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
        firstHeap = heapInUseMiB();
        // For scale: the worksheet shown while typing instead of the graph.
        const bool sheetShown = qEnvironmentVariable("LUMETRAX_EDITS_SHOWN") == QLatin1String("sheet");
        if (sheetShown) {
            app.setSelection(sidebar::Worksheet{sheet.id});
            QCoreApplication::processEvents();
        }

        const std::vector<std::optional<double>> original = y;
        for (int k = 0; k < edits; ++k) {
            const std::size_t row = (static_cast<std::size_t>(k) * 104729 + 17) % rows;
            const double value = 100.0 + k * 0.25;
            y[row] = value;
            const int renders = sheetShown ? 0 : window.content()->detailView()->graphCanvas()->renderCount();
            // The grid's rows below its three header rows (name, units, comments) are the cells.
            app.editCell(sheet.id, static_cast<std::int64_t>(row) + 3, 1, QString::number(value, 'g', 17));
            // Each edit in a turn of the main loop of its own, as a user's, then drawn whole.
            QCoreApplication::processEvents();
            if (!sheetShown) waitForRenderAfter(window, renders);
            if (k + 1 == settledAfter) {
                restUntilQuiet(1500);
                settled = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
                settledHeap = heapInUseMiB();
            }
        }
        restUntilQuiet(1500);
        last = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
        lastHeap = heapInUseMiB();

        const auto holds = [&](const std::vector<std::optional<double>>& want) {
            const Worksheet* now = app.project().worksheet(sheet.id);
            const Column* column = now ? now->column(yID) : nullptr;
            if (!column || column->values.size() != want.size()) return false;
            for (std::size_t i = 0; i < want.size(); ++i)
                if (column->values[i] != want[i]) return false;
            return true;
        };
        for (int k = 0; k < edits; ++k) app.undo();
        exact = holds(original);
        for (int k = 0; k < edits; ++k) app.redo();
        exact = exact && holds(y);
    }
    state.counters["firstMiB"] = first;
    state.counters["lastMiB"] = last;
    state.counters["ratio"] = last / first;
    state.counters["perEditKiB"] = (last - settled) * 1024 / (edits - settledAfter);
    state.counters["heapPerEditKiB"] = (lastHeap - settledHeap) * 1024 / (edits - settledAfter);
    state.counters["heapFirstMiB"] = firstHeap;
    state.counters["heapLastMiB"] = lastHeap;
    state.counters["exact"] = exact ? 1 : 0;
}
BENCHMARK_CAPTURE(BM_Edits1e6, line, PlotKind::line)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Edits1e6, scatter, PlotKind::scatter)->Iterations(1)->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// A storm of view changes (tests/support/ViewStorm.hpp) at 200,000 rows (LUMETRAX_STORM_ROWS):
// 20 rounds of selecting each page, zooming or turning it and resizing the window, with no edit
// of the data; every step shown to its end, or with "quick" 1 each step 0.1 s after the one
// before, whatever the canvas shows. Each round ends with the picture shown and the process at
// rest for 1.5 s (the drawings left behind done). Target: the resident size after round 20 within
// 10% of that after round 5. Prints, per round, the resident size, the heap's bytes in use and
// the bytes its arenas hold free (glibc's accounting, every arena; pages already given back
// included); counters "rss5MiB", "rss20MiB" and "ratio". "undoFilled" 1 fills the undo history to
// its bound first, so that its growth over the first rounds is counted out. Run each case alone
// (--benchmark_filter=ViewStorm200k/quick:1/undoFilled:0): the second case of a run starts from the heap the
// first left.

// The processor time of the whole process, every thread's.
double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

void BM_ViewStorm200k(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const char* text = std::getenv("LUMETRAX_STORM_ROWS");
    const std::size_t rows = text && std::atof(text) >= 1000 ? static_cast<std::size_t>(std::atof(text)) : 200'000;
    constexpr int rounds = 20;
    std::array<double, rounds + 1> rss{};
    for (auto _ : state) {
        AppState app;
        app.setPrompter(std::make_unique<bench::BenchPrompter>());
        MainWindow window(app, ShellServices::standard(), nullptr);
        window.resize(1000, 700);
        bench::showExposed(window);
        const testsupport::ViewStorm storm = testsupport::ViewStorm::make(app, rows);
        const bool quick = state.range(0) != 0;
        // With "undoFilled" 1 the undo history is at its bound before round 1, as the canvas test
        // has it: its 100 steps otherwise fill up over the first 13 rounds, bounded but counted.
        if (state.range(1) != 0) storm.fillUndoHistory(app);
        // What the application's own loop does between events: views replaced by a step go.
        const auto deleteReplaced = [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); };
        // The main loop for `ms`, whatever the canvas shows.
        const auto runFor = [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                bench::waitForEvents(std::max<int>(1, ms - static_cast<int>(clock.elapsed())));
                deleteReplaced();
            }
        };
        const auto settle = [&] {
            if (quick) {
                runFor(100);
                return;
            }
            waitForPicture(window);
            deleteReplaced();
        };
        rss[0] = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
        for (int k = 1; k <= rounds; ++k) {
            storm.round(app, window, k, settle);
            // The drawings left behind end, and the process rests, before the measure.
            waitForPicture(window);
            for (int rested = 0; rested < 1500;) {
                const double before = processorSeconds();
                runFor(250);
                rested = processorSeconds() - before < 0.025 ? rested + 250 : 0;
            }
            rss[k] = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
            const struct mallinfo2 heap = mallinfo2();
            std::fprintf(stderr, "round %2d  rss %7.1f MiB  heap in use %7.1f MiB  free in arenas %7.1f MiB\n", k,
                         rss[k], static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20),
                         static_cast<double>(heap.fordblks) / (1 << 20));
        }
    }
    state.counters["rss0MiB"] = rss[0];
    state.counters["rss5MiB"] = rss[5];
    state.counters["rss20MiB"] = rss[rounds];
    state.counters["ratio"] = rss[rounds] / rss[5];
}
BENCHMARK(BM_ViewStorm200k)
    ->ArgNames({"quick", "undoFilled"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// ---------------------------------------------------------------------------------------------
// The undo history's memory per operation at 10^6 rows.

// The bytes of the distinct cell blocks and row lists the documents read together.
std::size_t heldBytes(const std::vector<const Project*>& projects) {
    std::set<const void*> seen;
    std::size_t bytes = 0;
    const auto visit = [&](const void* block, std::size_t size) {
        if (seen.insert(block).second) bytes += size;
    };
    for (const Project* project : projects)
        for (const Worksheet& sheet : project->worksheets)
            for (const Column& column : sheet.columns) {
                column.values.forEachBlock(visit);
                if (column.texts) column.texts->forEachBlock(visit);
            }
    return bytes;
}

// The distinct blocks the undo history and the document read, by size: chunks of cells (up to
// 64 KiB), row lists and whole columns, for the afternoon's report of what its memory holds.
std::string historyBlockSizes(const AppState& app) {
    std::vector<const Project*> projects{&app.project()};
    for (const UndoSnapshot& s : app.history().undoStack()) projects.push_back(&s.project);
    for (const UndoSnapshot& s : app.history().redoStack()) projects.push_back(&s.project);
    std::set<const void*> seen;
    constexpr std::array<double, 5> limits{64 << 10, 1 << 20, 5 << 20, 9 << 20, 1e300};
    std::array<double, 5> bytes{}, counts{};
    const auto visit = [&](const void* block, std::size_t size) {
        if (!seen.insert(block).second) return;
        std::size_t b = 0;
        while (static_cast<double>(size) > limits[b]) ++b;
        bytes[b] += static_cast<double>(size);
        ++counts[b];
    };
    for (const Project* project : projects)
        for (const Worksheet& sheet : project->worksheets)
            for (const Column& column : sheet.columns) {
                column.values.forEachBlock(visit);
                if (column.texts) column.texts->forEachBlock(visit);
            }
    char text[256];
    std::snprintf(text, sizeof text, "<=64K %.0f: %.1f MiB, <=1M %.0f: %.1f, <=5M %.0f: %.1f, <=9M %.0f: %.1f, more %.0f: %.1f",
                  counts[0], bytes[0] / (1 << 20), counts[1], bytes[1] / (1 << 20), counts[2], bytes[2] / (1 << 20),
                  counts[3], bytes[3] / (1 << 20), counts[4], bytes[4] / (1 << 20));
    return text;
}

std::size_t historyBytes(const AppState& app) {
    std::vector<const Project*> projects{&app.project()};
    for (const UndoSnapshot& s : app.history().undoStack()) projects.push_back(&s.project);
    for (const UndoSnapshot& s : app.history().redoStack()) projects.push_back(&s.project);
    return heldBytes(projects);
}

// The afternoon's sheet in a shown window: X, Y, F = Y*2 (automatic), N the stored normalize of Y,
// C filled with one value; a line graph of Y.
struct AfternoonSheet {
    std::size_t rows;
    AppState app;
    std::unique_ptr<MainWindow> window;
    Uuid sheetID, xID, yID, fID, constantID;
    std::vector<SidebarItem> pages;  // the line graph of Y, the sheet, a scatter of F
    std::size_t pageShown = 0;
    int formulas = 0;
    QTemporaryDir folder;
    bench::BenchPrompter* prompter = nullptr;
    std::mt19937_64 rng{7};

    explicit AfternoonSheet(std::size_t n) : rows(n) {
        auto answers = std::make_unique<bench::BenchPrompter>();
        prompter = answers.get();
        prompter->saveTarget = QUrl::fromLocalFile(folder.filePath(QStringLiteral("afternoon.lumetrax")));
        app.setPrompter(std::move(answers));
        std::vector<std::optional<double>> x(rows), y(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            x[i] = static_cast<double>(i);
            y[i] = std::sin(static_cast<double>(i) * 1e-3) + static_cast<double>(i % 7) * 0.01;
        }
        Worksheet sheet(Uuid::random(), "Data", "", {});
        xID = sheet.appendColumn(ColumnRole::x, "X", "", Cells(std::move(x)));
        yID = sheet.appendColumn(ColumnRole::y, "Y", "", Cells(std::move(y)));
        fID = sheet.appendColumn(ColumnRole::y, "F", "", Cells());
        sheet.columns.back().formula = "=B*2";
        const Uuid nID = sheet.appendColumn(ColumnRole::y, "N", "", Cells());
        constantID = sheet.appendColumn(ColumnRole::y, "C", "", Cells::filled(rows, 1.0));
        sheetID = sheet.id;
        Project project;
        project.worksheets = {sheet};
        project.operations = std::vector<AnalysisOperation>{
            AnalysisOperation(Uuid::random(), AnalysisOp::normalize, AnalysisSource(sheetID, xID, yID), {}, sheetID,
                              {nID}, true)};
        app.setProject(std::move(project));
        // The formula column and the normalize computed once, as after the first edit of Y.
        app.setColumnValues(sheetID, fID, QStringLiteral("=B*2"), QString(), QString(), ColumnRole::y, true);
        app.makePlotsCore(sheetID, {yID}, PlotKind::line, false, std::nullopt);
        const Uuid graphID = app.project().graphs.back().id;
        app.makePlotsCore(sheetID, {fID}, PlotKind::scatter, false, std::nullopt);
        pages = {sidebar::Graph{graphID}, sidebar::Worksheet{sheetID}, sidebar::Graph{app.project().graphs.back().id}};
        window = std::make_unique<MainWindow>(app, ShellServices::standard(), nullptr);
        window->resize(1200, 800);
        bench::showExposed(*window);
        app.setSelection(sidebar::Graph{graphID});
        waitForPicture(*window);
    }

    std::size_t row() { return static_cast<std::size_t>(rng() % rows); }
    // A value within Y's range, as a correction typed into a measurement is: the normalized
    // column's extremes, and with them its other cells, stay.
    double value() { return static_cast<double>(rng() % 1000) * 0.001 - 0.5; }
    const Worksheet& sheet() const { return *app.project().worksheet(sheetID); }

    // Every column of the sheet edited alike, as one write.
    template <class Edit>
    void everyColumn(Edit edit) {
        app.updateProject([&](Project& p) {
            Worksheet& s = p.worksheets[*p.worksheetIndex(sheetID)];
            for (Column& c : s.columns) {
                edit(c.values);
                if (c.texts) edit(*c.texts);
            }
        });
    }

    void run(const std::string& op) {
        const GraphCanvas* shown = window->content()->detailView()->graphCanvas();
        const int renders = shown->renderCount();
        if (op == "edit") {
            // The grid's rows below its three header rows (name, units, comments) are the cells.
            app.editCell(sheetID, static_cast<std::int64_t>(row()) + 3, 1,
                         QString::number(value(), 'g', 17));
        } else if (op == "paste") {
            // A block of 10^4 cells written into Y as a script's setCol writes a column.
            const std::size_t at = row() % (rows - 10000);
            std::vector<std::optional<double>> cells = sheet().column(yID)->values.vector();
            for (std::size_t i = at; i < at + 10000; ++i) cells[i] = value();
            app.updateProject([&](Project& p) {
                Worksheet& s = p.worksheets[*p.worksheetIndex(sheetID)];
                Column& c = s.columns[*s.columnIndex(yID)];
                c.values = Cells::reusing(c.values, std::move(cells));
            });
        } else if (op == "fill") {
            app.setColumnValues(sheetID, constantID, QString::number(static_cast<double>(rng() % 100)), QString(),
                                QString(), ColumnRole::y, false);
        } else if (op == "insert") {
            const std::size_t at = row();
            everyColumn([&](auto& cells) { cells.insert(std::min(at, cells.size()), 100); });
        } else if (op == "delete") {
            const std::size_t at = row();
            everyColumn([&](auto& cells) { cells.erase(at, 100); });
        } else if (op == "sort") {
            app.sortWorksheet(sheetID, rng() % 2 ? yID : xID, rng() % 2 == 0);
        } else if (op == "formula") {
            // A new formula (never the one F has, which would change nothing): every cell of F changes.
            QString formula;
            do formula = QStringLiteral("=B*%1").arg(2 + (++formulas % 3));
            while (sheet().column(fID)->formula == formula.toStdString());
            app.setColumnValues(sheetID, fID, formula, QString(), QString(), ColumnRole::y, true);
        } else if (op == "save") {
            app.saveProject(false);
            if (app.message()) throw std::runtime_error("the afternoon's save failed");
            return;
        } else if (op == "page") {
            // The next page in turn; the sheet is passed through on the way to a graph.
            pageShown = (pageShown + 1) % pages.size();
            app.setSelection(pages[pageShown]);
            if (std::holds_alternative<sidebar::Worksheet>(pages[pageShown])) {
                QCoreApplication::processEvents();
                bench::waitForEvents(50);
                pageShown = (pageShown + 1) % pages.size();
                app.setSelection(pages[pageShown]);
            }
            waitForNewPicture(*window, shown, renders);
            return;
        } else if (op == "undo") {
            app.undo();
        } else if (op == "redo") {
            app.redo();
        }
        QCoreApplication::processEvents();
        waitForRenderAfter(*window, renders, true);
    }
};

std::size_t historyRows() {
    const char* text = std::getenv("LUMETRAX_HISTORY_ROWS");
    return text && std::atof(text) >= 20000 ? static_cast<std::size_t>(std::atof(text)) : 1'000'000;
}

// Every column of every worksheet the same, cell for cell.
bool sameCells(const Project& a, const Project& b) {
    if (a.worksheets.size() != b.worksheets.size()) return false;
    for (std::size_t s = 0; s < a.worksheets.size(); ++s) {
        const auto& x = a.worksheets[s].columns;
        const auto& y = b.worksheets[s].columns;
        if (x.size() != y.size()) return false;
        for (std::size_t c = 0; c < x.size(); ++c)
            if (!(x[c].values == y[c].values) || x[c].texts != y[c].texts) return false;
    }
    return true;
}

void BM_History1e6(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const std::vector<std::string> ops{"edit", "paste", "fill", "insert", "delete", "sort"};
    constexpr int rounds = 4;
    std::map<std::string, double> perVersion;
    bool exact = true;
    for (auto _ : state) {
        AfternoonSheet a(historyRows());
        const Project first = a.app.project();
        const std::size_t startDepth = a.app.history().undoStack().size();
        for (const std::string& op : ops) {
            double sum = 0;
            for (int k = 0; k < rounds; ++k) {
                const std::size_t before = historyBytes(a.app);
                a.run(op);
                sum += static_cast<double>(historyBytes(a.app)) - static_cast<double>(before);
            }
            perVersion[op] = sum / rounds / (1 << 20);
            std::fprintf(stderr, "%-8s %8.3f MiB per version\n", op.c_str(), perVersion[op]);
        }
        const Project last = a.app.project();
        while (a.app.history().undoStack().size() > startDepth) a.app.undo();
        exact = sameCells(a.app.project(), first);
        while (a.app.history().canRedo()) a.app.redo();
        exact = exact && sameCells(a.app.project(), last);
    }
    for (const auto& [op, mib] : perVersion) state.counters[op + "_MiB"] = mib;
    state.counters["exact"] = exact ? 1 : 0;
}
BENCHMARK(BM_History1e6)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Afternoon1e6(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    const std::vector<std::string> ops{"edit",   "edit",   "paste", "formula", "fill", "page",
                                       "insert", "delete", "sort",  "edit",    "save", "page"};
    double first = 0, last = 0, held = 0;
    for (auto _ : state) {
        AfternoonSheet a(historyRows());
        restUntilQuiet(1500);
        first = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
        QElapsedTimer clock;
        clock.start();
        for (int k = 0; k < 300; ++k) {
            // Progress, so that a run that takes long shows where it spends its time and memory.
            if (k % 25 == 0)
                std::fprintf(stderr,
                             "afternoon op %3d  %7.1f s  %8.1f MiB resident  %8.1f MiB history  %8.1f MiB heap  "
                             "%8.1f MiB free  %5zu pool slabs  %zu steps  blocks %s\n",
                             k, static_cast<double>(clock.elapsed()) / 1000,
                             static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20),
                             static_cast<double>(historyBytes(a.app)) / (1 << 20), heapInUseMiB(),
                             static_cast<double>(HeapPolicy::freeBytes()) / (1 << 20), ChunkPool::usage().slabs,
                             a.app.history().undoStack().size(), historyBlockSizes(a.app).c_str());
            if (k % 25 == 24) {
                // A burst of undo and redo.
                for (int u = 0; u < 5; ++u) a.run("undo");
                for (int u = 0; u < 3; ++u) a.run("redo");
                continue;
            }
            const qint64 started = clock.elapsed();
            a.run(ops[static_cast<std::size_t>(k) % ops.size()]);
            if (clock.elapsed() - started > 5000)
                std::fprintf(stderr, "afternoon op %3d (%s) took %.1f s\n", k,
                             ops[static_cast<std::size_t>(k) % ops.size()].c_str(),
                             static_cast<double>(clock.elapsed() - started) / 1000);
        }
        restUntilQuiet(1500);
        last = static_cast<double>(testsupport::ViewStorm::residentBytes()) / (1 << 20);
        held = static_cast<double>(historyBytes(a.app)) / (1 << 20);
    }
    const double budget = static_cast<double>(HistoryMemory::defaultBudget()) / (1 << 20);
    state.counters["firstMiB"] = first;
    state.counters["lastMiB"] = last;
    state.counters["historyMiB"] = held;
    state.counters["budgetMiB"] = budget;
    state.counters["ratio"] = last / first;
    state.counters["rise_to_budget"] = (last - first) / budget;
}
BENCHMARK(BM_Afternoon1e6)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

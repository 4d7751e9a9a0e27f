// Plot making on worksheets of 10^6 rows.
//
// BM_MakePlotsCore: makePlotsCore of 10 Y columns into a new graph, through AppState with its
// change handling (undo record, filing into the active folder, recalculation check). Targets:
// under 5 ms per call ("large_ms", median) and under 2x the same call on a 10-row worksheet
// measured in the same run ("ratio", median over median): plot making must not walk the cells.
// Each call happens in its own turn of the event loop and is undone untimed afterwards, so every
// call sees the same document.
//
// BM_PlotThroughWindow: a line, a bubble and a radar plot of an ordinary noisy table (X rising,
// Y noisy, a noisy third column) imported from a CSV file, made as a user makes them: the
// worksheet selected in the main window (1280 x 800, offscreen), the kind chosen from the Plot
// menu, the columns ticked in the set-up sheet (the line: Y alone; the bubble: Y and its sizes;
// the radar: both, as the sheet preselects them) and "Plot" clicked. Timed from the click until
// the detail area's canvas shows the graph's first picture (drawn on a worker, as the window
// draws large pages). The kinds are interleaved in rounds (LUMETRAX_WINDOW_ROUNDS, default 3);
// each plot is undone untimed before the next. Counters: the medians line_s, bubble_s, radar_s,
// their ratios to the line (target: bubble_ratio and radar_ratio under 3) and <kind>_command_ms,
// the part of the time the click itself keeps the window's thread (making the graph, the undo
// step, routing the detail area and the inspector) and <kind>_cpu_s, the processor time of all
// the threads from the click to the picture (on a shared machine the seconds wait for processors
// too, most for the kinds that draw on several threads).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "app/canvas/GraphCanvas.hpp"
#include "app/dialogs/analysis/PlotSetupView.hpp"
#include "app/menus/MenuTitle.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/RequestPresenter.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "core/model/HeapPolicy.hpp"

using namespace lumetrax;

namespace {

// The heap keeps freed memory as the application's start sets it, before any thread allocates.
[[maybe_unused]] const bool heapPolicyApplied = (HeapPolicy::apply(), true);

constexpr int yColumnCount = 10;

// A state holding one worksheet (an X column and ten Y columns of `rows` numbers, with units so
// that the titles are worked out) inside an active folder.
struct Bench {
    AppState state;
    Uuid sheetID;
    std::vector<Uuid> yIDs;

    explicit Bench(std::size_t rows) {
        Project project;
        ProjectFolder folder{Uuid::random(), "Runs", std::nullopt};
        project.folders = std::vector<ProjectFolder>{folder};
        Worksheet sheet(Uuid::random(), "Data", "", {});
        for (int c = 0; c <= yColumnCount; ++c) {
            std::vector<std::optional<double>> cells(rows);
            for (std::size_t r = 0; r < rows; ++r) cells[r] = 0.5 * static_cast<double>(r) + c;
            const Uuid id = sheet.appendColumn(c == 0 ? ColumnRole::x : ColumnRole::y,
                                               c == 0 ? "Wavenumber" : "Abs " + std::to_string(c),
                                               c == 0 ? "cm-1" : "a.u.", Cells(std::move(cells)));
            if (c > 0) yIDs.push_back(id);
        }
        sheet.folderID = folder.id;
        sheetID = sheet.id;
        project.worksheets.push_back(std::move(sheet));
        state.setProject(std::move(project));
        state.setActiveFolderID(folder.id);
        QCoreApplication::processEvents();
    }

    // One timed call, then (untimed) the turn ends and the graph is undone.
    double call() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        state.makePlotsCore(sheetID, yIDs, PlotKind::lineSymbol, false, std::nullopt);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (state.project().graphs.size() != 1) std::abort();
        QCoreApplication::processEvents();
        state.undo();
        QCoreApplication::processEvents();
        return seconds;
    }
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_MakePlotsCore(benchmark::State& state) {
    bench::ensureApplication<QApplication>();
    Bench large(1'000'000);
    Bench small(10);
    std::vector<double> largeTimes, smallTimes;
    for (auto _ : state) {
        const double seconds = large.call();
        largeTimes.push_back(seconds);
        smallTimes.push_back(small.call());
        state.SetIterationTime(seconds);
    }
    const double largeMedian = median(largeTimes);
    const double smallMedian = median(smallTimes);
    state.counters["large_ms"] = largeMedian * 1e3;
    state.counters["small_ms"] = smallMedian * 1e3;
    state.counters["ratio"] = largeMedian / smallMedian;
}
BENCHMARK(BM_MakePlotsCore)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------------------------
// Through the main window.

constexpr std::size_t windowRows = 1'000'000;

// X = i / 1000, Y = 5 + 2 sin(2 pi X / 1000) + N(0, 0.3), third column 1 + N(0, 0.3), written as
// a spreadsheet program writes them, with a header row.
QString writeTable(const QTemporaryDir& folder) {
    const QString path = folder.filePath(QStringLiteral("noisy.csv"));
    std::ofstream out(path.toStdString());
    std::mt19937 engine(7);
    std::normal_distribution<double> noise(0, 0.3);
    out << "X,Y,Size\n";
    char line[96];
    for (std::size_t i = 0; i < windowRows; ++i) {
        const double x = static_cast<double>(i) * 1e-3;
        const double y = 5 + 2 * std::sin(x * 0.006283185307179587) + noise(engine);
        const double size = 1 + noise(engine);
        std::snprintf(line, sizeof line, "%.3f,%.6g,%.6g\n", x, y, size);
        out << line;
    }
    return path;
}

QAction* menuItem(const QMenuBar* bar, const QStringList& path) {
    QList<QAction*> items = bar->actions();
    QAction* found = nullptr;
    for (const QString& key : path) {
        found = nullptr;
        for (QAction* item : items)
            if (MenuTitle::englishKey(item) == key) found = item;
        if (!found) return nullptr;
        items = found->menu() ? found->menu()->actions() : QList<QAction*>{};
    }
    return found;
}

double processCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct WindowCase {
    const char* name;
    const char* menuTitle;
    PlotKind kind;
    std::vector<int> columns;  // of the worksheet's Y columns, those left ticked
};

const std::vector<WindowCase>& windowCases() {
    static const std::vector<WindowCase> cases{
        {"line", "Line", PlotKind::line, {0}},
        {"bubble", "Bubble", PlotKind::bubble, {0, 1}},
        {"radar", "Radar (Spider)", PlotKind::radar, {0, 1}},
    };
    return cases;
}

struct Window {
    QTemporaryDir folder;
    AppState state;
    MainWindow window;
    Uuid sheetID;
    std::vector<Uuid> yIDs;

    Window() : window(state, ShellServices::standard(), nullptr) {
        const std::vector<Uuid> added = state.importFiles({QUrl::fromLocalFile(writeTable(folder))}, false);
        if (added.size() != 1) std::abort();
        sheetID = added.front();
        for (const Column& column : state.project().worksheet(sheetID)->columns)
            if (column.role == ColumnRole::y) yIDs.push_back(column.id);
        if (yIDs.size() != 2) std::abort();
        window.show();
        bench::showExposed(window);
        toWorksheet();
    }

    void toWorksheet() {
        state.setSelection(sidebar::Worksheet{sheetID});
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    struct Timed {
        double seconds = 0;  // from "Plot" to the first picture of the new graph on the canvas
        double command = 0;  // of which the click's own work on the window's thread
        double cpu = 0;      // the processor time of all the process's threads meanwhile
    };
    Timed plot(const WindowCase& c) {
        QAction* item = menuItem(window.menuBar(), {QStringLiteral("Plot"), QString::fromLatin1(c.menuTitle)});
        if (!item) std::abort();
        item->trigger();
        PlotSetupView* sheet = nullptr;
        for (int i = 0; i < 1000 && !sheet; ++i) {
            QApplication::processEvents();
            sheet = qobject_cast<PlotSetupView*>(window.content()->presenter()->currentDialog());
        }
        if (!sheet) std::abort();
        for (std::size_t k = 0; k < yIDs.size(); ++k) {
            QCheckBox* toggle = sheet->columnToggle(yIDs[k]);
            const bool wanted = std::find(c.columns.begin(), c.columns.end(), static_cast<int>(k)) != c.columns.end();
            if (!toggle) std::abort();
            if (toggle->isChecked() != wanted) toggle->click();
        }
        QApplication::processEvents();
        const std::size_t graphsBefore = state.project().graphs.size();
        const double cpu0 = processCPUSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        sheet->confirmButton()->click();
        const double command = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (state.project().graphs.size() != graphsBefore + 1) std::abort();
        const Uuid graphID = state.project().graphs.back().id;
        GraphCanvas* canvas = nullptr;
        for (;;) {
            canvas = window.content()->detailView()->graphCanvas();
            if (canvas && canvas->view().graph.id == graphID && canvas->renderCount() > 0 && !canvas->isDrawing())
                break;
            // A page that never arrives is a failure, not a wait without end.
            if (std::chrono::steady_clock::now() - t0 > std::chrono::minutes(5)) std::abort();
            bench::waitForEvents(100);
        }
        canvas->repaint();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = processCPUSeconds() - cpu0;
        state.undo();
        toWorksheet();
        return {seconds, command, cpu};
    }
};

int windowRounds() {
    const char* text = std::getenv("LUMETRAX_WINDOW_ROUNDS");
    const int rounds = text ? std::atoi(text) : 0;
    return rounds > 0 ? rounds : 3;
}

void BM_PlotThroughWindow(benchmark::State& st) {
    bench::ensureApplication<QApplication>();
    Window w;
    // A first plot of each kind warms fonts and drawing up, as the window's earlier work has.
    for (const WindowCase& c : windowCases()) w.plot(c);
    std::map<std::string, std::vector<double>> times, commands, cpus;
    for (auto _ : st) {
        double total = 0;
        for (int r = 0; r < windowRounds(); ++r)
            for (const WindowCase& c : windowCases()) {
                const Window::Timed t = w.plot(c);
                times[c.name].push_back(t.seconds);
                commands[c.name].push_back(t.command);
                cpus[c.name].push_back(t.cpu);
                total += t.seconds;
            }
        st.SetIterationTime(total);
    }
    const double line = median(times["line"]);
    for (const WindowCase& c : windowCases()) {
        const std::string name = c.name;
        const double m = median(times[name]);
        st.counters[name + "_s"] = m;
        st.counters[name + "_command_ms"] = median(commands[name]) * 1e3;
        st.counters[name + "_cpu_s"] = median(cpus[name]);
        if (name != "line") st.counters[name + "_ratio"] = m / line;
    }
}
BENCHMARK(BM_PlotThroughWindow)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

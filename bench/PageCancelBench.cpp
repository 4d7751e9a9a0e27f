// What a page nobody waits for still costs, for every page kind at 10^6 rows (default; a steady
// noisy series, as bench/PlotKindsBench.cpp makes it), in the main window as the user meets it
// (offscreen, 1200 × 800, the page drawn on a worker as the detail area draws it):
// - "left": the page is selected, and some time into its drawing (the case's second part, in
//   seconds: 0.05, 0.15, 0.5 and 1.5, or LUMETRAX_CANCEL_AT, comma-separated) another, small graph
//   is; counted is the processor time of every thread but the main one from then until the
//   process is quiet again ("left_cpu_s", target: at most 0.3 s) and how long that took ("free_s");
// - "quit": the page is selected again and as long into its drawing the program quits as the menu's
//   Quit does (the windows close, the state goes, the application object goes and with it what it
//   waits for), and the process ends: "quit_s" runs from the quit to the process's end, as the
//   parent sees it (target: at most 0.5 s).
// "draw_s" is the time the page takes to draw whole when left alone, for scale (measured in the
// case of the first time only): a page drawn within the time it is left at has nothing left to
// stop.
//
// "BM_PageLeftUnordered" does the same for the kinds drawn from the data and errors sheets after
// those are sorted by a column of random values, as Data ▸ Sort and Filter… sorts them: X then
// goes back and forth at every row (a dashed line's dashes cross the whole plot).
//
// Each case runs in a child process of its own, forked before the child makes its application
// object, and is killed at LUMETRAX_CANCEL_LIMIT seconds (default 120); a case over the limit is
// reported with the limit. Environment: LUMETRAX_CANCEL_ROWS (default 1000000),
// LUMETRAX_CANCEL_KINDS (comma-separated names; default all), LUMETRAX_CANCEL_SKIP_WHOLE.
//
// Pages: the 2D kinds (line, scatter, lineSymbol, step, stick, area, column, stackedColumn,
// errorBars, bubble, box, violin, heatmap, contour), dashed (a dashed line), hollow (hollow
// translucent marks), boxPoints (boxes of three columns with their 3 × 10^6 points shown), the
// special kinds (pie, polar, radar, ternary), the 3D kinds (scatter3D, surface3D, waterfall3D,
// bar3D), layout (a 2 × 2 page of the line, hollow, heat map and 3D scatter graphs) and layoutBox
// (the same with the boxPoints graph for the hollow one).
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/ShellServices.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"

using namespace lumetrax;

namespace {

using Clock = std::chrono::steady_clock;

std::size_t rowCount() {
    const char* text = std::getenv("LUMETRAX_CANCEL_ROWS");
    const double value = text ? std::atof(text) : 0;
    return value >= 2000 ? static_cast<std::size_t>(value) : 1'000'000;
}

double limitSeconds() {
    const char* text = std::getenv("LUMETRAX_CANCEL_LIMIT");
    const double value = text ? std::atof(text) : 0;
    return value > 0 ? value : 120;
}

// LUMETRAX_CANCEL_SKIP_WHOLE=1 leaves out the whole drawing (draw_s 0), as when profiling what a
// page left costs.
bool skipWhole() {
    const char* text = std::getenv("LUMETRAX_CANCEL_SKIP_WHOLE");
    return text && std::string(text) == "1";
}

bool wanted(const std::string& name) {
    const char* text = std::getenv("LUMETRAX_CANCEL_KINDS");
    if (!text || !*text) return true;
    return (std::string(",") + text + ",").find("," + name + ",") != std::string::npos;
}

// LUMETRAX_CANCEL_LEAVE=sheet leaves the page for the worksheet of its data instead of the small graph.
bool leaveForSheet() {
    const char* text = std::getenv("LUMETRAX_CANCEL_LEAVE");
    return text && std::string(text) == "sheet";
}

// ---------------------------------------------------------------------------------------------
// The data: x_i = i · 1000 / n, y = 5 + 2 sin(2π x / 1000) + N(0, 0.3); a second series U(1, 3),
// sizes U(0.5, 2), errors U(0.1, 0.3); a matrix of 1,000 rows and n / 1,000 columns of the series.

Cells cells(std::vector<double> values) {
    return Cells(std::vector<std::optional<double>>(values.begin(), values.end()));
}

std::vector<double> uniform(std::size_t n, unsigned seed, double a, double b) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> u(a, b);
    std::vector<double> v(n);
    for (double& value : v) value = u(engine);
    return v;
}

struct Source {
    Worksheet data, errors, matrix;
    std::vector<Uuid> dataColumns;  // Y, Y2, Size
    Uuid errorsY;
    std::vector<Uuid> matrixColumns;
};

Source makeSource(std::size_t n) {
    std::vector<double> x(n), y(n);
    std::mt19937 engine(11);
    std::normal_distribution<double> noise(0, 0.3);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<double>(i) * (1000.0 / static_cast<double>(n));
        y[i] = 5 + 2 * std::sin(x[i] * 0.006283185307179587) + noise(engine);
    }
    Source s;
    s.data = Worksheet(Uuid::random(), "Data", "", {});
    s.data.appendColumn(ColumnRole::x, "X", "", cells(x));
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Y", "", cells(y)));
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Y2", "", cells(uniform(n, 14, 1, 3))));
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Size", "", cells(uniform(n, 13, 0.5, 2))));
    s.errors = Worksheet(Uuid::random(), "Errors", "", {});
    s.errors.appendColumn(ColumnRole::x, "X", "", cells(x));
    s.errorsY = s.errors.appendColumn(ColumnRole::y, "Y", "", cells(y));
    s.errors.appendColumn(ColumnRole::yError, "Error", "", cells(uniform(n, 12, 0.1, 0.3)));
    s.matrix = Worksheet(Uuid::random(), "Matrix", "", {});
    constexpr std::size_t sweep = 1000;
    s.matrix.appendColumn(ColumnRole::x, "X", "", cells(std::vector<double>(x.begin(), x.begin() + sweep)));
    for (std::size_t k = 0; k + sweep <= n; k += sweep)
        s.matrixColumns.push_back(
            s.matrix.appendColumn(ColumnRole::y, "", "",
                                  cells(std::vector<double>(y.begin() + static_cast<std::ptrdiff_t>(k),
                                                            y.begin() + static_cast<std::ptrdiff_t>(k + sweep)))));
    return s;
}

// ---------------------------------------------------------------------------------------------
// The pages.

enum class SheetUse { data, errors, matrix };

struct Kind {
    const char* name;
    PlotKind kind;
    SheetUse sheet;
    std::vector<int> picks;  // the sheet's value columns; empty: all
    void (*style)(PlotSpec&) = nullptr;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> list{
        {"line", PlotKind::line, SheetUse::data, {0}},
        {"dashed", PlotKind::line, SheetUse::data, {0}, [](PlotSpec& p) { p.lineStyle = LineStyle::dash; }},
        {"scatter", PlotKind::scatter, SheetUse::data, {0}},
        {"hollow",
         PlotKind::scatter,
         SheetUse::data,
         {0},
         [](PlotSpec& p) {
             p.symbolFilled = false;
             p.color.a = 0.3;
         }},
        {"lineSymbol", PlotKind::lineSymbol, SheetUse::data, {0}},
        {"step", PlotKind::step, SheetUse::data, {0}},
        {"stick", PlotKind::stick, SheetUse::data, {0}},
        {"area", PlotKind::area, SheetUse::data, {0}},
        {"column", PlotKind::column, SheetUse::data, {0}},
        {"stackedColumn", PlotKind::stackedColumn, SheetUse::data, {0, 1}},
        {"errorBars", PlotKind::line, SheetUse::errors, {0}},
        {"bubble", PlotKind::bubble, SheetUse::data, {0, 2}},
        {"box", PlotKind::box, SheetUse::data, {0}},
        {"boxPoints", PlotKind::box, SheetUse::data, {0, 1, 2}, [](PlotSpec& p) { p.showPoints = true; }},
        {"violin", PlotKind::violin, SheetUse::data, {0}},
        {"heatmap", PlotKind::heatmap, SheetUse::matrix, {}},
        {"contour", PlotKind::heatmap, SheetUse::matrix, {}, [](PlotSpec& p) { p.contourLevels = 10; }},
        {"pie", PlotKind::pie, SheetUse::data, {0}},
        {"polar", PlotKind::polar, SheetUse::data, {0}},
        {"radar", PlotKind::radar, SheetUse::data, {0}},
        {"ternary", PlotKind::ternary, SheetUse::data, {0, 1}},
        {"scatter3D", PlotKind::scatter3D, SheetUse::data, {0, 1}},
        {"surface3D", PlotKind::surface3D, SheetUse::matrix, {}},
        {"waterfall3D", PlotKind::waterfall3D, SheetUse::matrix, {}},
        {"bar3D", PlotKind::bar3D, SheetUse::matrix, {}},
    };
    return list;
}

const Kind& kindNamed(const std::string& name) {
    for (const Kind& k : kinds())
        if (name == k.name) return k;
    throw std::runtime_error("no page kind " + name);
}

// Makes the kind's graph in `state` as the Plot menu does; its id.
Uuid makeGraph(AppState& state, const Source& s, const Kind& k) {
    const Worksheet& sheet = k.sheet == SheetUse::data ? s.data : k.sheet == SheetUse::errors ? s.errors : s.matrix;
    std::vector<Uuid> chosen;
    if (k.sheet == SheetUse::matrix)
        chosen = s.matrixColumns;
    else if (k.sheet == SheetUse::errors)
        chosen = {s.errorsY};
    else
        for (int pick : k.picks) chosen.push_back(s.dataColumns.at(static_cast<std::size_t>(pick)));
    state.makePlotsCore(sheet.id, chosen, k.kind, false, std::nullopt);
    Project project = state.project();
    if (project.graphs.empty()) throw std::runtime_error("the Plot menu made no graph");
    Graph& graph = project.graphs.back();
    if (k.style)
        for (PlotSpec& plot : graph.plots) k.style(plot);
    const Uuid id = graph.id;
    state.setProject(std::move(project));
    return id;
}

// The page measured, a small graph to leave it for and the worksheet of its data.
struct Pages {
    SidebarItem measured;
    SidebarItem small;
    SidebarItem sheet;
};

Pages makePages(AppState& state, const Source& s, const std::string& name) {
    Project project;
    project.worksheets = {s.data, s.errors, s.matrix};
    Worksheet tiny(Uuid::random(), "Tiny", "", {});
    tiny.appendColumn(ColumnRole::x, "X", "", cells({1, 2, 3}));
    const Uuid tinyY = tiny.appendColumn(ColumnRole::y, "Y", "", cells({1, 4, 9}));
    project.worksheets.push_back(tiny);
    state.setProject(std::move(project));
    state.makePlotsCore(tiny.id, {tinyY}, PlotKind::line, false, std::nullopt);
    const Uuid smallID = state.project().graphs.back().id;
    if (name != "layout" && name != "layoutBox")
        return {sidebar::Graph{makeGraph(state, s, kindNamed(name))}, sidebar::Graph{smallID},
                sidebar::Worksheet{s.data.id}};
    std::vector<std::optional<Uuid>> panels;
    for (const char* panel : {"line", name == "layout" ? "hollow" : "boxPoints", "heatmap", "scatter3D"})
        panels.push_back(makeGraph(state, s, kindNamed(panel)));
    Project project2 = state.project();
    const FigureLayout layout(Uuid::random(), "Figure1", 2, 2, panels, 17.8, 13, 8, PanelLabelStyle::parenLower, 0.2);
    project2.layouts = std::vector<FigureLayout>{layout};
    state.setProject(std::move(project2));
    return {sidebar::Layout{layout.id}, sidebar::Graph{smallID}, sidebar::Worksheet{s.data.id}};
}

// ---------------------------------------------------------------------------------------------
// The child.

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Processor time of every thread but the calling (main) one.
double otherThreadsCPU() {
    return seconds(CLOCK_PROCESS_CPUTIME_ID) - seconds(CLOCK_THREAD_CPUTIME_ID);
}

// Runs the main loop until `done`, asleep between events as the application's own loop is; the
// views the detail area lets go of are deleted as its loop would delete them.
template <class Done>
void runUntil(Done&& done) {
    QTimer wake;
    wake.start(5);
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void runFor(double s) {
    const auto end = Clock::now() + std::chrono::duration<double>(s);
    runUntil([&] { return Clock::now() >= end; });
}

// The canvas of the page shown and how many pictures it drew; none while there is none.
struct Shown {
    const QWidget* canvas = nullptr;
    int renders = 0;
    bool drawing = false;
};

Shown shown(MainWindow& window) {
    for (auto* c : window.findChildren<GraphCanvas*>())
        if (c->isVisible()) return {c, c->renderCount(), c->isDrawing()};
    for (auto* c : window.findChildren<LayoutCanvas*>())
        if (c->isVisible()) return {c, c->renderCount(), c->isDrawing()};
    return {};
}

// Selects `item` and runs the main loop until its page's picture is on screen.
void showWhole(AppState& state, MainWindow& window, const SidebarItem& item) {
    const Shown before = shown(window);
    state.setSelection(item);
    runUntil([&] {
        QCoreApplication::sendPostedEvents();
        const Shown now = shown(window);
        return now.canvas && !now.drawing && (now.canvas != before.canvas || now.renders > before.renders);
    });
}

struct Measured {
    double drawSeconds = 0;
    double leftCPU = 0;
    double freeSeconds = 0;
    char error[200] = {};
};

// Until no thread but the main one has run for 0.1 s; processor time and seconds till then.
std::pair<double, double> untilQuiet(double cpu0, Clock::time_point t0, double limit) {
    std::deque<std::pair<Clock::time_point, double>> samples;
    for (;;) {
        runFor(0.01);
        const auto now = Clock::now();
        const double cpu = otherThreadsCPU();
        samples.emplace_back(now, cpu);
        // The newest sample at least 0.1 s old starts the window looked at.
        while (samples.size() > 1 && now - samples[1].first >= std::chrono::milliseconds(100)) samples.pop_front();
        const bool span = now - samples.front().first >= std::chrono::milliseconds(100);
        if ((span && cpu - samples.front().second < 0.003) || std::chrono::duration<double>(now - t0).count() > limit) {
            const auto& quietFrom = samples.front();
            return {quietFrom.second - cpu0, std::chrono::duration<double>(quietFrom.first - t0).count()};
        }
    }
}

// The sheets sorted by the random column Y2, as the sort of the Data menu leaves them.
Source unordered(const Source& s) {
    Source out = s;
    out.data = s.data.sorted(2, true);
    out.errors = s.errors.sorted(2, true);
    return out;
}

[[noreturn]] void child(int pipe, const Source& s, const std::string& name, double leaveAt, bool whole, double limit) {
    Measured result;
    static int argc = 1;
    static char app[] = "PageCancelBench";
    static char* argv[] = {app, nullptr};
    HeapPolicy::apply();
    const QString home = QDir::temp().filePath(QStringLiteral("lumetrax-cancel-%1").arg(getpid()));
    QDir().mkpath(home);
    qputenv("XDG_DATA_HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* application = new QApplication(argc, argv);
    auto state = std::make_unique<AppState>();
    std::unique_ptr<MainWindow> window;
    try {
        const Pages pages = makePages(*state, s, name);
        window = std::make_unique<MainWindow>(*state, ShellServices::standard(), nullptr);
        window->resize(1200, 800);
        window->show();
        QApplication::processEvents();
        // Warm: the small page first, whole.
        showWhole(*state, *window, pages.small);

        // Whole, for scale.
        auto t0 = Clock::now();
        if (whole && !skipWhole()) {
            showWhole(*state, *window, pages.measured);
            result.drawSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            showWhole(*state, *window, pages.small);
            untilQuiet(otherThreadsCPU(), Clock::now(), limit);
        }

        // Left some time into its drawing.
        state->setSelection(pages.measured);
        runFor(leaveAt);
        const double cpu0 = otherThreadsCPU();
        t0 = Clock::now();
        state->setSelection(leaveForSheet() ? pages.sheet : pages.small);
        const auto [cpu, free] = untilQuiet(cpu0, t0, limit);
        result.leftCPU = cpu;
        result.freeSeconds = free;

        // Quit as long into its drawing.
        state->setSelection(pages.measured);
        runFor(leaveAt);
    } catch (const std::exception& e) {
        std::snprintf(result.error, sizeof result.error, "%s", e.what());
    }
    const char mark = 'R';
    (void)!write(pipe, &mark, 1);
    (void)!write(pipe, &result, sizeof result);
    // As the menu's Quit ends the program: the windows close and go, then the state, then the
    // application object, which waits for what it must.
    if (window) window->close();
    window.reset();
    state.reset();
    delete application;
    QDir(home).removeRecursively();
    _exit(0);
}

struct Outcome {
    bool over = false;
    std::string error;
    Measured measured;
    double quitSeconds = 0;
};

Outcome runChild(const Source& s, const std::string& name, double leaveAt, bool whole, double limit) {
    int fds[2];
    if (::pipe(fds) != 0) return {false, "no pipe", {}, 0};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {false, "no fork", {}, 0};
    if (pid == 0) {
        close(fds[0]);
        child(fds[1], s, name, leaveAt, whole, limit);
    }
    close(fds[1]);
    const auto deadline = Clock::now() + std::chrono::duration<double>(3 * limit + 60);
    std::string received;
    Outcome outcome;
    Clock::time_point quitAt{};
    bool reported = false;
    for (;;) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) {
            outcome.over = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min(left * 1000 + 1, 1000.0))) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;  // the pipe closes as the child ends
        received.append(buffer, static_cast<std::size_t>(n));
        if (!reported && received.size() >= 1 + sizeof(Measured)) {
            reported = true;
            quitAt = Clock::now();
            std::memcpy(&outcome.measured, received.data() + 1, sizeof(Measured));
        }
    }
    close(fds[0]);
    if (outcome.over) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (reported) outcome.quitSeconds = std::chrono::duration<double>(Clock::now() - quitAt).count();
    if (!outcome.over && !reported) outcome.error = "the child died (status " + std::to_string(status) + ")";
    if (outcome.error.empty() && outcome.measured.error[0]) outcome.error = outcome.measured.error;
    return outcome;
}

const Source& source() {
    static const Source s = makeSource(rowCount());
    return s;
}

// Sorted once here, not in every child: each case's child inherits it.
const Source& unorderedSource() {
    static const Source s = unordered(source());
    return s;
}

// The times into a drawing at which its page is left: LUMETRAX_CANCEL_AT or 0.05, 0.15, 0.5, 1.5 s.
std::vector<std::string> leaveTimes() {
    const char* text = std::getenv("LUMETRAX_CANCEL_AT");
    std::vector<std::string> times;
    for (std::string t = text && *text ? text : "0.05,0.15,0.5,1.5"; !t.empty();) {
        const std::size_t end = std::min(t.find(','), t.size());
        times.push_back(t.substr(0, end));
        t.erase(0, std::min(end + 1, t.size()));
    }
    return times;
}

void runCase(benchmark::State& state, const std::string& name, double leaveAt, bool whole, bool sorted) {
    const double limit = limitSeconds();
    for (auto _ : state) {
        const Outcome o = runChild(sorted ? unorderedSource() : source(), name, leaveAt, whole, limit);
        if (!o.error.empty()) {
            state.SkipWithError(o.error.c_str());
            return;
        }
        state.SetIterationTime(o.quitSeconds);
        state.counters["draw_s"] = o.measured.drawSeconds;
        state.counters["left_cpu_s"] = o.over ? limit : o.measured.leftCPU;
        state.counters["free_s"] = o.over ? limit : o.measured.freeSeconds;
        state.counters["quit_s"] = o.over ? limit : o.quitSeconds;
        state.counters["over_limit"] = o.over ? 1 : 0;
        state.counters["rows"] = static_cast<double>(rowCount());
    }
}

[[maybe_unused]] const bool registered = [] {
    std::vector<std::string> names;
    for (const Kind& k : kinds()) names.push_back(k.name);
    names.push_back("layout");
    names.push_back("layoutBox");
    const std::vector<std::string> times = leaveTimes();
    auto add = [&](const std::string& family, const std::string& name, bool sorted) {
        for (std::size_t k = 0; k < times.size(); ++k) {
            const double at = std::atof(times[k].c_str());
            benchmark::RegisterBenchmark(
                (family + "/" + name + "/" + times[k]).c_str(),
                [name, at, k, sorted](benchmark::State& st) { runCase(st, name, at, k == 0, sorted); })
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    };
    for (const std::string& name : names)
        if (wanted(name)) add("BM_PageLeft", name, false);
    for (const Kind& k : kinds())
        if (k.sheet != SheetUse::matrix && wanted(k.name)) add("BM_PageLeftUnordered", k.name, true);
    return true;
}();

}  // namespace

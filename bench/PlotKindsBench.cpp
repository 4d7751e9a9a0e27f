// Every 2D and special plot kind on 10^6 rows as a user meets it: the graph canvas's first paint
// of the page (an 800 x 600 canvas offscreen, drawing on a worker as the detail area has it, timed
// from the view handed over until the picture is shown) and Export Graph to PNG at 300 dpi, PDF
// and SVG (AppState::exportGraph into a file, as the menu command runs it). Three data sets: a
// steady noisy series with X rising steadily, 1,000 sweeps of 1,000 points with X running over
// the same range again and again, and the same 1,000 points (X = Y) retraced over and over, as
// repeated identical scans or data pasted twice give them. Cases are named
// BM_PlotKind/<kind>/<data>/<measure>.
//
// bench/peers/plotkinds.py runs this program and its matplotlib peer (bench/peers/plotkinds_peer.py,
// which makes the same data bit for bit) interleaved in rounds and prints medians against the
// targets; see bench/peers/README.md.
//
// Each case runs in a child process of its own, forked before the child makes its application
// object: a slow kind is killed at the time limit and reported as over it instead of holding the
// run, and no case finds anything of its page cached by another (a first paint is a first paint).
// The child warms fonts and drawing up on a small page of the same kind first. Row counts are
// tried in the order given (default 10^5, then 10^6); a larger count is not tried when the
// smaller one's time, scaled linearly, already passes the limit.
//
// Environment: LUMETRAX_KINDS_ROWS (row counts, e.g. "1000000"; default "100000,1000000"),
// LUMETRAX_KINDS_LIMIT (seconds per case and row count, default 60), LUMETRAX_KINDS_CANVAS (the
// canvas size, default "800x600"), LUMETRAX_KINDS_KEEP (a folder where the canvas's picture and
// the exported files are kept, to be looked at), LUMETRAX_KINDS_STYLE (how the plots are drawn:
// "solid", the Plot menu's own, by default; "dash", "dot", "translucent" at 40% alpha, or "hollow"
// marks) and LUMETRAX_KINDS_ZOOM (a fraction f of the X range: the axes then show the middle f of
// X from 0 to 1000 and of Y from 3 to 7 by fixed ranges; empty or 0: the whole data).
//
// Counters: seconds (at `rows`; the limit when over it), rows, over_limit, measured_rows and
// measured_s (the largest count that finished in time), cpu_s (the processor time of all the
// child's threads in that step: on a shared machine it leaves out the waits for a processor),
// bytes (the file), peak_MiB (the child's peak resident memory) and growth_MiB (its rise during
// the measured step), limit_s. The label holds each data set's SHA-256 (first 16 hex digits) per
// row count, for the driver to check against the peer's.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/PagePicture.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"
#include "bench/LongWorkMeasure.hpp"

using namespace lumetrax;

namespace {

// ---------------------------------------------------------------------------------------------
// The data. bench/peers/plotkinds_peer.py makes the same numbers; change both together.

enum class Shape { steady, sweeps, retraced };
constexpr const char* shapeNames[] = {"steady", "sweeps", "retraced"};
enum class Measure { paint, png, pdf, svg };
constexpr const char* measureNames[] = {"paint", "png", "pdf", "svg"};

constexpr std::size_t sweepPoints = 1000;
// 2π / 1000, as Python writes the double: one period of the signal over the X range.
constexpr double turn = 0.006283185307179587;

struct DataSet {
    std::vector<double> x, y, error, size, second;
};

// steady: x_i = i · (1000 / n); sweeps: x_i = i mod 1000. Then y = 5 + 2 sin(x · 2π/1000) + N(0, 0.3)
// from std::mt19937(11); retraced: x_i = y_i = i mod 1000, no noise drawn. Then error U(0.1, 0.3) from std::mt19937(12); size U(0.5, 2) from
// std::mt19937(13); second U(1, 3) from std::mt19937(14). Every value of steady and sweeps stays
// positive, so that pie, polar and ternary read the same numbers as the rest.
DataSet generate(Shape shape, std::size_t n) {
    DataSet d;
    d.x.resize(n);
    d.y.resize(n);
    std::mt19937 noiseEngine(11);
    std::normal_distribution<double> noise(0, 0.3);
    const double step = 1000.0 / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        d.x[i] = shape == Shape::steady ? static_cast<double>(i) * step : static_cast<double>(i % sweepPoints);
        d.y[i] = shape == Shape::retraced ? d.x[i] : 5.0 + 2.0 * std::sin(d.x[i] * turn) + noise(noiseEngine);
    }
    auto uniform = [n](unsigned seed, double a, double b) {
        std::mt19937 engine(seed);
        std::uniform_real_distribution<double> u(a, b);
        std::vector<double> v(n);
        for (double& value : v) value = u(engine);
        return v;
    };
    d.error = uniform(12, 0.1, 0.3);
    d.size = uniform(13, 0.5, 2.0);
    d.second = uniform(14, 1.0, 3.0);
    return d;
}

// The first 16 hex digits of the SHA-256 of x, y, error, size and second as little-endian doubles.
std::string digest(const DataSet& d) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::vector<double>* v : {&d.x, &d.y, &d.error, &d.size, &d.second})
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(v->data()),
                                    static_cast<qsizetype>(v->size() * sizeof(double))));
    return hash.result().toHex().left(16).toStdString();
}

Cells cellsOf(std::vector<double>::const_iterator first, std::vector<double>::const_iterator last) {
    return Cells(std::vector<std::optional<double>>(first, last));
}

// The worksheets the kinds are made from, sharing their cells:
// - "Data": X, Y, Y2 (the second values), Size;
// - "Errors": X, Y and Y's error column, for the error-bar plot (any Y followed by an error
//   column gets error bars, so the other kinds read a sheet without one);
// - "Matrix": the first 1,000 X values and one column per 1,000 rows of Y (a sweep each), for the
//   heat map.
struct Source {
    std::string shapeName;
    std::size_t rows = 0;
    std::string digest;
    Worksheet data, errors, matrix;
    std::vector<Uuid> dataColumns;    // Y, Y2, Size
    std::vector<Uuid> errorsColumns;  // Y
    std::vector<Uuid> matrixColumns;  // the sweeps
};

Source source(Shape shape, std::size_t n) {
    const DataSet d = generate(shape, n);
    Source s;
    s.shapeName = shapeNames[static_cast<int>(shape)];
    s.rows = n;
    s.digest = digest(d);
    const Cells x = cellsOf(d.x.begin(), d.x.end()), y = cellsOf(d.y.begin(), d.y.end());
    s.data = Worksheet(Uuid::random(), "Data", "", {});
    s.data.appendColumn(ColumnRole::x, "X", "", x);
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Y", "", y));
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Y2", "", cellsOf(d.second.begin(), d.second.end())));
    s.dataColumns.push_back(s.data.appendColumn(ColumnRole::y, "Size", "", cellsOf(d.size.begin(), d.size.end())));
    s.errors = Worksheet(Uuid::random(), "Errors", "", {});
    s.errors.appendColumn(ColumnRole::x, "X", "", x);
    s.errorsColumns.push_back(s.errors.appendColumn(ColumnRole::y, "Y", "", y));
    s.errors.appendColumn(ColumnRole::yError, "Error", "", cellsOf(d.error.begin(), d.error.end()));
    s.matrix = Worksheet(Uuid::random(), "Matrix", "", {});
    const std::size_t sweepRows = std::min(n, sweepPoints);
    s.matrix.appendColumn(ColumnRole::x, "X", "",
                          cellsOf(d.x.begin(), d.x.begin() + static_cast<std::ptrdiff_t>(sweepRows)));
    for (std::size_t k = 0; k + sweepRows <= n; k += sweepRows) {
        const auto first = d.y.begin() + static_cast<std::ptrdiff_t>(k);
        s.matrixColumns.push_back(s.matrix.appendColumn(
            ColumnRole::y, "", "", cellsOf(first, first + static_cast<std::ptrdiff_t>(sweepRows))));
    }
    return s;
}

// Made once per process (before any child is forked) and shared with the children.
const Source& cachedSource(Shape shape, std::size_t n) {
    static std::map<std::pair<Shape, std::size_t>, std::unique_ptr<Source>> made;
    std::unique_ptr<Source>& s = made[{shape, n}];
    if (!s) s = std::make_unique<Source>(source(shape, n));
    return *s;
}

// ---------------------------------------------------------------------------------------------
// The kinds, with the columns they are made from through the Plot menu's road (makePlotsCore).

enum class SheetUse { data, errors, matrix };

struct KindCase {
    const char* name;  // as the driver and the peer name it
    PlotKind kind;
    SheetUse sheet;
    std::vector<int> picks;  // indices into the sheet's value columns; empty: all of them
};

const std::vector<KindCase>& kindCases() {
    static const std::vector<KindCase> cases{
        {"line", PlotKind::line, SheetUse::data, {0}},
        {"scatter", PlotKind::scatter, SheetUse::data, {0}},
        {"lineSymbol", PlotKind::lineSymbol, SheetUse::data, {0}},
        {"step", PlotKind::step, SheetUse::data, {0}},
        {"stick", PlotKind::stick, SheetUse::data, {0}},
        {"area", PlotKind::area, SheetUse::data, {0}},
        {"column", PlotKind::column, SheetUse::data, {0}},
        {"stackedColumn", PlotKind::stackedColumn, SheetUse::data, {0, 1}},
        {"errorBars", PlotKind::line, SheetUse::errors, {0}},
        {"bubble", PlotKind::bubble, SheetUse::data, {0, 2}},
        {"box", PlotKind::box, SheetUse::data, {0}},
        {"violin", PlotKind::violin, SheetUse::data, {0}},
        {"polar", PlotKind::polar, SheetUse::data, {0}},
        {"radar", PlotKind::radar, SheetUse::data, {0}},
        {"ternary", PlotKind::ternary, SheetUse::data, {0, 1}},
        {"pie", PlotKind::pie, SheetUse::data, {0}},
        {"heatmap", PlotKind::heatmap, SheetUse::matrix, {}},
    };
    return cases;
}

// ---------------------------------------------------------------------------------------------
// Settings from the environment.

std::vector<std::size_t> rowCounts() {
    std::vector<std::size_t> rows;
    const char* text = std::getenv("LUMETRAX_KINDS_ROWS");
    std::string s = text && *text ? text : "100000,1000000";
    for (std::size_t at = 0; at < s.size();) {
        const std::size_t end = std::min(s.find(',', at), s.size());
        const double value = std::atof(s.substr(at, end - at).c_str());  // "1e6" reads too
        if (value >= 2000) rows.push_back(static_cast<std::size_t>(value));
        at = end + 1;
    }
    if (rows.empty()) rows = {100'000, 1'000'000};
    return rows;
}

double limitSeconds() {
    const char* text = std::getenv("LUMETRAX_KINDS_LIMIT");
    const double value = text ? std::atof(text) : 0;
    return value > 0 ? value : 60;
}

QSize canvasSize() {
    const char* text = std::getenv("LUMETRAX_KINDS_CANVAS");
    int w = 0, h = 0;
    if (text && std::sscanf(text, "%dx%d", &w, &h) == 2 && w >= 200 && h >= 150) return {w, h};
    return {800, 600};
}

// ---------------------------------------------------------------------------------------------
// One measurement, in the child.

struct Measured {
    double seconds = 0;
    double cpuSeconds = 0;  // all the child's threads
    double bytes = 0;
    double peakMiB = 0;
    double growthMiB = 0;
    char error[240] = {};
};

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    double size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double processCPUSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// LUMETRAX_KINDS_STYLE and LUMETRAX_KINDS_ZOOM applied to the graph the Plot menu made.
void applyLook(AppState& state) {
    const std::string style = qEnvironmentVariable("LUMETRAX_KINDS_STYLE").toStdString();
    const double zoom = qEnvironmentVariable("LUMETRAX_KINDS_ZOOM").toDouble();
    if ((style.empty() || style == "solid") && !(zoom > 0 && zoom < 1)) return;
    Project project = state.project();
    Graph& graph = project.graphs.back();
    for (PlotSpec& plot : graph.plots) {
        if (style == "dash") plot.lineStyle = LineStyle::dash;
        else if (style == "dot") plot.lineStyle = LineStyle::dot;
        else if (style == "translucent") plot.color.a = 0.4;
        else if (style == "hollow") plot.symbolFilled = false;
        else if (!style.empty() && style != "solid") throw std::runtime_error("unknown LUMETRAX_KINDS_STYLE " + style);
    }
    if (zoom > 0 && zoom < 1) {
        auto middle = [zoom](AxisSpec& axis, double lo, double hi) {
            const double mid = (lo + hi) / 2, half = (hi - lo) * zoom / 2;
            axis.autoScale = false;
            axis.min = mid - half;
            axis.max = mid + half;
        };
        middle(graph.xAxis, 0, 1000);
        middle(graph.yAxis, 3, 7);
    }
    state.setProject(std::move(project));
}

// The project of one kind: its worksheet and the graph the Plot menu makes of the chosen columns.
struct Page {
    std::unique_ptr<AppState> state = std::make_unique<AppState>();
    bench::BenchPrompter* answers = nullptr;
    Uuid graphID;
};

Page makePage(const KindCase& c, const Source& s) {
    Page page;
    auto prompter = std::make_unique<bench::BenchPrompter>();
    page.answers = prompter.get();
    page.state->setPrompter(std::move(prompter));
    const Worksheet& sheet = c.sheet == SheetUse::data ? s.data : c.sheet == SheetUse::errors ? s.errors : s.matrix;
    const std::vector<Uuid>& columns = c.sheet == SheetUse::data     ? s.dataColumns
                                       : c.sheet == SheetUse::errors ? s.errorsColumns
                                                                     : s.matrixColumns;
    std::vector<Uuid> chosen;
    if (c.picks.empty())
        chosen = columns;
    else
        for (int pick : c.picks) chosen.push_back(columns.at(static_cast<std::size_t>(pick)));
    Project project;
    project.worksheets.push_back(sheet);
    page.state->setProject(std::move(project));
    page.state->makePlotsCore(sheet.id, chosen, c.kind, false, std::nullopt);
    if (page.state->project().graphs.empty()) throw std::runtime_error("the Plot menu made no graph");
    applyLook(*page.state);
    page.graphID = page.state->project().graphs.back().id;
    return page;
}

// Where a drawing is kept to be looked at, when LUMETRAX_KINDS_KEEP names a folder:
// <kind>-<data>-<rows>-<measure>.<extension>.
QString keptPath(const KindCase& c, const Source& s, Measure m, std::string_view extension) {
    const QString folder = qEnvironmentVariable("LUMETRAX_KINDS_KEEP");
    if (folder.isEmpty()) return {};
    QDir().mkpath(folder);
    return QDir(folder).filePath(
        QString::fromStdString(std::string(c.name) + "-" + s.shapeName + "-" + std::to_string(s.rows) + "-" +
                               measureNames[static_cast<int>(m)] + "." + std::string(extension)));
}

// Times the step; `started` is called just before the clock starts.
template <class Started>
Measured measure(const KindCase& c, const Source& s, Measure m, bool keep, Started&& started) {
    Page page = makePage(c, s);
    Measured result;
    const Project& project = page.state->project();
    const Graph graph = project.graphs.back();
    if (m == Measure::paint) {
        // As the detail area has it: the page draws on a worker while the window goes on.
        GraphCanvas canvas;
        canvas.setWorkerDrawing(PageDrawing::paintWait);
        canvas.resize(canvasSize());
        bench::showExposed(canvas);
        GraphCanvasView view;
        view.graph = graph;
        view.project = std::make_shared<const Project>(project);
        const int before = canvas.renderCount();
        const double resident = residentMiB();
        started();
        const double cpu0 = processCPUSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        canvas.setView(std::move(view));
        canvas.repaint();
        while (canvas.isDrawing()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        canvas.repaint();
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        result.cpuSeconds = processCPUSeconds() - cpu0;
        result.growthMiB = peakResidentMiB() - resident;
        if (const QString kept = keep ? keptPath(c, s, m, "png") : QString(); !kept.isEmpty())
            canvas.pageImage().save(kept);
        if (canvas.renderCount() == before) std::snprintf(result.error, sizeof result.error, "the canvas drew nothing");
    } else {
        const ExportFormat format = m == Measure::png   ? ExportFormat::png
                                    : m == Measure::pdf ? ExportFormat::pdf
                                                        : ExportFormat::svg;
        const QString path = QDir::temp().filePath(QStringLiteral("lumetrax-kinds-%1.%2")
                                                       .arg(QCoreApplication::applicationPid())
                                                       .arg(QString::fromLatin1(fileExtension(format))));
        page.answers->saveTarget = QUrl::fromLocalFile(path);
        QApplication::processEvents();
        const double resident = residentMiB();
        started();
        const double cpu0 = processCPUSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        page.state->exportGraph(format, 300);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        result.cpuSeconds = processCPUSeconds() - cpu0;
        result.growthMiB = peakResidentMiB() - resident;
        result.bytes = static_cast<double>(QFileInfo(path).size());
        if (const QString kept = keep ? keptPath(c, s, m, fileExtension(format)) : QString(); !kept.isEmpty()) {
            QFile::remove(kept);
            QFile::rename(path, kept);
        }
        QFile::remove(path);
        if (const auto& message = page.state->message())
            std::snprintf(result.error, sizeof result.error, "%s", message->toUtf8().constData());
        else if (result.bytes <= 0)
            std::snprintf(result.error, sizeof result.error, "no file was written");
    }
    result.peakMiB = peakResidentMiB();
    return result;
}

// The child's whole life: application, warm-up on a small page of the same kind, the measured
// step, its result into the pipe.
[[noreturn]] void child(int pipe, const KindCase& c, const Source& warm, const Source& s, Measure m) {
    Measured result;
    try {
        bench::ensureApplication<QApplication>();
        measure(c, warm, m, false, [] {});
        result = measure(c, s, m, true, [pipe] {
            const char mark = 'S';
            (void)!write(pipe, &mark, 1);
        });
    } catch (const std::exception& e) {
        std::snprintf(result.error, sizeof result.error, "%s", e.what());
    }
    const char mark = 'R';
    (void)!write(pipe, &mark, 1);
    (void)!write(pipe, &result, sizeof result);
    // The application's temporary user folder: _exit() runs no destructor that would remove it.
    if (const QString home = qEnvironmentVariable("XDG_DATA_HOME"); home.startsWith(QDir::tempPath()))
        QDir(home).removeRecursively();
    _exit(0);
}

// ---------------------------------------------------------------------------------------------
// The parent: one child per case and row count, killed at the limit.

struct Outcome {
    bool over = false;
    std::string error;
    Measured measured;
};

Outcome runChild(const KindCase& c, Shape shape, std::size_t rows, Measure m, double limit) {
    // A few rows warm fonts and drawing up; a heat map needs two sweeps for two rows.
    const Source& warm = cachedSource(shape, c.kind == PlotKind::heatmap ? 2 * sweepPoints : 200);
    const Source& s = cachedSource(shape, rows);
    int fds[2];
    if (::pipe(fds) != 0) return {false, "no pipe", {}};
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return {false, "no fork", {}};
    if (pid == 0) {
        close(fds[0]);
        child(fds[1], c, warm, s, m);
    }
    close(fds[1]);
    // Setting up (application, warm-up, the project) has a generous allowance of its own; the
    // limit counts from the measured step's start.
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration<double>(limit + 300);
    std::string received;
    bool ended = false;
    Outcome outcome;
    while (!ended) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0) {
            outcome.over = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min(left * 1000 + 1, 1000.0)));
        if (ready <= 0) continue;
        char buffer[512];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) {
            ended = true;
            break;
        }
        const bool wasStarted = !received.empty();
        received.append(buffer, static_cast<std::size_t>(n));
        if (!wasStarted && received.front() == 'S') deadline = Clock::now() + std::chrono::duration<double>(limit);
        const std::size_t at = received.find('R');
        if (at != std::string::npos && received.size() >= at + 1 + sizeof(Measured)) {
            std::memcpy(&outcome.measured, received.data() + at + 1, sizeof(Measured));
            ended = true;
        }
    }
    close(fds[0]);
    if (outcome.over) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!outcome.over && !ended) outcome.error = "the child ended without a result";
    if (!outcome.over && ended && received.find('R') == std::string::npos)
        outcome.error = "the child died (status " + std::to_string(status) + ")";
    if (!outcome.over && outcome.error.empty() && outcome.measured.error[0]) outcome.error = outcome.measured.error;
    if (!outcome.over && outcome.error.empty() && outcome.measured.seconds > limit) outcome.over = true;
    return outcome;
}

void runCase(benchmark::State& state, std::size_t kindIndex, Shape shape, Measure m) {
    const KindCase& c = kindCases().at(kindIndex);
    const std::vector<std::size_t> rows = rowCounts();
    const double limit = limitSeconds();
    for (auto _ : state) {
        std::string label = shapeNames[static_cast<int>(shape)];
        for (std::size_t n : rows) label += " " + std::to_string(n) + ":" + cachedSource(shape, n).digest;
        std::size_t measuredRows = 0;
        Measured measured;
        bool over = false;
        for (std::size_t n : rows) {
            // Linear growth from the last size that finished already passes the limit: not tried.
            if (measuredRows > 0 &&
                measured.seconds * static_cast<double>(n) / static_cast<double>(measuredRows) > limit) {
                over = true;
                break;
            }
            const Outcome o = runChild(c, shape, n, m, limit);
            if (!o.error.empty()) {
                state.SkipWithError((std::to_string(n) + " rows: " + o.error).c_str());
                return;
            }
            if (o.over) {
                over = true;
                break;
            }
            measured = o.measured;
            measuredRows = n;
        }
        state.SetIterationTime(over ? limit : measured.seconds);
        state.counters["seconds"] = over ? limit : measured.seconds;
        state.counters["rows"] = static_cast<double>(rows.back());
        state.counters["over_limit"] = over ? 1 : 0;
        state.counters["measured_rows"] = static_cast<double>(measuredRows);
        state.counters["measured_s"] = measured.seconds;
        state.counters["cpu_s"] = measured.cpuSeconds;
        state.counters["bytes"] = measured.bytes;
        state.counters["peak_MiB"] = measured.peakMiB;
        state.counters["growth_MiB"] = measured.growthMiB;
        state.counters["limit_s"] = limit;
        state.SetLabel(label);
    }
}

[[maybe_unused]] const bool registered = [] {
    for (std::size_t k = 0; k < kindCases().size(); ++k)
        for (Shape shape : {Shape::steady, Shape::sweeps, Shape::retraced})
            for (Measure m : {Measure::paint, Measure::png, Measure::pdf, Measure::svg}) {
                const std::string name = std::string("BM_PlotKind/") + kindCases()[k].name + "/" +
                                         shapeNames[static_cast<int>(shape)] + "/" + measureNames[static_cast<int>(m)];
                benchmark::RegisterBenchmark(name.c_str(),
                                             [k, shape, m](benchmark::State& st) { runCase(st, k, shape, m); })
                    ->Iterations(1)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
    return true;
}();

}  // namespace

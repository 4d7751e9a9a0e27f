// Script window: how long the window takes to open and have its engine ready (context, natives
// and the real prelude, set up while the widgets are built) the first time in a fresh process,
// with the processor time of all threads, and on later openings, and a script printing 10^5
// lines until the pane shows every one of them, with the pane's repaints and the longest pause
// of the event loop during the run (a timer asks for a turn every 5 ms), and the longest delay
// between a line's printing and its appearance in the pane while a script prints without pause.
// Targets: an opening within 100 ms, 10^5 lines shown within 2 s without a pause of the loop over
// 50 ms, and a printed line shown within 200 ms.
#include <algorithm>
#include <chrono>
#include <ctime>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>

#include "app/scripting/ScriptEngine.hpp"
#include "app/scripting/ScriptWindowView.hpp"
#include "app/state/AppState.hpp"
#include "bench/BenchApplication.hpp"

using namespace lumetrax;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int printedLines = 100000;

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Processor time of the whole process, every thread counted, in seconds.
double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The wall time of an opening; cpuSeconds gets the processor time all threads spent on it, so that
// a wall time stretched by a busy machine can be told from work of our own.
double opening(AppState& state, double* cpuSeconds = nullptr) {
    const double cpuStart = processSeconds();
    const auto start = Clock::now();
    ScriptWindowView view(state);
    view.show();  // makes the engine and waits for its set-up
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (cpuSeconds) *cpuSeconds = processSeconds() - cpuStart;
    if (!view.engine()) return -1;
    return seconds;
}

// Registered first, so that it meets a process in which no engine has been made yet.
void BM_WindowOpeningFreshProcess(benchmark::State& state) {
    AppState appState;
    for (auto _ : state) {
        double cpu = 0;
        const double seconds = opening(appState, &cpu);
        if (seconds < 0) state.SkipWithError("no engine");
        state.SetIterationTime(seconds);
        state.counters["ms"] = seconds * 1e3;
        state.counters["cpu_ms"] = cpu * 1e3;
    }
}
BENCHMARK(BM_WindowOpeningFreshProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WindowOpeningAgain(benchmark::State& state) {
    AppState appState;
    for (auto _ : state) state.SetIterationTime(opening(appState));
}
BENCHMARK(BM_WindowOpeningAgain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PrintLinesToPane(benchmark::State& state) {
    AppState appState;
    ScriptWindowView view(appState);
    view.resize(820, 680);
    view.show();
    PaintCounter counter;
    view.outputView()->viewport()->installEventFilter(&counter);
    const QString script = QStringLiteral("for (let i = 0; i < %1; ++i) print('line ' + i);").arg(printedLines);
    for (auto _ : state) {
        appState.setScriptOutput(QString());
        QApplication::processEvents();
        counter.paints = 0;
        double longestPause = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, sinceTick.nsecsElapsed() * 1e-9);
            sinceTick.restart();
        });

        const auto start = Clock::now();
        appState.setScriptText(script);
        view.run();
        sinceTick.start();
        ticker.start();
        // Until the run has ended and the pane shows every line, "done" and the empty last line.
        while (view.running() || view.outputView()->document()->blockCount() < printedLines + 2)
            bench::waitForEvents(50);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ticker.stop();
        state.SetIterationTime(seconds);
        state.counters["s"] = seconds;
        state.counters["pane_repaints"] = counter.paints;
        state.counters["longest_pause_ms"] = longestPause * 1e3;
        if (view.outputView()->document()->blockCount() != printedLines + 2) state.SkipWithError("lines missing");
    }
}
BENCHMARK(BM_PrintLinesToPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// A script printing its own clock for a second: the first line of each piece the pane takes is
// the oldest one it had not shown, and its text tells when it was printed. The longest gap is how
// late the pane shows what a running script prints.
void BM_PrintedLineDelay(benchmark::State& state) {
    AppState appState;
    ScriptWindowView view(appState);
    view.resize(820, 680);
    view.show();
    const QString script = QStringLiteral("const end = Date.now() + 1000; while (Date.now() < end) print(Date.now());");
    for (auto _ : state) {
        // The previous round's lines are cleared from the pane before this round is timed.
        appState.setScriptOutput(QString());
        QElapsedTimer clearing;
        clearing.start();
        while (view.outputView()->document()->characterCount() > 1 && clearing.elapsed() < 10000)
            bench::waitForEvents(50);
        double longestDelay = 0;
        double longestPause = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, sinceTick.nsecsElapsed() * 1e-9);
            sinceTick.restart();
        });
        QTextDocument* document = view.outputView()->document();
        // The first line each change adds is the oldest one the pane had not shown yet.
        const auto connection =
            QObject::connect(document, &QTextDocument::contentsChange, [&](int position, int, int added) {
                if (added <= 0) return;
                bool ok = false;
                const qint64 printed = document->findBlock(position).text().toLongLong(&ok);
                if (ok) longestDelay = std::max(longestDelay, double(QDateTime::currentMSecsSinceEpoch() - printed));
            });
        const auto start = Clock::now();
        appState.setScriptText(script);
        view.run();
        sinceTick.start();
        ticker.start();
        // Until the run has ended and the pane has caught up with the output.
        QElapsedTimer limit;
        limit.start();
        while ((view.running() || document->characterCount() - 1 < appState.scriptOutput().size()) &&
               limit.elapsed() < 120000)
            bench::waitForEvents(50);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ticker.stop();
        QObject::disconnect(connection);
        state.SetIterationTime(seconds);
        state.counters["lines"] = document->blockCount();
        state.counters["longest_line_delay_ms"] = longestDelay;
        state.counters["longest_pause_ms"] = longestPause * 1e3;
    }
}
BENCHMARK(BM_PrintedLineDelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

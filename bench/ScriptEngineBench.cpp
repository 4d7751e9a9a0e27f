// Script engine: the cost of one native call (JavaScript to a trivial body on the main thread and
// back) beside a bare blocking round trip from a worker thread to the main thread in the same run,
// and how long a stop request takes to end a loop that calls no native. Both make the same number
// of calls per run, so the ratio of their times is the native call's cost over the round trip's.
#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "app/scripting/ScriptEngine.hpp"
#include "app/state/AppState.hpp"

using namespace lumetrax;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int callsPerRun = 10000;

std::vector<ScriptEngine::Native> trivialNatives(const ScriptEngine::Emitter&) {
    return {{"nop", [](const NativeArguments&, AppState&) -> std::optional<ScriptValue> { return std::nullopt; }}};
}

// Runs the script and turns the event loop until the run has ended.
void runToEnd(ScriptEngine& engine, const QString& code) {
    QEventLoop loop;
    engine.setOnFinish([&](const std::optional<QString>&) { loop.quit(); });
    engine.run(code);
    loop.exec();
}

void BM_BareBlockingRoundTrip(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const auto start = Clock::now();
        std::thread worker([&] {
            for (int i = 0; i < callsPerRun; ++i)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [] {}, Qt::BlockingQueuedConnection);
            QMetaObject::invokeMethod(
                &loop, [&] { loop.quit(); }, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["us_per_call"] = total / (static_cast<double>(state.iterations()) * callsPerRun) * 1e6;
}
BENCHMARK(BM_BareBlockingRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NativeCall(benchmark::State& state) {
    AppState appState;
    ScriptEngine engine(&appState, &trivialNatives, "");
    const QString script = QStringLiteral("for (let i = 0; i < %1; ++i) __lx.nop();").arg(callsPerRun);
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        runToEnd(engine, script);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    const double perCall = total / (static_cast<double>(state.iterations()) * callsPerRun);
    state.counters["us_per_call"] = perCall * 1e6;
}
BENCHMARK(BM_NativeCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// From the stop request to the reported end of a run spinning in pure JavaScript.
void BM_StopPureLoop(benchmark::State& state) {
    AppState appState;
    ScriptEngine engine(&appState, &trivialNatives, "");
    double worst = 0;
    for (auto _ : state) {
        QEventLoop loop;
        std::optional<QString> message;
        engine.setOnFinish([&](const std::optional<QString>& m) {
            message = m;
            loop.quit();
        });
        engine.run("__lx.nop(); for (;;) {}");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto start = Clock::now();
        engine.setCancelled(true);
        loop.exec();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        worst = std::max(worst, seconds);
        if (message != QString("Stopped")) state.SkipWithError("the run did not end with \"Stopped\"");
    }
    state.counters["worst_s"] = worst;
}
BENCHMARK(BM_StopPureLoop)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

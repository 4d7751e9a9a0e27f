// Script natives with large columns: a script builds 10^6 numbers, writes them with setCol and
// reads them back with getCol. Each call is timed inside the script and compared with a bare
// conversion of an array of the same numbers through the JavaScriptCore C API in the same run
// (element by element into doubles, and doubles into a new array), in every iteration of the
// case itself. Targets: each call under 0.5 s and under 1.5 times the bare conversion in its
// direction; the heap grows by about one column per undo step ("growthPerStep_MiB" beside
// "column_MiB", MiB = 2^20 bytes).
#include <malloc.h>

#include <chrono>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include <JavaScriptCore/JavaScript.h>

#include "app/scripting/ScriptEngine.hpp"
#include "app/state/AppState.hpp"

using namespace lumetrax;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int valueCount = 1000000;

std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // large blocks are mapped apart from the heap
}

const char* arrayScript = "(function () { var a = []; for (let i = 0; i < 1000000; ++i) a.push(i * 0.25 + 1); "
                          "return a; })()";

struct BareContext {
    JSGlobalContextRef context = JSGlobalContextCreate(nullptr);
    ~BareContext() { JSGlobalContextRelease(context); }
    JSObjectRef makeArray() {
        JSStringRef source = JSStringCreateWithUTF8CString(arrayScript);
        JSValueRef value = JSEvaluateScript(context, source, nullptr, nullptr, 1, nullptr);
        JSStringRelease(source);
        JSValueProtect(context, value);
        return JSValueToObject(context, value, nullptr);
    }
};

// Seconds of the bare conversion of the context's array into doubles.
double bareArrayToDoubles(BareContext& bare, JSObjectRef array) {
    const auto start = Clock::now();
    std::vector<double> out(valueCount);
    for (unsigned i = 0; i < static_cast<unsigned>(valueCount); ++i)
        out[i] = JSValueToNumber(bare.context, JSObjectGetPropertyAtIndex(bare.context, array, i, nullptr), nullptr);
    benchmark::DoNotOptimize(out.data());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of the bare conversion of the values into a new array of the context.
double bareDoublesToArray(BareContext& bare, const std::vector<double>& values) {
    const auto start = Clock::now();
    std::vector<JSValueRef> items(valueCount);
    for (int i = 0; i < valueCount; ++i) items[i] = JSValueMakeNumber(bare.context, values[i]);
    JSObjectRef array = JSObjectMakeArray(bare.context, items.size(), items.data(), nullptr);
    benchmark::DoNotOptimize(array);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<double> bareValues() {
    std::vector<double> values(valueCount);
    for (int i = 0; i < valueCount; ++i) values[i] = i * 0.25 + 1;
    return values;
}

void BM_BareArrayToDoubles(benchmark::State& state) {
    BareContext bare;
    JSObjectRef array = bare.makeArray();
    for (auto _ : state) state.SetIterationTime(bareArrayToDoubles(bare, array));
    JSValueUnprotect(bare.context, array);
}
BENCHMARK(BM_BareArrayToDoubles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BareDoublesToArray(benchmark::State& state) {
    BareContext bare;
    const std::vector<double> values = bareValues();
    for (auto _ : state) state.SetIterationTime(bareDoublesToArray(bare, values));
}
BENCHMARK(BM_BareDoublesToArray)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Runs the script to its end; the texts it printed.
QStringList runToEnd(ScriptEngine& engine, const QString& code, std::optional<QString>& message) {
    QStringList printed;
    QEventLoop loop;
    engine.setOnOutput([&](const QString& text) { printed << text; });
    engine.setOnFinish([&](const std::optional<QString>& m) {
        message = m;
        loop.quit();
    });
    engine.run(code);
    loop.exec();
    return printed;
}

// One iteration: build the array, then setCol and getCol, each timed by the script itself.
void BM_SetColGetCol(benchmark::State& state) {
    AppState appState;
    ScriptEngine engine(&appState);
    const QString script = QStringLiteral(
        "var k = (globalThis.k = (globalThis.k || 0) + 1); var a = []; "
        "for (let i = 0; i < 1000000; ++i) a.push(i * 0.25 + k); var t0 = Date.now(); __lx.setCol(null, 'B', a); var t1 = Date.now(); "
        "var b = __lx.getCol(null, 'B'); var t2 = Date.now(); "
        "if (b.length !== a.length || b[12345] !== a[12345]) throw 'wrong values'; "
        "__lx.print(String(t1 - t0) + ' ' + String(t2 - t1));")
        ;
    // The bare conversions in each iteration too, so that the ratios stand in a run of this case alone.
    BareContext bare;
    JSObjectRef bareArray = bare.makeArray();
    const std::vector<double> values = bareValues();
    double bareInTotal = 0, bareOutTotal = 0;
    double setTotal = 0, getTotal = 0, setWorst = 0, getWorst = 0;
    double growth = 0;
    int steps = 0;
    for (auto _ : state) {
        QCoreApplication::processEvents();
        const std::size_t before = heapInUse();
        const std::size_t undoBefore = appState.history().undoStack().size();
        std::optional<QString> message;
        const QStringList printed = runToEnd(engine, script, message);
        QCoreApplication::processEvents();
        if (message || printed.size() != 1) {
            state.SkipWithError(qPrintable(message.value_or("no timing printed")));
            break;
        }
        const QStringList parts = printed.front().split(' ');
        const double setSeconds = parts[0].toDouble() / 1e3, getSeconds = parts[1].toDouble() / 1e3;
        state.SetIterationTime(setSeconds + getSeconds);
        setTotal += setSeconds;
        getTotal += getSeconds;
        setWorst = std::max(setWorst, setSeconds);
        getWorst = std::max(getWorst, getSeconds);
        // The script's own array is garbage by now; what stays is the document and its history.
        const std::size_t after = heapInUse();
        if (appState.history().undoStack().size() > undoBefore) {
            growth += after > before ? static_cast<double>(after - before) : 0.0;
            ++steps;
        }
        bareInTotal += bareArrayToDoubles(bare, bareArray);
        bareOutTotal += bareDoublesToArray(bare, values);
    }
    JSValueUnprotect(bare.context, bareArray);
    const double n = static_cast<double>(state.iterations());
    state.counters["setCol_s"] = setTotal / n;
    state.counters["getCol_s"] = getTotal / n;
    state.counters["setCol_worst_s"] = setWorst;
    state.counters["getCol_worst_s"] = getWorst;
    if (bareInTotal > 0) state.counters["setCol_ratio_to_bare"] = setTotal / bareInTotal;
    if (bareOutTotal > 0) state.counters["getCol_ratio_to_bare"] = getTotal / bareOutTotal;
    if (steps > 0) {
        state.counters["growthPerStep_MiB"] = growth / steps / (1024.0 * 1024.0);
        state.counters["column_MiB"] = valueCount * sizeof(std::optional<double>) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_SetColGetCol)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The script engine: output and end-of-run order, error messages with the script's own line
// numbers, globals kept between runs, dropped second runs, argument and result conversion, stop
// requests (native loops, pure JavaScript loops, scripts that catch "Stopped"), an event loop that
// keeps running while a script spins, engines or states that go away in the middle of a run, and
// the memory budget: runaway scripts end out of memory near it and give the memory back, ordinary
// ones run, and the budget follows the machine's (or its control group's) memory.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/scripting/ScriptEngine.hpp"
#include "app/scripting/ScriptMemoryBudget.hpp"
#include "app/scripting/ScriptNatives.hpp"
#include "app/state/AppState.hpp"
#include "app/state/UndoHistory.hpp"
#include "support/PeakMemory.hpp"
#include "support/QtTestMain.hpp"

namespace script_engine_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// What reached the main thread, in order: "out:<text>" and "end:<message>" ("end:-" for none).
struct Recorder {
    QStringList events;
    int finishes = 0;
    std::optional<QString> message;

    void attach(ScriptEngine& engine) {
        engine.setOnOutput([this](const QString& text) { events << "out:" + text; });
        engine.setOnFinish([this](const std::optional<QString>& m) {
            events << "end:" + m.value_or("-");
            message = m;
            ++finishes;
        });
    }
    QStringList outputs() const {
        QStringList out;
        for (const QString& e : events)
            if (e.startsWith("out:")) out << e.mid(4);
        return out;
    }
};

NativeArguments args(std::initializer_list<std::optional<ScriptValue>> list) {
    return NativeArguments(list);
}

constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
// The budget the memory tests set: small enough to reach in seconds, far above what the engine
// and an ordinary script hold.
constexpr std::uint64_t testBudget = 192 * mebibyte;
// The most a runaway's process may grow by: the budget; an eighth more when the collection at the
// budget frees a little and lets the run go on (the next one waits that long); what the run
// allocates until the watch looks again (an array of a million numbers here); and the room of the
// deciding collection itself (about a fifth of a heap of small objects). That is a little over a
// third: 12-20 % more than the budget was seen when the first collection decided, 30-34 % when
// it let the run go on. Half the budget more still tells a watch that counted the garbage of an
// earlier run as room (three quarters of the budget more).
constexpr std::uint64_t runawayPeakBound = testBudget + testBudget / 2;

// The runaways of the memory tests: one keeps large arrays, one small objects, one typed arrays'
// contents (which live outside the engine's own heap). Each allocates on its third line. The small
// objects hold each other in a chain: kept in one array, they would also make the array copy its
// whole list of references each time it grows, a single allocation of up to a fifth of the budget
// that may land just before the watch looks (what it allocates between two looks is not held to
// the budget), so the run's peak would depend on where the copies fall.
const char* const largeArrays = "let a = [];\nlet i = 0;\nwhile (true) { a.push(new Array(1000000).fill(i++ + 0.5)); }";
const char* const smallObjects = "let a = null;\n\nwhile (true) a = {x: Math.random(), next: a};";
const char* const typedArrays = "const a = [];\n\nfor (;;) a.push(new Float64Array(1000000).fill(1.5));";

QString outOfMemoryMessage(std::uint64_t budget, bool globalsCleared, int line) {
    return QString::fromUtf8(ScriptEngine::outOfMemoryText) +
           QString::fromStdString(ScriptMemoryBudget::sizeText(budget)) +
           (globalsCleared ? QString::fromUtf8(ScriptEngine::globalsClearedText) : QString()) + "  (line " +
           QString::number(line) + ")";
}

// A file's text, written below root; its folders are made.
void writeFile(const QString& root, const QString& path, const QByteArray& text) {
    const QString full = root + path;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}  // namespace

class ScriptEngineTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ScriptEngine> engine;
    Recorder recorder;
    int calls = 0;                     // calls of the native "count"
    NativeArguments lastArguments;     // what "args" received last
    std::optional<ScriptValue> given;  // what "give" returns
    std::function<void()> duringCall;  // what "hook" does on the main thread

    std::vector<ScriptEngine::Native> testNatives(const ScriptEngine::Emitter& output) {
        return {
            {"print",
             [output](const NativeArguments& a, AppState&) -> std::optional<ScriptValue> {
                 QStringList parts;
                 for (const auto& v : a) {
                     if (!v) continue;
                     if (const std::string* t = v->text())
                         parts << QString::fromStdString(*t);
                     else if (const double* n = v->number())
                         parts << QString::number(*n);
                     else
                         parts << "?";
                 }
                 output(parts.join(' ').toStdString());
                 return std::nullopt;
             }},
            // Printing as the application's print does it, on the script thread.
            {"emit", [](const NativeArguments&, AppState&) -> std::optional<ScriptValue> { return std::nullopt; },
             [output](const NativeArguments& a) -> std::optional<ScriptValue> {
                 const std::string* text = a.empty() || !a[0] ? nullptr : a[0]->text();
                 output(text ? *text : std::string());
                 return std::nullopt;
             }},
            {"count",
             [this](const NativeArguments&, AppState&) -> std::optional<ScriptValue> {
                 return static_cast<double>(++calls);
             }},
            {"args",
             [this](const NativeArguments& a, AppState&) -> std::optional<ScriptValue> {
                 lastArguments = a;
                 return std::nullopt;
             }},
            {"give", [this](const NativeArguments&, AppState&) { return given; }},
            {"fail",
             [](const NativeArguments&, AppState&) -> std::optional<ScriptValue> { throw ScriptError("Boom “x”"); }},
            {"newSheet",
             [](const NativeArguments&, AppState& s) -> std::optional<ScriptValue> {
                 return s.newWorksheet().string();
             }},
            {"hook",
             [this](const NativeArguments&, AppState&) -> std::optional<ScriptValue> {
                 if (duringCall) duringCall();
                 return std::nullopt;
             }},
        };
    }

    void makeEngine(std::string prelude = "\"use strict\";") {
        engine = std::make_unique<ScriptEngine>(
            state.get(), [this](const ScriptEngine::Emitter& e) { return testNatives(e); }, std::move(prelude));
        recorder.attach(*engine);
    }

    // Runs the script and waits for its end; false when it did not end in time.
    bool runToEnd(const QString& code, int timeoutMs = 10000) {
        const int before = recorder.finishes;
        engine->run(code);
        return QTest::qWaitFor([&] { return recorder.finishes > before; }, timeoutMs);
    }

    // Runs a script that should end by its memory budget and waits for its end. One that grows
    // past twice the budget instead is stopped, so that a failing test cannot take the machine's
    // memory, and the result is false as it is for a script that does not end in time.
    static bool runRunawayToEnd(ScriptEngine& e, Recorder& r, const QString& code) {
        const int before = r.finishes;
        const std::uint64_t resident = ScriptMemoryBudget::residentBytes();
        bool runaway = false;
        e.run(code);
        const bool ended = QTest::qWaitFor(
            [&] {
                if (!runaway && ScriptMemoryBudget::residentBytes() > resident + 2 * e.memoryLimit()) {
                    runaway = true;
                    e.setCancelled(true);
                }
                return r.finishes > before;
            },
            180000);
        if (!ended) e.setCancelled(true);
        return ended && !runaway;
    }

private slots:
    void initTestCase() { fixture.setUpProgram("ScriptEngineTest"); }
    void init() {
        fixture.setUpTest();
        state = std::make_unique<AppState>();
        recorder = Recorder{};
        calls = 0;
        lastArguments.clear();
        given.reset();
        duringCall = nullptr;
        makeEngine();
    }
    void cleanup() {
        engine.reset();
        state.reset();
    }

    void nativesAreRegisteredInTheTableOrder() {
        ScriptEngine real(state.get());
        Recorder r;
        r.attach(real);
        real.run("throw Object.keys(__lx).join(',') + ' ' + typeof __lx.print");
        QVERIFY(QTest::qWaitFor([&] { return r.finishes == 1; }, 10000));
        QStringList expected;
        for (std::string_view name : ScriptNatives::names()) expected << QString::fromUtf8(name.data(), name.size());
        QCOMPARE(expected.size(), 43);
        QCOMPARE(*r.message, expected.join(',') + " function");
    }

    void outputThenFinishInCallOrder() {
        QVERIFY(runToEnd("__lx.print('a'); __lx.print('b', 2); __lx.count(); __lx.print('c')"));
        QCOMPARE(recorder.events.join(" | "), QString("out:a | out:b 2 | out:c | end:-"));
        QVERIFY(!engine->isRunning());
    }

    void finishMessages_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");  // "-" for none
        QTest::newRow("empty") << ""
                               << "-";
        QTest::newRow("only comments") << "// nothing\n/* at all */"
                                       << "-";
        QTest::newRow("last line is a comment") << "__lx.count() // done"
                                                << "-";
        QTest::newRow("top-level return") << "return;\n__lx.fail()"
                                          << "-";
        QTest::newRow("error on line 3") << "var a = 1;\nvar b = 2;\nnull.x;"
                                         << "TypeError: null is not an object (evaluating 'null.x')  (line 3)";
        QTest::newRow("thrown error") << "\nthrow new Error('bad')"
                                      << "Error: bad  (line 2)";
        QTest::newRow("thrown string") << "throw 'oops'"
                                       << "oops";
        QTest::newRow("thrown number") << "throw 42"
                                       << "42";
        QTest::newRow("native error") << "var x = 1;\n__lx.fail()"
                                      << "Error: Boom “x”  (line 2)";
        QTest::newRow("native error caught") << "try { __lx.fail() } catch (e) { throw e.message }"
                                             << "Boom “x”";
        QTest::newRow("syntax error")
            << "var a = 1;\nvar = ;"
            << "SyntaxError: Unexpected token '='. Expected a parameter pattern or a ')' in parameter list.  (line 2)";
    }
    void finishMessages() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QVERIFY(runToEnd(code));
        if (message.startsWith("SyntaxError")) {
            // The engine's own wording of syntax errors may change; the form around it may not.
            QVERIFY2(recorder.message && recorder.message->startsWith("SyntaxError: ") &&
                         recorder.message->endsWith("  (line 2)"),
                     qPrintable(recorder.message.value_or("-")));
        } else {
            QCOMPARE(recorder.message.value_or("-"), message);
        }
        QCOMPARE(recorder.finishes, 1);
    }

    void globalsPersistButDeclarationsDoNot() {
        QVERIFY(runToEnd("kept = 5; globalThis.also = 'x'; let local = 6; var alsoLocal = 7;"));
        QVERIFY(runToEnd("__lx.print(typeof kept, typeof also, typeof local, typeof alsoLocal)"));
        QCOMPARE(recorder.outputs(), QStringList{"number string undefined undefined"});
    }

    void secondRunWhileRunningIsDropped() {
        engine->run("__lx.print('first')");
        QVERIFY(engine->isRunning());
        engine->run("__lx.print('second')");
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 1; }, 10000));
        QTest::qWait(100);
        QCOMPARE(recorder.events.join(" | "), QString("out:first | end:-"));
        // Once the end is reported, the next run is accepted.
        QVERIFY(runToEnd("__lx.print('third')"));
        QCOMPARE(recorder.outputs(), (QStringList{"first", "third"}));
    }

    void argumentsArriveConverted() {
        QVERIFY(
            runToEnd("__lx.args(undefined, null, 1.5, true, 'tëxt', [1, null, 'a', undefined, [false]], "
                     "{k: 2, n: null, o: {}}, Symbol('s'))"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        const NativeArguments expected = args({
            std::nullopt,
            std::nullopt,
            ScriptValue(1.5),
            ScriptValue(1.0),
            ScriptValue("tëxt"),
            ScriptValue(ScriptList{1.0, ScriptNull{}, "a", ScriptNull{}, ScriptList{0.0}}),
            ScriptValue(ScriptDict{{"k", 2.0}, {"n", ScriptNull{}}, {"o", ScriptDict{}}}),
            std::nullopt,
        });
        QCOMPARE(lastArguments.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(lastArguments[i] == expected[i], qPrintable(QString::number(i)));
    }

    // Long arrays take a faster road for their leading numbers; what arrives must not tell.
    void longArraysArriveConverted_data() {
        QTest::addColumn<QString>("array");  // an expression of 100 elements
        QTest::addColumn<ScriptList>("expected");
        auto numbers = [](std::size_t n, auto valueAt) {
            ScriptList list;
            for (std::size_t i = 0; i < n; ++i) list.push_back(valueAt(i));
            return list;
        };
        const auto quarter = [](std::size_t i) { return ScriptValue(static_cast<double>(i) * 0.25 - 3); };
        QTest::newRow("numbers") << "Array.from({length: 100}, (_, i) => i * 0.25 - 3)" << numbers(100, quarter);
        ScriptList mixed = numbers(100, quarter);
        mixed[70] = "a";
        mixed[71] = 1.0;  // true
        mixed[72] = ScriptNull{};
        mixed[73] = ScriptList{2.0};
        QTest::newRow("a text part-way") << "(() => { const a = Array.from({length: 100}, (_, i) => i * 0.25 - 3); "
                                            "a[70] = 'a'; a[71] = true; a[72] = null; a[73] = [2]; return a })()"
                                         << mixed;
        ScriptList first = numbers(100, quarter);
        first[0] = "x";
        QTest::newRow("a text first") << "(() => { const a = Array.from({length: 100}, (_, i) => i * 0.25 - 3); "
                                         "a[0] = 'x'; return a })()"
                                      << first;
        ScriptList holes(100, ScriptValue(ScriptNull{}));
        holes[3] = 2.0;
        QTest::newRow("holes") << "(() => { const a = new Array(100); a[3] = 2; return a })()" << holes;
        ScriptList gotten = numbers(100, quarter);
        gotten[80] = 5.0;
        QTest::newRow("a getter") << "(() => { const a = Array.from({length: 100}, (_, i) => i * 0.25 - 3); "
                                     "Object.defineProperty(a, 80, {get() { return 5 }}); return a })()"
                                  << gotten;
        QTest::newRow("globals replaced")
            << "(() => { const a = Array.from({length: 100}, (_, i) => i * 0.25 - 3); "
               "Object.defineProperty(Object.getPrototypeOf(Float64Array.prototype), 'length', {get() { return 3 }}); "
               "Array = function () { throw 'replaced' }; Float64Array = null; return a })()"
            << numbers(100, quarter);
    }
    void longArraysArriveConverted() {
        QFETCH(QString, array);
        QFETCH(ScriptList, expected);
        QVERIFY(runToEnd("__lx.args(" + array + ")"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(lastArguments.size(), std::size_t{1});
        const ScriptList* list = lastArguments[0] ? lastArguments[0]->list() : nullptr;
        QVERIFY(list);
        QCOMPARE(list->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) QVERIFY2((*list)[i] == expected[i], qPrintable(QString::number(i)));
    }

    void longArrayWhoseGetterThrows() {
        QVERIFY(runToEnd("const a = Array.from({length: 100}, (_, i) => i); "
                         "Object.defineProperty(a, 90, {get() { throw 'from getter' }}); __lx.args(a)"));
        QCOMPARE(recorder.message.value_or("-"), QString("from getter"));
        QVERIFY(lastArguments.empty());
    }

    void unconvertibleArgumentsGiveClearErrors_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("cyclic object") << "var a = {}; a.self = a; __lx.args(a)"
                                       << "Error: An argument is nested more than 64 levels deep  (line 1)";
        QTest::newRow("cyclic array") << "var a = []; a.push(a); __lx.args(1, a)"
                                      << "Error: An argument is nested more than 64 levels deep  (line 1)";
        QTest::newRow("huge sparse array") << "var s = []; s[4000000000] = 1; __lx.args(s)"
                                           << "Error: An argument holds more than 16777216 values  (line 1)";
        QTest::newRow("getter throws") << "__lx.args({get k() { throw 'from getter' }})"
                                       << "from getter";
    }
    void unconvertibleArgumentsGiveClearErrors() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QVERIFY(runToEnd(code));
        QCOMPARE(recorder.message.value_or("-"), message);
        QVERIFY(lastArguments.empty());     // the body never ran
        QVERIFY(runToEnd("__lx.args(1)"));  // and the engine goes on
        QCOMPARE(lastArguments.size(), std::size_t{1});
    }

    void resultsAreBridged_data() {
        QTest::addColumn<std::optional<ScriptValue>>("result");
        QTest::addColumn<QString>("json");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("nothing") << std::optional<ScriptValue>() << "null";
        QTest::newRow("NaN") << std::optional<ScriptValue>(nan) << "null";
        QTest::newRow("infinity") << std::optional<ScriptValue>(-inf) << "null";
        QTest::newRow("number") << std::optional<ScriptValue>(2.5) << "2.5";
        QTest::newRow("integer") << std::optional<ScriptValue>(std::int64_t{7}) << "7";
        QTest::newRow("boolean") << std::optional<ScriptValue>(true) << "true";
        QTest::newRow("text") << std::optional<ScriptValue>("a\"b") << "\"a\\\"b\"";
        QTest::newRow("numbers") << std::optional<ScriptValue>(ScriptList{1.0, nan, inf, ScriptNull{}, -2.0})
                                 << "[1,null,null,null,-2]";
        QTest::newRow("packed numbers") << std::optional<ScriptValue>(ScriptNumbers{{1.0, nan, -0.5}}) << "[1,null,-0.5]";
        std::vector<double> block(100);
        QString blockJSON;
        for (std::size_t i = 0; i < block.size(); ++i) {
            block[i] = i % 7 == 3 ? (i % 2 ? nan : -inf) : static_cast<double>(i) / 8;
            blockJSON += (i ? "," : "[") + (i % 7 == 3 ? QString("null") : QString::number(static_cast<double>(i) / 8));
        }
        QTest::newRow("long packed numbers") << std::optional<ScriptValue>(ScriptNumbers{block}) << blockJSON + "]";
        QTest::newRow("mixed list") << std::optional<ScriptValue>(ScriptList{"a", ScriptNull{}, ScriptList{nan}, 3})
                                    << "[\"a\",null,[null],3]";
        QTest::newRow("dictionary") << std::optional<ScriptValue>(ScriptDict{{"a", inf}, {"b", ScriptDict{{"c", 1.0}}}})
                                    << "{\"a\":null,\"b\":{\"c\":1}}";
    }
    void resultsAreBridged() {
        QFETCH(std::optional<ScriptValue>, result);
        QFETCH(QString, json);
        given = result;
        QVERIFY(runToEnd("__lx.print(JSON.stringify(__lx.give()))"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(recorder.outputs(), QStringList{json});
    }

    void longResultIgnoresReplacedGlobals() {
        given = ScriptNumbers{std::vector<double>(100, 1.5)};
        QVERIFY(runToEnd("const isArray = Array.isArray; Array = function () { throw 'replaced' }; "
                         "const r = __lx.give(); __lx.print(isArray(r) ? 'array' : 'other', r.length, r[99])"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(recorder.outputs(), QStringList{"array 100 1.5"});
    }

    void stopEndsTheRun_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("native loop") << "for (;;) __lx.count();"
                                     << "Error: Stopped  (line 1)";
        QTest::newRow("pure loop") << "__lx.count();\nfor (;;) {}"
                                   << "Stopped";
        QTest::newRow("loop that catches Stopped") << "for (;;) { try { __lx.count() } catch (e) {} }"
                                                   << "Stopped";
        QTest::newRow("catch around a pure loop")
            << "__lx.count(); try { for (;;) {} } catch (e) { globalThis.caught = true }"
            << "Stopped";
        QTest::newRow("finally around a pure loop")
            << "__lx.count(); try { for (;;) {} } finally { globalThis.caught = true }"
            << "Stopped";
    }
    void stopEndsTheRun() {
        QFETCH(QString, code);
        QFETCH(QString, message);
        engine->run(code);
        QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, 10000));
        QTest::qWait(50);
        QCOMPARE(recorder.finishes, 0);
        engine->setCancelled(true);
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 1; }, 5000));
        QCOMPARE(recorder.message.value_or("-"), message);
        // Termination cannot be caught, and the context stays usable.
        QVERIFY(runToEnd("__lx.print(typeof caught)"));
        QCOMPARE(recorder.outputs(), QStringList{"undefined"});
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QVERIFY(!engine->cancelled());
    }

    // A receiver that has fallen behind holds a printing script back: the script runs on once
    // the receiver says it has caught up, nothing is lost, and Stop ends the wait at once.
    void printingWaitsForTheReceiver() {
        QStringList received;
        std::size_t behind = 0;
        bool keepingUp = false;
        engine->setOnOutput([&](const QString& text) {
            received << text;
            if (!keepingUp) behind += static_cast<std::size_t>(text.size());
            engine->setOutputBacklog(behind);
        });
        engine->run("for (let i = 0; i < 100000; ++i) __lx.emit('line ' + i);");
        QVERIFY(QTest::qWaitFor([&] { return !received.isEmpty(); }, 10000));
        QTest::qWait(200);
        QVERIFY(engine->isRunning());
        QVERIFY2(behind < ScriptEngine::outputBacklogCharacters + 16, qPrintable(QString::number(behind)));
        keepingUp = true;
        behind = 0;
        engine->setOutputBacklog(0);
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 1; }, 20000));
        QCOMPARE(received.size(), 100000);
        for (int i = 0; i < 100000; i += 997) QCOMPARE(received[i], "line " + QString::number(i));

        engine->setOutputBacklog(ScriptEngine::outputBacklogCharacters);
        engine->run("__lx.emit('held'); __lx.count();");
        QTest::qWait(100);
        QCOMPARE(calls, 0);
        engine->setCancelled(true);
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 2; }, 2000));
        QCOMPARE(recorder.message.value_or("-"), QString("Error: Stopped  (line 1)"));
    }

    // The watchdog looks at the stop flag many times during a long computation and lets it go on.
    void longPureLoopRunsToItsEnd() {
        QVERIFY(runToEnd(
            "var t = Date.now(); var n = 0; while (Date.now() - t < 300) ++n; __lx.print(n > 0 ? 'done' : 'no')"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(recorder.outputs(), QStringList{"done"});
    }

    void scriptThatCatchesStoppedCannotChangeTheProject() {
        const std::size_t sheets = state->project().worksheets.size();
        engine->run(
            "for (;;) { try { __lx.count() } catch (e) { globalThis.first = e.message; break } }\n"
            "try { __lx.newSheet() } catch (e) { globalThis.second = e.message }\n"
            "try { __lx.newSheet() } catch (e) { globalThis.third = e.message }");
        QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, 10000));
        engine->setCancelled(true);
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 1; }, 5000));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(state->project().worksheets.size(), sheets);
        QVERIFY(runToEnd("__lx.print(first, second, third)"));
        QCOMPARE(recorder.outputs(), QStringList{"Stopped Stopped Stopped"});
    }

    void eventLoopRunsWhileScriptSpins() {
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        engine->run("for (;;) {}");
        QVERIFY(QTest::qWaitFor([&] { return ticks >= 10; }, 5000));
        QVERIFY(engine->isRunning());
        engine->setCancelled(true);
        QVERIFY(QTest::qWaitFor([&] { return recorder.finishes == 1; }, 5000));
        QCOMPARE(recorder.message.value_or("-"), QString("Stopped"));
    }

    void nativesSeeAStateThatIsGone() {
        state.reset();
        QVERIFY(runToEnd("__lx.count()"));
        QCOMPARE(recorder.message.value_or("-"), QString("Error: Lumetrax is not available  (line 1)"));
        QCOMPARE(calls, 0);
    }

    void preludeFailureIsLoggedAndEarlierDefinitionsStay() {
        QTest::ignoreMessage(QtWarningMsg, "Lumetrax script prelude error: Error: bad prelude");
        makeEngine("var early = 1;\nthrow new Error('bad prelude');\nvar late = 2;");
        QVERIFY(runToEnd("__lx.print(typeof early, typeof late)"));
        QCOMPARE(recorder.outputs(), QStringList{"number undefined"});
    }

    void preludeCallingANativeFailsInsteadOfWaiting() {
        QTest::ignoreMessage(QtWarningMsg, "Lumetrax script prelude error: Error: Lumetrax is not available");
        makeEngine("__lx.count();");
        QCOMPARE(calls, 0);
        QVERIFY(runToEnd("__lx.count()"));
        QCOMPARE(calls, 1);
    }

    // Closing the window mid-run: nothing is reported for the destroyed engine, nothing waits.
    void engineDestroyedDuringPureLoop() {
        engine->run("__lx.count(); for (;;) {}");
        QVERIFY(QTest::qWaitFor([&] { return calls > 0; }, 10000));
        engine.reset();
        QTest::qWait(200);
        QCOMPARE(recorder.finishes, 0);
    }

    void engineDestroyedWhileNativeWaitsForMainThread() {
        engine->run("__lx.print('lost'); __lx.count()");
        // The worker posts its call while the main thread does not turn the event loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        engine.reset();
        QTest::qWait(200);
        QCOMPARE(calls, 0);
        QCOMPARE(recorder.finishes, 0);
        QVERIFY(recorder.events.isEmpty());
    }

    void engineDestroyedInsideANativeBody() {
        duringCall = [this] { engine.reset(); };
        engine->run("__lx.hook(); __lx.count()");
        QVERIFY(QTest::qWaitFor([&] { return !engine; }, 10000));
        QTest::qWait(200);
        QCOMPARE(calls, 0);
        QCOMPARE(recorder.finishes, 0);
    }

    void engineDestroyedWhileRunIsQueued() {
        engine->run("__lx.count()");
        engine.reset();
        QTest::qWait(200);
        QCOMPARE(calls, 0);
        QCOMPARE(recorder.finishes, 0);
    }

    // Each runaway ends with the out-of-memory message and the line it had reached, once the
    // process has grown by the budget (the watch looks only then) and within runawayPeakBound;
    // the memory is back when the end is reported (but for the engine's compiled
    // code and kept blocks), and the globals of earlier runs are kept.
    void runawayScriptsEndOutOfMemory_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("large arrays") << largeArrays;
        QTest::newRow("small objects") << smallObjects;
        QTest::newRow("typed arrays") << typedArrays;
    }
    void runawayScriptsEndOutOfMemory() {
        QFETCH(QString, code);
        QVERIFY(runToEnd("kept = 5"));
        engine->setMemoryLimit(testBudget);
        QCOMPARE(engine->memoryLimit(), testBudget);
        testsupport::PeakMemory peak;
        QVERIFY(peak.available());
        const std::uint64_t before = ScriptMemoryBudget::residentBytes();
        QVERIFY(runRunawayToEnd(*engine, recorder, code));
        const auto grown = static_cast<std::uint64_t>(peak.growth());
        QCOMPARE(recorder.message.value_or("-"), outOfMemoryMessage(testBudget, false, 3));
        QVERIFY2(grown > testBudget, qPrintable(QString::number(grown / mebibyte)));
        QVERIFY2(grown < runawayPeakBound, qPrintable(QString::number(grown / mebibyte)));
        const std::uint64_t after = ScriptMemoryBudget::residentBytes();
        QVERIFY2(after < before + testBudget / 3, qPrintable(QString::number((after - before) / mebibyte)));

        QVERIFY(runToEnd("__lx.print(typeof a, kept)"));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(recorder.outputs(), QStringList{"undefined 5"});
    }

    // A run counts its growth from where the process stands when it starts; the garbage of a large
    // run before it (three quarters of the budget) is not room the next one may take unseen.
    void runawayAfterALargeRunStaysWithinItsBudget() {
        engine->setMemoryLimit(testBudget);
        testsupport::PeakMemory peak;
        QVERIFY(runToEnd("const t = [];\nfor (let k = 0; k < 18; ++k) t.push(new Array(1000000).fill(k));\n"
                         "__lx.print(t.length)",
                         60000));
        QCOMPARE(recorder.outputs(), QStringList{"18"});
        QVERIFY(runRunawayToEnd(*engine, recorder, largeArrays));
        QCOMPARE(recorder.message.value_or("-"), outOfMemoryMessage(testBudget, false, 3));
        const auto grown = static_cast<std::uint64_t>(peak.growth());
        QVERIFY2(grown < runawayPeakBound, qPrintable(QString::number(grown / mebibyte)));
    }

    // A runaway that keeps what it allocates in a global: the memory can only come back with the
    // global scope, which is made anew with the prelude's definitions; the message says so. The
    // project and its undo history are as before, and the next runs work.
    void runawayHeldByAGlobalClearsTheGlobals() {
        ScriptEngine real(state.get());
        Recorder r;
        r.attach(real);
        real.run("newSheet('Kept'); kept = 5;");
        QVERIFY(QTest::qWaitFor([&] { return r.finishes == 1; }, 10000));
        QCOMPARE(r.message.value_or("-"), QString("-"));
        const Project project = state->project();
        const std::size_t undoSteps = state->history().undoStack().size();
        const bool dirty = state->isDirty();

        real.setMemoryLimit(testBudget);
        const std::uint64_t before = ScriptMemoryBudget::residentBytes();
        // The global is set on the loop's line: an interrupted frame that has written a global
        // before its loop may be placed where it did so rather than in the loop.
        QVERIFY(runRunawayToEnd(real, r,
                                "// the arrays are kept in a global\n\n"
                                "held = []; while (true) held.push(new Array(1000000).fill(0.5));"));
        QCOMPARE(r.message.value_or("-"), outOfMemoryMessage(testBudget, true, 3));
        const std::uint64_t after = ScriptMemoryBudget::residentBytes();
        QVERIFY2(after < before + testBudget / 3, qPrintable(QString::number((after - before) / mebibyte)));
        QVERIFY(UndoHistory::sameContent(project, state->project()));
        QCOMPARE(state->history().undoStack().size(), undoSteps);
        QCOMPARE(state->isDirty(), dirty);

        real.run("print(typeof held, typeof kept, typeof wks, wks('Kept').name)");
        QVERIFY(QTest::qWaitFor([&] { return r.finishes == 3; }, 10000));
        QCOMPARE(r.message.value_or("-"), QString("-"));
        QCOMPARE(r.outputs(), QStringList{"undefined undefined function Kept"});
    }

    // Scripts that allocate far more than the budget in all but hold much less of it at a time:
    // the engine's own collections, or the watch's, keep them going.
    void ordinaryLargeArraysRun_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("output");
        QTest::newRow("one array at a time")
            << "let s = 0;\nfor (let k = 0; k < 60; ++k) { const b = new Array(1000000).fill(k); s += b[999999]; }\n"
               "__lx.print(s)"
            << "1770";
        // Held and uncollected together pass the budget: the watch's collections let it go on.
        QTest::newRow("half the budget kept")
            << "const keep = [];\nfor (let k = 0; k < 12; ++k) keep.push(new Array(1000000).fill(k));\n"
               "let s = 0;\nfor (let k = 0; k < 60; ++k) s += new Array(1000000).fill(k)[5];\n"
               "__lx.print(s + keep[11][999999], keep.length)"
            << "1781 12";
        QTest::newRow("numbers through a native")
            << "for (let k = 0; k < 10; ++k) __lx.args(Array.from({length: 1000000}, (_, i) => i + k));\n"
               "__lx.print('done')"
            << "done";
    }
    void ordinaryLargeArraysRun() {
        QFETCH(QString, code);
        QFETCH(QString, output);
        engine->setMemoryLimit(testBudget);
        QVERIFY(runToEnd(code, 180000));
        QCOMPARE(recorder.message.value_or("-"), QString("-"));
        QCOMPARE(recorder.outputs(), QStringList{output});
    }

    void sizeTexts_data() {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("4 GiB") << quint64{4} * 1024 * mebibyte << "4 GB";
        QTest::newRow("1.5 GiB") << quint64{3} * 512 * mebibyte << "1.5 GB";
        QTest::newRow("a quarter of 23.4 GiB") << quint64{23962} * mebibyte / 4 << "5.9 GB";
        QTest::newRow("1 GiB") << quint64{1024} * mebibyte << "1 GB";
        QTest::newRow("192 MiB") << quint64{192} * mebibyte << "192 MB";
        QTest::newRow("just under 1 GiB") << quint64{1023} * mebibyte << "1023 MB";
    }
    void sizeTexts() {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(ScriptMemoryBudget::sizeText(bytes)), text);
    }

    // The machine's memory is the physical memory, or the smallest limit of the process's control
    // group or any group above it, in either version of the control group file systems.
    void machineMemoryFollowsTheControlGroup_data() {
        QTest::addColumn<QString>("cgroupList");  // /proc/self/cgroup
        QTest::addColumn<QStringList>("files");   // path=text below the mount folder
        QTest::addColumn<quint64>("memory");
        const quint64 physical = quint64{16} << 30;
        QTest::newRow("no control group") << "" << QStringList{} << physical;
        QTest::newRow("version 2 without a limit") << "0::/user.slice/app.scope\n"
                                                   << QStringList{"/user.slice/app.scope/memory.max=max\n"} << physical;
        QTest::newRow("version 2, own limit")
            << "0::/a/b\n"
            << QStringList{"/a/b/memory.max=3221225472\n", "/a/memory.max=max\n"} << (quint64{3} << 30);
        QTest::newRow("version 2, a parent's limit")
            << "0::/a/b\n"
            << QStringList{"/a/b/memory.max=max\n", "/a/memory.max=2147483648\n"} << (quint64{2} << 30);
        QTest::newRow("version 2 in a container") << "0::/\n"
                                                  << QStringList{"/memory.max=1073741824\n"} << (quint64{1} << 30);
        QTest::newRow("version 2 beside version 1")
            << "1:name=systemd:/\n0::/x\n"
            << QStringList{"/unified/x/memory.max=3221225472\n"} << (quint64{3} << 30);
        QTest::newRow("version 1, own limit")
            << "5:cpuacct,cpu:/\n4:memory:/job\n"
            << QStringList{"/memory/job/memory.limit_in_bytes=3221225472\n"} << (quint64{3} << 30);
        QTest::newRow("version 1 without a limit")
            << "4:memory:/job\n"
            << QStringList{"/memory/job/memory.limit_in_bytes=9223372036854771712\n"} << physical;
        QTest::newRow("version 1, the group not visible")
            << "4:memory:/host/path\n"
            << QStringList{"/memory/memory.limit_in_bytes=2147483648\n"} << (quint64{2} << 30);
        QTest::newRow("a limit above the physical memory") << "0::/a\n"
                                                           << QStringList{"/a/memory.max=34359738368\n"} << physical;
        QTest::newRow("a memory controller of another name")
            << "4:memory_x:/job\n"
            << QStringList{"/memory/job/memory.limit_in_bytes=1073741824\n"} << physical;
    }
    void machineMemoryFollowsTheControlGroup() {
        QFETCH(QString, cgroupList);
        QFETCH(QStringList, files);
        QFETCH(quint64, memory);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        for (const QString& file : files) {
            const qsizetype equals = file.indexOf('=');
            writeFile(root.path(), file.left(equals), file.mid(equals + 1).toUtf8());
        }
        QCOMPARE(
            ScriptMemoryBudget::machineMemory(cgroupList.toStdString(), root.path().toStdString(), quint64{16} << 30),
            memory);
    }

    void defaultBudgetIsAQuarterOfTheMachineAtMostFourGiB() {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        std::uint64_t totalKiB = 0;
        while (meminfo >> key && key != "MemTotal:") meminfo.ignore(1 << 10, '\n');
        meminfo >> totalKiB;
        QVERIFY(totalKiB > 0);
        QVERIFY(ScriptMemoryBudget::machineMemory() <= totalKiB * 1024);
        QCOMPARE(ScriptMemoryBudget::defaultLimit(),
                 std::min(ScriptMemoryBudget::machineMemory() / 4, std::uint64_t{4} << 30));
        QCOMPARE(engine->memoryLimit(), ScriptMemoryBudget::defaultLimit());
    }

    void engineDestroyedFromTheFinishCallback() {
        engine->setOnFinish([this](const std::optional<QString>&) { engine.reset(); });
        engine->run("__lx.count()");
        QVERIFY(QTest::qWaitFor([&] { return !engine; }, 10000));
        QCOMPARE(calls, 1);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ScriptEngineTest)

}  // namespace script_engine_test

#include "ScriptEngineTest.moc"

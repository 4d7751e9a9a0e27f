// ScriptEngine: runs the user's JavaScript against the open project. One JavaScriptCore context,
// named "Lumetrax", lives on the engine's own worker thread ("Lumetrax.script") and is touched
// nowhere else; the global object `__lx` carries the native functions, whose bodies run on the
// main thread with the AppState while the script thread waits for them. Printed output and the
// end of each run reach the main thread asynchronously, in the order they were produced.
//
// Stopping sets a flag: every later native call of the run throws "Stopped", and the context
// group's watchdog, which looks at the flag a few dozen times a second while JavaScript runs,
// ends a script that calls no native at all, uncatchably.
//
// The same watchdog holds each run to a memory budget (ScriptMemoryBudget): a run that still holds
// more than it after a full collection ends, uncatchably, with an out-of-memory message and the
// line it had reached. What the run left in global variables is then given back as well: when
// that is more than half the budget, the context is made anew (the prelude again, the earlier
// runs' globals gone), so that the next run starts with its whole budget.
//
// An error raised inside the prelude (a native's failure, a bad argument) is reported with the
// line of the script that called the prelude, not the prelude's own line.
//
// Closing the window may destroy the engine in the middle of a run: the main thread never waits
// for the script thread after construction. The engine's parts that the worker needs live in a
// shared block; a native waiting for the main thread is released with "Stopped", nothing is
// reported for a destroyed engine, and the worker releases the context on its own once the run
// has ended.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/scripting/ScriptError.hpp"
#include "app/scripting/ScriptValue.hpp"

namespace lumetrax {

class AppState;

class ScriptEngine final {
public:
    // A native body: runs on the main thread with the converted arguments and the state. Its
    // result is bridged back to JavaScript; what it throws becomes a JavaScript exception whose
    // message is the error's text.
    using NativeBody = std::function<std::optional<ScriptValue>(const NativeArguments& args, AppState& state)>;
    // A body that touches no state and may run on the script thread itself (after the stop test).
    using WorkerBody = std::function<std::optional<ScriptValue>(const NativeArguments& args)>;
    struct Native {
        std::string name;
        NativeBody body;
        // When set, used instead of `body` without the hop to the main thread: printing needs
        // no state, and a round trip per printed line would make long outputs crawl.
        WorkerBody workerBody = nullptr;
        // When set, a long array of nothing but numbers, at any depth of the arguments, arrives
        // packed (ScriptNumbers) instead of as a list: for the bodies that fill columns, whose
        // readers take both, so that a million numbers need no value object each.
        bool packsNumbers = false;
    };

    struct Shared;  // the part of the engine that the worker thread shares

    // Hands one output text to the engine's onOutput on the main thread, after what was handed
    // before; does nothing once the engine is gone. Refers to the engine without keeping it alive.
    // May be called on either thread: texts wait in a queue that the main thread empties in one
    // turn, and a script thread that gets more than `outputBacklog` texts or, counting what the
    // receiver has not shown yet (setOutputBacklog), `outputBacklogCharacters` ahead waits.
    class Emitter {
    public:
        void operator()(const std::string& text) const;

    private:
        friend class ScriptEngine;
        std::weak_ptr<Shared> shared_;
    };

    // The natives to register on `__lx`, in order; given the emitter of the engine being made.
    using NativeTable = std::function<std::vector<Native>(const Emitter& output)>;

    // An example script of the script window: a short stable identifier, the English title (its
    // localisation key) and the script text.
    struct Example {
        QString id;
        QString titleKey;
        QString code;
    };
    // The five examples, in the order the window lists them, whatever the interface language.
    static const std::vector<Example>& examples();

    // The texts of the two failures every native call can meet before its body runs.
    static constexpr const char* stoppedText = "Stopped";
    static constexpr const char* unavailableText = "Lumetrax is not available";
    // The beginning of the message of a run that passed its memory budget; the budget follows.
    static constexpr const char* outOfMemoryText = "Out of memory: the script used more than its memory limit of ";
    // Added to it when the global variables were cleared to give the memory back.
    static constexpr const char* globalsClearedText = "; its global variables were cleared to give the memory back";
    // Processor time after which the watchdog looks at the stop flag again, in seconds.
    static constexpr double watchdogPeriod = 0.02;
    // Printed texts the script thread may queue before it waits for the main thread.
    static constexpr std::size_t outputBacklog = 20000;
    // Printed characters the script thread may be ahead of what is shown before it waits: a
    // script printing faster than the output pane can lay lines out would otherwise leave the
    // pane further behind with every line. About two turns of the pane, well within 0.2 s.
    static constexpr std::size_t outputBacklogCharacters = 64 * 1024;

    // When construction returns: once the context is set up, or at once, the set-up going on on
    // the worker meanwhile (a window builds its widgets while the engine starts). Runs wait
    // for the set-up either way.
    enum class SetUp { finished, started };

    // On the main thread. Sets the context up on the worker (registers the natives of the
    // application's table, evaluates the prelude).
    explicit ScriptEngine(AppState* state, SetUp setUp = SetUp::finished);
    // The same with other natives and another prelude text.
    ScriptEngine(AppState* state, const NativeTable& natives, std::string prelude, SetUp setUp = SetUp::finished);
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Returns once the set-up has finished.
    void waitForSetUp();

    // Starts one run of the script and returns at once; dropped while a run is under way. The
    // script's top-level declarations are local to the run; what it assigns to globals stays.
    void run(const QString& code);
    // The stop request. Cleared by every accepted run.
    void setCancelled(bool value);
    bool cancelled() const;
    // The memory a run may take, in bytes; ScriptMemoryBudget::defaultLimit() until set. A new
    // value holds from the next run on.
    void setMemoryLimit(std::uint64_t bytes);
    std::uint64_t memoryLimit() const;
    // From an accepted run until its end has been reported on the main thread.
    bool isRunning() const { return isRunning_; }

    // Each printed text, on the main thread.
    void setOnOutput(std::function<void(const QString&)> callback) { onOutput_ = std::move(callback); }
    // How many characters handed to onOutput its receiver has not shown yet, on the main thread.
    void setOutputBacklog(std::size_t characters);
    // The end of each run on the main thread: the error message, or nothing when it succeeded.
    void setOnFinish(std::function<void(const std::optional<QString>&)> callback) { onFinish_ = std::move(callback); }

    // A native result as JavaScript receives it: nothing and numbers that are not finite become
    // null, at every depth.
    static ScriptValue bridge(const std::optional<ScriptValue>& value);
    // The same in place: a result of a million numbers is not copied on its way back.
    static ScriptValue bridge(std::optional<ScriptValue>&& value);

private:
    void finish(const std::optional<std::string>& message);
    void output(const QString& text);

    std::shared_ptr<Shared> shared_;
    bool isRunning_ = false;
    std::function<void(const QString&)> onOutput_;
    std::function<void(const std::optional<QString>&)> onFinish_;
};

}  // namespace lumetrax

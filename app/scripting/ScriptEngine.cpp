// ScriptEngine: the worker thread with its JavaScriptCore context, the native calls' round trip
// to the main thread, runs and their reports, and the watchdog that ends a stopped script or one
// that holds more memory than its budget.
#include "app/scripting/ScriptEngine.hpp"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <pthread.h>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QtDebug>

#include <JavaScriptCore/JavaScript.h>

#include "app/scripting/ExecutionTimeLimit.hpp"
#include "app/scripting/NumberBlocks.hpp"
#include "app/scripting/ScriptMemoryBudget.hpp"
#include "app/scripting/ScriptNatives.hpp"
#include "app/scripting/ScriptPrelude.hpp"
#include "app/scripting/ScriptValueConversion.hpp"
#include "app/state/AppState.hpp"

// Exported by the engine's library but left out of its public headers: the frames of the running
// JavaScript, innermost first, one per line ("#1 name() at source:line").
extern "C" JS_EXPORT JSStringRef JSContextCreateBacktrace(JSContextRef ctx, unsigned maxStackSize);

namespace lumetrax {

namespace conv = ScriptValueConversion;

namespace {
struct Worker;
}

struct ScriptEngine::Shared {
    // Written on the main thread, read on the worker at every native call and watchdog check.
    std::atomic<bool> cancelled{false};
    // Written on the main thread, read on the worker when a run starts.
    std::atomic<std::uint64_t> memoryLimit{ScriptMemoryBudget::defaultLimit()};
    // Fixed before the worker starts.
    std::vector<Native> natives;
    std::string prelude;

    // Fixed before set-up ends.
    std::thread::id workerThread;

    // Main thread only.
    ScriptEngine* engine = nullptr;  // none once the engine is destroyed
    QPointer<AppState> state;

    // Guarded by mutex: the worker's task queue and the end of the engine.
    std::mutex mutex;
    std::condition_variable wake;  // a task, a finished native call, or closing
    std::deque<std::function<void(Worker&)>> tasks;
    bool closing = false;
    bool setUpDone = false;
    // Printed texts not yet handed to onOutput, and whether a block that hands them is posted.
    std::vector<QString> pendingOutput;
    std::size_t pendingCharacters = 0;
    std::size_t unshownCharacters = 0;  // handed over, not yet shown, as the receiver said last
    bool outputPosted = false;

    // Posts a block to the main thread unless the engine is gone. Checking and posting under the
    // lock that the destructor takes keeps a late post from reaching an application already
    // being torn down after the engine.
    template <class Block>
    bool postToMain(Block&& block) {
        std::lock_guard lock(mutex);
        QCoreApplication* app = QCoreApplication::instance();
        if (closing || !app) return false;
        QMetaObject::invokeMethod(app, std::forward<Block>(block), Qt::QueuedConnection);
        return true;
    }
};

namespace {

struct PendingCall {
    std::optional<ScriptValue> result;
    std::exception_ptr error;
    bool done = false;  // guarded by Shared::mutex
};

JSValueRef makeError(JSContextRef ctx, const std::string& message) {
    conv::StringHandle text(conv::makeString(message));
    JSValueRef argument = JSValueMakeString(ctx, text.get());
    return JSObjectMakeError(ctx, 1, &argument, nullptr);
}

// Everything the worker thread owns: the context group, the context, `__lx` and its functions.
struct Worker {
    std::shared_ptr<ScriptEngine::Shared> shared;
    JSContextGroupRef group = nullptr;
    JSGlobalContextRef context = nullptr;
    JSObjectRef native = nullptr;
    std::optional<NumberBlocks> numberBlocks;
    std::unordered_map<JSObjectRef, std::size_t> functions;  // native function -> its entry
    bool settingUp = true;
    bool terminated = false;  // the watchdog ended the current evaluation
    bool everTerminated = false;  // the watchdog ended an evaluation of this worker
    ScriptMemoryBudget memory;  // watches the current run
    bool outOfMemory = false;  // the current evaluation was ended by its memory budget
    std::optional<std::string> outOfMemoryLine;  // the script's line it had reached then

    void setUp();
    void tearDown();
    void makeContext();
    void releaseContext();
    std::optional<std::string> run(const QString& code);
    std::optional<std::string> evaluate(const QString& code);
    std::string endOutOfMemory();
    std::optional<std::string> propertyText(JSObjectRef object, const char* name);
    std::optional<ScriptValue> callOnMain(std::size_t index, NativeArguments args);
};

// Context groups (JavaScriptCore virtual machines) of engines that are gone, for the next engine
// to take. Reusing one spares the cost of a new machine; and a machine is never destroyed, since
// its destruction runs the library's shared-pointer code through this program's own copy of it,
// which the undefined-behaviour sanitizer checks against run-time type information that the
// library is built without. Never destroyed itself: detached workers may return groups while
// the process exits.
struct GroupPool {
    std::mutex mutex;
    std::vector<JSContextGroupRef> idle;

    static GroupPool& shared() {
        static auto* pool = new GroupPool;
        return *pool;
    }
    JSContextGroupRef take() {
        std::lock_guard lock(mutex);
        if (idle.empty()) return JSContextGroupCreate();
        JSContextGroupRef group = idle.back();
        idle.pop_back();
        return group;
    }
    void give(JSContextGroupRef group) {
        std::lock_guard lock(mutex);
        idle.push_back(group);
    }
};

// The source names the prelude and the scripts are evaluated under; they appear only in error
// objects' stack traces, where they tell the prelude's frames from the script's.
constexpr const char* preludeURL = "lumetrax-prelude";
constexpr const char* scriptURL = "lumetrax-script";

// The line of the innermost script frame of a stack trace, whose frames read
// "function@source:line:column", one per line; none when no frame is the script's.
std::optional<std::string> scriptLineIn(const std::string& stack) {
    const std::string marker = std::string("@") + scriptURL + ":";
    std::size_t at = stack.find(marker);
    if (at == std::string::npos) return std::nullopt;
    at += marker.size();
    const std::size_t end = stack.find(':', at);
    if (end == std::string::npos) return std::nullopt;
    return stack.substr(at, end - at);
}

// The worker of the thread that runs the callback; each engine has a thread of its own.
thread_local Worker* currentWorker = nullptr;

// The line of the innermost script frame of an engine backtrace, whose frames read
// "#n name() at source:line"; none when no frame is the script's. A frame stopped in its own code
// (not in a call) is placed where it last called out of its code: in a loop over locals that is the
// loop, but a global written before the loop keeps it on that line.
std::optional<std::string> scriptLineOfBacktrace(JSContextRef ctx) {
    JSStringRef trace = JSContextCreateBacktrace(ctx, 32);
    if (!trace) return std::nullopt;
    conv::StringHandle held(trace);
    const std::string text = conv::toUTF8(trace);
    const std::string marker = std::string(" at ") + scriptURL + ":";
    std::size_t at = text.find(marker);
    if (at == std::string::npos) return std::nullopt;
    at += marker.size();
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at) return std::nullopt;
    return text.substr(at, end - at);
}

// Called by the watchdog on the script thread. The library does not start another period when
// the script may go on, so the limit is set again each time.
bool shouldTerminate(JSContextRef ctx, void* data) {
    auto* worker = static_cast<Worker*>(data);
    // A prelude cut short would leave a context without its definitions.
    if (worker->settingUp) {
        JSContextGroupSetExecutionTimeLimit(worker->group, ScriptEngine::watchdogPeriod, &shouldTerminate, worker);
        return false;
    }
    if (worker->shared->cancelled.load(std::memory_order_relaxed)) {
        worker->terminated = true;
        worker->everTerminated = true;
        return true;
    }
    if (worker->memory.exceeded(ctx)) {
        worker->outOfMemoryLine = scriptLineOfBacktrace(ctx);
        worker->outOfMemory = true;
        worker->terminated = true;
        worker->everTerminated = true;
        return true;
    }
    JSContextGroupSetExecutionTimeLimit(worker->group, ScriptEngine::watchdogPeriod, &shouldTerminate, worker);
    return false;
}

JSValueRef callNative(JSContextRef ctx, JSObjectRef function, JSObjectRef, size_t argc, const JSValueRef argv[],
                      JSValueRef* exception) {
    Worker* worker = currentWorker;
    if (!worker) return JSValueMakeUndefined(ctx);
    const auto found = worker->functions.find(function);
    if (found == worker->functions.end()) return JSValueMakeUndefined(ctx);
    try {
        conv::Budget budget;
        NativeArguments args;
        args.reserve(argc);
        const NumberBlocks* blocks = worker->numberBlocks ? &*worker->numberBlocks : nullptr;
        const ScriptEngine::Native& native = worker->shared->natives[found->second];
        for (std::size_t i = 0; i < argc; ++i)
            args.push_back(conv::toNative(ctx, argv[i], budget, blocks, native.packsNumbers));
        std::optional<ScriptValue> result;
        if (native.workerBody) {
            if (worker->shared->cancelled.load()) throw ScriptError(ScriptEngine::stoppedText);
            if (worker->settingUp) throw ScriptError(ScriptEngine::unavailableText);
            result = native.workerBody(args);
        } else {
            result = worker->callOnMain(found->second, std::move(args));
        }
        if (auto* numbers = result ? std::get_if<ScriptNumbers>(&result->storage) : nullptr; numbers && blocks)
            return blocks->makeArray(std::move(numbers->values));
        return conv::toJavaScript(ctx, ScriptEngine::bridge(std::move(result)));
    } catch (const conv::JavaScriptException& e) {
        *exception = e.value;
    } catch (const std::exception& e) {
        *exception = makeError(ctx, e.what());
    } catch (...) {
        *exception = makeError(ctx, "Error");
    }
    return JSValueMakeUndefined(ctx);
}

void Worker::setUp() {
    group = GroupPool::shared().take();
    JSContextGroupSetExecutionTimeLimit(group, ScriptEngine::watchdogPeriod, &shouldTerminate, this);
    makeContext();
}

// The context with `__lx`, its natives and the prelude's definitions, in the worker's group.
void Worker::makeContext() {
    settingUp = true;
    context = JSGlobalContextCreateInGroup(group, nullptr);
    {
        conv::StringHandle name("Lumetrax");
        JSGlobalContextSetName(context, name.get());
    }

    native = JSObjectMake(context, nullptr, nullptr);
    JSValueProtect(context, native);
    {
        conv::StringHandle name("__lx");
        JSObjectSetProperty(context, JSContextGetGlobalObject(context), name.get(), native, kJSPropertyAttributeNone,
                            nullptr);
    }
    // def: one function property of `__lx` per native, in the table's order.
    for (std::size_t i = 0; i < shared->natives.size(); ++i) {
        conv::StringHandle name(conv::makeString(shared->natives[i].name));
        JSObjectRef function = JSObjectMakeFunctionWithCallback(context, name.get(), &callNative);
        JSValueProtect(context, function);  // stays the same object even if a script deletes it
        functions.emplace(function, i);
        JSObjectSetProperty(context, native, name.get(), function, kJSPropertyAttributeNone, nullptr);
    }

    numberBlocks.emplace(context);

    // The prelude may call no native: the main thread waits for set-up (callOnMain refuses).
    conv::StringHandle prelude(conv::makeString(shared->prelude));
    conv::StringHandle preludeName(preludeURL);
    JSValueRef exception = nullptr;
    JSEvaluateScript(context, prelude.get(), nullptr, preludeName.get(), 1, &exception);
    if (exception) {
        const std::string description = conv::textOf(context, exception).value_or("Error");
        qWarning().noquote() << QString::fromStdString("Lumetrax script prelude error: " + description);
    }
    settingUp = false;
}

// Lets the collector have the context and everything reachable from its globals.
void Worker::releaseContext() {
    for (const auto& entry : functions) JSValueUnprotect(context, entry.first);
    functions.clear();
    JSValueUnprotect(context, native);
    native = nullptr;
    if (numberBlocks) numberBlocks->release();
    numberBlocks.reset();
    JSGlobalContextRelease(context);
    context = nullptr;
}

void Worker::tearDown() {
    releaseContext();
    JSContextGroupClearExecutionTimeLimit(group);
    // A machine whose evaluation was ended by the watchdog may still hold that termination, and
    // the library's interrupting of the thread that ran it: on another engine's thread it ended
    // that engine's set-up (its scripts then found no __lx) or deadlocked it. Such a machine is
    // not used again.
    if (!everTerminated) GroupPool::shared().give(group);
}

std::optional<std::string> Worker::evaluate(const QString& code) {
    terminated = false;
    outOfMemory = false;
    outOfMemoryLine.reset();
    memory.start(shared->memoryLimit.load());
    struct EndWatch {
        ScriptMemoryBudget& memory;
        ~EndWatch() { memory.stop(); }
    } endWatch{memory};
    // The opening text shares the script's first line, so reported lines are the script's own;
    // the closing text starts a new line, so a last-line comment cannot swallow it.
    const QString wrapped = QStringLiteral("(function () { ") + code + QStringLiteral("\n})();");
    conv::StringHandle source(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(wrapped.utf16()),
                                                           static_cast<std::size_t>(wrapped.size())));
    conv::StringHandle sourceName(scriptURL);
    JSValueRef exception = nullptr;
    JSEvaluateScript(context, source.get(), nullptr, sourceName.get(), 1, &exception);
    if (terminated) return std::string(ScriptEngine::stoppedText);
    if (!exception || JSValueIsUndefined(context, exception)) return std::nullopt;

    std::string message = conv::textOf(context, exception).value_or("Error");
    if (JSValueIsObject(context, exception)) {
        JSObjectRef error = JSValueToObject(context, exception, nullptr);
        std::optional<std::string> lineText = propertyText(error, "line");
        // An error raised inside the prelude (a native's failure, or a TypeError of a bad
        // argument) carries the prelude's line; the script's line is where it called in.
        if (propertyText(error, "sourceURL") == std::string(preludeURL)) {
            if (const auto stack = propertyText(error, "stack")) lineText = scriptLineIn(*stack);
        }
        if (lineText && !lineText->empty() && *lineText != "undefined") message += "  (line " + *lineText + ")";
    }
    // The watchdog may also have ended a toString or getter of the exception.
    if (terminated) return std::string(ScriptEngine::stoppedText);
    return message;
}

// One run: the end's message, or nothing when the script succeeded.
std::optional<std::string> Worker::run(const QString& code) {
    std::optional<std::string> message = evaluate(code);
    // Here and not within evaluate(): the collector takes what lies in the frames of the thread's
    // stack for references, and evaluate's frame holds the script's values (the context whose
    // globals are to go, among them).
    if (outOfMemory) return endOutOfMemory();
    // The next run's growth is counted from the memory the process holds when it starts; what
    // this run left for the collector would be room it could take unseen.
    if (memory.growth() > memory.limit() / 4) ScriptMemoryBudget::collect(context);
    return message;
}

// After a run ended by its memory budget: gives back what it held, and the message of its end.
std::string Worker::endOutOfMemory() {
    // What the run kept in its own variables is garbage now.
    ScriptMemoryBudget::collect(context);
    std::string message = ScriptEngine::outOfMemoryText + ScriptMemoryBudget::sizeText(memory.limit());
    // What is still held hangs from the global scope, where it would stay taken from the system
    // for as long as the window lives.
    if (memory.growth() > memory.limit() / 2) {
        releaseContext();
        makeContext();
        ScriptMemoryBudget::collect(context);
        message += ScriptEngine::globalsClearedText;
    }
    if (outOfMemoryLine) message += "  (line " + *outOfMemoryLine + ")";
    return message;
}

std::optional<std::string> Worker::propertyText(JSObjectRef object, const char* name) {
    conv::StringHandle key(name);
    JSValueRef value = JSObjectGetProperty(context, object, key.get(), nullptr);
    if (!value || JSValueIsUndefined(context, value)) return std::nullopt;
    return conv::textOf(context, value);
}

std::optional<ScriptValue> Worker::callOnMain(std::size_t index, NativeArguments args) {
    if (shared->cancelled.load()) throw ScriptError(ScriptEngine::stoppedText);
    if (settingUp) throw ScriptError(ScriptEngine::unavailableText);
    auto call = std::make_shared<PendingCall>();
    const bool posted = shared->postToMain([shared = shared, call, index, args = std::move(args)]() mutable {
        std::optional<ScriptValue> result;
        std::exception_ptr error;
        if (!shared->engine) {
            error = std::make_exception_ptr(ScriptError(ScriptEngine::stoppedText));
        } else if (AppState* state = shared->state.data(); !state) {
            error = std::make_exception_ptr(ScriptError(ScriptEngine::unavailableText));
        } else {
            try {
                result = shared->natives[index].body(args, *state);
            } catch (...) {
                error = std::current_exception();
            }
        }
        // Freed before the script goes on: a million-element argument freed afterwards would
        // hold up the next call the script makes.
        NativeArguments{}.swap(args);
        {
            std::lock_guard lock(shared->mutex);
            call->result = std::move(result);
            call->error = error;
            call->done = true;
        }
        shared->wake.notify_all();
    });
    if (!posted) throw ScriptError(ScriptEngine::stoppedText);

    std::unique_lock lock(shared->mutex);
    shared->wake.wait(lock, [&] { return call->done || shared->closing; });
    if (!call->done) throw ScriptError(ScriptEngine::stoppedText);  // the engine went away meanwhile
    if (call->error) std::rethrow_exception(call->error);
    return std::move(call->result);
}

void runWorker(std::shared_ptr<ScriptEngine::Shared> shared) {
    pthread_setname_np(pthread_self(), "Lumetrax.script");
    shared->workerThread = std::this_thread::get_id();
    Worker worker;
    worker.shared = shared;
    currentWorker = &worker;
    worker.setUp();
    {
        std::lock_guard lock(shared->mutex);
        shared->setUpDone = true;
    }
    shared->wake.notify_all();
    for (;;) {
        std::function<void(Worker&)> task;
        {
            std::unique_lock lock(shared->mutex);
            shared->wake.wait(lock, [&] { return shared->closing || !shared->tasks.empty(); });
            if (shared->closing) break;  // queued runs of a destroyed engine do not start
            task = std::move(shared->tasks.front());
            shared->tasks.pop_front();
        }
        task(worker);
    }
    worker.tearDown();
    currentWorker = nullptr;
}

}  // namespace

void ScriptEngine::Emitter::operator()(const std::string& text) const {
    const auto shared = shared_.lock();
    if (!shared) return;
    QString line = QString::fromStdString(text);
    std::unique_lock lock(shared->mutex);
    // The script thread waits while the main thread is far behind; the main thread never does.
    // A stop request ends the wait, so that the script meets it at once.
    if (std::this_thread::get_id() == shared->workerThread)
        shared->wake.wait(lock, [&] {
            return shared->closing || shared->cancelled.load() ||
                   (shared->pendingOutput.size() < outputBacklog &&
                    shared->pendingCharacters + shared->unshownCharacters < outputBacklogCharacters);
        });
    if (shared->closing) return;
    shared->pendingCharacters += static_cast<std::size_t>(line.size());
    shared->pendingOutput.push_back(std::move(line));
    if (shared->outputPosted) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    shared->outputPosted = true;
    // One block hands over every text queued by the time it runs.
    QMetaObject::invokeMethod(
        app,
        [shared] {
            std::vector<QString> texts;
            {
                std::lock_guard held(shared->mutex);
                texts.swap(shared->pendingOutput);
                shared->outputPosted = false;
            }
            shared->wake.notify_all();
            std::size_t characters = 0;
            for (const QString& text : texts) {
                ScriptEngine* engine = shared->engine;
                if (!engine) return;
                engine->output(text);
                characters += static_cast<std::size_t>(text.size());
            }
            // Counted as queued until all are handed over: from now on the receiver says how far
            // behind it is (setOutputBacklog).
            {
                std::lock_guard held(shared->mutex);
                shared->pendingCharacters -= characters;
            }
            shared->wake.notify_all();
        },
        Qt::QueuedConnection);
}

ScriptEngine::ScriptEngine(AppState* state, SetUp setUp)
    : ScriptEngine(state, &ScriptNatives::table, ScriptPrelude::text(), setUp) {}

ScriptEngine::ScriptEngine(AppState* state, const NativeTable& natives, std::string prelude, SetUp setUp)
    : shared_(std::make_shared<Shared>()) {
    shared_->engine = this;
    shared_->state = state;
    Emitter emitter;
    emitter.shared_ = shared_;
    shared_->natives = natives(emitter);
    shared_->prelude = std::move(prelude);

    // Detached: the thread keeps what it needs alive and ends by itself after the engine.
    std::thread(runWorker, shared_).detach();
    if (setUp == SetUp::finished) waitForSetUp();
}

void ScriptEngine::waitForSetUp() {
    std::unique_lock lock(shared_->mutex);
    shared_->wake.wait(lock, [&] { return shared_->setUpDone; });
}

ScriptEngine::~ScriptEngine() {
    shared_->engine = nullptr;
    shared_->cancelled = true;
    std::deque<std::function<void(Worker&)>> dropped;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
        dropped.swap(shared_->tasks);
    }
    shared_->wake.notify_all();
}

void ScriptEngine::run(const QString& code) {
    if (isRunning_) return;
    shared_->cancelled = false;
    isRunning_ = true;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->tasks.push_back([code](Worker& worker) {
            const std::optional<std::string> message = worker.run(code);
            worker.shared->postToMain([shared = worker.shared, message] {
                if (ScriptEngine* engine = shared->engine) engine->finish(message);
            });
        });
    }
    shared_->wake.notify_all();
}

void ScriptEngine::setCancelled(bool value) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled = value;
    }
    shared_->wake.notify_all();
}

void ScriptEngine::setOutputBacklog(std::size_t characters) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->unshownCharacters = characters;
    }
    shared_->wake.notify_all();
}

bool ScriptEngine::cancelled() const {
    return shared_->cancelled.load();
}

void ScriptEngine::setMemoryLimit(std::uint64_t bytes) {
    shared_->memoryLimit = bytes;
}

std::uint64_t ScriptEngine::memoryLimit() const {
    return shared_->memoryLimit.load();
}

void ScriptEngine::finish(const std::optional<std::string>& message) {
    isRunning_ = false;
    if (!onFinish_) return;
    // A copy: the callback may replace itself or destroy the engine.
    const auto callback = onFinish_;
    callback(message ? std::optional<QString>(QString::fromStdString(*message)) : std::nullopt);
}

void ScriptEngine::output(const QString& text) {
    if (!onOutput_) return;
    const auto callback = onOutput_;
    callback(text);
}

ScriptValue ScriptEngine::bridge(const std::optional<ScriptValue>& value) {
    if (!value) return ScriptNull{};
    if (const double* number = value->number()) return std::isfinite(*number) ? *value : ScriptValue(ScriptNull{});
    if (const ScriptList* list = value->list()) {
        ScriptList out;
        out.reserve(list->size());
        for (const auto& item : *list) out.push_back(bridge(item));
        return out;
    }
    if (const ScriptDict* dict = value->dict()) {
        ScriptDict out;
        for (const auto& [key, item] : *dict) out.emplace(key, bridge(item));
        return out;
    }
    return *value;
}

namespace {

void bridgeInPlace(ScriptValue& value) {
    if (const double* number = value.number()) {
        if (!std::isfinite(*number)) value = ScriptNull{};
    } else if (auto* list = std::get_if<ScriptList>(&value.storage)) {
        for (ScriptValue& item : *list) bridgeInPlace(item);
    } else if (auto* dict = std::get_if<ScriptDict>(&value.storage)) {
        for (auto& entry : *dict) bridgeInPlace(entry.second);
    }
}

}  // namespace

ScriptValue ScriptEngine::bridge(std::optional<ScriptValue>&& value) {
    if (!value) return ScriptNull{};
    bridgeInPlace(*value);
    return std::move(*value);
}

}  // namespace lumetrax

// LongTask: runs the heavy part of a user action on a worker thread while the windows keep
// painting, and gives its result back to the action on the main thread, as if it had been computed
// in place.
//
// Use, from an action on the main thread:
//
//     const Project snapshot = project_;  // cheap (the columns are shared) and never changes
//     std::optional<Result> result = LongTask::run(*this, text, [snapshot] {
//         // On the worker: no widget, no QObject of the main thread, no AppState. Between rows,
//         // points or files call TaskControl::check(); say how far with TaskControl::report();
//         // call TaskControl::commit() just before an effect that cannot be taken back (a file
//         // renamed over its target). Draw with a surface and contexts of your own.
//         return compute(snapshot);
//     });
//     if (!result) return;  // cancelled: nothing changed, nothing to say
//     apply(*result);       // one write, the same undo step, selection and messages as before
//
// run() returns when the work is over. Meanwhile a nested event loop keeps every window painting
// while user input to all of them (menus, tool bars, canvases, grid, inspector) is dropped, so
// the project cannot change under the work; only a modal dialog answers. After the prompter's
// progressDelayMs() its progress dialog shows `text` and, from TaskControl::report(), how far the
// work is. Its Cancel makes run() return std::nullopt within 0.2 s and drops the result, whether
// or not the worker has noticed yet; work that has passed commit() cannot be cancelled any more
// and runs to its end. An exception thrown by the work, whatever it is (running out of memory
// included), is rethrown by run() on the main thread: every caller catches all of them and shows
// its own failure message with failureReason() under it, so that no failure of long work ends the
// application.
//
// Called off the main thread or while another task runs, the work is done in place, on the
// calling thread. Tests: run() is synchronous either way; the test prompter answers the progress
// dialog (showing it at once and pressing Cancel, or not), may ask for the work to be done in
// place (Prompter::runsLongWorkInPlace), and waitForWorkers() waits for cancelled work that is
// still finishing in the background.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

namespace lumetrax {

class AppState;
class Prompter;
enum class Lang;

namespace LongTask {

namespace detail {
// Runs `work` as described above; false when the task was cancelled.
bool runWork(AppState& state, const QString& text, std::function<void()> work);
}  // namespace detail

template <class Work>
std::optional<std::invoke_result_t<Work&>> run(AppState& state, const QString& text, Work work) {
    using Result = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<Result>, "the work returns what the action applies");
    // Shared, because cancelled work may still finish after run() has returned.
    auto result = std::make_shared<std::optional<Result>>();
    const bool finished =
        detail::runWork(state, text, [result, work = std::move(work)]() mutable { result->emplace(work()); });
    if (!finished) return std::nullopt;
    return std::move(*result);
}

// Whether a task is running on the main thread.
bool isRunning();

// The question before quitting: without a running task true at once; otherwise asks whether to
// stop the work and, when the user agrees, cancels it and returns true.
bool stopForQuit(AppState& state);

// Waits until no worker of any task, cancelled ones included, is left running.
void waitForWorkers();

// What a failure of long work tells the user on the line under the action's failure message: the
// system's description of running out of memory for std::bad_alloc (whose what() names only the
// type), an exception's own text for any other std::exception, and "An unknown error occurred."
// for anything that carries no text.
QString failureReason(const std::exception_ptr& failure, Lang lang);

}  // namespace LongTask
}  // namespace lumetrax

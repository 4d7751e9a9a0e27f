// BackgroundRelease: lets go of large values (a closed document, the undo history of a document
// that is replaced) on a worker thread. Freeing the cells of a project of 10^7 cells hands some
// 160 MB back to the system, which holds the main thread for tens of milliseconds; on a worker
// the windows keep painting meanwhile.
//
// Only values that nothing on the main thread touches any more may be handed over, and only
// values whose destruction touches no QObject and no widget (the document types of the core).
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace lumetrax::BackgroundRelease {

namespace detail {
void run(std::function<void()> release);
}  // namespace detail

// Takes `value` and destroys it on a worker; in place where no application runs.
template <class T>
void release(T&& value) {
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    detail::run([held = std::move(held)]() mutable { held.reset(); });
}

// Waits until every value handed over has been destroyed.
void waitForWorkers();

}  // namespace lumetrax::BackgroundRelease

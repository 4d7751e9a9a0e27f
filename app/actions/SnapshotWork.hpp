// SnapshotWork: the heavy part of an analysis, fit, statistics or gridding action, computed as long
// work (LongTask) over a snapshot of the document, for the action to apply on the main thread as
// before.
//
// The window answers no input while the work runs, but a running script's natives still reach the
// document. When the document is no longer the snapshot once the work is over, the result is
// worked out again, in place, from the document as it is now: what an action applies always
// belongs to the document it is applied to, exactly as if it had been computed there.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QString>

#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/UndoHistory.hpp"
#include "core/model/Project.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::SnapshotWork {

namespace detail {
// Main thread only.
inline std::uint64_t cancelledRuns = 0;
}  // namespace detail

// How many runs the user has cancelled so far: a caller that goes on after an action (a batch
// run) tells a cancelled action from one that failed by this count changing.
inline std::uint64_t cancelledCount() {
    return detail::cancelledRuns;
}

// `compute(project)` on a worker over a snapshot; none when the user cancelled, with nothing
// changed. What `compute` throws is rethrown here, on the main thread, for the action's own
// handlers. `compute` must touch nothing but the project it is given and its own captures.
template <class Compute>
std::optional<std::invoke_result_t<Compute&, const Project&>> run(AppState& state, const QString& text,
                                                                  Compute compute) {
    using Result = std::invoke_result_t<Compute&, const Project&>;
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr failure;
    };
    const Project snapshot = state.project();
    std::optional<Outcome> outcome = LongTask::run(state, text, [snapshot, compute]() mutable {
        Outcome done;
        try {
            done.value.emplace(compute(snapshot));
        } catch (const TaskControl::Cancelled&) {
            throw;
        } catch (...) {
            // Held until the document is known to be the one the work saw: a failure on data that
            // changed meanwhile is no answer either.
            done.failure = std::current_exception();
        }
        return done;
    });
    if (!outcome) {
        ++detail::cancelledRuns;
        return std::nullopt;
    }
    if (!UndoHistory::sameContent(snapshot, state.project())) return compute(state.project());
    if (outcome->failure) std::rethrow_exception(outcome->failure);
    return std::move(outcome->value);
}

}  // namespace lumetrax::SnapshotWork

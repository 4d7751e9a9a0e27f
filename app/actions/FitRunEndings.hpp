// How the global and surface fit runs end: a failed fit told the way the run asks, and a finished
// one's graph and report handed to the user.
#pragma once

#include <exception>

#include <QString>

#include "core/model/Uuid.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax {

class AppState;

namespace FitRunEndings {

// "The fit failed. …" followed by the fitter's reason (or, for a failure that is not the fitter's,
// such as running out of memory, LongTask::failureReason): a message in an interactive run, else
// the last analysis error.
void tellFailure(AppState& state, const std::exception_ptr& failure, bool interactive);

// The new graph becomes the last graph and the project is changed; in an interactive run the graph
// is also selected and the report of the table opens 0.35 s later under the title (an English key).
void finish(AppState& state, const Uuid& graphID, const QString& titleKey, const StatTable& table, bool interactive);

}  // namespace FitRunEndings
}  // namespace lumetrax

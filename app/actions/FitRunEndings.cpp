/*
 * Both endings write only to the AppState they are given. A failure is turned into text by
 * rethrowing the stored exception and choosing the reason by its type. A success stores the graph
 * id and the changed mark first, then stops unless the run is interactive.
 */
#include "app/actions/FitRunEndings.hpp"

#include <new>

#include <QTimer>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"

namespace lumetrax::FitRunEndings {

// The pointer must hold an exception, since rethrowing a null one is undefined.
void tellFailure(AppState& state, const std::exception_ptr& failure, bool interactive) {
    const Lang lang = state.language().resolved();
    QString reason;
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise show the raw
        // what() text.
        reason = LongTask::failureReason(failure, lang);
    } catch (const std::exception& error) {
        reason = L10n::text(QString::fromStdString(error.what()), lang);
    } catch (...) {
        reason = LongTask::failureReason(failure, lang);
    }
    const QString text =
        L10n::text(QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data."), lang) +
        QLatin1Char('\n') + reason;
    if (interactive)
        state.showMessage(text);
    else
        state.setLastAnalysisError(text);
}

void finish(AppState& state, const Uuid& graphID, const QString& titleKey, const StatTable& table, bool interactive) {
    if (interactive) state.setSelection(sidebar::Graph{graphID});
    state.setLastGraphID(graphID);
    state.setIsDirty(true);
    if (!interactive) return;
    // The state is the timer's context: a state that is gone by then opens nothing.
    ReportItem item{Uuid::random(), L10n::text(titleKey, state.language().resolved()), {table}};
    QTimer::singleShot(kReportDelayMs, &state, [&state, item = std::move(item)] { state.setReport(item); });
}

}  // namespace lumetrax::FitRunEndings

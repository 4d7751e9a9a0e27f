#include "app/actions/FitRunEndings.hpp"

#include <QTimer>

#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::FitRunEndings {

void tellFailure(AppState& state, const std::exception& error, bool interactive) {
    const Lang lang = state.language().resolved();
    const QString text =
        L10n::text(QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data."), lang) +
        QLatin1Char('\n') + L10n::text(QString::fromStdString(error.what()), lang);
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

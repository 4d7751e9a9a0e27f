// The factories of the statistics dialog and the report sheet.
#include "app/dialogs/statistics/StatisticsSheets.hpp"

#include "app/dialogs/statistics/ReportView.hpp"
#include "app/dialogs/statistics/StatsView.hpp"
#include "app/shell/SheetRegistry.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::StatisticsSheets {

// Registers two factories that read the pending request from the application state when a sheet is
// built, not at registration. A request that is not set yields null instead of a dialog; otherwise
// the dialog receives the value and the given parent.
void registerSheets(SheetRegistry& registry) {
    registry.add(SheetKind::stats, [](AppState& state, QWidget* parent) -> QDialog* {
        const auto& kind = state.statsRequest();
        if (!kind) return nullptr;
        return new StatsView(state, *kind, parent);
    });
    registry.add(SheetKind::report, [](AppState& state, QWidget* parent) -> QDialog* {
        const auto& item = state.report();
        if (!item) return nullptr;
        return new ReportView(state, *item, parent);
    });
}

}  // namespace lumetrax::StatisticsSheets

// The factories of the analysis dialogs' sheets.
#include "app/dialogs/analysis/Sheets.hpp"

#include "app/dialogs/analysis/AnalysisView.hpp"
#include "app/dialogs/analysis/BatchProcessingView.hpp"
#include "app/dialogs/analysis/ExportView.hpp"
#include "app/dialogs/analysis/FitReportView.hpp"
#include "app/dialogs/analysis/HistogramView.hpp"
#include "app/dialogs/analysis/PlotSetupView.hpp"
#include "app/dialogs/analysis/SetColumnValuesView.hpp"
#include "app/dialogs/fitting/NonlinearFitView.hpp"
#include "app/dialogs/statistics/StatisticsSheets.hpp"
#include "app/shell/SheetRegistry.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::Sheets {

// Stores one factory per sheet kind in the registry; nothing is built until a factory is called
// with the state and a parent. The plot set-up, analysis and fit report factories read their
// request from the state at that moment and return null when it holds none, so the request has to
// be set before the sheet is asked for. The other factories here build their sheet without such a
// check. Callbacks from `actions` are copied into the factories that need them, so the argument
// need not outlive this call.
void registerSheets(SheetRegistry& registry, Actions actions) {
    // The return type is spelled out because the body returns both nullptr and a derived pointer,
    // from which no common type could be deduced.
    registry.add(SheetKind::plotSetup, [](AppState& state, QWidget* parent) -> QDialog* {
        const auto& request = state.plotRequest();
        if (!request) return nullptr;
        return new PlotSetupView(state, *request, parent);
    });
    registry.add(SheetKind::analysis, [](AppState& state, QWidget* parent) -> QDialog* {
        const auto& op = state.analysisRequest();
        if (!op) return nullptr;
        return new AnalysisView(state, *op, parent);
    });
    registry.add(SheetKind::fitReport, [](AppState& state, QWidget* parent) -> QDialog* {
        const auto& report = state.fitReport();
        if (!report) return nullptr;
        return new FitReportView(state, *report, parent);
    });
    registry.add(SheetKind::exportGraph, [exporting = actions.exporting](AppState& state, QWidget* parent) -> QDialog* {
        return new ExportView(state, exporting, parent);
    });
    registry.add(SheetKind::setColumnValues,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new SetColumnValuesView(state, parent); });
    registry.add(SheetKind::histogram, [histogram = actions.histogram](AppState& state, QWidget* parent) -> QDialog* {
        return new HistogramView(state, histogram, parent);
    });
    registry.add(SheetKind::batch, [batch = actions.batch](AppState& state, QWidget* parent) -> QDialog* {
        return new BatchProcessingView(state, batch, parent);
    });
    registry.add(SheetKind::nonlinearFit,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new NonlinearFitView(state, parent); });
    // The statistics sheets add their own factories to the same registry and take nothing from
    // `actions`.
    StatisticsSheets::registerSheets(registry);
}

}  // namespace lumetrax::Sheets

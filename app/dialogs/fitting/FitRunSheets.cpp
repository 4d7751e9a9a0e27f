// The factories of the global-fit, model-comparison and surface-fit dialogs.
#include "app/dialogs/fitting/FitRunSheets.hpp"

#include "app/dialogs/fitting/CompareModelsView.hpp"
#include "app/dialogs/fitting/GlobalFitView.hpp"
#include "app/dialogs/fitting/SurfaceFitView.hpp"
#include "app/shell/SheetRegistry.hpp"

namespace lumetrax::FitRunSheets {

// Ties three sheet kinds to functions that build the matching dialog when called, so registering
// constructs no dialog; the state and the parent widget arrive with the call.
void registerSheets(SheetRegistry& registry) {
    // The written return type gives the three functions one signature; otherwise each would return
    // a pointer to its own view class.
    registry.add(SheetKind::globalFit,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new GlobalFitView(state, parent); });
    registry.add(SheetKind::compareModels,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new CompareModelsView(state, parent); });
    registry.add(SheetKind::surfaceFit,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new SurfaceFitView(state, parent); });
}

}  // namespace lumetrax::FitRunSheets

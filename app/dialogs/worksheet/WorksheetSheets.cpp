// The factories of the worksheet dialogs' sheets.
#include "app/dialogs/worksheet/WorksheetSheets.hpp"

#include "app/dialogs/worksheet/MatrixView.hpp"
#include "app/dialogs/worksheet/SortFilterView.hpp"
#include "app/dialogs/worksheet/StackedView.hpp"
#include "app/shell/SheetRegistry.hpp"

namespace lumetrax::WorksheetSheets {

// Ties each worksheet sheet kind to a factory that creates its dialog on demand with the given
// state and parent; nothing is built at registration, and the lambdas capture nothing, so they
// hold no state between presentations.
void registerSheets(SheetRegistry& registry) {
    registry.add(SheetKind::sortFilter,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new SortFilterView(state, parent); });
    registry.add(SheetKind::matrix,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new MatrixView(state, parent); });
    registry.add(SheetKind::stacked,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new StackedView(state, parent); });
}

}  // namespace lumetrax::WorksheetSheets

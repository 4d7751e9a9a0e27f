// The factories of the template sheets.
#include "app/dialogs/templates/TemplateSheets.hpp"

#include "app/dialogs/templates/SaveTemplateView.hpp"
#include "app/dialogs/templates/TemplateManagerView.hpp"
#include "app/shell/SheetRegistry.hpp"

namespace lumetrax::TemplateSheets {

// Registers one factory for each of the two template sheets; the lambdas capture nothing and
// create a new dialog at each call, with the state and parent passed in by the caller.
void registerSheets(SheetRegistry& registry) {
    registry.add(SheetKind::templateManager,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new TemplateManagerView(state, parent); });
    registry.add(SheetKind::saveTemplate,
                 [](AppState& state, QWidget* parent) -> QDialog* { return new SaveTemplateView(state, parent); });
}

}  // namespace lumetrax::TemplateSheets

// The services the shell takes from the rest of the program, as provided so far.
#include "app/shell/ShellServices.hpp"

#include "app/state/AppState.hpp"

namespace lumetrax {

ShellServices ShellServices::standard() {
    ShellServices services;
    services.sheets = SheetRegistry::standard();
    services.hasExportPage = &ShellServices::exportPageExists;
    return services;
}

bool ShellServices::exportPageExists(const AppState& state) {
    const Project& project = state.project();
    if (const auto& selection = state.selection()) {
        if (const auto* layout = std::get_if<sidebar::Layout>(&*selection)) {
            if (project.layoutIndex(layout->id)) return true;
        }
    }
    const auto graphID = state.activeGraphID();
    return graphID && project.graphIndex(*graphID).has_value();
}

}  // namespace lumetrax

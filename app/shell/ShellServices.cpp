// The services the shell takes from the rest of the program, as provided so far.
#include "app/shell/ShellServices.hpp"

#include "app/inspectors/InspectorView.hpp"
#include "app/menus/AppCommands.hpp"
#include "app/menus/MenuHooks.hpp"
#include "app/menus/SystemMenuLocalizer.hpp"
#include "app/shell/HelpWindowView.hpp"
#include "app/shell/SidebarView.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

ShellServices ShellServices::standard() {
    ShellServices services;
    services.sheets = SheetRegistry::standard();
    services.makeNavigator = [](AppState& state, QWidget* parent) -> QWidget* { return new SidebarView(state, parent); };
    services.makeInspector = [](AppState& state, QWidget* parent) -> QWidget* {
        return new InspectorView(state, parent);
    };
    services.makeHelpWindow = [](AppState& state, QWidget* parent) -> QWidget* { return new HelpWindowView(state, parent); };
    services.installMenuBar = [](AppState& state, QMainWindow& window, OpenWindow openWindow) {
        MenuHooks hooks;
        hooks.openWindow = std::move(openWindow);
        new AppCommands(state, window, hooks);  // owned by the window
    };
    services.localizeStandardMenus = &SystemMenuLocalizer::apply;
    // The tool bar's Plot menu asks exactly as the menu bar's Plot menu does.
    services.requestPlot = [](AppState& state, PlotKind kind, bool doubleY) {
        MenuHooks::standard(state).requestPlot(kind, doubleY);
    };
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

// The services the shell takes from the rest of the program, as provided so far.
#include "app/shell/ShellServices.hpp"

#include "app/dialogs/analysis/Sheets.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/menus/AppCommands.hpp"
#include "app/menus/MenuHooks.hpp"
#include "app/menus/SystemMenuLocalizer.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/scripting/ScriptWindowView.hpp"
#include "app/shell/HelpWindowView.hpp"
#include "app/shell/SidebarView.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Fills the table of callables through which the shell reaches the rest of the program. standard()
// takes the base sheet registry, adds the analysis dialogs to it, then sets one callable per
// hosted view and action. These capture nothing and receive the AppState on each call, so the
// finished struct is tied to no particular state. Axis ranges are converted one by one from
// ClosedRange to AppState::AxisRange, and an empty optional stays empty.
std::optional<AppState::AxisRange> axisRange(const std::optional<ClosedRange>& range) {
    if (!range) return std::nullopt;
    return AppState::AxisRange{range->lo, range->hi};
}

}  // namespace

ShellServices ShellServices::standard() {
    ShellServices services;
    services.sheets = SheetRegistry::standard();
    // Must follow the assignment above, which replaces the whole registry and would drop these
    // factories. add() overwrites a kind's slot, so a kind registered twice keeps the later
    // factory.
    Sheets::registerSheets(services.sheets);
    // The view passes `parent` on to QWidget, which makes the parent its owner. It also keeps
    // referring to `state`, so the state has to outlive it.
    services.makeNavigator = [](AppState& state, QWidget* parent) -> QWidget* { return new SidebarView(state, parent); };
    services.makeInspector = [](AppState& state, QWidget* parent) -> QWidget* {
        return new InspectorView(state, parent);
    };
    services.makeHelpWindow = [](AppState& state, QWidget* parent) -> QWidget* { return new HelpWindowView(state, parent); };
    services.makeScriptWindow = [](AppState& state, QWidget* parent) -> QWidget* {
        return new ScriptWindowView(state, parent);
    };
    services.installMenuBar = [](AppState& state, QMainWindow& window, OpenWindow openWindow, Quit quit) {
        MenuHooks hooks;
        hooks.openWindow = std::move(openWindow);
        hooks.quit = std::move(quit);
        new AppCommands(state, window, hooks);  // owned by the window
    };
    services.localizeStandardMenus = &SystemMenuLocalizer::apply;
    // The tool bar's Plot menu asks exactly as the menu bar's Plot menu does.
    services.requestPlot = [](AppState& state, PlotKind kind, bool doubleY) {
        MenuHooks::standard(state).requestPlot(kind, doubleY);
    };
    services.hasExportPage = &ShellServices::exportPageExists;
    // The graph canvas's gestures and the graph tool bar's buttons.
    services.setAxisRanges = [](AppState& state, const Uuid& graphID, std::optional<ClosedRange> x,
                                std::optional<ClosedRange> y, std::optional<ClosedRange> y2) {
        // Each axis is converted independently: x of 0 to 10 with no y2 passes AxisRange{0, 10}
        // for x and nullopt for y2.
        state.setAxisRanges(graphID, axisRange(x), axisRange(y), axisRange(y2));
    };
    services.rotate3D = [](AppState& state, const Uuid& graphID, double azimuth, double elevation) {
        state.rotate3D(graphID, azimuth, elevation);
    };
    services.moveAnnotation = [](AppState& state, const Uuid& graphID, const Annotation& annotation) {
        state.moveAnnotation(graphID, annotation);
    };
    services.toggleMask = [](AppState& state, const std::vector<PointRef>& points) { state.toggleMask(points); };
    // Here x comes before the graph id, unlike in rotate3D or rescale; removeAnchor takes no graph
    // id at all.
    services.addAnchor = [](AppState& state, double x, const Uuid& graphID) { state.addAnchor(x, graphID); };
    services.removeAnchor = [](AppState& state, double x, double tolerance) { state.removeAnchor(x, tolerance); };
    services.rescale = [](AppState& state, const Uuid& graphID) { state.rescale(graphID); };
    services.unmaskAll = [](AppState& state, const Uuid& graphID) { state.unmaskAll(graphID); };
    return services;
}

bool ShellServices::exportPageExists(const AppState& state) {
    return state.activeExportPage().has_value();
}

}  // namespace lumetrax

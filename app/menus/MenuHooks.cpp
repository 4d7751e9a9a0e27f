// The default hooks of the menu bar.
#include "app/menus/MenuHooks.hpp"


#include <QDesktopServices>
#include <QUrl>

#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

bool exportPageExists(const AppState& state) {
    const Project& project = state.project();
    if (const auto& selection = state.selection(); selection && std::holds_alternative<sidebar::Layout>(*selection)) {
        if (project.layoutIndex(itemID(*selection))) return true;
    }
    const auto graphID = state.activeGraphID();
    return graphID && project.graphIndex(*graphID).has_value();
}

}  // namespace

MenuHooks MenuHooks::standard(AppState& state) {
    MenuHooks hooks;
    hooks.openWindow = [](const QString&) {};
    hooks.requestPlot = [&state](PlotKind kind, bool doubleY) { state.requestPlot(kind, doubleY); };
    hooks.hasExportPage = [&state] { return exportPageExists(state); };
    hooks.copyGraph = [] {};
    hooks.rescale = [&state](const std::optional<Uuid>& graphID) { state.rescale(graphID); };
    hooks.exampleFiles = [&state] { return state.exampleFiles(); };
    hooks.revealExamples = [&state] { state.revealExamples(); };
    hooks.saveManualPDF = [&state] { state.saveManualPDF(); };
    hooks.openFolder = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    return hooks;
}

MenuHooks MenuHooks::completed(AppState& state) const {
    MenuHooks result = *this;
    const MenuHooks defaults = standard(state);
    if (!result.openWindow) result.openWindow = defaults.openWindow;
    if (!result.requestPlot) result.requestPlot = defaults.requestPlot;
    if (!result.hasExportPage) result.hasExportPage = defaults.hasExportPage;
    if (!result.copyGraph) result.copyGraph = defaults.copyGraph;
    if (!result.rescale) result.rescale = defaults.rescale;
    if (!result.exampleFiles) result.exampleFiles = defaults.exampleFiles;
    if (!result.revealExamples) result.revealExamples = defaults.revealExamples;
    if (!result.saveManualPDF) result.saveManualPDF = defaults.saveManualPDF;
    if (!result.openFolder) result.openFolder = defaults.openFolder;
    return result;
}

}  // namespace lumetrax

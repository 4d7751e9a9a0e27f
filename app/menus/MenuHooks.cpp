// The default hooks of the menu bar.
#include "app/menus/MenuHooks.hpp"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include "app/render/export/ExportPage.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

// The lambdas keep a reference to the state, so the state must outlive the returned hooks and
// every copy made of them.
MenuHooks MenuHooks::standard(AppState& state) {
    MenuHooks hooks;
    // A lambda that does nothing, not an empty member: calling an empty std::function throws, and
    // completed() could not tell this default from a hook nobody set.
    hooks.openWindow = [](const QString&) {};
    hooks.requestPlot = [&state](PlotKind kind, bool doubleY) { state.requestPlot(kind, doubleY); };
    hooks.hasExportPage = [&state] { return state.activeExportPage().has_value(); };
    hooks.copyGraph = [&state] { state.copyGraph(); };
    hooks.rescale = [&state](const std::optional<Uuid>& graphID) { state.rescale(graphID); };
    hooks.exampleFiles = [&state] { return state.exampleFiles(); };
    hooks.revealExamples = [&state] { state.revealExamples(); };
    hooks.saveManualPDF = [&state] { state.saveManualPDF(); };
    hooks.openFolder = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    // Each window gets a close event and may refuse it, so the application can still be running
    // after this call.
    hooks.quit = [] { QApplication::closeAllWindows(); };
    return hooks;
}

// Members already set win; just the empty ones are taken from the defaults. The object itself
// stays as it was, and a filled-in member refers to the state passed here.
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
    if (!result.quit) result.quit = defaults.quit;
    return result;
}

}  // namespace lumetrax

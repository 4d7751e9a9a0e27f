// MenuHooks: what the menu bar calls outside the application state — opening the other windows,
// the file manager — and the commands of later parts of the application that the state does not
// offer yet (plot requests, the page that export acts on, graph copy and rescale) or that tests
// replace (the help resources). Each has a working or harmless default; the main window replaces
// the ones it owns, and each later part replaces its stand-in when it lands.
#pragma once

#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

class AppState;

struct MenuHooks {
    // Opens the window "help" or "script", or brings it to the front. Default: nothing (the main
    // window supplies its window opener).
    std::function<void(const QString& windowID)> openWindow;
    // Asks for the plot set-up sheet of a kind. Default: a new PlotRequest when a worksheet holds
    // data, else the message "Import or enter data first.".
    std::function<void(PlotKind kind, bool doubleY)> requestPlot;
    // Whether there is a page for export and copy: a selected page layout the project holds, else
    // the active graph. Default: whether the state has an active export page.
    std::function<bool()> hasExportPage;
    // Puts the page on the clipboard as PDF and PNG. Default: the state's copyGraph.
    std::function<void()> copyGraph;
    // Turns automatic scaling back on for a graph (none: the active graph). Default: the state's
    // rescale.
    std::function<void(const std::optional<Uuid>& graphID)> rescale;
    // The example data files, sorted by name. Default: the state's example files.
    std::function<QStringList()> exampleFiles;
    // Shows the example folder in the file manager. Default: the state's action.
    std::function<void()> revealExamples;
    // Copies the PDF manual to a place the user chooses. Default: the state's action.
    std::function<void()> saveManualPDF;
    // Shows a folder in the file manager. Default: the desktop's file manager.
    std::function<void(const QString& path)> openFolder;
    // "Quit Lumetrax". Default: closes every window, the last of which asks about unsaved changes
    // (the window manager supplies a quit that asks before any window closes).
    std::function<void()> quit;

    // The defaults above, over one state.
    static MenuHooks standard(AppState& state);
    // Fills every empty member from standard().
    MenuHooks completed(AppState& state) const;
};

}  // namespace lumetrax

// ShellServices: what the shell takes from the rest of the program: the views it hosts (the
// project navigator, the inspector column, the roots of the script and help windows), the dialogs
// of the request properties, the localisation of the standard menus, and the application actions
// that the tool bar and the detail area call. standard() gathers what the program provides; a
// missing view gives an empty stand-in and a missing action does nothing. Tests put in their own.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "app/canvas/GraphCanvas.hpp"
#include "app/localization/L10n.hpp"
#include "app/shell/SheetRegistry.hpp"
#include "app/state/PointRef.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

class QMainWindow;
class QWidget;

namespace lumetrax {

class AppState;

struct ShellServices {
    using ViewFactory = std::function<QWidget*(AppState& state, QWidget* parent)>;
    using OpenWindow = std::function<void(const QString& identifier)>;
    // The Quit command of the window manager: asks about unsaved work, then closes every window.
    using Quit = std::function<void()>;

    // Hosted views.
    ViewFactory makeNavigator;
    ViewFactory makeInspector;
    ViewFactory makeScriptWindow;
    ViewFactory makeHelpWindow;

    // Builds the menu bar of the main window; its commands open windows through `openWindow`, and
    // its Quit calls `quit`.
    std::function<void(AppState&, QMainWindow& window, OpenWindow openWindow, Quit quit)> installMenuBar;

    // The dialogs of the request properties.
    SheetRegistry sheets;

    // Retitles the standard menu items for the language (at once and in the passes that follow).
    std::function<void(Lang)> localizeStandardMenus;

    // Application actions.
    // Opens the plot set-up for the kind, or says that there is no data yet.
    std::function<void(AppState&, PlotKind kind, bool doubleY)> requestPlot;
    // Whether there is a page to export: the selected page layout, else the active graph.
    std::function<bool(const AppState&)> hasExportPage;
    std::function<void(AppState&, const Uuid& graphID, std::optional<ClosedRange> x, std::optional<ClosedRange> y,
                       std::optional<ClosedRange> y2)>
        setAxisRanges;
    std::function<void(AppState&, const Uuid& graphID, double azimuth, double elevation)> rotate3D;
    std::function<void(AppState&, const Uuid& graphID, const Annotation& annotation)> moveAnnotation;
    std::function<void(AppState&, const std::vector<PointRef>& points)> toggleMask;
    std::function<void(AppState&, double x, const Uuid& graphID)> addAnchor;
    std::function<void(AppState&, double x, double tolerance)> removeAnchor;
    // The graph tool bar's document edits.
    std::function<void(AppState&, const Uuid& graphID)> rescale;
    std::function<void(AppState&, const Uuid& graphID)> unmaskAll;

    // Everything the program provides so far.
    static ShellServices standard();
    // Whether there is a page to export: whether the state has an active export page.
    static bool exportPageExists(const AppState& state);
};

}  // namespace lumetrax

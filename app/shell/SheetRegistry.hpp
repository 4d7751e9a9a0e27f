// SheetRegistry: the dialogs the main window presents for the eighteen request properties of
// AppState, one factory per kind. The dialogs of the analysis and statistics parts register their
// factories in standard(); a kind without a factory has nothing to show.
#pragma once

#include <array>
#include <cstddef>
#include <functional>

class QDialog;
class QWidget;

namespace lumetrax {

class AppState;

// The request properties in the order in which the main window attaches their dialogs.
enum class SheetKind {
    plotSetup,        // plotRequest
    analysis,         // analysisRequest
    fitReport,        // fitReport
    histogram,        // showHistogram
    setColumnValues,  // showSetColumnValues
    exportGraph,      // showExport
    nonlinearFit,     // showNonlinearFit
    templateManager,  // showTemplateManager
    saveTemplate,     // saveTemplateRequest
    batch,            // showBatch
    stats,            // statsRequest
    report,           // report
    globalFit,        // showGlobalFit
    compareModels,    // showCompareModels
    surfaceFit,       // showSurfaceFit
    sortFilter,       // showSortFilter
    matrix,           // showMatrix
    stacked,          // showStacked
};

inline constexpr std::size_t sheetKindCount = 18;

class SheetRegistry {
public:
    // Makes the dialog of one request, a child of `parent`, from the request's value as the state
    // holds it at that moment. The presenter shows it window-modal and owns its closing.
    using Factory = std::function<QDialog*(AppState& state, QWidget* parent)>;

    // The dialogs of the program registered so far.
    static SheetRegistry standard();

    void add(SheetKind kind, Factory factory);
    // None when no dialog is registered for the kind.
    const Factory* factory(SheetKind kind) const;

    static constexpr std::array<SheetKind, sheetKindCount> allKinds() {
        return {SheetKind::plotSetup,     SheetKind::analysis,       SheetKind::fitReport,
                SheetKind::histogram,     SheetKind::setColumnValues, SheetKind::exportGraph,
                SheetKind::nonlinearFit,  SheetKind::templateManager, SheetKind::saveTemplate,
                SheetKind::batch,         SheetKind::stats,           SheetKind::report,
                SheetKind::globalFit,     SheetKind::compareModels,   SheetKind::surfaceFit,
                SheetKind::sortFilter,    SheetKind::matrix,          SheetKind::stacked};
    }

private:
    std::array<Factory, sheetKindCount> factories_;
};

}  // namespace lumetrax

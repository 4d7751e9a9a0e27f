// The Analysis menu: each analysis and fit item records the request for its sheet; the model fit
// items set the fit model first, so the fit sheet opens with it.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/menus/MenuBuilder.hpp"
#include "app/menus/MenuGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::AnalysisMenu {

namespace {

// An item that needs nothing but an analysis request: choosing it passes op to
// AppState::setAnalysisRequest.
struct OpItem {
    const char* title;
    AnalysisOp op;
};

// An item that leads to the same request as "Curve Fitting…", AnalysisOp::fit, and differs from
// its neighbours only in the model stored beforehand.
struct ModelItem {
    const char* title;
    FitModelKind model;
};

// The order here is the order in the menu. A further analysis that is started by a plain request
// needs just a row, as build() reads everything else from the item.
constexpr OpItem curveItems[] = {
    {"Smoothing…", AnalysisOp::smooth},
    {"Normalize…", AnalysisOp::normalize},
    {"Derivative", AnalysisOp::derivative},
    {"Integrate", AnalysisOp::integrate},
    {"Baseline Correction…", AnalysisOp::baseline},
    {"Find Peaks…", AnalysisOp::findPeaks},
};

// Each row becomes one menu item below "Curve Fitting…", in this order. The titles are separate
// texts from the ones Titles::titleKey gives for the same models, for example "Linear Fit…"
// against "Linear", so renaming a model means changing both places.
constexpr ModelItem modelItems[] = {
    {"Linear Fit…", FitModelKind::linear},
    {"Polynomial Fit…", FitModelKind::polynomial},
    {"Exponential Decay Fit…", FitModelKind::exponentialDecay},
    {"Exponential Rise Fit (Box–Lucas)…", FitModelKind::expAssociation},
    {"Gaussian Peak Fit…", FitModelKind::gaussian},
    {"Lorentzian Peak Fit…", FitModelKind::lorentzian},
};

// An item for a sheet that has its own show flag in AppState and does not go through the analysis
// request.
struct SheetItem {
    const char* title;
    // A pointer to the AppState setter of the flag, so that one loop can serve all sheets. A
    // setter fits only if it is a non-static, non-const member that takes a bool and returns void.
    void (AppState::*set)(bool);
};

// To add a sheet, give AppState a setter of this form and add a row; the loop in build() needs no
// change.
constexpr SheetItem fitSheets[] = {
    {"Nonlinear Curve Fit…", &AppState::setShowNonlinearFit},
    {"Global Fit…", &AppState::setShowGlobalFit},
    {"Compare Models…", &AppState::setShowCompareModels},
    {"Surface Fit (z = f(x, y))…", &AppState::setShowSurfaceFit},
};

}  // namespace

// Adds the menu to the bar from top to bottom, so the order of the statements is the order of the
// items. The callbacks run long after this function has returned. They hold AppState by reference,
// which therefore has to outlive the menu's actions, but they do not capture the builder, so it
// may be gone by then.
void build(MenuBuilder& b, QMenuBar* bar) {
    AppState& state = b.state();
    QMenu* analysis = b.menu(bar, "Analysis");
    for (const OpItem& item : curveItems) {
        // Copied out so that the callback stores just the enum value and does not refer to the
        // loop variable.
        const AnalysisOp op = item.op;
        b.item(analysis, item.title, [&state, op] { state.setAnalysisRequest(op); });
    }
    analysis->addSeparator();
    // "Curve Fitting…" keeps the model used last.
    b.item(analysis, "Curve Fitting…", [&state] { state.setAnalysisRequest(AnalysisOp::fit); });
    for (const ModelItem& item : modelItems) {
        const FitModelKind model = item.model;
        // The model is stored before the request is made, because setting the request is what asks
        // for the sheet; in the reverse order, anything reacting to the request at once would
        // still read the previous model. The stored model also remains afterwards: following
        // "Gaussian Peak Fit…", a plain "Curve Fitting…" starts from the Gaussian until another
        // model is stored.
        b.item(analysis, item.title, [&state, model] {
            state.setLastFitModel(model);
            state.setAnalysisRequest(AnalysisOp::fit);
        });
    }
    // Goes through the analysis request like the curve items and leaves the last fit model
    // untouched, so it does not change what "Curve Fitting…" opens with.
    b.item(analysis, "Multi-Peak Fit…", [&state] { state.setAnalysisRequest(AnalysisOp::multiPeakFit); });
    analysis->addSeparator();
    for (const SheetItem& item : fitSheets) {
        const auto set = item.set;
        // The parentheses around state.*set are required, since a call binds more tightly than the
        // .* operator. The callback passes true only; choosing the item again sets the flag again
        // and does not toggle the sheet.
        b.item(analysis, item.title, [&state, set] { (state.*set)(true); });
    }
    analysis->addSeparator();
    b.item(analysis, "Batch Processing…", [&state] { state.setShowBatch(true); });
    // The hook is copied, so the callback does not depend on the builder later. The copy also
    // fixes the moment: openWindow must be set before build() runs, and a hook assigned afterwards
    // would not reach this item.
    const auto open = b.hooks().openWindow;
    // "script" is the identifier handed to the hook, not a visible text, so it must stay as it is
    // when the item's title is reworded.
    b.item(analysis, "Script Window", [open] { open(QStringLiteral("script")); });
}

}  // namespace lumetrax::AnalysisMenu

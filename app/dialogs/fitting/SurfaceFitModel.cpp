// The surface-fit dialog's choices, the detection of parameters from its formula and its "Fit"
// action.
#include "app/dialogs/fitting/SurfaceFitModel.hpp"

#include <algorithm>
#include <utility>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/state/AppState.hpp"
#include "core/model/ColumnFormula.hpp"

namespace lumetrax {

// Keeps the dialog's choices as column and worksheet ids plus its own copy of a library function,
// and looks the worksheet up in the project at each use instead of holding a pointer to it. load()
// fills the ids, detectParameters() rebuilds the parameter list from the edited formula, and
// canFit() checks that the ids belong together before fit() hands copies to the state. The
// constructor takes the library's first entry, so the library must not be empty.
SurfaceFitModel::SurfaceFitModel(AppState& state) : state_(state), fn_(SurfaceFunction::library().front()) {}

void SurfaceFitModel::load() {
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    // Cleared first, so a sheet with only two numeric columns sets X and Y, leaves Z unset and
    // keeps canFit() false.
    x_.reset();
    y_.reset();
    z_.reset();
    const Worksheet* sheet = worksheet();
    if (!sheet) return;
    const std::vector<const Column*> numeric = WorksheetChoices::numericColumns(*sheet);
    if (numeric.size() > 0) x_ = numeric[0]->id;
    if (numeric.size() > 1) y_ = numeric[1]->id;
    if (numeric.size() > 2) z_ = numeric[2]->id;
}

const Worksheet* SurfaceFitModel::worksheet() const {
    return worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
}

std::vector<std::string> SurfaceFitModel::functionNames() {
    std::vector<std::string> out;
    for (const SurfaceFunction& f : SurfaceFunction::library()) out.push_back(f.name);
    return out;
}

void SurfaceFitModel::chooseFunction(const std::string& name) {
    const auto& library = SurfaceFunction::library();
    const auto found =
        std::find_if(library.begin(), library.end(), [&](const SurfaceFunction& f) { return f.name == name; });
    if (found != library.end()) fn_ = *found;
}

void SurfaceFitModel::detectParameters() {
    std::vector<FitParameter> detected;
    for (const std::string& name : ColumnFormula::identifiers(fn_.formula)) {
        // With the formula "a*x + b*y" and the parameters a = "2" and c = "5", a keeps "2", b is
        // added at "1" and c is dropped.
        if (name == "x" || name == "y" || name == "pi" || name == "e") continue;
        const auto kept = std::find_if(fn_.parameters.begin(), fn_.parameters.end(),
                                       [&](const FitParameter& p) { return p.name == name; });
        detected.push_back(kept != fn_.parameters.end() ? *kept : FitParameter(name, "1"));
    }
    // Replaced only after the loop, because the lookups above still read the old list.
    fn_.parameters = std::move(detected);
}

bool SurfaceFitModel::canFit() const {
    if (!x_ || !y_ || !z_) return false;
    const Worksheet* sheet = worksheet();
    // A worksheet change keeps the columns chosen on the previous one; fitting those would find
    // nothing and close the dialog without a word.
    return sheet && sheet->columnIndex(*x_) && sheet->columnIndex(*y_) && sheet->columnIndex(*z_);
}

bool SurfaceFitModel::fit(const std::function<void()>& close) {
    if (!canFit()) return false;
    // Copies first: closing may destroy the dialog that owns this model.
    const Uuid sheetID = *worksheetID_, x = *x_, y = *y_, z = *z_;
    const SurfaceFunction function = fn_;
    // Once close() has run no member may be read, state_ included, so the run goes through this
    // local reference.
    AppState& state = state_;
    if (close) close();
    state.runSurfaceFit(sheetID, x, y, z, function, true);
    return true;
}

}  // namespace lumetrax

// The global-fit dialog's choices and its "Fit" action.
#include "app/dialogs/fitting/GlobalFitModel.hpp"

#include <algorithm>
#include <utility>

#include "app/dialogs/fitting/FormulaBody.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// Holds the choices behind a global fit and turns them into one run. load() copies the state's
// data sources and seeds the ticked ids; the setters then edit those ids, a working copy of a
// library function and the set of shared parameter names. fit() resolves the ids back to sources
// and hands everything to the AppState. Because the function is a copy, fixed flags and initial
// values set here do not alter the library's entry.
const std::string defaultFunctionID = "builtin.ExpDec1";

}  // namespace

GlobalFitModel::GlobalFitModel(AppState& state)
    : state_(state), functionID_(defaultFunctionID), fn_(CustomFitFunction::library().front()) {}

void GlobalFitModel::load() {
    sources_ = state_.dataSources();
    // Cleared before the early returns, so without a selected worksheet the dialog starts with
    // nothing ticked.
    chosen_.clear();
    const auto& selection = state_.selection();
    if (!selection) return;
    const auto* sheet = std::get_if<sidebar::Worksheet>(&*selection);
    if (!sheet) return;
    for (const DataSource& source : sources_)
        if (!source.graphID && source.worksheetID == sheet->id) chosen_.push_back(source.id());
}

std::vector<DataSource> GlobalFitModel::listed() const {
    std::vector<DataSource> out;
    for (const DataSource& source : sources_)
        if (!source.graphID) out.push_back(source);
    return out;
}

bool GlobalFitModel::isTicked(const QString& id) const {
    return std::find(chosen_.begin(), chosen_.end(), id) != chosen_.end();
}

void GlobalFitModel::setTicked(const QString& id, bool on) {
    if (on)
        chosen_.push_back(id);
    else
        chosen_.erase(std::remove(chosen_.begin(), chosen_.end(), id), chosen_.end());
}

void GlobalFitModel::setFunctionID(const std::string& id) {
    if (id == functionID_) return;
    functionID_ = id;
    if (std::optional<CustomFitFunction> found = state_.fitLibrary().functionNamed(id)) {
        fn_ = std::move(*found);
        // Sharing is kept by name, so a leftover "A" would also mark a parameter "A" of the new
        // function as shared.
        shared_.clear();
    }
}

std::vector<GlobalFitModel::Section> GlobalFitModel::sections() const {
    const FitFunctionLibrary& library = state_.fitLibrary();
    std::vector<Section> out;
    for (std::string& category : library.categories()) {
        // The lookup needs the category name, so it has to come before the name is moved into the
        // section.
        std::vector<CustomFitFunction> functions = library.functions(category);
        out.push_back({std::move(category), std::move(functions)});
    }
    return out;
}

QString GlobalFitModel::formulaLine() const {
    return QStringLiteral("y = ") + customFitterBody(QString::fromStdString(fn_.formula));
}

void GlobalFitModel::setShared(const std::string& name, bool on) {
    if (on)
        shared_.insert(name);
    else
        shared_.erase(name);
}

void GlobalFitModel::setFixed(std::size_t index, bool on) {
    if (index < fn_.parameters.size()) fn_.parameters[index].fixed = on;
}

void GlobalFitModel::setInitial(std::size_t index, std::string expression) {
    if (index < fn_.parameters.size()) fn_.parameters[index].initial = std::move(expression);
}

bool GlobalFitModel::canFit() const {
    // validate() yields a message when something is wrong, so an empty result means the function
    // can be used.
    return chosen_.size() >= 2 && !fn_.validate();
}

bool GlobalFitModel::fit(const std::function<void()>& close) {
    if (!canFit()) return false;
    std::vector<DataSource> sets;
    // Walking chosen_ rather than sources_ keeps the tick order: ticking c and then a passes c, a.
    for (const QString& id : chosen_) {
        const auto found =
            std::find_if(sources_.begin(), sources_.end(), [&](const DataSource& s) { return s.id() == id; });
        if (found != sources_.end()) sets.push_back(*found);
    }
    // Copies first: closing may destroy the dialog that owns this model.
    CustomFitFunction function = fn_;
    std::set<std::string> shared = shared_;
    AppState& state = state_;
    if (close) close();
    state.runGlobalFit(sets, function, shared, true);
    return true;
}

}  // namespace lumetrax

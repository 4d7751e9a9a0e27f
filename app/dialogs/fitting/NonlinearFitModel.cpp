// The nonlinear fit dialog's state and actions.
#include "app/dialogs/fitting/NonlinearFitModel.hpp"

#include <algorithm>

#include "app/state/AppState.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {

// Keeps the state of a nonlinear fit: the chosen data source, the x range and weighting, and a
// working copy of the selected function. open() loads the sources, derives the range from the
// chosen one and then selects a function; it has to run before a source can be found. Changing the
// source recomputes the range, and selecting a function replaces the working copy, dropping edits
// made to its parameters. fit() and previewValues() both draw on this shared state, and fit()
// hands copies of it to the AppState.
const std::string& NonlinearFitModel::firstBuiltInID() {
    static const std::string id = CustomFitFunction::library().front().id;
    return id;
}

NonlinearFitModel::NonlinearFitModel(AppState& state, QObject* parent)
    : QObject(parent), state_(state), selectedID_(firstBuiltInID()), fn_(CustomFitFunction::library().front()) {
    connect(&state_, &AppState::projectChanged, this, [this] {
        // The cache is dropped before the signal goes out, so a listener that asks for preview
        // values at once does not get old ones.
        preview_.invalidate();
        emit dataChanged();
    });
}

void NonlinearFitModel::open() {
    sources_ = state_.dataSources();
    if (const auto preferred = state_.defaultDataSource(sources_))
        sourceID_ = preferred->id();
    else
        sourceID_ = sources_.empty() ? QString() : sources_.front().id();
    updateRange();

    const auto& remembered = state_.lastCustomFunctionID();
    // The remembered id counts only while the library still has that function; otherwise the
    // current selection is loaded again.
    if (remembered && state_.fitLibrary().functionNamed(*remembered))
        select(*remembered);
    else
        select(selectedID_);
}

void NonlinearFitModel::setSourceID(const QString& id) {
    if (id == sourceID_) return;
    sourceID_ = id;
    updateRange();
}

std::optional<DataSource> NonlinearFitModel::currentSource() const {
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const DataSource& source) { return source.id() == sourceID_; });
    if (found == sources_.end()) return std::nullopt;
    return *found;
}

void NonlinearFitModel::updateRange() {
    const std::optional<DataSource> source = currentSource();
    if (!source) return;

    const Series& points = preview_.series(state_.project(), *source);
    if (points.x.empty()) {
        params_.rangeMin = 0;
        params_.rangeMax = 0;
    } else {
        // The x values need not be sorted, so both ends are searched for: 3, 1, 2 gives the range
        // 1 to 3.
        const auto [lo, hi] = std::minmax_element(points.x.begin(), points.x.end());
        params_.rangeMin = *lo;
        params_.rangeMax = *hi;
    }

    // A range marked on the source's own graph, or, for a worksheet data set, on the active
    // graph, is taken; one marked on any other graph is not.
    if (const auto& marked = state_.rangeSelection()) {
        const bool onSourceGraph = source->graphID && marked->graphID == *source->graphID;
        const bool onActiveGraph = !source->graphID && state_.activeGraphID() == marked->graphID;
        if (onSourceGraph || onActiveGraph) {
            // This method only switches the limit on. With no matching marked range, limitRange
            // keeps its value and the bounds are the full extent of the data.
            params_.limitRange = true;
            params_.rangeMin = marked->lo;
            params_.rangeMax = marked->hi;
        }
    }

    // The flag is cleared for good here: going back to a source with an error column does not turn
    // weighting on again.
    if (!source->errorColumnID) params_.weightByErrors = false;
}

void NonlinearFitModel::select(const std::string& id) {
    selectedID_ = id;
    const std::optional<CustomFitFunction> found = state_.fitLibrary().functionNamed(id);
    if (!found) return;
    fn_ = *found;
    state_.setLastCustomFunctionID(id);
}

void NonlinearFitModel::setParameters(std::vector<FitParameter> parameters) {
    fn_.parameters = std::move(parameters);
}

std::optional<std::string> NonlinearFitModel::validationMessage() const {
    return fn_.validate();
}

bool NonlinearFitModel::matches(const CustomFitFunction& function, const QString& search) {
    if (search.isEmpty()) return true;
    // Both sides are lowercased, so "EXP" finds a function with exp( in its formula even if its
    // name lacks it.
    const std::string wanted = UnicodeText::lowercased(search.toStdString());
    return UnicodeText::lowercased(function.name).find(wanted) != std::string::npos ||
           UnicodeText::lowercased(function.formula).find(wanted) != std::string::npos;
}

std::vector<NonlinearFitModel::Section> NonlinearFitModel::sections() const {
    const FitFunctionLibrary& library = state_.fitLibrary();
    std::vector<Section> result;
    for (const std::string& category : library.categories()) {
        Section section{category, {}};
        for (CustomFitFunction& function : library.functions(category))
            if (matches(function, search_)) section.functions.push_back(std::move(function));
        // Categories without a hit are left out, so a search never yields an empty section.
        if (!section.functions.empty()) result.push_back(std::move(section));
    }
    return result;
}

CustomFitFunction NonlinearFitModel::newFunctionTemplate() {
    // Each call draws a new random id, so two new functions do not replace one another. The
    // parameters listed are the ones the formula uses besides x: y0, A and t.
    return CustomFitFunction(
        Uuid::random().string(), "MyFunction", "User Defined", "y0 + A*exp(-x/t)",
        {FitParameter("y0", "ylast"), FitParameter("A", "yfirst-ylast"), FitParameter("t", "xrange/3")}, {}, "", false);
}

void NonlinearFitModel::saveFromEditor(const CustomFitFunction& function) {
    const CustomFitFunction stored = state_.fitLibrary().save(function);
    // Selection goes by the id of the stored function that save() returns, not by that of the one
    // passed in.
    select(stored.id);
}

void NonlinearFitModel::deleteFunction() {
    if (fn_.builtIn) return;
    state_.fitLibrary().remove(fn_.id);
    // The working copy would otherwise still hold the removed function.
    select(firstBuiltInID());
}

bool NonlinearFitModel::weightingAvailable() const {
    const std::optional<DataSource> source = currentSource();
    return source && source->errorColumnID;
}

bool NonlinearFitModel::canFit() const {
    return currentSource() && !validationMessage();
}

AnalysisParameters NonlinearFitModel::runParameters() const {
    AnalysisParameters run = params_;
    run.customFunction = fn_;
    // Weighting is checked again against the current source, and only in the copy; params_ keeps
    // the user's choice.
    run.weightByErrors = params_.weightByErrors && weightingAvailable();
    return run;
}

void NonlinearFitModel::fit(const std::function<void()>& close) {
    const std::optional<DataSource> source = currentSource();
    // Without a source the method returns before close(), so the dialog stays open.
    if (!source) return;
    const AnalysisParameters run = runParameters();
    // Closing may take the dialog, and this model with it, away; the state stays.
    AppState& state = state_;
    // close must hold a callable, since calling an empty std::function throws. The source and
    // parameters are already local copies by now.
    close();
    state.runAnalysis(AnalysisOp::customFit, *source, run, true, true);
}

std::vector<std::optional<double>> NonlinearFitModel::previewValues() {
    return preview_.values(state_.project(), currentSource(), params_, fn_.parameters);
}

}  // namespace lumetrax

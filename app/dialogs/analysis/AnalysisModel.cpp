// The analysis sheet's choices, prefill and "OK".
#include "app/dialogs/analysis/AnalysisModel.hpp"

#include <algorithm>

#include "app/state/AppState.hpp"
#include "core/model/CFormat.hpp"
#include "core/numerics/Baseline.hpp"

namespace lumetrax {

// Gathers the options for one analysis from the application state and hands them back to it to
// run. setup() comes first: it loads the sources and picks one, after which updateRange() and
// computeNyquist() derive their values from that source's unmasked series, as they do again when
// setSourceID() changes the choice. The choice is kept as an id and looked up in sources_ at each
// use, so an id without a match leaves nothing to run.
AnalysisModel::AnalysisModel(AppState& state, AnalysisOp op) : state_(state), op_(op) {}

void AnalysisModel::setup() {
    params_.fitModel = state_.lastFitModel();
    sources_ = state_.dataSources();
    if (const std::optional<DataSource> preferred = state_.defaultDataSource(sources_))
        sourceID_ = preferred->id();
    else
        sourceID_ = sources_.empty() ? QString() : sources_.front().id();
    // Both calls look up the source through sourceID_, so the choice above must be made first.
    updateRange();
    computeNyquist();

    const std::vector<double>& anchors = state_.baselineAnchors();
    // With fewer than two anchors the baseline options stay as they were, though the preset is
    // still used up below.
    if (op_ == AnalysisOp::baseline && state_.analysisPreset() == AnalysisPreset::anchors && anchors.size() >= 2) {
        params_.baselineMethod = BaselineMethod::anchors;
        params_.baselineAnchors = anchorsText(anchors);
        params_.endpointCount = 5;
    }
    // A preset is meant for the very next analysis sheet only, whatever it shows.
    if (state_.analysisPreset()) state_.setAnalysisPreset(std::nullopt);
}

// The data's full extent is written first and a matching picked range then replaces it.
void AnalysisModel::updateRange() {
    const DataSource* source = chosenSource();
    if (!source) return;
    const Project& project = state_.project();
    const Series series =
        project.series(source->worksheetID, source->xColumnID, source->yColumnID, std::nullopt, std::nullopt, false);
    // An empty series has no smallest or largest element to dereference.
    if (series.x.empty()) {
        params_.rangeMin = 0;
        params_.rangeMax = 0;
    } else {
        const auto [lo, hi] = std::minmax_element(series.x.begin(), series.x.end());
        params_.rangeMin = *lo;
        params_.rangeMax = *hi;
    }

    // A range picked on the data's own graph, or on the graph being worked on, is what the user
    // means to analyse; one picked elsewhere is not.
    if (const std::optional<RangeSelection>& picked = state_.rangeSelection()) {
        // A source without a graph can match only through the active graph.
        const bool onSourceGraph = source->graphID && *source->graphID == picked->graphID;
        const std::optional<Uuid> active = state_.activeGraphID();
        const bool onActiveGraph = active && *active == picked->graphID;
        if (onSourceGraph || onActiveGraph) {
            params_.limitRange = true;
            params_.rangeMin = picked->lo;
            params_.rangeMax = picked->hi;
        }
    }

    // When the column is not found, peaksDown keeps its earlier value.
    if (const std::optional<Column> column = project.column(source->worksheetID, source->yColumnID))
        params_.peaksDown = Baseline::looksLikeTransmittance(column->longName, column->units);
}

void AnalysisModel::setSourceID(const QString& id) {
    // Choosing the same source again must not overwrite a range the user has edited.
    if (id == sourceID_) return;
    sourceID_ = id;
    updateRange();
    computeNyquist();
}

// The pointer leads into sources_ and holds only until that list is replaced or destroyed.
const DataSource* AnalysisModel::chosenSource() const {
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [this](const DataSource& source) { return source.id() == sourceID_; });
    return found == sources_.end() ? nullptr : &*found;
}

// For 101 points over x from 0 to 10 the mean spacing is 0.1, and 100 / (10 * 2) gives 5.
std::optional<double> AnalysisModel::nyquistOf(const Series& series) {
    const std::size_t n = series.x.size();
    if (n < 3) return std::nullopt;
    const auto [lo, hi] = std::minmax_element(series.x.begin(), series.x.end());
    // Refuses a zero extent, which would divide by zero, and, being negated, a NaN one.
    if (!(*hi > *lo)) return std::nullopt;
    return static_cast<double>(n - 1) / ((*hi - *lo) * 2);
}

void AnalysisModel::computeNyquist() {
    const DataSource* source = chosenSource();
    if (!source) {
        // Clears the value so that the previous source's frequency does not linger.
        nyquist_.reset();
        return;
    }
    nyquist_ = nyquistOf(state_.project().series(source->worksheetID, source->xColumnID, source->yColumnID,
                                                 std::nullopt, std::nullopt, false));
}

std::string AnalysisModel::anchorsText(const std::vector<double>& anchors) {
    std::string text;
    for (const double x : anchors) {
        if (!text.empty()) text += ", ";
        text += CFormat::g(x, 6);
    }
    return text;
}

bool AnalysisModel::run(const std::function<void()>& close) {
    const DataSource* chosen = chosenSource();
    if (!chosen) return false;
    // Closing the sheet ends this model's owner; everything the run needs is taken first.
    const DataSource source = *chosen;
    // These locals replace the members because `this` may be gone after close(); no member may be
    // read past that call.
    const AnalysisParameters params = params_;
    const AnalysisOp op = op_;
    AppState& state = state_;
    close();
    state.runAnalysis(op, source, params, true, true);
    return true;
}

}  // namespace lumetrax

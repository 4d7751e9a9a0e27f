// The editing bindings of AppState: accessor pairs over one graph, plot, worksheet, layout or
// column of the document, found by UUID at every use.
#include <string>
#include <utility>

#include <QPointer>

#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The pointer aims into the project's own graph vector and holds only until the document is next
// written, so the getters copy from it at once. An unknown id gives null.
const Graph* findGraph(const Project& project, const Uuid& id) {
    const auto i = project.graphIndex(id);
    return i ? &project.graphs[*i] : nullptr;
}

const PlotSpec* findPlot(const Project& project, const Uuid& graphID, const Uuid& plotID) {
    const Graph* graph = findGraph(project, graphID);
    if (!graph) return nullptr;
    for (const PlotSpec& plot : graph->plots)
        if (plot.id == plotID) return &plot;
    return nullptr;
}

// The setters need a position rather than a pointer: the search runs on the const project, while
// the write goes through the Project& that updateProject hands to the change.
std::optional<std::size_t> plotIndex(const Graph& graph, const Uuid& plotID) {
    for (std::size_t j = 0; j < graph.plots.size(); ++j)
        if (graph.plots[j].id == plotID) return j;
    return std::nullopt;
}

// What a view shows for a worksheet or column that is gone: a fresh one at every read.
Worksheet blankWorksheet() {
    return Worksheet(Uuid::random(), "", "", {});
}
Column blankColumn() {
    return Column(Uuid::random(), "", "", "", "", ColumnRole::y, {});
}

}  // namespace

// The setters' changes capture their positions and the new value by reference, so a change must
// run before this call returns and must not be stored for later.
template <class Change>
void AppState::writeBoundItem(const std::string& key, Change&& change) {
    // The key is pending for this one write only; left set, it would still be there for the next,
    // unrelated write.
    setPendingCoalesceKey(key);
    updateProject(std::forward<Change>(change));
    setPendingCoalesceKey(std::nullopt);
    setIsDirty(true);
}

EditingBinding<Graph> AppState::graphBinding(const Uuid& graphID) {
    // QPointer turns null when the AppState is destroyed, so a binding that outlives it reads a
    // placeholder and drops its writes instead of following a dangling pointer.
    QPointer<AppState> state(this);
    return EditingBinding<Graph>(
        [state, graphID] {
            const Graph* graph = state ? findGraph(state->project(), graphID) : nullptr;
            return graph ? *graph : Graph::placeholder();
        },
        [state, graphID](const Graph& value) {
            if (!state) return;
            // The position is looked up at each write because it shifts: once the first graph is
            // deleted, a graph at index 2 sits at index 1. A graph that is gone ends the write
            // here, so a placeholder that was read is never stored in its place.
            const auto i = state->project().graphIndex(graphID);
            if (!i) return;
            // The value replaces the whole graph, id included; a value with another id would make
            // this binding miss the graph from then on.
            state->writeBoundItem("graph-" + graphID.string(), [&](Project& p) { p.graphs[*i] = value; });
        });
}

EditingBinding<PlotSpec> AppState::plotBinding(const Uuid& graphID, const Uuid& plotID) {
    QPointer<AppState> state(this);
    return EditingBinding<PlotSpec>(
        [state, graphID, plotID] {
            const PlotSpec* plot = state ? findPlot(state->project(), graphID, plotID) : nullptr;
            return plot ? *plot : PlotSpec::placeholder();
        },
        [state, graphID, plotID](const PlotSpec& value) {
            if (!state) return;
            const auto i = state->project().graphIndex(graphID);
            if (!i) return;
            // This position counts within the plots of graph i, so the graph must be found first,
            // and nothing may write to the document between the two lookups and the change.
            const auto j = plotIndex(state->project().graphs[*i], plotID);
            if (!j) return;
            state->writeBoundItem("plot-" + plotID.string(), [&](Project& p) { p.graphs[*i].plots[*j] = value; });
        });
}

EditingBinding<Worksheet> AppState::worksheetBinding(const Uuid& worksheetID) {
    QPointer<AppState> state(this);
    return EditingBinding<Worksheet>(
        [state, worksheetID] {
            const Worksheet* sheet = state ? state->project().worksheet(worksheetID) : nullptr;
            return sheet ? *sheet : blankWorksheet();
        },
        [state, worksheetID](const Worksheet& value) {
            if (!state) return;
            const auto i = state->project().worksheetIndex(worksheetID);
            if (!i) return;
            state->writeBoundItem("worksheet-" + worksheetID.string(), [&](Project& p) { p.worksheets[*i] = value; });
        });
}

EditingBinding<FigureLayout> AppState::layoutBinding(const Uuid& layoutID) {
    QPointer<AppState> state(this);
    return EditingBinding<FigureLayout>(
        [state, layoutID] {
            // The layout list is optional; a found index is taken to mean that the list exists, so
            // it is dereferenced without a check of its own, here and in the setter.
            const auto i = state ? state->project().layoutIndex(layoutID) : std::nullopt;
            return i ? (*state->project().layouts)[*i] : FigureLayout::placeholder();
        },
        [state, layoutID](const FigureLayout& value) {
            if (!state) return;
            const auto i = state->project().layoutIndex(layoutID);
            if (!i) return;
            state->writeBoundItem("layout-" + layoutID.string(), [&](Project& p) { (*p.layouts)[*i] = value; });
        });
}

EditingBinding<Column> AppState::columnBinding(const Uuid& worksheetID, const Uuid& columnID) {
    QPointer<AppState> state(this);
    return EditingBinding<Column>(
        [state, worksheetID, columnID] {
            const Worksheet* sheet = state ? state->project().worksheet(worksheetID) : nullptr;
            const Column* column = sheet ? sheet->column(columnID) : nullptr;
            return column ? *column : blankColumn();
        },
        [state, worksheetID, columnID](const Column& value) {
            if (!state) return;
            const auto i = state->project().worksheetIndex(worksheetID);
            if (!i) return;
            // The column is sought only in the worksheet the binding was made for; once it is no
            // longer there, reads give a blank column and writes are dropped.
            const auto j = state->project().worksheets[*i].columnIndex(columnID);
            if (!j) return;
            state->writeBoundItem("column-" + columnID.string(),
                                  [&](Project& p) { p.worksheets[*i].columns[*j] = value; });
        });
}

}  // namespace lumetrax

// The graph that receives an analysis's curves (peak markers, multi-peak fits): the graph the source
// curve is drawn in, else a new graph of the source data filed beside its worksheet.
#include <utility>

#include "app/actions/DefaultFactories.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

std::optional<Uuid> AppState::targetGraph(const DataSource& source, PlotKind kind) {
    // Results go into the graph the source is drawn in, whatever kind that graph is.
    if (source.graphID && project_.graphIndex(*source.graphID)) return source.graphID;

    const Worksheet* sheet = project_.worksheet(source.worksheetID);
    if (!sheet) return std::nullopt;
    const Column* yColumn = sheet->column(source.yColumnID);
    if (!yColumn) return std::nullopt;
    const Column* xColumn = source.xColumnID ? sheet->column(*source.xColumnID) : nullptr;

    Graph graph = defaultNewGraph(project_.uniqueGraphName("Graph"));
    graph.folderID = sheet->folderID;
    if (xColumn) {
        graph.xAxis.title = xColumn->axisTitle();
        graph.xAxis.reversed = conventionallyReversed(*xColumn);
    }
    graph.yAxis.title = yColumn->axisTitle();
    // The X column as the source names it: a missing one draws against row numbers.
    graph.plots.push_back(defaultPlot(sheet->id, source.xColumnID, source.yColumnID, kind, RGBAColor::black));

    const Uuid graphID = graph.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(graph)); });
    return graphID;
}

}  // namespace lumetrax

// Graph templates: stripping a graph of its data references, and their JSON coding.
#include "core/model/GraphTemplate.hpp"

namespace lumetrax {

GraphTemplate::GraphTemplate(Uuid id, std::string name, const Graph& graph, Date created)
    : id(id), name(std::move(name)), graph(stripped(graph)), created(created) {}

Graph GraphTemplate::stripped(const Graph& graph) {
    Graph g = graph;
    g.insets.reset();
    g.folderID.reset();
    for (PlotSpec& plot : g.plots) {
        // A fresh identifier per plot: two plots of a template never look as if they shared data.
        plot.worksheetID = Uuid::random();
        plot.xColumnID.reset();
        plot.errorColumnID.reset();
        plot.xErrorColumnID.reset();
        plot.ternaryColumnID.reset();
        plot.fillToColumnID.reset();
        plot.zColumnID.reset();
        plot.boxColumns.reset();
        plot.heatmapColumns.reset();
    }
    return g;
}

GraphTemplate GraphTemplate::fromJSON(const Json& json) {
    using namespace Coding;
    GraphTemplate t;
    t.id = required<Uuid>(json, "id");
    t.name = required<std::string>(json, "name");
    t.graph = required<Graph>(json, "graph");
    t.created = required<Date>(json, "created");
    return t;
}

Json GraphTemplate::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    put(json, "graph", graph);
    put(json, "created", created);
    return json;
}

}  // namespace lumetrax

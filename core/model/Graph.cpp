// The graph placeholder, the 3D test and the JSON coding of graphs.
#include "core/model/Graph.hpp"

#include <algorithm>

namespace lumetrax {

// Builds graphs, tells whether one is 3D and converts them to and from JSON. fromJSON() passes
// fourteen required keys to the constructor, which leaves the six optional members empty, and
// assigns those afterwards. toJSON() writes the same twenty keys, so a field added to one of the
// two must be added to the other to survive a round trip.
Graph::Graph(Uuid id, std::string name, std::string title, bool showTitle, double widthCM, double heightCM,
             std::string fontName, double fontSize, AxisSpec xAxis, AxisSpec yAxis, AxisSpec y2Axis, bool useY2,
             std::vector<PlotSpec> plots, LegendSpec legend)
    : id(id),
      name(std::move(name)),
      title(std::move(title)),
      showTitle(showTitle),
      widthCM(widthCM),
      heightCM(heightCM),
      fontName(std::move(fontName)),
      fontSize(fontSize),
      xAxis(std::move(xAxis)),
      yAxis(std::move(yAxis)),
      y2Axis(std::move(y2Axis)),
      useY2(useY2),
      plots(std::move(plots)),
      legend(legend) {}

const Graph& Graph::placeholder() {
    // Constructed at the first call, once even when several threads arrive together; later calls
    // return the same object.
    static const Graph graph(Uuid::random(), "", "", false, 12, 9, "Helvetica", 12, AxisSpec::standard(),
                             AxisSpec::standard(), AxisSpec::standard(), false, {},
                             LegendSpec(true, LegendPosition::automatic, false, std::nullopt, std::nullopt));
    return graph;
}

bool Graph::is3D() const {
    // The qualified name is needed: a plain is3D would find this member instead of the function
    // taking a kind. One 3D plot among 2D ones is enough, and a graph without plots answers false.
    return std::any_of(plots.begin(), plots.end(), [](const PlotSpec& p) { return lumetrax::is3D(p.kind); });
}

Graph Graph::fromJSON(const Json& json) {
    using namespace Coding;
    // Arguments match by position, so swapping neighbours of one type, such as widthCM and
    // heightCM or two axes, would still compile.
    Graph g(required<Uuid>(json, "id"), required<std::string>(json, "name"), required<std::string>(json, "title"),
            required<bool>(json, "showTitle"), required<double>(json, "widthCM"), required<double>(json, "heightCM"),
            required<std::string>(json, "fontName"), required<double>(json, "fontSize"),
            required<AxisSpec>(json, "xAxis"), required<AxisSpec>(json, "yAxis"), required<AxisSpec>(json, "y2Axis"),
            required<bool>(json, "useY2"), required<std::vector<PlotSpec>>(json, "plots"),
            required<LegendSpec>(json, "legend"));
    g.equalAspect = optional<bool>(json, "equalAspect");
    g.insets = optional<std::vector<Inset>>(json, "insets");
    g.topAxis = optional<TopAxis>(json, "topAxis");
    g.annotations = optional<std::vector<Annotation>>(json, "annotations");
    g.folderID = optional<Uuid>(json, "folderID");
    g.view3D = optional<View3D>(json, "view3D");
    return g;
}

Json Graph::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "name", name);
    put(json, "title", title);
    put(json, "showTitle", showTitle);
    put(json, "widthCM", widthCM);
    put(json, "heightCM", heightCM);
    put(json, "fontName", fontName);
    put(json, "fontSize", fontSize);
    put(json, "xAxis", xAxis);
    put(json, "yAxis", yAxis);
    put(json, "y2Axis", y2Axis);
    put(json, "useY2", useY2);
    put(json, "plots", plots);
    put(json, "legend", legend);
    // The optionals themselves are written, not isEqualAspect() or resolvedView3D(), whose
    // defaults would turn an unset member into a set one that compares unequal.
    putOptional(json, "equalAspect", equalAspect);
    putOptional(json, "insets", insets);
    putOptional(json, "topAxis", topAxis);
    putOptional(json, "annotations", annotations);
    putOptional(json, "folderID", folderID);
    putOptional(json, "view3D", view3D);
    return json;
}

}  // namespace lumetrax

// The search for a number that is not finite. The project's own coding refuses such a number as
// soon as it meets it, so the search narrows down by coding ever smaller parts (item, column,
// plot, axis) and then reads the number fields of the part that refuses.
#include "app/state/NonFiniteNumber.hpp"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumetrax::NonFiniteNumber {

namespace {

// Whether the part codes, that is, holds no number that is not finite.
template <class T>
bool codes(const T& part) {
    // The coded text is thrown away; the call is made for its refusal alone. An exception other
    // than CodingError passes on to the caller.
    try {
        (void)part.toJSON();
        return true;
    } catch (const CodingError&) {
        return false;
    }
}

bool bad(double v) {
    return !std::isfinite(v);
}
// An absent value counts as good, so an unset optional field is not named as the culprit.
bool bad(const std::optional<double>& v) {
    return v && !std::isfinite(*v);
}

std::string quoted(const std::string& name) {
    return "\u201C" + name + "\u201D";
}

// The name of the first listed number field that is not finite, or none.
template <class T>
std::optional<std::string> badField(
    const T& part, std::initializer_list<std::pair<const char*, double T::*>> fields,
    std::initializer_list<std::pair<const char*, std::optional<double> T::*>> optionals = {}) {
    // Plain fields are read before optional ones, each list in the order written, so when several
    // are bad the earliest listed is the one named.
    for (const auto& [name, field] : fields)
        if (bad(part.*field)) return std::string(name);
    for (const auto& [name, field] : optionals)
        if (bad(part.*field)) return std::string(name);
    return std::nullopt;
}

// The label, followed by the field when it is known.
std::string withField(std::string label, const std::optional<std::string>& field) {
    // "graph “Graph1”" with "yAxis.min" gives "graph “Graph1”, yAxis.min"; without a field the
    // label comes back unchanged.
    return field ? label + ", " + *field : label;
}

// Expects a sheet that locate() has found to refuse. The place is built up as the search narrows,
// so each return gives the most exact place known by then.
std::string inWorksheet(const Worksheet& sheet) {
    std::string place = "worksheet " + quoted(sheet.name);
    for (const Column& column : sheet.columns) {
        if (codes(column)) continue;
        place += ", column " + quoted(column.shortName);
        const Cells& values = column.values;
        // Rows count from 0 here and from 1 in the message: a NaN in values[3] is told as "row 4".
        for (std::size_t row = 0; row < values.size(); ++row)
            if (bad(values[row])) return place + ", row " + std::to_string(row + 1);
        // The column refuses although its values are finite, so the number sits in another part of
        // it and the place stops at the column.
        return place;
    }
    // No column refuses by itself, so the worksheet alone is named.
    return place;
}

// Three outcomes: none when the axis codes, "yAxis.min" when one of the five listed fields is bad,
// and plain "yAxis" when the axis refuses for a number outside them.
std::optional<std::string> inAxis(const AxisSpec& axis, const char* name) {
    if (codes(axis)) return std::nullopt;
    const std::optional<std::string> field =
        badField(axis, {{"min", &AxisSpec::min}, {"max", &AxisSpec::max}, {"step", &AxisSpec::step}},
                 {{"breakFrom", &AxisSpec::breakFrom}, {"breakTo", &AxisSpec::breakTo}});
    return field ? std::string(name) + "." + *field : std::string(name);
}

// Looks at the graph's own sizes first, then the axes, plots, annotations and insets, and returns
// at the first hit.
std::string inGraph(const Graph& graph) {
    const std::string place = "graph " + quoted(graph.name);
    if (auto field = badField(
            graph, {{"widthCM", &Graph::widthCM}, {"heightCM", &Graph::heightCM}, {"fontSize", &Graph::fontSize}}))
        return withField(place, field);
    // The first pair spells out its type so that the two braced ones can take it. The axes go in
    // by address and are not copied.
    for (const auto& [axis, name] :
         {std::pair{&graph.xAxis, "xAxis"}, {&graph.yAxis, "yAxis"}, {&graph.y2Axis, "y2Axis"}})
        if (auto field = inAxis(*axis, name)) return withField(place, field);
    for (std::size_t i = 0; i < graph.plots.size(); ++i) {
        const PlotSpec& plot = graph.plots[i];
        if (codes(plot)) continue;
        // Plots are numbered from 1, so a bad width in plots[1] reads "plot 2, lineWidth". If none
        // of the listed fields is bad, withField() ends the place at the plot number.
        return withField(place + ", plot " + std::to_string(i + 1), badField(plot,
                                                                             {{"lineWidth", &PlotSpec::lineWidth},
                                                                              {"symbolSize", &PlotSpec::symbolSize},
                                                                              {"offsetY", &PlotSpec::offsetY}},
                                                                             {{"offsetX", &PlotSpec::offsetX},
                                                                              {"fillOpacity", &PlotSpec::fillOpacity},
                                                                              {"barWidth", &PlotSpec::barWidth},
                                                                              {"zMin", &PlotSpec::zMin},
                                                                              {"zMax", &PlotSpec::zMax}}));
    }
    if (graph.annotations)
        for (std::size_t i = 0; i < graph.annotations->size(); ++i)
            if (!codes((*graph.annotations)[i])) return place + ", annotation " + std::to_string(i + 1);
    if (graph.insets)
        for (std::size_t i = 0; i < graph.insets->size(); ++i)
            if (!codes((*graph.insets)[i])) return place + ", inset " + std::to_string(i + 1);
    // The graph as a whole refused but none of the parts tried above did, so only its name can be
    // given.
    return place;
}

}  // namespace

// Each item is coded whole first, and just the first one that refuses is searched further. "First"
// means this order: worksheets, graphs, page layouts, stored analyses.
std::optional<std::string> locate(const Project& project) {
    for (const Worksheet& sheet : project.worksheets)
        if (!codes(sheet)) return inWorksheet(sheet);
    for (const Graph& graph : project.graphs)
        if (!codes(graph)) return inGraph(graph);
    for (const FigureLayout& layout : project.figureLayouts())
        if (!codes(layout)) return "page layout " + quoted(layout.name);
    // A project without stored analyses gives an empty list here, and the loop below does nothing.
    const std::vector<AnalysisOperation> operations = project.operations.value_or(std::vector<AnalysisOperation>{});
    for (std::size_t i = 0; i < operations.size(); ++i)
        if (!codes(operations[i])) return "stored analysis " + std::to_string(i + 1);
    return std::nullopt;
}

}  // namespace lumetrax::NonFiniteNumber

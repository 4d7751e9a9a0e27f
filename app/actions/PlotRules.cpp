// The plot rules by kind. Colours and symbols count from the number of plots the graph held
// before (n), plus the position of the chosen id: positions of ids the worksheet lacks still count,
// so that a missing column does not shift the colours of the others.
#include "app/actions/PlotRules.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "app/actions/DefaultFactories.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::PlotRules {
namespace {

// Turns chosen worksheet columns into plots appended to the graph that the caller passes in. The
// entry point at the end turns away an empty id list and picks one rule by kind; the rules read
// the worksheet through a shared lookup and write only to the graph. A rule that refuses or finds
// nothing returns before its first change to the graph, so the caller gets it back as it was. On
// success a new graph also receives titles and, for some kinds, legend visibility or a minimum
// height.
constexpr std::string_view ternaryMessage = "A ternary plot needs an X column and two Y columns (three components).";
constexpr std::string_view bubbleMessage = "A bubble chart needs pairs of checked columns: Y, then bubble size.";
constexpr std::string_view scatter3DMessage = "A 3D scatter plot needs an X column and two checked columns (Y and Z).";

// The chosen columns of the worksheet, with their pairing looked up once.
class ColumnLookup {
public:
    explicit ColumnLookup(const Worksheet& sheet) : sheet_(sheet) {}

    const Column* column(const Uuid& id) const { return sheet_.column(id); }
    // The X column of the column with that id; none when either is missing.
    const Column* xColumn(const Uuid& id) const {
        const auto index = sheet_.columnIndex(id);
        if (!index) return nullptr;
        const auto x = sheet_.xColumnIndex(*index);
        return x ? &sheet_.columns[*x] : nullptr;
    }
    std::optional<Uuid> xColumnID(const Uuid& id) const {
        const Column* x = xColumn(id);
        return x ? std::optional<Uuid>(x->id) : std::nullopt;
    }
    std::optional<Uuid> errorColumnID(const Uuid& id) const {
        const auto index = sheet_.columnIndex(id);
        if (!index) return std::nullopt;
        const auto error = sheet_.errorColumnIndex(*index);
        return error ? std::optional<Uuid>(sheet_.columns[*error].id) : std::nullopt;
    }
    // Takes the id of the X column itself, not of the Y column as the lookups above do; callers
    // first resolve the X column.
    std::optional<Uuid> xErrorColumnID(const Uuid& xColumnID) const {
        const auto index = sheet_.columnIndex(xColumnID);
        if (!index) return std::nullopt;
        const auto error = sheet_.xErrorColumnIndex(*index);
        return error ? std::optional<Uuid>(sheet_.columns[*error].id) : std::nullopt;
    }
    // The columns the worksheet holds among the ids, in the given order.
    std::vector<Column> heldColumns(const std::vector<Uuid>& ids) const {
        std::vector<Column> held;
        for (const Uuid& id : ids)
            if (const Column* c = column(id)) held.push_back(*c);
        return held;
    }
    const Uuid& worksheetID() const { return sheet_.id; }

private:
    // Held by reference, and the column pointers handed out point into it, so the worksheet must
    // outlive the lookup and stay unchanged while a rule runs.
    const Worksheet& sheet_;
};

// "Intensity", or "Intensity (<units>)"; a fixed title that is not translated.
std::string intensityTitle(const Column& column) {
    return column.units.empty() ? std::string("Intensity") : "Intensity (" + column.units + ")";
}

// Without an X column the axis keeps its title and direction. The bubble and 3D rules pass false
// for the direction, so they set the title only.
void setXTitle(Graph& graph, const Column* xColumn, bool withDirection) {
    if (!xColumn) return;
    graph.xAxis.title = xColumn->axisTitle();
    if (withDirection) graph.xAxis.reversed = AppState::conventionallyReversed(*xColumn);
}

Outcome placed() {
    return Outcome{};
}
Outcome nothing() {
    return Outcome{Outcome::Kind::nothing, {}};
}
// The outcome keeps a view of the key, not a copy, so the key must have static storage, as the
// message constants above do.
Outcome refused(std::string_view key) {
    return Outcome{Outcome::Kind::refused, key};
}

Outcome ordinaryRule(const ColumnLookup& lookup, const std::vector<Uuid>& ids, PlotKind kind, bool doubleY,
                     Graph& graph, bool isNewGraph) {
    // Taken before the loop, since the graph grows inside it. With 2 plots present and ids a, b, c
    // of which b is missing, a gets position 2 and c position 4.
    const auto n = static_cast<std::int64_t>(graph.plots.size());
    for (std::size_t offset = 0; offset < ids.size(); ++offset) {
        const Uuid& id = ids[offset];
        if (!lookup.column(id)) continue;
        const auto position = n + static_cast<std::int64_t>(offset);
        const std::optional<Uuid> xID = lookup.xColumnID(id);
        PlotSpec plot = defaultPlot(lookup.worksheetID(), xID, id, kind, RGBAColor::palette(position));
        plot.symbol = symbolCycle(position);
        plot.errorColumnID = lookup.errorColumnID(id);
        if (xID) plot.xErrorColumnID = lookup.xErrorColumnID(*xID);
        // The position decides the axis, not the count of plots made: the first chosen column stays
        // on the left even when it is missing.
        if (doubleY && offset >= 1) plot.onRightAxis = true;
        graph.plots.push_back(std::move(plot));
    }
    if (doubleY) graph.useY2 = true;
    // A new graph is still empty here when the worksheet holds none of the ids; the check protects
    // the front() call below.
    if (!isNewGraph || graph.plots.empty()) return placed();

    std::vector<Column> leftColumns;
    for (const PlotSpec& plot : graph.plots)
        if (!plot.onRightAxis)
            if (const Column* c = lookup.column(plot.yColumnID)) leftColumns.push_back(*c);
    graph.yAxis.title = AppState::commonAxisTitle(leftColumns);
    setXTitle(graph, lookup.xColumn(graph.plots.front().yColumnID), true);
    if (doubleY) {
        // The first plot on the right axis names that axis: with a, b and c chosen, a is on the
        // left, b and c are on the right, and the title comes from b.
        const auto right =
            std::find_if(graph.plots.begin(), graph.plots.end(), [](const PlotSpec& p) { return p.onRightAxis; });
        if (right != graph.plots.end())
            if (const Column* c = lookup.column(right->yColumnID)) graph.y2Axis.title = c->axisTitle();
    }
    return placed();
}

Outcome singlePlotRule(const ColumnLookup& lookup, const std::vector<Uuid>& ids, PlotKind kind, Graph& graph,
                       bool isNewGraph) {
    const Uuid& first = ids.front();
    // Only the first column has to exist, since it becomes the plot's Y column and leads to the X
    // column.
    if (!lookup.column(first)) return nothing();
    const std::optional<Uuid> xID = lookup.xColumnID(first);
    PlotSpec plot = defaultPlot(lookup.worksheetID(), xID, first, kind,
                                RGBAColor::palette(static_cast<std::int64_t>(graph.plots.size())));
    switch (kind) {
        case PlotKind::box:
        case PlotKind::violin:
            // The whole id list goes into one plot, including ids the worksheet lacks; the axis
            // title below is built from the held columns only.
            plot.boxColumns = ids;
            plot.color = RGBAColor(0.2, 0.35, 0.7, 1);
            break;
        case PlotKind::ternary:
            // The list is not empty here, so ruling out a size of 1 makes ids[1] valid. The plot
            // is still a local value, so refusing leaves the graph unchanged.
            if (ids.size() == 1 || !xID) return refused(ternaryMessage);
            // The third component is taken as chosen; the worksheet need not hold it.
            plot.ternaryColumnID = ids[1];
            plot.showPoints = true;
            break;
        default:
            break;
    }
    graph.plots.push_back(std::move(plot));
    if (isNewGraph) {
        if (kind == PlotKind::box || kind == PlotKind::violin)
            graph.yAxis.title = AppState::commonAxisTitle(lookup.heldColumns(ids));
        // Of the kinds sent here only a pie shows its legend in a new graph; box, violin and
        // ternary plots hide it.
        graph.legend.visible = kind == PlotKind::pie;
    }
    return placed();
}

Outcome heatmapRule(const ColumnLookup& lookup, const std::vector<Uuid>& ids, Graph& graph, bool isNewGraph) {
    const Column* first = lookup.column(ids.front());
    if (!first) return nothing();
    const Column* xColumn = lookup.xColumn(ids.front());
    PlotSpec plot = defaultPlot(lookup.worksheetID(), lookup.xColumnID(ids.front()), ids.front(), PlotKind::heatmap,
                                RGBAColor::black);
    // The chosen columns together form one heat map; the first also serves as the plot's Y column
    // and gives the colour bar its units.
    plot.heatmapColumns = ids;
    plot.colorMap = ColorMap::viridis;
    plot.colorBarTitle = intensityTitle(*first);
    graph.plots.push_back(std::move(plot));
    if (isNewGraph) {
        setXTitle(graph, xColumn, true);
        graph.yAxis.title.clear();
        graph.legend.visible = false;
    }
    return placed();
}

Outcome bubbleRule(const ColumnLookup& lookup, const std::vector<Uuid>& ids, Graph& graph, bool isNewGraph) {
    const Column* first = lookup.column(ids.front());
    // Unlike the single-plot and heat-map rules, a missing first column is refused with a message
    // here rather than reported as nothing to plot.
    if (ids.size() == 1 || !first) return refused(bubbleMessage);
    const Column* xColumn = lookup.xColumn(ids.front());
    const std::optional<Uuid> xID = lookup.xColumnID(ids.front());
    // Counted once before the loop, so plots added by earlier pairs are not counted twice. With 3
    // plots present, the second pair (i = 2, pair 1) takes colour 3 + 1 + 1 = 5.
    const auto n = static_cast<std::int64_t>(graph.plots.size());
    // Pairs (Y, size); an odd last id has no partner and is left out.
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
        const auto pair = static_cast<std::int64_t>(i / 2);
        // The first series takes palette colour 1, not the black of colour 0.
        PlotSpec plot =
            defaultPlot(lookup.worksheetID(), xID, ids[i], PlotKind::bubble, RGBAColor::palette(n + pair + 1));
        plot.sizeColumnID = ids[i + 1];
        plot.symbolSize = 8;
        graph.plots.push_back(std::move(plot));
    }
    if (isNewGraph) {
        setXTitle(graph, xColumn, false);
        graph.yAxis.title = first->axisTitle();
    }
    return placed();
}

Outcome threeDRule(const ColumnLookup& lookup, const std::vector<Uuid>& ids, PlotKind kind, Graph& graph,
                   bool isNewGraph) {
    const Column* first = lookup.column(ids.front());
    if (!first) return nothing();
    // Works on a copy of the graph's view, or on the default if it has none. The copy is written
    // back only after the scatter check below, so a refusal does not give the graph a 3D view.
    View3D view = graph.view3D.value_or(defaultView3D());
    const Column* xColumn = lookup.xColumn(ids.front());
    PlotSpec plot = defaultPlot(lookup.worksheetID(), lookup.xColumnID(ids.front()), ids.front(), kind,
                                RGBAColor::palette(static_cast<std::int64_t>(graph.plots.size())));
    std::string yTitle;
    std::string zTitle;
    if (kind == PlotKind::scatter3D) {
        // The size test comes first because ids[1] does not exist when a single column is chosen.
        const Column* second = ids.size() > 1 ? lookup.column(ids[1]) : nullptr;
        if (!xColumn || !second) return refused(scatter3DMessage);
        plot.zColumnID = ids[1];
        plot.symbol = SymbolShape::circle;
        plot.symbolSize = 5;
        plot.colorByZ = true;
        plot.colorMap = ColorMap::viridis;
        yTitle = first->axisTitle();
        zTitle = second->axisTitle();
    } else {
        // The other 3D kinds take the whole id list as a grid of values, so a single column is
        // enough and no X column is demanded. yTitle stays empty for them.
        plot.heatmapColumns = ids;
        plot.colorMap = ColorMap::viridis;
        plot.colorByZ = true;
        plot.meshLines = kind == PlotKind::surface3D;
        zTitle = intensityTitle(*first);
    }
    graph.plots.push_back(std::move(plot));
    // An existing graph keeps its Z title even though its view is assigned again on the next line.
    if (isNewGraph) view.zAxis.title = zTitle;
    graph.view3D = std::move(view);
    if (isNewGraph) {
        setXTitle(graph, xColumn, false);
        graph.yAxis.title = yTitle;
        graph.legend.visible = false;
        // Raises a low graph to 10 and leaves a taller one alone: 8 becomes 10, 12 stays 12.
        graph.heightCM = std::max(graph.heightCM, 10.0);
    }
    return placed();
}

}  // namespace

Outcome apply(const Worksheet& sheet, const std::vector<Uuid>& ids, PlotKind kind, bool doubleY, Graph& graph,
              bool isNewGraph) {
    // The rules for single plots, heat maps, bubbles and 3D call ids.front() unchecked, so an
    // empty list must stop here.
    if (ids.empty()) return nothing();
    const ColumnLookup lookup(sheet);
    // Tested ahead of the switch, whose default would otherwise send 3D kinds to the ordinary
    // rule.
    if (is3D(kind)) return threeDRule(lookup, ids, kind, graph, isNewGraph);
    switch (kind) {
        case PlotKind::heatmap:
            return heatmapRule(lookup, ids, graph, isNewGraph);
        case PlotKind::bubble:
            return bubbleRule(lookup, ids, graph, isNewGraph);
        case PlotKind::box:
        case PlotKind::violin:
        case PlotKind::ternary:
        case PlotKind::pie:
            return singlePlotRule(lookup, ids, kind, graph, isNewGraph);
        default:
            // The double-Y choice reaches this rule alone; for the other kinds it has no effect.
            return ordinaryRule(lookup, ids, kind, doubleY, graph, isNewGraph);
    }
}

}  // namespace lumetrax::PlotRules

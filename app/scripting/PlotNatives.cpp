// Plot and graph natives: making graphs from worksheet columns, finding and listing graphs,
// describing them, restyling them from an options object, and rescaling their axes.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include <QString>

#include "app/libraries/TemplateLibrary.hpp"
#include "app/scripting/NativeGroups.hpp"
#include "app/scripting/ScriptArguments.hpp"
#include "app/scripting/ScriptOptionReaders.hpp"
#include "app/scripting/ScriptResolvers.hpp"
#include "app/state/AppState.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/UnicodeText.hpp"

namespace lumetrax::NativeGroups {

namespace {

using Args = NativeArguments;
using Result = std::optional<ScriptValue>;
namespace Read = ScriptOptionReaders;

// The kind names scripts use, already lower-cased; other names fall back to the stored names.
std::optional<PlotKind> plotKind(const std::string& lowered) {
    // The size must match the number of entries. A larger one would still compile and add entries
    // with an empty name, which an empty kind name would then match. Several names may share a
    // kind: "bar" and "column" both give PlotKind::column.
    static const std::array<std::pair<std::string_view, PlotKind>, 21> table{{
        {"line", PlotKind::line},
        {"scatter", PlotKind::scatter},
        {"linesymbol", PlotKind::lineSymbol},
        {"symbol", PlotKind::scatter},
        {"column", PlotKind::column},
        {"bar", PlotKind::column},
        {"stacked", PlotKind::stackedColumn},
        {"area", PlotKind::area},
        {"stick", PlotKind::stick},
        {"step", PlotKind::step},
        {"heatmap", PlotKind::heatmap},
        {"contour", PlotKind::heatmap},
        {"box", PlotKind::box},
        {"pie", PlotKind::pie},
        {"polar", PlotKind::polar},
        {"ternary", PlotKind::ternary},
        {"surface", PlotKind::surface3D},
        {"surface3d", PlotKind::surface3D},
        {"scatter3d", PlotKind::scatter3D},
        {"waterfall", PlotKind::waterfall3D},
        {"waterfall3d", PlotKind::waterfall3D},
    }};
    // The table is asked first, so a script name in it wins over a stored name spelled the same.
    for (const auto& [name, kind] : table)
        if (name == lowered) return kind;
    return enumFromString<PlotKind>(lowered);
}

// Resolves the sheet, columns, kind, target graph and template before it changes anything, so a
// bad argument throws with the project untouched. Only then does it make the plot, apply a
// template and set the name, in that order.
Result plot(const Args& args, AppState& state) {
    // This is a copy, so its id and columns stay usable whatever making the plot does to the
    // project's worksheets.
    const Worksheet sheet = state.project().worksheets[ScriptResolvers::sheetIndex(arg(args, 0), state)];
    std::vector<Uuid> columnIDs;
    // Each reference becomes a column id, in the order the script gave them.
    for (const ScriptValue& ref : ScriptArguments::list(args, 1))
        columnIDs.push_back(sheet.columns[ScriptResolvers::columnIndex(sheet, ref)].id);
    if (columnIDs.empty()) throw ScriptError("plot needs at least one Y column");

    const std::string kindName = UnicodeText::lowercased(ScriptArguments::str(args, 2).value_or("line"));
    const auto kind = plotKind(kindName);
    if (!kind) throw ScriptError("Unknown plot type “" + kindName + "”");

    const ScriptDict options = ScriptArguments::dict(args, 3);
    std::optional<Uuid> target;
    // The target is kept as an id rather than a reference, which a change to the list of graphs
    // could leave dangling.
    if (const auto add = Read::text(options, "add")) target = ScriptResolvers::graphAt(state, ScriptValue(*add)).id;
    std::optional<GraphTemplate> chosen;
    if (const auto name = Read::text(options, "template")) {
        chosen = state.templates().templateNamed(*name);
        if (!chosen) throw ScriptError("No template “" + *name + "”");
    }

    // From here on a message in the state is taken as the failure of this call, so one left by
    // earlier work has to go first.
    state.setMessage(std::nullopt);
    const bool doubleY = Read::boolean(options, "doubleY").value_or(false);
    // The ids present beforehand tell a new graph from an extended one. With "add" naming graph A,
    // the id that comes back is already in this set, so A counts as not new.
    std::set<Uuid> before;
    for (const Graph& graph : state.project().graphs) before.insert(graph.id);
    state.makePlotsCore(sheet.id, columnIDs, *kind, doubleY, target);

    const std::optional<Uuid> made = state.lastGraphID();
    // Having an id is not enough: it must also name a graph now in the project, since the steps
    // below look it up there.
    if (!made || !state.project().graphIndex(*made)) {
        if (state.message()) throw ScriptError(state.message()->toStdString());
        throw ScriptError("Could not make the plot");
    }
    const bool isNew = !before.contains(*made);
    // The default template goes only to a new graph of a kind that is not 3D, and only when the
    // script named no template. An existing graph that receives curves therefore keeps its
    // styling, unless "template" asks for a change.
    if (!chosen && isNew && !is3D(*kind)) chosen = state.templates().defaultTemplate();
    if (chosen) state.applyTemplate(*chosen, *made, true);
    // Catches a message from making the plot as well as from applying the template. The text is
    // copied before the state is cleared, because the exception still needs it; no step here takes
    // the graph out again.
    if (const auto message = state.message()) {
        state.setMessage(std::nullopt);
        throw ScriptError(message->toStdString());
    }
    // Set last, so the script's name wins over one given while the graph was made or styled. The
    // index is looked up afresh because the template step ran in between.
    if (const auto name = Read::text(options, "name")) {
        if (const auto index = state.project().graphIndex(*made))
            state.updateProject([&](Project& project) { project.graphs[*index].name = *name; });
    }
    return made->string();
}

// The range keys of one axis: either bound given fixes the range.
void setRange(AxisSpec& axis, const ScriptDict& options, const std::string& low, const std::string& high) {
    // A bound that is not given keeps its stored value: with a stored range of 0 to 10, an xmin of
    // 2 alone gives a fixed range of 2 to 10.
    const auto min = Read::number(options, low);
    const auto max = Read::number(options, high);
    if (!min && !max) return;
    axis.autoScale = false;
    if (min) axis.min = *min;
    if (max) axis.max = *max;
}

// Entries match plots by position. Surplus entries are ignored, and an entry that is not a
// dictionary skips its plot: ["", {lineWidth: 2}] changes only the second curve.
void setCurves(std::vector<PlotSpec>& plots, const ScriptList& curves) {
    for (std::size_t i = 0; i < curves.size() && i < plots.size(); ++i) {
        const ScriptDict* entry = curves[i].dict();
        if (!entry) continue;
        PlotSpec& plot = plots[i];
        if (const auto width = Read::number(*entry, "lineWidth")) plot.lineWidth = *width;
        if (const auto legend = Read::text(*entry, "legend")) plot.legendName = *legend;
        if (const auto offset = Read::number(*entry, "offsetY")) plot.offsetY = *offset;
        // A colour text that cannot be read leaves the plot's colour as it was, without an error.
        if (const auto text = Read::text(*entry, "color"))
            if (const auto color = ScriptArguments::color(*text)) plot.color = *color;
    }
}

// Changes only what the options name; a key that is absent leaves its property alone. The order
// counts where two keys touch the same property, as the range and auto keys do.
void applyOptions(Graph& graph, const ScriptDict& options) {
    if (const auto v = Read::text(options, "name")) graph.name = *v;
    if (const auto v = Read::text(options, "title")) {
        graph.title = *v;
        // An empty title hides the title, and any other text shows it again.
        graph.showTitle = !v->empty();
    }
    if (const auto v = Read::text(options, "xtitle")) graph.xAxis.title = *v;
    if (const auto v = Read::text(options, "ytitle")) graph.yAxis.title = *v;
    if (const auto v = Read::text(options, "y2title")) graph.y2Axis.title = *v;
    setRange(graph.xAxis, options, "xmin", "xmax");
    setRange(graph.yAxis, options, "ymin", "ymax");
    // Runs after the ranges, so auto wins: {xmin: 0, xauto: true} stores the 0 yet leaves the axis
    // scaling itself. A false value does nothing; an axis becomes fixed through a bound.
    if (Read::boolean(options, "xauto").value_or(false)) graph.xAxis.autoScale = true;
    if (Read::boolean(options, "yauto").value_or(false)) graph.yAxis.autoScale = true;
    // Giving a step also turns automatic steps off, so that the given value is the one in force.
    if (const auto v = Read::number(options, "xstep")) {
        graph.xAxis.autoStep = false;
        graph.xAxis.step = *v;
    }
    if (const auto v = Read::number(options, "ystep")) {
        graph.yAxis.autoStep = false;
        graph.yAxis.step = *v;
    }
    if (const auto v = Read::boolean(options, "xlog")) graph.xAxis.logScale = *v;
    if (const auto v = Read::boolean(options, "ylog")) graph.yAxis.logScale = *v;
    if (const auto v = Read::boolean(options, "xreverse")) graph.xAxis.reversed = *v;
    if (const auto v = Read::boolean(options, "yreverse")) graph.yAxis.reversed = *v;
    // One key drives both axes, so their grids cannot be set apart from here.
    if (const auto v = Read::boolean(options, "grid")) graph.xAxis.showGrid = graph.yAxis.showGrid = *v;
    if (const auto v = Read::number(options, "width")) graph.widthCM = *v;
    if (const auto v = Read::number(options, "height")) graph.heightCM = *v;
    if (const auto v = Read::text(options, "font")) graph.fontName = *v;
    if (const auto v = Read::number(options, "fontSize")) graph.fontSize = *v;
    if (const auto v = Read::boolean(options, "legend")) graph.legend.visible = *v;

    // A graph without a 3D view gets one only when the script names its title or its azimuth.
    if (graph.view3D || options.contains("ztitle") || options.contains("azimuth")) {
        // Works on a copy, starting from the standard view if the graph has none, and stores it
        // back below. On a graph without a view, zmin, zmax or elevation alone never reach this
        // point and have no effect.
        View3D view = graph.view3D.value_or(View3D::standard());
        if (const auto v = Read::text(options, "ztitle")) view.zAxis.title = *v;
        setRange(view.zAxis, options, "zmin", "zmax");
        if (const auto v = Read::number(options, "azimuth")) view.azimuth = *v;
        if (const auto v = Read::number(options, "elevation")) view.elevation = *v;
        graph.view3D = view;
    }
    if (const ScriptList* curves = Read::list(options, "curves")) setCurves(graph.plots, *curves);
}

Result graphSet(const Args& args, AppState& state) {
    // The index stays valid down to the write below, since nothing in between adds or removes
    // graphs.
    const std::size_t index = ScriptResolvers::graphIndex(arg(args, 0), state);
    // The options are applied to a copy, and the project gets the finished graph in a single
    // update. If reading an option throws, the project has not changed.
    Graph graph = state.project().graphs[index];
    applyOptions(graph, ScriptArguments::dict(args, 1));
    state.updateProject([&](Project& project) { project.graphs[index] = std::move(graph); });
    // The project was edited in place, so the document has to be marked as changed explicitly.
    markDirty(state);
    return std::nullopt;
}

}  // namespace

std::vector<ScriptEngine::Native> plotting() {
    return {
        {"plot", plot},
        {"findGraph",
         [](const Args& args, AppState& state) -> Result {
             return ScriptResolvers::graphAt(state, arg(args, 0)).id.string();
         }},
        {"graphs",
         [](const Args&, AppState& state) -> Result {
             // The list follows the project's order of graphs; a project without graphs gives an
             // empty list.
             ScriptList list;
             for (const Graph& graph : state.project().graphs)
                 list.emplace_back(ScriptDict{{"id", graph.id.string()}, {"name", graph.name}});
             return list;
         }},
        {"graphInfo",
         [](const Args& args, AppState& state) -> Result {
             // The reference points into the project, so it holds only while the project is not
             // modified; this native just reads from it.
             const Graph& graph = ScriptResolvers::graphAt(state, arg(args, 0));
             return ScriptDict{{"id", graph.id.string()},
                               {"name", graph.name},
                               {"width", graph.widthCM},
                               {"height", graph.heightCM},
                               {"curves", static_cast<double>(graph.plots.size())}};
         }},
        {"graphSet", graphSet},
        {"rescale",
         [](const Args& args, AppState& state) -> Result {
             // Only the id is passed on, so no reference into the project is held while the
             // rescale changes the graph.
             state.rescale(ScriptResolvers::graphAt(state, arg(args, 0)).id);
             return std::nullopt;
         }},
    };
}

}  // namespace lumetrax::NativeGroups

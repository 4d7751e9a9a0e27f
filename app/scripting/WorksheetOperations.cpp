// WorksheetOperations: gridding XYZ columns into a matrix worksheet of the open document.
#include "app/scripting/WorksheetOperations.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/localization/L10n.hpp"
#include "app/scripting/NativeGroups.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax::WorksheetOperations {

namespace {

std::string axisName(const Column& column) {
    return column.longName.empty() ? column.shortName : column.longName;
}

std::vector<double> firstRows(const Column& column, std::size_t n) {
    std::vector<double> out(n, std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0; i < n; ++i)
        if (column.values[i]) out[i] = *column.values[i];
    return out;
}

}  // namespace

std::optional<Uuid> xyzToMatrix(AppState& state, const Uuid& worksheetID, const Uuid& x, const Uuid& y, const Uuid& z,
                                Gridding method, int nx, int ny, std::optional<PlotKind> plot) {
    const Worksheet* source = state.project().worksheet(worksheetID);
    if (!source) return std::nullopt;
    const Column* columns[3] = {source->column(x), source->column(y), source->column(z)};
    if (!columns[0] || !columns[1] || !columns[2]) return std::nullopt;
    const std::size_t n = std::min({columns[0]->values.size(), columns[1]->values.size(), columns[2]->values.size()});
    const Grid grid =
        Gridder::grid(firstRows(*columns[0], n), firstRows(*columns[1], n), firstRows(*columns[2], n), method, nx, ny);
    if (grid.empty()) {
        state.showMessage(grid.refusal
                              ? L10n::text(QString::fromStdString(*grid.refusal), state.language().resolved())
                              : L10n::text(QStringLiteral("Not enough data points."), state.language().resolved()));
        return std::nullopt;
    }
    Worksheet matrix = Gridder::worksheet(grid, state.project().uniqueWorksheetName("Matrix"), axisName(*columns[0]),
                                          axisName(*columns[1]), axisName(*columns[2]), columns[2]->units);
    if (!matrix.columns.empty()) matrix.columns.front().units = columns[0]->units;
    matrix.folderID = source->folderID;
    const Uuid id = matrix.id;
    // The source's titles, read before the document changes under the column pointers.
    const std::string yTitle = columns[1]->axisTitle();
    const std::string zTitle = columns[2]->axisTitle();
    std::vector<Uuid> gridColumns;
    for (std::size_t c = 1; c < matrix.columns.size(); ++c) gridColumns.push_back(matrix.columns[c].id);
    state.updateProject([&](Project& project) { project.worksheets.push_back(std::move(matrix)); });
    NativeGroups::markDirty(state);
    if (!plot) {
        state.setSelection(sidebar::Worksheet{id});
        return id;
    }

    // Every grid column as one plot of the kind; the plot-making action selects the graph.
    std::vector<Uuid> before;
    for (const Graph& graph : state.project().graphs) before.push_back(graph.id);
    state.makePlotsCore(id, gridColumns, *plot, false, std::nullopt);
    const std::optional<Uuid> graphID = state.lastGraphID();
    if (!graphID || !state.project().graphIndex(*graphID)) return id;
    // A kind the grid columns do not fit makes no graph (the action has said why), and the last
    // graph is then an older one, which is not to be restyled.
    if (std::find(before.begin(), before.end(), *graphID) != before.end()) return id;
    if (!is3D(*plot)) {
        if (const auto starred = state.templates().defaultTemplate()) state.applyTemplate(*starred, graphID, true);
    }
    // The titles go on last, so a template's own titles do not survive.
    state.updateProject([&](Project& project) {
        const auto index = project.graphIndex(*graphID);
        if (!index) return;
        Graph& graph = project.graphs[*index];
        graph.yAxis.title = yTitle;
        if (*plot == PlotKind::heatmap && !graph.plots.empty()) {
            graph.plots.front().colorBarTitle = zTitle;
            graph.plots.front().contourLevels = 10;
        }
        if (is3D(*plot) && graph.view3D) graph.view3D->zAxis.title = zTitle;
    });
    return id;
}

}  // namespace lumetrax::WorksheetOperations

// XYZ to matrix: three columns of (x, y, z) points gridded by the core's Gridder into a new matrix
// worksheet in the source's folder, optionally plotted at once through plot making, the new graph
// then taking the starred default template (2D only) and the source's axis titles. The gridding
// runs as long work over a snapshot.
#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "app/state/LongTask.hpp"

namespace lumetrax {

namespace {

int nodeCount(std::int64_t n) {
    return static_cast<int>(std::clamp<std::int64_t>(n, INT_MIN, INT_MAX));
}

}  // namespace

std::optional<Uuid> AppState::xyzToMatrix(const Uuid& worksheetID, const Uuid& xColumnID, const Uuid& yColumnID,
                                          const Uuid& zColumnID, Gridding method, std::int64_t nx, std::int64_t ny,
                                          std::optional<PlotKind> plot) {
    const Worksheet* source = project_.worksheet(worksheetID);
    if (!source) return std::nullopt;
    const Column* columns[3] = {source->column(xColumnID), source->column(yColumnID), source->column(zColumnID)};
    if (!columns[0] || !columns[1] || !columns[2]) return std::nullopt;
    // The gridder reads the rows the three columns share, an empty cell leaving its point out.
    std::optional<Grid> gridded;
    try {
        gridded = SnapshotWork::run(
            *this, L10n::text(QStringLiteral("XYZ to Matrix (Gridding)\u2026"), language_.resolved()),
            [=](const Project& project) {
                const Worksheet* sheet = project.worksheet(worksheetID);
                const Column* x = sheet ? sheet->column(xColumnID) : nullptr;
                const Column* y = sheet ? sheet->column(yColumnID) : nullptr;
                const Column* z = sheet ? sheet->column(zColumnID) : nullptr;
                if (!x || !y || !z) return Grid{};
                return Gridder::gridCells(x->values, y->values, z->values, method, nodeCount(nx), nodeCount(ny));
            });
    } catch (...) {
        // Out of memory among others: nothing is made, and the reason is shown like a refusal.
        showMessage(LongTask::failureReason(std::current_exception(), language_.resolved()));
        return std::nullopt;
    }
    if (!gridded) return std::nullopt;
    const Grid& grid = *gridded;
    // The columns as they are now: a script's edit during the work may have moved them.
    source = project_.worksheet(worksheetID);
    if (!source) return std::nullopt;
    columns[0] = source->column(xColumnID);
    columns[1] = source->column(yColumnID);
    columns[2] = source->column(zColumnID);
    if (!columns[0] || !columns[1] || !columns[2]) return std::nullopt;
    if (grid.empty()) {
        const Lang lang = language_.resolved();
        showMessage(grid.refusal ? L10n::text(QString::fromStdString(*grid.refusal), lang)
                                 : L10n::text(QStringLiteral("Not enough data points."), lang));
        return std::nullopt;
    }
    Worksheet matrix = Gridder::worksheet(grid, project_.uniqueWorksheetName("Matrix"), columns[0]->displayName(),
                                          columns[1]->displayName(), columns[2]->displayName(), columns[2]->units);
    if (!matrix.columns.empty()) matrix.columns.front().units = columns[0]->units;
    matrix.folderID = source->folderID;
    const Uuid id = matrix.id;
    // The source's titles, read before the document changes under the column pointers.
    const std::string yTitle = columns[1]->axisTitle();
    const std::string zTitle = columns[2]->axisTitle();
    std::vector<Uuid> gridColumns;
    for (std::size_t c = 1; c < matrix.columns.size(); ++c) gridColumns.push_back(matrix.columns[c].id);
    updateProject([&](Project& project) { project.worksheets.push_back(std::move(matrix)); });
    setIsDirty(true);
    if (!plot) {
        setSelection(sidebar::Worksheet{id});
        return id;
    }

    // Every grid column as one plot of the kind; plot making selects the graph.
    std::vector<Uuid> before;
    for (const Graph& graph : project_.graphs) before.push_back(graph.id);
    makePlotsCore(id, gridColumns, *plot, false, std::nullopt);
    const std::optional<Uuid> graphID = lastGraphID_;
    if (!graphID || !project_.graphIndex(*graphID)) return id;
    // A kind the grid columns do not fit makes no graph (plot making has said why), and the last
    // graph is then an older one, which is not to be restyled.
    if (std::find(before.begin(), before.end(), *graphID) != before.end()) return id;
    if (!is3D(*plot))
        if (const auto starred = templates_.defaultTemplate()) applyTemplate(*starred, graphID, true);
    // The titles go on last, so a template's own titles do not survive.
    updateProject([&](Project& project) {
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

}  // namespace lumetrax

// The surface-fit run: z = f(x, y) fitted by the core's SurfaceFitter to three columns of one
// worksheet, recorded as fitted and residual columns of that worksheet, a 40 x 40 "SurfaceFit"
// matrix of the fitted surface (the result table in its notes) and a 3D graph of the surface with
// the measured points; the report opens 0.35 s after an interactive run. Reading the points and the
// fit run as long work over a snapshot.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/DefaultFactories.hpp"
#include "app/actions/FitRunEndings.hpp"
#include "app/actions/SnapshotWork.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"
#include "core/analysis/Gridding.hpp"

namespace lumetrax {

namespace {

constexpr int gridSize = 40;

// `count` values evenly from the smallest to the largest of the values.
std::vector<double> axisValues(const std::vector<double>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    std::vector<double> axis(gridSize);
    for (int i = 0; i < gridSize; ++i) axis[static_cast<std::size_t>(i)] = *lo + (*hi - *lo) * i / (gridSize - 1);
    return axis;
}

// A fitted value as a cell: a non-finite number cannot be saved, so it is an empty cell.
std::optional<double> finiteCell(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

struct SurfaceColumns {
    const Column* x;
    const Column* y;
    const Column* z;
};

std::optional<SurfaceColumns> surfaceColumns(const Project& project, const Uuid& worksheetID, const Uuid& xColumnID,
                                             const Uuid& yColumnID, const Uuid& zColumnID) {
    const Worksheet* sheet = project.worksheet(worksheetID);
    if (!sheet) return std::nullopt;
    SurfaceColumns columns{sheet->column(xColumnID), sheet->column(yColumnID), sheet->column(zColumnID)};
    if (!columns.x || !columns.y || !columns.z) return std::nullopt;
    return columns;
}

// The points the fit takes, the rows they came from, and the fit.
struct SurfacePoints {
    std::size_t n = 0;  // the rows the three columns share
    std::vector<double> xs, ys, zs;
    std::vector<std::size_t> usedRows;
    std::optional<SurfaceFitResult> result;
};

SurfacePoints surfacePoints(const SurfaceColumns& columns) {
    const Column* xc = columns.x;
    const Column* yc = columns.y;
    const Column* zc = columns.z;
    SurfacePoints points;
    // Only the Z column's masks leave a row out.
    const std::size_t n = std::min({xc->values.size(), yc->values.size(), zc->values.size()});
    points.n = n;
    for (std::size_t r = 0; r < n; ++r) {
        if (zc->isMasked(static_cast<std::int64_t>(r))) continue;
        const auto& x = xc->values[r];
        const auto& y = yc->values[r];
        const auto& z = zc->values[r];
        if (!x || !y || !z) continue;
        points.xs.push_back(*x);
        points.ys.push_back(*y);
        points.zs.push_back(*z);
        points.usedRows.push_back(r);
    }
    return points;
}

}  // namespace

std::optional<SurfaceFitResult> AppState::runSurfaceFit(const Uuid& worksheetID, const Uuid& xColumnID,
                                                        const Uuid& yColumnID, const Uuid& zColumnID,
                                                        const SurfaceFunction& function, bool interactive) {
    if (!surfaceColumns(project_, worksheetID, xColumnID, yColumnID, zColumnID)) return std::nullopt;
    const Lang lang = language_.resolved();

    // The points and the fit, worked out as long work over a snapshot.
    std::optional<SurfacePoints> read;
    try {
        read = SnapshotWork::run(
            *this, L10n::text(QStringLiteral("Surface Fit"), lang) + QStringLiteral("\u2026"),
            [=](const Project& project) -> SurfacePoints {
                const auto columns = surfaceColumns(project, worksheetID, xColumnID, yColumnID, zColumnID);
                if (!columns) return {};
                SurfacePoints fitted = surfacePoints(*columns);
                fitted.result.emplace(SurfaceFitter::fit(function, fitted.xs, fitted.ys, fitted.zs));
                return fitted;
            });
    } catch (...) {
        FitRunEndings::tellFailure(*this, std::current_exception(), interactive);
        return std::nullopt;
    }
    if (!read || !read->result) return std::nullopt;
    // The columns as they are now, which the points were read from.
    const auto sheetIndex = project_.worksheetIndex(worksheetID);
    if (!sheetIndex) return std::nullopt;
    const Worksheet& source = project_.worksheets[*sheetIndex];
    const Column* xc = source.column(xColumnID);
    const Column* yc = source.column(yColumnID);
    const Column* zc = source.column(zColumnID);
    if (!xc || !yc || !zc) return std::nullopt;
    const std::size_t n = read->n;
    const std::vector<double>& xs = read->xs;
    const std::vector<double>& ys = read->ys;
    const std::vector<double>& zs = read->zs;
    const std::vector<std::size_t>& usedRows = read->usedRows;
    std::optional<SurfaceFitResult>& result = read->result;

    const std::string xName = xc->displayName();
    const std::string yName = yc->displayName();
    const std::string zName = zc->displayName();
    const std::string zUnits = zc->units;
    const std::string xTitle = xc->axisTitle();
    const std::string yTitle = yc->axisTitle();
    const std::string zTitle = zc->axisTitle();
    const std::optional<Uuid> folder = source.folderID;

    std::vector<std::optional<double>> fitted(n), residuals(n);
    for (std::size_t k = 0; k < usedRows.size(); ++k) {
        const double f = result->evaluate(xs[k], ys[k]);
        fitted[usedRows[k]] = finiteCell(f);
        residuals[usedRows[k]] = finiteCell(zs[k] - f);
    }
    const std::string fitName = L10n::text(QStringLiteral("Fit of"), lang).toStdString() + " " + zName;
    const std::string residualName = L10n::text(QStringLiteral("Residual"), lang).toStdString();
    updateProject([&](Project& p) {
        p.worksheets[*sheetIndex].appendColumn(ColumnRole::y, fitName, zUnits, Cells(std::move(fitted)));
    });
    updateProject([&](Project& p) {
        p.worksheets[*sheetIndex].appendColumn(ColumnRole::y, residualName, zUnits, Cells(std::move(residuals)));
    });

    Grid grid;
    grid.x = axisValues(xs);
    grid.y = axisValues(ys);
    grid.z.assign(grid.x.size(), std::vector<std::optional<double>>(grid.y.size()));
    for (std::size_t i = 0; i < grid.x.size(); ++i)
        for (std::size_t j = 0; j < grid.y.size(); ++j)
            grid.z[i][j] = finiteCell(result->evaluate(grid.x[i], grid.y[j]));
    Worksheet matrix =
        Gridder::worksheet(grid, project_.uniqueWorksheetName("SurfaceFit"), xName, yName, zName, zUnits);
    const StatTable table = result->table();
    matrix.notes = table.text();
    matrix.folderID = folder;
    const Uuid matrixID = matrix.id;
    std::vector<Uuid> matrixColumns;
    for (const Column& c : matrix.columns) matrixColumns.push_back(c.id);
    updateProject([&](Project& p) { p.worksheets.push_back(std::move(matrix)); });

    Graph graph = defaultNewGraph(project_.uniqueGraphName("Graph"));
    graph.heightCM = 10;
    graph.folderID = folder;
    graph.legend.visible = false;
    graph.xAxis.title = xTitle;
    graph.yAxis.title = yTitle;
    View3D view = defaultView3D();
    view.zAxis.title = zTitle;
    graph.view3D = view;
    if (matrixColumns.size() > 1) {
        PlotSpec surface =
            defaultPlot(matrixID, matrixColumns[0], matrixColumns[1], PlotKind::surface3D, RGBAColor::black);
        surface.heatmapColumns = std::vector<Uuid>(matrixColumns.begin() + 1, matrixColumns.end());
        surface.colorMap = ColorMap::viridis;
        surface.colorByZ = true;
        surface.meshLines = true;
        graph.plots.push_back(std::move(surface));
    }
    PlotSpec points = defaultPlot(worksheetID, xColumnID, yColumnID, PlotKind::scatter3D, RGBAColor::black);
    points.zColumnID = zColumnID;
    points.colorByZ = false;
    points.symbolSize = 4;
    graph.plots.push_back(std::move(points));
    const Uuid graphID = graph.id;
    updateProject([&](Project& p) { p.graphs.push_back(std::move(graph)); });

    FitRunEndings::finish(*this, graphID, QStringLiteral("Surface Fit"), table, interactive);
    return result;
}

}  // namespace lumetrax

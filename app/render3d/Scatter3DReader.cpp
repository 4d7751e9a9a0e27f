// Reading a 3D scatter plot's points straight from its worksheet cells: the rows with a finite Y
// and Z (and X, when the plot has an X column), x falling back to the row number. Masks are not
// consulted: a masked row is drawn like any other.
#include <algorithm>
#include <cmath>

#include "app/render/base/StopCheck.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render3d/Scatter3DData.hpp"

namespace lumetrax {

namespace {

std::optional<double> finiteCell(const Column& column, std::size_t row) {
    if (row >= column.values.size()) return std::nullopt;
    const std::optional<double>& cell = column.values[row];
    if (!cell || !std::isfinite(*cell)) return std::nullopt;
    return cell;
}

}  // namespace

Scatter3DData PlotRenderer::scatter3DData(const PlotSpec& plot, const Project& project) {
    Scatter3DData data;
    const Worksheet* sheet = project.worksheet(plot.worksheetID);
    if (!sheet || !plot.zColumnID) return data;
    const Column* yColumn = sheet->column(plot.yColumnID);
    const Column* zColumn = sheet->column(*plot.zColumnID);
    if (!yColumn || !zColumn) return data;
    // An X column that names no column of the sheet counts as none: rows are numbered.
    const Column* xColumn = plot.xColumnID ? sheet->column(*plot.xColumnID) : nullptr;

    // Cells beyond the shorter of the Y and Z columns are ignored.
    const std::size_t rows = std::min(yColumn->values.size(), zColumn->values.size());
    for (std::size_t row = 0; row < rows; ++row) {
        StopCheck::at(row, StopCheck::values);
        const std::optional<double> y = finiteCell(*yColumn, row), z = finiteCell(*zColumn, row);
        if (!y || !z) continue;
        double x = static_cast<double>(row + 1);
        if (xColumn) {
            const std::optional<double> cell = finiteCell(*xColumn, row);
            if (!cell) continue;
            x = *cell;
        }
        data.x.push_back(x);
        data.y.push_back(*y);
        data.z.push_back(*z);
    }
    return data;
}

}  // namespace lumetrax

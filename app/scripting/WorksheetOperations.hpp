// WorksheetOperations: the worksheet operation the row natives share with the matrix dialog:
// gridding three columns into a matrix worksheet. It takes the same arguments as the dialog's
// action and makes one write of the document.
#pragma once

#include <optional>
#include <string>

#include "core/analysis/Gridding.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"

namespace lumetrax {
class AppState;
}

namespace lumetrax::WorksheetOperations {

// Grids the first n rows (n: the shortest of the three columns, empty cells as NaN) into an
// nx × ny matrix worksheet "Matrix<k>" in the source worksheet's folder and selects it. With a
// plot kind, the matrix is plotted instead as a new graph of that kind from its grid columns,
// which is selected: a new 2D graph takes the starred default template, then the source Y
// column's axis title; a heat map the Z column's title on its colour bar and 10 contour levels,
// a 3D graph the Z title on its Z axis. A grid that comes out empty shows its message and gives
// none; so do missing worksheets or columns, silently.
std::optional<Uuid> xyzToMatrix(AppState& state, const Uuid& worksheetID, const Uuid& x, const Uuid& y,
                                const Uuid& z, Gridding method, int nx, int ny,
                                std::optional<PlotKind> plot = std::nullopt);

}  // namespace lumetrax::WorksheetOperations

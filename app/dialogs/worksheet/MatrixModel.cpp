// The XYZ-to-matrix sheet's choices, their start values, the proposed method and "OK".
#include "app/dialogs/worksheet/MatrixModel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "app/dialogs/statistics/WorksheetChoices.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/AppState.hpp"

namespace lumetrax {

namespace {

// The first n cells of a column, an empty cell as NaN.
std::vector<double> firstCells(const Column& column, std::size_t n) {
    std::vector<double> out;
    out.reserve(n);
    // The index is not checked, so n must not exceed the column's length; detectGrid passes the
    // shorter of its two lengths. NaN keeps an empty cell in its place, so that index i still
    // means the same row in both columns.
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(column.values[i].value_or(std::numeric_limits<double>::quiet_NaN()));
    return out;
}

}  // namespace

QString MatrixModel::methodKey(Gridding method) {
    switch (method) {
        case Gridding::regular:
            return QStringLiteral("Regular grid (data already on a grid)");
        case Gridding::binAverage:
            return QStringLiteral("Average in each cell");
        case Gridding::inverseDistance:
            return QStringLiteral("Inverse-distance weighting");
        case Gridding::triangulation:
            return QStringLiteral("Delaunay triangulation (linear)");
    }
    // Reached only by a value outside the four enumerators. The switch has no default, so a
    // compiler can warn when a new method lacks a case.
    return {};
}

MatrixModel::MatrixModel(AppState& state) : state_(state) {}

QString MatrixModel::text(const QString& key) const {
    return L10n::text(key, state_.language().resolved());
}

void MatrixModel::preselect() {
    worksheetID_ = WorksheetChoices::openingWorksheet(state_);
    // Without a worksheet the three column choices stay as they were.
    if (const Worksheet* sheet = worksheet()) {
        const std::vector<const Column*> numeric = WorksheetChoices::numericColumns(*sheet);
        // Gives no id past the end of the list. With two numeric columns z_ becomes empty, and
        // canConfirm stays false until a Z column is chosen.
        const auto nth = [&](std::size_t i) {
            return i < numeric.size() ? std::optional<Uuid>(numeric[i]->id) : std::nullopt;
        };
        x_ = nth(0);
        y_ = nth(1);
        z_ = nth(2);
    }
    // Has to come after x_ and y_ are set, since it reads both. They are assigned directly above,
    // not through setX and setY, so the check runs once instead of after each column.
    detectGrid();
}

void MatrixModel::detectGrid() {
    const Worksheet* sheet = worksheet();
    if (!sheet || !x_ || !y_) return;
    const Column* xColumn = sheet->column(*x_);
    const Column* yColumn = sheet->column(*y_);
    if (!xColumn || !yColumn) return;
    // Columns may differ in length; with 12 X values and 9 Y values only the first 9 rows are
    // compared, which also meets the precondition of firstCells.
    const std::size_t n = std::min(xColumn->values.size(), yColumn->values.size());
    method_ = Gridder::isRegular(firstCells(*xColumn, n), firstCells(*yColumn, n)) ? Gridding::regular
                                                                                   : Gridding::triangulation;
}

void MatrixModel::setX(std::optional<Uuid> id) {
    // Setting the same column again returns before detectGrid, so a method chosen by hand survives
    // it.
    if (id == x_) return;
    x_ = std::move(id);
    detectGrid();
}

void MatrixModel::setY(std::optional<Uuid> id) {
    if (id == y_) return;
    y_ = std::move(id);
    detectGrid();
}

void MatrixModel::setNx(int value) {
    // Limits the range but does not round to pointStep: 2 becomes 5, 1000 becomes 400, and 62
    // stays 62.
    nx_ = std::clamp(value, minPoints, maxPoints);
}

void MatrixModel::setNy(int value) {
    ny_ = std::clamp(value, minPoints, maxPoints);
}

const Worksheet* MatrixModel::worksheet() const {
    return worksheetID_ ? state_.project().worksheet(*worksheetID_) : nullptr;
}

bool MatrixModel::canConfirm() const {
    // Tests only that the four ids are set, not that the project still has the worksheet or the
    // columns.
    return worksheetID_ && x_ && y_ && z_;
}

QString MatrixModel::methodNote() const {
    switch (method_) {
        case Gridding::inverseDistance:
            return text(QStringLiteral(
                "Inverse-distance weighting fills every cell but creates small “bull's-eyes” around data points."));
        case Gridding::triangulation:
            return text(
                QStringLiteral("Triangulation interpolates linearly inside the triangles between neighbouring "
                               "points; cells outside the convex hull of the data stay empty."));
        case Gridding::regular:
        case Gridding::binAverage:
            return {};
    }
    return {};
}

void MatrixModel::confirm(const std::function<void()>& close) {
    // Returns before close() is called, so the sheet stays open while a choice is missing.
    if (!canConfirm()) return;
    const Uuid sheet = *worksheetID_, x = *x_, y = *y_, z = *z_;
    const Gridding method = method_;
    const int nx = nx_, ny = ny_;
    const std::optional<PlotKind> plot = plot_;
    close();
    state_.xyzToMatrix(sheet, x, y, z, method, nx, ny, plot);
}

}  // namespace lumetrax

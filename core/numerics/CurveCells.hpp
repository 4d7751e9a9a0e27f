// CurveCells: a curve read where its worksheet cells are, for the routines that run over a whole
// column. Reading a curve into lists of its points first (Project::series) costs a pass over every
// cell and a copy as large as the cells; the routines that take this form read each cell once
// themselves and write their result as the cells of an aligned column (row r of the result belongs
// to row r of the source).
//
// They work on complete curves only: every row below rows() has a finite y and, with an x column,
// a finite x, and none is masked (the caller checks the masks). A routine that meets a row without
// a point gives no result, and the caller reads the curve as a Series instead, where the missing
// rows are left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace lumetrax {

// The cells of a result column, one per source row; none is an empty cell.
using CellColumn = std::vector<std::optional<double>>;

// A curve's cells as numbers, a missing cell any NaN: the worksheet stores an empty number cell as
// a NaN of its own, so that its cells are read here where they lie.
class CurveCells {
public:
    // Without x cells, x is the row number + 1, as a curve against row numbers has it.
    explicit CurveCells(std::span<const double> y, std::optional<std::span<const double>> x = std::nullopt)
        : y_(y), x_(x) {}

    // Over cells gathered for this curve alone: they live as long as the curve and its copies, and
    // no longer.
    static CurveCells owning(std::vector<double> y, std::optional<std::vector<double>> x = std::nullopt) {
        auto ownY = std::make_shared<const std::vector<double>>(std::move(y));
        std::shared_ptr<const std::vector<double>> ownX;
        if (x) ownX = std::make_shared<const std::vector<double>>(std::move(*x));
        CurveCells curve(*ownY, ownX ? std::optional<std::span<const double>>(*ownX) : std::nullopt);
        curve.ownY_ = std::move(ownY);
        curve.ownX_ = std::move(ownX);
        return curve;
    }

    std::size_t rows() const { return x_ ? std::min(x_->size(), y_.size()) : y_.size(); }
    bool hasXCells() const { return x_.has_value(); }

    // A missing cell reads as NaN, so that one finiteness test finds it too.
    double y(std::size_t row) const { return y_[row]; }
    double x(std::size_t row) const { return x_ ? (*x_)[row] : static_cast<double>(row) + 1; }

    std::span<const double> yCells() const { return y_; }
    const std::optional<std::span<const double>>& xCells() const { return x_; }

private:
    std::span<const double> y_;
    std::optional<std::span<const double>> x_;
    std::shared_ptr<const std::vector<double>> ownY_, ownX_;
};

// A result value as the cell of an aligned column: absent when not finite.
inline std::optional<double> resultCell(double v) {
    return std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

}  // namespace lumetrax

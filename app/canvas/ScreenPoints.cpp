// Data-point positions of one render and their grid index.
#include "app/canvas/ScreenPoints.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/render/graph/renderer/HitMap.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

namespace {

// Turns the plotted data of one graph into a list of page positions and answers nearest-point and
// rectangle queries on it. build() drops the plot kinds rejected here, maps each remaining series
// through the hit map's axis mappers into points_, then calls buildGrid() to sort the list's
// indices into cells. The queries turn a position into a cell with cellX() and cellY() and read
// only the cells that can matter. The grid stores indices, so points_ must stay unchanged once
// buildGrid() has run.
bool hasNoPoints(PlotKind kind) {
    switch (kind) {
        case PlotKind::heatmap:
        case PlotKind::box:
        case PlotKind::violin:
        case PlotKind::pie:
        case PlotKind::polar:
        case PlotKind::ternary:
        case PlotKind::radar:
            return true;
        default:
            return is3D(kind);
    }
}

}  // namespace

ScreenPoints ScreenPoints::build(const Graph& graph, const Project& project, const HitMap& hitMap) {
    ScreenPoints result;
    // Returning here leaves the grid without cells; nearest() and inside() check for an empty list
    // before they touch cellStart_.
    if (!hitMap.xMap || !hitMap.yMap) return result;
    const PlotRenderer::Mapper& mx = *hitMap.xMap;
    for (std::size_t index = 0; index < graph.plots.size(); ++index) {
        const PlotSpec& plot = graph.plots[index];
        if (hasNoPoints(plot.kind)) continue;
        // A plot set to the right axis falls back to the left mapper when the graph has Y2 off or
        // the hit map has no Y2 mapper.
        const PlotRenderer::Mapper& my =
            (graph.useY2 && plot.onRightAxis && hitMap.y2Map) ? *hitMap.y2Map : *hitMap.yMap;
        const double offsetX = plot.offsetX.value_or(0);
        for (bool masked : {false, true}) {
            const Series series =
                project.series(plot.worksheetID, plot.xColumnID, plot.yColumnID, std::nullopt, std::nullopt, masked);
            // Stops at the shortest of the three lists, since a record needs x, y and its source
            // row together.
            for (std::size_t i = 0; i < series.x.size() && i < series.y.size() && i < series.rows.size(); ++i) {
                // Offsets move only the position: with offsetX 0.5, a stored x of 2 is placed at
                // 2.5 while the record keeps 2.
                const auto px = mx.map(series.x[i] + offsetX);
                if (!px) continue;
                const auto py = my.map(series.y[i] + plot.offsetY);
                if (!py) continue;
                result.points_.push_back({PointRef{plot.worksheetID, plot.yColumnID, series.rows[i]}, Point{*px, *py},
                                          index, series.x[i], series.y[i], masked});
            }
        }
    }
    result.buildGrid();
    return result;
}

std::vector<ScreenPoint> ScreenPoints::list(bool includeMasked) const {
    if (includeMasked) return points_;
    std::vector<ScreenPoint> out;
    out.reserve(points_.size());
    for (const ScreenPoint& point : points_)
        if (!point.masked) out.push_back(point);
    return out;
}

// A counting sort: count the points of each cell, sum the counts into start positions, then drop
// each index into its cell's stretch.
void ScreenPoints::buildGrid() {
    columns_ = rows_ = 0;
    cellStart_.clear();
    cellIndices_.clear();
    if (points_.empty()) return;
    double minX = points_[0].position.x, maxX = minX, minY = points_[0].position.y, maxY = minY;
    for (const ScreenPoint& point : points_) {
        minX = std::min(minX, point.position.x);
        maxX = std::max(maxX, point.position.x);
        minY = std::min(minY, point.position.y);
        maxY = std::max(maxY, point.position.y);
    }
    // About eight points to a cell, at most 1024 cells a side.
    const double side = std::clamp(std::sqrt(static_cast<double>(points_.size()) / 8), 1.0, 1024.0);
    // The fraction is cut off: 800 points give sqrt(100), so 10 by 10 cells, while 5 points are
    // raised to a single cell.
    columns_ = rows_ = static_cast<std::int64_t>(side);
    originX_ = minX;
    originY_ = minY;
    // The floor keeps cellX() from dividing by zero when all points share one x.
    cellWidth_ = std::max((maxX - minX) / static_cast<double>(columns_), 1e-9);
    cellHeight_ = std::max((maxY - minY) / static_cast<double>(rows_), 1e-9);

    const std::size_t cellCount = static_cast<std::size_t>(columns_ * rows_);
    // Counts go one slot higher than their cell, so the running sum yields starts: counts 2, 0, 3
    // become 0, 2, 2, 5, and cell 2 owns entries 2 to 4.
    cellStart_.assign(cellCount + 1, 0);
    std::vector<std::uint32_t> cellOf(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const auto c =
            static_cast<std::uint32_t>(cellY(points_[i].position.y) * columns_ + cellX(points_[i].position.x));
        cellOf[i] = c;
        ++cellStart_[c + 1];
    }
    for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
    cellIndices_.resize(points_.size());
    // A moving copy of the starts, so cellStart_ survives the filling; going through the points in
    // list order keeps each cell's indices ascending.
    std::vector<std::uint32_t> fill(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < points_.size(); ++i) cellIndices_[fill[cellOf[i]]++] = static_cast<std::uint32_t>(i);
}

// Clamping puts the point at the right edge into the last column: over 0 to 100 with 10 columns, x
// = 100 gives 10, held to 9. It needs at least one column, hence the callers' empty checks.
std::int64_t ScreenPoints::cellX(double x) const {
    const double c = std::floor((x - originX_) / cellWidth_);
    return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(columns_ - 1)));
}

std::int64_t ScreenPoints::cellY(double y) const {
    const double c = std::floor((y - originY_) / cellHeight_);
    return static_cast<std::int64_t>(std::clamp(c, 0.0, static_cast<double>(rows_ - 1)));
}

std::optional<std::size_t> ScreenPoints::nearestByScan(Point p, double radius, bool includeMasked) const {
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points_.size(); ++i) {
        if (!includeMasked && points_[i].masked) continue;
        const double d = std::hypot(points_[i].position.x - p.x, points_[i].position.y - p.y);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    // A point exactly at the radius is a miss, here as in nearest().
    if (best && bestDistance < radius) return best;
    return std::nullopt;
}

std::optional<std::size_t> ScreenPoints::nearest(Point p, double radius, bool includeMasked) const {
    // Written as a negation so that a NaN radius is refused too. A NaN coordinate would pass
    // through the clamp in cellX() and have no valid integer value.
    if (points_.empty() || !std::isfinite(p.x) || !std::isfinite(p.y) || !(radius > 0)) return std::nullopt;
    // Rings of cells around the cell nearest to p. A cell k rings out lies at least (k - 1) cell
    // sides from p, also when p is outside the grid (each axis is clamped on its own).
    const std::int64_t cx = cellX(p.x), cy = cellY(p.y);
    // Cells may be oblong; the shorter side gives a distance bound that holds in both directions.
    const double side = std::min(cellWidth_, cellHeight_);
    // The ring that reaches the farthest grid edge; beyond it no cell is left.
    const std::int64_t maxRing = std::max({cx, columns_ - 1 - cx, cy, rows_ - 1 - cy});
    std::optional<std::size_t> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    auto visit = [&](std::int64_t x, std::int64_t y) {
        if (x < 0 || y < 0 || x >= columns_ || y >= rows_) return;
        const std::size_t c = static_cast<std::size_t>(y * columns_ + x);
        for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
            const std::size_t i = cellIndices_[k];
            if (!includeMasked && points_[i].masked) continue;
            const double d = std::hypot(points_[i].position.x - p.x, points_[i].position.y - p.y);
            // Rings do not follow list order, so a tie must be settled by index to match the scan.
            if (d < bestDistance || (d == bestDistance && best && i < *best)) {
                bestDistance = d;
                best = i;
            }
        }
    };
    for (std::int64_t ring = 0; ring <= maxRing; ++ring) {
        const double reach = static_cast<double>(ring - 1) * side;  // least distance of this ring
        // A ring that could just equal the best distance is still searched, as it may hold an
        // earlier point. With side 10 and best 12, ring 2 (reach 10) is visited and ring 3 (reach
        // 20) ends the search.
        if (ring > 0 && (reach > bestDistance || reach >= radius)) break;
        if (ring == 0) {
            visit(cx, cy);
            continue;
        }
        for (std::int64_t x = cx - ring; x <= cx + ring; ++x) {
            visit(x, cy - ring);
            visit(x, cy + ring);
        }
        // The corners were covered by the two rows above, so the columns leave them out and no
        // cell is visited twice.
        for (std::int64_t y = cy - ring + 1; y <= cy + ring - 1; ++y) {
            visit(cx - ring, y);
            visit(cx + ring, y);
        }
    }
    if (best && bestDistance < radius) return best;
    return std::nullopt;
}

std::vector<std::size_t> ScreenPoints::inside(const Rect& rect, bool includeMasked) const {
    std::vector<std::size_t> out;
    if (points_.empty()) return out;
    // A rectangle beyond the grid is clamped to border cells, so the cells are only candidates and
    // contains() decides.
    const std::int64_t x0 = cellX(rect.minX()), x1 = cellX(rect.maxX());
    const std::int64_t y0 = cellY(rect.minY()), y1 = cellY(rect.maxY());
    for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t x = x0; x <= x1; ++x) {
            const std::size_t c = static_cast<std::size_t>(y * columns_ + x);
            for (std::uint32_t k = cellStart_[c]; k < cellStart_[c + 1]; ++k) {
                const std::size_t i = cellIndices_[k];
                if (!includeMasked && points_[i].masked) continue;
                if (rect.contains(points_[i].position)) out.push_back(i);
            }
        }
    // Points were gathered cell by cell; sorting restores list order.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace lumetrax

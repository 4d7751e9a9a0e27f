// The printer grid of a drawing context.
#include "app/render/base/VectorThinning.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace lumetrax {

double vectorThinningGrid(const DrawingContext& ctx) {
    const auto* vector = dynamic_cast<const VectorOutput*>(&ctx);
    const double grid = vector ? vector->printerGrid() : std::numeric_limits<double>::infinity();
    return std::isfinite(grid) && grid > 0 ? grid : std::numeric_limits<double>::infinity();
}

bool lastMarkPerCell(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out) {
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || points.size() < 2) return false;
    // Each point's cell as one key, column and row 32 bits each; a point whose cell lies beyond
    // that (far off the page, or not a number) keeps a cell of its own.
    constexpr double reach = 2147483647.0;
    std::vector<std::pair<std::uint64_t, std::size_t>> cells;
    cells.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double cx = std::floor(points[k].x * cellsPerUnit), cy = std::floor(points[k].y * cellsPerUnit);
        if (!(std::abs(cx) < reach && std::abs(cy) < reach)) continue;
        const auto column = static_cast<std::uint32_t>(static_cast<std::int32_t>(cx));
        const auto row = static_cast<std::uint32_t>(static_cast<std::int32_t>(cy));
        cells.emplace_back(std::uint64_t(column) << 32 | row, k);
    }
    std::sort(cells.begin(), cells.end());
    std::vector<char> left(points.size(), 0);
    bool any = false;
    for (std::size_t k = 0; k + 1 < cells.size(); ++k)
        if (cells[k].first == cells[k + 1].first) left[cells[k].second] = 1, any = true;
    if (!any) return false;
    std::vector<Point> kept;
    kept.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k)
        if (!left[k]) kept.push_back(points[k]);
    out = std::move(kept);
    return true;
}

}  // namespace lumetrax

// The printer grid of a drawing context, and whether a series drawn on it is cut at the window.
#include "app/render/base/VectorThinning.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

#include "app/render/base/ScreenOutput.hpp"

namespace lumetrax {

double vectorThinningGrid(const DrawingContext& ctx) {
    const auto* vector = dynamic_cast<const VectorOutput*>(&ctx);
    const double grid = vector ? vector->printerGrid() : std::numeric_limits<double>::infinity();
    return std::isfinite(grid) && grid > 0 ? grid : std::numeric_limits<double>::infinity();
}

bool cutsSeriesToWindow(const DrawingContext& ctx) {
    return cutsToWindow(ctx) || std::isfinite(thinningGrid(ctx));
}

namespace {

// Each point's cell as one key, column and row 32 bits each, with the point's index, sorted: the
// points of a cell together, in their order. A point whose cell lies beyond that (far off the
// page, or not a number) is left out, keeping a cell of its own.
std::vector<std::pair<std::uint64_t, std::uint32_t>> sortedCells(std::span<const Point> points, double cellsPerUnit) {
    constexpr double reach = 2147483647.0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;
    cells.reserve(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double cx = std::floor(points[k].x * cellsPerUnit), cy = std::floor(points[k].y * cellsPerUnit);
        if (!(std::abs(cx) < reach && std::abs(cy) < reach)) continue;
        const auto column = static_cast<std::uint32_t>(static_cast<std::int32_t>(cx));
        const auto row = static_cast<std::uint32_t>(static_cast<std::int32_t>(cy));
        cells.emplace_back(std::uint64_t(column) << 32 | row, static_cast<std::uint32_t>(k));
    }
    std::sort(cells.begin(), cells.end());
    return cells;
}

}  // namespace

bool lastMarkPerCell(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out) {
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || points.size() < 2 || points.size() >= 0xffffffffu)
        return false;
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> cells = sortedCells(points, cellsPerUnit);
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

bool layersPerCell(std::span<const Point> points, double cellsPerUnit, std::uint32_t mostLayers, LayeredMarks& out) {
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || points.size() < 2 || points.size() >= 0xffffffffu)
        return false;
    const std::vector<std::pair<std::uint64_t, std::uint32_t>> cells = sortedCells(points, cellsPerUnit);
    // Per point, the layers it stands for: 0 where an earlier point of its cell stands for it.
    std::vector<std::uint32_t> layers(points.size(), 1);
    bool any = false;
    for (std::size_t k = 0; k < cells.size();) {
        std::size_t end = k + 1;
        while (end < cells.size() && cells[end].first == cells[k].first) layers[cells[end++].second] = 0;
        if (end - k > 1) {
            any = true;
            layers[cells[k].second] =
                static_cast<std::uint32_t>(std::min<std::size_t>(end - k, std::max(mostLayers, 1u)));
        }
        k = end;
    }
    if (!any) return false;
    LayeredMarks merged;
    for (std::size_t k = 0; k < points.size(); ++k)
        if (layers[k] > 0) merged.at.push_back(points[k]), merged.layers.push_back(layers[k]);
    out = std::move(merged);
    return true;
}

double layeredAlpha(double alpha, std::uint32_t layers) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    return layers <= 1 ? a : 1 - std::pow(1 - a, static_cast<double>(layers));
}

void drawLayeredMarks(const LayeredMarks& marks, const Path& mark, PathDrawingMode mode, const Color& color,
                      double lineWidth, DrawingContext& ctx, const std::function<void(Point, const Color&)>& drawOne) {
    std::map<std::uint32_t, std::vector<Point>> byLayers;
    for (std::size_t i = 0; i < marks.at.size(); ++i) byLayers[marks.layers[i]].push_back(marks.at[i]);
    const std::size_t definitionsFrom = ctx.markDefinitionsFrom();
    ctx.setMarkDefinitionsFrom(2);
    for (const auto& [layers, at] : byLayers) {
        // Layers that leave under half a level of 255 showing through are painted opaque: the
        // same pixels, and as an opaque set its marks may share one shape whatever they overlap.
        const double alpha = layeredAlpha(color.a, layers);
        const Color paint = color.withAlpha((1 - alpha) * 255 < 0.5 ? 1.0 : alpha);
        if (ctx.drawMarks(mark, at, mode, paint, paint, lineWidth)) continue;
        for (const Point& p : at) drawOne(p, paint);
    }
    ctx.setMarkDefinitionsFrom(definitionsFrom);
}

std::uint32_t layersToOpaque(double alpha) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    if (a >= 1) return 1;
    if (!(a > 0)) return 1;
    return static_cast<std::uint32_t>(std::clamp(std::ceil(std::log(0.5 / 255) / std::log1p(-a)), 1.0, 1e6));
}

}  // namespace lumetrax

#include "app/render/dense/fill/AreaFill.hpp"

#include <cmath>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/fill/FillParts.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "app/render/dense/window/WindowClip.hpp"

namespace lumetrax {

AreaFill::AreaFill(DrawingContext& ctx, Color color, const Rect& window, const Rect& clip)
    : window_(window), clip_(clip), resolution_(thinningGrid(ctx)), cuts_(cutsSeriesToWindow(ctx)) {
    grid_ = std::isfinite(resolution_) ? resolution_ : vectorThinningGrid(ctx);
    ctx.setFillColor(color);
}

void AreaFill::underCurve(DrawingContext& ctx, std::span<const Point> run, double base) {
    if (run.size() < 2) return;
    if (PolylineReduction::reduce(run, grid_, scratch_)) run = scratch_;
    polygon_.clear();
    polygon_.reserve(run.size() + 2);
    polygon_.push_back({run.front().x, base});
    polygon_.insert(polygon_.end(), run.begin(), run.end());
    polygon_.push_back({run.back().x, base});
    fill(ctx);
}

void AreaFill::band(DrawingContext& ctx, std::span<const Point> upper, std::span<const Point> lower) {
    if (upper.size() < 2 || lower.size() < 2) return;
    // Followed within the clip, so the band's edges fall where the clip cuts it.
    const auto cells = std::isfinite(resolution_) ? ColumnFill::Cells::pixels : ColumnFill::Cells::printerDots;
    if (std::isfinite(grid_) && ColumnFill::fill(upper, lower, grid_, cells, clip_, [&](const Path& region) {
            ctx.addPath(region);
            ctx.drawPath(PathDrawingMode::fill);
        }))
        return;
    // The lower curve shows as the fill's own edge, whose anti-aliasing thinning would change.
    if (PolylineReduction::reduce(upper, grid_, scratch_)) upper = scratch_;
    polygon_.clear();
    polygon_.reserve(upper.size() + lower.size());
    polygon_.insert(polygon_.end(), upper.begin(), upper.end());
    polygon_.insert(polygon_.end(), lower.rbegin(), lower.rend());
    fill(ctx);
}

void AreaFill::fill(DrawingContext& ctx) {
    // Cut at the window first (its anti-aliased cut edges lie outside the clip).
    if (cuts_ && WindowClip::polygon(polygon_, window_.insetBy(-1, -1), cut_)) {
        if (cut_.size() < 3) return;
        // On a bitmap the uncut polygon fills the same pixels, for less where the cut adds edges.
        if (!std::isfinite(resolution_) || cut_.size() < polygon_.size()) polygon_.swap(cut_);
    }
    if (std::isfinite(grid_)) {
        const DenseFill::Grid grid = std::isfinite(resolution_) ? DenseFill::pixels(resolution_)
                                                                : DenseFill::printerDots(grid_, polygon_.size());
        const bool sampled = DenseFill::fill(polygon_, grid, window_, [&](const Path& region) {
            ctx.addPath(region);
            ctx.drawPath(PathDrawingMode::fill);
        });
        if (sampled) return;
    }
    ctx.addLines(polygon_);
    ctx.drawPath(PathDrawingMode::fill);
}

}  // namespace lumetrax

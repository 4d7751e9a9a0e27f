// Stroked curves cut at the window, thinned once on the output's grid and stroked as one shape.
#include "app/render/dense/stroke/CurveStroke.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "app/render/dense/stroke/RetracedSegments.hpp"

namespace lumetrax {

CurveStroke::CurveStroke(const DrawingContext& ctx, const StrokeCover::Pen& pen, LineCap dashCap, const Rect& window,
                         bool cut)
    : pen_(pen), window_(window), resolution_(thinningGrid(ctx)) {
    grid_ = std::isfinite(resolution_) ? resolution_ : vectorThinningGrid(ctx);
    if (cut && cutsSeriesToWindow(ctx)) {
        // Round, square and butt caps and round joins reach no further than the width.
        const double reach = (std::isfinite(pen.width) ? std::abs(pen.width) : 0) + 0.5;
        cutAt_ = window.insetBy(-reach, -reach);
    }
    if (const std::optional<DashedStroke::Pattern> pattern = DashedStroke::Pattern::of(pen.dash)) {
        period_ = pattern->period;
        if (std::isfinite(grid_)) dashing_ = DashedStroke::Pen{pen.width, dashCap, *pattern};
    }
}

void CurveStroke::mayRetrace() {
    retraces_ = true;
}

void CurveStroke::add(std::span<const Point> run) {
    if (!pen_.dash.empty()) {
        // Cut first, its stretches within the window kept one piece (joined along the window's
        // edge, its dashes where they were), then thinned keeping its dashes.
        if (cutAt_ && period_ > 0 && WindowClip::joinedPolyline(run, *cutAt_, period_, pieces_)) {
            for (std::size_t k = 0; k < pieces_.size(); ++k) addDashed(pieces_[k]);
            return;
        }
        addDashed(run);
        return;
    }
    // Thinned first, a curve that runs in and out of the window at every row (noise about a zoomed
    // level) comes as a few pieces per column of the grid, not a piece per row; the thinned curve
    // covers what the curve does, so its pieces through the window do too.
    if (PolylineReduction::reduce(run, grid_, scratch_)) run = scratch_;
    if (cutAt_ && WindowClip::polyline(run, *cutAt_, 0, pieces_)) {
        for (std::size_t k = 0; k < pieces_.size(); ++k) thinned_.solid.add(pieces_[k]);
        return;
    }
    thinned_.solid.add(run);
}

void CurveStroke::addDashed(std::span<const Point> run) {
    if (!(dashing_ && DashedStroke::thin(run, *dashing_, grid_, thinned_))) thinned_.dashed.add(run);
}

void CurveStroke::strokeSolid(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen,
                              const Color& color) {
    // On vector output, the segments that repeat one before them on the printer's grid are left
    // out: one stroke paints what it goes over twice once, even translucent, and round caps and
    // joins keep the outline where it is cut. A bitmap leaves out what the rest paints over (which
    // takes in repeated segments, at a fraction of the memory of looking them up first).
    // A curve that is known to go over itself (an area's outline, whose runs come back along the
    // same rows) is looked up for repeated segments on a bitmap too.
    StrokeCover::Polylines once;
    const bool fewer = !std::isfinite(resolution_) && RetracedSegments::reduce(lines, grid_, false, once);
    if (retraces_ && !fewer)
        RetracedSegments::add(ctx, lines, pen, color, resolution_, window_);
    else
        StrokeCover::add(ctx, fewer ? once : lines, pen, color, resolution_, window_);
}

void CurveStroke::stroke(DrawingContext& ctx, Color color) {
    using Polylines = StrokeCover::Polylines;
    if (pen_.dash.empty()) {
        strokeSolid(ctx, thinned_.solid, pen_, color);
        ctx.strokePath();
        return;
    }
    // What the thinning made of a curve cut at the window that lies wholly beyond it (the dashes
    // of a way round its edge, gathered into runs beside it) paints nothing there.
    if (cutAt_) {
        // A square cap reaches half the width times √2 past a point.
        const double reach = (std::isfinite(pen_.width) ? std::abs(pen_.width) : 0) * 0.75;
        const Rect area = window_.insetBy(-reach, -reach);
        for (Polylines* lines : {&thinned_.solid, &thinned_.dashed}) {
            Polylines shown;
            for (std::size_t k = 0; k < lines->size(); ++k) {
                const std::span<const Point> line = (*lines)[k];
                double x0 = line[0].x, x1 = x0, y0 = line[0].y, y1 = y0;
                for (const Point& p : line) {
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
                    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
                // Not-a-number bounds compare false and keep the line.
                if (!(x1 < area.minX() || x0 > area.maxX() || y1 < area.minY() || y0 > area.maxY())) shown.add(line);
            }
            if (shown.size() < lines->size()) *lines = std::move(shown);
        }
    }
    const Polylines& dashed = thinned_.dashed;
    const double alpha = color.a;
    const bool grouped = alpha < 1 && dashed.size() > 0 && thinned_.solid.size() > 0;
    if (grouped) {
        ctx.beginGroup();
        color = color.withAlpha(1);
        ctx.setStrokeColor(color);
    }
    if (dashed.size() > 0) {
        StrokeCover::add(ctx, dashed, pen_, color, resolution_, window_);
        ctx.strokePath();
    }
    if (thinned_.solid.size() > 0) {
        ctx.setLineDash(0, {});
        strokeSolid(ctx, thinned_.solid, {pen_.width, pen_.cap, pen_.join}, color);
        ctx.strokePath();
        ctx.setLineDash(0, pen_.dash);
    }
    if (grouped) {
        ctx.endGroup(alpha);
        ctx.setStrokeColor(color.withAlpha(alpha));
    }
}

}  // namespace lumetrax

// Dashed curves thinned keeping their dashes and stroked as one shape.
#include "app/render/graph/DashedCurve.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/render/dense/RetracedSegments.hpp"

namespace lumetrax {

DashedCurve::DashedCurve(const StrokeCover::Pen& pen, LineCap cap, double grid) : pen_(pen), grid_(grid) {
    if (const std::optional<DashedStroke::Pattern> pattern = DashedStroke::Pattern::of(pen.dash);
        pattern && std::isfinite(grid))
        thinning_ = DashedStroke::Pen{pen.width, cap, *pattern};
}

void DashedCurve::add(std::span<const Point> run) {
    if (!(thinning_ && DashedStroke::thin(run, *thinning_, grid_, thinned_))) thinned_.dashed.add(run);
}

void DashedCurve::stroke(DrawingContext& ctx, Color color, double resolution, const Rect& window, bool cut) {
    using Polylines = StrokeCover::Polylines;
    // What the thinning made of a curve cut at the window that lies wholly beyond it (the dashes
    // of a way round its edge, gathered into runs beside it) paints nothing there.
    if (cut) {
        // A square cap reaches half the width times √2 past a point.
        const double reach = (std::isfinite(pen_.width) ? std::abs(pen_.width) : 0) * 0.75;
        const Rect area = window.insetBy(-reach, -reach);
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
        StrokeCover::add(ctx, dashed, pen_, color, resolution, window);
        ctx.strokePath();
    }
    if (thinned_.solid.size() > 0) {
        ctx.setLineDash(0, {});
        const StrokeCover::Pen solidPen{pen_.width, pen_.cap, pen_.join};
        Polylines once;
        const bool fewer = !std::isfinite(resolution) && RetracedSegments::reduce(thinned_.solid, grid_, false, once);
        StrokeCover::add(ctx, fewer ? once : thinned_.solid, solidPen, color, resolution, window);
        ctx.strokePath();
        ctx.setLineDash(0, pen_.dash);
    }
    if (grouped) {
        ctx.endGroup(alpha);
        ctx.setStrokeColor(color.withAlpha(alpha));
    }
}

}  // namespace lumetrax

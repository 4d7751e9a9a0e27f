// Axis-break marks: where a mapper leaves the gap of a broken axis, the frame is cut with white
// patches that leave 0.6 points of frame beside the gap, and a pair of slanted strokes marks each
// break end: steep ones on the horizontal edges of a broken X axis, shallow ones on the vertical
// edges of a broken Y axis. A break whose ends do not both map gets no marks.
#include <algorithm>

#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

void PlotRenderer::xBreakMarks(const AxisBreak& range, const Mapper& mx, const Rect& plot, double gap,
                               DrawingContext& ctx) {
    const std::optional<double> a = mx.map(range.lower), b = mx.map(range.upper);
    if (!a || !b) return;
    const double lo = std::min(*a, *b), hi = std::max(*a, *b);
    ctx.saveGState();
    ctx.setFillColor(Color::white());
    ctx.fill({lo + 0.6, plot.minY() - 2, hi - lo - 1.2, 4});
    ctx.fill({lo + 0.6, plot.maxY() - 2, hi - lo - 1.2, 4});
    ctx.restoreGState();
    for (double x : {lo, hi}) {
        for (double y : {plot.minY(), plot.maxY()}) {
            ctx.move({x - gap / 2, y + gap});
            ctx.addLine({x + gap / 2, y - gap});
        }
    }
    ctx.strokePath();
}

void PlotRenderer::yBreakMarks(const AxisBreak& range, const Mapper& my, const std::vector<double>& edges, double gap,
                               DrawingContext& ctx) {
    const std::optional<double> a = my.map(range.lower), b = my.map(range.upper);
    if (!a || !b) return;
    const double top = std::min(*a, *b), bottom = std::max(*a, *b);
    ctx.saveGState();
    ctx.setFillColor(Color::white());
    for (double x : edges) ctx.fill({x - 2, top + 0.6, 4, bottom - top - 1.2});
    ctx.restoreGState();
    for (double y : {top, bottom}) {
        for (double x : edges) {
            ctx.move({x - gap, y + gap / 2});
            ctx.addLine({x + gap, y - gap / 2});
        }
    }
    ctx.strokePath();
}

}  // namespace lumetrax

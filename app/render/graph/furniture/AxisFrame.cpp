// The frame of the plot area with the marks of broken axes and the tick marks of the bottom, left
// and (with a second Y axis) right edges, all in one black one-point stroke state. Ticks falling
// on a device unit that already has one (a major one, or an earlier one of the list) are left out.
#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

namespace {

constexpr double minorShare = 0.55;

// Horizontal ticks at the page y of each value along the vertical edge at x, `direction` × length long.
void addYTicks(const std::vector<double>& values, const PlotRenderer::Mapper& my, const Rect& rect, double x,
               double length, DeviceSlots& takenSlots, DrawingContext& ctx) {
    for (double v : values) {
        const std::optional<double> py = my.map(v);
        if (!py || !withinFrame(*py, rect.minY(), rect.maxY()) || !takenSlots.take(*py)) continue;
        ctx.move({x, *py});
        ctx.addLine({x + length, *py});
    }
}

}  // namespace

void PlotRenderer::drawFrameAndTicks(const Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    const Rect& rect = l.plot;
    const auto& [mx, my, my2] = l.maps;
    ctx.saveGState();
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(1);
    ctx.stroke(rect);

    if (pass.axes.x.breakRange) xBreakMarks(*pass.axes.x.breakRange, mx, rect, l.gap, ctx);
    // Without a second Y axis the right edge carries the left axis too.
    if (pass.axes.y.breakRange) {
        const std::vector<double> edges =
            graph.useY2 ? std::vector<double>{rect.minX()} : std::vector<double>{rect.minX(), rect.maxX()};
        yBreakMarks(*pass.axes.y.breakRange, my, edges, l.gap, ctx);
    }
    if (graph.useY2 && pass.axes.y2.breakRange) yBreakMarks(*pass.axes.y2.breakRange, my2, {rect.maxX()}, l.gap, ctx);

    // X ticks point down out of the plot unless inward.
    const double dx = graph.xAxis.ticksInward ? -1 : 1;
    const double xLengths[2] = {dx * l.tickLen, dx * l.tickLen * minorShare};
    const std::vector<double>* xValues[2] = {&pass.axes.x.major, &pass.axes.x.minor};
    DeviceSlots xSlots(ctx.resolution());
    for (int k = 0; k < 2; ++k) {
        for (double v : *xValues[k]) {
            const std::optional<double> px = mx.map(v);
            if (!px || !withinFrame(*px, rect.minX(), rect.maxX()) || !xSlots.take(*px)) continue;
            ctx.move({*px, rect.maxY()});
            ctx.addLine({*px, rect.maxY() + xLengths[k]});
        }
    }
    const double dy = graph.yAxis.ticksInward ? 1 : -1;
    DeviceSlots ySlots(ctx.resolution());
    addYTicks(pass.axes.y.major, my, rect, rect.minX(), dy * l.tickLen, ySlots, ctx);
    addYTicks(pass.axes.y.minor, my, rect, rect.minX(), dy * l.tickLen * minorShare, ySlots, ctx);
    if (graph.useY2) {
        const double d2 = graph.y2Axis.ticksInward ? -1 : 1;
        DeviceSlots y2Slots(ctx.resolution());
        addYTicks(pass.axes.y2.major, my2, rect, rect.maxX(), d2 * l.tickLen, y2Slots, ctx);
        addYTicks(pass.axes.y2.minor, my2, rect, rect.maxX(), d2 * l.tickLen * minorShare, y2Slots, ctx);
    }
    ctx.strokePath();
    ctx.restoreGState();
}

}  // namespace lumetrax

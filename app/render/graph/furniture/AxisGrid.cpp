// The grid of a graph page: dashed light grey lines at the major X and left Y ticks, left out
// where they would fall on the frame, and drawn once per device unit.
#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

namespace {

// Strict, unlike the ticks' half-point tolerance: a line at the axis end would only thicken the frame.
bool clearOfFrame(double v, double lo, double hi) {
    return lo + 0.5 < v && v < hi - 0.5;
}

}  // namespace

void PlotRenderer::drawGrid(const Pass& pass, DrawingContext& ctx) const {
    if (!graph.xAxis.showGrid && !graph.yAxis.showGrid) return;
    const Rect& rect = pass.layout.plot;
    const Mapper& mx = pass.layout.maps[0];
    const Mapper& my = pass.layout.maps[1];
    ctx.saveGState();
    ctx.setStrokeColor({0.82, 0.82, 0.82, 1});
    ctx.setLineWidth(0.5);
    ctx.setLineDash(0, {2, 2});
    if (graph.xAxis.showGrid) {
        DeviceSlots takenSlots(ctx.resolution());
        for (double v : pass.axes.x.major) {
            const std::optional<double> px = mx.map(v);
            if (!px || !clearOfFrame(*px, rect.minX(), rect.maxX()) || !takenSlots.take(*px)) continue;
            ctx.move({*px, rect.minY()});
            ctx.addLine({*px, rect.maxY()});
        }
    }
    // The right Y axis has no grid.
    if (graph.yAxis.showGrid) {
        DeviceSlots takenSlots(ctx.resolution());
        for (double v : pass.axes.y.major) {
            const std::optional<double> py = my.map(v);
            if (!py || !clearOfFrame(*py, rect.minY(), rect.maxY()) || !takenSlots.take(*py)) continue;
            ctx.move({rect.minX(), *py});
            ctx.addLine({rect.maxX(), *py});
        }
    }
    ctx.strokePath();
    ctx.restoreGState();
}

}  // namespace lumetrax

// The colour bar of a 3D page, in the space kept for it right of the plot area: the colour map's
// gradient with its high end at the top, a thin black frame, and ticks with labels placed
// linearly between the ends of the Z range, as colouring by z is linear in the raw value even
// on a logarithmic or reversed Z axis. It has no title and no power-of-ten label.
#include <algorithm>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render3d/Scene3D.hpp"

namespace lumetrax {

void Scene3D::drawColorBar(DrawingContext& ctx) const {
    if (!colorBarPlot) return;
    const ColorMap map = colorBarPlot->resolvedColorMap();
    const Rect bar{size.width - margin - reserve + 0.4 * fs, area.minY() + 0.12 * area.height, margin,
                   0.76 * area.height};
    if (std::optional<RGBAImage> image = PlotRenderer::colorBarImage(map)) ctx.drawImage(*image, bar, true);
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(0.5);
    ctx.stroke(bar);

    const ResolvedAxis& z = az.resolved;
    const double span = std::max(z.hi - z.lo, 1e-300);
    // One tick and label per device unit.
    DeviceSlots takenSlots(ctx.resolution());
    for (std::size_t i = 0; i < az.labelled(); ++i) {
        const double t = (z.major[i] - z.lo) / span;
        if (!Axis3D::inside(t)) continue;
        const double y = bar.maxY() - t * bar.height;
        if (!takenSlots.take(y)) continue;
        ctx.move({bar.maxX(), y});
        ctx.addLine({bar.maxX() + 0.25 * fs, y});
        const StyledText label = PlotRenderer::attributed(az.label(i), tickFont, Color::black(), texts);
        const Size s = texts.size(label);
        ctx.drawText(label, {bar.maxX() + 0.35 * fs, y - s.height / 2});
    }
    ctx.strokePath();
}

}  // namespace lumetrax

// The colour bar of a 3D page, in the space kept for it right of the plot area: the colour map's
// gradient with its high end at the top, a thin black frame, and ticks with labels placed
// linearly between the ends of the Z range, as colouring by z is linear in the raw value even
// on a logarithmic or reversed Z axis, thinned where they would meet. It has no title and no
// power-of-ten label.
#include <algorithm>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/TickLabelFit.hpp"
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
    // One tick and label per device unit; labels that would meet are thinned.
    DeviceSlots takenSlots(ctx.resolution());
    struct Placed {
        double y;
        StyledText label;
        Size size;
    };
    std::vector<Placed> placed;
    std::vector<std::optional<Rect>> boxes;
    for (std::size_t i = 0; i < az.labelled(); ++i) {
        const double t = (z.major[i] - z.lo) / span;
        if (!Axis3D::inside(t)) continue;
        const double y = bar.maxY() - t * bar.height;
        if (!takenSlots.take(y)) continue;
        StyledText label = PlotRenderer::attributed(az.label(i), tickFont, Color::black(), texts);
        const Size s = texts.size(label);
        boxes.push_back(Rect{bar.maxX() + 0.35 * fs, y - s.height / 2, s.width, s.height});
        placed.push_back({y, std::move(label), s});
    }
    const LabelThinning thinning = TickLabelFit::thinned(boxes, TickLabelFit::stackedClearanceShare * tickFont.size);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const Placed& p = placed[k];
        ctx.move({bar.maxX(), p.y});
        ctx.addLine({bar.maxX() + 0.25 * fs, p.y});
        if (thinning.shows(k)) ctx.drawText(p.label, {bar.maxX() + 0.35 * fs, p.y - p.size.height / 2});
    }
    ctx.strokePath();
}

}  // namespace lumetrax

// The colour bar of a 3D page, in the space kept for it right of the plot area: the colour map's
// gradient with its high end at the top, a thin black frame, and ticks with labels placed
// linearly between the ends of the Z range, as colouring by z is linear in the raw value even
// on a logarithmic or reversed Z axis, thinned where they would meet, set smaller where they are
// wider than the page leaves them. It has no title and no power-of-ten label.
#include <algorithm>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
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
    // Labels wider than the room to the page's edge are set smaller, down to the floor; one that
    // fits even so nowhere is left out, as thinned.
    const double room = size.width - (bar.maxX() + 0.35 * fs);
    for (std::size_t i = 0; i < az.labelled(); ++i) {
        const double t = (z.major[i] - z.lo) / span;
        if (!Axis3D::inside(t)) continue;
        const double y = bar.maxY() - t * bar.height;
        if (!takenSlots.take(y)) continue;
        StyledText label = PlotRenderer::attributed(az.label(i), tickFont, Color::black(), texts);
        placed.push_back({y, std::move(label), {}});
        placed.back().size = texts.size(placed.back().label);
    }
    double widest = 0;
    for (const Placed& p : placed) widest = std::max(widest, p.size.width);
    if (widest > room) {
        const double scale = std::max(room / widest, std::min(1.0, floorSize() / tickFont.size));
        for (Placed& p : placed) {
            const MeasuredText smaller = TextLines::scaled({p.label, p.size}, scale);
            p.label = smaller.text;
            p.size = smaller.size;
        }
    }
    for (const Placed& p : placed) {
        const Rect box{bar.maxX() + 0.35 * fs, p.y - p.size.height / 2, p.size.width, p.size.height};
        if (box.maxX() <= size.width && box.minY() >= 0 && box.maxY() <= size.height)
            boxes.push_back(box);
        else
            boxes.push_back(std::nullopt);
    }
    const LabelThinning thinning = TickLabelFit::thinned(boxes, TickLabelFit::stackedClearanceShare * tickFont.size);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const Placed& p = placed[k];
        ctx.move({bar.maxX(), p.y});
        ctx.addLine({bar.maxX() + 0.25 * fs, p.y});
        if (boxes[k] && thinning.shows(k)) ctx.drawText(p.label, {bar.maxX() + 0.35 * fs, p.y - p.size.height / 2});
    }
    ctx.strokePath();
}

}  // namespace lumetrax

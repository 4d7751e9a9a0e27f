// The colour bar of a heat map, right of the plot and as tall as it: the map's gradient with its
// high end at the top, a thin frame, ticks and labels of the colour axis, and the title at the
// page's right margin (further out when the labels need the room). It has no hit rectangle.
#include <algorithm>
#include <numbers>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

void PlotRenderer::drawColorBar(const Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    if (!l.colorBar || !pass.axes.colorBar || *pass.axes.colorBar >= pass.prepared.size()) return;
    const Layout::ColorBar& record = *l.colorBar;
    const Prepared& plot = pass.prepared[*pass.axes.colorBar];
    const Rect& rect = l.plot;
    const double gap = l.gap, tickLen = l.tickLen;
    const Rect bar{rect.maxX() + 1.5 * gap, rect.minY(), l.fontSize * 0.9, rect.height};

    if (std::optional<RGBAImage> image = colorBarImage(plot.spec.colorMap.value_or(ColorMap::viridis)))
        ctx.drawImage(*image, bar, true);

    ctx.saveGState();
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(0.75);
    ctx.stroke(bar);
    double labelRight = bar.maxX();
    const ResolvedAxis& a = record.axis;
    const double range = a.hi - a.lo;
    if (range > 0) {
        // One tick and label per device unit; labels that would meet are thinned.
        DeviceSlots takenSlots(ctx.resolution());
        const double labelX = bar.maxX() + 0.6 * tickLen + 0.6 * gap;
        std::vector<std::optional<double>> ys(a.major.size());
        std::vector<std::optional<Rect>> boxes(std::min(a.major.size(), record.labels.size()));
        for (std::size_t i = 0; i < a.major.size(); ++i) {
            const double y = bar.maxY() - (a.major[i] - a.lo) / range * bar.height;
            if (y < rect.minY() - 0.5 || y > rect.maxY() + 0.5 || !takenSlots.take(y)) continue;
            ys[i] = y;
            if (i < boxes.size()) {
                const Size size = record.labels[i].size;
                boxes[i] = Rect{labelX, y - size.height / 2, size.width, size.height};
            }
        }
        const LabelThinning thinning =
            TickLabelFit::thinned(boxes, TickLabelFit::stackedClearanceShare * l.tickFont.size, a.major);
        for (std::size_t i = 0; i < a.major.size(); ++i) {
            if (!ys[i]) continue;
            ctx.move({bar.maxX(), *ys[i]});
            ctx.addLine({bar.maxX() + 0.6 * tickLen, *ys[i]});
            if (i >= record.labels.size() || !thinning.shows(i)) continue;
            const Layout::Text& label = record.labels[i];
            placeText(label.text, label.size, {labelX, *ys[i]}, {0, -0.5}, ctx);
            labelRight = std::max(labelRight, labelX + label.size.width);
        }
    }
    ctx.strokePath();
    ctx.restoreGState();

    // The title reads downwards at the page's right margin, or further out when the labels need
    // the room, set beside the plot as the layout made room for it.
    if (!record.title.text.empty()) {
        const std::vector<Layout::Text> lines = !record.titleLines.empty()
                                                    ? record.titleLines
                                                    : l.sideTitle(record.title, rect.height, pass.size.height, texts());
        const double across = TextLines::blockSize(lines).height;
        const double x = std::max(labelRight + gap + across, pass.size.width - l.margin);
        const double centre = sideTitleCentre(lines, rect.midY(), l.clearTop, pass.size.height);
        double done = 0;
        for (const Layout::Text& line : lines) {
            placeText(line.text, line.size, {x, centre}, {-0.5, linesAbove(done, line)}, ctx, std::numbers::pi / 2);
            done += line.size.height;
        }
    }
}

}  // namespace lumetrax

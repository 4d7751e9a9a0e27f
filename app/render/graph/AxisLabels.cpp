// The texts of the axes: tick labels (X, left Y, right Y; names as they stand, numbers as thinned),
// the X and Y titles (a long Y title shrunk towards the plot's height), the exponent labels and
// the right axis' title; and the axis rectangles the hit map keeps for clicks on the axes.
#include <algorithm>
#include <numbers>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/PlotRendererPass.hpp"

namespace lumetrax {

namespace {

using Text = PlotRenderer::Layout::Text;

// Labels go with the ticks of the same index; ticks beyond the last label stay unlabelled, and
// so do those the thinning passes over. As their ticks, ticks on one device unit get one label,
// the first one's. `draw` places label i at its page position.
template <typename Draw>
void drawTickLabels(const std::vector<double>& major, std::size_t labels, const LabelThinning& thinning,
                    const PlotRenderer::Mapper& m, double lo, double hi, Draw draw, DrawingContext& ctx) {
    const std::size_t n = std::min(major.size(), labels);
    DeviceSlots takenSlots(ctx.resolution());
    for (std::size_t i = 0; i < n; ++i) {
        if (!thinning.shows(i)) continue;
        const std::optional<double> p = m.map(major[i]);
        if (!p || !withinFrame(*p, lo, hi) || !takenSlots.take(*p)) continue;
        draw(i, *p);
    }
}

}  // namespace

void PlotRenderer::drawAxisLabels(const Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    const Rect& rect = l.plot;
    const auto& [mx, my, my2] = l.maps;
    const double gap = l.gap, m = l.margin;
    const double W = pass.size.width;
    const bool xHidden = graph.xAxis.hidesLabels();

    // Tick labels. Hidden X labels were never made.
    const double xLabelY = rect.maxY() + l.bottomTick + gap;
    const TickLabelRow& xRow = l.xRow;
    drawTickLabels(
        pass.axes.x.major, l.xLabels.size(), xRow.thinning, mx, rect.minX(), rect.maxX(),
        [&](std::size_t i, double px) {
            if (xRow.stand == NameStand::wrapped && i < xRow.lines.size()) {
                // Each line centred under the tick.
                double y = xLabelY;
                for (const Text& line : xRow.lines[i]) {
                    placeText(line.text, line.size, {px, y}, {-0.5, 0}, ctx);
                    y += line.size.height;
                }
                return;
            }
            const Text& label = l.xLabels[i];
            const TickLabelFit::Placement at = TickLabelFit::place(xRow.stand, px, xLabelY, label.size, true);
            placeText(label.text, label.size, at.anchor, at.offset, ctx, at.angle);
        },
        ctx);
    const double yLabelX = rect.minX() - l.leftTick - gap;
    drawTickLabels(
        pass.axes.y.major, l.yLabels.size(), l.yThinning, my, rect.minY(), rect.maxY(),
        [&](std::size_t i, double py) {
            placeText(l.yLabels[i].text, l.yLabels[i].size, {yLabelX, py}, {-1, -0.5}, ctx);
        },
        ctx);
    if (graph.useY2) {
        const double y2LabelX = rect.maxX() + l.rightTick + gap;
        drawTickLabels(
            pass.axes.y2.major, l.y2Labels.size(), l.y2Thinning, my2, rect.minY(), rect.maxY(),
            [&](std::size_t i, double py) {
                placeText(l.y2Labels[i].text, l.y2Labels[i].size, {y2LabelX, py}, {0, -0.5}, ctx);
            },
            ctx);
    }

    // Titles. The X title stands below the names as they stand.
    const double xLabelDepth = xRow.stand == NameStand::level ? l.xLabelH : xRow.depth;
    if (!graph.xAxis.title.empty() && !xHidden)
        placeText(l.xTitle.text, l.xTitle.size, {rect.midX(), xLabelY + xLabelDepth + gap}, {-0.5, 0}, ctx);
    if (!graph.yAxis.title.empty()) {
        Text title = l.yTitle;
        // A title longer than the plot is high is made again smaller, down to 0.6 of the font size.
        if (rect.height * 1.08 < title.size.width) {
            const double s = std::max(0.6, rect.height * 1.08 / title.size.width);
            Font font = l.baseFont;
            font.size = l.fontSize * s;
            title.text = attributed(graph.yAxis.title, font, Color::black(), texts());
            title.size = texts().size(title.text);
        }
        placeText(title.text, title.size, {m, rect.midY()}, {-0.5, 0}, ctx, -std::numbers::pi / 2);
    }

    // Exponent labels: the Y ones above the top corners, the X one after the last X label.
    if (l.yExponent)
        placeText(l.yExponent->text, l.yExponent->size, {rect.minX(), rect.minY() - 0.6 * gap}, {0, -1}, ctx);
    if (graph.useY2 && l.y2Exponent)
        placeText(l.y2Exponent->text, l.y2Exponent->size, {rect.maxX(), rect.minY() - 0.6 * gap}, {-1, -1}, ctx);
    if (!xHidden && l.xExponent)
        placeText(l.xExponent->text, l.xExponent->size, {rect.maxX() + gap + l.halfLast, xLabelY}, {0, 0}, ctx);

    // The right title reads downwards at the page margin and is never shrunk.
    if (graph.useY2 && !l.y2Title.text.empty())
        placeText(l.y2Title.text, l.y2Title.size, {W - m, rect.midY()}, {-0.5, 0}, ctx, std::numbers::pi / 2);
}

void PlotRenderer::recordAxisRects(Pass& pass) const {
    const Rect& rect = pass.layout.plot;
    const double W = pass.size.width, H = pass.size.height;
    // Each reaches 3 points into the plot, so that a click on the frame line finds its axis.
    // Turned names reaching beyond the plot's sides are taken in.
    const double x0 = pass.layout.xRowSpan ? std::min(rect.minX(), pass.layout.xRowSpan->first) : rect.minX();
    const double x1 = pass.layout.xRowSpan ? std::max(rect.maxX(), pass.layout.xRowSpan->second) : rect.maxX();
    pass.hitMap.xAxis = {x0, rect.maxY() - 3, x1 - x0, H - rect.maxY() + 3};
    pass.hitMap.yAxis = {0, rect.minY(), rect.minX() + 3, rect.height};
    pass.hitMap.y2Axis.reset();
    if (graph.useY2) pass.hitMap.y2Axis = Rect{rect.maxX() - 3, rect.minY(), W - rect.maxX() + 3, rect.height};
}

}  // namespace lumetrax

// The texts of the axes: tick labels (X, left Y, right Y; names as they stand, numbers as thinned),
// the X and Y titles (set within the page, a long one smaller, on two lines or shortened), the
// exponent labels and the right axis' title; and the axis rectangles the hit map keeps for clicks
// on the axes.
#include <algorithm>
#include <numbers>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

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

void PlotRenderer::drawNameLines(NameStand stand, std::span<const MeasuredText> lines, double x, double y, bool below,
                                 DrawingContext& ctx) {
    const std::vector<TickLabelFit::Placement> at = TickLabelFit::placeLines(stand, x, y, lines, below);
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].size.width > 0 && lines[k].size.height > 0)
            placeText(lines[k].text, lines[k].size, at[k].anchor, at[k].offset, ctx, at[k].angle);
}

double PlotRenderer::linesAbove(double above, const MeasuredText& line) {
    // Lines of no height (a font of no size) take no room and are drawn by no output.
    return above > 0 && line.size.height > 0 ? above / line.size.height : 0;
}

double PlotRenderer::sideTitleCentre(const std::vector<MeasuredText>& lines, double centre, double top,
                                     double pageHeight) {
    const double half = TextLines::blockSize(lines).width / 2;
    return std::clamp(centre, top + half, std::max(top + half, pageHeight - half));
}

void PlotRenderer::drawAxisLabels(const Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    const Rect& rect = l.plot;
    const auto& [mx, my, my2] = l.maps;
    const double gap = l.gap, m = l.margin;
    const double W = pass.size.width, H = pass.size.height;
    const bool xHidden = graph.xAxis.hidesLabels();

    // Tick labels. Hidden X labels were never made.
    const double xLabelY = rect.maxY() + l.bottomTick + gap;
    const TickLabelRow& xRow = l.xRow;
    drawTickLabels(
        pass.axes.x.major, l.xLabels.size(), xRow.thinning, mx, rect.minX(), rect.maxX(),
        [&](std::size_t i, double px) {
            if (i < xRow.lines.size() && !xRow.lines[i].empty()) {
                // Wrapped, set smaller or shortened: the name's lines as one block.
                drawNameLines(xRow.stand, xRow.lines[i], px, xLabelY, true, ctx);
                return;
            }
            const Text& label = l.xLabels[i];
            // A level label the page cannot hold whole (the last number of an inset a few
            // points wide, its labels at the floor) is left out, as thinned.
            if (xRow.stand == NameStand::level && (px - label.size.width / 2 < -0.01 || px + label.size.width / 2 > W + 0.01))
                return;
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

    // Titles, as the layout set them in their room (or, for a plot laid out otherwise, as they
    // fit it). The X title stands below the names as they stand, centred under the plot as far
    // as the page allows.
    const double xLabelDepth = xRow.stand == NameStand::level && xRow.lines.empty() ? l.xLabelH : xRow.depth;
    if (!graph.xAxis.title.empty() && !xHidden) {
        const std::vector<Text> lines = l.xTitleLines ? *l.xTitleLines : l.acrossTitle(l.xTitle, W, texts());
        double y = xLabelY + xLabelDepth + gap;
        for (const Text& line : lines) {
            const double half = line.size.width / 2;
            const double x = std::clamp(rect.midX(), m + half, std::max(m + half, W - m - half));
            placeText(line.text, line.size, {x, y}, {-0.5, 0}, ctx);
            y += line.size.height;
        }
    }
    if (!graph.yAxis.title.empty()) {
        // Reading upwards at the page margin, centred on the plot as far as the page allows.
        const std::vector<Text> lines = l.yTitleLines ? *l.yTitleLines : l.sideTitle(l.yTitle, rect.height, H, texts());
        const double centre = sideTitleCentre(lines, rect.midY(), l.clearTop, H);
        double across = 0;
        for (const Text& line : lines) {
            placeText(line.text, line.size, {m, centre}, {-0.5, linesAbove(across, line)}, ctx, -std::numbers::pi / 2);
            across += line.size.height;
        }
    }
    // Exponent labels: the Y ones above the top corners, the X one after the last X label.
    if (l.yExponent)
        placeText(l.yExponent->text, l.yExponent->size, {rect.minX(), rect.minY() - 0.6 * gap}, {0, -1}, ctx);
    if (graph.useY2 && l.y2Exponent)
        placeText(l.y2Exponent->text, l.y2Exponent->size, {rect.maxX(), rect.minY() - 0.6 * gap}, {-1, -1}, ctx);
    if (!xHidden && l.xExponent)
        placeText(l.xExponent->text, l.xExponent->size, {rect.maxX() + gap + l.halfLast, xLabelY}, {0, 0}, ctx);

    // The right title reads downwards at the page margin.
    if (graph.useY2 && !l.y2Title.text.empty()) {
        const std::vector<Text> lines =
            l.y2TitleLines ? *l.y2TitleLines : l.sideTitle(l.y2Title, rect.height, H, texts());
        const double centre = sideTitleCentre(lines, rect.midY(), l.clearTop, H);
        double across = 0;
        for (const Text& line : lines) {
            placeText(line.text, line.size, {W - m, centre}, {-0.5, linesAbove(across, line)}, ctx,
                      std::numbers::pi / 2);
            across += line.size.height;
        }
    }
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

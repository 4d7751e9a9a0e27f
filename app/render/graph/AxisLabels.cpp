// The texts of the axes: tick labels (X, left Y, right Y), the X and Y titles (a long Y title
// shrunk towards the plot's height), the exponent labels and the right axis' title; and the axis
// rectangles the hit map keeps for clicks on the axes.
#include <algorithm>
#include <numbers>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/PlotRendererPass.hpp"

namespace lumetrax {

namespace {

using Text = PlotRenderer::Layout::Text;

// Labels go with the ticks of the same index; ticks beyond the last label stay unlabelled. As
// their ticks, ticks on one device unit get one label, the first one's.
template <typename Anchor>
void drawTickLabels(const std::vector<double>& major, const std::vector<Text>& labels, const PlotRenderer::Mapper& m,
                    double lo, double hi, Point offset, Anchor anchor, DrawingContext& ctx) {
    const std::size_t n = std::min(major.size(), labels.size());
    DeviceSlots takenSlots(ctx.resolution());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> p = m.map(major[i]);
        if (!p || !withinFrame(*p, lo, hi) || !takenSlots.take(*p)) continue;
        PlotRenderer::placeText(labels[i].text, labels[i].size, anchor(*p), offset, ctx);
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
    drawTickLabels(
        pass.axes.x.major, l.xLabels, mx, rect.minX(), rect.maxX(), {-0.5, 0},
        [&](double px) {
            return Point{px, xLabelY};
        },
        ctx);
    const double yLabelX = rect.minX() - l.leftTick - gap;
    drawTickLabels(
        pass.axes.y.major, l.yLabels, my, rect.minY(), rect.maxY(), {-1, -0.5},
        [&](double py) {
            return Point{yLabelX, py};
        },
        ctx);
    if (graph.useY2) {
        const double y2LabelX = rect.maxX() + l.rightTick + gap;
        drawTickLabels(
            pass.axes.y2.major, l.y2Labels, my2, rect.minY(), rect.maxY(), {0, -0.5},
            [&](double py) {
                return Point{y2LabelX, py};
            },
            ctx);
    }

    // Titles.
    if (!graph.xAxis.title.empty() && !xHidden)
        placeText(l.xTitle.text, l.xTitle.size, {rect.midX(), xLabelY + l.xLabelH + gap}, {-0.5, 0}, ctx);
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
    pass.hitMap.xAxis = {rect.minX(), rect.maxY() - 3, rect.width, H - rect.maxY() + 3};
    pass.hitMap.yAxis = {0, rect.minY(), rect.minX() + 3, rect.height};
    pass.hitMap.y2Axis.reset();
    if (graph.useY2) pass.hitMap.y2Axis = Rect{rect.maxX() - 3, rect.minY(), W - rect.maxX() + 3, rect.height};
}

}  // namespace lumetrax

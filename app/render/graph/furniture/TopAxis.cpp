// The top axis: a second X scale along the top edge of the plot area, labelled in the unit an
// AxisTransform converts the bottom axis to. "same" repeats the bottom axis; any other transform
// gets nice ticks of its own in the top unit, placed through the inverse conversion (unevenly
// for the reciprocal ones). A range that converts to nothing finite draws nothing at all. Labels
// that would meet are thinned; the category names a "same" axis repeats stand as the bottom ones.
#include <algorithm>
#include <cmath>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

struct TopTicks {
    std::vector<double> major;  // positions on the bottom scale
    std::vector<std::string> labels;
    std::vector<double> minor;
    std::vector<double> values;  // of the major ticks, in the top unit
};

std::optional<TopTicks> topTicks(AxisTransform transform, const ResolvedAxis& ax) {
    if (transform == AxisTransform::same) return TopTicks{ax.major, ax.labels, ax.minor, ax.major};
    const double a = forward(transform, ax.lo), b = forward(transform, ax.hi);
    const double lo = std::min(a, b), hi = std::max(a, b);
    if (!std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) return std::nullopt;
    const double step = AxisScale::niceStep(hi - lo, 5);
    TopTicks out;
    const std::vector<double> values = AxisScale::ticks(lo, hi, step);
    out.values = values;
    for (double u : values) {
        out.major.push_back(inverse(transform, u));
        out.labels.push_back(AxisScale::format(u, step));
    }
    for (double u : AxisScale::minorTicks(values, step, 1, lo, hi)) out.minor.push_back(inverse(transform, u));
    return out;
}

}  // namespace

void PlotRenderer::drawTopAxis(AxisTransform transform, const StyledText& title, const ResolvedAxis& ax,
                               const Mapper& mx, const Rect& plot, double tickLen, double gap, const Font& font,
                               DrawingContext& ctx, const TickLabelRow* names,
                               const std::vector<MeasuredText>* titleLines, double raise, double pageWidth,
                               double margin) const {
    const std::optional<TopTicks> ticks = topTicks(transform, ax);
    if (!ticks) return;
    // Like the bottom ticks: inward ones hang into the plot, outward ones stand above it.
    const double d = graph.xAxis.ticksInward ? 1 : -1;
    auto pageX = [&](double v) -> std::optional<double> {
        const std::optional<double> x = mx.map(v);
        if (!x || !withinFrame(*x, plot.minX(), plot.maxX())) return std::nullopt;
        return x;
    };

    // One tick, and one label, per device unit.
    DeviceSlots takenSlots(ctx.resolution());
    std::vector<bool> labelled(ticks->major.size(), false);
    ctx.saveGState();
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(1);
    for (std::size_t i = 0; i < ticks->major.size(); ++i) {
        const std::optional<double> x = pageX(ticks->major[i]);
        if (x && takenSlots.take(*x)) {
            labelled[i] = true;
            ctx.move({*x, plot.minY()});
            ctx.addLine({*x, plot.minY() + d * tickLen});
        }
    }
    for (double p : ticks->minor) {
        if (const std::optional<double> x = pageX(p); x && takenSlots.take(*x)) {
            ctx.move({*x, plot.minY()});
            ctx.addLine({*x, plot.minY() + d * tickLen * 0.55});
        }
    }
    ctx.strokePath();
    ctx.restoreGState();

    const double baseline = plot.minY() - (d < 0 ? tickLen : 0) - 0.6 * gap - raise;
    double tallest = 0;
    const std::size_t n = std::min(ticks->major.size(), ticks->labels.size());
    std::vector<std::optional<double>> xs(n);
    for (std::size_t i = 0; i < n; ++i)
        if (labelled[i]) xs[i] = pageX(ticks->major[i]);
    if (names && (names->stand != NameStand::level || !names->lines.empty())) {
        // The category names the bottom axis shows, standing as the layout made room for them.
        for (std::size_t i = 0; i < n; ++i) {
            if (!xs[i] || !names->thinning.shows(i)) continue;
            if (i < names->lines.size() && !names->lines[i].empty()) {
                drawNameLines(names->stand, names->lines[i], *xs[i], baseline, false, ctx);
                continue;
            }
            const StyledText label = attributed(ticks->labels[i], font, Color::black(), texts());
            const Size size = texts().size(label);
            const TickLabelFit::Placement at = TickLabelFit::place(names->stand, *xs[i], baseline, size, false);
            placeText(label, size, at.anchor, at.offset, ctx, at.angle);
        }
        tallest = names->depth;
    } else {
        std::vector<MeasuredText> labels(n);
        std::vector<std::optional<Rect>> boxes(n);
        for (std::size_t i = 0; i < n; ++i) {
            if (!xs[i]) continue;
            labels[i].text = attributed(ticks->labels[i], font, Color::black(), texts());
            labels[i].size = texts().size(labels[i].text);
            boxes[i] = Rect{*xs[i] - labels[i].size.width / 2, 0, labels[i].size.width, labels[i].size.height};
        }
        // Numbers that would meet are thinned as the bottom ones are; names stand as the bottom
        // ones do, thinned only where even upright they meet.
        const LabelThinning thinning =
            names ? names->thinning
                  : TickLabelFit::thinned(boxes, TickLabelFit::clearanceShare * font.size, ticks->values);
        for (std::size_t i = 0; i < n; ++i) {
            if (!xs[i] || !thinning.shows(i)) continue;
            placeText(labels[i].text, labels[i].size, {*xs[i], baseline}, {-0.5, -1}, ctx);
            tallest = std::max(tallest, labels[i].size.height);
        }
    }
    // The title as the layout set it across the page, or as it is.
    std::vector<MeasuredText> lines;
    if (titleLines)
        lines = *titleLines;
    else if (!title.empty())
        lines = {MeasuredText{title, texts().size(title)}};
    // Centred over the plot as far as the page allows, as the X title is under it: a plot pushed
    // to one side (a wide Y title) leaves the title less room on the other.
    double bottom = baseline - (tallest + gap);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        const double half = line->size.width / 2;
        const double x = std::isfinite(pageWidth) ? std::clamp(plot.midX(), margin + half,
                                                               std::max(margin + half, pageWidth - margin - half))
                                                  : plot.midX();
        placeText(line->text, line->size, {x, bottom}, {-0.5, -1}, ctx);
        bottom -= line->size.height;
    }
}

}  // namespace lumetrax

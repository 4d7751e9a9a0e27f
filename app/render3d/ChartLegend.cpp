// The legend of a polar or ternary chart: at a corner clear of the chart, else beside or below it.
#include "app/render3d/ChartLegend.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/graph/BarFootprints.hpp"
#include "app/render/graph/Legend.hpp"

namespace lumetrax::ChartLegend {

namespace {

// The largest share of the area's width or height a legend beside or below the chart may take.
constexpr double mostLegendShare = 0.5;

}  // namespace

std::optional<Rect> cornerBox(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area,
                              const Font& font, std::span<const PlotRenderer::CurvePoints> curves,
                              std::span<const Rect> labels) {
    const LegendPosition position = renderer.graph.legend.position;
    if (position == LegendPosition::custom) return std::nullopt;
    const PlotRenderer::LegendMetrics metrics =
        renderer.legendMetrics(plots, font, std::nullopt, renderer.legendRoomInside(area, font.size));
    if (plots.empty() || metrics.shown() == 0) return std::nullopt;
    if (position != LegendPosition::automatic) return renderer.legendBox(position, metrics.size, area, font.size);
    // As drawLegend chooses: the least covered corner, a later one winning only when lower.
    std::optional<std::pair<std::int64_t, Rect>> best;
    for (LegendPosition corner : PlotRenderer::legendCorners) {
        const Rect box = renderer.legendBox(corner, metrics.size, area, font.size);
        const std::int64_t score = PlotRenderer::occupancy(box, curves, labels);
        if (!best || score < best->first) best = std::pair{score, box};
    }
    return best->second;
}

Split split(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area, const Font& font,
            double gap, double leastExtent, const std::function<ChartFit(const Rect&)>& fit) {
    Split best{area, std::nullopt, 0, {}};
    double bestExtent = -1;
    // Beside the chart, at most a share of the width; below it, at most a share of the height.
    for (const bool beside : {true, false}) {
        const double flow = beside ? mostLegendShare * area.width : area.width;
        const PlotRenderer::LegendRoom room{flow, beside ? area.height : mostLegendShare * area.height, flow};
        const PlotRenderer::LegendMetrics metrics = renderer.legendMetrics(plots, font, flow, room);
        if (plots.empty() || metrics.shown() == 0) continue;
        const Size legend = metrics.size;
        Rect chart = beside ? Rect{area.x, area.y, area.width - legend.width - gap, area.height}
                            : Rect{area.x, area.y, area.width, area.height - legend.height - gap};
        if (!(chart.width > 0 && chart.height > 0)) continue;
        const ChartFit fitted = fit(chart);
        if (!(fitted.extent > bestExtent)) continue;
        bestExtent = fitted.extent;
        // The chart and the legend centred together on the area.
        Rect part;
        if (beside) {
            const double slack = std::max(0.0, chart.width - fitted.width);
            chart = {chart.x + slack / 2, chart.y, chart.width - slack, chart.height};
            part = {chart.maxX() + gap, area.y, legend.width, area.height};
        } else {
            const double slack = std::max(0.0, chart.height - fitted.height);
            chart = {chart.x, chart.y + slack / 2, chart.width, chart.height - slack};
            part = {area.x, chart.maxY() + gap, area.width, legend.height};
        }
        best = {chart, part, flow, room};
    }
    if (bestExtent < leastExtent) return {area, std::nullopt, 0, {}};
    return best;
}

Rect draw(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Split& split, const Font& font,
          DrawingContext& ctx) {
    if (!split.legend) return {};
    const Rect& part = *split.legend;
    const PlotRenderer::LegendMetrics metrics = renderer.legendMetrics(plots, font, split.flow, split.room);
    // drawLegend sets a legend above the rectangle it is given, centred on it, half the gap off.
    const double gap = 0;
    const double top = part.midY() - metrics.size.height / 2;
    const Rect over{part.midX() - split.flow / 2, top + metrics.size.height, split.flow, 0};
    const BarFootprints none;
    const BarFootprints* const each = &none;
    return renderer.drawLegendBeside(plots, over, font, ctx, {}, std::span<const BarFootprints* const>(&each, 1), true,
                                     gap, nullptr, split.room);
}

bool overlaps(const Rect& a, const Rect& b) {
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

bool meetsCircle(const Rect& box, Point centre, double radius) {
    const double x = std::clamp(centre.x, box.minX(), box.maxX()), y = std::clamp(centre.y, box.minY(), box.maxY());
    return std::hypot(x - centre.x, y - centre.y) < radius;
}

bool meetsTriangle(const Rect& box, Point a, Point b, Point c) {
    for (const Point p : {a, b, c})
        if (box.contains(p)) return true;
    const std::array<std::pair<Point, Point>, 3> edges{std::pair{a, b}, std::pair{b, c}, std::pair{c, a}};
    for (const auto& [from, to] : edges)
        if (PlotRenderer::segmentIntersects(from, to, box)) return true;
    // A box inside the triangle meets no edge: its centre lies on the inner side of all three.
    const Point m{box.midX(), box.midY()};
    auto side = [&](Point p, Point q) { return (q.x - p.x) * (m.y - p.y) - (q.y - p.y) * (m.x - p.x); };
    const double s1 = side(a, b), s2 = side(b, c), s3 = side(c, a);
    return (s1 > 0 && s2 > 0 && s3 > 0) || (s1 < 0 && s2 < 0 && s3 < 0);
}

}  // namespace lumetrax::ChartLegend

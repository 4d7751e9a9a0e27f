// The legend of a polar or ternary chart: at a corner clear of the chart, else beside or below it.
#include "app/render/graph/furniture/ChartLegend.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/graph/furniture/Legend.hpp"
#include "app/render/graph/renderer/BarFootprints.hpp"

namespace lumetrax::ChartLegend {

namespace {

// The shares of the area's width or height a legend beside or below the chart may take, the
// largest first: a smaller one where the chart would keep too little beside the larger.
constexpr std::array<double, 5> legendShares{0.5, 0.4, 0.3, 0.22, 0.15};

}  // namespace

std::optional<Rect> cornerBox(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area,
                              const Font& font, double largest, std::span<const PlotRenderer::CurvePoints> curves,
                              std::span<const Rect> labels) {
    const LegendPosition position = renderer.graph.legend.position;
    if (position == LegendPosition::custom) return std::nullopt;
    const PlotRenderer::LegendMetrics metrics =
        renderer.legendMetrics(plots, font, std::nullopt, renderer.legendRoomInside(area, font.size), largest);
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
            double largest, double gap, TextPlacer::ChartShape shape, const Rect& labels, double leastSide,
            double leastSideSmaller) {
    // Beside the chart, a part `besideWidth` wide; below it, one `belowHeight` high, its rows
    // flowed across the width: the side that leaves the chart the larger, and its side.
    auto measured = [&](double besideWidth, double belowHeight, double most, double gap, bool countOnTheLine) {
        Split best{area, std::nullopt, 0, {}, most};
        double bestSide = -1;
        for (const TextPlacer::LegendSide side : {TextPlacer::LegendSide::right, TextPlacer::LegendSide::below}) {
            const bool beside = side == TextPlacer::LegendSide::right;
            const double flow = beside ? besideWidth : area.width;
            if (!(flow > 0) || !(beside || belowHeight > 0)) continue;
            PlotRenderer::LegendRoom room{flow, beside ? area.height : belowHeight, flow, countOnTheLine};
            PlotRenderer::LegendMetrics metrics = renderer.legendMetrics(plots, font, flow, room, most);
            if (countOnTheLine && !beside && metrics.shown() == 0 && plots.size() > 1) {
                // One line holds the count after an entry only with names shortened for it.
                const Font at = resized(font, std::min(font.size, most));
                const double count = renderer.texts()
                                         .size(PlotRenderer::attributed(renderer.legendMoreText(plots.size() - 1), at,
                                                                        Color::black(), renderer.texts()))
                                         .width;
                room.entryWidth = flow - count - 1.8 * at.size;
                metrics = renderer.legendMetrics(plots, font, flow, room, most);
            }
            if (plots.empty() || metrics.shown() == 0) continue;
            const TextPlacer::ChartPlace place = TextPlacer::chartBeside(area, shape, metrics.size, labels, gap, 0);
            if (place.side != side) continue;
            const double chartSide = shape == TextPlacer::ChartShape::triangle
                                         ? place.chart.width
                                         : std::min(place.chart.width, place.chart.height);
            if (!(chartSide > bestSide)) continue;
            bestSide = chartSide;
            const Rect part{place.chart.x - labels.x, place.chart.y - labels.y,
                            place.chart.width + labels.x + labels.width, place.chart.height + labels.y + labels.height};
            best = {part, place.legend, flow, room, most};
        }
        return std::pair{best, bestSide};
    };
    // Where the chart would keep less than its least side, the legend takes a smaller share, its
    // names shortened further or fewer of its entries shown (a chart on a small page keeping
    // `leastSideSmaller` before a legend shortened for it).
    for (const double share : legendShares)
        if (auto [best, side] = measured(share * area.width, share * area.height, largest, gap, false);
            side >= (share == legendShares.front() ? leastSide : std::max(leastSide, leastSideSmaller)))
            return best;
    // Where none does, the legend takes all the room the chart leaves at that side, beside it or
    // below it, a room of one line holding the count of the entries left out after those it
    // shows: at its size, fewer entries and shorter names; where that shows none, smaller, down
    // to the floor of its entries. Its own margin keeps it off the labels' room then. It is left
    // out only where not one entry fits so.
    // A chart whose own room is smaller than that keeps what it has.
    const Rect alone = TextPlacer::chartBeside(area, shape, {}, labels, 0, 0).chart;
    const double keep =
        std::min(std::max(leastSide, leastSideSmaller),
                 shape == TextPlacer::ChartShape::triangle ? alone.width : std::min(alone.width, alone.height));
    const double keepHigh = shape == TextPlacer::ChartShape::triangle ? keep * std::sqrt(3.0) / 2 : keep;
    const double besideWidth = area.width - labels.x - labels.width - keep;
    const double belowHeight = area.height - labels.y - labels.height - keepHigh;
    const double floor = renderer.labelFloorSize(font);
    const double held = std::min(font.size, largest);
    for (int step = 0;; ++step) {
        const double most = std::max(std::min(floor, held), held * (1 - 0.1 * step));
        auto [best, side] = measured(besideWidth, belowHeight, most, 0, true);
        if (side >= keep * (1 - 1e-9)) return best;
        if (most <= std::min(floor, held)) break;
    }
    return {area, std::nullopt, 0, {}, largest};
}

double entrySize(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const std::optional<Split>& split,
                 const Rect& area, const Font& font, double largest) {
    if (plots.empty() || (split && !split->legend)) return INFINITY;
    const PlotRenderer::LegendMetrics metrics =
        split ? renderer.legendMetrics(plots, font, split->flow, split->room, std::min(largest, split->most))
              : renderer.legendMetrics(plots, font, std::nullopt, renderer.legendRoomInside(area, font.size), largest);
    return metrics.shown() > 0 ? metrics.fontSize : INFINITY;
}

Rect draw(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Split& split, const Font& font,
          double largest, DrawingContext& ctx) {
    if (!split.legend) return {};
    const Rect& part = *split.legend;
    largest = std::min(largest, split.most);
    const PlotRenderer::LegendMetrics metrics = renderer.legendMetrics(plots, font, split.flow, split.room, largest);
    // drawLegend sets a legend above the rectangle it is given, centred on it, half the gap off.
    const double gap = 0;
    const double top = part.midY() - metrics.size.height / 2;
    const Rect over{part.midX() - split.flow / 2, top + metrics.size.height, split.flow, 0};
    const BarFootprints none;
    const BarFootprints* const each = &none;
    return renderer.drawLegendBeside(plots, over, font, ctx, {}, std::span<const BarFootprints* const>(&each, 1), true,
                                     gap, nullptr, split.room, INFINITY, {}, largest);
}

Rect drawAtCorner(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area, const Font& font,
                  double largest, DrawingContext& ctx, std::span<const PlotRenderer::CurvePoints> curves,
                  std::span<const Rect> labels, double gap, double pageWidth) {
    // The labels count against a corner as bars do.
    const BarFootprints footprints(labels);
    const BarFootprints* const each = &footprints;
    return renderer.drawLegendBeside(plots, area, font, ctx, curves, std::span<const BarFootprints* const>(&each, 1),
                                     false, gap, nullptr, std::nullopt, pageWidth, {}, largest);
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

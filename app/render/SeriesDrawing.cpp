// The series phase of a graph page: every prepared plot drawn by its kind in prepared order,
// its error bars and masked points under its own marks, and its page points recorded in the hit
// map. Lines, line-and-symbol, scatter with value labels, columns, areas (to the baseline or to a
// lower curve), sticks, energy levels and bubbles are drawn here; heat maps, boxes and violins
// are handed to their drawers. On a screen, polylines denser than its pixel grid are thinned
// first, and bars and bubbles that others bury are left out; exports draw every point.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_map>

#include "app/render/BarCover.hpp"
#include "app/render/BubbleCover.hpp"
#include "app/render/PassMemo.hpp"
#include "app/render/PlotRendererPass.hpp"
#include "app/render/PolylineReduction.hpp"
#include "app/render/ScreenOutput.hpp"
#include "app/render/ValueLabels.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

using Mapper = PlotRenderer::Mapper;

// The ring around a masked point: the system red.
constexpr Color maskRed{1.0, 0x3B / 255.0, 0x30 / 255.0, 1.0};

// Fewer bubbles than this are all drawn, whatever the output.
constexpr std::size_t fewestBubblesLeftOut = 2000;

// Adds a polyline, thinned first when it is denser than the screen can show.
void addPolyline(DrawingContext& ctx, const std::vector<Point>& points, double resolution,
                 std::vector<Point>& scratch) {
    if (PolylineReduction::reduce(points, resolution, scratch))
        ctx.addLines(scratch);
    else
        ctx.addLines(points);
}

// Adds the curve of a plot whose axes have no break: its runs are the stretches of consecutive
// data rows among the page points (a row that is missing or cannot be mapped ends a run), which
// is what lineRuns gives on such axes, without mapping every value a second time.
void addUnbrokenCurve(DrawingContext& ctx, const PlotRenderer::PagePoints& page, double resolution,
                      std::vector<Point>& scratch, std::vector<Point>& piece) {
    const std::vector<Point>& points = page.points;
    const std::size_t n = std::min(points.size(), page.indices.size());
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && page.indices[end] == page.indices[end - 1] + 1) ++end;
        if (end - begin > 1) {
            if (begin == 0 && end == points.size()) {
                addPolyline(ctx, points, resolution, scratch);
            } else {
                piece.assign(points.begin() + static_cast<std::ptrdiff_t>(begin),
                             points.begin() + static_cast<std::ptrdiff_t>(end));
                addPolyline(ctx, piece, resolution, scratch);
            }
        }
        begin = end;
    }
}

// The points of a series that map on both axes, in order.
std::vector<Point> mapped(const Series& s, const Mapper& mx, const Mapper& my) {
    std::vector<Point> points;
    const std::size_t n = std::min(s.x.size(), s.y.size());
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> u = mx.map(s.x[i]);
        if (!u) continue;
        const std::optional<double> v = my.map(s.y[i]);
        if (!v) continue;
        points.push_back({*u, *v});
    }
    return points;
}

// Indices 0 … n−1 ordered by a key, equal keys keeping their order.
template <typename Less>
std::vector<std::size_t> stableOrder(std::size_t n, Less less) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), less);
    return order;
}

// The points' indices by ascending x, equal x keeping their order; empty for points already in
// x order, which then need no list of their own.
std::vector<std::size_t> byX(const std::vector<Point>& points) {
    const bool sorted =
        std::is_sorted(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.x < b.x; });
    if (sorted) return {};
    return stableOrder(points.size(), [&](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
}

bool masksPoints(PlotKind kind) {
    switch (kind) {
        case PlotKind::line:
        case PlotKind::scatter:
        case PlotKind::lineSymbol:
        case PlotKind::column:
        case PlotKind::area:
        case PlotKind::stick:
        case PlotKind::step:
        case PlotKind::bubble:
            return true;
        default:
            return false;
    }
}

}  // namespace

void PlotRenderer::drawSeries(Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    const Mapper& mx = l.maps[0];
    const Rect& plotRect = l.plot;
    const double resolution = thinningGrid(ctx);
    std::vector<Point> scratch, piece;

    for (const Prepared& p : pass.prepared) {
        const PlotSpec& spec = p.spec;
        const Series& s = p.series;
        const Mapper& my = yMapper(spec, l.maps);
        const Color color = Color::fromRGBA(spec.color);
        PassMemo* const pageMemo = depth == 0 ? memo : nullptr;
        PagePoints page = PagePoints::of(s, mx, my, pageMemo);
        const std::vector<Point>& points = page.points;
        // The indices die with this plot: their memory goes back for the next pass.
        struct IndicesBack {
            PassMemo* memo;
            std::vector<std::size_t>& indices;
            ~IndicesBack() {
                if (memo) memo->indices.push_back(std::move(indices));
            }
        } indicesBack{pageMemo, page.indices};

        // The curve enters the hit map whatever is drawn, also with no point at all.
        auto record = [&] { pass.hitMap.curves.push_back({spec.id, std::move(page.points)}); };
        if (points.empty()) {
            record();
            continue;
        }

        // Error bars and masked rings lie under the plot's own marks.
        const PlotKind kind = spec.kind;
        if (kind != PlotKind::column && kind != PlotKind::stackedColumn && kind != PlotKind::heatmap &&
            kind != PlotKind::box)
            drawErrorBars(p, page, plotRect, mx, my, 0, ctx);
        if (masksPoints(kind)) drawMaskedRings(spec, mx, my, ctx);

        switch (kind) {
            case PlotKind::line:
            case PlotKind::lineSymbol: {
                ctx.saveGState();
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineJoin(LineJoin::round);
                ctx.setLineCap(LineCap::round);
                applyDash(spec.lineStyle, spec.lineWidth, ctx);
                if (!mx.breakRange && !my.breakRange) {
                    addUnbrokenCurve(ctx, page, resolution, scratch, piece);
                } else {
                    for (const std::vector<Point>& run : lineRuns(s.x, s.y, mx, my))
                        if (run.size() > 1) addPolyline(ctx, run, resolution, scratch);
                }
                ctx.strokePath();
                ctx.restoreGState();
                if (kind == PlotKind::lineSymbol) drawSymbols(spec, points, color, ctx);
                break;
            }
            case PlotKind::scatter:
                if (spec.pointLabels.value_or(false))
                    drawValueLabels(p, page, plotRect, std::abs(pass.axes.x.hi - pass.axes.x.lo), l.tickFont, ctx);
                else
                    drawSymbols(spec, points, color, ctx);
                break;
            case PlotKind::column:
            case PlotKind::stackedColumn: {
                auto found = l.bars.find(spec.id);
                const BarGroup* group = found == l.bars.end() ? nullptr : &found->second;
                const double fillAlpha = spec.color.a * 0.85, outline = 0.5;
                ctx.saveGState();
                if (group) {
                    auto draw = [&](const Rect& bar) {
                        ctx.setFillColor(color.withAlpha(fillAlpha));
                        ctx.fill(bar);
                        ctx.setStrokeColor(Color::black());
                        ctx.setLineWidth(outline);
                        ctx.stroke(bar);
                    };
                    // On a screen, what later bars of a dense plot cover is left out.
                    const std::optional<std::vector<BarCover::Shown>> shown =
                        std::isfinite(resolution) ? BarCover::shown(group->rects, resolution, fillAlpha, outline)
                                                  : std::nullopt;
                    if (shown) {
                        for (const BarCover::Shown& bar : *shown) draw(bar.rect);
                    } else {
                        for (const Rect& bar : group->rects) draw(bar);
                    }
                }
                ctx.restoreGState();
                drawErrorBars(p, page, plotRect, mx, my, group ? group->offset : 0, ctx);
                break;
            }
            case PlotKind::area: {
                const std::vector<std::vector<Point>> runs = lineRuns(s.x, s.y, mx, my);
                const double base = baselineY(my, plotRect);
                ctx.saveGState();
                ctx.setFillColor(color.withAlpha(spec.resolvedFillOpacity()));
                if (p.lower) {
                    // Between the plot's curve and the lower one, as one polygon.
                    std::vector<Point> upper = mapped(s, mx, my), lower = mapped(*p.lower, mx, my);
                    if (upper.size() >= 2 && lower.size() >= 2) {
                        std::vector<Point> polygon;
                        if (PolylineReduction::reduce(upper, resolution, scratch)) upper.swap(scratch);
                        if (PolylineReduction::reduce(lower, resolution, scratch)) lower.swap(scratch);
                        polygon.reserve(upper.size() + lower.size());
                        polygon.insert(polygon.end(), upper.begin(), upper.end());
                        polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
                        ctx.addLines(polygon);
                        ctx.drawPath(PathDrawingMode::fill);
                    }
                } else {
                    for (const std::vector<Point>& run : runs) {
                        if (run.size() < 2) continue;
                        const std::vector<Point>* edge = &run;
                        if (PolylineReduction::reduce(run, resolution, scratch)) edge = &scratch;
                        std::vector<Point> polygon;
                        polygon.reserve(edge->size() + 2);
                        polygon.push_back({edge->front().x, base});
                        polygon.insert(polygon.end(), edge->begin(), edge->end());
                        polygon.push_back({edge->back().x, base});
                        ctx.addLines(polygon);
                        ctx.drawPath(PathDrawingMode::fill);
                    }
                }
                // The outline follows the plot's own curve only.
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineJoin(LineJoin::round);
                applyDash(spec.lineStyle, spec.lineWidth, ctx);
                for (const std::vector<Point>& run : runs)
                    if (run.size() > 1) addPolyline(ctx, run, resolution, scratch);
                ctx.strokePath();
                ctx.restoreGState();
                break;
            }
            case PlotKind::stick: {
                const double base = baselineY(my, plotRect);
                ctx.saveGState();
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineCap(LineCap::butt);
                for (const Point& at : points) {
                    ctx.move({at.x, base});
                    ctx.addLine(at);
                }
                ctx.strokePath();
                ctx.restoreGState();
                break;
            }
            case PlotKind::step:
                drawLevels(spec, points, plotRect, color, ctx);
                break;
            case PlotKind::heatmap:
                if (p.heat) drawHeatmap(*p.heat, spec, mx, my, ctx);
                break;
            case PlotKind::box:
            case PlotKind::violin:
                if (p.boxes) drawBoxes(*p.boxes, spec, color, mx, my, plotRect, ctx);
                break;
            case PlotKind::bubble:
                drawBubbles(p, page, plotRect, color, ctx);
                break;
            default:
                break;
        }
        record();
    }
}

void PlotRenderer::drawMaskedRings(const PlotSpec& spec, const Mapper& mx, const Mapper& my,
                                   DrawingContext& ctx) const {
    const std::optional<Column> column = project->column(spec.worksheetID, spec.yColumnID);
    if (!column || !column->masked || column->masked->empty()) return;
    Series masked = project->series(spec.worksheetID, spec.xColumnID, spec.yColumnID, std::nullopt, std::nullopt, true);
    // Shifted as the plot's own points are.
    if (spec.offsetY != 0)
        for (double& y : masked.y) y += spec.offsetY;
    if (spec.offsetX && *spec.offsetX != 0)
        for (double& x : masked.x) x += *spec.offsetX;
    ctx.saveGState();
    ctx.setStrokeColor(maskRed);
    ctx.setLineWidth(1);
    const double r = std::max(2.5, 0.6 * spec.symbolSize);
    Path::Builder rings;
    const std::size_t n = std::min(masked.x.size(), masked.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> u = mx.map(masked.x[i]);
        const std::optional<double> v = my.map(masked.y[i]);
        if (u && v) rings.addEllipse({*u - r, *v - r, 2 * r, 2 * r});
    }
    ctx.addPath(rings.build());
    ctx.strokePath();
    ctx.restoreGState();
}

void PlotRenderer::drawValueLabels(const Prepared& plot, const PagePoints& page, const Rect& plotRect, double xSpan,
                                   const Font& tickFont, DrawingContext& ctx) const {
    const PlotSpec& spec = plot.spec;
    const Color color = Color::fromRGBA(spec.color);
    const double sign = spec.labelsBelow.value_or(false) ? 1 : -1;
    const int d = ValueLabels::decimals(xSpan);
    Font font = tickFont;
    font.size *= 0.8;
    const double markerShift = 0.9 * spec.symbolSize + 1.5;
    const double offset = markerShift * 2 + 1;
    const TextService& service = texts();

    const std::vector<Point>& points = page.points;
    if (points.empty()) return;
    const std::vector<std::size_t> order = byX(points);
    auto nth = [&](std::size_t j) { return order.empty() ? j : order[j]; };
    auto text = [&](std::size_t k) { return CFormat::f(plot.series.x[page.indices[k]], d); };
    StyledText first = attributed(text(nth(0)), font, color, service);
    const Size firstSize = service.size(first);

    if (points.size() <= ValueLabels::stackingLimit(plotRect, firstSize)) {
        std::vector<StyledText> labels;
        std::vector<ValueLabels::Label> boxes;
        labels.reserve(points.size());
        boxes.reserve(points.size());
        labels.push_back(std::move(first));
        boxes.push_back({points[nth(0)], firstSize});
        for (std::size_t j = 1; j < points.size(); ++j) {
            labels.push_back(attributed(text(nth(j)), font, color, service));
            boxes.push_back({points[nth(j)], service.size(labels.back())});
        }
        const std::vector<double> ys = ValueLabels::place(boxes, sign, offset);

        for (std::size_t j = 0; j < points.size(); ++j) {
            const Point at = points[nth(j)];
            // The marker moves off the data point towards its label.
            drawSymbol(spec, {at.x, at.y + sign * markerShift}, color, ctx);
            const Size size = boxes[j].size;
            ctx.saveGState();
            ctx.translateBy(at.x, ys[j]);
            ctx.drawText(labels[j], {-size.width / 2, sign > 0 ? 0 : -size.height});
            ctx.restoreGState();
        }
        return;
    }

    // More labels than the plot can show: every marker, in the order of the data as without
    // labels, then only the labels that find a free place, on top. Labels of one text share one
    // measurement; the decimals follow the axis span, so a plot has a few thousand distinct texts
    // at most, whatever its number of points.
    drawSymbols(spec, points, color, ctx, {0, sign * markerShift});

    ValueLabels::Crowd crowd(plotRect, firstSize, sign, offset);
    const Rect visible = plotRect.insetBy(-1, -1);
    std::unordered_map<std::string, Size> measured;
    for (std::size_t j = 0; j < points.size(); ++j) {
        if (crowd.full()) break;
        const std::size_t k = nth(j);
        const Point at = points[k];
        if (!visible.contains(at) || !crowd.mayFit(at)) continue;
        std::string label = text(k);
        auto found = measured.find(label);
        std::optional<StyledText> styled;
        if (found == measured.end()) {
            styled = attributed(label, font, color, service);
            found = measured.emplace(std::move(label), service.size(*styled)).first;
        }
        const Size size = found->second;
        const std::optional<double> y = crowd.place({at, size});
        if (!y) continue;
        if (!styled) styled = attributed(found->first, font, color, service);
        ctx.saveGState();
        ctx.translateBy(at.x, *y);
        ctx.drawText(*styled, {-size.width / 2, sign > 0 ? 0 : -size.height});
        ctx.restoreGState();
    }
}

void PlotRenderer::drawLevels(const PlotSpec& spec, const std::vector<Point>& points, const Rect& plotRect,
                              const Color& color, DrawingContext& ctx) {
    const std::vector<std::size_t> order =
        stableOrder(points.size(), [&](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
    // Levels take 60 % of the closest spacing on the page; spacings of half a point or less do
    // not count.
    double w = 0.2 * plotRect.width;
    for (std::size_t k = 1; k < order.size(); ++k) {
        const double delta = points[order[k]].x - points[order[k - 1]].x;
        if (delta > 0.5 && delta < w) w = delta;
    }
    const double half = 0.3 * w;
    ctx.saveGState();
    ctx.setStrokeColor(color);
    ctx.setLineCap(LineCap::butt);
    ctx.setLineWidth(1.8 * spec.lineWidth);
    for (std::size_t k : order) {
        ctx.move({points[k].x - half, points[k].y});
        ctx.addLine({points[k].x + half, points[k].y});
    }
    ctx.strokePath();
    if (order.size() >= 2) {
        ctx.setLineWidth(std::max(0.5, 0.7 * spec.lineWidth));
        ctx.setLineDash(0, {3, 2});
        for (std::size_t k = 1; k < order.size(); ++k) {
            const Point a = points[order[k - 1]], b = points[order[k]];
            ctx.move({a.x + half, a.y});
            ctx.addLine({b.x - half, b.y});
        }
        ctx.strokePath();
    }
    ctx.restoreGState();
}

void PlotRenderer::drawBubbles(const Prepared& plot, const PagePoints& page, const Rect& plotRect, const Color& color,
                               DrawingContext& ctx) {
    const std::vector<double> none;
    const std::vector<double>& sizes = plot.sizes ? *plot.sizes : none;
    double m = 1;
    if (!sizes.empty()) m = *std::max_element(sizes.begin(), sizes.end());
    const double largest = std::max(m, 1e-300);
    const std::size_t n = page.points.size();
    std::vector<double> size(n, 0);
    for (std::size_t k = 0; k < n; ++k)
        if (page.indices[k] < sizes.size()) size[k] = sizes[page.indices[k]];
    // The largest first, so that small bubbles stay visible on top; equal sizes in their order
    // (sorted as pairs with the index, which keeps memory access in order for long lists).
    std::vector<std::pair<double, std::size_t>> keyed(n);
    for (std::size_t k = 0; k < n; ++k) keyed[k] = {-size[k], k};
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) order[k] = keyed[k].second;
    constexpr double fillAlpha = 0.45, lineWidth = 0.6;
    auto diameter = [&](std::size_t k) {
        return std::max(1.5, 4 * plot.spec.symbolSize * std::sqrt(size[k] / largest));
    };

    // On a screen, bubbles buried under enough others are left out (drawn inside the plot's clip,
    // a point wider than the plot).
    std::vector<bool> leftOut;
    const double grid = thinningGrid(ctx);
    if (std::isfinite(grid) && n >= fewestBubblesLeftOut) {
        std::vector<Point> centres(n);
        std::vector<double> diameters(n);
        for (std::size_t j = 0; j < n; ++j) centres[j] = page.points[order[j]], diameters[j] = diameter(order[j]);
        leftOut = BubbleCover::leftOut(centres, diameters, plotRect.insetBy(-1, -1), grid, fillAlpha, lineWidth);
    }

    ctx.saveGState();
    ctx.setLineWidth(lineWidth);
    auto draw = [&](Point at, double d) {
        ctx.setFillColor(color.withAlpha(fillAlpha));
        ctx.setStrokeColor(color);
        ctx.addPath(Path::circle(at, d));
        ctx.drawPath(PathDrawingMode::fillStroke);
    };
    if (leftOut.empty()) {
        for (std::size_t k : order) draw(page.points[k], diameter(k));
    } else {
        // The bubbles kept are stamped, those of one size together: their diameters and centres
        // rounded to a quarter of a device pixel, so that a few stamps serve each size. The
        // order of sizes stays; within one colour the order of painting does not show.
        const double quarter = 4 * grid;
        std::vector<std::pair<double, std::vector<Point>>> sizes;
        for (std::size_t j = 0; j < n; ++j) {
            if (leftOut[j]) continue;
            const std::size_t k = order[j];
            const double d = std::round(diameter(k) * quarter) / quarter;
            if (sizes.empty() || sizes.back().first != d) sizes.push_back({d, {}});
            const Point p = page.points[k];
            sizes.back().second.push_back({std::round(p.x * quarter) / quarter, std::round(p.y * quarter) / quarter});
        }
        for (const auto& [d, centres] : sizes) {
            if (ctx.drawMarks(Path::circle({0, 0}, d), centres, PathDrawingMode::fillStroke, color.withAlpha(fillAlpha), color,
                              lineWidth))
                continue;
            for (const Point& at : centres) draw(at, d);
        }
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

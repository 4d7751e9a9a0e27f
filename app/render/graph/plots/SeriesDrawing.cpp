// The series phase of a graph page: every prepared plot drawn by its kind in prepared order,
// its error bars and masked points under its own marks, and its page points recorded in the hit
// map. Lines, line-and-symbol, scatter with value labels, columns, areas (to the baseline or to a
// lower curve), sticks, energy levels and bubbles are drawn here; heat maps, boxes and violins
// are handed to their drawers. On a screen, polylines denser than its pixel grid are thinned
// first, segments that retraced data draw again are left out, and bars and bubbles that others
// bury are left out; exports draw every point, but for what no printer shows (VectorThinning).
// Areas take the fill's road (AreaFill), column bars the bar's (BarRoad).
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/base/VectorThinning.hpp"
#include "app/render/dense/bar/BarRoad.hpp"
#include "app/render/dense/fill/AreaFill.hpp"
#include "app/render/dense/mark/MarkRoad.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "app/render/graph/plots/ValueLabels.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

using Mapper = PlotRenderer::Mapper;

// The ring around a masked point: the system red.
constexpr Color maskRed{1.0, 0x3B / 255.0, 0x30 / 255.0, 1.0};

// The bubbles' drawing order: the largest first, equal sizes in their order. Long lists of
// non-negative sizes are sorted by their bits (the order of comparing, faster), eleven at a time:
// a pass is skipped where all sizes share those bits, and the places move as 32-bit numbers, the
// fewest bytes each pass reads and writes.
std::vector<std::size_t> bubbleDrawingOrder(std::span<const double> size) {
    const std::size_t n = size.size();
    std::vector<std::size_t> order(n);
    bool byBits = n >= (1U << 16) && n < (1ULL << 32);
    for (std::size_t k = 0; k < n && byBits; ++k) {
        StopCheck::at(k, StopCheck::values);
        byBits = size[k] >= 0;
    }
    if (!byBits) {
        std::vector<std::pair<double, std::size_t>> keyed(n);
        for (std::size_t k = 0; k < n; ++k) keyed[k] = {-size[k], k};
        std::size_t compared = 0;
        std::sort(keyed.begin(), keyed.end(), StopCheck::checked(std::less<>(), compared));
        for (std::size_t k = 0; k < n; ++k) order[k] = keyed[k].second;
        return order;
    }
    constexpr int digitBits = 11, digits = (64 + digitBits - 1) / digitBits;
    constexpr std::size_t buckets = std::size_t{1} << digitBits;
    // The bits inverted put the largest first; a stable pass per digit keeps equal sizes in order.
    std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>> keys(n), keysAside(n);
    std::vector<std::uint32_t, HugePageAllocator<std::uint32_t>> at(n), atAside(n);
    std::vector<std::uint32_t> counts(digits * buckets, 0);
    for (std::size_t k = 0; k < n; ++k) {
        StopCheck::at(k, StopCheck::values);
        const std::uint64_t key = ~std::bit_cast<std::uint64_t>(size[k] + 0.0);
        keys[k] = key;
        for (int d = 0; d < digits; ++d) ++counts[d * buckets + ((key >> (digitBits * d)) & (buckets - 1))];
    }
    std::array<int, digits> sorting{};
    int passes = 0;
    for (int d = 0; d < digits; ++d) {
        const auto first = counts.begin() + d * buckets;
        if (std::find(first, first + buckets, static_cast<std::uint32_t>(n)) == first + buckets) sorting[passes++] = d;
    }
    if (passes == 0) {
        std::iota(order.begin(), order.end(), std::size_t{0});
        return order;
    }
    for (int p = 0; p < passes; ++p) {
        std::uint32_t* count = counts.data() + sorting[p] * buckets;
        std::uint32_t start = 0;
        for (std::size_t b = 0; b < buckets; ++b) start += std::exchange(count[b], start);
        const int shift = digitBits * sorting[p];
        const bool first = p == 0, last = p + 1 == passes;
        for (std::size_t k = 0; k < n; ++k) {
            StopCheck::at(k, StopCheck::values);
            const std::uint64_t key = keys[k];
            const std::uint32_t to = count[(key >> shift) & (buckets - 1)]++;
            const std::uint32_t from = first ? static_cast<std::uint32_t>(k) : at[k];
            if (last)
                order[to] = from;
            else
                keysAside[to] = key, atAside[to] = from;
        }
        std::swap(keys, keysAside), std::swap(at, atAside);
    }
    return order;
}

// Hands each run of a curve of more than one point to `visit`. On axes without a break they are
// the stretches of consecutive data rows among the page points (a row that is missing or cannot be
// mapped ends a run), which is what lineRuns gives on such axes, without mapping every value a
// second time.
template <class Visit>
void forEachRun(const PlotRenderer::PagePoints& page, const Series& s, const Mapper& mx, const Mapper& my,
                const Visit& visit) {
    if (mx.breakRange || my.breakRange) {
        for (const std::vector<Point>& run : PlotRenderer::lineRuns(s.x, s.y, mx, my))
            if (run.size() > 1) visit(std::span<const Point>(run));
        return;
    }
    const std::span<const Point> points = page.points;
    const std::size_t n = std::min(points.size(), page.indices.size());
    std::size_t begin = 0;
    while (begin < n) {
        std::size_t end = begin + 1;
        while (end < n && page.indices[end] == page.indices[end - 1] + 1) ++end;
        if (end - begin > 1) visit(points.subspan(begin, end - begin));
        begin = end;
    }
}

// Column bars are filled at this share of their plot's opacity and outlined this wide.
constexpr double barFillShare = 0.85;
constexpr double barOutline = 0.5;

// Indices 0 … n−1 ordered by a key, equal keys keeping their order.
template <typename Less>
std::vector<std::size_t> stableOrder(std::size_t n, Less less) {
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::size_t compared = 0;
    std::stable_sort(order.begin(), order.end(), StopCheck::checked(less, compared));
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
    // The series phase is clipped to the plot grown by a point: nothing beyond is seen. Nor is
    // anything beyond the page (a panel's frame, which clips it): a plot that reaches past a
    // panel too small for it is cut where the panel ends. (A plot wholly beyond its page, whose
    // texts take all of it, and a pass given no page size, as tests lay one out by hand, are cut
    // at the plot alone.)
    Rect window = plotRect.insetBy(-2, -2);
    if (pass.size.width > 0 && pass.size.height > 0) {
        const Rect page = Rect{0, 0, pass.size.width, pass.size.height}.insetBy(-2, -2);
        const double left = std::max(window.minX(), page.minX()), top = std::max(window.minY(), page.minY());
        const double right = std::min(window.maxX(), page.maxX()), bottom = std::min(window.maxY(), page.maxY());
        if (right > left && bottom > top) window = {left, top, right - left, bottom - top};
    }

    // The column plots' bars, handed to their road all at once: it may work on several together.
    std::vector<BarRoad::Plot> barPlots;
    std::map<Uuid, std::size_t> barPlotOf;
    for (const Prepared& p : pass.prepared) {
        if (p.spec.kind != PlotKind::column && p.spec.kind != PlotKind::stackedColumn) continue;
        const auto found = l.bars.find(p.spec.id);
        if (found == l.bars.end()) continue;
        barPlotOf.emplace(p.spec.id, barPlots.size());
        const Color fill = Color::fromRGBA(p.spec.color).withAlpha(p.spec.color.a * barFillShare);
        barPlots.push_back({found->second.rects, fill, Color::black(), barOutline});
    }
    BarRoad barRoad(ctx, window, barPlots);

    for (const Prepared& p : pass.prepared) {
        TaskControl::check();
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
        if (masksPoints(kind)) drawMaskedRings(spec, mx, my, window, ctx);

        switch (kind) {
            case PlotKind::line:
            case PlotKind::lineSymbol: {
                ctx.saveGState();
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineJoin(LineJoin::round);
                ctx.setLineCap(LineCap::round);
                const CurveStroke::Pen pen{spec.lineWidth, LineCap::round, LineJoin::round,
                                           dashLengths(spec.lineStyle, spec.lineWidth)};
                ctx.setLineDash(0, pen.dash);
                CurveStroke curve(ctx, pen, LineCap::round, {window});
                forEachRun(page, s, mx, my, [&](std::span<const Point> run) { curve.add(run); });
                curve.stroke(ctx, color);
                ctx.restoreGState();
                if (kind == PlotKind::lineSymbol) drawSymbols(spec, points, color, ctx, {0, 0}, window);
                break;
            }
            case PlotKind::scatter:
                if (spec.pointLabels.value_or(false))
                    drawValueLabels(p, page, plotRect, std::abs(pass.axes.x.hi - pass.axes.x.lo), l.tickFont, ctx);
                else
                    drawSymbols(spec, points, color, ctx, {0, 0}, window);
                break;
            case PlotKind::column:
            case PlotKind::stackedColumn: {
                auto found = l.bars.find(spec.id);
                const BarGroup* group = found == l.bars.end() ? nullptr : &found->second;
                ctx.saveGState();
                if (const auto k = barPlotOf.find(spec.id); k != barPlotOf.end()) barRoad.draw(ctx, k->second);
                ctx.restoreGState();
                drawErrorBars(p, page, plotRect, mx, my, group ? group->offset : 0, ctx);
                break;
            }
            case PlotKind::area: {
                const std::vector<std::vector<Point>> runs = lineRuns(s.x, s.y, mx, my);
                const double base = baselineY(my, plotRect);
                const std::vector<double> outlineDash = dashLengths(spec.lineStyle, spec.lineWidth);
                ctx.saveGState();
                // The series' clip is the plot grown by a point.
                AreaFill area(ctx, color.withAlpha(spec.resolvedFillOpacity()), window, plotRect.insetBy(-1, -1));
                if (p.lower) {
                    // Between the plot's curve (its page points) and the lower one, as one polygon.
                    area.band(ctx, points, PagePoints::of(*p.lower, mx, my).points);
                } else {
                    for (const std::vector<Point>& run : runs) area.underCurve(ctx, run, base);
                }
                // The outline follows the plot's own curve only. Its cap is the one in force; square,
                // the widest, stands for it.
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineJoin(LineJoin::round);
                const CurveStroke::Pen pen{spec.lineWidth, LineCap::square, LineJoin::round, outlineDash};
                applyDash(spec.lineStyle, spec.lineWidth, ctx);
                // Butt ends but for applyDash's round ones of dots; its runs come back along the
                // same rows again and again.
                CurveStroke outline(ctx, pen, spec.lineStyle == LineStyle::dash ? LineCap::butt : LineCap::round,
                                    {.window = window, .retraced = true});
                for (const std::vector<Point>& run : runs)
                    if (run.size() > 1) outline.add(run);
                outline.stroke(ctx, color);
                ctx.restoreGState();
                break;
            }
            case PlotKind::stick: {
                const double base = baselineY(my, plotRect);
                ctx.saveGState();
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineCap(LineCap::butt);
                CurveStroke::sticks(ctx, points, base, spec.lineWidth, window);
                ctx.restoreGState();
                break;
            }
            case PlotKind::step:
                drawLevels(spec, points, plotRect, color, ctx, window);
                break;
            case PlotKind::heatmap:
                if (p.heat) drawHeatmap(*p.heat, spec, mx, my, ctx);
                break;
            case PlotKind::box:
            case PlotKind::violin:
                if (p.boxes) drawBoxes(*p.boxes, spec, color, mx, my, plotRect, ctx, pass.marks);
                break;
            case PlotKind::bubble:
            {
                // Bubbles 4 · symbolSize · √(size / largest) across, at least 1.5, the largest first.
                const std::vector<double> none;
                const std::vector<double>& sizes = p.sizes ? *p.sizes : none;
                const double largest = std::max(sizes.empty() ? 1 : *std::max_element(sizes.begin(), sizes.end()), 1e-300);
                const std::size_t n = std::min(page.points.size(), page.indices.size());
                std::vector<double, HugePageAllocator<double>> size(n), across(n);
                for (std::size_t k = 0; k < n; ++k) {
                    StopCheck::at(k, StopCheck::values);
                    size[k] = page.indices[k] < sizes.size() ? sizes[page.indices[k]] : 0.0;
                    across[k] = std::max(1.5, 4 * spec.symbolSize * std::sqrt(size[k] / largest));
                }
                MarkRoad::bubbles(ctx, std::span(page.points).first(n), across,
                                  [&] { return bubbleDrawingOrder(size); }, color, plotRect);
            }
                break;
            default:
                break;
        }
        record();
    }
}

void PlotRenderer::drawMaskedRings(const PlotSpec& spec, const Mapper& mx, const Mapper& my, const Rect& window,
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
    std::vector<Point> at;
    const std::size_t n = std::min(masked.x.size(), masked.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> u = mx.map(masked.x[i]);
        const std::optional<double> v = my.map(masked.y[i]);
        if (u && v) at.push_back({*u, *v});
    }
    // The rings that stay outside the window are left out.
    MarkRoad::cut(at, ctx, window, r + 0.5);
    Path::Builder rings;
    for (const Point& p : at) rings.addEllipse({p.x - r, p.y - r, 2 * r, 2 * r});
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
    drawSymbols(spec, points, color, ctx, {0, sign * markerShift}, plotRect.insetBy(-2, -2));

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
                              const Color& color, DrawingContext& ctx, const Rect& window) {
    // The points by x, equal x keeping their order: sorted as (x, index) pairs, which a long
    // list sorts far sooner than indices compared through the points. Long lists here and below
    // are made in room on huge pages: fresh small pages cost more to fault in than filling them.
    auto ordered = reservedForFilling<std::pair<double, std::size_t>>(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) ordered.push_back({points[k].x, k});
    auto byFirst = [](const auto& a, const auto& b) { return a.first < b.first; };
    if (!std::is_sorted(ordered.begin(), ordered.end(), byFirst)) {
        std::size_t compared = 0;
        std::stable_sort(ordered.begin(), ordered.end(), StopCheck::checked(byFirst, compared));
    }
    auto at = [&](std::size_t k) { return points[ordered[k].second]; };
    // Levels take 60 % of the closest spacing on the page; spacings of half a point or less do
    // not count.
    double w = 0.2 * plotRect.width;
    for (std::size_t k = 1; k < ordered.size(); ++k) {
        const double delta = ordered[k].first - ordered[k - 1].first;
        if (delta > 0.5 && delta < w) w = delta;
    }
    const double half = 0.3 * w;
    const double connectorWidth = std::max(0.5, 0.7 * spec.lineWidth);
    const std::vector<double> dash{3, 2};
    CurveStroke::steps(
        ctx, ordered.size(), [&](std::size_t k) { return at(k); }, half, 1.8 * spec.lineWidth, connectorWidth, dash,
        color, window);
}

}  // namespace lumetrax

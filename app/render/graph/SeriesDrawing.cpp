// The series phase of a graph page: every prepared plot drawn by its kind in prepared order,
// its error bars and masked points under its own marks, and its page points recorded in the hit
// map. Lines, line-and-symbol, scatter with value labels, columns, areas (to the baseline or to a
// lower curve), sticks, energy levels and bubbles are drawn here; heat maps, boxes and violins
// are handed to their drawers. On a screen, polylines denser than its pixel grid are thinned
// first, segments that retraced data draw again are left out, and bars and bubbles that others
// bury are left out; exports draw every point, but for what no printer shows (VectorThinning;
// dense bars as the printer's columns show them, PrinterBars; area fills whose outline turns back
// as the printer's dots show them, DenseFill).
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
#include "app/render/dense/bar/BarCover.hpp"
#include "app/render/dense/bar/PrinterBars.hpp"
#include "app/render/dense/fill/ColumnFill.hpp"
#include "app/render/dense/fill/DenseFill.hpp"
#include "app/render/dense/mark/MarkRoad.hpp"
#include "app/render/dense/stroke/ConnectorBands.hpp"
#include "app/render/dense/stroke/ConnectorCover.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "app/render/dense/stroke/RetracedSegments.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "app/render/graph/PassMemo.hpp"
#include "app/render/graph/PlotRendererPass.hpp"
#include "app/render/graph/ValueLabels.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax {

namespace {

using Mapper = PlotRenderer::Mapper;

// The ring around a masked point: the system red.
constexpr Color maskRed{1.0, 0x3B / 255.0, 0x30 / 255.0, 1.0};

// The bubbles' drawing order: the largest first, equal sizes in their order. Long lists of
// non-negative sizes are sorted by their bits a byte at a time (the order of comparing, faster).
std::vector<std::size_t> bubbleDrawingOrder(std::span<const double> size) {
    using Scratch = std::vector<std::uint64_t, HugePageAllocator<std::uint64_t>>;
    const std::size_t n = size.size();
    Scratch keys(n), keysAside(n);
    bool byBits = n >= (1U << 16) && n < (1ULL << 32);
    for (std::size_t k = 0; k < n; ++k) {
        byBits = byBits && size[k] >= 0;
        keys[k] = ~std::bit_cast<std::uint64_t>(size[k] + 0.0);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    if (!byBits) {
        std::vector<std::pair<double, std::size_t>> keyed(n);
        for (std::size_t k = 0; k < n; ++k) keyed[k] = {-size[k], k};
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t k = 0; k < n; ++k) order[k] = keyed[k].second;
        return order;
    }
    // The bits inverted put the largest first; a stable pass per byte keeps equal sizes in order.
    std::vector<std::size_t> orderAside(n);
    std::vector<std::array<std::uint32_t, 256>> counts(8, std::array<std::uint32_t, 256>{});
    for (const std::uint64_t key : keys)
        for (int b = 0; b < 8; ++b) ++counts[static_cast<std::size_t>(b)][(key >> (8 * b)) & 0xff];
    for (int b = 0; b < 8; ++b) {
        std::array<std::uint32_t, 256>& count = counts[static_cast<std::size_t>(b)];
        if (std::find(count.begin(), count.end(), static_cast<std::uint32_t>(n)) != count.end()) continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count) start += std::exchange(c, start);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t to = count[(keys[k] >> (8 * b)) & 0xff]++;
            keysAside[to] = keys[k], orderAside[to] = order[k];
        }
        keys.swap(keysAside), order.swap(orderAside);
    }
    return order;
}

// Where an output cuts the levels and connectors of a step plot before it thins them (WindowClip):
// the window grown by what the stroke reaches past its path, and the period of its dashes (0 for
// a solid line).
struct Cut {
    Rect area;
    double period = 0;
};

// The length after which a dash pattern repeats (an odd count of lengths goes round twice).
double dashPeriod(const std::vector<double>& dash) {
    double sum = 0;
    for (double d : dash) sum += d;
    return dash.size() % 2 == 1 ? 2 * sum : sum;
}

// The cut of a curve stroked `width` wide with `dash` through `window`, where the output cuts to
// it; none elsewhere.
std::optional<Cut> cutFor(const DrawingContext& ctx, const Rect& window, double width,
                          const std::vector<double>& dash) {
    if (!cutsSeriesToWindow(ctx)) return std::nullopt;
    // Round, square and butt caps and round joins reach no further than the width.
    const double reach = (std::isfinite(width) ? std::abs(width) : 0) + 0.5;
    return Cut{window.insetBy(-reach, -reach), dashPeriod(dash)};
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

// Whether bars at `perUnit` device pixels per unit are on average no more than a few pixels
// across their narrower side, as segments of stacks thinner than a pixel are: composited, each
// costs a few lines of pixels, less than looking for the later bars that cover it.
bool barsThinOnTheGrid(const std::vector<Rect>& bars, double perUnit) {
    double lines = 0;
    for (const Rect& bar : bars) lines += std::min(std::abs(bar.width), std::abs(bar.height));
    return lines * perUnit <= 4 * static_cast<double>(bars.size());
}

// The tips of sticks standing on `base`, cut on a grid of `columnsPerUnit` columns per unit (a
// bitmap's pixels, or the printer's grid) to those that make each column's extent: the leftmost and rightmost, and the
// ones reaching highest and lowest (the base counts as a stick's other end). Sticks of one column lie within a pixel of
// each other, so the kept ones cover the others but for a sliver of anti-aliasing; all lie in one path, which paints
// their overlaps once, so leaving some out keeps a translucent colour as it was. Returns false, leaving `out` as it
// was, where no column holds more than four sticks; tips beyond the window (what can be seen) are kept as they are,
// or, given `within` (where the sticks are cut), only those that lie across it, and heights are compared as cut there:
// the sticks of a column that all reach past its edge are one.
bool thinSticks(const std::vector<Point>& tips, double base, double columnsPerUnit, const Rect& window,
                std::vector<Point>& out, const Rect* within = nullptr) {
    if (!std::isfinite(columnsPerUnit) || !(columnsPerUnit > 0) || tips.size() <= 4) return false;
    const double left = window.minX();
    const double width = std::ceil(std::abs(window.width) * columnsPerUnit) + 1;
    if (!(width >= 1 && width < 1e7)) return false;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Column {
        std::size_t count = 0, first = none, last = none, top = none, bottom = none;
    };
    std::vector<Column> columns(static_cast<std::size_t>(width));
    std::vector<std::size_t> outside;
    bool crowded = false;
    const double low = within ? within->minY() : -INFINITY, high = within ? within->maxY() : INFINITY;
    auto height = [&](double y) { return std::isfinite(y) ? std::clamp(y, low, high) : y; };
    const double foot = height(base);
    for (std::size_t k = 0; k < tips.size(); ++k) {
        const Point p = tips[k];
        const double c = std::floor((p.x - left) * columnsPerUnit);
        if (!(c >= 0 && c < width)) {
            if (!within || (p.x >= within->minX() && p.x <= within->maxX())) outside.push_back(k);
            continue;
        }
        Column& column = columns[static_cast<std::size_t>(c)];
        if (column.count++ == 0) {
            column.first = column.last = column.top = column.bottom = k;
            continue;
        }
        crowded = crowded || column.count > 4;
        if (p.x < tips[column.first].x) column.first = k;
        if (p.x >= tips[column.last].x) column.last = k;
        const double y = height(p.y);
        if (std::min(y, foot) < std::min(height(tips[column.top].y), foot)) column.top = k;
        if (std::max(y, foot) > std::max(height(tips[column.bottom].y), foot)) column.bottom = k;
    }
    if (!crowded) return false;
    out.clear();
    for (const Column& column : columns) {
        if (column.count == 0) continue;
        std::size_t kept[4] = {column.first, column.top, column.bottom, column.last};
        std::sort(std::begin(kept), std::end(kept));
        for (std::size_t i = 0; i < 4; ++i)
            if (i == 0 || kept[i] != kept[i - 1]) out.push_back(tips[kept[i]]);
    }
    for (std::size_t k : outside) out.push_back(tips[k]);
    return true;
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
    // The series phase is clipped to the plot grown by a point: nothing beyond is seen.
    const Rect window = plotRect.insetBy(-2, -2);
    std::vector<Point> scratch;

    // Bars are cut at the window grown by what their outline reaches, like every series, where the
    // output cuts series: beyond it they are no part of the picture, and the far end of a bar
    // that runs out of the window is its row's value.
    std::map<Uuid, std::vector<Rect>> cutBars;
    if (cutsSeriesToWindow(ctx)) {
        const double reach = barOutline + 0.5;
        for (const auto& [id, group] : l.bars)
            if (std::vector<Rect> cut; WindowClip::rects(group.rects, window.insetBy(-reach, -reach), cut))
                cutBars.emplace(id, std::move(cut));
    }
    auto barsOf = [&](const Uuid& id, const BarGroup& group) -> const std::vector<Rect>& {
        const auto cut = cutBars.find(id);
        return cut == cutBars.end() ? group.rects : cut->second;
    };

    // What later bars cover of each dense plot of wide bars is worked out for all such plots at
    // once before any is drawn (each search itself on a few threads): the stacks of one X column
    // would otherwise wait for one another.
    std::map<Uuid, std::optional<std::vector<BarCover::Shown>>> covered;
    if (std::isfinite(resolution)) {
        std::vector<std::pair<const PlotSpec*, const std::vector<Rect>*>> wide;
        for (const Prepared& p : pass.prepared) {
            if (p.spec.kind != PlotKind::column && p.spec.kind != PlotKind::stackedColumn) continue;
            auto found = l.bars.find(p.spec.id);
            if (found == l.bars.end()) continue;
            const std::vector<Rect>& bars = barsOf(p.spec.id, found->second);
            if (bars.size() < BarCover::fewestBars || barsThinOnTheGrid(bars, resolution)) continue;
            wide.emplace_back(&p.spec, &bars);
        }
        std::vector<std::optional<std::vector<BarCover::Shown>>> shown(wide.size());
        onThreads(std::max<std::size_t>(wide.size(), 1), [&](std::size_t k) {
            if (k < wide.size())
                shown[k] =
                    BarCover::shown(*wide[k].second, resolution, wide[k].first->color.a * barFillShare, barOutline);
        });
        for (std::size_t k = 0; k < wide.size(); ++k) covered[wide[k].first->id] = std::move(shown[k]);
    }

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
                const StrokeCover::Pen pen{spec.lineWidth, LineCap::round, LineJoin::round,
                                           dashLengths(spec.lineStyle, spec.lineWidth)};
                ctx.setLineDash(0, pen.dash);
                CurveStroke curve(ctx, pen, LineCap::round, window, true);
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
                const double fillAlpha = spec.color.a * barFillShare, outline = barOutline;
                ctx.saveGState();
                if (group) {
                    const std::vector<Rect>& plotBars = barsOf(spec.id, *group);
                    const bool dense = std::isfinite(resolution) && plotBars.size() >= BarCover::fewestBars;
                    auto draw = [&](const Rect& bar) {
                        ctx.setFillColor(color.withAlpha(fillAlpha));
                        ctx.fill(bar);
                        // On a bitmap, the outline of a dense plot's bar no wider or taller than
                        // the outline (mitred corners) covers just the bar grown by half its
                        // width: filled so, it rasterises alike at half the cost of a stroke.
                        if (dense && std::min(std::abs(bar.width), std::abs(bar.height)) <= outline) {
                            ctx.setFillColor(Color::black());
                            ctx.fill(bar.insetBy(-outline / 2, -outline / 2));
                            return;
                        }
                        ctx.setStrokeColor(Color::black());
                        ctx.setLineWidth(outline);
                        ctx.stroke(bar);
                    };
                    // On a bitmap, the bars of a dense plot are composited from what each covers
                    // of each pixel where the output can; bars wider and taller than a few pixels
                    // only after what later bars cover is left out of them.
                    const Color fill = color.withAlpha(fillAlpha);
                    auto early = covered.find(spec.id);
                    const bool composited = dense && early == covered.end() &&
                                            barsThinOnTheGrid(plotBars, resolution) &&
                                            ctx.drawBars(plotBars, fill, Color::black(), outline);
                    // On vector output, bars far denser than the printer's grid are written as
                    // what that grid shows of them: a few fills of many rectangles.
                    const double printer =
                        composited || std::isfinite(resolution) || plotBars.size() < BarCover::fewestBars
                            ? resolution
                            : vectorThinningGrid(ctx);
                    std::optional<std::vector<PrinterBars::Paint>> printed;
                    if (std::isfinite(printer) && !std::isfinite(resolution))
                        printed = PrinterBars::flatten(plotBars, fill, Color::black(), outline, printer, window);
                    if (printed) {
                        for (const PrinterBars::Paint& paint : *printed) {
                            Path::Builder rects;
                            for (const Rect& r : paint.rects) rects.addRect(r);
                            ctx.setFillColor(paint.color);
                            ctx.addPath(rects.build());
                            ctx.drawPath(PathDrawingMode::fill);
                        }
                    } else if (!composited) {
                        const std::optional<std::vector<BarCover::Shown>> shown =
                            early != covered.end()      ? std::move(early->second)
                            : std::isfinite(resolution) ? BarCover::shown(plotBars, resolution, fillAlpha, outline)
                                                        : std::nullopt;
                        std::vector<Rect> kept;
                        if (shown) {
                            kept.reserve(shown->size());
                            for (const BarCover::Shown& bar : *shown) kept.push_back(bar.rect);
                        }
                        const std::vector<Rect>& bars = shown ? kept : plotBars;
                        if (!dense || !ctx.drawBars(bars, fill, Color::black(), outline))
                            for (const Rect& bar : bars) draw(bar);
                    }
                }
                ctx.restoreGState();
                drawErrorBars(p, page, plotRect, mx, my, group ? group->offset : 0, ctx);
                break;
            }
            case PlotKind::area: {
                const std::vector<std::vector<Point>> runs = lineRuns(s.x, s.y, mx, my);
                const double base = baselineY(my, plotRect);
                // A vector export thins the curve to the printer's grid: the fill's edge, and the
                // outline (a dashed one keeping its dashes).
                const double edgeGrid = std::isfinite(resolution) ? resolution : vectorThinningGrid(ctx);
                const std::vector<double> outlineDash = dashLengths(spec.lineStyle, spec.lineWidth);
                ctx.saveGState();
                ctx.setFillColor(color.withAlpha(spec.resolvedFillOpacity()));
                // The fill is cut to the window first (its anti-aliased cut edges lie outside the
                // clip), and so is the outline, at the window grown by what its stroke reaches.
                const bool cuts = cutsSeriesToWindow(ctx);
                std::vector<Point> cutFill;
                // A polygon of very many edges (a curve crossing the plot again and again) is filled
                // from what it covers of the output's grid, sampled finer than its cells: a
                // bitmap's pixels, or the printer's dots on vector output.
                auto fill = [&](std::vector<Point>& polygon) {
                    if (cuts && WindowClip::polygon(polygon, window.insetBy(-1, -1), cutFill)) {
                        if (cutFill.size() < 3) return;
                        // A bitmap shows nothing beyond the window, cut or not: where the cut does not
                        // make the polygon smaller (rows in random order, whose edges nearly all
                        // cross the window, gain an edge along its side for each), the uncut one
                        // fills the same pixels for less.
                        if (!std::isfinite(resolution) || cutFill.size() < polygon.size()) polygon.swap(cutFill);
                    }
                    if (std::isfinite(edgeGrid)) {
                        const DenseFill::Grid grid = std::isfinite(resolution)
                                                         ? DenseFill::pixels(resolution)
                                                         : DenseFill::printerDots(edgeGrid, polygon.size());
                        const bool sampled = DenseFill::fill(polygon, grid, window, [&](const Path& region) {
                            ctx.addPath(region);
                            ctx.drawPath(PathDrawingMode::fill);
                        });
                        if (sampled) return;
                    }
                    ctx.addLines(polygon);
                    ctx.drawPath(PathDrawingMode::fill);
                };
                if (p.lower) {
                    // Between the plot's curve (its page points) and the lower one, as one polygon.
                    const std::vector<Point> lower = PagePoints::of(*p.lower, mx, my).points;
                    if (points.size() >= 2 && lower.size() >= 2) {
                        // Rows in X order (or reversed) make a band that every vertical line crosses
                        // twice: it is filled from what lies between its curves in each column of
                        // the output's grid, however densely they run. Followed within the series'
                        // clip, its edges there fall where the clip cuts the polygon.
                        const bool byColumns =
                            std::isfinite(edgeGrid) &&
                            ColumnFill::fill(
                                points, lower, edgeGrid,
                                std::isfinite(resolution) ? ColumnFill::Cells::pixels : ColumnFill::Cells::printerDots,
                                plotRect.insetBy(-1, -1), [&](const Path& region) {
                                    ctx.addPath(region);
                                    ctx.drawPath(PathDrawingMode::fill);
                                });
                        if (!byColumns) {
                            // Only the upper edge is thinned: the outline covers it. The lower one
                            // shows as the fill's own edge, whose anti-aliasing thinning would change.
                            const std::vector<Point>& upper =
                                PolylineReduction::reduce(points, edgeGrid, scratch) ? scratch : points;
                            std::vector<Point> polygon;
                            polygon.reserve(upper.size() + lower.size());
                            polygon.insert(polygon.end(), upper.begin(), upper.end());
                            polygon.insert(polygon.end(), lower.rbegin(), lower.rend());
                            fill(polygon);
                        }
                    }
                } else {
                    for (const std::vector<Point>& run : runs) {
                        if (run.size() < 2) continue;
                        const std::vector<Point>* edge = &run;
                        if (PolylineReduction::reduce(run, edgeGrid, scratch)) edge = &scratch;
                        std::vector<Point> polygon;
                        polygon.reserve(edge->size() + 2);
                        polygon.push_back({edge->front().x, base});
                        polygon.insert(polygon.end(), edge->begin(), edge->end());
                        polygon.push_back({edge->back().x, base});
                        fill(polygon);
                    }
                }
                // The outline follows the plot's own curve only. Its cap is the one in force; square,
                // the widest, stands for it.
                ctx.setStrokeColor(color);
                ctx.setLineWidth(spec.lineWidth);
                ctx.setLineJoin(LineJoin::round);
                const StrokeCover::Pen pen{spec.lineWidth, LineCap::square, LineJoin::round, outlineDash};
                applyDash(spec.lineStyle, spec.lineWidth, ctx);
                // Butt ends but for applyDash's round ones of dots.
                CurveStroke outline(ctx, pen, spec.lineStyle == LineStyle::dash ? LineCap::butt : LineCap::round,
                                    window, true);
                outline.mayRetrace();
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
                // On a bitmap, the sticks sharing a pixel column come as the few that reach its
                // extent; they are stroked as one path, so what the others overlap is painted once.
                // Vector output cuts them so per column of the printer's grid.
                const double stickGrid = std::isfinite(resolution) ? resolution : vectorThinningGrid(ctx);
                // Thinned first (those of a column reach its extent just as well once cut), the
                // sticks that stay outside the window are left out and the others cut where they
                // cross its edge, grown by what their butt ends reach: at both ends, the baseline
                // lying beyond it as well where Y is zoomed.
                const bool cuts = cutsSeriesToWindow(ctx);
                const double reach = (std::isfinite(spec.lineWidth) ? std::abs(spec.lineWidth) : 0) + 0.5;
                const Rect area = window.insetBy(-reach, -reach);
                const std::vector<Point>& drawn =
                    thinSticks(points, base, stickGrid, window, scratch, cuts ? &area : nullptr) ? scratch : points;
                for (const Point& at : drawn) {
                    Point foot{at.x, base}, tip = at;
                    if (cuts && !WindowClip::segment(foot, tip, area, foot, tip)) continue;
                    ctx.move(foot);
                    ctx.addLine(tip);
                }
                ctx.strokePath();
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

namespace {

// Energy levels, horizontal bars (left end, right end) in order of x, thinned on a bitmap of
// `cellsPerUnit` rows per unit: the bars whose heights share a pixel row and that overlap one
// another along x, one after the next, come as one bar across all of them at their lowest and one
// at their highest height. Those cover what the bars did but for less than a
// pixel up or down where the row's bars differ in height, which anti-aliasing blurs anyway; all
// lie in one path, so what overlaps is painted once, translucent or not. Returns false, leaving
// `out` as it was, where that leaves more than half the bars: then they are drawn as they are.
// Bars beyond the window (what can be seen) are kept as they are.
bool thinLevels(std::span<const std::array<Point, 2>> levels, double cellsPerUnit, const Rect& window,
                std::vector<std::array<Point, 2>>& out) {
    const std::size_t count = levels.size();
    if (count < 16 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    const double top = window.minY();
    const double rows = std::ceil(std::abs(window.height) * cellsPerUnit) + 1;
    if (!(rows >= 1 && rows < 1e7)) return false;
    struct Run {
        double lo = 0, hi = -1, low = 0, high = 0;
        std::size_t bars = 0;
    };
    std::vector<Run> runs(static_cast<std::size_t>(rows));
    std::vector<std::array<Point, 2>> kept;
    auto close = [&kept](const Run& run) {
        if (run.bars == 0) return;
        kept.push_back({Point{run.lo, run.low}, Point{run.hi, run.low}});
        if (run.high != run.low) kept.push_back({Point{run.lo, run.high}, Point{run.hi, run.high}});
    };
    for (const std::array<Point, 2>& level : levels) {
        const double left = level[0].x, right = level[1].x, y = level[0].y;
        const double row = std::floor((y - top) * cellsPerUnit);
        if (!(row >= 0 && row < rows)) {
            kept.push_back(level);
            continue;
        }
        Run& run = runs[static_cast<std::size_t>(row)];
        if (run.bars > 0 && left <= run.hi) {
            run.hi = std::max(run.hi, right);
            run.low = std::min(run.low, y);
            run.high = std::max(run.high, y);
            ++run.bars;
            continue;
        }
        close(run);
        run = {left, right, y, y, 1};
    }
    for (const Run& run : runs) close(run);
    if (kept.size() * 2 > count) return false;
    out = std::move(kept);
    return true;
}

// The device pixels of a bitmap that opaque strokes paint whole, for asking whether a later
// stroke of the same opaque colour could change any pixel: where every pixel it touches is whole
// already, it paints them over with what they hold.
class WholePixels {
public:
    WholePixels(const Rect& window, double cellsPerUnit)
        : left_(window.minX()),
          top_(window.minY()),
          perUnit_(cellsPerUnit),
          columns_(static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.width) * cellsPerUnit))),
          rows_(static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.height) * cellsPerUnit))),
          whole_(static_cast<std::size_t>(columns_ * rows_), 0) {}

    // Whether the grid is of a size worth making.
    static bool fits(const Rect& window, double cellsPerUnit) {
        const double cells =
            std::ceil(std::abs(window.width) * cellsPerUnit) * std::ceil(std::abs(window.height) * cellsPerUnit);
        return cells >= 1 && cells <= 1 << 24;
    }

    // A horizontal bar from x0 to x1 at y, `half` to either side.
    void bar(double x0, double x1, double y, double half) {
        const auto [i0, i1] = inside(x0, x1, columns_, left_);
        const auto [j0, j1] = inside(y - half, y + half, rows_, top_);
        for (std::ptrdiff_t j = j0; j <= j1; ++j)
            for (std::ptrdiff_t i = i0; i <= i1; ++i) whole_[static_cast<std::size_t>(j * columns_ + i)] = 1;
    }

    // Counts of pixels not whole over boxes from the corner: made once every bar is in.
    void finish() {
        sums_.assign(static_cast<std::size_t>((columns_ + 1) * (rows_ + 1)), 0);
        for (std::ptrdiff_t j = 0; j < rows_; ++j) {
            std::uint32_t row = 0;
            for (std::ptrdiff_t i = 0; i < columns_; ++i) {
                row += whole_[static_cast<std::size_t>(j * columns_ + i)] ? 0 : 1;
                sum(i + 1, j + 1) = sum(i + 1, j) + row;
            }
        }
    }

    // Whether every pixel that the stroke of a → b, `half` to either side, can touch is whole or
    // beyond the window: nothing beyond it is seen, so a connector reaching out past the plot's
    // edge (the levels at either end of a dense plot are wider than the points are apart) is
    // judged by what it paints inside.
    bool covers(Point a, Point b, double half) const {
        // In pixels, with a pixel more for what anti-aliasing reaches.
        const double ax = (a.x - left_) * perUnit_, ay = (a.y - top_) * perUnit_;
        const double bx = (b.x - left_) * perUnit_, by = (b.y - top_) * perUnit_;
        // A pixel is touched where the stroke meets its square: within the half width across x,
        // and within it over the segment's slant along y.
        const double slope = bx != ax ? (by - ay) / (bx - ax) : 0;
        const double across = half * perUnit_;
        const double reach = bx != ax ? across * std::sqrt(1 + slope * slope) : across;
        const double x0 = std::min(ax, bx) - across, x1 = std::max(ax, bx) + across;
        const double y0 = std::min(ay, by) - across - (bx != ax ? reach : 0),
                     y1 = std::max(ay, by) + across + (bx != ax ? reach : 0);
        if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return false;
        const double columns = static_cast<double>(columns_), rows = static_cast<double>(rows_);
        const double lastColumn = columns - 1, lastRow = rows - 1;
        if (x1 < 0 || y1 < 0 || x0 >= columns || y0 >= rows) return true;
        auto row = [lastRow](double y) { return static_cast<std::ptrdiff_t>(std::clamp(y, 0.0, lastRow)); };
        const auto i0 = static_cast<std::ptrdiff_t>(std::max(x0, 0.0)),
                   i1 = static_cast<std::ptrdiff_t>(std::min(x1, lastColumn));
        if (none(i0, i1, row(y0), row(y1))) return true;
        // Column by column: the heights the segment takes over the column, widened by the reach.
        for (std::ptrdiff_t i = i0; i <= i1; ++i) {
            double lo = y0, hi = y1;
            if (bx != ax) {
                const double from = std::clamp(static_cast<double>(i) - across, std::min(ax, bx), std::max(ax, bx));
                const double to = std::clamp(static_cast<double>(i + 1) + across, std::min(ax, bx), std::max(ax, bx));
                const double ya = ay + (from - ax) * slope, yb = ay + (to - ax) * slope;
                lo = std::min(ya, yb) - reach, hi = std::max(ya, yb) + reach;
            }
            if (hi < 0 || lo >= rows) continue;
            if (!none(i, i, row(lo), row(hi))) return false;
        }
        return true;
    }

private:
    // The cells lying wholly within [lo, hi] along an axis of `count` cells from `origin`.
    std::pair<std::ptrdiff_t, std::ptrdiff_t> inside(double lo, double hi, std::ptrdiff_t count, double origin) const {
        const double a = std::max(std::ceil((lo - origin) * perUnit_), 0.0);
        const double b = std::min(std::floor((hi - origin) * perUnit_) - 1, static_cast<double>(count - 1));
        if (!(a <= b)) return {0, -1};
        return {static_cast<std::ptrdiff_t>(a), static_cast<std::ptrdiff_t>(b)};
    }
    std::uint32_t& sum(std::ptrdiff_t i, std::ptrdiff_t j) {
        return sums_[static_cast<std::size_t>(j * (columns_ + 1) + i)];
    }
    std::uint32_t sum(std::ptrdiff_t i, std::ptrdiff_t j) const {
        return sums_[static_cast<std::size_t>(j * (columns_ + 1) + i)];
    }
    // Whether the pixels [i0, i1] × [j0, j1] are all whole.
    bool none(std::ptrdiff_t i0, std::ptrdiff_t i1, std::ptrdiff_t j0, std::ptrdiff_t j1) const {
        return sum(i1 + 1, j1 + 1) + sum(i0, j0) == sum(i0, j1 + 1) + sum(i1 + 1, j0);
    }

    double left_, top_, perUnit_;
    std::ptrdiff_t columns_, rows_;
    std::vector<char> whole_;
    std::vector<std::uint32_t> sums_;
};

}  // namespace

void PlotRenderer::drawLevels(const PlotSpec& spec, const std::vector<Point>& points, const Rect& plotRect,
                              const Color& color, DrawingContext& ctx, const Rect& window) {
    // The points by x, equal x keeping their order: sorted as (x, index) pairs, which a long
    // list sorts far sooner than indices compared through the points. Long lists here and below
    // are made in room on huge pages: fresh small pages cost more to fault in than filling them.
    auto ordered = reservedForFilling<std::pair<double, std::size_t>>(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) ordered.push_back({points[k].x, k});
    if (!std::is_sorted(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; }))
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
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
    const double resolution = thinningGrid(ctx);
    // Vector output thins on the printer's grid, a bitmap on its pixels.
    const double grid = std::isfinite(resolution) ? resolution : vectorThinningGrid(ctx);
    // Where the output cuts series at the window, the levels and connectors are cut as the other
    // kinds' strokes are: those that stay outside are left out, the others end where they leave
    // it (a connector starting a whole number of dash periods before it enters, so that its
    // dashes fall where they did). A zoomed view then costs what it shows on every output, and no
    // file holds what it hides.
    const std::optional<Cut> levelCut = cutFor(ctx, window, 1.8 * spec.lineWidth, {});
    const std::optional<Cut> connectorCut = cutFor(ctx, window, connectorWidth, dash);
    auto levels = reservedForFilling<std::array<Point, 2>>(ordered.size());
    for (std::size_t k = 0; k < ordered.size(); ++k) {
        StopCheck::at(k, StopCheck::values);
        const Point p = at(k);
        Point a{p.x - half, p.y}, b{p.x + half, p.y};
        if (!levelCut || WindowClip::segment(a, b, levelCut->area, a, b)) levels.push_back({a, b});
    }
    // On a bitmap, connectors that others paint over are left out (they have no joins).
    auto draw = [&](const StrokeCover::Pen& pen, std::span<const std::array<Point, 2>> lines) {
        if (std::isfinite(resolution)) {
            StrokeCover::Polylines all;
            all.points.reserve(2 * lines.size());
            all.starts.reserve(lines.size());
            for (const std::array<Point, 2>& line : lines) all.add(line);
            if (RetracedSegments::addReduced(ctx, all, pen, color, resolution, window)) return;
        }
        for (const std::array<Point, 2>& line : lines) {
            ctx.move(line[0]);
            ctx.addLine(line[1]);
        }
    };
    ctx.saveGState();
    ctx.setStrokeColor(color);
    ctx.setLineCap(LineCap::butt);
    ctx.setLineWidth(1.8 * spec.lineWidth);
    std::vector<std::array<Point, 2>> bars;
    // Where the colour is opaque, a connector lying on pixels the levels paint whole is left out:
    // it would paint them over with the same colour.
    std::optional<WholePixels> whole;
    if (thinLevels(levels, grid, window, bars)) {
        if (color.a >= 1 && WholePixels::fits(window, resolution)) whole.emplace(window, resolution);
        for (const std::array<Point, 2>& bar : bars) {
            ctx.move(bar[0]);
            ctx.addLine(bar[1]);
            if (whole) whole->bar(bar[0].x, bar[1].x, bar[0].y, 0.9 * spec.lineWidth);
        }
        if (whole) whole->finish();
    } else {
        // On a bitmap, a level repeating one drawn already (rows retraced) is left out.
        StrokeCover::Polylines all, fewer;
        if (std::isfinite(resolution)) {
            all.points.reserve(2 * levels.size());
            all.starts.reserve(levels.size());
            for (const std::array<Point, 2>& level : levels) all.add(level);
        }
        if (RetracedSegments::reduce(all, resolution, false, fewer)) {
            for (std::size_t k = 0; k < fewer.size(); ++k) {
                const std::span<const Point> line = fewer[k];
                ctx.move(line.front());
                for (std::size_t i = 1; i < line.size(); ++i) ctx.addLine(line[i]);
            }
        } else {
            for (const std::array<Point, 2>& level : levels) {
                ctx.move(level[0]);
                ctx.addLine(level[1]);
            }
        }
    }
    ctx.strokePath();
    // Made once the levels' room is given back: on a dense page each list takes tens of megabytes.
    std::vector<std::array<Point, 2>>().swap(levels);
    if (ordered.size() >= 2) {
        const double width = connectorWidth;
        ctx.setLineWidth(width);
        ctx.setLineDash(0, dash);
        const StrokeCover::Pen pen{width, LineCap::butt, LineJoin::round, dash};
        // The connectors that can show. Where the levels paint pixels whole, a connector repeating
        // one met already (rows retraced) is passed over before it is looked up pixel by pixel:
        // the first is drawn, or lies on whole pixels; only the others are listed.
        std::vector<std::array<Point, 2>> connectors;
        if (!whole) connectors = reservedForFilling<std::array<Point, 2>>(ordered.size());
        std::optional<RetracedSegments::Seen> seen;
        if (whole) seen.emplace(resolution, true);
        for (std::size_t k = 0; k + 1 < ordered.size(); ++k) {
            StopCheck::at(k, StopCheck::values);
            const Point a = at(k), b = at(k + 1);
            const std::array<Point, 2> line{Point{a.x + half, a.y}, Point{b.x - half, b.y}};
            if (connectorCut && !WindowClip::meets(line[0], line[1], connectorCut->area)) continue;
            if (whole && (seen->repeats(line[0], line[1]) || whole->covers(line[0], line[1], width / 2))) continue;
            connectors.push_back(line);
        }
        seen.reset();
        // Connectors that copy one another within a fraction of the output's dot are drawn as the
        // bands they paint (ConnectorBands); what is drawn is then cut.
        if (connectorCut) {
            const ConnectorBands::Pen bandPen{width, dash[0], dash[1]};
            ConnectorBands::Thinned thinned;
            std::vector<std::array<Point, 2>> strips;
            auto cutTo = [&](const std::array<Point, 2>& line, std::array<Point, 2>& part) {
                return WindowClip::dashedSegment(line[0], line[1], connectorCut->area, connectorCut->period, part[0],
                                                 part[1]);
            };
            // Kept in place: the k-th kept is written at or before k.
            std::size_t shown = 0;
            auto keep = [&](std::size_t k) {
                if (cutTo(connectors[k], connectors[shown])) ++shown;
            };
            if (ConnectorBands::thin(connectors, bandPen, grid, thinned)) {
                for (const auto& [first, last] : thinned.bands)
                    ConnectorBands::bandStrips(connectors[first], connectors[last], bandPen, grid, connectorCut->area,
                                               strips);
                for (std::size_t k : thinned.kept) keep(k);
            } else {
                for (std::size_t k = 0; k < connectors.size(); ++k) keep(k);
            }
            connectors.resize(shown);
            // In order of height across the page: a writer that cuts a long path into pieces (SVG)
            // then cuts between strips side by side along few lines, where pieces anti-aliased
            // apart would leave faint seams.
            std::sort(strips.begin(), strips.end(), [](const auto& a, const auto& b) {
                const double ya = a[0].y + a[1].y, yb = b[0].y + b[1].y;
                return ya < yb || (ya == yb && a[0].x + a[1].x < b[0].x + b[1].x);
            });
            for (const std::array<Point, 2>& strip : strips)
                if (std::array<Point, 2> part; cutTo(strip, part)) connectors.push_back(part);
        }
        // On vector output, dense connectors come as those that print something the rest do not,
        // and the region their dashes together cover solidly as short solid pieces of the same
        // stroke (see ConnectorCover for why that prints the same).
        ConnectorCover::Reduced fewer;
        if (!std::isfinite(resolution) && connectorCut &&
            ConnectorCover::reduce(connectors, width, {dash[0], dash[1]}, grid, window, fewer)) {
            for (const auto& pieces : {&fewer.kept, &fewer.solid})
                for (const std::array<Point, 2>& piece : *pieces) ctx.move(piece[0]), ctx.addLine(piece[1]);
        } else {
            draw(pen, connectors);
        }
        ctx.strokePath();
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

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
#include "app/render/dense/mark/BubbleBuffer.hpp"
#include "app/render/dense/mark/BubbleCover.hpp"
#include "app/render/dense/mark/CoveredMarks.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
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

// Fewer bubbles than this are all drawn, whatever the output.
constexpr std::size_t fewestBubblesLeftOut = 2000;

// The bubbles of a vector page in drawing order, those of one diameter on one cell of the
// printer's grid made one bubble of their layers (merged: whether any were).
struct VectorBubbles {
    std::vector<Point> at;
    std::vector<double> diameters;
    std::vector<std::uint32_t> layers;
    bool merged = false;
};

template <class Diameter>
VectorBubbles layeredBubbles(std::span<const Point> points, std::span<const std::size_t> order,
                             const Diameter& diameter, double printer, double fillAlpha, double lineAlpha) {
    VectorBubbles out;
    const std::size_t n = order.size();
    out.at.reserve(n);
    out.diameters.reserve(n);
    out.layers.reserve(n);
    // Past these many layers what shows through the fill and the outline is under half a level.
    const std::uint32_t most = std::max(layersToOpaque(fillAlpha), layersToOpaque(lineAlpha));
    std::vector<Point> run;
    LayeredMarks merged;
    // Bubbles of one diameter follow one another in the drawing order (by size).
    for (std::size_t j = 0; j < n;) {
        const double d = diameter(order[j]);
        std::size_t end = j + 1;
        while (end < n && diameter(order[end]) == d) ++end;
        run.clear();
        for (std::size_t i = j; i < end; ++i) run.push_back(points[order[i]]);
        if (end - j >= 2 && layersPerCell(run, printer, most, merged)) {
            out.merged = true;
            out.at.insert(out.at.end(), merged.at.begin(), merged.at.end());
            out.layers.insert(out.layers.end(), merged.layers.begin(), merged.layers.end());
            out.diameters.insert(out.diameters.end(), merged.at.size(), d);
        } else {
            out.at.insert(out.at.end(), run.begin(), run.end());
            out.layers.insert(out.layers.end(), run.size(), 1);
            out.diameters.insert(out.diameters.end(), run.size(), d);
        }
        j = end;
    }
    return out;
}
// Passes over the bubbles go to more threads, a few at most, from this many bubbles per thread.
constexpr std::size_t fewestBubblesPerThread = 1 << 16;
constexpr std::size_t mostBubbleThreads = 4;

// The order bubbles are drawn in: the largest first, equal sizes in their order. Long lists of
// sizes (none negative or not a number) are sorted by their bits, which order a non-negative
// double as its value, a byte at a time from the lowest, bytes every size shares passed over:
// the same order as comparing, in a fraction of the time.
BubbleBuffer<std::size_t> bubbleDrawingOrder(const BubbleScratch<double>& size) {
    const std::size_t n = size.size();
    BubbleBuffer<std::size_t> order(n);
    const bool byBits =
        n >= (1U << 16) && n < (1ULL << 32) && std::all_of(size.begin(), size.end(), [](double s) { return s >= 0; });
    if (!byBits) {
        // Sorted as pairs with the index, which keeps memory access in order for long lists.
        std::vector<std::pair<double, std::size_t>> keyed(n);
        for (std::size_t k = 0; k < n; ++k) keyed[k] = {-size[k], k};
        std::sort(keyed.begin(), keyed.end());
        for (std::size_t k = 0; k < n; ++k) order[k] = keyed[k].second;
        return order;
    }
    // The bits inverted put the largest first; a stable pass per byte keeps equal sizes in order.
    BubbleScratch<std::uint64_t> keys(n), keysAside(n);
    BubbleScratch<std::uint32_t> at(n), atAside(n);
    std::vector<std::array<std::uint32_t, 256>> counts(8, std::array<std::uint32_t, 256>{});
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t key = ~std::bit_cast<std::uint64_t>(size[k] + 0.0);
        keys[k] = key, at[k] = static_cast<std::uint32_t>(k);
        for (int b = 0; b < 8; ++b) ++counts[static_cast<std::size_t>(b)][(key >> (8 * b)) & 0xff];
    }
    for (int b = 0; b < 8; ++b) {
        std::array<std::uint32_t, 256>& count = counts[static_cast<std::size_t>(b)];
        if (std::find(count.begin(), count.end(), static_cast<std::uint32_t>(n)) != count.end()) continue;
        std::uint32_t start = 0;
        for (std::uint32_t& c : count) start += std::exchange(c, start);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t to = count[(keys[k] >> (8 * b)) & 0xff]++;
            keysAside[to] = keys[k], atAside[to] = at[k];
        }
        keys.swap(keysAside), at.swap(atAside);
    }
    for (std::size_t k = 0; k < n; ++k) order[k] = at[k];
    return order;
}

// Runs work(part, first, last) over parts of [0, n) on a few threads, this one among them, where
// n is large: passes over a million bubbles into fresh memory cost more in page faults on one
// thread than the threads cost to start. Where no more threads are to be had, the rest run here.
template <typename Work>
void inBubbleParts(std::size_t n, const Work& work) {
    const std::size_t parts = threadsFor(n, fewestBubblesPerThread, mostBubbleThreads);
    onThreads(parts, [&](std::size_t p) { work(p, n * p / parts, n * (p + 1) / parts); });
}

// The order bubbles of these diameters are stamped in on a screen, where each is drawn at its
// diameter rounded to 1 / perUnit: the largest rounded diameter first. Within one colour the
// order among bubbles of one rounded diameter does not show, but it decides how many BubbleCover
// keeps: taken in the points' order, which follows X in most data, each would reach past all
// before it into places none covers yet, so they are taken in a scattered order (a stride of
// about 0.618 n through the points, prime to n) instead, as sorting by the exact sizes scatters
// them. A count per rounded diameter takes one pass, where sorting by the sizes took several;
// each part of the scattered sequence is counted and placed on a thread of its own. Empty where
// the rounded diameters are not small whole numbers of steps.
BubbleBuffer<std::size_t> bubbleStampingOrder(const BubbleBuffer<double>& diameter, double perUnit) {
    constexpr double mostSteps = 1 << 20;
    const std::size_t n = diameter.size();
    if (n == 0) return {};
    std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(0.6180339887 * static_cast<double>(n)));
    while (std::gcd(stride, n) != 1) ++stride;
    BubbleBuffer<std::uint32_t> step(n);
    std::array<std::uint32_t, mostBubbleThreads> largest{};
    std::array<bool, mostBubbleThreads> fit;
    fit.fill(true);
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        bool fits = true;
        std::uint32_t most = 0;
        for (std::size_t k = first; k < last; ++k) {
            const double s = std::round(diameter[k] * perUnit);
            fits = fits && s >= 0 && s <= mostSteps;
            step[k] = fits ? static_cast<std::uint32_t>(s) : 0;
            most = std::max(most, step[k]);
        }
        largest[p] = most, fit[p] = fits;
    });
    if (std::find(fit.begin(), fit.end(), false) != fit.end()) return {};
    const std::uint32_t most = *std::max_element(largest.begin(), largest.end());
    // Per part of the scattered sequence, how many of each rounded diameter it holds, then where
    // its first of each goes: the largest diameter first, parts in turn within one.
    const std::size_t steps = static_cast<std::size_t>(most) + 1;
    std::vector<std::vector<std::size_t>> start(mostBubbleThreads);
    auto kAt = [&](std::size_t j) {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(j) * stride) % n);
    };
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& count = start[p];
        count.assign(steps, 0);
        for (std::size_t j = first, k = kAt(first); j < last; ++j) {
            ++count[step[k]];
            k += stride;
            if (k >= n) k -= n;
        }
    });
    std::size_t at = 0;
    for (std::size_t s = steps; s-- > 0;)
        for (std::vector<std::size_t>& count : start)
            if (!count.empty()) at += std::exchange(count[s], at);
    BubbleBuffer<std::size_t> order(n);
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& next = start[p];
        for (std::size_t j = first, k = kAt(first); j < last; ++j) {
            order[next[step[k]]++] = k;
            k += stride;
            if (k >= n) k -= n;
        }
    });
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

// Of marks reaching `reach` about their points, those that can show through `window` where the
// output cuts to it; all of them elsewhere, and where all can show.
std::span<const Point> marksShown(std::span<const Point> points, const DrawingContext& ctx, const Rect& window,
                                  double reach, std::vector<Point>& kept) {
    if (!cutsSeriesToWindow(ctx)) return points;
    const auto first = std::find_if(points.begin(), points.end(),
                                    [&](const Point& p) { return !WindowClip::meets(p, reach, window); });
    if (first == points.end()) return points;
    kept.assign(points.begin(), first);
    for (auto it = first; it != points.end(); ++it)
        if (WindowClip::meets(*it, reach, window)) kept.push_back(*it);
    return kept;
}

// Column bars are filled at this share of their plot's opacity and outlined this wide.
constexpr double barFillShare = 0.85;
constexpr double barOutline = 0.5;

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
    // The series phase is clipped to the plot grown by a point: nothing beyond is seen.
    const Rect window = plotRect.insetBy(-2, -2);
    std::vector<Point> scratch;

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
                if (kind == PlotKind::lineSymbol)
                    drawSymbols(spec, marksShown(points, ctx, window, symbolReach(spec), scratch), color, ctx);
                break;
            }
            case PlotKind::scatter:
                if (spec.pointLabels.value_or(false))
                    drawValueLabels(p, page, plotRect, std::abs(pass.axes.x.hi - pass.axes.x.lo), l.tickFont, ctx);
                else
                    drawSymbols(spec, marksShown(points, ctx, window, symbolReach(spec), scratch), color, ctx);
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
                drawBubbles(p, page, plotRect, color, ctx);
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
    // The rings that stay outside the window are left out.
    const bool cuts = cutsSeriesToWindow(ctx);
    Path::Builder rings;
    const std::size_t n = std::min(masked.x.size(), masked.y.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> u = mx.map(masked.x[i]);
        const std::optional<double> v = my.map(masked.y[i]);
        if (u && v && (!cuts || WindowClip::meets({*u, *v}, r + 0.5, window)))
            rings.addEllipse({*u - r, *v - r, 2 * r, 2 * r});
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
    std::vector<Point> shownMarks;
    drawSymbols(
        spec, marksShown(points, ctx, plotRect.insetBy(-2, -2), symbolReach(spec) + std::abs(markerShift), shownMarks),
        color, ctx, {0, sign * markerShift});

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
    CurveStroke::steps(
        ctx, ordered.size(), [&](std::size_t k) { return at(k); }, half, 1.8 * spec.lineWidth, connectorWidth, dash,
        color, window);
}

void PlotRenderer::drawBubbles(const Prepared& plot, const PagePoints& all, const Rect& plotRect, const Color& color,
                               DrawingContext& ctx) {
    const std::vector<double> none;
    const std::vector<double>& sizes = plot.sizes ? *plot.sizes : none;
    double m = 1;
    if (!sizes.empty()) m = *std::max_element(sizes.begin(), sizes.end());
    const double largest = std::max(m, 1e-300);
    constexpr double fillAlpha = 0.45, lineWidth = 0.6;
    auto sizeOfRow = [&](std::size_t row) { return row < sizes.size() ? sizes[row] : 0.0; };
    auto diameterOf = [&](double size) { return std::max(1.5, 4 * plot.spec.symbolSize * std::sqrt(size / largest)); };
    // The bubbles that stay outside the plot's clip are left out first, and the rest drawn as the
    // bubbles of the page.
    PagePoints shown;
    bool cut = false;
    if (cutsSeriesToWindow(ctx)) {
        const Rect clip = plotRect.insetBy(-1, -1);
        const std::size_t count = std::min(all.points.size(), all.indices.size());
        auto showsAt = [&](std::size_t k) {
            return WindowClip::meets(all.points[k], diameterOf(sizeOfRow(all.indices[k])) / 2 + lineWidth, clip);
        };
        std::size_t first = 0;
        while (first < count && showsAt(first)) ++first;
        cut = first < count;
        if (cut) {
            shown.points.assign(all.points.begin(), all.points.begin() + static_cast<std::ptrdiff_t>(first));
            shown.indices.assign(all.indices.begin(), all.indices.begin() + static_cast<std::ptrdiff_t>(first));
            for (std::size_t k = first; k < count; ++k)
                if (showsAt(k)) shown.points.push_back(all.points[k]), shown.indices.push_back(all.indices[k]);
        }
    }
    const PagePoints& page = cut ? shown : all;
    const std::size_t n = page.points.size();
    auto sizeAt = [&](std::size_t k) { return sizeOfRow(page.indices[k]); };

    // On a screen, bubbles buried under enough others are left out (drawn inside the plot's clip,
    // a point wider than the plot), and the rest stamped at diameters rounded to a third of a
    // device pixel: there the order of drawing is that of the rounded diameters.
    const double grid = thinningGrid(ctx);
    const bool dense = std::isfinite(grid) && n >= fewestBubblesLeftOut;
    const double third = 3 * grid;
    BubbleBuffer<double> across;  // per point its diameter, on a screen
    BubbleBuffer<std::size_t> order;
    if (dense) {
        across = BubbleBuffer<double>(n);
        inBubbleParts(n, [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t k = first; k < last; ++k) across[k] = diameterOf(sizeAt(k));
        });
        order = bubbleStampingOrder(across, third);
    }
    // The largest first, so that small bubbles stay visible on top.
    if (order.empty()) {
        BubbleScratch<double> size(n, 0);
        for (std::size_t k = 0; k < n; ++k) size[k] = sizeAt(k);
        order = bubbleDrawingOrder(size);
    }
    auto diameter = [&](std::size_t k) { return across.empty() ? diameterOf(sizeAt(k)) : across[k]; };

    // On vector output, bubbles buried under enough others are left out as well, found on the
    // printer's grid; the rest are written as they are, in their order. Bubbles of one diameter
    // on one printer cell are first made one, of the alpha of their layers.
    const double printer = std::isfinite(grid) ? grid : vectorThinningGrid(ctx);
    const bool buried = !dense && std::isfinite(printer) && n >= fewestBubblesLeftOut;
    std::vector<bool> leftOut;
    VectorBubbles layered;
    if (buried) {
        layered = layeredBubbles(page.points, order.span(), diameter, printer, fillAlpha, color.a);
        const std::vector<double>& sizesAcross = layered.diameters;
        const double smallest = sizesAcross.empty() ? 1 : *std::min_element(sizesAcross.begin(), sizesAcross.end());
        // In one colour the order of painting does not show: vector output tests them in an order
        // spread over the plot.
        const Rect area = plotRect.insetBy(-1, -1);
        leftOut = CoveredMarks::leftOutInAnyOrder(layered.at, sizesAcross, area, printer, fillAlpha, lineWidth, color.a,
                                                  CoveredMarks::cellsAlongFor(area, smallest));
    } else if (dense) {
        BubbleBuffer<Point> centres(n);
        BubbleBuffer<double> diameters(n);
        inBubbleParts(n, [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t j = first; j < last; ++j)
                centres[j] = page.points[order[j]], diameters[j] = diameter(order[j]);
        });
        leftOut = BubbleCover::leftOut(centres.span(), diameters.span(), plotRect.insetBy(-1, -1), printer, fillAlpha,
                                       lineWidth, BubbleCover::cellsAlongAtMost, color.a);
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
    } else if (buried && !layered.merged) {
        for (std::size_t j = 0; j < layered.at.size(); ++j)
            if (!leftOut[j]) draw(layered.at[j], layered.diameters[j]);
    } else if (buried) {
        // Of one colour, the bubbles kept go in sets of one diameter and one number of layers,
        // each set written as one mark placed at its points where it is large enough.
        std::vector<std::pair<std::pair<double, std::uint32_t>, std::vector<Point>>> sets;
        std::map<std::pair<double, std::uint32_t>, std::size_t> setOf;
        for (std::size_t j = 0; j < layered.at.size(); ++j) {
            if (leftOut[j]) continue;
            const std::pair<double, std::uint32_t> key{layered.diameters[j], layered.layers[j]};
            const auto [it, fresh] = setOf.try_emplace(key, sets.size());
            if (fresh) sets.push_back({key, {}});
            sets[it->second].second.push_back(layered.at[j]);
        }
        for (const auto& [key, at] : sets) {
            const auto [d, layers] = key;
            const Color fill = color.withAlpha(layeredAlpha(fillAlpha, layers));
            const Color stroke = color.withAlpha(layeredAlpha(color.a, layers));
            if (ctx.drawMarks(Path::circle({0, 0}, d), at, PathDrawingMode::fillStroke, fill, stroke, lineWidth))
                continue;
            ctx.setFillColor(fill);
            ctx.setStrokeColor(stroke);
            for (const Point& p : at) {
                ctx.addPath(Path::circle(p, d));
                ctx.drawPath(PathDrawingMode::fillStroke);
            }
        }
    } else {
        // The bubbles kept are stamped, those of one size together: their diameters and centres
        // rounded to a third of a device pixel (on cairo's own rows, which it samples fifteen to a
        // pixel), so that a few stamps serve each size. The order of sizes stays; within one
        // colour the order of painting does not show.
        std::vector<std::pair<double, std::vector<Point>>> sizes;
        for (std::size_t j = 0; j < n; ++j) {
            if (leftOut[j]) continue;
            const std::size_t k = order[j];
            const double d = std::round(diameter(k) * third) / third;
            if (sizes.empty() || sizes.back().first != d) sizes.push_back({d, {}});
            const Point p = page.points[k];
            sizes.back().second.push_back({std::round(p.x * third) / third, std::round(p.y * third) / third});
        }
        // On a bitmap the stamps of every size are made together, on several threads.
        std::vector<DrawingContext::MarkSet> sets;
        sets.reserve(sizes.size());
        for (const auto& [d, centres] : sizes) sets.push_back({Path::circle({0, 0}, d), centres});
        if (!ctx.drawMarkSets(sets, PathDrawingMode::fillStroke, color.withAlpha(fillAlpha), color, lineWidth))
            for (const auto& [d, centres] : sizes) {
                if (ctx.drawMarks(Path::circle({0, 0}, d), centres, PathDrawingMode::fillStroke,
                                  color.withAlpha(fillAlpha), color, lineWidth))
                    continue;
                for (const Point& at : centres) draw(at, d);
            }
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

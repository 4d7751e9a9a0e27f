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
#include "app/render/dense/stroke/ConnectorBands.hpp"
#include "app/render/dense/stroke/ConnectorCover.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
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
                const StrokeCover::Pen pen{spec.lineWidth, LineCap::round, LineJoin::round,
                                           dashLengths(spec.lineStyle, spec.lineWidth)};
                ctx.setLineDash(0, pen.dash);
                CurveStroke curve(ctx, pen, LineCap::round, window, true);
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

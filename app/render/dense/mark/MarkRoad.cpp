#include "app/render/dense/mark/MarkRoad.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <numeric>
#include <utility>

#include "app/render/base/ScreenOutput.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/mark/MarkCover.hpp"
#include "app/render/dense/window/WindowClip.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax::MarkRoad {

namespace {

// Of `symbol`s at `points`, those others do not cover whole within `area`, into `out`; false
// where nothing is covered, for lines and for filled marks with transparency. Opaque filled marks
// paint one colour, the same in any order; the opaque white of a hollow mark hides what was drawn
// before it, so hollow ones are tested from the last drawn back.
bool uncovered(const Symbol& symbol, std::span<const Point> points, double alpha, const Rect& area, double cellsPerUnit,
               std::vector<Point>& out) {
    const bool hollow = !symbol.filled;
    const double inner = symbol.inner, outer = symbol.outer;
    if (!(hollow || alpha >= 1) || !std::isfinite(cellsPerUnit) || points.size() < 2 || !(inner > 0)) return false;
    // The outer disc grows the outline's reach.
    const double lineWidth = symbol.lineWidth + 2 * (outer - inner);
    const std::size_t n = points.size();
    const std::vector<double> diameters(n, 2 * inner);
    std::vector<bool> gone;
    if (hollow) {
        const std::vector<Point> backwards(points.rbegin(), points.rend());
        gone = MarkCover::leftOut(backwards, diameters, area, cellsPerUnit, 1, lineWidth,
                                  MarkCover::cellsAlongFor(area, 2 * inner), alpha);
        std::reverse(gone.begin(), gone.end());
    } else {
        gone = MarkCover::leftOutInAnyOrder(points, diameters, area, cellsPerUnit, 1, lineWidth);
    }
    if (std::find(gone.begin(), gone.end(), true) == gone.end()) return false;
    std::vector<Point> kept;
    for (std::size_t k = 0; k < n; ++k)
        if (!gone[k]) kept.push_back(points[k]);
    out = std::move(kept);
    return true;
}

// From this many circles of boxes and violins on, a bitmap gets them as one set of marks.
constexpr std::size_t fewestCirclesInSets = 10000;

// Fewer bubbles than this are all drawn, whatever the output.
constexpr std::size_t fewestBubblesLeftOut = 2000;

// Bubbles in drawing order, those of one diameter on one printer cell made one of their layers.
struct VectorBubbles {
    std::vector<Point> at;
    std::vector<double> diameters;
    std::vector<std::uint32_t> layers;
    bool merged = false;
};

VectorBubbles layeredBubbles(std::span<const Point> points, std::span<const std::size_t> order,
                             std::span<const double> diameter, double printer, double fillAlpha, double lineAlpha) {
    VectorBubbles out;
    const std::size_t n = order.size();
    out.at.reserve(n);
    out.diameters.reserve(n);
    out.layers.reserve(n);
    const std::uint32_t most = std::max(layersToOpaque(fillAlpha), layersToOpaque(lineAlpha));
    std::vector<Point> run;
    LayeredMarks merged;
    // Bubbles of one diameter follow one another in the drawing order (by size).
    for (std::size_t j = 0; j < n;) {
        const double d = diameter[order[j]];
        std::size_t end = j + 1;
        while (end < n && diameter[order[end]] == d) ++end;
        run.clear();
        for (std::size_t i = j; i < end; ++i) run.push_back(points[order[i]]);
        if (end - j >= 2 && layersPerCell(run, printer, most, merged)) {
            out.merged = true;
        } else {
            std::swap(merged.at, run);
            merged.layers.assign(merged.at.size(), 1);
        }
        out.at.insert(out.at.end(), merged.at.begin(), merged.at.end());
        out.layers.insert(out.layers.end(), merged.layers.begin(), merged.layers.end());
        out.diameters.insert(out.diameters.end(), merged.at.size(), d);
        j = end;
    }
    return out;
}
constexpr std::size_t fewestBubblesPerThread = 1 << 16;
constexpr std::size_t mostBubbleThreads = 4;

// work(part, first, last) over parts of [0, n), on threads where n is large (page faults).
template <typename Work>
void inBubbleParts(std::size_t n, const Work& work) {
    const std::size_t parts = threadsFor(n, fewestBubblesPerThread, mostBubbleThreads);
    onThreads(parts, [&](std::size_t p) { work(p, n * p / parts, n * (p + 1) / parts); });
}

// The order bubbles are stamped in: the largest diameter rounded to 1 / perUnit first, within one
// scattered (stride about 0.618 n; in order MarkCover would keep all). Empty where they don't fit.
MarkBuffer<std::size_t> bubbleStampingOrder(std::span<const double> diameter, double perUnit) {
    constexpr std::uint32_t mostSteps = 1 << 20;
    const std::size_t n = diameter.size();
    if (n == 0) return {};
    std::size_t stride = std::max<std::size_t>(1, static_cast<std::size_t>(0.6180339887 * static_cast<double>(n)));
    while (std::gcd(stride, n) != 1) ++stride;
    MarkBuffer<std::uint32_t> step(n);
    std::array<std::uint32_t, mostBubbleThreads> largest{};  // per part; beyond mostSteps where one does not fit
    // Each pass reads or writes 10^6 cells out of order (tens of milliseconds): its parts leave
    // when the drawing is no longer wanted, and the next pass is not begun.
    const StopCheck::Shared stop;
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::uint32_t most = 0;
        for (std::size_t k = first; k < last && most <= mostSteps && !stop.stoppedAt(k, StopCheck::values); ++k) {
            const double s = std::round(diameter[k] * perUnit);
            step[k] = s >= 0 && s <= mostSteps ? static_cast<std::uint32_t>(s) : mostSteps + 1;
            most = std::max(most, step[k]);
        }
        largest[p] = most;
    });
    TaskControl::check();
    const std::uint32_t most = *std::max_element(largest.begin(), largest.end());
    if (most > mostSteps) return {};
    const std::size_t steps = static_cast<std::size_t>(most) + 1;
    std::vector<std::vector<std::size_t>> start(mostBubbleThreads);
    auto kAt = [&](std::size_t j) {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(j) * stride) % n);
    };
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& count = start[p];
        count.assign(steps, 0);
        for (std::size_t j = first, k = kAt(first); j < last && !stop.stoppedAt(j, StopCheck::values); ++j) {
            ++count[step[k]];
            k += stride;
            if (k >= n) k -= n;
        }
    });
    TaskControl::check();
    std::size_t at = 0;
    for (std::size_t s = steps; s-- > 0;)
        for (std::vector<std::size_t>& count : start)
            if (!count.empty()) at += std::exchange(count[s], at);
    MarkBuffer<std::size_t> order(n);
    inBubbleParts(n, [&](std::size_t p, std::size_t first, std::size_t last) {
        std::vector<std::size_t>& next = start[p];
        for (std::size_t j = first, k = kAt(first); j < last && !stop.stoppedAt(j, StopCheck::values); ++j) {
            order[next[step[k]]++] = k;
            k += stride;
            if (k >= n) k -= n;
        }
    });
    TaskControl::check();
    return order;
}

// The least and the greatest coordinates of the points.
std::pair<Point, Point> extremes(std::span<const Point> points) {
    Point low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    for (const Point& p : points)
        low = {std::min(low.x, p.x), std::min(low.y, p.y)}, high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    return {low, high};
}

}  // namespace

void cut(std::vector<Point>& points, const DrawingContext& ctx, const Rect& window, double reach) {
    if (cutsSeriesToWindow(ctx))
        std::erase_if(points, [&](const Point& p) { return !WindowClip::meets(p, reach, window); });
}

void bubbles(DrawingContext& ctx, std::span<const Point> points, std::span<const double> diameters,
             const std::function<std::vector<std::size_t>()>& drawingOrder, const Color& color, const Rect& plotRect) {
    constexpr double fillAlpha = 0.45, lineWidth = 0.6;
    const std::size_t total = std::min(points.size(), diameters.size());
    points = points.first(total), diameters = diameters.first(total);
    // Bubbles that stay outside the plot's clip are left out first.
    const Rect area = plotRect.insetBy(-1, -1);
    std::vector<Point> keptPoints;
    std::vector<double> keptDiameters;
    std::vector<std::size_t> keptAt;  // per bubble kept, its index among all, where some are cut
    bool cut = false;
    if (cutsSeriesToWindow(ctx)) {
        auto showsAt = [&](std::size_t k) { return WindowClip::meets(points[k], diameters[k] / 2 + lineWidth, area); };
        std::size_t first = 0;
        while (first < total && showsAt(first)) StopCheck::at(first++, StopCheck::values);
        if ((cut = first < total)) {
            for (std::size_t k = 0; k < total; ++k) {
                StopCheck::at(k, StopCheck::values);
                if (k < first || showsAt(k))
                    keptPoints.push_back(points[k]), keptDiameters.push_back(diameters[k]), keptAt.push_back(k);
            }
            points = keptPoints, diameters = keptDiameters;
        }
    }
    const std::size_t n = points.size();

    // On a screen, bubbles buried under others are left out and the rest stamped at diameters
    // rounded to a third of a pixel, in the order of those diameters.
    const double grid = thinningGrid(ctx);
    const bool dense = std::isfinite(grid) && n >= fewestBubblesLeftOut;
    const double third = 3 * grid;
    MarkBuffer<std::size_t> stamping;
    if (dense) stamping = bubbleStampingOrder(diameters, third);
    std::vector<std::size_t> drawing;
    if (stamping.empty()) {
        drawing = drawingOrder();
        if (cut) {
            std::vector<std::size_t> keptIndex(total, total);
            for (std::size_t j = 0; j < n; ++j) keptIndex[keptAt[j]] = j;
            std::erase_if(drawing, [&](std::size_t k) { return keptIndex[k] == total; });
            for (std::size_t& k : drawing) k = keptIndex[k];
        }
    }
    const std::span<const std::size_t> order =
        stamping.empty() ? std::span<const std::size_t>(drawing) : stamping.span();

    // On vector output, found on the printer's grid, after bubbles of one diameter on one cell
    // are made one of their layers; in one colour the order of painting does not show.
    const double printer = std::isfinite(grid) ? grid : vectorThinningGrid(ctx);
    const bool buried = !dense && std::isfinite(printer) && n >= fewestBubblesLeftOut;
    std::vector<bool> leftOut;
    VectorBubbles layered;
    if (buried) {
        layered = layeredBubbles(points, order, diameters, printer, fillAlpha, color.a);
        const std::vector<double>& across = layered.diameters;
        const double smallest = across.empty() ? 1 : *std::min_element(across.begin(), across.end());
        leftOut = MarkCover::leftOutInAnyOrder(layered.at, across, area, printer, fillAlpha, lineWidth, color.a,
                                               MarkCover::cellsAlongFor(area, smallest));
    } else if (dense) {
        MarkBuffer<Point> centres(n);
        MarkBuffer<double> across(n);
        const StopCheck::Shared stop;
        inBubbleParts(n, [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t j = first; j < last && !stop.stoppedAt(j, StopCheck::values); ++j)
                centres[j] = points[order[j]], across[j] = diameters[order[j]];
        });
        TaskControl::check();
        leftOut = MarkCover::leftOut(centres.span(), across.span(), area, printer, fillAlpha, lineWidth,
                                     MarkCover::cellsAlongAtMost, color.a);
    }

    ctx.saveGState();
    ctx.setLineWidth(lineWidth);
    ctx.setFillColor(color.withAlpha(fillAlpha));
    ctx.setStrokeColor(color);
    auto draw = [&](Point at, double d) {
        ctx.addPath(Path::circle(at, d));
        ctx.drawPath(PathDrawingMode::fillStroke);
    };
    // Bubbles of one diameter in `fill` and `stroke`: as one set of marks where the output takes
    // them, else each a path of its own.
    auto drawSet = [&](double d, std::span<const Point> at, const Color& fill, const Color& stroke) {
        if (ctx.drawMarks(Path::circle({0, 0}, d), at, PathDrawingMode::fillStroke, fill, stroke, lineWidth)) return;
        ctx.setFillColor(fill);
        ctx.setStrokeColor(stroke);
        for (const Point& p : at) draw(p, d);
    };
    if (leftOut.empty() || (buried && !layered.merged)) {
        // Unmerged, the layered bubbles are those of the drawing order.
        for (std::size_t j = 0; j < order.size(); ++j)
            if (leftOut.empty() || !leftOut[j]) draw(points[order[j]], diameters[order[j]]);
    } else if (buried) {
        // Sets of one diameter and number of layers, each one mark placed at its points.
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
            drawSet(d, at, color.withAlpha(layeredAlpha(fillAlpha, layers)),
                    color.withAlpha(layeredAlpha(color.a, layers)));
        }
    } else {
        // Stamped a size at a time, centres rounded to a third of a pixel (cairo samples fifteen
        // rows to a pixel), so that a few stamps serve each size.
        std::vector<std::pair<double, std::vector<Point>>> bySize;
        for (std::size_t j = 0; j < n; ++j) {
            if (leftOut[j]) continue;
            const std::size_t k = order[j];
            const double d = std::round(diameters[k] * third) / third;
            if (bySize.empty() || bySize.back().first != d) bySize.push_back({d, {}});
            const Point p = points[k];
            bySize.back().second.push_back({std::round(p.x * third) / third, std::round(p.y * third) / third});
        }
        std::vector<DrawingContext::MarkSet> sets;
        sets.reserve(bySize.size());
        for (const auto& [d, centres] : bySize) sets.push_back({Path::circle({0, 0}, d), centres});
        if (!ctx.drawMarkSets(sets, PathDrawingMode::fillStroke, color.withAlpha(fillAlpha), color, lineWidth))
            for (const auto& [d, centres] : bySize) drawSet(d, centres, color.withAlpha(fillAlpha), color);
    }
    ctx.restoreGState();
}

void symbols(DrawingContext& ctx, const Symbol& symbol, std::span<const Point> at, const Color& color,
             const std::optional<Window>& window, const std::function<void(Point, const Color&)>& drawOne) {
    // Marks are copied only from the first one the window cuts: a whole view of 10^6 marks,
    // where every one shows, would otherwise be copied into a growing list for nothing.
    std::vector<Point> kept;
    if (window && !window->covered && cutsSeriesToWindow(ctx)) {
        const auto shows = [&](const Point& p) { return WindowClip::meets(p, window->reach, window->area); };
        if (const auto first = std::find_if_not(at.begin(), at.end(), shows); first != at.end()) {
            kept.assign(at.begin(), first);
            std::copy_if(first, at.end(), std::back_inserter(kept), shows);
            at = kept;
        }
    }
    if (at.empty()) return;
    const bool linesOnly = symbol.linesOnly;
    const double grid = vectorThinningGrid(ctx);
    // On vector output: the last opaque mark per printer cell; of opaque filled marks, those others
    // cover whole within the window (it clips them); translucent hollow marks the white of later
    // ones hides; translucent marks of one cell as one in the alpha of their layers.
    std::vector<Point> last;
    if (color.a >= 1 && at.size() >= DrawingContext::markDefinitionMinimum && lastMarkPerCell(at, grid, last))
        at = last;
    std::vector<Point> shownMarks;
    if (window && symbol.filled && at.size() >= DrawingContext::markDefinitionMinimum &&
        uncovered(symbol, at, color.a, window->area, grid, shownMarks))
        at = shownMarks;
    const bool hollow = !symbol.filled && !linesOnly;
    if (hollow && color.a < 1 && at.size() >= DrawingContext::markDefinitionMinimum && std::isfinite(grid)) {
        const double reach = symbol.size + 2;
        const auto [low, high] = extremes(at);
        const Rect bounds{low.x, low.y, high.x - low.x, high.y - low.y};
        if (uncovered(symbol, at, color.a, bounds.insetBy(-reach, -reach), grid, last)) at = last;
    }
    const PathDrawingMode mode = linesOnly ? PathDrawingMode::stroke : PathDrawingMode::fillStroke;
    LayeredMarks layered;
    if (color.a < 1 && (symbol.filled || linesOnly) && at.size() >= DrawingContext::markDefinitionMinimum &&
        layersPerCell(at, grid, layersToOpaque(color.a), layered)) {
        drawLayeredMarks(layered, symbol.outline, mode, color, symbol.lineWidth, ctx, drawOne);
        return;
    }
    if (ctx.drawMarks(symbol.outline, at, mode, symbol.filled ? color : Color::white(), color, symbol.lineWidth))
        return;
    // One path per mark; an export on a worker stops here when cancelled and says how far it is.
    const auto count = static_cast<std::int64_t>(at.size());
    for (std::int64_t i = 0; i < count; ++i) {
        if ((i & 0x3FF) == 0x3FF) {
            TaskControl::check();
            TaskControl::report(i, count);
        }
        drawOne(at[static_cast<std::size_t>(i)], color);
    }
}

void circles(DrawingContext& ctx, std::span<const Point> at, double diameter, PathDrawingMode mode, const Color& color,
             double lineWidth) {
    std::vector<Point> kept;
    if (color.a >= 1 && at.size() >= DrawingContext::markDefinitionMinimum &&
        lastMarkPerCell(at, vectorThinningGrid(ctx), kept))
        at = kept;
    // On a bitmap very many go as one set of marks. On vector output opaque circles of one colour
    // go as one set however few (a box's outliers): one definition, or on SVG past its placements
    // one path of many, where each alone is a path element carrying its clip. Opaque marks of
    // one colour paint the same pixels in one shape as one by one.
    if (at.size() >= fewestCirclesInSets && std::isfinite(thinningGrid(ctx)) &&
        ctx.drawMarks(Path::circle({0, 0}, diameter), at, mode, color, color, lineWidth))
        return;
    if (color.a >= 1 && at.size() >= 2 && cutsToWindow(ctx)) {
        const std::size_t definitionsFrom = ctx.markDefinitionsFrom();
        ctx.setMarkDefinitionsFrom(2);
        const bool drawn = ctx.drawMarks(Path::circle({0, 0}, diameter), at, mode, color, color, lineWidth);
        ctx.setMarkDefinitionsFrom(definitionsFrom);
        if (drawn) return;
    }
    for (const Point& p : at) {
        ctx.addPath(Path::circle(p, diameter));
        if (mode == PathDrawingMode::stroke)
            ctx.strokePath();
        else
            ctx.drawPath(mode);
    }
}

DiscGroups::DiscGroups(const DrawingContext& ctx, std::size_t groups, double diameter, double alpha)
    : grid_(vectorThinningGrid(ctx)), diameter_(diameter), alpha_(alpha), marks_(groups) {}

void DiscGroups::add(std::size_t k, const std::vector<Point>& at) {
    total_ += at.size();
    if (layersPerCell(at, grid_, layersToOpaque(alpha_), marks_[k]))
        merged_ = true;
    else
        marks_[k] = {at, std::vector<std::uint32_t>(at.size(), 1)};
}

// Marks the white shapes do not touch are tested against those of every group (the rest of the
// plot is of its colour, the same in any order); marks they touch against their own group alone.
void DiscGroups::thin(const Rect& clip) {
    if (!std::isfinite(grid_) || total_ < DrawingContext::markDefinitionMinimum || !(diameter_ > 0)) return;
    std::vector<Rect> opaque = white_;
    std::sort(opaque.begin(), opaque.end(), [](const Rect& a, const Rect& b) { return a.minX() < b.minX(); });
    double widest = 0;
    for (const Rect& r : opaque) widest = std::max(widest, r.width);
    const double reach = diameter_ / 2 + 0.5;
    auto touchesWhite = [&](Point p) {
        auto it = std::lower_bound(opaque.begin(), opaque.end(), p.x - reach - widest,
                                   [](const Rect& r, double x) { return r.minX() < x; });
        for (; it != opaque.end() && it->minX() <= p.x + reach; ++it)
            if (p.x >= it->minX() - reach && p.x <= it->maxX() + reach && p.y >= it->minY() - reach &&
                p.y <= it->maxY() + reach)
                return true;
        return false;
    };
    const std::size_t categories = marks_.size();
    std::vector<std::vector<bool>> touched(categories), gone(categories);
    bool changed = merged_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> which;  // category, mark
    std::vector<Point> at;                                       // where they are
    auto take = [&](std::uint32_t k, std::uint32_t i) { which.push_back({k, i}), at.push_back(marks_[k].at[i]); };
    // The marks taken that the others of them cover within `area` are gone: all, or the touched alone.
    auto leaveOut = [&](const Rect& area, bool all) {
        const std::vector<bool> out =
            MarkCover::leftOutInAnyOrder(at, std::vector<double>(at.size(), diameter_), area, grid_, alpha_, 0, 1,
                                         MarkCover::cellsAlongFor(area, diameter_));
        for (std::size_t j = 0; j < at.size(); ++j) {
            const auto [k, i] = which[j];
            if (out[j] && (all || touched[k][i])) gone[k][i] = true, changed = true;
        }
    };
    for (std::uint32_t k = 0; k < categories; ++k) {
        touched[k].resize(marks_[k].at.size());
        gone[k].assign(marks_[k].at.size(), false);
        for (std::uint32_t i = 0; i < marks_[k].at.size(); ++i) {
            touched[k][i] = touchesWhite(marks_[k].at[i]);
            if (!touched[k][i]) take(k, i);
        }
    }
    leaveOut(clip, true);
    // The touched marks of a category against its marks kept so far, within what the touched
    // reach: only marks within a radius of that area paint a cell of it.
    for (std::uint32_t k = 0; k < categories; ++k) {
        which.clear(), at.clear();
        for (std::uint32_t i = 0; i < marks_[k].at.size(); ++i)
            if (touched[k][i] && !gone[k][i]) take(k, i);
        if (at.empty()) continue;
        const auto [low, high] = extremes(at);
        const double grow = diameter_ / 2 + 1;
        const double left = std::max(low.x - grow, clip.minX()), top = std::max(low.y - grow, clip.minY());
        const Rect area{left, top, std::min(high.x + grow, clip.maxX()) - left,
                        std::min(high.y + grow, clip.maxY()) - top};
        if (!(area.width > 0 && area.height > 0)) continue;
        const Rect near = area.insetBy(-diameter_ / 2, -diameter_ / 2);
        which.clear(), at.clear();
        for (std::uint32_t i = 0; i < marks_[k].at.size(); ++i) {
            const Point p = marks_[k].at[i];
            if (!gone[k][i] && p.x >= near.minX() && p.x <= near.maxX() && p.y >= near.minY() && p.y <= near.maxY())
                take(k, i);
        }
        if (at.size() >= 2) leaveOut(area, false);
    }
    if (!changed) return;
    std::vector<LayeredMarks> kept(categories);
    for (std::size_t k = 0; k < categories; ++k)
        for (std::size_t i = 0; i < marks_[k].at.size(); ++i)
            if (!gone[k][i]) kept[k].at.push_back(marks_[k].at[i]), kept[k].layers.push_back(marks_[k].layers[i]);
    thinned_ = std::move(kept);
}

void DiscGroups::fill(std::size_t k, const std::function<std::vector<Point>()>& all, const Color& fill,
                      DrawingContext& ctx) const {
    ctx.setFillColor(fill);
    if (!thinned_)
        circles(ctx, all(), diameter_, PathDrawingMode::fill, fill, 1);
    else
        drawLayeredMarks((*thinned_)[k], Path::circle({0, 0}, diameter_), PathDrawingMode::fill, fill, 1, ctx,
                         [&](Point p, const Color& paint) {
                             ctx.setFillColor(paint);
                             circles(ctx, std::span(&p, 1), diameter_, PathDrawingMode::fill, paint, 1);
                         });
    ctx.setFillColor(fill);
}

}  // namespace lumetrax::MarkRoad

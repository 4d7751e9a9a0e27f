// The parts of dense column bars that a screen shows: for each bar, the left edge of the later
// bar that completes enough cover over its height, found in one sweep over the bars in drawing
// order that follows the earlier bars still short of their cover.
#include "app/render/BarCover.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumetrax::BarCover {

namespace {

constexpr std::size_t fewestBars = 2000;
// How many later bars reaching as far a bar looks at for the cover it needs, among bars out of
// order at one place; one that does not find it among them is drawn whole.
constexpr std::size_t mostLooks = 256;
// How many bars, still short of their cover, the sweep over ordered bars follows at once; the
// oldest beyond these is drawn whole. Bars that stand higher than all that follow them for long
// (a falling edge) would otherwise make every bar look at all earlier ones.
constexpr std::size_t mostOpen = 96;

// Bars out of order, as X running over the same range again and again gives: only a bar with
// enough later ones standing exactly where it stands (the same X) and covering its height is left
// out, found among the next few such bars.
template <class Covers>
std::optional<std::vector<Shown>> shownWhereRepeated(std::span<const Rect> bars, std::size_t enough,
                                                     const Covers& covers) {
    const std::size_t n = bars.size();
    std::vector<std::size_t> order;
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(bars[i].minX()) && std::isfinite(bars[i].minY()) && std::isfinite(bars[i].maxY()))
            order.push_back(i);
    // Stable: among bars at one place, drawing order.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bars[a].minX() < bars[b].minX(); });
    std::vector<bool> hidden(n, false);
    bool reduced = false;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && bars[order[last]].minX() == bars[order[first]].minX()) ++last;
        for (std::size_t k = first; k + enough < last; ++k) {
            const Rect& bar = bars[order[k]];
            std::size_t found = 0;
            for (std::size_t m = k + 1; m < last && m <= k + mostLooks && found < enough; ++m)
                if (covers(bars[order[m]], bar)) ++found;
            if (found == enough) hidden[order[k]] = reduced = true;
        }
        first = last;
    }
    if (!reduced) return std::nullopt;
    std::vector<Shown> out;
    for (std::size_t b = 0; b < n; ++b)
        if (!hidden[b]) out.push_back({b, bars[b]});
    return out;
}

}  // namespace

std::optional<std::vector<Shown>> shown(std::span<const Rect> bars, double perUnit, double fillAlpha,
                                        double lineWidth) {
    const std::size_t n = bars.size();
    const double through = 1 - std::clamp(fillAlpha, 0.0, 1.0);
    if (n < fewestBars || !(perUnit > 0) || !std::isfinite(perUnit) || !(through < 1)) return std::nullopt;
    bool ordered = true;
    for (std::size_t i = 1; i < n; ++i) {
        if (bars[i].width != bars[0].width) return std::nullopt;
        if (!(bars[i].minX() >= bars[i - 1].minX())) ordered = false;
    }
    // Later fills until what shows through them is under half a level.
    const std::size_t enough =
        through <= 0 ? 1 : static_cast<std::size_t>(std::max(1.0, std::ceil(std::log(0.5 / 255) / std::log(through))));
    const double pixel = 1 / perUnit;
    // A bar's outline and its smoothing reach this far beyond its rectangle.
    const double margin = lineWidth / 2 + pixel;

    // A later bar covers all the height this one paints when it reaches beyond it at both ends,
    // or ends exactly where it does (both draw the same edge there, as bars on one baseline do).
    auto covers = [&](const Rect& later, const Rect& bar) {
        return (later.minY() == bar.minY() || later.minY() <= bar.minY() - margin) &&
               (later.maxY() == bar.maxY() || later.maxY() >= bar.maxY() + margin);
    };
    if (!ordered) return shownWhereRepeated(bars, enough, covers);

    // One sweep in drawing order: each bar counts towards the cover of the earlier bars still
    // short of theirs that it overlaps; the bar completing a bar's cover sets where it is cut. A
    // bar whose right edge the sweep passes, or that drops out of the bars followed, is drawn
    // whole. A bar's height is covered in two halves, each by later bars reaching over it and a
    // smoothed edge beyond the middle: segments of stacks, whose ends differ from bar to bar, are
    // seldom covered whole by one later segment, but soon by one reaching over the top and another
    // over the bottom.
    struct Open {
        double top, bottom, middle, right;  // the bar's edges, its middle, and its right edge
        std::size_t index;
        std::uint32_t upper = 0, lower = 0;  // later bars over its upper and its lower half
    };
    std::vector<Open> open;
    std::vector<Shown> out;
    bool reduced = false;
    auto whole = [&](std::size_t b) { out.push_back({b, bars[b]}); };
    for (std::size_t b = 0; b < n; ++b) {
        const Rect& bar = bars[b];
        const double left = bar.minX(), top = bar.minY(), bottom = bar.maxY();
        if (!std::isfinite(top) || !std::isfinite(bottom) || !std::isfinite(left)) {
            whole(b);
            continue;
        }
        std::size_t kept = 0;
        for (std::size_t k = 0; k < open.size(); ++k) {
            Open o = open[k];
            // Bars stand in the order of their left edges: one left behind by this bar's is whole.
            if (o.right <= left) {
                whole(o.index);
                continue;
            }
            const bool overTop = top == o.top || top <= o.top - margin;
            const bool overBottom = bottom == o.bottom || bottom >= o.bottom + margin;
            // A bar too short to halve (NaN middle) is covered by bars reaching over both ends.
            o.upper += overTop && (overBottom || bottom >= o.middle + margin);
            o.lower += overBottom && (overTop || top <= o.middle - margin);
            if (o.upper >= enough && o.lower >= enough) {
                // The part from the covering bar's left edge on lies under its fill and the
                // others'; the new right edge is drawn there, beyond that bar's edge and its
                // smoothing. Where the later bars' left edges stand within a quarter pixel of
                // this one's, it is left out.
                const Rect& earlier = bars[o.index];
                const double right = left + lineWidth + 2 * pixel;
                if (left - earlier.minX() <= 0.25 * pixel) {
                    reduced = true;
                } else if (right < o.right) {
                    reduced = true;
                    out.push_back({o.index, Rect{earlier.minX(), earlier.minY(), right - earlier.minX(), earlier.height}});
                } else {
                    whole(o.index);
                }
                continue;
            }
            open[kept++] = o;
        }
        open.resize(kept);
        open.push_back({top, bottom, bar.height >= 4 * margin ? bar.midY() : NAN, bar.maxX(), b});
        if (open.size() > mostOpen) {
            whole(open.front().index);
            open.erase(open.begin());
        }
    }
    if (!reduced) return std::nullopt;
    for (const Open& o : open) whole(o.index);
    std::sort(out.begin(), out.end(), [](const Shown& a, const Shown& b) { return a.index < b.index; });
    return out;
}

}  // namespace lumetrax::BarCover

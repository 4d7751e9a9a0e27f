// The parts of dense column bars that a screen shows: for each bar, the left edge of the later
// bar that completes enough cover over its height, found among the later bars that overlap it
// through a tree of how far the bars reach up and down.
#include "app/render/BarCover.hpp"

#include <algorithm>
#include <cmath>

namespace lumetrax::BarCover {

namespace {

constexpr std::size_t fewestBars = 2000;
// How many later bars reaching as far a bar looks at for the cover it needs (those within a
// smoothed edge of its own ends do not count); one that does not find it among them is drawn
// whole.
constexpr std::size_t mostLooks = 256;
// How many bars after a bar are looked at one by one before the tree is asked.
constexpr std::size_t nearby = 32;
// How many tree nodes a bar's search may visit in all before the bar is drawn whole.
constexpr std::size_t mostVisits = 2048;

// The bars' vertical extents, to find the next bar that reaches at least as high and as low as a
// given one: each node holds the highest top and the lowest bottom of its stretch of bars.
class ReachTree {
public:
    explicit ReachTree(std::span<const Rect> bars) {
        while (size_ < bars.size()) size_ *= 2;
        top_.assign(2 * size_, INFINITY);
        bottom_.assign(2 * size_, -INFINITY);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            // A NaN edge reaches nowhere.
            if (!std::isnan(bars[i].minY())) top_[size_ + i] = bars[i].minY();
            if (!std::isnan(bars[i].maxY())) bottom_[size_ + i] = bars[i].maxY();
        }
        for (std::size_t i = size_ - 1; i > 0; --i) {
            top_[i] = std::min(top_[2 * i], top_[2 * i + 1]);
            bottom_[i] = std::max(bottom_[2 * i], bottom_[2 * i + 1]);
        }
    }
    // The first index in [from, to) of a bar whose top is at most `top` and whose bottom is at
    // least `bottom`; `to` when there is none or when more than `visits` nodes would have to be
    // looked at to find it. A node may pass on both ends through different bars, none passing
    // both, so an unbounded search could walk the whole stretch: stacked segments of random
    // heights hold many such stretches.
    std::size_t firstReaching(std::size_t from, std::size_t to, double top, double bottom,
                              std::size_t& visits) const {
        return find(1, 0, size_, from, to, top, bottom, visits);
    }

private:
    std::size_t find(std::size_t node, std::size_t lo, std::size_t hi, std::size_t from, std::size_t to, double top,
                     double bottom, std::size_t& visits) const {
        if (visits == 0) return to;
        --visits;
        if (hi <= from || lo >= to || top_[node] > top || bottom_[node] < bottom) return to;
        if (hi - lo == 1) return lo;
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t left = find(2 * node, lo, mid, from, to, top, bottom, visits);
        return left != to || visits == 0 ? left : find(2 * node + 1, mid, hi, from, to, top, bottom, visits);
    }

    std::size_t size_ = 1;
    std::vector<double> top_, bottom_;
};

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

    const ReachTree reach(bars);

    std::vector<Shown> out;
    bool reduced = false;
    // The later bars that overlap a bar end before the first whose left edge lies at or beyond
    // its right edge: with equal widths, that end only moves on from bar to bar.
    std::size_t end = 0;
    for (std::size_t b = 0; b < n; ++b) {
        const Rect& bar = bars[b];
        end = std::max(end, b + 1);
        while (end < n && bars[end].minX() < bar.maxX()) ++end;
        if (!std::isfinite(bar.minY()) || !std::isfinite(bar.maxY()) || !std::isfinite(bar.minX())) {
            out.push_back({b, bar});
            continue;
        }
        // The covering bars: most lie close after this one, the rest are found through the tree.
        std::size_t found = 0, looks = 0, j = b + 1;
        double coveredFrom = bar.maxX();
        for (; j < end && j < b + 1 + nearby && found < enough; ++j)
            if (covers(bars[j], bar) && ++found == enough) coveredFrom = bars[j].minX();
        std::size_t visits = mostVisits;
        while (found < enough && looks < mostLooks) {
            j = reach.firstReaching(j, end, bar.minY(), bar.maxY(), visits);
            if (j == end) break;
            ++looks;
            if (covers(bars[j], bar) && ++found == enough) coveredFrom = bars[j].minX();
            ++j;
        }
        if (found < enough) {
            out.push_back({b, bar});
            continue;
        }
        if (coveredFrom - bar.minX() <= 0.25 * pixel) {
            // The later bars' left edges stand within a quarter pixel of this one's.
            reduced = true;
            continue;
        }
        // The part from the covering bar's left edge on lies under its fill and the others'; the
        // new right edge is drawn there, beyond that bar's edge and its smoothing.
        const double right = coveredFrom + lineWidth + 2 * pixel;
        if (right < bar.maxX()) {
            out.push_back({b, Rect{bar.minX(), bar.minY(), right - bar.minX(), bar.height}});
            reduced = true;
        } else {
            out.push_back({b, bar});
        }
    }
    if (!reduced) return std::nullopt;
    return out;
}

}  // namespace lumetrax::BarCover

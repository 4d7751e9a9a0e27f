// The parts of dense column bars that a screen shows: for each bar, the left edge of the later
// bar that completes enough cover over its height, found by looking ahead in drawing order and
// passing over blocks of bars that reach over neither of its ends.
#include "app/render/dense/bar/BarParts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

#include "core/model/OnThreads.hpp"

namespace lumetrax::BarCover {

namespace {

// How many later bars reaching as far a bar looks at for the cover it needs, among bars out of
// order at one place; one that does not find it among them is drawn whole.
constexpr std::size_t mostLooks = 256;
// How many later bars an ordered bar looks at for its cover, and how many blocks of them it
// passes over at once, before it is drawn whole: bars higher than all that follow them for long
// (a falling edge) would otherwise each look at all the rest.
constexpr std::size_t mostLooksAhead = 384;
constexpr std::size_t mostBlocksPassed = 512;
constexpr std::size_t blockSize = 32;
// Ordered bars are looked at on more threads only from this many per thread, and on a few at most.
constexpr std::size_t barsPerThread = 1 << 14;
constexpr std::size_t mostThreads = 4;

// The finite bars' indices by their left edges, bars at one place in drawing order: a stable
// radix sort of the edges' bits turned so that their order as integers is their order as numbers,
// a byte at a time from the lowest, passing over bytes that all edges share (the places of a
// plot share their sign and most of their exponent).
std::vector<std::size_t> byPlace(std::span<const Rect> bars) {
    struct Keyed {
        std::uint64_t key;
        std::size_t index;
    };
    std::vector<Keyed> keyed, other;
    keyed.reserve(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Rect& b = bars[i];
        if (!std::isfinite(b.minX()) || !std::isfinite(b.minY()) || !std::isfinite(b.maxY())) continue;
        const double x = b.minX() == 0 ? 0.0 : b.minX();  // −0 and 0 stand at one place
        std::uint64_t bits = 0;
        std::memcpy(&bits, &x, sizeof bits);
        bits = bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
        keyed.push_back({bits, i});
    }
    other.resize(keyed.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::size_t count[257] = {};
        for (const Keyed& k : keyed) ++count[((k.key >> shift) & 0xff) + 1];
        if (std::any_of(std::begin(count) + 1, std::end(count), [&](std::size_t c) { return c == keyed.size(); }))
            continue;
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const Keyed& k : keyed) other[count[(k.key >> shift) & 0xff]++] = k;
        keyed.swap(other);
    }
    std::vector<std::size_t> order;
    order.reserve(keyed.size());
    for (const Keyed& k : keyed) order.push_back(k.index);
    return order;
}

// Bars out of order, as X running over the same range again and again gives: only what later bars
// standing exactly where a bar stands (the same X) cover is taken out, found among the next few
// such bars. A bar with enough of them covering its height is left out; one with enough covering
// its lower end up to some height (as later bars on one baseline do) is drawn only above that
// height, and likewise from its upper end. The outline along the cut, a smoothed edge inside what
// those later bars cover, is buried under their fills.
template <class Covers>
std::optional<std::vector<Shown>> shownWhereRepeated(std::span<const Rect> bars, std::size_t enough, double margin,
                                                     double pixel, const Covers& covers) {
    const std::size_t n = bars.size();
    // By place, and among bars at one place in drawing order.
    std::vector<std::size_t> order = byPlace(bars);
    std::vector<bool> hidden(n, false);
    std::vector<Shown> cut;
    // The `enough` highest tops of later bars over a bar's lower end, and lowest bottoms of those
    // over its upper end, each kept in order.
    std::vector<double> tops, bottoms;
    auto keep = [&](std::vector<double>& kept, double value, auto before) {
        if (kept.size() == enough && !before(value, kept.back())) return;
        if (kept.size() == enough) kept.pop_back();
        kept.insert(std::upper_bound(kept.begin(), kept.end(), value, before), value);
    };
    // Per place, the lowest bottom and highest top of the bars after each: a bar that none of them
    // reaches over at either end, or far enough past it, needs no look (stacked segments, which
    // stand on one another, never do).
    std::vector<double> lowest, highest;
    bool reduced = false;
    for (std::size_t first = 0; first < order.size();) {
        std::size_t last = first + 1;
        while (last < order.size() && bars[order[last]].minX() == bars[order[first]].minX()) ++last;
        lowest.assign(last - first + 1, -INFINITY);
        highest.assign(last - first + 1, INFINITY);
        for (std::size_t k = last; k-- > first;) {
            lowest[k - first] = std::max(lowest[k - first + 1], bars[order[k]].maxY());
            highest[k - first] = std::min(highest[k - first + 1], bars[order[k]].minY());
        }
        for (std::size_t k = first; k + enough < last; ++k) {
            const Rect& bar = bars[order[k]];
            const double top = bar.minY(), bottom = bar.maxY();
            const double laterLowest = lowest[k - first + 1], laterHighest = highest[k - first + 1];
            const bool overBottom = laterLowest >= bottom, overTop = laterHighest <= top;
            if (!(overBottom && overTop) && !(overBottom && laterHighest + margin < bottom - pixel) &&
                !(overTop && laterLowest - margin > top + pixel))
                continue;
            std::size_t found = 0;
            tops.clear();
            bottoms.clear();
            for (std::size_t m = k + 1; m < last && m <= k + mostLooks && found < enough; ++m) {
                const Rect& later = bars[order[m]];
                if (covers(later, bar)) ++found;
                if (later.maxY() == bottom || later.maxY() >= bottom + margin) keep(tops, later.minY(), std::less<>());
                if (later.minY() == top || later.minY() <= top - margin) keep(bottoms, later.maxY(), std::greater<>());
            }
            if (found == enough) {
                hidden[order[k]] = reduced = true;
                continue;
            }
            // What lies a smoothed edge beyond where the enough-th later bar ends is under them all.
            const double keptAbove = tops.size() == enough ? tops.back() + margin : bottom;
            const double keptBelow = bottoms.size() == enough ? bottoms.back() - margin : top;
            const double fromBelow = bottom - std::max(keptAbove, top), fromAbove = std::min(keptBelow, bottom) - top;
            if (std::max(fromBelow, fromAbove) < pixel) continue;
            hidden[order[k]] = reduced = true;
            cut.push_back({order[k], fromBelow >= fromAbove
                                         ? Rect{bar.minX(), top, bar.maxX() - bar.minX(), keptAbove - top}
                                         : Rect{bar.minX(), keptBelow, bar.maxX() - bar.minX(), bottom - keptBelow}});
        }
        first = last;
    }
    if (!reduced) return std::nullopt;
    std::sort(cut.begin(), cut.end(), [](const Shown& a, const Shown& b) { return a.index < b.index; });
    std::vector<Shown> out;
    auto c = cut.begin();
    for (std::size_t b = 0; b < n; ++b) {
        if (c != cut.end() && c->index == b)
            out.push_back(*c++);
        else if (!hidden[b])
            out.push_back({b, bars[b]});
    }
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
    if (!ordered) return shownWhereRepeated(bars, enough, margin, pixel, covers);

    // Each bar looks ahead in drawing order for the later bar that completes its cover; the bars
    // stand in the order of their left edges, so one whose right edge that look passes first is
    // drawn whole, as is one that finds no cover within its share of looks. A bar's height is
    // covered in two halves, each by later bars reaching over it and a smoothed edge beyond the
    // middle: segments of stacks, whose ends differ from bar to bar, are seldom covered whole by one
    // later segment, but soon by one reaching over the top and another over the bottom.

    // A bar's ends as a look reads them: the top and bottom of bars that have both, NaN for the
    // others, which no comparison below counts.
    auto topOf = [&](std::size_t b) {
        const double t = bars[b].minY(), d = bars[b].maxY();
        return std::isfinite(t) && std::isfinite(d) ? t : NAN;
    };
    auto bottomOf = [&](std::size_t b) {
        const double t = bars[b].minY(), d = bars[b].maxY();
        return std::isfinite(t) && std::isfinite(d) ? d : NAN;
    };
    // The highest top and lowest bottom of every eight bars and of every block of 32, for looks
    // that pass over those none of which reaches over an end: a bar standing above its neighbours
    // (a peak of noise) finds its cover far ahead at little cost, and one far above most of them
    // looks only at the eights holding the few that reach over it. Bars without both ends add
    // to neither.
    struct Reach {
        double top = INFINITY, bottom = -INFINITY;
    };
    std::vector<Reach> summary((n + blockSize - 1) / blockSize), eights((n + 7) / 8);
    const std::size_t threads = std::max<std::size_t>(1, threadsFor(n, barsPerThread, mostThreads));
    onThreads(threads, [&](std::size_t t) {
        const std::size_t from = n * t / threads / blockSize * blockSize;
        const std::size_t to = t + 1 == threads ? n : n * (t + 1) / threads / blockSize * blockSize;
        for (std::size_t b = from; b < to; ++b) {
            const double top = topOf(b), bottom = bottomOf(b);
            if (std::isnan(top)) continue;
            Reach& k = summary[b / blockSize];
            Reach& e = eights[b / 8];
            k.top = std::min(k.top, top);
            k.bottom = std::max(k.bottom, bottom);
            e.top = std::min(e.top, top);
            e.bottom = std::max(e.bottom, bottom);
        }
    });
    // How far past a bar a look can reach: every block it may pass over, then its looks (and what
    // a block's start leaves of the first).
    constexpr std::size_t reach = mostBlocksPassed * blockSize + mostLooksAhead + blockSize;
    // Bars are looked at in windows of this many, their ends and those of the bars their looks
    // may reach copied side by side first (a window's copy stays in a core's cache).
    constexpr std::size_t window = std::size_t{1} << 15;
    struct Part {
        std::vector<Shown> out;
        bool reduced = false;
    };
    auto look = [&](std::size_t first, std::vector<double>& tops, std::vector<double>& bottoms, Part& part) {
        std::vector<Shown>& out = part.out;
        const std::size_t last = std::min(n, first + window), copied = std::min(n, last + reach);
        tops.resize(copied - first);
        bottoms.resize(copied - first);
        for (std::size_t b = first; b < copied; ++b) {
            tops[b - first] = topOf(b);
            bottoms[b - first] = bottomOf(b);
        }
        const double* const topAt = tops.data();
        const double* const bottomAt = bottoms.data();
        // The first bar standing wholly right of the current one: bars that far on no longer
        // cover it.
        std::size_t beyond = first;
        for (std::size_t b = first; b < last; ++b) {
            const Rect& bar = bars[b];
            const double top = topAt[b - first], bottom = bottomAt[b - first];
            if (std::isnan(top)) {
                out.push_back({b, bar});
                continue;
            }
            const double left = bar.minX(), right = bar.maxX();
            while (beyond < n && bars[beyond].minX() < right) ++beyond;
            // A bar too short to halve (NaN middle) is covered by bars reaching over both ends.
            const double middle = bar.height >= 4 * margin ? bar.midY() : NAN;
            const double overTopAt = top - margin, overBottomAt = bottom + margin;
            const double pastMiddleDown = middle + margin, pastMiddleUp = middle - margin;
            const double upperNeedsBottom = std::isnan(middle) ? bottom : std::min(bottom, pastMiddleDown);
            const double lowerNeedsTop = std::isnan(middle) ? top : std::max(top, pastMiddleUp);
            std::size_t upper = 0, lower = 0, looks = mostLooksAhead, passes = mostBlocksPassed;
            std::size_t coverAt = n;  // the bar completing the cover
            // A block or an eight passed over holds no bar that adds to a half still short of
            // its cover: the upper half takes a bar reaching over the top and over the bottom
            // or past the middle, the lower one a bar reaching over the bottom and over the top
            // or past the middle.
            auto mayAdd = [&](const Reach& some) {
                return (upper < enough && some.top <= top && some.bottom >= upperNeedsBottom) ||
                       (lower < enough && some.bottom >= bottom && some.top <= lowerNeedsTop);
            };
            for (std::size_t j = b + 1; j < beyond && looks > 0 && coverAt == n;) {
                const std::size_t blockEnd = std::min({(j / blockSize + 1) * blockSize, beyond, j + looks});
                if (j % blockSize == 0 && blockEnd == j + blockSize && passes > 0 && !mayAdd(summary[j / blockSize])) {
                    j = blockEnd;
                    --passes;
                    continue;
                }
                looks -= blockEnd - j;
                while (j < blockEnd) {
                    const std::size_t end = std::min(blockEnd, (j / 8 + 1) * 8);
                    // Eights that add to neither half still short are passed over (they count
                    // as looked at, as the whole block does).
                    if (end == j + 8 && !mayAdd(eights[j / 8])) {
                        j = end;
                        continue;
                    }
                    for (; j < end; ++j) {
                        const double laterTop = topAt[j - first], laterBottom = bottomAt[j - first];
                        // Bitwise, not short-circuit: these depend on the data and mispredict as
                        // branches.
                        const bool overTop = (laterTop == top) | (laterTop <= overTopAt);
                        const bool overBottom = (laterBottom == bottom) | (laterBottom >= overBottomAt);
                        upper += overTop & (overBottom | (laterBottom >= pastMiddleDown));
                        lower += overBottom & (overTop | (laterTop <= pastMiddleUp));
                        if ((upper >= enough) & (lower >= enough)) {
                            coverAt = j;
                            break;
                        }
                    }
                    if (coverAt != n) break;
                }
            }
            if (coverAt == n) {
                out.push_back({b, bar});
                continue;
            }
            // The part from the covering bar's left edge on lies under its fill and the others';
            // the new right edge is drawn there, beyond that bar's edge and its smoothing. Where
            // the later bars' left edges stand within a quarter pixel of this one's, it is left
            // out.
            const double coverFrom = bars[coverAt].minX();
            const double cut = coverFrom + lineWidth + 2 * pixel;
            if (coverFrom - left <= 0.25 * pixel) {
                part.reduced = true;
            } else if (cut < right) {
                part.reduced = true;
                out.push_back({b, Rect{left, top, cut - left, bottom - top}});
            } else {
                out.push_back({b, bar});
            }
        }
    };
    // Windows are handed out one at a time, so that threads slowed by others (or by a window of
    // many peaks) leave the rest to the others.
    std::vector<Part> parts((n + window - 1) / window);
    std::atomic<std::size_t> next{0};
    onThreads(threads, [&](std::size_t) {
        std::vector<double> tops, bottoms;
        for (std::size_t w; (w = next.fetch_add(1)) < parts.size();) look(w * window, tops, bottoms, parts[w]);
    });
    if (std::none_of(parts.begin(), parts.end(), [](const Part& p) { return p.reduced; })) return std::nullopt;
    std::size_t total = 0;
    for (const Part& p : parts) total += p.out.size();
    std::vector<Shown> out;
    out.reserve(total);
    for (const Part& p : parts) out.insert(out.end(), p.out.begin(), p.out.end());
    return out;
}

}  // namespace lumetrax::BarCover

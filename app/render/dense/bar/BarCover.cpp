#include "app/render/dense/bar/BarParts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <tuple>
#include <utility>

#include "app/render/base/StopCheck.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::BarCover {

namespace {

// Looks before a bar is drawn whole: a falling edge would otherwise make each bar look at the rest.
constexpr std::size_t mostLooks = 256;
constexpr std::size_t mostLooksAhead = 384;
constexpr std::size_t mostBlocksPassed = 512;
constexpr std::size_t blockSize = 32;
constexpr std::size_t barsPerThread = 1 << 14;
constexpr std::size_t mostThreads = 4;

// The finite bars' indices by their left edges, stable: a radix sort of the edges' bits, passing
// over bytes that all share (a plot's places share their sign and most of their exponent).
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

// Bars out of order (X running over one range again and again): a bar with enough later bars at
// its own place covering its height is left out; one with enough covering one end up to some
// height is drawn only beyond it, its outline along the cut buried under their fills.
std::optional<std::vector<Shown>> shownWhereRepeated(std::span<const Rect> bars, std::size_t enough, double margin,
                                                     double pixel) {
    const std::size_t n = bars.size();
    std::vector<std::size_t> order = byPlace(bars);
    std::vector<bool> hidden(n, false);
    std::vector<Shown> cut;
    std::vector<double> tops, bottoms;
    auto keep = [&](std::vector<double>& kept, double value, auto before) {
        if (kept.size() == enough && !before(value, kept.back())) return;
        if (kept.size() == enough) kept.pop_back();
        kept.insert(std::upper_bound(kept.begin(), kept.end(), value, before), value);
    };
    // Per place, the lowest bottom and highest top of the bars after each: a bar none reaches
    // over (as stacked segments) needs no look.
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
                // Ending exactly where the bar does covers its edge too (bars on one baseline).
                const bool coversTop = later.minY() == top || later.minY() <= top - margin;
                const bool coversBottom = later.maxY() == bottom || later.maxY() >= bottom + margin;
                found += coversTop && coversBottom;
                if (coversBottom) keep(tops, later.minY(), std::less<>());
                if (coversTop) keep(bottoms, later.maxY(), std::greater<>());
            }
            if (found == enough) {
                hidden[order[k]] = reduced = true;
                continue;
            }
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
    const std::size_t enough =
        through <= 0 ? 1 : static_cast<std::size_t>(std::max(1.0, std::ceil(std::log(0.5 / 255) / std::log(through))));
    const double pixel = 1 / perUnit;
    const double margin = lineWidth / 2 + pixel;
    if (!ordered) return shownWhereRepeated(bars, enough, margin, pixel);

    // Each bar looks ahead for the later bar that completes its cover, in two halves of its height:
    // segments of stacks are seldom covered whole by one later segment, but soon by one over the
    // top and another over the bottom. Bars without both ends read NaN, which no comparison counts.
    auto ends = [&](std::size_t b) {
        const double t = bars[b].minY(), d = bars[b].maxY();
        return std::isfinite(t) && std::isfinite(d) ? std::pair{t, d} : std::pair<double, double>(NAN, NAN);
    };
    // The reach of every eight bars and block of 32, for looks passing over those that reach over
    // no end: a peak of noise finds its cover far ahead at little cost.
    struct Reach {
        double top = INFINITY, bottom = -INFINITY;
    };
    std::vector<Reach> summary((n + blockSize - 1) / blockSize), eights((n + 7) / 8);
    const std::size_t threads = std::max<std::size_t>(1, threadsFor(n, barsPerThread, mostThreads));
    onThreads(threads, [&](std::size_t t) {
        const std::size_t from = n * t / threads / blockSize * blockSize;
        const std::size_t to = t + 1 == threads ? n : n * (t + 1) / threads / blockSize * blockSize;
        for (std::size_t b = from; b < to; ++b) {
            const auto [top, bottom] = ends(b);
            if (std::isnan(top)) continue;
            for (Reach* r : {&summary[b / blockSize], &eights[b / 8]}) {
                r->top = std::min(r->top, top);
                r->bottom = std::max(r->bottom, bottom);
            }
        }
    });
    constexpr std::size_t reach = mostBlocksPassed * blockSize + mostLooksAhead + blockSize;
    // A window's copy of the ends its looks may reach stays in a core's cache.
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
        for (std::size_t b = first; b < copied; ++b) std::tie(tops[b - first], bottoms[b - first]) = ends(b);
        const double* const topAt = tops.data();
        const double* const bottomAt = bottoms.data();
        // The first bar wholly right of the current one.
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
            const double middle = bar.height >= 4 * margin ? bar.midY() : NAN;
            const double overTopAt = top - margin, overBottomAt = bottom + margin;
            const double pastMiddleDown = middle + margin, pastMiddleUp = middle - margin;
            const double upperNeedsBottom = std::isnan(middle) ? bottom : std::min(bottom, pastMiddleDown);
            const double lowerNeedsTop = std::isnan(middle) ? top : std::max(top, pastMiddleUp);
            std::size_t upper = 0, lower = 0, looks = mostLooksAhead, passes = mostBlocksPassed;
            std::size_t coverAt = n;  // the bar completing the cover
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
                    if (end == j + 8 && !mayAdd(eights[j / 8])) {
                        j = end;
                        continue;
                    }
                    for (; j < end; ++j) {
                        const double laterTop = topAt[j - first], laterBottom = bottomAt[j - first];
                        // Bitwise: as branches these mispredict.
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
            // Cut beyond the covering bar's edge and its smoothing; left out within a quarter pixel.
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
    // One window at a time, so that a slowed thread leaves the rest to the others; a drawing let go
    // of starts no more windows.
    std::vector<Part> parts((n + window - 1) / window);
    std::atomic<std::size_t> next{0};
    const StopCheck::Shared stop;
    onThreads(threads, [&](std::size_t) {
        std::vector<double> tops, bottoms;
        for (std::size_t w; !stop.stopped() && (w = next.fetch_add(1)) < parts.size();)
            look(w * window, tops, bottoms, parts[w]);
    });
    TaskControl::check();
    if (std::none_of(parts.begin(), parts.end(), [](const Part& p) { return p.reduced; })) return std::nullopt;
    std::size_t total = 0;
    for (const Part& p : parts) total += p.out.size();
    std::vector<Shown> out;
    out.reserve(total);
    for (const Part& p : parts) out.insert(out.end(), p.out.begin(), p.out.end());
    return out;
}

}  // namespace lumetrax::BarCover

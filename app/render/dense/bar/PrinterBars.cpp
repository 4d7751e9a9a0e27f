// In each column the bars reaching its middle are taken last first, each settling what its outline
// covers and adding a layer of fill below what is still open; the bars are found through buckets
// by left edge and a tree of their vertical reach, so a bar hidden everywhere is seldom looked at.
// A column whose bars all ink their whole reach there, as stacks of bars thinner than their
// outlines do, is the union of those reaches, found in one pass over them.
#include "app/render/dense/bar/BarParts.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <queue>
#include <utility>

#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::PrinterBars {

namespace {

// Fills too clear to hide what is under them within this many layers are drawn bar by bar.
constexpr int mostLayers = 64;
// Columns a bar may reach over, and looks per bar, before the bars are drawn one by one instead.
constexpr double mostBucketsPerColumn = 1 << 16;
constexpr std::size_t looksPerBar = 256;
constexpr std::size_t barsPerThread = 1 << 15;

template <class T>
using Scratch = std::vector<T, HugePageAllocator<T>>;

// A bar of no height (flat) or no width (upright) is outlined as a line not reaching past its ends.
enum class Shape : std::uint8_t { box, flat, upright, none };

Shape shapeOf(const Rect& r) {
    const bool flat = r.height == 0, upright = r.width == 0;
    return flat && upright ? Shape::none : flat ? Shape::flat : upright ? Shape::upright : Shape::box;
}

std::pair<double, double> reachOf(const Rect& r, double half) {
    const Shape shape = shapeOf(r);
    const double h = shape == Shape::upright ? 0 : half;
    return shape == Shape::none ? std::pair<double, double>(INFINITY, -INFINITY)
                                : std::pair{r.minY() - h, r.maxY() + h};
}

// A stretch of a column, open or settled (by an outline where inked, else by fills).
struct Part {
    double y0, y1;
    int layers;
    bool inked = false;
};

class Column {
public:
    Column(double y0, double y1, int enough) : enough_(enough) { open_.push_back({y0, y1, 0}); }

    bool done() const { return open_.empty(); }
    // The open parts stand in order down the column, apart: the first reaching below y0 decides.
    bool meets(double y0, double y1) const {
        const auto it = firstBelow(y0);
        return it != open_.end() && it->y0 < y1;
    }
    void ink(double y0, double y1) { apply(y0, y1, true); }
    void fill(double y0, double y1) { apply(y0, y1, false); }
    std::vector<Part>& finish() {
        for (const Part& o : open_)
            if (o.layers > 0) settled_.push_back(o);
        open_.clear();
        std::sort(settled_.begin(), settled_.end(), [](const Part& a, const Part& b) { return a.y0 < b.y0; });
        return settled_;
    }

private:
    // Each open part within y0 … y1 settled by the outline, or given a layer of fill (settled with enough).
    // Only the parts it meets are looked at: a column of many bars of different heights breaks
    // into many parts.
    void apply(double y0, double y1, bool inked) {
        if (!(y0 < y1)) return;
        const auto first = firstBelow(y0);
        auto last = first;
        while (last != open_.end() && last->y0 < y1) ++last;
        if (first == last) return;
        // Bars stacked one on another settle one end of one open part each: that part shrinks in place.
        if (last - first == 1 && (inked || first->layers + 1 >= enough_) && (!(first->y0 < y0) || !(first->y1 > y1))) {
            Part& o = *first;
            settle({std::max(o.y0, y0), std::min(o.y1, y1), inked ? o.layers : o.layers + 1, inked});
            if (!(o.y0 < y0) && !(o.y1 > y1))
                open_.erase(first);
            else if (!(o.y0 < y0))
                o.y0 = y1;
            else
                o.y1 = y0;
            return;
        }
        scratch_.clear();
        for (auto it = first; it != last; ++it) {
            const Part o = *it;
            if (o.y0 < y0) scratch_.push_back({o.y0, y0, o.layers});
            Part part{std::max(o.y0, y0), std::min(o.y1, y1), o.layers, inked};
            if (!inked && ++part.layers < enough_)
                scratch_.push_back(part);
            else
                settle(part);
            if (o.y1 > y1) scratch_.push_back({y1, o.y1, o.layers});
        }
        const auto at = first - open_.begin();
        const auto replaced = last - first, with = static_cast<std::ptrdiff_t>(scratch_.size());
        if (with > replaced)
            open_.insert(open_.begin() + at + replaced, scratch_.begin() + replaced, scratch_.end());
        else if (with < replaced)
            open_.erase(open_.begin() + at + with, open_.begin() + at + replaced);
        std::copy(scratch_.begin(), scratch_.begin() + std::min(with, replaced), open_.begin() + at);
    }
    // A settled part joins the one settled just before where they meet and show alike: what is
    // written of a column is the union of its parts of each kind, and a stack of bars settles
    // thousands of pieces that meet so.
    void settle(const Part& part) {
        if (!settled_.empty()) {
            Part& back = settled_.back();
            if (back.layers == part.layers && back.inked == part.inked) {
                if (back.y1 == part.y0) {
                    back.y1 = part.y1;
                    return;
                }
                if (back.y0 == part.y1) {
                    back.y0 = part.y0;
                    return;
                }
            }
        }
        settled_.push_back(part);
    }
    std::vector<Part>::const_iterator firstBelow(double y) const {
        return std::partition_point(open_.begin(), open_.end(), [y](const Part& o) { return !(o.y1 > y); });
    }
    std::vector<Part>::iterator firstBelow(double y) {
        return std::partition_point(open_.begin(), open_.end(), [y](const Part& o) { return !(o.y1 > y); });
    }

    int enough_;
    std::vector<Part> open_, scratch_, settled_;
};

// The vertical reach of the bars in bucket order, in blocks of eight.
class ReachTree {
public:
    ReachTree(std::span<const Rect> bars, const Scratch<std::uint32_t>& order, double half)
        : bars_(bars), order_(order), half_(half) {
        const std::size_t blocks = (order.size() + block - 1) / block;
        while (size_ < blocks) size_ *= 2;
        top_.assign(2 * size_, INFINITY);
        bottom_.assign(2 * size_, -INFINITY);
        for (std::size_t p = 0; p < order.size(); ++p) {
            const auto [top, bottom] = reachOf(bars[order[p]], half);
            top_[size_ + p / block] = std::min(top_[size_ + p / block], top);
            bottom_[size_ + p / block] = std::max(bottom_[size_ + p / block], bottom);
        }
        for (std::size_t k = size_; k-- > 1;) {
            top_[k] = std::min(top_[2 * k], top_[2 * k + 1]);
            bottom_[k] = std::max(bottom_[2 * k], bottom_[2 * k + 1]);
        }
    }

    // The last place in [from, to) whose bar meets what `column` has open; `to` for none.
    std::size_t lastMeeting(std::size_t from, std::size_t to, const Column& column, std::size_t& looks) const {
        if (from >= to) return to;
        const std::size_t firstWhole = (from + block - 1) / block, endWhole = to / block;
        if (firstWhole >= endWhole) return scan(from, to, column, looks).value_or(to);
        if (auto p = scan(endWhole * block, to, column, looks)) return *p;
        std::size_t lo = firstWhole + size_, hi = endWhole + size_;
        std::size_t fromRight[64], fromLeft[64];
        std::size_t rights = 0, lefts = 0;
        while (lo < hi) {
            if (hi & 1) fromRight[rights++] = --hi;
            if (lo & 1) fromLeft[lefts++] = lo++;
            lo >>= 1, hi >>= 1;
        }
        while (lefts > 0) fromRight[rights++] = fromLeft[--lefts];
        for (std::size_t k = 0; k < rights; ++k)
            if (auto p = descend(fromRight[k], column, looks)) return *p;
        return scan(from, firstWhole * block, column, looks).value_or(to);
    }

private:
    static constexpr std::size_t block = 8;

    std::optional<std::size_t> scan(std::size_t from, std::size_t to, const Column& column, std::size_t& looks) const {
        for (std::size_t p = to; p-- > from;) {
            ++looks;
            const auto [top, bottom] = reachOf(bars_[order_[p]], half_);
            if (column.meets(top, bottom)) return p;
        }
        return std::nullopt;
    }

    std::optional<std::size_t> descend(std::size_t node, const Column& column, std::size_t& looks) const {
        ++looks;
        if (!column.meets(top_[node], bottom_[node])) return std::nullopt;
        if (node >= size_) {
            const std::size_t first = (node - size_) * block;
            return scan(first, std::min(first + block, order_.size()), column, looks);
        }
        if (auto p = descend(2 * node + 1, column, looks)) return p;
        return descend(2 * node, column, looks);
    }

    std::span<const Rect> bars_;
    const Scratch<std::uint32_t>& order_;
    double half_;
    std::size_t size_ = 1;
    Scratch<double> top_, bottom_;
};

bool covered(const std::vector<std::pair<double, double>>& stretches, double y0, double y1) {
    auto it = std::upper_bound(stretches.begin(), stretches.end(), y0,
                               [](double y, const std::pair<double, double>& s) { return y < s.first; });
    return it != stretches.begin() && it[-1].first <= y0 && it[-1].second >= y1;
}

// Rectangles of one paint, a run continuing the same run of the column before as one rectangle.
class Runs {
public:
    void add(double y0, double y1, double left, double right, double before, std::vector<Rect>& rects) {
        while (prev_ < before_.size() && before_[prev_].y0 < y0) ++prev_;
        if (prev_ < before_.size() && before_[prev_].y0 == y0 && before_[prev_].y1 == y1 &&
            before_[prev_].right == left) {
            before_[prev_].continued = true;
            now_.push_back({y0, y1, right, before_[prev_].rect, false});
            rects[now_.back().rect].width = right - rects[now_.back().rect].x;
            return;
        }
        now_.push_back({y0, y1, right, rects.size(), false});
        rects.push_back({left - before, y0, right - left + before, y1 - y0});
    }
    // Each run the column does not continue reaches `reach` into the next one where that is `bare`.
    void nextColumn(std::vector<Rect>& rects, const std::vector<std::pair<double, double>>& bare, double reach) {
        for (const Run& run : before_)
            if (!run.continued && reach > 0 && covered(bare, run.y0, run.y1)) rects[run.rect].width += reach;
        before_.swap(now_);
        now_.clear();
        prev_ = 0;
    }

private:
    struct Run {
        double y0, y1, right;
        std::size_t rect;
        bool continued;
    };
    std::vector<Run> before_, now_;
    std::size_t prev_ = 0;
};

// Column bounds at the bars' vertical edges, never less than a grid column apart.
std::vector<double> columnBounds(std::span<const Rect> bars, double half, double g, double left, double right,
                                 const Rect& window) {
    const std::size_t cells = static_cast<std::size_t>(right - left + 1);
    std::vector<double> first(cells, INFINITY), last(cells, -INFINITY);
    auto edge = [&](double x) {
        const double at = std::floor(x * g) - left;
        if (!(at >= 0 && at < static_cast<double>(cells))) return;
        const auto c = static_cast<std::size_t>(at);
        first[c] = std::min(first[c], x);
        last[c] = std::max(last[c], x);
    };
    for (const Rect& b : bars) {
        const Shape shape = shapeOf(b);
        if (shape == Shape::none) continue;
        const double x0 = b.minX(), x1 = b.maxX(), h = shape == Shape::flat ? 0 : half;
        edge(x0 - h), edge(x0 + h);
        if (shape != Shape::upright) edge(x1 - h), edge(x1 + h);
    }
    std::vector<double> bounds{window.minX()};
    const double cell = 1 / g;
    for (std::size_t c = 0; c < cells; ++c) {
        for (double x : {first[c], last[c]}) {
            if (x >= bounds.back() + cell && x < window.maxX()) {
                bounds.push_back(x);
                break;
            }
        }
    }
    bounds.push_back(window.maxX());
    return bounds;
}

// Bar `r` under what `column` has so far, along the column's middle.
void settle(Column& column, const Rect& r, double middle, double half, bool filled) {
    const double x0 = r.minX(), x1 = r.maxX(), top = r.minY(), bottom = r.maxY();
    const auto [reachTop, reachBottom] = reachOf(r, half);
    if (!column.meets(reachTop, reachBottom)) return;
    switch (shapeOf(r)) {
        case Shape::flat:
            if (x0 <= middle && middle <= x1) column.ink(top - half, top + half);
            break;
        case Shape::upright:
            if (std::abs(middle - x0) <= half) column.ink(top, bottom);
            break;
        case Shape::box:
            if (std::abs(middle - x0) <= half || std::abs(middle - x1) <= half ||
                (x0 < middle && middle < x1 && bottom - top <= 2 * half)) {
                column.ink(reachTop, reachBottom);
            } else if (x0 < middle && middle < x1) {
                column.ink(top - half, top + half);
                column.ink(bottom - half, bottom + half);
                if (filled) column.fill(top, bottom);
            }
            break;
        case Shape::none:
            break;
    }
}

// What a column shows where every bar reaching its middle, of those in order[from] up to
// order[to], inks its whole reach there (there its edge, a bar no taller than the line is wide,
// a line): their reaches within top … bottom, as one stretch settled by the outline over no fill,
// whatever their order. False at the first bar that would fill or leave its middle open, or where
// the reaches do not make one stretch. A stack of bars thinner than their outlines is so.
bool inkedWhole(std::span<const Rect> bars, const Scratch<std::uint32_t>& order, std::size_t from, std::size_t to,
                double middle, double half, double top, double bottom, std::size_t& looks, std::vector<Part>& shown) {
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t p = from; p < to; ++p) {
        ++looks;
        const Rect& r = bars[order[p]];
        const double x0 = r.minX(), x1 = r.maxX();
        double y0 = 0, y1 = 0;
        switch (shapeOf(r)) {
            case Shape::box: {
                const bool edge = std::abs(middle - x0) <= half || std::abs(middle - x1) <= half;
                if (!edge && !(x0 < middle && middle < x1)) continue;
                if (!edge && r.maxY() - r.minY() > 2 * half) return false;
                y0 = r.minY() - half, y1 = r.maxY() + half;
                break;
            }
            case Shape::flat:
                if (!(x0 <= middle && middle <= x1)) continue;
                y0 = r.minY() - half, y1 = r.minY() + half;
                break;
            case Shape::upright:
                if (!(std::abs(middle - x0) <= half)) continue;
                y0 = r.minY(), y1 = r.maxY();
                break;
            case Shape::none:
                continue;
        }
        y0 = std::max(y0, top), y1 = std::min(y1, bottom);
        if (!(y0 < y1)) continue;
        if (lo < hi && (y0 > hi || y1 < lo)) return false;
        lo = std::min(lo, y0), hi = std::max(hi, y1);
    }
    shown.clear();
    if (lo < hi) shown.push_back({lo, hi, 0, true});
    return true;
}

}  // namespace

std::optional<std::vector<Paint>> flatten(std::span<const Rect> bars, const Color& fill, const Color& stroke,
                                          double lineWidth, double columnsPerUnit, const Rect& window) {
    const double g = columnsPerUnit;
    if (bars.empty() || !(stroke.a >= 1) || !std::isfinite(g) || !(g > 0) || !std::isfinite(lineWidth) ||
        !(lineWidth > 0))
        return std::nullopt;
    const double alpha = std::clamp(fill.a, 0.0, 1.0);
    int enough = 1;
    if (alpha < 1 && alpha > 0) {
        const double layers = std::ceil(std::log(0.5 / 255) / std::log(1 - alpha));
        if (!(layers <= mostLayers)) return std::nullopt;
        enough = std::max(1, static_cast<int>(layers));
    }
    const double half = lineWidth / 2;

    const double left = std::floor(window.minX() * g), right = std::floor(window.maxX() * g);
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(window.minY()) || !std::isfinite(window.maxY()))
        return std::nullopt;
    if (!(right - left + 1 < static_cast<double>(bars.size()))) return std::nullopt;
    double widest = 0;
    for (const Rect& r : bars) {
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
            return std::nullopt;
        widest = std::max(widest, std::abs(r.width));
    }

    // Buckets by the column of the left edge, in drawing order within each.
    const double reach = std::ceil((widest + half) * g) + 1;
    if (!(reach < mostBucketsPerColumn)) return std::nullopt;
    const double firstBucket = left - reach - 1, lastBucket = right + reach + 1;
    const std::size_t buckets = static_cast<std::size_t>(lastBucket - firstBucket + 1);
    std::vector<std::uint32_t> start;
    Scratch<std::uint32_t> order;
    auto bucketOf = [&](std::size_t i, const auto& put) {
        const double at = std::floor(bars[i].minX() * g) - firstBucket;
        if (shapeOf(bars[i]) != Shape::none && at >= 0 && at < static_cast<double>(buckets))
            put(static_cast<std::size_t>(at));
    };
    bucketed(bars.size(), buckets, bucketOf, start, order);
    if (order.empty()) return std::nullopt;
    const ReachTree tree(bars, order, half);

    // The paints: the outline under fills, the fill over stretches under at least k layers for each
    // k, and the bare outline, drawn over what it borders: what the others paint reaches under it
    // by up to a column, so that those borders are smoothed as the bars' own edges, not twice.
    const std::size_t onTop = static_cast<std::size_t>(enough) + 1;
    std::vector<Paint> paints(onTop + 1);
    paints[0].color = paints[onTop].color = stroke;
    for (int k = 1; k <= enough; ++k) paints[static_cast<std::size_t>(k)].color = fill.withAlpha(alpha);
    std::vector<Runs> runs(paints.size());
    std::size_t written = 0;
    const std::size_t mostLooks = looksPerBar * bars.size() + (std::size_t{1} << 24);
    const double cell = 1 / g;
    std::vector<std::pair<double, double>> bare, bareBefore;
    double widthBefore = 0;

    // Bars in bucket order (X rising) are looked for in all a column's buckets at once.
    bool inOrder = true;
    for (std::size_t p = 1; p < order.size() && inOrder; ++p) inOrder = order[p] > order[p - 1];
    struct Next {
        std::uint32_t bar;
        std::size_t place, from;
        bool operator<(const Next& other) const { return bar < other.bar; }
    };
    const std::vector<double> bounds = columnBounds(bars, half, g, left, right, window);
    const std::size_t columns = bounds.size() - 1;

    std::vector<std::vector<Part>> shownIn(columns);
    std::atomic<std::size_t> looked{0}, nextStretch{0};
    std::atomic<bool> tooLong{false};
    constexpr std::size_t stretch = 16;
    const std::size_t threads = threadsFor(bars.size(), barsPerThread);
    onThreads(threads, [&](std::size_t) {
        std::priority_queue<Next> next;
        for (std::size_t first; !tooLong && (first = nextStretch.fetch_add(stretch)) < columns;) {
            std::size_t looks = 0;
            for (std::size_t k = first; k < std::min(columns, first + stretch); ++k) {
                const double middle = (bounds[k] + bounds[k + 1]) / 2;
                const double fromBucket = std::max(0.0, std::floor((middle - widest - half) * g) - firstBucket);
                const double toBucket =
                    std::min(static_cast<double>(buckets - 1), std::floor((middle + half) * g) - firstBucket);
                if (fromBucket <= toBucket && window.minY() < window.maxY() &&
                    inkedWhole(bars, order, start[static_cast<std::size_t>(fromBucket)],
                               start[static_cast<std::size_t>(toBucket) + 1], middle, half, window.minY(),
                               window.maxY(), looks, shownIn[k]))
                    continue;
                Column column(window.minY(), window.maxY(), enough);
                next = {};
                auto look = [&](std::size_t from, std::size_t before) {
                    const std::size_t at = tree.lastMeeting(from, before, column, looks);
                    if (at < before) next.push({order[at], at, from});
                };
                if (inOrder && fromBucket <= toBucket) {
                    look(start[static_cast<std::size_t>(fromBucket)], start[static_cast<std::size_t>(toBucket) + 1]);
                } else {
                    for (double b = fromBucket; b <= toBucket; ++b) {
                        const auto bucket = static_cast<std::size_t>(b);
                        look(start[bucket], start[bucket + 1]);
                    }
                }
                while (!next.empty() && !column.done()) {
                    const Next n = next.top();
                    next.pop();
                    settle(column, bars[n.bar], middle, half, alpha > 0);
                    look(n.from, n.place);
                }
                shownIn[k] = std::move(column.finish());
            }
            if (looked.fetch_add(looks) + looks > mostLooks) tooLong = true;
        }
    });
    if (tooLong) return std::nullopt;

    std::vector<std::pair<double, double>> merged;
    for (std::size_t k = 0; k < columns; ++k) {
        const double left0 = bounds[k], right0 = bounds[k + 1];
        const std::vector<Part>& shown = shownIn[k];
        auto stretchesOf = [&](std::size_t p, std::vector<std::pair<double, double>>& out) {
            out.clear();
            for (const Part& s : shown) {
                const bool in = p == onTop ? s.inked && s.layers == 0
                                : p == 0   ? s.inked && s.layers > 0
                                           : s.layers >= static_cast<int>(p);
                if (!in) continue;
                if (!out.empty() && out.back().second >= s.y0)
                    out.back().second = std::max(out.back().second, s.y1);
                else
                    out.emplace_back(s.y0, s.y1);
            }
        };
        bareBefore.swap(bare);
        stretchesOf(onTop, bare);
        const double width = right0 - left0;
        for (std::size_t p = 0; p < paints.size(); ++p) {
            if (p != onTop) {
                stretchesOf(p, merged);
                for (auto& [y0, y1] : merged) {
                    auto above =
                        std::lower_bound(bare.begin(), bare.end(), y0,
                                         [](const std::pair<double, double>& s, double y) { return s.second < y; });
                    if (above != bare.end() && above->second == y0) y0 = std::max(above->first, y0 - cell);
                    auto below =
                        std::lower_bound(bare.begin(), bare.end(), y1,
                                         [](const std::pair<double, double>& s, double y) { return s.first < y; });
                    if (below != bare.end() && below->first == y1) y1 = std::min(below->second, y1 + cell);
                }
            } else {
                merged = bare;
            }
            const std::size_t before = paints[p].rects.size();
            for (const auto& [y0, y1] : merged) {
                const double reach = p != onTop && covered(bareBefore, y0, y1) ? std::min(cell, widthBefore) : 0.0;
                runs[p].add(y0, y1, left0, right0, reach, paints[p].rects);
            }
            runs[p].nextColumn(paints[p].rects, bare, p == onTop ? 0.0 : std::min(cell, width));
            written += paints[p].rects.size() - before;
        }
        widthBefore = width;
        if (written >= 2 * bars.size()) return std::nullopt;
    }
    for (std::size_t p = 0; p < paints.size(); ++p) runs[p].nextColumn(paints[p].rects, bare, 0);
    std::erase_if(paints, [](const Paint& p) { return p.rects.empty(); });
    return paints;
}

}  // namespace lumetrax::PrinterBars

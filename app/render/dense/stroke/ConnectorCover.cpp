// Dense dashed segments reduced to what prints differently.
#include "app/render/dense/stroke/ConnectorCover.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::ConnectorCover {

namespace {

// Cells of one frame's grid at most; rows are coarsened (pieces then cover a little less).
constexpr double mostCells = double(1 << 24);
// Rows a printer cell: two strips that overlap by less than a row leave the row between them out
// of the cover; finer rows keep such seams rarer but cost memory and time more than they gain.
constexpr double rowsPerCell = 1;
// Blocks a group, whose common covered rows are asked first.
constexpr std::ptrdiff_t groupBlocks = 16;
// Steps of adding dashes to the grid at most: beyond it, only every so many segments is added
// (the cover is smaller, so more are kept, but what is left out is still covered).
constexpr double mostSteps = 4e7;

// The grid of one direction: u runs along the segments of this frame (x, or y for the steep
// ones), v across; blocks along u as wide as the line, rows of the printer grid along v.
class Frame {
public:
    Frame(bool steep, const Rect& window, double block, double rowsPerUnit) : steep_(steep), block_(block) {
        const Rect w{window.minX(), window.minY(), std::abs(window.width), std::abs(window.height)};
        u0_ = steep ? w.y : w.x;
        v0_ = steep ? w.x : w.y;
        const double uLength = steep ? w.height : w.width, vLength = steep ? w.width : w.height;
        const double blocks = std::ceil(uLength / block);
        double perUnit = rowsPerUnit, rows = std::ceil(vLength * perUnit);
        while (blocks * (rows + 1) > mostCells && rows > 1) perUnit /= 2, rows = std::ceil(vLength * perUnit);
        if (!(blocks >= 1 && rows >= 1 && blocks * (rows + 1) <= mostCells)) return;
        perUnit_ = perUnit;
        blocks_ = static_cast<std::ptrdiff_t>(blocks);
        rows_ = static_cast<std::ptrdiff_t>(rows);
    }

    bool usable() const { return blocks_ > 0; }
    Point into(Point p) const { return steep_ ? Point{p.y, p.x} : p; }
    Point outOf(Point p) const { return steep_ ? Point{p.y, p.x} : p; }
    double steps(Point p, Point q, const Dash& dash) const {
        return std::abs(q.x - p.x) / block_ + std::hypot(q.x - p.x, q.y - p.y) / (dash.on + dash.off) + 1;
    }

    std::ptrdiff_t blocks() const { return blocks_; }
    void start() { counts_.assign(static_cast<std::size_t>(blocks_ * (rows_ + 1)), 0); }

    // The rows that the dashes of p → q (frame coordinates, |dv| ≤ |du|) cover across whole
    // blocks, of the blocks [from, to) only.
    void add(Point p, Point q, double half, const Dash& dash, std::ptrdiff_t from, std::ptrdiff_t to) {
        const double du = q.x - p.x, dv = q.y - p.y, length = std::hypot(du, dv);
        if (!(length > 0) || !std::isfinite(length)) return;
        const double slope = dv / du;
        // The stroke's full thickness along v, and how far its butt ends slant along u.
        const double thick = half * length / std::abs(du), slant = half * std::abs(dv) / length;
        const double period = dash.on + dash.off;
        const auto lastRow = static_cast<double>(rows_), lastBlock = static_cast<double>(to - 1);
        const double lowest = static_cast<double>(from);
        if ((std::max(p.x, q.x) - u0_) / block_ < lowest || (std::min(p.x, q.x) - u0_) / block_ > lastBlock + 1) return;
        for (double k = 0;; ++k) {
            const double s0 = k * period;
            if (!(s0 < length)) break;
            const double s1 = std::min(s0 + dash.on, length);
            double a = p.x + du * (s0 / length), b = p.x + du * (s1 / length);
            if (a > b) std::swap(a, b);
            a += slant, b -= slant;
            const double first = std::max(std::ceil((a - u0_) / block_), lowest);
            const double last = std::min(std::floor((b - u0_) / block_) - 1, lastBlock);
            for (double i = first; i <= last; ++i) {
                const double at = u0_ + i * block_;
                const double va = p.y + slope * (at - p.x), vb = va + slope * block_;
                const double r0 = std::max(std::ceil((std::max(va, vb) - thick - v0_) * perUnit_), 0.0);
                const double r1 = std::min(std::floor((std::min(va, vb) + thick - v0_) * perUnit_), lastRow);
                if (!(r0 < r1)) continue;
                std::uint16_t* column =
                    &counts_[static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) * (rows_ + 1))];
                ++column[static_cast<std::ptrdiff_t>(r0)];
                --column[static_cast<std::ptrdiff_t>(r1)];
            }
        }
    }

    // The covered rows of each block as runs, and what each group of blocks has in common.
    void finish() {
        firstRun_.assign(static_cast<std::size_t>(blocks_ + 1), 0);
        mainLo_.assign(static_cast<std::size_t>(blocks_), INT_MAX);
        mainHi_.assign(static_cast<std::size_t>(blocks_), INT_MIN);
        for (std::ptrdiff_t i = 0; i < blocks_ && !counts_.empty(); ++i) {
            const std::uint16_t* column = &counts_[static_cast<std::size_t>(i * (rows_ + 1))];
            std::int64_t sum = 0;
            std::ptrdiff_t start = -1;
            for (std::ptrdiff_t r = 0; r <= rows_; ++r) {
                sum = static_cast<std::uint16_t>(sum + column[r]);
                if (sum != 0 && start < 0) start = r;
                if (sum == 0 && start >= 0) {
                    runs_.push_back({static_cast<std::int32_t>(start), static_cast<std::int32_t>(r)});
                    const auto& run = runs_.back();
                    const std::size_t b = static_cast<std::size_t>(i);
                    if (mainHi_[b] < mainLo_[b] || run.second - run.first > mainHi_[b] - mainLo_[b])
                        mainLo_[b] = run.first, mainHi_[b] = run.second;
                    start = -1;
                }
            }
            firstRun_[static_cast<std::size_t>(i + 1)] = runs_.size();
        }
        std::vector<std::uint16_t>().swap(counts_);
        const std::ptrdiff_t groups = (blocks_ + groupBlocks - 1) / groupBlocks;
        groupLo_.assign(static_cast<std::size_t>(groups), INT_MIN);
        groupHi_.assign(static_cast<std::size_t>(groups), INT_MAX);
        for (std::ptrdiff_t i = 0; i < blocks_; ++i) {
            const std::size_t g = static_cast<std::size_t>(i / groupBlocks), b = static_cast<std::size_t>(i);
            groupLo_[g] = std::max(groupLo_[g], mainLo_[b]);
            groupHi_[g] = std::min(groupHi_[g], mainHi_[b]);
        }
    }

    // Whether the stroke of p → q (frame coordinates), `half` to either side, lies within the
    // covered rows wherever the window shows it.
    bool covers(Point p, Point q, double half) const {
        const double du = q.x - p.x, dv = q.y - p.y;
        if (!(du != 0 || dv != 0) || !std::isfinite(du) || !std::isfinite(dv)) return false;
        const double slope = du != 0 ? dv / du : 0;
        const double uMin = std::min(p.x, q.x), uMax = std::max(p.x, q.x);
        // Every point the stroke paints lies within `half` of a point of the segment, so over the
        // u-range [from, to] it stays between the segment's v over [from − half, to + half],
        // widened by half; a hair more for rounding.
        const double reach = half + 1e-9 * (1 + std::abs(v0_));
        auto rows = [&](double from, double to) {
            const double a = std::clamp(from - half, uMin, uMax), b = std::clamp(to + half, uMin, uMax);
            const double va = du != 0 ? p.y + slope * (a - p.x) : std::min(p.y, q.y);
            const double vb = du != 0 ? p.y + slope * (b - p.x) : std::max(p.y, q.y);
            const double lo = std::floor((std::min(va, vb) - reach - v0_) * perUnit_);
            const double hi = std::ceil((std::max(va, vb) + reach - v0_) * perUnit_);
            return std::pair<double, double>{std::max(lo, 0.0), std::min(hi, static_cast<double>(rows_))};
        };
        const double first = std::max(std::floor((uMin - half - u0_) / block_), 0.0);
        const double last = std::min(std::floor((uMax + half - u0_) / block_), static_cast<double>(blocks_ - 1));
        if (!(first <= last)) return true;  // beyond the window
        auto i = static_cast<std::ptrdiff_t>(first);
        const auto end = static_cast<std::ptrdiff_t>(last);
        // A group's common rows are asked first, also of a group the segment only enters: they
        // hold for every block of it.
        std::ptrdiff_t tried = -1;
        while (i <= end) {
            const std::ptrdiff_t g = i / groupBlocks, last = std::min((g + 1) * groupBlocks - 1, end);
            if (g != tried && last > i) {
                tried = g;
                const auto [lo, hi] =
                    rows(u0_ + static_cast<double>(i) * block_, u0_ + static_cast<double>(last + 1) * block_);
                const auto group = static_cast<std::size_t>(g);
                if (!(lo < hi) || (groupLo_[group] <= lo && hi <= groupHi_[group])) {
                    i = last + 1;
                    continue;
                }
            }
            const auto [lo, hi] =
                rows(u0_ + static_cast<double>(i) * block_, u0_ + static_cast<double>(i + 1) * block_);
            if (lo < hi && !inRun(i, lo, hi)) return false;
            ++i;
        }
        return true;
    }

    std::size_t runs() const { return runs_.size(); }

    // The covered region as pieces each shorter than `longest`, in page coordinates, less those
    // that `other`'s cover holds whole (its own pieces paint them).
    void pieces(double longest, const Frame* other, std::vector<std::array<Point, 2>>& out) const {
        const double half = block_ / 2;
        for (std::ptrdiff_t i = 0; i < blocks_; ++i) {
            const double u = u0_ + (static_cast<double>(i) + 0.5) * block_;
            for (std::size_t k = firstRun_[static_cast<std::size_t>(i)]; k < firstRun_[static_cast<std::size_t>(i + 1)];
                 ++k) {
                const double from = v0_ + runs_[k].first / perUnit_, to = v0_ + runs_[k].second / perUnit_;
                const double count = std::ceil((to - from) / longest);
                for (double j = 0; j < count; ++j) {
                    const double a = from + (to - from) * (j / count), b = from + (to - from) * ((j + 1) / count);
                    const std::array<Point, 2> piece{outOf({u, a}), outOf({u, b})};
                    if (!other || !other->covers(other->into(piece[0]), other->into(piece[1]), half))
                        out.push_back(piece);
                }
            }
        }
    }

private:
    bool inRun(std::ptrdiff_t i, double lo, double hi) const {
        const std::size_t b = static_cast<std::size_t>(i);
        if (mainLo_[b] <= lo && hi <= mainHi_[b]) return true;
        const auto begin = runs_.begin() + static_cast<std::ptrdiff_t>(firstRun_[b]);
        const auto end = runs_.begin() + static_cast<std::ptrdiff_t>(firstRun_[b + 1]);
        // The first run ending beyond lo.
        const auto run = std::upper_bound(begin, end, lo, [](double v, const auto& r) { return v < r.second; });
        return run != end && run->first <= lo && hi <= run->second;
    }

    bool steep_;
    double block_;
    double u0_ = 0, v0_ = 0, perUnit_ = 0;
    std::ptrdiff_t blocks_ = 0, rows_ = 0;
    // Per block, rows + 1 differences of the count of dashes covering each row, modulo 2^16: a count
    // that a multiple of 2^16 reads as none, which only keeps more segments.
    std::vector<std::uint16_t> counts_;
    std::vector<std::size_t> firstRun_;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs_;
    std::vector<std::int32_t> mainLo_, mainHi_, groupLo_, groupHi_;
};

// Which segments repeat an earlier one exactly: a table of indices keyed by the four coordinates.
std::vector<char> repeats(std::span<const std::array<Point, 2>> segments) {
    const std::size_t n = segments.size();
    std::vector<char> repeat(n, 0);
    const std::size_t size = std::bit_ceil(2 * n + 2);
    constexpr std::uint32_t empty = UINT32_MAX;
    auto table = reservedForFilling<std::uint32_t>(size);
    table.resize(size, empty);
    auto bits = [](double v) {
        std::uint64_t b;
        v = v == 0 ? 0 : v;  // -0 and 0 draw alike
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const auto& s = segments[k];
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (double v : {s[0].x, s[0].y, s[1].x, s[1].y}) h = (h ^ bits(v)) * 0xff51afd7ed558ccdull, h ^= h >> 29;
        std::size_t slot = static_cast<std::size_t>(h) & (size - 1);
        for (;; slot = (slot + 1) & (size - 1)) {
            if (table[slot] == empty) {
                table[slot] = static_cast<std::uint32_t>(k);
                break;
            }
            if (segments[table[slot]] == s) {
                repeat[k] = 1;
                break;
            }
        }
    }
    return repeat;
}

}  // namespace

bool reduce(std::span<const std::array<Point, 2>> segments, double width, Dash dash, double cellsPerUnit,
            const Rect& window, Reduced& out) {
    const std::size_t n = segments.size();
    if (n < 64 || n >= UINT32_MAX || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || !(width > 0) ||
        !std::isfinite(width) || !(dash.on > 0) || !(dash.off >= 0) || !std::isfinite(dash.on + dash.off))
        return false;
    // Only segments more than the printer has columns across the window are that dense.
    if (!(static_cast<double>(n) > std::abs(window.width) * cellsPerUnit)) return false;
    const double half = width / 2;
    const std::vector<char> repeat = repeats(segments);
    // Each segment goes to the frame along whose u it runs the more (|dv| ≤ |du| there).
    std::array<std::optional<Frame>, 2> frames;
    std::vector<char> steep(n, 0);
    std::array<double, 2> steps{0, 0};
    std::array<std::size_t, 2> members{0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        if (repeat[k]) continue;
        const auto& s = segments[k];
        steep[k] = std::abs(s[1].y - s[0].y) > std::abs(s[1].x - s[0].x);
        ++members[static_cast<std::size_t>(steep[k])];
    }
    for (int f = 0; f < 2; ++f) {
        // A frame of few members is not worth its grid: those are judged by the other's.
        if (members[static_cast<std::size_t>(f)] < std::max<std::size_t>(64, n / 16)) continue;
        Frame& frame = frames[static_cast<std::size_t>(f)].emplace(f == 1, window, width, rowsPerCell * cellsPerUnit);
        if (!frame.usable()) frames[static_cast<std::size_t>(f)].reset();
    }
    for (std::size_t k = 0; k < n; ++k) {
        auto& frame = frames[static_cast<std::size_t>(steep[k])];
        if (!repeat[k] && frame)
            steps[static_cast<std::size_t>(steep[k])] +=
                frame->steps(frame->into(segments[k][0]), frame->into(segments[k][1]), dash);
    }
    for (int f = 0; f < 2; ++f) {
        auto& frame = frames[static_cast<std::size_t>(f)];
        if (!frame) continue;
        const auto every =
            static_cast<std::size_t>(std::max(1.0, std::ceil(steps[static_cast<std::size_t>(f)] / mostSteps)));
        // On a few threads, each adding to blocks of its own: the same cover however many.
        frame->start();
        const std::size_t threads = threadsFor(n, 1 << 17);
        onThreads(threads, [&](std::size_t t) {
            const auto parts = static_cast<std::ptrdiff_t>(threads), part = static_cast<std::ptrdiff_t>(t);
            const std::ptrdiff_t from = frame->blocks() * part / parts, to = frame->blocks() * (part + 1) / parts;
            std::size_t seen = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (repeat[k] || steep[k] != f) continue;
                if (seen++ % every == 0)
                    frame->add(frame->into(segments[k][0]), frame->into(segments[k][1]), half, dash, from, to);
            }
        });
        frame->finish();
    }
    Reduced reduced;
    auto covered = [&](Point a, Point b) {
        // Either frame's cover will do: a segment a little steeper than the diagonal still lies
        // within the cover of the flatter ones around it.
        for (const auto& frame : frames)
            if (frame && frame->covers(frame->into(a), frame->into(b), half)) return true;
        return false;
    };
    const double period = dash.on + dash.off;
    // What is kept of segments [from, to), in order.
    auto keep = [&](std::size_t from, std::size_t to, std::vector<std::array<Point, 2>>& kept) {
        for (std::size_t k = from; k < to; ++k) {
            if (repeat[k]) continue;
            const auto& s = segments[k];
            if (covered(s[0], s[1])) continue;
            // Dash by dash: a run of dashes not covered is written from the start of its first,
            // where the pattern starts afresh as it did at the segment's start, to the end of its
            // last.
            const double length = std::hypot(s[1].x - s[0].x, s[1].y - s[0].y);
            if (!(length > 0) || !(std::ceil(length / period) <= 4096)) {
                kept.push_back(s);
                continue;
            }
            auto along = [&](double d) {
                if (d <= 0) return s[0];
                if (d >= length) return s[1];
                return Point{s[0].x + (s[1].x - s[0].x) * (d / length), s[0].y + (s[1].y - s[0].y) * (d / length)};
            };
            double first = -1, last = 0;
            for (double j = 0; j * period < length; ++j) {
                const double s0 = j * period, s1 = std::min(s0 + dash.on, length);
                if (!covered(along(s0), along(s1))) {
                    if (first < 0) first = s0;
                    last = s1;
                } else if (first >= 0) {
                    kept.push_back({along(first), along(last)});
                    first = -1;
                }
            }
            if (first >= 0) kept.push_back({along(first), along(last)});
        }
    };
    // In stretches on a few threads: the frames are only read now.
    const std::size_t threads = threadsFor(n, 1 << 17);
    std::vector<std::vector<std::array<Point, 2>>> parts(threads);
    onThreads(threads, [&](std::size_t t) { keep(n * t / threads, n * (t + 1) / threads, parts[t]); });
    for (auto& part : parts) reduced.kept.insert(reduced.kept.end(), part.begin(), part.end());
    // Shorter than the dash's stroke by a margin, so that written to a few decimals each piece
    // still falls within it.
    const double longest = 0.98 * dash.on;
    // Where both frames have a cover (steep and flat segments crossing one region), the one of
    // fewer runs is written whole and the other only where the first does not reach.
    const std::size_t whole = frames[0] && frames[1] && frames[1]->runs() < frames[0]->runs() ? 1 : 0;
    const Frame* first = frames[whole] ? &*frames[whole] : nullptr;
    if (first) first->pieces(longest, nullptr, reduced.solid);
    if (frames[1 - whole]) frames[1 - whole]->pieces(longest, first, reduced.solid);
    // Counted in dashes, which is what printing a stroke costs: where the pieces and parts come
    // to as many as the segments that do not repeat one another, those are written instead.
    auto dashes = [period](const std::array<Point, 2>& s) {
        return std::max(1.0, std::ceil(std::hypot(s[1].x - s[0].x, s[1].y - s[0].y) / period));
    };
    double total = 0, distinct = 0, written = static_cast<double>(reduced.solid.size());
    for (std::size_t k = 0; k < n; ++k) total += dashes(segments[k]), distinct += repeat[k] ? 0 : dashes(segments[k]);
    for (const auto& part : reduced.kept) written += dashes(part);
    if (written >= distinct) {
        reduced.solid.clear();
        reduced.kept.clear();
        for (std::size_t k = 0; k < n; ++k)
            if (!repeat[k]) reduced.kept.push_back(segments[k]);
        written = distinct;
    }
    if (!std::isfinite(total) || written * 2 > total) return false;
    out = std::move(reduced);
    return true;
}

}  // namespace lumetrax::ConnectorCover

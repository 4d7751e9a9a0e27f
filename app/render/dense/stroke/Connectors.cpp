#include "app/render/dense/stroke/Connectors.hpp"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/OnThreads.hpp"

namespace lumetrax::Connectors {

namespace {

// Below this many connectors they are drawn as they are: cairo strokes them soon enough.
constexpr std::size_t fewest = 2048;
// Unless at least this share of them is left out, they are drawn as they are.
constexpr double leastShare = 0.125;
// Shapes followed at once: past this, every band ends and the count restarts (a few megabytes).
constexpr std::size_t mostShapes = std::size_t{1} << 16;
// Shares of the output's dot: corner depth, a copy's distance off its band's line, the shape cells
// along X and Y, and a shape's difference across the band. X is coarser: lengths along X follow
// the spacing of X, which jitters far more than repeating levels, and fine cells would split bands.
constexpr double cornerShare = 1.0 / 8;
constexpr double lineShare = 1.0 / 64;
constexpr double shapeShareX = 1.0 / 4, shapeShareY = 1.0 / 64;
constexpr double acrossShare = 1.0 / 32;
// Copies follow at most this share of the step at which their dashes stop overlapping: what is
// written is rounded to a few decimals.
constexpr double overlapShare = 0.9;
constexpr double infinite = std::numeric_limits<double>::infinity();

// How far one copy of a segment (ux, uy) of `length` may lie from the next along the unit step
// (tx, ty): where the dashes overlap, the swept strip loses only corners as deep as the step times
// the sine and cosine of its angle to the segment.
double reach(double ux, double uy, double length, double tx, double ty, const Pen& pen, double corner) {
    const double sine = std::abs(ux * ty - uy * tx), cosine = std::abs(ux * tx + uy * ty);
    // The shortest dash: the last, where the segment's end cuts it short.
    const double rest = std::fmod(length, pen.on + pen.off);
    const double shortest = rest > 0 && rest < pen.on ? rest : pen.on;
    const double overlap = std::min(sine > 0 ? pen.width / sine : infinite, cosine > 0 ? shortest / cosine : infinite);
    const double cornered = sine * cosine > 0 ? corner / (sine * cosine) : infinite;
    return std::max(2 * corner, std::min(overlapShare * overlap, cornered));
}

// A band being followed; past `mostMarks` copies it is long, and painted between its ends by strips.
struct Band {
    std::uint32_t first = 0;
    std::uint32_t last = 0;   // the last copy on the band; the first while there is none
    std::uint32_t mark = 0;   // the last copy kept on it
    std::uint32_t marks = 0;  // copies kept on it beyond the first
    float farthest = 0;       // from the first, of the copies on the band
    float reference = 0;      // the direction of the band's first step, in radians
    float lo = 0, hi = 0;     // the directions about it within lineShare of every copy on the band
    std::uint32_t next = 0;   // the shape's band met less recently; none at the end
    // Kept here: the copies themselves lie all over memory.
    Point from, to;
};

// Stretches tried first: unless they leave out this share, the connectors are drawn as they are.
constexpr std::size_t samples = 16, sampleLength = 4096;
constexpr double sampleShare = 1.0 / 32;

// Copies kept on a band before strips paint it: strips cost a few subpaths a dash.
constexpr std::uint32_t mostMarks = 16;

struct Slot {
    std::uint64_t key;
    std::uint32_t head;
    std::uint32_t count;
};

constexpr std::uint64_t emptyKey = ~std::uint64_t{0};
constexpr std::uint32_t none = ~std::uint32_t{0};
// Bands of one shape followed at once: repeating levels at a few heights put copies on several
// lines in turn; the band met least recently ends first.
constexpr std::uint32_t bandsPerShape = 8;

std::size_t hashOf(std::uint64_t key) {
    std::uint64_t h = key * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
}

// Cells of one frame's grid at most; rows are coarsened (pieces then cover a little less).
constexpr double mostCells = double(1 << 24);
// Rows a printer cell: finer rows make rare seams (strips overlapping by under a row) rarer but
// cost more than they gain.
constexpr double rowsPerCell = 1;
constexpr std::ptrdiff_t groupBlocks = 16;
// Steps of adding dashes at most: beyond it, only every so many segments is added (less is
// covered, so more are kept).
constexpr double mostSteps = 4e7;

// One direction's grid: u along its segments (x, or y for steep ones), v across; blocks along u
// as wide as the line, rows of the printer grid along v.
class Frame {
public:
    Frame(bool steep, const Rect& window, double block, double rowsPerUnit) : steep_(steep), block_(block) {
        const Point origin = into({window.minX(), window.minY()});
        const Point size = into({std::abs(window.width), std::abs(window.height)});
        u0_ = origin.x, v0_ = origin.y;
        const double blocks = std::ceil(size.x / block);
        double perUnit = rowsPerUnit, rows = std::ceil(size.y * perUnit);
        while (blocks * (rows + 1) > mostCells && rows > 1) perUnit /= 2, rows = std::ceil(size.y * perUnit);
        if (!(blocks >= 1 && rows >= 1 && blocks * (rows + 1) <= mostCells)) return;
        perUnit_ = perUnit;
        blocks_ = static_cast<std::ptrdiff_t>(blocks);
        rows_ = static_cast<std::ptrdiff_t>(rows);
    }

    bool usable() const { return blocks_ > 0; }
    // Page points into the frame's (u, v) and back: x and y swapped where steep.
    Point into(Point p) const { return steep_ ? Point{p.y, p.x} : p; }
    double steps(Point p, Point q, const Pen& dash) const {
        return std::abs(q.x - p.x) / block_ + std::hypot(q.x - p.x, q.y - p.y) / (dash.on + dash.off) + 1;
    }

    std::ptrdiff_t blocks() const { return blocks_; }
    void start() { counts_.assign(static_cast<std::size_t>(blocks_ * (rows_ + 1)), 0); }

    // The rows the dashes of p → q (|dv| ≤ |du|) cover across whole blocks of [from, to).
    void add(Point p, Point q, double half, const Pen& dash, std::ptrdiff_t from, std::ptrdiff_t to) {
        const double du = q.x - p.x, dv = q.y - p.y, length = std::hypot(du, dv);
        if (!(length > 0) || !std::isfinite(length)) return;
        const double slope = dv / du;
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

    // Whether the stroke of p → q lies within the covered rows wherever the window shows it.
    bool covers(Point p, Point q, double half) const {
        const double du = q.x - p.x, dv = q.y - p.y;
        if (!(du != 0 || dv != 0) || !std::isfinite(du) || !std::isfinite(dv)) return false;
        const double slope = du != 0 ? dv / du : 0;
        const double uMin = std::min(p.x, q.x), uMax = std::max(p.x, q.x);
        // Over [from, to] along u the stroke stays between the segment's v over
        // [from − half, to + half], widened by half; a hair more for rounding.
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
        // A group's common rows hold for every block of it, so they are asked first.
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

    // The covered region as pieces shorter than `longest`, less what `other`'s cover holds whole.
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
                    const std::array<Point, 2> piece{into({u, a}), into({u, b})};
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
        const auto run = std::upper_bound(begin, end, lo, [](double v, const auto& r) { return v < r.second; });
        return run != end && run->first <= lo && hi <= run->second;
    }

    bool steep_;
    double block_;
    double u0_ = 0, v0_ = 0, perUnit_ = 0;
    std::ptrdiff_t blocks_ = 0, rows_ = 0;
    // Per block, differences of the count of dashes covering each row, modulo 2^16: a multiple of
    // 2^16 reads as none, which only keeps more segments.
    std::vector<std::uint16_t> counts_;
    std::vector<std::size_t> firstRun_;
    std::vector<std::pair<std::int32_t, std::int32_t>> runs_;
    std::vector<std::int32_t> mainLo_, mainHi_, groupLo_, groupHi_;
};

// Whether `n` connectors drawn with `pen` on a grid of `cellsPerUnit` can be thinned at all.
bool drawable(std::size_t n, const Pen& pen, double cellsPerUnit) {
    return n < std::numeric_limits<std::uint32_t>::max() && std::isfinite(cellsPerUnit) && cellsPerUnit > 0 &&
           pen.width > 0 && std::isfinite(pen.width) && pen.on > 0 && pen.off >= 0 && std::isfinite(pen.on + pen.off);
}

// Segments repeating an earlier one exactly, by their four coordinates.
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
        StopCheck::at(k, StopCheck::values);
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

bool bands(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, Thinned& out) {
    const std::size_t n = segments.size();
    if (n < fewest || !drawable(n, pen, cellsPerUnit)) return false;
    const double dot = 1 / cellsPerUnit;
    const double corner = cornerShare * dot, line = lineShare * dot, across = acrossShare * dot;
    const double cellX = shapeShareX * dot, cellY = shapeShareY * dot;
    // A chord of a dash's rectangle is no longer than its diagonal.
    const double longest = std::max(2 * corner, overlapShare * std::hypot(pen.width, pen.on));

    // Follows the bands of copies [begin, end), marking the kept in `keep` and the strip-painted
    // bands in `painted`, at most `most` shapes at once; returns how many it kept.
    auto follow = [&](std::size_t begin, std::size_t end, std::size_t most, std::vector<char>& keep,
                      std::vector<std::array<std::size_t, 2>>& painted) {
        std::size_t kept = 0;
        auto mark = [&](std::uint32_t k) {
            kept += keep[k] ? 0 : 1;
            keep[k] = 1;
        };
        std::vector<Slot> table(std::bit_ceil(2 * most), Slot{emptyKey, none, 0});
        const std::size_t mask = table.size() - 1;
        std::size_t shapes = 0;
        std::vector<Band> bands;
        std::uint32_t unused = none;  // bands ended, to be used again
        auto ended = [&](Band& band) {
            if (band.last == band.first) return;
            mark(band.last);
            if (band.marks > mostMarks) painted.push_back({band.first, band.last});
        };
        // Whether copy k lies on the band (or repeats its first copy). Near the band's last copy
        // but off its line, the band ends there and the next starts from that copy towards k.
        auto onBand = [&](Band& band, std::uint32_t k) {
            const Point p = segments[k][0];
            for (int attempt = 0; attempt < 2; ++attempt) {
                const Point first = band.from, last = band.to;
                // Copies of one shape strewn over the page (noise) are told apart at once.
                if (!(std::abs(p.x - last.x) <= longest && std::abs(p.y - last.y) <= longest) &&
                    !(std::abs(p.x - first.x) <= line && std::abs(p.y - first.y) <= line))
                    return false;
                const std::array<Point, 2>& shape = segments[band.first];
                const double vx = shape[1].x - shape[0].x, vy = shape[1].y - shape[0].y, length = std::hypot(vx, vy);
                const double ox = segments[k][1].x - p.x - vx, oy = segments[k][1].y - p.y - vy;
                const double dx = p.x - first.x, dy = p.y - first.y, r = std::hypot(dx, dy);
                if (r <= line) return std::hypot(ox, oy) <= across;
                if (!(std::abs(ox * dy - oy * dx) <= across * r)) return false;
                const double sx = p.x - last.x, sy = p.y - last.y, step = std::hypot(sx, sy);
                const double ux = vx / length, uy = vy / length;
                if (!(step <= reach(ux, uy, length, sx / step, sy / step, pen, corner))) return false;
                const double direction = std::atan2(dy, dx), spread = std::asin(std::min(1.0, line / r));
                // The band's first step sets its direction.
                const bool opening = band.last == band.first;
                const double turn = opening ? 0 : std::remainder(direction - band.reference, 2 * std::numbers::pi);
                const double lo = opening ? -spread : std::max<double>(band.lo, turn - spread);
                const double hi = opening ? spread : std::min<double>(band.hi, turn + spread);
                if (opening || (lo <= hi && r + line >= band.farthest)) {
                    if (opening) band.reference = static_cast<float>(direction);
                    // A short band keeps its last copy where k lies beyond reach of the last kept.
                    if (!opening && band.marks <= mostMarks) {
                        const Point marked = segments[band.mark][0];
                        const double mx = p.x - marked.x, my = p.y - marked.y, apart = std::hypot(mx, my);
                        if (!(apart <= reach(ux, uy, length, mx / apart, my / apart, pen, corner))) {
                            mark(band.last);
                            band.mark = band.last;
                            ++band.marks;
                        }
                    }
                    band.lo = static_cast<float>(lo), band.hi = static_cast<float>(hi);
                    band.last = k;
                    band.to = p;
                    band.farthest = std::max(band.farthest, static_cast<float>(r));
                    return true;
                }
                ended(band);
                band = Band{band.last, band.last, band.last, 0, 0, 0, 0, 0, band.next, band.to, band.to};
            }
            return false;  // not reached: from its last copy, a band takes any copy near it
        };
        auto place = [&](Slot& slot, std::uint32_t k) {
            std::uint32_t before = none;
            for (std::uint32_t b = slot.head; b != none; before = b, b = bands[b].next) {
                if (!onBand(bands[b], k)) continue;
                if (before != none) {
                    bands[before].next = bands[b].next;
                    bands[b].next = slot.head;
                    slot.head = b;
                }
                return;
            }
            mark(k);
            std::uint32_t b = none;
            if (slot.count == bandsPerShape) {
                std::uint32_t* link = &slot.head;
                while (bands[*link].next != none) link = &bands[*link].next;
                b = *link;
                *link = none;
                ended(bands[b]);
            } else if (unused != none) {
                b = unused;
                unused = bands[b].next;
                ++slot.count;
            } else {
                b = static_cast<std::uint32_t>(bands.size());
                bands.emplace_back();
                ++slot.count;
            }
            bands[b] = Band{k, k, k, 0, 0, 0, 0, 0, slot.head, segments[k][0], segments[k][0]};
            slot.head = b;
        };
        auto endAll = [&] {
            for (Slot& slot : table) {
                for (std::uint32_t b = slot.head; b != none; b = bands[b].next) ended(bands[b]);
                slot = Slot{emptyKey, none, 0};
            }
            bands.clear();
            unused = none;
        };

        for (std::size_t k = begin; k < end; ++k) {
            StopCheck::at(k, StopCheck::values);
            const std::array<Point, 2>& s = segments[k];
            const double qx = std::floor((s[1].x - s[0].x) / cellX), qy = std::floor((s[1].y - s[0].y) / cellY);
            const bool placed =
                std::isfinite(s[0].x) && std::isfinite(s[0].y) && (s[1].x != s[0].x || s[1].y != s[0].y);
            if (!placed || !(std::abs(qx) < 2e9 && std::abs(qy) < 2e9)) {
                mark(static_cast<std::uint32_t>(k));
                continue;
            }
            const std::uint64_t key =
                (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(qx))) << 32) |
                static_cast<std::uint32_t>(static_cast<std::int32_t>(qy));
            std::size_t i = hashOf(key) & mask;
            while (table[i].key != emptyKey && table[i].key != key) i = (i + 1) & mask;
            if (table[i].key != key) {
                if (shapes == most) {
                    endAll();
                    shapes = 0;
                    i = hashOf(key) & mask;
                }
                table[i].key = key;
                ++shapes;
            }
            place(table[i], static_cast<std::uint32_t>(k));
        }
        endAll();
        return kept;
    };

    // Where a few spread stretches leave out next to nothing (noise), the rest is not followed.
    std::vector<char> keep(n, 0);
    std::vector<std::array<std::size_t, 2>> painted;
    if (n >= 2 * samples * sampleLength) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < samples; ++i) {
            const std::size_t begin = (n - sampleLength) * i / (samples - 1);
            kept += follow(begin, begin + sampleLength, sampleLength, keep, painted);
        }
        if (static_cast<double>(samples * sampleLength - kept) <
            sampleShare * static_cast<double>(samples * sampleLength))
            return false;
        std::fill(keep.begin(), keep.end(), 0);
        painted.clear();
    }
    const std::size_t count = follow(0, n, mostShapes, keep, painted);
    if (static_cast<double>(n - count) < leastShare * static_cast<double>(n)) return false;
    out.kept.clear();
    out.kept.reserve(count);
    for (std::size_t k = 0; k < n; ++k)
        if (keep[k]) out.kept.push_back(k);
    out.bands = std::move(painted);
    return true;
}

void bandStrips(const std::array<Point, 2>& from, const std::array<Point, 2>& to, const Pen& pen, double cellsPerUnit,
                const Rect& area, std::vector<std::array<Point, 2>>& out) {
    const Point a = from[0];
    const double vx = from[1].x - a.x, vy = from[1].y - a.y, length = std::hypot(vx, vy);
    const double bx = to[0].x - a.x, by = to[0].y - a.y, span = std::hypot(bx, by);
    const double period = pen.on + pen.off, h = pen.width / 2;
    if (!(length > 0) || !(span > 0) || !std::isfinite(length) || !std::isfinite(span) || !(pen.width > 0) ||
        !(pen.on > 0) || !(pen.off >= 0) || !std::isfinite(period) || !(cellsPerUnit > 0))
        return;
    const double ux = vx / length, uy = vy / length;
    // Page points are tau · t + sigma · m (along and across the band).
    const double tx = bx / span, ty = by / span, mx = -ty, my = tx;
    auto point = [&](double tau, double sigma) { return Point{tau * tx + sigma * mx, tau * ty + sigma * my}; };
    const double corner = cornerShare / cellsPerUnit;
    // Copies this far apart cover a strip solidly: each one's gaps lie within another's dashes.
    const int copies = pen.off > 0 ? static_cast<int>(std::floor(period / pen.on)) + 1 : 1;
    const double shift = period / copies;
    const Rect grown = area.insetBy(-pen.width, -pen.width);

    struct Strip {
        double sigma, from, to;
    };
    std::vector<Strip> strips;
    for (double s0 = 0; s0 < length; s0 += period) {
        const double s1 = std::min(s0 + pen.on, length);
        const Point corners[4] = {{a.x + ux * s0 - uy * h, a.y + uy * s0 + ux * h},
                                  {a.x + ux * s1 - uy * h, a.y + uy * s1 + ux * h},
                                  {a.x + ux * s1 + uy * h, a.y + uy * s1 - ux * h},
                                  {a.x + ux * s0 + uy * h, a.y + uy * s0 - ux * h}};
        double left = infinite, right = -infinite, top = infinite, bottom = -infinite;
        for (const Point& c : corners)
            left = std::min(left, c.x), right = std::max(right, c.x), top = std::min(top, c.y),
            bottom = std::max(bottom, c.y);
        if (std::max(right, right + bx) < grown.minX() || std::min(left, left + bx) > grown.maxX() ||
            std::max(bottom, bottom + by) < grown.minY() || std::min(top, top + by) > grown.maxY())
            continue;

        double tau[4], sigma[4];
        for (int i = 0; i < 4; ++i)
            tau[i] = corners[i].x * tx + corners[i].y * ty, sigma[i] = corners[i].x * mx + corners[i].y * my;
        const double lowest = *std::min_element(sigma, sigma + 4), highest = *std::max_element(sigma, sigma + 4);
        auto chord = [&](double at) {
            double enter = infinite, leave = -infinite;
            for (int i = 0; i < 4; ++i) {
                const int j = (i + 1) % 4;
                const double lo = std::min(sigma[i], sigma[j]), hi = std::max(sigma[i], sigma[j]);
                if (at < lo || at > hi) continue;
                const double f = hi > lo ? (at - sigma[i]) / (sigma[j] - sigma[i]) : 0;
                const double t0 = tau[i] + f * (tau[j] - tau[i]), t1 = hi > lo ? t0 : tau[j];
                enter = std::min({enter, t0, t1}), leave = std::max({leave, t0, t1});
            }
            return std::pair<double, double>{enter, leave};
        };
        // Strips as wide as the line across the dash, overlapping a little, each from where the
        // dash lies across all of it to the same place in the last copy's dash.
        const double across = highest - lowest, slack = 1e-9 * (1 + std::abs(lowest) + std::abs(highest));
        bool fits = across >= pen.width - slack;
        strips.clear();
        if (fits) {
            const int count = across > pen.width
                                  ? static_cast<int>(std::ceil((across - pen.width) / (overlapShare * pen.width))) + 1
                                  : 1;
            const double pitch = count > 1 ? (across - pen.width) / (count - 1) : 0;
            for (int i = 0; i < count && fits; ++i) {
                const double middle = count > 1 ? lowest + h + i * pitch : 0.5 * (lowest + highest);
                const auto [enterLow, leaveLow] = chord(std::max(middle - h, lowest));
                const auto [enterHigh, leaveHigh] = chord(std::min(middle + h, highest));
                const double begin = std::max(enterLow, enterHigh), finish = std::min(leaveLow, leaveHigh);
                fits = begin <= finish && std::isfinite(begin) && std::isfinite(finish);
                strips.push_back({middle, begin, finish + span});
            }
        }
        if (fits) {
            for (const Strip& strip : strips)
                for (int c = 0; c < copies; ++c) {
                    const double begin = strip.from + c * shift;
                    if (c > 0 && begin >= strip.to) break;
                    out.push_back({point(begin, strip.sigma), point(strip.to, strip.sigma)});
                }
            continue;
        }
        // Too thin for a strip: copies of the dash alone, as far apart as the corners allow; none
        // where the swept area is thinner than any output shows.
        if (across < lineShare / cellsPerUnit) continue;
        const double apart = reach(ux, uy, s1 - s0, tx, ty, Pen{pen.width, s1 - s0, period - (s1 - s0)}, corner);
        double nearest = 0, farthest = span;
        for (const auto& [t, low, high, near, far] :
             {std::array<double, 5>{tx, grown.minX(), grown.maxX(), left, right},
              std::array<double, 5>{ty, grown.minY(), grown.maxY(), top, bottom}}) {
            if (t == 0) continue;
            const double enter = (low - far) / t, leave = (high - near) / t;
            nearest = std::max(nearest, std::min(enter, leave)), farthest = std::min(farthest, std::max(enter, leave));
        }
        const auto steps = static_cast<std::size_t>(std::ceil(span / apart));
        const auto firstStep = static_cast<std::size_t>(std::max(1.0, std::floor(nearest / span * steps)));
        for (std::size_t k = firstStep;
             k < steps && span * static_cast<double>(k) / static_cast<double>(steps) <= farthest; ++k) {
            const double t = span * static_cast<double>(k) / static_cast<double>(steps);
            out.push_back({Point{a.x + ux * s0 + tx * t, a.y + uy * s0 + ty * t},
                           Point{a.x + ux * s1 + tx * t, a.y + uy * s1 + ty * t}});
        }
    }
}

bool cover(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, const Rect& window,
           Covered& out) {
    const std::size_t n = segments.size();
    if (n < 64 || !drawable(n, pen, cellsPerUnit)) return false;
    if (!(static_cast<double>(n) > std::abs(window.width) * cellsPerUnit)) return false;
    const double half = pen.width / 2;
    const std::vector<char> repeat = repeats(segments);
    std::array<std::optional<Frame>, 2> frames;
    std::vector<char> steep(n, 0);
    std::array<std::size_t, 2> members{0, 0};
    for (std::size_t k = 0; k < n; ++k) {
        StopCheck::at(k, StopCheck::values);
        if (repeat[k]) continue;
        const auto& s = segments[k];
        steep[k] = std::abs(s[1].y - s[0].y) > std::abs(s[1].x - s[0].x);
        ++members[static_cast<std::size_t>(steep[k])];
    }
    for (int f = 0; f < 2; ++f) {
        std::optional<Frame>& frame = frames[static_cast<std::size_t>(f)];
        // A frame of few members is not worth its grid: the other's judges them.
        if (members[static_cast<std::size_t>(f)] < std::max<std::size_t>(64, n / 16)) continue;
        if (!frame.emplace(f == 1, window, pen.width, rowsPerCell * cellsPerUnit).usable()) {
            frame.reset();
            continue;
        }
        double steps = 0;
        for (std::size_t k = 0; k < n; ++k)
            if (!repeat[k] && steep[k] == f)
                steps += frame->steps(frame->into(segments[k][0]), frame->into(segments[k][1]), pen);
        const auto every = static_cast<std::size_t>(std::max(1.0, std::ceil(steps / mostSteps)));
        // Each thread adds to blocks of its own: the same cover however many.
        frame->start();
        const std::size_t threads = threadsFor(n, 1 << 17);
        onThreads(threads, [&](std::size_t t) {
            const auto parts = static_cast<std::ptrdiff_t>(threads), part = static_cast<std::ptrdiff_t>(t);
            const std::ptrdiff_t from = frame->blocks() * part / parts, to = frame->blocks() * (part + 1) / parts;
            std::size_t seen = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (repeat[k] || steep[k] != f) continue;
                if (seen++ % every == 0)
                    frame->add(frame->into(segments[k][0]), frame->into(segments[k][1]), half, pen, from, to);
            }
        });
        frame->finish();
    }
    Covered reduced;
    auto covered = [&](Point a, Point b) {
        // Either frame's cover will do: a segment a little steeper than the diagonal still lies
        // within the cover of the flatter ones around it.
        for (const auto& frame : frames)
            if (frame && frame->covers(frame->into(a), frame->into(b), half)) return true;
        return false;
    };
    const double period = pen.on + pen.off;
    auto keep = [&](std::size_t from, std::size_t to, std::vector<std::array<Point, 2>>& kept) {
        for (std::size_t k = from; k < to; ++k) {
            if (repeat[k]) continue;
            const auto& s = segments[k];
            if (covered(s[0], s[1])) continue;
            // A run of uncovered dashes is written from its first's start, where the pattern
            // starts as it did at the segment's start, to its last's end.
            const double length = std::hypot(s[1].x - s[0].x, s[1].y - s[0].y);
            if (!(length > 0) || !(std::ceil(length / period) <= 4096)) {
                kept.push_back(s);
                continue;
            }
            auto along = [&](double d) { return StrokeCover::along(s[0], s[1], length, d); };
            double first = -1, last = 0;
            for (double j = 0; j * period < length; ++j) {
                const double s0 = j * period, s1 = std::min(s0 + pen.on, length);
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
    const std::size_t threads = threadsFor(n, 1 << 17);
    std::vector<std::vector<std::array<Point, 2>>> parts(threads);
    onThreads(threads, [&](std::size_t t) { keep(n * t / threads, n * (t + 1) / threads, parts[t]); });
    for (auto& part : parts) reduced.kept.insert(reduced.kept.end(), part.begin(), part.end());
    // Shorter than the dash by a margin, so each piece, written to a few decimals, falls within it.
    const double longest = 0.98 * pen.on;
    // Where both frames cover one region, the one of fewer runs is written whole, the other only
    // where the first does not reach.
    const std::size_t whole = frames[0] && frames[1] && frames[1]->runs() < frames[0]->runs() ? 1 : 0;
    const Frame* first = frames[whole] ? &*frames[whole] : nullptr;
    if (first) first->pieces(longest, nullptr, reduced.solid);
    if (frames[1 - whole]) frames[1 - whole]->pieces(longest, first, reduced.solid);
    // Counted in dashes, what printing costs: where pieces and parts come to as many as the
    // distinct segments, those are written instead.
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

}  // namespace lumetrax::Connectors

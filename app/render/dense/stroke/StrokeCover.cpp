#include "app/render/dense/stroke/StrokeCover.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "app/render/base/Path.hpp"
#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/DashedStroke.hpp"
#include "core/model/HugePages.hpp"

namespace lumetrax::StrokeCover {

void Polylines::add(std::span<const Point> line) {
    starts.push_back(points.size());
    // Huge pages for a long line: fresh small pages cost more to fault in than the copy.
    if (points.size() + line.size() > points.capacity() && line.size() * sizeof(Point) >= pagesBroughtInFrom) {
        std::vector<Point> grown =
            reservedForFilling<Point>(std::max(points.size() + line.size(), 2 * points.capacity()));
        grown.insert(grown.end(), points.begin(), points.end());
        points.swap(grown);
    }
    points.insert(points.end(), line.begin(), line.end());
}

std::span<const Point> Polylines::operator[](std::size_t k) const {
    const std::size_t begin = starts[k], end = k + 1 < starts.size() ? starts[k + 1] : points.size();
    return std::span<const Point>(points).subspan(begin, end - begin);
}

std::size_t Polylines::segments() const {
    std::size_t n = 0;
    for (std::size_t k = 0; k < size(); ++k) n += std::max<std::size_t>((*this)[k].size(), 1) - 1;
    return n;
}

void addTo(DrawingContext& ctx, const Polylines& lines) {
    std::vector<Point> line;
    std::size_t added = 0;  // points since the drawing last asked whether it is still wanted
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::span<const Point> points = lines[k];
        if ((added += points.size()) >= StopCheck::values) {
            added = 0;
            TaskControl::check();
        }
        line.assign(points.begin(), points.end());
        ctx.addLines(line);
    }
}

bool addReduced(DrawingContext& ctx, const Polylines& lines, Pen pen, const Color& color, double cellsPerUnit,
                const Rect& window) {
    pen.opaque = color.a >= 1;
    Reduced reduced;
    if (!std::isfinite(cellsPerUnit) || !reduce(lines, pen, cellsPerUnit, window, reduced)) return false;
    if (!reduced.fill.empty()) {
        ctx.saveGState();
        ctx.setFillColor(color);
        ctx.addPath(reduced.fill);
        ctx.drawPath(PathDrawingMode::fill);
        ctx.restoreGState();
    }
    if (!pen.dash.empty()) ctx.setLineDash(0, {});
    addTo(ctx, reduced.lines);
    return true;
}

void add(DrawingContext& ctx, const Polylines& lines, const Pen& pen, const Color& color, double cellsPerUnit,
         const Rect& window) {
    if (!addReduced(ctx, lines, pen, color, cellsPerUnit, window)) addTo(ctx, lines);
}

namespace {

// Below this many segments a path is drawn as it is: cairo strokes it soon enough.
constexpr std::size_t minimumSegments = 2048;
// More cells than this and they are made larger: the grid stays within 16 MB.
constexpr double maximumCells = 1 << 27;
// cairo's miter limit (no drawer changes it), in half widths.
constexpr double miterLimit = 10;

struct Span {
    double lo;
    double hi;
};

// One bit per square cell, in 8 × 8 tiles of a 64-bit word, so rows and columns read alike.
// Cells past the window are set: what lies beyond asks for nothing. A line of cells is a row
// (`down` false) or a column; coordinates across the line come first.
class Cells {
public:
    Cells(const Rect& window, double pitch)
        : origin_{window.minX(), window.minY()},
          pitch_(pitch),
          perUnit_(1 / pitch),
          count_{static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.width) / pitch)) + 1,
                 static_cast<std::ptrdiff_t>(std::ceil(std::abs(window.height) / pitch)) + 1},
          tiles_{(count_[0] + 7) / 8, (count_[1] + 7) / 8},
          bits_(static_cast<std::size_t>(tiles_[0] * tiles_[1]), 0) {
        // Only the last tile of each row and column of tiles reaches past the window.
        for (std::ptrdiff_t j = 0; j < tiles_[1] * 8; ++j)
            for (std::ptrdiff_t i = count_[0]; i < tiles_[0] * 8; ++i) bits_[index(i, j)] |= bit(i, j);
        for (std::ptrdiff_t j = count_[1]; j < tiles_[1] * 8; ++j)
            for (std::ptrdiff_t i = 0; i < tiles_[0] * 8; ++i) bits_[index(i, j)] |= bit(i, j);
    }

    std::ptrdiff_t columns() const { return count_[0]; }
    double pitch() const { return pitch_; }
    std::ptrdiff_t rows() const { return count_[1]; }
    double lineStart(bool down, std::ptrdiff_t k) const {
        return origin_[down ? 0 : 1] + static_cast<double>(k) * pitch_;
    }

    // The columns of cells from x = `lo` to `hi` (unless `alongX`: the rows from y = `lo` to `hi`);
    // none beyond the window.
    std::pair<std::ptrdiff_t, std::ptrdiff_t> range(bool alongX, double lo, double hi) const {
        const int axis = alongX ? 0 : 1;
        const double a = std::floor((lo - origin_[axis]) * perUnit_), b = std::floor((hi - origin_[axis]) * perUnit_);
        const double last = static_cast<double>(count_[axis] - 1);
        if (!(b >= 0) || !(a <= last)) return {0, -1};
        return {static_cast<std::ptrdiff_t>(std::max(a, 0.0)), static_cast<std::ptrdiff_t>(std::min(b, last))};
    }

    bool has(std::ptrdiff_t i, std::ptrdiff_t j) const { return (bits_[index(i, j)] & bit(i, j)) != 0; }
    // A point beyond the window is not set.
    bool has(Point p) const {
        const double i = std::floor((p.x - origin_[0]) * perUnit_), j = std::floor((p.y - origin_[1]) * perUnit_);
        if (!(i >= 0 && j >= 0 && i < static_cast<double>(count_[0]) && j < static_cast<double>(count_[1])))
            return false;
        return has(static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(j));
    }

    bool all(bool down, std::ptrdiff_t k, double lo, double hi) const {
        const auto [a, b] = range(!down, lo, hi);
        bool all = true;
        forWords(down, k, a, b, [&](std::size_t w, std::uint64_t mask) { all = all && (bits_[w] & mask) == mask; });
        return all;
    }

    // Whether every cell of columns i0 to i1 and rows j0 to j1 is set, a tile's word at a time.
    bool allIn(std::ptrdiff_t i0, std::ptrdiff_t i1, std::ptrdiff_t j0, std::ptrdiff_t j1) const {
        if (i0 > i1 || j0 > j1) return true;
        constexpr std::uint64_t all = ~std::uint64_t{0};
        for (std::ptrdiff_t t = j0 / 8; t <= j1 / 8; ++t) {
            const int top = t == j0 / 8 ? static_cast<int>(j0 % 8) : 0;
            const int bottom = t == j1 / 8 ? static_cast<int>(j1 % 8) : 7;
            const std::uint64_t rows = (all >> (8 * (7 - bottom))) & (all << (8 * top));
            for (std::ptrdiff_t u = i0 / 8; u <= i1 / 8; ++u) {
                const int left = u == i0 / 8 ? static_cast<int>(i0 % 8) : 0;
                const int right = u == i1 / 8 ? static_cast<int>(i1 % 8) : 7;
                const std::uint64_t mask =
                    rows &
                    (((std::uint64_t{0xFF} >> (7 - right)) & (std::uint64_t{0xFF} << left)) * 0x0101010101010101);
                if ((bits_[static_cast<std::size_t>(t * tiles_[0] + u)] & mask) != mask) return false;
            }
        }
        return true;
    }

    void set(bool down, std::ptrdiff_t k, double lo, double hi) {
        const int axis = down ? 1 : 0;
        const double a = std::max(std::ceil((lo - origin_[axis]) * perUnit_), 0.0);
        const double b =
            std::min(std::floor((hi - origin_[axis]) * perUnit_) - 1, static_cast<double>(count_[axis] - 1));
        if (!(a <= b)) return;
        forWords(down, k, static_cast<std::ptrdiff_t>(a), static_cast<std::ptrdiff_t>(b),
                 [this](std::size_t w, std::uint64_t mask) { bits_[w] |= mask; });
    }

    // The cells whose neighbours within `m` cells are all set.
    Cells eroded(int m) const {
        Cells out = *this;
        const std::ptrdiff_t w = count_[0], h = count_[1];
        std::vector<char> across(static_cast<std::size_t>(w * h));
        auto at = [&](std::ptrdiff_t i, std::ptrdiff_t j) -> char& {
            return across[static_cast<std::size_t>(j * w + i)];
        };
        auto setAt = [this](std::ptrdiff_t i, std::ptrdiff_t j) {
            return i < 0 || j < 0 || i >= count_[0] || j >= count_[1] || has(i, j);
        };
        for (std::ptrdiff_t j = 0; j < h; ++j)
            for (std::ptrdiff_t i = 0; i < w; ++i) {
                bool all = true;
                for (std::ptrdiff_t d = -m; d <= m && all; ++d) all = setAt(i + d, j);
                at(i, j) = all;
            }
        for (std::ptrdiff_t j = 0; j < h; ++j)
            for (std::ptrdiff_t i = 0; i < w; ++i) {
                bool all = true;
                for (std::ptrdiff_t d = -m; d <= m && all; ++d) all = j + d < 0 || j + d >= h || at(i, j + d);
                if (!all) out.bits_[index(i, j)] &= ~bit(i, j);
            }
        return out;
    }

    bool empty() const {
        for (std::ptrdiff_t j = 0; j < count_[1]; ++j)
            for (std::ptrdiff_t i = 0; i < count_[0]; ++i)
                if (has(i, j)) return false;
        return true;
    }

    Path rectangles() const {
        Path::Builder path;
        for (std::ptrdiff_t j = 0; j < count_[1]; ++j) {
            for (std::ptrdiff_t i = 0; i < count_[0]; ++i) {
                if (!has(i, j)) continue;
                const std::ptrdiff_t start = i;
                while (i + 1 < count_[0] && has(i + 1, j)) ++i;
                path.addRect({origin_[0] + static_cast<double>(start) * pitch_, lineStart(false, j),
                              static_cast<double>(i + 1 - start) * pitch_, pitch_});
            }
        }
        return path.build();
    }

private:
    static std::uint64_t bit(std::ptrdiff_t i, std::ptrdiff_t j) { return std::uint64_t{1} << ((j % 8) * 8 + i % 8); }
    std::size_t index(std::ptrdiff_t i, std::ptrdiff_t j) const {
        return static_cast<std::size_t>((j / 8) * tiles_[0] + i / 8);
    }
    // visit(word, mask) for the words holding cells a to b of line k.
    template <class Visit>
    void forWords(bool down, std::ptrdiff_t k, std::ptrdiff_t a, std::ptrdiff_t b, Visit visit) const {
        if (a > b) return;
        constexpr std::uint64_t column = 0x0101010101010101;
        for (std::ptrdiff_t t = a / 8; t <= b / 8; ++t) {
            const int from = t == a / 8 ? static_cast<int>(a % 8) : 0, to = t == b / 8 ? static_cast<int>(b % 8) : 7;
            if (down) {
                const std::uint64_t mask = ((column << (8 * from)) & (column >> (8 * (7 - to)))) << (k % 8);
                visit(static_cast<std::size_t>(t * tiles_[0] + k / 8), mask);
            } else {
                const std::uint64_t mask = ((std::uint64_t{0xFF} >> (7 - to)) & (std::uint64_t{0xFF} << from))
                                           << (8 * (k % 8));
                visit(static_cast<std::size_t>((k / 8) * tiles_[0] + t), mask);
            }
        }
    }

    double origin_[2];
    double pitch_;
    double perUnit_;
    std::ptrdiff_t count_[2];
    std::ptrdiff_t tiles_[2];
    std::vector<std::uint64_t> bits_;
};

// Summed counts of unset cells, to ask in one step whether a box is all set.
class Blanks {
public:
    explicit Blanks(const Cells& cells)
        : columns_(cells.columns()), sums_(static_cast<std::size_t>((columns_ + 1) * (cells.rows() + 1)), 0) {
        for (std::ptrdiff_t j = 0; j < cells.rows(); ++j) {
            std::uint32_t row = 0;
            for (std::ptrdiff_t i = 0; i < columns_; ++i) {
                row += cells.has(i, j) ? 0 : 1;
                sums_[index(i + 1, j + 1)] = sums_[index(i + 1, j)] + row;
            }
        }
    }
    bool none(std::ptrdiff_t i0, std::ptrdiff_t i1, std::ptrdiff_t j0, std::ptrdiff_t j1) const {
        return sums_[index(i1 + 1, j1 + 1)] + sums_[index(i0, j0)] ==
               sums_[index(i0, j1 + 1)] + sums_[index(i1 + 1, j0)];
    }

private:
    std::size_t index(std::ptrdiff_t i, std::ptrdiff_t j) const {
        return static_cast<std::size_t>(j * (columns_ + 1) + i);
    }
    std::ptrdiff_t columns_;
    std::vector<std::uint32_t> sums_;
};

// Horizontal chords of the stretch [s0, s1] along a → b stroked r to either side (round ends where
// asked): |n·(p − a)| ≤ r and s0 ≤ t·(p − a) ≤ s1 each bound x − a.x at a given y.
class Stroke {
public:
    Stroke(Point a, Point b, double s0, double s1, double r, bool startDisk, bool endDisk)
        : a_(a), s0_(s0), s1_(s1), r_(r), startDisk_(startDisk), endDisk_(endDisk) {
        const double length = distance(a, b);
        if (length > 0) tx_ = (b.x - a.x) / length, ty_ = (b.y - a.y) / length;
        from_ = {a.x + tx_ * s0, a.y + ty_ * s0};
        to_ = {a.x + tx_ * s1, a.y + ty_ * s1};
        body_ = length > 0 && s1 > s0;
        acrossFree_ = std::abs(ty_) < 1e-12;
        alongFree_ = std::abs(tx_) < 1e-12;
        inverseTy_ = acrossFree_ ? 0 : 1 / ty_;
        inverseTx_ = alongFree_ ? 0 : 1 / tx_;
    }

    Point from() const { return from_; }
    Point to() const { return to_; }
    double lowestY() const { return std::min(from_.y, to_.y) - r_; }
    double highestY() const { return std::max(from_.y, to_.y) + r_; }

    // The parts overlap, so the hull of their chords is the chord of their union.
    Span chord(double y) const {
        constexpr double infinity = std::numeric_limits<double>::infinity();
        Span c{infinity, -infinity};
        const double dy = y - a_.y;
        if (body_) {
            Span x{-infinity, infinity};
            if (acrossFree_) {
                if (std::abs(tx_ * dy) > r_) x = {1, 0};
            } else {
                const double p = (tx_ * dy - r_) * inverseTy_, q = (tx_ * dy + r_) * inverseTy_;
                x = {std::min(p, q), std::max(p, q)};
            }
            if (alongFree_) {
                if (ty_ * dy < s0_ || ty_ * dy > s1_) x = {1, 0};
            } else {
                const double p = (s0_ - ty_ * dy) * inverseTx_, q = (s1_ - ty_ * dy) * inverseTx_;
                x = {std::max(x.lo, std::min(p, q)), std::min(x.hi, std::max(p, q))};
            }
            if (x.lo <= x.hi) c = {a_.x + x.lo, a_.x + x.hi};
        }
        auto disk = [&](Point centre) {
            const double d = y - centre.y;
            if (std::abs(d) > r_) return;
            const double h = std::sqrt(r_ * r_ - d * d);
            c = {std::min(c.lo, centre.x - h), std::max(c.hi, centre.x + h)};
        };
        if (startDisk_) disk(from_);
        if (endDisk_) disk(to_);
        return c;
    }

private:
    Point a_;
    double s0_, s1_, r_;
    bool startDisk_, endDisk_;
    double tx_ = 0, ty_ = 0;
    Point from_, to_;
    bool body_ = false, acrossFree_ = false, alongFree_ = false;
    double inverseTy_ = 0, inverseTx_ = 0;
};

// visit(k, chord at line k's start, chord at its end) for each line of `cells` that `stroke` (in the
// line's frame: swapped where `down`) reaches, while it returns true.
template <class Visit>
bool forLines(const Cells& cells, bool down, const Stroke& stroke, Visit visit) {
    const auto [first, last] = cells.range(down, stroke.lowestY(), stroke.highestY());
    if (first > last) return true;
    Span before = stroke.chord(cells.lineStart(down, first));
    for (std::ptrdiff_t k = first; k <= last; ++k) {
        const Span after = stroke.chord(cells.lineStart(down, k + 1));
        if (!visit(k, before, after)) return false;
        before = after;
    }
    return true;
}

bool steep(Point a, Point b) {
    return std::abs(b.y - a.y) > std::abs(b.x - a.x);
}

// Sets the cells the stretch [s0, s1] along a → b, stroked r to either side, paints whole (with
// the round ends asked for); column by column where steep.
void paint(Cells& cells, Point a, Point b, double s0, double s1, double r, bool startDisk, bool endDisk) {
    const bool down = steep(a, b);
    if (down) std::swap(a.x, a.y), std::swap(b.x, b.y);
    forLines(cells, down, Stroke(a, b, s0, s1, r, startDisk, endDisk), [&](std::ptrdiff_t k, Span before, Span after) {
        // Convex: a cell whose two edges across lie within it lies within it.
        cells.set(down, k, std::max(before.lo, after.lo), std::min(before.hi, after.hi));
        return true;
    });
}

// Whether `cells` hold all that a → b stroked `reach` to either side with round ends paints.
bool covers(const Cells& cells, Point a, Point b, double reach) {
    // Every cell the hull's lines ask for lies in its bounding box (grown by a hundredth of a cell
    // for the rounding of their ends): where that is set whole, the inside of a dense tangle, the
    // lines need not be gone through.
    const double box = reach + 0.01 * cells.pitch();
    const auto [i0, i1] = cells.range(true, std::min(a.x, b.x) - box, std::max(a.x, b.x) + box);
    const auto [j0, j1] = cells.range(false, std::min(a.y, b.y) - box, std::max(a.y, b.y) + box);
    if (cells.allIn(i0, i1, j0, j1)) return true;
    const bool down = steep(a, b);
    if (down) std::swap(a.x, a.y), std::swap(b.x, b.y);
    const Stroke hull(a, b, 0, distance(a, b), reach, true, true);
    // Chords at the line's edges, and across a round end's centre lying within the line.
    return forLines(cells, down, hull, [&](std::ptrdiff_t k, Span before, Span after) {
        const double start = cells.lineStart(down, k), end = cells.lineStart(down, k + 1);
        Span x{std::min(before.lo, after.lo), std::max(before.hi, after.hi)};
        for (const Point tip : {hull.from(), hull.to()})
            if (tip.y > start && tip.y < end) x = {std::min(x.lo, tip.x - reach), std::max(x.hi, tip.x + reach)};
        return !(x.lo <= x.hi) || cells.all(down, k, x.lo, x.hi);
    });
}

// How far `pen` paints beyond a point of its line.
double reachOf(const Pen& pen) {
    const double r = pen.width / 2;
    const double reach = pen.join == LineJoin::miter ? r * miterLimit : r;
    return pen.cap == LineCap::square ? std::max(reach, r * std::sqrt(2.0)) : reach;
}

// Up to 2^this pieces of a segment are judged one after another.
constexpr int mostDirectDepth = 6;

// Walks solid subpaths, judging each stretch against what kept stretches paint (`coverage`) or
// against the fixed cells a fill paints (`Blanks`).
class Reducer {
public:
    Reducer(const Pen& pen, double pitch, double piece, Cells* coverage, const Cells* cells, const Blanks* filled)
        : r_(pen.width / 2),
          reach_(reachOf(pen)),
          piece_(piece),
          capDisks_(pen.cap == LineCap::round),
          joinDisks_(pen.join == LineJoin::round),
          // A stretch may reach a cell's diagonal past it: a stroke drawn again is still left out.
          tolerance_(std::sqrt(2.0) * pitch),
          coverage_(coverage),
          cells_(cells),
          filled_(filled) {}

    bool covered(Point a, Point b) const {
        const double R = reach_;
        if (filled_) {
            const auto [i0, i1] = cells_->range(true, std::min(a.x, b.x) - R, std::max(a.x, b.x) + R);
            const auto [j0, j1] = cells_->range(false, std::min(a.y, b.y) - R, std::max(a.y, b.y) + R);
            return i0 > i1 || j0 > j1 || filled_->none(i0, i1, j0, j1);
        }
        return covers(*coverage_, a, b, std::max(R - tolerance_, 0.0));
    }

    // A segment not covered whole is halved down to a piece, so of a long stroke leaving a
    // covered region only the stretches that show are kept.
    void walk(std::span<const Point> line, Polylines& out, std::size_t& dropped) {
        bool open = false;          // the last output subpath may go on
        bool previousKept = false;  // the stretch just before was kept
        for (std::size_t i = 1; i < line.size(); ++i) {
            asked_.step();
            const Point a = line[i - 1], b = line[i];
            const double length = distance(a, b);
            const bool last = i + 1 == line.size();
            auto along = [&](double t) { return Point{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
            // The stretch from t0 to t1 of a → b: left out where covered; else halved while longer
            // than a piece (false), or kept.
            auto judge = [&](double t0, double t1) {
                asked_.step();
                const bool first = t0 == 0, final = t1 == 1;
                const Point pa = first ? a : along(t0), pb = final ? b : along(t1);
                if (covered(pa, pb)) {
                    ++dropped;
                    open = previousKept = false;
                    return true;
                }
                const double middle = 0.5 * (t0 + t1);
                if ((t1 - t0) * length > piece_ && middle > t0 && middle < t1) return false;
                // A round end is painted for certain under a round cap or join or a cut within the
                // segment; at the segment's end it depends on whether what follows is kept.
                const bool startDisk = previousKept ? (first ? joinDisks_ : true) : capDisks_;
                const bool endDisk = final ? (last ? capDisks_ : capDisks_ && joinDisks_) : capDisks_;
                if (coverage_) paint(*coverage_, a, b, t0 * length, t1 * length, r_, startDisk, endDisk);
                if (!open) {
                    out.starts.push_back(out.points.size());
                    out.points.push_back(pa);
                    open = true;
                } else if (!first) {
                    out.points.pop_back();
                }
                out.points.push_back(pb);
                previousKept = true;
                return true;
            };
            // Halving stops at one depth for the whole segment. Where that leaves few pieces, a
            // segment not covered whole has its pieces judged one after another, without the
            // halves between: a half found covered holds only pieces that are covered when their
            // turn comes (their hulls lie in its own, and what is painted only grows), so the same
            // pieces are kept, at up to half the looks.
            int depth = 0;
            while (depth <= mostDirectDepth && std::ldexp(1.0, -depth) * length > piece_) ++depth;
            if (depth >= 1 && depth <= mostDirectDepth) {
                if (covered(a, b)) {
                    asked_.step();
                    ++dropped;
                    open = previousKept = false;
                    continue;
                }
                const double step = std::ldexp(1.0, -depth);
                for (std::size_t k = 0, pieces = std::size_t{1} << depth; k < pieces; ++k)
                    judge(static_cast<double>(k) * step, static_cast<double>(k + 1) * step);
                continue;
            }
            stack_.clear();
            stack_.push_back({0, 1});
            while (!stack_.empty()) {
                const auto [t0, t1] = stack_.back();
                stack_.pop_back();
                if (judge(t0, t1)) continue;
                const double middle = 0.5 * (t0 + t1);
                stack_.push_back({middle, t1});
                stack_.push_back({t0, middle});
            }
        }
    }

private:
    double r_, reach_, piece_;
    bool capDisks_, joinDisks_;
    double tolerance_;
    Cells* coverage_;
    const Cells* cells_;
    const Blanks* filled_;
    std::vector<std::pair<double, double>> stack_;
    // Each stretch judged costs a look at the cells it crosses, and a kept one their painting.
    StopCheck::Counter asked_{StopCheck::shapes};
};

// Liang–Barsky clip of a → b to `box`, worked on halves so huge coordinates do not overflow.
bool clipSegment(Point a, Point b, const Rect& box, double& t0, double& t1) {
    t0 = 0, t1 = 1;
    const double d[2] = {0.5 * b.x - 0.5 * a.x, 0.5 * b.y - 0.5 * a.y};
    const double lo[2] = {0.5 * box.minX() - 0.5 * a.x, 0.5 * box.minY() - 0.5 * a.y};
    const double hi[2] = {0.5 * box.maxX() - 0.5 * a.x, 0.5 * box.maxY() - 0.5 * a.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (lo[axis] > 0 || hi[axis] < 0) return false;
            continue;
        }
        double enter = lo[axis] / d[axis], leave = hi[axis] / d[axis];
        if (enter > leave) std::swap(enter, leave);
        t0 = std::max(t0, enter), t1 = std::min(t1, leave);
    }
    return t0 <= t1;
}

// The stretches of `lines` within `box`, into `out` (a subpath leaving and coming back goes on as
// a new one); `skipped` gets each new subpath's arc length before it, for its dashes. Returns how
// many segments were cut or left out.
std::size_t clipTo(const Polylines& lines, const Rect& box, Polylines& out, std::vector<double>& skipped) {
    auto inside = [&](Point p) {
        return p.x >= box.minX() && p.x <= box.maxX() && p.y >= box.minY() && p.y <= box.maxY();
    };
    if (std::all_of(lines.points.begin(), lines.points.end(), inside)) return 0;
    // Rounding may put a far segment's cut end off the edge; it is brought back onto it.
    auto onBox = [&](Point p) {
        return Point{std::clamp(p.x, box.minX(), box.maxX()), std::clamp(p.y, box.minY(), box.maxY())};
    };
    auto at = [](Point a, Point b, double t) { return Point{(1 - t) * a.x + t * b.x, (1 - t) * a.y + t * b.y}; };
    std::size_t changed = 0;
    StopCheck::Counter asked(StopCheck::values);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::span<const Point> line = lines[k];
        if (line.size() < 2) {
            ++changed;
            continue;
        }
        double s = 0;
        bool open = false;
        for (std::size_t i = 1; i < line.size(); ++i) {
            asked.step();
            const Point a = line[i - 1], b = line[i];
            // (Points flung far off may lie further apart than the squares reach.)
            double length = distance(a, b);
            if (!std::isfinite(length)) length = 2 * std::hypot(0.5 * b.x - 0.5 * a.x, 0.5 * b.y - 0.5 * a.y);
            double t0 = 0, t1 = 1;
            if (!clipSegment(a, b, box, t0, t1)) {
                ++changed;
                open = false;
                s += length;
                continue;
            }
            if (t0 > 0 || !open) {
                out.starts.push_back(out.points.size());
                out.points.push_back(t0 > 0 ? onBox(at(a, b, t0)) : a);
                skipped.push_back(s + t0 * length);
            }
            out.points.push_back(t1 < 1 ? onBox(at(a, b, t1)) : b);
            open = t1 >= 1;
            if (t0 > 0 || t1 < 1) ++changed;
            s += length;
        }
    }
    return changed;
}

}  // namespace

bool reduce(const Polylines& given, const Pen& pen, double cellsPerUnit, const Rect& window, Reduced& out) {
    const double r = pen.width / 2;
    if (!(r > 0) || !std::isfinite(r) || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    const std::size_t segments = given.segments();
    if (segments < minimumSegments) return false;
    if (!std::isfinite(window.width) || !std::isfinite(window.height) || !std::isfinite(window.x) ||
        !std::isfinite(window.y) || !(window.width > 0) || !(window.height > 0))
        return false;
    if (static_cast<double>(segments) < 8 * (std::abs(window.width) + std::abs(window.height)) * cellsPerUnit)
        return false;
    for (const Point& p : given.points)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;

    std::optional<DashedStroke::Pattern> dashes;
    double start = 0;  // where the pattern stands at each subpath's start
    if (!pen.dash.empty()) {
        // Dashes are cut here only on single segments: on a polyline the cut dashes stray from
        // cairo's own by more than anti-aliasing.
        for (std::size_t k = 0; k < given.size(); ++k)
            if (given[k].size() > 2) return false;
        dashes = DashedStroke::Pattern::of(pen.dash);
        if (!dashes) return false;
        start = std::fmod(pen.phase, dashes->period);
        if (start < 0) start += dashes->period;
    }
    const double smallest = std::sqrt(std::abs(window.width * window.height) / maximumCells);

    // Only the segments within the window grown by the pen's reach are walked: a curve flung far
    // beyond the page then costs what one just past its edge costs.
    const double reach = reachOf(pen) + 1 / cellsPerUnit;
    const Rect grown{window.minX() - reach, window.minY() - reach, std::abs(window.width) + 2 * reach,
                     std::abs(window.height) + 2 * reach};
    Polylines visible;
    std::vector<double> skipped;
    std::size_t dropped = clipTo(given, grown, visible, skipped);
    const Polylines& lines = dropped > 0 ? visible : given;
    auto phaseOf = [&](std::size_t k) {
        if (skipped.empty()) return start;
        const double at = std::fmod(start + std::fmod(skipped[k], dashes->period), dashes->period);
        return at < 0 ? at + dashes->period : at;
    };

    Polylines kept;
    kept.points.reserve(std::min<std::size_t>(lines.points.size(), 1 << 16));

    // Opaque solid pen: the cells any stroke paints whole, shrunk twice by a device pixel, are
    // filled; a stretch within the cells shrunk once more is left out, every other one kept, so a
    // pixel the fill paints in part is still painted by the strokes that reach it.
    Polylines outside;
    Path fill;
    if (pen.opaque && !dashes) {
        const double pitch = std::max(std::min(r, 2 / cellsPerUnit), smallest);
        Cells painted(window, pitch);
        StopCheck::Counter asked(StopCheck::shapes);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::span<const Point> line = lines[k];
            for (std::size_t i = 1; i < line.size(); ++i) {
                asked.step();
                const Point a = line[i - 1], b = line[i];
                // A stroke whose ends and middle lie in painted cells is not painted: painting
                // less only leaves less to fill.
                if (!(painted.has(a) && painted.has(b) && painted.has({0.5 * (a.x + b.x), 0.5 * (a.y + b.y)})))
                    paint(painted, a, b, 0, distance(a, b), r, false, false);
            }
        }
        const int pixel = static_cast<int>(std::ceil(1 / (cellsPerUnit * pitch) - 1e-9));
        const Cells filled = painted.eroded(pixel);
        const Cells inner = filled.eroded(pixel);
        if (!inner.empty()) {
            const Blanks blanks(inner);
            Reducer reducer(pen, pitch, 4 * pitch, nullptr, &inner, &blanks);
            for (std::size_t k = 0; k < lines.size(); ++k) reducer.walk(lines[k], outside, dropped);
            fill = filled.rectangles();
        }
    }

    // Then the rest, against the kept strokes, on cells a quarter of a device pixel (or of the
    // half width of a thinner line) a side; dashes cut afresh each time they are walked.
    const double pitch = std::max(std::min(1 / cellsPerUnit, r) / 4, smallest);
    Cells coverage(window, pitch);
    Reducer reducer(pen, pitch, 2 / cellsPerUnit, &coverage, nullptr, nullptr);
    const Polylines& rest = fill.empty() ? lines : outside;
    std::vector<Point> dash;
    auto walk = [&](std::span<const Point> line) { reducer.walk(line, kept, dropped); };
    for (std::size_t k = 0; k < rest.size(); ++k) {
        if (dashes)
            dashes->cut(rest[k], phaseOf(k), dash, walk);
        else
            walk(rest[k]);
    }
    if (dropped == 0) return false;
    out.lines = std::move(kept);
    out.fill = std::move(fill);
    return true;
}

}  // namespace lumetrax::StrokeCover

namespace lumetrax::RetracedSegments {

using StrokeCover::Polylines;

namespace {

// Below this many segments a path is drawn as it is: cairo strokes it soon enough.
constexpr std::size_t minimumSegments = 2048;
// Unless this share of the segments repeats, cutting the polylines does not pay.
constexpr double leastShare = 0.125;
// End points are compared rounded to this fraction of a device pixel.
constexpr double stepsPerCell = 16;
// Rounded coordinates beyond this lie far off the page and are not compared.
constexpr double largestStep = 2147483647.0;
// At most this many segments (16 bytes each, at most half full): 32 MB.
constexpr std::size_t mostRecorded = std::size_t{1} << 20;
// No key is both ends of a recorded segment: its ends would round to one point.
constexpr std::uint64_t emptyKey = ~std::uint64_t{0};

bool keyOf(Point p, double scale, std::uint64_t& key) {
    const double x = std::round(p.x * scale), y = std::round(p.y * scale);
    if (!(std::abs(x) < largestStep && std::abs(y) < largestStep)) return false;
    key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(x))) << 32) |
          static_cast<std::uint32_t>(static_cast<std::int32_t>(y));
    return true;
}

std::size_t hashOf(std::uint64_t a, std::uint64_t b) {
    std::uint64_t h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    h *= 0x94D049BB133111EBull;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

}  // namespace

Seen::Seen(double cellsPerUnit, bool directed)
    : scale_(stepsPerCell * cellsPerUnit), directed_(directed), slots_(1 << 12, Slot{emptyKey, emptyKey}) {}

Seen::Slot& Seen::find(std::vector<Slot>& table, std::uint64_t a, std::uint64_t b) {
    const std::size_t mask = table.size() - 1;
    for (std::size_t i = hashOf(a, b) & mask;; i = (i + 1) & mask)
        if ((table[i].a == emptyKey && table[i].b == emptyKey) || (table[i].a == a && table[i].b == b)) return table[i];
}

bool Seen::repeats(Point a, Point b) {
    std::uint64_t from = 0, to = 0;
    if (!keyOf(a, scale_, from) || !keyOf(b, scale_, to) || from == to) return false;
    if (!directed_ && to < from) std::swap(from, to);
    if (count_ < mostRecorded && 2 * (count_ + 1) > slots_.size()) {
        // Near a million recorded, one growth moves them all into tens of megabytes.
        std::vector<Slot> larger(2 * slots_.size(), Slot{emptyKey, emptyKey});
        StopCheck::Counter moved(StopCheck::values);
        for (const Slot& slot : slots_) {
            moved.step();
            if (!(slot.a == emptyKey && slot.b == emptyKey)) find(larger, slot.a, slot.b) = slot;
        }
        slots_.swap(larger);
    }
    Slot& slot = find(slots_, from, to);
    if (slot.a == from && slot.b == to) return true;
    if (count_ < mostRecorded) {
        slot = {from, to};
        ++count_;
    }
    return false;
}

namespace {

// Appends to `kept` the stretches of `line` not met before (the count left out to `dropped`), and
// to `corners` the corners where a kept stretch now ends.
// With `hopeless`, stops (returning false) as soon as that says so, asked every few thousand
// segments with the count of those looked at so far.
template <class Hopeless>
bool keepNew(std::span<const Point> line, Seen& seen, Polylines& kept, std::size_t& dropped,
             std::vector<Point>* corners, std::size_t& looked, const Hopeless& hopeless) {
    bool open = false;
    for (std::size_t i = 1; i < line.size(); ++i) {
        StopCheck::at(i, StopCheck::values);
        if ((++looked & 4095) == 0 && hopeless(looked)) return false;
        if (seen.repeats(line[i - 1], line[i])) {
            ++dropped;
            if (open && corners) corners->push_back(line[i - 1]);
            open = false;
            continue;
        }
        if (!open) {
            if (i > 1 && corners) corners->push_back(line[i - 1]);
            kept.starts.push_back(kept.points.size());
            kept.points.push_back(line[i - 1]);
            open = true;
        }
        kept.points.push_back(line[i]);
    }
    return true;
}

}  // namespace

bool reduce(const Polylines& lines, double cellsPerUnit, bool dashed, Polylines& out) {
    const std::size_t segments = lines.segments();
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || segments < minimumSegments) return false;
    if (dashed)
        for (std::size_t k = 0; k < lines.size(); ++k)
            if (lines[k].size() > 2) return false;
    Seen seen(cellsPerUnit, dashed);
    Polylines kept;
    std::size_t dropped = 0, looked = 0;
    // A quarter of the segments in with hardly any repeating (a curve going back over its ground
    // with noise, not retracing it), the rest is not looked up: on a million segments the look-ups
    // cost several times what drawing them does.
    auto hopeless = [&](std::size_t n) {
        return 4 * n >= segments && static_cast<double>(dropped) < 0.25 * leastShare * static_cast<double>(n);
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].size() < 2)
            kept.add(lines[k]);
        else if (!keepNew(lines[k], seen, kept, dropped, nullptr, looked, hopeless))
            return false;
    }
    if (static_cast<double>(dropped) < leastShare * static_cast<double>(segments)) return false;
    out = std::move(kept);
    return true;
}

bool reduceKeepingJoins(std::span<const Point> line, double cellsPerUnit, Polylines& out, Path& joins) {
    const std::size_t segments = line.size() < 2 ? 0 : line.size() - 1;
    if (!std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0) || segments < minimumSegments) return false;
    Seen seen(cellsPerUnit);
    Polylines kept;
    std::vector<Point> corners;
    std::size_t dropped = 0;
    std::size_t looked = 0;
    // Given up as soon as the segments not yet judged (the n-th among them) could no longer make
    // half of them repeats.
    auto hopeless = [&](std::size_t n) { return 2 * (dropped + (segments - n + 1)) < segments; };
    if (!keepNew(line, seen, kept, dropped, &corners, looked, hopeless) || 2 * dropped < segments) return false;
    std::sort(corners.begin(), corners.end(),
              [](const Point& a, const Point& b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    corners.erase(std::unique(corners.begin(), corners.end()), corners.end());
    // An eighth of a cell: the triangle's stroke reaches that little farther than the join did.
    const double e = 0.125 / cellsPerUnit;
    Path::Builder triangles;
    for (const Point& p : corners)
        triangles.move({p.x + e, p.y})
            .addLine({p.x - 0.5 * e, p.y + 0.866 * e})
            .addLine({p.x - 0.5 * e, p.y - 0.866 * e})
            .closeSubpath();
    out = std::move(kept);
    joins = triangles.build();
    return true;
}

bool addReduced(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
                double cellsPerUnit, const Rect& window) {
    Polylines fewer;
    if (!reduce(lines, cellsPerUnit, !pen.dash.empty(), fewer))
        return StrokeCover::addReduced(ctx, lines, pen, color, cellsPerUnit, window);
    // What is left may still paint over itself (passes a little apart); single dashed segments
    // kept whole start their dashes where they did.
    StrokeCover::add(ctx, fewer, pen, color, cellsPerUnit, window);
    return true;
}

void add(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
         double cellsPerUnit, const Rect& window) {
    if (!RetracedSegments::addReduced(ctx, lines, pen, color, cellsPerUnit, window)) StrokeCover::addTo(ctx, lines);
}

}  // namespace lumetrax::RetracedSegments

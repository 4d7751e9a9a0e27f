// The polygon split at its leftmost and rightmost points into two chains that both run right,
// walked together as the curve above and the one below, cut where they cross and at column edges.
#include "app/render/dense/fill/FillParts.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "app/render/base/StopCheck.hpp"

namespace lumetrax::ColumnFill {

namespace {

constexpr double fewestPointsPerColumn = 4;
// Points moved in to this far outside the window: no difference of coordinates overflows.
constexpr double farOutside = 1e10;
constexpr std::size_t elementsPerPath = 1 << 15;
constexpr std::size_t pointsPerPath = 40000;  // some 500 kB of SVG path data: librsvg takes up to 1 MB
constexpr std::size_t fewPoints = 4;          // a dot's column with more points of a curve is sorted
constexpr double sortedTolerance = 1.0 / 16;
constexpr int shareSteps = 256;  // what 8 bits of coverage tell apart

class Ring {
public:
    Ring(std::span<const Point> upper, std::span<const Point> lower) : upper_(upper), lower_(lower) {}
    std::size_t size() const { return upper_.size() + lower_.size(); }
    const Point& operator[](std::size_t i) const { return i < upper_.size() ? upper_[i] : lower_[size() - 1 - i]; }

private:
    std::span<const Point> upper_, lower_;
};

// One chain read as knots: a run of points of one x, with the heights it comes in and leaves at.
class Chain {
public:
    Chain(const Ring& polygon, std::size_t first, std::size_t count, bool forward, const Rect& reach)
        : polygon_(polygon), at_(first), left_(count), forward_(forward), reach_(reach) {
        read();
    }

    // The segment from (x0, y0) to the knot (x1, in1 | out1); x1 is infinite past the last knot.
    double x0 = 0, y0 = 0, x1 = 0, in1 = 0, out1 = 0;

    void advance() {
        x0 = x1, y0 = out1;
        read();
    }
    void reach(double x) {
        while (x1 <= x) advance();
    }
    double value(double x) const { return y0 + (in1 - y0) * ((x - x0) / (x1 - x0)); }

private:
    Point point() const {
        const Point p = polygon_[at_];
        return {std::clamp(p.x, reach_.minX(), reach_.maxX()), std::clamp(p.y, reach_.minY(), reach_.maxY())};
    }
    void step() {
        at_ = forward_ ? (at_ + 1 == polygon_.size() ? 0 : at_ + 1) : (at_ == 0 ? polygon_.size() - 1 : at_ - 1);
        --left_;
    }
    void read() {
        if (left_ == 0) {
            x1 = std::numeric_limits<double>::infinity();
            return;
        }
        const Point p = point();
        x1 = p.x, in1 = out1 = p.y;
        step();
        for (Point q; left_ > 0 && (q = point()).x == x1; step()) out1 = q.y;
    }

    const Ring& polygon_;
    std::size_t at_, left_;
    bool forward_;
    Rect reach_;
};

// A curve's height at an event, coming in and going out, and whether the curve turns there.
struct Height {
    double in, out;
    bool keep;
};

// Hands `sink` the curve above and the one below from xs to xe: first() at xs, at() at each knot,
// crossing and column edge (x = k / c), and columnEnd(k) after the last event of column k.
template <class Sink>
void walk(Chain& a, Chain& b, double xs, double xe, double c, Sink& sink) {
    a.reach(xs);
    b.reach(xs);
    double pos = xs, av = a.value(xs), bv = b.value(xs);
    double column = std::floor(xs * c);
    double edge = (column + 1) / c;
    while (edge <= xs) edge = (++column + 1) / c;
    sink.first(xs, std::min(av, bv), std::max(av, bv));
    for (StopCheck::Counter steps(StopCheck::values);; steps.step()) {
        const double next = std::min({a.x1, b.x1, edge, xe});
        const bool atA = a.x1 == next, atB = b.x1 == next;
        const double aIn = atA ? a.in1 : a.value(next), bIn = atB ? b.in1 : b.value(next);
        const double d0 = av - bv, d1 = aIn - bIn;
        if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) {
            const double t = d0 / (d0 - d1);
            const double xc = pos + t * (next - pos);
            if (xc > pos && xc < next) {
                const double yc = av + t * (aIn - av);
                sink.at(xc, {yc, yc, true}, {yc, yc, true});
                pos = xc, av = bv = yc;
            }
        }
        double aOut = aIn, bOut = bIn;
        if (atA) aOut = a.out1, a.advance();
        if (atB) bOut = b.out1, b.advance();
        const bool end = next == xe;
        const bool aAboveIn = aIn <= bIn, aAboveOut = aOut <= bOut;
        const bool swapped = aAboveIn != aAboveOut;
        const Height above{std::min(aIn, bIn), std::min(aOut, bOut),
                           end || swapped || (aAboveIn ? atA : atB) || (aAboveOut ? atA : atB)};
        const Height below{std::max(aIn, bIn), std::max(aOut, bOut),
                           end || swapped || (aAboveIn ? atB : atA) || (aAboveOut ? atB : atA)};
        sink.at(next, above, below);
        if (next == edge || end) sink.columnEnd(column);
        if (end) return;
        if (next == edge) edge = (++column + 1) / c;
        pos = next, av = aOut, bv = bOut;
    }
}

// The rows of one column of pixels: a piece of width m over heights [lo, hi] adds to row r the
// part below it, m · ∫ clamp((y − lo) / (hi − lo), 0, 1) dy over the row (0 above lo, m below hi,
// linear in r between); the band is what lies below the upper curve less below the lower one.
class ColumnRows {
public:
    explicit ColumnRows(std::int32_t rows)
        : rows_(rows),
          direct_(static_cast<std::size_t>(rows) + 2, 0),
          step_(direct_.size(), 0),
          slope_(direct_.size(), 0),
          offset_(direct_.size(), 0) {}

    void add(double m, double y0, double y1, double sign) {
        double lo = std::min(y0, y1), hi = std::max(y0, y1);
        const double H = rows_;
        if (!(m > 0)) return;
        if (hi <= 0) return addStep(0, sign * m);
        if (lo >= H) return;
        if (lo < 0 || hi > H) {
            const double span = hi - lo;
            const double above = lo < 0 ? -lo / span : 0, below = hi > H ? (hi - H) / span : 0;
            addStep(0, sign * m * above);
            m *= std::max(0.0, 1 - above - below);
            lo = std::max(lo, 0.0), hi = std::min(hi, H);
        }
        m *= sign;
        const auto rlo = static_cast<std::int32_t>(std::min(std::floor(lo), H - 1));
        const auto rhi = static_cast<std::int32_t>(std::min(std::floor(hi), H - 1));
        if (rlo == rhi) {
            direct_[at(rlo)] += m * (rlo + 1 - (lo + hi) / 2);
        } else {
            const double span = hi - lo;
            direct_[at(rlo)] += m * (rlo + 1 - lo) * (rlo + 1 - lo) / (2 * span);
            if (rhi > rlo + 1) {
                const double a = m / span, b = m * (0.5 - lo) / span;
                slope_[at(rlo + 1)] += a, slope_[at(rhi)] -= a;
                offset_[at(rlo + 1)] += b, offset_[at(rhi)] -= b;
            }
            direct_[at(rhi)] += m * (1 - (hi - rhi) * (hi - rhi) / (2 * span));
        }
        addStep(rhi + 1, m);
        touch(rlo);
    }

    // cover[i]: the share of row first + i covered. Empties the rows for the next column.
    void take(std::int32_t& first, std::vector<double>& cover) {
        cover.clear();
        first = low_;
        if (low_ > high_) return;
        const std::int32_t last = std::min(high_, rows_ - 1);
        double step = 0, slope = 0, offset = 0;
        for (std::int32_t r = low_; r <= high_; ++r) {
            const std::size_t i = at(r);
            step += step_[i], slope += slope_[i], offset += offset_[i];
            if (r <= last) cover.push_back(direct_[i] + step + slope * r + offset);
            direct_[i] = step_[i] = slope_[i] = offset_[i] = 0;
        }
        if (std::abs(step) * shareSteps >= 0.5) cover.resize(static_cast<std::size_t>(rows_ - low_), step);
        low_ = std::numeric_limits<std::int32_t>::max(), high_ = -1;
    }

private:
    static std::size_t at(std::int32_t r) { return static_cast<std::size_t>(r); }
    void touch(std::int32_t r) {
        low_ = std::min(low_, r);
        high_ = std::max(high_, r);
    }
    void addStep(std::int32_t r, double m) {
        r = std::min(r, rows_);
        step_[at(r)] += m;
        touch(r);
    }

    std::int32_t rows_;
    std::vector<double> direct_, step_, slope_, offset_;
    std::int32_t low_ = std::numeric_limits<std::int32_t>::max(), high_ = -1;
};

// The band over each column of pixels: each row painted from the column's left edge for its share
// of the width, a stretch of covered rows as one outline, the columns side by side in one path.
class PixelSink {
public:
    PixelSink(double c, double rowTop, std::int32_t rows, const std::function<void(const Path&)>& paint)
        : c_(c), unit_(1 / c), rowTop_(rowTop), rows_(rows), paint_(paint) {}

    void first(double x, double above, double below) { start_ = x_ = x, above_ = row(above), below_ = row(below); }
    void at(double x, const Height& above, const Height& below) {
        const double m = (x - x_) * c_;
        if (m > 0) {
            rows_.add(m, above_, row(above.in), 1);
            rows_.add(m, below_, row(below.in), -1);
        }
        x_ = x, above_ = row(above.out), below_ = row(below.out);
    }
    void columnEnd(double column) {
        std::int32_t first = 0;
        rows_.take(first, cover_);
        const double left = std::max(column / c_, start_);
        auto share = [&](std::size_t i) {
            return static_cast<std::int32_t>(std::clamp(std::lround(cover_[i] * shareSteps), 0L, long{shareSteps}));
        };
        auto y = [&](std::size_t i) { return (rowTop_ + first + static_cast<double>(i)) * unit_; };
        for (std::size_t i = 0; i < cover_.size();) {
            std::int32_t s = share(i);
            if (s == 0) {
                ++i;
                continue;
            }
            path_.move({left, y(i)});
            double x = left + s * unit_ / shareSteps;
            path_.addLine({x, y(i)});
            for (++i; i < cover_.size(); ++i) {
                const std::int32_t next = share(i);
                if (next == s) continue;
                path_.addLine({x, y(i)});
                if (next == 0) break;
                s = next, x = left + s * unit_ / shareSteps;
                path_.addLine({x, y(i)});
                elements_ += 2;
            }
            if (i == cover_.size()) path_.addLine({x, y(i)});
            path_.addLine({left, y(i)});
            path_.closeSubpath();
            elements_ += 5;
        }
        if (elements_ >= elementsPerPath) finish();
    }
    void finish() {
        if (elements_ == 0) return;
        paint_(path_.build());
        elements_ = 0;
    }

private:
    double row(double y) const { return y * c_ - rowTop_; }

    double c_, unit_, rowTop_;
    ColumnRows rows_;
    const std::function<void(const Path&)>& paint_;
    Path::Builder path_;
    std::size_t elements_ = 0;
    double start_ = 0, x_ = 0, above_ = 0, below_ = 0;
    std::vector<double> cover_;
};

// A piece of a curve in a column: m cells wide, its heights running evenly from lo to hi.
struct Piece {
    double m, lo, hi;
};

// The pieces' heights (held to [top, bottom]) sorted: the points (u, y) where u is the width of the
// column lying above y, so a region bounded by it covers the same part of every row.
void sortedHeights(const std::vector<Piece>& pieces, double top, double bottom, double c, std::vector<Point>& out) {
    struct Change {
        double y, slope, jump;
    };
    std::vector<Change> changes;
    changes.reserve(2 * pieces.size());
    double total = 0;
    for (Piece p : pieces) {
        if (!(p.m > 0)) continue;
        total += p.m;
        if (p.hi <= top || p.lo >= bottom) {
            changes.push_back({p.hi <= top ? top : bottom, 0, p.m});
            continue;
        }
        const double span = p.hi - p.lo;
        if (p.lo < top || p.hi > bottom) {
            const double above = p.lo < top ? (top - p.lo) / span : 0,
                         below = p.hi > bottom ? (p.hi - bottom) / span : 0;
            if (above > 0) changes.push_back({top, 0, p.m * above});
            if (below > 0) changes.push_back({bottom, 0, p.m * below});
            p.m *= std::max(0.0, 1 - above - below);
            p.lo = std::max(p.lo, top), p.hi = std::min(p.hi, bottom);
        }
        if ((p.hi - p.lo) * c < 1e-6) {
            changes.push_back({(p.lo + p.hi) / 2, 0, p.m});
        } else {
            const double slope = p.m / (p.hi - p.lo);
            changes.push_back({p.lo, slope, 0});
            changes.push_back({p.hi, -slope, 0});
        }
    }
    out.clear();
    if (changes.empty()) return;
    std::sort(changes.begin(), changes.end(), [](const Change& l, const Change& r) { return l.y < r.y; });
    double u = 0, slope = 0, y = changes.front().y;
    out.push_back({0, y});
    for (std::size_t i = 0; i < changes.size();) {
        const double at = changes[i].y;
        u = std::clamp(u + std::max(slope, 0.0) * (at - y), u, total);
        if (at > y) out.push_back({u, at});
        y = at;
        double jump = 0;
        for (; i < changes.size() && changes[i].y == at; ++i) jump += changes[i].jump, slope += changes[i].slope;
        if (jump > 0) {
            u = std::min(u + jump, total);
            out.push_back({u, at});
        }
    }
    out.back().x = total;
}

// `given` (u and y rising) simplified to within `tolerance` across, so no row's width changes more.
void simplifyAcross(const std::vector<Point>& given, double tolerance, std::vector<Point>& out) {
    out.clear();
    if (given.size() <= 2) {
        out = given;
        return;
    }
    // A long line is first cut to the first and last point in each 1/512 of the width, so that the
    // quadratic search below takes a thousand points at most.
    std::vector<Point> cut;
    if (given.size() > 1024) {
        constexpr double steps = 512;
        for (std::size_t k = 0; k < given.size(); ++k) {
            const double step = std::floor(given[k].x * steps);
            const bool first = k == 0 || std::floor(given[k - 1].x * steps) != step;
            const bool last = k + 1 == given.size() || std::floor(given[k + 1].x * steps) != step;
            if (first || last) cut.push_back(given[k]);
        }
    }
    const std::vector<Point>& line = cut.empty() ? given : cut;
    std::vector<bool> kept(line.size(), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> todo{{0, line.size() - 1}};
    while (!todo.empty()) {
        const auto [a, b] = todo.back();
        todo.pop_back();
        const Point p = line[a], q = line[b];
        double farthest = tolerance;
        std::size_t split = 0;
        for (std::size_t k = a + 1; k < b; ++k) {
            const double across =
                q.y > p.y ? std::abs(line[k].x - (p.x + (q.x - p.x) * (line[k].y - p.y) / (q.y - p.y))) : 0;
            if (across > farthest) farthest = across, split = k;
        }
        if (split == 0) continue;
        kept[split] = true;
        todo.push_back({a, split});
        todo.push_back({split, b});
    }
    std::vector<std::size_t> knots;
    for (std::size_t k = 0; k < line.size(); ++k)
        if (kept[k]) knots.push_back(k);
    // Each knot is moved across by the mean its two chords lie off the line (weighted by height), so
    // that a stretch bending one way keeps its rows as wide on average.
    std::vector<double> off(knots.size(), 0), height(knots.size(), 0);
    for (std::size_t j = 0; j + 1 < knots.size(); ++j) {
        const Point p = line[knots[j]], q = line[knots[j + 1]];
        height[j] = q.y - p.y;
        if (!(height[j] > 0)) continue;
        double area = 0;
        for (std::size_t k = knots[j]; k < knots[j + 1]; ++k)
            area += (line[k].x + line[k + 1].x) / 2 * (line[k + 1].y - line[k].y);
        off[j] = area / height[j] - (p.x + q.x) / 2;
    }
    out.push_back(line.front());
    for (std::size_t j = 1; j + 1 < knots.size(); ++j) {
        Point p = line[knots[j]];
        const double weight = height[j - 1] + height[j];
        if (weight > 0) p.x += (off[j - 1] * height[j - 1] + off[j] * height[j]) / weight;
        p.x = std::clamp(p.x, out.back().x, line[knots[j + 1]].x);
        out.push_back(p);
    }
    out.push_back(line.back());
}

// One curve over the columns of printer dots, its outline held to [top, bottom], points that add
// nothing (a third along one upright or edge) left out.
class DotCurve {
public:
    DotCurve(double c, double top, double bottom) : c_(c), top_(top), bottom_(bottom) {}

    void first(double x, double y) {
        start_ = {x, y};
        hold(start_);
        x_ = x, y_ = y;
    }
    void at(double x, const Height& h) {
        const double m = (x - x_) * c_;
        if (m > 0) pieces_.push_back({m, std::min(y_, h.in), std::max(y_, h.in)});
        if (h.keep) {
            kept_.push_back({x, h.in});
            if (h.out != h.in) kept_.push_back({x, h.out});
        }
        end_ = {x, h.in};
        x_ = x, y_ = h.out;
    }
    bool dense() const { return kept_.size() > fewPoints; }
    bool falls() const { return end_.y >= start_.y; }
    std::size_t keptPoints() const { return kept_.size(); }
    std::size_t sortedPoints() {
        sortedHeights(pieces_, top_, bottom_, c_, heights_);
        simplifyAcross(heights_, sortedTolerance, simple_);
        return simple_.size() + 2;
    }

    void writeSorted(bool falling) {
        hold(start_);
        if (falling)
            for (const Point& p : simple_) hold({start_.x + p.x / c_, p.y});
        else
            for (auto p = simple_.rbegin(); p != simple_.rend(); ++p) hold({end_.x - p->x / c_, p->y});
        hold(end_);
        next();
    }
    void writeKept() {
        for (const Point& p : kept_) hold(p);
        next();
    }
    std::vector<Point>& points() { return points_; }

private:
    void next() {
        pieces_.clear();
        kept_.clear();
        start_ = {x_, y_};
    }
    void hold(Point p) {
        if (!points_.empty()) {
            const Point l = last_;
            auto crossing = [&](double y) {
                if ((l.y - y) * (p.y - y) < 0) put({l.x + (p.x - l.x) * ((y - l.y) / (p.y - l.y)), y});
            };
            if (p.y > l.y) {
                crossing(top_), crossing(bottom_);
            } else {
                crossing(bottom_), crossing(top_);
            }
        }
        put({p.x, std::clamp(p.y, top_, bottom_)});
        last_ = p;
    }
    void put(Point q) {
        const std::size_t n = points_.size();
        if (n > 0 && points_.back().x == q.x && points_.back().y == q.y) return;
        if (n >= 2) {
            const Point a = points_[n - 2], b = points_[n - 1];
            const bool upright = a.x == b.x && b.x == q.x;
            const bool alongEdge = a.y == b.y && b.y == q.y && (q.y == top_ || q.y == bottom_);
            if (upright || alongEdge) {
                points_.back() = q;
                return;
            }
        }
        points_.push_back(q);
    }

    double c_, top_, bottom_;
    std::vector<Piece> pieces_;
    std::vector<Point> kept_, heights_, simple_, points_;
    Point start_{}, end_{}, last_{};
    double x_ = 0, y_ = 0;
};

struct DotSink {
    DotSink(double c, double top, double bottom) : above(c, top, bottom), below(c, top, bottom) {}

    void first(double x, double upper, double lower) {
        above.first(x, upper);
        below.first(x, lower);
    }
    void at(double x, const Height& upper, const Height& lower) {
        above.at(x, upper);
        below.at(x, lower);
    }
    // Both curves sorted the same way keep the upper above the lower, each height as wide as
    // before; they fall or rise as the sparse curve does (so it keeps its shape), else as the upper.
    void columnEnd(double) {
        if (above.dense() || below.dense()) {
            const std::size_t sorted = above.sortedPoints() + below.sortedPoints();
            if (sorted < above.keptPoints() + below.keptPoints()) {
                const bool falling = above.dense() && !below.dense() ? below.falls() : above.falls();
                above.writeSorted(falling);
                below.writeSorted(falling);
                return;
            }
        }
        above.writeKept();
        below.writeKept();
    }

    DotCurve above, below;
};

// The points of `line` strictly between x = from and x = to, with its heights at both, onto `out`.
void stretch(const std::vector<Point>& line, double from, double to, std::vector<Point>& out) {
    // The height at x, `i` the first point right of it (or at it).
    auto height = [&](std::vector<Point>::const_iterator i, double x) {
        if (i == line.begin() || i == line.end()) return i == line.begin() ? line.front().y : line.back().y;
        const Point p = i[-1], q = *i;
        return q.x > p.x ? p.y + (q.y - p.y) * ((x - p.x) / (q.x - p.x)) : q.y;
    };
    const auto a = std::upper_bound(line.begin(), line.end(), from, [](double v, const Point& p) { return v < p.x; });
    const auto b = std::lower_bound(line.begin(), line.end(), to, [](const Point& p, double v) { return p.x < v; });
    out.push_back({from, height(a, from)});
    if (a < b) out.insert(out.end(), a, b);
    out.push_back({to, height(b, to)});
}

// The band painted as one closed path, or as upright pieces where too long for one.
void paintBand(const std::vector<Point>& above, const std::vector<Point>& below,
               const std::function<void(const Path&)>& paint) {
    auto paintOne = [&](const std::vector<Point>& upper, const std::vector<Point>& lower) {
        Path::Builder path;
        path.move(upper.front());
        for (std::size_t i = 1; i < upper.size(); ++i) path.addLine(upper[i]);
        for (auto p = lower.rbegin(); p != lower.rend(); ++p) path.addLine(*p);
        path.closeSubpath();
        paint(path.build());
    };
    const std::size_t total = above.size() + below.size();
    if (total <= pointsPerPath) return paintOne(above, below);
    const std::vector<Point>& longer = above.size() >= below.size() ? above : below;
    const std::size_t pieces = (total + pointsPerPath - 1) / pointsPerPath;
    std::vector<double> cuts{longer.front().x};
    for (std::size_t p = 1; p < pieces; ++p) {
        const double x = longer[longer.size() * p / pieces].x;
        if (x > cuts.back() && x < longer.back().x) cuts.push_back(x);
    }
    cuts.push_back(longer.back().x);
    std::vector<Point> upper, lower;
    for (std::size_t p = 0; p + 1 < cuts.size(); ++p) {
        upper.clear(), lower.clear();
        stretch(above, cuts[p], cuts[p + 1], upper);
        stretch(below, cuts[p], cuts[p + 1], lower);
        paintOne(upper, lower);
    }
}

}  // namespace

bool fill(std::span<const Point> upper, std::span<const Point> lower, double cellsPerUnit, Cells cells,
          const Rect& window, const std::function<void(const Path&)>& paint) {
    const Ring polygon(upper, lower);
    const std::size_t n = polygon.size();
    const double c = cellsPerUnit;
    if (n < 3 || !std::isfinite(c) || !(c > 0)) return false;
    const double left = window.minX(), right = window.maxX(), top = window.minY(), bottom = window.maxY();
    if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) || !std::isfinite(bottom) ||
        !(right > left) || !(bottom > top))
        return false;

    // Both chains between the leftmost point and the first rightmost one after it must run right:
    // going forward round the ring, x rises up to that point and falls from there back.
    std::size_t lowest = 0;
    double highestX = -INFINITY;
    for (std::size_t i = 0; i < n; ++i) {
        StopCheck::at(i, StopCheck::values);
        if (!std::isfinite(polygon[i].x) || !std::isfinite(polygon[i].y)) return false;
        if (polygon[i].x < polygon[lowest].x) lowest = i;
        highestX = std::max(highestX, polygon[i].x);
    }
    std::size_t forward = 0;  // points of the chain going forward, ends included
    for (std::size_t k = 1, i = lowest; k <= n; ++k) {
        const std::size_t next = i + 1 == n ? 0 : i + 1;
        if (forward == 0 && polygon[i].x == highestX) forward = k;
        if (forward == 0 ? polygon[next].x < polygon[i].x : polygon[next].x > polygon[i].x) return false;
        i = next;
    }
    const std::size_t backward = n + 2 - forward;

    const double xs = std::max(polygon[lowest].x, left), xe = std::min(highestX, right);
    if (!(xs < xe)) return true;  // nothing of it can be seen

    const double columns = std::ceil(xe * c) - std::floor(xs * c);
    std::size_t within = 0;
    for (std::size_t i = 0; i < n; ++i) within += polygon[i].x >= xs && polygon[i].x <= xe;
    if (static_cast<double>(within) < fewestPointsPerColumn * columns) return false;

    const Rect reach{left - farOutside, top - farOutside, right - left + 2 * farOutside, bottom - top + 2 * farOutside};
    Chain a(polygon, lowest, forward, true, reach), b(polygon, lowest, backward, false, reach);
    if (cells == Cells::pixels) {
        const double rowTop = std::floor(top * c), rows = std::ceil(bottom * c) - rowTop;
        if (!(rows >= 1 && rows < 1 << 24)) return false;
        PixelSink sink(c, rowTop, static_cast<std::int32_t>(rows), paint);
        walk(a, b, xs, xe, c, sink);
        sink.finish();
    } else {
        DotSink sink(c, top, bottom);
        walk(a, b, xs, xe, c, sink);
        paintBand(sink.above.points(), sink.below.points(), paint);
    }
    return true;
}

}  // namespace lumetrax::ColumnFill

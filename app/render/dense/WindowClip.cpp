// Cutting polylines, polygons and marks to the plot's window: segments by Liang and Barsky's
// parameter test, outside stretches of polylines by a way round the window, polygons by
// Sutherland and Hodgman's side-by-side clipping.
#include "app/render/dense/WindowClip.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace lumetrax::WindowClip {

namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The sides of the box a way round runs on, clockwise on the y-down page from the top.
enum class Side { top, right, bottom, left };

// A way round the outside of `area`: the points from `from` to `to` (both outside `area`), each
// leg lying beyond `area` as it goes. Each end first goes straight away from the side it lies
// beyond, to the box `area` grown by a margin, then the way follows that box round, the shorter
// way, to where the other end comes in.
class WayRound {
public:
    explicit WayRound(const Rect& area) {
        // A margin that keeps the box's corners clear of the area, in the area's own scale.
        const double margin = std::max(1.0, 1e-6 * std::max(area.maxX() - area.minX(), area.maxY() - area.minY()));
        area_ = area;
        x0_ = area.minX() - margin, x1_ = area.maxX() + margin;
        y0_ = area.minY() - margin, y1_ = area.maxY() + margin;
        perimeter_ = 2 * (x1_ - x0_) + 2 * (y1_ - y0_);
    }

    // The points strictly between `from` and `to`, appended to `out`; with a period, the way is
    // as long as `length` give or take whole periods.
    void between(Point from, Point to, double length, double period, std::vector<Point>& out) const {
        Side sideFrom{}, sideTo{};
        const std::array<Point, 2> legFrom = leg(from, sideFrom), legTo = leg(to, sideTo);
        std::vector<Point> way(legFrom.begin(), legFrom.end());
        // Round the box, past its corners, the shorter way.
        const double a = along(legFrom[1], sideFrom), b = along(legTo[1], sideTo);
        double forward = b - a;
        if (forward < 0) forward += perimeter_;
        const bool clockwise = forward <= perimeter_ / 2;
        const double travel = clockwise ? forward : perimeter_ - forward;
        const double w = x1_ - x0_, h = y1_ - y0_;
        const std::array<std::pair<double, Point>, 4> corners{std::pair{w, Point{x1_, y0_}},
                                                               std::pair{w + h, Point{x1_, y1_}},
                                                               std::pair{2 * w + h, Point{x0_, y1_}},
                                                               std::pair{perimeter_, Point{x0_, y0_}}};
        // The corners passed, each at its distance from the start along the way.
        std::vector<std::pair<double, Point>> passed;
        for (const auto& [at, corner] : corners) {
            double d = std::fmod(clockwise ? at - a : a - at, perimeter_);
            if (d < 0) d += perimeter_;
            if (d > 0 && d < travel) passed.push_back({d, corner});
        }
        std::sort(passed.begin(), passed.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        for (const auto& corner : passed) way.push_back(corner.second);
        way.push_back(legTo[1]);
        way.push_back(legTo[0]);
        // Points that repeat the one before them, or the ends, add nothing.
        const std::size_t first = out.size();
        std::size_t spur = first;  // where the way leaves the first leg
        Point last = from;
        for (std::size_t k = 0; k < way.size(); ++k) {
            if (way[k] == last || way[k] == to) continue;
            out.push_back(last = way[k]);
            if (k < 2) spur = out.size();
        }
        if (!(period > 0)) return;
        // As long as the stretch, give or take whole periods: the rest out and back from where
        // the way meets the box, away from the area.
        double travelled = 0;
        Point at = from;
        for (std::size_t k = first; k < out.size(); ++k) travelled += distance(at, out[k]), at = out[k];
        travelled += distance(at, to);
        double rest = std::fmod(length - travelled, period);
        if (rest < 0) rest += period;
        if (!(rest > 1e-9 * period) || !(rest < period)) return;
        const Point base = spur > first ? out[spur - 1] : from;
        const std::array<Point, 2> outAndBack{away(base, sideFrom, rest / 2), base};
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(spur), outAndBack.begin(), outAndBack.end());
    }

    // Where a lead-in of `length` (under a period) ends up, straight away from the area from `p`.
    Point leadIn(Point p, double length) const { return away(p, sideOf(p), length); }

private:
    // A side of the area that `p` (outside it) lies beyond.
    Side sideOf(Point p) const {
        if (p.y < area_.minY()) return Side::top;
        if (p.y > area_.maxY()) return Side::bottom;
        if (p.x < area_.minX()) return Side::left;
        return Side::right;
    }

    // `p` moved `length` further beyond `side`.
    static Point away(Point p, Side side, double length) {
        switch (side) {
            case Side::top:
                return {p.x, p.y - length};
            case Side::right:
                return {p.x + length, p.y};
            case Side::bottom:
                return {p.x, p.y + length};
            case Side::left:
                return {p.x - length, p.y};
        }
        return p;
    }

    // From `p` straight to the line of the box's side beyond which it lies, then along that line
    // onto the box: both legs stay beyond that side of the area.
    std::array<Point, 2> leg(Point p, Side& side) const {
        side = sideOf(p);
        switch (side) {
            case Side::top:
                return {Point{p.x, y0_}, Point{std::clamp(p.x, x0_, x1_), y0_}};
            case Side::bottom:
                return {Point{p.x, y1_}, Point{std::clamp(p.x, x0_, x1_), y1_}};
            case Side::left:
                return {Point{x0_, p.y}, Point{x0_, std::clamp(p.y, y0_, y1_)}};
            case Side::right:
                return {Point{x1_, p.y}, Point{x1_, std::clamp(p.y, y0_, y1_)}};
        }
        return {p, p};
    }

    // How far round the box, clockwise from its top left corner, a point on `side` lies.
    double along(Point p, Side side) const {
        const double w = x1_ - x0_, h = y1_ - y0_;
        switch (side) {
            case Side::top:
                return p.x - x0_;
            case Side::right:
                return w + (p.y - y0_);
            case Side::bottom:
                return w + h + (x1_ - p.x);
            case Side::left:
                return 2 * w + h + (y1_ - p.y);
        }
        return 0;
    }

    Rect area_;
    double x0_, x1_, y0_, y1_;
    double perimeter_;
};

// The polygon cut to one side of a line: `inside` tells a point's side, `cross` where an edge
// crosses the line.
template <class Inside, class Cross>
void cutToSide(const std::vector<Point>& in, std::vector<Point>& out, Inside inside, Cross cross) {
    out.clear();
    if (in.empty()) return;
    Point previous = in.back();
    bool wasIn = inside(previous);
    for (const Point& p : in) {
        const bool isIn = inside(p);
        if (isIn != wasIn) out.push_back(cross(previous, p));
        if (isIn) out.push_back(p);
        previous = p, wasIn = isIn;
    }
}

}  // namespace

bool meets(Point a, Point b, const Rect& r) {
    if (!finite(a) || !finite(b)) return true;
    // Liang and Barsky: the segment's parameter range left inside each of the four sides.
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.minX(), r.maxX() - a.x, a.y - r.minY(), r.maxY() - a.y};
    double t0 = 0, t1 = 1;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            t0 = std::max(t0, t);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

bool meets(Point p, double reach, const Rect& area) {
    if (!finite(p) || !std::isfinite(reach)) return true;
    return p.x + reach >= area.minX() && p.x - reach <= area.maxX() && p.y + reach >= area.minY() &&
           p.y - reach <= area.maxY();
}

bool polyline(std::span<const Point> points, const Rect& area, double dashPeriod, std::vector<Point>& out) {
    const std::size_t n = points.size();
    if (n < 2 || !std::isfinite(area.width) || !std::isfinite(area.height) || !std::isfinite(area.x) ||
        !std::isfinite(area.y))
        return false;
    const double period = std::isfinite(dashPeriod) && dashPeriod > 0 ? dashPeriod : 0;
    // Segment k runs from point k to point k + 1.
    std::vector<char> shows(n - 1);
    std::size_t first = n, last = 0, hidden = 0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        shows[k] = meets(points[k], points[k + 1], area);
        if (shows[k])
            first = std::min(first, k), last = k;
        else
            ++hidden;
    }
    // Everything shows: the polyline stays as it is.
    if (hidden == 0) return false;
    if (first == n) {
        out.clear();
        return true;
    }
    const WayRound round(area);
    std::vector<Point> kept;
    kept.reserve(std::min(n, 64 + 2 * (last - first + 2)));
    bool changed = first > 0 || last + 2 < n;
    if (first > 0 && period > 0) {
        // The dashes start at the first point; moved to a later one, they start as far along.
        double lead = 0;
        for (std::size_t k = 0; k < first; ++k) lead += distance(points[k], points[k + 1]);
        lead = std::fmod(lead, period);
        if (first == 1) {
            kept.push_back(points[0]);
            changed = last + 2 < n;
        } else if (lead > 1e-9 * period && lead < period) {
            kept.push_back(round.leadIn(points[first], lead));
        }
    }
    kept.push_back(points[first]);
    std::vector<Point> way;
    for (std::size_t k = first; k <= last;) {
        if (shows[k]) {
            kept.push_back(points[++k]);
            continue;
        }
        // Segments k … j − 1 stay outside; point k is kept already and point j comes next.
        std::size_t j = k;
        while (!shows[j]) ++j;
        // A lone segment outside holds no row of its own; a longer stretch is replaced even
        // where the way round takes a point or two more, so that no hidden row is written.
        if (j - k >= 2) {
            double length = 0;
            if (period > 0)
                for (std::size_t i = k; i < j; ++i) length += distance(points[i], points[i + 1]);
            way.clear();
            round.between(points[k], points[j], length, period, way);
            kept.insert(kept.end(), way.begin(), way.end());
            changed = true;
        }
        kept.push_back(points[j]);
        k = j;
    }
    if (!changed) return false;
    out = std::move(kept);
    return true;
}

bool polygon(std::span<const Point> points, const Rect& area, std::vector<Point>& out) {
    const double x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
    if (!(std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1))) return false;
    bool outside = false;
    for (const Point& p : points) {
        // A point that is not a number is left where it is, and so is the polygon.
        if (!finite(p)) return false;
        outside = outside || p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1;
    }
    if (!outside) return false;
    std::vector<Point> a(points.begin(), points.end()), b;
    b.reserve(a.size());
    auto atX = [](double x) {
        return [x](Point p, Point q) { return Point{x, p.y + (x - p.x) / (q.x - p.x) * (q.y - p.y)}; };
    };
    auto atY = [](double y) {
        return [y](Point p, Point q) { return Point{p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x), y}; };
    };
    cutToSide(a, b, [x0](Point p) { return p.x >= x0; }, atX(x0));
    cutToSide(b, a, [x1](Point p) { return p.x <= x1; }, atX(x1));
    cutToSide(a, b, [y0](Point p) { return p.y >= y0; }, atY(y0));
    cutToSide(b, a, [y1](Point p) { return p.y <= y1; }, atY(y1));
    // Repeated points add nothing.
    out.clear();
    out.reserve(a.size());
    for (const Point& p : a)
        if (out.empty() || out.back() != p) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return true;
}

}  // namespace lumetrax::WindowClip

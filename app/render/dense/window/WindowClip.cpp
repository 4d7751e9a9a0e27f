// Segments by Liang and Barsky's parameter test (ACM Trans. Graph. 3(1), 1984).
#include "app/render/dense/window/WindowClip.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/render/base/StopCheck.hpp"

namespace lumetrax::WindowClip {

namespace {

bool finite(Point p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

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

enum Side { left = 0, right = 1, top = 2, bottom = 3 };

// The parameters t0 ≤ t1 of a → b within r, and the side it comes in by where t0 > 0.
bool within(Point a, Point b, const Rect& r, double& t0, double& t1, Side& entry) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.minX(), r.maxX() - a.x, a.y - r.minY(), r.maxY() - a.y};
    t0 = 0, t1 = 1;
    entry = left;
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t, entry = static_cast<Side>(k);
        } else {
            if (t < t0) return false;
            t1 = std::min(t1, t);
        }
    }
    return true;
}

Point along(Point a, Point b, double t) {
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

Point beyond(Point p, Side side, double length) {
    switch (side) {
        case left:
            return {p.x - length, p.y};
        case right:
            return {p.x + length, p.y};
        case top:
            return {p.x, p.y - length};
        case bottom:
            return {p.x, p.y + length};
    }
    return p;
}

Side nearestSide(Point p, const Rect& r) {
    const double d[4] = {std::abs(p.x - r.minX()), std::abs(r.maxX() - p.x), std::abs(p.y - r.minY()),
                         std::abs(r.maxY() - p.y)};
    return static_cast<Side>(std::min_element(std::begin(d), std::end(d)) - std::begin(d));
}

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

// Whether a point lies outside `area`; false where `area` or a point is not finite (a NaN point
// is left where it is, and so is what it belongs to).
bool leaves(std::span<const Point> points, const Rect& area) {
    if (!finite(area)) return false;
    const double x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
    bool outside = false;
    for (const Point& p : points) {
        if (!finite(p)) return false;
        outside = outside || p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1;
    }
    return outside;
}

}  // namespace

bool meets(Point a, Point b, const Rect& r) {
    if (!finite(a) || !finite(b)) return true;
    double t0 = 0, t1 = 1;
    Side entry{};
    return within(a, b, r, t0, t1, entry);
}

bool segment(Point a, Point b, const Rect& area, Point& from, Point& to, double period) {
    // Both ends inside, as most segments of a plot lie: the parameter test would give 0 and 1
    // (rounding is monotone, so no quotient falls inside the segment), that is a and b themselves.
    const double x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
    if (a.x >= x0 && a.x <= x1 && b.x >= x0 && b.x <= x1 && a.y >= y0 && a.y <= y1 && b.y >= y0 && b.y <= y1) {
        from = a, to = b;
        return true;
    }
    if (!finite(a) || !finite(b) || !finite(area)) {
        from = a, to = b;
        return true;
    }
    double t0 = 0, t1 = 1;
    Side entry{};
    if (!within(a, b, area, t0, t1, entry) || !(t0 < t1)) return false;
    Point start = t0 > 0 ? along(a, b, t0) : a;
    if (std::isfinite(period) && period > 0 && start != a) {
        // Measured from a, so the start lies whole periods from it however far out a lies; what
        // fmod takes off is exact.
        const double length = distance(a, b), into = distance(a, start);
        const double phase = std::fmod(into, period);
        if (phase > 1e-9 * period && length > 0) start = along(a, b, (into - phase) / length);
    }
    from = start;
    to = t1 < 1 ? along(a, b, t1) : b;
    return true;
}

bool meets(Point p, double reach, const Rect& area) {
    if (!finite(p) || !std::isfinite(reach)) return true;
    return p.x + reach >= area.minX() && p.x - reach <= area.maxX() && p.y + reach >= area.minY() &&
           p.y - reach <= area.maxY();
}

bool rect(Rect& r, const Rect& area) {
    if (!finite(r) || !finite(area)) return true;
    const double x0 = std::max(r.minX(), area.minX()), x1 = std::min(r.maxX(), area.maxX());
    const double y0 = std::max(r.minY(), area.minY()), y1 = std::min(r.maxY(), area.maxY());
    if (!(x0 <= x1 && y0 <= y1)) return false;
    if (x0 != r.minX() || x1 != r.maxX() || y0 != r.minY() || y1 != r.maxY()) r = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool rects(std::span<const Rect> rs, const Rect& area, std::vector<Rect>& out) {
    if (!finite(area)) return false;
    auto within = [&](const Rect& r) {
        return !finite(r) || (r.minX() >= area.minX() && r.maxX() <= area.maxX() && r.minY() >= area.minY() &&
                              r.maxY() <= area.maxY());
    };
    // A drawing let go of stops within a block of bars, here and while they are cut.
    constexpr std::size_t block = StopCheck::values;
    std::size_t first = 0;
    for (; first < rs.size() && within(rs[first]); ++first) StopCheck::at(first, block);
    if (first == rs.size()) return false;
    out.clear();
    out.reserve(rs.size());
    out.insert(out.end(), rs.begin(), rs.begin() + static_cast<std::ptrdiff_t>(first));
    for (std::size_t k = first; k < rs.size(); ++k) {
        StopCheck::at(k, block);
        if (Rect r = rs[k]; rect(r, area)) out.push_back(r);
    }
    return true;
}

namespace {

// Where `p` lies along the edge of `r`, clockwise on the page from its top-left corner.
double around(Point p, const Rect& r) {
    const double w = r.maxX() - r.minX(), h = r.maxY() - r.minY();
    switch (nearestSide(p, r)) {
        case top:
            return std::clamp(p.x - r.minX(), 0.0, w);
        case right:
            return w + std::clamp(p.y - r.minY(), 0.0, h);
        case bottom:
            return w + h + std::clamp(r.maxX() - p.x, 0.0, w);
        case left:
            return 2 * w + h + std::clamp(r.maxY() - p.y, 0.0, h);
    }
    return 0;
}

// Appends a way from `from` to `to` (both on the edge) along the edge the shorter way round, its
// length `hidden` to a whole number of `period`s. The extra runs on straight past `from` in the
// direction `leaving` and back (so `from` is no point of the path: two points a crossing, not
// three), or else the first leg bows out of `r` by as much.
void wayRound(Point from, Point to, const Rect& r, double hidden, double period, Point leaving,
              std::vector<Point>& out) {
    const double w = r.maxX() - r.minX(), h = r.maxY() - r.minY();
    const double perimeter = 2 * (w + h);
    const Point corners[4] = {{r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, {r.minX(), r.minY()}};
    const double cornerAt[4] = {w, w + h, 2 * w + h, perimeter};
    std::vector<Point> way;
    double length = 0;
    if (perimeter > 0) {
        const double u = around(from, r), v = around(to, r);
        double ahead = std::fmod(v - u, perimeter);
        if (ahead < 0) ahead += perimeter;
        const bool clockwise = ahead <= perimeter - ahead;
        length = clockwise ? ahead : perimeter - ahead;
        std::pair<double, Point> passed[4];
        std::size_t count = 0;
        for (int c = 0; c < 4; ++c) {
            double at = std::fmod(clockwise ? cornerAt[c] - u : u - cornerAt[c], perimeter);
            if (at < 0) at += perimeter;
            if (at > 0 && at < length) passed[count++] = {at, corners[c]};
        }
        std::sort(passed, passed + count, [](const auto& p, const auto& q) { return p.first < q.first; });
        for (std::size_t c = 0; c < count; ++c) way.push_back(passed[c].second);
    } else {
        length = distance(from, to);
    }
    way.push_back(to);
    double extra = std::fmod(hidden - length, period);
    if (extra < 0) extra += period;
    if (extra > 1e-9 * period && extra < period && (leaving.x != 0 || leaving.y != 0)) {
        // t + |from + t·leaving − next| = |from − next| + extra.
        const Point next = way.front();
        const double vx = next.x - from.x, vy = next.y - from.y, d = std::sqrt(vx * vx + vy * vy);
        const double t = extra * (2 * d + extra) / (2 * (d + extra - (leaving.x * vx + leaving.y * vy)));
        if (t > 0 && t < period) {
            out.back() = {from.x + t * leaving.x, from.y + t * leaving.y};
            out.insert(out.end(), way.begin(), way.end());
            return;
        }
    }
    if (extra > 1e-9 * period && extra < period) {
        // Else the first leg bows out across its side into a triangle: under a period beyond it.
        Point next = way.front();
        const double leg = distance(from, next);
        if (leg > extra) {
            next = {from.x + (next.x - from.x) * extra / leg, from.y + (next.y - from.y) * extra / leg};
            way.insert(way.begin(), next);
        }
        const Point middle{0.5 * (from.x + next.x), 0.5 * (from.y + next.y)};
        const double d = distance(from, next);
        way.insert(way.begin(), beyond(middle, nearestSide(middle, r), 0.5 * std::sqrt(extra * (2 * d + extra))));
    }
    out.insert(out.end(), way.begin(), way.end());
}

}  // namespace

bool polyline(std::span<const Point> points, const Rect& area, double dashPeriod, Pieces& out, bool joined) {
    const std::size_t n = points.size();
    if (n < 2 || !leaves(points, area)) return false;
    const double period = std::isfinite(dashPeriod) && dashPeriod > 0 ? dashPeriod : 0;
    out.clear();
    double run = 0;
    double travelled = 0, kept = 0;
    bool open = false;    // the last piece goes on from the segment's start
    Point leaving{0, 0};  // the direction of the segment the last piece ends on
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const Point a = points[k], b = points[k + 1];
        const double length = period > 0 ? distance(a, b) : 0;
        double t0 = 0, t1 = 1;
        Side entry{};
        // A segment only touching the edge at a point adds nothing that shows.
        if (within(a, b, area, t0, t1, entry) && t0 < t1) {
            const Point from = t0 > 0 ? along(a, b, t0) : a;
            if (joined && period > 0 && !out.starts.empty() && (!open || t0 > 0)) {
                wayRound(out.points.back(), from, area, travelled + t0 * length - kept, period, leaving, out.points);
            } else if (!open || t0 > 0) {
                out.starts.push_back(out.points.size());
                // The lead-in runs back along the segment, beyond the edge where it came in.
                double phase = period > 0 ? std::fmod(run + t0 * length, period) : 0;
                if (!(phase > 1e-9 * period && phase < period)) phase = 0;
                if (phase > 0 && length > 0)
                    out.points.push_back(
                        {from.x - phase * (b.x - a.x) / length, from.y - phase * (b.y - a.y) / length});
                else if (phase > 0)
                    out.points.push_back(beyond(from, t0 > 0 ? entry : nearestSide(from, area), phase));
                if (!(phase > 0 && length > 0)) out.points.push_back(from);
            }
            out.points.push_back(t1 < 1 ? along(a, b, t1) : b);
            leaving = length > 0 ? Point{(b.x - a.x) / length, (b.y - a.y) / length} : Point{0, 0};
            kept = travelled + t1 * length;
            open = t1 >= 1;
        } else {
            open = false;
        }
        if (period > 0) {
            run += length;
            travelled += length;
            if (run >= period) run = std::fmod(run, period);
        }
    }
    return true;
}

bool polygon(std::span<const Point> points, const Rect& area, std::vector<Point>& out) {
    if (!leaves(points, area)) return false;
    const double x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
    std::vector<Point> a(points.begin(), points.end()), b;
    b.reserve(a.size());
    auto atX = [](double x) {
        return [x](Point p, Point q) { return Point{x, p.y + (x - p.x) / (q.x - p.x) * (q.y - p.y)}; };
    };
    auto atY = [](double y) {
        return [y](Point p, Point q) { return Point{p.x + (y - p.y) / (q.y - p.y) * (q.x - p.x), y}; };
    };
    cutToSide(
        a, b, [x0](Point p) { return p.x >= x0; }, atX(x0));
    cutToSide(
        b, a, [x1](Point p) { return p.x <= x1; }, atX(x1));
    cutToSide(
        a, b, [y0](Point p) { return p.y >= y0; }, atY(y0));
    cutToSide(
        b, a, [y1](Point p) { return p.y <= y1; }, atY(y1));
    out.clear();
    out.reserve(a.size());
    for (const Point& p : a)
        if (out.empty() || out.back() != p) out.push_back(p);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return true;
}

}  // namespace lumetrax::WindowClip

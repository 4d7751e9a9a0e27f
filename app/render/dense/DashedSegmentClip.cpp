// A dashed segment cut at a rectangle (Liang–Barsky), its start moved back by whole dash periods.
#include "app/render/dense/DashedSegmentClip.hpp"

#include <cmath>

namespace lumetrax::DashedSegmentClip {

std::optional<std::array<Point, 2>> cut(Point a, Point b, const Rect& area, double period) {
    if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y)))
        return std::array<Point, 2>{a, b};
    // Page points lie within fifty plot lengths of the page, so none of this overflows.
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t0 = 0, t1 = 1;
    // Narrows [t0, t1] to where p · t ≤ q; false where nothing is left.
    auto within = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) {
            if (t > t1) return false;
            if (t > t0) t0 = t;
        } else {
            if (t < t0) return false;
            if (t < t1) t1 = t;
        }
        return true;
    };
    if (!within(-dx, a.x - area.minX()) || !within(dx, area.maxX() - a.x) || !within(-dy, a.y - area.minY()) ||
        !within(dy, area.maxY() - a.y))
        return std::nullopt;
    if (t0 == 0 && t1 == 1) return std::array<Point, 2>{a, b};
    const double length = std::hypot(dx, dy);
    double from = t0 * length;
    // fmod is exact: what is taken off leaves a whole number of periods.
    if (period > 0 && std::isfinite(period)) from -= std::fmod(from, period);
    const double s = length > 0 ? from / length : 0;
    const Point start = s > 0 ? Point{a.x + dx * s, a.y + dy * s} : a;
    const Point end = t1 < 1 ? Point{a.x + dx * t1, a.y + dy * t1} : b;
    return std::array<Point, 2>{start, end};
}

}  // namespace lumetrax::DashedSegmentClip

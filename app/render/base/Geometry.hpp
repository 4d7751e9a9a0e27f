// Geometry of drawing: points, sizes, rectangles (y growing downwards) and affine transforms,
// all in 64-bit floating point and in points unless a caller says otherwise.
#pragma once

#include <algorithm>
#include <cmath>

namespace lumetrax {

struct Point {
    double x = 0;
    double y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;

    friend bool operator==(const Size&, const Size&) = default;
};

// x, y name the corner with the smallest coordinates (the top-left one on a y-down page).
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return std::min(x, x + width); }
    double maxX() const { return std::max(x, x + width); }
    double minY() const { return std::min(y, y + height); }
    double maxY() const { return std::max(y, y + height); }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }

    // Half-open: the left and top edges belong to the rectangle, the right and bottom ones do not.
    bool contains(Point p) const { return minX() <= p.x && p.x < maxX() && minY() <= p.y && p.y < maxY(); }

    Rect insetBy(double dx, double dy) const {
        return {minX() + dx, minY() + dy, std::abs(width) - 2 * dx, std::abs(height) - 2 * dy};
    }

    // The smallest rectangle holding both.
    Rect united(const Rect& o) const {
        const double x0 = std::min(minX(), o.minX()), y0 = std::min(minY(), o.minY());
        return {x0, y0, std::max(maxX(), o.maxX()) - x0, std::max(maxY(), o.maxY()) - y0};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

// Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty).
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }
    static AffineTransform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians) {
        double c = std::cos(radians), s = std::sin(radians);
        return {c, s, -s, c, 0, 0};
    }

    // `this` applied first, then `after`.
    AffineTransform concatenating(const AffineTransform& after) const {
        return {a * after.a + b * after.c,
                a * after.b + b * after.d,
                c * after.a + d * after.c,
                c * after.b + d * after.d,
                tx * after.a + ty * after.c + after.tx,
                tx * after.b + ty * after.d + after.ty};
    }

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    double determinant() const { return a * d - b * c; }

    // The bounding box of the rectangle's four transformed corners.
    Rect apply(const Rect& r) const {
        Point p[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.maxX(), r.maxY()}), apply(Point{r.minX(), r.maxY()})};
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (const Point& q : p) {
            x0 = std::min(x0, q.x);
            x1 = std::max(x1, q.x);
            y0 = std::min(y0, q.y);
            y1 = std::max(y1, q.y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Whether a page coordinate lies within lo … hi, allowing half a point on either side so that a
// tick or label at an axis end, where rounding may leave it a hair outside, is kept.
inline bool withinFrame(double v, double lo, double hi) {
    return lo - 0.5 <= v && v <= hi + 0.5;
}

}  // namespace lumetrax

// GeometricPredicates: the orientation and in-circle tests of plane geometry with exact signs for
// any finite double coordinates, the in-circle test taken in the plane stretched to make a given
// box the unit square. A floating-point evaluation with a forward error bound decides almost
// every call; only when the bound cannot vouch for the sign is the determinant evaluated again in
// exact integer arithmetic.
#pragma once

#include <algorithm>
#include <cmath>

namespace lumetrax::GeometricPredicates {

struct UnitSquare;

namespace detail {

int orientationExact(double ax, double ay, double bx, double by, double cx, double cy);
int inCircleExact(const UnitSquare& box, double ax, double ay, double bx, double by, double cx, double cy, double dx,
                  double dy);

// Unit roundoff 2^-53 and the smallest subnormal step 2^-1074.
inline constexpr double kEpsilon = 0x1p-53;
inline constexpr double kTiny = 0x1p-1074;
// Forward error bounds of the evaluations below relative to their permanents. The orientation
// bound is J. R. Shewchuk's ("Adaptive precision floating-point arithmetic and fast robust
// geometric predicates", Discrete Comput. Geom. 18, 1997); his in-circle bound is (10 + 96ε)ε.
// The stretched in-circle test rounds one more product per lift, and its ratio carries up to five
// roundings (two extents, a quotient, a square): each lift is off by at most 6ε more, which adds
// at most 6ε of the permanent. Doubled for a margin.
inline constexpr double kOrientationBound = (3 + 16 * kEpsilon) * kEpsilon;
inline constexpr double kStretchedInCircleBound = 2 * (16 + 128 * kEpsilon) * kEpsilon;

}  // namespace detail

// +1 when c lies left of the directed line a → b (a, b, c counter-clockwise), −1 when right, 0 when
// the three points are collinear.
inline int orientation(double ax, double ay, double bx, double by, double cx, double cy) {
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    // Products that fall below the normal range add an absolute error of at most half a subnormal
    // step each, which the relative bound does not cover. Overflow makes the bound infinite or
    // NaN, and every comparison below false.
    const double bound = detail::kOrientationBound * (std::abs(left) + std::abs(right)) + 8 * detail::kTiny;
    if (det > bound) return 1;
    if (-det > bound) return -1;
    return detail::orientationExact(ax, ay, bx, by, cx, cy);
}

// The plane stretched along its axes so that the box [x0, x1] × [y0, y1] becomes the unit
// square; circles are circles there. Orientation does not change under such a stretch, the
// in-circle test does.
struct UnitSquare {
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    double ratio = 1;      // ((x1 − x0) / (y1 − y0))², rounded
    bool filtered = true;  // whether the rounded ratio is trustworthy enough for the fast test

    // Requires x0 < x1 and y0 < y1, all finite.
    static UnitSquare of(double x0, double x1, double y0, double y1);
};

// For a, b, c counter-clockwise: +1 when d lies strictly inside their circumcircle in the
// stretched plane, −1 when strictly outside, 0 when on it. The sign flips for a clockwise a, b, c.
inline int inCircle(const UnitSquare& box, double ax, double ay, double bx, double by, double cx, double cy, double dx,
                    double dy) {
    if (box.filtered) {
        // Lifted to (x − x0)² / (x1 − x0)² + (y − y0)² / (y1 − y0)², times (x1 − x0)².
        const double adx = ax - dx, ady = ay - dy;
        const double bdx = bx - dx, bdy = by - dy;
        const double cdx = cx - dx, cdy = cy - dy;
        const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
        const double cdxady = cdx * ady, adxcdy = adx * cdy;
        const double adxbdy = adx * bdy, bdxady = bdx * ady;
        const double alift = adx * adx + box.ratio * (ady * ady);
        const double blift = bdx * bdx + box.ratio * (bdy * bdy);
        const double clift = cdx * cdx + box.ratio * (cdy * cdy);
        const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
        const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift +
                                 (std::abs(cdxady) + std::abs(adxcdy)) * blift +
                                 (std::abs(adxbdy) + std::abs(bdxady)) * clift;
        // Underflowing products add absolute errors that later products scale by at most a few
        // times the largest lift; the second term bounds them.
        const double lift = std::max({alift, blift, clift});
        const double bound = detail::kStretchedInCircleBound * permanent + (64 * lift + 16) * detail::kTiny;
        if (det > bound) return 1;
        if (-det > bound) return -1;
    }
    return detail::inCircleExact(box, ax, ay, bx, by, cx, cy, dx, dy);
}

}  // namespace lumetrax::GeometricPredicates

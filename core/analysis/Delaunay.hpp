// Delaunay: the Bowyer–Watson triangulation of scattered (x, y) points and the piecewise-linear
// interpolator over its triangles that the triangulation gridding method evaluates at every node.
#pragma once

#include <functional>
#include <optional>
#include <vector>

namespace lumetrax {

struct Delaunay {
    // Three point indices into x and y, counter-clockwise.
    struct Triangle {
        int a = 0;
        int b = 0;
        int c = 0;
        friend bool operator==(const Triangle&, const Triangle&) = default;
    };

    std::vector<double> x;  // as passed in, unchanged
    std::vector<double> y;
    std::vector<Triangle> triangles;

    Delaunay() = default;

    // The Delaunay triangulation of the first min(x.size(), y.size()) points, circles taken in the
    // points' bounding box stretched to the unit square. Every distinct point is a vertex and no
    // triangle is flat, however close to degenerate the points are. Fewer than three points, no
    // extent in x or in y, or collinear points give no triangles. A point equal to an earlier one,
    // or with a coordinate that is not finite, is left out. Points go in a fixed pseudo-random
    // order, so the same input always gives the same list; where more than three points share a
    // circle, that order picks one of the valid triangulations.
    Delaunay(std::vector<double> x, std::vector<double> y);

    // Linear interpolation of z inside the triangle that holds (qx, qy); no value outside the
    // triangulated area. The function keeps its own copy of everything it needs. A triangle with
    // a vertex beyond the end of z is treated as absent.
    using Interpolator = std::function<std::optional<double>(double qx, double qy)>;
    Interpolator interpolator(std::vector<double> z) const;
};

}  // namespace lumetrax

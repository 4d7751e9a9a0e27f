// Arcs split into pieces of at most 90°, each drawn with the control-point distance
// 4/3·tan(θ/4) of the radius, which keeps the radial error below 0.03 % of the radius.
#include "app/render3d/ArcPath.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetrax::ArcPath {

void add(Path::Builder& builder, Point centre, double radius, double from, double to, bool join) {
    auto at = [&](double a) { return Point{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)}; };
    const Point start = at(from);
    if (join)
        builder.addLine(start);
    else
        builder.move(start);
    const double sweep = to - from;
    if (!(std::abs(sweep) > 0)) return;
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-12)));
    const double step = sweep / pieces;
    const double k = 4.0 / 3.0 * std::tan(step / 4) * radius;
    for (int i = 0; i < pieces; ++i) {
        const double a0 = from + i * step, a1 = (i + 1 == pieces) ? to : a0 + step;
        const Point p0 = at(a0), p1 = at(a1);
        // The tangent at angle a points along (−sin a, cos a), the direction of growing angles.
        builder.addCurve({p0.x - k * std::sin(a0), p0.y + k * std::cos(a0)},
                         {p1.x + k * std::sin(a1), p1.y - k * std::cos(a1)}, p1);
    }
}

}  // namespace lumetrax::ArcPath

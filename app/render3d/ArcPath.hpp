// Circular arcs for drawing paths, as cubic Bézier pieces of at most a quarter turn each.
#pragma once

#include "app/render/base/Path.hpp"

namespace lumetrax::ArcPath {

// Adds the arc of the circle around `centre` from angle `from` to angle `to` (radians, the point
// at angle a being centre + radius·(cos a, sin a), so growing angles turn clockwise on a y-down
// page). The arc starts with a move when `join` is false, else with a line from the current point.
// Equal angles add only that start.
void add(Path::Builder& builder, Point centre, double radius, double from, double to, bool join);

}  // namespace lumetrax::ArcPath

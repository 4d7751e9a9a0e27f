// DashedSegmentClip: a dashed segment cut at a rectangle so that its dashes stay where they were.
// A subpath starts its dash pattern afresh at its first point, so the part kept starts a whole
// number of dash periods after the segment's start, at most a period before the rectangle; where
// it leaves the rectangle it simply ends. Stroked with the same pattern, it dashes within the
// rectangle exactly as the whole segment did, and holds nothing of what lies farther out.
#pragma once

#include <array>
#include <optional>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::DashedSegmentClip {

// The part of a → b within the closed rectangle `area`, from the last point a whole number of
// `period`s after a that is not past where it enters `area` (where it enters, for a period that is
// not positive: a solid line) to where it leaves it. a → b itself where it lies within `area` or
// an end is not finite; none where it misses `area`.
std::optional<std::array<Point, 2>> cut(Point a, Point b, const Rect& area, double period);

}  // namespace lumetrax::DashedSegmentClip

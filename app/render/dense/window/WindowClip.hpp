// WindowClip: a series cut, in data order, at the edge of what can show through the plot's window
// (grown by a stroke's or mark's reach) before it is thinned and drawn: hidden rows would
// otherwise still cost (a zoomed view carries every row, a crossing segment is written to its far
// end and dashed all the way). What lies within is kept exactly; an uncut series allocates nothing.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"

namespace lumetrax::WindowClip {

// Whether a → b meets the closed `area`; a segment with a non-finite end is taken to meet it.
bool meets(Point a, Point b, const Rect& area);

bool meets(Point p, double reach, const Rect& area);

// `r` cut to `area`: false, `r` untouched, where they do not meet; non-finite `r` kept as it is.
bool rect(Rect& r, const Rect& area);

// The rectangles meeting `area`, each cut to it, into `out` (cleared first); false, `out`
// untouched, where every one lies within.
bool rects(std::span<const Rect> rs, const Rect& area, std::vector<Rect>& out);

// The part of a → b within the closed `area`, in its direction. False, both untouched, where the
// segment misses `area` or only touches an edge at a point; non-finite segments are kept. With a
// dash `period` > 0, `from` moved back to a whole number of periods after a (under a period
// outside `area`), so the dashes of the subpath lie where they did.
bool segment(Point a, Point b, const Rect& area, Point& from, Point& to, double period = 0);

using Pieces = StrokeCover::Polylines;

// The polyline cut to a piece per stretch within `area` (from where it comes in to where it
// leaves); stroked no wider than `area` reaches past what shows, the pieces paint the same. With
// `dashPeriod` > 0, a piece's first segment reaches back outside `area` as far as the pattern has
// run there, so every dash lies where it did. Into `out` (cleared first); false, `out` untouched,
// where every point lies within `area` or a point is not finite. `joined` with `dashPeriod` > 0:
// each hidden stretch is replaced by a way round along (and just beyond) the edge whose length
// matches it to a whole number of periods: one path, not a piece per return, with the dashes after
// it where they were.
bool polyline(std::span<const Point> points, const Rect& area, double dashPeriod, Pieces& out, bool joined = false);

// The closed polygon cut to `area` one side at a time (Sutherland and Hodgman, Comm. ACM 17(1),
// 1974): every point within is wound as often as before, so either fill rule fills the same.
// False, `out` untouched, where every point lies within `area`.
bool polygon(std::span<const Point> points, const Rect& area, std::vector<Point>& out);

}  // namespace lumetrax::WindowClip

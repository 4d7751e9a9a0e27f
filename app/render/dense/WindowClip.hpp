// WindowClip: a series cut, in data order, to what can show of it through the plot's window
// before a vector output thins and writes it. What stays outside the window is no part of the
// picture, yet written it costs what it holds, and a zoomed view would carry every row it hides.
// Every segment, side and mark that comes into the window is kept exactly as it is, so the
// picture through the window stays the same; what stays outside is replaced by a few points or
// left out. A series that lies within the window comes back unchanged.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::WindowClip {

// Whether the segment from a to b meets the closed rectangle `area`. A segment with an end that
// is not finite is taken to meet it.
bool meets(Point a, Point b, const Rect& area);

// Whether a mark about `p` that reaches `reach` from it every way can meet `area`.
bool meets(Point p, double reach, const Rect& area);

// The polyline with each stretch of two or more segments that stays outside `area` replaced by a
// way round the outside of `area` from the stretch's first point to its last (a few points, none
// farther out than those two or a dash period beyond the area grown by a point), and
// the stretches before its first and after its last segment that meets `area` left out; each
// segment that meets `area` is kept whole, with its points. Stroked no wider than `area` reaches
// past what shows, it paints the same there. With `dashPeriod` > 0 (the length of the dash
// pattern), each way round is as long as the stretch it replaces give or take whole periods, and
// the stretch left out at the start becomes a lead-in of its length less whole periods, so that
// every dash lies where it did. Returns false, leaving `out` as it was, where nothing is replaced
// or left out; `out` is empty where no segment meets `area`.
bool polyline(std::span<const Point> points, const Rect& area, double dashPeriod, std::vector<Point>& out);

// The closed polygon cut to `area` one side at a time (I. E. Sutherland and G. W. Hodgman,
// "Reentrant polygon clipping", Comm. ACM 17(1), 1974): every point within `area` is wound round
// as often as before, so either fill rule fills the same there. The cut runs along the edges of
// `area`. Returns false, leaving `out` as it was, where every point lies within `area`.
bool polygon(std::span<const Point> points, const Rect& area, std::vector<Point>& out);

}  // namespace lumetrax::WindowClip

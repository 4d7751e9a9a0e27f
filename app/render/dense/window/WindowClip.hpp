// WindowClip: a series cut, in data order, at the edge of what can show of it through the plot's
// window (grown by what a stroke or mark reaches past its path) before an output thins and draws
// it. What lies beyond that edge is no part of the picture, yet drawn it costs what it holds: a
// zoomed view would carry every row it hides, a segment crossing the window would be written to
// its far end (an exact hidden row, k times as far out in a zoom to 1/k), and its dashes dashed
// all the way there. Everything within the edge is kept exactly as it is, so the picture through
// the window stays the same. A series that lies within the edge comes back unchanged, and the
// cut then allocates nothing.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::WindowClip {

// Whether the segment from a to b meets the closed rectangle `area`. A segment with an end that
// is not finite is taken to meet it.
bool meets(Point a, Point b, const Rect& area);

// Whether a mark about `p` that reaches `reach` from it every way can meet `area`.
bool meets(Point p, double reach, const Rect& area);

// `r` cut to `area` (a bar, a box): false, leaving `r` as it was, where they do not meet. A
// rectangle within `area` stays as it is; one that is not finite is kept as it is.
bool rect(Rect& r, const Rect& area);

// The rectangles that meet `area`, each cut to it, in their order, into `out` (cleared first).
// Stroked no wider than `area` reaches past what shows, they paint the same there: a cut side lies
// beyond what shows. Returns false, leaving `out` as it was, where every one lies within `area`.
bool rects(std::span<const Rect> rs, const Rect& area, std::vector<Rect>& out);

// The part of the segment from a to b within the closed rectangle `area`, from `from` to `to` in
// the segment's direction (each end a itself or b itself where it lies within). Returns false,
// leaving both as they were, where the segment does not meet `area` or only touches it at a
// point of its edge; a segment with an end that is not finite is kept as it is.
bool segment(Point a, Point b, const Rect& area, Point& from, Point& to);

// The same part of a dashed segment, stroked as a subpath of its own (whose dashes start afresh
// where it starts), with `from` moved back along it to the last point a whole number of `period`s
// (the length after which its dash pattern repeats) after a: its dashes then lie where they did,
// and it starts less than a period outside `area`. As `segment` where the period is not positive.
bool dashedSegment(Point a, Point b, const Rect& area, double period, Point& from, Point& to);

// Polylines one after another: the points of all of them and where each one starts.
struct Pieces {
    std::vector<Point> points;
    std::vector<std::size_t> starts;

    std::size_t size() const { return starts.size(); }
    std::span<const Point> operator[](std::size_t k) const;
    void clear();
};

// The polyline cut where it crosses the edge of `area`: each stretch within `area` becomes a
// piece of its own, from where it comes in (its first point, or the crossing) to where it leaves,
// its points in between as they are; nothing beyond the edge is kept. Stroked no wider than
// `area` reaches past what shows, the pieces paint the same there, round or butt caps and joins
// alike. With `dashPeriod` > 0 (the length after which the dash pattern repeats), a piece that
// comes in where the pattern would not start starts before it instead: its first segment reaches
// back along the line it comes in on, outside `area`, as far as the pattern has run there (under a
// period), so that every dash lies where it did. Into `out` (cleared first); returns false,
// leaving `out` as it was, where every point lies within `area` or a point is not finite: the
// polyline is then drawn as it is.
bool polyline(std::span<const Point> points, const Rect& area, double dashPeriod, Pieces& out);

// As `polyline` with `dashPeriod` > 0, but the stretches within `area` stay one piece: where the
// polyline leaves `area` and comes back, the hidden stretch is replaced by a way round along the
// edge of `area` (and a little beyond it), whose length equals the hidden stretch's to a whole
// number of periods. The dashes after it then lie where they did, with no lead-in and no new
// subpath for each return; what the way round paints lies beyond `area`, and it holds no point
// of the hidden stretch. (A polyline crossing a zoomed window at every row is then one path, not
// a piece per row.)
bool joinedPolyline(std::span<const Point> points, const Rect& area, double dashPeriod, Pieces& out);

// The closed polygon cut to `area` one side at a time (I. E. Sutherland and G. W. Hodgman,
// "Reentrant polygon clipping", Comm. ACM 17(1), 1974): every point within `area` is wound round
// as often as before, so either fill rule fills the same there. The cut runs along the edges of
// `area`. Returns false, leaving `out` as it was, where every point lies within `area`.
bool polygon(std::span<const Point> points, const Rect& area, std::vector<Point>& out);

}  // namespace lumetrax::WindowClip

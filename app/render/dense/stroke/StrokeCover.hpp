// StrokeCover: leaves out the segments of a stroked path that the rest of it already paints over.
// A curve that crosses the plot again and again (repeated scans, cycles, hysteresis loops, a
// million energy levels or sticks) paints most pixels many times; cairo turns such a path into
// one polygon crossing itself millions of times, and its scan conversion then costs far more
// than the pixels it covers. Segments are taken in path order; each is kept unless the strokes of
// the segments kept before it cover everything its own stroke could reach, so that the kept ones,
// stroked as one path, paint the same set of points. Nothing is moved or simplified: the picture
// differs from the whole path's only as cairo's sampling of the same shape does.
//
// What a stroke covers is followed on strips of the output's grid (a device pixel or the half
// width of the line, whichever is finer): each strip keeps the stretches across it that kept
// strokes cover over its whole width. Steep segments are looked up in vertical strips (columns),
// shallow ones in horizontal strips (rows), so that each meets only the few strips it crosses.
//
// RetracedSegments (below): leaves out of a stroked path the segments that repeat, at the output's
// resolution, a segment the same path holds before them. Data that go over the same place many
// times (repeated identical scans, a periodic signal sampled in phase, a calibration cycle, data
// pasted twice) make a path that strokes each of its segments again and again. cairo unions the
// polygon of one stroke, so a repeated segment adds nothing to the picture, yet its scan
// conversion (and every reduction before it) pays for each copy: a pass adds to the picture only
// the segments that no pass before it drew.
//
// Segments are compared by their end points rounded to a sixteenth of a device pixel, either
// way round (a dashed line's only the same way, as its dashes start from its first point); the
// first of each is kept, in path order. Where a polyline loses a segment, the stretch before it
// ends there: with round caps and joins the stroke is the union of its segments' own rounded
// strokes and stays the same; with other caps it differs only at such ends, within the line's
// width, which anti-aliasing blurs. Nothing is moved or simplified. A curve with round joins can
// keep them where a kept stretch now ends at a corner (reduceKeepingJoins).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax::StrokeCover {

// How the path is stroked, in the units of its points.
struct Pen {
    Pen(double width, LineCap cap, LineJoin join, std::vector<double> dash = {})
        : width(width), cap(cap), join(join), dash(std::move(dash)) {}

    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    // Dash lengths (on, off, …) as setLineDash takes them; empty for a solid line. The pattern
    // starts anew at `phase` on every subpath, as cairo and SVG dash.
    std::vector<double> dash;
    double phase = 0;
    // The stroke colour has no transparency: what the path paints whole may then be filled in
    // its colour instead of stroked.
    bool opaque = false;
};

// Subpaths stored one after another: the points of all of them and where each one starts.
struct Polylines {
    std::vector<Point> points;
    std::vector<std::size_t> starts;

    void add(std::span<const Point> line);
    void clear();
    std::size_t size() const { return starts.size(); }
    std::span<const Point> operator[](std::size_t k) const;
    // Segments of all subpaths together.
    std::size_t segments() const;
};

// What a reduced path is drawn from: a region to fill in the stroke colour (empty unless the pen
// is opaque and solid), then the kept stretches as solid polylines, stroked with the pen's width,
// cap and join and no dash (with a dash pattern, they are the dashes of what is kept).
struct Reduced {
    Path fill;
    Polylines lines;
};

// `lines` stroked with `pen` on a grid of `cellsPerUnit` cells per unit of the points (a device
// pixel on a bitmap), without the stretches that the rest paints over. Nothing outside `window`
// is seen (the clip the path is drawn in, or the page). Returns false, leaving `out` as it was,
// when there is too little to gain or nothing to leave out, and for a dashed pen unless every
// subpath is a single segment; otherwise the fill and the strokes of
// `out` paint what `lines` stroked with `pen` paint.
bool reduce(const Polylines& lines, const Pen& pen, double cellsPerUnit, const Rect& window, Reduced& out);

// Each dash of `lines` (each starting where the even pattern `lengths`, `period` long, starts) as
// a solid polyline of its own (a dash of no length as two equal points, which a round or square
// cap makes a dot of), appended to `out`.
void cutDashes(const Polylines& lines, const std::vector<double>& lengths, double period, Polylines& out);

// Adds every subpath to the context's current path, each as one addLines.
void addTo(DrawingContext& ctx, const Polylines& lines);

// Adds `lines` to the (empty) path that is about to be stroked with `pen` in `color`, the
// context's stroke state already set to them, reduced on a grid of finite `cellsPerUnit` (a
// bitmap): a region the strokes paint whole is filled at once, and where something is left out
// of a dashed line its dashes come cut already and the context's dash pattern is cleared.
// Returns false, having drawn and added nothing, where there is nothing to reduce.
bool addReduced(DrawingContext& ctx, const Polylines& lines, Pen pen, const Color& color, double cellsPerUnit,
                const Rect& window);
// addReduced, or else every subpath as it is.
void add(DrawingContext& ctx, const Polylines& lines, const Pen& pen, const Color& color, double cellsPerUnit,
         const Rect& window);

}  // namespace lumetrax::StrokeCover

namespace lumetrax::RetracedSegments {

using StrokeCover::Polylines;

// The segments met so far on a grid of `cellsPerUnit` device pixels per unit, by their rounded
// end points. It stops recording new ones past about a million (a path of that many distinct
// segments repeats little); those met before it stopped are still known.
class Seen {
public:
    explicit Seen(double cellsPerUnit, bool directed = false);

    // Whether a → b repeats a segment met before; recorded otherwise. A segment whose ends round
    // to one point, or lie too far off to be rounded, never repeats (nor is recorded).
    bool repeats(Point a, Point b);

private:
    struct Slot {
        std::uint64_t a, b;
    };
    bool place(std::vector<Slot>& table, std::uint64_t a, std::uint64_t b) const;

    double scale_;
    bool directed_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// `lines` stroked on a grid of `cellsPerUnit` device pixels per unit (a bitmap) without the
// segments that repeat one kept before them, into `out`. With `dashed`, only paths of single
// segments are reduced (a polyline's later dashes would move), and a segment repeats another only
// run the same way. Returns false, leaving `out` as it was, when the path has too few segments to
// pay or too few of them repeat; the path is then drawn as it is.
bool reduce(const Polylines& lines, double cellsPerUnit, bool dashed, Polylines& out);

// One curve stroked with round joins (on vector output) without its repeated segments: its kept
// stretches into `out`, and for the join each corner where a stretch now ends had, a closed
// triangle an eighth of a cell about it into `joins`, whose stroke covers the disc the join and
// its neighbours covered there. Returns false, leaving both as they were, for a line of fewer than
// 2048 segments or where fewer than half of them repeat: it is drawn as it is.
bool reduceKeepingJoins(std::span<const Point> line, double cellsPerUnit, Polylines& out, Path& joins);

// StrokeCover::addReduced of `lines` without their repeated segments: returns false, having drawn
// and added nothing, where neither leaves anything out.
bool addReduced(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
                double cellsPerUnit, const Rect& window);
// addReduced, or else every subpath as it is.
void add(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
         double cellsPerUnit, const Rect& window);

}  // namespace lumetrax::RetracedSegments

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
#pragma once

#include <cstddef>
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

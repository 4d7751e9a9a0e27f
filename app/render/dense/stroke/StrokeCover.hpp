// StrokeCover: leaves out the segments of a stroked path that the rest of it already paints over.
// A path crossing itself millions of times costs cairo's scan conversion far more than its pixels;
// each segment, in path order, is kept unless the kept strokes cover all its stroke could reach.
// Coverage is followed on strips of the output's grid (a device pixel or the line's half width):
// steep segments in columns, shallow ones in rows. Nothing is moved or simplified.
//
// RetracedSegments: leaves out segments that repeat, at the output's resolution, an earlier one
// (end points rounded to 1/16 device pixel, either way round; a dashed line's only the same way).
// With round caps and joins the stroke stays the same; other caps differ only at cut ends.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax::StrokeCover {

// libm's hypot guards against overflows page coordinates never reach, at several times the cost.
inline double distance(Point a, Point b) {
    return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
}

// The point `d` along a → b, which is `length` long; an end where `d` lies beyond it.
inline Point along(Point a, Point b, double length, double d) {
    if (!(length > 0) || d <= 0) return a;
    if (d >= length) return b;
    const double t = d / length;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// How the path is stroked, in the units of its points.
struct Pen {
    Pen(double width, LineCap cap, LineJoin join, std::vector<double> dash = {})
        : width(width), cap(cap), join(join), dash(std::move(dash)) {}

    double width = 1;
    LineCap cap = LineCap::butt;
    LineJoin join = LineJoin::miter;
    // Dash lengths (on, off, …); empty for a solid line. Restarts at `phase` on every subpath.
    std::vector<double> dash;
    double phase = 0;
    // Without transparency, what the path paints whole may be filled instead of stroked.
    bool opaque = false;
};

// Subpaths stored one after another: the points of all of them and where each one starts.
struct Polylines {
    std::vector<Point> points;
    std::vector<std::size_t> starts;

    void add(std::span<const Point> line);
    void clear() {
        points.clear();
        starts.clear();
    }
    std::size_t size() const { return starts.size(); }
    std::span<const Point> operator[](std::size_t k) const;
    std::size_t segments() const;
};

// A region to fill in the stroke colour (opaque solid pens only), then the kept stretches as solid
// polylines stroked without dash (with a dash pattern, they are the kept dashes).
struct Reduced {
    Path fill;
    Polylines lines;
};

// `lines` stroked with `pen` on a grid of `cellsPerUnit` cells per unit, without what the rest
// paints over; nothing outside `window` is seen. Returns false, leaving `out` as it was, when
// there is too little to gain, and for a dashed pen unless every subpath is a single segment.
bool reduce(const Polylines& lines, const Pen& pen, double cellsPerUnit, const Rect& window, Reduced& out);

void addTo(DrawingContext& ctx, const Polylines& lines);

// Adds `lines`, reduced, to the empty path about to be stroked with `pen` in `color` (stroke state
// already set; finite `cellsPerUnit`); a dashed line's dashes come cut and the dash is cleared.
// Returns false, having added nothing, where there is nothing to reduce.
bool addReduced(DrawingContext& ctx, const Polylines& lines, Pen pen, const Color& color, double cellsPerUnit,
                const Rect& window);
// addReduced, or else every subpath as it is.
void add(DrawingContext& ctx, const Polylines& lines, const Pen& pen, const Color& color, double cellsPerUnit,
         const Rect& window);

}  // namespace lumetrax::StrokeCover

namespace lumetrax::RetracedSegments {

using StrokeCover::Polylines;

// Segments met so far, by their rounded end points; it stops recording past about a million.
class Seen {
public:
    explicit Seen(double cellsPerUnit, bool directed = false);

    // Whether a → b repeats a segment met before; recorded otherwise. Degenerate or far-off
    // segments never repeat.
    bool repeats(Point a, Point b);

private:
    struct Slot {
        std::uint64_t a, b;
    };
    // The slot holding a → b, or else the empty one where it would go.
    static Slot& find(std::vector<Slot>& table, std::uint64_t a, std::uint64_t b);

    double scale_;
    bool directed_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// `lines` without the segments that repeat an earlier one, into `out`. With `dashed`, only paths
// of single segments, and only the same way round. False (out untouched) when it does not pay.
bool reduce(const Polylines& lines, double cellsPerUnit, bool dashed, Polylines& out);

// One round-joined curve (vector output) without its repeats: kept stretches into `out`, and a
// closed triangle an eighth of a cell about each corner a stretch now ends at into `joins`, whose
// stroke covers the join's disc. False for fewer than 2048 segments or under half repeating.
bool reduceKeepingJoins(std::span<const Point> line, double cellsPerUnit, Polylines& out, Path& joins);

// StrokeCover::addReduced without the repeated segments; false where neither leaves anything out.
bool addReduced(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
                double cellsPerUnit, const Rect& window);
// addReduced, or else every subpath as it is.
void add(DrawingContext& ctx, const Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
         double cellsPerUnit, const Rect& window);

}  // namespace lumetrax::RetracedSegments

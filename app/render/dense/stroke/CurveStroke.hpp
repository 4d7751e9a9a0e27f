// CurveStroke: the one road of a stroked curve (a line, an area's outline, a polar or ternary
// curve) from its drawer to an output. The drawer says what to draw: runs of points and a pen
// (width, cap, join, dash) on a context whose stroke state it has set to that pen. Here, once per
// output and on its own grid (a bitmap's pixels, or the printer's dots of PDF and SVG):
// 1. each run is cut at the window first, where the output cuts series there (WindowClip): a
//    solid run into its pieces through the window, a dashed one kept whole along the window's
//    edge so that its dashes stay where they were;
// 2. then thinned: a solid run per grid column to its first, lowest, highest and last point
//    (PolylineReduction), a dashed one keeping its dashes (DashedStroke: its dense stretches and
//    the dashes after them come as solid pieces);
// 3. then stroked: the dashed part with the pattern, the solid part without; on vector output
//    the solid part without the segments that repeat one drawn before (RetracedSegments), on a
//    bitmap each without what the rest paints over (StrokeCover; a curve said to go over itself
//    is looked up for repeated segments there too). A translucent curve drawn in both parts is drawn opaque in a
//    group composited at its alpha, so that it is as translucent where they meet as anywhere.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/dense/stroke/DashedStroke.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"
#include "app/render/dense/window/WindowClip.hpp"

namespace lumetrax {

class CurveStroke {
public:
    // A curve stroked on `ctx` with `pen` (its cap the widest the cap in force may be; its dash
    // lengths as setLineDash takes them), its dashes ending in `dashCap`. Nothing is seen outside
    // `window`; where `cut`, the runs are cut at it on outputs that cut series there.
    CurveStroke(const DrawingContext& ctx, const StrokeCover::Pen& pen, LineCap dashCap, const Rect& window, bool cut);

    // The curve often goes over itself (repeated scans of an area's edge): its solid part is
    // then looked up for repeated segments on bitmaps as well as on vector output.
    void mayRetrace();

    // A run of the curve, its dash pattern starting at its first point.
    void add(std::span<const Point> run);

    // Strokes the runs added in `color`, the context's stroke state set to the pen. The dash
    // pattern is in force again afterwards.
    void stroke(DrawingContext& ctx, Color color);

private:
    void addDashed(std::span<const Point> run);
    void strokeSolid(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen,
                     const Color& color);

    StrokeCover::Pen pen_;
    Rect window_;
    double resolution_;  // the bitmap's pixels per unit; not finite on vector and exact output
    double grid_;        // the grid thinned on: the bitmap's, or the printer's; not finite: none
    std::optional<Rect> cutAt_;
    double period_ = 0;
    std::optional<DashedStroke::Pen> dashing_;
    DashedStroke::Thinned thinned_;  // `solid` alone for a solid pen
    WindowClip::Pieces pieces_;
    std::vector<Point> scratch_;
    bool retraces_ = false;
};

}  // namespace lumetrax

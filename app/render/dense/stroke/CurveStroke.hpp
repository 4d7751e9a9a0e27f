// CurveStroke: the one road of a stroke of dense data from its drawer to an output. The drawer
// says what to draw: runs of points (a line, an area's outline, a polar or ternary curve) or sets
// of segments (sticks, error bars, the levels and connectors of a step plot), with a pen, on a
// context whose stroke state it has set to that pen. Here, once per output and on its own grid (a
// bitmap's pixels, the printer's dots of PDF and SVG; exact output thins nothing):
// 1. what is drawn is cut at the window first, where the output cuts series there (WindowClip):
//    a solid run into its pieces through the window, a dashed one kept whole along the window's
//    edge so that its dashes stay where they were, segments where they cross it;
// 2. then thinned: a solid run per grid column to its first, lowest, highest and last point, a
//    curve round a centre per sector and per row as well (PolylineReduction), a dashed run keeping
//    its dashes (DashedStroke: its dense stretches and the dashes after them come as solid
//    pieces), sticks per column to those making its extent, levels per row, dashed connectors that
//    copy one another as the bands they paint (Connectors);
// 3. then stroked: the dashed part with the pattern, the solid part without; on vector output the
//    solid part without the segments that repeat one drawn before (RetracedSegments), on a bitmap
//    each without what the rest paints over (StrokeCover; a curve that goes over itself is looked
//    up for repeated segments there too). A translucent curve drawn in both parts is drawn opaque
//    in a group composited at its alpha, so that it is as translucent where they meet as anywhere.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <utility>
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
    // How a stroke is drawn (width, cap, join, dash lengths as setLineDash takes them).
    using Pen = StrokeCover::Pen;

    // What the runs handed are.
    struct Curve {
        Rect window;                                 // nothing outside it is seen
        bool cut = true;                             // false: nothing but the page clips the curve, it is never cut
        bool retraced = false;                       // it often goes over itself (the repeated scans of an area's edge)
        std::optional<Point> centre = std::nullopt;  // it is drawn round this centre (a polar curve)
    };

    // A curve stroked on `ctx` with `pen` (its cap the widest the cap in force may be), its dashes
    // ending in `dashCap`.
    CurveStroke(const DrawingContext& ctx, const Pen& pen, LineCap dashCap, const Curve& curve);

    // A run of the curve, its dash pattern starting at its first point.
    void add(std::span<const Point> run);

    // Strokes the runs added in `color`, the context's stroke state set to the pen. The dash
    // pattern is in force again afterwards.
    void stroke(DrawingContext& ctx, Color color);

    // Sticks from `base` to each tip, stroked `width` wide with butt ends as one path, in the
    // stroke colour in force; nothing outside `window` is seen.
    static void sticks(DrawingContext& ctx, std::span<const Point> tips, double base, double width, const Rect& window);

    // The levels of a step plot, a bar `half` to either side of each of `count` points given in
    // order of x by `at`, `levelWidth` wide, and the dashed connectors `connectorWidth` wide from
    // each level's right end to the next one's left, stroked in `color` with butt ends (where
    // translucent, as one: what they overlap is painted once); nothing outside `window` is seen.
    static void steps(DrawingContext& ctx, std::size_t count, const std::function<Point(std::size_t)>& at, double half,
                      double levelWidth, double connectorWidth, const std::vector<double>& dash, const Color& color,
                      const Rect& window);

    // Lines across or along the page (error bars and their caps), `width` wide, stroked as one
    // path: where they overlap they draw as their union. Where many of them repeat or share a
    // quarter of the output's cell across their direction, they are stroked as that union, one
    // line per stretch they cover there.
    class Lines {
    public:
        // About `expected` lines, of which those beyond `window` are not seen.
        Lines(const DrawingContext& ctx, double width, const Rect& window, std::size_t expected);
        void add(Point a, Point b);
        // Strokes them in the stroke state in force.
        void stroke(DrawingContext& ctx);

    private:
        double resolution_, grid_;
        bool cuts_;
        Rect area_;
        std::optional<RetracedSegments::Seen> seen_;
        std::size_t met_ = 0, repeated_ = 0;
        std::vector<std::pair<Point, Point>> lines_;
    };

    // A closed outline round `centre` (a radar chart's polygon) as its drawer fills and strokes it:
    // thinned on the output's grid like a curve round a centre, and stroked without what it paints
    // over on a bitmap.
    class Outline {
    public:
        explicit Outline(const DrawingContext& ctx);
        // Whether outlines are thinned on this output, and whether it is a bitmap.
        bool thins() const;
        bool bitmap() const;
        // `ring` (its first point again at its end) thinned, into `out`; whether anything was left out.
        bool thin(std::span<const Point> ring, Point centre, std::vector<Point>& out) const;
        // Adds the thinned outline to the path about to be stroked with `pen` in `color` (on a bitmap).
        void add(DrawingContext& ctx, std::span<const Point> outline, const Pen& pen, const Color& color,
                 const Rect& window) const;

    private:
        double resolution_, grid_;
    };

private:
    void addDashed(std::span<const Point> run);
    void strokeSolid(DrawingContext& ctx, const StrokeCover::Polylines& lines, const Pen& pen, const Color& color);

    Pen pen_;
    Rect window_;
    double resolution_;  // the bitmap's pixels per unit; not finite on vector and exact output
    double grid_;        // the grid thinned on: the bitmap's, or the printer's; not finite: none
    std::optional<Rect> cutAt_;
    double period_ = 0;
    std::optional<DashedStroke::Pen> dashing_;
    DashedStroke::Thinned thinned_;  // `solid` alone for a solid pen
    WindowClip::Pieces pieces_;
    std::vector<Point> scratch_, scratch2_;
    bool retraces_ = false;
    std::optional<Point> centre_;
};

}  // namespace lumetrax

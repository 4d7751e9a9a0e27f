// CurveStroke: the one road of a dense stroke to an output. The drawer hands runs of points or
// segments with a pen; here, once per output on its own grid (bitmap pixels, the printer's dots;
// exact output thins nothing), they are cut at the window (WindowClip; a dashed run kept whole
// along the edge so its dashes stay), thinned (PolylineReduction, DashedStroke, Connectors) and
// stroked: on vector output without retraced segments (RetracedSegments), on a bitmap without
// what the rest paints over (StrokeCover). A translucent curve drawn in both a dashed and a solid
// part is drawn opaque in a group at its alpha, so it is as translucent where they meet.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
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
    using Pen = StrokeCover::Pen;

    struct Curve {
        Rect window;                                 // nothing outside it is seen
        bool cut = true;                             // false: nothing but the page clips the curve, it is never cut
        bool retraced = false;                       // it often goes over itself (the repeated scans of an area's edge)
        std::optional<Point> centre = std::nullopt;  // it is drawn round this centre (a polar curve)
        bool wandering = false;  // it runs every way, crossing grid columns at nearly every point (a ternary curve)
    };

    // A curve stroked with `pen` (its cap the widest in force), its dashes ending in `dashCap`.
    CurveStroke(const DrawingContext& ctx, const Pen& pen, LineCap dashCap, const Curve& curve);

    void add(std::span<const Point> run);

    // Strokes the runs in `color`; the dash pattern is in force again afterwards.
    void stroke(DrawingContext& ctx, Color color);

    // Sticks from `base` to each tip, butt-ended, as one path in the stroke colour in force.
    static void sticks(DrawingContext& ctx, std::span<const Point> tips, double base, double width, const Rect& window);

    // A step plot's levels (`half` to either side of each point, by x) and dashed connectors from
    // each level's right end to the next one's left, butt-ended; translucent ones as one.
    static void steps(DrawingContext& ctx, std::size_t count, const std::function<Point(std::size_t)>& at, double half,
                      double levelWidth, double connectorWidth, const std::vector<double>& dash, const Color& color,
                      const Rect& window);

    // Error bars and caps, stroked as one path; where many repeat or share a quarter cell across
    // their direction, as their union, one line per stretch covered. Once there are many, upright
    // and level lines are joined as they come, in the quarter cell they lie in, so that the work
    // and memory follow the cells covered rather than the lines.
    class Lines {
    public:
        Lines(const DrawingContext& ctx, double width, const Rect& window, std::size_t expected);
        void add(Point a, Point b);
        void stroke(DrawingContext& ctx);

        // A stretch along the lines' direction, and the extremes of where its lines lie across it.
        struct Span {
            double from, to, low, high;
        };
        // The spans of one direction, by quarter cell across it from `first`.
        struct Quarters {
            double first = 0;
            std::vector<std::vector<Span>> spans;
            std::vector<std::size_t> joined;  // each quarter's count when last joined
        };

    private:
        void join();
        bool addSpan(Quarters& quarters, double at, double a, double b);

        double grid_;
        std::optional<Rect> cut_;
        std::vector<std::array<Point, 2>> lines_;  // all of them until there are many; then the slanted ones
        bool joining_ = false;
        Quarters upright_, level_;
    };

    // A radar chart's closed outline `ring` round `centre`, thinned on the output's `grid` like a
    // curve round a centre, into `out`; whether anything was left out.
    static bool thinOutline(std::span<const Point> ring, Point centre, double grid, std::vector<Point>& out);
    // A thinned outline stroked on a bitmap of `grid` pixels per unit without what it paints over.
    static void strokeOutline(DrawingContext& ctx, std::span<const Point> outline, const Pen& pen, const Color& color,
                              double grid, const Rect& window);

private:
    // Strokes the solid runs (a dashed pen's solid stretches) in `color`, dash cleared.
    void strokeSolid(DrawingContext& ctx, const Color& color);

    Pen pen_;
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
    std::optional<Point> centre_;
    bool wanders_ = false;
};

}  // namespace lumetrax

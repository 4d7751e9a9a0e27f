// AreaFill: the one road of a filled area (an area down to a baseline, or the band between two
// curves) from its drawer to an output. The drawer says what to fill: the curve and its baseline,
// or the two curves, in a colour, on a context, seen through a window. Here, once per output and
// on its own grid (a bitmap's pixels, or the printer's dots of PDF and SVG; exact output thins
// nothing):
// 1. a band whose every vertical line crosses it twice (rows in X order, or reversed) is followed
//    column by column of the grid, however densely its curves run (ColumnFill);
// 2. any other area has its curve thinned per grid column (PolylineReduction), and is cut at the
//    window where the output cuts series there (WindowClip);
// 3. a polygon of very many edges (a curve crossing the plot again and again) is filled from what
//    it covers of the grid (DenseFill), any other as it is.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class AreaFill {
public:
    // Areas filled in `color` on `ctx` (its fill colour set to it), drawn within the clip `clip`;
    // nothing of them is seen outside `window`, which holds the clip.
    AreaFill(DrawingContext& ctx, Color color, const Rect& window, const Rect& clip);

    // The area between the curve `run` and the line y = `base`.
    void underCurve(DrawingContext& ctx, std::span<const Point> run, double base);
    // The band between the curves `upper` and `lower`: the polygon through the one and back
    // through the other. Only the upper curve is thinned: it is the one an outline covers.
    void band(DrawingContext& ctx, std::span<const Point> upper, std::span<const Point> lower);

private:
    void fill(DrawingContext& ctx);

    Rect window_, clip_;
    double resolution_;  // the bitmap's pixels per unit; not finite on vector and exact output
    double grid_;        // the grid filled on: the bitmap's, or the printer's; not finite: none
    bool cuts_;
    std::vector<Point> polygon_, cut_, scratch_;
};

}  // namespace lumetrax

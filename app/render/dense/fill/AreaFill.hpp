// AreaFill: the one road of a filled area (down to a baseline, or between two curves) from its
// drawer to an output, reduced once on the output's own grid (a bitmap's pixels, the printer's dots
// of PDF and SVG; exact output thins nothing): a band that every vertical line crosses twice is
// followed column by column (ColumnFill); any other area has its curve thinned per grid column and
// is cut at the window, and is filled from what it covers of the grid where it turns back on
// itself very often (DenseFill).
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

class AreaFill {
public:
    // Areas filled in `color` on `ctx` within `clip`; nothing is seen outside `window`, which holds it.
    AreaFill(DrawingContext& ctx, Color color, const Rect& window, const Rect& clip);

    // The area between the curve `run` and the line y = `base`.
    void underCurve(DrawingContext& ctx, std::span<const Point> run, double base);
    // Only the upper curve is thinned: it is the one an outline covers.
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

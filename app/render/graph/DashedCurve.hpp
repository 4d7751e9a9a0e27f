// DashedCurve: a dashed curve (a line, an area's outline, a polar or ternary curve) as every
// output draws it: each run, its pattern starting at its first point, thinned on the output's grid
// keeping its dashes (DashedStroke), then stroked as its dashed part and the solid pieces standing
// for its dense stretches, one shape whatever its alpha.
#pragma once

#include <optional>
#include <span>

#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/dense/DashedStroke.hpp"
#include "app/render/dense/StrokeCover.hpp"

namespace lumetrax {

class DashedCurve {
public:
    // Stroked with `pen` (its dash lengths as setLineDash takes them) and the cap `cap` in force,
    // thinned on `grid` columns per unit (a bitmap's pixels or the printer's dots; not finite:
    // not thinned).
    DashedCurve(const StrokeCover::Pen& pen, LineCap cap, double grid);

    // A run of the curve (cut at the window where the output cuts), its pattern starting at its
    // first point.
    void add(std::span<const Point> run);

    // Strokes the runs added in `color`, the context's stroke state set to the pen: the dashed
    // part with the pattern and the solid part without, as a solid line is on the output (covered
    // strokes left out on a bitmap of `resolution` pixels a unit, retraced ones on vector output,
    // where `resolution` is not finite); nothing is seen outside `window`. Where `cut` (the output
    // cut the runs at the window), what the thinning made wholly beyond the window is left out. A
    // translucent curve drawn in both parts is drawn opaque in a group composited at its alpha:
    // where the parts meet or overlap it is as translucent as anywhere, as the one dashed stroke
    // is. The dash pattern is in force again afterwards.
    void stroke(DrawingContext& ctx, Color color, double resolution, const Rect& window, bool cut);

private:
    StrokeCover::Pen pen_;
    double grid_;
    std::optional<DashedStroke::Pen> thinning_;
    DashedStroke::Thinned thinned_;
};

}  // namespace lumetrax

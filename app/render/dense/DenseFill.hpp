// DenseFill: the region a polygon of very many edges fills, as thin upright rectangles. An area
// plot of a curve that crosses the plot again and again (repeated scans) is one polygon whose
// edges cross each other millions of times; cairo's scan conversion of it costs far more than
// the pixels it covers. Here the winding number is followed down vertical lines a quarter of a
// device pixel apart, each line's stretches of non-zero winding becoming a rectangle a quarter
// pixel wide: the same region (nonzero rule) to within a quarter pixel across, exact along.
#pragma once

#include "app/render/base/Path.hpp"
#include "app/render/dense/StrokeCover.hpp"

namespace lumetrax::DenseFill {

// The region the closed polygon `polygon` (the last point joined to the first) fills under the
// nonzero rule, within `window` (what can be seen), on a grid of `cellsPerUnit` cells per unit of
// its points. Returns false, leaving `out` as it was, when the polygon has too few edges for this
// to pay: it is filled as it is.
bool sample(std::span<const Point> polygon, double cellsPerUnit, const Rect& window, Path& out);

}  // namespace lumetrax::DenseFill

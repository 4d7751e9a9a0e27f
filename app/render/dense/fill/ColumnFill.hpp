// ColumnFill: the region of a polygon that every vertical line crosses at most twice, followed
// column by column of the output's grid. Such is the band between two curves over X (an area filled
// down to a second column: a fit's confidence band, a min/max envelope) whose rows are in X order or
// reversed, with gaps and on any axes. Scan converting it edge by edge costs every row of
// subsamples each of its edges crosses: a million noisy rows take seconds. Here each column only
// asks how the heights of the two curves are spread over its width: where the curves cross over,
// what lies between them is filled whichever is above, as the polygon fills it.
// - On a bitmap, the share of each device pixel the region covers is worked out exactly (as
//   anti-aliasing would find it) and painted as that share of the pixel's width, a column's rows
//   as one outline.
// - On vector output, a printer dot's column where the curves hold many points has the heights of
//   both sorted across it the same way (the upper curve stays above the lower one), simplified to
//   within a sixteenth of the dot: at every height the region covers as much of the column as
//   before, so that at 1,200 dpi the picture stays the same, while the column holds a few points.
//   Columns of few points keep them as they are.
// Nothing beyond the window is painted or written.
#pragma once

#include <functional>
#include <span>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax::ColumnFill {

// The cells a region is followed on: a bitmap's device pixels, which show how much of each is
// covered, or vector output's printer dots, finer than which nothing shows.
enum class Cells { pixels, printerDots };

// The region the closed polygon through the points of `upper` and back through those of `lower`
// fills (under either fill rule: it fills what lies between its two crossings with each vertical
// line) within `window`, on a grid of `cellsPerUnit` cells per unit on multiples of a cell, handed
// to `paint` as one or more paths that do not overlap. Returns false, having handed over nothing,
// when a vertical line may cross the polygon more than twice, a point is not a number, or the
// polygon has too few points for each column of the window for this to pay: it is then filled as
// it is.
bool fill(std::span<const Point> upper, std::span<const Point> lower, double cellsPerUnit, Cells cells,
          const Rect& window, const std::function<void(const Path&)>& paint);

}  // namespace lumetrax::ColumnFill

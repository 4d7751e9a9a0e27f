// DenseFill: the region a polygon of very many edges fills, as a few rectangles on the output's
// grid. An area plot of a curve that crosses the plot again and again (repeated scans, a cyclic
// scan going back and forth, measurements in no order) is one polygon whose edges cross each other
// millions of times; cairo's scan conversion of it costs far more than the pixels it covers, and
// so did following its winding down every sample line, edge by edge. Here the winding number is
// sampled at a few heights down the middle of every cell of the grid (a device pixel; a printer's
// dot on vector output, at its centre), each edge costing the rows or the columns of samples it
// crosses, whichever are fewer, and the samples inside (nonzero rule) are written as runs merged
// along rows and down columns.
// A row of cells whose runs are many is written as one rectangle per stretch of cells of equal
// cover instead, as tall as that cover: never more than the cells, however the points lie.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <span>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax::DenseFill {

// The grid the region is followed on.
struct Grid {
    double cellsPerUnit = 1;
    // Samples down the line through the middle of each cell, evenly spaced within it.
    int rows = 1;
    // Whether a polygon is sampled only where its edges also cross many rows of samples: where
    // they do not, a scan conversion row by row (a bitmap's) fills it exactly and soon.
    bool rowsCrossed = false;
    // At most this many rectangles go into one path; the rest into the next.
    std::size_t rectsPerPath = std::numeric_limits<std::size_t>::max();
    // More rectangles than this in all and the polygon is left as it is (false is returned):
    // writing it whole is then the smaller file.
    std::size_t mostRects = std::numeric_limits<std::size_t>::max();
};

// A bitmap's device pixels, sampled at sixteen heights on a line down each pixel's middle, as
// finely down as its anti-aliasing samples (a steep edge costs a mark per line it crosses: one
// line a pixel keeps that to what stroking the outline costs).
Grid pixels(double pixelsPerUnit);
// Vector output's printer grid (printerDotsPerInch), a sample a dot: what no printer can show
// finer is left out. Given a polygon of `edges` edges, a region that would take more bytes to
// write than its points is left to it.
Grid printerDots(double dotsPerUnit, std::size_t edges);

// The region the closed polygon `polygon` (the last point joined to the first) fills under the
// nonzero rule, within `window` (what can be seen), handed to `paint` as one or more paths of
// rectangles that do not overlap, in order down the grid. Returns false, having handed over
// nothing, when the polygon has too few edges for this to pay (or `grid.mostRects` is passed): it
// is filled as it is.
bool fill(std::span<const Point> polygon, const Grid& grid, const Rect& window,
          const std::function<void(const Path&)>& paint);

}  // namespace lumetrax::DenseFill

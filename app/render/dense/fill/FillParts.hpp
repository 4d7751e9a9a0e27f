// The parts of the fill's road (AreaFill), each measured against the others on the data it takes,
// and the bitmap side the cairo context fills dense paths with:
// - DenseFill: a polygon of very many edges crossing each other (repeated scans, a cyclic scan
//   going back and forth, measurements in no order) as a few rectangles on the output's grid.
//   cairo's scan conversion of it costs far more than the pixels it covers, and so did following its
//   winding down every sample line, edge by edge. Here the winding number is sampled at a few
//   heights down the middle of every cell of the grid (a device pixel; a printer's dot on vector
//   output, at its centre), each edge costing the rows or the columns of samples it crosses,
//   whichever are fewer, and the samples inside (nonzero rule) are written as runs merged along
//   rows and down columns; a row of cells whose runs are many as one rectangle per stretch of cells
//   of equal cover, as tall as that cover: never more than the cells, however the points lie.
// - ColumnFill: the region of a polygon that every vertical line crosses at most twice (the band
//   between two curves over X, rows in X order or reversed, with gaps and on any axes), followed
//   column by column of the output's grid. Scan converting it edge by edge costs every row of
//   subsamples each edge crosses: a million noisy rows take seconds. Here each column only asks
//   how the heights of the two curves are spread over its width; where they cross over, what lies
//   between them is filled whichever is above. On a bitmap, the share of each device pixel the
//   region covers is worked out exactly (as anti-aliasing would find it) and painted as that share
//   of the pixel's width, a column's rows as one outline. On vector output, a printer dot's column
//   where the curves hold many points has the heights of both sorted across it the same way (the
//   upper curve staying above the lower one), simplified to within a sixteenth of the dot: at every
//   height the region covers as much of the column as before, so that at 1,200 dpi the picture
//   stays the same while the column holds a few points. Nothing beyond the window is painted.
// - RowBands: cairo's current path filled or stroked on an image surface in bands of whole pixel
//   rows, side by side on a few threads: the long outline of dense data (a radar polygon of 10^6
//   axes thinned to thousands of corners crossing one another) otherwise takes cairo's one thread
//   longer than everything else on the page. Each band is a surface of its own over the target's
//   rows, given the same path in the same device coordinates moved by whole rows, the same state
//   and the target's clip: its pixels are those the whole path gives there.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <limits>
#include <span>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax {

namespace DenseFill {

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

}  // namespace DenseFill

namespace ColumnFill {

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

}  // namespace ColumnFill

namespace RowBands {

// Fills the current path by the fill rule in force, or strokes it with the line in force, in the
// source in force, leaving the path in place, when that can be split: the target an image of
// whole device pixels (no device scale or offset) drawn to directly (no group), a solid
// source, the OVER operator, a clip of whole-pixel rectangles, and rows enough to be worth the
// threads. Returns false, having drawn nothing, otherwise.
bool fill(cairo_t* cr);
bool stroke(cairo_t* cr);

}  // namespace RowBands

}  // namespace lumetrax

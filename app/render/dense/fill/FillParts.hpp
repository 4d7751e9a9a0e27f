// The parts of the fill's road (AreaFill), each chosen by measurement for the areas it takes, and
// RowBands, with which the cairo context fills dense paths on bitmaps:
// - DenseFill: a polygon of very many edges crossing each other (repeated scans, a cyclic scan
//   going back and forth, measurements in no order), whose scan conversion costs far more than the
//   pixels it covers, as a few rectangles on the output's grid: its winding number sampled at a few
//   heights down the middle of every cell (a device pixel, or a printer's dot at its centre), each
//   edge costing the rows or the columns of samples it crosses, whichever are fewer, the samples
//   inside (nonzero rule) written as runs merged along rows and down columns, a row of cells whose
//   runs are many as one rectangle per stretch of cells of equal cover, as tall as that cover.
// - ColumnFill: the region of a polygon that every vertical line crosses at most twice (the band
//   between two curves over X, rows in X order or reversed, with gaps, on any axes), followed column
//   by column of the output's grid from how the heights of the two curves spread over each column;
//   where they cross over, what lies between them is filled whichever is above. On a bitmap, the
//   share of each device pixel covered is worked out exactly (as anti-aliasing would find it) and
//   painted as that share of the pixel's width. On vector output, a printer dot's column where the
//   curves hold many points has the heights of both sorted across it the same way, simplified to
//   within a sixteenth of the dot: every height covers as much of the column as before, so that at
//   1,200 dpi the picture stays the same while the column holds a few points.
// - RowBands: cairo's current path filled or stroked on an image surface in bands of whole pixel
//   rows on a few threads (cairo scan-converts on the one thread that draws): each band a surface
//   of its own over the target's rows, given the same path moved by whole rows, the same state and
//   the target's clip, so that its pixels are those the whole path gives there.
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
    // More rectangles than this and the polygon is left as it is: written whole, it is smaller.
    std::size_t mostRects = std::numeric_limits<std::size_t>::max();
};

// A bitmap's device pixels, sampled at sixteen heights down each pixel's middle, as finely as its
// anti-aliasing samples.
Grid pixels(double pixelsPerUnit);
// Vector output's printer grid, a sample a dot; a region that would take more bytes to write than
// the polygon's `edges` edges is left to it.
Grid printerDots(double dotsPerUnit, std::size_t edges);

// The region the closed polygon fills under the nonzero rule within `window`, handed to `paint` as
// paths of rectangles that do not overlap, in order down the grid. False, having handed over
// nothing, where this does not pay (too few edges, or `grid.mostRects` passed): it is filled as it is.
bool fill(std::span<const Point> polygon, const Grid& grid, const Rect& window,
          const std::function<void(const Path&)>& paint);

}  // namespace DenseFill

namespace ColumnFill {

// The cells followed: a bitmap's pixels, which show how much of each is covered, or vector
// output's printer dots, finer than which nothing shows.
enum class Cells { pixels, printerDots };

// The region the closed polygon through `upper` and back through `lower` fills (under either rule)
// within `window`, on a grid of `cellsPerUnit` cells per unit, handed to `paint` as paths that do
// not overlap. False, having handed over nothing, where a vertical line may cross it more than
// twice, a point is not a number, or it has too few points per column for this to pay.
bool fill(std::span<const Point> upper, std::span<const Point> lower, double cellsPerUnit, Cells cells,
          const Rect& window, const std::function<void(const Path&)>& paint);

}  // namespace ColumnFill

namespace RowBands {

// Fills the current path by the fill rule in force, or strokes it with the line in force, in the
// source in force, leaving the path in place, where that can be split: an image target of whole
// device pixels drawn to directly (no group), a solid source, the OVER operator, a clip of
// whole-pixel rectangles and rows enough to be worth the threads. False, having drawn nothing,
// otherwise.
bool fill(cairo_t* cr);
bool stroke(cairo_t* cr);

}  // namespace RowBands

}  // namespace lumetrax

// The parts of the fill's road (AreaFill), and RowBands for the cairo context:
// - DenseFill: a polygon whose edges cross each other very often (repeated or cyclic scans) as a
//   few rectangles of what it covers of the grid: its nonzero winding sampled down the middle of
//   every cell, the inside samples merged into runs along rows and down columns.
// - ColumnFill: a band that every vertical line crosses at most twice, followed column by column of
//   the grid from how the two curves spread over each column. On a bitmap each pixel is painted for
//   the share of it covered, as anti-aliasing would; on vector output a dense column of printer
//   dots has both curves' heights sorted across it and simplified to a sixteenth of a dot, so that
//   every height covers as much of the column as before.
// - RowBands: cairo's current path filled or stroked on an image in bands of pixel rows on a few
//   threads, each band given the same path moved by whole rows, so its pixels are the whole path's.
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

struct Grid {
    double cellsPerUnit = 1;
    int rows = 1;  // samples down the middle of each cell
    // Sampled only where the edges also cross many sample rows: else a bitmap's own scan
    // conversion fills it exactly and soon.
    bool rowsCrossed = false;
    std::size_t rectsPerPath = std::numeric_limits<std::size_t>::max();
    // More rectangles than this and the polygon is filled as it is: written whole, it is smaller.
    std::size_t mostRects = std::numeric_limits<std::size_t>::max();
};

// A bitmap's pixels, sixteen samples each as its anti-aliasing takes.
Grid pixels(double pixelsPerUnit);
// Vector output's printer dots, one sample each, for a polygon of `edges` edges.
Grid printerDots(double dotsPerUnit, std::size_t edges);

// The region the polygon fills (nonzero) within `window`, handed to `paint` as paths of rectangles
// that do not overlap. False, having painted nothing, where this does not pay.
bool fill(std::span<const Point> polygon, const Grid& grid, const Rect& window,
          const std::function<void(const Path&)>& paint);

}  // namespace DenseFill

namespace ColumnFill {

enum class Cells { pixels, printerDots };

// The region of the polygon through `upper` and back through `lower` within `window`, handed to
// `paint` as paths that do not overlap. False, having painted nothing, where a vertical line may
// cross it more than twice, a point is not a number, or it has too few points per column to pay.
bool fill(std::span<const Point> upper, std::span<const Point> lower, double cellsPerUnit, Cells cells,
          const Rect& window, const std::function<void(const Path&)>& paint);

}  // namespace ColumnFill

namespace RowBands {

// Fills (strokes) the current path in the state in force, leaving it in place, where that can be
// split: an image target drawn to directly, a solid source, OVER, a clip of whole-pixel rectangles
// and rows enough to be worth the threads. False, having drawn nothing, otherwise.
bool fill(cairo_t* cr);
bool stroke(cairo_t* cr);

}  // namespace RowBands

}  // namespace lumetrax

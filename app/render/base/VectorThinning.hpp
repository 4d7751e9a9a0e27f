// VectorThinning: the grid a vector export (PDF, SVG) may thin dense data to. No printer shows
// detail finer than 1/1200 inch, so of a polyline far denser than that the vertices within one
// such column of the path already drawn may be left out, as a bitmap leaves out what its pixels
// cannot show. The thinning acts only where it takes something out: a page with nothing that
// dense is written exactly as before. Bitmaps keep their own, coarser grid (thinningGrid), and the
// helpers that compose pixels themselves are never reached through this one.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

// Dots per inch finer than which no printer shows detail.
inline constexpr double printerDotsPerInch = 1200;

// The mark of a drawing context that writes vector output meant to be printed or enlarged.
class VectorOutput {
public:
    // Columns of the printer grid per user unit along x under the current transform; infinite
    // where this context draws a bitmap.
    virtual double printerGrid() const = 0;

protected:
    ~VectorOutput() = default;
};

// Printer grid columns for `points` device points (a point is 1/72 inch).
inline double printerColumns(double points) {
    return points * printerDotsPerInch / 72;
}

// The grid dense data may be thinned to on vector output: the printer grid of `ctx`, none
// (infinite) on bitmaps and on contexts that are no vector output.
double vectorThinningGrid(const DrawingContext& ctx);

// Whether `ctx` writes vector output on the printer's grid: there a series is cut to what shows of
// it through the plot's window before it is thinned and written (WindowClip), so that a zoomed
// view costs what it shows and its file holds no row it hides.
inline bool cutsToWindow(const DrawingContext& ctx) {
    return vectorThinningGrid(ctx) < std::numeric_limits<double>::infinity();
}

// Whether a series drawn on `ctx` is cut at the plot's window (WindowClip) before it is thinned
// and drawn: on every output that thins dense data, bitmaps on their pixels (ScreenOutput) and
// vector output on the printer's grid, so that a zoomed view costs no more than the whole one and
// a file holds no row it hides. Exact output, which thinned pictures are held against, draws every
// row as it is.
bool cutsSeriesToWindow(const DrawingContext& ctx);

// Of marks of one style and no transparency at `points`, in drawing order, the last of each cell
// of a grid of `cellsPerUnit` cells per unit, into `out` in their order: it is drawn over the
// others in its cell, which it covers but for a strip narrower than the cell along its edge.
// Returns false, leaving `out` as it was, when no cell holds two points (or the grid is none).
bool lastMarkPerCell(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out);

// Translucent marks of one style, one per cell of the printer grid: at the first point that fell
// in the cell (in drawing order) and how many did. k layers of one colour at alpha a paint as one
// of alpha 1 - (1 - a)^k, the same picture but for edges narrower than the cell.
struct LayeredMarks {
    std::vector<Point> at;
    std::vector<std::uint32_t> layers;
};

// The marks at `points` merged per cell of a grid of `cellsPerUnit` cells per unit, in the order
// of their cells' first points, into `out`; layers beyond `mostLayers` are not counted (they add
// under half a level). A point whose cell lies beyond the grid's reach (or is not a number) keeps
// a mark of its own. Returns false, leaving `out` as it was, when no cell holds two points (or
// the grid is none).
bool layersPerCell(std::span<const Point> points, double cellsPerUnit, std::uint32_t mostLayers, LayeredMarks& out);

// The alpha of `layers` layers of alpha `alpha`.
double layeredAlpha(double alpha, std::uint32_t layers);

// Draws `marks` a set per number of layers, fewest first, each set in `color` at the alpha of its
// layers: `mark` (an outline around (0, 0)) at its points by drawMarks, in `mode` and stroked
// `lineWidth` wide, written on vector output as one definition however small the set. Where the
// output declines a set, `drawOne` draws each of its marks in the colour given.
void drawLayeredMarks(const LayeredMarks& marks, const Path& mark, PathDrawingMode mode, const Color& color,
                      double lineWidth, DrawingContext& ctx, const std::function<void(Point, const Color&)>& drawOne);

// The layers of alpha `alpha` after which what shows through is under half a level of 255.
std::uint32_t layersToOpaque(double alpha);

}  // namespace lumetrax

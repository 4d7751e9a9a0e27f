// PolylineReduction: consecutive points in one column of the output's grid (a device pixel, or
// 1/1200 inch) cut to the first, lowest, highest and last: same columns over the same heights.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::PolylineReduction {

// Thinned on `columnsPerUnit` columns per unit of x, into `out`; false, `out` untouched, when no
// column holds more than four consecutive points.
bool reduce(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out);

// For a curve running every way (polar, ternary): per column, then per row of the same grid.
bool reduceBothWays(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out);

// For a curve round `centre`: per sector of angle, a cell wide at the farthest point, to the first,
// nearest, farthest and last point (a noisy radius turning slowly crosses every row and column),
// then both ways. A point within half a cell of the centre joins the sector it comes in, so spikes
// to the centre thin like any turn. False when nothing is left out.
bool reduceAround(std::span<const Point> points, Point centre, double cellsPerUnit, std::vector<Point>& out);

}  // namespace lumetrax::PolylineReduction

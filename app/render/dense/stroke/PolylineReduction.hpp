// Thinning of polylines far denser than the output can show: consecutive points that fall into
// one column of the output's grid (a device pixel, or 1/1200 inch on vector output) are
// cut to the first, lowest, highest and last of them, in their order. The thinned line covers the
// same columns over the same heights, so it draws the same at that resolution, while a curve of
// a million points reaches the drawing context as a few thousand.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::PolylineReduction {

// The polyline thinned on a grid of `columnsPerUnit` columns per unit of x, into `out`. Returns
// false, leaving `out` as it was, when no column holds more than four consecutive points: such a
// polyline is drawn exactly as it is.
bool reduce(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out);

// For a curve that runs in every direction (polar, ternary): thinned per column, then what is left
// per row of the same grid, so that stretches running up or down are thinned as much as those
// running across. Each step keeps what the output shows, as above. Returns false, leaving `out` as
// it was, when neither step takes anything out.
bool reduceBothWays(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out);

// For a curve drawn round `centre` (polar and radar curves): thinned per sector of angle about
// the centre, each no wider than a cell where it is widest (at the point farthest from the
// centre), to the first, nearest, farthest and last point of each stretch within one sector.
// Such a stretch lies in a wedge less than a cell across, as a stretch within one column does,
// so the thinned curve covers the same wedges over the same distances. A curve that runs round
// slowly while jumping in and out (a noisy radius) crosses rows and columns at every point, and
// only this keeps as few points as the output shows. A point within half a cell of the centre,
// where every sector meets, counts in the sector of the stretch it comes in, so that spikes to the
// centre are thinned like any other turn. Returns false, leaving `out` as it was,
// when no sector holds more than four consecutive points.
bool reduceAround(std::span<const Point> points, Point centre, double cellsPerUnit, std::vector<Point>& out);

}  // namespace lumetrax::PolylineReduction

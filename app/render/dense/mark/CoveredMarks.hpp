// CoveredMarks: which of very many marks of one style other marks of it paint over whole. A mark
// filled in its outline's colour, with no transparency, paints one solid shape of that colour,
// and such shapes give the same picture in any order: a mark whose every place lies inside
// others adds nothing, as a bubble under enough others adds nothing (BubbleCover, whose test it
// is, with a single covering as enough).
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/dense/mark/BubbleCover.hpp"
#include "core/model/PlotSpec.hpp"

namespace lumetrax::CoveredMarks {

// The points of the marks of `plot` at `points`, in colour `color`, that others do not cover
// whole within `area` (the page or the clip), in their order, into `out`; cells of the cover
// are at most 1 / `cellsPerUnit` across, more where `area` is large. Returns false, leaving `out`
// as it was, for marks that are not solid (hollow, or of a colour with transparency), lines
// (crosses and pluses), and where nothing is covered.
bool shown(const PlotSpec& plot, std::span<const Point> points, double alpha, const Rect& area, double cellsPerUnit,
           std::vector<Point>& out);

// Of hollow marks of `plot` at `points`, in drawing order (each filled white inside its outline of
// alpha `alpha`), those that the white of marks drawn after them does not hide whole within `area`,
// in their order, into `out`. The white is opaque: under it nothing drawn before shows, whatever
// its colour. Returns false, leaving `out` as it was, for filled marks and lines (crosses and
// pluses), and where nothing is hidden.
bool shownHollow(const PlotSpec& plot, std::span<const Point> points, double alpha, const Rect& area,
                 double cellsPerUnit, std::vector<Point>& out);

// BubbleCover::leftOut of marks whose order does not show (painted in one colour), tested in an
// order spread over the whole list: marks taken in their own order along a curve, or across the
// plot, each reach a little past all those before them, and every one would be kept.
std::vector<bool> leftOutInAnyOrder(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                                    double perUnit, double fillAlpha, double lineWidth, double outlineAlpha = 1,
                                    double cellsAlong = BubbleCover::cellsAlongAtMost);

// Cells along the longer side of `area` for the cover of marks `smallest` across at the least:
// enough that the disc a mark's fill covers whole with a cell to spare is nearly all of the mark
// (48 cells to its width, which keeps marks jittered a few printer cells apart testable), from
// BubbleCover::cellsAlongAtMost up to 4096.
double cellsAlongFor(const Rect& area, double smallest);

}  // namespace lumetrax::CoveredMarks

// RetracedCurve: a curve stroked with round joins, on vector output, without the segments that
// repeat one it drew before (repeated identical scans, data pasted twice). One stroke paints the
// union of its segments, so a repeat adds nothing but the round joins at its ends: where a kept
// stretch now ends at a corner of the curve, the join that the corner had is painted by a closed
// triangle a fraction of a printer cell across about it, whose stroke covers the disc the join
// and its neighbours covered there. Segments are compared by their ends rounded to a sixteenth
// of a cell (RetracedSegments::Seen). Nothing else is moved or simplified.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"

namespace lumetrax::RetracedCurve {

// The stretches of `line` left after its repeated segments, on a grid of `cellsPerUnit` cells
// per unit, into `out`, and the triangles standing for the joins at the corners where stretches
// now end, into `joins`. Returns false, leaving both as they were, for a line of fewer than 2048
// segments or where fewer than half of them repeat: it is drawn as it is.
bool reduce(std::span<const Point> line, double cellsPerUnit, StrokeCover::Polylines& out, Path& joins);

}  // namespace lumetrax::RetracedCurve

// DashedStroke: a dashed polyline thinned for an output's grid (a bitmap's pixels, or the
// printer's dots on vector output) so that it still dashes where it did. A dashed line paints its
// dashes by arc length: thinned as a solid line is, a stretch that turns up and down many times
// within one column of the grid loses most of its length, and every dash after it moves (a dotted
// line of noisy rows came out a fifth lighter). So, column by column of the grid:
// - a stretch whose thinned points (PolylineReduction's first, lowest, highest, last) are as long
//   as it within a small share of a cell is thinned and stays in the dashed path; what the
//   lengths lose is summed, and before the sum reaches a quarter of a cell the dashed path ends
//   and starts again where the pattern starts anew, so every dash lies within that of its place;
// - any other stretch is painted as what its dashes paint: in the column, the heights its dashes
//   (with their caps) cover, each run of them a solid stroke across the column. Dashes then no
//   longer depend on where the pattern stands, and the stretch costs a few points however many
//   rows it holds (noise dashed or dotted costs what it costs solid).
// After a stretch painted solid, the line's dashes up to the next place where the pattern starts
// anew are cut here (exactly, by arc length) and painted solid as well, each thinned on the grid
// as a solid line is; there the dashed path starts again.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"

namespace lumetrax::DashedStroke {

// A dash pattern as setLineDash takes it, made even (an odd list runs twice, on and off trading
// places), from phase 0.
struct Pattern {
    std::vector<double> lengths;
    double period = 0;

    // None where the lengths are empty, negative, not finite or add up to nothing.
    static std::optional<Pattern> of(const std::vector<double>& dash);
};

// How the line is stroked.
struct Pen {
    double width = 1;
    LineCap cap = LineCap::butt;
    Pattern pattern;
};

// What is drawn instead of the line: `dashed` stroked with the pattern (each subpath starting where
// the pattern starts), `solid` stroked with the same width, cap and join and no dash.
struct Thinned {
    StrokeCover::Polylines dashed;
    StrokeCover::Polylines solid;
};

// `line`, its pattern starting at its first point, thinned on a grid of `cellsPerUnit` columns
// per unit of x, appended to `out`. Returns false, appending nothing, where no column holds more
// than four consecutive points: the line is then drawn as it is. A line of many points is thinned
// in parts on a few threads, from `pointsPerPart` points a part (tests give fewer), each part
// cut where a column ends and its dashes cut until the pattern starts anew in it.
bool thin(std::span<const Point> line, const Pen& pen, double cellsPerUnit, Thinned& out,
          std::size_t pointsPerPart = 100000);

// Each dash of `lines` (each starting where the pattern starts) as a solid polyline of its own
// (a dash of no length as two equal points, which a round or square cap makes a dot of), appended
// to `out`.
void cut(const StrokeCover::Polylines& lines, const Pattern& pattern, StrokeCover::Polylines& out);

// How many times the pattern runs along `lines`.
double periods(const StrokeCover::Polylines& lines, const Pattern& pattern);

}  // namespace lumetrax::DashedStroke

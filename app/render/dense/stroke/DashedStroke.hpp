// DashedStroke: a dashed polyline thinned on an output's grid so that it still dashes where it
// did (thinned as a solid line, a stretch turning many times in one column loses length and every
// later dash moves: a dotted line of noisy rows came out a fifth lighter). Per grid column: a
// stretch whose thinned points keep its length within a small share of a cell stays dashed, the
// path restarting with the pattern before the losses sum to a quarter cell; any other stretch is
// painted solid as the heights its dashes cover, and the dashes after it up to the pattern's next
// start are cut exactly and painted solid too.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/Geometry.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"

namespace lumetrax::DashedStroke {

// A dash pattern made even (an odd list runs twice, on and off trading places), from phase 0.
struct Pattern {
    std::vector<double> lengths;
    double period = 0;

    // None where the lengths are empty, negative, not finite or sum to nothing.
    static std::optional<Pattern> of(const std::vector<double>& dash);
};

struct Pen {
    double width = 1;
    LineCap cap = LineCap::butt;
    Pattern pattern;
};

// `dashed` stroked with the pattern (each subpath restarting it), `solid` with no dash.
struct Thinned {
    StrokeCover::Polylines dashed;
    StrokeCover::Polylines solid;
};

// `line` thinned on a grid of `cellsPerUnit` columns per unit of x, appended to `out`; false,
// appending nothing, where no column holds more than four consecutive points. A long line is
// thinned in parts of `pointsPerPart` points on a few threads, cut where a column ends.
bool thin(std::span<const Point> line, const Pen& pen, double cellsPerUnit, Thinned& out,
          std::size_t pointsPerPart = 100000);

// Each dash of `lines` as a solid polyline of its own (one of no length as two equal points).
void cut(const StrokeCover::Polylines& lines, const Pattern& pattern, StrokeCover::Polylines& out);

double periods(const StrokeCover::Polylines& lines, const Pattern& pattern);

}  // namespace lumetrax::DashedStroke

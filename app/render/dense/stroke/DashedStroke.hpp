// DashedStroke: a dashed polyline thinned on an output's grid so that it still dashes where it
// did (thinned as a solid line, a stretch turning many times in one column loses length and every
// later dash moves: a dotted line of noisy rows came out a fifth lighter). Per grid column: a
// stretch whose thinned points keep its length within a small share of a cell stays dashed, the
// path restarting with the pattern before the losses sum to a quarter cell; any other stretch is
// painted solid as the heights its dashes cover, and the dashes after it up to the pattern's next
// start are cut exactly and painted solid too.
#pragma once

#include <algorithm>
#include <cmath>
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

    // visit(edge, on) for each dash that starts by `limit`, the pattern starting at `edge`.
    template <class Visit>
    void forDashes(double edge, double limit, Visit visit) const {
        for (std::size_t k = 0; edge <= limit; edge += lengths[k], k = (k + 1) % lengths.size())
            if (k % 2 == 0) visit(edge, lengths[k]);
    }

    // Hands each dash of `line`, starting `phase` into the pattern, to `visit` as a solid polyline
    // (a dash of no length as two equal points); a dash over a corner keeps it.
    template <class Visit>
    void cut(std::span<const Point> line, double phase, std::vector<Point>& dash, Visit visit) const {
        dash.clear();
        double s = 0;  // arc length at the start of the segment
        for (std::size_t i = 1; i < line.size(); ++i) {
            const Point a = line[i - 1], b = line[i];
            const double length = StrokeCover::distance(a, b), from = s + phase, to = s + length + phase;
            forDashes(std::floor(from / period) * period, to, [&](double edge, double on) {
                const double lo = std::max(edge, from), hi = std::min(edge + on, to);
                if (!(on > 0 ? lo < hi : edge >= from)) return;
                if (edge >= from || dash.empty()) {
                    if (!dash.empty()) visit(std::span<const Point>(dash));
                    dash.assign(1, StrokeCover::along(a, b, length, lo - from));
                }
                dash.push_back(StrokeCover::along(a, b, length, hi - from));
                if (edge + on <= to) {
                    visit(std::span<const Point>(dash));
                    dash.clear();
                }
            });
            s += length;
        }
        if (!dash.empty()) visit(std::span<const Point>(dash));
        dash.clear();
    }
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

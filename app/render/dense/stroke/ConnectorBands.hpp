// ConnectorBands: the dashed connectors of an energy diagram that repeat one another, drawn as the
// band they paint. Levels that come back again and again (a sampled digital line, a signal
// quantised to a few values, a ramp sampled evenly, rows stacked at one X) make connectors of one
// shape over and over, each a copy of the one before moved along the page by far less than a dot.
// Their dashes start at the same place of each and run the same way, so a copy adds nothing where
// it lies within a fraction of a dot of one drawn, and a run of copies close after one another
// paints, dash by dash, the strip that the dash sweeps from the first copy's place to the last's.
// Stroked one by one they cost what they number, and cairo's scan conversion of thousands of
// dashes piled on one another far more than the pixels they cover.
//
// Connectors are of one shape where their vectors (end less start) fall in one cell of a grid a
// small share of the output's dot wide (a quarter of a dot along X, where the spacing of measured
// data jitters). Of each shape, in their order, a band runs from a copy (kept) through the copies
// after it as long as each lies within a small share of a dot of one straight line from the
// first, going away from it, its shape differs from the first's across the band by no more than
// that, and it lies close enough to the one before that the dashes of the two overlap and leave
// out of the strip they sweep only corners less deep than an eighth of a dot. Its last copy is
// kept and starts the next band; a copy within a small share of a dot of a band's first adds
// nothing and is left out however it lies. Copies of one shape may lie on a few lines in turn
// (flat connectors at each level that repeats): a few bands of each shape are followed at once.
// Everything left out thus lies within a third of a dot of what its band paints.
//
// A band of few copies is drawn as some of them, kept as far apart as the corners allow. A longer
// one is painted by its first and last copies, drawn as they are, and for each dash by the strip
// between them (bandStrips): strips along the band as wide as the line, each lying where the dash
// passes wholly across it, together reaching across the whole dash. A strip is written as dashed
// segments of the same stroke whose dashes together cover it solidly: two, started half a period
// apart, for a pattern whose dash is longer than its gap, so that each one's gaps fall within the
// other's dashes. Where the dash's rectangle is too thin across the band for that (a last dash cut
// short, a line wider than its dashes are long), copies of the dash are written instead, as far
// apart as the corners allow. All are subpaths of one stroke, so what they overlap is painted
// once, translucent or not.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::ConnectorBands {

// How the connectors are stroked: `width` wide with butt caps, each its own subpath, dashed
// `on`, `off` from its first point.
struct Pen {
    double width = 1;
    double on = 3;
    double off = 2;
};

// The connectors to draw: those kept, drawn as they are, and the bands between two of them.
struct Thinned {
    std::vector<std::size_t> kept;                  // indices, in order
    std::vector<std::array<std::size_t, 2>> bands;  // first and last copy of each band, both kept
};

// Of `segments` stroked with `pen` on an output of `cellsPerUnit` dots (or pixels) per unit,
// those kept and the bands between them, into `out`. Returns false, leaving `out` as it was, where
// there are few segments, the grid is none, or too few of them repeat: they are then drawn as they
// are.
bool thin(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, Thinned& out);

// The subpaths of the same stroke that paint, with the band's first copy `from` and last copy
// `to`, what the copies between them painted, each appended to `out`; those of dashes whose strip
// stays outside `area` are left out. They start where their dashes start: cut at `area` as dashed
// segments, they dash the same there.
void bandStrips(const std::array<Point, 2>& from, const std::array<Point, 2>& to, const Pen& pen, double cellsPerUnit,
                const Rect& area, std::vector<std::array<Point, 2>>& out);

}  // namespace lumetrax::ConnectorBands

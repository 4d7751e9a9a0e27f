// Connectors: the dashed connectors of an energy diagram (or any dense set of dashed segments),
// reduced to what paints differently, by two means.
//
// Bands: the dashed connectors of an energy diagram that repeat one another, drawn as the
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
//
// Cover: a dense set of dashed segments (an energy diagram's connectors) on vector output,
// written as fewer subpaths of the same stroke that paint the same area.
//
// Why the picture stays the same. All the segments are subpaths of one stroke, so what is painted
// is the union of their dashes (each subpath starts the dash pattern afresh at its first point),
// painted once whatever the colour. Where many segments cross a band of the page, their dashes
// together cover parts of it solidly although no single one does. That cover is found block by
// block: blocks as wide as the line along the direction the segments mostly run, cut into rows of
// the printer's grid (1/1200 inch) across it; a row of a block counts as covered only where one
// dash covers it across the block's whole width, so the covered region lies inside what the
// segments paint. It is written as short solid pieces, one a block and run of covered rows, each
// shorter than the dash's first stroke: the same stroke with the same dash paints every such piece
// whole, exactly its block's width with butt caps. (Steep and flat segments have blocks of their
// own; where both cover one region, the pieces of one are left out there.) A segment whose stroke
// (gaps counted as painted) lies wholly inside the covered region, or beyond the window that is
// seen, is left out: it would paint only what the pieces paint. A segment repeating one kept
// already is left out too: its dashes fall on the same places. Of the others, the dashes inside the
// covered region are left out the same way, and each run of the rest is written as a subpath from
// the start of its first dash (a whole number of dash periods from the segment's start, so the
// pattern starts there as it did) to the end of its last: it dashes exactly as the segment did
// there. Thus the union is the same set as before; pieces abutting or overlapping segments are
// parts of one path, so no seam of anti-aliasing opens between them. Merging segments instead (say,
// those that share a printer column) would move their dashes.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::Connectors {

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
bool bands(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, Thinned& out);

// The subpaths of the same stroke that paint, with the band's first copy `from` and last copy
// `to`, what the copies between them painted, each appended to `out`; those of dashes whose strip
// stays outside `area` are left out. They start where their dashes start: cut at `area` as dashed
// segments, they dash the same there.
void bandStrips(const std::array<Point, 2>& from, const std::array<Point, 2>& to, const Pen& pen, double cellsPerUnit,
                const Rect& area, std::vector<std::array<Point, 2>>& out);

struct Covered {
    // What is still written of the segments, in their order: whole segments, or runs of their
    // dashes from where one starts (there the pattern starts as it did at the segment's start).
    std::vector<std::array<Point, 2>> kept;
    std::vector<std::array<Point, 2>> solid;  // the covered region as short solid pieces
};

// Of `segments` stroked with `pen`, what may be written instead on a printer grid of
// `cellsPerUnit` cells per unit, the window being what can be seen. Returns false, leaving `out`
// as it was, where there are no more segments than printer columns across the window, where that
// would not leave out more than half of them (so a page with nothing that dense is written as
// before) or the grid is none.
bool cover(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, const Rect& window,
           Covered& out);

}  // namespace lumetrax::Connectors

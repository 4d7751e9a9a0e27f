// Connectors: dense dashed segments (an energy diagram's connectors) reduced to what paints
// differently. All are subpaths of one stroke, each starting the dash afresh, so what is painted
// is the union of their dashes, painted once, translucent or not.
//
// Bands: connectors of one shape (vectors in one cell of a grid a small share of a dot wide; a
// quarter dot along X, where measured spacing jitters) that follow one another along a line, each
// close enough to the last that their dashes overlap leaving corners under an eighth of a dot,
// paint the strip each dash sweeps. A short band is drawn as a few copies; a long one as its first
// and last copies plus, per dash, strips as wide as the line written as two dashed segments half a
// period apart (each one's gaps in the other's dashes). Anything left out lies within a third of
// a dot of what its band paints.
//
// Cover (vector output): blocks as wide as the line, cut into printer-grid rows across it; a row
// counts as covered only where one dash covers the block's whole width. The covered region is
// written as short solid pieces of the same stroke (each shorter than a dash, so painted whole);
// segments wholly inside it, beyond the window or repeating one kept are left out, and the rest
// written dash run by dash run from a whole number of periods after their start, so they dash as
// before. Merging segments instead would move their dashes.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::Connectors {

// Stroked `width` wide with butt caps, each its own subpath, dashed `on`, `off` from its start.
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

// Of `segments` on a grid of `cellsPerUnit` dots per unit, those kept and the bands between them.
// False, `out` untouched, where there are few segments, no grid, or too few repeat.
bool bands(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, Thinned& out);

// The subpaths that paint, between a band's first copy `from` and last `to`, what its copies did,
// appended to `out`; strips outside `area` left out. Cut at `area`, they dash the same there.
void bandStrips(const std::array<Point, 2>& from, const std::array<Point, 2>& to, const Pen& pen, double cellsPerUnit,
                const Rect& area, std::vector<std::array<Point, 2>>& out);

struct Covered {
    // Whole segments or runs of their dashes, in order, each starting where its pattern did.
    std::vector<std::array<Point, 2>> kept;
    std::vector<std::array<Point, 2>> solid;  // the covered region as short solid pieces
};

// What may be written instead of `segments` on a printer grid of `cellsPerUnit` cells per unit.
// False, `out` untouched, with no more segments than printer columns across the window, no grid,
// or where it would leave out no more than half of them.
bool cover(std::span<const std::array<Point, 2>> segments, const Pen& pen, double cellsPerUnit, const Rect& window,
           Covered& out);

}  // namespace lumetrax::Connectors

// ConnectorCover: a dense set of dashed segments (an energy diagram's connectors) on vector output,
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

namespace lumetrax::ConnectorCover {

// A dash pattern of one stroke and one gap, from phase 0.
struct Dash {
    double on = 3;
    double off = 2;
};

struct Reduced {
    // What is still written of the segments, in their order: whole segments, or runs of their
    // dashes from where one starts (there the pattern starts as it did at the segment's start).
    std::vector<std::array<Point, 2>> kept;
    std::vector<std::array<Point, 2>> solid;  // the covered region as short solid pieces
};

// Of `segments` stroked `width` wide with butt caps and `dash`, each its own subpath, what may be
// written instead on a printer grid of `cellsPerUnit` cells per unit, the window being what can be
// seen. Returns false, leaving `out` as it was, where there are no more segments than printer
// columns across the window, where that would not leave out more than half of them (so a page with
// nothing that dense is written as before) or the grid is none.
bool reduce(std::span<const std::array<Point, 2>> segments, double width, Dash dash, double cellsPerUnit,
            const Rect& window, Reduced& out);

}  // namespace lumetrax::ConnectorCover

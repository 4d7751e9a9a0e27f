// PrinterBars: the bars of a dense column plot as a vector export writes them: not a fill and an
// outline per bar, but what the printer's grid shows of them all, a few fills of many rectangles.
// Each bar is filled translucent and then outlined in an opaque colour, so at any point of the
// page what shows is the outline of the last bar whose outline reaches there, seen through the
// fills drawn over it since, or the plot's fills alone; fills of one colour drawn k times over a
// point are one fill of the opacity that k of them add up to. That is worked out exactly along the
// middle of each 1/1200-inch column of the grid, and the column is written as the runs in which
// it stays the same: the outline's colour, then the fill once over each stretch under at least
// one layer, again over those under two, and so on, so that where the count changes one layer's
// edge is smoothed over the others, as the bars' own are. Columns start at the bars' vertical
// edges where these are at least a column apart; elsewhere an edge moves by less than a column,
// as on a printer. Horizontal edges stay where they are.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax::PrinterBars {

// Rectangles to fill in one colour, none overlapping another of the same paint.
struct Paint {
    Color color;
    std::vector<Rect> rects;
};

// For bars in drawing order, each filled in `fill` and then outlined `lineWidth` wide (mitred
// corners, solid) in the opaque `stroke`, seen through a clip to `window`: the paints that show the
// same on a grid of `columnsPerUnit` columns per unit, to fill in their order. None where the bars
// are not denser than the grid (fewer bars than columns) or the columns would take twice as many
// rectangles as there are bars, where the stroke is not opaque, the fill so clear that very many
// layers of it differ, or a bar is not finite.
std::optional<std::vector<Paint>> flatten(std::span<const Rect> bars, const Color& fill, const Color& stroke,
                                          double lineWidth, double columnsPerUnit, const Rect& window);

}  // namespace lumetrax::PrinterBars

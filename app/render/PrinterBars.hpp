// PrinterBars: the bars of a dense column plot as a vector export writes them: not a fill and an
// outline per bar, but what the printer's grid shows of them all, a few fills of many rectangles.
// Each bar is filled translucent and then outlined in an opaque colour, so at any point of the
// page what shows is the outline of the last bar whose outline reaches there, seen through the
// fills drawn over it since, or the plot's fills alone; fills of one colour drawn k times over a
// point are one fill of the opacity that k of them add up to. That is worked out exactly along the
// middle of each 1/1200-inch column of the grid, and the column is written as the runs in which
// it stays the same: the outline's colour, then the fill at each opacity over it. Vertical edges
// thus move by less than half a column, as on a printer; horizontal ones stay where they are.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/Color.hpp"
#include "app/render/Geometry.hpp"

namespace lumetrax::PrinterBars {

// Rectangles to fill in one colour, none overlapping another of the same paint.
struct Paint {
    Color color;
    std::vector<Rect> rects;
};

// For bars in drawing order, each filled in `fill` and then outlined `lineWidth` wide (mitred
// corners, solid) in the opaque `stroke`, seen through a clip to `window`: the paints that show the
// same on a grid of `columnsPerUnit` columns per unit, to fill in their order. None where that
// would write no fewer rectangles than there are bars (fewer bars than columns, or outlines of
// little overlap), where the stroke is not opaque, the fill so clear that very many layers of it
// differ, or a bar is not finite.
std::optional<std::vector<Paint>> flatten(std::span<const Rect> bars, const Color& fill, const Color& stroke,
                                          double lineWidth, double columnsPerUnit, const Rect& window);

}  // namespace lumetrax::PrinterBars

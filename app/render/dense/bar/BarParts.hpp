// The parts of the bar's road (BarRoad), each chosen by measurement for the bars it takes, and
// BarRaster, with which the cairo context composites bars on bitmaps:
// - BarCover: how much of each bar of a dense column plot a screen needs to draw. The bars of one
//   plot are equally wide and, for data with rising X, stand left to right in drawing order, each
//   later bar over the right-hand part of the earlier ones it overlaps. Where enough later bars
//   cover each half of a bar's height that what shows through their fills is under half a level of
//   255, nothing of it to the right can be seen: it is drawn only up to there, or left out when
//   that leaves less than a quarter of a device pixel.
// - PrinterBars: dense bars as a vector export writes them: what the printer's grid shows of them
//   all, a few fills of many rectangles. At any point what shows is the outline of the last bar
//   whose outline reaches there, seen through the fills drawn over it since (k fills of one colour
//   are one fill of the opacity k of them add up to), or the fills alone. That is worked out exactly
//   along the middle of each 1/1200-inch column and written as the runs in which it stays the
//   same: the outline's colour, then the fill once over each stretch under at least one layer,
//   again over those under two, and so on, so that one layer's edge is smoothed over the others as
//   the bars' own are. Columns start at the bars' vertical edges where these are at least a column
//   apart; elsewhere an edge moves by less than a column, as on a printer.
// - BarRaster: very many bars, each filled and then outlined, composited into a cairo image surface
//   from what each covers of each pixel (for axis-aligned rectangles, the product of its overlaps
//   along x and y; its mitred outline the rectangle grown by half the line less the one shrunk by
//   it), taken last first, a pixel through which nothing shows any more passed over for good: bars
//   stacked by the hundred on one place cost what they show, not what cairo would blend. The clip's
//   cover of each pixel counts in each bar's; the result equals painting them in turn up to rounding.
#pragma once

#include <cairo.h>

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

namespace BarCover {

// Fewer bars of a plot than this are drawn as they are, on a bitmap as in an export.
inline constexpr std::size_t fewestBars = 2000;

// A bar to draw: its index among the bars and the rectangle drawn in its place (the bar, or its
// left, upper or lower part).
struct Shown {
    std::size_t index = 0;
    Rect rect;
};

// For bars in drawing order, drawn at `perUnit` device pixels per unit, filled with alpha
// `fillAlpha` and outlined `lineWidth` wide: the bars to draw, in order. Bars not ordered by their
// left edges lose only what later bars at the very same place cover, cut from below or from above.
// None (every bar drawn as it is) for bars not equally wide, few bars, or nothing taken out.
std::optional<std::vector<Shown>> shown(std::span<const Rect> bars, double perUnit, double fillAlpha, double lineWidth);

}  // namespace BarCover

namespace PrinterBars {

// Rectangles to fill in one colour, none overlapping another of the same paint.
struct Paint {
    Color color;
    std::vector<Rect> rects;
};

// For bars in drawing order, each filled in `fill` and then outlined `lineWidth` wide (mitred,
// solid) in the opaque `stroke`, seen through a clip to `window`: the paints that show the same on
// a grid of `columnsPerUnit` columns per unit, to fill in their order. None where the bars are not
// denser than the grid or would take twice as many rectangles as there are bars, where the stroke
// is not opaque, the fill so clear that very many layers of it differ, or a bar is not finite.
std::optional<std::vector<Paint>> flatten(std::span<const Rect> bars, const Color& fill, const Color& stroke,
                                          double lineWidth, double columnsPerUnit, const Rect& window);

}  // namespace PrinterBars

namespace BarRaster {

// Each bar filled, then outlined `lineWidth` wide (user units, mitred corners); straight cairo
// source components in 0…1.
struct Paint {
    double fillRGBA[4] = {0, 0, 0, 1};
    double strokeRGBA[4] = {0, 0, 0, 1};
    double lineWidth = 1;
};

// Paints each of `bars` in turn through the context's transform, clip and target, as filling and
// stroking each in cairo would, its path empty before and after. False, having drawn nothing,
// where this cannot stand in for cairo: no ARGB32 image target, an operator other than OVER, a
// transform that turns or shears, a dash or joins other than mitred, antialiasing other than the
// default, or bars that are not finite.
bool paint(cairo_t* cr, std::span<const Rect> bars, const Paint& paint);

}  // namespace BarRaster

}  // namespace lumetrax

// BubbleCover: which bubbles of a dense bubble plot a screen may leave out. Every bubble of a
// plot is painted in the plot's one colour (a translucent fill, an outline of the same colour),
// and painting in one colour gives the same picture in any order: each bubble pulls the pixels it
// covers a fixed part of the way towards that colour. Where enough bubbles already cover a place
// whole, it shows nothing but the colour, and further bubbles there change nothing.
#pragma once

#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::BubbleCover {

// Cells along the area's longer side, at most, unless asked for otherwise.
inline constexpr double cellsAlongAtMost = 768;

// For bubbles of the given centres and diameters, in drawing order, drawn at `perUnit` device
// pixels per unit with fill alpha `fillAlpha` and outlines `lineWidth` wide: whether each may be
// left out. A bubble is left out when every place it paints, within `area`, lies in cells (a
// device pixel, or a few on a large bitmap) that enough bubbles kept before it cover whole, so
// many that what shows through them is under half a level of 255; places outside `area` are
// never covered (the drawing is clipped there). Cells are made wider than a device pixel where
// the area's longer side holds more than `cellsAlong` of them (a bitmap export at a high
// resolution): a bubble's test then looks at as many cells as on a canvas.
// Bubbles of one centre are first tested against each other, a pixel at a time: a bubble is left
// out where the fills of enough larger ones, or the outlines (of alpha `outlineAlpha`, counted
// when opaque) of larger ones, cover every pixel it paints; and copies of one bubble beyond as
// many as bring every pixel it covers a quarter or more within half a level of the colour, as the
// rest only darken the edges of its anti-aliasing.
std::vector<bool> leftOut(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                          double perUnit, double fillAlpha, double lineWidth, double cellsAlong = cellsAlongAtMost,
                          double outlineAlpha = 1);

}  // namespace lumetrax::BubbleCover

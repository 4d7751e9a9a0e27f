// BubbleCover: which bubbles of a dense bubble plot a screen may leave out. Every bubble of a
// plot is painted in the plot's one colour (a translucent fill, an outline of the same colour),
// and painting in one colour gives the same picture in any order: each bubble pulls the pixels it
// covers a fixed part of the way towards that colour. Where enough bubbles already cover a place
// whole, it shows nothing but the colour, and further bubbles there change nothing.
#pragma once

#include <span>
#include <vector>

#include "app/render/Geometry.hpp"

namespace lumetrax::BubbleCover {

// For bubbles of the given centres and diameters, in drawing order, drawn at `perUnit` device
// pixels per unit with fill alpha `fillAlpha` and outlines `lineWidth` wide: whether each may be
// left out. A bubble is left out when every place it paints, within `area`, lies in cells (a
// device pixel, or a few on a large bitmap) that enough bubbles kept before it cover whole, so
// many that what shows through them is under half a level of 255; places outside `area` are
// never covered (the drawing is clipped there). Cells are made wider than a device pixel where
// the area's longer side holds more than `cellsAlong` of them (a bitmap export at a high
// resolution): a bubble's test then looks at as many cells as on a canvas.
std::vector<bool> leftOut(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                          double perUnit, double fillAlpha, double lineWidth, double cellsAlong = 768);

}  // namespace lumetrax::BubbleCover

// BarRaster: very many column bars, each filled and then outlined, composited into a cairo image
// surface by computing what each bar covers of each pixel, instead of asking cairo to fill and
// stroke every one. The bars are axis-aligned rectangles on the device grid, so a bar's coverage
// of a pixel is exactly the product of its overlaps along x and y, and its mitred outline the
// rectangle grown by half the line less the one shrunk by it. The bars are taken last first,
// each pixel keeping how much of what lies under the later ones still shows through them; a
// pixel through which nothing shows any more (under half a level of 255) is passed over for good.
// Bars thinner than a pixel stacked by the hundred on one place, as repeated sweeps give, thus
// cost what they show, not what cairo would blend. The clip's cover of each pixel counts in each
// bar's, as cairo cuts each bar by it; the result, painted once, equals painting them in turn up
// to rounding.
#pragma once

#include <cairo.h>

#include <span>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::BarRaster {

// How each bar is painted: filled, then its outline stroked `lineWidth` wide (user units,
// mitred corners). Colours are cairo source components in 0…1, straight (not premultiplied).
struct Paint {
    double fillRGBA[4] = {0, 0, 0, 1};
    double strokeRGBA[4] = {0, 0, 0, 1};
    double lineWidth = 1;
};

// Paints each rectangle of `bars` in turn, filled and then outlined, through the context's
// transform, clip and target, as filling and stroking each in cairo would. Returns false, having
// drawn nothing, where this cannot stand in for cairo: a target that is not an ARGB32 image
// surface, an operator other than OVER, a transform that turns or shears, a dashed line or joins
// other than mitred ones, antialiasing other than the default, or bars that are not finite. The
// context's path must be empty; it is left empty.
bool paint(cairo_t* cr, std::span<const Rect> bars, const Paint& paint);

}  // namespace lumetrax::BarRaster

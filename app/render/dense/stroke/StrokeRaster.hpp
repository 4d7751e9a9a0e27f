// StrokeRaster: bitmap strokes that cairo's one self-crossing polygon makes slow, drawn here.
// - Bands: a dense curve crosses itself in every pixel column; each narrow band of whole device
//   pixels is clipped to and stroked with only the stretch that can reach it, same geometry.
// - Dashes: cairo scan-converts every dash as its own polygon, microseconds each (5,000 dotted
//   random rows took 4 to 8 s at 300 dpi). Here each dash is a convex shape sampled 8 × 8 a pixel
//   into a mask, band of rows by band, composited once: the union, as cairo fills it.
#pragma once

#include <cairo.h>

namespace lumetrax::StrokeRaster {

// Strokes cairo's current path band by band where that gives the same pixels: an untransformed
// image, a solid line of straight segments, each subpath monotonic along x (or, with `turning`,
// any open subpath whose segments do not cross many bands each), and enough of them. False, having
// drawn nothing, otherwise. Without `keepPath` the path is cleared once drawn.
bool bands(cairo_t* cr, bool turning = false, bool keepPath = true);

// Strokes cairo's current path with its dash pattern where that gives cairo's picture: an
// untransformed image, a solid source over, anti-aliased, a uniform scale, straight open subpaths,
// a round join (or dashes of no length), and enough dashes. False, having drawn nothing, otherwise.
bool dashes(cairo_t* cr);

}  // namespace lumetrax::StrokeRaster

// BandedStroke: strokes a long polyline on a bitmap in narrow vertical bands of whole device
// pixels. cairo rasterises a stroke as one polygon, and a dense curve (a million points thinned to
// a few per pixel column, running up and down the whole plot) makes that polygon cross itself in
// every column: its scan conversion then costs far more than the pixels it covers. Each band is
// clipped to its pixels and stroked with only the stretch of the polyline that can reach it, so
// every pixel is painted once, by the same geometry as the whole stroke.
#pragma once

#include <cairo.h>

namespace lumetrax::BandedStroke {

// Strokes cairo's current path (leaving it in place) band by band when that gives the same
// pixels: an image target without device scale, a solid line, straight segments only, each
// subpath running monotonically along x (or, with `turning`, any open subpath: a band then takes
// every stretch of it that can reach the band, found in one walk over its segments, unless
// they are long enough to cross many bands each, as rows in random order are),
// and enough of them to be worth it. Returns false, having drawn nothing, otherwise. Without
// `keepPath` the path is cleared once the stroke is drawn (a caller that starts a new path next
// spares its copy back into cairo).
bool stroke(cairo_t* cr, bool turning = false, bool keepPath = true);

}  // namespace lumetrax::BandedStroke

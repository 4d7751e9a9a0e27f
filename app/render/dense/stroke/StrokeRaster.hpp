// StrokeRaster: strokes on a bitmap that cairo's one polygon makes slow, drawn here instead.
// - Bands: cairo rasterises a stroke as one polygon, and a dense curve (a million points thinned to
//   a few per pixel column, running up and down the whole plot) makes that polygon cross itself in
//   every column: its scan conversion then costs far more than the pixels it covers. Each narrow
//   vertical band of whole device pixels is clipped to and stroked with only the stretch of the
//   polyline that can reach it, so every pixel is painted once, by the same geometry.
// - Dashes: cairo strokes each dash as a polygon of its own and scan-converts them all as one, at
//   several microseconds a dash; a line through rows in random order holds hundreds of thousands
//   of them (5,000 such rows dotted took 4 to 8 s at 300 dpi). Here every dash is a convex shape
//   (the stretch of its segment widened by half the line width, with its caps, and a round join
//   where it runs on over a vertex), whose samples, 8 × 8 a pixel, are set in a mask one band of
//   pixel rows at a time; each pixel's count is its coverage, and the mask is composited once in
//   the source. Overlapping dashes are their union, as the polygon cairo fills is, and the picture
//   differs from cairo's only by where samples fall within a pixel.
#pragma once

#include <cairo.h>

namespace lumetrax::StrokeRaster {

// Strokes cairo's current path (leaving it in place) band by band when that gives the same
// pixels: an image target without device scale, a solid line, straight segments only, each
// subpath running monotonically along x (or, with `turning`, any open subpath: a band then takes
// every stretch of it that can reach the band, found in one walk over its segments, unless
// they are long enough to cross many bands each, as rows in random order are),
// and enough of them to be worth it. Returns false, having drawn nothing, otherwise. Without
// `keepPath` the path is cleared once the stroke is drawn (a caller that starts a new path next
// spares its copy back into cairo).
bool bands(cairo_t* cr, bool turning = false, bool keepPath = true);

// Strokes cairo's current path (leaving it in place) with its dash pattern where that gives the
// picture cairo would: an image target without device scale, a solid source composited over,
// anti-aliased, a transform that only scales, alike both ways, straight open subpaths, a round join
// (or dashes of no length, which never run over a vertex), and enough dashes to be worth it.
// Returns false, having drawn nothing, otherwise.
bool dashes(cairo_t* cr);

// The fewest times the pattern runs along the path for dashes() to take it: fewer dashes cairo
// strokes soon enough.
constexpr double fewestPeriods = 1024;

// The stroke of cairo's current path by bands (the path cleared once drawn) or, where
// `rasteriseDashes`, by dashes; false, having drawn nothing, where neither takes it.
bool stroke(cairo_t* cr, bool turning, bool rasteriseDashes);

}  // namespace lumetrax::StrokeRaster

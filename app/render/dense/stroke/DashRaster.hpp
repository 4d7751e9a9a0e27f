// DashRaster: strokes a dashed path on a bitmap by rasterising its dashes here. cairo strokes each
// dash of a dashed path as a polygon of its own and scan-converts them all as one, at several
// microseconds a dash; a line through rows in random order holds hundreds of thousands of dashes
// (5,000 such rows dotted took 4 to 8 s at 300 dpi). Here every dash is a convex shape (the
// stretch of its segment widened by half the line width, with its caps, and a round join where
// it runs on over a vertex), whose samples, 8 × 8 a pixel, are set in a mask one band of pixel
// rows at a time; each pixel's count is its coverage, and the mask is composited once in the
// source. Dashes that overlap are then their union, as the one polygon cairo fills is, and the
// picture differs from cairo's only by where samples fall within a pixel.
#pragma once

#include <cairo.h>

namespace lumetrax::DashRaster {

// Strokes cairo's current path (leaving it in place) with its dash pattern where that gives the
// picture cairo would: an image target without device scale, a solid source composited over,
// anti-aliased, a transform that only scales, alike both ways, straight open subpaths, a round join
// (or dashes of no length, which never run over a vertex), and enough dashes to be worth it.
// Returns false, having drawn nothing, otherwise.
bool stroke(cairo_t* cr);

// The fewest times the pattern runs along the path for stroke() to take it: fewer dashes cairo
// strokes soon enough.
constexpr double fewestPeriods = 1024;

}  // namespace lumetrax::DashRaster

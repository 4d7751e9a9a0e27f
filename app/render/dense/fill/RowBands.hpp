// RowBands: fills or strokes cairo's current path on an image surface in bands of whole pixel
// rows, side by side on a few threads. cairo scan-converts a path on the one thread that draws it;
// the long outline of dense data (a radar polygon of 10^6 axes thinned to thousands of corners
// crossing one another) then takes longer than everything else on the page. Each band is a
// surface of its own over the target's rows, given the same path in the same device coordinates
// moved by whole rows, the same state and the target's clip: its pixels are those the whole
// path gives there.
#pragma once

#include <cairo.h>

namespace lumetrax::RowBands {

// Fills the current path by the fill rule in force, or strokes it with the line in force, in the
// source in force, leaving the path in place, when that can be split: the target an image of
// whole device pixels (no device scale or offset) drawn to directly (no group), a solid
// source, the OVER operator, a clip of whole-pixel rectangles, and rows enough to be worth the
// threads. Returns false, having drawn nothing, otherwise.
bool fill(cairo_t* cr);
bool stroke(cairo_t* cr);

}  // namespace lumetrax::RowBands

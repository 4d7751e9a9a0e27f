// MarkStamps: the bitmap side of the mark road. One mark painted at many points of a cairo image
// surface by rasterising it once per sub-pixel offset into a premultiplied stamp and compositing
// the stamps in order: cairo's pixels within its antialiasing (a stamp sits within 1/32 pixel).
#pragma once

#include <cairo.h>

#include <memory>
#include <span>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/Path.hpp"

namespace lumetrax::MarkStamps {

// Which pixels of a target the clip lets through whole.
struct ClipMask;

// What one call leaves the next on the same context: the stamps of its mark (made again only
// when the mark, its paint, the transform or the line differ), and the pixel counts of the
// thinning, so that a plot drawing a set of marks per category rasterises each stamp once and
// clears no page-sized buffer per set.
struct Kept;
struct KeptDeleter {
    void operator()(Kept* kept) const;
};
using KeptStamps = std::unique_ptr<Kept, KeptDeleter>;

// How each mark is painted: filled (by the even-odd rule or winding) and/or stroked with the
// line width, dash, cap, join and miter limit current in the cairo context. Colours are cairo
// source components in 0…1, straight (not premultiplied).
struct Paint {
    bool fill = false;
    bool evenOdd = false;
    bool stroke = false;
    double fillRGBA[4] = {0, 0, 0, 1};
    double strokeRGBA[4] = {0, 0, 0, 1};
};

// One mark (about (0, 0)) and the points it is painted at. On a screen, thinPerPixel: those that
// later ones of the mark on their pixels hide (to half a level of 255) are left out.
struct Marks {
    Path mark;
    std::span<const Point> at;
    bool thinPerPixel = false;
};

// Paints each mark of `sets` at its points in turn through the context's transform, clip and
// target; false, drawing nothing, where stamps cannot stand in for cairo (for any mark, where
// `everyMarkStamped`, else for the target) or would not pay. A mark not stamped, and marks the
// clip cuts, are drawn by cairo. The clip read is kept in `remembered` (null it on changes).
// A call of one set given `kept` takes its stamps from there and leaves them there.
bool paint(cairo_t* cr, std::span<const Marks> sets, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered = nullptr, bool everyMarkStamped = false,
           KeptStamps* kept = nullptr);

}  // namespace lumetrax::MarkStamps

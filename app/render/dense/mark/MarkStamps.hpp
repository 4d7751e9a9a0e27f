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

// How each mark is painted: filled (by the even-odd rule or winding) and/or stroked with the
// line width, dash, cap, join and miter limit current in the cairo context. Colours are cairo
// source components in 0…1, straight (not premultiplied).
struct Paint {
    bool fill = false;
    bool evenOdd = false;
    bool stroke = false;
    double fillRGBA[4] = {0, 0, 0, 1};
    double strokeRGBA[4] = {0, 0, 0, 1};
    // On a screen: marks that later ones on their pixels hide (to half a level of 255) are left out.
    bool thinPerPixel = false;
};

// Paints `mark` (about (0, 0)) at each of `at` in turn through the context's transform, clip and
// target; false, drawing nothing, where stamps cannot stand in for cairo or would not pay. Marks
// the clip cuts are drawn by cairo. The clip read is kept in `remembered` (null it on changes).
bool paint(cairo_t* cr, const Path& mark, std::span<const Point> at, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered = nullptr);

// One mark and the points it is painted at, in a batch of several marks painted alike.
struct Marks {
    Path mark;
    std::span<const Point> at;
    // As Paint::thinPerPixel, for this mark's points among themselves.
    bool thinPerPixel = false;
};

// Paints each mark of `sets` at its points in turn, as paint() would (not reading thinPerPixel).
bool paint(cairo_t* cr, std::span<const Marks> sets, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered = nullptr);

}  // namespace lumetrax::MarkStamps

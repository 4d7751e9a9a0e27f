// MarkStamps: one mark (a marker outline) painted at many points of a cairo image surface by
// rasterising it once per sub-pixel offset into a small premultiplied stamp and compositing the
// stamps in the points' order, instead of filling and stroking one path per point. The pixels
// match cairo's own within its antialiasing: a stamp sits at most 1/32 pixel from the exact
// position, and compositing a stamp of fill-then-stroke equals filling and then stroking.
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
    // On a screen: of the marks whose origins fall on one device pixel only the last few are
    // stamped, as many as it takes to hide what lies under them: the last alone when the paint
    // is opaque, more when it lets the marks below show through (1 − alpha of them each). They
    // lie within a pixel of the others, so the picture differs from stamping all of them only by
    // anti-aliasing at the edges. Marks whose outline shows apart from their inside (hollow
    // marks, white inside a ring; lines alone) do not cover one another so within a pixel: of
    // them, those under marks drawn later that let less than half a level of 255 through are
    // left out instead, which leaves every pixel within half a level of stamping them all.
    bool thinPerPixel = false;
};

// Paints `mark` (an outline around (0, 0) in user units) translated to each point of `at` in
// turn, each mark whole (fill, then stroke) before the next, through the context's transform,
// clip and target. Returns false, having drawn nothing, where stamping cannot stand in for cairo
// or would not pay: a target that is not an ARGB32 image surface, an operator other than OVER,
// very large marks, points that are not finite, or few points. Marks that the clip cuts are
// drawn by cairo itself, in their turn. The context's path must be empty; it is left empty.
//
// Reading the clip costs a pass over every pixel it spans, as much as stamping a few hundred
// small marks: where `remembered` is given, the clip read for an earlier call is used again if
// it was read for the same target, and what is read is left there. The caller forgets it (sets
// it to null) whenever the clip may have changed.
bool paint(cairo_t* cr, const Path& mark, std::span<const Point> at, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered = nullptr);

// One mark and the points it is painted at, in a batch of several marks painted alike.
struct Marks {
    Path mark;
    std::span<const Point> at;
    // As Paint::thinPerPixel, for this mark's points among themselves.
    bool thinPerPixel = false;
};

// Paints each mark of `sets` at its points in turn, as paint() would one after the other, with
// the stamps of all of them made beforehand on several threads where there are many. A mark too
// large to stamp is drawn by cairo, in its turn. Returns false, having drawn nothing, where
// paint() would for every one together (the target, the operator, points that are not finite,
// fewer points in all than repay stamping); Paint::thinPerPixel is not read.
bool paint(cairo_t* cr, std::span<const Marks> sets, const Paint& paint,
           std::shared_ptr<const ClipMask>* remembered = nullptr);

}  // namespace lumetrax::MarkStamps

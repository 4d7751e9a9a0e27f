// RetracedSegments: leaves out of a stroked path the segments that repeat, at the output's
// resolution, a segment the same path holds before them. Data that go over the same place many
// times (repeated identical scans, a periodic signal sampled in phase, a calibration cycle, data
// pasted twice) make a path that strokes each of its segments again and again. cairo unions the
// polygon of one stroke, so a repeated segment adds nothing to the picture, yet its scan
// conversion (and every reduction before it) pays for each copy: a pass adds to the picture only
// the segments that no pass before it drew.
//
// Segments are compared by their end points rounded to a sixteenth of a device pixel, either
// way round (a dashed line's only the same way, as its dashes start from its first point); the
// first of each is kept, in path order. Where a polyline loses a segment, the stretch before it
// ends there: with round caps and joins the stroke is the union of its segments' own rounded
// strokes and stays the same; with other caps it differs only at such ends, within the line's
// width, which anti-aliasing blurs. Nothing is moved or simplified.
#pragma once

#include <cstdint>
#include <vector>

#include "app/render/dense/stroke/StrokeCover.hpp"

namespace lumetrax::RetracedSegments {

// The segments met so far on a grid of `cellsPerUnit` device pixels per unit, by their rounded
// end points. It stops recording new ones past about a million (a path of that many distinct
// segments repeats little); those met before it stopped are still known.
class Seen {
public:
    explicit Seen(double cellsPerUnit, bool directed = false);

    // Whether a → b repeats a segment met before; recorded otherwise. A segment whose ends round
    // to one point, or lie too far off to be rounded, never repeats (nor is recorded).
    bool repeats(Point a, Point b);

private:
    struct Slot {
        std::uint64_t a, b;
    };
    bool place(std::vector<Slot>& table, std::uint64_t a, std::uint64_t b) const;

    double scale_;
    bool directed_;
    std::vector<Slot> slots_;
    std::size_t count_ = 0;
};

// `lines` stroked on a grid of `cellsPerUnit` device pixels per unit (a bitmap) without the
// segments that repeat one kept before them, into `out`. With `dashed`, only paths of single
// segments are reduced (a polyline's later dashes would move), and a segment repeats another only
// run the same way. Returns false, leaving `out` as it was, when the path has too few segments to
// pay or too few of them repeat; the path is then drawn as it is.
bool reduce(const StrokeCover::Polylines& lines, double cellsPerUnit, bool dashed, StrokeCover::Polylines& out);

// StrokeCover::addReduced of `lines` without their repeated segments: returns false, having drawn
// and added nothing, where neither leaves anything out.
bool addReduced(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen,
                const Color& color, double cellsPerUnit, const Rect& window);
// addReduced, or else every subpath as it is.
void add(DrawingContext& ctx, const StrokeCover::Polylines& lines, const StrokeCover::Pen& pen, const Color& color,
         double cellsPerUnit, const Rect& window);

}  // namespace lumetrax::RetracedSegments

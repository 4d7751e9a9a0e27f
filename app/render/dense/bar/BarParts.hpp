// The parts of the bar's road (BarRoad), and BarRaster for the cairo context:
// - BarCover: how much of each bar of a dense plot of equally wide bars a screen needs to draw.
//   Where enough later bars cover each half of a bar's height that under half a level of 255 shows
//   through their fills, nothing of it to their right is seen: it is drawn only up to there, or
//   left out when that leaves under a quarter of a device pixel.
// - PrinterBars: dense bars as a vector export writes them, a few fills of many rectangles. What
//   shows along the middle of each 1/1200-inch column (the last outline reaching there, seen through
//   the fills drawn over it since, or the fills alone) is written as runs: the outline's colour,
//   then the fill once over each stretch under at least one layer, again over those under two, and
//   so on. Columns start at the bars' vertical edges where these are at least a column apart.
// - BarRaster: very many bars, each filled and outlined, composited into an image from what each
//   covers of each pixel, last bar first, a pixel nothing shows through any more passed over for
//   good: stacked bars cost what they show. Equals painting them in turn up to rounding.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Color.hpp"
#include "app/render/base/Geometry.hpp"

namespace lumetrax {

// Items 0 … n − 1 sorted stably into buckets, bucket b's in order[start[b]] up to order[start[b + 1]]:
// bucketsOf(i, put) calls put(b) for every bucket b item i goes into.
template <class Order, class BucketsOf>
void bucketed(std::size_t n, std::size_t buckets, const BucketsOf& bucketsOf, std::vector<std::uint32_t>& start,
              Order& order) {
    start.assign(buckets + 1, 0);
    for (std::size_t i = 0; i < n; ++i) bucketsOf(i, [&](std::size_t b) { ++start[b + 1]; });
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    order.resize(start[buckets]);
    std::vector<std::uint32_t> at(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
        bucketsOf(i, [&](std::size_t b) { order[at[b]++] = static_cast<std::uint32_t>(i); });
}

namespace BarCover {

inline constexpr std::size_t fewestBars = 2000;

// A bar's index and what of it is drawn (the bar, or its left, upper or lower part).
struct Shown {
    std::size_t index = 0;
    Rect rect;
};

// The bars to draw, in order. Bars not ordered by their left edges lose only what later bars at
// the same place cover. None for bars not equally wide, few bars, or nothing taken out.
std::optional<std::vector<Shown>> shown(std::span<const Rect> bars, double perUnit, double fillAlpha, double lineWidth);

}  // namespace BarCover

namespace PrinterBars {

struct Paint {
    Color color;
    std::vector<Rect> rects;
};

// The paints, in order, that show the bars the same on `columnsPerUnit` columns per unit. None
// where the bars are not denser than the grid or take twice as many rectangles as bars, the stroke
// is not opaque, the fill so clear that very many layers differ, or a bar is not finite.
std::optional<std::vector<Paint>> flatten(std::span<const Rect> bars, const Color& fill, const Color& stroke,
                                          double lineWidth, double columnsPerUnit, const Rect& window);

}  // namespace PrinterBars

namespace BarRaster {

// Paints `bars` as filling each in `fill` and stroking it in `stroke`, `lineWidth` wide, in cairo
// would. False, having drawn nothing, where this cannot stand in for cairo (no ARGB32 image, not
// OVER, a turning transform, a dash, joins not mitred, antialiasing not the default, bars not finite).
bool paint(cairo_t* cr, std::span<const Rect> bars, const Color& fill, const Color& stroke, double lineWidth);

}  // namespace BarRaster

}  // namespace lumetrax

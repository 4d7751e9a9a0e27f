// BarCover: how much of each bar of a dense column plot a screen needs to draw. The bars of one
// plot are equally wide and, for data with rising X, stand left to right in drawing order: each
// later bar lies over the right-hand part of the earlier ones it overlaps. Where enough later
// bars cover each half of a bar's height, so many that what shows through their fills is under
// half a level of 255, nothing of it to the right can be seen: it is drawn only up to there, or
// left out when that leaves less than a quarter of a device pixel, where the later bars' own
// edges stand.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/base/Geometry.hpp"

namespace lumetrax::BarCover {

// Fewer bars of a plot than this are drawn as they are, on a bitmap as in an export.
inline constexpr std::size_t fewestBars = 2000;

// A bar to draw: its index among the bars and the rectangle drawn in its place (the bar, or its
// left, upper or lower part).
struct Shown {
    std::size_t index = 0;
    Rect rect;
};

// For bars in drawing order, drawn at `perUnit` device pixels per unit, filled with alpha
// `fillAlpha` and outlined `lineWidth` wide: the bars to draw, in order; the others are left out.
// Bars not ordered by their left edges lose only what later bars at the very same place cover,
// cut from below or from above.
// None (draw every bar as it is) for bars that are not equally wide, for few bars, and when
// nothing would be taken out.
std::optional<std::vector<Shown>> shown(std::span<const Rect> bars, double perUnit, double fillAlpha,
                                        double lineWidth);

}  // namespace lumetrax::BarCover

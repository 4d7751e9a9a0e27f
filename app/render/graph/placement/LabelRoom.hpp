// LabelRoom: the rules every kind of page sets its texts by where room is short, so that an
// ordinary graph, a pie, polar, radar or ternary chart and a 3D box read alike in a small graph,
// an inset or a panel: a text is set smaller down to a floor (three quarters of the graph's
// text), broken onto a few lines, and only then shortened with an ellipsis; a title that would
// show nothing of itself is left out; texts take no more than about half of a graph's height or
// width, the chart or plot keeping the rest. The setting itself is TextLines'.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <vector>

#include "app/render/text/TextLines.hpp"

namespace lumetrax::LabelRoom {

// Labels and titles set smaller for want of room go down to this share of the graph's text.
inline constexpr double floorShare = 0.75;
// Of a graph's height and width, labels, titles and margins take no more than about this share
// where they can help it; the plot or chart keeps at least the rest.
inline constexpr double labelShare = 0.55;
// Titles go onto at most this many lines before they are shortened, names onto this many.
inline constexpr int mostTitleLines = 2;
inline constexpr int mostNameLines = 3;
// A plot or chart keeps at least this share of its graph's height and width (of a round chart,
// of the graph's smaller side). Where even the floor leaves it less (a graph of a few centimetres
// at a large text size), every text of the page is set smaller together, down to leastShare of
// its size and no further.
inline constexpr double leastPlotShare = 0.4;
inline constexpr double leastShare = 0.4;

// The least size any text of a page, panel or inset is drawn at, from the page's own text: 5
// points, or three quarters of the page's text where that is smaller, and never under 4 points.
// Below it a text is left out, not set smaller.
inline double textFloor(double pageFontSize) {
    return std::max(4.0, std::min(5.0, 0.75 * pageFontSize));
}

// The floor of a graph's labels: floorShare of its text on a page or panel; an inset's text,
// already three quarters of its host's, is not set smaller than its tick labels are.
inline double floorSize(double fontSize, double tickSize, int depth) {
    return depth == 0 ? floorShare * fontSize : tickSize;
}

// A text shortened with an ellipsis still reads as itself while it keeps this many of its
// characters (all of a shorter one): a legend entry cut to fewer is no whole entry, a title cut to
// fewer is left out.
inline constexpr std::size_t fewestShown = 4;

// Whether lines set from `whole` show enough of it (fewestShown characters besides an ellipsis).
bool showsEnough(const std::vector<MeasuredText>& lines, const StyledText& whole);

// A title (or a name that may break at its words) set within `length` and no higher than
// `height`: TextLines::fitted on at most `lines` lines, smaller down to `floorSize`; smaller or on
// fewer lines where those are too high; none where not even one line at the floor is that low or
// too little of the text would show. `pieces` keeps the text's pieces between calls.
std::vector<MeasuredText> fitted(const MeasuredText& text, double length, double floorSize, int lines,
                                 const TextService& service, double height = INFINITY,
                                 std::optional<TextLines::Pieces>* pieces = nullptr);

// A text that must show whole or not at all (a number): as it is when it fits within `length`,
// smaller down to `floorSize` where that makes it fit, else none.
std::optional<MeasuredText> whole(const MeasuredText& text, double length, double floorSize);

// The size of the text's first run, the size it was made in (`otherwise` without one).
double madeSize(const MeasuredText& text, double otherwise);

}  // namespace lumetrax::LabelRoom

// TextPlacer: the one placement of a page's texts, the same for an ordinary graph, a pie, polar,
// radar or ternary chart, a 3D box, an inset and a figure's panel. A drawer says what it must
// show (its chart's shape and the least room it needs, its labels as the boxes it would set them
// in, its legend's entries) and the placer chooses: how names too long for their room are
// shortened so that no two read alike, which labels are left out so that none meets another or
// crosses its frame, and where a chart's legend stands so that it covers neither the chart nor
// its labels. The sizes of each role across a page or figure are PlotRenderer::textSizes and
// PlotRenderer::roleSizes; a drawer reports its labels' sizes there and sets them no larger.
//
// How a special page's drawer (polar, ternary, radar, pie, 3D) uses it:
//   1. Its legend entries: `distinctNames` sets the names within the width the legend may give
//      them; where it returns none, the drawer shows fewer entries (or none) rather than names
//      that read alike.
//   2. Its chart and legend: `chartBeside` takes the drawer's area, the chart's shape, the
//      legend's size as measured for that area and the room the chart's own labels need round
//      it, and returns the chart's rectangle with the legend's box beside it (right) or below it,
//      whichever leaves the chart larger; without a legend box the legend is left out (or the
//      drawer measures it smaller and asks again). The legend never lies over the chart or its
//      labels, as a corner of the plot rectangle would put it.
//   3. Its labels (ticks, angles, corners): the drawer sets each where it belongs, then
//      `shownLabels` with their boxes and the frame they must stay in (the page, panel or inset)
//      tells which to draw: labels that cross the frame are left out, then every second one
//      (every third …) until none meets another.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/base/StyledText.hpp"
#include "app/render/text/TextLines.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax::TextPlacer {

// Whether two boxes come within `clearance` of each other (touching with none counts as apart).
bool meet(const Rect& a, const Rect& b, double clearance = 0);
// Whether the box lies within the frame (to a hundredth of a point).
bool within(const Rect& box, const Rect& frame);

// ---- Names ----

// The bytes all the names share at their beginning, up to the last word boundary (a space, a
// dash or a punctuation mark after which the names go on differently; in Chinese and Japanese a
// place beside one of their marks, else between two characters); a name that is wholly the
// beginning of another shares less than all of itself. 0 for fewer than two.
std::size_t sharedBeginning(std::span<const std::string> names);

// The text without its first `shared` bytes and the blanks after them, an ellipsis in the text's
// first font and colour in their place: "…Northeast".
StyledText withoutBeginning(const StyledText& text, std::size_t shared);

// The names set within `width` each, none two reading alike: a name that fits stays whole; a
// name too wide loses its end as TextLines::shortened cuts it; where that leaves it reading like
// another (the same, or the beginning of another as drawn), it drops instead the beginning it
// shares with the name most like it, an ellipsis in its place ("…Northeast"), and loses its end
// only if that is still too wide; a part of its own too short to read alone keeps as much of
// the beginning as leaves it room ("Samp…A"). The names of one legend are cut evenly: one that
// fits whole, or is cut at its end only, drops the beginning the names set apart drop where it
// shares it ("…May" beside "…February", not "Sea temperature, May"). Each shortened name keeps
// LabelRoom::fewestShown characters. None where they cannot be set so (the caller shows fewer names, or none).
// `others` are the other texts of the names' frame (its axis titles as set, line by line): a
// shortened name that would read as the beginning of one of them drops the beginning it shares
// with it in the same way.
std::optional<std::vector<MeasuredText>> distinctNames(std::span<const StyledText> names, double width,
                                                       const TextService& service,
                                                       std::span<const std::string> others = {});

// ---- A chart and its legend ----

// The shape a chart takes in its rectangle: a plot rectangle fills it, a round chart (pie, polar,
// radar) takes a square, a ternary chart an equilateral triangle (its height √3/2 of its side).
enum class ChartShape { rectangle, round, triangle };

enum class LegendSide { none, right, below };

struct ChartPlace {
    Rect chart;         // the chart's own rectangle (its labels round it, within `labels`)
    LegendSide side = LegendSide::none;
    Rect legend;        // the legend's box; empty without one
};

// The chart and a legend of `legend`'s size in `area`. `labels` is the room the chart's labels
// take outside the chart on each side (left, top, right, bottom, in that order as a Rect's x, y,
// width, height); `gap` the space between the labels and the legend. The legend goes right of
// the chart or below it, whichever leaves the chart the larger side; where neither leaves the
// chart at least `leastShare` of the side it has without a legend, the legend is left out. The
// chart is centred in what the legend leaves it, the legend centred along that side.
ChartPlace chartBeside(const Rect& area, ChartShape shape, Size legend, const Rect& labels, double gap,
                       double leastShare);

// ---- A text set in a corner ----

// The corners of a frame a text may be set in (a legend placed by hand).
enum class Corner { topLeft, topRight, bottomLeft, bottomRight };

// The rooms a text set in `corner` of `frame` may take clear of `obstacles` (insets, other texts;
// each kept `clearance` off). Each room keeps an edge of the corner: the first stands at the
// corner itself, the others beside an obstacle along one of its edges (right of an inset in the
// top left corner, keeping the top edge; below it, keeping the left edge). For each such place
// the rooms are the largest rectangles that reach from it into the frame, away from the corner,
// without meeting an obstacle: one per width where an obstacle stops it, each as high as that
// width allows. The text takes the room that shows most of it, set at that room's corner.
struct CornerRoom {
    Rect room;
    bool atCorner = true;  // whether it starts at the frame's corner
};
std::vector<CornerRoom> cornerRooms(const Rect& frame, Corner corner, std::span<const Rect> obstacles,
                                    double clearance);
// A box of `size` at the corner of `room` that `corner` names.
Rect atCorner(const Rect& room, Corner corner, Size size);

// ---- Labels ----

// Which of the labels to draw (boxes[i] is label i's box; none: not drawn anyway): those that
// cross `frame` are left out, then the others are thinned to every second, third … one, starting
// with the first, until no two drawn ones come within `clearance`.
std::vector<bool> shownLabels(std::span<const std::optional<Rect>> boxes, const Rect& frame, double clearance);

}  // namespace lumetrax::TextPlacer

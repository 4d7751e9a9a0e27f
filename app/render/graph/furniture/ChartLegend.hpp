// The legend of a round or triangular chart (polar, ternary), whose labels stand outside its
// shape, so that no corner of its area need be free. It takes a corner of the area, as an
// ordinary graph's legend does, where there it meets neither the chart nor the chart's labels;
// otherwise the area is split: the legend gets a part of its own beside the chart or below it,
// whichever leaves the chart larger, and the chart is laid out again in the rest. A legend is
// set smaller, in columns or with names shortened within its part; where the chart would keep
// less than its least size it takes a smaller part (names shorter, fewer entries), and it is left
// out only where not one entry fits in a part that leaves the chart its least size. In a figure its entries are set no
// larger than `largest`, the one legend size of the figure's panels, measured from the page's own
// font as an ordinary graph's legend is: the size it takes does not follow the cap further down.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax::ChartLegend {

// Where the legend would stand at a corner of the area, as drawLegend places it (scored against
// the curves and the labels); none for a legend placed by hand, or one no entry of which fits.
std::optional<Rect> cornerBox(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area,
                              const Font& font, double largest, std::span<const PlotRenderer::CurvePoints> curves,
                              std::span<const Rect> labels);

// The area shared between the chart and its legend.
struct Split {
    Rect chart;
    std::optional<Rect> legend;  // its part; none: the legend is left out
    // What the legend was measured in: the width its rows flow within, and its room.
    double flow = 0;
    PlotRenderer::LegendRoom room;
    // The size its entries are held to: the figure's legend size, or less where the legend was
    // set smaller to leave the chart its least side.
    double most = INFINITY;
};

// The split that leaves the chart the largest, as the text placer sets a chart of the shape with
// its labels (`labels`: the room they take outside it on each side, as TextPlacer::chartBeside
// takes it) and a legend measured for a part beside or below it. `chart` is then the chart's
// part with its labels' room. Where the chart's side would be less than `leastSide`, smaller parts
// are tried, each leaving the chart at least `leastSideSmaller` too (a chart on a small page keeps
// its room before a legend shortened for it); where none does, the legend takes the whole part
// that leaves the chart that side, with fewer entries and shorter names, set smaller down to its
// floor only where that shows none. The legend is left out only where not one entry fits so.
Split split(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area, const Font& font,
            double largest, double gap, TextPlacer::ChartShape shape, const Rect& labels, double leastSide,
            double leastSideSmaller);

// The size the legend's entries are set in where it stands: in the split's part, or without a
// split at a corner of the area; INFINITY where no entry is shown.
double entrySize(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const std::optional<Split>& split,
                 const Rect& area, const Font& font, double largest);

// Draws the legend centred in the split's part, as it was measured; returns its box.
Rect draw(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Split& split, const Font& font,
          double largest, DrawingContext& ctx);

// Draws the legend at the corner of the area drawLegend chooses, clear of the curves and the
// labels as far as it can be (`pageWidth`: how far a legend placed by hand may reach); returns its
// box, empty where no entry fits.
Rect drawAtCorner(const PlotRenderer& renderer, const std::vector<PlotSpec>& plots, const Rect& area, const Font& font,
                  double largest, DrawingContext& ctx, std::span<const PlotRenderer::CurvePoints> curves,
                  std::span<const Rect> labels, double gap, double pageWidth);

// Whether the box meets the triangle (its edges or inside) or the circle.
bool meetsTriangle(const Rect& box, Point a, Point b, Point c);
bool meetsCircle(const Rect& box, Point centre, double radius);

}  // namespace lumetrax::ChartLegend

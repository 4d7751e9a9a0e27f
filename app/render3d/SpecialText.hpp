// The texts of the pie, polar, radar and ternary charts: label markup made into styled text,
// measured by the renderer's text service and placed by an anchor point and two fractions of its
// own size, and the dark grey their ring, radius and percentage labels share.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"

namespace lumetrax::SpecialText {

// A grey of white level one third.
inline constexpr Color darkGray{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0};

// The text measured in the renderer's text service.
Size measure(const PlotRenderer& renderer, std::string_view markup, const Font& font);

// Draws the text in its own saved state so that the point at fractions (ax, ay) of its box lies on
// the anchor: ax 0 puts its left edge there, 1 its right edge; ay 0 its top edge, 1 its bottom.
void draw(const PlotRenderer& renderer, std::string_view markup, const Font& font, const Color& color, Point anchor,
          double ax, double ay, DrawingContext& ctx);

// The box the text takes where draw places it.
Rect box(const PlotRenderer& renderer, std::string_view markup, const Font& font, Point anchor, double ax, double ay);

// The smallest size the chart's labels are set in for want of room (LabelRoom::floorSize), from
// the page's tick font, 0.92 of the graph's text.
double floorSize(const PlotRenderer& renderer, const Font& tickFont);

// The rows of a chart's own legend column (a pie's names and shares, a radar's plots) laid out in
// their room: at the font's size where they fit; else smaller, down to the floor; then, at that
// size, each row too wide shortened before its last `kept(k)` bytes (a share is never cut), and
// the rows too many for the height left out after the first, a last line counting them. A row
// shows whole when something of its name is left beside the ellipsis; where not one row would,
// there is no legend (no rows). `room` holds the column: its width takes the rows' text and
// `fixed` sizes of the font beside it (sample, gaps), its height the rows at `lineHeight` sizes
// each after a lead of `lead` sizes. A figure sets its panels' legends no larger than
// `largestSize`: the rows then take that size where theirs would be larger, the floor staying
// that of the font's own size, and as many rows show as the height holds at it.
struct LegendRows {
    Font font;
    std::vector<MeasuredText> rows;
    std::optional<MeasuredText> more;
    double textWidth = 0;  // the widest row's, or the count's

    std::size_t shown() const { return rows.size(); }
    std::size_t lines() const { return rows.size() + (more ? 1 : 0); }
};
LegendRows legendRows(const PlotRenderer& renderer, std::span<const std::string> rows,
                      const std::function<std::size_t(std::size_t)>& kept, const Font& font, Size room, double fixed,
                      double lineHeight, double lead, double largestSize = INFINITY);

// A font of the same family and traits at another size.
inline Font resized(Font font, double size) {
    font.size = size;
    return font;
}

}  // namespace lumetrax::SpecialText

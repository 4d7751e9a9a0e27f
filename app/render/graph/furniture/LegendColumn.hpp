// The rows of a chart's own legend column (a pie's names and shares, a radar's plots), set in the
// room beside or below the chart.
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"

namespace lumetrax::LegendColumn {

// The rows of a chart's own legend column (a pie's names and shares, a radar's plots) laid out in
// their room: at the font's size where they fit; else smaller, down to the floor; then, at that
// size, each row too wide shortened before its last `kept(k)` bytes (a share is never cut), and
// the rows too many for the height left out after the first, a last line counting them. A row
// shows whole when something of its name is left beside the ellipsis; where not one row would,
// there is no legend (no rows). `room` holds the column: its width takes the rows' text and
// `fixed` sizes of the font beside it (sample, gaps), its height the rows at `lineHeight` sizes
// each after a lead of `lead` sizes. A figure sets its panels' legends no larger than
// `largestSize`: the rows then take that size where theirs would be larger, the floor staying
// that of the font's own size, and as many rows show as the height holds at it. Rows held at
// `leastSize` or more (a figure's one legend size) are shortened or fewer rather than smaller.
struct Rows {
    Font font;
    std::vector<MeasuredText> rows;
    std::optional<MeasuredText> more;
    double textWidth = 0;  // the widest row's, or the count's

    std::size_t shown() const { return rows.size(); }
    std::size_t lines() const { return rows.size() + (more ? 1 : 0); }
};
Rows laidOut(const PlotRenderer& renderer, std::span<const std::string> rows,
             const std::function<std::size_t(std::size_t)>& kept, const Font& font, Size room, double fixed,
             double lineHeight, double lead, double largestSize = INFINITY, double leastSize = 0);

}  // namespace lumetrax::LegendColumn

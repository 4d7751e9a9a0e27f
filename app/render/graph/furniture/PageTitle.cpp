// The page title: centred over the plot rectangle as far as the page allows, one margin below the
// page's top edge, on the lines the layout set it on, with a hit rectangle 3 points larger than
// the text on every side.
#include <algorithm>

#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

void PlotRenderer::drawPageTitle(Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    if (!l.title) return;
    const std::vector<Layout::Text> lines = l.titleLines ? *l.titleLines : std::vector<Layout::Text>{*l.title};
    const Size block = TextLines::blockSize(lines);
    // Centred over the plot as far as the page allows, and right of a panel's letter.
    const double W = pass.size.width, m = l.margin;
    double left = m;
    if (l.clearTop > 0 && keepClear) left = std::max(left, keepClear->maxX() + l.gap);
    const double x = std::clamp(l.plot.midX() - block.width / 2, left, std::max(left, W - m - block.width));
    double y = m;
    for (const Layout::Text& line : lines) {
        ctx.drawText(line.text, {x + (block.width - line.size.width) / 2, y});
        y += line.size.height;
    }
    pass.hitMap.title = Rect{x, m, block.width, block.height}.insetBy(-3, -3);
}

}  // namespace lumetrax

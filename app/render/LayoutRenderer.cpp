// The layout page: white first, then each panel's graph in its grid cell or free frame, later
// free items over earlier ones.
#include "app/render/LayoutRenderer.hpp"

#include <algorithm>

#include "app/render/HitMap.hpp"
#include "app/render/PlotRenderer.hpp"

namespace lumetrax {

// Takes the gaps between columns off the page width and shares the rest equally, and likewise for
// rows: 640 points, 3 columns and a spacing of 20 give (640 - 40) / 3 = 200, with cells starting
// at 0, 220 and 440.
std::vector<Rect> LayoutRenderer::cellRects(Size size) const {
    std::vector<Rect> cells;
    const std::int64_t r = layout.rows;
    const std::int64_t c = layout.columns;
    if (r <= 0 || c <= 0) return cells;
    // A negative spacing counts as none; a spacing that is not a number too.
    const double s = (layout.spacingCM > 0 ? layout.spacingCM : 0.0) * Graph::pointsPerCentimetre;
    // The floor of 10 wins over fitting the page: 4 columns with a spacing of 30 on 100 points
    // would get 2.5 each, so they become 10 and the last one starts at 120, past the edge.
    const double w = std::max((size.width - s * static_cast<double>(c - 1)) / static_cast<double>(c), 10.0);
    const double h = std::max((size.height - s * static_cast<double>(r - 1)) / static_cast<double>(r), 10.0);
    cells.reserve(static_cast<std::size_t>(r * c));
    for (std::int64_t i = 0; i < r; ++i)
        for (std::int64_t j = 0; j < c; ++j)
            cells.push_back({static_cast<double>(j) * (w + s), static_cast<double>(i) * (h + s), w, h});
    return cells;
}

// Keeps one rectangle per item, in order, because renderFreeform pairs the two lists by index.
std::vector<Rect> LayoutRenderer::itemRects() const {
    std::vector<Rect> rects;
    if (!layout.items) return rects;
    constexpr double k = Graph::pointsPerCentimetre;
    rects.reserve(layout.items->size());
    for (const LayoutItem& item : *layout.items)
        rects.push_back({item.x * k, item.y * k, item.width * k, item.height * k});
    return rects;
}

// The pointer leads into project.graphs, so it holds only while that list is unchanged.
const Graph* LayoutRenderer::graphNamed(const Uuid& id) const {
    const auto index = project.graphIndex(id);
    return index ? &project.graphs[*index] : nullptr;
}

void LayoutRenderer::drawPanel(const Graph& graph, const Rect& frame, DrawingContext& ctx) const {
    ctx.saveGState();
    // Moving the origin first lets the clip and the graph both start at (0, 0); the restore undoes
    // both before the next panel.
    ctx.translateBy(frame.x, frame.y);
    ctx.clip({0, 0, frame.width, frame.height});
    PlotRenderer(graph, project, 0).render(ctx, {frame.width, frame.height});
    ctx.restoreGState();
}

std::vector<Rect> LayoutRenderer::render(DrawingContext& ctx, Size size) const {
    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, size.width, size.height});
    if (layout.isFreeform()) return renderFreeform(ctx, size);

    std::vector<Rect> cells = cellRects(size);
    // Panels pair with cells by index; those beyond the grid are not drawn.
    for (std::size_t i = 0; i < cells.size() && i < layout.panels.size(); ++i) {
        if (!layout.panels[i]) continue;
        // A deleted graph leaves its cell blank.
        if (const Graph* graph = graphNamed(*layout.panels[i])) drawPanel(*graph, cells[i], ctx);
    }
    return cells;
}

std::vector<Rect> LayoutRenderer::renderFreeform(DrawingContext& ctx, Size) const {
    std::vector<Rect> rects = itemRects();
    if (!layout.items) return rects;
    for (std::size_t n = 0; n < rects.size(); ++n) {
        const Graph* graph = graphNamed((*layout.items)[n].graphID);
        if (!graph) continue;
        Rect frame = rects[n];
        // Only this copy is raised: an item 4 points high is drawn in 10 but returned as 4.
        frame.height = std::max(frame.height, 10.0);
        drawPanel(*graph, frame, ctx);
    }
    return rects;
}

}  // namespace lumetrax

// Inset graphs: other graphs of the project drawn, each by a nested renderer one level deeper,
// into a part of the host's plot rectangle at three quarters of the host's font size and without
// their titles. Only a top-level page draws insets, so nesting cannot recurse.
#include <algorithm>

#include "app/render/graph/HitMap.hpp"
#include "app/render/graph/PageBounds.hpp"
#include "app/render/graph/PlotRenderer.hpp"

namespace lumetrax {

namespace {

// Smaller panels could not show their own axes legibly.
constexpr double minimumInsetSide = 20;

}  // namespace

void PlotRenderer::drawInsets(const Rect& plot, DrawingContext& ctx, Size page) const {
    if (!graph.insets) return;
    // An inset as large as the page's bound already covers the page wherever it stands; a
    // larger one would only make its nested page, and what that draws, larger. The stored
    // fractions stay.
    const Size bounds = page.width > 0 || page.height > 0 ? page : Size{plot.width, plot.height};
    for (const Inset& inset : *graph.insets) {
        if (inset.graphID == graph.id) continue;  // a graph never draws itself
        const auto found = std::find_if(project->graphs.begin(), project->graphs.end(),
                                        [&](const Graph& g) { return g.id == inset.graphID; });
        if (found == project->graphs.end()) continue;
        const Rect r{plot.minX() + inset.x * plot.width, plot.minY() + inset.y * plot.height,
                     PageBounds::drawn(inset.width * plot.width, bounds),
                     PageBounds::drawn(inset.height * plot.height, bounds)};
        if (!(r.width > minimumInsetSide && r.height > minimumInsetSide)) continue;

        Graph copy = *found;
        copy.fontSize = std::max(0.75 * graph.fontSize, 5.0);
        copy.showTitle = false;
        PlotRenderer nested(std::move(copy), project, depth + 1);
        nested.textService = textService;

        ctx.saveGState();
        ctx.translateBy(r.minX(), r.minY());
        ctx.clip({0, 0, r.width, r.height});
        // Clicks go to the host graph; the inset's own hit map is of no use.
        (void)nested.render(ctx, {r.width, r.height});
        ctx.restoreGState();
    }
}

}  // namespace lumetrax

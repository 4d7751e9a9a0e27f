// Inset graphs: other graphs of the project drawn, each by a nested renderer one level deeper,
// into a part of the host's plot rectangle at three quarters of the host's font size and without
// their titles. Their marks and line widths are drawn at the share of their size the texts are,
// their bubbles no larger than the share of the graph's page the inset takes. Only a top-level
// page draws insets, so nesting cannot recurse.
#include <algorithm>
#include <cmath>

#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

// Smaller panels could not show their own axes legibly.
constexpr double minimumInsetSide = 20;

}  // namespace

std::vector<PlotRenderer::InsetPlace> PlotRenderer::insetPlaces(const Rect& plot, Size page) const {
    std::vector<InsetPlace> places;
    if (!graph.insets) return places;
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
        places.push_back({&*found, r});
    }
    return places;
}

std::vector<Rect> PlotRenderer::insetFrames(const Rect& plot, Size page) const {
    std::vector<Rect> frames;
    for (const InsetPlace& place : insetPlaces(plot, page)) frames.push_back(place.frame);
    return frames;
}

double PlotRenderer::insetMarkScale(const Graph& inset) const {
    // The inset's texts are set at insetFontSize of the graph's own size; so are its marks. A
    // graph of smaller texts than its inset's keeps its marks as they are: an inset never draws
    // them larger than its graph does.
    const double share = insetFontSize() / inset.fontSize;
    return share > 0 && share < 1 ? share : 1;
}

double PlotRenderer::insetPageShare(const Graph& inset, const Rect& frame) {
    constexpr double pointsPerCM = 72 / 2.54;
    const double share =
        std::min(frame.width / (inset.widthCM * pointsPerCM), frame.height / (inset.heightCM * pointsPerCM));
    return share > 0 && share < 1 ? share : 1;
}

double PlotRenderer::insetFontSize() const {
    return std::max(0.75 * graph.fontSize, 5.0);
}

void PlotRenderer::drawInsets(const Rect& plot, DrawingContext& ctx, Size page) const {
    for (const InsetPlace& place : insetPlaces(plot, page)) {
        const Rect& r = place.frame;
        Graph copy = *place.graph;
        copy.fontSize = insetFontSize();
        copy.showTitle = false;
        PlotRenderer nested(std::move(copy), project, depth + 1);
        nested.pageFontSize = pageFontSize > 0 ? pageFontSize : graph.fontSize;
        nested.textService = textService;
        nested.markScale = insetMarkScale(*place.graph);
        nested.pageShare = insetPageShare(*place.graph, r);

        ctx.saveGState();
        ctx.translateBy(r.minX(), r.minY());
        ctx.clip({0, 0, r.width, r.height});
        // Clicks go to the host graph; the inset's own hit map is of no use.
        (void)nested.render(ctx, {r.width, r.height});
        ctx.restoreGState();
    }
}

}  // namespace lumetrax

// The drawing pass of an ordinary graph, phase by phase: the white page, preparation, the
// hand-over of 3D and special graphs, stacking, extents, axes, then page layout and drawing.
#include "app/render/PlotRendererPass.hpp"

namespace lumetrax {

HitMap PlotRenderer::render(DrawingContext& ctx, Size size) const {
    Pass pass;
    pass.size = size;
    beginPage(pass, ctx);
    pass.prepared = prepare();

    const Route route = dispatch(pass.prepared);
    if (route.kind == Route::Kind::threeD) return render3D(ctx, size);
    if (route.kind == Route::Kind::special) {
        // The pass ends here, so the records of that kind move out rather than being copied.
        std::vector<Prepared> records;
        records.reserve(route.records.size());
        for (std::size_t i : route.records) records.push_back(std::move(pass.prepared[i]));
        return renderSpecial(route.special, records, ctx, size);
    }

    stack(pass.prepared);
    pass.extents = extents(pass.prepared);
    pass.axes = resolveAxes(pass.prepared, pass.extents);
    layOutPage(pass, ctx);
    drawPage(pass, ctx);
    return std::move(pass.hitMap);
}

// Grid, frame, ticks, labels, titles, colour bar, annotations, page title, top axis and insets
// are not drawn yet; the plots and the legend are.
void PlotRenderer::drawPage(Pass& pass, DrawingContext& ctx) const {
    // No mark of a series leaves the plot area by more than a point.
    ctx.saveGState();
    ctx.clip(pass.layout.plot.insetBy(-1, -1));
    drawSeries(pass, ctx);
    ctx.restoreGState();
    drawPageLegend(pass, ctx);
}

}  // namespace lumetrax

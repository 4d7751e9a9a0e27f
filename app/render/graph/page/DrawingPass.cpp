// The drawing pass of an ordinary graph, phase by phase: the white page, preparation, the
// hand-over of 3D and special graphs, stacking, extents, axes, then page layout and drawing.
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

// The least text size a page draws at, set on its context while it draws (its insets draw under
// their page's) and given back after.
class TextFloorSet {
public:
    TextFloorSet(DrawingContext& ctx, double floor) : ctx_(ctx), before_(ctx.leastTextSize()) {
        ctx.setLeastTextSize(floor);
    }
    ~TextFloorSet() { ctx_.setLeastTextSize(before_); }
    TextFloorSet(const TextFloorSet&) = delete;
    TextFloorSet& operator=(const TextFloorSet&) = delete;

private:
    DrawingContext& ctx_;
    double before_;
};

// A plot's marker size and line width at a share of their size (bubbles follow the marker size).
void scaleMarks(PlotSpec& plot, double share) {
    plot.symbolSize *= share;
    plot.lineWidth *= share;
}

}  // namespace

double PlotRenderer::textFloor() const {
    return LabelRoom::textFloor(pageFontSize > 0 ? pageFontSize : graph.fontSize);
}

std::shared_ptr<const Project> PlotRenderer::emptyProject() {
    static const auto empty = std::make_shared<const Project>();
    return empty;
}

PlotRenderer::Route PlotRenderer::beginPass(Pass& pass, std::vector<PlotSpec>& unbounded) const {
    // Plots remembered from the last pass are already stacked; the memo is whole again only
    // when this pass ends as an ordinary page.
    const bool remembered = depth == 0 && memo && memo->prepared;
    if (remembered) {
        pass.prepared = std::move(*memo->prepared);
        memo->prepared.reset();
    } else {
        if (memo) memo->extents.reset();
        pass.prepared = prepare();
    }
    // A drawing nobody waits for any more stops between phases as well as within them.
    TaskControl::check();
    if (depth == 0 && memo) {
        unbounded.reserve(pass.prepared.size());
        for (const Prepared& p : pass.prepared) unbounded.push_back(p.spec);
    }
    for (Prepared& p : pass.prepared) {
        PageBounds::bound(p.spec, pass.size);
        if (markScale != 1) scaleMarks(p.spec, markScale);
    }

    Route route = dispatch(pass.prepared);
    if (route.kind != Route::Kind::ordinary) return route;
    if (!remembered) stack(pass.prepared);
    const PassMemo::RememberedExtents* known = remembered && memo->extents ? &*memo->extents : nullptr;
    if (known && known->autoScale == graph.xAxis.autoScale && known->min == graph.xAxis.min &&
        known->max == graph.xAxis.max && known->logScale == graph.xAxis.logScale && known->useY2 == graph.useY2)
        pass.extents = known->extents;
    else
        pass.extents = extents(pass.prepared);
    TaskControl::check();
    pass.axes = resolveAxes(pass.prepared, pass.extents);
    return route;
}

void PlotRenderer::endPass(Pass& pass, std::vector<PlotSpec>& unbounded) const {
    if (depth != 0 || !memo) return;
    for (std::size_t i = 0; i < pass.prepared.size(); ++i) pass.prepared[i].spec = std::move(unbounded[i]);
    const std::size_t plots = pass.prepared.size();
    memo->prepared = std::move(pass.prepared);
    memo->extents = PassMemo::RememberedExtents{pass.extents,    graph.xAxis.autoScale, graph.xAxis.min,
                                                graph.xAxis.max, graph.xAxis.logScale,  graph.useY2};
    memo->points.clear();
    if (memo->indices.size() > plots) memo->indices.resize(plots);
}

HitMap PlotRenderer::render(DrawingContext& ctx, Size size) const {
    Pass pass;
    pass.size = size;
    const TextFloorSet floor(ctx, textFloor());
    beginPage(pass, ctx);
    std::vector<PlotSpec> unbounded;
    const Route route = beginPass(pass, unbounded);
    if (route.kind == Route::Kind::threeD) {
        if (markScale == 1) return render3D(ctx, size);
        // The 3D renderer reads the graph's plots themselves.
        PlotRenderer scaled = *this;
        scaled.markScale = 1;
        for (PlotSpec& plot : scaled.graph.plots) scaleMarks(plot, markScale);
        return scaled.render3D(ctx, size);
    }
    if (route.kind == Route::Kind::special) {
        // The pass ends here, so the records of that kind move out rather than being copied.
        std::vector<Prepared> records;
        records.reserve(route.records.size());
        for (std::size_t i : route.records) records.push_back(std::move(pass.prepared[i]));
        return renderSpecial(route.special, std::move(records), ctx, size);
    }
    layOutPage(pass, ctx);
    // An inset whose page sets its texts smaller for want of room sets its marks smaller with them
    // (its legend's samples too); nothing of the layout depends on their size.
    pass.marks = markScale;
    if (depth > 0 && pass.layout.textScale < 1) {
        const double share = pass.layout.textScale;
        pass.marks *= share;
        for (Prepared& p : pass.prepared) scaleMarks(p.spec, share);
        for (PlotSpec& plot : pass.layout.legendPlots) scaleMarks(plot, share);
    }
    // Bubbles keep to the plot as on the graph's own page.
    if (pageShare < pass.marks)
        for (Prepared& p : pass.prepared)
            if (p.spec.kind == PlotKind::bubble) p.spec.symbolSize *= pageShare / pass.marks;
    TaskControl::check();
    drawPage(pass, ctx);
    endPass(pass, unbounded);
    return std::move(pass.hitMap);
}

PlotRenderer::RoleSizes PlotRenderer::textSizes(Size size) const {
    Pass pass;
    pass.size = size;
    std::vector<PlotSpec> unbounded;
    const Route route = beginPass(pass, unbounded);
    // Nothing is drawn: the layout only measures, and a 3D or special page only lays its texts
    // out (into a context that keeps what little it draws so far).
    RecordingContext unused;
    if (route.kind == Route::Kind::threeD) {
        RoleSizes taken;
        (void)render3D(unused, size, &taken);
        return taken;
    }
    if (route.kind == Route::Kind::special) {
        std::vector<Prepared> records;
        records.reserve(route.records.size());
        for (std::size_t i : route.records) records.push_back(std::move(pass.prepared[i]));
        RoleSizes taken;
        (void)renderSpecial(route.special, std::move(records), unused, size, &taken);
        return taken;
    }
    layOutPage(pass, unused);
    RoleSizes sizes = roleSizesOf(pass.layout).first;
    sizes.legend = legendSize(pass.layout, pass.size);
    endPass(pass, unbounded);
    return sizes;
}

// Every layer of an ordinary page in order. Each drawer restores what it saved: a stray restore
// here would end the clip of the plots early or drop the page's own state.
void PlotRenderer::drawPage(Pass& pass, DrawingContext& ctx) const {
    drawGrid(pass, ctx);
    // No mark of a series leaves the plot area by more than a point; none leaves an inset's, whose
    // automatic axes leave its data too little room for its marks at the ends.
    ctx.saveGState();
    ctx.clip(depth > 0 ? pass.layout.plot : pass.layout.plot.insetBy(-1, -1));
    drawSeries(pass, ctx);
    ctx.restoreGState();
    TaskControl::check();
    drawFrameAndTicks(pass, ctx);
    drawAxisLabels(pass, ctx);
    recordAxisRects(pass);
    drawColorBar(pass, ctx);
    drawAnnotations(pass, ctx);
    drawPageTitle(pass, ctx);
    const Layout& l = pass.layout;
    if (graph.topAxis)
        drawTopAxis(graph.topAxis->transform, l.topAxisTitle ? l.topAxisTitle->text : StyledText{}, pass.axes.x,
                    l.maps[0], l.plot, l.tickLen, l.gap, l.tickFont, ctx, l.topRow ? &*l.topRow : nullptr,
                    l.topAxisTitleLines ? &*l.topAxisTitleLines : nullptr, l.topLabelRaise, pass.size.width,
                    l.margin);
    TaskControl::check();
    // Insets of insets are never drawn. The legend comes after them: placed automatically it keeps
    // clear of them, placed by hand it stays where it was put and is read over them.
    if (depth == 0) drawInsets(l.plot, ctx, pass.size);
    drawPageLegend(pass, ctx);
}

}  // namespace lumetrax

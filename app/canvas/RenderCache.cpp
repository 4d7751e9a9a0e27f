// Rendering the graph page into the canvas's cached image, and what one render lends the next.
#include "app/canvas/RenderCache.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <type_traits>

#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

GraphPage::Inputs GraphPage::inputs(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize,
                                    double devicePixelRatio) {
    if (!project) project = PlotRenderer::emptyProject();
    Inputs inputs;
    // The canvas's usual case: the snapshot holds an equal graph of the same id.
    if (const auto index = project->graphIndex(graph.id); index && project->graphs[*index] == graph)
        inputs.graph = std::shared_ptr<const Graph>(project, &project->graphs[*index]);
    else
        inputs.graph = std::make_shared<const Graph>(graph);
    inputs.project = std::move(project);
    inputs.viewSize = viewSize;
    inputs.pixelRatio = devicePixelRatio;
    return inputs;
}

bool GraphPage::sameDrawing(const Inputs& a, const Inputs& b) {
    return a.viewSize == b.viewSize && a.pixelRatio == b.pixelRatio && (a.graph == b.graph || *a.graph == *b.graph) &&
           (a.project == b.project || PageDrawing::sameDrawingSource(*a.project, *b.project));
}

PageFit GraphPage::fit(const Inputs& inputs) {
    const Size bounds{static_cast<double>(inputs.viewSize.width()), static_cast<double>(inputs.viewSize.height())};
    return PageFitting::fit(bounds, inputs.graph->widthCM, inputs.graph->heightCM);
}

GraphPage::Drawing GraphPage::draw(const Inputs& inputs, Memo& memo) {
    Drawing drawing;
    const Size bounds{static_cast<double>(inputs.viewSize.width()), static_cast<double>(inputs.viewSize.height())};
    drawing.fit = fit(inputs);
    drawing.image = PageFitting::pageImage(drawing.fit, bounds, inputs.pixelRatio, [&](DrawingContext& context) {
        PlotRenderer renderer(*inputs.graph, inputs.project, 0);
        renderer.memo = &memo;
        drawing.hitMap = renderer.render(context, drawing.fit.page);
    });
    memo.points.clear();  // what a page of another kind left unused
    return drawing;
}

void GraphPage::keepMemo(Memo& memo, const Inputs* shown, const Inputs& next) {
    // The plots prepared last time hold while the plots and the data they read are the same.
    if (shown && next.graph->plots == shown->graph->plots &&
        (next.project == shown->project || PageDrawing::sameWorksheets(*next.project, *shown->project)))
        return;
    memo.prepared.reset();
    memo.extents.reset();
    memo.indices.clear();
}

void GraphPage::recycle(Memo& memo, Drawing& replaced) {
    // The page points of the picture going away are memory for the next render.
    for (HitMap::Curve& curve : replaced.hitMap.curves) memo.points.push_back(std::move(curve.points));
    replaced.hitMap.curves.clear();
}

namespace {

// The pages of a spare list go back to the system; its room stays reserved, and its pages come back,
// cleared, as the next drawing fills it. Emptied first: what it held is never read again.
template <class T>
void givePagesBack(std::vector<T>& list) {
    static_assert(std::is_trivially_destructible_v<T>);
    list.clear();
#ifdef MADV_DONTNEED
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto begin = reinterpret_cast<std::uintptr_t>(list.data());
    std::uintptr_t end = begin + list.capacity() * sizeof(T);
    begin = (begin + page - 1) & ~(page - 1);
    end &= ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#endif
}

}  // namespace

void GraphPage::releaseSpare(Memo& memo) {
    for (std::vector<Point>& list : memo.points) givePagesBack(list);
    for (std::vector<std::size_t>& list : memo.indices) givePagesBack(list);
}

const ScreenPoints& RenderCache::points() const {
    if (!points_ || pointsGeneration_ != picture_.generation()) {
        const GraphPage::Inputs* shown = picture_.shown();
        points_ = shown ? ScreenPoints::build(*shown->graph, *shown->project, hitMap()) : ScreenPoints();
        pointsGeneration_ = picture_.generation();
    }
    return *points_;
}

}  // namespace lumetrax

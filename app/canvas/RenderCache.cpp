// Rendering the graph page into the canvas's cached image, and deciding when that is needed.
#include "app/canvas/RenderCache.hpp"

#include "app/render/PlotRenderer.hpp"

namespace lumetrax {

namespace {

bool sameColumn(const Column& a, const Column& b) {
    if (a.id != b.id || a.shortName != b.shortName || a.longName != b.longName || a.units != b.units ||
        a.comments != b.comments || a.role != b.role || a.formula != b.formula || a.formulaAuto != b.formulaAuto ||
        a.masked != b.masked)
        return false;
    // Cells compare by storage: an edit always makes new storage, so shared storage means equal
    // cells and different storage is taken as changed without reading a cell.
    if (!a.values.sharesStorageWith(b.values) && !(a.values.size() == 0 && b.values.size() == 0)) return false;
    if (a.texts.has_value() != b.texts.has_value()) return false;
    if (a.texts && !a.texts->sharesStorageWith(*b.texts) && !(a.texts->size() == 0 && b.texts->size() == 0))
        return false;
    return true;
}

}  // namespace

bool RenderCache::sameDrawingSource(const Project& a, const Project& b) {
    if (a.graphs != b.graphs) return false;  // inset graphs are drawn from the project's list
    return sameWorksheets(a, b);
}

bool RenderCache::sameWorksheets(const Project& a, const Project& b) {
    if (a.worksheets.size() != b.worksheets.size()) return false;
    for (std::size_t w = 0; w < a.worksheets.size(); ++w) {
        const Worksheet& wa = a.worksheets[w];
        const Worksheet& wb = b.worksheets[w];
        if (wa.id != wb.id || wa.name != wb.name || wa.columns.size() != wb.columns.size()) return false;
        for (std::size_t c = 0; c < wa.columns.size(); ++c)
            if (!sameColumn(wa.columns[c], wb.columns[c])) return false;
    }
    return true;
}

namespace {

// The graph as a shared pointer: into the snapshot when the snapshot holds an equal graph of the
// same id (the canvas's usual case), else a copy of its own.
std::shared_ptr<const Graph> sharedGraph(const Graph& graph, const std::shared_ptr<const Project>& project) {
    if (const auto index = project->graphIndex(graph.id); index && project->graphs[*index] == graph)
        return std::shared_ptr<const Graph>(project, &project->graphs[*index]);
    return std::make_shared<const Graph>(graph);
}

}  // namespace

bool RenderCache::update(const Graph& graph, std::shared_ptr<const Project> project, QSize viewSize,
                         double devicePixelRatio) {
    if (!project) project = PlotRenderer::emptyProject();
    if (valid_ && viewSize == viewSize_ && devicePixelRatio == pixelRatio_ && graph == *graph_ &&
        (project == project_ || sameDrawingSource(*project, *project_))) {
        // The same drawing from a newer snapshot: hold that one, so the older can go.
        if (project != project_) {
            graph_ = sharedGraph(graph, project);
            project_ = std::move(project);
        }
        return false;
    }
    // The plots prepared last time hold while the plots and the data they read are the same; the
    // last page points are about to be replaced, so their memory goes to the new render.
    if (!(valid_ && graph.plots == graph_->plots && (project == project_ || sameWorksheets(*project, *project_)))) {
        memo_.prepared.reset();
        memo_.extents.reset();
        memo_.indices.clear();
    }
    memo_.points.clear();
    for (HitMap::Curve& curve : hitMap_.curves) memo_.points.push_back(std::move(curve.points));
    hitMap_.curves.clear();
    points_.reset();

    valid_ = true;
    graph_ = sharedGraph(graph, project);
    project_ = std::move(project);
    viewSize_ = viewSize;
    pixelRatio_ = devicePixelRatio;

    const Size bounds{static_cast<double>(viewSize.width()), static_cast<double>(viewSize.height())};
    fit_ = PageFitting::fit(bounds, graph.widthCM, graph.heightCM);
    image_ = PageFitting::pageImage(fit_, bounds, devicePixelRatio, [&](DrawingContext& context) {
        PlotRenderer renderer(*graph_, project_, 0);
        renderer.memo = &memo_;
        hitMap_ = renderer.render(context, fit_.page);
    });
    memo_.points.clear();  // what a page of another kind left unused
    ++renders_;

    points_.reset();
    return true;
}

const ScreenPoints& RenderCache::points() const {
    if (!points_) points_ = ScreenPoints::build(*graph_, *project_, hitMap_);
    return *points_;
}

}  // namespace lumetrax

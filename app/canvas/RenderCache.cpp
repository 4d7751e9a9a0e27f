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

bool RenderCache::update(const Graph& graph, const Project& project, QSize viewSize, double devicePixelRatio) {
    if (valid_ && viewSize == viewSize_ && devicePixelRatio == pixelRatio_ && graph == graph_ &&
        sameDrawingSource(project, project_))
        return false;
    valid_ = true;
    graph_ = graph;
    project_ = project;
    viewSize_ = viewSize;
    pixelRatio_ = devicePixelRatio;

    fit_ = PageFitting::fit(Size{static_cast<double>(viewSize.width()), static_cast<double>(viewSize.height())},
                            graph.widthCM, graph.heightCM);
    image_ = PageFitting::pageImage(fit_, devicePixelRatio, [&](DrawingContext& context) {
        hitMap_ = PlotRenderer(graph, project, 0).render(context, fit_.page);
    });
    ++renders_;

    points_.reset();
    return true;
}

const ScreenPoints& RenderCache::points() const {
    if (!points_) points_ = ScreenPoints::build(graph_, project_, hitMap_);
    return *points_;
}

}  // namespace lumetrax

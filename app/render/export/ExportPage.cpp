// The exported page's size, name and drawing, by kind: graphs through the plot renderer, layouts
// through the layout renderer.
#include "app/render/export/ExportPage.hpp"

#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

namespace {

// Written so that a side that is not a number also comes out as 2 cm.
double sideCM(double cm) {
    return cm >= 2 ? cm : 2.0;
}

double sidePoints(double cm) {
    return sideCM(cm) / 2.54 * 72;
}

}  // namespace

Size ExportPage::size() const {
    return std::visit([](const auto& p) { return Size{sidePoints(p.widthCM), sidePoints(p.heightCM)}; }, page);
}

Size ExportPage::sizeCM() const {
    return std::visit([](const auto& p) { return Size{sideCM(p.widthCM), sideCM(p.heightCM)}; }, page);
}

const std::string& ExportPage::name() const {
    return std::visit([](const auto& p) -> const std::string& { return p.name; }, page);
}

void ExportPage::draw(DrawingContext& ctx, Size size, const Project& project, const TextService* texts) const {
    if (failDrawingForTests) failDrawingForTests();
    if (const Graph* graph = std::get_if<Graph>(&page)) {
        // The renderers live only for this call: they read the caller's project without a copy.
        PlotRenderer renderer(*graph, PlotRenderer::borrowed(project), 0);
        renderer.textService = texts;
        renderer.render(ctx, size);
    } else {
        LayoutRenderer renderer(std::get<FigureLayout>(page), PlotRenderer::borrowed(project));
        renderer.textService = texts;
        renderer.render(ctx, size);
    }
}

}  // namespace lumetrax

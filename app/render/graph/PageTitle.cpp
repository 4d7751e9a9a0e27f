// The page title: centred over the plot rectangle, one margin below the page's top edge, with a
// hit rectangle 3 points larger than the text on every side.
#include "app/render/graph/PlotRendererPass.hpp"

namespace lumetrax {

void PlotRenderer::drawPageTitle(Pass& pass, DrawingContext& ctx) const {
    const Layout& l = pass.layout;
    if (!l.title) return;
    const Point at{l.plot.midX() - l.title->size.width / 2, l.margin};
    ctx.drawText(l.title->text, at);
    pass.hitMap.title = Rect{at.x, at.y, l.title->size.width, l.title->size.height}.insetBy(-3, -3);
}

}  // namespace lumetrax

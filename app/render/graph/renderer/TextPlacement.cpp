// Placing a text object of the page: at an anchor, offset by multiples of its own size, and
// optionally turned about the anchor, as every axis, colour-bar and annotation text is placed.
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

void PlotRenderer::placeText(const StyledText& text, Size size, Point anchor, Point offset, DrawingContext& ctx,
                             double angle) {
    ctx.saveGState();
    ctx.translateBy(anchor.x, anchor.y);
    if (angle != 0) ctx.rotate(angle);
    ctx.drawText(text, {offset.x * size.width, offset.y * size.height});
    ctx.restoreGState();
}

}  // namespace lumetrax

// Placing a text object of the page: at an anchor, offset by multiples of its own size, and
// optionally turned about the anchor, as every axis, colour-bar and annotation text is placed.
#include "app/render/graph/renderer/PlotRenderer.hpp"

#include <algorithm>

#include "app/render/graph/placement/LabelRoom.hpp"

namespace lumetrax {

void PlotRenderer::placeText(const StyledText& text, Size size, Point anchor, Point offset, DrawingContext& ctx,
                             double angle) {
    ctx.saveGState();
    ctx.translateBy(anchor.x, anchor.y);
    if (angle != 0) ctx.rotate(angle);
    ctx.drawText(text, {offset.x * size.width, offset.y * size.height});
    ctx.restoreGState();
}

Size PlotRenderer::markupSize(std::string_view markup, const Font& font) const {
    const TextService& service = texts();
    return service.size(attributed(markup, font, Color::black(), service));
}

Rect PlotRenderer::markupBox(std::string_view markup, const Font& font, Point anchor, double ax, double ay) const {
    const Size size = markupSize(markup, font);
    return {anchor.x - ax * size.width, anchor.y - ay * size.height, size.width, size.height};
}

void PlotRenderer::drawMarkup(std::string_view markup, const Font& font, const Color& color, Point anchor, double ax,
                              double ay, DrawingContext& ctx) const {
    const TextService& service = texts();
    const StyledText text = attributed(markup, font, color, service);
    placeText(text, service.size(text), anchor, {-ax, -ay}, ctx);
}

double PlotRenderer::labelFloorSize(const Font& tickFont) const {
    return std::max(LabelRoom::floorSize(tickFont.size / 0.92, tickFont.size, depth), textFloor());
}

}  // namespace lumetrax

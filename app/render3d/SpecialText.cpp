// Styled, measured and anchored texts of the special charts.
#include "app/render3d/SpecialText.hpp"

namespace lumetrax::SpecialText {

Size measure(const PlotRenderer& renderer, std::string_view markup, const Font& font) {
    const TextService& service = renderer.texts();
    // The colour has no effect on the result, as only the size is returned.
    return service.size(PlotRenderer::attributed(markup, font, Color::black(), service));
}

Rect box(const PlotRenderer& renderer, std::string_view markup, const Font& font, Point anchor, double ax, double ay) {
    const Size size = measure(renderer, markup, font);
    // With ax 1, an anchor at x 100 and a text 40 wide, the left edge falls at 60 and the right
    // edge on the anchor.
    return {anchor.x - ax * size.width, anchor.y - ay * size.height, size.width, size.height};
}

void draw(const PlotRenderer& renderer, std::string_view markup, const Font& font, const Color& color, Point anchor,
          double ax, double ay, DrawingContext& ctx) {
    const TextService& service = renderer.texts();
    const StyledText text = PlotRenderer::attributed(markup, font, color, service);
    // placeText shifts by fractions of the size, hence the minus signs: ax 0.5 starts the text
    // half its width left of the anchor, matching box.
    PlotRenderer::placeText(text, service.size(text), anchor, {-ax, -ay}, ctx);
}

}  // namespace lumetrax::SpecialText

// The texts of the pie, polar, radar and ternary charts: label markup made into styled text,
// measured by the renderer's text service and placed by an anchor point and two fractions of its
// own size, and the dark grey their ring, radius and percentage labels share.
#pragma once

#include <string_view>

#include "app/render/graph/PlotRenderer.hpp"
#include "app/render/graph/TickLabelFit.hpp"

namespace lumetrax::SpecialText {

// A grey of white level one third.
inline constexpr Color darkGray{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0};

// The text measured in the renderer's text service.
Size measure(const PlotRenderer& renderer, std::string_view markup, const Font& font);

// Draws the text in its own saved state so that the point at fractions (ax, ay) of its box lies on
// the anchor: ax 0 puts its left edge there, 1 its right edge; ay 0 its top edge, 1 its bottom.
void draw(const PlotRenderer& renderer, std::string_view markup, const Font& font, const Color& color, Point anchor,
          double ax, double ay, DrawingContext& ctx);

// The box the text takes where draw places it.
Rect box(const PlotRenderer& renderer, std::string_view markup, const Font& font, Point anchor, double ax, double ay);

// A font of the same family and traits at another size.
inline Font resized(Font font, double size) {
    font.size = size;
    return font;
}

}  // namespace lumetrax::SpecialText

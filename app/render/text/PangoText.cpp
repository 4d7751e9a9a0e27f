// Font descriptions and linear text metrics for Pango.
#include "app/render/text/PangoText.hpp"

#include <pango/pangocairo.h>

#include "app/render/text/TextService.hpp"

namespace lumetrax::PangoText {

// The family asked of fontconfig. A chosen family goes alone: written with a generic fallback, as
// in SVG, fontconfig's strong generic preference would beat the weak alias that maps Helvetica to
// its metric-compatible substitute, and the page would be drawn in another font than the one
// its layout was measured for. The system font resolves through the same list SVG writes. What an
// SVG reader draws is measured with the list the file names.
std::string family(const Font& font, FamilyNaming naming) {
    if (naming == FamilyNaming::written || font.system || (!font.family.empty() && font.family.front() == '.'))
        return fontFamilyList(font);
    return font.family.empty() ? std::string("Helvetica") : font.family;
}

PangoFontDescription* description(const Font& font, FamilyNaming naming) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, family(font, naming).c_str());
    double size = font.size > 0 && font.size < 1e5 ? font.size : 12;
    pango_font_description_set_absolute_size(d, size * PANGO_SCALE);
    pango_font_description_set_weight(d, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

void useLinearMetrics(PangoContext* context) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(context, FALSE);
}

}  // namespace lumetrax::PangoText

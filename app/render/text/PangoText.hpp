// PangoText: how a Font becomes a Pango font description, and the unhinted, unrounded text
// options that measuring and drawing share. Private to the render folder.
#pragma once

#include <pango/pango.h>

#include <string>

#include "app/render/base/StyledText.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax::PangoText {

// The family name, or comma-separated family list, that fontconfig is asked for.
std::string family(const Font& font, FamilyNaming naming = FamilyNaming::drawn);

// A new description (free with pango_font_description_free): the font's family, its size
// as an absolute size in user units (points), weight and style.
PangoFontDescription* description(const Font& font, FamilyNaming naming = FamilyNaming::drawn);

// Turns off metric hinting and glyph-position rounding, so that a text's width is the same at
// every scale and on every surface.
void useLinearMetrics(PangoContext* context);

}  // namespace lumetrax::PangoText

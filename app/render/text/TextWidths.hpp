// TextWidths: the widest of many short plain texts in one font, as the text service measures
// them, without measuring each: a legend of a million numbered rows needs only its widest.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "app/render/base/StyledText.hpp"
#include "app/render/text/TextService.hpp"

namespace lumetrax::TextWidths {

// The largest of `measure(i)` over the texts, the width the caller gives text i. Texts written in
// digits, signs, blanks, points, commas, per cent signs and exponent letters are plain text (no
// label markup), for which that is service.width(text, font); when they are many, they are
// measured through the advance of each character and the kerning of each pair, taken from the
// service itself: text of those characters is set as the sum of them. The model is checked
// against the service on the widest texts it finds and on a sample of the others; when it strays
// (a font that sets such text otherwise), or when few texts are of those characters, every text
// is measured by `measure`.
double widest(std::span<const std::string> texts, const Font& font, const TextService& service,
              const std::function<double(std::size_t)>& measure);

}  // namespace lumetrax::TextWidths

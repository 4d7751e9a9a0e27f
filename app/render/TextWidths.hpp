// TextWidths: the widest of many short plain texts in one font, as the text service measures
// them, without measuring each: a legend of a million numbered rows needs only its widest.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "app/render/StyledText.hpp"
#include "app/render/TextService.hpp"

namespace lumetrax::TextWidths {

// The largest of service.width(text, font) over texts written in digits, signs, blanks, points,
// commas, per cent signs and exponent letters, which are plain text (no label markup); none when
// some text holds another character, for the caller to measure as it does. Many texts are
// measured through the advance of each character and the kerning of each pair, taken from the
// service itself: text of those characters is set as the sum of them. The model is checked
// against the service on the widest texts it finds and on a sample of the others; when it strays
// (a font that sets such text otherwise), the service measures every text.
std::optional<double> widestNumberText(std::span<const std::string> texts, const Font& font,
                                       const TextService& service);

}  // namespace lumetrax::TextWidths

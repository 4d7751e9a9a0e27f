// PDFDictionaries: the dictionaries in the text of a PDF object, each made to carry every key
// once. cairo lists a form XObject in its page's resources once for every time the form is
// painted, so a page of many placed marks names one form hundreds of thousands of times under the
// same key; readers take the last, but a dictionary must not repeat a key (ISO 32000-1, 7.3.7)
// and checkers warn of every repeat.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetrax::PDFDictionaries {

// `object` (the text of a PDF object, outside any stream) with every dictionary in it, nested ones
// too, keeping only the last entry of each key, as readers take it; nothing where no dictionary
// repeats a key, or where the text does not read as PDF objects.
std::optional<std::string> keysOnce(std::string_view object);

}  // namespace lumetrax::PDFDictionaries

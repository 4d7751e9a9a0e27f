// CSVParser::number: the one routine that turns a piece of text into a number, everywhere in
// the program (imports, typed cells, dialog fields, scripts). Strict and locale-independent.
#pragma once

#include <optional>
#include <string_view>

namespace lumetrax::CSVParser {

// A finite number in the C form, or none. Blanks (tab and Unicode space separators) around the
// number are ignored; with `decimalComma` every "," reads as "."; D and d read as the exponent
// marker (1.5D3 is 1500). Anything else left over, and NaN or infinity, give none.
std::optional<double> number(std::string_view text, bool decimalComma = false);

}  // namespace lumetrax::CSVParser

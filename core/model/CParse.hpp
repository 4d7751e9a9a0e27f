// Locale-proof reading of one number: the whole text as C's strtod reads it in the "C" locale
// (sign, decimal or hexadecimal notation, infinity and not-a-number words), whatever the
// process locale is. The counterpart of CFormat.
#pragma once

#include <optional>
#include <string_view>

namespace lumetrax::CParse {

// None unless the whole text is one number; no blanks are skipped. Overflow gives an infinity
// and underflow zero or a subnormal, as strtod does.
std::optional<double> number(std::string_view text);

}  // namespace lumetrax::CParse

// L10nExtra2: the rows of the third interface string table, consulted by L10n::text.
#pragma once

#include <span>

#include "app/localization/L10nRow.hpp"

namespace lumetrax::L10nExtra2 {

std::span<const L10nRow> rows();

}  // namespace lumetrax::L10nExtra2

// StringsDataAndPlots: the rows of the first interface string table, consulted by L10n::text.
#pragma once

#include <span>

#include "app/localization/L10nRow.hpp"

namespace lumetrax::StringsDataAndPlots {

std::span<const L10nRow> rows();

}  // namespace lumetrax::StringsDataAndPlots

// StringsStatisticsAndTools: the rows of the third interface string table, consulted by L10n::text.
#pragma once

#include <span>

#include "app/localization/L10nRow.hpp"

namespace lumetrax::StringsStatisticsAndTools {

std::span<const L10nRow> rows();

}  // namespace lumetrax::StringsStatisticsAndTools

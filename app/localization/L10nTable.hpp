// L10nTable: the rows of the first interface string table, consulted by L10n::text.
#pragma once

#include <span>

#include "app/localization/L10nRow.hpp"

namespace lumetrax::L10nTable {

std::span<const L10nRow> rows();

}  // namespace lumetrax::L10nTable

// StringsFittingAndLayouts: the rows of the second interface string table, consulted by L10n::text.
#pragma once

#include <span>

#include "app/localization/L10nRow.hpp"

namespace lumetrax::StringsFittingAndLayouts {

std::span<const L10nRow> rows();

}  // namespace lumetrax::StringsFittingAndLayouts

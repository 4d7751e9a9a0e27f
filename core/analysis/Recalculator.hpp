// Recalculator: brings automatic formula columns up to date after an edit of the project,
// following chains of dependencies for a bounded number of passes.
#pragma once

#include <optional>
#include <unordered_set>

#include "core/model/ColumnKey.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::Recalculator {

// Passes along chains of formulas and analyses; a cycle of dependencies ends here.
inline constexpr int maxPasses = 8;

// The columns of `current` whose data (values, texts, short or long name) differ from `old`;
// every column of a worksheet `old` lacks counts. Removed columns and worksheets add nothing.
std::unordered_set<ColumnKey> changedColumns(const Project& old, const Project& current);

// `current` with automatic formula columns re-evaluated where their inputs changed, or none when
// nothing had to be written. Never throws: formulas that do not parse are skipped and keep their
// earlier values. Automatic stored analyses are not re-run here yet; they join the passes once
// the analysis engine is part of the core.
std::optional<Project> update(const Project& old, const Project& current);

}  // namespace lumetrax::Recalculator

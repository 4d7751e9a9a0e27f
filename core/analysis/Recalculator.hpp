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

// What updateWithin() found: the updated project as update() answers it, or that the work would
// pass the limit (then nothing is answered and the caller runs update() where it may take long).
struct Bounded {
    std::optional<Project> project;
    bool tooLong = false;
};

// update(), giving up before the formula or analysis that would bring the work past `cellLimit`
// cells: a formula counts its worksheet's rows, an analysis the cells of its sources weighted by
// how much more an analysis does per cell. Small edits are brought up to date where they are made;
// only large ones pay for moving the work elsewhere.
Bounded updateWithin(const Project& old, const Project& current, std::size_t cellLimit);

}  // namespace lumetrax::Recalculator

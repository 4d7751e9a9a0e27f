// BoxSummaries: what box and violin plots draw of a worksheet column (its box statistics and,
// for violins, its kernel density), kept from one drawing to the next while the column's cells
// stay the same. A graph page is drawn again for every new size, style change or edit elsewhere
// in the document, by the canvas, by layout panels and by exports alike; the statistics of a
// column of millions of values need only be worked out once for all of them.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/analysis/BoxStats.hpp"
#include "core/model/Column.hpp"

namespace lumetrax::BoxSummaries {

struct Summary {
    std::optional<BoxStats> stats;               // none: the column holds no finite number
    std::optional<std::vector<double>> density;  // violins: PlotRenderer::violinDensity of the values
};

// The summary of `values`, the finite numbers of `cells` in row order: remembered for as long as
// these very cells (their shared storage) stay among the few drawn last, and computed only when
// not yet remembered, or when a density is asked for that was not worked out before.
std::shared_ptr<const Summary> of(const Cells& cells, std::span<const double> values, bool density);

// How many summaries have been worked out since the program started (for tests), and forgetting
// all that are remembered.
std::size_t workedOut();
void forget();

}  // namespace lumetrax::BoxSummaries

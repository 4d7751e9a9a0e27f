// GraphStyle: laying the look of one graph (a template's, or a copied graph's) onto another while
// the target keeps its data, name, insets and annotations.
#pragma once

#include <set>

#include "core/model/AxisSpec.hpp"
#include "core/model/Graph.hpp"
#include "core/model/PlotKind.hpp"

namespace lumetrax::GraphStyle {

// The kinds a style may switch a plot between: one series drawn along x, so that any of them
// shows the same data sensibly. Built once.
const std::set<PlotKind>& interchangeable();

// The target restyled from the source; neither is changed. With includeAxisRanges false the
// target's axis ranges, steps and breaks stay.
Graph apply(const Graph& source, const Graph& target, bool includeAxisRanges);

// One axis of the target merged with the source axis of the same role: the target's title when it
// has one, the source's scale style, and the range, step and break of the source only when
// includeAxisRanges is true.
AxisSpec axis(const AxisSpec& source, const AxisSpec& target, bool includeAxisRanges);

}  // namespace lumetrax::GraphStyle

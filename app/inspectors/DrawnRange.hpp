// DrawnRange: the range an axis of a graph is drawn over at this moment, after automatic scaling,
// in data values on the axis's own scale (the ends of a logarithmic axis as values, not powers).
// Switching automatic scaling off starts the fixed range from it, so the data stay in view.
#pragma once

#include <optional>

#include "app/inspectors/AxisEditor.hpp"
#include "core/model/Graph.hpp"
#include "core/model/Project.hpp"

namespace lumetrax::DrawnRange {

// None for an axis the graph does not draw: the Z axis of a flat graph, the axes of a pie, polar,
// radar or ternary page, the right axis of a 3D graph.
std::optional<AxisEditor::Range> of(const Project& project, const Graph& graph, AxisEditor::Axis axis);

}  // namespace lumetrax::DrawnRange

// The default values that actions start from when they build something from scratch: the axis of a
// new graph, the new graph itself, the 3D view a graph gets with its first 3D plot, and the plot
// every action adds before setting what its own rule says. One definition each, so that plot making,
// result placement and the inspectors cannot drift apart.
#pragma once

#include <optional>
#include <string>

#include "core/model/AxisSpec.hpp"
#include "core/model/Graph.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/View3D.hpp"

namespace lumetrax {

// Empty title, automatic range (stored 0 to 1) and step (stored 0.2), one minor tick, not
// reversed, linear, no grid, ticks inward; no break, custom ticks or hidden labels.
AxisSpec defaultAxis();

// A graph with a new UUID and the given name: 12 x 9 cm, "Helvetica" 12 pt, empty hidden title,
// three default axes, no second Y axis, no plots, a visible legend placed automatically without a
// frame; none of the optional decorations, no folder and no 3D view.
Graph defaultNewGraph(std::string name);

// Azimuth -55, elevation 25, a default Z axis, box 1 x 1 x 0.75, walls and colour bar shown.
View3D defaultView3D();

// A plot with a new UUID drawing the Y column (against the X column, or row numbers without one):
// line width 1, solid, filled circles of size 5, left axis, empty legend name, no offset, no error
// column and every optional setting absent.
PlotSpec defaultPlot(const Uuid& worksheetID, const std::optional<Uuid>& xColumnID, const Uuid& yColumnID,
                     PlotKind kind, const RGBAColor& color);

}  // namespace lumetrax

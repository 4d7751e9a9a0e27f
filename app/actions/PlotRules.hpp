// The five rules by which plot making turns chosen worksheet columns into plots of one kind: the
// ordinary rule (one plot per column), the single-plot rule (box, violin, ternary, pie), and the
// heat-map, bubble and 3D rules. Each works on a copy of the target graph and never on the document.
#pragma once

#include <string_view>
#include <vector>

#include "core/model/Graph.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/Uuid.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax::PlotRules {

struct Outcome {
    enum class Kind {
        placed,   // the graph holds the new plots and is to be written back
        nothing,  // the columns give nothing to plot; nothing is to change
        refused,  // the columns do not suit the kind; `messageKey` says why, nothing else changes
    };
    Kind kind = Kind::placed;
    std::string_view messageKey;  // an English localisation key, set with `refused` only
};

// Adds the plots the kind's rule makes from the chosen columns (in the order given) to the graph.
// `isNewGraph` lets the rule also set titles, legend and size of a graph it has just made; an
// existing graph keeps them. `ids` must not be empty.
Outcome apply(const Worksheet& sheet, const std::vector<Uuid>& ids, PlotKind kind, bool doubleY, Graph& graph,
              bool isNewGraph);

}  // namespace lumetrax::PlotRules

// PreparedPlot: one plot of a graph made ready for one drawing pass: its spec, the points it
// draws and measures and, by kind, stack bases, heat grid, box statistics, lower fill curve or
// bubble sizes. Lives only during the pass; the special renderers receive it too.
#pragma once

#include <optional>
#include <vector>

#include "app/render/graph/renderer/HeatGrid.hpp"
#include "core/analysis/BoxStats.hpp"
#include "core/model/PlotSpec.hpp"
#include "core/model/Series.hpp"

namespace lumetrax {

struct PreparedPlot {
    // One box of a box or violin plot: its statistics and the finite values they summarise, and
    // for a violin the density drawn (PlotRenderer::violinDensity), when worked out beforehand.
    struct Box {
        BoxStats stats;
        std::vector<double> data;
        std::optional<std::vector<double>> density = std::nullopt;

        friend bool operator==(const Box&, const Box&) = default;
    };

    PlotSpec spec;
    Series series;
    std::optional<std::vector<double>> stackBase;  // stacked columns: where each point's bar starts
    std::optional<HeatGrid> heat;                  // heat maps
    std::optional<std::vector<Box>> boxes;         // box and violin plots, box k at x = k
    std::optional<Series> lower;                   // areas filled to another column: the lower curve
    std::optional<std::vector<double>> sizes;      // bubbles: one size per series point, 0 or more

    friend bool operator==(const PreparedPlot&, const PreparedPlot&) = default;
};

}  // namespace lumetrax

// HeatGrid: the regular grid of one heat-map plot (X positions from the worksheet rows, Y
// positions from the heat-map columns, the cell values and the two ends of the colour scale), as
// the heat-map, surface and waterfall drawers read it.
#pragma once

#include <optional>
#include <vector>

namespace lumetrax {

struct HeatGrid {
    std::vector<double> x;  // ascending, at least two, equal neighbours allowed
    std::vector<double> y;  // ascending, at least two, equal neighbours allowed
    // z[i][j] is the value at (x[i], y[j]); one row per x, one entry per y; none is an empty cell.
    // At least one cell holds a value and every value held is finite.
    std::vector<std::vector<std::optional<double>>> z;
    double zLo = 0;  // drawn with the low end of the colour map
    double zHi = 1;  // drawn with the high end; always above zLo

    friend bool operator==(const HeatGrid&, const HeatGrid&) = default;
};

}  // namespace lumetrax

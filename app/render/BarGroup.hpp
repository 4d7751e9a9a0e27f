// BarGroup: the page geometry of one column or stacked-column plot: its bars, their common
// horizontal offset from the data positions, and the footprint of each bar with its error bar.
#pragma once

#include <vector>

#include "app/render/Geometry.hpp"

namespace lumetrax {

struct BarGroup {
    double offset = 0;            // points the bars stand beside their data x positions
    std::vector<Rect> rects;      // one per drawn data point, in data order
    std::vector<Rect> footprint;  // per bar: the bar up to the top of its error bar, kept within the plot

    friend bool operator==(const BarGroup&, const BarGroup&) = default;
};

}  // namespace lumetrax

// Scatter3DData: the points of one 3D scatter plot, one entry per kept worksheet row in row order.
#pragma once

#include <vector>

namespace lumetrax {

struct Scatter3DData {
    std::vector<double> x;  // the three lists have equal lengths
    std::vector<double> y;
    std::vector<double> z;

    bool empty() const { return x.empty(); }

    friend bool operator==(const Scatter3DData&, const Scatter3DData&) = default;
};

}  // namespace lumetrax

// Axis3D: one axis of a 3D graph, its resolved scale with the reversal of its settings, mapping
// data values to box coordinates 0…1; and the major ticks of such an axis as box positions with
// their labels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/render/PlotRenderer.hpp"
#include "core/model/AxisScale.hpp"

namespace lumetrax {

struct PlotRenderer::Axis3D {
    // A box coordinate counts as inside the box within these bounds.
    static constexpr double insideLow = -1e-9;
    static constexpr double insideHigh = 1.000000001;

    // One major tick: its box coordinate (clamped to 0…1) and its label markup.
    struct Tick {
        double position = 0;
        std::string label;

        friend bool operator==(const Tick&, const Tick&) = default;
    };

    ResolvedAxis resolved;  // only lo, hi, log, major, labels and exponent are read
    bool reversed = false;

    // The box coordinate of a data value, not clamped (values beyond the range fall outside
    // 0…1); none when the value has no place on the axis: not finite, not positive on a
    // logarithmic axis, or an axis whose range is empty or, when logarithmic, not positive.
    std::optional<double> norm(double value) const;

    static bool inside(double t) { return insideLow <= t && t <= insideHigh; }

    // The major ticks inside the box in the order of the resolved list; ticks without a label
    // are left out.
    std::vector<Tick> ticks() const;
};

}  // namespace lumetrax

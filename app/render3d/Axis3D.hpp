// Axis3D: one axis of a 3D graph, its resolved scale with the reversal of its settings, mapping
// data values to box coordinates 0…1; and the major ticks of such an axis as box positions with
// their labels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/render/graph/renderer/PlotRenderer.hpp"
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

    // Custom ticks, whose values are the major ticks, are labelled only as they are listed:
    // those typed with a label by it (the index of the tick, in order, and a view into the
    // setting's text, which outlives the axis), the others as resolve labels them. Tens of
    // thousands of ticks then cost their values, not their texts.
    struct CustomLabels {
        ResolvedAxis automatic;  // the axis before its custom ticks, whose step labels them
        std::vector<std::pair<std::size_t, std::string_view>> typed;
    };
    std::optional<CustomLabels> custom;

    // The axis of a setting over data from `min` to `max`, as AxisScale::resolve gives it, with
    // its custom ticks (if any) labelled when listed. `spec` must outlive the axis.
    static Axis3D of(const AxisSpec& spec, std::optional<double> min, std::optional<double> max,
                     std::optional<double> positiveMin);

    // How many major ticks have a label, and the label of one of them.
    std::size_t labelled() const;
    std::string label(std::size_t index) const;

    // The box coordinate of a data value, not clamped (values beyond the range fall outside
    // 0…1); none when the value has no place on the axis: not finite, not positive on a
    // logarithmic axis, or an axis whose range is empty or, when logarithmic, not positive.
    std::optional<double> norm(double value) const;

    static bool inside(double t) { return insideLow <= t && t <= insideHigh; }

    // The major ticks inside the box in the order of the resolved list; ticks without a label
    // are left out. Given the device units along the whole axis, only the first tick on each
    // unit is listed, as the axis draws them, and no other tick's label is copied.
    std::vector<Tick> ticks(double units = 0) const;
};

}  // namespace lumetrax

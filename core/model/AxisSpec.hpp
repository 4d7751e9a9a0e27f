// AxisSpec: what the user sets for one axis of a graph (title, range, ticks, scale, grid, break,
// custom ticks), and the axis break in force that the scale resolution works with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/Coding.hpp"

namespace lumetrax {

// A closed range of data values, lower <= upper.
struct AxisBreak {
    double lower = 0;
    double upper = 0;

    friend bool operator==(const AxisBreak&, const AxisBreak&) = default;
};

struct AxisSpec {
    // The member defaults are the standard axis that new graphs and the graph placeholder use.
    std::string title;  // label markup
    bool autoScale = true;
    double min = 0;
    double max = 1;
    bool autoStep = true;
    double step = 0.2;
    std::int64_t minorCount = 1;  // 0 or less: no minor ticks
    bool reversed = false;
    bool logScale = false;
    bool showGrid = false;
    bool ticksInward = true;
    std::optional<bool> breakEnabled;
    std::optional<double> breakFrom;  // the two ends may come in either order
    std::optional<double> breakTo;
    // "1:Pt/C; 2:Pd/C" or "0, 0.5, 1"; read by the axis scale resolution.
    std::optional<std::string> customTicks;
    std::optional<bool> labelsHidden;  // none counts as false

    AxisSpec() = default;
    AxisSpec(std::string title, bool autoScale, double min, double max, bool autoStep, double step,
             std::int64_t minorCount, bool reversed, bool logScale, bool showGrid, bool ticksInward);

    // Title empty, automatic range 0...1 and step 0.2, one minor tick, linear, ticks inward, nothing optional.
    static AxisSpec standard() { return AxisSpec(); }

    // The break that takes effect: switched on, both ends finite and different, and on a logarithmic
    // axis both ends positive. Settings failing this stay stored and simply have no effect. The axis
    // range is deliberately not consulted.
    std::optional<AxisBreak> activeBreak() const;

    bool hidesLabels() const { return labelsHidden.value_or(false); }

    static AxisSpec fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const AxisSpec&, const AxisSpec&) = default;
};

}  // namespace lumetrax

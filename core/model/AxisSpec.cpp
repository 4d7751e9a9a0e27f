// Axis break activation and the JSON coding of axis settings.
#include "core/model/AxisSpec.hpp"

#include <algorithm>
#include <cmath>

namespace lumetrax {

// Carries axis settings between memory and JSON without judging them; only activeBreak checks the
// break settings, and only when asked. The constructor takes the mandatory settings. fromJSON
// fills those through it and then assigns the optional ones, so an unusable break survives loading
// and saving. toJSON uses the same keys, and a setting added to just one of the two functions is
// lost in a round trip.
AxisSpec::AxisSpec(std::string title, bool autoScale, double min, double max, bool autoStep, double step,
                   std::int64_t minorCount, bool reversed, bool logScale, bool showGrid, bool ticksInward)
    : title(std::move(title)),
      autoScale(autoScale),
      min(min),
      max(max),
      autoStep(autoStep),
      step(step),
      minorCount(minorCount),
      reversed(reversed),
      logScale(logScale),
      showGrid(showGrid),
      ticksInward(ticksInward) {}

std::optional<AxisBreak> AxisSpec::activeBreak() const {
    // A switch that was never set counts as off. Testing both ends here makes the dereferences
    // below valid.
    if (!breakEnabled.value_or(false) || !breakFrom || !breakTo) return std::nullopt;
    const double a = *breakFrom;
    const double b = *breakTo;
    // Has to precede the comparisons: NaN equals nothing and is not <= 0, so it would pass both
    // tests below.
    if (!std::isfinite(a) || !std::isfinite(b)) return std::nullopt;
    if (a == b) return std::nullopt;
    // Zero and negative values have no logarithm; on a linear axis a break from -5 to 3 is fine.
    if (logScale && (a <= 0 || b <= 0)) return std::nullopt;
    // Ends entered as 8 and 3 come out as lower 3, upper 8.
    return AxisBreak{std::min(a, b), std::max(a, b)};
}

AxisSpec AxisSpec::fromJSON(const Json& json) {
    using namespace Coding;
    AxisSpec axis(required<std::string>(json, "title"), required<bool>(json, "autoScale"),
                  required<double>(json, "min"), required<double>(json, "max"), required<bool>(json, "autoStep"),
                  required<double>(json, "step"), required<std::int64_t>(json, "minorCount"),
                  required<bool>(json, "reversed"), required<bool>(json, "logScale"), required<bool>(json, "showGrid"),
                  required<bool>(json, "ticksInward"));
    axis.breakEnabled = optional<bool>(json, "breakEnabled");
    axis.breakFrom = optional<double>(json, "breakFrom");
    axis.breakTo = optional<double>(json, "breakTo");
    axis.customTicks = optional<std::string>(json, "customTicks");
    axis.labelsHidden = optional<bool>(json, "labelsHidden");
    return axis;
}

Json AxisSpec::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "title", title);
    put(json, "autoScale", autoScale);
    put(json, "min", min);
    put(json, "max", max);
    put(json, "autoStep", autoStep);
    put(json, "step", step);
    put(json, "minorCount", minorCount);
    put(json, "reversed", reversed);
    put(json, "logScale", logScale);
    put(json, "showGrid", showGrid);
    put(json, "ticksInward", ticksInward);
    putOptional(json, "breakEnabled", breakEnabled);
    putOptional(json, "breakFrom", breakFrom);
    putOptional(json, "breakTo", breakTo);
    putOptional(json, "customTicks", customTicks);
    putOptional(json, "labelsHidden", labelsHidden);
    return json;
}

}  // namespace lumetrax

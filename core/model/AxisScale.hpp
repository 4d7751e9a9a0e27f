// AxisScale: turns the settings of one axis and the extent of its data into the drawn scale —
// range, major and minor tick positions, tick label texts (label markup, powers of ten as
// superscripts) and the power of ten factored out of linear labels. ResolvedAxis is its result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/AxisSpec.hpp"

namespace lumetrax {

// One axis as it is drawn. Computed afresh for every drawing, never stored.
struct ResolvedAxis {
    double lo = 0;
    double hi = 1;
    double step = 0.2;  // 1 on a logarithmic axis
    bool log = false;
    std::vector<double> major;            // ascending, except custom ticks, which keep the user's order
    std::vector<double> minor;            // ascending within each run
    std::vector<std::string> labels;      // one per major tick, in label markup
    std::int64_t exponent = 0;            // power of ten divided out of linear labels; 0 when none
    std::optional<AxisBreak> breakRange;  // lies strictly inside (lo, hi)

    friend bool operator==(const ResolvedAxis&, const ResolvedAxis&) = default;
};

namespace AxisScale {

// A tick the user placed by hand; without a label its value is labelled the ordinary way.
struct CustomTick {
    double value = 0;
    std::optional<std::string> label;

    friend bool operator==(const CustomTick&, const CustomTick&) = default;
};

struct Range {
    double lo = 0;
    double hi = 1;
    double step = 0.2;

    friend bool operator==(const Range&, const Range&) = default;
};

struct LogTickLists {
    std::vector<double> major;
    std::vector<double> minor;

    friend bool operator==(const LogTickLists&, const LogTickLists&) = default;
};

// Bounds that keep every resolution small whatever the settings: a regular tick list spans at
// most this many steps (so at most one more tick), and a step must not be so small against the
// values that neighbouring multiples become indistinguishable.
inline constexpr double maxIntervals = 2000;
inline constexpr double maxMagnitudeToStep = 1e15;
// A manual step that would cut the axis into more intervals than this is ignored.
inline constexpr double maxManualIntervals = 200;
// Minor ticks per major interval; more cannot be told apart on any page, and the count comes from
// project files, so it must not decide how much is allocated.
inline constexpr std::int64_t maxMinorCount = 100;

// The entry point of every renderer. dataMin/dataMax: the extent of the data drawn against the
// axis (none when there is none); positiveMin: the smallest positive data value (logarithmic
// axes); padding: the fraction of the data span added beyond the data on automatic linear ranges.
ResolvedAxis resolve(const AxisSpec& spec, std::optional<double> dataMin, std::optional<double> dataMax,
                     std::optional<double> positiveMin, double padding);

// Everything of resolve except custom ticks; callers use resolve.
ResolvedAxis resolveAuto(const AxisSpec& spec, std::optional<double> dataMin, std::optional<double> dataMax,
                         std::optional<double> positiveMin, double padding);

// A step of the 1-2-5 series that cuts `range` into about `target` parts; 1 for an unusable range.
double niceStep(double range, std::int64_t target);

// A range of whole steps covering min and max; (0, 1, 0.2) for a reversed or non-finite pair.
Range autoRange(double min, double max);

// The multiples of step from lo to hi, or just [lo, hi] when the step does not fit the range.
std::vector<double> ticks(double lo, double hi, double step);

// `count` evenly spaced ticks in every step interval around the major ticks, within lo...hi.
std::vector<double> minorTicks(const std::vector<double>& major, double step, std::int64_t count, double lo, double hi);

// Whole decades from lo to hi as majors, and 2...9 times each decade as minors when asked.
LogTickLists logTicks(double lo, double hi, bool minor);

// Decimals (0...10) a label needs to show multiples of `step` exactly.
int decimals(double step);

// The label of one tick value: fixed-point with the step's decimals, or "m×10\+(e)" for very
// large and very small magnitudes.
std::string format(double value, double step);

// "0, 0.5:half, 1:\g(p)" or "1:Pt/C; 2:Pd/C": the ticks in the order written; none for no text.
std::optional<std::vector<CustomTick>> parseCustomTicks(const std::optional<std::string>& text);

// Custom tick text read as resolve reads it, for callers that keep the ticks' values and make
// labels only for the ticks they draw: visit(value, its own label or none) for each tick that
// lies on `automatic` (the axis as resolveAuto gives it), in the order written. False when the
// text holds no tick at all, in which case the automatic ticks stay.
bool customTicksOn(const ResolvedAxis& automatic, const std::optional<std::string>& text,
                   const std::function<void(double, std::optional<std::string_view>)>& visit);

// The label resolve gives a custom tick that has none of its own.
std::string customTickLabel(double value, const ResolvedAxis& automatic);

// The power of ten to factor out of the labels of a linear axis from lo to hi, or 0.
std::int64_t commonExponent(double lo, double hi);

}  // namespace AxisScale
}  // namespace lumetrax

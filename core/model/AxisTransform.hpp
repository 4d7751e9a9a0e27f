// AxisTransform: the unit conversions between a graph's X axis and its top axis.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class AxisTransform {
    same,
    nmToEV,
    wavenumberToNm,
    wavenumberToMicron,
    celsiusToKelvin,
    kelvinToCelsius,
    minutesToHours
};

template <>
struct EnumStrings<AxisTransform> {
    static constexpr std::array<std::string_view, 7> names{
        "same",          "nmToEV", "wavenumberToNm", "wavenumberToMicron", "celsiusToKelvin", "kelvinToCelsius",
        "minutesToHours"};
};

// An X value as shown on the top axis. Plain IEEE arithmetic: a reciprocal conversion of 0 gives an
// infinity, and the caller decides what a non-finite end means.
double forward(AxisTransform transform, double x);
// A top-axis value back on the X axis; the reciprocal conversions are their own inverses.
double inverse(AxisTransform transform, double x);
// The top axis's title when the user picks the conversion, in label markup; empty for "same".
std::string_view defaultTitle(AxisTransform transform);

}  // namespace lumetrax

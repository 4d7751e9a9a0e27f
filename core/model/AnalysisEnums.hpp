// The stored choices of the analyses: smoothing method, fit model, normalisation, baseline method,
// peak shape and peak-fit baseline, FFT output and window, filter type and interpolation scheme.
// Each is written to the project file as its case name; the colour scale of plots is ColorMap
// (ColorMap.hpp).
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

// Both methods smooth over `window` points; Savitzky-Golay also uses `sgOrder`.
enum class SmoothMethod { savitzkyGolay, adjacentAveraging };

template <>
struct EnumStrings<SmoothMethod> {
    static constexpr std::array<std::string_view, 2> names{"savitzkyGolay", "adjacentAveraging"};
};

enum class FitModelKind { linear, polynomial, exponentialDecay, expAssociation, gaussian, lorentzian };

template <>
struct EnumStrings<FitModelKind> {
    static constexpr std::array<std::string_view, 6> names{"linear",         "polynomial", "exponentialDecay",
                                                           "expAssociation", "gaussian",   "lorentzian"};
};

enum class NormalizeMode { maximum, minMax };

template <>
struct EnumStrings<NormalizeMode> {
    static constexpr std::array<std::string_view, 2> names{"maximum", "minMax"};
};

enum class BaselineMethod { asymmetricLeastSquares, iterativePolynomial, endpoints, shirley, anchors };

template <>
struct EnumStrings<BaselineMethod> {
    static constexpr std::array<std::string_view, 5> names{"asymmetricLeastSquares", "iterativePolynomial", "endpoints",
                                                           "shirley", "anchors"};
};

enum class PeakShape { gaussian, lorentzian, pseudoVoigt };

template <>
struct EnumStrings<PeakShape> {
    static constexpr std::array<std::string_view, 3> names{"gaussian", "lorentzian", "pseudoVoigt"};
};

// `none` is a real choice here (peaks fitted without a baseline), not an absent value.
enum class PeakFitBaseline { none, constant, linear };

template <>
struct EnumStrings<PeakFitBaseline> {
    static constexpr std::array<std::string_view, 3> names{"none", "constant", "linear"};
};

enum class FFTOutput { amplitude, power, phase };

template <>
struct EnumStrings<FFTOutput> {
    static constexpr std::array<std::string_view, 3> names{"amplitude", "power", "phase"};
};

enum class FFTWindow { rectangular, hanning, hamming, blackman };

template <>
struct EnumStrings<FFTWindow> {
    static constexpr std::array<std::string_view, 4> names{"rectangular", "hanning", "hamming", "blackman"};
};

enum class FilterType { lowPass, highPass, bandPass, bandStop };

template <>
struct EnumStrings<FilterType> {
    static constexpr std::array<std::string_view, 4> names{"lowPass", "highPass", "bandPass", "bandStop"};
};

enum class InterpolationMethod { linear, cubicSpline, pchip };

template <>
struct EnumStrings<InterpolationMethod> {
    static constexpr std::array<std::string_view, 3> names{"linear", "cubicSpline", "pchip"};
};

}  // namespace lumetrax

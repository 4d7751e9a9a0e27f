// AnalysisOp: the twelve analyses that can be run on a curve and stored for re-running.
#pragma once

#include <array>
#include <string_view>

#include "core/model/Coding.hpp"

namespace lumetrax {

enum class AnalysisOp {
    smooth,
    normalize,
    derivative,
    integrate,
    baseline,
    findPeaks,
    multiPeakFit,
    fit,
    customFit,
    fft,
    fftFilter,
    interpolate
};

template <>
struct EnumStrings<AnalysisOp> {
    static constexpr std::array<std::string_view, 12> names{"smooth",    "normalize", "derivative",   "integrate",
                                                            "baseline",  "findPeaks", "multiPeakFit", "fit",
                                                            "customFit", "fft",       "fftFilter",    "interpolate"};
};

// True for the operations whose output is not one value per source row and so goes into a
// worksheet of its own; these are also the ones that honour the X-range limit.
constexpr bool makesResultSheet(AnalysisOp op) {
    switch (op) {
        case AnalysisOp::findPeaks:
        case AnalysisOp::multiPeakFit:
        case AnalysisOp::fit:
        case AnalysisOp::customFit:
        case AnalysisOp::fft:
        case AnalysisOp::interpolate:
            return true;
        default:
            return false;
    }
}

}  // namespace lumetrax

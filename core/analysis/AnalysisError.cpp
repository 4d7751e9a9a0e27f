// Case names and the what() text of an analysis failure.
#include "core/analysis/AnalysisError.hpp"

namespace lumetrax {

std::string AnalysisError::caseName(Case c) {
    switch (c) {
        case Case::fitFailed:
            return "fitFailed";
        case Case::notEnoughPoints:
            return "notEnoughPoints";
        case Case::noPeaks:
            return "noPeaks";
        case Case::peaksOutOfRange:
            return "peaksOutOfRange";
    }
    return "fitFailed";
}

AnalysisError::AnalysisError(Case c, std::string text)
    : std::runtime_error(c == Case::fitFailed ? text : caseName(c)), case_(c), text_(std::move(text)) {}

}  // namespace lumetrax

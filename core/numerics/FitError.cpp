// The three fit failures and their case names.
#include "core/numerics/FitError.hpp"

namespace lumetrax {

std::string FitError::caseName(Case c) {
    switch (c) {
        case Case::notEnoughPoints:
            return "notEnoughPoints";
        case Case::singular:
            return "singular";
        case Case::didNotConverge:
            return "didNotConverge";
    }
    return "singular";
}

FitError::FitError(Case c) : std::runtime_error(caseName(c)), case_(c) {}

}  // namespace lumetrax

// RangeSelection: an x range marked with the range tool on one graph; the analysis and fit
// dialogs limit their data to it.
#pragma once

#include "core/model/Uuid.hpp"

namespace lumetrax {

struct RangeSelection {
    Uuid graphID;
    double lo = 0;
    double hi = 0;

    friend bool operator==(const RangeSelection&, const RangeSelection&) = default;
};

}  // namespace lumetrax

// FitReport: a fit result with the label of its data set, behind the fit-report sheet.
// Identified by its id; no value equality, so every new report is shown.
#pragma once

#include <QString>

#include "core/model/Uuid.hpp"
#include "core/numerics/FitResult.hpp"

namespace lumetrax {

struct FitReport {
    Uuid id = Uuid::random();
    FitResult result;
    QString sourceLabel;
};

}  // namespace lumetrax

// ModelComparison: two curve fits of the same data side by side — information criteria (AIC,
// AICc, BIC), Akaike weights and, for fits with different numbers of free parameters, the F test
// for nested models — as one result table.
#pragma once

#include <string>

#include "core/numerics/FitResult.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax::ModelComparison {

// The parameters of the fit that were adjusted: those whose name does not end in "(fixed)".
int freeParameters(const FitResult& fit);

// The "Model comparison" table of fit A against fit B. Never fails: degenerate inputs give "—"
// cells rather than an error.
StatTable compare(const FitResult& a, const FitResult& b, const std::string& nameA, const std::string& nameB);

}  // namespace lumetrax::ModelComparison

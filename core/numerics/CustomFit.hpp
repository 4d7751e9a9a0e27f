// CustomFitter: fits a model written in the formula language (a CustomFitFunction, user-made or
// built-in) to (x, y) points: starting values from the parameters' initial-value expressions over
// DataStats, fixed parameters, bounds by clamping, optional point weights, derived quantities.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/CustomFitError.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/FitError.hpp"
#include "core/numerics/FitResult.hpp"

namespace lumetrax::CustomFitter {

// Points with a non-finite x or y, or a weight that is not a finite number above 0, are left out
// (a weights list shorter than the data gives weight 1 to the rest). Fixed parameters keep their
// starting values; every value the model sees, and every reported value, is clamped to the
// parameter's bounds. With weights (even an empty list) the errors are scaled by the reduced χ²
// of the weighted residuals, which is appended to the derived quantities as "Reduced χ²".
// Throws CustomFitError (parse, badInitial, notEnoughPoints) or the minimiser's FitError.
FitResult fit(const CustomFitFunction& function, std::span<const double> x, std::span<const double> y,
              const std::optional<std::vector<double>>& weights, int maxIterations);

// The starting value of every parameter in order (fixed ones included): its initial-value
// expression evaluated over the DataStats of x and y, then clamped to its bounds (lower first,
// so the upper bound wins when they cross). Throws CustomFitError::badInitial.
std::vector<double> initialValues(const CustomFitFunction& function, std::span<const double> x,
                                  std::span<const double> y);

// The right-hand side of "name = body" (name: letters, digits and "_" only), else the whole text,
// trimmed of white space either way.
std::string bodyOf(std::string_view formula);

}  // namespace lumetrax::CustomFitter

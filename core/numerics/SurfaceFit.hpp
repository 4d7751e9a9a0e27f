// Surface fitting: a SurfaceFunction z = f(x, y) adjusted to scattered (x, y, z) points by the
// Levenberg-Marquardt core, with its result (values, standard errors, R², residual sum) and table.
#pragma once

#include <span>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/numerics/StatTable.hpp"
#include "core/numerics/SurfaceFunction.hpp"

namespace lumetrax {

struct SurfaceFitResult {
    SurfaceFunction function;
    std::vector<double> values;  // every parameter, fixed ones included, in parameter order
    std::vector<double> errors;  // 0 for fixed parameters
    double rSquared = 0;
    double adjustedRSquared = 0;
    double rss = 0;
    int n = 0;  // usable points
    // The model with the variables "x", "y" and then the parameter names.
    ColumnFormula expr;
    // False when the fit did not end at a first-order minimum; `stoppedShort` when it stopped so
    // before its iteration cap (FitResult has the same pair).
    bool converged = true;
    bool stoppedShort = false;

    // The fitted surface at (x, y); NaN where the formula has no value.
    double evaluate(double x, double y) const;

    // "Surface fit: <name>  z = <formula>" with one row per parameter, then R², Adj. R², RSS and N,
    // and a last row of FitResult::notConvergedText when the fit did not converge.
    StatTable table() const;
};

namespace SurfaceFitter {

// Points with a non-finite x, y or z are left out. Throws CustomFitError (parse, badInitial,
// notEnoughPoints: fewer than 3 usable points or no more points than free parameters) or the
// minimiser's FitError.
SurfaceFitResult fit(const SurfaceFunction& function, std::span<const double> x, std::span<const double> y,
                     std::span<const double> z);

}  // namespace SurfaceFitter

}  // namespace lumetrax

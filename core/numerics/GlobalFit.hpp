// Global fitting: one CustomFitFunction fitted to several (x, y) data sets at once, parameters
// named as shared taking one common value and every other free parameter one value per data set;
// the per-set results and the result table.
#pragma once

#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/CustomFitFunction.hpp"
#include "core/numerics/StatTable.hpp"

namespace lumetrax {

// Every per-set list holds one entry per fitted data set: the input data sets in order, less
// those that had no usable point.
struct GlobalFitResult {
    CustomFitFunction function;
    std::set<std::string> shared;             // as passed in, names that are not parameters included
    std::vector<std::vector<double>> values;  // per fitted set, every parameter in order
    std::vector<std::vector<double>> errors;  // per fitted set; 0 for fixed parameters
    std::vector<double> rss;
    std::vector<double> rSquared;
    double totalRSS = 0;         // the minimiser's residual sum of the pooled fit
    int pointCount = 0;          // N, all fitted sets together
    int freeParameterCount = 0;  // P, the values the minimiser adjusted
    // The model with the variables "x" and then the parameter names.
    ColumnFormula expr;
    // Per fitted set, its position in the list of data sets passed in; keeps a set's name with its
    // own values when an earlier set was dropped.
    std::vector<int> datasetIndices;
    // False when the fit did not end at a first-order minimum; `stoppedShort` when it stopped so
    // before its iteration cap (FitResult has the same pair).
    bool converged = true;
    bool stoppedShort = false;

    // The model at x with the parameters of fitted set `dataset`; NaN where the formula has no
    // value or the index is outside `values`.
    double evaluate(int dataset, double x) const;

    // "Global fit: <name>", a value and an "SE" column per fitted set, R² and RSS rows, a last row
    // of FitResult::notConvergedText when the fit did not converge, and the notes. `datasetNames` holds one name per
    // data set passed to the fit, in that order; each fitted set is headed by the name at its own input position (empty
    // when the list is short).
    StatTable table(const std::vector<std::string>& datasetNames) const;
};

namespace GlobalFitter {

struct Dataset {
    std::vector<double> x;
    std::vector<double> y;
};

// Throws CustomFitError (parse, badInitial, notEnoughPoints when no set has a usable point or the
// pooled points do not outnumber the adjusted values) or the minimiser's FitError.
GlobalFitResult fit(const CustomFitFunction& function, const std::vector<Dataset>& datasets,
                    const std::set<std::string>& shared);

}  // namespace GlobalFitter

}  // namespace lumetrax

// Starting parameter vectors of the four nonlinear built-in models, read off the data: the
// extreme point, baseline and half-height width of a peak or dip, and a logarithmic grid search
// for the time constant of the two exponential models.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/model/AnalysisEnums.hpp"

namespace lumetrax::Fitter {

struct TimeConstantGuess {
    double t = 0;
    std::vector<double> coef;
};

// The best of 121 time constants from span/50 to 50·span, evenly spaced on a log scale, each with
// its linear coefficients solved exactly: c₀ + c₁·exp(−(x − xmin)/τ) with `twoTerm`, otherwise
// c₀·(1 − exp(−x/τ)). No value for fewer than 3 points, lengths that differ, or when no τ gives a
// finite fit. Ties keep the smaller τ.
std::optional<TimeConstantGuess> gridTimeConstant(std::span<const double> x, std::span<const double> y, bool twoTerm);

// [y0, A, t] for exponentialDecay, [a, b] for expAssociation, [y0, xc, w, H] for the peaks, and
// nothing for linear and polynomial. Uses the first min(x.size(), y.size()) pairs; the peak models
// need at least one.
std::vector<double> initialGuess(FitModelKind model, std::span<const double> x, std::span<const double> y);

}  // namespace lumetrax::Fitter

// The built-in peak, decay and sigmoid models of the fit library in closed form over runs of
// points: each point's value and every partial from one exponential (or one power), in loops
// without calls that the compiler vectorises. A user fit whose formula and parameters are those of
// one of these models takes them instead of the formula's program; they agree with the program to
// rounding, and where anything of a run is not finite the caller takes the program for that run.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace lumetrax {
struct CustomFitFunction;
}

namespace lumetrax::Fitter {

enum class BuiltInCurve { gauss, gaussAmp, lorentz, pseudoVoigt, expDec1, expDec2, expDec3, hill, logistic };

// The model a fit function is: its formula's text and its parameter names, in order, are those of
// the library model of that name (initial values and bounds may differ); none for any other.
std::optional<BuiltInCurve> builtInCurve(const CustomFitFunction& function);

// values[i] and partials[k·count + i] = ∂values[i]/∂p[k] at x[i], for every parameter of the model
// in its order. False where a value or partial of the run is not finite (nothing is then promised
// of either).
bool builtInCurveRun(BuiltInCurve curve, const double* x, std::span<const double> p, std::size_t count, double* values,
                     double* partials);

// The sums of the minimiser's fused pass over a run of points (NormalSums' lanes, added to `lanes`
// and `roundingLanes` in its order: Σr², then per k the row Jᵀr_k, JᵀJ_kk … JᵀJ_k,n−1, each in eight
// lanes by the point's place modulo 8, and Σ|r|·|f|) straight from the closed form, the values and
// partials kept in registers: the same bits as the values and partials of builtInCurveRun summed
// by NormalSums. False, with the lanes left as they were, where this form is not had (for this
// curve or on this processor) or a sum is not finite; the caller then takes the runs.
bool builtInCurveSums(BuiltInCurve curve, const double* x, const double* y, std::span<const double> p, std::size_t count,
                      double* lanes, double* roundingLanes);

// Whether the model's formula has no value at any point for these parameters: a decay whose time
// constant is exactly 0 (of either sign) divides by it, which the formula's program answers with
// no value, NaN, for every value and partial. The caller writes those itself rather than running
// the program over every point (a trial the search clamps to that bound).
bool builtInCurveHasNoValue(BuiltInCurve curve, std::span<const double> p);

// values[i] alone, a run of points at a time; false where a value or partial is not finite.
bool builtInCurveValues(BuiltInCurve curve, std::span<const double> x, std::span<const double> p,
                        std::span<double> values);

}  // namespace lumetrax::Fitter

// The built-in curve models (line, polynomial, exponential decay and association, Gaussian and
// Lorentzian peaks): their values and equation texts, the exact polynomial least-squares fit and
// the nonlinear fits through the Levenberg-Marquardt core.
#pragma once

#include <span>
#include <string>

#include "core/model/AnalysisEnums.hpp"
#include "core/numerics/FitError.hpp"
#include "core/numerics/FitResult.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"

namespace lumetrax::Fitter {

// 4·ln 2: the Gaussian's exponent for a width given as full width at half maximum.
inline constexpr double fourLn2 = 2.772588722239781;

// Checks the point count, clamps the polynomial order to 1 … 9 and dispatches to polynomialFit
// or nonlinearFit. Pairs beyond the shorter of x and y, and pairs with a value that is not finite,
// are left out. Throws FitError (notEnoughPoints below 2 usable points).
FitResult fit(FitModelKind model, std::span<const double> x, std::span<const double> y, int polynomialOrder);

// Linear least squares by an orthogonal factorisation of the powers of x scaled to unit column norm
// (so that x spanning many decades still gives a well-conditioned system), taken about the middle of
// the data when that shift is exact (years, wavelengths, channel numbers); coefficients, errors and
// covariance are reported for the unscaled powers of x, while the curve and its bands come from the
// powers about that middle (FitResult::centred). Needs order + 2 points. Throws
// FitError::notEnoughPoints, or FitError::singular when the powers are linearly dependent (fewer
// distinct x than coefficients).
FitResult polynomialFit(std::span<const double> x, std::span<const double> y, int order, FitModelKind model);

// exponentialDecay, expAssociation, gaussian or lorentzian from the starting values of
// initialGuess, at most 400 steps. Needs one point more than parameters. Throws FitError.
FitResult nonlinearFit(FitModelKind model, std::span<const double> x, std::span<const double> y);

// A nonlinear model over runs of points, with the memo that spares the forward-difference columns
// of its additive and multiplying parameters their own exponentials. Every value is bit for bit
// the one `evaluate` gives.
RunModel runModel(FitModelKind model);

// The same with the model's derivatives in closed form, as the minimiser takes it in
// nonlinearFit: its Jacobian is then one pass over the points, not one per moved parameter.
RunModel exactRunModel(FitModelKind model);

// The model's value; linear and polynomial take any number of coefficients (lowest power first).
double evaluate(FitModelKind model, double x, std::span<const double> p);

// "y = …" as shown to the user; `order` is read only for polynomial.
std::string formula(FitModelKind model, int order);

}  // namespace lumetrax::Fitter

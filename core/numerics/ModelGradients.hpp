// Closed-form gradients of the built-in models in their parameters: the four nonlinear curve
// models of Fitter::evaluate, the packed multi-peak model (baseline and Gaussian, Lorentzian or
// pseudo-Voigt peaks) and the four built-in surface models. Exact derivatives make a fit's
// Jacobian independent of the units of x and y, and cost one pass over the data instead of one per
// parameter.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "core/model/AnalysisEnums.hpp"

namespace lumetrax {
struct SurfaceFunction;
}

namespace lumetrax::Fitter {

// out[k] = ∂ evaluate(model, x, p)/∂p[k], with the parametrisation of Fitter::evaluate; out.size()
// == p.size(), and p holds at least the model's parameters. linear and polynomial give the powers
// of x.
void gradient(FitModelKind model, double x, std::span<const double> p, std::span<double> out);

// The model over a run of abscissae at once: values[i] = evaluate(model, x[i], p) bit for bit, and
// jacobian[k·stride + i] = ∂ values[i]/∂p[k] (a column per parameter, as the minimiser holds its
// Jacobian; stride ≥ x.size()). Each point's exponential serves its value and its gradient.
void gradientRun(FitModelKind model, std::span<const double> x, std::span<const double> p, std::span<double> values,
                 std::span<double> jacobian, std::size_t stride);

// The packed multi-peak model of MultiPeakFitter::fit: the baseline parameters (none; b₀; b₀ and
// b₁ with the line b₀ + b₁·(x − xMid)), then per peak the centre c, the width w, the height H and,
// for pseudoVoigt, u with the Lorentz fraction η = (tanh u + 1)/2; the value is the baseline plus
// H·profile per peak, the profile taken at t = (x − c)/max(|w|, 1e-300). out[k] = ∂value/∂p[k];
// out.size() == p.size(), and entries of an incomplete last peak are 0.
void peakGradient(PeakShape shape, PeakFitBaseline baseline, double xMid, double x, std::span<const double> p,
                  std::span<double> out);

// The built-in surface models of SurfaceFunction::library(), in its order:
// plane z0 + a·x + b·y (z0, a, b); poly2D z0 + a·x + b·y + c·x² + d·y² + f·x·y (z0, a, b, c, d, f);
// gauss2D z0 + A·exp(−(x−xc)²/(2·wx²) − (y−yc)²/(2·wy²)) and lorentz2D
// z0 + A/(1 + ((x−xc)/wx)² + ((y−yc)/wy)²) (z0, A, xc, yc, wx, wy).
enum class SurfaceModel { plane, poly2D, gauss2D, lorentz2D };

// The built-in model a surface function is: its formula text and parameter names are those of a
// library model (the name, initial values and bounds may differ); none for any other.
std::optional<SurfaceModel> builtInSurfaceModel(const SurfaceFunction& function);

// out[k] = ∂z/∂p[k] at (x, y); out.size() == p.size() == the model's parameter count.
void surfaceGradient(SurfaceModel model, double x, double y, std::span<const double> p, std::span<double> out);

}  // namespace lumetrax::Fitter

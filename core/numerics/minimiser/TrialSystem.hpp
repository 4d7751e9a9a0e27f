// The scaled normal equations of a trial step, and what else is read off them.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "core/numerics/Numerics.hpp"

namespace lumetrax::Fitter::minimiser {

// √|diagonal| of a symmetric matrix, 1 where that is zero or not finite.
std::vector<double> diagonalScales(const Numerics::Matrix& a);

// The inverse of a symmetric matrix computed as that of D⁻¹AD⁻¹ (D = √diag A); none where it has none.
std::optional<Numerics::Matrix> invertScaled(const Numerics::Matrix& a);

// The damped step (Â + λI)·z = D⁻¹g, δ = D⁻¹z, in the parameters scaled by d.
std::optional<std::vector<double>> dampedStep(const Numerics::Matrix& a, std::span<const double> g,
                                              std::span<const double> d, double lambda);

// The share of the sum s that the linearised model could still remove.
double remainingShare(const Numerics::Matrix& a, std::span<const double> g, std::span<const double> d, double s);

// The largest variance inflation of the scaled normal matrix.
double largestInflation(const Numerics::Matrix& a, std::span<const double> d);

}  // namespace lumetrax::Fitter::minimiser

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

// The eigenvalues (ascending) and eigenvectors (vectors[i] belongs to values[i]) of a symmetric
// matrix, by cyclic Jacobi rotations. False when an entry is not finite.
bool symmetricEigen(const Numerics::Matrix& a, std::vector<double>& values, Numerics::Matrix& vectors);
// The same on a matrix it overwrites, into vectors already of that order without allocating.
bool symmetricEigenInPlace(Numerics::Matrix& m, std::vector<double>& values, Numerics::Matrix& vectors);

// The damped system of one iteration, factorised once: in the parameters scaled by d,
// Â = D⁻¹AD⁻¹ = VΛVᵀ and b = VᵀD⁻¹g, so that the step z(λ) = V(Λ + λ)⁻¹b of any damping λ costs
// O(n²) and its length and predicted decrease O(n). Every damping trial of the iteration reuses it.
class TrialSystem {
public:
    // False when the system holds an entry that is not finite.
    bool factorise(const Numerics::Matrix& a, std::span<const double> g, std::span<const double> d);

    // |z(λ)|. At λ = 0 the directions of Â that no data determine (an eigenvalue of 0, or below it
    // by rounding) are left out: the Gauss-Newton step of least length. A direction the data
    // determine only faintly is kept, as MINPACK keeps it: its long step brings in the damping.
    double stepLength(double lambda) const;

    // The damping whose step is as long as `radius` within a tenth (Moré 1978), found by Newton's
    // method on 1/|z(λ)| from `previous`; 0 when the Gauss-Newton step is no longer than 1.1·radius.
    double dampingFor(double radius, double previous) const;

    // The step δ = D⁻¹z(λ) in the (column-scaled) parameters.
    void step(double lambda, std::vector<double>& delta) const;

    // For z(λ): zᵀÂz (the decrease of the linearised sum's first part) and |z|².
    void parts(double lambda, double& curved, double& length2) const;

    std::size_t size() const { return values_.size(); }
    const std::vector<double>& eigenvalues() const { return values_; }
    const Numerics::Matrix& eigenvectors() const { return vectors_; }
    std::span<const double> scales() const { return d_; }

private:
    double coefficient(std::size_t i, double lambda) const;

    std::vector<double> values_, b_, d_;
    Numerics::Matrix vectors_, scaled_;
};

}  // namespace lumetrax::Fitter::minimiser

// ScaledMatrix: a symmetric matrix carried with a power of two per row and column, so that the
// inverse normal matrix and the covariance of a fit whose parameters differ in size by hundreds of
// decades keep every entry, and give the standard errors and the variance of a fitted value without
// forming an entry beyond the range of doubles.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/numerics/Numerics.hpp"

namespace lumetrax {

// M held as M̂ and powers of two s: M[j][k] = M̂[j][k]/(s_j·s_k). An amplitude of 1e190 fitted far
// from x = 0 beside a time constant of 12 has a variance of about 1e383, which a double cannot hold,
// and a standard error of about 1e191, which it can. M̂ is kept balanced: each positive finite
// diagonal entry lies in [1, 4), so the entries of a covariance stay within ±4.
struct ScaledMatrix {
    Numerics::Matrix scaled;
    std::vector<double> scales;

    // m itself (unit scales), balanced.
    static ScaledMatrix of(Numerics::Matrix m);
    // M[j][k] = m[j][k]/(scales_j·scales_k), balanced; `scales` are powers of two, one per row.
    static ScaledMatrix of(Numerics::Matrix m, std::vector<double> scales);

    std::size_t size() const { return scaled.size(); }

    // M[j][k]; infinite where too large for a double.
    double entry(std::size_t j, std::size_t k) const;
    Numerics::Matrix unscaled() const;

    // factor·M.
    ScaledMatrix times(double factor) const;

    // √(factor·M[k][k]) for each k, 0 where that product is negative or not a number: the standard
    // errors when M is the inverse normal matrix and factor the residual variance.
    std::vector<double> rootsOfDiagonal(double factor) const;

    // gᵀ·M·g, one entry of g per row: the variance of a quantity whose gradient in the parameters is
    // g when M is their covariance. NaN when g is shorter than M.
    double quadraticForm(std::span<const double> g) const;

    // G·M·Gᵀ for a matrix G of as many columns as M has rows (the covariance of other parameters
    // whose derivatives in these are G), without forming an entry of M or of the product.
    ScaledMatrix mapped(const Numerics::Matrix& g) const;
};

}  // namespace lumetrax

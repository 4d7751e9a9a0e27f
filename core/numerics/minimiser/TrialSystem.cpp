#include "core/numerics/minimiser/TrialSystem.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numerics/minimiser/Constants.hpp"

namespace lumetrax::Fitter::minimiser {

// √|diagonal| of a symmetric matrix, 1 where that is zero or not finite.
std::vector<double> diagonalScales(const Numerics::Matrix& a) {
    std::vector<double> d(a.size(), 1.0);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double s = std::sqrt(std::fabs(a[k][k]));
        if (s > 0 && std::isfinite(s)) d[k] = s;
    }
    return d;
}

// Numerics::invert judges a pivot against the largest entry of the matrix, so a normal matrix
// whose parameters differ in scale by many decades looks singular to it although it is not.
// Inverting D⁻¹AD⁻¹ (D = √diag A), whose diagonal is all ones, removes those decades.
std::optional<Numerics::Matrix> invertScaled(const Numerics::Matrix& a) {
    if (a.empty()) return std::nullopt;
    const std::vector<double> d = diagonalScales(a);
    Numerics::Matrix scaled = a;
    for (std::size_t k = 0; k < a.size(); ++k)
        for (std::size_t l = 0; l < a.size(); ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
    auto inverse = Numerics::invert(scaled);
    if (!inverse) return std::nullopt;
    for (std::size_t k = 0; k < a.size(); ++k)
        for (std::size_t l = 0; l < a.size(); ++l) {
            (*inverse)[k][l] /= d[k] * d[l];
            if (!std::isfinite((*inverse)[k][l])) return std::nullopt;
        }
    return inverse;
}

// The damped system of one trial in the parameters scaled by D = √diag(JᵀJ): (Â + λI)·z = D⁻¹g with
// Â = D⁻¹JᵀJD⁻¹, δ = D⁻¹z. The damping is relative to each parameter's own curvature, so a
// parameter whose Jacobian column is tiny (an amplitude multiplying exp(−x/t) far from x = 0) moves
// as freely as one of order one; a column that is zero gets λ alone and so no step.
std::optional<std::vector<double>> dampedStep(const Numerics::Matrix& a, std::span<const double> g,
                                              std::span<const double> d, double lambda) {
    const std::size_t n = g.size();
    if (n == 0) return std::nullopt;
    Numerics::Matrix scaled(n, std::vector<double>(n));
    std::vector<double> rhs(n);
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t l = 0; l < n; ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
        scaled[k][k] += lambda;
        rhs[k] = g[k] / d[k];
    }
    auto z = Numerics::solve(scaled, rhs);
    if (!z) return std::nullopt;
    for (std::size_t k = 0; k < n; ++k) {
        (*z)[k] /= d[k];
        if (!std::isfinite((*z)[k])) return std::nullopt;
    }
    return z;
}

// The share of the sum of squares that the linearised model could still remove: |P r|²/|r|², P
// the projection onto the span of the Jacobian's columns, from the scaled normal equations with a
// faint damping that leaves out only directions no data determine. It is the squared cosine
// between the residuals and the nearest change the parameters can make, so it does not depend on
// the parameters' units or on how they are combined, unlike the cosine with each column alone,
// which misses a minimum along a narrow valley of two coupled parameters.
double remainingShare(const Numerics::Matrix& a, std::span<const double> g, std::span<const double> d, double s) {
    auto z = dampedStep(a, g, d, kOptimalityDamping);
    if (!z) return std::numeric_limits<double>::infinity();
    double predicted = 0;
    for (std::size_t k = 0; k < g.size(); ++k) predicted += g[k] * (*z)[k];
    // Rounding can make the share of a nearly singular system come out slightly negative.
    return std::isfinite(predicted) ? std::fabs(predicted) / s : std::numeric_limits<double>::infinity();
}

// The largest variance inflation of the scaled normal matrix, (Â⁻¹)ₖₖ with Â of unit diagonal:
// 1 for independent parameters, 1/(1 − R²) for one that the others explain to R². Infinite when
// Â cannot be inverted.
double largestInflation(const Numerics::Matrix& a, std::span<const double> d) {
    const std::size_t n = a.size();
    Numerics::Matrix scaled(n, std::vector<double>(n));
    for (std::size_t k = 0; k < n; ++k)
        for (std::size_t l = 0; l < n; ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
    for (std::size_t k = 0; k < n; ++k)
        if (scaled[k][k] == 0) scaled[k][k] = 1;  // a parameter the model ignores couples to nothing
    const auto inverse = Numerics::invert(scaled);
    if (!inverse) return std::numeric_limits<double>::infinity();
    double largest = 1;
    for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs((*inverse)[k][k]));
    return largest;
}

}  // namespace lumetrax::Fitter::minimiser

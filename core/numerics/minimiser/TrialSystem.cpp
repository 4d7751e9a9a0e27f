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

bool symmetricEigen(const Numerics::Matrix& a, std::vector<double>& values, Numerics::Matrix& vectors) {
    Numerics::Matrix m = a;
    return symmetricEigenInPlace(m, values, vectors);
}

bool symmetricEigenInPlace(Numerics::Matrix& m, std::vector<double>& values, Numerics::Matrix& vectors) {
    const std::size_t n = m.size();
    // Sized once: a matrix of the same order as before takes no allocation.
    vectors.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        vectors[k].resize(n);
        std::fill(vectors[k].begin(), vectors[k].end(), 0.0);
        vectors[k][k] = 1;
        for (std::size_t l = 0; l < n; ++l)
            if (!std::isfinite(m[k][l])) return false;
    }
    // Cyclic sweeps until the off-diagonal part is rounding next to the diagonal.
    for (int sweep = 0; sweep < 100; ++sweep) {
        double off = 0, diagonal = 0;
        for (std::size_t k = 0; k < n; ++k) {
            diagonal += m[k][k] * m[k][k];
            for (std::size_t l = k + 1; l < n; ++l) off += m[k][l] * m[k][l];
        }
        if (off <= 1e-36 * diagonal || off == 0) break;
        for (std::size_t p = 0; p + 1 < n; ++p)
            for (std::size_t q = p + 1; q < n; ++q) {
                if (m[p][q] == 0) continue;
                const double theta = (m[q][q] - m[p][p]) / (2 * m[p][q]);
                const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (std::size_t k = 0; k < n; ++k) {
                    const double kp = m[k][p], kq = m[k][q];
                    m[k][p] = c * kp - s * kq;
                    m[k][q] = s * kp + c * kq;
                }
                for (std::size_t k = 0; k < n; ++k) {
                    const double pk = m[p][k], qk = m[q][k];
                    m[p][k] = c * pk - s * qk;
                    m[q][k] = s * pk + c * qk;
                }
                // Columns of the rotations, kept as rows: vectors[i] is the i-th eigenvector.
                for (std::size_t k = 0; k < n; ++k) {
                    const double vp = vectors[p][k], vq = vectors[q][k];
                    vectors[p][k] = c * vp - s * vq;
                    vectors[q][k] = s * vp + c * vq;
                }
            }
    }
    values.resize(n);
    for (std::size_t k = 0; k < n; ++k) values[k] = m[k][k];
    // Ascending, by selection: rows of vectors swapped, not copied.
    for (std::size_t k = 0; k < n; ++k) {
        std::size_t least = k;
        for (std::size_t l = k + 1; l < n; ++l)
            if (values[l] < values[least]) least = l;
        if (least != k) {
            std::swap(values[k], values[least]);
            std::swap(vectors[k], vectors[least]);
        }
    }
    return true;
}

bool TrialSystem::factorise(const Numerics::Matrix& a, std::span<const double> g, std::span<const double> d) {
    const std::size_t n = g.size();
    d_.assign(d.begin(), d.end());
    scaled_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        scaled_[k].resize(n);
        for (std::size_t l = 0; l < n; ++l) scaled_[k][l] = a[k][l] / (d[k] * d[l]);
    }
    if (!symmetricEigenInPlace(scaled_, values_, vectors_)) return false;
    b_.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0;
        for (std::size_t k = 0; k < n; ++k) sum += vectors_[i][k] * (g[k] / d[k]);
        b_[i] = sum;
        if (!std::isfinite(sum)) return false;
    }
    return true;
}

// The component of z(λ) along eigenvector i.
double TrialSystem::coefficient(std::size_t i, double lambda) const {
    const double v = std::max(values_[i], 0.0);
    if (lambda == 0 && v <= 0) return 0;
    return b_[i] / (v + lambda);
}

double TrialSystem::stepLength(double lambda) const {
    double sum = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const double c = coefficient(i, lambda);
        sum += c * c;
    }
    return std::sqrt(sum);
}

// Moré's iteration (1978, as MINPACK's lmpar): Newton's method on 1/|z(λ)| − 1/radius from the
// damping of the previous trial, kept within a lower bound (Newton's first step from λ = 0 where
// every direction is determined) and an upper one (|b|/radius), at most ten rounds. Starting where
// the last trial left the damping matters: any λ whose step is within a tenth of the radius is
// taken, and the one reached depends on where the rounds begin.
double TrialSystem::dampingFor(double radius, double previous) const {
    const double gaussNewton = stepLength(0);
    double excess = gaussNewton - radius;
    if (excess <= 0.1 * radius) return 0;
    // Σ c_i²/(λ_i + λ) over the determined directions: |z|·(−d|z|/dλ).
    const auto slope = [this](double lambda) {
        double sum = 0;
        for (std::size_t i = 0; i < values_.size(); ++i) {
            const double c = coefficient(i, lambda);
            if (c != 0) sum += c * c / (std::max(values_[i], 0.0) + lambda);
        }
        return sum;
    };
    bool determined = true;
    for (double v : values_) determined = determined && v > 0;
    double low = 0;
    if (determined) {
        const double s = slope(0);
        if (s > 0 && std::isfinite(s)) low = excess / radius * gaussNewton * gaussNewton / s;
    }
    double bNorm = 0;
    for (double v : b_) bNorm += v * v;
    bNorm = std::sqrt(bNorm);
    double high = bNorm / radius;  // |z(λ)| ≤ |b|/λ
    double lambda = std::min(std::max(previous, low), high);
    if (lambda == 0) lambda = bNorm / gaussNewton;
    for (int round = 1;; ++round) {
        if (lambda == 0) lambda = std::max(std::numeric_limits<double>::min(), 1e-3 * high);
        const double length = stepLength(lambda);
        const double last = excess;
        excess = length - radius;
        if (std::fabs(excess) <= 0.1 * radius || (low == 0 && excess <= last && last < 0) || round == 10) return lambda;
        const double s = slope(lambda);
        const double correction = s > 0 && std::isfinite(s) ? excess / radius * length * length / s : 0;
        if (excess > 0) low = std::max(low, lambda);
        if (excess < 0) high = std::min(high, lambda);
        lambda = std::max(low, lambda + correction);
    }
}

void TrialSystem::step(double lambda, std::vector<double>& delta) const {
    const std::size_t n = values_.size();
    delta.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double c = coefficient(i, lambda);
        if (c == 0) continue;
        for (std::size_t k = 0; k < n; ++k) delta[k] += c * vectors_[i][k];
    }
    for (std::size_t k = 0; k < n; ++k) delta[k] /= d_[k];
}

void TrialSystem::parts(double lambda, double& curved, double& length2) const {
    curved = 0;
    length2 = 0;
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const double c = coefficient(i, lambda);
        curved += std::max(values_[i], 0.0) * c * c;
        length2 += c * c;
    }
}

}  // namespace lumetrax::Fitter::minimiser

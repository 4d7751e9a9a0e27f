// A symmetric matrix with a power of two per row and column: balancing, entries, scaling, the roots
// of the diagonal, quadratic forms and the mapping onto other parameters.
#include "core/numerics/ScaledMatrix.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace lumetrax {

namespace {

// The exponent e of a power of two 2^e.
int exponentOf(double powerOfTwo) {
    return std::ilogb(powerOfTwo);
}

// Moves each positive diagonal entry into [1, 4) by an even power of two, and its scale along, so
// that the entries of a covariance (bounded by the roots of their diagonal entries) stay small.
void balance(ScaledMatrix& m) {
    const std::size_t n = m.scaled.size();
    std::vector<int> shift(n, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const double d = m.scaled[k][k];
        if (!(d > 0) || !std::isfinite(d)) continue;
        int e = 0;
        std::frexp(d, &e);  // d in [2^(e−1), 2^e)
        const int a = -((e - 1) >> 1);
        if (std::isnormal(std::ldexp(m.scales[k], a))) shift[k] = a;
    }
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) m.scaled[j][k] = std::ldexp(m.scaled[j][k], shift[j] + shift[k]);
        m.scales[j] = std::ldexp(m.scales[j], shift[j]);
    }
}

}  // namespace

ScaledMatrix ScaledMatrix::of(Numerics::Matrix m) {
    std::vector<double> scales(m.size(), 1.0);
    return of(std::move(m), std::move(scales));
}

ScaledMatrix ScaledMatrix::of(Numerics::Matrix m, std::vector<double> scales) {
    ScaledMatrix s{std::move(m), std::move(scales)};
    s.scales.resize(s.scaled.size(), 1.0);
    balance(s);
    return s;
}

double ScaledMatrix::entry(std::size_t j, std::size_t k) const {
    // One step, so that a large and a small scale do not overflow or underflow on the way.
    return std::ldexp(scaled[j][k], -(exponentOf(scales[j]) + exponentOf(scales[k])));
}

Numerics::Matrix ScaledMatrix::unscaled() const {
    Numerics::Matrix m(size(), std::vector<double>(size()));
    for (std::size_t j = 0; j < size(); ++j)
        for (std::size_t k = 0; k < size(); ++k) m[j][k] = entry(j, k);
    return m;
}

ScaledMatrix ScaledMatrix::times(double factor) const {
    ScaledMatrix s = *this;
    for (auto& row : s.scaled)
        for (double& v : row) v *= factor;
    balance(s);
    return s;
}

std::vector<double> ScaledMatrix::rootsOfDiagonal(double factor) const {
    std::vector<double> roots(size(), 0.0);
    for (std::size_t k = 0; k < size(); ++k) {
        const double product = factor * scaled[k][k];
        if (!(product >= 0)) continue;
        const double root = std::isfinite(product) ? std::sqrt(product) : std::sqrt(factor) * std::sqrt(scaled[k][k]);
        roots[k] = std::ldexp(root, -exponentOf(scales[k]));
    }
    return roots;
}

double ScaledMatrix::quadraticForm(std::span<const double> g) const {
    const std::size_t n = size();
    if (g.size() < n) return std::numeric_limits<double>::quiet_NaN();
    std::vector<double> h(n);
    for (std::size_t k = 0; k < n; ++k) h[k] = std::ldexp(g[k], -exponentOf(scales[k]));
    // Parameters the quantity does not depend on are left out, whatever their entries.
    double sum = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (h[j] == 0) continue;
        for (std::size_t k = 0; k < n; ++k)
            if (h[k] != 0) sum += h[j] * scaled[j][k] * h[k];
    }
    return sum;
}

ScaledMatrix ScaledMatrix::mapped(const Numerics::Matrix& g) const {
    const std::size_t n = size();
    const std::size_t rows = g.size();
    // Row i of G·S⁻¹, multiplied by a power of two 2^ρᵢ that brings its largest entry near 1.
    Numerics::Matrix h(rows, std::vector<double>(n, 0.0));
    std::vector<double> rowScales(rows, 1.0);
    for (std::size_t i = 0; i < rows; ++i) {
        int largest = INT_MIN;
        for (std::size_t k = 0; k < n && k < g[i].size(); ++k)
            if (g[i][k] != 0 && std::isfinite(g[i][k]))
                largest = std::max(largest, std::ilogb(g[i][k]) - exponentOf(scales[k]));
        int rho = largest == INT_MIN ? 0 : -largest;
        if (!std::isnormal(std::ldexp(1.0, rho))) rho = 0;
        rowScales[i] = std::ldexp(1.0, rho);
        for (std::size_t k = 0; k < n && k < g[i].size(); ++k)
            h[i][k] = std::ldexp(g[i][k], rho - exponentOf(scales[k]));
    }
    Numerics::Matrix product(rows, std::vector<double>(rows, 0.0));
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < rows; ++j) {
            double sum = 0;
            for (std::size_t k = 0; k < n; ++k)
                for (std::size_t l = 0; l < n; ++l) sum += h[i][k] * scaled[k][l] * h[j][l];
            product[i][j] = sum;
        }
    return of(std::move(product), std::move(rowScales));
}

}  // namespace lumetrax

// Levenberg-Marquardt minimiser: Jacobian, normal equations, damped trial steps and the final
// inverse normal matrix.
#include "core/numerics/LevenbergMarquardt.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

namespace lumetrax::Fitter {

namespace {

constexpr double kStartDamping = 1e-3;
constexpr double kDampingFactor = 10;
constexpr double kDampingFloor = 1e-12;
constexpr int kAttemptsPerIteration = 12;
constexpr double kTrialDiagonalAddend = 1e-15;
constexpr double kRelativeTolerance = 1e-12;
constexpr double kTinySum = 1e-300;
constexpr double kAbsoluteTolerance = 1e-312;

// Buffers sized once per call, so the loops over the points allocate nothing.
class Problem {
public:
    Problem(std::span<const double> x, std::span<const double> y, std::size_t n, const ModelFunction& f)
        : x_(x.first(std::min(x.size(), y.size()))),
          y_(y.first(x_.size())),
          n_(n),
          f_(f),
          jacobian_(x_.size() * n),
          shifted_(n) {}

    std::size_t pointCount() const { return x_.size(); }

    // S(p), leaving f(x_i, p) in `values`.
    double sumOfSquares(std::span<const double> p, std::vector<double>& values) const {
        values.resize(x_.size());
        double s = 0;
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const double v = f_(x_[i], p);
            values[i] = v;
            const double r = y_[i] - v;
            s += r * r;
        }
        return s;
    }

    // Forward differences against the values at p, which the caller already holds. The divisor is
    // the step itself, not the difference of the two parameter values.
    void formJacobian(std::span<const double> p, const std::vector<double>& values) {
        const std::size_t m = x_.size();
        for (std::size_t k = 0; k < n_; ++k) {
            std::copy(p.begin(), p.end(), shifted_.begin());
            const double h = std::max(std::fabs(p[k]) * 1e-7, 1e-10);
            shifted_[k] += h;
            for (std::size_t i = 0; i < m; ++i) jacobian_[i * n_ + k] = (f_(x_[i], shifted_) - values[i]) / h;
        }
    }

    // A = JᵀJ and g = Jᵀr, accumulated row by row over the upper triangle, then mirrored.
    void formNormal(const std::vector<double>& values, Numerics::Matrix& a, std::vector<double>& g) const {
        a.assign(n_, std::vector<double>(n_, 0.0));
        g.assign(n_, 0.0);
        for (std::size_t i = 0; i < x_.size(); ++i) {
            const double* row = jacobian_.data() + i * n_;
            const double r = y_[i] - values[i];
            for (std::size_t k = 0; k < n_; ++k) {
                g[k] += r * row[k];
                double* ak = a[k].data();
                for (std::size_t l = k; l < n_; ++l) ak[l] += row[k] * row[l];
            }
        }
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t l = k + 1; l < n_; ++l) a[l][k] = a[k][l];
    }

private:
    std::span<const double> x_;
    std::span<const double> y_;
    std::size_t n_;
    const ModelFunction& f_;
    std::vector<double> jacobian_;  // m rows of n entries
    std::vector<double> shifted_;
};

// √|diagonal| of a symmetric matrix, 1 where that is zero or not finite.
std::vector<double> diagonalScales(const Numerics::Matrix& a) {
    std::vector<double> d(a.size(), 1.0);
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double s = std::sqrt(std::fabs(a[k][k]));
        if (s > 0 && std::isfinite(s)) d[k] = s;
    }
    return d;
}

// Numerics::solve and Numerics::invert judge a pivot against the largest entry of the matrix, so a
// normal matrix whose parameters differ in scale by many decades looks singular to them although
// it is not. Solving D⁻¹AD⁻¹ (D = √diag A), whose diagonal is all ones, removes those decades and
// changes nothing else: (D⁻¹AD⁻¹)(Dx) = D⁻¹b.
std::optional<std::vector<double>> solveScaled(const Numerics::Matrix& a, std::span<const double> b) {
    if (b.empty()) return std::nullopt;
    const std::vector<double> d = diagonalScales(a);
    Numerics::Matrix scaled = a;
    std::vector<double> rhs(b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        for (std::size_t l = 0; l < a.size(); ++l) scaled[k][l] = a[k][l] / (d[k] * d[l]);
        rhs[k] = b[k] / d[k];
    }
    auto z = Numerics::solve(scaled, rhs);
    if (!z) return std::nullopt;
    for (std::size_t k = 0; k < z->size(); ++k) (*z)[k] /= d[k];
    for (double v : *z)
        if (!std::isfinite(v)) return std::nullopt;
    return z;
}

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

}  // namespace

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const ModelFunction& f, int maxIterations) {
    const std::size_t n = p0.size();
    Problem problem(x, y, n, f);

    std::vector<double> p(p0.begin(), p0.end());
    std::vector<double> values;  // f(x_i, p) at the current p
    double s = problem.sumOfSquares(p, values);
    if (!std::isfinite(s)) throw FitError::didNotConverge();

    std::vector<double> trial(n);
    std::vector<double> trialValues;
    Numerics::Matrix a;
    Numerics::Matrix damped;
    std::vector<double> g;
    double lambda = kStartDamping;
    bool converged = false;
    bool stalled = false;

    for (int iteration = 1; iteration <= maxIterations; ++iteration) {
        problem.formJacobian(p, values);
        problem.formNormal(values, a, g);

        bool accepted = false;
        double trialSum = 0;
        for (int attempt = 0; attempt < kAttemptsPerIteration; ++attempt) {
            damped = a;
            for (std::size_t k = 0; k < n; ++k) damped[k][k] = (1 + lambda) * a[k][k] + kTrialDiagonalAddend;
            if (auto delta = solveScaled(damped, g)) {
                for (std::size_t k = 0; k < n; ++k) trial[k] = p[k] + (*delta)[k];
                trialSum = problem.sumOfSquares(trial, trialValues);
                if (std::isfinite(trialSum) && trialSum < s) {
                    accepted = true;
                    break;
                }
            }
            lambda *= kDampingFactor;
        }
        if (!accepted) {
            stalled = true;
            break;
        }

        lambda = std::max(lambda / kDampingFactor, kDampingFloor);
        const double improvement = s - trialSum;
        converged =
            trialSum <= kTinySum ? improvement <= kAbsoluteTolerance : improvement <= kRelativeTolerance * trialSum;
        p.swap(trial);
        values.swap(trialValues);
        s = trialSum;
        if (converged) break;
    }

    converged = converged || stalled;

    problem.formJacobian(p, values);
    problem.formNormal(values, a, g);
    if (auto inverse = invertScaled(a)) return {std::move(p), std::move(*inverse), s, converged};

    // A parameter the model ignores leaves a zero row: shift the diagonal a little so the others
    // still get their covariance, and that one an enormous variance.
    double largest = n == 0 ? 1.0 : 0.0;
    for (std::size_t k = 0; k < n; ++k) largest = std::max(largest, std::fabs(a[k][k]));
    const double shift = largest > 1e-300 ? largest * 1e-10 : 1e-310;
    for (std::size_t k = 0; k < n; ++k) a[k][k] += shift;
    if (auto inverse = invertScaled(a)) return {std::move(p), std::move(*inverse), s, converged};
    throw FitError::singular();
}

double residualSum(std::span<const double> x, std::span<const double> y, const std::function<double(double)>& f) {
    const std::size_t count = std::min(x.size(), y.size());
    double s = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double r = y[i] - f(x[i]);
        s += r * r;
    }
    return s;
}

}  // namespace lumetrax::Fitter

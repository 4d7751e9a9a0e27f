// Whether a search stands at a minimum: a first-order one over the parameters' box (no direction
// the linearised model offers lowers the sum, none leads from a bound back inside downhill), and
// no direction of negative curvature of the sum left.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/numerics/minimiser/Search.hpp"

namespace lumetrax::Fitter::minimiser {

// The share of the sum the linearised model could still remove with the parameters held at a
// bound left where they are.
double Search::share(const std::vector<bool>& held) const {
    if (std::find(held.begin(), held.end(), true) == held.end()) return remainingShare(a_, g_, d_, s_);
    Numerics::Matrix a = a_;
    std::vector<double> g = g_;
    for (std::size_t k = 0; k < n_; ++k) {
        if (!held[k]) continue;
        for (std::size_t l = 0; l < n_; ++l) a[k][l] = a[l][k] = 0;
        a[k][k] = 1;
        g[k] = 0;
    }
    return remainingShare(a, g, diagonalScales(a), s_);
}

// Whether p is a first-order minimum of the sum over the parameters' box: no direction the
// linearised model offers lowers the sum, and none leads from a bound back inside downhill.
bool Search::atMinimum() {
    lost_ = false;
    if (s_ <= exactSum()) return true;
    std::vector<bool> held(n_, false);
    for (std::size_t k = 0; k < n_; ++k) {
        const Held h = heldAt(bounds_, k, p_[k]);
        held[k] = h.held;
        // A parameter that changes no model value at all (an amplitude under exp(−b·x) that
        // has underflowed, a rise 1 − exp(−x/t) that rounds to 1) leaves the sum flat along it:
        // a stationary point of what can be computed, but no minimum the data determine. At a
        // bound the model clamps, that flatness is the bound's.
        // So does one whose effect is below the rounding of the model's values (markUnresolved).
        if ((a_[k][k] == 0 || unresolved_[k]) && !h.held) return false;
        if (h.held && h.inward != 0 && lowersInward(k, h)) return false;
    }
    // Below the rounding of the model's values the sum cannot be resolved: a reduction the
    // linearised model predicts within it is none (a near-exact fit of an ill-conditioned
    // model, whose every direction is lost in it).
    const double remaining = share(held);
    if (!(remaining <= kOptimality || remaining <= kOptimality + kModelUlps * roundingAtP() / s_))
        return false;
    // Flat to first order, but along a direction the model no longer depends on: parameters that ran
    // off until their effects cancel (two equal decays of opposite huge amplitudes, a peak moved far
    // from the data with a huge area, a flat line left), where the sum still falls towards a limit
    // no parameters reach. No minimum the data determine.
    lost_ = lostDirection(held);
    return !lost_;
}

// Whether the normal matrix over the free parameters, scaled to a unit diagonal, has a direction
// whose eigenvalue lies within the rounding of its entries: a combination of parameters that moves
// the model by nothing the normal equations can tell from 0. At every minimum of NIST's problems the
// least eigenvalue is 1e-9 or more; at a run-off 1e-15 or less. Parameters the model ignores
// altogether (a zero column) and those held at a bound are left out.
bool Search::lostDirection(const std::vector<bool>& held) const {
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < n_; ++k)
        if (!held[k] && a_[k][k] > 0) free.push_back(k);
    const std::size_t f = free.size();
    if (f < 2) return false;
    Numerics::Matrix scaled(f, std::vector<double>(f));
    for (std::size_t r = 0; r < f; ++r)
        for (std::size_t c = 0; c < f; ++c) scaled[r][c] = a_[free[r]][free[c]] / (d_[free[r]] * d_[free[c]]);
    std::vector<double> values;
    Numerics::Matrix vectors;
    if (!symmetricEigen(scaled, values, vectors)) return false;
    return values.front() <= kModelUlps * static_cast<double>(f) * std::numeric_limits<double>::epsilon();
}

// Residuals this small next to the data (a share of Σy², in the units of y², with no absolute
// floor) are rounding: no direction can lower them reliably.
double Search::exactSum() {
    if (!exactSum_) exactSum_ = kExactShare * problem_.sumOfSquaredOrdinates();
    return *exactSum_;
}

// Whether moving parameter k from its bound back inside lowers the sum to first order.
bool Search::lowersInward(std::size_t k, const Held& h) {
    std::copy(p_.begin(), p_.end(), probe_.begin());
    probe_[k] = h.bound;
    problem_.sumOfSquares(probe_, probeValues_);
    // The step the Jacobian would take at the bound, in the parameter's own units.
    double step = problem_.stepFor(k, h.bound);
    if (!(step > 0) || !std::isfinite(step)) step = problem_.probeStep(probe_, probeValues_, k, h.inward);
    probe_[k] = h.bound + h.inward * step;
    problem_.sumOfSquares(probe_, along_);
    const double cosine = problem_.cosineWithResiduals(probeValues_, along_);
    return cosine > 0 && cosine * cosine > kOptimality;
}

// The Hessian of the sum is 2(JᵀJ − Q) with Q = Σ r_i·∇²f_i; Q times a direction v is the change of
// Jᵀr (r held at p) when the parameters move a small share of their scale along v, from the
// model's exact derivatives. Scaled by √diag(JᵀJ), the least eigenvalue of JᵀJ − Q below 0 marks a
// direction along which the sum curves down: a saddle or a ridge, not a minimum, however small the
// gradient. On few points the whole matrix is formed (a Jacobian per parameter); on many, only the
// curvature along the direction the data determine least (one Jacobian), where a flat saddle's
// descent lies. Parameters held at a bound are left out (the model is flat beyond it). Called
// right after formAtP, whose normal matrix and gradient at p it uses.
Search::Saddle Search::leaveSaddle() {
    const std::size_t m = problem_.pointCount();
    if (!problem_.exact() || escapes_ >= kMostEscapes || n_ == 0 || !factorised_) return Saddle::none;
    if (s_ <= exactSum()) return Saddle::none;
    for (std::size_t k = 0; k < n_; ++k)
        if (columns_[k] != 1) return Saddle::none;
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < n_; ++k)
        if (!heldAt(bounds_, k, p_[k]).held) free.push_back(k);
    const std::size_t f = free.size();
    if (f == 0) return Saddle::none;

    // The directions probed, in the parameters scaled by d_ (√diag JᵀJ): every axis, or the
    // trial system's weakest eigenvector (scaled by its own scales) brought to them.
    Numerics::Matrix directions;
    if (n_ * m <= kCurvatureEntries) {
        for (std::size_t r = 0; r < f; ++r) {
            directions.emplace_back(f, 0.0);
            directions.back()[r] = 1;
        }
    } else {
        const std::vector<double>& weakest = system_.eigenvectors().front();
        std::vector<double> v(f);
        double norm = 0;
        for (std::size_t r = 0; r < f; ++r) {
            v[r] = weakest[free[r]] / diag_[free[r]] * d_[free[r]];
            norm += v[r] * v[r];
        }
        norm = std::sqrt(norm);
        if (!(norm > 0) || !std::isfinite(norm)) return Saddle::none;
        for (double& e : v) e /= norm;
        directions.push_back(std::move(v));
    }
    const std::size_t count = directions.size();
    // (JᵀJ − Q)·v for each direction v, in scaled terms.
    Numerics::Matrix product(count, std::vector<double>(f, 0.0));
    std::vector<double> moved;
    for (std::size_t c = 0; c < count; ++c) {
        // A move of kCurvatureStep of each parameter's scale along v.
        double size = 0;
        for (std::size_t r = 0; r < f; ++r) {
            const std::size_t k = free[r];
            const double scale = problem_.stepFor(k, p_[k]) / kStepShare;
            size = std::max(size, std::fabs(directions[c][r] / d_[k]) /
                                      (scale > 0 && std::isfinite(scale) ? scale : std::max(std::fabs(p_[k]), 1.0)));
        }
        if (!(size > 0) || !std::isfinite(size)) return Saddle::none;
        const double t = kCurvatureStep / size;
        std::copy(p_.begin(), p_.end(), probe_.begin());
        for (std::size_t r = 0; r < f; ++r) probe_[free[r]] += t * directions[c][r] / d_[free[r]];
        // Jᵀr there with the residuals at p, leaving the Jacobian at p held for the result.
        problem_.gradientAt(probe_, p_, valuesHeld_ ? &values_ : nullptr, moved);
        for (std::size_t r = 0; r < f; ++r) {
            const std::size_t k = free[r];
            double av = 0;
            for (std::size_t l = 0; l < f; ++l) av += a_[k][free[l]] / (d_[k] * d_[free[l]]) * directions[c][l];
            product[c][r] = av - (moved[k] - g_[k]) / t / d_[k];
        }
    }
    double mu = 0;
    std::vector<double> direction(n_, 0.0);
    if (count == f && f > 1) {
        Numerics::Matrix symmetric(f, std::vector<double>(f));
        for (std::size_t r = 0; r < f; ++r)
            for (std::size_t c = 0; c < f; ++c) symmetric[r][c] = 0.5 * (product[c][r] + product[r][c]);
        std::vector<double> values;
        Numerics::Matrix vectors;
        if (!symmetricEigen(symmetric, values, vectors)) return Saddle::none;
        mu = values.front();
        for (std::size_t r = 0; r < f; ++r) direction[free[r]] = vectors.front()[r] / d_[free[r]];
    } else {
        for (std::size_t r = 0; r < f; ++r) {
            mu += directions[0][r] * product[0][r];
            direction[free[r]] = directions[0][r] / d_[free[r]];
        }
    }
    if (!(mu < 0)) return Saddle::none;

    // Along the direction: S(p + t·v) ≈ S − 2t·gᵀv + t²·μ. Downhill first, steps that would lower
    // the sum by a tenth of it down to a ten-thousandth.
    double slope = 0;
    for (std::size_t k = 0; k < n_; ++k) slope += g_[k] * direction[k];
    const double sign = slope >= 0 ? 1.0 : -1.0;
    for (double share : {1e-1, 1e-2, 1e-3, 1e-4}) {
        const double t = std::sqrt(share * s_ / -mu);
        for (double side : {sign, -sign}) {
            for (std::size_t k = 0; k < n_; ++k) probe_[k] = inBox(k, p_[k] + side * t * direction[k]);
            const double sum = problem_.sumOfSquares(probe_, probeValues_);
            if (std::isfinite(sum) && sum < s_ * (1 - kRelativeTolerance)) {
                ++escapes_;
                std::copy(probe_.begin(), probe_.end(), p_.begin());
                values_.swap(probeValues_);
                valuesHeld_ = true;
                rounding_ = NAN;
                s_ = sum;
                return Saddle::left;
            }
        }
    }
    return mu < -kClearlyNegative ? Saddle::stuck : Saddle::none;
}

}  // namespace lumetrax::Fitter::minimiser

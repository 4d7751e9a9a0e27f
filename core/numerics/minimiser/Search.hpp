// One search from a starting vector: the step control, the stop tests and the result's covariance.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "core/model/TaskControl.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/minimiser/Constants.hpp"
#include "core/numerics/minimiser/HeldAtBound.hpp"
#include "core/numerics/minimiser/LeastSquaresProblem.hpp"
#include "core/numerics/minimiser/TrialSystem.hpp"

namespace lumetrax::Fitter::minimiser {

enum class Stop { minimum, iterationLimit, noMinimum };

// One search from a starting vector: Marquardt's damped steps in the scaled parameters until a
// stop, and the test of whether that stop is a first-order minimum.
class Search {
public:
    // Throws FitError::didNotConverge when the sum at p0 is not finite.
    Search(LeastSquaresProblem& problem, std::span<const double> p0, std::span<const ParameterBounds> bounds)
        : problem_(problem), n_(p0.size()), bounds_(bounds), p_(p0.begin(), p0.end()), trial_(n_), probe_(n_) {
        s_ = problem_.sumOfSquares(p_, values_);
        if (!std::isfinite(s_)) throw FitError::didNotConverge();
    }

    const std::vector<double>& parameters() const { return p_; }
    double sum() const { return s_; }
    int iterations() const { return iterations_; }

    // At most `maxIterations` accepted steps from where the search stands. A search that ran out of
    // steps can go on: run(a, false) then run(b) is run(a + b); `judgeAtCap` false leaves a stop at
    // the cap unjudged (it is only a pause).
    Stop run(int maxIterations, bool judgeAtCap = true) {
        for (int iteration = 0;;) {
            // Between passes, never inside one: the helpers are idle when a cancelled fit unwinds.
            TaskControl::check();
            formAtP();
            // The step that lowered the sum so little may only show a valley the damping has not
            // yet let the search into: it ends the search only at a first-order minimum.
            if (smallStep_ && atMinimum()) return Stop::minimum;
            if (iteration == maxIterations)
                return judgeAtCap && iterations_ > 0 && atMinimum() ? Stop::minimum : Stop::iterationLimit;
            if (!tryStep()) return atMinimum() ? Stop::minimum : Stop::noMinimum;
            ++iteration;
            ++iterations_;
            lambda_ = std::max(coupled_ ? lambdaAfter_ : lambda_ / kDampingFactor, kDampingFloor);
            const double improvement = s_ - trialSum_;
            // Relative to the sum reached; a sum at the rounding of the data (exactSum) is exact.
            smallStep_ = improvement <= kRelativeTolerance * trialSum_ || trialSum_ <= exactSum();
            p_.swap(trial_);
            values_.swap(trialValues_);
            s_ = trialSum_;
        }
    }

    // The result at p with the inverse normal matrix there, from a Jacobian by central differences.
    LeastSquaresSolution solution(Stop stop) {
        LeastSquaresSolution solution{p_, {}, s_, stop == Stop::minimum, stop == Stop::noMinimum, {}};
        formCentralAtP();
        std::optional<Numerics::Matrix> inverse = invertScaled(a_);
        if (!inverse) {
            // A parameter the model ignores leaves a zero row: shift the diagonal a little so the
            // others still get their covariance, and that one an enormous variance.
            Numerics::Matrix shifted = a_;
            double largest = n_ == 0 ? 1.0 : 0.0;
            for (std::size_t k = 0; k < n_; ++k) largest = std::max(largest, std::fabs(shifted[k][k]));
            // Relative to the largest curvature; where every column is 0 no unit gives a scale, and
            // each variance is then as large as a double holds.
            const double shift = largest > 0 ? largest * 1e-10 : std::numeric_limits<double>::min();
            for (std::size_t k = 0; k < n_; ++k) shifted[k][k] += shift;
            inverse = invertScaled(shifted);
            if (!inverse) throw FitError::singular();
        }
        solution.scaledInverse = ScaledMatrix::of(*inverse, columns_);
        // Back from the scaled columns. An entry too large for a double (the variance of an
        // amplitude of 1e190) is infinite here and finite in the scaled inverse.
        for (std::size_t k = 0; k < n_; ++k)
            for (std::size_t l = 0; l < n_; ++l) (*inverse)[k][l] = (*inverse)[k][l] / columns_[k] / columns_[l];
        solution.inverseNormal = std::move(*inverse);
        return solution;
    }

private:
    // The Jacobian, normal matrix and gradient at p, with the scales of the trial systems.
    void formAtP() {
        problem_.formJacobian(p_, values_);
        jacobianCount_ = problem_.jacobianCount();
        formScaledNormal();
        d_ = diagonalScales(a_);
        coupled_ = largestInflation(a_, d_) > kCoupled;
    }

    // The normal matrix and gradient of the Jacobian just formed (unscaled). Columns whose squares
    // leave the range of doubles (or vanish in it) are scaled and the sums formed again; every
    // other column stays as it is, bit for bit.
    void formScaledNormal() {
        problem_.formNormal(values_, a_, g_);
        columns_.assign(n_, 1.0);
        std::vector<std::size_t> outOfRange;
        for (std::size_t k = 0; k < n_; ++k)
            if (!(a_[k][k] >= 0x1p-512 && a_[k][k] <= 0x1p512)) outOfRange.push_back(k);
        if (!outOfRange.empty()) {
            problem_.scaleColumns(outOfRange, columns_);
            problem_.formNormal(values_, a_, g_);
        }
    }

    // The Jacobian at p by central differences, with its normal matrix and scales, for the inverse
    // normal matrix of the result: the search's forward differences err by half a step times the
    // curvature, which depends on where x = 0 lies (for a decay's time constant at x/t of hundreds,
    // 1e-5 of its column), and the standard errors would show it. A parameter whose backward or
    // forward step leaves its bounds keeps its forward difference (the model clamps there).
    void formCentralAtP() {
        if (centralCount_ && *centralCount_ == problem_.jacobianCount()) return;
        if (jacobianCount_ != problem_.jacobianCount()) {
            // Another search of this problem has formed its own Jacobian since.
            problem_.formJacobian(p_, values_);
            jacobianCount_ = problem_.jacobianCount();
            formScaledNormal();
        }
        if (problem_.exact()) {
            // Exact derivatives: nothing to centre.
            centralCount_ = problem_.jacobianCount();
            return;
        }
        std::vector<bool> keep(n_, false);
        for (std::size_t k = 0; k < n_ && k < bounds_.size(); ++k) {
            const double h = problem_.steps()[k];
            const ParameterBounds& b = bounds_[k];
            keep[k] = (b.lower && !(p_[k] - h >= *b.lower)) || (b.upper && !(p_[k] + h <= *b.upper));
        }
        // The backward differences cost a pass over the data per parameter: taken only where the
        // central difference would change a standard error, judged on a few points. A column's
        // truncation error changes its parameter's error by about its share times the root of the
        // parameter's variance inflation, the diagonal of the inverse of the normal matrix scaled
        // to a unit diagonal (a baseline or an amplitude, which the model enters linearly, has no
        // truncation error; a decay's time constant at x/t of hundreds has 1e-5, inflated a
        // thousandfold). A Gaussian's centre and width, with shares below 1e-6, keep the forward
        // differences, and their errors those of the search's last Jacobian, at no extra pass.
        const std::vector<double> shares = problem_.truncationShares(p_, values_, columns_, keep);
        const std::optional<Numerics::Matrix> inverse = invertScaled(a_);
        bool centred = false;
        for (std::size_t k = 0; k < n_; ++k) {
            if (keep[k]) continue;
            const double inflation = inverse ? std::sqrt(std::fabs(a_[k][k] * (*inverse)[k][k])) : INFINITY;
            keep[k] = shares[k] == 0 || shares[k] * inflation <= kForwardEnough;
            centred = centred || !keep[k];
        }
        if (centred) {
            problem_.centreJacobian(p_, values_, columns_, keep);
            jacobianCount_ = problem_.jacobianCount();
            formScaledNormal();
        }
        centralCount_ = problem_.jacobianCount();
    }

    // The share of the sum the linearised model could still remove with the parameters held at a
    // bound left where they are.
    double share(const std::vector<bool>& held) const {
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
    bool atMinimum() {
        if (s_ <= exactSum()) return true;
        std::vector<bool> held(n_, false);
        for (std::size_t k = 0; k < n_; ++k) {
            const Held h = heldAt(bounds_, k, p_[k]);
            held[k] = h.held;
            // A parameter that changes no model value at all (an amplitude under exp(−b·x) that
            // has underflowed, a rise 1 − exp(−x/t) that rounds to 1) leaves the sum flat along it:
            // a stationary point of what can be computed, but no minimum the data determine. At a
            // bound the model clamps, that flatness is the bound's.
            if (a_[k][k] == 0 && !h.held) return false;
            if (h.held && h.inward != 0 && lowersInward(k, h)) return false;
        }
        // Below the rounding of the model's values the sum cannot be resolved: a reduction the
        // linearised model predicts within it is none (a near-exact fit of an ill-conditioned
        // model, whose every direction is lost in it).
        const double remaining = share(held);
        return remaining <= kOptimality || remaining <= kOptimality + kModelUlps * problem_.roundingOfSum(values_) / s_;
    }

    // Residuals this small next to the data (a share of Σy², in the units of y², with no absolute
    // floor) are rounding: no direction can lower them reliably.
    double exactSum() {
        if (!exactSum_) exactSum_ = kExactShare * problem_.sumOfSquaredOrdinates();
        return *exactSum_;
    }

    // Whether moving parameter k from its bound back inside lowers the sum to first order.
    bool lowersInward(std::size_t k, const Held& h) {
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

    // One iteration's trial steps from p with the Jacobian at p; true when one lowered the sum.
    bool tryStep() {
        for (int attempt = 0; attempt < kAttemptsPerIteration; ++attempt) {
            TaskControl::check();
            auto delta = dampedStep(a_, g_, d_, lambda_);
            if (delta)  // back from the scaled columns
                for (std::size_t k = 0; k < n_; ++k) (*delta)[k] /= columns_[k];
            if (delta && coupled_) {
                // Geodesic acceleration (Transtrum and Sethna 2012): the second directional
                // derivative of the model along the step bends it along a curved valley.
                for (std::size_t k = 0; k < n_; ++k) probe_[k] = p_[k] + kProbe * (*delta)[k];
                problem_.sumOfSquares(probe_, probeValues_);
                for (std::size_t k = 0; k < n_; ++k) probe_[k] = (*delta)[k] * columns_[k];
                problem_.jacobianTimes(probe_, along_);
                curvature_.resize(along_.size());
                for (std::size_t i = 0; i < along_.size(); ++i)
                    curvature_[i] = -2 / kProbe * ((probeValues_[i] - values_[i]) / kProbe - along_[i]);
                problem_.transposeTimes(curvature_, pull_);
                auto bend = dampedStep(a_, pull_, d_, lambda_);
                double vv = 0, aa = 0;
                if (bend)
                    for (std::size_t k = 0; k < n_; ++k) {
                        (*bend)[k] /= columns_[k];
                        const double dk = d_[k] * columns_[k];
                        vv += (*delta)[k] * dk * (*delta)[k] * dk;
                        aa += (*bend)[k] * dk * (*bend)[k] * dk;
                    }
                if (bend && std::isfinite(aa) && 2 * std::sqrt(aa) <= kMostBend * std::sqrt(vv)) {
                    for (std::size_t k = 0; k < n_; ++k) (*delta)[k] += 0.5 * (*bend)[k];
                } else {
                    delta.reset();
                }
            }
            if (delta) {
                for (std::size_t k = 0; k < n_; ++k) trial_[k] = p_[k] + (*delta)[k];
                trialSum_ = problem_.sumOfSquares(trial_, trialValues_);
                // A decrease of a few units in the last place of the sum is rounding, not progress.
                if (std::isfinite(trialSum_) &&
                    trialSum_ < s_ * (1 - kSumUlps * std::numeric_limits<double>::epsilon())) {
                    if (coupled_) {
                        // Nielsen's damping update (Nielsen 1999) from the gain ratio ρ of the
                        // actual decrease to that of the linear model of the unaccelerated step.
                        auto v = dampedStep(a_, g_, d_, lambda_);
                        double predicted = 0;
                        if (v)
                            for (std::size_t k = 0; k < n_; ++k)
                                predicted += (*v)[k] * (g_[k] + lambda_ * d_[k] * d_[k] * (*v)[k]);
                        const double rho = predicted > 0 ? (s_ - trialSum_) / predicted : 1;
                        const double t = 2 * rho - 1;
                        lambdaAfter_ = lambda_ * std::max(1.0 / 3, 1 - t * t * t);
                        growth_ = 2;
                    }
                    return true;
                }
            }
            if (coupled_) {
                lambda_ *= growth_;
                growth_ *= 2;
            } else {
                lambda_ *= kDampingFactor;
            }
        }
        return false;
    }

    LeastSquaresProblem& problem_;
    std::size_t n_;
    std::span<const ParameterBounds> bounds_;
    std::vector<double> p_;
    Buffer values_;  // f(x_i, p) at the current p
    double s_ = 0;
    std::optional<double> exactSum_;  // taken when first needed
    // The count of the problem's Jacobian formed at p by this search, and of its central one.
    std::uint64_t jacobianCount_ = 0;
    std::optional<std::uint64_t> centralCount_;
    int iterations_ = 0;
    bool smallStep_ = false;  // whether the last accepted step lowered the sum by next to nothing

    std::vector<double> trial_;
    Buffer trialValues_;
    double trialSum_ = 0;
    std::vector<double> probe_, pull_;
    Buffer probeValues_, along_, curvature_;

    Numerics::Matrix a_;
    std::vector<double> g_;
    std::vector<double> d_;
    // The Jacobian's columns are held divided by these powers of two, and so are the normal
    // matrix, the gradient and the steps solved from them: δ = δ'/columns.
    std::vector<double> columns_;
    bool coupled_ = false;
    double lambda_ = kStartDamping;
    // Nielsen's damping of coupled parameters: the growth on each rejection, and the damping after
    // an accepted step.
    double growth_ = 2, lambdaAfter_ = 0;
};

}  // namespace lumetrax::Fitter::minimiser

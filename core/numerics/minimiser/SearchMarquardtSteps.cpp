// Marquardt's step rule (Marquardt 1963): the scaled normal equations damped by λ times their
// diagonal, λ ten times larger after each failed trial and ten times smaller after an accepted
// step; on coupled parameters geodesic acceleration bends the step along a curved valley
// (Transtrum and Sethna 2012) and Nielsen's update sets the damping (Nielsen 1999).
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/model/TaskControl.hpp"
#include "core/numerics/minimiser/Search.hpp"

namespace lumetrax::Fitter::minimiser {

bool Search::tryDampedStep() {
    for (int attempt = 0; attempt < kMarquardtAttempts; ++attempt) {
        TaskControl::check();
        auto delta = dampedStep(*stepA_, *stepG_, d_, lambda_);
        if (delta)  // back from the scaled columns
            for (std::size_t k = 0; k < n_; ++k) (*delta)[k] /= columns_[k];
        if (delta && coupled_) {
            // Geodesic acceleration (Transtrum and Sethna 2012): the second directional
            // derivative of the model along the step bends it along a curved valley.
            ensureValues();
            for (std::size_t k = 0; k < n_; ++k) probe_[k] = p_[k] + kProbe * (*delta)[k];
            problem_.sumOfSquares(probe_, probeValues_);
            for (std::size_t k = 0; k < n_; ++k) probe_[k] = (*delta)[k] * columns_[k];
            problem_.jacobianTimes(probe_, along_);
            curvature_.resize(along_.size());
            for (std::size_t i = 0; i < along_.size(); ++i)
                curvature_[i] = -2 / kProbe * ((probeValues_[i] - values_[i]) / kProbe - along_[i]);
            problem_.transposeTimes(curvature_, pull_);
            auto bend = dampedStep(*stepA_, pull_, d_, lambda_);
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
            for (std::size_t k = 0; k < n_; ++k) trial_[k] = inBox(k, p_[k] + (*delta)[k]);
            trialSum_ = problem_.sumOfSquares(trial_, trialValues_);
            trialHeld_ = true;
            trialRounding_ = NAN;
            // A decrease of a few units in the last place of the sum is rounding, not progress.
            if (std::isfinite(trialSum_) && trialSum_ < s_ * (1 - kSumUlps * std::numeric_limits<double>::epsilon())) {
                if (coupled_) {
                    // Nielsen's damping update (Nielsen 1999) from the gain ratio ρ of the
                    // actual decrease to that of the linear model of the unaccelerated step.
                    auto v = dampedStep(*stepA_, *stepG_, d_, lambda_);
                    double predicted = 0;
                    if (v)
                        for (std::size_t k = 0; k < n_; ++k)
                            predicted += (*v)[k] * ((*stepG_)[k] + lambda_ * d_[k] * d_[k] * (*v)[k]);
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

}  // namespace lumetrax::Fitter::minimiser

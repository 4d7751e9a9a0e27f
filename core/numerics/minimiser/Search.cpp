// The step control of a search (Moré 1978, as MINPACK's lmder): each iteration forms the Jacobian
// and the normal equations at p and factorises the scaled system once; each trial then takes the
// damping whose step fills the trust region, and the region grows or shrinks by how well the
// linearised model predicted the decrease of the sum.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/model/TaskControl.hpp"
#include "core/numerics/minimiser/Search.hpp"

namespace lumetrax::Fitter::minimiser {

Search::Search(LeastSquaresProblem& problem, std::span<const double> p0, std::span<const ParameterBounds> bounds,
               StepRule rule)
    : problem_(problem), n_(p0.size()), bounds_(bounds), p_(p0.begin(), p0.end()), trial_(n_), probe_(n_), rule_(rule) {
    // A start outside its bounds is brought inside: the search moves only within the box.
    for (std::size_t k = 0; k < n_; ++k) p_[k] = inBox(k, p_[k]);
    // Where the model gives its Jacobian with its values, the start's comes in the same pass, and
    // the first iteration takes it: one pass of the model over the data fewer.
    if (problem_.jacobianWithSum()) {
        s_ = problem_.sumOfSquaresWithJacobian(p_, nullptr);
        rounding_ = problem_.roundingOfLastSum();
    } else {
        s_ = problem_.sumOfSquares(p_, values_);
        valuesHeld_ = true;
    }
    if (!std::isfinite(s_)) throw FitError::didNotConverge();
}

void Search::ensureValues() {
    if (valuesHeld_) return;
    problem_.sumOfSquares(p_, values_);
    valuesHeld_ = true;
}

double Search::roundingAtP() {
    if (!valuesHeld_ && !std::isnan(rounding_)) return rounding_;
    ensureValues();
    return problem_.roundingOfSum(values_);
}

void Search::formJacobianAtP() {
    if (!problem_.exact()) ensureValues();
    problem_.formJacobian(p_, valuesHeld_ ? &values_ : nullptr);
}

Stop Search::judged(bool& moved) {
    moved = false;
    switch (leaveSaddle()) {
        case Saddle::none:
            return Stop::minimum;
        case Saddle::stuck:
            return Stop::noMinimum;
        case Saddle::left:
            break;
    }
    moved = true;
    return Stop::minimum;
}

Stop Search::run(int maxIterations, bool judgeAtCap) {
    for (int iteration = 0;;) {
        // Between passes, never inside one: the helpers are idle when a cancelled fit unwinds.
        TaskControl::check();
        formAtP();
        bool moved = false;
        // The step that lowered the sum so little may only show a valley the region has not yet
        // let the search into: it ends the search only at a minimum.
        bool polished = false;
        const bool minimum = smallStep_ && atMinimum();
        // Parameters running off along what the model no longer depends on: more steps only
        // follow them further.
        if (smallStep_ && lost_) return Stop::noMinimum;
        if (minimum) {
            // A Jacobian by forward differences leaves the last steps a little short; one step
            // from the central one (which the result needs anyway) finishes them.
            polished = polishCentred();
            if (!polished) {
                const Stop stop = judged(moved);
                if (!moved) return stop;
            }
        } else if (iteration == maxIterations) {
            if (!(judgeAtCap && iterations_ > 0 && atMinimum())) return Stop::iterationLimit;
            const Stop stop = judged(moved);
            return moved ? Stop::iterationLimit : stop;
        } else if (!tryStep() && !retryCentred()) {
            if (!atMinimum()) return Stop::noMinimum;
            const Stop stop = judged(moved);
            if (!moved) return stop;
        }
        ++iteration;
        ++iterations_;
        if (moved) {
            // Off the saddle: the search goes on from there with a fresh region.
            smallStep_ = false;
            firstStep_ = true;
            damping_ = 0;
            diag_.clear();
            continue;
        }
        if (rule_ == StepRule::marquardt)
            lambda_ = std::max(coupled_ ? lambdaAfter_ : lambda_ / kDampingFactor, kDampingFloor);
        const double improvement = s_ - trialSum_;
        // Relative to the sum reached; a sum at the rounding of the data (exactSum) is exact.
        smallStep_ = improvement <= kRelativeTolerance * trialSum_ || trialSum_ <= exactSum();
        p_.swap(trial_);
        values_.swap(trialValues_);
        std::swap(valuesHeld_, trialHeld_);
        rounding_ = trialRounding_;
        s_ = trialSum_;
    }
}

// The Jacobian, normal matrix and gradient at p, the scales of the trust region, and the trial
// system factorised.
void Search::formAtP() {
    formJacobianAtP();
    jacobianCount_ = problem_.jacobianCount();
    formScaledNormal();
    factoriseAtP();
}

double Search::inBox(std::size_t k, double v) const {
    if (k >= bounds_.size()) return v;
    const ParameterBounds& b = bounds_[k];
    if (b.upper && v > *b.upper) v = *b.upper;
    if (b.lower && v < *b.lower) v = *b.lower;
    return v;
}

// A parameter on a bound where the sum falls outward (Jᵀr, the direction of descent, points out of
// the box) is held there for this iteration, so that the others take the step that is best with it
// where it is; one whose descent leads back inside is left free to leave the bound. The gradient
// projection of bound-constrained least squares (Bertsekas 1982, as in Coleman and Li's reflective
// methods' active set).
//
// A parameter the model's computed values cannot show (markUnresolved) is held as well: its exact
// partials, scaled like every column to unit size, would ask for a step of many decades of it (the
// amplitude of a peak far outside the data, whose column is 1e-50 of the others), which no sum can
// judge. Differences see such a column as zero, and MINPACK leaves the parameter where it is.
void Search::holdAtBounds() {
    stepA_ = &a_;
    stepG_ = &g_;
    bool any = false;
    for (std::size_t k = 0; k < n_; ++k) {
        const Held h = heldAt(bounds_, k, p_[k]);
        if (!unresolved_[k] && (!h.held || (h.inward != 0 && g_[k] * h.inward > 0))) continue;
        if (!any) {
            heldA_ = a_;
            heldG_ = g_;
            any = true;
        }
        for (std::size_t l = 0; l < n_; ++l) heldA_[k][l] = heldA_[l][k] = 0;
        heldA_[k][k] = a_[k][k] > 0 && std::isfinite(a_[k][k]) ? a_[k][k] : 1;
        heldG_[k] = 0;
    }
    if (any) {
        stepA_ = &heldA_;
        stepG_ = &heldG_;
    }
}

// Parameter k is unresolved at p when moving it by its whole scale (its size, or a share of its
// reach) changes the model, to first order, by no more than the rounding of model values of the
// data's size: |J_k|·scale_k ≤ kModelUlps·ε·(|y| + |r|). Both sides are in the units of y.
void Search::markUnresolved() {
    if (!ordinatesNorm_) ordinatesNorm_ = std::sqrt(problem_.sumOfSquaredOrdinates());
    const double rounding = kModelUlps * std::numeric_limits<double>::epsilon() * (*ordinatesNorm_ + std::sqrt(s_));
    unresolved_.assign(n_, false);
    for (std::size_t k = 0; k < n_; ++k) {
        const double scale = problem_.stepFor(k, p_[k]) / kStepShare;
        const double moved = std::sqrt(std::fabs(a_[k][k])) * columns_[k] * scale;
        unresolved_[k] = moved <= rounding && a_[k][k] != 0;
    }
}

void Search::factoriseAtP() {
    markUnresolved();
    holdAtBounds();
    d_ = diagonalScales(a_);
    if (rule_ == StepRule::marquardt) {
        coupled_ = largestInflation(a_, d_) > kCoupled;
        return;
    }
    // MINPACK's scales: the column norms at the first Jacobian, then never smaller than any since
    // (a column of zeros counts as 1), carried over when the column scaling changes.
    if (diag_.empty()) {
        diag_ = d_;
        double norm = 0;
        for (std::size_t k = 0; k < n_; ++k) {
            const double scaled = diag_[k] * p_[k] * columns_[k];
            norm += scaled * scaled;
        }
        norm = std::sqrt(norm);
        radius_ = norm > 0 && std::isfinite(norm) ? kRegionFactor * norm : kRegionFactor;
    } else {
        for (std::size_t k = 0; k < n_; ++k) {
            if (previousColumns_[k] != columns_[k]) diag_[k] = diag_[k] * previousColumns_[k] / columns_[k];
            diag_[k] = std::max(diag_[k], d_[k]);
        }
    }
    previousColumns_ = columns_;
    factorised_ = system_.factorise(*stepA_, *stepG_, diag_);
}

// The normal matrix and gradient of the Jacobian just formed (unscaled). Columns whose squares
// leave the range of doubles (or vanish in it) are scaled and the sums formed again; every
// other column stays as it is, bit for bit.
void Search::formScaledNormal() {
    if (!problem_.sumsHeld()) ensureValues();
    problem_.formNormal(values_, a_, g_);
    columns_.assign(n_, 1.0);
    std::vector<std::size_t> outOfRange;
    for (std::size_t k = 0; k < n_; ++k)
        if (!(a_[k][k] >= 0x1p-512 && a_[k][k] <= 0x1p512)) outOfRange.push_back(k);
    if (!outOfRange.empty()) {
        // The sums are taken again from the Jacobian written out and the values at p.
        ensureValues();
        problem_.scaleColumns(outOfRange, columns_);
        problem_.formNormal(values_, a_, g_);
    }
}

// Where no trial lowers the sum although the linearised model says some direction should, a
// Jacobian by forward differences may be what misleads: their error of half a step times the
// curvature swamps a direction the data determine only faintly (two nearly equal decay rates).
// The trials are taken once more from the Jacobian by central differences.
bool Search::retryCentred() {
    if (rule_ != StepRule::trustRegion || !problem_.centrable() || atMinimum()) return false;
    formCentralAtP();
    factoriseAtP();
    return tryStep();
}

// Once a search, at a stop of the trust region with a Jacobian by differences: the trials again
// from the central Jacobian; true when one lowered the sum.
bool Search::polishCentred() {
    if (polished_ || rule_ != StepRule::trustRegion || !problem_.centrable()) return false;
    polished_ = true;
    formCentralAtP();
    factoriseAtP();
    return tryStep();
}

// One iteration's trial steps from p with the Jacobian at p; true when one lowered the sum.
bool Search::tryStep() {
    return rule_ == StepRule::trustRegion ? tryRegionStep() : tryDampedStep();
}

bool Search::tryRegionStep() {
    if (!factorised_ || n_ == 0) return false;
    for (int attempt = 0; attempt < kAttemptsPerIteration; ++attempt) {
        TaskControl::check();
        const double lambda = system_.dampingFor(radius_, damping_);
        damping_ = lambda;
        system_.step(lambda, delta_);
        double curved = 0, length2 = 0;
        system_.parts(lambda, curved, length2);
        const double length = std::sqrt(length2);
        if (!(length > 0) || !std::isfinite(length)) return false;
        // Until the first step is taken, the region is no larger than the steps tried.
        if (firstStep_) radius_ = std::min(radius_, length);
        // MINPACK's ratio of the actual decrease to the one the linearised model predicts, with
        // its directional derivative, both in units of the sum. A step whose predicted decrease
        // is lost in the rounding of the sum is not tried: no step of this region can show progress.
        const double predicted = curved + 2 * lambda * length2;
        const double directional = -(curved + lambda * length2);
        if (!(predicted > kSumUlps * std::numeric_limits<double>::epsilon() * s_)) return false;
        for (std::size_t k = 0; k < n_; ++k) trial_[k] = inBox(k, p_[k] + delta_[k] / columns_[k]);
        // Most trials of the region are accepted: where the model can, their Jacobian comes with
        // their sum, and the next iteration takes it.
        if (problem_.jacobianWithSum()) {
            trialSum_ = problem_.sumOfSquaresWithJacobian(trial_, nullptr);
            trialHeld_ = false;
            trialRounding_ = problem_.roundingOfLastSum();
        } else {
            trialSum_ = problem_.sumOfSquares(trial_, trialValues_);
            trialHeld_ = true;
            trialRounding_ = NAN;
        }
        const bool comparable = std::isfinite(trialSum_) && trialSum_ < 100 * s_;
        const double actual = comparable ? s_ - trialSum_ : -s_;
        const double ratio = predicted > 0 ? actual / predicted : 0;
        if (ratio <= 0.25) {
            double shrink = actual >= 0 ? 0.5 : 0.5 * directional / (directional + 0.5 * actual);
            if (!comparable || !(shrink >= 0.1)) shrink = 0.1;
            radius_ = shrink * std::min(radius_, length / 0.1);
            damping_ = lambda / shrink;
        } else if (lambda == 0 || ratio >= 0.75) {
            radius_ = length / 0.5;
            damping_ = 0.5 * lambda;
        }
        // A decrease of a few units in the last place of the sum is rounding, not progress.
        if (ratio >= kLeastRatio && comparable &&
            trialSum_ < s_ * (1 - kSumUlps * std::numeric_limits<double>::epsilon())) {
            firstStep_ = false;
            return true;
        }
        if (!(radius_ > 0)) return false;
    }
    return false;
}

}  // namespace lumetrax::Fitter::minimiser

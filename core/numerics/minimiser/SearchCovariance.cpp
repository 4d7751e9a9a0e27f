// The result of a search: the inverse normal matrix at its end, from a Jacobian by central
// differences where forward ones would show in the standard errors.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "core/numerics/minimiser/Search.hpp"

namespace lumetrax::Fitter::minimiser {

// The result at p with the inverse normal matrix there, from a Jacobian by central differences.
LeastSquaresSolution Search::solution(Stop stop) {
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

// The Jacobian at p by central differences, with its normal matrix and scales, for the inverse
// normal matrix of the result: the search's forward differences err by half a step times the
// curvature, which depends on where x = 0 lies (for a decay's time constant at x/t of hundreds,
// 1e-5 of its column), and the standard errors would show it. A parameter whose backward or
// forward step leaves its bounds keeps its forward difference (the model clamps there).
void Search::formCentralAtP() {
    if (centralCount_ && *centralCount_ == problem_.jacobianCount()) return;
    if (jacobianCount_ != problem_.jacobianCount()) {
        // Another search of this problem has formed its own Jacobian since.
        formJacobianAtP();
        jacobianCount_ = problem_.jacobianCount();
        formScaledNormal();
    }
    if (problem_.exact()) {
        // Exact derivatives: nothing to centre.
        centralCount_ = problem_.jacobianCount();
        return;
    }
    ensureValues();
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

}  // namespace lumetrax::Fitter::minimiser

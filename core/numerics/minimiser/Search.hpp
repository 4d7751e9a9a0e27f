// One search from a starting vector: Levenberg-Marquardt steps under Moré's trust region in the
// parameters scaled by their Jacobian columns (MINPACK's lmder), the stop tests, and the result's
// covariance. Search.cpp holds the step control under the trust region, SearchMarquardtSteps.cpp
// that under Marquardt's damping, SearchStopTests.cpp the tests of a minimum (its curvature
// included), SearchCovariance.cpp the result.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/minimiser/Constants.hpp"
#include "core/numerics/minimiser/HeldAtBound.hpp"
#include "core/numerics/minimiser/LeastSquaresProblem.hpp"
#include "core/numerics/minimiser/TrialSystem.hpp"

namespace lumetrax::Fitter::minimiser {

enum class Stop { minimum, iterationLimit, noMinimum };

// How a search steps: Moré's trust region (MINPACK's lmder), or Marquardt's multiplicative damping
// with geodesic acceleration on coupled parameters (Transtrum and Sethna), which takes other paths
// through hard valleys and serves where the first ends short of a minimum.
enum class StepRule { trustRegion, marquardt };

class Search {
public:
    // Throws FitError::didNotConverge when the sum at p0 is not finite.
    Search(LeastSquaresProblem& problem, std::span<const double> p0, std::span<const ParameterBounds> bounds,
           StepRule rule = StepRule::trustRegion);
    // Not copied: the steps are solved from its own normal matrix or a copy it holds (stepA_).
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    const std::vector<double>& parameters() const { return p_; }
    double sum() const { return s_; }
    int iterations() const { return iterations_; }

    // At most `maxIterations` accepted steps from where the search stands. A search that ran out of
    // steps can go on: run(a, false) then run(b) is run(a + b); `judgeAtCap` false leaves a stop at
    // the cap unjudged (it is only a pause).
    Stop run(int maxIterations, bool judgeAtCap = true);

    // The result at p with the inverse normal matrix there, from a Jacobian by central differences.
    LeastSquaresSolution solution(Stop stop);

private:
    // What the test for a direction of negative curvature found.
    enum class Saddle { none, left, stuck };

    void formAtP();
    // The Jacobian at p (its values there are taken first where the model has no exact derivatives).
    void formJacobianAtP();
    // values_ made to hold the model's values at p, with a pass of its own where they were not kept.
    void ensureValues();
    // roundingOfSum at p, from the pass that gave the sum where it was summed there.
    double roundingAtP();
    // The normal matrix and gradient the steps are solved from: a_ and g_, with every parameter
    // on a bound whose descent leads out of the box held there (its row and column taken out).
    void holdAtBounds();
    // Marks the parameters whose whole scale moves the model by less than the rounding of its values.
    void markUnresolved();
    // v brought into parameter k's bounds.
    double inBox(std::size_t k, double v) const;
    void formScaledNormal();
    void formCentralAtP();
    void factoriseAtP();
    bool tryStep();
    bool tryRegionStep();
    bool tryDampedStep();  // SearchMarquardtSteps.cpp
    bool retryCentred();
    bool polishCentred();
    double share(const std::vector<bool>& held) const;
    bool atMinimum();
    bool lostDirection(const std::vector<bool>& held) const;
    double exactSum();
    bool lowersInward(std::size_t k, const Held& h);
    // At a first-order minimum: whether the sum curves down along some direction, and if so the step
    // along it that lowers the sum, taken (left), or none found (stuck).
    Saddle leaveSaddle();
    // The stop at a first-order minimum, after the test of its curvature; `moved` set when the
    // search left a saddle and goes on.
    Stop judged(bool& moved);

    LeastSquaresProblem& problem_;
    std::size_t n_;
    std::span<const ParameterBounds> bounds_;
    std::vector<double> p_;
    // f(x_i, p) at the current p, where valuesHeld_: a search whose model gives its Jacobian with its
    // sum keeps no values (the passes read the points alone) until something reads them whole.
    Buffer values_;
    bool valuesHeld_ = false;
    double rounding_ = NAN;  // roundingOfSum at p where the pass of the sum gave it, else NaN
    double s_ = 0;
    std::optional<double> exactSum_;  // taken when first needed
    // The count of the problem's Jacobian formed at p by this search, and of its central one.
    std::uint64_t jacobianCount_ = 0;
    std::optional<std::uint64_t> centralCount_;
    int iterations_ = 0;
    int escapes_ = 0;         // saddles left
    bool polished_ = false;   // whether the stop has been taken once more from central differences
    bool smallStep_ = false;  // whether the last accepted step lowered the sum by next to nothing
    // Whether the last first-order test found the sum flat along a direction the model no longer
    // depends on (lostDirection): the search then ends as no minimum.
    bool lost_ = false;

    std::vector<double> trial_;
    Buffer trialValues_;
    bool trialHeld_ = false;
    double trialRounding_ = NAN;
    double trialSum_ = 0;
    std::vector<double> probe_, delta_;
    Buffer probeValues_, along_;

    Numerics::Matrix a_;
    std::vector<double> g_;
    // What the steps are solved from (holdAtBounds): a_ and g_ themselves, or the copies below.
    const Numerics::Matrix* stepA_ = &a_;
    const std::vector<double>* stepG_ = &g_;
    Numerics::Matrix heldA_;
    std::vector<double> heldG_;
    std::vector<double> d_;  // √diag of a_: the scales of the stop tests
    // Per parameter, whether the model's computed values cannot show it at p (markUnresolved).
    std::vector<bool> unresolved_;
    std::optional<double> ordinatesNorm_;  // |y|, taken when first needed
    // The Jacobian's columns are held divided by these powers of two, and so are the normal
    // matrix, the gradient and the steps solved from them: δ = δ'/columns.
    std::vector<double> columns_, previousColumns_;
    // The trust region: MINPACK's scales (the largest norm each column has had, in the column-scaled
    // parameters), the radius in the parameters scaled by them, and the factorised trial system.
    std::vector<double> diag_;
    double radius_ = 0;
    // The damping the next trial's search for it starts from: the last trial's, scaled as the
    // region was (MINPACK carries it so).
    double damping_ = 0;
    bool firstStep_ = true;
    TrialSystem system_;
    bool factorised_ = false;

    // Marquardt's rule: the damping, whether the parameters are coupled (geodesic acceleration and
    // Nielsen's update then), the growth on each rejection and the damping after an accepted step.
    StepRule rule_;
    double lambda_ = kStartDamping;
    bool coupled_ = false;
    double growth_ = 2, lambdaAfter_ = 0;
    std::vector<double> pull_;
    Buffer curvature_;
};

}  // namespace lumetrax::Fitter::minimiser

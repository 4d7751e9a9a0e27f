#pragma once

#include <optional>
#include <span>

#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/minimiser/LeastSquaresProblem.hpp"
#include "core/numerics/minimiser/Search.hpp"

namespace lumetrax::Fitter::minimiser {

// The second run of a search that stopped short of a minimum (Golub and Pereyra's variable
// projection): the parameters the model enters linearly (the baseline and amplitudes of a sum of
// decays or peaks) solved by least squares at every step while the search moves the others alone,
// from `start` (the first run's start or where it ended); then
// the full search from what that finds, which judges the result and gives the covariance. At most
// `maxIterations` steps in all (at least 2). Nothing when the model has no linear parameter or the
// run cannot start.
struct SecondRun {
    LeastSquaresSolution solution;
    Stop stop;
    int iterations = 0;
    int passes = 0;  // of the search over the nonlinear parameters alone
};

std::optional<SecondRun> separatedRun(LeastSquaresProblem& problem, std::span<const double> x,
                                      std::span<const double> y, const RunModel& f, std::span<const double> start,
                                      int maxIterations, std::span<const ParameterBounds> bounds, StepRule rule);

}  // namespace lumetrax::Fitter::minimiser

// The one damped least-squares minimiser behind every nonlinear fit (built-in models, multi-peak,
// user models, global and surface fits), and the residual sum of squares of a fitted curve.
// Callers fold weights, fixed parameters, bounds and several data sets into the abscissae,
// ordinates and model function they pass; the minimiser knows nothing of them.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "core/numerics/FitError.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/ScaledMatrix.hpp"

namespace lumetrax::Fitter {

// f(x, p): the model at one abscissa for one parameter vector; NaN where it has no value.
using ModelFunction = std::function<double(double, std::span<const double>)>;

// f(x, p, out): out[i] = the model at x[i] for one parameter vector, for a run of abscissae at a
// time, so that the loop over the points is the model's own (no call per point). With many points
// it is called from several threads at once on disjoint runs, so it must not change shared state.
using RunModelFunction =
    std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out)>;

// g(x, p, out): out[k] = ∂f(x, p)/∂p_k exactly (in closed form, or by dual numbers over a formula),
// for the f beside it; where a model has none the minimiser takes differences.
using ModelGradient = std::function<void(double, std::span<const double>, std::span<double>)>;

// g(x, p, out): out[k·x.size() + i] = ∂f(x[i], p)/∂p_k over a run of abscissae. Like the run model
// it may be called from several threads at once on disjoint runs.
using RunModelGradient =
    std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out)>;

struct LeastSquaresSolution {
    std::vector<double> parameters;
    // The inverse of JᵀJ at `parameters`, not scaled by any residual variance: callers scale it. An
    // entry too large for a double (the variance of an amplitude of 1e190 fitted far from x = 0) is
    // infinite here; `scaledInverse` holds it.
    Numerics::Matrix inverseNormal;
    // Σ (y − f(x, parameters))².
    double residualSum = 0;
    // True only where the search ended at a minimum: the linearised model could lower the sum by
    // no more than a 1e-10 share, or by no more than rounding the model's values moves it (an exact
    // fit is one too); a parameter held at a bound counts when moving it back inside would not
    // lower the sum; the model still depends on every combination of the free parameters there
    // (not parameters run off until their effects cancel, where the sum falls towards a limit no
    // parameters reach); and, for a model with exact derivatives, the sum curves down along no
    // direction there. Always false for a cap of 0.
    bool converged = true;
    // With `converged` false: true when the search ended before its cap at a point that is no
    // minimum (no trial step lowered the sum, or the steps lowered it by next to nothing); false
    // when the cap ended it.
    bool stoppedShort = false;
    // The same inverse with a power of two per parameter, every entry finite: the standard errors
    // and the covariance of what is computed from the parameters come from it. Both are taken from
    // a Jacobian by central differences, so that they do not depend on how far the data lie from
    // x = 0 (a forward difference errs by half a step times the curvature, which for a decay's time
    // constant at x/t of hundreds is 1e-5 of its column).
    ScaledMatrix scaledInverse;
    // What the search cost: its accepted steps, and its passes of the model over the data (values,
    // or values with their derivatives, each counted once; a difference quotient per parameter).
    int iterations = 0;
    int modelPasses = 0;
};

// A bound at which the caller's model clamps a parameter (a user model's limits): beyond it the
// model is flat in that parameter, so a search that ends there has met the bound rather than lost
// the parameter. Either side may be absent.
struct ParameterBounds {
    std::optional<double> lower;
    std::optional<double> upper;
};

// The derivative of a model that clamps its parameter to `bounds` with respect to the unclamped
// value v, as the search uses it: 1 inside and on either bound (the one-sided derivative inward:
// the search keeps its parameters in the box, so that a parameter on a bound moves only inward),
// 0 beyond a bound (the model stays clamped). A caller that gives the minimiser exact derivatives
// multiplies them by it.
double clampSlope(const ParameterBounds& bounds, double v);

// Levenberg-Marquardt under Moré's trust region (MINPACK's lmder), in the parameters scaled by the
// largest norm each Jacobian column has had, with at most `maxIterations` accepted steps. Each
// iteration factorises its scaled normal equations once; every trial of the iteration takes the
// damping that fits its step to the region from that factorisation. The Jacobian is the model's
// `gradient` where one is given, otherwise forward differences whose step is relative to each
// parameter's own scale (its size, or for a parameter near 0 the change that moves the model by the
// data's size), so that a fit in other units of x or y takes the same steps in those units. Only
// the first min(x.size(), y.size()) points are used. The search ends at a first-order minimum
// (where the linearised model could lower the sum by no more than a 1e-10 share of it, to which a
// step that lowers the sum by less than 1e-12 of it leads), when no trial can lower the sum, or at
// the cap. At a first-order minimum of a model with exact derivatives the curvature of the sum is
// taken as well: along a direction where it curves down (a saddle) the search steps downhill and
// goes on, or, finding no lower point, reports no minimum. A search that ends anywhere but at a
// minimum is run a second time with the parameters the model enters linearly solved by least
// squares at every step (none when there are none), and then again in full from what that finds;
// where that road too ends short of a minimum, the same road is taken under Marquardt's damping
// (which passes hard valleys by other paths) with the steps left. The best end is reported, a
// minimum before a smaller sum, `converged` and `stoppedShort` telling how it ended. `bounds`, one
// per parameter or none, names the bounds at which the model clamps: a start outside them is
// brought to them, every step is kept within them (a parameter on a bound whose descent leads out
// is held there while the others move), and a parameter there counts as at a minimum when moving
// it back inside would not lower the sum.
// Throws FitError::didNotConverge when the sum of squares at p0 is not finite, and
// FitError::singular when the final normal matrix cannot be inverted (always for an empty p0).
LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const ModelFunction& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds = {},
                                        const ModelGradient& gradient = {});

// The same minimiser for a model evaluated over runs of abscissae. Every model value, Jacobian
// entry and sum is the one the per-point form computes; only the evaluations are spread over
// threads when there are many points.
LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModelFunction& f, int maxIterations,
                                        const RunModelGradient& gradient = {});

// A run model that keeps a memo per point: `values(x, p, out, memo)` fills out[i] = f(x[i], p) and,
// when `shifted` is set, memo[i] with a part of that value that stays the same when one parameter
// moves (a peak's unit profile, say). `shifted(x, p, k, moved, memo, out)` then gives f(x[i], p with
// entry k replaced by `moved`) from that memo, bit for bit what `values` would give, or answers
// false when parameter k leaves nothing to reuse. The Jacobian of the minimiser is thereby the same
// forward difference, at less cost. `gradient`, where set, gives the Jacobian exactly instead (and
// `shifted` is then not needed). All may be called from several threads at once.
struct RunModel {
    std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> out,
                       std::span<double> memo)>
        values;
    std::function<bool(std::span<const double> x, std::span<const double> p, std::size_t k, double moved,
                       std::span<const double> memo, std::span<double> out)>
        shifted;
    RunModelGradient gradient = {};
    // (x, p, values, partials): both of the above in one pass, where the model computes its values
    // on the way to its derivatives anyway (a formula's program). The minimiser then takes a trial
    // step's Jacobian with its sum, and keeps it when the step is accepted. Optional.
    std::function<void(std::span<const double> x, std::span<const double> p, std::span<double> values,
                       std::span<double> partials)>
        valuesAndGradient = {};
    // (x, y, p, lanes, roundingLanes): where set, the sums of a fused pass over a run of points
    // (NormalSums' lanes, added in its order) from the model's values and partials at p without
    // writing either, answering false (the lanes untouched) where it cannot; the minimiser then
    // takes valuesAndGradient for that run. The same bits either way. Optional.
    std::function<bool(std::span<const double> x, const double* y, std::span<const double> p, double* lanes,
                       double* roundingLanes)>
        fusedSums = {};
};

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModel& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds = {});

// Σ (y_i − f(x_i))² over the shorter of x and y; 0 when either is empty. A NaN or infinite model
// value makes the sum NaN or infinite.
double residualSum(std::span<const double> x, std::span<const double> y, const std::function<double(double)>& f);

}  // namespace lumetrax::Fitter

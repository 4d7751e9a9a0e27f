#include "core/numerics/minimiser/SecondRun.hpp"

#include <limits>

#include "core/numerics/SeparableLeastSquares.hpp"

namespace lumetrax::Fitter::minimiser {

// The second run of a search that stopped short of a minimum (Golub and Pereyra's variable
// projection): the parameters the model enters linearly (the baseline and amplitudes of a sum of
// decays or peaks) solved by least squares at every step while the search moves the others alone,
// from `start` (the first run's start or where it ended); then
// the full search from what that finds, which judges the result and gives the covariance. At most
// `maxIterations` steps in all (at least 2). Nothing when the model has no linear parameter or the
// run cannot start.

std::optional<SecondRun> separatedRun(LeastSquaresProblem& problem, std::span<const double> x,
                                      std::span<const double> y, const RunModel& f, std::span<const double> start,
                                      int maxIterations, std::span<const ParameterBounds> bounds, StepRule rule) {
    const std::size_t m = problem.pointCount();
    const std::span<const double> xs = x.first(m), ys = y.first(m);
    Buffer memo;
    const PointsModel model = [&](std::span<const double> p, std::span<double> out) {
        memo.resize(f.shifted ? m : 0);
        f.values(xs, p, out, memo);
    };
    const std::vector<double> reach = problem.reach();
    Separation separation = separate(model, start, m, reach);
    if (separation.linear.empty()) return std::nullopt;
    const std::vector<std::size_t> nonlinear = separation.nonlinear;
    Projection projection(model, ys, std::move(separation), start, reach);

    std::vector<double> b;
    std::vector<ParameterBounds> reducedBounds;
    for (std::size_t k : nonlinear) {
        b.push_back(start[k]);
        reducedBounds.push_back(k < bounds.size() ? bounds[k] : ParameterBounds{});
    }
    std::vector<double> full;
    std::vector<double> fitted(m);
    int used = 0, reducedPasses = 0;
    try {
        if (!b.empty()) {
            const RunModel reduced{
                [&](std::span<const double>, std::span<const double> q, std::span<double> out, std::span<double>) {
                    if (!projection.solve(q, full, out))
                        std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
                },
                {}};
            LeastSquaresProblem reducedProblem(xs, ys, b.size(), reduced, false);
            reducedProblem.setStart(b);
            reducedProblem.valuesOnlyTogether();
            Search search(reducedProblem, b, reducedBounds, rule);
            search.run(maxIterations - 1);
            used = search.iterations();
            reducedPasses = reducedProblem.passes();
            b = search.parameters();
        }
        if (!projection.solve(b, full, fitted)) return std::nullopt;
        Search polish(problem, full, bounds, rule);
        const Stop stop = polish.run(maxIterations - used);
        return SecondRun{polish.solution(stop), stop, used + polish.iterations(), reducedPasses};
    } catch (const FitError&) {
        return std::nullopt;
    }
}

}  // namespace lumetrax::Fitter::minimiser

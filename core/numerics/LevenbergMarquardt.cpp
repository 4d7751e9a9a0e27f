// The entry points of the minimiser: one search from the start, and where that ends short of a
// minimum the second run over the nonlinear parameters alone; the better end is the result. The
// parts live in minimiser/: the model's passes over the data (LeastSquaresProblem), the trial
// system (TrialSystem), the search with its step control, stop tests and covariance (Search),
// bounds (HeldAtBound) and the second run (SecondRun).
#include "core/numerics/LevenbergMarquardt.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "core/numerics/minimiser/LeastSquaresProblem.hpp"
#include "core/numerics/minimiser/Search.hpp"
#include "core/numerics/minimiser/SecondRun.hpp"

namespace lumetrax::Fitter {

namespace {

using namespace minimiser;

LeastSquaresSolution searched(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    LeastSquaresProblem problem(x, y, p0.size(), f, threaded);
    problem.setStart(p0);
    Search plain(problem, p0, bounds);
    const auto counted = [&](LeastSquaresSolution s, int more, int morePasses) {
        s.iterations = plain.iterations() + more;
        s.modelPasses = problem.passes() + morePasses;
        return s;
    };
    // Half the steps for the plain search: one that has not reached a minimum by then is most
    // often crawling along a valley that the second run removes.
    Stop stop = plain.run(maxIterations - maxIterations / 2, false);
    if (stop == Stop::minimum || p0.empty()) return counted(plain.solution(stop), 0, 0);
    const int left = maxIterations - plain.iterations();
    std::optional<LeastSquaresSolution> first;
    std::optional<SecondRun> second;
    if (left >= 2) second = separatedRun(problem, x, y, f, p0, left, bounds);
    if (!second) {
        // No linear parameter: the plain search has the rest of the steps.
        if (stop == Stop::iterationLimit) stop = plain.run(left);
        return counted(plain.solution(stop), 0, 0);
    }
    try {
        first = plain.solution(stop);
    } catch (const FitError&) {
        // The second run found a point whose normal matrix can be inverted.
    }
    if (!first || second->stop == Stop::minimum || second->solution.residualSum < first->residualSum)
        return counted(std::move(second->solution), second->iterations, second->passes);
    return counted(std::move(*first), second->iterations, second->passes);
}

LeastSquaresSolution minimise(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    return searched(x, y, p0, f, maxIterations, threaded, bounds);
}

}  // namespace

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const ModelFunction& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds, const ModelGradient& gradient) {
    // Called point by point in order on this thread: callers' models may keep state between calls.
    RunModel run{[&f](std::span<const double> xs, std::span<const double> p, std::span<double> out, std::span<double>) {
                     for (std::size_t i = 0; i < xs.size(); ++i) out[i] = f(xs[i], p);
                 },
                 {}};
    if (gradient) {
        run.gradient = [&gradient](std::span<const double> xs, std::span<const double> p, std::span<double> out) {
            const std::size_t count = xs.size();
            std::vector<double> row(p.size());
            for (std::size_t i = 0; i < count; ++i) {
                gradient(xs[i], p, row);
                for (std::size_t k = 0; k < row.size(); ++k) out[k * count + i] = row[k];
            }
        };
    }
    return minimise(x, y, p0, run, maxIterations, false, bounds);
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModelFunction& f, int maxIterations,
                                        const RunModelGradient& gradient) {
    const RunModel run{[&f](std::span<const double> xs, std::span<const double> p, std::span<double> out,
                            std::span<double>) { f(xs, p, out); },
                       {},
                       gradient};
    return minimise(x, y, p0, run, maxIterations, true, {});
}

LeastSquaresSolution levenbergMarquardt(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> p0, const RunModel& f, int maxIterations,
                                        std::span<const ParameterBounds> bounds) {
    return minimise(x, y, p0, f, maxIterations, true, bounds);
}

double clampSlope(const ParameterBounds& bounds, double v) {
    if (bounds.lower && v < *bounds.lower) return 0;
    if (bounds.upper && !(v < *bounds.upper)) return 0;
    return 1;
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

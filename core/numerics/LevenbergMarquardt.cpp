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

// What one road of the minimiser ends with: its result (none where the normal matrix there could
// not be inverted), how it stopped, its accepted steps, and the passes of its reduced problem.
struct Outcome {
    std::optional<LeastSquaresSolution> solution;
    Stop stop = Stop::noMinimum;
    int iterations = 0;
    int reducedPasses = 0;
};

// Whether one end (a minimum or not, with its sum) is to be reported rather than another: the smaller
// sum, except that a minimum is taken before an end that is none unless its sum is clearly larger.
// A fallback road from the start may settle in a lesser valley (a minimum at three times the sum a
// search that crawled into a kink reached); reporting it as converged would hide the better fit
// the first road found, which is reported instead, as not converged.
bool preferred(bool minimum, double sum, bool otherMinimum, double otherSum) {
    if (minimum == otherMinimum) return sum < otherSum;
    return minimum ? sum <= otherSum * (1 + kMinimumMargin) : sum * (1 + kMinimumMargin) < otherSum;
}

// The second run where the plain search ended short of a minimum. First from where it ended: a
// search crawling along a curved valley is most often near its floor, and with the linear
// parameters solved at every step the rest of the way is short. A minimum found there within a
// hundredth of the plain search's sum is that floor. Anything else (no minimum, or one far from
// where the plain search stood, which may be a lesser valley it has been led into) and the run
// from p0 as well (where the nonlinear parameters have not yet been dragged along a valley), with
// the steps left; of the two a minimum from p0 or else the smaller sum.
std::optional<SecondRun> secondRuns(LeastSquaresProblem& problem, std::span<const double> x, std::span<const double> y,
                                    const RunModel& f, std::span<const double> p0, const Search& plain, int left,
                                    std::span<const ParameterBounds> bounds, StepRule rule) {
    std::optional<SecondRun> fromEnd;
    if (plain.iterations() > 0) {
        fromEnd = separatedRun(problem, x, y, f, plain.parameters(), left, bounds, rule);
        if (fromEnd && fromEnd->stop == Stop::minimum && fromEnd->solution.residualSum >= kNearFloor * plain.sum())
            return fromEnd;
    }
    const int rest = left - (fromEnd ? fromEnd->iterations : 0);
    std::optional<SecondRun> fromStart;
    if (rest >= 2) fromStart = separatedRun(problem, x, y, f, p0, rest, bounds, rule);
    if (!fromEnd) return fromStart;
    if (!fromStart) return fromEnd;
    const bool startBetter = preferred(fromStart->stop == Stop::minimum, fromStart->solution.residualSum,
                                       fromEnd->stop == Stop::minimum, fromEnd->solution.residualSum);
    SecondRun& better = startBetter ? *fromStart : *fromEnd;
    better.iterations = fromEnd->iterations + fromStart->iterations;
    better.passes = fromEnd->passes + fromStart->passes;
    return std::move(better);
}

// One road from p0 with one step rule and at most `maxIterations` steps: the plain search with part
// of them (three quarters under the trust region, half under Marquardt's damping: one that has not
// reached a minimum by then is most often crawling along a valley), then, where it ended short of a
// minimum, the second run over the nonlinear parameters alone with the rest; the better end of the
// two.
Outcome road(LeastSquaresProblem& problem, std::span<const double> x, std::span<const double> y,
             std::span<const double> p0, const RunModel& f, int maxIterations, std::span<const ParameterBounds> bounds,
             StepRule rule) {
    Search plain(problem, p0, bounds, rule);
    Stop stop = plain.run(maxIterations - maxIterations / (rule == StepRule::trustRegion ? 4 : 2), false);
    const auto own = [&plain](Stop s) {
        Outcome o{std::nullopt, s, plain.iterations(), 0};
        try {
            o.solution = plain.solution(s);
        } catch (const FitError&) {
        }
        return o;
    };
    if (stop == Stop::minimum || p0.empty()) return own(stop);
    const int left = maxIterations - plain.iterations();
    std::optional<SecondRun> second;
    if (left >= 2) second = secondRuns(problem, x, y, f, p0, plain, left, bounds, rule);
    if (!second) {
        // No linear parameter: the plain search has the rest of the steps.
        if (stop == Stop::iterationLimit) stop = plain.run(left);
        return own(stop);
    }
    Outcome first = own(stop);
    first.iterations += second->iterations;
    first.reducedPasses = second->passes;
    if (!first.solution || preferred(second->stop == Stop::minimum, second->solution.residualSum,
                                     first.stop == Stop::minimum, first.solution->residualSum)) {
        first.solution = std::move(second->solution);
        first.stop = second->stop;
    }
    return first;
}

// The trust region's road first; where it ends short of a minimum, Marquardt's road from the start
// with the steps left, and the better end: a minimum before anything else, then the smaller sum.
LeastSquaresSolution searched(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    LeastSquaresProblem problem(x, y, p0.size(), f, threaded);
    problem.setStart(p0);
    Outcome best = road(problem, x, y, p0, f, maxIterations, bounds, StepRule::trustRegion);
    int iterations = best.iterations, reducedPasses = best.reducedPasses;
    const int left = maxIterations - iterations;
    if (best.stop != Stop::minimum && !p0.empty() && left >= 2) {
        Outcome other = road(problem, x, y, p0, f, left, bounds, StepRule::marquardt);
        iterations += other.iterations;
        reducedPasses += other.reducedPasses;
        const bool better =
            other.solution && (!best.solution || preferred(other.stop == Stop::minimum, other.solution->residualSum,
                                                           best.stop == Stop::minimum, best.solution->residualSum));
        if (better) best = std::move(other);
    }
    if (!best.solution) throw FitError::singular();
    LeastSquaresSolution s = std::move(*best.solution);
    s.iterations = iterations;
    s.modelPasses = problem.passes() + reducedPasses;
    return s;
}

LeastSquaresSolution minimise(std::span<const double> x, std::span<const double> y, std::span<const double> p0,
                              const RunModel& f, int maxIterations, bool threaded,
                              std::span<const ParameterBounds> bounds) {
    // The searches' per-point buffers reused among them (and the caller's, where it holds one).
    const minimiser::BufferReuse reuse;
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
    if (bounds.upper && v > *bounds.upper) return 0;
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

// Surface fits: usable points, the fourteen surface statistics, starting values, the bounded free
// parameters folded into the one-dimensional minimiser, and the result table.
#include "core/numerics/SurfaceFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/model/CustomFitError.hpp"
#include "core/model/FormulaProgram.hpp"
#include "core/numerics/FitResult.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/ModelGradients.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax {

namespace {

// Fits z = f(x, y, parameters) to scattered points by least squares. The fit parses the formula,
// keeps the finite points, evaluates each parameter's initial expression on statistics of those
// points and hands the free parameters to the Levenberg-Marquardt minimiser. That minimiser sees
// one coordinate, the point's index, which the callbacks turn back into an (x, y) pair. Two
// parameter layouts run side by side: the full vector, stored after x and y in the formula's
// variable order, and the shorter vector q of free parameters only. Formulas that do not parse,
// bad starting values and too few points end in a CustomFitError.
constexpr int kMaxSurfaceFitIterations = 400;

// Three parallel lists: index i is one point in all of them, so they must grow together.
struct Points {
    std::vector<double> x, y, z;
};

// Reads up to the shortest input and drops a point whole when one of its coordinates is not
// finite. With z = {1, NaN, 3} two points remain, and index 1 then means the caller's third point.
Points usablePoints(std::span<const double> x, std::span<const double> y, std::span<const double> z) {
    Points p;
    const std::size_t count = std::min({x.size(), y.size(), z.size()});
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i])) continue;
        p.x.push_back(x[i]);
        p.y.push_back(y[i]);
        p.z.push_back(z[i]);
    }
    return p;
}

// In the order of SurfaceFunction::statNames(); needs at least one point.
std::vector<double> surfaceStats(const Points& p) {
    // The iterators are dereferenced below, so an empty list must not get here; the point count
    // check in fit comes first for that reason.
    const auto [xmin, xmax] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [ymin, ymax] = std::minmax_element(p.y.begin(), p.y.end());
    // min_element and max_element (unlike minmax_element) return the first of equal values, so a
    // tie for the largest z goes to the earlier point.
    const auto zmin = std::min_element(p.z.begin(), p.z.end());
    const auto zmax = std::max_element(p.z.begin(), p.z.end());
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double e : v) s += e;
        return s / static_cast<double>(v.size());
    };
    // The peak's index picks the last two statistics, the x and y at the largest z. For z = {1, 5,
    // 5} it is 1.
    const std::size_t peak = static_cast<std::size_t>(zmax - p.z.begin());
    return {*xmin,     *xmax,     *ymin,         *ymax,         *zmin,         *zmax,     mean(p.x),
            mean(p.y), mean(p.z), *xmax - *xmin, *ymax - *ymin, *zmax - *zmin, p.x[peak], p.y[peak]};
}

// Gives one value per parameter, fixed ones included, in the order of function.parameters. An
// initial expression sees only the data statistics, not the other parameters.
std::vector<double> startingValues(const SurfaceFunction& function, const std::vector<double>& stats) {
    std::vector<double> p0;
    p0.reserve(function.parameters.size());
    for (const auto& parameter : function.parameters) {
        double v = 0;
        try {
            // Values are matched to names by position, so surfaceStats and statNames() must change
            // together.
            v = ColumnFormula(parameter.initial, {}, SurfaceFunction::statNames()).evaluate(stats);
        } catch (const ColumnFormula::ParseError&) {
            throw CustomFitError::badInitial(parameter.name);
        }
        // An expression can parse and still give no usable number, such as a division by a zero
        // range; it is reported like one that does not parse.
        if (!std::isfinite(v)) throw CustomFitError::badInitial(parameter.name);
        p0.push_back(parameter.clamped(v));
    }
    return p0;
}

// Fixes the variable order for the whole fit: x in slot 0, y in slot 1, parameter number i in slot
// 2 + i. Each later evaluation must supply its values in this order.
ColumnFormula parseModel(const SurfaceFunction& function) {
    std::vector<std::string> variables = {"x", "y"};
    for (const auto& parameter : function.parameters) variables.push_back(parameter.name);
    try {
        return ColumnFormula(function.formula, {}, variables);
    } catch (const ColumnFormula::ParseError& e) {
        throw CustomFitError::parse(e.description());
    }
}

}  // namespace

double SurfaceFitResult::evaluate(double x, double y) const {
    // The expression expects all parameters, fixed ones too, so values must hold the full vector
    // in declared order.
    std::vector<double> variables = {x, y};
    variables.insert(variables.end(), values.begin(), values.end());
    return expr.evaluate(variables);
}

StatTable SurfaceFitResult::table() const {
    StatTable t;
    t.title = "Surface fit: " + function.name + "  z = " + function.formula;
    t.header = {"Parameter", "Value", "SE"};
    // The shortest of the three lists sets the row count, so lists of different lengths are never
    // read past their end.
    const std::size_t rows = std::min({function.parameters.size(), values.size(), errors.size()});
    for (std::size_t k = 0; k < rows; ++k) {
        const FitParameter& parameter = function.parameters[k];
        t.rows.push_back({parameter.fixed ? parameter.name + " (fixed)" : parameter.name, Stats::fmt(values[k]),
                          Stats::fmt(errors[k])});
    }
    t.rows.push_back({"R\u00B2", Stats::fmt(rSquared), ""});
    t.rows.push_back({"Adj. R\u00B2", Stats::fmt(adjustedRSquared), ""});
    t.rows.push_back({"RSS", Stats::fmt(rss), ""});
    t.rows.push_back({"N", std::to_string(n), ""});
    // This row has a single cell, so the table is ragged whenever the fit did not converge.
    if (!converged) t.rows.push_back({std::string(FitResult::notConvergedText(stoppedShort))});
    return t;
}

namespace SurfaceFitter {

SurfaceFitResult fit(const SurfaceFunction& function, std::span<const double> x, std::span<const double> y,
                     std::span<const double> z) {
    ColumnFormula expr = parseModel(function);
    const Points points = usablePoints(x, y, z);
    const std::size_t n = points.z.size();
    const std::size_t m = function.parameters.size();

    // Maps a position in q to a parameter index. With parameters a, b, c and b fixed, free is {0,
    // 2}.
    std::vector<std::size_t> free;
    for (std::size_t k = 0; k < m; ++k)
        if (!function.parameters[k].fixed) free.push_back(k);
    const std::size_t k = free.size();
    // Requiring n > k keeps the divisor n − k below at least 1: four free parameters need five
    // points. The limit of 3 still applies when few or no parameters are free.
    if (n <= k || n < 3) throw CustomFitError::notEnoughPoints();

    const std::vector<double> p0 = startingValues(function, surfaceStats(points));

    // One buffer holds x, y and the full parameter vector, so evaluating a point allocates nothing.
    std::vector<double> variables(2 + m);
    // Fixed parameters keep these starting values throughout, since setFree writes only the free
    // slots.
    std::copy(p0.begin(), p0.end(), variables.begin() + 2);
    // Uses whatever parameters the buffer holds at the time, so setFree must run first when q has
    // changed.
    auto at = [&](std::size_t i) {
        variables[0] = points.x[i];
        variables[1] = points.y[i];
        return expr.evaluate(variables);
    };
    // Clamps each proposed value, so the formula is evaluated with permitted parameters even where
    // q itself has left the bounds.
    auto setFree = [&](std::span<const double> q) {
        for (std::size_t j = 0; j < k; ++j) variables[2 + free[j]] = function.parameters[free[j]].clamped(q[j]);
    };

    std::vector<double> fitted = p0;
    // Fixed parameters keep the standard error 0 set here.
    std::vector<double> errors(m, 0.0);
    double residualSum = 0;
    bool converged = true;  // nothing to adjust is trivially converged
    bool stoppedShort = false;
    // With every parameter fixed there is nothing to minimise, and one pass measures the residual
    // of the starting values.
    if (k == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const double r = points.z[i] - at(i);
            residualSum += r * r;
        }
    } else {
        std::vector<double> indices(n);
        for (std::size_t i = 0; i < n; ++i) indices[i] = static_cast<double>(i);
        std::vector<double> q0;
        for (std::size_t j : free) q0.push_back(p0[j]);
        std::vector<Fitter::ParameterBounds> bounds;
        for (std::size_t j : free) bounds.push_back({function.parameters[j].lower, function.parameters[j].upper});
        std::vector<std::size_t> with;
        // The same free parameters as slots of the formula's variable list, past x and y: free {0,
        // 2} gives {2, 4}.
        for (std::size_t j : free) with.push_back(j + 2);
        const std::optional<Fitter::SurfaceModel> builtIn = Fitter::builtInSurfaceModel(function);
        // x and y take a value per point, the parameters one for all: the formula compiled once
        // into a flat program run over blocks of points.
        const bool perRow[2] = {true, true};
        // A plain bool array because std::vector<bool> packs its elements and cannot back a span
        // of bool. The trailing parentheses set every flag to false, leaving only x and y marked
        // per row.
        std::unique_ptr<bool[]> rowFlags(new bool[2 + m]());
        std::copy(perRow, perRow + 2, rowFlags.get());
        const std::span<const bool> flags(rowFlags.get(), 2 + m);
        const std::optional<FormulaProgram> values = FormulaProgram::compile(expr, flags);
        std::optional<FormulaProgram> partials;
        if (!builtIn && expr.hasDerivatives()) partials = FormulaProgram::compile(expr, flags, with);
        Fitter::LeastSquaresSolution solution;
        // The block path is taken only when it costs no exact derivative. If the formula has
        // derivative rules but their program did not compile, the point-by-point path below still
        // uses those rules.
        if (values && (builtIn || partials || !expr.hasDerivatives())) {
            const auto setVariables = [&](std::span<const double> q, std::vector<double>& vars) {
                vars.resize(2 + m);
                // Refilled from p0 on every call, because the thread-local buffer may still hold
                // the parameters of an earlier fit.
                std::copy(p0.begin(), p0.end(), vars.begin() + 2);
                for (std::size_t j = 0; j < k; ++j) vars[2 + free[j]] = function.parameters[free[j]].clamped(q[j]);
            };
            const auto rowsOf = [&](std::span<const double> positions, std::vector<double>& xs,
                                    std::vector<double>& ys) {
                xs.resize(positions.size());
                ys.resize(positions.size());
                for (std::size_t i = 0; i < positions.size(); ++i) {
                    const auto at = static_cast<std::size_t>(positions[i]);
                    xs[i] = points.x[at];
                    ys[i] = points.y[at];
                }
            };
            Fitter::RunModel run{[&](std::span<const double> positions, std::span<const double> q,
                                     std::span<double> out, std::span<double>) {
                                     // Thread-local buffers keep their capacity between calls, and
                                     // each thread has its own, so this callback writes to no
                                     // captured state.
                                     thread_local std::vector<double> xs, ys, vars;
                                     rowsOf(positions, xs, ys);
                                     setVariables(q, vars);
                                     const double* rows[2] = {xs.data(), ys.data()};
                                     values->evaluate(std::span<const double* const>(rows, 2), vars, positions.size(),
                                                      out);
                                 },
                                 {}};
            if (builtIn) {
                // The Jacobian in closed form for the four built-in surfaces.
                run.gradient = [&](std::span<const double> positions, std::span<const double> q,
                                   std::span<double> out) {
                    thread_local std::vector<double> vars, all;
                    setVariables(q, vars);
                    all.resize(m);
                    const std::size_t count = positions.size();
                    for (std::size_t i = 0; i < count; ++i) {
                        const auto at = static_cast<std::size_t>(positions[i]);
                        Fitter::surfaceGradient(*builtIn, points.x[at], points.y[at],
                                                std::span<const double>(vars).subspan(2), all);
                        // Derivatives are stored parameter by parameter: with 100 positions, the
                        // second free parameter at position 3 goes to out[103]. The clamp's slope
                        // is the chain rule factor, since the model sees the clamped value and not
                        // q.
                        for (std::size_t j = 0; j < k; ++j)
                            out[j * count + i] = all[free[j]] * Fitter::clampSlope(bounds[j], q[j]);
                    }
                };
            } else if (partials) {
                // By dual numbers over the formula where every function in it has a derivative rule.
                run.gradient = [&](std::span<const double> positions, std::span<const double> q,
                                   std::span<double> out) {
                    thread_local std::vector<double> xs, ys, vars, scratch;
                    const std::size_t count = positions.size();
                    rowsOf(positions, xs, ys);
                    setVariables(q, vars);
                    scratch.resize(count);
                    const double* rows[2] = {xs.data(), ys.data()};
                    partials->evaluate(std::span<const double* const>(rows, 2), vars, count, scratch, out);
                    for (std::size_t j = 0; j < k; ++j) {
                        // The slope depends on q alone, so one value serves the parameter's whole
                        // block.
                        const double slope = Fitter::clampSlope(bounds[j], q[j]);
                        for (std::size_t i = 0; i < count; ++i) out[j * count + i] *= slope;
                    }
                };
            }
            solution = Fitter::levenbergMarquardt(indices, points.z, q0, run, kMaxSurfaceFitIterations, bounds);
        } else {
            // Model and gradient on this path share the one variables buffer, so each call sets
            // the parameters again before using them.
            const Fitter::ModelFunction model = [&](double index, std::span<const double> q) {
                setFree(q);
                return at(static_cast<std::size_t>(index));
            };
            // The Jacobian exactly: in closed form for the four built-in surfaces, by dual numbers over
            // the formula where every function in it has a derivative rule; otherwise differences.
            Fitter::ModelGradient gradient;
            std::vector<double> all(m);
            if (builtIn) {
                gradient = [&](double index, std::span<const double> q, std::span<double> out) {
                    setFree(q);
                    const auto i = static_cast<std::size_t>(index);
                    Fitter::surfaceGradient(*builtIn, points.x[i], points.y[i],
                                            std::span<const double>(variables).subspan(2), all);
                    for (std::size_t j = 0; j < k; ++j) out[j] = all[free[j]] * Fitter::clampSlope(bounds[j], q[j]);
                };
            } else if (expr.hasDerivatives()) {
                gradient = [&](double index, std::span<const double> q, std::span<double> out) {
                    setFree(q);
                    const auto i = static_cast<std::size_t>(index);
                    // The expression reads x and y from the buffer, which may still hold another
                    // point; the closed form above takes them as arguments instead.
                    variables[0] = points.x[i];
                    variables[1] = points.y[i];
                    expr.evaluate(variables, with, out);
                    for (std::size_t j = 0; j < k; ++j) out[j] *= Fitter::clampSlope(bounds[j], q[j]);
                };
            }
            solution =
                Fitter::levenbergMarquardt(indices, points.z, q0, model, kMaxSurfaceFitIterations, bounds, gradient);
        }
        // The solution is in terms of q, so it is clamped once more to report the values the model
        // was really evaluated with.
        for (std::size_t j = 0; j < k; ++j)
            fitted[free[j]] = function.parameters[free[j]].clamped(solution.parameters[j]);
        residualSum = solution.residualSum;
        converged = solution.converged;
        stoppedShort = solution.stoppedShort;
        // Residual variance per degree of freedom, which scales the standard errors: a residual
        // sum of 14 from 10 points and 3 free parameters gives 14 / 7 = 2.
        const double reducedChiSquare = residualSum / static_cast<double>(n - k);
        const std::vector<double> freeErrors = FitResult::standardErrors(solution.scaledInverse, reducedChiSquare);
        // Spreads the errors from free positions back to parameter indices; where the list is
        // shorter than k, the remaining errors stay 0.
        for (std::size_t j = 0; j < k && j < freeErrors.size(); ++j) errors[free[j]] = freeErrors[j];
    }

    const double r2 = FitResult::rSquaredOf(points.z, residualSum);
    // Only the free parameters count against the degrees of freedom.
    const double adjusted = FitResult::adjustedRSquaredOf(r2, n, k);
    return SurfaceFitResult{function,    std::move(fitted),   std::move(errors), r2,        adjusted,
                            residualSum, static_cast<int>(n), std::move(expr),   converged, stoppedShort};
}

}  // namespace SurfaceFitter

}  // namespace lumetrax

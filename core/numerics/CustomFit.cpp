// Fitting of formula-language models through the shared Levenberg-Marquardt core.
#include "core/numerics/CustomFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "core/model/ColumnFormula.hpp"
#include "core/model/FormulaProgram.hpp"
#include "core/model/OnThreads.hpp"
#include "core/model/UnicodeText.hpp"
#include "core/numerics/BuiltInCurveRuns.hpp"
#include "core/numerics/DataStats.hpp"
#include "core/numerics/PointPasses.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/minimiser/Constants.hpp"
#include "core/numerics/minimiser/HelperThreads.hpp"

namespace lumetrax::CustomFitter {

namespace {

double clampToBounds(double value, const FitParameter& parameter) {
    if (parameter.lower && value < *parameter.lower) value = *parameter.lower;
    if (parameter.upper && value > *parameter.upper) value = *parameter.upper;
    return value;
}

std::string_view trimWhiteSpace(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t at = start;
        if (!UnicodeText::isWhiteSpace(UnicodeText::decodeUtf8(text, at))) break;
        start = at;
    }
    std::size_t end = start;  // just past the last character that is not white space
    for (std::size_t at = start; at < text.size();) {
        if (!UnicodeText::isWhiteSpace(UnicodeText::decodeUtf8(text, at))) end = at;
    }
    return text.substr(start, end - start);
}

bool isPlainName(std::string_view text) {
    if (text.empty()) return false;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = UnicodeText::decodeUtf8(text, at);
        if (!(c == U'_' || UnicodeText::isLetter(c) || UnicodeText::isNumeric(c))) return false;
    }
    return true;
}

// The model F(x, p) over a parsed formula whose variables are "x" then the parameters, evaluated
// by the formula's flat program, the one evaluator of the fit's passes, so that the fitted curve,
// its partials and its bands are the values and partials the fit was taken from (the tree where
// the formula reads what the program cannot). Shared by the fitted curve and the band model, which
// outlive the call.
struct Model {
    ColumnFormula formula;
    std::optional<FormulaProgram> values;    // x per row, the parameters the same on every row
    std::optional<FormulaProgram> partials;  // the same with the partials in every parameter

    static std::shared_ptr<const Model> of(ColumnFormula formula) {
        auto model = std::make_shared<Model>(Model{std::move(formula), std::nullopt, std::nullopt});
        const std::size_t variables = model->formula.variableNames.size();
        const std::unique_ptr<bool[]> perRow(new bool[variables]());
        if (variables > 0) perRow[0] = true;
        const std::span<const bool> flags(perRow.get(), variables);
        model->values = FormulaProgram::compile(model->formula, flags);
        if (model->formula.hasDerivatives() && variables > 0) {
            std::vector<std::size_t> with(variables - 1);
            for (std::size_t k = 0; k < with.size(); ++k) with[k] = k + 1;
            model->partials = FormulaProgram::compile(model->formula, flags, with);
        }
        return model;
    }

    double operator()(double x, std::span<const double> p) const {
        // Per thread, so that a curve drawn point by point allocates nothing.
        thread_local std::vector<double> variables;
        variables.resize(p.size() + 1);
        variables[0] = x;
        std::copy(p.begin(), p.end(), variables.begin() + 1);
        if (!values || variables.size() != formula.variableNames.size()) return formula.evaluate(variables);
        const double* rows[1] = {&x};
        double out = 0;
        values->evaluate(std::span<const double* const>(rows, 1), variables, 1, std::span<double>(&out, 1));
        return out;
    }

    // out[k] = ∂F(x, p)/∂p_k, exactly; only where formula.hasDerivatives().
    void gradient(double x, std::span<const double> p, std::span<double> out) const {
        thread_local std::vector<double> variables;
        variables.resize(p.size() + 1);
        variables[0] = x;
        std::copy(p.begin(), p.end(), variables.begin() + 1);
        if (partials && out.size() == partials->lanes() && variables.size() == formula.variableNames.size()) {
            const double* rows[1] = {&x};
            double value = 0;
            partials->evaluate(std::span<const double* const>(rows, 1), variables, 1, std::span<double>(&value, 1),
                               out);
            return;
        }
        std::vector<std::size_t> with(p.size());
        for (std::size_t k = 0; k < p.size(); ++k) with[k] = k + 1;
        formula.evaluate(variables, with, out);
    }
};

// The free parameters written, clamped to their bounds, into the full list of variables (x first).
void setFree(std::span<const double> q, const CustomFitFunction& function, std::span<const std::size_t> free,
             std::span<double> vars) {
    for (std::size_t j = 0; j < free.size(); ++j) vars[free[j] + 1] = clampToBounds(q[j], function.parameters[free[j]]);
}

// The weighted model √w_i·F(x_i, p) at the positions i of the usable points, and its exact Jacobian
// where every function of the formula has a derivative rule, to the minimiser. The formula is
// compiled once into a flat program run over blocks of points; a formula the program cannot take
// is evaluated point by point.
Fitter::LeastSquaresSolution minimise(const ColumnFormula& formula, const CustomFitFunction& function,
                                      std::span<const std::size_t> free,
                                      std::span<const Fitter::ParameterBounds> bounds, std::span<const double> ux,
                                      std::span<const double> rootW, std::span<const double> scaledY, std::span<const double> q0,
                                      std::span<const double> p0, int maxIterations) {
    const std::size_t k = free.size();
    const std::size_t m = p0.size();
    // The minimiser's abscissae: unweighted, the points' own x; weighted, their positions, through
    // which each run finds its weights.
    const bool direct = rootW.empty();
    std::vector<std::size_t> with(k);
    for (std::size_t j = 0; j < k; ++j) with[j] = free[j] + 1;
    // x is the one variable that takes a value per point.
    const std::unique_ptr<bool[]> perRow(new bool[m + 1]());
    perRow[0] = true;
    const std::span<const bool> rowFlags(perRow.get(), m + 1);
    const std::optional<FormulaProgram> values = FormulaProgram::compile(formula, rowFlags);
    std::optional<FormulaProgram> partials;
    if (formula.hasDerivatives()) partials = FormulaProgram::compile(formula, rowFlags, with);

    // A built-in curve's values and partials in closed form; a run where they are not all finite,
    // and any other formula, by the program.
    const std::optional<Fitter::BuiltInCurve> curve = Fitter::builtInCurve(function);
    const bool programs = values && (partials || !formula.hasDerivatives());
    std::vector<double> index;
    if (!direct || !programs) {
        index.resize(ux.size());
        for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<double>(i);
    }
    if (programs) {
        // Fixed parameters stay at their starting values; each call writes the free ones.
        const auto setVariables = [&](std::span<const double> q, std::vector<double>& vars) {
            vars.resize(m + 1);
            std::copy(p0.begin(), p0.end(), vars.begin() + 1);
            setFree(q, function, free, vars);
        };
        // The abscissae of a run of positions: the usable points themselves where the run is
        // consecutive (the minimiser's pieces), else gathered into xs.
        const auto abscissae = [&](std::span<const double> positions,
                                   std::vector<double>& xs) -> std::span<const double> {
            if (direct) return positions;
            const std::size_t count = positions.size();
            bool consecutive = count > 0;
            for (std::size_t i = 0; i < count; ++i) consecutive &= positions[i] == positions[0] + static_cast<double>(i);
            if (consecutive) return ux.subspan(static_cast<std::size_t>(positions[0]), count);
            xs.resize(count);
            for (std::size_t i = 0; i < count; ++i) xs[i] = ux[static_cast<std::size_t>(positions[i])];
            return xs;
        };
        // column[i] times √w of its point and `slope`; unweighted (no rootW) and at a slope of 1
        // that is the column itself.
        const auto weigh = [&](std::span<const double> positions, double* column, double slope) {
            if (rootW.empty()) {
                if (slope != 1)
                    for (std::size_t i = 0; i < positions.size(); ++i) column[i] *= slope;
                return;
            }
            for (std::size_t i = 0; i < positions.size(); ++i)
                column[i] *= rootW[static_cast<std::size_t>(positions[i])] * slope;
        };
        Fitter::RunModel run{[&](std::span<const double> positions, std::span<const double> q, std::span<double> out,
                                 std::span<double>) {
                                 thread_local std::vector<double> gathered, vars;
                                 const std::span<const double> xs = abscissae(positions, gathered);
                                 setVariables(q, vars);
                                 if (curve &&
                                     Fitter::builtInCurveHasNoValue(*curve, std::span<const double>(vars).subspan(1))) {
                                     std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
                                     return;
                                 }
                                 if (!curve ||
                                     !Fitter::builtInCurveValues(*curve, xs, std::span<const double>(vars).subspan(1), out)) {
                                     const double* rows[1] = {xs.data()};
                                     values->evaluate(std::span<const double* const>(rows, 1), vars, positions.size(),
                                                      out);
                                 }
                                 if (!rootW.empty())
                                     for (std::size_t i = 0; i < positions.size(); ++i)
                                         out[i] = rootW[static_cast<std::size_t>(positions[i])] * out[i];
                             },
                             {}};
        const auto valuesAndPartials = [&](std::span<const double> xs, const std::vector<double>& vars,
                                           std::span<double> out, std::span<double> slopes) {
            const std::size_t count = xs.size();
            if (curve && Fitter::builtInCurveHasNoValue(*curve, std::span<const double>(vars).subspan(1))) {
                // What the program gives, without running it.
                std::fill(out.begin(), out.end(), std::numeric_limits<double>::quiet_NaN());
                std::fill(slopes.begin(), slopes.end(), std::numeric_limits<double>::quiet_NaN());
                return;
            }
            if (curve) {
                // Every parameter free: the partials go where they are wanted, with no copy.
                thread_local std::vector<double> all;
                if (k < m) all.resize(m * count);
                if (Fitter::builtInCurveRun(*curve, xs.data(), std::span<const double>(vars).subspan(1), count,
                                            out.data(), k < m ? all.data() : slopes.data())) {
                    if (k == m) return;
                    for (std::size_t j = 0; j < k; ++j)
                        std::copy_n(all.data() + free[j] * count, count, slopes.data() + j * count);
                    return;
                }
            }
            const double* rows[1] = {xs.data()};
            partials->evaluate(std::span<const double* const>(rows, 1), vars, count, out, slopes);
        };
        if (partials)
            run.gradient = [&](std::span<const double> positions, std::span<const double> q, std::span<double> out) {
                thread_local std::vector<double> gathered, vars, scratch;
                const std::size_t count = positions.size();
                const std::span<const double> xs = abscissae(positions, gathered);
                setVariables(q, vars);
                scratch.resize(count);
                valuesAndPartials(xs, vars, scratch, out);
                for (std::size_t j = 0; j < k; ++j)
                    weigh(positions, out.data() + j * count, Fitter::clampSlope(bounds[j], q[j]));
            };
        if (partials)
            run.valuesAndGradient = [&](std::span<const double> positions, std::span<const double> q,
                                        std::span<double> out, std::span<double> slopes) {
                thread_local std::vector<double> gathered, vars;
                const std::size_t count = positions.size();
                const std::span<const double> xs = abscissae(positions, gathered);
                setVariables(q, vars);
                valuesAndPartials(xs, vars, out, slopes);
                if (!rootW.empty())
                    for (std::size_t i = 0; i < count; ++i)
                        out[i] = rootW[static_cast<std::size_t>(positions[i])] * out[i];
                for (std::size_t j = 0; j < k; ++j)
                    weigh(positions, slopes.data() + j * count, Fitter::clampSlope(bounds[j], q[j]));
            };
        // Every parameter free, unweighted: a built-in curve's sums straight from its closed form,
        // where no bound clamps a parameter (its partials would be scaled) and the curve has values.
        if (partials && curve && direct && k == m)
            run.fusedSums = [&](std::span<const double> xs, const double* y, std::span<const double> q, double* lanes,
                                double* roundingLanes) {
                thread_local std::vector<double> vars;
                for (std::size_t j = 0; j < k; ++j)
                    if (Fitter::clampSlope(bounds[j], q[j]) != 1) return false;
                setVariables(q, vars);
                const std::span<const double> parameters = std::span<const double>(vars).subspan(1);
                if (Fitter::builtInCurveHasNoValue(*curve, parameters)) return false;
                return Fitter::builtInCurveSums(*curve, xs.data(), y, parameters, xs.size(), lanes, roundingLanes);
            };
        return Fitter::levenbergMarquardt(direct ? ux : std::span<const double>(index), scaledY, q0, run, maxIterations,
                                          bounds);
    }

    // One variable vector (x, then the full parameters) reused for every evaluation: fixed
    // parameters stay at their starting values in it, free ones are written clamped.
    std::vector<double> vars(m + 1);
    std::copy(p0.begin(), p0.end(), vars.begin() + 1);
    const auto f = [&](double t, std::span<const double> q) {
        const auto i = static_cast<std::size_t>(t);
        vars[0] = ux[i];
        setFree(q, function, free, vars);
        return (rootW.empty() ? 1.0 : rootW[i]) * formula.evaluate(vars);
    };
    // The Jacobian exactly, by dual numbers over the formula, where every function in it has a
    // derivative rule; otherwise the minimiser takes differences.
    Fitter::ModelGradient gradient;
    if (formula.hasDerivatives()) {
        gradient = [&](double t, std::span<const double> q, std::span<double> out) {
            const auto i = static_cast<std::size_t>(t);
            vars[0] = ux[i];
            setFree(q, function, free, vars);
            formula.evaluate(vars, with, out);
            for (std::size_t j = 0; j < k; ++j)
                out[j] *= (rootW.empty() ? 1.0 : rootW[i]) * Fitter::clampSlope(bounds[j], q[j]);
        };
    }
    return Fitter::levenbergMarquardt(index, scaledY, q0, f, maxIterations, bounds, gradient);
}

// Σ (y − F(x, p))² over the points, F by the flat program where it takes the formula.
double residualSumOf(const ColumnFormula& formula, std::optional<Fitter::BuiltInCurve> builtIn,
                     std::span<const double> x, std::span<const double> y, std::span<const double> p,
                     const std::function<double(double)>& curve) {
    if (builtIn) {
        // The values and their squares piece by piece on the threads a fit may use (the
        // minimiser's limit where set), each piece's sum in lanes, the pieces' sums added in their
        // order: the same bits on any number of threads, and no buffer as large as the data.
        using Fitter::minimiser::kPointsPerPiece;
        const std::size_t count = std::min(x.size(), y.size());
        const std::size_t limit = Fitter::minimiser::threadLimit().load();
        const std::size_t threads =
            limit > 0 ? std::min(limit, threadsFor(count, Fitter::minimiser::kPointsPerThread, limit))
                      : threadsFor(count, Fitter::minimiser::kPointsPerThread, Fitter::minimiser::kMaxThreads);
        const std::size_t pieces = (count + kPointsPerPiece - 1) / kPointsPerPiece;
        std::vector<double> squares(pieces);
        std::unique_ptr<bool[]> finite(new bool[threads]);
        onThreads(threads, [&](std::size_t t) {
            std::vector<double> values(kPointsPerPiece);
            bool all = true;
            for (std::size_t piece = pieces * t / threads; piece < pieces * (t + 1) / threads && all; ++piece) {
                const std::size_t begin = piece * kPointsPerPiece, c = std::min(kPointsPerPiece, count - begin);
                all = Fitter::builtInCurveValues(*builtIn, x.subspan(begin, c), p, std::span<double>(values).first(c));
                squares[piece] = PointPasses::sum(c, [&](std::size_t i) {
                    const double r = y[begin + i] - values[i];
                    return r * r;
                });
            }
            finite[t] = all;
        });
        if (std::all_of(finite.get(), finite.get() + threads, [](bool f) { return f; })) {
            double sum = 0;
            for (double piece : squares) sum += piece;
            return sum;
        }
    }
    std::vector<double> values(x.size());
    const std::unique_ptr<bool[]> perRow(new bool[p.size() + 1]());
    perRow[0] = true;
    const std::optional<FormulaProgram> program =
        FormulaProgram::compile(formula, std::span<const bool>(perRow.get(), p.size() + 1));
    if (!program) return Fitter::residualSum(x, y, curve);
    std::vector<double> variables(p.size() + 1);
    std::copy(p.begin(), p.end(), variables.begin() + 1);
    const double* rows[1] = {x.data()};
    program->evaluate(std::span<const double* const>(rows, 1), variables, x.size(), values);
    double sum = 0;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const double r = y[i] - values[i];
        sum += r * r;
    }
    return sum;
}

}  // namespace

std::string bodyOf(std::string_view formula) {
    const std::size_t equals = formula.find('=');
    if (equals != std::string_view::npos && isPlainName(trimWhiteSpace(formula.substr(0, equals))))
        return std::string(trimWhiteSpace(formula.substr(equals + 1)));
    return std::string(trimWhiteSpace(formula));
}

std::vector<double> initialValues(const CustomFitFunction& function, std::span<const double> x,
                                  std::span<const double> y) {
    // The data's statistics only where a starting value is written in their terms: starts given as
    // numbers (a fit run again from its own result, a script's) take no pass over the data, and of
    // the statistics only those the starting values name are computed.
    std::vector<std::string> named;
    for (const FitParameter& parameter : function.parameters)
        for (std::string& name : ColumnFormula::identifiers(parameter.initial)) named.push_back(std::move(name));
    std::optional<DataStats> stats;
    const std::vector<double> unused(DataStats::names().size(), NAN);
    std::vector<double> values;
    values.reserve(function.parameters.size());
    for (const FitParameter& parameter : function.parameters) {
        double value = NAN;
        try {
            if (!stats && !named.empty()) stats.emplace(x, y, named);
            value = ColumnFormula(parameter.initial, {}, DataStats::names()).evaluate(stats ? stats->values : unused);
        } catch (const ColumnFormula::ParseError&) {
            throw CustomFitError::badInitial(parameter.name);
        }
        if (!std::isfinite(value)) throw CustomFitError::badInitial(parameter.name);
        values.push_back(clampToBounds(value, parameter));
    }
    return values;
}

FitResult fit(const CustomFitFunction& function, std::span<const double> x, std::span<const double> y,
              const std::optional<std::vector<double>>& weights, int maxIterations) {
    // The minimiser's per-point buffers and the final sum's reused within the fit.
    const Fitter::minimiser::BufferReuse reuse;
    const std::vector<std::string> names = function.parameterNames();
    std::vector<std::string> variables{"x"};
    variables.insert(variables.end(), names.begin(), names.end());
    std::shared_ptr<const Model> model;
    try {
        model = Model::of(ColumnFormula(function.formula, {}, variables));
    } catch (const ColumnFormula::ParseError& error) {
        throw CustomFitError::parse(error.description());
    }

    // The usable points: where every point is (the usual case), the caller's own, else copies.
    const std::size_t count = std::min(x.size(), y.size());
    const auto usable = [&](std::size_t i) {
        const double w = weights && i < weights->size() ? (*weights)[i] : 1.0;
        return std::isfinite(x[i]) && std::isfinite(y[i]) && std::isfinite(w) && w > 0;
    };
    bool every = !weights || weights->size() >= count;
    if (every && !weights) {
        // The usual case, without a branch per point.
        every = PointPasses::allFinite(x.data(), y.data(), count);
    }
    for (std::size_t i = 0; i < count && every && weights; ++i) every = usable(i);
    std::vector<double> keptX, keptY, keptW;
    if (!every) {
        for (std::size_t i = 0; i < count; ++i) {
            if (!usable(i)) continue;
            keptX.push_back(x[i]);
            keptY.push_back(y[i]);
            keptW.push_back(weights && i < weights->size() ? (*weights)[i] : 1.0);
        }
    }
    const std::span<const double> ux = every ? x.first(count) : std::span<const double>(keptX);
    const std::span<const double> uy = every ? y.first(count) : std::span<const double>(keptY);
    // Empty where unweighted.
    const std::span<const double> uw = !weights ? std::span<const double>()
                                       : every  ? std::span<const double>(*weights).first(count)
                                                : std::span<const double>(keptW);
    const std::size_t n = ux.size();

    const std::vector<double> p0 = initialValues(function, ux, uy);
    const std::size_t m = p0.size();
    std::vector<std::size_t> free;
    for (std::size_t j = 0; j < m; ++j)
        if (!function.parameters[j].fixed) free.push_back(j);
    const std::size_t k = free.size();
    if (n <= k || n < 2) throw CustomFitError::notEnoughPoints();

    std::vector<double> fitted = p0;
    Numerics::Matrix inverseNormal;
    ScaledMatrix scaledInverse;
    double weightedSum = 0;
    bool converged = true;  // nothing to adjust is trivially converged
    bool stoppedShort = false;
    int iterations = 0, modelPasses = 0;
    // Whether the search's own sum is the residual sum of the fitted curve: unweighted, and every
    // free parameter where the search left it (none clamped to a bound afterwards).
    bool searchedSum = false;
    if (k == 0) {
        for (std::size_t i = 0; i < n; ++i) {
            const double r = uy[i] - (*model)(ux[i], p0);
            weightedSum += (uw.empty() ? 1.0 : uw[i]) * r * r;
        }
    } else {
        // Unweighted, every √w is 1: the ordinates are used as they are and no column is weighed.
        std::vector<double> weightedY, rootW, q0(k);
        if (weights) {
            weightedY.resize(n);
            rootW.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                rootW[i] = std::sqrt(uw[i]);
                weightedY[i] = uy[i] * rootW[i];
            }
        }
        const std::span<const double> scaledY = weights ? std::span<const double>(weightedY) : std::span<const double>(uy);
        for (std::size_t j = 0; j < k; ++j) q0[j] = p0[free[j]];
        std::vector<Fitter::ParameterBounds> bounds;
        for (std::size_t j : free) bounds.push_back({function.parameters[j].lower, function.parameters[j].upper});
        auto solution =
            minimise(model->formula, function, free, bounds, ux, rootW, scaledY, q0, p0, maxIterations);
        for (std::size_t j = 0; j < k; ++j)
            fitted[free[j]] = clampToBounds(solution.parameters[j], function.parameters[free[j]]);
        inverseNormal = std::move(solution.inverseNormal);
        scaledInverse = std::move(solution.scaledInverse);
        weightedSum = solution.residualSum;
        converged = solution.converged;
        stoppedShort = solution.stoppedShort;
        iterations = solution.iterations;
        modelPasses = solution.modelPasses;
        searchedSum = !weights && std::isfinite(weightedSum);
        for (std::size_t j = 0; j < k; ++j) searchedSum = searchedSum && fitted[free[j]] == solution.parameters[j];
    }

    const double reducedChiSquare = n > k ? weightedSum / static_cast<double>(n - k) : 0;
    // Errors from the scaled inverse, finite wherever they are representable (an amplitude of 1e190
    // has a variance no double holds); the plain covariance holds such an entry as infinite.
    std::vector<double> errors(m, 0.0);
    Numerics::Matrix covariance(m, std::vector<double>(m, 0.0));
    Numerics::Matrix heldCovariance(m, std::vector<double>(m, 0.0));
    std::vector<double> scales(m, 1.0);
    const std::vector<double> freeErrors = FitResult::standardErrors(scaledInverse, reducedChiSquare);
    const ScaledMatrix freeCovariance = scaledInverse.times(reducedChiSquare);
    for (std::size_t a = 0; a < k; ++a) {
        errors[free[a]] = freeErrors[a];
        scales[free[a]] = freeCovariance.scales[a];
        for (std::size_t b = 0; b < k; ++b) {
            covariance[free[a]][free[b]] = reducedChiSquare * inverseNormal[a][b];
            heldCovariance[free[a]][free[b]] = freeCovariance.scaled[a][b];
        }
    }

    const auto curve = [model, fitted](double at) { return (*model)(at, fitted); };
    // A built-in curve's sum as the search took it at these very parameters (the same closed form,
    // summed in the minimiser's order): a pass over the points fewer.
    const std::optional<Fitter::BuiltInCurve> builtIn = Fitter::builtInCurve(function);
    const double rss = builtIn && searchedSum ? weightedSum
                                              : residualSumOf(model->formula, builtIn, ux, uy, fitted, curve);

    std::vector<NamedValue> derived;
    for (const DerivedQuantity& quantity : function.derived) {
        try {
            const double value = ColumnFormula(quantity.expression, {}, names).evaluate(fitted);
            if (std::isfinite(value)) derived.push_back({quantity.name, value});
        } catch (const ColumnFormula::ParseError&) {
        }
    }
    if (weights) derived.push_back({"Reduced \u03C7\u00B2", reducedChiSquare});

    std::vector<std::string> labels = names;
    for (std::size_t j = 0; j < m; ++j)
        if (function.parameters[j].fixed) labels[j] += " (fixed)";

    FitResult result;
    result.model = FitModelKind::linear;
    result.formula = "y = " + bodyOf(function.formula);
    result.parameterNames = std::move(labels);
    result.values = fitted;
    result.errors = std::move(errors);
    result.derived = std::move(derived);
    result.rSquared = FitResult::rSquaredOf(uy, rss);
    result.adjustedRSquared = FitResult::adjustedRSquaredOf(result.rSquared, n, k);
    result.residualSumOfSquares = rss;
    result.pointCount = static_cast<int>(n);
    result.xRange = FitResult::rangeOf(ux);
    result.customEvaluator = curve;
    result.modelLabel = function.name;
    result.covariance = std::move(covariance);
    result.covarianceScaled = ScaledMatrix::of(std::move(heldCovariance), std::move(scales));
    result.parametricModel = [model](double at, std::span<const double> p) { return (*model)(at, p); };
    if (model->formula.hasDerivatives())
        result.parametricGradient = [model](double at, std::span<const double> p, std::span<double> out) {
            model->gradient(at, p, out);
        };
    result.converged = converged;
    result.stoppedShort = stoppedShort;
    result.iterations = iterations;
    result.modelPasses = modelPasses;
    return result;
}

}  // namespace lumetrax::CustomFitter

// The pooled global fit: per-set starting values, the adjusted vector of shared and local free
// values, the one Levenberg-Marquardt run over all points, per-set statistics and the table.
#include "core/numerics/GlobalFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>

#include "core/model/CustomFitError.hpp"
#include "core/model/FormulaProgram.hpp"
#include "core/numerics/CustomFit.hpp"
#include "core/numerics/FitResult.hpp"
#include "core/numerics/LevenbergMarquardt.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace lumetrax {

namespace {

// Both minimiser calls in fit take this cap, so the limit does not depend on which way the formula
// is evaluated.
constexpr int kMaxGlobalFitIterations = 400;

// Where each parameter's value comes from in the adjusted vector.
struct Layout {
    // Fixed parameters appear in neither list. An adjusted vector holds the shared values first,
    // then one block of localFree.size() values per fitted set. With a shared, b local and c fixed
    // over two sets it reads: a, b of set 0, b of set 1.
    std::vector<std::size_t> sharedFree;  // parameter indices, in parameter order
    std::vector<std::size_t> localFree;

    // One shared and two local parameters over three sets give 1 + 3 · 2 = 7 adjusted values.
    std::size_t adjustedCount(std::size_t datasets) const { return sharedFree.size() + datasets * localFree.size(); }

    // The full vector of fitted set d for the adjusted vector q, written into `full`, which starts
    // out holding that set's starting values (the fixed parameters keep them).
    void fill(std::span<const double> q, std::size_t d, const std::vector<FitParameter>& parameters,
              std::span<double> full) const {
        const std::size_t s = sharedFree.size();
        const std::size_t l = localFree.size();
        // The formula sees the clamped value, never the raw q. The gradients in fit multiply by
        // Fitter::clampSlope for the same reason, so the two have to change together.
        for (std::size_t j = 0; j < s; ++j) full[sharedFree[j]] = parameters[sharedFree[j]].clamped(q[j]);
        // Set d's block starts at s + d · l: with s = 1 and l = 2, the first local value of set 1
        // is q[3].
        for (std::size_t j = 0; j < l; ++j) full[localFree[j]] = parameters[localFree[j]].clamped(q[s + d * l + j]);
    }
};

// x and y have equal length, since usablePoints appends to both or to neither.
struct Cleaned {
    std::vector<double> x, y;
};

// Values past the end of the shorter list are ignored and the order is kept. An empty result is
// valid and makes fit drop the set.
Cleaned usablePoints(const GlobalFitter::Dataset& set) {
    Cleaned c;
    const std::size_t count = std::min(set.x.size(), set.y.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(set.x[i]) || !std::isfinite(set.y[i])) continue;
        c.x.push_back(set.x[i]);
        c.y.push_back(set.y[i]);
    }
    return c;
}

}  // namespace

// `dataset` counts fitted sets, not input sets: if the second of three inputs had no usable point,
// the third input is reached with 1.
double GlobalFitResult::evaluate(int dataset, double x) const {
    if (dataset < 0 || static_cast<std::size_t>(dataset) >= values.size())
        return std::numeric_limits<double>::quiet_NaN();
    // x first and then the parameters in order, the variable order fit gave the formula when it
    // parsed it.
    std::vector<double> variables = {x};
    const auto& p = values[static_cast<std::size_t>(dataset)];
    variables.insert(variables.end(), p.begin(), p.end());
    return expr.evaluate(variables);
}

StatTable GlobalFitResult::table(const std::vector<std::string>& datasetNames) const {
    StatTable t;
    t.title = "Global fit: " + function.name;
    const std::size_t sets = values.size();
    t.header = {"Parameter"};
    for (std::size_t d = 0; d < sets; ++d) {
        // Without a recorded input position, the fitted set's own position stands in for it.
        const int input = d < datasetIndices.size() ? datasetIndices[d] : static_cast<int>(d);
        const bool named = input >= 0 && static_cast<std::size_t>(input) < datasetNames.size();
        t.header.push_back(named ? datasetNames[static_cast<std::size_t>(input)] : std::string());
        t.header.push_back("SE");
    }
    // A missing entry is shown as a formatted NaN, so lists of uneven length still fill their
    // columns instead of being read out of range.
    auto cell = [](const std::vector<std::vector<double>>& table, std::size_t d, std::size_t k) {
        return d < table.size() && k < table[d].size() ? Stats::fmt(table[d][k]) : Stats::fmt(std::nan(""));
    };
    for (std::size_t k = 0; k < function.parameters.size(); ++k) {
        const FitParameter& parameter = function.parameters[k];
        std::vector<std::string> row = {parameter.name};
        if (shared.count(parameter.name))
            row[0] += " (shared)";
        else if (parameter.fixed)
            row[0] += " (fixed)";
        for (std::size_t d = 0; d < sets; ++d) {
            row.push_back(cell(values, d, k));
            row.push_back(cell(errors, d, k));
        }
        t.rows.push_back(std::move(row));
    }
    std::vector<std::string> r2Row = {"R\u00B2"};
    std::vector<std::string> rssRow = {"RSS"};
    for (std::size_t d = 0; d < sets; ++d) {
        r2Row.push_back(d < rSquared.size() ? Stats::fmt(rSquared[d]) : Stats::fmt(std::nan("")));
        // The empty cell fills the SE column, keeping the next set's value under its own name; the
        // RSS row does the same.
        r2Row.push_back("");
        rssRow.push_back(d < rss.size() ? Stats::fmt(rss[d]) : Stats::fmt(std::nan("")));
        rssRow.push_back("");
    }
    t.rows.push_back(std::move(r2Row));
    t.rows.push_back(std::move(rssRow));
    if (!converged) t.rows.push_back({std::string(FitResult::notConvergedText(stoppedShort))});

    std::string sharedNames;
    for (const auto& name : shared) {  // std::set iterates in ascending byte order
        if (!sharedNames.empty()) sharedNames += ", ";
        sharedNames += name;
    }
    t.notes = {"Total RSS\t" + Stats::fmt(totalRSS), "N\t" + std::to_string(pointCount),
               "Free parameters\t" + std::to_string(freeParameterCount), "Shared\t" + sharedNames};
    return t;
}

namespace GlobalFitter {

GlobalFitResult fit(const CustomFitFunction& function, const std::vector<Dataset>& datasets,
                    const std::set<std::string>& shared) {
    const std::vector<FitParameter>& parameters = function.parameters;
    const std::size_t m = parameters.size();
    // This order fixes the numbering used throughout fit: variable 0 is x and parameter k is
    // variable k + 1. The value buffers, `with` and the per-row flags all depend on it.
    std::vector<std::string> variables = {"x"};
    for (const auto& parameter : parameters) variables.push_back(parameter.name);
    // The lambda runs at once, so the formula is built in place while a parse error leaves as the
    // CustomFitError callers expect.
    ColumnFormula expr = [&] {
        try {
            return ColumnFormula(function.formula, {}, variables);
        } catch (const ColumnFormula::ParseError& e) {
            throw CustomFitError::parse(e.description());
        }
    }();

    std::vector<Cleaned> sets;
    std::vector<int> indices;
    for (std::size_t i = 0; i < datasets.size(); ++i) {
        Cleaned c = usablePoints(datasets[i]);
        // `sets` and `indices` grow together, so indices[d] remains the input position of fitted
        // set d after a skip: with input 1 empty out of three, indices is 0, 2.
        if (c.x.empty()) continue;
        sets.push_back(std::move(c));
        indices.push_back(static_cast<int>(i));
    }
    const std::size_t setCount = sets.size();
    if (setCount == 0) throw CustomFitError::notEnoughPoints();

    std::vector<std::vector<double>> starts;
    starts.reserve(setCount);
    // Each set gets its own starting values, from its usable points only. They also supply the
    // fixed parameters' values for the whole fit.
    for (const auto& set : sets) starts.push_back(CustomFitter::initialValues(function, set.x, set.y));

    Layout layout;
    for (std::size_t k = 0; k < m; ++k) {
        // A fixed parameter is skipped before the shared test, so naming it as shared does not
        // make it adjustable.
        if (parameters[k].fixed) continue;
        (shared.count(parameters[k].name) ? layout.sharedFree : layout.localFree).push_back(k);
    }
    const std::size_t s = layout.sharedFree.size();
    const std::size_t l = layout.localFree.size();
    const std::size_t adjusted = layout.adjustedCount(setCount);

    std::vector<double> q0;
    q0.reserve(adjusted);
    // A shared value starts at the mean of the sets' own starting values: 2 and 4 give 3.
    for (std::size_t k : layout.sharedFree) {
        double sum = 0;
        for (const auto& start : starts) sum += start[k];
        q0.push_back(sum / static_cast<double>(setCount));
    }
    // Sets in the outer loop, parameters in the inner one: Layout::fill finds a local value at s +
    // d · l + j only with this nesting.
    for (const auto& start : starts)
        for (std::size_t k : layout.localFree) q0.push_back(start[k]);

    // The pooled points: point i belongs to set setOf[i] at abscissa xOf[i].
    std::vector<std::size_t> setOf;
    std::vector<double> xOf, pooledY;
    // Each set's points are pooled as one unbroken stretch, which lets eachSet below cover them
    // with few program calls.
    for (std::size_t d = 0; d < setCount; ++d)
        for (std::size_t i = 0; i < sets[d].x.size(); ++i) {
            setOf.push_back(d);
            xOf.push_back(sets[d].x[i]);
            pooledY.push_back(sets[d].y[i]);
        }
    const std::size_t n = pooledY.size();
    // Only the pooled count matters, so a set with a single point can take part. Passing this test
    // also makes n - adjusted at least 1, the divisor of the reduced chi-square.
    if (n <= adjusted) throw CustomFitError::notEnoughPoints();

    // One variable buffer per set ("x", then its full vector), so a call allocates nothing.
    std::vector<std::vector<double>> buffers(setCount);
    for (std::size_t d = 0; d < setCount; ++d) {
        buffers[d].assign(1 + m, 0.0);
        // Slot 0 is left for x. Layout::fill later overwrites the free slots only, so fixed
        // parameters keep what is copied here.
        std::copy(starts[d].begin(), starts[d].end(), buffers[d].begin() + 1);
    }
    // The minimiser's abscissa is a position in the pooled points, not an x value, because the
    // same x can occur in several sets with different local parameters. The call writes into the
    // set's shared buffer, so calls must not overlap.
    const Fitter::ModelFunction model = [&](double index, std::span<const double> q) {
        const auto i = static_cast<std::size_t>(index);
        const std::size_t d = setOf[i];
        std::vector<double>& buffer = buffers[d];
        layout.fill(q, d, parameters, std::span<double>(buffer).subspan(1));
        buffer[0] = xOf[i];
        return expr.evaluate(buffer);
    };
    // Positions 0 to n - 1 as doubles, which hold integers of this size exactly, so casting back
    // gives the same index.
    std::vector<double> abscissae(n);
    for (std::size_t i = 0; i < n; ++i) abscissae[i] = static_cast<double>(i);
    // The bounds of each adjusted value, in the order of q0.
    std::vector<Fitter::ParameterBounds> bounds;
    // The gradients look up bounds[at] with the same index as q[at], so this order may not differ
    // from that of q0.
    for (std::size_t k : layout.sharedFree) bounds.push_back({parameters[k].lower, parameters[k].upper});
    for (std::size_t d = 0; d < setCount; ++d)
        for (std::size_t k : layout.localFree) bounds.push_back({parameters[k].lower, parameters[k].upper});
    // The Jacobian exactly, by dual numbers over the formula, where it has a derivative rule for
    // every function: a point depends on the shared values and on its own set's local ones.
    Fitter::ModelGradient gradient;
    std::vector<std::size_t> with;  // the free parameters, shared first, as variables of the formula
    for (std::size_t k : layout.sharedFree) with.push_back(k + 1);
    for (std::size_t k : layout.localFree) with.push_back(k + 1);
    // One slot per free parameter (s + l), not per adjusted value: a point has partials for its
    // own set's locals only.
    std::vector<double> derivatives(with.size());
    // Without derivative rules `gradient` stays empty and is handed to the minimiser that way.
    if (expr.hasDerivatives()) {
        gradient = [&](double index, std::span<const double> q, std::span<double> out) {
            const auto i = static_cast<std::size_t>(index);
            const std::size_t d = setOf[i];
            std::vector<double>& buffer = buffers[d];
            layout.fill(q, d, parameters, std::span<double>(buffer).subspan(1));
            buffer[0] = xOf[i];
            expr.evaluate(buffer, with, derivatives);
            // The local values of other sets do not affect this point, so their entries must be
            // zero; only the shared ones and this set's block are written afterwards.
            std::fill(out.begin(), out.end(), 0.0);
            for (std::size_t j = 0; j < s; ++j) out[j] = derivatives[j] * Fitter::clampSlope(bounds[j], q[j]);
            for (std::size_t j = 0; j < l; ++j) {
                // With s = 1 and l = 2, the second local value of set 2 goes to 1 + 4 + 1 = 6, the
                // last of 7 entries for three sets.
                const std::size_t at = s + d * l + j;
                out[at] = derivatives[s + j] * Fitter::clampSlope(bounds[at], q[at]);
            }
        };
    }
    // The formula compiled once into a flat program (x per point, the parameters one for a run of
    // points), run over the points of each set in a run of pooled points.
    std::unique_ptr<bool[]> perRow(new bool[1 + m]());
    perRow[0] = true;
    // A span needs real contiguous bools, which std::vector<bool> does not provide; hence the
    // plain array. Its value-initialisation leaves every parameter's flag false.
    const std::span<const bool> flags(perRow.get(), 1 + m);
    const std::optional<FormulaProgram> values = FormulaProgram::compile(expr, flags);
    std::optional<FormulaProgram> partials;
    if (expr.hasDerivatives()) partials = FormulaProgram::compile(expr, flags, with);
    Fitter::LeastSquaresSolution solution;
    // The run route is taken only if it loses nothing: a formula that has derivatives but whose
    // partials did not compile goes point by point, where its exact gradient is still available.
    if (values && (partials || !expr.hasDerivatives())) {
        // Runs of consecutive positions of one set: each is one call of the program.
        const auto eachSet = [&](std::span<const double> positions, const auto& run) {
            // Positions belonging to sets 0, 0, 1, 1, 1 give two calls: set 0 with 0 to 2 and set
            // 1 with 2 to 5, the end being exclusive.
            std::size_t begin = 0;
            while (begin < positions.size()) {
                const std::size_t d = setOf[static_cast<std::size_t>(positions[begin])];
                std::size_t end = begin + 1;
                while (end < positions.size() && setOf[static_cast<std::size_t>(positions[end])] == d) ++end;
                run(d, begin, end);
                begin = end;
            }
        };
        const auto setUp = [&](std::span<const double> positions, std::span<const double> q, std::size_t d,
                               std::size_t begin, std::size_t end, std::vector<double>& xs, std::vector<double>& vars) {
            // The buffer may still hold another set's values, or those of an earlier fit, so it is
            // rebuilt from this set's starts before the free values go in.
            vars.assign(starts[d].size() + 1, 0.0);
            std::copy(starts[d].begin(), starts[d].end(), vars.begin() + 1);
            layout.fill(q, d, parameters, std::span<double>(vars).subspan(1));
            xs.resize(end - begin);
            // `begin` and `end` count within `positions`, whose entries are the pooled indices; xs
            // itself starts at 0 for each run.
            for (std::size_t i = begin; i < end; ++i) xs[i - begin] = xOf[static_cast<std::size_t>(positions[i])];
        };
        Fitter::RunModel run{[&](std::span<const double> positions, std::span<const double> q, std::span<double> out,
                                 std::span<double>) {
                                 // thread_local keeps the allocated capacity from call to call and
                                 // gives each thread buffers of its own.
                                 thread_local std::vector<double> xs, vars;
                                 eachSet(positions, [&](std::size_t d, std::size_t begin, std::size_t end) {
                                     setUp(positions, q, d, begin, end, xs, vars);
                                     // x is the only variable flagged as per row, so there is a
                                     // single column to pass.
                                     const double* rows[1] = {xs.data()};
                                     values->evaluate(std::span<const double* const>(rows, 1), vars, end - begin,
                                                      out.subspan(begin, end - begin));
                                 });
                             },
                             {}};
        if (partials)
            run.gradient = [&](std::span<const double> positions, std::span<const double> q, std::span<double> out) {
                thread_local std::vector<double> xs, vars, scratch, own;
                const std::size_t count = positions.size();
                // Columns of sets that do not occur in a run's rows stay at zero.
                std::fill(out.begin(), out.end(), 0.0);
                eachSet(positions, [&](std::size_t d, std::size_t begin, std::size_t end) {
                    const std::size_t rows = end - begin;
                    setUp(positions, q, d, begin, end, xs, vars);
                    // Receives the function values that come with the partials; they are not used
                    // here.
                    scratch.resize(rows);
                    own.resize(rows * with.size());
                    const double* columns[1] = {xs.data()};
                    partials->evaluate(std::span<const double* const>(columns, 1), vars, rows, scratch, own);
                    // The shared values' partials, then this set's own local ones.
                    for (std::size_t j = 0; j < s; ++j) {
                        // The slope depends on q alone, so one value serves the whole column.
                        const double slope = Fitter::clampSlope(bounds[j], q[j]);
                        // Both arrays are stored column by column, but `out` has `count` rows and
                        // `own` only this run's. With count 5, begin 2 and 3 rows, column 1 starts
                        // at out[7] and own[3].
                        for (std::size_t i = 0; i < rows; ++i) out[j * count + begin + i] = own[j * rows + i] * slope;
                    }
                    for (std::size_t j = 0; j < l; ++j) {
                        const std::size_t at = s + d * l + j;
                        const double slope = Fitter::clampSlope(bounds[at], q[at]);
                        for (std::size_t i = 0; i < rows; ++i)
                            out[at * count + begin + i] = own[(s + j) * rows + i] * slope;
                    }
                });
            };
        solution = Fitter::levenbergMarquardt(abscissae, pooledY, q0, run, kMaxGlobalFitIterations, bounds);
    } else {
        solution = Fitter::levenbergMarquardt(abscissae, pooledY, q0, model, kMaxGlobalFitIterations, bounds, gradient);
    }
    // One residual variance, pooled over all sets, scales every standard error, so a noisy set
    // also widens the errors of the others.
    const double reducedChiSquare = solution.residualSum / static_cast<double>(n - adjusted);
    const std::vector<double> adjustedErrors = FitResult::standardErrors(solution.scaledInverse, reducedChiSquare);

    // Aggregate initialisation goes by position, so this list must follow the member order of
    // GlobalFitResult. `expr` is moved from here on: the lambdas that refer to it may no longer be
    // called, and the code below uses result.expr.
    GlobalFitResult result{function,
                           shared,
                           {},
                           {},
                           {},
                           {},
                           solution.residualSum,
                           static_cast<int>(n),
                           static_cast<int>(adjusted),
                           std::move(expr),
                           std::move(indices),
                           solution.converged,
                           solution.stoppedShort};
    for (std::size_t d = 0; d < setCount; ++d) {
        std::vector<double> full = starts[d];
        layout.fill(solution.parameters, d, parameters, full);
        std::vector<double> errors(m, 0.0);
        // A shared parameter's single error is repeated in every set.
        for (std::size_t j = 0; j < s; ++j) errors[layout.sharedFree[j]] = adjustedErrors[j];
        for (std::size_t j = 0; j < l; ++j) errors[layout.localFree[j]] = adjustedErrors[s + d * l + j];

        std::vector<double> buffer(1 + m);
        std::copy(full.begin(), full.end(), buffer.begin() + 1);
        // Each set's residual sum is computed anew from the final clamped values, since the
        // minimiser reports only the pooled total.
        const double setRSS = Fitter::residualSum(sets[d].x, sets[d].y, [&](double x) {
            buffer[0] = x;
            return result.expr.evaluate(buffer);
        });
        // Moving is possible because `buffer` already has its own copy of these values.
        result.values.push_back(std::move(full));
        result.errors.push_back(std::move(errors));
        result.rss.push_back(setRSS);
        result.rSquared.push_back(FitResult::rSquaredOf(sets[d].y, setRSS));
    }
    return result;
}

}  // namespace GlobalFitter

}  // namespace lumetrax

// Two-way ANOVA by least squares on sum-to-zero effect coding. Each term's sum of squares is the
// rise of the residual sum of squares when its columns leave the full model: type III, each term
// adjusted for all others, so unbalanced designs are not order-dependent.
#include "core/analysis/TwoWayAnova.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"
#include "core/numerics/Moments.hpp"
#include "core/numerics/NotANumber.hpp"
#include "core/numerics/Numerics.hpp"

namespace lumetrax::Stats {

namespace {

// The coding vector of level `index` among `levels`: a unit vector, or all −1 for the last level.
std::vector<double> code(std::size_t index, std::size_t levels) {
    std::vector<double> v(levels - 1, 0.0);
    for (std::size_t e = 0; e + 1 < levels; ++e) {
        if (index == levels - 1)
            v[e] = -1;
        else if (e == index)
            v[e] = 1;
    }
    return v;
}

std::size_t levelIndex(const std::string& label, std::vector<std::string>& levels,
                       std::unordered_map<std::string, std::size_t>& seen) {
    auto [it, inserted] = seen.try_emplace(label, levels.size());
    if (inserted) levels.push_back(label);
    return it->second;
}

std::vector<PairComparison> tukey(const std::vector<Moments>& groups, double msError, double dfError) {
    double k = static_cast<double>(groups.size());
    double criticalQ = groups.size() > 1 ? StudentizedRange::quantile(0.95, k, dfError) : kNaN;
    std::vector<PairComparison> pairs;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            if (groups[i].count == 0 || groups[j].count == 0) continue;
            pairs.push_back(tukeyKramer(static_cast<std::int64_t>(i), groups[i].count, static_cast<std::int64_t>(j),
                                        groups[j].count, groups[i].meanMinus(groups[j]), msError, dfError, k,
                                        criticalQ));
        }
    }
    return pairs;
}

}  // namespace

std::optional<TwoWayAnova> twoWayAnova(std::span<const std::string> a, std::span<const std::string> b,
                                       std::span<const double> y, bool interaction) {
    TwoWayAnova result;
    result.interaction = interaction;

    struct Observation {
        std::size_t i, j;
        double y;
    };
    std::vector<Observation> observations;
    std::unordered_map<std::string, std::size_t> seenA, seenB;
    std::size_t rows = std::min({a.size(), b.size(), y.size()});
    for (std::size_t r = 0; r < rows; ++r) {
        if (!std::isfinite(y[r]) || a[r].empty() || b[r].empty()) continue;
        std::size_t i = levelIndex(a[r], result.levelsA, seenA);
        std::size_t j = levelIndex(b[r], result.levelsB, seenB);
        observations.push_back({i, j, y[r]});
    }
    std::size_t kA = result.levelsA.size(), kB = result.levelsB.size();
    if (kA < 2 || kB < 2) return std::nullopt;

    std::vector<std::vector<std::vector<double>>> cellValues(kA, std::vector<std::vector<double>>(kB));
    for (const auto& o : observations) cellValues[o.i][o.j].push_back(o.y);
    if (interaction) {
        for (const auto& row : cellValues)
            for (const auto& cell : row)
                if (cell.empty()) return std::nullopt;
    }

    // Model columns: constant, A coding, B coding, then the products A[l]·B[m] with m fastest.
    std::size_t columnsA = kA - 1, columnsB = kB - 1;
    std::size_t columnCount = 1 + columnsA + columnsB + (interaction ? columnsA * columnsB : 0);
    std::size_t n = observations.size();
    if (columnCount >= n) return std::nullopt;
    result.dfError = static_cast<double>(n - columnCount);

    // Every observation of a cell shares one design row, so the response enters the normal
    // equations and the residual sums only through each cell's count, mean and sum of squares about
    // that mean: the cost follows the number of cells, not of rows. Each cell mean enters as its
    // distance from the grand mean, which only moves the constant's coefficient and is formed
    // without rounding either mean (Moments), so a large common offset of the response keeps its
    // digits.
    std::vector<Moments> cellMoments(kA * kB);
    for (std::size_t cell = 0; cell < kA * kB; ++cell)
        cellMoments[cell] = Moments::of(cellValues[cell / kB][cell % kB]);
    const Moments pooled = Moments::pooled(cellMoments);
    std::vector<double> distance(kA * kB, 0.0);
    for (std::size_t cell = 0; cell < kA * kB; ++cell)
        if (cellMoments[cell].count > 0) distance[cell] = cellMoments[cell].meanMinus(pooled);

    // Only the occupied cells are visited; their design rows are formed on the way, not stored.
    std::vector<std::size_t> occupied;
    for (std::size_t cell = 0; cell < kA * kB; ++cell)
        if (!cellValues[cell / kB][cell % kB].empty()) occupied.push_back(cell);
    std::vector<double> x;
    x.reserve(columnCount);
    auto designRow = [&](std::size_t cell) -> const std::vector<double>& {
        std::vector<double> ca = code(cell / kB, kA), cb = code(cell % kB, kB);
        x.assign(1, 1.0);
        x.insert(x.end(), ca.begin(), ca.end());
        x.insert(x.end(), cb.begin(), cb.end());
        if (interaction)
            for (double u : ca)
                for (double v : cb) x.push_back(u * v);
        return x;
    };

    Numerics::Matrix xtx(columnCount, std::vector<double>(columnCount, 0.0));
    std::vector<double> xty(columnCount, 0.0);
    for (std::size_t cell : occupied) {
        const double count = cellMoments[cell].count;
        const double sum = count * distance[cell];
        const auto& row = designRow(cell);
        for (std::size_t r = 0; r < columnCount; ++r) {
            xty[r] += row[r] * sum;
            for (std::size_t c = 0; c < columnCount; ++c) xtx[r][c] += count * row[r] * row[c];
        }
    }

    // The fitted value of every occupied cell's mean (as a distance from the grand mean) by the
    // model of the given columns; none when its normal equations are singular.
    auto fit = [&](const std::vector<std::size_t>& columns) -> std::optional<std::vector<double>> {
        std::size_t m = columns.size();
        Numerics::Matrix sub(m, std::vector<double>(m));
        std::vector<double> rhs(m);
        for (std::size_t r = 0; r < m; ++r) {
            rhs[r] = xty[columns[r]];
            for (std::size_t c = 0; c < m; ++c) sub[r][c] = xtx[columns[r]][columns[c]];
        }
        auto beta = Numerics::solve(sub, rhs);
        if (!beta) return std::nullopt;
        std::vector<double> fitted;
        fitted.reserve(occupied.size());
        for (std::size_t cell : occupied) {
            const auto& row = designRow(cell);
            double value = 0;
            for (std::size_t r = 0; r < m; ++r) value += row[columns[r]] * (*beta)[r];
            fitted.push_back(value);
        }
        return fitted;
    };

    std::vector<std::size_t> all(columnCount);
    std::iota(all.begin(), all.end(), std::size_t{0});
    const auto full = fit(all);
    if (!full) return std::nullopt;
    // Σ(y − ȳ − fitted)² over a cell is its own sum of squares plus count × the square of its
    // mean's residual.
    for (std::size_t c = 0; c < occupied.size(); ++c) {
        const Moments& m = cellMoments[occupied[c]];
        const double residual = distance[occupied[c]] - (*full)[c];
        result.ssError += m.squares + m.count * residual * residual;
    }
    result.msError = result.ssError / result.dfError;

    struct TermColumns {
        const char* name;
        std::size_t first, count;
    };
    std::vector<TermColumns> termColumns{{"A", 1, columnsA}, {"B", 1 + columnsA, columnsB}};
    if (interaction) termColumns.push_back({"A × B", 1 + columnsA + columnsB, columnsA * columnsB});
    for (const auto& tc : termColumns) {
        std::vector<std::size_t> reduced;
        for (std::size_t c : all)
            if (c < tc.first || c >= tc.first + tc.count) reduced.push_back(c);
        const auto without = fit(reduced);
        if (!without) return std::nullopt;
        TwoWayAnova::Term term;
        term.name = tc.name;
        term.df = static_cast<double>(tc.count);
        // The rise of the residual sum of squares when the term leaves the model. The full model's
        // residuals are orthogonal to every column of the reduced one, so the rise is the sum of
        // squares of the change in the fitted values: formed so, it keeps its digits when it is
        // small beside the residual sum, where the difference of the two sums would not.
        for (std::size_t c = 0; c < occupied.size(); ++c) {
            const double change = (*full)[c] - (*without)[c];
            term.ss += cellMoments[occupied[c]].count * change * change;
        }
        term.ms = term.ss / term.df;
        term.f = term.ms / result.msError;
        term.p = Distributions::fUpper(term.f, term.df, result.dfError);
        result.terms.push_back(std::move(term));
    }

    result.ssTotal = pooled.squares;
    result.dfTotal = static_cast<double>(n) - 1;

    // The marginal group of a level joins the cells of its row (or column): its moments pool theirs.
    result.cells.assign(kA, std::vector<TwoWayAnova::Cell>(kB));
    std::vector<Moments> marginalA(kA), marginalB(kB);
    std::vector<Moments> line;
    for (std::size_t i = 0; i < kA; ++i) {
        line.clear();
        for (std::size_t j = 0; j < kB; ++j) {
            const Moments& m = cellMoments[i * kB + j];
            auto& cell = result.cells[i][j];
            cell.n = static_cast<std::int64_t>(m.count);
            cell.mean = m.mean();
            cell.sd = std::sqrt(m.variance());
            line.push_back(m);
        }
        marginalA[i] = Moments::pooled(line);
    }
    for (std::size_t j = 0; j < kB; ++j) {
        line.clear();
        for (std::size_t i = 0; i < kA; ++i) line.push_back(cellMoments[i * kB + j]);
        marginalB[j] = Moments::pooled(line);
    }
    result.tukeyA = tukey(marginalA, result.msError, result.dfError);
    result.tukeyB = tukey(marginalB, result.msError, result.dfError);
    return result;
}

}  // namespace lumetrax::Stats

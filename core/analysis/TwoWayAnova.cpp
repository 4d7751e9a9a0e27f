// Two-way ANOVA by least squares on sum-to-zero effect coding. Each term's sum of squares is the
// rise of the residual sum of squares when its columns leave the full model: type III, each term
// adjusted for all others, so unbalanced designs are not order-dependent.
#include "core/analysis/TwoWayAnova.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

#include "core/analysis/Statistics.hpp"
#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"
#include "core/numerics/Numerics.hpp"

namespace lumetrax::Stats {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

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

std::vector<PairComparison> tukey(const std::vector<std::vector<double>>& groups, double msError, double dfError) {
    double k = static_cast<double>(groups.size());
    double qCritical = groups.size() > 1 ? StudentizedRange::quantile(0.95, k, dfError) : kNaN;
    std::vector<PairComparison> pairs;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        for (std::size_t j = i + 1; j < groups.size(); ++j) {
            if (groups[i].empty() || groups[j].empty()) continue;
            pairs.push_back(tukeyKramer(static_cast<std::int64_t>(i), mean(groups[i]),
                                        static_cast<double>(groups[i].size()), static_cast<std::int64_t>(j),
                                        mean(groups[j]), static_cast<double>(groups[j].size()), msError, dfError, k,
                                        qCritical));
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

    // Every observation of a cell shares one design row, so the normal equations are accumulated
    // per cell: the cost follows the number of cells, not of rows. The response is centred on its
    // mean, which only moves the constant's coefficient, to keep large offsets from eating digits.
    double yMean = 0;
    for (const auto& o : observations) yMean += o.y;
    yMean /= static_cast<double>(n);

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
        const auto& values = cellValues[cell / kB][cell % kB];
        double count = static_cast<double>(values.size());
        double sum = 0;
        for (double v : values) sum += v - yMean;
        const auto& row = designRow(cell);
        for (std::size_t r = 0; r < columnCount; ++r) {
            xty[r] += row[r] * sum;
            for (std::size_t c = 0; c < columnCount; ++c) xtx[r][c] += count * row[r] * row[c];
        }
    }

    auto rss = [&](const std::vector<std::size_t>& columns) -> std::optional<double> {
        std::size_t m = columns.size();
        Numerics::Matrix sub(m, std::vector<double>(m));
        std::vector<double> rhs(m);
        for (std::size_t r = 0; r < m; ++r) {
            rhs[r] = xty[columns[r]];
            for (std::size_t c = 0; c < m; ++c) sub[r][c] = xtx[columns[r]][columns[c]];
        }
        auto beta = Numerics::solve(sub, rhs);
        if (!beta) return std::nullopt;
        double sum = 0;
        for (std::size_t cell : occupied) {
            const auto& row = designRow(cell);
            double fitted = 0;
            for (std::size_t r = 0; r < m; ++r) fitted += row[columns[r]] * (*beta)[r];
            for (double v : cellValues[cell / kB][cell % kB]) {
                double e = v - yMean - fitted;
                sum += e * e;
            }
        }
        return sum;
    };

    std::vector<std::size_t> all(columnCount);
    std::iota(all.begin(), all.end(), std::size_t{0});
    auto full = rss(all);
    if (!full) return std::nullopt;
    result.ssError = *full;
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
        auto without = rss(reduced);
        if (!without) return std::nullopt;
        TwoWayAnova::Term term;
        term.name = tc.name;
        term.df = static_cast<double>(tc.count);
        term.ss = std::max(*without - result.ssError, 0.0);
        term.ms = term.ss / term.df;
        term.f = term.ms / result.msError;
        term.p = Distributions::fUpper(term.f, term.df, result.dfError);
        result.terms.push_back(std::move(term));
    }

    for (const auto& o : observations) result.ssTotal += (o.y - yMean) * (o.y - yMean);
    result.dfTotal = static_cast<double>(n) - 1;

    result.cells.assign(kA, std::vector<TwoWayAnova::Cell>(kB));
    std::vector<std::vector<double>> marginalA(kA), marginalB(kB);
    for (std::size_t i = 0; i < kA; ++i) {
        for (std::size_t j = 0; j < kB; ++j) {
            const auto& values = cellValues[i][j];
            auto& cell = result.cells[i][j];
            cell.n = static_cast<std::int64_t>(values.size());
            cell.mean = mean(values);
            cell.sd = std::sqrt(variance(values));
            marginalA[i].insert(marginalA[i].end(), values.begin(), values.end());
        }
    }
    for (std::size_t j = 0; j < kB; ++j)
        for (std::size_t i = 0; i < kA; ++i)
            marginalB[j].insert(marginalB[j].end(), cellValues[i][j].begin(), cellValues[i][j].end());
    result.tukeyA = tukey(marginalA, result.msError, result.dfError);
    result.tukeyB = tukey(marginalB, result.msError, result.dfError);
    return result;
}

}  // namespace lumetrax::Stats

// One-way ANOVA, Brown–Forsythe–Levene test and the post-hoc pair comparisons. Holm (1979) step-down
// adjustment; Tukey–Kramer with the studentized range of StudentizedRange.
#include "core/analysis/Anova.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/analysis/Histogram.hpp"
#include "core/analysis/Statistics.hpp"
#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"

namespace lumetrax::Stats {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct SumsOfSquares {
    double between = 0;
    double within = 0;
};

SumsOfSquares sumsOfSquares(const std::vector<std::vector<double>>& groups, double total) {
    double sum = 0;
    for (const auto& g : groups) sum += std::accumulate(g.begin(), g.end(), 0.0);
    double grandMean = sum / total;
    SumsOfSquares ss;
    for (const auto& g : groups) {
        double m = mean(g);
        for (double x : g) ss.within += (x - m) * (x - m);
        ss.between += static_cast<double>(g.size()) * (m - grandMean) * (m - grandMean);
    }
    return ss;
}

}  // namespace

std::vector<double> holmAdjusted(std::span<const double> p) {
    std::vector<std::size_t> order(p.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (std::isnan(p[b])) return !std::isnan(p[a]);
        return p[a] < p[b];
    });
    double m = static_cast<double>(p.size());
    double running = 0;
    std::vector<double> adjusted(p.size(), kNaN);
    for (std::size_t r = 0; r < order.size(); ++r) {
        double value = p[order[r]];
        if (std::isnan(value)) break;
        running = std::max(running, std::min((m - static_cast<double>(r)) * value, 1.0));
        adjusted[order[r]] = running;
    }
    return adjusted;
}

PairComparison tukeyKramer(std::int64_t i, double meanI, double nI, std::int64_t j, double meanJ, double nJ,
                           double msError, double dfError, double groups, double qCritical) {
    PairComparison c;
    c.i = i;
    c.j = j;
    double se = std::sqrt(msError * (1 / nI + 1 / nJ));
    c.difference = meanI - meanJ;
    c.t = c.difference / se;
    c.p = Distributions::tTwoSided(c.t, dfError);
    c.bonferroni = kNaN;
    c.holm = kNaN;
    // Tukey–Kramer: the difference over SE/√2 is the studentized range of the pair.
    double q = std::fabs(c.difference) / (se / std::sqrt(2.0));
    double below = StudentizedRange::cdf(q, groups, dfError, 1);
    // An undefined statistic (no difference and no spread) or an undefined distribution (fewer
    // than two error degrees of freedom) has no p-value rather than a significant one.
    c.tukey = std::isnan(q) || std::isnan(below) ? kNaN : std::clamp(1 - below, 0.0, 1.0);
    double margin = qCritical * se / std::sqrt(2.0);
    c.ciLow = c.difference - margin;
    c.ciHigh = c.difference + margin;
    return c;
}

std::optional<Anova> oneWayAnova(const std::vector<std::vector<double>>& groups) {
    std::vector<std::vector<double>> used;
    std::size_t total = 0;
    for (const auto& g : groups) {
        auto finite = clean(g);
        if (finite.empty()) continue;
        total += finite.size();
        used.push_back(std::move(finite));
    }
    std::size_t k = used.size();
    if (k < 2 || total <= k) return std::nullopt;
    double n = static_cast<double>(total), groupCount = static_cast<double>(k);

    Anova result;
    SumsOfSquares ss = sumsOfSquares(used, n);
    result.ssBetween = ss.between;
    result.ssWithin = ss.within;
    result.dfBetween = groupCount - 1;
    result.dfWithin = n - groupCount;
    result.msBetween = ss.between / result.dfBetween;
    result.msWithin = ss.within / result.dfWithin;
    result.f = result.msBetween / result.msWithin;
    result.p = Distributions::fUpper(result.f, result.dfBetween, result.dfWithin);

    std::vector<double> means(k);
    for (std::size_t g = 0; g < k; ++g) means[g] = mean(used[g]);
    double qCritical = StudentizedRange::quantile(0.95, groupCount, result.dfWithin);
    result.pairs.reserve(k * (k - 1) / 2);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = a + 1; b < k; ++b) {
            result.pairs.push_back(tukeyKramer(static_cast<std::int64_t>(a), means[a],
                                               static_cast<double>(used[a].size()), static_cast<std::int64_t>(b),
                                               means[b], static_cast<double>(used[b].size()), result.msWithin,
                                               result.dfWithin, groupCount, qCritical));
        }
    }
    double m = static_cast<double>(result.pairs.size());
    for (auto& pair : result.pairs) pair.bonferroni = std::isnan(pair.p) ? kNaN : std::min(m * pair.p, 1.0);
    std::vector<double> p(result.pairs.size());
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = result.pairs[k].p;
    std::vector<double> holm = holmAdjusted(p);
    for (std::size_t k = 0; k < p.size(); ++k) result.pairs[k].holm = holm[k];

    // Brown–Forsythe: the same sums of squares on the absolute deviations from each group's median.
    std::vector<std::vector<double>> deviations(k);
    for (std::size_t g = 0; g < k; ++g) {
        std::vector<double> sorted = used[g];
        std::sort(sorted.begin(), sorted.end());
        double median = Histogram::quantile(sorted, 0.5);
        deviations[g].reserve(sorted.size());
        for (double x : sorted) deviations[g].push_back(std::fabs(x - median));
    }
    SumsOfSquares spread = sumsOfSquares(deviations, n);
    if (spread.within > 0) {
        result.leveneF = (spread.between / (groupCount - 1)) / (spread.within / (n - groupCount));
        result.leveneP = Distributions::fUpper(result.leveneF, groupCount - 1, n - groupCount);
    } else {
        result.leveneF = kNaN;
        result.leveneP = kNaN;
    }
    return result;
}

}  // namespace lumetrax::Stats

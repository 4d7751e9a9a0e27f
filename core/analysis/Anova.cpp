// One-way ANOVA, Brown–Forsythe–Levene test and the post-hoc pair comparisons. Holm (1979) step-down
// adjustment; Tukey–Kramer with the studentized range of StudentizedRange. Group means, their
// differences and the sums of squares come from Moments, so that a large common offset of the
// values costs no digits.
#include "core/analysis/Anova.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/analysis/Statistics.hpp"
#include "core/analysis/StudentizedRange.hpp"
#include "core/numerics/Distributions.hpp"
#include "core/numerics/Moments.hpp"
#include "core/numerics/NotANumber.hpp"

namespace lumetrax::Stats {

namespace {

struct SumsOfSquares {
    double between = 0;
    double within = 0;
};

// Each group mean's distance from the grand mean is formed from small differences (Moments), never
// from two rounded means of the size of the data's common part.
SumsOfSquares sumsOfSquares(const std::vector<Moments>& groups) {
    const Moments all = Moments::pooled(groups);
    SumsOfSquares ss;
    for (const Moments& g : groups) {
        const double distance = g.meanMinus(all);
        ss.between += g.count * distance * distance;
        ss.within += g.squares;
    }
    return ss;
}

// |x − median| for the values of one group (not empty), the median being the interpolated quantile
// at 0.5. For an even count it lies halfway between the two middle values and is rounded as a
// number; the halves of the differences to those two values are not, so the deviations keep the
// digits of data with a large common part.
std::vector<double> medianDeviations(std::vector<double> values) {
    const std::size_t m = values.size();
    const std::size_t i = (m - 1) / 2;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(i);
    std::nth_element(values.begin(), middle, values.end());
    const double low = *middle;
    if (m % 2 == 1) {
        for (double& x : values) x = std::fabs(x - low);
    } else {
        const double high = *std::min_element(middle + 1, values.end());
        for (double& x : values) x = std::fabs(0.5 * (x - low) + 0.5 * (x - high));
    }
    return values;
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

PairComparison tukeyKramer(std::int64_t i, double nI, std::int64_t j, double nJ, double difference, double msError,
                           double dfError, double groups, double criticalQ) {
    PairComparison c;
    c.i = i;
    c.j = j;
    double se = std::sqrt(msError * (1 / nI + 1 / nJ));
    c.difference = difference;
    c.t = c.difference / se;
    c.p = Distributions::tTwoSided(c.t, dfError);
    c.bonferroni = kNaN;
    c.holm = kNaN;
    // Tukey–Kramer: the difference over SE/√2 is the studentized range of the pair.
    double q = std::fabs(c.difference) / (se / std::sqrt(2.0));
    // The upper tail itself: 1 − cdf would round a p-value below 1e-16 to 0.
    double above = StudentizedRange::upperTail(q, groups, dfError, 1);
    // An undefined statistic (no difference and no spread) or an undefined distribution (fewer
    // than two error degrees of freedom) has no p-value rather than a significant one.
    c.tukey = std::isnan(q) || std::isnan(above) ? kNaN : std::clamp(above, 0.0, 1.0);
    double margin = criticalQ * se / std::sqrt(2.0);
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

    std::vector<Moments> moments;
    moments.reserve(k);
    for (const auto& g : used) moments.push_back(Moments::of(g));

    Anova result;
    SumsOfSquares ss = sumsOfSquares(moments);
    result.ssBetween = ss.between;
    result.ssWithin = ss.within;
    result.dfBetween = groupCount - 1;
    result.dfWithin = n - groupCount;
    result.msBetween = ss.between / result.dfBetween;
    result.msWithin = ss.within / result.dfWithin;
    result.f = result.msBetween / result.msWithin;
    result.p = Distributions::fUpper(result.f, result.dfBetween, result.dfWithin);

    double criticalQ = StudentizedRange::quantile(0.95, groupCount, result.dfWithin);
    result.pairs.reserve(k * (k - 1) / 2);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = a + 1; b < k; ++b) {
            result.pairs.push_back(tukeyKramer(
                static_cast<std::int64_t>(a), moments[a].count, static_cast<std::int64_t>(b), moments[b].count,
                moments[a].meanMinus(moments[b]), result.msWithin, result.dfWithin, groupCount, criticalQ));
        }
    }
    double m = static_cast<double>(result.pairs.size());
    for (auto& pair : result.pairs) pair.bonferroni = std::isnan(pair.p) ? kNaN : std::min(m * pair.p, 1.0);
    std::vector<double> p(result.pairs.size());
    for (std::size_t k = 0; k < p.size(); ++k) p[k] = result.pairs[k].p;
    std::vector<double> holm = holmAdjusted(p);
    for (std::size_t k = 0; k < p.size(); ++k) result.pairs[k].holm = holm[k];

    // Brown–Forsythe: the same sums of squares on the absolute deviations from each group's median.
    std::vector<Moments> deviations;
    deviations.reserve(k);
    for (std::size_t g = 0; g < k; ++g) deviations.push_back(Moments::of(medianDeviations(std::move(used[g]))));
    SumsOfSquares spread = sumsOfSquares(deviations);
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

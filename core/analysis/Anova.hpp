// One-way analysis of variance with the Brown–Forsythe form of Levene's test and, for every pair
// of groups, unadjusted (LSD), Bonferroni, Holm and Tukey–Kramer comparisons with Tukey–Kramer
// 95 % simultaneous intervals. The pair record is shared with the two-way analysis.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumetrax::Stats {

struct PairComparison {
    std::int64_t i = 0;     // first group (among the groups used)
    std::int64_t j = 0;     // second group, j > i
    double difference = 0;  // mean i − mean j
    double t = 0;           // difference/SE
    double p = 0;           // two-sided t p-value, unadjusted (LSD)
    double bonferroni = 0;
    double holm = 0;
    double tukey = 0;  // Tukey–Kramer p
    double ciLow = 0;  // Tukey–Kramer 95 % interval of the difference
    double ciHigh = 0;
};

struct Anova {
    double ssBetween = 0;
    double ssWithin = 0;
    double dfBetween = 0;  // k − 1
    double dfWithin = 0;   // N − k
    double msBetween = 0;
    double msWithin = 0;
    double f = 0;
    double p = 0;
    std::vector<PairComparison> pairs;  // (0,1), (0,2) … (0,k−1), (1,2) … (k−2,k−1)
    double leveneF = 0;                 // Brown–Forsythe: deviations from the group medians
    double leveneP = 0;
};

// Values that are not finite are dropped, then groups left empty; the pair indices count the
// remaining groups. No result for fewer than two groups or no within-group degrees of freedom.
std::optional<Anova> oneWayAnova(const std::vector<std::vector<double>>& groups);

// Holm's step-down adjustment of p-values given in any order: the r-th smallest (from 0) is
// multiplied by count − r, capped at 1 and made monotone; equal p-values keep their order. A p that
// is not a number sorts last and stays NaN.
std::vector<double> holmAdjusted(std::span<const double> p);

// The Tukey–Kramer comparison of group i (of nI values) with group j (of nJ values) whose means
// differ by `difference` (mean i − mean j, formed by the caller without rounding either mean first),
// against an error mean square with dfError degrees of freedom, among `groups` groups whose 0.95
// studentized-range quantile is criticalQ. The t p-value is unadjusted; bonferroni and holm are
// left NaN.
PairComparison tukeyKramer(std::int64_t i, double nI, std::int64_t j, double nJ, double difference, double msError,
                           double dfError, double groups, double criticalQ);

}  // namespace lumetrax::Stats

// The distribution of the studentized range: the probability integral behind the Tukey–Kramer
// comparisons of the one- and two-way analyses of variance, and its quantile.
#pragma once

namespace lumetrax::StudentizedRange {

// P(Q ≤ q) for the range of `groups` means studentized by an estimate with `dof` degrees of
// freedom (Copenhaver & Holland 1988). 0 for q ≤ 0 or not a number, 1 for q = +∞, NaN when
// groups or dof is below 2. Above 25000 degrees of freedom the estimate counts as exact.
double cdf(double q, double groups, double dof, double ranges = 1);

// P(Q > q), computed as itself rather than as 1 − cdf, so that a small Tukey p-value keeps its
// digits: 1 for q ≤ 0 or not a number, 0 for q = +∞, NaN when groups or dof is below 2. Above
// 25000 degrees of freedom the estimate counts as exact, as in cdf.
double upperTail(double q, double groups, double dof, double ranges = 1);

// q with P(Q > q) = 1 − p, searched on [0, 50] (a true quantile beyond 50 comes back as 50); 0
// for p ≤ 0, 50 for p ≥ 1, NaN when p is not a number or groups or dof is below 2.
double quantile(double p, double groups, double dof);

// Probability that the range of `cc` standard normal values is at most w, to the power `rr`
// (the infinite-degrees-of-freedom case of cdf).
double wprob(double w, double rr, double cc);

// 1 − wprob(w, rr, cc), computed as itself.
double wprobUpper(double w, double rr, double cc);

}  // namespace lumetrax::StudentizedRange

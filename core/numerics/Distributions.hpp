// The normal distribution, the two-sided Student t p-value and the two tails of the F
// distribution: the probabilities behind every p-value of the result tables.
#pragma once

namespace lumetrax::Distributions {

// Standard normal P(Z ≤ x).
double normalCDF(double x);

// Standard normal quantile: −∞ for p ≤ 0, +∞ for p ≥ 1 or p not a number.
double normalQuantile(double p);

// Two-sided p-value of a t statistic: 0 for an infinite t, NaN for a t that is not a number
// (degenerate data is not significant) or for dof ≤ 0.
double tTwoSided(double t, double dof);

// P(F ≥ f): 0 for an infinite f, NaN for an f that is not a number, 1 for f ≤ 0, 0 when either
// degrees of freedom is not positive.
double fUpper(double f, double d1, double d2);

// P(F ≤ f), taken from the lower tail itself rather than as 1 − fUpper, so that a small
// probability keeps its digits: 1 for an infinite f, NaN for an f that is not a number, 0 for
// f ≤ 0, NaN when either degrees of freedom is not positive.
double fLower(double f, double d1, double d2);

}  // namespace lumetrax::Distributions

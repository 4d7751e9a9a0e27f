// The Student t distribution and the regularized incomplete beta function it rests on.
#pragma once

namespace lumetrax::StudentT {

// P(T ≤ t) for `dof` degrees of freedom (fractional allowed; callers pass dof > 0).
// cdf(0) = 0.5, cdf(+∞) = 1, cdf(−∞) = 0; a t that is not a number gives 0.
double cdf(double t, double dof);

// P(T > |t|), the one-sided tail, to full relative precision however small it is.
double upperTail(double t, double dof);

// t with P(T ≤ t) = p, by bisection on [−1000, 1000]; NaN when dof ≤ 0 or p is not in (0, 1).
// A true quantile beyond ±1000 comes back next to the bound.
double quantile(double p, double dof);

// Iₓ(a, b): 0 for x ≤ 0 or NaN, 1 for x ≥ 1; otherwise by the continued fraction (modified
// Lentz, at most 300 terms, tolerance 1e-14) on the side of the switch-over point where it
// converges fast.
double incompleteBeta(double x, double a, double b);
// The same with 1 − x supplied by a caller that can form it without cancellation.
double incompleteBeta(double x, double a, double b, double complement);

}  // namespace lumetrax::StudentT

// Normal, two-sided t and F-tail probabilities.
// Normal quantile: P. J. Acklam's rational approximation with one Halley refinement step.
#include "core/numerics/Distributions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/numerics/NotANumber.hpp"
#include "core/numerics/StudentT.hpp"

namespace lumetrax::Distributions {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kSqrt2Pi = 2.5066282746310002;

constexpr double a1 = -3.969683028665376e+01, a2 = 2.209460984245205e+02, a3 = -2.759285104469687e+02,
                 a4 = 1.383577518672690e+02, a5 = -3.066479806614716e+01, a6 = 2.506628277459239e+00;
constexpr double b1 = -5.447609879822406e+01, b2 = 1.615858368580409e+02, b3 = -1.556989798598866e+02,
                 b4 = 6.680131188771972e+01, b5 = -1.328068155288572e+01;
constexpr double c1 = -7.784894002430293e-03, c2 = -3.223964580411365e-01, c3 = -2.400758277161838e+00,
                 c4 = -2.549732539343734e+00, c5 = 4.374664141464968e+00, c6 = 2.938163982698783e+00;
constexpr double d1 = 7.784695709041462e-03, d2 = 3.224671290700398e-01, d3 = 2.445134137142996e+00,
                 d4 = 3.754408661907416e+00;

double tailRatio(double q) {
    return (((((c1 * q + c2) * q + c3) * q + c4) * q + c5) * q + c6) / ((((d1 * q + d2) * q + d3) * q + d4) * q + 1);
}

}  // namespace

double normalCDF(double x) {
    return 0.5 * std::erfc(-x / kSqrt2);
}

double normalQuantile(double p) {
    if (p <= 0) return -kInf;
    if (!(p < 1)) return kInf;
    double x;
    if (p < 0.02425) {
        x = tailRatio(std::sqrt(-2 * std::log(p)));
    } else if (p <= 0.97575) {
        double q = p - 0.5, r = q * q;
        x = q * (((((a1 * r + a2) * r + a3) * r + a4) * r + a5) * r + a6) /
            (((((b1 * r + b2) * r + b3) * r + b4) * r + b5) * r + 1);
    } else {
        x = -tailRatio(std::sqrt(-2 * std::log(1 - p)));
    }
    double e = 0.5 * std::erfc(-x / kSqrt2) - p;
    double u = e * kSqrt2Pi * std::exp(x * x / 2);
    double refined = x - u / (1 + x * u / 2);
    // Deep in the tails (p near the smallest doubles) exp(x²/2) overflows; the approximation
    // itself is then the better answer than the NaN the step would give.
    return std::isfinite(refined) ? refined : x;
}

double tTwoSided(double t, double dof) {
    if (std::isnan(t)) return kNaN;
    if (std::isinf(t)) return 0;
    if (!(dof > 0)) return kNaN;
    // 2·(1 − cdf(|t|)) taken from the tail itself, so that small p-values keep their digits.
    return std::min(2 * StudentT::upperTail(t, dof), 1.0);
}

double fUpper(double f, double d1, double d2) {
    if (std::isnan(f)) return kNaN;
    if (std::isinf(f)) return 0;
    if (f <= 0) return 1;
    if (!(d1 > 0) || !(d2 > 0)) return 0;
    // 1 − Iₓ(d1/2, d2/2) with x = d1·f/(d1·f + d2), computed as I₁₋ₓ(d2/2, d1/2) with 1 − x
    // formed directly, so that small tail probabilities do not cancel to 0. Both fractions are
    // taken with d2/d1, so that d1·f cannot overflow while f is a double.
    double ratio = d2 / d1, denominator = f + ratio;
    return StudentT::incompleteBeta(ratio / denominator, d2 / 2, d1 / 2, f / denominator);
}

double fLower(double f, double d1, double d2) {
    if (std::isnan(f)) return kNaN;
    if (!(d1 > 0) || !(d2 > 0)) return kNaN;
    if (std::isinf(f)) return f > 0 ? 1 : 0;
    if (f <= 0) return 0;
    // Iₓ(d1/2, d2/2) with x = d1·f/(d1·f + d2) and 1 − x formed directly, as in fUpper.
    double ratio = d2 / d1, denominator = f + ratio;
    if (std::isinf(denominator)) return 1;
    return StudentT::incompleteBeta(f / denominator, d1 / 2, d2 / 2, ratio / denominator);
}

}  // namespace lumetrax::Distributions

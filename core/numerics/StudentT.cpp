// Student t probabilities from the regularized incomplete beta function.
// Continued fraction: Numerical Recipes' betacf, evaluated by the modified Lentz method.
#include "core/numerics/StudentT.hpp"

#include <cmath>
#include <limits>

namespace lumetrax::StudentT {

namespace {

constexpr double kTiny = 1e-300;

double floored(double v) {
    return std::fabs(v) < kTiny ? kTiny : v;
}

double cf(double x, double a, double b) {
    double qab = a + b, qap = a + 1, qam = a - 1;
    double c = 1;
    double d = 1 / floored(1 - qab * x / qap);
    double h = d;
    for (int m = 1; m <= 300; ++m) {
        double m2 = 2.0 * m;
        double aa = m * (b - m) * x / ((qam + m2) * (a + m2));
        d = 1 / floored(1 + aa * d);
        c = floored(1 + aa / c);
        h *= d * c;
        aa = -(a + m) * (qab + m) * x / ((a + m2) * (qap + m2));
        d = 1 / floored(1 + aa * d);
        c = floored(1 + aa / c);
        double del = d * c;
        h *= del;
        if (std::fabs(del - 1) < 1e-14) break;
    }
    return h;
}

// ½·Iₓ(dof/2, ½) with x = dof/(t² + dof): P(T > |t|). 1 − x is formed as t²/(t² + dof), not by
// subtraction, so that small t keep their digits.
double tail(double t, double dof) {
    if (std::isfinite(t) && std::fabs(t) > 1e150) {
        // t² overflows or x underflows while the tail may still be a double (about 1/(π·|t|) for
        // one degree of freedom). There 1 − x is 1 and the continued fraction 1 to double
        // precision, so only the prefactor remains, taken with ln x = ln dof − 2·ln |t|.
        double a = dof / 2;
        double lnX = std::log(dof) - 2 * std::log(std::fabs(t));
        return 0.5 * std::exp(std::lgamma(a + 0.5) - std::lgamma(a) - std::lgamma(0.5) + a * lnX) / a;
    }
    double t2 = t * t;
    double x = dof / (t2 + dof);
    if (!(x > 0)) return 0;  // t infinite or not a number
    if (!(t2 > 0)) return 0.5;
    return 0.5 * incompleteBeta(x, dof / 2, 0.5, t2 / (t2 + dof));
}

}  // namespace

double incompleteBeta(double x, double a, double b) {
    return incompleteBeta(x, a, b, 1 - x);
}

double incompleteBeta(double x, double a, double b, double complement) {
    if (!(x > 0)) return 0;
    if (x >= 1 && !(complement > 0)) return 1;
    double bt =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log(complement));
    if (x < (a + 1) / (a + b + 2)) return bt * cf(x, a, b) / a;
    return 1 - bt * cf(complement, b, a) / b;
}

double cdf(double t, double dof) {
    double p = tail(t, dof);
    return t >= 0 ? 1 - p : p;
}

double upperTail(double t, double dof) {
    return tail(t, dof);
}

double quantile(double p, double dof) {
    if (!(dof > 0) || !(p > 0) || !(p < 1)) return std::numeric_limits<double>::quiet_NaN();
    double lo = -1000, hi = 1000;
    for (int i = 0; i < 200; ++i) {
        double mid = (lo + hi) / 2;
        if (cdf(mid, dof) < p)
            lo = mid;
        else
            hi = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace lumetrax::StudentT

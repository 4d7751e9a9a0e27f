// Studentized range probabilities: Copenhaver & Holland (1988), "Computation of the distribution
// of the maximum studentized range statistic with application to multiple significance testing
// of simple effects", J. Statist. Comput. Simul. 30. An outer Gauss–Legendre quadrature over the
// scaled chi distribution of the variance estimate, an inner one over the normal range. The upper
// tail (Tukey p-values) and the quantile use the same double integral with the range's upper tail
// inside, over the logarithm of the variance estimate.
#include "core/analysis/StudentizedRange.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/numerics/Distributions.hpp"
#include "core/numerics/NotANumber.hpp"

namespace lumetrax::StudentizedRange {

namespace {

constexpr double kSqrt2Pi = 2.5066282746310002;

// Positive Gauss–Legendre nodes, largest first, with their weights.
constexpr std::array<double, 8> kNodes16{0.9894009349916499, 0.9445750230732326, 0.8656312023878318,
                                         0.7554044083550030, 0.6178762444026438, 0.4580167776572274,
                                         0.2816035507792589, 0.0950125098376374};
constexpr std::array<double, 8> kWeights16{0.027152459411754096, 0.062253523938647894, 0.09515851168249279,
                                           0.12462897125553388,  0.14959598881657674,  0.16915651939500254,
                                           0.18260341504492358,  0.1894506104550685};
constexpr std::array<double, 6> kNodes12{0.9815606342467192, 0.9041172563704749, 0.7699026741943047,
                                         0.5873179542866175, 0.3678314989981802, 0.1252334085114689};
constexpr std::array<double, 6> kWeights12{0.04717533638651183, 0.10693932599531843, 0.16007832854334622,
                                           0.20316742672306592, 0.2334925365383548,  0.24914704581340277};

// Beyond a half-range of 8 the normal range probability is 1 to double precision.
constexpr double kUpper = 8;

// The quantile is searched on [0, kSearchEnd].
constexpr double kSearchEnd = 50;

// A 12-point Gauss–Legendre sum of f over [lo, lo + 2·half].
template <typename F>
double panel(double lo, double half, F&& f) {
    const double mid = lo + half;
    double sum = 0;
    for (std::size_t l = 0; l < kNodes12.size(); ++l)
        sum += kWeights12[l] * (f(mid - half * kNodes12[l]) + f(mid + half * kNodes12[l]));
    return sum * half;
}

// P(R > w) for the range R of cc standard normal values: cc·∫ φ(x)·(Φ(x)ⁿ − (Φ(x) − Φ(x − w))ⁿ) dx
// with n = cc − 1, the chance that the largest value is x and not all others lie within w below
// it. The difference of powers is Φ(x)ⁿ·(1 − (1 − Φ(x − w)/Φ(x))ⁿ), formed with log1p and expm1
// so that it keeps its digits however small it is.
double rangeUpper(double w, double cc) {
    if (!(w > 0)) return 1;
    if (std::isinf(w)) return 0;
    const double n = cc - 1;
    auto integrand = [&](double x) {
        const double a = Distributions::normalCDF(x);
        if (!(a > 0)) return 0.0;
        const double d = Distributions::normalCDF(x - w);
        return std::exp(-x * x / 2) * -std::pow(a, n) * std::expm1(n * std::log1p(-d / a));
    };
    // The integrand is below e⁻⁸¹ of its peak more than 9 from w/2 (where the largest and the
    // smallest value meet symmetrically) and, for a small w, outside [−8, 8] (where the largest value
    // of a normal sample lies).
    const double lo = std::max(-8.0, w / 2 - 9), hi = w / 2 + 9;
    const int panels = static_cast<int>(std::ceil((hi - lo) / 1.5));
    const double half = (hi - lo) / panels / 2;
    double sum = 0;
    for (int k = 0; k < panels; ++k) sum += panel(lo + 2 * k * half, half, integrand);
    return std::min(sum * cc / kSqrt2Pi, 1.0);
}

}  // namespace

double wprob(double w, double rr, double cc) {
    double h = w / 2;
    if (h >= kUpper) return 1;

    // The chance that all cc values fall within ±h of zero...
    double pr = 2 * Distributions::normalCDF(h) - 1;
    pr = pr >= std::exp(-50 / cc) ? std::pow(pr, cc) : 0;

    // ...plus the integral over the position x of the largest value of the chance that the
    // others lie within w below it, from h to where the normal density has vanished.
    int intervals = w > 3 ? 2 : 3;
    double width = (kUpper - h) / intervals;
    double cc1 = cc - 1;
    double floor = std::exp(-30 / cc1);
    double lower = h;
    for (int k = 0; k < intervals; ++k) {
        double upper = lower + width;
        double a = (upper + lower) / 2, b = (upper - lower) / 2;
        double sum = 0;
        // Left to right: −x₁ … −x₆, then +x₆ … +x₁; x grows, so once x² passes 60 the rest of the
        // interval contributes nothing either.
        for (int jj = 0; jj < 12; ++jj) {
            std::size_t l = jj < 6 ? static_cast<std::size_t>(jj) : static_cast<std::size_t>(11 - jj);
            double x = a + b * (jj < 6 ? -kNodes12[l] : kNodes12[l]);
            double x2 = x * x;
            if (x2 > 60) break;
            double d = Distributions::normalCDF(x) - Distributions::normalCDF(x - w);
            if (d >= floor) sum += kWeights12[l] * std::exp(-x2 / 2) * std::pow(d, cc1);
        }
        pr += sum * (2 * b * cc / kSqrt2Pi);
        lower = upper;
    }

    if (pr <= std::exp(-30 / rr)) return 0;
    return std::min(std::pow(pr, rr), 1.0);
}

double wprobUpper(double w, double rr, double cc) {
    const double upper = rangeUpper(w, cc);
    // 1 − (1 − upper)^rr for rr ranges.
    return rr == 1 ? upper : std::min(-std::expm1(rr * std::log1p(-upper)), 1.0);
}

double cdf(double q, double groups, double dof, double ranges) {
    if (!(q > 0)) return 0;
    if (std::isinf(q)) return 1;
    if (!(dof >= 2) || !(groups >= 2)) return kNaN;
    if (dof > 25000) return wprob(q, ranges, groups);

    // Integrate wprob(q·√(s/2)) against the density of s = 2·(variance estimate)/σ², a scaled
    // chi-square, on the log scale: c + (f2 − 1)·ln s − s·dof/4, with c holding the normalisation
    // and the half-length u of the quadrature intervals [(2i − 2)·u, 2i·u].
    double f2 = dof / 2;
    double u = dof <= 100 ? 1 : dof <= 800 ? 0.5 : dof <= 5000 ? 0.25 : 0.125;
    double c = f2 * std::log(dof) - dof * std::log(2.0) - std::lgamma(f2) + std::log(u);
    double quarter = dof / 4;

    double total = 0;
    for (int i = 1; i <= 50; ++i) {
        double a = (2 * i - 1) * u;
        double sum = 0;
        for (int jj = 0; jj < 16; ++jj) {
            std::size_t l = static_cast<std::size_t>(jj < 8 ? jj : jj - 8);
            double s = jj < 8 ? a - kNodes16[l] * u : a + kNodes16[l] * u;
            double t1 = c + (f2 - 1) * std::log(s) - s * quarter;
            if (t1 < -30) continue;
            sum += std::exp(t1) * kWeights16[l] * wprob(q * std::sqrt(s / 2), ranges, groups);
        }
        // The density has fallen away once past s = 1 and an interval adds nothing more.
        if (i * u >= 1 && sum <= 1e-14) break;
        total += sum;
    }
    return std::min(total, 1.0);
}

double upperTail(double q, double groups, double dof, double ranges) {
    if (!(q > 0)) return 1;
    if (std::isinf(q)) return 0;
    if (!(dof >= 2) || !(groups >= 2)) return kNaN;
    if (dof > 25000) return wprobUpper(q, ranges, groups);

    // The integral of cdf with the range's upper tail in place of wprob, taken over v = ln s: a
    // large q draws the integrand towards small s, where a fixed grid in s would miss it. On this
    // scale the chi density is e^(c + f2·v − e^v·dof/4), a peak about 1/√f2 wide with an
    // exponential flank towards small s.
    const double f2 = dof / 2, quarter = dof / 4;
    const double c = f2 * std::log(dof) - dof * std::log(2.0) - std::lgamma(f2);
    auto integrand = [&](double v) {
        const double s = std::exp(v);
        const double density = std::exp(c + f2 * v - s * quarter);
        return density > 0 ? density * wprobUpper(q * std::sqrt(s / 2), ranges, groups) : 0.0;
    };
    // Panels of 1.5 peak widths, walked out from near the peak (s = 2 for a small q, drawn to
    // 2·dof/(dof + q²/2) by the range's Gaussian tail for a large one) until a panel adds less
    // than 1e-17 of the sum and less than the panel before it.
    const double width = std::min(1.5, 1.5 / std::sqrt(f2));
    const double lnSpread = q > 1e150 ? 2 * std::log(q) - std::log(2.0) : std::log(dof + q * q / 2);  // q² overflows
    const double start = std::log(2 * dof) - lnSpread - width / 2;
    double total = 0;
    for (double direction : {-1.0, 1.0}) {
        double previous = std::numeric_limits<double>::infinity();
        for (int k = direction < 0 ? 0 : 1; k < 1000; ++k) {
            const double part = panel(start + direction * k * width, width / 2, integrand);
            total += part;
            if (part <= 1e-17 * total && part <= previous) break;
            previous = part;
        }
    }
    return std::clamp(total, 0.0, 1.0);
}

double quantile(double p, double groups, double dof) {
    if (!(groups >= 2) || !(dof >= 2) || std::isnan(p)) return kNaN;
    if (!(p > 0)) return 0;
    if (!(p < 1)) return kSearchEnd;
    // Searched on the upper tail, the more accurate of the two quadratures at few degrees of
    // freedom (the cdf's fixed grid of the chi density is coarse where it matters there), by the
    // Illinois variant of regula falsi on ln P(Q > q) − ln(1 − p), which is smooth and falls
    // with q: a dozen evaluations of the tail instead of sixty bisections.
    const double lnAbove = std::log1p(-p);
    // A tail that underflowed counts as the smallest double, so that g stays finite.
    auto g = [&](double q) {
        return std::log(std::max(upperTail(q, groups, dof, 1), std::numeric_limits<double>::min())) - lnAbove;
    };
    double lo = 0, hi = kSearchEnd, gLo = -lnAbove, gHi = g(hi);
    if (!(gHi < 0)) return kSearchEnd;  // the quantile lies beyond the search interval
    int kept = 0;                       // which end stayed put last time: −1 low, +1 high
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo * gHi - hi * gLo) / (gHi - gLo);
        const double gMid = g(mid);
        if (!(std::fabs(gMid) > 1e-13) || hi - lo <= 1e-13 * hi) return mid;
        if (gMid > 0) {
            lo = mid, gLo = gMid;
            if (kept == 1) gHi /= 2;
            kept = 1;
        } else {
            hi = mid, gHi = gMid;
            if (kept == -1) gLo /= 2;
            kept = -1;
        }
    }
    return (lo + hi) / 2;
}

}  // namespace lumetrax::StudentizedRange

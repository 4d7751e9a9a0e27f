// exp(a) for a ≤ 0 written so that a loop over points vectorises: the exponentials of the decay
// grid of the starting values and of the built-in Gaussian's passes over the data.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace lumetrax {

// exp(a) for −746 ≤ a ≤ 0 within one unit in the last place (0.84 at most, measured against a
// long double exp over a dense sweep), subnormal results included, with no branch. The power of
// two nearest a·log₂e comes from the rounding of an added 1.5·2⁵², the rest r (|r| ≤ ½ln 2) from
// its Taylor series to r¹³ (truncation below 1e-17); 1 + r is split into its rounded sum and the
// part rounding lost (Fast2Sum), so that e^r is rounded once at the end. The power of two is
// applied as two halves, each a normal double, so that a result below the normal doubles is
// rounded once, as exp rounds it. NaN stays NaN. The same bits in every build of a loop that
// calls it (no contraction into fused multiply-adds).
inline double expInRange(double a) {
    constexpr double kShift = 0x1.8p52;
    const double shifted = a * 1.4426950408889634 + kShift;
    const double k = shifted - kShift;
    const double r = (a - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;
    // e^r − 1 − r = r²·q, q by Estrin's scheme: the terms in pairs and powers of r², so few
    // operations wait on each other.
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double p23 = 0.5 + r * (1.0 / 6.0), p45 = 1.0 / 24.0 + r * (1.0 / 120.0),
                 p67 = 1.0 / 720.0 + r * (1.0 / 5040.0), p89 = 1.0 / 40320.0 + r * (1.0 / 362880.0),
                 p1011 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0), p1213 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const double q = (p23 + r2 * p45) + r4 * (p67 + r2 * p89) + r8 * (p1011 + r2 * p1213);
    const double t = 1.0 + r;
    const double p = t + (((1.0 - t) + r) + r2 * q);
    // 2^k = 2^k1 · 2^(k − k1), k1 the integer nearest k/2: both halves at least 2⁻⁵³⁸.
    const double half = k * 0.5 + kShift;
    const double k1 = half - kShift;
    const double s1 = std::bit_cast<double>((std::bit_cast<std::uint64_t>(half) + 1023) << 52);
    const double s2 = std::bit_cast<double>((std::bit_cast<std::uint64_t>((k - k1) + kShift) + 1023) << 52);
    return p * s1 * s2;
}

// exp(a) for any a ≤ 0 (−∞ included): expInRange of a taken no lower than −746, where exp has
// rounded to 0 (it reaches the least subnormal at −745.13). NaN stays NaN: max keeps its first
// argument when the comparison fails.
inline double expNonPositive(double a) {
    return expInRange(std::max(a, -746.0));
}

// −746, the floor of expNonPositive's argument, as a value the optimiser cannot see through. With
// the floor a constant, the compiler folds expInRange(−746) and branches around the polynomial for
// every argument below it, and a loop with a branch does not vectorise. A loop over points takes
// the floor once before it and calls the form below.
inline double expArgumentFloor() {
    double floor = -746.0;
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    asm("" : "+x"(floor));
#endif
    return floor;
}

// expNonPositive(a), the same bits, with the floor from expArgumentFloor().
inline double expNonPositive(double a, double floor) {
    return expInRange(std::max(a, floor));
}

}  // namespace lumetrax

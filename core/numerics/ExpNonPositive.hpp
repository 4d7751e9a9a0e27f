// exp(a) for a ≤ 0 written so that a loop over points vectorises: the exponentials of the decay
// grid of the starting values and of the built-in Gaussian's passes over the data.
#pragma once

#include <bit>
#include <cstdint>

namespace lumetrax {

// exp(a) for −708 ≤ a ≤ 0 to an ulp, with no branch: the power of two nearest a·log₂e by the
// rounding of an added 1.5·2⁵², the rest by its Taylor series to r¹³ (|r| ≤ ½ln 2, truncation below
// 1e-17), scaled by that power through its exponent bits. NaN stays NaN. The same bits in every
// build of a loop that calls it (no contraction into fused multiply-adds).
inline double expInRange(double a) {
    constexpr double kShift = 0x1.8p52;
    const double shifted = a * 1.4426950408889634 + kShift;
    const double k = shifted - kShift;
    const double r = (a - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;
    // Estrin's scheme: the terms in pairs and powers of r², so few operations wait on each other.
    const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const double p01 = 1.0 + r, p23 = 0.5 + r * (1.0 / 6.0), p45 = 1.0 / 24.0 + r * (1.0 / 120.0),
                 p67 = 1.0 / 720.0 + r * (1.0 / 5040.0), p89 = 1.0 / 40320.0 + r * (1.0 / 362880.0),
                 p1011 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0), p1213 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
    const double p = (p01 + r2 * p23) + r4 * (p45 + r2 * p67) + r8 * ((p89 + r2 * p1011) + r4 * p1213);
    const std::uint64_t power = (std::bit_cast<std::uint64_t>(shifted) + 1023) << 52;
    return p * std::bit_cast<double>(power);
}

// exp(a) for any a ≤ 0: expInRange, and 0 below −708 (where exp leaves the normal doubles; −∞
// too). NaN stays NaN.
inline double expNonPositive(double a) {
    constexpr double kLeast = -708;
    // Beyond −708 (but no NaN, whose magnitude lies above ∞'s) the series is taken at −708 and its
    // result cleared: by masks on the bits, which a loop applies to every lane alike where a test
    // of doubles would keep it from vectorising.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const std::uint64_t magnitude = bits & 0x7fffffffffffffff;
    const std::uint64_t beyond = static_cast<std::uint64_t>(magnitude > std::bit_cast<std::uint64_t>(-kLeast)) &
                                 static_cast<std::uint64_t>(magnitude <= 0x7ff0000000000000);
    const std::uint64_t mask = 0 - beyond;
    const double e = expInRange(std::bit_cast<double>((bits & ~mask) | (std::bit_cast<std::uint64_t>(kLeast) & mask)));
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(e) & ~mask);
}

}  // namespace lumetrax

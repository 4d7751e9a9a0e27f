// exp(a) for a ≤ 0, table-driven and without branches, one point at a time (expNonPositive) and
// over a run of points (expNonPositiveRun, which takes as many lanes as the processor has): the
// exponentials of the decay grid of the starting values and of the built-in curves' passes over
// the data. Every form and every width gives the same bits.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace lumetrax {

namespace exp_table {

// 2^(j/16) for j < 16 (Tang's method): kScaleBits[j] is the bits of the double nearest
// 2^(j/16)·2^512 less j·2^48, so that adding k·2^48, k = 16e + j, puts e into the exponent field
// (modulo 2^64, for negative k too); kTail[j] is (2^(j/16) − that double's mantissa)/it, the part
// the double lost, relative. Computed with 200-bit arithmetic.
alignas(64) inline constexpr std::uint64_t kScaleBits[16] = {
    0x5ff0000000000000, 0x5fefb5586cf9890f, 0x5fef72b83c7d517b, 0x5fef387a6e756238,
    0x5fef06fe0a31b715, 0x5feedea64c123422, 0x5feebfdad5362a27, 0x5feeab07dd485429,
    0x5feea09e667f3bcd, 0x5feea11473eb0187, 0x5feeace5422aa0db, 0x5feec49182a3f090,
    0x5feee89f995ad3ad, 0x5fef199bdd85529c, 0x5fef5818dcfba487, 0x5fefa4afa2a490da,
};
alignas(64) inline constexpr double kTail[16] = {
    0x0.0p+0,
    0x1.79aa65d837b6dp-54,
    -0x1.01b15eaa59348p-55,
    0x1.68efde3a8a894p-54,
    0x1.34d754db0abb6p-55,
    0x1.59f48a72a4c6dp-55,
    0x1.690cebb7aafb0p-56,
    0x1.063e1e21c5409p-54,
    -0x1.3b3efbf5e2228p-54,
    -0x1.b32dcb94da51dp-56,
    0x1.db72fc1f0eab4p-55,
    0x1.1affc2b91ce27p-56,
    0x1.c1a7792cb3387p-55,
    0x1.36eae30af0cb3p-56,
    0x1.4a385a63d07a7p-56,
    -0x1.ff7128fd391f0p-55,
};

constexpr double kShift = 0x1.8p52;                      // adding it rounds to an integer, kept in the low bits
constexpr double kSixteenOverLn2 = 0x1.71547652b82fep4;  // 16/ln 2
// ln 2/16 in two parts: the first has 32 bits, so that k times it is exact for |k| < 2^21.
constexpr double kLn2Hi = 6.93147180369123816490e-01 / 16;
constexpr double kLn2Lo = 1.90821492927058770002e-10 / 16;
// Taylor's coefficients of e^r − 1 − r from r² to r⁷; |r| ≤ ln 2/32 leaves r⁸/8! < 2^-59.
constexpr double kC2 = 1.0 / 2, kC3 = 1.0 / 6, kC4 = 1.0 / 24, kC5 = 1.0 / 120, kC6 = 1.0 / 720, kC7 = 1.0 / 5040;
constexpr double kUnbias = 0x1p-512;  // undoes the 2^512 in the table

}  // namespace exp_table

// exp(a) for −746 ≤ a ≤ 0 within one unit in the last place, subnormal results included, normal
// exactly where exp is, NaN kept: at most 0.57 ulp where the result is normal and 0.76 where it is
// subnormal, measured against a long double exp on 3·10^6 arguments. a = k·ln 2/16 + r with k the
// integer nearest a·16/ln 2, so e^a = 2^(k/16)·e^r with |r| ≤ ln 2/32 (and a little); 2^(k/16) =
// 2^e·2^(j/16) from the table, e^r − 1 from its Taylor series to r⁷. The table's scales carry
// 2^512, so the sum scale + scale·(tail + e^r − 1) is a normal double whatever the result,
// rounded once; the final 2^−512 is exact for a normal result and rounds a subnormal one once
// more, to its coarser unit. The same plain products and sums in every build (no fused
// multiply-add): every form gives the same bits.
[[gnu::always_inline]] inline double expInRange(double a) {
    using namespace exp_table;
    const double shifted = a * kSixteenOverLn2 + kShift;
    const double k = shifted - kShift;
    const double r = (a - k * kLn2Hi) - k * kLn2Lo;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(shifted);
    const std::size_t j = bits & 15;
    // The low bits of `shifted` hold k + 2^51; 2^51·2^48 vanishes modulo 2^64.
    const double scale = std::bit_cast<double>(kScaleBits[j] + (bits << 48));
    const double r2 = r * r, r4 = r2 * r2;
    const double tmp = ((kTail[j] + r) + r2 * (kC2 + r * kC3)) + r4 * ((kC4 + r * kC5) + r2 * (kC6 + r * kC7));
    return (scale + scale * tmp) * kUnbias;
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

#if defined(__x86_64__)
// Eight lanes of expNonPositive, the same bits: the table is read by shuffles within registers.
// For code compiled for AVX-512 (target "avx512f") with contraction off, where the products and
// sums stay those of expInRange.
typedef double ExpLanes8 __attribute__((vector_size(64)));
[[gnu::target("avx512f"), gnu::always_inline]] inline ExpLanes8 expNonPositive8(ExpLanes8 x, ExpLanes8 floor) {
    using namespace exp_table;
    typedef std::uint64_t Words __attribute__((vector_size(64)));
    Words scaleLow, scaleHigh;
    ExpLanes8 tailLow, tailHigh;
    __builtin_memcpy(&scaleLow, kScaleBits, sizeof scaleLow);
    __builtin_memcpy(&scaleHigh, kScaleBits + 8, sizeof scaleHigh);
    __builtin_memcpy(&tailLow, kTail, sizeof tailLow);
    __builtin_memcpy(&tailHigh, kTail + 8, sizeof tailHigh);
    // x where x is NaN, as std::max(x, floor) has it.
    x = x < floor ? floor : x;
    const ExpLanes8 shifted = x * kSixteenOverLn2 + kShift;
    const ExpLanes8 k = shifted - kShift;
    const ExpLanes8 r = (x - k * kLn2Hi) - k * kLn2Lo;
    const Words bits = __builtin_bit_cast(Words, shifted);
    // The shuffles take the low four bits of each index: j.
    const __m512i index = __builtin_bit_cast(__m512i, bits);
    const Words scaleBits = __builtin_bit_cast(
        Words, _mm512_permutex2var_epi64(__builtin_bit_cast(__m512i, scaleLow), index, __builtin_bit_cast(__m512i, scaleHigh)));
    const ExpLanes8 scale = __builtin_bit_cast(ExpLanes8, scaleBits + (bits << 48));
    const ExpLanes8 tail = __builtin_bit_cast(
        ExpLanes8,
        _mm512_permutex2var_pd(__builtin_bit_cast(__m512d, tailLow), index, __builtin_bit_cast(__m512d, tailHigh)));
    const ExpLanes8 r2 = r * r, r4 = r2 * r2;
    const ExpLanes8 tmp = ((tail + r) + r2 * (kC2 + r * kC3)) + r4 * ((kC4 + r * kC5) + r2 * (kC6 + r * kC7));
    return (scale + scale * tmp) * kUnbias;
}
#endif

// e[i] = expNonPositive(a[i]) for i < count, the same bits; e may be a. The table is read by
// shuffles within registers where the processor has eight lanes, which is what makes this cheaper
// than the polynomial of a point at a time in a vectorised loop (whose lanes gather from memory).
void expNonPositiveRun(const double* a, double* e, std::size_t count);

}  // namespace lumetrax

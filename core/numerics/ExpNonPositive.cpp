// The run form of the table-driven exponential: the point form in a loop the compiler vectorises
// (two and four lanes, the table read per lane), and eight lanes written out with the table held in
// registers and read by shuffles, the same products and sums in the same order.
#include "core/numerics/ExpNonPositive.hpp"

#include <immintrin.h>

#include "core/numerics/VectorLanes.hpp"

namespace lumetrax {

namespace {

// In place (e == a) as well: each entry is read before it is written.
[[gnu::always_inline]] inline void pointByPoint(const double* a, double* e, std::size_t count) {
    const double floor = expArgumentFloor();
    for (std::size_t i = 0; i < count; ++i) e[i] = expNonPositive(a[i], floor);
}

void runPlain(const double* a, double* e, std::size_t count) {
    pointByPoint(a, e, count);
}

[[gnu::target("avx2")]] void runWide(const double* a, double* e, std::size_t count) {
    pointByPoint(a, e, count);
}

// AVX-512 brings fused multiply-adds, which contraction would put in place of a product and a sum:
// kept off, so that these lanes give the bits of expInRange.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f")]] void runWidest(const double* a, double* e, std::size_t count) {
    using namespace exp_table;
    typedef double Doubles __attribute__((vector_size(64)));
    typedef std::uint64_t Words __attribute__((vector_size(64)));
    Words scaleLow, scaleHigh;
    Doubles tailLow, tailHigh;
    __builtin_memcpy(&scaleLow, kScaleBits, sizeof scaleLow);
    __builtin_memcpy(&scaleHigh, kScaleBits + 8, sizeof scaleHigh);
    __builtin_memcpy(&tailLow, kTail, sizeof tailLow);
    __builtin_memcpy(&tailHigh, kTail + 8, sizeof tailHigh);
    const Doubles floor = Doubles{} + expArgumentFloor();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Doubles x;
        __builtin_memcpy(&x, a + i, sizeof x);
        // a where a is NaN, as std::max(a, floor) has it.
        x = x < floor ? floor : x;
        const Doubles shifted = x * kSixteenOverLn2 + kShift;
        const Doubles k = shifted - kShift;
        const Doubles r = (x - k * kLn2Hi) - k * kLn2Lo;
        const Words bits = __builtin_bit_cast(Words, shifted);
        // The shuffles take the low four bits of each index: j.
        const __m512i index = __builtin_bit_cast(__m512i, bits);
        const Words scaleBits =
            __builtin_bit_cast(Words, _mm512_permutex2var_epi64(__builtin_bit_cast(__m512i, scaleLow), index,
                                                                __builtin_bit_cast(__m512i, scaleHigh)));
        const Doubles scale = __builtin_bit_cast(Doubles, scaleBits + (bits << 48));
        const Doubles tail = __builtin_bit_cast(
            Doubles,
            _mm512_permutex2var_pd(__builtin_bit_cast(__m512d, tailLow), index, __builtin_bit_cast(__m512d, tailHigh)));
        const Doubles r2 = r * r, r4 = r2 * r2;
        const Doubles tmp = ((tail + r) + r2 * (kC2 + r * kC3)) + r4 * ((kC4 + r * kC5) + r2 * (kC6 + r * kC7));
        const Doubles result = (scale + scale * tmp) * kUnbias;
        __builtin_memcpy(e + i, &result, sizeof result);
    }
    pointByPoint(a + i, e + i, count - i);
}
#pragma GCC pop_options

}  // namespace

void expNonPositiveRun(const double* a, double* e, std::size_t count) {
    const int lanes = Fitter::vectorLanes();
    if (lanes == 8)
        runWidest(a, e, count);
    else if (lanes == 4)
        runWide(a, e, count);
    else
        runPlain(a, e, count);
}

}  // namespace lumetrax

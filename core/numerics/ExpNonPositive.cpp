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
    const ExpLanes8 floor = ExpLanes8{} + expArgumentFloor();
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        ExpLanes8 x;
        __builtin_memcpy(&x, a + i, sizeof x);
        const ExpLanes8 result = expNonPositive8(x, floor);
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

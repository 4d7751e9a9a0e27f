// The lane sums of a pass. The products and sums of each lane are the same plain multiplications
// and additions on every processor (no fused multiply-add), so the wide roads taken where the
// processor has AVX2 or AVX-512 give the bits of the narrow one.
#include "core/numerics/minimiser/NormalSums.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <cstring>

#include "core/numerics/VectorLanes.hpp"

namespace lumetrax::Fitter::minimiser {

namespace {

// The registers of a road: eight doubles where the processor has AVX-512, four with AVX2 (and
// two halves of four otherwise). A road whose register holds fewer than the eight lanes of a sum
// goes over a block once per part of the lanes, each pass taking those lanes of every group of
// eight points, so that its sums stay in registers; every lane adds the same products in the same
// order on every road.
typedef double Eight __attribute__((vector_size(64)));
typedef double Four __attribute__((vector_size(32)));
constexpr std::size_t kLanes = NormalSums::kLanes;
template <class V>
constexpr std::size_t kWidth = sizeof(V) / sizeof(double);

// v from p, and the sign bits of v cleared (|v| lane by lane; a select would not vectorise on
// every road). By reference: a vector passed by value to a function compiled for no wide
// registers would change the calling convention.
template <class V>
[[gnu::always_inline]] inline void load(V& v, const double* p) {
    std::memcpy(&v, p, sizeof v);
}

template <class V>
[[gnu::always_inline]] inline void clearSign(V& v) {
    typedef std::uint64_t Words __attribute__((vector_size(sizeof(V))));
    Words w;
    std::memcpy(&w, &v, sizeof w);
    w &= 0x7fffffffffffffff;
    std::memcpy(&v, &w, sizeof v);
}

// Σ a·b_t over c points for t < T, each in eight lanes (lanes[8t + q] for points ≡ q mod 8): one
// load of a serves T sums.
template <class V, int T>
[[gnu::always_inline]] inline void tile(const double* a, const double* const* b, std::size_t c, double* lanes) {
    const std::size_t whole = c / kLanes * kLanes;
    for (std::size_t g = 0; g < kLanes; g += kWidth<V>) {
        V acc[T];
        for (int t = 0; t < T; ++t) load(acc[t], lanes + kLanes * t + g);
        for (std::size_t i = g; i < whole; i += kLanes) {
            V va;
            load(va, a + i);
            for (int t = 0; t < T; ++t) {
                V vb;
                load(vb, b[t] + i);
                acc[t] += va * vb;
            }
        }
        for (int t = 0; t < T; ++t) std::memcpy(lanes + kLanes * t + g, &acc[t], sizeof(V));
    }
    for (std::size_t i = whole; i < c; ++i)
        for (int t = 0; t < T; ++t) lanes[kLanes * t + i % kLanes] += a[i] * b[t][i];
}

// The sums of one block: Σr², then per k the row g_k, A_kk … A_k,n−1 (a = j_k, b = r, j_k, …).
template <class V>
[[gnu::always_inline]] inline void block(std::size_t n, const double* r, const double* j, std::size_t stride,
                                         std::size_t c, double* lanes) {
    const double* rr[1] = {r};
    tile<V, 1>(r, rr, c, lanes);
    lanes += kLanes;
    const double* b[4];
    for (std::size_t k = 0; k < n; ++k) {
        const double* a = j + k * stride;
        // The row's sums in tiles of four, then what is left.
        std::size_t e = 0;
        const std::size_t row = n - k + 1;  // g_k and A_kk … A_k,n−1
        const auto column = [&](std::size_t at) { return at == 0 ? r : j + (k + at - 1) * stride; };
        for (; e + 4 <= row; e += 4) {
            for (int t = 0; t < 4; ++t) b[t] = column(e + static_cast<std::size_t>(t));
            tile<V, 4>(a, b, c, lanes + kLanes * e);
        }
        switch (row - e) {
            case 3:
                for (int t = 0; t < 3; ++t) b[t] = column(e + static_cast<std::size_t>(t));
                tile<V, 3>(a, b, c, lanes + kLanes * e);
                break;
            case 2:
                for (int t = 0; t < 2; ++t) b[t] = column(e + static_cast<std::size_t>(t));
                tile<V, 2>(a, b, c, lanes + kLanes * e);
                break;
            case 1:
                b[0] = column(e);
                tile<V, 1>(a, b, c, lanes + kLanes * e);
                break;
            default:
                break;
        }
        lanes += kLanes * row;
    }
}

// The same sums for a few parameters, every one at once: each group of points is loaded once and
// serves every sum, and the sums' chains of additions run side by side rather than four at a
// time. Each lane still adds the same products in the same order as block's. The residuals are
// taken here, y − v, as the caller would have taken them.
template <class V, std::size_t N>
[[gnu::always_inline]] inline void blockAtOnce(const double* y, const double* v, const double* j, std::size_t stride,
                                               std::size_t c, double* lanes) {
    constexpr std::size_t kEntries = 1 + N + N * (N + 1) / 2;
    const std::size_t whole = c / kLanes * kLanes;
    for (std::size_t g = 0; g < kLanes; g += kWidth<V>) {
        V acc[kEntries];
        for (std::size_t e = 0; e < kEntries; ++e) load(acc[e], lanes + kLanes * e + g);
        for (std::size_t i = g; i < whole; i += kLanes) {
            V vy, vv;
            load(vy, y + i);
            load(vv, v + i);
            const V vr = vy - vv;
            V column[N];
            for (std::size_t k = 0; k < N; ++k) load(column[k], j + k * stride + i);
            std::size_t e = 0;
            acc[e++] += vr * vr;
            for (std::size_t k = 0; k < N; ++k) {
                acc[e++] += column[k] * vr;
                for (std::size_t l = k; l < N; ++l) acc[e++] += column[k] * column[l];
            }
        }
        for (std::size_t e = 0; e < kEntries; ++e) std::memcpy(lanes + kLanes * e + g, &acc[e], sizeof(V));
    }
    for (std::size_t i = whole; i < c; ++i) {
        const std::size_t q = i % kLanes;
        const double r = y[i] - v[i];
        std::size_t e = 0;
        lanes[kLanes * e++ + q] += r * r;
        for (std::size_t k = 0; k < N; ++k) {
            const double a = j[k * stride + i];
            lanes[kLanes * e++ + q] += a * r;
            for (std::size_t l = k; l < N; ++l) lanes[kLanes * e++ + q] += a * j[l * stride + i];
        }
    }
}

// Σ(y − v)² alone, in the lanes of the others.
template <class V>
[[gnu::always_inline]] inline void squares(const double* y, const double* v, std::size_t c, double* lanes) {
    const std::size_t whole = c / kLanes * kLanes;
    for (std::size_t g = 0; g < kLanes; g += kWidth<V>) {
        V acc;
        load(acc, lanes + g);
        for (std::size_t i = g; i < whole; i += kLanes) {
            V vy, vv;
            load(vy, y + i);
            load(vv, v + i);
            const V vr = vy - vv;
            acc += vr * vr;
        }
        std::memcpy(lanes + g, &acc, sizeof acc);
    }
    for (std::size_t i = whole; i < c; ++i) {
        const double r = y[i] - v[i];
        lanes[i % kLanes] += r * r;
    }
}

// Σ|y − v|·|v| in eight lanes.
template <class V>
[[gnu::always_inline]] inline void rounding(const double* y, const double* v, std::size_t c, double* lanes) {
    const std::size_t whole = c / kLanes * kLanes;
    for (std::size_t g = 0; g < kLanes; g += kWidth<V>) {
        V acc;
        load(acc, lanes + g);
        for (std::size_t i = g; i < whole; i += kLanes) {
            V vy, vv;
            load(vy, y + i);
            load(vv, v + i);
            V vr = vy - vv;
            clearSign(vr);
            clearSign(vv);
            acc += vr * vv;
        }
        std::memcpy(lanes + g, &acc, sizeof acc);
    }
    for (std::size_t i = whole; i < c; ++i) lanes[i % kLanes] += std::fabs(y[i] - v[i]) * std::fabs(v[i]);
}

// With more than five parameters the residuals are taken into `r` (c entries of scratch) first.
template <class V>
[[gnu::always_inline]] inline void anyBlock(std::size_t n, const double* y, const double* v, const double* j,
                                            std::size_t stride, std::size_t c, double* r, double* lanes) {
    switch (n) {
        case 1:
            return blockAtOnce<V, 1>(y, v, j, stride, c, lanes);
        case 2:
            return blockAtOnce<V, 2>(y, v, j, stride, c, lanes);
        case 3:
            return blockAtOnce<V, 3>(y, v, j, stride, c, lanes);
        case 4:
            return blockAtOnce<V, 4>(y, v, j, stride, c, lanes);
        case 5:
            return blockAtOnce<V, 5>(y, v, j, stride, c, lanes);
        default:
            for (std::size_t i = 0; i < c; ++i) r[i] = y[i] - v[i];
            return block<V>(n, r, j, stride, c, lanes);
    }
}

// Jᵀr alone: Σ j_k·r in the lanes of each row's first sum, the others left as they are. `r`: c
// entries of scratch for the residuals.
template <class V>
[[gnu::always_inline]] inline void gradientOnly(std::size_t n, const double* y, const double* v, const double* j,
                                                std::size_t stride, std::size_t c, double* r, double* lanes) {
    for (std::size_t i = 0; i < c; ++i) r[i] = y[i] - v[i];
    const double* rr[1] = {r};
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t row = 1 + k * (n + 1) - k * (k - 1) / 2;
        tile<V, 1>(j + k * stride, rr, c, lanes + kLanes * row);
    }
}

void gradientPlain(std::size_t n, const double* y, const double* v, const double* j, std::size_t stride,
                   std::size_t c, double* r, double* lanes) {
    gradientOnly<Four>(n, y, v, j, stride, c, r, lanes);
}

[[gnu::target("avx2")]] void gradientWide(std::size_t n, const double* y, const double* v, const double* j,
                                          std::size_t stride, std::size_t c, double* r, double* lanes) {
    gradientOnly<Four>(n, y, v, j, stride, c, r, lanes);
}

#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f,avx512vl")]] void gradientWidest(std::size_t n, const double* y, const double* v,
                                                        const double* j, std::size_t stride, std::size_t c, double* r,
                                                        double* lanes) {
    gradientOnly<Eight>(n, y, v, j, stride, c, r, lanes);
}
#pragma GCC pop_options

void blockPlain(std::size_t n, const double* y, const double* v, const double* j, std::size_t stride, std::size_t c,
                double* r, double* lanes) {
    anyBlock<Four>(n, y, v, j, stride, c, r, lanes);
}

[[gnu::target("avx2")]] void blockWide(std::size_t n, const double* y, const double* v, const double* j,
                                       std::size_t stride, std::size_t c, double* r, double* lanes) {
    anyBlock<Four>(n, y, v, j, stride, c, r, lanes);
}

// Thirty-two registers hold every sum of up to five parameters. AVX-512 brings fused multiply-adds:
// contraction is kept off, so that the sums are those of the other roads bit for bit.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f,avx512vl")]] void blockWidest(std::size_t n, const double* y, const double* v, const double* j,
                                                     std::size_t stride, std::size_t c, double* r, double* lanes) {
    anyBlock<Eight>(n, y, v, j, stride, c, r, lanes);
}
#pragma GCC pop_options

void squaresPlain(const double* y, const double* v, std::size_t c, double* lanes) {
    squares<Four>(y, v, c, lanes);
}

[[gnu::target("avx2")]] void squaresWide(const double* y, const double* v, std::size_t c, double* lanes) {
    squares<Four>(y, v, c, lanes);
}

#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f,avx512vl")]] void squaresWidest(const double* y, const double* v, std::size_t c, double* lanes) {
    squares<Eight>(y, v, c, lanes);
}

[[gnu::target("avx512f,avx512vl")]] void roundingWidest(const double* y, const double* v, std::size_t c,
                                                        double* lanes) {
    rounding<Eight>(y, v, c, lanes);
}
#pragma GCC pop_options

void roundingPlain(const double* y, const double* v, std::size_t c, double* lanes) {
    rounding<Four>(y, v, c, lanes);
}

[[gnu::target("avx2")]] void roundingWide(const double* y, const double* v, std::size_t c, double* lanes) {
    rounding<Four>(y, v, c, lanes);
}

bool wide() {
    return vectorLanes() >= 4;
}

bool widest() {
    return vectorLanes() == 8;
}

}  // namespace

void NormalSums::add(const double* y, const double* v, const double* j, std::size_t stride, std::size_t c) {
    // The lanes hold Σr², then for each k the sums g_k, A_kk … A_k,n−1: the order of count().
    if (n_ > 5 || n_ == 0) residuals_.resize(std::max(residuals_.size(), c));
    if (widest())
        blockWidest(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
    else if (wide())
        blockWide(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
    else
        blockPlain(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
}

void NormalSums::addGradient(const double* y, const double* v, const double* j, std::size_t stride, std::size_t c) {
    residuals_.resize(std::max(residuals_.size(), c));
    if (widest())
        gradientWidest(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
    else if (wide())
        gradientWide(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
    else
        gradientPlain(n_, y, v, j, stride, c, residuals_.data(), lanes_.data());
}

void NormalSums::addSquares(const double* y, const double* v, std::size_t c) {
    if (widest())
        squaresWidest(y, v, c, lanes_.data());
    else if (wide())
        squaresWide(y, v, c, lanes_.data());
    else
        squaresPlain(y, v, c, lanes_.data());
}

void NormalSums::addRounding(const double* y, const double* v, std::size_t c) {
    if (widest())
        roundingWidest(y, v, c, roundingLanes_);
    else if (wide())
        roundingWide(y, v, c, roundingLanes_);
    else
        roundingPlain(y, v, c, roundingLanes_);
}

void NormalSums::finish(double* out, double* rounding) {
    const std::size_t entries = count(n_);
    const auto total = [](const double* l) { return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7])); };
    for (std::size_t e = 0; e < entries; ++e) out[e] = total(lanes_.data() + kLanes * e);
    std::fill(lanes_.begin(), lanes_.end(), 0.0);
    if (rounding) *rounding = total(roundingLanes_);
    std::fill(std::begin(roundingLanes_), std::end(roundingLanes_), 0.0);
}

}  // namespace lumetrax::Fitter::minimiser

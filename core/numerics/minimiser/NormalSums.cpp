// The lane sums of a pass. The products and sums of each lane are the same plain multiplications
// and additions on every processor (no fused multiply-add), so the wide road taken where the
// processor has AVX2 gives the bits of the narrow one.
#include "core/numerics/minimiser/NormalSums.hpp"

#include <algorithm>
#include <cstring>

#include "core/numerics/VectorLanes.hpp"

namespace lumetrax::Fitter::minimiser {

namespace {

// Four doubles side by side: one register where the processor has AVX2, two otherwise.
typedef double Lanes __attribute__((vector_size(32)));

// Σ a·b_t over c points for t < T, each in four lanes (lanes[4t + q] for points ≡ q mod 4): one
// load of a serves T sums.
template <int T>
[[gnu::always_inline]] inline void tile(const double* a, const double* const* b, std::size_t c, double* lanes) {
    Lanes acc[T];
    for (int t = 0; t < T; ++t) std::memcpy(&acc[t], lanes + 4 * t, sizeof(Lanes));
    std::size_t i = 0;
    for (; i + 4 <= c; i += 4) {
        Lanes va;
        std::memcpy(&va, a + i, sizeof va);
        for (int t = 0; t < T; ++t) {
            Lanes vb;
            std::memcpy(&vb, b[t] + i, sizeof vb);
            acc[t] += va * vb;
        }
    }
    for (int t = 0; t < T; ++t) std::memcpy(lanes + 4 * t, &acc[t], sizeof(Lanes));
    for (; i < c; ++i)
        for (int t = 0; t < T; ++t) lanes[4 * t + i % 4] += a[i] * b[t][i];
}

// The sums of one block: Σr², then per k the row g_k, A_kk … A_k,n−1 (a = j_k, b = r, j_k, …).
[[gnu::always_inline]] inline void block(std::size_t n, const double* r, const double* j, std::size_t stride,
                                         std::size_t c, double* lanes) {
    const double* rr[1] = {r};
    tile<1>(r, rr, c, lanes);
    lanes += 4;
    const double* b[4];
    for (std::size_t k = 0; k < n; ++k) {
        const double* a = j + k * stride;
        // The row's sums in tiles of four, then what is left.
        std::size_t e = 0;
        const std::size_t row = n - k + 1;  // g_k and A_kk … A_k,n−1
        const auto column = [&](std::size_t at) { return at == 0 ? r : j + (k + at - 1) * stride; };
        for (; e + 4 <= row; e += 4) {
            for (int t = 0; t < 4; ++t) b[t] = column(e + static_cast<std::size_t>(t));
            tile<4>(a, b, c, lanes + 4 * e);
        }
        switch (row - e) {
            case 3:
                for (int t = 0; t < 3; ++t) b[t] = column(e + static_cast<std::size_t>(t));
                tile<3>(a, b, c, lanes + 4 * e);
                break;
            case 2:
                for (int t = 0; t < 2; ++t) b[t] = column(e + static_cast<std::size_t>(t));
                tile<2>(a, b, c, lanes + 4 * e);
                break;
            case 1:
                b[0] = column(e);
                tile<1>(a, b, c, lanes + 4 * e);
                break;
            default:
                break;
        }
        lanes += 4 * row;
    }
}

// The same sums for a few parameters, every one at once: each group of four points is loaded once
// and serves every sum, and the sums' chains of additions run side by side rather than four at a
// time. Each lane still adds the same products in the same order as block's.
template <std::size_t N>
[[gnu::always_inline]] inline void blockAtOnce(const double* r, const double* j, std::size_t stride, std::size_t c,
                                               double* lanes) {
    constexpr std::size_t kEntries = 1 + N + N * (N + 1) / 2;
    Lanes acc[kEntries];
    for (std::size_t e = 0; e < kEntries; ++e) std::memcpy(&acc[e], lanes + 4 * e, sizeof(Lanes));
    std::size_t i = 0;
    for (; i + 4 <= c; i += 4) {
        Lanes vr, v[N];
        std::memcpy(&vr, r + i, sizeof vr);
        for (std::size_t k = 0; k < N; ++k) std::memcpy(&v[k], j + k * stride + i, sizeof(Lanes));
        std::size_t e = 0;
        acc[e++] += vr * vr;
        for (std::size_t k = 0; k < N; ++k) {
            acc[e++] += v[k] * vr;
            for (std::size_t l = k; l < N; ++l) acc[e++] += v[k] * v[l];
        }
    }
    for (std::size_t e = 0; e < kEntries; ++e) std::memcpy(lanes + 4 * e, &acc[e], sizeof(Lanes));
    for (; i < c; ++i) {
        const std::size_t q = i % 4;
        std::size_t e = 0;
        lanes[4 * e++ + q] += r[i] * r[i];
        for (std::size_t k = 0; k < N; ++k) {
            const double a = j[k * stride + i];
            lanes[4 * e++ + q] += a * r[i];
            for (std::size_t l = k; l < N; ++l) lanes[4 * e++ + q] += a * j[l * stride + i];
        }
    }
}

[[gnu::always_inline]] inline void anyBlock(std::size_t n, const double* r, const double* j, std::size_t stride,
                                            std::size_t c, double* lanes) {
    switch (n) {
        case 1:
            return blockAtOnce<1>(r, j, stride, c, lanes);
        case 2:
            return blockAtOnce<2>(r, j, stride, c, lanes);
        case 3:
            return blockAtOnce<3>(r, j, stride, c, lanes);
        case 4:
            return blockAtOnce<4>(r, j, stride, c, lanes);
        case 5:
            return blockAtOnce<5>(r, j, stride, c, lanes);
        default:
            return block(n, r, j, stride, c, lanes);
    }
}

void blockPlain(std::size_t n, const double* r, const double* j, std::size_t stride, std::size_t c, double* lanes) {
    anyBlock(n, r, j, stride, c, lanes);
}

[[gnu::target("avx2")]] void blockWide(std::size_t n, const double* r, const double* j, std::size_t stride,
                                       std::size_t c, double* lanes) {
    anyBlock(n, r, j, stride, c, lanes);
}

// Thirty-two registers hold every sum of up to five parameters. AVX-512 brings fused multiply-adds:
// contraction is kept off, so that the sums are those of the other roads bit for bit.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f,avx512vl")]] void blockWidest(std::size_t n, const double* r, const double* j,
                                                     std::size_t stride, std::size_t c, double* lanes) {
    anyBlock(n, r, j, stride, c, lanes);
}
#pragma GCC pop_options

void dotPlain(const double* a, const double* b, std::size_t c, double* lanes) {
    tile<1>(a, &b, c, lanes);
}

[[gnu::target("avx2")]] void dotWide(const double* a, const double* b, std::size_t c, double* lanes) {
    tile<1>(a, &b, c, lanes);
}

bool wide() {
    return vectorLanes() >= 4;
}

bool widest() {
    return vectorLanes() == 8;
}

}  // namespace

void NormalSums::add(const double* r, const double* j, std::size_t stride, std::size_t c) {
    // The lanes hold Σr², then for each k the sums g_k, A_kk … A_k,n−1: the order of count().
    if (widest())
        blockWidest(n_, r, j, stride, c, lanes_.data());
    else if (wide())
        blockWide(n_, r, j, stride, c, lanes_.data());
    else
        blockPlain(n_, r, j, stride, c, lanes_.data());
}

void NormalSums::dot(const double* a, const double* b, std::size_t c, double* lanes) {
    if (wide())
        dotWide(a, b, c, lanes);
    else
        dotPlain(a, b, c, lanes);
}

void NormalSums::finish(double* out) {
    const std::size_t entries = count(n_);
    for (std::size_t e = 0; e < entries; ++e) {
        const double* l = lanes_.data() + 4 * e;
        out[e] = (l[0] + l[1]) + (l[2] + l[3]);
    }
    std::fill(lanes_.begin(), lanes_.end(), 0.0);
}

}  // namespace lumetrax::Fitter::minimiser

// The lane sums of a pass. The products and sums of each lane are the same plain multiplications
// and additions on every processor (no fused multiply-add), so the wide road taken where the
// processor has AVX2 gives the bits of the narrow one.
#include "core/numerics/minimiser/NormalSums.hpp"

#include <algorithm>
#include <cstring>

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

void blockPlain(std::size_t n, const double* r, const double* j, std::size_t stride, std::size_t c, double* lanes) {
    block(n, r, j, stride, c, lanes);
}

[[gnu::target("avx2")]] void blockWide(std::size_t n, const double* r, const double* j, std::size_t stride,
                                       std::size_t c, double* lanes) {
    block(n, r, j, stride, c, lanes);
}

void dotPlain(const double* a, const double* b, std::size_t c, double* lanes) {
    tile<1>(a, &b, c, lanes);
}

[[gnu::target("avx2")]] void dotWide(const double* a, const double* b, std::size_t c, double* lanes) {
    tile<1>(a, &b, c, lanes);
}

bool wide() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

}  // namespace

void NormalSums::add(const double* r, const double* j, std::size_t stride, std::size_t c) {
    // The lanes hold Σr², then for each k the sums g_k, A_kk … A_k,n−1: the order of count().
    if (wide())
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

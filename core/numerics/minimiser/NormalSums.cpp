// The lane sums of a pass. The products and sums of each lane are the same plain multiplications
// and additions on every processor (no fused multiply-add), so the wide road taken where the
// processor has AVX2 gives the bits of the narrow one.
#include "core/numerics/minimiser/NormalSums.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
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
// time. Each lane still adds the same products in the same order as block's. The residuals are
// taken here, y − v, as the caller would have taken them.
template <std::size_t N>
[[gnu::always_inline]] inline void blockAtOnce(const double* y, const double* v, const double* j, std::size_t stride,
                                               std::size_t c, double* lanes) {
    constexpr std::size_t kEntries = 1 + N + N * (N + 1) / 2;
    Lanes acc[kEntries];
    for (std::size_t e = 0; e < kEntries; ++e) std::memcpy(&acc[e], lanes + 4 * e, sizeof(Lanes));
    std::size_t i = 0;
    for (; i + 4 <= c; i += 4) {
        Lanes vy, vv, column[N];
        std::memcpy(&vy, y + i, sizeof vy);
        std::memcpy(&vv, v + i, sizeof vv);
        const Lanes vr = vy - vv;
        for (std::size_t k = 0; k < N; ++k) std::memcpy(&column[k], j + k * stride + i, sizeof(Lanes));
        std::size_t e = 0;
        acc[e++] += vr * vr;
        for (std::size_t k = 0; k < N; ++k) {
            acc[e++] += column[k] * vr;
            for (std::size_t l = k; l < N; ++l) acc[e++] += column[k] * column[l];
        }
    }
    for (std::size_t e = 0; e < kEntries; ++e) std::memcpy(lanes + 4 * e, &acc[e], sizeof(Lanes));
    for (; i < c; ++i) {
        const std::size_t q = i % 4;
        const double r = y[i] - v[i];
        std::size_t e = 0;
        lanes[4 * e++ + q] += r * r;
        for (std::size_t k = 0; k < N; ++k) {
            const double a = j[k * stride + i];
            lanes[4 * e++ + q] += a * r;
            for (std::size_t l = k; l < N; ++l) lanes[4 * e++ + q] += a * j[l * stride + i];
        }
    }
}

// Σ(y − v)² alone, in the lanes of the others.
[[gnu::always_inline]] inline void squares(const double* y, const double* v, std::size_t c, double* lanes) {
    Lanes acc;
    std::memcpy(&acc, lanes, sizeof acc);
    std::size_t i = 0;
    for (; i + 4 <= c; i += 4) {
        Lanes vy, vv;
        std::memcpy(&vy, y + i, sizeof vy);
        std::memcpy(&vv, v + i, sizeof vv);
        const Lanes vr = vy - vv;
        acc += vr * vr;
    }
    std::memcpy(lanes, &acc, sizeof acc);
    for (; i < c; ++i) {
        const double r = y[i] - v[i];
        lanes[i % 4] += r * r;
    }
}

// Σ|y − v|·|v| in four lanes.
[[gnu::always_inline]] inline void rounding(const double* y, const double* v, std::size_t c, double* lanes) {
    Lanes acc;
    std::memcpy(&acc, lanes, sizeof acc);
    std::size_t i = 0;
    for (; i + 4 <= c; i += 4) {
        Lanes vy, vv;
        std::memcpy(&vy, y + i, sizeof vy);
        std::memcpy(&vv, v + i, sizeof vv);
        const Lanes vr = vy - vv;
        acc += (vr < 0 ? -vr : vr) * (vv < 0 ? -vv : vv);
    }
    std::memcpy(lanes, &acc, sizeof acc);
    for (; i < c; ++i) lanes[i % 4] += std::fabs(y[i] - v[i]) * std::fabs(v[i]);
}

// With more than five parameters the residuals are taken into `r` (c entries of scratch) first.
[[gnu::always_inline]] inline void anyBlock(std::size_t n, const double* y, const double* v, const double* j,
                                            std::size_t stride, std::size_t c, double* r, double* lanes) {
    switch (n) {
        case 1:
            return blockAtOnce<1>(y, v, j, stride, c, lanes);
        case 2:
            return blockAtOnce<2>(y, v, j, stride, c, lanes);
        case 3:
            return blockAtOnce<3>(y, v, j, stride, c, lanes);
        case 4:
            return blockAtOnce<4>(y, v, j, stride, c, lanes);
        case 5:
            return blockAtOnce<5>(y, v, j, stride, c, lanes);
        default:
            for (std::size_t i = 0; i < c; ++i) r[i] = y[i] - v[i];
            return block(n, r, j, stride, c, lanes);
    }
}

void blockPlain(std::size_t n, const double* y, const double* v, const double* j, std::size_t stride, std::size_t c,
                double* r, double* lanes) {
    anyBlock(n, y, v, j, stride, c, r, lanes);
}

[[gnu::target("avx2")]] void blockWide(std::size_t n, const double* y, const double* v, const double* j,
                                       std::size_t stride, std::size_t c, double* r, double* lanes) {
    anyBlock(n, y, v, j, stride, c, r, lanes);
}

// Thirty-two registers hold every sum of up to five parameters. AVX-512 brings fused multiply-adds:
// contraction is kept off, so that the sums are those of the other roads bit for bit.
#pragma GCC push_options
#pragma GCC optimize("fp-contract=off")
[[gnu::target("avx512f,avx512vl")]] void blockWidest(std::size_t n, const double* y, const double* v, const double* j,
                                                     std::size_t stride, std::size_t c, double* r, double* lanes) {
    anyBlock(n, y, v, j, stride, c, r, lanes);
}
#pragma GCC pop_options

void squaresPlain(const double* y, const double* v, std::size_t c, double* lanes) {
    squares(y, v, c, lanes);
}

[[gnu::target("avx2")]] void squaresWide(const double* y, const double* v, std::size_t c, double* lanes) {
    squares(y, v, c, lanes);
}

void roundingPlain(const double* y, const double* v, std::size_t c, double* lanes) {
    rounding(y, v, c, lanes);
}

[[gnu::target("avx2")]] void roundingWide(const double* y, const double* v, std::size_t c, double* lanes) {
    rounding(y, v, c, lanes);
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

void NormalSums::addSquares(const double* y, const double* v, std::size_t c) {
    if (wide())
        squaresWide(y, v, c, lanes_.data());
    else
        squaresPlain(y, v, c, lanes_.data());
}

void NormalSums::addRounding(const double* y, const double* v, std::size_t c) {
    if (wide())
        roundingWide(y, v, c, roundingLanes_);
    else
        roundingPlain(y, v, c, roundingLanes_);
}

void NormalSums::finish(double* out, double* rounding) {
    const std::size_t entries = count(n_);
    for (std::size_t e = 0; e < entries; ++e) {
        const double* l = lanes_.data() + 4 * e;
        out[e] = (l[0] + l[1]) + (l[2] + l[3]);
    }
    std::fill(lanes_.begin(), lanes_.end(), 0.0);
    if (rounding) *rounding = (roundingLanes_[0] + roundingLanes_[1]) + (roundingLanes_[2] + roundingLanes_[3]);
    std::fill(std::begin(roundingLanes_), std::end(roundingLanes_), 0.0);
}

}  // namespace lumetrax::Fitter::minimiser

// The sums of a pass over the data (Σr², Jᵀr and the upper triangle of JᵀJ) gathered block by
// block while the block's values and partials are still in the cache, in one fixed order: each sum
// in eight lanes by the point's place in its piece modulo 8, the lanes added as
// ((0 + 1) + (2 + 3)) + ((4 + 5) + (6 + 7)) at the end of the piece, then the pieces in order. The order depends only on the number of points,
// never on the blocks or the threads, so every thread count gives the same bits.
#pragma once

#include <cstddef>
#include <vector>

namespace lumetrax::Fitter::minimiser {

class NormalSums {
public:
    // n parameters: 1 + n + n(n + 1)/2 sums: Σr², then per k the row g_k, A_kk, A_k,k+1 … A_k,n−1.
    explicit NormalSums(std::size_t n) : n_(n), lanes_(kLanes * count(n), 0.0) {}

    // The lanes of each sum.
    static constexpr std::size_t kLanes = 8;

    static std::size_t count(std::size_t n) { return 1 + n + n * (n + 1) / 2; }

    // One block of c points of the piece: the residuals y − v, j the partials (column k at
    // j + k·stride). Every block but a piece's last has a multiple of eight points.
    void add(const double* y, const double* v, const double* j, std::size_t stride, std::size_t c);

    // Of add's sums only Jᵀr (the first of each row), the same bits as add gives it; the others stay.
    void addGradient(const double* y, const double* v, const double* j, std::size_t stride, std::size_t c);

    // Σ(y − v)² alone, for a pass without partials.
    void addSquares(const double* y, const double* v, std::size_t c);

    // Σ|y − v|·|v| alone, the sum by which rounding the values moves Σr² (a unit in the last place
    // of each value moves it by twice that many units of 1), in lanes of its own.
    void addRounding(const double* y, const double* v, std::size_t c);

    // The lanes themselves (8·count(n) doubles, sum e at 8e … 8e + 7) and those of addRounding, for a
    // model that adds a run's products in this order itself (RunModel::fusedSums).
    double* lanes() { return lanes_.data(); }
    double* roundingLanes() { return roundingLanes_; }

    // The piece's sums into `out` (count(n) entries) and, where given, that of addRounding into
    // `rounding`; the lanes cleared for the next piece.
    void finish(double* out, double* rounding = nullptr);

private:
    std::size_t n_;
    std::vector<double> lanes_;
    double roundingLanes_[kLanes] = {};
    std::vector<double> residuals_;  // a block's, with more than five parameters
};

}  // namespace lumetrax::Fitter::minimiser

// Moments: the count, mean and central sums of powers of a sample, formed so that values with a
// large common part (wavelengths, time stamps, masses near 10^12) lose no more digits than their
// own rounding. The mean is kept as a double near it plus the mean of the deviations from that
// double, so that two means can be subtracted before either is rounded; the central sums are taken
// about the exact mean. Also the blocked pairwise summation that every statistics sum goes through.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace lumetrax {

struct Moments {
    double count = 0;
    double shift = 0;         // a double near the mean, see nearMean (0 when empty)
    double deviationSum = 0;  // Σ(x − shift)
    double squares = 0;       // Σ(x − mean)², never negative, exactly 0 when all values are equal
    double cubes = 0;         // Σ(x − mean)³, only with `withShape`
    double fourthPowers = 0;  // Σ(x − mean)⁴, only with `withShape`

    // Two passes over finite values: one for the shift, one for the sums about it.
    static Moments of(std::span<const double> values, bool withShape = false);
    // The moments of all the parts' values together (squares only, not the shape): their squares
    // plus those of the parts' means about the common mean, each distance formed without rounding
    // either mean first.
    static Moments pooled(std::span<const Moments> parts);
    // The shift that `of` takes, from one pass over values (not empty): a double within 2^-30 of
    // their mean distance from the mean, equal to them when they are all equal.
    static double nearMean(std::span<const double> values);

    // NaN when empty.
    double mean() const;
    // mean − shift.
    double rest() const;
    // The sum of the values: count × shift plus the deviations, added in one rounding.
    double sum() const;
    // squares/(count − 1); NaN for fewer than two values.
    double variance() const;
    // mean − value and mean − other.mean, with the large parts subtracted first.
    double meanMinus(double value) const;
    double meanMinus(const Moments& other) const;

    // Σ terms(i) for i < n, K sums at once (terms(i) gives a std::array<double, K>). Blocks of 256
    // terms are summed in four interleaved lanes, which the processor overlaps, and the block
    // totals are combined pairwise as in a binary counter: the rounding error grows with
    // 64 + log₂(n/256) rather than with n, and the loop runs at the speed of memory.
    template <std::size_t K, class Terms>
    static std::array<double, K> pairwiseSums(std::size_t n, const Terms& terms);
};

template <std::size_t K, class Terms>
std::array<double, K> Moments::pairwiseSums(std::size_t n, const Terms& terms) {
    using Sums = std::array<double, K>;
    // Spelled out over constant indices, so that the lanes live in registers.
    const auto add = [](Sums& to, const Sums& t) {
        [&]<std::size_t... k>(std::index_sequence<k...>) {
            ((to[k] += t[k]), ...);
        }
        (std::make_index_sequence<K>{});
    };
    constexpr std::size_t block = 256;
    Sums levels[64];
    std::uint64_t occupied = 0;
    for (std::size_t start = 0; start < n; start += block) {
        const std::size_t end = n - start < block ? n : start + block;
        Sums a{}, b{}, c{}, d{};
        std::size_t i = start;
        for (; i + 4 <= end; i += 4) {
            add(a, terms(i));
            add(b, terms(i + 1));
            add(c, terms(i + 2));
            add(d, terms(i + 3));
        }
        for (; i < end; ++i) add(a, terms(i));
        add(a, b);
        add(c, d);
        add(a, c);
        int level = 0;
        for (; occupied >> level & 1; ++level) {
            add(a, levels[level]);
            occupied &= ~(std::uint64_t{1} << level);
        }
        levels[level] = a;
        occupied |= std::uint64_t{1} << level;
    }
    Sums result{};
    for (int level = 0; level < 64; ++level)
        if (occupied >> level & 1) add(result, levels[level]);
    return result;
}

}  // namespace lumetrax

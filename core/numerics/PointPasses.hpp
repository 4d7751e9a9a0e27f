// Passes over many points that the fits make besides their model's: sums in four lanes by the
// point's place modulo 4, the lanes added as (0 + 1) + (2 + 3), an order fixed by the points alone;
// tests for non-finite values and falling abscissae; the extremes. The tests are written in
// vectors of two doubles with arithmetic and selections of doubles alone, which every x86-64
// processor does two at a time: point by point, or with flags of comparisons, GCC leaves them
// scalar. A running sum in one chain waits for each addition before the next (four cycles a
// point), which made the fits' serial passes over 10^6 points cost as much as their model passes.
#pragma once

#include <cstddef>
#include <cstring>

namespace lumetrax::PointPasses {

namespace lanes {
typedef double Doubles __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Doubles load(const double* at) {
    Doubles v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

[[gnu::always_inline]] inline Doubles least(Doubles a, Doubles b) {
    return a < b ? a : b;
}
}  // namespace lanes

// Σ term(i) for i < count.
template <class Term>
[[gnu::always_inline]] inline double sum(std::size_t count, const Term& term) {
    double lanes[4] = {};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t q = 0; q < 4; ++q) lanes[q] += term(i + q);
    for (; i < count; ++i) lanes[i % 4] += term(i);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Whether every x[i] and y[i], i < count, is finite: the sum of their products with 0 is 0, where
// an infinity or a NaN makes it NaN.
inline bool allFinite(const double* x, const double* y, std::size_t count) {
    lanes::Doubles zero = {};
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) zero += lanes::load(x + i) * 0.0 + lanes::load(y + i) * 0.0;
    double tail = zero[0] + zero[1];
    for (; i < count; ++i) tail += x[i] * 0.0 + y[i] * 0.0;
    return tail == 0;
}

// Whether x[i] ≥ x[i − 1] for 0 < i < count, the x finite: the least difference is not below 0.
inline bool nonDecreasing(const double* x, std::size_t count) {
    lanes::Doubles rise = {};
    std::size_t i = 1;
    for (; i + 2 <= count; i += 2) rise = lanes::least(lanes::load(x + i) - lanes::load(x + i - 1), rise);
    double least = rise[0] < rise[1] ? rise[0] : rise[1];
    for (; i < count; ++i) least = x[i] - x[i - 1] < least ? x[i] - x[i - 1] : least;
    return !(least < 0);
}

// The first i < count with v[i] == value, the v and the value finite; count where there is none. A
// block holds a candidate where the least square of v − value is 0 (an exact equality, or a
// difference whose square underflows), which the points of that block are then compared for.
inline std::size_t firstEqual(const double* v, std::size_t count, double value) {
    constexpr std::size_t kBlock = 1024;
    const lanes::Doubles wanted = {value, value};
    for (std::size_t at = 0; at < count; at += kBlock) {
        const std::size_t end = at + kBlock < count ? at + kBlock : count;
        lanes::Doubles square = {1, 1};
        std::size_t i = at;
        for (; i + 2 <= end; i += 2) {
            const lanes::Doubles d = lanes::load(v + i) - wanted;
            square = lanes::least(d * d, square);
        }
        bool candidate = square[0] == 0 || square[1] == 0;
        for (; i < end; ++i) candidate = candidate || v[i] == value;
        if (!candidate) continue;
        for (std::size_t j = at; j < end; ++j)
            if (v[j] == value) return j;
    }
    return count;
}

// The least and the largest of v[i], i < count (count > 0): what comparing each with the extremes
// so far finds, but for the sign of a zero, which the order of comparisons decides (callers that
// care look at a zero again). False, and the extremes unset, where a value is not finite.
inline bool extremes(const double* v, std::size_t count, double& least, double& most) {
    lanes::Doubles low = {v[0], v[0]}, high = low, low2 = low, high2 = low, zero = {};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const lanes::Doubles a = lanes::load(v + i), b = lanes::load(v + i + 2);
        low = lanes::least(a, low);
        high = a > high ? a : high;
        low2 = lanes::least(b, low2);
        high2 = b > high2 ? b : high2;
        zero += a * 0.0 + b * 0.0;
    }
    double tail = zero[0] + zero[1];
    least = v[0];
    most = v[0];
    for (const double l : {low[0], low[1], low2[0], low2[1]}) least = l < least ? l : least;
    for (const double h : {high[0], high[1], high2[0], high2[1]}) most = h > most ? h : most;
    for (; i < count; ++i) {
        least = v[i] < least ? v[i] : least;
        most = v[i] > most ? v[i] : most;
        tail += v[i] * 0.0;
    }
    return tail == 0 && v[0] * 0.0 == 0;
}

// The largest |v[i]|, i < count, NaN passed over; 0 for none.
inline double largestMagnitude(const double* v, std::size_t count) {
    lanes::Doubles most = {}, most2 = {};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        lanes::Doubles a = lanes::load(v + i), b = lanes::load(v + i + 2);
        a = a < 0 ? -a : a;
        b = b < 0 ? -b : b;
        most = a > most ? a : most;
        most2 = b > most2 ? b : most2;
    }
    double largest = 0;
    for (const double m : {most[0], most[1], most2[0], most2[1]}) largest = m > largest ? m : largest;
    for (; i < count; ++i) {
        const double a = v[i] < 0 ? -v[i] : v[i];
        largest = a > largest ? a : largest;
    }
    return largest;
}

}  // namespace lumetrax::PointPasses

// A reference derivative for checking exact ones: central differences at shrinking steps,
// extrapolated to step 0 in h² by Neville's tableau (Ridders 1982; Numerical Recipes §5.7), with
// the differences and the tableau in long double. The function itself is evaluated in double.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumetrax::testsupport {

struct RiddersEstimate {
    long double value = 0;
    long double error = 0;  // the tableau's own estimate of its error
};

// df/dp at p, starting from the step h (a few per cent of the scale on which f changes).
inline RiddersEstimate riddersDerivative(const std::function<double(double)>& f, double p, double h) {
    constexpr int kSteps = 12;
    constexpr long double kShrink = 1.4L;
    long double table[kSteps][kSteps];
    RiddersEstimate best{0, HUGE_VALL};
    long double step = h;
    for (int i = 0; i < kSteps; ++i, step /= kShrink) {
        const double up = p + static_cast<double>(step), down = p - static_cast<double>(step);
        // The step actually taken: p ± step rounded to doubles.
        const long double taken = static_cast<long double>(up) - static_cast<long double>(down);
        table[0][i] = (static_cast<long double>(f(up)) - static_cast<long double>(f(down))) / taken;
        long double factor = kShrink * kShrink;
        for (int j = 1; j <= i; ++j) {
            table[j][i] = (table[j - 1][i] * factor - table[j - 1][i - 1]) / (factor - 1);
            factor *= kShrink * kShrink;
            const long double error =
                std::max(std::fabs(table[j][i] - table[j - 1][i]), std::fabs(table[j][i] - table[j - 1][i - 1]));
            if (error <= best.error) best = {table[j][i], error};
        }
        // Higher orders no longer help once rounding takes over.
        if (i > 0 && std::fabs(table[i][i] - table[i - 1][i - 1]) >= 2 * best.error) break;
    }
    return best;
}

}  // namespace lumetrax::testsupport

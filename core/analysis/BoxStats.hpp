// The summary a box plot draws for one group of numbers: quartiles, mean, whisker ends by the
// 1.5 × IQR rule and the points beyond them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace lumetrax {

struct BoxStats {
    double q1 = 0;
    double median = 0;
    double q3 = 0;
    double mean = 0;
    double whiskerLow = 0;         // smallest value not below the lower fence
    double whiskerHigh = 0;        // largest value not above the upper fence
    std::vector<double> outliers;  // outside the fences, ascending
    std::int64_t n = 0;            // finite values summarised

    // No value when the list holds no finite number.
    static std::optional<BoxStats> make(std::span<const double> values);

    friend bool operator==(const BoxStats&, const BoxStats&) = default;
};

}  // namespace lumetrax

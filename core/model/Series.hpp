// Series: the points one plot or analysis reads from a worksheet (x, y, optional error
// magnitudes, optional category texts, and the source row of each point). Made only by
// Project::series, never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumetrax {

struct Series {
    // Entry k of every list belongs to point k; points come in increasing row order.
    std::vector<double> x;                               // finite
    std::vector<double> y;                               // finite
    std::optional<std::vector<double>> error;            // finite, 0 or more; present when the column exists
    std::optional<std::vector<double>> xError;           // finite, 0 or more; present when the column exists
    std::optional<std::vector<std::string>> categories;  // present when X is a text column
    std::vector<std::int64_t> rows;                      // 0-based worksheet rows

    bool isEmpty() const { return x.empty(); }

    friend bool operator==(const Series&, const Series&) = default;
};

}  // namespace lumetrax

// The worksheet of a band for the benchmarks that set a band (an area filled down to a second column)
// beside the same rows filled to zero: 10^6 noisy rows over X = 0 … 1000 (y = sin x plus noise,
// the second column half a unit lower with noise of its own), in X order (0), reversed and moved
// up by 3 for a logarithmic Y axis (1), or in random X order (2).
#pragma once

#include <cmath>
#include <cstddef>
#include <optional>
#include <random>
#include <vector>

#include "core/model/Column.hpp"
#include "core/model/Worksheet.hpp"

namespace lumetrax::bench {

struct BandSheet {
    Worksheet sheet;  // columns A (X), B (the upper curve) and C (the lower one)
    Uuid x, upper, lower;
};

inline BandSheet bandSheet(int order) {
    constexpr std::size_t rows = 1'000'000;
    std::vector<std::optional<double>> xs(rows), ys(rows), lows(rows);
    std::mt19937_64 random(42);
    std::normal_distribution<double> noise(0, 0.1);
    std::uniform_real_distribution<double> anywhere(0, 1000);
    const double lift = order == 1 ? 3 : 0;
    for (std::size_t i = 0; i < rows; ++i) {
        const std::size_t at = order == 1 ? rows - 1 - i : i;
        const double x = order == 2 ? anywhere(random) : 1000.0 * static_cast<double>(i) / (rows - 1);
        xs[at] = x;
        ys[at] = lift + std::sin(x) + noise(random);
        lows[at] = lift + std::sin(x) - 0.5 + noise(random);
    }
    BandSheet out;
    out.sheet.id = Uuid::random();
    out.sheet.name = "Book1";
    Column x(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(std::move(xs)));
    Column y(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(std::move(ys)));
    Column low(Uuid::random(), "C", "", "", "", ColumnRole::y, Cells(std::move(lows)));
    out.x = x.id, out.upper = y.id, out.lower = low.id;
    out.sheet.columns = {std::move(x), std::move(y), std::move(low)};
    return out;
}

}  // namespace lumetrax::bench

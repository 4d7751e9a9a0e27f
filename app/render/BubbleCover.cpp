// Bubbles left out of a dense plot: a count per tile of the area of the kept bubbles that cover
// it whole, saturating where the colour alone shows.
#include "app/render/BubbleCover.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumetrax::BubbleCover {

namespace {

constexpr double tilePixels = 8;
// Beyond this many tiles a side the area is not tiled (a page that large is not on a screen).
constexpr double mostTiles = 4096;

}  // namespace

std::vector<bool> leftOut(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                          double perUnit, double fillAlpha, double lineWidth) {
    const std::size_t n = std::min(centres.size(), diameters.size());
    std::vector<bool> out(n, false);
    const double through = 1 - std::clamp(fillAlpha, 0.0, 1.0);
    if (!(perUnit > 0) || !std::isfinite(perUnit) || !(through < 1) || area.width <= 0 || area.height <= 0) return out;
    // Coverings until what shows through is under half a level.
    const int enough =
        through <= 0 ? 1 : static_cast<int>(std::clamp(std::ceil(std::log(0.5 / 255) / std::log(through)), 1.0, 255.0));
    const double tile = tilePixels / perUnit, pixel = 1 / perUnit;
    const double columnsD = std::ceil(area.width / tile), rowsD = std::ceil(area.height / tile);
    if (!(columnsD <= mostTiles && rowsD <= mostTiles)) return out;
    const auto columns = static_cast<long long>(columnsD), rows = static_cast<long long>(rowsD);
    std::vector<std::uint8_t> covered(static_cast<std::size_t>(columns * rows), 0);
    const double x0 = area.minX(), y0 = area.minY();
    auto at = [&](long long c, long long r) -> std::uint8_t& {
        return covered[static_cast<std::size_t>(r * columns + c)];
    };

    for (std::size_t i = 0; i < n; ++i) {
        const Point c = centres[i];
        const double r = diameters[i] / 2;
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(r)) continue;
        // Everything the bubble may paint: the disc, half its outline and a pixel of smoothing.
        const double reach = r + lineWidth / 2 + pixel;
        const double left = std::floor((c.x - reach - x0) / tile), right = std::floor((c.x + reach - x0) / tile);
        const double top = std::floor((c.y - reach - y0) / tile), bottom = std::floor((c.y + reach - y0) / tile);
        if (left >= 0 && top >= 0 && right < columnsD && bottom < rowsD) {
            bool hidden = true;
            for (auto row = static_cast<long long>(top); hidden && row <= static_cast<long long>(bottom); ++row)
                for (auto col = static_cast<long long>(left); col <= static_cast<long long>(right); ++col)
                    if (at(col, row) < enough) {
                        hidden = false;
                        break;
                    }
            if (hidden) {
                out[i] = true;
                continue;
            }
        }
        // The tiles the fill covers whole, with a pixel to spare on every side, so that each
        // device pixel touching such a tile lies wholly inside the disc.
        const double inner = r / std::sqrt(2.0) - pixel;
        if (!(inner > 0)) continue;
        const long long firstCol = std::max(0LL, static_cast<long long>(std::ceil((c.x - inner - x0) / tile)));
        const long long lastCol = std::min(columns, static_cast<long long>(std::floor((c.x + inner - x0) / tile))) - 1;
        const long long firstRow = std::max(0LL, static_cast<long long>(std::ceil((c.y - inner - y0) / tile)));
        const long long lastRow = std::min(rows, static_cast<long long>(std::floor((c.y + inner - y0) / tile))) - 1;
        for (long long row = firstRow; row <= lastRow; ++row)
            for (long long col = firstCol; col <= lastCol; ++col) {
                std::uint8_t& count = at(col, row);
                if (count < enough) ++count;
            }
    }
    return out;
}

}  // namespace lumetrax::BubbleCover

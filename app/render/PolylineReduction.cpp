// Polyline thinning per grid column (and row, or sector round a centre): first, lowest, highest
// and last point of each stretch of consecutive points within one column.
#include "app/render/PolylineReduction.hpp"

#include <algorithm>
#include <cmath>

namespace lumetrax::PolylineReduction {

namespace {

// floor(x), without a library call for the values page coordinates take.
double floorOf(double x) {
    if (!(std::abs(x) < 1e15)) return std::floor(x);
    const double whole = static_cast<double>(static_cast<long long>(x));
    return whole > x ? whole - 1 : whole;
}

// The thinning along one axis: `along` gives the coordinate the grid cuts, `across` the one whose
// extremes are kept.
template <class Along, class Across>
bool reduceAlong(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out, Along along,
                 Across across) {
    const std::size_t n = points.size();
    if (n <= 4 || !std::isfinite(columnsPerUnit) || !(columnsPerUnit > 0)) return false;
    auto column = [columnsPerUnit, along](const Point& p) { return floorOf(along(p) * columnsPerUnit); };

    bool reducing = false;
    std::size_t i = 0;
    // The column of points[i], carried over from the scan that found where the last stretch ended.
    double next = column(points[0]);
    while (i < n) {
        const double c = next;
        std::size_t j = i + 1;
        while (j < n && (next = column(points[j])) == c) ++j;
        if (j - i > 4) {
            if (!reducing) {
                out.clear();
                out.reserve(std::min(n, i + 4 * (n - i) / (j - i) + 16));
                out.insert(out.end(), points.begin(), points.begin() + static_cast<std::ptrdiff_t>(i));
                reducing = true;
            }
            std::size_t low = i, high = i;
            for (std::size_t k = i + 1; k < j; ++k) {
                if (across(points[k]) < across(points[low])) low = k;
                if (across(points[k]) > across(points[high])) high = k;
            }
            // The four in the order the line passes them; an extreme at an end is not repeated.
            std::size_t keep[4] = {i, std::min(low, high), std::max(low, high), j - 1};
            std::size_t last = n;
            for (std::size_t k : keep) {
                if (k == last) continue;
                out.push_back(points[k]);
                last = k;
            }
        } else if (reducing) {
            out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(i),
                       points.begin() + static_cast<std::ptrdiff_t>(j));
        }
        i = j;
    }
    return reducing;
}

constexpr auto xOf = [](const Point& p) { return p.x; };
constexpr auto yOf = [](const Point& p) { return p.y; };

}  // namespace

bool reduce(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out) {
    return reduceAlong(points, columnsPerUnit, out, xOf, yOf);
}

bool reduceBothWays(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out) {
    std::vector<Point> byColumns;
    const bool columns = reduceAlong(points, cellsPerUnit, byColumns, xOf, yOf);
    const std::span<const Point> rest = columns ? std::span<const Point>(byColumns) : points;
    if (reduceAlong(rest, cellsPerUnit, out, yOf, xOf)) return true;
    if (columns) out = std::move(byColumns);
    return columns;
}

bool reduceAround(std::span<const Point> points, Point centre, double cellsPerUnit, std::vector<Point>& out) {
    if (points.size() <= 4 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    auto squared = [centre](const Point& p) {
        return (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y);
    };
    double farthest = 0;
    for (const Point& p : points) farthest = std::max(farthest, squared(p));
    farthest = std::sqrt(farthest);
    if (!std::isfinite(farthest) || !(farthest > 0)) return false;
    // Sectors of 1 / (cellsPerUnit · farthest) radians: a cell wide at the farthest point.
    return reduceAlong(
        points, cellsPerUnit * farthest, out, [centre](const Point& p) { return std::atan2(p.y - centre.y, p.x - centre.x); },
        squared);
}

}  // namespace lumetrax::PolylineReduction

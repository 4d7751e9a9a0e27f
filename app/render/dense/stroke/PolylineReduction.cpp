#include "app/render/dense/stroke/PolylineReduction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumetrax::PolylineReduction {

namespace {

// floor(x), without a library call for the values page coordinates take.
double floorOf(double x) {
    if (!(std::abs(x) < 1e15)) return std::floor(x);
    const double whole = static_cast<double>(static_cast<long long>(x));
    return whole > x ? whole - 1 : whole;
}

constexpr auto nowhereElse = [](const Point&) { return false; };

// Thinning along one axis (`along` cut by the grid, `across` whose extremes are kept); a point
// where `everywhere` holds joins the stretch it comes in, whatever its column.
template <class Along, class Across, class Everywhere = decltype(nowhereElse)>
bool reduceAlong(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out, Along along,
                 Across across, Everywhere everywhere = nowhereElse) {
    const std::size_t n = points.size();
    if (n <= 4 || !std::isfinite(columnsPerUnit) || !(columnsPerUnit > 0)) return false;
    auto placed = [&](const Point& p, double& c) {
        if (everywhere(p)) return false;
        c = floorOf(along(p) * columnsPerUnit);
        return true;
    };

    bool reducing = false;
    std::size_t i = 0;
    double next = 0;
    bool inOne = placed(points[0], next);
    while (i < n) {
        double c = next;
        bool open = !inOne;
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            inOne = placed(points[j], next);
            if (!inOne) continue;
            if (open)
                c = next, open = false;
            else if (next != c)
                break;
        }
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
            // In the order the line passes them; an extreme at an end is not repeated.
            const std::size_t keep[4] = {i, std::min(low, high), std::max(low, high), j - 1};
            for (std::size_t k = 0; k < 4; ++k)
                if (k == 0 || keep[k] != keep[k - 1]) out.push_back(points[keep[k]]);
        } else if (reducing) {
            out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(i),
                       points.begin() + static_cast<std::ptrdiff_t>(j));
        }
        i = j;
    }
    return reducing;
}

// atan2 within 2·10^-8 radians in half the library's time (Abramowitz and Stegun 4.4.49), exact
// on the axes and at the origin.
double angleOf(double y, double x) {
    const double ax = std::abs(x), ay = std::abs(y);
    const double big = std::max(ax, ay), small = std::min(ax, ay);
    if (!(big > 0) || !std::isfinite(big)) return std::atan2(y, x);
    const double t = small / big, s = t * t;
    // By Horner's rule, from the highest power of s.
    constexpr double coefficients[] = {0.0028662257,  -0.0161657367, 0.0429096138,
                                       -0.0752896400, 0.1065626393,  -0.1420889944,
                                       0.1999355085,  -0.3333314528, 1};
    double r = 0;
    for (double c : coefficients) r = r * s + c;
    r *= t;
    if (ay > ax) r = std::numbers::pi / 2 - r;
    if (x < 0) r = std::numbers::pi - r;
    return std::signbit(y) ? -r : r;
}

constexpr auto xOf = [](const Point& p) { return p.x; };
constexpr auto yOf = [](const Point& p) { return p.y; };

bool bySectors(std::span<const Point> points, Point centre, double cellsPerUnit, std::vector<Point>& out) {
    if (points.size() <= 4 || !std::isfinite(cellsPerUnit) || !(cellsPerUnit > 0)) return false;
    auto squared = [centre](const Point& p) {
        return (p.x - centre.x) * (p.x - centre.x) + (p.y - centre.y) * (p.y - centre.y);
    };
    double farthest = 0;
    for (const Point& p : points) farthest = std::max(farthest, squared(p));
    farthest = std::sqrt(farthest);
    if (!std::isfinite(farthest) || !(farthest > 0)) return false;
    // Sectors a cell wide at the farthest point. A point within half a cell of the centre joins
    // the sector it comes in: else every spike to the centre (a radar alternating with 0) would
    // end a stretch, and tens of thousands would stay.
    const double nearCentre = 0.25 / (cellsPerUnit * cellsPerUnit);
    return reduceAlong(
        points, cellsPerUnit * farthest, out,
        [centre](const Point& p) { return angleOf(p.y - centre.y, p.x - centre.x); }, squared,
        [&](const Point& p) { return squared(p) < nearCentre; });
}

}  // namespace

bool reduce(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out) {
    return reduceAlong(points, columnsPerUnit, out, xOf, yOf);
}

bool reduceBothWays(std::span<const Point> points, double cellsPerUnit, std::vector<Point>& out) {
    std::vector<Point> byColumns;
    const bool columns = reduceAlong(points, cellsPerUnit, byColumns, xOf, yOf);
    if (reduceAlong(columns ? std::span<const Point>(byColumns) : points, cellsPerUnit, out, yOf, xOf)) return true;
    if (columns) out = std::move(byColumns);
    return columns;
}

bool reduceAround(std::span<const Point> points, Point centre, double cellsPerUnit, std::vector<Point>& out) {
    std::vector<Point> sectors;
    const bool fewer = bySectors(points, centre, cellsPerUnit, sectors);
    if (reduceBothWays(fewer ? std::span<const Point>(sectors) : points, cellsPerUnit, out)) return true;
    if (fewer) out = std::move(sectors);
    return fewer;
}

}  // namespace lumetrax::PolylineReduction

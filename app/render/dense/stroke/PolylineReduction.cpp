#include "app/render/dense/stroke/PolylineReduction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/model/HugePages.hpp"

namespace lumetrax::PolylineReduction {

namespace {

// floor(x), without a library call for the values page coordinates take.
double floorOf(double x) {
    if (!(std::abs(x) < 1e15)) return std::floor(x);
    const double whole = static_cast<double>(static_cast<long long>(x));
    return whole > x ? whole - 1 : whole;
}

constexpr auto nowhereElse = [](const Point&) { return false; };

// Points per block whose farthest point sizes its sectors.
constexpr std::size_t sectorBlock = 1024;

// Room in `out` for `n` points, on huge pages where that is large: a fresh list of a million
// points otherwise costs a page fault per 4 KiB as it is written, more than the thinning itself.
void roomFor(std::vector<Point>& out, std::size_t n) {
    out.clear();
    if (out.capacity() >= n) return;
    std::vector<Point> room;
    room.reserve(n);
    adviseHugePages(room.data(), n * sizeof(Point));
    out.swap(room);
}

// Thinning along one axis (`along` cut by the grid, `across` whose extremes are kept); a point
// where `everywhere` holds joins the stretch it comes in, whatever its column.
// `column(k, c)` sets point k's column c, or returns false for a point that joins any stretch.
template <class Column, class Across>
bool reduceByColumns(std::span<const Point> points, std::vector<Point>& out, Column placed, Across across) {
    const std::size_t n = points.size();
    if (n <= 4) return false;

    bool reducing = false;
    // Once reducing, the points from `copied` up to the stretch in hand are kept as they are, and
    // copied in one go: where few columns hold more than four, nearly every point is kept.
    std::size_t copied = 0;
    std::size_t i = 0;
    double next = 0;
    bool inOne = placed(0, next);
    while (i < n) {
        double c = next;
        bool open = !inOne;
        std::size_t j = i + 1;
        for (; j < n; ++j) {
            inOne = placed(j, next);
            if (!inOne) continue;
            if (open)
                c = next, open = false;
            else if (next != c)
                break;
        }
        if (j - i > 4) {
            if (!reducing) {
                // Never more than every point: the list is not grown (and copied) on the way.
                roomFor(out, n);
                reducing = true;
            }
            out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(copied),
                       points.begin() + static_cast<std::ptrdiff_t>(i));
            std::size_t low = i, high = i;
            for (std::size_t k = i + 1; k < j; ++k) {
                if (across(points[k]) < across(points[low])) low = k;
                if (across(points[k]) > across(points[high])) high = k;
            }
            // In the order the line passes them; an extreme at an end is not repeated.
            const std::size_t keep[4] = {i, std::min(low, high), std::max(low, high), j - 1};
            for (std::size_t k = 0; k < 4; ++k)
                if (k == 0 || keep[k] != keep[k - 1]) out.push_back(points[keep[k]]);
            copied = j;
        }
        i = j;
    }
    if (reducing) out.insert(out.end(), points.begin() + static_cast<std::ptrdiff_t>(copied), points.end());
    return reducing;
}

template <class Along, class Across, class Everywhere = decltype(nowhereElse)>
bool reduceAlong(std::span<const Point> points, double columnsPerUnit, std::vector<Point>& out, Along along,
                 Across across, Everywhere everywhere = nowhereElse) {
    if (!std::isfinite(columnsPerUnit) || !(columnsPerUnit > 0)) return false;
    auto placed = [&](std::size_t k, double& c) {
        if (everywhere(points[k])) return false;
        c = floorOf(along(points[k]) * columnsPerUnit);
        return true;
    };
    return reduceByColumns(points, out, placed, across);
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
    // Sectors a cell wide at the farthest point of each block of points: a curve winding round at
    // several radii (a spiral, turns of a noisy radius) is thinned a cell wide at its own radius,
    // not at the whole curve's farthest. A stretch crossing a block's end is cut there.
    const std::size_t n = points.size();
    std::vector<double> perRadian((n + sectorBlock - 1) / sectorBlock);
    bool any = false;
    for (std::size_t b = 0; b < perRadian.size(); ++b) {
        double farthest = 0;
        for (std::size_t k = b * sectorBlock, end = std::min(n, k + sectorBlock); k < end; ++k)
            farthest = std::max(farthest, squared(points[k]));
        farthest = std::sqrt(farthest);
        if (!std::isfinite(farthest)) return false;
        perRadian[b] = cellsPerUnit * farthest;
        any = any || farthest > 0;
    }
    if (!any) return false;
    // A point within half a cell of the centre joins the sector it comes in: else every spike to
    // the centre (a radar alternating with 0) would end a stretch, and tens of thousands would
    // stay.
    const double nearCentre = 0.25 / (cellsPerUnit * cellsPerUnit);
    auto placed = [&](std::size_t k, double& c) {
        const Point& p = points[k];
        if (squared(p) < nearCentre) return false;
        const std::size_t b = k / sectorBlock;
        // Even and odd blocks' sectors differ, so that no stretch runs on into the next block.
        c = 2 * floorOf(angleOf(p.y - centre.y, p.x - centre.x) * perRadian[b]) + static_cast<double>(b & 1);
        return true;
    };
    return reduceByColumns(points, out, placed, squared);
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

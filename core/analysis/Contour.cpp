// Contour levels and marching squares with the cell-centre rule for saddles.
#include "core/analysis/Contour.hpp"

#include <algorithm>
#include <cmath>

#include "core/model/TaskControl.hpp"

namespace lumetrax::Contour {

std::vector<double> levels(double zMin, double zMax, int count) {
    std::vector<double> out;
    if (count <= 0 || !(zMin < zMax)) return out;
    const double step = (zMax - zMin) / (count + 1.0);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) out.push_back(zMin + step * i);
    return out;
}

namespace {

// Where the level crosses from value a to value b, as a fraction of the way.
double fraction(double level, double a, double b) {
    return a == b ? 0.5 : (level - a) / (b - a);
}

}  // namespace

namespace {

// The segments of one cell at `level`, which crosses it (neither all corners above nor all at or
// below): corners a (x0, y0), b (x1, y0), c (x1, y1), d (x0, y1).
void addCell(double level, double a, double b, double c, double d, double x0, double x1, double y0, double y1,
             std::vector<Segment>& out) {
    const int code = (a > level ? 1 : 0) | (b > level ? 2 : 0) | (c > level ? 4 : 0) | (d > level ? 8 : 0);
    if (code == 0 || code == 15) return;
    struct Point {
        double x, y;
    };
    const auto ab = [&] { return Point{x0 + fraction(level, a, b) * (x1 - x0), y0}; };
    const auto bc = [&] { return Point{x1, y0 + fraction(level, b, c) * (y1 - y0)}; };
    const auto dc = [&] { return Point{x0 + fraction(level, d, c) * (x1 - x0), y1}; };
    const auto ad = [&] { return Point{x0, y0 + fraction(level, a, d) * (y1 - y0)}; };
    const auto add = [&](Point p, Point q) { out.push_back({p.x, p.y, q.x, q.y}); };
    const bool centreAbove = (a + b + c + d) / 4 > level;

    switch (code) {
        case 1:
        case 14:
            add(ad(), ab());
            break;
        case 2:
        case 13:
            add(ab(), bc());
            break;
        case 3:
        case 12:
            add(ad(), bc());
            break;
        case 4:
        case 11:
            add(bc(), dc());
            break;
        case 6:
        case 9:
            add(ab(), dc());
            break;
        case 7:
        case 8:
            add(ad(), dc());
            break;
        case 5:  // A and C above
            if (centreAbove) {
                add(ad(), dc());
                add(ab(), bc());
            } else {
                add(ad(), ab());
                add(bc(), dc());
            }
            break;
        case 10:  // B and D above
            if (centreAbove) {
                add(ad(), ab());
                add(bc(), dc());
            } else {
                add(ad(), dc());
                add(ab(), bc());
            }
            break;
        default:
            break;
    }
}

// Calls visit(a, b, c, d, x0, x1, y0, y1) for every cell with four corners, x outer, y inner.
// A grid of 10^6 cells crossed by many levels takes seconds: a drawing let go of (the work
// cancelled) stops within some thousands of cells, whatever the grid's shape.
template <class Visit>
void eachCell(const std::vector<double>& x, const std::vector<double>& y,
              const std::vector<std::vector<std::optional<double>>>& z, Visit&& visit) {
    if (x.size() < 2 || y.size() < 2 || z.size() != x.size()) return;
    constexpr std::size_t cellsPerCheck = 4096;
    std::size_t sinceCheck = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const auto& row0 = z[i];
        const auto& row1 = z[i + 1];
        const std::size_t rows = std::min({y.size(), row0.size(), row1.size()});
        for (std::size_t j = 0; j + 1 < rows; ++j) {
            if (++sinceCheck == cellsPerCheck) {
                sinceCheck = 0;
                TaskControl::check();
            }
            if (!row0[j] || !row1[j] || !row1[j + 1] || !row0[j + 1]) continue;
            visit(*row0[j], *row1[j], *row1[j + 1], *row0[j + 1], x[i], x[i + 1], y[j], y[j + 1]);
        }
    }
}

}  // namespace

std::vector<Segment> segments(const std::vector<double>& x, const std::vector<double>& y,
                              const std::vector<std::vector<std::optional<double>>>& z, double level) {
    std::vector<Segment> out;
    eachCell(x, y, z, [&](double a, double b, double c, double d, double x0, double x1, double y0, double y1) {
        addCell(level, a, b, c, d, x0, x1, y0, y1, out);
    });
    return out;
}

std::vector<std::vector<Segment>> segments(const std::vector<double>& x, const std::vector<double>& y,
                                           const std::vector<std::vector<std::optional<double>>>& z,
                                           const std::vector<double>& levels) {
    std::vector<std::vector<Segment>> out(levels.size());
    const bool ascending = std::is_sorted(levels.begin(), levels.end()) &&
                           std::none_of(levels.begin(), levels.end(), [](double v) { return std::isnan(v); });
    if (!ascending) {
        for (std::size_t k = 0; k < levels.size(); ++k) out[k] = segments(x, y, z, levels[k]);
        return out;
    }
    // A level crosses a cell where some corner lies at or below it and some above: from the first
    // level at or above the least corner to the last below the greatest.
    eachCell(x, y, z, [&](double a, double b, double c, double d, double x0, double x1, double y0, double y1) {
        if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d)) {
            // A corner that is no number: each level decides as the one-level pass does.
            for (std::size_t k = 0; k < levels.size(); ++k) addCell(levels[k], a, b, c, d, x0, x1, y0, y1, out[k]);
            return;
        }
        const double least = std::min(std::min(a, b), std::min(c, d));
        const double most = std::max(std::max(a, b), std::max(c, d));
        for (auto it = std::lower_bound(levels.begin(), levels.end(), least); it != levels.end() && *it < most; ++it)
            addCell(*it, a, b, c, d, x0, x1, y0, y1, out[static_cast<std::size_t>(it - levels.begin())]);
    });
    return out;
}

}  // namespace lumetrax::Contour

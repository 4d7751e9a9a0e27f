// Marks that others cover whole, found by BubbleCover on discs inside and around each mark.
#include "app/render/dense/mark/CoveredMarks.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "app/render/dense/mark/BubbleCover.hpp"

namespace lumetrax::CoveredMarks {

namespace {

// The radii of the disc a mark of this shape and size fills whole about its point, and of the
// one holding all its outline.
bool radii(SymbolShape shape, double size, double& inner, double& outer) {
    const double h = size / 2;
    switch (shape) {
        case SymbolShape::circle:
            inner = outer = h;
            return true;
        case SymbolShape::square:
            inner = 0.45 * size;
            outer = 0.45 * size * std::sqrt(2.0);
            return true;
        case SymbolShape::triangleUp:
        case SymbolShape::triangleDown:
            // Apex 1.1 h from the point, the base 0.75 h from it and 2 h wide: the slanted sides
            // lie 1.1 h / hypot(1.85, 1) from the point, the farthest corner hypot(h, 0.75 h).
            inner = std::min(0.75 * h, 1.1 * h / std::hypot(1.85, 1.0));
            outer = std::max(1.1 * h, std::hypot(h, 0.75 * h));
            return true;
        case SymbolShape::diamond:
            // Corners at h across and 1.15 h up and down: the sides lie h · 1.15 / hypot(1, 1.15)
            // from the point.
            inner = h * 1.15 / std::hypot(1.0, 1.15);
            outer = 1.15 * h;
            return true;
        case SymbolShape::cross:
        case SymbolShape::plus:
            return false;
    }
    return false;
}

}  // namespace

bool shown(const PlotSpec& plot, std::span<const Point> points, double alpha, const Rect& area, double cellsPerUnit,
           std::vector<Point>& out) {
    if (!plot.symbolFilled || !(alpha >= 1) || !std::isfinite(cellsPerUnit) || points.size() < 2) return false;
    double inner = 0, outer = 0;
    if (!radii(plot.symbol, plot.symbolSize, inner, outer) || !(inner > 0)) return false;
    // The mark's outline as drawSymbol strokes it; the outer disc grows the outline's reach.
    const double lineWidth = std::max(0.12 * plot.symbolSize, 0.6) + 2 * (outer - inner);
    const std::vector<double> diameters(points.size(), 2 * inner);
    const std::vector<bool> gone = leftOutInAnyOrder(points, diameters, area, cellsPerUnit, 1, lineWidth);
    if (std::find(gone.begin(), gone.end(), true) == gone.end()) return false;
    const std::size_t n = points.size();
    std::vector<Point> kept;
    for (std::size_t k = 0; k < n; ++k)
        if (!gone[k]) kept.push_back(points[k]);
    out = std::move(kept);
    return true;
}

bool shownHollow(const PlotSpec& plot, std::span<const Point> points, double alpha, const Rect& area,
                 double cellsPerUnit, std::vector<Point>& out) {
    if (plot.symbolFilled || !std::isfinite(cellsPerUnit) || points.size() < 2) return false;
    double inner = 0, outer = 0;
    if (!radii(plot.symbol, plot.symbolSize, inner, outer) || !(inner > 0)) return false;
    // Taken from the last drawn back, the marks that hide one are those kept before it, as
    // BubbleCover takes them: a mark hidden by a later one that is itself hidden lies under
    // what hides that one. The outlines hide nothing unless opaque.
    const std::size_t n = points.size();
    std::vector<Point> backwards(points.rbegin(), points.rend());
    const double lineWidth = std::max(0.12 * plot.symbolSize, 0.6) + 2 * (outer - inner);
    const std::vector<double> diameters(n, 2 * inner);
    const std::vector<bool> hidden = BubbleCover::leftOut(backwards, diameters, area, cellsPerUnit, 1, lineWidth,
                                                          cellsAlongFor(area, 2 * inner), alpha);
    if (std::find(hidden.begin(), hidden.end(), true) == hidden.end()) return false;
    std::vector<Point> kept;
    for (std::size_t k = 0; k < n; ++k)
        if (!hidden[n - 1 - k]) kept.push_back(points[k]);
    out = std::move(kept);
    return true;
}

std::vector<bool> leftOutInAnyOrder(std::span<const Point> centres, std::span<const double> diameters, const Rect& area,
                                    double perUnit, double fillAlpha, double lineWidth, double outlineAlpha,
                                    double cellsAlong) {
    // Stepping by the golden section of the count (made prime to it) visits every mark once, each
    // soon among others kept all round it.
    const std::size_t n = std::min(centres.size(), diameters.size());
    if (n < 2)
        return BubbleCover::leftOut(centres, diameters, area, perUnit, fillAlpha, lineWidth, cellsAlong, outlineAlpha);
    auto step = static_cast<std::size_t>(0.6180339887498949 * static_cast<double>(n));
    while (std::gcd(step, n) != 1) ++step;
    std::vector<Point> spread(n);
    std::vector<double> across(n);
    for (std::size_t k = 0, at = 0; k < n; ++k, at = (at + step) % n)
        spread[k] = centres[at], across[k] = diameters[at];
    const std::vector<bool> left =
        BubbleCover::leftOut(spread, across, area, perUnit, fillAlpha, lineWidth, cellsAlong, outlineAlpha);
    std::vector<bool> out(n, false);
    for (std::size_t k = 0, at = 0; k < n; ++k, at = (at + step) % n) out[at] = left[k];
    return out;
}

double cellsAlongFor(const Rect& area, double smallest) {
    constexpr double cellsPerMark = 48, most = 4096;
    const double along = std::max(area.width, area.height) * cellsPerMark / smallest;
    return std::isfinite(along) ? std::clamp(along, BubbleCover::cellsAlongAtMost, most)
                                : (smallest > 0 ? BubbleCover::cellsAlongAtMost : most);
}

}  // namespace lumetrax::CoveredMarks

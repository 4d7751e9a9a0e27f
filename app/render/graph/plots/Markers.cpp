// Markers and dashes shared by every kind of plot, the legend and the annotations: the outline
// of each marker shape, a marker drawn filled or hollow (one, or many at once), and the dash
// pattern of a line style scaled by the line width.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "app/render/dense/mark/MarkRoad.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

Path PlotRenderer::symbolPath(SymbolShape shape, Point at, double size) {
    const double x = at.x, y = at.y, h = size / 2;
    Path::Builder b;
    switch (shape) {
        case SymbolShape::circle:
            b.addEllipse({x - h, y - h, size, size});
            break;
        case SymbolShape::square:
            b.addRect({x - 0.45 * size, y - 0.45 * size, 0.9 * size, 0.9 * size});
            break;
        case SymbolShape::triangleUp:
            // The data point lies 1.1 h below the apex, near the triangle's centre of area.
            b.move({x, y - 1.1 * h}).addLine({x + h, y + 0.75 * h}).addLine({x - h, y + 0.75 * h}).closeSubpath();
            break;
        case SymbolShape::triangleDown:
            b.move({x, y + 1.1 * h}).addLine({x + h, y - 0.75 * h}).addLine({x - h, y - 0.75 * h}).closeSubpath();
            break;
        case SymbolShape::diamond:
            b.move({x, y - 1.15 * h}).addLine({x + h, y}).addLine({x, y + 1.15 * h}).addLine({x - h, y}).closeSubpath();
            break;
        case SymbolShape::cross:
            b.move({x - h, y - h}).addLine({x + h, y + h}).move({x + h, y - h}).addLine({x - h, y + h});
            break;
        case SymbolShape::plus:
            b.move({x - h, y}).addLine({x + h, y}).move({x, y - h}).addLine({x, y + h});
            break;
    }
    return b.build();
}

void PlotRenderer::drawSymbol(const PlotSpec& plot, Point at, const Color& color, DrawingContext& ctx) {
    Path path = symbolPath(plot.symbol, at, plot.symbolSize);
    ctx.saveGState();
    ctx.setLineDash(0, {});
    ctx.setStrokeColor(color);
    ctx.setLineWidth(std::max(0.12 * plot.symbolSize, 0.6));
    ctx.addPath(path);
    if (plot.symbol == SymbolShape::cross || plot.symbol == SymbolShape::plus) {
        ctx.strokePath();
    } else {
        ctx.setFillColor(plot.symbolFilled ? color : Color::white());
        ctx.drawPath(PathDrawingMode::fillStroke);
    }
    ctx.restoreGState();
}

double PlotRenderer::symbolReach(const PlotSpec& plot) {
    const double size = std::abs(plot.symbolSize), h = size / 2;
    const double half = std::max(0.12 * plot.symbolSize, 0.6) / 2;  // of the outline drawSymbol strokes
    // The corners of the closed shapes, about the point.
    std::vector<Point> corners;
    switch (plot.symbol) {
        case SymbolShape::circle:
            return h + half;
        // Open strokes; a square cap, the farthest reaching, stands for the cap in force.
        case SymbolShape::cross:
            return h + half * std::numbers::sqrt2;
        case SymbolShape::plus:
            return h + half;
        case SymbolShape::square:
            corners = {{-0.45 * size, -0.45 * size},
                       {0.45 * size, -0.45 * size},
                       {0.45 * size, 0.45 * size},
                       {-0.45 * size, 0.45 * size}};
            break;
        case SymbolShape::triangleUp:
        case SymbolShape::triangleDown:
            corners = {{0, -1.1 * h}, {h, 0.75 * h}, {-h, 0.75 * h}};
            break;
        case SymbolShape::diamond:
            corners = {{0, -1.15 * h}, {h, 0}, {0, 1.15 * h}, {-h, 0}};
            break;
    }
    // The outline's outer edge runs through the tips of its mitred corners: at a corner of angle
    // θ, (w / 2) / sin(θ / 2) out along the bisector; past the mitre limit of 10 it is bevelled,
    // within w / 2 of the corner. The join in force is a mitre unless a drawer says otherwise, and
    // reaches farthest.
    constexpr double mitreLimit = 10;
    double reach = 0;
    const std::size_t n = corners.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Point c = corners[k], p = corners[(k + n - 1) % n], q = corners[(k + 1) % n];
        const double lp = std::hypot(p.x - c.x, p.y - c.y), lq = std::hypot(q.x - c.x, q.y - c.y);
        double extent = std::max(std::abs(c.x), std::abs(c.y)) + half;
        if (lp > 0 && lq > 0) {
            const Point u{(p.x - c.x) / lp, (p.y - c.y) / lp}, v{(q.x - c.x) / lq, (q.y - c.y) / lq};
            const double sinHalf = std::sqrt(std::max(0.0, (1 - (u.x * v.x + u.y * v.y)) / 2));
            const double across = std::hypot(u.x + v.x, u.y + v.y);
            if (sinHalf * mitreLimit >= 1 && across > 0) {
                const double mitre = half / sinHalf;
                const Point tip{c.x - (u.x + v.x) / across * mitre, c.y - (u.y + v.y) / across * mitre};
                extent = std::max(extent, std::max(std::abs(tip.x), std::abs(tip.y)));
            }
        }
        reach = std::max(reach, extent);
    }
    return reach;
}

void PlotRenderer::drawSymbols(const PlotSpec& plot, std::span<const Point> at, const Color& color, DrawingContext& ctx,
                               Point shift, const std::optional<Rect>& window, bool covered) {
    if (at.empty()) return;
    std::optional<MarkRoad::Window> within;
    // The road tests the points as given: the window moved back by the shift clips them as it
    // clips the markers.
    if (window)
        within = MarkRoad::Window{Rect{window->x - shift.x, window->y - shift.y, window->width, window->height},
                                  symbolReach(plot) + std::abs(shift.x) + std::abs(shift.y), covered};
    const double size = plot.symbolSize, h = size / 2;
    MarkRoad::Symbol symbol{symbolPath(plot.symbol, shift, size), std::max(0.12 * size, 0.6), size};
    symbol.filled = plot.symbolFilled;
    // The radii of the disc the symbol fills whole about its point, and of the one it lies within.
    switch (plot.symbol) {
        case SymbolShape::circle:
            symbol.inner = symbol.outer = h;
            break;
        case SymbolShape::square:
            symbol.inner = 0.45 * size, symbol.outer = 0.45 * size * std::sqrt(2.0);
            break;
        case SymbolShape::triangleUp:
        case SymbolShape::triangleDown:
            // The slanted sides lie 1.1 h / hypot(1.85, 1) from the point.
            symbol.inner = std::min(0.75 * h, 1.1 * h / std::hypot(1.85, 1.0));
            symbol.outer = std::max(1.1 * h, std::hypot(h, 0.75 * h));
            break;
        case SymbolShape::diamond:
            symbol.inner = h * 1.15 / std::hypot(1.0, 1.15), symbol.outer = 1.15 * h;
            break;
        case SymbolShape::cross:
        case SymbolShape::plus:
            symbol.linesOnly = true;
            break;
    }
    MarkRoad::symbols(ctx, symbol, at, color, within, [&](Point p, const Color& paint) {
        drawSymbol(plot, {p.x + shift.x, p.y + shift.y}, paint, ctx);
    });
}

std::vector<double> PlotRenderer::dashLengths(LineStyle style, double width) {
    const double w = std::max(width, 0.5);
    switch (style) {
        case LineStyle::solid:
            return {};
        case LineStyle::dash:
            return {5 * w, 3 * w};
        // Dots are dashes of almost no length; plot lines are stroked with round caps, which turn
        // them into round dots.
        case LineStyle::dot:
            return {0.01, 2.5 * w};
        case LineStyle::dashDot:
            return {5 * w, 2.5 * w, 0.01, 2.5 * w};
    }
    return {};
}

void PlotRenderer::applyDash(LineStyle style, double width, DrawingContext& ctx) {
    ctx.setLineDash(0, dashLengths(style, width));
    // Dots are dashes of almost no length, which only round caps make visible (a reader may draw
    // them under square-cut ends, cairo and librsvg do not); solid and dashed lines keep the cap
    // in force.
    if (style == LineStyle::dot || style == LineStyle::dashDot) ctx.setLineCap(LineCap::round);
}

}  // namespace lumetrax

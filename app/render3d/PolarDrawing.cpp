// The polar plot: rows as (angle in degrees, radius) round a centre, with rings at the radius
// ticks, spokes every 30°, angle and radius labels, one open polyline per plot, markers where the
// plot asks for them, and the graph's standard legend. The radius scale takes only its automatic
// or fixed range and fixed maximum from the Y axis; the X axis only its reversal, which turns the
// angles clockwise.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render3d/SpecialText.hpp"

namespace lumetrax {

void PlotRenderer::drawPolar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, const Font&,
                             DrawingContext& ctx, HitMap& hit) const {
    const double p = font.size;

    std::optional<double> largest;
    for (const Prepared& plot : prepared)
        for (double y : plot.series.y)
            if (std::isfinite(y)) largest = std::max(largest.value_or(0.0), std::abs(y));
    const double d = largest.value_or(1.0);
    // A fixed range needs its minimum below its maximum; with the minimum at 0 a maximum of 0 or
    // less falls back to the automatic range.
    const AxisSpec radiusSpec("", graph.yAxis.autoScale, 0, graph.yAxis.max, true, 0.2, 1, false, false, false, true);
    const ResolvedAxis radius = AxisScale::resolve(radiusSpec, 0.0, d, std::nullopt, 0);
    const double k = radius.hi > 1e-12 ? radius.hi : 1e-12;
    // The labels round the circle keep 2.2 of their size beside it. Where that would leave the
    // circle less than its share of the area (a small page), they are set smaller, down to the
    // floor. Text that leaves the rings no room gives no radius, rather than one that mirrors the
    // plot.
    const double side = std::min(area.width, area.height);
    const double labelSize =
        std::clamp(0.5 * LabelRoom::labelShare * side / 2.2, std::min(p, SpecialText::floorSize(*this, font)), p);
    const Font labelFont = SpecialText::resized(font, labelSize);
    const double q = labelFont.size;
    const double R = std::max(side * 0.5 - 2.2 * q, 0.0);
    const Point c{area.midX(), area.midY()};
    const double sense = graph.xAxis.reversed ? 1.0 : -1.0;
    auto direction = [sense](double degrees) {
        const double a = sense * degrees * std::numbers::pi / 180;
        return Point{std::cos(a), std::sin(a)};
    };
    auto at = [&](double distance, Point unit) { return Point{c.x + distance * unit.x, c.y + distance * unit.y}; };
    auto circle = [&](double r) { return Path::Builder().addEllipse({c.x - r, c.y - r, 2 * r, 2 * r}).build(); };

    ctx.saveGState();
    ctx.setStrokeColor({0.8, 0.8, 0.8, 1});
    ctx.setLineWidth(0.5);
    Path::Builder rings;
    for (double v : radius.major)
        if (v > 0) {
            const double r = R * v / k;
            rings.addEllipse({c.x - r, c.y - r, 2 * r, 2 * r});
        }
    ctx.addPath(rings.build());
    ctx.strokePath();
    for (int theta = 0; theta < 360; theta += 30) {
        ctx.move(c);
        ctx.addLine(at(R, direction(theta)));
    }
    ctx.strokePath();
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(1);
    ctx.addPath(circle(R));
    ctx.strokePath();
    ctx.restoreGState();

    // Labels that would meet round a small circle, or along a short ray, are thinned; a label the
    // page cannot hold whole is left out, as thinned.
    // The page: the special frame leaves a margin of area.minX() at its left, right and bottom.
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    auto onPage = [&](const std::optional<Rect>& box) -> std::optional<Rect> {
        if (box && box->minX() >= page.minX() && box->maxX() <= page.maxX() && box->minY() >= page.minY() &&
            box->maxY() <= page.maxY())
            return box;
        return std::nullopt;
    };
    const double clearance = TickLabelFit::clearanceShare * q;
    std::vector<std::optional<Rect>> angleBoxes;
    for (int theta = 0; theta < 360; theta += 30)
        angleBoxes.push_back(onPage(SpecialText::box(*this, std::to_string(theta) + "°", labelFont,
                                                     at(R + 0.45 * 2.2 * q, direction(theta)), 0.5, 0.5)));
    const LabelThinning angleThinning = TickLabelFit::thinned(angleBoxes, clearance);
    // The legend keeps clear of the labels drawn, as it keeps clear of bars.
    std::vector<Rect> labels;
    for (int theta = 0, i = 0; theta < 360; theta += 30, ++i)
        if (angleBoxes[static_cast<std::size_t>(i)] && angleThinning.shows(static_cast<std::size_t>(i))) {
            SpecialText::draw(*this, std::to_string(theta) + "°", labelFont, Color::black(),
                              at(R + 0.45 * 2.2 * q, direction(theta)), 0.5, 0.5, ctx);
            labels.push_back(*angleBoxes[static_cast<std::size_t>(i)]);
        }

    // Along the ray 8° above 3 o'clock whichever way the angles turn; the labels show the scaled
    // numbers and no power of ten.
    const Font radiusFont = SpecialText::resized(font, 0.85 * q);
    const Point ray{std::cos(8 * std::numbers::pi / 180), -std::sin(8 * std::numbers::pi / 180)};
    const std::size_t radii = std::min(radius.major.size(), radius.labels.size());
    std::vector<std::optional<Rect>> radiusBoxes(radii);
    for (std::size_t j = 0; j < radii; ++j)
        if (const double v = radius.major[j]; v > 0)
            radiusBoxes[j] = onPage(SpecialText::box(*this, radius.labels[j], radiusFont, at(R * v / k, ray), 0, 1));
    const LabelThinning radiusThinning = TickLabelFit::thinned(radiusBoxes, clearance, radius.major);
    for (std::size_t j = 0; j < radii; ++j) {
        const double v = radius.major[j];
        if (v > 0 && radiusBoxes[j] && radiusThinning.shows(j))
            SpecialText::draw(*this, radius.labels[j], radiusFont, SpecialText::darkGray, at(R * v / k, ray), 0, 1,
                              ctx);
    }

    for (const Prepared& plot : prepared) {
        const PlotSpec& spec = plot.spec;
        const Color color = Color::fromRGBA(spec.color);
        const Series& s = plot.series;
        const std::size_t n = std::min(s.x.size(), s.y.size());
        std::vector<Point> points;
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            StopCheck::at(i, StopCheck::values);
            if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
            // A negative radius lies at its magnitude in the same direction.
            points.push_back(at(R * std::abs(s.y[i]) / k, direction(s.x[i])));
        }
        if (points.empty()) continue;

        ctx.saveGState();
        ctx.setStrokeColor(color);
        ctx.setLineWidth(spec.lineWidth);
        ctx.setLineJoin(LineJoin::round);
        applyDash(spec.lineStyle, spec.lineWidth, ctx);
        // No cap is set but applyDash's round one for dots: square, the widest, stands for the one
        // in force where what a stroke may reach is bounded. Dashed, as a line of an ordinary graph
        // is: thinned on the output's grid keeping its dashes; solid, as a curve round its centre
        // (a curve going round again and again is stroked without what it paints over). Nothing
        // clips it but the page.
        const CurveStroke::Pen pen{spec.lineWidth, LineCap::square, LineJoin::round,
                                   dashLengths(spec.lineStyle, spec.lineWidth)};
        CurveStroke curve(ctx, pen, spec.lineStyle == LineStyle::dash ? LineCap::butt : LineCap::round,
                          {.window = page, .cut = false, .centre = c});
        curve.add(points);
        curve.stroke(ctx, color);
        ctx.restoreGState();

        if (spec.showPoints.value_or(false)) drawSymbols(spec, points, color, ctx);
        hit.curves.push_back({spec.id, std::move(points)});
    }

    if (!graph.legend.visible) return;
    std::vector<PlotSpec> specs;
    for (const Prepared& plot : prepared) specs.push_back(plot.spec);
    std::vector<CurvePoints> curves;
    for (const HitMap::Curve& curve : hit.curves) curves.emplace_back(curve.points);
    // A legend whose room holds no whole entry is left out.
    if (const Rect box = drawLegend(specs, area, font, ctx, curves, labels, false, 0.35 * p, area.maxX() + area.minX());
        box.width > 0 || box.height > 0)
        hit.legend = box;
}

}  // namespace lumetrax

// The polar plot: rows as (angle in degrees, radius) round a centre, with rings at the radius
// ticks, spokes every 30°, angle and radius labels, one open polyline per plot, markers where the
// plot asks for them, and the graph's legend (see ChartLegend). The radius scale takes only its automatic
// or fixed range and fixed maximum from the Y axis; the X axis only its reversal, which turns the
// angles clockwise.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/furniture/ChartLegend.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"

namespace lumetrax {

void PlotRenderer::drawPolar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, const Font&,
                             DrawingContext& ctx, HitMap& hit, RoleSizes* taken) const {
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
    const double sense = graph.xAxis.reversed ? 1.0 : -1.0;
    auto direction = [sense](double degrees) {
        const double a = sense * degrees * std::numbers::pi / 180;
        return Point{std::cos(a), std::sin(a)};
    };
    // The page: the special frame leaves a margin of area.minX() at its left, right and bottom.
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    auto onPage = [&](const std::optional<Rect>& box) -> std::optional<Rect> {
        if (box && box->minX() >= page.minX() && box->maxX() <= page.maxX() && box->minY() >= page.minY() &&
            box->maxY() <= page.maxY())
            return box;
        return std::nullopt;
    };
    // In a figure the angle and radius labels take the one size of its panels' tick labels.
    const double cap = roleSizes ? roleSizes->tickLabels : INFINITY;

    // The circle and its labels as laid out in a part of the area.
    struct Geometry {
        Point c;
        double R = 0;
        Font labelFont, radiusFont;
        std::vector<std::optional<Rect>> angleBoxes, radiusBoxes;
        LabelThinning angleThinning, radiusThinning;
        std::vector<Rect> shown;  // the labels drawn, angles then radii
        std::size_t anglesShown = 0;
        bool angled = true;  // whether the angle labels stand round the circle
        Point at(double distance, Point unit) const { return {c.x + distance * unit.x, c.y + distance * unit.y}; }
    };
    // Along the ray 8° above 3 o'clock whichever way the angles turn; the labels show the scaled
    // numbers and no power of ten.
    const Point ray{std::cos(8 * std::numbers::pi / 180), -std::sin(8 * std::numbers::pi / 180)};
    const std::size_t radii = std::min(radius.major.size(), radius.labels.size());
    auto geometry = [&](const Rect& part, bool angled) {
        Geometry g;
        g.angled = angled;
        // The labels round the circle keep 2.2 of their size beside it. Where that would leave
        // the circle less than its share of the area (a small page), they are set smaller, down to
        // the floor. Text that leaves the rings no room gives no radius, rather than one that
        // mirrors the plot.
        const double side = std::min(part.width, part.height);
        const double most = std::min(p, cap);
        const double labelSize =
            std::clamp(0.5 * LabelRoom::labelShare * side / 2.2, std::min(most, labelFloorSize(font)), most);
        g.labelFont = resized(font, labelSize);
        const double q = g.labelFont.size;
        g.radiusFont = resized(font, roleSizes ? q : std::max(0.85 * q, textFloor()));
        // An inset's circle takes all the height its labels leave it: above and below it they need
        // only their line (0.99 of their size off the circle, and their height).
        // Without its angle labels the circle takes all of its part.
        g.R = !angled     ? std::max(side * 0.5, 0.0)
              : depth > 0 ? std::max(std::min(part.width * 0.5 - 2.2 * q, part.height * 0.5 - 1.6 * q), 0.0)
                          : std::max(side * 0.5 - 2.2 * q, 0.0);
        g.c = {part.midX(), part.midY()};
        // Labels that would meet round a small circle, or along a short ray, are thinned; a label
        // the page cannot hold whole is left out, as thinned.
        const double clearance = TickLabelFit::clearanceShare * q;
        for (int theta = 0; theta < 360; theta += 30)
            g.angleBoxes.push_back(angled ? onPage(markupBox(std::to_string(theta) + "°", g.labelFont,
                                                             g.at(g.R + 0.45 * 2.2 * q, direction(theta)), 0.5, 0.5))
                                          : std::nullopt);
        g.angleThinning = TickLabelFit::thinned(g.angleBoxes, clearance);
        auto angleShown = [&](std::size_t i) { return g.angleBoxes[i] && g.angleThinning.shows(i); };
        g.radiusBoxes.resize(radii);
        for (std::size_t j = 0; j < radii; ++j)
            if (const double v = radius.major[j]; v > 0)
                g.radiusBoxes[j] = onPage(markupBox(radius.labels[j], g.radiusFont, g.at(g.R * v / k, ray), 0, 1));
        // A radius label reaching over an angle label drawn (the outer ring's, beside 0°) is left
        // out, as thinned; where that would leave the rings no label, the angle label gives way.
        auto meetsAngle = [&](const Rect& box) {
            for (std::size_t i = 0; i < g.angleBoxes.size(); ++i)
                if (angleShown(i) && TextPlacer::meet(*g.angleBoxes[i], box)) return true;
            return false;
        };
        std::vector<std::optional<Rect>> clear = g.radiusBoxes;
        for (std::optional<Rect>& box : clear)
            if (box && meetsAngle(*box)) box.reset();
        const LabelThinning clearThinning = TickLabelFit::thinned(clear, clearance, radius.major);
        bool anyClear = false;
        for (std::size_t j = 0; j < radii; ++j) anyClear = anyClear || (clear[j] && clearThinning.shows(j));
        if (anyClear) {
            g.radiusBoxes = std::move(clear);
            g.radiusThinning = clearThinning;
        } else {
            g.radiusThinning = TickLabelFit::thinned(g.radiusBoxes, clearance, radius.major);
            for (std::size_t j = 0; j < radii; ++j)
                if (g.radiusBoxes[j] && g.radiusThinning.shows(j))
                    for (std::size_t i = 0; i < g.angleBoxes.size(); ++i)
                        if (angleShown(i) && TextPlacer::meet(*g.angleBoxes[i], *g.radiusBoxes[j]))
                            g.angleBoxes[i].reset();
        }
        for (std::size_t i = 0; i < g.angleBoxes.size(); ++i)
            if (angleShown(i)) g.shown.push_back(*g.angleBoxes[i]);
        g.anglesShown = g.shown.size();
        for (std::size_t j = 0; j < radii; ++j)
            if (radius.major[j] > 0 && g.radiusBoxes[j] && g.radiusThinning.shows(j))
                g.shown.push_back(*g.radiusBoxes[j]);
        return g;
    };
    // Each plot's points round the circle; none for a plot without a finite row.
    auto pointsOf = [&](const Geometry& g) {
        std::vector<std::vector<Point>> all;
        for (const Prepared& plot : prepared) {
            const Series& s = plot.series;
            const std::size_t n = std::min(s.x.size(), s.y.size());
            std::vector<Point> points;
            points.reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                StopCheck::at(i, StopCheck::values);
                if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
                // A negative radius lies at its magnitude in the same direction.
                points.push_back(g.at(g.R * std::abs(s.y[i]) / k, direction(s.x[i])));
            }
            all.push_back(std::move(points));
        }
        return all;
    };

    // An inset gives its chart the room first: where the angle labels would leave its circle less
    // than a third of the inset's smaller side across, they are left out.
    const double leastInset = std::min(page.width, page.height) / 3;
    Geometry g = geometry(area, true);
    if (depth > 0 && 2 * g.R < leastInset) g = geometry(area, false);
    std::vector<std::vector<Point>> points = pointsOf(g);
    std::vector<PlotSpec> specs;
    std::optional<ChartLegend::Split> split;
    const double gap = 0.35 * p;
    // In a figure no larger than its panels' one legend size.
    const Font& legendFont = font;
    const double legendCap = roleSizes ? roleSizes->legend : INFINITY;
    if (graph.legend.visible) {
        for (const Prepared& plot : prepared) specs.push_back(plot.spec);
        std::vector<CurvePoints> curves;
        for (const std::vector<Point>& curve : points)
            if (!curve.empty()) curves.emplace_back(curve);
        const std::vector<Rect> angles(g.shown.begin(), g.shown.begin() + static_cast<std::ptrdiff_t>(g.anglesShown));
        // A legend at a corner that would cover the circle or a label stands beside or below the
        // chart instead, the chart keeping at least a third of the page's smaller side, 0.4 of a
        // figure's panel; where it would not, the legend takes what 0.4 leaves it, with fewer
        // entries, before it is left out.
        if (const std::optional<Rect> corner =
                ChartLegend::cornerBox(*this, specs, area, legendFont, legendCap, curves, angles);
            corner && (ChartLegend::meetsCircle(*corner, g.c, g.R) ||
                       std::ranges::any_of(g.shown, [&](const Rect& r) { return TextPlacer::meet(r, *corner); }))) {
            const double room = g.angled ? 2.2 * g.labelFont.size : 0;
            // An inset gives its chart the room first: its legend stands beside or below the chart
            // only where the chart keeps three quarters of the side it has alone, and a third of
            // the inset's.
            const double upDown = depth > 0 && g.angled ? 1.6 * g.labelFont.size : room;
            const double alone = std::min(area.width - 2 * room, area.height - 2 * upDown);
            const double least = std::max((roleSizes ? 0.4 : 1.0 / 3) * std::min(page.width, page.height),
                                          depth > 0 ? std::max(0.75 * alone, leastInset) : 0.0);
            split = ChartLegend::split(*this, specs, area, legendFont, legendCap, gap, TextPlacer::ChartShape::round,
                                       {room, upDown, room, upDown}, least, 0.4 * std::min(page.width, page.height));
            if (split->legend) {
                g = geometry(split->chart, g.angled);
                points = pointsOf(g);
            }
        }
    }
    if (taken) taken->tickLabels = g.labelFont.size;
    if (taken && graph.legend.visible)
        taken->legend = ChartLegend::entrySize(*this, specs, split, area, legendFont, legendCap);
    // Measured only: the sizes are known before a curve is drawn.
    if (taken) return;
    const Point c = g.c;
    const double R = g.R;
    const double q = g.labelFont.size;
    auto at = [&](double distance, Point unit) { return g.at(distance, unit); };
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

    for (int theta = 0, i = 0; theta < 360; theta += 30, ++i)
        if (g.angleBoxes[static_cast<std::size_t>(i)] && g.angleThinning.shows(static_cast<std::size_t>(i)))
            drawMarkup(std::to_string(theta) + "°", g.labelFont, Color::black(),
                       at(R + 0.45 * 2.2 * q, direction(theta)), 0.5, 0.5, ctx);
    for (std::size_t j = 0; j < radii; ++j) {
        const double v = radius.major[j];
        if (v > 0 && g.radiusBoxes[j] && g.radiusThinning.shows(j))
            drawMarkup(radius.labels[j], g.radiusFont, Color::darkGray(), at(R * v / k, ray), 0, 1, ctx);
    }

    for (std::size_t index = 0; index < prepared.size(); ++index) {
        const PlotSpec& spec = prepared[index].spec;
        const Color color = Color::fromRGBA(spec.color);
        std::vector<Point>& plotted = points[index];
        if (plotted.empty()) continue;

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
        curve.add(plotted);
        curve.stroke(ctx, color);
        ctx.restoreGState();

        if (spec.showPoints.value_or(false)) drawSymbols(spec, plotted, color, ctx);
        hit.curves.push_back({spec.id, std::move(plotted)});
    }

    if (!graph.legend.visible) return;
    if (split) {
        // Beside or below the chart; left out where the chart would keep too little beside it.
        if (const Rect box = ChartLegend::draw(*this, specs, *split, legendFont, legendCap, ctx);
            box.width > 0 || box.height > 0)
            hit.legend = box;
        return;
    }
    std::vector<CurvePoints> curves;
    for (const HitMap::Curve& curve : hit.curves) curves.emplace_back(curve.points);
    // The legend keeps clear of the angle labels drawn, as it keeps clear of bars. A legend whose
    // room holds no whole entry is left out.
    const std::vector<Rect> labels(g.shown.begin(), g.shown.begin() + static_cast<std::ptrdiff_t>(g.anglesShown));
    if (const Rect box = ChartLegend::drawAtCorner(*this, specs, area, legendFont, legendCap, ctx, curves, labels, gap,
                                                   area.maxX() + area.minX());
        box.width > 0 || box.height > 0)
        hit.legend = box;
}

}  // namespace lumetrax

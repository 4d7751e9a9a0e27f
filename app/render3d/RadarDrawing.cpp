// The radar chart: one spoke per row of the longest plot, clockwise from twelve o'clock, polygon
// rings at the ticks of an automatic radial scale that always includes 0, the axis names, one
// translucent closed polygon per plot with its markers, and a legend strip at the right. The
// strip is kept free whenever a legend text exists, also while the legend is hidden, so that
// switching the legend does not move the chart.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "app/render/HitMap.hpp"
#include "app/render/PlotRenderer.hpp"
#include "app/render3d/SpecialText.hpp"

namespace lumetrax {

void PlotRenderer::drawRadar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font,
                             DrawingContext& ctx, HitMap& hit) const {
    const double ps = font.size;
    std::size_t n = 0;
    for (const Prepared& plot : prepared) n = std::max(n, plot.series.y.size());
    if (n < 3) return;

    std::vector<std::string> names(n);
    const std::vector<std::string>* categories = nullptr;
    for (const Prepared& plot : prepared)
        if (plot.series.categories && !plot.series.categories->empty()) {
            categories = &*plot.series.categories;
            break;
        }
    for (std::size_t i = 0; i < n; ++i)
        names[i] = (categories && i < categories->size()) ? (*categories)[i] : std::to_string(i + 1);

    std::optional<double> low, high;
    for (const Prepared& plot : prepared)
        for (double y : plot.series.y) {
            low = std::min(low.value_or(y), y);
            high = std::max(high.value_or(y), y);
        }
    // The centre stands for 0 unless some value lies below it.
    const double dmin = std::min(low.value_or(0.0), 0.0);
    double dmax = high.value_or(1.0);
    if (dmax <= dmin) dmax = dmin + 1;
    const AxisSpec scaleSpec("", true, 0, 1, true, 0.2, 1, false, false, false, true);
    const ResolvedAxis scale = AxisScale::resolve(scaleSpec, dmin, dmax, std::nullopt, 0);
    const double lo = scale.lo, hi = scale.hi, span = hi - lo;

    std::vector<std::string> legendNames;
    for (const Prepared& plot : prepared) legendNames.push_back(legendName(plot.spec));
    double W = 0;
    if (!(prepared.size() == 1 && legendNames.front().empty())) {
        double widest = 0;
        for (const std::string& name : legendNames)
            widest = std::max(widest, SpecialText::measure(*this, name, font).width);
        W = widest + 3 * ps;
    }
    double L = 0;
    for (const std::string& name : names) L = std::max(L, SpecialText::measure(*this, name, font).width);

    const Rect P{area.minX(), area.minY(), area.width - W, area.height};
    const double cx = P.midX(), cy = P.midY();
    const double R = std::max(std::min(P.width / 2 - L - 8, P.height / 2 - 1.6 * ps), 10.0);
    auto angle = [n](std::size_t i) {
        return 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n) - std::numbers::pi / 2;
    };
    auto rho = [&](double v) { return R * (v - lo) / span; };
    auto point = [&](std::size_t i, double v) {
        const double a = angle(i), r = rho(v);
        return Point{cx + r * std::cos(a), cy + r * std::sin(a)};
    };

    // The grid's state stays in force until the plots and the legend are drawn.
    ctx.saveGState();
    ctx.setStrokeColor({0.8, 0.8, 0.8, 1});
    ctx.setLineWidth(0.5);
    for (double t : scale.major) {
        if (!(t > lo + 1e-12)) continue;
        ctx.move(point(0, t));
        for (std::size_t k = 1; k <= n; ++k) ctx.addLine(point(k % n, t));
    }
    for (std::size_t i = 0; i < n; ++i) {
        ctx.move({cx, cy});
        ctx.addLine(point(i, hi));
    }
    ctx.strokePath();

    const Font ringFont = SpecialText::resized(font, 0.8 * ps);
    for (std::size_t j = 0; j < scale.major.size() && j < scale.labels.size(); ++j) {
        const double t = scale.major[j];
        if (t > lo + 1e-12)
            SpecialText::draw(*this, scale.labels[j], ringFont, SpecialText::darkGray, {cx + 3, cy - rho(t)}, 0, 0.5,
                              ctx);
    }

    for (std::size_t i = 0; i < n; ++i) {
        const double a = angle(i), cosA = std::cos(a), sinA = std::sin(a);
        const double ax = cosA > 0.2 ? 0 : cosA < -0.2 ? 1 : 0.5;
        const double ay = sinA > 0.2 ? 0 : sinA < -0.2 ? 1 : 0.5;
        SpecialText::draw(*this, names[i], font, Color::black(), point(i, hi + 0.06 * span), ax, ay, ctx);
    }

    for (const Prepared& plot : prepared) {
        const PlotSpec& spec = plot.spec;
        const std::vector<double>& y = plot.series.y;
        if (y.size() < 2) continue;
        const Color color = Color::fromRGBA(spec.color);
        std::vector<Point> vertices;
        vertices.reserve(y.size());
        for (std::size_t k = 0; k < y.size(); ++k) vertices.push_back(point(k, y[k]));

        Path::Builder polygon;
        polygon.move(vertices.front());
        for (std::size_t k = 1; k < vertices.size(); ++k) polygon.addLine(vertices[k]);
        polygon.closeSubpath();
        ctx.setFillColor(color.withAlpha(spec.fillOpacity.value_or(0.15)));
        ctx.setStrokeColor(color);
        ctx.setLineWidth(spec.lineWidth);
        ctx.addPath(polygon.build());
        ctx.drawPath(PathDrawingMode::fillStroke);

        if (spec.showPoints.value_or(true))
            drawSymbols(spec, vertices, color, ctx);
        hit.curves.push_back({spec.id, std::move(vertices)});
    }

    if (W > 0 && graph.legend.visible) {
        const double x0 = area.maxX() - W + 0.5 * ps;
        double y = area.minY() + 0.5 * ps;
        for (std::size_t i = 0; i < prepared.size(); ++i) {
            const PlotSpec& spec = prepared[i].spec;
            ctx.setStrokeColor(Color::fromRGBA(spec.color));
            ctx.setLineWidth(spec.lineWidth + 0.5);
            ctx.move({x0, y + 0.6 * ps});
            ctx.addLine({x0 + 1.6 * ps, y + 0.6 * ps});
            ctx.strokePath();
            SpecialText::draw(*this, legendNames[i], font, Color::black(), {x0 + 2 * ps, y + 0.6 * ps}, 0, 0.5, ctx);
            y += 1.5 * ps;
        }
        hit.legend = Rect{x0 - 4, area.minY(), W, y - area.minY()};
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

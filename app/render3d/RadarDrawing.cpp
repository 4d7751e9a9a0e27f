// The radar chart: one spoke per row of the longest plot, clockwise from twelve o'clock, polygon
// rings at the ticks of an automatic radial scale that always includes 0, the axis names, one
// translucent closed polygon per plot with its markers, and a legend strip at the right. The
// strip is kept free whenever a legend text exists, also while the legend is hidden, so that
// switching the legend does not move the chart.
//
// A chart of very many axes (a row each, 10^6 of them) is measured without setting every name
// and, on a bitmap, drawn from what its pixels can show: spokes closer together than half their
// width at the rim, and names whose places lie within a fraction of a pixel of the last one drawn,
// add nothing to the solid disc and ring of ink they already make.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "app/render/HitMap.hpp"
#include "app/render/PlotRenderer.hpp"
#include "app/render/PolylineReduction.hpp"
#include "app/render/ScreenOutput.hpp"
#include "app/render/StrokeCover.hpp"
#include "app/render3d/SpecialText.hpp"

namespace lumetrax {

namespace {

// Below this many names each is measured by setting it.
constexpr std::size_t namesMeasuredOneByOne = 4096;

// Whether the name is set as one plain run of printable ASCII: no markup can start in it.
bool plainASCII(const std::string& name) {
    if (name.size() > 256) return false;
    for (char c : name)
        if (c < 0x20 || c > 0x7E || c == '\\' || c == '^' || c == '_') return false;
    return true;
}

// The width of the widest name in `font`. Many names are measured without setting each: a plain
// ASCII name's width is the sum of its characters' widths and of what each neighbouring pair adds
// (kerning, a ligature), from one setting of every character and pair that occurs; only the names
// that could be the widest by that sum are set, and a sample of the others checks that the sums
// agree with setting. Should one not, every name is set.
double widestName(const PlotRenderer& renderer, const std::vector<std::string>& names, const Font& font) {
    const TextService& service = renderer.texts();
    double widest = 0;
    auto exact = [&](const std::string& name) { return SpecialText::measure(renderer, name, font).width; };
    if (names.size() <= namesMeasuredOneByOne) {
        for (const std::string& name : names) widest = std::max(widest, exact(name));
        return widest;
    }
    std::vector<double> single(128, -1), pair(128 * 128, std::numeric_limits<double>::quiet_NaN());
    auto width = [&](unsigned char c) {
        if (single[c] < 0) single[c] = service.width(std::string_view(reinterpret_cast<const char*>(&c), 1), font);
        return single[c];
    };
    auto kern = [&](unsigned char a, unsigned char b) {
        double& k = pair[a * 128 + b];
        if (std::isnan(k)) {
            const char both[2] = {static_cast<char>(a), static_cast<char>(b)};
            k = service.width(std::string_view(both, 2), font) - width(a) - width(b);
        }
        return k;
    };
    std::vector<double> estimate(names.size(), -1);
    double largest = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (!plainASCII(name)) continue;
        double w = 0;
        for (std::size_t k = 0; k < name.size(); ++k) {
            const auto c = static_cast<unsigned char>(name[k]);
            w += width(c);
            if (k > 0) w += kern(static_cast<unsigned char>(name[k - 1]), c);
        }
        estimate[i] = w;
        largest = std::max(largest, w);
    }
    const double tolerance = 0.25 * font.size;
    const std::size_t stride = names.size() / 64;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (estimate[i] < 0 || estimate[i] >= largest - tolerance) {
            widest = std::max(widest, exact(names[i]));
        } else if (i % stride == 0 && std::abs(exact(names[i]) - estimate[i]) > 0.5 * tolerance) {
            // The sums do not hold for this font: every name is set.
            widest = 0;
            for (const std::string& name : names) widest = std::max(widest, exact(name));
            return widest;
        }
    }
    return widest;
}

}  // namespace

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
    const double L = widestName(*this, names, font);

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

    // On a bitmap, drawn from what its pixels show; `grid` is its resolution. Nothing clips the
    // chart but the page, which the special frame leaves a margin of area.minX() inside of at its
    // left, right and bottom.
    const double grid = thinningGrid(ctx);
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    const bool bitmap = std::isfinite(grid);
    // The direction of every axis, worked out once for the rings, spokes, names and polygons
    // (the same arithmetic as `point`).
    std::vector<Point> unit(n);
    for (std::size_t i = 0; i < n; ++i) unit[i] = {std::cos(angle(i)), std::sin(angle(i))};
    auto along = [&](std::size_t i, double v) {
        const double r = rho(v);
        return Point{cx + r * unit[i].x, cy + r * unit[i].y};
    };
    auto squared = [](Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); };

    // The grid's state stays in force until the plots and the legend are drawn.
    ctx.saveGState();
    ctx.setStrokeColor({0.8, 0.8, 0.8, 1});
    ctx.setLineWidth(0.5);
    std::vector<Point> ring, sectors, thinned;
    // On a bitmap, a ring of very many corners is drawn through every m-th of them, m as large as
    // keeps each chord within a sixteenth of a pixel of the corners it passes by (r (1 - cos(θ/2))
    // for a chord over the angle θ), and eight corners at least.
    const bool manyAxes = bitmap && n > namesMeasuredOneByOne;
    auto ringThrough = [&](double t) {
        const double r = rho(t), sagitta = 0.0625 / grid;
        const double chord = r > sagitta ? 2 * std::acos(1 - sagitta / r) : 2 * std::numbers::pi;
        const auto step = static_cast<std::size_t>(chord / (2 * std::numbers::pi) * static_cast<double>(n));
        const std::size_t m = std::clamp<std::size_t>(step, 1, n / 8);
        ring.clear();
        for (std::size_t k = 0; k < n; k += m) ring.push_back(along(k, t));
        ring.push_back(along(0, t));
    };
    // On a bitmap, a spoke whose end lies within half the line width of the last one drawn adds
    // nothing: the two cover everything between them, out to the rim. Where every two
    // neighbouring spokes end that close, no point between them lies farther than a quarter of
    // the line width from both, and together they paint the polygon of their ends whole: it is
    // filled instead (in the colour they are stroked in), which spares cairo thousands of strokes
    // meeting at the centre.
    const double spacing = 0.25;
    const bool fan = manyAxes && 2 * std::numbers::pi * rho(hi) / static_cast<double>(n) < spacing;
    if (fan) {
        ringThrough(hi);
        ctx.saveGState();
        ctx.setFillColor({0.8, 0.8, 0.8, 1});
        ctx.addLines(ring);
        ctx.drawPath(PathDrawingMode::fill);
        ctx.restoreGState();
    }
    for (double t : scale.major) {
        if (!(t > lo + 1e-12)) continue;
        if (manyAxes) {
            ringThrough(t);
            ctx.addLines(ring);
            continue;
        }
        ctx.move(point(0, t));
        for (std::size_t k = 1; k <= n; ++k) ctx.addLine(point(k % n, t));
    }
    Point last{std::numeric_limits<double>::infinity(), 0};
    for (std::size_t i = 0; i < n && !fan; ++i) {
        const Point end = along(i, hi);
        if (bitmap && i + 1 < n && squared(end, last) < spacing * spacing) continue;
        ctx.move({cx, cy});
        ctx.addLine(end);
        last = end;
    }
    ctx.strokePath();

    const Font ringFont = SpecialText::resized(font, 0.8 * ps);
    for (std::size_t j = 0; j < scale.major.size() && j < scale.labels.size(); ++j) {
        const double t = scale.major[j];
        if (t > lo + 1e-12)
            SpecialText::draw(*this, scale.labels[j], ringFont, SpecialText::darkGray, {cx + 3, cy - rho(t)}, 0, 0.5,
                              ctx);
    }

    // On a bitmap, where names stand less than a fraction of a pixel apart they overlap into a
    // ring of ink: one is drawn per that fraction of a pixel along the ring, with every name
    // where the way they are anchored changes.
    const double nameSpacing = bitmap ? 0.125 / grid : 0;
    Point lastName{std::numeric_limits<double>::infinity(), 0};
    int lastAnchor = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const double cosA = unit[i].x, sinA = unit[i].y;
        const double ax = cosA > 0.2 ? 0 : cosA < -0.2 ? 1 : 0.5;
        const double ay = sinA > 0.2 ? 0 : sinA < -0.2 ? 1 : 0.5;
        const Point anchor = along(i, hi + 0.06 * span);
        const int anchoring = static_cast<int>(2 * ax) * 3 + static_cast<int>(2 * ay);
        const bool next = i + 1 < n;
        if (bitmap && anchoring == lastAnchor && next &&
            squared(anchor, lastName) < nameSpacing * nameSpacing)
            continue;
        SpecialText::draw(*this, names[i], font, Color::black(), anchor, ax, ay, ctx);
        lastName = anchor;
        lastAnchor = anchoring;
    }

    for (const Prepared& plot : prepared) {
        const PlotSpec& spec = plot.spec;
        const std::vector<double>& y = plot.series.y;
        if (y.size() < 2) continue;
        const Color color = Color::fromRGBA(spec.color);
        std::vector<Point> vertices;
        vertices.reserve(y.size() + 1);
        for (std::size_t k = 0; k < y.size(); ++k) vertices.push_back(along(k, y[k]));

        ctx.setFillColor(color.withAlpha(spec.fillOpacity.value_or(0.15)));
        ctx.setStrokeColor(color);
        ctx.setLineWidth(spec.lineWidth);
        if (bitmap && vertices.size() > namesMeasuredOneByOne) {
            // Filled and outlined from the polygon thinned per sector round the centre and per
            // pixel column and row; the outline without what it paints over (the join and cap in
            // force, a miter and whatever cap, taken at their widest). Nothing clips it but the
            // page.
            vertices.push_back(vertices.front());
            if (PolylineReduction::reduceAround(vertices, {cx, cy}, grid, sectors))
                ring.swap(sectors);
            else
                ring.assign(vertices.begin(), vertices.end());
            vertices.pop_back();
            const std::vector<Point>& outline = PolylineReduction::reduceBothWays(ring, grid, thinned) ? thinned : ring;
            ctx.addLines(outline);
            ctx.drawPath(PathDrawingMode::fill);
            StrokeCover::Polylines edge;
            edge.add(outline);
            StrokeCover::add(ctx, edge, {spec.lineWidth, LineCap::square, LineJoin::miter}, color, grid, page);
            ctx.strokePath();
        } else {
            Path::Builder polygon;
            polygon.move(vertices.front());
            for (std::size_t k = 1; k < vertices.size(); ++k) polygon.addLine(vertices[k]);
            polygon.closeSubpath();
            ctx.addPath(polygon.build());
            ctx.drawPath(PathDrawingMode::fillStroke);
        }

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

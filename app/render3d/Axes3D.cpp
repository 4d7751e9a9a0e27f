// The three axes of a 3D box: X and Y along the floor edges nearest the viewer, Z on the vertical
// edge leftmost on the page. Each has a line, outward tick marks, tick labels aligned by the
// outward direction and a title that may end in the axis' power of ten; the Z labels give way
// to the X and Y labels they would overlap; a title is set within the page (smaller, on two
// lines, shortened, all three at one size) and moved in rather than cut at the page's edges, or
// below the title of an axis drawn before where it would cover it; the turned Z title keeps below
// the page's title and out past the other axes' labels; a label the page cannot hold is left out.
// Each axis leaves its rectangle in the hit map. Ticks falling on one device unit along the axis
// are drawn, and labelled, once; labels that would meet along an axis are thinned.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render3d/Scene3D.hpp"

namespace lumetrax {

namespace {

Rect spanned(Point a, Point b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
}

// Whether the two rectangles share an area; rectangles that only touch do not, and neither does
// a rectangle with no area.
bool overlaps(const Rect& a, const Rect& b) {
    if (!(a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0)) return false;
    return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

// Labels sit beyond the tick's end: right-aligned when it points left, left-aligned when it
// points right, centred otherwise (and likewise below, above or centred vertically).
double alignment(double outward) {
    if (outward < -0.35) return 1;
    if (outward > 0.35) return 0;
    return 0.5;
}

}  // namespace

std::string exponentTitle(std::string_view title, std::int64_t exponent) {
    std::string text(title);
    if (exponent == 0) return text;
    if (!text.empty()) text += ' ';
    text += "(\u00D710\\+(" + std::to_string(exponent) + "))";
    return text;
}

Point Scene3D::zEdge() const {
    const Point corners[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    Point best = corners[0];
    double bestX = proj.page(best.x, best.y, 0).x;
    for (int k = 1; k < 4; ++k) {
        const double x = proj.page(corners[k].x, corners[k].y, 0).x;
        if (x < bestX) {
            best = corners[k];
            bestX = x;
        }
    }
    return best;
}

Point Scene3D::outwardTowards(const BoxPoint& p) const {
    const Point from = proj.page(0.5, 0.5, 0.5), to = page(p);
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double length = std::max(std::hypot(dx, dy), 1e-9);
    return {dx / length, dy / length};
}

void Scene3D::drawAxes(DrawingContext& ctx) {
    const Graph& graph = renderer.graph;
    titleRects.clear();
    const double frontX = 1 - backX, frontY = 1 - backY;

    // Device units along an axis drawn from one box point to another: its ticks are listed one
    // per unit, as drawAxis draws them, so that a label is copied only for a tick it draws.
    auto units = [&](BoxPoint from, BoxPoint to) {
        const Point p0 = page(from), p1 = page(to);
        return std::hypot(p1.x - p0.x, p1.y - p0.y) * ctx.resolution();
    };

    const Point xOut = outwardTowards({0.5, frontY == 0 ? -0.5 : 1.5, 0.5});
    const BoxPoint x0{0, frontY, floor}, x1{1, frontY, floor};
    hitMap.xAxis =
        drawAxis(ax.ticks(units(x0, x1)), x0, x1, xOut, graph.xAxis.title, ax.resolved.exponent, false, {}, ctx);

    const Point yOut = outwardTowards({frontX == 0 ? -0.5 : 1.5, 0.5, 0.5});
    const BoxPoint y0{frontX, 0, floor}, y1{frontX, 1, floor};
    // The Y labels avoid the X labels at the corner the axes share and the X title (moved in
    // along a narrow page, it can reach under them).
    std::vector<Rect> beforeY = labelRects;
    beforeY.insert(beforeY.end(), titleRects.begin(), titleRects.end());
    hitMap.yAxis =
        drawAxis(ay.ticks(units(y0, y1)), y0, y1, yOut, graph.yAxis.title, ay.resolved.exponent, false, beforeY, ctx);

    // The Z labels avoid the X and Y labels and titles drawn so far.
    std::vector<Rect> avoid = labelRects;
    avoid.insert(avoid.end(), titleRects.begin(), titleRects.end());
    const Point edge = zEdge();
    const BoxPoint z0{edge.x, edge.y, 0}, z1{edge.x, edge.y, 1};
    hitMap.zAxis =
        drawAxis(az.ticks(units(z0, z1)), z0, z1, {-1, 0}, view.zAxis.title, az.resolved.exponent, true, avoid, ctx);
}

Rect Scene3D::drawAxis(const std::vector<Axis3D::Tick>& ticks, BoxPoint from, BoxPoint to, Point outward,
                       std::string_view title, std::int64_t exponent, bool rotateTitle, std::span<const Rect> avoid,
                       DrawingContext& ctx) {
    const double tickLength = 0.35 * fs;
    const Point p0 = page(from), p1 = page(to);
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(0.8);
    ctx.move(p0);
    ctx.addLine(p1);
    ctx.strokePath();
    Rect bounds = spanned(p0, p1);

    const double alignX = alignment(outward.x), alignY = alignment(outward.y);
    // How far the widest label reaches out from its anchor, along the outward direction.
    double reach = 0;
    struct Placed {
        Point q;
        StyledText label;
        Size size;
        Point anchor;
    };
    std::vector<Placed> placed;
    std::vector<std::optional<Rect>> boxes;
    DeviceSlots takenSlots(std::hypot(p1.x - p0.x, p1.y - p0.y) * ctx.resolution(), 0, 1);
    for (const Axis3D::Tick& tick : ticks) {
        if (!takenSlots.take(tick.position)) continue;
        const Point q{p0.x + (p1.x - p0.x) * tick.position, p0.y + (p1.y - p0.y) * tick.position};
        StyledText label = PlotRenderer::attributed(tick.label, tickFont, Color::black(), texts);
        const Size s = texts.size(label);
        reach = std::max(reach, std::abs(outward.x) * s.width + std::abs(outward.y) * s.height);
        const double out = tickLength + 0.25 * fs;
        const Point anchor{q.x + outward.x * out, q.y + outward.y * out};
        boxes.push_back(Rect{anchor.x - alignX * s.width, anchor.y - alignY * s.height, s.width, s.height});
        placed.push_back({q, std::move(label), s, anchor});
    }
    // Labels crowded along a foreshortened axis are thinned, their ticks staying.
    const LabelThinning thinning = TickLabelFit::thinned(boxes, TickLabelFit::clearanceShare * tickFont.size);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const Placed& p = placed[k];
        ctx.move(p.q);
        ctx.addLine({p.q.x + outward.x * tickLength, p.q.y + outward.y * tickLength});
        if (!thinning.shows(k)) continue;
        const Rect& rect = *boxes[k];
        // Labels that touch by up to a point (a fifth of their size when smaller) along an edge are
        // both kept.
        const double touch = std::min(1.0, 0.2 * tickFont.size);
        const Rect shrunk = rect.insetBy(touch, touch);
        if (std::any_of(avoid.begin(), avoid.end(), [&](const Rect& r) { return overlaps(r, shrunk); })) continue;
        // Drawn, a label the page cannot hold whole is left out, as thinned.
        if (!measuring && (rect.minX() < 0 || rect.maxX() > size.width || rect.minY() < 0 || rect.maxY() > size.height))
            continue;
        PlotRenderer::placeText(p.label, p.size, p.anchor, {-alignX, -alignY}, ctx);
        bounds = bounds.united(rect);
        labelRects.push_back(rect);
    }
    ctx.strokePath();

    const std::string text = titlesLeftOut ? std::string() : exponentTitle(title, exponent);
    if (!text.empty()) {
        const StyledText styled = PlotRenderer::attributed(text, axisTitleFont, Color::black(), texts);
        // Set within the page: across it, or along its height when turned; smaller, on two lines
        // or shortened where it is longer, as a graph's titles are.
        // Turned, it keeps below the page's title.
        const double ceiling = titleLines.empty() ? 0 : top;
        const double length = rotateTitle ? size.height - std::max(ceiling, margin) - margin : pageRight() - 2 * margin;
        auto fit = [&](double room) {
            return LabelRoom::fitted({styled, texts.size(styled)}, room, floorSize(), LabelRoom::mostTitleLines, texts);
        };
        std::vector<MeasuredText> lines = fit(length);
        const double distance = 0.5 * fs + tickLength + 0.4 * fs + reach;
        // Turned, it reads from bottom to top, centred on the anchor as far as the page allows and
        // to its left, its lines side by side; moved in at the page's left edge. Beside the labels
        // of an axis drawn before (the first X label at the box's corner) it moves out past them
        // where the page allows. Over the title of an axis drawn before (the X title at the page's
        // foot) it moves up as far as the page allows, and where that is not enough it is set
        // within the height above that title.
        auto turnedAt = [&](const Size& s) {
            Point at{(p0.x + p1.x) / 2 + outward.x * distance, (p0.y + p1.y) / 2 + outward.y * distance};
            const double start = at.x - s.height;
            at.x += std::max(0.0, std::min(start, pageRight() - s.height)) - start;
            const double least = ceiling + s.width / 2;
            at.y = std::clamp(at.y, least, std::max(least, size.height - s.width / 2));
            auto box = [&] { return Rect{at.x - s.height, at.y - s.width / 2, s.height, s.width}; };
            for (const Rect& label : labelRects)
                if (overlaps(box(), label) && label.minX() - 0.2 * fs - s.height >= 0)
                    at.x = std::min(at.x, label.minX() - 0.2 * fs);
            // A label it cannot move out past (the page's edge is near) it keeps above.
            for (const Rect& label : labelRects)
                if (overlaps(box(), label)) at.y = std::max(least, label.minY() - 0.2 * fs - s.width / 2);
            for (const Rect& other : titleRects)
                if (overlaps(box(), other)) at.y = std::max(least, other.minY() - 0.2 * fs - s.width / 2);
            return at;
        };
        // Where moving up is not enough, it is set within the height above what it would cover,
        // and left out where not even a shortened title fits there.
        if (rotateTitle)
            for (int round = 0; round < 4 && !lines.empty(); ++round) {
                const Size s = TextLines::blockSize(lines);
                const Point at = turnedAt(s);
                const Rect box{at.x - s.height, at.y - s.width / 2, s.height, s.width};
                double room = length;
                bool met = false;
                for (const std::vector<Rect>* rects : {&labelRects, &titleRects})
                    for (const Rect& other : *rects)
                        if (overlaps(box, other)) {
                            room = std::min(room, other.minY() - 0.2 * fs - ceiling);
                            met = true;
                        }
                if (!met) break;
                lines = room > 0 ? fit(room) : std::vector<MeasuredText>{};
            }
        if (measuring)
            for (const MeasuredText& line : lines)
                titlesAt = std::min(titlesAt, LabelRoom::madeSize(line, axisTitleFont.size));
        const Size s = TextLines::blockSize(lines);
        Point at{(p0.x + p1.x) / 2 + outward.x * distance, (p0.y + p1.y) / 2 + outward.y * distance};
        // A title reaching past the page's left or right edge is moved in along the page, its
        // start kept when it is wider than the page.
        const double width = rotateTitle ? s.height : s.width;
        const double start = at.x - (rotateTitle ? s.height : alignX * s.width);
        const double moved = std::max(0.0, std::min(start, pageRight() - width));
        Rect rect;
        if (rotateTitle) {
            at = turnedAt(s);
            double across = 0;
            for (const MeasuredText& line : lines) {
                if (line.size.height > 0)
                    PlotRenderer::placeText(line.text, line.size, at, {-0.5, (across - s.height) / line.size.height},
                                            ctx, -std::numbers::pi / 2);
                across += line.size.height;
            }
            rect = {at.x - s.height, at.y - s.width / 2, s.height, s.width};
        } else {
            double y = at.y - alignY * s.height;
            // Moved in, it would cover the labels it stood beside: it goes below them.
            if (moved != start) y = std::max(y, bounds.maxY() + 0.2 * fs);
            rect = {moved, y, s.width, s.height};
            // Over the title of an axis drawn before (two long titles of a box seen from the
            // front), it goes below that one.
            for (const Rect& other : titleRects)
                if (overlaps(rect, other)) {
                    y = other.maxY() + 0.2 * fs;
                    rect.y = y;
                }
            for (const MeasuredText& line : lines) {
                ctx.drawText(line.text, {rect.x + alignX * (s.width - line.size.width), y});
                y += line.size.height;
            }
        }
        if (!lines.empty()) {
            bounds = bounds.united(rect);
            titleRects.push_back(rect);
        }
    }
    return bounds.insetBy(-3, -3);
}

}  // namespace lumetrax

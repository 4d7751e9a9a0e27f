// The ternary plot: rows of three components as points of an equilateral triangle standing on
// its base, each point the mean of the corners weighted by the row's shares (X at the top, Y
// bottom left, the third column bottom right), over a dashed 10 % grid with percentage labels
// and the corner names. Cells are read straight from the first plot's worksheet, masked rows
// included; rows whose components are missing, negative or not finite, or whose sum is zero or
// overflows, give no point.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render3d/SpecialText.hpp"
#include "core/model/CFormat.hpp"

namespace lumetrax {

namespace {

// The corners of the triangle and the place of a composition in it.
struct Triangle {
    Point a, b, c;  // top, bottom left, bottom right

    // None unless every share is finite and not negative and their sum is finite and positive.
    std::optional<Point> place(double sa, double sb, double sc) const {
        if (!std::isfinite(sa) || !std::isfinite(sb) || !std::isfinite(sc)) return std::nullopt;
        if (sa < 0 || sb < 0 || sc < 0) return std::nullopt;
        const double sum = sa + sb + sc;
        if (!(sum > 0) || !std::isfinite(sum)) return std::nullopt;
        // The shares as parts of one first: a share near the largest double times a corner's
        // coordinate would overflow.
        const double wa = sa / sum, wb = sb / sum, wc = sc / sum;
        return Point{wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y};
    }
    // For shares that are known to be valid.
    Point at(double sa, double sb, double sc) const { return *place(sa, sb, sc); }
};

const Column* columnIn(const Worksheet& sheet, const std::optional<Uuid>& id) {
    return id ? sheet.column(*id) : nullptr;
}

}  // namespace

void PlotRenderer::drawTernary(const std::vector<Prepared>& prepared, const Rect& area, const Font& font,
                               const Font& base, DrawingContext& ctx, HitMap& hit) const {
    if (prepared.empty()) return;
    // Every plot's columns are looked up in the first plot's worksheet.
    const Worksheet* sheet = project->worksheet(prepared.front().spec.worksheetID);
    if (!sheet) return;

    const double G = font.size;
    const double hA = SpecialText::measure(*this, "A", base).height;
    const double k = 0.8660254037844386;

    // The corner names, set within the page: the top one across the area, the bottom ones each
    // within its half of it, on up to two lines, smaller down to the floor, then shortened. Names
    // on two lines take the room of their second line from the triangle.
    const PlotSpec& first = prepared.front().spec;
    auto name = [&](const std::optional<Uuid>& id) {
        const Column* column = columnIn(*sheet, id);
        return column ? column->displayName() : std::string("?");
    };
    const TextService& service = texts();
    const double floor = LabelRoom::floorSize(base.size, font.size, depth);
    const double gap = 0.35 * G;
    auto corner = [&](const std::optional<Uuid>& id, double width, int lines) {
        const StyledText text = attributed(name(id), base, Color::black(), service);
        return LabelRoom::fitted({text, service.size(text)}, width, floor, lines, service);
    };
    std::array<std::vector<MeasuredText>, 3> names;
    double aboveExtra = 0, belowExtra = 0, textsDown = 0, s = 0;
    // Where names on two lines would leave the triangle less than its share of the page (the
    // special frame leaves a margin of area.minX() round the area), they stand on one, shortened.
    const double least = LabelRoom::leastPlotShare * std::min(area.maxX() + area.minX(), area.maxY() + area.minX());
    for (int lines = LabelRoom::mostTitleLines; lines >= 1; --lines) {
        names = {corner(first.xColumnID, area.width, lines), corner(first.yColumnID, 0.5 * (area.width - gap), lines),
                 corner(first.ternaryColumnID, 0.5 * (area.width - gap), lines)};
        aboveExtra = std::max(0.0, TextLines::blockSize(names[0]).height - hA);
        belowExtra =
            std::max({0.0, TextLines::blockSize(names[1]).height - hA, TextLines::blockSize(names[2]).height - hA});
        textsDown = 2.5 * hA + 2 * G + aboveExtra + belowExtra;
        s = std::min((area.height - textsDown) / k, area.width - 4 * G);
        if (k * s >= least || aboveExtra + belowExtra == 0) break;
    }
    const double top = area.minY() + 1.3 * hA + aboveExtra + (area.height - textsDown + 2 * G - k * s) / 2;
    const Triangle tri{{area.midX(), top}, {area.midX() - s / 2, top + k * s}, {area.midX() + s / 2, top + k * s}};

    // The page: the special frame leaves a margin of area.minX() at its left, right and bottom.
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    auto onPage = [&](const Rect& box) {
        return box.minX() >= page.minX() && box.maxX() <= page.maxX() && box.minY() >= page.minY() &&
               box.maxY() <= page.maxY();
    };

    ctx.saveGState();
    ctx.setStrokeColor({0.82, 0.82, 0.82, 1});
    ctx.setLineWidth(0.5);
    ctx.setLineDash(0, {2, 2});
    for (int i = 1; i <= 9; ++i) {
        const double f = i / 10.0;
        ctx.move(tri.at(f, 1 - f, 0));
        ctx.addLine(tri.at(f, 0, 1 - f));
        ctx.move(tri.at(1 - f, f, 0));
        ctx.addLine(tri.at(0, f, 1 - f));
        ctx.move(tri.at(1 - f, 0, f));
        ctx.addLine(tri.at(0, 1 - f, f));
    }
    ctx.strokePath();
    ctx.restoreGState();

    ctx.saveGState();
    ctx.setStrokeColor(Color::black());
    ctx.setLineWidth(1);
    ctx.addLines({tri.a, tri.b, tri.c, tri.a});
    ctx.strokePath();
    ctx.restoreGState();

    // Left side: the X share, 0 at B to 100 at A; base: the Y share, 0 at C to 100 at B; right
    // side: the third share, 0 at A to 100 at C.
    // On a small triangle the labels of a side that would meet are thinned.
    const Font labelFont = SpecialText::resized(font, 0.8 * G);
    struct Side {
        std::array<double, 2> align;
        Point shift;
    };
    const std::array<Side, 3> sides{Side{{1, 0.5}, {-3, 0}}, Side{{0.5, 0}, {0, 3}}, Side{{0, 0.5}, {3, 0}}};
    auto anchor = [&](std::size_t side, double f) {
        const Point p = side == 0 ? tri.at(f, 1 - f, 0) : side == 1 ? tri.at(0, f, 1 - f) : tri.at(1 - f, 0, f);
        return Point{p.x + sides[side].shift.x, p.y + sides[side].shift.y};
    };
    std::array<LabelThinning, 3> thinning;
    std::array<std::vector<std::optional<Rect>>, 3> boxes;
    for (std::size_t side = 0; side < 3; ++side) {
        for (int i = 2; i <= 8; i += 2) {
            // A label the page cannot hold whole (a triangle too small for its labels) is left out.
            const Rect box = SpecialText::box(*this, CFormat::f(100 * (i / 10.0), 0), labelFont, anchor(side, i / 10.0),
                                              sides[side].align[0], sides[side].align[1]);
            boxes[side].push_back(onPage(box) ? std::optional<Rect>(box) : std::nullopt);
        }
        thinning[side] = TickLabelFit::thinned(boxes[side], TickLabelFit::clearanceShare * labelFont.size);
    }
    for (int i = 2, k = 0; i <= 8; i += 2, ++k) {
        const double f = i / 10.0;
        const std::string text = CFormat::f(100 * f, 0);
        for (std::size_t side = 0; side < 3; ++side)
            if (boxes[side][static_cast<std::size_t>(k)] && thinning[side].shows(static_cast<std::size_t>(k)))
                SpecialText::draw(*this, text, labelFont, SpecialText::darkGray, anchor(side, f), sides[side].align[0],
                                  sides[side].align[1], ctx);
    }

    // Each name centred on its corner as far as its part of the page allows: the top one within
    // the area, the bottom ones each within its half.
    // The legend keeps clear of them, as it keeps clear of bars.
    std::vector<Rect> labels;
    auto drawName = [&](const std::vector<MeasuredText>& lines, Point anchor, double ay, double from, double to) {
        const Size block = TextLines::blockSize(lines);
        const double x =
            std::clamp(anchor.x, from + block.width / 2, std::max(from + block.width / 2, to - block.width / 2));
        double y = anchor.y - ay * block.height;
        if (!lines.empty()) labels.push_back({x - block.width / 2, y, block.width, block.height});
        for (const MeasuredText& line : lines) {
            placeText(line.text, line.size, {x, y}, {-0.5, 0}, ctx);
            y += line.size.height;
        }
    };
    drawName(names[0], {tri.a.x, tri.a.y - 0.4 * G}, 1, area.minX(), area.maxX());
    drawName(names[1], {tri.b.x, tri.b.y + 1.4 * G}, 0, area.minX(), area.midX() - gap / 2);
    drawName(names[2], {tri.c.x, tri.c.y + 1.4 * G}, 0, area.midX() + gap / 2, area.maxX());

    for (const Prepared& plot : prepared) {
        const PlotSpec& spec = plot.spec;
        const Column* xs = columnIn(*sheet, spec.xColumnID);
        const Column* ys = sheet->column(spec.yColumnID);
        const Column* zs = columnIn(*sheet, spec.ternaryColumnID);
        if (!xs || !ys || !zs) continue;
        const Color color = Color::fromRGBA(spec.color);

        const Cells &cx = xs->values, &cy = ys->values, &cz = zs->values;
        const std::size_t rows = std::max({cx.size(), cy.size(), cz.size()});
        std::vector<Point> points;
        for (std::size_t r = 0; r < rows; ++r) {
            StopCheck::at(r, StopCheck::values);
            if (r >= cx.size() || r >= cy.size() || r >= cz.size()) continue;
            if (!cx[r] || !cy[r] || !cz[r]) continue;
            if (const std::optional<Point> point = tri.place(*cx[r], *cy[r], *cz[r])) points.push_back(*point);
        }

        if (spec.lineStyle != LineStyle::solid || spec.showPoints == std::optional<bool>(false)) {
            ctx.saveGState();
            ctx.setStrokeColor(color);
            ctx.setLineWidth(spec.lineWidth);
            // Dashes joined round, as the lines of an ordinary graph are: a bitmap rasterises many
            // dashes as one mask only where they are (cairo's own dasher takes microseconds a dash).
            const bool dashed = spec.lineStyle != LineStyle::solid;
            if (dashed) ctx.setLineJoin(LineJoin::round);
            applyDash(spec.lineStyle, spec.lineWidth, ctx);
            // The join and cap in force (a solid curve's miter), taken at their widest where what a
            // stroke may reach is bounded. Dashes end with the initial cap, butt, dots with
            // applyDash's round one.
            const CurveStroke::Pen pen{spec.lineWidth, LineCap::square, dashed ? LineJoin::round : LineJoin::miter,
                                       dashLengths(spec.lineStyle, spec.lineWidth)};
            // As a line of an ordinary graph is: thinned on the output's grid (a dashed one keeping
            // its dashes), nothing clipping it but the page; it wanders every way over the triangle.
            CurveStroke line(ctx, pen, spec.lineStyle == LineStyle::dash ? LineCap::butt : LineCap::round,
                             {.window = page, .cut = false, .wandering = true});
            line.add(points);
            line.stroke(ctx, color);
            ctx.restoreGState();
        }
        drawSymbols(spec, points, color, ctx);
        hit.curves.push_back({spec.id, std::move(points)});
    }

    if (!graph.legend.visible || prepared.size() < 2) return;
    std::vector<PlotSpec> specs;
    for (const Prepared& plot : prepared) specs.push_back(plot.spec);
    std::vector<CurvePoints> curves;
    for (const HitMap::Curve& curve : hit.curves) curves.emplace_back(curve.points);
    // A legend whose room holds no whole entry is left out.
    if (const Rect box = drawLegend(specs, area, font, ctx, curves, labels, false, 0.35 * G, area.maxX() + area.minX());
        box.width > 0 || box.height > 0)
        hit.legend = box;
}

}  // namespace lumetrax

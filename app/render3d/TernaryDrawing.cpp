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
#include <string>
#include <vector>

#include "app/render/base/StopCheck.hpp"
#include "app/render/dense/stroke/CurveStroke.hpp"
#include "app/render/graph/furniture/ChartLegend.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"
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

// Whether a line of the names, shortened, reads as another line of them or as its beginning.
bool linesReadAlike(const std::array<std::vector<MeasuredText>, 3>& names) {
    std::vector<std::string> lines;
    for (const std::vector<MeasuredText>& set : names)
        for (const MeasuredText& line : set) lines.push_back(line.text.string());
    const std::string ellipsis = TextLines::ellipsis;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].ends_with(ellipsis)) continue;
        const std::string stem = lines[i].substr(0, lines[i].size() - ellipsis.size());
        for (std::size_t j = 0; j < lines.size(); ++j)
            if (j != i && lines[j].starts_with(stem)) return true;
    }
    return false;
}

}  // namespace

void PlotRenderer::drawTernary(const std::vector<Prepared>& prepared, const Rect& area, const Font& font,
                               const Font& base, DrawingContext& ctx, HitMap& hit, RoleSizes* taken) const {
    if (prepared.empty()) return;
    // Every plot's columns are looked up in the first plot's worksheet.
    const Worksheet* sheet = project->worksheet(prepared.front().spec.worksheetID);
    if (!sheet) return;

    const double G = font.size;
    const double hA = markupSize("A", base).height;
    const double k = 0.8660254037844386;

    // The corner names, set within the page: the top one across the area, the bottom ones each
    // within its half of it, on up to two lines, smaller down to the floor, then shortened, all
    // three at one size (in a figure no larger than its panels' axis titles). Names on two lines
    // take the room of their second line from the triangle.
    const PlotSpec& first = prepared.front().spec;
    auto name = [&](const std::optional<Uuid>& id) {
        const Column* column = columnIn(*sheet, id);
        return column ? column->displayName() : std::string("?");
    };
    const TextService& service = texts();
    const double floor = std::max(LabelRoom::floorSize(base.size, font.size, depth), textFloor());
    const double gap = 0.35 * G;
    const double titleCap = roleSizes ? roleSizes->axisTitles : INFINITY;
    const Font nameFont = resized(base, std::min(base.size, titleCap));
    auto corner = [&](const std::optional<Uuid>& id, double width, int lines, const Font& at) {
        const StyledText text = attributed(name(id), at, Color::black(), service);
        return LabelRoom::fitted({text, service.size(text)}, width, std::min(floor, at.size), lines, service);
    };
    // The page: the special frame leaves a margin of area.minX() at its left, right and bottom.
    const Rect page{0, 0, area.maxX() + area.minX(), area.maxY() + area.minX()};
    auto onPage = [&](const Rect& box) {
        return box.minX() >= page.minX() && box.maxX() <= page.maxX() && box.minY() >= page.minY() &&
               box.maxY() <= page.maxY();
    };
    const Font labelFont = resized(font, std::min(0.8 * G, roleSizes ? roleSizes->tickLabels : INFINITY));
    struct Side {
        std::array<double, 2> align;
        Point shift;
    };
    const std::array<Side, 3> sides{Side{{1, 0.5}, {-3, 0}}, Side{{0.5, 0}, {0, 3}}, Side{{0, 0.5}, {3, 0}}};

    // What stands round the triangle: its percentages and corner names, the names alone (an inset
    // that gives its chart the room first leaves the percentages out), or nothing.
    enum class Shown { nothing, names, all };
    // The triangle, its labels and the corner names as laid out in a part of the area.
    struct Geometry {
        std::array<std::vector<MeasuredText>, 3> names;
        double s = 0;
        Triangle tri;
        std::array<LabelThinning, 3> thinning;
        std::array<std::vector<std::optional<Rect>>, 3> boxes;
        std::array<Point, 3> nameAt;         // each name's block centre on top (bottom names) or bottom (top one)
        std::vector<Rect> nameBoxes, shown;  // the names, and every text drawn
        double above = 0, below = 0;         // the room of the texts above and below the triangle
        Shown labels = Shown::all;
    };
    // Where names on two lines would leave the triangle less than its share of the page, they
    // stand on one, shortened.
    const double least = LabelRoom::leastPlotShare * std::min(page.width, page.height);
    auto geometry = [&](const Rect& part, Shown labels) {
        Geometry g;
        g.labels = labels;
        const bool named = labels != Shown::nothing, numbered = labels == Shown::all;
        // The percentages take 2 tick sizes beside the triangle's sides and below its base.
        const double across = numbered ? 4 * G : 0, down = numbered ? 2 * G : 0;
        double aboveExtra = 0, belowExtra = 0, textsDown = 0;
        for (int lines = LabelRoom::mostTitleLines; named && lines >= 1; --lines) {
            const double half = 0.5 * (part.width - gap);
            g.names = {corner(first.xColumnID, part.width, lines, nameFont),
                       corner(first.yColumnID, half, lines, nameFont),
                       corner(first.ternaryColumnID, half, lines, nameFont)};
            // A name set smaller for want of room sets the other two at its size.
            double smallest = nameFont.size;
            for (const std::vector<MeasuredText>& set : g.names)
                for (const MeasuredText& line : set) smallest = std::min(smallest, LabelRoom::madeSize(line, smallest));
            if (smallest < nameFont.size * (1 - 1e-9)) {
                const Font at = resized(nameFont, smallest);
                g.names = {corner(first.xColumnID, part.width, lines, at), corner(first.yColumnID, half, lines, at),
                           corner(first.ternaryColumnID, half, lines, at)};
            }
            aboveExtra = std::max(0.0, TextLines::blockSize(g.names[0]).height - hA);
            belowExtra = std::max(
                {0.0, TextLines::blockSize(g.names[1]).height - hA, TextLines::blockSize(g.names[2]).height - hA});
            textsDown = 2.5 * hA + down + aboveExtra + belowExtra;
            g.s = std::min((part.height - textsDown) / k, part.width - across);
            // Names whose shortened lines read alike ("Silt frac…", "Clay frac…") stand on fewer.
            if ((k * g.s >= least && !linesReadAlike(g.names)) || aboveExtra + belowExtra == 0) break;
        }
        if (!named) g.s = std::min(part.height / k, part.width);
        const double nameRoom = named ? 1.3 * hA + aboveExtra : 0;
        const double top = part.minY() + nameRoom + (part.height - textsDown + down - k * g.s) / 2;
        const double s = g.s;
        g.tri = {{part.midX(), top}, {part.midX() - s / 2, top + k * s}, {part.midX() + s / 2, top + k * s}};
        const Triangle& tri = g.tri;
        g.above = nameRoom + (numbered ? G : 0);
        g.below = textsDown - g.above;

        // Each name centred on its corner as far as its part of the page allows: the top one
        // within the area, the bottom ones each within its half; without the percentages below
        // the base, the bottom ones right under it.
        const double nameGap = numbered ? 0.4 * G : 0.2 * hA, baseGap = numbered ? 1.4 * G : 0.2 * hA;
        const std::array<Point, 3> anchors{Point{tri.a.x, tri.a.y - nameGap}, Point{tri.b.x, tri.b.y + baseGap},
                                           Point{tri.c.x, tri.c.y + baseGap}};
        const std::array<std::array<double, 2>, 3> within{std::array<double, 2>{part.minX(), part.maxX()},
                                                          {part.minX(), part.midX() - gap / 2},
                                                          {part.midX() + gap / 2, part.maxX()}};
        for (std::size_t n = 0; n < 3; ++n) {
            const Size block = TextLines::blockSize(g.names[n]);
            const double from = within[n][0], to = within[n][1];
            const double x = std::clamp(anchors[n].x, from + block.width / 2,
                                        std::max(from + block.width / 2, to - block.width / 2));
            const double y = anchors[n].y - (n == 0 ? 1 : 0) * block.height;
            g.nameAt[n] = {x, y};
            if (!g.names[n].empty()) {
                g.nameBoxes.push_back({x - block.width / 2, y, block.width, block.height});
            }
        }
        // Left side: the X share, 0 at B to 100 at A; base: the Y share, 0 at C to 100 at B; right
        // side: the third share, 0 at A to 100 at C.
        // On a small triangle the labels of a side that would meet are thinned.
        for (std::size_t side = 0; side < 3; ++side) {
            for (int i = 2; i <= 8; i += 2) {
                if (!numbered) {
                    g.boxes[side].push_back(std::nullopt);
                    continue;
                }
                const double f = i / 10.0;
                const Point at = side == 0   ? tri.at(f, 1 - f, 0)
                                 : side == 1 ? tri.at(0, f, 1 - f)
                                             : tri.at(1 - f, 0, f);
                // A label the page cannot hold whole (a triangle too small for its labels) is left out.
                const Rect box = markupBox(CFormat::f(100 * f, 0), labelFont,
                                           {at.x + sides[side].shift.x, at.y + sides[side].shift.y},
                                           sides[side].align[0], sides[side].align[1]);
                // Nor is one over a corner name (a small triangle's names reach its sides).
                const bool overName =
                    std::ranges::any_of(g.nameBoxes, [&](const Rect& name) { return TextPlacer::meet(box, name); });
                g.boxes[side].push_back(onPage(box) && !overName ? std::optional<Rect>(box) : std::nullopt);
            }
            g.thinning[side] = TickLabelFit::thinned(g.boxes[side], TickLabelFit::clearanceShare * labelFont.size);
            for (std::size_t i = 0; i < g.boxes[side].size(); ++i)
                if (g.boxes[side][i] && g.thinning[side].shows(i)) g.shown.push_back(*g.boxes[side][i]);
        }
        g.shown.insert(g.shown.end(), g.nameBoxes.begin(), g.nameBoxes.end());
        return g;
    };
    // Each plot's points in the triangle, read from the first plot's worksheet.
    auto pointsOf = [&](const Triangle& tri) {
        std::vector<std::vector<Point>> all;
        for (const Prepared& each : prepared) {
            const PlotSpec& spec = each.spec;
            const Column* xs = columnIn(*sheet, spec.xColumnID);
            const Column* ys = sheet->column(spec.yColumnID);
            const Column* zs = columnIn(*sheet, spec.ternaryColumnID);
            std::vector<Point> points;
            if (xs && ys && zs) {
                const Cells &cx = xs->values, &cy = ys->values, &cz = zs->values;
                const std::size_t rows = std::max({cx.size(), cy.size(), cz.size()});
                for (std::size_t r = 0; r < rows; ++r) {
                    StopCheck::at(r, StopCheck::values);
                    if (r >= cx.size() || r >= cy.size() || r >= cz.size()) continue;
                    if (!cx[r] || !cy[r] || !cz[r]) continue;
                    if (const std::optional<Point> point = tri.place(*cx[r], *cy[r], *cz[r])) points.push_back(*point);
                }
            }
            all.push_back(std::move(points));
        }
        return all;
    };

    // An inset gives its chart the room first: where its texts would leave the triangle less than
    // a third of the inset's smaller side across, the percentages are left out, then the names.
    const double leastInset = std::min(page.width, page.height) / 3;
    Geometry g = geometry(area, Shown::all);
    if (depth > 0 && g.s < leastInset) g = geometry(area, Shown::names);
    if (depth > 0 && g.s < leastInset) g = geometry(area, Shown::nothing);
    std::vector<std::vector<Point>> points = pointsOf(g.tri);
    const bool legend = graph.legend.visible && prepared.size() >= 2;
    // In a figure no larger than its panels' one legend size.
    const Font& legendFont = font;
    const double legendCap = roleSizes ? roleSizes->legend : INFINITY;
    std::vector<PlotSpec> specs;
    std::optional<ChartLegend::Split> split;
    if (legend) {
        for (const Prepared& each : prepared) specs.push_back(each.spec);
        std::vector<CurvePoints> curves;
        for (std::size_t i = 0; i < prepared.size(); ++i)
            if (columnIn(*sheet, prepared[i].spec.xColumnID) && sheet->column(prepared[i].spec.yColumnID) &&
                columnIn(*sheet, prepared[i].spec.ternaryColumnID))
                curves.emplace_back(points[i]);
        // A legend at a corner that would cover the triangle, a label or a corner name stands
        // beside or below the chart instead, the triangle keeping a side of at least a third of the
        // page's smaller side, and in a figure's panel a height (√3/2 of its side) of 0.4 of the
        // panel's smaller side, as its other charts keep both ways; where it would not, the legend
        // takes what that height leaves it, with fewer entries, before it is left out.
        if (const std::optional<Rect> corner =
                ChartLegend::cornerBox(*this, specs, area, legendFont, legendCap, curves, g.nameBoxes);
            corner && (ChartLegend::meetsTriangle(*corner, g.tri.a, g.tri.b, g.tri.c) ||
                       std::ranges::any_of(g.shown, [&](const Rect& r) { return TextPlacer::meet(r, *corner); }))) {
            const double beside = g.labels == Shown::all ? 2 * G : 0;
            // An inset gives its chart the room first: its legend stands beside or below the
            // triangle only where the triangle keeps three quarters of the side it has alone.
            const double least =
                std::max((roleSizes ? 0.4 / (std::sqrt(3.0) / 2) : 1.0 / 3) * std::min(page.width, page.height),
                         depth > 0 ? 0.75 * g.s : 0.0);
            split = ChartLegend::split(*this, specs, area, legendFont, legendCap, gap, TextPlacer::ChartShape::triangle,
                                       {beside, g.above, beside, g.below}, least,
                                       0.4 / (std::sqrt(3.0) / 2) * std::min(page.width, page.height));
            if (split->legend) {
                g = geometry(split->chart, g.labels);
                points = pointsOf(g.tri);
            }
        }
    }
    if (taken && legend) taken->legend = ChartLegend::entrySize(*this, specs, split, area, legendFont, legendCap);
    if (taken) {
        taken->tickLabels = labelFont.size;
        for (const std::vector<MeasuredText>& set : g.names)
            for (const MeasuredText& line : set)
                taken->axisTitles = std::min(taken->axisTitles, LabelRoom::madeSize(line, nameFont.size));
        // Measured only: the sizes are known before a curve is drawn.
        return;
    }
    const Triangle& tri = g.tri;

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

    auto anchor = [&](std::size_t side, double f) {
        const Point p = side == 0 ? tri.at(f, 1 - f, 0) : side == 1 ? tri.at(0, f, 1 - f) : tri.at(1 - f, 0, f);
        return Point{p.x + sides[side].shift.x, p.y + sides[side].shift.y};
    };
    for (int i = 2, k = 0; i <= 8; i += 2, ++k) {
        const double f = i / 10.0;
        const std::string text = CFormat::f(100 * f, 0);
        for (std::size_t side = 0; side < 3; ++side)
            if (g.boxes[side][static_cast<std::size_t>(k)] && g.thinning[side].shows(static_cast<std::size_t>(k)))
                drawMarkup(text, labelFont, Color::darkGray(), anchor(side, f), sides[side].align[0],
                           sides[side].align[1], ctx);
    }
    for (std::size_t n = 0; n < 3; ++n) {
        double y = g.nameAt[n].y;
        for (const MeasuredText& line : g.names[n]) {
            placeText(line.text, line.size, {g.nameAt[n].x, y}, {-0.5, 0}, ctx);
            y += line.size.height;
        }
    }

    for (std::size_t index = 0; index < prepared.size(); ++index) {
        const PlotSpec& spec = prepared[index].spec;
        if (!columnIn(*sheet, spec.xColumnID) || !sheet->column(spec.yColumnID) ||
            !columnIn(*sheet, spec.ternaryColumnID))
            continue;
        const Color color = Color::fromRGBA(spec.color);
        std::vector<Point>& plotted = points[index];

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
            line.add(plotted);
            line.stroke(ctx, color);
            ctx.restoreGState();
        }
        drawSymbols(spec, plotted, color, ctx);
        hit.curves.push_back({spec.id, std::move(plotted)});
    }

    if (!legend) return;
    if (split) {
        // Beside or below the chart; left out where the triangle would keep too little beside it.
        if (const Rect box = ChartLegend::draw(*this, specs, *split, legendFont, legendCap, ctx);
            box.width > 0 || box.height > 0)
            hit.legend = box;
        return;
    }
    std::vector<CurvePoints> curves;
    for (const HitMap::Curve& curve : hit.curves) curves.emplace_back(curve.points);
    // The legend keeps clear of the corner names, as it keeps clear of bars. A legend whose room
    // holds no whole entry is left out.
    if (const Rect box = ChartLegend::drawAtCorner(*this, specs, area, legendFont, legendCap, ctx, curves, g.nameBoxes,
                                                   0.35 * G, area.maxX() + area.minX());
        box.width > 0 || box.height > 0)
        hit.legend = box;
}

}  // namespace lumetrax

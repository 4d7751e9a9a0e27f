// The page of a pie, polar, radar or ternary graph: white paper, the margin, the optional title
// centred on the page (set within its width, smaller, on two lines or shortened), and the area
// below it handed to the drawer of the page's kind together with the tick font. On a page too
// small for the chart beside its texts, every text of the page is set smaller together. The hit
// map it returns holds no axis, so a click on such a page can only pick the title, the legend, a
// plot or the page.
#include <algorithm>
#include <array>

#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"

namespace lumetrax {

namespace {

// The share of an inset's smaller side its chart takes where setting the inset's texts smaller by
// less than a quarter (insetLeastTextShare) makes room for it.
constexpr double insetChartShare = 0.55;
constexpr double insetLeastTextShare = 0.75;

// What a chart of the kind keeps across and down its area for its labels, in sizes of the
// graph's text, as its drawer lays them out: a polar chart 2.2 tick sizes on each side (its
// labels may take the floor's size), a radar 1.6 above and below (its names and legend strip set
// themselves within about half the width), a ternary plot 2.5 line heights and 2 tick sizes down
// and 4 tick sizes across, a pie's legend about half the width.
std::array<double, 2> labelReserve(PlotKind kind, bool legend, double areaWidth, double fs, int depth) {
    const double tick = 0.92 * fs, line = 1.15 * fs;
    // An inset's labels keep their size (its floor is its tick size): they take all of theirs.
    const double polarShare = depth > 0 ? 1 : LabelRoom::floorShare;
    switch (kind) {
        case PlotKind::pie:
            return {legend ? LabelRoom::labelShare * areaWidth : 0, 0};
        case PlotKind::polar:
            // An inset's angle labels above and below its circle take their line each.
            return {4.4 * tick * polarShare, (depth > 0 ? 3.2 : 4.4) * tick * polarShare};
        case PlotKind::radar:
            return {LabelRoom::labelShare * areaWidth, 3.2 * tick};
        default:
            return {4 * tick, 2.5 * line + 2 * tick};
    }
}

}  // namespace

HitMap PlotRenderer::renderSpecial(PlotKind kind, std::vector<Prepared> prepared, DrawingContext& ctx, Size size,
                                   RoleSizes* taken) const {
    const TextService& service = texts();
    const double graphFS = PageBounds::drawn(graph.fontSize, size);

    HitMap hit;
    hit.xAxis = Rect{};
    hit.yAxis = Rect{};

    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, size.width, size.height});

    // The page laid out with every text at `scale` of its size: the fonts, the margin, the title's
    // lines and the area below them.
    struct Frame {
        double fs = 12;
        Font base, tick, title;
        double m = 0;
        std::vector<MeasuredText> titleLines;
        Rect area;
    };
    const bool titled = graph.showTitle && !graph.title.empty();
    auto frameAt = [&](double scale) {
        Frame f;
        f.fs = graphFS * scale;
        // Set smaller, an inset's texts go no lower than the page's floor (its tick labels on a
        // 7 pt page would be 4.8): where they do not fit at it, the drawer leaves them out.
        const double floor = depth > 0 ? textFloor() : 0;
        f.base = baseFont(service);
        f.base.size = std::max(f.fs, floor);
        f.tick = f.base;
        f.tick.size = std::max(f.fs * 0.92, floor);
        f.title = f.base;
        f.title.size = std::max(f.fs * 1.15, floor);
        f.m = f.fs * 0.8;
        double top = f.m;
        if (titled) {
            const StyledText title = attributed(graph.title, f.title, Color::black(), service);
            const MeasuredText made{title, service.size(title)};
            // Centred on the page, not on the area, within its margins and clear of a panel's
            // letter on either side; smaller, on two lines or shortened where it is wider, and at
            // most a quarter of the page high.
            double side = f.m;
            if (keepClear && keepClear->maxY() > f.m) side = std::max(side, keepClear->maxX() + 0.35 * f.fs);
            f.titleLines =
                LabelRoom::fitted(made, size.width - 2 * side,
                                  std::max(LabelRoom::floorSize(f.fs, f.tick.size, depth), textFloor()),
                                  LabelRoom::mostTitleLines, service, 0.25 * size.height);
            if (!f.titleLines.empty()) top = f.m + 0.5 * f.m + TextLines::blockSize(f.titleLines).height;
        }
        // A page smaller than its margins gives an empty or inverted area; the drawers take it as
        // it is.
        f.area = {f.m, top, size.width - 2 * f.m, size.height - top - f.m};
        return f;
    };
    // The chart keeps its least share of the page's smaller side beside its texts: where the
    // texts at their size (a polar chart's labels at the floor, which it sets them in where it
    // must) leave it less, all of them are set smaller together, as little as does, as far as the
    // least share of their size. A ternary triangle is as high as 0.866 of its side.
    auto chartKeepsItsRoom = [&](const Frame& f, double share = LabelRoom::leastPlotShare) {
        const auto [across, down] = labelReserve(kind, graph.legend.visible, f.area.width, f.fs, depth);
        const double high = kind == PlotKind::ternary ? 0.8660254037844386 : 1;
        const double chart = std::min(high * (f.area.width - across), f.area.height - down);
        return chart >= share * std::min(size.width, size.height);
    };
    Frame frame = frameAt(1);
    int step = 0;
    if (!chartKeepsItsRoom(frame)) {
        for (step = 1; 1 - 0.025 * step >= LabelRoom::leastShare - 1e-9; ++step) {
            frame = frameAt(1 - 0.025 * step);
            if (chartKeepsItsRoom(frame)) break;
        }
    }
    // An inset gives its chart the room first: its texts are set smaller together, by less than a
    // quarter, until the chart takes its share of the frame.
    if (depth > 0)
        while (!chartKeepsItsRoom(frame, insetChartShare) && 1 - 0.025 * (step + 1) > insetLeastTextShare)
            frame = frameAt(1 - 0.025 * ++step);

    if (!frame.titleLines.empty()) {
        double y = frame.m;
        Rect box{0.5 * size.width, frame.m, 0, 0};
        for (const MeasuredText& line : frame.titleLines) {
            const Point at{0.5 * size.width - 0.5 * line.size.width, y};
            ctx.drawText(line.text, at);
            box = box.united(Rect{at.x, at.y, line.size.width, line.size.height});
            y += line.size.height;
        }
        hit.title = box;
    }
    const Rect& area = frame.area;
    hit.plotArea = area;
    // An inset whose texts are set smaller for want of room sets its marks smaller with them.
    if (const double share = frame.fs / graphFS; depth > 0 && share < 1)
        for (Prepared& plot : prepared) {
            plot.spec.symbolSize *= share;
            plot.spec.lineWidth *= share;
        }

    // The pie's shares and the radar's names and ring labels are its tick labels (the polar and
    // ternary drawers tell their own).
    const double tickCap = roleSizes ? roleSizes->tickLabels : INFINITY;
    if (taken && kind == PlotKind::pie) taken->tickLabels = std::min(frame.tick.size, tickCap);
    // In a figure a radar's names and ring labels both take the one tick-label size.
    const Font radarFont = resized(frame.tick, std::min(frame.tick.size, tickCap));
    if (taken && kind == PlotKind::radar) taken->tickLabels = radarFont.size;
    // The pie's legend column and the radar's strip tell the size they take as they lay
    // themselves out.
    switch (kind) {
        case PlotKind::pie:
            drawPie(prepared, area, frame.tick, ctx, hit, size, taken);
            break;
        case PlotKind::polar:
            drawPolar(prepared, area, frame.tick, frame.base, ctx, hit, taken);
            break;
        case PlotKind::radar:
            drawRadar(prepared, area, radarFont, frame.tick, ctx, hit, taken);
            break;
        default:
            drawTernary(prepared, area, frame.tick, frame.base, ctx, hit, taken);
            break;
    }
    return hit;
}

}  // namespace lumetrax

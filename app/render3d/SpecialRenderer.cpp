// The page of a pie, polar, radar or ternary graph: white paper, the margin, the optional title
// centred on the page, and the area below it handed to the drawer of the page's kind together
// with the tick font. The hit map it returns holds no axis, so a click on such a page can only
// pick the title, the legend, a plot or the page.
#include "app/render/graph/HitMap.hpp"
#include "app/render/graph/PageBounds.hpp"
#include "app/render/graph/PlotRenderer.hpp"

namespace lumetrax {

HitMap PlotRenderer::renderSpecial(PlotKind kind, const std::vector<Prepared>& prepared, DrawingContext& ctx,
                                   Size size) const {
    const TextService& service = texts();
    const double fs = PageBounds::drawn(graph.fontSize, size);
    Font base = baseFont(service);
    base.size = fs;
    Font tickFont = base;
    tickFont.size = fs * 0.92;
    Font titleFont = base;
    titleFont.size = fs * 1.15;

    HitMap hit;
    hit.xAxis = Rect{};
    hit.yAxis = Rect{};

    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, size.width, size.height});

    const double m = fs * 0.8;
    double top = m;
    if (graph.showTitle && !graph.title.empty()) {
        const StyledText title = attributed(graph.title, titleFont, Color::black(), service);
        const Size t = service.size(title);
        // Centred on the page, not on the area; a title wider than the page starts left of it.
        const Point at{0.5 * size.width - 0.5 * t.width, m};
        ctx.drawText(title, at);
        hit.title = Rect{at.x, at.y, t.width, t.height};
        top = m + 0.5 * m + t.height;
    }

    // A page smaller than its margins gives an empty or inverted area; the drawers take it as it is.
    const Rect area{m, top, size.width - 2 * m, size.height - top - m};
    hit.plotArea = area;

    switch (kind) {
        case PlotKind::pie:
            drawPie(prepared, area, tickFont, ctx, hit, size);
            break;
        case PlotKind::polar:
            drawPolar(prepared, area, tickFont, base, ctx, hit);
            break;
        case PlotKind::radar:
            drawRadar(prepared, area, tickFont, ctx, hit);
            break;
        default:
            drawTernary(prepared, area, tickFont, base, ctx, hit);
            break;
    }
    return hit;
}

}  // namespace lumetrax

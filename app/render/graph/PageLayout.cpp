// Graph page layout: the white page and the fonts at the start of every pass, then, once the
// axes are resolved, the label texts and their measures, the colour-bar block, the margins, the
// decision whether the legend flows above the plot, the plot rectangle (at least 20 × 20 points,
// of equal aspect on request), the axis mappers and the column bars. Everything is sized from the
// graph's font size and measured through the renderer's text service.
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/render/graph/Legend.hpp"
#include "app/render/graph/PageBounds.hpp"
#include "app/render/graph/PlotRendererPass.hpp"

namespace lumetrax {

namespace {

using Text = PlotRenderer::Layout::Text;

constexpr double minimumPlotSide = 20;

double largestHeight(const std::vector<Text>& texts) {
    double h = 0;
    for (const Text& t : texts) h = std::max(h, t.size.height);
    return h;
}

double largestWidth(const std::vector<Text>& texts) {
    double w = 0;
    for (const Text& t : texts) w = std::max(w, t.size.width);
    return w;
}

}  // namespace

std::optional<StyledText> PlotRenderer::exponentLabel(std::int64_t exponent, const Font& tickFont,
                                                      const TextService& service) {
    if (exponent == 0) return std::nullopt;
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, exponent).ptr;
    std::string markup = "\u00D710\\+(";
    markup.append(digits, end);
    markup += ')';
    return attributed(markup, tickFont, Color::black(), service);
}

void PlotRenderer::beginPage(Pass& pass, DrawingContext& ctx) const {
    Layout& l = pass.layout;
    const double fs = PageBounds::drawn(graph.fontSize, pass.size);
    l.fontSize = fs;
    l.baseFont = baseFont(texts());
    l.baseFont.size = fs;
    l.tickFont = l.baseFont;
    l.tickFont.size = fs * 0.92;
    l.titleFont = l.baseFont;
    l.titleFont.size = fs * 1.15;
    l.tickLen = fs * 0.45;
    l.gap = fs * 0.35;
    l.margin = fs * 0.5;

    // Every graph gets a white page, also those the 3D and special renderers draw.
    ctx.saveGState();
    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, pass.size.width, pass.size.height});
    ctx.restoreGState();
}

void PlotRenderer::layOutPage(Pass& pass, DrawingContext&) const {
    Layout& l = pass.layout;
    const Axes& axes = pass.axes;
    const TextService& service = texts();
    const double fs = l.fontSize, gap = l.gap, m = l.margin;
    auto make = [&](std::string_view markup, const Font& font) {
        Text t;
        t.text = attributed(markup, font, Color::black(), service);
        t.size = service.size(t.text);
        return t;
    };
    auto measured = [&](std::optional<StyledText> text) -> std::optional<Text> {
        if (!text) return std::nullopt;
        Size size = service.size(*text);
        return Text{std::move(*text), size};
    };

    // Texts.
    const bool xHidden = graph.xAxis.labelsHidden.value_or(false);
    l.xLabels.clear();
    l.yLabels.clear();
    l.y2Labels.clear();
    // Tick labels typed many times over are measured once.
    std::unordered_map<std::string_view, Text> tickLabels;
    auto tickLabel = [&](const std::string& label) -> const Text& {
        auto found = tickLabels.find(label);
        if (found == tickLabels.end()) found = tickLabels.emplace(label, make(label, l.tickFont)).first;
        return found->second;
    };
    if (!xHidden)
        for (const std::string& label : axes.x.labels) l.xLabels.push_back(tickLabel(label));
    for (const std::string& label : axes.y.labels) l.yLabels.push_back(tickLabel(label));
    for (const std::string& label : axes.y2.labels) l.y2Labels.push_back(tickLabel(label));
    l.xTitle = make(graph.xAxis.title, l.baseFont);
    l.yTitle = make(graph.yAxis.title, l.baseFont);
    std::string y2Title = graph.y2Axis.title;
    if (graph.useY2 && y2Title.empty()) {
        // The first plot on the right axis names it; when its column is gone the title stays empty.
        for (const PlotSpec& plot : graph.plots) {
            if (!plot.onRightAxis) continue;
            if (std::optional<Column> column = project->column(plot.worksheetID, plot.yColumnID))
                y2Title = column->axisTitle();
            break;
        }
    }
    l.y2Title = make(y2Title, l.baseFont);
    l.xExponent = xHidden ? std::nullopt : measured(exponentLabel(axes.x.exponent, l.tickFont, service));
    l.yExponent = measured(exponentLabel(axes.y.exponent, l.tickFont, service));
    l.y2Exponent = graph.useY2 ? measured(exponentLabel(axes.y2.exponent, l.tickFont, service)) : std::nullopt;
    l.title.reset();
    if (graph.showTitle && !graph.title.empty()) l.title = make(graph.title, l.titleFont);
    l.topAxisTitle.reset();
    if (graph.topAxis) l.topAxisTitle = make(graph.topAxis->title, l.baseFont);

    // Measures.
    l.xLabelH = l.xLabels.empty() ? (xHidden ? 0 : fs) : largestHeight(l.xLabels);
    l.yLabelW = l.yLabels.empty() ? fs : largestWidth(l.yLabels);
    l.y2LabelW = l.y2Labels.empty() ? fs : largestWidth(l.y2Labels);
    l.bottomTick = graph.xAxis.ticksInward ? 0 : l.tickLen;
    l.leftTick = graph.yAxis.ticksInward ? 0 : l.tickLen;
    l.rightTick = graph.y2Axis.ticksInward ? 0 : l.tickLen;
    // Hidden X labels hide the X title too.
    const double xTitleBlock = !graph.xAxis.title.empty() && !xHidden ? gap + l.xTitle.size.height : 0;
    // The Y titles stand turned by a quarter turn: their height is their horizontal extent.
    const double yTitleBlock = !graph.yAxis.title.empty() ? gap + l.yTitle.size.height : 0;
    const double y2TitleBlock = !y2Title.empty() ? gap + l.y2Title.size.height : 0;
    l.halfLast = l.xLabels.empty() ? 0 : l.xLabels.back().size.width / 2;
    const double xExponentBlock = l.xExponent ? gap + l.xExponent->size.width : 0;

    // Colour bar of the first heat map, on graphs without a right axis.
    l.colorBar.reset();
    if (axes.colorBar && *axes.colorBar < pass.prepared.size() && pass.prepared[*axes.colorBar].heat) {
        const Prepared& plot = pass.prepared[*axes.colorBar];
        const HeatGrid& grid = *plot.heat;
        Layout::ColorBar bar;
        const AxisSpec spec("", true, 0, 1, true, 0.2, 1, false, false, false, true);
        bar.axis = AxisScale::resolve(spec, grid.zLo, grid.zHi, std::nullopt, 0);
        for (const std::string& label : bar.axis.labels) bar.labels.push_back(make(label, l.tickFont));
        const std::string title = plot.spec.colorBarTitle.value_or("Intensity");
        bar.title = make(title, l.baseFont);
        const double barWidth = fs * 0.9;
        const double labelWidth = bar.labels.empty() ? fs : largestWidth(bar.labels);
        const double titleBlock = !title.empty() ? gap + bar.title.size.height : 0;
        bar.width = m + gap + 0.6 * l.tickLen + barWidth + 1.5 * gap + labelWidth + titleBlock;
        l.colorBar = std::move(bar);
    }

    // Margins, in this order: the top one grows again below for a top axis and a legend above.
    l.top = l.title ? m + l.title->size.height + 2 * gap : std::max(m, 0.6 * l.xLabelH);
    if (l.yExponent || l.y2Exponent) l.top = std::max(l.top, gap + m + l.xLabelH);
    if (graph.useY2)
        l.right = l.rightTick + gap + l.y2LabelW + m + y2TitleBlock;
    else if (!l.colorBar)
        l.right = std::max(m, 0.5 * m + l.halfLast + xExponentBlock);
    else
        l.right = std::max(0.5 * m + l.halfLast, l.colorBar->width);
    if (graph.topAxis) {
        const double titleBlock = !graph.topAxis->title.empty() ? gap + l.topAxisTitle->size.height : 0;
        l.top += gap + l.xLabelH + (graph.xAxis.ticksInward ? 0 : l.tickLen) + titleBlock;
    }
    l.bottom = l.bottomTick + gap + l.xLabelH + m + xTitleBlock;
    l.left = l.leftTick + gap + l.yLabelW + m + yTitleBlock;

    const Size page = pass.size;
    auto plotRect = [&](double top) {
        return Rect{l.left, top, std::max(page.width - l.left - l.right, minimumPlotSide),
                    std::max(page.height - top - l.bottom, minimumPlotSide)};
    };

    // Bars and the legend's plots.
    bool hasBars = false;
    std::map<Uuid, BarGroup> provisionalBars;
    std::optional<Rect> provisionalPlot;
    std::optional<BarScores> provisionalScores;
    l.legendPlots.clear();
    for (const Prepared& p : pass.prepared) {
        if (p.spec.kind == PlotKind::column || p.spec.kind == PlotKind::stackedColumn) hasBars = true;
        if (p.spec.kind != PlotKind::heatmap) l.legendPlots.push_back(p.spec);
    }

    // Whether an automatic legend flows above the plot: always beside a colour bar, otherwise
    // when its box finds no free corner of the provisional plot rectangle.
    l.legendAbove = false;
    l.legendRoom.reset();
    if (graph.legend.visible && graph.legend.position == LegendPosition::automatic && !l.legendPlots.empty()) {
        const Rect r = plotRect(l.top);
        const std::array<Mapper, 3> maps = mappers(axes, r);
        if (hasBars) {
            provisionalBars = columnBars(pass.prepared, axes, r);
            provisionalPlot = r;
        }
        // Long curves are thinned to between 1500 and 3000 points for the test.
        std::vector<std::vector<Point>> curves;
        for (const Prepared& p : pass.prepared) {
            const PlotKind kind = p.spec.kind;
            if (kind == PlotKind::column || kind == PlotKind::stackedColumn || kind == PlotKind::heatmap) continue;
            const Mapper& mx = maps[0];
            const Mapper& my = yMapper(p.spec, maps);
            const std::size_t n = p.series.x.size();
            const std::size_t step = std::max<std::size_t>(1, n / 1500);
            std::vector<Point> points;
            for (std::size_t i = 0; i < n; i += step) {
                if (i >= p.series.y.size()) break;
                const std::optional<double> u = mx.map(p.series.x[i]);
                if (!u) continue;
                const std::optional<double> v = my.map(p.series.y[i]);
                if (!v) continue;
                points.push_back({*u, *v});
            }
            curves.push_back(std::move(points));
        }
        const std::vector<CurvePoints> views(curves.begin(), curves.end());
        const LegendMetrics metrics =
            legendMetrics(l.legendPlots, l.tickFont, std::nullopt, legendRoomInside(r, l.tickFont.size));
        if (l.colorBar) {
            l.legendAbove = true;
        } else {
            l.legendAbove = true;
            std::vector<Rect> boxes;
            for (LegendPosition corner : legendCorners) boxes.push_back(legendBox(corner, metrics.size, r, l.tickFont.size));
            // Each plot's footprints count where they lie, without gathering them in one list.
            std::vector<std::int64_t> covered(boxes.size(), 0);
            for (const auto& [id, group] : provisionalBars) {
                const std::vector<std::int64_t> own = occupancies(boxes, group.footprint);
                for (std::size_t c = 0; c < covered.size(); ++c) covered[c] += own[c];
            }
            if (hasBars) provisionalScores = BarScores{boxes, covered};
            for (std::size_t c = 0; c < boxes.size(); ++c)
                if (covered[c] + occupancy(boxes[c], views, {}) == 0) {
                    l.legendAbove = false;
                    break;
                }
        }
        if (l.legendAbove) {
            // Above the plot the legend takes at most what leaves the plot a third of the page's
            // height.
            l.legendRoom = LegendRoom{r.width, std::max(0.0, page.height - l.top - l.bottom - gap - page.height / 3)};
            l.top += gap + legendMetrics(l.legendPlots, l.tickFont, r.width, l.legendRoom).size.height;
        }
    }

    // The plot rectangle, narrowed or lowered so that one data unit is as long on both axes.
    Rect rect = plotRect(l.top);
    const ResolvedAxis &x = axes.x, &y = axes.y;
    if (graph.isEqualAspect() && !x.log && !y.log && x.lo < x.hi && y.lo < y.hi && !x.breakRange && !y.breakRange) {
        const double sx = (x.hi - x.lo) / rect.width, sy = (y.hi - y.lo) / rect.height;
        if (sx <= sy) {
            rect.width = (x.hi - x.lo) / sy;
        } else {
            const double height = (y.hi - y.lo) / sx;
            rect.y += rect.height - height;
            rect.height = height;
        }
    }
    l.plot = rect;
    l.maps = mappers(axes, rect);
    pass.hitMap.plotArea = rect;
    pass.hitMap.xMap = l.maps[0];
    pass.hitMap.yMap = l.maps[1];
    if (graph.useY2) pass.hitMap.y2Map = l.maps[2];
    l.bars.clear();
    l.legendBarScores.reset();
    // The bars of the provisional rectangle stand as they are when the plot kept it, and so do
    // their scores.
    if (hasBars && provisionalPlot == rect) {
        l.bars = std::move(provisionalBars);
        l.legendBarScores = std::move(provisionalScores);
    } else if (hasBars) {
        l.bars = columnBars(pass.prepared, axes, rect);
    }
}

}  // namespace lumetrax

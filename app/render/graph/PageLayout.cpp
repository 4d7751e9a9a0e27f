// Graph page layout: the white page and the fonts at the start of every pass, then, once the
// axes are resolved, the label texts and their measures, the colour-bar block, the margins, the
// decision whether the legend flows above the plot, the plot rectangle (at least 20 × 20 points,
// of equal aspect on request), the axis mappers and the column bars. Everything is sized from the
// graph's font size and measured through the renderer's text service.
#include <algorithm>
#include <charconv>
#include <cmath>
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

// The boxes of an axis' tick labels that are drawn (mapped within the frame, lo … hi), as
// `box` makes each from its page position and size.
template <typename Box>
std::vector<std::optional<Rect>> labelBoxes(const std::vector<double>& major, const std::vector<Text>& labels,
                                            const PlotRenderer::Mapper& m, double lo, double hi, Box box) {
    const std::size_t n = std::min(major.size(), labels.size());
    std::vector<std::optional<Rect>> boxes(n);
    for (std::size_t i = 0; i < n; ++i)
        if (const std::optional<double> p = m.map(major[i]); p && withinFrame(*p, lo, hi))
            boxes[i] = box(*p, labels[i].size);
    return boxes;
}

// Numbers that would meet along their axis are thinned, their ticks staying: the X labels by
// their widths (names were stood otherwise before), the vertical axes' labels by their heights.
void thinNumbers(PlotRenderer::Layout& l, const PlotRenderer::Axes& axes, bool useY2) {
    const Rect& r = l.plot;
    const auto& [mx, my, my2] = l.maps;
    const double fs = l.tickFont.size;
    if (!axes.xNames) {
        const auto boxes = labelBoxes(axes.x.major, l.xLabels, mx, r.minX(), r.maxX(), [](double p, Size s) {
            return Rect{p - s.width / 2, 0, s.width, s.height};
        });
        l.xRow.thinning = TickLabelFit::thinned(boxes, TickLabelFit::clearanceShare * fs, axes.x.major);
    }
    const double stacked = TickLabelFit::stackedClearanceShare * fs;
    // The left labels end at one x, the right ones start at one.
    const auto yBoxes = labelBoxes(axes.y.major, l.yLabels, my, r.minY(), r.maxY(), [](double p, Size s) {
        return Rect{-s.width, p - s.height / 2, s.width, s.height};
    });
    l.yThinning = TickLabelFit::thinned(yBoxes, stacked, axes.y.major);
    l.y2Thinning = {};
    if (useY2) {
        const auto y2Boxes = labelBoxes(axes.y2.major, l.y2Labels, my2, r.minY(), r.maxY(), [](double p, Size s) {
            return Rect{0, p - s.height / 2, s.width, s.height};
        });
        l.y2Thinning = TickLabelFit::thinned(y2Boxes, stacked, axes.y2.major);
    }
}

// The category names of the X axis as they stand below the plot and, where a top axis repeats
// them, above it: one stand for both, never turned back within one layout (each round of the
// margins only narrows the plot), and the lines of the names once they had to wrap.
class NameRows {
public:
    struct Stand {
        TickLabelFit::NameFit fit;
        std::vector<std::optional<double>> positions;
        double bottomDepth = 0;
        double topDepth = 0;
        double leftmost = 0;  // page x reached by the drawn names, below and above
        double rightmost = 0;
    };

    // `names` measured in `font`; `levelDepth` the height of the row while the names stand level;
    // `below` and `above` whether they are drawn under the plot and over it.
    NameRows(const PlotRenderer& renderer, const PlotRenderer::Axes& axes, const std::vector<Text>& names,
             const Font& font, double clearance, double levelDepth, bool below, bool above, const TextService& service)
        : renderer_(renderer),
          axes_(axes),
          names_(names),
          font_(font),
          clearance_(clearance),
          levelDepth_(levelDepth),
          below_(below),
          above_(above),
          service_(service) {
        for (const Text& t : names) level_.push_back(t.size);
    }

    Stand stand(const Rect& plot) {
        Stand out;
        const PlotRenderer::Mapper mx = renderer_.mappers(axes_, plot)[0];
        const std::size_t n = std::min(names_.size(), axes_.x.major.size());
        out.positions.assign(n, std::nullopt);
        for (std::size_t i = 0; i < n; ++i)
            if (const std::optional<double> p = mx.map(axes_.x.major[i]);
                p && withinFrame(*p, plot.minX(), plot.maxX()))
                out.positions[i] = p;
        const std::span<const Size> level(level_.data(), n);
        out.fit = TickLabelFit::fitNames(out.positions, level, {}, clearance_, least_);
        if (out.fit.stand != NameStand::level && least_ <= NameStand::wrapped && mayWrap(out.positions, level))
            out.fit = TickLabelFit::fitNames(out.positions, level, std::span<const Size>(wrappedSizes_.data(), n),
                                             clearance_, least_);
        least_ = out.fit.stand;
        if (out.fit.stand == NameStand::level) {
            out.bottomDepth = out.topDepth = levelDepth_;
            return out;
        }
        out.leftmost = INFINITY;
        out.rightmost = -INFINITY;
        for (std::size_t i = 0; i < n; ++i) {
            if (!out.positions[i] || !out.fit.thinning.shows(i)) continue;
            const Size size = sizeOf(out.fit.stand, i);
            out.bottomDepth = out.topDepth = std::max(out.bottomDepth, TickLabelFit::depth(out.fit.stand, size));
            for (bool side : {true, false}) {
                if (!(side ? below_ : above_)) continue;
                const auto [left, right] = TickLabelFit::reach(out.fit.stand, size, side);
                out.leftmost = std::min(out.leftmost, *out.positions[i] - left);
                out.rightmost = std::max(out.rightmost, *out.positions[i] + right);
            }
        }
        return out;
    }

    TickLabelRow row(const Stand& stand, bool below) const {
        TickLabelRow row;
        row.stand = stand.fit.stand;
        row.thinning = stand.fit.thinning;
        row.depth = below ? stand.bottomDepth : stand.topDepth;
        if (row.stand == NameStand::wrapped)
            for (std::size_t i = 0; i < names_.size(); ++i) {
                if (i < wraps_.size() && wraps_[i])
                    row.lines.push_back({(*wraps_[i])[0], (*wraps_[i])[1]});
                else
                    row.lines.push_back({names_[i]});
            }
        return row;
    }

private:
    Size sizeOf(NameStand stand, std::size_t i) const {
        return stand == NameStand::wrapped && i < wrappedSizes_.size() ? wrappedSizes_[i] : level_[i];
    }

    // Whether wrapping could make the names fit at all: no wider line is narrower than half the
    // name less a space. Only then are the names broken and measured, so that thousands of names
    // that could never fit cost nothing more.
    bool mayWrap(std::span<const std::optional<double>> positions, std::span<const Size> level) {
        if (wrapsMade_) return true;
        const double space = service_.width(" ", font_);
        std::vector<Size> least(level.begin(), level.end());
        bool anySpace = false;
        for (std::size_t i = 0; i < least.size(); ++i)
            if (names_[i].text.string().find(' ') != std::string::npos) {
                anySpace = true;
                least[i].width = std::max(0.0, least[i].width / 2 - space);
            }
        if (!anySpace) return false;
        if (TickLabelFit::fitNames(positions, level, least, clearance_, least_).stand != NameStand::wrapped)
            return false;
        wrapsMade_ = true;
        for (std::size_t i = 0; i < names_.size(); ++i) {
            wraps_.push_back(TickLabelFit::wrapped(names_[i].text, service_));
            const auto& w = wraps_.back();
            wrappedSizes_.push_back(
                w ? Size{std::max((*w)[0].size.width, (*w)[1].size.width), (*w)[0].size.height + (*w)[1].size.height}
                  : names_[i].size);
        }
        return true;
    }

    const PlotRenderer& renderer_;
    const PlotRenderer::Axes& axes_;
    const std::vector<Text>& names_;
    Font font_;
    double clearance_;
    double levelDepth_;
    bool below_, above_;
    const TextService& service_;
    std::vector<Size> level_;
    NameStand least_ = NameStand::level;
    bool wrapsMade_ = false;
    std::vector<std::optional<std::array<MeasuredText, 2>>> wraps_;
    std::vector<Size> wrappedSizes_;
};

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

    // Category names that would meet on one line wrap, slant or stand upright; the margins grow
    // to hold them. Their stand depends on the plot's width alone, which the margins beside it
    // set, so it is settled before the legend and the plot's height.
    const double clearance = TickLabelFit::clearanceShare * l.tickFont.size;
    const bool bottomNames = axes.xNames && !l.xLabels.empty();
    const bool topNames =
        graph.topAxis && graph.topAxis->transform == AxisTransform::same && axes.xNames && !axes.x.labels.empty();
    l.xRow = TickLabelRow{};
    l.xRow.depth = l.xLabelH;
    l.topRow.reset();
    l.xRowSpan.reset();
    std::vector<Text> topOnly;
    if (!bottomNames && topNames)
        for (const std::string& label : axes.x.labels) topOnly.push_back(tickLabel(label));
    NameRows rows(*this, axes, bottomNames ? l.xLabels : topOnly, l.tickFont, clearance, l.xLabelH, bottomNames,
                  topNames, service);
    NameRows::Stand stand;
    const double baseTop = l.top;
    // Where the names stand on a plot rectangle, with the bottom (and top) margins that hold them.
    auto settle = [&](const Rect& r) {
        stand = rows.stand(r);
        if (bottomNames) l.bottom = l.bottomTick + gap + stand.bottomDepth + m + xTitleBlock;
        if (topNames) l.top = baseTop + stand.topDepth - l.xLabelH;
    };
    if (bottomNames || topNames) {
        const double baseLeft = l.left, baseRight = l.right;
        // Turned names reach beyond the plot: the left margin grows until the first one ends
        // within the page margin, and the right one holds what reaches past the plot's edge.
        // Each round moves the margins nearer to where they hold, and names never turn back, so a
        // few rounds settle them.
        for (int round = 0; round < 12; ++round) {
            settle(plotRect(l.top));
            if (stand.fit.stand == NameStand::level) break;
            const double left = std::max(baseLeft, l.left + m - stand.leftmost);
            double right = baseRight;
            const double beyond = std::max(0.0, stand.rightmost - (page.width - l.right));
            if (!graph.useY2)
                right = l.colorBar ? std::max(0.5 * m + beyond, l.colorBar->width)
                                   : std::max(m, 0.5 * m + beyond + xExponentBlock);
            if (std::abs(left - l.left) < 1e-3 && std::abs(right - l.right) < 1e-3) break;
            l.left = left;
            l.right = right;
        }
    }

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
    auto finalRect = [&] {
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
        return rect;
    };
    Rect rect = finalRect();
    if (bottomNames || topNames) {
        // A plot narrowed to equal aspect may leave its names too little room: they turn further
        // and the margins above and below grow with them (the legend's band above staying).
        for (int round = 0; round < 4 && rect.width < plotRect(l.top).width; ++round) {
            const TickLabelFit::NameFit before = stand.fit;
            const double legendBand = l.top - (baseTop + stand.topDepth - l.xLabelH);
            settle(rect);
            if (topNames) l.top += legendBand;
            if (stand.fit.stand == before.stand && stand.fit.thinning == before.thinning) break;
            rect = finalRect();
        }
        if (bottomNames) l.xRow = rows.row(stand, true);
        if (topNames) l.topRow = rows.row(stand, false);
        if (bottomNames && stand.fit.stand != NameStand::level) l.xRowSpan = std::pair{stand.leftmost, stand.rightmost};
    }
    l.plot = rect;
    l.maps = mappers(axes, rect);
    thinNumbers(l, axes, graph.useY2);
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

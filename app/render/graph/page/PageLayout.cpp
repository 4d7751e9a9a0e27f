// Graph page layout: the white page and the fonts at the start of every pass, then, once the
// axes are resolved, the label texts and their measures, the colour-bar block, the margins, the
// decision whether the legend flows above the plot, the plot rectangle (at least 20 × 20 points,
// less only in an inset too small for its labels beside that; of equal aspect on request), the
// axis mappers and the column bars. Everything is sized from the
// graph's font size and measured through the renderer's text service.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/render/graph/furniture/Legend.hpp"
#include "app/render/graph/page/NameRows.hpp"
#include "app/render/graph/placement/LabelRoom.hpp"
#include "app/render/graph/placement/PageBounds.hpp"
#include "app/render/graph/placement/TextPlacer.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"

namespace lumetrax {

namespace {

using Text = PlotRenderer::Layout::Text;

constexpr double minimumPlotSide = 20;
// What an inset too small for its labels beside a plot of that side keeps of its plot instead.
constexpr double leastInsetPlotSide = 6;
// Of a graph's height and width, labels, titles and margins take no more than about half where
// they can help it (names turning, set smaller and shortened): the plot keeps at least the rest.
using LabelRoom::labelShare;
// What a panel's texts keep from its letter, as a share of the font size.
constexpr double letterClearance = 0.15;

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

// Text as compared with a name: without its blanks, so that lines broken at a blank or after a
// hyphen read as the text on one line.
std::string squeezed(std::string s) {
    std::erase(s, ' ');
    return s;
}

// Whether a title set on these lines is shortened so that what shows of it reads as the
// beginning of one of the names.
bool readsAsNameBeginning(const std::vector<Text>& lines, const std::vector<std::string>& names) {
    std::string shown;
    for (const Text& line : lines) shown += line.text.string();
    const std::string mark = TextLines::ellipsis;
    if (!shown.ends_with(mark)) return false;
    shown = squeezed(shown.substr(0, shown.size() - mark.size()));
    if (shown.empty()) return false;
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        const std::string n = squeezed(name);
        return n.size() > shown.size() && n.starts_with(shown);
    });
}

// The title without the longest beginning it shares with a name (up to where a word ends), an
// ellipsis in its place; none where it shares none.
std::optional<Text> titleApartFromNames(const Text& title, const std::vector<std::string>& names,
                                        const TextService& service) {
    const std::string whole = title.text.string();
    std::size_t shared = 0;
    for (const std::string& name : names)
        shared = std::max(shared, TextPlacer::sharedBeginning(std::array{whole, name}));
    while (shared < whole.size() && whole[shared] == ' ') ++shared;
    if (shared == 0 || shared >= whole.size()) return std::nullopt;
    StyledText apart = TextPlacer::withoutBeginning(title.text, shared);
    Text out;
    out.size = service.size(apart);
    out.text = std::move(apart);
    return out;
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
    setPageFonts(pass.layout, pass.size, 1);

    // Every graph gets a white page, also those the 3D and special renderers draw.
    ctx.saveGState();
    ctx.setFillColor(Color::white());
    ctx.fill({0, 0, pass.size.width, pass.size.height});
    ctx.restoreGState();
}

void PlotRenderer::setPageFonts(Layout& l, Size page, double scale) const {
    const double fs = PageBounds::drawn(graph.fontSize, page) * scale;
    // No text is set under the page's floor, however small the page sets its texts.
    const double floor = textFloor();
    l.textScale = scale;
    l.fontSize = fs;
    l.baseFont = baseFont(texts());
    l.baseFont.size = std::max(fs, floor);
    l.tickFont = l.baseFont;
    l.tickFont.size = std::max(fs * 0.92, floor);
    l.titleFont = l.baseFont;
    l.titleFont.size = std::max(fs * 1.15, floor);
    l.tickLen = fs * 0.45;
    l.gap = fs * 0.35;
    l.margin = fs * 0.5;
    l.labelFloor = std::max(LabelRoom::floorSize(fs, l.tickFont.size, depth), floor);
    // Below the labels' floor where the figure's panels share a smaller size, never below the page's.
    l.tickFont.size = std::max(std::min(l.tickFont.size, l.caps.tickLabels), floor);
    l.axisTitleFont = l.baseFont;
    l.axisTitleFont.size = std::max(std::min(fs, l.caps.axisTitles), floor);
    l.clearTop = 0;
    if (keepClear && keepClear->maxY() > 0 && keepClear->minX() < page.width)
        l.clearTop = keepClear->maxY() + letterClearance * fs;
}

std::vector<PlotRenderer::Layout::Text> PlotRenderer::Layout::acrossTitle(const Text& title, double pageWidth,
                                                                          const TextService& service) const {
    const double length = pageWidth - 2 * margin;
    // A page whose margins alone take its width (a font as large as the page) shows the title
    // as it is: nothing set within the page could show it.
    if (!(length > 0)) return title.text.empty() ? std::vector<Text>{} : std::vector<Text>{title};
    return LabelRoom::fitted(title, length, std::min(labelFloor, LabelRoom::madeSize(title, labelFloor)),
                             LabelRoom::mostTitleLines, service);
}

std::vector<PlotRenderer::Layout::Text> PlotRenderer::Layout::sideTitle(
    const Text& title, double plotHeight, double pageHeight, const TextService& service,
    std::optional<TextLines::Pieces>* pieces) const {
    const double length = std::min(1.08 * plotHeight, pageHeight - clearTop);
    if (!(length > 0)) return title.text.empty() ? std::vector<Text>{} : std::vector<Text>{title};
    return LabelRoom::fitted(title, length, std::min(labelFloor, LabelRoom::madeSize(title, labelFloor)),
                             LabelRoom::mostTitleLines, service, INFINITY, pieces);
}

std::pair<PlotRenderer::RoleSizes, PlotRenderer::RoleSizes> PlotRenderer::roleSizesOf(const Layout& l) {
    RoleSizes least, most{0, 0, 0};
    auto tick = [&](double size) {
        least.tickLabels = std::min(least.tickLabels, size);
        most.tickLabels = std::max(most.tickLabels, size);
    };
    auto title = [&](const std::vector<Text>& lines) {
        for (const Text& line : lines) {
            const double size = LabelRoom::madeSize(line, 0);
            if (!(size > 0)) continue;
            least.axisTitles = std::min(least.axisTitles, size);
            most.axisTitles = std::max(most.axisTitles, size);
        }
    };
    if (!l.yLabels.empty() || !l.y2Labels.empty() || (l.colorBar && !l.colorBar->labels.empty())) tick(l.tickFont.size);
    for (const TickLabelRow* row : {&l.xRow, l.topRow ? &*l.topRow : nullptr}) {
        if (!row || l.xLabels.empty()) continue;
        for (std::size_t i = 0; i < l.xLabels.size(); ++i) {
            if (!row->thinning.shows(i)) continue;
            if (i < row->lines.size() && !row->lines[i].empty())
                for (const Text& line : row->lines[i]) tick(LabelRoom::madeSize(line, l.tickFont.size));
            else
                tick(l.tickFont.size);
        }
    }
    for (const std::optional<std::vector<Text>>* lines :
         {&l.xTitleLines, &l.yTitleLines, &l.y2TitleLines, &l.topAxisTitleLines})
        if (*lines) title(**lines);
    if (l.colorBar) title(l.colorBar->titleLines);
    return {least, most};
}

void PlotRenderer::layOutPage(Pass& pass, DrawingContext& ctx) const {
    pass.layout.caps = roleSizes.value_or(RoleSizes{});
    layOutScaled(pass, ctx);
    // Each role at one size: where the room set some of its texts smaller than the others (names
    // at the floor, a long Y title), the page is laid out again with all of them that small. The
    // texts then take less room, so the smaller ones hold at that size.
    for (int round = 0; round < 2; ++round) {
        const auto [least, most] = roleSizesOf(pass.layout);
        const RoleSizes& caps = pass.layout.caps;
        const bool ticks = least.tickLabels < most.tickLabels * (1 - 1e-6) && least.tickLabels < caps.tickLabels;
        const bool titles = least.axisTitles < most.axisTitles * (1 - 1e-6) && least.axisTitles < caps.axisTitles;
        if (!ticks && !titles) return;
        RoleSizes next = caps;
        if (ticks) next.tickLabels = least.tickLabels;
        if (titles) next.axisTitles = least.axisTitles;
        pass.layout.caps = next;
        layOutScaled(pass, ctx);
    }
}

void PlotRenderer::layOutScaled(Pass& pass, DrawingContext& ctx) const {
    pass.layout.leastPlotSide = minimumPlotSide;
    setPageFonts(pass.layout, pass.size, 1);
    pass.layout.titlesLeftOut = 0;
    pass.layout.insetLeftOut = {};
    layOutPageTexts(pass, ctx);
    // Where even with its labels at the floor the margins leave the plot less than its least
    // share of the page's height or width (a graph of a few centimetres at a large text size),
    // every text of the page is set smaller together: by what the margins, which follow the text
    // size, would have to give, as far as the least share of the size. At the least size the
    // titles go where the plot lacks room even so: the page's title first, then the axis titles.
    // A page whose margins alone take its width or height even at the least size (a font as large
    // as the page) keeps its texts' own size and titles, as nothing set smaller would fit it
    // either. Ordinary pages are laid out once.
    const Size page = pass.size;
    // The plot never gets less than its least side: margins that leave it less would put the
    // texts beyond the page, as much as they take of it too.
    auto beyond = [&] {
        const Layout& l = pass.layout;
        return page.width - l.left - l.right < minimumPlotSide || page.height - l.top - l.bottom < minimumPlotSide;
    };
    auto need = [&] {
        const Layout& l = pass.layout;
        const double across = l.left + l.right, down = l.top + l.bottom;
        const double rest = 1 - LabelRoom::leastPlotShare;
        return std::min(across > 0 ? rest * page.width / across : 1.0, down > 0 ? rest * page.height / down : 1.0);
    };
    double lacking = need();
    if (!(lacking < 1 - 1e-9) && !beyond()) return;
    // One step smaller: every text by `share` of its scale, down to the least share; at that the
    // titles go, the page's first. False where nothing is left to give.
    // The least share stops where the tick labels reach the page's text floor: below it texts are
    // left out, not set smaller.
    const double leastScale =
        std::max(LabelRoom::leastShare, std::min(1.0, textFloor() / (0.92 * PageBounds::drawn(graph.fontSize, page))));
    auto smaller = [&](double share) {
        Layout& l = pass.layout;
        if (l.textScale > leastScale + 1e-9) {
            setPageFonts(l, page, std::max(leastScale, std::min(l.textScale - 0.025, l.textScale * share * 0.98)));
            return true;
        }
        if (l.titlesLeftOut < 2) {
            ++l.titlesLeftOut;
            return true;
        }
        return false;
    };
    const Layout own = pass.layout;
    const HitMap ownHits = pass.hitMap;
    for (int round = 0; round < 8 && lacking < 1 - 1e-9; ++round) {
        if (!smaller(lacking)) break;
        layOutPageTexts(pass, ctx);
        lacking = need();
    }
    if (lacking < 1 - 1e-9 && 2 * pass.layout.margin >= std::min(page.width, page.height)) {
        pass.layout = own;
        pass.hitMap = ownHits;
        return;
    }
    // Texts that would still leave the plot less than its least side reach beyond the page (an
    // inset's frame): an inset leaves its axis titles out first, keeping its labels' size; then
    // the texts are set smaller again, down to the least share, and the titles go.
    auto fits = [&] {
        const Layout& l = pass.layout;
        const double across = l.left + l.right, down = l.top + l.bottom;
        return std::min(across > 0 ? (page.width - minimumPlotSide) / across : 1.0,
                        down > 0 ? (page.height - minimumPlotSide) / down : 1.0);
    };
    for (int round = 0; round < 12 && beyond(); ++round) {
        if (depth > 0 && pass.layout.titlesLeftOut < 2) {
            pass.layout.titlesLeftOut = 2;
        } else if (!smaller(std::max(fits(), 0.0))) {
            // With the least size and the other titles gone, a top axis's title still above the
            // plot goes too: a legend above it and two rows of numbers pushed the X labels past
            // a small panel's foot.
            if (!graph.topAxis || pass.layout.titlesLeftOut >= 3) break;
            pass.layout.titlesLeftOut = 3;
        }
        layOutPageTexts(pass, ctx);
    }
    // An inset smaller still gives its plot less room rather than draw its labels across its frame.
    if (depth > 0 && beyond()) {
        pass.layout.leastPlotSide = leastInsetPlotSide;
        layOutPageTexts(pass, ctx);
    }
    // Where even that plot leaves its texts across the frame, the inset leaves out its colour
    // bar's title, then its legend, then the colour bar's labels; the plot takes what is left.
    auto across = [&] {
        const Layout& l = pass.layout;
        return page.width - l.left - l.right < l.leastPlotSide - 1e-9 ||
               page.height - l.top - l.bottom < l.leastPlotSide - 1e-9;
    };
    if (depth == 0 || !across()) return;
    Layout::LeftOut& out = pass.layout.insetLeftOut;
    if (pass.layout.colorBar && !pass.layout.colorBar->title.text.empty()) {
        out.colorBarTitle = true;
        layOutPageTexts(pass, ctx);
    }
    if (across() && pass.layout.legendAbove) {
        out.legend = true;
        layOutPageTexts(pass, ctx);
    }
    if (across() && pass.layout.colorBar && !pass.layout.colorBar->labels.empty()) {
        out.colorBarLabels = true;
        layOutPageTexts(pass, ctx);
    }
    if (across()) {
        const Layout& l = pass.layout;
        const double left = std::min(page.width - l.left - l.right, page.height - l.top - l.bottom);
        if (left > 0) {
            pass.layout.leastPlotSide = left;
            layOutPageTexts(pass, ctx);
        }
    }
}

void PlotRenderer::layOutPageTexts(Pass& pass, DrawingContext&) const {
    Layout& l = pass.layout;
    const Axes& axes = pass.axes;
    const TextService& service = texts();
    const double fs = l.fontSize, gap = l.gap, m = l.margin;
    const Size page = pass.size;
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
    auto height = [](const std::vector<Text>& lines) { return TextLines::blockSize(lines).height; };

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
    l.xTitle = make(graph.xAxis.title, l.axisTitleFont);
    l.yTitle = make(graph.yAxis.title, l.axisTitleFont);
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
    l.y2Title = make(y2Title, l.axisTitleFont);
    l.xExponent = xHidden ? std::nullopt : measured(exponentLabel(axes.x.exponent, l.tickFont, service));
    l.yExponent = measured(exponentLabel(axes.y.exponent, l.tickFont, service));
    l.y2Exponent = graph.useY2 ? measured(exponentLabel(axes.y2.exponent, l.tickFont, service)) : std::nullopt;
    l.title.reset();
    if (graph.showTitle && !graph.title.empty() && l.titlesLeftOut < 1) l.title = make(graph.title, l.titleFont);
    const bool axisTitles = l.titlesLeftOut < 2;
    l.topAxisTitle.reset();
    // The top axis's title goes last, where the texts reach beyond the page without the others.
    if (graph.topAxis && l.titlesLeftOut < 3) l.topAxisTitle = make(graph.topAxis->title, l.axisTitleFont);

    // Titles read across the page fit its width: smaller, on two lines, shortened. The page
    // title leaves a panel's letter its corner.
    l.xTitleLines = !graph.xAxis.title.empty() && !xHidden && axisTitles ? l.acrossTitle(l.xTitle, page.width, service)
                                                                         : std::vector<Text>{};
    l.titleLines.reset();
    if (l.title) {
        const double letter = l.clearTop > 0 && keepClear ? std::max(0.0, keepClear->maxX() + gap - m) : 0;
        l.titleLines = l.acrossTitle(*l.title, page.width - letter, service);
        // A title of which too little would show is left out.
        if (l.titleLines->empty()) {
            l.title.reset();
            l.titleLines.reset();
        }
    }
    l.topAxisTitleLines.reset();
    if (l.topAxisTitle) l.topAxisTitleLines = l.acrossTitle(*l.topAxisTitle, page.width, service);

    // Measures.
    l.xLabelH = l.xLabels.empty() ? (xHidden ? 0 : fs) : largestHeight(l.xLabels);
    l.yLabelW = l.yLabels.empty() ? fs : largestWidth(l.yLabels);
    l.y2LabelW = l.y2Labels.empty() ? fs : largestWidth(l.y2Labels);
    l.bottomTick = graph.xAxis.ticksInward ? 0 : l.tickLen;
    l.leftTick = graph.yAxis.ticksInward ? 0 : l.tickLen;
    l.rightTick = graph.y2Axis.ticksInward ? 0 : l.tickLen;
    // Hidden X labels hide the X title too.
    const double xTitleBlock = !l.xTitleLines->empty() ? gap + height(*l.xTitleLines) : 0;
    l.halfLast = l.xLabels.empty() ? 0 : l.xLabels.back().size.width / 2;
    const double xExponentBlock = l.xExponent ? gap + l.xExponent->size.width : 0;

    // Colour bar of the first heat map, on graphs without a right axis.
    l.colorBar.reset();
    double colorBarBase = 0;  // its width without the title
    if (axes.colorBar && *axes.colorBar < pass.prepared.size() && pass.prepared[*axes.colorBar].heat) {
        const Prepared& plot = pass.prepared[*axes.colorBar];
        const HeatGrid& grid = *plot.heat;
        Layout::ColorBar bar;
        const AxisSpec spec("", true, 0, 1, true, 0.2, 1, false, false, false, true);
        bar.axis = AxisScale::resolve(spec, grid.zLo, grid.zHi, std::nullopt, 0);
        const bool labels = !l.insetLeftOut.colorBarLabels;
        if (labels)
            for (const std::string& label : bar.axis.labels) bar.labels.push_back(make(label, l.tickFont));
        const std::string title = !l.insetLeftOut.colorBarTitle ? plot.spec.colorBarTitle.value_or("Intensity") : "";
        bar.title = make(title, l.axisTitleFont);
        const double barWidth = fs * 0.9;
        const double labelWidth = bar.labels.empty() ? fs : largestWidth(bar.labels);
        colorBarBase = m + gap + 0.6 * l.tickLen + barWidth + (labels ? 1.5 * gap + labelWidth : 0);
        bar.width = colorBarBase;
        l.colorBar = std::move(bar);
    }

    // Margins, in this order: the top one grows again below for a top axis and a legend above.
    l.top = l.title ? m + height(*l.titleLines) + 2 * gap : std::max(m, 0.6 * l.xLabelH);
    if (l.yExponent || l.y2Exponent) l.top = std::max(l.top, gap + m + l.xLabelH);
    double topAxisBand = 0;
    l.topLabelRaise = 0;
    if (graph.topAxis) {
        const double titleBlock =
            l.topAxisTitleLines && !graph.topAxis->title.empty() ? gap + height(*l.topAxisTitleLines) : 0;
        const double tick = graph.xAxis.ticksInward ? 0 : l.tickLen;
        // Labels reaching past the plot's side (names, a first number centred on its corner)
        // would meet the top Y labels there.
        const double yRise = 0.5 * std::max(l.yLabels.empty() ? 0.0 : largestHeight(l.yLabels),
                                            l.y2Labels.empty() ? 0.0 : largestHeight(l.y2Labels));
        if (yRise > 0) l.topLabelRaise = std::max(0.0, yRise + 0.2 * gap - tick - 0.6 * gap);
        topAxisBand = gap + l.xLabelH + tick + l.topLabelRaise + titleBlock;
        l.top += topAxisBand;
    }
    // Below a panel's letter: what stands above the plot's top left corner (the top Y label, the
    // exponent, a top axis) starts under it.
    double rise = std::max(l.yLabels.empty() ? 0.0 : 0.5 * largestHeight(l.yLabels), topAxisBand);
    if (l.yExponent) rise = std::max(rise, 0.6 * gap + l.yExponent->size.height);
    if (l.clearTop > 0) l.top = std::max(l.top, l.clearTop + rise);
    l.bottom = l.bottomTick + gap + l.xLabelH + m + xTitleBlock;
    double yTitleBlock = 0, y2TitleBlock = 0;
    auto baseLeft = [&] { return l.leftTick + gap + l.yLabelW + m + yTitleBlock; };
    auto baseRight = [&] {
        if (graph.useY2) return l.rightTick + gap + l.y2LabelW + m + y2TitleBlock;
        if (l.colorBar) return std::max(0.5 * m + l.halfLast, l.colorBar->width);
        return std::max(m, 0.5 * m + l.halfLast + xExponentBlock);
    };
    l.left = baseLeft();
    l.right = baseRight();

    auto plotRect = [&](double top) {
        return Rect{l.left, top, std::max(page.width - l.left - l.right, l.leastPlotSide),
                    std::max(page.height - top - l.bottom, l.leastPlotSide)};
    };
    // The titles beside the plot, set for its height: their blocks widen the side margins. The
    // rounds below mostly ask again for the height they asked for before: each title is set once
    // per height.
    struct Set {
        double plotHeight = -1;
        std::vector<Text> lines;
        std::optional<TextLines::Pieces> pieces;
    };
    Set ySet, y2Set, barSet, yApartSet;
    auto side = [&](const Text& title, double plotHeight, Set& set) -> const std::vector<Text>& {
        if (set.plotHeight != plotHeight) {
            set.plotHeight = plotHeight;
            set.lines = l.sideTitle(title, plotHeight, page.height, service, &set.pieces);
        }
        return set.lines;
    };
    // A Y title shortened so that it reads as the beginning of a category name along X (a box
    // plot's groups named like the title, or the title one group's name and its unit) or of a
    // legend entry (the title one plot's name and its unit) gives the beginning it shares with
    // the names way to an ellipsis, as a shortened legend entry does: what tells it apart shows.
    // The names and the title apart from them are found once, and only for a title shortened.
    std::optional<std::vector<std::string>> titleNames;
    std::optional<std::optional<Text>> yApart;
    auto apartFromNames = [&](const std::vector<Text>& lines) -> const std::optional<Text>* {
        if (lines.empty() || !lines.back().text.string().ends_with(TextLines::ellipsis)) return nullptr;
        if (!titleNames) {
            titleNames = axes.xNames ? axes.x.labels : std::vector<std::string>{};
            if (graph.legend.visible)
                for (const Prepared& p : pass.prepared)
                    if (p.spec.kind != PlotKind::heatmap) titleNames->push_back(legendName(p.spec));
        }
        if (!readsAsNameBeginning(lines, *titleNames)) return nullptr;
        if (!yApart) yApart = titleApartFromNames(l.yTitle, *titleNames, service);
        return &*yApart;
    };
    auto sideTitles = [&](const Rect& r) {
        l.yTitleLines = !graph.yAxis.title.empty() && axisTitles ? side(l.yTitle, r.height, ySet) : std::vector<Text>{};
        if (const std::optional<Text>* apart = apartFromNames(*l.yTitleLines); apart && *apart)
            l.yTitleLines = side(**apart, r.height, yApartSet);
        yTitleBlock = !l.yTitleLines->empty() ? gap + height(*l.yTitleLines) : 0;
        l.y2TitleLines = std::vector<Text>{};
        if (graph.useY2 && !y2Title.empty() && axisTitles) l.y2TitleLines = side(l.y2Title, r.height, y2Set);
        y2TitleBlock = !l.y2TitleLines->empty() ? gap + height(*l.y2TitleLines) : 0;
        if (l.colorBar) {
            Layout::ColorBar& bar = *l.colorBar;
            bar.titleLines = !bar.title.text.empty() ? side(bar.title, r.height, barSet) : std::vector<Text>{};
            bar.width = colorBarBase + (!bar.titleLines.empty() ? gap + height(bar.titleLines) : 0);
        }
    };

    // Category names that would meet on one line wrap, turn, take a smaller size or are
    // shortened, within what the plot can spare of the page's height; the bottom (and top)
    // margins grow to hold them, and the side margins for what turned names reach beyond the
    // plot.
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
    const double floorScale = l.labelFloor / l.tickFont.size;
    NameRows rows(bottomNames ? l.xLabels : topOnly, axes.x.major, clearance, l.xLabelH, floorScale, bottomNames,
                  topNames, service);
    NameRows::Stand stand;
    const double baseTop = l.top;
    double legendBand = 0;
    // The names' depth: what leaves the plot its share of the page's height once the fixed parts
    // (margins, ticks, the X title, what stands above the plot) are taken, shared by the two rows
    // where a top axis repeats them; at least a line of the smallest names.
    const double fixed = baseTop - (topNames ? l.xLabelH : 0) + l.bottomTick + gap + m + xTitleBlock;
    const double depthRoom =
        std::max((labelShare * page.height - fixed) / (topNames ? 2 : 1), l.xLabelH * std::min(1.0, floorScale));
    // Where the names stand on a plot rectangle, with the bottom (and top) margins that hold them.
    auto settle = [&](const Rect& r) {
        // Turned names may push the plot's sides in as far as leaves it its share of the width.
        const double wider = std::max(0.0, labelShare * page.width - l.left - l.right);
        NameRows::Room room;
        room.below = bottomNames ? depthRoom : INFINITY;
        room.above = topNames ? depthRoom : INFINITY;
        room.left = m - wider;
        room.right = page.width - 0.5 * m - xExponentBlock + wider;
        stand = rows.stand(mappers(axes, r)[0], r, room);
        if (bottomNames) l.bottom = l.bottomTick + gap + stand.bottomDepth + m + xTitleBlock;
        if (topNames) l.top = baseTop + stand.topDepth - l.xLabelH + legendBand;
    };
    // Rounds of the side titles and the names, until the margins hold still: each round moves
    // them nearer to where they hold, and names never go back to an earlier form. Names that swing
    // between two forms (one reaching past the page's side, which widens the margin, and one that
    // the narrower plot then takes instead) keep the margins they have asked for from the
    // twelfth round on, so that the margins only grow and come to rest.
    constexpr int freeRounds = 12;
    auto settleAll = [&] {
        for (int round = 0; round < 2 * freeRounds; ++round) {
            const double left = l.left, right = l.right, bottom = l.bottom, top = l.top;
            const Rect r = plotRect(l.top);
            sideTitles(r);
            double newLeft = baseLeft(), newRight = baseRight();
            if (bottomNames || topNames) {
                settle(r);
                if (stand.fit.stand != NameStand::level) {
                    // Turned names reach beyond the plot: the left margin grows until the first one
                    // ends within the page margin, and the right one holds what reaches past the
                    // plot's edge.
                    newLeft = std::max(newLeft, left + m - stand.leftmost);
                    const double beyond = std::max(0.0, stand.rightmost - (page.width - right));
                    if (!graph.useY2)
                        newRight = l.colorBar ? std::max(0.5 * m + beyond, l.colorBar->width)
                                              : std::max(m, 0.5 * m + beyond + xExponentBlock);
                } else if (stand.fit.thinning.every > 1 || stand.lines) {
                    // Level names the room let reach past the page's sides (a name of a few
                    // shown, in an inset whose labels narrow its plot) keep within them: the
                    // margins grow by what they reach beyond.
                    newLeft = std::max(newLeft, left - stand.leftmost);
                    newRight = std::max(newRight, right + stand.rightmost - page.width);
                }
            }
            if (round >= freeRounds) {
                newLeft = std::max(newLeft, left);
                newRight = std::max(newRight, right);
            }
            l.left = newLeft;
            l.right = newRight;
            if (std::abs(left - l.left) < 1e-3 && std::abs(right - l.right) < 1e-3 &&
                std::abs(bottom - l.bottom) < 1e-3 && std::abs(top - l.top) < 1e-3)
                return;
        }
        // Still moving: the names stand on the plot as the margins leave it.
        if (bottomNames || topNames) settle(plotRect(l.top));
    };
    settleAll();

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

    // `insetsEverywhere`: the legend's entries meet an inset at every corner of the plot as laid
    // out, which the provisional rectangle did not foresee.
    const double topBeforeLegend = l.top;
    auto placeLegend = [&](bool insetsEverywhere) {
        // Whether an automatic legend flows above the plot: always beside a colour bar, otherwise
        // when its box finds no corner of the provisional plot rectangle free of data and of insets;
        // but not where it would show fewer entries there than inside the plot, unless every corner
        // meets an inset: an inset drawn over the legend would hide its names, and the legend over
        // the inset would hide the inset's.
        l.legendAbove = false;
        bool cornerClearOfInsets = false;
        l.top = topBeforeLegend;
        legendBand = 0;
        provisionalScores.reset();
        l.legendRoom.reset();
        if (graph.legend.visible && graph.legend.position == LegendPosition::automatic && !l.legendPlots.empty() &&
            !l.insetLeftOut.legend) {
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
                legendMetrics(l.legendPlots, l.tickFont, std::nullopt, legendRoomInside(r, l.tickFont.size), l.caps.legend);
            if (l.colorBar || insetsEverywhere) {
                l.legendAbove = true;
            } else if (!insetsEverywhere) {
                l.legendAbove = true;
                std::vector<Rect> boxes;
                for (LegendPosition corner : legendCorners)
                    boxes.push_back(legendBox(corner, metrics.size, r, l.tickFont.size));
                // Each plot's footprints count where they lie, without gathering them in one list.
                std::vector<std::int64_t> covered(boxes.size(), 0);
                for (const auto& [id, group] : provisionalBars) {
                    const std::vector<std::int64_t> own = occupancies(boxes, group.footprint);
                    for (std::size_t c = 0; c < covered.size(); ++c) covered[c] += own[c];
                }
                if (hasBars) provisionalScores = BarScores{boxes, covered};
                const std::vector<Rect> insets = depth == 0 ? insetFrames(r, page) : std::vector<Rect>{};
                for (std::size_t c = 0; c < boxes.size(); ++c) {
                    // A box whose entries keep off every inset, if only just, hides none of its texts.
                    const Rect entries = boxes[c].insetBy(metrics.inner, metrics.inner);
                    if (std::none_of(insets.begin(), insets.end(),
                                     [&](const Rect& inset) { return TextPlacer::meet(entries, inset); }))
                        cornerClearOfInsets = true;
                    if (insetsMet(boxes[c], insets) != 0) continue;
                    if (covered[c] + occupancy(boxes[c], views, {}) == 0) {
                        l.legendAbove = false;
                        break;
                    }
                }
            }
            if (l.legendAbove) {
                // Above the plot the legend takes at most what leaves the plot half the page's height.
                l.legendRoom = LegendRoom{
                    r.width, std::max(0.0, page.height - l.top - l.bottom - gap - (1 - labelShare) * page.height), r.width};
                // Sent there by insets at every corner, it shows at least its first entry and the
                // count of the others rather than nothing.
                if (!cornerClearOfInsets && !l.colorBar)
                    l.legendRoom->height = std::max(l.legendRoom->height, (2 * 1.35 + 0.8) * l.tickFont.size);
                const LegendMetrics above = legendMetrics(l.legendPlots, l.tickFont, r.width, l.legendRoom, l.caps.legend);
                if (above.shown() < metrics.shown() && !l.colorBar && cornerClearOfInsets) {
                    l.legendAbove = false;
                    l.legendRoom.reset();
                } else if (above.shown() > 0) {
                    legendBand = gap + above.size.height;
                    l.top += legendBand;
                }
            }
        }
        if (l.clearTop > 0) {
            // A legend above the plot stands over a top axis, not beside it.
            const double above = graph.topAxis && l.legendAbove ? topAxisBand + legendBand : legendBand;
            const double raised = std::max(l.top, l.clearTop + std::max(rise, above));
            legendBand += raised - l.top;
            l.top = raised;
        }
        settleAll();
    };
    placeLegend(false);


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
    // Whether an automatic legend inside the plot finds no corner where its entries keep off the
    // insets and the annotations' labels.
    auto overInsetsEverywhere = [&](const Rect& r) {
        if (l.legendAbove || !graph.legend.visible || graph.legend.position != LegendPosition::automatic ||
            l.legendPlots.empty() || (depth != 0 && !graph.annotations))
            return false;
        // The labels stand where the plot stands now.
        std::vector<Rect> insets = depth == 0 ? insetFrames(r, page) : std::vector<Rect>{};
        if (graph.annotations) {
            l.plot = r;
            l.maps = mappers(axes, r);
            for (const Rect& label : annotationLabels(l, page)) insets.push_back(label);
        }
        if (insets.empty()) return false;
        const LegendMetrics m =
            legendMetrics(l.legendPlots, l.tickFont, std::nullopt, legendRoomInside(r, l.tickFont.size), l.caps.legend);
        if (m.shown() == 0) return false;
        return std::all_of(legendCorners.begin(), legendCorners.end(), [&](LegendPosition corner) {
            const Rect entries = legendBox(corner, m.size, r, l.tickFont.size).insetBy(m.inner, m.inner);
            return std::any_of(insets.begin(), insets.end(),
                               [&](const Rect& inset) { return TextPlacer::meet(entries, inset); });
        });
    };
    if (overInsetsEverywhere(rect)) {
        placeLegend(true);
        rect = finalRect();
    }
    if (bottomNames || topNames) {
        // A plot narrowed to equal aspect may leave its names too little room: they take their
        // next forms and the margins above and below grow with them.
        for (int round = 0; round < 4 && rect.width < plotRect(l.top).width; ++round) {
            const TickLabelFit::NameFit before = stand.fit;
            settle(rect);
            if (stand.fit.stand == before.stand && stand.fit.thinning == before.thinning) break;
            rect = finalRect();
        }
        if (bottomNames) l.xRow = rows.row(stand, true);
        if (topNames) l.topRow = rows.row(stand, false);
        if (bottomNames && stand.fit.stand != NameStand::level) l.xRowSpan = std::pair{stand.leftmost, stand.rightmost};
    }
    // The side titles as the margins hold them (a plot lowered to equal aspect keeps them).
    sideTitles(plotRect(l.top));
    l.plot = rect;
    l.maps = mappers(axes, rect);
    l.legendLift = graph.topAxis ? topAxisBand + (topNames ? stand.topDepth - l.xLabelH : 0) : 0;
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

// The measured page of one PlotRenderer pass: the fonts and spacings derived from the graph's
// font size, the label texts with their measured sizes, the margins, the colour-bar block, the
// legend decision, the plot rectangle with its mappers and the column bars drawn in it. Phase 1
// makes the fonts, phase 7 the rest; the axes, series, colour bar and legend read it.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "app/render/graph/placement/TickLabelFit.hpp"
#include "app/render/graph/renderer/BarGroup.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/AxisScale.hpp"

namespace lumetrax {

struct PlotRenderer::Layout {
    // A text object of the page with the size it measured.
    using Text = MeasuredText;
    // The colour bar beside a heat map: its own resolved axis, labels and title, and the width of
    // the whole block to the right of the plot.
    struct ColorBar {
        ResolvedAxis axis;
        std::vector<Text> labels;
        Text title;
        std::vector<Text> titleLines;  // the title as set beside the plot
        double width = 0;
    };

    // Phase 1. `textScale`: the share of their size the page's texts are set in, 1 unless the
    // page is too small for its plot beside them.
    double textScale = 1;
    // Titles left out on a page too small for its plot beside them even at the least text size:
    // 1 the page's title, 2 the axis titles too, 3 the top axis's title as well where the texts
    // would still reach beyond the page.
    int titlesLeftOut = 0;
    // Texts an inset leaves out where even its least plot would leave them across its frame (in
    // this order, as far as needed).
    struct LeftOut {
        bool colorBarTitle = false;
        bool legend = false;
        bool colorBarLabels = false;
    };
    LeftOut insetLeftOut;
    double fontSize = 12;
    Font baseFont;
    Font tickFont;       // tick labels, exponents, colour-bar labels, legend, top-axis labels
    Font titleFont;      // page title
    Font axisTitleFont;  // axis titles: the base font, no larger than the role's size allows
    // The largest sizes the page's tick labels, axis titles and legend entries are set in (the
    // tick font no larger, axis titles no larger, the legend's entries no larger).
    PlotRenderer::RoleSizes caps;
    double tickLen = 0;
    double gap = 0;     // tick to label, label to title, plot to colour bar
    double margin = 0;  // outer page margin
    // The smallest size labels and titles are set in where they lack room: three quarters of the
    // graph's text on a page; an inset's text, already smaller than its host's, keeps its size.
    double labelFloor = 9;
    // How far down the page the letter of a layout panel reaches over the graph's top left
    // corner, where none of its texts may stand; 0 without a letter.
    double clearTop = 0;

    // Phase 7: texts. Titles that are empty measure (0, 0).
    std::vector<Text> xLabels;  // none while the X labels are hidden
    std::vector<Text> yLabels;
    std::vector<Text> y2Labels;
    Text xTitle;
    Text yTitle;
    Text y2Title;  // falls back on the first right-axis plot's column
    std::optional<Text> xExponent;
    std::optional<Text> yExponent;
    std::optional<Text> y2Exponent;  // only while the graph uses its right axis
    std::optional<Text> title;       // only when shown
    std::optional<Text> topAxisTitle;
    std::optional<ColorBar> colorBar;
    // The titles as set in their room (on one or two lines, smaller or shortened): across the
    // page, and beside the plot as laid out. None where the layout has not set them; the drawers
    // then set them for the plot they are given.
    std::optional<std::vector<Text>> xTitleLines;
    std::optional<std::vector<Text>> yTitleLines;
    std::optional<std::vector<Text>> y2TitleLines;
    std::optional<std::vector<Text>> titleLines;
    std::optional<std::vector<Text>> topAxisTitleLines;

    // A title read across the page (X, top axis, page): within the page's width less its margins.
    std::vector<Text> acrossTitle(const Text& title, double pageWidth, const TextService& service) const;
    // A title read along the side of a plot this high (Y, right Y, colour bar): within 1.08 of
    // its height, as the plot's own title may reach a little beyond it, and within the page below
    // clearTop.
    // `pieces` keeps the title's pieces between calls (see TextLines::fitted).
    std::vector<Text> sideTitle(const Text& title, double plotHeight, double pageHeight, const TextService& service,
                                std::optional<TextLines::Pieces>* pieces = nullptr) const;

    // Measures.
    double xLabelH = 0;
    double yLabelW = 0;
    double y2LabelW = 0;
    double bottomTick = 0;  // outward tick lengths; 0 for inward ticks
    double leftTick = 0;
    double rightTick = 0;
    double halfLast = 0;  // half the last X label's width

    // How the tick labels stand where they would meet on one line: the X row (names wrapped,
    // slanted or upright, the bottom margin holding them; thinned where they meet all the same,
    // numbers at once), the names a top axis repeats, and the thinning of the vertical axes.
    TickLabelRow xRow;  // its depth: xLabelH while the labels stand level
    std::optional<TickLabelRow> topRow;
    LabelThinning yThinning;
    LabelThinning y2Thinning;
    // How far turned or wrapped X names reach left and right on the page, where the axis' hit
    // rectangle takes them in.
    std::optional<std::pair<double, double>> xRowSpan;

    // The least side of the plot rectangle, whatever the margins take: 20 points, less only in
    // an inset too small for its labels beside such a plot.
    double leastPlotSide = 20;

    // Margins, page edge to plot rectangle.
    double top = 0;
    double right = 0;
    double bottom = 0;
    double left = 0;

    // Legend: its plots (the prepared ones that are no heat map) and whether it flows above the plot.
    std::vector<PlotSpec> legendPlots;
    bool legendAbove = false;
    // What a legend above the plot may take: as much as leaves the plot a third of the page's
    // height.
    std::optional<PlotRenderer::LegendRoom> legendRoom;
    // What stands between the plot's top and a legend above it: a top axis's ticks, labels and title.
    double legendLift = 0;
    // How much higher than its ticks and a part of the gap a top axis's labels stand, to keep
    // clear of the top Y labels, which rise half their height above the plot.
    double topLabelRaise = 0;

    Rect plot;
    std::array<Mapper, 3> maps;     // X, left Y, right Y
    std::map<Uuid, BarGroup> bars;  // empty without column plots
    // What those bars score in the legend's corner boxes, where the layout counted it for the same
    // bars while it placed the legend.
    std::optional<BarScores> legendBarScores;
};

}  // namespace lumetrax

// PlotRenderer: draws one ordinary graph page of a project through a DrawingContext. This header
// holds the renderer value (graph, project, nesting depth), its axis mapper, and the label text
// every drawer makes its styled text with; the drawing passes join it as they are built.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/render/base/DrawingContext.hpp"
#include "app/render/base/StyledText.hpp"
#include "app/render/graph/renderer/BarGroup.hpp"
#include "app/render/graph/renderer/PreparedPlot.hpp"
#include "app/render/text/TextService.hpp"
#include "core/model/AxisScale.hpp"
#include "core/model/AxisSpec.hpp"
#include "core/model/Graph.hpp"
#include "core/model/LegendPosition.hpp"
#include "core/model/Project.hpp"

namespace lumetrax {

enum class Lang;
enum class NameStand;
struct HitMap;
struct MeasuredText;
struct TickLabelRow;
struct PassMemo;
struct Scatter3DData;

class PlotRenderer {
public:
    // One axis between data values and page coordinates: linear or base-10 logarithmic, possibly
    // reversed, possibly with a data interval cut out by an axis break. A value that cannot be
    // shown (not finite, not positive on a logarithmic axis, inside the break, on an axis of zero
    // span) maps to no value; values far outside come out at most 50 axis lengths away.
    struct Mapper {
        double lo = 0;
        double hi = 1;
        bool log = false;
        bool reversed = false;  // hi at start, lo at end
        double start = 0;       // page coordinate of lo (of hi when reversed)
        double end = 1;
        std::optional<AxisBreak> breakRange;

        // Called for every drawn value of every plot: arithmetic only, nothing allocated.
        std::optional<double> map(double value) const;
        // map over a run of values at once, `none` as NaN: out[i] = map(values[i]).value_or(NaN).
        void mapAll(std::span<const double> values, double* out) const;
        // The exact inverse of map outside the break's gap; inside the gap the break's lower value.
        std::optional<double> invert(double coordinate) const;

        friend bool operator==(const Mapper&, const Mapper&) = default;
    };

    // The renderer owns a copy of the graph it draws (insets and layout panels draw an adjusted
    // copy) but never of the project: a project given by value becomes the renderer's own shared
    // snapshot, and one given as a snapshot is shared, so nested renderers, copies of a renderer
    // and the canvas caches all read the one document.
    PlotRenderer(Graph graph, Project project, int depth = 0)
        : PlotRenderer(std::move(graph), std::make_shared<const Project>(std::move(project)), depth) {}
    PlotRenderer(Graph graph, std::shared_ptr<const Project> project, int depth = 0)
        : graph(std::move(graph)), project(project ? std::move(project) : emptyProject()), depth(depth) {}

    // A snapshot pointer that does not own the project: for a renderer made and dropped while
    // the caller's project lives, which then costs no copy at all.
    static std::shared_ptr<const Project> borrowed(const Project& project) {
        return std::shared_ptr<const Project>(std::shared_ptr<const Project>(), &project);
    }

    Graph graph;
    std::shared_ptr<const Project> project;  // never null; immutable while shared
    int depth = 0;                           // 0 for a page, 1 for an inset graph drawn inside one
    // The text size of the page an inset is drawn on (its host's); 0 on a page or panel, whose
    // own text it is. The least size of every text drawn follows from it (LabelRoom::textFloor).
    double pageFontSize = 0;
    double textFloor() const;
    // What the page layout and the legend measure text with; none: the shared Pango service.
    // Tests put fixed metrics here.
    const TextService* textService = nullptr;
    // The language of the texts the renderer writes itself (the legend's count of entries left
    // out); none: the display language the user chose for the app.
    std::optional<Lang> language;
    // What the previous pass of this same page left (see PassMemo); none: every pass starts anew.
    // Only the page itself uses it, never its insets.
    PassMemo* memo = nullptr;
    // A part of the page that none of the graph's texts may take (the letter of a layout panel
    // reaching over the graph's top left corner), in the page's coordinates; none: all of it is
    // the graph's.
    std::optional<Rect> keepClear;
    // The sizes a page sets its tick labels (numbers and names, on every axis), its axis titles
    // and its legend's entries in. Within a page each role is set at one size: where the room makes some of its
    // texts smaller, the others follow them; a figure gives its panels the smallest any of them
    // takes.
    struct RoleSizes {
        double tickLabels = INFINITY;
        double axisTitles = INFINITY;
        double legend = INFINITY;
    };
    // The largest sizes the page may set those roles in (a figure's for its panels); none: the
    // page's own.
    std::optional<RoleSizes> roleSizes;
    // Lays the page out at this size without drawing it and tells the sizes its tick labels, axis
    // titles and legend take (a polar chart's angle and radius labels, a ternary chart's
    // percentages and corner names, a 3D box's labels and titles among them): INFINITY for a role
    // the page does not show. The plots an ordinary page reads go to the memo, when there is one.
    RoleSizes textSizes(Size size) const;
    // The share of their stored size the plots' marks, bubbles and line widths are drawn at: 1 on
    // a page; an inset draws them at the share its texts are set at (see insetMarkScale), and
    // smaller again as far as its page sets its texts smaller for want of room.
    double markScale = 1;
    // The page the graph is drawn on against its own page (an inset's frame against the graph's
    // page size), at most 1. Bubbles weigh their values against the plot they stand in: an inset
    // draws them no larger than this share of their size, less than its other marks where its
    // texts keep more of their size than its page does.
    double pageShare = 1;
    const TextService& texts() const { return textService ? *textService : TextService::shared(); }
    // The project without anything, for a renderer given none.
    static std::shared_ptr<const Project> emptyProject();

    // Label markup as styled text: bold and italic faces where the family has them, superscripts
    // and subscripts at 0.7 of the size, raised 0.36 or lowered 0.16 of the unreduced size.
    static StyledText attributed(std::string_view text, const Font& font, const Color& color,
                                 const TextService& service = TextService::shared());

    // The graph's font at its size, or the system font when the system lacks that family.
    Font baseFont(const TextService& service = TextService::shared()) const;

    // ---- The drawing pass: preparation, dispatch, stacking, extents and axes ----
    using Prepared = PreparedPlot;
    using HeatGrid = lumetrax::HeatGrid;
    struct Extent;  // these six are defined in PassRecords.hpp
    struct Extents;
    struct Axes;
    struct Route;
    struct PagePoints;
    struct Pass;

    // Draws the page (white first, whatever follows) and returns what interaction needs of it.
    HitMap render(DrawingContext& ctx, Size size) const;

    // Every plot of the graph as a prepared record, in graph order; plots without a worksheet,
    // without a usable box or without a heat grid are left out.
    std::vector<Prepared> prepare() const;
    Prepared prepareSeries(const PlotSpec& spec) const;
    // Plots holding this many rows together read their series on threads of their own.
    static constexpr std::size_t seriesReadInParallel = 200'000;
    // Whether a plot is drawn against the right Y axis.
    bool onRight(const PlotSpec& plot) const;
    Route dispatch(const std::vector<Prepared>& prepared) const;
    // Running totals of stacked columns, per x to nine decimals, positive and negative apart.
    static void stack(std::vector<Prepared>& prepared);
    static bool stackOfOneX(std::vector<Prepared>& prepared);
    Extents extents(const std::vector<Prepared>& prepared) const;
    Axes resolveAxes(const std::vector<Prepared>& prepared, const Extents& extents) const;
    // The X and left Y axes an ordinary graph shows, resolved from its plots as a drawing resolves
    // them (category plots at 1, 2, 3 …, whatever their worksheet's X column holds); none for a
    // graph the 3D and special renderers draw.
    struct Window {
        ResolvedAxis x;
        ResolvedAxis y;
    };
    std::optional<Window> window() const;
    // The X, left Y and right Y mappers of a plot rectangle.
    std::array<Mapper, 3> mappers(const Axes& axes, const Rect& plot) const;
    // The Y mapper a plot is drawn against, out of the three.
    const Mapper& yMapper(const PlotSpec& plot, const std::array<Mapper, 3>& maps) const;

    // Drawn by the 3D and special renderers, which draw the whole (already white) page; given
    // `taken`, they only measure: they tell the sizes their labels and titles take and draw no
    // plot.
    HitMap render3D(DrawingContext& ctx, Size size, RoleSizes* taken = nullptr) const;
    HitMap renderSpecial(PlotKind kind, std::vector<Prepared> prepared, DrawingContext& ctx, Size size,
                         RoleSizes* taken = nullptr) const;

    // ---- Pie, polar, radar and ternary charts, inside the area the special page leaves ----
    // `font` is the page's tick font, `base` the graph's font; each drawer adds its curves and
    // legend rectangle to `hit`; given `taken`, it tells the sizes its labels and titles take and
    // draws nothing more.
    static const std::array<Color, 10> sliceColors;  // slice i takes entry i mod 10
    // `page`, when given, is the page the area lies on, beyond which nothing shows.
    void drawPie(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, DrawingContext& ctx,
                 HitMap& hit, Size page = {}, RoleSizes* taken = nullptr) const;
    void drawPolar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, const Font& base,
                   DrawingContext& ctx, HitMap& hit, RoleSizes* taken = nullptr) const;
    // A radar's legend strip takes `legendFont`, the page's own tick font, where `font` may be held
    // to a figure's tick-label size.
    void drawRadar(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, const Font& legendFont,
                   DrawingContext& ctx, HitMap& hit, RoleSizes* taken = nullptr) const;
    void drawTernary(const std::vector<Prepared>& prepared, const Rect& area, const Font& font, const Font& base,
                     DrawingContext& ctx, HitMap& hit, RoleSizes* taken = nullptr) const;

    // ---- 3D graphs (app/render3d): the projection of the unit box, one axis of it, and the
    // points of a 3D scatter plot read straight from its worksheet cells ----
    struct Projector3D;
    struct Axis3D;
    static Scatter3DData scatter3DData(const PlotSpec& plot, const Project& project);

    // ---- Heat maps and colour bars ----
    static std::optional<HeatGrid> heatGrid(const PlotSpec& plot, const Project& project);
    static void drawHeatmap(const HeatGrid& grid, const PlotSpec& plot, const Mapper& mx, const Mapper& my,
                            DrawingContext& ctx);
    // 1 × 256 pixels, the high end of the map in the top row.
    static std::optional<RGBAImage> colorBarImage(ColorMap map);

    // ---- Column bars ----
    // The bars of every column and stacked-column plot in a plot rectangle, by plot id.
    std::map<Uuid, BarGroup> columnBars(const std::vector<Prepared>& prepared, const Axes& axes,
                                        const Rect& plot) const;
    // Where areas, sticks and bars start: 0 on a linear axis that shows it, else the axis minimum;
    // as a page y, the bottom of the plot when that does not map.
    static double baselineValue(const Mapper& my);
    static double baselineY(const Mapper& my, const Rect& plot);

    // ---- Polylines, markers, dashes and error bars ----
    // The polylines of a curve, broken at missing and unmappable points and cut at axis breaks.
    static std::vector<std::vector<Point>> lineRuns(std::span<const double> x, std::span<const double> y,
                                                    const Mapper& mx, const Mapper& my);
    static Path symbolPath(SymbolShape shape, Point at, double size);
    // A hollow marker is filled white so that it hides what lies under it.
    static void drawSymbol(const PlotSpec& plot, Point at, const Color& color, DrawingContext& ctx);
    // How far the plot's marker, outline included, reaches from its point across x or y.
    static double symbolReach(const PlotSpec& plot);
    // The plot's marker at each point (moved by `shift`) in turn, as drawSymbol draws them one by
    // one; on a bitmap much sooner than that, and into PDF and SVG as one definition placed per
    // point when there are many (see DrawingContext::drawMarks). Markers that stay outside
    // `window` are left out where the output cuts to it (none with `covered`); within `window`,
    // vector output leaves out the very many opaque filled ones that others cover whole.
    static void drawSymbols(const PlotSpec& plot, std::span<const Point> at, const Color& color, DrawingContext& ctx,
                            Point shift = {0, 0}, const std::optional<Rect>& window = std::nullopt,
                            bool covered = false);
    // The dash of a line style, with round caps for the dotted ones (their dots are dashes of
    // almost no length).
    static void applyDash(LineStyle style, double width, DrawingContext& ctx);
    // The dash lengths applyDash sets (phase 0); empty for a solid line.
    static std::vector<double> dashLengths(LineStyle style, double width);
    // The Y and X error bars of a plot at its page points; Y bars moved right by `shift`.
    static void drawErrorBars(const Prepared& plot, const PagePoints& points, const Rect& plotRect, const Mapper& mx,
                              const Mapper& my, double shift, DrawingContext& ctx);

    // ---- Legend ----
    struct LegendMetrics;  // defined in Legend.hpp
    // The page points of one curve, as the legend's placement scores them.
    using CurvePoints = std::span<const Point>;
    // The corners an automatic legend tries, in order.
    static constexpr std::array<LegendPosition, 4> legendCorners{
        LegendPosition::topRight, LegendPosition::topLeft, LegendPosition::bottomRight, LegendPosition::bottomLeft};
    std::string legendName(const PlotSpec& plot) const;
    // The largest box a legend may take. A legend higher than that stands in columns, together
    // no wider than `width` (one column at least), and lists the entries that fit. An entry wider
    // than `entryWidth` (its box's padding included) is set smaller, down to the floor, then its
    // name is shortened.
    struct LegendRoom {
        double width = 0;
        double height = 0;
        double entryWidth = INFINITY;
        // A room of one line holds the entries that fit in it with the count of the rest after
        // them on that line (a legend below a round chart with room for no more), rather than
        // the count alone.
        bool countOnTheLine = false;
    };
    // The room of a legend inside the plot area: its height less the corner margins, and two
    // thirds of its width, so that a third of the curves stays in sight beside the legend; a
    // legend placed by hand has no more than what lies right of and below its corner. Its entries
    // stay within the plot area at a corner, and within the page (`pageWidth` wide) placed by hand.
    LegendRoom legendRoomInside(const Rect& plot, double fontSize, double pageWidth = INFINITY) const;
    // One entry per line without a flow width; with one, rows no wider than it, each centred.
    // Either way, a legend higher than the room, when one is given, stands in columns instead.
    // Its entries are set no larger than `largestSize` (a figure's one legend size); names
    // shortened never read as the beginning of one of `others` (the axis titles' lines).
    LegendMetrics legendMetrics(const std::vector<PlotSpec>& plots, const Font& font, std::optional<double> flowWidth,
                                std::optional<LegendRoom> room = std::nullopt, double largestSize = INFINITY,
                                std::span<const std::string> others = {}) const;
    // The text of the legend's last line when `hidden` entries are left out.
    std::string legendMoreText(std::size_t hidden) const;
    // Lays measured entries of these widths out in columns `gap` apart within the room, with the
    // line that counts those left out.
    void layOutColumns(LegendMetrics& metrics, const std::vector<double>& widths, double gap, const LegendRoom& room,
                       const TextService& service, const Font& font) const;
    // A legend box of the size at a corner (or the custom place) of the plot area.
    Rect legendBox(LegendPosition position, Size size, const Rect& plot, double fontSize) const;
    // How much of the drawn data a candidate box covers: 10000 per bar, 1 per curve point or segment.
    static std::int64_t occupancy(const Rect& box, std::span<const CurvePoints> curves, std::span<const Rect> bars);
    // The same for the footprints of one plot of bars alone.
    static std::int64_t occupancy(const Rect& box, const BarFootprints& bars);
    // The same for several boxes at once, in one look at each footprint.
    static std::vector<std::int64_t> occupancies(std::span<const Rect> boxes, const BarFootprints& bars);
    // Whether the segment meets the closed rectangle.
    static bool segmentIntersects(Point a, Point b, const Rect& rect);
    // Draws the legend of the plots and returns its rectangle; an empty one, drawing nothing, where
    // its room holds not one whole entry.
    Rect drawLegend(const std::vector<PlotSpec>& plots, const Rect& plot, const Font& font, DrawingContext& ctx,
                    std::span<const CurvePoints> curves, std::span<const Rect> bars, bool above, double gap,
                    double pageWidth = INFINITY) const {
        const BarFootprints footprints(bars);
        const BarFootprints* const each = &footprints;
        return drawLegendBeside(plots, plot, font, ctx, curves, std::span<const BarFootprints* const>(&each, 1), above,
                                gap, nullptr, std::nullopt, pageWidth);
    }
    // What the bars of all plots score in each of some boxes, as `occupancies` counts it.
    struct BarScores {
        std::vector<Rect> boxes;
        std::vector<std::int64_t> scores;
    };
    // The same, `bars` holding the bar footprints of each plot of bars; `counted`, where given,
    // what those bars score in the corner boxes it names, counted before (a million bars take
    // milliseconds to count again). `room` is what a legend above the plot may take (none: as
    // much as it needs); a legend inside the plot area takes legendRoomInside. An automatic
    // legend inside the plot area takes a corner clear of the `insets` (their rectangles, and
    // other texts' boxes such as annotations' labels) before one clear of data: an inset drawn
    // over it would hide its names; one set by hand in a corner fits itself to that corner beside
    // them (legendInCorner). Its entries are set no larger than `largestSize`, and shortened
    // apart from `others`.
    Rect drawLegendBeside(const std::vector<PlotSpec>& plots, const Rect& plot, const Font& font, DrawingContext& ctx,
                          std::span<const CurvePoints> curves, std::span<const BarFootprints* const> bars, bool above,
                          double gap, const BarScores* counted = nullptr, std::optional<LegendRoom> room = std::nullopt,
                          double pageWidth = INFINITY, std::span<const Rect> insets = {}, double largestSize = INFINITY,
                          std::span<const std::string> others = {}) const;
    // A legend set by hand in a corner of the plot area where that corner's box meets one of the
    // `obstacles` (insets, annotations' labels): it takes the room of TextPlacer::cornerRooms that
    // shows most of it (most entries, then the largest size, then the longest names, then at the
    // corner itself), measured there; returns its box, with `metrics` as measured. Where no room
    // of that corner shows an entry, the other corners' rooms are tried (the one on the same side,
    // along the same edge, across); an empty box where none shows one. Where the corner's box
    // meets nothing it stands there as measured in legendRoomInside.
    Rect legendInCorner(const std::vector<PlotSpec>& plots, const Rect& plot, const Font& font,
                        std::span<const Rect> obstacles, double largestSize, std::span<const std::string> others,
                        LegendMetrics& metrics) const;
    // How many of the inset rectangles a candidate legend box meets, grown as occupancy grows it.
    static std::size_t insetsMet(const Rect& box, std::span<const Rect> insets);

    // ---- Box and violin plots ----
    // Box k of the list is centred on x = k + 1; its width comes from the spacing of x = 1 and 2.
    // `marks`: the share of their size the marks of the plot (mean squares, outlier rings, data
    // points, the violin's bar and median) and its least line width are drawn at.
    static void drawBoxes(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                          const Mapper& mx, const Mapper& my, const Rect& plotRect, DrawingContext& ctx,
                          double marks = 1);
    static void drawViolins(const std::vector<Prepared::Box>& boxes, const PlotSpec& plot, const Color& color,
                            const Mapper& mx, const Mapper& my, double width, const Rect& plotRect, DrawingContext& ctx,
                            double marks = 1);
    // A violin's Gaussian kernel density of the finite values at its 81 points from their smallest
    // to their largest value, not yet scaled to its widest point; empty when the violin draws
    // nothing (fewer than two values, or all equal).
    static std::vector<double> violinDensity(std::span<const double> values, const BoxStats& stats);

    // ---- Page layout and series ----
    struct Layout;  // defined in PageLayout.hpp
    // The size a laid-out page sets its legend's entries in; INFINITY where it shows none.
    double legendSize(const Layout& layout, Size page) const;
    // What a laid-out page's legend keeps clear of: its insets' frames (on a page, not in an
    // inset) and its annotations' labels.
    std::vector<Rect> legendObstacles(const Layout& layout, Size page) const;
    // The lines of a laid-out page's axis titles (and colour bar's), as set, and each title of
    // several lines whole.
    static std::vector<std::string> axisTitleLines(const Layout& layout);
    // The quantity as the page layout labels an axis' power of ten; none for 0.
    static std::optional<StyledText> exponentLabel(std::int64_t exponent, const Font& tickFont,
                                                   const TextService& service = TextService::shared());
    // Every prepared plot by its kind, in prepared order, with its curve in the hit map.
    void drawSeries(Pass& pass, DrawingContext& ctx) const;
    // Parts of the series phase: red rings on a plot's masked points, the value labels of a
    // scatter plot with their shifted markers, and energy levels (bubbles go to MarkRoad). Of the
    // rings nothing beyond `window` (the clip) is seen.
    void drawMaskedRings(const PlotSpec& plot, const Mapper& mx, const Mapper& my, const Rect& window,
                         DrawingContext& ctx) const;
    void drawValueLabels(const Prepared& plot, const PagePoints& points, const Rect& plotRect, double xSpan,
                         const Font& tickFont, DrawingContext& ctx) const;
    // Nothing beyond `window` (the clip) is seen.
    static void drawLevels(const PlotSpec& plot, const std::vector<Point>& points, const Rect& plotRect,
                           const Color& color, DrawingContext& ctx, const Rect& window);
    // The legend layer of the page, when the legend is visible and a plot was prepared.
    void drawPageLegend(Pass& pass, DrawingContext& ctx) const;

    // ---- Axes, grid, break marks and the last layers of the page ----
    // A text object of the given size with its top-left corner at `offset` (multiples of the
    // size) from the anchor, in coordinates turned by `angle` about it; state saved and restored.
    static void placeText(const StyledText& text, Size size, Point anchor, Point offset, DrawingContext& ctx,
                          double angle = 0);
    // Label markup measured in the renderer's text service; the box it takes where drawMarkup
    // places it; drawn in its own saved state so that the point at fractions (ax, ay) of its box
    // lies on the anchor (ax 0 its left edge there, 1 its right; ay 0 its top, 1 its bottom).
    Size markupSize(std::string_view markup, const Font& font) const;
    Rect markupBox(std::string_view markup, const Font& font, Point anchor, double ax, double ay) const;
    void drawMarkup(std::string_view markup, const Font& font, const Color& color, Point anchor, double ax, double ay,
                    DrawingContext& ctx) const;
    // The smallest size labels are set in for want of room (LabelRoom::floorSize), from the page's
    // tick font, 0.92 of the graph's text.
    double labelFloorSize(const Font& tickFont) const;
    // A name's lines as one block standing at its tick (below the axis or above it).
    static void drawNameLines(NameStand stand, std::span<const MeasuredText> lines, double x, double y, bool below,
                              DrawingContext& ctx);
    // The offset, in multiples of a line's height, that puts it after lines `above` points high.
    static double linesAbove(double above, const MeasuredText& line);
    // Where a title read along the side of the plot is centred: on the plot's middle, moved as
    // little as keeps it between `top` and the page's bottom edge.
    static double sideTitleCentre(const std::vector<MeasuredText>& lines, double centre, double top, double pageHeight);
    // Dashed light grey lines at the major ticks, kept off the frame.
    void drawGrid(const Pass& pass, DrawingContext& ctx) const;
    // Frame, break marks and ticks in one black one-point stroke state.
    void drawFrameAndTicks(const Pass& pass, DrawingContext& ctx) const;
    // Tick labels, axis titles, exponent labels and the right axis' title, in that order.
    void drawAxisLabels(const Pass& pass, DrawingContext& ctx) const;
    // The axis rectangles of the hit map.
    void recordAxisRects(Pass& pass) const;
    // White cuts across the top and bottom frame edges and two steep slashes at each break end.
    static void xBreakMarks(const AxisBreak& range, const Mapper& mx, const Rect& plot, double gap,
                            DrawingContext& ctx);
    // White cuts across the given vertical frame edges and shallow slashes at each break end.
    static void yBreakMarks(const AxisBreak& range, const Mapper& my, const std::vector<double>& edges, double gap,
                            DrawingContext& ctx);
    // The gradient, frame, ticks, labels and title of a heat map's colour bar.
    void drawColorBar(const Pass& pass, DrawingContext& ctx) const;
    // The graph's annotations in stored order, each with its rectangle in the hit map.
    void drawAnnotations(Pass& pass, DrawingContext& ctx) const;
    // An annotation's label as drawAnnotations sets it on the laid-out page: its text, placed at
    // the anchor offset by multiples of its size; none without a label or a place.
    struct AnnotationLabel {
        StyledText text;
        Size size;
        Point anchor, offset;
        Rect box() const {
            return {anchor.x + offset.x * size.width, anchor.y + offset.y * size.height, size.width, size.height};
        }
    };
    std::optional<AnnotationLabel> annotationLabel(const Annotation& annotation, const Layout& layout,
                                                   Size page) const;
    // The boxes of the annotations' labels on the laid-out page: texts a legend keeps clear of.
    std::vector<Rect> annotationLabels(const Layout& layout, Size page) const;
    // The page title centred over the plot, with its rectangle in the hit map.
    void drawPageTitle(Pass& pass, DrawingContext& ctx) const;
    // A second X scale along the top edge of the plot, in the unit the transform converts to.
    // `names`: how the category names it repeats stand (none: labels of numbers, thinned here);
    // `titleLines`: the title as set across the page (none: the title as it is).
    void drawTopAxis(AxisTransform transform, const StyledText& title, const ResolvedAxis& ax, const Mapper& mx,
                     const Rect& plot, double tickLen, double gap, const Font& font, DrawingContext& ctx,
                     const TickLabelRow* names = nullptr, const std::vector<MeasuredText>* titleLines = nullptr,
                     double raise = 0, double pageWidth = INFINITY, double margin = 0) const;
    // Each inset graph drawn by a nested renderer into its part of the plot rectangle; a side
    // beyond the bound of the page (the plot's own size when none is given) drawn at that bound.
    void drawInsets(const Rect& plot, DrawingContext& ctx, Size page = {}) const;
    // An inset as drawInsets draws it: its graph and its rectangle on the page.
    struct InsetPlace {
        const Graph* graph = nullptr;
        Rect frame;
    };
    // The insets drawInsets draws into the plot rectangle, in drawing order (those naming the
    // graph itself or a missing graph, and those too small to show their axes, left out).
    std::vector<InsetPlace> insetPlaces(const Rect& plot, Size page = {}) const;
    // Their rectangles alone: what an automatic legend keeps clear of.
    std::vector<Rect> insetFrames(const Rect& plot, Size page = {}) const;
    // The font size of the graph's insets: three quarters of its own, never below 5 points.
    double insetFontSize() const;
    // The share of their size an inset's graph draws its marks at: that of its texts,
    // insetFontSize over the graph's own font size, and never more than 1.
    double insetMarkScale(const Graph& inset) const;
    // The share of the graph's own page an inset of it takes in this frame (the smaller of the
    // widths' and the heights' shares), never more than 1.
    static double insetPageShare(const Graph& inset, const Rect& frame);

    // The phases of render in order; those after axis resolution grow with the page layout,
    // axes, series, colour bar, annotations, legend and insets.
    void beginPage(Pass& pass, DrawingContext& ctx) const;  // phase 1
    // Phases 2 to 6: the plots prepared (or taken from the memo), the route of the page, and on
    // an ordinary page its stacks, extents and axes. `unbounded` keeps the plots' specs for the
    // memo, which endPass gives them back.
    Route beginPass(Pass& pass, std::vector<PlotSpec>& unbounded) const;
    void endPass(Pass& pass, std::vector<PlotSpec>& unbounded) const;
    void layOutPage(Pass& pass, DrawingContext& ctx) const;  // phase 7
    // Phase 7 with the role sizes the layout holds, its texts set smaller together where the plot
    // lacks room.
    void layOutScaled(Pass& pass, DrawingContext& ctx) const;
    // The smallest and the largest size each role takes on the page as laid out.
    static std::pair<RoleSizes, RoleSizes> roleSizesOf(const Layout& layout);
    // The fonts and spacings of a page whose texts are set at `scale` of their size.
    void setPageFonts(Layout& layout, Size page, double scale) const;
    // Phase 7 with the fonts the layout holds.
    void layOutPageTexts(Pass& pass, DrawingContext& ctx) const;
    void drawPage(Pass& pass, DrawingContext& ctx) const;  // phase 8
};

}  // namespace lumetrax

// Scene3D: the working record of one drawing of a 3D graph page, and the steps that fill it in
// order: fonts and view, the data of every 3D plot, the axis ranges, the title, the colour-bar
// reserve and plot area, the box fitted into it and its back faces, then the walls with their
// grid, the plots, the three axes and the colour bar. Nothing of it outlives the drawing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/graph/renderer/HeatGrid.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/text/TextLines.hpp"
#include "app/render3d/Axis3D.hpp"
#include "app/render3d/Projector3D.hpp"
#include "app/render3d/Scatter3DData.hpp"
#include "core/model/View3D.hpp"

namespace lumetrax {

// A point of the unit box: each coordinate 0 at the low end of its axis and 1 at the high end.
struct BoxPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

// The title of a 3D axis with its power of ten: "(×10\+(e))" in label markup after the title
// (and one space when there is a title); the title alone for exponent 0.
std::string exponentTitle(std::string_view title, std::int64_t exponent);

struct Scene3D {
    using Axis3D = PlotRenderer::Axis3D;
    using Projector3D = PlotRenderer::Projector3D;

    Scene3D(const PlotRenderer& renderer, Size size);

    const PlotRenderer& renderer;
    const TextService& texts;
    Size size;

    // Fonts and spacing from the graph's font size fs, times the share the page's texts are set in
    // (1 unless the page is too small for the box beside them).
    double graphFS = 12;
    double textScale = 1;
    double fs = 12;
    double margin = 0;  // 0.8 fs
    Font baseFont;
    Font tickFont;       // 0.85 fs: tick labels, colour-bar labels
    Font titleFont;      // 1.15 fs: the page title
    Font axisTitleFont;  // fs
    // Whether the axes' titles are left out (an inset too small for its box beside them).
    bool titlesLeftOut = false;
    // Whether every text of the axes and the colour bar is left out, the box alone filling the
    // page (an inset too small for its box beside any of them).
    bool labelsLeftOut = false;
    // The smallest size an axis title was set in when the axes were last measured.
    double titlesAt = INFINITY;

    View3D view;  // the graph's, else the standard view; never written back

    // The 3D plots in graph order and the data each yielded, by plot id.
    std::vector<const PlotSpec*> plots;
    std::map<Uuid, HeatGrid> grids;
    std::map<Uuid, Scatter3DData> scatters;
    std::vector<double> xs, ys, zs;  // what the axis ranges are resolved from

    Axis3D ax, ay, az;

    std::vector<MeasuredText> titleLines;  // the title as set within the page
    std::optional<Rect> titleRect;
    double top = 0;                          // where the content starts below the title
    const PlotSpec* colorBarPlot = nullptr;  // set only while the colour bar is shown
    double reserve = 0;                      // width kept for the colour bar on the right
    Rect area;                               // the plot area the box is fitted into

    Projector3D proj;
    // Box coordinates (0 or 1) of the back faces; the back z face is the floor.
    double backX = 1;
    double backY = 1;
    double floor = 0;

    // The tick-label rectangles the axes have drawn so far; the Z axis keeps clear of them.
    std::vector<Rect> labelRects;
    // The titles the axes have drawn so far; a title keeps clear of those before it.
    std::vector<Rect> titleRects;
    // While the axes are measured rather than drawn, labels beyond the page are kept, so that the
    // box can make room for them; drawn, a label the page cannot hold whole is left out.
    bool measuring = false;

    HitMap hitMap;

    // The steps in the order the page is drawn.
    void gatherData();
    // Keeps a surface, waterfall or bar plot's grid and its first and last x and y and its z ends
    // for the axis ranges; a missing grid, or one without an x or a y, gives the plot no data.
    void addGrid(const Uuid& plotID, std::optional<HeatGrid> grid);
    void resolveAxes();
    // Every text of the page at `scale` of its size: the fonts, the margin and the title's lines.
    void setTextScale(double scale);
    // The smallest size the page's labels and titles are set in for want of room.
    double floorSize() const;
    // The title set within the page's width (smaller, on two lines, shortened), and where the
    // content starts below it.
    void fitTitle();
    void drawTitle(DrawingContext& ctx);
    void layOut();
    // Whether the plot area is large enough for a box (both sides above 20 points, in an inset
    // above a third of its frame's smaller side where that is less).
    bool hasRoom() const;
    void fitBox();
    void findBackFaces();
    // On a narrow page the axis labels and titles round the box can reach past the page's left
    // or right edge (or into the colour bar): the area gives up what they overrun, up to a share
    // of its width, and the box is fitted again. The axes are measured as they will be drawn on
    // `target`, at its resolution.
    // Whether the axes' texts end within the page.
    bool keepAxesOnPage(const DrawingContext& target);
    // The box fitted into the area with the axes kept on the page; whether they, and a box of
    // its least share of the page, fit.
    bool placeBox(const DrawingContext& target);
    // Where the axes' room ends on the right: the page's edge, or the colour bar's reserve.
    double pageRight() const;
    void drawWalls(DrawingContext& ctx) const;
    void drawPlots(DrawingContext& ctx);
    void drawAxes(DrawingContext& ctx);
    void drawColorBar(DrawingContext& ctx) const;

    // The page point of a box point through the fitted projector.
    Point page(const BoxPoint& p) const { return proj.page(p.x, p.y, p.z); }
    // The outline of the points, closed back to the first, added to the current path.
    static void quad(std::span<const Point> points, DrawingContext& ctx);

    // One axis along a box edge: line, outward ticks and labels, title; returns the rectangle by
    // which a click finds it. The labels it draws join labelRects; those that would overlap an
    // `avoid` rectangle by more than a point are left out (their ticks stay).
    Rect drawAxis(const std::vector<Axis3D::Tick>& ticks, BoxPoint from, BoxPoint to, Point outward,
                  std::string_view title, std::int64_t exponent, bool rotateTitle, std::span<const Rect> avoid,
                  DrawingContext& ctx);
    // The corner (x, y) whose vertical edge lies leftmost on the page; a tie keeps the earlier of
    // (0, 0), (0, 1), (1, 0), (1, 1).
    Point zEdge() const;
    // The page direction from the box centre towards the point, as a unit vector.
    Point outwardTowards(const BoxPoint& p) const;

private:
    // The page points a plot's drawer returns for the hit map; none while its kind has no drawer.
    std::vector<Point> drawPlot(const PlotSpec& plot, DrawingContext& ctx) const;
};

}  // namespace lumetrax

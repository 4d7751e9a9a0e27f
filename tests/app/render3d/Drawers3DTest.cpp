// The four 3D drawers through the recording context: painted paths in number and order, their
// colours against map stops times shading worked out by hand, thinning of large grids and of hit
// points, painter's order at the standard view and after a rotation, holes for missing values and
// short grid rows, each drawer's rule for data beyond the axis ranges, drop lines beneath markers;
// a raster check that nearer bars and cells cover farther ones; and each 3D kind made through the
// plot-making action, exported as PNG, PDF and SVG for a reviewer to look at.
#include <QtTest>

#include <cairo.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <numeric>

#include "app/actions/ActionsFixture.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/render3d/Drawers3D.hpp"
#include "support/QtTestMain.hpp"

namespace drawers3d_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using R = RecordingContext;
using Axis = PlotRenderer::Axis3D;
using Proj = PlotRenderer::Projector3D;

// Viridis stops at 0, 0.5 and 1, copied by hand from the map's table.
constexpr double viridisLow[3] = {0.267, 0.005, 0.329};
constexpr double viridisMid[3] = {0.128, 0.567, 0.551};
constexpr double viridisHigh[3] = {0.993, 0.906, 0.144};

Axis axis(double lo, double hi, bool reversed = false, bool log = false) {
    Axis a;
    a.resolved.lo = lo;
    a.resolved.hi = hi;
    a.resolved.log = log;
    a.reversed = reversed;
    return a;
}

Proj projector(double azimuth = -55, double elevation = 25, double aspectZ = 0.75) {
    View3D view;
    view.azimuth = azimuth;
    view.elevation = elevation;
    view.aspectZ = aspectZ;
    Proj p(view);
    p.scale = 100;
    p.center = {200, 200};
    return p;
}

// A grid over the given x and y values with z[i][j] = f(i, j).
template <typename F>
HeatGrid gridOf(std::vector<double> x, std::vector<double> y, F f) {
    HeatGrid g;
    g.x = std::move(x);
    g.y = std::move(y);
    for (std::size_t i = 0; i < g.x.size(); ++i) {
        g.z.emplace_back();
        for (std::size_t j = 0; j < g.y.size(); ++j) g.z.back().push_back(f(i, j));
    }
    return g;
}

std::vector<double> range(std::size_t n) {
    std::vector<double> v;
    for (std::size_t i = 0; i < n; ++i) v.push_back(static_cast<double>(i));
    return v;
}

PlotSpec plotOf(PlotKind kind) {
    PlotSpec plot = PlotSpec::placeholder();
    plot.id = Uuid::random();
    plot.kind = kind;
    plot.colorMap.reset();
    plot.colorByZ.reset();
    plot.meshLines.reset();
    plot.dropLines.reset();
    return plot;
}

// One painting operation as the recorded calls left it: the path, the colours current at the time
// and the mode (stroke for strokePath).
struct Paint {
    std::vector<Point> path;
    Color fill;
    Color stroke;
    PathDrawingMode mode;
};

std::vector<Paint> paints(const R& ctx) {
    std::vector<Paint> out;
    std::vector<Point> path;
    Color fill = Color::black(), stroke = Color::black();
    for (const R::Call& call : ctx.calls()) {
        if (auto c = std::get_if<R::SetFillColor>(&call)) fill = c->color;
        if (auto c = std::get_if<R::SetStrokeColor>(&call)) stroke = c->color;
        if (auto c = std::get_if<R::Move>(&call)) path.push_back(c->to);
        if (auto c = std::get_if<R::AddLine>(&call)) path.push_back(c->to);
        if (auto c = std::get_if<R::AddLines>(&call)) path.insert(path.end(), c->points.begin(), c->points.end());
        if (auto c = std::get_if<R::AddPath>(&call)) {
            (void)c;
            path.push_back({NAN, NAN});  // a marker's path: only its place in the order matters
        }
        if (auto c = std::get_if<R::DrawPath>(&call)) {
            out.push_back({path, fill, stroke, c->mode});
            path.clear();
        }
        if (std::holds_alternative<R::StrokePath>(call)) {
            out.push_back({path, fill, stroke, PathDrawingMode::stroke});
            path.clear();
        }
    }
    return out;
}

bool near(double a, double b, double tol = 1e-9) {
    return std::abs(a - b) <= tol;
}
bool near(Point a, Point b, double tol = 1e-9) {
    return near(a.x, b.x, tol) && near(a.y, b.y, tol);
}
bool nearColor(const Color& c, double r, double g, double b, double a = 1, double tol = 1e-9) {
    return near(c.r, r, tol) && near(c.g, g, tol) && near(c.b, b, tol) && near(c.a, a, tol);
}
QByteArray describe(const Color& c) {
    return QString("(%1, %2, %3, %4)").arg(c.r, 0, 'g', 12).arg(c.g, 0, 'g', 12).arg(c.b, 0, 'g', 12).arg(c.a).toUtf8();
}

// The depth of a page point's cell as the drawer sorts it: the mean of its corners' depths.
double meanDepth(const Proj& p, const std::array<std::array<double, 3>, 4>& corners) {
    double d = 0;
    for (const auto& c : corners) d += p.project(c[0], c[1], c[2]).depth;
    return d / 4;
}

QString outDir() {
    QDir dir(QCoreApplication::applicationDirPath() + "/drawers3d-review");
    dir.mkpath(".");
    return dir.path();
}

// The straight RGBA pixel at (x, y) of an ARGB32 cairo surface.
std::array<int, 3> pixel(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const auto* px = reinterpret_cast<const std::uint32_t*>(data + y * stride) + x;
    return {static_cast<int>((*px >> 16) & 0xff), static_cast<int>((*px >> 8) & 0xff), static_cast<int>(*px & 0xff)};
}

}  // namespace

class Drawers3DTest : public QObject {
    Q_OBJECT

private slots:
    // ---- Surface ----

    void surfaceFlatCellColoursByMeanHeight() {
        // One flat cell at z = 5 on a Z axis 0…10: the map's middle stop times 0.72 + 0.28 × 0.77.
        const HeatGrid g = gridOf({0, 1}, {0, 1}, [](auto, auto) { return 5.0; });
        const Proj p = projector();
        R ctx;
        const auto hits = drawSurface(g, plotOf(PlotKind::surface3D), axis(0, 1), axis(0, 1), axis(0, 10), p, ctx);
        const auto& calls = ctx.calls();
        QCOMPARE(calls.size(), std::size_t(12));
        QVERIFY(std::holds_alternative<R::SaveGState>(calls[0]));
        QCOMPARE(std::get<R::SetLineWidth>(calls[1]).width, 0.25);
        QVERIFY(nearColor(std::get<R::SetStrokeColor>(calls[2]).color, 0.15, 0.15, 0.15, 0.45));
        QCOMPARE(std::get<R::SetLineJoin>(calls[3]).join, LineJoin::round);
        const double f = 0.72 + 0.28 * 0.77;
        const Color fill = std::get<R::SetFillColor>(calls[4]).color;
        QVERIFY2(nearColor(fill, f * viridisMid[0], f * viridisMid[1], f * viridisMid[2]), describe(fill));
        QVERIFY(near(std::get<R::Move>(calls[5]).to, p.page(0, 0, 0.5)));
        QVERIFY(near(std::get<R::AddLine>(calls[6]).to, p.page(1, 0, 0.5)));
        QVERIFY(near(std::get<R::AddLine>(calls[7]).to, p.page(1, 1, 0.5)));
        QVERIFY(near(std::get<R::AddLine>(calls[8]).to, p.page(0, 1, 0.5)));
        QVERIFY(near(std::get<R::AddLine>(calls[9]).to, p.page(0, 0, 0.5)));
        QCOMPARE(std::get<R::DrawPath>(calls[10]).mode, PathDrawingMode::fillStroke);
        QVERIFY(std::holds_alternative<R::RestoreGState>(calls[11]));
        QCOMPARE(hits.size(), std::size_t(1));
        QVERIFY(near(hits[0], p.page(0, 0, 0.5)));
    }

    void surfaceTiltedCellShadingInPlotColour() {
        // Rising along x from 0 to 10 on a unit box: N = (−1, 0, 1), k = |0.4 + 0.77| / √2.
        HeatGrid g = gridOf({0, 1}, {0, 1}, [](std::size_t i, auto) { return i == 0 ? 0.0 : 10.0; });
        PlotSpec plot = plotOf(PlotKind::surface3D);
        plot.colorByZ = false;
        plot.meshLines = false;
        plot.color = RGBAColor(0.2, 0.4, 0.6, 0.3);
        R ctx;
        drawSurface(g, plot, axis(0, 1), axis(0, 1), axis(0, 10), projector(-55, 25, 1), ctx);
        const auto painted = paints(ctx);
        QCOMPARE(painted.size(), std::size_t(1));
        const double f = 0.72 + 0.28 * (1.17 / std::sqrt(2.0));
        QVERIFY2(nearColor(painted[0].fill, 0.2 * f, 0.4 * f, 0.6 * f), describe(painted[0].fill));
        // Without the mesh the outline is the cell's own colour.
        QCOMPARE(painted[0].stroke, painted[0].fill);
    }

    void surfaceColourIsLinearInRawZOnLogAndReversedAxes() {
        // Corner values 1, 100, 100, 1: mean 50.5, half way between 1 and 100 in the raw value.
        const HeatGrid g = gridOf({0, 1}, {0, 1}, [](std::size_t i, auto) { return i == 0 ? 1.0 : 100.0; });
        for (const Axis& z : {axis(1, 100, false, true), axis(1, 100, true, false), axis(1, 100, true, true)}) {
            R ctx;
            drawSurface(g, plotOf(PlotKind::surface3D), axis(0, 1), axis(0, 1), z, projector(), ctx);
            const auto painted = paints(ctx);
            QCOMPARE(painted.size(), std::size_t(1));
            const Color c = painted[0].fill;
            // The shading factor is common to the three components: the ratios are the stop's.
            QVERIFY2(near(c.r / c.g, viridisMid[0] / viridisMid[1], 1e-9), describe(c));
            QVERIFY2(near(c.b / c.g, viridisMid[2] / viridisMid[1], 1e-9), describe(c));
        }
    }

    void surfacePaintersOrderFollowsTheView() {
        const HeatGrid g =
            gridOf({0, 1, 2}, {0, 1, 2}, [](std::size_t i, std::size_t j) { return static_cast<double>(i * 3 + j); });
        std::vector<std::vector<Point>> orders;
        for (double azimuth : {-55.0, 125.0}) {
            const Proj p = projector(azimuth, 25);
            const Axis ax = axis(0, 2), ay = axis(0, 2), az = axis(0, 8);
            // Expected: the four cells' first corners sorted far to near by their mean corner depth.
            struct Expected {
                double depth;
                Point first;
            };
            std::vector<Expected> expected;
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j) {
                    auto h = [&](int a, int b) { return (a * 3 + b) / 8.0; };
                    const double x0 = i / 2.0, x1 = (i + 1) / 2.0, y0 = j / 2.0, y1 = (j + 1) / 2.0;
                    expected.push_back({meanDepth(p, {{{x0, y0, h(i, j)},
                                                       {x1, y0, h(i + 1, j)},
                                                       {x1, y1, h(i + 1, j + 1)},
                                                       {x0, y1, h(i, j + 1)}}}),
                                        p.page(x0, y0, h(i, j))});
                }
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Expected& l, const Expected& r) { return l.depth > r.depth; });
            R ctx;
            const auto hits = drawSurface(g, plotOf(PlotKind::surface3D), ax, ay, az, p, ctx);
            const auto painted = paints(ctx);
            QCOMPARE(painted.size(), std::size_t(4));
            for (std::size_t k = 0; k < 4; ++k) {
                QVERIFY(near(painted[k].path[0], expected[k].first));
                QVERIFY(near(hits[k], expected[k].first));
            }
            orders.push_back(hits);
        }
        // Turning the box round reverses which cell is farthest.
        QVERIFY(!near(orders[0][0], orders[1][0]));
    }

    void surfaceHolesAndShortRows() {
        // 4 × 4 lines, 9 cells. A missing value in the middle removes the four cells around it;
        // a row cut short after two entries counts its absent entries as missing.
        HeatGrid g = gridOf(range(4), range(4), [](std::size_t i, std::size_t j) { return double(i + j); });
        g.z[1][1].reset();
        R ctx;
        drawSurface(g, plotOf(PlotKind::surface3D), axis(0, 3), axis(0, 3), axis(0, 6), projector(), ctx);
        QCOMPARE(paints(ctx).size(), std::size_t(5));

        HeatGrid shortRow = gridOf(range(4), range(4), [](std::size_t i, std::size_t j) { return double(i + j); });
        shortRow.z[2].resize(2);  // entries 2 and 3 of row 2 absent: cells (1,1), (1,2), (2,1), (2,2) go
        shortRow.z[3].clear();    // a row with no entries at all: cells (2,0), (2,1), (2,2) go
        R ctx2;
        drawSurface(shortRow, plotOf(PlotKind::surface3D), axis(0, 3), axis(0, 3), axis(0, 6), projector(), ctx2);
        QCOMPARE(paints(ctx2).size(), std::size_t(4));  // (0,0), (0,1), (0,2), (1,0)

        // A grid line without a coordinate (x = 0 on a logarithmic X axis) leaves a hole too.
        const HeatGrid logGrid = gridOf({0, 1, 10}, {0, 1}, [](auto, auto) { return 1.0; });
        R ctx3;
        drawSurface(logGrid, plotOf(PlotKind::surface3D), axis(1, 10, false, true), axis(0, 1), axis(0, 2), projector(),
                    ctx3);
        QCOMPARE(paints(ctx3).size(), std::size_t(1));
    }

    void surfaceClampsOutOfRangeData() {
        // Values above the Z range lie on the top face in the map's top colour; x beyond the range
        // lies on the side face.
        const HeatGrid g = gridOf({0, 5}, {0, 1}, [](auto, auto) { return 50.0; });
        const Proj p = projector();
        R ctx;
        drawSurface(g, plotOf(PlotKind::surface3D), axis(0, 1), axis(0, 1), axis(0, 10), p, ctx);
        const auto painted = paints(ctx);
        QCOMPARE(painted.size(), std::size_t(1));
        QVERIFY(near(painted[0].path[1], p.page(1, 0, 1)));
        const double f = 0.72 + 0.28 * 0.77;
        QVERIFY(nearColor(painted[0].fill, f * viridisHigh[0], f * viridisHigh[1], f * viridisHigh[2]));
    }

    void surfaceThinsLargeGridsAndHitPoints() {
        // ny = 1001: yStep 9, 113 y lines; 111 row intervals give a budget of 216 columns, so
        // nx = 2001 is drawn with xStep 10 on 201 x lines: 200 × 112 cells.
        const HeatGrid g = gridOf(range(2001), range(1001),
                                  [](std::size_t i, std::size_t j) { return std::sin(i * 0.01) + std::cos(j * 0.02); });
        R ctx;
        const auto hits =
            drawSurface(g, plotOf(PlotKind::surface3D), axis(0, 2000), axis(0, 1000), axis(-2, 2), projector(), ctx);
        const std::size_t cells = ctx.callsOf<R::DrawPath>().size();
        QCOMPARE(cells, std::size_t(200 * 112));
        // Every 56th cell: 400 points.
        QCOMPARE(hits.size(), std::size_t(400));
        // The last x and y lines are drawn: some corner lies at the far box corner (1, 1).
        const Proj p = projector();
        bool lastCorner = false;
        for (const auto& a : ctx.callsOf<R::AddLine>()) {
            const double h = std::clamp((std::sin(2000 * 0.01) + std::cos(1000 * 0.02) + 2) / 4, 0.0, 1.0);
            lastCorner = lastCorner || near(a.to, p.page(1, 1, h), 1e-6);
        }
        QVERIFY(lastCorner);

        // ny = 42: r = 41 and a budget of 585 columns, so nx = 600 keeps all lines (xStep 1).
        const HeatGrid g2 = gridOf(range(586), range(42), [](auto, auto) { return 1.0; });
        R ctx2;
        const auto hits2 =
            drawSurface(g2, plotOf(PlotKind::surface3D), axis(0, 585), axis(0, 41), axis(0, 2), projector(), ctx2);
        QCOMPARE(ctx2.callsOf<R::DrawPath>().size(), std::size_t(585 * 41));
        QCOMPARE(hits2.size(), std::size_t((585 * 41 + 58) / 59));  // k = ⌊23985 / 400⌋ = 59
    }

    // ---- Waterfall ----

    void waterfallBandsCurvesColoursAndOrder() {
        // Two rows at y = 0 and 1; seen at azimuth −55 the row at y = 1 lies farther and comes first.
        const HeatGrid g = gridOf({0, 1, 2}, {0, 1}, [](std::size_t i, std::size_t j) { return double(i + j); });
        PlotSpec plot = plotOf(PlotKind::waterfall3D);
        plot.lineWidth = 1.5;
        const Proj p = projector();
        const Axis ax = axis(0, 2), ay = axis(0, 1), az = axis(0, 4);
        QVERIFY(p.project(0.5, 1, 0).depth > p.project(0.5, 0, 0).depth);
        R ctx;
        const auto hits = drawWaterfall(g, plot, ax, ay, az, p, 0, ctx);
        const auto painted = paints(ctx);
        QCOMPARE(painted.size(), std::size_t(4));
        const std::size_t rowOrder[2] = {1, 0};
        const double* stops[2] = {viridisLow, viridisHigh};
        for (std::size_t r = 0; r < 2; ++r) {
            const std::size_t j = rowOrder[r];
            const double b = double(j);
            std::vector<Point> curve;
            for (int i = 0; i < 3; ++i) curve.push_back(p.page(i / 2.0, b, (i + j) / 4.0));
            // The band: floor under the first x, the curve, floor under the last x; filled only.
            const Paint& band = painted[2 * r];
            QCOMPARE(band.mode, PathDrawingMode::fill);
            QVERIFY(nearColor(band.fill, 1, 1, 1, 0.92));
            QCOMPARE(band.path.size(), std::size_t(5));
            QVERIFY(near(band.path[0], p.page(0, b, 0)));
            for (int i = 0; i < 3; ++i) QVERIFY(near(band.path[1 + i], curve[i]));
            QVERIFY(near(band.path[4], p.page(1, b, 0)));
            // The curve in 0.9 × the map at the row's place in the y list.
            const Paint& line = painted[2 * r + 1];
            QCOMPARE(line.mode, PathDrawingMode::stroke);
            QVERIFY2(nearColor(line.stroke, 0.9 * stops[j][0], 0.9 * stops[j][1], 0.9 * stops[j][2]),
                     describe(line.stroke));
            QCOMPARE(line.path.size(), std::size_t(3));
            for (int i = 0; i < 3; ++i) QVERIFY(near(line.path[i], curve[i]));
        }
        QCOMPARE(hits.size(), std::size_t(6));
        QVERIFY(near(hits[0], p.page(0, 1, 0.25)));
        QCOMPARE(ctx.callsOf<R::SetLineWidth>().front().width, 1.5);

        // At azimuth 90 every row lies at the same depth: the y list's order stays.
        R level;
        drawWaterfall(g, plot, ax, ay, az, projector(90, 25), 0, level);
        const auto lines = level.callsOf<R::SetStrokeColor>();
        QVERIFY(nearColor(lines[0].color, 0.9 * viridisLow[0], 0.9 * viridisLow[1], 0.9 * viridisLow[2]));
    }

    void waterfallOutOfRangeShortRowsAndDash() {
        // x = 0…4 on an X axis 0…2: points at x 3 and 4 drop out, the band still ends on the floor at
        // the box edge. Row 1 is short (only x indices 0 and 1 hold it), row 2 has one point
        // inside the X range when x 0 is missing: nothing at all is drawn for it.
        HeatGrid g = gridOf(range(5), {0, 1, 2}, [](auto, auto) { return 1.0; });
        g.z[2].resize(1);
        g.z[3].resize(1);
        g.z[4].resize(1);
        g.z[0][2].reset();
        g.z[2] = {1.0};  // rows of index ≥ 2 hold only curve 0
        PlotSpec plot = plotOf(PlotKind::waterfall3D);
        plot.lineWidth = 0.2;
        plot.lineStyle = LineStyle::dash;
        plot.colorByZ = false;
        plot.color = RGBAColor(1, 0, 0, 0.5);
        const Proj p = projector(0, 25);  // rows far to near: y = 2, 1, 0
        R ctx;
        drawWaterfall(g, plot, axis(0, 2), axis(0, 2), axis(0, 2), p, 0, ctx);
        const auto painted = paints(ctx);
        QCOMPARE(painted.size(), std::size_t(4));  // rows 1 and 0: band and curve each
        // Row 1: points at x 0 and 1 only; band ends under x = 1 (its last valid x).
        QCOMPARE(painted[0].path.size(), std::size_t(4));
        QVERIFY(near(painted[0].path.back(), p.page(0.5, 0.5, 0)));
        // Row 0: x 0, 1, 2 kept, 3 and 4 dropped; the band ends at the box edge.
        QCOMPARE(painted[2].path.size(), std::size_t(5));
        QVERIFY(near(painted[2].path.back(), p.page(1, 0, 0)));
        QVERIFY(nearColor(painted[3].stroke, 1, 0, 0, 0.5));
        // The dash is computed for a width of 0.5, the stroke stays 0.2.
        QCOMPARE(ctx.callsOf<R::SetLineDash>().front().lengths, (std::vector<double>{2.5, 1.5}));
        QCOMPARE(ctx.callsOf<R::SetLineWidth>().front().width, 0.2);

        // Seen from below the bands reach up to the top face.
        R below;
        drawWaterfall(g, plot, axis(0, 2), axis(0, 2), axis(0, 2), projector(0, -25), 1, below);
        QVERIFY(near(paints(below)[0].path.front(), projector(0, -25).page(0, 0.5, 1)));
    }

    void waterfallThinsX() {
        // nx = 1600: every second x plus the last, 801 points; hit points every 13th: 62.
        const HeatGrid g = gridOf(range(1600), {0}, [](std::size_t i, auto) { return std::sin(i * 0.01); });
        R ctx;
        const auto hits = drawWaterfall(g, plotOf(PlotKind::waterfall3D), axis(0, 1599), axis(-1, 1), axis(-1, 1),
                                        projector(), 0, ctx);
        const auto curves = ctx.callsOf<R::AddLines>();
        QCOMPARE(curves.size(), std::size_t(1));
        QCOMPARE(curves[0].points.size(), std::size_t(801));
        QCOMPARE(hits.size(), std::size_t(62));
        // A single y value takes the map's low end.
        const Color c = ctx.callsOf<R::SetStrokeColor>().front().color;
        QVERIFY(nearColor(c, 0.9 * viridisLow[0], 0.9 * viridisLow[1], 0.9 * viridisLow[2]));
        // nx = 1599 keeps every point.
        const HeatGrid g2 = gridOf(range(1599), {0}, [](auto, auto) { return 0.0; });
        R ctx2;
        drawWaterfall(g2, plotOf(PlotKind::waterfall3D), axis(0, 1598), axis(-1, 1), axis(-1, 1), projector(), 0, ctx2);
        QCOMPARE(ctx2.callsOf<R::AddLines>()[0].points.size(), std::size_t(1599));
    }

    // ---- Bars ----

    void barsSingleColumnFacesAndShades() {
        // One value 5 on Z 0…10 at the default view (azimuth −55, from above): the x-facing side at
        // u − hx (cosE × sinA < 0 puts it at u + hx), the y-facing side at v − hy, the cap at the top.
        const HeatGrid g = gridOf({1}, {1}, [](auto, auto) { return 5.0; });
        const Proj p = projector();
        R ctx;
        const auto hits = drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(0, 10), p, ctx);
        const auto painted = paints(ctx);
        QCOMPARE(painted.size(), std::size_t(3));
        QVERIFY(nearColor(ctx.callsOf<R::SetStrokeColor>().front().color, 0.1, 0.1, 0.1, 0.5));
        QCOMPARE(ctx.callsOf<R::SetLineWidth>().front().width, 0.3);
        const double h = 0.08;
        const double X = 0.5 + h;  // sinA < 0 at azimuth −55
        const double Y = 0.5 - h;  // cosA > 0
        const std::vector<std::vector<Point>> faces = {
            {p.page(X, 0.5 - h, 0), p.page(X, 0.5 + h, 0), p.page(X, 0.5 + h, 0.5), p.page(X, 0.5 - h, 0.5)},
            {p.page(0.5 - h, Y, 0), p.page(0.5 + h, Y, 0), p.page(0.5 + h, Y, 0.5), p.page(0.5 - h, Y, 0.5)},
            {p.page(0.5 - h, 0.5 - h, 0.5), p.page(0.5 + h, 0.5 - h, 0.5), p.page(0.5 + h, 0.5 + h, 0.5),
             p.page(0.5 - h, 0.5 + h, 0.5)}};
        const double shades[3] = {0.846, 0.916, 1.0};
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(painted[k].mode, PathDrawingMode::fillStroke);
            QCOMPARE(painted[k].path.size(), std::size_t(5));
            for (std::size_t c = 0; c < 4; ++c) QVERIFY(near(painted[k].path[c], faces[k][c]));
            QVERIFY(near(painted[k].path[4], faces[k][0]));
            const double f = shades[k];
            QVERIFY2(nearColor(painted[k].fill, f * viridisMid[0], f * viridisMid[1], f * viridisMid[2]),
                     describe(painted[k].fill));
        }
        QCOMPARE(hits.size(), std::size_t(1));
        QVERIFY(near(hits[0], p.page(0.5, 0.5, 0.5)));

        // Azimuth 0: the sides at u − hx and v − hy.
        R front;
        drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(0, 10), projector(0, 25), front);
        QVERIFY(near(paints(front)[0].path[0], projector(0, 25).page(0.5 - h, 0.5 - h, 0)));
        // From below the bottom is painted instead of the cap.
        R below;
        drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(0, 10), projector(-55, -25), below);
        QVERIFY(near(paints(below)[2].path[0], projector(-55, -25).page(0.5 - h, 0.5 - h, 0)));
    }

    void barsBaseLevelFootprintAndThinning() {
        // Z −2…8: the base at 0.2; the value −1 hangs from 0.2 down to 0.1, its hit point at 0.2.
        const Proj p = projector(0, 25);
        {
            const HeatGrid g = gridOf({1}, {1}, [](auto, auto) { return -1.0; });
            R ctx;
            const auto hits = drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(-2, 8), p, ctx);
            const auto painted = paints(ctx);
            QVERIFY(near(painted[0].path[0], p.page(0.42, 0.42, 0.1)));
            QVERIFY(near(painted[0].path[2], p.page(0.42, 0.58, 0.2)));
            QVERIFY(near(painted[2].path[0], p.page(0.42, 0.42, 0.2)));
            QVERIFY(near(hits[0], p.page(0.5, 0.5, 0.2)));
        }
        {
            // Reversed Z, all values positive: columns hang from the top face.
            const HeatGrid g = gridOf({1}, {1}, [](auto, auto) { return 2.0; });
            R ctx;
            drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(0, 8, true), p, ctx);
            const auto painted = paints(ctx);
            QVERIFY(near(painted[0].path[0], p.page(0.42, 0.42, 0.75)));
            QVERIFY(near(painted[0].path[2], p.page(0.42, 0.58, 1)));
        }
        {
            // Ten positions 1/9 apart: hx = 0.38 / 9; repeated x values do not narrow the columns.
            std::vector<double> xs = range(10);
            xs.insert(xs.begin() + 3, 3.0);
            const HeatGrid g = gridOf(xs, {0}, [](auto, auto) { return 1.0; });
            R ctx;
            drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 9), axis(-1, 1), axis(0, 1), p, ctx);
            const auto painted = paints(ctx);
            QCOMPARE(painted.size(), std::size_t(33));
            const Point c0 = painted[2].path[0], c1 = painted[2].path[1];  // a cap's edge along x
            const double width = (c1.x - c0.x) / (p.page(1, 0.5, 1).x - p.page(0, 0.5, 1).x);
            QVERIFY(near(width, 2 * 0.38 / 9, 1e-9));
        }
        {
            // nx = 32, ny = 61: steps 2 and 3, 16 × 21 positions, the last x (index 31) not drawn.
            const HeatGrid g = gridOf(range(32), range(61), [](auto, auto) { return 1.0; });
            R ctx;
            const auto hits = drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 31), axis(0, 60), axis(0, 1), p, ctx);
            QCOMPARE(hits.size(), std::size_t(16 * 21));
            QCOMPARE(paints(ctx).size(), std::size_t(3 * 16 * 21));
            for (const Point& hit : hits) QVERIFY(!near(hit.x, p.page(1, 0, 1).x, 1e-6));
        }
    }

    void barsDropOutOfRangeAndPaintFarToNear() {
        // x 3 lies beyond the X axis 0…2 and is dropped; a missing value and a short row leave
        // holes; z 20 beyond Z 0…10 is clamped to the top.
        HeatGrid g = gridOf({0, 1, 2, 3}, {0, 1, 2}, [](std::size_t i, std::size_t j) { return double(i + j); });
        g.z[0][1].reset();
        g.z[1].resize(1);
        g.z[2][2] = 20.0;
        const Proj p = projector();
        R ctx;
        const auto hits = drawBars3D(g, plotOf(PlotKind::bar3D), axis(0, 2), axis(0, 2), axis(0, 10), p, ctx);
        // Kept: (0,0), (0,2), (1,0), (2,0), (2,1), (2,2).
        QCOMPARE(hits.size(), std::size_t(6));
        struct Expected {
            double depth;
            Point top;
        };
        const double base = 0;
        std::vector<Expected> expected;
        for (auto [i, j, z] : std::vector<std::tuple<int, int, double>>{
                 {0, 0, 0}, {0, 2, 2}, {1, 0, 1}, {2, 0, 2}, {2, 1, 3}, {2, 2, 20}}) {
            const double w = std::clamp(z / 10, 0.0, 1.0);
            expected.push_back({p.project(i / 2.0, j / 2.0, (base + w) / 2).depth, p.page(i / 2.0, j / 2.0, w)});
        }
        std::stable_sort(expected.begin(), expected.end(),
                         [](const Expected& l, const Expected& r) { return l.depth > r.depth; });
        for (std::size_t k = 0; k < 6; ++k) QVERIFY(near(hits[k], expected[k].top));
        QVERIFY(expected.front().depth > expected.back().depth);
    }

    // ---- Scatter ----

    void scatterDropLinesBeneathMarkersFarToNear() {
        Scatter3DData data;
        // Row 2 lies beyond Z, row 3 beyond X by 1e-8 of the span: both dropped. Rows 0 and 4 lie
        // at the same depth: row 0 is painted first.
        data.x = {0.5, 0.2, 0.5, 1 + 1e-8, 0.5, 1};
        data.y = {0.5, 0.9, 0.5, 0.5, 0.5, 1};
        data.z = {0.0, 5.0, 11.0, 5.0, 10.0, 10.0};
        PlotSpec plot = plotOf(PlotKind::scatter3D);
        plot.dropLines = true;
        plot.colorByZ = true;
        plot.symbol = SymbolShape::circle;
        plot.symbolFilled = true;
        const Proj p = projector(0, 25);
        const Axis ax = axis(0, 1), ay = axis(0, 1), az = axis(0, 10, true);
        R ctx;
        const auto painted = drawScatter3D(data, plot, ax, ay, az, p, 0, ctx);
        // Far to near: y 1 (row 5), y 0.9 (row 1), then rows 0 and 4 at y 0.5 in row order.
        // Depth at azimuth 0 is (y − 0.5) cos E − (z − 0.5) sin E … rows 0 and 4 differ in z;
        // at elevation 0 they would tie. Compute the order from the projector.
        const std::vector<std::size_t> rows = {0, 1, 4, 5};
        std::vector<std::pair<double, std::size_t>> order;
        for (std::size_t r : rows) order.push_back({p.project(data.x[r], data.y[r], 1 - data.z[r] / 10).depth, r});
        std::stable_sort(order.begin(), order.end(), [](auto& l, auto& r) { return l.first > r.first; });
        QCOMPARE(painted.size(), std::size_t(4));
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t r = order[k].second;
            QVERIFY(near(painted[k], p.page(data.x[r], data.y[r], 1 - data.z[r] / 10)));
        }
        // One stroke of all drop lines, before any marker.
        const auto all = paints(ctx);
        QCOMPARE(all[0].mode, PathDrawingMode::stroke);
        QVERIFY(nearColor(all[0].stroke, 0.5, 0.5, 0.5, 0.6));
        QCOMPARE(all[0].path.size(), std::size_t(8));
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t r = order[k].second;
            QVERIFY(near(all[0].path[2 * k], painted[k]));
            QVERIFY(near(all[0].path[2 * k + 1], p.page(data.x[r], data.y[r], 0)));
        }
        QCOMPARE(all.size(), std::size_t(5));
        // On a reversed Z axis the lowest z still takes the map's low end.
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t r = order[k].second;
            const double* stop = data.z[r] == 0 ? viridisLow : data.z[r] == 10 ? viridisHigh : viridisMid;
            QVERIFY2(nearColor(all[k + 1].fill, stop[0], stop[1], stop[2]), describe(all[k + 1].fill));
        }

        // Equal depths keep row order: at elevation 0 and azimuth 0 the depth is y alone.
        Scatter3DData tie;
        tie.x = {0.1, 0.9};
        tie.y = {0.5, 0.5};
        tie.z = {2.0, 8.0};
        R level;
        const auto tied =
            drawScatter3D(tie, plotOf(PlotKind::scatter3D), ax, ay, axis(0, 10), projector(0, 0), 0, level);
        QCOMPARE(tied.size(), std::size_t(2));
        QVERIFY(tied[0].x < tied[1].x);
        // colorByZ unset: the plot colour, no drop lines.
        QCOMPARE(level.callsOf<R::StrokePath>().size(), std::size_t(0));
        QVERIFY(nearColor(level.callsOf<R::SetStrokeColor>()[0].color, plotOf(PlotKind::scatter3D).color.r,
                          plotOf(PlotKind::scatter3D).color.g, plotOf(PlotKind::scatter3D).color.b,
                          plotOf(PlotKind::scatter3D).color.a));
    }

    // The same points given again and again (repeated scans) are painted once each, the last
    // time they come: it covers the earlier ones and what lay between. A translucent colour keeps
    // every marker; the hit points keep every one.
    void scatterRepeatedPointsPaintedOnce() {
        // At azimuth 0 and elevation 0 the depth is y alone: a and b tie, painted a, b, a, b, a.
        Scatter3DData data;
        for (int k = 0; k < 5; ++k) {
            data.x.push_back(k % 2 ? 0.55 : 0.45);
            data.y.push_back(0.5);
            data.z.push_back(k % 2 ? 10.0 : 0.0);
        }
        PlotSpec plot = plotOf(PlotKind::scatter3D);
        plot.symbol = SymbolShape::circle;
        plot.symbolFilled = true;
        plot.symbolSize = 30;
        plot.colorByZ = true;
        const Proj p = projector(0, 0);
        const Axis ax = axis(0, 1), ay = axis(0, 1), az = axis(0, 10);
        R ctx;
        const auto painted = drawScatter3D(data, plot, ax, ay, az, p, 0, ctx);
        QCOMPARE(painted.size(), std::size_t(5));
        const auto marks = paints(ctx);
        QCOMPARE(marks.size(), std::size_t(2));
        // b, then a on top: a was painted last.
        QVERIFY(nearColor(marks[0].fill, viridisHigh[0], viridisHigh[1], viridisHigh[2]));
        QVERIFY(nearColor(marks[1].fill, viridisLow[0], viridisLow[1], viridisLow[2]));
        // Translucent, without colours by value: each marker darkens its place, all are painted.
        plot.colorByZ = false;
        plot.color = RGBAColor(0.2, 0.3, 0.8, 0.5);
        R translucent;
        drawScatter3D(data, plot, ax, ay, az, p, 0, translucent);
        QCOMPARE(paints(translucent).size(), std::size_t(5));
    }

    // 10^4 rows of 100 points retraced, at the standard view: the picture is the one of every
    // marker painted, within anti-aliasing.
    void scatterRetracedMatchesEveryMarkerPainted() {
        Scatter3DData data;
        for (int r = 0; r < 10000; ++r) {
            const int k = r % 100;
            data.x.push_back(0.1 + 0.008 * k);
            data.y.push_back(0.5 + 0.4 * std::sin(0.3 * k));
            data.z.push_back(10.0 * std::abs(std::cos(0.17 * k)));
        }
        PlotSpec plot = plotOf(PlotKind::scatter3D);
        plot.symbol = SymbolShape::circle;
        plot.symbolFilled = true;
        plot.symbolSize = 9;
        plot.colorByZ = true;
        const Proj p = projector();
        const Axis ax = axis(0, 1), ay = axis(0, 1), az = axis(0, 10);
        auto picture = [](const auto& draw) {
            QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, 400, 400,
                                                                           static_cast<int>(image.bytesPerLine()));
            cairo_t* cr = cairo_create(surface);
            {
                CairoContext ctx(cr);
                draw(ctx);
            }
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            return image;
        };
        std::vector<Point> painted;
        const QImage drawn =
            picture([&](DrawingContext& ctx) { painted = drawScatter3D(data, plot, ax, ay, az, p, 0, ctx); });
        QCOMPARE(painted.size(), data.x.size());
        // Every marker, far to near with ties in row order, as the drawer sorts them.
        std::vector<std::size_t> order(data.x.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        const auto depth = [&](std::size_t r) {
            return sortDepth(p.project(data.x[r], data.y[r], data.z[r] / 10).depth);
        };
        std::stable_sort(order.begin(), order.end(), [&](std::size_t l, std::size_t r) { return depth(l) > depth(r); });
        const QImage exact = picture([&](DrawingContext& ctx) {
            for (std::size_t r : order) {
                const ColorMapRGB c = rgb(plot.resolvedColorMap(), data.z[r] / 10);
                PlotRenderer::drawSymbol(plot, p.page(data.x[r], data.y[r], data.z[r] / 10),
                                         shadedColor(c.red, c.green, c.blue, 1), ctx);
            }
        });
        // A marker painted once against a hundred times differs only where it covers a pixel in
        // part, along its rim (radius 4.5 and half the outline's 1.08); nowhere inside.
        std::vector<Point> centres;
        for (std::size_t r = 0; r < 100; ++r) centres.push_back(p.page(data.x[r], data.y[r], data.z[r] / 10));
        const double rim = 4.5 + 0.54;
        int differing = 0, inside = 0, painting = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                const QRgb a = drawn.pixel(x, y), b = exact.pixel(x, y);
                painting += b != qRgb(255, 255, 255);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                if (d <= 8) continue;
                ++differing;
                const bool onRim = std::any_of(centres.begin(), centres.end(), [&](Point c) {
                    return std::abs(std::hypot(x + 0.5 - c.x, y + 0.5 - c.y) - rim) <= 1;
                });
                inside += !onRim;
            }
        QVERIFY2(painting > 5000, "the markers paint too little to show anything");
        QVERIFY2(differing > 0, "no rim drawn a hundred times: the fixture shows nothing");
        QVERIFY2(inside == 0,
                 qPrintable(QString("%1 of %2 differing pixels lie off the markers' rims").arg(inside).arg(differing)));
    }

    // ---- Raster ----

    void rasterNearerBarsAndCellsCoverFartherOnes() {
        for (int kind = 0; kind < 2; ++kind) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_paint(cr);
            double expected = 0, hidden = 0;
            {
                CairoContext ctx(cr);
                if (kind == 0) {
                    // Two bars one behind the other along the line of sight (azimuth 0): the near
                    // one (y 0.2) full height in the map's top grey, the far one (y 0.8) at 0.8.
                    // The page centre lies on the near bar's front face, which the far bar's
                    // faces overlap there: only the near bar's grey 0.916 may show.
                    Proj p = projector(0, 30);
                    p.scale = 150;
                    const HeatGrid g =
                        gridOf({0.5}, {0.2, 0.8}, [](auto, std::size_t j) { return j == 0 ? 1.0 : 0.8; });
                    PlotSpec plot = plotOf(PlotKind::bar3D);
                    plot.colorMap = ColorMap::grayscale;
                    drawBars3D(g, plot, axis(0, 1), axis(0, 1), axis(0, 1), p, ctx);
                    expected = 0.916;
                    hidden = 0.8 * 0.916;
                } else {
                    // A ridge along x seen nearly end-on: the near slope faces the light
                    // (f = 0.72 + 0.28 × 0.760 / 0.9014), the far slope hardly
                    // (0.72 + 0.28 × 0.010 / 0.9014); at the page centre both lie on the page,
                    // and the near slope must cover the far one.
                    const HeatGrid g =
                        gridOf({0, 1}, {0, 0.5, 1}, [](auto, std::size_t j) { return j == 1 ? 1.0 : 0.0; });
                    PlotSpec plot = plotOf(PlotKind::surface3D);
                    plot.colorByZ = false;
                    plot.color = RGBAColor(1, 1, 1, 1);
                    drawSurface(g, plot, axis(0, 1), axis(0, 1), axis(0, 1), projector(0, 10), ctx);
                    const double L = std::sqrt(0.75 * 0.75 + 0.5 * 0.5);
                    expected = 0.72 + 0.28 * (0.375 + 0.385) / L;
                    hidden = 0.72 + 0.28 * (0.385 - 0.375) / L;
                }
            }
            const auto c = pixel(surface, 200, 200);
            const QByteArray seen = QString("%1 %2 %3").arg(c[0]).arg(c[1]).arg(c[2]).toUtf8();
            QVERIFY2(std::abs(c[0] - std::lround(255 * expected)) <= 2, seen.constData());
            QVERIFY(std::abs(c[0] - std::lround(255 * hidden)) > 20);
            const QString name = outDir() + (kind == 0 ? "/raster-bars.png" : "/raster-surface.png");
            cairo_surface_write_to_png(surface, name.toUtf8().constData());
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
        }
    }

    // ---- Through the plot-making action and the exporters ----

    void eachKindMadeFromThePlotMenuExports() {
        // A 12-row sheet: X, and three Y columns forming a small surface.
        std::vector<Column> columns;
        columns.push_back(numberColumn("A", "Position", "mm", ColumnRole::x, 12, 0.5));
        for (int c = 0; c < 4; ++c) {
            std::vector<std::optional<double>> cells;
            for (int r = 0; r < 12; ++r) cells.emplace_back(std::sin(r * 0.5) * std::cos(c * 0.8) + 0.3 * c);
            columns.emplace_back(Uuid::random(), std::string(1, char('B' + c)), "Signal", "a.u.", "", ColumnRole::y,
                                 Cells(std::move(cells)));
        }
        const Worksheet sheet = sheetOf("Data", columns);
        for (PlotKind kind : {PlotKind::surface3D, PlotKind::waterfall3D, PlotKind::bar3D, PlotKind::scatter3D}) {
            Project project;
            project.worksheets = {sheet};
            EditingFixture f(project);
            const std::vector<Uuid> ys = kind == PlotKind::scatter3D
                                             ? std::vector<Uuid>{sheet.columns[1].id, sheet.columns[2].id}
                                             : std::vector<Uuid>{sheet.columns[1].id, sheet.columns[2].id,
                                                                 sheet.columns[3].id, sheet.columns[4].id};
            f->makePlotsCore(sheet.id, ys, kind, false, std::nullopt);
            QCOMPARE(f.project().graphs.size(), std::size_t(1));
            const Graph& graph = f.project().graphs.front();
            QVERIFY(is3D(graph.plots.front().kind));
            const ExportPage page = ExportPage::graph(graph);
            const std::string stem =
                (outDir() + "/" +
                 QString::fromUtf8(EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)].data()))
                    .toStdString();
            const auto png = GraphExporter::imageData(page, f.project(), GraphExporter::ImageType::png, 150);
            QVERIFY(png && png->size() > 1000);
            const auto pdf = GraphExporter::pdfData(page, f.project());
            QVERIFY(pdf.size() > 1000);
            const auto svg = GraphExporter::svgData(page, f.project());
            const std::string svgText(svg.begin(), svg.end());
            // The drawers' paths reach the SVG: more path elements than the same page without data.
            auto countPaths = [](const std::string& text) {
                std::size_t n = 0;
                for (std::size_t at = text.find("<path"); at != std::string::npos; at = text.find("<path", at + 1)) ++n;
                return n;
            };
            Graph bare = graph;
            for (PlotSpec& plot : bare.plots) plot.worksheetID = Uuid::random();
            const auto bareSVG = GraphExporter::svgData(ExportPage::graph(bare), f.project());
            const std::size_t paths = countPaths(svgText),
                              barePaths = countPaths(std::string(bareSVG.begin(), bareSVG.end()));
            QVERIFY2(paths >= barePaths + 8, qPrintable(QString("%1 %2").arg(paths).arg(barePaths)));
            std::ofstream(stem + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png->data()), png->size());
            std::ofstream(stem + ".pdf", std::ios::binary).write(reinterpret_cast<const char*>(pdf.data()), pdf.size());
            std::ofstream(stem + ".svg", std::ios::binary).write(svgText.data(), svgText.size());
            // The drawn page's hit map carries the plot's points.
            RecordingContext ctx;
            PlotRenderer renderer(graph, f.project());
            const HitMap hit = renderer.render(ctx, page.size());
            QVERIFY(!hit.curves.empty() && !hit.curves.front().points.empty());
        }
    }
};

LUMETRAX_TEST_MAIN(Drawers3DTest)

}  // namespace drawers3d_test

#include "Drawers3DTest.moc"

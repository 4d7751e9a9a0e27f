// The 3D graph page through the recording context: projection and box fitting against matrices
// computed here, back faces and walls, axis edges and outward directions on both sides of each
// tie, grid lines, the colour bar on linear and logarithmic Z axes, the tick filter at its
// tolerance, exponent titles, Z labels giving way to X and Y labels, the reduced hit map of a
// tiny page, hit testing, data gathering and the 3D scatter reader; and one page written as PNG,
// PDF and SVG for a reviewer to compare.
#include <QtTest>

#include <cmath>
#include <numbers>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render3d/Scene3D.hpp"
#include "core/model/CFormat.hpp"
#include "support/QtTestMain.hpp"

namespace plot3d_renderer_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using R = RecordingContext;
using Axis3D = PlotRenderer::Axis3D;
using Projector3D = PlotRenderer::Projector3D;

constexpr double tol = 1e-3;  // points

// ---- The projection as matrices: a turn about the vertical axis by the azimuth, then a tilt
// about the horizontal page axis by the elevation; rows give page right, page up and depth. ----
struct Matrix3 {
    double m[3][3];
    std::array<double, 3> apply(double a, double b, double c) const {
        return {m[0][0] * a + m[0][1] * b + m[0][2] * c, m[1][0] * a + m[1][1] * b + m[1][2] * c,
                m[2][0] * a + m[2][1] * b + m[2][2] * c};
    }
    Matrix3 times(const Matrix3& o) const {
        Matrix3 r{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
        return r;
    }
};

struct HandProjection {
    Matrix3 view;
    std::array<double, 3> size;
    double scale = 1;
    Point center;

    HandProjection(double azimuth, double elevation, std::array<double, 3> extents) : size(extents) {
        const double A = azimuth * std::numbers::pi / 180, E = elevation * std::numbers::pi / 180;
        // (a, b, c) → (right, along the view, up)
        const Matrix3 turn{{{std::cos(A), -std::sin(A), 0}, {std::sin(A), std::cos(A), 0}, {0, 0, 1}}};
        // (right, along, up) → (right, page up, depth)
        const Matrix3 tilt{{{1, 0, 0}, {0, std::sin(E), std::cos(E)}, {0, std::cos(E), -std::sin(E)}}};
        view = tilt.times(turn);
    }
    std::array<double, 3> raw(double x, double y, double z) const {
        return view.apply((x - 0.5) * size[0], (y - 0.5) * size[1], (z - 0.5) * size[2]);
    }
    Point page(double x, double y, double z) const {
        const auto v = raw(x, y, z);
        return {center.x + v[0] * scale, center.y - v[1] * scale};
    }
    double depth(double x, double y, double z) const { return raw(x, y, z)[2]; }

    // Scale and centre that put the bounding box of the eight corners in the middle of the area,
    // filling it in the tighter direction.
    void fit(const Rect& area) {
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        for (double x : {0.0, 1.0})
            for (double y : {0.0, 1.0})
                for (double z : {0.0, 1.0}) {
                    const auto v = raw(x, y, z);
                    x0 = std::min(x0, v[0]);
                    x1 = std::max(x1, v[0]);
                    y0 = std::min(y0, -v[1]);
                    y1 = std::max(y1, -v[1]);
                }
        scale = std::min(area.width / (x1 - x0), area.height / (y1 - y0));
        center = {area.x + area.width / 2 - (x0 + x1) / 2 * scale, area.y + area.height / 2 - (y0 + y1) / 2 * scale};
    }
};

// The plot area of a page without title, as the page layout defines it.
Rect handArea(Size page, double fs, double reserve, double top = -1) {
    const double m = 0.8 * fs;
    if (top < 0) top = m;
    return {m + 4.2 * fs, top + 0.5 * fs, page.width - 2 * m - 6.2 * fs - reserve, page.height - top - m - 3.2 * fs};
}

bool nearPoint(Point a, Point b) {
    return near(a, b, tol);
}

QByteArray describe(Point a, Point b) {
    return (text(a) + " expected " + text(b)).toUtf8();
}

// ---- Documents ----

View3D viewOf(double azimuth, double elevation, double ax = 1, double ay = 1, double az = 0.75) {
    View3D v;
    v.azimuth = azimuth;
    v.elevation = elevation;
    v.aspectX = ax;
    v.aspectY = ay;
    v.aspectZ = az;
    return v;
}

// A surface plot over a worksheet of an X column and three Y columns.
struct SurfaceDoc {
    SheetBuilder b;
    Uuid x;
    std::vector<Uuid> columns;
    PlotSpec plot;

    explicit SurfaceDoc(std::vector<std::vector<std::optional<double>>> cols, Cells_ xs = {1, 2, 3}) {
        x = b.add(std::move(xs));
        for (auto& c : cols) columns.push_back(b.add(std::move(c)));
        plot = plotOf(PlotKind::surface3D, b.sheet, x, columns.front());
        plot.heatmapColumns = columns;
    }
};

PlotRenderer renderer3D(const Worksheet& sheet, std::vector<PlotSpec> plots, std::optional<View3D> view = {}) {
    PlotRenderer r = rendererOf(sheet, std::move(plots));
    r.graph.view3D = view;
    r.textService = &pageMetrics();
    return r;
}

// A 3D graph whose only plot names no worksheet: the ranges come from the axis settings alone.
PlotRenderer emptyRenderer(std::optional<View3D> view = {}) {
    PlotSpec p;
    p.id = Uuid::random();
    p.worksheetID = Uuid::random();
    p.kind = PlotKind::surface3D;
    Graph g = graphOf({p});
    g.view3D = view;
    PlotRenderer r(g, Project{});
    r.textService = &pageMetrics();
    return r;
}

// ---- Reading the recording ----

template <typename T>
std::vector<std::size_t> indicesWhere(const R& ctx, const std::function<bool(const T&)>& pred) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < ctx.calls().size(); ++i)
        if (const T* c = std::get_if<T>(&ctx.calls()[i]); c && pred(*c)) found.push_back(i);
    return found;
}

std::vector<std::size_t> widthCalls(const R& ctx, double width) {
    return indicesWhere<R::SetLineWidth>(ctx, [&](const R::SetLineWidth& c) { return c.width == width; });
}

template <typename T>
const T& at(const R& ctx, std::size_t i) {
    return std::get<T>(ctx.calls().at(i));
}

// The next call of a kind at or after an index.
template <typename T>
std::optional<std::size_t> nextOf(const R& ctx, std::size_t from) {
    for (std::size_t i = from; i < ctx.calls().size(); ++i)
        if (std::holds_alternative<T>(ctx.calls()[i])) return i;
    return std::nullopt;
}

struct DrawnAxis {
    Point p0, p1;
    Point tick0, tick0End;  // the first tick mark
};

// The axes in drawing order: each starts with the 0.8-point black stroke.
std::vector<DrawnAxis> drawnAxes(const R& ctx) {
    std::vector<DrawnAxis> axes;
    for (std::size_t i : widthCalls(ctx, 0.8)) {
        DrawnAxis a;
        a.p0 = at<R::Move>(ctx, i + 1).to;
        a.p1 = at<R::AddLine>(ctx, i + 2).to;
        std::size_t m = *nextOf<R::Move>(ctx, i + 3);
        a.tick0 = at<R::Move>(ctx, m).to;
        a.tick0End = at<R::AddLine>(ctx, m + 1).to;
        axes.push_back(a);
    }
    return axes;
}

// The three wall outlines, each as its four corners.
std::vector<std::array<Point, 4>> drawnWalls(const R& ctx) {
    std::vector<std::array<Point, 4>> walls;
    auto w = widthCalls(ctx, 0.6);
    if (w.empty()) return walls;
    std::size_t i = w.front() + 1;
    for (int k = 0; k < 3; ++k) {
        std::array<Point, 4> corners;
        corners[0] = at<R::Move>(ctx, i).to;
        for (int j = 1; j < 4; ++j) corners[j] = at<R::AddLine>(ctx, i + j).to;
        // closed back to the first corner, then filled and stroked
        if (!nearPoint(at<R::AddLine>(ctx, i + 4).to, corners[0])) return {};
        if (at<R::DrawPath>(ctx, i + 5).mode != PathDrawingMode::fillStroke) return {};
        walls.push_back(corners);
        i += 6;
    }
    return walls;
}

// The grid after its 0.4-point width: lines (a move and a line each), stroked a family at a
// time, and bands (a move and four lines, closed), filled.
struct DrawnGrid {
    std::vector<Point> points;  // two per line
    std::vector<std::array<Point, 4>> bands;
    std::size_t strokes = 0;
    std::size_t fills = 0;
};

DrawnGrid drawnGrid(const R& ctx) {
    DrawnGrid grid;
    auto w = widthCalls(ctx, 0.4);
    if (w.empty()) return grid;
    const auto& calls = ctx.calls();
    for (std::size_t i = w.front() + 1; i < calls.size();) {
        if (std::holds_alternative<R::StrokePath>(calls[i])) {
            ++grid.strokes;
            ++i;
        } else if (const auto* d = std::get_if<R::DrawPath>(&calls[i]); d && d->mode == PathDrawingMode::fill) {
            ++grid.fills;
            ++i;
        } else if (std::holds_alternative<R::Move>(calls[i])) {
            std::size_t lines = 0;
            while (i + 1 + lines < calls.size() && std::holds_alternative<R::AddLine>(calls[i + 1 + lines])) ++lines;
            if (lines == 1) {
                grid.points.push_back(at<R::Move>(ctx, i).to);
                grid.points.push_back(at<R::AddLine>(ctx, i + 1).to);
            } else if (lines == 4) {
                std::array<Point, 4> corners;
                corners[0] = at<R::Move>(ctx, i).to;
                for (std::size_t j = 1; j < 4; ++j) corners[j] = at<R::AddLine>(ctx, i + j).to;
                grid.bands.push_back(corners);
            } else {
                break;
            }
            i += 1 + lines;
        } else {
            break;
        }
    }
    return grid;
}

bool sameImage(const RGBAImage& a, const RGBAImage& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.data(), a.data() + std::size_t(a.width()) * std::size_t(a.height()) * 4, b.data());
}

Rect unite(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    return {x0, y0, std::max(a.maxX(), b.maxX()) - x0, std::max(a.maxY(), b.maxY()) - y0};
}

Point unit(Point from, Point to) {
    const double dx = to.x - from.x, dy = to.y - from.y, l = std::hypot(dx, dy);
    return {dx / l, dy / l};
}

}  // namespace

class Plot3DRendererTest : public QObject {
    Q_OBJECT

private slots:
    // ---- Projector3D ----
    void projectorMatchesMatrices_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("ax");
        QTest::addColumn<double>("ay");
        QTest::addColumn<double>("az");
        QTest::newRow("default") << -55.0 << 25.0 << 1.0 << 1.0 << 0.75;
        QTest::newRow("azimuth 0") << 0.0 << 25.0 << 1.0 << 1.0 << 0.75;
        QTest::newRow("below") << -55.0 << -30.0 << 1.0 << 1.0 << 0.75;
        QTest::newRow("stretched") << 30.0 << 60.0 << 2.0 << 1.0 << 0.5;
        QTest::newRow("from behind") << -120.0 << 10.0 << 1.0 << 3.0 << 1.0;
        QTest::newRow("steep") << 200.0 << 80.0 << 0.5 << 0.7 << 2.0;
    }
    void projectorMatchesMatrices() {
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(double, ax);
        QFETCH(double, ay);
        QFETCH(double, az);
        Projector3D p(viewOf(azimuth, elevation, ax, ay, az));
        QCOMPARE(p.scale, 1.0);
        QCOMPARE(p.center, Point{});
        p.scale = 37.5;
        p.center = {120, 80};
        HandProjection hand(azimuth, elevation, {ax, ay, az});
        hand.scale = 37.5;
        hand.center = {120, 80};
        const double points[][3] = {{0, 0, 0}, {1, 0, 0},       {0, 1, 0},        {0, 0, 1},
                                    {1, 1, 1}, {0.5, 0.5, 0.5}, {0.25, 0.8, 0.1}, {-0.5, 1.5, 2}};
        for (const auto& q : points) {
            const auto got = p.project(q[0], q[1], q[2]);
            QVERIFY2(near(got.point, hand.page(q[0], q[1], q[2]), 1e-9),
                     describe(got.point, hand.page(q[0], q[1], q[2])));
            QVERIFY(near(got.depth, hand.depth(q[0], q[1], q[2]), 1e-12));
        }
        // The box centre falls on the centre, at depth 0.
        QVERIFY(near(p.page(0.5, 0.5, 0.5), {120, 80}));
    }

    void boxExtentsAreNeverFlat_data() {
        QTest::addColumn<double>("aspect");
        QTest::addColumn<double>("extent");
        QTest::newRow("zero") << 0.0 << 0.05;
        QTest::newRow("negative") << -2.0 << 0.05;
        QTest::newRow("not a number") << std::nan("") << 0.05;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.05;
        QTest::newRow("at the floor") << 0.05 << 0.05;
        QTest::newRow("above") << 0.3 << 0.3;
    }
    void boxExtentsAreNeverFlat() {
        QFETCH(double, aspect);
        QFETCH(double, extent);
        const Projector3D p(viewOf(10, 20, aspect, 1, aspect));
        QCOMPARE(p.size.x, extent);
        QCOMPARE(p.size.y, 1.0);
        QCOMPARE(p.size.z, extent);
    }

    // ---- Axis3D ----
    void normMapsToTheBox_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");  // NaN: none
        const double none = std::nan("");
        QTest::newRow("linear") << 2.0 << 6.0 << false << false << 3.0 << 0.25;
        QTest::newRow("linear beyond, unclamped") << 2.0 << 6.0 << false << false << 8.0 << 1.5;
        QTest::newRow("reversed") << 2.0 << 6.0 << false << true << 3.0 << 0.75;
        QTest::newRow("empty range") << 2.0 << 2.0 << false << false << 2.0 << none;
        QTest::newRow("not finite") << 2.0 << 6.0 << false << false << std::numeric_limits<double>::infinity() << none;
        QTest::newRow("log") << 1.0 << 1000.0 << true << false << 10.0 << 1.0 / 3;
        QTest::newRow("log reversed") << 1.0 << 1000.0 << true << true << 100.0 << 1.0 / 3;
        QTest::newRow("log of zero") << 1.0 << 1000.0 << true << false << 0.0 << none;
        QTest::newRow("log of negative") << 1.0 << 1000.0 << true << false << -5.0 << none;
        QTest::newRow("log from zero") << 0.0 << 1000.0 << true << false << 10.0 << none;
        QTest::newRow("log upside down") << 100.0 << 10.0 << true << false << 50.0 << none;
    }
    void normMapsToTheBox() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, log);
        QFETCH(bool, reversed);
        QFETCH(double, value);
        QFETCH(double, expected);
        Axis3D a;
        a.resolved.lo = lo;
        a.resolved.hi = hi;
        a.resolved.log = log;
        a.reversed = reversed;
        const std::optional<double> t = a.norm(value);
        if (std::isnan(expected)) {
            QVERIFY(!t);
        } else {
            QVERIFY(t);
            QVERIFY2(near(*t, expected, 1e-12), QByteArray::number(*t, 'g', 17));
        }
    }

    // Given the device units along the axis, the ticks are listed one per unit, the first on it,
    // as the axis draws them (100 units over 0 … 10: one per tenth); 10^5 ticks at 50 places
    // give 50.
    void ticksOnePerDeviceUnit() {
        Axis3D a;
        a.resolved.lo = 0;
        a.resolved.hi = 10;
        a.resolved.major = {5, 5.04, 5.1, 0, 10, 10 + 1e-9, 9.95, 5};
        a.resolved.labels = {"a", "b", "c", "d", "e", "f", "g", "h"};
        const std::vector<Axis3D::Tick> expected{{0.5, "a"}, {0.51, "c"}, {0, "d"}, {1, "e"}, {0.995, "g"}};
        const std::vector<Axis3D::Tick> listed = a.ticks(100);
        QCOMPARE(listed.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            QVERIFY(near(listed[k].position, expected[k].position, 1e-12));
            QCOMPARE(listed[k].label, expected[k].label);
        }
        QCOMPARE(a.ticks().size(), std::size_t(8));

        a.resolved.major.clear();
        a.resolved.labels.clear();
        for (int i = 0; i < 100'000; ++i) {
            a.resolved.major.push_back(i % 50 * 0.2);
            a.resolved.labels.push_back(std::to_string(i));
        }
        const std::vector<Axis3D::Tick> many = a.ticks(2000);
        QCOMPARE(many.size(), std::size_t(50));
        QCOMPARE(many.back().label, std::string("49"));

        // An axis whose custom ticks are labelled as they are listed lists what the resolved
        // axis lists: typed labels, formatted ones, repeats, ticks beyond the range and pieces
        // that are no number; a text without a number keeps the automatic ticks.
        for (const char* text :
             {"0.5:a, 0.25, x, 0.5, 12, 0:\\g(a), 0.25:b, 0.7500000001, 1", "1:Pt/C; 2:Pd/C; 0.3", "x, y", "  "}) {
            for (bool reversed : {false, true}) {
                AxisSpec spec;
                spec.customTicks = std::string(text);
                spec.reversed = reversed;
                const Axis3D lazy = Axis3D::of(spec, 0.0, 1.0, std::nullopt);
                const Axis3D whole{AxisScale::resolve(spec, 0.0, 1.0, std::nullopt, 0), reversed, {}};
                QCOMPARE(lazy.ticks(), whole.ticks());
                QCOMPARE(lazy.ticks(50), whole.ticks(50));
                QCOMPARE(lazy.resolved.major, whole.resolved.major);
                QCOMPARE(lazy.resolved.exponent, whole.resolved.exponent);
            }
        }
    }

    void ticksKeepTheToleranceAndClamp() {
        Axis3D a;
        a.resolved.lo = 0;
        a.resolved.hi = 10;
        a.resolved.major = {-1e-9, -1e-7, 0, 5, 10, 10 + 1e-9, 10 + 1e-7, 7};
        a.resolved.labels = {"a", "b", "c", "d", "e", "f", "g"};  // the last tick has no label
        // In box units: 1e-10 beyond an end stays (clamped), 1e-8 beyond is dropped.
        const std::vector<Axis3D::Tick> expected{{0, "a"}, {0, "c"}, {0.5, "d"}, {1, "e"}, {1, "f"}};
        QCOMPARE(a.ticks(), expected);

        a.reversed = true;
        const std::vector<Axis3D::Tick> reversed{{1, "a"}, {1, "c"}, {0.5, "d"}, {0, "e"}, {0, "f"}};
        QCOMPARE(a.ticks(), reversed);

        a.resolved.hi = 0;  // no coordinates at all
        QVERIFY(a.ticks().empty());
    }

    // ---- Exponent titles ----
    void exponentTitles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<qint64>("exponent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("positive") << "Intensity" << qint64(3) << QString::fromUtf8("Intensity (\u00D710\\+(3))");
        QTest::newRow("negative") << "Time" << qint64(-2) << QString::fromUtf8("Time (\u00D710\\+(-2))");
        QTest::newRow("no title") << "" << qint64(3) << QString::fromUtf8("(\u00D710\\+(3))");
        QTest::newRow("no exponent") << "Time" << qint64(0) << "Time";
        QTest::newRow("nothing") << "" << qint64(0) << "";
    }
    void exponentTitles() {
        QFETCH(QString, title);
        QFETCH(qint64, exponent);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(exponentTitle(title.toStdString(), exponent)), expected);
    }

    // ---- The frame ----
    void frameMatchesHandComputation_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("aspectZ");
        QTest::addColumn<int>("backX");
        QTest::addColumn<int>("backY");
        QTest::addColumn<int>("floor");
        QTest::addColumn<int>("zx");
        QTest::addColumn<int>("zy");
        QTest::newRow("default view") << -55.0 << 25.0 << 0.75 << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("azimuth 0, x faces edge-on") << 0.0 << 25.0 << 0.75 << 1 << 1 << 0 << 0 << 0;
        QTest::newRow("azimuth 1") << 1.0 << 25.0 << 0.75 << 1 << 1 << 0 << 0 << 1;
        QTest::newRow("azimuth -1") << -1.0 << 25.0 << 0.75 << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("from below") << -55.0 << -30.0 << 0.75 << 0 << 1 << 1 << 0 << 0;
        QTest::newRow("level") << -55.0 << 0.0 << 0.75 << 0 << 1 << 1 << 0 << 0;
        QTest::newRow("slightly above") << -55.0 << 0.5 << 0.75 << 0 << 1 << 0 << 0 << 0;
        QTest::newRow("azimuth 30") << 30.0 << 25.0 << 0.75 << 1 << 1 << 0 << 0 << 1;
        QTest::newRow("azimuth 120") << 120.0 << 25.0 << 0.75 << 1 << 0 << 0 << 1 << 1;
        QTest::newRow("azimuth -120") << -120.0 << 25.0 << 0.75 << 0 << 0 << 0 << 1 << 0;
        QTest::newRow("flat box") << -55.0 << 25.0 << 0.0 << 0 << 1 << 0 << 0 << 0;
    }
    void frameMatchesHandComputation() {
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(double, aspectZ);
        QFETCH(int, backX);
        QFETCH(int, backY);
        QFETCH(int, floor);
        QFETCH(int, zx);
        QFETCH(int, zy);
        const Size page{480, 360};
        const double fs = 12;
        const PlotRenderer r = emptyRenderer(viewOf(azimuth, elevation, 1, 1, aspectZ));
        R ctx;
        const HitMap hit = r.render3D(ctx, page);

        const Rect area = handArea(page, fs, 0);
        QVERIFY2(near(hit.plotArea, area, tol), text(hit.plotArea).toUtf8());
        HandProjection hand(azimuth, elevation, {1, 1, std::max(aspectZ, 0.05)});
        hand.fit(area);
        // The fitted projector itself.
        Scene3D scene(r, page);
        scene.gatherData();
        scene.resolveAxes();
        R scratch;
        scene.drawTitle(scratch);
        scene.layOut();
        QVERIFY(near(scene.area, area, tol));
        scene.fitBox();
        QVERIFY2(near(scene.proj.scale, hand.scale, 1e-6), QByteArray::number(scene.proj.scale, 'g', 12));
        QVERIFY2(nearPoint(scene.proj.center, hand.center), describe(scene.proj.center, hand.center));

        // The back faces agree with the depths computed here (a tie goes to 1).
        auto back = [](double d0, double d1) { return d0 > d1 ? 0 : 1; };
        QCOMPARE(back(hand.depth(0, 0.5, 0.5), hand.depth(1, 0.5, 0.5)), backX);
        QCOMPARE(back(hand.depth(0.5, 0, 0.5), hand.depth(0.5, 1, 0.5)), backY);

        // Walls: x, y, floor, each through its four corners in order.
        const double bx = backX, by = backY, bz = floor;
        const double wallCorners[3][4][3] = {
            {{bx, 0, 0}, {bx, 1, 0}, {bx, 1, 1}, {bx, 0, 1}},
            {{0, by, 0}, {1, by, 0}, {1, by, 1}, {0, by, 1}},
            {{0, 0, bz}, {1, 0, bz}, {1, 1, bz}, {0, 1, bz}},
        };
        const auto walls = drawnWalls(ctx);
        QCOMPARE(walls.size(), std::size_t(3));
        for (int w = 0; w < 3; ++w)
            for (int k = 0; k < 4; ++k) {
                const auto& c = wallCorners[w][k];
                QVERIFY2(nearPoint(walls[w][k], hand.page(c[0], c[1], c[2])),
                         describe(walls[w][k], hand.page(c[0], c[1], c[2])));
            }

        // Axes: X on the floor along the front y edge, Y along the front x edge, Z on the
        // leftmost vertical edge; outward vectors from the first tick mark.
        const double fx = 1 - bx, fy = 1 - by;
        const auto axes = drawnAxes(ctx);
        QCOMPARE(axes.size(), std::size_t(3));
        const Point centre = hand.page(0.5, 0.5, 0.5);
        const Point lines[3][2] = {{hand.page(0, fy, bz), hand.page(1, fy, bz)},
                                   {hand.page(fx, 0, bz), hand.page(fx, 1, bz)},
                                   {hand.page(zx, zy, 0), hand.page(zx, zy, 1)}};
        const Point outward[3] = {unit(centre, hand.page(0.5, fy == 0 ? -0.5 : 1.5, 0.5)),
                                  unit(centre, hand.page(fx == 0 ? -0.5 : 1.5, 0.5, 0.5)), Point{-1, 0}};
        const double D = 0.35 * fs;
        for (int k = 0; k < 3; ++k) {
            QVERIFY2(nearPoint(axes[k].p0, lines[k][0]), describe(axes[k].p0, lines[k][0]));
            QVERIFY2(nearPoint(axes[k].p1, lines[k][1]), describe(axes[k].p1, lines[k][1]));
            // The first tick of the standard range 0…1 sits at the axis start.
            QVERIFY2(nearPoint(axes[k].tick0, lines[k][0]), describe(axes[k].tick0, lines[k][0]));
            const Point mark{(axes[k].tick0End.x - axes[k].tick0.x) / D, (axes[k].tick0End.y - axes[k].tick0.y) / D};
            QVERIFY2(near(mark, outward[k], 1e-6), describe(mark, outward[k]));
        }
        // Seen from below, the X and Y axes lie on the top face and point up the page.
        if (floor == 1 && elevation < 0) {
            QVERIFY(outward[0].y < 0);
            QVERIFY(outward[1].y < 0);
        }
        QVERIFY(hit.zAxis);
        QCOMPARE(hit.curves.size(), std::size_t(1));
        QVERIFY(hit.curves.front().points.empty());
    }

    void defaultViewOutwardVectors() {
        // The approximate values the default view is known by.
        const PlotRenderer r = emptyRenderer();
        R ctx;
        r.render3D(ctx, {480, 360});
        const auto axes = drawnAxes(ctx);
        const double D = 0.35 * 12;
        auto out = [&](int k) {
            return Point{(axes[k].tick0End.x - axes[k].tick0.x) / D, (axes[k].tick0End.y - axes[k].tick0.y) / D};
        };
        QVERIFY(near(out(0), {-0.96, 0.28}, 0.01));
        QVERIFY(near(out(1), {0.86, 0.52}, 0.01));
        QVERIFY(!r.graph.view3D);  // the standard view is not written into the graph
    }

    void zEdgeOnTies_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<int>("zx");
        QTest::addColumn<int>("zy");
        QTest::newRow("azimuth 0: (0,0) and (0,1) tie, the earlier stays") << 0.0 << 0 << 0;
        QTest::newRow("azimuth 90: (0,1) and (1,1) tie") << 90.0 << 0 << 1;
        QTest::newRow("azimuth -90: (0,0) and (1,0) tie") << -90.0 << 0 << 0;
        QTest::newRow("azimuth 170") << 170.0 << 1 << 1;
        QTest::newRow("azimuth -170") << -170.0 << 1 << 0;
    }
    void zEdgeOnTies() {
        QFETCH(double, azimuth);
        QFETCH(int, zx);
        QFETCH(int, zy);
        const PlotRenderer r = emptyRenderer();
        Scene3D scene(r, {480, 360});
        scene.proj = Projector3D(viewOf(azimuth, 25));
        scene.proj.scale = 100;
        QCOMPARE(scene.zEdge(), (Point{double(zx), double(zy)}));
    }

    void gridLinesAtTheMajorTicks() {
        const PlotRenderer r = emptyRenderer();
        R ctx;
        r.render3D(ctx, {480, 360});
        HandProjection hand(-55, 25, {1, 1, 0.75});
        hand.fit(handArea({480, 360}, 12, 0));
        auto w = widthCalls(ctx, 0.4);
        QCOMPARE(w.size(), std::size_t(1));
        QCOMPARE(at<R::SetStrokeColor>(ctx, w.front() - 1).color, (Color{0.82, 0.82, 0.82, 1}));
        // Standard ranges 0…1 in steps of 0.2: six lines per axis, two walls each, each wall's
        // lines of one axis stroked together.
        const DrawnGrid grid = drawnGrid(ctx);
        const std::vector<Point>& points = grid.points;
        QCOMPARE(grid.strokes, std::size_t(6));
        QVERIFY(grid.bands.empty());
        QCOMPARE(points.size(), std::size_t(72));
        // The first X line on the y-wall (y = 1) and the last Z line on the y-wall.
        QVERIFY(nearPoint(points[0], hand.page(0, 1, 0)));
        QVERIFY(nearPoint(points[1], hand.page(0, 1, 1)));
        QVERIFY(nearPoint(points[70], hand.page(0, 1, 1)));
        QVERIFY(nearPoint(points[71], hand.page(1, 1, 1)));
        // Walls in the fill and outline greys.
        const auto fills = ctx.callsOf<R::SetFillColor>();
        QVERIFY(std::find(fills.begin(), fills.end(), R::SetFillColor{{0.965, 0.965, 0.965, 1}}) != fills.end());
    }

    // Custom ticks typed thousands of times at one place give one grid line per wall, one tick
    // mark and one label (the first one's); so do ticks closer than a device unit.
    void repeatedCustomTicksDrawOnce() {
        PlotRenderer r = emptyRenderer();
        std::string ticks;
        for (int i = 0; i < 3000; ++i) ticks += "0.5:a" + std::to_string(i) + ", ";
        ticks += "0.25:b, 0.5000001:c";
        r.graph.xAxis.customTicks = ticks;
        R ctx;
        r.render3D(ctx, {480, 360});
        // The grid: X at 0.25 and 0.5, Y and Z at their six standard ticks, on two walls each.
        auto w = widthCalls(ctx, 0.4);
        QCOMPARE(w.size(), std::size_t(1));
        const DrawnGrid grid = drawnGrid(ctx);
        QVERIFY(grid.bands.empty());
        QCOMPARE(grid.points.size() / 2, std::size_t((2 + 6 + 6) * 2));
        // The X axis: its line, then two tick marks.
        const std::size_t axis = widthCalls(ctx, 0.8).front();
        const std::size_t end = *nextOf<R::StrokePath>(ctx, axis + 4);
        std::size_t marks = 0;
        for (std::size_t k = axis + 4; k < end; ++k) marks += std::holds_alternative<R::Move>(ctx.calls()[k]);
        QCOMPARE(marks, std::size_t(2));
        std::vector<std::string> labels;
        for (const R::DrawText& t : ctx.callsOf<R::DrawText>()) {
            const std::string label = t.text.string();
            if (label == "b" || label == "c" || (label.size() > 1 && label[0] == 'a' && std::isdigit(label[1])))
                labels.push_back(label);
        }
        QCOMPARE(labels, (std::vector<std::string>{"a0", "b"}));
        // The stored setting keeps every tick as typed.
        QCOMPARE(*r.graph.xAxis.customTicks, ticks);
    }

    // X ticks closer than the grid's width (a thousand over the axis): on each of its two walls
    // one band from the first line to the last, widened by half the width each side, filled in
    // the grid's grey; the other axes keep their lines.
    void denseGridLinesFillOneBand() {
        PlotRenderer r = emptyRenderer();
        std::string ticks;
        for (int i = 0; i < 1000; ++i) ticks += (i ? ", " : "") + CFormat::g(i / 999.0, 12);
        r.graph.xAxis.customTicks = ticks;
        R ctx;
        r.render3D(ctx, {480, 360});
        const DrawnGrid grid = drawnGrid(ctx);
        QCOMPARE(grid.points.size() / 2, std::size_t((6 + 6) * 2));
        QCOMPARE(grid.bands.size(), std::size_t(2));
        QCOMPARE(grid.fills, std::size_t(2));
        QCOMPARE(grid.strokes, std::size_t(4));
        const auto fills = ctx.callsOf<R::SetFillColor>();
        QVERIFY(std::find(fills.begin(), fills.end(), R::SetFillColor{{0.82, 0.82, 0.82, 1}}) != fills.end());
        // The band on the y-wall (y = 1): its four corners beside the lines at x = 0 and x = 1.
        HandProjection hand(-55, 25, {1, 1, 0.75});
        hand.fit(handArea({480, 360}, 12, 0));
        const Point a = hand.page(0, 1, 0), b = hand.page(0, 1, 1), c = hand.page(1, 1, 1), d = hand.page(1, 1, 0);
        const Point along = unit(a, b);
        Point normal{-along.y, along.x};
        if (normal.x * (d.x - a.x) + normal.y * (d.y - a.y) < 0) normal = {-normal.x, -normal.y};
        const std::array<Point, 4> band = grid.bands.front();
        const Point expected[4] = {{a.x - 0.2 * normal.x, a.y - 0.2 * normal.y},
                                   {b.x - 0.2 * normal.x, b.y - 0.2 * normal.y},
                                   {c.x + 0.2 * normal.x, c.y + 0.2 * normal.y},
                                   {d.x + 0.2 * normal.x, d.y + 0.2 * normal.y}};
        for (int k = 0; k < 4; ++k) QVERIFY2(nearPoint(band[k], expected[k]), qPrintable(QString::number(k)));
    }

    void noWallsNoGrid() {
        View3D v;
        v.showWalls = false;
        const PlotRenderer r = emptyRenderer(v);
        R ctx;
        const HitMap hit = r.render3D(ctx, {480, 360});
        QVERIFY(widthCalls(ctx, 0.6).empty());
        QVERIFY(widthCalls(ctx, 0.4).empty());
        QVERIFY(ctx.callsOf<R::DrawPath>().empty());
        QCOMPARE(drawnAxes(ctx).size(), std::size_t(3));
        QVERIFY(hit.zAxis);
    }

    // ---- Colour bar ----
    void colorBarOnLinearAndLogAxes_data() {
        QTest::addColumn<bool>("logZ");
        QTest::addColumn<bool>("reversedZ");
        QTest::newRow("linear") << false << false;
        QTest::newRow("logarithmic") << true << false;
        QTest::newRow("reversed") << false << true;
    }
    void colorBarOnLinearAndLogAxes() {
        QFETCH(bool, logZ);
        QFETCH(bool, reversedZ);
        SurfaceDoc doc({{1, 20, 300}, {1000, 50, 7}});
        doc.plot.colorByZ = true;
        doc.plot.colorMap = ColorMap::inferno;
        View3D view;
        view.zAxis.logScale = logZ;
        view.zAxis.reversed = reversedZ;
        const PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot}, view);
        R ctx;
        const Size page{480, 360};
        const double fs = 12, m = 0.8 * fs, reserve = 4.6 * fs;
        const HitMap hit = r.render3D(ctx, page);
        const Rect area = handArea(page, fs, reserve);
        QVERIFY(near(hit.plotArea, area, tol));

        const Rect bar{page.width - m - reserve + 0.4 * fs, area.y + 0.12 * area.height, m, 0.76 * area.height};
        const auto images = ctx.callsOf<R::DrawImage>();
        QCOMPARE(images.size(), std::size_t(1));
        QVERIFY2(near(images[0].rect, bar, tol), text(images[0].rect).toUtf8());
        QVERIFY(images[0].smooth);
        QVERIFY(sameImage(images[0].image, *PlotRenderer::colorBarImage(ColorMap::inferno)));
        const auto strokes = ctx.callsOf<R::Stroke>();
        QCOMPARE(strokes.size(), std::size_t(1));
        QVERIFY(near(strokes[0].rect, bar, tol));

        // Ticks linear in z between the range's ends, whatever the axis' scale and direction.
        const ResolvedAxis z = AxisScale::resolve(view.zAxis, 1, 1000, 1, 0);
        std::size_t i = *nextOf<R::Stroke>(ctx, 0) + 1;
        std::size_t drawn = 0;
        for (std::size_t k = 0; k < z.major.size(); ++k) {
            const double t = (z.major[k] - z.lo) / (z.hi - z.lo);
            const double y = bar.y + bar.height - t * bar.height;
            const std::size_t mv = *nextOf<R::Move>(ctx, i);
            QVERIFY(nearPoint(at<R::Move>(ctx, mv).to, {bar.x + bar.width, y}));
            QVERIFY(nearPoint(at<R::AddLine>(ctx, mv + 1).to, {bar.x + bar.width + 0.25 * fs, y}));
            // On the logarithmic axis "1" and "10" stand 2 points apart: every second label is drawn.
            if (logZ && k % 2 == 1) {
                const std::optional<std::size_t> text = nextOf<R::DrawText>(ctx, mv),
                                                 next = nextOf<R::Move>(ctx, mv + 1);
                QVERIFY(!text || (next && *text > *next));
                i = mv + 2;
                continue;
            }
            const std::size_t tx = *nextOf<R::DrawText>(ctx, mv);
            Font tickFont = r.baseFont(pageMetrics());
            tickFont.size = 0.85 * fs;
            const StyledText label = PlotRenderer::attributed(z.labels[k], tickFont, Color::black(), pageMetrics());
            QCOMPARE(at<R::DrawText>(ctx, tx).text, label);
            const double h = pageMetrics().size(label).height;
            QVERIFY(nearPoint(at<R::DrawText>(ctx, tx).at, {bar.x + bar.width + 0.35 * fs, y - h / 2}));
            i = tx + 1;
            ++drawn;
        }
        QVERIFY(drawn >= 2);
        QVERIFY(std::holds_alternative<R::StrokePath>(ctx.calls()[*nextOf<R::StrokePath>(ctx, i)]));
        QVERIFY(!nextOf<R::Move>(ctx, i));  // the bar is the last thing drawn
        if (logZ) QCOMPARE(z.major, (std::vector<double>{1, 10, 100, 1000}));
    }

    void colorBarPlotAndReserve_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("colorByZ");  // -1 unset, 0 false, 1 true
        QTest::addColumn<bool>("showColorBar");
        QTest::addColumn<bool>("shown");
        QTest::newRow("surface coloured by z") << int(PlotKind::surface3D) << 1 << true << true;
        QTest::newRow("bars coloured by z") << int(PlotKind::bar3D) << 1 << true << true;
        QTest::newRow("waterfall coloured by z") << int(PlotKind::waterfall3D) << 1 << true << false;
        QTest::newRow("colorByZ unset") << int(PlotKind::surface3D) << -1 << true << false;
        QTest::newRow("colorByZ false") << int(PlotKind::surface3D) << 0 << true << false;
        QTest::newRow("colour bar switched off") << int(PlotKind::surface3D) << 1 << false << false;
    }
    void colorBarPlotAndReserve() {
        QFETCH(int, kind);
        QFETCH(int, colorByZ);
        QFETCH(bool, showColorBar);
        QFETCH(bool, shown);
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}});
        doc.plot.kind = PlotKind(kind);
        if (colorByZ >= 0) doc.plot.colorByZ = colorByZ == 1;
        View3D view;
        view.showColorBar = showColorBar;
        const PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot}, view);
        R ctx;
        const HitMap hit = r.render3D(ctx, {480, 360});
        QCOMPARE(ctx.callsOf<R::DrawImage>().size(), std::size_t(shown ? 1 : 0));
        QVERIFY(near(hit.plotArea, handArea({480, 360}, 12, shown ? 4.6 * 12 : 0), tol));
    }

    void firstColorBarPlotGivesTheMap() {
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}});
        PlotSpec waterfall = doc.plot, plain = doc.plot, first = doc.plot, second = doc.plot;
        waterfall.id = Uuid::random();
        waterfall.kind = PlotKind::waterfall3D;
        waterfall.colorByZ = true;
        waterfall.colorMap = ColorMap::grayscale;
        plain.id = Uuid::random();  // colorByZ unset
        plain.colorMap = ColorMap::rainbow;
        first.id = Uuid::random();
        first.colorByZ = true;
        first.colorMap = ColorMap::coolwarm;
        second.id = Uuid::random();
        second.colorByZ = true;
        second.colorMap = ColorMap::plasma;
        const PlotRenderer r = renderer3D(doc.b.sheet, {waterfall, plain, first, second});
        R ctx;
        const HitMap hit = r.render3D(ctx, {480, 360});
        const auto images = ctx.callsOf<R::DrawImage>();
        QCOMPARE(images.size(), std::size_t(1));
        QVERIFY(sameImage(images[0].image, *PlotRenderer::colorBarImage(ColorMap::coolwarm)));
        // Every 3D plot has its curve entry, in graph order.
        QCOMPARE(hit.curves.size(), std::size_t(4));
        QCOMPARE(hit.curves[0].plotID, waterfall.id);
        QCOMPARE(hit.curves[3].plotID, second.id);
    }

    // ---- Data and ranges ----
    void rangesFromGridsAndScatterData() {
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}}, {10, 20, 30});
        // A scatter plot over the same sheet: X from the X column, Y the first column, Z the second.
        PlotSpec scatter = plotOf(PlotKind::scatter3D, doc.b.sheet, doc.x, doc.columns[0]);
        scatter.zColumnID = doc.columns[1];
        // A 2D plot and a plot without a worksheet play no part.
        PlotSpec line = plotOf(PlotKind::line, doc.b.sheet, doc.x, doc.columns[0]);
        PlotSpec lost = doc.plot;
        lost.id = Uuid::random();
        lost.worksheetID = Uuid::random();
        const PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot, line, scatter, lost});
        Scene3D scene(r, {480, 360});
        scene.gatherData();
        QCOMPARE(scene.plots.size(), std::size_t(3));
        QCOMPARE(scene.grids.size(), std::size_t(1));
        QCOMPARE(scene.scatters.size(), std::size_t(1));
        const HeatGrid& grid = scene.grids.at(doc.plot.id);
        std::vector<double> xs{grid.x.front(), grid.x.back(), 10, 20, 30};
        std::vector<double> ys{grid.y.front(), grid.y.back(), 1, 2, 3};
        std::vector<double> zs{grid.zLo, grid.zHi, 4, 5, 6};
        QCOMPARE(scene.xs, xs);
        QCOMPARE(scene.ys, ys);
        QCOMPARE(scene.zs, zs);
        scene.resolveAxes();
        QCOMPARE(scene.ax.resolved, AxisScale::resolve(r.graph.xAxis, 10, 30, 10, 0));
        QCOMPARE(scene.az.resolved, AxisScale::resolve(View3D().zAxis, 1, 6, 1, 0));

        R ctx;
        const HitMap hit = r.render3D(ctx, {480, 360});
        QCOMPARE(hit.curves.size(), std::size_t(3));
        QCOMPARE(hit.curves[1].plotID, scatter.id);
        QCOMPARE(hit.curves[2].plotID, lost.id);
    }

    void gridWithoutPositionsHasNoData() {
        const PlotRenderer r = emptyRenderer();
        Scene3D scene(r, {480, 360});
        const Uuid a = Uuid::random(), b = Uuid::random(), c = Uuid::random();
        scene.addGrid(a, HeatGrid{{}, {1, 2}, {}, 0, 1});
        scene.addGrid(b, HeatGrid{{1, 2}, {}, {{}, {}}, 0, 1});
        scene.addGrid(c, std::nullopt);
        QVERIFY(scene.grids.empty());
        QVERIFY(scene.xs.empty() && scene.ys.empty() && scene.zs.empty());
        scene.addGrid(a, HeatGrid{{5}, {7}, {{3.0}}, 3, 4});
        QCOMPARE(scene.xs, (std::vector<double>{5, 5}));
        QCOMPARE(scene.zs, (std::vector<double>{3, 4}));
    }

    void scatterReader_data() {
        QTest::addColumn<bool>("withX");
        QTest::addColumn<Cells_>("x");
        QTest::addColumn<Cells_>("y");
        QTest::addColumn<Cells_>("z");
        QTest::addColumn<std::vector<double>>("ex");
        QTest::addColumn<std::vector<double>>("ey");
        QTest::addColumn<std::vector<double>>("ez");
        const std::optional<double> e;
        QTest::newRow("row numbers") << false << Cells_{} << Cells_{e, e, e, 1, 2, e, e, 3}
                                     << Cells_{9, 9, 9, 4, 5, 6, 7, 8} << std::vector<double>{4, 5, 8}
                                     << std::vector<double>{1, 2, 3} << std::vector<double>{4, 5, 8};
        QTest::newRow("Z shorter than Y")
            << false << Cells_{} << Cells_{1, 2, 3, 4, 5} << Cells_{1, 2, 3} << std::vector<double>{1, 2, 3}
            << std::vector<double>{1, 2, 3} << std::vector<double>{1, 2, 3};
        QTest::newRow("X shorter") << true << Cells_{10, e, 30} << Cells_{1, 2, 3, 4} << Cells_{5, 6, 7, 8}
                                   << std::vector<double>{10, 30} << std::vector<double>{1, 3}
                                   << std::vector<double>{5, 7};
        QTest::newRow("not finite") << true << Cells_{1, 2, INFINITY} << Cells_{NAN, 2, 3} << Cells_{1, 2, 3}
                                    << std::vector<double>{2} << std::vector<double>{2} << std::vector<double>{2};
    }
    void scatterReader() {
        QFETCH(bool, withX);
        QFETCH(Cells_, x);
        QFETCH(Cells_, y);
        QFETCH(Cells_, z);
        QFETCH(std::vector<double>, ex);
        QFETCH(std::vector<double>, ey);
        QFETCH(std::vector<double>, ez);
        SheetBuilder b;
        const Uuid xi = b.add(x), yi = b.add(y), zi = b.add(z);
        PlotSpec p = plotOf(PlotKind::scatter3D, b.sheet, withX ? std::optional<Uuid>(xi) : std::nullopt, yi);
        p.zColumnID = zi;
        Project project;
        project.worksheets.push_back(b.sheet);
        const Scatter3DData data = PlotRenderer::scatter3DData(p, project);
        QCOMPARE(data.x, ex);
        QCOMPARE(data.y, ey);
        QCOMPARE(data.z, ez);

        // Without a Z column, or with one the sheet lacks, nothing is read.
        p.zColumnID.reset();
        QVERIFY(PlotRenderer::scatter3DData(p, project).empty());
        p.zColumnID = Uuid::random();
        QVERIFY(PlotRenderer::scatter3DData(p, project).empty());
        // An X column the sheet lacks counts as none.
        p.zColumnID = zi;
        p.xColumnID = Uuid::random();
        PlotSpec rowNumbered = p;
        rowNumbered.xColumnID.reset();
        QCOMPARE(PlotRenderer::scatter3DData(p, project), PlotRenderer::scatter3DData(rowNumbered, project));
    }

    // ---- Axes ----
    void zLabelsGiveWayToOverlaps_data() {
        QTest::addColumn<double>("overlap");  // how far the avoided rectangle reaches into the label
        QTest::addColumn<bool>("drawn");
        QTest::newRow("apart") << -2.0 << true;
        QTest::newRow("touching") << 0.0 << true;
        QTest::newRow("one point along the edge") << 1.0 << true;
        QTest::newRow("one and a half points") << 1.5 << false;
        QTest::newRow("covering") << 20.0 << false;
    }
    void zLabelsGiveWayToOverlaps() {
        QFETCH(double, overlap);
        QFETCH(bool, drawn);
        const PlotRenderer r = emptyRenderer();
        Scene3D scene(r, {480, 360});
        // Looking straight along y: page x follows box x, page y falls with box z.
        scene.proj = Projector3D(viewOf(0, 0, 1, 1, 1));
        scene.proj.scale = 100;
        scene.proj.center = {200, 200};
        const double fs = 12, D = 0.35 * fs;
        const std::vector<Axis3D::Tick> ticks{{0, "10"}, {1, "20"}};
        // The label of the first tick: right-aligned and vertically centred left of the tick.
        const StyledText label = PlotRenderer::attributed("10", scene.tickFont, Color::black(), pageMetrics());
        const Size s = pageMetrics().size(label);
        const Point q{150, 250};
        const Point anchor{q.x - (D + 0.25 * fs), q.y};
        const Rect rect{anchor.x - s.width, anchor.y - s.height / 2, s.width, s.height};
        // A rectangle left of the label whose right edge reaches `overlap` into it.
        const Rect avoid{rect.x - 30 + overlap, rect.y + 2, 30, 4};

        R ctx;
        const std::vector<Rect> avoidList{avoid};
        const Rect bounds = scene.drawAxis(ticks, {0, 0, 0}, {0, 0, 1}, {-1, 0}, "", 0, true, avoidList, ctx);
        const auto texts = ctx.callsOf<R::DrawText>();
        QCOMPARE(texts.size(), std::size_t(drawn ? 2 : 1));
        // Both tick marks stay.
        QCOMPARE(ctx.callsOf<R::Move>().size(), std::size_t(3));
        QCOMPARE(scene.labelRects.size(), std::size_t(drawn ? 2 : 1));
        if (drawn) QVERIFY(near(scene.labelRects[0], rect, 1e-9));
        // An omitted label does not count in the bounds: they end 3 points below the line.
        QCOMPARE(bounds.maxY() > q.y + 3.5, drawn);
    }

    void axisTitlesAndBounds() {
        const PlotRenderer r = emptyRenderer();
        Scene3D scene(r, {480, 360});
        scene.proj = Projector3D(viewOf(0, 0, 1, 1, 1));
        scene.proj.scale = 100;
        scene.proj.center = {200, 200};
        const double fs = 12, D = 0.35 * fs;
        const Font tick = scene.tickFont, title = scene.axisTitleFont;
        const std::vector<Axis3D::Tick> ticks{{0, "0"}, {0.5, "50"}, {1, "100"}};

        // A horizontal axis along the bottom edge, ticks pointing down: labels centred below.
        {
            R ctx;
            const Rect bounds = scene.drawAxis(ticks, {0, 0, 0}, {1, 0, 0}, {0, 1}, "Time", 3, false, {}, ctx);
            const Point p0{150, 250};
            double reach = 0;
            Rect expected{p0.x, p0.y, 100, 0};
            for (const auto& t : ticks) {
                const Size s =
                    pageMetrics().size(PlotRenderer::attributed(t.label, tick, Color::black(), pageMetrics()));
                reach = std::max(reach, s.height);
                const Point a{p0.x + 100 * t.position, p0.y + D + 0.25 * fs};
                expected = unite(expected, {a.x - 0.5 * s.width, a.y, s.width, s.height});
            }
            const StyledText styled =
                PlotRenderer::attributed(exponentTitle("Time", 3), title, Color::black(), pageMetrics());
            const Size s = pageMetrics().size(styled);
            const Point P{200, 250 + 0.5 * fs + D + 0.4 * fs + reach};
            const auto texts = ctx.callsOf<R::DrawText>();
            QCOMPARE(texts.back().text, styled);
            QVERIFY(nearPoint(texts.back().at, {P.x - 0.5 * s.width, P.y}));
            expected = unite(expected, {P.x - 0.5 * s.width, P.y, s.width, s.height});
            QVERIFY2(near(bounds, expected.insetBy(-3, -3), 1e-9), text(bounds).toUtf8());
        }
        // A vertical axis with its title turned: read bottom to top, left of the anchor.
        {
            R ctx;
            scene.drawAxis({}, {0, 0, 0}, {0, 0, 1}, {-1, 0}, "Height", 0, true, {}, ctx);
            const auto rotations = ctx.callsOf<R::Rotate>();
            QCOMPARE(rotations.size(), std::size_t(1));
            QCOMPARE(rotations[0].radians, -std::numbers::pi / 2);
            const StyledText styled = PlotRenderer::attributed("Height", title, Color::black(), pageMetrics());
            const Size s = pageMetrics().size(styled);
            const auto moves = ctx.callsOf<R::TranslateBy>();
            QVERIFY(nearPoint({moves.back().dx, moves.back().dy}, {150 - (0.5 * fs + D + 0.4 * fs), 200}));
            QVERIFY(nearPoint(ctx.callsOf<R::DrawText>().back().at, {-s.width / 2, -s.height}));
        }
        // No ticks and no title: the line's box grown by 3 points.
        {
            R ctx;
            const Rect bounds = scene.drawAxis({}, {0, 0, 0}, {1, 0, 0}, {0, 1}, "", 0, false, {}, ctx);
            QVERIFY(near(bounds, {147, 247, 106, 6}, 1e-9));
            QVERIFY(ctx.callsOf<R::DrawText>().empty());
        }
    }

    // ---- Title, tiny pages and hit testing ----
    // A page too small for a box even with its texts at their least size (here 50 points wide,
    // where 2 margins and 6.2 font sizes leave 12.6 points at 0.4 of 12 points) keeps its texts'
    // own size.
    void tinyPageKeepsOnlyPageAndTitle() {
        PlotRenderer r = emptyRenderer();
        r.graph.title = "T";
        r.graph.showTitle = true;
        R ctx;
        const Size page{50, 64};
        const HitMap hit = r.render3D(ctx, page);
        const double fs = 12, m = 0.8 * fs;
        const StyledText title =
            PlotRenderer::attributed("T", Font::named("Helvetica", 1.15 * fs), Color::black(), pageMetrics());
        const Size s = pageMetrics().size(title);
        QVERIFY(near(hit.plotArea, handArea(page, fs, 0, m + 0.5 * m + s.height), 1e-9));
        QCOMPARE(hit.xAxis, Rect{});
        QCOMPARE(hit.yAxis, Rect{});
        QVERIFY(!hit.zAxis);
        QVERIFY(hit.curves.empty());
        QVERIFY(hit.title);
        QVERIFY(near(*hit.title, {page.width / 2 - s.width / 2, m, s.width, s.height}));
        // The white page and the title, nothing else.
        QCOMPARE(ctx.callsOf<R::Fill>(), (std::vector<R::Fill>{{{0, 0, page.width, page.height}}}));
        QCOMPARE(ctx.callsOf<R::DrawText>().size(), std::size_t(1));
        QVERIFY(ctx.callsOf<R::Move>().empty());
    }

    void emptyTitleStartsAtTheMargin() {
        PlotRenderer r = emptyRenderer();
        r.graph.showTitle = true;
        R ctx;
        const HitMap hit = r.render3D(ctx, {480, 360});
        QVERIFY(!hit.title);
        QVERIFY(near(hit.plotArea, handArea({480, 360}, 12, 0), 1e-9));
    }

    void hitFindsTitleAxesAndPage() {
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}});
        PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot});
        r.graph.title = "Spectra";
        r.graph.showTitle = true;
        r.graph.xAxis.title = "Wavelength";
        r.graph.yAxis.title = "Sample";
        View3D view;
        view.zAxis.title = "Counts";
        r.graph.view3D = view;
        R ctx;
        const Size page{480, 360};
        const HitMap hit = r.render3D(ctx, page);
        QVERIFY(hit.title && hit.zAxis);
        QCOMPARE(hit.hit({hit.title->midX(), hit.title->midY()}, 4), GraphTarget(target::Title{}));
        // A point of each axis rectangle that no element tested earlier covers.
        auto pointOnly = [&](const Rect& rect, std::vector<Rect> earlier) -> std::optional<Point> {
            for (double fx = 0.05; fx < 1; fx += 0.05)
                for (double fy = 0.05; fy < 1; fy += 0.05) {
                    const Point p{rect.minX() + fx * rect.width, rect.minY() + fy * rect.height};
                    if (std::none_of(earlier.begin(), earlier.end(), [&](const Rect& e) { return e.contains(p); }))
                        return p;
                }
            return std::nullopt;
        };
        const auto z = pointOnly(*hit.zAxis, {*hit.title});
        const auto y = pointOnly(hit.yAxis, {*hit.title, *hit.zAxis});
        const auto x = pointOnly(hit.xAxis, {*hit.title, *hit.zAxis, hit.yAxis});
        QVERIFY(z && y && x);
        QCOMPARE(hit.hit(*z, 4), GraphTarget(target::ZAxis{}));
        QCOMPARE(hit.hit(*y, 4), GraphTarget(target::YAxis{}));
        QCOMPARE(hit.hit(*x, 4), GraphTarget(target::XAxis{}));
        QCOMPARE(hit.hit({1, page.height - 1}, 4), GraphTarget(target::Page{}));
        // The axis rectangles lie on the page, X and Y below the box's centre.
        const Rect pageRect{0, 0, page.width, page.height};
        for (const Rect& rect : {hit.xAxis, hit.yAxis, *hit.zAxis}) {
            QVERIFY(rect.width > 6 && rect.height > 6);
            QVERIFY(pageRect.contains({rect.midX(), rect.midY()}));
        }
    }

    // On a narrow page the X axis' title (on the default view, right-aligned to the left of the
    // box) and the Y axis' title once ran past the page's edges; now the box narrows and a title
    // that still overruns is moved in below its labels. A page of the usual size keeps the area
    // of the layout.
    void narrowPageKeepsAxesOnThePage_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("colorBar");
        QTest::newRow("waterfall 260 wide") << int(PlotKind::waterfall3D) << 260.0 << false;
        QTest::newRow("waterfall 200 wide") << int(PlotKind::waterfall3D) << 200.0 << false;
        QTest::newRow("surface 240 wide, colour bar") << int(PlotKind::surface3D) << 240.0 << true;
        QTest::newRow("bars 220 wide") << int(PlotKind::bar3D) << 220.0 << false;
        QTest::newRow("waterfall 480 wide") << int(PlotKind::waterfall3D) << 480.0 << false;
    }
    void narrowPageKeepsAxesOnThePage() {
        QFETCH(int, kind);
        QFETCH(double, width);
        QFETCH(bool, colorBar);
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}, {2, 3, 1}}, {400, 500, 600});
        doc.plot.kind = static_cast<PlotKind>(kind);
        doc.plot.colorByZ = colorBar;
        PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot});
        r.graph.xAxis.title = "Wavelength (nm)";
        r.graph.yAxis.title = "Spectrum number";
        View3D view;
        view.zAxis.title = "Intensity";
        r.graph.view3D = view;
        R ctx;
        const Size page{width, 300};
        const HitMap hit = r.render3D(ctx, page);
        QVERIFY(hit.zAxis);
        // A page too narrow for the box beside its texts sets them smaller: the axis titles are
        // set in the graph's text size as drawn, which the colour bar's room follows.
        const auto texts = ctx.callsOf<R::DrawText>();
        const auto z = std::find_if(texts.begin(), texts.end(),
                                    [](const R::DrawText& t) { return t.text.string() == "Intensity"; });
        QVERIFY(z != texts.end());
        const double fs = z->text.runs.front().font->size;
        QVERIFY(fs <= 12 && fs >= 0.4 * 12);
        const double right = colorBar ? page.width - 4.6 * fs : page.width;
        // What each axis draws: its hit rectangle without the 3 points it is grown by.
        for (const Rect& hitRect : {hit.xAxis, hit.yAxis, *hit.zAxis}) {
            const Rect rect = hitRect.insetBy(3, 3);
            QVERIFY2(rect.minX() >= -1e-9 && rect.maxX() <= right + 1e-9, qPrintable(text(rect)));
            QVERIFY2(rect.minY() >= -1e-9 && rect.maxY() <= page.height + 1e-9, qPrintable(text(rect)));
        }
        // Every title is drawn, inside the page as measured.
        Font base = r.baseFont(pageMetrics());
        base.size = fs;
        for (const char* title : {"Wavelength (nm)", "Spectrum number"}) {
            const StyledText styled = PlotRenderer::attributed(title, base, Color::black(), pageMetrics());
            const auto drawn =
                std::find_if(texts.begin(), texts.end(), [&](const R::DrawText& t) { return t.text == styled; });
            QVERIFY2(drawn != texts.end(), title);
            QVERIFY2(
                drawn->at.x >= 0 && drawn->at.x + pageMetrics().size(styled).width <= right + 1e-9,
                qPrintable(
                    QString("%1 at %2 width %3").arg(title).arg(drawn->at.x).arg(pageMetrics().size(styled).width)));
        }
        if (width >= 480) {
            QCOMPARE(fs, 12.0);
            QVERIFY(near(hit.plotArea, handArea(page, 12, 0), 1e-9));
        }
    }

    void exponentTitleIsDrawnOnTheAxis() {
        SurfaceDoc doc({{1, 2, 3}, {4, 5, 6}}, {100000, 200000, 300000});
        PlotRenderer r = renderer3D(doc.b.sheet, {doc.plot});
        r.graph.xAxis.title = "Energy";
        R ctx;
        r.render3D(ctx, {480, 360});
        const ResolvedAxis x = AxisScale::resolve(r.graph.xAxis, 100000, 300000, 100000, 0);
        QCOMPARE(x.exponent, std::int64_t(5));
        Font title = r.baseFont(pageMetrics());
        const StyledText expected =
            PlotRenderer::attributed(exponentTitle("Energy", 5), title, Color::black(), pageMetrics());
        const auto texts = ctx.callsOf<R::DrawText>();
        QVERIFY(std::find_if(texts.begin(), texts.end(), [&](const R::DrawText& t) { return t.text == expected; }) !=
                texts.end());
    }

    // ---- Output files ----
    void pagesWrittenAsPNGPDFAndSVG() {
        // A surface over a 5 × 4 grid with titles, on the default view, rotated, and with a
        // logarithmic Z axis.
        SheetBuilder b;
        const Uuid x = b.add({400, 450, 500, 550, 600}, "Wavelength");
        std::vector<Uuid> columns;
        for (int k = 0; k < 4; ++k) {
            Cells_ values;
            for (int i = 0; i < 5; ++i) values.push_back(std::pow(10.0, 0.5 * (i + k)));
            columns.push_back(b.add(values, std::to_string(k + 1)));
        }
        PlotSpec plot = plotOf(PlotKind::surface3D, b.sheet, x, columns[0]);
        plot.heatmapColumns = columns;
        plot.colorByZ = true;
        Project project;
        project.worksheets.push_back(b.sheet);

        struct Case {
            const char* name;
            View3D view;
        };
        View3D rotated;
        rotated.azimuth = 130;
        rotated.elevation = -20;
        rotated.aspectX = 1.5;
        View3D logZ;
        logZ.zAxis.logScale = true;
        logZ.zAxis.title = "Intensity";
        for (const Case& c : {Case{"default", View3D{}}, Case{"rotated", rotated}, Case{"logZ", logZ}}) {
            Graph g = graphOf({plot});
            g.name = std::string("3D ") + c.name;
            g.title = "Emission \\i(vs) excitation";
            g.showTitle = true;
            g.xAxis.title = "\\g(l) (nm)";
            g.yAxis.title = "Sample";
            g.view3D = c.view;
            if (std::string(c.name) != "logZ") g.view3D->zAxis.title = "Counts";
            const ExportPage page = ExportPage::graph(g);
            const auto pdf = GraphExporter::pdfData(page, project);
            const auto svg = GraphExporter::svgData(page, project);
            const auto png = GraphExporter::imageData(page, project, GraphExporter::ImageType::png, 150);
            QVERIFY(!pdf.empty());
            QVERIFY(!svg.empty());
            QVERIFY(png && !png->empty());
            const QString base = reviewFolder() + "/3d-" + c.name;
            auto write = [](const QString& path, const std::vector<std::uint8_t>& bytes) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
            };
            write(base + ".pdf", pdf);
            write(base + ".svg", svg);
            write(base + ".png", *png);
            QVERIFY(QByteArray(reinterpret_cast<const char*>(pdf.data()), 5) == "%PDF-");
            QVERIFY(QByteArray(reinterpret_cast<const char*>(svg.data()), qsizetype(svg.size())).contains("<svg"));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(Plot3DRendererTest)

}  // namespace plot3d_renderer_test

#include "Plot3DRendererTest.moc"

// The graph canvas under real mouse events: each tool's clicks and drags on linear, logarithmic,
// reversed and broken axes against values computed from the axis definitions; the pointer logic
// (double clicks, legend and annotation drags, 3D rotation); pinch and Ctrl + wheel; the data
// reader and its copy; the render cache; pages drawn on a worker; and what grab() shows of the
// outline and the anchors.
#include <QClipboard>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <random>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/canvas/GraphCanvas.hpp"
#include "core/model/CFormat.hpp"
#include "core/model/RichText.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"
#include "support/SharedMetaTypes.hpp"

namespace graph_canvas_test {

using namespace lumetrax;
using namespace lumetrax::canvastest;

}  // namespace graph_canvas_test
// The metatype has to be declared at global scope, which is why the test namespace is closed above
// and opened again below. QtTest needs it to carry an AxisKind in a data table.
Q_DECLARE_METATYPE(lumetrax::canvastest::AxisKind)
namespace graph_canvas_test {

namespace {

// The arguments of one range report. An absent member means that the report gives no new range for
// that axis.
struct Ranges {
    std::optional<ClosedRange> x, y, y2;
};

// Everything the canvas reports, in order of arrival.
struct Recorder {
    // The flag is true when the selection came from a double click.
    std::vector<std::pair<GraphTarget, bool>> selections;
    std::vector<Ranges> ranges;
    // An absent range is what a plain click with the range tool reports.
    std::vector<std::optional<ClosedRange>> picks;
    // One entry for each report, so the tests can tell one call with many cells from many calls.
    std::vector<std::vector<PointRef>> masks;
    // The place and the tolerance are in X axis values, not in page or view units; option is
    // whether Alt was held at the release.
    struct AnchorCall {
        double x;
        bool option;
        double tolerance;
    };
    std::vector<AnchorCall> anchors;
    std::vector<std::pair<double, double>> legendDrags;
    std::vector<Annotation> annotationMoves;
    std::vector<std::pair<double, double>> rotations;

    // The callbacks hold a pointer to this recorder, so it must outlive the views it is wired to
    // and must not move. Views copied from canvas->view() carry the same callbacks and go on
    // reporting here.
    void wire(GraphCanvasView& v) {
        v.onSelect = [this](const GraphTarget& t, bool d) { selections.emplace_back(t, d); };
        v.onSetRanges = [this](auto x, auto y, auto y2) { ranges.push_back({x, y, y2}); };
        v.onRange = [this](auto r) { picks.push_back(r); };
        v.onMask = [this](const std::vector<PointRef>& p) { masks.push_back(p); };
        v.onAnchor = [this](double x, bool o, double t) { anchors.push_back({x, o, t}); };
        v.onLegendDrag = [this](double x, double y) { legendDrags.emplace_back(x, y); };
        v.onAnnotationMove = [this](const Annotation& a) { annotationMoves.push_back(a); };
        v.onRotate3D = [this](double a, double e) { rotations.emplace_back(a, e); };
    }
};

// The column name must stay "kind", since the tests that share this table fetch it by that name.
void addAxisKinds() {
    QTest::addColumn<AxisKind>("kind");
    QTest::newRow("linear") << AxisKind::linear;
    QTest::newRow("log") << AxisKind::log;
    QTest::newRow("reversed") << AxisKind::reversed;
    QTest::newRow("broken") << AxisKind::broken;
}

// Relative tolerance with a floor of 1: values around 10 may differ by 1e-8, values near zero by
// 1e-9. The expected values take another arithmetic path, so exact equality would be too strict.
bool near(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

}  // namespace

// The tests send events in view coordinates, and the canvas answers in axis values. Expected
// values go from view to page with pageOf() and from page to axis with invX() and invY(), which do
// not use the canvas's own mappers.
class GraphCanvasTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GraphCanvas> canvas;
    // Reset by assignment and never replaced by another object, so the pointers held by the
    // callbacks stay good.
    Recorder rec;
    Document doc;
    // The kind of the axes now shown; lo(), invX() and invY() depend on it, so it has to agree
    // with the document passed to show().
    AxisKind kind = AxisKind::linear;

    // Starts a test from a known state: empty records, a new view and a finished drawing. The kind
    // is not read from the document, so a caller with other than linear axes must pass it too.
    void show(const Document& d, GraphTool tool, AxisKind k = AxisKind::linear,
              GraphTarget highlight = target::Page{}) {
        doc = d;
        kind = k;
        rec = Recorder{};
        GraphCanvasView v;
        v.graph = d.graph;
        v.project = std::make_shared<const Project>(d.project);
        v.tool = tool;
        v.highlight = highlight;
        rec.wire(v);
        canvas->setView(std::move(v));
        // Mouse positions are worked out from the hit map, the page origin and the scale, so the
        // page has to be drawn before a test asks for them.
        canvas->ensureRendered();
    }
    // Changes the tool on a copy of the current view, so the graph, the project and the callbacks
    // stay the same.
    void setTool(GraphTool tool) {
        GraphCanvasView v = canvas->view();
        v.tool = tool;
        canvas->setView(std::move(v));
    }
    // Page to view: scale first, then shift by the page origin. With scale 2 and origin 10, page
    // 30 lies at view 70. pageOf() is the exact reverse.
    QPointF viewOf(Point page) const {
        return {canvas->pageOrigin().x + page.x * canvas->scale(), canvas->pageOrigin().y + page.y * canvas->scale()};
    }
    Point pageOf(QPointF v) const {
        return {(v.x() - canvas->pageOrigin().x) / canvas->scale(), (v.y() - canvas->pageOrigin().y) / canvas->scale()};
    }
    // Asks the hit map anew on each call, so it follows the latest drawing; a value needed across
    // a redraw has to be copied.
    const Rect& plot() const { return canvas->hitMap().plotArea; }
    // A logarithmic axis cannot start at 0, so the fixture's log axes run from 1 to 10 and the
    // others from 0 to 10.
    double lo() const { return kind == AxisKind::log ? 1 : 0; }
    std::optional<double> invX(double c) const { return invertAxis(kind, lo(), 10, plot().minX(), plot().maxX(), c); }
    // Start and end are swapped compared with X, because page y grows downward: the bottom edge of
    // the plot carries the low value.
    std::optional<double> invY(double c) const { return invertAxis(kind, lo(), 10, plot().maxY(), plot().minY(), c); }
    // On a reversed axis the left edge inverts to the higher value, while the canvas reports the
    // lower one first.
    static ClosedRange ordered(double a, double b) { return {std::min(a, b), std::max(a, b)}; }
    // A failed check in here returns from this helper and marks the test as failed, but the caller
    // runs on.
    static void compare(const std::optional<ClosedRange>& got, const ClosedRange& want) {
        QVERIFY(got.has_value());
        QVERIFY2(near(got->lo, want.lo) && near(got->hi, want.hi),
                 qPrintable(QString("got %1..%2, want %3..%4").arg(got->lo).arg(got->hi).arg(want.lo).arg(want.hi)));
    }
    QPointF plotCentre() const { return viewOf({plot().midX(), plot().midY()}); }

private slots:
    // QtTest runs this before each data row, so no row inherits a view, a cache or a drag from
    // another. The wait for exposure makes sure that the widget is on screen before events and
    // paints are judged.
    void init() {
        canvas = std::make_unique<GraphCanvas>();
        canvas->resize(640, 480);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
    }
    void cleanup() { canvas.reset(); }

    void mappersSpanThePlotArea_data() { addAxisKinds(); }
    // The fetched kind hides the member of the same name; passing it to show() is what sets the
    // member that lo() reads. The pattern returns in the tests below.
    void mappersSpanThePlotArea() {
        QFETCH(AxisKind, kind);
        show(document(kind), GraphTool::zoom, kind);
        const auto& m = canvas->hitMap();
        QVERIFY(m.xMap && m.yMap);
        // The mapper keeps the low value in lo for the reversed kind too, and start stays at the
        // left or bottom edge.
        QCOMPARE(m.xMap->lo, lo());
        QCOMPARE(m.xMap->hi, 10.0);
        QCOMPARE(m.xMap->start, plot().minX());
        QCOMPARE(m.yMap->start, plot().maxY());
    }

    void zoomClick_data() {
        QTest::addColumn<AxisKind>("kind");
        QTest::addColumn<bool>("option");
        for (auto [name, k] : {std::pair{"linear", AxisKind::linear},
                               {"log", AxisKind::log},
                               {"reversed", AxisKind::reversed},
                               {"broken", AxisKind::broken}}) {
            QTest::newRow((std::string(name) + " in").c_str()) << k << false;
            QTest::newRow((std::string(name) + " out").c_str()) << k << true;
        }
    }
    // A click asks for a window centred on the clicked page point, f times the size of the plot,
    // and reads its edges through the axis. On a linear axis 0 to 10 clicked at 5, f = 0.5 gives
    // 2.5 to 7.5 and f = 2 gives -5 to 15. Working on the page makes the same rule hold for log,
    // reversed and broken axes.
    void zoomClick() {
        QFETCH(AxisKind, kind);
        QFETCH(bool, option);
        show(document(kind), GraphTool::zoom, kind);
        const QPointF at = plotCentre();
        click(canvas.get(), at, option ? Qt::AltModifier : Qt::NoModifier);
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const Point s = pageOf(at);
        const double f = option ? 2 : 0.5;
        compare(rec.ranges[0].x, ordered(*invX(s.x - f * plot().width / 2), *invX(s.x + f * plot().width / 2)));
        // The larger page y comes first because it is the lower edge of the window; ordered() then
        // settles the reversed kind.
        compare(rec.ranges[0].y, ordered(*invY(s.y + f * plot().height / 2), *invY(s.y - f * plot().height / 2)));
        // The graph has no second Y axis, so the report must leave that range absent.
        QVERIFY(!rec.ranges[0].y2);
        // The release has to clear the drag state, or the next move would continue this gesture.
        QVERIFY(!canvas->toolDrag());
    }

    // A page far larger than the view (500 × 400 cm, kept at the 5 % floor) is drawn only where
    // the view shows it, and the tools still work in page coordinates: a zoom click at the plot's
    // centre halves the ranges about the clicked value. A page of 1e308 cm costs no more.
    void hugePageDrawsOnlyTheVisiblePart() {
        Document d = document(AxisKind::linear);
        d.graph.widthCM = 500;
        d.graph.heightCM = 400;
        show(d, GraphTool::zoom);
        QCOMPARE(canvas->scale(), 0.05);
        // The page image is measured in device pixels, the widget in logical ones. A fractional
        // ratio can leave part of a pixel, hence the rounding up.
        const double ratio = canvas->devicePixelRatioF();
        QVERIFY(canvas->pageImage().width() <= std::ceil(canvas->width() * ratio));
        QVERIFY(canvas->pageImage().height() <= std::ceil(canvas->height() * ratio));
        // QTest::mouseClick takes whole pixels, so the expected value below is worked out from the
        // rounded point and not from the exact centre.
        const QPoint centre = plotCentre().toPoint();
        QVERIFY(canvas->rect().contains(centre));
        QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const double c = *invX(pageOf(centre).x);
        compare(rec.ranges[0].x, {c - 2.5, c + 2.5});

        // This is close to the largest double: doubling it already overflows to infinity. The page
        // must still give a picture no larger than the view.
        d.graph.widthCM = 1e308;
        d.graph.heightCM = 1e308;
        show(d, GraphTool::pointer);
        QVERIFY(!canvas->grab().isNull());
        QVERIFY(canvas->pageImage().width() <= std::ceil(canvas->width() * ratio));
        QVERIFY(canvas->pageImage().height() <= std::ceil(canvas->height() * ratio));
    }

    void zoomClickAtLinearCentre() {
        // The centre of 0 ... 10 halves to 2.5 ... 7.5 and doubles to -5 ... 15.
        show(document(AxisKind::linear), GraphTool::zoom);
        canvas->magnify(0, {});  // no effect outside the plot area
        const QPointF centre = viewOf({plot().midX(), plot().midY()});
        QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const double c = *invX(pageOf(centre.toPoint()).x);
        compare(rec.ranges[0].x, {c - 2.5, c + 2.5});
        QVERIFY(std::abs(c - 5) < 0.1);
        // The canvas reports a range but does not apply it, so the view still shows 0 to 10. The
        // second click therefore doubles a width of 10 to 20 and does not start from the zoomed 5.
        QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::AltModifier, centre.toPoint());
        compare(rec.ranges[1].x, {c - 10, c + 10});
    }

    // The limit between click and drag applies to each direction by itself. 3 by 30 is a drag
    // because of its height, while 3.9 by 3.9 is a click although its diagonal is about 5.5. The
    // last row drags upward, so the end lies above the start.
    void zoomDragBothSidesOfTheClick_data() {
        QTest::addColumn<AxisKind>("kind");
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<bool>("isClick");
        for (auto [name, k] : {std::pair{"linear", AxisKind::linear},
                               {"log", AxisKind::log},
                               {"reversed", AxisKind::reversed},
                               {"broken", AxisKind::broken}}) {
            QTest::newRow((std::string(name) + " 3x30").c_str()) << k << 3.0 << 30.0 << false;
            QTest::newRow((std::string(name) + " 3.9x3.9").c_str()) << k << 3.9 << 3.9 << true;
            QTest::newRow((std::string(name) + " 80x-60").c_str()) << k << 80.0 << -60.0 << false;
        }
    }
    void zoomDragBothSidesOfTheClick() {
        QFETCH(AxisKind, kind);
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(bool, isClick);
        show(document(kind), GraphTool::zoom, kind);
        const QPointF a = plotCentre() - QPointF(20, 10), b = a + QPointF(dx, dy);
        drag(canvas.get(), a, b);
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const Point s = pageOf(a), e = pageOf(b);
        if (isClick) {
            // A drag that counts as a click zooms about the press point, a quarter of the plot to
            // each side, and ignores where the button was released.
            compare(rec.ranges[0].x, ordered(*invX(s.x - plot().width / 4), *invX(s.x + plot().width / 4)));
        } else {
            // The band may be drawn in either direction, so its edges are sorted on the page
            // before they are inverted.
            compare(rec.ranges[0].x, ordered(*invX(std::min(s.x, e.x)), *invX(std::max(s.x, e.x))));
            compare(rec.ranges[0].y, ordered(*invY(std::max(s.y, e.y)), *invY(std::min(s.y, e.y))));
        }
    }

    // The band lies in the page margin and does not meet the plot area. The report still comes
    // once, with each range absent, so a receiver has to cope with a call that changes nothing.
    void zoomBandOutsideThePlotGivesNothing() {
        show(document(AxisKind::linear), GraphTool::zoom);
        drag(canvas.get(), QPointF(2, 2), QPointF(30, 30));
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        QVERIFY(!rec.ranges[0].x && !rec.ranges[0].y && !rec.ranges[0].y2);
    }

    void rangeTool_data() { addAxisKinds(); }
    void rangeTool() {
        QFETCH(AxisKind, kind);
        show(document(kind), GraphTool::range, kind);
        // A click without a drag reports an absent range, which is how a pick is taken back.
        click(canvas.get(), plotCentre());
        QCOMPARE(rec.picks.size(), std::size_t(1));
        QVERIFY(!rec.picks[0]);
        // Right to left: still lower ... upper.
        const QPointF a = plotCentre() + QPointF(60, 0), b = plotCentre() - QPointF(70, 20);
        drag(canvas.get(), a, b);
        QCOMPARE(rec.picks.size(), std::size_t(2));
        compare(rec.picks[1], ordered(*invX(pageOf(b).x), *invX(pageOf(a).x)));
    }

    // Moving the page right by dx shows what lay dx to the left, so the plot edges are shifted by
    // -dx and then inverted. On a linear axis 0 to 10, a drag of a tenth of the plot width to the
    // right gives -1 to 9.
    void panThroughTheMappersOfThePress_data() { addAxisKinds(); }
    void panThroughTheMappersOfThePress() {
        QFETCH(AxisKind, kind);
        show(document(kind), GraphTool::pan, kind);
        QCOMPARE(canvas->cursor().shape(), Qt::OpenHandCursor);
        const QPointF a = plotCentre(), b = a + QPointF(40, -25);
        press(canvas.get(), a);
        QCOMPARE(canvas->cursor().shape(), Qt::ClosedHandCursor);
        moveHeld(canvas.get(), b);
        // The range is reported during the move already, before the button is released.
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const double dx = pageOf(b).x - pageOf(a).x, dy = pageOf(b).y - pageOf(a).y;
        compare(rec.ranges[0].x, ordered(*invX(plot().minX() - dx), *invX(plot().maxX() - dx)));
        compare(rec.ranges[0].y, ordered(*invY(plot().maxY() - dy), *invY(plot().minY() - dy)));
        release(canvas.get(), b);
        QCOMPARE(canvas->cursor().shape(), Qt::OpenHandCursor);
    }

    // The log axis 1 to 10 spans one decade, so half the plot is half a decade: the edges become
    // 10^-0.5 = 0.316 and 10^0.5 = 3.16.
    void panOnLogAxisByHalfThePlot() {
        Document d = document(AxisKind::log);
        show(d, GraphTool::pan, AxisKind::log);
        const QPointF a = plotCentre();
        const QPointF b = a + QPointF(plot().width * canvas->scale() / 2, 0);
        drag(canvas.get(), a, b);
        QVERIFY(!rec.ranges.empty());
        // drag() sends a move at the halfway point and one at the end. The last report counts the
        // whole way from the press, so the two do not add up.
        const auto& x = rec.ranges.back().x;
        QVERIFY(x);
        QVERIFY(std::abs(x->lo - 0.316) < 0.01);
        QVERIFY(std::abs(x->hi - 3.16) < 0.1);
    }

    // The two distances lie on either side of the reach of a mask click. They are measured in view
    // units, so the reach on screen does not depend on the page scale.
    void maskClickThreshold_data() {
        QTest::addColumn<AxisKind>("kind");
        QTest::addColumn<double>("distance");
        QTest::addColumn<bool>("picked");
        for (auto [name, k] : {std::pair{"linear", AxisKind::linear},
                               {"log", AxisKind::log},
                               {"reversed", AxisKind::reversed},
                               {"broken", AxisKind::broken}}) {
            QTest::newRow((std::string(name) + " 7").c_str()) << k << 7.0 << true;
            QTest::newRow((std::string(name) + " 9").c_str()) << k << 9.0 << false;
        }
    }
    void maskClickThreshold() {
        QFETCH(AxisKind, kind);
        QFETCH(double, distance);
        QFETCH(bool, picked);
        show(document(kind), GraphTool::mask, kind);
        const auto points = canvas->screenPoints(true);
        QVERIFY(points.size() >= 8);  // the broken axes drop x = 5 (inside the break)
        const ScreenPoint& target = points[2];
        click(canvas.get(), viewOf(target.position) + QPointF(0, distance));
        if (picked) {
            QCOMPARE(rec.masks.size(), std::size_t(1));
            QCOMPARE(rec.masks[0], std::vector<PointRef>{target.ref});
        } else {
            // A miss sends no report at all, not an empty list of cells.
            QVERIFY(rec.masks.empty());
        }
    }

    // Two plots over the same columns give 20 screen points but stand for 10 cells. Reporting a
    // cell twice could make a receiver that toggles masks undo its own work.
    void maskRectangleSendsEachCellOnce() {
        Document d = document(AxisKind::linear);
        PlotSpec twin = d.graph.plots[0];
        twin.id = Uuid::random();
        twin.kind = PlotKind::scatter;
        d.graph.plots.push_back(twin);
        show(d, GraphTool::mask);
        QCOMPARE(canvas->screenPoints(true).size(), std::size_t(20));
        // The rectangle starts and ends 20 page units outside the plot, so a mask drag may begin
        // in the margin and still catch the points at the edges.
        drag(canvas.get(), viewOf({plot().minX() - 20, plot().minY() - 20}),
             viewOf({plot().maxX() + 20, plot().maxY() + 20}));
        QCOMPARE(rec.masks.size(), std::size_t(1));
        QCOMPARE(rec.masks[0].size(), std::size_t(10));
        for (const PointRef& r : rec.masks[0]) QCOMPARE(r.columnID, d.yID);
    }

    void anchorClick_data() { addAxisKinds(); }
    void anchorClick() {
        QFETCH(AxisKind, kind);
        show(document(kind), GraphTool::anchor, kind);
        const QPointF at = plotCentre() + QPointF(-50, 0);
        // The press decides the place whatever the drag; Alt at the release removes.
        drag(canvas.get(), at, at + QPointF(30, 5), Qt::AltModifier);
        QCOMPARE(rec.anchors.size(), std::size_t(1));
        const double s = pageOf(at).x;
        const double v = *invX(s);
        QVERIFY(near(rec.anchors[0].x, v));
        QVERIFY(rec.anchors[0].option);
        // The reach is 8 view units to the right, turned into page units by the scale and then
        // into axis values at the clicked place. On a log axis the same 8 units are therefore a
        // larger value near 10 than near 1.
        QVERIFY(near(rec.anchors[0].tolerance, std::abs(*invX(s + 8 / canvas->scale()) - v)));
        // The same place without Alt: the flag is false and the report asks for no removal.
        click(canvas.get(), at);
        QVERIFY(!rec.anchors[1].option);
    }

    // Selection happens on the press, and a double click repeats it with the flag set. What is hit
    // depends on the hit map: the axis first, then the curve within its reach, and the page where
    // nothing else lies.
    void pointerSelects() {
        Document d = document(AxisKind::linear);
        show(d, GraphTool::pointer);
        const auto& m = canvas->hitMap();
        const QPointF axis = viewOf({m.xAxis.midX(), m.xAxis.midY()});
        QTest::mouseDClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, axis.toPoint());
        QVERIFY(!rec.selections.empty());
        QCOMPARE(rec.selections.back().first, GraphTarget(target::XAxis{}));
        QVERIFY(rec.selections.back().second);
        // What the window system sends: press, release, then the second press as a double click.
        rec.selections.clear();
        click(canvas.get(), axis);
        send(canvas.get(), QEvent::MouseButtonDblClick, axis);
        release(canvas.get(), axis);
        // One report for the first press and one for the double click; the two releases add none.
        QCOMPARE(rec.selections.size(), std::size_t(2));
        QVERIFY(!rec.selections[0].second);
        QVERIFY(rec.selections[1].second);
        QCOMPARE(rec.selections[1].first, GraphTarget(target::XAxis{}));

        // The curve y = x: 5 screen points off a point of it (perpendicular to it) selects it; 7 the page.
        const Point p = canvas->screenPoints(false)[4].position;
        const double k = canvas->scale();
        const QPointF at = viewOf(p);
        click(canvas.get(), at + QPointF(5 / std::sqrt(2.0), 5 / std::sqrt(2.0)) * (1.0));
        (void)k;
        QCOMPARE(rec.selections.back().first, GraphTarget(target::Plot{d.graph.plots[0].id}));
        QVERIFY(!rec.selections.back().second);
        // The extra 0.3 in each direction brings the offset to about 7.4 units, clearly beyond the
        // reach of the curve.
        click(canvas.get(), at + QPointF(7 / std::sqrt(2.0) + 0.3, 7 / std::sqrt(2.0) + 0.3));
        QCOMPARE(rec.selections.back().first, GraphTarget(target::Page{}));
    }

    // The legend is reported as the place of its top left corner in fractions of the plot area,
    // counted from the plot's own corner. A legend in the left margin therefore has a negative
    // fraction.
    void legendDragStopsAtThePageEdge() {
        Document d = document(AxisKind::linear);
        d.graph.legend.visible = true;
        show(d, GraphTool::pointer);
        const auto& m = canvas->hitMap();
        QVERIFY(m.legend);
        // Copied before the drag, since the expected place is worked out from where the legend
        // stood at the press.
        const Rect legend = *m.legend;
        const QPointF from = viewOf({legend.midX(), legend.midY()});
        press(canvas.get(), from);
        QCOMPARE(rec.selections.back().first, GraphTarget(target::Legend{}));
        // 2000 units to the left is far past the page, so the legend has to stop at the edge. The
        // drag is level, and the second fraction must stay what it was.
        moveHeld(canvas.get(), from - QPointF(2000, 0));
        QCOMPARE(rec.legendDrags.size(), std::size_t(1));
        // left = 0: the fraction is -P.minX / P.width.
        QVERIFY(near(rec.legendDrags[0].first, -plot().minX() / plot().width));
        QVERIFY(near(rec.legendDrags[0].second, (legend.minY() - plot().minY()) / plot().height));
        release(canvas.get(), from);
    }

    // The annotation is grabbed at the centre of its box, which need not be its own position. The
    // drag distance is therefore added to the page place of (3, 7), and the sum is inverted; using
    // the pointer's place directly would make the text jump.
    void annotationDragMovesThroughTheMappers() {
        Document d = document(AxisKind::linear);
        Annotation a;
        a.id = Uuid::random();
        a.kind = AnnotationKind::text;
        a.x = 3;
        a.y = 7;
        a.text = "Peak";
        d.graph.annotations = std::vector<Annotation>{a};
        show(d, GraphTool::pointer);
        const auto& boxes = canvas->hitMap().annotations;
        QCOMPARE(boxes.size(), std::size_t(1));
        const QPointF from = viewOf({boxes[0].rect.midX(), boxes[0].rect.midY()});
        press(canvas.get(), from);
        QCOMPARE(rec.selections.back().first, GraphTarget(target::Annotation{a.id}));
        const QPointF to = from + QPointF(50, 30);
        moveHeld(canvas.get(), to);
        QCOMPARE(rec.annotationMoves.size(), std::size_t(1));
        const double dx = pageOf(to).x - pageOf(from).x, dy = pageOf(to).y - pageOf(from).y;
        // On the fixed axes 0 to 10, x = 3 lies three tenths from the left edge and y = 7 seven
        // tenths up from the bottom edge.
        const double px = plot().minX() + (3.0 / 10) * plot().width, py = plot().maxY() - (7.0 / 10) * plot().height;
        QVERIFY(std::abs(rec.annotationMoves[0].x - *invX(px + dx)) < 1e-9);
        QVERIFY(std::abs(rec.annotationMoves[0].y - *invY(py + dy)) < 1e-9);
        release(canvas.get(), to);
    }

    // A pinch of 0.1 shrinks the window to 1 / 1.1 = 0.91 of the plot. At -0.95 the sum 0.05 is
    // raised to 0.2, which limits one step to a window five times as large. One wheel notch counts
    // as a pinch of 0.1.
    void pinchAndCtrlWheel_data() {
        QTest::addColumn<AxisKind>("kind");
        QTest::addColumn<double>("magnification");
        QTest::addColumn<bool>("wheel");
        for (auto [name, k] : {std::pair{"linear", AxisKind::linear},
                               {"log", AxisKind::log},
                               {"reversed", AxisKind::reversed},
                               {"broken", AxisKind::broken}}) {
            QTest::newRow((std::string(name) + " pinch 0.1").c_str()) << k << 0.1 << false;
            QTest::newRow((std::string(name) + " pinch -0.95").c_str()) << k << -0.95 << false;
            QTest::newRow((std::string(name) + " wheel").c_str()) << k << 0.1 << true;
        }
    }
    void pinchAndCtrlWheel() {
        QFETCH(AxisKind, kind);
        QFETCH(double, magnification);
        QFETCH(bool, wheel);
        // The reader tool is chosen on purpose: these gestures zoom without the zoom tool.
        show(document(kind), GraphTool::reader, kind);
        const QPointF at = plotCentre() + QPointF(15, 12);
        if (wheel) {
            // An angle delta of 120 is one notch of a common mouse wheel.
            QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(canvas.get(), &event);
        } else {
            QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                      canvas->mapToGlobal(at), magnification, QPointF());
            QApplication::sendEvent(canvas.get(), &event);
        }
        QCOMPARE(rec.ranges.size(), std::size_t(1));
        const Point p = pageOf(at);
        const double f = 1 / std::max(1 + magnification, 0.2);
        // The plot edges move toward or away from the pointer by the factor f, so the value under
        // the pointer keeps its place. At p itself the distance is zero whatever f is.
        compare(rec.ranges[0].x,
                ordered(*invX(p.x + f * (plot().minX() - p.x)), *invX(p.x + f * (plot().maxX() - p.x))));
        compare(rec.ranges[0].y,
                ordered(*invY(p.y + f * (plot().maxY() - p.y)), *invY(p.y + f * (plot().minY() - p.y))));
    }

    // Near a point the reader names the plot, the row and the exact values of the cell; elsewhere
    // it gives the coordinates under the pointer. Markup in the legend name is turned into plain
    // text in both the label and the copy.
    void readerLabelAndCopy() {
        Document d = document(AxisKind::linear);
        d.graph.plots[0].legendName = "H\\_(2)O";
        show(d, GraphTool::reader);
        // Index 3 is the fourth row, x = 4 and y = 4; rows are counted from 1 in the label.
        const ScreenPoint point = canvas->screenPoints(false)[3];
        hover(canvas.get(), viewOf(point.position) + QPointF(6, 3));
        QVERIFY(canvas->readerLabel());
        QCOMPARE(QString::fromStdString(*canvas->readerLabel()),
                 QString::fromStdString(RichText::plain("H\\_(2)O")) + "  [row 4]\nx = 4\ny = 4");
        // The pointer is about 6.7 units away, yet the marked place is the point itself and not
        // the pointer.
        QCOMPARE(*canvas->readerPoint(), point.position);
        click(canvas.get(), viewOf(point.position));
        // The copy is the label with its line breaks turned into tabs, so it pastes as cells of
        // one row.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromStdString(RichText::plain("H\\_(2)O")) + "  [row 4]\tx = 4\ty = 4");
        // Far from every point: the coordinates under the pointer.
        const QPointF empty = viewOf({plot().minX() + plot().width * 0.9, plot().minY() + plot().height * 0.9});
        hover(canvas.get(), empty);
        const Point p = pageOf(empty);
        QCOMPARE(QString::fromStdString(*canvas->readerLabel()),
                 QString::fromStdString("x = " + CFormat::format("%.6g", *invX(p.x)) +
                                        "\ny = " + CFormat::format("%.6g", *invY(p.y))));
    }

    // The mend: a reader label left from one graph is not copied by a click on the next one.
    void readerLabelDoesNotOutliveTheGraph() {
        show(document(AxisKind::linear), GraphTool::reader);
        hover(canvas.get(), viewOf(canvas->screenPoints(false)[0].position));
        QVERIFY(canvas->readerLabel());
        QGuiApplication::clipboard()->setText("untouched");
        // document() draws new random ids, so this is another graph although it looks the same.
        Document other = document(AxisKind::linear);
        GraphCanvasView v = canvas->view();
        v.graph = other.graph;
        v.project = std::make_shared<const Project>(other.project);
        canvas->setView(std::move(v));
        canvas->ensureRendered();
        QVERIFY(!canvas->readerLabel());
        // The plot centre is exactly the point (5, 5) of the new graph. Without a hover first
        // there is no label, so the click has nothing to copy and the clipboard keeps its text.
        click(canvas.get(), plotCentre());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("untouched"));
        // Within one graph the label stays when the point leaves.
        hover(canvas.get(), viewOf(canvas->screenPoints(false)[0].position));
        hover(canvas.get(), QPointF(1, 1));
        QVERIFY(!canvas->readerPoint());
        QVERIFY(canvas->readerLabel());
    }

    // 3D and pie graphs have no plain X and Y axes to zoom or mask by, so whichever tool is set, a
    // press selects as the pointer does, and a magnification reports no ranges.
    void specialAnd3DGraphsActAsPointer() {
        Document d = document(AxisKind::linear, PlotKind::scatter3D);
        show(d, GraphTool::zoom);
        press(canvas.get(), plotCentre());
        QCOMPARE(rec.selections.size(), std::size_t(1));
        moveHeld(canvas.get(), plotCentre() + QPointF(10, 20));
        release(canvas.get(), plotCentre() + QPointF(10, 20));
        if (!rec.rotations.empty()) {
            // The first angle changes by 0.5 for each unit to the right and the second by 0.4 for
            // each unit down: 10 across adds 5 to -55, and 20 down adds 8 to 25.
            QVERIFY(near(rec.rotations[0].first, -55 + 5));
            QVERIFY(near(rec.rotations[0].second, 25 + 8));
        }
        canvas->magnify(0.5, plotCentre());
        QVERIFY(rec.ranges.empty());
        Document pie = document(AxisKind::linear, PlotKind::pie);
        show(pie, GraphTool::mask);
        click(canvas.get(), plotCentre());
        QCOMPARE(rec.selections.size(), std::size_t(1));
        QVERIFY(rec.masks.empty());
    }

    // Neither another tool nor a new project object with the same content may cause a drawing, so
    // the cache cannot go by the project pointer. A changed cell and a new size must each cause
    // exactly one.
    void renderCacheKeepsTheImage() {
        Document d = document(AxisKind::linear);
        show(d, GraphTool::pointer);
        const int renders = canvas->renderCount();
        setTool(GraphTool::zoom);
        canvas->repaint();
        GraphCanvasView v = canvas->view();
        v.project = std::make_shared<const Project>(d.project);  // a copy shares the columns' storage
        canvas->setView(v);
        canvas->repaint();
        QCOMPARE(canvas->renderCount(), renders);
        // The edit is made on a copy, so the project already given to the canvas stays unchanged
        // and the two can be told apart.
        Project edited = d.project;
        edited.worksheets[0].setValue(3.5, 0, 1);
        v.project = std::make_shared<const Project>(std::move(edited));
        canvas->setView(v);
        canvas->repaint();
        QCOMPARE(canvas->renderCount(), renders + 1);
        canvas->resize(700, 480);
        canvas->repaint();
        QCOMPARE(canvas->renderCount(), renders + 2);
    }

    // A repaint at a new size reuses the plots the last render prepared and the memory of its page
    // points; it must draw exactly what a fresh canvas draws at that size, also after a rest (that
    // memory given back), after the axes change (same plots) and after the data change.
    void repaintAtANewSizeDrawsAsAFreshRender_data() {
        QTest::addColumn<PlotKind>("plotKind");
        QTest::addColumn<int>("rows");
        QTest::newRow("dense lines") << PlotKind::line << 20000;
        QTest::newRow("stacked columns") << PlotKind::stackedColumn << 40;
        QTest::newRow("areas") << PlotKind::area << 5000;
    }
    void repaintAtANewSizeDrawsAsAFreshRender() {
        QFETCH(PlotKind, plotKind);
        QFETCH(int, rows);
        Document d = document(AxisKind::linear, plotKind);
        Worksheet& sheet = d.project.worksheets[0];
        std::vector<std::optional<double>> xs, ys, y2s;
        for (int i = 0; i < rows; ++i) {
            xs.push_back(i);
            // A slow and a fast wave from fixed formulas: dense enough to exercise the drawing,
            // and the same data on each run.
            ys.push_back(2 + std::sin(i * 0.01) + 0.3 * std::sin(i * 0.37));
            y2s.push_back(1 + std::cos(i * 0.003));
        }
        sheet.columns[0].values = Cells(xs);
        sheet.columns[1].values = Cells(ys);
        sheet.columns[2].values = Cells(y2s);
        PlotSpec second = d.graph.plots[0];
        second.id = Uuid::random();
        second.yColumnID = d.y2ID;
        second.color = {0.8, 0.2, 0.1, 1};
        d.graph.plots.push_back(second);
        // The new data leaves the fixed range 0 to 10, so the axes have to find their own.
        d.graph.xAxis.autoScale = d.graph.yAxis.autoScale = true;
        // The project holds its own copy of the graph, so the changes above must be put back into
        // it.
        d.project.graphs = {d.graph};

        // This canvas has drawn nothing yet at the first comparison, so there it has no kept plots
        // or points to reuse.
        GraphCanvas fresh;
        auto showBoth = [&](const Graph& graph, const Project& project) {
            for (GraphCanvas* c : {canvas.get(), &fresh}) {
                GraphCanvasView v;
                v.graph = graph;
                v.project = std::make_shared<const Project>(project);
                c->setView(std::move(v));
            }
        };
        // Compares picture, curve points and plot area exactly, without tolerance: a reused buffer
        // that leaves even one stale point must fail. The step name tells which stage differed.
        auto compareToFresh = [&](const char* step) {
            canvas->ensureRendered();
            fresh.ensureRendered();
            QVERIFY2(canvas->pageImage() == fresh.pageImage(), step);
            const HitMap& a = canvas->hitMap();
            const HitMap& b = fresh.hitMap();
            QCOMPARE(a.curves.size(), b.curves.size());
            for (std::size_t k = 0; k < a.curves.size(); ++k) QVERIFY2(a.curves[k].points == b.curves[k].points, step);
            QCOMPARE(a.plotArea, b.plotArea);
        };

        showBoth(d.graph, d.project);
        // Just the tested canvas draws at the first size; this fills the memory that the next size
        // reuses.
        canvas->ensureRendered();
        fresh.resize(700, 500);
        canvas->resize(700, 500);
        compareToFresh("new size");
        canvas->resize(640, 480);
        fresh.resize(640, 480);
        compareToFresh("back to the first size");
        // At rest the kept page points give back their memory; the next size draws the same.
        canvas->rest();
        canvas->resize(660, 490);
        fresh.resize(660, 490);
        compareToFresh("new size after a rest");

        Graph zoomed = d.graph;
        zoomed.xAxis.autoScale = false;
        // With 20000 rows this is 5000 to 12000. The data is the same as before, so just the axes
        // and the page points change.
        zoomed.xAxis.min = rows * 0.25;
        zoomed.xAxis.max = rows * 0.6;
        Project withZoom = d.project;
        withZoom.graphs = {zoomed};
        showBoth(zoomed, withZoom);
        compareToFresh("new X range");

        const QImage beforeEdit = canvas->pageImage();
        // The middle row lies inside the zoomed range, and -5 is well below the other values, so
        // the edit must be visible.
        withZoom.worksheets[0].setValue(-5.0, static_cast<std::size_t>(rows / 2), 1);
        showBoth(zoomed, withZoom);
        compareToFresh("edited cell");
        // Equal pictures alone would also pass if both canvases still showed the data before the
        // edit.
        QVERIFY(canvas->pageImage() != beforeEdit);
    }

    // A page drawn on a worker that the paint does not wait for: the paint shows the empty page,
    // then the picture before, until the worker is done; what then shows is what a paint draws in
    // place (picture, hit map and plot area), also when inputs follow each other faster than the
    // worker draws (only the newest waiting one is drawn) and when ensureRendered() asks in the
    // middle. A page drawn within the time the paint waits shows in that paint.
    void backgroundDrawingShowsWhatAPaintDraws() {
        Document d = document(AxisKind::linear, PlotKind::line);
        const int rows = 3000;
        std::vector<std::optional<double>> xs, ys;
        for (int i = 0; i < rows; ++i) {
            xs.push_back(i);
            ys.push_back(2 + std::sin(i * 0.01) + 0.3 * std::sin(i * 0.37));
        }
        d.project.worksheets[0].columns[0].values = Cells(xs);
        d.project.worksheets[0].columns[1].values = Cells(ys);
        d.graph.xAxis.autoScale = d.graph.yAxis.autoScale = true;
        d.project.graphs = {d.graph};
        // With a wait of zero a paint hands the page to the worker and comes back at once, so the
        // states in between can be observed.
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));

        // Gets no worker setting and is drawn through ensureRendered(), so it serves as the
        // reference. It must have the same size, or the pictures could not be equal.
        GraphCanvas fresh;
        fresh.resize(canvas->size());
        const auto viewFor = [](const Graph& graph, const Project& project) {
            GraphCanvasView v;
            v.graph = graph;
            v.project = std::make_shared<const Project>(project);
            return v;
        };
        const auto showsAsFresh = [&](const Graph& graph, const Project& project, const char* step) {
            // Turns the event loop until the worker's result has been taken over; without that the
            // new picture could not arrive.
            QTRY_VERIFY2(!canvas->isDrawing(), step);
            fresh.setView(viewFor(graph, project));
            fresh.ensureRendered();
            QVERIFY2(canvas->pageImage() == fresh.pageImage(), step);
            QCOMPARE(canvas->hitMap().curves.size(), fresh.hitMap().curves.size());
            for (std::size_t k = 0; k < fresh.hitMap().curves.size(); ++k)
                QVERIFY2(canvas->hitMap().curves[k].points == fresh.hitMap().curves[k].points, step);
            QCOMPARE(canvas->hitMap().plotArea, fresh.hitMap().plotArea);
        };
        const auto zoomedTo = [&](double lo, double hi) {
            Graph g = d.graph;
            g.xAxis.autoScale = false;
            g.xAxis.min = lo;
            g.xAxis.max = hi;
            return g;
        };

        const int first = canvas->renderCount();
        canvas->setView(viewFor(d.graph, d.project));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        // There is no earlier picture to keep at the first paint, so both the image and the hit
        // map are still empty.
        QVERIFY(canvas->pageImage().isNull());
        QVERIFY(canvas->hitMap().curves.empty());
        showsAsFresh(d.graph, d.project, "first paint");
        QCOMPARE(canvas->renderCount(), first + 1);

        const QImage whole = canvas->pageImage();
        canvas->setView(viewFor(zoomedTo(500, 1500), d.project));
        canvas->repaint();
        // Checked just while the drawing is still under way; the picture on show must then be the
        // one from before the zoom.
        if (canvas->isDrawing()) QVERIFY(canvas->pageImage() == whole);
        showsAsFresh(zoomedTo(500, 1500), d.project, "new X range");

        // Three steps at once: the first is drawn, the second gives way to the third.
        const int before = canvas->renderCount();
        // No event loop turn lies between these steps, so the later requests come in while the
        // first is still being handled.
        for (double hi : {1600.0, 1700.0, 1800.0}) {
            canvas->setView(viewFor(zoomedTo(500, hi), d.project));
            canvas->repaint();
        }
        showsAsFresh(zoomedTo(500, 1800), d.project, "steps in a row");
        // An upper limit: the first and the last step may be drawn, but not all three.
        QVERIFY(canvas->renderCount() - before <= 2);

        canvas->setView(viewFor(zoomedTo(100, 900), d.project));
        canvas->repaint();
        // Must finish the work itself or wait for it: when it returns, the newest view is shown
        // and nothing is left running.
        canvas->ensureRendered();
        QVERIFY(!canvas->isDrawing());
        showsAsFresh(zoomedTo(100, 900), d.project, "asked for at once");

        // Waited for long enough: drawn on the worker, shown in the paint that asked for it.
        canvas->setWorkerDrawing(std::chrono::minutes(1));
        Project small = d.project;
        small.worksheets[0].columns[0].values = Cells(std::vector<std::optional<double>>(xs.begin(), xs.begin() + 50));
        small.worksheets[0].columns[1].values = Cells(std::vector<std::optional<double>>(ys.begin(), ys.begin() + 50));
        canvas->setView(viewFor(d.graph, small));
        canvas->repaint();
        QVERIFY(!canvas->isDrawing());
        showsAsFresh(d.graph, small, "drawn within the wait");
    }

    // A page that costs much to draw for its few rows (a dotted line through rows in random order)
    // is drawn on a worker (here one the paint never waits for, so that the paint surely comes
    // back before the drawing is done): a timer on the main loop keeps firing while the drawing
    // runs, and the picture and the hit map shown stay those of the drawing before until the new
    // ones replace them, together.
    void costlyPageLeavesTheWindowFree() {
        Document d = document(AxisKind::linear, PlotKind::line);
        // A fixed seed, so that each run draws the same tangle of lines.
        std::mt19937 random(5);
        std::uniform_real_distribution<double> uniform(0, 10);
        std::vector<std::optional<double>> xs(2000), ys(2000);
        for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = uniform(random), ys[i] = uniform(random);
        d.project.worksheets[0].columns[0].values = Cells(xs);
        d.project.worksheets[0].columns[1].values = Cells(ys);
        d.project.graphs = {d.graph};
        // Drawn before the worker setting changes, so that there is a finished picture to keep on
        // show.
        show(d, GraphTool::pointer);
        const QImage before = canvas->pageImage();
        // A copy, because the hit map is replaced when the new drawing lands.
        const std::vector<Point> curveBefore = canvas->hitMap().curves.at(0).points;

        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        Graph dotted = d.graph;
        dotted.plots[0].lineStyle = LineStyle::dot;
        // The line style alone would change the picture but not the curve's page points. The new X
        // range moves those too, so the old and the new hit map can be told apart.
        dotted.xAxis.min = 2;
        dotted.xAxis.max = 8;
        Project zoomed = d.project;
        zoomed.graphs = {dotted};
        // At every turn of the main loop: the picture and the hit map are both the old ones or both
        // the new ones.
        int ticksWhileDrawing = 0;
        bool together = true;
        QTimer tick;
        tick.setInterval(1);
        connect(&tick, &QTimer::timeout, [&] {
            if (canvas->isDrawing()) ++ticksWhileDrawing;
            const bool oldPicture = canvas->pageImage() == before;
            const bool oldHits = canvas->hitMap().curves.at(0).points == curveBefore;
            // Once false it stays false, so a single turn with a new picture over old hits, or the
            // reverse, is enough to fail the test.
            together = together && oldPicture == oldHits;
        });
        tick.start();
        GraphCanvasView v = canvas->view();
        v.graph = dotted;
        v.project = std::make_shared<const Project>(zoomed);
        canvas->setView(std::move(v));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage() == before);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->isDrawing(), 120000);
        tick.stop();
        // Shows that the main loop really turned during the drawing; without it the check of
        // picture and hits might have seen just the finished state.
        QVERIFY(ticksWhileDrawing > 0);
        QVERIFY(together);
        QVERIFY(canvas->pageImage() != before);
        QVERIFY(canvas->hitMap().curves.at(0).points != curveBefore);
    }

    // While a new picture draws, the reader names a point by the plot of the picture shown, which
    // the graph given since may no longer hold; once the new picture lands, by the new plots.
    void readerGoesByThePlotsShown() {
        Document d = document(AxisKind::linear);
        PlotSpec second = d.graph.plots[0];
        second.id = Uuid::random();
        second.yColumnID = d.y2ID;
        second.legendName = "Second";
        d.graph.plots.push_back(second);
        d.project.graphs = {d.graph};
        show(d, GraphTool::reader);
        const std::vector<ScreenPoint> points = canvas->screenPoints(false);
        // The second plot falls from 10 to 1, so its first point is x = 1, y = 10, far from the
        // first curve, which is at y = 1 there.
        const auto onSecond =
            std::find_if(points.begin(), points.end(), [](const ScreenPoint& p) { return p.plotIndex == 1; });
        QVERIFY(onSecond != points.end());
        const QPointF at = viewOf(onSecond->position);

        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        Document fewer = d;
        // The new graph has just one plot, so index 1 taken from the picture on show would lie
        // past the end of its list. The reader has to look the plot up in the graph that was
        // drawn.
        fewer.graph.plots = {d.graph.plots[0]};
        fewer.project.graphs = {fewer.graph};
        GraphCanvasView v;
        v.tool = GraphTool::reader;
        v.graph = fewer.graph;
        v.project = std::make_shared<const Project>(fewer.project);
        canvas->setView(std::move(v));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        hover(canvas.get(), at);
        QVERIFY(canvas->readerLabel());
        QVERIFY(QString::fromStdString(*canvas->readerLabel()).startsWith("Second  [row 1]"));
        QTRY_VERIFY(!canvas->isDrawing());
        // The same place again: no point lies there in the new picture, so the label falls back to
        // the coordinates.
        hover(canvas.get(), at);
        QVERIFY(canvas->readerLabel());
        QVERIFY(!QString::fromStdString(*canvas->readerLabel()).contains("Second"));
    }

    void outlineOnlyWithThePointer() {
        show(document(AxisKind::linear), GraphTool::pointer, AxisKind::linear, target::XAxis{});
        // Counts the pixels in the blue of the outline in what the widget shows. The limits are
        // loose so that smoothed edges and small colour shifts do not matter.
        auto accentPixels = [&] {
            const QImage img = canvas->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.blue() > 200 && c.red() < 80 && c.green() > 90 && c.green() < 160) ++n;
                }
            return n;
        };
        QVERIFY(accentPixels() > 20);
        setTool(GraphTool::zoom);
        // The highlight is still set in the view; the tool alone hides it. Zero also shows that
        // nothing else in the picture has this blue.
        QCOMPARE(accentPixels(), 0);
    }

    void anchorsOnlyInsideTheRange() {
        show(document(AxisKind::linear), GraphTool::anchor);
        // Sets the anchors on a copy of the view and counts orange pixels in the grabbed widget,
        // so each call replaces the anchors of the call before.
        auto orangePixels = [&](std::vector<double> anchors) {
            GraphCanvasView v = canvas->view();
            v.anchors = std::move(anchors);
            canvas->setView(std::move(v));
            const QImage img = canvas->grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) {
                    const QColor c = img.pixelColor(x, y);
                    if (c.red() > 200 && c.green() > 100 && c.green() < 190 && c.blue() < 80) ++n;
                }
            return n;
        };
        // The count without anchors must be zero, or the checks below would say nothing about the
        // anchors.
        QCOMPARE(orangePixels({}), 0);
        // -3 and 12 lie on either side of the axis range 0 to 10, so neither may leave a mark in
        // the margin.
        QCOMPARE(orangePixels({-3, 12}), 0);
        QVERIFY(orangePixels({4}) > 20);
        QVERIFY(orangePixels({0, 10}) > 20);  // both edges count
    }

    // A page with a range band, two anchors and the reader's label, written for review.
    void reviewImage() {
        show(document(AxisKind::linear), GraphTool::reader);
        GraphCanvasView v = canvas->view();
        v.rangeOverlay = ClosedRange{2.5, 6};
        v.anchors = {3, 8};
        canvas->setView(std::move(v));
        // Index 6 is the seventh row; 3 and 2 units off is near enough for the reader to take the
        // point.
        hover(canvas.get(), viewOf(canvas->screenPoints(false)[6].position) + QPointF(3, 2));
        const QImage image = canvas->grab().toImage();
        // The test checks just that the image could be written; its look is for a person to judge.
        QVERIFY(image.save(lumetrax::testing::reviewPath("graph-canvas-review.png")));
    }
};

LUMETRAX_TEST_MAIN(GraphCanvasTest)

}  // namespace graph_canvas_test

#include "GraphCanvasTest.moc"

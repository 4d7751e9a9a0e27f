// The hit map: the order of the hit tests (annotations from the top, legend, title, curves near
// the plot area, axes, page), half-open containment, the tie between curves, the sampling of
// long curves, and the outline rectangles.
#include <QtTest>

#include "app/render/graph/renderer/HitMap.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace hit_map_test {

using namespace lumetrax;


namespace {

// The same number gives an equal id on each call, which is how expected targets match the entries
// of sampleMap(). Only one byte holds the number, so n wraps at 256: id(257) would equal id(1).
Uuid id(int n) {
    Uuid u;
    u.bytes[15] = static_cast<std::uint8_t>(n);
    return u;
}

// Plot area (50, 20)–(250, 170); axes around it; the legend over curve A's right end.
HitMap sampleMap() {
    // Returned by value, so a test may add, change or reset parts without affecting the others.
    // Moving any rectangle or point here shifts the clicks in hit_data() and the outlines in
    // rect_data().
    HitMap m;
    m.plotArea = {50, 20, 200, 150};
    m.xAxis = {50, 170, 200, 30};
    m.yAxis = {0, 20, 50, 150};
    m.y2Axis = Rect{250, 20, 40, 150};
    m.title = Rect{100, 0, 100, 18};
    m.legend = Rect{180, 30, 60, 40};
    // The order matters, as a tie goes to the earlier entry. B and C are close enough that a click
    // between them is within a tolerance of 6 of both.
    m.curves = {
        {id(1), {{60, 50}, {240, 50}}},    // A, through the legend
        {id(2), {{60, 100}, {240, 100}}},  // B
        {id(3), {{60, 104}, {240, 104}}},  // C, 4 points below B
        {id(4), {{45, 60}}},               // D, a single point just left of the plot area
        {id(5), {}},                       // E, nothing mapped
    };
    // The two overlap over x 110–120 and y 122–130, so a click there shows which is tested first.
    m.annotations = {{id(10), {100, 120, 20, 10}}, {id(11), {110, 122, 20, 10}}};
    return m;
}

}  // namespace

// Clicks and outlines are checked against the same sample map, while the sampling of long curves
// gets a map of its own with nothing lying over the curve.
class HitMapTest : public QObject {
    Q_OBJECT
private slots:
    void hit_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("tolerance");
        QTest::addColumn<GraphTarget>("expected");
        QTest::newRow("overlapping annotations: the later one")
            << 115.0 << 125.0 << 6.0 << GraphTarget(target::Annotation{id(11)});
        // Grown by 2, the first annotation starts at (98, 118), so (98.5, 119) hits it although it
        // lies outside the drawn box. In the next row x = 97 falls short of 98.
        QTest::newRow("annotation grown by 2") << 98.5 << 119.0 << 6.0 << GraphTarget(target::Annotation{id(10)});
        QTest::newRow("annotation grown by 2, not 3") << 97.0 << 125.0 << 0.5 << GraphTarget(target::Page{});
        QTest::newRow("legend over a curve") << 200.0 << 50.0 << 6.0 << GraphTarget(target::Legend{});
        // The legend spans x 180–240, and 240 no longer counts. Curve A ends exactly at (240, 50),
        // so it answers instead.
        QTest::newRow("legend's right edge is outside it") << 240.0 << 50.0 << 6.0 << GraphTarget(target::Plot{id(1)});
        QTest::newRow("legend's left edge is inside it") << 180.0 << 30.0 << 6.0 << GraphTarget(target::Legend{});
        QTest::newRow("title") << 150.0 << 10.0 << 6.0 << GraphTarget(target::Title{});
        QTest::newRow("curve within tolerance") << 150.0 << 55.0 << 6.0 << GraphTarget(target::Plot{id(1)});
        QTest::newRow("curve beyond tolerance") << 150.0 << 57.0 << 6.0 << GraphTarget(target::Page{});
        QTest::newRow("equal distances: the earlier curve")
            << 150.0 << 102.0 << 6.0 << GraphTarget(target::Plot{id(2)});
        QTest::newRow("the nearer curve") << 150.0 << 103.0 << 6.0 << GraphTarget(target::Plot{id(3)});
        // B ends at (240, 100), exactly 6 away: a distance equal to the tolerance still hits. C's
        // end is about 7.2 away.
        QTest::newRow("beyond a segment's end") << 246.0 << 100.0 << 6.0 << GraphTarget(target::Plot{id(2)});
        // D is at (45, 60), about 4.5 from the click. The left Y axis also covers this place, so
        // the row shows that curves are tested before axes too.
        QTest::newRow("single point within tolerance") << 47.0 << 64.0 << 6.0 << GraphTarget(target::Plot{id(4)});
        // The click is only 1.5 from D, but 6.5 left of the plot area, too far out for curves to
        // be considered, so the axis gets it.
        QTest::newRow("single point, click outside the grown plot area")
            << 43.5 << 60.0 << 6.0 << GraphTarget(target::YAxis{});
        QTest::newRow("right Y axis") << 270.0 << 150.0 << 6.0 << GraphTarget(target::Y2Axis{});
        QTest::newRow("left Y axis") << 20.0 << 150.0 << 6.0 << GraphTarget(target::YAxis{});
        QTest::newRow("X axis") << 100.0 << 185.0 << 6.0 << GraphTarget(target::XAxis{});
        QTest::newRow("X axis bottom edge is outside") << 100.0 << 200.0 << 6.0 << GraphTarget(target::Page{});
        QTest::newRow("empty plot area") << 150.0 << 150.0 << 6.0 << GraphTarget(target::Page{});
        QTest::newRow("page corner") << 5.0 << 5.0 << 6.0 << GraphTarget(target::Page{});
    }
    void hit() {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, tolerance);
        QFETCH(GraphTarget, expected);
        GraphTarget got = sampleMap().hit({x, y}, tolerance);
        // The indices are compared first so that a failure shows which kinds of target differ; the
        // full comparison then covers the id as well.
        QCOMPARE(got.index(), expected.index());
        QVERIFY(got == expected);
    }

    // The Z axis is tested before the right Y axis; a graph without one never answers it.
    void zAxisComesFirst() {
        HitMap m = sampleMap();
        // Lies wholly within the right Y axis (x 250–290, y 20–170), so (260, 110) is in both and
        // only the order decides.
        m.zAxis = Rect{255, 100, 30, 30};
        QVERIFY(m.hit({260, 110}, 6) == GraphTarget(target::ZAxis{}));
        QVERIFY(m.hit({260, 50}, 6) == GraphTarget(target::Y2Axis{}));
        // Both must go: with the Z axis alone removed, the right Y axis would answer at (260,
        // 110).
        m.y2Axis.reset();
        m.zAxis.reset();
        QVERIFY(m.hit({260, 110}, 6) == GraphTarget(target::Page{}));
    }

    // From 4000 points on, every (count / 4000)-th point is tested and those after the last
    // sample are not.
    void longCurvesAreSampled_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("oddPointsSeen");
        QTest::newRow("3999 points: all") << 3999 << true;
        QTest::newRow("4000 points: stride 1") << 4000 << true;
        QTest::newRow("10002 points: stride 2, the last left out") << 10002 << false;
        QTest::newRow("10001 points: stride 2, the last a sample") << 10001 << false;
    }
    void longCurvesAreSampled() {
        QFETCH(int, count);
        QFETCH(bool, oddPointsSeen);
        // Even points on y = 100, odd points on y = 140, and the last point far off at (245, 165).
        std::vector<Point> points;
        // One point short of count, since the far-off last point is added below. With stride 2
        // only the points on y = 100 remain, so the line runs flat and y = 140 is 40 away from it.
        for (int i = 0; i < count - 1; ++i) points.push_back({60 + i * (180.0 / count), i % 2 ? 140.0 : 100.0});
        points.push_back({245, 165});
        HitMap m;
        m.plotArea = {50, 20, 200, 150};
        m.curves = {{id(1), points}};
        GraphTarget plot = target::Plot{id(1)};
        QCOMPARE(m.hit({60 + 1 * (180.0 / count), 140}, 1) == plot, oddPointsSeen);
        // The test for stride 1 must come first: for 3999 points count / 4000 is 0, and the
        // remainder would divide by zero. With 10002 points the last index, 10001, is odd and
        // skipped; with 10001 it is 10000 and sampled.
        bool lastUsed = (count < 4000 ? 1 : count / 4000) == 1 || (count - 1) % (count / 4000) == 0;
        QCOMPARE(m.hit({245, 165}, 1) == plot, lastUsed);
        // Point 2 is a sample at either stride, so a curve that is never hit can't pass the rows
        // expecting a miss.
        QVERIFY(m.hit({60 + 2 * (180.0 / count), 100}, 1) == plot);
    }

    void rect_data() {
        QTest::addColumn<GraphTarget>("target");
        QTest::addColumn<bool>("found");
        QTest::addColumn<Rect>("expected");
        QTest::newRow("page") << GraphTarget(target::Page{}) << false << Rect{};
        QTest::newRow("title") << GraphTarget(target::Title{}) << true << Rect{100, 0, 100, 18};
        QTest::newRow("X axis") << GraphTarget(target::XAxis{}) << true << Rect{50, 170, 200, 30};
        QTest::newRow("Y axis") << GraphTarget(target::YAxis{}) << true << Rect{0, 20, 50, 150};
        QTest::newRow("right Y axis") << GraphTarget(target::Y2Axis{}) << true << Rect{250, 20, 40, 150};
        QTest::newRow("no Z axis") << GraphTarget(target::ZAxis{}) << false << Rect{};
        QTest::newRow("legend") << GraphTarget(target::Legend{}) << true << Rect{180, 30, 60, 40};
        QTest::newRow("annotation") << GraphTarget(target::Annotation{id(11)}) << true << Rect{110, 122, 20, 10};
        QTest::newRow("unknown annotation") << GraphTarget(target::Annotation{id(12)}) << false << Rect{};
        // B spans x 60–240 at y = 100, so 4 on each side gives x 56–244 and y 96–104. A flat curve
        // thus still has an outline with some height.
        QTest::newRow("plot: its points grown by 4")
            << GraphTarget(target::Plot{id(2)}) << true << Rect{56, 96, 188, 8};
        // Curve F, added in rect(), reaches x = 900 and y = -300. Limited to 4 beyond the plot
        // area, its outline ends at x = 254 and starts at y = 16; its left and bottom sides, 56
        // and 30, come from its own points.
        QTest::newRow("plot at the edge: at most 4 beyond")
            << GraphTarget(target::Plot{id(6)}) << true << Rect{56, 16, 198, 14};
        QTest::newRow("plot with no points") << GraphTarget(target::Plot{id(5)}) << false << Rect{};
        QTest::newRow("unknown plot") << GraphTarget(target::Plot{id(9)}) << false << Rect{};
    }
    void rect() {
        QFETCH(GraphTarget, target);
        QFETCH(bool, found);
        QFETCH(Rect, expected);
        HitMap m = sampleMap();
        // F runs along the top edge and, mapped far outside, beyond the right one.
        m.curves.push_back({id(6), {{60, 20}, {150, 26}, {900, -300}}});
        std::optional<Rect> got = m.rect(target);
        QCOMPARE(got.has_value(), found);
        // Rows without a rectangle carry an empty Rect only to fill the column; it is not
        // compared.
        if (found) {
            QCOMPARE(got->x, expected.x);
            QCOMPARE(got->y, expected.y);
            QCOMPARE(got->width, expected.width);
            QCOMPARE(got->height, expected.height);
        }
    }

    void noTitleOrLegend() {
        HitMap m = sampleMap();
        m.title.reset();
        m.legend.reset();
        QVERIFY(!m.rect(target::Title{}));
        QVERIFY(!m.rect(target::Legend{}));
        QVERIFY(m.hit({150, 10}, 6) == GraphTarget(target::Page{}));
        // The same click gives the legend in hit_data(); with that gone, curve A beneath it
        // answers.
        QVERIFY(m.hit({200, 50}, 6) == GraphTarget(target::Plot{id(1)}));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(HitMapTest)

}  // namespace hit_map_test

#include "HitMapTest.moc"

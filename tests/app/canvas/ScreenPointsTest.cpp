// Data-point positions: the designed order (plot by plot, masked rows after the others), the
// points a mapper cannot place left out, skipped kinds, and the grid index answering exactly as
// a linear scan over random queries, ties included.
#include <QtTest>

#include <random>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/canvas/ScreenPoints.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "support/QtTestMain.hpp"

namespace screen_points_test {

using namespace lumetrax;
using namespace lumetrax::canvastest;

namespace {

// Fills in a linear or logarithmic axis mapping in which lo lands on pixel start and hi on pixel
// end. Start may be the larger pixel, which turns the axis round.
PlotRenderer::Mapper mapper(double lo, double hi, double start, double end, bool log = false) {
    PlotRenderer::Mapper m;
    m.lo = lo;
    m.hi = hi;
    m.start = start;
    m.end = end;
    m.log = log;
    return m;
}

// The plot area spans x 50 to 250 and y 20 to 170. Pixel y grows downwards, so yMap starts at 170
// and ends at 20. The log axis begins at 1 because zero has no logarithm.
HitMap mapsOf(bool log) {
    HitMap h;
    h.plotArea = Rect{50, 20, 200, 150};
    h.xMap = mapper(log ? 1 : 0, 10, 50, 250, log);
    h.yMap = mapper(0, 10, 170, 20);
    return h;
}

}  // namespace

// Each test changes a small fixture document, builds ScreenPoints from its graph, project and
// pixel maps, and then compares the point list or the queries with values worked out by hand or by
// a plain scan.
class ScreenPointsTest : public QObject {
    Q_OBJECT
private slots:
    void orderAndMasks() {
        Document d = document(AxisKind::linear);
        Column& y = d.project.worksheets[0].columns[1];
        // Only the first plot's y column is masked, so its ten rows come out as the eight unmasked
        // ones, then 1 and 4. The second plot reads another column and keeps all of its points,
        // hence 20 in the full list and 18 without masked points.
        y.masked = std::vector<std::int64_t>{1, 4};
        PlotSpec second = d.graph.plots[0];
        second.id = Uuid::random();
        second.yColumnID = d.y2ID;
        second.offsetY = 0.5;
        d.graph.plots.push_back(second);
        const ScreenPoints pts = ScreenPoints::build(d.graph, d.project, mapsOf(false));
        const auto all = pts.list(true);
        QCOMPARE(all.size(), std::size_t(20));
        std::vector<std::int64_t> rows;
        for (std::size_t i = 0; i < 10; ++i) rows.push_back(all[i].ref.row);
        QCOMPARE(rows, (std::vector<std::int64_t>{0, 2, 3, 5, 6, 7, 8, 9, 1, 4}));
        QVERIFY(all[8].masked && all[9].masked && !all[7].masked);
        QCOMPARE(all[10].ref.columnID, d.y2ID);
        // Stored values without offsets; the position with them: y = 10 at row 0 → 10.5 → above the top.
        QCOMPARE(all[10].y, 10.0);
        // 170 - 10.5 / 10 * 150 gives 12.5, which is above the plot area's top edge at 20. A point
        // outside the area therefore stays in the list.
        QVERIFY(std::abs(all[10].position.y - (170 - 10.5 / 10 * 150)) < 1e-9);
        QCOMPARE(pts.list(false).size(), std::size_t(18));
    }

    void logAxisSkipsNonPositive() {
        Document d = document(AxisKind::log);
        d.project.worksheets[0].columns[0].values =
            Cells(std::vector<std::optional<double>>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8});
        const ScreenPoints pts = ScreenPoints::build(d.graph, d.project, mapsOf(true));
        // The x values -1 and 0 have no place on a log axis, so rows 0 and 1 drop out. The
        // remaining points keep their worksheet row numbers, which is why the first one refers to
        // row 2.
        QCOMPARE(pts.all().size(), std::size_t(8));
        QCOMPARE(pts.all()[0].ref.row, std::int64_t(2));
    }

    void skippedKindsAndMissingMappers() {
        Document d = document(AxisKind::linear, PlotKind::box);
        QVERIFY(ScreenPoints::build(d.graph, d.project, mapsOf(false)).empty());
        Document e = document(AxisKind::linear);
        HitMap none = mapsOf(false);
        // With one of the two mappers gone no position can be computed, and the result has to be
        // empty.
        none.yMap.reset();
        QVERIFY(ScreenPoints::build(e.graph, e.project, none).empty());
    }

    void indexAgreesWithScan_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("grid");  // points on a lattice: many exact ties
        QTest::newRow("one") << 1 << false;
        QTest::newRow("hundred") << 100 << false;
        QTest::newRow("lattice") << 400 << true;
        QTest::newRow("many") << 50000 << false;
    }
    void indexAgreesWithScan() {
        QFETCH(int, count);
        QFETCH(bool, grid);
        // The fixed seed repeats the same points and queries on each run of a build, so a failure
        // can be reproduced.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 10);
        Document d = document(AxisKind::linear);
        std::vector<std::optional<double>> xs, ys;
        for (int i = 0; i < count; ++i) {
            xs.push_back(grid ? (i % 20) * 0.5 : u(rng));
            ys.push_back(grid ? (i / 20) * 0.5 : u(rng));
        }
        d.project.worksheets[0].columns[0].values = Cells(xs);
        d.project.worksheets[0].columns[1].values = Cells(ys);
        // In the "one" case row 0 is the only point and is masked, so a search without masked
        // points has no candidate and both searches must still agree.
        d.project.worksheets[0].columns[1].masked = std::vector<std::int64_t>{0, 3, 5};
        const ScreenPoints pts = ScreenPoints::build(d.graph, d.project, mapsOf(false));
        // Queries from 0 to 300 also fall outside the plot area, where a search circle may touch
        // few points or none.
        std::uniform_real_distribution<double> q(0, 300), r(0.5, 80);
        for (int i = 0; i < 2000; ++i) {
            const Point p{q(rng), q(rng)};
            const double radius = r(rng);
            for (bool masked : {false, true})
                QCOMPARE(pts.nearest(p, radius, masked), pts.nearestByScan(p, radius, masked));
        }
        for (int i = 0; i < 200; ++i) {
            const double x0 = q(rng), y0 = q(rng);
            const Rect rect{x0, y0, r(rng), r(rng)};
            // Indices are gathered in ascending order and the vectors are compared element by
            // element, so inside() must return that order too, not just the same set.
            std::vector<std::size_t> want;
            for (std::size_t k = 0; k < pts.all().size(); ++k)
                if (rect.contains(pts.all()[k].position)) want.push_back(k);
            QCOMPARE(pts.inside(rect, true), want);
        }
    }
};

LUMETRAX_TEST_MAIN(ScreenPointsTest)

}  // namespace screen_points_test

#include "ScreenPointsTest.moc"

// The axis actions of the graph tools: which zoom and pan ranges are taken (empty, inverted,
// non-finite, logarithmic), the "zoom-" merge run on both sides of one second, the dirty mark
// without a change, rescaling as one step that keeps the stored limits and makes no 3D view, and
// the folding and clamping of the 3D view angles, a non-finite azimuth leaving a savable project.
#include <cmath>
#include <limits>

#include <QtTest>

#include "ActionsFixture.hpp"
#include "core/model/Coding.hpp"
#include "support/QtTestMain.hpp"

namespace axis_ranges_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// NaN compares false with everything, while infinity orders normally. The acceptance rows need
// both, as a test of order alone would let an infinite limit through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

using Range = std::optional<AppState::AxisRange>;

// Wraps two limits as a given range. An empty Range stands for an axis that the caller leaves
// alone.
Range span(double lo, double hi) {
    return AppState::AxisRange{lo, hi};
}

// A graph whose X axis is linear and whose left Y axis is logarithmic when asked; all automatic.
Project graphProject(bool logY, Uuid& graphID) {
    Graph graph = makeGraph("Graph1");
    graph.yAxis.logScale = logY;
    // The id is handed out because the graph itself is copied into the project; the copy carries
    // the same id, by which the actions find it.
    graphID = graph.id;
    Project project;
    project.worksheets = {Worksheet::empty("Book1")};
    project.graphs = {graph};
    return project;
}

struct AxisExpect {
    bool autoScale;
    double min, max;
};

// A failing QCOMPARE returns from this helper only. The failure is recorded, but the calling test
// runs on to its next statement.
void checkAxis(const AxisSpec& axis, const AxisExpect& want) {
    QCOMPARE(axis.autoScale, want.autoScale);
    QCOMPARE(axis.min, want.min);
    QCOMPARE(axis.max, want.max);
}

}  // namespace

}  // namespace axis_ranges_test
// The macro specialises a Qt template and must stand at global scope, so the namespace is closed
// before it and opened again after it. It has to come before the first use of Range as a test data
// column.
Q_DECLARE_METATYPE(axis_ranges_test::Range)
namespace axis_ranges_test {

// Every test builds its own small project and an EditingFixture around it, calls one axis action,
// and then looks at the stored axes, the dirty mark and the number of undo steps.
class AxisRangesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("AxisRangesTest"); }
    void init() { fixture.setUpTest(); }

    // Each row gives the range asked for on X and on the left Y axis, and whether each should be
    // taken. The two are judged separately.
    void rangeAcceptance_data() {
        QTest::addColumn<bool>("logY");
        QTest::addColumn<Range>("x");
        QTest::addColumn<Range>("y");
        QTest::addColumn<bool>("xTaken");
        QTest::addColumn<bool>("yTaken");
        const Range none;
        QTest::newRow("both taken") << false << span(1, 2) << span(-3, 4) << true << true;
        // Equal limits span nothing and are refused, but that must not hold back the valid Y range
        // given in the same call.
        QTest::newRow("x empty, y still taken") << false << span(5, 5) << span(-3, 4) << false << true;
        QTest::newRow("x inverted") << false << span(7, 3) << none << false << false;
        QTest::newRow("lo NaN") << false << span(notANumber, 2) << none << false << false;
        QTest::newRow("hi NaN") << false << span(1, notANumber) << none << false << false;
        // The limits are in order, as -infinity < 2 holds, so only a test for finite values can
        // refuse this row.
        QTest::newRow("lo -infinity") << false << span(-infinity, 2) << none << false << false;
        QTest::newRow("hi +infinity") << false << span(1, infinity) << none << false << false;
        QTest::newRow("linear y reaching below zero") << false << none << span(-1, 10) << false << true;
        // The same range as in the row above. Only the logarithmic scale makes it invalid, because
        // values of zero or less have no logarithm.
        QTest::newRow("log y reaching below zero") << true << none << span(-1, 10) << false << false;
        // The lower limit has to be above zero, not just not negative.
        QTest::newRow("log y from zero") << true << none << span(0, 10) << false << false;
        QTest::newRow("log y positive") << true << none << span(0.1, 10) << false << true;
        // Both limits are positive, so this row is refused for its order alone.
        QTest::newRow("log y inverted") << true << none << span(10, 0.1) << false << false;
        QTest::newRow("nothing given") << false << none << none << false << false;
    }
    void rangeAcceptance() {
        QFETCH(bool, logY);
        QFETCH(Range, x);
        QFETCH(Range, y);
        QFETCH(bool, xTaken);
        QFETCH(bool, yTaken);
        Uuid id;
        EditingFixture f(graphProject(logY, id));
        // A copy, since the action changes the graph in the project.
        const Graph before = f.project().graphs[0];
        f->setAxisRanges(id, x, y, std::nullopt);
        const Graph& after = f.project().graphs[0];
        // A taken range switches automatic scaling off and stores the limits, such as {false, 1,
        // 2} for the first row. A refused one leaves the axis as a new graph has it, automatic
        // with 0 … 1. The range is only read when it was taken, so an empty one is not
        // dereferenced.
        checkAxis(after.xAxis, xTaken ? AxisExpect{false, x->first, x->second} : AxisExpect{true, 0, 1});
        checkAxis(after.yAxis, yTaken ? AxisExpect{false, y->first, y->second} : AxisExpect{true, 0, 1});
        QCOMPARE(after.y2Axis, before.y2Axis);
        // Dirty whenever the graph exists; a step only when something was taken.
        QVERIFY(f->isDirty());
        // Taking both ranges in one call still makes one step, not two.
        QCOMPARE(f.steps(), std::size_t(xTaken || yTaken ? 1 : 0));
        // No merge key may stay pending, even when everything was refused and no step was made to
        // use it.
        QVERIFY(!f->pendingCoalesceKey());
    }

    void rightAxisTakenBesideARefusedOne() {
        Uuid id;
        EditingFixture f(graphProject(true, id));
        // The same range -5 … 5 goes to both Y axes: the logarithmic left one refuses it and the
        // linear right one takes it, so each axis is judged by its own scale.
        f->setAxisRanges(id, span(2, 3), span(-5, 5), span(-5, 5));
        checkAxis(f.project().graphs[0].xAxis, {false, 2, 3});
        checkAxis(f.project().graphs[0].yAxis, {true, 0, 1});
        checkAxis(f.project().graphs[0].y2Axis, {false, -5, 5});
    }

    // Unlike a refused range on a graph that exists, an unknown graph does not even mark the
    // project as changed.
    void missingGraphChangesNothing() {
        Uuid id;
        EditingFixture f(graphProject(false, id));
        f->setAxisRanges(Uuid::random(), span(1, 2), std::nullopt, std::nullopt);
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    // The limit itself is excluded: 0.999 s after the first zoom still merges, while exactly 1.0 s
    // starts a new step.
    void zoomStepsMergeUnderOneSecond_data() {
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("steps");
        QTest::newRow("0.5 s") << 0.5 << 1;
        QTest::newRow("0.999 s") << 0.999 << 1;
        QTest::newRow("1.0 s") << 1.0 << 2;
        QTest::newRow("1.5 s") << 1.5 << 2;
    }
    void zoomStepsMergeUnderOneSecond() {
        QFETCH(double, gap);
        QFETCH(int, steps);
        Uuid id;
        EditingFixture f(graphProject(false, id));
        f->setAxisRanges(id, span(0, 10), std::nullopt, std::nullopt);
        // The key contains the graph's id, so it differs from one graph to another.
        QCOMPARE(f->history().lastCoalesceKey(), std::optional<std::string>("zoom-" + id.string()));
        endTurn();
        // Moves the fixture's clock on, so the gap is exact and the test does not wait.
        f.state.advance(gap);
        f->setAxisRanges(id, span(2, 8), span(1, 3), std::nullopt);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(steps));
        f->undo();
        // Merged zooms are undone together, back to the automatic axes. Separate ones undo only
        // the second zoom: X returns to 0 … 10, and Y, which only the second zoom had set, is
        // automatic again.
        if (steps == 1) {
            checkAxis(f.project().graphs[0].xAxis, {true, 0, 1});
        } else {
            checkAxis(f.project().graphs[0].xAxis, {false, 0, 10});
            checkAxis(f.project().graphs[0].yAxis, {true, 0, 1});
        }
    }

    void zoomKeyIsTheUpperCaseGraphID() {
        // A UUID whose text has letters, so that the case of the key is visible.
        const auto id = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0fa1b2c3d4");
        QVERIFY(id.has_value());
        Project project;
        Graph graph = makeGraph("Graph1");
        graph.id = *id;
        project.graphs = {graph};
        EditingFixture f(project);
        f->setAxisRanges(*id, span(1, 2), std::nullopt, std::nullopt);
        // The id was parsed from lower-case text, yet the key must hold it in upper case.
        QCOMPARE(f->history().lastCoalesceKey(),
                 std::optional<std::string>("zoom-0A1B2C3D-4E5F-4A6B-8C7D-9E0FA1B2C3D4"));
    }

    void rescaleKeepsLimitsInOneStep_data() {
        QTest::addColumn<bool>("with3D");
        QTest::addColumn<bool>("byActiveGraph");
        QTest::newRow("2D, by id") << false << false;
        QTest::newRow("2D, active graph") << false << true;
        QTest::newRow("3D, by id") << true << false;
    }
    void rescaleKeepsLimitsInOneStep() {
        QFETCH(bool, with3D);
        QFETCH(bool, byActiveGraph);
        Uuid id;
        Project project = graphProject(false, id);
        Graph& graph = project.graphs[0];
        // The limits 2 … 5 differ from the defaults 0 … 1, so a rescale that reset them would not
        // pass for one that keeps them.
        for (AxisSpec* axis : {&graph.xAxis, &graph.yAxis, &graph.y2Axis}) {
            axis->autoScale = false;
            axis->min = 2;
            axis->max = 5;
        }
        if (with3D) {
            graph.view3D = View3D::standard();
            graph.view3D->zAxis.autoScale = false;
            graph.view3D->zAxis.min = -1;
            graph.view3D->zAxis.max = 7;
        }
        EditingFixture f(project, sidebar::Graph{id});
        // Without an id the action turns to the active graph, which is the one selected in the
        // fixture above.
        f->rescale(byActiveGraph ? std::nullopt : std::optional<Uuid>(id));
        const Graph& after = f.project().graphs[0];
        checkAxis(after.xAxis, {true, 2, 5});
        checkAxis(after.yAxis, {true, 2, 5});
        checkAxis(after.y2Axis, {true, 2, 5});
        // Rescaling also covers the Z axis, but only when the graph has a 3D view; a 2D graph must
        // not gain one.
        QCOMPARE(after.view3D.has_value(), with3D);
        if (with3D) checkAxis(after.view3D->zAxis, {true, -1, 7});
        QVERIFY(f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        // One undo brings the fixed scaling back. The right axis stands for the others, as all
        // were changed in the same step.
        checkAxis(f.project().graphs[0].y2Axis, {false, 2, 5});
    }

    // The first call finds no active graph because a worksheet is selected, the second names a
    // graph that does not exist.
    void rescaleWithoutGraphDoesNothing() {
        Uuid id;
        EditingFixture f(graphProject(false, id), sidebar::Worksheet{Uuid::random()});
        f->rescale(std::nullopt);
        f->rescale(Uuid::random());
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    // An azimuth is folded by whole turns into -180 … 180, and an elevation is clamped to -89 …
    // 89.
    void rotationAngles_data() {
        QTest::addColumn<double>("azimuth");
        QTest::addColumn<double>("elevation");
        QTest::addColumn<double>("storedAzimuth");
        QTest::addColumn<double>("storedElevation");
        // 190 - 360 = -170, and 95 is cut to 89.
        QTest::newRow("190") << 190.0 << 95.0 << -170.0 << 89.0;
        // -540 + 360 = -180, which is already within the range and is not turned on to 180.
        QTest::newRow("-540") << -540.0 << -120.0 << -180.0 << -89.0;
        QTest::newRow("720") << 720.0 << 89.0 << 0.0 << 89.0;
        // Both ends of the azimuth range are allowed, so 180 is not rewritten as -180 although it
        // is the same direction.
        QTest::newRow("180 stays") << 180.0 << -89.0 << 180.0 << -89.0;
        QTest::newRow("-180 stays") << -180.0 << 0.0 << -180.0 << 0.0;
        // 540 - 360 = 180, so folding stops at the upper end, where -540 above stops at the lower
        // one.
        QTest::newRow("540") << 540.0 << 30.0 << 180.0 << 30.0;
        QTest::newRow("-190") << -190.0 << 89.5 << 170.0 << 89.0;
        QTest::newRow("361") << 361.0 << -89.5 << 1.0 << -89.0;
        QTest::newRow("-359.5") << -359.5 << 12.5 << 0.5 << 12.5;
        // An elevation that is not a number ends at the upper limit; the stored 10 is not kept,
        // unlike what happens with the azimuth.
        QTest::newRow("elevation NaN") << 10.0 << notANumber << 10.0 << 89.0;
        QTest::newRow("elevation +infinity") << 10.0 << infinity << 10.0 << 89.0;
        QTest::newRow("elevation -infinity") << 10.0 << -infinity << 10.0 << -89.0;
        // A non-finite azimuth keeps the stored one (here 40).
        QTest::newRow("azimuth NaN") << notANumber << 20.0 << 40.0 << 20.0;
        QTest::newRow("azimuth +infinity") << infinity << 20.0 << 40.0 << 20.0;
        QTest::newRow("azimuth -infinity") << -infinity << 20.0 << 40.0 << 20.0;
    }
    void rotationAngles() {
        QFETCH(double, azimuth);
        QFETCH(double, elevation);
        QFETCH(double, storedAzimuth);
        QFETCH(double, storedElevation);
        Uuid id;
        Project project = graphProject(false, id);
        // The starting view has angles, aspects and wall setting unlike the standard view's, so
        // replacing it by the standard one would show in the checks below.
        project.graphs[0].view3D = View3D(40, 10, AxisSpec(), 2, 2, 1, false, false);
        EditingFixture f(project);
        f->rotate3D(id, azimuth, elevation);
        const View3D& view = *f.project().graphs[0].view3D;
        QCOMPARE(view.azimuth, storedAzimuth);
        QCOMPARE(view.elevation, storedElevation);
        QCOMPARE(view.aspectX, 2.0);  // the rest of the view stays
        QVERIFY(!view.showWalls);
        QVERIFY(f->isDirty());
        // Whatever came in, the document can still be written.
        Json json = f.project().toJSON();
        // JSON has no notation for NaN or infinity, so a non-finite angle in the view would be a
        // problem when the project is written.
        QVERIFY(!Coding::serialize(json).empty());
    }

    void rotationGivesA2DGraphTheStandardView() {
        Uuid id;
        EditingFixture f(graphProject(false, id));
        // A 2D graph has no stored azimuth to keep. The standard view is made first, so the NaN
        // leaves its -55 in place while the elevation 30 is applied.
        f->rotate3D(id, notANumber, 30);
        QVERIFY(f.project().graphs[0].view3D.has_value());
        const View3D& view = *f.project().graphs[0].view3D;
        QCOMPARE(view.azimuth, -55.0);
        QCOMPARE(view.elevation, 30.0);
        QCOMPARE(view.aspectX, 1.0);
        QCOMPARE(view.aspectY, 1.0);
        QCOMPARE(view.aspectZ, 0.75);
        QVERIFY(view.showWalls);
        QVERIFY(view.showColorBar);
        QCOMPARE(view.zAxis, AxisSpec());
    }

    void oneDragIsOneStep() {
        Uuid id;
        EditingFixture f(graphProject(false, id));
        f->rotate3D(id, 10, 10);
        // Rotation merges under a "graph-" key and not under the "zoom-" key of the axis ranges.
        QCOMPARE(f->history().lastCoalesceKey(), std::optional<std::string>("graph-" + id.string()));
        endTurn();
        f.state.advance(0.4);
        f->rotate3D(id, 20, 15);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        // The first rotation created the view, and both rotations form one step, so undoing it
        // leaves the graph without a 3D view.
        QVERIFY(!f.project().graphs[0].view3D);
    }

    void rotatingAMissingGraphDoesNothing() {
        Uuid id;
        EditingFixture f(graphProject(false, id));
        f->rotate3D(Uuid::random(), 10, 10);
        QCOMPARE(f.steps(), std::size_t(0));
        QVERIFY(!f->isDirty());
    }
};

LUMETRAX_TEST_MAIN(AxisRangesTest)

}  // namespace axis_ranges_test

#include "AxisRangesTest.moc"

// The default axis, new graph, 3D view and plot every action starts from, field by field; and the
// action fixture's running of the state's delayed blocks (0.4 s messages, 0.35 s reports) without
// waiting for them.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "support/QtTestMain.hpp"

namespace default_factories_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// The factory slots build one object each and compare it with literal values, and the last three
// slots drive the delayed-block helpers with real single-shot timers. Each factory slot bears the
// name of the factory it tests, so the calls inside are written with lumetrax:: in front; without
// it the name would find the slot itself.
class DefaultFactoriesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

    // Shared by the axis, graph and 3D view tests. A failing check returns from this helper only,
    // so the calling test is marked as failed but carries on with its next line. It stands outside
    // the slots section, so Qt Test does not run it as a test.
    static void verifyDefaultAxis(const AxisSpec& axis) {
        QCOMPARE(axis.title, std::string());
        QVERIFY(axis.autoScale);
        QCOMPARE(axis.min, 0.0);
        QCOMPARE(axis.max, 1.0);
        QVERIFY(axis.autoStep);
        QCOMPARE(axis.step, 0.2);
        QCOMPARE(axis.minorCount, std::int64_t{1});
        QVERIFY(!axis.reversed);
        QVERIFY(!axis.logScale);
        QVERIFY(!axis.showGrid);
        QVERIFY(axis.ticksInward);
        QVERIFY(!axis.breakEnabled && !axis.breakFrom && !axis.breakTo);
        QVERIFY(!axis.customTicks && !axis.labelsHidden);
    }

private slots:
    void initTestCase() { fixture.setUpProgram("DefaultFactoriesTest"); }
    void init() { fixture.setUpTest(); }

    void defaultAxis() { verifyDefaultAxis(lumetrax::defaultAxis()); }

    void defaultNewGraph() {
        const Graph graph = lumetrax::defaultNewGraph("Graph7");
        QCOMPARE(graph.name, std::string("Graph7"));
        // Two graphs of the same name must still get different ids.
        QVERIFY(graph.id != lumetrax::defaultNewGraph("Graph7").id);
        QVERIFY(graph.id != Graph::placeholder().id);
        QCOMPARE(graph.title, std::string());
        QVERIFY(!graph.showTitle);
        QCOMPARE(graph.widthCM, 12.0);
        QCOMPARE(graph.heightCM, 9.0);
        QCOMPARE(graph.fontName, std::string("Helvetica"));
        QCOMPARE(graph.fontSize, 12.0);
        verifyDefaultAxis(graph.xAxis);
        verifyDefaultAxis(graph.yAxis);
        verifyDefaultAxis(graph.y2Axis);
        QVERIFY(!graph.useY2);
        QVERIFY(graph.plots.empty());
        QVERIFY(graph.legend.visible);
        QCOMPARE(graph.legend.position, LegendPosition::automatic);
        QVERIFY(!graph.legend.showFrame);
        QVERIFY(!graph.legend.customX && !graph.legend.customY);
        QVERIFY(!graph.equalAspect && !graph.insets && !graph.topAxis && !graph.annotations);
        QVERIFY(!graph.folderID && !graph.view3D);
    }

    void defaultView3D() {
        const View3D view = lumetrax::defaultView3D();
        QCOMPARE(view.azimuth, -55.0);
        QCOMPARE(view.elevation, 25.0);
        verifyDefaultAxis(view.zAxis);
        QCOMPARE(view.aspectX, 1.0);
        QCOMPARE(view.aspectY, 1.0);
        QCOMPARE(view.aspectZ, 0.75);
        QVERIFY(view.showWalls);
        QVERIFY(view.showColorBar);
    }

    void defaultPlot() {
        // Three different random ids, so that a factory that swapped the sheet, X or Y argument
        // would fail the comparisons below.
        const Uuid sheet = Uuid::random(), x = Uuid::random(), y = Uuid::random();
        const PlotSpec plot = lumetrax::defaultPlot(sheet, x, y, PlotKind::stick, RGBAColor::palette(3));
        QVERIFY(plot.id != lumetrax::defaultPlot(sheet, x, y, PlotKind::stick, RGBAColor::black).id);
        QCOMPARE(plot.worksheetID, sheet);
        QCOMPARE(plot.xColumnID, std::optional<Uuid>(x));
        QCOMPARE(plot.yColumnID, y);
        QVERIFY(!plot.errorColumnID);
        QCOMPARE(plot.kind, PlotKind::stick);
        QVERIFY(plot.color == RGBAColor::palette(3));
        QCOMPARE(plot.lineWidth, 1.0);
        QCOMPARE(plot.lineStyle, LineStyle::solid);
        QCOMPARE(plot.symbol, SymbolShape::circle);
        QCOMPARE(plot.symbolSize, 5.0);
        QVERIFY(plot.symbolFilled);
        QVERIFY(!plot.onRightAxis);
        QCOMPARE(plot.legendName, std::string());
        QCOMPARE(plot.offsetY, 0.0);
        // Every optional setting absent: equal to a plot made with the same required fields only.
        const PlotSpec bare(plot.id, sheet, x, y, std::nullopt, PlotKind::stick, RGBAColor::palette(3), 1,
                            LineStyle::solid, SymbolShape::circle, 5, true, false, "", 0);
        // The comparison reuses the id of the plot, because a fresh random id would make the two
        // differ. It also covers optional settings that have no check of their own above.
        QVERIFY(plot == bare);
    }

    // The fixture runs exactly the blocks whose delay has passed, in order, without sleeping.
    void delayedBlocksRunOnDemand() {
        StateUnderTest state;
        std::vector<int> ran;
        QTimer::singleShot(400, state.state.get(), [&] { ran.push_back(400); });
        QTimer::singleShot(350, state.state.get(), [&] { ran.push_back(350); });
        // The delays are listed in the order the timers were started, not sorted by deadline.
        QCOMPARE(pendingDelays(), (std::vector<int>{400, 350}));
        // The argument is a limit on the delay and does not add up over calls: after 349, the call
        // with 350 runs only the 350 block, although 349 + 350 would be past 400. The limit is
        // inclusive.
        QCOMPARE(runDelayedBlocks(349), 0);
        QCOMPARE(runDelayedBlocks(350), 1);
        QCOMPARE(ran, std::vector<int>{350});
        QCOMPARE(runDelayedBlocks(400), 1);
        QCOMPARE(ran, (std::vector<int>{350, 400}));
        QVERIFY(pendingDelays().empty());
    }

    // Steps to just below the delay and then onto it: 399 runs nothing, 400 runs the single block
    // that sets the message.
    void showMessageAppearsOnlyAfterItsDelay() {
        StateUnderTest state;
        state->showMessage(QStringLiteral("later"));
        QVERIFY(!state->message());
        QCOMPARE(runDelayedBlocks(399), 0);
        QVERIFY(!state->message());
        QCOMPARE(runDelayedBlocks(400), 1);
        QCOMPARE(state->message(), std::optional<QString>(QStringLiteral("later")));
    }

    // A block whose state is gone by its deadline does nothing, as on expiry.
    void blockOfAGoneStateDoesNothing() {
        bool ran = false;
        // Held by pointer so that the state can be destroyed in mid-test, while the flag captured
        // by reference outlives it.
        auto state = std::make_unique<StateUnderTest>();
        QTimer::singleShot(400, state->state.get(), [&] { ran = true; });
        (*state)->showMessage(QStringLiteral("never"));
        // Destroys the context object of the timer while two blocks wait, the one above and the
        // one of the message. The limit of 1000 is past both, and the list must be empty
        // afterwards.
        state.reset();
        runDelayedBlocks(1000);
        QVERIFY(!ran);
        QVERIFY(pendingDelays().empty());
    }
};

LUMETRAX_TEST_MAIN(DefaultFactoriesTest)

}  // namespace default_factories_test

#include "DefaultFactoriesTest.moc"

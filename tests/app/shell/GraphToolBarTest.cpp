// The graph tool bar: tool buttons set AppState's tool and show the tool's controls, the 3D hint
// instead of the picker, counts translated then filled, the enabled rules of the anchor and mask
// buttons, the locale-proof range read-out, and what each button and menu item asks of the state.
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/localization/L10n.hpp"
#include "app/shell/GraphToolBar.hpp"
#include "app/state/AppState.hpp"
#include "support/QtTestMain.hpp"

namespace graph_tool_bar_test {

using namespace lumetrax;
using namespace lumetrax::canvastest;

// Each test builds its own state, document and bar on the stack, with the bar after the state, so
// the bar is destroyed before the state it refers to. No test calls processEvents() between a
// change and its check, so the bar has to follow the state without that help. Children are reached
// by object name, which makes those names part of what the bar must keep.
class GraphToolBarTest : public QObject {
    Q_OBJECT

    template <typename T>
    static T* child(QWidget& w, const char* name) {
        // The lookup needs both the name and a matching class. qFatal() ends the program on a
        // miss, so callers use the result without a null check.
        T* c = w.findChild<T*>(name);
        if (!c) qFatal("no child %s", name);
        return c;
    }
    // Asks whether the widget would show once its parent does, so the answer does not depend on
    // the parent being on screen.
    static bool shown(QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

private slots:
    void init() { qputenv("LANG", "en_US.UTF-8"); }

    void toolButtonsSetTheToolAndShowItsControls() {
        AppState state;
        state.setLanguage(AppLanguage::en);
        Document d = document(AxisKind::linear);
        state.setProject(d.project);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        bar.show();
        QCOMPARE(child<QToolButton>(bar, "tool.zoom")->toolTip(),
                 QString("Zoom: drag a rectangle; click to zoom in, Alt-click to zoom out"));
        QTest::mouseClick(child<QToolButton>(bar, "tool.zoom"), Qt::LeftButton);
        QCOMPARE(state.graphTool(), GraphTool::zoom);
        QVERIFY(child<QToolButton>(bar, "tool.zoom")->isChecked());
        QVERIFY(!child<QToolButton>(bar, "tool.pointer")->isChecked());
        QVERIFY(shown(child<QLabel>(bar, "instruction")));
        QTest::mouseClick(child<QToolButton>(bar, "tool.mask"), Qt::LeftButton);
        QCOMPARE(state.graphTool(), GraphTool::mask);
        // Mask replaces the instruction with a count; pan, tested below, has neither.
        QVERIFY(!shown(child<QLabel>(bar, "instruction")));
        QCOMPARE(child<QLabel>(bar, "maskCount")->text(), QString("0 masked points"));
        QVERIFY(!child<QPushButton>(bar, "unmaskAll")->isEnabled());
        QTest::mouseClick(child<QToolButton>(bar, "tool.pan"), Qt::LeftButton);
        QVERIFY(!shown(child<QLabel>(bar, "maskCount")));
        QVERIFY(!shown(child<QLabel>(bar, "instruction")));
    }

    // No theme provides the tools' pictures: each button must still show one, and each its own.
    void everyToolButtonShowsItsOwnPicture() {
        AppState state;
        Document d = document(AxisKind::linear);
        state.setProject(d.project);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        QList<QToolButton*> buttons;
        for (QToolButton* button : bar.findChildren<QToolButton*>())
            if (button->objectName().startsWith("tool.") || button->objectName() == "rescale") buttons << button;
        // Seven tools plus rescale; adding a tool button changes this number.
        QCOMPARE(buttons.size(), 8);
        QList<QImage> pictures;
        for (QToolButton* button : buttons) {
            const QImage picture = button->icon().pixmap(32, 32).toImage();
            // Counts pixels that are more than half opaque, so faint edges do not help. More than
            // 20 of them are needed for a picture to pass as drawn.
            int inked = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) inked += qAlpha(picture.pixel(x, y)) > 128;
            QVERIFY2(inked > 20, qPrintable(button->objectName()));
            // QImage compares contents, and the pictures are requested at one common size, so two
            // tools sharing one picture fail here.
            QVERIFY2(!pictures.contains(picture), qPrintable(button->objectName()));
            pictures << picture;
        }
    }

    void maskCountOverDistinctColumns() {
        AppState state;
        state.setLanguage(AppLanguage::en);
        Document d = document(AxisKind::linear);
        // Three rows are masked in one column, and the twin plot below draws from the same
        // columns. Summing plot by plot would give 3 + 3 = 6; the label must say 3.
        d.project.worksheets[0].columns[1].masked = std::vector<std::int64_t>{2, 5, 7};
        PlotSpec twin = d.graph.plots[0];
        twin.id = Uuid::random();
        d.graph.plots.push_back(twin);
        // The twin was added to d.graph, which is separate from the graph inside d.project, so the
        // project's list is replaced before the state receives it.
        d.project.graphs = {d.graph};
        state.setProject(d.project);
        state.setGraphTool(GraphTool::mask);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        QCOMPARE(child<QLabel>(bar, "maskCount")->text(), QString("3 masked points"));
        QVERIFY(child<QPushButton>(bar, "unmaskAll")->isEnabled());
        std::optional<Uuid> unmasked;
        // The replacement action just records the id it gets, so the test sees what the button
        // asks for without the masks being touched.
        bar.setActions({{}, [&](AppState&, const Uuid& id) { unmasked = id; }});
        child<QPushButton>(bar, "unmaskAll")->click();
        QCOMPARE(unmasked, std::optional<Uuid>(d.graph.id));
    }

    void anchorsEnabledRules_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("thisGraph");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("baseline");
        QTest::addColumn<bool>("clear");
        QTest::newRow("none") << 0 << true << "0 anchor points" << false << false;
        // Clearing needs one anchor, a baseline needs two. The count text has a single form for
        // all numbers, hence "1 anchor points".
        QTest::newRow("one") << 1 << true << "1 anchor points" << false << true;
        QTest::newRow("two") << 2 << true << "2 anchor points" << true << true;
        // Three anchors would be enough for both buttons, but they belong to another graph, so
        // this bar counts zero and keeps both off.
        QTest::newRow("other graph") << 3 << false << "0 anchor points" << false << false;
    }
    void anchorsEnabledRules() {
        QFETCH(int, count);
        QFETCH(bool, thisGraph);
        QFETCH(QString, text);
        QFETCH(bool, baseline);
        QFETCH(bool, clear);
        AppState state;
        state.setLanguage(AppLanguage::en);
        Document d = document(AxisKind::linear);
        state.setProject(d.project);
        state.setGraphTool(GraphTool::anchor);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        std::vector<double> anchors;
        for (int i = 0; i < count; ++i) anchors.push_back(i);
        state.setAnchorGraphID(thisGraph ? d.graph.id : Uuid::random());
        state.setBaselineAnchors(anchors);
        QCOMPARE(child<QLabel>(bar, "anchorCount")->text(), text);
        QCOMPARE(child<QPushButton>(bar, "baselineFromAnchors")->isEnabled(), baseline);
        QCOMPARE(child<QPushButton>(bar, "clearAnchors")->isEnabled(), clear);
        if (baseline) {
            child<QPushButton>(bar, "baselineFromAnchors")->click();
            QCOMPARE(state.analysisPreset(), std::optional<AnalysisPreset>(AnalysisPreset::anchors));
            QCOMPARE(state.analysisRequest(), std::optional<AnalysisOp>(AnalysisOp::baseline));
        }
        if (clear) {
            child<QPushButton>(bar, "clearAnchors")->click();
            QVERIFY(state.baselineAnchors().empty());
            // Clearing empties the list of anchors while the graph id stays set.
            QCOMPARE(state.anchorGraphID(), std::optional<Uuid>(d.graph.id));
        }
    }

    void rangeReadoutAndMenu() {
        AppState state;
        state.setLanguage(AppLanguage::en);
        Document d = document(AxisKind::linear);
        state.setProject(d.project);
        state.setGraphTool(GraphTool::range);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        QCOMPARE(child<QLabel>(bar, "instruction")->text(), QString("Drag across the graph to select an X range."));
        state.setRangeSelection(RangeSelection{Uuid::random(), 1, 2});  // another graph's range is not shown
        // The bar is not shown in this test, so isVisible() would be false for any child.
        // isVisibleTo(&bar) tells a hidden label from a label in a hidden bar.
        QVERIFY(!child<QLabel>(bar, "rangeReadout")->isVisibleTo(&bar));
        state.setRangeSelection(RangeSelection{d.graph.id, 0.5, 1234567.8});
        // Six significant digits: 1234567.8 becomes 1.23457e+06, while 0.5 stays as it is.
        QCOMPARE(child<QLabel>(bar, "rangeReadout")->text(), QString("X: 0.5 – 1.23457e+06"));
        const QList<QAction*> items = child<QToolButton>(bar, "analyzeRange")->menu()->actions();
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[0]->text(), QString("Curve Fitting…"));
        // The items are picked by position: index 2 must ask for the multi-peak fit and index 1
        // must open the nonlinear fit, so reordering the menu means changing these lines.
        items[2]->trigger();
        QCOMPARE(state.analysisRequest(), std::optional<AnalysisOp>(AnalysisOp::multiPeakFit));
        items[1]->trigger();
        QVERIFY(state.showNonlinearFit());
        child<QPushButton>(bar, "clearRange")->click();
        QVERIFY(!state.rangeSelection());
    }

    void threeDGraphShowsTheHint() {
        AppState state;
        state.setLanguage(AppLanguage::en);
        Document d = document(AxisKind::linear, PlotKind::surface3D);
        state.setProject(d.project);
        // The mask tool is already chosen when the bar receives the 3D graph; its count must stay
        // hidden all the same, along with the picker. Rescale remains, for 3D graphs too.
        state.setGraphTool(GraphTool::mask);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        bar.show();
        QVERIFY(child<QLabel>(bar, "rotateHint")->isVisible());
        QVERIFY(child<QLabel>(bar, "rotateSymbol")->isVisible());
        QVERIFY(!child<QLabel>(bar, "rotateSymbol")->pixmap().isNull());
        QVERIFY(!child<QToolButton>(bar, "tool.pointer")->isVisible());
        QVERIFY(!child<QLabel>(bar, "maskCount")->isVisible());
        QVERIFY(child<QToolButton>(bar, "rescale")->isVisible());
    }

    void chineseTexts() {
        AppState state;
        state.setLanguage(AppLanguage::zh);
        Document d = document(AxisKind::linear);
        state.setProject(d.project);
        state.setGraphTool(GraphTool::anchor);
        GraphToolBar bar(state);
        bar.setGraph(d.graph);
        // The pattern is translated while it still holds %d and filled afterwards; a lookup of "0
        // anchor points" would search for a text with the number already in it.
        const QString pattern = L10n::text("%d anchor points", Lang::chinese);
        QCOMPARE(child<QLabel>(bar, "anchorCount")->text(), L10n::format(pattern, {0}));
        QCOMPARE(child<QPushButton>(bar, "clearAnchors")->text(), L10n::text("Clear", Lang::chinese));
    }
};

LUMETRAX_TEST_MAIN(GraphToolBarTest)

}  // namespace graph_tool_bar_test

#include "GraphToolBarTest.moc"

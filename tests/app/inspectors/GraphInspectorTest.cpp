// The graph inspector on real widgets: the element picker's entries with and without a second Y
// axis and 3D plots, curve and annotation names, the picker and the state's graph target following
// each other (a canvas click sets the target), the editor shown by target, the Z axis of a graph
// without 3D settings stored only at its first edit, the data extents handed to the axis editor,
// the title and legend sections, and one undo step per edit.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>

#include <cmath>
#include <limits>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/AnnotationEditor.hpp"
#include "app/inspectors/AxisEditor.hpp"
#include "app/inspectors/GraphInspector.hpp"
#include "app/inspectors/GraphTitleEditor.hpp"
#include "app/inspectors/PageEditor.hpp"
#include "app/inspectors/PlotEditor.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace graph_inspector_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Used in two ways: as a cell that holds a value which is no number, and in the dataRanges rows as
// the mark for "no range expected".
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Each call makes a fresh random id, so two columns built from equal arguments are still different
// columns. A plot has to take its ids from the columns held by the sheet, as plotOf does.
Column numbers(std::string shortName, ColumnRole role, std::vector<std::optional<double>> values,
               std::string longName = "", std::string comments = "") {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), "", std::move(comments), role,
                  Cells(std::move(values)));
}

// The X values come from the sheet's first column; y is an index into its columns and is not
// checked, so it must be in range. The plot refers to the sheet and columns by id alone, so it
// stays valid when the sheet is moved or copied into a project.
PlotSpec plotOf(const Worksheet& sheet, std::size_t y, PlotKind kind = PlotKind::line) {
    PlotSpec plot = PlotSpec::placeholder();
    // The placeholder's id is replaced so that the plots of one graph can be told apart:
    // target::Plot addresses a curve by this id.
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[y].id;
    plot.kind = kind;
    return plot;
}

// Book1: X 1, 2, 3, 4; B 10, 20, NaN, 40 (long name "Signal"); C -5, 5, 0, 2 (comments "Ref").
// Graph1 plots B and C.
Project graphProject() {
    Project p;
    Worksheet sheet(Uuid::random(), "Book1", "",
                    {numbers("A", ColumnRole::x, {1, 2, 3, 4}), numbers("B", ColumnRole::y, {10, 20, notANumber, 40}, "Signal"),
                     numbers("C", ColumnRole::y, {-5, 5, 0, 2}, "Reference", "Ref")});
    Graph g = makeGraph("Graph1");
    // The plots read the ids out of the local sheet, so this has to come before the sheet is moved
    // into the project below.
    g.plots = {plotOf(sheet, 1), plotOf(sheet, 2)};
    p.worksheets.push_back(std::move(sheet));
    p.graphs.push_back(std::move(g));
    return p;
}

// The project must hold at least one graph. Tests call this again for each check instead of
// keeping the graph, so that they read the state after the latest edit.
const Graph& graphOf(const EditingFixture& f) {
    return f.project().graphs.front();
}

QStringList pickerTexts(const GraphInspector& pane) {
    return entries(pane.picker());
}

// Acts as a user's choice. QComboBox emits activated only for user interaction, so setting the
// index from code must be followed by emitting it by hand. A failed QVERIFY2 returns from this
// helper only; the calling test runs on and meets the failure again in its own checks.
void pick(GraphInspector& pane, const QString& text) {
    const int index = pane.picker()->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    pane.picker()->setCurrentIndex(index);
    emit pane.picker()->activated(index);
}

// Null when the editor shown is of another type, so the result serves both as a check of the type
// and as access to the editor.
template <class W>
W* shownEditor(const GraphInspector& pane) {
    return qobject_cast<W*>(pane.editor());
}

}  // namespace

// The slots share no state: each builds its own project. The static functions plotName and
// dataRange are tested on a bare Project, while the other slots put a pane over an EditingFixture
// and read the results back from the project, the state or the pane's widgets.
class GraphInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void pickerEntriesFollowTheGraph() {
        Project p = graphProject();
        Annotation line(Uuid::random(), AnnotationKind::verticalLine, 2, 0, 0, 0, "", RGBAColor::black, 1,
                        LineStyle::dash, 1);
        Annotation label(Uuid::random(), AnnotationKind::text, 2, 0, 0, 0, "CO\\-(2) peak", RGBAColor::black, 1,
                         LineStyle::solid, 1);
        p.graphs[0].annotations = std::vector{line, label};
        // This legend name has to win over the long name "Signal" of column B, and its markup
        // \g(a) has to appear in the picker as α.
        p.graphs[0].plots[0].legendName = "\\g(a)-phase";
        EditingFixture f(std::move(p));
        GraphInspector pane(*f, graphOf(f).id);
        // The second curve has no legend name from this test and is listed by its column's
        // comments, "Ref", ahead of the long name "Reference". The vertical line has no text and
        // gets a dash; the label's subscript markup is dropped, leaving "CO2 peak".
        QCOMPARE(pickerTexts(pane), QStringList({"Page", "Title", "X Axis", "Y Axis", "Legend", "Curve: α-phase",
                                                 "Curve: Ref", "Vertical Line: —", "Text: CO2 peak"}));
        QCOMPARE(pane.picker()->currentText(), QString("Page"));

        // The second axis and a 3D plot add their entries in place.
        const auto binding = f->graphBinding(graphOf(f).id);
        // The graph is changed as a copy and written back in one set. The picker is read straight
        // after it, before the turn ends, so it must be refilled at once.
        Graph g = binding.get();
        g.useY2 = true;
        g.plots[1].kind = PlotKind::surface3D;
        binding.set(g);
        // One 3D plot among the two is enough for the Z axis entry. The two new entries stand
        // before "Legend", so the first curve moves from index 5 to index 7, the index read again
        // below after the change of language.
        QCOMPARE(pickerTexts(pane).mid(0, 8), QStringList({"Page", "Title", "X Axis", "Y Axis", "Right Y Axis",
                                                           "Z Axis", "Legend", "Curve: α-phase"}));
        endTurn();
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(pickerTexts(pane).front(), L10n::text("Page", Lang::chinese));
        // Only the word before the colon is translated; the curve's name comes from the project
        // and stays as it is.
        QCOMPARE(pickerTexts(pane)[7], L10n::text("Curve", Lang::chinese) + ": α-phase");
    }

    void plotNames_data() {
        QTest::addColumn<QString>("legendName");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // The rows go down the order of preference: legend name, the Y column's comments, its long
        // name, its short name, and "?" when the column cannot be found. Each row leaves the
        // sources before its own empty. Column 3 is the D that the test appends, and -1 stands for
        // an id that is in no worksheet.
        QTest::newRow("legend name without markup") << "I\\+(2)" << 1 << "I2";
        QTest::newRow("comments") << "" << 2 << "Ref";
        QTest::newRow("long name") << "" << 1 << "Signal";
        QTest::newRow("letter") << "" << 3 << "D";
        QTest::newRow("missing column") << "" << -1 << "?";
    }
    void plotNames() {
        QFETCH(QString, legendName);
        QFETCH(int, column);
        QFETCH(QString, expected);
        Project p = graphProject();
        p.worksheets[0].columns.push_back(numbers("D", ColumnRole::y, {1}));
        // plotOf indexes the sheet's columns, so -1 cannot be passed on: a valid column is used
        // first and its id is then replaced by a random one.
        PlotSpec plot = plotOf(p.worksheets[0], column < 0 ? 1 : std::size_t(column));
        if (column < 0) plot.yColumnID = Uuid::random();
        plot.legendName = legendName.toStdString();
        QCOMPARE(GraphInspector::plotName(p, plot), expected);
    }

    void dataRanges_data() {
        QTest::addColumn<bool>("useY2");
        QTest::addColumn<bool>("x");
        QTest::addColumn<bool>("right");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        // B: x 1, 2, 4 (row 3 has no y), y 10, 20, 40 with offsetY 100; C: x 1…4, y -5…5, on the
        // right axis, offsetX 50 (never applied).
        QTest::newRow("x spans every curve, offsetX ignored") << false << true << false << 1.0 << 4.0;
        // The low end is C's -5 and the high end B's 40 + 100 = 140. C counts here although it is
        // marked for the right axis, because that mark has no effect until the second axis is on.
        QTest::newRow("left without second axis: every curve") << false << false << false << -5.0 << 140.0;
        QTest::newRow("right without second axis: none") << false << false << true << notANumber << notANumber;
        // Only B is left on this axis: 10 + 100 = 110 up to 40 + 100 = 140.
        QTest::newRow("left with second axis") << true << false << false << 110.0 << 140.0;
        QTest::newRow("right with second axis") << true << false << true << -5.0 << 5.0;
    }
    void dataRanges() {
        QFETCH(bool, useY2);
        QFETCH(bool, x);
        QFETCH(bool, right);
        QFETCH(double, lo);
        QFETCH(double, hi);
        Project p = graphProject();
        Graph& g = p.graphs[0];
        g.useY2 = useY2;
        g.plots[0].offsetY = 100;
        g.plots[1].onRightAxis = true;
        // If this offset were applied, C's x values would run from 51 to 54 and the x range would
        // end at 54 instead of 4.
        g.plots[1].offsetX = 50;
        const auto range = GraphInspector::dataRange(p, g, x, right);
        // A NaN bound marks a row that expects no range at all. The test must return here, since
        // the checks below read through the optional.
        if (std::isnan(lo)) {
            QVERIFY(!range);
            return;
        }
        QVERIFY(range);
        QCOMPARE(range->first, lo);
        QCOMPARE(range->second, hi);
    }

    void noDataRangeForOneValueOrNone() {
        Project p = graphProject();
        Graph g = p.graphs[0];
        // Leaves B as the only curve; C would otherwise supply a range of its own and hide the
        // cases below. The graph is a copy, but its plot finds the column by id in p, so the new
        // values set there take effect.
        g.plots.resize(1);
        p.worksheets[0].columns[1].values = Cells(std::vector<std::optional<double>>{7, 7, notANumber, 7});
        // The values present are all 7, so the extent has no width and counts as no range. The x
        // range still exists, as the rows with a y value have x 1, 2 and 4.
        QVERIFY(!GraphInspector::dataRange(p, g, false, false));
        QVERIFY(GraphInspector::dataRange(p, g, true, false));
        p.worksheets[0].columns[1].values = Cells(std::vector<std::optional<double>>{notANumber, notANumber, std::nullopt, notANumber});
        QVERIFY(!GraphInspector::dataRange(p, g, false, false));
        // Column A still holds 1 to 4, but no row has a usable y, and x values count only for rows
        // that are drawn.
        QVERIFY(!GraphInspector::dataRange(p, g, true, false));
        g.plots.clear();
        QVERIFY(!GraphInspector::dataRange(p, g, true, false));
    }

    void targetAndPickerFollowEachOther() {
        EditingFixture f(graphProject());
        GraphInspector pane(*f, graphOf(f).id);
        QVERIFY(shownEditor<PageEditor>(pane));
        // A click on the canvas sets the target.
        f->setGraphTarget(target::Plot{graphOf(f).plots[1].id});
        QCOMPARE(pane.picker()->currentText(), QString("Curve: Ref"));
        QVERIFY(shownEditor<PlotEditor>(pane));
        f->setGraphTarget(target::YAxis{});
        QCOMPARE(pane.picker()->currentText(), QString("Y Axis"));
        auto* axis = shownEditor<AxisEditor>(pane);
        QVERIFY(axis);
        QCOMPARE(sectionTitles(*axis).front(), QString("Y Axis"));
        QVERIFY(axis->dataRange());
        // Without a second axis both curves count: -5 comes from C and 40 from B.
        QCOMPARE(axis->dataRange()->first, -5.0);
        QCOMPARE(axis->dataRange()->second, 40.0);
        // The extent follows the data while the editor stays.
        f->updateProject([](Project& p) { p.worksheets[0].columns[1].values = Cells({10, 20, 30, 400}); });
        // The same pointer proves that the editor was refreshed in place and not built again,
        // which would take the focus from a field in use.
        QCOMPARE(shownEditor<AxisEditor>(pane), axis);
        QCOMPARE(axis->dataRange()->second, 400.0);
        // Picking sets the target.
        pick(pane, "Legend");
        QVERIFY(std::holds_alternative<target::Legend>(f->graphTarget()));
        QVERIFY(shownEditor<LegendEditor>(pane));
        pick(pane, "Title");
        QVERIFY(shownEditor<GraphTitleEditor>(pane));
        // A target without an entry: no entry chosen, its editor still shown.
        f->setGraphTarget(target::Y2Axis{});
        // The graph has no second axis, so the picker has no "Right Y Axis" entry to select.
        QCOMPARE(pane.picker()->currentIndex(), -1);
        QVERIFY(shownEditor<AxisEditor>(pane));
        QCOMPARE(sectionTitles(*pane.editor()).front(), QString("Right Y Axis"));
        // The id belongs to no annotation of the graph; the kind of target alone decides which
        // editor is shown.
        f->setGraphTarget(target::Annotation{Uuid::random()});
        QVERIFY(shownEditor<AnnotationEditor>(pane));
    }

    void zAxisStoredAtTheFirstWrite() {
        Project p = graphProject();
        // Without a 3D plot the picker would have no "Z Axis" entry to pick.
        p.graphs[0].plots[0].kind = PlotKind::surface3D;
        EditingFixture f(std::move(p));
        GraphInspector pane(*f, graphOf(f).id);
        pick(pane, "Z Axis");
        auto* axis = shownEditor<AxisEditor>(pane);
        QVERIFY(axis);
        QVERIFY(!axis->dataRange());
        QVERIFY(control<QCheckBox>(*axis, "autoScale")->isChecked());
        // control returns null for a name it cannot find: the Z axis editor has no axis break box.
        QVERIFY(!control<QCheckBox>(*axis, "breakAxis"));
        endTurn();
        // Showing the Z axis must not store anything. The editor works on default settings until
        // the user changes one, so looking at the axis leaves the project clean.
        QVERIFY(!graphOf(f).view3D);
        QVERIFY(!f->isDirty());
        // Turning automatic scaling off is the first edit. It brings up the fields for the ends,
        // filled with 0 and 1, and stores the 3D settings.
        control<QCheckBox>(*axis, "autoScale")->click();
        QCOMPARE(control<QLineEdit>(*axis, "from")->text(), localNumber(0));
        QCOMPARE(control<QLineEdit>(*axis, "to")->text(), localNumber(1));
        QVERIFY(graphOf(f).view3D);
        // Refers into the stored graph, so it may be read only until the next edit; no edit
        // follows in this test.
        const View3D& view = *graphOf(f).view3D;
        // The first write stores a complete View3D, not just the changed flag, so the defaults are
        // checked one by one. The step of 0.2 divides the range 0 to 1 into five intervals.
        QCOMPARE(view.azimuth, -55.0);
        QCOMPARE(view.elevation, 25.0);
        QCOMPARE(view.aspectX, 1.0);
        QCOMPARE(view.aspectY, 1.0);
        QCOMPARE(view.aspectZ, 0.75);
        QVERIFY(view.showWalls && view.showColorBar);
        QVERIFY(!view.zAxis.autoScale);
        QCOMPARE(view.zAxis.step, 0.2);
        QCOMPARE(view.zAxis.minorCount, std::int64_t(1));
        QVERIFY(view.zAxis.ticksInward);
        endTurn();
        // Creating the settings and changing the flag must be undone together, so they count as
        // one step.
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void titleAndLegendSections() {
        EditingFixture f(graphProject());
        GraphInspector pane(*f, graphOf(f).id);
        pick(pane, "Title");
        auto* title = shownEditor<GraphTitleEditor>(pane);
        QCOMPARE(sectionTitles(*title), QStringList({"Title"}));
        control<QCheckBox>(*title, "showTitle")->click();
        // No Return is sent, yet the project is checked next: the title field writes while the
        // user types. The nine keys and the click before them fall into one turn and so make one
        // undo step.
        QTest::keyClicks(control<QLineEdit>(*title, "title"), "Run \\b(3)");
        QVERIFY(graphOf(f).showTitle);
        QCOMPARE(graphOf(f).title, std::string("Run \\b(3)"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));

        f.state.advance(2);
        pick(pane, "Legend");
        auto* legend = shownEditor<LegendEditor>(pane);
        auto* position = control<QComboBox>(*legend, "legendPosition");
        QCOMPARE(entries(position), QStringList({"Automatic", "Top Right", "Top Left", "Bottom Right", "Bottom Left",
                                                 "Custom (dragged)"}));
        // Chooses by the item's data, which holds the enum's number, so the check depends neither
        // on the order of the entries nor on their language.
        chooseTag(position, static_cast<int>(LegendPosition::bottomLeft));
        QCOMPARE(graphOf(f).legend.position, LegendPosition::bottomLeft);
        control<QCheckBox>(*legend, "legendFrame")->click();
        // The expected value is the opposite of the placeholder's, so the test holds whichever
        // default is set, provided that makeGraph starts with the same legend settings.
        QCOMPARE(graphOf(f).legend.showFrame, !Graph::placeholder().legend.showFrame);
        control<QCheckBox>(*legend, "showLegend")->click();
        QCOMPARE(graphOf(f).legend.visible, !Graph::placeholder().legend.visible);
        endTurn();
        // The title edits made the first step; position, frame and visibility, changed within one
        // turn, make the second. The undo below therefore takes back the whole legend turn and
        // leaves the title shown.
        QCOMPARE(f.steps(), std::size_t(2));
        f->undo();
        QCOMPARE(graphOf(f).legend.position, Graph::placeholder().legend.position);
        QVERIFY(graphOf(f).showTitle);
    }

    void missingGraphTakesNoWrites() {
        EditingFixture f(graphProject());
        GraphInspector pane(*f, Uuid::random());
        // The id matches no graph, so only the entries that need no graph contents remain: no
        // curves, annotations, second axis or Z axis.
        QCOMPARE(pickerTexts(pane), QStringList({"Page", "Title", "X Axis", "Y Axis", "Legend"}));
        pick(pane, "Title");
        // The title editor still accepts typing, but the text has nowhere to go: the project must
        // stay clean and gain no undo step.
        QTest::keyClicks(control<QLineEdit>(*pane.editor(), "title"), "x");
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    // The pane as drawn, kept in the test's review folder.
    void picture() {
        EditingFixture f(graphProject());
        GraphInspector pane(*f, graphOf(f).id);
        PaneHost window(pane, QSize(310, 1300));
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Only the saving is checked, not the pixels; the image is there to be looked at.
        QVERIFY(pane.grab().save(lumetrax::testing::reviewPath("lumetrax-graph-inspector.png")));
        f->setGraphTarget(target::Legend{});
        endTurn();
        QVERIFY(pane.grab().save(lumetrax::testing::reviewPath("lumetrax-graph-inspector-legend.png")));
    }
};

LUMETRAX_TEST_MAIN(GraphInspectorTest)

}  // namespace graph_inspector_test

#include "GraphInspectorTest.moc"

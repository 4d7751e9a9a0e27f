// The axis editor on real widgets: showing it writes nothing, fields of an older axis stay absent
// while other controls are edited, the break switch fills its ends from the data range or the
// axis range and keeps typed ends, the break caption, custom tick labels and hidden labels stored
// absent when neutral, the minor-tick stepper's bounds, number fields refusing text that is no
// finite number, the section list, and labels following a change of language.
#include <QCheckBox>
#include <QDir>
#include <QLabel>

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/AxisEditor.hpp"
#include "app/inspectors/RichTextHint.hpp"
#include "app/inspectors/View3DEditor.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/state/EditingFixture.hpp"
#include "core/model/AxisScale.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace axis_editor_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The graph has no worksheet or plot behind it, so a data range reaches the editor only when a
// test passes one in.
Project graphProject(AxisSpec y = AxisSpec::standard()) {
    Project p;
    Graph g = makeGraph("Graph1");
    g.yAxis = std::move(y);
    p.graphs.push_back(g);
    return p;
}

// Reads the axis from the current project at each call, so that checks after an edit do not look
// at an old state.
const AxisSpec& yOf(const EditingFixture& f) {
    return f.project().graphs.front().yAxis;
}

const Uuid& graphOf(const EditingFixture& f) {
    return f.project().graphs.front().id;
}

// A graph of one curve over a worksheet of x 0 … 10, y 120 … 1900 and z 3 … 47; for "z" a 3D
// scatter plot of the three, else a line of y (on the right axis for "y2").
struct RangeScene {
    // The z values are kept as plain numbers beside the worksheet's cells, so that a test can work
    // out their smallest and largest value itself.
    Project project;
    std::vector<double> z;

    // Both flags go to the x, y and right y axes alike, but not to the Z axis, which is stored in
    // the graph's 3D view.
    RangeScene(const QString& axis, bool logScale, bool reversed) {
        std::vector<std::optional<double>> xs, ys, zs;
        for (int i = 0; i <= 20; ++i) {
            const double x = 0.5 * i;
            xs.push_back(x);
            // At x = 0 this gives 120 and at x = 10 it gives 120 + 17.8 · 100 = 1900. All the
            // values are positive, as a logarithmic y axis requires.
            ys.push_back(120 + 17.8 * x * x);
            z.push_back(3 + 2.2 * i);
            zs.push_back(z.back());
        }
        Worksheet sheet(Uuid::random(), "Data", "",
                        {Column(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(xs)),
                         Column(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(ys)),
                         Column(Uuid::random(), "C", "", "", "", ColumnRole::y, Cells(zs))});
        Graph g = makeGraph("Graph1");
        PlotSpec plot = makePlot();
        // The plot refers to the worksheet and its columns by ID, so the links still hold for the
        // copies pushed into the project below. The indices 0, 1 and 2 follow the order A, B, C
        // above.
        plot.worksheetID = sheet.id;
        plot.xColumnID = sheet.columns[0].id;
        plot.yColumnID = sheet.columns[1].id;
        if (axis == "z") {
            plot.kind = PlotKind::scatter3D;
            plot.zColumnID = sheet.columns[2].id;
        }
        // Both settings are made here: the graph has to use its right axis, and the plot has to be
        // assigned to it.
        if (axis == "y2") {
            g.useY2 = true;
            plot.onRightAxis = true;
        }
        g.plots.push_back(plot);
        for (AxisSpec* spec : {&g.xAxis, &g.yAxis, &g.y2Axis}) {
            spec->logScale = logScale;
            spec->reversed = reversed;
        }
        project.worksheets.push_back(sheet);
        project.graphs.push_back(g);
    }
};

// The range the page shows an axis over, read from the hit map of a drawing of the whole page.
std::pair<double, double> shownRange(const Project& project, const QString& axis) {
    const Graph& graph = project.graphs.front();
    // Converts centimetres to points, at 2.54 cm and 72 points to the inch: a width of 12.7 cm
    // becomes 360 points.
    const Size size{graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(size.width), int(size.height));
    cairo_t* cr = cairo_create(surface);
    // Declared outside the block so that it outlives the drawing context, which has to end before
    // the cairo handle it draws through is destroyed.
    HitMap hit;
    {
        CairoContext context(cr);
        hit = PlotRenderer(graph, project).render(context, size);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    // Any name other than "x" and "y" reads the right axis, so "z" must not be passed here.
    const std::optional<PlotRenderer::Mapper>& map = axis == "x" ? hit.xMap : axis == "y" ? hit.yMap : hit.y2Map;
    // Without a map the range is a pair of NaN, which the caller catches by testing both ends for
    // finiteness.
    if (!map) return {NAN, NAN};
    return {map->lo, map->hi};
}

// Any name but "x", "y" and "y2" means the Z axis. Asking for that can change the graph, because
// an absent 3D view is filled in to have something to refer to.
AxisSpec& axisOf(Graph& graph, const QString& axis) {
    if (axis == "x") return graph.xAxis;
    if (axis == "y") return graph.yAxis;
    if (axis == "y2") return graph.y2Axis;
    if (!graph.view3D) graph.view3D = graph.resolvedView3D();
    return graph.view3D->zAxis;
}

// Works on a copy of the graph, since axisOf() may add a 3D view, and returns the axis by value
// because that copy ends here.
AxisSpec axisIn(const Project& project, const QString& axis) {
    Graph graph = project.graphs.front();
    return axisOf(graph, axis);
}

}  // namespace

}  // namespace axis_editor_test
// Qt requires this declaration at global scope, so the namespace is closed before it and reopened
// after it. It lets the enumeration serve as a column type in the test data below.
Q_DECLARE_METATYPE(lumetrax::AxisEditor::Axis)
namespace axis_editor_test {

// Tests check both sides of the editor: what its widgets show and what the project stores. Many of
// the axis fields are optional, and there an absent value and a neutral one count as different
// results.
class AxisEditorTest : public QObject {
    Q_OBJECT

private slots:
    void showingWritesNothingAndOptionalFieldsStayAbsent() {
        EditingFixture f(graphProject());
        // The last two arguments are the data range, here unknown, and whether the axis may have a
        // break.
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
        QCOMPARE(sectionTitles(editor), QStringList({"Y Axis", "Scale", "Ticks and Grid", "Axis Break"}));
        QVERIFY(!control<QCheckBox>(editor, "breakAxis")->isChecked());
        QVERIFY(control<QLineEdit>(editor, "customTicks")->text().isEmpty());
        QCOMPARE(control<QLineEdit>(editor, "customTicks")->placeholderText(), QString("1:Pt/C; 2:Pd/C; 3:Ni"));
        QVERIFY(!control<QCheckBox>(editor, "hideLabels")->isChecked());
        QVERIFY(editor.findChild<RichTextHint*>());
        QTest::keyClicks(control<QLineEdit>(editor, "axisTitle"), "Intensity");
        control<QCheckBox>(editor, "grid")->click();
        QCOMPARE(yOf(f).title, std::string("Intensity"));
        QVERIFY(yOf(f).showGrid);
        // Negating an optional tests for absence, so a stored false or empty text would fail here
        // as well.
        QVERIFY(!yOf(f).breakEnabled && !yOf(f).customTicks && !yOf(f).labelsHidden);
        endTurn();
        // The seven-or-more separate signals of typing a title and ticking the grid belong to one
        // turn, hence one undo step.
        QCOMPARE(f.steps(), std::size_t(1));
    }

    // The break is placed at 40 % and 60 % of the range. An axis from 0 to 10 gives 4 and 6.
    void breakSwitch_data() {
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        // The data range takes precedence over the axis: its maximum of 1 would have led to 0.4
        // and 0.6.
        QTest::newRow("data range 0…100") << true << 1.0 << 40.0 << 60.0;
        // A maximum below 1 is raised to 1 for this purpose. Taken as it stands, 0.5 would give
        // 0.2 and 0.3.
        QTest::newRow("axis 0…0.5 counts as 0…1") << false << 0.5 << 0.4 << 0.6;
        QTest::newRow("axis 0…10") << false << 10.0 << 4.0 << 6.0;
    }
    void breakSwitch() {
        QFETCH(bool, withRange);
        QFETCH(double, max);
        QFETCH(double, from);
        QFETCH(double, to);
        AxisSpec y;
        y.max = max;
        EditingFixture f(graphProject(y));
        std::optional<AxisEditor::Range> range;
        if (withRange) range = AxisEditor::Range{0, 100};
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", range, true);
        // The end fields exist only while the break is on, so they cannot be looked up before the
        // click.
        QVERIFY(!control<QLineEdit>(editor, "breakFrom"));
        control<QCheckBox>(editor, "breakAxis")->click();
        QCOMPARE(yOf(f).breakEnabled, std::optional<bool>(true));
        // The ends come out of floating-point arithmetic, so they are compared with a small
        // tolerance.
        QVERIFY(std::abs(*yOf(f).breakFrom - from) < 1e-12);
        QVERIFY(std::abs(*yOf(f).breakTo - to) < 1e-12);
        QCOMPARE(control<NumberField>(editor, "breakFrom")->value(), *yOf(f).breakFrom);
    }

    // Switching on fills the ends with 40 and 60, and 12.5 is then typed over the first.
    void breakOffKeepsTypedEnds() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", AxisEditor::Range{0, 100}, true);
        control<QCheckBox>(editor, "breakAxis")->click();
        typeInto(control<QLineEdit>(editor, "breakFrom"), localNumber(12.5));
        QCOMPARE(yOf(f).breakFrom, std::optional<double>(12.5));
        control<QCheckBox>(editor, "breakAxis")->click();
        QCOMPARE(yOf(f).breakEnabled, std::optional<bool>(false));  // false, not absent
        control<QCheckBox>(editor, "breakAxis")->click();
        // Switching on again fills in only what is absent. A fresh fill would have put 40 back in
        // place of the typed 12.5.
        QCOMPARE(yOf(f).breakFrom, std::optional<double>(12.5));
        QCOMPARE(yOf(f).breakTo, std::optional<double>(60));
    }

    // A logarithm needs positive values, so a break from 0 brings the warning. Changing the start
    // to 10 makes both ends positive, and the caption returns to the usual explanation at once.
    void breakCaption() {
        AxisSpec y;
        y.breakEnabled = true;
        y.logScale = true;
        y.breakFrom = 0;
        y.breakTo = 100;
        EditingFixture f(graphProject(y));
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        QCOMPARE(control<QLabel>(editor, "breakCaption")->text(),
                 QString("On a log scale, both break values must be positive."));
        typeInto(control<QLineEdit>(editor, "breakFrom"), localNumber(10));
        QCOMPARE(control<QLabel>(editor, "breakCaption")->text(),
                 QString("The range between From and To is skipped and marked with // on the axis."));
    }

    void noBreakSectionWhenNotAllowed() {
        AxisSpec y;
        // The break is on in the stored axis, yet the section stays away: the editor's last
        // argument decides, not the data.
        y.breakEnabled = true;
        EditingFixture f(graphProject(y));
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, false);
        QVERIFY(!sectionTitles(editor).contains("Axis Break"));
        QVERIFY(!control<QCheckBox>(editor, "breakAxis"));
    }

    void customTicksAndHiddenLabels() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        auto* ticks = control<QLineEdit>(editor, "customTicks");
        QTest::keyClicks(ticks, "1:a");
        QCOMPARE(yOf(f).customTicks, std::optional<std::string>("1:a"));
        ticks->selectAll();
        QTest::keyClick(ticks, Qt::Key_Delete);
        // An emptied field is stored as absent, not as empty text.
        QVERIFY(!yOf(f).customTicks);
        QTest::keyClicks(ticks, "  ");
        // Blanks are not trimmed, so two spaces count as a text of their own.
        QCOMPARE(yOf(f).customTicks, std::optional<std::string>("  "));
        auto* hide = control<QCheckBox>(editor, "hideLabels");
        hide->click();
        QCOMPARE(yOf(f).labelsHidden, std::optional<bool>(true));
        hide->click();
        // Unticking removes the value altogether, unlike the break switch, which stores false.
        QVERIFY(!yOf(f).labelsHidden);
    }

    // Switching automatic scaling off keeps the axis where it was drawn: the range shown until
    // then becomes From and To in the same undo step, and the page draws the same range after.
    // Switching it on again keeps that range stored. The same for the Z axis of a 3D graph, in
    // the axis editor and as "Automatic Z range" in the 3D view editor.
    void switchingAutoScaleOffKeepsTheDrawnRange_data() {
        QTest::addColumn<QString>("axis");
        QTest::addColumn<AxisEditor::Axis>("which");
        QTest::addColumn<bool>("logScale");
        QTest::addColumn<bool>("reversed");
        QTest::addColumn<bool>("viewEditor");  // the 3D view editor's "Automatic Z range"
        QTest::newRow("x") << "x" << AxisEditor::Axis::x << false << false << false;
        QTest::newRow("y") << "y" << AxisEditor::Axis::y << false << false << false;
        QTest::newRow("y reversed") << "y" << AxisEditor::Axis::y << false << true << false;
        QTest::newRow("y logarithmic") << "y" << AxisEditor::Axis::y << true << false << false;
        QTest::newRow("right y") << "y2" << AxisEditor::Axis::y2 << false << false << false;
        QTest::newRow("z in the axis editor") << "z" << AxisEditor::Axis::z << false << false << false;
        QTest::newRow("z in the 3D view editor") << "z" << AxisEditor::Axis::z << false << false << true;
    }
    void switchingAutoScaleOffKeepsTheDrawnRange() {
        QFETCH(QString, axis);
        QFETCH(AxisEditor::Axis, which);
        QFETCH(bool, logScale);
        QFETCH(bool, reversed);
        QFETCH(bool, viewEditor);
        RangeScene scene(axis, logScale, reversed);
        EditingFixture f(scene.project);
        const AxisSpec stored = axisIn(f.project(), axis);
        // The stored range of 0 to 1 is a mere default while scaling is automatic. Checking it
        // first makes sure that the range found later was written by the switch.
        QVERIFY(stored.autoScale);
        QCOMPARE(stored.min, 0.0);
        QCOMPARE(stored.max, 1.0);

        std::pair<double, double> before;
        if (axis == "z") {
            // What a 3D page's Z axis is drawn over: the nice range around the data, worked out
            // here from the data themselves.
            const auto [lo, hi] = std::minmax_element(scene.z.begin(), scene.z.end());
            // The hit map is read only for the flat axes, so the expected Z range is resolved
            // directly from the stored axis and the data's ends.
            const ResolvedAxis resolved = AxisScale::resolve(stored, *lo, *hi, *lo, 0);
            before = {resolved.lo, resolved.hi};
            // Guards the expected value itself: it must enclose the data from 3 to 47 and be less
            // than 88 wide, twice their span.
            QVERIFY(before.first <= *lo && before.second >= *hi && before.second - before.first < 2 * (*hi - *lo));
        } else {
            before = shownRange(f.project(), axis);
            QVERIFY(std::isfinite(before.first) && std::isfinite(before.second));
        }
        // If the drawn range equalled the stored one, the test would pass even if switching off
        // wrote nothing.
        QVERIFY2(before != std::pair(0.0, 1.0), "the data must lie elsewhere than the stored range");

        std::unique_ptr<QWidget> editor;
        if (viewEditor)
            editor = std::make_unique<View3DEditor>(*f, graphOf(f));
        else
            editor = std::make_unique<AxisEditor>(*f, graphOf(f), which, "Axis", std::nullopt, which != AxisEditor::Axis::z);
        endTurn();
        // Both editors go through the same checks, and only the names of their controls differ.
        const char* toggle = viewEditor ? "autoZ" : "autoScale";
        QVERIFY(control<QCheckBox>(*editor, toggle)->isChecked());
        control<QCheckBox>(*editor, toggle)->click();

        const AxisSpec fixed = axisIn(f.project(), axis);
        QVERIFY(!fixed.autoScale);
        // The lower end of the drawn range becomes the minimum on a reversed axis too, as the
        // direction is kept in its own flag.
        QCOMPARE(fixed.min, before.first);
        QCOMPARE(fixed.max, before.second);
        QCOMPARE(control<QLineEdit>(*editor, viewEditor ? "zFrom" : "from")->text(), localNumber(before.first));
        QCOMPARE(control<QLineEdit>(*editor, viewEditor ? "zTo" : "to")->text(), localNumber(before.second));
        // Redrawing with the fixed range must give the same ends, so no further rounding outward
        // may take place once scaling is manual.
        if (axis != "z") QCOMPARE(shownRange(f.project(), axis), before);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));

        // Undone in one step: automatic again, the stored range as it was.
        f->undo();
        QCOMPARE(axisIn(f.project(), axis).autoScale, true);
        QCOMPARE(axisIn(f.project(), axis).min, 0.0);
        QCOMPARE(axisIn(f.project(), axis).max, 1.0);
        // Brings the fixed range back, so that the last click below starts from manual scaling.
        f->redo();
        endTurn();

        // Switched on again, the fixed range stays stored for the next time.
        control<QCheckBox>(*editor, toggle)->click();
        const AxisSpec again = axisIn(f.project(), axis);
        QVERIFY(again.autoScale);
        QCOMPARE(again.min, before.first);
        QCOMPARE(again.max, before.second);
    }

    void scaleControls() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        // The range fields are missing while scaling is automatic, and appear once it is switched
        // off.
        QVERIFY(!control<QLineEdit>(editor, "from"));
        control<QCheckBox>(editor, "autoScale")->click();
        QVERIFY(!yOf(f).autoScale);
        typeInto(control<QLineEdit>(editor, "to"), localNumber(2.5));
        QCOMPARE(yOf(f).max, 2.5);
        // Text that is no finite number leaves the value, and the field shows it again.
        for (const char* junk : {"inf", "nan", "-inf", "abc", ""}) {
            typeInto(control<QLineEdit>(editor, "to"), QString::fromUtf8(junk));
            QCOMPARE(yOf(f).max, 2.5);
            QCOMPARE(control<QLineEdit>(editor, "to")->text(), localNumber(2.5));
        }
        // The step field likewise depends on its automatic switch being off.
        control<QCheckBox>(editor, "autoStep")->click();
        typeInto(control<QLineEdit>(editor, "majorStep"), localNumber(0.5));
        QCOMPARE(yOf(f).step, 0.5);
        // Tag 0 stands for outward ticks although "Out" is listed second, so tags must not be
        // taken for list positions.
        chooseTag(control<QComboBox>(editor, "tickDirection"), 0);
        QVERIFY(!yOf(f).ticksInward);
        QCOMPARE(entries(control<QComboBox>(editor, "tickDirection")), QStringList({"In", "Out"}));
        control<QCheckBox>(editor, "reverse")->click();
        control<QCheckBox>(editor, "logScale")->click();
        QVERIFY(yOf(f).reversed && yOf(f).logScale);
    }

    // The range fields write their ends as they read them back: the user's decimal sign and no
    // group separator, whatever the size of the number.
    void rangeFieldsShowOneForm_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("fromText");
        QTest::addColumn<QString>("toText");
        QTest::newRow("fractions") << 845.6302987 << 1207.861971 << "845.6302987" << "1207.861971";
        QTest::newRow("whole thousands") << 0.0 << 4000.0 << "0" << "4000";
        QTest::newRow("negative millions") << -2500000.0 << -1250.5 << "-2500000" << "-1250.5";
    }
    void rangeFieldsShowOneForm() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, fromText);
        QFETCH(QString, toText);
        AxisSpec y = AxisSpec::standard();
        // With automatic scaling there would be no range fields to read.
        y.autoScale = false;
        y.min = from;
        y.max = to;
        EditingFixture f(graphProject(y));
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        // The expected texts are written with a point and adapted to the decimal sign of the
        // current locale, so the test does not depend on the machine's settings.
        const QChar point = QLocale().decimalPoint().at(0);
        QLineEdit* fromField = control<QLineEdit>(editor, "from");
        QLineEdit* toField = control<QLineEdit>(editor, "to");
        QCOMPARE(fromField->text(), fromText.replace('.', point));
        QCOMPARE(toField->text(), toText.replace('.', point));
        // Committing the shown text unchanged keeps the stored value exactly.
        typeInto(toField, toField->text());
        QCOMPARE(yOf(f).max, to);
    }

    // The count starts at 1 and one click down reaches 0, where the button is disabled. Nine
    // clicks up then reach 9, and the remaining passes of the loop find the button disabled and do
    // nothing.
    void minorTicksStayWithinRange() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        QCOMPARE(control<Stepper>(editor, "minorTicks")->label()->text(), QString("Minor Ticks: 1"));
        clickStep(control<Stepper>(editor, "minorTicks"), false);
        QCOMPARE(yOf(f).minorCount, std::int64_t(0));
        QVERIFY(!control<Stepper>(editor, "minorTicks")->downButton()->isEnabled());
        for (int i = 0; i < 12; ++i)
            if (control<Stepper>(editor, "minorTicks")->upButton()->isEnabled())
                clickStep(control<Stepper>(editor, "minorTicks"), true);
        QCOMPARE(yOf(f).minorCount, std::int64_t(9));
        QCOMPARE(control<Stepper>(editor, "minorTicks")->label()->text(), QString("Minor Ticks: 9"));
    }

    void zAxisOfA3DGraph() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::z, "Z Axis", std::nullopt, false);
        QTest::keyClicks(control<QLineEdit>(editor, "axisTitle"), "Z");
        // The Z axis is read through the resolved 3D view, which also gives an axis where the
        // graph stores no view of its own.
        QCOMPARE(f.project().graphs.front().resolvedView3D().zAxis.title, std::string("Z"));
        // The title must not end up on the y axis of the same graph.
        QCOMPARE(yOf(f).title, std::string());
    }

    void labelsFollowTheLanguage() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(sectionTitles(editor)[1], L10n::text("Scale", Lang::japanese));
        // The header comes from the caller as finished text, so only the editor's own titles are
        // translated.
        QCOMPARE(sectionTitles(editor)[0], QString("Y Axis"));  // the caller's header as given
        QCOMPARE(editor.findChild<RichTextHint*>()->text(), L10n::text(RichTextHint::key(), Lang::japanese));
        QVERIFY(!f->isDirty());
    }

    // The pane as drawn, kept in the test's review folder.
    void picture() {
        // Chosen to show as many controls as possible: manual scaling brings the range fields, and
        // a logarithmic break from 0 brings the warning caption.
        AxisSpec y;
        y.autoScale = false;
        y.breakEnabled = true;
        y.logScale = true;
        y.breakFrom = 0;
        y.breakTo = 100;
        EditingFixture f(graphProject(y));
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        PaneHost window(editor, QSize(340, 720));
        // The window has to be on screen before it is grabbed, so that the layout is settled.
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.grab().save(lumetrax::testing::reviewPath("lumetrax-axis-editor.png")));
    }
};

LUMETRAX_TEST_MAIN(AxisEditorTest)

}  // namespace axis_editor_test

#include "AxisEditorTest.moc"

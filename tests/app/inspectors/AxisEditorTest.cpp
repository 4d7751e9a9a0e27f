// The axis editor on real widgets: showing it writes nothing, fields of an older axis stay absent
// while other controls are edited, the break switch fills its ends from the data range or the
// axis range and keeps typed ends, the break caption, custom tick labels and hidden labels stored
// absent when neutral, the minor-tick stepper's bounds, number fields refusing text that is no
// finite number, the section list, and labels following a change of language.
#include <QCheckBox>
#include <QDir>
#include <QLabel>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/AxisEditor.hpp"
#include "app/inspectors/RichTextHint.hpp"
#include "app/state/EditingFixture.hpp"

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

Project graphProject(AxisSpec y = AxisSpec::standard()) {
    Project p;
    Graph g = makeGraph("Graph1");
    g.yAxis = std::move(y);
    p.graphs.push_back(g);
    return p;
}

const AxisSpec& yOf(const EditingFixture& f) {
    return f.project().graphs.front().yAxis;
}

const Uuid& graphOf(const EditingFixture& f) {
    return f.project().graphs.front().id;
}

}  // namespace

class AxisEditorTest : public QObject {
    Q_OBJECT

private slots:
    void showingWritesNothingAndOptionalFieldsStayAbsent() {
        EditingFixture f(graphProject());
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
        QVERIFY(!yOf(f).breakEnabled && !yOf(f).customTicks && !yOf(f).labelsHidden);
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    void breakSwitch_data() {
        QTest::addColumn<bool>("withRange");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("data range 0…100") << true << 1.0 << 40.0 << 60.0;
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
        QVERIFY(!control<QLineEdit>(editor, "breakFrom"));
        control<QCheckBox>(editor, "breakAxis")->click();
        QCOMPARE(yOf(f).breakEnabled, std::optional<bool>(true));
        QVERIFY(std::abs(*yOf(f).breakFrom - from) < 1e-12);
        QVERIFY(std::abs(*yOf(f).breakTo - to) < 1e-12);
        QCOMPARE(control<NumberField>(editor, "breakFrom")->value(), *yOf(f).breakFrom);
    }

    void breakOffKeepsTypedEnds() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", AxisEditor::Range{0, 100}, true);
        control<QCheckBox>(editor, "breakAxis")->click();
        typeInto(control<QLineEdit>(editor, "breakFrom"), localNumber(12.5));
        QCOMPARE(yOf(f).breakFrom, std::optional<double>(12.5));
        control<QCheckBox>(editor, "breakAxis")->click();
        QCOMPARE(yOf(f).breakEnabled, std::optional<bool>(false));  // false, not absent
        control<QCheckBox>(editor, "breakAxis")->click();
        QCOMPARE(yOf(f).breakFrom, std::optional<double>(12.5));
        QCOMPARE(yOf(f).breakTo, std::optional<double>(60));
    }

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
        QVERIFY(!yOf(f).customTicks);
        QTest::keyClicks(ticks, "  ");
        QCOMPARE(yOf(f).customTicks, std::optional<std::string>("  "));
        auto* hide = control<QCheckBox>(editor, "hideLabels");
        hide->click();
        QCOMPARE(yOf(f).labelsHidden, std::optional<bool>(true));
        hide->click();
        QVERIFY(!yOf(f).labelsHidden);
    }

    void scaleControls() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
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
        control<QCheckBox>(editor, "autoStep")->click();
        typeInto(control<QLineEdit>(editor, "majorStep"), localNumber(0.5));
        QCOMPARE(yOf(f).step, 0.5);
        chooseTag(control<QComboBox>(editor, "tickDirection"), 0);
        QVERIFY(!yOf(f).ticksInward);
        QCOMPARE(entries(control<QComboBox>(editor, "tickDirection")), QStringList({"In", "Out"}));
        control<QCheckBox>(editor, "reverse")->click();
        control<QCheckBox>(editor, "logScale")->click();
        QVERIFY(yOf(f).reversed && yOf(f).logScale);
    }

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
        QCOMPARE(f.project().graphs.front().resolvedView3D().zAxis.title, std::string("Z"));
        QCOMPARE(yOf(f).title, std::string());
    }

    void labelsFollowTheLanguage() {
        EditingFixture f(graphProject());
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        f->setLanguage(AppLanguage::ja);
        QCOMPARE(sectionTitles(editor)[1], L10n::text("Scale", Lang::japanese));
        QCOMPARE(sectionTitles(editor)[0], QString("Y Axis"));  // the caller's header as given
        QCOMPARE(editor.findChild<RichTextHint*>()->text(), L10n::text(RichTextHint::key(), Lang::japanese));
        QVERIFY(!f->isDirty());
    }

    // The pane as drawn, written to the temporary folder for review.
    void picture() {
        AxisSpec y;
        y.autoScale = false;
        y.breakEnabled = true;
        y.logScale = true;
        y.breakFrom = 0;
        y.breakTo = 100;
        EditingFixture f(graphProject(y));
        AxisEditor editor(*f, graphOf(f), AxisEditor::Axis::y, "Y Axis", std::nullopt, true);
        editor.resize(340, 720);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QVERIFY(editor.grab().save(QDir::temp().filePath("lumetrax-axis-editor.png")));
    }
};

QTEST_MAIN(AxisEditorTest)
#include "AxisEditorTest.moc"

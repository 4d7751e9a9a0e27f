// The worksheet inspector on real widgets over a real state: showing it writes nothing, the name
// is written at every keystroke as one undo step with the field keeping its focus and cursor,
// column rows are refilled in place and write long name, units, role and the formula's Auto
// switch, the add and delete buttons, the formula line and its removal, the File Header section,
// the inspector column choosing the pane, and labels following a change of language.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/ColumnRow.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/inspectors/WorksheetInspector.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace worksheet_inspector_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The sheet has two columns and no rows. Long name and units are both filled, so a test can tell a
// refilled field from an empty one. Notes are empty unless a test passes some, and the File Header
// section depends on that.
Project sheetProject(std::string notes = "") {
    Project p;
    Worksheet sheet(Uuid::random(), "Data", std::move(notes), {});
    sheet.appendColumn(ColumnRole::x, "Time", "s", Cells{});
    sheet.appendColumn(ColumnRole::y, "Signal", "mV", Cells{});
    p.worksheets.push_back(sheet);
    return p;
}

// Reads the project afresh at each call, so a test sees the state after its last write. It needs a
// project with at least one worksheet, since front() on an empty list is undefined.
const Worksheet& sheetOf(const EditingFixture& f) {
    return f.project().worksheets.front();
}

}  // namespace

// Each slot builds its own fixture and then its pane, so no state passes between tests. The
// fixture is declared first and so outlives the pane that refers to it.
class WorksheetInspectorTest : public QObject {
    Q_OBJECT

private slots:
    void showingWritesNothing() {
        EditingFixture f(sheetProject("Instrument: X\nDate: today"));
        // A column is selected before the pane is built, so filling a highlighted row is also
        // covered by the checks that nothing was written.
        f->setSelectedColumnIDs({sheetOf(f).columns[1].id});
        WorksheetInspector pane(*f, sheetOf(f).id);
        PaneHost window(pane);
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
        QCOMPARE(control<QLineEdit>(pane, "name")->text(), QString("Data"));
        QCOMPARE(pane.rows().size(), std::size_t(2));
    }

    void typedNameIsOneUndoStepAndKeepsTheCursor() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, sheetOf(f).id);
        PaneHost window(pane);
        // hasFocus() is true only in an active window, so the later focus check would fail if the
        // test did not wait for activation here.
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        auto* name = control<QLineEdit>(pane, "name");
        name->setFocus();
        // Moves the cursor to the end without selecting, so the typed letters are appended to
        // "Data" and do not replace it.
        name->end(false);
        QTest::keyClicks(name, "ab");
        QCOMPARE(sheetOf(f).name, std::string("Dataab"));
        // The cursor stays where typing left it through each refresh: a key typed after moving
        // back one place lands between the two letters.
        QTest::keyClick(name, Qt::Key_Left);
        QTest::keyClicks(name, "X");
        QCOMPARE(sheetOf(f).name, std::string("DataaXb"));
        // After "Dataab" the cursor is at 6, Left takes it to 5, and X goes in there and leaves it
        // at 6. A refresh that set the text again without restoring the cursor would leave it at
        // the end, 7.
        QCOMPARE(name->cursorPosition(), 6);
        QVERIFY(name->hasFocus());
        // The look-up by object name must give the same pointer, which shows that the field was
        // not rebuilt between keystrokes.
        QCOMPARE(control<QLineEdit>(pane, "name"), name);
        endTurn();
        // Three typed letters made three writes, yet they count as one step. The single undo below
        // therefore goes straight from "DataaXb" to "Data", and the field has to follow it.
        QCOMPARE(f.steps(), std::size_t(1));
        QVERIFY(f->isDirty());
        f->undo();
        QCOMPARE(sheetOf(f).name, std::string("Data"));
        QCOMPARE(name->text(), QString("Data"));
    }

    void rowsWriteTheirColumnInPlace() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, sheetOf(f).id);
        // The same row pointer is used through all the writes below. If the pane rebuilt its rows
        // on a write, the later look-ups would go through a deleted widget.
        ColumnRow* row = pane.rows()[1];
        QCOMPARE(row->findChild<QLabel*>("shortName")->text(), QString("B"));
        QCOMPARE(row->findChild<QLineEdit*>("longName")->text(), QString("Signal"));
        // No focus or cursor is set here: the key goes directly to the field, whose cursor stands
        // at the end of its text, so "Signal" becomes "Signal2".
        QTest::keyClicks(row->findChild<QLineEdit*>("longName"), "2");
        QCOMPARE(sheetOf(f).columns[1].longName, std::string("Signal2"));
        QTest::keyClicks(row->findChild<QLineEdit*>("units"), "/s");
        QCOMPARE(sheetOf(f).columns[1].units, std::string("mV/s"));
        QCOMPARE(entries(row->findChild<QComboBox*>("role")),
                 QStringList({"X", "Y", "Y Error", "Label", "Disregard", "X Error"}));
        // The entry is picked by the role's own value and not by its place in the list, so this
        // check does not depend on the order compared above.
        chooseTag(row->findChild<QComboBox*>("role"), static_cast<int>(ColumnRole::yError));
        QCOMPARE(sheetOf(f).columns[1].role, ColumnRole::yError);
        // Refilled, not rebuilt.
        QCOMPARE(pane.rows()[1], row);
        endTurn();
        // Every write of the row carries the column's key: one step.
        QCOMPARE(f.steps(), std::size_t(1));
    }

    // Nothing is selected at first, so the delete button starts disabled, while adding a column
    // needs no selection.
    void addAndDeleteColumns() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, sheetOf(f).id);
        auto* remove = control<QPushButton>(pane, "deleteColumns");
        QVERIFY(!remove->isEnabled());
        QTest::mouseClick(control<QPushButton>(pane, "addColumn"), Qt::LeftButton);
        QCOMPARE(sheetOf(f).columns.size(), std::size_t(3));
        // This reference points into the sheet's column list, so it is used only until the next
        // change to the sheet.
        const Column& c = sheetOf(f).columns[2];
        QCOMPARE(c.shortName, std::string("C"));
        QCOMPARE(c.role, ColumnRole::y);
        QVERIFY(c.longName.empty() && c.units.empty());
        QCOMPARE(pane.rows().size(), std::size_t(3));

        f->setSelectedColumnIDs({sheetOf(f).columns[0].id});
        // The button is looked up again after the sheet and the selection have changed, so the
        // test does not rely on the pane keeping the earlier widget.
        remove = control<QPushButton>(pane, "deleteColumns");
        QVERIFY(remove->isEnabled());
        // A selected column is marked by the palette role of its short name. Row 1 is checked as
        // well, so highlighting both rows would fail.
        QCOMPARE(pane.rows()[0]->findChild<QLabel*>("shortName")->foregroundRole(), QPalette::Highlight);
        QCOMPARE(pane.rows()[1]->findChild<QLabel*>("shortName")->foregroundRole(), QPalette::WindowText);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(sheetOf(f).columns.size(), std::size_t(2));
        QCOMPARE(pane.rows().size(), std::size_t(2));
        // The deleted column was the only one selected. The button must go back to disabled,
        // although two columns remain.
        QVERIFY(!control<QPushButton>(pane, "deleteColumns")->isEnabled());
    }

    void formulaLine() {
        Project p = sheetProject();
        // Formula and value are put into the project before the fixture takes it, so they are
        // starting state and not edits, and the check for a clean state below holds.
        p.worksheets[0].columns[1].formula = "A*2";
        p.worksheets[0].setValue(7, 0, 1);
        EditingFixture f(std::move(p));
        WorksheetInspector pane(*f, sheetOf(f).id);
        ColumnRow* plain = pane.rows()[0];
        ColumnRow* withFormula = pane.rows()[1];
        // The pane is never shown in this test, so isVisible() would be false for both labels.
        // isVisibleTo() tells whether the label would appear once its row does.
        QVERIFY(!plain->findChild<QLabel*>("formula")->isVisibleTo(plain));
        QVERIFY(withFormula->findChild<QLabel*>("formula")->isVisibleTo(withFormula));
        QCOMPARE(withFormula->findChild<QLabel*>("formula")->text(), QString("ƒ = A*2"));
        auto* autoBox = withFormula->findChild<QCheckBox*>("formulaAuto");
        QVERIFY(autoBox->isChecked());  // absent reads as on
        QVERIFY(!f->isDirty());
        // The stored switch has three states: absent, off and on. The first click writes false and
        // the second an explicit true; it does not go back to absent.
        autoBox->click();
        QCOMPARE(sheetOf(f).columns[1].formulaAuto, std::optional<bool>(false));
        autoBox->click();
        QCOMPARE(sheetOf(f).columns[1].formulaAuto, std::optional<bool>(true));
        QTest::mouseClick(withFormula->findChild<QToolButton*>("clearFormula"), Qt::LeftButton);
        QVERIFY(!sheetOf(f).columns[1].formula);
        // Only the formula is removed. The 7 stored in row 0 of column 1 before the pane was
        // opened is still there, so clearing the formula neither empties nor recalculates the
        // cells.
        QCOMPARE(sheetOf(f).value(0, 1), std::optional<double>(7));
        QVERIFY(!withFormula->findChild<QLabel*>("formula")->isVisibleTo(withFormula));
    }

    void fileHeaderOnlyWithNotes() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, sheetOf(f).id);
        QVERIFY(!sectionTitles(pane).contains("File Header"));
        QVERIFY(!sectionTitles(pane).contains("Recalculate"));
        // The write goes through the state's binding while the pane is open, so the section has to
        // appear by a refresh. The lambda changes a copy of the current sheet, which leaves
        // everything but the notes as it was.
        f->worksheetBinding(sheetOf(f).id).set([&] {
            Worksheet w = sheetOf(f);
            w.notes = "Instrument: X";
            return w;
        }());
        QVERIFY(sectionTitles(pane).contains("File Header"));
        QCOMPARE(control<QLabel>(pane, "notes")->text(), QString("Instrument: X"));
        // The exact list also fixes the order of the sections: the header comes after the columns.
        QCOMPARE(sectionTitles(pane), QStringList({"Worksheet", "Columns", "File Header"}));
    }

    // A stored smoothing of column B into this worksheet: its entry, the Auto switch and the
    // trash button, which stops tracking and leaves the columns.
    void recalculateSection() {
        Project p = sheetProject();
        // This refers into p and supplies the ids below. It must not be used once p has been moved
        // into the fixture.
        const Worksheet& sheet = p.worksheets[0];
        const Uuid opID = Uuid::random();
        // The list of operations is optional and absent in a new project, so it has to be created
        // before anything can be added.
        p.operations.emplace();
        // The source is the sheet with A as x and B as y. The result goes to the same sheet, with
        // B as its output column, and the last argument turns Auto on.
        p.operations->push_back(AnalysisOperation(opID, AnalysisOp::smooth,
                                                  AnalysisSource(sheet.id, sheet.columns[0].id, sheet.columns[1].id),
                                                  AnalysisParameters{}, sheet.id, {sheet.columns[1].id}, true));
        EditingFixture f(std::move(p));
        WorksheetInspector pane(*f, sheetOf(f).id);
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(sectionTitles(pane), QStringList({"Worksheet", "Columns", "Recalculate"}));
        auto* autoBox = control<QCheckBox>(pane, "operationAuto");
        QVERIFY(autoBox->isChecked());
        autoBox->click();
        QCOMPARE(f.project().operations->front().isAuto, false);
        // The box is looked up again, so the check is on the control that the pane shows after the
        // write.
        QVERIFY(!control<QCheckBox>(pane, "operationAuto")->isChecked());
        QCOMPARE(control<QToolButton>(pane, "removeOperation")->toolTip(),
                 QString("Stop tracking this operation (results stay)"));
        QTest::mouseClick(control<QToolButton>(pane, "removeOperation"), Qt::LeftButton);
        // Removing the last operation leaves the optional itself empty, not an empty list inside
        // it.
        QVERIFY(!f.project().operations);
        QCOMPARE(sheetOf(f).columns.size(), std::size_t(2));
        QCOMPARE(sectionTitles(pane), QStringList({"Worksheet", "Columns"}));
    }

    // The pane is given an id that no worksheet has. It must show no rows, and a key typed into
    // the name field must not reach the one sheet that does exist.
    void missingWorksheetTakesNoWrites() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, Uuid::random());
        QCOMPARE(pane.rows().size(), std::size_t(0));
        QTest::keyClicks(control<QLineEdit>(pane, "name"), "x");
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    void labelsFollowTheLanguage() {
        EditingFixture f(sheetProject());
        WorksheetInspector pane(*f, sheetOf(f).id);
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(sectionTitles(pane).front(), L10n::text("Worksheet", Lang::chinese));
        // Guards the check above: if the Chinese text were the same as the English, the title
        // would match even when the pane had not been relabelled.
        QVERIFY(L10n::text("Worksheet", Lang::chinese) != "Worksheet");
        QCOMPARE(control<QPushButton>(pane, "addColumn")->text(), L10n::text("Add Column", Lang::chinese));
        QVERIFY(!f->isDirty());
    }

    void inspectorViewShowsTheWorksheet() {
        EditingFixture f(sheetProject());
        InspectorView view(*f);
        // The view is built with nothing selected and gets its pane only through this change of
        // selection, so the switch is tested and not just the first display.
        f->setSelection(sidebar::Worksheet{sheetOf(f).id});
        QVERIFY(view.editor());
        auto* pane = view.editor()->findChild<WorksheetInspector*>();
        QVERIFY(pane);
        QCOMPARE(pane->worksheetID(), sheetOf(f).id);
        endTurn();
        QVERIFY(!f->isDirty());
        // Clearing the selection takes the editor away, so the pane pointer found above must not
        // be used after this.
        f->setSelection(std::nullopt);
        QVERIFY(!view.editor());
    }

    // The pane as drawn, kept in the test's review folder.
    void picture() {
        // Three lines of notes, a formula and a selected column put the File Header section, the
        // formula line and the highlight into one picture.
        Project p = sheetProject("Instrument: UV-2600\nScan speed: medium\nSlit: 2 nm");
        p.worksheets[0].columns[1].formula = "A^2";
        EditingFixture f(std::move(p));
        f->setSelectedColumnIDs({sheetOf(f).columns[1].id});
        WorksheetInspector pane(*f, sheetOf(f).id);
        PaneHost window(pane, QSize(320, 640));
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // Only the saving is checked, since save() returns false on failure. No pixels are
        // compared, so the look has to be judged by eye.
        QVERIFY(pane.grab().save(lumetrax::testing::reviewPath("lumetrax-worksheet-inspector.png")));
    }
};

LUMETRAX_TEST_MAIN(WorksheetInspectorTest)

}  // namespace worksheet_inspector_test

#include "WorksheetInspectorTest.moc"

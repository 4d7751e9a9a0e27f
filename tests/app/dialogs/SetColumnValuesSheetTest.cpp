// The set column values sheet as the user meets it: chosen from the Columns menu, presented by the
// main window, filled by hand or from the chemistry presets. The preset columns seeded once, what
// a preset writes, "OK" disabled for a blank formula, a bad formula kept on screen with the
// core's message and no edit, a good one appending or replacing the column and closing.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "app/dialogs/analysis/SetColumnValuesView.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "core/model/FormulaPreset.hpp"
#include "support/QtTestMain.hpp"

namespace set_column_values_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Chooses a preset from the "Chemistry presets" menu by its id.
void choosePreset(SetColumnValuesView* sheet, const char* id) {
    // The menu's actions carry the preset ids as object names. Triggering the action directly
    // avoids opening the menu as a popup.
    QAction* item = sheet->presetsMenu()->findChild<QAction*>(QString::fromLatin1(id));
    // Prints the missing id. It leaves only this helper, so the calling test continues with its
    // fields unfilled.
    QVERIFY2(item, id);
    item->trigger();
}

// A worksheet whose columns have these roles ('X', 'Y', 'L' label), named A, B, ... with data.
Worksheet sheetOfRoles(const std::string& roles) {
    std::vector<Column> columns;
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // Any letter other than X and L gives a Y column.
        const ColumnRole role = roles[i] == 'X' ? ColumnRole::x : roles[i] == 'L' ? ColumnRole::label : ColumnRole::y;
        // The name follows the position, not the role: "YXYY" gives A (Y), B (X), C (Y) and D (Y).
        columns.push_back(numberColumn(Worksheet::shortName(i), "", "", role));
    }
    return sheetOf("Roles", std::move(columns));
}

// The explicit template argument and the menu path select the shared template, so this overload
// does not call itself. The result can be null, so tests verify it first.
SetColumnValuesView* openSheet(SheetFixture& fx) {
    return openSheet<SetColumnValuesView>(fx, {"Columns", "Set Column Values…"});
}

}  // namespace

// Each test opens the sheet on a project of its own. The checks compare three places that have to
// agree: the fields on screen, the sheet's model and the project in the state.
class SetColumnValuesSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("SetColumnValuesSheetTest"); }
    void init() { folder.setUpTest(); }

    void theSheetAndItsPresetMenu() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(600, 560));
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Set Column Values"));
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        QCOMPARE(worksheets->count(), 2);  // the blank worksheet is not offered
        QCOMPARE(worksheets->currentText(), QStringLiteral("Data"));
        auto* targets = part<QComboBox>(sheet, "targetPicker");
        // "New column" and the six columns A to F. The entry at index n is therefore the column at
        // n - 1, which the picks by index in the other tests depend on.
        QCOMPARE(targets->count(), 7);
        QCOMPARE(targets->itemText(0), QStringLiteral("New column"));
        QCOMPARE(targets->itemText(1), QStringLiteral("A  Wavenumber"));
        QCOMPARE(targets->itemText(3), QStringLiteral("C  C"));  // no long name: the short name
        QCOMPARE(targets->currentIndex(), 0);
        // Automatic is on to begin with, so a test that wants plain values has to click it off.
        QVERIFY(part<QCheckBox>(sheet, "autoToggle")->isChecked());
        QVERIFY(!part<QLabel>(sheet, "errorLine")->isVisible());
        QCOMPARE(part<QLineEdit>(sheet, "formulaField")->placeholderText(), QStringLiteral("1240/col(A)"));
        QCOMPARE(part<QLineEdit>(sheet, "formulaField")->font().family(),
                 QFontDatabase::systemFont(QFontDatabase::FixedFont).family());

        // Fifteen presets in their fixed order, titled from their keys.
        const QList<QAction*> items = sheet->presetsMenu()->actions();
        // A preset added to the core list changes this number.
        QCOMPARE(items.size(), 15);
        const auto& presets = FormulaPreset::all();
        for (int i = 0; i < items.size(); ++i) {
            // The object name has to be the preset's id, because choosePreset() finds the entry by
            // it.
            QCOMPARE(items[i]->objectName(), QString::fromStdString(presets[static_cast<std::size_t>(i)].id));
            QCOMPARE(items[i]->text(), QString::fromStdString(presets[static_cast<std::size_t>(i)].titleKey));
        }
        QCOMPARE(items.front()->text(), QStringLiteral("Photon energy from wavelength (eV = 1240/nm)"));
    }

    // clang-format off
    void presetsFillFormulaNameAndUnits_data() {
        // "x" and "y" are the column names the sheet is expected to seed by itself from "roles";
        // the last three are what the preset then writes.
        QTest::addColumn<QString>("roles");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("units");
        // A is the X column and B the Y column. This template uses only X, so A replaces it:
        // 1240/col(A).
        QTest::newRow("X and Y, photon energy")
            << "XY" << "energy" << "A" << "B" << "1240/col(A)" << "h\\g(n)" << "eV";
        // This template uses both columns, B for Y and A for X. The preset has no units, so
        // whatever was typed there must be cleared.
        QTest::newRow("X and Y, direct Tauc: units emptied")
            << "XY" << "taucDirect" << "A" << "B" << "(2.303*col(B)*1240/col(A))^2" << "(\\g(a)h\\g(n))\\+(2)" << "";
        // X is the only X column, B. Y is the first Y column from the left, A, even though it
        // stands before X.
        QTest::newRow("Y left of X")
            << "YXYY" << "kmTauc" << "B" << "A" << "((1-col(A)/100)^2/(2*col(A)/100)*1240/col(B))^2"
            << "(F(R)h\\g(n))\\+(2)" << "";
        // Without an X column, X falls back to the first column, and the first Y column is that
        // same A.
        QTest::newRow("three Y columns: both on A")
            << "YYY" << "lnY" << "A" << "A" << "ln(col(A))" << "ln" << "";
        // Without a Y column, Y falls back to the second column, here B, although its role is X.
        QTest::newRow("two X columns: Y from the second column")
            << "XX" << "rhe" << "A" << "B" << "col(A)+0.197+0.0591*7" << "E" << "V vs RHE";
        // There is neither an X nor a Y column and no second column either. X takes the first
        // column, and Y becomes the plain name "B", which the formula uses although the worksheet
        // has no such column.
        QTest::newRow("one label column: Y falls back to B")
            << "L" << "mottSchottky" << "A" << "B" << "1/col(B)^2" << "1/C\\+(2)" << "";
        QTest::newRow("one label column, X template")
            << "L" << "arrheniusX" << "A" << "B" << "1000/col(A)" << "1000/T" << "K\\+(-1)";
    }
    // clang-format on

    void presetsFillFormulaNameAndUnits() {
        QFETCH(QString, roles);
        QFETCH(QString, preset);
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QString, formula);
        QFETCH(QString, longName);
        QFETCH(QString, units);
        Project p;
        p.worksheets = {sheetOfRoles(roles.toStdString())};
        SheetFixture fx(p, sidebar::Worksheet{p.worksheets[0].id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // Read before anything is picked, so these are the values seeded when the sheet opened.
        QCOMPARE(sheet->model().presetX(), x);
        QCOMPARE(sheet->model().presetY(), y);
        auto* xPicker = part<QComboBox>(sheet, "presetXPicker");
        auto* yPicker = part<QComboBox>(sheet, "presetYPicker");
        // One entry per column whatever its role, and no "New column" entry as in the target
        // picker.
        QCOMPARE(xPicker->count(), roles.size());
        QCOMPARE(xPicker->currentText(), x);
        // A seeded name that names no column shows no entry.
        QCOMPARE(yPicker->currentIndex(), y.toLatin1()[0] - 'A' < roles.size() ? y.toLatin1()[0] - 'A' : -1);

        // What was typed before goes, empty preset texts included; the result column, the
        // automatic flag and the project stay.
        auto* target = part<QComboBox>(sheet, "targetPicker");
        // Index 1 is column A. This pick and the automatic flag switched off next are the two
        // settings the preset must leave alone.
        pick(target, 1);
        click(part<QCheckBox>(sheet, "autoToggle"));
        QTest::keyClicks(part<QLineEdit>(sheet, "unitsField"), "eV old");
        QTest::keyClicks(part<QLineEdit>(sheet, "longNameField"), "old");
        choosePreset(sheet, qPrintable(preset));
        QCOMPARE(part<QLineEdit>(sheet, "formulaField")->text(), formula);
        QCOMPARE(part<QLineEdit>(sheet, "longNameField")->text(), longName);
        QCOMPARE(part<QLineEdit>(sheet, "unitsField")->text(), units);
        // The fields and the model are checked separately, because a preset has to reach both.
        QCOMPARE(sheet->model().formula(), formula);
        QCOMPARE(sheet->model().longName(), longName);
        QCOMPARE(sheet->model().units(), units);
        QCOMPARE(sheet->model().target(), std::optional<Uuid>(p.worksheets[0].columns[0].id));
        QVERIFY(!sheet->model().isAutomatic());
        QVERIFY(sheet->confirmButton()->isEnabled());
        // Choosing a preset only fills in the sheet; the project is not edited before "OK".
        QVERIFY(fx->project().worksheets == p.worksheets);
        QVERIFY(!fx->isDirty());
    }

    void theChosenPresetColumnsGoIntoTheTemplate() {
        Project p;
        p.worksheets = {sheetOfRoles("XYY")};
        SheetFixture fx(p);
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // Deliberately against the roles: C, a Y column, is taken as X, and A, the X column, as Y.
        // The template must follow the pickers, giving col(A) where Y goes and col(C) where X
        // goes.
        pick(part<QComboBox>(sheet, "presetXPicker"), 2);
        pick(part<QComboBox>(sheet, "presetYPicker"), 0);
        choosePreset(sheet, "taucIndirect");
        QCOMPARE(part<QLineEdit>(sheet, "formulaField")->text(), QStringLiteral("(2.303*col(A)*1240/col(C))^0.5"));
    }

    void anotherWorksheetKeepsTargetAndPresetColumns() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // Index 2 is B, as index 0 is "New column".
        pick(part<QComboBox>(sheet, "targetPicker"), 2);  // B
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        pick(worksheets, 1);  // Second: P (X), Q, R
        QCOMPARE(sheet->model().worksheetID(), std::optional<Uuid>(doc.second.id));
        // The target is kept by id although the worksheet now shown has no such column. The picker
        // can only show that as no current entry, among "New column", P, Q and R.
        QCOMPARE(sheet->model().target(), std::optional<Uuid>(doc.id('B')));
        QCOMPARE(part<QComboBox>(sheet, "targetPicker")->count(), 4);
        QCOMPARE(part<QComboBox>(sheet, "targetPicker")->currentIndex(), -1);
        // The preset columns are kept as names, not reset to P and Q, so neither matches an entry
        // here.
        QCOMPARE(sheet->model().presetX(), QStringLiteral("A"));
        QCOMPARE(sheet->model().presetY(), QStringLiteral("B"));
        QCOMPARE(part<QComboBox>(sheet, "presetXPicker")->currentIndex(), -1);

        // The target names no column of this worksheet: a new column is appended to it.
        QTest::keyClicks(part<QLineEdit>(sheet, "formulaField"), "col(P)+1");
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        const Worksheet& second = fx->project().worksheets[2];
        QCOMPARE(second.columns.size(), std::size_t{4});
        QCOMPARE(second.columns[3].shortName, std::string("A"));  // the first letter P, Q, R leave free
        // The Data worksheet, where the kept target B does exist, must not have been written to.
        QCOMPARE(fx->project().worksheets[1], doc.data);
    }

    void aBlankFormulaKeepsOKDisabled() {
        PlotDocument doc;
        Project p = doc.project();
        Graph graph = defaultNewGraph("G");
        p.graphs.push_back(graph);
        SheetFixture fx(p, sidebar::Graph{graph.id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // With the navigator on a graph, the first worksheet that holds data.
        QCOMPARE(sheet->model().worksheetID(), std::optional<Uuid>(doc.data.id));
        QCOMPARE(sheet->model().presetX(), QStringLiteral("A"));
        QCOMPARE(sheet->model().presetY(), QStringLiteral("B"));
        auto* formula = part<QLineEdit>(sheet, "formulaField");
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Set as text because a typed Tab would move the focus instead of entering a tab. Spaces
        // and tabs alone count as no formula.
        formula->setText(QStringLiteral(" \t  \t"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Return must not get round the disabled button: the sheet stays open.
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(fx.presenter->currentDialog(), sheet);
        formula->setText(QStringLiteral(" \t 7 "));
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Passed as typed, blanks included; Return confirms.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showSetColumnValues());
        const Worksheet& data = fx->project().worksheets[1];
        QCOMPARE(data.columns.back().formula, std::optional<std::string>(" \t 7 "));
        // No long name was given, so the note starts with "?". After "? = " comes the formula
        // untrimmed, which is why two spaces stand before the tab.
        QCOMPARE(data.notes, std::string("? =  \t 7 "));
    }

    void anEmptyWorksheetInTheNavigator() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.blank.id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // The model works on the worksheet from the navigator even though the picker does not
        // offer it, hence no current entry there.
        QCOMPARE(sheet->model().worksheetID(), std::optional<Uuid>(doc.blank.id));
        QCOMPARE(part<QComboBox>(sheet, "worksheetPicker")->currentIndex(), -1);
        // Seeded from the empty worksheet's own columns A (X) and B (Y).
        QCOMPARE(sheet->model().presetX(), QStringLiteral("A"));
        // No columns are offered here although the preset name is "A"; the target picker likewise
        // holds just "New column".
        QCOMPARE(part<QComboBox>(sheet, "presetXPicker")->count(), 0);
        QCOMPARE(part<QComboBox>(sheet, "targetPicker")->count(), 1);
        QTest::keyClicks(part<QLineEdit>(sheet, "formulaField"), "1");
        // Only the formula decides whether "OK" is enabled. An empty worksheet does not block it.
        QVERIFY(sheet->confirmButton()->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showSetColumnValues());
        // project() is called a second time for the comparison, so the document has to give equal
        // worksheets on each call.
        QVERIFY(fx->project().worksheets == doc.project().worksheets);
    }

    void aBadFormulaStaysOnScreen() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        // Taken before the first "OK" so that a failed formula can be shown to add no undo step.
        const std::size_t undoDepth = fx->history().undoStack().size();
        auto* formula = part<QLineEdit>(sheet, "formulaField");
        auto* error = part<QLabel>(sheet, "errorLine");
        // The worksheet's columns are A to F, so col(Z) names none of them.
        QTest::keyClicks(formula, "1240/col(Z)");
        QTest::keyClicks(part<QLineEdit>(sheet, "longNameField"), "Energy");
        click(sheet->confirmButton());
        // A failed "OK" leaves this same sheet open, so the entries can be corrected instead of
        // typed again.
        QCOMPARE(fx.presenter->currentDialog(), sheet);
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("The formula has an error: No column \u201CZ\u201D"));
        QCOMPARE(error->palette().color(QPalette::WindowText), QColor(Qt::red));
        keepPicture(sheet, "SetColumnValuesSheet.png");
        QVERIFY(fx->project().worksheets == doc.project().worksheets);
        QCOMPARE(fx->history().undoStack().size(), undoDepth);
        QVERIFY(!fx->isDirty());
        QCOMPARE(formula->text(), QStringLiteral("1240/col(Z)"));
        QCOMPARE(part<QLineEdit>(sheet, "longNameField")->text(), QStringLiteral("Energy"));

        // Another parse error replaces the line on the next "OK" only.
        formula->clear();
        QTest::keyClicks(formula, "foo(1)");
        // Typing does not check the formula again, so the old message still stands beside the new
        // text.
        QCOMPARE(error->text(), QStringLiteral("The formula has an error: No column \u201CZ\u201D"));
        click(sheet->confirmButton());
        // Only the beginning is compared, which leaves the rest of the core's wording free to
        // change.
        QVERIFY(error->text().startsWith(QStringLiteral("The formula has an error: Unknown function \u201Cfoo")));
        QCOMPARE(fx->history().undoStack().size(), undoDepth);

        // Corrected: the line stays until "OK", which then closes the sheet.
        formula->clear();
        QTest::keyClicks(formula, "1240/col(A)");
        QVERIFY(error->isVisible());
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        // The long name was typed before the two failed attempts and is still used by the one that
        // succeeds.
        QCOMPARE(fx->project().worksheets[1].columns.back().longName, std::string("Energy"));
    }

    // A long column is computed as long work: cancelled, the sheet stays with its entries and no
    // error line, and nothing changed; the next "OK" fills the column and closes it.
    void aCancelledLongFillKeepsTheSheet() {
        // Has to be large enough for the fill to run as long work with a progress prompt, because
        // the cancelling below depends on that prompt appearing.
        constexpr std::size_t rows = 60'000;
        const Worksheet sheet = sheetOf("Long", {numberColumn("A", "", "", ColumnRole::x, rows)});
        Project project;
        project.worksheets = {sheet};
        SheetFixture fx(project, sidebar::Worksheet{sheet.id});
        ScriptedPrompter& prompter = scriptPrompter(*fx);
        // One answer for one prompt: the first fill is cancelled, and the second "OK" runs to the
        // end.
        prompter.progressCancels = {true};
        const std::size_t undoDepth = fx->history().undoStack().size();
        SetColumnValuesView* view = openSheet(fx);
        QVERIFY(view);
        QTest::keyClicks(part<QLineEdit>(view, "formulaField"), "col(A)*2");
        click(view->confirmButton());
        // Comparing the whole list also shows that the first "OK" opened exactly one progress
        // prompt.
        QCOMPARE(prompter.log.progressTexts, QStringList{QStringLiteral("Set Column Values\u2026")});
        QCOMPARE(fx.presenter->currentDialog(), view);
        QVERIFY(!part<QLabel>(view, "errorLine")->isVisible());
        QCOMPARE(part<QLineEdit>(view, "formulaField")->text(), QStringLiteral("col(A)*2"));
        QVERIFY(fx->project().worksheets == project.worksheets);
        QCOMPARE(fx->history().undoStack().size(), undoDepth);
        QVERIFY(!fx->isDirty());

        click(view->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        const Column& filled = fx->project().worksheets.front().columns.back();
        QCOMPARE(filled.values.size(), rows);
        // The first, middle and last rows stand for the whole column. Column A holds r + 1 in row
        // r, so the results are 2 in row 0, 60002 in row 30,000 and 120000 in row 59,999.
        for (std::size_t r : {std::size_t{0}, rows / 2, rows - 1}) QCOMPARE(*filled.values[r], 2.0 * (r + 1));
        // The whole fill is a single undo step, and the cancelled attempt left none behind.
        QCOMPARE(fx->history().undoStack().size(), undoDepth + 1);
    }

    void aGoodFormulaAppendsOrReplaces() {
        PlotDocument doc;
        Project p = doc.project();
        // Existing notes show that the formula's line is added below them instead of replacing
        // them.
        p.worksheets[1].notes = "Measured 2024";
        Graph graph = defaultNewGraph("G");
        p.graphs.push_back(graph);
        SheetFixture fx(p, sidebar::Worksheet{doc.data.id});

        // A new column: role Y, the next letter, the long name and units, the formula kept.
        SetColumnValuesView* sheet = openSheet(fx);
        QVERIFY(sheet);
        QTest::keyClicks(part<QLineEdit>(sheet, "formulaField"), "col(A)*2");
        QTest::keyClicks(part<QLineEdit>(sheet, "longNameField"), "Double");
        QTest::keyClicks(part<QLineEdit>(sheet, "unitsField"), "cm-1");
        fx->setSelection(sidebar::Graph{graph.id});  // the navigator moved meanwhile
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showSetColumnValues());
        // "OK" acts on the sheet's own worksheet, not on the navigator's present selection, and
        // then brings the navigator back to that worksheet.
        QCOMPARE(fx->selection(), std::optional<SidebarItem>(sidebar::Worksheet{doc.data.id}));
        const Worksheet* data = fx->project().worksheet(doc.data.id);
        // The six columns A to F and the new one, which is why its name is G.
        QCOMPARE(data->columns.size(), std::size_t{7});
        const Column& added = data->columns.back();
        QCOMPARE(added.shortName, std::string("G"));
        QCOMPARE(added.role, ColumnRole::y);
        QCOMPARE(added.longName, std::string("Double"));
        QCOMPARE(added.units, std::string("cm-1"));
        QCOMPARE(added.values.size(), std::size_t{5});
        for (std::size_t r = 0; r < 5; ++r) QCOMPARE(*added.values[r], 2.0 * static_cast<double>(r + 1));
        QCOMPARE(added.formula, std::optional<std::string>("col(A)*2"));
        // The note is the typed long name, " = " and the formula, on a line of its own.
        QCOMPARE(data->notes, std::string("Measured 2024\nDouble = col(A)*2"));
        QVERIFY(fx->isDirty());
        endTurn();

        // Replacing B with automatic off: plain values; its names, units and role stay.
        fx.choose({"Columns", "Set Column Values…"});
        QTRY_VERIFY(fx.sheet<SetColumnValuesView>());
        sheet = fx.sheet<SetColumnValuesView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Index 2 in the picker is B, which is columns[1] in the worksheet below.
        pick(part<QComboBox>(sheet, "targetPicker"), 2);
        click(part<QCheckBox>(sheet, "autoToggle"));
        QTest::keyClicks(part<QLineEdit>(sheet, "formulaField"), "1/col(A)");
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        // Looked up again by id, since a pointer taken before the edit may no longer point to the
        // present worksheet.
        data = fx->project().worksheet(doc.data.id);
        QCOMPARE(data->columns.size(), std::size_t{7});
        const Column& b = data->columns[1];
        QCOMPARE(b.longName, std::string("Abs 1"));
        QCOMPARE(b.units, std::string("a.u."));
        QCOMPARE(b.role, ColumnRole::y);
        // With automatic off the formula is not kept in the column. The notes line is what still
        // records it.
        QVERIFY(!b.formula);
        QVERIFY(!b.formulaAuto);
        for (std::size_t r = 0; r < 5; ++r) QCOMPARE(*b.values[r], 1.0 / static_cast<double>(r + 1));
        // The "?" stands for the long name field, which was left empty; the name "Abs 1" that B
        // already has is not used.
        QCOMPARE(data->notes, std::string("Measured 2024\nDouble = col(A)*2\n? = 1/col(A)"));
        // Plain values do not follow their source.
        fx->updateProject([&](Project& project) { project.worksheets[1].setValue(10, 0, 0); });
        endTurn();
        // Read afresh from the project, because the references taken above date from before this
        // update.
        QCOMPARE(*fx->project().worksheets[1].columns[1].values[0], 1.0);
    }
};

LUMETRAX_TEST_MAIN(SetColumnValuesSheetTest)

}  // namespace set_column_values_sheet_test

#include "SetColumnValuesSheetTest.moc"

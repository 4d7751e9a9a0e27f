// The sort and filter sheet as the user meets it: chosen from the Data menu, presented for
// showSortFilter, driven with the mouse and the keyboard. Preselection from the navigator and the
// grid, sorts that keep the sheet open (each its own undo step), the condition passed as typed,
// the red parse error, extracts and masks that close the sheet, and the mask buttons that wait
// for a column of the chosen worksheet.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "SheetParts.hpp"
#include "StandardSheets.hpp"
#include "app/dialogs/worksheet/SortFilterView.hpp"
#include "support/QtTestMain.hpp"

namespace sort_filter_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Long name and unit stay blank, so a picker labels such a column with its short name twice ("A
// A"). The id is random on each call, so tests read ids back from the worksheet they built. A
// nullopt in the list is an empty cell.
Column cellsColumn(std::string shortName, ColumnRole role, std::vector<std::optional<double>> cells) {
    return Column(Uuid::random(), std::move(shortName), "", "", "", role, Cells(std::move(cells)));
}

// Copies one column's cells into a plain vector so that QCOMPARE can hold it against a literal
// list. The index is zero-based, and at() throws when the worksheet has no such column.
std::vector<std::optional<double>> cellsOf(const Worksheet& sheet, std::size_t column) {
    const Cells& cells = sheet.columns.at(column).values;
    return std::vector<std::optional<double>>(cells.begin(), cells.end());
}

// "Rows": A x 3, 1, 2, 5, 4 and B y 30, 10, 20, 50, 40.
Worksheet rowsSheet() {
    // Each B is ten times its A, so a sort that moved one column without the other would break the
    // pairing. The starting order is neither ascending nor descending, which makes both sorts and
    // their undo visible.
    return sheetOf("Rows", {cellsColumn("A", ColumnRole::x, {3, 1, 2, 5, 4}),
                            cellsColumn("B", ColumnRole::y, {30, 10, 20, 50, 40})});
}

// Goes through the menu item, not the state's flag. Returns null when the sheet does not show,
// because the failed wait inside openSheet only leaves its own lambda.
SortFilterView* open(SheetFixture& fx) {
    return openSheet<SortFilterView>(fx, {"Data", "Sort and Filter…"});
}

}  // namespace

// Each test builds its own project and SheetFixture and registers the standard sheets before
// anything opens, so no test depends on what another left behind.
class SortFilterSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // QtTest runs this once before the first test, while init() runs before each one.
    void initTestCase() { folder.setUpProgram("SortFilterSheetTest"); }
    void init() { folder.setUpTest(); }

    void opensOnTheNavigatorsWorksheetAndTheGridsFirstColumn() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        presentStandardSheets(fx);
        // D is listed before A although A comes first in the worksheet. Expecting "D  Abs 2" below
        // therefore shows that the order of the grid selection decides, not the column order.
        fx->setSelectedColumnIDs({doc.id('D'), doc.id('A')});
        SortFilterView* sheet = open(fx);
        QVERIFY(sheet);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(560, 480));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("Sort and Filter"));
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        QCOMPARE(worksheets->count(), 2);  // "Blank" holds nothing
        QCOMPARE(worksheets->currentText(), QStringLiteral("Data"));
        auto* columns = part<QComboBox>(sheet, "columnPicker");
        // Every column, the empty one too, labelled as a column picker's row.
        QCOMPARE(columns->count(), 6);
        QCOMPARE(columns->currentText(), QStringLiteral("D  Abs 2"));
        // A row is the short name, two spaces and the long name; C has no long name, so its short
        // name fills both places.
        QCOMPARE(columns->itemText(2), QStringLiteral("C  C"));
        QCOMPARE(columns->itemText(4), QStringLiteral("E  Empty"));
        QCOMPARE(part<QLineEdit>(sheet, "condition")->placeholderText(),
                 QStringLiteral("col(B) > 0.5 && col(A) < 400"));
        QVERIFY(!part<QLabel>(sheet, "validation")->isVisible());

        // Without grid selection: the worksheet's first column.
        clickEnabled(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        // Closing has to take the request back as well as the dialog, so that the state does not
        // go on asking for a sheet that is gone.
        QVERIFY(!fx->showSortFilter());
        fx->setSelectedColumnIDs({});
        // The sheet is fetched anew because the pointer from before belongs to the dialog just
        // closed.
        sheet = open(fx);
        QCOMPARE(part<QComboBox>(sheet, "columnPicker")->currentText(), QStringLiteral("A  Wavenumber"));
    }

    void sortsKeepTheSheetOpenAndUndoOneAtATime() {
        Project p;
        p.worksheets = {rowsSheet()};
        const Uuid sheetID = p.worksheets[0].id;
        SheetFixture fx(p, sidebar::Worksheet{sheetID});
        presentStandardSheets(fx);
        SortFilterView* sheet = open(fx);
        QCOMPARE(part<QComboBox>(sheet, "columnPicker")->currentText(), QStringLiteral("A  A"));
        // Entry 1 is B. pick() also emits activated, which setCurrentIndex alone does not do, and
        // the model is then checked to have followed.
        pick(part<QComboBox>(sheet, "columnPicker"), 1);
        QCOMPARE(sheet->model().column(), std::optional<Uuid>(p.worksheets[0].columns[1].id));

        using Cellss = std::vector<std::optional<double>>;
        clickEnabled(part<QPushButton>(sheet, "ascending"));
        endTurn();
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QCOMPARE(cellsOf(fx->project().worksheets[0], 1), (Cellss{10, 20, 30, 40, 50}));
        // A was not the sort key, yet it comes out as 1 to 5: whole rows move, not just the cells
        // of the chosen column.
        QCOMPARE(cellsOf(fx->project().worksheets[0], 0), (Cellss{1, 2, 3, 4, 5}));
        // The test's undo clock moves on between the sorts, and the two undos below expect them as
        // separate steps.
        fx.state.advance(5);
        clickEnabled(part<QPushButton>(sheet, "descending"));
        endTurn();
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QCOMPARE(cellsOf(fx->project().worksheets[0], 1), (Cellss{50, 40, 30, 20, 10}));
        QVERIFY(fx->isDirty());

        // The first undo takes back only the descending sort and leaves the ascending order; the
        // second restores the order the rows were built in.
        fx->undo();
        QCOMPARE(cellsOf(fx->project().worksheets[0], 1), (Cellss{10, 20, 30, 40, 50}));
        fx->undo();
        QCOMPARE(cellsOf(fx->project().worksheets[0], 1), (Cellss{30, 10, 20, 50, 40}));
    }

    void aBadConditionKeepsTheSheetOpenWithItsErrorAlsoAfterASort() {
        Project p;
        p.worksheets = {rowsSheet()};
        SheetFixture fx(p, sidebar::Worksheet{p.worksheets[0].id});
        presentStandardSheets(fx);
        SortFilterView* sheet = open(fx);
        // The comparison has no right-hand side, so it cannot be parsed.
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(B) >");
        clickEnabled(part<QPushButton>(sheet, "extract"));
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        auto* error = part<QLabel>(sheet, "validation");
        QVERIFY(error->isVisible());
        QVERIFY2(error->text().startsWith(QStringLiteral("The formula has an error: ")), qPrintable(error->text()));
        // The prefix alone is not enough: the parser's own message must follow it.
        QVERIFY(error->text().size() > QStringLiteral("The formula has an error: ").size());
        // A failed extract leaves no trace: no worksheet is added and the document does not become
        // dirty.
        QCOMPARE(fx->project().worksheets.size(), std::size_t{1});
        QVERIFY(!fx->isDirty());

        clickEnabled(part<QPushButton>(sheet, "mask"));
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QVERIFY(!fx->project().worksheets[0].columns[0].masked);

        // Sorting does not use the condition, so it works despite the bad one and does not clear
        // the error. Nothing was selected in the grid, so the key is the first column, A, whose
        // largest value 5 comes to the top.
        clickEnabled(part<QPushButton>(sheet, "descending"));
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QVERIFY(error->isVisible());
        QCOMPARE(fx->project().worksheets[0].columns[0].values[0], std::optional<double>(5));
    }

    void blankConditionsDisableTheButtonsAndTheTextGoesAsTyped() {
        Project p;
        p.worksheets = {rowsSheet()};
        SheetFixture fx(p, sidebar::Worksheet{p.worksheets[0].id});
        presentStandardSheets(fx);
        SortFilterView* sheet = open(fx);
        auto* condition = part<QLineEdit>(sheet, "condition");
        const auto buttons = {part<QPushButton>(sheet, "extract"), part<QPushButton>(sheet, "mask"),
                              part<QPushButton>(sheet, "unmask")};
        for (QPushButton* b : buttons) QVERIFY(!b->isEnabled());
        QTest::keyClicks(condition, "  ");
        QTest::keyClick(condition, Qt::Key_Tab, Qt::NoModifier);  // leaves the field: no tab typed
        // Focus set this way does not select the text, so the next keys are added after the two
        // spaces instead of replacing them.
        condition->setFocus();
        for (QPushButton* b : buttons) QVERIFY(!b->isEnabled());
        QTest::keyClicks(condition, "col(B) > 25 ");
        for (QPushButton* b : buttons) QVERIFY(b->isEnabled());
        // Two leading spaces and one trailing space survive: trimming serves only to decide
        // whether the condition is blank, never to change what is passed on.
        QCOMPARE(sheet->model().condition(), QStringLiteral("  col(B) > 25 "));

        // A condition that no row meets still makes the worksheet, and the sheet closes.
        condition->clear();
        QTest::keyClicks(condition, " col(B) > 1000");
        clickEnabled(part<QPushButton>(sheet, "extract"));
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showSortFilter());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});
        const Worksheet& extracted = fx->project().worksheets[1];
        QCOMPARE(extracted.name, std::string("Rows_1"));
        QCOMPARE(extracted.rowCount(), std::size_t{0});
        // Two spaces follow "where": one belongs to the note's wording, the other is the space
        // typed before the condition.
        QCOMPARE(extracted.notes, std::string("Rows of Rows where  col(B) > 1000"));
        // The new worksheet becomes the navigator's selection even though it has no rows.
        QCOMPARE(fx->selection(), std::optional<SidebarItem>(sidebar::Worksheet{extracted.id}));
    }

    void masksNeedAColumnOfTheChosenWorksheet() {
        PlotDocument doc;
        Project p = doc.project();
        p.worksheets.push_back(rowsSheet());
        // A copy, used later for its ids, which stay valid while the fixture's project changes.
        const Worksheet rows = p.worksheets.back();
        SheetFixture fx(p, sidebar::Worksheet{rows.id});
        presentStandardSheets(fx);
        SortFilterView* sheet = open(fx);
        auto* mask = part<QPushButton>(sheet, "mask");
        auto* unmask = part<QPushButton>(sheet, "unmask");
        auto* extract = part<QPushButton>(sheet, "extract");
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(B) >= 40");
        QVERIFY(mask->isEnabled());

        // Another worksheet: the column chosen before is not one of its columns.
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        pick(worksheets, worksheets->findText(QStringLiteral("Second")));
        // The picker shows no entry instead of falling back to the first column. Masking writes to
        // a column and has to wait for one, while extracting needs only the worksheet and the
        // condition.
        QCOMPARE(part<QComboBox>(sheet, "columnPicker")->currentIndex(), -1);
        QVERIFY(!mask->isEnabled());
        QVERIFY(!unmask->isEnabled());
        QVERIFY(extract->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);  // "Done" closes
        QVERIFY(!fx.presenter->currentDialog());

        // No column at all: a worksheet without columns selected in the navigator.
        fx->updateProject([](Project& project) { project.worksheets.push_back(sheetOf("Bare", {})); });
        fx->setSelection(sidebar::Worksheet{fx->project().worksheets.back().id});
        sheet = open(fx);
        QVERIFY(!sheet->model().column());
        // Any text that is not blank will do here, so the missing column is the only reason left
        // for the disabled button.
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "1");
        QVERIFY(!part<QPushButton>(sheet, "mask")->isEnabled());
        // Called past the disabled button, the model itself refuses and reports false, and the
        // sheet stays open.
        QVERIFY(!sheet->model().mask(false));
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());

        // Masking and unmasking in the chosen column close the sheet.
        fx->setSelection(sidebar::Worksheet{rows.id});
        fx->setSelectedColumnIDs({rows.columns[1].id});
        sheet = open(fx);
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(B) >= 40");
        clickEnabled(part<QPushButton>(sheet, "mask"));
        QVERIFY(!fx.presenter->currentDialog());
        // Looks the worksheet up by id on each call, so it reads the project as it is after the
        // latest action.
        const auto maskedOf = [&](std::size_t column) {
            return fx->project().worksheet(rows.id)->columns[column].masked;
        };
        // B holds 30, 10, 20, 50, 40, so "col(B) >= 40" meets the zero-based rows 3 and 4. Only
        // the chosen column is masked; A keeps no mask.
        QCOMPARE(maskedOf(1), std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{3, 4}));
        QVERIFY(!maskedOf(0));

        sheet = open(fx);
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(B) > 45");
        clickEnabled(part<QPushButton>(sheet, "unmask"));
        QVERIFY(!fx.presenter->currentDialog());
        // "col(B) > 45" meets only row 3 with its 50, so that row leaves the mask and row 4 stays.
        // Unmasking takes away the matching rows, not the whole mask.
        QCOMPARE(maskedOf(1), std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{4}));
    }

    void withNothingToWorkOn() {
        Project p;
        p.worksheets = {Worksheet::empty("Blank")};
        // No selection is given, and the only worksheet holds no data, so neither picker has
        // anything to offer.
        SheetFixture fx(p);
        presentStandardSheets(fx);
        SortFilterView* sheet = open(fx);
        QVERIFY(!sheet->model().worksheetID());
        QCOMPARE(part<QComboBox>(sheet, "worksheetPicker")->count(), 0);
        QCOMPARE(part<QComboBox>(sheet, "columnPicker")->count(), 0);
        // Sorting and extracting stay clickable without a worksheet but do nothing: no error
        // shows, no worksheet is added and the sheet stays open.
        clickEnabled(part<QPushButton>(sheet, "ascending"));
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(A) > 0");
        clickEnabled(part<QPushButton>(sheet, "extract"));
        QCOMPARE(fx.sheet<SortFilterView>(), sheet);
        QVERIFY(!part<QLabel>(sheet, "validation")->isVisible());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{1});
    }

    void textsInTheInterfaceLanguage() {
        PlotDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        presentStandardSheets(fx);
        // Set before the sheet opens, so its texts are made in Japanese from the start. The
        // request is then raised through the state's flag instead of the menu.
        fx->setLanguage(AppLanguage::ja);
        fx->setShowSortFilter(true);
        QTRY_VERIFY(fx.sheet<SortFilterView>());
        SortFilterView* sheet = fx.sheet<SortFilterView>();
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("並べ替えと抽出"));
        QCOMPARE(part<QPushButton>(sheet, "ascending")->text(), QStringLiteral("昇順"));
        // This parses, but "Data" has no column ZZ. An unknown column is reported under the same
        // translated prefix as a syntax error.
        QTest::keyClicks(part<QLineEdit>(sheet, "condition"), "col(ZZ) > 1");
        clickEnabled(part<QPushButton>(sheet, "extract"));
        QVERIFY(part<QLabel>(sheet, "validation")->text().startsWith(QStringLiteral("数式にエラーがあります： ")));
    }
};

LUMETRAX_TEST_MAIN(SortFilterSheetTest)

}  // namespace sort_filter_sheet_test

#include "SortFilterSheetTest.moc"

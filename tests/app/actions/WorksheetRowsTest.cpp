// Worksheet sorting, row extraction and conditional masking through AppState: the sorted order
// with numbers, texts and blanks in both directions (rows moving with their masks), extraction
// twice into Data_1 and Data_2 with the selection on the new sheet, masks kept as a sorted set and
// absent rather than empty, a condition matching nothing still marking the document dirty, and a
// condition that does not parse returning its text with the undo stack untouched.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "core/model/ColumnFormula.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace worksheet_rows_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Rows = std::vector<std::int64_t>;
using Masks = std::optional<Rows>;

// "Data": A the row number 0..4; K the sort key: 3, empty, 1, then nothing; texts b in row 1 and a
// in row 3; row 4 has neither. V 10..50.
Worksheet sortSheet() {
    // Each cell of A holds its own row index, so after a sort or an extraction this column tells
    // which source row landed where.
    Column row(Uuid::random(), "A", "Row", "", "", ColumnRole::x, Cells({0.0, 1.0, 2.0, 3.0, 4.0}));
    // K stops after three cells while A and V have five, so the tests also cover rows that lie
    // past the end of the sort column.
    Column key(Uuid::random(), "K", "Key", "", "", ColumnRole::y, Cells({3.0, std::nullopt, 1.0}));
    // Texts run parallel to the values by row: the text of row 3 has no number cell beside it at
    // all, and row 4 is past the end of both lists.
    key.texts = std::vector<std::optional<std::string>>{std::nullopt, "b", std::nullopt, "a"};
    return sheetOf("Data", {row, key, numberColumn("V", "Value", "", ColumnRole::y, 5, 10)});
}

// Reads the order back from the first column, so {2, 0, 3, 1, 4} means that source row 2 now comes
// first. Each cell is dereferenced without a check, so the first column must have no blank cell.
Rows rowOrder(const Worksheet& sheet) {
    Rows order;
    for (std::size_t i = 0; i < sheet.columns[0].values.size(); ++i)
        order.push_back(static_cast<std::int64_t>(*sheet.columns[0].values[i]));
    return order;
}

// Takes the expected message from the model's own parser, so the tests do not repeat its wording.
// An empty result means that the condition parsed; an exception of another type passes through to
// the caller.
std::string parseErrorText(const Worksheet& sheet, const std::string& condition) {
    try {
        sheet.rows(condition);
    } catch (const ColumnFormula::ParseError& error) {
        return error.description();
    }
    return {};
}

}  // namespace


// Each test keeps its own copy of the sheet, runs one action on a project holding that sheet, and
// compares the project with the copy. Where an action should leave undo steps, endTurn() comes
// before they are counted.
class WorksheetRowsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

    // Takes the sheet by value, so the caller's copy stays as it was and can serve as the expected
    // state later.
    static Project projectOf(Worksheet sheet) {
        Project p;
        p.worksheets = {std::move(sheet)};
        return p;
    }

private slots:
    void initTestCase() { fixture.setUpProgram("WorksheetRowsTest"); }
    void init() { fixture.setUpTest(); }

    // Column 1 is K and column 2 is V. The keys by row are 3, "b", 1, "a" and blank. Ascending
    // gives 1, 3, "a", "b", blank; descending reverses the numbers and the texts each within their
    // group, but numbers still precede texts.
    void sortOrder_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<Rows>("order");
        QTest::newRow("key ascending: numbers, texts, blank") << 1 << true << Rows{2, 0, 3, 1, 4};
        QTest::newRow("key descending: blank still last") << 1 << false << Rows{0, 2, 1, 3, 4};
        QTest::newRow("values descending") << 2 << false << Rows{4, 3, 2, 1, 0};
    }
    void sortOrder() {
        QFETCH(int, column);
        QFETCH(bool, ascending);
        QFETCH(Rows, order);
        // This copy carries the mask and the formula and is not changed by the sort, so the last
        // line can check that undo restores both.
        Worksheet sheet = sortSheet();
        sheet.columns[2].masked = Rows{0};      // row 0 moves with its mask
        sheet.columns[2].formula = "(A+1)*10";  // the values it holds
        EditingFixture f(projectOf(sheet));
        f->sortWorksheet(sheet.id, sheet.columns[static_cast<std::size_t>(column)].id, ascending);
        const Worksheet& sorted = f.project().worksheets[0];
        QCOMPARE(rowOrder(sorted), order);
        // The new place of source row 0: index 1 for key ascending, 0 for key descending, 4 for
        // values descending. Its mask and its value 10 must both be found there.
        const auto position = std::find(order.begin(), order.end(), 0) - order.begin();
        QCOMPARE(sorted.columns[2].masked, Masks(Rows{position}));
        QCOMPARE(*sorted.columns[2].values[static_cast<std::size_t>(position)], 10.0);
        // A sort leaves plain values: the formula goes, while the cells keep the numbers they had.
        QVERIFY(!sorted.columns[2].formula);
        QVERIFY(f->isDirty());
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        QCOMPARE(f.project().worksheets[0], sheet);
    }

    // Ties keep their source order in both directions. With keys 2, 1, 2, 1, descending gives rows
    // 0, 2, 1, 3; merely reversing the ascending result would give 2, 0, 3, 1 and fail here.
    void equalKeysKeepTheirOrder() {
        Column row(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells({0.0, 1.0, 2.0, 3.0}));
        Column key(Uuid::random(), "K", "", "", "", ColumnRole::y, Cells({2.0, 1.0, 2.0, 1.0}));
        Worksheet sheet = sheetOf("Data", {row, key});
        for (bool ascending : {true, false}) {
            // A new fixture for each direction, so that the second sort starts from the source
            // order and not from the result of the first.
            EditingFixture f(projectOf(sheet));
            f->sortWorksheet(sheet.id, key.id, ascending);
            QCOMPARE(rowOrder(f.project().worksheets[0]), (ascending ? Rows{1, 3, 0, 2} : Rows{0, 2, 1, 3}));
        }
    }

    // An unknown column in a known sheet, then a known column under an unknown sheet: both leave
    // the sheet, the dirty flag and the undo stack alone.
    void sortOfSomethingMissingDoesNothing() {
        const Worksheet sheet = sortSheet();
        EditingFixture f(projectOf(sheet));
        f->sortWorksheet(sheet.id, Uuid::random(), true);
        f->sortWorksheet(Uuid::random(), sheet.columns[1].id, true);
        QCOMPARE(f.project().worksheets[0], sheet);
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    // V is 10, 20, 30, 40, 50, so the condition keeps rows 2, 3 and 4; column A still shows their
    // source row numbers in the new sheets.
    void extractTwice() {
        const Worksheet sheet = sortSheet();
        EditingFixture f(projectOf(sheet));
        QCOMPARE(f->extractRows(sheet.id, "col(V) > 20"), std::optional<QString>());
        // Ending the turn between the two extractions makes them two undo steps, so the single
        // undo below takes back just the second sheet.
        endTurn();
        QCOMPARE(f->extractRows(sheet.id, "col(V) > 20"), std::optional<QString>());
        endTurn();
        const auto& sheets = f.project().worksheets;
        QCOMPARE(sheets.size(), std::size_t(3));
        QCOMPARE(sheets[0], sheet);
        QCOMPARE(sheets[1].name, std::string("Data_1"));
        QCOMPARE(sheets[2].name, std::string("Data_2"));
        for (const Worksheet* made : {&sheets[1], &sheets[2]}) {
            QCOMPARE(rowOrder(*made), (Rows{2, 3, 4}));
            QCOMPARE(made->notes, std::string("Rows of Data where col(V) > 20"));
        }
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Worksheet{sheets[2].id}));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t(2));
        f->undo();
        QCOMPARE(f.project().worksheets.size(), std::size_t(2));
    }

    // The absent return value means that the condition parsed, not that rows were found: no match
    // still adds a sheet, with zero rows, and marks the document dirty.
    void extractMatchingNothingMakesAnEmptySheet() {
        const Worksheet sheet = sortSheet();
        EditingFixture f(projectOf(sheet));
        QCOMPARE(f->extractRows(sheet.id, "col(V) > 1000"), std::optional<QString>());
        QCOMPARE(f.project().worksheets.size(), std::size_t(2));
        QCOMPARE(f.project().worksheets[1].rowCount(), std::size_t(0));
        QVERIFY(f->isDirty());
    }

    void conditionThatDoesNotParse_data() {
        QTest::addColumn<QString>("condition");
        QTest::newRow("syntax") << "col(V) >";
        QTest::newRow("unknown column") << "col(Nothing) > 1";
        // Value is the long name of V. It is refused as a bare name here, though maskByCondition()
        // uses it inside col().
        QTest::newRow("unknown name") << "Value > 1";
        QTest::newRow("unknown function") << "frob(col(V)) > 1";
        QTest::newRow("empty") << "";
    }
    void conditionThatDoesNotParse() {
        QFETCH(QString, condition);
        Worksheet sheet = sortSheet();
        // With row 1 masked beforehand, a failed mask or unmask that touched the set would show in
        // the comparison with the sheet.
        sheet.columns[2].masked = Rows{1};
        const std::string expected = parseErrorText(sheet, condition.toStdString());
        // Guards the comparisons below: if the condition parsed after all, the expected text would
        // be empty.
        QVERIFY(!expected.empty());
        EditingFixture f(projectOf(sheet), sidebar::Worksheet{sheet.id});
        // Taken after the fixture has set its selection, so the check is about what the three
        // failed calls add and not about the starting depth.
        const std::size_t depth = f->history().undoStack().size();
        QCOMPARE(f->extractRows(sheet.id, condition), std::optional<QString>(QString::fromStdString(expected)));
        QCOMPARE(f->maskRows(sheet.id, sheet.columns[2].id, condition, false),
                 std::optional<QString>(QString::fromStdString(expected)));
        QCOMPARE(f->maskRows(sheet.id, sheet.columns[2].id, condition, true),
                 std::optional<QString>(QString::fromStdString(expected)));
        endTurn();
        QCOMPARE(f->history().undoStack().size(), depth);
        QCOMPARE(f.project().worksheets.size(), std::size_t(1));
        QCOMPARE(f.project().worksheets[0], sheet);
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Worksheet{sheet.id}));
        QVERIFY(!f->isDirty());
    }

    // The ids are looked up before the condition matters: with an unknown sheet or column even a
    // condition with a dangling comparison gives no error text.
    void missingWorksheetOrColumnGivesNoText() {
        const Worksheet sheet = sortSheet();
        EditingFixture f(projectOf(sheet));
        QCOMPARE(f->extractRows(Uuid::random(), "bad >"), std::optional<QString>());
        QCOMPARE(f->maskRows(Uuid::random(), sheet.columns[2].id, "bad >", false), std::optional<QString>());
        QCOMPARE(f->maskRows(sheet.id, Uuid::random(), "bad >", false), std::optional<QString>());
        QVERIFY(!f->isDirty());
        QCOMPARE(f.project().worksheets.size(), std::size_t(1));
    }

    // An absent mask is the state without masked rows, distinct from an empty list. The steps
    // column is 0 where the set of masked rows stays the same, though the document still becomes
    // dirty.
    void maskByCondition_data() {
        QTest::addColumn<Masks>("before");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("unmask");
        QTest::addColumn<Masks>("after");
        QTest::addColumn<int>("steps");
        QTest::newRow("mask") << Masks() << "col(Value) >= 30" << false << Masks(Rows{2, 3, 4}) << 1;
        // Rows 2, 3 and 4 match and row 3 is masked already; the union holds it once.
        QTest::newRow("mask over masked, no repeats")
            << Masks(Rows{0, 3}) << "col(Value) >= 30" << false << Masks(Rows{0, 2, 3, 4}) << 1;
        QTest::newRow("unmask some") << Masks(Rows{0, 3, 4}) << "col(V) >= 40" << true << Masks(Rows{0}) << 1;
        QTest::newRow("unmask unmasked rows") << Masks(Rows{0}) << "col(V) >= 40" << true << Masks(Rows{0}) << 0;
        // V below 35 matches rows 0, 1 and 2, which covers both masked rows, so the mask becomes
        // absent and not an empty list.
        QTest::newRow("unmask every masked row") << Masks(Rows{1, 2}) << "col(V) < 35" << true << Masks() << 1;
        QTest::newRow("matches nothing") << Masks(Rows{1}) << "col(V) > 1000" << false << Masks(Rows{1}) << 0;
        // A mask that arrives unsorted and with a repeat is put in order by the next change: 4, 0,
        // 4 plus row 2 gives 0, 2, 4.
        QTest::newRow("unsorted file masks")
            << Masks(Rows{4, 0, 4}) << "col(A) == 2" << false << Masks(Rows{0, 2, 4}) << 1;
    }
    void maskByCondition() {
        QFETCH(Masks, before);
        QFETCH(QString, condition);
        QFETCH(bool, unmask);
        QFETCH(Masks, after);
        QFETCH(int, steps);
        Worksheet sheet = sortSheet();
        sheet.columns[2].masked = before;
        EditingFixture f(projectOf(sheet));
        QCOMPARE(f->maskRows(sheet.id, sheet.columns[2].id, condition, unmask), std::optional<QString>());
        QCOMPARE(f.project().worksheets[0].columns[2].masked, after);
        // The mask belongs to the column given; the neighbouring column must not pick it up.
        QCOMPARE(f.project().worksheets[0].columns[1].masked, Masks());
        QVERIFY(f->isDirty());  // also when nothing matched
        endTurn();
        QCOMPARE(f.steps(), std::size_t(steps));
    }
};

LUMETRAX_TEST_MAIN(WorksheetRowsTest)

}  // namespace worksheet_rows_test

#include "WorksheetRowsTest.moc"

// Worksheet and column natives run from scripts through the real engine: results, the sentences
// of their errors, the dirty flag and one undo step per call.
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "core/model/Project.hpp"
#include "support/QtTestMain.hpp"

namespace worksheet_natives_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// An std::nullopt in the list stands for an empty cell, so gaps can be written in line with the
// numbers.
Cells cells(std::initializer_list<std::optional<double>> values) {
    return Cells(std::vector<std::optional<double>>(values));
}

}  // namespace

// The tests share one pattern: run a script through runner, then look at the project, the undo
// count and the dirty flag from C++. evaluate() gives a result as JSON text or a failure as
// "error: " and its sentence; run() gives something that tests false when the script went through.
class WorksheetNativesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Made anew in init() and dropped in cleanup(), so no worksheet, undo step or selection passes
    // from one test to the next.
    std::unique_ptr<NativeScriptRunner> runner;

    // The runner's undo count once fillBook() is done. steps() subtracts it, so the tests can
    // count from zero whatever the set-up left behind.
    std::size_t baseSteps = 0;

    AppState& state() { return runner->state(); }
    // Undo steps made since the test's fixture was set up.
    std::size_t steps() const { return runner->undoSteps() - baseSteps; }
    // at() throws when a script failed to make the sheet, instead of reading past the end. Look
    // the sheet up again after a script has run rather than keeping the reference, since adding or
    // deleting sheets can move them.
    const Worksheet& sheet(std::size_t i = 0) { return state().project().worksheets.at(i); }
    const Column& column(std::size_t c, std::size_t s = 0) { return sheet(s).columns.at(c); }

    // Book1 with A = 1, 2, 3 (x) and B = 10, 20, 30 (y), clean and with nothing to undo.
    void fillBook() {
        // Relies on a new runner's project already holding one worksheet with at least two
        // columns.
        state().updateProject([](Project& p) {
            p.worksheets[0].columns[0].values = cells({1, 2, 3});
            p.worksheets[0].columns[1].values = cells({10, 20, 30});
        });
        // Gives the clean starting point that the isDirty() checks rest on; it has to follow the
        // filling above.
        state().markSaved(QUrl::fromLocalFile("/nonexistent/x.lumetrax"));
        // Lets work queued by the changes run now, before init() reads the undo count and the test
        // starts.
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { fixture.setUpProgram("WorksheetNativesTest"); }
    void init() {
        fixture.setUpTest();
        runner = std::make_unique<NativeScriptRunner>();
        fillBook();
        // Has to come after fillBook(), or steps() would count the set-up as well.
        baseSteps = runner->undoSteps();
    }
    void cleanup() { runner.reset(); }

    // Each row pairs an expression with the exact text evaluate() must return. An expectation
    // ending in ": " is matched as a prefix instead.
    void results_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("json");
        QTest::newRow("sheets") << "__lx.sheets().map(s => s.name)" << R"(["Book1"])";
        // The name is asked for in lower case and still finds "Book1". A sheet outside any folder
        // reports null, and "Ax3" reads as short name A, role x, 3 rows.
        QTest::newRow("sheet info") << "(() => { const i = __lx.sheetInfo('book1'); return [i.name, i.rows, i.folder, "
                                       "i.notes, i.columns.map(c => c.short + c.role + c.rows)] })()"
                                    << R"(["Book1",3,null,"",["Ax3","By3"]])";
        // Null in place of the worksheet means the current one, and 'b' finds column B, so column
        // names ignore case too.
        QTest::newRow("column info") << "__lx.colInfo(null, 'b')"
                                     << R"({"comments":"","formula":null,"long":"","role":"y","rows":3,"short":"B","units":""})";
        // Column numbers count from 1, so 2 is B.
        QTest::newRow("column by number") << "__lx.getCol(null, 2)" << "[10,20,30]";
        QTest::newRow("texts of numbers") << "__lx.getText('Book1', 'A')" << R"(["1","2","3"])";
        QTest::newRow("unknown worksheet") << "__lx.findSheet('nope')" << "error: No worksheet “nope”";
        // The sheet has two columns, A and B, so 5 lies past the end; the sentence names the sheet
        // although the script passed null.
        QTest::newRow("column number too large") << "__lx.getCol(null, 5)"
                                                 << "error: Column 5 does not exist in “Book1”";
        QTest::newRow("unknown column") << "__lx.colInfo(null, 'Q')" << "error: No column “Q” in “Book1”";
        // Leaving the column out gets its own sentence, different from that for a name that is not
        // found.
        QTest::newRow("absent column") << "__lx.getCol(null)"
                                       << R"(error: Give a column as its name ("B") or number (2))";
        // The raw string needs the delimiter x because the sentence itself contains )" after
        // col(A, which would end a plain R"( string early.
        QTest::newRow("formula not a text") << "__lx.setFormula(null, null, 42)"
                                            << R"x(error: setValues needs a formula, e.g. "1240/col(A)")x";
        QTest::newRow("formula that does not parse") << "__lx.setFormula(null, null, '1+')"
                                                     << "error: Formula error: ";  // prefix checked below
    }
    void results() {
        QFETCH(QString, expression);
        QFETCH(QString, json);
        const QString got = runner->evaluate(expression);
        // The size check demands that some detail follows the prefix: a bare "error: Formula
        // error: " would fail.
        if (json.endsWith(": "))
            QVERIFY2(got.startsWith(json) && got.size() > json.size(), qPrintable(got));
        else
            QCOMPARE(got, json);
        // Reading and failing change nothing.
        QCOMPARE(steps(), std::size_t{0});
        QVERIFY(!state().isDirty());
    }

    // Null and undefined print as nothing: alone they give an empty line, and between other values
    // they are left out without a second space, hence "a 2.5 b".
    void printAndMessage() {
        QVERIFY(!runner->run("__lx.print(); __lx.print(null); __lx.print('a', 2.5, undefined, 'b')"));
        // Polls while events are processed, since the output may reach the runner after run() has
        // returned.
        QTRY_COMPARE(runner->outputs(), (QStringList{"", "", "a 2.5 b"}));
        // A value that is not a text sets an empty message, which is different from no message at
        // all.
        QVERIFY(!runner->run("__lx.message(42)"));
        QCOMPARE(state().message(), std::optional<QString>(QString()));
        QVERIFY(!runner->run("__lx.message('Done “x”')"));
        QCOMPARE(state().message(), std::optional<QString>(QStringLiteral("Done “x”")));
    }

    void newSheetIsSelectedAndNamedInOneStep() {
        // newSheet returns the sheet's id. That it equals findSheet(null) shows that the new sheet
        // has become the current one.
        QCOMPARE(runner->evaluate("__lx.newSheet('Run') === __lx.findSheet(null)"), QString("true"));
        QCOMPARE(sheet(1).name, std::string("Run"));
        QCOMPARE(steps(), std::size_t{1});
        QVERIFY(state().isDirty());
        // Null gets the next free default name, Book2, while an empty text is kept as the name. A
        // name already in use is accepted, so sheets 1 and 4 are both called "Run".
        QVERIFY(!runner->run("__lx.newSheet(null); __lx.newSheet(''); __lx.newSheet('Run')"));
        QCOMPARE(sheet(2).name, std::string("Book2"));
        QCOMPARE(sheet(3).name, std::string());
        // Of two sheets with the same name the first is found. The id is wrapped in quotes because
        // evaluate() returns JSON.
        QCOMPARE(runner->evaluate("__lx.findSheet('Run')"), QString::fromStdString('"' + sheet(1).id.string() + '"'));
        QCOMPARE(steps(), std::size_t{4});
        // The three sheets made by one script are still separate steps: the first undo goes from 5
        // sheets to 4, the next three go back to Book1 alone.
        state().undo();
        QCOMPARE(state().project().worksheets.size(), std::size_t{4});
        state().undo();
        state().undo();
        state().undo();
        QCOMPARE(state().project().worksheets.size(), std::size_t{1});
    }

    void renameAndDelete() {
        // A name that is not a text is ignored without an error, and the project stays clean.
        QVERIFY(!runner->run("__lx.renameSheet(null, 5)"));
        QVERIFY(!state().isDirty());
        QCOMPARE(sheet().name, std::string("Book1"));
        // Renaming to the same name marks the project dirty but leaves no undo step, so the dirty
        // flag and the undo count must be checked separately.
        QVERIFY(!runner->run("__lx.renameSheet('Book1', 'Book1')"));
        QVERIFY(state().isDirty());
        QCOMPARE(steps(), std::size_t{0});
        // Spaces around the name are kept, so the deletion below has to spell them too.
        QVERIFY(!runner->run("__lx.renameSheet(null, ' Data ')"));
        QCOMPARE(sheet().name, std::string(" Data "));
        QCOMPARE(steps(), std::size_t{1});
        QVERIFY(!runner->run("__lx.deleteSheet(' Data ')"));
        QVERIFY(state().project().worksheets.empty());
        QCOMPARE(steps(), std::size_t{2});
        // With no sheet left the list is simply empty, but null no longer has a current sheet to
        // stand for and becomes an error.
        QCOMPARE(runner->evaluate("__lx.sheets()"), QString("[]"));
        QCOMPARE(runner->evaluate("__lx.findSheet(null)"), QString("error: There is no worksheet"));
    }

    void folderPathOfSheetInfo() {
        state().updateProject([](Project& p) {
            // B is created inside A by passing A's id as its parent; the path is then written from
            // the outermost folder inwards.
            const Uuid a = p.folder("A", std::nullopt);
            p.worksheets[0].folderID = p.folder("B", a);
        });
        QCOMPARE(runner->evaluate("__lx.sheetInfo().folder"), QString(R"("A / B")"));
    }

    void textsOfCells() {
        state().updateProject([](Project& p) {
            Column& b = p.worksheets[0].columns[1];
            // Five numbers but six texts: the two lists may differ in length, and the sixth cell
            // has a text and no number.
            b.values = cells({1240, 0.000012, 3, 4, std::nullopt});
            b.texts = TextCells(std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "", "word",
                                                                         std::nullopt, "tail"});
        });
        // A text wins over the number, so the fourth cell reads "word" and not "4". Without a
        // text, or with an empty one as in the third cell, the number is written with up to six
        // significant digits. getCol looks at the numbers alone and ends after five.
        QCOMPARE(runner->evaluate("__lx.getText(null, 'B')"), QString(R"(["1240","1.2e-05","3","word",null,"tail"])"));
        QCOMPARE(runner->evaluate("__lx.getCol(null, 'B')"), QString("[1240,0.000012,3,4,null]"));
    }

    void setColumnCells_data() {
        QTest::addColumn<QString>("values");
        QTest::addColumn<QString>("numbers");  // getCol afterwards
        QTest::addColumn<QString>("texts");    // getText afterwards
        QTest::addColumn<bool>("hasTexts");
        // Six elements give four cells: empties at the end are cut off, while the one in the
        // middle stays as null.
        QTest::newRow("numbers") << "[1, 2.5, null, 4, null, undefined]"
                                 << "[1,2.5,null,4]" << R"(["1","2.5",null,"4"])" << false;
        // ' 7 ' is read as the number 7 despite its spaces and true as 1; 'n/a' is no number, so
        // it is kept as a text and its number is empty.
        QTest::newRow("mixed") << "[1, 'n/a', ' 7 ', true]"
                               << "[1,null,7,1]" << R"(["1","n/a","7","1"])" << true;
        // Long enough for the packed road both ways.
        QString numbers = "[", texts = "[";
        // Element 70 is a text, so its number is null; element 80 is empty in both lists. Quarters
        // are exact in binary, so both sides print the same digits.
        for (int i = 0; i < 100; ++i) {
            const QString sep = i ? "," : "";
            numbers += sep + (i == 70 || i == 80 ? QString("null") : QString::number(i / 4.0));
            texts += sep + (i == 70 ? QString(R"("n/a")") : i == 80 ? QString("null") : "\"" + QString::number(i / 4.0) + "\"");
        }
        QTest::newRow("long, a text part-way") << "Array.from({length: 100}, (_, i) => i === 70 ? 'n/a' : i === 80 ? null : i / 4)"
                                               << numbers + "]" << texts + "]" << true;
        // Something other than an array empties the column instead of failing, and
        // setColumnCells() still expects one undo step for it.
        QTest::newRow("not an array") << "5"
                                      << "[]"
                                      << "[]" << false;
        // 100 elements, element i given by a JavaScript expression in i, the expected number and
        // text of each cell by the same case in C++ (null where the cell is empty; the last cell
        // with a number or text ends both lists).
        struct Cell {
            QString number, text;
        };
        // The JavaScript element and the C++ function describe the same row twice and nothing ties
        // them together, so a change to one needs the same change to the other.
        const auto longRow = [](const char* name, const QString& element, auto expected, bool hasTexts) {
            QStringList numbers, texts;
            // Stays -1 when no cell holds anything; mid(0, 0) then gives an empty list and the
            // expectation becomes "[]".
            int last = -1;
            for (int i = 0; i < 100; ++i) {
                const Cell cell = expected(i);
                numbers << cell.number;
                texts << cell.text;
                if (cell.number != "null" || cell.text != "null") last = i;
            }
            QTest::newRow(name) << "Array.from({length: 100}, (_, i) => " + element + ")"
                                << "[" + numbers.mid(0, last + 1).join(',') + "]"
                                << "[" + texts.mid(0, last + 1).join(',') + "]" << hasTexts;
        };
        // Values of few digits, which JSON and "%g" both write as Qt does.
        const auto number = [](double v) {
            // The number takes the shortest digits that read back exactly, the text six
            // significant digits. They agree for values such as -6.75, which is why the rows keep
            // to short ones.
            return Cell{QString::number(v, 'g', QLocale::FloatingPointShortest), "\"" + QString::number(v, 'g', 6) + "\""};
        };
        const Cell empty{"null", "null"};
        // Nothing but numbers: the packed road, where what is not finite is an empty cell.
        longRow("long numbers, not finite ones empty",
                "i === 3 ? NaN : i === 4 ? Infinity : i === 5 ? -Infinity : i >= 97 ? NaN : i * 0.25 - 7",
                [&](int i) { return i == 3 || i == 4 || i == 5 || i >= 97 ? empty : number(i * 0.25 - 7); }, false);
        // Negative zero loses its sign in the JSON number but keeps it in the text "-0".
        longRow("long numbers, -0 first", "i === 0 ? -0 : i % 2 ? i * 1000 : -i / 8",
                [&](int i) { return i == 0 ? Cell{"0", R"("-0")"} : number(i % 2 ? i * 1000 : -i / 8.0); }, false);
        // Every other kind of element part-way and first: the list road, with the leading numbers
        // already read in one go.
        longRow("long mixed: null, undefined, NaN, booleans, number texts",
                "i >= 60 && i <= 68 ? [null, undefined, NaN, true, false, ' 2.5 ', '1.5D3', [4], {}][i - 60] : "
                "i >= 95 ? null : i",
                [&](int i) {
                    // Case i is entry i - 60 of the JavaScript list: '1.5D3' is read with D as
                    // exponent sign, giving 1500, while the array [4] and the object {} count as
                    // empty cells and not as texts. Hence no texts are expected.
                    switch (i) {
                        case 60: case 61: case 62: case 68: return empty;
                        case 63: return number(1);
                        case 64: return number(0);
                        case 65: return number(2.5);
                        case 66: return number(1500);
                        case 67: return empty;  // a nested array
                        default: return i >= 95 ? empty : number(i);
                    }
                },
                false);
        // '1,5' with a decimal comma is not taken as a number and stays a text. The text in
        // element 99 keeps both lists at their full 100 entries.
        longRow("long mixed, texts first and last", "i === 0 ? 'first' : i === 99 ? 'last' : i === 50 ? '1,5' : i",
                [&](int i) {
                    if (i == 0) return Cell{"null", R"("first")"};
                    if (i == 99) return Cell{"null", R"("last")"};
                    if (i == 50) return Cell{"null", R"("1,5")"};
                    return number(i);
                },
                true);
        longRow("long, only empties", "i % 2 ? null : NaN", [&](int) { return empty; }, false);
        longRow("long, nothing but NaN", "NaN", [&](int) { return empty; }, false);
    }
    void setColumnCells() {
        QFETCH(QString, values);
        QFETCH(QString, numbers);
        QFETCH(QString, texts);
        QFETCH(bool, hasTexts);
        // Gives B a formula and a mask first, to show that setCol drops the one and keeps the
        // other.
        state().updateProject([](Project& p) {
            p.worksheets[0].columns[1].formula = "col(A)*2";
            p.worksheets[0].columns[1].masked = std::vector<std::int64_t>{1};
        });
        // Read after the change above, so that a step made by it is not counted as the script's.
        const std::size_t before = steps();
        QVERIFY(!runner->run("__lx.setCol(null, 'B', " + values + ")"));
        QCOMPARE(steps(), before + 1);
        QVERIFY(state().isDirty());
        QCOMPARE(runner->evaluate("__lx.getCol(null, 'B')"), numbers);
        QCOMPARE(runner->evaluate("__lx.getText(null, 'B')"), texts);
        // The column has a text list only if some cell really stayed a text; number texts such as
        // ' 7 ' do not create one.
        QCOMPARE(column(1).texts.has_value(), hasTexts);
        QVERIFY(!column(1).formula);
        QCOMPARE(column(1).masked, std::optional<std::vector<std::int64_t>>(std::vector<std::int64_t>{1}));
        // With the formula gone, a change of A no longer rewrites B.
        const auto b = column(1).values;
        // Were col(A)*2 still in force, B would now become 18, 18, 18.
        QVERIFY(!runner->run("__lx.setCol(null, 'A', [9, 9, 9])"));
        QVERIFY(column(1).values == b);
        // A new column takes the same values through the same reader.
        QCOMPARE(runner->evaluate("__lx.addCol(null, {values: " + values + "})"), QString(R"("C")"));
        QCOMPARE(runner->evaluate("__lx.getCol(null, 'C')"), numbers);
        QCOMPARE(runner->evaluate("__lx.getText(null, 'C')"), texts);
        QCOMPARE(column(2).texts.has_value(), hasTexts);
    }

    void addColumns() {
        // Without options the new column takes the next letter, the role y and no cells.
        QCOMPARE(runner->evaluate("__lx.addCol(null)"), QString(R"("C")"));
        QCOMPARE(column(2).role, ColumnRole::y);
        QVERIFY(column(2).isEmpty());
        QCOMPARE(runner->evaluate("__lx.addCol('Book1', {values: [1, 'a'], role: 'yerr', longName: 'L', units: 'u', "
                                  "comments: 'c'})"),
                 QString(R"("D")"));
        const Column& d = column(3);
        QCOMPARE(d.role, ColumnRole::yError);
        // Joins the three fields so that one comparison also catches a mix-up between them: L, u
        // and c.
        QCOMPARE(d.longName + d.units + d.comments, std::string("Luc"));
        QCOMPARE(d.values.size(), std::size_t{2});
        QCOMPARE(d.text(1), std::optional<std::string>("a"));
        // An unknown role falls back to y and a long name that is not a text to an empty one;
        // neither makes the call fail.
        QCOMPARE(runner->evaluate("__lx.addCol(null, {role: 'sideways', longName: 3})"), QString(R"("E")"));
        QCOMPARE(column(4).role, ColumnRole::y);
        QCOMPARE(column(4).longName, std::string());
        QCOMPARE(steps(), std::size_t{3});
    }

    void columnProperties() {
        // Nothing valid is left to set, so there is no undo step, yet the project is marked dirty,
        // just as when renaming to the same name.
        QVERIFY(!runner->run("__lx.setColProps(null, 'B', {role: 'sideways'})"));
        QCOMPARE(steps(), std::size_t{0});
        QVERIFY(state().isDirty());
        QCOMPARE(column(1).role, ColumnRole::y);
        // Four properties in one call make one step. The number given for units leaves them empty
        // without stopping the others, and the role is accepted in upper case.
        QVERIFY(!runner->run("__lx.setColProps(null, 'B', {longName: 'Abs', units: 5, comments: 'c', role: 'X'})"));
        QCOMPARE(steps(), std::size_t{1});
        QCOMPARE(column(1).longName, std::string("Abs"));
        QCOMPARE(column(1).units, std::string());
        QCOMPARE(column(1).comments, std::string("c"));
        QCOMPARE(column(1).role, ColumnRole::x);
    }

    void deleteColumnReplacesTheSelection() {
        // Selects A, the column that is not deleted: the selection must end up empty even though A
        // still exists.
        state().setSelectedColumnIDs({column(0).id});
        QVERIFY(!runner->run("__lx.deleteCol(null, 'B')"));
        QCOMPARE(sheet().columns.size(), std::size_t{1});
        QCOMPARE(column(0).shortName, std::string("A"));
        QVERIFY(state().selectedColumnIDs().empty());
        QCOMPARE(steps(), std::size_t{1});
    }

    void formulas() {
        // Null as the column makes a new one, here C, and returns its name.
        QCOMPARE(runner->evaluate("__lx.setFormula(null, null, '1240/col(A)')"), QString(R"("C")"));
        QCOMPARE(runner->evaluate("__lx.getCol(null, 'C')"), QString("[1240,620,413.3333333333333]"));
        QCOMPARE(column(2).formula, std::optional<std::string>("1240/col(A)"));
        // Gives B a role other than y beforehand, so that the next call can show whether it leaves
        // the role alone.
        state().updateProject([](Project& p) { p.worksheets[0].columns[1].role = ColumnRole::yError; });
        // With auto: false the values are calculated once, giving 2, 4, 6, and the formula is not
        // kept. The long name is applied, but role 'x' does not replace the role B already has.
        QCOMPARE(runner->evaluate("__lx.setFormula(null, 'B', 'col(A)*2', {auto: false, role: 'x', longName: 'Two'})"),
                 QString(R"("B")"));
        QCOMPARE(column(1).role, ColumnRole::yError);
        QCOMPARE(column(1).longName, std::string("Two"));
        QVERIFY(!column(1).formula);
        QCOMPARE(runner->evaluate("__lx.getCol(null, 2)"), QString("[2,4,6]"));
        // Three steps so far: the new column C, the role change made from C++ and the formula on
        // B. The failing call below must not add a fourth.
        const std::size_t made = steps();
        QCOMPARE(runner->evaluate("__lx.setFormula(null, 'Q', '1')"), QString("error: No column “Q” in “Book1”"));
        QCOMPARE(steps(), made);
        QCOMPARE(made, std::size_t{3});
    }
};

LUMETRAX_TEST_MAIN(WorksheetNativesTest)

}  // namespace worksheet_natives_test

#include "WorksheetNativesTest.moc"

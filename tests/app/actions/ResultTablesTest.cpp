// Publishing result tables: the worksheet of one, three and a wider later table (columns, long
// names, roles, number and text cells, trailing empties, notes), which cells become numbers, its
// name and folder, one undo step, and the report that opens 0.35 s later in interactive use only.
#include <QtTest>

#include <cmath>

#include "ActionsFixture.hpp"
#include "core/model/ProjectFile.hpp"
#include "support/QtTestMain.hpp"

namespace result_tables_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Texts = std::vector<std::optional<std::string>>;
using Values = std::vector<std::optional<double>>;

StatTable oneSampleTable() {
    return StatTable{"One-sample t-test",
                     {"Statistic", "Value"},
                     {{"Data", "Before"},
                      {"N", "7"},
                      {"Mean", "5.54286"},
                      {"SD", "0.479086"},
                      {"Test mean μ₀", "5"},
                      {"t", "2.99792"},
                      {"DF", "6"},
                      {"p (two-tailed)", "0.0241"},
                      {"Mean − μ₀", "0.542857"},
                      {"95% CI", "0.0997761 … 0.985938"},
                      {"Decision at α = 0.05", "Mean differs from μ₀"}}};
}

Values values(const Column& c) {
    return Values(c.values.begin(), c.values.end());
}

Texts texts(const Column& c) {
    return c.texts ? Texts(c.texts->begin(), c.texts->end()) : Texts{};
}

struct Published {
    EditingFixture f;
    Uuid id;
    Published(const std::vector<StatTable>& tables, Project project = {}, std::optional<Uuid> near = std::nullopt,
              bool interactive = false)
        : f(std::move(project)) {
        id = f->publishTables(tables, "Stats", near, QStringLiteral("t-Test"), interactive);
    }
    const Worksheet& sheet() const { return *f.project().worksheet(id); }
};

}  // namespace

class ResultTablesTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        // Nothing scheduled by one test may reach the next.
        runDelayedBlocks(10000);
    }

    // One table: column A holds the captions as text, column B numbers where a cell is a number and
    // text where it is not; the header names the columns; title and header are not cells.
    void testOneTable() {
        const StatTable table = oneSampleTable();
        Published p({table});
        const Worksheet& sheet = p.sheet();
        QCOMPARE(sheet.name, std::string("Stats1"));
        QCOMPARE(sheet.notes, table.text());
        QVERIFY(!sheet.folderID);
        QCOMPARE(sheet.columns.size(), std::size_t{2});
        const Column& a = sheet.columns[0];
        const Column& b = sheet.columns[1];
        QCOMPARE(a.shortName, std::string("A"));
        QCOMPARE(b.shortName, std::string("B"));
        QCOMPARE(a.longName, std::string("Statistic"));
        QCOMPARE(b.longName, std::string("Value"));
        QVERIFY(a.role == ColumnRole::label && b.role == ColumnRole::y);
        QVERIFY(a.units.empty() && a.comments.empty() && !a.formula && !a.formulaAuto && !a.masked);
        Texts captions;
        for (const auto& row : table.rows) captions.emplace_back(row[0]);
        QCOMPARE(texts(a), captions);
        QCOMPARE(values(a), Values(11));
        QCOMPARE(values(b), (Values{std::nullopt, 7, 5.54286, 0.479086, 5, 2.99792, 6, 0.0241, 0.542857, std::nullopt,
                                    std::nullopt}));
        QCOMPARE(texts(b),
                 (Texts{"Before", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, "0.0997761 … 0.985938", "Mean differs from μ₀"}));
    }

    // A column of numbers and empty cells only has no text cells at all.
    void testNumbersOnlyColumnHasNoTexts() {
        Published p({StatTable{
            "T", {"Statistic", "Before", "After"}, {{"N", "7", "6"}, {"Mean", "5.5", ""}, {"SD", "1", "2"}}}});
        const Worksheet& sheet = p.sheet();
        QCOMPARE(sheet.columns.size(), std::size_t{3});
        QVERIFY(!sheet.columns[1].texts && !sheet.columns[2].texts);
        QCOMPARE(values(sheet.columns[2]), (Values{6, std::nullopt, 2}));
        // Column A keeps its texts even where a caption is a number.
        Published q({StatTable{"T", {"k", "v"}, {{"1", "2"}, {"x", "3"}}}});
        QCOMPARE(texts(q.sheet().columns[0]), (Texts{std::nullopt, "x"}));
        QCOMPARE(values(q.sheet().columns[0]), (Values{1, std::nullopt}));
    }

    // Three tables: rows and notes of the first, then for each later one an empty row, its title in
    // column A, its header as a row, its rows and its notes. A later table wider than the first adds
    // columns whose long name is empty. Trailing empty cells of a column are dropped, inner ones kept.
    void testThreeTables() {
        const StatTable first{
            "One-Way ANOVA", {"Source", "DF", "F"}, {{"Between", "2", "45.9"}, {"Within", "15", ""}}, {"Note one."}};
        const StatTable second{"Group means", {"Group", "N"}, {{"A", "7"}, {"B", "6"}}, {}};
        const StatTable third{"Pairs",
                              {"Groups", "Diff", "CI", "p", "Sig"},
                              {{"A − B", "0.93", "0.35 … 1.5", "0.0023", "Yes"}},
                              {"Note two.", "Note three."}};
        Published p({first, second, third});
        const Worksheet& sheet = p.sheet();
        QCOMPARE(sheet.notes, first.text() + "\n\n" + second.text() + "\n\n" + third.text());
        QCOMPARE(sheet.columns.size(), std::size_t{5});
        QCOMPARE(sheet.columns[2].longName, std::string("F"));
        QCOMPARE(sheet.columns[3].longName, std::string());
        QCOMPARE(sheet.columns[4].longName, std::string());
        QCOMPARE(sheet.columns[4].shortName, std::string("E"));
        QVERIFY(sheet.columns[3].role == ColumnRole::y);

        // Grid rows: Between, Within, Note one., (empty), Group means, header 2, A, B, (empty), Pairs,
        // header 3, A − B, Note two., Note three.
        const std::optional<std::string> none;
        QCOMPARE(texts(sheet.columns[0]), (Texts{"Between", "Within", "Note one.", none, "Group means", "Group", "A",
                                                 "B", none, "Pairs", "Groups", "A − B", "Note two.", "Note three."}));
        const std::nullopt_t empty = std::nullopt;
        QCOMPARE(values(sheet.columns[1]),
                 (Values{2, 15, empty, empty, empty, empty, 7, 6, empty, empty, empty, 0.93}));
        QCOMPARE(texts(sheet.columns[1]),
                 (Texts{none, none, none, none, none, "N", none, none, none, none, "Diff", none}));
        // F column: a number, an inner empty cell kept, then nothing until the third table's "CI".
        QCOMPARE(values(sheet.columns[2]).size(), std::size_t{12});
        QCOMPARE(values(sheet.columns[2])[0], std::optional<double>(45.9));
        QCOMPARE(texts(sheet.columns[2])[10], std::optional<std::string>("CI"));
        QCOMPARE(texts(sheet.columns[2])[11], std::optional<std::string>("0.35 … 1.5"));
        QCOMPARE(values(sheet.columns[3]).size(), std::size_t{12});
        QCOMPARE(values(sheet.columns[3])[11], std::optional<double>(0.0023));
        QCOMPARE(texts(sheet.columns[4]).back(), std::optional<std::string>("Yes"));
        // Columns of different lengths: A runs to the last note, the others end at the pair row.
        QCOMPARE(values(sheet.columns[0]).size(), std::size_t{14});
        QCOMPARE(values(sheet.columns[4]).size(), std::size_t{12});
    }

    // Which whole texts become numbers: a finite number in C notation (sign, decimals, exponent,
    // hexadecimal) with nothing before or after it; the words for infinity and not-a-number, and
    // numbers too large for a double, stay text.
    void testNumberCells_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("number");
        QTest::newRow("p") << QStringLiteral("0.0123") << true << 0.0123;
        QTest::newRow("exponent") << QStringLiteral("1.23457e-05") << true << 1.23457e-05;
        QTest::newRow("sign") << QStringLiteral("-4") << true << -4.0;
        QTest::newRow("plus") << QStringLiteral("+2.5") << true << 2.5;
        QTest::newRow("hexadecimal") << QStringLiteral("0x1p3") << true << 8.0;
        QTest::newRow("p = ") << QStringLiteral("p = 0.0123") << false << 0.0;
        QTest::newRow("dash") << QStringLiteral("—") << false << 0.0;
        QTest::newRow("leading blank") << QStringLiteral(" 1") << false << 0.0;
        QTest::newRow("trailing blank") << QStringLiteral("1 ") << false << 0.0;
        QTest::newRow("left over") << QStringLiteral("1.5x") << false << 0.0;
        QTest::newRow("comma") << QStringLiteral("1,5") << false << 0.0;
        QTest::newRow("NaN") << QStringLiteral("NaN") << false << 0.0;
        QTest::newRow("nan") << QStringLiteral("nan") << false << 0.0;
        QTest::newRow("inf") << QStringLiteral("inf") << false << 0.0;
        QTest::newRow("-Infinity") << QStringLiteral("-Infinity") << false << 0.0;
        QTest::newRow("overflow") << QStringLiteral("1e999") << false << 0.0;
    }
    void testNumberCells() {
        QFETCH(QString, cell);
        QFETCH(bool, isNumber);
        QFETCH(double, number);
        Published p({StatTable{"T", {"Data", "N"}, {{cell.toStdString(), cell.toStdString()}}}});
        const Column& b = p.sheet().columns[1];
        QCOMPARE(b.values.size(), std::size_t{1});
        if (isNumber) {
            QCOMPARE(b.values[0], std::optional<double>(number));
            QVERIFY(!b.texts);
        } else {
            QVERIFY(!b.values[0]);
            QCOMPARE(texts(b), (Texts{cell.toStdString()}));
        }
        // Column A holds the same cell as a number or as text the same way.
        QCOMPARE(p.sheet().columns[0].values[0].has_value(), isNumber);
    }

    // A data set named "NaN" or "inf" stays a name, so the document can still be saved.
    void testNonFiniteWordsKeepTheDocumentSavable() {
        Published p({StatTable{"Correlation", {"", "NaN", "inf"}, {{"NaN", "1", "0.5"}, {"inf", "0.5", "1"}}}});
        for (const Column& c : p.sheet().columns)
            for (const auto& v : c.values) QVERIFY(!v || std::isfinite(*v));
        QCOMPARE(p.sheet().columns[0].text(0), std::optional<std::string>("NaN"));
        QCOMPARE(p.sheet().columns[1].longName, std::string("NaN"));
        QVERIFY(!ProjectFile::serialize(p.f.project()).empty());  // throws on a non-finite number
    }

    // The folder of `near`, or none when `near` names no worksheet; names count on.
    void testNameAndFolder() {
        ProjectFolder folder = makeFolder("Results");
        Worksheet source = sheetOf("Data", {numberColumn("A", "x", "", ColumnRole::x)});
        source.folderID = folder.id;
        Worksheet taken = sheetOf("Stats1", {});
        Project project;
        project.worksheets = {source, taken};
        project.folders = std::vector<ProjectFolder>{folder};
        Published p({oneSampleTable()}, project, source.id);
        QCOMPARE(p.sheet().name, std::string("Stats2"));
        QCOMPARE(p.sheet().folderID, std::optional<Uuid>(folder.id));
        const Uuid gone = p.f->publishTables({oneSampleTable()}, "Compare", Uuid::random(), "Compare Models", false);
        endTurn();
        const Worksheet* other = p.f.project().worksheet(gone);
        QVERIFY(other);
        QCOMPARE(other->name, std::string("Compare1"));
        // Post-processing files an item without folder into the active folder; there is none here.
        QVERIFY(!other->folderID);
    }

    // One undo step, the document dirty, selection and last graph untouched, nothing scheduled.
    void testOneUndoStepAndNoReport() {
        Worksheet data = sheetOf("Data", {numberColumn("A", "x", "", ColumnRole::x)});
        Project project;
        project.worksheets = {data};
        Published p({oneSampleTable(), oneSampleTable()}, project, data.id, false);
        endTurn();
        QCOMPARE(p.f.steps(), std::size_t{1});
        QVERIFY(p.f->isDirty());
        QVERIFY(!p.f->selection());
        QVERIFY(!p.f->lastGraphID());
        QVERIFY(!p.f->message());
        QVERIFY(pendingDelays().empty());
        QVERIFY(!p.f->report());
        p.f->undo();
        QCOMPARE(p.f.project().worksheets.size(), std::size_t{1});
    }

    // Interactive: the report opens 0.35 s later with the title and the tables, not before; a state
    // that is gone by then opens nothing.
    void testReportLater() {
        const std::vector<StatTable> tables{oneSampleTable()};
        Published p(tables, {}, std::nullopt, true);
        QSignalSpy opened(&*p.f, &AppState::reportChanged);
        QCOMPARE(pendingDelays(), (std::vector<int>{350}));
        QCOMPARE(runDelayedBlocks(349), 0);
        QVERIFY(!p.f->report());
        QCOMPARE(runDelayedBlocks(350), 1);
        QCOMPARE(opened.count(), 1);
        QVERIFY(p.f->report());
        QCOMPARE(p.f->report()->title, QStringLiteral("t-Test"));
        QCOMPARE(p.f->report()->tables.size(), std::size_t{1});
        QCOMPARE(p.f->report()->tables[0].rows, tables[0].rows);

        auto gone = std::make_unique<AppState>();
        gone->publishTables(tables, "Stats", std::nullopt, QStringLiteral("t-Test"), true);
        gone.reset();
        runDelayedBlocks(1000);  // finds no state and opens nothing
    }
};

LUMETRAX_TEST_MAIN(ResultTablesTest)

}  // namespace result_tables_test

#include "ResultTablesTest.moc"

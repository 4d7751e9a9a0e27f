// Worksheet and column editing through AppState: typed cells (headers taken as typed, trimming,
// numbers, texts, refusals with a beep, unchanged entries that record nothing), the deletion of
// worksheets and columns with their plots and stored analyses, column roles, formula-filled
// columns and cleared formulas.
#include <cmath>
#include <functional>

#include <QtTest>

#include "ScriptedPrompter.hpp"
#include "StateTestSupport.hpp"
#include "app/state/LongTask.hpp"
#include "core/model/AnalysisOperation.hpp"
#include "core/model/PlotSpec.hpp"
#include "support/QtTestMain.hpp"

namespace worksheet_editing_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Long name, units and comments start out empty and the id is random, so two columns made with the
// same arguments are still different columns. Leaving out texts gives a column without a text
// list, which is not the same as a column with an empty list.
Column makeColumn(std::string shortName, ColumnRole role, std::vector<std::optional<double>> values = {},
                  std::optional<std::vector<std::optional<std::string>>> texts = std::nullopt) {
    Column column(Uuid::random(), std::move(shortName), "", "", "", role, Cells(std::move(values)));
    if (texts) column.texts = TextCells(std::move(*texts));
    return column;
}

// A one-line picture of a column: names, values ("_" for an empty cell) and texts ("-" when the
// column has no text list).
QString describe(const Column& c) {
    QStringList values;
    // Seventeen significant digits are enough to tell any two doubles apart, so two values that
    // differ in the last bit do not print alike. Whole numbers stay short: 1500 prints as 1500.
    for (const auto& v : c.values) values << (v ? QString::number(*v, 'g', 17) : QStringLiteral("_"));
    QString texts = QStringLiteral("-");
    if (c.texts) {
        QStringList entries;
        for (const auto& t : c.texts->vector()) entries << (t ? QString::fromStdString(*t) : QStringLiteral("_"));
        texts = QLatin1Char('[') + entries.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // The one arg() call with several strings fills the places in a single pass, so a percent sign
    // inside a name is not taken for a place. The short name, the role and the formula are left
    // out and have to be checked separately.
    return QStringLiteral("'%1' '%2' '%3' v:%4 t:%5")
        .arg(QString::fromStdString(c.longName), QString::fromStdString(c.units), QString::fromStdString(c.comments),
             values.join(QLatin1Char(',')), texts);
}

// Columns: A empty x, B y with 1, 2, _, 4 (long name "  Time ", units "s"), C empty label,
// D x with the texts a, b, E empty y, F x with the one text "only".
Worksheet gridSheet() {
    // The six columns have the indexes 0 to 5, which the table of editCell() uses directly; 6 is
    // the first index past the end.
    Worksheet sheet(Uuid::random(), "Grid", "", {});
    sheet.columns.push_back(makeColumn("A", ColumnRole::x));
    sheet.columns.push_back(makeColumn("B", ColumnRole::y, {1.0, 2.0, std::nullopt, 4.0}));
    // The blanks at both ends are deliberate test data: typing the same text must count as no
    // change, which would fail if header texts were trimmed.
    sheet.columns[1].longName = "  Time ";
    sheet.columns[1].units = "s";
    sheet.columns.push_back(makeColumn("C", ColumnRole::label));
    sheet.columns.push_back(makeColumn("D", ColumnRole::x, {}, std::vector<std::optional<std::string>>{"a", "b"}));
    sheet.columns.push_back(makeColumn("E", ColumnRole::y));
    sheet.columns.push_back(makeColumn("F", ColumnRole::x, {}, std::vector<std::optional<std::string>>{"only"}));
    return sheet;
}

// A state holding one worksheet, with the turn over and the document clean.
struct GridState {
    // state has to be declared before prompter, because the prompter's initialiser already uses
    // it. The prompter is held by reference, so the tests read the log that the state's own
    // prompts write to.
    StateUnderTest state;
    ScriptedPrompter& prompter = scriptPrompter(*state);
    Uuid sheetID;
    std::size_t startDepth = 0;

    explicit GridState(Worksheet sheet) {
        // The id is taken before the worksheet is moved into the project, as a moved-from
        // worksheet must not be read any more.
        sheetID = sheet.id;
        Project project;
        project.worksheets.push_back(std::move(sheet));
        state->setProject(std::move(project));
        state->setIsDirty(false);
        // The turn is ended before the depth is read, so whatever the set-up recorded is counted
        // in startDepth and does not run together with the first edit of the test.
        endTurn();
        startDepth = state->history().undoStack().size();
    }
    // Looks the worksheet up on each call and returns a reference into the current project. Tests
    // that compare an earlier state take a copy first. The lookup is dereferenced unchecked, so
    // the worksheet must still be in the project.
    const Worksheet& sheet() const { return *state.state->project().worksheet(sheetID); }
    // Undo steps recorded since the set-up.
    std::size_t undoDepth() const { return state.state->history().undoStack().size() - startDepth; }
};

// Starts from the placeholder and gives it an id of its own, so that several plots in one graph
// can be told apart. Without an x column the plot runs over row numbers, and without an error
// column it has no error bars.
PlotSpec makePlot(const Uuid& sheet, std::optional<Uuid> x, const Uuid& y, std::optional<Uuid> error = std::nullopt) {
    PlotSpec plot = PlotSpec::placeholder();
    plot.id = Uuid::random();
    plot.worksheetID = sheet;
    plot.xColumnID = x;
    plot.yColumnID = y;
    plot.errorColumnID = error;
    return plot;
}

// The operation reads column y of the first worksheet, with no x column, and lists the columns it
// writes in the output worksheet. Deletion tests need both ends, as an operation can lose its
// source or its output.
AnalysisOperation makeOperation(const Uuid& sheet, const Uuid& y, const Uuid& outputSheet, std::vector<Uuid> outputs) {
    // Not automatic: the engine is not run by these tests.
    return AnalysisOperation(Uuid::random(), AnalysisOp::smooth, AnalysisSource(sheet, std::nullopt, y), {},
                             outputSheet, std::move(outputs), false);
}

// Reduces a graph to the y columns of its plots, in order. That is enough to see which plots are
// left after a deletion.
std::vector<Uuid> plotYs(const Graph& graph) {
    std::vector<Uuid> ys;
    for (const PlotSpec& p : graph.plots) ys.push_back(p.yColumnID);
    return ys;
}

}  // namespace

// The tests drive an AppState through GridState or a bare StateUnderTest and check four things
// after an action: the cells, the dirty flag, the number of undo steps and, where prompts matter,
// the prompter's log. Undoing and comparing with a copy shows that a step holds the whole change.
class WorksheetEditingTest : public QObject {
    Q_OBJECT

private slots:
    // Grid rows 0, 1 and 2 are the long name, the units and the comments; data starts at row 3.
    // Row 5 is thus the third value, index 2. An empty last column means that nothing may change,
    // whether the entry was refused with a beep or just equal to what was there.
    void editCell_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("beeps");
        QTest::addColumn<QString>("after");  // the column afterwards; empty: nothing changes

        // Headers: exactly as typed.
        QTest::newRow("same long name with its blanks") << 1 << 0 << "  Time " << false << "";
        QTest::newRow("long name keeps blanks and tabs")
            << 1 << 0 << " Temp\t" << false << "' Temp\t' 's' '' v:1,2,_,4 t:-";
        QTest::newRow("long name keeps a line feed") << 1 << 0 << "a\n" << false << "'a\n' 's' '' v:1,2,_,4 t:-";
        // For a header an empty text is a value like any other: it empties the field and is
        // recorded as a change.
        QTest::newRow("empty units empty the field") << 1 << 1 << "" << false << "'  Time ' '' '' v:1,2,_,4 t:-";
        QTest::newRow("comments") << 1 << 2 << " c " << false << "'  Time ' 's' ' c ' v:1,2,_,4 t:-";
        QTest::newRow("same units") << 1 << 1 << "s" << false << "";
        // Number cells.
        QTest::newRow("number") << 1 << 3 << "7" << false << "'  Time ' 's' '' v:7,2,_,4 t:-";
        // Row 5 is the empty third cell of B, so the number fills the gap and the values around it
        // stay.
        QTest::newRow("blanks around an exponent")
            << 1 << 5 << " 1.5e3\t" << false << "'  Time ' 's' '' v:1,2,1500,4 t:-";
        // The exponent may be written with D as in Fortran: 2D3 is read as 2 times 10 to the power
        // of 3, which is 2000.
        QTest::newRow("D exponent") << 1 << 5 << "2D3" << false << "'  Time ' 's' '' v:1,2,2000,4 t:-";
        // The no-break space, the ideographic space and the thin space are trimmed like ordinary
        // blanks, which leaves -5.
        QTest::newRow("Unicode spaces trimmed")
            << 1 << 5 << QString::fromUtf8("\u00A0-5\u3000\u2009") << false << "'  Time ' 's' '' v:1,2,-5,4 t:-";
        // Row 8 is index 5, while B has four values with the indexes 0 to 3. The column grows to
        // six cells, and the skipped index 4 becomes an empty cell.
        QTest::newRow("beyond the end extends") << 1 << 8 << "9" << false << "'  Time ' 's' '' v:1,2,_,4,_,9 t:-";
        QTest::newRow("decimal comma refused") << 1 << 3 << "1,5" << true << "";
        // A line feed is not among the trimmed characters, so "5\n" is not a number. Y columns
        // take numbers only, and the entry is refused.
        QTest::newRow("line feed not trimmed") << 1 << 3 << "5\n" << true << "";
        QTest::newRow("nan refused") << 1 << 3 << "nan" << true << "";
        QTest::newRow("infinity refused") << 1 << 3 << "inf" << true << "";
        // 1e400 is beyond the range of a double, whose largest value is about 1.8e308. It is
        // refused and does not end up as infinity in the cell.
        QTest::newRow("overflow refused") << 1 << 3 << "1e400" << true << "";
        QTest::newRow("same value with blanks") << 1 << 4 << " 2 " << false << "";
        // The typed text is compared as a number, so 2.0e0 equals the stored 2 and no step is
        // recorded.
        QTest::newRow("same value written otherwise") << 1 << 4 << "2.0e0" << false << "";
        // Row 6 is the last value, 4. Once it is cleared, the empty cell before it is at the end
        // too, and both go: 1, 2, _, 4 becomes 1, 2. Columns do not keep empty cells at their end.
        QTest::newRow("clearing the last drops trailing empties")
            << 1 << 6 << "" << false << "'  Time ' 's' '' v:1,2 t:-";
        // Text that consists of blanks clears the cell. As later values follow, the cell stays as
        // a gap and the column keeps its length.
        QTest::newRow("clearing a middle cell") << 1 << 3 << " " << false << "'  Time ' 's' '' v:_,2,_,4 t:-";
        QTest::newRow("clearing an empty cell") << 1 << 5 << "" << false << "";
        // Clearing far beyond the end must not lengthen the column to reach that row.
        QTest::newRow("clearing beyond the end") << 1 << 40 << "" << false << "";
        // E is as empty as A, yet the word is refused because E is a y column. In the x column A a
        // word starts a text list instead.
        QTest::newRow("word into empty Y") << 4 << 3 << "abc" << true << "";
        QTest::newRow("number into empty X") << 0 << 3 << "5" << false << "'' '' '' v:5 t:-";
        // Text cells.
        QTest::newRow("word into empty X makes texts") << 0 << 4 << " abc " << false << "'' '' '' v: t:[_,abc]";
        QTest::newRow("word into label") << 2 << 3 << "peak" << false << "'' '' '' v: t:[peak]";
        // A label column stores what is typed as text, even if it would read as a number.
        QTest::newRow("number into label stays text") << 2 << 3 << "5" << false << "'' '' '' v: t:[5]";
        // D has the x role, but it already holds texts, so the 5 joins them as text and the column
        // does not end up with both kinds.
        QTest::newRow("number into text column stays text") << 3 << 5 << "5" << false << "'' '' '' v: t:[a,b,5]";
        QTest::newRow("same text with blanks") << 3 << 3 << " a " << false << "";
        QTest::newRow("clearing the last text") << 3 << 4 << "" << false << "'' '' '' v: t:[a]";
        // The only text goes but the list stays, empty, which describe() shows as [] and not as a
        // dash.
        QTest::newRow("clearing the only text keeps a list") << 5 << 3 << "" << false << "'' '' '' v: t:[]";
        QTest::newRow("clearing an absent text") << 3 << 9 << "" << false << "";
        // Targets that do not exist.
        QTest::newRow("negative row") << 1 << -1 << "5" << false << "";
        // A target outside the grid is ignored without a beep: the beep is for text that an
        // existing cell cannot take.
        QTest::newRow("negative column") << -1 << 3 << "5" << false << "";
        QTest::newRow("column past the end") << 6 << 3 << "5" << false << "";
    }

    void editCell() {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, beeps);
        QFETCH(QString, after);

        GridState grid(gridSheet());
        // A real copy, not a reference, because sheet() refers to the current project and would
        // show the edited cells.
        const Worksheet before = grid.sheet();
        // editCell() takes the row before the column, the other way round from the table's
        // columns.
        grid.state->editCell(grid.sheetID, row, column, text);

        QCOMPARE(grid.prompter.log.beeps, beeps ? 1 : 0);
        if (after.isEmpty()) {
            QVERIFY(grid.sheet() == before);
            QCOMPARE(grid.undoDepth(), std::size_t{0});
            QVERIFY(!grid.state->isDirty());
            return;
        }
        QCOMPARE(describe(grid.sheet().columns[static_cast<std::size_t>(column)]), after);
        // The other five columns must compare equal to before, ids, roles and names included, so
        // an edit that reaches a neighbour is caught.
        for (std::size_t c = 0; c < before.columns.size(); ++c)
            if (c != static_cast<std::size_t>(column)) QVERIFY(grid.sheet().columns[c] == before.columns[c]);
        QCOMPARE(grid.undoDepth(), std::size_t{1});
        QVERIFY(grid.state->isDirty());
        grid.state->undo();
        QVERIFY(grid.sheet() == before);
    }

    // The cell address is a valid one for the grid, so the unknown worksheet id alone makes the
    // call do nothing.
    void editCellUnknownWorksheetChangesNothing() {
        GridState grid(gridSheet());
        grid.state->editCell(Uuid::random(), 3, 1, "5");
        QCOMPARE(grid.undoDepth(), std::size_t{0});
        QVERIFY(!grid.state->isDirty());
    }

    // Each of the two edits ends its turn, so they are two steps. Undoing once takes back the
    // second alone: the first data row keeps 10 while the second is 2 again.
    void editsInOneTurnAreOneStep() {
        GridState grid(gridSheet());
        grid.state->editCell(grid.sheetID, 3, 1, "10");
        endTurn();
        grid.state->editCell(grid.sheetID, 4, 1, "20");
        endTurn();
        QCOMPARE(grid.undoDepth(), std::size_t{2});
        grid.state->undo();
        QCOMPARE(grid.sheet().value(0, 1), std::optional<double>(10));
        QCOMPARE(grid.sheet().value(1, 1), std::optional<double>(2));
    }

    // Typed values in a column of several chunks, two steps in one chunk, one at the first row of
    // the next chunk and one past the end: each step copies the chunk it writes and shares every
    // other one with the step before; undo and redo walk back and forth through exact cells.
    void editsOfALongColumnCopyOnlyTheirChunk() {
        constexpr std::size_t C = Cells::chunkSize;
        // Three full chunks and ten cells of a fourth. The half-filled last chunk leaves room for
        // an edit that lengthens the column without starting another chunk.
        std::vector<std::optional<double>> ramp(3 * C + 10);
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.5 * static_cast<double>(i);
        Worksheet sheet(Uuid::random(), "Long", "", {});
        sheet.columns.push_back(makeColumn("A", ColumnRole::x));
        sheet.columns.push_back(makeColumn("B", ColumnRole::y, ramp));
        GridState grid(sheet);

        // The first two rows lie in chunk 1, the third is the first cell of chunk 2, and the last
        // lies in chunk 3, three places past the final ramp cell at 3C + 9. Together they touch
        // both ends of a chunk boundary and the growing end.
        const std::vector<std::size_t> rows{C + 7, 2 * C - 1, 2 * C, 3 * C + 12};
        // Keeps a copy of the worksheet before the first edit and after each one. The copies also
        // hold on to the storage of the earlier states, so a block that is replaced is not freed
        // and its address cannot turn up again for a new one.
        std::vector<Worksheet> states{grid.sheet()};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Adding 3 skips the header rows. The typed values are -1, -2, -3 and -4, which the
            // ramp does not contain, so a value in the wrong cell shows up.
            grid.state->editCell(grid.sheetID, static_cast<std::int64_t>(rows[i]) + 3, 1, QString::number(-1.0 - i));
            endTurn();
            const Cells& before = states.back().columns[1].values;
            const Cells& after = grid.sheet().columns[1].values;
            QCOMPARE(after[rows[i]], std::optional<double>(-1.0 - static_cast<double>(i)));
            // Where each chunk's cells are stored (not a decoded copy): shared blocks lie at one place.
            for (std::size_t k = 0; k + 1 < before.chunkCount(); ++k) {
                // The chunk that was written is left out here because it must differ, which is
                // checked after the loop. The loop also ends before the last chunk, so sharing is
                // checked for full chunks.
                if (k == rows[i] / C) continue;
                QVERIFY(before.chunkPlace(k).at != nullptr);
                QCOMPARE(after.chunkPlace(k).at, before.chunkPlace(k).at);
            }
            // The written chunk must have a new place. If it were changed in place, the earlier
            // copy in states, which shares the block, would change with it and undo would give
            // back the wrong cells.
            QVERIFY(after.chunkPlace(rows[i] / C).at != before.chunkPlace(rows[i] / C).at);
            states.push_back(grid.sheet());
        }
        // The last typed cell has index 3C + 12, so the column now has 3C + 13 cells. The one
        // before it was added by the growth and has to be empty.
        QCOMPARE(grid.sheet().columns[1].values.size(), 3 * C + 13);
        QVERIFY(!grid.sheet().columns[1].values[3 * C + 11]);

        std::vector<std::optional<double>> expected = ramp;
        // Resizing adds empty cells, after which the typed values are put in. The result is what
        // the state should hold, worked out without going through the chunks.
        expected.resize(3 * C + 13);
        for (std::size_t i = 0; i < rows.size(); ++i) expected[rows[i]] = -1.0 - static_cast<double>(i);
        QVERIFY(grid.sheet().columns[1].values.vector() == expected);

        // states[i] is the worksheet before edit i, so the undo of edit i has to give exactly
        // that. The index is unsigned, hence the test before the decrement, which ends the loop at
        // 0 without wrapping round.
        for (std::size_t i = rows.size(); i-- > 0;) {
            grid.state->undo();
            QVERIFY(grid.sheet() == states[i]);
        }
        QVERIFY(grid.sheet().columns[1].values.vector() == ramp);
        // Redo starts at 1, because states[0] is where the undo loop ended.
        for (std::size_t i = 1; i < states.size(); ++i) {
            grid.state->redo();
            QVERIFY(grid.sheet() == states[i]);
        }
        QVERIFY(grid.sheet().columns[1].values.vector() == expected);
    }

    void deleteWorksheet_data() {
        QTest::addColumn<bool>("deletedSelected");
        QTest::newRow("the selected worksheet") << true;
        QTest::newRow("another worksheet selected") << false;
    }

    void deleteWorksheet() {
        QFETCH(bool, deletedSelected);
        StateUnderTest state;
        Project project;
        Worksheet w1 = Worksheet::empty("W1");
        Worksheet w2 = Worksheet::empty("W2");
        const Uuid w1y = w1.columns[1].id;
        const Uuid w2y = w2.columns[1].id;
        Graph g1 = makeGraph("G1");
        // G1 has two plots on W1 with one on W2 between them, so removal must take both and keep
        // the middle one. G2 has nothing but a plot on W1 and ends up empty.
        g1.plots = {makePlot(w1.id, w1.columns[0].id, w1y), makePlot(w2.id, std::nullopt, w2y),
                    makePlot(w1.id, std::nullopt, w1y)};
        Graph g2 = makeGraph("G2");
        g2.plots = {makePlot(w1.id, std::nullopt, w1y)};
        FigureLayout layout = FigureLayout::placeholder();
        layout.id = Uuid::random();
        layout.panels = {g2.id};
        // The first operation reads from W1, the second writes into W1, and the third uses W2
        // alone. An operation goes if either end of it lies in the deleted worksheet, so just the
        // third is left.
        const AnalysisOperation fromW1 = makeOperation(w1.id, w1y, w2.id, {w2y});
        const AnalysisOperation intoW1 = makeOperation(w2.id, w2y, w1.id, {w1y});
        const AnalysisOperation onW2 = makeOperation(w2.id, w2y, w2.id, {w2y});
        project.worksheets = {w1, w2};
        project.graphs = {g1, g2};
        project.layouts = std::vector<FigureLayout>{layout};
        project.operations = std::vector<AnalysisOperation>{fromW1, intoW1, onW2};
        const Uuid w1id = w1.id;
        const Uuid w2id = w2.id;
        state->setProject(project);
        state->setSelection(sidebar::Worksheet{deletedSelected ? w1id : w2id});
        state->setIsDirty(false);
        endTurn();
        const std::size_t depth = state->history().undoStack().size();

        state->deleteWorksheet(w1id);

        const Project& after = state->project();
        QCOMPARE(after.worksheets.size(), std::size_t{1});
        QVERIFY(after.worksheets[0].id == w2id);
        QCOMPARE(after.graphs.size(), std::size_t{2});  // graphs stay, even without plots
        QVERIFY(plotYs(after.graphs[0]) == std::vector<Uuid>{w2y});
        QVERIFY(after.graphs[1].plots.empty());
        // The layout's panel shows G2. That graph stays, though without plots, so the panel keeps
        // its reference.
        QVERIFY(after.layouts == project.layouts);
        QVERIFY(after.operations == std::optional<std::vector<AnalysisOperation>>(std::vector{onW2}));
        // The selection is cleared only if it was the deleted worksheet; a selected W2 stays
        // selected.
        if (deletedSelected)
            QVERIFY(!state->selection());
        else
            QVERIFY(state->selection() == std::optional<SidebarItem>(sidebar::Worksheet{w2id}));
        QVERIFY(state->isDirty());
        QCOMPARE(state->history().undoStack().size(), depth + 1);

        state->undo();
        // One undo has to bring back the worksheet together with the removed plots and operations,
        // each in its old place.
        QVERIFY(UndoHistory::sameContent(state->project(), project));
    }

    // A new state starts with one worksheet, which has to be there still. In contrast to deleting
    // an unknown folder, this call leaves the dirty flag alone.
    void deleteUnknownWorksheetChangesNothing() {
        StateUnderTest state;
        state->setIsDirty(false);
        state->deleteWorksheet(Uuid::random());
        QCOMPARE(state->project().worksheets.size(), std::size_t{1});
        QVERIFY(!state->isDirty());
        QVERIFY(!state->canUndo());
    }

    // The project may end up without a worksheet: no empty one is put in its place, and the
    // selection is cleared with it.
    void deletingTheLastWorksheetLeavesNone() {
        StateUnderTest state;
        state->deleteWorksheet(firstSheetID(*state));
        QVERIFY(state->project().worksheets.empty());
        QVERIFY(!state->selection());
    }

    void deleteSelectedColumns_data() {
        // Columns: A x, B y, C yError, D y. Plots: P1 (x A, y B, error C), P2 (x A, y D), and P3 in
        // another worksheet whose y has the same UUID as nothing here.
        QTest::addColumn<QString>("deleted");  // letters of the selected columns
        QTest::addColumn<QString>("columns");  // letters left
        QTest::addColumn<QString>("plots");    // per plot left: y letter, x letter or -, error letter or -
        QTest::addColumn<int>("operations");   // stored analyses left of two (source B into D; source D)
        // A plot cannot do without its y column, so the plot of B goes. The plot described as DA-
        // stays: y is D, x is A, no error column. One stored analysis reads B and goes as well.
        QTest::newRow("Y column removes its plot") << "B"
                                                   << "ACD"
                                                   << "DA-|other" << 1;
        // The plots lose their x reference but stay, shown by the dash in second place. Neither
        // stored analysis uses A, so both are left.
        QTest::newRow("X column keeps plots on row numbers") << "A"
                                                             << "BCD"
                                                             << "B-C,D--|other" << 2;
        QTest::newRow("error column keeps the plot without bars") << "C"
                                                                  << "ABD"
                                                                  << "BA-,DA-|other" << 2;
        // D is the y of the second plot, which goes, and A is the x of the first, which loses it.
        // D is also the output of one analysis and the source of the other, so neither is left.
        QTest::newRow("several") << "AD"
                                 << "BC"
                                 << "B-C|other" << 0;
        // With no columns selected the call must not record a step or set the dirty flag.
        QTest::newRow("nothing selected") << ""
                                          << "ABCD"
                                          << "BAC,DA-|other" << 2;
    }

    void deleteSelectedColumns() {
        QFETCH(QString, deleted);
        QFETCH(QString, columns);
        QFETCH(QString, plots);
        QFETCH(int, operations);

        Worksheet sheet(Uuid::random(), "S", "", {});
        const std::vector<std::pair<std::string, ColumnRole>> layoutOfColumns{
            {"A", ColumnRole::x}, {"B", ColumnRole::y}, {"C", ColumnRole::yError}, {"D", ColumnRole::y}};
        for (const auto& [name, role] : layoutOfColumns) sheet.columns.push_back(makeColumn(name, role, {1.0, 2.0}));
        Worksheet other = Worksheet::empty("Other");
        // Turns a letter into the id of the column at that position, A being index 0. It reads the
        // test's own copy of the worksheet, so the letters of deleted columns can still be looked
        // up.
        const auto id = [&](char letter) { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; };
        // The reverse way, from an id to the column's letter. Since it uses the copy from before
        // the deletion, a plot that still pointed at a deleted column would show its letter and
        // fail the comparison, while a cleared reference shows a dash.
        const auto letter = [&](const std::optional<Uuid>& uuid) -> QString {
            if (!uuid) return QStringLiteral("-");
            for (const Column& c : sheet.columns)
                if (c.id == *uuid) return QString::fromStdString(c.shortName);
            return QStringLiteral("other");
        };
        Graph graph = makeGraph("G");
        graph.plots = {makePlot(sheet.id, id('A'), id('B'), id('C')), makePlot(sheet.id, id('A'), id('D'))};
        Graph otherGraph = makeGraph("H");
        otherGraph.plots = {makePlot(other.id, std::nullopt, other.columns[1].id)};

        Project project;
        project.worksheets = {sheet, other};
        project.graphs = {graph, otherGraph};
        project.operations =
            std::vector<AnalysisOperation>{makeOperation(sheet.id, id('B'), sheet.id, {id('D')}),
                                           makeOperation(sheet.id, id('D'), other.id, {other.columns[1].id})};
        GridState grid(sheet);
        // The grid was set up with the one worksheet; the full project now replaces it. It
        // contains the same worksheet id, so grid.sheet() still finds it. Dirty flag, turn and
        // depth are set up afresh, because this change must not count as part of the deletion.
        grid.state->setProject(project);
        grid.state->setIsDirty(false);
        endTurn();
        const std::size_t depth = grid.undoDepth();
        std::vector<Uuid> selected;
        for (QChar c : deleted) selected.push_back(id(c.toLatin1()));
        grid.state->setSelectedColumnIDs(selected);

        grid.state->deleteSelectedColumns(sheet.id);

        QString left;
        for (const Column& c : grid.sheet().columns) left += QString::fromStdString(c.shortName);
        QCOMPARE(left, columns);
        QStringList described;
        for (const Graph& g : grid.state->project().graphs) {
            QStringList entries;
            // A plot is written as its y, x and error letters, so BAC means y B, x A, error C. For
            // a plot on the other worksheet the single word stands for the whole plot.
            for (const PlotSpec& p : g.plots)
                entries << (letter(p.yColumnID) == "other"
                                ? QStringLiteral("other")
                                : letter(p.yColumnID) + letter(p.xColumnID) + letter(p.errorColumnID));
            described << entries.join(QLatin1Char(','));
        }
        QCOMPARE(described.join(QLatin1Char('|')), plots);
        // The list of operations is optional, so an absent list and an empty one both count as 0.
        QCOMPARE(grid.state->project().operations ? static_cast<int>(grid.state->project().operations->size()) : 0,
                 operations);
        // The deleted columns' ids must not stay selected, where a later action on the selected
        // columns would use them again.
        QVERIFY(grid.state->selectedColumnIDs().empty());
        QCOMPARE(grid.state->isDirty(), !deleted.isEmpty());
        QCOMPARE(grid.undoDepth(), depth + (deleted.isEmpty() ? 0 : 1));
    }

    void setRoleOfSelectedColumns() {
        GridState grid(gridSheet());
        Worksheet other = Worksheet::empty("Other");
        grid.state->updateProject([&](Project& p) { p.worksheets.push_back(other); });
        grid.state->setIsDirty(false);
        endTurn();
        const std::size_t depth = grid.undoDepth();

        // No worksheet selected: nothing.
        grid.state->setSelection(std::nullopt);
        // Column ids can be selected without a selected worksheet. Roles are changed within the
        // selected worksheet, so at this point the call has no target.
        grid.state->setSelectedColumnIDs({grid.sheet().columns[1].id});
        grid.state->setRoleOfSelectedColumns(ColumnRole::yError);
        QVERIFY(grid.sheet().columns[1].role == ColumnRole::y);
        QVERIFY(!grid.state->isDirty());

        grid.state->setSelection(sidebar::Worksheet{grid.sheetID});
        // The selection mixes two columns of the grid with one of the other worksheet. The foreign
        // id is skipped without stopping the rest, and the two changed roles make up one step.
        grid.state->setSelectedColumnIDs({grid.sheet().columns[1].id, other.columns[1].id, grid.sheet().columns[4].id});
        grid.state->setRoleOfSelectedColumns(ColumnRole::yError);
        QVERIFY(grid.sheet().columns[1].role == ColumnRole::yError);
        QVERIFY(grid.sheet().columns[4].role == ColumnRole::yError);
        QVERIFY(grid.state->project().worksheets[1].columns[1].role == ColumnRole::y);  // other worksheet passed over
        QVERIFY(grid.state->isDirty());
        QCOMPARE(grid.undoDepth(), depth + 1);
    }

    // The grid has the columns A to F, so the new one is called G and goes to the end. It starts
    // without values, texts or formula. A second call with an unknown worksheet id must leave the
    // count at seven.
    void addColumn() {
        GridState grid(gridSheet());
        grid.state->addColumn(grid.sheetID, ColumnRole::yError);
        QCOMPARE(grid.sheet().columns.size(), std::size_t{7});
        const Column& added = grid.sheet().columns.back();
        QCOMPARE(added.shortName, std::string("G"));
        QVERIFY(added.role == ColumnRole::yError);
        QVERIFY(added.values.empty() && !added.texts && !added.formula);
        QVERIFY(grid.state->isDirty());
        grid.state->addColumn(Uuid::random(), ColumnRole::y);
        QCOMPARE(grid.sheet().columns.size(), std::size_t{7});
    }

    void setColumnValues_data() {
        QTest::addColumn<bool>("onB");  // target column B; otherwise a UUID that names no column
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("units");
        QTest::addColumn<bool>("automatic");
        QTest::addColumn<QString>("result");  // "rows N" or the failure's text
        QTest::addColumn<QString>("column");  // the filled column afterwards
        QTest::addColumn<QString>("formulaAfter");
        QTest::addColumn<QString>("notes");

        // Column A is 1, _, 3, so doubling gives 2, _, 6, and an empty source cell gives an empty
        // result. The success value counts filled cells, which is why it is 2 and not 3. The fill
        // is added to the notes as a new line.
        QTest::newRow("into B, automatic") << true << "col(A) * 2"
                                           << "Double"
                                           << "V" << true << "rows 2"
                                           << "'Double' 'V' '' v:2,_,6 t:-"
                                           << "col(A) * 2"
                                           << "old\nDouble = col(A) * 2";
        // Empty names leave the column's own long name and units in place. The notes line uses
        // what was passed in, so it starts with a question mark and not with the old name. A fill
        // that is not automatic leaves no formula behind, hence the dash.
        QTest::newRow("into B, names kept when empty") << true << "col(A) + 1"
                                                       << ""
                                                       << "" << false << "rows 2"
                                                       << "'B name' 'mV' '' v:2,_,4 t:-"
                                                       << "-"
                                                       << "old\n? = col(A) + 1";
        // An id that names no column is not an error: the values go into a new column at the end.
        QTest::newRow("unknown target appends") << false << "col(A) * col(A)"
                                                << "Sq"
                                                << "" << true << "rows 2"
                                                << "'Sq' '' '' v:1,_,9 t:-"
                                                << "col(A) * col(A)"
                                                << "old\nSq = col(A) * col(A)";
        // For 1 the formula divides by zero, and the cell is left empty. For 3 it gives 1 / (3 -
        // 1) = 0.5. One filled cell, so one row is reported.
        QTest::newRow("empty results not counted") << true << "1 / (col(A) - 1)"
                                                   << ""
                                                   << "" << true << "rows 1"
                                                   << "'B name' 'mV' '' v:_,_,0.5 t:-"
                                                   << "1 / (col(A) - 1)"
                                                   << "old\n? = 1 / (col(A) - 1)";
        // In the failing rows the last three columns stay empty because the test returns before it
        // reads them.
        QTest::newRow("unknown function") << true << "foo(col(A))"
                                          << ""
                                          << "" << true << QString::fromUtf8("Unknown function \u201Cfoo\u201D") << ""
                                          << ""
                                          << "";
        QTest::newRow("empty formula") << true << "  "
                                       << ""
                                       << "" << true << "The formula is empty"
                                       << ""
                                       << ""
                                       << "";
    }

    void setColumnValues() {
        QFETCH(bool, onB);
        QFETCH(QString, formula);
        QFETCH(QString, longName);
        QFETCH(QString, units);
        QFETCH(bool, automatic);
        QFETCH(QString, result);
        QFETCH(QString, column);
        QFETCH(QString, formulaAfter);
        QFETCH(QString, notes);

        Worksheet sheet(Uuid::random(), "S", "old", {});
        sheet.columns.push_back(makeColumn("A", ColumnRole::x, {1.0, std::nullopt, 3.0}));
        // B starts with one value while the fill produces three, so the old values have to be
        // replaced as a whole, length included.
        sheet.columns.push_back(makeColumn("B", ColumnRole::y, {7.0}));
        sheet.columns[1].longName = "B name";
        sheet.columns[1].units = "mV";
        sheet.columns[1].formula = "col(A) * 5";  // a formula that a non-automatic fill removes
        sheet.columns[1].formulaAuto = true;
        GridState grid(sheet);
        const Worksheet before = grid.sheet();
        const Uuid target = onB ? sheet.columns[1].id : Uuid::random();

        const FormulaResult answer =
            grid.state->setColumnValues(grid.sheetID, target, formula, longName, units, ColumnRole::yError, automatic);
        endTurn();

        if (const auto* failure = std::get_if<formula_result::Failure>(&answer)) {
            // The comparison is by the start of the message, so the table may leave out a further
            // explanation at its end. A failure must leave B's old values, formula and names as
            // they were.
            QVERIFY2(failure->message.startsWith(result), qPrintable(failure->message));
            QVERIFY(grid.sheet() == before);
            QVERIFY(!grid.state->isDirty());
            QCOMPARE(grid.undoDepth(), std::size_t{0});
            return;
        }
        QCOMPARE(QStringLiteral("rows %1").arg(std::get<formula_result::Success>(answer).rows), result);
        const Column& filled = onB ? grid.sheet().columns[1] : grid.sheet().columns.back();
        QCOMPARE(grid.sheet().columns.size(), onB ? std::size_t{2} : std::size_t{3});
        QCOMPARE(describe(filled), column);
        QCOMPARE(filled.formula ? QString::fromStdString(*filled.formula) : QStringLiteral("-"), formulaAfter);
        // The flag is either true or absent: a manual fill removes it and does not store false.
        QVERIFY(filled.formulaAuto == (automatic ? std::optional<bool>(true) : std::nullopt));
        QVERIFY(filled.role == (onB ? ColumnRole::y : ColumnRole::yError));  // the role only for a new column
        if (!onB) QCOMPARE(filled.shortName, std::string("C"));
        QCOMPARE(QString::fromStdString(grid.sheet().notes), notes);
        QVERIFY(grid.state->isDirty());
        // Values, names, formula and the notes line are one step, so one undo also takes the line
        // out of the notes.
        QCOMPARE(grid.undoDepth(), std::size_t{1});
        grid.state->undo();
        QVERIFY(grid.sheet() == before);
    }

    // A long column is filled as long work, with a column reading it recalculated in the same
    // work: completed, in place or on a worker, it is one undo step with the values an in-place
    // fill gives; cancelled, the project, the undo history (its redo step too), the selection and
    // the dirty flag are as before; a formula error is reported and changes nothing.
    void longColumnFill_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("error");
        // The square root gives results that are not whole numbers, so the check further down
        // works with a tolerance.
        const QString root = QStringLiteral("sqrt(col(A)) * 3");
        QTest::newRow("completed in place") << false << false << root << "";
        QTest::newRow("completed on a worker") << true << false << root << "";
        QTest::newRow("cancelled in place") << false << true << root << "";
        QTest::newRow("cancelled on a worker") << true << true << root << "";
        QTest::newRow("formula error on a worker")
            << true << false << QStringLiteral("sqrt(col(Z)) * 3") << QString::fromUtf8("No column \u201CZ\u201D");
    }

    void longColumnFill() {
        QFETCH(bool, onWorker);
        QFETCH(bool, cancel);
        QFETCH(QString, formula);
        QFETCH(QString, error);
        constexpr std::size_t rows = 120'000;
        std::vector<std::optional<double>> a(rows);
        // Every tenth cell of A is empty, among them the last, row 119,999. The filled column
        // therefore has to stop one cell short of A, and 108,000 cells are filled.
        for (std::size_t r = 0; r < rows; ++r) a[r] = r % 10 == 9 ? std::nullopt : std::optional<double>(0.5 * r);
        Worksheet sheet(Uuid::random(), "S", "", {});
        sheet.columns.push_back(makeColumn("A", ColumnRole::x, a));
        // B's earlier formula is replaced; C reads B and follows it.
        sheet.columns.push_back(makeColumn("B", ColumnRole::y));
        // B has an automatic formula before the fill, so a cancel or an error must give back this
        // formula as well as the cells.
        sheet.columns[1].formula = "col(A) + 100";
        sheet.columns[1].formulaAuto = true;
        sheet.columns.push_back(makeColumn("C", ColumnRole::y));
        // C depends on B and so has to be recalculated from the new values of B. A C worked out
        // from the old ones would miss the check of each row.
        sheet.columns[2].formula = "col(B) - 1";
        sheet.columns[2].formulaAuto = true;
        GridState grid(sheet);
        // The prompter decides whether the long work runs in place or on a worker. The expected
        // results are the same for both.
        grid.prompter.workInPlace = !onWorker;
        // A step to redo, which a new step drops and a cancel must give back.
        grid.state->editCell(grid.sheetID, 3, 1, "5");
        endTurn();
        // Leaves the history with one step to redo, which the tests of canRedo() below need.
        grid.state->undo();
        grid.state->setSelection(sidebar::Worksheet{grid.sheetID});
        // Marking the document as saved makes it clean at exactly this state, so a dirty flag
        // after a cancel could come only from the fill.
        grid.state->markSaved(QUrl::fromLocalFile(QStringLiteral("/tmp/saved.lumetrax")));
        const Project before = grid.state->project();
        const std::size_t depth = grid.undoDepth();
        // The version is compared besides the depth, since a step that was added and taken back
        // would leave the depth as it was.
        const auto version = grid.state->history().currentVersion();
        // The set-up may have shown progress of its own, so the log is emptied to count the
        // dialogs of the fill alone. The scripted answer then tells the next dialog whether to
        // cancel.
        grid.prompter.log.progressTexts.clear();
        grid.prompter.progressCancels = {cancel};

        const FormulaResult answer =
            grid.state->setColumnValues(grid.sheetID, sheet.columns[1].id, formula, "Root", "", ColumnRole::y, true);
        endTurn();
        // Waits for background work to end before the checks, so that nothing is still running
        // when the project and the history are read.
        LongTask::waitForWorkers();
        // One dialog for the whole action: the recalculation of C is part of its work.
        QCOMPARE(grid.prompter.log.progressTexts, QStringList{QStringLiteral("Set Column Values\u2026")});
        // A cancel and a formula error differ in the answer but share the checks that follow:
        // project, depth, version, redo step, dirty flag and selection must be those from before
        // the call.
        if (cancel || !error.isEmpty()) {
            if (cancel) {
                QVERIFY(std::holds_alternative<formula_result::Cancelled>(answer));
            } else {
                const auto* failure = std::get_if<formula_result::Failure>(&answer);
                QVERIFY(failure);
                QCOMPARE(failure->message, error);
            }
            QVERIFY(UndoHistory::sameContent(grid.state->project(), before));
            QCOMPARE(grid.undoDepth(), depth);
            QCOMPARE(grid.state->history().currentVersion(), version);
            // The redo step survives, so a fill must not drop it before it is certain to go
            // through.
            QVERIFY(grid.state->canRedo());
            QVERIFY(!grid.state->isDirty());
            QCOMPARE(grid.state->selection(), std::optional<SidebarItem>(sidebar::Worksheet{grid.sheetID}));
            return;
        }
        std::size_t filled = 0;
        const Worksheet& after = grid.sheet();
        // Goes over the rows of A and not those of the result, because B and C are shorter than A.
        // Reading them at the last row without the size check would run past their end.
        for (std::size_t r = 0; r < rows; ++r) {
            // B ends at its last filled cell, as C does.
            const std::optional<double> b =
                r < after.columns[1].values.size() ? after.columns[1].values[r] : std::nullopt;
            const std::optional<double> c =
                r < after.columns[2].values.size() ? after.columns[2].values[r] : std::nullopt;
            // An empty cell in A gives an empty one in B, and that in turn an empty one in C.
            if (!a[r]) {
                QVERIFY(!b && !c);
                continue;
            }
            // In row 4, A is 2, so B should be 3 times the square root of 2, about 4.2426, and C
            // one less, about 3.2426. The tolerance grows with the expected value, as the rounding
            // error does.
            const double expected = std::sqrt(0.5 * static_cast<double>(r)) * 3;
            QVERIFY2(b && std::abs(*b - expected) <= 1e-12 * (1 + expected), qPrintable(QString::number(r)));
            QVERIFY2(c && std::abs(*c - (expected - 1)) <= 1e-12 * (1 + expected), qPrintable(QString::number(r)));
            ++filled;
        }
        // The reported rows are the filled cells of B; the recalculated cells of C are not added
        // to them.
        QCOMPARE(std::get<formula_result::Success>(answer).rows, static_cast<std::int64_t>(filled));
        QCOMPARE(after.columns[1].longName, std::string("Root"));
        QCOMPARE(after.columns[1].formula, std::optional<std::string>("sqrt(col(A)) * 3"));
        // The notes were empty before, so the line stands there without a line break in front.
        QCOMPARE(after.notes, std::string("Root = sqrt(col(A)) * 3"));
        QVERIFY(grid.state->isDirty());
        // The fill of B and the recalculation of C are one step. A single undo has to bring back
        // both columns, the notes and B's earlier formula.
        QCOMPARE(grid.undoDepth(), depth + 1);
        QVERIFY(!grid.state->canRedo());
        grid.state->undo();
        QVERIFY(UndoHistory::sameContent(grid.state->project(), before));
    }

    // The formula is a valid one, so the failure comes from the unknown worksheet id. The answer
    // is compared as a whole, message included.
    void setColumnValuesWithoutWorksheet() {
        GridState grid(gridSheet());
        const FormulaResult answer =
            grid.state->setColumnValues(Uuid::random(), std::nullopt, "1", "", "", ColumnRole::y, true);
        QVERIFY(answer == FormulaResult(formula_result::Failure{"no worksheet"}));
        QVERIFY(!grid.state->isDirty());
    }

    // Without a target column each fill appends a new one. A line break is put between the lines
    // and none at the end; the fill without a long name is noted with a question mark.
    void notesGrowByOneLinePerFill() {
        GridState grid(gridSheet());
        grid.state->setColumnValues(grid.sheetID, std::nullopt, "1", "", "", ColumnRole::y, false);
        grid.state->setColumnValues(grid.sheetID, std::nullopt, "2", "Two", "", ColumnRole::y, false);
        QCOMPARE(grid.sheet().notes, std::string("? = 1\nTwo = 2"));
    }

    void automaticFormulaFollowsItsSourceUntilCleared() {
        Worksheet sheet(Uuid::random(), "S", "", {});
        sheet.columns.push_back(makeColumn("A", ColumnRole::x, {1.0, 2.0}));
        GridState grid(sheet);
        // Appends B with the values 10 and 20. As the fill is automatic, typing 5 into the first
        // cell of A has to turn the first cell of B into 50.
        grid.state->setColumnValues(grid.sheetID, std::nullopt, "col(A) * 10", "", "", ColumnRole::y, true);
        endTurn();
        grid.state->editCell(grid.sheetID, 3, 0, "5");
        endTurn();
        QCOMPARE(grid.sheet().value(0, 1), std::optional<double>(50));

        const Uuid b = grid.sheet().columns[1].id;
        // Clearing takes away the formula and its automatic flag but not the results. Typing 6
        // into A afterwards would give 60 if the link were still there.
        grid.state->clearFormula(grid.sheetID, b);
        endTurn();
        QVERIFY(!grid.sheet().columns[1].formula && !grid.sheet().columns[1].formulaAuto);
        QCOMPARE(grid.sheet().value(0, 1), std::optional<double>(50));  // the values stay
        grid.state->editCell(grid.sheetID, 3, 0, "6");
        endTurn();
        QCOMPARE(grid.sheet().value(0, 1), std::optional<double>(50));  // and no longer follow A

        // Clearing again, or clearing a missing column, changes nothing.
        grid.state->setIsDirty(false);
        const std::size_t depth = grid.undoDepth();
        // B has no formula any more and the second id names no column. Both calls must return
        // without touching the dirty flag or the history.
        grid.state->clearFormula(grid.sheetID, b);
        grid.state->clearFormula(grid.sheetID, Uuid::random());
        QVERIFY(!grid.state->isDirty());
        QCOMPARE(grid.undoDepth(), depth);
    }

    // Sorts (views through a row list), rows inserted and deleted (split pieces), a column filled
    // with one value, formula results rebuilt over the column before and typed cells, in one
    // sheet of a few chunks with empty cells and NaN-free values: undoing every step gives back
    // each earlier document cell for cell, redoing them each later one.
    void undoAndRedoAfterStorageChangesAreExact() {
        // Two full chunks and 37 cells of a third, so the inserted, deleted and sorted rows cross
        // chunk boundaries and meet a chunk that is not full.
        constexpr std::size_t n = 2 * Cells::chunkSize + 37;
        std::vector<std::optional<double>> x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Multiplying by a large step and taking the remainder scatters the values in a fixed
            // way, so that sorting by A really moves rows and each run gets the same data.
            x[i] = static_cast<double>((i * 7919) % n);
            // Every eleventh cell of B, starting with index 3, stays empty, so sorting and the
            // formula column have to deal with gaps.
            if (i % 11 != 3) y[i] = std::sin(static_cast<double>(i)) * 100;
        }
        Worksheet sheet(Uuid::random(), "S", "", {});
        sheet.columns.push_back(makeColumn("A", ColumnRole::x, x));
        sheet.columns.push_back(makeColumn("B", ColumnRole::y, y));
        // The label column has texts for just half the rows, so the row operations also meet a
        // column that ends earlier than the others.
        sheet.columns.push_back(makeColumn("C", ColumnRole::label, {}, std::vector<std::optional<std::string>>(n / 2, "t")));
        GridState grid(sheet);
        const Uuid a = grid.sheet().columns[0].id, b = grid.sheet().columns[1].id;
        // Adds the fourth column, index 3, which follows B automatically. It has to be there
        // before the first record, as it belongs to the first document.
        grid.state->setColumnValues(grid.sheetID, std::nullopt, "col(B) * 2", "", "", ColumnRole::y, true);
        endTurn();
        // Applies one edit to the values of the worksheet's columns and to their texts where there
        // are any. The parameter is auto because the two are different cell types. The changes go
        // through a single updateProject() call and the turn is ended, so they count as one step.
        const auto everyColumn = [&](auto edit) {
            grid.state->updateProject([&](Project& p) {
                for (Column& c : p.worksheets[*p.worksheetIndex(grid.sheetID)].columns) {
                    edit(c.values);
                    if (c.texts) edit(*c.texts);
                }
            });
            endTurn();
        };
        std::vector<std::vector<std::vector<std::optional<double>>>> documents;
        // Takes a plain copy of the cells, which shares no storage with the project. A block that
        // was changed by mistake would therefore differ from the record. Texts are recorded by
        // their length, with an empty mark for an empty cell, so that they fit the same type as
        // the numbers.
        const auto record = [&] {
            std::vector<std::vector<std::optional<double>>> cells;
            for (const Column& c : grid.sheet().columns) {
                cells.push_back(c.values.vector());
                if (c.texts) {
                    std::vector<std::optional<double>> marks;
                    for (const auto& t : c.texts->vector()) marks.push_back(t ? std::optional<double>(t->size()) : std::nullopt);
                    cells.push_back(std::move(marks));
                }
            }
            documents.push_back(std::move(cells));
        };
        record();
        // The order matters: each step works on the storage the one before has left behind, such
        // as rows inserted into a sorted column. The insert position is limited to the column's
        // length, as the label column has no numbers. Typed cells use row 3 plus the index.
        const std::vector<std::function<void()>> steps{
            [&] { grid.state->editCell(grid.sheetID, 3 + 5, 1, "-7"); },
            [&] { grid.state->sortWorksheet(grid.sheetID, b, true); },
            [&] { everyColumn([](auto& cells) { cells.insert(std::min<std::size_t>(Cells::chunkSize + 5, cells.size()), 100); }); },
            [&] { grid.state->sortWorksheet(grid.sheetID, a, false); },
            [&] { everyColumn([](auto& cells) { cells.erase(17, 300); }); },
            [&] { grid.state->setColumnValues(grid.sheetID, a, "4", "", "", ColumnRole::x, false); },
            [&] { grid.state->sortWorksheet(grid.sheetID, b, false); },
            [&] { grid.state->editCell(grid.sheetID, 3 + static_cast<std::int64_t>(n) - 50, 1, "12.5"); },
        };
        for (const auto& step : steps) {
            step();
            endTurn();
            record();
            // Two records exist just after the first step, the typed cell in B, so this is checked
            // once. The formula column must then be twice B in each row, with gaps where B has
            // them.
            if (documents.size() == 2) {
                // The formula column follows the typed cell, its result rebuilt over the column.
                const Worksheet& now = grid.sheet();
                for (std::size_t i = 0; i < now.columns[1].values.size(); ++i) {
                    const auto& yv = now.columns[1].values[i];
                    QCOMPARE(now.columns[3].values[i], yv ? std::optional<double>(*yv * 2) : std::nullopt);
                }
            }
        }
        // Uses record() to read the present cells, then takes the new entry out again so that the
        // list of expected documents stays as it was. The entry must be moved out before the
        // resize destroys it.
        const auto current = [&] {
            const std::size_t at = documents.size();
            record();
            auto cells = std::move(documents.back());
            documents.resize(at);
            return cells;
        };
        // documents[k] was recorded before step k, counting from 0, and there is one record more
        // than there are steps. Eight steps give nine records, and the eighth undo ends at the
        // first.
        for (std::size_t k = steps.size(); k-- > 0;) {
            grid.state->undo();
            endTurn();
            QVERIFY2(current() == documents[k], qPrintable(QStringLiteral("undo to %1").arg(k)));
        }
        // Redo number k leads to the record made after that step, so the loop starts at 1 and ends
        // at the last record.
        for (std::size_t k = 1; k <= steps.size(); ++k) {
            grid.state->redo();
            endTurn();
            QVERIFY2(current() == documents[k], qPrintable(QStringLiteral("redo to %1").arg(k)));
        }
    }
};

LUMETRAX_TEST_MAIN(WorksheetEditingTest)

}  // namespace worksheet_editing_test

#include "WorksheetEditingTest.moc"

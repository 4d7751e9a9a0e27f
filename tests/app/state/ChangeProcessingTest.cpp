// Post-processing of document writes and selection upkeep: new items filed into the active
// folder, formula columns recomputed in the edit's own undo step, the selection fallback, the
// upkeep after a selection change, the folder of an item and the pruning of stored analyses.
#include <QSignalSpy>
#include <QtTest>

#include "StateTestSupport.hpp"
#include "app/state/ChangeProcessing.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/QtTestMain.hpp"

namespace change_processing_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A project with folders F (top level) and G (inside F), worksheet S1 in F, worksheet S2 at the
// top level, graph P in G and layout L at the top level.
struct Tree {
    // Members are built in declaration order, and the ones below read ids from those above: G
    // takes f.id as its parent and P takes g.id. Moving f below g, or g below p, would read an id
    // before it exists.
    ProjectFolder f = makeFolder("F");
    ProjectFolder g = makeFolder("G", f.id);
    Worksheet s1 = Worksheet::empty("S1");
    Worksheet s2 = Worksheet::empty("S2");
    Graph p = makeGraph("P", g.id);
    FigureLayout l;
    Project project;

    // The folder of S1 and the id of L are set before the lists are filled, because project holds
    // copies. A later change to s1 or l in a test would not reach project.
    Tree() {
        s1.folderID = f.id;
        l.id = Uuid::random();
        l.name = "L";
        project.worksheets = {s1, s2};
        project.graphs = {p};
        project.layouts = std::vector<FigureLayout>{l};
        project.folders = std::vector<ProjectFolder>{f, g};
    }
};

// Builds an operation that reads two columns of one worksheet and writes to listed columns of
// another. It does not check that the ids exist, so a test can pair it with any document.
AnalysisOperation operation(const Uuid& sourceSheet, const Uuid& x, const Uuid& y, const Uuid& outputSheet,
                            std::vector<Uuid> outputs) {
    AnalysisOperation op;
    op.id = Uuid::random();
    op.source.worksheetID = sourceSheet;
    op.source.xColumnID = x;
    op.source.yColumnID = y;
    op.outputWorksheetID = outputSheet;
    op.outputColumnIDs = std::move(outputs);
    op.isAuto = false;  // pruning is about the data, not about re-running
    return op;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// slot of the same name. Most tests drive a fresh StateUnderTest, while the two about
// validSelection and folderID call ChangeProcessing directly on a Tree. Because the class carries
// Q_OBJECT in a source file, its moc output is included after the class.
class ChangeProcessingTest : public QObject {
    Q_OBJECT
    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("ChangeProcessingTest"); }
    // Runs before every test function and again before each data row, so a row does not start from
    // the folder state left by the previous one.
    void init() { fixture.setUpTest(); }

    // Covers the four cases of placement in one action: an item without a folder is filed, one
    // that already names a folder is left there, a worksheet made by newWorksheet is filed too,
    // and an item from before the action is not touched.
    void newItemsGoIntoTheActiveFolder() {
        StateUnderTest s;
        const ProjectFolder folder = makeFolder("Runs");
        const ProjectFolder other = makeFolder("Other");
        const Uuid book1 = firstSheetID(*s);
        // The folders get a step of their own, closed by endTurn. Otherwise the undo at the end
        // would take them back along with the new items.
        s->updateProject([&](Project& p) { p.folders = std::vector<ProjectFolder>{folder, other}; });
        endTurn();
        s->setSelection(sidebar::Folder{folder.id});
        // The tests call selectionChanged by hand after setSelection and read the active folder
        // after that call. Keep the two in this order when adding a case.
        s->selectionChanged();
        QCOMPARE(s->activeFolderID(), std::optional<Uuid>(folder.id));

        const Graph graph = makeGraph("Graph1");
        const Graph filedElsewhere = makeGraph("Graph2", other.id);
        FigureLayout layout;
        layout.id = Uuid::random();
        s->updateProject([&](Project& p) {
            p.graphs = {graph, filedElsewhere};
            p.layouts = std::vector<FigureLayout>{layout};
        });
        // Made in the same turn as the graphs and the layout, so it shares their undo step. That
        // is why one undo leaves no graphs and just the first worksheet.
        const Uuid sheet = s->newWorksheet();
        endTurn();
        const Project& p = s->project();
        QCOMPARE(p.graphs[0].folderID, std::optional<Uuid>(folder.id));
        QCOMPARE(p.graphs[1].folderID, std::optional<Uuid>(other.id));  // its creator placed it
        QCOMPARE((*p.layouts)[0].folderID, std::optional<Uuid>(folder.id));
        QCOMPARE(p.worksheet(sheet)->folderID, std::optional<Uuid>(folder.id));
        QCOMPARE(p.worksheet(book1)->folderID, std::nullopt);  // existed before

        // Placement joins the edit's step: one undo removes the items and their placement.
        s->undo();
        QVERIFY(s->project().graphs.empty());
        QCOMPARE(s->project().worksheets.size(), 1u);
    }

    // An empty folderID alone does not mark an item as new. The worksheet was in the document
    // before the write, so clearing its folder is taken as a move to the top level. A rule that
    // filed every item without a folder would put it into B here.
    void existingItemsMovedToTheTopStayThere() {
        StateUnderTest s;
        const ProjectFolder folder = makeFolder("A");
        const ProjectFolder active = makeFolder("B");
        s->updateProject([&](Project& p) {
            p.folders = std::vector<ProjectFolder>{folder, active};
            p.worksheets.front().folderID = folder.id;
        });
        endTurn();
        s->setSelection(sidebar::Folder{active.id});
        s->selectionChanged();
        s->updateProject([](Project& p) { p.worksheets.front().folderID.reset(); });
        endTurn();
        QCOMPARE(s->project().worksheets.front().folderID, std::nullopt);
    }

    // The active folder must still exist in the document that the write produces. Here it was
    // valid before the write and is gone after it, so filing Graph1 there would leave it with a
    // folder id that names nothing.
    void noPlacementWithoutAnExistingActiveFolder() {
        StateUnderTest s;
        const ProjectFolder folder = makeFolder("Gone");
        s->updateProject([&](Project& p) { p.folders = std::vector<ProjectFolder>{folder}; });
        endTurn();
        s->setSelection(sidebar::Folder{folder.id});
        s->selectionChanged();
        // The same write deletes the active folder and adds a graph.
        s->updateProject([&](Project& p) {
            p.folders.reset();
            p.graphs.push_back(makeGraph("Graph1"));
        });
        QCOMPARE(s->project().graphs.front().folderID, std::nullopt);

        // A worksheet at the top level selected: no active folder, nothing placed.
        s->setSelection(sidebar::Worksheet{firstSheetID(*s)});
        s->selectionChanged();
        // Selecting an item without a folder clears the active folder, so this second graph stays
        // at the top for a different reason than the first.
        QCOMPARE(s->activeFolderID(), std::nullopt);
        s->updateProject([&](Project& p) { p.graphs.push_back(makeGraph("Graph2")); });
        QCOMPARE(s->project().graphs.back().folderID, std::nullopt);
    }

    // With no formula and no active folder, post-processing has nothing to change. A second
    // announcement here would mean that it writes back even an unchanged document.
    void nothingToDoWritesNothing() {
        StateUnderTest s;
        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        writeCell(*s, 0, 1);
        QCOMPARE(project.count(), 1);  // the edit alone, no second write
    }

    void formulaColumnRecomputedInTheEditsStep() {
        StateUnderTest s;
        s->updateProject([](Project& p) {
            Worksheet& w = p.worksheets.front();
            // The arguments are value, row and column, and cell reads the second column. Column A
            // therefore holds 1 and 2 in rows 0 and 1, and the formula gives 20 in row 1.
            w.setValue(1, 0, 0);
            w.setValue(2, 1, 0);
            w.columns[1].formula = "col(A) * 10";
        });
        endTurn();
        QCOMPARE(cell(*s, 1), 20.0);  // recomputed after the write that set the formula

        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        // The depth is taken after the setup step is closed, so the check below counts just the
        // edit: A changes from 2 to 7 in row 1, B follows from 20 to 70, and one step is added for
        // both writes.
        const auto steps = s->history().undoStack().size();
        s->updateProject([](Project& p) { p.worksheets.front().setValue(7, 1, 0); });
        endTurn();
        QCOMPARE(project.count(), 2);  // the edit and the recalculation's write
        QCOMPARE(cell(*s, 1), 70.0);
        QCOMPARE(s->history().undoStack().size(), steps + 1);

        s->undo();  // the edit and its recomputation go back together
        // Checks the input as well as the result. If the recalculation had a step of its own, one
        // undo would bring back 20 in B but leave 7 in A.
        QCOMPARE(s->project().worksheets.front().value(1, 0), 2.0);
        QCOMPARE(cell(*s, 1), 20.0);
        s->redo();
        QCOMPARE(cell(*s, 1), 70.0);
    }

    // An edit whose recalculation is large runs it as long work: completed, it lands in the edit's
    // step as an in-place one would; cancelled, the whole action is taken back, with the undo
    // history (redo steps included), the selection and the dirty flag as before it.
    void largeRecalculation_data() {
        QTest::addColumn<bool>("onWorker");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("completed in place") << false << false;
        QTest::newRow("completed on a worker") << true << false;
        QTest::newRow("cancelled in place") << false << true;
        QTest::newRow("cancelled on a worker") << true << true;
    }

    // The setup prepares everything a cancel could damage: a redo step, a selection, a clean dirty
    // flag and known version numbers. One action then makes three writes, and the outcome is
    // compared with the values taken before it.
    void largeRecalculation() {
        QFETCH(bool, onWorker);
        QFETCH(bool, cancel);
        constexpr std::int64_t rows = 200'000;
        StateUnderTest s;
        auto answers = std::make_unique<ScriptedPrompter>();
        // The reference is taken before the pointer is moved into the state. The move hands over
        // ownership but leaves the object where it is, so the test can go on scripting the
        // prompter and reading its log.
        ScriptedPrompter& prompter = *answers;
        s->setPrompter(std::move(answers));
        prompter.workInPlace = !onWorker;

        s->updateProject([](Project& p) {
            Worksheet& w = p.worksheets.front();
            std::vector<std::optional<double>> a(rows);
            // Column A holds its own row number, so each result can be worked out: row 199999
            // gives 199999 * 10 + 1 = 1999991. The third column added below is one the formula
            // does not read.
            for (std::int64_t r = 0; r < rows; ++r) a[static_cast<std::size_t>(r)] = static_cast<double>(r);
            w.columns[0].values = Cells(std::move(a));
            w.columns[1].formula = "col(A) * 10 + 1";
            w.appendColumn(ColumnRole::y, "", "", Cells{});
        });
        endTurn();
        // Progress is shown once for the setup, which shows that this row count is treated as long
        // work. It runs to its end, since no cancel has been scripted yet.
        QCOMPARE(prompter.log.progressTexts, QStringList{QStringLiteral("Recalculating\u2026")});
        QCOMPARE(cell(*s, rows - 1), (rows - 1) * 10.0 + 1);
        // A step to redo, which a new step drops and a cancel must give back.
        s->updateProject([](Project& p) { p.worksheets.front().setValue(5, 0, 2); });
        endTurn();
        s->undo();
        s->setSelection(sidebar::Worksheet{firstSheetID(*s)});
        // Marking the document saved after the undo makes this exact state the clean one. Without
        // it, the check that a cancel restores a clear dirty flag would prove little.
        s->markSaved(QUrl::fromLocalFile(QStringLiteral("/tmp/saved.lumetrax")));

        const Project before = s->project();
        const auto undoDepth = s->history().undoStack().size();
        const auto version = s->history().currentVersion();
        const auto nextVersion = s->history().nextVersion();
        QCOMPARE(s->history().redoStack().size(), std::size_t(1));

        // Set after the setup so that the answer goes to the recalculation of the action under
        // test.
        prompter.progressCancels = {cancel};
        // One action of three writes: a small one, the large one, and one more after it.
        s->updateProject([](Project& p) { p.worksheets.front().setValue(-1, 0, 2); });
        // The one write of the three that changes column A and so starts the long recalculation.
        // Row 7 becomes 0.5, which gives 0.5 * 10 + 1 = 6.
        s->updateProject([](Project& p) { p.worksheets.front().setValue(0.5, 7, 0); });
        s->updateProject([](Project& p) { p.worksheets.front().setValue(-3, 1, 2); });
        // The flag and the selection change after the long write but within the same turn. A
        // cancel must take these back too, along with the writes on both sides of the
        // recalculation.
        s->setIsDirty(true);
        s->setSelection(std::nullopt);
        endTurn();
        // In the worker rows the recalculation may still be running when the turn ends, so nothing
        // is compared before it has finished.
        LongTask::waitForWorkers();
        // One text comes from the setup and one from the write to column A. The two writes to the
        // third column add none, as the formula does not depend on it.
        QCOMPARE(prompter.log.progressTexts.size(), 2);

        if (cancel) {
            QVERIFY(UndoHistory::sameContent(s->project(), before));
            QCOMPARE(s->history().undoStack().size(), undoDepth);
            QCOMPARE(s->history().redoStack().size(), std::size_t(1));
            QCOMPARE(s->history().currentVersion(), version);
            // The version counter goes back as well, so a cancelled action uses up no number and
            // the saved version still matches the current document.
            QCOMPARE(s->history().nextVersion(), nextVersion);
            QVERIFY(!s->isDirty());
            QVERIFY(s->canRedo());
            QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Worksheet{firstSheetID(*s)}));
            // The next action is recorded as usual.
            writeCell(*s, 3, 4);
            endTurn();
            QCOMPARE(s->history().undoStack().size(), undoDepth + 1);
            return;
        }
        QCOMPARE(cell(*s, 7), 6.0);
        QCOMPARE(s->project().worksheets.front().value(1, 2), -3.0);
        // The whole column is compared, not just row 7, so a result that landed in part or in the
        // wrong rows would fail.
        std::vector<std::optional<double>> expected(rows);
        for (std::int64_t r = 0; r < rows; ++r) expected[static_cast<std::size_t>(r)] = r * 10.0 + 1;
        expected[7] = 6.0;
        QVERIFY(s->project().worksheets.front().columns[1].values.vector() == expected);
        // Three writes and the recalculation count as one step, and that new step has dropped the
        // one waiting for redo.
        QCOMPARE(s->history().undoStack().size(), undoDepth + 1);
        QVERIFY(!s->canRedo());
        s->undo();  // the action and its recalculation go back as one step
        QVERIFY(UndoHistory::sameContent(s->project(), before));
    }

    void validSelectionFallsBack_data() {
        QTest::addColumn<int>("project");   // 0: graphs and worksheets, 1: worksheets only, 2: empty
        QTest::addColumn<int>("item");      // 0: none, 1: existing worksheet, 2: deleted worksheet, 3: folder
        QTest::addColumn<int>("expected");  // 0: none, 1: the item, 2: last graph, 3: first worksheet
        QTest::newRow("existing item kept") << 0 << 1 << 1;
        QTest::newRow("existing folder kept") << 0 << 3 << 1;
        QTest::newRow("deleted item: last graph") << 0 << 2 << 2;
        QTest::newRow("no item: last graph") << 0 << 0 << 2;
        QTest::newRow("no graphs: first worksheet") << 1 << 2 << 3;
        QTest::newRow("empty project: none") << 2 << 2 << 0;
    }
    void validSelectionFallsBack() {
        QFETCH(int, project);
        QFETCH(int, item);
        QFETCH(int, expected);
        Tree t;
        Project p = t.project;
        // Q is added behind P so that the last graph differs from the first. With a single graph
        // the test could not tell which of the two the fallback takes.
        p.graphs.push_back(makeGraph("Q"));
        if (project >= 1) p.graphs.clear();
        if (project == 2) p.worksheets.clear();
        // Indexed by the item column of the data. The third entry has a fresh id that names no
        // worksheet, which stands for a deleted one.
        const std::optional<SidebarItem> items[] = {std::nullopt, sidebar::Worksheet{t.s2.id},
                                                    sidebar::Worksheet{Uuid::random()}, sidebar::Folder{t.g.id}};
        // Indexed by the expected column. All four entries are built for every row, so the last
        // graph is read only when there is one: calling back on an empty list would be undefined.
        const std::optional<SidebarItem> answers[] = {
            std::nullopt, items[item],
            p.graphs.empty() ? std::nullopt : std::optional<SidebarItem>(sidebar::Graph{p.graphs.back().id}),
            sidebar::Worksheet{t.s1.id}};
        QCOMPARE(ChangeProcessing::validSelection(p, items[item]), answers[expected]);
    }

    // The answer is the folder that contains the item. For a folder this is its parent, so F gives
    // none and G gives F. An id that names nothing gives none as well.
    void folderOfAnItem() {
        Tree t;
        const Project& p = t.project;
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Worksheet{t.s1.id}), std::optional<Uuid>(t.f.id));
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Worksheet{t.s2.id}), std::nullopt);
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Graph{t.p.id}), std::optional<Uuid>(t.g.id));
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Layout{t.l.id}), std::nullopt);
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Folder{t.f.id}), std::nullopt);
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Folder{t.g.id}), std::optional<Uuid>(t.f.id));
        QCOMPARE(ChangeProcessing::folderID(p, sidebar::Graph{Uuid::random()}), std::nullopt);
    }

    // The steps build on each other: the last graph and the active folder set by one selection are
    // what the next must keep or replace. Reordering them changes what the later checks expect.
    void selectionUpkeep() {
        StateUnderTest s;
        Tree t;
        s->setProject(t.project);
        // Gives the three dependent selections a value first. Without this, cleared would hold
        // from the start and would prove nothing about selectionChanged.
        const auto dirty = [&] {
            s->setSelectedColumnIDs({Uuid::random()});
            s->setGraphTarget(target::Plot{Uuid::random()});
            s->setSelectedLayoutCell(2);
        };
        const auto cleared = [&] {
            return s->selectedColumnIDs().empty() && s->graphTarget() == GraphTarget(target::Page{}) &&
                   !s->selectedLayoutCell();
        };

        dirty();
        s->setSelection(sidebar::Graph{t.p.id});
        s->selectionChanged();
        QVERIFY(cleared());
        QCOMPARE(s->lastGraphID(), std::optional<Uuid>(t.p.id));
        QCOMPARE(s->activeFolderID(), std::optional<Uuid>(t.g.id));

        s->setSelection(sidebar::Worksheet{t.s1.id});  // a worksheet keeps the last graph
        s->selectionChanged();
        QCOMPARE(s->lastGraphID(), std::optional<Uuid>(t.p.id));
        QCOMPARE(s->activeFolderID(), std::optional<Uuid>(t.f.id));
        QCOMPARE(s->activeGraphID(), std::optional<Uuid>(t.p.id));

        s->setSelection(sidebar::Folder{t.g.id});  // a folder becomes the active folder itself
        s->selectionChanged();
        // This differs from ChangeProcessing::folderID, which gives the parent F for G. With G
        // itself selected, new items belong inside it.
        QCOMPARE(s->activeFolderID(), std::optional<Uuid>(t.g.id));

        dirty();
        s->setSelection(std::nullopt);  // no selection: folder and last graph stay
        s->selectionChanged();
        QVERIFY(cleared());
        QCOMPARE(s->activeFolderID(), std::optional<Uuid>(t.g.id));
        QCOMPARE(s->lastGraphID(), std::optional<Uuid>(t.p.id));

        s->setSelection(sidebar::Layout{t.l.id});  // a top-level item: no active folder
        s->selectionChanged();
        // Having no selection and selecting an item without a folder are different cases: the
        // first left G active above, the second clears it.
        QCOMPARE(s->activeFolderID(), std::nullopt);
    }

    // The text says what the test body deletes, and kept is the outcome for the operation with two
    // output columns. It survives while one output column and its source Y column remain; losing
    // the X column alone does not remove it.
    void pruning_data() {
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing deleted") << "" << true;
        QTest::newRow("output worksheet") << "output sheet" << false;
        QTest::newRow("one of two output columns") << "output 1" << true;
        QTest::newRow("both output columns") << "outputs" << false;
        QTest::newRow("source Y column") << "y" << false;
        QTest::newRow("source X column only") << "x" << true;
        QTest::newRow("source worksheet") << "source sheet" << false;
        QTest::newRow("no output columns listed") << "none listed" << false;
    }
    void pruning() {
        QFETCH(QString, deleted);
        QFETCH(bool, kept);
        StateUnderTest s;
        Worksheet source = Worksheet::empty("Data");
        Worksheet output = Worksheet::empty("Out");
        const Uuid x = source.columns[0].id, y = source.columns[1].id;
        const Uuid out1 = output.columns[0].id, out2 = output.columns[1].id;
        AnalysisOperation op = operation(source.id, x, y, output.id, {out1, out2});
        if (deleted == "none listed") op.outputColumnIDs.clear();
        // Shares the source and the output worksheet but lists just the second output column. It
        // shows that operations are judged one by one: deleting both outputs removes this one too,
        // while clearing the other's list does not.
        const AnalysisOperation other = operation(source.id, x, y, output.id, {out2});
        s->updateProject([&](Project& p) {
            p.worksheets = {source, output};
            p.operations = std::vector<AnalysisOperation>{op, other};
        });
        endTurn();
        // The index is used without a check, so the column must still be in the worksheet. The
        // branches below drop a given column at most once.
        const auto drop = [](Worksheet& w, const Uuid& id) { w.columns.erase(w.columns.begin() + *w.columnIndex(id)); };
        const auto steps = s->history().undoStack().size();
        s->updateProject([&](Project& p) {
            // Relies on the order set above, source first and output last. The source worksheet is
            // erased from the front for the same reason.
            if (deleted == "output sheet") p.worksheets.pop_back();
            if (deleted == "output 1" || deleted == "outputs") drop(p.worksheets[1], out1);
            if (deleted == "outputs") drop(p.worksheets[1], out2);
            if (deleted == "y") drop(p.worksheets[0], y);
            if (deleted == "x") drop(p.worksheets[0], x);
            if (deleted == "source sheet") p.worksheets.erase(p.worksheets.begin());
        });
        // Called before endTurn, while the deletion's step is still open. After it, pruning would
        // be a step of its own, and one undo would bring back the operations without their data.
        s->pruneOperations();  // within the deleting action's turn
        endTurn();

        // The second operation stays if its output column, its source Y column and both worksheets
        // remain. Losing the first output column does not matter to it, since it never listed that
        // one.
        const bool otherKept = deleted == "" || deleted == "output 1" || deleted == "x" || deleted == "none listed";
        std::vector<AnalysisOperation> expected;
        if (kept) expected.push_back(op);
        if (otherKept) expected.push_back(other);
        if (expected.empty())
            QCOMPARE(s->project().operations, std::nullopt);  // absent, not an empty list
        else
            QCOMPARE(s->project().operations, std::optional<std::vector<AnalysisOperation>>(expected));
        // The two rows left out delete nothing, so there is no deletion step for the pruning to
        // join.
        if (deleted != "" && deleted != "none listed")
            QCOMPARE(s->history().undoStack().size(), steps + 1);  // pruning joined the deletion's step
    }
};

LUMETRAX_TEST_MAIN(ChangeProcessingTest)

}  // namespace change_processing_test

#include "ChangeProcessingTest.moc"

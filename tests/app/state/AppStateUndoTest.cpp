// Snapshot undo and redo: steps per turn of the event loop, merge runs by key under a clock the
// test moves, the cap of 100 steps, versions and the dirty flag through save, undo and redo,
// the selection after undo, the Edit menu's commands with a focused text editor, the names steps
// carry and the memory budget of the history.
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include "StateTestSupport.hpp"
#include "app/state/NamedCommand.hpp"
#include "support/QtTestMain.hpp"

namespace app_state_undo_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace app_state_undo_test
Q_DECLARE_METATYPE(std::optional<std::string>)
namespace app_state_undo_test {

class AppStateUndoTest : public QObject {
    Q_OBJECT
    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("AppStateUndoTest"); }
    void init() { fixture.setUpTest(); }

    void unchangedWritesRecordNothing() {
        StateUnderTest s;
        writeTagged(*s, "plot-A", 1);
        endTurn();
        const auto key = s->history().lastCoalesceKey();
        const double time = s->history().lastChangeTime().secondsSinceReference;
        const auto undoDepth = s->history().undoStack().size();
        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        s.advance(5);

        s->setProject(s->project());  // the same document
        Project versionOnly = s->project();
        versionOnly.version = 7;
        s->setProject(versionOnly);  // differs only in the format version
        s->updateProject([](Project&) {});

        QCOMPARE(project.count(), 3);  // every write is announced
        QCOMPARE(s->history().undoStack().size(), undoDepth);
        QCOMPARE(s->history().lastCoalesceKey(), key);
        QCOMPARE(s->history().lastChangeTime().secondsSinceReference, time);
        QVERIFY(!s->history().turnGroupOpen());
    }

    void writesOfOneTurnFormOneStep() {
        StateUnderTest s;
        QCOMPARE(cell(*s, 0), std::nullopt);
        writeCell(*s, 0, 1);
        s->setPendingCoalesceKey("plot-X");  // any key joins an open turn group
        writeCell(*s, 1, 2);
        s->setPendingCoalesceKey(std::nullopt);
        writeCell(*s, 2, 3);
        QVERIFY(s->history().turnGroupOpen());
        endTurn();
        QVERIFY(!s->history().turnGroupOpen());
        QCOMPARE(s->history().undoStack().size(), 1u);
        QVERIFY(s->canUndo());

        s->undo();
        QCOMPARE(s->project().worksheets.front().rowCount(), 0u);
        QVERIFY(!s->canUndo());
        QVERIFY(s->canRedo());
        s->redo();
        QCOMPARE(cell(*s, 2), 3.0);
    }

    void mergeRuns_data() {
        QTest::addColumn<std::optional<std::string>>("first");
        QTest::addColumn<std::optional<std::string>>("second");
        QTest::addColumn<double>("gap");
        QTest::addColumn<int>("steps");
        const std::optional<std::string> plotA = "plot-A", graphB = "graph-B", none;
        QTest::newRow("same key 0.5 s apart") << plotA << plotA << 0.5 << 1;
        QTest::newRow("same key just under 1 s") << plotA << plotA << 0.999 << 1;
        QTest::newRow("same key exactly 1 s") << plotA << plotA << 1.0 << 2;
        QTest::newRow("same key 3 s apart") << plotA << plotA << 3.0 << 2;
        QTest::newRow("different keys 0.1 s apart") << plotA << graphB << 0.1 << 2;
        QTest::newRow("untagged after tagged") << plotA << none << 0.1 << 2;
        QTest::newRow("tagged after untagged") << none << plotA << 0.1 << 2;
        QTest::newRow("both untagged") << none << none << 0.1 << 2;
    }
    void mergeRuns() {
        QFETCH(std::optional<std::string>, first);
        QFETCH(std::optional<std::string>, second);
        QFETCH(double, gap);
        QFETCH(int, steps);
        StateUnderTest s;
        writeTagged(*s, first, 1);
        endTurn();
        s.advance(gap);
        writeTagged(*s, second, 2);
        endTurn();
        QCOMPARE(int(s->history().undoStack().size()), steps);
        s->undo();
        QCOMPARE(cell(*s, 0), steps == 1 ? std::nullopt : std::optional<double>(1));
    }

    void aRunMeasuresFromTheWriteBefore() {
        StateUnderTest s;
        for (int i = 0; i < 10; ++i) {  // 7.2 s in all, 0.8 s apart
            writeTagged(*s, "plot-A", i);
            endTurn();
            s.advance(0.8);
        }
        QCOMPARE(s->history().undoStack().size(), 1u);
        QCOMPARE(s->history().currentVersion(), s->history().nextVersion() - 1);
    }

    void theHundredAndFirstStepDropsTheOldest() {
        StateUnderTest s;
        for (int i = 1; i <= 101; ++i) {
            writeCell(*s, 0, i);
            endTurn();
        }
        QCOMPARE(s->history().undoStack().size(), 100u);
        for (int i = 0; i < 100; ++i) s->undo();
        QCOMPARE(cell(*s, 0), 1.0);  // the state before step 1 is gone
        QVERIFY(!s->canUndo());
        QCOMPARE(s->history().redoStack().size(), 100u);

        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        QSignalSpy canUndo(s.state.get(), &AppState::canUndoChanged);
        s->undo();
        QCOMPARE(project.count(), 0);
        QCOMPARE(canUndo.count(), 0);
        QCOMPARE(cell(*s, 0), 1.0);
    }

    void stepsCarryTheNamesOfTheirCommands() {
        StateUnderTest s;
        using enum UndoHistory::Direction;
        {
            const NamedCommand command(*s, "Sort and Filter…");
            const NamedCommand action(*s, "Delete");  // an action the command calls: the command names it
            writeCell(*s, 0, 1);
        }
        endTurn();
        writeCell(*s, 0, 2);  // no command
        endTurn();
        writeCell(*s, 0, 3);  // a turn's step takes the name of a command that follows its first write
        {
            const NamedCommand command(*s, "Delete Selected Columns");
            writeCell(*s, 1, 4);
        }
        endTurn();
        QCOMPARE(s->pendingCommandName(), std::string());
        const UndoHistory& h = s->history();
        QCOMPARE(h.nextName(undo), std::string("Delete Selected Columns"));
        QSignalSpy titles(s.state.get(), &AppState::undoTitlesChanged);
        s->undo();
        QCOMPARE(titles.count(), 1);
        QCOMPARE(h.nextName(redo), std::string("Delete Selected Columns"));
        QCOMPARE(h.nextName(undo), std::string());
        s->undo();
        QCOMPARE(h.nextName(undo), std::string("Sort and Filter…"));
        QCOMPARE(h.nextName(redo), std::string());
        s->undo();
        QCOMPARE(h.nextName(redo), std::string("Sort and Filter…"));
        QVERIFY(!s->canUndo());
        s->redo();
        s->redo();
        s->redo();
        QCOMPARE(h.nextName(undo), std::string("Delete Selected Columns"));
        QCOMPARE(cell(*s, 1), 4.0);
        QVERIFY(!s->canRedo());
    }

    // A step costs the cells no newer document shares: a cell edit one block of its column, a
    // column written anew the whole column. Past the budget the oldest steps go; the rest undo
    // exactly.
    void theHistoryKeepsWithinItsMemoryBudget() {
        StateUnderTest s;
        constexpr std::size_t rows = std::size_t{1} << 16;
        const std::size_t columnBytes = rows * sizeof(Cells::Stored);
        auto fill = [&](double value) {
            s->updateProject([&](Project& p) {
                p.worksheets.front().columns[1].values = Cells(std::vector<std::optional<double>>(rows, value));
            });
            endTurn();
        };
        fill(1);
        writeCell(*s, 5, 2);
        endTurn();
        const std::size_t edit = s->history().undoStack().back().ownBytes;
        QVERIFY(edit > 0);
        QVERIFY(edit * 8 <= columnBytes);
        QVERIFY(!s->history().droppedForMemory());

        s->setUndoMemoryBudget(3 * columnBytes + columnBytes / 2);
        QSignalSpy titles(s.state.get(), &AppState::undoTitlesChanged);
        for (int i = 0; i < 6; ++i) fill(10 + i);
        QVERIFY(s->history().heldBytes() <= s->history().memoryBudget());
        QVERIFY(s->history().droppedForMemory());
        QCOMPARE(titles.count(), 1);
        // The three newest steps, each holding a column, are kept.
        QCOMPARE(s->history().undoStack().size(), 3u);
        for (const UndoSnapshot& step : s->history().undoStack()) QCOMPARE(step.ownBytes, columnBytes);
        for (int i = 0; i < 3; ++i) s->undo();
        QVERIFY(!s->canUndo());
        QCOMPARE(cell(*s, 0), 12.0);
        QCOMPARE(cell(*s, rows - 1), 12.0);
        for (int i = 0; i < 3; ++i) s->redo();
        QCOMPARE(cell(*s, 0), 15.0);
        QVERIFY(s->history().heldBytes() <= s->history().memoryBudget());

        // A step larger than the whole budget is let go too: nothing is kept that memory cannot hold.
        s->setUndoMemoryBudget(columnBytes / 2);
        QVERIFY(!s->canUndo());
        fill(20);
        QVERIFY(!s->canUndo());
        QCOMPARE(cell(*s, 0), 20.0);
    }

    // The blocks the history follows from one document to the next count as a full count of each
    // document would, whatever an edit did to its columns: cells written, a column copied in
    // (sharing its blocks) or dropped, texts, worksheets added and removed; forwards as an edit
    // goes and backwards as undo goes.
    void followedBlocksCountAsAFullCount() {
        constexpr std::size_t rows = 3 * Cells::chunkSize + 5;
        auto filled = [](double value) { return Cells(std::vector<std::optional<double>>(rows, value)); };
        Project document;
        Worksheet sheet(Uuid::random(), "Data", "", {});
        for (int c = 0; c < 4; ++c) sheet.appendColumn(ColumnRole::y, "C" + std::to_string(c), "", filled(c));
        document.worksheets.push_back(sheet);
        const std::vector<std::function<void(Project&)>> edits{
            [](Project& p) { p.worksheets[0].setValue(9, 5, 1); },
            [](Project& p) { p.worksheets[0].setValue(9, rows - 1, 3); },
            [](Project& p) {
                auto& columns = p.worksheets[0].columns;
                columns.insert(columns.begin(), columns[2]);
            },
            [](Project& p) { p.worksheets[0].setValue(7, 5, 0); },
            [](Project& p) { p.worksheets[0].columns.erase(p.worksheets[0].columns.begin() + 1); },
            [](Project& p) {
                p.worksheets[0].columns[0].texts = TextCells(std::vector<std::optional<std::string>>(rows, "a"));
            },
            [](Project& p) { p.worksheets.push_back(p.worksheets[0]); },
            [](Project& p) { p.worksheets[1].setValue(1, 0, 0); },
            [](Project& p) { p.worksheets.erase(p.worksheets.begin()); },
            [](Project& p) { p.worksheets[0].columns[1].values = Cells{}; },
        };
        auto fullCount = [](const Project& step, const Project& current) {
            HistoryMemory::Seen seen;
            HistoryMemory::note(current, seen);
            return HistoryMemory::unseenBytes(step, seen);
        };
        HistoryMemory::Holdings holdings;
        holdings.follow(document);
        int held = 0, notHeld = 0;
        for (std::size_t i = 0; i < edits.size(); ++i) {
            const Project before = document;
            edits[i](document);
            holdings.follow(document);
            const std::size_t forwards = fullCount(before, document);
            QCOMPARE(holdings.unheldBytes(before), forwards);
            (forwards > 0 ? notHeld : held) += 1;
            holdings.follow(before);
            QCOMPARE(holdings.unheldBytes(document), fullCount(document, before));
            holdings.follow(document);
        }
        QVERIFY(held > 0 && notHeld > 0);
    }

    void emptyStacksChangeNothing() {
        StateUnderTest s;
        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        QSignalSpy selection(s.state.get(), &AppState::selectionDidChange);
        s->undo();
        s->redo();
        QCOMPARE(project.count(), 0);
        QCOMPARE(selection.count(), 0);
        QVERIFY(!s->canUndo());
        QVERIFY(!s->canRedo());
    }

    void aNewStepEmptiesRedoAndNeverMergesAcrossUndo() {
        StateUnderTest s;
        writeTagged(*s, "plot-A", 1);
        endTurn();
        s.advance(0.2);
        writeTagged(*s, "plot-A", 2);  // same run: one step
        endTurn();
        QCOMPARE(s->history().undoStack().size(), 1u);
        s->undo();
        QVERIFY(s->canRedo());
        s.advance(0.1);
        writeTagged(*s, "plot-A", 3);  // same key, 0.1 s later: still a step of its own
        endTurn();
        QVERIFY(!s->canRedo());
        QCOMPARE(s->history().undoStack().size(), 1u);
        s->redo();
        QCOMPARE(cell(*s, 0), 3.0);
        s->undo();
        QCOMPARE(cell(*s, 0), std::nullopt);
    }

    // The documents' save calls markSaved once the file is written.
    void dirtyFlagThroughSaveUndoAndRedo() {
        StateUnderTest s;
        const QUrl file = QUrl::fromLocalFile("/tmp/Data.lumetrax");
        QVERIFY(!s->isDirty());

        // Save, edit, undo: clean; redo: dirty.
        s->markSaved(file);
        const auto saved = s->history().currentVersion();
        writeCell(*s, 0, 1);
        s->setIsDirty(true);  // as every editing action does
        endTurn();
        QCOMPARE(s->history().currentVersion(), s->history().nextVersion() - 1);
        QCOMPARE(s->history().undoStack().back().version, saved);
        s->undo();
        QVERIFY(!s->isDirty());
        s->redo();
        QVERIFY(s->isDirty());

        // Save, undo: dirty; redo: clean again.
        s->markSaved(file);
        QVERIFY(!s->isDirty());
        s->undo();
        QVERIFY(s->isDirty());
        s->redo();
        QVERIFY(!s->isDirty());
        QCOMPARE(s->fileURL(), std::optional<QUrl>(file));
    }

    // A save between two writes of one merge run used to leave the second write under the saved
    // version number: undo and redo then called the document clean while the file lacked it.
    void saveEndsTheMergeRun_data() {
        QTest::addColumn<bool>("sameTurn");
        QTest::newRow("run across turns") << false;
        QTest::newRow("within one turn") << true;
    }
    void saveEndsTheMergeRun() {
        QFETCH(bool, sameTurn);
        StateUnderTest s;
        writeTagged(*s, "column-A", 1);
        s->setIsDirty(true);
        if (!sameTurn) endTurn();
        s->markSaved(QUrl::fromLocalFile("/tmp/Run.lumetrax"));
        s.advance(0.3);
        writeTagged(*s, "column-A", 2);  // not in the file
        s->setIsDirty(true);
        endTurn();
        QCOMPARE(s->history().undoStack().size(), 2u);

        s->undo();
        QCOMPARE(cell(*s, 0), 1.0);  // the saved document
        QVERIFY(!s->isDirty());
        s->redo();
        QCOMPARE(cell(*s, 0), 2.0);
        QVERIFY(s->isDirty());  // quitting now asks
    }

    void undoRestoresAValidSelection() {
        StateUnderTest s;
        const Uuid book1 = firstSheetID(*s);
        const Graph g1 = makeGraph("Graph1"), g2 = makeGraph("Graph2");

        // A step taken while a graph that the earlier document lacks was selected.
        s->updateProject([&](Project& p) { p.graphs = {g1}; });
        s->setSelection(sidebar::Graph{g1.id});
        endTurn();
        s->updateProject([&](Project& p) { p.graphs.push_back(g2); });
        s->setSelection(sidebar::Graph{g2.id});
        s->setLastGraphID(g2.id);
        endTurn();
        s->undo();  // back to [g1]; the saved selection was g1
        QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Graph{g1.id}));
        QCOMPARE(s->lastGraphID(), std::optional<Uuid>(g1.id));

        s->setSelection(sidebar::Graph{g2.id});  // names nothing in the document before
        s->redo();                               // the redo entry holds this selection
        QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Graph{g2.id}));
        s->setSelection(sidebar::Graph{g2.id});
        s->undo();  // g2 is gone: the last graph, g1
        QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Graph{g1.id}));

        s->setLastGraphID(g1.id);
        s->undo();  // no graphs at all: the saved worksheet; the last graph is forgotten
        QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Worksheet{book1}));
        QCOMPARE(s->lastGraphID(), std::nullopt);
        QCOMPARE(s->graphTarget(), GraphTarget(target::Page{}));
        QVERIFY(s->selectedColumnIDs().empty());
    }

    void undoClearsColumnSelectionAndTarget() {
        StateUnderTest s;
        writeCell(*s, 0, 1);
        endTurn();
        s->setSelectedColumnIDs({Uuid::random()});
        s->setGraphTarget(target::Legend{});
        s->undo();
        QVERIFY(s->selectedColumnIDs().empty());
        QCOMPARE(s->graphTarget(), GraphTarget(target::Page{}));
    }

    void emptyProjectRestoresNoSelection() {
        StateUnderTest s;
        s->setProject(Project());
        endTurn();
        s->newWorksheet();
        endTurn();
        s->undo();
        QVERIFY(s->project().worksheets.empty());
        QCOMPARE(s->selection(), std::nullopt);
    }

    void nestedEventLoopsCloseTheTurnGroup() {
        StateUnderTest s;
        writeCell(*s, 0, 1);
        QEventLoop modal;  // as a modal dialog would run
        QTimer::singleShot(0, &modal, &QEventLoop::quit);
        modal.exec();
        QVERIFY(!s->history().turnGroupOpen());
        writeCell(*s, 1, 2);
        endTurn();
        QCOMPARE(s->history().undoStack().size(), 2u);
    }

    void theClosingCallOutlivesNoState() {
        auto state = std::make_unique<AppState>();
        writeCell(*state, 0, 1);
        QVERIFY(state->history().turnGroupOpen());
        state.reset();
        endTurn();  // the posted closing is dropped with its state
    }

    void textEditorsUndoTheirTypingFirst_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << "line";
        QTest::newRow("plain text edit") << "plain";
        QTest::newRow("rich text edit") << "rich";
    }
    void textEditorsUndoTheirTypingFirst() {
        QFETCH(QString, kind);
        StateUnderTest s;
        writeCell(*s, 0, 5);
        endTurn();

        QWidget window;
        QWidget* editor = kind == "line"    ? static_cast<QWidget*>(new QLineEdit(&window))
                          : kind == "plain" ? static_cast<QWidget*>(new QPlainTextEdit(&window))
                                            : static_cast<QWidget*>(new QTextEdit(&window));
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        editor->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, "abc");
        const auto text = [&] {
            if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
            if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) return plain->toPlainText();
            return static_cast<QTextEdit*>(editor)->toPlainText();
        };
        QCOMPARE(text(), QString("abc"));

        s->performUndo();  // the typing goes first
        QCOMPARE(text(), QString());
        QCOMPARE(cell(*s, 0), 5.0);
        QVERIFY(s->canUndo());
        s->performRedo();
        QCOMPARE(text(), QString("abc"));

        // Once the editor has nothing to undo, the document history steps back.
        s->performUndo();
        s->performUndo();
        QCOMPARE(text(), QString());
        QCOMPARE(cell(*s, 0), std::nullopt);

        // A read-only editor never takes the command.
        QTest::keyClicks(editor, "x");
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setReadOnly(true);
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor))
            plain->setReadOnly(true);
        else
            static_cast<QTextEdit*>(editor)->setReadOnly(true);
        s->performRedo();
        QCOMPARE(cell(*s, 0), 5.0);
        QCOMPARE(text(), QString("x"));
    }
};

LUMETRAX_TEST_MAIN(AppStateUndoTest)

}  // namespace app_state_undo_test

#include "AppStateUndoTest.moc"

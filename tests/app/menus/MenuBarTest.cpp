// The menu bar on a real main window: its key map read back from the bar, keys reaching the
// items, enabled states that follow the state with every menu closed, and what the items do.
#include <set>
#include <tuple>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QtTest>

#include "app/menus/KeyMap.hpp"
#include "app/menus/MenuFixture.hpp"
#include "support/QtTestMain.hpp"

namespace menu_bar_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A focusable widget without editing slots that counts the keys it receives, as a view that
// handles copy and select-all keys itself does.
class KeyCounter : public QWidget {
public:
    // A plain QWidget takes focus neither by Tab nor by click; this policy allows both.
    KeyCounter() { setFocusPolicy(Qt::StrongFocus); }
    // Keys with their modifiers in order of arrival, so a test sees what came and how often.
    QList<QKeyCombination> keys;

protected:
    // The base class is not called. It would ignore the event and let it travel on to the parent,
    // while here the key ends in this widget.
    void keyPressEvent(QKeyEvent* event) override {
        // The modifier keys themselves, which the test's typing also presses, do not count.
        if (event->key() != Qt::Key_Control && event->key() != Qt::Key_Shift) keys << event->keyCombination();
    }
};

}  // namespace

class MenuBarTest : public QObject {
    Q_OBJECT

    UserFolderFixture folders;
    // The window and state of the running test. Some tests reset and rebuild it midway to imitate
    // a restart; actions and menus fetched before that belong to the old window and must be
    // fetched again.
    std::unique_ptr<MenuFixture> f;

    // Many callers use the result without a check and would crash on null, so the warning leaves
    // the missing path in the log first.
    QAction* item(const QStringList& path) {
        QAction* found = findItem(f->bar(), path);
        if (!found) qWarning() << "no item" << path;
        return found;
    }
    // A project with data in its first worksheet and one graph, selected.
    Uuid addSelectedGraph() {
        writeCell(*f->state, 0, 1.5);
        Graph graph = makeGraph("Graph1");
        f->state->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        f->state->setSelection(sidebar::Graph{graph.id});
        // In these tests a selection takes two calls, setSelection and then selectionChanged.
        f->state->selectionChanged();
        // Ends the turn in which the edits were made. The tests do this between an edit and a
        // check of Undo.
        endTurn();
        return graph.id;
    }

private slots:
    // Runs once for the program, while init and cleanup surround each test function and each of
    // its data rows.
    void initTestCase() { folders.setUpProgram("MenuBarTest"); }
    void init() {
        folders.setUpTest();
        // Built after the folders are ready, so that the new state starts on this test's folders
        // and not on what the last one left.
        f = std::make_unique<MenuFixture>();
    }
    // The window and its state go before the next init prepares the folders again.
    void cleanup() { f.reset(); }

    void barOrder() {
        QStringList titles;
        // Titles are compared by their English keys, the same names the other tests use to find
        // items.
        for (QAction* top : f->bar()->actions()) titles << MenuTitle::englishKey(top);
        QCOMPARE(titles, (QStringList{"File", "Edit", "Plot", "Graph", "Columns", "Analysis", "Statistics", "Data",
                                      "Scripts", "Language", "Window", "Help"}));
        // The bar the tests read has to be the one the window shows, not a second one built beside
        // it.
        QCOMPARE(f->window->menuBar(), f->bar());
    }

    void keyMapPairsReadFromTheBar() {
        // Sets leave the order of items out of the comparison. Only the first key of each action
        // goes in, so further keys, such as F1 for the manual, do not count as surplus here.
        std::set<std::tuple<QString, QString, QString>> fromBar;
        for (const BarItem& row : allItems(f->bar()))
            if (!row.action->shortcut().isEmpty())
                fromBar.insert({row.menu, MenuTitle::englishKey(row.action), row.action->shortcut().toString()});
        std::set<std::tuple<QString, QString, QString>> fromMap;
        for (const KeyMap::Entry& e : KeyMap::entries())
            fromMap.insert({QString::fromUtf8(e.menu), QString::fromUtf8(e.item), KeyMap::sequence(e.keys).toString()});
        // The sizes are compared first because a failure then prints both numbers, where the check
        // of the whole sets says only that they differ.
        QCOMPARE(fromBar.size(), fromMap.size());
        QVERIFY(fromBar == fromMap);
        // Two identical entries in the map would merge in the set, so the number of entries is
        // checked separately.
        QCOMPARE(KeyMap::entries().size(), std::size_t(42));
    }

    void keysInTextsAreWrittenForThisPlatform_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("tool tip") << "Rescale to show all data (⌘R)"
                                  << "Rescale to show all data (Ctrl+R)";
        // The modifiers come out in Qt's order whatever the order of the symbols: ⌥⇧⌘N turns into
        // Ctrl+Alt+Shift+N.
        QTest::newRow("three modifiers") << "⌥⇧⌘N and ⌥⌘="
                                         << "Ctrl+Alt+Shift+N and Ctrl+Alt+=";
        QTest::newRow("return") << "Press ⌘↩ to run"
                                << "Press Ctrl+Return to run";
        // A hyphen after the symbol is not a key, so it stays and no plus sign is added.
        QTest::newRow("modifier click") << "click to zoom in, ⌥-click to zoom out"
                                        << "click to zoom in, Alt-click to zoom out";
        QTest::newRow("two modifiers click") << "⇧⌘-click"
                                             << "Ctrl+Shift-click";
        // A symbol with no key behind it becomes the bare name of the modifier, without a plus
        // sign left hanging.
        QTest::newRow("no key after") << "a ⌘ b ⌥"
                                      << "a Ctrl b Alt";
        // A Chinese or Japanese character is no key either. The space after the first ⌥ is kept,
        // and none is added after the second.
        QTest::newRow("translated texts") << "单击放大，⌥ 单击缩小 ⌥クリック"
                                          << "单击放大，Alt 单击缩小 Altクリック";
        // A text without symbols must come back unchanged, including a plain letter in brackets.
        QTest::newRow("no symbols") << "重新缩放 (R)"
                                    << "重新缩放 (R)";
    }
    void keysInTextsAreWrittenForThisPlatform() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(KeyMap::platformText(text), shown);
    }

    void everyKeyIsUniqueAndApplicationWide() {
        QStringList keys;
        for (const BarItem& row : allItems(f->bar())) {
            // shortcuts() gives all keys of an action where shortcut() gives the first alone, so a
            // clash with a second or third key is found too.
            for (const QKeySequence& key : row.action->shortcuts()) {
                QVERIFY2(!keys.contains(key.toString()), qPrintable(key.toString()));
                keys << key.toString();
                // With this context a key works from any window of the program. It also makes a
                // key given to two enabled items ambiguous everywhere, and Qt then triggers
                // neither of them.
                QCOMPARE(row.action->shortcutContext(), Qt::ApplicationShortcut);
            }
        }
        // The 42 keys of the map and at least two further ones for the manual, F1 and
        // Ctrl+Shift+?.
        QVERIFY(keys.size() >= 44);
    }

    void keyTranslation_data() {
        // The designed keys are written with ⌘, ⌥ and ⇧, which become Ctrl, Alt and Shift. A name
        // such as F11 passes without a modifier.
        QTest::addColumn<QString>("designed");
        QTest::addColumn<QKeySequence>("expected");
        QTest::newRow("command") << "⌘N" << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("shift command") << "⇧⌘N" << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N);
        QTest::newRow("option shift command") << "⌥⇧⌘N" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_N);
        QTest::newRow("digit") << "⌥⌘0" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_0);
        QTest::newRow("equals") << "⌥⌘=" << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Equal);
        QTest::newRow("question") << "⌘?" << QKeySequence(Qt::CTRL | Qt::Key_Question);
        QTest::newRow("function key") << "F11" << QKeySequence(Qt::Key_F11);
        // A modifier alone gives an empty sequence, which as a shortcut means no key at all.
        QTest::newRow("no key") << "⌘" << QKeySequence();
    }
    void keyTranslation() {
        QFETCH(QString, designed);
        QFETCH(QKeySequence, expected);
        // The pointer refers to the temporary byte array, which lives until the end of the whole
        // expression and so outlasts the call.
        QCOMPARE(KeyMap::sequence(designed.toUtf8().constData()), expected);
    }

    void keyClicksReachTheItems_data() {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("key");
        // Rows are made from the map itself, so a new entry is tested without a change here. The
        // menu is part of the row name because one item title can stand in two menus, as Script
        // Window does.
        for (const KeyMap::Entry& e : KeyMap::entries())
            QTest::newRow((QString::fromUtf8(e.menu) + " " + QString::fromUtf8(e.item)).toUtf8().constData())
                << QString::fromUtf8(e.menu) << QString::fromUtf8(e.item) << KeyMap::sequence(e.keys);
        // The manual's further keys, and "?" typed with the Shift it needs.
        QTest::newRow("manual F1") << "Help"
                                   << "Lumetrax User Manual" << QKeySequence(Qt::Key_F1);
        QTest::newRow("manual shift") << "Help"
                                      << "Lumetrax User Manual"
                                      << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Question);
    }
    void keyClicksReachTheItems() {
        QFETCH(QString, menu);
        QFETCH(QString, item);
        QFETCH(QKeySequence, key);
        // Qt delivers shortcuts to the active window only; without this the key would be lost and
        // the count stay at zero.
        QVERIFY(f->activate());
        // The fetched string named item hides the method of that name, hence this->.
        QAction* action = this->item({menu, item});
        QVERIFY(action);
        // Keys are checked here with the item enabled; enabled states have tests of their own.
        action->setEnabled(true);
        // Set up before the key is pressed, since a spy counts only the signals that come after it
        // was made.
        QSignalSpy triggered(action, &QAction::triggered);
        // A sequence can hold several strokes; these have one, which key[0] takes apart into key
        // and modifiers.
        QTest::keyClick(f->window.get(), key[0].key(), key[0].keyboardModifiers());
        // Exactly one: zero means the key did not arrive, two that the item was run twice.
        QCOMPARE(triggered.count(), 1);
    }

    void afterLaunch() {
        // With no recent project yet, Open Recent's Clear Menu has nothing to clear.
        const QStringList disabled{"Undo", "Redo", "Export Graph…", "Copy Graph", "Clear Menu"};
        // Only these three menus are held against the list. The items that depend on a worksheet
        // or a graph are followed in the next test.
        for (const QString& menu : {QString("File"), QString("Edit"), QString("Help")}) {
            for (const BarItem& row : allItems(f->bar())) {
                // A hidden line (the Edit menu's note on steps let go) is no item the menu shows.
                if (row.menu != menu || !row.action->isVisible()) continue;
                const QString key = MenuTitle::englishKey(row.action);
                QVERIFY2(row.action->isEnabled() == !disabled.contains(key), qPrintable(key));
            }
        }
        // A disabled item's key does nothing with every menu closed.
        QVERIFY(f->activate());
        // A write and its undo make the Undo item enabled and then disabled again, so the key is
        // tried on an item that has changed state and not on an untouched one.
        writeCell(*f->state, 0, 2.0);
        endTurn();
        f->state->undo();
        QVERIFY(!f->state->canUndo());
        QSignalSpy undo(item({"Edit", "Undo"}), &QAction::triggered);
        QTest::keyClick(f->window.get(), Qt::Key_Z, Qt::ControlModifier);
        // Export Graph… is disabled because there is no graph. The spy shows that the item was not
        // triggered, and showExport() that nothing else opened the sheet.
        QSignalSpy exportSpy(item({"File", "Export Graph…"}), &QAction::triggered);
        QTest::keyClick(f->window.get(), Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(undo.count(), 0);
        QCOMPARE(exportSpy.count(), 0);
        QVERIFY(!f->state->showExport());
    }

    void enabledStatesFollowTheStateWithMenusClosed() {
        // The actions are fetched once and asked again after each change. No menu is opened in
        // between, so the state itself has to reach the items; updating them when a menu is about
        // to show would not be enough.
        QAction* exportGraph = item({"File", "Export Graph…"});
        QAction* saveTemplate = item({"Graph", "Save as Template…"});
        QAction* applyTemplate = item({"Graph", "Apply Template"});
        QAction* rescale = item({"Graph", "Rescale to Show All"});
        QAction* pasteFormat = item({"Graph", "Paste Format"});
        QAction* figure = item({"Plot", "New Multi-Panel Figure"});
        QAction* presets = item({"Plot", "Journal Preset"});
        QAction* setValues = item({"Columns", "Set Column Values…"});
        QAction* addColumn = item({"Columns", "Add Column"});
        QAction* deleteColumns = item({"Columns", "Delete Selected Columns"});
        QAction* undo = item({"Edit", "Undo"});
        for (QAction* a :
             {exportGraph, saveTemplate, rescale, pasteFormat, figure, presets, setValues, deleteColumns, undo})
            QVERIFY(!a->isEnabled());
        QVERIFY(addColumn->isEnabled());  // the first worksheet is selected at start
        QVERIFY(!applyTemplate->isEnabled());
        QVERIFY(item({"Graph", "Manage Templates…"})->isEnabled());

        const Uuid graphID = addSelectedGraph();
        // One call of the helper supplies both the value in the worksheet and the selected graph
        // these items wait for.
        for (QAction* a : {exportGraph, saveTemplate, rescale, figure, presets, setValues, undo})
            QVERIFY(a->isEnabled());
        // A graph is active, but no format has been copied yet.
        QVERIFY(!pasteFormat->isEnabled());
        QVERIFY(!applyTemplate->isEnabled());  // the library is empty
        // The selection has moved from the worksheet to the graph, so there is no selected sheet
        // to add a column to.
        QVERIFY(!addColumn->isEnabled());

        f->state->copyFormat();
        QVERIFY(pasteFormat->isEnabled());
        f->state->saveTemplate("Thesis", std::nullopt);
        QVERIFY(applyTemplate->isEnabled());
        // The submenu is filled as soon as the template is saved, again without being opened.
        QCOMPARE(applyTemplate->menu()->actions().size(), 1);
        QCOMPARE(shown(applyTemplate->menu()->actions().front()), QString("Thesis"));

        // A worksheet selected after the graph keeps the graph active.
        const Uuid sheet = firstSheetID(*f->state);
        f->state->setSelection(sidebar::Worksheet{sheet});
        f->state->selectionChanged();
        // The items now follow two things at once: the graph items the graph that stays active,
        // Add Column the sheet that is selected.
        QVERIFY(exportGraph->isEnabled());
        QVERIFY(rescale->isEnabled());
        QVERIFY(addColumn->isEnabled());
        f->state->setSelectedColumnIDs({f->state->project().worksheets.front().columns.front().id});
        QVERIFY(deleteColumns->isEnabled());

        // Once the graph is gone, its items are disabled again.
        f->state->deleteGraph(graphID);
        // The selection is still on the worksheet here, so it is the loss of the graph, not a
        // change of selection, that has to switch these items off.
        QVERIFY(!exportGraph->isEnabled());
        QVERIFY(!rescale->isEnabled());
        QVERIFY(!figure->isEnabled());
        QVERIFY(!presets->isEnabled());
    }

    void selectedLayoutEnablesExport() {
        writeCell(*f->state, 0, 1.0);
        FigureLayout layout = FigureLayout::placeholder();
        // The layout gets an id of its own because the selection below refers to it by id.
        layout.id = Uuid::random();
        f->state->updateProject([&](Project& p) { p.setFigureLayouts({layout}); });
        // A layout that is in the project but not selected does not enable the item.
        QVERIFY(!item({"File", "Copy Graph"})->isEnabled());
        f->state->setSelection(sidebar::Layout{layout.id});
        f->state->selectionChanged();
        QVERIFY(item({"File", "Export Graph…"})->isEnabled());
        QVERIFY(item({"File", "Copy Graph"})->isEnabled());
        // The project has no graph at all, so the export sheet opens for the layout alone.
        item({"File", "Export Graph…"})->trigger();
        QVERIFY(f->state->showExport());
    }

    // The clipboard items hand their key to a focused widget without the matching slot. The key
    // must reach the widget once, not trigger the item again on its way (which recursed until
    // the stack ran out).
    void clipboardKeysReachAWidgetWithoutSlots() {
        auto* counter = new KeyCounter;
        // The window takes ownership of the widget, so the test does not delete it.
        f->window->setCentralWidget(counter);
        QVERIFY(f->activate());
        counter->setFocus();
        // Focus can arrive a little later through the event loop, so the check waits for it. The
        // cast gives both sides of the comparison the same type.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(counter));
        for (const QKeySequence::StandardKey key :
             {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste}) {
            // Takes the first stroke of the first key the platform binds to the standard action,
            // so no key is written out here.
            const QKeyCombination combination = QKeySequence::keyBindings(key).front()[0];
            // Emptied in each round, so a key left from the last one cannot count for this one.
            counter->keys.clear();
            QTest::keyClick(counter, combination.key(), combination.keyboardModifiers());
            // Comparing the whole list checks the number of arrivals as well as the key.
            QCOMPARE(counter->keys, QList<QKeyCombination>{combination});
        }
        counter->keys.clear();
        // The same hand-over started from the item and not from the keyboard: the widget must
        // still receive one key press.
        item({"Edit", "Copy"})->trigger();
        QCOMPARE(counter->keys.size(), 1);
        // Passing the key on must leave the item enabled, or Copy would work only once.
        QVERIFY(item({"Edit", "Copy"})->isEnabled());
    }

    void undoGoesToTheFocusedLineEditFirst() {
        auto* line = new QLineEdit;
        f->window->setCentralWidget(line);
        QVERIFY(f->activate());
        writeCell(*f->state, 0, 7.0);
        endTurn();
        // The value written above gives the project a step of its own, so from here on two things
        // could be undone: the cell and the typing.
        QVERIFY(item({"Edit", "Undo"})->isEnabled());
        line->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), line);
        QTest::keyClicks(line, "abc");
        QCOMPARE(line->text(), QString("abc"));

        item({"Edit", "Undo"})->trigger();
        // The line edit takes back the letters typed in one go as a single step, and the cell
        // keeps its 7.
        QCOMPARE(line->text(), QString(""));
        QCOMPARE(cell(*f->state, 0), std::optional<double>(7.0));

        // The key does the same: the typing goes, the project stays.
        QTest::keyClicks(line, "xy");
        QTest::keyClick(line, Qt::Key_Z, Qt::ControlModifier);
        // Asks only that the typing changed, not what exactly is left in the field.
        QVERIFY(line->text() != QString("xy"));
        QCOMPARE(cell(*f->state, 0), std::optional<double>(7.0));

        // Without typing to take back, the project's step is undone.
        line->clear();
        line->setModified(false);
        // Makes sure the field has nothing to offer, since otherwise the next trigger would go to
        // it and the cell would stay at 7.
        QVERIFY(!line->isUndoAvailable());
        item({"Edit", "Undo"})->trigger();
        // The same item now reaches the project: the cell goes from 7 back to no value. That was
        // the only step, so the item is disabled afterwards.
        QCOMPARE(cell(*f->state, 0), std::nullopt);
        QVERIFY(!item({"Edit", "Undo"})->isEnabled());

        // With an empty project history the item stays disabled, typing or not.
        QTest::keyClicks(line, "q");
        // The enabled state follows the project's history alone. The field could undo the q, but
        // that does not switch the item on.
        QVERIFY(!item({"Edit", "Undo"})->isEnabled());
    }

    void helpTopicsAskEveryTime() {
        item({"Help", "Quick Start"})->trigger();
        item({"Help", "Quick Start"})->trigger();
        // The anchor is the same after both triggers, so only the growing number shows that the
        // topic was asked for again.
        QCOMPARE(f->state->helpAnchorRequest(), std::int64_t(2));
        QCOMPARE(f->state->helpAnchor(), std::optional<QString>("quickstart"));
        item({"Help", "Lumetrax User Manual"})->trigger();
        QCOMPARE(f->state->helpAnchor(), std::optional<QString>(""));
        QCOMPARE(f->state->helpAnchorRequest(), std::int64_t(3));
        // A help window is asked for at each trigger, even if one was asked for before.
        QCOMPARE(f->openedWindows, (QStringList{"help", "help", "help"}));
        // Anchors and titles are matched by position, so a new topic goes in at the same place in
        // both lists.
        const QStringList anchors{"import", "fit", "export", "shortcuts", "faq"};
        const QStringList titles{"Importing Data", "Fitting and Peak Analysis", "Exporting for Journals",
                                 "Keyboard Shortcuts", "Frequently Asked Questions"};
        for (qsizetype i = 0; i < titles.size(); ++i) {
            item({"Help", titles[i]})->trigger();
            QCOMPARE(f->state->helpAnchor(), std::optional<QString>(anchors[i]));
        }
    }

    void fileItems() {
        item({"File", "New Worksheet"})->trigger();
        // A new project starts with one worksheet, so adding one makes two.
        QCOMPARE(f->state->project().worksheets.size(), std::size_t(2));
        const Uuid folder = f->state->newFolder(std::nullopt);
        f->state->setSelection(sidebar::Folder{folder});
        f->state->selectionChanged();
        item({"File", "New Folder"})->trigger();
        // This local hides the fixture member of the same name until the end of the function.
        const auto folders = f->state->project().projectFolders();
        QCOMPARE(folders.size(), std::size_t(2));
        // The new folder goes inside the selected one, so its parent is the folder made first.
        QCOMPARE(folders.back().parentID, std::optional<Uuid>(folder));
        item({"File", "Import Data…"})->trigger();
        // No answer was queued, so the test checks only that the program asked for files once.
        QCOMPARE(f->prompter.log.importMessages.size(), std::size_t(1));
        // Without example data the submenu is there and empty.
        QVERIFY(item({"File", "Open Example Data"})->menu()->isEmpty());
    }

    // File > Open Recent: the projects saved or opened last, newest first, across runs; a file
    // that is gone leaves the list with a message; Clear Menu empties it.
    void openRecent() {
        QTemporaryDir dir;
        const QString a = dir.filePath("a.lumetrax");
        const QString b = dir.filePath("b.lumetrax");
        // Emits aboutToShow by hand, as Qt does when a menu opens, and reads the items afterwards.
        // Separators become "-", so their place is compared too.
        const auto recentTitles = [this] {
            QMenu* recent = item({"File", "Open Recent"})->menu();
            emit recent->aboutToShow();
            QStringList titles;
            for (QAction* action : recent->actions()) titles << (action->isSeparator() ? QString("-") : shown(action));
            return titles;
        };
        // Returns as soon as the item is triggered. Opening a project changes the recent list, so
        // the loop must not go on over the actions it started with.
        const auto chooseRecent = [this](const QString& title) {
            QMenu* recent = item({"File", "Open Recent"})->menu();
            emit recent->aboutToShow();
            for (QAction* action : recent->actions())
                if (shown(action) == title) return action->trigger();
            // QFAIL leaves only the lambda. The test is marked as failed, but the lines after the
            // call still run.
            QFAIL(qPrintable("no recent item " + title));
        };
        QCOMPARE(recentTitles(), (QStringList{"-", "Clear Menu"}));
        QVERIFY(!item({"File", "Open Recent", "Clear Menu"})->isEnabled());

        // Answers are queued before the item that asks for them is triggered; each Save Project
        // As… uses one.
        f->prompter.saveAnswers.push_back(QUrl::fromLocalFile(a));
        item({"File", "Save Project As…"})->trigger();
        writeCell(*f->state, 0, 2.0);
        endTurn();
        f->prompter.saveAnswers.push_back(QUrl::fromLocalFile(b));
        item({"File", "Save Project As…"})->trigger();
        QCOMPARE(recentTitles(), (QStringList{"b.lumetrax", "a.lumetrax", "-", "Clear Menu"}));

        // Opening one puts it first, and the list outlives the state that made it.
        chooseRecent("a.lumetrax");
        // Only here does the document have a's address again: the last save had moved it to b.
        QCOMPARE(f->state->fileURL(), std::optional<QUrl>(QUrl::fromLocalFile(a)));
        // The old state is destroyed before the new one is built. A plain assignment would build
        // the new fixture first and let the two overlap, which is no restart.
        f.reset();
        f = std::make_unique<MenuFixture>();
        QCOMPARE(recentTitles(), (QStringList{"a.lumetrax", "b.lumetrax", "-", "Clear Menu"}));

        // A dirty document asks first; Cancel opens nothing.
        f->state->editCell(f->state->project().worksheets.front().id, 3, 1, "3");
        endTurn();
        QVERIFY(f->state->isDirty());
        f->prompter.discardAnswers.push_back(Prompter::DiscardAnswer::cancel);
        chooseRecent("b.lumetrax");
        QCOMPARE(f->prompter.log.discardQuestions.size(), std::size_t(1));
        // Still no file: Cancel left the untitled document in place and b was not opened.
        QVERIFY(!f->state->fileURL());

        // Gone: taken off with a message naming it, the document as it was, nothing asked.
        QVERIFY(QFile::remove(b));
        chooseRecent("b.lumetrax");
        // The count stays at 1 although the document is dirty, so the missing file is noticed
        // before anything is asked.
        QCOMPARE(f->prompter.log.discardQuestions.size(), std::size_t(1));
        QVERIFY(f->state->message());
        // The message shows the path with the platform's own separators, so the expected text is
        // converted as well.
        QVERIFY(f->state->message()->contains(QDir::toNativeSeparators(b)));
        QVERIFY(f->state->isDirty());
        QCOMPARE(recentTitles(), (QStringList{"a.lumetrax", "-", "Clear Menu"}));

        // At most ten, newest first.
        for (int i = 0; i < 12; ++i) {
            // Saves p0 to p11, two more than the list can hold.
            f->prompter.saveAnswers.push_back(QUrl::fromLocalFile(dir.filePath(QString("p%1.lumetrax").arg(i))));
            item({"File", "Save Project As…"})->trigger();
        }
        QStringList titles = recentTitles();
        // Ten titles, the separator and Clear Menu. Index 0 is p11 and index 9 is p2, so p0, p1
        // and the older a have dropped off the end.
        QCOMPARE(titles.size(), 12);
        QCOMPARE(titles.front(), QString("p11.lumetrax"));
        QCOMPARE(titles[9], QString("p2.lumetrax"));

        item({"File", "Open Recent", "Clear Menu"})->trigger();
        QCOMPARE(recentTitles(), (QStringList{"-", "Clear Menu"}));
    }

    // Each kind of file dialog opens where that kind chose last, across runs: projects, data
    // and exported pages apart; a project with a file saves beside it.
    void fileDialogsRememberTheirFolders() {
        // Two separate folders, so that a folder remembered for the wrong kind of file cannot pass
        // by chance.
        QTemporaryDir projects;
        QTemporaryDir data;
        const QString csv = data.filePath("d.csv");
        QFile file(csv);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x,y\n1,2\n");
        // Closed here so that the text is on disk before the import reads it.
        file.close();

        item({"File", "Open Project…"})->trigger();
        // The folder offered while nothing is remembered. It is kept to compare with the first
        // import and with the last one, after the data folder is gone.
        const QString start = f->prompter.log.folders.back();
        QVERIFY(QFileInfo(start).isDir());
        // The inner braces form the list of files chosen in one import dialog.
        f->prompter.importAnswers.push_back({QUrl::fromLocalFile(csv)});
        item({"File", "Import Data…"})->trigger();
        // The folder is recorded as the question is asked, before the answer counts, so it is
        // still the starting one.
        QCOMPARE(f->prompter.log.folders.back(), start);
        f->prompter.saveAnswers.push_back(QUrl::fromLocalFile(projects.filePath("p.lumetrax")));
        item({"File", "Save Project As…"})->trigger();

        f.reset();
        // The new fixture shares no objects with the old one, so the folders it offers must have
        // been saved.
        f = std::make_unique<MenuFixture>();
        item({"File", "Import Data…"})->trigger();
        QCOMPARE(f->prompter.log.folders.back(), data.path());
        // An answer stands ready in case opening a project asks about unsaved changes.
        f->prompter.discardAnswers.push_back(Prompter::DiscardAnswer::dontSave);
        item({"File", "Open Project…"})->trigger();
        QCOMPARE(f->prompter.log.folders.back(), projects.path());
        // A remembered folder that is gone is not offered.
        QVERIFY(data.remove());
        item({"File", "Import Data…"})->trigger();
        // With its remembered folder deleted, the import goes back to the folder offered at first,
        // not to the one used for projects.
        QCOMPARE(f->prompter.log.folders.back(), start);
    }

    void exampleFilesImportOneFileEach() {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x,y\n1,2\n3,4\n");
        file.close();
        MenuHooks hooks;
        // The hook supplies the files of the submenu. It holds its own copy of the path.
        hooks.exampleFiles = [path] { return QStringList{path}; };
        // The hooks are handed over on construction, so the fixture made by init has to be
        // replaced.
        f.reset();
        f = std::make_unique<MenuFixture>(hooks);
        QMenu* examples = item({"File", "Open Example Data"})->menu();
        QCOMPARE(examples->actions().size(), 1);
        QCOMPARE(shown(examples->actions().front()), QString("b.csv"));
        examples->actions().front()->trigger();
        // Still one worksheet: the untouched one of the new project has given way to the imported
        // data. The new one is named after the file without its extension.
        QCOMPARE(f->state->project().worksheets.size(), std::size_t(1));
        QCOMPARE(f->state->project().worksheets.front().name, std::string("b"));
    }

    void pasteDataMakesAWorksheet() {
        f->prompter.clipboard = "x\ty\n1\t2\n3\t4\n";
        // With a value in it the first worksheet is not empty, so it stays and the pasted data
        // makes a second one.
        writeCell(*f->state, 0, 1.0);
        QVERIFY(f->activate());
        QTest::keyClick(f->window.get(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        // The clipboard is read once for the whole paste.
        QCOMPARE(f->prompter.log.clipboardReads, 1);
        QCOMPARE(f->state->project().worksheets.size(), std::size_t(2));
    }

    void plotItems() {
        // A new project: every plot item is enabled and answers with the message only.
        item({"Plot", "Line"})->trigger();
        QVERIFY(!f->state->plotRequest());
        // The message may appear after the trigger has returned, so the check waits for it.
        QTRY_COMPARE(f->state->message(), std::optional<QString>("Import or enter data first."));
        // These two open their sheets even in a project without data.
        item({"Plot", "Histogram…"})->trigger();
        QVERIFY(f->state->showHistogram());
        item({"Plot", "Stacked Panels (shared X axis)…"})->trigger();
        QVERIFY(f->state->showStacked());

        writeCell(*f->state, 0, 1.0);
        QVERIFY(f->activate());
        QTest::keyClick(f->window.get(), Qt::Key_5, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f->state->plotRequest());
        QCOMPARE(f->state->plotRequest()->kind, PlotKind::line);
        // Ctrl+Alt+5 is the line plot with a second Y axis: the kind is line as for the plain
        // item, and only doubleY tells them apart.
        QVERIFY(f->state->plotRequest()->doubleY);
        const Uuid first = f->state->plotRequest()->id;
        QTest::keyClick(f->window.get(), Qt::Key_6, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(f->state->plotRequest()->kind, PlotKind::stackedColumn);
        QVERIFY(!f->state->plotRequest()->doubleY);
        // Each request has an id of its own, so that it can be told from the one before.
        QVERIFY(f->state->plotRequest()->id != first);

        // All twenty kinds have an item.
        int plotItems = 0;
        QSignalSpy requests(f->state.state.get(), &AppState::plotRequestChanged);
        for (QAction* action : item({"Plot"})->menu()->actions()) {
            // What is left after the two skips are the items that plot at once. Separators,
            // submenus, items ending in … and the figure item make no plot request.
            if (action->isSeparator() || action->menu()) continue;
            const auto key = MenuTitle::englishKey(action);
            if (key.endsWith("…") || key == "New Multi-Panel Figure") continue;
            action->trigger();
            ++plotItems;
        }
        QCOMPARE(plotItems, 21);  // twenty kinds, line twice (with and without a second axis)
        // One signal for each trigger, with no request swallowed and none sent twice.
        QCOMPARE(requests.count(), 21);
    }

    void journalPresetTitles() {
        QMenu* presets = item({"Plot", "Journal Preset"})->menu();
        QStringList titles;
        for (QAction* a : presets->actions()) titles << shown(a);
        // Widths appear without padding zeros, 9 cm and not 9.00 cm, and the order here is relied
        // on below, where a preset is picked by its index.
        QCOMPARE(titles, (QStringList{"ACS · single column · 8.25 cm", "ACS · double column · 17.78 cm",
                                      "RSC · single column · 8.3 cm", "RSC · double column · 17.1 cm",
                                      "Elsevier · single column · 9 cm", "Elsevier · 1.5 column · 14 cm",
                                      "Elsevier · double column · 19 cm"}));
        // The menu pointer is kept across the switch, so the items in this same menu must take the
        // new language.
        f->state->setLanguage(AppLanguage::zh);
        const QString column = L10n::text("single column", Lang::chinese);
        // Guards the next line: if the look-up fell back to English, an untranslated title would
        // pass there.
        QVERIFY(column != "single column");
        QCOMPARE(shown(presets->actions().front()), "ACS · " + column + " · 8.25 cm");
        // A preset applies to the active graph.
        const Uuid graphID = addSelectedGraph();
        // Index 4 is the single column of Elsevier, 9 cm wide. The height becomes 6.75 cm, three
        // quarters of the width.
        presets->actions().at(4)->trigger();
        const Graph& graph = f->state->project().graphs.front();
        QCOMPARE(graph.id, graphID);
        QCOMPARE(graph.widthCM, 9.0);
        QCOMPARE(graph.heightCM, 6.75);
    }

    void graphToolMark() {
        QMenu* tools = item({"Graph", "Graph Tool"})->menu();
        QCOMPARE(tools->actions().size(), 7);
        // Counts the marked items. An item with neither the mark nor the four spaces gives -1,
        // which fails the comparison with 1 in each place it is used.
        const auto checkMarks = [tools] {
            int marks = 0;
            for (QAction* a : tools->actions()) {
                if (a->text().startsWith("✓ "))
                    ++marks;
                else if (!a->text().startsWith("    "))
                    return -1;
            }
            return marks;
        };
        QCOMPARE(checkMarks(), 1);
        QVERIFY(tools->actions().front()->text().startsWith("✓ "));
        QSignalSpy changes(f->state.state.get(), &AppState::graphToolChanged);
        // The first tool is already the current one, so choosing it again sends no signal.
        tools->actions().front()->trigger();
        QCOMPARE(changes.count(), 0);
        tools->actions().at(1)->trigger();
        QCOMPARE(f->state->graphTool(), GraphTool::zoom);
        QCOMPARE(changes.count(), 1);
        // The mark has moved: the new tool has it and the old one has lost it, or the count would
        // be 2.
        QCOMPARE(checkMarks(), 1);
        QVERIFY(tools->actions().at(1)->text().startsWith("✓ Zoom"));
    }

    void columnItems() {
        const Uuid sheet = firstSheetID(*f->state);
        const auto before = f->state->project().worksheets.front().columns.size();
        item({"Columns", "Add Column"})->trigger();
        QCOMPARE(f->state->project().worksheets.front().columns.size(), before + 1);
        // Columns are added at the end and take the role y.
        QCOMPARE(f->state->project().worksheets.front().columns.back().role, ColumnRole::y);
        // The role items are enabled with nothing selected and then change nothing.
        QVERIFY(item({"Columns", "Set as X Error"})->isEnabled());
        // Nothing is selected yet, so this trigger must pass without harm. The check after the
        // selection then shows the item at work.
        item({"Columns", "Set as X Error"})->trigger();
        const Uuid column = f->state->project().worksheets.front().columns.front().id;
        f->state->setSelectedColumnIDs({column});
        item({"Columns", "Set as X Error"})->trigger();
        QCOMPARE(f->state->project().worksheets.front().columns.front().role, ColumnRole::xError);
        item({"Columns", "Delete Selected Columns"})->trigger();
        // One column was added and one deleted, which brings the number back to where it began.
        QCOMPARE(f->state->project().worksheets.front().columns.size(), before);
        Q_UNUSED(sheet);
        QVERIFY(!item({"Columns", "Set Column Values…"})->isEnabled());
    }

    void analysisItems_data() {
        QTest::addColumn<QString>("title");
        // The operation is stored as an int and cast back in the test, so this column needs no
        // meta type for the enum.
        QTest::addColumn<int>("op");
        QTest::newRow("smooth") << "Smoothing…" << int(AnalysisOp::smooth);
        QTest::newRow("normalize") << "Normalize…" << int(AnalysisOp::normalize);
        QTest::newRow("derivative") << "Derivative" << int(AnalysisOp::derivative);
        QTest::newRow("integrate") << "Integrate" << int(AnalysisOp::integrate);
        QTest::newRow("baseline") << "Baseline Correction…" << int(AnalysisOp::baseline);
        QTest::newRow("peaks") << "Find Peaks…" << int(AnalysisOp::findPeaks);
        QTest::newRow("fit") << "Curve Fitting…" << int(AnalysisOp::fit);
        QTest::newRow("multi-peak") << "Multi-Peak Fit…" << int(AnalysisOp::multiPeakFit);
    }
    void analysisItems() {
        QFETCH(QString, title);
        QFETCH(int, op);
        item({"Analysis", title})->trigger();
        QCOMPARE(f->state->analysisRequest(), std::optional<AnalysisOp>(AnalysisOp(op)));
        // These items ask for an analysis and leave the fit model alone. Each row has a fresh
        // fixture, so gaussian is the starting value.
        QCOMPARE(f->state->lastFitModel(), FitModelKind::gaussian);
    }

    void modelFitsSetTheModelFirst() {
        QSignalSpy models(f->state.state.get(), &AppState::lastFitModelChanged);
        item({"Analysis", "Lorentzian Peak Fit…"})->trigger();
        QCOMPARE(f->state->lastFitModel(), FitModelKind::lorentzian);
        QCOMPARE(f->state->analysisRequest(), std::optional<AnalysisOp>(AnalysisOp::fit));
        f->state->setAnalysisRequest(std::nullopt);
        item({"Analysis", "Curve Fitting…"})->trigger();
        // The general Curve Fitting… item keeps the model chosen last, here the Lorentzian from
        // the item before.
        QCOMPARE(f->state->lastFitModel(), FitModelKind::lorentzian);
        f->state->setAnalysisRequest(std::nullopt);
        item({"Analysis", "Polynomial Fit…"})->trigger();
        // Cleared so that the last check of the request can only be met by the item triggered
        // again below, not by a value left over.
        f->state->setAnalysisRequest(std::nullopt);
        // Two changes: gaussian to lorentzian, then lorentzian to polynomial. Curve Fitting… in
        // between added none.
        QCOMPARE(models.count(), 2);
        item({"Analysis", "Polynomial Fit…"})->trigger();
        // Choosing the same model again sends no signal, yet the fit itself is requested anew.
        QCOMPARE(models.count(), 2);
        QCOMPARE(f->state->analysisRequest(), std::optional<AnalysisOp>(AnalysisOp::fit));
        const QStringList titles{"Linear Fit…", "Exponential Decay Fit…", "Exponential Rise Fit (Box–Lucas)…",
                                 "Gaussian Peak Fit…"};
        // Matched with the titles by position. Gaussian comes last, after another model, so the
        // check cannot be met by the starting value.
        const FitModelKind kinds[] = {FitModelKind::linear, FitModelKind::exponentialDecay,
                                      FitModelKind::expAssociation, FitModelKind::gaussian};
        for (int i = 0; i < titles.size(); ++i) {
            item({"Analysis", titles[i]})->trigger();
            QCOMPARE(f->state->lastFitModel(), kinds[i]);
        }
    }

    void sheetFlagsStatisticsAndData() {
        item({"Analysis", "Nonlinear Curve Fit…"})->trigger();
        item({"Analysis", "Global Fit…"})->trigger();
        item({"Analysis", "Compare Models…"})->trigger();
        item({"Analysis", "Surface Fit (z = f(x, y))…"})->trigger();
        item({"Analysis", "Batch Processing…"})->trigger();
        // All five flags are read after the last trigger, so opening one sheet must not have
        // cleared another.
        QVERIFY(f->state->showNonlinearFit() && f->state->showGlobalFit() && f->state->showCompareModels() &&
                f->state->showSurfaceFit() && f->state->showBatch());
        item({"Analysis", "Script Window"})->trigger();
        item({"Scripts", "Script Window"})->trigger();
        // Two items in different menus open the same window.
        QCOMPARE(f->openedWindows, (QStringList{"script", "script"}));
        // Only one of the two may have a key, since the same key on both would be ambiguous.
        QVERIFY(item({"Scripts", "Script Window"})->shortcut().isEmpty());

        QMenu* statistics = item({"Statistics"})->menu();
        QCOMPARE(statistics->actions().size(), 6);
        for (int i = 0; i < 6; ++i) {
            statistics->actions().at(i)->trigger();
            // The item at place i asks for the StatsKind with value i, so the menu and the enum
            // have to keep the same order.
            QCOMPARE(f->state->statsRequest(), std::optional<StatsKind>(StatsKind(i)));
            QVERIFY(statistics->actions().at(i)->text().endsWith("…"));
            QVERIFY(statistics->actions().at(i)->isEnabled());
        }
        item({"Data", "Sort and Filter…"})->trigger();
        item({"Data", "XYZ to Matrix (Gridding)…"})->trigger();
        QVERIFY(f->state->showSortFilter() && f->state->showMatrix());
        const QStringList titles{"FFT (Frequency Spectrum)", "FFT Filter", "Interpolate / Resample"};
        // The operations stand at the same places as the titles above.
        const AnalysisOp ops[] = {AnalysisOp::fft, AnalysisOp::fftFilter, AnalysisOp::interpolate};
        for (int i = 0; i < 3; ++i) {
            item({"Data", titles[i]})->trigger();
            QCOMPARE(f->state->analysisRequest(), std::optional<AnalysisOp>(ops[i]));
        }
        item({"Graph", "Manage Templates…"})->trigger();
        QVERIFY(f->state->showTemplateManager());
    }
};

// This test shows a real window with widgets, so it uses the main with a user interface and not
// the one the text tests use.
LUMETRAX_TEST_MAIN(MenuBarTest)

}  // namespace menu_bar_test

#include "MenuBarTest.moc"

// The project navigator on screen: the tree's order and its guard against repeated folder ids,
// the search list, clicks selecting, the list's and the rows' context menus with the "Move to
// Folder" submenu, drops of row payloads and of other text, the rename alert, the bar's active
// folder path and which folder rows stay expanded across rebuilds.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/libraries/UserFolderFixture.hpp"
#include "app/localization/L10n.hpp"
#include "app/shell/HeadElidedLabel.hpp"
#include "app/shell/ItemRow.hpp"
#include "app/shell/MoveToMenu.hpp"
#include "app/shell/RenameDialog.hpp"
#include "app/shell/SidebarTree.hpp"
#include "app/shell/SidebarView.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"

namespace sidebar_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Rows are looked up by id and not by name, so each sheet gets a random id of its own. Without a
// folder the sheet belongs to the top level.
Worksheet sheetIn(std::string name, std::optional<Uuid> folder = std::nullopt) {
    Worksheet sheet = Worksheet::empty(std::move(name));
    sheet.id = Uuid::random();
    sheet.folderID = folder;
    return sheet;
}

// A grid of one row and one column with an empty cell is enough, since the tests use only the
// layout's name, id and folder.
FigureLayout layoutIn(std::string name, std::optional<Uuid> folder = std::nullopt) {
    FigureLayout layout = makeGridLayout(std::move(name), 1, 1, {std::nullopt});
    layout.folderID = folder;
    return layout;
}

// A navigator over a state, shown, with the main window's answer to selection changes.
struct Navigator {
    // The order of these members matters. The view is built on the state in f and the window hosts
    // the view, so destruction in reverse order removes the window first and the state last.
    EditingFixture f;
    SidebarView view;
    std::unique_ptr<PaneHost> window;

    explicit Navigator(Project project, std::optional<SidebarItem> selection = std::nullopt)
        : f(std::move(project), std::move(selection)), view(*f) {
        // The state is also the context object of the connection, so the lambda with its raw
        // pointer cannot run after the state is gone.
        QObject::connect(f.state.state.get(), &AppState::selectionDidChange, f.state.state.get(),
                         [s = f.state.state.get()] { s->selectionChanged(); });
        // A selection passed to the constructor was set before the connection existed. This call
        // makes up for it, so that a folder selected from the start is already the active one.
        f->selectionChanged();
        window = std::make_unique<PaneHost>(view, QSize(300, 700));
        // Row rectangles and mouse positions are taken from the view on screen, so the tests wait
        // until the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    AppState& state() { return *f; }
    QAbstractItemModel* model() const { return view.tree()->model(); }

    // The rows as "indent name" lines, top to bottom, following only expanded folders.
    QStringList rows() const {
        // Tests compare whole trees with this list. For a folder "a" holding "Inner", which holds
        // "In inner", the lines are "a", "  Inner" and "    In inner". A collapsed folder gives
        // only its own line, so the result checks expansion as well as order.
        QStringList out;
        walk(QModelIndex(), 0, out);
        return out;
    }
    // An invalid parent index stands for the root of the model. Each level adds two spaces to the
    // indent.
    void walk(const QModelIndex& parent, int depth, QStringList& out) const {
        for (int r = 0; r < model()->rowCount(parent); ++r) {
            const QModelIndex index = model()->index(r, 0, parent);
            out << QString(depth * 2, QLatin1Char(' ')) + index.data().toString();
            if (view.tree()->isExpanded(index)) walk(index, depth + 1, out);
        }
    }
    // The index is invalid when the item has no row, for example a folder while the search list is
    // showing.
    QModelIndex indexOf(const SidebarItem& item) const { return view.model().indexOf(item); }
    QPoint centre(const SidebarItem& item) const {
        const QModelIndex index = indexOf(item);
        // Scrolling comes first because visualRect() depends on the scroll position. The result is
        // in viewport coordinates, which is why the events below go to the viewport and not to the
        // tree itself.
        view.tree()->scrollTo(index);
        return view.tree()->visualRect(index).center();
    }
    // A point of the list below every row.
    QPoint emptyArea() const { return QPoint(20, view.tree()->viewport()->height() - 5); }

    QMenu* contextMenuAt(const QPoint& position) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, position, view.tree()->viewport()->mapToGlobal(position));
        // sendEvent() delivers the event before it returns, so the view has already answered when
        // its menu is read.
        QApplication::sendEvent(view.tree()->viewport(), &event);
        return view.contextMenu();
    }
    QMenu* contextMenuOf(const SidebarItem& item) { return contextMenuAt(centre(item)); }

    // Drops the text at the point; whether the list accepted it.
    bool dropText(const QString& text, const QPoint& position) {
        // The data can live on the stack because the three events that point to it are delivered
        // inside this function.
        QMimeData data;
        data.setText(text);
        // As a drag arrives: it enters the list and moves over it before it is dropped.
        QDragEnterEvent enter(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.tree()->viewport(), &enter);
        QDragMoveEvent move(position, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.tree()->viewport(), &move);
        QDropEvent event(QPointF(position), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        // The event starts out refused, so a true result means that a handler accepted the drop.
        event.ignore();
        QApplication::sendEvent(view.tree()->viewport(), &event);
        return event.isAccepted();
    }
};

// Separators appear as "---", so one comparison checks the entries, their order and their
// grouping.
QStringList actionTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// The match is on the exact visible text, including the single character "…" in names such as
// "Rename…". The result is null if there is no such entry, and callers that trigger it directly
// rely on the entry being there.
QAction* action(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

QMenu* moveToMenu(const QMenu* menu) {
    QAction* a = action(menu, QStringLiteral("Move to Folder"));
    return a ? a->menu() : nullptr;
}

// The drops use the same text that AppState makes for a row, a kind prefix followed by the id, as
// rowsDragTheirPayload checks for graphs and folders.
QString payload(const SidebarItem& item) {
    return AppState::dragString(item);
}

// An empty result means that the item lies at the top level.
std::optional<Uuid> folderOf(const AppState& state, const SidebarItem& item) {
    return state.folderID(item);
}

}  // namespace

// Each test of the view builds a Project, opens a Navigator on it and works through clicks, keys,
// menus and drop events, then compares the tree's rows and the state. Undo steps are counted after
// endTurn(). One test asks MoveToMenu for its targets directly, without a view.
class SidebarViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("SidebarViewTest"); }
    void init() {
        fixture.setUpTest();
        PlatformNotices::start();
    }
    void cleanup() {
        // The turn is ended before the notices are read. Any notice then left fails the test, with
        // the collected texts as the message.
        endTurn();
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    void treeOrder() {
        // The folders are given as b10, B2, a and expected as a, B2, b10, so case is ignored and 2
        // sorts before 10. Folders come before the other items at each level, while worksheets
        // keep the project's order: S2 stays ahead of S1.
        const ProjectFolder b10 = makeFolder("b10"), b2 = makeFolder("B2"), a = makeFolder("a");
        const ProjectFolder inner = makeFolder("Inner", a.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{b10, b2, a, inner};
        p.worksheets = {sheetIn("S2"), sheetIn("S1"), sheetIn("In a", a.id)};
        p.graphs = {makeGraph("G1"), makeGraph("In inner", inner.id)};
        p.layouts = std::vector<FigureLayout>{layoutIn("L1")};
        // Filed in a folder that does not exist: shown nowhere in the tree.
        p.graphs.push_back(makeGraph("Lost", Uuid::random()));
        // The navigator receives a copy of the project, so p keeps the starting ids and the test
        // can still use them for lookups after edits.
        Navigator n(p);
        QCOMPARE(n.rows(),
                 (QStringList{"a", "  Inner", "    In inner", "  In a", "B2", "b10", "S2", "S1", "G1", "L1"}));
        QCOMPARE(n.model()->index(0, 0).data(SidebarModel::SymbolRole).toString(), QStringLiteral("folder"));
        QCOMPARE(n.indexOf(sidebar::Worksheet{p.worksheets[0].id}).data(SidebarModel::SymbolRole).toString(),
                 QStringLiteral("tablecells"));
        QCOMPARE(n.indexOf(sidebar::Layout{p.layouts->front().id}).data(SidebarModel::SymbolRole).toString(),
                 QStringLiteral("square.grid.2x2"));
        QVERIFY(!n.indexOf(sidebar::Graph{p.graphs.back().id}).isValid());
        // The search still finds it.
        n.view.searchField()->setText(QStringLiteral("lost"));
        // The search ignores folders and case, so it reaches an item whose folder does not exist,
        // and its result has no indent.
        QCOMPARE(n.rows(), QStringList{"Lost"});
    }

    void rowsDragTheirPayload() {
        const ProjectFolder folder = makeFolder("F");
        Project p;
        p.folders = std::vector<ProjectFolder>{folder};
        p.graphs = {makeGraph("G", folder.id)};
        Navigator n(p);
        const SidebarItem graph = sidebar::Graph{p.graphs[0].id};
        const SidebarItem f = sidebar::Folder{folder.id};
        // The caller of mimeData() owns the object it returns, hence the unique_ptr.
        std::unique_ptr<QMimeData> data(n.model()->mimeData({n.indexOf(graph)}));
        QVERIFY(data);
        QCOMPARE(data->text(), QStringLiteral("g:") + QString::fromStdString(p.graphs[0].id.string()));
        data.reset(n.model()->mimeData({n.indexOf(f)}));
        QCOMPARE(data->text(), QStringLiteral("f:") + QString::fromStdString(folder.id.string()));
        QVERIFY(n.model()->flags(n.indexOf(graph)) & Qt::ItemIsDragEnabled);
        QVERIFY(n.model()->flags(n.indexOf(f)) & Qt::ItemIsDropEnabled);
        // A graph row carries no drop flag. That does not mean a drop on an item row is refused:
        // dropsOntoRowsAndList expects one on a worksheet row to be accepted and to file the item
        // at the top level.
        QVERIFY(!(n.model()->flags(n.indexOf(graph)) & Qt::ItemIsDropEnabled));
    }

    void repeatedAndCyclicFolderIdsEnd() {
        ProjectFolder top = makeFolder("Top");
        ProjectFolder again = top;  // the same id once more, filed below itself
        again.name = "Again";
        again.parentID = top.id;
        // X and Y name each other as parent, so neither is a top-level folder. A walk from the
        // root never meets them, and the worksheet inside X stays out of the tree with them.
        ProjectFolder x = makeFolder("X"), y = makeFolder("Y");
        x.parentID = y.id;
        y.parentID = x.id;  // a cycle no top-level folder reaches
        Project p;
        p.folders = std::vector<ProjectFolder>{top, again, x, y};
        p.worksheets = {sheetIn("Inside", top.id), sheetIn("In cycle", x.id)};
        Navigator n(p);
        QCOMPARE(n.rows(), (QStringList{"Top", "  Inside"}));
        // The two nodes are Top and Inside. The repeated id must not be entered a second time,
        // since Again is filed below its own id and following it would never end.
        QCOMPARE(n.view.model().nodeCount(), 2);
    }

    void search_data() {
        QTest::addColumn<QString>("filter");
        // The expected lists are flat and ordered worksheets, graphs, layouts. A folder is no
        // result even if its name matches: "raw" finds "Raw data" but not the folder "raw files".
        // A single space is a real filter and finds the five names that contain one.
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("upper case finds both graphs") << "GRAPH" << QStringList{"Graph 1", "my graph"};
        QTest::newRow("deep worksheet, no folder") << "raw" << QStringList{"Raw data"};
        QTest::newRow("kinds in order") << "1" << QStringList{"Sheet 1", "Graph 1", "Figure 1"};
        QTest::newRow("a space is not trimmed")
            << " " << QStringList{"Sheet 1", "Raw data", "Graph 1", "my graph", "Figure 1"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void search() {
        QFETCH(QString, filter);
        QFETCH(QStringList, rows);
        // The three folders are nested and the items spread over their levels. The project is also
        // filled with layouts first and worksheets last, so the expected order cannot come from
        // the order of filling.
        const ProjectFolder f1 = makeFolder("raw files"), f2 = makeFolder("Level 2", f1.id),
                            f3 = makeFolder("Level 3", f2.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{f1, f2, f3};
        p.layouts = std::vector<FigureLayout>{layoutIn("Figure 1", f1.id)};
        p.graphs = {makeGraph("Graph 1", f2.id), makeGraph("my graph")};
        p.worksheets = {sheetIn("Sheet 1", f3.id), sheetIn("Raw data", f3.id)};
        Navigator n(p);
        // The text is typed key by key, so the list is rebuilt for each partial filter before the
        // final one is checked.
        QTest::keyClicks(n.view.searchField(), filter);
        QCOMPARE(n.view.filter(), filter);
        QCOMPARE(n.rows(), rows);
    }

    void clickSelects() {
        const ProjectFolder runs = makeFolder("Runs");
        Project p;
        p.folders = std::vector<ProjectFolder>{runs};
        p.worksheets = {sheetIn("Data", runs.id), sheetIn("Top")};
        Navigator n(p);
        const SidebarItem data = sidebar::Worksheet{p.worksheets[0].id};
        QTest::mouseClick(n.view.tree()->viewport(), Qt::LeftButton, {}, n.centre(data));
        QVERIFY(n.state().selection() == std::optional<SidebarItem>(data));
        // Selecting a worksheet makes the folder that holds it active. This passes through the
        // selection signal that the Navigator connects, as it does in the main window.
        QCOMPARE(n.state().activeFolderID(), std::optional<Uuid>(runs.id));
        // A selection made elsewhere shows in the tree.
        const SidebarItem top = sidebar::Worksheet{p.worksheets[1].id};
        n.state().setSelection(top);
        // The other direction is checked too: the tree's current row has to follow a selection set
        // in the state.
        QCOMPARE(n.view.tree()->currentIndex(), n.indexOf(top));
    }

    void listMenuAndNewMenu() {
        const ProjectFolder runs = makeFolder("Runs");
        Project p;
        p.folders = std::vector<ProjectFolder>{runs};
        // Starting with Runs selected makes it the active folder, which the checks below need: the
        // list's menu ignores it for a new folder but uses it for a new worksheet.
        Navigator n(p, SidebarItem{sidebar::Folder{runs.id}});
        QCOMPARE(n.state().activeFolderID(), std::optional<Uuid>(runs.id));

        QMenu* menu = n.contextMenuAt(n.emptyArea());
        QVERIFY(menu);
        QCOMPARE(actionTexts(menu), (QStringList{"New Folder", "New Worksheet"}));
        action(menu, "New Folder")->trigger();
        endTurn();
        // A new folder is appended to the project's list, so back() is the one just made.
        const ProjectFolder made = n.state().project().folders->back();
        QVERIFY(!made.parentID);  // top level, whatever folder is active
        QCOMPARE(made.name, std::string("New Folder"));
        QVERIFY(n.state().selection() == std::optional<SidebarItem>(sidebar::Folder{made.id}));
        QCOMPARE(n.state().activeFolderID(), std::optional<Uuid>(made.id));

        // Making the folder moved the selection and the active folder to it. Runs is selected
        // again so that the new worksheet has a different place to go.
        n.state().setSelection(sidebar::Folder{runs.id});
        menu = n.contextMenuAt(n.emptyArea());
        action(menu, "New Worksheet")->trigger();
        endTurn();
        QCOMPARE(n.state().project().worksheets.back().folderID, std::optional<Uuid>(runs.id));

        // The bar's "New" menu makes the folder inside the active one.
        n.state().setSelection(sidebar::Folder{runs.id});
        QMenu* newMenu = n.view.newButton()->menu();
        QCOMPARE(n.view.newButton()->text(), QStringLiteral("New"));
        QCOMPARE(actionTexts(newMenu), (QStringList{"New Worksheet", "New Folder", "---", "Import Data…"}));
        action(newMenu, "New Folder")->trigger();
        endTurn();
        const ProjectFolder inner = n.state().project().folders->back();
        QCOMPARE(inner.parentID, std::optional<Uuid>(runs.id));
        QCOMPARE(n.state().activeFolderID(), std::optional<Uuid>(inner.id));
        // The parent has to be open, or the folder just made and selected would be hidden in it.
        QVERIFY(n.view.isExpanded(runs.id));
    }

    void dropsOntoRowsAndList() {
        const ProjectFolder a = makeFolder("A"), b = makeFolder("B");
        Project p;
        p.folders = std::vector<ProjectFolder>{a, b};
        p.worksheets = {sheetIn("In A", a.id), sheetIn("Top"), sheetIn("Moving")};
        Navigator n(p);
        const SidebarItem inA = sidebar::Worksheet{p.worksheets[0].id};
        const SidebarItem top = sidebar::Worksheet{p.worksheets[1].id};
        const SidebarItem moving = sidebar::Worksheet{p.worksheets[2].id};

        // Onto a folder row: into that folder.
        QVERIFY(n.dropText(payload(moving), n.centre(sidebar::Folder{b.id})));
        // The folder is read without ending the turn, so the move has to take effect while the
        // drop is handled.
        QCOMPARE(folderOf(n.state(), moving), std::optional<Uuid>(b.id));
        // Out of a folder onto another worksheet row: to the top level.
        QVERIFY(n.dropText(payload(inA), n.centre(top)));
        QVERIFY(!folderOf(n.state(), inA));
        // Onto the empty list: to the top level.
        QVERIFY(n.dropText(payload(moving), n.emptyArea()));
        QVERIFY(!folderOf(n.state(), moving));
        // Plain text is refused and changes nothing.
        endTurn();
        // The turn is ended before this count so that the steps of the three moves above are
        // settled and cannot be taken for an effect of the plain text.
        const std::size_t steps = n.f.steps();
        QVERIFY(!n.dropText(QStringLiteral("hello"), n.centre(sidebar::Folder{a.id})));
        QVERIFY(!n.dropText(QStringLiteral("hello"), n.emptyArea()));
        endTurn();
        QCOMPARE(n.f.steps(), steps);
    }

    void dropOfSeveralRowsIsOneStepAndExpands() {
        const ProjectFolder target = makeFolder("Target");
        Project p;
        p.folders = std::vector<ProjectFolder>{target};
        p.worksheets = {sheetIn("One"), sheetIn("Inside", target.id)};
        p.graphs = {makeGraph("Two")};
        p.layouts = std::vector<FigureLayout>{layoutIn("Three")};
        Navigator n(p);
        // A folder starts expanded, so it is collapsed first; otherwise the later check could not
        // tell that the drop opened it.
        n.view.tree()->collapse(n.indexOf(sidebar::Folder{target.id}));
        QVERIFY(!n.view.isExpanded(target.id));
        // Several rows arrive as one text with a payload on each line. The line that is no payload
        // is skipped and does not make the whole drop fail.
        const QStringList texts{payload(sidebar::Worksheet{p.worksheets[0].id}), QStringLiteral("not a row"),
                                payload(sidebar::Graph{p.graphs[0].id}),
                                payload(sidebar::Layout{p.layouts->front().id})};
        QVERIFY(n.dropText(texts.join(QLatin1Char('\n')), n.centre(sidebar::Folder{target.id})));
        endTurn();
        // Three items move but only one undo step is made, so a single undo() brings all three
        // back to the top level.
        QCOMPARE(n.f.steps(), std::size_t{1});
        QVERIFY(n.view.isExpanded(target.id));
        // The dropped items are not placed at the end: One stands before Inside because it comes
        // first among the project's worksheets.
        QCOMPARE(n.rows(), (QStringList{"Target", "  One", "  Inside", "  Two", "  Three"}));
        n.state().undo();
        QCOMPARE(n.rows(), (QStringList{"Target", "  Inside", "One", "Two", "Three"}));
    }

    void folderOntoItsOwnSubfolderMovesNothing() {
        const ProjectFolder a = makeFolder("A");
        const ProjectFolder b = makeFolder("B", a.id);
        const ProjectFolder c = makeFolder("C", b.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{a, b, c};
        Navigator n(p);
        n.view.tree()->collapse(n.indexOf(sidebar::Folder{b.id}));
        // A cannot go into B, since B lies below A and the two would form a cycle. The drop is
        // nevertheless accepted and opens B; what shows that nothing moved is the step count of
        // zero and A still being at the top level.
        QVERIFY(n.dropText(payload(sidebar::Folder{a.id}), n.centre(sidebar::Folder{b.id})));
        endTurn();
        QCOMPARE(n.f.steps(), std::size_t{0});
        QVERIFY(n.view.isExpanded(b.id));
        QVERIFY(!folderOf(n.state(), sidebar::Folder{a.id}));
    }

    void renameThroughTheAlert_data() {
        // Spaces are cut from both ends, so "  Sample A  " becomes "Sample A". Text that is empty
        // after that keeps the old name, and a name already used by another sheet is allowed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result");
        QTest::newRow("trimmed") << "  Sample A  " << true << "Sample A";
        QTest::newRow("three spaces keep the name") << "   " << true << "Data";
        QTest::newRow("empty keeps the name") << "" << true << "Data";
        QTest::newRow("same name as another") << "Other" << true << "Other";
        QTest::newRow("cancel") << "Changed" << false << "Data";
    }
    void renameThroughTheAlert() {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        Project p;
        p.worksheets = {sheetIn("Data"), sheetIn("Other")};
        Navigator n(p);
        const SidebarItem item = sidebar::Worksheet{p.worksheets[0].id};
        QMenu* menu = n.contextMenuOf(item);
        QVERIFY(menu);
        action(menu, "Rename…")->trigger();
        // The menu entry returns while the dialog is still open. If it ran the dialog in a loop of
        // its own, the test could not go on to type into it.
        RenameDialog* dialog = n.view.renameDialog();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Rename"));
        QCOMPARE(dialog->nameField()->placeholderText(), QStringLiteral("Name"));
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("Data"));
        QVERIFY(n.view.renaming() == std::optional<SidebarItem>(item));
        // The old name is removed with real keys, so the row with empty text also reaches the
        // dialog as an edit that leaves the field blank.
        dialog->nameField()->selectAll();
        QTest::keyClick(dialog->nameField(), Qt::Key_Backspace);
        QTest::keyClicks(dialog->nameField(), typed);
        // The view holds the text exactly as typed, spaces included. Trimming shows only in the
        // resulting name.
        QCOMPARE(n.view.newName(), typed);
        QPushButton* button = dialog->buttons()->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
        // OK stays enabled even for an empty field; the rule that a blank entry keeps the old name
        // applies after the click.
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!n.view.renaming());
        QCOMPARE(n.state().itemName(item), result);
        // The renamed sheet is the first of two worksheets and there are no folders, so it must
        // still be the first row.
        QCOMPARE(n.rows().front(), result);
    }

    void renameFolderMovesItInTheTree() {
        const ProjectFolder a = makeFolder("Alpha"), b = makeFolder("Beta");
        Project p;
        p.folders = std::vector<ProjectFolder>{a, b};
        Navigator n(p);
        action(n.contextMenuOf(sidebar::Folder{a.id}), "Rename…")->trigger();
        QCOMPARE(n.view.renameDialog()->nameField()->text(), QStringLiteral("Alpha"));
        n.view.renameDialog()->nameField()->clear();
        QTest::keyClicks(n.view.renameDialog()->nameField(), QStringLiteral("Gamma"));
        QTest::keyClick(n.view.renameDialog()->nameField(), Qt::Key_Return);
        // Alpha stood before Beta. As Gamma it sorts after it, so the rename has to move the row
        // and not just change its text.
        QCOMPARE(n.rows(), (QStringList{"Beta", "Gamma"}));
    }

    void rowMenus_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        // Graphs and layouts share this menu. The worksheet's has no "Duplicate", and the folder's
        // begins with "New Folder" and names its deletion differently because the contents are
        // kept.
        const QStringList withDuplicate{"Rename…", "Duplicate", "Move to Folder", "---", "Delete"};
        QTest::newRow("worksheet") << 0 << QStringList{"Rename…", "Move to Folder", "---", "Delete"};
        QTest::newRow("graph") << 1 << withDuplicate;
        QTest::newRow("layout") << 2 << withDuplicate;
        QTest::newRow("folder") << 3
                                << QStringList{"New Folder", "Rename…", "Move to Folder", "---",
                                               "Delete Folder (keep contents)"};
    }
    void rowMenus() {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        const ProjectFolder folder = makeFolder("F");
        Project p;
        p.folders = std::vector<ProjectFolder>{folder};
        p.worksheets = {sheetIn("S")};
        p.graphs = {makeGraph("G")};
        p.layouts = std::vector<FigureLayout>{layoutIn("L")};
        Navigator n(p);
        // The order must match the numbers in the data table: 0 worksheet, 1 graph, 2 layout, 3
        // folder.
        const SidebarItem items[] = {sidebar::Worksheet{p.worksheets[0].id}, sidebar::Graph{p.graphs[0].id},
                                     sidebar::Layout{p.layouts->front().id}, sidebar::Folder{folder.id}};
        QMenu* menu = n.contextMenuOf(items[kind]);
        QVERIFY(menu);
        QCOMPARE(actionTexts(menu), texts);
        // The submenu is present even for the project's only folder, which has no other folder to
        // move to.
        QVERIFY(moveToMenu(menu));
    }

    void duplicateAndDelete() {
        const ProjectFolder outer = makeFolder("Outer");
        const ProjectFolder inner = makeFolder("Inner", outer.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{outer, inner};
        p.worksheets = {sheetIn("Deep", inner.id), sheetIn("S")};
        p.graphs = {makeGraph("Graph1")};
        p.layouts = std::vector<FigureLayout>{layoutIn("Figure1")};
        Navigator n(p);

        action(n.contextMenuOf(sidebar::Graph{p.graphs[0].id}), "Duplicate")->trigger();
        endTurn();
        QCOMPARE(n.state().project().graphs.size(), std::size_t{2});
        // The copy is appended behind the original, hence index 1, and becomes the selection.
        QVERIFY(n.state().selection() == std::optional<SidebarItem>(sidebar::Graph{n.state().project().graphs[1].id}));
        action(n.contextMenuOf(sidebar::Layout{p.layouts->front().id}), "Duplicate")->trigger();
        endTurn();
        QCOMPARE(n.state().project().figureLayouts().size(), std::size_t{2});

        // Deleting the outer folder lifts the inner one, with its contents, to the top level.
        action(n.contextMenuOf(sidebar::Folder{outer.id}), "Delete Folder (keep contents)")->trigger();
        endTurn();
        QVERIFY(!folderOf(n.state(), sidebar::Folder{inner.id}));
        // Only the first two rows are compared: Inner now stands at the top level and Deep is
        // still inside it. Nothing filed below the deleted folder is lost.
        QCOMPARE(n.rows().mid(0, 2), (QStringList{"Inner", "  Deep"}));

        action(n.contextMenuOf(sidebar::Worksheet{p.worksheets[1].id}), "Delete")->trigger();
        endTurn();
        // Of the two worksheets only Deep is left, so one deletion removed exactly the sheet whose
        // menu was used.
        QCOMPARE(n.state().project().worksheets.size(), std::size_t{1});
    }

    void moveToMenuOrderAndExclusions() {
        const ProjectFolder b10 = makeFolder("b10"), b2 = makeFolder("B2"), a = makeFolder("a");
        const ProjectFolder below = makeFolder("Below", a.id);
        const ProjectFolder deeper = makeFolder("Deeper", below.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{b10, b2, a, below, deeper};
        p.worksheets = {sheetIn("S", a.id)};
        Navigator n(p);

        // The folder that already holds the sheet, "a", is still offered. The paths sort
        // differently from the tree: capitals come first, so B2 stands before "a", while the tree
        // shows "a" before B2.
        QMenu* sub = moveToMenu(n.contextMenuOf(sidebar::Worksheet{p.worksheets[0].id}));
        QVERIFY(sub);
        QCOMPARE(sub->title(), QStringLiteral("Move to Folder"));
        QCOMPARE(actionTexts(sub), (QStringList{"(Top level)", "---", "B2", "a", "a / Below", "a / Below / Deeper",
                                                "b10", "---", "New Folder…"}));

        sub = moveToMenu(n.contextMenuOf(sidebar::Folder{a.id}));
        // For a folder, the folder itself and everything below it are left out, because moving it
        // there would make a cycle. Of the five folders only B2 and b10 remain.
        QCOMPARE(actionTexts(sub), (QStringList{"(Top level)", "---", "B2", "b10", "---", "New Folder…"}));

        // Choosing a folder moves the item there.
        sub = moveToMenu(n.contextMenuOf(sidebar::Worksheet{p.worksheets[0].id}));
        action(sub, "b10")->trigger();
        QCOMPARE(folderOf(n.state(), sidebar::Worksheet{p.worksheets[0].id}), std::optional<Uuid>(b10.id));
        sub = moveToMenu(n.contextMenuOf(sidebar::Worksheet{p.worksheets[0].id}));
        action(sub, "(Top level)")->trigger();
        QVERIFY(!folderOf(n.state(), sidebar::Worksheet{p.worksheets[0].id}));
    }

    void moveToOrderIsByCodePointsAfterComposition() {
        Project p;
        // "é" composed (U+00E9) and decomposed (e + U+0301) sort alike; "Zeta" before "alpha";
        // "Folder 10" before "Folder 2"; U+FF21 (fullwidth A) after them all.
        p.folders = std::vector<ProjectFolder>{makeFolder("\xEF\xBC\xA1"), makeFolder("e\xCC\x81t\xC3\xA9"),
                                               makeFolder("alpha"),        makeFolder("Folder 2"),
                                               makeFolder("Folder 10"),    makeFolder("Zeta")};
        // The worksheet's id is not in the project and a worksheet excludes no folder, so all six
        // folders come back and only their order is tested.
        const auto targets = MoveToMenu::targets(p, sidebar::Worksheet{Uuid::random()});
        QStringList paths;
        for (const auto& t : targets) paths << QString::fromStdString(t.path);
        // Comparison goes by character codes: "1" precedes "2", which puts "Folder 10" first, and
        // "Z" precedes "a". The mixed spelling of the accented name comes back as it was given, so
        // composing serves the comparison and does not change the path.
        QCOMPARE(paths, (QStringList{"Folder 10", "Folder 2", "Zeta", "alpha", QString::fromUtf8("e\xCC\x81t\xC3\xA9"),
                                     QString::fromUtf8("\xEF\xBC\xA1")}));
    }

    void newFolderFromTheSubmenu() {
        const ProjectFolder parent = makeFolder("Parent");
        const ProjectFolder moved = makeFolder("Moved", parent.id);
        Project p;
        // "New Folder" is already taken at the top level, so the folder made from the submenu has
        // to become "New Folder 2".
        p.folders = std::vector<ProjectFolder>{parent, moved, makeFolder("New Folder")};
        p.worksheets = {sheetIn("Top sheet")};
        Navigator n(p);

        // A top-level worksheet: a top-level folder beside the taken name, holding the sheet.
        const SidebarItem sheet = sidebar::Worksheet{p.worksheets[0].id};
        action(moveToMenu(n.contextMenuOf(sheet)), "New Folder…")->trigger();
        endTurn();
        const ProjectFolder made = n.state().project().folders->back();
        QCOMPARE(made.name, std::string("New Folder 2"));
        QVERIFY(!made.parentID);
        QCOMPARE(folderOf(n.state(), sheet), std::optional<Uuid>(made.id));
        QVERIFY(n.state().selection() == std::optional<SidebarItem>(sidebar::Folder{made.id}));
        // Making the folder and moving the sheet into it count as one step. The single undo()
        // therefore removes the folder, leaving the three from the start, and puts the sheet back
        // at the top level.
        QCOMPARE(n.f.steps(), std::size_t{1});
        n.state().undo();
        QCOMPARE(n.state().project().folders->size(), std::size_t{3});
        QVERIFY(!folderOf(n.state(), sheet));

        // A folder: the new folder is its sibling and takes it in.
        action(moveToMenu(n.contextMenuOf(sidebar::Folder{moved.id})), "New Folder…")->trigger();
        endTurn();
        const ProjectFolder sibling = n.state().project().folders->back();
        // Moved lay in Parent, so the new folder is made in Parent as well and Moved goes into it.
        // The chain is then Parent, the new folder, Moved.
        QCOMPARE(sibling.parentID, std::optional<Uuid>(parent.id));
        QCOMPARE(folderOf(n.state(), sidebar::Folder{moved.id}), std::optional<Uuid>(sibling.id));
    }

    void graphSymbolFollowsItsPlots() {
        Graph graph = makeGraph("Surface");
        PlotSpec surface = makePlot();
        surface.kind = PlotKind::surface3D;
        // The surface is only the second plot, yet it decides the symbol, so the rule cannot look
        // at the first plot alone.
        graph.plots = {makePlot(), surface};
        Project p;
        p.graphs = {graph};
        Navigator n(p);
        const SidebarItem item = sidebar::Graph{graph.id};
        QCOMPARE(n.indexOf(item).data(SidebarModel::SymbolRole).toString(), QStringLiteral("cube"));
        n.state().deletePlot(graph.id, surface.id);
        // Once the surface plot is deleted, the row must show the line chart symbol without the
        // test ending the turn.
        QCOMPARE(n.indexOf(item).data(SidebarModel::SymbolRole).toString(), QStringLiteral("chart.xyaxis.line"));
        // An id that is not in the project gives the line chart symbol as the fallback.
        QCOMPARE(ItemRow::icon(n.state().project(), sidebar::Graph{Uuid::random()}),
                 QStringLiteral("chart.xyaxis.line"));
    }

    void barShowsTheActiveFolderPath() {
        const ProjectFolder year = makeFolder("2024");
        const ProjectFolder runs = makeFolder("Runs", year.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{year, runs};
        p.worksheets = {sheetIn("Top")};
        Navigator n(p);
        // Nothing is selected yet, so there is no active folder and the box is hidden.
        QVERIFY(!n.view.folderBox()->isVisible());
        n.state().setSelection(sidebar::Folder{runs.id});
        QVERIFY(n.view.folderBox()->isVisible());
        // The path runs from the outermost folder to the active one, joined by " / ".
        QCOMPARE(n.view.folderLabel()->fullText(), QStringLiteral("2024 / Runs"));
        QCOMPARE(n.view.folderBox()->toolTip(), QStringLiteral("New worksheets and graphs go into this folder."));
        // Too narrow: cut at the head, the end stays.
        n.view.folderLabel()->setFullText(QStringLiteral("A very long folder name / and another long one / Runs"));
        n.view.folderLabel()->resize(60, 20);
        // The label keeps the full text apart from what it shows. At 60 pixels the beginning gives
        // way to the ellipsis U+2026, since the end names the folder actually in use.
        QVERIFY(n.view.folderLabel()->text().endsWith(QStringLiteral("Runs")));
        QVERIFY(n.view.folderLabel()->text().startsWith(QChar(0x2026)));

        action(n.contextMenuOf(sidebar::Folder{runs.id}), "Delete Folder (keep contents)")->trigger();
        endTurn();
        // Deleting the active folder must also clear it as the active one, or new sheets would be
        // filed under an id that no longer exists.
        QVERIFY(!n.state().activeFolderID());
        QVERIFY(!n.view.folderBox()->isVisible());
    }

    void expansionSurvivesUnrelatedEdits() {
        const ProjectFolder a = makeFolder("A"), b = makeFolder("B");
        const ProjectFolder inner = makeFolder("Inner", b.id);
        Project p;
        p.folders = std::vector<ProjectFolder>{a, b, inner};
        p.worksheets = {sheetIn("In A", a.id), sheetIn("In inner", inner.id)};
        Navigator n(p);
        // Folders start expanded. The rest of the test depends on this, because it tells a
        // remembered collapse from a row made anew by which of the two states it finds.
        QVERIFY(n.view.isExpanded(a.id) && n.view.isExpanded(b.id) && n.view.isExpanded(inner.id));

        // The user collapses A and Inner with the disclosure control.
        QTest::keyClick(n.view.tree(), Qt::Key_Left);  // nothing current yet: harmless
        n.view.tree()->setCurrentIndex(n.indexOf(sidebar::Folder{a.id}));
        // In a tree view the Left key collapses the current row if it is expanded, so A has to be
        // made current first.
        QTest::keyClick(n.view.tree(), Qt::Key_Left);
        n.view.tree()->collapse(n.indexOf(sidebar::Folder{inner.id}));
        QVERIFY(!n.view.isExpanded(a.id));

        // Unrelated edits rebuild the rows; the collapsed folders stay collapsed.
        n.state().newWorksheet();
        n.state().rename(sidebar::Worksheet{p.worksheets[0].id}, QStringLiteral("Renamed"));
        endTurn();
        QVERIFY(!n.view.isExpanded(a.id));
        QVERIFY(!n.view.isExpanded(inner.id));
        QVERIFY(n.view.isExpanded(b.id));

        // A new folder starts expanded.
        const Uuid fresh = n.state().newFolder(a.id);
        QVERIFY(n.view.isExpanded(fresh));
        // Adding a folder inside A does not open A: its own row survives the edit and keeps its
        // collapsed state.
        QVERIFY(!n.view.isExpanded(a.id));

        // A moved folder is made anew, and so is everything below it.
        n.state().move(sidebar::Folder{b.id}, a.id);
        QVERIFY(n.view.isExpanded(b.id));
        // Inner was collapsed before the move and is now expanded. Its state belonged to the old
        // row and is not carried over by folder id.
        QVERIFY(n.view.isExpanded(inner.id));

        // Clearing the search makes every folder row anew.
        n.view.tree()->collapse(n.indexOf(sidebar::Folder{b.id}));
        QTest::keyClicks(n.view.searchField(), QStringLiteral("in"));
        // The search list has no folder rows, so B has no index while the filter is set, and the
        // state of its old row is lost with it.
        QVERIFY(!n.view.model().indexOf(sidebar::Folder{b.id}).isValid());
        n.view.searchField()->clear();
        // A had been collapsed since the key press above and B just before the search. Both are
        // expanded once the tree returns.
        QVERIFY(n.view.isExpanded(a.id));
        QVERIFY(n.view.isExpanded(b.id));
    }

    void languageChangesTexts() {
        Navigator n(Project{});
        n.state().setLanguage(AppLanguage::ja);
        const Lang ja = Lang::japanese;
        // The texts must change in the open view right after setLanguage(), without building a new
        // one.
        QCOMPARE(n.view.searchField()->placeholderText(), L10n::text(QStringLiteral("Search"), ja));
        QCOMPARE(n.view.newButton()->text(), L10n::text(QStringLiteral("New"), ja));
        QCOMPARE(actionTexts(n.contextMenuAt(n.emptyArea())).front(), L10n::text(QStringLiteral("New Folder"), ja));
        // If the lookup only gave back its English key, the comparisons above would still hold.
        // This check makes sure that the text really changed.
        QVERIFY(n.view.newButton()->text() != QStringLiteral("New"));
    }

    void columnWidths() {
        Navigator n(Project{});
        // The width can vary between 190 and 340, and the preferred width of 230 lies inside that
        // range.
        QCOMPARE(n.view.minimumWidth(), 190);
        QCOMPARE(n.view.maximumWidth(), 340);
        QCOMPARE(n.view.sizeHint().width(), 230);
    }
};

LUMETRAX_TEST_MAIN(SidebarViewTest)

}  // namespace sidebar_view_test

#include "SidebarViewTest.moc"

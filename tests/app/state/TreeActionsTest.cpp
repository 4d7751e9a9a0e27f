// Project tree editing through AppState: new folders (the localised default name and its
// numbered siblings, a parent that does not exist), renaming with trimmed names, deletion inside
// a chain of folders with the active folder and selection, moves with the cycle guard and a
// target that does not exist, item names and folders, deletion by kind, folder cycles read from a
// file, and the drag payload of navigator rows.
#include <QMimeData>
#include <QtTest>

#include "EditingFixture.hpp"
#include "app/localization/L10n.hpp"
#include "app/state/DragPayload.hpp"
#include "support/QtTestMain.hpp"

namespace tree_actions_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace tree_actions_test
// Qt Test stores table values in a QVariant, so SidebarItem has to be a declared meta type before
// addColumn<SidebarItem> and QFETCH can use it. The macro specialises a template in Qt's global
// namespace and must stand at global scope, which is why the test namespace is closed above it and
// opened again below.
Q_DECLARE_METATYPE(lumetrax::SidebarItem)
namespace tree_actions_test {

namespace {

// A > B > C, with a worksheet, graph and layout in B, a graph in C, and a top-level worksheet.
struct Chain {
    // The order of these members matters, since C++ initialises them in the order of declaration:
    // b reads a.id, c reads b.id, the graphs read the folders' ids and the layout reads
    // graphInB.id. Moving one above the member it reads would use an id that has not been set yet.
    ProjectFolder a = makeFolder("A");
    ProjectFolder b = makeFolder("B", a.id);
    ProjectFolder c = makeFolder("C", b.id);
    Worksheet topSheet = Worksheet::empty("Top");
    Worksheet sheetInB = Worksheet::empty("SheetB");
    Graph graphInB = makeGraph("GraphB", b.id);
    Graph graphInC = makeGraph("GraphC", c.id);
    FigureLayout layoutInB = makeGridLayout("FigureB", 1, 1, {graphInB.id});

    // The worksheet and the layout are built without a folder argument, so they are put into B
    // here. topSheet gets no folderID and stands for an item at the top level.
    Chain() {
        sheetInB.folderID = b.id;
        layoutInB.folderID = b.id;
    }
    // Builds a new project from copies of the same members, so two calls on one Chain give equal
    // content with the same ids. Tests rely on this when they hand one result to the fixture and
    // compare with another. It holds eight items: two worksheets, two graphs, one layout and three
    // folders.
    Project project() const {
        Project p;
        p.worksheets = {topSheet, sheetInB};
        p.graphs = {graphInB, graphInC};
        p.layouts = std::vector<FigureLayout>{layoutInB};
        p.folders = std::vector<ProjectFolder>{a, b, c};
        return p;
    }
};

// One chain for the move table: its rows name items of it, and each row's state starts from it.
const Chain& sharedChain() {
    // The static keeps one set of ids for the whole run. A _data slot writes ids into its rows and
    // the test slot later builds its project from this chain; with a Chain of its own, the test
    // could not count on finding the rows' items.
    static const Chain chain;
    return chain;
}

// Gives nullopt both for a top-level folder and for a folder that is not in the project. A test
// that must tell the two apart needs folderIndex() or itemName() as well. The optional folder list
// is dereferenced only after folderIndex() has found an entry.
std::optional<Uuid> parentOf(const Project& p, const Uuid& folder) {
    const auto i = p.folderIndex(folder);
    return i ? (*p.folders)[*i].parentID : std::nullopt;
}

// Looks the name up in the state's resolved language, so the expected text follows the language
// the state runs in and the tests do not depend on the machine's locale.
QString newFolderText(const AppState& state) {
    return L10n::text(QStringLiteral("New Folder"), state.language().resolved());
}

}  // namespace

// Qt Test calls the private slots by name and runs a slot once per row when a slot with the same
// name plus _data exists. The slots that edit a project build their own EditingFixture, so they do
// not depend on the order in which they run. The fixture member holds only what is shared between
// them.
class TreeActionsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    // Qt Test calls initTestCase() once before the first test and init() before each test
    // function, and again before each row of a table. Set-up that one row could spoil for the next
    // therefore belongs in init().
    void initTestCase() { fixture.setUpProgram("TreeActionsTest"); }
    void init() { fixture.setUpTest(); }

    void newFolderNameSequence() {
        EditingFixture f(Project{});
        const QString base = newFolderText(*f);
        const QString expected[] = {base, base + QStringLiteral(" 2"), base + QStringLiteral(" 3")};
        std::vector<Uuid> made;
        for (const QString& name : expected) {
            // Ending the turn after each creation keeps the three folders in separate turns. The
            // count of three undo steps further down rests on that.
            const Uuid id = f->newFolder(std::nullopt);
            endTurn();
            made.push_back(id);
            QCOMPARE(f->itemName(sidebar::Folder{id}), name);
            // For a folder item, folderID() gives the parent folder, so no value means that the
            // new folder is at the top level.
            QVERIFY(!f->folderID(sidebar::Folder{id}));
            QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Folder{id}));
        }
        QCOMPARE(f.project().folders->size(), std::size_t{3});
        // The project keeps a new folder at the end of its list, and newFolder() returns the id of
        // that entry.
        QVERIFY(f.project().folders->back().id == made.back());
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{3});

        // Deleting the first folder frees the plain name while the siblings numbered 2 and 3
        // remain. The next folder takes the plain name again and is not numbered 4: the name is
        // the first free one, not a running count.
        f->deleteFolder(made.front());
        endTurn();
        const Uuid again = f->newFolder(std::nullopt);
        QCOMPARE(f->itemName(sidebar::Folder{again}), base);
    }

    // The language is switched before the folder is made, as the default name is written into the
    // folder when it is created. The expected text is spelled out instead of coming from
    // newFolderText(), because that helper reads the same localisation table and would agree with
    // a wrong entry.
    void newFolderDefaultNameIsLocalised() {
        EditingFixture f(Project{});
        f->setLanguage(AppLanguage::zh);
        const Uuid id = f->newFolder(std::nullopt);
        QCOMPARE(f->itemName(sidebar::Folder{id}), QString::fromUtf8("新建文件夹"));
    }

    // Names are numbered among the folders with the same parent. The first unnamed folder in Outer
    // and the unnamed one at the top level both get the plain name, although the two exist side by
    // side in the project. The second unnamed one in Outer meets a sibling and gets " 2".
    void newFolderSiblingsOnly() {
        EditingFixture f(Project{});
        const Uuid outer = f->newFolder(std::nullopt, QStringLiteral("Outer"));
        const Uuid inner = f->newFolder(outer);
        const Uuid top = f->newFolder(std::nullopt);
        QCOMPARE(f->itemName(sidebar::Folder{inner}), newFolderText(*f));
        QCOMPARE(f->itemName(sidebar::Folder{top}), newFolderText(*f));
        QCOMPARE(f->folderID(sidebar::Folder{inner}), std::optional<Uuid>(outer));
        const Uuid inner2 = f->newFolder(outer);
        QCOMPARE(f->itemName(sidebar::Folder{inner2}), newFolderText(*f) + QStringLiteral(" 2"));
    }

    // A name passed to newFolder() is stored as given, blanks included, and a number is added
    // behind it: " Data\t" a second time becomes " Data\t 2", with the tab still in the middle.
    // rename() does trim, so the same text turns the first folder into "Data".
    void givenNameKeepsItsBlanksRenameTrims() {
        EditingFixture f(Project{});
        const Uuid id = f->newFolder(std::nullopt, QStringLiteral(" Data\t"));
        QCOMPARE(f->itemName(sidebar::Folder{id}), QStringLiteral(" Data\t"));
        const Uuid again = f->newFolder(std::nullopt, QStringLiteral(" Data\t"));
        QCOMPARE(f->itemName(sidebar::Folder{again}), QStringLiteral(" Data\t 2"));
        f->rename(sidebar::Folder{id}, QStringLiteral(" Data\t"));
        QCOMPARE(f->itemName(sidebar::Folder{id}), QStringLiteral("Data"));
    }

    void newFolderUnderAFolderThatDoesNotExist() {
        Chain chain;
        Project project = chain.project();
        // A top-level folder called Import is there to show where the new one ends up. The name
        // "Import 2" can come about only if the new folder was compared with the top-level
        // folders.
        project.folders->push_back(makeFolder("Import"));
        EditingFixture f(project);
        // A random id names no folder of the project. newFolder() does not refuse it and does not
        // store the dangling parent: it makes the folder at the top level, selects it and records
        // a single step.
        const Uuid id = f->newFolder(Uuid::random(), QStringLiteral("Import"));
        // At the top level, named among the top-level folders.
        QVERIFY(!parentOf(f.project(), id));
        QCOMPARE(f->itemName(sidebar::Folder{id}), QStringLiteral("Import 2"));
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Folder{id}));
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // Four rows for each of the four kinds, then two special ones, eighteen in all. The third
    // column does double duty: a text is the expected name, and an empty one means that the call
    // must leave the project, the dirty flag and the history alone.
    void rename_data() {
        QTest::addColumn<int>("kind");  // 0 worksheet, 1 graph, 2 layout, 3 folder (each in B), 4 a missing graph
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");  // empty: nothing changes

        const char* kinds[] = {"worksheet", "graph", "layout", "folder"};
        for (int kind = 0; kind < 4; ++kind) {
            QTest::addRow("%s trimmed", kinds[kind]) << kind << QString(" \tNew\t ") << QString("New");
            // The blanks on the outside go but the line feed stays, so " New\n " becomes "New\n":
            // trimming at the end stops at the line feed. QString::trimmed() would remove it too
            // and cannot be used in place of the trimming tested here.
            QTest::addRow("%s line break kept", kinds[kind]) << kind << QString(" New\n ") << QString("New\n");
            // U+3000, the ideographic space, counts as a blank like the space and the tab. The
            // trimmed text is empty, and an empty name is ignored.
            QTest::addRow("%s blanks only", kinds[kind]) << kind << QString(" \t\u3000") << QString();
            QTest::addRow("%s empty", kinds[kind]) << kind << QString() << QString();
        }
        // D takes the name of its sibling C without a number. Unique names are a matter of
        // creating folders, not of renaming them.
        QTest::newRow("sibling's name accepted") << 3 << QString("C") << QString("C");
        QTest::newRow("missing item") << 4 << QString("New") << QString();
    }

    void rename() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, name);

        Chain chain;
        Project project = chain.project();
        // A sibling of C inside B for the shared-name row.
        const ProjectFolder d = makeFolder("D", chain.b.id);
        project.folders->push_back(d);
        // The order follows the kind numbers of the table, so kind is used directly as the index.
        // The folder under test is D, and the last entry is a graph id that the project does not
        // contain.
        const SidebarItem items[] = {sidebar::Worksheet{chain.sheetInB.id}, sidebar::Graph{chain.graphInB.id},
                                     sidebar::Layout{chain.layoutInB.id}, sidebar::Folder{d.id},
                                     sidebar::Graph{Uuid::random()}};
        const SidebarItem item = items[kind];
        EditingFixture f(project);
        // For the missing graph this is an empty string, as itemName() gives for an item that is
        // not there, so the comparison after the call works for that row too.
        const QString before = f->itemName(item);
        if (kind == 3)
            f->renameFolder(d.id, text);
        else
            f->rename(item, text);

        // The ignored rows must leave no trace: same content, not dirty, no step. This differs
        // from renaming an item to the name it already has, which does set the dirty flag.
        if (name.isEmpty()) {
            QCOMPARE(f->itemName(item), before);
            QVERIFY(UndoHistory::sameContent(f.project(), project));
            QVERIFY(!f->isDirty());
            QCOMPARE(f.steps(), std::size_t{0});
            return;
        }
        QCOMPARE(f->itemName(item), name);
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        QCOMPARE(f->itemName(item), before);
        // Folders also through rename().
        if (kind == 3) {
            // The folder went through renameFolder() above. After the undo it has its old name
            // again, and the general rename() has to bring about the same result for the same
            // text.
            f->rename(item, text);
            QCOMPARE(f->itemName(item), name);
        }
    }

    // " GraphB " is trimmed to "GraphB", the name the graph already has. The call is accepted, so
    // the document becomes dirty, but the content is equal before and after and no undo step is
    // recorded.
    void renameToTheSameNameMarksDirtyWithoutStep() {
        Chain chain;
        EditingFixture f(chain.project());
        f->rename(sidebar::Graph{chain.graphInB.id}, QStringLiteral(" GraphB "));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    void deleteFolderInAChain() {
        Chain chain;
        const Project project = chain.project();
        // B is both the selected item and the active folder, so its deletion has to clear two
        // separate pieces of state.
        EditingFixture f(project, sidebar::Folder{chain.b.id});
        f->setActiveFolderID(chain.b.id);

        f->deleteFolder(chain.b.id);

        QVERIFY(!f->selection());
        QVERIFY(!f->activeFolderID());
        QCOMPARE(f.project().folders->size(), std::size_t{2});
        QVERIFY(!f.project().folderIndex(chain.b.id));
        // What lay directly in B moves to B's parent A: the folder C, the worksheet, the graph and
        // the layout. GraphC stays in C, since deeper items keep their own folder. The counts
        // below show that deleting a folder deletes none of its contents.
        QCOMPARE(parentOf(f.project(), chain.c.id), std::optional<Uuid>(chain.a.id));
        QCOMPARE(f->folderID(sidebar::Worksheet{chain.sheetInB.id}), std::optional<Uuid>(chain.a.id));
        QCOMPARE(f->folderID(sidebar::Graph{chain.graphInB.id}), std::optional<Uuid>(chain.a.id));
        QCOMPARE(f->folderID(sidebar::Layout{chain.layoutInB.id}), std::optional<Uuid>(chain.a.id));
        QCOMPARE(f->folderID(sidebar::Graph{chain.graphInC.id}), std::optional<Uuid>(chain.c.id));
        QCOMPARE(f.project().worksheets.size(), std::size_t{2});
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        QCOMPARE(f.project().layouts->size(), std::size_t{1});
        QVERIFY(f->isDirty());
        // One step covers the removed folder and the four items that changed their folder, so a
        // single undo brings the whole chain back.
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        QVERIFY(UndoHistory::sameContent(f.project(), project));
    }

    // A has no parent, so what it held becomes top-level: B ends up without a parent. C still lies
    // in B, as only the direct contents are lifted.
    void deleteTopLevelFolderLiftsItsContents() {
        Chain chain;
        EditingFixture f(chain.project());
        f->deleteFolder(chain.a.id);
        QVERIFY(!parentOf(f.project(), chain.b.id));
        QCOMPARE(parentOf(f.project(), chain.c.id), std::optional<Uuid>(chain.b.id));
    }

    // The active folder is cleared only when it is the deleted folder itself. With C active and B
    // deleted it stays C, because C survives and moves up to A.
    void deleteFolderAndTheActiveFolder_data() {
        QTest::addColumn<int>("active");   // 0 A, 1 B, 2 C, 3 none
        QTest::addColumn<int>("deleted");  // 0 A, 1 B, 2 C
        QTest::addColumn<int>("after");    // the active folder afterwards, as above
        QTest::newRow("the active folder") << 1 << 1 << 3;
        QTest::newRow("active folder inside the deleted one") << 2 << 1 << 2;
        QTest::newRow("active folder above the deleted one") << 0 << 1 << 0;
        QTest::newRow("no active folder") << 3 << 0 << 3;
    }

    void deleteFolderAndTheActiveFolder() {
        QFETCH(int, active);
        QFETCH(int, deleted);
        QFETCH(int, after);
        Chain chain;
        const Uuid ids[] = {chain.a.id, chain.b.id, chain.c.id};
        // Turns the table's numbers into ids. Numbers 0 to 2 pick a folder of the chain, and 3
        // becomes nullopt for no active folder.
        const auto folder = [&](int i) { return i < 3 ? std::optional<Uuid>(ids[i]) : std::nullopt; };
        // The selected graph lies in C and outlives the deletion in each row, so the selection
        // must be the same afterwards, even when a folder above the graph goes.
        const std::optional<SidebarItem> selected = sidebar::Graph{chain.graphInC.id};
        EditingFixture f(chain.project(), selected);
        f->setActiveFolderID(folder(active));
        f->deleteFolder(ids[deleted]);
        QCOMPARE(f->activeFolderID(), folder(after));
        QVERIFY(f->selection() == selected);
    }

    // The id matches no folder and the content stays equal, yet the call sets the dirty flag. The
    // history compares content, so there is no step to undo.
    void deleteUnknownFolderStillMarksDirty() {
        Chain chain;
        EditingFixture f(chain.project());
        f->deleteFolder(Uuid::random());
        QVERIFY(UndoHistory::sameContent(f.project(), chain.project()));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    // The moves column tells whether the call changes anything, which decides the dirty flag, the
    // number of steps and the content check. Items that do not exist have 3 as their holder,
    // because folderID() gives no folder for them.
    void move_data() {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<int>("target");  // 0 A, 1 B, 2 C, 3 top level, 4 a folder that does not exist
        QTest::addColumn<int>("holder");  // the item's folder afterwards, as above
        QTest::addColumn<bool>("moves");

        const Chain& chain = sharedChain();
        const SidebarItem sheet = sidebar::Worksheet{chain.sheetInB.id};
        const SidebarItem top = sidebar::Worksheet{chain.topSheet.id};
        const SidebarItem layout = sidebar::Layout{chain.layoutInB.id};
        const SidebarItem a = sidebar::Folder{chain.a.id};
        const SidebarItem c = sidebar::Folder{chain.c.id};
        QTest::newRow("worksheet into C") << sheet << 2 << 2 << true;
        QTest::newRow("worksheet to the top") << sheet << 3 << 3 << true;
        // The worksheet is already in B, so nothing is recorded. The same goes for a top-level
        // item moved to the top and for C moved into its parent B.
        QTest::newRow("worksheet into its own folder") << sheet << 1 << 1 << false;
        // Unlike newFolder(), which falls back to the top level, move() refuses a target that does
        // not exist: the worksheet stays in B.
        QTest::newRow("worksheet into a folder that does not exist") << sheet << 4 << 1 << false;
        QTest::newRow("top worksheet into A") << top << 0 << 0 << true;
        QTest::newRow("top worksheet to the top") << top << 3 << 3 << false;
        QTest::newRow("graph into A") << SidebarItem(sidebar::Graph{chain.graphInC.id}) << 0 << 0 << true;
        QTest::newRow("layout into C") << layout << 2 << 2 << true;
        QTest::newRow("layout into a folder that does not exist") << layout << 4 << 1 << false;
        // The cycle guard at three depths: A into itself, into its child B and into its grandchild
        // C. The last needs the whole way up from the target, C to B to A, since C's direct parent
        // is not A. A stays at the top level each time.
        QTest::newRow("folder into itself") << a << 0 << 3 << false;
        QTest::newRow("folder into its child") << a << 1 << 3 << false;
        QTest::newRow("folder into its grandchild") << a << 2 << 3 << false;
        QTest::newRow("folder into its parent") << c << 1 << 1 << false;
        QTest::newRow("folder up a level") << c << 0 << 0 << true;
        QTest::newRow("folder to the top from depth") << c << 3 << 3 << true;
        QTest::newRow("folder into a folder that does not exist") << c << 4 << 1 << false;
        QTest::newRow("missing worksheet") << SidebarItem(sidebar::Worksheet{Uuid::random()}) << 0 << 3 << false;
        QTest::newRow("missing folder") << SidebarItem(sidebar::Folder{Uuid::random()}) << 0 << 3 << false;
    }

    void move() {
        QFETCH(SidebarItem, item);
        QFETCH(int, target);
        QFETCH(int, holder);
        QFETCH(bool, moves);

        const Chain& chain = sharedChain();
        const Project project = chain.project();
        // Number 4 gives a new random id on each call, so it can serve as a target but not as an
        // expected result. The holder column keeps to 0 to 3 for that reason.
        const auto folder = [&](int i) -> std::optional<Uuid> {
            const Uuid ids[] = {chain.a.id, chain.b.id, chain.c.id};
            if (i < 3) return ids[i];
            if (i == 4) return Uuid::random();
            return std::nullopt;
        };
        // GraphB is selected and B is active, whichever item moves. Neither may follow the moved
        // item or be cleared.
        const SidebarItem selected = sidebar::Graph{chain.graphInB.id};
        EditingFixture f(project, selected);
        f->setActiveFolderID(chain.b.id);
        f->move(item, folder(target));

        QCOMPARE(f->folderID(item), folder(holder));
        QCOMPARE(f->isDirty(), moves);
        QCOMPARE(f.steps(), std::size_t{moves ? 1u : 0u});
        // A refused move has to leave the content equal as well, not just the flags, as a
        // half-done change would otherwise go unnoticed.
        if (!moves) QVERIFY(UndoHistory::sameContent(f.project(), project));
        // Selection and active folder stay.
        QVERIFY(f->selection() == std::optional<SidebarItem>(selected));
        QCOMPARE(f->activeFolderID(), std::optional<Uuid>(chain.b.id));
        if (moves) {
            f->undo();
            QVERIFY(UndoHistory::sameContent(f.project(), project));
        }
    }

    void folderCycleFromAFile() {
        // Read from a file: X and Y are each other's parent, S is its own; none reaches the top.
        ProjectFolder x = makeFolder("X");
        // Y needs X's id, so X is made first and its parent is filled in afterwards, which closes
        // the loop. This has to be done before the folders are copied into the project's list.
        ProjectFolder y = makeFolder("Y", x.id);
        x.parentID = y.id;
        ProjectFolder s = makeFolder("S");
        s.parentID = s.id;
        const ProjectFolder top = makeFolder("Top");
        Project project;
        project.graphs = {makeGraph("G", x.id)};
        project.folders = std::vector<ProjectFolder>{x, y, s, top};
        EditingFixture f(project);

        QCOMPARE(f->folderID(sidebar::Folder{x.id}), std::optional<Uuid>(y.id));
        QCOMPARE(f->folderID(sidebar::Folder{s.id}), std::optional<Uuid>(s.id));
        // Moves that would close a cycle are refused, and the walk ends.
        f->move(sidebar::Folder{x.id}, y.id);
        // S is its own parent already. The guard must notice that the target is the moved folder
        // and must not go on from S to S without end.
        f->move(sidebar::Folder{s.id}, s.id);
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        // Moving a folder of the cycle to the top level takes it out of the cycle.
        f->move(sidebar::Folder{y.id}, std::nullopt);
        // X still has Y as its parent, so the loop is now a plain chain with Y on top.
        QVERIFY(!parentOf(f.project(), y.id));
        endTurn();
        // Going up from S never reaches the top level, but it does not meet Top either. The move
        // is therefore allowed, provided that the walk stops once it comes round to S again.
        f->move(sidebar::Folder{top.id}, s.id);
        QCOMPARE(parentOf(f.project(), top.id), std::optional<Uuid>(s.id));
        endTurn();
        const Uuid inside = f->newFolder(s.id);
        QCOMPARE(parentOf(f.project(), inside), std::optional<Uuid>(s.id));
        endTurn();
        f->deleteFolder(s.id);
        QVERIFY(!f.project().folderIndex(s.id));
        // Four steps: Y to the top, Top into S, the new folder, and the deletion of S. The two
        // refused moves added none.
        QCOMPARE(f.steps(), std::size_t{4});
    }

    void folderID_data() {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<int>("folder");  // 0 A, 1 B, 2 C, 3 none
        const Chain& chain = sharedChain();
        // The items are wrapped in SidebarItem because a table row takes the type of the streamed
        // value, and that must be the type of the column. A bare sidebar::Folder would be a
        // different type.
        QTest::newRow("top-level folder") << SidebarItem(sidebar::Folder{chain.a.id}) << 3;
        QTest::newRow("folder inside A") << SidebarItem(sidebar::Folder{chain.b.id}) << 0;
        QTest::newRow("worksheet in B") << SidebarItem(sidebar::Worksheet{chain.sheetInB.id}) << 1;
        QTest::newRow("top-level worksheet") << SidebarItem(sidebar::Worksheet{chain.topSheet.id}) << 3;
        QTest::newRow("graph in C") << SidebarItem(sidebar::Graph{chain.graphInC.id}) << 2;
        QTest::newRow("layout in B") << SidebarItem(sidebar::Layout{chain.layoutInB.id}) << 1;
        // An item that is not in the project gives no folder, just like a top-level item. The
        // result alone does not say whether the item exists.
        QTest::newRow("missing graph") << SidebarItem(sidebar::Graph{Uuid::random()}) << 3;
        QTest::newRow("missing folder") << SidebarItem(sidebar::Folder{Uuid::random()}) << 3;
    }

    void folderID() {
        QFETCH(SidebarItem, item);
        QFETCH(int, folder);
        const Chain& chain = sharedChain();
        EditingFixture f(chain.project());
        // The fourth entry is nullopt, so the table's 3 for no folder works as an index like the
        // others.
        const std::optional<Uuid> ids[] = {chain.a.id, chain.b.id, chain.c.id, std::nullopt};
        QCOMPARE(f->folderID(item), ids[folder]);
    }

    void itemNameAndDeleteItem_data() {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<QString>("name");
        const Chain& chain = sharedChain();
        QTest::newRow("worksheet") << SidebarItem(sidebar::Worksheet{chain.sheetInB.id}) << "SheetB";
        QTest::newRow("graph") << SidebarItem(sidebar::Graph{chain.graphInB.id}) << "GraphB";
        QTest::newRow("layout") << SidebarItem(sidebar::Layout{chain.layoutInB.id}) << "FigureB";
        QTest::newRow("folder") << SidebarItem(sidebar::Folder{chain.c.id}) << "C";
    }

    void itemNameAndDeleteItem() {
        QFETCH(SidebarItem, item);
        QFETCH(QString, name);
        const Chain& chain = sharedChain();
        // The item to be deleted is also the selection, so the test sees that deleteItem() clears
        // a selection that would point at nothing.
        EditingFixture f(chain.project(), item);
        QCOMPARE(f->itemName(item), name);

        f->deleteItem(item);

        QCOMPARE(f->itemName(item), QString());
        QVERIFY(!f->selection());
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        // Only the item went.
        const Project& p = f.project();
        // The chain holds 2 + 2 + 1 + 3 = 8 items and one has gone. In the folder row this also
        // shows that GraphC, which lay in C, was kept.
        QCOMPARE(p.worksheets.size() + p.graphs.size() + p.figureLayouts().size() + p.projectFolders().size(),
                 std::size_t{8 - 1});
        // Deleting the graph also emptied the layout's panel that showed it.
        if (std::holds_alternative<sidebar::Graph>(item))
            QVERIFY(p.layouts->front().panels == std::vector<std::optional<Uuid>>{std::nullopt});
        f->undo();
        QCOMPARE(f->itemName(item), name);
    }

    void dragPayloadRoundTrip_data() {
        QTest::addColumn<SidebarItem>("item");
        QTest::addColumn<QString>("prefix");
        // The id is parsed from lower-case text while the payload is expected in upper case, so
        // the test pins the case in which ids are written out.
        const Uuid id = *Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
        QTest::newRow("worksheet") << SidebarItem(sidebar::Worksheet{id}) << "ws:";
        QTest::newRow("graph") << SidebarItem(sidebar::Graph{id}) << "g:";
        QTest::newRow("layout") << SidebarItem(sidebar::Layout{id}) << "l:";
        QTest::newRow("folder") << SidebarItem(sidebar::Folder{id}) << "f:";
    }

    void dragPayloadRoundTrip() {
        QFETCH(SidebarItem, item);
        QFETCH(QString, prefix);
        const QString text = AppState::dragString(item);
        QCOMPARE(text, prefix + QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
        // Reading the text back has to give the same kind as well as the same id. The four rows
        // share one id, so the prefix is all that tells them apart.
        QVERIFY(AppState::itemFromDrag(text) == std::optional<SidebarItem>(item));
        // Through drag data as plain text.
        const std::unique_ptr<QMimeData> data = DragPayload::mimeData(item);
        QCOMPARE(data->text(), text);
        QVERIFY(DragPayload::item(*data) == std::optional<SidebarItem>(item));
    }

    // The kind numbers are the positions of the alternatives in SidebarItem, since the test
    // compares them with index(). Reordering the variant would break the table.
    void dragPayloadReading_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");  // 0 worksheet, 1 graph, 2 layout, 3 folder, -1 none
        const QString upper = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
        const QString lower = upper.toLower();
        QTest::newRow("lower-case UUID") << "g:" + lower << 1;
        // Colons in front of the prefix are passed over, but a colon too many between prefix and
        // id or behind the id makes the text invalid, as two rows below show.
        QTest::newRow("leading colons skipped") << "::f:" + upper << 3;
        QTest::newRow("mixed case UUID") << "l:0a1B2c3D-4E5F-4a6b-8C7D-9e0f1A2B3C4D" << 2;
        QTest::newRow("worksheet") << "ws:" + upper << 0;
        QTest::newRow("prefix alone") << "ws:" << -1;
        QTest::newRow("unknown prefix") << "x:" + upper << -1;
        // The prefix must be in lower case, while the digits of the id are read in either case,
        // even mixed.
        QTest::newRow("upper-case prefix") << "WS:" + upper << -1;
        QTest::newRow("not a UUID") << "ws:hello" << -1;
        QTest::newRow("doubled colon") << "ws::" + upper << -1;
        QTest::newRow("trailing colon") << "ws:" + upper + ":" << -1;
        // An id in braces or without its hyphens is not taken, though it holds the right digits.
        // The hyphenated form is the one that dragString() writes.
        QTest::newRow("braces") << "ws:{" + upper + "}" << -1;
        QTest::newRow("UUID without hyphens") << "ws:" + QString(upper).remove(QLatin1Char('-')) << -1;
        QTest::newRow("blank before the prefix") << " ws:" + upper << -1;
        QTest::newRow("no colon") << "ws" << -1;
        QTest::newRow("colons only") << ":::" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("UUID alone") << upper << -1;
    }

    void dragPayloadReading() {
        QFETCH(QString, text);
        QFETCH(int, kind);
        const std::optional<SidebarItem> item = AppState::itemFromDrag(text);
        if (kind < 0) {
            QVERIFY(!item);
            return;
        }
        QVERIFY(item);
        QCOMPARE(static_cast<int>(item->index()), kind);
        // The expected id is written in upper case for each row. Ids are compared by value, so the
        // lower-case and mixed rows match it too.
        QCOMPARE(itemID(*item), *Uuid::parse("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    }

    // A drag with just a file URL, such as one from a file manager, must not be taken for a
    // navigator row. The URL does not have the form of a known prefix and an id, so item() gives
    // nothing even if it is read as text.
    void dropDataWithoutText() {
        QMimeData data;
        data.setUrls({QUrl(QStringLiteral("file:///tmp/a.csv"))});
        QVERIFY(!DragPayload::item(data));
    }
};

LUMETRAX_TEST_MAIN(TreeActionsTest)

}  // namespace tree_actions_test

#include "TreeActionsTest.moc"

// Page-layout editing through AppState: new layouts (grid and page height per graph count, exact
// to the decimal), names, copies and deletion, the switch between grid and free placement, the
// clamps of dragged items and their merged undo step, added, removed, restacked and aligned
// items, the selected layout cell, and actions on a missing layout, item list or index that do
// nothing at all.
#include <cmath>
#include <functional>

#include <QtTest>

#include "EditingFixture.hpp"
#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"

namespace layout_actions_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace layout_actions_test
// Lets QTest carry the enum in a data column. The macro has to stand at global scope and before
// its first use in addColumn and QFETCH, which is why the test namespace is closed and opened
// again around it.
Q_DECLARE_METATYPE(lumetrax::LayoutAlign)
namespace layout_actions_test {

namespace {

// Names the graphs Graph1, Graph2 and so on, in list order. A count of 0 gives a project without
// graphs.
Project projectWithGraphs(int count) {
    Project p;
    for (int i = 0; i < count; ++i) p.graphs.push_back(makeGraph("Graph" + std::to_string(i + 1)));
    return p;
}

// A free layout on a page of the given size holding the given items, in a project with one graph.
struct FreeLayout {
    // Initialized before the constructor body runs, which already needs the graph's id for the
    // grid panel.
    Project project = projectWithGraphs(1);
    // Kept apart from the project because the fixture is given the project by the tests, which
    // then address the layout by this id.
    Uuid layoutID;

    // The default page is the one newLayout() makes for a single graph, 17.8 × 13.4 cm. The items
    // may name graphs that the project doesn't hold; many tests pass a random id.
    FreeLayout(std::vector<LayoutItem> items, double width = 17.8, double height = 13.4) {
        FigureLayout layout = makeGridLayout("Figure1", 1, 1, {project.graphs[0].id});
        layout.widthCM = width;
        layout.heightCM = height;
        layout.freeform = true;
        layout.items = std::move(items);
        layoutID = layout.id;
        project.layouts = std::vector<FigureLayout>{layout};
    }
};

// Needs a project with at least one layout, as neither the optional nor the list is checked. The
// reference points into the state's project, so tests fetch it again after an edit.
const FigureLayout& firstLayout(const EditingFixture& f) {
    return f.project().layouts->front();
}

// The tolerance is absolute up to 1 and relative above: around 17.3 it is about 1.7e-11. A value a
// that is not a number fails, because a comparison with it is false.
bool near(double a, double b) {
    return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b));
}

// Items 0, 1, 2 at distinct frames, so that every field shows where it came from.
std::vector<LayoutItem> threeItems(const Uuid& graph) {
    // The numbers are x, y, width and height, running from 1 to 12 without a repeat, so a field
    // copied from the wrong item or the wrong side can't go unnoticed.
    return {makeItem(graph, 1, 2, 3, 4), makeItem(graph, 5, 6, 7, 8), makeItem(graph, 9, 10, 11, 12)};
}

}  // namespace

class LayoutActionsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("LayoutActionsTest"); }
    void init() { fixture.setUpTest(); }

    // The heights fit 17.8 × rows / columns × 0.75, rounded to one decimal and at least 5. For 5
    // graphs in 2 × 3 that is 17.8 × 2 / 3 × 0.75 = 8.9.
    void newLayout_data() {
        QTest::addColumn<int>("graphs");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("height");

        QTest::newRow("1") << 1 << 1 << 1 << 13.4;
        QTest::newRow("2") << 2 << 1 << 2 << 6.7;
        // 17.8 / 3 × 0.75 = 4.45, rounded to 4.5, is below the least height of 5.
        QTest::newRow("3: 4.5 raised to 5") << 3 << 1 << 3 << 5.0;
        QTest::newRow("4") << 4 << 2 << 2 << 13.4;
        QTest::newRow("5") << 5 << 2 << 3 << 8.9;
        QTest::newRow("6") << 6 << 2 << 3 << 8.9;
        QTest::newRow("7") << 7 << 3 << 3 << 13.4;
        QTest::newRow("9") << 9 << 3 << 3 << 13.4;
        // 17.8 × 3 / 4 × 0.75 = 10.0125, which rounds to 10.0.
        QTest::newRow("10") << 10 << 3 << 4 << 10.0;
        QTest::newRow("12") << 12 << 3 << 4 << 10.0;
        QTest::newRow("13") << 13 << 4 << 4 << 13.4;
        QTest::newRow("16") << 16 << 4 << 4 << 13.4;
        // The grid stops at 4 × 4, so graphs 17 to 20 get no cell.
        QTest::newRow("20: the first 16") << 20 << 4 << 4 << 13.4;
    }

    void newLayout() {
        QFETCH(int, graphs);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(double, height);

        EditingFixture f(projectWithGraphs(graphs));
        f->newLayout();

        QVERIFY(f.project().layouts);
        QCOMPARE(f.project().layouts->size(), std::size_t{1});
        const FigureLayout& layout = firstLayout(f);
        QCOMPARE(layout.name, std::string("Figure1"));
        QCOMPARE(layout.rows, std::int64_t{rows});
        QCOMPARE(layout.columns, std::int64_t{columns});
        // Exactly the decimal, not a neighbouring double.
        QVERIFY(layout.heightCM == height);
        // Compared with == because QCOMPARE on doubles allows a small difference, which would hide
        // a width that is off in the last digit.
        QVERIFY(layout.widthCM == 17.8);
        QCOMPARE(layout.fontSize, 8.0);
        QCOMPARE(layout.labelStyle, PanelLabelStyle::parenLower);
        QVERIFY(layout.spacingCM == 0.2);
        // A new layout leaves these optional fields unset instead of storing false or an empty
        // list.
        QVERIFY(!layout.folderID && !layout.freeform && !layout.items && !layout.linkX);
        const std::size_t cells = static_cast<std::size_t>(rows * columns);
        QCOMPARE(layout.panels.size(), cells);
        for (std::size_t i = 0; i < cells; ++i) {
            // Cells are filled in the project's graph order and the rest stay empty: 5 graphs in a
            // 2 × 3 grid leave the sixth cell without a graph.
            const std::optional<Uuid> expected =
                i < f.project().graphs.size() ? std::optional<Uuid>(f.project().graphs[i].id) : std::nullopt;
            QVERIFY(layout.panels[i] == expected);
        }
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Layout{layout.id}));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        // Undo goes back to no layout list at all, not to an empty one.
        f->undo();
        QVERIFY(!f.project().layouts);
    }

    void newLayoutWithoutGraphsOnlySaysSo() {
        EditingFixture f(Project{});
        f->newLayout();
        // Looked up in the state's own language, as this test doesn't set one.
        const QString expected = L10n::text(
            QStringLiteral("Make some graphs first, then combine them into one figure."), f->language().resolved());
        QCOMPARE(f->message(), std::optional<QString>(expected));
        QVERIFY(!f.project().layouts);
        // The refusal leaves no trace but the message: no layout, no selection, no unsaved change
        // and no undo step.
        QVERIFY(!f->selection());
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    void newLayoutGoesIntoTheActiveFolder() {
        Project project = projectWithGraphs(2);
        const ProjectFolder folder = makeFolder("Figures");
        project.folders = std::vector<ProjectFolder>{folder};
        EditingFixture f(project, sidebar::Folder{folder.id});
        // Called by hand so that the state takes the selected folder as the active one before the
        // layout is made.
        f->selectionChanged();
        f->newLayout();
        QVERIFY(firstLayout(f).folderID == folder.id);
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void namesAndCopies() {
        EditingFixture f(projectWithGraphs(2));
        f->newLayout();
        // Ends the turn of the event loop. Changes made within one turn fall into one undo step,
        // so without this the two layouts would count together.
        endTurn();
        f->newLayout();
        endTurn();
        QCOMPARE((*f.project().layouts)[0].name, std::string("Figure1"));
        QCOMPARE((*f.project().layouts)[1].name, std::string("Figure2"));

        // A copy of a layout with a folder, free items and linked axes.
        const ProjectFolder folder = makeFolder("Figures");
        // Sets fields that a new layout leaves empty, so that a copy which dropped one of them
        // would differ from its source.
        f->updateProject([&](Project& p) {
            p.folders = std::vector<ProjectFolder>{folder};
            FigureLayout& first = (*p.layouts)[0];
            first.folderID = folder.id;
            first.convertToFreeform();
            first.linkX = true;
            first.labelStyle = PanelLabelStyle::upper;
        });
        endTurn();
        // The edits above have left steps of their own, so the duplicate is measured against this
        // count.
        const std::size_t before = f.steps();
        // Taken by value: duplicating appends to the layout list, which may move its elements and
        // leave a reference dangling.
        const FigureLayout source = (*f.project().layouts)[0];
        f->duplicateLayout(source.id);

        QCOMPARE(f.project().layouts->size(), std::size_t{3});
        FigureLayout copy = f.project().layouts->back();
        // The copy gets the next free name, not one derived from its source: Figure1 and Figure2
        // are taken.
        QCOMPARE(copy.name, std::string("Figure3"));
        QVERIFY(copy.id != source.id);
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Layout{copy.id}));
        // The items keep their own identities; everything but id and name is the source's.
        copy.id = source.id;
        copy.name = source.name;
        QVERIFY(copy == source);
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), before + 1);
    }

    void duplicateUnknownLayoutDoesNothing() {
        FreeLayout free(threeItems(Uuid::random()));
        // The project does hold a layout, so the random id is what makes the call do nothing, not
        // an empty list.
        EditingFixture f(free.project);
        f->duplicateLayout(Uuid::random());
        QCOMPARE(f.project().layouts->size(), std::size_t{1});
        QVERIFY(!f->selection());
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    void deleteLayout_data() {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("second");  // the project holds a second layout
        QTest::newRow("selected, the only layout") << true << false;
        QTest::newRow("not selected, one of two") << false << true;
    }

    void deleteLayout() {
        QFETCH(bool, selected);
        QFETCH(bool, second);
        Project project = projectWithGraphs(2);
        const FigureLayout gone = makeGridLayout("Figure1", 1, 2, {project.graphs[0].id, project.graphs[1].id});
        const FigureLayout kept = makeGridLayout("Figure2", 1, 1, {project.graphs[0].id});
        project.layouts = std::vector<FigureLayout>{gone};
        if (second) project.layouts->push_back(kept);
        // A selection of another kind, a graph, which must survive the deletion of the layout.
        const std::optional<SidebarItem> otherSelection = sidebar::Graph{project.graphs[1].id};
        EditingFixture f(project, selected ? std::optional<SidebarItem>(sidebar::Layout{gone.id}) : otherSelection);

        f->deleteLayout(gone.id);

        // The selection is cleared only when it pointed at the deleted layout.
        QVERIFY(f->selection() == (selected ? std::nullopt : otherSelection));
        // Deleting a layout leaves the graphs it showed in the project.
        QVERIFY(f.project().graphs == project.graphs);
        if (second)
            QVERIFY(f.project().layouts == std::optional<std::vector<FigureLayout>>(std::vector<FigureLayout>{kept}));
        else
            QVERIFY(!f.project().layouts);  // an empty list is stored as none
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        // One undo restores the layout with its contents, also where the whole list had gone.
        QVERIFY(UndoHistory::sameContent(f.project(), project));
    }

    void gridToFreeformAndBack() {
        Project project = projectWithGraphs(3);
        const auto& g = project.graphs;
        // Three graphs in four cells: the empty last cell must not turn into an item.
        FigureLayout layout = makeGridLayout("Figure1", 2, 2, {g[0].id, g[1].id, g[2].id, std::nullopt});
        layout.linkX = true;
        project.layouts = std::vector<FigureLayout>{layout};
        EditingFixture f(project);
        f->setSelectedLayoutCell(2);

        f->convertLayoutToFreeform(layout.id);
        const FigureLayout& free = firstLayout(f);
        QVERIFY(free.isFreeform());
        QVERIFY(free.items);
        QCOMPARE(free.items->size(), std::size_t{3});
        // The frames of the first three cells. With a gap of 0.2 a cell is (17.8 - 0.2) / 2 = 8.8
        // wide and (13.4 - 0.2) / 2 = 6.6 high, so the second column starts at 8.8 + 0.2 = 9 and
        // the second row at 6.6 + 0.2 = 6.8.
        const double frames[3][2] = {{0, 0}, {9, 0}, {0, 6.8}};
        for (std::size_t i = 0; i < 3; ++i) {
            const LayoutItem& item = (*free.items)[i];
            QCOMPARE(item.graphID, g[i].id);
            QVERIFY(near(item.x, frames[i][0]));
            QVERIFY(near(item.y, frames[i][1]));
            QVERIFY(near(item.width, 8.8));
            QVERIFY(near(item.height, 6.6));
        }
        // Cell 2 held the third graph, which is now item 2, so the selection still means the same
        // graph.
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(2));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        // Closes the first step, so that the conversion back to a grid can be counted as a second
        // one.
        endTurn();

        // Converting again keeps the items, identities included; nothing changes, so no step.
        const std::vector<LayoutItem> items = *free.items;
        f->convertLayoutToFreeform(layout.id);
        QVERIFY(*firstLayout(f).items == items);
        QCOMPARE(f.steps(), std::size_t{1});

        // Back to a grid: the three graphs in reading order, in the 1 × 3 grid of three items.
        f->convertLayoutToGrid(layout.id);
        const FigureLayout& grid = firstLayout(f);
        QCOMPARE(grid.rows, std::int64_t{1});
        QCOMPARE(grid.columns, std::int64_t{3});
        QVERIFY((grid.panels == std::vector<std::optional<Uuid>>{g[0].id, g[1].id, g[2].id}));
        QVERIFY(!grid.freeform && !grid.items);
        // Linked axes, page size and name outlast the round trip; only the placement is replaced.
        QVERIFY(grid.linkX == std::optional<bool>(true));
        QVERIFY(grid.widthCM == 17.8 && grid.heightCM == 13.4 && grid.name == "Figure1");
        // The grid is arranged anew, 1 × 3 in place of 2 × 2, and the selected cell is dropped
        // instead of being carried over.
        QVERIFY(!f->selectedLayoutCell());
        QCOMPARE(f.steps(), std::size_t{2});
    }

    void freeformToGrid_data() {
        QTest::addColumn<QList<double>>("ys");
        QTest::addColumn<QList<double>>("xs");
        QTest::addColumn<QList<int>>("order");  // item indices in the cells; -1 an empty cell
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");

        // Items 0 and 1 lie 0.5 cm apart in height and so share a row, where item 1 at x = 1 comes
        // before item 0 at x = 9. Item 2 at y = 8 follows.
        QTest::newRow("rows within 0.6 cm by x")
            << QList<double>{1.0, 1.5, 8} << QList<double>{9, 1, 5} << QList<int>{1, 0, 2} << 1 << 3;
        QTest::newRow("no items: one empty cell") << QList<double>{} << QList<double>{} << QList<int>{-1} << 1 << 1;
        // The limit itself still counts as the same row, so x decides and item 0 comes first. As
        // two rows, item 1 at y = 0 would lead.
        QTest::newRow("exactly 0.6 apart is one row")
            << QList<double>{0.6, 0} << QList<double>{1, 2} << QList<int>{0, 1} << 1 << 2;
        // The row at y = 0 holds items 2, 4 and 1 by x, the row at y = 5 items 3 and 0. Five items
        // need a 2 × 3 grid, whose sixth cell stays empty.
        QTest::newRow("five items, one empty cell")
            << QList<double>{5, 0, 0, 5, 0} << QList<double>{2, 3, 1, 1, 2} << QList<int>{2, 4, 1, 3, 0, -1} << 2 << 3;
    }

    void freeformToGrid() {
        QFETCH(QList<double>, ys);
        QFETCH(QList<double>, xs);
        QFETCH(QList<int>, order);
        QFETCH(int, rows);
        QFETCH(int, columns);

        // One graph per item, so the graph found in a cell tells which item went there.
        Project project = projectWithGraphs(static_cast<int>(ys.size()));
        std::vector<LayoutItem> items;
        for (qsizetype i = 0; i < ys.size(); ++i)
            items.push_back(makeItem(project.graphs[static_cast<std::size_t>(i)].id, xs[i], ys[i], 4, 3));
        FreeLayout free(items);
        // FreeLayout makes a project with a graph of its own; this puts in the graphs that the
        // items refer to.
        free.project.graphs = project.graphs;
        EditingFixture f(free.project);
        f->convertLayoutToGrid(free.layoutID);

        const FigureLayout& grid = firstLayout(f);
        QCOMPARE(grid.rows, std::int64_t{rows});
        QCOMPARE(grid.columns, std::int64_t{columns});
        std::vector<std::optional<Uuid>> expected;
        for (int i : order) expected.push_back(i < 0 ? std::nullopt : std::optional<Uuid>(items[i].graphID));
        QVERIFY(grid.panels == expected);
        QVERIFY(!grid.freeform && !grid.items);
    }

    void freeformToGridKeepsTheFirstSixteenWithRepeats() {
        const Uuid graph = Uuid::random();
        std::vector<LayoutItem> items;
        // 20 items of one graph, in reversed reading order: the grid takes the first 16 by position.
        for (int i = 19; i >= 0; --i) items.push_back(makeItem(graph, 0, i * 1.0, 2, 1));
        FreeLayout free(items);
        EditingFixture f(free.project);
        f->convertLayoutToGrid(free.layoutID);
        const FigureLayout& grid = firstLayout(f);
        QCOMPARE(grid.rows, std::int64_t{4});
        QCOMPARE(grid.columns, std::int64_t{4});
        QCOMPARE(grid.panels.size(), std::size_t{16});
        // Repeats aren't merged: the same graph fills all sixteen cells.
        for (const auto& panel : grid.panels) QVERIFY(panel == graph);
    }

    // The rows fit these limits: a side is between 1 cm and the page's own size, and at least 0.5
    // cm of the item stays on the page, so x lies between 0.5 - width and 17.8 - 0.5 = 17.3, and y
    // between 0.5 - height and 13.4 - 0.5 = 12.9.
    void updateLayoutItem_data() {
        // Page 17.8 × 13.4 cm; the item starts at (1, 1), 5 × 4 cm.
        QTest::addColumn<QList<double>>("edited");  // x, y, width, height after the edit
        QTest::addColumn<QList<double>>("stored");  // after the clamps
        const double nan = std::nan("");
        QTest::newRow("inside the page") << QList<double>{2, 3, 6, 5} << QList<double>{2, 3, 6, 5};
        QTest::newRow("30 cm wide") << QList<double>{1, 1, 30, 4} << QList<double>{1, 1, 17.8, 4};
        // The left limit depends on the item's width: 0.5 - 5 = -4.5.
        QTest::newRow("x -20, width 5") << QList<double>{-20, 1, 5, 4} << QList<double>{-4.5, 1, 5, 4};
        QTest::newRow("0.2 cm high") << QList<double>{1, 1, 5, 0.2} << QList<double>{1, 1, 5, 1};
        QTest::newRow("past the right edge") << QList<double>{30, 1, 5, 4} << QList<double>{17.3, 1, 5, 4};
        QTest::newRow("past the bottom edge") << QList<double>{1, 20, 5, 4} << QList<double>{1, 12.9, 5, 4};
        QTest::newRow("above the top, 4 high") << QList<double>{1, -10, 5, 4} << QList<double>{1, -3.5, 5, 4};
        // The order of the clamps shows here. The width 0.3 first becomes 1, then x is limited to
        // 0.5 - 1 = -0.5; with the unclamped width the limit would be 0.5 - 0.3 = 0.2.
        QTest::newRow("size first, then position") << QList<double>{-20, 1, 0.3, 30} << QList<double>{-0.5, 1, 1, 13.4};
        // Width 30 becomes 17.8 first, so x stops at 0.5 - 17.8 = -17.3 and not at 0.5 - 30 =
        // -29.5.
        QTest::newRow("too wide and far left") << QList<double>{-20, 1, 30, 4} << QList<double>{-17.3, 1, 17.8, 4};
        // A value that is not a number ends at the upper limit of its field, so none is ever
        // stored in the project.
        QTest::newRow("not a number") << QList<double>{nan, nan, nan, nan} << QList<double>{17.3, 12.9, 17.8, 13.4};
    }

    void updateLayoutItem() {
        QFETCH(QList<double>, edited);
        QFETCH(QList<double>, stored);

        const Uuid graph = Uuid::random();
        // The second item is a bystander: it has to come out of the edit unchanged, and it is the
        // selected one.
        FreeLayout free({makeItem(graph, 1, 1, 5, 4), makeItem(graph, 8, 8, 3, 3)});
        EditingFixture f(free.project);
        f->setSelectedLayoutCell(1);
        std::optional<std::string> keyAtWrite;
        // Reads the key at the moment the change is announced. After the call it is gone again, so
        // a check made only afterwards couldn't show that the write carried it.
        QObject::connect(&*f, &AppState::projectChanged, [&] { keyAtWrite = f->pendingCoalesceKey(); });

        f->updateLayoutItem(free.layoutID, 0, [&](LayoutItem& item) {
            item.x = edited[0];
            item.y = edited[1];
            item.width = edited[2];
            item.height = edited[3];
        });

        const LayoutItem& item = (*firstLayout(f).items)[0];
        QVERIFY2(near(item.x, stored[0]), qPrintable(QString::number(item.x, 'g', 17)));
        QVERIFY2(near(item.y, stored[1]), qPrintable(QString::number(item.y, 'g', 17)));
        QVERIFY2(near(item.width, stored[2]), qPrintable(QString::number(item.width, 'g', 17)));
        QVERIFY2(near(item.height, stored[3]), qPrintable(QString::number(item.height, 'g', 17)));
        // The edit changes the stored item in place; it doesn't replace it by one with a new
        // identity.
        QCOMPARE(item.id, (*free.project.layouts)[0].items->front().id);
        QVERIFY((*firstLayout(f).items)[1] == (*free.project.layouts)[0].items->back());
        QCOMPARE(keyAtWrite, std::optional<std::string>("layout-" + free.layoutID.string()));
        // A key left pending could draw an unrelated later change into this undo step.
        QVERIFY(!f->pendingCoalesceKey());
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(1));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // The project counts as edited as soon as the item has been handed to the edit, even when the
    // edit does nothing. An undo step needs a real difference in content.
    void unchangedItemMarksDirtyWithoutStep() {
        FreeLayout free(threeItems(Uuid::random()));
        EditingFixture f(free.project);
        f->updateLayoutItem(free.layoutID, 1, [](LayoutItem&) {});
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    // Edits merge while less than one second lies between them; a pause of exactly 1.0 s already
    // starts a new step. The pause applies between neighbouring drags, so three drags 0.99 s apart
    // still join, though they span almost two seconds.
    void dragsOfOneLayoutAreOneStep_data() {
        QTest::addColumn<double>("pause");
        QTest::addColumn<bool>("otherLayout");  // the second drag is of another layout
        QTest::addColumn<int>("steps");
        QTest::newRow("0.5 s apart") << 0.5 << false << 1;
        QTest::newRow("0.99 s apart") << 0.99 << false << 1;
        QTest::newRow("1.0 s apart") << 1.0 << false << 3;
        QTest::newRow("another layout") << 0.1 << true << 3;
    }

    void dragsOfOneLayoutAreOneStep() {
        QFETCH(double, pause);
        QFETCH(bool, otherLayout);
        QFETCH(int, steps);

        FreeLayout free(threeItems(Uuid::random()));
        FigureLayout second = free.project.layouts->front();
        // The copy keeps the items and gets an id of its own, so the two layouts differ in the key
        // under which their edits merge.
        second.id = Uuid::random();
        second.name = "Figure2";
        free.project.layouts->push_back(second);
        EditingFixture f(free.project);
        // Three drags in turns of their own, items 0 and 1 of the first layout, then item 2 of
        // the first or the second.
        for (int i = 0; i < 3; ++i) {
            // With otherLayout the middle drag, i == 1, goes to the second layout. The keys then
            // run first, second, first: no two neighbours match, which gives three steps in spite
            // of the short pause.
            const Uuid layout = otherLayout && i == 1 ? second.id : free.layoutID;
            // The new x values 2, 3 and 4 differ from the old 1, 5 and 9, so all three drags are
            // real changes.
            f->updateLayoutItem(layout, i, [i](LayoutItem& item) { item.x = 2.0 + i; });
            endTurn();
            // Moves the fixture's clock forward, so the test doesn't have to wait.
            f.state.advance(pause);
        }
        QCOMPARE(f.steps(), static_cast<std::size_t>(steps));
        // Exactly as many undos as steps lead back to the start, so merging has lost no
        // intermediate change.
        for (int i = 0; i < steps; ++i) f->undo();
        QVERIFY(UndoHistory::sameContent(f.project(), free.project));
    }

    void inspectorEditsJoinTheDragStep() {
        FreeLayout free(threeItems(Uuid::random()));
        EditingFixture f(free.project);
        f->updateLayoutItem(free.layoutID, 0, [](LayoutItem& item) { item.x = 3; });
        endTurn();
        f.state.advance(0.5);
        // The binding is the second way to write a layout. It hands out a copy and writes it back
        // whole, and its edits merge under the same layout as drags do, so a drag and a change of
        // spacing half a second later make one step.
        auto binding = f->layoutBinding(free.layoutID);
        FigureLayout edited = binding.get();
        edited.spacingCM = 0.4;
        binding.set(edited);
        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // The frames fit these rules: a new item is 8 × 6 cm but at most half the page each way, and
    // it starts 0.5 cm from the corner plus 0.6 cm for each item present. Three items give 0.5 + 3
    // × 0.6 = 2.3.
    void addLayoutItem_data() {
        QTest::addColumn<double>("pageWidth");
        QTest::addColumn<double>("pageHeight");
        QTest::addColumn<int>("present");  // items already there; -1: no item list
        QTest::addColumn<QList<double>>("frame");

        QTest::newRow("no item list") << 17.8 << 13.4 << -1 << QList<double>{0.5, 0.5, 8, 6};
        QTest::newRow("empty list") << 17.8 << 13.4 << 0 << QList<double>{0.5, 0.5, 8, 6};
        QTest::newRow("three items") << 17.8 << 13.4 << 3 << QList<double>{2.3, 2.3, 8, 6};
        // Half of 10 × 8 is 5 × 4. The offset 0.5 + 10 × 0.6 = 6.5 would push the item off the
        // page, so it stops at 10 - 5 = 5 and 8 - 4 = 4.
        QTest::newRow("ten items on a small page") << 10.0 << 8.0 << 10 << QList<double>{5, 4, 5, 4};
    }

    void addLayoutItem() {
        QFETCH(double, pageWidth);
        QFETCH(double, pageHeight);
        QFETCH(int, present);
        QFETCH(QList<double>, frame);

        const Uuid graph = Uuid::random();
        std::vector<LayoutItem> items;
        for (int i = 0; i < present; ++i) items.push_back(makeItem(graph, 0, 0, 1, 1));
        FreeLayout free(items, pageWidth, pageHeight);
        // A grid layout without an item list takes the item too.
        if (present < 0) {
            free.project.layouts->front().items.reset();
            // Without this the layout would still be marked as free and the row wouldn't cover a
            // grid layout.
            free.project.layouts->front().freeform.reset();
        }
        EditingFixture f(free.project);
        const Uuid added = Uuid::random();  // need not be a graph of the project
        f->addLayoutItem(free.layoutID, added);

        const auto& after = *firstLayout(f).items;
        // The -1 for a missing list counts as zero items.
        const std::size_t count = static_cast<std::size_t>(std::max(present, 0));
        QCOMPARE(after.size(), count + 1);
        // A new item goes to the end of the list, so its index, which is also the new selection,
        // equals the former count.
        const LayoutItem& item = after.back();
        QCOMPARE(item.graphID, added);
        QVERIFY(item.x == frame[0] && item.y == frame[1]);
        QVERIFY(item.width == frame[2] && item.height == frame[3]);
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(static_cast<std::int64_t>(count)));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void addAlreadyPlacedGraphAgain() {
        const Uuid graph = Uuid::random();
        FreeLayout free({makeItem(graph, 0, 0, 1, 1)});
        EditingFixture f(free.project);
        f->addLayoutItem(free.layoutID, graph);
        QCOMPARE(firstLayout(f).items->size(), std::size_t{2});
        // Two items may show the same graph; their own ids keep them apart.
        QVERIFY(firstLayout(f).items->back().id != firstLayout(f).items->front().id);
    }

    // The list runs from back to front: moving to the front puts an item at the end of the list,
    // moving to the back at index 0. The selection follows the moved item, and removing the
    // selected item clears it.
    void removeAndRestack_data() {
        QTest::addColumn<QString>("action");  // "remove", "front", "back"
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<int>>("order");  // original indices afterwards
        QTest::addColumn<int>("selected");      // -1: none

        QTest::newRow("remove the middle") << "remove" << 1 << QList<int>{0, 2} << -1;
        QTest::newRow("first to the front") << "front" << 0 << QList<int>{1, 2, 0} << 2;
        // Already in front, so the order stays the same, but the item is still selected.
        QTest::newRow("last to the front") << "front" << 2 << QList<int>{0, 1, 2} << 2;
        QTest::newRow("middle to the back") << "back" << 1 << QList<int>{1, 0, 2} << 0;
        QTest::newRow("last to the back") << "back" << 2 << QList<int>{2, 0, 1} << 0;
    }

    void removeAndRestack() {
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(QList<int>, order);
        QFETCH(int, selected);

        FreeLayout free(threeItems(Uuid::random()));
        EditingFixture f(free.project);
        // Selects the middle item first, so the restacking rows have to move the selection or keep
        // it on purpose.
        f->setSelectedLayoutCell(1);
        if (action == QLatin1String("remove"))
            f->removeLayoutItem(free.layoutID, index);
        else
            f->reorderLayoutItem(free.layoutID, index, action == QLatin1String("front"));

        const auto& before = *free.project.layouts->front().items;
        std::vector<LayoutItem> expected;
        for (int i : order) expected.push_back(before[static_cast<std::size_t>(i)]);
        QVERIFY(*firstLayout(f).items == expected);
        QCOMPARE(f->selectedLayoutCell(),
                 selected < 0 ? std::nullopt : std::optional<std::int64_t>(std::int64_t{selected}));
        QVERIFY(f->isDirty());
        // A restack that changes nothing still marks the project as edited but leaves no undo
        // step, as with an unchanged item edit.
        const bool changed = !(expected == before);
        QCOMPARE(f.steps(), std::size_t{changed ? 1u : 0u});
    }

    // An empty item list is kept and the layout stays free. This differs from the project's layout
    // list, which is dropped when its last layout goes.
    void removingTheLastItemLeavesAnEmptyList() {
        FreeLayout free({makeItem(Uuid::random(), 0, 0, 1, 1)});
        EditingFixture f(free.project);
        f->removeLayoutItem(free.layoutID, 0);
        QVERIFY(firstLayout(f).items);
        QVERIFY(firstLayout(f).items->empty());
        QVERIFY(firstLayout(f).isFreeform());
    }

    void addRestackRemoveSelection() {
        FreeLayout free(threeItems(Uuid::random()));
        EditingFixture f(free.project);
        f->addLayoutItem(free.layoutID, Uuid::random());
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(3));
        // Passing false sends the item to the back: the added item goes from index 3 to 0 and
        // takes the selection along, so the removal below hits the same item.
        f->reorderLayoutItem(free.layoutID, 3, false);
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(0));
        f->removeLayoutItem(free.layoutID, 0);
        QVERIFY(!f->selectedLayoutCell());
        // All three in one turn: one step.
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // An edge mode copies one coordinate of the reference and leaves the sizes alone; a size mode
    // copies width, height or both and leaves the position alone.
    void alignLayoutItems_data() {
        QTest::addColumn<LayoutAlign>("mode");
        QTest::addColumn<QList<double>>("others");  // x, y, width, height of items 0 and 2 afterwards
        // Reference: item 1 at (5, 6), 7 × 8; item 0 at (1, 2), 3 × 4; item 2 at (9, 10), 11 × 12.
        QTest::newRow("left edges") << LayoutAlign::leftEdges << QList<double>{5, 2, 3, 4, 5, 10, 11, 12};
        QTest::newRow("top edges") << LayoutAlign::topEdges << QList<double>{1, 6, 3, 4, 9, 6, 11, 12};
        QTest::newRow("same size") << LayoutAlign::sameSize << QList<double>{1, 2, 7, 8, 9, 10, 7, 8};
        QTest::newRow("same width") << LayoutAlign::sameWidth << QList<double>{1, 2, 7, 4, 9, 10, 7, 12};
        QTest::newRow("same height") << LayoutAlign::sameHeight << QList<double>{1, 2, 3, 8, 9, 10, 11, 8};
    }

    void alignLayoutItems() {
        QFETCH(LayoutAlign, mode);
        QFETCH(QList<double>, others);

        // Item 2 reaches past the page: alignment does not bring it back.
        FreeLayout free(threeItems(Uuid::random()), 12, 12);
        EditingFixture f(free.project);
        // Another item than the reference is selected, to show that aligning doesn't move the
        // selection.
        f->setSelectedLayoutCell(2);
        f->alignLayoutItems(free.layoutID, 1, mode);

        const auto& items = *firstLayout(f).items;
        // The reference item itself must come out untouched.
        QVERIFY(items[1] == (*free.project.layouts->front().items)[1]);
        // Walks over items 0 and 2, whose expected frames lie one after the other: k = 0 reads the
        // numbers 0 to 3, k = 1 the numbers 4 to 7.
        for (std::size_t k = 0; k < 2; ++k) {
            const LayoutItem& item = items[k == 0 ? 0 : 2];
            QCOMPARE(item.x, others[4 * k]);
            QCOMPARE(item.y, others[4 * k + 1]);
            QCOMPARE(item.width, others[4 * k + 2]);
            QCOMPARE(item.height, others[4 * k + 3]);
        }
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(2));
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void missingLayoutItemListOrIndexDoNothing_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("miss");  // 0: unknown layout, 1: no item list, 2: index -1, 3: index = count

        const char* actions[] = {"update", "remove",   "front", "back",      "align",
                                 "add",    "freeform", "grid",  "duplicate", "delete"};
        for (const char* action : actions) {
            // Wrapped in QByteArray so that the text is compared; two bare char pointers would be
            // compared by address. The five actions that take an index get four rows, the other
            // five only the unknown layout: 25 rows in all.
            const bool itemAction = QByteArray(action) != "add" && QByteArray(action) != "freeform" &&
                                    QByteArray(action) != "grid" && QByteArray(action) != "duplicate" &&
                                    QByteArray(action) != "delete";
            for (int miss = 0; miss < (itemAction ? 4 : 1); ++miss)
                QTest::addRow("%s %d", action, miss) << QString::fromLatin1(action) << miss;
        }
    }

    void missingLayoutItemListOrIndexDoNothing() {
        QFETCH(QString, action);
        QFETCH(int, miss);

        FreeLayout free(threeItems(Uuid::random()));
        // The layout stays marked as free but has no list, so an action that trusted the mark
        // alone would read an empty optional.
        if (miss == 1) free.project.layouts->front().items.reset();
        EditingFixture f(free.project, sidebar::Layout{free.layoutID});
        f->setSelectedLayoutCell(1);
        int writes = 0;
        // Counts announcements as well as comparing contents, since a write of an equal project
        // would leave the contents and the undo steps the same.
        QObject::connect(&*f, &AppState::projectChanged, [&] { ++writes; });
        const Uuid layout = miss == 0 ? Uuid::random() : free.layoutID;
        // The index 3 is one past the last of the three items. Where the layout or the list is
        // what's missing, the index is 0, so a bad index can't be what stops the action.
        const std::int64_t index = miss == 2 ? -1 : miss == 3 ? 3 : 0;

        if (action == QLatin1String("update"))
            f->updateLayoutItem(layout, index, [](LayoutItem& item) { item.x = 4; });
        else if (action == QLatin1String("remove"))
            f->removeLayoutItem(layout, index);
        else if (action == QLatin1String("front") || action == QLatin1String("back"))
            f->reorderLayoutItem(layout, index, action == QLatin1String("front"));
        else if (action == QLatin1String("align"))
            f->alignLayoutItems(layout, index, LayoutAlign::sameSize);
        else if (action == QLatin1String("add"))
            f->addLayoutItem(layout, Uuid::random());
        else if (action == QLatin1String("freeform"))
            f->convertLayoutToFreeform(layout);
        else if (action == QLatin1String("grid"))
            f->convertLayoutToGrid(layout);
        else if (action == QLatin1String("duplicate"))
            f->duplicateLayout(layout);
        else
            f->deleteLayout(layout);

        QCOMPARE(writes, 0);
        QVERIFY(UndoHistory::sameContent(f.project(), free.project));
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
        // The selected cell and the selected layout were set before the call, so an action that
        // cleared or moved them before finding its target missing would fail here.
        QCOMPARE(f->selectedLayoutCell(), std::optional<std::int64_t>(1));
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Layout{free.layoutID}));
    }
};

LUMETRAX_TEST_MAIN(LayoutActionsTest)

}  // namespace layout_actions_test

#include "LayoutActionsTest.moc"

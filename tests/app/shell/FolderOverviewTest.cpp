// The folder overview and the welcome page: tile order and faces, the empty-folder text, a folder
// that no longer exists, tiles and buttons acting through clicks, and tiles drawn only in view.
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "app/shell/FolderOverview.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/shell/WelcomeView.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"

namespace folder_overview_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Starts from the placeholder graph and gives it a fresh random id, so several graphs in one
// project stay distinct. One plot is appended per entry in kinds; with the default empty list
// nothing is added to what the placeholder holds.
Graph graphIn(std::string name, const Uuid& folder, std::vector<PlotKind> kinds = {}) {
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = std::move(name);
    graph.folderID = folder;
    for (PlotKind kind : kinds) {
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.kind = kind;
        graph.plots.push_back(plot);
    }
    return graph;
}

// Joins symbol and title, as in "folder:run 1", so that one QCOMPARE on the list checks order,
// face and name together.
QStringList titles(const std::vector<FolderOverview::Tile>& tiles) {
    QStringList list;
    for (const auto& tile : tiles) list << tile.symbol + ":" + tile.title;
    return list;
}

}  // namespace

// The tests share the fixture and the state pointer, and those that need the standard project fill
// it by calling buildProject() first. An overview is a local of the test function and takes the
// state by reference, so it is gone before cleanup() resets the state.
class FolderOverviewTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<AppState> state;
    ProjectFolder top, sub1, sub10, sub2, other;

    void buildProject() {
        top = ProjectFolder{Uuid::random(), "Spectra", std::nullopt};
        // The three names tell sorting rules apart. A plain character comparison would put "Run 2"
        // before "run 1" and "run 10"; the expected tiles are run 1, Run 2, run 10, which needs
        // case ignored and digits read as numbers. The project receives them as 10, 2, 1, so
        // insertion order would fail too.
        sub10 = ProjectFolder{Uuid::random(), "run 10", top.id};
        sub2 = ProjectFolder{Uuid::random(), "Run 2", top.id};
        sub1 = ProjectFolder{Uuid::random(), "run 1", top.id};
        other = ProjectFolder{Uuid::random(), "Other", std::nullopt};
        Project p;
        // Zeta stands before Alpha and the tiles are expected the same way, so worksheets keep
        // project order and are not sorted by name. The place of the fourth sheet matters:
        // emptyTextOnlyWhenAllListsAreEmpty() reaches it as worksheets[3].
        p.worksheets = {sheetWithData("Top sheet"), sheetWithData("Zeta", top.id), sheetWithData("Alpha", top.id),
                        sheetWithData("Elsewhere", other.id)};
        // "Mixed" has its 3D plot in second place and must still get the cube face, so looking at
        // the first plot alone would not do. "Flat" and "Empty" both expect the line chart face.
        p.graphs = {graphIn("Mixed", top.id, {PlotKind::line, PlotKind::scatter3D}), graphIn("Flat", top.id, {PlotKind::line}),
                    graphIn("Empty", top.id)};
        FigureLayout layout;
        layout.id = Uuid::random();
        layout.name = "Figure1";
        layout.folderID = top.id;
        p.setFigureLayouts({layout});
        p.setProjectFolders({top, sub10, sub2, sub1, other});
        state->setProject(p);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { fixture.setUpProgram("FolderOverviewTest"); }

    void init() {
        fixture.setUpTest();
        state = std::make_unique<AppState>();
    }
    void cleanup() { state.reset(); }

    void tilesInOrderWithTheirFaces() {
        buildProject();
        FolderOverview overview(*state);
        overview.setFolderID(top.id);
        // The groups come as folders (rows 0 to 2), worksheets (3 and 4), graphs (5 to 7) and the
        // layout (8). clickingTilesOpensTheirItems_data() relies on these row numbers, so a new
        // item in the project can shift them.
        QCOMPARE(titles(overview.tiles()),
                 QStringList({"folder:run 1", "folder:Run 2", "folder:run 10", "tablecells:Zeta", "tablecells:Alpha",
                              "cube:Mixed", "chart.xyaxis.line:Flat", "chart.xyaxis.line:Empty",
                              "square.grid.2x2:Figure1"}));
        QCOMPARE(overview.pathText(), QString("Spectra"));
        QVERIFY(!overview.showsEmptyText());
        overview.setFolderID(sub2.id);
        QCOMPARE(overview.pathText(), QString("Spectra / Run 2"));
    }

    void emptyTextOnlyWhenAllListsAreEmpty_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("path");
        QTest::newRow("subfolders only") << "other with sub" << false << "Other";
        QTest::newRow("nothing") << "leaf" << true << "Spectra / run 1";
        QTest::newRow("no longer exists") << "missing" << true << "";
    }
    void emptyTextOnlyWhenAllListsAreEmpty() {
        QFETCH(QString, folder);
        QFETCH(bool, empty);
        QFETCH(QString, path);
        buildProject();
        if (folder == "other with sub") {
            // Only a subfolder: the worksheet moves out.
            state->move(sidebar::Worksheet{state->project().worksheets[3].id}, std::nullopt);
            state->newFolder(other.id, QString("Inner"));
        }
        FolderOverview overview(*state);
        PaneHost window(overview, QSize(700, 500));
        // The folder column holds a key, because the ids do not exist until buildProject() has
        // run. sub1 holds nothing and serves as the leaf. A fresh random id belongs to no folder
        // in the project; such a folder must give the empty text, no tiles and an empty path.
        const Uuid id = folder == "other with sub" ? other.id : folder == "leaf" ? sub1.id : Uuid::random();
        overview.setFolderID(id);
        QCOMPARE(overview.showsEmptyText(), empty);
        QCOMPARE(overview.tiles().empty(), empty);
        QCOMPARE(overview.pathText(), path);
        QVERIFY(overview.newWorksheetButton()->isVisible());
        QVERIFY(overview.newFolderButton()->isVisible());
    }

    void clickingTilesOpensTheirItems_data() {
        QTest::addColumn<int>("tile");
        QTest::newRow("subfolder") << 1;
        QTest::newRow("worksheet") << 3;
        QTest::newRow("graph") << 5;
        QTest::newRow("layout") << 8;
    }
    void clickingTilesOpensTheirItems() {
        QFETCH(int, tile);
        buildProject();
        FolderOverview overview(*state);
        overview.setFolderID(top.id);
        PaneHost window(overview, QSize(900, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        QListView* view = overview.tileView();
        const QModelIndex index = view->model()->index(tile, 0);
        // visualRect() answers in viewport coordinates, so the tile is scrolled into view before
        // its place is read; otherwise the click for a later row could fall outside the viewport.
        view->scrollTo(index);
        const QRect rect = view->visualRect(index);
        QVERIFY(rect.isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(20, 20));
        QCOMPARE(state->selection(), std::optional<SidebarItem>(overview.tiles()[std::size_t(tile)].item));
    }

    void tilesFillTheWidthInColumnsOfAtLeastOneTile() {
        buildProject();
        FolderOverview overview(*state);
        overview.setFolderID(top.id);
        PaneHost window(overview, QSize(24 * 2 + 500, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        QListView* view = overview.tileView();
        const int pitch = view->gridSize().width();
        QVERIFY(pitch >= FolderOverview::tileWidth + FolderOverview::tileSpacing);
        const QRect first = view->visualRect(view->model()->index(0, 0));
        const QRect second = view->visualRect(view->model()->index(1, 0));
        QCOMPARE(second.top(), first.top());
        QVERIFY(second.left() - first.left() >= FolderOverview::tileWidth + FolderOverview::tileSpacing);
        // Integer division compares the columns at the real pitch with those at the smallest
        // allowed pitch: widening the tiles to fill the row must not cost a column. Say the
        // viewport is 500 wide and the smallest pitch 160: that gives 3 columns, and so does any
        // pitch up to 166, but 167 gives 2.
        const int columns = view->viewport()->width() / pitch;
        QCOMPARE(columns, view->viewport()->width() / (FolderOverview::tileWidth + FolderOverview::tileSpacing));
    }

    void buttonsMakeAWorksheetAndASubfolder() {
        buildProject();
        state->setSelection(sidebar::Folder{top.id});
        state->selectionChanged();
        FolderOverview overview(*state);
        overview.setFolderID(top.id);
        PaneHost window(overview);
        QTest::mouseClick(overview.newFolderButton(), Qt::LeftButton);
        // This reference points into the project's folder list, so it is read before the next call
        // that changes the project.
        const auto& folders = *state->project().folders;
        QCOMPARE(QString::fromStdString(folders.back().name), QString("New Folder"));
        QCOMPARE(folders.back().parentID, std::optional<Uuid>(top.id));
        QCOMPARE(state->selection(), std::optional<SidebarItem>(sidebar::Folder{folders.back().id}));
        // The active folder is still the shown one: the new worksheet lands in it.
        state->setSelection(sidebar::Folder{top.id});
        state->selectionChanged();
        overview.setFolderID(top.id);
        QTest::mouseClick(overview.newWorksheetButton(), Qt::LeftButton);
        QCOMPARE(state->project().worksheets.back().folderID, std::optional<Uuid>(top.id));
        QCOMPARE(state->selection(), std::optional<SidebarItem>(sidebar::Worksheet{state->project().worksheets.back().id}));
    }

    void textsFollowTheLanguage() {
        buildProject();
        state->setLanguage(AppLanguage::ja);
        FolderOverview overview(*state);
        overview.setFolderID(sub1.id);
        QCOMPARE(overview.newWorksheetButton()->text(), L10n::text("New Worksheet", Lang::japanese));
        QCOMPARE(overview.newFolderButton()->text(), L10n::text("New Folder", Lang::japanese));
        state->setLanguage(AppLanguage::en);
    }

    void onlyVisibleTilesAreDrawn() {
        Project p;
        const ProjectFolder big{Uuid::random(), "Big", std::nullopt};
        p.setProjectFolders({big});
        for (int i = 0; i < 2000; ++i) p.graphs.push_back(graphIn("G" + std::to_string(i), big.id));
        state->setProject(p);
        FolderOverview overview(*state);
        overview.setFolderID(big.id);
        PaneHost window(overview, QSize(800, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&overview));
        // Drops the paints made while the window appeared. repaint() then paints at once, without
        // waiting for the event loop, so the count covers that one pass.
        overview.resetPaintCount();
        overview.tileView()->viewport()->repaint();
        // Full columns times full rows plus two, since a scrolled view can cut one row at the top
        // and one at the bottom. With 4 columns and 3 full rows the limit would be 4 * (3 + 2) =
        // 20 of the 2000 tiles.
        const int visible = (overview.tileView()->viewport()->width() / overview.tileView()->gridSize().width()) *
                            (overview.tileView()->viewport()->height() / overview.tileView()->gridSize().height() + 2);
        // Without this check a repaint that drew nothing would pass the upper limit.
        QVERIFY(overview.paintedTileCount() > 0);
        QVERIFY2(overview.paintedTileCount() <= visible,
                 qPrintable(QString("%1 painted, %2 visible").arg(overview.paintedTileCount()).arg(visible)));
    }

    void welcomeButtonsAct() {
        ScriptedPrompter& prompter = scriptPrompter(*state);
        // Two lines of two tab-separated values. The paste must make one worksheet with two rows,
        // so the first line counts as data and not as a heading.
        prompter.clipboard = "1\t2\n3\t4\n";
        WelcomeView welcome(*state);
        PaneHost window(welcome);
        QCOMPARE(welcome.invitationText(), QString("Drop data files here, or paste data from Excel."));
        QTest::mouseClick(welcome.importButton(), Qt::LeftButton);
        QCOMPARE(prompter.log.importMessages.size(), std::size_t(1));
        QTest::mouseClick(welcome.pasteButton(), Qt::LeftButton);
        QCOMPARE(prompter.log.clipboardReads, 1);
        QCOMPARE(state->project().worksheets.size(), std::size_t(1));
        QCOMPARE(state->project().worksheets[0].rowCount(), std::int64_t(2));
        QTest::mouseClick(welcome.newWorksheetButton(), Qt::LeftButton);
        QCOMPARE(state->project().worksheets.size(), std::size_t(2));
        QCOMPARE(state->selection(), std::optional<SidebarItem>(sidebar::Worksheet{state->project().worksheets[1].id}));
    }
};

LUMETRAX_TEST_MAIN(FolderOverviewTest)

}  // namespace folder_overview_test

#include "FolderOverviewTest.moc"

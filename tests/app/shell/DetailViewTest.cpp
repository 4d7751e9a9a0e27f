// The detail area: routing with its fallbacks, hosted views kept while the kind stays, the inputs
// handed to the grid and the canvases, every callback turned into its one AppState change, and a
// layout page of a large graph drawn on a worker while the document is edited, clicked, dragged
// and closed.
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <cmath>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/canvas/GraphCanvas.hpp"
#include "app/canvas/LayoutCanvas.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/FolderOverview.hpp"
#include "app/shell/GraphToolBar.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/shell/WelcomeView.hpp"
#include "app/shell/WorksheetGrid.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"

namespace detail_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace detail_view_test
// The macro specialises a Qt template, so it has to stand at global scope; that is why the test
// namespace is closed and opened again around it. It lets Page be the type of a test data column
// and must come before the first such use.
Q_DECLARE_METATYPE(lumetrax::DetailView::Page)
namespace detail_view_test {

namespace {

// Starts from the placeholder graph with a new id and name. Given a kind, it adds one plot with
// only its id and kind set; a caller that wants data drawn fills in the worksheet and column ids
// itself, as largeGraph does.
Graph graphNamed(std::string name, std::optional<PlotKind> plotKind = std::nullopt) {
    Graph graph = Graph::placeholder();
    graph.id = Uuid::random();
    graph.name = std::move(name);
    if (plotKind) {
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.kind = *plotKind;
        graph.plots.push_back(plot);
    }
    return graph;
}

// A worksheet of `rows` rows of a wavy series, X rising, and a line graph over it.
std::pair<Worksheet, Graph> largeGraph(std::size_t rows) {
    std::vector<std::optional<double>> xs(rows), ys(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        xs[i] = static_cast<double>(i);
        // A slow wave of about 6283 rows a period carries a fast one of about 17 rows, so the line
        // keeps wiggling over its whole length. The values stay between 0.7 and 3.3.
        ys[i] = 2 + std::sin(static_cast<double>(i) * 0.001) + 0.3 * std::sin(static_cast<double>(i) * 0.37);
    }
    const Column x(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(xs));
    const Column y(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(ys));
    Worksheet sheet(Uuid::random(), "Large", "", {x, y});
    Graph graph = graphNamed("Large", PlotKind::line);
    // The plot finds its data by id, so the worksheet and the graph have to be put into the same
    // project.
    graph.plots[0].worksheetID = sheet.id;
    graph.plots[0].xColumnID = x.id;
    graph.plots[0].yColumnID = y.id;
    graph.xAxis.autoScale = graph.yAxis.autoScale = true;
    return {std::move(sheet), std::move(graph)};
}

// The view point of a page point of what the canvas shows.
QPointF viewPoint(const LayoutCanvas& canvas, double x, double y) {
    // Page coordinates are scaled first and then shifted by the page origin: at scale 0.5 and
    // origin (10, 20) the page point (100, 40) lies at (60, 40). The result holds only for the
    // scale and origin of the moment, so compute it right before the click or drag that uses it.
    return QPointF(canvas.pageOrigin().x + x * canvas.scale(), canvas.pageOrigin().y + y * canvas.scale());
}

// Whether the canvas shows what a canvas drawing its view in the paint shows.
bool showsAsInPlace(const LayoutCanvas& canvas) {
    // The reference is a fresh canvas of the same size and view, on which no worker drawing is
    // set, rendered at once by ensureRendered. Size matters because scale and picture are compared
    // exactly.
    LayoutCanvas inPlace;
    inPlace.resize(canvas.size());
    inPlace.setView(canvas.view());
    inPlace.ensureRendered();
    // The null check comes first so that two canvases without a picture do not count as a match.
    return !canvas.pageImage().isNull() && canvas.pageImage() == inPlace.pageImage() &&
           canvas.cells() == inPlace.cells() && canvas.scale() == inPlace.scale();
}

}  // namespace

// Qt Test runs init and cleanup around each test function and each of its data rows, so every case
// starts with a new state, log and detail area and with new ids. The tests drive AppState or call
// the callbacks in a hosted view's inputs directly, then read the result back from the state, the
// log or the view.
class DetailViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<AppState> state;
    // recordingServices writes the calls it receives here as text; init empties it, so a test
    // compares the whole list.
    ActionLog log;
    std::unique_ptr<DetailView> detail;
    std::unique_ptr<PaneHost> host;
    // Copies of what init puts into the project. They serve for ids and starting values and do not
    // follow later changes; current values are read from state->project().
    Worksheet sheetA, sheetB;
    Graph graph2D, graph3D;
    FigureLayout grid, freeform;
    ProjectFolder folder;

private slots:
    void initTestCase() { fixture.setUpProgram("DetailViewTest"); }

    void init() {
        fixture.setUpTest();
        log = {};
        state = std::make_unique<AppState>();
        folder = ProjectFolder{Uuid::random(), "Spectra", std::nullopt};
        sheetA = sheetWithData("A");
        sheetB = sheetWithData("B", folder.id);
        graph2D = graphNamed("Graph1", PlotKind::line);
        graph3D = graphNamed("Graph2", PlotKind::surface3D);
        // The line plot of graph2D goes in front of the surface plot, so graph3D has to be treated
        // as 3D although its first plot is a 2D kind.
        graph3D.plots.insert(graph3D.plots.begin(), graph2D.plots.front());
        // Cell 0 holds the 2D graph, cell 1 is empty and cell 2 holds the 3D graph; the cell
        // picking rows rely on this order.
        grid = FigureLayout(Uuid::random(), "Figure1", 1, 3, {graph2D.id, std::nullopt, graph3D.id}, 17.8, 13, 8,
                            PanelLabelStyle::parenLower, 0.2);
        freeform = FigureLayout(Uuid::random(), "Figure2", 1, 1, {std::nullopt}, 17.8, 13, 8,
                                PanelLabelStyle::parenLower, 0.2);
        freeform.freeform = true;
        // The items stand in the opposite order to the grid's cells: item 0 is the 3D graph and
        // item 1 the 2D graph. The four numbers are x, y, width and height in centimetres, so item
        // 1 spans 8 to 14 across and 1 to 5 down.
        freeform.items = std::vector<LayoutItem>{{Uuid::random(), graph3D.id, 1, 1, 6, 4},
                                                 {Uuid::random(), graph2D.id, 8, 1, 6, 4}};
        state->setProject([&] {
            Project p;
            p.worksheets = {sheetA, sheetB};
            p.graphs = {graph2D, graph3D};
            p.setFigureLayouts({grid, freeform});
            p.setProjectFolders({folder});
            return p;
        }());
        // Lets events queued by the new project run before the detail area exists, so they do not
        // mix with what a test observes.
        QCoreApplication::processEvents();
        detail = std::make_unique<DetailView>(*state, recordingServices(log));
        host = std::make_unique<PaneHost>(*detail, QSize(800, 600));
    }

    void cleanup() {
        // Taken down in reverse order of making: the host was built on the detail area, and the
        // detail area on a reference to the state, so the state goes last. The worker test has
        // already reset the first two, and resetting an empty pointer does nothing.
        host.reset();
        detail.reset();
        state.reset();
    }

    void routing_data() {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<DetailView::Page>("page");
        QTest::newRow("nothing") << "none" << DetailView::Page::welcome;
        QTest::newRow("worksheet") << "worksheet" << DetailView::Page::worksheet;
        QTest::newRow("removed worksheet") << "stale worksheet" << DetailView::Page::welcome;
        QTest::newRow("graph") << "graph" << DetailView::Page::graph;
        QTest::newRow("removed graph") << "stale graph" << DetailView::Page::welcome;
        QTest::newRow("layout") << "layout" << DetailView::Page::layout;
        QTest::newRow("removed layout") << "stale layout" << DetailView::Page::welcome;
        QTest::newRow("folder") << "folder" << DetailView::Page::folder;
        // A folder differs from the other kinds: a removed one still leads to the folder page,
        // which then shows its empty state, while a removed worksheet, graph or layout falls back
        // to the welcome page.
        QTest::newRow("removed folder") << "stale folder" << DetailView::Page::folder;
    }
    void routing() {
        QFETCH(QString, selection);
        QFETCH(DetailView::Page, page);
        // A fresh random id matches nothing in the project, so it stands in for an item that has
        // been removed.
        const Uuid unknown = Uuid::random();
        if (selection == "worksheet") state->setSelection(sidebar::Worksheet{sheetA.id});
        if (selection == "stale worksheet") state->setSelection(sidebar::Worksheet{unknown});
        if (selection == "graph") state->setSelection(sidebar::Graph{graph2D.id});
        if (selection == "stale graph") state->setSelection(sidebar::Graph{unknown});
        if (selection == "layout") state->setSelection(sidebar::Layout{grid.id});
        if (selection == "stale layout") state->setSelection(sidebar::Layout{unknown});
        if (selection == "folder") state->setSelection(sidebar::Folder{folder.id});
        if (selection == "stale folder") state->setSelection(sidebar::Folder{unknown});
        // No event loop turn lies between setting the selection and this check, so the detail area
        // has to switch pages before setSelection returns.
        QCOMPARE(detail->page(), page);
        QVERIFY(detail->currentWidget()->isVisible());
        switch (page) {
        case DetailView::Page::welcome: QVERIFY(detail->welcomeView()); break;
        case DetailView::Page::worksheet: QCOMPARE(detail->worksheetGrid()->view().worksheet.id, sheetA.id); break;
        case DetailView::Page::graph:
            QCOMPARE(detail->graphCanvas()->view().graph.id, graph2D.id);
            QCOMPARE(detail->graphToolBar()->graph().id, graph2D.id);
            break;
        case DetailView::Page::layout: QCOMPARE(detail->layoutCanvas()->view().layout.id, grid.id); break;
        case DetailView::Page::folder:
            if (selection == "stale folder") {
                // With an unknown folder there is no path to show and no tile, only the text for
                // an empty folder.
                QCOMPARE(detail->folderOverview()->pathText(), QString());
                QVERIFY(detail->folderOverview()->tiles().empty());
                QVERIFY(detail->folderOverview()->showsEmptyText());
            } else {
                QCOMPARE(detail->folderOverview()->pathText(), QString("Spectra"));
            }
            break;
        }
        // The selection itself is left as it is.
        QVERIFY(selection == "none" || state->selection().has_value());
    }

    // The tool bar spans the detail area, so the tools keep their place when the instruction or
    // the controls after them come and go (a centred bar moved them under the pointer).
    void toolBarSpansTheAreaAndItsToolsStayPut() {
        state->setSelection(sidebar::Graph{graph2D.id});
        GraphToolBar* bar = detail->graphToolBar();
        QVERIFY(bar);
        // The width settles when the layout has run, which can take further turns of the event
        // loop, so the check is retried.
        QTRY_COMPARE(bar->width(), detail->width());
        auto* zoom = bar->findChild<QToolButton*>("tool.zoom");
        QVERIFY(zoom);
        // The place is taken relative to the detail area, not to the bar; a bar that moved as a
        // whole would otherwise go unnoticed.
        const QPoint before = zoom->mapTo(detail.get(), QPoint());
        state->setGraphTool(GraphTool::zoom);
        QCoreApplication::processEvents();
        QCOMPARE(zoom->mapTo(detail.get(), QPoint()), before);
    }

    void removingTheShownItemShowsTheWelcomePage() {
        state->setSelection(sidebar::Graph{graph2D.id});
        // Removed behind the selection's back, as an undo of its making does.
        state->updateProject([&](Project& p) { p.graphs.erase(p.graphs.begin()); });
        QCOMPARE(detail->page(), DetailView::Page::welcome);
    }

    void hostedViewKeptWhileKindStays() {
        state->setSelection(sidebar::Worksheet{sheetA.id});
        WorksheetGrid* gridView = detail->worksheetGrid();
        state->setSelection(sidebar::Worksheet{sheetB.id});
        // The same pointer means that the grid was given new inputs and not rebuilt, so whatever
        // the widget itself holds outlives a switch between worksheets.
        QCOMPARE(detail->worksheetGrid(), gridView);
        QCOMPARE(gridView->view().worksheet.id, sheetB.id);

        state->setSelection(sidebar::Graph{graph2D.id});
        // A QPointer turns null when its object is destroyed, which lets the end of this test see
        // the canvas go without touching freed memory.
        QPointer<GraphCanvas> canvas = detail->graphCanvas();
        QVERIFY(canvas);
        state->setSelection(sidebar::Graph{graph3D.id});
        QCOMPARE(detail->graphCanvas(), canvas.data());
        QCOMPARE(canvas->view().graph.id, graph3D.id);

        state->setSelection(sidebar::Layout{grid.id});
        LayoutCanvas* layoutView = detail->layoutCanvas();
        state->setSelection(sidebar::Layout{freeform.id});
        QCOMPARE(detail->layoutCanvas(), layoutView);
        QCOMPARE(layoutView->view().layout.id, freeform.id);
        // A change of kind replaces the view.
        QTRY_VERIFY(!canvas);
    }

    void gridInputsAndCallbacks() {
        state->setSelection(sidebar::Worksheet{sheetA.id});
        WorksheetGrid* gridView = detail->worksheetGrid();
        QCOMPARE(gridView->view().headerLabels, QStringList({"Long Name", "Units", "Comments"}));
        // The worksheet stays selected, so the language change alone has to hand new labels to the
        // grid already on show.
        state->setLanguage(AppLanguage::zh);
        QCOMPARE(gridView->view().headerLabels,
                 QStringList({L10n::text("Long Name", Lang::chinese), L10n::text("Units", Lang::chinese),
                              L10n::text("Comments", Lang::chinese)}));
        // Without this the comparison above would also pass if the lookup gave back the English
        // words.
        QVERIFY(gridView->view().headerLabels[0] != QString("Long Name"));
        // Grid row 3 is data row 0; rows 0 to 2 are the header rows.
        gridView->view().onEdit(3, 0, "42");
        QCOMPARE(state->project().worksheets[0].value(0, 0), std::optional<double>(42));
        // Grid row 1 is the second header row, Units, so the text goes to the column's units and
        // not into a data cell.
        gridView->view().onEdit(1, 0, "s");
        QCOMPARE(state->project().worksheets[0].columns[0].units, std::string("s"));
        gridView->view().onSelectColumns({sheetA.columns[0].id});
        QCOMPARE(state->selectedColumnIDs(), std::vector<Uuid>{sheetA.columns[0].id});
    }

    // A newly shown imported worksheet starts at its first row and column, whatever the grid
    // showed before: after a worksheet scrolled to its far corner, or the empty worksheet of a new
    // project; a long file and a file of one long line.
    void importedWorksheetShownFromItsStart_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("scrolledBefore");
        QTest::newRow("long file after a scrolled worksheet") << 400 << 30 << true;
        QTest::newRow("one line after a scrolled worksheet") << 1 << 3000 << true;
        QTest::newRow("long file into a new project") << 400 << 30 << false;
        QTest::newRow("one line into a new project") << 1 << 3000 << false;
    }
    void importedWorksheetShownFromItsStart() {
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(bool, scrolledBefore);
        if (scrolledBefore) {
            // Forty columns of 500 rows are more than an 800 by 600 area shows in either
            // direction, so both scroll bars have somewhere to go. The check that both moved keeps
            // the test from passing on a grid that was never scrolled.
            std::vector<Column> wide;
            for (int c = 0; c < 40; ++c) {
                std::vector<std::optional<double>> cells(500);
                for (std::size_t r = 0; r < cells.size(); ++r) cells[r] = static_cast<double>(r + c);
                wide.emplace_back(Uuid::random(), Worksheet::shortName(static_cast<std::size_t>(c)), "", "", "",
                                  c == 0 ? ColumnRole::x : ColumnRole::y, Cells(std::move(cells)));
            }
            const Worksheet big(Uuid::random(), "Big", "", std::move(wide));
            state->updateProject([&](Project& p) { p.worksheets.push_back(big); });
            state->setSelection(sidebar::Worksheet{big.id});
        } else {
            state->newProject();
        }
        // The scroll bars get their ranges when the grid is laid out, so pending events run before
        // their maximum is read.
        QCoreApplication::processEvents();
        WorksheetGrid* grid = detail->worksheetGrid();
        QVERIFY(grid);
        if (scrolledBefore) {
            grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
            grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
            QVERIFY(grid->verticalScrollBar()->value() > 0 && grid->horizontalScrollBar()->value() > 0);
        }

        QTemporaryDir dir;
        const QString path = dir.filePath("data.csv");
        {
            // The inner scope closes the file, and so writes out its buffer, before the import
            // reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray text;
            for (int r = 0; r < rows; ++r) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0) text += ',';
                    // Cell (r, c) is r * 0.5 + c, so row 2, column 3 holds 4. The first line holds
                    // numbers as well; the file has no line of names.
                    text += QByteArray::number(r * 0.5 + c);
                }
                text += '\n';
            }
            file.write(text);
        }
        scriptPrompter(*state);
        QCOMPARE(state->importFiles({QUrl::fromLocalFile(path)}, true).size(), std::size_t(1));
        // The grid lays itself out on later turns of the event loop.
        for (int turn = 0; turn < 5; ++turn) QTest::qWait(10);
        // After another worksheet the grid stays and shows the new one; the empty worksheet of a
        // new project gives way to the import, and a grid comes anew.
        WorksheetGrid* shown = detail->worksheetGrid();
        QVERIFY(shown);
        // In the new project case the old grid may already be destroyed, so its pointer is neither
        // compared nor used before it is replaced by the one now shown.
        if (scrolledBefore) QVERIFY(shown == grid);
        grid = shown;
        // The worksheet takes its name from the file, data.csv without its extension.
        QCOMPARE(grid->view().worksheet.name, std::string("data"));
        QCOMPARE(grid->verticalScrollBar()->value(), 0);
        QCOMPARE(grid->horizontalScrollBar()->value(), 0);
        // The first data cell (below the three header rows, right of the row header) is in view.
        const QRect first = grid->visualRect(grid->model()->index(3, 1));
        QVERIFY(first.isValid());
        QVERIFY(grid->viewport()->rect().contains(first));
    }

    void canvasToolAndOverlays_data() {
        QTest::addColumn<bool>("threeD");
        QTest::addColumn<bool>("rangeHere");
        QTest::addColumn<bool>("anchorsHere");
        QTest::newRow("2D, own range and anchors") << false << true << true;
        QTest::newRow("2D, another graph's") << false << false << false;
        QTest::newRow("3D, own range and anchors") << true << true << true;
    }
    void canvasToolAndOverlays() {
        QFETCH(bool, threeD);
        QFETCH(bool, rangeHere);
        QFETCH(bool, anchorsHere);
        // The other graph always exists in the project, so the rows for another graph's range and
        // anchors test ownership by id and not a missing graph.
        const Graph& shown = threeD ? graph3D : graph2D;
        const Graph& other = threeD ? graph2D : graph3D;
        state->setGraphTool(GraphTool::zoom);
        // Tool, range and anchors are set before the graph is selected, so the first checks cover
        // what a newly made canvas is given. The target and the second tool are set afterwards and
        // cover updates to a canvas already on show.
        state->setRangeSelection(RangeSelection{rangeHere ? shown.id : other.id, 2, 5});
        state->setAnchorGraphID(anchorsHere ? shown.id : other.id);
        state->setBaselineAnchors({1.5, 3});
        state->setSelection(sidebar::Graph{shown.id});
        const GraphCanvasView& view = detail->graphCanvas()->view();
        // A 3D graph gets the pointer whatever tool the state holds, while its own range and
        // anchors are still passed on. The last check repeats this for the mask tool, chosen while
        // the canvas is shown.
        QCOMPARE(view.tool, threeD ? GraphTool::pointer : GraphTool::zoom);
        QCOMPARE(view.rangeOverlay, rangeHere ? std::optional<ClosedRange>(ClosedRange{2, 5}) : std::nullopt);
        const std::vector<double> anchors = anchorsHere ? std::vector<double>{1.5, 3} : std::vector<double>{};
        QCOMPARE(view.anchors, anchors);
        QCOMPARE(view.project->graphs.size(), std::size_t(2));
        state->setGraphTarget(target::Legend{});
        QVERIFY(std::holds_alternative<target::Legend>(detail->graphCanvas()->view().highlight));
        state->setGraphTool(GraphTool::mask);
        QCOMPARE(detail->graphCanvas()->view().tool, threeD ? GraphTool::pointer : GraphTool::mask);
    }

    // Where a logged call contains the id of a graph or annotation, the test body builds the
    // expected text, because those ids are random and differ from run to run. The mask and Alt
    // rows carry no id and are compared as written here.
    void canvasCallbacks_data() {
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("logged");
        QTest::newRow("annotation move") << "annotation" << "moveAnnotation";
        QTest::newRow("rotate") << "rotate" << "rotate3D";
        QTest::newRow("set ranges") << "ranges" << "setAxisRanges";
        QTest::newRow("mask") << "mask" << "toggleMask 2";
        QTest::newRow("anchor") << "anchor" << "addAnchor 2.5";
        QTest::newRow("anchor with Alt") << "anchor alt" << "removeAnchor 2.5 0.1";
    }
    void canvasCallbacks() {
        QFETCH(QString, callback);
        QFETCH(QString, logged);
        state->setSelection(sidebar::Graph{graph2D.id});
        const GraphCanvasView& view = detail->graphCanvas()->view();
        const QString id = idText(graph2D.id);
        Annotation note;
        note.id = Uuid::random();
        note.x = 7;
        QString expected;
        if (callback == "annotation") {
            view.onAnnotationMove(note);
            expected = QString("moveAnnotation %1 %2 7").arg(id, idText(note.id));
        } else if (callback == "rotate") {
            view.onRotate3D(-30, 20);
            expected = QString("rotate3D %1 -30 20").arg(id);
        } else if (callback == "ranges") {
            // The three ranges are logged in the order given, and a missing one is logged as none,
            // so an axis left alone stays distinct from one that is set.
            view.onSetRanges(ClosedRange{1, 2}, std::nullopt, ClosedRange{-1, 4});
            expected = QString("setAxisRanges %1 1..2 none -1..4").arg(id);
        } else if (callback == "mask") {
            // The log keeps only the number of points, here 2, so both have to arrive in a single
            // call.
            view.onMask({PointRef{sheetA.id, sheetA.columns[0].id, 0}, PointRef{sheetA.id, sheetA.columns[0].id, 1}});
            expected = logged;
        } else if (callback == "anchor") {
            // The second argument tells whether Alt is held. Without it the anchor is added at 2.5
            // for this graph and the 0.1 does not show in the log; with it the removal is logged
            // with 0.1 and no graph id.
            view.onAnchor(2.5, false, 0.1);
            expected = QString("addAnchor 2.5 %1").arg(id);
        } else {
            view.onAnchor(2.5, true, 0.1);
            expected = logged;
        }
        // Comparing the whole list also shows that selecting the graph logged nothing and that the
        // callback made exactly one call.
        QCOMPARE(log.calls, std::vector<QString>{expected});
    }

    void selectCallbackSetsTargetAndOpensInspectorOnDoubleClick_data() {
        QTest::addColumn<bool>("inspectorBefore");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<bool>("inspectorAfter");
        QTest::newRow("single, closed") << false << false << false;
        QTest::newRow("single, open") << true << false << true;
        QTest::newRow("double, closed") << false << true << true;
        QTest::newRow("double, open") << true << true << true;
    }
    void selectCallbackSetsTargetAndOpensInspectorOnDoubleClick() {
        QFETCH(bool, inspectorBefore);
        QFETCH(bool, doubleClick);
        QFETCH(bool, inspectorAfter);
        // Set before the signal is connected, so this change is not counted below.
        state->setShowInspector(inspectorBefore);
        state->setSelection(sidebar::Graph{graph2D.id});
        int inspectorWrites = 0;
        connect(state.get(), &AppState::showInspectorChanged, this, [&] { ++inspectorWrites; });
        detail->graphCanvas()->view().onSelect(target::XAxis{}, doubleClick);
        QVERIFY(std::holds_alternative<target::XAxis>(state->graphTarget()));
        QCOMPARE(state->showInspector(), inspectorAfter);
        // The signal may come only when the value changes: a double click with the inspector
        // already open counts 0, with it closed 1.
        QCOMPARE(inspectorWrites, inspectorBefore == inspectorAfter ? 0 : 1);
        // The lambda refers to the local counter while its context object, this test class, lives
        // on, so the connection is cut before the counter goes out of scope.
        state->disconnect(this);
    }

    void legendDragIsOneUndoStepThroughTheGraph() {
        state->setSelection(sidebar::Graph{graph2D.id});
        QCoreApplication::processEvents();
        // Cleared so that the later check shows that the drag itself marks the project as changed.
        state->setIsDirty(false);
        detail->graphCanvas()->view().onLegendDrag(0.2, 0.3);
        // A turn of the event loop between the two moves, as in a real drag. They must still join
        // into one undo step: a single undo goes back to the automatic position with no custom x,
        // not to 0.2.
        QCoreApplication::processEvents();
        detail->graphCanvas()->view().onLegendDrag(0.25, 0.35);
        QCoreApplication::processEvents();
        const Graph& moved = state->project().graphs[0];
        QCOMPARE(moved.legend.position, LegendPosition::custom);
        QCOMPARE(moved.legend.customX, std::optional<double>(0.25));
        QCOMPARE(moved.legend.customY, std::optional<double>(0.35));
        QVERIFY(state->isDirty());
        state->undo();
        // Read from the project again, since the reference taken before the undo may no longer
        // point at a live graph.
        QCOMPARE(state->project().graphs[0].legend.position, LegendPosition::automatic);
        QVERIFY(!state->project().graphs[0].legend.customX);
    }

    void rangeCallback() {
        // The range starts out on the other graph, so the new one has to replace both the limits
        // and the graph id. The canvas then gets it back as its overlay.
        state->setRangeSelection(RangeSelection{graph3D.id, 0, 1});
        state->setSelection(sidebar::Graph{graph2D.id});
        detail->graphCanvas()->view().onRange(ClosedRange{3, 4});
        QCOMPARE(state->rangeSelection(), std::optional<RangeSelection>(RangeSelection{graph2D.id, 3, 4}));
        QCOMPARE(detail->graphCanvas()->view().rangeOverlay, std::optional<ClosedRange>(ClosedRange{3, 4}));
        // A click with the range tool clears the range, whichever graph it belonged to.
        state->setRangeSelection(RangeSelection{graph3D.id, 0, 1});
        detail->graphCanvas()->view().onRange(std::nullopt);
        QVERIFY(!state->rangeSelection());
    }

    void layoutCellPicking_data() {
        QTest::addColumn<bool>("free");
        QTest::addColumn<int>("index");  // -1: none
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<QString>("opens");  // "" nothing, "2D", "3D"
        QTest::newRow("grid, single click") << false << 0 << false << "";
        QTest::newRow("grid, double click on a graph") << false << 2 << true << "3D";
        QTest::newRow("grid, double click on an empty cell") << false << 1 << true << "";
        QTest::newRow("grid, double click beyond the cells") << false << 7 << true << "";
        QTest::newRow("grid, click beside the cells") << false << -1 << true << "";
        QTest::newRow("free, single click") << true << 1 << false << "";
        QTest::newRow("free, double click on an item") << true << 1 << true << "2D";
        QTest::newRow("free, double click on the page") << true << -1 << true << "";
    }
    void layoutCellPicking() {
        QFETCH(bool, free);
        QFETCH(int, index);
        QFETCH(bool, doubleClick);
        QFETCH(QString, opens);
        const FigureLayout& layout = free ? freeform : grid;
        state->setSelection(sidebar::Layout{layout.id});
        // A starting value that none of the rows pick, so the checks can tell a written selection
        // from one left alone, including a click beside the cells, which clears it.
        state->setSelectedLayoutCell(5);
        const std::optional<std::int64_t> cell = index < 0 ? std::nullopt : std::optional<std::int64_t>(index);
        // A double click on a graph swaps the layout page for a graph page while this callback,
        // held by the layout canvas, is still running. The canvas therefore has to live until the
        // call returns.
        detail->layoutCanvas()->view().onSelectCell(cell, doubleClick);
        if (opens.isEmpty()) {
            // Any pick that opens nothing just stores the index, even 7 in a layout of three
            // cells, so code that reads the selected cell cannot take it to be within range.
            QCOMPARE(state->selectedLayoutCell(), cell);
            QCOMPARE(state->selection(), std::optional<SidebarItem>(sidebar::Layout{layout.id}));
            QCOMPARE(detail->page(), DetailView::Page::layout);
        } else {
            // The graph opened depends on the layout: cell 2 of the grid is the 3D graph, item 1
            // of the free page the 2D graph.
            const Uuid expected = opens == "2D" ? graph2D.id : graph3D.id;
            QCOMPARE(state->selection(), std::optional<SidebarItem>(sidebar::Graph{expected}));
            QCOMPARE(detail->page(), DetailView::Page::graph);
            QCOMPARE(detail->graphCanvas()->view().graph.id, expected);
            QCoreApplication::processEvents();
        }
    }

    void itemFrameUpdatesTheItemWithinThePage() {
        state->setSelection(sidebar::Layout{freeform.id});
        detail->layoutCanvas()->view().onItemFrame(1, QRectF(2, 3, 5, 4));
        const LayoutItem& item = (*state->project().figureLayouts()[1].items)[1];
        QCOMPARE(item.x, 2.0);
        QCOMPARE(item.y, 3.0);
        QCOMPARE(item.width, 5.0);
        QCOMPARE(item.height, 4.0);
        // The action keeps at least half a centimetre on the page.
        detail->layoutCanvas()->view().onItemFrame(0, QRectF(40, -20, 5, 4));
        const LayoutItem& kept = (*state->project().figureLayouts()[1].items)[0];
        QCOMPARE(kept.x, 17.8 - 0.5);
        QCOMPARE(kept.y, 0.5 - 4);
        QCOMPARE(detail->layoutCanvas()->view().layout.items->at(0).x, 17.8 - 0.5);
    }

    // The detail area's canvases draw their pages on a worker and wait for it in a paint only
    // briefly. A layout page drawn there (here never waited for, so that each step below finds
    // its drawing running): the empty page shows first, then, while an edit draws, the picture
    // before, whose cells a click still picks and whose items a drag still moves; every edit made
    // meanwhile reaches the document, and the picture that lands is that of the last. Leaving the
    // page, and closing the detail area, or ending the program, while a drawing runs leaves the
    // worker nothing of the canvas to reach.
    void layoutPageDrawsOnAWorker() {
        // The canvas measures its page in points, 72 to the inch, and items are placed in
        // centimetres; one centimetre is about 28.35 points.
        const double cm = 72 / 2.54;
        // The many rows keep a drawing busy long enough for the isDrawing checks that follow
        // directly on a repaint; with a small graph it could be over before them.
        auto [sheet, large] = largeGraph(100'000);
        FigureLayout page(Uuid::random(), "Figure3", 1, 2, {large.id, std::nullopt}, 17.8, 13, 8,
                          PanelLabelStyle::parenLower, 0.2);
        FigureLayout free(Uuid::random(), "Figure4", 1, 1, {std::nullopt}, 17.8, 13, 8, PanelLabelStyle::none, 0.2);
        free.freeform = true;
        free.items = std::vector<LayoutItem>{{Uuid::random(), large.id, 1, 1, 6, 4},
                                             {Uuid::random(), graph2D.id, 8, 1, 6, 4}};
        // Nine panels of the same large graph make the longest drawing here, so that it is still
        // running when the detail area is closed.
        const FigureLayout nine(Uuid::random(), "Figure5", 3, 3, std::vector<std::optional<Uuid>>(9, large.id), 17.8,
                                13, 8, PanelLabelStyle::parenLower, 0.2);
        state->setProject([&] {
            Project p;
            p.worksheets = {sheetA, sheet};
            p.graphs = {graph2D, large};
            p.setFigureLayouts({page, free, nine});
            return p;
        }());
        QCoreApplication::processEvents();
        // Returns a copy of the layout as the project holds it now, or a default layout for an
        // unknown id, so the result stays valid through later edits.
        const auto stored = [&](const Uuid& id) {
            for (const FigureLayout& l : state->project().figureLayouts())
                if (l.id == id) return l;
            return FigureLayout();
        };
        // Each edit reads the stored layout, changes it and writes the whole of it back. Starting
        // from the stored value is what lets a second edit keep the first: font size 12 is still
        // there after the label style changes.
        const auto edit = [&](const Uuid& id, const std::function<void(FigureLayout&)>& change) {
            const EditingBinding<FigureLayout> binding = state->layoutBinding(id);
            FigureLayout l = binding.get();
            change(l);
            binding.set(l);
        };

        state->setSelection(sidebar::Graph{large.id});
        QVERIFY(detail->graphCanvas()->workerDrawing() == PageDrawing::paintWait);
        state->setSelection(sidebar::Layout{page.id});
        LayoutCanvas* canvas = detail->layoutCanvas();
        QVERIFY(canvas);
        QVERIFY(canvas->workerDrawing() == PageDrawing::paintWait);
        // With no wait the paint returns at once and leaves the drawing to the worker, which makes
        // the states in between visible to the test.
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        // Unlike update, repaint paints before it returns, so the drawing has been started by the
        // next line.
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage().isNull());
        QVERIFY(canvas->cells().empty());
        // The retry keeps the event loop turning, which lets the canvas take over the finished
        // picture.
        QTRY_VERIFY(!canvas->isDrawing());
        QVERIFY(showsAsInPlace(*canvas));

        // Two edits while the first draws: the picture before stays, and a click on its empty
        // cell selects that cell.
        const QImage before = canvas->pageImage();
        const std::vector<Rect> cells = canvas->cells();
        edit(page.id, [](FigureLayout& l) { l.fontSize = 12; });
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        QVERIFY(canvas->pageImage() == before);
        // Cells and picture have to change together. If the cells of the new layout came early, a
        // click would be matched against places that the picture does not show.
        QVERIFY(canvas->cells() == cells);
        // The middle of cell 1, which is empty, taken from the cells of the picture still on show.
        canvastest::click(canvas, viewPoint(*canvas, cells[1].midX(), cells[1].midY()));
        QCOMPARE(state->selectedLayoutCell(), std::optional<std::int64_t>(1));
        edit(page.id, [](FigureLayout& l) {
            l.labelStyle = PanelLabelStyle::none;
            // The wider spacing shifts the cells, which is what the later check for changed cells
            // relies on; a new font size alone might leave them in place.
            l.spacingCM = 1;
        });
        canvas->repaint();
        QVERIFY(canvas->pageImage() == before);
        // The document holds both edits while the old picture is still up, so storing an edit does
        // not wait for its drawing.
        QCOMPARE(stored(page.id).fontSize, 12.0);
        QCOMPARE(stored(page.id).labelStyle, PanelLabelStyle::none);
        QTRY_VERIFY(!canvas->isDrawing());
        // The view must hold the last edit, and the picture must match that view, so a late result
        // of the first edit cannot pass as the final one.
        QVERIFY(canvas->view().layout == stored(page.id));
        QVERIFY(showsAsInPlace(*canvas));
        QVERIFY(canvas->cells() != cells);
        QCOMPARE(state->selectedLayoutCell(), std::optional<std::int64_t>(1));

        // A free page: while an edit draws, an item is dragged where the picture shows it, and
        // the drag and the edit both land.
        state->setSelection(sidebar::Layout{free.id});
        // The kind stays the same, so this is the same canvas, and the zero wait set above still
        // applies.
        QCOMPARE(detail->layoutCanvas(), canvas);
        canvas->repaint();
        QTRY_VERIFY(!canvas->isDrawing());
        QVERIFY(showsAsInPlace(*canvas));
        edit(free.id, [](FigureLayout& l) { l.fontSize = 10; });
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        // From the middle of item 1, which spans 8 to 14 by 1 to 5, one centimetre right and one
        // down: x goes from 8 to 9 and y from 1 to 2. The small tolerance below allows for
        // rounding on the way through view coordinates.
        canvastest::drag(canvas, viewPoint(*canvas, 11 * cm, 3 * cm), viewPoint(*canvas, 12 * cm, 4 * cm));
        const LayoutItem moved = stored(free.id).items->at(1);
        QCOMPARE(moved.id, free.items->at(1).id);
        QVERIFY(std::abs(moved.x - 9) < 1e-9 && std::abs(moved.y - 2) < 1e-9);
        // The drag starts on the older picture but must write onto the stored layout, or it would
        // undo the font size edit made just before it.
        QCOMPARE(stored(free.id).fontSize, 10.0);
        QTRY_VERIFY(!canvas->isDrawing());
        QVERIFY(canvas->view().layout == stored(free.id));
        QVERIFY(showsAsInPlace(*canvas));

        // Another page while a drawing runs: the layout canvas goes with it.
        edit(free.id, [](FigureLayout& l) { l.fontSize = 9; });
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        const QPointer<LayoutCanvas> gone = canvas;
        state->setSelection(sidebar::Graph{graph2D.id});
        QTRY_VERIFY(!gone);
        // Gives the drawing left behind time to go on after its canvas is destroyed, so that any
        // reach back into the canvas would happen within this test.
        QTest::qWait(300);

        // The detail area closed while a page of nine such panels draws. Declared last, this test
        // ends the program while that drawing stops: the program waits for it as it ends.
        state->setSelection(sidebar::Layout{nine.id});
        canvas = detail->layoutCanvas();
        // This is a new canvas, made after the graph page, so it starts with the normal wait and
        // has to be set to zero again.
        canvas->setWorkerDrawing(std::chrono::milliseconds(0));
        canvas->repaint();
        QVERIFY(canvas->isDrawing());
        host.reset();
        detail.reset();
        QCoreApplication::processEvents();
        // The state outlives the detail area, and the edit made just before the page was left is
        // still in the document.
        QCOMPARE(stored(free.id).fontSize, 9.0);
    }
};

LUMETRAX_TEST_MAIN(DetailViewTest)

}  // namespace detail_view_test

#include "DetailViewTest.moc"

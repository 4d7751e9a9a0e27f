// The graph tools from the user's side: real mouse events on the graph canvas and clicks on the
// graph tool bar and the Graph menu of a main window with the standard services reach the state's
// actions: a mask click masks the cell and the tool bar counts it, Unmask All clears it, a zoom
// drag fixes the axis ranges under the graph's zoom key, the tool bar's and the menu's rescale
// switch automatic scaling back on, and anchor clicks add and remove anchors.
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "app/canvas/CanvasFixtures.hpp"
#include "app/canvas/GraphCanvas.hpp"
#include "app/menus/MenuFixture.hpp"
#include "app/shell/DetailView.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/ElidedLabel.hpp"
#include "app/shell/GraphToolBar.hpp"
#include "app/shell/MainWindow.hpp"
#include "support/PaneHost.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"
#include "support/SharedMetaTypes.hpp"

namespace graph_tool_wiring_test {

using namespace lumetrax;
using namespace lumetrax::testing;


// A test sends real events to the widgets and then reads the state: a click on the canvas changes
// the project or the anchors, and the tool bar shows the result. menus owns the AppState, detail
// works on it and host holds detail; init() builds them in that order and cleanup() takes them
// down in reverse. Plot positions start as page coordinates and pass through viewOf() before they
// reach the mouse helpers.
class GraphToolWiringTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<MenuFixture> menus;
    std::unique_ptr<DetailView> detail;
    std::unique_ptr<PaneHost> host;
    // The document as it was handed to the state, used later for the graph's id. Live values come
    // from graph() and masks(), since edits in the state do not reach this copy.
    canvastest::Document doc;

    AppState& state() { return *menus->state; }
    GraphCanvas* canvas() const { return detail->graphCanvas(); }
    GraphToolBar* toolBar() const { return detail->graphToolBar(); }
    template <typename T>
    T* barChild(const char* name) const {
        T* found = toolBar()->findChild<T*>(name);
        if (!found) qFatal("no tool bar child %s", name);
        return found;
    }
    // Scales a page point and adds the page origin to get canvas coordinates. With origin (10, 20)
    // and scale 2, page point (5, 5) lands at (20, 30).
    QPointF viewOf(Point page) const {
        return {canvas()->pageOrigin().x + page.x * canvas()->scale(),
                canvas()->pageOrigin().y + page.y * canvas()->scale()};
    }
    const Graph& graph() { return state().project().graphs[0]; }
    // A column without masks holds no list at all, and the tests rely on it: once the last mask is
    // gone they expect !masks(), not an empty vector.
    const std::optional<std::vector<std::int64_t>>& masks() {
        return state().project().worksheets[0].columns[1].masked;
    }
    // Call this before any mouse work on the canvas. Processing events lets the canvas view take
    // over the state's tool, and ensureRendered() comes last so that the points and the hit map
    // the tests read next belong to the current drawing.
    void useTool(GraphTool tool) {
        state().setGraphTool(tool);
        QCoreApplication::processEvents();
        QVERIFY(canvas());
        QCOMPARE(canvas()->view().tool, tool);
        canvas()->ensureRendered();
    }

private slots:
    void initTestCase() { fixture.setUpProgram("GraphToolWiringTest"); }

    void init() {
        fixture.setUpTest();
        // Starts before the menus and widgets are built, so notices raised while they are set up
        // count as well; cleanup() fails the test if there are any.
        PlatformNotices::start();
        menus = std::make_unique<MenuFixture>();
        state().setLanguage(AppLanguage::en);
        doc = canvastest::document(canvastest::AxisKind::linear);
        state().setProject(doc.project);
        state().setSelection(sidebar::Graph{doc.graph.id});
        QCoreApplication::processEvents();
        // Clears the flag after the project, the selection and their events, so that isDirty()
        // later tells about the test's own actions.
        state().setIsDirty(false);
        detail = std::make_unique<DetailView>(state(), ShellServices::standard());
        host = std::make_unique<PaneHost>(*detail, QSize(800, 600));
        QVERIFY(QTest::qWaitForWindowExposed(detail.get()));
        QVERIFY(canvas() && toolBar());
    }
    void cleanup() {
        // detail works on the state that menus owns, so it has to go first. The notices are
        // collected last, which includes messages from the teardown itself.
        host.reset();
        detail.reset();
        menus.reset();
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    void maskClickAndUnmaskAll() {
        useTool(GraphTool::mask);
        const auto points = canvas()->screenPoints(true);
        QCOMPARE(points.size(), std::size_t(10));
        const ScreenPoint target = points[3];
        canvastest::click(canvas(), viewOf(target.position));
        QCoreApplication::processEvents();  // the click's turn ends: its own undo step
        QCOMPARE(masks(), std::optional(std::vector<std::int64_t>{target.ref.row}));
        QVERIFY(state().isDirty());
        QCOMPARE(barChild<QLabel>("maskCount")->text(), QString("1 masked points"));
        auto* unmask = barChild<QPushButton>("unmaskAll");
        QVERIFY(unmask->isEnabled());
        QTest::mouseClick(unmask, Qt::LeftButton);
        QVERIFY(!masks());
        QCOMPARE(barChild<QLabel>("maskCount")->text(), QString("0 masked points"));
        QVERIFY(!barChild<QPushButton>("unmaskAll")->isEnabled());
        // Ends the turn of the Unmask All click, so the undo below takes back that click alone and
        // the single mask returns.
        QCoreApplication::processEvents();
        state().undo();
        QCOMPARE(masks(), std::optional(std::vector<std::int64_t>{target.ref.row}));
    }

    void maskRectangleTwiceUnmasks() {
        useTool(GraphTool::mask);
        const Rect& plot = canvas()->hitMap().plotArea;
        // The rectangle reaches 5 page units past the plot on each side, so points lying on its
        // edge are caught too.
        const QPointF from = viewOf({plot.minX() - 5, plot.minY() - 5});
        const QPointF to = viewOf({plot.maxX() + 5, plot.maxY() + 5});
        canvastest::drag(canvas(), from, to);
        QCOMPARE(masks()->size(), std::size_t(10));
        QCOMPARE(barChild<QLabel>("maskCount")->text(), QString("10 masked points"));
        canvas()->ensureRendered();
        // The same drag over points that are already masked turns into unmasking, so the second
        // pass leaves no list.
        canvastest::drag(canvas(), from, to);
        QVERIFY(!masks());
    }

    void zoomDragThenRescaleFromBarAndMenu() {
        useTool(GraphTool::zoom);
        const Rect& plot = canvas()->hitMap().plotArea;
        canvastest::drag(canvas(), viewOf({plot.minX() + plot.width * 0.2, plot.minY() + plot.height * 0.2}),
                         viewOf({plot.minX() + plot.width * 0.6, plot.minY() + plot.height * 0.7}));
        QVERIFY(!graph().xAxis.autoScale);
        QVERIFY(!graph().yAxis.autoScale);
        // The plot runs from 0 to 10 on both axes. Across, 0.2 and 0.6 give 2 and 6. Page y grows
        // downward, so 0.2 from the top is 10 * (1 - 0.2) = 8 and 0.7 is 10 * (1 - 0.7) = 3. The
        // tolerance of 0.1 leaves room for rounding of mouse positions.
        QVERIFY(std::abs(graph().xAxis.min - 2) < 0.1 && std::abs(graph().xAxis.max - 6) < 0.1);
        QVERIFY(std::abs(graph().yAxis.min - 3) < 0.1 && std::abs(graph().yAxis.max - 8) < 0.1);
        QCOMPARE(state().history().lastCoalesceKey(), std::optional<std::string>("zoom-" + doc.graph.id.string()));
        QVERIFY(state().isDirty());

        const double zoomedMin = graph().xAxis.min;
        QTest::mouseClick(barChild<QToolButton>("rescale"), Qt::LeftButton);
        QVERIFY(graph().xAxis.autoScale && graph().yAxis.autoScale && graph().y2Axis.autoScale);
        QCOMPARE(graph().xAxis.min, zoomedMin);  // the stored limits stay
        QVERIFY(!graph().view3D);

        QCoreApplication::processEvents();
        state().setGraphTool(GraphTool::zoom);
        // The bar's button has just turned automatic scaling on, so one axis is switched off by
        // hand; otherwise the menu item could do nothing and the check would still pass.
        state().updateProject([](Project& p) { p.graphs[0].yAxis.autoScale = false; });
        QAction* rescale = findItem(menus->bar(), {"Graph", "Rescale to Show All"});
        QVERIFY(rescale);
        QVERIFY(rescale->isEnabled());
        rescale->trigger();
        QVERIFY(graph().yAxis.autoScale);
    }

    void anchorClicks() {
        useTool(GraphTool::anchor);
        const Rect& plot = canvas()->hitMap().plotArea;
        const QPointF at = viewOf({plot.midX(), plot.midY()});
        canvastest::click(canvas(), at);
        QCOMPARE(state().baselineAnchors().size(), std::size_t(1));
        QVERIFY(std::abs(state().baselineAnchors()[0] - 5) < 0.1);
        QCOMPARE(state().anchorGraphID(), std::optional<Uuid>(doc.graph.id));
        QCOMPARE(barChild<QLabel>("anchorCount")->text(), QString("1 anchor points"));
        canvastest::click(canvas(), at + QPointF(40, 0));
        QCOMPARE(state().baselineAnchors().size(), std::size_t(2));
        // Alt-click near the first removes it.
        canvastest::click(canvas(), at + QPointF(2, 0), Qt::AltModifier);
        QCOMPARE(state().baselineAnchors().size(), std::size_t(1));
        // Anchors are stored as x values, and the first was within 0.1 of 5, the middle of the
        // axis. A value above 5.2 can therefore only be the second one, 40 pixels to the right:
        // Alt-click removed the near one.
        QVERIFY(state().baselineAnchors()[0] > 5.2);
        QVERIFY(!state().isDirty());
    }

    // Choosing a tool, picking a range or switching the language moves nothing else in a main
    // window at its default and at its narrowest width: not the window, not the panes beside the
    // detail area, not the bar, its tool buttons or the canvas below it. The instruction stays
    // inside the bar, cut short where it is too long.
    void choosingAToolMovesNothingElse_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("width");
        for (const auto& [name, language] : {std::pair{"English", AppLanguage::en}, std::pair{"Chinese", AppLanguage::zh},
                                             std::pair{"Japanese", AppLanguage::ja}}) {
            QTest::addRow("%s, default width", name) << AppLanguage(language) << MainWindow::defaultWidth;
            QTest::addRow("%s, narrowest width", name) << AppLanguage(language) << MainWindow::minimumWidth;
        }
    }
    void choosingAToolMovesNothingElse() {
        QFETCH(AppLanguage, language);
        QFETCH(int, width);
        // The main window brings its own detail area, so the one from init() is removed first and
        // no second canvas and bar follow the same state.
        detail.reset();
        state().setLanguage(language);
        state().setGraphTool(GraphTool::pointer);
        MainWindow window(state(), ShellServices::standard(), {}, {});
        window.resize(width, MainWindow::defaultHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* bar = window.findChild<GraphToolBar*>();
        QVERIFY(bar);
        QVERIFY(window.findChild<GraphCanvas*>());
        QCoreApplication::processEvents();

        // Positions are taken relative to the window, so a shift of a parent widget shows up too.
        // As text, both lists can be printed when they differ.
        const auto placeOf = [&window](const QWidget* w) {
            const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
            return QString("%1 %2,%3 %4x%5").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        const auto places = [&] {
            QStringList out{QString("window %1x%2").arg(window.width()).arg(window.height())};
            for (const QWidget* w : {static_cast<QWidget*>(bar), window.content()->inspector(),
                                     static_cast<QWidget*>(window.findChild<GraphCanvas*>())})
                out << placeOf(w);
            for (const QToolButton* button : bar->findChildren<QToolButton*>())
                if (button->objectName().startsWith("tool.") || button->objectName() == "rescale")
                    out << placeOf(button);
            return out;
        };
        const QStringList before = places();
        // Had the contents forced the window wider than asked, the comparisons below would still
        // agree with each other, but at the wrong width.
        QCOMPARE(window.width(), width);

        struct Step {
            const char* name;
            GraphTool tool;
            bool picked;
        };
        const Step steps[] = {{"zoom", GraphTool::zoom, false},        {"pan", GraphTool::pan, false},
                              {"reader", GraphTool::reader, false},    {"range", GraphTool::range, false},
                              {"range picked", GraphTool::range, true}, {"mask", GraphTool::mask, false},
                              {"anchor", GraphTool::anchor, false},    {"pointer", GraphTool::pointer, false}};
        for (const Step& step : steps) {
            // "range picked" puts a long read-out into the bar; the other steps clear the range so
            // that it does not carry over.
            state().setGraphTool(step.tool);
            state().setRangeSelection(step.picked ? std::optional(RangeSelection{doc.graph.id, 0.5, 1234567.8})
                                                  : std::nullopt);
            QCoreApplication::processEvents();
            // Events posted while the first call runs may wait for a later round, so the second
            // call lets follow-up layout work happen before the places are measured.
            QCoreApplication::processEvents();
            QVERIFY2(places() == before,
                     qPrintable(QString("%1:\n%2\nwas\n%3").arg(step.name, places().join('\n'), before.join('\n'))));
            auto* instruction = bar->findChild<ElidedLabel*>("instruction");
            if (instruction->isVisible()) {
                const QRect shown(instruction->mapTo(bar, QPoint(0, 0)), instruction->size());
                QVERIFY2(bar->rect().contains(shown), step.name);
                QVERIFY(!instruction->text().isEmpty());
            }
            // One picture per data row, taken at the zoom step. The row's tag is part of the file
            // name, so the languages and widths do not overwrite one another.
            if (step.tool == GraphTool::zoom)
                QVERIFY(window.grab().save(
                    lumetrax::testing::reviewPath(QString("graph-tool-bar-%1.png").arg(QTest::currentDataTag()))));
        }
    }

    // The detail area after two mask clicks and a new text annotation, kept in the test's
    // review folder: the masked points drawn as masked, the count in the tool bar, the label
    // in the middle of the data.
    void reviewImage() {
        useTool(GraphTool::mask);
        const auto points = canvas()->screenPoints(true);
        canvastest::click(canvas(), viewOf(points[2].position));
        canvas()->ensureRendered();
        // The positions were read before the first click. The second click still relies on them,
        // so masking one point must not move the others; the count of 2 below confirms the hit.
        canvastest::click(canvas(), viewOf(points[6].position));
        state().addAnnotation(AnnotationKind::text);
        QCoreApplication::processEvents();
        QCOMPARE(barChild<QLabel>("maskCount")->text(), QString("2 masked points"));
        const QImage image = detail->grab().toImage();
        QVERIFY(image.save(lumetrax::testing::reviewPath("graph-tools-review.png")));
    }
};

LUMETRAX_TEST_MAIN(GraphToolWiringTest)

}  // namespace graph_tool_wiring_test

#include "GraphToolWiringTest.moc"

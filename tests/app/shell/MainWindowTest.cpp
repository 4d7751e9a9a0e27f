// The main window through its real widgets: title, tool bar and its menus, the inspector column,
// the selection upkeep, the message alert, dropped files, and projects of extreme values opened,
// shown and exported within a time and a memory bound.
#include <QDropEvent>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/MainToolBar.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/shell/MessageAlert.hpp"
#include "app/shell/RequestPresenter.hpp"
#include "app/shell/ShellTestSupport.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "core/model/ProjectFile.hpp"
#include "support/ExtremeProjects.hpp"
#include "support/PeakMemory.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"

namespace main_window_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Ends the process when a stretch of work outlives its deadline: a drawing that never finishes
// fails the run at once, naming the case, instead of holding the test program until the test
// driver's own timeout.
class Watchdog {
public:
    // The thread starts in the body, after the mutex, condition variable and flag have been
    // constructed. They are declared before thread_ too, so the new thread never touches an
    // unconstructed member.
    Watchdog(std::string what, std::chrono::seconds limit) : what_(std::move(what)) {
        thread_ = std::thread([this, limit] {
            std::unique_lock lock(mutex_);
            // The predicate guards against a lost wake-up. If the work ends before this thread
            // reaches the wait, finished_ is already true and the wait returns at once. A false
            // result means the limit passed with the flag still unset.
            if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
                std::fprintf(stderr, "FAIL: \"%s\" still running after %lld s\n", what_.c_str(),
                             static_cast<long long>(limit.count()));
                std::fflush(stderr);
                // _Exit runs no destructors or exit handlers. The main thread may be stuck deep
                // inside the drawing, so an orderly shutdown could hang as well. The mutex is
                // still held here, so a destructor arriving after the deadline blocks until the
                // process ends.
                std::_Exit(1);
            }
        });
    }
    ~Watchdog() {
        {
            // The flag is set under the mutex the waiting thread uses for its predicate, so the
            // change cannot slip between its check and its sleep. The inner scope releases the
            // lock before the notify, letting the woken thread take it straight away.
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_one();
        // Joining is required: destroying a std::thread that is still joinable calls
        // std::terminate. It also keeps the members alive until the thread has finished with them.
        thread_.join();
    }

private:
    std::string what_;
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

}  // namespace

// QtTest runs the private slots. initTestCase runs once, while init and cleanup surround each test
// and each data row, so a row starts with a new state and window and empty logs. A slot ending in
// _data fills the table for the test of the same name, which reads its row with QFETCH. Since the
// class has Q_OBJECT and lives in a .cpp file, the .moc include at the end is needed.
class MainWindowTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Declared before the window, which is built on a reference to it. Members are destroyed in
    // reverse order, so the state outlives the window even if cleanup did not run.
    std::unique_ptr<AppState> state;
    ActionLog log;
    // Identifiers the main window passes to its open-window callback, in call order. No second
    // window is opened by the callback itself.
    QStringList opened;
    std::unique_ptr<MainWindow> window;

    MainToolBar* toolBar() const { return window->content()->toolBar(); }

    // Clicks the button the tool bar made for the action instead of triggering the action, so a
    // hidden or disabled button shows up as a missing effect. A failed check leaves only this
    // helper; the calling test carries on.
    void clickAction(QAction* action) {
        QWidget* button = toolBar()->widgetForAction(action);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase() { fixture.setUpProgram("MainWindowTest"); }

    void init() {
        fixture.setUpTest();
        PlatformNotices::start();
        // Cleared in place before recordingServices receives it, so the calls a test compares are
        // those of its own window.
        log = {};
        opened.clear();
        state = std::make_unique<AppState>();
        ShellServices services = recordingServices(log);
        registerTestDialogs(services);
        window = std::make_unique<MainWindow>(*state, services, [this](const QString& id) { opened << id; });
        window->show();
        // The tests check visibility and send mouse events to real widgets, so the window has to
        // be on screen before the first one.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup() {
        // The window goes first because it works on the state by reference. Notices are taken
        // after both are gone, so those raised during teardown fail the test as well.
        window.reset();
        state.reset();
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    void titleAndSize() {
        QCOMPARE(window->size(), QSize(1280, 800));
        QCOMPARE(window->minimumSize(), QSize(900, 560));
        QCOMPARE(window->objectName(), QString("main"));
        // The menu bar: File and Edit, the program's eight menus, Window and Help.
        QCOMPARE(window->menuBar()->actions().size(), 12);
    }

    // The title is the file's base name without folder or suffix, so "/data/Run 3.lumetrax" gives
    // "Run 3". Without a file it is "Untitled". The dirty flag appends " — Edited" in both cases.
    void titleFollowsFileAndDirtyFlag_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("title");
        QTest::newRow("never saved, clean") << QString() << false << "Untitled";
        QTest::newRow("never saved, edited") << QString() << true << "Untitled — Edited";
        QTest::newRow("saved, clean") << "/data/Run 3.lumetrax" << false << "Run 3";
        QTest::newRow("saved, edited") << "/data/Run 3.lumetrax" << true << "Run 3 — Edited";
    }
    void titleFollowsFileAndDirtyFlag() {
        QFETCH(QString, file);
        QFETCH(bool, dirty);
        QFETCH(QString, title);
        // An empty name leaves the URL unset, which is the never-saved case. The paths are only
        // set on the state, so the files need not exist.
        if (!file.isEmpty()) state->setFileURL(QUrl::fromLocalFile(file));
        state->setIsDirty(dirty);
        QCOMPARE(window->windowTitle(), title);
    }

    void titleFollowsLanguage() {
        state->setIsDirty(true);
        state->setLanguage(AppLanguage::zh);
        // The expected text is built from the same translation table, so this checks that the
        // title is rebuilt on a language change, not how the translation is worded. Switching back
        // then compares against plain English text.
        QCOMPARE(window->windowTitle(), L10n::text("Untitled", Lang::chinese) + " — " + L10n::text("Edited", Lang::chinese));
        state->setLanguage(AppLanguage::en);
        QCOMPARE(window->windowTitle(), QString("Untitled — Edited"));
    }

    void toolBarItemsInOrder() {
        QStringList texts;
        for (QAction* action : toolBar()->actions()) {
            QWidget* w = toolBar()->widgetForAction(action);
            // A separator's widget is not a QToolButton, so this cast also proves that the bar
            // holds nothing but buttons.
            auto* button = qobject_cast<QToolButton*>(w);
            QVERIFY(button);
            texts << button->text();
            QCOMPARE(button->toolTip(), button->text());
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(texts, QStringList({"Import Data…", "Plot", "Analysis", "Export Graph…", "Script Window", "Inspector"}));
        // The two menus drop down from their buttons at once.
        QCOMPARE(toolBar()->plotButton()->popupMode(), QToolButton::InstantPopup);
        // The button shows its menu's own action, so its text and icon come from there and follow
        // any change to it.
        QCOMPARE(toolBar()->plotButton()->defaultAction(), toolBar()->plotMenu()->menuAction());
        QCOMPARE(toolBar()->analysisButton()->defaultAction(), toolBar()->analysisMenu()->menuAction());
    }

    // The expected call ends in 0 for every entry but Double-Y, which asks for a plain line plot
    // with 1. Histogram is absent because it makes no plot request and has its own test.
    void plotMenuEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("call");
        QTest::newRow("Line") << "Line" << "requestPlot line 0";
        QTest::newRow("Scatter") << "Scatter" << "requestPlot scatter 0";
        QTest::newRow("Line + Symbol") << "Line + Symbol" << "requestPlot lineSymbol 0";
        QTest::newRow("Column") << "Column" << "requestPlot column 0";
        QTest::newRow("Stacked Column") << "Stacked Column" << "requestPlot stackedColumn 0";
        QTest::newRow("Area") << "Area" << "requestPlot area 0";
        QTest::newRow("Stick") << "Stick (drop lines)" << "requestPlot stick 0";
        QTest::newRow("Step") << "Energy Levels (step)" << "requestPlot step 0";
        QTest::newRow("Heatmap") << "Heatmap / Contour" << "requestPlot heatmap 0";
        QTest::newRow("Box") << "Box Plot" << "requestPlot box 0";
        QTest::newRow("Pie") << "Pie / Doughnut" << "requestPlot pie 0";
        QTest::newRow("Polar") << "Polar" << "requestPlot polar 0";
        QTest::newRow("Ternary") << "Ternary" << "requestPlot ternary 0";
        QTest::newRow("3D Surface") << "3D Surface" << "requestPlot surface3D 0";
        QTest::newRow("3D Waterfall") << "3D Waterfall" << "requestPlot waterfall3D 0";
        QTest::newRow("3D Scatter") << "3D Scatter" << "requestPlot scatter3D 0";
        QTest::newRow("Double-Y") << "Double-Y Axis" << "requestPlot line 1";
    }
    void plotMenuEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, call);
        QAction* action = entryNamed(toolBar()->plotMenu(), entry);
        QVERIFY(action);
        clickMenuEntry(toolBar()->plotMenu(), action, toolBar()->plotButton());
        // Compares the whole log, so an entry that fires twice or makes a further request fails
        // along with one that asks for the wrong kind.
        QCOMPARE(log.calls, std::vector<QString>{call});
    }

    void plotMenuLayout() {
        QStringList entries;
        for (QAction* action : toolBar()->plotMenu()->actions())
            entries << (action->isSeparator() ? QString("—") : action->text());
        // Twenty entries: thirteen plots at 0 to 12, Histogram at 13, a separator at 14, the three
        // 3D plots at 15 to 17, a separator at 18 and Double-Y at 19. The size is checked first
        // because a failed check ends the test, so the indexing below stays in range.
        QCOMPARE(entries.size(), 20);
        QCOMPARE(entries.indexOf("Histogram…"), 13);
        QCOMPARE(entries[14], QString("—"));
        QCOMPARE(entries[18], QString("—"));
        QCOMPARE(entries.last(), QString("Double-Y Axis"));
    }

    void histogramOpensWithoutPlotRequest() {
        clickMenuEntry(toolBar()->plotMenu(), entryNamed(toolBar()->plotMenu(), "Histogram…"),
                       toolBar()->plotButton());
        // An empty log shows that the histogram bypasses the plot request. It raises a flag in the
        // state instead, and the presenter answers with the histogram sheet.
        QVERIFY(log.calls.empty());
        QVERIFY(state->showHistogram());
        QCOMPARE(window->content()->presenter()->currentKind(), std::optional<SheetKind>(SheetKind::histogram));
    }

    void analysisMenuEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Smoothing") << "Smoothing…" << "smooth";
        QTest::newRow("Normalize") << "Normalize…" << "normalize";
        QTest::newRow("Derivative") << "Derivative" << "derivative";
        QTest::newRow("Integrate") << "Integrate" << "integrate";
        QTest::newRow("Baseline") << "Baseline Correction…" << "baseline";
        QTest::newRow("Find Peaks") << "Find Peaks…" << "findPeaks";
        QTest::newRow("Curve Fitting") << "Curve Fitting…" << "fit";
        QTest::newRow("Multi-Peak") << "Multi-Peak Fit…" << "multiPeakFit";
        QTest::newRow("Nonlinear") << "Nonlinear Curve Fit…" << "showNonlinearFit";
        QTest::newRow("Batch") << "Batch Processing…" << "showBatch";
    }
    void analysisMenuEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QAction* action = entryNamed(toolBar()->analysisMenu(), entry);
        QVERIFY(action);
        clickMenuEntry(toolBar()->analysisMenu(), action,
                       toolBar()->analysisButton());
        QString seen;
        // Passing the length as well means the enum's text need not end in a zero byte.
        if (const auto& op = state->analysisRequest()) seen = QString::fromUtf8(enumString(*op).data(), enumString(*op).size());
        // The outcomes are joined into one string, so an entry that sets two of them fails. A
        // request for "fit" that also raised the batch flag would read "fitshowBatch" and match no
        // row.
        if (state->showNonlinearFit()) seen += "showNonlinearFit";
        if (state->showBatch()) seen += "showBatch";
        QCOMPARE(seen, expected);
        QVERIFY(window->content()->presenter()->currentDialog());
    }

    void importAsksForFiles() {
        // Installed before the click, so the import question goes to the script and the test can
        // count it without anyone answering a file dialog.
        ScriptedPrompter& prompter = scriptPrompter(*state);
        clickAction(toolBar()->importAction());
        QCOMPARE(prompter.log.importMessages.size(), std::size_t(1));
    }

    void exportEnabledExactlyWithAPage_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("nothing") << "nothing" << false;
        QTest::newRow("graph selected") << "graph" << true;
        QTest::newRow("layout selected, no graph") << "layout" << true;
        QTest::newRow("worksheet selected, graph selected before") << "last graph" << true;
        QTest::newRow("removed graph selected") << "stale graph" << false;
        QTest::newRow("removed layout selected") << "stale layout" << false;
    }
    void exportEnabledExactlyWithAPage() {
        QFETCH(QString, situation);
        QFETCH(bool, enabled);
        // A new project starts with no page to export. Checking this first shows that an enabled
        // button later comes from the row's own steps.
        QVERIFY(!toolBar()->exportAction()->isEnabled());
        if (situation == "graph" || situation == "last graph") {
            Graph graph = Graph::placeholder();
            graph.id = Uuid::random();
            state->updateProject([&](Project& p) { p.graphs.push_back(graph); });
            state->setSelection(sidebar::Graph{graph.id});
            // Moving on to a worksheet keeps the graph selected before as the export page. The
            // index relies on a new project holding at least one worksheet.
            if (situation == "last graph") state->setSelection(sidebar::Worksheet{state->project().worksheets[0].id});
        } else if (situation == "layout") {
            FigureLayout layout;
            layout.id = Uuid::random();
            state->updateProject([&](Project& p) { p.setFigureLayouts({layout}); });
            state->setSelection(sidebar::Layout{layout.id});
        } else if (situation == "stale graph") {
            // A random id matches nothing in the project, just like a selection left behind after
            // its graph was removed. The button must look the page up, not merely see that a graph
            // is selected.
            state->setSelection(sidebar::Graph{Uuid::random()});
        } else if (situation == "stale layout") {
            state->setSelection(sidebar::Layout{Uuid::random()});
        }
        QCOMPARE(toolBar()->exportAction()->isEnabled(), enabled);
        if (enabled) {
            clickAction(toolBar()->exportAction());
            QVERIFY(state->showExport());
            // Rejecting the dialog has to lower the flag as well; a flag left standing would claim
            // an open dialog that is gone.
            window->content()->presenter()->currentDialog()->reject();
            QVERIFY(!state->showExport());
        }
    }

    void scriptWindowOpensByIdentifier() {
        clickAction(toolBar()->scriptAction());
        clickAction(toolBar()->scriptAction());
        // Two clicks give two identifiers: the window passes on each request and does not remember
        // having asked before.
        QCOMPARE(opened, QStringList({"script", "script"}));
    }

    void inspectorSwitch() {
        QWidget* inspector = window->content()->inspector();
        QVERIFY(state->showInspector());
        QVERIFY(inspector->isVisible());
        // The first showing has exactly the ideal width. After hiding and showing again only the
        // minimum is promised, as the last check of this test shows.
        QCOMPARE(inspector->width(), ContentView::inspectorIdealWidth);
        clickAction(toolBar()->inspectorAction());
        QVERIFY(!state->showInspector());
        QVERIFY(!inspector->isVisible());
        clickAction(toolBar()->inspectorAction());
        QVERIFY(state->showInspector());
        QVERIFY(inspector->isVisible());
        QVERIFY(inspector->width() >= ContentView::inspectorMinimumWidth);
    }

    void draggingTheInspectorShutClearsTheFlag() {
        QSplitter* splitter = window->content()->splitter();
        // Handle i of a QSplitter lies before widget i, and handle 0 is always hidden. Handle 2 is
        // therefore the one between the second and third widgets.
        QSplitterHandle* handle = splitter->handle(2);
        QVERIFY(handle->isVisible());
        // Drag the handle to the window's right edge.
        const QPoint start = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, start);
        // Built by hand so that it reports the left button as held during the move;
        // QSplitterHandle ignores moves without it. The changed button is NoButton, as in any
        // mouse move, and the held buttons come after it.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(600, 0)), handle->mapToGlobal(QPointF(start + QPoint(600, 0))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(600, 0));
        QVERIFY(!state->showInspector());
        QVERIFY(!window->content()->inspector()->isVisible());
        clickAction(toolBar()->inspectorAction());
        QVERIFY(state->showInspector());
        QVERIFY(window->content()->inspector()->isVisible());
        // Dragging shut leaves the pane with no width, so showing it again has to give it a usable
        // one, not the collapsed size.
        QVERIFY(window->content()->inspector()->width() >= ContentView::inspectorMinimumWidth);
    }

    void selectionUpkeepOnlyOnRealChange() {
        ProjectFolder folder{Uuid::random(), "Spectra", std::nullopt};
        Worksheet sheet = sheetWithData("Run", folder.id);
        state->updateProject([&](Project& p) {
            p.setProjectFolders({folder});
            p.worksheets.push_back(sheet);
        });
        // Set before the sheet is selected, so there is something for the upkeep to clear.
        state->setSelectedColumnIDs({sheet.columns[0].id});
        state->setSelection(sidebar::Worksheet{sheet.id});
        // The upkeep ran: the column selection is cleared and the sheet's folder is active.
        QVERIFY(state->selectedColumnIDs().empty());
        QCOMPARE(state->activeFolderID(), std::optional<Uuid>(folder.id));
        // Sets a column again and repeats the same selection. The count stays at 1 because an
        // unchanged selection does not run the upkeep; otherwise choosing the current sheet again
        // would lose the user's columns.
        state->setSelectedColumnIDs({sheet.columns[0].id});
        state->setSelection(sidebar::Worksheet{sheet.id});
        QCOMPARE(state->selectedColumnIDs().size(), std::size_t(1));
    }

    void messageAlertShowsAndClears_data() {
        QTest::addColumn<QString>("closing");
        QTest::newRow("OK button") << "ok";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("closed otherwise") << "close";
    }
    void messageAlertShowsAndClears() {
        QFETCH(QString, closing);
        state->setMessage(QString("Import or enter data first."));
        QMessageBox* box = window->content()->alert()->box();
        QVERIFY(box);
        // The box exists as soon as the message is set but may appear only once the event loop
        // runs, hence the polling.
        QTRY_VERIFY(box->isVisible());
        QCOMPARE(box->windowTitle(), QString("Lumetrax"));
        QCOMPARE(box->text(), QString("Import or enter data first."));
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        state->setMessage(QString("Second"));
        // The pointer from the first message is still in use: a new message changes the text of
        // the open box and does not stack a second one.
        QCOMPARE(box->text(), QString("Second"));
        QCOMPARE(box->buttons().size(), 1);
        if (closing == "ok") {
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        } else if (closing == "escape") {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->close();
        }
        // All three ways of closing must clear the message at once. The alert gives up its box in
        // the same step, so the old pointer must not be used from here on.
        QVERIFY(!state->message());
        QVERIFY(!window->content()->alert()->box());
        // Lets queued events and deferred deletions run, to show that nothing arriving late brings
        // the message back.
        QTest::qWait(10);
        QVERIFY(!state->message());
    }

    void clearedMessageClosesTheAlert() {
        state->setMessage(QString("x"));
        // A QPointer turns null when its object is deleted, so the test can watch the box go
        // without touching freed memory. The polling below gives a deferred deletion the event
        // loop it needs.
        QPointer<QMessageBox> box = window->content()->alert()->box();
        QVERIFY(box);
        state->setMessage(std::nullopt);
        QTRY_VERIFY(!box);
    }

    void droppedFilesAreImported() {
        QTemporaryDir dir;
        const QString path = dir.filePath("drop.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x,y\n1,2\n2,4\n3,9\n");
        // Closing flushes the buffered text, so the import reads the complete file.
        file.close();
        QMimeData data;
        // The drag and drop events keep only a pointer to this object, so it has to outlive both
        // of them.
        data.setUrls({QUrl::fromLocalFile(path)});
        ContentView* content = window->content();
        const QPoint at = content->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(content, &drop);
        QVERIFY(drop.isAccepted());
        // Polled, since the import may finish after the drop event has returned. The sheet is
        // named after the file without its suffix.
        QTRY_COMPARE(QString::fromStdString(state->project().worksheets[0].name), QString("drop"));
        // Still one sheet: the data went into the empty sheet of the new project and no second one
        // was added. The first line of the file became the header, leaving 3 rows.
        QCOMPARE(state->project().worksheets.size(), std::size_t(1));
        QCOMPARE(state->project().worksheets[0].rowCount(), std::int64_t(3));
    }

    // Projects of extreme values (every plot kind, layouts, inset cycles, nested markup, sizes of
    // 0 to DBL_MAX) are opened from their file, every graph and layout is shown with the canvas
    // and the inspector painted, and each page is exported as PDF, SVG and PNG. The bounds are
    // far above what a loaded machine under the sanitizers needs and far below what a runaway
    // drawing takes: two and a half minutes of work per project (a watchdog ends the run after
    // five) and a rise of the resident size by less than 1 GiB, which a page-sized screen image
    // or any gibibyte allocation passes.
    void extremeProjectsOpenDrawAndExport() {
        constexpr std::int64_t memoryBound = std::int64_t(1) << 30;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // One window serves all the projects, so opening a project also has to replace whatever
        // the previous one left on screen.
        for (const testsupport::ExtremeCase& c : testsupport::extremeProjects()) {
            const QString path = dir.filePath(QString::fromStdString(c.name) + ".lumetrax");
            ProjectFile::write(c.project, path.toStdString());
            // Memory and time are measured from here, after the file is written, so the cost of
            // saving does not count against the bounds.
            testsupport::PeakMemory peak;
            const auto start = std::chrono::steady_clock::now();
            {
                // Its scope ends before the figures are taken, so the watchdog covers only the
                // opening, drawing and exporting. A check that fails inside returns from the test,
                // and the destructor still stops the thread.
                Watchdog watchdog(c.name, std::chrono::minutes(5));
                state->openProject(QUrl::fromLocalFile(path));
                // The message is optional and normally empty here, so value_or supplies an empty
                // text where reading the value directly would be invalid.
                QVERIFY2(!state->message(), qPrintable(state->message().value_or(QString())));
                QCOMPARE(state->project().graphs.size(), c.project.graphs.size());
                // The pages are listed by id before any is selected, so the loop below does not
                // hold iterators into the project while selecting and exporting work on it.
                std::vector<SidebarItem> pages;
                for (const Graph& g : state->project().graphs) pages.emplace_back(sidebar::Graph{g.id});
                for (const FigureLayout& l : state->project().figureLayouts()) pages.emplace_back(sidebar::Layout{l.id});
                for (const SidebarItem& page : pages) {
                    state->setSelection(page);
                    // grab paints the window and its children into a pixmap right away, so the
                    // canvas and inspector really draw within the measured time.
                    QVERIFY(!window->grab().isNull());
                    // The plot inspector of the project's first graph too (its plots' pickers).
                    if (const auto* g = std::get_if<sidebar::Graph>(&page); g && &page == &pages.front()) {
                        // The index is dereferenced unchecked because the id was taken from this
                        // same project, which still holds the graph.
                        const Graph& graph = state->project().graphs[*state->project().graphIndex(g->id)];
                        if (!graph.plots.empty()) {
                            state->setGraphTarget(target::Plot{graph.plots.front().id});
                            QVERIFY(!window->grab().isNull());
                        }
                    }
                    // Follows the selection, so it has to be asked for after setSelection. Each
                    // listed page exists, so an empty result is a failure, unlike an export that
                    // yields no data.
                    const std::optional<ExportPage> exported = state->activeExportPage();
                    QVERIFY(exported);
                    // A page the exporter refuses (too many pixels) gives no data; it must not crash.
                    (void)GraphExporter::fileData(*exported, state->project(), ExportFormat::pdf, 72);
                    (void)GraphExporter::fileData(*exported, state->project(), ExportFormat::svg, 72);
                    (void)GraphExporter::fileData(*exported, state->project(), ExportFormat::png, 72);
                }
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Where the platform cannot report the peak, growth counts as 0 and only the time
            // bound is tested.
            const std::int64_t grown = peak.available() ? peak.growth() : 0;
            // Printed before the checks so the figures of a failing project appear too. Shifting
            // by 20 turns bytes into MiB, so the bound of 2^30 bytes would read 1024.
            qInfo("%s: %.2f s, resident size up by %lld MiB", c.name.c_str(), seconds,
                  static_cast<long long>(grown >> 20));
            // A project that takes 200 s finishes before the watchdog's 300 s and fails here with
            // its name. The failure ends the test, so the projects after it are not run.
            QVERIFY2(seconds < 150, c.name.c_str());
            QVERIFY2(grown < memoryBound, c.name.c_str());
        }
    }

    // Acceptance depends on the drop carrying a file URL, not on the file being readable. The
    // failed import is reported afterwards through the state's message, which is polled because it
    // may come after the event returns.
    void dropOfUnreadableFileIsStillAccepted() {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile("/nonexistent/nothing.csv")});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->content(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window->content(), &drop);
        QVERIFY(drop.isAccepted());
        QTRY_VERIFY(state->message().has_value());
    }
};

LUMETRAX_TEST_MAIN(MainWindowTest)

}  // namespace main_window_test

#include "MainWindowTest.moc"

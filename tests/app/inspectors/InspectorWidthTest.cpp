// Every pane of the inspector column fits the column: no control is cut off at the right edge,
// whatever the selection, the way it was reached, the element being edited, the language and the
// column's width; and no part of a pane is ever a window of its own while the pane is built.
#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/shell/ContentView.hpp"
#include "app/shell/MainWindow.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/PlatformNotices.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace inspector_width_test {

using namespace lumetrax;
using namespace lumetrax::testing;


namespace {

// Each column gets a random id and the same three values, so two columns with equal names are
// still distinct and plots refer to them by id.
Column column(const char* name, ColumnRole role) {
    return Column(Uuid::random(), name, name, "", "", role, Cells({1, 2, 3}));
}

// One project that holds something for each pane the tests visit. The ids are kept beside it
// because they are random: a test can select an item only through the id recorded here while the
// project was built.
struct Fixture {
    Project project;
    Uuid sheetID, graphID, graph3DID, gridLayoutID, freeLayoutID, folderID;
    std::vector<Uuid> plotIDs, annotationIDs;

    // Builds from the bottom up, since each part refers to the ids of earlier ones: the sheet
    // first, then the plots that read its columns, then the second graph that the inset points to,
    // then the layouts that place both graphs. The local objects are copied into the project, so
    // each is pushed only once it is complete.
    Fixture() {
        Worksheet sheet(Uuid::random(), "Book1", "",
                        {column("A", ColumnRole::x), column("B", ColumnRole::y), column("C", ColumnRole::y)});
        sheetID = sheet.id;
        project.worksheets.push_back(sheet);
        Graph graph = makeGraph("Graph1");
        // One plot of each listed kind, all in one graph. The order matters when reading a
        // failure: the tests name plots by index, so "plot 0" is the line, "plot 3" the heatmap
        // and "plot 7" the radar.
        for (PlotKind kind : {PlotKind::line, PlotKind::scatter, PlotKind::column, PlotKind::heatmap, PlotKind::box,
                              PlotKind::pie, PlotKind::bubble, PlotKind::radar}) {
            PlotSpec plot = makePlot();
            plot.kind = kind;
            plot.worksheetID = sheetID;
            plot.xColumnID = sheet.columns[0].id;
            plot.yColumnID = sheet.columns[1].id;
            plotIDs.push_back(plot.id);
            graph.plots.push_back(plot);
        }
        // The list of annotations is optional and starts out absent; it has to exist before the
        // loop pushes into it through the arrow.
        graph.annotations.emplace();
        for (AnnotationKind kind : {AnnotationKind::text, AnnotationKind::arrow, AnnotationKind::verticalLine}) {
            Annotation a(Uuid::random(), kind, 1, 1, 2, 2, "Peak", RGBAColor::black, 1, LineStyle::solid, 1);
            annotationIDs.push_back(a.id);
            graph.annotations->push_back(a);
        }
        graphID = graph.id;
        // A long name, as the pickers of graphs list it.
        Graph graph3D = makeGraph("Graph2 of the polymer film after annealing at 180 °C");
        // An inset row in the page editor.
        graph.insets = std::vector{Inset(Uuid::random(), graph3D.id, 0.55, 0.05, 0.42, 0.42)};
        // The graph is copied here, after its plots, annotations and inset are in place. A change
        // made to the local graph below this line would not reach the project.
        project.graphs.push_back(graph);
        PlotSpec surface = makePlot();
        surface.kind = PlotKind::scatter3D;
        surface.worksheetID = sheetID;
        surface.zColumnID = sheet.columns[2].id;
        graph3D.plots.push_back(surface);
        graph3DID = graph3D.id;
        project.graphs.push_back(graph3D);
        // Two cells are filled and two left empty, so the grid pane has pickers showing a graph,
        // one of them with the long name, and pickers showing no graph.
        FigureLayout grid = makeGridLayout("Figure1", 2, 2, {graphID, graph3DID, std::nullopt, std::nullopt});
        FigureLayout free = makeGridLayout("Figure2", 1, 1, {});
        free.items = std::vector{makeItem(graphID, 1, 1, 8, 6)};
        gridLayoutID = grid.id;
        freeLayoutID = free.id;
        project.layouts = std::vector{grid, free};
        project.setProjectFolders({makeFolder("Runs")});
        // The folder was made as a temporary, so its id is read back from the project.
        folderID = project.projectFolders()[0].id;
    }
};

// The platform plug-in's notices of windows whose size hints it cannot pass on: the offscreen
// plug-in prints one for each widget that became a window of its own.
QStringList& platformNotices() {
    // A message handler is a plain function and cannot capture a list, so the notices live in a
    // static that both the handler and the test can reach.
    static QStringList notices;
    return notices;
}
// Set while recordNotices is installed and null otherwise. It keeps the handler that was active
// before, both to pass messages on and to put it back afterwards.
QtMessageHandler previousHandler = nullptr;
// Keeps a copy of the notices looked for and hands each message on, matching or not, so the test's
// normal log stays complete. The null check covers messages that arrive before the previous
// handler has been stored.
void recordNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints"))) platformNotices() << message;
    if (previousHandler) previousHandler(type, context, message);
}

// Every widget shown as a window of its own, but for the one expected and the lists a picker
// opens.
struct WindowWatch : QObject {
    // A QPointer turns null when its widget is destroyed, so the comparison below never uses the
    // address of a deleted window.
    QPointer<QWidget> expected;
    QStringList unexpected;
    // Installed on the application object, so it sees the events of the widgets wherever they are
    // created. It returns false in every case: the event goes on to its receiver and watching
    // changes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            // A combo box opens its list in a window of type Qt::Popup, which is why that type is
            // let through. A pane's part that is shown before it has a parent is a plain window
            // and is recorded with its class and object name.
            if (w->isWindow() && w != expected && w->windowType() != Qt::Popup)
                unexpected << QString("%1 '%2'").arg(w->metaObject()->className(), w->objectName());
        }
        return false;
    }
};

QString described(const QWidget* w, const QRect& r) {
    QString text = w->property("text").toString() + w->property("title").toString();
    if (auto* field = qobject_cast<const QLineEdit*>(w)) text = field->text();
    // QRect::right() is the last column inside the rectangle, not the one after it: a control at
    // 10 that is 100 wide is reported as 10…109.
    return QString("%1 %2 '%3' at %4…%5").arg(w->metaObject()->className(), w->objectName(), text).arg(r.left()).arg(r.right());
}

// The visible widgets of the pane shown now that reach past the column's visible width (the
// width of its scroll area's viewport). Inside a scroll area of the pane only that area counts.
QStringList cutOff(InspectorView& view) {
    // A missing pane is returned as a problem of its own. An empty result would read as a pane on
    // which nothing is cut off.
    auto* area = qobject_cast<QAbstractScrollArea*>(view.editor());
    if (!area) return {"no pane"};
    QWidget* viewport = area->viewport();
    auto* scroll = qobject_cast<QScrollArea*>(area);
    // A QScrollArea keeps its content in one widget, which is searched directly; for another kind
    // of scroll area the search starts at the viewport.
    QWidget* root = scroll && scroll->widget() ? scroll->widget() : viewport;
    const int visible = viewport->width();
    QStringList out;
    // Guards the check itself: in a hidden or collapsed column the measurements below would say
    // little, so that state is reported too.
    if (!view.isVisible() || visible < 200) out << QString("the column shows %1 points").arg(visible);
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // Hidden rows are asked about relative to the viewport, which tests whether they or a
        // parent up to there were hidden. Widgets without width cannot be cut off.
        if (w->isWindow() || !w->isVisibleTo(viewport) || w->width() <= 0) continue;
        bool nested = false;
        // Walks the parents up to the root. What lies in an inner scroll area may reach past the
        // column because it can be scrolled; the inner area itself has no such parent and is still
        // checked.
        for (QWidget* up = w->parentWidget(); up && up != root; up = up->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(up)) nested = true;
        if (nested) continue;
        // Positions are taken in viewport coordinates, so controls at different depths are
        // measured against the same edge.
        const QRect r(w->mapTo(viewport, QPoint(0, 0)), w->size());
        // With a viewport 300 wide, a control at 200 that is 100 wide ends at 299 and fits; one
        // that is 101 wide ends at 300 and is reported. A negative left edge counts as cut off
        // too.
        if (r.left() < 0 || r.right() >= visible) out << described(w, r) + QString(" of %1").arg(visible);
    }
    return out;
}

QString exampleFile(const char* name) {
    return QDir(qEnvironmentVariable("LUMETRAX_TEST_DATA")).absoluteFilePath(QString("../../resources/Examples/") + name);
}

}  // namespace

// Checks the column in two ways: by the least width a pane can shrink to, which needs no main
// window, and by the real positions of controls inside the main window. Findings are collected as
// text and judged at the end of a test, so one run names each pane that fails. As the class with
// Q_OBJECT is declared in a source file, the .moc include after the namespace is needed for its
// meta-object.
class InspectorWidthTest : public QObject {
    Q_OBJECT

    // The pane's narrowest width against the room the column leaves it, with the widest controls
    // named when it does not fit.
    QStringList problems;

    // Call it after the selection or target has changed. The pending events are run first so that
    // the pane is settled, and the editor is asked for anew because a change may have replaced it.
    void checkFits(InspectorView& view, const QString& what) {
        QCoreApplication::processEvents();
        auto* scroll = qobject_cast<QScrollArea*>(view.editor());
        if (!scroll) {
            problems << what + ": no pane";
            return;
        }
        QWidget* pane = scroll->widget();
        // The scroll bar's width is taken off even when the pane is short enough to do without
        // one, so a pane that passes still fits once it grows and the bar appears.
        const int room = ContentView::inspectorMinimumWidth - scroll->verticalScrollBar()->sizeHint().width();
        // The minimum size hint comes from the layout and not from the current geometry, so the
        // result does not depend on how wide the pane happens to be now.
        const int needed = pane->minimumSizeHint().width();
        if (needed > room) {
            QStringList wide;
            // Controls somewhat narrower than the room are listed as well, since margins around
            // such a control can push the pane past the limit. In the text, arg() fills the lowest
            // number left, so the width goes to %3 and the title to %4 although %4 stands first.
            for (QWidget* w : pane->findChildren<QWidget*>())
                if (w->isVisibleTo(pane) && w->minimumSizeHint().width() > room - 40)
                    wide << QString("%1 %2 '%4' (%3)")
                                .arg(w->metaObject()->className(), w->objectName())
                                .arg(w->minimumSizeHint().width())
                                .arg(w->property("text").toString() + w->property("title").toString());
            problems << QString("%1 needs %2 of %3: %4").arg(what).arg(needed).arg(room).arg(wide.join(", "));
        }
    }

private slots:
    void init() { PlatformNotices::start(); }
    // Runs after each data row as well as after each test, so a notice fails the row during which
    // it was collected.
    void cleanup() {
        const QStringList notices = PlatformNotices::taken();
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join("\n")));
    }

    // QtTest checks at run time that a cell has exactly the type its column was declared with,
    // hence the explicit AppLanguage around each constant.
    void everyPaneFitsTheNarrowestColumn_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::newRow("English") << AppLanguage(AppLanguage::en);
        QTest::newRow("Chinese") << AppLanguage(AppLanguage::zh);
        QTest::newRow("Japanese") << AppLanguage(AppLanguage::ja);
    }
    void everyPaneFitsTheNarrowestColumn() {
        QFETCH(AppLanguage, language);
        Fixture data;
        EditingFixture f(data.project);
        // The language is set before the view exists, so the panes are built in it from the start;
        // switching under a standing pane is covered by the main window test.
        f->setLanguage(language);
        InspectorView view(*f);
        PaneHost window(view, QSize(ContentView::inspectorMinimumWidth, 900));

        f->setSelection(sidebar::Worksheet{data.sheetID});
        checkFits(view, "worksheet");
        f->setSelection(sidebar::Folder{data.folderID});
        checkFits(view, "folder");
        f->setSelection(sidebar::Layout{data.gridLayoutID});
        checkFits(view, "grid layout");
        f->setSelection(sidebar::Layout{data.freeLayoutID});
        f->setSelectedLayoutCell(0);
        checkFits(view, "free layout");

        f->setSelection(sidebar::Graph{data.graphID});
        // These parts of a graph need no id. Plots and annotations are targeted by id and have
        // their own loops below.
        const std::vector<std::pair<QString, GraphTarget>> targets{
            {"page", target::Page{}},    {"title", target::Title{}},    {"x axis", target::XAxis{}},
            {"y axis", target::YAxis{}}, {"y2 axis", target::Y2Axis{}}, {"legend", target::Legend{}},
        };
        for (const auto& [name, t] : targets) {
            f->setGraphTarget(t);
            checkFits(view, name);
        }
        for (std::size_t i = 0; i < data.plotIDs.size(); ++i) {
            f->setGraphTarget(target::Plot{data.plotIDs[i]});
            checkFits(view, QString("plot %1").arg(i));
        }
        // The indices follow the fixture: 0 is the text, 1 the arrow and 2 the vertical line.
        for (std::size_t i = 0; i < data.annotationIDs.size(); ++i) {
            f->setGraphTarget(target::Annotation{data.annotationIDs[i]});
            checkFits(view, QString("annotation %1").arg(i));
        }
        f->setSelection(sidebar::Graph{data.graph3DID});
        f->setGraphTarget(target::Page{});
        checkFits(view, "3D page");
        f->setGraphTarget(target::ZAxis{});
        checkFits(view, "z axis");
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
    }

    // The column as the main window shows it, at its default width and dragged to its narrowest,
    // reached the way a user reaches each pane: an example file opened and plotted, every item
    // and element chosen in turn, the language switched under a pane, back and forth between
    // items. After each step no visible control reaches past the column's visible width, and no
    // part of a pane has been shown as a window. Each pane's picture can be kept for review.
    void everyPaneStaysInsideTheColumn_data() {
        QTest::addColumn<AppLanguage>("language");
        QTest::addColumn<int>("column");  // 0: as the window gives it
        // Three languages at two widths give six rows. The width 0 stands for leaving the splitter
        // alone, so no fixed number has to be kept in step with the window's default.
        for (const auto& [name, language] : {std::pair{"English", AppLanguage::en}, std::pair{"Chinese", AppLanguage::zh},
                                             std::pair{"Japanese", AppLanguage::ja}}) {
            QTest::addRow("%s, default column", name) << AppLanguage(language) << 0;
            QTest::addRow("%s, narrowest column", name) << AppLanguage(language) << ContentView::inspectorMinimumWidth;
        }
    }
    void everyPaneStaysInsideTheColumn() {
        QFETCH(AppLanguage, language);
        QFETCH(int, column);
        Fixture data;
        EditingFixture f(data.project);
        f->setLanguage(language);
        MainWindow window(*f, ShellServices::standard(), {}, {});
        // The size is set before the window is shown, so the splitter shares out the default width
        // and the default column can be compared below.
        window.resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSplitter* splitter = window.content()->splitter();
        if (column > 0) {
            // The inspector is the third part of the splitter. What it gives up goes to the part
            // beside it, so the sum stays the same: 200, 800, 320 with a column of 280 becomes
            // 200, 840, 280.
            QList<int> sizes = splitter->sizes();
            sizes[1] += sizes[2] - column;
            sizes[2] = column;
            splitter->setSizes(sizes);
        }
        QCoreApplication::processEvents();
        // A splitter may settle on sizes other than those asked for. Comparing the outcome makes
        // sure that the row really tests the width it names.
        const int columnWidth = splitter->sizes().at(2);
        QCOMPARE(columnWidth, column > 0 ? column : ContentView::inspectorIdealWidth);
        auto* view = window.findChild<InspectorView*>();
        QVERIFY(view);

        // The watch starts after the main window is up, so its own first appearance is not part of
        // the record. The notices are emptied before the handler goes in, as the static list
        // outlives a data row.
        WindowWatch watch;
        watch.expected = &window;
        qApp->installEventFilter(&watch);
        platformNotices().clear();
        previousHandler = qInstallMessageHandler(recordNotices);

        QStringList problems;
        // Each pane is painted; its picture is kept only where LUMETRAX_SCREENSHOT_DIR names a
        // folder for review, so that a plain run writes nothing.
        const QString pictureDir = qEnvironmentVariable("LUMETRAX_SCREENSHOT_DIR");
        if (!pictureDir.isEmpty()) QDir().mkpath(pictureDir);
        QStringList pictures;
        QSize firstPicture;
        // Turns the row's name into a part of a file name: "English, default column" becomes
        // "English-default-column".
        const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "-");
        // Run after each step. It lets the pane settle in two rounds, so that work set going by
        // the first is done too, then records what is cut off and paints the pane. The label must
        // differ from step to step, as it names the picture and a repeated one overwrites the
        // earlier file.
        const auto check = [&](const QString& what) {
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            for (const QString& problem : cutOff(*view)) problems << what + ": " + problem;
            // The picture is taken even if it is not kept, so painting is exercised for each pane
            // in a plain run too.
            const QPixmap picture = view->grab();
            if (firstPicture.isEmpty()) firstPicture = picture.size();
            if (pictureDir.isEmpty()) return;
            const QString file = QDir(pictureDir).filePath(
                QString("inspector-%1-%2.png").arg(tag, QString(what).replace(QRegularExpression("[^A-Za-z0-9]+"), "-")));
            picture.save(file);
            pictures << file;
        };

        // File › Open Example Data › IR_spectrum.jdx, then Plot › Line, Plot.
        const std::vector<Uuid> imported = f->importFiles({QUrl::fromLocalFile(exampleFile("IR_spectrum.jdx"))}, true);
        QCOMPARE(imported.size(), std::size_t(1));
        f->setSelection(sidebar::Worksheet{imported[0]});
        check("imported spectrum");
        const Worksheet* spectrum = f->project().worksheet(imported[0]);
        QVERIFY(spectrum && spectrum->columns.size() == 2);
        f->makePlotsCore(spectrum->id, {spectrum->columns[1].id}, PlotKind::line, false, std::nullopt);
        // Plotting is expected to select the new graph by itself; the test does not select it, and
        // the check that follows relies on it.
        QVERIFY(std::holds_alternative<sidebar::Graph>(*f->selection()));
        check("spectrum graph page");
        f->setGraphTarget(target::YAxis{});
        check("spectrum y axis");
        f->setGraphTarget(target::Plot{f->project().graphs.back().plots.at(0).id});
        check("spectrum curve");
        // The element picker is narrower than its longest entry, but its open list shows it whole.
        auto* picker = control<QComboBox>(*view->editor(), "elementPicker");
        QVERIFY(picker);
        // Measured with the font of the open list, since that is where the entry has to be
        // readable in full.
        int longest = 0;
        for (int i = 0; i < picker->count(); ++i)
            longest = std::max(longest, picker->view()->fontMetrics().horizontalAdvance(picker->itemText(i)));
        // Makes sure the case is a real one: if the longest entry fitted the closed picker with
        // ease, the width of the open list would prove nothing.
        QVERIFY(longest > picker->width() - 40);
        picker->showPopup();
        // The list may appear a little after the call, so the test waits for it. Its width is
        // meaningful only once it is shown.
        QTRY_VERIFY(picker->view()->isVisible());
        QVERIFY2(picker->view()->viewport()->width() >= longest,
                 qPrintable(QString("list %1, longest entry %2").arg(picker->view()->viewport()->width()).arg(longest)));
        picker->hidePopup();

        f->setSelection(sidebar::Worksheet{data.sheetID});
        check("worksheet");
        f->setSelection(sidebar::Folder{data.folderID});
        check("folder");
        f->setSelection(sidebar::Layout{data.gridLayoutID});
        check("grid layout");
        f->setSelection(sidebar::Layout{data.freeLayoutID});
        f->setSelectedLayoutCell(0);
        check("free layout");
        f->setSelection(sidebar::Graph{data.graphID});
        check("page with inset");
        // The page comes last here, so it is also reached from another element and not just by
        // selecting the graph.
        const std::vector<std::pair<QString, GraphTarget>> targets{
            {"title", target::Title{}},     {"x axis", target::XAxis{}},  {"y axis", target::YAxis{}},
            {"y2 axis", target::Y2Axis{}},  {"legend", target::Legend{}}, {"page again", target::Page{}},
        };
        for (const auto& [name, t] : targets) {
            f->setGraphTarget(t);
            check(name);
        }
        for (std::size_t i = 0; i < data.plotIDs.size(); ++i) {
            f->setGraphTarget(target::Plot{data.plotIDs[i]});
            check(QString("plot %1").arg(i));
        }
        for (std::size_t i = 0; i < data.annotationIDs.size(); ++i) {
            f->setGraphTarget(target::Annotation{data.annotationIDs[i]});
            check(QString("annotation %1").arg(i));
        }
        f->setSelection(sidebar::Graph{data.graph3DID});
        check("3D page");
        f->setGraphTarget(target::ZAxis{});
        check("z axis");

        // The language switched under a pane, and back.
        f->setSelection(sidebar::Graph{data.graphID});
        // The row's own language ends the list, so the remaining steps run in it again. One
        // language therefore occurs twice, and its second picture replaces the first.
        for (AppLanguage other : {AppLanguage(AppLanguage::en), AppLanguage(AppLanguage::zh),
                                  AppLanguage(AppLanguage::ja), language}) {
            f->setLanguage(other);
            check(QString("page after switching to %1").arg(int(other.resolved())));
        }
        // Two selections with no events run between them: the worksheet's pane is replaced at
        // once, and the check sees the graph's pane that follows.
        f->setSelection(sidebar::Worksheet{data.sheetID});
        f->setSelection(sidebar::Graph{imported.empty() ? data.graphID : f->project().graphs.back().id});
        check("spectrum graph page again");

        // The handler and the filter come off before the verdicts, because a failing QVERIFY2
        // returns from the function at once and would leave them in place for the next row.
        qInstallMessageHandler(previousHandler);
        previousHandler = nullptr;
        qApp->removeEventFilter(&watch);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n")));
        QVERIFY2(watch.unexpected.isEmpty(), qPrintable("shown as windows: " + watch.unexpected.join(", ")));
        QVERIFY2(platformNotices().isEmpty(), qPrintable(platformNotices().join("\n")));
        // Shows that painting produced a picture with a size, also in a run that keeps no files.
        QVERIFY(!firstPicture.isEmpty());
        if (!pictureDir.isEmpty()) QVERIFY(QFileInfo::exists(pictures.front()));
    }

    // The page size fields stay beside their labels: "Height (cm)" never ends one line with its
    // field alone on the next.
    void thePageSizeFieldsStayBesideTheirLabels_data() { everyPaneStaysInsideTheColumn_data(); }
    void thePageSizeFieldsStayBesideTheirLabels() {
        QFETCH(AppLanguage, language);
        QFETCH(int, column);
        Fixture data;
        // The graph is selected from the start, so the view opens with its pane and no change of
        // selection is needed.
        EditingFixture f(data.project, sidebar::Graph{data.graphID});
        f->setLanguage(language);
        InspectorView view(*f);
        PaneHost window(view, QSize(column > 0 ? column : ContentView::inspectorIdealWidth, 900));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        QWidget* pane = view.editor();
        for (const char* name : {"widthCM", "heightCM"}) {
            auto* field = control<QLineEdit>(*pane, name);
            QVERIFY(field);
            QLabel* label = nullptr;
            // The label is found by its buddy and not by its text, so the search works in each
            // language.
            for (QLabel* candidate : field->parentWidget()->findChildren<QLabel*>())
                if (candidate->buddy() == field) label = candidate;
            QVERIFY2(label, name);
            const QRect l(label->mapTo(pane, QPoint(0, 0)), label->size());
            const QRect r(field->mapTo(pane, QPoint(0, 0)), field->size());
            // Label and field share a line if the label's middle lies within the field's height. A
            // field from 100 to 123 accepts a middle of 112; a label on the line above, with its
            // middle at 88, fails.
            QVERIFY2(l.center().y() >= r.top() && l.center().y() <= r.bottom(),
                     qPrintable(QString("%1: label at y %2, field at %3…%4").arg(name).arg(l.center().y()).arg(r.top()).arg(r.bottom())));
            // Being on one line is not enough: the label must end before the field begins, and the
            // field must keep room for two digits on either side of the point.
            QVERIFY2(l.right() < r.left(), name);
            QVERIFY2(r.width() >= field->fontMetrics().horizontalAdvance("88.88"), name);
        }
    }
};

LUMETRAX_TEST_MAIN(InspectorWidthTest)

}  // namespace inspector_width_test

#include "InspectorWidthTest.moc"

// The inspector column on real widgets: the hint for no selection, the pane of each kind of
// selection over its UUID, another worksheet refilled in the same pane, a deleted item still
// getting the pane of its kind, the column hosting panes in scroll areas with the cached scroll
// bar, a hidden column catching up when shown, and the hint following the language.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/ColumnRow.hpp"
#include "app/inspectors/FolderInspector.hpp"
#include "app/inspectors/GraphInspector.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/inspectors/LayoutInspector.hpp"
#include "app/inspectors/WorksheetInspector.hpp"
#include "app/shell/CachedScrollBar.hpp"
#include "app/state/EditingFixture.hpp"
#include "support/PaneHost.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace inspector_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

Worksheet sheet(std::string name, std::vector<std::string> longNames) {
    std::vector<Column> columns;
    for (std::size_t i = 0; i < longNames.size(); ++i)
        columns.emplace_back(Uuid::random(), std::string(1, char('A' + i)), longNames[i], "", "",
                             i == 0 ? ColumnRole::x : ColumnRole::y, Cells({1, 2}));
    return Worksheet(Uuid::random(), std::move(name), "", std::move(columns));
}

Project mixedProject() {
    Project p;
    p.worksheets.push_back(sheet("Book1", {"Time", "Signal"}));
    p.worksheets.push_back(sheet("Book2", {"Wavelength", "Absorbance"}));
    p.worksheets.push_back(sheet("Book3", {"T", "U", "V"}));
    p.graphs.push_back(makeGraph("Graph1"));
    p.setProjectFolders({makeFolder("Runs")});
    p.layouts = std::vector{makeGridLayout("Figure1", 1, 1, {p.graphs[0].id})};
    return p;
}

// A page holding every kind of control that a click makes a pane build again or refill: a grid
// layout of 3 × 2 and one of 1 × 1, a free layout with two items (the first selected), and a graph
// whose X axis is edited.
struct ClickPages {
    Project project;
    Uuid tall, single, free, graph;
};

ClickPages clickPages() {
    ClickPages c;
    Project& p = c.project;
    for (int i = 0; i < 6; ++i) p.graphs.push_back(makeGraph("Graph" + std::to_string(i + 1)));
    std::vector<std::optional<Uuid>> six;
    for (const Graph& g : p.graphs) six.emplace_back(g.id);
    FigureLayout tall = makeGridLayout("Tall", 3, 2, six);
    FigureLayout single = makeGridLayout("Single", 1, 1, {p.graphs[0].id});
    FigureLayout free = makeGridLayout("Free", 1, 1, {});
    free.freeform = true;
    free.items =
        std::vector<LayoutItem>{makeItem(p.graphs[0].id, 0.5, 0.5, 8, 6), makeItem(p.graphs[1].id, 9, 0.5, 8, 6)};
    c.tall = tall.id;
    c.single = single.id;
    c.free = free.id;
    c.graph = p.graphs[0].id;
    p.layouts = std::vector<FigureLayout>{tall, single, free};
    return c;
}

// What a control changes, as text: the layout's grid, sizes and spacing, the X axis's settings.
QString probe(const Project& p, const QString& pane, const QString& what) {
    const FigureLayout& l = (*p.layouts)[pane == "tall" ? 0 : pane == "single" ? 1 : 2];
    const AxisSpec& x = p.graphs[0].xAxis;
    if (what == "rows") return QString::number(l.rows);
    if (what == "columns") return QString::number(l.columns);
    if (what == "fontSize") return QString::number(l.fontSize);
    if (what == "spacing") return QString::number(l.spacingCM);
    if (what == "autoScale") return x.autoScale ? "on" : "off";
    if (what == "autoStep") return x.autoStep ? "on" : "off";
    if (what == "breakAxis") return x.breakEnabled.value_or(false) ? "on" : "off";
    if (what == "minorTicks") return QString::number(x.minorCount);
    return "?";
}

// Where a click on the control lands: a tick box on its box, anything else in its middle.
QPoint clickPoint(const QWidget* control) {
    if (qobject_cast<const QCheckBox*>(control)) return {8, control->height() / 2};
    return control->rect().center();
}

template <class Pane>
Pane* paneOf(const InspectorView& view) {
    QWidget* editor = view.editor();
    if (!editor) return nullptr;
    if (auto* pane = qobject_cast<Pane*>(editor)) return pane;
    return editor->findChild<Pane*>();
}

}  // namespace

class InspectorViewTest : public QObject {
    Q_OBJECT

private slots:
    void paneFollowsTheSelection() {
        EditingFixture f(mixedProject());
        InspectorView view(*f);
        QVERIFY(!view.editor());
        QCOMPARE(view.currentWidget(), static_cast<QWidget*>(view.hint()));
        QCOMPARE(view.hint()->text(), QString("Select a worksheet or a graph."));

        const Project& p = f.project();
        f->setSelection(sidebar::Worksheet{p.worksheets[0].id});
        QCOMPARE(paneOf<WorksheetInspector>(view)->worksheetID(), p.worksheets[0].id);
        QCOMPARE(view.currentWidget(), view.editor());
        f->setSelection(sidebar::Graph{p.graphs[0].id});
        QCOMPARE(paneOf<GraphInspector>(view)->graphID(), p.graphs[0].id);
        QVERIFY(!paneOf<WorksheetInspector>(view));
        f->setSelection(sidebar::Layout{p.figureLayouts()[0].id});
        QCOMPARE(paneOf<LayoutInspector>(view)->layoutID(), p.figureLayouts()[0].id);
        f->setSelection(sidebar::Folder{p.projectFolders()[0].id});
        QCOMPARE(paneOf<FolderInspector>(view)->folderID(), p.projectFolders()[0].id);
        // An item deleted meanwhile still gets the pane of its kind.
        const Uuid gone = Uuid::random();
        f->setSelection(sidebar::Graph{gone});
        QCOMPARE(paneOf<GraphInspector>(view)->graphID(), gone);
        f->setSelection(std::nullopt);
        QVERIFY(!view.editor());
        QCOMPARE(view.currentWidget(), static_cast<QWidget*>(view.hint()));
        endTurn();
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t(0));
    }

    void anotherWorksheetRefillsThePane() {
        EditingFixture f(mixedProject(), sidebar::Worksheet{Uuid::random()});
        InspectorView view(*f);
        const Project& p = f.project();
        f->setSelection(sidebar::Worksheet{p.worksheets[0].id});
        WorksheetInspector* pane = paneOf<WorksheetInspector>(view);
        QWidget* editor = view.editor();
        f->setSelection(sidebar::Worksheet{p.worksheets[1].id});
        QCOMPARE(paneOf<WorksheetInspector>(view), pane);
        QCOMPARE(view.editor(), editor);
        QCOMPARE(pane->worksheetID(), p.worksheets[1].id);
        QCOMPARE(control<QLineEdit>(*pane, "name")->text(), QString("Book2"));
        QCOMPARE(pane->rows().size(), std::size_t(2));
        QCOMPARE(pane->rows()[1]->columnID(), p.worksheets[1].columns[1].id);
        QCOMPARE(pane->rows()[1]->findChild<QLineEdit*>("longName")->text(), QString("Absorbance"));
        // Its edits reach the worksheet now shown.
        QTest::keyClicks(pane->rows()[1]->findChild<QLineEdit*>("longName"), "!");
        QCOMPARE(p.worksheets[1].columns[1].longName, std::string("Absorbance!"));
        QCOMPARE(p.worksheets[0].columns[1].longName, std::string("Signal"));
        // A worksheet of another shape gets its rows.
        f->setSelection(sidebar::Worksheet{p.worksheets[2].id});
        pane = paneOf<WorksheetInspector>(view);
        QCOMPARE(pane->rows().size(), std::size_t(3));
        QCOMPARE(control<QLineEdit>(*pane, "name")->text(), QString("Book3"));
    }

    void panesScrollWithTheCachedBar() {
        EditingFixture f(mixedProject());
        InspectorView view(*f);
        f->setSelection(sidebar::Graph{f.project().graphs[0].id});
        auto* scroll = qobject_cast<QAbstractScrollArea*>(view.editor());
        QVERIFY(scroll);
        QVERIFY(qobject_cast<CachedScrollBar*>(scroll->verticalScrollBar()));
        f->setSelection(sidebar::Layout{f.project().figureLayouts()[0].id});
        scroll = qobject_cast<QAbstractScrollArea*>(view.editor());
        QVERIFY(qobject_cast<CachedScrollBar*>(scroll->verticalScrollBar()));
    }

    void hiddenColumnCatchesUp() {
        EditingFixture f(mixedProject());
        f->setShowInspector(false);
        InspectorView view(*f);
        f->setSelection(sidebar::Graph{f.project().graphs[0].id});
        // Nothing is made for a column nobody sees ...
        QVERIFY(!view.findChild<GraphInspector*>());
        f->setShowInspector(true);
        // ... until it is shown.
        QVERIFY(view.findChild<GraphInspector*>());
        f->setShowInspector(false);
        f->setSelection(sidebar::Folder{f.project().projectFolders()[0].id});
        QVERIFY(paneOf<FolderInspector>(view));
        f->setShowInspector(true);
    }

    void hintFollowsTheLanguage() {
        EditingFixture f(mixedProject());
        InspectorView view(*f);
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(view.hint()->text(), L10n::text("Select a worksheet or a graph.", Lang::chinese));
        QVERIFY(view.hint()->text() != "Select a worksheet or a graph.");
        QVERIFY(view.hint()->alignment() & Qt::AlignCenter);
    }

    // A control clicked twice without the pointer moving counts twice: the second click lands on
    // the same control, also where the first one made the pane build itself again, also with the
    // pane scrolled, and also where the click made the scrolled pane end above the view's bottom.
    void controlsStayUnderThePointer_data() {
        QTest::addColumn<QString>("pane");
        QTest::addColumn<QString>("path");        // a control's name, or a stepper's name and its button
        QTest::addColumn<QStringList>("values");  // before, after one click and after two
        // The view as tall as leaves the pane scrolled just short of its end, which the first click
        // brings above the view's bottom.
        QTest::addColumn<bool>("tight");
        QTest::newRow("rows down") << "tall"
                                   << "rows/down" << QStringList{"3", "2", "1"} << false;
        QTest::newRow("rows up") << "single"
                                 << "rows/up" << QStringList{"1", "2", "3"} << false;
        QTest::newRow("columns up") << "tall"
                                    << "columns/up" << QStringList{"2", "3", "4"} << false;
        QTest::newRow("font size") << "tall"
                                   << "fontSize/up" << QStringList{"8", "8.5", "9"} << false;
        QTest::newRow("spacing up") << "tall"
                                    << "spacing/up" << QStringList{"0.2", "0.3", "0.4"} << false;
        QTest::newRow("spacing down") << "tall"
                                      << "spacing/down" << QStringList{"0.2", "0.1", "0"} << false;
        QTest::newRow("free page font size") << "free"
                                             << "fontSize/down" << QStringList{"8", "7.5", "7"} << false;
        QTest::newRow("auto scale") << "xAxis"
                                    << "autoScale" << QStringList{"on", "off", "on"} << false;
        QTest::newRow("auto step") << "xAxis"
                                   << "autoStep" << QStringList{"on", "off", "on"} << false;
        QTest::newRow("axis break") << "xAxis"
                                    << "breakAxis" << QStringList{"off", "on", "off"} << false;
        QTest::newRow("minor ticks") << "xAxis"
                                     << "minorTicks/up" << QStringList{"1", "2", "3"} << false;
        QTest::newRow("rows down, the pane shorter") << "tall"
                                                     << "rows/down" << QStringList{"3", "2", "1"} << true;
    }
    void controlsStayUnderThePointer() {
        QFETCH(QString, pane);
        QFETCH(QString, path);
        QFETCH(QStringList, values);
        QFETCH(bool, tight);
        const ClickPages pages = clickPages();
        EditingFixture f(pages.project);
        InspectorView view(*f);
        PaneHost window(view, QSize(320, 300));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        if (pane == "xAxis") {
            f->setSelection(sidebar::Graph{pages.graph});
            f->setGraphTarget(target::XAxis{});
        } else {
            f->setSelection(sidebar::Layout{pane == "tall"     ? pages.tall
                                            : pane == "single" ? pages.single
                                                               : pages.free});
            if (pane == "free") f->setSelectedLayoutCell(0);
        }
        QTest::qWait(50);
        const QString what = path.section('/', 0, 0);
        QCOMPARE(probe(f.project(), pane, what), values[0]);

        auto* area = qobject_cast<QScrollArea*>(view.editor());
        QVERIFY(area);
        QWidget* target = control<QWidget>(*area->widget(), qPrintable(what));
        QVERIFY(target);
        if (path.contains('/')) {
            auto* stepper = qobject_cast<Stepper*>(target);
            QVERIFY(stepper);
            target = path.endsWith("up") ? static_cast<QWidget*>(stepper->upButton()) : stepper->downButton();
        }
        // Scrolled so that the control sits near the top of the column, where a pane that went back
        // to its top would move it away.
        const int below = target->mapTo(area->widget(), QPoint(0, 0)).y();
        if (tight) {
            const int reach = area->widget()->height() - (below - 30) - 10;
            window.resize(window.width(), window.height() + reach - area->viewport()->height());
            QTest::qWait(20);
            QCOMPARE(area->verticalScrollBar()->maximum(), below - 30 + 10);
        }
        area->verticalScrollBar()->setValue(below - 30);
        QTest::qWait(20);
        QVERIFY(area->viewport()->rect().contains(target->mapTo(area->viewport(), clickPoint(target))));

        const QPoint at = target->mapTo(&window, clickPoint(target));
        // The first click may make the pane build itself again and drop the control.
        const QString targetName = target->objectName();
        QTest::mouseClick(target, Qt::LeftButton, {}, clickPoint(target));
        QTest::qWait(50);
        QCOMPARE(probe(f.project(), pane, what), values[1]);
        QWidget* again = window.childAt(at);
        QVERIFY(again);
        // The same control of the form, whether the form kept it or built it anew.
        QCOMPARE(again->objectName(), targetName);
        if (path.contains('/')) QCOMPARE(again->parentWidget()->objectName(), what);
        QTest::mouseClick(again, Qt::LeftButton, {}, again->mapFrom(&window, at));
        QTest::qWait(50);
        QCOMPARE(probe(f.project(), pane, what), values[2]);
    }

    void picture() {
        EditingFixture f(mixedProject());
        InspectorView view(*f);
        PaneHost window(view, QSize(310, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.grab().save(lumetrax::testing::reviewPath("lumetrax-inspector-hint.png")));
        f->setSelection(sidebar::Folder{f.project().projectFolders()[0].id});
        endTurn();
        QVERIFY(view.grab().save(lumetrax::testing::reviewPath("lumetrax-inspector-folder.png")));
    }
};

LUMETRAX_TEST_MAIN(InspectorViewTest)

}  // namespace inspector_view_test

#include "InspectorViewTest.moc"

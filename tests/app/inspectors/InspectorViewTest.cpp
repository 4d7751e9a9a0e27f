// The inspector column on real widgets: the hint for no selection, the pane of each kind of
// selection over its UUID, another worksheet refilled in the same pane, a deleted item still
// getting the pane of its kind, the column hosting panes in scroll areas with the cached scroll
// bar, a hidden column catching up when shown, and the hint following the language.
#include <QDir>
#include <QLabel>
#include <QScrollArea>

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

    void picture() {
        EditingFixture f(mixedProject());
        InspectorView view(*f);
        PaneHost window(view, QSize(310, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.grab().save(QDir::temp().filePath("lumetrax-inspector-hint.png")));
        f->setSelection(sidebar::Folder{f.project().projectFolders()[0].id});
        endTurn();
        QVERIFY(view.grab().save(QDir::temp().filePath("lumetrax-inspector-folder.png")));
    }
};

LUMETRAX_TEST_MAIN(InspectorViewTest)

}  // namespace inspector_view_test

#include "InspectorViewTest.moc"

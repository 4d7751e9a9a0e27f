// Every pane of the inspector column fits the column at its narrowest: no control is cut off at
// the right edge, whatever the selection, the element being edited and the language.
#include <QScrollArea>
#include <QScrollBar>

#include "InspectorTestSupport.hpp"
#include "app/inspectors/InspectorView.hpp"
#include "app/shell/ContentView.hpp"
#include "app/state/EditingFixture.hpp"

using namespace lumetrax;
using namespace lumetrax::testing;

Q_DECLARE_METATYPE(lumetrax::GraphTarget)

namespace {

Column column(const char* name, ColumnRole role) {
    return Column(Uuid::random(), name, name, "", "", role, Cells({1, 2, 3}));
}

struct Fixture {
    Project project;
    Uuid sheetID, graphID, graph3DID, gridLayoutID, freeLayoutID, folderID;
    std::vector<Uuid> plotIDs, annotationIDs;

    Fixture() {
        Worksheet sheet(Uuid::random(), "Book1", "",
                        {column("A", ColumnRole::x), column("B", ColumnRole::y), column("C", ColumnRole::y)});
        sheetID = sheet.id;
        project.worksheets.push_back(sheet);
        Graph graph = makeGraph("Graph1");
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
        graph.annotations.emplace();
        for (AnnotationKind kind : {AnnotationKind::text, AnnotationKind::arrow, AnnotationKind::verticalLine}) {
            Annotation a(Uuid::random(), kind, 1, 1, 2, 2, "Peak", RGBAColor::black, 1, LineStyle::solid, 1);
            annotationIDs.push_back(a.id);
            graph.annotations->push_back(a);
        }
        graphID = graph.id;
        project.graphs.push_back(graph);
        Graph graph3D = makeGraph("Graph2");
        PlotSpec surface = makePlot();
        surface.kind = PlotKind::scatter3D;
        surface.worksheetID = sheetID;
        surface.zColumnID = sheet.columns[2].id;
        graph3D.plots.push_back(surface);
        graph3DID = graph3D.id;
        project.graphs.push_back(graph3D);
        FigureLayout grid = makeGridLayout("Figure1", 2, 2, {graphID, graph3DID, std::nullopt, std::nullopt});
        FigureLayout free = makeGridLayout("Figure2", 1, 1, {});
        free.items = std::vector{makeItem(graphID, 1, 1, 8, 6)};
        gridLayoutID = grid.id;
        freeLayoutID = free.id;
        project.layouts = std::vector{grid, free};
        project.setProjectFolders({makeFolder("Runs")});
        folderID = project.projectFolders()[0].id;
    }
};

}  // namespace

class InspectorWidthTest : public QObject {
    Q_OBJECT

    // The pane's narrowest width against the room the column leaves it, with the widest controls
    // named when it does not fit.
    QStringList problems;

    void checkFits(InspectorView& view, const QString& what) {
        QCoreApplication::processEvents();
        auto* scroll = qobject_cast<QScrollArea*>(view.editor());
        if (!scroll) {
            problems << what + ": no pane";
            return;
        }
        QWidget* pane = scroll->widget();
        const int room = ContentView::inspectorMinimumWidth - scroll->verticalScrollBar()->sizeHint().width();
        const int needed = pane->minimumSizeHint().width();
        if (needed > room) {
            QStringList wide;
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
        f->setLanguage(language);
        InspectorView view(*f);
        view.resize(ContentView::inspectorMinimumWidth, 900);
        view.show();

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
};

QTEST_MAIN(InspectorWidthTest)
#include "InspectorWidthTest.moc"

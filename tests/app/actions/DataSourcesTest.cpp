// The data sets offered to the analysis dialogs: curve entries of the active graph (3D, heat-map
// and orphaned plots left out), column entries of every non-empty Y column with their X and error
// columns, the labels, and the five rules of the preselected entry.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "support/QtTestMain.hpp"

namespace data_sources_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "Book1": A X, B Y "Absorbance", C yError, D Y without long name, E Y empty, F Y text only.
// "Book2": A X, B Y "Other". "Graph1" draws Book1 B, a surface, a heat map and a gone column.
struct Scene {
    Worksheet book1;
    Worksheet book2;
    Graph graph = defaultNewGraph("Graph1");

    Scene() {
        Column textOnly(Uuid::random(), "F", "", "", "", ColumnRole::y, Cells());
        textOnly.texts = TextCells(std::vector<std::optional<std::string>>{std::string("a")});
        book1 = sheetOf("Book1",
                        {numberColumn("A", "", "", ColumnRole::x), numberColumn("B", "Absorbance", "", ColumnRole::y),
                         numberColumn("C", "", "", ColumnRole::yError), numberColumn("D", "", "", ColumnRole::y),
                         Column(Uuid::random(), "E", "", "", "", ColumnRole::y, Cells()), textOnly});
        book2 =
            sheetOf("Book2", {numberColumn("A", "", "", ColumnRole::x), numberColumn("B", "Other", "", ColumnRole::y)});
        PlotSpec surface = defaultPlot(book1.id, id1('A'), id1('B'), PlotKind::surface3D, RGBAColor::black);
        PlotSpec heat = defaultPlot(book1.id, id1('A'), id1('B'), PlotKind::heatmap, RGBAColor::black);
        PlotSpec gone = defaultPlot(book1.id, id1('A'), Uuid::random(), PlotKind::line, RGBAColor::black);
        PlotSpec curve = defaultPlot(book1.id, id1('A'), id1('B'), PlotKind::scatter, RGBAColor::black);
        curve.errorColumnID = id1('C');
        PlotSpec pie = defaultPlot(book2.id, std::nullopt, book2.columns[1].id, PlotKind::pie, RGBAColor::black);
        graph.plots = {surface, heat, gone, curve, pie};
    }
    Uuid id1(char letter) const { return book1.columns[static_cast<std::size_t>(letter - 'A')].id; }
    Project project() const {
        Project p;
        p.worksheets = {book1, book2};
        p.graphs = {graph};
        return p;
    }
};

}  // namespace

class DataSourcesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("DataSourcesTest"); }
    void init() { fixture.setUpTest(); }

    // Without an active graph only column entries: B and D of Book1 (not the empty E), F (text
    // only), B of Book2; X and error columns are paired, never offered themselves.
    void columnEntriesOnly() {
        Scene scene;
        EditingFixture f(scene.project());
        const std::vector<DataSource> sources = f->dataSources();
        QCOMPARE(sources.size(), std::size_t{4});
        QCOMPARE(sources[0].label, QStringLiteral("Book1 \u25b8 B: Absorbance"));
        QCOMPARE(sources[0].yColumnID, scene.id1('B'));
        QCOMPARE(sources[0].xColumnID, std::optional<Uuid>(scene.id1('A')));
        QCOMPARE(sources[0].errorColumnID, std::optional<Uuid>(scene.id1('C')));
        QVERIFY(!sources[0].graphID && !sources[0].plotID);
        QCOMPARE(sources[1].label, QStringLiteral("Book1 \u25b8 D: D"));
        QVERIFY(!sources[1].errorColumnID);
        QCOMPARE(sources[2].label, QStringLiteral("Book1 \u25b8 F: F"));
        QCOMPARE(sources[3].label, QStringLiteral("Book2 \u25b8 B: Other"));
        QCOMPARE(sources[3].worksheetID, scene.book2.id);
    }

    // The selected graph's curves come first: 3D, heat map and the plot of a gone column are left
    // out, the pie is offered; the curve's column is listed again as a column entry.
    void curveEntriesFirst() {
        Scene scene;
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        const std::vector<DataSource> sources = f->dataSources();
        QCOMPARE(sources.size(), std::size_t{6});
        QCOMPARE(sources[0].label, QStringLiteral("Graph1 \u25b8 Book1 B: Absorbance"));
        QCOMPARE(sources[0].plotID, std::optional<Uuid>(scene.graph.plots[3].id));
        QCOMPARE(sources[0].graphID, std::optional<Uuid>(scene.graph.id));
        QCOMPARE(sources[0].errorColumnID, std::optional<Uuid>(scene.id1('C')));
        QCOMPARE(sources[1].label, QStringLiteral("Graph1 \u25b8 Book2 B: Other"));
        QVERIFY(!sources[1].xColumnID);
        QCOMPARE(sources[2].yColumnID, sources[0].yColumnID);
        QVERIFY(sources[2].id() != sources[0].id());
    }

    // The graph made last counts as active while no graph is selected.
    void lastGraphIsActive() {
        Scene scene;
        EditingFixture f(scene.project(), sidebar::Worksheet{scene.book1.id});
        f->setLastGraphID(scene.graph.id);
        QCOMPARE(f->dataSources().size(), std::size_t{6});
        f->setLastGraphID(Uuid::random());
        QCOMPARE(f->dataSources().size(), std::size_t{4});
    }

    // The preselection rules, each falling through to the next.
    void preselection_data() {
        QTest::addColumn<int>("selection");  // 0 none, 1 graph, 2 Book1, 3 Book2, 4 folder
        QTest::addColumn<bool>("targetCurve");
        QTest::addColumn<int>("columns");  // 0 none, 1 D then B, 2 a column of another sheet
        QTest::addColumn<int>("expected");
        QTest::newRow("plot edited in the inspector") << 1 << true << 0 << 1;
        QTest::newRow("graph selected") << 1 << false << 0 << 0;
        QTest::newRow("first selected column") << 2 << false << 1 << 3;
        QTest::newRow("selected column not listed") << 2 << false << 2 << 2;
        QTest::newRow("worksheet selected") << 3 << false << 0 << 5;
        QTest::newRow("plot target while a worksheet is selected") << 3 << true << 0 << 5;
        QTest::newRow("folder selected") << 4 << false << 0 << 0;
        QTest::newRow("nothing selected") << 0 << false << 0 << 0;
    }
    void preselection() {
        QFETCH(int, selection);
        QFETCH(bool, targetCurve);
        QFETCH(int, columns);
        QFETCH(int, expected);
        Scene scene;
        Project project = scene.project();
        const ProjectFolder folder = makeFolder("F");
        project.folders = std::vector<ProjectFolder>{folder};
        std::optional<SidebarItem> item;
        if (selection == 1) item = sidebar::Graph{scene.graph.id};
        if (selection == 2) item = sidebar::Worksheet{scene.book1.id};
        if (selection == 3) item = sidebar::Worksheet{scene.book2.id};
        if (selection == 4) item = sidebar::Folder{folder.id};
        EditingFixture f(project, item);
        f->setLastGraphID(scene.graph.id);
        const std::vector<DataSource> sources = f->dataSources();
        QCOMPARE(sources.size(), std::size_t{6});
        if (targetCurve) f->setGraphTarget(target::Plot{scene.graph.plots[4].id});
        if (columns == 1) f->setSelectedColumnIDs({scene.id1('D'), scene.id1('B')});
        if (columns == 2) f->setSelectedColumnIDs({scene.book2.columns[1].id});
        const std::optional<DataSource> chosen = f->defaultDataSource(sources);
        QVERIFY(chosen);
        QCOMPARE(chosen->id(), sources[static_cast<std::size_t>(expected)].id());
    }

    void emptyList() {
        EditingFixture f(Project{});
        QVERIFY(f->dataSources().empty());
        QVERIFY(!f->defaultDataSource({}));
    }
};

LUMETRAX_TEST_MAIN(DataSourcesTest)

}  // namespace data_sources_test

#include "DataSourcesTest.moc"

// XYZ to matrix: the rows the three columns share gridded into a matrix worksheet (values, names,
// units, notes, folder), the selection, one undo step, the delayed message for an empty grid, and
// the plotted matrix: a heat map with the starred template and then the source's titles and 10
// contour levels, a 3D surface without template and with the Z title on its Z axis.
#include <QtTest>

#include <QStandardPaths>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "core/model/GraphTemplate.hpp"
#include "support/QtTestMain.hpp"

namespace xyz_matrix_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

Values values(const Column& c) {
    return Values(c.values.begin(), c.values.end());
}

Column column(std::string shortName, std::string longName, std::string units, ColumnRole role, Values cells) {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), std::move(units), "", role,
                  Cells(std::move(cells)));
}

// A 3 x 2 lattice, x 0 1 2 against y 10 20, z = x + y; X has two rows more than the others (the
// last is a point off the lattice that would spoil it), and one row of the shared ones has no z.
struct Lattice {
    Uuid folder = Uuid::random();
    EditingFixture f;
    Uuid sheetID, x, y, z;
    Lattice() : f(makeProject()) {
        const Worksheet& sheet = f.project().worksheets[0];
        sheetID = sheet.id;
        x = sheet.columns[0].id;
        y = sheet.columns[1].id;
        z = sheet.columns[2].id;
    }
    Project makeProject() {
        Project p;
        Worksheet sheet =
            sheetOf("Data", {column("A", "Position", "mm", ColumnRole::x, {0, 1, 2, 0, 1, 2, 5, 0.5, 7}),
                             column("B", "Depth", "cm", ColumnRole::y, {10, 10, 10, 20, 20, 20, 20, 15}),
                             column("C", "", "K", ColumnRole::y, {10, 11, 12, 20, 21, 22, std::nullopt})});
        sheet.folderID = folder;
        p.worksheets.push_back(std::move(sheet));
        p.folders = std::vector<ProjectFolder>{ProjectFolder{folder, "Run", std::nullopt}};
        return p;
    }
    const Worksheet* matrix(const std::optional<Uuid>& id) const { return id ? f.project().worksheet(*id) : nullptr; }
};

}  // namespace

class XYZMatrixTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { runDelayedBlocks(10000); }

    void testMatrixWorksheet() {
        Lattice l;
        const std::optional<Uuid> id =
            l.f->xyzToMatrix(l.sheetID, l.x, l.y, l.z, Gridding::regular, 50, 50, std::nullopt);
        endTurn();
        const Worksheet* m = l.matrix(id);
        QVERIFY(m);
        QCOMPARE(m->name, std::string("Matrix1"));
        QCOMPARE(m->folderID, std::optional<Uuid>(l.folder));
        QCOMPARE(m->columns.size(), std::size_t{3});
        QCOMPARE(m->columns[0].longName, std::string("Position"));
        QCOMPARE(m->columns[0].units, std::string("mm"));
        QCOMPARE(values(m->columns[0]), (Values{0, 1, 2}));
        QCOMPARE(m->columns[1].longName, std::string("10"));
        QCOMPARE(m->columns[2].longName, std::string("20"));
        QCOMPARE(m->columns[1].units, std::string("K"));
        QCOMPARE(m->columns[2].units, std::string("K"));
        QCOMPARE(values(m->columns[1]), (Values{10, 11, 12}));
        QCOMPARE(values(m->columns[2]), (Values{20, 21, 22}));
        QCOMPARE(m->notes, std::string("Matrix of C on a 3 \u00D7 2 grid; columns are Depth values"));
        QVERIFY(l.f->selection() == std::optional<SidebarItem>(sidebar::Worksheet{*id}));
        QVERIFY(l.f->isDirty());
        QVERIFY(l.f.project().graphs.empty());
        QCOMPARE(l.f.steps(), std::size_t{1});
    }

    // Two complete points, or all x equal: nothing is made; the message comes 0.4 s later.
    void testEmptyGridMessage_data() {
        QTest::addColumn<Values>("xs");
        QTest::newRow("two points") << Values{0, 1, std::nullopt};
        QTest::newRow("no spread in x") << Values{3, 3, 3};
    }
    void testEmptyGridMessage() {
        QFETCH(Values, xs);
        Project p;
        p.worksheets.push_back(
            sheetOf("Data", {column("A", "", "", ColumnRole::x, xs), column("B", "", "", ColumnRole::y, {1, 2, 3}),
                             column("C", "", "", ColumnRole::y, {4, 5, 6})}));
        EditingFixture f(std::move(p));
        const Worksheet& s = f.project().worksheets[0];
        const auto id = f->xyzToMatrix(s.id, s.columns[0].id, s.columns[1].id, s.columns[2].id, Gridding::triangulation,
                                       10, 10, PlotKind::heatmap);
        QVERIFY(!id);
        QVERIFY(!f->message());
        QCOMPARE(pendingDelays(), std::vector<int>{AppState::messageDelayMs});
        runDelayedBlocks(AppState::messageDelayMs);
        QCOMPARE(f->message(), std::optional<QString>(QStringLiteral("Not enough data points.")));
        QCOMPARE(f.project().worksheets.size(), std::size_t{1});
        QVERIFY(f.project().graphs.empty());
    }

    // A missing column: nothing, silently.
    void testMissingColumn() {
        Lattice l;
        QVERIFY(!l.f->xyzToMatrix(l.sheetID, l.x, Uuid::random(), l.z, Gridding::regular, 5, 5, std::nullopt));
        QVERIFY(pendingDelays().empty());
        QCOMPARE(l.f.project().worksheets.size(), std::size_t{1});
    }

    // A heat map with a starred template: the template's page size survives, its titles do not; the
    // colour bar takes the Z column's axis title and the plot 10 contour levels; one undo step.
    void testHeatmapWithTemplate() {
        Lattice l;
        Graph style = defaultNewGraph("Style");
        style.widthCM = 20;
        style.yAxis.title = "Template title";
        const GraphTemplate starred(Uuid::random(), "Style", style, Date{0});
        l.f->templates().setTemplates({starred});
        l.f->templates().setDefaultTemplateID(starred.id);
        const auto id = l.f->xyzToMatrix(l.sheetID, l.x, l.y, l.z, Gridding::regular, 5, 5, PlotKind::heatmap);
        endTurn();
        QVERIFY(l.matrix(id));
        QCOMPARE(l.f.project().graphs.size(), std::size_t{1});
        const Graph& g = l.f.project().graphs[0];
        QCOMPARE(l.f->lastGraphID(), std::optional<Uuid>(g.id));
        QVERIFY(l.f->selection() == std::optional<SidebarItem>(sidebar::Graph{g.id}));
        QCOMPARE(g.widthCM, 20.0);
        QCOMPARE(g.yAxis.title, std::string("Depth (cm)"));
        QCOMPARE(g.plots.size(), std::size_t{1});
        QVERIFY(g.plots[0].kind == PlotKind::heatmap);
        QCOMPARE(g.plots[0].colorBarTitle, std::optional<std::string>("C (K)"));
        QCOMPARE(g.plots[0].contourLevels, std::optional<std::int64_t>(10));
        QCOMPARE(g.plots[0].heatmapColumns->size(), std::size_t{2});
        QCOMPARE(l.f.steps(), std::size_t{1});
        l.f->templates().setDefaultTemplateID(std::nullopt);
        l.f->templates().setTemplates({});
    }

    // A 3D surface: no template even when one is starred; the Z axis takes the Z column's title.
    void testSurfaceNoTemplate() {
        Lattice l;
        Graph style = defaultNewGraph("Style");
        style.widthCM = 20;
        const GraphTemplate starred(Uuid::random(), "Style", style, Date{0});
        l.f->templates().setTemplates({starred});
        l.f->templates().setDefaultTemplateID(starred.id);
        l.f->xyzToMatrix(l.sheetID, l.x, l.y, l.z, Gridding::regular, 5, 5, PlotKind::surface3D);
        QCOMPARE(l.f.project().graphs.size(), std::size_t{1});
        const Graph& g = l.f.project().graphs[0];
        QCOMPARE(g.widthCM, 12.0);
        QVERIFY(g.view3D);
        QCOMPARE(g.view3D->zAxis.title, std::string("C (K)"));
        QCOMPARE(g.yAxis.title, std::string("Depth (cm)"));
        l.f->templates().setDefaultTemplateID(std::nullopt);
        l.f->templates().setTemplates({});
    }
};

LUMETRAX_TEST_MAIN(XYZMatrixTest)

}  // namespace xyz_matrix_test

#include "XYZMatrixTest.moc"

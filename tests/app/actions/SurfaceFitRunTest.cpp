// The surface-fit run on a plane with a known exact fit: the fitted and residual columns (only the
// Z column's masks leave rows out, columns of different lengths), the 40 x 40 matrix with the
// result table as notes, the 12 x 10 3D graph with surface and points, the selection, one undo
// step, the report 0.35 s later in interactive use only, empty cells where the surface has no
// value, and failures shown or left in lastAnalysisError.
#include <QtTest>

#include <cmath>

#include "ActionsFixture.hpp"
#include "support/QtTestMain.hpp"

namespace surface_fit_run_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

// Builds a column with a fresh random id on each call, so a test has to read the id back from the
// column it stored and cannot rebuild it.
Column column(std::string shortName, std::string longName, std::string units, ColumnRole role, Values cells) {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), std::move(units), "", role,
                  Cells(std::move(cells)));
}

// The extra text is appended to the formula as it stands, so a caller can add a term or break the
// syntax: " +" gives "a*x + b*y + c +". The parameters are listed as a, b, c, which is also the
// order in which the tests read the fitted values.
SurfaceFunction plane(std::string extra = "") {
    return SurfaceFunction("Plane", "a*x + b*y + c" + extra,
                           {FitParameter("a", "1"), FitParameter("b", "1"), FitParameter("c", "0")}, "");
}

// z = 2x + 3y + 1 on x 0…4, y 0…3 (20 rows). X has one row more; row 5 is masked in Z, row 6 in X
// (ignored), row 7 has no y.
struct Plane {
    // Must stay declared before f: members are initialised in declaration order, and makeProject,
    // which runs while f is being built, already reads this id.
    Uuid folder = Uuid::random();
    EditingFixture f;
    Uuid sheetID, x, y, z;
    // The project is built first and the ids are copied from it afterwards, because the columns
    // get random ids. While makeProject runs, sheetID, x, y and z are not constructed yet, so it
    // must not use them.
    explicit Plane(std::vector<std::pair<double, double>> points = lattice()) : f(makeProject(std::move(points))) {
        const Worksheet& sheet = f.project().worksheets[0];
        sheetID = sheet.id;
        x = sheet.columns[0].id;
        y = sheet.columns[1].id;
        z = sheet.columns[2].id;
    }
    // Rows run through x first, so row = 5 * j + i: row 5 is (0, 1), row 6 is (1, 1) and row 7 is
    // (2, 1). The corners (0, 0) and (4, 3) sit in rows 0 and 19, so the rows left out do not
    // shrink the range of the grid.
    static std::vector<std::pair<double, double>> lattice() {
        std::vector<std::pair<double, double>> points;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 5; ++i) points.emplace_back(i, j);
        return points;
    }
    // Z is computed from the points before any gap is made, so every row that remains lies exactly
    // on the plane.
    Project makeProject(std::vector<std::pair<double, double>> points) {
        Values xs, ys, zs;
        for (const auto& [px, py] : points) {
            xs.emplace_back(px);
            ys.emplace_back(py);
            zs.emplace_back(2 * px + 3 * py + 1);
        }
        // A row with x but neither y nor z. If it were counted, the grid would reach x = 100
        // instead of 4.
        xs.emplace_back(100);
        // The size check lets shorter point lists through without touching a missing row.
        if (ys.size() > 7) ys[7].reset();
        Column cx = column("A", "Length", "mm", ColumnRole::x, xs);
        // Masks hold zero-based row numbers. This one must have no effect on the fit, in contrast
        // to the mask on Z below.
        cx.masked = std::vector<std::int64_t>{6};
        Column cz = column("C", "", "K", ColumnRole::y, zs);
        cz.masked = std::vector<std::int64_t>{5};
        Worksheet sheet = sheetOf("Data", {cx, column("B", "Width", "cm", ColumnRole::y, ys), cz});
        // Gives the source a folder so that the tests can check that the new worksheet and graph
        // are put into the same one.
        sheet.folderID = folder;
        Project p;
        p.worksheets.push_back(std::move(sheet));
        p.folders = std::vector<ProjectFolder>{ProjectFolder{folder, "Runs", std::nullopt}};
        return p;
    }
};

}  // namespace

class SurfaceFitRunTest : public QObject {
    Q_OBJECT

private slots:
    // Runs what is still waiting, so that a delayed report or message from one test is not found
    // by a later test that expects pendingDelays() to be empty.
    void cleanup() { runDelayedBlocks(10000); }

    void testExactPlaneInteractive() {
        Plane s;
        const std::optional<SurfaceFitResult> result = s.f->runSurfaceFit(s.sheetID, s.x, s.y, s.z, plane(), true);
        QVERIFY(result);
        endTurn();
        // 20 lattice rows less row 5 (Z masked) and row 7 (no y). Honouring the X mask on row 6 as
        // well would give 17.
        QCOMPARE(result->n, 18);
        QVERIFY(std::fabs(result->values[0] - 2) < 1e-8);
        QVERIFY(std::fabs(result->values[1] - 3) < 1e-8);
        QVERIFY(std::fabs(result->values[2] - 1) < 1e-8);

        const Project& p = s.f.project();
        const Worksheet& source = p.worksheets[0];
        QCOMPARE(source.columns.size(), std::size_t{5});
        const Column& fitted = source.columns[3];
        const Column& residual = source.columns[4];
        // The Z column has no long name, so the title falls back on its short name C.
        QCOMPARE(fitted.longName, std::string("Fit of C"));
        QCOMPARE(residual.longName, std::string("Residual"));
        QCOMPARE(fitted.units, std::string("K"));
        QCOMPARE(residual.units, std::string("K"));
        QVERIFY(fitted.role == ColumnRole::y && residual.role == ColumnRole::y);
        QCOMPARE(fitted.values.size(), std::size_t{20});
        QCOMPARE(residual.values.size(), std::size_t{20});
        for (std::size_t r = 0; r < 20; ++r) {
            // Left-out rows stay in the output as empty cells, which keeps fitted values and
            // residuals level with their source rows.
            const bool used = r != 5 && r != 7;
            QCOMPARE(fitted.values[r].has_value(), used);
            QCOMPARE(residual.values[r].has_value(), used);
            if (!used) continue;
            const double expected = 2 * *source.columns[0].values[r] + 3 * *source.columns[1].values[r] + 1;
            QVERIFY(std::fabs(*fitted.values[r] - expected) < 1e-8);
            QVERIFY(std::fabs(*residual.values[r]) < 1e-8);
        }

        QCOMPARE(p.worksheets.size(), std::size_t{2});
        const Worksheet& matrix = p.worksheets[1];
        QCOMPARE(matrix.name, std::string("SurfaceFit1"));
        QCOMPARE(matrix.folderID, std::optional<Uuid>(s.folder));
        QCOMPARE(matrix.notes, result->table().text());
        // One column of x positions followed by 40 columns of z, one per y position, whose long
        // names carry the y value, from "0" to "3".
        QCOMPARE(matrix.columns.size(), std::size_t{41});
        QCOMPARE(matrix.columns[0].longName, std::string("Length"));
        QCOMPARE(matrix.columns[0].values.size(), std::size_t{40});
        QCOMPARE(*matrix.columns[0].values[0], 0.0);
        QCOMPARE(*matrix.columns[0].values[39], 4.0);
        QCOMPARE(matrix.columns[1].longName, std::string("0"));
        QCOMPARE(matrix.columns[40].longName, std::string("3"));
        QCOMPARE(matrix.columns[40].units, std::string("K"));
        for (std::size_t i : {std::size_t{0}, std::size_t{17}, std::size_t{39}})
            for (std::size_t j : {std::size_t{0}, std::size_t{21}, std::size_t{39}}) {
                // The 40 grid points span each range with 39 steps. For i = 17 and j = 21, x is 68
                // / 39 and y is 63 / 39, so z is 364 / 39, about 9.33. The index j + 1 skips the x
                // column.
                const double gx = 4.0 * static_cast<double>(i) / 39;
                const double gy = 3.0 * static_cast<double>(j) / 39;
                QVERIFY(std::fabs(*matrix.columns[j + 1].values[i] - (2 * gx + 3 * gy + 1)) < 1e-8);
            }

        QCOMPARE(p.graphs.size(), std::size_t{1});
        const Graph& g = p.graphs[0];
        QCOMPARE(g.widthCM, 12.0);
        QCOMPARE(g.heightCM, 10.0);
        QCOMPARE(g.folderID, std::optional<Uuid>(s.folder));
        QVERIFY(!g.legend.visible);
        QCOMPARE(g.xAxis.title, std::string("Length (mm)"));
        QCOMPARE(g.yAxis.title, std::string("Width (cm)"));
        QVERIFY(g.view3D);
        QCOMPARE(g.view3D->azimuth, -55.0);
        QCOMPARE(g.view3D->elevation, 25.0);
        QCOMPARE(g.view3D->aspectZ, 0.75);
        QCOMPARE(g.view3D->zAxis.title, source.columns[2].axisTitle());
        QCOMPARE(g.plots.size(), std::size_t{2});
        const PlotSpec& surface = g.plots[0];
        QVERIFY(surface.kind == PlotKind::surface3D);
        QCOMPARE(surface.worksheetID, matrix.id);
        QCOMPARE(surface.xColumnID, std::optional<Uuid>(matrix.columns[0].id));
        QCOMPARE(surface.yColumnID, matrix.columns[1].id);
        // The surface takes the z columns 1 to 40; the x column is passed separately as xColumnID.
        QCOMPARE(surface.heatmapColumns->size(), std::size_t{40});
        QCOMPARE(surface.heatmapColumns->back(), matrix.columns[40].id);
        QVERIFY(surface.colorMap == ColorMap::viridis);
        QCOMPARE(surface.colorByZ, std::optional<bool>(true));
        QCOMPARE(surface.meshLines, std::optional<bool>(true));
        const PlotSpec& points = g.plots[1];
        QVERIFY(points.kind == PlotKind::scatter3D);
        QCOMPARE(points.worksheetID, s.sheetID);
        QCOMPARE(points.xColumnID, std::optional<Uuid>(s.x));
        QCOMPARE(points.yColumnID, s.y);
        QCOMPARE(points.zColumnID, std::optional<Uuid>(s.z));
        QCOMPARE(points.colorByZ, std::optional<bool>(false));
        QCOMPARE(points.symbolSize, 4.0);

        QVERIFY(s.f->selection() == std::optional<SidebarItem>(sidebar::Graph{g.id}));
        QCOMPARE(s.f->lastGraphID(), std::optional<Uuid>(g.id));
        QVERIFY(s.f->isDirty());
        // Both new columns, the matrix and the graph have to be undone together.
        QCOMPARE(s.f.steps(), std::size_t{1});
        QVERIFY(!s.f->report());
        // The report must not be there right after the run: a limit of 349 runs nothing, and 350
        // runs exactly one block.
        QCOMPARE(runDelayedBlocks(349), 0);
        QCOMPARE(runDelayedBlocks(350), 1);
        QVERIFY(s.f->report());
        QCOMPARE(s.f->report()->title, QStringLiteral("Surface Fit"));
        QCOMPARE(s.f->report()->tables.at(0).text(), matrix.notes);
    }

    void testNonInteractive() {
        Plane s;
        QVERIFY(s.f->runSurfaceFit(s.sheetID, s.x, s.y, s.z, plane(), false));
        // The selection stays empty without interaction, yet lastGraphID is still set, so a caller
        // can find the new graph. No report is queued either.
        QVERIFY(!s.f->selection());
        QCOMPARE(s.f->lastGraphID(), std::optional<Uuid>(s.f.project().graphs[0].id));
        QVERIFY(pendingDelays().empty());
    }

    // Points with x·y of at least 4 fit z = 2x + 3y + 1 + 0·ln(x·y − 2) exactly; the grid's corner
    // near (1, 1) lies outside the logarithm's domain and is stored as empty cells.
    void testSurfaceOutsideDomainIsEmpty() {
        std::vector<std::pair<double, double>> points;
        for (int i = 1; i <= 4; ++i)
            for (int j = 1; j <= 4; ++j)
                if (i * j >= 4) points.emplace_back(i, j);
        // Eleven points pass the filter. Row 7 is (4, 1), whose y makeProject clears, so the
        // smallest y left is 2 while x still starts at 1.
        Plane s(points);
        // The factor 0 keeps the term from changing z wherever the logarithm is defined. At the
        // first grid corner its argument is 1 * 2 − 2 = 0, so there is no finite value to store.
        QVERIFY(s.f->runSurfaceFit(s.sheetID, s.x, s.y, s.z, plane(" + 0*ln(x*y - 2)"), false));
        const Worksheet& matrix = s.f.project().worksheets[1];
        QVERIFY(!matrix.columns[1].values[0]);   // (1, 1)
        QVERIFY(matrix.columns[40].values[39]);  // (4, 4)
        // 2 * 4 + 3 * 4 + 1 = 21.
        QVERIFY(std::fabs(*matrix.columns[40].values[39] - 21) < 1e-8);
    }

    void testFailure_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("interactive") << true;
        QTest::newRow("script") << false;
    }
    void testFailure() {
        QFETCH(bool, interactive);
        Plane s;
        // The trailing plus sign leaves an incomplete formula, so the run fails before it has
        // anything to store.
        QVERIFY(!s.f->runSurfaceFit(s.sheetID, s.x, s.y, s.z, plane(" +"), interactive));
        const QString prefix =
            QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data.\n");
        if (interactive) {
            // In interactive use the message is delayed, so it is absent right after the call and
            // appears once messageDelayMs has been run.
            QVERIFY(!s.f->message());
            runDelayedBlocks(AppState::messageDelayMs);
            QVERIFY(s.f->message() && s.f->message()->startsWith(prefix));
        } else {
            QVERIFY(s.f->lastAnalysisError() && s.f->lastAnalysisError()->startsWith(prefix));
        }
        // A failed run must leave the project as it was, with no partial columns, matrix or graph.
        QCOMPARE(s.f.project().worksheets.size(), std::size_t{1});
        QCOMPARE(s.f.project().worksheets[0].columns.size(), std::size_t{3});
        QVERIFY(s.f.project().graphs.empty());
    }

    void testMissingColumn() {
        Plane s;
        // An id that matches no column ends the run without a result and, even in interactive use,
        // without queuing a message or report.
        QVERIFY(!s.f->runSurfaceFit(s.sheetID, s.x, Uuid::random(), s.z, plane(), true));
        QVERIFY(pendingDelays().empty());
        QCOMPARE(s.f.project().worksheets.size(), std::size_t{1});
    }
};

LUMETRAX_TEST_MAIN(SurfaceFitRunTest)

}  // namespace surface_fit_run_test

#include "SurfaceFitRunTest.moc"

// The XYZ-to-matrix sheet as the user meets it: chosen from the Data menu, presented for
// showMatrix. The first three numeric columns preset, the method proposed from the X and Y data
// (lattices, scattered points, coordinates equal at nine decimals, empty cells, repeated pairs),
// the proposal redone only when X or Y changes, the grid-point steppers and where they show, and
// "OK" closing the sheet before the matrix is made.
#include <cmath>
#include <limits>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "SheetParts.hpp"
#include "StandardSheets.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/worksheet/MatrixView.hpp"
#include "support/QtTestMain.hpp"

namespace matrix_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Stands for an empty cell in data lists of plain doubles, which have no other way to leave a
// value out; cellsColumn turns it into an absent value.
constexpr double gap = std::numeric_limits<double>::quiet_NaN();

// Makes a column from plain numbers, with NaN becoming an empty cell. The role is y whatever the
// column is for, so a sheet that presets such a column as X cannot have found it by an x role.
// Each call draws a new id, so two columns with equal cells are still different columns.
Column cellsColumn(std::string shortName, const std::vector<double>& cells) {
    std::vector<std::optional<double>> out;
    for (double v : cells) out.push_back(std::isnan(v) ? std::nullopt : std::optional<double>(v));
    return Column(Uuid::random(), std::move(shortName), "", "", "", ColumnRole::y, Cells(std::move(out)));
}

// x, y and z of a 4 × 3 lattice, row by row; `rows` of its 12 points.
Worksheet latticeSheet(std::size_t rows = 12) {
    // x runs fastest: 0, 0.5, 1, 1.5 for y = 0, then again for y = 10 and y = 20. z numbers the
    // points 0 to 11 in that order.
    std::vector<double> x, y, z;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) {
            x.push_back(0.5 * i);
            y.push_back(10.0 * j);
            z.push_back(i + 4.0 * j);
        }
    // Cutting from the end keeps the three columns in step. With 11 rows the point (1.5, 20) with
    // z = 11 is lost and the lattice has a hole at one corner. More than 12 rows would append
    // zeros, that is, repeated points at (0, 0).
    x.resize(rows);
    y.resize(rows);
    z.resize(rows);
    return sheetOf("Lattice", {cellsColumn("A", x), cellsColumn("B", y), cellsColumn("C", z)});
}

// Goes through the menu, as a user would. The tests here call presentStandardSheets on the fixture
// first.
MatrixView* open(SheetFixture& fx) {
    return openSheet<MatrixView>(fx, {"Data", "XYZ to Matrix (Gridding)…"});
}

}  // namespace

class MatrixSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("MatrixSheetTest"); }
    // QtTest calls this before each test function, and for a data-driven one before each row.
    void init() { folder.setUpTest(); }

    void aCompleteLatticeOpensOnTheRegularMethod() {
        Project p;
        p.worksheets = {Worksheet::empty("Blank"), latticeSheet()};
        // Refers into p, which must not gain or lose worksheets while this is in use. The ids in p
        // serve to recognise the columns in the fixture's project.
        const Worksheet& sheetData = p.worksheets[1];
        SheetFixture fx(p, sidebar::Worksheet{sheetData.id});
        presentStandardSheets(fx);
        MatrixView* sheet = open(fx);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(560, 520));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("XYZ to Matrix (Gridding)"));
        QCOMPARE(sheet->model().x(), std::optional<Uuid>(sheetData.columns[0].id));
        QCOMPARE(sheet->model().y(), std::optional<Uuid>(sheetData.columns[1].id));
        QCOMPARE(sheet->model().z(), std::optional<Uuid>(sheetData.columns[2].id));
        // The column has no long name, so its short name fills both halves of the entry.
        QCOMPARE(part<ColumnPicker>(sheet, "zPicker")->currentText(), QStringLiteral("C  C"));
        QCOMPARE(sheet->model().method(), Gridding::regular);
        auto* methods = part<QComboBox>(sheet, "methodPicker");
        QCOMPARE(methods->count(), 4);
        QCOMPARE(methods->currentText(), QStringLiteral("Regular grid (data already on a grid)"));
        QCOMPARE(methods->itemText(3), QStringLiteral("Delaunay triangulation (linear)"));
        QVERIFY(!part<QSpinBox>(sheet, "nx")->isVisible());
        QVERIFY(!part<QSpinBox>(sheet, "ny")->isVisible());
        QVERIFY(!part<QLabel>(sheet, "methodNote")->isVisible());
        auto* plots = part<QComboBox>(sheet, "plotPicker");
        QCOMPARE(plots->count(), 4);
        QCOMPARE(plots->currentText(), QStringLiteral("Heatmap / Contour"));
        QCOMPARE(plots->itemText(0), QStringLiteral("No graph"));

        // "OK": the sheet closes, then the matrix (4 x values, 3 columns of z) and its heat map.
        clickEnabled(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showMatrix());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{3});
        // The result is appended after the two worksheets of the project, hence index 2.
        const Worksheet& matrix = fx->project().worksheets[2];
        QCOMPARE(matrix.name, std::string("Matrix1"));
        // One column for the x values and one for each of the 3 y values: 1 + 3 = 4. Its rows are
        // the 4 distinct x values.
        QCOMPARE(matrix.columns.size(), std::size_t{4});
        QCOMPARE(matrix.columns[0].values.size(), std::size_t{4});
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        QCOMPARE(fx->project().graphs[0].plots.at(0).kind, PlotKind::heatmap);
    }

    void elevenPointsOpenOnTriangulationWithTheSteppers() {
        Project p;
        // Without the corner point there are 11 points for 4 × 3 = 12 nodes, so the data no longer
        // count as a complete lattice.
        p.worksheets = {latticeSheet(11)};
        SheetFixture fx(p);
        presentStandardSheets(fx);
        MatrixView* sheet = open(fx);
        QCOMPARE(sheet->model().method(), Gridding::triangulation);
        auto* nx = part<QSpinBox>(sheet, "nx");
        auto* ny = part<QSpinBox>(sheet, "ny");
        QVERIFY(nx->isVisible());
        QVERIFY(ny->isVisible());
        QCOMPARE(nx->value(), 60);
        QCOMPARE(ny->value(), 60);
        auto* form = sheet->findChild<QFormLayout*>();
        QVERIFY(form);
        // The count is shown in the form's row label, which has to follow the spin box; it is read
        // again after a step below.
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(nx))->text(), QStringLiteral("Grid points in X: 60"));
        QVERIFY(part<QLabel>(sheet, "methodNote")->isVisible());
        QVERIFY(part<QLabel>(sheet, "methodNote")->text().contains(QStringLiteral("convex hull")));

        // Steps of 5 within 5 … 400.
        nx->stepUp();
        QCOMPARE(sheet->model().nx(), 65);
        QCOMPARE(qobject_cast<QLabel*>(form->labelForField(nx))->text(), QStringLiteral("Grid points in X: 65"));
        // 67 steps lead from 65 to 400; the remaining 33 must leave the value at the limit.
        for (int i = 0; i < 100; ++i) nx->stepUp();
        QCOMPARE(sheet->model().nx(), 400);
        nx->stepUp();
        QCOMPARE(sheet->model().nx(), 400);
        // From 60, 11 steps reach the lower limit of 5.
        for (int i = 0; i < 100; ++i) ny->stepDown();
        QCOMPARE(sheet->model().ny(), 5);
        ny->stepDown();
        QCOMPARE(sheet->model().ny(), 5);
        // ny is left at 10 on purpose: the size of the matrix made at the end depends on it.
        ny->stepUp();
        QCOMPARE(sheet->model().ny(), 10);

        // Inverse distance has its note; "No graph" makes the matrix only, selected.
        auto* methods = part<QComboBox>(sheet, "methodPicker");
        pick(methods, 2);
        QVERIFY(
            part<QLabel>(sheet, "methodNote")->text().startsWith(QStringLiteral("Inverse-distance weighting fills")));
        // The regular method hides the steppers, but their counts survive: nx is still 400 when
        // the next method shows them again.
        pick(methods, 0);
        QVERIFY(!nx->isVisible());
        pick(methods, 1);
        QVERIFY(nx->isVisible());
        QCOMPARE(nx->value(), 400);
        QVERIFY(!part<QLabel>(sheet, "methodNote")->isVisible());
        pick(part<QComboBox>(sheet, "plotPicker"), 0);
        // "No graph" is held as an absent plot kind, not as a kind of its own.
        QCOMPARE(sheet->model().plot(), std::optional<PlotKind>());
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});
        QVERIFY(fx->project().graphs.empty());
        // With no graph to show, the selection moves to the new matrix worksheet.
        QCOMPARE(fx->selection(), std::optional<SidebarItem>(sidebar::Worksheet{fx->project().worksheets[1].id}));
        // An average over a 400 × 10 grid: 400 rows of x and one column per y node.
        QCOMPARE(fx->project().worksheets[1].columns.size(), std::size_t{11});
    }

    // A row is regular when its complete pairs fill every combination of distinct x and y exactly
    // once. Three points span 2 × 2 nodes and miss one; the four corners fill them.
    void theMethodProposed_data() {
        QTest::addColumn<QList<double>>("x");
        QTest::addColumn<QList<double>>("y");
        QTest::addColumn<bool>("regular");
        QTest::newRow("three points") << QList<double>{0, 1, 0} << QList<double>{0, 0, 1} << false;
        QTest::newRow("four corners") << QList<double>{0, 1, 0, 1} << QList<double>{0, 0, 1, 1} << true;
        QTest::newRow("scattered") << QList<double>{0.1, 0.7, 0.35, 0.9, 0.5} << QList<double>{0.2, 0.1, 0.8, 0.6, 0.45}
                                   << false;
        // The deviations of 2e-12 and 3e-12 vanish at nine decimals, so x and y keep two distinct
        // values each and the four points fill 2 × 2 nodes.
        QTest::newRow("equal at nine decimals")
            << QList<double>{0, 1, 0, 1 + 2e-12} << QList<double>{0, 0, 1, 1 - 3e-12} << true;
        // A difference of 1e-6 survives the rounding. That gives three x values and two y values,
        // 6 nodes for 4 points.
        QTest::newRow("apart at the sixth decimal")
            << QList<double>{0, 1, 0, 1 + 1e-6} << QList<double>{0, 0, 1, 1} << false;
        // The pair (1, 1) comes twice: every node is present, but one has two values.
        QTest::newRow("a repeated pair") << QList<double>{0, 1, 0, 1, 1} << QList<double>{0, 0, 1, 1, 1} << false;
        // The third pair lacks its x, so its y of 5 must be dropped too. Counted alone, it would
        // add a third y value and leave nodes without points.
        QTest::newRow("empty cells are passed over")
            << QList<double>{0, 1, gap, 0, 1} << QList<double>{0, 0, 5, 1, 1} << true;
        // Three x values and two y values need 6 points; (2, 1) is absent.
        QTest::newRow("a missing node") << QList<double>{0, 1, 2, 0, 1} << QList<double>{0, 0, 0, 1, 1} << false;
    }
    void theMethodProposed() {
        QFETCH(QList<double>, x);
        QFETCH(QList<double>, y);
        QFETCH(bool, regular);
        // z is constant, as only X and Y decide the proposal; it is there to fill the third
        // numeric column.
        const std::vector<double> z(static_cast<std::size_t>(x.size()), 1.0);
        Project p;
        p.worksheets = {sheetOf("Points", {cellsColumn("A", {x.begin(), x.end()}),
                                           cellsColumn("B", {y.begin(), y.end()}), cellsColumn("C", z)})};
        StateUnderTest state;
        state->setProject(p);
        state->setSelection(sidebar::Worksheet{p.worksheets[0].id});
        MatrixModel model(*state);
        // Starts from a method that is neither of the two expected results, so a match can only
        // come from the proposal made in preselect.
        model.setMethod(Gridding::inverseDistance);
        model.preselect();
        QCOMPARE(model.method(), regular ? Gridding::regular : Gridding::triangulation);
    }

    void onlyNewXOrYColumnsProposeAgain() {
        Worksheet sheetData = latticeSheet();
        // D has 8 distinct values in 12 rows, far from a lattice with A as X. It is added before
        // the worksheet is copied into the project, so the ids used below match.
        sheetData.columns.push_back(cellsColumn("D", {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8}));
        Project p;
        p.worksheets = {sheetData, latticeSheet()};
        SheetFixture fx(p, sidebar::Worksheet{sheetData.id});
        presentStandardSheets(fx);
        MatrixView* sheet = open(fx);
        QCOMPARE(sheet->model().method(), Gridding::regular);
        auto* methods = part<QComboBox>(sheet, "methodPicker");
        pick(methods, 1);  // "Average in each cell", by hand
        QCOMPARE(sheet->model().method(), Gridding::binAverage);

        // Z, the same Y again, the worksheet: no new proposal.
        auto* z = part<ColumnPicker>(sheet, "zPicker");
        // Entries are looked up by column id because entry 0 is "—", which shifts the positions
        // against the column order.
        pick(z, z->entryOf(sheetData.columns[3].id));
        QCOMPARE(sheet->model().z(), std::optional<Uuid>(sheetData.columns[3].id));
        auto* y = part<ColumnPicker>(sheet, "yPicker");
        pick(y, y->entryOf(sheetData.columns[1].id));
        QCOMPARE(sheet->model().method(), Gridding::binAverage);
        auto* worksheets = part<QComboBox>(sheet, "worksheetPicker");
        pick(worksheets, 1);
        QCOMPARE(sheet->model().method(), Gridding::binAverage);
        // The columns stay chosen though the other worksheet has none of them: "OK" does nothing.
        QCOMPARE(sheet->model().x(), std::optional<Uuid>(sheetData.columns[0].id));
        // The picker lists the columns of the worksheet now shown, and the id still held by the
        // model is not among them, so no entry is current.
        QCOMPARE(part<ColumnPicker>(sheet, "xPicker")->currentIndex(), -1);
        pick(worksheets, 0);

        // A new Y proposes again: D is no lattice coordinate, then B is one.
        pick(y, y->entryOf(sheetData.columns[3].id));
        QCOMPARE(sheet->model().method(), Gridding::triangulation);
        QCOMPARE(methods->currentIndex(), 3);
        // Another choice by hand, which the next change of Y has to override.
        pick(methods, 2);
        pick(y, y->entryOf(sheetData.columns[1].id));
        QCOMPARE(sheet->model().method(), Gridding::regular);
        // "—" for X: nothing to test, the method stays, and "OK" waits.
        pick(methods, 1);
        pick(part<ColumnPicker>(sheet, "xPicker"), 0);
        QCOMPARE(sheet->model().x(), std::optional<Uuid>());
        QCOMPARE(sheet->model().method(), Gridding::binAverage);
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // Escape drops the sheet without making a matrix, so the project keeps its two worksheets.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});
    }

    // The label column does not count as numeric, so only X and Y can be preset and Z stays at
    // "—".
    void twoNumericColumnsLeaveZUnset() {
        Project p;
        p.worksheets = {sheetOf("Two", {cellsColumn("A", {1, 2, 3}), cellsColumn("B", {4, 5, 6}),
                                        Column(Uuid::random(), "C", "", "", "", ColumnRole::label, Cells())})};
        SheetFixture fx(p);
        presentStandardSheets(fx);
        MatrixView* sheet = open(fx);
        QVERIFY(sheet->model().y());
        QVERIFY(!sheet->model().z());
        QCOMPARE(part<ColumnPicker>(sheet, "zPicker")->currentText(), QStringLiteral("—"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        auto* z = part<ColumnPicker>(sheet, "zPicker");
        // Entry 0 is "—", 1 is A and 2 is B, so this picks B, which is already Y.
        pick(z, 2);
        QVERIFY(sheet->confirmButton()->isEnabled());  // the same column may serve twice
    }
};

// The class declares Q_OBJECT in a .cpp file, so the moc output has to be included below, after
// the class definition.
LUMETRAX_TEST_MAIN(MatrixSheetTest)

}  // namespace matrix_sheet_test

#include "MatrixSheetTest.moc"

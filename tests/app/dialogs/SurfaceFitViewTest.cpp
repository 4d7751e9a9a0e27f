// The surface-fit dialog as the user meets it: presented for showSurfaceFit, its worksheet and X, Y
// and Z preset from the first three numeric columns whatever their roles, the model picker, the
// formula and "Detect Parameters from Formula", the parameter table without preview, "Fit" kept
// disabled while a chosen column is not in the chosen worksheet, and a plane fitted to exact data.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <cmath>

#include "FitSheetFixture.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/dialogs/fitting/SurfaceFitView.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace surface_fit_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// z = 2 + 3x − 1.5y on x = 0…4, y = 0…3 (20 rows), in columns whose roles are not X, Y and Z.
struct PlaneDocument {
    // Parallel vectors, one entry per row. Row 4·i + j holds x = i and y = j, so row 5 is x = 1, y
    // = 1, z = 2 + 3 − 1.5 = 3.5. The test on exact data compares the fitted column with zs row by
    // row.
    std::vector<double> xs, ys, zs;
    // Filled in the constructor body, because its columns are built from xs, ys and zs, which are
    // still empty while the members are initialised.
    Worksheet plane;
    Worksheet second = sheetOf("Second", {valuesColumn("P", "p", ColumnRole::x, {1, 2, 3, 4, 5}),
                                          valuesColumn("Q", "q", ColumnRole::y, {2, 1, 2, 1, 2}),
                                          valuesColumn("R", "r", ColumnRole::y, {5, 6, 8, 8, 9})});
    // Has no data. It stands first in the project, so a preset that simply took the first
    // worksheet would land here and fail the tests.
    Worksheet blank = Worksheet::empty("Blank");
    PlaneDocument() {
        for (int i = 0; i <= 4; ++i)
            for (int j = 0; j <= 3; ++j) {
                xs.push_back(i);
                ys.push_back(j);
                zs.push_back(2 + 3.0 * i - 1.5 * j);
            }
        // The text column sits at index 2, so the third numeric column is index 3, not 2. "Other"
        // is a fourth numeric column that the preset must leave alone.
        plane = sheetOf(
            "Plane", {valuesColumn("A", "East", ColumnRole::y, xs), valuesColumn("B", "North", ColumnRole::yError, ys),
                      cellsColumn("T", "Notes", ColumnRole::label, {}), valuesColumn("C", "Height", ColumnRole::y, zs),
                      valuesColumn("D", "Other", ColumnRole::x, xs)});
    }
    // The project holds copies of the three worksheets, and the tests go on using the ids of the
    // members here to find them in it.
    Project project() const {
        Project p;
        p.worksheets = {blank, plane, second};
        return p;
    }
};

// Returns null when the dialog does not appear in time, so every caller checks the result with
// QVERIFY before using it.
SurfaceFitView* open(FitSheetFixture& fx) {
    fx->setShowSurfaceFit(true);
    SurfaceFitView* view = nullptr;
    // QTRY_VERIFY leaves the enclosing function with a plain return, which a function returning a
    // pointer does not allow; the lambda gives it a void one. The single "=" is meant: the view is
    // assigned and then tested on each try.
    [&] { QTRY_VERIFY(view = fx.sheet<SurfaceFitView>()); }();
    return view;
}

// Chooses a column as a user would; no id means entry 0, the "—" that stands for no column. A
// failed check here ends only this helper and marks the test as failed, while the calling test
// runs on.
void pickColumn(ColumnPicker* picker, const std::optional<Uuid>& id) {
    const int index = id ? picker->entryOf(*id) : 0;
    QVERIFY(index >= 0);
    picker->setCurrentIndex(index);
    // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
    // the signal is sent by hand.
    emit picker->activated(index);
}

// Unlike the column pickers this one is never asked for an empty choice, so the id must belong to
// a listed worksheet.
void pickWorksheet(WorksheetPicker* picker, const Uuid& id) {
    const int index = picker->entryOf(id);
    QVERIFY(index >= 0);
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

std::vector<std::string> namesOf(const std::vector<FitParameter>& parameters) {
    std::vector<std::string> out;
    for (const FitParameter& p : parameters) out.push_back(p.name);
    return out;
}

// The formula arrives one key at a time, so the view also sees every unfinished text on the way,
// such as "z0 +".
void typeFormula(SurfaceFitView* view, const QString& formula) {
    view->formulaField()->clear();
    QTest::keyClicks(view->formulaField(), formula);
}

}  // namespace

// Each test builds its own document and fixture and shares only the user folder. QtTest runs
// initTestCase once, and init and cleanup around every test.
class SurfaceFitViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("SurfaceFitViewTest"); }
    void init() { folder.setUpTest(); }
    // Runs after a failed test too, so that delayed work such as the report does not reach the
    // next one. The span is far longer than the 350 the tests use themselves.
    void cleanup() { runDelayedBlocks(10000); }

    // Follows one fit from the presets to its results: two new columns, a new worksheet, a 3D
    // graph and a report. The data lie exactly on a plane, so the expected numbers are known in
    // advance.
    void aPlaneOnExactDataIsRecovered() {
        PlaneDocument doc;
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.plane.id});
        SurfaceFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(640, 620));
        // The first three numeric columns, whatever their roles; the text column is passed over.
        QCOMPARE(view->model().worksheetID(), std::optional<Uuid>(doc.plane.id));
        QCOMPARE(view->model().x(), std::optional<Uuid>(doc.plane.columns[0].id));
        QCOMPARE(view->model().y(), std::optional<Uuid>(doc.plane.columns[1].id));
        QCOMPARE(view->model().z(), std::optional<Uuid>(doc.plane.columns[3].id));
        QCOMPARE(view->worksheetPicker()->currentText(), QStringLiteral("Plane"));
        // An entry shows the column's short name, two blanks and its long name.
        QCOMPARE(view->xPicker()->currentText(), QStringLiteral("A  East"));
        QCOMPARE(view->zPicker()->currentText(), QStringLiteral("C  Height"));
        QCOMPARE(view->functionPicker()->currentText(), QStringLiteral("Plane"));
        QCOMPARE(view->formulaField()->text(), QStringLiteral("z0 + a*x + b*y"));
        QVERIFY(!view->parameterTable()->showsPreview());
        QVERIFY(!view->parameterTable()->editableNames());
        // One row for each of z0, a and b.
        QCOMPARE(view->parameterTable()->rowCount(), 3);
        QVERIFY(view->confirmButton()->isEnabled());
        // A short model does not scroll.
        QTRY_VERIFY(!view->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        // For review: the dialog as it opens.
        QVERIFY(view->grab().save(lumetrax::testing::reviewPath("SurfaceFitView-review.png")));

        view->confirmButton()->click();
        // Closing is awaited rather than expected at once; the project is read only after it.
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showSurfaceFit());

        const Project& p = fx->project();
        const Worksheet& sheet = *p.worksheet(doc.plane.id);
        // The five columns of the document plus the two the fit appends, which therefore have the
        // indexes 5 and 6.
        QCOMPARE(sheet.columns.size(), std::size_t{7});
        const Column& fitted = sheet.columns[5];
        const Column& residual = sheet.columns[6];
        // The name is made from the long name of the Z column, "Height", and not from its short
        // name "C".
        QCOMPARE(fitted.longName, std::string("Fit of Height"));
        QCOMPARE(residual.longName, std::string("Residual"));
        for (std::size_t r = 0; r < doc.zs.size(); ++r) {
            // The values are optional, hence the dereference. The fit is numerical, so a small
            // tolerance takes the place of equality.
            QVERIFY(std::fabs(*fitted.values[r] - doc.zs[r]) < 1e-9);
            QVERIFY(std::fabs(*residual.values[r]) < 1e-9);
        }
        // The document's three worksheets and one more, which is added at the end.
        QCOMPARE(p.worksheets.size(), std::size_t{4});
        QCOMPARE(p.worksheets[3].name, std::string("SurfaceFit1"));
        QCOMPARE(p.graphs.size(), std::size_t{1});
        QVERIFY(p.graphs[0].view3D.has_value());
        QCOMPARE(p.graphs[0].plots.size(), std::size_t{2});
        // The surface comes before the points in the list of plots.
        QVERIFY(p.graphs[0].plots[0].kind == PlotKind::surface3D);
        QVERIFY(p.graphs[0].plots[1].kind == PlotKind::scatter3D);

        // The report is handed over by a delayed block, so the blocks have to run before the
        // reports are counted.
        runDelayedBlocks(350);
        QCOMPARE(fx.reports.size(), std::size_t{1});
        QCOMPARE(fx.reports.front().title, QStringLiteral("Surface Fit"));
        const StatTable& table = fx.reports.front().tables.at(0);
        // The parameters in the order of the formula, then R², which is 1 because an exact fit
        // leaves no residuals.
        const std::vector<std::pair<std::string, double>> expected{{"z0", 2}, {"a", 3}, {"b", -1.5}, {"R\u00B2", 1}};
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const auto& row = table.rows.at(k < 3 ? k : 3);
            QCOMPARE(row[0], expected[k].first);
            // On a failure the text of the cell is printed, since the parsed number alone would
            // not show what the table says.
            QVERIFY2(std::fabs(cellNumber(row[1]) - expected[k].second) < 1e-9, row[1].c_str());
        }
    }

    // Column "C" has no values, so it does not count as numeric although its role is Y. With only
    // A and B left, X and Y are preset and Z stays open.
    void twoNumericColumnsLeaveZUnset() {
        Worksheet two = sheetOf(
            "Two", {valuesColumn("A", "a", ColumnRole::x, {1, 2, 3}), valuesColumn("B", "b", ColumnRole::y, {3, 1, 2}),
                    valuesColumn("C", "", ColumnRole::y, {})});
        Project p;
        p.worksheets = {two};
        FitSheetFixture fx(p, sidebar::Worksheet{two.id});
        SurfaceFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->model().y(), std::optional<Uuid>(two.columns[1].id));
        QVERIFY(!view->model().z());
        QCOMPARE(view->zPicker()->currentText(), QStringLiteral("—"));
        // "—", A and B; the column without values is not offered.
        QCOMPARE(view->zPicker()->count(), 3);
        QVERIFY(!view->confirmButton()->isEnabled());
        // The columns may coincide.
        pickColumn(view->zPicker(), two.columns[0].id);
        QVERIFY(view->confirmButton()->isEnabled());
        pickColumn(view->zPicker(), std::nullopt);
        QVERIFY(!view->model().z());
        QVERIFY(!view->confirmButton()->isEnabled());
        // The Return key must not get round the disabled button: the dialog stays open.
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(fx.presenter->currentDialog());
    }

    void withAGraphSelectedTheFirstWorksheetWithDataIsChosen() {
        PlaneDocument doc;
        {
            // The random id belongs to no graph in the project, so the selection gives no hint of
            // a worksheet.
            FitSheetFixture fx(doc.project(), sidebar::Graph{Uuid::random()});
            SurfaceFitView* view = open(fx);
            QVERIFY(view);
            QCOMPARE(view->model().worksheetID(), std::optional<Uuid>(doc.plane.id));
            // Plane and Second; the blank worksheet is not listed.
            QCOMPARE(view->worksheetPicker()->count(), 2);
        }
        {
            Project empty;
            empty.worksheets = {doc.blank};
            FitSheetFixture fx(empty, sidebar::Graph{Uuid::random()});
            SurfaceFitView* view = open(fx);
            QVERIFY(view);
            // Without a worksheet that has data nothing is preset, and the dialog still opens.
            QVERIFY(!view->model().worksheetID());
            QVERIFY(!view->model().x() && !view->model().y() && !view->model().z());
            QCOMPARE(view->worksheetPicker()->count(), 0);
            QVERIFY(!view->confirmButton()->isEnabled());
        }
        {
            // A selected empty worksheet is taken as it is; it offers no columns.
            FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.blank.id});
            SurfaceFitView* view = open(fx);
            QVERIFY(view);
            QCOMPARE(view->model().worksheetID(), std::optional<Uuid>(doc.blank.id));
            QVERIFY(!view->model().x());
            // The model holds the blank worksheet, but the picker does not list it and so shows no
            // entry.
            QCOMPARE(view->worksheetPicker()->currentIndex(), -1);
            QVERIFY(!view->confirmButton()->isEnabled());
        }
    }

    // Columns chosen on one worksheet do not count on another: "Fit" waits for that worksheet's own.
    void aWorksheetChangeDisablesFitUntilItsColumnsAreChosen() {
        PlaneDocument doc;
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.plane.id});
        SurfaceFitView* view = open(fx);
        QVERIFY(view);
        QVERIFY(view->confirmButton()->isEnabled());
        // Only the worksheet is changed; the three column ids in the model still point into Plane.
        pickWorksheet(view->worksheetPicker(), doc.second.id);
        QCOMPARE(view->model().worksheetID(), std::optional<Uuid>(doc.second.id));
        // The old choices stay, but show no entry and do not enable "Fit".
        QCOMPARE(view->model().x(), std::optional<Uuid>(doc.plane.columns[0].id));
        // No entry at all, which differs from entry 0: "—" would mean that no column is chosen,
        // while here one is chosen that this list does not contain.
        QCOMPARE(view->xPicker()->currentIndex(), -1);
        // "—" and the three columns P, Q and R, so the list already follows the new worksheet.
        QCOMPARE(view->xPicker()->count(), 4);
        QVERIFY(!view->confirmButton()->isEnabled());
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(fx.presenter->currentDialog());
        // The model refuses the run by itself, so the rule does not rest on the button alone.
        QVERIFY(!view->model().fit({}));

        pickColumn(view->xPicker(), doc.second.columns[0].id);
        pickColumn(view->yPicker(), doc.second.columns[1].id);
        // Two of the three columns are not enough while Z still belongs to Plane.
        QVERIFY(!view->confirmButton()->isEnabled());
        pickColumn(view->zPicker(), doc.second.columns[2].id);
        QVERIFY(view->confirmButton()->isEnabled());

        // Back on the first worksheet the second's columns do not count either.
        pickWorksheet(view->worksheetPicker(), doc.plane.id);
        QVERIFY(!view->confirmButton()->isEnabled());
        pickWorksheet(view->worksheetPicker(), doc.second.id);
        // Enabled again without a new choice, because the ids from Second stayed in the model
        // during the detour.
        QVERIFY(view->confirmButton()->isEnabled());
        view->confirmButton()->click();
        QTRY_VERIFY(!fx.presenter->currentDialog());
        // Three columns plus the two from the fit. Plane also has five, but those are its original
        // ones: nothing was written there.
        QCOMPARE(fx->project().worksheet(doc.second.id)->columns.size(), std::size_t{5});
        QCOMPARE(fx->project().worksheet(doc.plane.id)->columns.size(), std::size_t{5});
    }

    void detectParametersFromTheFormula() {
        PlaneDocument doc;
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.plane.id});
        SurfaceFitView* view = open(fx);
        QVERIFY(view);
        ParameterTable* table = view->parameterTable();
        // A setting of "a" that detection must keep: fixed.
        table->fixedBox(1)->click();
        // Index 1 is "a", as the Plane model lists z0, a, b.
        QVERIFY(view->model().function().parameters[1].fixed);
        // A copy, so that later edits of the model do not change what is compared.
        const std::vector<FitParameter> before = view->model().function().parameters;

        typeFormula(view, QStringLiteral("z0 + a*x + b*y + c*x*y"));
        QCOMPARE(view->model().function().formula, std::string("z0 + a*x + b*y + c*x*y"));
        // Typing changes the formula only; the model keeps its name and its entry in the picker.
        QCOMPARE(view->model().function().name, std::string("Plane"));
        QCOMPARE(view->functionPicker()->currentText(), QStringLiteral("Plane"));
        view->detectButton()->click();
        std::vector<FitParameter> detected = view->model().function().parameters;
        QCOMPARE(namesOf(detected), (std::vector<std::string>{"z0", "a", "b", "c"}));
        // Whole parameters are compared, so the fixed mark on "a" has to survive the detection as
        // well.
        for (std::size_t k = 0; k < 3; ++k) QCOMPARE(detected[k], before[k]);
        // A name that was not in the list before starts with the value "1".
        QCOMPARE(detected[3], FitParameter("c", "1"));
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->parameters(), detected);

        // b no longer used: dropped; the formula's order is the list's order; pi, e, x and y are
        // never parameters, z is; function names are not identifiers.
        typeFormula(view, QStringLiteral("c*x*y + z0*exp(-x) + pi*e + a*z"));
        view->detectButton()->click();
        detected = view->model().function().parameters;
        QCOMPARE(namesOf(detected), (std::vector<std::string>{"c", "z0", "a", "z"}));
        // "a" has moved from index 1 to 2 and kept its settings: they are matched by name, not by
        // position.
        QCOMPARE(detected[2], before[1]);
        QCOMPARE(detected[3], FitParameter("z", "1"));

        // Another library model drops the edits; the Plane again is the library's own.
        pickData(view->functionPicker(), QStringLiteral("Gauss2D"));
        const SurfaceFunction gauss = SurfaceFunction::library()[2];
        // Guards the index used above; if the library's order changes, this check fails first and
        // tells why.
        QCOMPARE(gauss.name, std::string("Gauss2D"));
        QCOMPARE(view->model().function(), gauss);
        QCOMPARE(view->formulaField()->text(), QString::fromStdString(gauss.formula));
        QCOMPARE(table->rowCount(), static_cast<int>(gauss.parameters.size()));
        pickData(view->functionPicker(), QStringLiteral("Plane"));
        // Equality with the library's entry shows that the fixed mark on "a" and the added
        // parameters are gone.
        QCOMPARE(view->model().function(), SurfaceFunction::library().front());
        QCOMPARE(table->parameters(), SurfaceFunction::library().front().parameters);
    }

    void editedModelIsFittedAsTyped() {
        // A bound typed into the table and an edited formula reach the run.
        PlaneDocument doc;
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.plane.id});
        SurfaceFitView* view = open(fx);
        QVERIFY(view);
        typeFormula(view, QStringLiteral("z0 + a*x + b*y + c*x*y"));
        view->detectButton()->click();
        // Row 1 is "a". The exact slope is 3, so a limit of 2.5 really restricts the fit.
        QTest::keyClicks(view->parameterTable()->upperField(1), "2.5");
        QCOMPARE(view->model().function().parameters[1].upper, std::optional<double>(2.5));
        view->confirmButton()->click();
        QTRY_VERIFY(!fx.presenter->currentDialog());
        runDelayedBlocks(350);
        QCOMPARE(fx.reports.size(), std::size_t{1});
        const StatTable& table = fx.reports.front().tables.at(0);
        QCOMPARE(table.title, std::string("Surface fit: Plane  z = z0 + a*x + b*y + c*x*y"));
        // With four parameters row 3 belongs to "c"; in the three-parameter fit that row holds R².
        QCOMPARE(table.rows.at(3).at(0), std::string("c"));
        // A run that ignored the limit would give 3 here.
        QVERIFY(cellNumber(table.rows.at(1).at(1)) <= 2.5);
    }
};

LUMETRAX_TEST_MAIN(SurfaceFitViewTest)

}  // namespace surface_fit_view_test

#include "SurfaceFitViewTest.moc"

// The model-comparison dialog as the user meets it: presented for showCompareModels, the data set
// preselected from the selection, the model pickers' options and selection values, the rule of
// "Compare", params() for built-in models, library and user functions and names that are gone, and
// a straight line against a quadratic on curved data checked against independent least squares,
// F test and AIC difference; too few points give the one failure message and no worksheet.
#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <cmath>

#include "FitSheetFixture.hpp"
#include "app/dialogs/fitting/CompareModelsView.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace compare_models_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The whole text is compared, so a change of the wording in the app has to be made here too.
const QString failure = QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data.");

// y = 1 + 0.5 x + 0.01 x² with a fixed disturbance, x = 0 … 11: the curvature is real but not
// overwhelming, so the F test's p lies where its digits can be compared.
std::vector<double> curvedX() {
    std::vector<double> x;
    for (int i = 0; i < 12; ++i) x.push_back(i);
    return x;
}
std::vector<double> curvedY() {
    std::vector<double> y;
    // The sine term depends on i alone, so each run sees the same data. At x = 11 the quadratic
    // term adds 1.21, about eight times the disturbance's amplitude of 0.15.
    for (int i = 0; i < 12; ++i) y.push_back(1 + 0.5 * i + 0.01 * i * i + 0.15 * std::sin(2.1 * i));
    return y;
}

// Least squares of a polynomial of the given degree by the normal equations in long double,
// solved by Gaussian elimination with partial pivoting; returns the residual sum.
long double polynomialRSS(const std::vector<double>& x, const std::vector<double>& y, int degree) {
    // A polynomial of degree d has d + 1 coefficients. Each row of the matrix holds the sums of
    // power products and, in the extra last column, the right-hand side. The data must have at
    // least that many distinct x values, or a pivot becomes zero; y must be as long as x.
    const int m = degree + 1;
    std::vector<std::vector<long double>> a(m, std::vector<long double>(m + 1, 0));
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::vector<long double> powers(m, 1);
        // powers[k] becomes x to the power k, so x = 3 with degree 2 gives 1, 3, 9.
        for (int k = 1; k < m; ++k) powers[k] = powers[k - 1] * x[i];
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) a[r][c] += powers[r] * powers[c];
            a[r][m] += powers[r] * y[i];
        }
    }
    for (int col = 0; col < m; ++col) {
        int pivot = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // The row with the largest entry in this column moves up, which keeps the factor f small
        // and limits the rounding error.
        std::swap(a[col], a[pivot]);
        // Rows above the pivot are cleared as well as those below, so the matrix ends up diagonal
        // and needs no back substitution.
        for (int r = 0; r < m; ++r) {
            if (r == col) continue;
            const long double f = a[r][col] / a[col][col];
            for (int c = col; c <= m; ++c) a[r][c] -= f * a[col][c];
        }
    }
    long double rss = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        long double fit = 0, power = 1;
        for (int k = 0; k < m; ++k) {
            // The pivot rows were never scaled to 1, so each coefficient is its right-hand side
            // divided by its diagonal entry.
            fit += a[k][m] / a[k][k] * power;
            power *= x[i];
        }
        rss += (y[i] - fit) * (y[i] - fit);
    }
    return rss;
}

// P(F(1, d) > f) = P(|T_d| > √f): twice the tail of Student's t density, integrated with Simpson's
// rule after s = t0/u maps the tail onto (0, 1].
double fTailOneNumerator(double f, double d) {
    const double t0 = std::sqrt(f);
    // The constant that makes the t density integrate to 1. The gamma functions are taken as
    // logarithms and subtracted first, as they would overflow for large d while their ratio stays
    // moderate.
    const double c = std::exp(std::lgamma((d + 1) / 2) - std::lgamma(d / 2)) / std::sqrt(d * M_PI);
    const auto density = [&](double u) {
        // u = 0 stands for s at infinity. For d above 1 the integrand tends to 0 there, so
        // returning 0 gives the limit and avoids a division by zero; the test uses d = 9.
        if (u <= 0) return 0.0;
        const double s = t0 / u;
        // The factor t0 / u² comes from the substitution: ds = t0 / u² du in size.
        return c * std::pow(1 + s * s / d, -(d + 1) / 2) * t0 / (u * u);
    };
    // Simpson's rule needs an even number of intervals. Inner points weigh 4 when odd and 2 when
    // even, and the two end points weigh 1.
    const int n = 20000;
    double sum = density(0) + density(1);
    for (int k = 1; k < n; ++k) sum += density(static_cast<double>(k) / n) * (k % 2 ? 4 : 2);
    // The step is 1/n, so the sum is divided by 3n; the factor 2 adds the other tail.
    return 2 * sum / (3.0 * n);
}

// Compares a table cell, which is formatted text, with a computed number. The tolerance is
// relative to the expected value, so an expected 0 would demand an exact match. A failure marks
// the test as failed but leaves only this helper, so the caller goes on.
void closeTo(const std::string& cell, double expected, double relative, const char* what) {
    const double value = cellNumber(cell);
    QVERIFY2(std::fabs(value - expected) <= relative * std::fabs(expected),
             qPrintable(QString("%1: %2 vs %3").arg(what, QString::fromStdString(cell)).arg(expected, 0, 'g', 12)));
}

// Column index 1 holds the twelve curved points and index 2 only two values, for the fit that has
// to fail. Column 0 is x and is not a data set of its own.
struct Curved {
    Uuid folder = Uuid::random();
    Worksheet sheet = sheetOf("Curve", {valuesColumn("A", "x", ColumnRole::x, curvedX()),
                                        valuesColumn("B", "Signal", ColumnRole::y, curvedY()),
                                        valuesColumn("C", "Two", ColumnRole::y, {1, 2})});
    Project project() const {
        Project p;
        // The folder is set on a copy with the same ids, so sheet still describes the filed
        // worksheet. The folder lets a test check where the result worksheet is put.
        Worksheet filed = sheet;
        filed.folderID = folder;
        p.worksheets = {filed};
        p.folders = std::vector<ProjectFolder>{ProjectFolder{folder, "Runs", std::nullopt}};
        return p;
    }
    // Makes the same id string that the data picker stores with its entries, from the worksheet
    // and the y column. Valid indices are 0 to 2.
    QString idOf(int column) const {
        DataSource s;
        s.worksheetID = sheet.id;
        s.yColumnID = sheet.columns[static_cast<std::size_t>(column)].id;
        return s.id();
    }
};

// Sets the flag that asks for the dialog and waits until it has been presented. Returns null if it
// does not appear in time, so callers check the pointer before they use it.
CompareModelsView* open(FitSheetFixture& fx) {
    fx->setShowCompareModels(true);
    CompareModelsView* view = nullptr;
    // QTRY_VERIFY leaves its function with a plain return on failure, which would not compile in a
    // function returning a pointer; the void lambda takes that return.
    [&] { QTRY_VERIFY(view = fx.sheet<CompareModelsView>()); }();
    return view;
}

}  // namespace

class CompareModelsViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("CompareModelsViewTest"); }
    void init() { folder.setUpTest(); }
    // Runs after each test, so that delayed work a test has left waiting is not carried into the
    // next one.
    void cleanup() { runDelayedBlocks(10000); }

    void lineAgainstQuadraticAgreesWithIndependentNumbers() {
        Curved doc;
        // The third argument selects the Signal column, which is why the dialog opens with that
        // data set.
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.sheet.id}, {doc.sheet.columns[1].id});
        CompareModelsView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(560, 380));
        QCOMPARE(view->model().sourceID(), doc.idOf(1));
        QCOMPARE(view->dataPicker()->currentData().toString(), doc.idOf(1));
        QCOMPARE(view->modelAPicker()->currentData().toString(), QStringLiteral("builtin.ExpDec1"));
        QCOMPARE(view->modelBPicker()->currentData().toString(), QStringLiteral("builtin.ExpDec2"));
        QVERIFY(view->confirmButton()->isEnabled());
        // For review: the dialog as it opens.
        QVERIFY(view->grab().save(lumetrax::testing::reviewPath("CompareModelsView-review.png")));

        pickData(view->modelAPicker(), QStringLiteral("model.linear"));
        pickData(view->modelBPicker(), QStringLiteral("model.linear"));
        // Comparing a model with itself is not allowed, so the same choice on both sides disables
        // the button until one side changes.
        QVERIFY(!view->confirmButton()->isEnabled());
        pickData(view->modelBPicker(), QStringLiteral("model.polynomial"));
        QVERIFY(view->confirmButton()->isEnabled());
        view->confirmButton()->click();
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showCompareModels());

        const Project& p = fx->project();
        QCOMPARE(p.worksheets.size(), std::size_t{2});
        QCOMPARE(p.worksheets[1].name, std::string("Compare1"));
        QCOMPARE(p.worksheets[1].folderID, std::optional<Uuid>(doc.folder));
        // The worksheet is there as soon as the dialog has gone, but the report follows only after
        // a delay. Checking for no report first and running the delayed blocks afterwards pins
        // that order.
        QVERIFY(fx.reports.empty());
        runDelayedBlocks(350);
        QCOMPARE(fx.reports.size(), std::size_t{1});
        QCOMPARE(fx.reports.front().title, QStringLiteral("Compare Models"));
        const StatTable& table = fx.reports.front().tables.at(0);
        QCOMPARE(table.header, (std::vector<std::string>{"", "Linear", "Polynomial"}));
        QCOMPARE(p.worksheets[1].notes, table.text());

        const std::vector<double> x = curvedX(), y = curvedY();
        const double n = static_cast<double>(x.size());
        const double rss1 = static_cast<double>(polynomialRSS(x, y, 1));
        const double rss2 = static_cast<double>(polynomialRSS(x, y, 2));
        // The line has 2 coefficients and the quadratic 3, so the numerator has 3 - 2 = 1 degree
        // of freedom and is not divided further. The denominator has 12 - 3 = 9.
        const double f = (rss1 - rss2) / (rss2 / (n - 3));
        const double pValue = fTailOneNumerator(f, n - 3);
        // AIC is n ln(RSS / n) + 2k up to a constant. In the difference, quadratic minus line, n
        // cancels inside the logarithm and the one extra parameter costs 2.
        const double aicDifference = n * std::log(rss2 / rss1) + 2;

        const int rss = rowNamed(table, "RSS");
        // Column 0 of a row holds its name, column 1 the line and column 2 the quadratic, as in
        // the header.
        closeTo(table.rows[rss][1], rss1, 1e-5, "RSS line");
        closeTo(table.rows[rss][2], rss2, 1e-5, "RSS quadratic");
        closeTo(table.rows[rowNamed(table, "F (nested)")][1], f, 1e-5, "F");
        const std::string pCell = table.rows[rowNamed(table, "p (nested)")][1];
        QVERIFY2(pValue > 0.01 && pValue < 0.05, qPrintable(QString::number(pValue)));  // shown with four decimals
        // The allowance is half a unit of the fourth decimal, 5e-5, plus a little for the numeric
        // integration.
        QVERIFY2(std::fabs(cellNumber(pCell) - pValue) <= 5.1e-5, qPrintable(QString::fromStdString(pCell)));
        const int aic = rowNamed(table, "AIC");
        // Only the difference is compared, because constants that AIC formulas may add to both
        // models drop out of it. Its tolerance is absolute, as both cells bring their own
        // rounding.
        const double shown = cellNumber(table.rows[aic][2]) - cellNumber(table.rows[aic][1]);
        QVERIFY2(std::fabs(shown - aicDifference) < 2e-4,
                 qPrintable(QString("AIC difference %1 vs %2").arg(shown).arg(aicDifference)));
        QCOMPARE(table.notes.front(), std::string("F test: the model with more parameters fits significantly better "
                                                  "(p < 0.05), if the models are nested."));
        // Intercept and slope make 2, the quadratic term makes 3; the error variance is not
        // counted.
        QCOMPARE(table.rows[rowNamed(table, "Free parameters")],
                 (std::vector<std::string>{"Free parameters", "2", "3"}));
    }

    void tooFewPointsGiveTheMessageAndNoWorksheet() {
        Curved doc;
        // Selects the column with two values. A quadratic has three coefficients, so two points
        // cannot determine it.
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.sheet.id}, {doc.sheet.columns[2].id});
        CompareModelsView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->model().sourceID(), doc.idOf(2));
        pickData(view->modelAPicker(), QStringLiteral("model.linear"));
        pickData(view->modelBPicker(), QStringLiteral("model.polynomial"));
        // Return confirms here in place of a click, so this also covers the key's way to the
        // compare button.
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!fx.presenter->currentDialog());
        // The dialog closes first and the message comes later: none is set yet at this point, and
        // it appears once the delayed blocks have run.
        QVERIFY(!fx->message());
        runDelayedBlocks(400);
        QCOMPARE(fx->message(), std::optional<QString>(failure));
        QCOMPARE(fx->project().worksheets.size(), std::size_t{1});
        QVERIFY(fx.reports.empty());
    }

    void theModelPickersAndParams() {
        Curved doc;
        CustomFitFunction mine("0C2F6E0A-0000-4000-8000-00000000000A", "My line", "User Defined", "y = m*x + c",
                               {FitParameter("m", "1"), FitParameter("c", "0")}, {}, "", false);
        // A graph is selected instead of a worksheet, so no column is there to preselect a data
        // set from.
        FitSheetFixture fx(doc.project(), sidebar::Graph{Uuid::random()});
        fx->fitLibrary().setUserFunctions({mine});
        CompareModelsView* view = open(fx);
        QVERIFY(view);
        // Without a selected column the first data set is chosen.
        QCOMPARE(view->model().sourceID(), doc.idOf(1));
        // B and C are the two data sets, as the x column A does not count as one.
        QCOMPARE(view->dataPicker()->count(), 2);

        QComboBox* picker = view->modelAPicker();
        const QStringList titles{
            "Linear",          "Polynomial",       "Exponential Decay", "Exponential Rise (Box–Lucas)",
            "Gaussian (peak)", "Lorentzian (peak)"};
        const QStringList raw{"linear", "polynomial", "exponentialDecay", "expAssociation", "gaussian", "lorentzian"};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(picker->itemText(i), titles[i]);
            QCOMPARE(picker->itemData(i).toString(), "model." + raw[i]);
        }
        QVERIFY(!picker->itemData(6).isValid());  // the divider
        const auto& library = CustomFitFunction::library();
        // Six built-in models and the divider make 7, then come the library's functions and the
        // one user function. The first library function is therefore at index 7 and the user's at
        // the end.
        QCOMPARE(picker->count(), 7 + static_cast<int>(library.size()) + 1);
        QCOMPARE(picker->itemText(7), QStringLiteral("\u0192 ExpDec1"));
        QCOMPARE(picker->itemData(7).toString(), QStringLiteral("builtin.ExpDec1"));
        QCOMPARE(picker->itemText(picker->count() - 1), QStringLiteral("\u0192 My line"));
        QCOMPARE(picker->itemData(picker->count() - 1).toString(), QString::fromStdString(mine.id));

        // The built-in Gaussian against the library's Gauss is allowed.
        pickData(view->modelAPicker(), QStringLiteral("model.gaussian"));
        pickData(view->modelBPicker(), QStringLiteral("builtin.Gauss"));
        QVERIFY(view->confirmButton()->isEnabled());

        const CompareModelsModel& model = view->model();
        const CompareModelsModel::Run line = model.params(QStringLiteral("model.polynomial"));
        QVERIFY(line.op == AnalysisOp::fit);
        QVERIFY(line.params.fitModel == FitModelKind::polynomial);
        // The dialog has no field for the order, the range or the weighting, so params() fills
        // them in: order 2, the full range and no weights.
        QCOMPARE(line.params.polyOrder, std::int64_t{2});
        QVERIFY(!line.params.limitRange);
        QVERIFY(!line.params.weightByErrors);
        QCOMPARE(line.name, QStringLiteral("Polynomial"));
        const CompareModelsModel::Run user = model.params(QString::fromStdString(mine.id));
        QVERIFY(user.op == AnalysisOp::customFit);
        // The run carries the whole function and not just its id, so the comparison covers its
        // formula and parameters too.
        QCOMPARE(user.params.customFunction, std::optional<CustomFitFunction>(mine));
        QCOMPARE(user.name, QStringLiteral("My line"));
        // A name that is gone, and a "model." text that is no kind: the library's first function.
        for (const QString& gone :
             {QStringLiteral("1B7D1C52-0000-4000-8000-000000000000"), QStringLiteral("model.cubic")}) {
            const CompareModelsModel::Run stand = model.params(gone);
            QVERIFY(stand.op == AnalysisOp::customFit);
            QCOMPARE(stand.params.customFunction, std::optional<CustomFitFunction>(library.front()));
            QCOMPARE(stand.name, QStringLiteral("ExpDec1"));
        }

        // Under Chinese the built-in model is listed under its translated title.
        fx->setLanguage(AppLanguage::zh);
        // The name follows the language in use when params() is called, although the dialog was
        // opened before the change.
        QCOMPARE(model.params(QStringLiteral("model.linear")).name, QStringLiteral("线性"));
    }

    void noDataSetsLeaveCompareDisabled() {
        Project p;
        p.worksheets = {Worksheet::empty("Book1")};
        FitSheetFixture fx(p);
        CompareModelsView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->dataPicker()->count(), 0);
        QVERIFY(!view->confirmButton()->isEnabled());
        // With Compare disabled, Return must leave the dialog open.
        QTest::keyClick(view, Qt::Key_Return);
        QVERIFY(fx.presenter->currentDialog());
        // Called directly, without the button in between, compare() also declines when there is no
        // data set.
        QVERIFY(!view->model().compare({}));
    }
};

LUMETRAX_TEST_MAIN(CompareModelsViewTest)

}  // namespace compare_models_view_test

#include "CompareModelsViewTest.moc"

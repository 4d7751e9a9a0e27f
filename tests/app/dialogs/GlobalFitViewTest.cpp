// The global-fit dialog as the user meets it: presented for showGlobalFit, its worksheet data sets
// ticked from the selection, the tick order, the function picker's sections, the shared and fixed
// ticks, the rule of "Fit", and a fit of two exponential decays sharing their time constant checked
// against an independent least-squares solution of the shared model; the standard registry's
// factories of the three fit-run dialogs.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>

#include "FitSheetFixture.hpp"
#include "app/dialogs/fitting/CompareModelsView.hpp"
#include "app/dialogs/fitting/FormulaBody.hpp"
#include "app/dialogs/fitting/GlobalFitView.hpp"
#include "app/dialogs/fitting/SurfaceFitView.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace global_fit_view_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The decay data: x = 10 i / 399 on every `step`-th row of the result's 400-point grid, so that
// the fitted curves can be read at the data's own x.
struct Decay {
    double y0, amplitude, tau;
    int step;
    double wobble;  // a slow, fixed disturbance that keeps the fit from being exact and moves
                    // each set's own best time constant away from the shared one
    std::vector<int> rows() const {
        std::vector<int> out;
        for (int i = 0; i <= 399; i += step) out.push_back(i);
        if (out.back() != 399) out.push_back(399);
        return out;
    }
    static double x(int row) { return 10.0 * row / 399; }
    double y(int row) const {
        return y0 + amplitude * std::exp(-x(row) / tau) + 0.04 * std::sin(wobble * row + 0.3 * step);
    }
};

const Decay setA{1.0, 5.0, 2.0, 7, 0.05};
const Decay setB{0.5, 3.0, 2.0, 5, 0.03};

Worksheet decaySheet(const std::string& name, const Decay& d, const std::string& yName) {
    std::vector<double> xs, ys;
    for (int row : d.rows()) {
        xs.push_back(Decay::x(row));
        ys.push_back(d.y(row));
    }
    return sheetOf(name, {valuesColumn("A", "Time", ColumnRole::x, xs), valuesColumn("B", yName, ColumnRole::y, ys)});
}

// For a fixed time constant the model y0 + A exp(-x/t) is linear in y0 and A: each set's best
// pair solves a 2 x 2 normal system, and the shared fit minimises the summed residual over t alone
// (variable projection). Long double keeps the sums exact enough for a 1e-9 comparison.
struct Linear {
    long double y0 = 0, amplitude = 0, rss = 0;
};

Linear bestPair(const Decay& d, long double t) {
    long double n = 0, sE = 0, sEE = 0, sY = 0, sEY = 0;
    for (int row : d.rows()) {
        const long double e = std::exp(-static_cast<long double>(Decay::x(row)) / t);
        const long double y = d.y(row);
        n += 1;
        sE += e;
        sEE += e * e;
        sY += y;
        sEY += e * y;
    }
    const long double det = n * sEE - sE * sE;
    Linear out;
    out.amplitude = (n * sEY - sE * sY) / det;
    out.y0 = (sY - out.amplitude * sE) / n;
    for (int row : d.rows()) {
        const long double r =
            d.y(row) - out.y0 - out.amplitude * std::exp(-static_cast<long double>(Decay::x(row)) / t);
        out.rss += r * r;
    }
    return out;
}

// Golden-section search of a unimodal function on [lo, hi].
template <class F>
long double argmin(F f, long double lo, long double hi) {
    const long double g = (std::sqrt(5.0L) - 1) / 2;
    long double a = lo, b = hi, c = b - g * (b - a), d = a + g * (b - a);
    long double fc = f(c), fd = f(d);
    for (int k = 0; k < 200 && b - a > 1e-13L; ++k) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - g * (b - a);
            fc = f(c);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + g * (b - a);
            fd = f(d);
        }
    }
    return (a + b) / 2;
}

struct TwoDecays {
    Worksheet sheet1 = decaySheet("Run1", setA, "Decay A");
    Worksheet sheet2 = decaySheet("Run2", setB, "Decay B");
    Project project() const {
        Project p;
        p.worksheets = {sheet1, sheet2};
        return p;
    }
    QString idOf(const Worksheet& sheet) const {
        DataSource s;
        s.worksheetID = sheet.id;
        s.yColumnID = sheet.columns[1].id;
        return s.id();
    }
};

void tick(GlobalFitView* view, const QString& id, bool on) {
    QListWidget* list = view->datasetList();
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == id) {
            list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
            return;
        }
    QFAIL(qPrintable("not listed: " + id));
}

GlobalFitView* open(FitSheetFixture& fx) {
    fx->setShowGlobalFit(true);
    GlobalFitView* view = nullptr;
    [&] { QTRY_VERIFY(view = fx.sheet<GlobalFitView>()); }();
    return view;
}

}  // namespace

class GlobalFitViewTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("GlobalFitViewTest"); }
    void init() { folder.setUpTest(); }
    void cleanup() { runDelayedBlocks(10000); }

    void sharedTimeConstantAgreesWithTheIndependentSolution() {
        TwoDecays doc;
        FitSheetFixture fx(doc.project(), sidebar::Graph{Uuid::random()});
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(620, 680));
        QCOMPARE(view->datasetList()->count(), 2);
        QVERIFY(view->model().chosen().empty());
        QVERIFY(!view->confirmButton()->isEnabled());

        // Tick B first, then A: the run names and stores its sets in that order.
        tick(view, doc.idOf(doc.sheet2), true);
        QVERIFY(!view->confirmButton()->isEnabled());
        tick(view, doc.idOf(doc.sheet1), true);
        QVERIFY(view->confirmButton()->isEnabled());
        QCOMPARE(view->model().chosen(), (std::vector<QString>{doc.idOf(doc.sheet2), doc.idOf(doc.sheet1)}));
        QCOMPARE(view->formulaLabel()->text(), QStringLiteral("y = y0 + A1*exp(-x/t1)"));
        QCOMPARE(view->parameterRows(), 3);
        // A short model does not scroll.
        QTRY_VERIFY(!view->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
        // For review: the dialog with two sets ticked.
        QVERIFY(view->grab().save(lumetrax::testing::reviewPath("GlobalFitView-review.png")));
        const std::vector<std::string> names = view->model().function().parameterNames();
        const int tIndex = static_cast<int>(std::find(names.begin(), names.end(), "t1") - names.begin());
        QVERIFY(tIndex < 3);
        view->sharedBox(tIndex)->click();
        QCOMPARE(view->model().shared(), (std::set<std::string>{"t1"}));
        view->confirmButton()->click();
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showGlobalFit());

        // The independent solution.
        const auto total = [](long double t) { return bestPair(setA, t).rss + bestPair(setB, t).rss; };
        const long double tau = argmin(total, 0.5L, 8.0L);
        const Linear a = bestPair(setA, tau), b = bestPair(setB, tau);
        // Each set fitted alone settles elsewhere, by more than the tolerances below.
        const long double tauA = argmin([](long double t) { return bestPair(setA, t).rss; }, 0.5L, 8.0L);
        const long double tauB = argmin([](long double t) { return bestPair(setB, t).rss; }, 0.5L, 8.0L);
        QVERIFY(std::fabs(static_cast<double>(tauA - tau)) > 1e-3);
        QVERIFY(std::fabs(static_cast<double>(tauB - tau)) > 1e-3);

        const Project& p = fx->project();
        QCOMPARE(p.worksheets.size(), std::size_t{3});
        const Worksheet& result = p.worksheets[2];
        QCOMPARE(result.name, std::string("GlobalFit1"));
        QCOMPARE(result.columns.size(), std::size_t{3});
        QCOMPARE(result.columns[1].longName, std::string("Fit of Decay B"));
        QCOMPARE(result.columns[2].longName, std::string("Fit of Decay A"));
        // The curves at the data's x: the fitted parameters, and the residual sum from them.
        long double rss = 0;
        const std::pair<const Decay*, Linear> sets[] = {{&setB, b}, {&setA, a}};
        for (std::size_t j = 0; j < 2; ++j) {
            const auto& [decay, best] = sets[j];
            const Column& curve = result.columns[j + 1];
            for (int row : decay->rows()) {
                const double expected = static_cast<double>(
                    best.y0 + best.amplitude * std::exp(-static_cast<long double>(Decay::x(row)) / tau));
                const double fitted = *curve.values[static_cast<std::size_t>(row)];
                QVERIFY2(std::fabs(fitted - expected) < 1e-7,
                         qPrintable(QString("set %1 row %2: %3 vs %4").arg(j).arg(row).arg(fitted).arg(expected)));
                const long double r = decay->y(row) - fitted;
                rss += r * r;
            }
        }
        QVERIFY2(std::fabs(static_cast<double>(rss / total(tau) - 1)) < 1e-8,
                 qPrintable(QString("%1 vs %2").arg(double(rss)).arg(double(total(tau)))));

        QCOMPARE(p.graphs.size(), std::size_t{1});
        QCOMPARE(p.graphs[0].plots.size(), std::size_t{4});
        QCOMPARE(p.graphs[0].plots[0].yColumnID, doc.sheet2.columns[1].id);
        QCOMPARE(p.graphs[0].plots[2].yColumnID, doc.sheet1.columns[1].id);

        // The report: sets headed in tick order, one shared time constant, the residual sums.
        QVERIFY(fx.reports.empty());
        runDelayedBlocks(350);
        QCOMPARE(fx.reports.size(), std::size_t{1});
        QCOMPARE(fx.reports.front().title, QStringLiteral("Global Fit"));
        const StatTable& table = fx.reports.front().tables.at(0);
        QCOMPARE(table.header, (std::vector<std::string>{"Parameter", "Decay B", "SE", "Decay A", "SE"}));
        const int tRow = rowNamed(table, "t1 (shared)");
        QVERIFY(tRow >= 0);
        QVERIFY(std::fabs(cellNumber(table.rows[tRow][1]) / static_cast<double>(tau) - 1) < 1e-5);
        QCOMPARE(table.rows[tRow][1], table.rows[tRow][3]);
        const int rssRow = rowNamed(table, "RSS");
        QVERIFY(std::fabs(cellNumber(table.rows[rssRow][1]) / static_cast<double>(b.rss) - 1) < 1e-5);
        QVERIFY(std::fabs(cellNumber(table.rows[rssRow][3]) / static_cast<double>(a.rss) - 1) < 1e-5);
    }

    void aSelectedWorksheetPresetsItsColumnsInListOrder() {
        // Three Y columns of one worksheet, a second worksheet, and a graph whose plot must not be offered.
        Worksheet three = sheetOf(
            "Three",
            {valuesColumn("A", "x", ColumnRole::x, {1, 2, 3, 4}), valuesColumn("B", "b", ColumnRole::y, {1, 2, 3, 5}),
             valuesColumn("C", "c", ColumnRole::y, {2, 2, 3, 4}), valuesColumn("D", "d", ColumnRole::y, {3, 2, 1, 1})});
        Worksheet other = sheetOf("Other", {valuesColumn("P", "x", ColumnRole::x, {1, 2, 3}),
                                            valuesColumn("Q", "q", ColumnRole::y, {4, 5, 7})});
        Project p;
        p.worksheets = {other, three};
        FitSheetFixture fx(p, sidebar::Worksheet{three.id});
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->datasetList()->count(), 4);
        std::vector<QString> expected;
        for (int k = 1; k <= 3; ++k) {
            DataSource s;
            s.worksheetID = three.id;
            s.yColumnID = three.columns[k].id;
            expected.push_back(s.id());
        }
        QCOMPARE(view->model().chosen(), expected);
        QVERIFY(view->confirmButton()->isEnabled());
        int ticked = 0;
        for (int i = 0; i < view->datasetList()->count(); ++i)
            ticked += view->datasetList()->item(i)->checkState() == Qt::Checked;
        QCOMPARE(ticked, 3);

        // Unticking the first keeps the others in order; ticking it again puts it last.
        tick(view, expected[0], false);
        QCOMPARE(view->model().chosen(), (std::vector<QString>{expected[1], expected[2]}));
        tick(view, expected[0], true);
        QCOMPARE(view->model().chosen(), (std::vector<QString>{expected[1], expected[2], expected[0]}));
    }

    void graphPlotsAreNotOffered() {
        Worksheet data = sheetOf("Data", {valuesColumn("A", "x", ColumnRole::x, {1, 2, 3, 4}),
                                          valuesColumn("B", "b", ColumnRole::y, {1, 2, 3, 5})});
        Project p;
        p.worksheets = {data};
        FitSheetFixture fx(p);
        fx->makePlotsCore(data.id, {data.columns[1].id}, PlotKind::line, false, std::nullopt);
        endTurn();
        QVERIFY(fx->activeGraphID());
        const std::vector<DataSource> all = fx->dataSources();
        QCOMPARE(all.size(), std::size_t{2});  // the graph's curve and the worksheet column
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->datasetList()->count(), 1);
        QCOMPARE(view->datasetList()->item(0)->data(Qt::UserRole).toString(), all[1].id());
    }

    void theFunctionPickerAndParameterEdits() {
        FitSheetFixture fx(TwoDecays().project());
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        QCOMPARE(view->model().functionID(), std::string("builtin.ExpDec1"));

        // One section per category, headed by the category, then its functions by id.
        QComboBox* picker = view->functionPicker();
        QCOMPARE(picker->currentText(), QStringLiteral("ExpDec1"));
        const auto* items = qobject_cast<QStandardItemModel*>(picker->model());
        QVERIFY(items);
        QCOMPARE(picker->itemText(0), QStringLiteral("Exponential"));
        QVERIFY(!(items->item(0)->flags() & Qt::ItemIsEnabled));
        QCOMPARE(picker->itemData(1).toString(), QStringLiteral("builtin.ExpDec1"));
        int sections = 0, functions = 0;
        for (int i = 0; i < picker->count(); ++i) {
            if (picker->itemData(i).isValid())
                ++functions;
            else if (!picker->itemText(i).isEmpty())
                ++sections;
        }
        QCOMPARE(sections, static_cast<int>(fx->fitLibrary().categories().size()));
        QCOMPARE(functions, static_cast<int>(CustomFitFunction::library().size()));

        // Edits: shared, fixed and an initial value; choosing the same function keeps them.
        view->sharedBox(0)->click();
        view->fixedBox(1)->click();
        QTest::keyClicks(view->initialField(2), "*2");
        const CustomFitFunction edited = view->model().function();
        QVERIFY(edited.parameters[1].fixed);
        QCOMPARE(edited.parameters[2].initial, CustomFitFunction::library().front().parameters[2].initial + "*2");
        pickData(picker, QStringLiteral("builtin.ExpDec1"));
        QCOMPARE(view->model().function(), edited);
        QCOMPARE(view->model().shared().size(), std::size_t{1});

        // An unparseable initial value disables "Fit"; correcting it enables it again.
        tick(view, view->datasetList()->item(0)->data(Qt::UserRole).toString(), true);
        tick(view, view->datasetList()->item(1)->data(Qt::UserRole).toString(), true);
        QVERIFY(view->confirmButton()->isEnabled());
        QTest::keyClicks(view->initialField(2), "*(");
        QVERIFY(!view->confirmButton()->isEnabled());
        QTest::keyClick(view->initialField(2), Qt::Key_Backspace);
        QTest::keyClick(view->initialField(2), Qt::Key_Backspace);
        QVERIFY(view->confirmButton()->isEnabled());

        // Another function: its own settings, no shared ticks.
        pickData(picker, QStringLiteral("builtin.ExpDec2"));
        const CustomFitFunction expDec2 = *fx->fitLibrary().functionNamed("builtin.ExpDec2");
        QCOMPARE(view->model().function(), expDec2);
        QVERIFY(view->model().shared().empty());
        QCOMPARE(view->parameterRows(), static_cast<int>(expDec2.parameters.size()));
        for (int r = 0; r < view->parameterRows(); ++r) {
            QVERIFY(!view->sharedBox(r)->isChecked());
            QCOMPARE(view->initialField(r)->text(),
                     QString::fromStdString(expDec2.parameters[static_cast<std::size_t>(r)].initial));
        }
        QCOMPARE(view->formulaLabel()->text(), "y = " + customFitterBody(QString::fromStdString(expDec2.formula)));

        // A user function whose formula has no "name =" shows it as stored.
        CustomFitFunction bare("user.bare", "Bare", "User Defined", " a*x + b",
                               {FitParameter("a", "1"), FitParameter("b", "0")}, {}, "", false);
        fx->fitLibrary().setUserFunctions({bare});
        GlobalFitModel model(*fx);
        model.setFunctionID("user.bare");
        QCOMPARE(model.formulaLine(), QStringLiteral("y =  a*x + b"));
    }

    void aFailedFitIsShownAfterTheDialogClosed() {
        // Two points per set cannot carry three parameters each.
        Worksheet tiny1 = sheetOf(
            "T1", {valuesColumn("A", "x", ColumnRole::x, {1, 2}), valuesColumn("B", "b", ColumnRole::y, {3, 1})});
        Worksheet tiny2 = sheetOf(
            "T2", {valuesColumn("A", "x", ColumnRole::x, {1, 2}), valuesColumn("B", "c", ColumnRole::y, {2, 1})});
        Project p;
        p.worksheets = {tiny1, tiny2};
        FitSheetFixture fx(p);
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        for (int i = 0; i < 2; ++i) tick(view, view->datasetList()->item(i)->data(Qt::UserRole).toString(), true);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});
        QVERIFY(!fx->message());
        runDelayedBlocks(400);
        QVERIFY(fx->message());
        QVERIFY(fx->message()->startsWith(
            QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data.\n")));
    }

    // The program's own registry presents the three fit-run dialogs for their requests.
    void theStandardRegistryHoldsTheFitRunDialogs() {
        StateUnderTest state;
        QWidget parent;
        const SheetRegistry registry = SheetRegistry::standard();
        const auto make = [&](SheetKind kind) -> QDialog* {
            const SheetRegistry::Factory* factory = registry.factory(kind);
            return factory ? (*factory)(*state, &parent) : nullptr;
        };
        QVERIFY(qobject_cast<GlobalFitView*>(make(SheetKind::globalFit)));
        QVERIFY(qobject_cast<CompareModelsView*>(make(SheetKind::compareModels)));
        QVERIFY(qobject_cast<SurfaceFitView*>(make(SheetKind::surfaceFit)));
    }

    void cancelKeepsNothing() {
        TwoDecays doc;
        FitSheetFixture fx(doc.project(), sidebar::Worksheet{doc.sheet1.id});
        GlobalFitView* view = open(fx);
        QVERIFY(view);
        QTest::keyClick(view, Qt::Key_Escape);
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showGlobalFit());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});
    }
};

LUMETRAX_TEST_MAIN(GlobalFitViewTest)

}  // namespace global_fit_view_test

#include "GlobalFitViewTest.moc"

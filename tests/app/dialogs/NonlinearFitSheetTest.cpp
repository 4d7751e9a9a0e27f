// The nonlinear fit sheet as the user meets it: presented for showNonlinearFit, driven with the
// mouse and keyboard. The formula line, the opening state, the preview of starting values (X
// range in either order, expressions that do not parse or have no finite value), the browser's
// search, the library actions through the function editor (a copy of a built-in, saving, deleting,
// a library file that cannot be written), the weighting rule, and "Fit", whose result must agree
// with an independent least-squares fit of the same model.
#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/fitting/FormulaBody.hpp"
#include "app/dialogs/fitting/FunctionEditorView.hpp"
#include "app/dialogs/fitting/NonlinearFitView.hpp"
#include "app/dialogs/fitting/ParameterTable.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/libraries/UserFiles.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"

namespace nonlinear_fit_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The checks return from this helper only, so a failed one marks the test as failed while the
// calling test runs on. They stand before the click because a hidden or disabled button would
// swallow it, and the trouble would show up only in some later comparison.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    // Near the leading edge: a check box takes clicks on its box and label only.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(8, button->width() / 2), button->height() / 2));
}

// Works by key events rather than setText, so the field emits textEdited as it does for a user.
// Select-all with Backspace empties it first, and an empty text therefore just clears the field.
// No Return is sent, so a caller that needs the edit committed has to emit editingFinished itself.
void typeInto(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(field, text);
}

// Gives the column a fresh random id on each call, so two columns with equal values, such as B and
// D, are still told apart by id.
Column valuesColumn(std::string name, ColumnRole role, const std::vector<double>& values) {
    // The range constructor wraps each double in a filled optional, so the column has no empty
    // cells.
    std::vector<std::optional<double>> cells(values.begin(), values.end());
    return Column(Uuid::random(), std::move(name), "", "", "", role, Cells(std::move(cells)));
}

// "Decay": A x from 0 to 10 in steps of 0.25; B a noisy single exponential decay with its error
// column C; D the same decay without errors. "Small": P x 1..4, Q y 10, 6, 4, 3.
struct FitDocument {
    // The raw numbers stay beside the worksheets so that a test can hand the reference fit exactly
    // the data the program was given.
    std::vector<double> x;
    std::vector<double> y;
    Worksheet decay;
    Worksheet small;

    FitDocument() {
        // 41 points, i = 0 to 40, the last at 0.25 * 40 = 10. Multiples of 0.25 are exact in
        // binary, so tests may compare x values and range ends without a tolerance.
        for (int i = 0; i <= 40; ++i) {
            const double xi = 0.25 * i;
            x.push_back(xi);
            // The curve has y0 = 1.5, A = 4 and t = 2.2. The noise is a sine of amplitude 0.05 and
            // not a random number, so the data and the fitted values are the same on each run.
            y.push_back(1.5 + 4.0 * std::exp(-xi / 2.2) + 0.05 * std::sin(7.3 * i));
        }
        // The column order matters: tests address B as index 1 and D as index 3, and the error
        // column C has to follow B and not D for the weighting tests to tell the two apart.
        decay = sheetOf("Decay", {valuesColumn("A", ColumnRole::x, x), valuesColumn("B", ColumnRole::y, y),
                                  valuesColumn("C", ColumnRole::yError, std::vector<double>(x.size(), 0.1)),
                                  valuesColumn("D", ColumnRole::y, y)});
        small = sheetOf(
            "Small", {valuesColumn("P", ColumnRole::x, {1, 2, 3, 4}), valuesColumn("Q", ColumnRole::y, {10, 6, 4, 3})});
    }
    // The worksheets are copied with their ids, so ids taken from this object also name the sheets
    // and columns in the project under test.
    Project project() const {
        Project p;
        p.worksheets = {decay, small};
        return p;
    }
    // The id is built through DataSource itself, so the tests do not depend on how it is spelled.
    // yColumn is an index into the sheet's columns, where 0 is the x column.
    QString sourceID(const Worksheet& sheet, std::size_t yColumn) const {
        return DataSource{sheet.id, sheet.columns[yColumn].id, std::nullopt, std::nullopt, std::nullopt, {}, {}}.id();
    }
};

// The least-squares fit of y0 + A exp(-x/t), found without the program's fitter: for a fixed t
// the model is linear in y0 and A (solved exactly by the 2 x 2 normal equations), so the residual
// sum is a function of t alone, minimised by golden-section search.
struct ExponentialFit {
    // rss is the residual sum of squares for these three values, the quantity the search over t
    // compares.
    double y0 = 0, a = 0, t = 0, rss = 0;
};

// With e = exp(-x/t) the model is y0 + A*e, a straight line in e. One pass gathers the sums for
// the normal equations n*y0 + se*A = sy and se*y0 + see*A = sey; Cramer's rule then gives both
// unknowns, and a second pass sums the squared residuals.
ExponentialFit linearPartFor(const std::vector<double>& x, const std::vector<double>& y, double t) {
    double n = 0, se = 0, see = 0, sy = 0, sey = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double e = std::exp(-x[i] / t);
        n += 1;
        se += e;
        see += e * e;
        sy += y[i];
        sey += e * y[i];
    }
    // The determinant is zero when e has the same value at all points, so x needs at least two
    // different values. The test data always have many.
    const double det = n * see - se * se;
    ExponentialFit fit;
    fit.t = t;
    fit.y0 = (sy * see - se * sey) / det;
    fit.a = (n * sey - se * sy) / det;
    // The residuals need the finished y0 and A, hence a second loop over the points.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double r = y[i] - fit.y0 - fit.a * std::exp(-x[i] / t);
        fit.rss += r * r;
    }
    return fit;
}

// Each step keeps the golden share, about 0.618, of the bracket, so 200 steps shrink it far below
// double precision. The result relies on t lying between 0.2 and 20 and on a single minimum there.
// Comparing sums near a flat minimum fixes t to roughly 1e-8, still well inside the 1e-6 the tests
// allow.
ExponentialFit independentExponentialFit(const std::vector<double>& x, const std::vector<double>& y) {
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double lo = 0.2, hi = 20;
    for (int i = 0; i < 200; ++i) {
        // m1 is always the lower inner point. In the first step the bracket 0.2 to 20 gives m1 of
        // about 7.76 and m2 of about 12.44; with t near 2.2 the sum is smaller at m1, so the upper
        // end moves down to 12.44.
        const double m1 = hi - golden * (hi - lo);
        const double m2 = lo + golden * (hi - lo);
        if (linearPartFor(x, y, m1).rss < linearPartFor(x, y, m2).rss)
            hi = m2;
        else
            lo = m1;
    }
    // One more linear solve at the middle of the bracket, so that y0, A and rss belong to exactly
    // the t that is returned.
    return linearPartFor(x, y, (lo + hi) / 2);
}

// Rows follow the order of the function's parameters: for ExpDec1 row 0 is y0, row 1 is A1 and row
// 2 is t1. The row has to exist.
QString previewCell(NonlinearFitView* sheet, int row) {
    return sheet->parameterTable()->previewLabel(row)->text();
}

}  // namespace

// QtTest finds the private slots through the meta-object and runs them one by one, which is why
// the moc output is included at the end of this source file. Tests build their own document and
// sheet, so none depends on what another left in memory; the user folder fixture is the one member
// they share and is set up anew before each test.
class NonlinearFitSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

    // Presents the sheet as the Analysis menu's command does.
    static NonlinearFitView* present(SheetFixture& fx) {
        // Setting the flag is the whole command: the sheet appears in answer to it, possibly after
        // a turn of the event loop, so the pointer is polled and not read once.
        fx->setShowNonlinearFit(true);
        NonlinearFitView* sheet = nullptr;
        // The QtTest macros leave the function by a plain return, which does not compile where a
        // pointer is returned, so they sit in lambdas. A failure there does not stop this
        // function: the sheet may come back null, and callers check it before use.
        [&] { QTRY_VERIFY((sheet = fx.sheet<NonlinearFitView>())); }();
        if (sheet) [&] { QVERIFY(QTest::qWaitForWindowExposed(sheet)); }();
        return sheet;
    }

private slots:
    // QtTest calls initTestCase once before the first test and init before each test, so the
    // program-wide set-up comes first.
    void initTestCase() { folder.setUpProgram("NonlinearFitSheetTest"); }
    void init() { folder.setUpTest(); }

    // The rule the rows pin down: if a name of letters, digits and underscores, with optional
    // blanks around it, stands before the first equals sign, the line shows only what follows,
    // without the blanks around it. Otherwise the formula comes back unchanged.
    void theFormulaLineShowsTheRightHandSide_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("body");
        QTest::newRow("plain") << "y = a*x + b"
                               << "a*x + b";
        // The tab behind the body is trimmed as a blank, and the underscore and digit count as
        // part of the name.
        QTest::newRow("underscore and tab") << "y_1=  a\t"
                                            << "a";
        QTest::newRow("blanks before the name") << "  \ty  = a"
                                                << "a";
        QTest::newRow("Greek letter") << "\u03b1 = a"
                                      << "a";
        // Letters and digits are meant in the Unicode sense: U+0663 is a digit although it is not
        // one of 0 to 9.
        QTest::newRow("letter and Arabic-Indic digit") << "y\u0663 = a"
                                                       << "a";
        // The accent is a combining mark of its own behind the e, neither letter nor digit, and
        // must still count as part of the name.
        QTest::newRow("decomposed accent") << "e\u0301 = a"
                                           << "a";
        QTest::newRow("ends in =") << "y ="
                                   << "";
        // The cut is at the first equals sign, so the second one stays in the body.
        QTest::newRow("double =") << "y == a"
                                  << "= a";
        // Only blanks and tabs are trimmed; a line break is kept.
        QTest::newRow("line break after the body stays") << "y = a\n"
                                                         << "a\n";
        // From here on the left side is not a plain name, or there is none, and the text has to
        // come back untouched, outer blanks included.
        QTest::newRow("bracket") << "f(x) = a*x"
                                 << "f(x) = a*x";
        QTest::newRow("dot") << "y.1 = a"
                             << "y.1 = a";
        QTest::newRow("operator") << "y+1 = a"
                                  << "y+1 = a";
        QTest::newRow("only blanks") << "  = a*x"
                                     << "  = a*x";
        // A line break between the name and the equals sign is not accepted as a blank, so no name
        // is recognised.
        QTest::newRow("line break in the name") << "y\n= a"
                                                << "y\n= a";
        QTest::newRow("no =, untrimmed") << "  a*x + b "
                                         << "  a*x + b ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void theFormulaLineShowsTheRightHandSide() {
        QFETCH(QString, formula);
        QFETCH(QString, body);
        QCOMPARE(customFitterBody(formula), body);
    }

    void opensOnTheFirstBuiltInWithTheDataRange() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        // Index 3 is column D, the data set without errors. It is not the first one in the sheet,
        // so a preselection that ignored the selected column would be noticed.
        fx->setSelectedColumnIDs({doc.decay.columns[3].id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(860, 680));
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Nonlinear Curve Fit"));
        QCOMPARE(sheet->model().selectedID(), std::string("builtin.ExpDec1"));
        // Opening the sheet already records the function it fell back to, without any choice by
        // the user.
        QCOMPARE(fx->lastCustomFunctionID(), std::optional<std::string>("builtin.ExpDec1"));
        QCOMPARE(sheet->browser()->currentItem()->text(0), QStringLiteral("ExpDec1"));
        QCOMPARE(sheet->functionHeading()->text(), QStringLiteral("ExpDec1"));
        QCOMPARE(sheet->formulaLine()->text(), QStringLiteral("y = y0 + A1*exp(-x/t1)"));
        QVERIFY(sheet->notesLabel()->isVisible());
        // The selected column is the preselected data set; the range is its x extent.
        QCOMPARE(sheet->model().sourceID(), doc.sourceID(doc.decay, 3));
        QCOMPARE(sheet->dataPicker()->currentData().toString(), doc.sourceID(doc.decay, 3));
        // The three y columns of both worksheets are offered: B, D and Q. The error column C is
        // not a data set of its own.
        QCOMPARE(sheet->dataPicker()->count(), 3);
        QCOMPARE(sheet->model().params().rangeMin, 0.0);
        QCOMPARE(sheet->model().params().rangeMax, 10.0);
        QVERIFY(!sheet->limitRangeBox()->isChecked());
        QVERIFY(!sheet->fromField()->isVisible());
        // The From and To fields appear only while the range is limited, and they come filled with
        // the data's own range.
        sheet->limitRangeBox()->click();
        QVERIFY(sheet->fromField()->isVisible());
        // The expected text is written with the field's locale, so the comparison holds whatever
        // the decimal sign is.
        QCOMPARE(sheet->toField()->text(), NumberField::written(10, sheet->toField()->locale()));
        // No error column beside D: no weighting.
        QVERIFY(!sheet->weightBox()->isEnabled());
        QVERIFY(sheet->confirmButton()->isEnabled());
        QCOMPARE(sheet->parameterTable()->rowCount(), 3);
        // For a built-in function the names are fixed and deletion is off; only its starting
        // values can be changed here.
        QVERIFY(!sheet->parameterTable()->editableNames());
        QVERIFY(!sheet->deleteButton()->isEnabled());
    }

    void aRememberedFunctionThatIsGoneFallsBack() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        // An id that belongs to no function in the library, as after the remembered one was
        // deleted.
        fx->setLastCustomFunctionID("3C1B0E0A-0000-4000-8000-000000000000");
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().selectedID(), std::string("builtin.ExpDec1"));
        // The stale id is replaced in the document as well, not just passed over by the sheet.
        QCOMPARE(fx->lastCustomFunctionID(), std::optional<std::string>("builtin.ExpDec1"));
    }

    // A function is still selected without data, so its three parameter rows exist; with no points
    // to evaluate the starting values on, each shows a dash.
    void noDataMeansNoFitAndDashes() {
        SheetFixture fx(Project{});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->dataPicker()->count(), 0);
        QVERIFY(sheet->model().sourceID().isEmpty());
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QVERIFY(!sheet->weightBox()->isEnabled());
        for (int row = 0; row < 3; ++row) QCOMPARE(previewCell(sheet, row), QStringLiteral("\u2014"));
    }

    // The new-function template, saved from the editor, on x 1..4, y 10 6 4 3: ylast 3,
    // yfirst-ylast 7, xrange/3 1; within x from 3.5 down to 1.5 (points 2 and 3): 4, 2, 1/3.
    void thePreviewOfTheTemplateOnSmallData() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.small.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        // With no column selected, the sheet takes the first y column of the worksheet that is
        // open, here Q.
        QCOMPARE(sheet->model().sourceID(), doc.sourceID(doc.small, 1));
        click(sheet->newButton());
        // The editor opens and closes through the event loop, so both are waited for before
        // anything in it or behind it is read.
        QTRY_VERIFY(sheet->editor());
        FunctionEditorView* editor = sheet->editor();
        QCOMPARE(editor->titleLabel()->text(), QStringLiteral("Fitting Function Builder"));
        QCOMPARE(editor->nameField()->text(), QStringLiteral("MyFunction"));
        // Confirmed without a change, so the template's own expressions are what the preview
        // evaluates.
        click(editor->confirmButton());
        QTRY_VERIFY(!sheet->editor());
        QCOMPARE(sheet->model().function().name, std::string("MyFunction"));
        QCOMPARE(sheet->formulaLine()->text(), QStringLiteral("y = y0 + A*exp(-x/t)"));
        QCOMPARE(previewCell(sheet, 0), QStringLiteral("3"));
        QCOMPARE(previewCell(sheet, 1), QStringLiteral("7"));
        QCOMPARE(previewCell(sheet, 2), QStringLiteral("1"));

        // The limit has to be switched on first: the two fields are hidden until then.
        click(sheet->limitRangeBox());
        const QLocale locale = sheet->fromField()->locale();
        typeInto(sheet->fromField(), NumberField::written(3.5, locale));
        // Typing does not end an edit, so the signal that Return or leaving the field would send
        // is emitted by hand.
        emit sheet->fromField()->editingFinished();
        typeInto(sheet->toField(), NumberField::written(1.5, locale));
        emit sheet->toField()->editingFinished();
        // The bounds stay as typed, 3.5 then 1.5. They are not swapped in the options, so whatever
        // uses them has to accept either order.
        QCOMPARE(sheet->model().params().rangeMin, 3.5);
        QCOMPARE(sheet->model().params().rangeMax, 1.5);
        // The points left are (2, 6) and (3, 4): ylast is 4, yfirst-ylast is 6 - 4 = 2, and
        // xrange/3 is (3 - 2)/3, shown rounded as 0.3333.
        QCOMPARE(previewCell(sheet, 0), QStringLiteral("4"));
        QCOMPARE(previewCell(sheet, 1), QStringLiteral("2"));
        QCOMPARE(previewCell(sheet, 2), QStringLiteral("0.3333"));

        // The range off again: all points.
        click(sheet->limitRangeBox());
        QCOMPARE(previewCell(sheet, 2), QStringLiteral("1"));
    }

    // Two kinds of bad starting value are kept apart. Text that does not parse shows a dash, a
    // message, and disables "Fit"; an expression that parses but has no finite value on these data
    // shows only the dash.
    void expressionsThatDoNotParseBlockTheFitOnesWithoutValueDoNot() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.small.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        ParameterTable* table = sheet->parameterTable();
        auto* validation = sheet->findChild<QLabel*>(QStringLiteral("validation"));
        QVERIFY(validation);
        QVERIFY(sheet->confirmButton()->isEnabled());
        QVERIFY(!validation->isVisible());

        typeInto(table->initialField(0), "ylast +");
        QCOMPARE(previewCell(sheet, 0), QStringLiteral("\u2014"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        QVERIFY(validation->isVisible());
        // The expected message comes from the model's own validation and is then translated to the
        // language in use, so the label is checked in any language.
        const std::optional<std::string> expected = sheet->model().function().validate();
        QVERIFY(expected);
        QVERIFY(QString::fromStdString(*expected).startsWith(QStringLiteral("Initial value of \u201cy0\u201d: ")));
        QCOMPARE(validation->text(), L10n::text(QString::fromStdString(*expected), fx->language().resolved()));
        // Return does not fit while "Fit" is disabled.
        QTest::keyClick(sheet, Qt::Key_Return);
        // The same sheet is still presented, which shows that the key press neither ran the fit
        // nor closed the dialog.
        QCOMPARE(fx.sheet<NonlinearFitView>(), sheet);

        // exp(1000) overflows a double and ln(-1) is not a real number; both are well formed, so
        // "Fit" comes back and the message goes.
        typeInto(table->initialField(0), "exp(1000)");
        QCOMPARE(previewCell(sheet, 0), QStringLiteral("\u2014"));
        typeInto(table->initialField(1), "ln(-1)");
        QCOMPARE(previewCell(sheet, 1), QStringLiteral("\u2014"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        QVERIFY(!validation->isVisible());
        // ymax is 10 in these data, so the preview shows 20: a row recovers as soon as its
        // expression has a value again.
        typeInto(table->initialField(0), "ymax*2");
        QCOMPARE(previewCell(sheet, 0), QStringLiteral("20"));

        // Grid edits go into the fit only: choosing another function and coming back shows the
        // library's values again.
        sheet->model().select("builtin.ExpDec2");
        sheet->model().select("builtin.ExpDec1");
        // The whole function is compared, so the edits to both y0 and A1 must be gone, not just
        // the last one.
        QCOMPARE(sheet->model().function(), *fx->fitLibrary().functionNamed("builtin.ExpDec1"));
    }

    void theSearchIgnoresCaseOnBothSides() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        // With no user functions yet, the browser lists exactly the built-in library. The list is
        // kept to compare with once the search is cleared.
        const auto all = sheet->browserRows();
        QVERIFY(all.size() == CustomFitFunction::library().size());

        QTest::keyClicks(sheet->searchField(), "EXPDEC");
        auto rows = sheet->browserRows();
        QVERIFY(!rows.empty());
        for (const auto& [category, id] : rows) {
            QCOMPARE(QString::fromStdString(category), QStringLiteral("Exponential"));
            const auto function = fx->fitLibrary().functionNamed(id);
            QVERIFY(function);
            QVERIFY(QString::fromStdString(function->name).contains(QStringLiteral("expdec"), Qt::CaseInsensitive));
        }
        // The top-level items are categories; those without a hit disappear, which leaves
        // Exponential alone.
        QCOMPARE(sheet->browser()->topLevelItemCount(), 1);

        // Formulas are searched too, in small letters against capitals.
        sheet->searchField()->setText(QStringLiteral("EXP(-X/T1)"));
        rows = sheet->browserRows();
        // ExpDec1 has exp(-x/t1) in its formula, not in its name, so it can only be found through
        // the formula.
        QVERIFY(std::any_of(rows.begin(), rows.end(), [](const auto& row) { return row.second == "builtin.ExpDec1"; }));
        for (const auto& [category, id] : rows)
            QVERIFY(QString::fromStdString(fx->fitLibrary().functionNamed(id)->formula)
                        .contains(QStringLiteral("exp(-x/t1)"), Qt::CaseInsensitive));

        // A leading blank is part of the search text.
        sheet->searchField()->setText(QStringLiteral(" ExpDec1"));
        QVERIFY(sheet->browserRows().empty());
        QCOMPARE(sheet->browser()->topLevelItemCount(), 0);

        // The search before this emptied the browser, so clearing it has to bring back both the
        // rows in their order and the current item.
        sheet->searchField()->clear();
        QCOMPARE(sheet->browserRows(), all);
        QVERIFY(sheet->browser()->currentItem());
        QCOMPARE(sheet->browser()->currentItem()->text(0), QStringLiteral("ExpDec1"));
    }

    // Through the editor: a copy of a built-in becomes a new user function, selected, and the
    // built-ins stay; saving it again keeps its id; deleting it removes it from the file.
    void theLibraryActionsChangeTheLibraryFile() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        const QString file = UserFiles::path(QString::fromLatin1(FitFunctionLibrary::fileName));
        // Taken before any change: the rows at the end of the test must equal these again.
        const auto builtInRows = sheet->browserRows();

        click(sheet->editButton());
        QTRY_VERIFY(sheet->editor());
        FunctionEditorView* editor = sheet->editor();
        QCOMPARE(editor->titleLabel()->text(), QStringLiteral("Save a Copy of a Built-in Function"));
        // Editing a built-in never opens the built-in itself: the editor starts on a copy with its
        // own name, placed in the user category.
        QCOMPARE(editor->nameField()->text(), QStringLiteral("ExpDec1 (copy)"));
        QCOMPARE(editor->categoryPicker()->currentData().toString(), QStringLiteral("User Defined"));
        click(editor->confirmButton());
        QTRY_VERIFY(!sheet->editor());

        QCOMPARE(fx->fitLibrary().userFunctions().size(), std::size_t{1});
        // A copy by value, because the library's own entry is edited and then deleted further down
        // while the id is still needed.
        const CustomFitFunction copy = fx->fitLibrary().userFunctions()[0];
        QVERIFY(!copy.builtIn);
        // A user function gets a random UUID as its id, which cannot collide with the built-ins'
        // readable ids.
        QVERIFY(Uuid::parse(copy.id).has_value());
        QCOMPARE(copy.name, std::string("ExpDec1 (copy)"));
        QCOMPARE(sheet->model().selectedID(), copy.id);
        QCOMPARE(fx->lastCustomFunctionID(), std::optional<std::string>(copy.id));
        // The browser keeps the function's id in the item's user role, so the current item is
        // identified by id and not by its name.
        QCOMPARE(sheet->browser()->currentItem()->data(0, Qt::UserRole).toString(), QString::fromStdString(copy.id));
        QVERIFY(sheet->deleteButton()->isEnabled());
        // The built-in models are as they were, in their places, and the copy is listed.
        auto rows = sheet->browserRows();
        for (const auto& row : builtInRows) QVERIFY(std::find(rows.begin(), rows.end(), row) != rows.end());
        QCOMPARE(rows.size(), builtInRows.size() + 1);
        QCOMPARE(*fx->fitLibrary().functionNamed("builtin.ExpDec1"), CustomFitFunction::library().front());
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        // Looks only for the id in the raw bytes, so the check does not depend on the file's
        // format.
        QVERIFY(stored.readAll().contains(QByteArray::fromStdString(copy.id)));
        // Closed so that the program can write the file again, and so that opening it later reads
        // the new contents.
        stored.close();

        // A user function edited and renamed replaces itself.
        click(sheet->editButton());
        QTRY_VERIFY(sheet->editor());
        editor = sheet->editor();
        QCOMPARE(editor->titleLabel()->text(), QStringLiteral("Fitting Function Builder"));
        // The outer blanks are typed on purpose: the stored name has to be "Decay".
        typeInto(editor->nameField(), "  Decay  ");
        click(editor->confirmButton());
        QTRY_VERIFY(!sheet->editor());
        QCOMPARE(fx->fitLibrary().userFunctions().size(), std::size_t{1});
        // The id survives the renaming. With a new one the remembered selection would point at
        // nothing, or the list would hold two entries.
        QCOMPARE(fx->fitLibrary().userFunctions()[0].id, copy.id);
        QCOMPARE(fx->fitLibrary().userFunctions()[0].name, std::string("Decay"));
        QCOMPARE(sheet->functionHeading()->text(), QStringLiteral("Decay"));

        // Deletion works at once, without a question to wait for, and the selection falls back to
        // the first built-in.
        click(sheet->deleteButton());
        QVERIFY(fx->fitLibrary().userFunctions().empty());
        QCOMPARE(sheet->model().selectedID(), std::string("builtin.ExpDec1"));
        QVERIFY(!sheet->deleteButton()->isEnabled());
        QCOMPARE(sheet->browserRows(), builtInRows);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QVERIFY(!stored.readAll().contains(QByteArray::fromStdString(copy.id)));
        // A null problem box means that none of the writes was reported as failed.
        QVERIFY(!sheet->problemBox());
    }

    void aLibraryFileThatCannotBeWrittenIsReported() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        // A folder where the file should be: every write fails.
        const QString file = UserFiles::path(QString::fromLatin1(FitFunctionLibrary::fileName));
        // Made after the sheet has opened, so the failure belongs to saving and not to opening the
        // sheet.
        QVERIFY(QDir().mkpath(file));

        click(sheet->newButton());
        QTRY_VERIFY(sheet->editor());
        click(sheet->editor()->confirmButton());
        // Waits first for the box to exist and then for it to be shown; its text is read only
        // after that.
        QTRY_VERIFY(sheet->problemBox());
        QTRY_VERIFY(sheet->problemBox()->isVisible());
        QVERIFY(sheet->problemBox()->text().contains(QStringLiteral("could not be saved")));
        // The message names the path with the platform's separators, so the expected path is
        // converted the same way.
        QVERIFY(sheet->problemBox()->text().contains(QDir::toNativeSeparators(file)));
        // The function is kept for this session and selected.
        QCOMPARE(sheet->model().function().name, std::string("MyFunction"));
        // The dialog stays usable once the message is dismissed.
        sheet->problemBox()->accept();
        // Once accepted, the box is gone and the pointer reads null again, while the sheet stays
        // presented.
        QTRY_VERIFY(!sheet->problemBox());
        QCOMPARE(fx.sheet<NonlinearFitView>(), sheet);
    }

    void weightingNeedsAnErrorColumn() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        fx->setSelectedColumnIDs({doc.decay.columns[1].id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().sourceID(), doc.sourceID(doc.decay, 1));
        QVERIFY(sheet->weightBox()->isEnabled());
        click(sheet->weightBox());
        QVERIFY(sheet->model().runParameters().weightByErrors);

        // The picker is addressed by source id, so the test does not rely on the order of its
        // entries.
        const int d = sheet->dataPicker()->findData(doc.sourceID(doc.decay, 3));
        pick(sheet->dataPicker(), d);
        // Changing to D does not just grey the box out, it clears it. Back on B the box can be
        // used again but stays off: the earlier choice is not restored.
        QVERIFY(!sheet->weightBox()->isEnabled());
        QVERIFY(!sheet->weightBox()->isChecked());
        pick(sheet->dataPicker(), sheet->dataPicker()->findData(doc.sourceID(doc.decay, 1)));
        QVERIFY(sheet->weightBox()->isEnabled());
        QVERIFY(!sheet->weightBox()->isChecked());

        // Weighting left on in the options but a source without errors: the run gets none.
        sheet->model().params().weightByErrors = true;
        // Picking another source in the steps above cleared the weighting, so the flag is set once
        // more after the change. That leaves the flag on beside a source without errors, and the
        // parameters handed to the run must drop it.
        sheet->model().setSourceID(doc.sourceID(doc.decay, 3));
        sheet->model().params().weightByErrors = true;
        QVERIFY(!sheet->model().runParameters().weightByErrors);
    }

    // "Fit" closes the sheet first, then runs the custom fit with the dialog's options; the fitted
    // values agree with the independent fit.
    void fitRunsTheCustomFitWithTheDialogsOptions() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        fx->setSelectedColumnIDs({doc.decay.columns[3].id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        sheet->model().params().weightByErrors = true;  // left on from another data set
        // One click each turns the confidence band and residuals on. Automatic recalculation
        // starts on, so its two clicks turn it off and on again; the stored operation must show
        // all three on.
        click(sheet->confidenceBox());
        click(sheet->residualsBox());
        click(sheet->autoRecalcBox());
        click(sheet->autoRecalcBox());
        // Copied while the sheet is open, since the sheet is gone by the time the stored operation
        // is compared with it.
        const CustomFitFunction function = sheet->model().function();

        click(sheet->confirmButton());
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->showNonlinearFit());
        QVERIFY(!fx->message());

        // The stored analysis records exactly what the run received.
        QVERIFY(fx->project().operations);
        QCOMPARE(fx->project().operations->size(), std::size_t{1});
        const AnalysisOperation& operation = fx->project().operations->front();
        QCOMPARE(operation.op, AnalysisOp::customFit);
        QCOMPARE(operation.params.customFunction, std::optional<CustomFitFunction>(function));
        // The flag was set in the options above, but D has no errors, so it must not reach the
        // stored analysis.
        QVERIFY(!operation.params.weightByErrors);
        QVERIFY(operation.params.confidenceBand);
        QVERIFY(!operation.params.predictionBand);
        QVERIFY(operation.params.residuals);
        QVERIFY(operation.params.autoRecalc);
        QVERIFY(!operation.params.limitRange);

        // The delayed work has to run before the report is read.
        runDelayedBlocks(400);
        QVERIFY(fx->fitReport());
        const FitResult& result = fx->fitReport()->result;
        // The reference is an unweighted fit, which is the right counterpart here because the run
        // dropped the weighting.
        const ExponentialFit reference = independentExponentialFit(doc.x, doc.y);
        QCOMPARE(result.values.size(), std::size_t{3});
        // The values come in parameter order, y0, A1, t1. The tolerance is relative, and on
        // failure the value is printed with 17 digits, enough to identify the double.
        QVERIFY2(std::abs(result.values[0] - reference.y0) < 1e-6 * std::abs(reference.y0),
                 qPrintable(QString::number(result.values[0], 'g', 17)));
        QVERIFY2(std::abs(result.values[1] - reference.a) < 1e-6 * std::abs(reference.a),
                 qPrintable(QString::number(result.values[1], 'g', 17)));
        QVERIFY2(std::abs(result.values[2] - reference.t) < 1e-6 * reference.t,
                 qPrintable(QString::number(result.values[2], 'g', 17)));
        // The sum can be held to a tighter limit than the parameters: it is flat at its minimum,
        // so a relative error of 1e-6 in a parameter changes it only in the order of 1e-12. The
        // added 1e-15 allows for rounding.
        QVERIFY(std::abs(result.residualSumOfSquares - reference.rss) < 1e-9 * reference.rss + 1e-15);
        QCOMPARE(result.pointCount, 41);
        // The reference itself is near the curve the data were made from.
        QVERIFY(std::abs(reference.t - 2.2) < 0.1);
    }

    void fitWithinARangeGivenHighToLow() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        fx->setSelectedColumnIDs({doc.decay.columns[3].id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        click(sheet->limitRangeBox());
        // The bounds go straight into the options, high before low, so the run itself is tested
        // with them and not the text fields.
        sheet->model().params().rangeMin = 8;
        sheet->model().params().rangeMax = 1;
        click(sheet->confirmButton());
        QTRY_VERIFY(!fx.presenter->currentDialog());
        runDelayedBlocks(400);
        QVERIFY(fx->fitReport());
        std::vector<double> x, y;
        // The reference gets the points from 1 to 8 with both ends included: i = 4 to 32, which
        // makes 29. The run's point count has to agree, so a fit that left out an end point would
        // fail.
        for (std::size_t i = 0; i < doc.x.size(); ++i)
            if (doc.x[i] >= 1 && doc.x[i] <= 8) {
                x.push_back(doc.x[i]);
                y.push_back(doc.y[i]);
            }
        const ExponentialFit reference = independentExponentialFit(x, y);
        const FitResult& result = fx->fitReport()->result;
        QCOMPARE(result.pointCount, static_cast<int>(x.size()));
        QVERIFY(std::abs(result.values[2] - reference.t) < 1e-6 * reference.t);
        QVERIFY(std::abs(result.values[0] - reference.y0) < 1e-6 * std::abs(reference.y0));
    }

    void aRangeMarkedOnTheActiveGraphIsTakenForAWorksheetSource() {
        FitDocument doc;
        Project project = doc.project();
        Graph graph = defaultNewGraph("Graph1");
        project.graphs.push_back(graph);
        // A graph is open here instead of a worksheet, yet the data set is still a worksheet
        // column; the marked range applies to it all the same.
        SheetFixture fx(std::move(project), sidebar::Graph{graph.id});
        fx->setRangeSelection(RangeSelection{graph.id, 2, 6});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QVERIFY(sheet->limitRangeBox()->isChecked());
        QCOMPARE(sheet->model().params().rangeMin, 2.0);
        QCOMPARE(sheet->model().params().rangeMax, 6.0);
        // A range marked on another graph is not taken.
        fx->setRangeSelection(RangeSelection{Uuid::random(), 2, 6});
        sheet->model().params().limitRange = false;
        // The limit is switched off before the range is worked out again, so a limit that came
        // back could only stem from the mark. The id in that mark is random and matches no graph,
        // so the range returns to the data's extent, which ends at 10.
        sheet->model().updateRange();
        QVERIFY(!sheet->model().params().limitRange);
        QCOMPARE(sheet->model().params().rangeMax, 10.0);
    }

    // The sheet and the editor over it, kept in the test's review folder.
    void picturesForReview() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        fx->setSelectedColumnIDs({doc.decay.columns[1].id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        // Turned on so that the range fields are in the picture too.
        click(sheet->limitRangeBox());
        QVERIFY(sheet->grab().save(lumetrax::testing::reviewPath(QStringLiteral("NonlinearFitSheet.png"))));
        click(sheet->editButton());
        QTRY_VERIFY(sheet->editor());
        QVERIFY(QTest::qWaitForWindowExposed(sheet->editor()));
        QTest::mouseClick(sheet->editor()->addDerivedButton(), Qt::LeftButton);
        QVERIFY(sheet->editor()->grab().save(lumetrax::testing::reviewPath(QStringLiteral("FunctionEditorSheet.png"))));
        // Rejected, so the row added for the picture is not saved to the library.
        sheet->editor()->reject();
        QTRY_VERIFY(!sheet->editor());
    }

    void cancelOnlyCloses() {
        FitDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.decay.id});
        NonlinearFitView* sheet = present(fx);
        QVERIFY(sheet);
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!fx.presenter->currentDialog());
        // The list of operations is optional: absent and empty both mean that no analysis was
        // recorded.
        QVERIFY(!fx->project().operations || fx->project().operations->empty());
        // The flag must follow the sheet when it is closed by the keyboard, or the document would
        // still claim that it is open.
        QVERIFY(!fx->showNonlinearFit());
    }
};

LUMETRAX_TEST_MAIN(NonlinearFitSheetTest)

}  // namespace nonlinear_fit_sheet_test

#include "NonlinearFitSheetTest.moc"

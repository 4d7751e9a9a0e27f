// The fit report sheet: presented for the state's fit report, its grid of parameters, standard
// errors, derived values and statistics in their formats (R² with more digits near 1, a dash for
// no value), the plain source label, the height of its scroll area, "Copy Results" putting the
// fit's table text on the clipboard byte for byte, and "Done" closing it without touching the
// project.
#include <cmath>
#include <limits>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/FitReportView.hpp"
#include "support/QtTestMain.hpp"

namespace fit_report_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// These stand for a result the fit could not compute. R² turns both into a dash, while other
// values show them by name, as "nan" or "inf", so the tests feed them to both formatters.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// The numbers are picked so that each cell shows a rounding: 12345678.9 and 1.2345678e-5 need an
// exponent at six significant digits, 0.98765432 is cut to six decimals, and 2.5 and 0.125 stay as
// they are. The derived values are left empty, so a test that wants that block of rows has to fill
// it in itself.
FitResult linearFit() {
    FitResult fit;
    fit.model = FitModelKind::linear;
    fit.formula = "y = Intercept + Slope·x";
    fit.parameterNames = {"Intercept", "Slope"};
    fit.values = {12345678.9, 2.5};
    fit.errors = {1.2345678e-5, 0.125};
    fit.rSquared = 0.98765432;
    fit.adjustedRSquared = -0.25;
    fit.residualSumOfSquares = 0.0123456789;
    fit.pointCount = 12;
    return fit;
}

// Sets the report on the state and lets the presenter open the sheet, as the program does, instead
// of building the view directly. The fit is taken by value, so a caller can still compare against
// its own copy afterwards. Returns null when no sheet appears, so callers check the result before
// using it.
FitReportView* present(SheetFixture& fx, FitResult fit, QString label = QStringLiteral("Data ▸ B: Abs")) {
    fx->setFitReport(FitReport{Uuid::random(), std::move(fit), std::move(label)});
    FitReportView* sheet = nullptr;
    // The sheet may not be there as soon as the state changes, so the event loop gets up to 50
    // turns of 10 ms, about half a second, and the loop ends at the first sheet found.
    for (int i = 0; i < 50 && !sheet; ++i) {
        sheet = fx.sheet<FitReportView>();
        if (!sheet) QTest::qWait(10);
    }
    // Sizes are read from the sheet later, so it must be on screen first. A window that is never
    // exposed counts as no sheet, and the caller's check then fails there instead of at a
    // misleading size.
    if (sheet && !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    return sheet;
}

// Reads one grid row as its three columns, which lets a whole row be compared at once. Cells
// without content, as in a divider or the third column of a statistic, are expected as empty
// strings.
QStringList rowOf(FitReportView* sheet, int row) {
    return {sheet->cellText(row, 0), sheet->cellText(row, 1), sheet->cellText(row, 2)};
}

}  // namespace

class FitReportSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("FitReportSheetTest"); }
    void init() { folder.setUpTest(); }

    void formatR2_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("exactly 1") << 1.0 << "1";
        // Six decimals would give 0.999950 here. Close to 1 the format changes to significant
        // digits without trailing zeros, so that fits of high quality can still be told apart.
        QTest::newRow("just below 1") << 0.99995 << "0.99995";
        // Ten significant digits are kept: 0.999912345678 is rounded after 0.9999123456 and the
        // following 7 raises the last digit to 7.
        QTest::newRow("ten digits") << 0.999912345678 << "0.9999123457";
        QTest::newRow("above 1") << 1.00002 << "1.00002";
        QTest::newRow("six decimals") << 0.98765432 << "0.987654";
        // Still the fixed form with its trailing zeros. Together with the ten-digit row this pins
        // the change of format between 0.9998 and 0.999912345678.
        QTest::newRow("just short of the switch") << 0.9998 << "0.999800";
        QTest::newRow("negative") << -0.5 << "-0.500000";
        QTest::newRow("negative adjusted") << -0.25 << "-0.250000";
        // None of the three non-finite values may reach the reader as a number or a word, whatever
        // its sign.
        QTest::newRow("not a number") << notANumber << "—";
        QTest::newRow("infinite") << infinity << "—";
        QTest::newRow("minus infinite") << -infinity << "—";
    }

    void formatR2() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FitReportView::formatR2(value), text);
    }

    // Six significant digits with trailing zeros dropped, and an exponent for very large or small
    // numbers: -1234.56789 becomes -1234.57, while 12345678.9 becomes 1.23457e+07.
    void formatValue_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("large") << 12345678.9 << "1.23457e+07";
        QTest::newRow("small") << 1.2345678e-5 << "1.23457e-05";
        QTest::newRow("decimal") << 2.5 << "2.5";
        QTest::newRow("six digits") << -1234.56789 << "-1234.57";
        // Unlike R², an ordinary value names what it is, so a failed standard error stays visible
        // as such in the grid.
        QTest::newRow("nan") << notANumber << "nan";
        QTest::newRow("inf") << infinity << "inf";
        QTest::newRow("-inf") << -infinity << "-inf";
    }

    void formatValue() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FitReportView::formatValue(value), text);
    }

    void theReportWithoutDerivedValues() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        // The label carries markup: \+(2) marks a raised 2. The sheet has to show the bare text,
        // so "Abs\+(2)" is expected as "Abs2" below.
        FitReportView* sheet = present(fx, linearFit(), QStringLiteral("Data ▸ B: Abs\\+(2)"));
        QVERIFY(sheet);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->width(), 520);
        QCOMPARE(sheet->findChild<QLabel*>("sheetTitle")->text(), QStringLiteral("Fit Results"));
        QCOMPARE(sheet->findChild<QLabel*>("sourceLabel")->text(), QStringLiteral("Data ▸ B: Abs2"));
        QCOMPARE(sheet->findChild<QLabel*>("formula")->text(), QStringLiteral("y = Intercept + Slope·x"));

        QCOMPARE(rowOf(sheet, 0), (QStringList{"Parameter", "Value", "Standard Error"}));
        QCOMPARE(rowOf(sheet, 1), (QStringList{"", "", ""}));  // divider
        QCOMPARE(rowOf(sheet, 2), (QStringList{"Intercept", "1.23457e+07", "1.23457e-05"}));
        QCOMPARE(rowOf(sheet, 3), (QStringList{"Slope", "2.5", "0.125"}));
        // No derived values: one divider, then the four statistics.
        QCOMPARE(rowOf(sheet, 4), (QStringList{"", "", ""}));
        QCOMPARE(rowOf(sheet, 5), (QStringList{"R²", "0.987654", ""}));
        QCOMPARE(rowOf(sheet, 6), (QStringList{"Adj. R²", "-0.250000", ""}));
        QCOMPARE(rowOf(sheet, 7), (QStringList{"Residual Sum of Squares", "0.0123457", ""}));
        QCOMPARE(rowOf(sheet, 8), (QStringList{"Points", "12", ""}));
        // Header, divider, two parameters, divider and four statistics make 1 + 1 + 2 + 1 + 4 = 9
        // rows. Dividers take a row number of their own, which all the row indices in these tests
        // rely on.
        QCOMPARE(sheet->gridRowCount(), 9);

        // The figures can be selected and copied with the mouse.
        QLabel* value = nullptr;
        // The label is looked up by its text, which only the Intercept's value has in this report.
        for (QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text() == QStringLiteral("1.23457e+07")) value = label;
        QVERIFY(value);
        QVERIFY(value->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A short grid only has to stay within the limit; the long report further down has to
        // reach it exactly.
        QVERIFY(sheet->findChild<QScrollArea*>("fitScroll")->height() <= FitReportView::maximumGridHeight);
    }

    // Derived values add a block of their own between parameters and statistics, closed by a
    // second divider, so the statistics move down by three rows: R² goes from row 5 to row 8, and
    // the total is 9 + 2 + 1 = 12.
    void derivedValuesAndR2NearOne() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        FitResult fit = linearFit();
        // The X intercept is what the line itself gives, -12345678.9 / 2.5 = -4938271.56. The NaN
        // beside it checks that a derived value without a result keeps its row.
        fit.derived = {{"X intercept", -4938271.56}, {"Band gap", notANumber}};
        fit.rSquared = 0.99995;
        fit.adjustedRSquared = notANumber;
        fit.errors[1] = infinity;
        FitReportView* sheet = present(fx, fit);
        QVERIFY(sheet);
        QCOMPARE(rowOf(sheet, 3), (QStringList{"Slope", "2.5", "inf"}));
        QCOMPARE(rowOf(sheet, 4), (QStringList{"", "", ""}));
        QCOMPARE(rowOf(sheet, 5), (QStringList{"X intercept", "-4.93827e+06", ""}));
        QCOMPARE(rowOf(sheet, 6), (QStringList{"Band gap", "nan", ""}));
        QCOMPARE(rowOf(sheet, 7), (QStringList{"", "", ""}));
        QCOMPARE(rowOf(sheet, 8), (QStringList{"R²", "0.99995", ""}));
        // The same NaN that reads "nan" as a band gap reads as a dash here, since the two cells go
        // through different formatters.
        QCOMPARE(rowOf(sheet, 9), (QStringList{"Adj. R²", "—", ""}));
        QCOMPARE(sheet->gridRowCount(), 12);
    }

    void textsInTheInterfaceLanguage() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        // The language is set before the report is presented, so the sheet is built with Chinese
        // texts from the start.
        fx->setLanguage(AppLanguage::zh);
        FitReportView* sheet = present(fx, linearFit());
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel*>("sheetTitle")->text(), QStringLiteral("拟合结果"));
        QCOMPARE(sheet->cellText(5, 0), QStringLiteral("R²"));  // written the same in every language
        QCOMPARE(sheet->cellText(6, 0), QStringLiteral("调整后 R²"));
        QCOMPARE(sheet->findChild<QPushButton*>("copyResults")->text(), QStringLiteral("复制结果"));
    }

    // A fit that did not end at a minimum says how it ended, in the interface language; a
    // converged one shows no such line.
    void notConvergedFitsSayHowTheyEnded_data() {
        QTest::addColumn<bool>("converged");
        QTest::addColumn<bool>("stoppedShort");
        // The language travels through the data table as a plain int and is cast back to its
        // enumeration in the test.
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("expected");
        QTest::newRow("converged") << true << false << int(AppLanguage::en) << QString();
        // With both flags false the fit merely ran out of iterations; stoppedShort is what selects
        // the other message, with its advice on starting values.
        QTest::newRow("iteration limit") << false << false << int(AppLanguage::en)
                                         << QStringLiteral("The fit stopped at its iteration limit before converging.");
        QTest::newRow("no minimum") << false << true << int(AppLanguage::en)
                                    << QStringLiteral(
                                           "The fit stopped before reaching a minimum. Try other starting values.");
        QTest::newRow("no minimum, Chinese")
            << false << true << int(AppLanguage::zh) << QStringLiteral("拟合在到达最小值之前停止。请尝试其他初始值。");
        QTest::newRow("no minimum, Japanese")
            << false << true << int(AppLanguage::ja)
            << QStringLiteral("最小値に達する前にフィットが停止しました。別の初期値を試してください。");
    }

    void notConvergedFitsSayHowTheyEnded() {
        QFETCH(bool, converged);
        QFETCH(bool, stoppedShort);
        QFETCH(int, language);
        QFETCH(QString, expected);
        PlotDocument doc;
        SheetFixture fx(doc.project());
        fx->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        FitResult fit = linearFit();
        fit.converged = converged;
        fit.stoppedShort = stoppedShort;
        FitReportView* sheet = present(fx, fit);
        QVERIFY(sheet);
        // The label may be missing altogether, which is read as an empty text, so the converged
        // row can share this comparison with the rows that expect a message.
        auto* ending = sheet->findChild<QLabel*>("notConverged");
        QCOMPARE(ending ? ending->text() : QString(), expected);
    }

    // The three lists are walked together only as far as the shortest goes. With 3 names, 2 values
    // and 4 errors there are two parameter rows, and the divider follows at row 4; going by the
    // names alone would read past the end of the values.
    void listsOfDifferentLengthsShowOnlyWhatAllHold() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        FitResult fit = linearFit();
        fit.parameterNames = {"a", "b", "c"};
        fit.values = {1, 2};
        fit.errors = {0.1, 0.2, 0.3, 0.4};
        FitReportView* sheet = present(fx, fit);
        QVERIFY(sheet);
        QCOMPARE(rowOf(sheet, 2), (QStringList{"a", "1", "0.1"}));
        QCOMPARE(rowOf(sheet, 3), (QStringList{"b", "2", "0.2"}));
        QCOMPARE(rowOf(sheet, 4), (QStringList{"", "", ""}));
        QCOMPARE(rowOf(sheet, 5).at(0), QStringLiteral("R²"));
    }

    void aLongReportScrollsWithinItsLimit() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        FitResult fit = linearFit();
        fit.parameterNames.clear();
        fit.values.clear();
        fit.errors.clear();
        // Sixty rows are far more than the scroll area may show. Parameter i lands in grid row i +
        // 2, after the header and the divider, so p59 is expected in row 61.
        for (int i = 0; i < 60; ++i) {
            fit.parameterNames.push_back("p" + std::to_string(i));
            fit.values.push_back(i);
            fit.errors.push_back(0.5);
        }
        FitReportView* sheet = present(fx, fit);
        QVERIFY(sheet);
        auto* scroll = sheet->findChild<QScrollArea*>("fitScroll");
        QCOMPARE(scroll->height(), FitReportView::maximumGridHeight);
        // The content must be taller than its viewport: the rows overflow into scrolling instead
        // of being squeezed, and the sheet itself stays bounded.
        QVERIFY(scroll->widget()->height() > scroll->height());
        QVERIFY(sheet->height() < 420 + 300);
        QCOMPARE(sheet->width(), 520);
        QCOMPARE(sheet->cellText(61, 0), QStringLiteral("p59"));
    }

    void copyResultsAndDone() {
        PlotDocument doc;
        SheetFixture fx(doc.project());
        FitResult fit = linearFit();
        fit.modelLabel = "Linear";
        fit.derived = {{"X intercept", -4938271.56}};
        // Both counts are taken before the sheet opens, so a change made by presenting, copying or
        // closing would show in the comparisons at the end.
        const std::size_t undoDepth = fx->history().undoStack().size();
        const std::size_t worksheets = fx->project().worksheets.size();
        FitReportView* sheet = present(fx, fit);
        QVERIFY(sheet);
        // Other text is put on the clipboard first, so the comparison can pass only if the button
        // really wrote to it.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        auto* copy = sheet->findChild<QPushButton*>("copyResults");
        QVERIFY(copy);
        copy->click();
        // A second click must leave the same text, neither appended to nor toggled away.
        copy->click();
        const QString expected = QString::fromStdString(fit.tableText());
        QCOMPARE(QGuiApplication::clipboard()->text(), expected);
        // Comparing the UTF-8 bytes as well proves that the table text survives the way through
        // QString unchanged.
        QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(), QByteArray::fromStdString(fit.tableText()));
        QCOMPARE(fx.presenter->currentDialog(), sheet);  // stays open

        // Return stands for "Done". Closing must also clear the state's report, and leave undo
        // stack, worksheets, graphs and the dirty flag as they were.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->fitReport());
        QCOMPARE(fx->history().undoStack().size(), undoDepth);
        QCOMPARE(fx->project().worksheets.size(), worksheets);
        QVERIFY(fx->project().graphs.empty());
        QVERIFY(!fx->isDirty());
    }
};

LUMETRAX_TEST_MAIN(FitReportSheetTest)

}  // namespace fit_report_sheet_test

#include "FitReportSheetTest.moc"

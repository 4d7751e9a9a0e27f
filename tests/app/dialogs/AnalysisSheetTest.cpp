// The analysis sheet as the user meets it: presented for an analysis request, its rows for each of
// the twelve analyses with their defaults, the rows that follow a choice, the prefill from the
// data, from a range picked on a graph and from anchors picked on a graph, the Nyquist note, and
// "OK", which closes the sheet before the analysis runs and is followed by the fit report.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/AnalysisView.hpp"
#include "app/dialogs/analysis/FitReportView.hpp"
#include "app/inspectors/InspectorControls.hpp"
#include "app/shell/GraphToolBar.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace analysis_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;


namespace {

// Searches the sheet's whole widget tree for a child with this object name and class, hidden ones
// included. The result is null when either does not match, which the row checks use to tell an
// absent row from a hidden one.
template <class W>
W* part(QWidget* sheet, const char* name) {
    return sheet->findChild<W*>(QString::fromLatin1(name));
}

// Builds a column from explicit numbers, with no empty cells and a fresh random id. It serves the
// tests whose expected result depends on exact data, such as a spacing, a slope or an area.
Column valuesColumn(std::string shortName, std::string longName, std::string units, ColumnRole role,
                    const std::vector<double>& values) {
    std::vector<std::optional<double>> cells(values.begin(), values.end());
    return Column(Uuid::random(), std::move(shortName), std::move(longName), std::move(units), "", role,
                  Cells(std::move(cells)));
}

// "Spectra": A x 10 … 50, B y "Transmittance" (peaks point down), C y "Absorbance". "Wide": P x
// 100 … 500, Q y "Signal".
struct SpectraDocument {
    // Several expectations rest on these columns. X runs from 10 to 50 in steps of 10, which gives
    // the default range and a Nyquist frequency of 1 / (2 · 10) = 0.05, and the name
    // "Transmittance" is what switches peaksDown on.
    Worksheet spectra = sheetOf("Spectra", {numberColumn("A", "Wavenumber", "cm-1", ColumnRole::x, 5, 10),
                                            numberColumn("B", "Transmittance", "%", ColumnRole::y),
                                            numberColumn("C", "Absorbance", "a.u.", ColumnRole::y)});
    // The extent 100 to 500 does not overlap that of "Spectra", so a range field that was not
    // refreshed after a change of data set shows up at once.
    Worksheet wide = sheetOf("Wide", {numberColumn("P", "Time", "s", ColumnRole::x, 5, 100),
                                      numberColumn("Q", "Signal", "", ColumnRole::y)});
    // The worksheets are copied with their ids. A test can therefore use doc.spectra.id or a
    // column id from this struct to address the matching item in the fixture's project. A change
    // to the struct counts only if it is made before this call.
    Project project() const {
        Project p;
        p.worksheets = {spectra, wide};
        return p;
    }
};

// Sets the request in the application state and waits for the window to answer it with a sheet,
// the way the running program does. It polls up to 50 times with 10 ms of event processing
// between, about half a second, and returns null if no sheet appears. Callers check the pointer
// before going on.
AnalysisView* openSheet(SheetFixture& fx, AnalysisOp op) {
    fx->setAnalysisRequest(op);
    AnalysisView* sheet = nullptr;
    for (int i = 0; i < 50 && !sheet; ++i) {
        sheet = fx.sheet<AnalysisView>();
        if (!sheet) QTest::qWait(10);
    }
    // Visibility checks and key events need a window that is really on screen, so a sheet that
    // exists but is not exposed in time also counts as not opened.
    if (sheet && !QTest::qWaitForWindowExposed(sheet)) return nullptr;
    return sheet;
}

// QAbstractButton::click() silently does nothing on a disabled button and still works on a hidden
// one. Checking both states first turns a click the user could not make into a failure. QVERIFY
// returns from this helper only, so the calling test runs on after such a failure.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    button->click();
}

Stepper* stepperOf(QWidget* sheet, const char* name) {
    return part<Stepper>(sheet, name);
}

// Reduces each kind of row to one text so that a data table can state its expectation as
// name=text. Hidden rows are read as well. A missing or unsupported widget yields a marker in
// angle brackets, which then appears in the failed comparison instead of causing a crash.
QString shown(QWidget* sheet, const QString& name) {
    QWidget* w = sheet->findChild<QWidget*>(name);
    if (!w) return QStringLiteral("<missing>");
    if (auto* s = qobject_cast<Stepper*>(w)) return s->label()->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* f = qobject_cast<QLineEdit*>(w)) return f->text();
    if (auto* b = qobject_cast<QCheckBox*>(w)) return b->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    return QStringLiteral("<unknown>");
}

// The label of a form row, as the form shows it.
QString rowLabel(QWidget* field) {
    // The lookup works only for a field placed directly in a QFormLayout. Another layout, or a row
    // without a label widget, gives an empty string.
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    if (!form) return {};
    auto* label = qobject_cast<QLabel*>(form->labelForField(field));
    return label ? label->text() : QString();
}

// Types a number in the field's locale and commits it, as leaving the field does.
void typeNumber(QLineEdit* field, const QString& text) {
    // Selecting everything first makes the typed text replace the old number instead of adding to
    // it. The signal is emitted by hand because keyClicks() neither presses Return nor moves the
    // focus, and one of these is what normally ends an edit.
    field->selectAll();
    QTest::keyClicks(field, text);
    emit field->editingFinished();
}

// Every named row of every operation; a sheet holds only those of its operation.
const QStringList allRows = {
    "smoothMethod",     "window",          "sgOrder",        "normalizeMode",  "explanation",    "baselineMethod",
    "lambdaExponent",   "asymmetry",       "alsNote",        "baselineOrder",  "polynomialNote", "endpointCount",
    "shirleyNote",      "baselineAnchors", "anchorCount",    "anchorsNote",    "peaksDown",      "baselineNote",
    "peakShape",        "peakBaseline",    "maxPeaks",       "manualCenters",  "centresNote",    "prominencePercent",
    "includeShoulders", "limitRange",      "rangeRow",       "peaksNote",      "fitModel",       "equation",
    "polyOrder",        "extendToXAxis",   "confidenceBand", "predictionBand", "residuals",      "rangeNote",
    "fftOutput",        "fftWindow",       "fftNote",        "filterType",     "cutoff1",        "cutoff2",
    "nyquistNote",      "interpolation",   "useStep",        "interpStep",     "interpPoints",   "interpolateNote"};

}  // namespace

// Each test builds its own project and SheetFixture, opens the sheet through openSheet(), the tool
// bar or the menu, and works the real widgets. It then reads two sides that must agree: what the
// rows show, and the parameters held by the sheet's model. The tests of "OK" go one step further
// and inspect the project after the sheet has closed.
class AnalysisSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    // QtTest calls this once before the first test, whereas init() runs again before each test
    // function and each data row, so the per-test setup is repeated for every operation in a
    // table.
    void initTestCase() { folder.setUpProgram("AnalysisSheetTest"); }
    void init() { folder.setUpTest(); }

    // ---- Each operation's rows and defaults ---------------------------------------------------------

    void eachAnalysisOpensWithItsRows_data() {
        // The two name lists describe different states. A name under "visible" must be on screen,
        // one under "hidden" must exist in the sheet without being shown, and a name in neither
        // list must not exist there at all.
        QTest::addColumn<AnalysisOp>("op");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("visible");
        QTest::addColumn<QStringList>("hidden");
        // name=text pairs of what rows show at the defaults.
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("smooth") << AnalysisOp::smooth << "Smoothing" << 420
                                << QStringList{"smoothMethod", "window", "sgOrder"} << QStringList{}
                                << QStringList{"smoothMethod=Savitzky–Golay", "window=Window (points): 11",
                                               "sgOrder=Polynomial Order: 2"};
        QTest::newRow("normalize") << AnalysisOp::normalize << "Normalize" << 420 << QStringList{"normalizeMode"}
                                   << QStringList{} << QStringList{"normalizeMode=Divide by maximum (peak = 1)"};
        QTest::newRow("derivative") << AnalysisOp::derivative << "Derivative" << 420 << QStringList{"explanation"}
                                    << QStringList{}
                                    << QStringList{"explanation=Central differences; works with uneven X spacing."};
        // The row with the limits belongs to this sheet but stays hidden while limitRange is off,
        // so it is listed as hidden and not left out.
        QTest::newRow("integrate")
            << AnalysisOp::integrate << "Integrate" << 420 << QStringList{"explanation", "limitRange"}
            << QStringList{"rangeRow"}
            << QStringList{"limitRange=off",
                   "explanation=Trapezoidal rule; adds the cumulative integral as a new column and reports the total "
                   "area."};
        // The sheet holds the rows of all its methods at once and shows those of the chosen one.
        // The texts include two hidden rows, baselineOrder and endpointCount, so their defaults of
        // 3 and 5 are checked before a method brings them up.
        QTest::newRow("baseline") << AnalysisOp::baseline << "Baseline Correction" << 580
                                  << QStringList{"baselineMethod", "lambdaExponent", "asymmetry",
                                                 "alsNote",        "peaksDown",      "baselineNote"}
                                  << QStringList{"baselineOrder",   "polynomialNote", "endpointCount", "shirleyNote",
                                                 "baselineAnchors", "anchorCount",    "anchorsNote"}
                                  << QStringList{"baselineMethod=Asymmetric least squares (automatic)",
                                                 "lambdaExponent=Smoothness λ: 10^7", "asymmetry=0.001",
                                                 "baselineOrder=Polynomial Order: 3",
                                                 "endpointCount=Points averaged at each end: 5"};
        QTest::newRow("findPeaks") << AnalysisOp::findPeaks << "Find Peaks" << 580
                                   << QStringList{"prominencePercent", "peaksDown", "includeShoulders", "limitRange",
                                                  "peaksNote"}
                                   << QStringList{"rangeRow"}
                                   << QStringList{"prominencePercent=Minimum prominence: 5.0 %", "limitRange=off",
                                                  "includeShoulders=off"};
        QTest::newRow("multiPeakFit") << AnalysisOp::multiPeakFit << "Multi-Peak Fit" << 580
                                      << QStringList{"peakShape",     "peakBaseline", "maxPeaks",
                                                     "manualCenters", "centresNote",  "prominencePercent",
                                                     "peaksDown",     "limitRange",   "peaksNote"}
                                      << QStringList{"rangeRow"}
                                      << QStringList{"peakShape=Gaussian (peak)", "peakBaseline=Linear",
                                                     "maxPeaks=Maximum number of peaks: 8", "manualCenters="};
        QTest::newRow("fit") << AnalysisOp::fit << "Curve Fitting" << 540
                             << QStringList{"fitModel",       "equation",  "confidenceBand",
                                            "predictionBand", "residuals", "limitRange"}
                             << QStringList{"polyOrder", "extendToXAxis", "rangeRow", "rangeNote"}
                             << QStringList{"fitModel=Gaussian (peak)", "equation=y = y0 + H·exp(−4·ln2·(x−xc)²/w²)",
                                            "polyOrder=Polynomial Order: 2", "limitRange=off"};
        // This operation has no options here; its sheet holds just a sentence that sends the user
        // to the menu entry.
        QTest::newRow("customFit") << AnalysisOp::customFit << "Nonlinear Curve Fit" << 420
                                   << QStringList{"explanation"} << QStringList{}
                                   << QStringList{"explanation=Use Analysis ▸ Nonlinear Curve Fit…"};
        QTest::newRow("fft") << AnalysisOp::fft << "FFT (Frequency Spectrum)" << 580
                             << QStringList{"fftOutput", "fftWindow", "limitRange", "fftNote"}
                             << QStringList{"rangeRow"} << QStringList{"fftOutput=Amplitude", "fftWindow=Hanning"};
        // The quoted 0.05 comes from the "Spectra" x column: five points from 10 to 50 have a mean
        // spacing of 10, and 1 / (2 · 10) = 0.05. Changing that column changes this text.
        QTest::newRow("fftFilter") << AnalysisOp::fftFilter << "FFT Filter" << 420
                                   << QStringList{"filterType", "cutoff1", "nyquistNote"} << QStringList{"cutoff2"}
                                   << QStringList{"filterType=Low-pass",
                                                  "nyquistNote=Nyquist frequency of this data: 0.05 (1 / X unit). "
                                                  "Run FFT first to see which frequencies are noise."};
        QTest::newRow("interpolate") << AnalysisOp::interpolate << "Interpolate / Resample" << 580
                                     << QStringList{"interpolation", "useStep", "interpPoints", "limitRange",
                                                    "interpolateNote"}
                                     << QStringList{"interpStep", "rangeRow"}
                                     << QStringList{"interpolation=Cubic spline", "useStep=off",
                                                    "interpPoints=Number of points: 500"};
    }

    // Runs once per operation: it checks the frame of the sheet, then which rows exist and show,
    // then their texts, then the complete parameters, and last that leaving with Escape has no
    // effect on the project.
    void eachAnalysisOpensWithItsRows() {
        QFETCH(AnalysisOp, op);
        QFETCH(QString, title);
        QFETCH(int, height);
        QFETCH(QStringList, visible);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, texts);

        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, op);
        QVERIFY(sheet);
        QCOMPARE(sheet->size(), QSize(560, height));
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), title);
        // The three entries are the y columns B, C and Q. X columns are not offered, and with no
        // graph in the project there are no curves to add.
        QCOMPARE(sheet->dataPicker()->count(), 3);
        QCOMPARE(sheet->dataPicker()->currentText(), QStringLiteral("Spectra ▸ B: Transmittance"));
        QCOMPARE(rowLabel(sheet->dataPicker()), QStringLiteral("Data"));
        QVERIFY(part<QCheckBox>(sheet, "autoRecalc")->isVisible());
        QVERIFY(part<QCheckBox>(sheet, "autoRecalc")->isChecked());

        // The loop runs over allRows, not over the expected lists. A new row, or a name in the
        // table above, is checked only once it is also entered in allRows.
        for (const QString& name : allRows) {
            QWidget* row = sheet->findChild<QWidget*>(name);
            if (visible.contains(name)) {
                QVERIFY2(row && row->isVisible(), qPrintable(name));
            } else if (hidden.contains(name)) {
                QVERIFY2(row && !row->isVisible(), qPrintable(name));
            } else {
                QVERIFY2(!row, qPrintable(name));
            }
        }
        for (const QString& pair : texts) {
            // Only the first equals sign separates name and text, since the text may contain more.
            // "equation=y = y0 + …" splits into "equation" and "y = y0 + …".
            const qsizetype eq = pair.indexOf('=');
            QCOMPARE(shown(sheet, pair.left(eq)), pair.mid(eq + 1));
        }

        // The options are the defaults, but for the prefill from the chosen data set.
        AnalysisParameters expected;
        // The limits are the extent of the x column and peaksDown follows from the name
        // "Transmittance". The comparison covers the whole parameter set for each operation, so
        // the prefill happens even where the sheet has no range or peak rows.
        expected.rangeMin = 10;
        expected.rangeMax = 50;
        expected.peaksDown = true;
        QVERIFY(sheet->model().params() == expected);
        QVERIFY(sheet->confirmButton()->isEnabled());
        // Escape must close the dialog, clear the request and leave the project unmodified. A
        // request left standing would still ask for the sheet after it is gone.
        QTest::keyClick(sheet, Qt::Key_Escape);
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->analysisRequest());
        QVERIFY(!fx->isDirty());
    }

    // ---- Rows that follow a choice -------------------------------------------------------------------

    void smoothingRowsAndTheOddWindow() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::smooth);
        QVERIFY(sheet);
        auto* method = part<QComboBox>(sheet, "smoothMethod");
        Stepper* order = stepperOf(sheet, "sgOrder");
        // The order goes from 2 to 3 before its row is hidden. Finding 3 again after the method is
        // switched away and back shows that hiding a row does not reset it.
        click(order->upButton());
        pick(method, 1);
        QCOMPARE(sheet->model().params().smoothMethod, SmoothMethod::adjacentAveraging);
        QVERIFY(!order->isVisible());
        pick(method, 0);
        QVERIFY(order->isVisible());
        QCOMPARE(order->label()->text(), QStringLiteral("Polynomial Order: 3"));

        Stepper* window = stepperOf(sheet, "window");
        // The window moves in steps of two and so stays odd: 11, 13, 15.
        click(window->upButton());
        click(window->upButton());
        QCOMPARE(window->label()->text(), QStringLiteral("Window (points): 15"));
        // Six steps down from 15 reach the lower limit of 3. As click() demands an enabled button,
        // the limit may not take effect before the sixth click, and the next check shows that it
        // does after it.
        for (int i = 0; i < 6; ++i) click(window->downButton());
        QCOMPARE(sheet->model().params().window, std::int64_t{3});
        QVERIFY(!window->downButton()->isEnabled());
        while (window->upButton()->isEnabled()) click(window->upButton());
        // The loop above ends only when the up button is disabled, so this also shows that the
        // upper limit is reached in whole steps: 3 + 249 · 2 = 501.
        QCOMPARE(sheet->model().params().window, std::int64_t{501});
        QVERIFY(!window->upButton()->isEnabled());
    }

    void baselineMethodRows() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        auto* method = part<QComboBox>(sheet, "baselineMethod");
        QCOMPARE(method->count(), 5);
        // The enum value is used as the list index here and in the later picks, so the entries of
        // the combo box must stand in the order of the enumeration.
        pick(method, static_cast<int>(BaselineMethod::shirley));
        Stepper* ends = stepperOf(sheet, "endpointCount");
        QVERIFY(ends->isVisible());
        QVERIFY(part<QLabel>(sheet, "shirleyNote")->isVisible());
        QVERIFY(!stepperOf(sheet, "lambdaExponent")->isVisible());
        QVERIFY(!part<QComboBox>(sheet, "asymmetry")->isVisible());
        // One step takes the count from 5 to 6 under this method. The endpoint and anchor methods
        // below then show 6 as well, because the three share the parameter endpointCount.
        click(ends->upButton());
        pick(method, static_cast<int>(BaselineMethod::endpoints));
        QVERIFY(!part<QLabel>(sheet, "shirleyNote")->isVisible());
        QCOMPARE(ends->label()->text(), QStringLiteral("Points averaged at each end: 6"));

        pick(method, static_cast<int>(BaselineMethod::iterativePolynomial));
        QVERIFY(!ends->isVisible());
        QVERIFY(stepperOf(sheet, "baselineOrder")->isVisible());
        QVERIFY(part<QLabel>(sheet, "polynomialNote")->isVisible());

        pick(method, static_cast<int>(BaselineMethod::anchors));
        auto* anchors = part<QLineEdit>(sheet, "baselineAnchors");
        QVERIFY(anchors->isVisible());
        QCOMPARE(anchors->placeholderText(), QStringLiteral("400, 520, 800"));
        QCOMPARE(rowLabel(anchors), QStringLiteral("Anchor X values"));
        // The anchor method has a stepper of its own with a different label, yet it displays and
        // edits the same endpointCount as the row for the two ends.
        Stepper* perAnchor = stepperOf(sheet, "anchorCount");
        QCOMPARE(perAnchor->label()->text(), QStringLiteral("Points averaged at each anchor: 6"));
        // No editingFinished is sent here. The anchor text must reach the parameters while it is
        // being typed, and it is kept as text and not turned into numbers at this stage.
        QTest::keyClicks(anchors, QStringLiteral("410, 600"));
        QCOMPARE(sheet->model().params().baselineAnchors, std::string("410, 600"));

        pick(method, static_cast<int>(BaselineMethod::asymmetricLeastSquares));
        auto* asymmetry = part<QComboBox>(sheet, "asymmetry");
        QStringList entries;
        for (int i = 0; i < asymmetry->count(); ++i) entries << asymmetry->itemText(i);
        QCOMPARE(entries, (QStringList{"0.001", "0.005", "0.01", "0.05", "0.1"}));
        // The values are a fixed list with uneven gaps, so the entry at index 3 has to deliver the
        // number it displays, 0.05.
        pick(asymmetry, 3);
        QCOMPARE(sheet->model().params().asymmetry, 0.05);
        Stepper* lambda = stepperOf(sheet, "lambdaExponent");
        click(lambda->upButton());
        QCOMPARE(lambda->label()->text(), QStringLiteral("Smoothness λ: 10^8"));
        // A hidden row keeps its value and still goes with the options.
        QCOMPARE(sheet->model().params().baselineAnchors, std::string("410, 600"));
        QCOMPARE(sheet->model().params().endpointCount, std::int64_t{6});
    }

    void peakRowsAndTheRangeRow() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::multiPeakFit);
        QVERIFY(sheet);
        Stepper* prominence = stepperOf(sheet, "prominencePercent");
        click(prominence->upButton());
        QCOMPARE(prominence->label()->text(), QStringLiteral("Minimum prominence: 5.5 %"));
        // From 5.5, ten steps of 0.5 end at 0.5, the lower limit. Multiples of one half are exact
        // in binary, so the exact result does not suffer from added rounding errors.
        for (int i = 0; i < 10; ++i) click(prominence->downButton());
        QCOMPARE(sheet->model().params().prominencePercent, 0.5);
        QVERIFY(!prominence->downButton()->isEnabled());
        QCOMPARE(part<QLineEdit>(sheet, "manualCenters")->placeholderText(), QStringLiteral("284.8, 286.3, 288.7"));

        auto* range = part<QWidget>(sheet, "rangeRow");
        QVERIFY(!range->isVisible());
        // The check box governs whether the row is shown, while the limits inside it already hold
        // the prefilled extent of the data, 10 to 50.
        click(part<QCheckBox>(sheet, "limitRange"));
        QVERIFY(range->isVisible());
        auto* from = part<QLineEdit>(sheet, "rangeMin");
        auto* to = part<QLineEdit>(sheet, "rangeMax");
        QCOMPARE(from->text(), QLocale().toString(10.0, 'g', 10));
        // A number field takes over its value when the edit is committed, so typeNumber() is
        // needed before the parameters can be read.
        typeNumber(from, QLocale().toString(12.5));
        QCOMPARE(sheet->model().params().rangeMin, 12.5);
        // Text that is no finite number leaves the value as it was.
        typeNumber(to, QStringLiteral("abc"));
        QCOMPARE(sheet->model().params().rangeMax, 50.0);
        QCOMPARE(to->text(), QLocale().toString(50.0, 'g', 10));
        // Switching the limit off hides the fields but leaves the typed 12.5 in place, so
        // switching it on again does not lose it.
        click(part<QCheckBox>(sheet, "limitRange"));
        QVERIFY(!range->isVisible());
        QCOMPARE(sheet->model().params().rangeMin, 12.5);
    }

    void fitRowsFollowTheModel() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::fit);
        QVERIFY(sheet);
        auto* model = part<QComboBox>(sheet, "fitModel");
        QCOMPARE(model->count(), 6);
        pick(model, static_cast<int>(FitModelKind::polynomial));
        Stepper* order = stepperOf(sheet, "polyOrder");
        QVERIFY(order->isVisible());
        QVERIFY(!part<QCheckBox>(sheet, "extendToXAxis")->isVisible());
        QCOMPARE(shown(sheet, "equation"), QStringLiteral("y = B0 + B1·x + B2·x^2"));
        // The equation is rebuilt from the order: order 2 ends with x^2, and one step up adds the
        // term B3·x^3. The text has to follow the stepper and not just the choice of model.
        click(order->upButton());
        QCOMPARE(shown(sheet, "equation"), QStringLiteral("y = B0 + B1·x + B2·x^2 + B3·x^3"));
        // Two clicks bring the order from 3 to its lower limit of 1. The remaining passes do
        // nothing, because click() would report a disabled button as a failure.
        for (int i = 0; i < 10; ++i)
            if (order->downButton()->isEnabled()) click(order->downButton());
        QCOMPARE(sheet->model().params().polyOrder, std::int64_t{1});

        // Each of the two extra rows belongs to one model: polyOrder to the polynomial,
        // extendToXAxis to the straight line. The exponential decay after it shows neither, which
        // proves that both are hidden again and not just swapped.
        pick(model, static_cast<int>(FitModelKind::linear));
        QVERIFY(!order->isVisible());
        QVERIFY(part<QCheckBox>(sheet, "extendToXAxis")->isVisible());
        QCOMPARE(shown(sheet, "equation"), QStringLiteral("y = Intercept + Slope·x"));
        pick(model, static_cast<int>(FitModelKind::exponentialDecay));
        QVERIFY(!order->isVisible());
        QVERIFY(!part<QCheckBox>(sheet, "extendToXAxis")->isVisible());

        // In the fit sheet the check box reveals two rows, the limits and a note, and carries a
        // text of its own for fitting.
        click(part<QCheckBox>(sheet, "limitRange"));
        QVERIFY(part<QWidget>(sheet, "rangeRow")->isVisible());
        QVERIFY(part<QLabel>(sheet, "rangeNote")->isVisible());
        QCOMPARE(part<QCheckBox>(sheet, "limitRange")->text(), QStringLiteral("Fit only an X range"));
    }

    void filterAndInterpolationRows() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::fftFilter);
        QVERIFY(sheet);
        auto* filter = part<QComboBox>(sheet, "filterType");
        auto* first = part<QLineEdit>(sheet, "cutoff1");
        QCOMPARE(rowLabel(first), QStringLiteral("Cutoff frequency"));
        // A band needs two limits, so the second field appears and the first is relabelled as the
        // lower one. The widget stays the same, which is why the pointer in first can be used for
        // all three labels.
        pick(filter, static_cast<int>(FilterType::bandPass));
        QCOMPARE(rowLabel(first), QStringLiteral("Lower cutoff"));
        QVERIFY(part<QLineEdit>(sheet, "cutoff2")->isVisible());
        QCOMPARE(rowLabel(part<QLineEdit>(sheet, "cutoff2")), QStringLiteral("Upper cutoff"));
        typeNumber(part<QLineEdit>(sheet, "cutoff2"), QLocale().toString(0.25));
        // Back on a single cutoff the first label returns and the second field hides, but its 0.25
        // stays in the parameters.
        pick(filter, static_cast<int>(FilterType::highPass));
        QCOMPARE(rowLabel(first), QStringLiteral("Cutoff frequency"));
        QVERIFY(!part<QLineEdit>(sheet, "cutoff2")->isVisible());
        QCOMPARE(sheet->model().params().cutoff2, 0.25);
        // The first sheet must be closed before the next request, since both use the same fixture
        // and openSheet() would otherwise find the sheet still open.
        QTest::keyClick(sheet, Qt::Key_Escape);

        AnalysisView* interp = openSheet(fx, AnalysisOp::interpolate);
        QVERIFY(interp);
        Stepper* points = stepperOf(interp, "interpPoints");
        // The point count moves in steps of 50: 500 to 550, then down twice to 450. Choosing a
        // step width instead hides this row without touching the 450.
        click(points->upButton());
        QCOMPARE(points->label()->text(), QStringLiteral("Number of points: 550"));
        click(points->downButton());
        click(points->downButton());
        QCOMPARE(interp->model().params().interpPoints, std::int64_t{450});
        click(part<QCheckBox>(interp, "useStep"));
        QVERIFY(!points->isVisible());
        QVERIFY(part<QLineEdit>(interp, "interpStep")->isVisible());
        QCOMPARE(rowLabel(part<QLineEdit>(interp, "interpStep")), QStringLiteral("X step"));
        QCOMPARE(interp->model().params().interpPoints, std::int64_t{450});
    }

    // ---- Nyquist ----------------------------------------------------------------------------------------

    void nyquistOfASeries_data() {
        // The expected value is (n - 1) / (2 · extent). For 101 points over 0 to 10 this is 100 /
        // 20 = 5, and for the four uneven points over 0 to 4 it is 3 / 8.
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<double>("expected");  // NaN: none
        std::vector<double> even;
        for (int i = 0; i <= 100; ++i) even.push_back(i * 0.1);
        QTest::newRow("101 points over 0…10") << even << 5.0;
        // Uneven and unsorted: the mean spacing of the whole extent counts.
        QTest::newRow("uneven") << std::vector<double>{4, 0, 1, 3} << 3.0 / 8.0;
        // Two points are too few for a value, and equal x values have no extent to divide by. NaN
        // stands for "no result" in both rows.
        QTest::newRow("two points") << std::vector<double>{0, 1} << std::nan("");
        QTest::newRow("all X equal") << std::vector<double>{2, 2, 2, 2} << std::nan("");
    }

    void nyquistOfASeries() {
        QFETCH(std::vector<double>, x);
        QFETCH(double, expected);
        Series series;
        series.x = x;
        series.y.assign(x.size(), 1.0);
        const std::optional<double> value = AnalysisModel::nyquistOf(series);
        // NaN compares unequal to itself, so the marker has to be recognised with isnan() before
        // any comparison of values.
        if (std::isnan(expected)) {
            QVERIFY(!value);
        } else {
            QVERIFY(value);
            QCOMPARE(*value, expected);
        }
    }

    void theNyquistNoteFollowsTheData() {
        std::vector<double> x, y, few;
        for (int i = 0; i <= 100; ++i) {
            x.push_back(i * 0.1);
            y.push_back(std::sin(i * 0.3));
        }
        Project p;
        // Each worksheet has exactly one y column, so the indices 0, 1 and 2 of the data picker
        // match the order of the worksheets. "Signal" has a spacing of 0.1 and thus the value 5;
        // the other two fall under the cases without a value.
        p.worksheets = {sheetOf("Signal", {valuesColumn("A", "t", "s", ColumnRole::x, x),
                                           valuesColumn("B", "V", "", ColumnRole::y, y)}),
                        sheetOf("Short", {valuesColumn("A", "t", "s", ColumnRole::x, {1, 2}),
                                          valuesColumn("B", "V", "", ColumnRole::y, {3, 4})}),
                        sheetOf("Flat", {valuesColumn("A", "t", "s", ColumnRole::x, {1, 1, 1}),
                                         valuesColumn("B", "V", "", ColumnRole::y, {3, 4, 5})})};
        SheetFixture fx(p);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::fftFilter);
        QVERIFY(sheet);
        auto* note = part<QLabel>(sheet, "nyquistNote");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Nyquist frequency of this data: 5 (1 / X unit). Run FFT first to see "
                                              "which frequencies are noise."));
        // The note disappears for data without a Nyquist frequency and comes back with the first
        // data set, so it is worked out again at each change of source and not just on opening.
        pick(sheet->dataPicker(), 1);
        QVERIFY(!note->isVisible());
        pick(sheet->dataPicker(), 2);
        QVERIFY(!note->isVisible());
        pick(sheet->dataPicker(), 0);
        QVERIFY(note->isVisible());
    }

    // ---- Prefill -------------------------------------------------------------------------------------

    void theRangeFollowsTheDataAndAPickedRange() {
        SpectraDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.spectra.id});
        // The two graphs are created in this order so that index 0 is the one with the curve of
        // "Spectra" and index 1 the one with the curve of "Wide". Their extents differ from each
        // other and from the picked 20 to 40, which makes the source of each limit recognisable.
        fx->makePlotsCore(doc.spectra.id, {doc.spectra.columns[2].id}, PlotKind::line, false, std::nullopt);
        const Uuid graphA = fx->project().graphs.at(0).id;
        fx->makePlotsCore(doc.wide.id, {doc.wide.columns[1].id}, PlotKind::line, false, std::nullopt);
        const Uuid graphB = fx->project().graphs.at(1).id;

        // Picked on graph A while B is the graph worked on: unrelated, the data's extent shows.
        fx->setSelection(sidebar::Graph{graphB});
        fx->setRangeSelection(RangeSelection{graphA, 20, 40});
        AnalysisView* sheet = openSheet(fx, AnalysisOp::findPeaks);
        QVERIFY(sheet);
        QCOMPARE(sheet->dataPicker()->currentText(), QStringLiteral("Graph2 ▸ Wide Q: Signal"));
        QVERIFY(!sheet->model().params().limitRange);
        QVERIFY(!part<QWidget>(sheet, "rangeRow")->isVisible());
        QCOMPARE(sheet->model().params().rangeMin, 100.0);
        QCOMPARE(sheet->model().params().rangeMax, 500.0);
        // A worksheet data set of another worksheet: still not the active graph's range.
        pick(sheet->dataPicker(), sheet->dataPicker()->findText(QStringLiteral("Spectra ▸ C: Absorbance")));
        // A worksheet data set does not bring in the range picked on graph A either, although that
        // graph draws the very same column. What counts is the graph being worked on, which is
        // still B.
        QVERIFY(!sheet->model().params().limitRange);
        QCOMPARE(sheet->model().params().rangeMin, 10.0);
        QTest::keyClick(sheet, Qt::Key_Escape);

        // Picked on the graph worked on: on, with the picked limits, for its curve and for a
        // worksheet data set alike.
        fx->setSelection(sidebar::Graph{graphA});
        sheet = openSheet(fx, AnalysisOp::fit);
        QVERIFY(sheet);
        QCOMPARE(sheet->dataPicker()->currentText(), QStringLiteral("Graph1 ▸ Spectra C: Absorbance"));
        QVERIFY(sheet->model().params().limitRange);
        QVERIFY(part<QCheckBox>(sheet, "limitRange")->isChecked());
        QVERIFY(part<QWidget>(sheet, "rangeRow")->isVisible());
        QCOMPARE(part<QLineEdit>(sheet, "rangeMin")->text(), QLocale().toString(20.0, 'g', 10));
        QCOMPARE(sheet->model().params().rangeMax, 40.0);
        // The typed 25 is there to be overwritten. After the change of data set the lower limit is
        // 20, taken from the picked range, and neither the typed 25 nor the 100 at which "Wide"
        // begins.
        typeNumber(part<QLineEdit>(sheet, "rangeMin"), QLocale().toString(25.0));
        pick(sheet->dataPicker(), sheet->dataPicker()->findText(QStringLiteral("Wide ▸ Q: Signal")));
        QCOMPARE(sheet->model().params().rangeMin, 20.0);
        QCOMPARE(part<QLineEdit>(sheet, "rangeMin")->text(), QLocale().toString(20.0, 'g', 10));
        QCOMPARE(sheet->model().params().rangeMax, 40.0);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // The sheet only reads the picked range. Closing it leaves the selection in the state, so
        // another analysis can use it again.
        QCOMPARE(fx->rangeSelection(), std::optional<RangeSelection>(RangeSelection{graphA, 20, 40}));
    }

    void aSourceChangeResetsTypedLimitsAndThePeaksGuess() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::findPeaks);
        QVERIFY(sheet);
        auto* down = part<QCheckBox>(sheet, "peaksDown");
        QVERIFY(down->isChecked());  // "Transmittance"
        // The setup mixes values the prefill owns, the two limits and peaksDown, with choices that
        // are the user's, limitRange and includeShoulders. The next pick must reset the first
        // group and keep the second.
        click(part<QCheckBox>(sheet, "limitRange"));
        typeNumber(part<QLineEdit>(sheet, "rangeMin"), QLocale().toString(30.0));
        typeNumber(part<QLineEdit>(sheet, "rangeMax"), QLocale().toString(35.0));
        click(part<QCheckBox>(sheet, "includeShoulders"));

        pick(sheet->dataPicker(), 1);  // Spectra C: Absorbance
        QVERIFY(!down->isChecked());
        QVERIFY(!sheet->model().params().peaksDown);
        QCOMPARE(sheet->model().params().rangeMin, 10.0);
        QCOMPARE(sheet->model().params().rangeMax, 50.0);
        // What the prefill does not name stays, and the range stays on.
        QVERIFY(sheet->model().params().limitRange);
        QVERIFY(sheet->model().params().includeShoulders);

        pick(sheet->dataPicker(), 2);  // Wide Q
        // The second change replaces the limits again, now with 100 to 500, and the field must
        // show the new number and not just the model.
        QCOMPARE(sheet->model().params().rangeMin, 100.0);
        QCOMPARE(part<QLineEdit>(sheet, "rangeMax")->text(), QLocale().toString(500.0, 'g', 10));
        // A units text of %T alone also reads as transmittance.
        Project p = doc.project();
        // The long name gives no hint of transmittance, so the units are the only thing left that
        // can switch peaksDown on.
        p.worksheets[1].columns[1].longName = "Signal";
        p.worksheets[1].columns[1].units = "%T";
        QTest::keyClick(sheet, Qt::Key_Escape);
        fx->setProject(p);
        sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        // Picking the absorbance column first sets peaksDown to off. Without this step the later
        // check could pass on a value left over from the first column.
        pick(sheet->dataPicker(), 1);
        QVERIFY(!part<QCheckBox>(sheet, "peaksDown")->isChecked());
        pick(sheet->dataPicker(), 2);
        QVERIFY(part<QCheckBox>(sheet, "peaksDown")->isChecked());
    }

    void anchorsPickedOnAGraphPresetTheBaseline() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        // The anchors and the preset must both be set before the sheet is requested, because they
        // are taken over while it opens. The preset is already cleared once the sheet is up.
        fx->setBaselineAnchors({400, 520.5, 800});
        fx->setAnalysisPreset(AnalysisPreset::anchors);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        QVERIFY(!fx->analysisPreset());
        QCOMPARE(shown(sheet, "baselineMethod"), QStringLiteral("User-defined anchor points"));
        QCOMPARE(shown(sheet, "baselineAnchors"), QStringLiteral("400, 520.5, 800"));
        QCOMPARE(shown(sheet, "anchorCount"), QStringLiteral("Points averaged at each anchor: 5"));
        Stepper* count = stepperOf(sheet, "anchorCount");
        click(count->upButton());
        // The row for anchors moves in steps of two, unlike the one for the ends: 5 goes to 7, and
        // two steps down lead to 3. Odd counts leave the same number of points on both sides of an
        // anchor.
        QCOMPARE(sheet->model().params().endpointCount, std::int64_t{7});
        click(count->downButton());
        click(count->downButton());
        QCOMPARE(sheet->model().params().endpointCount, std::int64_t{3});
        QTest::keyClick(sheet, Qt::Key_Escape);

        // Consumed: the next baseline sheet starts from the defaults, and so does one opened with a
        // single anchor.
        sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().params().baselineMethod, BaselineMethod::asymmetricLeastSquares);
        QTest::keyClick(sheet, Qt::Key_Escape);
        // One anchor is not enough for the preset to apply. The method stays at its default and
        // the anchor text stays empty, yet the preset is used up all the same.
        fx->setBaselineAnchors({400});
        fx->setAnalysisPreset(AnalysisPreset::anchors);
        sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().params().baselineMethod, BaselineMethod::asymmetricLeastSquares);
        QVERIFY(sheet->model().params().baselineAnchors.empty());
        QVERIFY(!fx->analysisPreset());
        QTest::keyClick(sheet, Qt::Key_Escape);

        // Any other analysis sheet consumes the preset as well.
        fx->setBaselineAnchors({400, 800});
        fx->setAnalysisPreset(AnalysisPreset::anchors);
        // Opening the peak search clears the preset although it has no use for it. Otherwise the
        // baseline sheet opened next would start with anchors from an earlier action.
        sheet = openSheet(fx, AnalysisOp::findPeaks);
        QVERIFY(sheet);
        QVERIFY(!fx->analysisPreset());
        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet = openSheet(fx, AnalysisOp::baseline);
        QVERIFY(sheet);
        QCOMPARE(sheet->model().params().baselineMethod, BaselineMethod::asymmetricLeastSquares);
    }

    void anchorText_data() {
        QTest::addColumn<std::vector<double>>("anchors");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << std::vector<double>{400, 520.5, 800} << "400, 520.5, 800";
        // Six significant digits are kept and trailing zeros dropped, as in the general number
        // format: 1234.5678 becomes 1234.57, and very small or large numbers switch to an exponent
        // with at least two digits.
        QTest::newRow("six digits") << std::vector<double>{1234.5678, 0.000012345678, 1e7}
                                    << "1234.57, 1.23457e-05, 1e+07";
        QTest::newRow("negative") << std::vector<double>{-2.5, 0} << "-2.5, 0";
    }

    void anchorText() {
        QFETCH(std::vector<double>, anchors);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(AnalysisModel::anchorsText(anchors)), text);
    }

    void theFitModelStartsOnTheLastFit() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        // The model of the last fit is read when the sheet is built, so it must be set before
        // openSheet(). The equation has to match it from the start, without the user touching the
        // list.
        fx->setLastFitModel(FitModelKind::lorentzian);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::fit);
        QVERIFY(sheet);
        QCOMPARE(shown(sheet, "fitModel"), QStringLiteral("Lorentzian (peak)"));
        QCOMPARE(shown(sheet, "equation"), QStringLiteral("y = y0 + H / (1 + 4·(x−xc)²/w²)"));
    }

    // ---- "OK" ----------------------------------------------------------------------------------------

    void okClosesTheSheetThenRunsTheAnalysis() {
        SpectraDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.spectra.id});
        // A column selected in the worksheet decides the data set on opening, here C instead of
        // the default B.
        fx->setSelectedColumnIDs({doc.spectra.columns[2].id});
        AnalysisView* sheet = openSheet(fx, AnalysisOp::smooth);
        QVERIFY(sheet);
        QCOMPARE(sheet->dataPicker()->currentText(), QStringLiteral("Spectra ▸ C: Absorbance"));
        // Three steps of two take the window from 11 down to 5.
        click(stepperOf(sheet, "window")->downButton());
        click(stepperOf(sheet, "window")->downButton());
        click(stepperOf(sheet, "window")->downButton());  // 5 points: the data have five

        // Closing may destroy the sheet while the test still wants to ask about it. QPointer turns
        // null in that case, so the callback below does not touch a deleted object.
        QPointer<AnalysisView> watched = sheet;
        bool openWhenChanged = false;
        int changes = 0;
        QObject::connect(fx.state.state.get(), &AppState::projectChanged, fx.window.get(), [&] {
            // The order of events is tested from inside the change signal: at each change of the
            // project there must be neither a current dialog nor a visible sheet. The counter
            // guards against a pass in which the signal never came.
            ++changes;
            if (fx.presenter->currentDialog() || (watched && watched->isVisible())) openWhenChanged = true;
        });
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(changes > 0);
        QVERIFY(!openWhenChanged);
        QVERIFY(!fx->analysisRequest());

        const Worksheet& ws = fx->project().worksheets.at(0);
        // The result is added as a fourth column after A, B and C. The operation is stored along
        // with it because autoRecalc is on by default, and it carries the window chosen in the
        // sheet.
        QCOMPARE(ws.columns.size(), std::size_t{4});
        QCOMPARE(ws.columns[3].longName, std::string("Absorbance (smoothed)"));
        QVERIFY(fx->project().operations.has_value());
        QCOMPARE(fx->project().operations->size(), std::size_t{1});
        const AnalysisOperation& stored = fx->project().operations->front();
        QCOMPARE(stored.op, AnalysisOp::smooth);
        QCOMPARE(stored.params.window, std::int64_t{5});
        QVERIFY(fx->isDirty());
    }

    void okTakesANumberStillBeingTyped() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::interpolate);
        QVERIFY(sheet);
        // The field for the step is visible only with this option on, and the option must be
        // stored with the operation for the step to count.
        click(part<QCheckBox>(sheet, "useStep"));
        auto* step = part<QLineEdit>(sheet, "interpStep");
        step->selectAll();
        QTest::keyClicks(step, QLocale().toString(2.5));
        // Neither a Return key nor a change of focus ends the edit here, since a click made in
        // code leaves the focus alone. "OK" must therefore read the pending 2.5 itself before it
        // closes the sheet.
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(fx->project().operations.has_value());
        QCOMPARE(fx->project().operations->size(), std::size_t{1});
        QCOMPARE(fx->project().operations->front().op, AnalysisOp::interpolate);
        QCOMPARE(fx->project().operations->front().params.interpStep, 2.5);
        QVERIFY(fx->project().operations->front().params.useStep);
    }

    void okOnACurveFitOpensTheReportLater() {
        const std::vector<double> x{1, 2, 3, 4, 5, 6};
        std::vector<double> y;
        // The points lie on y = 2x + 1, shifted by +0.05 at odd x and -0.05 at even x. The shifts
        // tilt the fitted slope by -0.15 / 17.5, so it comes to about 1.991, within the tolerance
        // of 0.05 used at the end.
        for (double v : x) y.push_back(2 * v + 1 + (static_cast<int>(v) % 2 ? 0.05 : -0.05));
        Project p;
        p.worksheets = {sheetOf("Line", {valuesColumn("A", "Dose", "mg", ColumnRole::x, x),
                                         valuesColumn("B", "Response", "", ColumnRole::y, y)})};
        SheetFixture fx(p);
        fx->setLastFitModel(FitModelKind::linear);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::fit);
        QVERIFY(sheet);
        // With automatic recalculation off, the fit still writes its worksheet but leaves no entry
        // in the project's operations.
        click(part<QCheckBox>(sheet, "autoRecalc"));  // not stored
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->project().operations || fx->project().operations->empty());
        QCOMPARE(fx->project().worksheets.size(), std::size_t{2});  // the "Fit" worksheet
        // Right after "OK" the result exists but the report does not. It waits in a delayed block
        // of 400 ms, which the test finds among the pending delays and then runs directly instead
        // of waiting.
        QVERIFY(!fx->fitReport());
        const std::vector<int> delays = pendingDelays();
        QVERIFY(std::find(delays.begin(), delays.end(), 400) != delays.end());
        runDelayedBlocks(400);
        QVERIFY(fx->fitReport());
        // The report is first set in the state and then shown as a dialog through the event loop,
        // so the test has to keep trying for a moment.
        QTRY_VERIFY(fx.sheet<FitReportView>());
        const FitResult& fit = fx->fitReport()->result;
        QCOMPARE(fit.model, FitModelKind::linear);
        // The linear model is Intercept + Slope·x, and its parameters are stored in that order,
        // which makes index 1 the slope.
        QVERIFY(std::abs(fit.values.at(1) - 2.0) < 0.05);
        QCOMPARE(fx->fitReport()->sourceLabel, QStringLiteral("Line ▸ B: Response"));
    }

    // Analyze Range › Integrate on the graph tool bar, then OK: the integral, its column and the
    // area reported cover the picked range, checked against ∫ₐᵇ (1 + x + sin x) dx over the first
    // and last samples a … b inside it; without a picked range, the whole curve.
    void integrateCoversTheRangePickedOnTheGraph_data() {
        QTest::addColumn<bool>("picked");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        // Samples lie 0.01 apart. 2.98 and 6.99 are samples themselves, so both ends must count as
        // inside.
        QTest::newRow("picked 2.98 … 6.99") << true << 2.98 << 6.99 << 2.98 << 6.99;
        // The limits come in reverse and fall between samples. Put in order, 0.996 to 8.004
        // encloses the samples from 1.00 to 8.00, which are the a and b expected here.
        QTest::newRow("picked right to left") << true << 8.004 << 0.996 << 1.0 << 8.0;
        QTest::newRow("nothing picked") << false << 0.0 << 0.0 << 0.0 << 10.0;
    }
    void integrateCoversTheRangePickedOnTheGraph() {
        QFETCH(bool, picked);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, a);
        QFETCH(double, b);
        std::vector<double> x, y;
        for (int i = 0; i <= 1000; ++i) {
            x.push_back(i / 100.0);
            y.push_back(1 + x.back() + std::sin(x.back()));
        }
        // The exact integral of 1 + x + sin x, from the antiderivative x + x²/2 - cos x taken at
        // both limits.
        const auto area = [](double lo, double hi) {
            return (hi - lo) + (hi * hi - lo * lo) / 2 + std::cos(lo) - std::cos(hi);
        };
        Project p;
        p.worksheets = {sheetOf("Curve", {valuesColumn("A", "t", "s", ColumnRole::x, x),
                                          valuesColumn("B", "Signal", "", ColumnRole::y, y)})};
        SheetFixture fx(p);
        // The menu entry and the start of the message are found by their English texts, so the
        // language has to be fixed before either is produced.
        fx->setLanguage(AppLanguage::en);
        fx->makePlotsCore(p.worksheets[0].id, {p.worksheets[0].columns[1].id}, PlotKind::line, false, std::nullopt);
        const Graph graph = fx->project().graphs.at(0);
        fx->setSelection(sidebar::Graph{graph.id});
        fx->setGraphTool(GraphTool::range);
        // In the case without a picked range the selection is left unset, not set to 0 and 0,
        // because the zeros in the table are only placeholders.
        if (picked) fx->setRangeSelection(RangeSelection{graph.id, from, to});
        endTurn();

        GraphToolBar bar(*fx);
        bar.setGraph(graph);
        QAction* integrate = nullptr;
        for (QAction* item : bar.findChild<QToolButton*>("analyzeRange")->menu()->actions())
            if (item->text() == QStringLiteral("Integrate")) integrate = item;
        QVERIFY(integrate);
        integrate->trigger();
        QTRY_VERIFY(fx.sheet<AnalysisView>());
        AnalysisView* sheet = fx.sheet<AnalysisView>();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Opening by way of the tool bar must switch the limit on exactly when a range was picked.
        QCOMPARE(part<QCheckBox>(sheet, "limitRange")->isChecked(), picked);
        click(sheet->confirmButton());

        const Worksheet& ws = fx->project().worksheets.at(0);
        QCOMPARE(ws.columns.size(), std::size_t{3});
        const Column& integral = ws.columns[2];
        QCOMPARE(integral.longName, std::string("\u222B Signal dx"));
        for (std::size_t i = 0; i < x.size(); ++i) {
            // The margin of 1e-9 absorbs rounding in the sample values and is far below their
            // spacing of 0.01, so it cannot let in a neighbouring sample.
            const bool inside = x[i] >= a - 1e-9 && x[i] <= b + 1e-9;
            // A column shorter than the data counts as empty from there on, so either way of
            // leaving out the rows after the range is accepted.
            const std::optional<double> cell = i < integral.values.size() ? integral.values[i] : std::nullopt;
            QVERIFY2(cell.has_value() == inside, qPrintable(QString("row %1").arg(i)));
            // The running integral starts from zero at a, not at the first row. The trapezoidal
            // rule is off by at most 0.01² / 12 · 10, about 8.3e-5, over the whole curve, which
            // keeps it under the limit of 1e-4.
            if (inside) QVERIFY2(std::abs(*cell - area(a, x[i])) < 1e-4, qPrintable(QString("row %1").arg(i)));
        }
        // Like the fit report, the message with the area arrives only with the block delayed by
        // 400 ms.
        runDelayedBlocks(400);
        QVERIFY(fx->message());
        const QString prefix = QStringLiteral("Total area (trapezoidal rule): ");
        QVERIFY2(fx->message()->startsWith(prefix), qPrintable(*fx->message()));
        const double reported = fx->message()->mid(prefix.size()).toDouble();
        QVERIFY2(std::abs(reported - area(a, b)) < 1e-4 * area(a, b), qPrintable(*fx->message()));
    }

    // Both ends of a range picked on the graph show in one form, the form the fields read back:
    // no group separator in the end past a thousand, in the user's own decimal sign.
    void integrateRangeFieldsShowOneForm() {
        std::vector<double> x, y;
        for (int i = 0; i <= 400; ++i) {
            x.push_back(800 + i);
            y.push_back(std::sin(i / 40.0));
        }
        Project p;
        p.worksheets = {sheetOf("Spectrum", {valuesColumn("A", "Wavenumber", "", ColumnRole::x, x),
                                             valuesColumn("B", "Absorbance", "", ColumnRole::y, y)})};
        SheetFixture fx(p);
        fx->makePlotsCore(p.worksheets[0].id, {p.worksheets[0].columns[1].id}, PlotKind::line, false, std::nullopt);
        const Graph graph = fx->project().graphs.at(0);
        fx->setSelection(sidebar::Graph{graph.id});
        fx->setGraphTool(GraphTool::range);
        // Both limits have ten significant digits, as many as the fields display, so neither loses
        // a digit. The upper one lies beyond the last sample at 1200 and must still be shown as
        // picked.
        fx->setRangeSelection(RangeSelection{graph.id, 845.6302987, 1207.861971});
        endTurn();
        GraphToolBar bar(*fx);
        bar.setGraph(graph);
        for (QAction* item : bar.findChild<QToolButton*>("analyzeRange")->menu()->actions())
            if (item->text() == QStringLiteral("Integrate")) item->trigger();
        QTRY_VERIFY(fx.sheet<AnalysisView>());
        AnalysisView* sheet = fx.sheet<AnalysisView>();
        // The expected texts are written with a dot and converted to the decimal sign of the
        // current locale, so the test does not depend on the machine's settings.
        const QChar point = QLocale().decimalPoint().at(0);
        const QString from = part<QLineEdit>(sheet, "rangeMin")->text(), to = part<QLineEdit>(sheet, "rangeMax")->text();
        QCOMPARE(from, QString("845.6302987").replace('.', point));
        QCOMPARE(to, QString("1207.861971").replace('.', point));
        // Typed back unchanged, each reads as the value it shows.
        QCOMPARE(NumberField::read(to, QLocale()), std::optional<double>(1207.861971));
        QCOMPARE(NumberField::read(from, QLocale()), std::optional<double>(845.6302987));
    }

    void withoutDataOkIsDisabled() {
        Project p;
        p.worksheets = {Worksheet::empty("Blank")};
        SheetFixture fx(p);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::smooth);
        QVERIFY(sheet);
        QCOMPARE(sheet->dataPicker()->count(), 0);
        QVERIFY(sheet->model().sourceID().isEmpty());
        QVERIFY(!sheet->confirmButton()->isEnabled());
        // With no data set to work on, Return must not get round the disabled button. The sheet
        // stays open and its parameters remain the plain defaults, as there is nothing to prefill
        // from.
        QTest::keyClick(sheet, Qt::Key_Return);
        QCOMPARE(fx.presenter->currentDialog(), sheet);
        QVERIFY(sheet->model().params() == AnalysisParameters());
        // Cancelling still works in this state and, like Escape elsewhere, clears the request
        // without marking the project as changed.
        click(sheet->cancelButton());
        QVERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->analysisRequest());
        QVERIFY(!fx->isDirty());
    }

    void textsInTheInterfaceLanguage() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        // The language is set before the sheet is opened, so its texts are built in Chinese from
        // the start.
        fx->setLanguage(AppLanguage::zh);
        AnalysisView* sheet = openSheet(fx, AnalysisOp::smooth);
        QVERIFY(sheet);
        QCOMPARE(part<QLabel>(sheet, "sheetTitle")->text(), QStringLiteral("平滑"));
        QCOMPARE(shown(sheet, "window"), QStringLiteral("窗口（点数）: 11"));
        // Labels built from names are shown as they are.
        QCOMPARE(sheet->dataPicker()->currentText(), QStringLiteral("Spectra ▸ B: Transmittance"));
    }

    void aLongDataLabelStaysInsideTheSheet() {
        SpectraDocument doc;
        // The name becomes part of the picker's label, and 120 wide letters need far more room
        // than the sheet has. It must be set before project() takes its copy.
        doc.spectra.name = std::string(120, 'W');
        SheetFixture fx(doc.project());
        AnalysisView* sheet = openSheet(fx, AnalysisOp::smooth);
        QVERIFY(sheet);
        QCOMPARE(sheet->width(), 560);
        // The picker's corner is converted to sheet coordinates because it may sit inside nested
        // widgets. Its right edge has to end before 540, leaving at least 20 pixels, while the
        // sheet keeps its width of 560.
        const QRect picker(sheet->dataPicker()->mapTo(sheet, QPoint(0, 0)), sheet->dataPicker()->size());
        QVERIFY(picker.right() < sheet->width() - 20);
    }

    void theAnalysisMenuOpensTheSheet() {
        SpectraDocument doc;
        SheetFixture fx(doc.project());
        // Goes through the menu instead of setting the request directly, and so covers the step
        // that openSheet() bypasses: the entry must lead to the sheet with the matching operation.
        fx.choose({"Analysis", "Find Peaks…"});
        QTRY_VERIFY(fx.sheet<AnalysisView>());
        QCOMPARE(fx.sheet<AnalysisView>()->model().op(), AnalysisOp::findPeaks);
    }
};

LUMETRAX_TEST_MAIN(AnalysisSheetTest)

}  // namespace analysis_sheet_test

#include "AnalysisSheetTest.moc"

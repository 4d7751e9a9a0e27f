// The statistics dialog as the user meets it: chosen from the Statistics menu, presented by the
// main window, preselected from the navigator and grid selection, driven with the mouse and
// keyboard. Each kind's OK rule; the published "Stats" worksheet, in the source's folder, whose
// numbers agree with values worked out independently (t tests in their three modes, Pearson and
// Spearman correlation, one- and two-way analysis of variance, descriptive statistics); the
// report that follows; and a run without enough data, which only shows its message.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/statistics/ColumnChooser.hpp"
#include "app/dialogs/statistics/ColumnPicker.hpp"
#include "app/dialogs/statistics/ReportView.hpp"
#include "app/dialogs/statistics/StatsView.hpp"
#include "app/dialogs/statistics/WorksheetPicker.hpp"
#include "core/model/CParse.hpp"
#include "support/QtTestMain.hpp"

namespace stats_sheet_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace stats_sheet_test
// Q_DECLARE_METATYPE specialises a Qt template and has to stand at global scope, so the test
// namespace is closed before it and reopened after it. The data-driven tests below need it to put
// StatsKind and TTestMode values into QTest::addColumn tables and take them out again with QFETCH.
Q_DECLARE_METATYPE(lumetrax::StatsKind)
Q_DECLARE_METATYPE(lumetrax::StatsOptions::TTestMode)
namespace stats_sheet_test {

namespace {

using TTestMode = StatsOptions::TTestMode;

// Widening each double to an optional leaves no gap in the column, so its count of numbers equals
// the length of the list. The id is random per call: two StatsDocument objects never share column
// ids, and ids have to come from the document whose project is under test.
Column valuesColumn(std::string shortName, std::string longName, ColumnRole role, std::vector<double> values) {
    std::vector<std::optional<double>> cells(values.begin(), values.end());
    return Column(Uuid::random(), std::move(shortName), std::move(longName), "", "", role, Cells(std::move(cells)));
}

// The numeric cells stay empty and the words go into texts alone. The role is fixed to y, so a
// text column still counts as a Y column when a dialog picks its preset; the tests of column D
// depend on that.
Column wordsColumn(std::string shortName, std::string longName, std::vector<std::string> words) {
    Column c(Uuid::random(), std::move(shortName), std::move(longName), "", "", ColumnRole::y, Cells());
    std::vector<std::optional<std::string>> texts(words.begin(), words.end());
    c.texts = TextCells(std::move(texts));
    return c;
}

// "Blank" (no data) first. In the folder "Lab": "Samples" with A x, B "Before", C "After", D text
// only, E a single number; "Design", a balanced two-by-two layout of Cat (text) and Temp (x) with
// two yields per cell.
struct StatsDocument {
    // The constructor body reads this folder's id, and the tests compare it with the folder of the
    // published worksheet.
    ProjectFolder lab{Uuid::random(), "Lab", std::nullopt};
    Worksheet blank = Worksheet::empty("Blank");
    // Before sums to 43.8 and After to 39.8 over eight runs, so the means are 5.475 and 4.975. The
    // squared deviations sum to 0.955 and 0.595. The expected t, F, r and SD values below follow
    // from these figures, so changing one cell means working them all out again.
    Worksheet samples =
        sheetOf("Samples", {valuesColumn("A", "Run", ColumnRole::x, {1, 2, 3, 4, 5, 6, 7, 8}),
                            valuesColumn("B", "Before", ColumnRole::y, {5.1, 4.9, 5.6, 5.8, 6.0, 5.4, 5.7, 5.3}),
                            valuesColumn("C", "After", ColumnRole::y, {4.8, 4.7, 5.0, 5.2, 5.5, 4.9, 5.1, 4.6}),
                            wordsColumn("D", "Note", {"ok", "ok"}), valuesColumn("E", "Single", ColumnRole::y, {3})});
    // The cell means are 11 (a, 1), 16 (a, 2), 21 (b, 1) and 22 (b, 2), around a grand mean of
    // 17.5. Cat has means 13.5 and 21.5, so its sum of squares is 8·4² = 128; Temp has 16 and 19,
    // giving 8·1.5² = 18. Each yield lies 1 from its cell mean, which leaves 8 for the error.
    Worksheet design = sheetOf("Design", {wordsColumn("P", "Cat", {"a", "a", "a", "a", "b", "b", "b", "b"}),
                                          valuesColumn("Q", "Temp", ColumnRole::x, {1, 1, 2, 2, 1, 1, 2, 2}),
                                          valuesColumn("R", "Yield", ColumnRole::y, {10, 12, 15, 17, 20, 22, 21, 23})});

    // The worksheets are built without a folder and moved into "Lab" here; "Blank" stays outside
    // it. A published worksheet found in "Lab" has therefore taken its folder from its source.
    StatsDocument() {
        samples.folderID = lab.id;
        design.folderID = lab.id;
    }
    // Letters are the short names: A to E index Samples, P to R index Design, so 'R' gives
    // design.columns[2]. Nothing checks the range, and a letter such as 'F' would read past the
    // end of Samples.
    Uuid id(char letter) const {
        if (letter >= 'P') return design.columns[static_cast<std::size_t>(letter - 'P')].id;
        return samples.columns[static_cast<std::size_t>(letter - 'A')].id;
    }
    // Keeps the order of the letters, since the tests compare it with the dialog's chosen list,
    // where order counts: "EDCB" and "BCDE" are different expectations. An empty string gives an
    // empty list.
    std::vector<Uuid> list(const std::string& letters) const {
        std::vector<Uuid> out;
        for (char c : letters) out.push_back(id(c));
        return out;
    }
    // The project gets copies of the worksheets with their ids unchanged, so id() and list() stay
    // valid for it, and one document can serve several fixtures without a run in one showing up in
    // another.
    Project project() const {
        Project p;
        p.worksheets = {blank, samples, design};
        p.folders = std::vector<ProjectFolder>{lab};
        return p;
    }
};

// The click lands 6 pixels from the left edge, on the indicator of a check box or radio button;
// the centre of a wide one can lie outside the area that reacts. Being enabled is not required, so
// clicks the dialog refuses can be tried too. A failed QVERIFY marks the test as failed but leaves
// only this helper, and the caller runs on.
void click(QAbstractButton* button) {
    QVERIFY(button);
    QVERIFY(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The id has to belong to a listed column. For one that is not listed, such as the text column D,
// tickBox gives null and click fails.
void clickBox(StatsView* sheet, const Uuid& id) {
    click(sheet->columnChooser()->tickBox(id));
}

// Opens the kind's dialog from the Statistics menu and waits until it shows.
StatsView* openDialog(SheetFixture& fx, StatsKind kind) {
    // The dialog's title key doubles as the text of its entry in the Statistics menu.
    const QString key = StatsView::titleKey(kind);
    fx.choose({"Statistics", key});
    // A timeout is reported as null because QVERIFY expands to a plain return, which a function
    // with a result cannot use. Callers therefore check the pointer themselves before going on.
    if (!QTest::qWaitFor([&] { return fx.sheet<StatsView>() != nullptr; })) return nullptr;
    StatsView* sheet = fx.sheet<StatsView>();
    // Mouse and key events are sent only after the window is exposed; the visibility checks in
    // click would otherwise depend on timing.
    if (!QTest::qWaitForWindowExposed(sheet)) return nullptr;
    return sheet;
}

// The worksheet the run published, once its report shows; none otherwise.
const Worksheet* publishedSheet(SheetFixture& fx, std::size_t before) {
    // The report is the signal that the run is over, so the worksheets are counted only after it
    // shows. `before` has to be taken ahead of confirming the dialog.
    if (!QTest::qWaitFor([&] { return fx.sheet<ReportView>() != nullptr; })) return nullptr;
    if (fx->project().worksheets.size() != before + 1) return nullptr;
    // Points into the fixture's project instead of copying, so it holds only while the fixture
    // lives and no worksheet is added or removed.
    return &fx->project().worksheets.back();
}

// The number in column `column` of the `occurrence`-th row whose first cell reads `caption`.
std::optional<double> valueAt(const Worksheet& sheet, const std::string& caption, std::size_t column,
                              int occurrence = 0) {
    // Column 0 holds the captions, so `column` counts from 1 for the numbers. A worksheet without
    // that many columns makes at() throw.
    const Column& captions = sheet.columns.at(0);
    for (std::size_t row = 0; row < sheet.rowCount(); ++row) {
        const auto text = captions.text(row);
        // The countdown sits last in the condition, so only rows with the right caption use it up.
        // With occurrence 1, the first match sees 1 > 0, drops it to 0 and is skipped; the second
        // sees 0 > 0, which is false, and is read.
        if (!text || *text != caption || occurrence-- > 0) continue;
        const Column& values = sheet.columns.at(column);
        // The number list can be shorter than the worksheet's row count, for instance in a column
        // of text, so the size is checked before indexing.
        if (row < values.values.size() && values.values[row]) return values.values[row];
        // A number written as text (a p value in exponent form) reads back as well.
        if (const auto cell = values.text(row)) return CParse::number(*cell);
        // A matching row without a readable number ends the search. Going on to a later row with
        // the same caption could return a figure from another table and hide the gap.
        return std::nullopt;
    }
    return std::nullopt;
}

// A missing value fails under the name in `what` instead of being dereferenced. The comparison
// includes equality, so a tolerance of 0 asks for the exact number, as used for N and DF, and a
// NaN fails it. Like click, a failure leaves only this helper.
void expectNear(const std::optional<double>& value, double reference, double tolerance, const char* what) {
    QVERIFY2(value, what);
    QVERIFY2(
        std::abs(*value - reference) <= tolerance,
        qPrintable(QStringLiteral("%1: %2 against %3").arg(what).arg(*value, 0, 'g', 10).arg(reference, 0, 'g', 10)));
}

}  // namespace

// Each test builds its own StatsDocument and SheetFixture, so worksheets, selection and messages
// do not carry over. What they share is the user folder, set up once for the program and again by
// init before each test function and each of its data rows.
class StatsSheetTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("StatsSheetTest"); }
    void init() { folder.setUpTest(); }

    // `preset` spells the expected columns in StatsDocument letters, `limit` is the most that may
    // be ticked and `needed` the fewest that enable OK. The two are independent: one-way ANOVA
    // takes up to 100 but needs 2.
    void eachKindOpensOnTheYColumns_data() {
        QTest::addColumn<StatsKind>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("needed");
        // The text-only Y column D holds data, so it is preset although the list does not show it.
        QTest::newRow("descriptive") << StatsKind::descriptive << "Descriptive Statistics"
                                     << "BCDE"
                                     << "Columns" << 100 << 1;
        // The same four Y columns B, C, D and E are candidates here, but the limit of two keeps
        // just the first two in column order.
        QTest::newRow("t-test cut to two") << StatsKind::tTest << "t-Test"
                                           << "BC"
                                           << "Choose 2 columns" << 2 << 2;
        QTest::newRow("one-way") << StatsKind::anova << "One-Way ANOVA"
                                 << "BCDE"
                                 << "Columns" << 100 << 2;
        QTest::newRow("correlation") << StatsKind::correlation << "Correlation"
                                     << "BCDE"
                                     << "Columns" << 100 << 2;
        QTest::newRow("normality") << StatsKind::normality << "Normality Test (Shapiro–Wilk)"
                                   << "BCDE"
                                   << "Columns" << 100 << 1;
    }
    void eachKindOpensOnTheYColumns() {
        QFETCH(StatsKind, kind);
        QFETCH(QString, title);
        QFETCH(QString, preset);
        QFETCH(QString, heading);
        QFETCH(int, limit);
        QFETCH(int, needed);
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        StatsView* sheet = openDialog(fx, kind);
        QVERIFY(sheet);
        QVERIFY(sheet->isModal());
        QCOMPARE(sheet->size(), QSize(520, 560));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(sheet->minimumSize(), sheet->maximumSize());
        QCOMPARE(sheet->titleLabel()->text(), title);
        QCOMPARE(sheet->columnHeading()->text(), heading);
        QCOMPARE(sheet->worksheetID(), std::optional<Uuid>(doc.samples.id));
        QCOMPARE(sheet->chosen(), doc.list(preset.toStdString()));
        QCOMPARE(sheet->columnChooser()->maxCount(), limit);
        QCOMPARE(sheet->needed(), needed);
        QCOMPARE(sheet->columnChooser()->worksheetPicker()->currentText(), QStringLiteral("Samples"));
        // The tick list offers the X column A as well, although it is not preset, and leaves out
        // D, which has no numbers.
        QCOMPARE(sheet->columnChooser()->listedColumns(), doc.list("ABCE"));
        QVERIFY(sheet->ready());
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Unticking down to fewer than needed disables OK; Return then does nothing.
        for (char c : preset.toStdString())
            if (c != 'D') clickBox(sheet, doc.id(c));
        // D has no box to untick, so it stays chosen after the loop. Descriptive statistics and
        // normality need one column and keep OK enabled with D alone; one-way ANOVA and
        // correlation need two and lose it. The t-test preset had no D, so nothing is left.
        const std::string left = preset.contains('D') ? "D" : "";
        QCOMPARE(sheet->chosen(), doc.list(left));
        QCOMPARE(sheet->confirmButton()->isEnabled(), int(left.size()) >= needed);
        // Return is pressed only where OK is disabled. In the other rows it would start a run and
        // close the dialog before Escape could be tried.
        if (int(left.size()) < needed) {
            QTest::keyClick(sheet, Qt::Key_Return);
            QCOMPARE(fx.sheet<StatsView>(), sheet);
        }
        // Escape cancels: nothing is written and the request is over.
        const std::size_t before = fx->project().worksheets.size();
        QTest::keyClick(sheet, Qt::Key_Escape);
        QTRY_VERIFY(!fx.presenter->currentDialog());
        QVERIFY(!fx->statsRequest());
        QCOMPARE(fx->project().worksheets.size(), before);
    }

    // The expected letters follow the order of the grid selection, E, D, C, B, and not the column
    // order. The t test cuts that list after two, which gives E and D.
    void theGridSelectionComesFirst_data() {
        QTest::addColumn<StatsKind>("kind");
        QTest::addColumn<QString>("preset");
        QTest::newRow("descriptive takes all") << StatsKind::descriptive << "EDCB";
        QTest::newRow("t-test takes the first two") << StatsKind::tTest << "ED";
    }
    void theGridSelectionComesFirst() {
        QFETCH(StatsKind, kind);
        QFETCH(QString, preset);
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        // Columns of another worksheet in the grid selection are not taken.
        fx->setSelectedColumnIDs({doc.id('E'), doc.id('R'), doc.id('D'), doc.id('C'), doc.id('B')});
        StatsView* sheet = openDialog(fx, kind);
        QVERIFY(sheet);
        QCOMPARE(sheet->chosen(), doc.list(preset.toStdString()));
        // The text column counts for OK although no box shows it.
        QVERIFY(sheet->confirmButton()->isEnabled());
        // D is chosen but has no box, so the chosen list and the visible ticks can differ; code
        // that derives one from the other would lose D.
        QVERIFY(!sheet->columnChooser()->tickBox(doc.id('D')));
        QVERIFY(sheet->columnChooser()->tickBox(doc.id('E'))->isChecked());
    }

    // The limit of 100 applies to ticking, not to the preset: 105 selected columns all arrive
    // chosen. Unticking six leaves 99, one more tick reaches 100, and the next is refused.
    void moreThanALimitOfSelectedColumnsArePreset() {
        std::vector<Column> columns;
        for (int c = 0; c < 105; ++c)
            columns.push_back(numberColumn(Worksheet::shortName(std::size_t(c)), "", "", ColumnRole::y));
        const Worksheet wide = sheetOf("Wide", columns);
        std::vector<Uuid> all;
        for (const Column& column : wide.columns) all.push_back(column.id);
        Project project;
        project.worksheets = {wide};
        SheetFixture fx(project, sidebar::Worksheet{wide.id});
        fx->setSelectedColumnIDs(all);
        StatsView* sheet = openDialog(fx, StatsKind::descriptive);
        QVERIFY(sheet);
        QCOMPARE(sheet->chosen(), all);
        // Further ticks are refused until fewer than 100 remain ticked.
        for (std::size_t c = 0; c < 6; ++c) clickBox(sheet, all[c]);
        QCOMPARE(sheet->chosen().size(), std::size_t{99});
        clickBox(sheet, all[0]);
        clickBox(sheet, all[1]);
        QCOMPARE(sheet->chosen().size(), std::size_t{100});
        // A column ticked again goes to the end of the list instead of back to its old place,
        // since the chosen list keeps ticking order.
        QCOMPARE(sheet->chosen().back(), all[0]);
        QVERIFY(!sheet->columnChooser()->tickBox(all[1])->isChecked());
    }

    void theTTestModeSetsWhatItNeeds() {
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        StatsView* sheet = openDialog(fx, StatsKind::tTest);
        QVERIFY(sheet);
        // The dialog starts as a two-sample test. The rows for equal variances and for μ₀ each
        // belong to one mode, so a test has to switch mode before it uses the other control.
        QVERIFY(sheet->modeButton(TTestMode::twoSample)->isChecked());
        QVERIFY(sheet->equalVarianceBox()->isVisible());
        QVERIFY(!sheet->mu0Field()->isVisible());

        // Two ticked, then One-sample: both stay, the limit is one, OK stays enabled.
        click(sheet->modeButton(TTestMode::oneSample));
        QCOMPARE(sheet->options().tMode, TTestMode::oneSample);
        QCOMPARE(sheet->needed(), 1);
        QCOMPARE(sheet->columnHeading()->text(), QStringLiteral("Choose 1 column"));
        QCOMPARE(sheet->columnChooser()->maxCount(), 1);
        // Lowering the limit does not trim what is already ticked. OK asks for at least the needed
        // number, and 2 ≥ 1 holds.
        QCOMPARE(sheet->chosen(), doc.list("BC"));
        QVERIFY(sheet->confirmButton()->isEnabled());
        QVERIFY(sheet->mu0Field()->isVisible());
        QVERIFY(!sheet->equalVarianceBox()->isVisible());
        QCOMPARE(sheet->mu0Field()->text(), QStringLiteral("0"));

        // Down to one, then Two-sample: OK waits for the second column.
        clickBox(sheet, doc.id('C'));
        clickBox(sheet, doc.id('A'));  // refused: the limit is one
        // C was unticked first, which left B alone at the limit of one, so the click on A changed
        // nothing.
        QCOMPARE(sheet->chosen(), doc.list("B"));
        click(sheet->modeButton(TTestMode::twoSample));
        QCOMPARE(sheet->columnHeading()->text(), QStringLiteral("Choose 2 columns"));
        QVERIFY(!sheet->confirmButton()->isEnabled());
        clickBox(sheet, doc.id('C'));
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Paired shows neither row. μ₀ reads the user's number format and ignores what is no number.
        click(sheet->modeButton(TTestMode::paired));
        QVERIFY(!sheet->mu0Field()->isVisible());
        QVERIFY(!sheet->equalVarianceBox()->isVisible());
        click(sheet->modeButton(TTestMode::oneSample));
        // Selecting the text makes the typed number replace the initial 0 instead of joining it.
        // The number is written through QLocale so that it also reads back where the decimal sign
        // is a comma.
        sheet->mu0Field()->selectAll();
        QTest::keyClicks(sheet->mu0Field(), QLocale().toString(2.5));
        QCOMPARE(sheet->options().mu0, 2.5);
        QTest::keyClicks(sheet->mu0Field(), QStringLiteral("x"));
        // The stored μ₀ stays at the last readable number; it does not fall back to 0.
        QCOMPARE(sheet->options().mu0, 2.5);
    }

    void tTestsPublishTheirNumbers_data() {
        QTest::addColumn<TTestMode>("mode");
        QTest::addColumn<bool>("equalVariances");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("df");
        QTest::addColumn<double>("p");
        // Worked out apart from the program (30-digit arithmetic, Student's t by the regularised
        // incomplete beta function): B = Before, C = After, μ₀ = 5.2.
        QTest::newRow("one-sample") << TTestMode::oneSample << false << "One-sample t-test" << 2.10583830666601 << 7.0
                                    << 0.0732371048243542;
        // t = (5.475 − 4.975) / √(0.136429/8 + 0.085/8) = 0.5 / 0.166369 ≈ 3.00537. The unequal
        // variances bring the degrees of freedom down from 14 to 13.28.
        QTest::newRow("Welch") << TTestMode::twoSample << false << "Two-sample t-test (Welch, unequal variances)"
                               << 3.00537153518764 << 13.2834406224083 << 0.00992737331664147;
        // Both groups have eight values, so the pooled standard error equals Welch's and t is the
        // same. Only DF, p and the title tell the two rows apart.
        QTest::newRow("pooled") << TTestMode::twoSample << true << "Two-sample t-test (equal variances)"
                                << 3.00537153518764 << 14.0 << 0.00945035227623702;
        // The eight differences average 0.5 with a standard error of 0.059761, hence t ≈ 8.3666 on
        // 7 DF. This p is the one below 1e-4, so it also tries the exponent form that valueAt
        // reads from text.
        QTest::newRow("paired") << TTestMode::paired << false << "Paired t-test" << 8.36660026534076 << 7.0
                                << 6.83958380826733e-05;
    }
    void tTestsPublishTheirNumbers() {
        QFETCH(TTestMode, mode);
        QFETCH(bool, equalVariances);
        QFETCH(QString, title);
        QFETCH(double, t);
        QFETCH(double, df);
        QFETCH(double, p);
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        StatsView* sheet = openDialog(fx, StatsKind::tTest);
        QVERIFY(sheet);
        click(sheet->modeButton(mode));
        // The μ₀ field shows only in one-sample mode, so it is filled in after the mode click and
        // in that row alone.
        if (mode == TTestMode::oneSample) {
            sheet->mu0Field()->selectAll();
            QTest::keyClicks(sheet->mu0Field(), QLocale().toString(5.2));
        }
        // The box is visible only in two-sample mode, and click insists on visibility; the pooled
        // row is the only one that sets this flag. Welch relies on the box starting unticked.
        if (equalVariances) click(sheet->equalVarianceBox());
        const std::size_t before = fx->project().worksheets.size();
        QTest::keyClick(sheet, Qt::Key_Return);
        // Confirming ends the request at once, before the report is waited for.
        QVERIFY(!fx->statsRequest());

        const Worksheet* stats = publishedSheet(fx, before);
        QVERIFY(stats);
        QCOMPARE(stats->name, std::string("Stats1"));
        QCOMPARE(stats->folderID, std::optional<Uuid>(doc.lab.id));
        QVERIFY(QString::fromStdString(stats->notes).startsWith(title + "\n"));
        // The tolerance for t is relative, 1e-5 of its size, which suits both 2.1 and 8.4; DF gets
        // a fixed one.
        expectNear(valueAt(*stats, "t", 1), t, 1e-5 * t, "t");
        expectNear(valueAt(*stats, "DF", 1), df, 1e-4, "DF");
        // p is published with four decimals, or four digits in exponent form below 1e-4.
        expectNear(valueAt(*stats, "p (two-tailed)", 1), p, p < 1e-4 ? 1e-3 * p : 5e-5, "p");
        if (mode == TTestMode::oneSample) {
            expectNear(valueAt(*stats, "N", 1), 8, 0, "N");
            expectNear(valueAt(*stats, "Mean", 1), 5.475, 1e-9, "mean");
        }

        // publishedSheet has already waited for the report, so the pointer is not null here.
        ReportView* report = fx.sheet<ReportView>();
        QCOMPARE(report->titleLabel()->text(), QStringLiteral("t-Test"));
        QCOMPARE(report->item().tables.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(report->item().tables[0].title), title);
    }

    // For Spearman, the ranks of Before and After differ by 1 in runs 1 and 2, by 2 in run 8 and
    // nowhere else, so Σd² = 1 + 1 + 4 = 6.
    void correlationsPublishTheirNumbers_data() {
        QTest::addColumn<bool>("spearman");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("p");
        // The products of the deviations sum to 0.675, so r = 0.675 / √(0.955 · 0.595) ≈ 0.89545.
        QTest::newRow("Pearson") << false << "Correlation (Pearson r)" << 0.895454666765115 << 0.00263732764200163;
        // No ties: ρ = 1 − 6·Σd²/(n(n²−1)) = 1 − 36/504.
        QTest::newRow("Spearman") << true << "Correlation (Spearman ρ)" << 0.928571428571429 << 0.000862968182899982;
    }
    void correlationsPublishTheirNumbers() {
        QFETCH(bool, spearman);
        QFETCH(QString, title);
        QFETCH(double, r);
        QFETCH(double, p);
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        // Without this selection the preset would be B, C, D and E, and the matrix would have more
        // rows and columns than the checks below expect.
        fx->setSelectedColumnIDs(doc.list("BC"));
        StatsView* sheet = openDialog(fx, StatsKind::correlation);
        QVERIFY(sheet);
        QVERIFY(sheet->methodButton(false)->isChecked());
        QCOMPARE(sheet->methodButton(true)->text(), QStringLiteral("Spearman"));
        if (spearman) click(sheet->methodButton(true));
        QCOMPARE(sheet->options().spearman, spearman);
        const std::size_t before = fx->project().worksheets.size();
        click(sheet->confirmButton());

        const Worksheet* stats = publishedSheet(fx, before);
        QVERIFY(stats);
        QVERIFY(QString::fromStdString(stats->notes).startsWith(title + "\n"));
        // The matrix rows name the columns: first the coefficients, then the p values.
        expectNear(valueAt(*stats, "After", 1), r, 1e-6, "r");
        // Column 1 belongs to Before and column 2 to After, so this is the same pair read from the
        // other side of the diagonal.
        expectNear(valueAt(*stats, "Before", 2), r, 1e-6, "r, mirrored");
        expectNear(valueAt(*stats, "Before", 1), 1, 0, "diagonal");
        // Occurrence 1 skips the "After" row of the coefficients and reads the one in the table of
        // p values.
        expectNear(valueAt(*stats, "After", 1, 1), p, 5e-5, "p");
        QCOMPARE(fx.sheet<ReportView>()->item().tables.size(), std::size_t{2});
    }

    // Each block has a fixture of its own, so the worksheet counts and grid selections start
    // afresh, while the document and its ids are shared.
    void theOtherKindsPublishToo() {
        StatsDocument doc;
        {
            // Descriptive statistics of Before.
            SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
            fx->setSelectedColumnIDs(doc.list("B"));
            StatsView* sheet = openDialog(fx, StatsKind::descriptive);
            QVERIFY(sheet);
            const std::size_t before = fx->project().worksheets.size();
            click(sheet->confirmButton());
            const Worksheet* stats = publishedSheet(fx, before);
            QVERIFY(stats);
            expectNear(valueAt(*stats, "Mean", 1), 5.475, 1e-9, "mean");
            // The sum of squares is divided by n − 1: √(0.955 / 7) ≈ 0.369362.
            expectNear(valueAt(*stats, "SD", 1), 0.369362384967083, 1e-6, "SD");
            QCOMPARE(fx.sheet<ReportView>()->titleLabel()->text(), QStringLiteral("Descriptive Statistics"));
        }
        {
            // One-way ANOVA of two groups: F is the pooled t squared, p the same.
            SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
            fx->setSelectedColumnIDs(doc.list("BC"));
            StatsView* sheet = openDialog(fx, StatsKind::anova);
            QVERIFY(sheet);
            const std::size_t before = fx->project().worksheets.size();
            click(sheet->confirmButton());
            const Worksheet* stats = publishedSheet(fx, before);
            QVERIFY(stats);
            // With two groups F = t²: 3.00537² ≈ 9.03226, which ties this table to the pooled row
            // of the t tests. Column 4 holds F and column 5 holds p.
            expectNear(valueAt(*stats, "Between groups", 4), 9.03225806451613, 1e-5, "F");
            expectNear(valueAt(*stats, "Between groups", 5), 0.00945035227623702, 5e-5, "p");
            QCOMPARE(fx.sheet<ReportView>()->item().tables.size(), std::size_t{3});
        }
        {
            // Normality of Before and After: one row each.
            SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
            fx->setSelectedColumnIDs(doc.list("BC"));
            StatsView* sheet = openDialog(fx, StatsKind::normality);
            QVERIFY(sheet);
            const std::size_t before = fx->project().worksheets.size();
            click(sheet->confirmButton());
            const Worksheet* stats = publishedSheet(fx, before);
            QVERIFY(stats);
            QCOMPARE(fx.sheet<ReportView>()->item().tables.at(0).rows.size(), std::size_t{2});
            expectNear(valueAt(*stats, "Before", 1), 8, 0, "N");
        }
    }

    // This kind has no tick list. It picks a column for each of two factors and the response, and
    // OK depends on those three choices.
    void twoWayOpensOnItsFactorsAndPublishes() {
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.design.id});
        StatsView* sheet = openDialog(fx, StatsKind::twoWayAnova);
        QVERIFY(sheet);
        QVERIFY(!sheet->columnChooser());
        QCOMPARE(sheet->titleLabel()->text(), QStringLiteral("Two-Way ANOVA"));
        QCOMPARE(sheet->worksheetPicker()->currentText(), QStringLiteral("Design"));
        QCOMPARE(sheet->options().factorA, std::optional<Uuid>(doc.id('P')));
        QCOMPARE(sheet->options().factorB, std::optional<Uuid>(doc.id('Q')));
        QCOMPARE(sheet->options().response, std::optional<Uuid>(doc.id('R')));
        QCOMPARE(sheet->factorAPicker()->currentText(), QStringLiteral("P  Cat"));
        QCOMPARE(sheet->factorBPicker()->currentText(), QStringLiteral("Q  Temp"));
        QCOMPARE(sheet->responsePicker()->currentText(), QStringLiteral("R  Yield"));
        // The response offers numeric columns only; the factors every column with data.
        QCOMPARE(sheet->responsePicker()->count(), 3);
        // Design has three columns with data, yet there are four entries, so one entry stands
        // ahead of the columns: index 1 is P and index 2 is Q. The picks below count on this.
        QCOMPARE(sheet->factorAPicker()->count(), 4);
        QVERIFY(sheet->interactionBox()->isChecked());
        QVERIFY(sheet->confirmButton()->isEnabled());

        // The same column for both factors disables OK.
        pick(sheet->factorBPicker(), 1);
        QVERIFY(!sheet->confirmButton()->isEnabled());
        pick(sheet->factorBPicker(), 2);
        QVERIFY(sheet->confirmButton()->isEnabled());

        // Another worksheet keeps the choices; its pickers show none of them; OK stays enabled.
        pick(sheet->worksheetPicker(), sheet->worksheetPicker()->findText("Samples"));
        QCOMPARE(sheet->worksheetID(), std::optional<Uuid>(doc.samples.id));
        // The choices are stored as column ids and outlive the change of worksheet. The pickers go
        // to -1 because Samples has no such columns, and OK looks at the stored ids, not at the
        // pickers.
        QCOMPARE(sheet->options().factorA, std::optional<Uuid>(doc.id('P')));
        QCOMPARE(sheet->factorAPicker()->currentIndex(), -1);
        QCOMPARE(sheet->responsePicker()->currentIndex(), -1);
        QVERIFY(sheet->confirmButton()->isEnabled());
        pick(sheet->worksheetPicker(), sheet->worksheetPicker()->findText("Design"));
        // Nothing was chosen again: the picker finds the stored id in its list once more.
        QCOMPARE(sheet->factorAPicker()->currentText(), QStringLiteral("P  Cat"));

        // Balanced 2 × 2 with two per cell: SS A = 128, SS B = 18, SS A×B = 8, error 8 on 4 DF.
        const std::size_t before = fx->project().worksheets.size();
        click(sheet->confirmButton());
        const Worksheet* stats = publishedSheet(fx, before);
        QVERIFY(stats);
        QCOMPARE(stats->folderID, std::optional<Uuid>(doc.lab.id));
        expectNear(valueAt(*stats, "Cat", 2), 128, 1e-9, "SS A");
        // Each effect has 1 DF and the error mean square is 8 / 4 = 2, so the F values are 128 / 2
        // = 64, 18 / 2 = 9 and 8 / 2 = 4. Rows are captioned with the columns' long names.
        expectNear(valueAt(*stats, "Cat", 4), 64, 1e-9, "F A");
        expectNear(valueAt(*stats, "Cat", 5), 0.00132389690921717, 5e-5, "p A");
        expectNear(valueAt(*stats, "Temp", 4), 9, 1e-9, "F B");
        expectNear(valueAt(*stats, "Temp", 5), 0.0399419680717188, 5e-5, "p B");
        expectNear(valueAt(*stats, "Cat × Temp", 4), 4, 1e-9, "F A×B");
        expectNear(valueAt(*stats, "Cat × Temp", 5), 0.116116523516816, 5e-5, "p A×B");
        expectNear(valueAt(*stats, "Error", 1), 4, 0, "error DF");
        QCOMPARE(fx.sheet<ReportView>()->titleLabel()->text(), QStringLiteral("Two-Way ANOVA"));
    }

    // OK counts columns, not cells. E is one column, enough for a one-sample test, but its single
    // number gives no spread, so the shortage comes to light only in the run.
    void aRunWithoutEnoughDataOnlyShowsTheMessage() {
        StatsDocument doc;
        SheetFixture fx(doc.project(), sidebar::Worksheet{doc.samples.id});
        fx->setSelectedColumnIDs(doc.list("E"));
        StatsView* sheet = openDialog(fx, StatsKind::tTest);
        QVERIFY(sheet);
        // E alone is one column short for the initial two-sample mode, so the mode has to change
        // before OK is enabled.
        click(sheet->modeButton(TTestMode::oneSample));
        QVERIFY(sheet->confirmButton()->isEnabled());
        const Project before = fx->project();
        click(sheet->confirmButton());
        QVERIFY(!fx.presenter->currentDialog());
        QTRY_COMPARE(fx->message(), std::optional<QString>(QStringLiteral("Not enough data points.")));
        QCOMPARE(fx->project().worksheets.size(), before.worksheets.size());
        // Checked after the message has arrived, when the run has ended; earlier, a missing report
        // would prove nothing.
        QVERIFY(!fx->report());
        QVERIFY(!fx.sheet<ReportView>());
    }

    void withoutAWorksheetWithDataOKStaysDisabled() {
        StatsDocument doc;
        {
            // The selected worksheet is empty: chosen, but not shown, and nothing to tick.
            SheetFixture fx(doc.project(), sidebar::Worksheet{doc.blank.id});
            StatsView* sheet = openDialog(fx, StatsKind::descriptive);
            QVERIFY(sheet);
            QCOMPARE(sheet->worksheetID(), std::optional<Uuid>(doc.blank.id));
            QVERIFY(sheet->chosen().empty());
            // The picker does not list the empty worksheet, so it has no current entry even though
            // the dialog holds that worksheet's id.
            QCOMPARE(sheet->columnChooser()->worksheetPicker()->currentIndex(), -1);
            QVERIFY(!sheet->columnChooser()->showsTickList());
            QVERIFY(!sheet->confirmButton()->isEnabled());
            // "Blank" is left out of the list, so index 0 is Samples although it comes second in
            // the project.
            pick(sheet->columnChooser()->worksheetPicker(), 0);
            QCOMPARE(sheet->worksheetID(), std::optional<Uuid>(doc.samples.id));
            // Choosing a worksheet by hand ticks nothing; the preset is made only when the dialog
            // opens.
            QVERIFY(sheet->chosen().empty());
            clickBox(sheet, doc.id('C'));
            QVERIFY(sheet->confirmButton()->isEnabled());
        }
        // One kind with the tick list and one with the three pickers, so both forms of the dialog
        // are tried without data.
        for (StatsKind kind : {StatsKind::descriptive, StatsKind::twoWayAnova}) {
            Project empty;
            empty.worksheets = {doc.blank};
            // The selected folder has a random id that matches nothing in the project, so the
            // selection leads to no worksheet, and the only one there is empty.
            SheetFixture fx(empty, sidebar::Folder{Uuid::random()});
            StatsView* sheet = openDialog(fx, kind);
            QVERIFY(sheet);
            QCOMPARE(sheet->worksheetID(), std::optional<Uuid>());
            QVERIFY(!sheet->confirmButton()->isEnabled());
            QTest::keyClick(sheet, Qt::Key_Return);
            QCOMPARE(fx.sheet<StatsView>(), sheet);
        }
    }
};

LUMETRAX_TEST_MAIN(StatsSheetTest)

}  // namespace stats_sheet_test

#include "StatsSheetTest.moc"

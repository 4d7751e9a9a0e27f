// The histogram action: the summary notes against hand-computed values (with and without the
// geometric lines), the worksheet's columns, the bar and curve plots with their legends, the
// active folder, the selection, one undo step, and the at-once message for too few numbers.
#include <QtTest>

#include <cmath>
#include <numbers>

#include "ActionsFixture.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/QtTestMain.hpp"

namespace histogram_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

Values values(const Column& c) {
    return Values(c.values.begin(), c.values.end());
}

// A worksheet "Data" with one column "a" ("Size", "µm") holding the given cells.
struct Histo {
    EditingFixture f;
    Uuid sheetID;
    Uuid columnID;
    explicit Histo(Values cells, std::string longName = "Size", std::optional<Uuid> activeFolder = std::nullopt,
                   std::vector<std::int64_t> masked = {})
        : f(makeProject(std::move(cells), std::move(longName), std::move(masked), activeFolder)) {
        sheetID = f.project().worksheets[0].id;
        columnID = f.project().worksheets[0].columns[0].id;
        if (activeFolder) f->setActiveFolderID(activeFolder);
    }
    static Project makeProject(Values cells, std::string longName, std::vector<std::int64_t> masked,
                               std::optional<Uuid> folder) {
        Column column(Uuid::random(), "a", std::move(longName), "\u00B5m", "", ColumnRole::y, Cells(std::move(cells)));
        if (!masked.empty()) column.masked = std::move(masked);
        Project p;
        p.worksheets.push_back(sheetOf("Data", {column}));
        if (folder) p.folders = std::vector<ProjectFolder>{ProjectFolder{*folder, "Results", std::nullopt}};
        return p;
    }
    const Worksheet& histogram() const { return f.project().worksheets.back(); }
    const Graph& graph() const { return f.project().graphs.back(); }
};

}  // namespace

class HistogramTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { runDelayedBlocks(10000); }

    // 1, 2, 2, 3 and an empty cell, one of them masked: automatic bins of width 0.5 from 1 (the
    // interquartile rule gives 4 bins over the spread 2, rounded to the step 0.5), counts 1 0 2 0 1;
    // N = 4, mean 2, SD √(2/3), geometric mean e^(ln 4 / 4 + ln 3 / 4), geometric SD from the logs.
    void testSummaryColumnsAndBars() {
        const Uuid folder = Uuid::random();
        Histo h({1, 2, std::nullopt, 2, 3}, "Size", folder, {1});
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::none);
        endTurn();
        QCOMPARE(h.f.project().worksheets.size(), std::size_t{2});
        const Worksheet& sheet = h.histogram();
        QCOMPARE(sheet.name, std::string("Histogram1"));
        QCOMPARE(sheet.notes, std::string("N = 4\nMean = 2\nSD = 0.816497\nGeometric mean = 1.86121\n"
                                          "Geometric SD = 1.57796\nBin width = 0.5"));
        QCOMPARE(sheet.columns.size(), std::size_t{2});
        QCOMPARE(sheet.columns[0].longName, std::string("Size"));
        QCOMPARE(sheet.columns[0].units, std::string("\u00B5m"));
        QVERIFY(sheet.columns[0].role == ColumnRole::x && sheet.columns[1].role == ColumnRole::y);
        QCOMPARE(values(sheet.columns[0]), (Values{1.25, 1.75, 2.25, 2.75, 3.25}));
        QCOMPARE(sheet.columns[1].longName, std::string("Count"));
        QCOMPARE(values(sheet.columns[1]), (Values{1, 0, 2, 0, 1}));

        const Graph& g = h.graph();
        QCOMPARE(g.name, std::string("Graph1"));
        QCOMPARE(g.widthCM, 12.0);
        QCOMPARE(g.heightCM, 9.0);
        QCOMPARE(g.xAxis.title, std::string("Size (\u00B5m)"));
        QCOMPARE(g.yAxis.title, std::string("Count"));
        QVERIFY(g.legend.visible);
        QCOMPARE(g.plots.size(), std::size_t{1});
        const PlotSpec& bars = g.plots[0];
        QVERIFY(bars.kind == PlotKind::column);
        QCOMPARE(bars.worksheetID, sheet.id);
        QCOMPARE(bars.xColumnID, std::optional<Uuid>(sheet.columns[0].id));
        QCOMPARE(bars.yColumnID, sheet.columns[1].id);
        QVERIFY(bars.color == RGBAColor(0.55, 0.7, 0.9, 1));
        QCOMPARE(bars.barWidth, std::optional<double>(1));
        QCOMPARE(bars.legendName, std::string("Count"));
        QCOMPARE(bars.lineWidth, 1.0);

        // No folder of their own: both land in the active folder.
        QCOMPARE(sheet.folderID, std::optional<Uuid>(folder));
        QCOMPARE(g.folderID, std::optional<Uuid>(folder));
        QVERIFY(h.f->selection() == std::optional<SidebarItem>(sidebar::Graph{g.id}));
        QCOMPARE(h.f->lastGraphID(), std::optional<Uuid>(g.id));
        QVERIFY(h.f->isDirty());
        QCOMPARE(h.f.steps(), std::size_t{1});
        QVERIFY(!h.f->message());
        h.f->undo();
        QCOMPARE(h.f.project().worksheets.size(), std::size_t{1});
        QVERIFY(h.f.project().graphs.empty());
    }

    // A column long enough to be binned as long work: completed, the same worksheet as the binning
    // of the core in place; cancelled, nothing changes and nothing is recorded.
    void longColumnsAreBinnedAsLongWork_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("completed") << false;
        QTest::newRow("cancelled") << true;
    }

    void longColumnsAreBinnedAsLongWork() {
        QFETCH(bool, cancel);
        constexpr std::size_t count = 250'000;
        Values cells(count);
        std::vector<double> numbers(count);
        for (std::size_t i = 0; i < count; ++i) {
            numbers[i] = std::sin(0.001 * static_cast<double>(i)) * 10 + static_cast<double>(i % 7);
            cells[i] = numbers[i];
        }
        Histo h(cells);
        auto answers = std::make_unique<ScriptedPrompter>();
        ScriptedPrompter& prompter = *answers;
        prompter.progressCancels = {cancel};
        h.f->setPrompter(std::move(answers));
        const Project before = h.f.project();

        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::normal);
        endTurn();
        QCOMPARE(prompter.log.progressTexts, QStringList{QStringLiteral("Histogram\u2026")});
        if (cancel) {
            QVERIFY(UndoHistory::sameContent(h.f.project(), before));
            QCOMPARE(h.f.steps(), std::size_t{0});
            return;
        }
        const Histogram::Bins bins = Histogram::bin(numbers);
        QCOMPARE(h.histogram().columns.size(), std::size_t{4});
        const Values counts = values(h.histogram().columns[1]);
        QCOMPARE(counts.size(), bins.counts.size());
        for (std::size_t i = 0; i < counts.size(); ++i) QCOMPARE(*counts[i], static_cast<double>(bins.counts[i]));
        QVERIFY(h.histogram().notes.starts_with("N = 250000\n"));
        QCOMPARE(h.f.steps(), std::size_t{1});
    }

    // A value of −1 added: no geometric lines. N = 5, mean 1.4, SD √2.3; the quartiles 1 and 2 give
    // 4 bins over the spread 4, width 1.
    void testNonPositiveValueDropsGeometricLines() {
        Histo h({1, 2, 2, 3, -1, std::numeric_limits<double>::infinity(), std::nan("")});
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::none);
        QCOMPARE(h.histogram().notes, std::string("N = 5\nMean = 1.4\nSD = 1.51658\nBin width = 1"));
    }

    // A normal curve: 300 points from the first to the last edge, the density scaled by N · width,
    // red, 1.5 wide, its legend the mean ± SD with three significant digits.
    void testNormalCurve() {
        Histo h({1, 2, std::nullopt, 2, 3});
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::normal);
        const Worksheet& sheet = h.histogram();
        QCOMPARE(sheet.columns.size(), std::size_t{4});
        const Column& cx = sheet.columns[2];
        const Column& cy = sheet.columns[3];
        QCOMPARE(cx.longName, std::string("Size"));
        QCOMPARE(cx.units, std::string("\u00B5m"));
        QCOMPARE(cy.longName, std::string("Normal distribution"));
        QVERIFY(cy.units.empty());
        QCOMPARE(cx.values.size(), std::size_t{300});
        QCOMPARE(cy.values.size(), std::size_t{300});
        QCOMPARE(*cx.values[0], 1.0);
        QCOMPARE(*cx.values[299], 3.5);
        QVERIFY(std::fabs(*cx.values[100] - (1 + 2.5 * 100 / 299.0)) < 1e-12);
        const double sd = std::sqrt(2.0 / 3.0);
        for (std::size_t i : {std::size_t{0}, std::size_t{120}, std::size_t{299}}) {
            const double x = *cx.values[i];
            const double expected =
                4 * 0.5 * std::exp(-0.5 * (x - 2) * (x - 2) / (sd * sd)) / (sd * std::sqrt(2 * std::numbers::pi));
            QVERIFY2(std::fabs(*cy.values[i] - expected) < 1e-12 * expected, qPrintable(QString::number(i)));
        }
        const Graph& g = h.graph();
        QCOMPARE(g.plots.size(), std::size_t{2});
        const PlotSpec& curve = g.plots[1];
        QVERIFY(curve.kind == PlotKind::line);
        QCOMPARE(curve.xColumnID, std::optional<Uuid>(cx.id));
        QCOMPARE(curve.yColumnID, cy.id);
        QVERIFY(curve.color == RGBAColor(0.85, 0.1, 0.1, 1));
        QCOMPARE(curve.lineWidth, 1.5);
        QCOMPARE(curve.legendName, std::string("Normal distribution (2 \u00B1 0.816)"));
    }

    // A log-normal curve: its legend gives the geometric mean with three significant digits.
    void testLogNormalLegend() {
        Histo h({1, 2, 2, 3});
        h.f->makeHistogram(h.sheetID, h.columnID, 3, Histogram::Distribution::logNormal);
        const Worksheet& sheet = h.histogram();
        QCOMPARE(sheet.columns.size(), std::size_t{4});
        QCOMPARE(sheet.columns[3].longName, std::string("Log-normal distribution"));
        QCOMPARE(h.graph().plots[1].legendName, std::string("Log-normal distribution (1.86)"));
        // Three bins asked for: the step 2/3 rounds to 0.5.
        QVERIFY(sheet.notes.ends_with("\nBin width = 0.5"));
    }

    // Translated names in Chinese; the numbers keep their points.
    void testTranslatedNames() {
        Histo h({1.5, 2.5});
        h.f->setLanguage(AppLanguage::zh);
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::normal);
        const Worksheet& sheet = h.histogram();
        QCOMPARE(sheet.columns[1].longName, std::string("\u8BA1\u6570"));
        QCOMPARE(h.graph().yAxis.title, std::string("\u8BA1\u6570"));
        QVERIFY(h.graph().plots[1].legendName.find("(2 \u00B1 0.707)") != std::string::npos);
        QVERIFY(sheet.notes.starts_with("N = 2\nMean = 2\nSD = 0.707107\n"));
    }

    // One number: the message at once, nothing else.
    void testTooFewValues() {
        Histo h({4, std::nullopt, std::nan("")});
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::normal);
        QCOMPARE(h.f->message(), std::optional<QString>(QStringLiteral("Not enough data points.")));
        QCOMPARE(h.f.project().worksheets.size(), std::size_t{1});
        QVERIFY(h.f.project().graphs.empty());
        QVERIFY(!h.f->isDirty());
        endTurn();
        QCOMPARE(h.f.steps(), std::size_t{0});
    }

    // An unknown column or worksheet: nothing, not even a message.
    void testMissingColumn() {
        Histo h({1, 2, 3});
        h.f->makeHistogram(h.sheetID, Uuid::random(), std::nullopt, Histogram::Distribution::none);
        h.f->makeHistogram(Uuid::random(), h.columnID, std::nullopt, Histogram::Distribution::none);
        QVERIFY(!h.f->message());
        QCOMPARE(h.f.project().worksheets.size(), std::size_t{1});
        QVERIFY(h.f.project().graphs.empty());
    }

    // No long name: the short name names columns 1 and 3; the axis title is the column's own.
    void testShortNameWithoutLongName() {
        Histo h({1, 2, 2, 3}, "");
        h.f->makeHistogram(h.sheetID, h.columnID, std::nullopt, Histogram::Distribution::normal);
        QCOMPARE(h.histogram().columns[0].longName, std::string("a"));
        QCOMPARE(h.histogram().columns[2].longName, std::string("a"));
        QCOMPARE(h.graph().xAxis.title, h.f.project().worksheets[0].columns[0].axisTitle());
    }
};

LUMETRAX_TEST_MAIN(HistogramTest)

}  // namespace histogram_test

#include "HistogramTest.moc"

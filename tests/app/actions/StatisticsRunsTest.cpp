// Statistics runs: the tables of every kind and t-test mode on small worksheets, checked cell by
// cell against values computed independently (closed forms evaluated with mpmath at 30 digits:
// Student t and F tails through the regularised incomplete beta function, the studentized range by
// numerical integration), with their titles, headers, row order, "—" cells, decisions at 0.05 and
// captions in the interface language; the samples (masked, empty and non-finite rows), unknown
// column ids and every case that gives no tables.
#include <QtTest>

#include <cmath>
#include <random>

#include "ActionsFixture.hpp"
#include "app/localization/L10n.hpp"
#include "core/analysis/Correlation.hpp"
#include "core/model/CParse.hpp"
#include "core/numerics/StatsFormat.hpp"
#include "support/QtTestMain.hpp"

namespace statistics_runs_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;
using Tables = std::vector<StatTable>;
using Mode = StatsOptions::TTestMode;

// Input only: a NaN compares unequal to itself, so it could not serve as an expected value. It
// gives a cell that holds something but is not finite, as distinct from std::nullopt, which is an
// empty cell.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Each call draws a fresh random id, so two columns built from the same arguments are still
// different columns. Tests must read the id back from the built column, which Scene::id does.
Column column(std::string shortName, std::string longName, Values values) {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), "", "", ColumnRole::y,
                  Cells(std::move(values)));
}

// The numeric cells are all empty but as many as the texts, so the column has the same row count
// by values and by texts.
Column textColumn(std::string shortName, std::string longName, std::vector<std::string> texts) {
    Column c = column(std::move(shortName), std::move(longName), Values(texts.size()));
    std::vector<std::optional<std::string>> cells(texts.begin(), texts.end());
    c.texts = TextCells(std::move(cells));
    return c;
}

// Whether a cell written with Stats::fmt or pFmt holds the value: relative to it, or absolute for
// p-values written with four decimals.
bool near(const std::string& cell, double expected, double relative = 5.01e-6, double absolute = 0) {
    // The cell is parsed back to a number, so a cell such as "—" that holds none fails the check
    // instead of being compared. The default relative tolerance fits six significant digits:
    // rounding moves a value by at most 5e-6 of itself, the worst case being a leading digit of 1,
    // and the extra 0.01e-6 absorbs floating-point noise.
    const auto value = CParse::number(cell);
    if (!value) return false;
    // The looser of the two bounds wins. With the default absolute bound of 0, an expected value
    // of 0 is met only by a cell that parses to exactly 0.
    return std::fabs(*value - expected) <= std::max(relative * std::fabs(expected), absolute);
}

// A p-value cell: four decimals from 1e-4 on, three significant decimals in exponent form below.
bool nearP(const std::string& cell, double expected) {
    // The expected value, not the cell, picks the branch. For 0.02407 the cell "0.0241" is off by
    // 2.7e-5, within half a unit of the fourth decimal (5.01e-5). For 4.0425e-07 the cell
    // "4.042e-07" is judged relatively, since an absolute bound of that size would accept almost
    // anything.
    return expected >= 1e-4 ? near(cell, expected, 0, 5.01e-5) : near(cell, expected, 5.01e-4);
}

// An interval cell "low … high".
bool nearInterval(const std::string& cell, double low, double high) {
    // The separator must match with its spaces. Its length is taken from size() because "…" takes
    // three bytes in UTF-8, so the separator is five bytes long, not three.
    const auto at = cell.find(" … ");
    if (at == std::string::npos) return false;
    return near(cell.substr(0, at), low) && near(cell.substr(at + std::string(" … ").size()), high);
}

// A row without cells yields an empty string instead of being skipped, so positions in the result
// stay equal to row numbers and the count still shows a missing caption.
std::vector<std::string> firstCells(const StatTable& table) {
    std::vector<std::string> cells;
    for (const auto& row : table.rows) cells.push_back(row.empty() ? std::string() : row[0]);
    return cells;
}

// Expected captions are looked up by their English text, so a test using this follows the
// translation table and holds no translated text of its own.
std::string localised(const char* english, Lang lang) {
    return L10n::text(QString::fromUtf8(english), lang).toStdString();
}

// "Data": A "Before" with a masked 99, an empty cell and a NaN after its seven values; B "After"
// (comments "After treatment" name it) with a masked 77 in row 2; C "Control"; D "Single".
struct Scene {
    // The ids are random per Scene, so two scenes have equal names and values but no id in common;
    // testUnknownIdsAreSkipped builds on that.
    Worksheet sheet;
    // Extra columns go after the four fixed ones, so the first extra is reached as 'E', the second
    // as 'F' and so on.
    explicit Scene(std::vector<Column> extra = {}) {
        // Seven values count: 5.1 + 4.9 + 6.2 + 5.8 + 6.0 + 5.5 + 5.3 = 38.8, and 38.8 / 7 =
        // 5.542857. Letting the 99 in would shift the mean to 17.225, so a lost mask shows at
        // once.
        Column a = column("A", "Before", {5.1, 4.9, 6.2, 5.8, 6.0, 5.5, 5.3, 99.0, std::nullopt, notANumber});
        // Masks are zero-based row indices: row 7 is the 99.
        a.masked = std::vector<std::int64_t>{7};
        // The mask falls in the middle here, not at the end, so rows after it must keep their
        // positions for the paired test to match them with A. The usable values add up to 27.7, a
        // mean of 27.7 / 6 = 4.616667.
        Column b = column("B", "After", {4.1, 4.5, 77.0, 5.0, 4.8, 4.4, 4.9});
        // With a comment set, tables must caption the column "After treatment" and not by its long
        // name "After"; A has none and appears as "Before".
        b.comments = "After treatment";
        b.masked = std::vector<std::int64_t>{2};
        // C has five values, making the three groups unequal in size (7, 6, 5). D has a single
        // value, too few for a standard deviation, and serves the cases that must give no tables.
        std::vector<Column> columns{a, b, column("C", "Control", {6.5, 7.1, 6.9, 7.4, 6.8}),
                                    column("D", "Single", {3.0})};
        for (auto& c : extra) columns.push_back(std::move(c));
        sheet = sheetOf("Data", std::move(columns));
    }
    // The letter is turned into a position, 'A' being 0, and the column's short name is not
    // consulted. Extra columns must therefore be passed in letter order, and the letter must
    // belong to a column that exists, as the index is not checked.
    Uuid id(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    // The sheet is copied with its column ids, so ids taken from the scene also address the
    // columns of a fixture made from this project.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        return p;
    }
};

// Fields not named here keep their defaults. Called with a mode alone, it asks for unequal
// variances and a test mean of 0.
StatsOptions tOptions(Mode mode, bool equalVariance = false, double mu0 = 0) {
    StatsOptions options;
    options.tMode = mode;
    options.equalVariance = equalVariance;
    options.mu0 = mu0;
    return options;
}

}  // namespace

// Each run test builds a Scene, hands its project to an EditingFixture, calls runStats and reads
// the returned tables by row and cell position, so the row order checked through firstCells is
// what gives the later indices their meaning. A request that cannot be answered returns an empty
// result, which is why tests check the result before using it. Slots ending in _data supply rows
// to the slot of the same name, as Qt Test pairs them.
class StatisticsRunsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no test
    // depends on the language another one left behind.
    void init() {
        // Captions in English unless a test chooses otherwise.
        language = AppLanguage::en;
    }

    // The enum's names and order are fixed here along with the defaults that later tests lean on
    // when they pass {} or an untouched StatsOptions.
    void testModesAndDefaults() {
        QCOMPARE(enumString(Mode::oneSample), std::string_view("oneSample"));
        QCOMPARE(enumString(Mode::twoSample), std::string_view("twoSample"));
        QCOMPARE(enumString(Mode::paired), std::string_view("paired"));
        const auto all = allCases<Mode>();
        QCOMPARE(all.size(), std::size_t{3});
        QVERIFY(all[0] == Mode::oneSample && all[1] == Mode::twoSample && all[2] == Mode::paired);
        QVERIFY(enumFromString<Mode>("paired") == Mode::paired);
        // Lookup by name is exact: a capital letter or a trailing space finds nothing.
        QVERIFY(!enumFromString<Mode>("Paired"));
        QVERIFY(!enumFromString<Mode>("paired "));
        const StatsOptions options;
        QVERIFY(options.tMode == Mode::twoSample);
        QCOMPARE(options.mu0, 0.0);
        // The interaction term is on unless switched off, so testTwoWayAnova gets three terms from
        // its first run without asking for them.
        QVERIFY(!options.equalVariance && !options.spearman && options.interaction);
        QVERIFY(!options.factorA && !options.factorB && !options.response);
    }

    // mean 5.542857142857143, sd 0.4790864322059325 of the seven values of A (the masked 99, the
    // empty cell and the NaN left out); t = 2.9979245933178365, 6 DF, p = 0.02407259439477069,
    // interval of the difference 0.09977609295462668 … 0.985938192759659.
    void testOneSample() {
        // By hand: the standard error is 0.479086 / √7 = 0.181078, the difference from 5 is
        // 0.542857, and their ratio gives t = 2.99792.
        const Scene scene;
        EditingFixture f(scene.project());
        f->setLanguage(language);
        // B is passed as well but must not appear: a one-sample run uses the first column only, as
        // the two-cell rows and the caption "Before" confirm.
        const auto tables = f->runStats(StatsKind::tTest, scene.sheet.id, {scene.id('A'), scene.id('B')},
                                        tOptions(Mode::oneSample, false, 5));
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{1});
        const StatTable& t = tables->front();
        QCOMPARE(t.title, std::string("One-sample t-test"));
        QCOMPARE(t.header, (std::vector<std::string>{"Statistic", "Value"}));
        QVERIFY(t.notes.empty());
        QCOMPARE(firstCells(t),
                 (std::vector<std::string>{"Data", "N", "Mean", "SD", "Test mean μ₀", "t", "DF", "p (two-tailed)",
                                           "Mean − μ₀", "95% CI", "Decision at α = 0.05"}));
        for (const auto& row : t.rows) QCOMPARE(row.size(), std::size_t{2});
        QCOMPARE(t.rows[0][1], std::string("Before"));
        QCOMPARE(t.rows[1][1], std::string("7"));
        QVERIFY(near(t.rows[2][1], 5.542857142857143));
        QVERIFY(near(t.rows[3][1], 0.4790864322059325));
        // μ₀ is written as "5", without padding zeros, so it can be compared as text like the
        // counts.
        QCOMPARE(t.rows[4][1], std::string("5"));
        QVERIFY(near(t.rows[5][1], 2.9979245933178365));
        QCOMPARE(t.rows[6][1], std::string("6"));
        // Compared as text to fix the form too: 0.0240726 rounds to four decimals as "0.0241".
        QCOMPARE(t.rows[7][1], std::string("0.0241"));
        QVERIFY(near(t.rows[8][1], 0.5428571428571428));
        // The interval is that of the difference from μ₀, not of the mean: 0.542857 ± 0.443081. It
        // leaves out 0, in agreement with a p-value below 0.05.
        QVERIFY(nearInterval(t.rows[9][1], 0.09977609295462668, 0.985938192759659));
        QCOMPARE(t.rows[10][1], std::string("Mean differs from μ₀"));

        // μ₀ at the mean: no difference to speak of.
        const auto same = f->runStats(StatsKind::tTest, scene.sheet.id, {scene.id('A')},
                                      tOptions(Mode::oneSample, false, 5.542857142857143));
        QVERIFY(same);
        // With the mean as μ₀ the difference and t are practically 0, which puts p near 1 and
        // takes the decision to its other text.
        QCOMPARE(same->front().rows[10][1], std::string("No significant difference"));
    }

    // Welch: t = 4.04607312690109, 10.72124422457076 DF, p = 0.002030565863492415, interval
    // 0.4207579867463701 … 1.431622965634582. Pooled: t = 3.938362875429845, 11 DF,
    // p = 0.002318538711982831, 0.4085816224631629 … 1.443799329917789. F test of the variances:
    // F = 1.950627276406312 on (6, 5) DF, two-sided p = 0.4803643739278946.
    void testTwoSample_data() {
        // Both rows use the same two columns; only the variance option and what depends on it
        // differ. The p-value is kept as text so that its rounding is checked as well as its size.
        QTest::addColumn<bool>("equalVariance");
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("dof");
        QTest::addColumn<QString>("p");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        // Welch keeps the variances apart: 0.229524 / 7 + 0.117667 / 6 = 0.052400, whose root
        // 0.228911 divides the difference 0.926190 to give t = 4.04607.
        QTest::newRow("Welch") << false << QStringLiteral("Two-sample t-test (Welch, unequal variances)")
                               << 4.04607312690109 << 10.72124422457076 << QStringLiteral("0.0020")
                               << 0.4207579867463701 << 1.431622965634582;
        // Pooling shares one variance: (1.377143 + 0.588333) / 11 = 0.178680, times (1/7 + 1/6) is
        // 0.055306, whose root 0.235172 gives t = 3.93836. The 11 degrees of freedom are 7 + 6 −
        // 2.
        QTest::newRow("pooled") << true << QStringLiteral("Two-sample t-test (equal variances)") << 3.938362875429845
                                << 11.0 << QStringLiteral("0.0023") << 0.4085816224631629 << 1.443799329917789;
    }
    void testTwoSample() {
        QFETCH(bool, equalVariance);
        QFETCH(QString, title);
        QFETCH(double, t);
        QFETCH(double, dof);
        QFETCH(QString, p);
        QFETCH(double, low);
        QFETCH(double, high);
        const Scene scene;
        EditingFixture f(scene.project());
        f->setLanguage(language);
        // A third column is ignored.
        const auto tables = f->runStats(StatsKind::tTest, scene.sheet.id, {scene.id('A'), scene.id('B'), scene.id('C')},
                                        tOptions(Mode::twoSample, equalVariance));
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{1});
        const StatTable& table = tables->front();
        QCOMPARE(QString::fromStdString(table.title), title);
        // The two value headers are blank because the column captions stand in the first row,
        // "Data".
        QCOMPARE(table.header, (std::vector<std::string>{"Statistic", "", ""}));
        QCOMPARE(firstCells(table),
                 (std::vector<std::string>{"Data", "N", "Mean", "SD", "t", "DF", "p (two-tailed)", "Mean difference",
                                           "95% CI", "Decision at α = 0.05", "Equal-variance F test"}));
        // Rows with a single result are padded to three cells, so a reader can index the third
        // cell of every row.
        for (const auto& row : table.rows) QCOMPARE(row.size(), std::size_t{3});
        QCOMPARE(table.rows[0], (std::vector<std::string>{"Data", "Before", "After treatment"}));
        QCOMPARE(table.rows[1], (std::vector<std::string>{"N", "7", "6"}));
        QVERIFY(near(table.rows[2][1], 5.542857142857143) && near(table.rows[2][2], 4.616666666666667));
        QVERIFY(near(table.rows[3][1], 0.4790864322059325) && near(table.rows[3][2], 0.3430257521916784));
        // From this row on the result belongs to both columns together and stands in the middle
        // cell.
        QVERIFY(near(table.rows[4][1], t));
        QVERIFY(near(table.rows[5][1], dof));
        QCOMPARE(QString::fromStdString(table.rows[6][1]), p);
        QVERIFY(near(table.rows[7][1], 0.9261904761904762));
        QVERIFY(nearInterval(table.rows[8][1], low, high));
        QCOMPARE(table.rows[9][1], std::string("Means differ significantly"));
        // Rows 4 to 9, from t to the decision, leave the third cell empty; the F-test row after
        // them uses it again for its p-value.
        for (std::size_t r = 4; r < 10; ++r) QCOMPARE(table.rows[r][2], std::string());
        // The ratio is 0.229524 / 0.117667 = 1.95063, the first column's variance over the
        // second's. Both data rows expect this line, so choosing equal variances must not remove
        // or change it.
        QCOMPARE(table.rows[10], (std::vector<std::string>{"Equal-variance F test", "F = 1.95063", "p = 0.4804"}));
    }

    // Rows 0, 1, 3, 4, 5, 6 pair up (row 2 is masked in B, rows 7 on have no partner):
    // differences 1.0, 0.4, 0.8, 1.2, 1.1, 0.4; t = 5.735016212610397, 5 DF,
    // p = 0.002257522571574774, mean 0.8166666666666667, 0.4506156528113016 … 1.182717680522032.
    void testPaired() {
        // Pairs are matched by row number, not by order among the usable values. Closing up B
        // after its masked row would pair 5.8 with 4.8 instead of 5.0 and change each later
        // difference.
        const Scene scene;
        EditingFixture f(scene.project());
        f->setLanguage(language);
        const auto tables =
            f->runStats(StatsKind::tTest, scene.sheet.id, {scene.id('A'), scene.id('B')}, tOptions(Mode::paired));
        QVERIFY(tables);
        const StatTable& t = tables->front();
        QCOMPARE(t.title, std::string("Paired t-test"));
        QCOMPARE(t.rows.size(), std::size_t{10});  // never an F-test row
        // N counts each column on its own, 7 and 6, while the degrees of freedom below count
        // complete pairs: 6 − 1 = 5.
        QCOMPARE(t.rows[1], (std::vector<std::string>{"N", "7", "6"}));
        QVERIFY(near(t.rows[4][1], 5.735016212610397));
        QCOMPARE(t.rows[5][1], std::string("5"));
        QCOMPARE(t.rows[6][1], std::string("0.0023"));
        // The mean of the six differences, 4.9 / 6, is not the difference of the two column means,
        // 0.926190: A's 6.2 in row 2 counts in the column mean but has no partner.
        QVERIFY(near(t.rows[7][1], 0.8166666666666667));
        QVERIFY(nearInterval(t.rows[8][1], 0.4506156528113016, 1.182717680522032));
        QCOMPARE(t.rows[9][1], std::string("Means differ significantly"));
    }

    void testUnknownIdsAreSkipped() {
        const Scene scene;
        EditingFixture f(scene.project());
        // The unknown id comes first on purpose of position: if it kept its place, A would become
        // the second column. Equal rows show that unknown ids drop out before the columns take
        // their roles.
        const auto withMissing = f->runStats(StatsKind::tTest, scene.sheet.id,
                                             {Uuid::random(), scene.id('A'), scene.id('B')}, tOptions(Mode::twoSample));
        const auto plain =
            f->runStats(StatsKind::tTest, scene.sheet.id, {scene.id('A'), scene.id('B')}, tOptions(Mode::twoSample));
        QVERIFY(withMissing && plain);
        QCOMPARE(withMissing->front().rows, plain->front().rows);
        // A column of another worksheet is unknown here too.
        Scene other;
        // The second scene's sheet joins the project, so its column A does exist there, only not
        // in the sheet being asked about.
        Project p = scene.project();
        p.worksheets.push_back(other.sheet);
        // Once the foreign id is dropped, B is left alone, and a two-sample test needs two
        // columns.
        f->setProject(p);
        QVERIFY(
            !f->runStats(StatsKind::tTest, scene.sheet.id, {other.id('A'), scene.id('B')}, tOptions(Mode::twoSample)));
    }

    // Nil only where the request cannot be answered.
    void testNoTables_data() {
        // Enum values travel as int and are cast back in testNoTables. The column list is a string
        // with one letter per id, where '?' stands for an id that matches no column.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("columns");
        QTest::newRow("descriptive, none") << int(StatsKind::descriptive) << 0 << QString();
        QTest::newRow("one-sample, none") << int(StatsKind::tTest) << int(Mode::oneSample) << QString();
        // D exists and is usable, but one value has no spread, so t cannot be formed.
        QTest::newRow("one-sample, one value") << int(StatsKind::tTest) << int(Mode::oneSample) << QStringLiteral("D");
        QTest::newRow("two-sample, one") << int(StatsKind::tTest) << int(Mode::twoSample) << QStringLiteral("A");
        // Two columns are present, yet the second has only one value.
        QTest::newRow("two-sample, one value") << int(StatsKind::tTest) << int(Mode::twoSample) << QStringLiteral("AD");
        QTest::newRow("paired, one") << int(StatsKind::tTest) << int(Mode::paired) << QStringLiteral("B");
        // Two ids are given, but only one column remains after the unknown one is dropped, so this
        // ends like the row before it.
        QTest::newRow("paired, unknown second") << int(StatsKind::tTest) << int(Mode::paired) << QStringLiteral("A?");
        QTest::newRow("anova, one") << int(StatsKind::anova) << 0 << QStringLiteral("C");
        QTest::newRow("correlation, one") << int(StatsKind::correlation) << 0 << QStringLiteral("A");
        // Three columns in the list do not stand in for the two factors and the response, which a
        // two-way run takes from its options.
        QTest::newRow("two-way, no options") << int(StatsKind::twoWayAnova) << 0 << QStringLiteral("ABC");
    }
    void testNoTables() {
        QFETCH(int, kind);
        QFETCH(int, mode);
        QFETCH(QString, columns);
        const Scene scene;
        EditingFixture f(scene.project());
        std::vector<Uuid> ids;
        // The letters go through Scene::id, so only A to D and '?' may be used in the data rows.
        for (const QChar c : columns) ids.push_back(c == '?' ? Uuid::random() : scene.id(char(c.unicode())));
        QVERIFY(!f->runStats(StatsKind(kind), scene.sheet.id, ids, tOptions(Mode(mode))));
        // A worksheet that does not exist answers nothing for any kind.
        QVERIFY(!f->runStats(StatsKind::normality, Uuid::random(), {scene.id('A')}, StatsOptions{}));
        // A refused run must leave no undo step and no unsaved state. The missing worksheet is
        // tried with normality, which answers even without a matching column when the sheet
        // exists, so the sheet alone decides there.
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
    }

    // One-way analysis of A (7), B (6) and C (5): SS between 14.79363492063492, within
    // 2.417476190476191, MS 7.39681746031746 and 0.1611650793650794, F = 45.89590678984378 on (2, 15),
    // p = 4.042497206274632e-07. Brown–Forsythe: F = 0.8148662860576920, p = 0.4613653277055316.
    // Tukey–Kramer with q(0.95; 3, 15) = 3.673377658897113 (studentized range integrated over the
    // range of k normals and the χ-distributed scale, once by nested Simpson rules in double
    // precision and once by mpmath quadrature, agreeing to ten digits; tables give 3.67).
    void testOneWayAnova() {
        // Columns serve as groups. The mean squares follow from the table itself: 14.793635 / 2 =
        // 7.396817 and 2.417476 / 15 = 0.161165, and their ratio is F = 45.8959.
        const Scene scene;
        EditingFixture f(scene.project());
        f->setLanguage(language);
        const auto tables =
            f->runStats(StatsKind::anova, scene.sheet.id, {scene.id('A'), scene.id('B'), scene.id('C')}, {});
        QVERIFY(tables);
        // The order is fixed: the analysis, the group means, then the pairwise comparisons. Other
        // tests index the result by these positions.
        QCOMPARE(tables->size(), std::size_t{3});
        const StatTable& anova = (*tables)[0];
        QCOMPARE(anova.title, std::string("One-Way ANOVA"));
        QCOMPARE(anova.header, (std::vector<std::string>{"Source", "DF", "Sum of squares", "Mean square", "F", "p"}));
        QCOMPARE(firstCells(anova), (std::vector<std::string>{"Between groups", "Within groups", "Total"}));
        const auto& between = anova.rows[0];
        QCOMPARE(between[1], std::string("2"));
        QVERIFY(near(between[2], 14.79363492063492) && near(between[3], 7.39681746031746));
        QVERIFY(near(between[4], 45.89590678984378));
        // Being below 1e-4, this p-value switches to exponent form; with four decimals it would
        // read 0.0000.
        QCOMPARE(between[5], std::string("4.042e-07"));
        QCOMPARE(anova.rows[1][1], std::string("15"));
        QVERIFY(near(anova.rows[1][2], 2.417476190476191) && near(anova.rows[1][3], 0.1611650793650794));
        // F and p belong to the comparison between groups, so they are blank here, and the total
        // row lacks a mean square as well.
        QCOMPARE((std::vector<std::string>(anova.rows[1].begin() + 4, anova.rows[1].end())),
                 (std::vector<std::string>{"", ""}));
        QCOMPARE(anova.rows[2][1], std::string("17"));
        // The total is the sum of the two parts, 14.793635 + 2.417476 = 17.211111, and its 17
        // degrees of freedom are 18 values less one.
        QVERIFY(near(anova.rows[2][2], 17.21111111111111));
        QCOMPARE((std::vector<std::string>(anova.rows[2].begin() + 3, anova.rows[2].end())),
                 (std::vector<std::string>{"", "", ""}));
        // The decision comes first and the variance test second. With p = 0.4614 the variances
        // pass, so the second note must end without the advice that testOneWayNotesOfUnequalSpread
        // expects.
        QCOMPARE(anova.notes, (std::vector<std::string>{
                                  "At α = 0.05 the group means are significantly different.",
                                  "Levene test for equal variances (Brown–Forsythe): F = 0.814866, p = 0.4614"}));

        const StatTable& means = (*tables)[1];
        QCOMPARE(means.title, std::string("Group means"));
        QCOMPARE(means.header, (std::vector<std::string>{"Group", "N", "Mean", "SD", "SE"}));
        QCOMPARE(firstCells(means), (std::vector<std::string>{"Before", "After treatment", "Control"}));
        QCOMPARE(means.rows[2][1], std::string("5"));
        QVERIFY(near(means.rows[2][2], 6.94) && near(means.rows[2][3], 0.3361547262794322));
        // The standard error is derived from the group's own SD and count, 0.336155 / √5 =
        // 0.150333, not from the pooled mean square.
        QVERIFY(near(means.rows[2][4], 0.3361547262794322 / std::sqrt(5.0)));

        const StatTable& pairs = (*tables)[2];
        QCOMPARE(pairs.title, std::string("Means comparison (Tukey HSD; Bonferroni and Holm also shown)"));
        QCOMPARE(pairs.header, (std::vector<std::string>{"Groups", "Mean difference", "95% CI (Tukey)", "p (Tukey)",
                                                         "p (Bonferroni)", "p (Holm)", "Significant"}));
        // Pairs follow the order of the requested columns: first with second, first with third,
        // second with third. The difference is the first named mean minus the second, so the sign
        // depends on that order.
        QCOMPARE(firstCells(pairs), (std::vector<std::string>{"Before − After treatment", "Before − Control",
                                                              "After treatment − Control"}));
        QCOMPARE(pairs.notes.size(), std::size_t{1});
        QCOMPARE(
            pairs.notes[0],
            std::string("Significance is judged by the Tukey HSD p value (Tukey–Kramer for unequal group sizes)."));
        // Differences and unadjusted pooled-MS t p-values (closed forms); Bonferroni = min(1, 3p), Holm
        // step-down; Tukey–Kramer p and intervals from the studentized range.
        struct Pair {
            // lsd is the p-value before any adjustment, from which the Bonferroni and Holm
            // expectations are worked out; low and high bound the Tukey interval.
            double difference, tukey, low, high, lsd;
        };
        // For the first pair the half-width is 3.673378 / √2 × √(0.161165 × (1/7 + 1/6)) =
        // 2.597470 × 0.223348 = 0.580140, so the interval starts at 0.926190 − 0.580140 =
        // 0.346050.
        const Pair expected[] = {
            {0.9261904761904762, 0.0023320136346304254, 0.3460501074597653, 1.5063308449211876, 8.6059705770834872e-4},
            {-1.397142857142857, 7.555802035452697e-05, -2.0077229724056656, -0.7865627418800482,
             2.6941928438078312e-5},
            {-2.323333333333333, 2.5849630935770307e-07, -2.954758330428578, -1.6919083362380887, 9.034435417304336e-8},
        };
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& row = pairs.rows[i];
            const Pair& e = expected[i];
            QVERIFY2(near(row[1], e.difference), row[1].c_str());
            QVERIFY2(nearInterval(row[2], e.low, e.high), row[2].c_str());
            QVERIFY2(nearP(row[3], e.tukey), row[3].c_str());
            // The first pair gives 3 × 8.606e-4 = 0.00258, written "0.0026". None of the three
            // reaches the cap of 1, which is kept here as part of the definition.
            QVERIFY2(nearP(row[4], std::min(1.0, 3 * e.lsd)), row[4].c_str());
            QCOMPARE(row[6], std::string("Yes"));
        }
        // Holm: the smallest unadjusted p times 3, the next times 2, the largest times 1, kept monotone.
        QVERIFY(nearP(pairs.rows[2][5], 3 * 9.034435417304336e-8));
        // The max carries the step-down rule that an adjusted p may not fall below the one before
        // it. Here it changes nothing: 2 × 2.694e-5 = 5.388e-5 already exceeds 2.710e-7, and the
        // largest, 8.606e-4, exceeds both.
        QVERIFY(nearP(pairs.rows[1][5], std::max(3 * 9.034435417304336e-8, 2 * 2.6941928438078312e-5)));
        QVERIFY(nearP(pairs.rows[0][5],
                      std::max({3 * 9.034435417304336e-8, 2 * 2.6941928438078312e-5, 8.6059705770834872e-4})));
    }

    // A column without a usable value takes no part in the comparisons, which name the groups that
    // remain; the group means still list it.
    void testOneWayWithEmptyGroup() {
        // The empty group is requested second, between usable ones. Names taken by position in the
        // request would then be wrong: the second usable group would be called "Empty" instead of
        // "After treatment".
        const Scene scene({column("E", "Empty", {std::nullopt, notANumber})});
        EditingFixture f(scene.project());
        const auto tables = f->runStats(StatsKind::anova, scene.sheet.id,
                                        {scene.id('A'), scene.id('E'), scene.id('B'), scene.id('C')}, {});
        QVERIFY(tables);
        QCOMPARE(firstCells((*tables)[1]), (std::vector<std::string>{"Before", "Empty", "After treatment", "Control"}));
        // The group is listed with a count of 0, so its row number still matches its place in the
        // request.
        QCOMPARE((*tables)[1].rows[1][1], std::string("0"));
        QCOMPARE(firstCells((*tables)[2]), (std::vector<std::string>{"Before − After treatment", "Before − Control",
                                                                     "After treatment − Control"}));
        // 4.616667 − 6.94 = −2.323333, which shows that the numbers as well as the names belong to
        // After treatment and Control.
        QVERIFY(near((*tables)[2].rows[2][1], -2.323333333333333));
        // Three usable groups less one; counting the empty group would give 3.
        QCOMPARE((*tables)[0].rows[0][1], std::string("2"));
    }

    // Two groups whose spreads differ widely: Levene's p is below 0.05 and the note suggests Welch's
    // test; with equal means the groups are not significantly different, and with two groups the
    // Tukey p equals the pooled t test's p.
    void testOneWayNotesOfUnequalSpread() {
        // Values come in opposite pairs, so mean and median are 0 and the absolute deviations
        // average 10.5.
        const Column wide = column("E", "Wide", {-10, 10, -12, 12, -9, 9, -11, 11});
        // The same pattern at a hundredth of the size: still centred on 0, with an average
        // deviation of 0.105. Only the spread separates the two groups.
        const Column narrow = column("F", "Narrow", {-0.1, 0.1, -0.12, 0.12, -0.09, 0.09, -0.11, 0.11});
        const Scene scene({wide, narrow});
        EditingFixture f(scene.project());
        const auto tables = f->runStats(StatsKind::anova, scene.sheet.id, {scene.id('E'), scene.id('F')}, {});
        QVERIFY(tables);
        const auto& notes = (*tables)[0].notes;
        QCOMPARE(notes[0], std::string("At α = 0.05 the group means are not significantly different."));
        // The suffix is checked together with its two leading spaces, as it is appended to the
        // sentence that carries F and p.
        QVERIFY(notes[1].ends_with("  (variances differ; consider Welch's test)"));
        QVERIFY(notes[1].starts_with("Levene test for equal variances (Brown–Forsythe): F = "));
        const auto& pair = (*tables)[2].rows.front();
        // Equal means give a difference of 0 and therefore p = 1, written in full with four
        // decimals.
        QCOMPARE(pair[3], std::string("1.0000"));
        QCOMPARE(pair[6], std::string("No"));
    }

    // A balanced 2 × 2 design with three replicates, factor B given as numbers (20 and 37.5):
    // SS A 48, B 108, A × B 12, error 8 on 8 DF (MS 1), total 176 on 11; F equals the SS;
    // p 1.210402055553002e-04, 6.364036898110830e-06, 8.516263370901277e-03. With two levels each,
    // Tukey's p is the t test's p on the error MS: A −4 (−5.331372108212516 … −2.668627891787484),
    // B −6 (−7.331372108212516 … −4.668627891787484).
    void testTwoWayAnova() {
        // The four cells hold 10 12 11, 14 15 16, 13 12 14 and 20 22 21, with means 11, 15, 13 and
        // 21 around a grand mean of 15. Factor A's level means are 13 and 17, so its sum of
        // squares is 12 × 2² = 48; B's are 12 and 18, giving 12 × 3² = 108.
        const std::vector<std::string> a{"a1", "a1", "a1", "a1", "a1", "a1", "a2", "a2", "a2", "a2", "a2", "a2", "a2"};
        // One factor is text and the other numeric, so both ways of reading levels are used in one
        // run.
        Column factorA = textColumn("E", "Catalyst", a);
        Column factorB = column("F", "Temperature", {20, 20, 20, 37.5, 37.5, 37.5, 20, 20, 20, 37.5, 37.5, 37.5, 20});
        // The last row is masked in the response: it must not count.
        Column response = column("G", "Yield", {10, 12, 11, 14, 15, 16, 13, 12, 14, 20, 22, 21, 500});
        // Row 12 is the 500. Counted, it would raise the a2 / 20 cell to four values with a mean
        // of 134.75 and upset the balance of the design.
        response.masked = std::vector<std::int64_t>{12};
        const Scene scene({factorA, factorB, response});
        EditingFixture f(scene.project());
        f->setLanguage(language);
        StatsOptions options;
        // The columns take part through these three options; the id list passed to the run is
        // empty.
        options.factorA = scene.id('E');
        options.factorB = scene.id('F');
        options.response = scene.id('G');
        const auto tables = f->runStats(StatsKind::twoWayAnova, scene.sheet.id, {}, options);
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{4});

        const StatTable& anova = (*tables)[0];
        QCOMPARE(anova.title, std::string("Two-Way ANOVA: Yield"));
        QCOMPARE(anova.header, (std::vector<std::string>{"Source", "DF", "Sum of squares (Type III)", "Mean square",
                                                         "F", "p", "Significant"}));
        QCOMPARE(firstCells(anova), (std::vector<std::string>{"Catalyst", "Temperature", "Catalyst × Temperature",
                                                              "Error", "Total (corrected)"}));
        // One array serves three cells of each row: with 1 degree of freedom the mean square
        // equals the sum of squares, and with an error mean square of 1 F equals it too.
        const double ss[] = {48, 108, 12};
        const double p[] = {1.210402055553002e-04, 6.364036898110830e-06, 8.516263370901277e-03};
        for (std::size_t i = 0; i < 3; ++i) {
            const auto& row = anova.rows[i];
            QCOMPARE(row[1], std::string("1"));
            QVERIFY2(near(row[2], ss[i]) && near(row[3], ss[i]) && near(row[4], ss[i]), row[2].c_str());
            QVERIFY2(nearP(row[5], p[i]), row[5].c_str());
            QCOMPARE(row[6], std::string("Yes"));
        }
        // Twelve counted values less four cells leave 8 degrees of freedom, and each cell adds 2
        // to the error sum of 8, so the mean square is 1.
        QCOMPARE(anova.rows[3][1], std::string("8"));
        QVERIFY(near(anova.rows[3][2], 8) && near(anova.rows[3][3], 1));
        QCOMPARE((std::vector<std::string>(anova.rows[3].begin() + 4, anova.rows[3].end())),
                 (std::vector<std::string>{"", "", ""}));
        QCOMPARE(anova.rows[4][1], std::string("11"));
        QVERIFY(near(anova.rows[4][2], 176));
        QCOMPARE((std::vector<std::string>(anova.rows[4].begin() + 3, anova.rows[4].end())),
                 (std::vector<std::string>{"", "", "", ""}));
        // The note depends on the interaction's p-value, 0.0085, being below 0.05.
        QCOMPARE(anova.notes, (std::vector<std::string>{
                                  "The interaction is significant: the effect of one factor depends on the level of "
                                  "the other, so interpret the main effects with care."}));

        const StatTable& cells = (*tables)[1];
        QCOMPARE(cells.title, std::string("Cell means"));
        QCOMPARE(cells.header, (std::vector<std::string>{"Catalyst", "Temperature", "N", "Mean", "SD"}));
        // The numbers come out whole, so the rows are compared as text. Levels of the first factor
        // vary slowest, and numeric levels appear as "20" and "37.5".
        QCOMPARE(cells.rows, (std::vector<std::vector<std::string>>{{"a1", "20", "3", "11", "1"},
                                                                    {"a1", "37.5", "3", "15", "1"},
                                                                    {"a2", "20", "3", "13", "1"},
                                                                    {"a2", "37.5", "3", "21", "1"}}));

        const StatTable& tukeyA = (*tables)[2];
        QCOMPARE(tukeyA.title, std::string("Tukey HSD: Catalyst"));
        // Unlike the one-way comparison, this table has no Bonferroni or Holm columns, so
        // "Significant" stands at index 4 and not 6.
        QCOMPARE(tukeyA.header,
                 (std::vector<std::string>{"Groups", "Mean difference", "95% CI (Tukey)", "p (Tukey)", "Significant"}));
        QCOMPARE(tukeyA.rows.size(), std::size_t{1});
        QCOMPARE(tukeyA.rows[0][0], std::string("a1 − a2"));
        QVERIFY(near(tukeyA.rows[0][1], -4));
        // Each level mean rests on six values, so the half-width is 2.306004 × √(1/6 + 1/6) =
        // 1.331372 around 13 − 17 = −4.
        QVERIFY(nearInterval(tukeyA.rows[0][2], -5.331372108212516, -2.668627891787484));
        // With only two levels the comparison asks the same question as the main effect, so the
        // p-value is the one in the analysis table.
        QVERIFY(nearP(tukeyA.rows[0][3], 1.210402055553002e-04));
        QCOMPARE(tukeyA.rows[0][4], std::string("Yes"));
        const StatTable& tukeyB = (*tables)[3];
        QCOMPARE(tukeyB.title, std::string("Tukey HSD: Temperature"));
        QCOMPARE(tukeyB.rows[0][0], std::string("20 − 37.5"));
        QVERIFY(nearInterval(tukeyB.rows[0][2], -7.331372108212516, -4.668627891787484));
        QVERIFY(tukeyA.notes.empty() && tukeyB.notes.empty() && cells.notes.empty());

        // Without the interaction term: two terms and no note.
        options.interaction = false;
        // Dropping the term removes both its row and the note about it. Only captions and notes
        // are checked here; the error row would now have to take up the interaction's share.
        const auto additive = f->runStats(StatsKind::twoWayAnova, scene.sheet.id, {}, options);
        QVERIFY(additive);
        QCOMPARE(firstCells((*additive)[0]),
                 (std::vector<std::string>{"Catalyst", "Temperature", "Error", "Total (corrected)"}));
        QVERIFY((*additive)[0].notes.empty());

        // A missing option or a column that is not there: nothing.
        for (auto field : {&StatsOptions::factorA, &StatsOptions::factorB, &StatsOptions::response}) {
            // Pointers to members let one loop break each role in turn. The copy is made anew on
            // each pass, so only one field is wrong at a time.
            StatsOptions broken = options;
            broken.*field = std::nullopt;
            QVERIFY(!f->runStats(StatsKind::twoWayAnova, scene.sheet.id, {}, broken));
            // The same field is tried again with an id that is set but matches no column, which
            // must end like an unset one.
            broken.*field = Uuid::random();
            QVERIFY(!f->runStats(StatsKind::twoWayAnova, scene.sheet.id, {}, broken));
        }
    }

    // x = 1 … 8, y = 2.1 3.9 6.2 7.8 10.1 12.2 13.8 16.5, z = 5 3 8 1 9 2 7 4 and w = 1 2 2 4 3 6 5 8:
    // Pearson r(x, y) = 0.9989776683093575 (p = 2.669208041838976e-09), r(x, z) =
    // 0.03016484887033808 (p = 0.9434752084302267), r(y, z) = 0.03536242016387329 (p =
    // 0.933750717372571); Spearman ρ(x, w) = 0.9461247469114746 (p = 3.753118737904398e-04) with the
    // tie of w's 2s on average ranks. A constant column has no coefficient: "—".
    void testCorrelation() {
        // The "flat" column has no variance, so its coefficient would be 0 divided by 0. It stands
        // last in the request and fills the last row and column of the tables.
        const Scene scene({column("E", "x", {1, 2, 3, 4, 5, 6, 7, 8}),
                           column("F", "y", {2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.5}),
                           column("G", "z", {5, 3, 8, 1, 9, 2, 7, 4}), column("H", "flat", {2, 2, 2, 2, 2, 2, 2, 2}),
                           column("I", "w", {1, 2, 2, 4, 3, 6, 5, 8})});
        EditingFixture f(scene.project());
        f->setLanguage(language);
        StatsOptions options;
        const auto tables = f->runStats(StatsKind::correlation, scene.sheet.id,
                                        {scene.id('E'), scene.id('F'), scene.id('G'), scene.id('H')}, options);
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{2});
        const StatTable& r = (*tables)[0];
        const StatTable& p = (*tables)[1];
        QCOMPARE(r.title, std::string("Correlation (Pearson r)"));
        QCOMPARE(p.title, std::string("Two-tailed p values"));
        // The leading empty cell sits above the row captions, so the value for columns i and j is
        // found at rows[i][j + 1] throughout this test.
        const std::vector<std::string> header{"", "x", "y", "z", "flat"};
        QCOMPARE(r.header, header);
        QCOMPARE(p.header, header);
        QCOMPARE(firstCells(r), (std::vector<std::string>{"x", "y", "z", "flat"}));
        QCOMPARE(firstCells(p), (std::vector<std::string>{"x", "y", "z", "flat"}));
        QVERIFY(r.notes.empty() && p.notes.empty());
        // Only the first three columns are walked, because the diagonal cell of "flat" is not 1
        // but "—".
        for (std::size_t i = 0; i < 3; ++i) {
            QCOMPARE(r.rows[i][i + 1], std::string("1"));  // the diagonal is filled
            // A perfect correlation has p = 0, which is below 1e-4 and so takes the exponent form.
            QCOMPARE(p.rows[i][i + 1], std::string("0.000e+00"));
        }
        QVERIFY(near(r.rows[0][2], 0.9989776683093575) && near(r.rows[1][1], 0.9989776683093575));
        // The two halves of the matrix must agree as text, not merely within a tolerance.
        QVERIFY(nearP(p.rows[0][2], 2.669208041838976e-09) && p.rows[0][2] == p.rows[1][1]);
        QVERIFY(near(r.rows[0][3], 0.03016484887033808) && nearP(p.rows[0][3], 0.9434752084302267));
        QVERIFY(near(r.rows[2][2], 0.03536242016387329) && nearP(p.rows[2][2], 0.933750717372571));
        // The fourth row and the fifth cell of each row belong to "flat", including the corner
        // where it meets itself.
        for (std::size_t i = 0; i < 4; ++i) {
            QCOMPARE(r.rows[3][i + 1], std::string("—"));
            QCOMPARE(r.rows[i][4], std::string("—"));
            QCOMPARE(p.rows[3][i + 1], std::string("—"));
        }

        // The ranks of w are 1, 2.5, 2.5, 5, 4, 7, 6, 8, and the coefficient is Pearson's r of the
        // ranks: 39.5 / √(42 × 41.5) = 0.946125. The shortcut 1 − 6Σd² / (n³ − n) ignores ties and
        // gives 0.946429, which the tolerance rejects.
        options.spearman = true;
        const auto ranked =
            f->runStats(StatsKind::correlation, scene.sheet.id, {scene.id('E'), scene.id('I')}, options);
        QVERIFY(ranked);
        QCOMPARE((*ranked)[0].title, std::string("Correlation (Spearman ρ)"));
        QVERIFY(near((*ranked)[0].rows[0][2], 0.9461247469114746));
        QVERIFY(nearP((*ranked)[1].rows[0][2], 3.753118737904398e-04));
        QCOMPARE((*ranked)[0].rows[1][1], (*ranked)[0].rows[0][2]);
    }

    // Columns without gaps are ranked once for the rank coefficient; the tables must be exactly
    // those of the per-pair computation, for complete columns, columns with masked, empty or
    // non-finite rows, and columns of different lengths.
    void testCorrelationMatchesEveryPairOnItsOwn() {
        // The seed is fixed so that runs repeat. The exact numbers drawn do not matter, as both
        // sides of each comparison are computed from the same columns.
        std::mt19937 random(47);
        std::uniform_int_distribution<int> level(0, 40);  // many ties
        std::vector<Column> columns;
        for (int c = 0; c < 6; ++c) {
            Values values;
            // There are 41 possible levels for at least 200 rows, so ties are certain. The fifth
            // column is 13 rows longer than the others, which makes pairs of unequal length.
            for (int r = 0; r < 200 + (c == 4 ? 13 : 0); ++r) values.emplace_back(level(random) * 0.5);
            // Each kind of gap gets a column of its own: an empty cell here, an infinity in the
            // next column and masked rows in the last. The first two columns are complete and of
            // equal length, so ranking once applies to them.
            if (c == 2) values[17].reset();
            if (c == 3) values[40] = std::numeric_limits<double>::infinity();
            columns.push_back(column(std::string(1, char('E' + c)), "c" + std::to_string(c), values));
        }
        columns[5].masked = std::vector<std::int64_t>{3, 99};
        const Scene scene(columns);
        EditingFixture f(scene.project());
        std::vector<Uuid> ids;
        for (int c = 0; c < 6; ++c) ids.push_back(scene.id(char('E' + c)));
        for (const bool spearman : {true, false}) {
            StatsOptions options;
            options.spearman = spearman;
            const auto tables = f->runStats(StatsKind::correlation, scene.sheet.id, ids, options);
            QVERIFY(tables);
            for (std::size_t i = 0; i < 6; ++i) {
                // The scene's own columns A to D come first, so the generated ones start at
                // position 4.
                const Column& ci = scene.sheet.columns[4 + i];
                for (std::size_t j = 0; j < 6; ++j) {
                    const Column& cj = scene.sheet.columns[4 + j];
                    auto values = [](const Column& c) {
                        Values v(c.values.begin(), c.values.end());
                        // Masked rows are turned into empty cells before the direct call, which
                        // receives plain values and knows nothing of masks. They are blanked and
                        // not erased, since erasing would shift later rows and pair them wrongly.
                        // The infinity is passed on as it is.
                        if (c.masked)
                            for (auto row : *c.masked) v[static_cast<std::size_t>(row)].reset();
                        return v;
                    };
                    const auto direct = Stats::correlation(values(ci), values(cj), spearman);
                    QVERIFY(direct);
                    // Both sides go through the same formatting, so the texts must be identical.
                    // The loop covers the diagonal and both halves of the matrix.
                    QCOMPARE((*tables)[0].rows[i][j + 1], Stats::fmt(direct->r));
                    QCOMPARE((*tables)[1].rows[i][j + 1], Stats::pFmt(direct->p));
                }
            }
        }
    }

    // Values 1, 2, 4: W = (√½ · 3)² / (42/9) = 0.9642857142857143; for three values the p-value is
    // exact, 6/π (asin √W − asin √¾) = 0.6368868450289698.
    void testNormality() {
        // 5001 values is one more than the test accepts, so this column checks the upper limit
        // exactly.
        Values many;
        for (int i = 0; i < 5001; ++i) many.emplace_back(std::sin(i * 0.37) + i * 1e-3);
        const Scene scene({column("E", "Three", {1, 2, std::nullopt, 4, notANumber, 100}), column("F", "Two", {1, 2}),
                           column("G", "Many", many)});
        // A copy of the scene's sheet takes the extra mask. Column ids are copied with it, so
        // scene.id still finds the columns, but the fixture must be built from this copy and not
        // from scene.project().
        Worksheet sheet = scene.sheet;
        // Column 4 is "Three", and its row 5 is the 100. With the empty cell and the NaN also out,
        // 1, 2 and 4 remain.
        sheet.columns[4].masked = std::vector<std::int64_t>{5};
        Project project;
        project.worksheets = {sheet};
        EditingFixture f(project);
        f->setLanguage(language);
        const auto tables = f->runStats(StatsKind::normality, sheet.id,
                                        {scene.id('E'), scene.id('F'), scene.id('G'), scene.id('A')}, {});
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{1});
        const StatTable& t = tables->front();
        QCOMPARE(t.title, std::string("Normality Test (Shapiro–Wilk)"));
        QCOMPARE(t.header, (std::vector<std::string>{"Data", "N", "W", "p", "Decision at α = 0.05"}));
        QVERIFY(t.notes.empty());
        // Columns that cannot be tested keep their row, with dashes and the reason, so rows match
        // the requested columns one to one.
        QCOMPARE(t.rows.size(), std::size_t{4});
        QCOMPARE(t.rows[0][0], std::string("Three"));
        QCOMPARE(t.rows[0][1], std::string("3"));
        // The denominator is the sum of squares about the mean, 21 − 49/3 = 4.666667, and the
        // numerator is 4.5, so W = 0.964286.
        QVERIFY(near(t.rows[0][2], 0.9642857142857143));
        QVERIFY(nearP(t.rows[0][3], 0.6368868450289698));
        QCOMPARE(t.rows[0][4], std::string("Normal (p ≥ 0.05)"));
        // Two values fall one short of the lower limit of 3; the count is still shown beside the
        // dashes.
        QCOMPARE(t.rows[1], (std::vector<std::string>{"Two", "2", "—", "—", "Needs 3–5000 values"}));
        QCOMPARE(t.rows[2], (std::vector<std::string>{"Many", "5001", "—", "—", "Needs 3–5000 values"}));
        QCOMPARE(t.rows[3][1], std::string("7"));

        // No columns: one table with its header and no rows.
        const auto empty = f->runStats(StatsKind::normality, sheet.id, {Uuid::random()}, {});
        // Unlike the requests in testNoTables, a normality run without any matching column does
        // answer. Callers must expect a table without rows here, not an empty result.
        QVERIFY(empty);
        QCOMPARE(empty->size(), std::size_t{1});
        QCOMPARE(empty->front().header.size(), std::size_t{5});
        QVERIFY(empty->front().rows.empty());
    }

    // Strongly skewed values are not normal.
    void testNormalityRejects() {
        // Fourteen values lie well inside the accepted range, so the row carries a real decision
        // and not the message about the number of values.
        const Scene scene({column("E", "Skewed", {1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 50, 400})});
        EditingFixture f(scene.project());
        const auto tables = f->runStats(StatsKind::normality, scene.sheet.id, {scene.id('E')}, {});
        QVERIFY(tables);
        QCOMPARE(tables->front().rows[0][4], std::string("Not normal (p < 0.05)"));
    }

    // The layout is turned round compared with normality: statistics run down the rows and each
    // data column adds a table column. The unknown id between A and B must leave no blank column
    // behind.
    void testDescriptive() {
        const Scene scene;
        EditingFixture f(scene.project());
        const auto tables =
            f->runStats(StatsKind::descriptive, scene.sheet.id, {scene.id('A'), Uuid::random(), scene.id('B')}, {});
        QVERIFY(tables);
        QCOMPARE(tables->size(), std::size_t{1});
        const StatTable& t = tables->front();
        QCOMPARE(t.title, std::string("Descriptive Statistics"));
        QCOMPARE(t.header, (std::vector<std::string>{"Statistic", "Before", "After treatment"}));
        // The count fixes the number of statistics, and the checks on the first and last rows fix
        // both ends of the list.
        QCOMPARE(t.rows.size(), std::size_t{18});
        QCOMPARE(t.rows[0], (std::vector<std::string>{"N", "7", "6"}));
        QCOMPARE(t.rows.back()[0], std::string("Kurtosis (excess)"));
    }

    // The run writes nothing: no undo step, nothing unsaved, the same document.
    void testProjectUntouched() {
        const Scene scene;
        EditingFixture f(scene.project());
        const Project before = f.project();
        // The default options name no factors or response, so the two-way run is refused while
        // others are answered; neither outcome may touch the project.
        for (const StatsKind kind : allCases<StatsKind>())
            f->runStats(kind, scene.sheet.id, {scene.id('A'), scene.id('B'), scene.id('C')}, {});
        // The checks come after the turn has ended, so a change recorded only at that point would
        // be counted too.
        endTurn();
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        QVERIFY(f.project().worksheets == before.worksheets);
    }

    // Captions and decisions follow the interface language; the fixed texts and every number stay.
    void testLanguage_data() {
        // Two enumerations are needed: one value is what the user interface is set to, the other
        // is the key under which expected captions are looked up.
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("lang");
        QTest::newRow("Chinese") << int(AppLanguage::zh) << int(Lang::chinese);
        QTest::newRow("Japanese") << int(AppLanguage::ja) << int(Lang::japanese);
    }
    void testLanguage() {
        QFETCH(int, choice);
        QFETCH(int, lang);
        const Lang l = Lang(lang);
        const Scene scene;
        EditingFixture f(scene.project());
        const std::vector<Uuid> ids{scene.id('A'), scene.id('B'), scene.id('C')};
        // The English tables are taken first and from the same fixture, so the switch of language
        // is the only difference between the two sets.
        f->setLanguage(AppLanguage::en);
        const auto english = f->runStats(StatsKind::anova, scene.sheet.id, ids, {});
        const auto englishT = f->runStats(StatsKind::tTest, scene.sheet.id, ids, tOptions(Mode::twoSample));
        // The data row carries an int, which first becomes the inner Case and then the AppLanguage
        // built from it.
        f->setLanguage(AppLanguage(AppLanguage::Case(choice)));
        const auto local = f->runStats(StatsKind::anova, scene.sheet.id, ids, {});
        const auto localT = f->runStats(StatsKind::tTest, scene.sheet.id, ids, tOptions(Mode::twoSample));
        QVERIFY(english && local && englishT && localT);

        QCOMPARE((*local)[0].title, localised("One-Way ANOVA", l));
        // Comparing with the looked-up caption alone would also pass if the lookup returned the
        // English text, so the title must differ as well.
        QVERIFY((*local)[0].title != (*english)[0].title);
        // DF, F and p are symbols that stay the same in each language, while the words around them
        // change.
        QCOMPARE((*local)[0].header,
                 (std::vector<std::string>{localised("Source", l), "DF", localised("Sum of squares", l),
                                           localised("Mean square", l), "F", "p"}));
        QCOMPARE((*local)[0].rows[0][0], localised("Between groups", l));
        QCOMPARE((*local)[0].notes[0], localised("At α = 0.05 the group means are significantly different.", l));
        QCOMPARE((*local)[2].rows[0].back(), localised("Yes", l));
        // Numbers are the same texts in every language.
        for (std::size_t t = 0; t < 3; ++t)
            for (std::size_t r = 0; r < (*english)[t].rows.size(); ++r)
                for (std::size_t c = 1; c < (*english)[t].rows[r].size(); ++c) {
                    const std::string& cell = (*english)[t].rows[r][c];
                    // Decisions and interval cells do not parse as one number and are passed over
                    // here; the interval of the t-test is compared separately below.
                    if (CParse::number(cell) || cell.empty()) QCOMPARE((*local)[t].rows[r][c], cell);
                }
        const StatTable& t = localT->front();
        QCOMPARE(t.title, localised("Two-sample t-test (Welch, unequal variances)", l));
        QCOMPARE(t.rows[0][0], localised("Data", l));
        QCOMPARE(t.rows[1][0], std::string("N"));
        QCOMPARE(t.rows[8][0], std::string("95% CI"));
        QCOMPARE(t.rows[9][1], localised("Means differ significantly", l));
        // The F-test cell is fixed text with a number in it, so it must match the English run
        // although it does not parse as a number.
        QCOMPARE(t.rows[10][1], englishT->front().rows[10][1]);
        QCOMPARE(t.rows[8][1], englishT->front().rows[8][1]);
    }

private:
    AppLanguage language = AppLanguage::en;
};

// The class carries Q_OBJECT inside a .cpp file, so its generated meta-object code has to be
// included at the end of this same file, outside the namespace. Without that include the program
// would not link.
LUMETRAX_TEST_MAIN(StatisticsRunsTest)

}  // namespace statistics_runs_test

#include "StatisticsRunsTest.moc"

// The global-fit run on data with a known exact fit (three lines of one shared slope): the result
// worksheet (the 400-point grid over all x, every curve over the whole grid, names, units, folder,
// notes), the graph's plots in order, the selection, one undo step, the report 0.35 s later in
// interactive use only, empty cells where a curve leaves the model's domain, and failures shown or
// left in lastAnalysisError.
#include <QtTest>

#include <cmath>

#include "ActionsFixture.hpp"
#include "support/QtTestMain.hpp"

namespace global_fit_run_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

Column column(std::string shortName, std::string longName, std::string units, ColumnRole role, Values cells) {
    return Column(Uuid::random(), std::move(shortName), std::move(longName), std::move(units), "", role,
                  Cells(std::move(cells)));
}

// y = slope·x + intercept at x = from, from + 1, …, to.
std::pair<Values, Values> line(double from, double to, double slope, double intercept) {
    Values xs, ys;
    for (double x = from; x <= to; x += 1) {
        xs.emplace_back(x);
        ys.emplace_back(slope * x + intercept);
    }
    return {xs, ys};
}

CustomFitFunction model(std::string formula) {
    return CustomFitFunction("user.line", "Line", "User Defined", std::move(formula),
                             {FitParameter("a", "1"), FitParameter("b", "0")}, {}, "", false);
}

// Three worksheets holding 2x + 1 on 0…10, 2x + 3 on 5…20 and 2x − 1 on 0…5; the first in a folder.
struct ThreeLines {
    Uuid folder = Uuid::random();
    EditingFixture f;
    std::vector<DataSource> sources;
    ThreeLines() : f(makeProject()) {
        for (const Worksheet& sheet : f.project().worksheets) {
            DataSource source;
            source.worksheetID = sheet.id;
            source.xColumnID = sheet.columns[0].id;
            source.yColumnID = sheet.columns[1].id;
            sources.push_back(source);
        }
    }
    Project makeProject() {
        Project p;
        const double intercepts[3] = {1, 3, -1};
        const double ranges[3][2] = {{0, 10}, {5, 20}, {0, 5}};
        const char* units[3] = {"nm", "V", "nm"};
        for (int k = 0; k < 3; ++k) {
            auto [xs, ys] = line(ranges[k][0], ranges[k][1], 2, intercepts[k]);
            Worksheet sheet = sheetOf("Run" + std::to_string(k + 1),
                                      {column("A", "Time", "s", ColumnRole::x, xs),
                                       column("B", "Signal " + std::to_string(k + 1), units[k], ColumnRole::y, ys)});
            if (k == 0) sheet.folderID = folder;
            p.worksheets.push_back(std::move(sheet));
        }
        p.folders = std::vector<ProjectFolder>{ProjectFolder{folder, "Runs", std::nullopt}};
        return p;
    }
};

}  // namespace

class GlobalFitRunTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { runDelayedBlocks(10000); }

    void testExactFitInteractive() {
        ThreeLines t;
        const std::optional<GlobalFitResult> result = t.f->runGlobalFit(t.sources, model("a*x + b"), {"a"}, true);
        QVERIFY(result);
        endTurn();
        const Project& p = t.f.project();
        QCOMPARE(p.worksheets.size(), std::size_t{4});
        const Worksheet& sheet = p.worksheets[3];
        QCOMPARE(sheet.name, std::string("GlobalFit1"));
        QCOMPARE(sheet.folderID, std::optional<Uuid>(t.folder));
        QCOMPARE(sheet.notes, result->table({"Signal 1", "Signal 2", "Signal 3"}).text());
        QCOMPARE(sheet.columns.size(), std::size_t{4});
        const Column& grid = sheet.columns[0];
        QCOMPARE(grid.longName, std::string("Time"));
        QCOMPARE(grid.units, std::string("s"));
        QCOMPARE(grid.values.size(), std::size_t{400});
        QCOMPARE(*grid.values[0], 0.0);
        QCOMPARE(*grid.values[399], 20.0);
        QVERIFY(std::fabs(*grid.values[133] - 20.0 * 133 / 399) < 1e-12);
        const double intercepts[3] = {1, 3, -1};
        for (std::size_t j = 0; j < 3; ++j) {
            const Column& curve = sheet.columns[j + 1];
            QCOMPARE(curve.longName, "Fit of Signal " + std::to_string(j + 1));
            QCOMPARE(curve.units, std::string("nm"));  // the first source's units, for every set
            QVERIFY(curve.role == ColumnRole::y);
            QCOMPARE(curve.values.size(), std::size_t{400});
            // Every curve covers the whole grid, past its own data.
            for (std::size_t i = 0; i < 400; i += 57) {
                const double x = *grid.values[i];
                QVERIFY2(std::fabs(*curve.values[i] - (2 * x + intercepts[j])) < 1e-6,
                         qPrintable(QString("set %1 at %2").arg(j).arg(x)));
            }
        }

        QCOMPARE(p.graphs.size(), std::size_t{1});
        const Graph& g = p.graphs[0];
        QCOMPARE(g.name, std::string("Graph1"));
        QCOMPARE(g.folderID, std::optional<Uuid>(t.folder));
        QCOMPARE(g.xAxis.title, std::string("Time (s)"));
        QCOMPARE(g.yAxis.title, std::string("Signal 1 (nm)"));
        QCOMPARE(g.plots.size(), std::size_t{6});
        for (std::size_t j = 0; j < 3; ++j) {
            const PlotSpec& data = g.plots[2 * j];
            const PlotSpec& curve = g.plots[2 * j + 1];
            const auto k = static_cast<std::int64_t>(j);
            QVERIFY(data.kind == PlotKind::scatter);
            QCOMPARE(data.worksheetID, t.sources[j].worksheetID);
            QCOMPARE(data.yColumnID, t.sources[j].yColumnID);
            QVERIFY(data.color == RGBAColor::palette(k));
            QVERIFY(data.symbol == symbolCycle(k));
            QCOMPARE(data.legendName, "Signal " + std::to_string(j + 1));
            QVERIFY(curve.kind == PlotKind::line);
            QCOMPARE(curve.worksheetID, sheet.id);
            QCOMPARE(curve.xColumnID, std::optional<Uuid>(grid.id));
            QCOMPARE(curve.yColumnID, sheet.columns[j + 1].id);
            QVERIFY(curve.color == RGBAColor::palette(k));
            QCOMPARE(curve.lineWidth, 1.5);
            QVERIFY(curve.symbol == SymbolShape::circle);
            QCOMPARE(curve.legendName, "Fit of Signal " + std::to_string(j + 1));
        }
        QVERIFY(t.f->selection() == std::optional<SidebarItem>(sidebar::Graph{g.id}));
        QCOMPARE(t.f->lastGraphID(), std::optional<Uuid>(g.id));
        QVERIFY(t.f->isDirty());
        QCOMPARE(t.f.steps(), std::size_t{1});

        // The report only after 0.35 s.
        QVERIFY(!t.f->report());
        QCOMPARE(runDelayedBlocks(349), 0);
        QVERIFY(!t.f->report());
        QCOMPARE(runDelayedBlocks(350), 1);
        QVERIFY(t.f->report());
        QCOMPARE(t.f->report()->title, QStringLiteral("Global Fit"));
        QCOMPARE(t.f->report()->tables.size(), std::size_t{1});
        QCOMPARE(t.f->report()->tables[0].text(), sheet.notes);
    }

    // Not interactive: no selection change and no report, but lastGraphID names the graph.
    void testNonInteractive() {
        ThreeLines t;
        t.f->setSelection(sidebar::Worksheet{t.sources[0].worksheetID});
        QVERIFY(t.f->runGlobalFit(t.sources, model("a*x + b"), {"a"}, false));
        QVERIFY(t.f->selection() == std::optional<SidebarItem>(sidebar::Worksheet{t.sources[0].worksheetID}));
        QCOMPARE(t.f->lastGraphID(), std::optional<Uuid>(t.f.project().graphs[0].id));
        QVERIFY(pendingDelays().empty());
    }

    // A curve carried where the model has no value (the square root of a negative number below
    // b − 1) is stored as empty cells, so that the project can be saved.
    void testCurveOutsideDomainIsEmpty() {
        ThreeLines t;
        const auto result =
            t.f->runGlobalFit({t.sources[1], t.sources[2]}, model("a*x + b + 0*sqrt(x - b + 1)"), {"a"}, false);
        QVERIFY(result);
        const Worksheet& sheet = t.f.project().worksheets[3];
        const Column& grid = sheet.columns[0];
        const Column& first = sheet.columns[1];   // b = 3: no value below x = 2
        const Column& second = sheet.columns[2];  // b = −1: values everywhere on 0 … 20
        for (std::size_t i = 0; i < 400; ++i) {
            const double x = *grid.values[i];
            QCOMPARE(first.values[i].has_value(), x > 2);
            QVERIFY(second.values[i].has_value());
        }
    }

    // The first source without an X column: the grid is called "X", without units or axis title.
    void testFirstSourceWithoutX() {
        ThreeLines t;
        std::vector<DataSource> sources = t.sources;
        sources[0].xColumnID.reset();
        QVERIFY(t.f->runGlobalFit(sources, model("a*x + b"), {}, false));
        const Worksheet& sheet = t.f.project().worksheets[3];
        QCOMPARE(sheet.columns[0].longName, std::string("X"));
        QVERIFY(sheet.columns[0].units.empty());
        QVERIFY(t.f.project().graphs[0].xAxis.title.empty());
        QVERIFY(!t.f.project().graphs[0].plots[0].xColumnID);
    }

    // A model that does not parse: interactive, the message 0.4 s later; otherwise the text in
    // lastAnalysisError. Nothing changes either way.
    void testFailure_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("interactive") << true;
        QTest::newRow("script") << false;
    }
    void testFailure() {
        QFETCH(bool, interactive);
        ThreeLines t;
        const Project before = t.f.project();
        QVERIFY(!t.f->runGlobalFit(t.sources, model("a*x + "), {"a"}, interactive));
        const QString prefix =
            QStringLiteral("The fit failed. Try another model, a narrower X range, or check the data.\n");
        if (interactive) {
            QVERIFY(!t.f->lastAnalysisError());
            QVERIFY(!t.f->message());
            runDelayedBlocks(AppState::messageDelayMs);
            QVERIFY(t.f->message() && t.f->message()->startsWith(prefix));
            QVERIFY(t.f->message()->size() > prefix.size());
        } else {
            QVERIFY(t.f->lastAnalysisError() && t.f->lastAnalysisError()->startsWith(prefix));
            QVERIFY(pendingDelays().empty());
        }
        QCOMPARE(t.f.project().worksheets.size(), before.worksheets.size());
        QVERIFY(t.f.project().graphs.empty());
        endTurn();
        QCOMPARE(t.f.steps(), std::size_t{0});
    }
};

LUMETRAX_TEST_MAIN(GlobalFitRunTest)

}  // namespace global_fit_run_test

#include "GlobalFitRunTest.moc"

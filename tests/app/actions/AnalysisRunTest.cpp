// Analysis runs end to end: the twelve analyses from a column entry and from a curve entry, in
// interactive and script use (result columns and worksheets, graphs, selection, lastGraphID, the
// stored record, one undo step, the delayed fit report); the failure texts; the fitted numbers of a
// straight line against the closed form and of a noiseless Gaussian against its parameters; the
// engine's work on a worker giving the synchronous result, and a cancel of that work leaving the
// document, its history and the selection as they were.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <numeric>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "app/localization/Titles.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "core/analysis/AnalysisEngine.hpp"
#include "core/model/CFormat.hpp"
#include "core/numerics/Numerics.hpp"
#include "core/numerics/StatsFormat.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"
#include "support/SharedMetaTypes.hpp"

namespace analysis_run_test {

using namespace lumetrax;
using namespace lumetrax::testing;


namespace {

using Values = std::vector<std::optional<double>>;

// With exp(-fourLn2 * d^2 / w^2) the value halves at d = w / 2, since 4 ln 2 / 4 = ln 2. That
// makes w the full width at half maximum.
const double fourLn2 = 4 * std::log(2.0);

// A Gaussian peak of height 5 and FWHM 1.5 at x = 5 on a level of 1.
double peak(double x) {
    // At x = 5 this gives 1 + 5 = 6. Half a width away, at x = 5.75, the exponent is -ln 2 and the
    // value 1 + 2.5 = 3.5.
    return 1 + 5 * std::exp(-fourLn2 * (x - 5) * (x - 5) / (1.5 * 1.5));
}

// "Data": A Time (s) 0, 0.1, ..., 10; B Signal (mV) the peak. "Plot" draws B against A.
struct Scene {
    // The column IDs are drawn at random once, in the constructor. Entries and projects taken from
    // one Scene therefore name the same columns, while two Scenes share none.
    Worksheet sheet;
    Graph graph = defaultNewGraph("Plot");

    // The step is fixed at 0.1, so more rows lengthen the x range instead of refining it: 101 rows
    // end at x = 10, 501 at x = 50. The function is a plain pointer, so a lambda passed here
    // cannot capture.
    explicit Scene(std::size_t rows = 101, double (*f)(double) = peak) {
        Values x;
        Values y;
        for (std::size_t i = 0; i < rows; ++i) {
            x.emplace_back(0.1 * static_cast<double>(i));
            y.emplace_back(f(0.1 * static_cast<double>(i)));
        }
        sheet = sheetOf("Data", {Column(Uuid::random(), "A", "Time", "s", "", ColumnRole::x, Cells(x)),
                                 Column(Uuid::random(), "B", "Signal", "mV", "", ColumnRole::y, Cells(y))});
        // The plot takes its IDs from the sheet's columns through xID() and yID(), so the sheet
        // has to be filled before this line.
        graph.plots.push_back(defaultPlot(sheet.id, xID(), yID(), PlotKind::line, RGBAColor::black));
    }
    Uuid xID() const { return sheet.columns[0].id; }
    Uuid yID() const { return sheet.columns[1].id; }
    // Builds a fresh copy from the same sheet and graph on each call, so a test can call it again
    // later as the untouched reference.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        return p;
    }
    // The y column goes before the x column here, whereas AnalysisSource takes x before y.
    // Swapping two Uuids still compiles, so mind the order when copying either call.
    DataSource columnEntry() const {
        return DataSource{
            sheet.id, yID(), xID(), std::nullopt, std::nullopt, QStringLiteral("Data \u25b8 B: Signal"), std::nullopt};
    }
    // The same data as columnEntry, but naming the graph and plot it was picked from. That is what
    // makes a run draw into the existing graph.
    DataSource curveEntry() const {
        DataSource s = columnEntry();
        s.graphID = graph.id;
        s.plotID = graph.plots[0].id;
        s.label = QStringLiteral("Plot \u25b8 Data B: Signal");
        return s;
    }
};

// The factor 2.7725887... is 4 ln 2, so w is the full width at half maximum, as in peak(). The
// starting values (0.5, 4, 4.8, 1.2) are near the true ones (1, 5, 5, 1.5) but not equal to them,
// so a fit that returned its start would be caught.
CustomFitFunction gaussianFunction() {
    return CustomFitFunction(
        "user.peak", "Peak", "User", "y0 + H*exp(-2.772588722239781*(x-xc)^2/w^2)",
        {FitParameter("y0", "0.5"), FitParameter("H", "4"), FitParameter("xc", "4.8"), FitParameter("w", "1.2")}, {},
        "", false);
}

// The filter gets a cutoff and the custom fit a model; the other analyses run on their defaults.
// The failure test sets the cutoff back to 0 to provoke an error.
AnalysisParameters paramsFor(AnalysisOp op) {
    AnalysisParameters params;
    if (op == AnalysisOp::fftFilter) params.cutoff1 = 1;
    if (op == AnalysisOp::customFit) params.customFunction = gaussianFunction();
    return params;
}

// Compares by content, stored analyses included, so a run that left nothing but a record behind
// still counts as a change.
bool sameDocument(const Project& a, const Project& b) {
    return a.worksheets == b.worksheets && a.graphs == b.graphs && a.operations == b.operations &&
           a.folders == b.folders;
}

// Row-aligned results are written as new columns of the source worksheet. The other analyses put
// theirs into a worksheet of their own, so the tests look for the cells in different places.
bool rowAligned(AnalysisOp op) {
    return !makesResultSheet(op);
}

// The key is the English text itself, looked up in the language the state is using at the time of
// the call. Set the language before asking for an expected text.
QString localized(const AppState& state, const char* key) {
    return L10n::text(QString::fromUtf8(key), state.language().resolved());
}

}  // namespace

// QtTest runs each slot once per data row and calls init and cleanup around it, so a test builds
// its own Scene and EditingFixture and shares nothing with the next. As the class is declared in a
// source file, its moc output has to be included at the end of this file.
class AnalysisRunTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("AnalysisRunTest"); }
    void init() { fixture.setUpTest(); }
    // Timers belong to the thread's event dispatcher, not to the test, so a pending one would
    // carry over into the next test's counts. The test's local state is gone by now and its blocks
    // then run nothing; 1000 ms is well past the 400 ms delay used by the reports and messages.
    void cleanup() { runDelayedBlocks(1000); }

    // ---- The twelve analyses end to end ------------------------------------------------------------

    void twelveAnalyses_data() {
        QTest::addColumn<AnalysisOp>("op");
        QTest::addColumn<bool>("curve");
        QTest::addColumn<bool>("interactive");
        // The index doubles as the enum value, which requires the names to stand in enumerator
        // order starting from 0. Twelve names with two entries and two modes give 48 rows.
        for (std::size_t i = 0; i < EnumStrings<AnalysisOp>::names.size(); ++i) {
            const auto op = static_cast<AnalysisOp>(i);
            for (const bool curve : {false, true})
                for (const bool interactive : {false, true})
                    QTest::addRow("%s %s %s", EnumStrings<AnalysisOp>::names[i].data(), curve ? "curve" : "column",
                                  interactive ? "interactive" : "script")
                        << op << curve << interactive;
        }
    }
    void twelveAnalyses() {
        QFETCH(AnalysisOp, op);
        QFETCH(bool, curve);
        QFETCH(bool, interactive);
        Scene scene;
        // This snapshot serves twice: as the input of the direct engine run below and as the state
        // that undo has to bring back.
        const Project before = scene.project();
        EditingFixture f(before);
        const DataSource source = curve ? scene.curveEntry() : scene.columnEntry();
        const AnalysisParameters params = paramsFor(op);

        // The last two arguments say whether a person is at work and whether the result is drawn.
        // Drawing is on here; curveEntryWithoutDrawing covers the other case.
        const std::optional<AnalysisRun> run = f->runAnalysis(op, source, params, interactive, true);
        QVERIFY(run);
        const Project& after = f.project();
        QVERIFY(!f->lastAnalysisError());
        QVERIFY(f->isDirty());

        // Where the results went.
        if (rowAligned(op)) {
            QCOMPARE(run->worksheetID, scene.sheet.id);
            QCOMPARE(after.worksheets.size(), std::size_t{1});
            // The baseline analysis gives two columns, the baseline and the corrected signal. The
            // source sheet starts with two, so it ends with four after a baseline and three after
            // the other row-aligned analyses.
            const std::size_t count = op == AnalysisOp::baseline ? 2 : 1;
            QCOMPARE(run->columnIDs.size(), count);
            QCOMPARE(after.worksheets[0].columns.size(), 2 + count);
            // The engine's columns moved into the worksheet, in output order.
            const AnalysisOutput computed = AnalysisEngine::run(
                op, before, AnalysisSource(source.worksheetID, source.xColumnID, source.yColumnID), params);
            QCOMPARE(computed.columns.size(), count);
            QVERIFY(run->output.columns.empty());
            for (std::size_t k = 0; k < count; ++k) {
                // A stored column ends at its last filled cell, whereas the engine gives one value
                // per row. An output of 1, 2, empty, empty is therefore compared as 1, 2; empty
                // cells in the middle stay and must match.
                Values expected = computed.columns[k];
                while (!expected.empty() && !expected.back()) expected.pop_back();
                QCOMPARE(after.worksheets[0].column(run->columnIDs[k])->values.vector(), expected);
            }
        } else {
            QCOMPARE(after.worksheets.size(), std::size_t{2});
            QCOMPARE(run->worksheetID, after.worksheets[1].id);
            QCOMPARE(after.worksheets[1].columns.size(), run->columnIDs.size());
            // The new worksheet holds the run's columns and nothing else, in the order in which
            // the run lists them.
            for (std::size_t k = 0; k < run->columnIDs.size(); ++k)
                QCOMPARE(after.worksheets[1].columns[k].id, run->columnIDs[k]);
        }

        // Which graph received curves: the source graph, a new one, or none.
        const bool newGraph = op == AnalysisOp::fft || (!curve && !rowAligned(op));
        // A Fourier transform gets its own graph even from a curve, as its x axis is frequency.
        // Otherwise a fit from a column makes a graph, a fit from a curve draws into that curve's
        // graph, and smoothing a column draws nothing.
        QCOMPARE(after.graphs.size(), newGraph ? std::size_t{2} : std::size_t{1});
        if (newGraph) {
            QCOMPARE(run->graphID, std::optional<Uuid>(after.graphs[1].id));
            QCOMPARE(after.graphs[1].name, std::string("Graph1"));
            // The source graph must stay exactly as it was when the curves went elsewhere.
            QCOMPARE(after.graphs[0], scene.graph);
        } else if (curve) {
            QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
            // The scene's graph starts with a single plot, so more than one means that the result
            // was added to it.
            QVERIFY(after.graphs[0].plots.size() > 1);
        } else {
            QVERIFY(!run->graphID);
            QCOMPARE(after.graphs[0], scene.graph);
        }

        // Selection and the graph made last.
        QCOMPARE(f->lastGraphID(), run->graphID);
        // A person is taken to the graph that received the curves, or to the source worksheet when
        // there is none. A script starts with no selection and must end with none.
        std::optional<SidebarItem> selected;
        if (interactive)
            selected = run->graphID ? SidebarItem(sidebar::Graph{*run->graphID})
                                    : SidebarItem(sidebar::Worksheet{scene.sheet.id});
        QCOMPARE(f->selection(), selected);

        // The stored record.
        QVERIFY(after.operations);
        // The record has to name the source, the parameters and the exact output columns, because
        // a later recalculation by operation ID has only the record to go by.
        QCOMPARE(after.operations->size(), std::size_t{1});
        const AnalysisOperation& record = after.operations->front();
        QCOMPARE(run->operationID, std::optional<Uuid>(record.id));
        QCOMPARE(record.op, op);
        QCOMPARE(record.source, AnalysisSource(scene.sheet.id, scene.xID(), scene.yID()));
        QCOMPARE(record.outputWorksheetID, run->worksheetID);
        QCOMPARE(record.outputColumnIDs, run->columnIDs);
        QVERIFY(record.isAuto);
        // The multi-peak fit is left out because its record holds the fitted centres in place of
        // the entered ones; multiPeakRecordHoldsTheFittedCentres checks that.
        if (op != AnalysisOp::multiPeakFit) QCOMPARE(record.params, params);

        // The fit report opens only 0.4 s later, and only for a person.
        const bool fits = op == AnalysisOp::fit || op == AnalysisOp::customFit || op == AnalysisOp::multiPeakFit;
        if (fits) QVERIFY(run->output.fit);
        QVERIFY(!f->fitReport());
        // runDelayedBlocks runs what is due within the given time. Nothing at 399 and a report at
        // 400 together pin the delay to exactly 400 ms, without waiting.
        runDelayedBlocks(399);
        QVERIFY(!f->fitReport());
        runDelayedBlocks(400);
        // A script's run carries the fit in its output as well, but must not open the report.
        QCOMPARE(f->fitReport().has_value(), interactive && run->output.fit.has_value());
        if (f->fitReport()) {
            QCOMPARE(f->fitReport()->sourceLabel, source.label);
            QCOMPARE(f->fitReport()->result.values, run->output.fit->values);
        }

        // One undo step takes everything back.
        endTurn();
        // Columns, worksheet, graph and record are several changes to the project. They have to
        // count as one step once the turn has ended, or a single undo would leave part of the
        // result behind.
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        QVERIFY(sameDocument(f.project(), before));
    }

    // ---- Long work -------------------------------------------------------------------------------

    // The engine's work done on a worker over a snapshot gives exactly what the engine gives when
    // called directly, and writes the same cells as the same run done in place.
    void resultOnAWorkerEqualsTheSynchronousOne_data() {
        QTest::addColumn<AnalysisOp>("op");
        // The choice covers both ways of storing results: smoothing and baseline write beside the
        // source, while the built-in and custom fits make a worksheet.
        for (const AnalysisOp op : {AnalysisOp::smooth, AnalysisOp::baseline, AnalysisOp::fit, AnalysisOp::customFit,
                                    AnalysisOp::multiPeakFit, AnalysisOp::fft})
            QTest::addRow("%s", EnumStrings<AnalysisOp>::names[static_cast<std::size_t>(op)].data()) << op;
    }
    void resultOnAWorkerEqualsTheSynchronousOne() {
        QFETCH(AnalysisOp, op);
        // Dividing x by 20 stretches the peak over the longer range: 2001 rows reach x = 200, with
        // the centre at 100 and a width of 30. The small sine keeps the data from being an exact
        // Gaussian.
        const Scene scene(2001, [](double x) { return peak(x / 20) + 0.01 * std::sin(37 * x); });
        const Project before = scene.project();
        const AnalysisParameters params = paramsFor(op);
        // The reference comes straight from the engine on the test's own thread, with no AppState,
        // prompter or worker involved.
        const AnalysisOutput expected =
            AnalysisEngine::run(op, before, AnalysisSource(scene.sheet.id, scene.xID(), scene.yID()), params);
        // Holds the cells written by the worker run first and by the run in place second, for the
        // comparison after the loop.
        std::vector<std::vector<Values>> written;
        for (const bool onWorker : {true, false}) {
            EditingFixture f(before);
            auto answers = std::make_unique<ScriptedPrompter>();
            // The reference is taken before the pointer is moved into the state. The state then
            // owns the prompter, so the reference must not be used after the state is gone.
            ScriptedPrompter& prompter = *answers;
            prompter.workInPlace = !onWorker;
            f->setPrompter(std::move(answers));
            const std::optional<AnalysisRun> run = f->runAnalysis(op, scene.curveEntry(), params, false, true);
            QVERIFY(run);
            // Comparing the whole list also checks the count: progress is announced once, under
            // the title of the analysis, whether or not a worker does the job.
            QCOMPARE(
                prompter.log.progressTexts,
                QStringList{L10n::text(Titles::titleKey(op), f->language().resolved()) + QString::fromUtf8("\u2026")});
            // Row-aligned results are the worksheet's columns (compared below); the others stay in
            // the run.
            QCOMPARE(run->output.columns, rowAligned(op) ? std::vector<Values>{} : expected.columns);
            QCOMPARE(run->output.note, expected.note);
            QCOMPARE(run->output.fit.has_value(), expected.fit.has_value());
            // An analysis without a fit, such as smoothing, has nothing further to compare; the
            // line above has already checked that both sides agree on that.
            if (expected.fit) {
                QCOMPARE(run->output.fit->values, expected.fit->values);
                QCOMPARE(run->output.fit->rSquared, expected.fit->rSquared);
            }
            std::vector<Values> cells;
            // The run's worksheet ID leads to the source sheet for row-aligned results and to the
            // new sheet for the others, so one lookup serves both.
            const Worksheet* sheet = f.project().worksheet(run->worksheetID);
            QVERIFY(sheet);
            for (const Uuid& id : run->columnIDs) cells.push_back(sheet->column(id)->values.vector());
            if (rowAligned(op)) {
                // The sizes are compared first because the loop indexes the engine's columns by
                // the number of written ones. A failed QCOMPARE leaves the test function at once.
                QCOMPARE(cells.size(), expected.columns.size());
                for (std::size_t k = 0; k < cells.size(); ++k) {
                    Values trimmed = expected.columns[k];
                    while (!trimmed.empty() && !trimmed.back()) trimmed.pop_back();
                    QCOMPARE(cells[k], trimmed);
                }
            }
            written.push_back(std::move(cells));
            endTurn();
            // A run whose work was done on a worker must still end up as a single undo step.
            QCOMPARE(f.steps(), std::size_t{1});
        }
        // The cells are compared for equality with no tolerance, so the place of work may not
        // change even the last digit.
        QCOMPARE(written[0], written[1]);
    }

    // Cancel of an analysis, a fit, a re-run of a stored analysis, a global fit or a gridding, on a
    // worker or in place: the document, its undo history, the selection and the graph made last
    // stay as they were, and no message or report follows.
    void cancelLeavesEverythingAsBefore_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("onWorker");
        // The position in this list is the case number in the switch of the test, so the two must
        // be changed together. Six actions in two modes give twelve rows.
        const char* names[] = {"smoothing", "curve fit", "custom fit", "stored re-run", "global fit", "xyz to matrix"};
        for (int action = 0; action < 6; ++action)
            for (const bool onWorker : {true, false})
                QTest::addRow("%s %s", names[action], onWorker ? "on a worker" : "in place") << action << onWorker;
    }
    void cancelLeavesEverythingAsBefore() {
        QFETCH(int, action);
        QFETCH(bool, onWorker);
        const Scene scene(501);
        EditingFixture f(scene.project());
        // Some history first: a stored smoothing, then a selection.
        const std::optional<AnalysisRun> stored =
            f->runAnalysis(AnalysisOp::smooth, scene.columnEntry(), paramsFor(AnalysisOp::smooth), false, false);
        // The stored operation is needed later as the target of the re-run, so the test cannot go
        // on without its ID.
        QVERIFY(stored && stored->operationID);
        endTurn();
        // A selection that differs from none is needed here; otherwise a cancel that cleared the
        // selection would pass unnoticed.
        f->setSelection(sidebar::Graph{scene.graph.id});
        f->selectionChanged();
        endTurn();
        // The snapshot is taken after the smoothing and the selection. The history is then not
        // empty, and a cancel that dropped or undid an earlier step would show as well.
        const Project before = f.project();
        const std::optional<SidebarItem> selection = f->selection();
        const std::optional<Uuid> lastGraph = f->lastGraphID();
        const std::size_t undoDepth = f->history().undoStack().size();
        const std::int64_t version = f->history().currentVersion();
        const bool dirty = f->isDirty();

        auto answers = std::make_unique<ScriptedPrompter>();
        ScriptedPrompter& prompter = *answers;
        prompter.workInPlace = !onWorker;
        // Scripts the answer to the progress display: the first one shown is cancelled. It must be
        // set before the prompter is put to use below.
        prompter.progressCancels = {true};
        f->setPrompter(std::move(answers));
        switch (action) {
            case 0:
                QVERIFY(
                    !f->runAnalysis(AnalysisOp::smooth, scene.curveEntry(), paramsFor(AnalysisOp::smooth), true, true));
                break;
            case 1:
                QVERIFY(!f->runAnalysis(AnalysisOp::fit, scene.curveEntry(), paramsFor(AnalysisOp::fit), true, true));
                break;
            case 2:
                QVERIFY(!f->runAnalysis(AnalysisOp::customFit, scene.curveEntry(), paramsFor(AnalysisOp::customFit),
                                        true, true));
                break;
            case 3:
                // No return value is tested for the re-run, so the checks after the switch are
                // what shows that the cancel worked.
                f->recalculateOperation(*stored->operationID);
                break;
            case 4:
                QVERIFY(!f->runGlobalFit({scene.curveEntry(), scene.columnEntry()}, gaussianFunction(), {"w"}, true));
                break;
            case 5:
                // The signal column is passed twice, which is enough here because the gridding is
                // cancelled and no matrix is to be made.
                QVERIFY(!f->xyzToMatrix(scene.sheet.id, scene.xID(), scene.yID(), scene.yID(), Gridding::binAverage, 10,
                                        10, PlotKind::heatmap));
                break;
        }
        // A cancelled worker may still be finishing. Waiting for it, then running the delayed
        // blocks and ending the turn, gives a late result the chance to do damage before the state
        // is checked.
        LongTask::waitForWorkers();
        // Exactly one progress display shows that the action really reached the long task and met
        // the cancel, instead of failing earlier for some other reason.
        QCOMPARE(prompter.log.progressTexts.size(), qsizetype{1});
        runDelayedBlocks(1000);
        endTurn();
        QVERIFY(sameDocument(f.project(), before));
        QCOMPARE(f->selection(), selection);
        QCOMPARE(f->lastGraphID(), lastGraph);
        QCOMPARE(f->history().undoStack().size(), undoDepth);
        // A cancel made by finishing the work and then undoing it would restore the document but
        // leave a redo step. The empty stack rules that out.
        QVERIFY(f->history().redoStack().empty());
        QCOMPARE(f->history().currentVersion(), version);
        QCOMPARE(f->isDirty(), dirty);
        // A cancel is the user's own choice, not a failure, so neither a message nor an error text
        // may appear even after the delayed blocks have run.
        QVERIFY(!f->message());
        QVERIFY(!f->fitReport());
        QVERIFY(!f->lastAnalysisError());
    }

    // The names and units of the columns written beside the source.
    void resultColumnNames_data() {
        QTest::addColumn<AnalysisOp>("op");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("units");
        // This unit is computed from the units of y and x by the numeric library; the other
        // expected units are written out.
        const QString derivative = QString::fromStdString(Numerics::derivativeUnits("mV", "s"));
        QTest::newRow("smooth") << AnalysisOp::smooth << QStringList{"Signal (smoothed)"} << QStringList{"mV"};
        QTest::newRow("normalize") << AnalysisOp::normalize << QStringList{"Signal (normalized)"} << QStringList{""};
        QTest::newRow("derivative") << AnalysisOp::derivative << QStringList{"d(Signal)/dx"} << QStringList{derivative};
        QTest::newRow("integrate") << AnalysisOp::integrate << QStringList{"\u222B Signal dx"} << QStringList{""};
        QTest::newRow("baseline") << AnalysisOp::baseline
                                  << QStringList{"Signal (baseline)", "Signal (baseline corrected)"}
                                  << QStringList{"mV", "mV"};
        QTest::newRow("fftFilter") << AnalysisOp::fftFilter << QStringList{"Signal (filtered)"} << QStringList{"mV"};
    }
    void resultColumnNames() {
        QFETCH(AnalysisOp, op);
        QFETCH(QStringList, names);
        QFETCH(QStringList, units);
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(op, scene.columnEntry(), paramsFor(op), false, true);
        QVERIFY(run);
        // The count has to match first, because the loop uses the run's column number to index the
        // expected names and units.
        QCOMPARE(run->columnIDs.size(), static_cast<std::size_t>(names.size()));
        for (std::size_t k = 0; k < run->columnIDs.size(); ++k) {
            // The lookup goes to the first worksheet, the source, since these six analyses write
            // beside their data. The long name carries the suffix.
            const Column* c = f.project().worksheets[0].column(run->columnIDs[k]);
            QCOMPARE(QString::fromStdString(c->longName), names[static_cast<qsizetype>(k)]);
            QCOMPARE(QString::fromStdString(c->units), units[static_cast<qsizetype>(k)]);
        }
    }

    // In Chinese the suffix is translated, the column's name is not.
    void resultColumnNamesInChinese() {
        Scene scene;
        EditingFixture f(scene.project());
        // The language is set before the run because the name is stored in the column as text when
        // the result is written.
        f->setLanguage(AppLanguage::zh);
        const auto run = f->runAnalysis(AnalysisOp::smooth, scene.columnEntry(), AnalysisParameters(), false, true);
        QVERIFY(run);
        const QString suffix = L10n::text(QStringLiteral("(smoothed)"), Lang::chinese);
        // Makes the check below meaningful: a suffix that came back in English would otherwise
        // match itself and hide a missing translation.
        QVERIFY(suffix != QStringLiteral("(smoothed)"));
        QCOMPARE(QString::fromStdString(f.project().worksheets[0].column(run->columnIDs[0])->longName),
                 QStringLiteral("Signal ") + suffix);
    }

    // Without drawing, a curve entry writes its columns and draws nothing; a person is shown the
    // worksheet, a script keeps its selection.
    void curveEntryWithoutDrawing_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("script") << false;
        QTest::newRow("interactive") << true;
    }
    void curveEntryWithoutDrawing() {
        QFETCH(bool, interactive);
        Scene scene;
        EditingFixture f(scene.project());
        const auto run =
            f->runAnalysis(AnalysisOp::smooth, scene.curveEntry(), AnalysisParameters(), interactive, false);
        QVERIFY(run);
        // The result is still written; leaving out the drawing affects the graph alone. The source
        // graph must stay unchanged and no graph may be remembered as the one made last.
        QCOMPARE(run->columnIDs.size(), std::size_t{1});
        QVERIFY(!run->graphID);
        QCOMPARE(f.project().graphs[0], scene.graph);
        QVERIFY(!f->lastGraphID());
        std::optional<SidebarItem> selected;
        // With no curve to show, the worksheet holding the new column is what a person is taken
        // to.
        if (interactive) selected = sidebar::Worksheet{scene.sheet.id};
        QCOMPARE(f->selection(), selected);
    }

    // A baseline drawn beside its curve turns grey, dashed and 1.0 wide; the corrected curve keeps
    // its palette colour and solid line.
    void baselineCurveIsRestyled() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(AnalysisOp::baseline, scene.curveEntry(), AnalysisParameters(), false, true);
        QVERIFY(run);
        const auto& plots = f.project().graphs[0].plots;
        // One source curve and two results. This check also protects the lookups below, which
        // require both result columns to be drawn.
        QCOMPARE(plots.size(), std::size_t{3});
        // Finds a plot by its y column, not by its position, and returns a copy. The column must
        // be among the plots, as the search result is dereferenced directly.
        const auto drawing = [&](const Uuid& id) {
            return *std::find_if(plots.begin(), plots.end(), [&](const PlotSpec& p) { return p.yColumnID == id; });
        };
        const PlotSpec baseline = drawing(run->columnIDs[0]);
        QCOMPARE(baseline.lineStyle, LineStyle::dash);
        QCOMPARE(baseline.lineWidth, 1.0);
        QCOMPARE(baseline.color, RGBAColor(0.45, 0.45, 0.45, 1.0));
        const PlotSpec corrected = drawing(run->columnIDs[1]);
        QCOMPARE(corrected.lineStyle, LineStyle::solid);
        // Palette index 2 matches the place of the corrected curve as the third plot, after the
        // source and the baseline.
        QCOMPARE(corrected.color, RGBAColor::palette(2));
        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // The total area, "%.6g" whatever the locale, 0.4 s later; the area is the trapezoidal sum.
    void integrationShowsTheTotal_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("script") << false;
        QTest::newRow("interactive") << true;
    }
    void integrationShowsTheTotal() {
        QFETCH(bool, interactive);
        Scene scene;
        EditingFixture f(scene.project());
        const auto run =
            f->runAnalysis(AnalysisOp::integrate, scene.columnEntry(), AnalysisParameters(), interactive, true);
        QVERIFY(run && run->output.total);
        double trapezoid = 0;
        // Each of the 100 intervals is 0.1 wide and adds 0.1 * (left + right) / 2, hence the
        // factor 0.05. The sum is built from peak() itself, independently of the engine.
        for (int i = 0; i < 100; ++i) trapezoid += 0.05 * (peak(0.1 * i) + peak(0.1 * (i + 1)));
        QVERIFY(std::abs(*run->output.total - trapezoid) < 1e-9);
        QVERIFY(!f->message());
        runDelayedBlocks(400);
        // The script's total is already available in the run's output, so no message may follow
        // even when the delay is over.
        if (!interactive) {
            QVERIFY(!f->message());
            return;
        }
        const QString expected = QStringLiteral("Total area (trapezoidal rule): ") +
                                 QString::fromStdString(CFormat::g(*run->output.total, 6));
        QCOMPARE(*f->message(), expected);
        // A comma would mean that the number had been formatted by the locale, as a decimal comma
        // or a thousands separator.
        QVERIFY(!f->message()->contains(QLatin1Char(',')));
        // The level's 10 and the peak's area 5 * 1.5 * sqrt(pi / (4 ln 2)) = 7.98350.
        QCOMPARE(*f->message(), QStringLiteral("Total area (trapezoidal rule): 17.9835"));
    }

    // The stored multi-peak run re-runs from the fitted centres, written as shortest texts.
    void multiPeakRecordHoldsTheFittedCentres() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        // The entered centre is off the true one at 5, so the record can show whether it holds the
        // entered or the fitted value.
        params.manualCenters = "4.7";
        const auto run = f->runAnalysis(AnalysisOp::multiPeakFit, scene.columnEntry(), params, false, true);
        QVERIFY(run && run->output.multi);
        const auto& peaks = run->output.multi->peaks;
        QCOMPARE(peaks.size(), std::size_t{1});
        QVERIFY(std::abs(peaks[0].center - 5) < 1e-6);
        const AnalysisOperation& record = f.project().operations->front();
        QCOMPARE(record.params.manualCenters, Stats::numberText(peaks[0].center));
        // Parsing the stored text must give back the very same double, with no tolerance. A re-run
        // then starts from exactly the centre that was found.
        QCOMPARE(AnalysisParameters::parseNumbers(record.params.manualCenters), std::vector<double>{peaks[0].center});
        AnalysisParameters rest = record.params;
        // Putting the entered centres back must make the parameters equal again, which shows that
        // the record changed nothing else.
        rest.manualCenters = params.manualCenters;
        QCOMPARE(rest, params);
    }

    // Without automatic recalculation nothing is recorded.
    void noRecordWithoutAutoRecalc() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.autoRecalc = false;
        const auto run = f->runAnalysis(AnalysisOp::smooth, scene.columnEntry(), params, false, true);
        QVERIFY(run);
        // Both sides are checked: the run names no operation, and the project has no list of
        // operations at all.
        QVERIFY(!run->operationID);
        QVERIFY(!f.project().operations);
    }

    // Only the built-in fit remembers its model.
    void fitRemembersItsModel() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.fitModel = FitModelKind::lorentzian;
        QVERIFY(f->runAnalysis(AnalysisOp::fit, scene.columnEntry(), params, false, false));
        QCOMPARE(f->lastFitModel(), FitModelKind::lorentzian);
        // The smoothing carries a different model in its parameters on purpose. If it were
        // remembered too, the last check would find the linear model.
        params.fitModel = FitModelKind::linear;
        QVERIFY(f->runAnalysis(AnalysisOp::smooth, scene.columnEntry(), params, false, false));
        QCOMPARE(f->lastFitModel(), FitModelKind::lorentzian);
    }

    // A fit report due after the state is gone opens nothing.
    void fitReportAfterTheStateIsGone() {
        Scene scene;
        // The state is held by a pointer so that it can be destroyed in the middle of the test,
        // while its report is still pending.
        auto state = std::make_unique<AppState>();
        state->setProject(scene.project());
        QVERIFY(state->runAnalysis(AnalysisOp::fit, scene.columnEntry(), AnalysisParameters(), true, true));
        // Without a pending block the rest of the test would prove nothing, so this makes sure
        // that the report is really due.
        QVERIFY(!pendingDelays().empty());
        state.reset();
        runDelayedBlocks(1000);  // would touch the freed state (the sanitizer watches)
    }

    // ---- Failures ---------------------------------------------------------------------------------

    void failures_data() {
        QTest::addColumn<AnalysisOp>("op");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("manualCenters");
        QTest::addColumn<QString>("formula");  // of the custom function
        QTest::addColumn<QString>("key");      // the expected text; "detail" adds the engine's reason
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<int>("language");
        // Two modes and two languages for each of six failures give 24 rows. The language travels
        // as an int and is turned back into an AppLanguage in the test.
        for (const bool interactive : {false, true}) {
            for (const int language : {int(AppLanguage::en), int(AppLanguage::zh)}) {
                const char* mode = interactive ? "interactive" : "script";
                const char* lang = language == int(AppLanguage::en) ? "en" : "zh";
                QTest::addRow("not enough points %s %s", mode, lang)
                    << AnalysisOp::interpolate << 1 << ""
                    << ""
                    << "Not enough data points." << interactive << language;
                // The 0 is a marker, not a row count: the test replaces it with 50 rows of a
                // straight line.
                QTest::addRow("no peaks %s %s", mode, lang)
                    << AnalysisOp::findPeaks << 0 << ""
                    << ""
                    << "No peaks found. Try a lower minimum prominence." << interactive << language;
                // The scene's 101 rows cover x from 0 to 10, so both entered positions lie
                // outside.
                QTest::addRow("peaks out of range %s %s", mode, lang)
                    << AnalysisOp::multiPeakFit << 101 << "100, 200"
                    << ""
                    << "None of the peak positions you entered are inside the X range." << interactive << language;
                QTest::addRow("built-in fit %s %s", mode, lang)
                    << AnalysisOp::fit << 101 << ""
                    << ""
                    << "The fit failed. Try another model, a narrower X range, or check the data." << interactive
                    << language;
                QTest::addRow("filter without cutoff %s %s", mode, lang)
                    << AnalysisOp::fftFilter << 101 << ""
                    << ""
                    << "The fit failed. Try another model, a narrower X range, or check the data." << interactive
                    << language;
                // An operator is missing its left operand, so the formula cannot be parsed. The
                // marker after the bar asks the test to expect the engine's own reason on a second
                // line.
                QTest::addRow("custom fit %s %s", mode, lang)
                    << AnalysisOp::customFit << 101 << ""
                    << "y0 + * x"
                    << "The fit failed. Try another model, a narrower X range, or check the data.|detail" << interactive
                    << language;
            }
        }
    }
    void failures() {
        QFETCH(AnalysisOp, op);
        QFETCH(int, rows);
        QFETCH(QString, manualCenters);
        QFETCH(QString, formula);
        QFETCH(QString, key);
        QFETCH(bool, interactive);
        QFETCH(int, language);
        // Zero rows: a straight line, which has no peak.
        Scene scene = rows == 0 ? Scene(50, [](double x) { return 2 * x; }) : Scene(static_cast<std::size_t>(rows));
        EditingFixture f(scene.project());
        f->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        // Plants an older error text. An interactive run has to clear it and a script run has to
        // replace it, so a leftover would show in either mode.
        f->setLastAnalysisError(QStringLiteral("earlier"));
        AnalysisParameters params = paramsFor(op);
        params.manualCenters = manualCenters.toStdString();
        // Overrides the working cutoff that paramsFor has just set.
        if (op == AnalysisOp::fftFilter) params.cutoff1 = 0;
        if (op == AnalysisOp::fit) {
            // One point left inside the range: too few for the fitter, which fails.
            params.limitRange = true;
            // With points 0.1 apart, the neighbours at 4.9 and 5.1 fall outside and x = 5 alone
            // remains.
            params.rangeMin = 4.95;
            params.rangeMax = 5.05;
        }
        if (!formula.isEmpty()) {
            // Starts from the working model and changes the formula alone, so the failure can come
            // from nothing else.
            CustomFitFunction function = gaussianFunction();
            function.formula = formula.toStdString();
            params.customFunction = function;
        }

        // The part before the bar is the text to look up; the part after it is a marker for the
        // test and must not reach the translation.
        QString expected = localized(*f, key.section(QLatin1Char('|'), 0, 0).toUtf8().constData());
        if (language == int(AppLanguage::zh)) QVERIFY(expected != key.section(QLatin1Char('|'), 0, 0));
        if (key.endsWith(QStringLiteral("|detail"))) {
            // The reason is fetched by running the engine directly with the same input, so the
            // test does not repeat the parser's wording. If the engine did not throw, the text
            // would stay empty and the check below would fail.
            std::string detail;
            try {
                AnalysisEngine::run(op, f.project(), AnalysisSource(scene.sheet.id, scene.xID(), scene.yID()), params);
            } catch (const AnalysisError& error) {
                detail = error.text();
            }
            QVERIFY(!detail.empty());
            expected += QLatin1Char('\n') + localized(*f, detail.c_str());
        }

        const auto run = f->runAnalysis(op, scene.curveEntry(), params, interactive, true);
        QVERIFY(!run);
        // The scene builds its project again with the same IDs, so this compares with the document
        // as it was before the run.
        QVERIFY(sameDocument(f.project(), scene.project()));
        QVERIFY(!f->isDirty());
        QVERIFY(!f->selection());
        QVERIFY(!f->lastGraphID());
        endTurn();
        // A failed run must not leave an empty step that the user would have to undo.
        QCOMPARE(f.steps(), std::size_t{0});
        // A person gets the text as a message after 400 ms and no stored error. A script gets it
        // at once in lastAnalysisError, with nothing scheduled.
        if (interactive) {
            QVERIFY(!f->lastAnalysisError());
            QVERIFY(!f->message());
            runDelayedBlocks(400);
            QCOMPARE(f->message(), std::optional<QString>(expected));
        } else {
            QCOMPARE(f->lastAnalysisError(), std::optional<QString>(expected));
            QVERIFY(pendingDelays().empty());
        }
    }

    // Any other error is shown with its own description, untranslated; running out of memory in
    // the system's words (bad_alloc's own text names only its type), and a throw without text says
    // so in the interface language.
    void otherErrorsKeepTheirOwnText() {
        EditingFixture f(Scene().project());
        f->setLanguage(AppLanguage::zh);
        QCOMPARE(f->analysisFailureText(AnalysisOp::smooth, std::runtime_error("Disk full")),
                 QStringLiteral("Disk full"));
        // The expected text is asked of the system in the same process, so the test holds whatever
        // language the system answers in.
        const QString outOfMemory = QString::fromLocal8Bit(std::strerror(ENOMEM));
        QCOMPARE(f->analysisFailureText(AnalysisOp::customFit, std::bad_alloc()), outOfMemory);
        QCOMPARE(LongTask::failureReason(std::make_exception_ptr(std::bad_alloc()), Lang::chinese), outOfMemory);
        // An int is not derived from std::exception and so has no text of its own. This stands for
        // a throw that can be described only in general words.
        QCOMPARE(LongTask::failureReason(std::make_exception_ptr(42), Lang::chinese),
                 L10n::text(QStringLiteral("An unknown error occurred."), Lang::chinese));
        QVERIFY(LongTask::failureReason(std::make_exception_ptr(42), Lang::chinese) !=
                QStringLiteral("An unknown error occurred."));
    }

    // A failed script run leaves its text until the next run, which clears it first.
    void nextRunClearsTheError() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        // The position 100 lies outside the data's 0 to 10, a simple way to make a run fail and
        // leave its text.
        params.manualCenters = "100";
        QVERIFY(!f->runAnalysis(AnalysisOp::multiPeakFit, scene.columnEntry(), params, false, true));
        QVERIFY(f->lastAnalysisError());
        QVERIFY(f->runAnalysis(AnalysisOp::smooth, scene.columnEntry(), AnalysisParameters(), false, true));
        QVERIFY(!f->lastAnalysisError());
    }

    // A source whose column is gone: no result and no text.
    void goneSourceColumn() {
        Scene scene;
        EditingFixture f(scene.project());
        DataSource source = scene.columnEntry();
        // A fresh random ID matches no column of the sheet, as if the column had been deleted
        // after the source was picked.
        source.yColumnID = Uuid::random();
        QVERIFY(!f->runAnalysis(AnalysisOp::smooth, source, AnalysisParameters(), false, true));
        QVERIFY(sameDocument(f.project(), scene.project()));
    }

    // ---- Fitted numbers against independent values --------------------------------------------------

    // A straight line: slope, intercept and their standard errors by the closed form; the curve,
    // the confidence band and the residuals in the Fit worksheet.
    void linearFitAgainstTheClosedForm() {
        const std::vector<double> xs{1, 2, 3, 4, 5, 6, 7, 8};
        const std::vector<double> ys{2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.1};
        Values xv(xs.begin(), xs.end());
        Values yv(ys.begin(), ys.end());
        // The y column has no long name, so the result has to fall back on the short one. That is
        // why the curve is expected as "Fit of B".
        Worksheet sheet = sheetOf("Line", {Column(Uuid::random(), "A", "Dose", "mg", "", ColumnRole::x, Cells(xv)),
                                           Column(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(yv))});
        Project project;
        project.worksheets = {sheet};
        EditingFixture f(project);
        AnalysisParameters params;
        params.fitModel = FitModelKind::linear;
        params.confidenceBand = true;
        params.residuals = true;
        const DataSource source{sheet.id,     sheet.columns[1].id, sheet.columns[0].id,
                                std::nullopt, std::nullopt,        QStringLiteral("Line \u25b8 B: B"),
                                std::nullopt};
        const auto run = f->runAnalysis(AnalysisOp::fit, source, params, false, true);
        QVERIFY(run && run->output.fit);

        const double n = 8;
        const double xbar = std::accumulate(xs.begin(), xs.end(), 0.0) / n;
        const double ybar = std::accumulate(ys.begin(), ys.end(), 0.0) / n;
        double sxx = 0;
        double sxy = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) {
            sxx += (xs[i] - xbar) * (xs[i] - xbar);
            sxy += (xs[i] - xbar) * (ys[i] - ybar);
        }
        // By hand: the means are 4.5 and 9.025, sxx is 42 and sxy 83.9. The slope is therefore
        // 1.99762 and the intercept 0.03571.
        const double slope = sxy / sxx;
        const double intercept = ybar - slope * xbar;
        double rss = 0;
        for (std::size_t i = 0; i < xs.size(); ++i) rss += std::pow(ys[i] - intercept - slope * xs[i], 2);
        // Two parameters are estimated from eight points, which leaves 6 degrees of freedom. The
        // Student quantile used for the band below has to be for the same number.
        const double s2 = rss / (n - 2);
        const double seSlope = std::sqrt(s2 / sxx);
        const double seIntercept = std::sqrt(s2 * (1 / n + xbar * xbar / sxx));

        const FitResult& fit = *run->output.fit;
        // The linear model lists the intercept first and the slope second, and its errors follow
        // the same order.
        QCOMPARE(fit.values.size(), std::size_t{2});
        QVERIFY(std::abs(fit.values[0] - intercept) < 1e-10);
        QVERIFY(std::abs(fit.values[1] - slope) < 1e-10);
        QVERIFY(std::abs(fit.errors[0] - seIntercept) < 1e-10);
        QVERIFY(std::abs(fit.errors[1] - seSlope) < 1e-10);

        // Fit1: Dose, Fit of B, the band's two limits, Dose again and Residual.
        const Worksheet& result = f.project().worksheets[1];
        QCOMPARE(result.name, std::string("Fit1"));
        QCOMPARE(result.notes, fit.tableText());
        QCOMPARE(result.columns.size(), std::size_t{6});
        QCOMPARE(result.columns[1].longName, std::string("Fit of B"));
        QCOMPARE(result.columns[2].longName, std::string("95% confidence band +"));
        QCOMPARE(result.columns[3].longName, std::string("95% confidence band \u2212"));
        QCOMPARE(result.columns[5].longName, std::string("Residual"));
        const Values curveX = result.columns[0].values.vector();
        // The curve has its own grid of 500 x values, far more than the eight data points. The
        // checks read x back from the column and so assume nothing about its spacing.
        QCOMPARE(curveX.size(), std::size_t{500});
        const double t975 = 2.446911851144969;  // Student t, 6 degrees of freedom
        for (const std::size_t k : {std::size_t{0}, std::size_t{137}, std::size_t{499}}) {
            const double x = *curveX[k];
            const double yhat = intercept + slope * x;
            // The band is narrowest at the mean and widens to both sides: the root of the bracket,
            // without s2, is 0.354 at x = 4.5 and 0.645 at x = 1. A prediction band would have an
            // extra 1 inside the bracket.
            const double half = t975 * std::sqrt(s2 * (1 / n + (x - xbar) * (x - xbar) / sxx));
            QVERIFY(std::abs(*result.columns[1].values.vector()[k] - yhat) < 1e-9);
            QVERIFY(std::abs(*result.columns[2].values.vector()[k] - (yhat + half)) < 1e-6);
            QVERIFY(std::abs(*result.columns[3].values.vector()[k] - (yhat - half)) < 1e-6);
        }
        // The curve must span exactly the data, from the first dose to the last, without running
        // beyond them.
        QVERIFY(std::abs(*curveX.front() - 1) < 1e-12 && std::abs(*curveX.back() - 8) < 1e-12);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            // The residuals need an x column of their own, as they have one row per data point
            // while the curve has 500. Their sign is measured minus fitted.
            QCOMPARE(*result.columns[4].values.vector()[i], xs[i]);
            QVERIFY(std::abs(*result.columns[5].values.vector()[i] - (ys[i] - intercept - slope * xs[i])) < 1e-10);
        }
    }

    // A noiseless Gaussian gives back its level, centre, width and height.
    void gaussianFitRecoversItsParameters_data() {
        QTest::addColumn<AnalysisOp>("op");
        QTest::newRow("built-in") << AnalysisOp::fit;
        QTest::newRow("custom") << AnalysisOp::customFit;
    }
    void gaussianFitRecoversItsParameters() {
        QFETCH(AnalysisOp, op);
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->runAnalysis(op, scene.columnEntry(), paramsFor(op), false, false);
        QVERIFY(run && run->output.fit);
        const FitResult& fit = *run->output.fit;
        // Holds the names used by both models: the built-in one calls its width and height "w
        // (FWHM)" and "H (height)", the custom one "w" and "H". A name not listed here makes at()
        // throw, so a renamed parameter fails the test.
        std::map<std::string, double> expected{{"y0", 1},         {"xc", 5}, {"w (FWHM)", 1.5},
                                               {"H (height)", 5}, {"H", 5},  {"w", 1.5}};
        QCOMPARE(fit.values.size(), std::size_t{4});
        for (std::size_t i = 0; i < fit.values.size(); ++i) {
            const double want = expected.at(fit.parameterNames[i]);
            QVERIFY2(std::abs(fit.values[i] - want) < 1e-6, fit.parameterNames[i].c_str());
        }
        const Values curve = f.project().worksheets[1].columns[1].values.vector();
        const Values grid = f.project().worksheets[1].columns[0].values.vector();
        // Compares the drawn curve with the true peak at every 50th grid point, which also checks
        // that the curve was computed from the fitted values.
        for (std::size_t k = 0; k < curve.size(); k += 50) QVERIFY(std::abs(*curve[k] - peak(*grid[k])) < 1e-6);
    }

    // The drawn result of a fit with both bands and residuals, kept in the test's review folder:
    // the data, the bands under the red curve, and the residuals around their zero line.
    void pictureOfAFit() {
        // The added sine cannot be followed by the model, so it leaves residuals to see and gives
        // the bands a visible width.
        Scene scene(101, [](double x) { return peak(x) + 0.3 * std::sin(7 * x); });
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.confidenceBand = true;
        params.predictionBand = true;
        params.residuals = true;
        const auto run = f->runAnalysis(AnalysisOp::fit, scene.columnEntry(), params, false, true);
        QVERIFY(run && run->graphID);
        // Two peaks on a sloping level, fitted from the worksheet: components, baseline, cumulative fit.
        Scene twoPeaks(101, [](double x) {
            // The first peak has height 4 and width 1 at x = 3.5, the second height 3 and width
            // sqrt(1.5), about 1.22, at x = 6.5. The level rises from 0.5 to 1.5 across the range.
            return 0.5 + 0.1 * x + 4 * std::exp(-fourLn2 * (x - 3.5) * (x - 3.5)) +
                   3 * std::exp(-fourLn2 * (x - 6.5) * (x - 6.5) / 1.5);
        });
        // Works on a copy that already holds the first fit, so its graph is still there when the
        // pictures are written at the end.
        Project both = f.project();
        both.worksheets.push_back(twoPeaks.sheet);
        // Every Scene names its sheet "Data"; the new name keeps the two apart in this project.
        both.worksheets.back().name = "TwoPeaks";
        f->setProject(both);
        QVERIFY(f->runAnalysis(AnalysisOp::multiPeakFit, twoPeaks.columnEntry(), AnalysisParameters(), false, true));
        for (const Graph& graph : f.project().graphs) {
            // The scene's own graph shows the raw data and is not a result, so no picture is made
            // of it.
            if (graph.id == scene.graph.id) continue;
            const auto png =
                GraphExporter::imageData(ExportPage::graph(graph), f.project(), GraphExporter::ImageType::png, 100);
            QVERIFY(png && !png->empty());
            // The file is named after the graph, so the pictures stay apart as long as the graph
            // names differ.
            QFile file(lumetrax::testing::reviewPath(
                QStringLiteral("lumetrax-analysis-%1.png").arg(QString::fromStdString(graph.name))));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(reinterpret_cast<const char*>(png->data()), static_cast<qint64>(png->size()));
        }
    }
};

LUMETRAX_TEST_MAIN(AnalysisRunTest)

}  // namespace analysis_run_test

#include "AnalysisRunTest.moc"

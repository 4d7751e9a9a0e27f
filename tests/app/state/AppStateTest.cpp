// The application-state object: its start, the signals of its properties (only on a real change;
// every write for the document and the three requests), the active graph, the window title, the
// deferred message, and the editing bindings with their merge runs and missing items.
#include <functional>
#include <vector>

#include <QSignalSpy>
#include <QtTest>

#include "StateTestSupport.hpp"
#include "core/model/PlotSpec.hpp"
#include "support/QtTestMain.hpp"

namespace app_state_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// One row of the table that propertiesSignalOnlyRealChanges walks through. That test calls change
// twice on the same state, so the lambda has to write an equal value on both calls.
struct PropertyCase {
    const char* signal;                     // the signal's name
    std::function<void(AppState&)> change;  // sets a value that differs from the start value
    bool everyWrite = false;                // signals also when the value is written again
};

// The id is drawn once per call and captured by value, so running a row twice writes the same id
// again. An ordinary row must differ from the start value, or its first write gives no signal and
// the test fails. The three rows marked true write std::nullopt, because their signal doesn't
// depend on a change.
std::vector<PropertyCase> propertyCases() {
    const Uuid id = Uuid::random();
    return {
        {"selectionDidChange", [=](AppState& s) { s.setSelection(sidebar::Graph{id}); }},
        {"selectedColumnIDsChanged", [=](AppState& s) { s.setSelectedColumnIDs({id}); }},
        {"graphTargetChanged", [=](AppState& s) { s.setGraphTarget(target::Plot{id}); }},
        {"lastGraphIDChanged", [=](AppState& s) { s.setLastGraphID(id); }},
        {"fileURLChanged", [](AppState& s) { s.setFileURL(QUrl::fromLocalFile("/tmp/a.lumetrax")); }},
        {"isDirtyChanged", [](AppState& s) { s.setIsDirty(true); }},
        {"languageChanged", [](AppState& s) { s.setLanguage(AppLanguage::ja); }},
        {"showInspectorChanged", [](AppState& s) { s.setShowInspector(false); }},
        {"plotRequestChanged", [](AppState& s) { s.setPlotRequest(std::nullopt); }, true},
        {"showHistogramChanged", [](AppState& s) { s.setShowHistogram(true); }},
        {"showSetColumnValuesChanged", [](AppState& s) { s.setShowSetColumnValues(true); }},
        {"analysisRequestChanged", [](AppState& s) { s.setAnalysisRequest(AnalysisOp::fit); }},
        {"showExportChanged", [](AppState& s) { s.setShowExport(true); }},
        {"fitReportChanged", [](AppState& s) { s.setFitReport(std::nullopt); }, true},
        {"messageChanged", [](AppState& s) { s.setMessage(QString("Boom")); }},
        {"selectedLayoutCellChanged", [](AppState& s) { s.setSelectedLayoutCell(0); }},
        {"helpAnchorChanged", [](AppState& s) { s.setHelpAnchor(QString()); }},  // empty is a value
        {"helpAnchorRequestChanged", [](AppState& s) { s.setHelpAnchorRequest(1); }},
        {"lastFitModelChanged", [](AppState& s) { s.setLastFitModel(FitModelKind::lorentzian); }},
        {"lastCustomFunctionIDChanged", [](AppState& s) { s.setLastCustomFunctionID("F1"); }},
        {"activeFolderIDChanged", [=](AppState& s) { s.setActiveFolderID(id); }},
        {"copiedFormatChanged", [](AppState& s) { s.setCopiedFormat(Graph::placeholder()); }},
        {"showNonlinearFitChanged", [](AppState& s) { s.setShowNonlinearFit(true); }},
        {"showTemplateManagerChanged", [](AppState& s) { s.setShowTemplateManager(true); }},
        {"showBatchChanged", [](AppState& s) { s.setShowBatch(true); }},
        {"saveTemplateRequestChanged", [](AppState& s) { s.setSaveTemplateRequest(true); }},
        {"scriptTextChanged", [](AppState& s) { s.setScriptText("print(1)"); }},
        {"scriptOutputChanged", [](AppState& s) { s.setScriptOutput("1"); }},
        {"scriptRunRequestChanged", [](AppState& s) { s.setScriptRunRequest(1); }},
        {"scriptRunHandledChanged", [](AppState& s) { s.setScriptRunHandled(1); }},
        {"graphToolChanged", [](AppState& s) { s.setGraphTool(GraphTool::zoom); }},
        {"rangeSelectionChanged",
         [=](AppState& s) {
             s.setRangeSelection(RangeSelection{id, 1, 2});
         }},
        {"baselineAnchorsChanged",
         [](AppState& s) {
             s.setBaselineAnchors({1.5, 3});
         }},
        {"anchorGraphIDChanged", [=](AppState& s) { s.setAnchorGraphID(id); }},
        {"analysisPresetChanged", [](AppState& s) { s.setAnalysisPreset(AnalysisPreset::anchors); }},
        {"statsRequestChanged", [](AppState& s) { s.setStatsRequest(StatsKind::anova); }},
        {"showGlobalFitChanged", [](AppState& s) { s.setShowGlobalFit(true); }},
        {"showCompareModelsChanged", [](AppState& s) { s.setShowCompareModels(true); }},
        {"showSurfaceFitChanged", [](AppState& s) { s.setShowSurfaceFit(true); }},
        {"showSortFilterChanged", [](AppState& s) { s.setShowSortFilter(true); }},
        {"showMatrixChanged", [](AppState& s) { s.setShowMatrix(true); }},
        {"showStackedChanged", [](AppState& s) { s.setShowStacked(true); }},
        {"reportChanged", [](AppState& s) { s.setReport(std::nullopt); }, true},
    };
}

// Builds what the SIGNAL() macro would produce, a "2" in front of the signature, since
// QSignalSpy's string constructor expects that form. The empty parentheses mean that it only fits
// signals without parameters.
QByteArray signalSignature(const char* name) {
    return QByteArray("2") + name + "()";
}

}  // namespace

// Each test builds its own state, so no test relies on what another left in an AppState. Plain
// AppState serves where properties alone matter; StateUnderTest is used with endTurn() and
// advance(), where undo steps depend on turns and elapsed time. Q_OBJECT in a .cpp file is why the
// generated .moc is included at the end.
class AppStateTest : public QObject {
    Q_OBJECT
    UserFolderFixture fixture;

private slots:
    // Qt Test calls initTestCase once before the first test, and init before every test function
    // and again before every data row.
    void initTestCase() { fixture.setUpProgram("AppStateTest"); }
    void init() { fixture.setUpTest(); }

    void startState() {
        AppState s;
        QCOMPARE(s.project().worksheets.size(), 1u);
        const Worksheet& book = s.project().worksheets.front();
        QCOMPARE(book.name, std::string("Book1"));
        QCOMPARE(book.columns.size(), 2u);
        // The start document opens with its only worksheet selected, so the selection has to carry
        // the id of that very sheet.
        QCOMPARE(s.selection(), std::optional<SidebarItem>(sidebar::Worksheet{book.id}));
        QVERIFY(s.project().graphs.empty());
        QVERIFY(!s.isDirty());
        QVERIFY(!s.canUndo() && !s.canRedo());
        QVERIFY(s.history().undoStack().empty() && s.history().redoStack().empty());
        QVERIFY(s.history().isAtSavedVersion());
        QCOMPARE(s.graphTarget(), GraphTarget(target::Page{}));
        QCOMPARE(s.graphTool(), GraphTool::pointer);
        QCOMPARE(s.lastFitModel(), FitModelKind::gaussian);
        QVERIFY(s.showInspector());
        QCOMPARE(s.scriptOutput(), QString());
        QCOMPARE(s.message(), std::nullopt);
        QCOMPARE(s.fileURL(), std::nullopt);
        // Compared with the stored language instead of a fixed one, because the start value
        // follows the settings; startsOnTheStoredLanguage checks that link with a known value.
        QCOMPARE(s.language(), AppLanguage::stored());
        QCOMPARE(s.activeGraphID(), std::nullopt);
        QCOMPARE(s.helpAnchorRequest(), 0);

        // Converted to UTF-8 so that the size counts bytes: each curly quote and the en dash takes
        // three. Nine newlines make ten lines, the last without a line end. A change to the
        // default script has to update these numbers as well.
        const QByteArray script = s.scriptText().toUtf8();
        QCOMPARE(script.size(), 591);
        QCOMPARE(script.count('\n'), 9);
        QVERIFY(script.startsWith(
            "// Lumetrax script (JavaScript). Press Ctrl+Return to run. See \u201cAPI Reference\u201d"));
        QVERIFY(script.contains("const ws = wks();                 // current worksheet (or wks(\"Book1\"))\n"));
        QVERIFY(script.contains("{window: 11});            // Savitzky\u2013Golay, adds a column\n"));
        QVERIFY(script.endsWith("print(p.x.toFixed(2), p.y.toFixed(4));"));
    }

    void startsOnTheStoredLanguage() {
        // Has to be written before the state is constructed, because the test is about the
        // language the state starts with.
        QSettings().setValue(AppLanguage::settingsKey, "zh");
        AppState s;
        QCOMPARE(s.language(), AppLanguage::zh);
    }

    void unreadableFitFunctionsSayNothing_data() {
        // The rows fail at different stages: the first text can't be parsed at all, while the
        // second is valid JSON but an object where a list is expected.
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("{ this is not");
        QTest::newRow("not a list of functions") << QByteArray("{\"name\": 3}");
    }
    void unreadableFitFunctionsSayNothing() {
        QFETCH(QByteArray, contents);
        // The file is in place before AppState is built, so the state meets it when it starts.
        fixture.writeFile("FitFunctions.json", contents);
        AppState s;
        QVERIFY(s.fitLibrary().userFunctions().empty());
        // showMessage() takes effect only after messageDelayMs. Checking at once would pass even
        // with a message on its way, so the test waits past the delay first.
        QTest::qWait(AppState::messageDelayMs + 100);
        QCOMPARE(s.message(), std::nullopt);
    }

    void propertiesSignalOnlyRealChanges() {
        for (const PropertyCase& c : propertyCases()) {
            // A fresh state per row keeps an earlier change from altering the start value that
            // this row relies on.
            AppState s;
            QSignalSpy spy(&s, signalSignature(c.signal).constData());
            // A misspelt signal name makes the spy invalid. Checking it here tells a wrong table
            // entry apart from a property that failed to signal.
            QVERIFY2(spy.isValid(), c.signal);
            c.change(s);
            QVERIFY2(spy.count() == 1, c.signal);
            c.change(s);  // the same value again
            // An ordinary property counts 1 and stays at 1; an everyWrite property goes from 1 to
            // 2. The signal name is passed as the failure text because the rows run in a plain
            // loop, so Qt Test can't name them.
            QVERIFY2(spy.count() == (c.everyWrite ? 2 : 1), c.signal);
        }
        // Guards against a row being dropped unnoticed. A new row in the table needs this number
        // raised with it.
        QCOMPARE(int(propertyCases().size()), 43);  // every tracked property but the document
    }

    void requestsSignalEveryWrite() {
        AppState s;
        QSignalSpy plot(&s, &AppState::plotRequestChanged);
        QSignalSpy fit(&s, &AppState::fitReportChanged);
        QSignalSpy report(&s, &AppState::reportChanged);
        // The table writes only std::nullopt to the three requests. Here they get real values, and
        // repeating an equal request must still signal, so that asking for the same thing twice is
        // noticed twice.
        const PlotRequest request{.kind = PlotKind::scatter};
        s.setPlotRequest(request);
        s.setPlotRequest(request);
        FitReport fitReport;
        s.setFitReport(fitReport);
        s.setFitReport(fitReport);
        s.setReport(ReportItem{});
        QCOMPARE(plot.count(), 2);
        QCOMPARE(fit.count(), 2);
        QCOMPARE(report.count(), 1);
    }

    void theDocumentSignalsEveryWrite() {
        AppState s;
        QSignalSpy project(&s, &AppState::projectChanged);
        QSignalSpy canUndo(&s, &AppState::canUndoChanged);
        // Writing back an equal document still announces projectChanged but creates no undo step,
        // so canUndo stays false and silent.
        s.setProject(s.project());
        QCOMPARE(project.count(), 1);
        QCOMPARE(canUndo.count(), 0);  // nothing changed: no step
        // The first real edit turns canUndo from false to true, which gives its single signal. The
        // next edit leaves it true, so that count stays at 1.
        writeCell(s, 0, 1);
        QCOMPARE(project.count(), 2);
        QCOMPARE(canUndo.count(), 1);
        writeCell(s, 1, 2);
        QCOMPARE(canUndo.count(), 1);  // already true
    }

    void activeGraph() {
        StateUnderTest s;
        const Graph graph = makeGraph("Graph1");
        s->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        s->setSelection(sidebar::Graph{graph.id});
        // The test calls selectionChanged() itself after each setSelection(), and reads
        // activeGraphID only after that.
        s->selectionChanged();
        QCOMPARE(s->activeGraphID(), std::optional<Uuid>(graph.id));
        s->setSelection(sidebar::Worksheet{firstSheetID(*s)});
        s->selectionChanged();
        QCOMPARE(s->activeGraphID(), std::optional<Uuid>(graph.id));  // kept while a worksheet is selected
        // No selection call follows here: removing the graph from the document is enough for
        // activeGraphID to become empty, so a remembered id never outlives its graph.
        s->updateProject([](Project& p) { p.graphs.clear(); });
        QCOMPARE(s->activeGraphID(), std::nullopt);
    }

    void windowTitle_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<QString>("title");
        // Languages travel through the data table as int, a type Qt Test can store without
        // registration; windowTitle() casts them back to AppLanguage::Case.
        const int en = AppLanguage::en, zh = AppLanguage::zh, ja = AppLanguage::ja;
        // An empty file column stands for a document that was never saved: windowTitle() then
        // skips markSaved() and the title falls back to the translated "Untitled".
        QTest::newRow("new") << en << "" << false << "Untitled";
        QTest::newRow("new, edited") << en << "" << true << "Untitled \u2014 Edited";
        QTest::newRow("Chinese, edited") << zh << "" << true << "\u672a\u547d\u540d \u2014 \u5df2\u7f16\u8f91";
        QTest::newRow("Japanese") << ja << "" << false << "\u540d\u79f0\u672a\u8a2d\u5b9a";
        QTest::newRow("saved") << en << "/data/Data.lumetrax" << false << "Data";
        QTest::newRow("saved, blank in name, edited")
            << en << "/data/Spectra 3.lumetrax" << true << "Spectra 3 \u2014 Edited";
        // Only the last suffix is cut: "run.2024.lumetrax" becomes "run.2024", not "run".
        QTest::newRow("two dots") << en << "/data/run.2024.lumetrax" << false << "run.2024";
        QTest::newRow("no extension") << en << "/data/Notes" << false << "Notes";
    }
    void windowTitle() {
        QFETCH(int, language);
        QFETCH(QString, file);
        QFETCH(bool, dirty);
        QFETCH(QString, title);
        AppState s;
        s.setLanguage(AppLanguage::Case(language));
        if (!file.isEmpty()) s.markSaved(QUrl::fromLocalFile(file));
        // Set after markSaved(), so the flag from the data row is the one that counts, whatever
        // saving did to it.
        s.setIsDirty(dirty);
        QCOMPARE(s.windowTitle(), title);
    }

    void messageShowsLater() {
        AppState s;
        QSignalSpy spy(&s, &AppState::messageChanged);
        s.showMessage("First");
        // Both calls come before the event loop runs again. The later check for two signals shows
        // that the second message doesn't cancel the first; they arrive in order and "Second" is
        // left standing.
        s.showMessage("Second");
        QCOMPARE(s.message(), std::nullopt);
        QTest::qWait(AppState::messageDelayMs / 2);
        QCOMPARE(s.message(), std::nullopt);
        QTRY_COMPARE(s.message(), std::optional<QString>("Second"));
        QCOMPARE(spy.count(), 2);

        s.showMessage("Second");  // the same text again is not announced again
        // The wait has to outlast the delay. Without it the count would still be 2 simply because
        // the deferred write hadn't happened yet.
        QTest::qWait(AppState::messageDelayMs + 100);
        QCOMPARE(spy.count(), 2);
    }

    void messageAfterTheStateIsGone() {
        // Held by pointer so the state can be destroyed while its message is still pending. The
        // test has no check of its own: it fails by crashing if the deferred call still reaches
        // the deleted object.
        auto s = std::make_unique<AppState>();
        s->showMessage("Late");
        s.reset();
        QTest::qWait(AppState::messageDelayMs + 100);  // nothing runs, nothing crashes
    }

    void newWorksheetTakesTheFirstFreeNumber() {
        StateUnderTest s;
        // With Book1 and Book3 present the gap is 2. Counting the sheets and adding one would give
        // Book3, which is taken, and going past the highest would give Book4.
        s->updateProject([](Project& p) {
            p.worksheets.front().name = "Book1";
            p.worksheets.push_back(Worksheet::empty("Book3"));
        });
        // Closes the setup as its own undo step, so the undo at the end removes only the new
        // worksheet and leaves Book1 and Book3. The dirty flag is then cleared so that
        // newWorksheet() has to set it.
        endTurn();
        s->setIsDirty(false);
        const Uuid id = s->newWorksheet();
        // This pointer comes from the project, so all checks through it are made before undo()
        // takes the worksheet out again.
        const Worksheet* sheet = s->project().worksheet(id);
        QVERIFY(sheet);
        QCOMPARE(sheet->name, std::string("Book2"));
        QCOMPARE(s->project().worksheets.back().id, id);  // appended
        QCOMPARE(sheet->columns.size(), 2u);
        QCOMPARE(sheet->columns[0].role, ColumnRole::x);
        QCOMPARE(s->selection(), std::optional<SidebarItem>(sidebar::Worksheet{id}));
        QVERIFY(s->isDirty());
        endTurn();
        s->undo();
        QCOMPARE(s->project().worksheets.size(), 2u);
    }

    // ---- Editing bindings --------------------------------------------------------------------

    void bindingReadsAndWrites() {
        // Walks through the bindings for graph, plot, worksheet, column and layout in the same
        // way: get() hands out a value, the test edits that copy, and set() puts it into the
        // document. Nothing changes in the document until set() is called.
        StateUnderTest s;
        Graph graph = makeGraph("Graph1");
        PlotSpec plot = PlotSpec::placeholder();
        // The plot needs an id of its own, because plotBinding() finds it by graph id and plot id,
        // and the bare placeholder is also what a missing plot reads as.
        plot.id = Uuid::random();
        graph.plots = {plot};
        s->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        endTurn();
        s->markSaved(QUrl::fromLocalFile("/tmp/b.lumetrax"));

        const auto graphs = s->graphBinding(graph.id);
        Graph edited = graphs.get();
        QCOMPARE(edited, graph);
        edited.title = "Spectra";
        graphs.set(edited);
        QCOMPARE(s->project().graphs.front().title, std::string("Spectra"));
        QVERIFY(s->isDirty());
        QCOMPARE(s->pendingCoalesceKey(), std::nullopt);  // cleared after the write
        // The key joins the kind of item and its id, so writes to one item can merge while writes
        // to another can't. The pending key is emptied after each write, so that a later unrelated
        // edit doesn't inherit it; the history keeps the last one for comparison.
        QCOMPARE(s->history().lastCoalesceKey(), std::optional<std::string>("graph-" + graph.id.string()));

        const auto plots = s->plotBinding(graph.id, plot.id);
        PlotSpec thicker = plots.get();
        thicker.lineWidth = 3;
        plots.set(thicker);
        QCOMPARE(s->project().graphs.front().plots.front().lineWidth, 3.0);
        QCOMPARE(s->history().lastCoalesceKey(), std::optional<std::string>("plot-" + plot.id.string()));

        const Uuid sheet = firstSheetID(*s);
        const auto sheets = s->worksheetBinding(sheet);
        Worksheet renamed = sheets.get();
        renamed.name = "Kinetics";
        sheets.set(renamed);
        QCOMPARE(s->project().worksheets.front().name, std::string("Kinetics"));

        const Uuid columnID = s->project().worksheets.front().columns[1].id;
        const auto columns = s->columnBinding(sheet, columnID);
        Column withUnits = columns.get();
        withUnits.units = "nm";
        columns.set(withUnits);
        QCOMPARE(s->project().worksheets.front().columns[1].units, std::string("nm"));
        QCOMPARE(s->history().lastCoalesceKey(), std::optional<std::string>("column-" + columnID.string()));

        FigureLayout layout;
        layout.id = Uuid::random();
        // The list of layouts is optional in the project, so the test assigns a whole vector
        // instead of appending to one.
        s->updateProject([&](Project& p) { p.layouts = std::vector<FigureLayout>{layout}; });
        const auto layouts = s->layoutBinding(layout.id);
        FigureLayout wider = layouts.get();
        wider.widthCM = 20;
        layouts.set(wider);
        QCOMPARE(s->project().layouts->front().widthCM, 20.0);

        endTurn();
        // One step is the setup, closed by the first endTurn(); the other holds all the later
        // writes. Their keys differ, yet they share a step because no turn ended between them.
        QCOMPARE(s->history().undoStack().size(), 2u);  // everything after the save fell into one turn
    }

    void sliderDragMerges_data() {
        QTest::addColumn<double>("pauseAt");  // seconds into the drag; negative: no pause
        QTest::addColumn<double>("pause");
        QTest::addColumn<int>("steps");
        // Writes come 0.1 s apart, so a pause of 0.8 makes a gap of 0.9 s, which still merges, and
        // 0.9 makes 1.0 s, which starts a new step. The steady drag lasts three seconds and stays
        // one step, so the gap is measured from the previous write, not from the first.
        QTest::newRow("steady drag") << -1.0 << 0.0 << 1;
        QTest::newRow("short pause") << 1.5 << 0.8 << 1;
        QTest::newRow("pause of a second") << 1.5 << 0.9 << 2;
    }
    void sliderDragMerges() {
        QFETCH(double, pauseAt);
        QFETCH(double, pause);
        QFETCH(int, steps);
        StateUnderTest s;
        Graph graph = makeGraph("Graph1");
        PlotSpec plot = PlotSpec::placeholder();
        plot.id = Uuid::random();
        graph.plots = {plot};
        s->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        endTurn();
        const auto before = s->history().undoStack().size();
        const auto binding = s->plotBinding(graph.id, plot.id);
        for (int i = 1; i <= 30; ++i) {  // three seconds, a write every 0.1 s
            PlotSpec value = binding.get();
            // The width grows from 1.1 to 4.0, so every write is a real change; an equal write
            // would record nothing and prove nothing about merging.
            value.lineWidth = 1 + 0.1 * i;
            binding.set(value);
            // Each write gets a turn of its own. Otherwise all of them would fall into one step
            // anyway, and the key and the time gap would go untested.
            endTurn();
            s.advance(0.1);
            // A pause at 1.5 is hit at i = 15, so the two-step case splits into writes 1 to 15 and
            // 16 to 30. The tolerance is there because multiples of 0.1 aren't exact in binary,
            // and the sign check keeps -1 from ever matching.
            if (pauseAt >= 0 && std::abs(i * 0.1 - pauseAt) < 1e-9) s.advance(pause);  // 0.1 + pause in all
        }
        QCOMPARE(int(s->history().undoStack().size() - before), steps);
    }

    void graphThenPlotEditsAreTwoSteps() {
        StateUnderTest s;
        Graph graph = makeGraph("Graph1");
        PlotSpec plot = PlotSpec::placeholder();
        plot.id = Uuid::random();
        graph.plots = {plot};
        s->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        endTurn();
        const auto before = s->history().undoStack().size();
        Graph titled = s->graphBinding(graph.id).get();
        titled.title = "T";
        s->graphBinding(graph.id).set(titled);
        endTurn();
        // Half a second is short enough to merge, as sliderDragMerges shows with 0.9 s. The two
        // steps therefore come from the differing "graph-" and "plot-" keys, although the plot
        // belongs to that same graph.
        s.advance(0.5);
        PlotSpec red = s->plotBinding(graph.id, plot.id).get();
        red.lineWidth = 4;
        s->plotBinding(graph.id, plot.id).set(red);
        endTurn();
        QCOMPARE(s->history().undoStack().size(), before + 2);
    }

    void bindingsToMissingItems() {
        StateUnderTest s;
        const Uuid gone = Uuid::random();
        const Uuid sheet = firstSheetID(*s);
        // A missing graph, plot or layout reads as the placeholder, so get() gives a usable value
        // even after the item is gone.
        QCOMPARE(s->graphBinding(gone).get(), Graph::placeholder());
        QCOMPARE(s->plotBinding(gone, gone).get(), PlotSpec::placeholder());
        QCOMPARE(s->layoutBinding(gone).get(), FigureLayout::placeholder());

        const Worksheet blank1 = s->worksheetBinding(gone).get(), blank2 = s->worksheetBinding(gone).get();
        QVERIFY(blank1.id != blank2.id);  // made anew at every read
        QVERIFY(blank1.name.empty() && blank1.columns.empty() && !blank1.folderID);

        // The worksheet exists here and only the column is missing, so this exercises the column
        // lookup itself.
        const Column column1 = s->columnBinding(sheet, gone).get(), column2 = s->columnBinding(sheet, gone).get();
        QVERIFY(column1.id != column2.id);
        QCOMPARE(column1.role, ColumnRole::y);
        QVERIFY(column1.values.empty() && !column1.texts && !column1.formula && !column1.masked);

        QSignalSpy project(s.state.get(), &AppState::projectChanged);
        s->graphBinding(gone).set(makeGraph("X"));
        s->plotBinding(gone, gone).set(PlotSpec::placeholder());
        s->worksheetBinding(gone).set(Worksheet::empty("X"));
        s->layoutBinding(gone).set(FigureLayout::placeholder());
        s->columnBinding(sheet, gone).set(column1);
        // A write to a missing item never reaches the document. Even an equal document write would
        // signal projectChanged, so a count of zero shows that set() stopped before that.
        QCOMPARE(project.count(), 0);
        QVERIFY(!s->isDirty());
        QVERIFY(!s->canUndo());

        // A binding made before its graph was deleted ignores writes as well.
        const Graph graph = makeGraph("Graph1");
        s->updateProject([&](Project& p) { p.graphs.push_back(graph); });
        endTurn();
        // Made while the graph still exists. The binding must look for it again at the time of the
        // write, or set() would bring the deleted graph back.
        const auto binding = s->graphBinding(graph.id);
        s->updateProject([](Project& p) { p.graphs.clear(); });
        endTurn();
        // Cleared so that the last check can only fail because of the stale write, not because of
        // the edits made to set it up.
        s->setIsDirty(false);
        const auto steps = s->history().undoStack().size();
        binding.set(graph);
        QCOMPARE(s->history().undoStack().size(), steps);
        QVERIFY(s->project().graphs.empty());
        QVERIFY(!s->isDirty());
    }

    void anEqualWriteMarksDirtyButRecordsNothing() {
        StateUnderTest s;
        const auto binding = s->worksheetBinding(firstSheetID(*s));
        // Unlike a write to a missing item, this one does reach the document and marks it dirty.
        // The undo history compares contents, finds no difference and adds no step.
        binding.set(binding.get());
        QVERIFY(s->isDirty());
        QVERIFY(!s->canUndo());
    }
};

LUMETRAX_TEST_MAIN(AppStateTest)

}  // namespace app_state_test

#include "AppStateTest.moc"

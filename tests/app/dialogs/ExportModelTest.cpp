// The export sheet's logic without widgets: format and resolution, the page it acts on, the size
// written through the page's binding (one undo run per page, dirty, finite numbers only), and the
// export handed on 0.3 s after the sheet has closed.
#include <cmath>
#include <limits>

#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/ExportModel.hpp"
#include "support/QtTestMain.hpp"

namespace export_model_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The graphs and the layout stay members, so a test can take their ids for a selection and later
// compare the edited project with the untouched originals. project() copies them, ids included, so
// an edit made through the state does not reach these.
struct PageDocument {
    // Sets 12 x 9 cm here because the tests below name these numbers as the size before an edit
    // and after a full undo.
    Graph graph = [] {
        Graph g = defaultNewGraph("Spectrum");
        g.widthCM = 12;
        g.heightCM = 9;
        return g;
    }();
    // A second graph that no test edits; comparing it afterwards shows that a size edit stays on
    // its own page.
    Graph other = defaultNewGraph("Other");
    FigureLayout layout = makeGridLayout("Figure1", 1, 1, {std::nullopt});
    // Replaces graphs and layouts but keeps the rest of the base project. thePage selects
    // worksheets[1], so that base must hold at least two worksheets.
    Project project() const {
        Project p = PlotDocument().project();
        p.graphs = {graph, other};
        p.layouts = std::vector<FigureLayout>{layout};
        return p;
    }
};

// Stands in for the real export and copy and notes what they were given. The callbacks capture
// this, so a Recorder must stay alive and in place until any export still waiting has run or been
// dropped.
struct Recorder {
    std::vector<std::pair<ExportFormat, double>> exports;
    int copies = 0;
    ExportModel::Actions actions() {
        ExportModel::Actions a;
        a.exportGraph = [this](AppState&, ExportFormat f, double dpi) { exports.emplace_back(f, dpi); };
        a.copyGraph = [this](AppState&) { ++copies; };
        return a;
    }
};

}  // namespace

class ExportModelTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("ExportModelTest"); }
    // The largest int as the limit covers any delay, so a block left waiting by an earlier test is
    // used up here and pendingDelays() counts just what the current test queues.
    void init() {
        folder.setUpTest();
        runDelayedBlocks(std::numeric_limits<int>::max());
    }

    // The resolution belongs to the model and not to the format: 1200 set under PNG is still there
    // under SVG, where it is hidden, and shows again under TIFF.
    void formatAndResolution() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        QCOMPARE(model.format(), ExportFormat::pdf);
        QCOMPARE(model.dpi(), 600.0);
        QVERIFY(!model.showsResolution());
        model.setFormat(ExportFormat::png);
        QVERIFY(model.showsResolution());
        model.setDpi(1200);
        model.setFormat(ExportFormat::svg);
        QVERIFY(!model.showsResolution());
        QCOMPARE(model.dpi(), 1200.0);
        model.setFormat(ExportFormat::tiff);
        QVERIFY(model.showsResolution());
        QCOMPARE(model.dpi(), 1200.0);
    }

    // The first column is a keyword that thePage turns into a selection; the second is the name of
    // the page expected from it.
    void thePage_data() {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("page");  // the page's name, or empty for none
        QTest::newRow("the graph") << "graph"
                                   << "Spectrum";
        QTest::newRow("the layout") << "layout"
                                    << "Figure1";
        // A worksheet is no page, so the model falls back on the last graph.
        QTest::newRow("a worksheet after the graph") << "worksheet"
                                                     << "Spectrum";
        // The selected id matches no layout in the project; that too falls back on the last graph,
        // and isLayoutPage() must then be false.
        QTest::newRow("a layout that is gone") << "gone layout"
                                               << "Spectrum";
        QTest::newRow("nothing ever selected") << "none"
                                               << "";
    }
    // Each row starts from the same state, with the graph selected and remembered as the last one,
    // and then changes just the selection its keyword names.
    void thePage() {
        QFETCH(QString, selected);
        QFETCH(QString, page);
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        fx->setLastGraphID(doc.graph.id);  // as the main window's selection upkeep leaves it
        if (selected == "layout") fx->setSelection(sidebar::Layout{doc.layout.id});
        if (selected == "worksheet") fx->setSelection(sidebar::Worksheet{fx.project().worksheets[1].id});
        if (selected == "gone layout") fx->setSelection(sidebar::Layout{Uuid::random()});
        if (selected == "none") {
            // Both must be cleared, or the remembered graph would still serve as the page. The
            // project still holds two graphs, so this also shows that the model does not pick one
            // by itself.
            fx->setSelection(std::nullopt);
            fx->setLastGraphID(std::nullopt);
        }
        Recorder r;
        ExportModel model(*fx, r.actions());
        const auto shown = model.page();
        QCOMPARE(shown.has_value(), !page.isEmpty());
        if (shown) QCOMPARE(QString::fromStdString(shown->name()), page);
        QCOMPARE(model.isLayoutPage(), selected == "layout");
        QCOMPARE(model.widthCM().has_value(), !page.isEmpty());
        // 5 is a valid size, so the refusal can come only from there being no page.
        if (selected == "none") QVERIFY(!model.setWidthCM(5));
    }

    // Three edits at 0, 0.4 and 0.9 s, each in a turn of its own and mixing width with height,
    // must join into one undo step. The pause of 1.5 s before the fourth breaks the run.
    void sizeEditsAreOneUndoStepAndDirty() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        QCOMPARE(model.widthCM(), std::optional<double>(12));
        QVERIFY(model.setWidthCM(14.5));
        endTurn();
        fx.state.advance(0.4);
        QVERIFY(model.setHeightCM(10.25));
        endTurn();
        fx.state.advance(0.5);
        QVERIFY(model.setWidthCM(15));
        endTurn();
        QVERIFY(fx->isDirty());
        // 14.5 was overwritten within the run, so the last width counts.
        QCOMPARE(fx.project().graphs[0].widthCM, 15.0);
        QCOMPARE(fx.project().graphs[0].heightCM, 10.25);
        QCOMPARE(fx.project().graphs[1], doc.other);
        QCOMPARE(fx.steps(), std::size_t{1});
        // A later edit is a step of its own.
        fx.state.advance(1.5);
        QVERIFY(model.setHeightCM(8));
        endTurn();
        QCOMPARE(fx.steps(), std::size_t{2});
        // The first undo takes back just the late height, 8 to 10.25. The second takes back the
        // whole run, both sides at once, to 12 x 9.
        fx->undo();
        QCOMPARE(fx.project().graphs[0].heightCM, 10.25);
        fx->undo();
        QCOMPARE(fx.project().graphs[0].widthCM, 12.0);
        QCOMPARE(fx.project().graphs[0].heightCM, 9.0);
    }

    // The graph is what the state was opened on, yet the selected layout wins. Both edits fall in
    // one turn, so they make one step, and the graph must stay equal to its original in full.
    void aSelectedLayoutIsResizedInsteadOfTheGraph() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        fx->setSelection(sidebar::Layout{doc.layout.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        QCOMPARE(model.widthCM(), std::optional<double>(doc.layout.widthCM));
        QVERIFY(model.setWidthCM(8.5));
        QVERIFY(model.setHeightCM(6));
        QCOMPARE((*fx.project().layouts)[0].widthCM, 8.5);
        QCOMPARE((*fx.project().layouts)[0].heightCM, 6.0);
        QCOMPARE(fx.project().graphs[0], doc.graph);
        QVERIFY(fx->isDirty());
        endTurn();
        QCOMPARE(fx.steps(), std::size_t{1});
    }

    // The rule is about finite numbers and not about sensible ones: zero, negative and enormous
    // sizes are written as given.
    void onlyFiniteSizesAreWritten_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("written");
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("negative") << -3.0 << true;
        QTest::newRow("huge but finite") << 1e300 << true;
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << false;
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void onlyFiniteSizesAreWritten() {
        QFETCH(double, value);
        QFETCH(bool, written);
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        // The result tells whether the value was accepted. A refused one leaves the width at 12
        // and the project clean.
        QCOMPARE(model.setWidthCM(value), written);
        QCOMPARE(fx.project().graphs[0].widthCM, written ? value : 12.0);
        QCOMPARE(fx->isDirty(), written);
    }

    void theSameValueAgainIsNoEdit() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        // True although nothing changes: an equal value is accepted, but it neither marks the
        // project dirty nor adds an undo step.
        QVERIFY(model.setWidthCM(12));
        endTurn();
        QVERIFY(!fx->isDirty());
        QCOMPARE(fx.steps(), std::size_t{0});
    }

    void exportRunsAfterTheSheetHasClosed() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        // On the heap so that the test can destroy the model while the export is still waiting.
        auto model = std::make_unique<ExportModel>(*fx, r.actions());
        model->setFormat(ExportFormat::tiff);
        model->setDpi(300);
        bool closed = false;
        // The callback runs inside exportGraph, before any export. A QVERIFY in a lambda leaves
        // just the lambda, so the closed flag is checked separately to prove that it ran at all.
        model->exportGraph([&] {
            closed = true;
            QVERIFY(r.exports.empty());
        });
        QVERIFY(closed);
        model.reset();  // the sheet is gone; the export does not need it
        QVERIFY(r.exports.empty());
        // Exactly one block waits. With a limit 1 ms short of its delay runDelayedBlocks runs none
        // and returns 0; at the full delay it runs that one and returns 1.
        QCOMPARE(pendingDelays(), std::vector<int>{ExportModel::exportDelayMs});
        QCOMPARE(runDelayedBlocks(ExportModel::exportDelayMs - 1), 0);
        QVERIFY(r.exports.empty());
        QCOMPARE(runDelayedBlocks(ExportModel::exportDelayMs), 1);
        QCOMPARE(r.exports.size(), std::size_t{1});
        QCOMPARE(r.exports[0].first, ExportFormat::tiff);
        QCOMPARE(r.exports[0].second, 300.0);
    }

    // With PDF the resolution is hidden, yet the action still receives the 600 the model holds. No
    // close callback is given here, which exportGraph accepts.
    void aVectorExportStillPassesTheResolution() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        model.exportGraph({});
        runDelayedBlocks(ExportModel::exportDelayMs);
        QCOMPARE(r.exports, (std::vector<std::pair<ExportFormat, double>>{{ExportFormat::pdf, 600.0}}));
    }

    // The recorder lives outside the inner block so that it can still be read once state and model
    // are gone. The test above shows that losing the model alone does not stop the export, so here
    // it is the end of the state that does.
    void theExportIsDroppedWithTheState() {
        PageDocument doc;
        Recorder r;
        {
            EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
            ExportModel model(*fx, r.actions());
            model.exportGraph({});
        }
        runDelayedBlocks(ExportModel::exportDelayMs);
        QVERIFY(r.exports.empty());
    }

    void copyThenClose() {
        PageDocument doc;
        EditingFixture fx(doc.project(), sidebar::Graph{doc.graph.id});
        Recorder r;
        ExportModel model(*fx, r.actions());
        // Starts at -1 so that a callback that never ran differs from one that ran before the
        // copy, which would leave 0.
        int copiesAtClose = -1;
        model.copyGraph([&] { copiesAtClose = r.copies; });
        QCOMPARE(copiesAtClose, 1);
        // Unlike an export, a copy is done at once and queues nothing.
        QVERIFY(pendingDelays().empty());
    }
};

LUMETRAX_TEST_MAIN(ExportModelTest)

}  // namespace export_model_test

#include "ExportModelTest.moc"

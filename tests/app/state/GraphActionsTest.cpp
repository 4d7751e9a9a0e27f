// Graph editing through AppState: templates saved (trimmed names, the library only) and applied
// (with and without axis ranges), the format painter, deleted graphs (grid panels emptied in place,
// free items kept), duplicated graphs, deleted plots and the journal presets; each action's undo
// step, dirty flag and selection.
#include <iterator>

#include <QtTest>

#include "EditingFixture.hpp"
#include "app/state/JournalPreset.hpp"
#include "core/model/Annotation.hpp"
#include "core/model/Inset.hpp"
#include "support/QtTestMain.hpp"

namespace graph_actions_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Two graphs, "Spectrum" (two plots, an annotation, x axis fixed at 5 … 7) and "Graph1".
struct TwoGraphs {
    Graph spectrum = makeGraph("Spectrum");
    Graph other = makeGraph("Graph1");

    // The values are picked to tell results apart. The first plot's 2.5 and 6 lie above the
    // journal presets' caps of 1 and 4.5, the second's 0.5 and 3 below them, and the range 5 … 7
    // differs from the 0 … 100 of styleSource().
    TwoGraphs() {
        spectrum.plots = {makePlot(2.5, 6), makePlot(0.5, 3)};
        Annotation note;
        note.id = Uuid::random();
        note.text = "peak";
        spectrum.annotations = std::vector<Annotation>{note};
        spectrum.xAxis.autoScale = false;
        spectrum.xAxis.min = 5;
        spectrum.xAxis.max = 7;
        other.plots = {makePlot()};
    }
    // Copies both graphs on each call, so the members remain the reference a test compares with,
    // and changes made to them beforehand come along. Tests rely on the order: index 0 is
    // Spectrum, index 1 Graph1.
    Project project() const {
        Project p;
        p.graphs = {spectrum, other};
        return p;
    }
};

// A style source: fixed x range 0 … 100, font "Times" 14 pt, page 20 × 15 cm.
Graph styleSource() {
    // One plot against Spectrum's two, so applying this style also shows what a plot without a
    // counterpart gets.
    Graph source = makeGraph("Style");
    source.xAxis.autoScale = false;
    source.xAxis.min = 0;
    source.xAxis.max = 100;
    source.fontName = "Times";
    source.fontSize = 14;
    source.widthCM = 20;
    source.heightCM = 15;
    source.plots = {makePlot(3, 7)};
    return source;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// exists. A test builds its own EditingFixture, whose constructor sets the baseline for the dirty
// flag and the step count. As Q_OBJECT stands in a .cpp, the moc output has to be included after
// the class.
class GraphActionsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("GraphActionsTest"); }
    // Runs before each test and each data row. The saveTemplate rows that expect an empty library
    // follow rows that store a template, so nothing may carry over.
    void init() { fixture.setUpTest(); }

    void saveTemplate_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("from");       // 0: the active graph, 1: Graph1 by UUID, 2: an unknown UUID
        QTest::addColumn<bool>("active");    // whether Spectrum is selected
        QTest::addColumn<QString>("saved");  // the stored template's name; empty: none

        QTest::newRow("trimmed blanks and tabs") << " \tDark\t " << 1 << false << "Dark";
        // U+00A0 and U+3000 are blanks outside ASCII; a trim that knew just the space and the tab
        // would leave them in the name.
        QTest::newRow("Unicode spaces trimmed") << QString::fromUtf8("\u00A0Dark\u3000") << 1 << false << "Dark";
        // The trim is narrower than QString::trimmed(), which would drop the line break as well.
        QTest::newRow("line break kept") << "Dark\n" << 1 << false << "Dark\n";
        // A name with nothing left after trimming falls back to the name of the graph being saved.
        // The next row selects Spectrum but passes Graph1, so the fallback has to follow the
        // passed graph, not the selection.
        QTest::newRow("blanks only: the active graph's name") << " \t " << 0 << true << "Spectrum";
        QTest::newRow("blanks only: the given graph's name") << "  " << 1 << true << "Graph1";
        QTest::newRow("no active graph") << "Dark" << 0 << false << "";
        // Spectrum is selected here, so this row fails if an unknown UUID falls back to the active
        // graph.
        QTest::newRow("unknown graph") << "Dark" << 2 << true << "";
    }

    void saveTemplate() {
        QFETCH(QString, name);
        QFETCH(int, from);
        QFETCH(bool, active);
        QFETCH(QString, saved);

        TwoGraphs graphs;
        EditingFixture f(graphs.project(),
                         active ? std::optional<SidebarItem>(sidebar::Graph{graphs.spectrum.id}) : std::nullopt);
        // A copy, since project() returns a reference to the live project and comparing that with
        // itself would prove nothing.
        const Project before = f.project();
        const std::optional<Uuid> graphID = from == 0   ? std::nullopt
                                            : from == 1 ? std::optional<Uuid>(graphs.other.id)
                                                        : std::optional<Uuid>(Uuid::random());
        const std::optional<GraphTemplate> made = f->saveTemplate(name, graphID);

        // Saving a template touches the library and leaves the project alone, so there is no undo
        // step and no dirty flag in the failing rows or the successful ones.
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
        // An empty expected name marks the rows where nothing may be saved: no return value, no
        // library entry and no file on disk.
        if (saved.isEmpty()) {
            QVERIFY(!made);
            QVERIFY(f->templates().templates().empty());
            QVERIFY(!fixture.exists(QStringLiteral("GraphTemplates.json")));
            return;
        }
        QVERIFY(made);
        QCOMPARE(QString::fromStdString(made->name), saved);
        QCOMPARE(f->templates().templates().size(), std::size_t{1});
        QVERIFY(f->templates().templates().front() == *made);
        QVERIFY(fixture.exists(QStringLiteral("GraphTemplates.json")));
    }

    // " Dark " is trimmed before the lookup and so meets the stored "Dark". The entry keeps its
    // UUID while its graph is replaced: the plot count goes from Spectrum's 2 to Graph1's 1.
    void saveTemplateUnderAnExistingNameReplacesIt() {
        TwoGraphs graphs;
        EditingFixture f(graphs.project(), sidebar::Graph{graphs.spectrum.id});
        const auto first = f->saveTemplate("Dark", std::nullopt);
        const auto second = f->saveTemplate(" Dark ", graphs.other.id);
        QVERIFY(first && second);
        QCOMPARE(second->id, first->id);
        QCOMPARE(f->templates().templates().size(), std::size_t{1});
        QCOMPARE(f->templates().templates().front().graph.plots.size(), graphs.other.plots.size());
    }

    // min and max are the x range expected afterwards: the template's 0 … 100 when ranges are
    // included, Spectrum's own 5 … 7 when not.
    void applyTemplate_data() {
        QTest::addColumn<bool>("includeAxisRanges");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::newRow("with axis ranges") << true << 0.0 << 100.0;
        QTest::newRow("without axis ranges") << false << 5.0 << 7.0;
    }

    void applyTemplate() {
        QFETCH(bool, includeAxisRanges);
        QFETCH(double, min);
        QFETCH(double, max);

        TwoGraphs graphs;
        // Nothing is selected, so the target can come from the UUID passed to applyTemplate alone.
        EditingFixture f(graphs.project());
        const GraphTemplate style(Uuid::random(), "Style", styleSource(), Date{0});
        f->applyTemplate(style, graphs.spectrum.id, includeAxisRanges);

        const Graph& styled = f.project().graphs[0];
        QCOMPARE(styled.xAxis.min, min);
        QCOMPARE(styled.xAxis.max, max);
        QCOMPARE(styled.fontName, std::string("Times"));
        QCOMPARE(styled.fontSize, 14.0);
        QCOMPARE(styled.widthCM, 20.0);
        // Identity, name and data stay.
        QCOMPARE(styled.id, graphs.spectrum.id);
        QCOMPARE(styled.name, std::string("Spectrum"));
        QCOMPARE(styled.plots[1].id, graphs.spectrum.plots[1].id);
        // The template has a single plot, yet Spectrum's second plot also takes its line width,
        // going from 0.5 to 3.
        QCOMPARE(styled.plots[1].lineWidth, 3.0);
        QVERIFY(f.project().graphs[1] == graphs.other);
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        // One undo has to bring back the whole graph, axis range and plot styles included. The
        // graph is read from the project again instead of through the reference taken before the
        // undo.
        QVERIFY(f.project().graphs[0] == graphs.spectrum);
    }

    void applyTemplateWithoutTarget_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("unknown");
        QTest::newRow("no active graph") << false << false;
        QTest::newRow("unknown graph") << true << true;
    }

    // Without a UUID and without a selection there is no target. With an unknown UUID the selected
    // Spectrum must not step in for it, so it has to stay equal to the original in both rows.
    void applyTemplateWithoutTarget() {
        QFETCH(bool, active);
        QFETCH(bool, unknown);
        TwoGraphs graphs;
        EditingFixture f(graphs.project(),
                         active ? std::optional<SidebarItem>(sidebar::Graph{graphs.spectrum.id}) : std::nullopt);
        const GraphTemplate style(Uuid::random(), "Style", styleSource(), Date{0});
        f->applyTemplate(style, unknown ? std::optional<Uuid>(Uuid::random()) : std::nullopt, true);
        QVERIFY(f.project().graphs[0] == graphs.spectrum);
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
    }

    // With no UUID given, the selection decides: Graph1 at index 1 is styled and Spectrum stays as
    // it was.
    void applyTemplateToTheActiveGraph() {
        TwoGraphs graphs;
        EditingFixture f(graphs.project(), sidebar::Graph{graphs.other.id});
        f->applyTemplate(GraphTemplate(Uuid::random(), "Style", styleSource(), Date{0}), std::nullopt, true);
        QCOMPARE(f.project().graphs[1].fontName, std::string("Times"));
        QVERIFY(f.project().graphs[0] == graphs.spectrum);
    }

    void formatPainterCarriesAxisRanges() {
        TwoGraphs graphs;
        Project project = graphs.project();
        project.graphs.push_back(styleSource());
        // The UUID is read before the project is moved into the fixture; afterwards graphs[2]
        // could no longer be relied on.
        const Uuid sourceID = project.graphs[2].id;
        EditingFixture f(std::move(project), sidebar::Graph{sourceID});

        // Copying fills the clipboard without editing the project, hence no step and a state that
        // is still unchanged.
        f->copyFormat();
        QVERIFY(f->copiedFormat() == f.project().graphs[2]);
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());

        // Each paste gets a turn of the event loop to itself, which gives the two undo steps
        // counted at the end, one per graph.
        for (const Uuid& id : {graphs.spectrum.id, graphs.other.id}) {
            f->setSelection(sidebar::Graph{id});
            f->pasteFormat();
            endTurn();
        }
        // Spectrum had a fixed range of 5 … 7 before, so 0 … 100 shows that the painter carries
        // ranges without being asked, unlike applyTemplate with its flag.
        for (std::size_t i : {0, 1}) {
            QCOMPARE(f.project().graphs[i].xAxis.min, 0.0);
            QCOMPARE(f.project().graphs[i].xAxis.max, 100.0);
            QVERIFY(!f.project().graphs[i].xAxis.autoScale);
            QCOMPARE(f.project().graphs[i].fontName, std::string("Times"));
        }
        QCOMPARE(f.project().graphs[0].name, std::string("Spectrum"));
        // Pasting doesn't use up the copied format; the second graph could not have been styled
        // otherwise.
        QVERIFY(f->copiedFormat().has_value());
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{2});
    }

    void pasteFormatWithoutSomethingToPasteOrATarget_data() {
        QTest::addColumn<bool>("copied");
        QTest::addColumn<int>("selected");  // 0: nothing, 1: a graph, 2: a graph that is gone
        QTest::newRow("empty clipboard") << false << 1;
        QTest::newRow("no active graph") << true << 0;
        QTest::newRow("active graph gone") << true << 2;
    }

    void pasteFormatWithoutSomethingToPasteOrATarget() {
        QFETCH(bool, copied);
        QFETCH(int, selected);
        TwoGraphs graphs;
        std::optional<SidebarItem> selection;
        if (selected == 1) selection = sidebar::Graph{graphs.spectrum.id};
        // A random UUID gives a selection that is set but matches no graph in the project, as
        // opposed to no selection at all.
        if (selected == 2) selection = sidebar::Graph{Uuid::random()};
        EditingFixture f(graphs.project(), selection);
        // Fills the clipboard directly, because copyFormat() would need an active graph and two of
        // the rows have none.
        if (copied) f->setCopiedFormat(styleSource());
        f->pasteFormat();
        QVERIFY(UndoHistory::sameContent(f.project(), graphs.project()));
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->isDirty());
    }

    // Both ways of having no active graph are tried, no selection and a selected UUID that matches
    // nothing. Neither may clear or overwrite an earlier copy.
    void copyFormatWithoutActiveGraphKeepsTheCopy() {
        TwoGraphs graphs;
        EditingFixture f(graphs.project());
        const Graph kept = styleSource();
        f->setCopiedFormat(kept);
        f->copyFormat();
        QVERIFY(f->copiedFormat() == kept);
        f->setSelection(sidebar::Graph{Uuid::random()});
        f->copyFormat();
        QVERIFY(f->copiedFormat() == kept);
    }

    void deleteGraph() {
        TwoGraphs graphs;
        const Uuid gone = graphs.spectrum.id;
        const Uuid kept = graphs.other.id;
        Graph host = makeGraph("Host");
        Inset inset;
        inset.id = Uuid::random();
        // Another graph's inset refers to the graph about to be deleted, to show that deletion
        // doesn't reach into insets.
        inset.graphID = gone;
        host.insets = std::vector<Inset>{inset};
        Project project = graphs.project();
        project.graphs.push_back(host);
        // The deleted graph sits in the first and last panels, so emptying just the first match
        // would fail. The third panel is empty from the start.
        FigureLayout grid = makeGridLayout("Figure1", 2, 2, {gone, kept, std::nullopt, gone});
        FigureLayout free = makeGridLayout("Figure2", 1, 1, {kept});
        free.freeform = true;
        free.items = std::vector<LayoutItem>{makeItem(gone, 1, 1, 5, 4), makeItem(kept, 8, 1, 5, 4)};
        project.layouts = std::vector<FigureLayout>{grid, free};
        EditingFixture f(project, sidebar::Graph{gone});
        // Points the last graph at the one being deleted as well, so that the reset is checked
        // apart from the selection.
        f->setLastGraphID(gone);

        f->deleteGraph(gone);

        QVERIFY(!f->selection());
        QVERIFY(!f->lastGraphID());
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        QCOMPARE(f.project().graphs[0].id, kept);
        // The grid keeps its shape, with empty panels where the graph was.
        const FigureLayout& afterGrid = (*f.project().layouts)[0];
        QCOMPARE(afterGrid.rows, std::int64_t{2});
        QCOMPARE(afterGrid.columns, std::int64_t{2});
        // The extra parentheses are needed: the preprocessor would take the commas inside the
        // braces as separators of macro arguments.
        QVERIFY((afterGrid.panels == std::vector<std::optional<Uuid>>{std::nullopt, kept, std::nullopt, std::nullopt}));
        // Free items, insets of other graphs stay as they were.
        QVERIFY((*f.project().layouts)[1] == free);
        QVERIFY(f.project().graphs[1].insets == host.insets);
        QVERIFY(f->isDirty());
        // Both writes are one step.
        QCOMPARE(f.steps(), std::size_t{1});
        // A single undo must bring back the graph and the grid panels together; undoing just one
        // of them would leave panels that disagree with the graph list.
        f->undo();
        QVERIFY(UndoHistory::sameContent(f.project(), project));
    }

    void deleteUnknownGraphStillMarksDirty_data() {
        QTest::addColumn<int>("layouts");  // 0: none, 1: an empty list, 2: one grid
        QTest::newRow("no layout list") << 0;
        QTest::newRow("empty layout list") << 1;
        QTest::newRow("a layout") << 2;
    }

    // Dirty flag and undo history part ways here: an unknown UUID changes no content and records
    // no step, but the state still counts as unsaved. The selected Graph1 stays selected, since it
    // isn't the graph named.
    void deleteUnknownGraphStillMarksDirty() {
        QFETCH(int, layouts);
        TwoGraphs graphs;
        Project project = graphs.project();
        if (layouts == 1) project.layouts = std::vector<FigureLayout>{};
        if (layouts == 2)
            project.layouts = std::vector<FigureLayout>{makeGridLayout("Figure1", 1, 2, {graphs.spectrum.id, {}})};
        EditingFixture f(project, sidebar::Graph{graphs.other.id});
        f->deleteGraph(Uuid::random());
        QVERIFY(UndoHistory::sameContent(f.project(), project));
        // Checks that a missing layout list stays missing and an empty one stays present, so the
        // action may not turn one into the other.
        QCOMPARE(f.project().layouts.has_value(), layouts != 0);
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(f->isDirty());
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Graph{graphs.other.id}));
    }

    void duplicateGraph() {
        TwoGraphs graphs;
        // Graph1 is selected while Spectrum is duplicated, so the selection has to move to the
        // copy and can't be right by chance.
        EditingFixture f(graphs.project(), sidebar::Graph{graphs.other.id});
        f->duplicateGraph(graphs.spectrum.id);

        QCOMPARE(f.project().graphs.size(), std::size_t{3});
        // Refers into the live graph list, so it must not be used after the undo below, which
        // takes the copy out.
        const Graph& copy = f.project().graphs[2];
        // The name isn't built from "Spectrum": with Graph1 already there, the copy becomes
        // Graph2.
        QCOMPARE(copy.name, std::string("Graph2"));
        QVERIFY(copy.id != graphs.spectrum.id);
        QVERIFY(f->selection() == std::optional<SidebarItem>(sidebar::Graph{copy.id}));
        QCOMPARE(copy.plots.size(), std::size_t{2});
        for (std::size_t i = 0; i < 2; ++i) {
            QVERIFY(copy.plots[i].id != graphs.spectrum.plots[i].id);
            // Putting the source's UUID into a copy of the plot lets one comparison cover all the
            // other fields.
            PlotSpec same = copy.plots[i];
            same.id = graphs.spectrum.plots[i].id;
            QVERIFY(same == graphs.spectrum.plots[i]);
        }
        // Rules out one new UUID being given to both plots.
        QVERIFY(copy.plots[0].id != copy.plots[1].id);
        // Everything but identity, name and plot identities is as in the source.
        Graph same = copy;
        same.id = graphs.spectrum.id;
        same.name = graphs.spectrum.name;
        same.plots = graphs.spectrum.plots;
        QVERIFY(same == graphs.spectrum);
        QVERIFY(copy.annotations == graphs.spectrum.annotations);
        QVERIFY(f->isDirty());
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
    }

    // Unlike deleting an unknown graph, duplicating one leaves the dirty flag alone.
    void duplicateUnknownGraphDoesNothing() {
        TwoGraphs graphs;
        EditingFixture f(graphs.project());
        f->duplicateGraph(Uuid::random());
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        QVERIFY(!f->selection());
        QVERIFY(!f->isDirty());
        QCOMPARE(f.steps(), std::size_t{0});
    }

    void deletePlot_data() {
        QTest::addColumn<int>("graph");  // 0: Spectrum, 1: an unknown graph
        QTest::addColumn<int>("plot");   // index of the plot removed; -1: an unknown plot
        QTest::addColumn<int>("left");   // plots left in Spectrum
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("pageTarget");

        QTest::newRow("first plot") << 0 << 0 << 1 << true << 1 << true;
        QTest::newRow("second plot") << 0 << 1 << 1 << true << 1 << true;
        // A known graph is enough to set the dirty flag and reset the target to the page, even
        // though no plot is removed and no step recorded.
        QTest::newRow("unknown plot") << 0 << -1 << 2 << true << 0 << true;
        // With an unknown graph nothing happens at all, and the target stays on the plot.
        QTest::newRow("unknown graph") << 1 << 0 << 2 << false << 0 << false;
    }

    void deletePlot() {
        QFETCH(int, graph);
        QFETCH(int, plot);
        QFETCH(int, left);
        QFETCH(bool, dirty);
        QFETCH(int, steps);
        QFETCH(bool, pageTarget);

        TwoGraphs graphs;
        // The spectrum gets a third plot so that the order of those left shows.
        graphs.spectrum.plots.push_back(makePlot());
        // The rows count from Spectrum's usual two plots; the third one added above raises each
        // expected count by one, so "first plot" expects 2 left.
        ++left;
        EditingFixture f(graphs.project(), sidebar::Graph{graphs.spectrum.id});
        const Uuid plotID = plot < 0 ? Uuid::random() : graphs.spectrum.plots[static_cast<std::size_t>(plot)].id;
        // Starts from a plot target so that a reset to the page can be seen.
        f->setGraphTarget(target::Plot{plotID});
        // In the unknown-graph row the plot UUID is a real one from Spectrum, so the plot must not
        // be searched for in other graphs.
        f->deletePlot(graph == 0 ? graphs.spectrum.id : Uuid::random(), plotID);

        const auto& plots = f.project().graphs[0].plots;
        QCOMPARE(plots.size(), static_cast<std::size_t>(left));
        // Erasing from the original list gives both the plots and their order; removing index 1 of
        // 0, 1, 2 must leave 0, 2.
        std::vector<PlotSpec> expected = graphs.spectrum.plots;
        if (graph == 0 && plot >= 0) expected.erase(expected.begin() + plot);
        QVERIFY(plots == expected);
        QCOMPARE(f->isDirty(), dirty);
        QCOMPARE(f.steps(), static_cast<std::size_t>(steps));
        QCOMPARE(f->graphTarget() == GraphTarget(target::Page{}), pageTarget);
    }

    void journalPresetTable() {
        struct Row {
            const char* id;
            const char* publisher;
            const char* column;
            double width;
            double height;
        };
        // The order is part of the check, as other tests take the first preset for acs1 and the
        // last for els2.
        const Row rows[] = {
            {"acs1", "ACS", "single column", 8.25, 6.2},     {"acs2", "ACS", "double column", 17.78, 10},
            {"rsc1", "RSC", "single column", 8.3, 6.2},      {"rsc2", "RSC", "double column", 17.1, 10},
            {"els1", "Elsevier", "single column", 9, 6.75},  {"els15", "Elsevier", "1.5 column", 14, 9},
            {"els2", "Elsevier", "double column", 19, 10.5},
        };
        const auto& all = JournalPreset::all();
        // A failed QCOMPARE returns from the test, so a longer preset list never reaches the loop
        // and can't read past the end of rows.
        QCOMPARE(all.size(), std::size(rows));
        int oneAndAHalf = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            QCOMPARE(all[i].id, std::string(rows[i].id));
            QCOMPARE(all[i].publisher, std::string(rows[i].publisher));
            QCOMPARE(all[i].columnKey, std::string(rows[i].column));
            QCOMPARE(all[i].widthCM, rows[i].width);
            QCOMPARE(all[i].heightCM, rows[i].height);
            if (all[i].columnKey == "1.5 column") {
                ++oneAndAHalf;
                QCOMPARE(all[i].id, std::string("els15"));
            }
        }
        QCOMPARE(oneAndAHalf, 1);
    }

    // A preset sets page size and font but only caps the plot styles: 2.5 and 6 come down to 1 and
    // 4.5, while 0.5 and 3 are not raised. The third plot sits on both caps and must come through
    // unchanged.
    void journalPresetApplied() {
        TwoGraphs graphs;
        graphs.spectrum.plots.push_back(makePlot(1, 4.5));  // exactly at the caps
        // applied() returns a changed graph and leaves its argument alone, so graphs.spectrum can
        // serve as the reference below.
        const Graph result = JournalPreset::all().front().applied(graphs.spectrum);
        QCOMPARE(result.widthCM, 8.25);
        QCOMPARE(result.heightCM, 6.2);
        QCOMPARE(result.fontName, std::string("Arial"));
        QCOMPARE(result.fontSize, 8.0);
        QCOMPARE(result.plots[0].lineWidth, 1.0);
        QCOMPARE(result.plots[0].symbolSize, 4.5);
        QCOMPARE(result.plots[1].lineWidth, 0.5);
        QCOMPARE(result.plots[1].symbolSize, 3.0);
        QCOMPARE(result.plots[2].lineWidth, 1.0);
        QCOMPARE(result.plots[2].symbolSize, 4.5);
        // Nothing else changes.
        Graph rest = result;
        // Puts the original values back into a copy of the result; if the graphs are then equal,
        // no other field was changed.
        rest.widthCM = graphs.spectrum.widthCM;
        rest.heightCM = graphs.spectrum.heightCM;
        rest.fontName = graphs.spectrum.fontName;
        rest.fontSize = graphs.spectrum.fontSize;
        rest.plots = graphs.spectrum.plots;
        QVERIFY(rest == graphs.spectrum);
        // The plots were replaced as a whole above, so each is compared here with just its two
        // capped fields restored.
        for (std::size_t i = 0; i < 3; ++i) {
            PlotSpec plot = result.plots[i];
            plot.lineWidth = graphs.spectrum.plots[i].lineWidth;
            plot.symbolSize = graphs.spectrum.plots[i].symbolSize;
            QVERIFY(plot == graphs.spectrum.plots[i]);
        }
    }

    void applyJournalPreset_data() {
        QTest::addColumn<bool>("active");
        QTest::newRow("active graph") << true;
        QTest::newRow("no active graph") << false;
    }

    void applyJournalPreset() {
        QFETCH(bool, active);
        TwoGraphs graphs;
        EditingFixture f(graphs.project(),
                         active ? std::optional<SidebarItem>(sidebar::Graph{graphs.other.id}) : std::nullopt);
        const JournalPreset& els2 = JournalPreset::all().back();
        f->applyJournalPreset(els2);
        QVERIFY(f.project().graphs[0] == graphs.spectrum);
        // The expected graph comes from applied() itself, whose numbers journalPresetApplied()
        // checks; this test covers the choice of graph, the dirty flag and the undo step.
        QVERIFY(f.project().graphs[1] == (active ? els2.applied(graphs.other) : graphs.other));
        QCOMPARE(f->isDirty(), active);
        // The unsigned literals matter: braces reject the narrowing from a signed int that isn't a
        // constant to std::size_t.
        QCOMPARE(f.steps(), std::size_t{active ? 1u : 0u});
    }
};

LUMETRAX_TEST_MAIN(GraphActionsTest)

}  // namespace graph_actions_test

#include "GraphActionsTest.moc"

// The plot set-up sheet's logic without widgets: the start values (worksheet, checks from the
// navigator and the grid), the change-of-worksheet rule, the kind's row, the form height, the
// template entries, and "Plot": column order, the target graph, which template styles which graph,
// and a refused plot that restyles nothing.
#include <QtTest>

#include "SheetFixture.hpp"
#include "app/dialogs/analysis/PlotSetupModel.hpp"
#include "support/QtTestMain.hpp"

namespace plot_setup_model_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace plot_setup_model_test
// Exercises PlotSetupModel on small projects without opening the sheet. A test builds a project,
// wraps it in an EditingFixture with an optional navigator selection, makes a model from a
// PlotRequest and normally calls setup(), which picks the worksheet and the checked columns.
// Setters then change the kind, worksheet, checks or template, and plot() turns the result into
// plots in the project. Outcomes are read from the project, lastGraphID(), the message and the
// step count. Columns are named by letters that PlotDocument maps to ids. The macro lets data rows
// carry std::string and must stand at global scope.
Q_DECLARE_METATYPE(std::string)
namespace plot_setup_model_test {

namespace {

// A document, the editing state over it, and a factory for models that are already set up. The
// member order matters: fx is initialised from doc.project(), so doc has to be declared first.
struct ModelFixture {
    PlotDocument doc;
    EditingFixture fx;
    ModelFixture(std::optional<SidebarItem> selection = std::nullopt, Project extra = {})
        : fx(withExtra(doc.project(), std::move(extra)), std::move(selection)) {}
    // Only the graphs of the extra project are taken over; its other contents are dropped.
    static Project withExtra(Project p, Project extra) {
        for (Graph& g : extra.graphs) p.graphs.push_back(std::move(g));
        return p;
    }
    AppState& state() { return *fx; }
    // Each call makes a new model under a fresh request id and returns it after setup(), so
    // repeated calls see the state as it is at that moment.
    PlotSetupModel model(PlotKind kind = PlotKind::line, bool doubleY = false) {
        PlotSetupModel m(*fx, PlotRequest{Uuid::random(), kind, doubleY});
        m.setup();
        return m;
    }
};

}  // namespace

class PlotSetupModelTest : public QObject {
    Q_OBJECT

    UserFolderFixture folder;

private slots:
    void initTestCase() { folder.setUpProgram("PlotSetupModelTest"); }
    void init() { folder.setUpTest(); }

    // A selected worksheet is used only if it has data. With an empty worksheet, a graph, a folder
    // or nothing selected, the choice falls to "Data", the first candidate.
    void setupTakesTheRequestAndTheWorksheet_data() {
        QTest::addColumn<QString>("selected");  // what the navigator selects
        QTest::addColumn<QString>("expected");  // the worksheet chosen
        QTest::newRow("nothing") << ""
                                 << "Data";
        QTest::newRow("a worksheet with data") << "Second"
                                               << "Second";
        QTest::newRow("the empty worksheet") << "Blank"
                                             << "Data";
        QTest::newRow("a graph") << "graph"
                                 << "Data";
        QTest::newRow("a folder") << "folder"
                                  << "Data";
    }
    void setupTakesTheRequestAndTheWorksheet() {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        PlotDocument doc;
        Project p = doc.project();
        p.graphs.push_back(makeGraph("G"));
        p.folders = std::vector<ProjectFolder>{makeFolder("F")};
        // Stays empty for the "nothing" row, whose text matches none of the comparisons below.
        std::optional<SidebarItem> selection;
        if (selected == "Second") selection = sidebar::Worksheet{doc.second.id};
        if (selected == "Blank") selection = sidebar::Worksheet{doc.blank.id};
        if (selected == "graph") selection = sidebar::Graph{p.graphs[0].id};
        if (selected == "folder") selection = sidebar::Folder{(*p.folders)[0].id};
        EditingFixture fx(p, selection);
        PlotSetupModel model(*fx, PlotRequest{Uuid::random(), PlotKind::scatter, true});
        // Constructing the model chooses nothing yet; the worksheet comes from setup().
        QVERIFY(!model.worksheetID());
        model.setup();
        QCOMPARE(model.kind(), PlotKind::scatter);
        QVERIFY(model.doubleY());
        QVERIFY(model.selectedWorksheet());
        QCOMPARE(QString::fromStdString(model.selectedWorksheet()->name), expected);
        // The empty worksheet is no candidate: the picker lists the other two in project order.
        const auto candidates = model.candidates();
        QCOMPARE(candidates.size(), std::size_t{2});
        QCOMPARE(candidates[0].name, QStringLiteral("Data"));
        QCOMPARE(candidates[1].name, QStringLiteral("Second"));
    }

    void noWorksheetWithDataChoosesNothing() {
        Project p;
        p.worksheets = {Worksheet::empty("Blank")};
        EditingFixture fx(p);
        PlotSetupModel model(*fx, PlotRequest{});
        model.setup();
        QVERIFY(!model.worksheetID());
        QVERIFY(model.chosen().empty());
        QVERIFY(model.listedColumns().empty());
        QVERIFY(!model.canPlot());
        bool closed = false;
        // Without a worksheet plot() returns false, leaves the close callback uncalled and records
        // no step, so the sheet would stay open.
        QVERIFY(!model.plot([&] { closed = true; }));
        QVERIFY(!closed);
        QCOMPARE(fx.steps(), std::size_t{0});
    }

    void setupChecks_data() {
        // In the data worksheet A is the X column, C holds errors, E is a Y column without values,
        // and B, D and F are Y columns with data. Q belongs to the second worksheet.
        QTest::addColumn<std::string>("gridSelection");  // column letters selected in the grid
        QTest::addColumn<std::string>("checked");
        QTest::newRow("none: every Y column with data") << std::string() << std::string("BDF");
        QTest::newRow("Y columns: exactly those") << std::string("D") << std::string("D");
        // Once A and C are dropped nothing is left, which counts the same as no selection at all,
        // so all of B, D and F are checked.
        QTest::newRow("X and error columns are ignored") << std::string("AC") << std::string("BDF");
        // A and C drop out and D remains, so the selection still counts and is not widened to BDF.
        QTest::newRow("mixed") << std::string("ADC") << std::string("D");
        // An empty Y column is not listed: selected, it counts as an X column does.
        QTest::newRow("an empty Y column is left out") << std::string("EB") << std::string("B");
        QTest::newRow("D, E, F with E empty") << std::string("DEF") << std::string("DF");
        QTest::newRow("an empty Y column alone") << std::string("E") << std::string("BDF");
        QTest::newRow("another worksheet's column") << std::string("Q") << std::string("BDF");
    }
    void setupChecks() {
        QFETCH(std::string, gridSelection);
        QFETCH(std::string, checked);
        PlotDocument doc;
        EditingFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        // Has to come before setup(), which reads the grid's selection to decide the first checks.
        fx->setSelectedColumnIDs(doc.list(gridSelection));
        PlotSetupModel model(*fx, PlotRequest{});
        model.setup();
        QCOMPARE(model.chosen(), doc.ids(checked));
    }

    void listedColumnsAndTheirLines() {
        ModelFixture m;
        const auto rows = m.model().listedColumns();
        QCOMPARE(rows.size(), std::size_t{3});
        QCOMPARE(rows[0].id, m.doc.id('B'));
        // The title is the short name with its role, two blanks, then the long name.
        QCOMPARE(rows[0].title, QStringLiteral("B(Y)  Abs 1"));
        QCOMPARE(rows[0].xLine, QStringLiteral("X = A  Wavenumber"));
        QCOMPARE(rows[1].title, QStringLiteral("D(Y)  Abs 2"));
        // No long name: the short name again.
        QCOMPARE(rows[2].title, QStringLiteral("F(Y)  F"));

        Project p;
        // The only column is a Y column, so there is no X column to name and the line falls back
        // to the row number.
        p.worksheets = {sheetOf("Rows", {numberColumn("A", "", "", ColumnRole::y)})};
        EditingFixture fx(p);
        PlotSetupModel model(*fx, PlotRequest{});
        model.setup();
        QCOMPARE(model.listedColumns().at(0).xLine, QStringLiteral("X = row number"));
        // The model was set up before the language changed, so the line has to be translated when
        // the list is requested, not stored by setup().
        fx->setLanguage(AppLanguage::zh);
        QCOMPARE(model.listedColumns().at(0).xLine, L10n::text(QStringLiteral("X = row number"), Lang::chinese));
        QVERIFY(model.listedColumns().at(0).xLine != QStringLiteral("X = row number"));
    }

    void changingTheWorksheetReplacesTheChecks() {
        PlotDocument doc;
        EditingFixture fx(doc.project(), sidebar::Worksheet{doc.data.id});
        fx->setSelectedColumnIDs({doc.id('D')});
        PlotSetupModel model(*fx, PlotRequest{});
        model.setup();
        QCOMPARE(model.chosen(), doc.ids("D"));  // the grid's choice survives the set-up
        // Moving to another worksheet drops the old checks and checks each Y column with data
        // there, Q and R.
        model.setWorksheetID(doc.second.id);
        QCOMPARE(model.chosen(), doc.ids("QR"));
        model.setChecked(doc.id('Q'), false);
        // Neither the unchecked Q nor the grid's D plays a part on the way back: the change rule
        // checks B, D and F anew.
        model.setWorksheetID(doc.data.id);
        QCOMPARE(model.chosen(), doc.ids("BDF"));  // not the grid's choice again
        // Choosing the same worksheet again is no change.
        model.setChecked(doc.id('B'), false);
        model.setWorksheetID(doc.data.id);
        QCOMPARE(model.chosen(), doc.ids("DF"));
    }

    // Going from no worksheet to one is not a change of worksheet, so checks made beforehand
    // survive. Under the change rule, D alone would become B, D and F.
    void theFirstAssignmentKeepsTheChecks() {
        PlotDocument doc;
        EditingFixture fx(doc.project());
        // setup() is left out on purpose, because it would already choose a worksheet and the
        // assignment below would no longer start from none.
        PlotSetupModel model(*fx, PlotRequest{});
        model.setChecked(doc.id('D'), true);
        model.setWorksheetID(doc.data.id);  // from none
        QCOMPARE(model.chosen(), doc.ids("D"));
    }

    void theKindDecidesToggleOrHint_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("hintStart");
        const std::vector<std::tuple<PlotKind, bool, const char*>> table{
            {PlotKind::line, true, ""},
            {PlotKind::scatter, true, ""},
            {PlotKind::lineSymbol, true, ""},
            {PlotKind::column, true, ""},
            {PlotKind::stackedColumn, false, "Stacked columns:"},
            {PlotKind::area, true, ""},
            {PlotKind::stick, true, ""},
            {PlotKind::step, true, ""},
            {PlotKind::heatmap, false, "Heatmap:"},
            {PlotKind::box, false, "Box plot:"},
            {PlotKind::pie, false, "Pie chart:"},
            {PlotKind::polar, false, "Polar plot:"},
            {PlotKind::ternary, false, "Ternary plot:"},
            {PlotKind::surface3D, false, "3D surface / waterfall:"},
            {PlotKind::scatter3D, false, "3D scatter:"},
            {PlotKind::waterfall3D, false, "3D surface / waterfall:"},
            {PlotKind::bubble, false, "Bubble chart:"},
            {PlotKind::violin, false, "Violin plot:"},
            {PlotKind::radar, false, "Radar chart:"},
            {PlotKind::bar3D, false, "3D bars:"},
        };
        // A kind added to the enum makes this fail until it gets a row here. Only the number is
        // compared, so a kind listed twice in place of another would go unnoticed.
        QCOMPARE(table.size(), EnumStrings<PlotKind>::names.size());
        // The kind travels as an int, which QtTest can store without a metatype declaration for
        // the enum.
        for (const auto& [kind, toggle, hint] : table)
            QTest::newRow(enumString(kind).data()) << static_cast<int>(kind) << toggle << QString::fromUtf8(hint);
    }
    void theKindDecidesToggleOrHint() {
        QFETCH(int, kind);
        QFETCH(bool, toggle);
        QFETCH(QString, hintStart);
        ModelFixture m;
        PlotSetupModel model = m.model(PlotKind::line, true);
        model.setKind(static_cast<PlotKind>(kind));
        QCOMPARE(PlotSetupModel::offersDoubleY(model.kind()), toggle);
        // The toggle and the hint exclude each other: a kind that offers the second Y axis has an
        // empty hint, and a kind that does not must explain its columns.
        QCOMPARE(model.hint().isEmpty(), toggle);
        if (!toggle) QVERIFY(model.hint().startsWith(hintStart));
        // Every hint has a row in the tables.
        if (!toggle) {
            m.state().setLanguage(AppLanguage::ja);
            // The key is the untranslated text, so a hint equal to it in Japanese would mean that
            // its translation is missing.
            QVERIFY(model.hint() != PlotSetupModel::hintKey(model.kind()));
        }
        // The second-Y flag is kept whatever the kind shows.
        QVERIFY(model.doubleY());
        model.setKind(PlotKind::line);
        QVERIFY(model.doubleY());
    }

    // The parts add up: 165 for the plain form, 35 more with an active graph and 36 more with
    // templates, so both give 165 + 35 + 36 = 236.
    void formHeight_data() {
        QTest::addColumn<bool>("activeGraph");
        QTest::addColumn<bool>("templates");
        QTest::addColumn<int>("height");
        QTest::newRow("plain") << false << false << 165;
        QTest::newRow("active graph") << true << false << 200;
        QTest::newRow("templates") << false << true << 201;
        QTest::newRow("both") << true << true << 236;
    }
    void formHeight() {
        QFETCH(bool, activeGraph);
        QFETCH(bool, templates);
        QFETCH(int, height);
        PlotDocument doc;
        Project p = doc.project();
        p.graphs.push_back(makeGraph("G"));
        // Both branches are wrapped in the same optional type because the conditional operator
        // needs a common type for a graph and a worksheet item.
        EditingFixture fx(p, activeGraph ? std::optional<SidebarItem>(sidebar::Graph{p.graphs[0].id})
                                         : std::optional<SidebarItem>(sidebar::Worksheet{doc.data.id}));
        if (templates) fx->templates().add("Style", styleSource(20));
        PlotSetupModel model(*fx, PlotRequest{});
        model.setup();
        QCOMPARE(model.offersAddToCurrent(), activeGraph);
        QCOMPARE(model.formHeight(), height);
        QCOMPARE(model.showsTemplatePicker(), templates);
        // Adding to the current graph hides the picker but keeps the height.
        model.setAddToCurrent(true);
        QVERIFY(!model.showsTemplatePicker());
        QCOMPARE(model.formHeight(), height);
    }

    void templateEntries() {
        ModelFixture m;
        // With no templates stored the list still has one entry, the one that stands for no
        // explicit choice.
        QCOMPARE(m.model().templateEntries().size(), std::size_t{1});
        QCOMPARE(m.model().templateEntries()[0].label, QStringLiteral("None"));
        const GraphTemplate first = m.state().templates().add("Thin", styleSource(7));
        const GraphTemplate second = m.state().templates().add("Bold", styleSource(20));
        auto entries = m.model().templateEntries();
        QCOMPARE(entries.size(), std::size_t{3});
        // The first entry carries no id; the templates follow in the order they were added, so
        // index 1 is "Thin" and index 2 is "Bold".
        QVERIFY(!entries[0].id);
        QCOMPARE(entries[0].label, QStringLiteral("None"));
        QCOMPARE(entries[1].id, std::optional<Uuid>(first.id));
        QCOMPARE(entries[2].label, QStringLiteral("Bold"));
        m.state().templates().setDefaultTemplateID(second.id);
        entries = m.model().templateEntries();
        // Setting a default changes the label of the first entry, not its id: it still means
        // "nothing picked", and the label tells which template that leads to.
        QVERIFY(!entries[0].id);
        QCOMPARE(entries[0].label, QStringLiteral("Default (Bold)"));
        m.state().setLanguage(AppLanguage::zh);
        // Only the word is translated; the template's own name stays as the user wrote it.
        QCOMPARE(m.model().templateEntries()[0].label,
                 L10n::text(QStringLiteral("Default"), Lang::chinese) + QStringLiteral(" (Bold)"));
    }

    void plotsInColumnOrder() {
        ModelFixture m(sidebar::Worksheet{PlotDocument().data.id});
        PlotSetupModel model = m.model(PlotKind::scatter);
        // Clears the checks made by setup(), so that the order of the three calls below is the
        // only checking order.
        for (char c : std::string("BDF")) model.setChecked(m.doc.id(c), false);
        model.setChecked(m.doc.id('F'), true);
        model.setChecked(m.doc.id('B'), true);
        model.setChecked(m.doc.id('D'), true);
        // A start value the project cannot have at that point, so the check for 0 also proves that
        // the callback ran.
        std::size_t graphsAtClose = 99;
        QVERIFY(model.plot([&] { graphsAtClose = m.state().project().graphs.size(); }));
        QCOMPARE(graphsAtClose, std::size_t{0});  // the sheet closes before anything is made
        QCOMPARE(m.state().project().graphs.size(), std::size_t{1});
        const Graph& graph = m.state().project().graphs[0];
        // The columns were checked as F, B, D but are plotted as B, D, F, so the worksheet's order
        // decides.
        QCOMPARE(plottedColumns(graph), m.doc.list("BDF"));
        QCOMPARE(graph.plots[0].kind, PlotKind::scatter);
        // Three plots in one new graph count as a single step.
        QCOMPARE(m.fx.steps(), std::size_t{1});
    }

    void doubleYGoesOnUnchanged() {
        ModelFixture m;
        PlotSetupModel model = m.model(PlotKind::line, true);
        // A box plot does not offer the second Y axis, yet passing through it must not clear the
        // flag that the line plot uses again.
        model.setKind(PlotKind::box);
        model.setKind(PlotKind::line);
        // An empty callback is accepted; closing is then simply skipped.
        QVERIFY(model.plot({}));
        const Graph& graph = m.state().project().graphs.at(0);
        QCOMPARE(graph.plots.size(), std::size_t{3});
        QVERIFY(!graph.plots[0].onRightAxis);
        // With the flag on, the second column, D, goes to the right axis while B stays on the
        // left.
        QVERIFY(graph.plots[1].onRightAxis);
    }

    // Each source of style has its own font size, so the size names the source: 7 is "Thin", 20 is
    // "Bold", and 11 is the graph that was there before.
    void whichTemplateStylesTheGraph_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("starDefault");
        QTest::addColumn<bool>("pickOther");
        QTest::addColumn<bool>("addToCurrent");
        QTest::addColumn<double>("fontSize");  // of the graph that received the plots
        // A marker, not a size: the test replaces a negative value with the size it measures on a
        // graph made without a template.
        const double plain = -1;               // what plot making alone gives
        const int line = static_cast<int>(PlotKind::line);
        const int surface = static_cast<int>(PlotKind::surface3D);
        QTest::newRow("new 2D graph, first entry: the default") << line << true << false << false << 20.0;
        QTest::newRow("new 2D graph, no default") << line << false << false << false << plain;
        QTest::newRow("new 2D graph, picked") << line << true << true << false << 7.0;
        // The default template is left out for a 3D graph unless the user picks a template, so
        // "Bold" must not show although it is the default.
        QTest::newRow("new 3D graph, first entry: none") << surface << true << false << false << -1.0;
        QTest::newRow("new 3D graph, picked") << surface << true << true << false << 7.0;
        // A picked template has no effect when the plots go into an existing graph, which keeps
        // its 11.
        QTest::newRow("added to the current graph") << line << true << true << true << 11.0;
    }
    void whichTemplateStylesTheGraph() {
        QFETCH(int, kind);
        QFETCH(bool, starDefault);
        QFETCH(bool, pickOther);
        QFETCH(bool, addToCurrent);
        QFETCH(double, fontSize);
        PlotDocument doc;
        Project p = doc.project();
        Graph current = defaultNewGraph("Current");
        current.fontSize = 11;
        p.graphs.push_back(current);
        EditingFixture fx(p, sidebar::Graph{current.id});
        const GraphTemplate thin = fx->templates().add("Thin", styleSource(7));
        const GraphTemplate bold = fx->templates().add("Bold", styleSource(20));
        if (starDefault) fx->templates().setDefaultTemplateID(bold.id);

        // The kind's own font size for a new graph, untouched by a template.
        if (fontSize < 0) {
            // The reference is made by calling makePlotsCore directly in a second project, past
            // the model and its templates. That project has no earlier graph, so the new one is at
            // index 0.
            Project q = doc.project();
            EditingFixture plain(q);
            plain->makePlotsCore(doc.data.id, doc.list("BD"), static_cast<PlotKind>(kind), false, std::nullopt);
            fontSize = plain->project().graphs.at(0).fontSize;
        }

        PlotSetupModel model(*fx, PlotRequest{Uuid::random(), static_cast<PlotKind>(kind), false});
        model.setup();
        // The selection is a graph, so the worksheet is named explicitly. If setup() has already
        // chosen it, this is no change and the checks stay.
        model.setWorksheetID(doc.data.id);
        if (pickOther) model.setTemplateID(thin.id);
        model.setAddToCurrent(addToCurrent);
        QVERIFY(model.plot({}));
        const Project& after = fx->project();
        // Adding keeps the single existing graph; otherwise a new one is appended behind it, at
        // index 1.
        QCOMPARE(after.graphs.size(), std::size_t{addToCurrent ? 1u : 2u});
        const Graph& received = addToCurrent ? after.graphs[0] : after.graphs[1];
        QCOMPARE(fx->lastGraphID(), std::optional<Uuid>(received.id));
        QVERIFY(!received.plots.empty());
        QCOMPARE(received.fontSize, fontSize);
        // Styling a new graph must leave the older one alone.
        if (!addToCurrent) QCOMPARE(after.graphs[0].fontSize, 11.0);
    }

    void aRefusedPlotRestylesNothing() {
        // Two Y columns without an X column: a ternary plot is refused with its message, while
        // lastGraphID still names the graph made before.
        Project p;
        // Both columns have the Y role, so there is something to check and canPlot() is true, but
        // the ternary kind still lacks its X column.
        p.worksheets = {
            sheetOf("NoX", {numberColumn("A", "a", "", ColumnRole::y), numberColumn("B", "b", "", ColumnRole::y)})};
        Graph older = defaultNewGraph("Older");
        older.fontSize = 11;
        p.graphs.push_back(older);
        EditingFixture fx(p, sidebar::Worksheet{p.worksheets[0].id});
        // Sets the trap: code that styled whatever lastGraphID names after plotting would turn
        // this graph's font size from 11 into 20.
        fx->setLastGraphID(older.id);
        fx->setSelection(sidebar::Worksheet{p.worksheets[0].id});
        const GraphTemplate bold = fx->templates().add("Bold", styleSource(20));
        fx->templates().setDefaultTemplateID(bold.id);
        // The step count is taken after this, so that the preparation above is not mistaken for a
        // step made by plotting.
        endTurn();
        const std::size_t steps = fx.steps();

        // The first round relies on the default template, the second picks the same template
        // explicitly; neither path may restyle the older graph.
        for (const bool picked : {false, true}) {
            PlotSetupModel model(*fx, PlotRequest{Uuid::random(), PlotKind::ternary, false});
            model.setup();
            if (picked) model.setTemplateID(bold.id);
            QVERIFY(model.canPlot());
            // True does not mean that a graph was made: a refusal by the kind also returns true
            // and shows itself only through the message.
            QVERIFY(model.plot({}));
            QCOMPARE(fx->message(), std::optional<QString>(QStringLiteral(
                                        "A ternary plot needs an X column and two Y columns (three components).")));
            // Cleared so that the second round cannot pass on the message left by the first.
            fx->setMessage(std::nullopt);
            QCOMPARE(fx->project().graphs.size(), std::size_t{1});
            // Compares the whole graph, so any change to it is caught, not only one of the font
            // size.
            QCOMPARE(fx->project().graphs[0], older);
            QCOMPARE(fx->lastGraphID(), std::optional<Uuid>(older.id));
            QCOMPARE(fx.steps(), steps);
        }
    }

    void addingGoesIntoTheActiveGraph() {
        PlotDocument doc;
        Project p = doc.project();
        Graph current = defaultNewGraph("Current");
        p.graphs.push_back(current);
        EditingFixture fx(p, sidebar::Graph{current.id});
        PlotSetupModel model(*fx, PlotRequest{Uuid::random(), PlotKind::line, false});
        model.setup();
        // setup() does not turn this on by itself in these tests; the target has to be chosen
        // before plot() is called.
        model.setAddToCurrent(true);
        QVERIFY(model.plot({}));
        QCOMPARE(fx->project().graphs.size(), std::size_t{1});
        // The active graph was empty, so it now holds exactly the three columns setup() checked,
        // in worksheet order, and no second graph appears.
        QCOMPARE(plottedColumns(fx->project().graphs[0]), doc.list("BDF"));
    }
};

LUMETRAX_TEST_MAIN(PlotSetupModelTest)

}  // namespace plot_setup_model_test

#include "PlotSetupModelTest.moc"

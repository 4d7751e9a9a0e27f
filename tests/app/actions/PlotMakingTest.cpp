// Plot making through AppState: each of the twenty kinds into a new and into an existing graph
// (plots, colours, symbols, titles, legend, 3D view, size, one undo step, selection, lastGraphID,
// dirty flag), the traps of colour positions, double Y and bubbles, the silent stops, every rule
// message assigned at once with nothing else changed, and the plot request.
#include <map>

#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace plot_making_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "Data": A x Wavenumber (cm-1), B Abs 1 (a.u.), C its Y error, D Abs 2 (a.u.), E Abs 3 (a.u.),
// F Size, G the X error of A.
struct DataSheet {
    // Each letter is the column's place in this list, 'A' at index 0 to 'G' at index 6, and the
    // helpers below rely on that. Inserting or moving a column shifts every letter used in the
    // tables further down.
    Worksheet sheet = sheetOf(
        "Data",
        {numberColumn("A", "Wavenumber", "cm-1", ColumnRole::x), numberColumn("B", "Abs 1", "a.u.", ColumnRole::y),
         numberColumn("C", "", "", ColumnRole::yError, 5, 0.1), numberColumn("D", "Abs 2", "a.u.", ColumnRole::y),
         numberColumn("E", "Abs 3", "a.u.", ColumnRole::y), numberColumn("F", "Size", "", ColumnRole::y),
         numberColumn("G", "", "", ColumnRole::xError, 5, 0.2)});
    // The index is not range checked, so the letter must lie between 'A' and 'G'.
    Uuid id(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    // Order and repeats are kept, because the position of an id decides colours, axis sides and
    // bubble pairs. "BFDF" gives four ids with F twice, and each '?' gets a fresh random id that
    // matches no column.
    std::vector<Uuid> ids(const std::string& letters) const {
        std::vector<Uuid> out;
        for (char c : letters) out.push_back(c == '?' ? Uuid::random() : id(c));  // '?': a column it lacks
        return out;
    }
};

// An existing graph of two plots with its own titles, legend and size, and no 3D view.
Graph existingGraph(const DataSheet& data) {
    // The titles, size and legend are set to values a new graph would not get, so overwriting any
    // of them shows up in a comparison. Both plots draw column E in black.
    Graph graph = defaultNewGraph("Existing");
    graph.xAxis.title = "Keep X";
    graph.yAxis.title = "Keep Y";
    graph.y2Axis.title = "Keep Y2";
    graph.legend = LegendSpec(true, LegendPosition::topLeft, true, std::nullopt, std::nullopt);
    graph.widthCM = 15;
    graph.heightCM = 11;
    for (int i = 0; i < 2; ++i)
        graph.plots.push_back(defaultPlot(data.sheet.id, std::nullopt, data.id('E'), PlotKind::line, RGBAColor::black));
    return graph;
}

// The markers are negative so that they cannot be taken for a palette or cycle position, which
// starts at 0. black and circle share the value -1 without clashing, since one is read only from
// the colour field and the other only from the symbol field.
constexpr int black = -1;
constexpr int boxBlue = -2;
constexpr int circle = -1;

// One expected plot. Positions are relative, so the same entry serves an empty graph and one that
// already holds plots; the test adds the number of earlier plots.
struct PlotExpect {
    char y;
    int colour;  // palette position counted from the plots the graph held before, or black / boxBlue
    int symbol;  // symbol cycle position counted likewise, or the fixed circle
};

// What one kind should produce from the columns in chosen. The plots apply to both targets, while
// the titles, legend and height are checked only when a new graph is made, as an existing graph
// keeps its own.
struct KindExpect {
    std::string chosen;  // column letters in the order given
    std::vector<PlotExpect> plots;
    // For a new graph:
    std::string xTitle;
    // Not a result of the X title alone: the ordinary kinds and the heat map reverse the
    // wavenumber axis, while bubble and the 3D kinds show the same title unreversed.
    bool xReversed;
    std::string yTitle;
    std::optional<std::string> zTitle;  // none: no 3D view
    bool legend;
    double heightCM;
};

// Gives the expectations for all kinds, and its keys also supply the rows of everyKind. The table
// is a function-local static, so it is filled once and the returned reference stays valid between
// calls.
const std::map<PlotKind, KindExpect>& kindTable() {
    const std::string wavenumber = "Wavenumber (cm-1)";
    // Ordinary kinds make one plot per chosen column, and colour and symbol advance together.
    const std::vector<PlotExpect> twoOrdinary{{'B', 0, 0}, {'D', 1, 1}};
    // The Y title is what "Abs 1 (a.u.)" and "Abs 2 (a.u.)" have in common once the running number
    // is dropped: "Abs (a.u.)".
    const KindExpect ordinary{"BD", twoOrdinary, wavenumber, true, "Abs (a.u.)", std::nullopt, true, 9};
    // Both chosen columns go into a single plot that carries the first one, B, as its Y column.
    // The colour is fixed and does not move along the palette.
    const KindExpect box{"BD", {{'B', boxBlue, circle}}, "", false, "Abs (a.u.)", std::nullopt, false, 9};
    // Again one plot for all chosen columns. The value title goes to the Z axis, so the Y title
    // stays empty, and the new graph is 10 cm high instead of 9.
    const KindExpect surface{"BD", {{'B', 0, circle}}, wavenumber, false, "", "Intensity (a.u.)", false, 10};
    static const std::map<PlotKind, KindExpect> table{
        {PlotKind::line, ordinary},
        {PlotKind::scatter, ordinary},
        {PlotKind::lineSymbol, ordinary},
        {PlotKind::column, ordinary},
        {PlotKind::stackedColumn, ordinary},
        {PlotKind::area, ordinary},
        {PlotKind::stick, ordinary},
        {PlotKind::step, ordinary},
        {PlotKind::polar, ordinary},
        {PlotKind::radar, ordinary},
        {PlotKind::heatmap, {"BDE", {{'B', black, circle}}, wavenumber, true, "", std::nullopt, false, 9}},
        {PlotKind::box, box},
        {PlotKind::violin, box},
        {PlotKind::pie, {"B", {{'B', 0, circle}}, "", false, "", std::nullopt, true, 9}},
        {PlotKind::ternary, {"BD", {{'B', 0, circle}}, "", false, "", std::nullopt, false, 9}},
        // Five ids: two pairs, the fifth ignored; the first series takes palette colour 1.
        {PlotKind::bubble,
         {"BFDFE", {{'B', 1, circle}, {'D', 2, circle}}, wavenumber, false, "Abs 1 (a.u.)", std::nullopt, true, 9}},
        {PlotKind::surface3D, surface},
        {PlotKind::waterfall3D, surface},
        {PlotKind::bar3D, surface},
        {PlotKind::scatter3D, {"BD", {{'B', 0, circle}}, wavenumber, false, "Abs 1 (a.u.)", "Abs 2 (a.u.)", false, 10}},
    };
    return table;
}

// n is the number of plots the graph held before. With n = 2, position 1 gives palette(3). The
// markers must be handled first, because adding n to -1 would give a plausible but wrong palette
// position.
RGBAColor expectedColour(int colour, std::int64_t n) {
    if (colour == black) return RGBAColor::black;
    if (colour == boxBlue) return RGBAColor(0.2, 0.35, 0.7, 1);
    return RGBAColor::palette(n + colour);
}

// Ordinary means one plot per column with error columns attached. The default branch takes in each
// kind that is neither listed nor 3D, so a kind newly added to the enum counts as ordinary until
// it is listed here.
bool isOrdinary(PlotKind kind) {
    switch (kind) {
        case PlotKind::heatmap:
        case PlotKind::box:
        case PlotKind::violin:
        case PlotKind::pie:
        case PlotKind::ternary:
        case PlotKind::bubble:
            return false;
        default:
            return !is3D(kind);
    }
}

// What each kind adds beyond the common fields.
void verifyKindFields(PlotKind kind, const PlotSpec& plot, std::size_t index, const DataSheet& data) {
    // A failing QCOMPARE or QVERIFY returns from this helper only. The caller goes on with its
    // next check, although the test is already marked as failed.
    const bool ordinary = isOrdinary(kind);
    // Column C holds the errors of B, which is plot 0. D, drawn by plot 1, has no error column, so
    // only the first plot expects one.
    QCOMPARE(plot.errorColumnID, ordinary && index == 0 ? std::optional<Uuid>(data.id('C')) : std::nullopt);
    // The X error belongs to the shared X column A, so unlike the Y error it is expected on both
    // plots.
    QCOMPARE(plot.xErrorColumnID, ordinary ? std::optional<Uuid>(data.id('G')) : std::nullopt);
    QCOMPARE(plot.boxColumns.has_value(), kind == PlotKind::box || kind == PlotKind::violin);
    // The single box or violin plot must list both columns in the chosen order, including B, which
    // is its Y column as well.
    if (plot.boxColumns) QCOMPARE(*plot.boxColumns, data.ids("BD"));
    if (kind == PlotKind::ternary) {
        // The three components are spread over three fields: A as X, B as Y and D here.
        QCOMPARE(plot.ternaryColumnID, std::optional<Uuid>(data.id('D')));
        QCOMPARE(plot.showPoints, std::optional<bool>(true));
    } else {
        QVERIFY(!plot.ternaryColumnID && !plot.showPoints);
    }
    if (kind == PlotKind::heatmap) {
        // The list holds all chosen columns, the first included, although B is also the plot's Y
        // column.
        QCOMPARE(plot.heatmapColumns, std::optional<std::vector<Uuid>>(data.ids("BDE")));
        QCOMPARE(plot.colorMap, std::optional<ColorMap>(ColorMap::viridis));
        QCOMPARE(plot.colorBarTitle, std::optional<std::string>("Intensity (a.u.)"));
    } else if (kind == PlotKind::surface3D || kind == PlotKind::waterfall3D || kind == PlotKind::bar3D) {
        QCOMPARE(plot.heatmapColumns, std::optional<std::vector<Uuid>>(data.ids("BD")));
        QCOMPARE(plot.colorMap, std::optional<ColorMap>(ColorMap::viridis));
        QCOMPARE(plot.colorByZ, std::optional<bool>(true));
        // The field must be set for all three kinds, but it is true for the surface only; for
        // waterfall and bars an explicit false is expected, not an empty value.
        QCOMPARE(plot.meshLines, std::optional<bool>(kind == PlotKind::surface3D));
        QVERIFY(!plot.colorBarTitle);
    } else if (kind == PlotKind::scatter3D) {
        // Of the two chosen columns, B becomes Y and D becomes Z, so no column list is needed.
        QCOMPARE(plot.zColumnID, std::optional<Uuid>(data.id('D')));
        QCOMPARE(plot.symbolSize, 5.0);
        QCOMPARE(plot.colorByZ, std::optional<bool>(true));
        QCOMPARE(plot.colorMap, std::optional<ColorMap>(ColorMap::viridis));
        QVERIFY(!plot.heatmapColumns && !plot.meshLines);
    } else {
        QVERIFY(!plot.heatmapColumns && !plot.colorMap && !plot.colorByZ && !plot.meshLines && !plot.zColumnID);
    }
    if (kind == PlotKind::bubble) {
        // The ids "BFDFE" pair B with F and D with F, so both series have the same size column.
        QCOMPARE(plot.sizeColumnID, std::optional<Uuid>(data.id('F')));
        QCOMPARE(plot.symbolSize, 8.0);
    } else {
        QVERIFY(!plot.sizeColumnID);
        QCOMPARE(plot.symbolSize, 5.0);
    }
}

// The message a rule refusal shows, in the state's language.
QString localized(const AppState& state, const char* key) {
    // The English text itself is the lookup key, which is why the constants below can serve both
    // as keys and as the expected English messages.
    return L10n::text(QString::fromUtf8(key), state.language().resolved());
}

constexpr const char* ternaryMessage = "A ternary plot needs an X column and two Y columns (three components).";
constexpr const char* bubbleMessage = "A bubble chart needs pairs of checked columns: Y, then bubble size.";
constexpr const char* scatter3DMessage = "A 3D scatter plot needs an X column and two checked columns (Y and Z).";

}  // namespace


// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Most tests build a small project, wrap it in an EditingFixture, make one call on
// AppState and compare the resulting project and state.
class PlotMakingTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

    // Nothing changed at all: document, selection, last graph, dirty flag, undo, requests.
    static void verifyUnchanged(EditingFixture& f, const Project& before, const std::optional<SidebarItem>& selection,
                                const std::optional<Uuid>& lastGraph) {
        // As in verifyKindFields, a failed check leaves only this helper, not the test that called
        // it.
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QVERIFY(f->selection() == selection);
        QCOMPARE(f->lastGraphID(), lastGraph);
        QVERIFY(!f->isDirty());
        // Undo steps are counted after the turn has ended, as in the tests that expect one step.
        // Counted earlier, a change still waiting to be recorded could pass as no change.
        endTurn();
        QCOMPARE(f.steps(), std::size_t{0});
        QVERIFY(!f->plotRequest());
        // Shows that no delayed work, such as a postponed message, is left waiting.
        QVERIFY(pendingDelays().empty());
    }

private slots:
    // Runs once before all tests, whereas init below runs again before each test and each data
    // row.
    void initTestCase() { fixture.setUpProgram("PlotMakingTest"); }
    void init() { fixture.setUpTest(); }

    void everyKind_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<bool>("intoExisting");
        // Two rows per kind make 40 rows. newRow copies the tag, so passing a pointer into a
        // temporary string is fine.
        for (const auto& [kind, expect] : kindTable()) {
            const std::string name(enumString(kind));
            QTest::newRow((name + " into a new graph").c_str()) << kind << false;
            QTest::newRow((name + " into an existing graph").c_str()) << kind << true;
        }
    }

    void everyKind() {
        QFETCH(PlotKind, kind);
        QFETCH(bool, intoExisting);
        // Guards the table itself: a map silently drops a repeated key, so a kind entered twice in
        // place of another would otherwise go unnoticed.
        QCOMPARE(kindTable().size(), std::size_t{20});
        const KindExpect& expect = kindTable().at(kind);

        // One DataSheet must serve the whole test, since the expectations look up columns by the
        // ids held in it.
        DataSheet data;
        const Graph existing = existingGraph(data);
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        // The worksheet is selected at the start, so the graph selection checked below must come
        // from the call.
        EditingFixture f(project, sidebar::Worksheet{data.sheet.id});
        const Project before = f.project();

        // The fourth argument is doubleY and the last one the target graph, where an empty value
        // asks for a new graph.
        f->makePlotsCore(data.sheet.id, data.ids(expect.chosen), kind, false,
                         intoExisting ? std::optional<Uuid>(existing.id) : std::nullopt);

        QVERIFY(!f->message());
        // The existing graph is in the project in both cases. A new graph must therefore be added
        // behind it, and plotting into the existing one must not add any.
        QCOMPARE(f.project().graphs.size(), std::size_t{intoExisting ? 1u : 2u});
        // This refers into the live project, so all checks on it are done before the undo at the
        // end replaces that content.
        const Graph& graph = f.project().graphs.back();
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Graph{graph.id}));
        QCOMPARE(f->lastGraphID(), std::optional<Uuid>(graph.id));
        QVERIFY(f->isDirty());
        QVERIFY(!f->plotRequest());

        // The existing graph starts with two plots. The offset is used for the plot index as well
        // as for the colour and symbol positions.
        const std::int64_t n = intoExisting ? 2 : 0;
        QCOMPARE(graph.plots.size(), static_cast<std::size_t>(n) + expect.plots.size());
        if (intoExisting) {
            // New plots are appended, so the earlier ones keep their places and their contents.
            QVERIFY(graph.plots[0] == existing.plots[0]);
            QVERIFY(graph.plots[1] == existing.plots[1]);
        }
        for (std::size_t i = 0; i < expect.plots.size(); ++i) {
            const PlotSpec& plot = graph.plots[static_cast<std::size_t>(n) + i];
            const PlotExpect& e = expect.plots[i];
            QCOMPARE(plot.worksheetID, data.sheet.id);
            QCOMPARE(plot.yColumnID, data.id(e.y));
            // The X column is recorded for all kinds, even for box and pie, whose expected X title
            // is empty.
            QCOMPARE(plot.xColumnID, std::optional<Uuid>(data.id('A')));
            QCOMPARE(plot.kind, kind);
            QVERIFY2(plot.color == expectedColour(e.colour, n), "colour");
            // Into the existing graph, the second ordinary plot expects symbolCycle(2 + 1), while
            // kinds marked circle ignore the offset.
            QCOMPARE(plot.symbol, e.symbol == circle ? SymbolShape::circle : symbolCycle(n + e.symbol));
            QCOMPARE(plot.lineWidth, 1.0);
            QCOMPARE(plot.lineStyle, LineStyle::solid);
            QVERIFY(plot.symbolFilled);
            QVERIFY(!plot.onRightAxis);
            QCOMPARE(plot.legendName, std::string());
            QCOMPARE(plot.offsetY, 0.0);
            verifyKindFields(kind, plot, i, data);
        }
        QVERIFY(!graph.useY2);

        if (intoExisting) {
            QCOMPARE(graph.name, existing.name);
            QCOMPARE(graph.xAxis, existing.xAxis);
            QCOMPARE(graph.yAxis, existing.yAxis);
            QCOMPARE(graph.y2Axis, existing.y2Axis);
            QCOMPARE(graph.legend, existing.legend);
            QCOMPARE(graph.widthCM, 15.0);
            QCOMPARE(graph.heightCM, 11.0);
            // A 3D plot gives the graph the default view, whose Z title stays empty.
            QCOMPARE(graph.view3D, is3D(kind) ? std::optional<View3D>(defaultView3D()) : std::nullopt);
        } else {
            // The number is not the graph count: the project now holds two graphs, but "Existing"
            // does not use up a number.
            QCOMPARE(graph.name, std::string("Graph1"));
            QCOMPARE(graph.xAxis.title, expect.xTitle);
            QCOMPARE(graph.xAxis.reversed, expect.xReversed);
            QCOMPARE(graph.yAxis.title, expect.yTitle);
            QCOMPARE(graph.y2Axis.title, std::string());
            QCOMPARE(graph.legend.visible, expect.legend);
            QCOMPARE(graph.widthCM, 12.0);
            QCOMPARE(graph.heightCM, expect.heightCM);
            if (expect.zTitle) {
                // Comparing whole views shows that only the Z title departs from the default.
                View3D view = defaultView3D();
                view.zAxis.title = *expect.zTitle;
                QCOMPARE(graph.view3D, std::optional<View3D>(view));
            } else {
                QVERIFY(!graph.view3D);
            }
            QCOMPARE(graph.title, std::string());
            QVERIFY(!graph.showTitle);
            QCOMPARE(graph.fontName, std::string("Helvetica"));
        }

        // One undo step takes it all back.
        endTurn();
        // Plots, titles and the 3D view must land in the same step, otherwise one undo would leave
        // part of the change behind.
        QCOMPARE(f.steps(), std::size_t{1});
        f->undo();
        QVERIFY(UndoHistory::sameContent(f.project(), before));
    }

    // Colours and symbols count from the plots already there plus the position among the chosen
    // ids, missing ids included.
    void coloursCountMissingIDs() {
        DataSheet data;
        const Graph existing = existingGraph(data);
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        EditingFixture f(project);
        // The positions are B 0, '?' 1, D 2 and E 3. With two plots already there, B takes 2, D
        // takes 4 and E takes 5; position 3 belongs to the missing id and stays unused.
        f->makePlotsCore(data.sheet.id, data.ids("B?DE"), PlotKind::lineSymbol, false, existing.id);
        const auto& plots = f.project().graphs.front().plots;
        // Two earlier plots and three new ones; the missing id adds no plot.
        QCOMPARE(plots.size(), std::size_t{5});
        const std::vector<std::pair<char, std::int64_t>> made{{'B', 2}, {'D', 4}, {'E', 5}};
        for (std::size_t i = 0; i < made.size(); ++i) {
            QCOMPARE(plots[2 + i].yColumnID, data.id(made[i].first));
            QVERIFY(plots[2 + i].color == RGBAColor::palette(made[i].second));
            QCOMPARE(plots[2 + i].symbol, symbolCycle(made[i].second));
        }
    }

    // Palette and symbol cycle wrap at their own lengths (10 and 7).
    void coloursAndSymbolsWrap() {
        DataSheet data;
        Graph existing = existingGraph(data);
        // Brings the graph to nine plots, so B gets position 9, the last palette colour, and D
        // gets position 10, the first one past the end.
        for (int i = 0; i < 7; ++i) existing.plots.push_back(existing.plots.front());
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        EditingFixture f(project);
        f->makePlotsCore(data.sheet.id, data.ids("BD"), PlotKind::line, false, existing.id);
        const auto& plots = f.project().graphs.front().plots;
        QCOMPARE(plots.size(), std::size_t{11});
        QVERIFY(plots[9].color == RGBAColor::palette(9));
        QVERIFY(plots[10].color == RGBAColor::black);           // palette 10 is palette 0
        QCOMPARE(plots[9].symbol, SymbolShape::triangleUp);     // 9 mod 7 = 2
        QCOMPARE(plots[10].symbol, SymbolShape::triangleDown);  // 10 mod 7 = 3
    }

    void doubleY_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("onRight");  // letters of the plots on the right axis
        QTest::addColumn<QString>("yTitle");
        QTest::addColumn<QString>("y2Title");

        // The left title comes from B alone and the right one from D, the first plot on that side.
        // With E there too, it is still the full "Abs 2 (a.u.)" and not a shortened "Abs (a.u.)".
        QTest::newRow("second and later on the right") << "BDE"
                                                       << "DE"
                                                       << "Abs 1 (a.u.)"
                                                       << "Abs 2 (a.u.)";
        // The position decides: the missing first id keeps the left axis for itself.
        QTest::newRow("missing first id") << "?BD"
                                          << "BD"
                                          << ""
                                          << "Abs 1 (a.u.)";
        // A single column has position 0 and stays on the left, so the right title is empty.
        QTest::newRow("one plot only") << "B"
                                       << ""
                                       << "Abs 1 (a.u.)"
                                       << "";
        // The graph is still made, with no plots and both titles empty.
        QTest::newRow("nothing held") << "??"
                                      << ""
                                      << ""
                                      << "";
    }

    void doubleY() {
        QFETCH(QString, chosen);
        QFETCH(QString, onRight);
        QFETCH(QString, yTitle);
        QFETCH(QString, y2Title);
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        EditingFixture f(project);
        f->makePlotsCore(data.sheet.id, data.ids(chosen.toStdString()), PlotKind::line, true, std::nullopt);
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        const Graph& graph = f.project().graphs.front();
        QVERIFY(graph.useY2);  // even with one plot, or none
        // Turns the column ids of the right-hand plots back into letters, in plot order, so a
        // failure shows readable text instead of ids.
        QString right;
        for (const PlotSpec& plot : graph.plots)
            if (plot.onRightAxis)
                for (char c = 'A'; c <= 'G'; ++c)
                    if (data.id(c) == plot.yColumnID) right += QLatin1Char(c);
        QCOMPARE(right, onRight);
        QCOMPARE(QString::fromStdString(graph.yAxis.title), yTitle);
        QCOMPARE(QString::fromStdString(graph.y2Axis.title), y2Title);
    }

    void doubleYIntoAnExistingGraphTurnsOnItsRightAxis() {
        DataSheet data;
        const Graph existing = existingGraph(data);
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        EditingFixture f(project);
        f->makePlotsCore(data.sheet.id, data.ids("BD"), PlotKind::line, true, existing.id);
        const Graph& graph = f.project().graphs.front();
        QVERIFY(graph.useY2);
        // The side follows the position among the chosen ids, not among all plots. B is plot 2 of
        // the graph but first in this call, so it stays on the left.
        QVERIFY(!graph.plots[2].onRightAxis);
        QVERIFY(graph.plots[3].onRightAxis);
        // Switching on the right axis must not replace a title the graph already has.
        QCOMPARE(graph.y2Axis.title, std::string("Keep Y2"));
    }

    // Kinds with rules of their own ignore doubleY.
    void doubleYIgnoredByBubbleAnd3D() {
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        EditingFixture f(project);
        // Two bubble series are made, so the second one would move to the right axis if the flag
        // were honoured.
        f->makePlotsCore(data.sheet.id, data.ids("BFDF"), PlotKind::bubble, true, std::nullopt);
        f->makePlotsCore(data.sheet.id, data.ids("BD"), PlotKind::surface3D, true, std::nullopt);
        for (const Graph& graph : f.project().graphs) {
            QVERIFY(!graph.useY2);
            for (const PlotSpec& plot : graph.plots) QVERIFY(!plot.onRightAxis);
        }
    }

    // An existing graph keeps its 3D view, Z title included, and its size.
    void existing3DViewIsKept() {
        DataSheet data;
        Graph existing = existingGraph(data);
        View3D view = defaultView3D();
        view.azimuth = 10;
        // This title is lost if the view is replaced by the default one, or if the title a new
        // graph would get, "Intensity (a.u.)", is written into it.
        view.zAxis.title = "Counts";
        existing.view3D = view;
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        EditingFixture f(project);
        f->makePlotsCore(data.sheet.id, data.ids("BD"), PlotKind::bar3D, false, existing.id);
        QCOMPARE(f.project().graphs.front().view3D, std::optional<View3D>(view));
        // A new 3D graph would be 10 cm high; this one keeps its 11.
        QCOMPARE(f.project().graphs.front().heightCM, 11.0);
    }

    // A Z title for data without units is plain "Intensity"; a heat map's colour-bar title likewise.
    void intensityTitlesWithoutUnits() {
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        EditingFixture f(project);
        // Column F has an empty unit, so no unit follows the title. One column is enough for both
        // kinds.
        f->makePlotsCore(data.sheet.id, data.ids("F"), PlotKind::waterfall3D, false, std::nullopt);
        f->makePlotsCore(data.sheet.id, data.ids("F"), PlotKind::heatmap, false, std::nullopt);
        QCOMPARE(f.project().graphs[0].view3D->zAxis.title, std::string("Intensity"));
        QCOMPARE(f.project().graphs[1].plots.front().colorBarTitle, std::optional<std::string>("Intensity"));
        // The second new graph takes the next number.
        QCOMPARE(f.project().graphs[1].name, std::string("Graph2"));
    }

    // Without an X column: no X title, row numbers as X, and the axis keeps its direction.
    void withoutXColumn() {
        // Neither column has the X role. With empty units, "Abs 1" and "Abs 2" shorten to plain
        // "Abs".
        Worksheet sheet = sheetOf(
            "NoX", {numberColumn("A", "Abs 1", "", ColumnRole::y), numberColumn("B", "Abs 2", "", ColumnRole::y)});
        Project project;
        project.worksheets = {sheet};
        EditingFixture f(project);
        f->makePlotsCore(sheet.id, {sheet.columns[0].id, sheet.columns[1].id}, PlotKind::scatter, false, std::nullopt);
        const Graph& graph = f.project().graphs.front();
        QVERIFY(!graph.plots[0].xColumnID && !graph.plots[1].xColumnID);
        QCOMPARE(graph.xAxis.title, std::string());
        QVERIFY(!graph.xAxis.reversed);
        QCOMPARE(graph.yAxis.title, std::string("Abs"));
    }

    // With no chosen column in the worksheet, an ordinary kind still adds an empty graph.
    void newGraphEvenWhenNoColumnExists() {
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        EditingFixture f(project);
        // Ids that match nothing differ from an empty id list: an empty list stops silently, as
        // the silentStops rows show, while this call still makes a graph, selects it and marks the
        // project dirty.
        f->makePlotsCore(data.sheet.id, data.ids("??"), PlotKind::column, false, std::nullopt);
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        const Graph& graph = f.project().graphs.front();
        QVERIFY(graph.plots.empty());
        QCOMPARE(graph.yAxis.title, std::string());
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Graph{graph.id}));
        QCOMPARE(f->lastGraphID(), std::optional<Uuid>(graph.id));
        QVERIFY(f->isDirty());
    }

    // A graph id that is no longer in the project gets a new graph instead.
    void goneTargetGraphGivesANewGraph() {
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        EditingFixture f(project);
        // The random target id matches no graph, and the result is the same as when no target is
        // given.
        f->makePlotsCore(data.sheet.id, data.ids("B"), PlotKind::line, false, Uuid::random());
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        QCOMPARE(f.project().graphs.front().name, std::string("Graph1"));
        // With a single column there is nothing to shorten, so the title keeps its number.
        QCOMPARE(f.project().graphs.front().yAxis.title, std::string("Abs 1 (a.u.)"));
    }

    // A new graph lands in the active folder through the change handling.
    void newGraphGoesToTheActiveFolder() {
        DataSheet data;
        const ProjectFolder folder = makeFolder("Spectra");
        Project project;
        project.worksheets = {data.sheet};
        project.folders = std::vector<ProjectFolder>{folder};
        EditingFixture f(project);
        f->setActiveFolderID(folder.id);
        f->makePlotsCore(data.sheet.id, data.ids("B"), PlotKind::line, false, std::nullopt);
        // Checked before the turn ends, so the folder must already be set when the call returns.
        QCOMPARE(f.project().graphs.front().folderID, std::optional<Uuid>(folder.id));
        endTurn();
        // Placing the graph in the folder is part of the same undo step as making it.
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void silentStops_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("sheetExists");

        // The test replaces the worksheet id with a random one when sheetExists is false.
        QTest::newRow("worksheet gone") << PlotKind::line << "B" << false;
        QTest::newRow("no columns") << PlotKind::line << "" << true;
        // These kinds are built on their first chosen column. If it is missing they stop and do
        // not move on to the next one, even where a valid column such as B follows.
        QTest::newRow("box: first missing") << PlotKind::box << "?B" << true;
        QTest::newRow("violin: first missing") << PlotKind::violin << "?B" << true;
        QTest::newRow("pie: first missing") << PlotKind::pie << "?" << true;
        QTest::newRow("ternary: first missing") << PlotKind::ternary << "?BD" << true;
        QTest::newRow("heat map: first missing") << PlotKind::heatmap << "?BD" << true;
        QTest::newRow("surface: first missing") << PlotKind::surface3D << "?B" << true;
        QTest::newRow("3D scatter: first missing") << PlotKind::scatter3D << "?BD" << true;
        QTest::newRow("3D bars: first missing") << PlotKind::bar3D << "?" << true;
    }

    void silentStops() {
        QFETCH(PlotKind, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, sheetExists);
        DataSheet data;
        Project project;
        project.worksheets = {data.sheet};
        // A last graph id that is already set shows up if the call clears it or replaces it.
        const Uuid earlier = Uuid::random();
        EditingFixture f(project, sidebar::Worksheet{data.sheet.id});
        f->setLastGraphID(earlier);
        const Project before = f.project();
        f->makePlotsCore(sheetExists ? data.sheet.id : Uuid::random(), data.ids(chosen.toStdString()), kind, false,
                         std::nullopt);
        QVERIFY(!f->message());
        verifyUnchanged(f, before, sidebar::Worksheet{data.sheet.id}, earlier);
    }

    void ruleMessages_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("withX");  // whether the worksheet has an X column
        QTest::addColumn<QString>("message");
        // The language travels as a plain int, which Qt can store in a test row without further
        // registration; the test casts it back to the enum.
        QTest::addColumn<int>("language");

        const auto en = static_cast<int>(AppLanguage::en);
        QTest::newRow("ternary: one column") << PlotKind::ternary << "B" << true << ternaryMessage << en;
        // Two columns are chosen, so the missing X column is the only reason left for the refusal.
        QTest::newRow("ternary: no X column") << PlotKind::ternary << "BD" << false << ternaryMessage << en;
        QTest::newRow("bubble: one column") << PlotKind::bubble << "B" << true << bubbleMessage << en;
        // Bubble differs from the kinds in silentStops: dropping the pair with the missing Y
        // leaves no series, and that brings up the message, not a silent stop.
        QTest::newRow("bubble: first missing") << PlotKind::bubble << "?F" << true << bubbleMessage << en;
        QTest::newRow("3D scatter: one column") << PlotKind::scatter3D << "B" << true << scatter3DMessage << en;
        QTest::newRow("3D scatter: no X column") << PlotKind::scatter3D << "BD" << false << scatter3DMessage << en;
        // The first column exists, so the call does not stop silently, but without Z the rule is
        // broken.
        QTest::newRow("3D scatter: second missing") << PlotKind::scatter3D << "B?" << true << scatter3DMessage << en;
        QTest::newRow("ternary in Chinese")
            << PlotKind::ternary << "B" << true << ternaryMessage << static_cast<int>(AppLanguage::zh);
        QTest::newRow("bubble in Japanese")
            << PlotKind::bubble << "B" << true << bubbleMessage << static_cast<int>(AppLanguage::ja);
        QTest::newRow("3D scatter in Chinese")
            << PlotKind::scatter3D << "B" << true << scatter3DMessage << static_cast<int>(AppLanguage::zh);
    }

    void ruleMessages() {
        QFETCH(PlotKind, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, withX);
        QFETCH(QString, message);
        QFETCH(int, language);
        DataSheet data;
        // Must come before the sheet is copied into the project. Only the role changes; the column
        // keeps its id, so the letters still work.
        if (!withX) data.sheet.columns[0].role = ColumnRole::y;
        const Graph existing = existingGraph(data);
        Project project;
        project.worksheets = {data.sheet};
        project.graphs = {existing};
        const Uuid earlier = existing.id;
        EditingFixture f(project, sidebar::Worksheet{data.sheet.id});
        f->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        f->setLastGraphID(earlier);
        const Project before = f.project();

        // Into a new graph and into the existing one alike.
        for (const std::optional<Uuid>& into : {std::optional<Uuid>(), std::optional<Uuid>(existing.id)}) {
            // Without this reset, the message from the first round would satisfy the check in the
            // second.
            f->setMessage(std::nullopt);
            f->makePlotsCore(data.sheet.id, data.ids(chosen.toStdString()), kind, false, into);
            // At once, not through the delayed message.
            const QString expected = localized(*f, message.toUtf8().constData());
            QCOMPARE(f->message(), std::optional<QString>(expected));
            // Makes sure a translation exists. If the lookup returned the English key, the
            // comparison above would still pass.
            if (language != static_cast<int>(AppLanguage::en)) QVERIFY(expected != message);
            // Covers both targets: no graph was added, and the existing one kept its contents.
            verifyUnchanged(f, before, sidebar::Worksheet{data.sheet.id}, earlier);
        }
    }

    void requestPlot_data() {
        QTest::addColumn<int>("document");  // 0: data, 1: only empty worksheets, 2: no worksheet, 3: texts only
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<bool>("doubleY");
        QTest::addColumn<bool>("raised");

        QTest::newRow("data: line") << 0 << PlotKind::line << false << true;
        QTest::newRow("data: double Y") << 0 << PlotKind::line << true << true;
        QTest::newRow("data: 3D bars") << 0 << PlotKind::bar3D << false << true;
        // Expects a request from a worksheet that holds a single text cell and no numbers.
        QTest::newRow("text cells count as data") << 3 << PlotKind::pie << false << true;
        QTest::newRow("only empty worksheets") << 1 << PlotKind::scatter << false << false;
        QTest::newRow("no worksheet") << 2 << PlotKind::line << true << false;
    }

    void requestPlot() {
        QFETCH(int, document);
        QFETCH(PlotKind, kind);
        QFETCH(bool, doubleY);
        QFETCH(bool, raised);
        Project project;
        // The empty worksheet comes first, so looking at the first one alone would not find the
        // data.
        if (document == 0) project.worksheets = {Worksheet::empty("Book1"), DataSheet().sheet};
        if (document == 1) project.worksheets = {Worksheet::empty("Book1"), Worksheet::empty("Book2")};
        if (document == 3) {
            Worksheet sheet = Worksheet::empty("Labels");
            // One empty cell and one text.
            sheet.columns[0].texts = TextCells(std::vector<std::optional<std::string>>{std::nullopt, "a"});
            project.worksheets = {sheet};
        }
        EditingFixture f(project);
        const Project before = f.project();
        // Attached after the fixture is set up, so it counts only the signals caused by the
        // requests below.
        QSignalSpy requests(f.state.state.get(), &AppState::plotRequestChanged);

        // A request only records the kind and the doubleY flag for the user interface. It makes no
        // graph, so the project and its dirty flag stay as they were.
        f->requestPlot(kind, doubleY);
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QVERIFY(!f->isDirty());
        if (raised) {
            QVERIFY(f->plotRequest());
            QCOMPARE(f->plotRequest()->kind, kind);
            QCOMPARE(f->plotRequest()->doubleY, doubleY);
            QVERIFY(!f->message());
            // Each request is new, so the same kind asked again presents the sheet anew.
            const Uuid first = f->plotRequest()->id;
            f->requestPlot(kind, doubleY);
            QVERIFY(f->plotRequest()->id != first);
            // One signal per request, the repeated one included.
            QCOMPARE(requests.count(), 2);
        } else {
            QVERIFY(!f->plotRequest());
            QCOMPARE(requests.count(), 0);
            // The refusal is shown at once, and the check that follows confirms that nothing was
            // left for later.
            QCOMPARE(f->message(), std::optional<QString>(localized(*f, "Import or enter data first.")));
            QVERIFY(pendingDelays().empty());
        }
    }

    void requestPlotMessageIsLocalized() {
        // The braces matter: with Project() in their place, this line would declare a function
        // instead of a variable.
        EditingFixture f(Project{});
        f->setLanguage(AppLanguage::ja);
        // Compared with the literal Japanese text and not through localized, so a wrong entry in
        // the translation table is noticed here.
        f->requestPlot(PlotKind::line, false);
        QCOMPARE(f->message(),
                 std::optional<QString>(QString::fromUtf8("先にデータをインポートまたは入力してください。")));
    }
};

// The class is named without its namespace, so this line stays inside it. The moc output is
// included after the class because a Q_OBJECT class defined in a .cpp file needs that generated
// code in the same file.
LUMETRAX_TEST_MAIN(PlotMakingTest)

}  // namespace plot_making_test

#include "PlotMakingTest.moc"

// Placement of analysis results: row-aligned result columns (smoothing, baseline correction, after
// an error column, beside a right-axis curve with an offset), peak lists with their markers and
// message, and the target graph that receives curves of a source without one.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"

namespace result_placement_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

// "Data" in folder "Spectra": A x Wavenumber (cm-1), B Abs (a.u.), C Other; a graph "Spectrum"
// with three plots, the second drawing B on the right axis with an offset of 0.5.
struct Scene {
    ProjectFolder folder = makeFolder("Spectra");
    Worksheet sheet;
    Graph graph = defaultNewGraph("Spectrum");
    Uuid sourcePlotID;

    // A custom column list needs at least three columns, since the constructor reads A, B and C by
    // position. All three plots are first made over C, then the second is switched to B, so
    // exactly one curve in the graph draws the source column.
    explicit Scene(std::vector<Column> columns = {}) {
        if (columns.empty())
            columns = {numberColumn("A", "Wavenumber", "cm-1", ColumnRole::x),
                       numberColumn("B", "Abs", "a.u.", ColumnRole::y), numberColumn("C", "Other", "", ColumnRole::y)};
        // The columns are moved into the sheet here, so everything below must read sheet.columns
        // and not the parameter, which may be empty by now.
        sheet = sheetOf("Data", std::move(columns));
        sheet.folderID = folder.id;
        graph.folderID = folder.id;
        graph.useY2 = true;
        for (int i = 0; i < 3; ++i)
            graph.plots.push_back(
                defaultPlot(sheet.id, sheet.columns[0].id, column('C'), PlotKind::line, RGBAColor::palette(i)));
        graph.plots[1].yColumnID = column('B');
        graph.plots[1].onRightAxis = true;
        graph.plots[1].offsetY = 0.5;
        sourcePlotID = graph.plots[1].id;
    }
    Uuid column(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    // Copies sheet, graph and folder into a new project. The scene itself stays as it was before
    // the action, which lets tests look up old ids and column positions in it after the project
    // has changed.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        p.folders = std::vector<ProjectFolder>{folder};
        return p;
    }
    // The column entry of B: no graph.
    DataSource columnEntry(char y = 'B') const {
        // The displayed text stays the same for every y, so a test that needs another source
        // column can also just overwrite yColumnID, as insertionPlace does. With graphID and
        // plotID left empty, the actions treat the source as a bare column.
        return DataSource{sheet.id,    column(y), column('A'), std::nullopt, std::nullopt, QStringLiteral("Data ▸ B"),
                          std::nullopt};
    }
    // The curve entry of B in "Spectrum".
    DataSource curveEntry() const {
        // Starts from the column entry and adds the two ids that tie it to the second plot. Both
        // are kept even when a test deletes the graph, which is how a stale entry is simulated.
        DataSource source = columnEntry();
        source.graphID = graph.id;
        source.plotID = sourcePlotID;
        return source;
    }
};

AnalysisOutput rowAligned(std::vector<Values> columns, std::string note) {
    AnalysisOutput output;
    output.columns = std::move(columns);
    output.note = std::move(note);
    return output;
}

// Three peaks at 2, 3.5 and 4.
AnalysisOutput peakOutput() {
    // The four columns are position, height, prominence and width, one row per peak. The peaks
    // list repeats the first two columns, so both descriptions of the result agree. Each cell
    // holds a value, which the dereferences in the loop rely on.
    AnalysisOutput output;
    output.columns = {{2.0, 3.5, 4.0}, {10.0, 7.0, 3.0}, {5.0, 2.0, 1.0}, {0.5, 0.25, 0.125}};
    output.note = "3 peaks";
    for (int i = 0; i < 3; ++i) {
        Peak peak;
        peak.x = *output.columns[0][static_cast<std::size_t>(i)];
        peak.y = *output.columns[1][static_cast<std::size_t>(i)];
        output.peaks.push_back(peak);
    }
    return output;
}

// A column without a long name is listed by its short name, so the result has one entry per column
// and its positions can be compared with the column order of the sheet.
std::vector<std::string> namesOf(const Worksheet& sheet) {
    std::vector<std::string> names;
    for (const Column& c : sheet.columns) names.push_back(c.longName.empty() ? c.shortName : c.longName);
    return names;
}

Values valuesOf(const Column& column) {
    return column.values.vector();
}

// Looks the key up in the language the state uses now. Expected texts therefore follow a language
// change, provided the test sets the language before it calls the action.
QString text(const AppState& state, const char* key) {
    return L10n::text(QString::fromUtf8(key), state.language().resolved());
}

}  // namespace

class ResultPlacementTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("ResultPlacementTest"); }
    void init() { fixture.setUpTest(); }

    // ---- placeColumns -----------------------------------------------------------------------------

    void smoothingAColumn_data() {
        QTest::addColumn<bool>("interactive");
        QTest::newRow("interactive: the worksheet is selected") << true;
        QTest::newRow("not interactive: nothing selected") << false;
    }

    // The result has five cells for a source in row 1 of the sheet's Y columns. It must land
    // directly after that source, and the call must return the ids a later step needs without
    // touching graphs or flags.
    void smoothingAColumn() {
        QFETCH(bool, interactive);
        Scene scene;
        EditingFixture f(scene.project());
        // A full copy taken before the call. f.project() shows the live project, so a reference
        // would change along with it and the comparison of the graphs below would prove nothing.
        const Project before = f.project();
        const auto run = f->placeColumns(scene.columnEntry(),
                                         rowAligned({{1.5, std::nullopt, 3.5, std::nullopt, std::nullopt}}, "window 5"),
                                         {"Abs (smoothed)"}, {"a.u."}, interactive);
        // QVERIFY leaves the test function when it fails, so the dereferences of run below are
        // reached only with a result present.
        QVERIFY(run);
        const Worksheet& sheet = f.project().worksheets.front();
        QCOMPARE(namesOf(sheet), (std::vector<std::string>{"Wavenumber", "Abs", "Abs (smoothed)", "Other"}));
        const Column& result = sheet.columns[2];
        QCOMPARE(run->columnIDs, std::vector<Uuid>{result.id});
        QCOMPARE(run->worksheetID, scene.sheet.id);
        QVERIFY(!run->graphID && !run->operationID);
        QCOMPARE(run->output.note, std::string("window 5"));
        // Trailing empties dropped, the one inside kept.
        QCOMPARE(valuesOf(result), (Values{1.5, std::nullopt, 3.5}));
        QCOMPARE(result.role, ColumnRole::y);
        QCOMPARE(result.units, std::string("a.u."));
        QCOMPARE(result.comments, std::string());
        // The short name is the first letter not yet in use, not the letter of the position. The
        // new column stands third but is called D, and the column C behind it keeps its name.
        QCOMPARE(result.shortName, std::string("D"));
        QCOMPARE(sheet.notes, std::string("Abs (smoothed): window 5"));
        QVERIFY(f.project().graphs == before.graphs);
        // Selecting the worksheet depends on interactive use alone here, because a column entry
        // has no graph that could show the result instead.
        QCOMPARE(f->selection(),
                 interactive ? std::optional<SidebarItem>(sidebar::Worksheet{scene.sheet.id}) : std::nullopt);
        // The placer leaves the dirty flag and the last graph to the analysis run.
        QVERIFY(!f->isDirty());
        QVERIFY(!f->lastGraphID());
        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void insertionPlace_data() {
        QTest::addColumn<QString>("roles");  // one letter per column: x, y, e (yError), r (xError)
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("placedAt");

        QTest::newRow("between B and C") << "xyy" << 1 << 2;
        QTest::newRow("after the error column") << "xyey" << 1 << 3;
        QTest::newRow("last column") << "xyy" << 2 << 3;
        QTest::newRow("error column at the end") << "xye" << 1 << 3;
        // An X-error column between the source and its error column: the result still goes past
        // the error column, which stays with its source.
        QTest::newRow("after an X error and the error column") << "xyrey" << 1 << 4;
        // An X error column does not belong to the Y source, so it does not hold the result back:
        // the result takes index 2 and the X error column moves to 3.
        QTest::newRow("X error only: right after the source") << "xyry" << 1 << 2;
    }

    void insertionPlace() {
        QFETCH(QString, roles);
        QFETCH(int, source);
        QFETCH(int, placedAt);
        std::vector<Column> columns;
        for (int i = 0; i < roles.size(); ++i) {
            const char r = roles[i].toLatin1();
            const ColumnRole role = r == 'x'   ? ColumnRole::x
                                    : r == 'e' ? ColumnRole::yError
                                    : r == 'r' ? ColumnRole::xError
                                               : ColumnRole::y;
            // The short names are made from the position, so the letters still match the lookup by
            // letter in Scene. Long names stay empty because this test compares ids and positions
            // only.
            columns.push_back(numberColumn(Worksheet::shortName(static_cast<std::size_t>(i)), "", "", role));
        }
        Scene scene(columns);
        EditingFixture f(scene.project());
        const Uuid sourceID = scene.sheet.columns[static_cast<std::size_t>(source)].id;
        // Read from the scene, which still has the old order. The index of the source stays valid
        // after the call, since the new column is inserted to its right.
        const auto errorBefore = scene.sheet.errorColumnIndex(static_cast<std::size_t>(source));
        DataSource entry = scene.columnEntry();
        entry.yColumnID = sourceID;
        const auto run = f->placeColumns(entry, rowAligned({{1.0}}, "n"), {"R"}, {""}, false);
        QVERIFY(run);
        const Worksheet& sheet = f.project().worksheets.front();
        QCOMPARE(sheet.columns.size(), static_cast<std::size_t>(roles.size()) + 1);
        QCOMPARE(sheet.columns[static_cast<std::size_t>(placedAt)].id, run->columnIDs.front());
        // The source keeps its error column.
        const auto errorAfter = sheet.errorColumnIndex(static_cast<std::size_t>(source));
        QCOMPARE(errorAfter.has_value(), errorBefore.has_value());
        // The error columns are compared by id and not by index, because the rule is that the
        // source keeps the same column, wherever the insertion may have moved it.
        if (errorBefore) QCOMPARE(sheet.columns[*errorAfter].id, scene.sheet.columns[*errorBefore].id);
    }

    // Baseline correction: output (baseline, corrected); the corrected column stands right after
    // the source, while the ids keep the output order.
    void baselineCorrection() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->placeColumns(scene.columnEntry(), rowAligned({{0.1, 0.2, 0.3}, {0.9, 1.8, 2.7}}, "ALS"),
                                         {"Abs (baseline)", "Abs (baseline corrected)"}, {"a.u.", "a.u."}, true);
        QVERIFY(run);
        const Worksheet& sheet = f.project().worksheets.front();
        QCOMPARE(namesOf(sheet), (std::vector<std::string>{"Wavenumber", "Abs", "Abs (baseline corrected)",
                                                           "Abs (baseline)", "Other"}));
        // Output 0, the baseline, stands at index 3 and output 1, the corrected data, at index 2.
        // A caller that pairs ids with outputs must use this list and not the order in the sheet.
        QCOMPARE(run->columnIDs, (std::vector<Uuid>{sheet.columns[3].id, sheet.columns[2].id}));
        QCOMPARE(valuesOf(sheet.columns[2]), (Values{0.9, 1.8, 2.7}));
        QCOMPARE(valuesOf(sheet.columns[3]), (Values{0.1, 0.2, 0.3}));
        // Two columns were placed, yet the run adds a single line to the notes, and it carries the
        // name of the corrected column rather than the first output.
        QCOMPARE(sheet.notes, std::string("Abs (baseline corrected): ALS"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    void notesGainOneLinePerRun() {
        Scene scene;
        EditingFixture f(scene.project());
        f->placeColumns(scene.columnEntry(), rowAligned({{1.0}}, "first"), {"S1"}, {""}, false);
        f->placeColumns(scene.columnEntry(), rowAligned({{2.0}}, "second"), {"S2"}, {""}, false);
        // The second line is appended after a line break, and the first run leaves no break at the
        // start or the end of the notes.
        QCOMPARE(f.project().worksheets.front().notes, std::string("S1: first\nS2: second"));
    }

    // A curve drawn on the right axis with an offset: the result curve lies on the same axis at the
    // same offset, with the palette colour of the plot count (three plots: colour 3).
    void curveOnTheRightAxisWithAnOffset() {
        Scene scene;
        // The graph is selected beforehand, so the check at the end can tell a selection left
        // alone from one that was moved to the worksheet.
        EditingFixture f(scene.project(), sidebar::Graph{scene.graph.id});
        const auto run = f->placeColumns(scene.curveEntry(), rowAligned({{0.1, 0.2}, {0.9, 1.8}}, "ALS"),
                                         {"Abs (baseline)", "Abs (baseline corrected)"}, {"a.u.", "a.u."}, true);
        QVERIFY(run);
        QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
        const Graph& graph = f.project().graphs.front();
        QCOMPARE(graph.plots.size(), std::size_t{5});
        for (std::size_t k = 0; k < 2; ++k) {
            // The scene has three plots at indexes 0 to 2, so the two new curves are appended at 3
            // and 4 and leave the existing drawing order as it was.
            const PlotSpec& curve = graph.plots[3 + k];
            QCOMPARE(curve.yColumnID, run->columnIDs[k]);  // in output order
            QCOMPARE(curve.worksheetID, scene.sheet.id);
            QCOMPARE(curve.xColumnID, std::optional<Uuid>(scene.column('A')));
            QVERIFY(!curve.errorColumnID);
            QCOMPARE(curve.kind, PlotKind::line);
            QCOMPARE(curve.lineWidth, 1.0);
            // The plot count grows with each added curve, so the two curves get the palette
            // colours 3 and 4 and can be told apart.
            QVERIFY(curve.color == RGBAColor::palette(static_cast<std::int64_t>(3 + k)));
            QVERIFY(curve.onRightAxis);
            QCOMPARE(curve.offsetY, 0.5);
            QCOMPARE(curve.symbol, SymbolShape::circle);
            QCOMPARE(curve.legendName, std::string());
        }
        // A curve entry selects nothing.
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Graph{scene.graph.id}));
        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // The source's graph was deleted: no curves, and the worksheet is selected as for a column.
    void curveEntryOfAGoneGraph() {
        Scene scene;
        Project project = scene.project();
        project.graphs.clear();
        EditingFixture f(project);
        // The entry still carries a graph id, but no graph has it. The missing graph must not fail
        // the run: the columns are placed, and only the curves are dropped.
        const auto run = f->placeColumns(scene.curveEntry(), rowAligned({{1.0}}, "n"), {"S"}, {""}, true);
        QVERIFY(run);
        QVERIFY(!run->graphID);
        QVERIFY(f.project().graphs.empty());
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Worksheet{scene.sheet.id}));
    }

    void goneSource_data() {
        QTest::addColumn<bool>("sheetGone");
        QTest::newRow("worksheet gone") << true;
        QTest::newRow("column gone") << false;
    }

    void goneSource() {
        QFETCH(bool, sheetGone);
        Scene scene;
        EditingFixture f(scene.project());
        const Project before = f.project();
        DataSource source = scene.curveEntry();
        if (sheetGone)
            source.worksheetID = Uuid::random();
        else
            source.yColumnID = Uuid::random();
        // Both ids have to be looked up before anything is written. A result that was half placed
        // would change the content and leave an undo step for a call that returned nothing.
        QVERIFY(!f->placeColumns(source, rowAligned({{1.0}}, "n"), {"S"}, {""}, true));
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QVERIFY(!f->selection());
        endTurn();
        QCOMPARE(f.steps(), std::size_t{0});
    }

    // ---- targetGraph ------------------------------------------------------------------------------

    void targetGraphIsTheSourceGraph() {
        Scene scene;
        EditingFixture f(scene.project());
        const Project before = f.project();
        // The existing graph is returned as it is. The requested plot kind matters only when a new
        // graph has to be made, so asking for scatter neither adds a plot nor changes one.
        QCOMPARE(f->targetGraph(scene.curveEntry(), PlotKind::scatter), std::optional<Uuid>(scene.graph.id));
        QVERIFY(UndoHistory::sameContent(f.project(), before));
    }

    void targetGraphOfAColumn_data() {
        QTest::addColumn<bool>("graphDeleted");  // a curve entry whose graph is gone, else a column entry
        QTest::addColumn<bool>("withX");
        QTest::newRow("column entry") << false << true;
        QTest::newRow("the source's graph was deleted") << true << true;
        QTest::newRow("no X column") << false << false;
    }

    void targetGraphOfAColumn() {
        QFETCH(bool, graphDeleted);
        QFETCH(bool, withX);
        Scene scene;
        Project project = scene.project();
        if (graphDeleted) project.graphs.clear();
        EditingFixture f(project, sidebar::Worksheet{scene.sheet.id});
        DataSource source = graphDeleted ? scene.curveEntry() : scene.columnEntry();
        if (!withX) source.xColumnID.reset();
        const auto id = f->targetGraph(source, PlotKind::scatter);
        QVERIFY(id);
        // A new graph is appended, so it is the last one both when \"Spectrum\" is still there and
        // when the list was emptied. Its name is Graph1 in both cases, as \"Spectrum\" does not
        // take up a number.
        const Graph& graph = f.project().graphs.back();
        QCOMPARE(graph.id, *id);
        QCOMPARE(graph.name, std::string("Graph1"));
        QCOMPARE(graph.folderID, std::optional<Uuid>(scene.folder.id));
        QCOMPARE(graph.xAxis.title, std::string(withX ? "Wavenumber (cm-1)" : ""));
        // The x axis is reversed when it shows the Wavenumber column. Without an X column there is
        // no title to take over and the axis keeps its normal direction.
        QCOMPARE(graph.xAxis.reversed, withX);
        QCOMPARE(graph.yAxis.title, std::string("Abs (a.u.)"));
        QCOMPARE(graph.widthCM, 12.0);
        QCOMPARE(graph.heightCM, 9.0);
        QVERIFY(graph.legend.visible);
        QVERIFY(!graph.useY2 && !graph.view3D);
        QCOMPARE(graph.plots.size(), std::size_t{1});
        PlotSpec expected =
            defaultPlot(scene.sheet.id, source.xColumnID, scene.column('B'), PlotKind::scatter, RGBAColor::black);
        // The plot in the new graph and the expected one have separate ids. Copying the id over
        // first lets the whole-object comparison below cover every other field at once.
        expected.id = graph.plots.front().id;
        QVERIFY(graph.plots.front() == expected);
        // The selection is left to the caller.
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Worksheet{scene.sheet.id}));
    }

    void targetGraphOfGoneData() {
        Scene scene;
        EditingFixture f(scene.project());
        const Project before = f.project();
        DataSource source = scene.columnEntry();
        source.yColumnID = Uuid::random();
        QVERIFY(!f->targetGraph(source, PlotKind::line));
        source = scene.columnEntry();
        source.worksheetID = Uuid::random();
        QVERIFY(!f->targetGraph(source, PlotKind::line));
        // Covers both failed calls together: neither a missing column nor a missing worksheet may
        // leave an empty graph behind.
        QVERIFY(UndoHistory::sameContent(f.project(), before));
    }

    // ---- placePeaks -------------------------------------------------------------------------------

    void peakListOfAColumn_data() {
        QTest::addColumn<bool>("peaksDown");
        QTest::addColumn<double>("prominence");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<int>("language");

        // Held as an int because Qt matches the type of each streamed value with the type of its
        // column. Streaming the enumerator itself would not fit the int column, hence the casts in
        // the last rows.
        const int en = AppLanguage::en;
        QTest::newRow("defaults") << false << 5.0 << "Peaks of Abs: minimum prominence 5.0%" << en;
        QTest::newRow("peaks down") << true << 5.0 << "Peaks of Abs: minimum prominence 5.0%, peaks down" << en;
        QTest::newRow("fractional prominence") << false << 2.5 << "Peaks of Abs: minimum prominence 2.5%" << en;
        QTest::newRow("shortest text") << false << 0.1 << "Peaks of Abs: minimum prominence 0.1%" << en;
        // The notes are expected in English even when the language is Chinese or Japanese, while
        // the column names are translated. The percentage always shows one decimal, so 12 is
        // written as 12.0%.
        QTest::newRow("Chinese") << false << 12.0 << "Peaks of Abs: minimum prominence 12.0%"
                                 << static_cast<int>(AppLanguage::zh);
        QTest::newRow("Japanese, peaks down")
            << true << 5.0 << "Peaks of Abs: minimum prominence 5.0%, peaks down" << static_cast<int>(AppLanguage::ja);
    }

    // Column entry, interactive, with drawing: a new graph of the source with the markers, and the
    // message only after its delay.
    void peakListOfAColumn() {
        QFETCH(bool, peaksDown);
        QFETCH(double, prominence);
        QFETCH(QString, notes);
        QFETCH(int, language);
        Scene scene;
        EditingFixture f(scene.project(), sidebar::Worksheet{scene.sheet.id});
        // Has to come before placePeaks, which writes translated names into the worksheet. The
        // expected names below are looked up in the same language afterwards.
        f->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        AnalysisParameters params;
        params.peaksDown = peaksDown;
        params.prominencePercent = prominence;
        const Column source = scene.sheet.columns[1];

        const auto run = f->placePeaks(scene.columnEntry(), peakOutput(), params, source, true, true);
        QVERIFY(run);

        // The peak worksheet.
        QCOMPARE(f.project().worksheets.size(), std::size_t{2});
        const Worksheet& peaks = f.project().worksheets.back();
        QCOMPARE(peaks.name, std::string("Peaks1"));
        QCOMPARE(QString::fromStdString(peaks.notes), notes);
        QCOMPARE(peaks.folderID, std::optional<Uuid>(scene.folder.id));
        QCOMPARE(peaks.columns.size(), std::size_t{4});
        const std::vector<std::string> names{"Wavenumber", "Abs", text(*f, "Prominence").toStdString(),
                                             text(*f, "FWHM").toStdString()};
        // Prominence is a height and takes the unit of the source column, while the width is
        // measured along x and takes the unit of the X column.
        const std::vector<std::string> units{"cm-1", "a.u.", "a.u.", "cm-1"};
        const std::vector<ColumnRole> roles{ColumnRole::x, ColumnRole::y, ColumnRole::disregard, ColumnRole::disregard};
        const AnalysisOutput output = peakOutput();
        for (std::size_t k = 0; k < 4; ++k) {
            QCOMPARE(peaks.columns[k].longName, names[k]);
            QCOMPARE(peaks.columns[k].units, units[k]);
            QCOMPARE(peaks.columns[k].role, roles[k]);
            QCOMPARE(peaks.columns[k].shortName, Worksheet::shortName(k));
            QCOMPARE(valuesOf(peaks.columns[k]), output.columns[k]);
            QCOMPARE(run->columnIDs[k], peaks.columns[k].id);
        }
        // The other name checks send both sides through the same lookup, so an absent translation
        // could go unnoticed there. One fixed Chinese word ties the lookup to a real text.
        if (language == AppLanguage::zh) QCOMPARE(names[2], std::string("突出度"));
        QCOMPARE(run->worksheetID, peaks.id);

        // The new graph of the source, with the markers.
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        const Graph& graph = f.project().graphs.back();
        QCOMPARE(run->graphID, std::optional<Uuid>(graph.id));
        QCOMPARE(graph.folderID, std::optional<Uuid>(scene.folder.id));
        QCOMPARE(graph.plots.size(), std::size_t{2});
        QCOMPARE(graph.plots[0].kind, PlotKind::line);
        QVERIFY(graph.plots[0].color == RGBAColor::black);
        QCOMPARE(graph.plots[0].yColumnID, scene.column('B'));
        const PlotSpec& markers = graph.plots[1];
        QCOMPARE(markers.worksheetID, peaks.id);
        QCOMPARE(markers.xColumnID, std::optional<Uuid>(peaks.columns[0].id));
        QCOMPARE(markers.yColumnID, peaks.columns[1].id);
        QVERIFY(!markers.errorColumnID);
        QCOMPARE(markers.kind, PlotKind::scatter);
        QVERIFY(markers.color == RGBAColor(0.85, 0.1, 0.1, 1));
        QCOMPARE(markers.lineWidth, 1.0);
        // The triangle points at the peak: downwards from above for normal peaks and upwards from
        // below for peaks that go down. The labels switch to the same side through labelsBelow.
        QCOMPARE(markers.symbol, peaksDown ? SymbolShape::triangleUp : SymbolShape::triangleDown);
        QCOMPARE(markers.symbolSize, 5.0);
        QVERIFY(markers.symbolFilled);
        QCOMPARE(QString::fromStdString(markers.legendName), text(*f, "Peaks"));
        QCOMPARE(markers.pointLabels, std::optional<bool>(true));
        QCOMPARE(markers.labelsBelow, std::optional<bool>(peaksDown));
        // B is drawn on the right axis with an offset in \"Spectrum\", but a column entry does not
        // refer to that curve, so the markers in the new graph use the left axis and no offset.
        QVERIFY(!markers.onRightAxis);
        QCOMPARE(markers.offsetY, 0.0);

        // The caller selects the graph; the placer leaves the selection and the flags alone.
        QCOMPARE(f->selection(), std::optional<SidebarItem>(sidebar::Worksheet{scene.sheet.id}));
        QVERIFY(!f->isDirty());

        // The message, only after its delay.
        QVERIFY(!f->message());
        QCOMPARE(runDelayedBlocks(399), 0);
        QVERIFY(!f->message());
        // The block is due at exactly 400: the call with 399 ran none and left the message empty,
        // and this one runs the single waiting block.
        QCOMPARE(runDelayedBlocks(400), 1);
        const QString expected =
            L10n::format(text(*f, "Found %d peaks. The list is in worksheet “%@”."), {3, QStringLiteral("Peaks1")});
        QCOMPARE(f->message(), std::optional<QString>(expected));
        // Confirms that both placeholders were replaced in each language. If the format call
        // dropped its arguments, the comparison above could still hold, since both texts would be
        // wrong alike.
        QVERIFY(expected.contains(QLatin1String("Peaks1")) && expected.contains(QLatin1Char('3')));

        endTurn();
        QCOMPARE(f.steps(), std::size_t{1});
    }

    // A curve entry: the markers go into the source's graph, on its axis and at its offset.
    void peakMarkersBesideARightAxisCurve() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run =
            f->placePeaks(scene.curveEntry(), peakOutput(), AnalysisParameters(), scene.sheet.columns[1], false, true);
        QVERIFY(run);
        QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        const PlotSpec& markers = f.project().graphs.front().plots.back();
        // The three curves of the scene plus the markers make four. No new graph is made, because
        // the source's own graph can take the markers.
        QCOMPARE(f.project().graphs.front().plots.size(), std::size_t{4});
        QVERIFY(markers.onRightAxis);
        QCOMPARE(markers.offsetY, 0.5);
        // Not interactive: no message and no selection.
        QVERIFY(pendingDelays().empty());
        QVERIFY(!f->selection());
    }

    void peakListWithoutDrawing_data() {
        QTest::addColumn<bool>("interactive");
        QTest::addColumn<bool>("graph");
        QTest::addColumn<bool>("sourceGone");  // the source column is gone: no target graph

        QTest::newRow("graph false, interactive") << true << false << false;
        QTest::newRow("graph false, not interactive") << false << false << false;
        QTest::newRow("no target graph, interactive") << true << true << true;
    }

    // Nothing drawn: the peak worksheet is selected in interactive use, and no message is shown.
    void peakListWithoutDrawing() {
        QFETCH(bool, interactive);
        QFETCH(bool, graph);
        QFETCH(bool, sourceGone);
        Scene scene;
        Project project = scene.project();
        project.graphs.clear();
        EditingFixture f(project);
        DataSource source = scene.columnEntry();
        // Only the id in the entry is broken; the source column itself is handed over as a
        // separate argument. The peak list can therefore still be built, while the search for a
        // target graph finds nothing.
        if (sourceGone) source.yColumnID = Uuid::random();
        const auto run =
            f->placePeaks(source, peakOutput(), AnalysisParameters(), scene.sheet.columns[1], interactive, graph);
        QVERIFY(run);
        QVERIFY(!run->graphID);
        QVERIFY(f.project().graphs.empty());
        const Uuid peaksID = f.project().worksheets.back().id;
        QCOMPARE(run->worksheetID, peaksID);
        QCOMPARE(f->selection(), interactive ? std::optional<SidebarItem>(sidebar::Worksheet{peaksID}) : std::nullopt);
        QVERIFY(pendingDelays().empty());
        // A time well beyond the delay of 400 used for the message, so a block that had been
        // queued would have run by now.
        QCOMPARE(runDelayedBlocks(1000), 0);
        QVERIFY(!f->message());
    }

    // The X column named by the source is gone: the first column is called "X" and the two units
    // that come from it are empty.
    void peakListWithAGoneXColumn() {
        Scene scene;
        EditingFixture f(scene.project());
        DataSource source = scene.columnEntry();
        source.xColumnID = Uuid::random();
        f->placePeaks(source, peakOutput(), AnalysisParameters(), scene.sheet.columns[1], false, false);
        const Worksheet& peaks = f.project().worksheets.back();
        QCOMPARE(peaks.columns[0].longName, std::string("X"));
        QCOMPARE(peaks.columns[0].units, std::string());
        // The width has lost its unit along with the X column, whereas the prominence keeps a.u.,
        // which comes from the source column passed to the call.
        QCOMPARE(peaks.columns[3].units, std::string());
        QCOMPARE(peaks.columns[2].units, std::string("a.u."));
    }

    // A second search beside the first: Peaks2, nothing replaced.
    void secondPeakSearch() {
        Scene scene;
        EditingFixture f(scene.project());
        f->placePeaks(scene.columnEntry(), peakOutput(), AnalysisParameters(), scene.sheet.columns[1], false, false);
        f->placePeaks(scene.columnEntry(), peakOutput(), AnalysisParameters(), scene.sheet.columns[1], false, false);
        QCOMPARE(f.project().worksheets.size(), std::size_t{3});
        QCOMPARE(f.project().worksheets[1].name, std::string("Peaks1"));
        // The number in the name goes up because Peaks1 is taken. The source sheet stays first and
        // the lists follow in the order of the searches.
        QCOMPARE(f.project().worksheets[2].name, std::string("Peaks2"));
    }

    // A source worksheet that is gone: the list is still made, at the top level.
    void peakListOfAGoneWorksheet() {
        Scene scene;
        Project project = scene.project();
        project.worksheets.clear();
        EditingFixture f(project);
        const auto run =
            f->placePeaks(scene.columnEntry(), peakOutput(), AnalysisParameters(), scene.sheet.columns[1], true, true);
        QVERIFY(run);
        QVERIFY(!run->graphID);
        QCOMPARE(f.project().worksheets.size(), std::size_t{1});
        // The folder \"Spectra\" is still in the project, but a peak list takes its folder from
        // the source worksheet, and without that sheet there is none to take over.
        QVERIFY(!f.project().worksheets.front().folderID);
        QCOMPARE(f.project().worksheets.front().columns[0].longName, std::string("X"));
    }
};

LUMETRAX_TEST_MAIN(ResultPlacementTest)

}  // namespace result_placement_test

#include "ResultPlacementTest.moc"

// Placement of fits, multi-peak fits, spectra and interpolations: the result worksheets' columns by
// position, names and units; the residuals graph with its zero line; the target graph with bands
// before the curve; the peak colours that skip black and red; the spectrum's units and graphs.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/DefaultFactories.hpp"
#include "app/localization/L10n.hpp"
#include "support/QtTestMain.hpp"

namespace fit_results_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using Values = std::vector<std::optional<double>>;

// "Data" in folder "Lab": A Shift (ppm), B Abs (a.u.) or B without long name; "Spectrum" draws
// C and then B on the right axis with an offset of 2.
struct Scene {
    // Only the worksheet is put into this folder; the graph gets none. A result graph found in
    // "Lab" has therefore taken its folder from the worksheet.
    ProjectFolder folder = makeFolder("Lab");
    Worksheet sheet;
    Graph graph = defaultNewGraph("Spectrum");

    // The arguments change only what result names and titles are built from. An empty yLongName
    // makes the code under test fall back to the short name "B".
    explicit Scene(std::string yLongName = "Abs", std::string xLongName = "Shift", std::string xUnits = "ppm") {
        sheet = sheetOf("Data", {numberColumn("A", xLongName, xUnits, ColumnRole::x),
                                 numberColumn("B", yLongName, "a.u.", ColumnRole::y),
                                 numberColumn("C", "Other", "", ColumnRole::y)});
        sheet.folderID = folder.id;
        // The plot of C comes first, so the source curve is plots[1] and anything added to this
        // graph starts at plots[2].
        graph.plots.push_back(defaultPlot(sheet.id, id('A'), id('C'), PlotKind::line, RGBAColor::black));
        PlotSpec source = defaultPlot(sheet.id, id('A'), id('B'), PlotKind::line, RGBAColor::palette(1));
        // The right axis and the offset differ from the defaults of a new plot (left axis, offset
        // 0), so a result that failed to take them over would show.
        source.onRightAxis = true;
        source.offsetY = 2;
        graph.plots.push_back(source);
    }
    // Maps a letter to its position, 'C' - 'A' = 2. There is no range check, so only 'A' to 'C'
    // may be passed.
    Uuid id(char letter) const { return sheet.columns[static_cast<std::size_t>(letter - 'A')].id; }
    // Hands out copies that keep their ids, so ids read from the scene can be compared with those
    // in the edited project.
    Project project() const {
        Project p;
        p.worksheets = {sheet};
        p.graphs = {graph};
        p.folders = std::vector<ProjectFolder>{folder};
        return p;
    }
    // Carries neither graph nor plot id, which is what makes the placements open a new graph. The
    // label is fixed text: with an empty long name it still says "Abs", while the result is named
    // "Fit of B", so names come from the column and not from the label.
    DataSource columnEntry(bool withX = true) const {
        return DataSource{sheet.id,     id('B'),      withX ? std::optional<Uuid>(id('A')) : std::nullopt,
                          std::nullopt, std::nullopt, QStringLiteral("Data \u25b8 B: Abs"),
                          std::nullopt};
    }
    // The same columns, plus the ids of the graph and of its right-axis curve. These ids are kept
    // even when a test removes the graph from the project.
    DataSource curveEntry() const {
        DataSource s = columnEntry();
        s.graphID = graph.id;
        s.plotID = graph.plots[1].id;
        return s;
    }
};

// A fit output with `count` columns, column k holding k + 1 in every row.
AnalysisOutput fitOutput(std::size_t count) {
    AnalysisOutput output;
    // Constant columns make the first cell tell the output position: the curve column at index 1
    // holds 2, the eighth column holds 8. A mixed-up order shows in the values even where two
    // names are equal.
    for (std::size_t k = 0; k < count; ++k) output.columns.push_back(Values(3, static_cast<double>(k + 1)));
    FitResult fit;
    // The model recorded in the result is Gaussian whatever the parameters ask for, which lets a
    // test tell which of the two the legend follows.
    fit.model = FitModelKind::gaussian;
    fit.parameterNames = {"a"};
    fit.values = {1};
    fit.errors = {0.1};
    output.fit = fit;
    output.note = "fit";
    return output;
}

std::vector<std::string> longNames(const Worksheet& sheet) {
    std::vector<std::string> names;
    for (const Column& c : sheet.columns) names.push_back(c.longName);
    return names;
}

// Reads the first cell of each column without a check, so every column must have at least one row
// and a number in it.
std::vector<double> firstValues(const Worksheet& sheet) {
    std::vector<double> values;
    for (const Column& c : sheet.columns) values.push_back(*c.values.vector().front());
    return values;
}

// A multi-peak output of `peaks` peaks, with a baseline column unless `baseline` is none.
AnalysisOutput multiOutput(std::size_t peaks, PeakFitBaseline baseline) {
    AnalysisOutput output;
    // One X column, one cumulative fit column, one for each peak, and the baseline last if there
    // is one: 3 peaks with a linear baseline give 6 columns, 10 peaks without baseline give 12.
    // Here column k holds k itself, not k + 1 as in fitOutput.
    const std::size_t count = peaks + 2 + (baseline == PeakFitBaseline::none ? 0 : 1);
    for (std::size_t k = 0; k < count; ++k) output.columns.push_back(Values(4, static_cast<double>(k)));
    MultiPeakResult multi;
    // The baseline kind must agree with the number of columns built above, since the tests expect
    // the baseline column right after the peaks.
    multi.baseline = baseline;
    for (std::size_t i = 0; i < peaks; ++i) {
        FittedPeak peak;
        peak.center = static_cast<double>(i + 1);
        multi.peaks.push_back(peak);
    }
    multi.summary.parameterNames = {"xc1"};
    multi.summary.values = {1};
    multi.summary.errors = {0};
    output.multi = multi;
    // The summary is stored in both places, so a test can drop the multi-peak part and still leave
    // an ordinary fit behind.
    output.fit = multi.summary;
    return output;
}

}  // namespace

// Each test builds a Scene, hands a data source and a made-up output to one of the place methods,
// and reads the result back from the project of the fixture. No fit or transform is computed: the
// outputs are constant columns whose values tell their position. Result worksheets and graphs are
// found by index, because new ones are appended after those of the scene. The returned run gives
// the ids that link the plots to the columns.
class FitResultsTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;

private slots:
    void initTestCase() { fixture.setUpProgram("FitResultsTest"); }
    void init() { fixture.setUpTest(); }

    // ---- placeFit ---------------------------------------------------------------------------------

    // Columns taken strictly by position for every choice of bands and residuals, and cut short
    // when the output has too few columns.
    void fitColumns_data() {
        // The full layout is X and curve, then two columns for each chosen band, then X and
        // residual. The names and types declared here must match the QFETCH lines of the test
        // below.
        QTest::addColumn<bool>("confidence");
        QTest::addColumn<bool>("prediction");
        QTest::addColumn<bool>("residuals");
        QTest::addColumn<int>("outputColumns");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<double>>("values");
        const QString c = QStringLiteral("95% confidence band");
        const QString p = QStringLiteral("95% prediction band");
        const QString minus = QStringLiteral(" \u2212");
        QTest::newRow("curve only") << false << false << false << 2 << QStringList{"Shift", "Fit of Abs"}
                                    << QList<double>{1, 2};
        QTest::newRow("everything") << true << true << true << 8
                                    << QStringList{"Shift",  "Fit of Abs", c + " +", c + minus,
                                                   p + " +", p + minus,    "Shift",  "Residual"}
                                    << QList<double>{1, 2, 3, 4, 5, 6, 7, 8};
        // Without bands the residual pair moves up to positions 2 and 3. The positions depend on
        // the options chosen, not on a fixed place for each kind of column.
        QTest::newRow("residuals only") << false << false << true << 4
                                        << QStringList{"Shift", "Fit of Abs", "Shift", "Residual"}
                                        << QList<double>{1, 2, 3, 4};
        // The prediction band takes positions 2 and 3, where the confidence band would be if it
        // were chosen.
        QTest::newRow("prediction only") << false << true << false << 4
                                         << QStringList{"Shift", "Fit of Abs", p + " +", p + minus}
                                         << QList<double>{1, 2, 3, 4};
        // Eight columns are asked for and five delivered. The fifth is half of the prediction
        // pair, so it is dropped, and nothing is left for the residuals.
        QTest::newRow("second band missing")
            << true << true << true << 5 << QStringList{"Shift", "Fit of Abs", c + " +", c + minus}
            << QList<double>{1, 2, 3, 4};
        // Six columns are needed here. The fifth, the X of the residual pair, has no partner and
        // is left out of the worksheet.
        QTest::newRow("residuals missing")
            << true << false << true << 5 << QStringList{"Shift", "Fit of Abs", c + " +", c + minus}
            << QList<double>{1, 2, 3, 4};
    }
    void fitColumns() {
        QFETCH(bool, confidence);
        QFETCH(bool, prediction);
        QFETCH(bool, residuals);
        QFETCH(int, outputColumns);
        QFETCH(QStringList, names);
        QFETCH(QList<double>, values);
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.confidenceBand = confidence;
        params.predictionBand = prediction;
        params.residuals = residuals;
        const AnalysisOutput output = fitOutput(static_cast<std::size_t>(outputColumns));
        // The last argument switches drawing off. That covers the residuals graph too: even in the
        // rows that ask for residuals the project keeps its single graph.
        const auto run = f->placeFit(AnalysisOp::fit, scene.columnEntry(), output, params, false);
        QVERIFY(run);
        QVERIFY(!run->graphID);
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        // Index 0 is the source worksheet; the result is appended behind it.
        const Worksheet& sheet = f.project().worksheets[1];
        QCOMPARE(sheet.name, std::string("Fit1"));
        QCOMPARE(sheet.folderID, std::optional<Uuid>(scene.folder.id));
        // The notes hold the parameter table of the fit, not the one-line note of the output.
        QCOMPARE(sheet.notes, output.fit->tableText());
        std::vector<std::string> expectedNames;
        for (const QString& n : names) expectedNames.push_back(n.toStdString());
        QCOMPARE(longNames(sheet), expectedNames);
        QCOMPARE(firstValues(sheet), std::vector<double>(values.begin(), values.end()));
        QCOMPARE(run->columnIDs.size(), sheet.columns.size());
        // The ids returned must run parallel to the worksheet columns, because the graph tests use
        // them by position to say which column a plot draws.
        for (std::size_t k = 0; k < sheet.columns.size(); ++k) {
            QCOMPARE(run->columnIDs[k], sheet.columns[k].id);
            // The name "Shift" marks both X columns, that of the curve and that of the residuals.
            // Both must have the X role and the X units; all others take the units of the Y
            // column.
            const bool isX = sheet.columns[k].longName == "Shift";
            QCOMPARE(sheet.columns[k].role, isX ? ColumnRole::x : ColumnRole::y);
            QCOMPARE(sheet.columns[k].units, std::string(isX ? "ppm" : "a.u."));
        }
    }

    // Names that fall back: "X" without X column, the short name without long name.
    void fitNamesFallBack() {
        Scene scene("");
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.residuals = true;
        // Four columns without bands are the curve pair and the residual pair.
        const auto run = f->placeFit(AnalysisOp::fit, scene.columnEntry(false), fitOutput(4), params, true);
        QVERIFY(run);
        const Worksheet& sheet = f.project().worksheets[1];
        QCOMPARE(longNames(sheet), (std::vector<std::string>{"X", "Fit of B", "X", "Residual"}));
        QCOMPARE(sheet.columns[0].units, std::string());
        // The residuals graph is made before the graph of the fit, so it stands directly after the
        // graph of the scene.
        const Graph& residualGraph = f.project().graphs[1];
        QCOMPARE(residualGraph.xAxis.title, std::string());
        QVERIFY(!residualGraph.xAxis.reversed);
        // The units of the Y column are kept in the title even though its long name is empty.
        QCOMPARE(residualGraph.yAxis.title, std::string("Residual (a.u.)"));
    }

    // From a worksheet: a residuals graph, then a new graph of the data with bands and curve.
    void fitFromAWorksheet() {
        Scene scene("Abs", "Chemical shift", "ppm");
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.confidenceBand = true;
        params.predictionBand = true;
        params.residuals = true;
        params.fitModel = FitModelKind::lorentzian;
        DataSource source = scene.columnEntry();
        // An error column is present but no weighted custom fit is asked for, so the data plot
        // below must not show it.
        source.errorColumnID = scene.id('C');
        // With all options on, the eight columns are curve 0 and 1, confidence band 2 and 3,
        // prediction band 4 and 5, residuals 6 and 7. The indices into columnIDs below follow this
        // layout.
        const auto run = f->placeFit(AnalysisOp::fit, source, fitOutput(8), params, true);
        QVERIFY(run);
        const Project& p = f.project();
        // The graph of the scene, the residuals graph and the graph of the fit, in this order.
        QCOMPARE(p.graphs.size(), std::size_t{3});

        const Graph& residuals = p.graphs[1];
        QCOMPARE(residuals.name, std::string("Residuals1"));
        QCOMPARE(residuals.widthCM, 12.0);
        // Lower than the 9 cm of a new graph; the width stays at the default.
        QCOMPARE(residuals.heightCM, 6.0);
        QCOMPARE(residuals.folderID, std::optional<Uuid>(scene.folder.id));
        QVERIFY(!residuals.legend.visible);
        QCOMPARE(residuals.xAxis.title, p.worksheets[0].columns[0].axisTitle());
        // The expected flag comes from the same rule the application uses, so this checks that the
        // rule is applied to the X column, not what it decides.
        QCOMPARE(residuals.xAxis.reversed, AppState::conventionallyReversed(p.worksheets[0].columns[0]));
        QCOMPARE(residuals.plots.size(), std::size_t{1});
        const PlotSpec& points = residuals.plots[0];
        QCOMPARE(points.kind, PlotKind::scatter);
        QCOMPARE(points.xColumnID, std::optional<Uuid>(run->columnIDs[6]));
        QCOMPARE(points.yColumnID, run->columnIDs[7]);
        QCOMPARE(points.color, RGBAColor(0.2, 0.3, 0.8, 1));
        QCOMPARE(points.symbolSize, 4.0);
        // The zero line is an annotation and not a plot, which is why the graph has one plot only
        // and no worksheet column is needed for the line.
        QVERIFY(residuals.annotations && residuals.annotations->size() == 1);
        const Annotation& zero = residuals.annotations->front();
        QCOMPARE(zero.kind, AnnotationKind::horizontalLine);
        QCOMPARE(zero.y, 0.0);
        QCOMPARE(zero.lineStyle, LineStyle::dash);
        QCOMPARE(zero.color, RGBAColor(0.5, 0.5, 0.5, 1));

        const Graph& target = p.graphs[2];
        QCOMPARE(run->graphID, std::optional<Uuid>(target.id));
        // Result names are numbered by prefix: "Residuals1" does not use up a number of "Graph",
        // and the existing "Spectrum" does not count either.
        QCOMPARE(target.name, std::string("Graph1"));
        QCOMPARE(target.heightCM, 9.0);
        QVERIFY(target.legend.visible);
        QCOMPARE(target.yAxis.title, p.worksheets[0].columns[1].axisTitle());
        // The data, one area for each band, then the curve last.
        QCOMPARE(target.plots.size(), std::size_t{4});
        const PlotSpec& data = target.plots[0];
        QCOMPARE(data.kind, PlotKind::scatter);
        QCOMPARE(data.color, RGBAColor::black);
        QVERIFY(!data.errorColumnID);  // only a weighted custom fit shows its weights
        const PlotSpec& confidence = target.plots[1];
        QCOMPARE(confidence.kind, PlotKind::area);
        // A band is a single area plot: its Y is the "+" column and it is filled down to the
        // "minus" column that follows.
        QCOMPARE(confidence.yColumnID, run->columnIDs[2]);
        QCOMPARE(confidence.fillToColumnID, std::optional<Uuid>(run->columnIDs[3]));
        QCOMPARE(confidence.fillOpacity, std::optional<double>(0.22));
        QCOMPARE(confidence.color, RGBAColor(1, 0.2, 0.2, 1));
        QCOMPARE(confidence.lineStyle, LineStyle::dot);
        QCOMPARE(confidence.lineWidth, 0.5);
        QCOMPARE(confidence.legendName, std::string("95% confidence band"));
        const PlotSpec& prediction = target.plots[2];
        // The second band is built in the same way from the next pair, with a lower opacity and
        // its own colour.
        QCOMPARE(prediction.yColumnID, run->columnIDs[4]);
        QCOMPARE(prediction.fillToColumnID, std::optional<Uuid>(run->columnIDs[5]));
        QCOMPARE(prediction.fillOpacity, std::optional<double>(0.12));
        QCOMPARE(prediction.color, RGBAColor(0.2, 0.4, 0.85, 1));
        const PlotSpec& curve = target.plots[3];
        QCOMPARE(curve.kind, PlotKind::line);
        QCOMPARE(curve.xColumnID, std::optional<Uuid>(run->columnIDs[0]));
        QCOMPARE(curve.yColumnID, run->columnIDs[1]);
        QCOMPARE(curve.color, RGBAColor(1, 0, 0, 1));
        QCOMPARE(curve.lineWidth, 1.5);
        // The name follows the model in the parameters: the result itself says Gaussian, yet the
        // legend must read Lorentzian.
        QCOMPARE(curve.legendName, std::string("Lorentzian fit"));
    }

    // A weighted custom fit draws the data's error bars; its legend names the function.
    void weightedCustomFit_data() {
        QTest::addColumn<bool>("weighted");
        QTest::addColumn<bool>("function");
        QTest::addColumn<QString>("legend");
        QTest::newRow("weighted, named") << true << true << "Decay fit";
        QTest::newRow("unweighted, named") << false << true << "Decay fit";
        // Without a function the legend falls back to the name of the model. The error bars still
        // depend on the weighting alone.
        QTest::newRow("without function") << true << false << "Gaussian fit";
    }
    void weightedCustomFit() {
        QFETCH(bool, weighted);
        QFETCH(bool, function);
        QFETCH(QString, legend);
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.weightByErrors = weighted;
        if (function) params.customFunction = CustomFitFunction("u", "Decay", "", "a*x", {}, {}, "", false);
        DataSource source = scene.columnEntry();
        // The error column is set in every row, so its presence on the data plot depends only on
        // weightByErrors.
        source.errorColumnID = scene.id('C');
        const auto run = f->placeFit(AnalysisOp::customFit, source, fitOutput(2), params, true);
        QVERIFY(run);
        // No residuals are asked for, so the graph of the fit comes directly after that of the
        // scene.
        const Graph& target = f.project().graphs[1];
        QCOMPARE(target.plots[0].errorColumnID, weighted ? std::optional<Uuid>(scene.id('C')) : std::optional<Uuid>());
        QCOMPARE(QString::fromStdString(target.plots.back().legendName), legend);
    }

    // From a curve on the right axis with an offset: bands and curve go to its graph and axis;
    // only the curve takes the offset.
    void fitFromARightAxisCurve() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.confidenceBand = true;
        const auto run = f->placeFit(AnalysisOp::fit, scene.curveEntry(), fitOutput(4), params, true);
        QVERIFY(run);
        QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
        const auto& plots = f.project().graphs[0].plots;
        // The two plots of the scene, one band and the curve. The data are not drawn again, since
        // the source curve is already in this graph.
        QCOMPARE(plots.size(), std::size_t{4});
        QVERIFY(plots[2].onRightAxis && plots[3].onRightAxis);
        QCOMPARE(plots[2].offsetY, 0.0);
        QCOMPARE(plots[3].offsetY, 2.0);
        QCOMPARE(plots[3].legendName, std::string("Gaussian fit"));
    }

    // A source graph deleted since: a new graph; two fits give Fit1/Fit2 and Graph1/Graph2.
    void twoFitsInARow() {
        Scene scene;
        Project project = scene.project();
        // The source still carries the ids of a graph that is no longer in the project.
        project.graphs.clear();
        EditingFixture f(project);
        f->placeFit(AnalysisOp::fit, scene.curveEntry(), fitOutput(2), AnalysisParameters(), true);
        f->placeFit(AnalysisOp::fit, scene.curveEntry(), fitOutput(2), AnalysisParameters(), true);
        QCOMPARE(f.project().worksheets[2].name, std::string("Fit2"));
        // The second fit does not join the graph made by the first, because its source still names
        // the missing one.
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        QCOMPARE(f.project().graphs[1].name, std::string("Graph2"));
    }

    void noFitNoChange() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisOutput output = fitOutput(2);
        // Only the fit result is taken away and the columns stay, so its absence alone must stop
        // the placement before a worksheet is added.
        output.fit.reset();
        QVERIFY(!f->placeFit(AnalysisOp::fit, scene.columnEntry(), output, AnalysisParameters(), true));
        QCOMPARE(f.project().worksheets.size(), std::size_t{1});
    }

    // ---- placeMultiPeak ---------------------------------------------------------------------------

    void multiPeakWorksheet_data() {
        // The enums travel as int, so they need not be known to the Qt meta-type system; the test
        // casts them back.
        QTest::addColumn<int>("baseline");
        QTest::addColumn<int>("language");
        QTest::newRow("linear baseline") << int(PeakFitBaseline::linear) << int(AppLanguage::en);
        QTest::newRow("no baseline") << int(PeakFitBaseline::none) << int(AppLanguage::en);
        QTest::newRow("Chinese") << int(PeakFitBaseline::linear) << int(AppLanguage::zh);
    }
    void multiPeakWorksheet() {
        QFETCH(int, baseline);
        QFETCH(int, language);
        Scene scene;
        EditingFixture f(scene.project());
        // The language must be set before the placement, because the names are stored as plain
        // text in the new worksheet.
        f->setLanguage(AppLanguage(static_cast<AppLanguage::Case>(language)));
        const Lang lang = f->language().resolved();
        const auto kind = static_cast<PeakFitBaseline>(baseline);
        const AnalysisOutput output = multiOutput(3, kind);
        const auto run = f->placeMultiPeak(scene.columnEntry(), output, scene.sheet.columns[1], false);
        QVERIFY(run);
        QVERIFY(!run->graphID);
        const Worksheet& sheet = f.project().worksheets[1];
        QCOMPARE(sheet.name, std::string("MultiPeak1"));
        QCOMPARE(sheet.notes, output.multi->summary.tableText());
        QCOMPARE(sheet.folderID, std::optional<Uuid>(scene.folder.id));
        const auto t = [&](const char* key) { return L10n::text(QString::fromUtf8(key), lang).toStdString(); };
        const auto peakName = [&](int k) {
            return L10n::format(L10n::text(QStringLiteral("Peak %d"), lang), {k}).toStdString();
        };
        // The order of the columns is X, cumulative fit, peaks, baseline. The expected texts use
        // the same translation lookup as the application.
        std::vector<std::string> names{"Shift", t("Fit of") + " Abs", peakName(1), peakName(2), peakName(3)};
        if (kind != PeakFitBaseline::none) names.push_back(t("Baseline"));
        QCOMPARE(longNames(sheet), names);
        // The expected names are looked up too, so a missing translation would pass the comparison
        // above. This makes sure the Chinese name really differs from the English one.
        if (language == int(AppLanguage::zh)) QVERIFY(names[2] != "Peak 1");
        for (std::size_t k = 0; k < sheet.columns.size(); ++k) {
            QCOMPARE(run->columnIDs[k], sheet.columns[k].id);
            // Column k of the output holds k, so this shows that each output column landed at its
            // own position.
            QCOMPARE(*sheet.columns[k].values.vector().front(), static_cast<double>(k));
        }
        QCOMPARE(sheet.columns[0].units, std::string("ppm"));
        QCOMPARE(sheet.columns[2].units, std::string("a.u."));
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
        QCOMPARE(f.project().graphs[0], scene.graph);
    }

    // From a worksheet: a new graph of the data as black symbols, the peaks, the baseline, the red fit.
    void multiPeakCurvesInANewGraph() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run = f->placeMultiPeak(scene.columnEntry(), multiOutput(2, PeakFitBaseline::linear),
                                           scene.sheet.columns[1], true);
        QVERIFY(run && run->graphID);
        const Graph& graph = f.project().graphs[1];
        QCOMPARE(run->graphID, std::optional<Uuid>(graph.id));
        // The data, two peaks, the baseline and the cumulative fit. The fit is column 1 of the
        // worksheet but the last plot.
        QCOMPARE(graph.plots.size(), std::size_t{5});
        QCOMPARE(graph.plots[0].kind, PlotKind::scatter);
        QCOMPARE(graph.plots[0].color, RGBAColor::black);
        // The first peak takes the palette number one above the count of plots already there: one
        // data plot gives 2 here, and two plots give 3 in the next test.
        QCOMPARE(graph.plots[1].color, RGBAColor::palette(2));
        QCOMPARE(graph.plots[2].color, RGBAColor::palette(3));
        for (int i : {1, 2}) {
            QCOMPARE(graph.plots[i].lineStyle, LineStyle::dash);
            QCOMPARE(graph.plots[i].lineWidth, 1.0);
            QCOMPARE(graph.plots[i].kind, PlotKind::line);
        }
        QCOMPARE(graph.plots[1].legendName, std::string("Peak 1"));
        QCOMPARE(graph.plots[3].yColumnID, run->columnIDs[4]);
        QCOMPARE(graph.plots[3].lineStyle, LineStyle::dashDot);
        QCOMPARE(graph.plots[3].color, RGBAColor(0.45, 0.45, 0.45, 1));
        QCOMPARE(graph.plots[3].legendName, std::string("Baseline"));
        QCOMPARE(graph.plots[4].yColumnID, run->columnIDs[1]);
        QCOMPARE(graph.plots[4].color, RGBAColor(1, 0, 0, 1));
        QCOMPARE(graph.plots[4].lineWidth, 1.5);
        QCOMPARE(graph.plots[4].legendName, std::string("Cumulative fit"));
        // Drawing into a new graph leaves the selection as it was, which is none in this fixture.
        QCOMPARE(f->selection(), std::optional<SidebarItem>());
    }

    // Into a graph of two plots: palette 3, 4, ...; black (10) and red (11) move on by two; the
    // curves follow the source curve's axis and offset.
    void multiPeakColoursSkipBlackAndRed() {
        Scene scene;
        EditingFixture f(scene.project());
        const auto run =
            f->placeMultiPeak(scene.curveEntry(), multiOutput(10, PeakFitBaseline::none), scene.sheet.columns[1], true);
        QVERIFY(run);
        QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
        const auto& plots = f.project().graphs[0].plots;
        // Two plots of the scene, ten peaks and the cumulative fit; no baseline plot, since the
        // output has none.
        QCOMPARE(plots.size(), std::size_t{2 + 10 + 1});
        // Peaks 1 to 7 get 3 to 9. Peaks 8 and 9 would get 10 and 11 and move to 12 and 13. Peak
        // 10 counts on from its own position and gets 12, so that colour comes twice: the shift
        // applies to those two numbers only and does not carry over.
        const std::vector<int> expected{3, 4, 5, 6, 7, 8, 9, 12, 13, 12};
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(plots[2 + i].color, RGBAColor::palette(expected[i]));
            QVERIFY(plots[2 + i].onRightAxis);
            QCOMPARE(plots[2 + i].offsetY, 2.0);
        }
        QVERIFY(plots.back().onRightAxis);
    }

    void noMultiPeakResult() {
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisOutput output = multiOutput(1, PeakFitBaseline::none);
        // The ordinary fit result is still in the output, so it must be the missing multi-peak
        // part that stops the placement.
        output.multi.reset();
        QVERIFY(!f->placeMultiPeak(scene.columnEntry(), output, scene.sheet.columns[1], true));
        QCOMPARE(f.project().worksheets.size(), std::size_t{1});
    }

    // ---- placeSpectrum ----------------------------------------------------------------------------

    void spectrum_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withX");
        QTest::addColumn<QString>("xUnits");
        QTest::addColumn<QString>("yName");
        QTest::addColumn<QString>("yUnits");
        QTest::addColumn<QString>("xTitle");
        QTest::addColumn<QString>("yTitle");
        // The X units are the reciprocal of the source units, and the axis title adds them in
        // brackets. The power column has no units, so its name serves as the title unchanged.
        QTest::newRow("power") << int(FFTOutput::power) << true << "1/(ppm)"
                               << "Power spectral density (Abs)"
                               << ""
                               << "Frequency (1/(ppm))"
                               << "Power spectral density (Abs)";
        // The degree sign comes twice in the Y title: once as part of the column name and once as
        // the units that the title adds.
        QTest::newRow("phase") << int(FFTOutput::phase) << true << "1/(ppm)"
                               << "Phase (°) (Abs)"
                               << "°"
                               << "Frequency (1/(ppm))"
                               << "Phase (°) (Abs) (°)";
        // Without an X column there are no units to take the reciprocal of, so the title is the
        // bare word.
        QTest::newRow("amplitude without X") << int(FFTOutput::amplitude) << false << ""
                                             << "Amplitude (Abs)"
                                             << ""
                                             << "Frequency"
                                             << "Amplitude (Abs)";
    }
    void spectrum() {
        QFETCH(int, kind);
        QFETCH(bool, withX);
        QFETCH(QString, xUnits);
        QFETCH(QString, yName);
        QFETCH(QString, yUnits);
        QFETCH(QString, xTitle);
        QFETCH(QString, yTitle);
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisParameters params;
        params.fftOutput = static_cast<FFTOutput>(kind);
        AnalysisOutput output;
        output.columns = {Values{0.0, 0.5}, Values{3.0, 1.0}};
        output.note = "FFT note";
        DataSource source = scene.curveEntry();
        // Only the X column is removed; the source still names its graph and curve.
        if (!withX) source.xColumnID.reset();
        // The last two arguments are interactive and graph, in this order.
        const auto run = f->placeSpectrum(AnalysisOp::fft, source, output, params, scene.sheet.columns[1], true, true);
        QVERIFY(run);
        const Worksheet& sheet = f.project().worksheets[1];
        QCOMPARE(sheet.name, std::string("FFT1"));
        // With no longer notes in the output, the one-line note goes into the worksheet.
        QCOMPARE(sheet.notes, std::string("FFT note"));
        QCOMPARE(sheet.columns[0].longName, std::string("Frequency"));
        QCOMPARE(QString::fromStdString(sheet.columns[0].units), xUnits);
        QCOMPARE(QString::fromStdString(sheet.columns[1].longName), yName);
        QCOMPARE(QString::fromStdString(sheet.columns[1].units), yUnits);
        QCOMPARE(run->columnIDs, (std::vector<Uuid>{sheet.columns[0].id, sheet.columns[1].id}));
        // Always a new graph; the source graph stays as it was.
        QCOMPARE(f.project().graphs.size(), std::size_t{2});
        QCOMPARE(f.project().graphs[0], scene.graph);
        const Graph& graph = f.project().graphs[1];
        QCOMPARE(run->graphID, std::optional<Uuid>(graph.id));
        QCOMPARE(graph.folderID, std::optional<Uuid>(scene.folder.id));
        QCOMPARE(QString::fromStdString(graph.xAxis.title), xTitle);
        QCOMPARE(QString::fromStdString(graph.yAxis.title), yTitle);
        QVERIFY(!graph.legend.visible);
        QCOMPARE(graph.plots.size(), std::size_t{1});
        QCOMPARE(graph.plots[0].kind, PlotKind::line);
        QCOMPARE(graph.plots[0].color, RGBAColor::black);
        // The legend is hidden, and the single curve has no name of its own.
        QCOMPARE(graph.plots[0].legendName, std::string());
    }

    // An interpolation from a graph adds a curve there in the next palette colour.
    void interpolationIntoTheSourceGraph() {
        Scene scene;
        Project project = scene.project();
        // A third plot tells the colour rule apart from that of the peaks: here the palette number
        // equals the count of plots already there, so three plots give palette 3, where a peak
        // would get 4.
        project.graphs[0].plots.push_back(
            defaultPlot(scene.sheet.id, scene.id('A'), scene.id('C'), PlotKind::line, RGBAColor::black));
        EditingFixture f(project);
        AnalysisOutput output;
        output.columns = {Values{0.0, 0.5}, Values{3.0, 1.0}};
        // Both texts are set to show which one wins: the worksheet must take the longer notes and
        // not the one-line note.
        output.notes = "Interpolation notes";
        output.note = "one line";
        const auto run = f->placeSpectrum(AnalysisOp::interpolate, scene.curveEntry(), output, AnalysisParameters(),
                                          scene.sheet.columns[1], true, true);
        QVERIFY(run);
        QCOMPARE(run->graphID, std::optional<Uuid>(scene.graph.id));
        const Worksheet& sheet = f.project().worksheets[1];
        QCOMPARE(sheet.name, std::string("Interp1"));
        QCOMPARE(sheet.notes, std::string("Interpolation notes"));
        QCOMPARE(longNames(sheet), (std::vector<std::string>{"Shift", "Abs (interpolated)"}));
        // Interpolated values keep the units of the Y column, unlike those of a spectrum.
        QCOMPARE(sheet.columns[1].units, std::string("a.u."));
        const auto& plots = f.project().graphs[0].plots;
        QCOMPARE(plots.size(), std::size_t{4});
        QCOMPARE(plots[3].color, RGBAColor::palette(3));
        QCOMPARE(plots[3].legendName, std::string("Abs (interpolated)"));
        QCOMPARE(plots[3].kind, PlotKind::line);
        QCOMPARE(f.project().graphs.size(), std::size_t{1});
    }

    // From a worksheet: a new graph with a black line-and-symbol plot; without drawing, a person
    // is shown the worksheet and a script keeps its selection.
    void interpolationElsewhere_data() {
        // The two rows without a graph differ only in the interactive flag, so they show that the
        // selection depends on it.
        QTest::addColumn<bool>("graph");
        QTest::addColumn<bool>("interactive");
        QTest::newRow("new graph") << true << true;
        QTest::newRow("no graph, interactive") << false << true;
        QTest::newRow("no graph, script") << false << false;
    }
    void interpolationElsewhere() {
        QFETCH(bool, graph);
        QFETCH(bool, interactive);
        Scene scene;
        EditingFixture f(scene.project());
        AnalysisOutput output;
        output.columns = {Values{0.0, 0.5}, Values{3.0, 1.0}};
        // Without an X column the name falls back to "X", for the worksheet column and for the
        // axis title alike.
        DataSource source = scene.columnEntry(false);
        const auto run = f->placeSpectrum(AnalysisOp::interpolate, source, output, AnalysisParameters(),
                                          scene.sheet.columns[1], interactive, graph);
        QVERIFY(run);
        QCOMPARE(f.project().worksheets[1].columns[0].longName, std::string("X"));
        QCOMPARE(f.project().graphs.size(), graph ? std::size_t{2} : std::size_t{1});
        if (graph) {
            // A new graph gets a line with symbols, while a curve added to the source graph is a
            // plain line.
            QCOMPARE(f.project().graphs[1].plots[0].kind, PlotKind::lineSymbol);
            QCOMPARE(f.project().graphs[1].plots[0].color, RGBAColor::black);
            QCOMPARE(f.project().graphs[1].xAxis.title, std::string("X"));
            // The selection is checked only for the rows without a graph.
            return;
        }
        QVERIFY(!run->graphID);
        // Stays empty for a script, which matches the fixture, since it starts with nothing
        // selected.
        std::optional<SidebarItem> selected;
        if (interactive) selected = sidebar::Worksheet{run->worksheetID};
        QCOMPARE(f->selection(), selected);
    }
};

LUMETRAX_TEST_MAIN(FitResultsTest)

}  // namespace fit_results_test

#include "FitResultsTest.moc"

// The script window's shipped texts: the API Reference card byte for byte, the five examples
// in their order with translated titles, and the examples that make their own data run in an
// empty project and leave the worksheets and graphs they describe; the batch fit over a folder
// of CSV files fits every file.
#include <cmath>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "app/localization/L10n.hpp"
#include "app/scripting/ScriptReference.hpp"
#include "support/QtTestMain.hpp"

namespace script_examples_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The card as it must be shown, typed out independently of the program's table.
const char* const expectedCard = R"card(WORKSHEETS
  wks(name?)                    → Sheet   current worksheet, or by name
  newSheet(name?)               → Sheet
  importFile(path)              → Sheet   CSV / TXT / XLSX / JCAMP-DX (first sheet)
  importFiles(path)             → [Sheet] every sheet of an Excel file
  project.sheets / project.graphs
  sheet.name  sheet.rows  sheet.notes  sheet.columns  sheet.yColumns
  sheet.col("B" | 2 | "Long Name") → Column
  sheet.addCol({longName, units, comments, role, values}) → Column
  sheet.deleteCol(col)   sheet.show()   sheet.moveTo(folder)   sheet.remove()
  sheet.setValues(col | null, "formula", {longName, units, role, auto}) → Column
  sheet.sort(col, ascending = true)    sheet.extract("col(B) > 0.5 && i < 100") → new Sheet
  col.mask([rows…])  col.unmask([rows…])  col.maskWhere("col(B) < 0")   (rows start at 1; masked points are skipped by analyses)
        formula syntax as in Set Column Values: col(A), col("Long Name"), i, ln, exp, …
        auto: true (default) recalculates when referenced columns change

COLUMNS
  col.values (get/set array; null = empty)   col.texts   col.formula
  col.longName  col.units  col.comments  col.role ("x","y","yErr","xErr","label","disregard")
  col.length  col.min  col.max  col.sum  col.mean  col.sd

ANALYSIS  (all return a result object; results also go into worksheets)
  sheet.smooth(col, {method: "sg"|"average", window: 11, order: 2})
  sheet.normalize(col, {mode: "max"|"minmax"})
  sheet.derivative(col)        sheet.integrate(col)        → result.area
  sheet.baseline(col, {method: "als"|"poly"|"endpoints"|"shirley", lambda: 7, p: 0.001, order: 3, peaksDown})
  sheet.findPeaks(col, {prominence: 5, from, to, peaksDown, shoulders}) → result.peaks [{x, y, prominence, fwhm}]
  sheet.multiPeak(col, {shape: "gaussian"|"lorentzian"|"voigt", centers: [..], baselineType: "linear"})
  sheet.baseline(col, {anchors: [400, 520, 800]})              user-defined anchor points
  sheet.fft(col, {output: "amplitude"|"power"|"phase", window: "hanning"|"hamming"|"blackman"|"rect"})
  sheet.fftFilter(col, {type: "lowpass"|"highpass"|"bandpass"|"bandstop", cutoff, cutoff2})
  sheet.interpolate(col, {method: "spline"|"linear"|"pchip", points: 500 | step: 0.1})
  sheet.toMatrix(x, y, z, {method: "triangulation"|"regular"|"average"|"idw", nx: 60, ny: 60, plot: "heatmap"|"surface"|"bars"}) → Sheet
  sheet.stats("twoWayAnova", [factorA, factorB, response], {interaction: true})
  sheet.stats("descriptive"|"tTest"|"anova"|"correlation"|"normality", cols,
              {test: "one"|"paired", mu: 0, equalVariance, method: "spearman"}) → [{title, header, rows, notes, text}]
  sheet.fit(col, model, {from, to, initial: {A: 1}, fixed: {y0: 0}, lower: {}, upper: {}, weight, confidence, residuals})
        model: "linear", "poly" (order), "exp", "gaussian", "lorentzian",
               or any function in the library: ExpDec1, ExpDec2, Boltzmann, Hill, Gauss, Lorentz, PsdVoigt1,
               Langmuir, Freundlich, PseudoSecondOrder, Arrhenius, Cottrell, … or your own (fitFunctions())
        result.params  result.errors  result.derived  result.r2  result.adjR2  result.rss  result.n  result.table
  Common options: graph: true | graphId   (also draw the result on a graph)
                  auto: true (default)    (recalculate when the source data changes)
  result.columns   short names of the new columns;  result.sheet  name of the result worksheet

GRAPHS
  sheet.plot(cols, kind = "line", {template, name, doubleY, add: graphId}) → Graph
        kind: line scatter linesymbol column stacked area stick step heatmap box pie polar ternary
              surface waterfall scatter3d
  graph(name?)  graph.add(sheet, cols, kind)
  graph.set({title, xtitle, ytitle, ztitle, xmin, xmax, ymin, ymax, zmin, zmax, xstep, ystep, xlog, ylog,
             xreverse, yreverse, grid, width, height, font, fontSize, legend, azimuth, elevation,
             curves: [{color: "#rrggbb", lineWidth, legend, offsetY}]})
  graph.applyTemplate(name)   graph.saveAsTemplate(name)   graph.rescale()
  graph.export(path, {format: "pdf"|"svg"|"png"|"tif", dpi: 600})
  newLayout([g1, g2, …], {rows, cols, width, height, free})

PROJECT AND FILES
  newFolder(name, parent?) → Folder    folder.folder(name)    setFolder(folder | null)
  listFiles(dir, "*.csv")   readText(path)   writeText(path, text)
  basename(p)  stem(p)  dirname(p)   print(...)   alert(msg)   project.save(path?))card";

// Looks an example up by its id in the engine's own list and returns a reference into that list,
// so the tests run the shipped text itself.
const ScriptEngine::Example& example(const char* id) {
    for (const auto& e : ScriptEngine::examples())
        if (e.id == QLatin1String(id)) return e;
    // qFatal ends the process, so a misspelt id stops the whole test program here, and the
    // function needs no value to return after the loop.
    qFatal("no example %s", id);
}

// Returns a pointer into the project's own worksheet list, or null when no name matches. The first
// match wins. The pointer is good only while the list stays unchanged, so the tests call this
// after the script has finished.
const Worksheet* sheetNamed(const Project& project, const std::string& name) {
    for (const Worksheet& w : project.worksheets)
        if (w.name == name) return &w;
    return nullptr;
}

// Reads one number from a column. A row past the end throws from at(), while an empty cell comes
// back as NaN. NaN makes every < and >= comparison false, so an empty cell fails the range and
// tolerance checks below.
double cell(const Column& column, std::size_t row) {
    return column.values.vector().at(row).value_or(NAN);
}

}  // namespace

// Runs the shipped example texts through a real engine and then inspects the project they leave.
// Each test function has its own runner and its own home folder, so sheets, graphs and files from
// one example cannot reach the next.
class ScriptExamplesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    // Owns the engine, the project state and the printed lines of the current test. It is built in
    // init() and destroyed in cleanup().
    std::unique_ptr<NativeScriptRunner> runner;
    // Temporary folder that stands in for the user's home while a test runs. It is deleted from
    // disk when the pointer is reset.
    std::unique_ptr<QTemporaryDir> home;
    // The HOME value from before the first test, which cleanup() puts back after each one.
    QByteArray oldHome;

private slots:
    void initTestCase() {
        fixture.setUpProgram("ScriptExamplesTest");
        // Saved once for the whole program, before init() first overwrites the variable.
        oldHome = qgetenv("HOME");
    }
    void init() {
        fixture.setUpTest();
        home = std::make_unique<QTemporaryDir>();
        // QVERIFY leaves the function on failure, so HOME is never pointed at a folder that could
        // not be created.
        QVERIFY(home->isValid());
        // HOME is redirected before the runner is built, so a path starting with ~ that is
        // resolved from this variable leads into the temporary folder from the start.
        qputenv("HOME", home->path().toUtf8());
        runner = std::make_unique<NativeScriptRunner>();
    }
    void cleanup() {
        // The runner goes first, while its home folder still exists; the folder is deleted after
        // it.
        runner.reset();
        home.reset();
        qputenv("HOME", oldHome);
    }

    void referenceCardBytes() {
        // The comparison is made on UTF-8 bytes, where an arrow or an ellipsis counts as three.
        // The size below is therefore larger than the number of characters.
        const QByteArray bytes = ScriptReference::text().toUtf8();
        QCOMPARE(bytes, QByteArray(expectedCard));
        QCOMPARE(bytes.size(), 4467);
        // 60 line breaks separate 61 lines, because the last line has no break after it. The next
        // check states that ending separately.
        QCOMPARE(bytes.count('\n'), 60);
        QVERIFY(!bytes.endsWith('\n'));
        // The inner runs of blanks that align the columns are part of the text.
        QVERIFY(bytes.contains("  wks(name?)                    → Sheet   current worksheet, or by name\n"));
        // The continuation line of the stats entry is checked with its line break and its 14
        // leading blanks, so a change of indentation is caught here by name.
        QVERIFY(
            bytes.contains("\n              {test: \"one\"|\"paired\", mu: 0, equalVariance, method: \"spearman\"})"));
    }

    // Order matters in this test: ids and titles are compared position by position, not looked up.
    void examplesInOrder() {
        const auto& examples = ScriptEngine::examples();
        // Checked before the loop because a failed QCOMPARE leaves the function. The loop runs
        // over the examples and would otherwise index past the end of the two five-entry lists.
        QCOMPARE(examples.size(), std::size_t(5));
        const QStringList ids{"batchFit", "formulas", "format", "peaks", "surface"};
        const QStringList titles{"Batch: fit every file in a folder and collect the results",
                                 "Column math, formulas and statistics", "Plot and format a graph, then export it",
                                 "Peak table for every Y column", "3D surface from in-situ spectra"};
        for (std::size_t i = 0; i < examples.size(); ++i) {
            QCOMPARE(examples[i].id, ids[qsizetype(i)]);
            QCOMPARE(examples[i].titleKey, titles[qsizetype(i)]);
            QVERIFY(!examples[i].code.isEmpty());
            // Every title has its translations.
            QVERIFY(L10n::text(examples[i].titleKey, Lang::chinese) != examples[i].titleKey);
            // A text equal to its key is taken as a missing translation, so the check is that the
            // result differs from the key.
            QVERIFY(L10n::text(examples[i].titleKey, Lang::japanese) != examples[i].titleKey);
        }
        // One translation is pinned word for word, since the loop would accept a wrong text as
        // long as it differed from the key.
        QCOMPARE(L10n::text(examples[3].titleKey, Lang::chinese), QString("每个 Y 列的峰表"));
    }

    void formulasInEmptyProject() {
        // run() returns the error message of a failed run, so nullopt means the script reached its
        // end.
        QCOMPARE(runner->run(example("formulas").code), std::nullopt);
        const QStringList out = runner->outputs();
        QCOMPARE(out.size(), 1);
        // The example prints a mean and a spread with four decimals each. The pattern is anchored
        // at both ends, so extra text in the line fails too, and the line itself is shown on
        // failure.
        QVERIFY2(QRegularExpression(R"(^mean absorbance 0\.\d{4} ± 0\.\d{4}$)").match(out.front()).hasMatch(),
                 qPrintable(out.front()));

        const Project& project = runner->state().project();
        const Worksheet* tauc = sheetNamed(project, "Tauc");
        // The pointer is checked first, since a missing sheet would otherwise be dereferenced on
        // the next line.
        QVERIFY(tauc);
        QCOMPARE(tauc->columns.size(), std::size_t(4));
        const Column& a = tauc->columns[0];
        const Column& b = tauc->columns[1];
        const Column& energy = tauc->columns[2];
        const Column& squared = tauc->columns[3];
        QCOMPARE(a.longName, std::string("Wavelength"));
        QCOMPARE(a.units, std::string("nm"));
        QCOMPARE(b.longName, std::string("Absorbance"));
        // 300 to 600 nm in steps of 2 gives 300 / 2 + 1 = 151 rows, so the last index is 150.
        QCOMPARE(a.values.size(), std::size_t(151));
        QCOMPARE(cell(a, 0), 300.0);
        QCOMPARE(cell(a, 150), 600.0);
        double mean = 0;
        for (std::size_t i = 0; i < 151; ++i) {
            const double l = 300 + 2.0 * double(i);
            // A smooth step that falls from 1 to 0 around 420 nm: about 0.99995 at 300 nm, exactly
            // 0.5 at 420 nm and about 3e-7 at 600 nm.
            const double clean = 1 / (1 + std::exp((l - 420) / 12));
            // The noise is 0.02 times a number in [0, 1).
            QVERIFY(cell(b, i) >= clean && cell(b, i) < clean + 0.02);
            // Sums the stored cells already divided by the row count, so the total is the mean
            // that the printed line must show.
            mean += cell(b, i) / 151;
        }
        // Compares the printed mean with the one worked out from the worksheet, rounded to the
        // same four decimals. This ties the output to the stored data although the noise is not
        // known beforehand.
        QVERIFY(out.front().contains(QString::number(mean, 'f', 4)));

        QCOMPARE(energy.longName, std::string("h\\g(n)"));
        QCOMPARE(energy.units, std::string("eV"));
        QCOMPARE(energy.role, ColumnRole::x);
        // The formula is kept with the column as text, so the column can be recalculated; the
        // values it produced are checked separately below.
        QCOMPARE(energy.formula, std::optional<std::string>("1240/col(A)"));
        QCOMPARE(squared.longName, std::string("(\\g(a)h\\g(n))\\+(2)"));
        QCOMPARE(squared.formula, std::optional<std::string>("(2.303*col(B)*1240/col(A))^2"));
        // The first row, the middle of the step and the last row. Row 60 is 300 + 2 * 60 = 420 nm,
        // where the energy is 1240 / 420, about 2.952.
        for (std::size_t i : {0u, 60u, 150u}) {
            const double l = cell(a, i);
            QVERIFY(std::abs(cell(energy, i) - 1240 / l) < 1e-12);
            const double expected = std::pow(2.303 * cell(b, i) * 1240 / l, 2);
            // The tolerance is relative because the values differ widely in size: about 90 at 300
            // nm, but below 0.01 at 600 nm. The <= keeps the check valid even for an expected
            // value of zero.
            QVERIFY(std::abs(cell(squared, i) - expected) <= 1e-12 * expected);
        }

        QCOMPARE(project.graphs.size(), std::size_t(1));
        const Graph& graph = project.graphs[0];
        QCOMPARE(graph.title, std::string("Tauc plot"));
        QCOMPARE(graph.xAxis.title, std::string("h\\g(n) (eV)"));
        QCOMPARE(graph.plots.size(), std::size_t(1));
        QCOMPARE(graph.plots[0].kind, PlotKind::line);
        // The plot refers to its data by column id, so this shows that the curve is drawn from the
        // squared column and not from the absorbance.
        QCOMPARE(graph.plots[0].yColumnID, squared.id);
    }

    void surfaceInEmptyProject() {
        QCOMPARE(runner->run(example("surface").code), std::nullopt);
        const Project& project = runner->state().project();
        const Worksheet* data = sheetNamed(project, "In situ");
        QVERIFY(data);
        // One x column followed by 12 scans.
        QCOMPARE(data->columns.size(), std::size_t(13));
        const Column& x = data->columns[0];
        QCOMPARE(x.longName, std::string("2\\g(q)"));
        QCOMPARE(x.units, std::string("°"));
        QCOMPARE(x.values.size(), std::size_t(201));
        QCOMPARE(cell(x, 0), 20.0);
        QCOMPARE(cell(x, 200), 60.0);
        // Row 91 is 20 + 0.2 * 91 = 38.2. QCOMPARE compares doubles with a small relative
        // tolerance, so rounding in the step does not matter.
        QCOMPARE(cell(x, 91), 38.2);
        for (int k = 0; k < 12; ++k) {
            const Column& scan = data->columns[std::size_t(k + 1)];
            // The long names carry the temperature of the scan: 300 K for k = 0, up to 300 + 25 *
            // 11 = 575 K for k = 11.
            QCOMPARE(scan.longName, std::to_string(300 + 25 * k) + " K");
            QCOMPARE(scan.values.size(), std::size_t(201));
            // These rows are 20, 38, 45 and 60 on the x axis: both ends, the first peak's starting
            // position and the second peak's centre.
            for (std::size_t i : {0u, 90u, 125u, 200u}) {
                const double v = 20 + 0.2 * double(i);
                // The first peak moves down by 0.15 per scan. Its centre is 38 for k = 0 and 38 -
                // 0.15 * 11 = 36.35 for k = 11.
                const double d1 = v - 38 + 0.15 * k;
                // The second peak stays at 45 and fades with k: its height is 0.5 in the first
                // scan and 0.5 / 12, about 0.042, in the last.
                const double expected =
                    std::exp(-d1 * d1 / 0.3) + 0.5 * std::exp(-(v - 45) * (v - 45) / 0.5) * (1 - k / 12.0);
                // An absolute tolerance, because the expected values at both ends of the range are
                // practically zero.
                QVERIFY(std::abs(cell(scan, i) - expected) < 1e-9);
            }
        }
        QCOMPARE(project.graphs.size(), std::size_t(2));
        const Graph& surface = project.graphs[0];
        const Graph& waterfall = project.graphs[1];
        // The two checks for emptiness come before the loops, which would pass without testing
        // anything on a graph that has no plots.
        QVERIFY(!surface.plots.empty());
        QVERIFY(!waterfall.plots.empty());
        for (const PlotSpec& plot : surface.plots) QCOMPARE(plot.kind, PlotKind::surface3D);
        for (const PlotSpec& plot : waterfall.plots) QCOMPARE(plot.kind, PlotKind::waterfall3D);
        QCOMPARE(surface.yAxis.title, std::string("T (K)"));
        // The 3D settings are optional on a graph, so their presence is checked before they are
        // read.
        QVERIFY(surface.view3D);
        QCOMPARE(surface.view3D->zAxis.title, std::string("Intensity"));
        QCOMPARE(waterfall.yAxis.title, std::string("T (K)"));
        QVERIFY(waterfall.view3D);
        QCOMPARE(waterfall.view3D->azimuth, -30.0);
        QCOMPARE(waterfall.view3D->elevation, 30.0);
    }

    // Two peak files in ~/Desktop/data: one summary row per file with the fitted centre.
    void batchFitOverAFolder() {
        // The folder lies under the temporary HOME, so the example finds these files and not the
        // user's own.
        const QString dataFolder = home->path() + "/Desktop/data";
        QVERIFY(QDir().mkpath(dataFolder));
        const double centers[] = {4.2, 6.5};
        for (int f = 0; f < 2; ++f) {
            // The file is closed at the end of each pass of the loop, which writes its buffered
            // lines to disk before the script reads them.
            QFile file(dataFolder + QString("/run%1.csv").arg(f + 1));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x,y\n");
            for (int i = 0; i <= 100; ++i) {
                const double x = i * 0.1;
                // A Gaussian of height 8 and width parameter 0.6 on an offset of 0.5, so the value
                // at the centre is 8.5. Both centres fall on the 0.1 grid, in rows 42 and 65.
                const double y = 0.5 + 8 * std::exp(-2 * (x - centers[f]) * (x - centers[f]) / (0.6 * 0.6));
                // 17 significant digits are enough to restore a double exactly, so the file adds
                // no rounding noise to the fit.
                file.write(QByteArray::number(x, 'g', 17) + "," + QByteArray::number(y, 'g', 17) + "\n");
            }
        }
        QCOMPARE(runner->run(example("batchFit").code), std::nullopt);
        const QStringList out = runner->outputs();
        QCOMPARE(out.size(), 2);
        // Only the start of the line is fixed; what follows R² is left open. The name run1 is the
        // file name without its extension.
        QVERIFY2(out[0].startsWith("run1 xc = 4.200 R² = 1.0000"), qPrintable(out[0]));
        QVERIFY2(out[1].startsWith("run2 xc = 6.500 R² = 1.0000"), qPrintable(out[1]));

        const Project& project = runner->state().project();
        const Worksheet* summary = sheetNamed(project, "Fit Summary");
        QVERIFY(summary);
        QCOMPARE(summary->columns.size(), std::size_t(5));
        QCOMPARE(summary->columns[0].longName, std::string("File"));
        QCOMPARE(summary->columns[0].role, ColumnRole::label);
        QCOMPARE(summary->columns[1].longName, std::string("Center"));
        QCOMPARE(summary->columns[2].longName, std::string("FWHM"));
        QCOMPARE(summary->columns[3].longName, std::string("Area"));
        QCOMPARE(summary->columns[4].longName, std::string("R²"));
        // The fit must recover the centres that the files were made with. Row 0 belongs to run1
        // and row 1 to run2.
        QVERIFY(std::abs(cell(summary->columns[1], 0) - 4.2) < 1e-6);
        QVERIFY(std::abs(cell(summary->columns[1], 1) - 6.5) < 1e-6);
        // Both peaks have the same width.
        QVERIFY(std::abs(cell(summary->columns[2], 0) - cell(summary->columns[2], 1)) < 1e-6);
        // A cell without text yields a null pointer. The empty string used in its place makes the
        // comparison fail instead of crashing.
        QCOMPARE(summary->columns[0].textPointer(0) ? *summary->columns[0].textPointer(0) : std::string(),
                 std::string("run1"));
        // The imported sheets and their graphs went into the folder; the summary stays outside.
        QVERIFY(!summary->folderID);
        // One graph per file. The count also keeps the folder check below from passing on an empty
        // list.
        QCOMPARE(project.graphs.size(), std::size_t(2));
        for (const Graph& graph : project.graphs)
            QCOMPARE(project.folderPath(graph.folderID), std::string("Batch fit"));
    }
};

LUMETRAX_TEST_MAIN(ScriptExamplesTest)

}  // namespace script_examples_test

#include "ScriptExamplesTest.moc"

// Batch run tests: the configuration's defaults and choices, the run over a folder of small CSV
// files (folders, graphs, exported files, the log line by line, the summary against values worked
// out here), one undo step, cancel after a file, a malformed file skipped, and the event loop
// running during the run.
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_set>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "ActionsFixture.hpp"
#include "app/actions/BatchSummary.hpp"
#include "app/render/export/ExportPage.hpp"
#include "app/state/LongTask.hpp"
#include "app/state/ScriptedPrompter.hpp"
#include "support/QtTestMain.hpp"
#include "support/ZipWriter.hpp"

namespace batch_run_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The marks that open or join parts of a log line, with their blanks: tick for a processed column,
// cross for something that failed or was cancelled, arrow between file and column. The tests
// compare whole lines, so the blanks matter.
const QString tick = QString::fromUtf8("\u2713 ");
const QString cross = QString::fromUtf8("\u2717 ");
const QString arrow = QString::fromUtf8(" \u25b8 ");

// The Gaussian y0 + H·exp(−4 ln2 (x − xc)² / w²) on x = 0, 0.1, … 10.
struct Gauss {
    // w is the full width at half maximum: at x = xc ± w/2 the exponent is −ln 2, so the curve
    // stands at y0 + h/2. With {0, 5, 2, 10}, at(6) is 5.
    double y0, xc, w, h;
    double at(double x) const { return y0 + h * std::exp(-4 * std::log(2.0) * (x - xc) * (x - xc) / (w * w)); }
};

// A failed QVERIFY here marks the test as failed but returns only from this helper, so the caller
// goes on. The QFile destructor flushes and closes the file, so it can be read as soon as the
// helper returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Seventeen significant digits bring each double back unchanged when the text is parsed, which is
// what allows the tight tolerances on the areas.
QByteArray gaussCSV(const Gauss& g) {
    QByteArray text = "x,signal\n";
    for (int i = 0; i <= 100; ++i) {
        // x is computed from the index instead of being summed up, so it is the same double that
        // trapezoid() uses.
        const double x = i * 0.1;
        text += QByteArray::number(x, 'g', 17) + "," + QByteArray::number(g.at(x), 'g', 17) + "\n";
    }
    return text;
}

// The trapezoid rule over the 100 intervals between the points gaussCSV writes. It is the area of
// the sampled data, not the analytic integral, so it can be compared closely with what a run
// integrates.
double trapezoid(const Gauss& g) {
    double sum = 0;
    for (int i = 0; i < 100; ++i) sum += 0.5 * (g.at(i * 0.1) + g.at((i + 1) * 0.1)) * 0.1;
    return sum;
}

// Returns the first match, or null if there is none. The pointer leads into the sheet's own
// columns and is good only while they stay in place.
const Column* columnNamed(const Worksheet& sheet, const std::string& longName) {
    for (const Column& c : sheet.columns)
        if (c.longName == longName) return &c;
    return nullptr;
}

// The name is matched by its beginning because the run puts a number after it, as in "Batch
// Summary1". The pointer leads into the project, so it has to be looked up again after another run
// or an undo.
const Worksheet* summaryOf(const Project& p) {
    for (const Worksheet& w : p.worksheets)
        if (w.name.starts_with("Batch Summary")) return &w;
    return nullptr;
}

// Returns a copy, so the result can be kept while the project changes.
std::optional<ProjectFolder> folderNamed(const Project& p, const std::string& name) {
    for (const ProjectFolder& f : p.projectFolders())
        if (f.name == name) return f;
    return std::nullopt;
}

QUrl fileURL(const QTemporaryDir& dir, const QString& name) {
    return QUrl::fromLocalFile(dir.filePath(name));
}

// A workbook whose sheets each hold x = 0 … 10 in A and a line of slope n in B (n = 1, 2, …).
QByteArray lineWorkbook(int sheets) {
    using lumetrax::testsupport::ZipWriter;
    // The workbook part and its relationships part grow side by side. The r:id of a sheet and the
    // Id of its relationship must be the same "rId" and number, since that is how a sheet name is
    // tied to its XML part.
    std::string book = R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    std::string rels = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    ZipWriter zip;
    zip.deflated("[Content_Types].xml", "<Types/>");
    for (int s = 1; s <= sheets; ++s) {
        const std::string n = std::to_string(s);
        book += "<sheet name=\"Run" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        std::string data = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
        for (int i = 0; i <= 10; ++i) {
            // Rows count from 1 and x from 0, so x = 0 stands in row 1.
            const std::string r = std::to_string(i + 1);
            // B holds s·i + 3: on sheet 2 the last row is 2·10 + 3 = 23. The slope tells the
            // sheets apart while the intercept stays 3.
            data += "<row r=\"" + r + "\"><c r=\"A" + r + "\"><v>" + std::to_string(i) + "</v></c><c r=\"B" + r +
                    "\"><v>" + std::to_string(s * i + 3) + "</v></c></row>";
        }
        zip.deflated("xl/worksheets/sheet" + n + ".xml", data + "</sheetData></worksheet>");
    }
    // These two parts can be added only after the loop, when they list each sheet.
    zip.deflated("xl/workbook.xml", book + "</sheets></workbook>");
    zip.deflated("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    const std::vector<std::uint8_t> bytes = zip.build();
    // The size is passed because zip data contains zero bytes, at which a plain C string would
    // end. The constructor copies the bytes, so the local vector may go out of scope.
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Names, values and errors belong together by index, so the three lists must have the same length.
// Derived values come without errors. NAN stands for an error or R² that does not exist.
FitResult fitOf(std::vector<std::string> names, std::vector<double> values, std::vector<double> errors,
                std::vector<NamedValue> derived, double r2) {
    FitResult fit;
    fit.parameterNames = std::move(names);
    fit.values = std::move(values);
    fit.errors = std::move(errors);
    fit.derived = std::move(derived);
    fit.rSquared = r2;
    return fit;
}

std::vector<std::string> longNames(const Worksheet& sheet) {
    std::vector<std::string> out;
    for (const Column& c : sheet.columns) out.push_back(c.longName);
    return out;
}

// Turns the cells into optionals so that an empty cell compares as nullopt. The length is kept
// too, so a column with extra empty cells at its end would not pass as equal.
std::vector<std::optional<double>> cellsOf(const Column& column) {
    std::vector<std::optional<double>> out;
    for (std::size_t i = 0; i < column.values.size(); ++i) out.push_back(column.values[i]);
    return out;
}

}  // namespace

// Runs go through runBatch on an EditingFixture; the log it returns, split at newlines, is checked
// together with the project it leaves. Expected numbers come from the helpers above and not from
// the code under test. Each test creates its own folders and fixtures, so the order of the tests
// does not matter to their data.
class BatchRunTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so that work put off by one
    // does not spill into the next.
    void cleanup() { runDelayedBlocks(10000); }

    // The tests below lean on these defaults: they set only the fields they exercise and expect
    // the first Y column, no processing and no fit otherwise.
    void testConfigDefaults() {
        const BatchConfig c;
        QVERIFY(c.files.empty());
        QCOMPARE(c.columns, BatchConfig::ColumnChoice::first);
        QVERIFY(c.columnName.empty());
        QVERIFY(!c.baseline && !c.smooth && !c.normalize && !c.findPeaks && !c.integrate && !c.limitRange);
        QCOMPARE(c.baselineMethod, BaselineMethod::asymmetricLeastSquares);
        QCOMPARE(c.lambdaExponent, 7);
        QCOMPARE(c.window, 11);
        QCOMPARE(c.normalizeMode, NormalizeMode::maximum);
        QCOMPARE(c.prominence, 5.0);
        QVERIFY(c.fit.isNone());
        QCOMPARE(c.rangeMin, 0.0);
        QCOMPARE(c.rangeMax, 0.0);
        QVERIFY(c.plotKind == PlotKind::line);
        QVERIFY(!c.overlay && !c.templateID && !c.exportGraphs && !c.exportFolder);
        QCOMPARE(c.exportFormat, ExportFormat::png);
        QCOMPARE(c.exportDPI, 600.0);
        QVERIFY(c.folderPerFile);
    }

    // The stored spelling is exact: "First" with a capital and the empty string are refused
    // instead of falling back to a default.
    void testChoices() {
        QCOMPARE(BatchConfig::rawValue(BatchConfig::ColumnChoice::named), std::string_view("named"));
        QVERIFY(BatchConfig::columnChoice("all") == BatchConfig::ColumnChoice::all);
        QVERIFY(!BatchConfig::columnChoice("First"));
        QVERIFY(!BatchConfig::columnChoice(""));
        using F = BatchConfig::FitChoice;
        const F gauss = F::builtIn(FitModelKind::gaussian);
        QVERIFY(gauss == F::builtIn(FitModelKind::gaussian));
        QVERIFY(gauss != F::builtIn(FitModelKind::lorentzian));
        // The kind of choice is part of its identity. A user function that happens to be called
        // "gaussian" is not the built-in model, and one with an empty name is not the same as no
        // fit.
        QVERIFY(gauss != F::custom("gaussian"));
        QVERIFY(F::none() != F::custom(""));
        // Four entries with one duplicate leave three. This needs the hash to agree with equality,
        // or the two equal Gaussians could both stay in the set.
        std::unordered_set<F> set{gauss, F::builtIn(FitModelKind::gaussian), F::custom("gaussian"), F::none()};
        QCOMPARE(set.size(), std::size_t(3));
        QCOMPARE(std::hash<F>{}(F::custom("a")), std::hash<F>{}(F::custom("a")));
    }

    // The summary's columns from the rows of three files: two models whose parameters share
    // columns by name (a held parameter included), a row without a fit, derived values without
    // error columns, padding, non-finite values as empty cells, the strongest peak by |y|.
    void testSummaryColumns() {
        BatchSummary summary;
        // startRow opens a row, and the recordFit and recordPeaks calls after it fill that row
        // until the next startRow. The order of the calls therefore decides which file a value
        // belongs to.
        summary.startRow("a", "Signal");
        // The " (fixed)" mark must be cut from the name, or xc of this file and xc of file c would
        // end up in two columns. Its NAN error becomes an empty cell.
        summary.recordFit(fitOf({"y0", "xc (fixed)", "w"}, {1, 5, 2}, {0.1, NAN, 0.2}, {{"FWHM", 2.5}}, 0.99));
        std::vector<Peak> peaks(3);
        // The first two peaks are equally strong in magnitude, 4 each, at x = 1 and x = 2. The
        // result has to be 1, so a later peak replaces an earlier one only if it is truly
        // stronger.
        peaks[0].x = 1, peaks[0].y = -4;
        peaks[1].x = 2, peaks[1].y = 4;
        peaks[2].x = 3, peaks[2].y = 3;
        summary.recordPeaks(&peaks);
        summary.startRow("b", "B");
        // Null means that no peaks were looked for and leaves the count empty. The empty list
        // passed for file c means that none were found and gives 0.
        summary.recordPeaks(nullptr);
        summary.startRow("c", "C");
        // A name that occurs twice has one column, and the second entry overwrites value and error
        // together: infinity and 1 give way to 7 and 2.
        summary.recordFit(fitOf({"xc", "k", "k"}, {6, INFINITY, 7}, {0.5, 1, 2}, {}, NAN));
        const std::vector<Peak> none;
        summary.recordPeaks(&none);
        const Worksheet sheet = summary.build("Batch Summary1", "log", std::nullopt, Lang::english);

        // Fit columns come in the order in which their names first appear, each parameter followed
        // by its error. That puts FWHM, derived in the first row, before k, first seen in the
        // third. R² and the peak columns come last whatever the rows held.
        QCOMPARE(longNames(sheet), (std::vector<std::string>{"File", "Column", "y0", "y0 error", "xc", "xc error", "w",
                                                             "w error", "FWHM", "k", "k error", "R\u00b2",
                                                             "Number of peaks", "Strongest peak at"}));
        std::string shortNames;
        for (const Column& c : sheet.columns) shortNames += c.shortName;
        QCOMPARE(shortNames, std::string("ABCDEFGHIJKLMN"));
        QCOMPARE(sheet.columns[0].role, ColumnRole::label);
        QCOMPARE(sheet.columns[3].role, ColumnRole::yError);
        using N = std::vector<std::optional<double>>;
        // A column is padded with empty cells up to a later value but not after its last one, so
        // the expected lists differ in length although the summary has three rows.
        const auto col = [&](std::size_t i) { return cellsOf(sheet.columns[i]); };
        QCOMPARE(col(2), (N{1.0}));                              // y0: first row only, not padded after
        QCOMPARE(col(4), (N{5.0, std::nullopt, 6.0}));           // held in a, free in c: one column
        QCOMPARE(col(5), (N{std::nullopt, std::nullopt, 0.5}));  // the held one has no error
        QCOMPARE(col(8), (N{2.5}));                              // derived, no error column
        QCOMPARE(col(9), (N{std::nullopt, std::nullopt, 7.0}));  // a name twice: the later value stays
        QCOMPARE(col(10), (N{std::nullopt, std::nullopt, 2.0}));
        QCOMPARE(col(11), (N{0.99, std::nullopt, std::nullopt}));  // R² NaN in c: empty
        QCOMPARE(col(12), (N{3.0, std::nullopt, 0.0}));
        QCOMPARE(col(13), (N{1.0, std::nullopt, std::nullopt}));  // |−4| ties 4: the earlier wins
        // The text column has an entry for each row, also for file b, which has no numbers.
        QCOMPARE(sheet.columns[1].texts->size(), std::size_t(3));
    }

    // Integration, the processing chain and the plot follow the source forward; a constant offset
    // stays in the area (the run's area is the plain trapezoid of what it integrates).
    void testChainAndOffsetArea() {
        QTemporaryDir data;
        // The offset 1 over a range of 10 adds 10 to the peak's area of about 21.3. If the run
        // took a baseline off first, the area would be near 21.3 instead of 31.3.
        const Gauss g{1, 5, 2, 10};
        writeFile(data.filePath("o.csv"), gaussCSV(g));
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = {fileURL(data, "o.csv")};
        c.integrate = true;
        f->runBatch(c);
        const Column* area = columnNamed(*summaryOf(f.project()), "Area");
        QVERIFY(area);
        QVERIFY2(std::abs(*area->values[0] - trapezoid(g)) < 1e-9 * trapezoid(g),
                 QByteArray::number(*area->values[0], 'g', 17) + " vs " + QByteArray::number(trapezoid(g), 'g', 17));

        // Smoothing then normalisation to the maximum: the graph plots the last column made and
        // the Gaussian fitted to it has its top at 1 (plus the offset scaled with it).
        EditingFixture h(Project{});
        // The configuration is reused with the file unchanged; only the steps differ. The second
        // fixture keeps the first run's sheets and summary out of the lookups below.
        c.integrate = false;
        c.smooth = true;
        c.window = 5;
        c.normalize = true;
        c.fit = BatchConfig::FitChoice::builtIn(FitModelKind::gaussian);
        const QStringList lines = h->runBatch(c).split('\n');
        // Without an export there is a single line for the column. It names the file without its
        // extension and the column by its short name B, followed by R².
        QVERIFY2(lines.size() == 1 && lines[0].startsWith(tick + "o" + arrow + "B  R\u00b2 = "), qPrintable(lines.join('|')));
        const Worksheet* sheet = nullptr;
        for (const Worksheet& w : h.project().worksheets)
            if (w.name == "o") sheet = &w;
        QVERIFY(sheet);
        QVERIFY(sheet->columns.size() >= 4);  // x, signal, smoothed, normalised (and the fit's columns)
        double top = 0;
        // A cell may be empty, so it is tested before it is read. Column 3 is the normalised one,
        // after x, signal and smoothed.
        for (std::size_t i = 0; i < sheet->columns[3].values.size(); ++i)
            if (sheet->columns[3].values[i]) top = std::max(top, *sheet->columns[3].values[i]);
        QVERIFY(std::abs(top - 1) < 1e-12);
        const Graph* graph = nullptr;
        for (const Graph& gr : h.project().graphs)
            if (gr.name == "o_1") graph = &gr;
        QVERIFY(graph && !graph->plots.empty());
        // Each step works on the column the step before it made, and the plot has to show the end
        // of that chain, not the raw signal.
        QVERIFY(graph->plots.front().yColumnID == sheet->columns[3].id);
        const Worksheet* sum = summaryOf(h.project());
        const Column* y0 = columnNamed(*sum, "y0");
        const Column* height = columnNamed(*sum, "H (height)");
        QVERIFY(y0 && height);
        // The top of the fitted curve is offset plus height: roughly 1/11 + 10/11 = 1, since
        // normalisation scales the offset as well. The tolerance is wide because a smoothed
        // Gaussian is no longer exactly Gaussian.
        QVERIFY2(std::abs(*y0->values[0] + *height->values[0] - 1) < 0.01,
                 QByteArray::number(*y0->values[0] + *height->values[0]));
    }

    // Overlay mode: one graph for the run with a plot per file named after it, filed in the batch
    // folder, exported once at the end; no per-column export.
    void testOverlay() {
        QTemporaryDir data, out;
        writeFile(data.filePath("p.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        writeFile(data.filePath("q.csv"), gaussCSV(Gauss{0, 4, 2, 2}));
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = {fileURL(data, "p.csv"), fileURL(data, "q.csv")};
        c.overlay = true;
        c.exportGraphs = true;
        c.exportDPI = 72;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        const QStringList lines = f->runBatch(c).split('\n');
        // The export line comes last, because the shared graph is complete only after the last
        // file. In a run without overlay the export line stands before the line of its column.
        QCOMPARE(lines, (QStringList{tick + "p" + arrow + "B", tick + "q" + arrow + "B", "\u2192 batch_overlay.png"}));
        QVERIFY(QFile::exists(out.filePath("batch_overlay.png")));
        // Exactly one file shows that the single columns were not exported besides the overlay.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 1);
        QCOMPARE(f.project().graphs.size(), std::size_t(1));
        const Graph& overlay = f.project().graphs.front();
        QCOMPARE(overlay.name, std::string("Batch overlay"));
        QCOMPARE(overlay.plots.size(), std::size_t(2));
        QCOMPARE(overlay.plots[0].legendName, std::string("p"));
        QCOMPARE(overlay.plots[1].legendName, std::string("q"));
        const Worksheet* sum = summaryOf(f.project());
        QVERIFY(sum && overlay.folderID == sum->folderID);
    }

    // A workbook gives a worksheet per sheet, each processed; its exports do not collide; a
    // template styles every new graph; an export folder that cannot be written is logged per
    // file while the run goes on.
    void testWorkbookTemplateAndFailedExport() {
        QTemporaryDir data, out;
        writeFile(data.filePath("book.xlsx"), lineWorkbook(2));
        // A regular file takes the place of a folder on the export path, so creating
        // "plain/inside" fails with ENOTDIR whatever rights the user running the test has.
        writeFile(out.filePath("plain"), "a file, not a folder");
        EditingFixture f(Project{});
        Graph styled = Graph::placeholder();
        styled.id = Uuid::random();
        // An unusual width serves as the marker by which the template is recognised in the new
        // graphs.
        styled.widthCM = 15.5;
        Project withGraph;
        withGraph.graphs.push_back(styled);
        // The graph has to be in the current project before saveTemplate can find it by id. The
        // project is then replaced by an empty one, so the run has to get the style from the saved
        // template and not from a graph lying around.
        f->setProject(std::move(withGraph));
        const std::optional<GraphTemplate> saved = f->saveTemplate("Wide", styled.id);
        QVERIFY(saved);
        f->setProject(Project{});

        BatchConfig c;
        c.files = {fileURL(data, "book.xlsx")};
        c.templateID = saved->id;
        c.fit = BatchConfig::FitChoice::builtIn(FitModelKind::linear);
        c.exportGraphs = true;
        c.exportFolder = QUrl::fromLocalFile(out.filePath("plain/inside"));
        const QStringList lines = f->runBatch(c).split('\n');
        // Two lines for each of the two sheets: the failed export, then the column's own line,
        // which still gets its tick.
        QCOMPARE(lines.size(), 4);
        // Each line says why: the system's description of the failed write, which names the path.
        const QString dash = QString::fromUtf8(" \u2014 ");
        QVERIFY2(lines[0].startsWith(cross + "Export failed. book_B.png" + dash), qPrintable(lines[0]));
        // The expected text is asked of the system at run time, so the check does not depend on
        // the wording or language of the message.
        QVERIFY2(lines[0].contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))), qPrintable(lines[0]));
        QVERIFY(lines[1].startsWith(tick + "book" + arrow + "B  R\u00b2 = 1.00000"));
        // The second sheet gets the suffix _2 although the first file was never written: names are
        // told apart within the run, not by what is on disk.
        QVERIFY2(lines[2].startsWith(cross + "Export failed. book_B_2.png" + dash), qPrintable(lines[2]));
        QVERIFY(lines[3].startsWith(tick + "book" + arrow + "B  R\u00b2 = 1.00000"));
        // A failed export costs only the file; both graphs stay in the project.
        QCOMPARE(f.project().graphs.size(), std::size_t(2));
        for (const Graph& graph : f.project().graphs) QCOMPARE(graph.widthCM, 15.5);
        const Worksheet* sum = summaryOf(f.project());
        QVERIFY(sum);
        const Column* slope = columnNamed(*sum, "Slope");
        const Column* intercept = columnNamed(*sum, "Intercept");
        QVERIFY2(slope && intercept, qPrintable(QString::fromStdString(sum->columns.back().longName)));
        // Row 0 is sheet 1 and row 1 is sheet 2, so the slopes are 1 and 2 in that order, with the
        // intercept 3 in both.
        QVERIFY(std::abs(*slope->values[0] - 1) < 1e-9 && std::abs(*slope->values[1] - 2) < 1e-9);
        QVERIFY(std::abs(*intercept->values[0] - 3) < 1e-9 && std::abs(*intercept->values[1] - 3) < 1e-9);
    }

    // A user function by name; a name the library does not know skips the fit without a line; the
    // "named" column choice and the line for a worksheet without a matching column.
    void testCustomFitAndNamedColumns() {
        QTemporaryDir data;
        QByteArray text = "t,up,down\n";
        for (int i = 0; i <= 20; ++i) {
            const double t = i * 0.5;
            // The "up" column is exact, without noise: 4·exp(−0.3 t) + 1. The fit can therefore be
            // held to R² = 1.00000 and to k = 0.3 within 1e-7.
            text += QByteArray::number(t) + "," + QByteArray::number(4 * std::exp(-0.3 * t) + 1, 'g', 17) + "," +
                    QByteArray::number(-t) + "\n";
        }
        writeFile(data.filePath("d.csv"), text);
        EditingFixture f(Project{});
        // The start values 3, 0.2 and 0 are near the true 4, 0.3 and 1 but not equal to them, so
        // the fit has to move. The derived half-life is ln 2 / 0.3, about 2.31.
        CustomFitFunction decay("", "My decay", "User Defined", "A*exp(-k*x) + c",
                                {FitParameter("A", "3"), FitParameter("k", "0.2"), FitParameter("c", "0")},
                                {DerivedQuantity("half-life", "ln(2)/k")}, "", false);
        // The configuration refers to the function by name alone, so it must be in the library
        // before the run starts.
        f->fitLibrary().save(decay);
        BatchConfig c;
        c.files = {fileURL(data, "d.csv")};
        c.columns = BatchConfig::ColumnChoice::named;
        // The header says "up": column names are matched without regard to case.
        c.columnName = "UP";
        c.fit = BatchConfig::FitChoice::custom("My decay");
        QStringList lines = f->runBatch(c).split('\n');
        QVERIFY2(lines.size() == 1 && lines[0].startsWith(tick + "d" + arrow + "B  R\u00b2 = 1.00000"), qPrintable(lines.join('|')));
        const Worksheet* sum = summaryOf(f.project());
        QCOMPARE(longNames(*sum), (std::vector<std::string>{"File", "Column", "A", "A error", "k", "k error", "c",
                                                            "c error", "half-life", "R\u00b2"}));
        QVERIFY(std::abs(*columnNamed(*sum, "k")->values[0] - 0.3) < 1e-7);
        QVERIFY(std::abs(*columnNamed(*sum, "half-life")->values[0] - std::log(2.0) / 0.3) < 1e-6);

        EditingFixture h(Project{});
        c.fit = BatchConfig::FitChoice::custom("Nobody's function");
        c.columnName = "nothing";
        lines = h->runBatch(c).split('\n');
        // With no matching column the worksheet's name stands after the arrow in place of a
        // column. No row was started, so no summary is made either.
        QCOMPARE(lines, (QStringList{cross + "d" + arrow + "d: no matching Y column"}));
        QVERIFY(!summaryOf(h.project()));
        c.columnName = "down";
        lines = h->runBatch(c).split('\n');
        // The unknown function is passed over: the column counts as processed, and its line merely
        // has no R². "down" is the third column, hence C.
        QCOMPARE(lines, (QStringList{tick + "d" + arrow + "C"}));
    }

    void testRun() {
        QTemporaryDir data, out;
        const Gauss g1{0, 5, 2, 10}, g2{0, 4, 1.5, 6};
        writeFile(data.filePath("g1.csv"), gaussCSV(g1));
        // A header and one row of words, with no number to read. It stands between two good files
        // to show that the run carries on after it.
        writeFile(data.filePath("bad.csv"), "alpha,beta\nfoo,bar\n");
        writeFile(data.filePath("g2.csv"), gaussCSV(g2));
        EditingFixture f(Project{});
        // The run files its results in folders of its own and must then put the active folder
        // back, so that what the user makes next does not land in the batch folder.
        const std::optional<Uuid> activeBefore = f->activeFolderID();

        BatchConfig c;
        c.files = {fileURL(data, "g1.csv"), fileURL(data, "bad.csv"), fileURL(data, "g2.csv")};
        c.integrate = true;
        c.findPeaks = true;
        c.fit = BatchConfig::FitChoice::builtIn(FitModelKind::gaussian);
        c.exportGraphs = true;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        c.exportDPI = 72;
        const QString log = f->runBatch(c);
        const QStringList lines = log.split('\n');

        // Two lines for each good file, the export before the column, and one for the bad file in
        // its place in the order.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], "\u2192 g1_B.png");
        QVERIFY(lines[1].startsWith(tick + "g1" + arrow + "B  R\u00b2 = 1.00000"));
        QCOMPARE(lines[2], cross + "bad: No numeric data could be read from: bad.csv");
        QCOMPARE(lines[3], "\u2192 g2_B.png");
        QVERIFY(lines[4].startsWith(tick + "g2" + arrow + "B  R\u00b2 = 1.00000"));
        QVERIFY(QFile::exists(out.filePath("g1_B.png")) && QFile::exists(out.filePath("g2_B.png")));

        const Project& p = f.project();
        std::optional<ProjectFolder> batch;
        for (const ProjectFolder& folder : p.projectFolders())
            if (folder.name.starts_with("Batch ") && !folder.parentID) batch = folder;
        QVERIFY(batch);
        // The name holds the time of the run, so only its length can be compared.
        QCOMPARE(QString::fromStdString(batch->name).size(), QString("Batch 2026-01-01 00.00").size());
        const std::optional<ProjectFolder> perFile = folderNamed(p, "g1");
        QVERIFY(perFile && perFile->parentID == batch->id);
        bool graphFound = false;
        for (const Graph& graph : p.graphs)
            if (graph.name == "g1_1") graphFound = graph.folderID == perFile->id;
        QVERIFY(graphFound);
        QVERIFY(f->activeFolderID() == activeBefore);
        QVERIFY(f->isDirty());

        const Worksheet* sum = summaryOf(p);
        QVERIFY(sum);
        QCOMPARE(sum->name, std::string("Batch Summary1"));
        QVERIFY(sum->folderID == batch->id);
        // The summary's notes keep the same log that runBatch returns, the failed file's line
        // included.
        QCOMPARE(QString::fromStdString(sum->notes), log);
        QCOMPARE(sum->columns[0].longName, std::string("File"));
        // Row 1 is g2, the third file: a file that could not be read takes up no row.
        QCOMPARE(sum->columns[0].text(1).value_or(""), std::string("g2"));
        // The summary names the column by its long name, while the log uses the short name B.
        QCOMPARE(sum->columns[1].text(0).value_or(""), std::string("signal"));
        const Column* xc = columnNamed(*sum, "xc");
        QVERIFY(xc);
        QVERIFY(std::abs(*xc->values[0] - 5) < 1e-6 && std::abs(*xc->values[1] - 4) < 1e-6);
        QVERIFY(columnNamed(*sum, "xc error"));
        const Column* area = columnNamed(*sum, "Area");
        QVERIFY(area);
        QVERIFY2(std::abs(*area->values[0] - trapezoid(g1)) < 1e-6 * trapezoid(g1), QByteArray::number(*area->values[0], 'g', 17) + " vs " + QByteArray::number(trapezoid(g1), 'g', 17));
        QVERIFY(std::abs(*area->values[1] - trapezoid(g2)) < 1e-6 * trapezoid(g2));
        const Column* peaks = columnNamed(*sum, "Number of peaks");
        const Column* strongest = columnNamed(*sum, "Strongest peak at");
        QVERIFY(peaks && strongest);
        QCOMPARE(*peaks->values[0], 1.0);
        // Both centres are sample points, x = 5 at index 50 and x = 4 at index 40, so the peak
        // position can be checked almost exactly.
        QVERIFY(std::abs(*strongest->values[0] - 5) < 1e-9);
        QVERIFY(std::abs(*strongest->values[1] - 4) < 1e-9);
        const Column* r2 = columnNamed(*sum, "R\u00b2");
        QVERIFY(r2 && std::abs(*r2->values[0] - 1) < 1e-9);
        // The finished run leaves the summary selected in the sidebar.
        QVERIFY(f->selection() == SidebarItem{sidebar::Worksheet{sum->id}});

        // One undo step, across the yields, takes back all of it.
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
        f->undo();
        // The project is asked anew after the undo instead of through sum or batch: sum pointed
        // into the worksheets as they were before it.
        QVERIFY(f.project().projectFolders().empty());
        QVERIFY(f.project().graphs.empty());
        QVERIFY(!summaryOf(f.project()));
    }

    void testCancelAfterSecondFile() {
        QTemporaryDir data;
        QList<QUrl> urls;
        std::vector<QUrl> files;
        for (int i = 1; i <= 4; ++i) {
            const QString name = QString("f%1.csv").arg(i);
            writeFile(data.filePath(name), gaussCSV(Gauss{0, 5, 2, double(i)}));
            files.push_back(fileURL(data, name));
        }
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = files;
        c.integrate = true;
        bool cancel = false;
        bool timerFired = false;
        bool firedDuringRun = false;
        // A timer of zero fires only once the event loop runs. If it has fired by the time the
        // second file is announced, the run has handled events in between. The state object as
        // context keeps it from firing after that object is gone.
        QTimer::singleShot(0, f.state.state.get(), [&] { timerFired = true; });
        std::vector<int> seen;
        const QString log = f->runBatch(
            c,
            [&](int index, int count, const QString& name) {
                // index counts from 0 and name is the file name with its extension. A failed
                // QCOMPARE returns only from this lambda; the run itself goes on.
                QCOMPARE(count, 4);
                QCOMPARE(name, QString("f%1.csv").arg(index + 1));
                seen.push_back(index);
                if (index > 0 && timerFired) firedDuringRun = true;
                // The flag goes up while the third file is being announced, so the run has to ask
                // again after the progress call and before it starts on that file.
                if (index == 2) cancel = true;
            },
            [&] { return cancel; });
        QVERIFY(firedDuringRun);
        // The fourth file is never announced.
        QCOMPARE(seen, (std::vector<int>{0, 1, 2}));
        const QStringList lines = log.split('\n');
        QCOMPARE(lines, (QStringList{tick + "f1" + arrow + "B", tick + "f2" + arrow + "B",
                                     cross + "The batch run was cancelled."}));
        const Worksheet* sum = summaryOf(f.project());
        QVERIFY(sum);
        // A cancelled run with finished files still builds its summary, with one row for each of
        // the two.
        QCOMPARE(sum->columns[0].texts->size(), std::size_t(2));
        QVERIFY(!folderNamed(f.project(), "f3"));
        endTurn();
        QCOMPARE(f.steps(), std::size_t(1));
    }

    // A run cancelled before its first file is done leaves nothing: no folder, no undo step, the
    // dirty flag as it was, whether the Cancel comes at once, during the first step's own long
    // work, or between the first file's columns; on a new project and on an edited one.
    void testCancelBeforeFirstFileIsDone_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<bool>("edited");
        // Two kinds of project times three moments of cancelling give six rows.
        for (const bool edited : {false, true}) {
            const std::string project = edited ? ", edited project" : ", new project";
            for (const char* when : {"at once", "in the first step", "between columns"})
                QTest::newRow((when + project).c_str()) << QString::fromLatin1(when) << edited;
        }
    }
    void testCancelBeforeFirstFileIsDone() {
        QFETCH(QString, when);
        QFETCH(bool, edited);
        QTemporaryDir data;
        QByteArray twoColumns = "x,a,b\n";
        // Two Y columns give the first file a point between columns at which it can be cancelled
        // half done.
        for (int i = 0; i <= 100; ++i)
            twoColumns +=
                QByteArray::number(i * 0.1) + "," + QByteArray::number(i) + "," + QByteArray::number(2 * i) + "\n";
        writeFile(data.filePath("f1.csv"), twoColumns);
        writeFile(data.filePath("f2.csv"), gaussCSV(Gauss{0, 5, 2, 2}));
        EditingFixture f(Project{});
        if (edited) {
            // The edited project has a history and unsaved work of its own, so a rollback that
            // simply cleared the dirty flag or the history would show here.
            f->newWorksheet();
            f->updateProject([](Project& p) { p.worksheets.back().name = "Edited"; });
            f->setIsDirty(true);
        } else {
            // As the application starts: one empty worksheet, nothing unsaved, no history.
            f->newProject();
        }
        // Ends the turn so that the setup's own undo step is closed before the content, the depth
        // and the flag are noted as the state to return to.
        endTurn();
        const Project before = f.project();
        const std::size_t depth = f->history().undoStack().size();
        const bool dirty = f->isDirty();
        QCOMPARE(dirty, edited);

        ScriptedPrompter& prompter = scriptPrompter(*f);
        BatchConfig c;
        c.files = {fileURL(data, "f1.csv"), fileURL(data, "f2.csv")};
        c.columns = BatchConfig::ColumnChoice::all;
        c.integrate = true;
        int asked = 0;
        std::function<bool()> cancelled = [&] {
            // The questions are counted: the third falls after column a and before column b of the
            // first file. The answer is yes only that once, so the run has to stop at the first
            // yes.
            ++asked;
            return when == "at once" || (when == "between columns" && asked == 3);
        };
        // Here the callback keeps saying no, and the Cancel comes from the progress prompt of the
        // long work inside the step.
        if (when == "in the first step") prompter.progressCancels = {true};
        const QString log = f->runBatch(c, {}, cancelled);
        QVERIFY(log.endsWith(cross + "The batch run was cancelled."));
        // The log still reports column B, although the work done on it is taken back from the
        // project.
        if (when == "between columns") QVERIFY(log.startsWith(tick + "f1" + arrow + "B"));
        endTurn();
        QVERIFY(UndoHistory::sameContent(f.project(), before));
        QVERIFY(f.project().projectFolders().empty());
        QCOMPARE(f->history().undoStack().size(), depth);
        // The rollback must not leave a redo step, or the user could bring back the cancelled half
        // of the run.
        QVERIFY(!f->canRedo());
        QCOMPARE(f->isDirty(), dirty);
        QVERIFY(!f->activeFolderID());

        // The next run keeps what it makes.
        const QString next = f->runBatch(c);
        QVERIFY(!next.contains(QStringLiteral("cancelled")));
        endTurn();
        QCOMPARE(f.project().projectFolders().size(), std::size_t(3));  // the run's, one per file
        // Exactly one more step than before either run: the cancelled one added none, and this one
        // counts as a single step.
        QCOMPARE(f->history().undoStack().size(), depth + 1);
        QVERIFY(f->isDirty());
    }

    // A cancel once the first file is done keeps the run so far, its folder and step included.
    void testCancelAfterFirstFileKeepsIt() {
        QTemporaryDir data;
        writeFile(data.filePath("f1.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        writeFile(data.filePath("f2.csv"), gaussCSV(Gauss{0, 5, 2, 2}));
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = {fileURL(data, "f1.csv"), fileURL(data, "f2.csv")};
        int asked = 0;
        // Each file has a single Y column, so the third question comes only after the first file
        // is complete. With two columns, as in the test before, the same count falls inside the
        // file.
        const QString log = f->runBatch(c, {}, [&] { return ++asked == 3; });
        QCOMPARE(log.split('\n'), (QStringList{tick + "f1" + arrow + "B", cross + "The batch run was cancelled."}));
        endTurn();
        QVERIFY(folderNamed(f.project(), "f1"));
        QCOMPARE(f.steps(), std::size_t(1));
        QVERIFY(f->isDirty());
    }

    // A graph whose drawing fails while it is exported (out of memory here) is a file that was not
    // written: the log says so and why, and the run goes on.
    void testExportDrawingFailure() {
        QTemporaryDir data, out;
        writeFile(data.filePath("f1.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        writeFile(data.filePath("f2.csv"), gaussCSV(Gauss{0, 5, 2, 2}));
        EditingFixture f(Project{});
        BatchConfig c;
        c.files = {fileURL(data, "f1.csv"), fileURL(data, "f2.csv")};
        c.exportGraphs = true;
        c.exportFormat = ExportFormat::svg;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        int draws = 0;
        // The hook throws on the first drawing and lets later ones through, so f1 fails and f2 is
        // exported as usual.
        ExportPage::failDrawingForTests = [&draws] {
            if (++draws == 1) throw std::bad_alloc();
        };
        const QString log = f->runBatch(c);
        // The hook refers to the local variable draws, so the workers have to be finished before
        // it is taken away and the variable goes out of scope.
        LongTask::waitForWorkers();
        // The hook is static and would otherwise stay in force for the tests that follow.
        ExportPage::failDrawingForTests = nullptr;
        // The bad_alloc is reported with the system's text for ENOMEM. The column itself was
        // processed, so its tick line follows the failed export.
        QCOMPARE(
            log.split('\n'),
            (QStringList{cross + "Export failed. f1_B.svg \u2014 " + QString::fromLocal8Bit(std::strerror(ENOMEM)),
                         tick + "f1" + arrow + "B", QString::fromUtf8("\u2192 f2_B.svg"), tick + "f2" + arrow + "B"}));
        // The failed export leaves no empty or partial f1_B.svg behind.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{"f2_B.svg"});
    }

    // A graph larger than the format holds: the file's line says why, and the run goes on.
    void testExportOfAPageTooLarge() {
        QTemporaryDir data, out;
        writeFile(data.filePath("f1.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        EditingFixture f(Project{});
        Graph huge = Graph::placeholder();
        huge.id = Uuid::random();
        // The width is still a finite double, but turning it into points, times 72/2.54, would
        // overflow to infinity. The message has to show the width in cm as it was given.
        huge.widthCM = 1e308;
        Project withGraph;
        withGraph.graphs.push_back(huge);
        // The template is saved from a graph in the project, and the project is then emptied, so
        // the size reaches the run only through the template.
        f->setProject(std::move(withGraph));
        const std::optional<GraphTemplate> saved = f->saveTemplate("Huge", huge.id);
        QVERIFY(saved);
        f->setProject(Project{});

        BatchConfig c;
        c.files = {fileURL(data, "f1.csv")};
        c.templateID = saved->id;
        c.exportGraphs = true;
        c.exportFormat = ExportFormat::pdf;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        QCOMPARE(f->runBatch(c).split('\n'),
                 (QStringList{cross + QString::fromUtf8("Export failed. f1_B.pdf \u2014 The page is 1e+308 \u00D7 9 cm; "
                                                        "PDF pages can be at most 200000 cm on each side."),
                              tick + "f1" + arrow + "B"}));
        // The page is refused without leaving a file in the folder.
        QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
    }

    void testExportNamesDoNotCollide() {
        QTemporaryDir a, b, out;
        writeFile(a.filePath("same.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        writeFile(b.filePath("same.csv"), gaussCSV(Gauss{0, 5, 2, 2}));
        EditingFixture f(Project{});
        BatchConfig c;
        // The files differ in folder and content but not in name, so the names made from them
        // would both be same_B.pdf.
        c.files = {fileURL(a, "same.csv"), fileURL(b, "same.csv")};
        c.exportGraphs = true;
        c.exportFormat = ExportFormat::pdf;
        c.exportFolder = QUrl::fromLocalFile(out.path());
        const QStringList lines = f->runBatch(c).split('\n');
        QCOMPARE(lines[0], "\u2192 same_B.pdf");
        QCOMPARE(lines[2], "\u2192 same_B_2.pdf");
        QVERIFY(QFile::exists(out.filePath("same_B.pdf")) && QFile::exists(out.filePath("same_B_2.pdf")));
        // Both files share one per-file folder, found by name.
        int sameFolders = 0;
        // The comparison adds 1 for each folder with that name.
        for (const ProjectFolder& folder : f.project().projectFolders()) sameFolders += folder.name == "same";
        QCOMPARE(sameFolders, 1);
    }

    // A run without files is not a cancelled one: it still leaves its own folder and marks the
    // project as changed, but has no log and no summary.
    void testNoFiles() {
        EditingFixture f(Project{});
        QCOMPARE(f->runBatch(BatchConfig{}), QString());
        QCOMPARE(f.project().projectFolders().size(), std::size_t(1));
        QVERIFY(!summaryOf(f.project()));
        QVERIFY(f->isDirty());
    }

    void testStaleGraphIsNotTaken() {
        QTemporaryDir data;
        writeFile(data.filePath("s.csv"), gaussCSV(Gauss{0, 5, 2, 1}));
        Project project;
        Graph old = Graph::placeholder();  // a copy
        old.id = Uuid::random();
        old.name = "Mine";
        project.graphs.push_back(old);
        EditingFixture f(std::move(project));
        // The run finds the graph it has just made through the last graph id, which here points to
        // the user's graph from the start. If a plot makes none, that old id must not be taken for
        // a new graph, which would then be renamed, filed or exported.
        f->setLastGraphID(old.id);
        BatchConfig c;
        c.files = {fileURL(data, "s.csv")};
        c.plotKind = PlotKind::bubble;  // makes no graph from one column
        f->runBatch(c);
        // Still one graph under its old name: nothing was added, and the user's graph was left
        // alone.
        QCOMPARE(f.project().graphs.size(), std::size_t(1));
        QCOMPARE(f.project().graphs.front().name, std::string("Mine"));
    }
};

LUMETRAX_TEST_MAIN(BatchRunTest)

}  // namespace batch_run_test

#include "BatchRunTest.moc"

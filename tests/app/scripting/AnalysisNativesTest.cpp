// Analysis, statistics and fit-function natives run from scripts through the real engine: the
// analysis options over a table of option objects checked on the stored operation, the result
// object, a straight-line fit against an independent least-squares solution, statistics tables
// against independently computed tests, and the fit-function list.
#include <algorithm>
#include <cmath>
#include <numeric>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "NativeScriptRunner.hpp"
#include "app/actions/StatisticsRuns.hpp"
#include "app/libraries/FitFunctionLibrary.hpp"
#include "app/libraries/UserFolderFixture.hpp"
#include "support/QtTestMain.hpp"

namespace analysis_natives_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Runs `__lx` script calls against a fresh project and compares both the returned JSON and the
// changed project with values worked out here. Before each test or data row, `init()` builds a
// `NativeScriptRunner`, fills columns A to D from the generators below and calls `mark()`, so
// `steps()` counts only the undo steps made since then. Expressions go through `run()`, which
// returns the raw answer including "error: …" texts, or through `json()`, which parses it. The
// reference values (area, t, p, r, slope and errors) are recomputed from the same generators, so a
// change to a generator changes data and expectation together.
constexpr int rowCount = 20;

// Gives 1, 2, … 20. The unit spacing and exact integers let `peakList()` look up a reported x by
// exact equality.
std::vector<double> xs() {
    std::vector<double> x(rowCount);
    std::iota(x.begin(), x.end(), 1.0);
    return x;
}
// A sine on a slowly rising line. It has several local maxima for the peak test and stays
// positive, so its area can serve as a relative tolerance in `integrationArea()`.
std::vector<double> bValues() {
    std::vector<double> y;
    for (double x : xs()) y.push_back(3 + 0.5 * std::sin(x) + 0.05 * x);
    return y;
}
// Differs from B in level, frequency and slope, so the two-column tests get a nonzero difference
// of means and a correlation that is not trivially 1.
std::vector<double> cValues() {
    std::vector<double> y;
    for (double x : xs()) y.push_back(3.2 + 0.4 * std::cos(1.3 * x) + 0.06 * x);
    return y;
}
// An exact decay without noise: amplitude 5, decay constant 3, offset 0. A fit can therefore be
// checked against these numbers to within 1e-6.
std::vector<double> dValues() {
    std::vector<double> y;
    for (double x : xs()) y.push_back(5 * std::exp(-x / 3));
    return y;
}

// Wraps each number in an optional that holds a value, so the column has no blank cells.
Cells cells(const std::vector<double>& values) {
    return Cells(std::vector<std::optional<double>>(values.begin(), values.end()));
}

double mean(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}
// Sample variance with divisor n − 1, here 19. The t statistics in `tTests()` depend on this
// divisor; n would give slightly different results. It needs at least two values.
double variance(const std::vector<double>& v) {
    const double m = mean(v);
    double s = 0;
    for (double x : v) s += (x - m) * (x - m);
    return s / double(v.size() - 1);
}

// Two-tailed p of Student's t with ν degrees of freedom: 1 − 2∫₀^|t| of the density, Simpson's rule.
double twoTailedP(double t, double nu) {
    // The gamma functions are divided as a difference of logarithms, because the functions
    // themselves overflow a double for large ν.
    const double c = std::exp(std::lgamma((nu + 1) / 2) - std::lgamma(nu / 2)) / std::sqrt(nu * M_PI);
    const auto pdf = [&](double u) { return c * std::pow(1 + u * u / nu, -(nu + 1) / 2); };
    // Simpson's rule needs an even number of intervals. The two end points weigh 1, odd inner
    // points 4 and even inner points 2, and the weighted sum times h/3 is the integral.
    const int n = 20000;
    const double h = std::fabs(t) / n;
    double s = pdf(0) + pdf(std::fabs(t));
    for (int i = 1; i < n; ++i) s += pdf(i * h) * (i % 2 ? 4 : 2);
    // The density is symmetric, so twice the integral from 0 to |t| is the mass between −t and t,
    // and the rest is both tails. For t = 0 the step h is 0 and the result is 1.
    return 1 - 2 * s * h / 3;
}

// Finds the first row whose entry 0 equals the label and parses the text in the given column as a
// number. A missing label gives NaN, and since comparisons with NaN are false, the `QVERIFY`
// around the call then fails instead of passing by accident.
double cell(const QJsonObject& table, const QString& label, int column = 1) {
    for (const auto row : table["rows"].toArray())
        if (row.toArray()[0].toString() == label) return row.toArray()[column].toString().toDouble();
    return std::nan("");
}

}  // namespace

// QtTest runs `init()` and `cleanup()` around each data row as well as each plain test, so no row
// sees operations, worksheets or undo steps left in the project by another. The `_data` slots only
// fill the table for the slot of the same name.
class AnalysisNativesTest : public QObject {
    Q_OBJECT

    UserFolderFixture fixture;
    std::unique_ptr<NativeScriptRunner> runner;
    // Undo steps present at the last `mark()`; `steps()` subtracts it.
    std::size_t baseSteps = 0;

    AppState& state() { return runner->state(); }
    const Project& project() { return state().project(); }
    // The subtraction is unsigned: undoing past the last `mark()` would wrap to a huge number, not
    // go negative.
    std::size_t steps() const { return runner->undoSteps() - baseSteps; }
    // Restarts the count of undo steps. Pending events are processed first, so that a step they
    // may add falls into the base and not into the test's own count.
    void mark() {
        QCoreApplication::processEvents();
        baseSteps = runner->undoSteps();
    }
    QString run(const QString& expression) { return runner->evaluate(expression); }
    // Evaluates a script expression whose answer is JSON. An answer starting with "error" is
    // logged and, not being JSON, comes back as an undefined value; `toObject()` and `toArray()`
    // on it are empty, so the checks that follow fail on missing content.
    QJsonValue json(const QString& expression) {
        const QString text = run(expression);
        if (text.startsWith("error")) qWarning("%s", qPrintable(text));
        // `QJsonDocument` accepts only an array or object at the top level. The brackets make a
        // bare number, string or null parse too, as element 0.
        return QJsonDocument::fromJson("[" + text.toUtf8() + "]").array().at(0);
    }
    // The project's operation list can be absent; that counts as zero stored operations.
    std::size_t storedOperations() { return project().operations ? project().operations->size() : 0; }

private slots:
    void initTestCase() { fixture.setUpProgram("AnalysisNativesTest"); }
    void init() {
        fixture.setUpTest();
        runner = std::make_unique<NativeScriptRunner>();
        // Columns 0 and 1 take the x values and B. C and D are copies of column 1 with their own
        // id, name and values, so they inherit its other settings. `statsOverLongColumns()` relies
        // on C landing at index 2.
        state().updateProject([](Project& p) {
            auto& columns = p.worksheets[0].columns;
            columns[0].values = cells(xs());
            columns[1].values = cells(bValues());
            for (const auto& [name, values] : {std::pair{"C", cValues()}, std::pair{"D", dValues()}}) {
                Column c = columns[1];
                // The copy still carries B's id. Without a new one, looking up a column by id
                // could not tell B, C and D apart.
                c.id = Uuid::random();
                c.shortName = name;
                c.values = cells(values);
                columns.push_back(std::move(c));
            }
        });
        // Moves the setup out of the count, so `steps()` starts at 0 in the test body.
        mark();
    }
    // Destroys the runner here, before the next `init()` sets the fixture up again.
    void cleanup() { runner.reset(); }

    // Each row names the operation asked for, the script's option object, the operation expected
    // in the project, and the parameters that must match. Parameters left out of the last column
    // are not checked.
    void analysisParams_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("storedOp");
        QTest::addColumn<QString>("fields");  // JSON of the stored parameters that must match
        // The smoothing window must come out odd and at least 3: 10 becomes 11 and 4 becomes 5,
        // while 2 and −7 both become 3. A fraction is cut off first, so 11.7 gives 11.
        QTest::newRow("window 10") << "smooth" << "{window: 10}" << "smooth" << R"({"window":11})";
        QTest::newRow("window 4") << "smooth" << "{window: 4}" << "smooth" << R"({"window":5})";
        QTest::newRow("window 2") << "smooth" << "{window: 2}" << "smooth" << R"({"window":3})";
        QTest::newRow("window -7") << "smooth" << "{window: -7}" << "smooth" << R"({"window":3})";
        QTest::newRow("window 11.7") << "smooth" << "{window: 11.7}" << "smooth" << R"({"window":11})";
        // Values that cannot serve as a window width (NaN, 1e300, or the text '5') leave the
        // parameter at 11. In the same way an infinite `maxPeaks` leaves 8.
        QTest::newRow("window NaN") << "smooth" << "{window: NaN}" << "smooth" << R"({"window":11})";
        QTest::newRow("window 1e300") << "smooth" << "{window: 1e300, maxPeaks: -Infinity}" << "smooth"
                                      << R"({"window":11,"maxPeaks":8})";
        QTest::newRow("window as text") << "smooth" << "{window: '5'}" << "smooth" << R"({"window":11})";
        // A range needs both ends as finite numbers. With one end missing or infinite the limit
        // stays off, and in the infinite case the good end is not stored either: `{from: 2, to:
        // Infinity}` leaves both at 0.
        QTest::newRow("from alone") << "smooth" << "{from: 4}" << "smooth" << R"({"limitRange":false})";
        // The ends are stored in the order given, 15 and then 2; the options step does not sort
        // them.
        QTest::newRow("from and to, not sorted")
            << "smooth" << "{from: 15, to: 2}" << "smooth" << R"({"limitRange":true,"rangeMin":15,"rangeMax":2})";
        QTest::newRow("to not finite") << "smooth" << "{from: 2, to: Infinity}" << "smooth"
                                       << R"({"limitRange":false,"rangeMin":0,"rangeMax":0})";
        // Flags accept 1 as well as true, and `maxPeaks` 3.9 is cut to 3. A list of centers is
        // stored as text, with entries that are not finite numbers dropped: 'x' and NaN vanish and
        // "4, 10.5, 16" remains.
        QTest::newRow("common keys")
            << "smooth"
            << "{peaksDown: true, prominence: 12.5, shoulders: 1, maxPeaks: 3.9, confidence: true, prediction: 1, "
               "extend: true, weight: true, residuals: true, centers: [4, 10.5, 'x', NaN, 16]}"
            << "smooth"
            << R"({"peaksDown":true,"prominencePercent":12.5,"includeShoulders":true,"maxPeaks":3,"confidenceBand":true,)"
               R"("predictionBand":true,"extendToXAxis":true,"weightByErrors":true,"residuals":true,"manualCenters":"4, 10.5, 16"})";
        // Centers given as text are stored unchanged, with no reformatting of the separator.
        QTest::newRow("centers as text") << "smooth" << "{centers: '1;2'}" << "smooth" << R"({"manualCenters":"1;2"})";
        QTest::newRow("average smoothing")
            << "smooth" << "{method: 'Average', order: 3}" << "smooth"
            << R"({"smoothMethod":"adjacentAveraging","sgOrder":3})";
        QTest::newRow("sg smoothing") << "smooth" << "{method: 'sg'}" << "smooth"
                                      << R"({"smoothMethod":"savitzkyGolay"})";
        QTest::newRow("min-max") << "normalize" << "{mode: 'MinMax'}" << "normalize" << R"({"normalizeMode":"minMax"})";
        QTest::newRow("maximum") << "normalize" << "{mode: 'max'}" << "normalize" << R"({"normalizeMode":"maximum"})";
        // `lambda` is read in two ways. A large number is the value itself and is stored as its
        // power of ten, so 1e5 gives 5 and 25 (log10 about 1.4) gives 1. A small one is already
        // the exponent: 6.9 is cut to 6, and 20 is still taken as the exponent 20.
        QTest::newRow("lambda as value")
            << "baseline" << "{lambda: 1e5, p: 0.01}" << "baseline"
            << R"({"lambdaExponent":5,"asymmetry":0.01,"baselineMethod":"asymmetricLeastSquares"})";
        QTest::newRow("lambda 25") << "baseline" << "{lambda: 25}" << "baseline" << R"({"lambdaExponent":1})";
        QTest::newRow("lambda exponent") << "baseline" << "{lambda: 6.9}" << "baseline" << R"({"lambdaExponent":6})";
        QTest::newRow("lambda 20, shirley") << "baseline" << "{lambda: 20, method: 'Shirley'}" << "baseline"
                                            << R"({"lambdaExponent":20,"baselineMethod":"shirley"})";
        QTest::newRow("modpoly") << "baseline" << "{method: 'modpoly', order: 2, points: 4}" << "baseline"
                                 << R"({"baselineMethod":"iterativePolynomial","baselineOrder":2,"endpointCount":4})";
        QTest::newRow("ends") << "baseline" << "{method: 'ends', points: 3}" << "baseline"
                              << R"({"baselineMethod":"endpoints","endpointCount":3})";
        // A list of anchors overrides the named method, so 'shirley' becomes `anchors`. Entries
        // that are not numbers are dropped, as with the centers.
        QTest::newRow("anchors over shirley")
            << "baseline" << "{method: 'shirley', anchors: [4, 10.5, 'x', 16]}" << "baseline"
            << R"({"baselineMethod":"anchors","baselineAnchors":"4, 10.5, 16"})";
        // Unlike `centers`, anchors given as text have no effect: the method does not change to
        // `anchors`.
        QTest::newRow("anchors as text ignored") << "baseline" << "{anchors: '4, 5'}" << "baseline"
                                                 << R"({"baselineMethod":"asymmetricLeastSquares","baselineAnchors":""})";
        // For `fft`, a text in `window` selects the window function, while the numeric smoothing
        // window of the same name keeps its 11.
        QTest::newRow("Hann power") << "fft" << "{window: 'Hann', output: 'power'}" << "fft"
                                    << R"({"fftWindow":"hanning","fftOutput":"power","window":11})";
        QTest::newRow("ham phase") << "fft" << "{window: 'ham', output: 'Phase'}" << "fft"
                                   << R"({"fftWindow":"hamming","fftOutput":"phase"})";
        // Unknown words fall back to the Hann window and to amplitude output without an error, in
        // contrast to an unknown fit model, which fails.
        QTest::newRow("box") << "fft" << "{window: 'box', output: 'x'}" << "fft"
                             << R"({"fftWindow":"hanning","fftOutput":"amplitude"})";
        QTest::newRow("empty window text") << "fft" << "{window: ''}" << "fft" << R"({"fftWindow":"rectangular"})";
        QTest::newRow("blackman") << "fft" << "{window: 'BLACKMANN'}" << "fft" << R"({"fftWindow":"blackman"})";
        // The NaN second cutoff is stored as 0, and a high pass still keeps its first cutoff.
        QTest::newRow("high pass") << "fftFilter" << "{type: 'high', cutoff: 0.1, cutoff2: NaN}" << "fftFilter"
                                   << R"({"filterType":"highPass","cutoff1":0.1,"cutoff2":0})";
        QTest::newRow("band pass") << "fftFilter" << "{type: 'band', cutoff: 0.05, cutoff2: 0.2}" << "fftFilter"
                                   << R"({"filterType":"bandPass","cutoff1":0.05,"cutoff2":0.2})";
        // Giving `step` switches `useStep` on. The point count is stored as well; in the next row,
        // without a step, `useStep` stays false.
        QTest::newRow("pchip") << "interpolate" << "{method: 'PCHIP', points: 50, step: 0.5}" << "interpolate"
                               << R"({"interpolation":"pchip","interpPoints":50,"useStep":true,"interpStep":0.5})";
        QTest::newRow("spline") << "interpolate" << "{method: 'x', points: 40}" << "interpolate"
                                << R"({"interpolation":"cubicSpline","interpPoints":40,"useStep":false})";
        QTest::newRow("no model is a line") << "fit" << "{}" << "fit" << R"({"fitModel":"linear"})";
        QTest::newRow("POLY") << "fit" << "{model: 'POLY', order: 3}" << "fit"
                              << R"({"fitModel":"polynomial","polyOrder":3})";
        // The stored operation follows the model and not the name called: a built-in kind such as
        // 'exp' asked for through `customFit` is stored as a plain `fit`. `customFitParameters()`
        // covers the opposite case.
        QTest::newRow("customFit with a kind") << "customFit" << "{model: 'exp', fixed: {y0: 0}}" << "fit"
                                               << R"({"fitModel":"exponentialDecay"})";
    }
    void analysisParams() {
        QFETCH(QString, op);
        QFETCH(QString, options);
        QFETCH(QString, storedOp);
        QFETCH(QString, fields);
        // The exponential model needs data that decay, which D supplies; the other rows run on B.
        const QString column = op == "customFit" ? "D" : "B";
        const QString answer = run("__lx.analysis('" + op + "', null, '" + column + "', " + options + ")");
        QVERIFY2(!answer.startsWith("error") && !answer.startsWith("run"), qPrintable(answer));
        // Exactly one operation and one undo step must result, so a user can take the whole
        // analysis back with a single undo.
        QCOMPARE(storedOperations(), std::size_t{1});
        QCOMPARE(steps(), std::size_t{1});
        const AnalysisOperation& stored = project().operations->back();
        QCOMPARE(QString::fromUtf8(enumString(stored.op).data(), qsizetype(enumString(stored.op).size())), storedOp);
        const QJsonObject params =
            QJsonDocument::fromJson(QByteArray::fromStdString(stored.params.toJSON().dump())).object();
        // Only the keys named in the row are compared. A key absent from the stored parameters
        // reads as undefined and fails the comparison.
        const QJsonObject expected = QJsonDocument::fromJson(fields.toUtf8()).object();
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(params[it.key()] == it.value(),
                     qPrintable(it.key() + ": " + QString::fromUtf8(QJsonDocument(QJsonArray{params[it.key()]}).toJson())));
    }

    // A call to `fit` with the name of a library function is stored as `customFit`, with the
    // script's overrides merged into that function's parameters. Starting values are kept as text,
    // so the number 2 becomes "2" and an expression such as 'ymax' can stand beside it. A NaN
    // bound means no bound, and an unknown key does not stop the run.
    void customFitParameters() {
        FitFunctionLibrary& library = state().fitLibrary();
        QVERIFY(library.functionNamed("ExpDec1"));
        const QJsonObject result =
            json("__lx.analysis('fit', null, 'D', {model: 'ExpDec1', fixed: {y0: 0}, initial: {t1: 2, A1: 'ymax'}, "
                 "lower: {t1: 0.5}, upper: {t1: NaN}, unknownKey: 1})")
                .toObject();
        QCOMPARE(storedOperations(), std::size_t{1});
        const AnalysisOperation& stored = project().operations->back();
        QCOMPARE(stored.op, AnalysisOp::customFit);
        QVERIFY(stored.params.customFunction);
        for (const FitParameter& p : stored.params.customFunction->parameters) {
            if (p.name == "y0") {
                QVERIFY(p.fixed);
                QCOMPARE(p.initial, std::string("0"));
            } else if (p.name == "t1") {
                QCOMPARE(p.initial, std::string("2"));
                QCOMPARE(p.lower, std::optional<double>(0.5));
                QVERIFY(!p.upper);
            } else if (p.name == "A1") {
                QCOMPARE(p.initial, std::string("ymax"));
            }
        }
        // The data are exactly 5·exp(−x/3): the fixed parameter loses its suffix, the others are found.
        const QJsonObject params = result["params"].toObject();
        QCOMPARE(params["y0"].toDouble(), 0.0);
        QVERIFY(std::abs(params["A1"].toDouble() - 5) < 1e-6);
        QVERIFY(std::abs(params["t1"].toDouble() - 3) < 1e-6);
        // A fixed parameter still has an entry among the errors, so a script can look up the same
        // names in both objects.
        QVERIFY(result["errors"].toObject().contains("y0"));
    }

    // A fit that ends short of a minimum says so in the table a script gets, as in the report: t1
    // starts so small that exp(-x/t1) is 0 at every x from 1 on, and the model no longer depends on
    // A1 or t1. A start outside its bounds is brought inside and reaches the minimum.
    void fitThatStopsShortSaysSoInItsTable() {
        // The smallest exponent magnitude here is 1/0.001 = 1000, and exp(−1000) underflows to 0
        // in a double. The model is flat in A1 and t1 from the start, which gives the fit no
        // direction to move in.
        const QJsonObject stopped =
            json("__lx.analysis('fit', null, 'D', {model: 'ExpDec1', initial: {t1: 0.001}})").toObject();
        const QString table = stopped["table"].toString();
        QVERIFY2(table.endsWith("\nThe fit stopped before reaching a minimum. Try other starting values."),
                 qPrintable(table));
        const QJsonObject inside =
            json("__lx.analysis('fit', null, 'D', {model: 'ExpDec1', initial: {y0: 200}, upper: {y0: 100}})")
                .toObject();
        // A table ending in a tab has no sentence after its last row, which is how a finished fit
        // is told from a stopped one.
        QVERIFY2(inside["table"].toString().endsWith("\t"), qPrintable(inside["table"].toString()));
        const QJsonObject converged = json("__lx.analysis('fit', null, 'D', {model: 'ExpDec1'})").toObject();
        QVERIFY(converged["table"].toString().endsWith("\t"));
    }

    // Recomputes slope, intercept, their standard errors, the residual sum and both R² values from
    // sums over the same data, then compares them with the script's result object and its report
    // worksheet.
    void straightLineAgreesWithLeastSquares() {
        const QJsonObject result = json("__lx.analysis('fit', 'Book1', 'B', {model: 'line'})").toObject();
        QCOMPARE(steps(), std::size_t{1});
        // Independent least squares: normal equations in closed form.
        const std::vector<double> x = xs(), y = bValues();
        // `n` is a double so that 1 / n and (n − 1) / (n − 2) below are not integer divisions.
        const double n = x.size(), mx = mean(x), my = mean(y);
        double sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sxx += (x[i] - mx) * (x[i] - mx);
            sxy += (x[i] - mx) * (y[i] - my);
        }
        const double slope = sxy / sxx, intercept = my - slope * mx;
        double rss = 0, tss = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            rss += std::pow(y[i] - intercept - slope * x[i], 2);
            tss += std::pow(y[i] - my, 2);
        }
        // Two parameters are estimated from the 20 points, which leaves 18 degrees of freedom for
        // the residual variance.
        const double s2 = rss / (n - 2);
        const double slopeError = std::sqrt(s2 / sxx);
        // The error grows with the distance of x = 0 from the mean of x, here 10.5, because the
        // intercept is an extrapolation to 0.
        const double interceptError = std::sqrt(s2 * (1 / n + mx * mx / sxx));
        const QJsonObject params = result["params"].toObject(), errors = result["errors"].toObject();
        // The tolerance is relative for expected values above 1 in size and an absolute 1e-9 below
        // that, so small values such as the errors are not held to an impossibly tight limit.
        const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
        QVERIFY(close(params["Slope"].toDouble(), slope));
        QVERIFY(close(params["Intercept"].toDouble(), intercept));
        QVERIFY(close(errors["Slope"].toDouble(), slopeError));
        QVERIFY(close(errors["Intercept"].toDouble(), interceptError));
        QVERIFY(close(result["rss"].toDouble(), rss));
        QVERIFY(close(result["r2"].toDouble(), 1 - rss / tss));
        QVERIFY(close(result["adjR2"].toDouble(), 1 - (1 - (1 - rss / tss)) * (n - 1) / (n - 2)));
        QCOMPARE(result["n"].toDouble(), n);
        QVERIFY(!result["formula"].toString().isEmpty());
        QVERIFY(result["table"].toString().contains('\t'));
        // The id returned to the script must lead to a worksheet that exists in the project, and
        // the name returned beside it must be that sheet's name.
        const auto sheet = project().worksheetIndex(*Uuid::parse(result["sheetId"].toString().toStdString()));
        QVERIFY(sheet);
        QCOMPARE(result["sheet"].toString(), QString::fromStdString(project().worksheets[*sheet].name));
        QVERIFY(!result["columns"].toArray().isEmpty());
        for (const auto name : result["columns"].toArray()) QVERIFY(name.isString());
    }

    // Compares the area with the trapezoidal rule over the 20 points. The integral is only
    // reported: no operation is stored, and the result has neither fit parameters nor a graph.
    void integrationArea() {
        const QJsonObject result = json("__lx.analysis('integrate', null, 'B', {auto: false})").toObject();
        const std::vector<double> x = xs(), y = bValues();
        double area = 0;
        for (std::size_t i = 1; i < x.size(); ++i) area += (x[i] - x[i - 1]) * (y[i] + y[i - 1]) / 2;
        QVERIFY(std::abs(result["area"].toDouble() - area) < 1e-9 * area);
        QCOMPARE(storedOperations(), std::size_t{0});
        QVERIFY(!result.contains("params"));
        QVERIFY(!result.contains("graphId"));
    }

    void peakList() {
        const QJsonObject result = json("__lx.analysis('findPeaks', null, 'B', {prominence: 1})").toObject();
        const QJsonArray peaks = result["peaks"].toArray();
        QVERIFY(!peaks.isEmpty());
        const std::vector<double> x = xs(), y = bValues();
        for (const auto entry : peaks) {
            const QJsonObject peak = entry.toObject();
            // Exact equality is intended: a peak must sit on a data point, with that point's y,
            // and not on an interpolated position.
            const auto at = std::find(x.begin(), x.end(), peak["x"].toDouble());
            QVERIFY(at != x.end());
            const std::size_t i = std::size_t(at - x.begin());
            QCOMPARE(peak["y"].toDouble(), y[i]);
            // A local maximum of the data.
            QVERIFY(i == 0 || y[i] >= y[i - 1]);
            QVERIFY(i + 1 == y.size() || y[i] >= y[i + 1]);
            QVERIFY(peak.contains("prominence") && peak.contains("fwhm"));
        }
    }

    void analysisFailuresAndGraphOption() {
        // Names of operations are matched with their letter case, unlike option values such as
        // 'MinMax' above. A number in place of the name gets the same message.
        QCOMPARE(run("__lx.analysis('Smooth', null, 'B')"), QString("error: Unknown analysis"));
        QCOMPARE(run("__lx.analysis(3, null, 'B')"), QString("error: Unknown analysis"));
        QCOMPARE(run("__lx.analysis('fit', null, 'B', {model: 'Gaus'})"),
                 QString("error: Unknown fit model “Gaus”. Use linear, poly, exp, gaussian, lorentzian, or a "
                         "function name such as ExpDec1, Boltzmann, Langmuir (see fitFunctions())."));
        QCOMPARE(run("__lx.analysis('smooth', null, 'Q')"), QString("error: No column “Q” in “Book1”"));
        // The four failed calls must leave the project as it was: no undo step and no half-made
        // operation.
        QCOMPARE(steps(), std::size_t{0});
        QCOMPARE(storedOperations(), std::size_t{0});

        run("__lx.plot(null, ['B'], 'line', {name: 'Spectrum'})");
        // Copied by value, because the analyses that follow change the project.
        const Uuid graphID = project().graphs[0].id;
        // Creating the graph may have added undo steps of its own; the check below is to count the
        // smoothing alone.
        mark();
        // An exact name binds the run to that graph.
        QJsonObject result = json("__lx.analysis('smooth', null, 'B', {graph: 'Spectrum'})").toObject();
        QCOMPARE(result["graphId"].toString(), QString::fromStdString(graphID.string()));
        QCOMPARE(steps(), std::size_t{1});
        // No graph option: nothing drawn.
        result = json("__lx.analysis('smooth', null, 'B', {graph: null})").toObject();
        QVERIFY(!result.contains("graphId"));
        // Another letter case does not match: the run is not bound to that graph.
        result = json("__lx.analysis('smooth', null, 'C', {graph: 'spectrum'})").toObject();
        QVERIFY(result["graphId"].toString() != QString::fromStdString(graphID.string()));
        // The source carries the column's paired X column.
        QCOMPARE(project().operations->back().source.xColumnID, std::optional<Uuid>(project().worksheets[0].columns[0].id));
    }

    // Statistics over long columns run as long work on a worker while the script waits for them:
    // the same tables as worked out in place.
    void statsOverLongColumns() {
        // Only B and C are replaced, while A keeps its 20 rows. The two series have different
        // frequencies, so their coefficient is not a trivial one.
        constexpr std::size_t rows = 150'000;
        std::vector<double> b(rows), c(rows);
        for (std::size_t i = 0; i < rows; ++i) {
            b[i] = 3 + 0.5 * std::sin(0.01 * double(i));
            c[i] = 3.1 + 0.4 * std::cos(0.013 * double(i));
        }
        state().updateProject([&](Project& p) {
            p.worksheets[0].columns[1].values = cells(b);
            p.worksheets[0].columns[2].values = cells(c);
        });
        const Worksheet& sheet = project().worksheets[0];
        // Worked out by a direct call with the same two column ids and default options. The
        // script's tables must then match in number, order and complete text.
        const auto expected = StatisticsRuns::tables(project(), state().language().resolved(), StatsKind::correlation,
                                                     sheet.id, {sheet.columns[1].id, sheet.columns[2].id}, {});
        // Checked before the pointer-like result is dereferenced below; an empty list would also
        // let the loop pass without comparing anything.
        QVERIFY(expected && !expected->empty());
        const QJsonArray tables = json("__lx.stats('correlation', null, ['B', 'C'], {sheet: false})").toArray();
        QCOMPARE(tables.size(), qsizetype(expected->size()));
        for (std::size_t i = 0; i < expected->size(); ++i)
            QCOMPARE(tables[qsizetype(i)].toObject()["text"].toString(), QString::fromStdString((*expected)[i].text()));
    }

    // With one column the test is against `mu`, and the `test` option has no effect. With two
    // columns the unequal-variance form is the default, and the options select the pooled or
    // paired form.
    void tTests_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("mode");  // 0 one-sample, 1 Welch, 2 pooled, 3 paired
        QTest::newRow("one column") << "__lx.stats('tTest', null, ['B'], {mu: 3.2})" << 0;
        QTest::newRow("one column, test text ignored") << "__lx.stats('tTest', null, ['B'], {mu: 3.2, test: 'x'})"
                                                       << 0;
        QTest::newRow("two columns") << "__lx.stats('tTest', null, ['B', 'C'])" << 1;
        QTest::newRow("equal variance") << "__lx.stats('tTest', null, ['B', 'C'], {equalVariance: true})" << 2;
        QTest::newRow("Paired") << "__lx.stats('tTest', null, ['B', 'C'], {test: 'Paired'})" << 3;
    }
    void tTests() {
        QFETCH(QString, call);
        QFETCH(int, mode);
        const QJsonArray tables = json(call).toArray();
        QCOMPARE(tables.size(), 1);
        const QJsonObject table = tables[0].toObject();
        const std::vector<double> b = bValues(), c = cValues();
        double t = 0, dof = 0;
        if (mode == 0) {
            t = (mean(b) - 3.2) / std::sqrt(variance(b) / b.size());
            dof = b.size() - 1;
        } else if (mode == 1) {
            const double vb = variance(b) / b.size(), vc = variance(c) / c.size();
            t = (mean(b) - mean(c)) / std::sqrt(vb + vc);
            // Welch–Satterthwaite degrees of freedom, usually not a whole number. With 20 values
            // in each column it lies between 19 and 38; the pooled form gives exactly 38.
            dof = std::pow(vb + vc, 2) / (vb * vb / (b.size() - 1) + vc * vc / (c.size() - 1));
        } else if (mode == 2) {
            // Each variance is weighted by its own degrees of freedom. With equal column sizes, as
            // here, this is the plain average of the two.
            const double pooled = ((b.size() - 1) * variance(b) + (c.size() - 1) * variance(c)) / (b.size() + c.size() - 2);
            t = (mean(b) - mean(c)) / std::sqrt(pooled * (1.0 / b.size() + 1.0 / c.size()));
            dof = b.size() + c.size() - 2;
        } else {
            std::vector<double> d;
            // Pairs values by row, so the paired test becomes a one-sample test of the differences
            // against 0, with 19 degrees of freedom.
            for (std::size_t i = 0; i < b.size(); ++i) d.push_back(b[i] - c[i]);
            t = mean(d) / std::sqrt(variance(d) / d.size());
            dof = d.size() - 1;
        }
        // The sign counts: the difference is taken as B minus C. The tolerance is wider than for
        // the fit because the numbers are read back from the table's text cells.
        QVERIFY2(std::abs(cell(table, "t") - t) <= 1e-5 * std::abs(t), qPrintable(table["text"].toString()));
        QVERIFY(std::abs(cell(table, "DF") - dof) <= 1e-5 * dof);
        QVERIFY(std::abs(cell(table, "p (two-tailed)") - twoTailedP(t, dof)) < 1e-4);
        QVERIFY(table["text"].toString().startsWith(table["title"].toString() + "\n"));
        QVERIFY(table["header"].isArray() && table["notes"].isArray());
        // Published as one new worksheet "Stats…", one undo step.
        QCOMPARE(project().worksheets.size(), std::size_t{2});
        QVERIFY(QString::fromStdString(project().worksheets[1].name).startsWith("Stats"));
        QCOMPARE(steps(), std::size_t{1});
    }

    void correlationAndPublishing() {
        const std::vector<double> b = bValues(), c = cValues();
        const double mb = mean(b), mc = mean(c);
        double sbc = 0, sbb = 0, scc = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            sbc += (b[i] - mb) * (c[i] - mc);
            sbb += (b[i] - mb) * (b[i] - mb);
            scc += (c[i] - mc) * (c[i] - mc);
        }
        // Pearson's r from the sums of products; the divisors n − 1 cancel, so they are left out.
        const double r = sbc / std::sqrt(sbb * scc);
        QJsonArray tables = json("__lx.stats('correlation', null, ['B', 'C'], {sheet: false})").toArray();
        QVERIFY(tables.size() >= 1);
        QJsonObject coefficients = tables[0].toObject();
        QVERIFY(coefficients["title"].toString().contains("Pearson"));
        const QJsonArray rows = coefficients["rows"].toArray();
        // Entry 0 of the row is its label and entry 1 the coefficient of B with itself, so entry 2
        // is B with C.
        QVERIFY(std::abs(rows[0].toArray()[2].toString().toDouble() - r) < 1e-5);
        // `sheet: false` returns the tables without touching the project: no worksheet and no undo
        // step.
        QCOMPARE(project().worksheets.size(), std::size_t{1});
        QCOMPARE(steps(), std::size_t{0});
        // Only a real false holds the worksheet back. The text 'no' does not, so the second call
        // publishes one.
        tables = json("__lx.stats('correlation', null, ['B', 'C'], {method: 'Spearman', sheet: 'no'})").toArray();
        QVERIFY(tables[0].toObject()["title"].toString().contains("Spearman"));
        QCOMPARE(project().worksheets.size(), std::size_t{2});
    }

    // Kinds are matched with their letter case, so 'ttest' is refused with a list of kinds. An
    // empty column list counts as too little data, and an unknown column is named together with
    // its book. None of the calls may leave an undo step or a worksheet.
    void statsFailures() {
        QCOMPARE(run("__lx.stats('ttest', null, ['B'])"),
                 QString("error: stats kind: descriptive, tTest, anova, correlation, normality"));
        QCOMPARE(run("__lx.stats('twoWayAnova', null, ['B', 'C'])"),
                 QString("error: twoWayAnova needs [factorA, factorB, response]"));
        QCOMPARE(run("__lx.stats('tTest', null, [])"), QString("error: Not enough data for this test"));
        QCOMPARE(run("__lx.stats('tTest', null, ['Q'])"), QString("error: No column “Q” in “Book1”"));
        QCOMPARE(steps(), std::size_t{0});
        QCOMPARE(project().worksheets.size(), std::size_t{1});
    }

    // The list starts with the built-in functions in library order, and a function saved by the
    // user is appended after them. The first count check also needs the user's library to be empty
    // when the test starts.
    void fitFunctionList() {
        const std::size_t builtIns = CustomFitFunction::library().size();
        QJsonArray list = json("__lx.fitFunctions()").toArray();
        QCOMPARE(std::size_t(list.size()), builtIns);
        const QJsonObject first = list[0].toObject();
        QCOMPARE(first["name"].toString(), QString::fromStdString(CustomFitFunction::library()[0].name));
        QVERIFY(first["parameters"].isArray());
        // Each parameter is a name with its starting value as text. The script's list carries only
        // the names, "a" and "b".
        CustomFitFunction mine("", "Mine", "Own", "a*x + b", {{"a", "1"}, {"b", "0"}}, {}, "", false);
        state().fitLibrary().save(mine);
        list = json("__lx.fitFunctions()").toArray();
        QCOMPARE(std::size_t(list.size()), builtIns + 1);
        const QJsonObject last = list.last().toObject();
        QCOMPARE(last["name"].toString(), QString("Mine"));
        QCOMPARE(last["category"].toString(), QString("Own"));
        QCOMPARE(last["formula"].toString(), QString("a*x + b"));
        // The parentheses around the array are needed: without them the preprocessor would split
        // the macro's arguments at the comma inside the braces.
        QCOMPARE(last["parameters"].toArray(), (QJsonArray{"a", "b"}));
    }
};

LUMETRAX_TEST_MAIN(AnalysisNativesTest)

}  // namespace analysis_natives_test

#include "AnalysisNativesTest.moc"

// Box and violin plots: width from the spacing of x = 1 and 2 (or 0 and 1 when a break hides 2)
// and its clamps, box, median, whiskers and caps, the mean square, hollow outliers, the fixed
// jitter of points, categories that cannot be mapped; violins against a kernel density computed
// here independently (rule-of-thumb bandwidth, 81 points between the smallest and largest value),
// the inner bar and median dot, and the state left as it was; the density of many values from the
// kernel's table against the term-by-term sum, and of values whose spread overflows against the
// same values made smaller, dense boxes and violins with their points on the
// screen against the exact picture, small ones drawn as exported, dense ones exported to PDF and
// SVG without the points buried under others (at 1,200 dpi the exact picture within
// anti-aliasing), and summaries worked out once while a column's cells stay the same.
#include <QtTest>

#include <map>
#include <numeric>

#include <random>

#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/ReducedPicture.hpp"
#include "app/render/graph/plots/BoxSummaries.hpp"
#include "core/analysis/BoxStats.hpp"
#include "support/QtTestMain.hpp"

namespace box_violin_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using RC = RecordingContext;
using Values = std::vector<double>;
using Boxes = std::vector<PlotRenderer::Prepared::Box>;

const Color boxColor{0.2, 0.4, 0.7, 1};

PlotRenderer::Prepared::Box box(Values data) {
    return {*BoxStats::make(data), data};
}

PlotSpec spec(PlotKind kind) {
    PlotSpec p;
    p.kind = kind;
    p.lineWidth = 0.5;
    return p;
}

// X: 100 points per category, x = 1 at 100. Y: 0 … 100 on 500 … 0 (5 points per unit).
const PlotRenderer::Mapper mx = linear(0, 4, 0, 400);
const PlotRenderer::Mapper my = linear(0, 100, 500, 0);

RecordingContext drawn(const Boxes& boxes, const PlotSpec& p, const PlotRenderer::Mapper& x = mx,
                       const PlotRenderer::Mapper& y = my) {
    RecordingContext ctx;
    PlotRenderer::drawBoxes(boxes, p, boxColor, x, y, Rect{0, 0, 400, 500}, ctx);
    return ctx;
}

// The rule-of-thumb Gaussian density of the values at 81 points from their smallest to their
// largest, computed without the drawer's code: sorted quartiles by linear interpolation.
std::vector<double> referenceDensity(Values v) {
    std::sort(v.begin(), v.end());
    const double n = static_cast<double>(v.size());
    auto quantile = [&](double q) {
        const double pos = q * (n - 1);
        const auto i = static_cast<std::size_t>(std::floor(pos));
        const double f = pos - std::floor(pos);
        return i + 1 < v.size() ? v[i] + f * (v[i + 1] - v[i]) : v[i];
    };
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / n;
    double ss = 0;
    for (double x : v) ss += (x - mean) * (x - mean);
    const double sd = std::sqrt(ss / (n - 1));
    const double iqr = quantile(0.75) - quantile(0.25);
    const double spread = iqr > 0 ? std::min(sd, iqr / 1.34) : sd;
    const double h = 0.9 * spread / std::pow(n, 0.2);
    std::vector<double> d;
    for (int j = 0; j <= 80; ++j) {
        const double y = v.front() + (v.back() - v.front()) * j / 80.0;
        double sum = 0;
        for (double x : v) sum += std::exp(-0.5 * std::pow((y - x) / h, 2)) / (h * std::sqrt(2 * M_PI));
        d.push_back(sum / n);
    }
    return d;
}

// A recording with the printer's grid of a PDF or SVG export, 1/1200 inch.
class PrinterRecorder : public RecordingContext, public VectorOutput {
public:
    PrinterRecorder() { setDrawsForScreen(false); }
    double printerGrid() const override { return printerColumns(1); }
};

// A page of one box or violin plot with its points over n values of a column: a skewed cloud
// with a long tail of outliers, or values over decades on a logarithmic Y axis.
struct DenseBoxPage {
    Graph graph = Graph::placeholder();
    Project project;

    DenseBoxPage(PlotKind kind, std::size_t n, bool log) {
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 1);
        std::vector<std::optional<double>> v(n), w(n);
        for (std::size_t i = 0; i < n; ++i) {
            v[i] = log ? std::pow(10.0, 1 + 0.6 * noise(random)) : std::exp(0.7 * noise(random)) * 10;
            w[i] = 20 + 3 * noise(random);
        }
        SheetBuilder sheet;
        const Uuid a = sheet.add(v, "A"), b = sheet.add(w, "B");
        PlotSpec p = plotOf(kind, sheet.sheet, std::nullopt, a);
        p.boxColumns = std::vector<Uuid>{a, b};
        p.showPoints = true;
        p.color = {0.2, 0.45, 0.75, 1};
        graph = graphOf({p});
        graph.yAxis.logScale = log;
        project.worksheets.push_back(sheet.sheet);
    }

    Size size() const { return {graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72}; }
};

// A 6 x 4 cm page of one box or violin plot with its points, of three columns of 6,000 values
// that take five values each: every point drawn again and again at one of a few hundred places.
struct RepeatedBoxPage {
    Graph graph = Graph::placeholder();
    Project project;

    explicit RepeatedBoxPage(PlotKind kind) {
        SheetBuilder sheet;
        std::vector<Uuid> columns;
        for (int c = 0; c < 3; ++c) {
            std::vector<std::optional<double>> v(6000);
            for (std::size_t i = 0; i < v.size(); ++i) v[i] = 10 + 2 * static_cast<double>(i % 5) + c;
            columns.push_back(sheet.add(v, "C"));
        }
        PlotSpec p = plotOf(kind, sheet.sheet, std::nullopt, columns[0]);
        p.boxColumns = columns;
        p.showPoints = true;
        p.color = {0.2, 0.45, 0.75, 1};
        graph = graphOf({p});
        graph.widthCM = 6;
        graph.heightCM = 4;
        project.worksheets.push_back(sheet.sheet);
    }

    Size size() const { return {graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72}; }
};

}  // namespace

class BoxViolinTest : public QObject {
    Q_OBJECT
private slots:
    void widths_data() {
        QTest::addColumn<QVariant>("barWidth");  // invalid: unset
        QTest::addColumn<double>("width");
        QTest::newRow("unset: half the spacing") << QVariant() << 50.0;
        QTest::newRow("0.05 clamps to 0.1") << QVariant(0.05) << 10.0;
        QTest::newRow("1.2 clamps to 0.95") << QVariant(1.2) << 95.0;
        QTest::newRow("0.7") << QVariant(0.7) << 70.0;
    }
    void widths() {
        QFETCH(QVariant, barWidth);
        QFETCH(double, width);
        PlotSpec p = spec(PlotKind::box);
        if (barWidth.isValid()) p.barWidth = barWidth.toDouble();
        const RecordingContext ctx = drawn({box({10, 20, 30, 40, 50})}, p);
        const Rect r = ctx.callsOf<RC::Fill>()[0].rect;
        QVERIFY2(near(r, (Rect{100 - width / 2, 500 - 5 * 40, width, 5 * 20})), qPrintable(text(r)));
        // Caps half the box wide, centred.
        const std::vector<Point> points = pathPoints(ctx);
        const Point capLeft = points[6], capRight = points[7];
        QVERIFY(near(capLeft, Point{100 - width / 4, 500 - 5 * 10}));
        QVERIFY(near(capRight, Point{100 + width / 4, 500 - 5 * 10}));
    }

    void geometry() {
        // Whiskers 10 … 50 and the outlier 100.
        const Values data{10, 20, 20, 30, 40, 40, 50, 100};
        const BoxStats st = *BoxStats::make(data);
        PlotSpec p = spec(PlotKind::box);
        p.lineWidth = 2;
        const RecordingContext ctx = drawn({{st, data}}, p);
        auto y = [](double v) { return 500 - 5 * v; };
        const double w = 50, xc = 100;
        const std::vector<Point> points = pathPoints(ctx);
        const std::vector<Point> lines{{xc - w / 2, y(st.median)},
                                       {xc + w / 2, y(st.median)},  // median
                                       {xc, y(st.q3)},
                                       {xc, y(st.whiskerHigh)},  // upper whisker
                                       {xc, y(st.q1)},
                                       {xc, y(st.whiskerLow)},  // lower whisker
                                       {xc - w / 4, y(st.whiskerLow)},
                                       {xc + w / 4, y(st.whiskerLow)},  // low cap first
                                       {xc - w / 4, y(st.whiskerHigh)},
                                       {xc + w / 4, y(st.whiskerHigh)}};
        for (std::size_t i = 0; i < lines.size(); ++i)
            QVERIFY2(near(points[i], lines[i]), qPrintable(QString::number(i) + ": " + text(points[i])));
        QCOMPARE(ctx.callsOf<RC::SetLineWidth>()[0].width, 2.0);
        const auto fills = ctx.callsOf<RC::Fill>();
        QCOMPARE(fills.size(), std::size_t(2));  // box and mean
        QVERIFY(near(fills[1].rect, Rect{xc - 2.5, y(st.mean) - 2.5, 5, 5}));
        const auto colors = ctx.callsOf<RC::SetFillColor>();
        QCOMPARE(colors[0].color, boxColor.withAlpha(0.25));
        QCOMPARE(colors[1].color, Color::white());
        // One hollow circle of 5 points around the outlier, stroked on its own.
        const auto paths = ctx.callsOf<RC::AddPath>();
        QCOMPARE(paths.size(), std::size_t(1));
        QVERIFY(near(bounds(paths[0].path), Rect{xc - 2.5, y(100) - 2.5, 5, 5}));
        QCOMPARE(ctx.callsOf<RC::StrokePath>().size(), std::size_t(2));
        QCOMPARE(ctx.callsOf<RC::SaveGState>().size(), std::size_t(1));
        QCOMPARE(ctx.callsOf<RC::RestoreGState>().size(), std::size_t(1));
    }

    void reversedAxisWhiskers() {
        const Values data{10, 20, 30, 40, 50};
        PlotRenderer::Mapper reversed = my;
        reversed.reversed = true;  // 100 at the bottom
        const RecordingContext ctx = drawn({box(data)}, spec(PlotKind::box), mx, reversed);
        const std::vector<Point> points = pathPoints(ctx);
        // Whiskers still leave the box outwards: the upper one ends above the box's top edge.
        const Rect r = ctx.callsOf<RC::Fill>()[0].rect;
        QVERIFY(points[3].y < r.minY());
        QVERIFY(points[5].y > r.maxY());
        QVERIFY(near(points[3].y, *reversed.map(10)));
    }

    void jitter() {
        PlotSpec p = spec(PlotKind::box);
        p.showPoints = true;
        const Values data{30, 30, 30, 30, 30};
        const RecordingContext ctx = drawn({box(data)}, p);
        const auto paths = ctx.callsOf<RC::AddPath>();
        QCOMPARE(paths.size(), std::size_t(5));
        const double w = 50;
        const double expected[] = {-0.35, -0.063, 0.224, -0.196, 0.091};
        for (int j = 0; j < 5; ++j) {
            const Rect b = bounds(paths[j].path);
            QVERIFY2(near(b.midX(), 100 + expected[j] * w, 1e-9), qPrintable(text(b)));
            QVERIFY(near(b.width, 3.2, 1e-12));
        }
        QCOMPARE(ctx.callsOf<RC::SetFillColor>().back().color, boxColor.withAlpha(0.6));
    }

    void jitterCountsUnmappedValues() {
        PlotSpec p = spec(PlotKind::box);
        p.showPoints = true;
        const PlotRenderer::Mapper logY = logarithmic(1, 100, 500, 0);
        // -500 is an outlier below the whiskers and cannot be shown; the mean is negative too.
        const RecordingContext ctx = drawn({box({10, -500, 20, 30, 40, 25, 35, 15})}, p, mx, logY);
        // Index 1 does not map; index 2 keeps its own offset (+0.224 w).
        std::vector<double> xs;
        for (const auto& path : ctx.callsOf<RC::AddPath>()) xs.push_back(bounds(path.path).midX());
        QVERIFY(std::any_of(xs.begin(), xs.end(), [](double x) { return near(x, 100 + 0.224 * 50, 1e-9); }));
        QVERIFY(!std::any_of(xs.begin(), xs.end(), [](double x) { return near(x, 100 - 0.063 * 50, 1e-9); }));
    }

    void unmappable_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("boxes");
        QTest::addColumn<bool>("mean");
        QTest::newRow("plain") << "" << 1 << true;
        QTest::newRow("log Y, non-positive first quartile: no box") << "q1" << 0 << false;
        QTest::newRow("log Y, non-positive mean: no mean square") << "mean" << 1 << false;
        QTest::newRow("x = 1 unmappable: nothing") << "x1" << 0 << false;
    }
    void unmappable() {
        QFETCH(QString, change);
        QFETCH(int, boxes);
        QFETCH(bool, mean);
        Values data{10, 20, 30, 40, 50};
        PlotRenderer::Mapper x = mx, y = my;
        if (change == "q1") {
            data = {-50, -40, 1, 2, 3};
            y = logarithmic(0.1, 100, 500, 0);
        }
        if (change == "mean") {
            data = {-1000, 1, 2, 3, 4};
            y = logarithmic(0.1, 100, 500, 0);
        }
        if (change == "x1") x = broken(linear(0, 4, 0, 400), 0.5, 1.5);
        const BoxStats st = *BoxStats::make(data);
        if (change == "mean") QVERIFY(st.mean < 0 && st.q1 > 0 && st.whiskerLow > 0);
        const RecordingContext ctx = drawn({{st, data}}, spec(PlotKind::box), x, y);
        const auto fills = ctx.callsOf<RC::Fill>();
        QCOMPARE(int(fills.size()), boxes + (mean ? 1 : 0));
        if (change == "x1") QVERIFY(ctx.calls().empty());
    }

    void breakHidesTwo() {
        // A break over 1.5 … 2.5 hides x = 2: the spacing comes from 0 and 1.
        const PlotRenderer::Mapper x = broken(linear(0, 4, 0, 400), 1.5, 2.5);
        QVERIFY(!x.map(2));
        const double spacing = std::abs(*x.map(1) - *x.map(0));
        const RecordingContext ctx = drawn({box({10, 20, 30, 40, 50})}, spec(PlotKind::box), x);
        QVERIFY(near(ctx.callsOf<RC::Fill>()[0].rect.width, 0.5 * spacing));
    }

    void categoriesSideBySide() {
        const RecordingContext ctx =
            drawn({box({1, 2, 3, 4}), box({5, 6, 7, 8}), box({9, 10, 11, 12})}, spec(PlotKind::box));
        const auto fills = ctx.callsOf<RC::Fill>();
        std::vector<double> centres;
        for (const auto& f : fills)
            if (f.rect.width == 50) centres.push_back(f.rect.midX());
        QCOMPARE(centres, (std::vector<double>{100, 200, 300}));
    }

    void violinWidths_data() {
        QTest::addColumn<Values>("data");
        QTest::newRow("skewed") << Values{1, 2, 2, 3, 3, 3, 4, 5, 8, 13, 21};
        QTest::newRow("two groups") << Values{10, 11, 12, 11, 10, 40, 41, 42, 41, 40, 39};
        QTest::newRow("zero interquartile range: the deviation alone") << Values{5, 5, 5, 5, 5, 5, 5, 9, 1};
    }
    void violinWidths() {
        QFETCH(Values, data);
        PlotSpec p = spec(PlotKind::violin);
        const RecordingContext ctx = drawn({box(data)}, p);
        const auto paths = ctx.callsOf<RC::AddPath>();
        QVERIFY(!paths.empty());
        const std::vector<Path::Element>& outline = paths[0].path.elements();
        // 81 right points, 81 left points and the close.
        QCOMPARE(outline.size(), std::size_t(163));
        const std::vector<double> d = referenceDensity(data);
        const double dmax = *std::max_element(d.begin(), d.end());
        const double w = 50, xc = 100;
        const double lo = *std::min_element(data.begin(), data.end());
        const double hi = *std::max_element(data.begin(), data.end());
        for (int j = 0; j <= 80; ++j) {
            const Point right = outline[j].points[0], left = outline[161 - j].points[0];
            const double half = w / 2 * d[j] / dmax;
            QVERIFY2(near(right.x - xc, half, 1e-9),
                     qPrintable(QString("%1: %2 vs %3").arg(j).arg(right.x - xc).arg(half)));
            QVERIFY(near(xc - left.x, half, 1e-9));
            QVERIFY(near(right.y, 500 - 5 * (lo + (hi - lo) * j / 80.0), 1e-9));
        }
        // The widest point is the full width; no tail beyond the data.
        QVERIFY(near(outline[0].points[0].y, 500 - 5 * lo, 1e-9));
        QVERIFY(near(outline[80].points[0].y, 500 - 5 * hi, 1e-9));
        QCOMPARE(ctx.callsOf<RC::DrawPath>()[0].mode, PathDrawingMode::fillStroke);
        QCOMPARE(ctx.callsOf<RC::SetFillColor>()[0].color, boxColor.withAlpha(0.3));
    }

    void violinInnerBar() {
        const Values data{10, 20, 30, 40, 50, 60};
        const BoxStats st = *BoxStats::make(data);
        PlotSpec p = spec(PlotKind::violin);
        p.lineWidth = 1.5;
        p.barWidth = 0.8;  // w = 80: inner bar 6.4 wide
        const RecordingContext ctx = drawn({{st, data}}, p);
        const auto widths = ctx.callsOf<RC::SetLineWidth>();
        QCOMPARE(widths.size(), std::size_t(3));
        QCOMPARE(widths[0].width, 1.5);
        QVERIFY(near(widths[1].width, 6.4, 1e-12));
        QCOMPARE(widths[2].width, 1.5);
        const auto moves = ctx.callsOf<RC::Move>();
        QCOMPARE(moves[0].to, (Point{100, 500 - 5 * st.q1}));
        QCOMPARE(ctx.callsOf<RC::AddLine>()[0].to, (Point{100, 500 - 5 * st.q3}));
        QCOMPARE(ctx.callsOf<RC::SetStrokeColor>()[1].color, boxColor.withAlpha(0.85));
        const auto paths = ctx.callsOf<RC::AddPath>();
        QCOMPARE(paths.size(), std::size_t(2));
        QVERIFY(near(bounds(paths[1].path), Rect{97.5, 500 - 5 * st.median - 2.5, 5, 5}));
        // The state after the plot is the one saved before it.
        QCOMPARE(ctx.calls().back(), RC::Call(RC::RestoreGState{}));
        QCOMPARE(ctx.callsOf<RC::SaveGState>().size(), std::size_t(1));
    }

    void violinPointsAndThinBar() {
        PlotSpec p = spec(PlotKind::violin);
        p.showPoints = true;
        p.barWidth = 0.2;  // w = 20: the bar keeps its 2.5 minimum
        const RecordingContext ctx = drawn({box({10, 20, 30, 40, 50})}, p);
        QCOMPARE(ctx.callsOf<RC::SetLineWidth>()[1].width, 2.5);
        const auto paths = ctx.callsOf<RC::AddPath>();
        QCOMPARE(paths.size(), std::size_t(2 + 5));
        const double expected[] = {-0.5, -0.09, 0.32, -0.28, 0.13};
        for (int j = 0; j < 5; ++j) {
            const Rect b = bounds(paths[2 + j].path);
            QVERIFY(near(b.midX(), 100 + expected[j] * 20 * 0.25, 1e-9));
            QVERIFY(near(b.width, 2.8, 1e-12));
        }
    }

    void violinsDrawingNothing_data() {
        QTest::addColumn<Values>("data");
        QTest::newRow("one value") << Values{3};
        QTest::newRow("all equal") << Values{3, 3, 3};
    }
    void violinsDrawingNothing() {
        QFETCH(Values, data);
        const RecordingContext ctx = drawn({box(data)}, spec(PlotKind::violin));
        const Calls expected{RC::SaveGState{}, RC::SetLineWidth{0.75}, RC::RestoreGState{}};
        QVERIFY(ctx.calls() == expected);
    }

    // Past ten thousand values the density comes from a table of the kernel; it stays within a
    // five-thousandth of the peak of the sum taken term by term, also with a far outlier that
    // leaves most points without values near them.
    void denseViolinDensity_data() {
        QTest::addColumn<bool>("outlier");
        QTest::newRow("normal") << false;
        QTest::newRow("with a far outlier") << true;
    }
    void denseViolinDensity() {
        QFETCH(bool, outlier);
        std::mt19937 random(11);
        std::normal_distribution<double> noise(0, 1);
        Values v(30000);
        for (double& x : v) x = 50 + 10 * noise(random) + (noise(random) > 1.5 ? 25 : 0);
        if (outlier) v[123] = 5000;
        const std::vector<double> d = PlotRenderer::violinDensity(v, *BoxStats::make(v));
        const std::vector<double> reference = referenceDensity(v);
        QCOMPARE(d.size(), reference.size());
        const double peak = *std::max_element(reference.begin(), reference.end());
        for (std::size_t j = 0; j < d.size(); ++j)
            QVERIFY2(std::abs(d[j] - reference[j]) <= 2e-4 * peak,
                     qPrintable(QString("%1: %2 vs %3").arg(j).arg(d[j]).arg(reference[j])));
    }

    // Values spread over nearly all the doubles (±1.5 · 10^308, whose spread and sums overflow):
    // the density has the shape of the same values at 2^-600 of their size, in the unit of the
    // values, summed term by term or from the table.
    void violinDensityOfHugeValues_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("term by term") << 5000;
        QTest::newRow("from the table") << 20000;
    }
    void violinDensityOfHugeValues() {
        QFETCH(int, count);
        std::mt19937 random(4);
        std::uniform_real_distribution<double> unit(-1, 1);
        Values huge(static_cast<std::size_t>(count)), small(huge.size());
        for (std::size_t i = 0; i < huge.size(); ++i) {
            huge[i] = 1.5e308 * unit(random) * std::abs(unit(random));
            small[i] = std::ldexp(huge[i], -600);
        }
        const std::vector<double> d = PlotRenderer::violinDensity(huge, *BoxStats::make(huge));
        const std::vector<double> reference = PlotRenderer::violinDensity(small, *BoxStats::make(small));
        QCOMPARE(d.size(), reference.size());
        QCOMPARE(d.size(), std::size_t{81});
        const double peak = *std::max_element(reference.begin(), reference.end());
        QVERIFY(peak > 0);
        // (The density of values spread over 3 · 10^308 lies near the smallest normal doubles: it is
        // compared at 2^600 of its size.)
        for (std::size_t j = 0; j < d.size(); ++j)
            QVERIFY2(std::abs(std::ldexp(d[j], 600) - reference[j]) <= 1e-9 * peak,
                     qPrintable(QString("%1: %2 vs %3").arg(j).arg(std::ldexp(d[j], 600)).arg(reference[j])));
    }

    // Dense boxes and violins with their points and outliers, on the screen (points stamped and
    // thinned per device pixel) against the exact picture, on linear and logarithmic axes.
    void denseOnTheScreen_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("log");
        QTest::newRow("boxes") << int(PlotKind::box) << false;
        QTest::newRow("boxes on a logarithmic axis") << int(PlotKind::box) << true;
        QTest::newRow("violins") << int(PlotKind::violin) << false;
        QTest::newRow("violins on a logarithmic axis") << int(PlotKind::violin) << true;
    }
    void denseOnTheScreen() {
        QFETCH(int, kind);
        QFETCH(bool, log);
        const DenseBoxPage page(static_cast<PlotKind>(kind), 100000, log);
        const PagePicture exact = pagePicture(page.graph, page.project, false);
        const PagePicture reduced = pagePicture(page.graph, page.project, true);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        QVERIFY2(reduced.paints * 4 < exact.paints,
                 qPrintable(QString("%1 paints on the screen, %2 exact").arg(reduced.paints).arg(exact.paints)));
    }

    // A vector export leaves out the points that enough others cover wholly, and of outliers on
    // one printer grid cell all but the last: far less is written, and the PDF at 1,200 dpi is
    // the exact one within anti-aliasing.
    void vectorExportsLeaveOutBuriedPoints_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("boxes") << int(PlotKind::box);
        QTest::newRow("violins") << int(PlotKind::violin);
    }
    void vectorExportsLeaveOutBuriedPoints() {
        QFETCH(int, kind);
        DenseBoxPage page(static_cast<PlotKind>(kind), 6000, false);
        // Small enough for a picture at 1,200 dpi.
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        verifyThinnedLikeExact(page, 4);
    }

    // On vector output, of many opaque outlier rings only the last on each printer grid cell is
    // written: 1,500 within 0.075 points (two cells at most) and 600 half a point apart, each on
    // a cell of its own. Translucent rings and exact output keep every ring.
    void outliersKeptPerPrinterCell_data() {
        QTest::addColumn<double>("alpha");
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::newRow("opaque, printer's grid") << 1.0 << true << 601 << 602;
        QTest::newRow("translucent, printer's grid") << 0.5 << true << 2100 << 2100;
        QTest::newRow("opaque, exact") << 1.0 << false << 2100 << 2100;
    }
    void outliersKeptPerPrinterCell() {
        QFETCH(double, alpha);
        QFETCH(bool, printer);
        QFETCH(int, fewest);
        QFETCH(int, most);
        Values data;
        for (int k = 0; k < 20000; ++k) data.push_back(k / 20000.0);
        for (int k = 0; k < 1500; ++k) data.push_back(60 + k * 1e-5);
        for (int k = 0; k < 600; ++k) data.push_back(65 + 0.1 * k);
        const Boxes boxes{box(data)};
        QCOMPARE(boxes[0].stats.outliers.size(), std::size_t(2100));
        PrinterRecorder onGrid;
        RecordingContext exact;
        exact.setDrawsForScreen(false);
        RecordingContext& ctx = printer ? onGrid : exact;
        // A plot that holds every ring (vector output leaves out those it cannot show).
        PlotRenderer::drawBoxes(boxes, spec(PlotKind::box), boxColor.withAlpha(alpha), mx, my, Rect{0, -200, 400, 700},
                                ctx);
        const auto rings = ctx.callsOf<RC::AddPath>();
        QVERIFY2(int(rings.size()) >= fewest && int(rings.size()) <= most, qPrintable(QString::number(rings.size())));
        // The last of the cluster is among them, and every ring half a point from the next.
        std::vector<double> centres;
        for (const auto& ring : rings) centres.push_back(bounds(ring.path).midY());
        QVERIFY(std::count_if(centres.begin(), centres.end(),
                              [](double y) { return std::abs(y - (500 - 5 * (60 + 1499e-5))) < 1e-9; }) == 1);
        for (int k = 0; k < 600; ++k)
            QVERIFY(std::count_if(centres.begin(), centres.end(),
                                  [k](double y) { return std::abs(y - (500 - 5 * (65 + 0.1 * k))) < 1e-9; }) == 1);
    }

    // On vector output, points drawn again and again at one place are written once, in the alpha
    // of their layers: 1,500 values of three, one category 1,000 points wide, so that the 303
    // places of a value and a jitter lie apart, each under four or five copies.
    void repeatedPointsWrittenOnceWithTheirLayers() {
        Values data;
        for (int j = 0; j < 1500; ++j) data.push_back(20 + 30 * (j % 3));
        const Boxes boxes{box(data)};
        QVERIFY(boxes[0].stats.outliers.empty());
        PlotSpec p = spec(PlotKind::box);
        p.showPoints = true;
        PrinterRecorder ctx;
        PlotRenderer::drawBoxes(boxes, p, boxColor, linear(0, 2, 0, 4000), my, Rect{0, 0, 4000, 500}, ctx);
        std::map<double, int> marksOfAlpha;
        double alpha = -1;
        for (const RC::Call& call : ctx.calls()) {
            if (const auto* fill = std::get_if<RC::SetFillColor>(&call)) alpha = fill->color.a;
            if (std::holds_alternative<RC::AddPath>(call)) ++marksOfAlpha[alpha];
        }
        // 1,500 = 288 places of five copies and 15 of four.
        const double five = 1 - std::pow(0.4, 5), four = 1 - std::pow(0.4, 4);
        QCOMPARE(marksOfAlpha.size(), std::size_t(2));
        QVERIFY(std::abs(marksOfAlpha.begin()->first - four) < 1e-12);
        QVERIFY(std::abs(marksOfAlpha.rbegin()->first - five) < 1e-12);
        QCOMPARE(marksOfAlpha.begin()->second, 15);
        QCOMPARE(marksOfAlpha.rbegin()->second, 288);
    }

    // A page of such points, PDF and SVG: far smaller, and at 1,200 dpi the exact picture within
    // anti-aliasing.
    void repeatedPointsLikeExact_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("boxes") << int(PlotKind::box);
        QTest::newRow("violins") << int(PlotKind::violin);
    }
    void repeatedPointsLikeExact() {
        QFETCH(int, kind);
        verifyThinnedLikeExact(RepeatedBoxPage(static_cast<PlotKind>(kind)), 4);
    }

    // A box or violin plot of a few hundred values draws on a screen exactly as an export does.
    void smallDrawnAsExported() {
        for (PlotKind kind : {PlotKind::box, PlotKind::violin}) {
            const DenseBoxPage page(kind, 400, false);
            const PagePicture exact = pagePicture(page.graph, page.project, false);
            const PagePicture screen = pagePicture(page.graph, page.project, true);
            QCOMPARE(screen.paints, exact.paints);
            QVERIFY(screen.image == exact.image);
        }
    }

    // The statistics and the violin's density of a column are worked out once while its cells
    // stay the same: not again for another drawing, another colour, a copy of the document or
    // another size; again once a cell changes.
    void summariesWorkedOutOnce() {
        BoxSummaries::forget();
        DenseBoxPage page(PlotKind::violin, 20000, false);
        auto draw = [&](const Graph& graph, const Project& project, Size size = {340, 255}) {
            PlotRenderer r(graph, project);
            r.textService = &pageMetrics();
            RecordingContext ctx;
            return r.render(ctx, size);
        };
        const std::size_t before = BoxSummaries::workedOut();
        const HitMap first = draw(page.graph, page.project);
        QCOMPARE(BoxSummaries::workedOut(), before + 2);  // two columns
        Graph recoloured = page.graph;
        recoloured.plots[0].color = {0.8, 0.1, 0.1, 1};
        const Project copy = page.project;
        draw(recoloured, copy, {500, 400});
        const HitMap again = draw(page.graph, page.project);
        QCOMPARE(BoxSummaries::workedOut(), before + 2);
        QCOMPARE(again.curves.at(0).points, first.curves.at(0).points);
        // A box plot of the same columns needs no density: what the violin left serves it.
        Graph boxes = page.graph;
        boxes.plots[0].kind = PlotKind::box;
        draw(boxes, page.project);
        QCOMPARE(BoxSummaries::workedOut(), before + 2);

        Project edited = page.project;
        edited.worksheets[0].columns[0].values.set(7, 1e6);
        const HitMap changed = draw(page.graph, edited);
        QCOMPARE(BoxSummaries::workedOut(), before + 3);  // the edited column alone
        QVERIFY(changed.curves.at(0).points != first.curves.at(0).points);
        // The prepared statistics are those of the edited cells.
        PlotRenderer r(page.graph, edited);
        const auto prepared = r.prepare();
        std::vector<double> values;
        for (const std::optional<double>& c : edited.worksheets[0].columns[0].values)
            if (c) values.push_back(*c);
        QCOMPARE(prepared.at(0).boxes->at(0).stats, *BoxStats::make(values));
        QCOMPARE(*prepared.at(0).boxes->at(0).density, PlotRenderer::violinDensity(values, *BoxStats::make(values)));
    }

    // Through the whole renderer: boxes and violins prepared from worksheet columns, for a reviewer.
    void referencePages() {
        SheetBuilder sheet;
        std::vector<Uuid> columns;
        const char* names[] = {"Control", "Dose A", "Dose B"};
        for (int k = 0; k < 3; ++k) {
            std::vector<std::optional<double>> v;
            for (int i = 0; i < 40; ++i)
                v.push_back(10 + 4 * k + 3 * std::sin(i * 1.3 + k) + (i % 7 == 0 ? 6 : 0) + (i == 5 ? 15 : 0));
            columns.push_back(sheet.add(v, names[k]));
        }
        Project project;
        project.worksheets.push_back(sheet.sheet);
        for (PlotKind kind : {PlotKind::box, PlotKind::violin}) {
            PlotSpec p = plotOf(kind, sheet.sheet, std::nullopt, columns[0]);
            p.boxColumns = columns;
            p.showPoints = true;
            p.color = {0.2, 0.45, 0.75, 1};
            const PlotRenderer r(graphOf({p}), project);
            QVERIFY(!writeReviewPNG(r, {340, 255}, kind == PlotKind::box ? "boxes" : "violins").isEmpty());
            RecordingContext ctx;
            PlotRenderer fixed = r;
            fixed.textService = &pageMetrics();
            const HitMap hit = fixed.render(ctx, {340, 255});
            QCOMPARE(hit.curves.size(), std::size_t(1));
        }
    }

private:
    using Calls = std::vector<RC::Call>;
};

LUMETRAX_TEST_MAIN(BoxViolinTest)

}  // namespace box_violin_test

#include "BoxViolinTest.moc"

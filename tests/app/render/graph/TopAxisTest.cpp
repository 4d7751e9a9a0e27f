// The top axis: the bottom axis's own ticks for "same", nice ticks in the top unit placed through
// the inverse conversion for every other transform, nothing when a converted end is not finite,
// tick direction and label baseline from the bottom axis's tick direction, labels crowded by a
// reciprocal transform thinned, and the title above the tallest label.
#include <QtTest>

#include "app/render/graph/HandPass.hpp"
#include "support/QtTestMain.hpp"

namespace top_axis_test {

using namespace lumetrax;
using namespace lumetrax::testing;

}  // namespace top_axis_test
Q_DECLARE_METATYPE(lumetrax::AxisTransform)
namespace top_axis_test {

namespace {

const Rect plot{60, 40, 300, 200};

struct TopCase {
    AxisTransform transform;
    double lo, hi;
};

// Draws the top axis over a bottom axis lo…hi mapped onto the plot's width.
PageRead drawTop(AxisTransform transform, const ResolvedAxis& ax, bool inward, double tickLen, double gap,
                 const std::string& title = "Top") {
    Graph g = handGraph();
    g.xAxis.ticksInward = inward;
    PlotRenderer r(g, Project{});
    r.textService = &pageMetrics();
    const Font font = Font::named("Helvetica", 9.2);
    RecordingContext rec;
    const StyledText t = PlotRenderer::attributed(title, Font::named("Helvetica", 10), Color::black(), pageMetrics());
    r.drawTopAxis(transform, t, ax, linear(ax.lo, ax.hi, plot.minX(), plot.maxX()), plot, tickLen, gap, font, rec);
    return readPage(rec);
}

ResolvedAxis bottom(double lo, double hi) {
    const double step = AxisScale::niceStep(hi - lo, 5);
    return handAxis(lo, hi, step, AxisScale::ticks(lo, hi, step),
                    AxisScale::minorTicks(AxisScale::ticks(lo, hi, step), step, 1, lo, hi));
}

}  // namespace

class TopAxisTest : public QObject {
    Q_OBJECT

private slots:
    // Top tick values and where they stand on the bottom scale, worked out by hand.
    void transforms_data() {
        QTest::addColumn<AxisTransform>("transform");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<double>>("positions");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("drawn");
        // Crowded towards 400 on the page ("25" at 60 and "20" at 68.3 overlap, "15" at 82.2 is
        // 1.9 points from "20"): every second label is drawn, the round ones.
        QTest::newRow("wavenumbers 400…4000 to micrometres")
            << AxisTransform::wavenumberToMicron << 400.0 << 4000.0 << QList<double>{5, 10, 15, 20, 25}
            << QList<double>{2000, 1000, 10000.0 / 15, 500, 400} << QStringList{"5", "10", "15", "20", "25"}
            << QStringList{"10", "20"};
        QTest::newRow("Celsius 0…100 to kelvin")
            << AxisTransform::celsiusToKelvin << 0.0 << 100.0 << QList<double>{280, 300, 320, 340, 360}
            << QList<double>{6.85, 26.85, 46.85, 66.85, 86.85} << QStringList{"280", "300", "320", "340", "360"}
            << QStringList{"280", "300", "320", "340", "360"};
        QTest::newRow("kelvin 273.15…373.15 to Celsius")
            << AxisTransform::kelvinToCelsius << 273.15 << 373.15 << QList<double>{0, 20, 40, 60, 80, 100}
            << QList<double>{273.15, 293.15, 313.15, 333.15, 353.15, 373.15}
            << QStringList{"0", "20", "40", "60", "80", "100"} << QStringList{"0", "20", "40", "60", "80", "100"};
        QTest::newRow("minutes 0…300 to hours")
            << AxisTransform::minutesToHours << 0.0 << 300.0 << QList<double>{0, 1, 2, 3, 4, 5}
            << QList<double>{0, 60, 120, 180, 240, 300} << QStringList{"0", "1", "2", "3", "4", "5"}
            << QStringList{"0", "1", "2", "3", "4", "5"};
        // 1e7/4000 = 2500 … 1e7/1000 = 10000: step 2000. "10000" at 60 and "8000" at 85 overlap:
        // every second label is drawn, from 4000 (a multiple of 4000) on.
        QTest::newRow("wavenumbers 1000…4000 to nanometres")
            << AxisTransform::wavenumberToNm << 1000.0 << 4000.0 << QList<double>{4000, 6000, 8000, 10000}
            << QList<double>{2500, 1e7 / 6000, 1250, 1000} << QStringList{"4000", "6000", "8000", "10000"}
            << QStringList{"4000", "8000"};
        // 1239.84/800 = 1.5498 … 1239.84/300 = 4.1328: step 0.5.
        QTest::newRow("nanometres 300…800 to electronvolts")
            << AxisTransform::nmToEV << 300.0 << 800.0 << QList<double>{2, 2.5, 3, 3.5, 4}
            << QList<double>{619.92, 495.936, 413.28, 1239.84 / 3.5, 309.96}
            << QStringList{"2.0", "2.5", "3.0", "3.5", "4.0"} << QStringList{"2.0", "2.5", "3.0", "3.5", "4.0"};
    }
    void transforms() {
        QFETCH(AxisTransform, transform);
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QList<double>, values);
        QFETCH(QList<double>, positions);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, drawn);
        const ResolvedAxis ax = bottom(lo, hi);
        const PageRead page = drawTop(transform, ax, false, 5, 10);
        QVERIFY(page.balanced());
        const auto mx = linear(lo, hi, plot.minX(), plot.maxX());
        QCOMPARE(page.strokes.size(), std::size_t(1));
        const auto& segs = page.strokes[0].segments;
        QCOMPARE(page.strokes[0].color, Color::black());
        QCOMPARE(page.strokes[0].width, 1.0);
        for (int i = 0; i < values.size(); ++i) {
            const double x = *mx.map(positions[i]);
            // Outward: up from the top edge, 5 long.
            QVERIFY2(hasSegment(segs, {x, 40}, {x, 35}, 1e-6), qPrintable(labels[i]));
            const auto t = page.textsNamed(labels[i].toStdString());
            if (!drawn.contains(labels[i])) {
                QVERIFY2(t.empty(), qPrintable(labels[i]));
                continue;
            }
            QVERIFY2(t.size() == 1, qPrintable(labels[i]));
            // Centred on the tick, bottom edge on the baseline 5 + 0.6 × 10 above the plot.
            QVERIFY(near(t[0].at, {x - 3.0 * labels[i].size(), 40 - 11 - 10}, 1e-6));
        }
        // One minor tick halfway between majors in the top unit (and beyond the ends inside the range).
        const double step = values.size() > 1 ? values[1] - values[0] : 1;
        const double a = forward(transform, lo), b = forward(transform, hi);
        const std::vector<double> minor = AxisScale::minorTicks(std::vector<double>(values.begin(), values.end()), step,
                                                                1, std::min(a, b), std::max(a, b));
        QVERIFY(!minor.empty());
        for (double u : minor) {
            QCOMPARE(std::fmod(std::abs(u - values[0]) / step, 1.0), 0.5);
            const double x = *mx.map(inverse(transform, u));
            QVERIFY(hasSegment(segs, {x, 40}, {x, 40 - 2.75}, 1e-6));
        }
        QCOMPARE(segs.size(), std::size_t(values.size()) + minor.size());
        // The title one gap above the tallest label, centred over the plot.
        const auto title = page.textsNamed("Top");
        QCOMPARE(title.size(), std::size_t(1));
        QVERIFY(near(title[0].at, {210 - title[0].size * 0.6 / 0.92 * 3 / 2, 40 - 11 - (10 + 10) - 10.0 / 0.92}, 1e-6));
    }

    // "same" repeats the bottom axis's ticks, minor ticks and labels exactly.
    void same() {
        ResolvedAxis ax = handAxis(0, 10, 2, {0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9});
        ax.labels = {"zero", "two", "four"};
        const PageRead page = drawTop(AxisTransform::same, ax, true, 5, 10);
        const auto& segs = page.strokes.at(0).segments;
        QCOMPARE(segs.size(), std::size_t(11));
        for (double v : ax.major) QVERIFY(hasSegment(segs, {60 + 30 * v, 40}, {60 + 30 * v, 45}));
        for (double v : ax.minor) QVERIFY(hasSegment(segs, {60 + 30 * v, 40}, {60 + 30 * v, 42.75}));
        // Inward ticks: labels' bottom edges 0.6 × gap = 6 above the plot's top edge.
        QVERIFY(near(page.textsNamed("two").at(0).at, {120 - 9, 40 - 6 - 10}));
        QCOMPARE(page.texts.size(), std::size_t(4));  // three labels and the title
    }

    // A range reaching zero under a reciprocal transform converts to infinity: nothing at all.
    void nonFiniteRange_data() {
        QTest::addColumn<AxisTransform>("transform");
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::newRow("0…4000 to micrometres") << AxisTransform::wavenumberToMicron << 0.0 << 4000.0;
        QTest::newRow("0…800 to electronvolts") << AxisTransform::nmToEV << 0.0 << 800.0;
        QTest::newRow("-10…0 to nanometres") << AxisTransform::wavenumberToNm << -10.0 << 0.0;
        QTest::newRow("empty range") << AxisTransform::celsiusToKelvin << 5.0 << 5.0;
    }
    void nonFiniteRange() {
        QFETCH(AxisTransform, transform);
        QFETCH(double, lo);
        QFETCH(double, hi);
        ResolvedAxis ax = handAxis(lo, hi, 1, {lo, hi}, {});
        const PageRead page = drawTop(transform, ax, false, 5, 10);
        QVERIFY(page.strokes.empty());
        QVERIFY(page.texts.empty());
        QCOMPARE(page.saves, 0);
    }

    // No label within the plot: the title's bottom edge one gap above the baseline; empty title: none.
    void titleWithoutLabels() {
        ResolvedAxis ax = handAxis(0, 10, 2, {-5, 20}, {});
        const PageRead page = drawTop(AxisTransform::same, ax, false, 5, 10);
        QVERIFY(page.strokes.at(0).segments.empty());
        QCOMPARE(page.texts.size(), std::size_t(1));
        QVERIFY(near(page.texts[0].at.y + 10.0 / 0.92, 40 - 11 - 10));
        const PageRead untitled = drawTop(AxisTransform::same, handAxis(0, 10, 2, {0, 10}, {}), false, 5, 10, "");
        QCOMPARE(untitled.texts.size(), std::size_t(2));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TopAxisTest)

}  // namespace top_axis_test

#include "TopAxisTest.moc"

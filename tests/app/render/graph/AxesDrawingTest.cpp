// The axis furniture of a graph page drawn from hand-built passes: grid lines kept off the frame,
// the frame, inward and outward ticks with their minor ticks, tick labels only where a label
// exists, the X and Y titles (a long Y title shrunk), exponent labels, the right axis only with a
// second Y axis, the axis rectangles of the hit map, and the break marks of broken axes.
#include <QtTest>

#include <numbers>

#include "app/render/graph/HandPass.hpp"
#include "support/QtTestMain.hpp"

namespace axes_drawing_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

constexpr double fs = 10, tickLen = 4.5, gap = 3.5, m = 5;
const Rect plot{60, 20, 300, 200};

PageRead drawn(HandPass& h, void (PlotRenderer::*phase)(const PlotRenderer::Pass&, DrawingContext&) const) {
    RecordingContext rec;
    (h.renderer.*phase)(h.pass, rec);
    PageRead page = readPage(rec);
    [&] { QVERIFY(page.balanced()); }();
    return page;
}

}  // namespace

class AxesDrawingTest : public QObject {
    Q_OBJECT

private slots:
    void fontDerivedSpacings() {
        HandPass h(handGraph());
        QCOMPARE(h.layout().tickLen, tickLen);
        QCOMPARE(h.layout().gap, gap);
        QCOMPARE(h.layout().margin, m);
    }

    void ticks_data() {
        QTest::addColumn<bool>("xIn");
        QTest::addColumn<bool>("yIn");
        QTest::addColumn<bool>("useY2");
        QTest::addColumn<bool>("y2In");
        QTest::newRow("all inward, one Y axis") << true << true << false << true;
        QTest::newRow("all outward, one Y axis") << false << false << false << false;
        QTest::newRow("X out, Y in, right axis in") << false << true << true << true;
        QTest::newRow("X in, Y out, right axis out") << true << false << true << false;
    }
    void ticks() {
        QFETCH(bool, xIn);
        QFETCH(bool, yIn);
        QFETCH(bool, useY2);
        QFETCH(bool, y2In);
        Graph g = handGraph();
        g.xAxis.ticksInward = xIn;
        g.yAxis.ticksInward = yIn;
        g.y2Axis.ticksInward = y2In;
        g.useY2 = useY2;
        HandPass h(g);
        const PageRead page = drawn(h, &PlotRenderer::drawFrameAndTicks);

        // Frame first, black, one point.
        QCOMPARE(page.rectStrokes.size(), std::size_t(1));
        QVERIFY(near(page.rectStrokes[0].rect, plot));
        QCOMPARE(page.rectStrokes[0].color, Color::black());
        QCOMPARE(page.rectStrokes[0].width, 1.0);

        // All ticks in one black one-point stroke.
        QCOMPARE(page.strokes.size(), std::size_t(1));
        const StrokeRead& ticks = page.strokes[0];
        QCOMPARE(ticks.color, Color::black());
        QCOMPARE(ticks.width, 1.0);
        QVERIFY(page.rectStrokes[0].call < ticks.call);

        const double dx = xIn ? -1 : 1, dy = yIn ? 1 : -1, d2 = y2In ? -1 : 1;
        // X = 2 at 120, minor X = 1 at 90; 4.5 and 2.475 points long.
        QVERIFY(hasSegment(ticks.segments, {120, 220}, {120, 220 + dx * 4.5}));
        QVERIFY(hasSegment(ticks.segments, {90, 220}, {90, 220 + dx * 2.475}));
        // Y = 20 at 180, minor Y = 10 at 200.
        QVERIFY(hasSegment(ticks.segments, {60, 180}, {60 + dy * 4.5, 180}));
        QVERIFY(hasSegment(ticks.segments, {60, 200}, {60 + dy * 2.475, 200}));
        // 6 + 5 X ticks, 6 + 5 left Y ticks, and as many right ones with the second axis.
        QCOMPARE(ticks.segments.size(), std::size_t(useY2 ? 33 : 22));
        if (useY2) {
            QVERIFY(hasSegment(ticks.segments, {360, 180}, {360 + d2 * 4.5, 180}));
            QVERIFY(hasSegment(ticks.segments, {360, 200}, {360 + d2 * 2.475, 200}));
        }
        // Nothing on the top edge, nothing on the right edge without the second axis.
        for (const Segment& s : ticks.segments) {
            QVERIFY(!(s.a.y == 20 && s.b.y != 20 && s.a.x == s.b.x));
            if (!useY2) QVERIFY(s.a.x != 360 || s.b.x == 360);
        }
    }

    // A line within half a point of the frame is not drawn; the tick at the same place is.
    void gridAgainstTicks() {
        Graph g = handGraph();
        g.xAxis.showGrid = true;
        g.yAxis.showGrid = true;
        g.y2Axis.showGrid = true;
        g.useY2 = true;
        HandPass h(g);
        // X: 59.7, 60.3, 210, 360, 360.6 on the page; Y: 220, 219.6, 120, 20.
        h.pass.axes.x.major = {-0.01, 0.01, 5, 10, 10.02};
        h.pass.axes.x.minor.clear();
        h.pass.axes.y.major = {0, 0.2, 50, 100};
        h.pass.axes.y.minor.clear();
        const PageRead grid = drawn(h, &PlotRenderer::drawGrid);
        QCOMPARE(grid.strokes.size(), std::size_t(1));
        const StrokeRead& lines = grid.strokes[0];
        QCOMPARE(lines.color, (Color{0.82, 0.82, 0.82, 1}));
        QCOMPARE(lines.width, 0.5);
        QCOMPARE(lines.dash, (std::vector<double>{2, 2}));
        QCOMPARE(lines.segments.size(), std::size_t(2));  // no right-axis grid
        QVERIFY(hasSegment(lines.segments, {210, 20}, {210, 220}));
        QVERIFY(hasSegment(lines.segments, {60, 120}, {360, 120}));

        const PageRead frame = drawn(h, &PlotRenderer::drawFrameAndTicks);
        const auto segs = frame.strokes.at(0).segments;
        for (double x : {59.7, 60.3, 210.0, 360.0})
            QVERIFY2(hasSegment(segs, {x, 220}, {x, 215.5}, 1e-9), qPrintable(QString::number(x)));
        QVERIFY(!hasSegment(segs, {360.6, 220}, {360.6, 215.5}, 1e-9));
        for (double y : {220.0, 219.6, 120.0, 20.0}) QVERIFY(hasSegment(segs, {60, y}, {64.5, y}, 1e-9));

        h.renderer.graph.xAxis.showGrid = false;
        h.renderer.graph.yAxis.showGrid = false;
        QVERIFY(drawn(h, &PlotRenderer::drawGrid).strokes.empty());
    }

    // Ticks typed many times over, or closer than a device unit (a tenth of a point here), are
    // drawn once, with one grid line and one label, the first one's; the stored lists stay.
    void repeatedTicksDrawOnce() {
        Graph g = handGraph();
        g.xAxis.showGrid = true;
        g.yAxis.showGrid = true;
        HandPass h(g);
        // X 4 at 180 five thousand times, 4.001 at 180.03 (same tenth), 6 at 240, 4.01 at 180.3.
        std::vector<double> xs(5000, 4.0);
        xs.insert(xs.end(), {4.001, 6, 4.01});
        h.pass.axes.x = handAxis(0, 10, 2, xs, {4, 5, 5, 6});
        h.pass.axes.x.labels.assign(xs.size(), "");
        for (std::size_t i = 0; i < xs.size(); ++i) h.pass.axes.x.labels[i] = "x" + std::to_string(i);
        h.pass.axes.y = handAxis(0, 100, 20, std::vector<double>(3000, 50.0), std::vector<double>(3000, 50.0));
        h.setPlot({60, 20, 300, 200});
        h.makeTexts();

        const PageRead grid = drawn(h, &PlotRenderer::drawGrid);
        QCOMPARE(grid.strokes.at(0).segments.size(), std::size_t(4));  // x 4, 6, 4.01; y 50
        const PageRead frame = drawn(h, &PlotRenderer::drawFrameAndTicks);
        const std::vector<Segment>& ticks = frame.strokes.at(0).segments;
        // Major X at 180, 240 and 180.3, minor X only at 5 (210); one Y tick at 50.
        QCOMPARE(ticks.size(), std::size_t(5));
        const double dx = g.xAxis.ticksInward ? -1 : 1;
        for (double x : {180.0, 240.0, 180.3}) QVERIFY(hasSegment(ticks, {x, 220}, {x, 220 + dx * 4.5}, 1e-9));
        QVERIFY(hasSegment(ticks, {210, 220}, {210, 220 + dx * 2.475}, 1e-9));
        const PageRead labels = drawn(h, &PlotRenderer::drawAxisLabels);
        std::vector<std::string> xLabels;
        for (const TextRead& t : labels.texts)
            if (t.text.starts_with("x")) xLabels.push_back(t.text);
        QCOMPARE(xLabels, (std::vector<std::string>{"x0", "x5001", "x5002"}));
        QCOMPARE(labels.textsNamed("50.0").size() + labels.textsNamed("50").size(), std::size_t(1));
        QCOMPARE(h.pass.axes.x.major.size(), xs.size());
    }

    // Labels centred under the X ticks, right-aligned beside the Y ticks; extra ticks unlabelled.
    void tickLabels_data() {
        QTest::addColumn<bool>("inward");
        QTest::newRow("inward ticks") << true;
        QTest::newRow("outward ticks") << false;
    }
    void tickLabels() {
        QFETCH(bool, inward);
        Graph g = handGraph();
        g.xAxis.ticksInward = inward;
        g.yAxis.ticksInward = inward;
        HandPass h(g);
        // Seven ticks, five labels.
        h.pass.axes.y.major = {0, 10, 20, 30, 40, 50, 60};
        h.pass.axes.y.labels = {"0", "10", "20", "30", "40"};
        h.makeTexts();
        const PageRead page = drawn(h, &PlotRenderer::drawAxisLabels);
        const double out = inward ? 0 : tickLen;
        // "2" under X = 2: 6 wide, 10 high.
        const auto two = page.textsNamed("2");
        QCOMPARE(two.size(), std::size_t(1));
        QVERIFY(near(two[0].at, {117, 220 + out + gap}));
        QCOMPARE(two[0].size, 9.2);
        // "30" beside Y = 30 (page 160): 12 wide, right edge at 60 - out - gap.
        const auto thirty = page.textsNamed("30");
        QCOMPARE(thirty.size(), std::size_t(1));
        QVERIFY(near(thirty[0].at, {60 - out - gap - 12, 160 - 5}));
        int yLabels = 0;
        for (const TextRead& t : page.texts)
            if (near(t.at.x + 6 * t.text.size(), 60 - out - gap)) ++yLabels;
        QCOMPARE(yLabels, 5);
        QVERIFY(page.textsNamed("50").empty());
    }

    // Hidden X labels keep the ticks but drop the labels, the exponent and the title.
    void hiddenXLabels() {
        Graph g = handGraph();
        g.xAxis.labelsHidden = true;
        g.xAxis.title = "Time (s)";
        HandPass h(g);
        h.layout().xExponent = h.text("\u00D710\\+(3)", h.layout().tickFont);
        const PageRead page = drawn(h, &PlotRenderer::drawAxisLabels);
        for (const TextRead& t : page.texts) QVERIFY2(t.at.y < 220, qPrintable(QString::fromStdString(t.text)));
        const PageRead frame = drawn(h, &PlotRenderer::drawFrameAndTicks);
        QVERIFY(hasSegment(frame.strokes.at(0).segments, {120, 220}, {120, 215.5}));
    }

    void titles() {
        Graph g = handGraph();
        g.xAxis.title = "Time";
        g.yAxis.title = "Counts";
        g.xAxis.ticksInward = false;
        HandPass h(g);
        const PageRead page = drawn(h, &PlotRenderer::drawAxisLabels);
        const PlotRenderer::Layout& l = h.layout();
        const auto x = page.textsNamed("Time");
        QCOMPARE(x.size(), std::size_t(1));
        QVERIFY(near(x[0].at, {210 - l.xTitle.size.width / 2, 220 + tickLen + gap + 10 + gap}, 1e-9));
        QCOMPARE(x[0].angle, 0.0);
        const auto y = page.textsNamed("Counts");
        QCOMPARE(y.size(), std::size_t(1));
        QVERIFY(near(y[0].angle, -std::numbers::pi / 2));
        // Reads upwards, centred on the plot's middle, its top edge m from the page edge.
        QVERIFY(near(y[0].at, {m, 120 + l.yTitle.size.width / 2}, 1e-9));
        QCOMPARE(y[0].size, fs);
        // No right axis without useY2.
        QVERIFY(page.textsNamed("0.2").empty());
    }

    // A Y title longer than the plot is high is set smaller, down to three quarters of the font
    // size; then on two lines; then shortened with an ellipsis.
    void longYTitle_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<double>("plotHeight");
        QTest::addColumn<bool>("fixedMetrics");
        QTest::addColumn<double>("size");
        QTest::addColumn<QStringList>("lines");  // as drawn, when not the title itself
        const QString a50(50, 'a'), b50(50, 'b');
        // Fixed metrics: 5 points per character at 10 points; the plot takes 1.08 × 300 = 324.
        QTest::newRow("300 wide on 300 high: kept") << QString(60, 'a') << 300.0 << true << 10.0 << QStringList();
        QTest::newRow("360 wide on 300 high: 0.9") << QString(72, 'a') << 300.0 << true << 9.0 << QStringList();
        // Two words, 505 wide: 0.64 of the size would be below the floor; on two lines at the size.
        QTest::newRow("two words 505 wide: two lines")
            << a50 + " " + b50 << 300.0 << true << 10.0 << QStringList{a50, b50};
        // 100 characters without a break, 500 wide: at 7.5 points (3.75 a character), 85 of them and
        // the ellipsis (322.5 of 324).
        QTest::newRow("500 wide on 300 high: shortened at the floor")
            << QString(100, 'a') << 300.0 << true << 7.5 << QStringList{QString(85, 'a') + QString::fromUtf8("\u2026")};
        QTest::newRow("1000 wide on 300 high: shortened at the floor")
            << QString(200, 'a') << 300.0 << true << 7.5 << QStringList{QString(85, 'a') + QString::fromUtf8("\u2026")};
        // Page metrics: 60/9.2 points per character; 60 characters on 300 high: 324 / 391.30.
        QTest::newRow("page metrics 391 wide on 300 high")
            << QString(60, 'a') << 300.0 << false << 10 * 324 / (60 * 6 / 0.92) << QStringList();
    }
    void longYTitle() {
        QFETCH(QString, title);
        QFETCH(double, plotHeight);
        QFETCH(bool, fixedMetrics);
        QFETCH(double, size);
        QFETCH(QStringList, lines);
        static const FixedTextService fixed;
        Graph g = handGraph();
        g.yAxis.title = title.toStdString();
        HandPass h(g, {}, fixedMetrics ? static_cast<const TextService&>(fixed) : pageMetrics());
        // A page high enough for the plot and its title, which stays on the page.
        h.pass.size.height = 400;
        h.setPlot({60, 20, 300, plotHeight});
        const PageRead page = drawn(h, &PlotRenderer::drawAxisLabels);
        if (lines.isEmpty()) lines = QStringList{title};
        std::vector<TextRead> drawnLines;
        for (const TextRead& t : page.texts)
            if (near(t.angle, -std::numbers::pi / 2)) drawnLines.push_back(t);
        QCOMPARE(drawnLines.size(), std::size_t(lines.size()));
        const double lineHeight = fixedMetrics ? size : size / 0.92;
        for (qsizetype k = 0; k < lines.size(); ++k) {
            const TextRead& t = drawnLines[static_cast<std::size_t>(k)];
            QCOMPARE(QString::fromStdString(t.text), lines[k]);
            QVERIFY2(near(t.size, size, 1e-9), qPrintable(QString::number(t.size)));
            // Each line centred on the plot's middle, reading upwards, the first at the margin.
            const double width = (fixedMetrics ? 0.5 : 0.6 / 0.92) * size * static_cast<double>(lines[k].size());
            QVERIFY2(near(t.at, {m + static_cast<double>(k) * lineHeight, 20 + plotHeight / 2 + width / 2}, 1e-9),
                     qPrintable(text(t.at)));
        }
    }

    void exponentsAndRightAxis_data() {
        QTest::addColumn<bool>("useY2");
        QTest::newRow("second Y axis") << true;
        QTest::newRow("no second Y axis") << false;
    }
    void exponentsAndRightAxis() {
        QFETCH(bool, useY2);
        Graph g = handGraph();
        g.useY2 = useY2;
        g.y2Axis.title = "Right";
        g.y2Axis.ticksInward = false;
        HandPass h(g);
        PlotRenderer::Layout& l = h.layout();
        l.yExponent = h.text("\u00D710\\+(3)", l.tickFont);
        l.y2Exponent = h.text("\u00D710\\+(-2)", l.tickFont);
        l.xExponent = h.text("\u00D710\\+(6)", l.tickFont);
        const PageRead page = drawn(h, &PlotRenderer::drawAxisLabels);
        const auto yExp = page.textsNamed("\u00D7103");
        QCOMPARE(yExp.size(), std::size_t(1));
        QVERIFY(near(yExp[0].at, {60, 20 - 0.6 * gap - l.yExponent->size.height}, 1e-9));
        const auto xExp = page.textsNamed("\u00D7106");
        QCOMPARE(xExp.size(), std::size_t(1));
        // After the last X label ("10", half width 6), on the line of the labels (inward ticks).
        QVERIFY(near(xExp[0].at, {360 + gap + 6, 220 + gap}, 1e-9));
        const auto y2Exp = page.textsNamed("\u00D710-2");
        const auto title = page.textsNamed("Right");
        const auto label = page.textsNamed("0.4");
        if (!useY2) {
            QVERIFY(y2Exp.empty() && title.empty() && label.empty());
            return;
        }
        QCOMPARE(y2Exp.size(), std::size_t(1));
        QVERIFY(near(y2Exp[0].at, {360 - l.y2Exponent->size.width, 20 - 0.6 * gap - l.y2Exponent->size.height}, 1e-9));
        QCOMPARE(title.size(), std::size_t(1));
        QVERIFY(near(title[0].angle, std::numbers::pi / 2));
        QVERIFY(near(title[0].at, {400 - m, 120 - l.y2Title.size.width / 2}, 1e-9));
        // "0.4" left-aligned beside the outward right tick at page y 140.
        QCOMPARE(label.size(), std::size_t(1));
        QVERIFY(near(label[0].at, {360 + tickLen + gap, 140 - 5}, 1e-9));

        // Order: labels X, Y, right Y; titles; exponents Y, right Y, X; the right title.
        h.renderer.graph.xAxis.title = "X";
        h.renderer.graph.yAxis.title = "Y";
        h.makeTexts();
        const PageRead all = drawn(h, &PlotRenderer::drawAxisLabels);
        std::vector<std::size_t> order;
        for (const char* s : {"2", "20", "0.2", "X", "Y", "\u00D7103", "\u00D710-2", "\u00D7106", "Right"})
            order.push_back(all.textsNamed(s).at(0).call);
        QVERIFY(std::is_sorted(order.begin(), order.end()));
    }

    void axisRectangles() {
        for (bool useY2 : {false, true}) {
            Graph g = handGraph();
            g.useY2 = useY2;
            HandPass h(g);
            h.pass.hitMap.y2Axis = Rect{1, 1, 1, 1};
            h.renderer.recordAxisRects(h.pass);
            QVERIFY(near(h.pass.hitMap.xAxis, {60, 217, 300, 83}));
            QVERIFY(near(h.pass.hitMap.yAxis, {0, 20, 63, 200}));
            QCOMPARE(h.pass.hitMap.y2Axis.has_value(), useY2);
            if (useY2) QVERIFY(near(*h.pass.hitMap.y2Axis, {357, 20, 43, 200}));
        }
    }

    // Break ends at 100 and 140: white cuts leaving 0.6 points of frame, four steep slashes.
    void xBreakMarks() {
        RecordingContext rec;
        PlotRenderer::xBreakMarks({100, 140}, linear(0, 300, 0, 300), plot, gap, rec);
        const PageRead page = readPage(rec);
        QVERIFY(page.balanced());
        QCOMPARE(page.fills.size(), std::size_t(2));
        QVERIFY(near(page.fills[0].rect, {100.6, 18, 38.8, 4}, 1e-9));
        QVERIFY(near(page.fills[1].rect, {100.6, 218, 38.8, 4}, 1e-9));
        for (const FillRead& f : page.fills) QCOMPARE(f.color, Color::white());
        QCOMPARE(page.strokes.size(), std::size_t(1));
        const auto& s = page.strokes[0].segments;
        QCOMPARE(s.size(), std::size_t(4));
        for (double x : {100.0, 140.0})
            for (double y : {20.0, 220.0}) QVERIFY(hasSegment(s, {x - 1.75, y + 3.5}, {x + 1.75, y - 3.5}));
        // Reversed ends give the same marks.
        RecordingContext reversed;
        PlotRenderer::xBreakMarks({140, 100}, linear(0, 300, 0, 300), plot, gap, reversed);
        QCOMPARE(reversed.calls().size(), rec.calls().size());
    }

    void yBreakEdges_data() {
        QTest::addColumn<bool>("useY2");
        QTest::addColumn<bool>("leftBreak");
        QTest::addColumn<bool>("rightBreak");
        QTest::addColumn<QList<double>>("leftEdges");
        QTest::addColumn<QList<double>>("rightEdges");
        QTest::newRow("one Y axis: both edges") << false << true << true << QList<double>{60, 360} << QList<double>{};
        QTest::newRow("second Y axis: left edge only") << true << true << false << QList<double>{60} << QList<double>{};
        QTest::newRow("second Y axis broken: right edge")
            << true << false << true << QList<double>{} << QList<double>{360};
        QTest::newRow("both broken") << true << true << true << QList<double>{60} << QList<double>{360};
    }
    void yBreakEdges() {
        QFETCH(bool, useY2);
        QFETCH(bool, leftBreak);
        QFETCH(bool, rightBreak);
        QFETCH(QList<double>, leftEdges);
        QFETCH(QList<double>, rightEdges);
        Graph g = handGraph();
        g.useY2 = useY2;
        HandPass h(g);
        // Left break 40…60 (page 140…100), right 0.6…0.8 (page 100…60), mapped without a gap here.
        if (leftBreak) h.pass.axes.y.breakRange = AxisBreak{40, 60};
        if (rightBreak) h.pass.axes.y2.breakRange = AxisBreak{0.6, 0.8};
        const PageRead page = drawn(h, &PlotRenderer::drawFrameAndTicks);
        std::vector<Rect> expected;
        for (double x : leftEdges) expected.push_back({x - 2, 100.6, 4, 38.8});
        for (double x : rightEdges) expected.push_back({x - 2, 60.6, 4, 38.8});
        QCOMPARE(page.fills.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) QVERIFY(near(page.fills[i].rect, expected[i], 1e-9));
        const auto segs = page.allSegments();
        for (double x : leftEdges)
            for (double y : {100.0, 140.0}) QVERIFY(hasSegment(segs, {x - gap, y + gap / 2}, {x + gap, y - gap / 2}));
        for (double x : rightEdges)
            for (double y : {60.0, 100.0}) QVERIFY(hasSegment(segs, {x - gap, y + gap / 2}, {x + gap, y - gap / 2}));
        // The marks come after the frame and before the ticks, all black one-point strokes.
        for (const StrokeRead& s : page.strokes) QCOMPARE(s.width, 1.0);
        QVERIFY(page.strokes.back().segments.size() >= 22);
    }

    // A break end that does not map (below zero on a logarithmic axis) leaves the axis unmarked.
    void unmappableBreak() {
        RecordingContext rec;
        PlotRenderer::yBreakMarks({-1, 10}, logarithmic(1, 1000, 220, 20), {60, 360}, gap, rec);
        QVERIFY(rec.calls().empty());
        PlotRenderer::xBreakMarks({-5, 10}, logarithmic(1, 1000, 60, 360), plot, gap, rec);
        QVERIFY(rec.calls().empty());
        // Both ends mapping on a logarithmic axis: 10 and 100 at a third and two thirds.
        PlotRenderer::yBreakMarks({10, 100}, logarithmic(1, 1000, 220, 20), {60}, gap, rec);
        const PageRead page = readPage(rec);
        QCOMPARE(page.fills.size(), std::size_t(1));
        QVERIFY(near(page.fills[0].rect, {58, 220 - 400.0 / 3 + 0.6, 4, 200.0 / 3 - 1.2}, 1e-9));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(AxesDrawingTest)

}  // namespace axes_drawing_test

#include "AxesDrawingTest.moc"

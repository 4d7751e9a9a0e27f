// Graph page layout under injected text metrics: the margins of the reference page, inward ticks,
// hidden X labels, exponent labels, titles, the right title's fallback, the colour-bar block, the
// top-axis band, the legend-above decision, equal aspect, the 20 × 20 minimum, the fonts and the
// white page of every graph, the exponent label's markup and the mappers in the hit map.
#include <QtTest>

#include "app/render/graph/PageFixtures.hpp"
#include "support/QtTestMain.hpp"

namespace page_layout_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// The expected plot rectangles in margins() repeat 340 and 255 as literals, so a change of this
// size has to be made there and in referenceMargins() too.
constexpr Size referencePage{340, 255};

// Range and step are both fixed, so the labels, and with them the margins, don't depend on the
// plotted data: fixedAxis(0, 10, 2) labels 0, 2 … 10 whatever the columns hold.
AxisSpec fixedAxis(double lo, double hi, double step) {
    AxisSpec a;
    a.autoScale = false;
    a.min = lo;
    a.max = hi;
    a.autoStep = false;
    a.step = step;
    a.ticksInward = false;
    return a;
}

// The reference graph: font size 10, X 0 … 10 (last label "10"), Y 0 … 1 (widest label "0.2"),
// ticks outward, no titles, a line in the lower left corner only.
struct Reference {
    SheetBuilder sheet;
    Uuid x, y, y2;
    Graph graph;

    // The data reach only 2 of 10 in X and 0.2 of 1 in Y, which leaves corners free for an
    // automatic legend and keeps it from adding to the top margin. The pressure column is in the
    // sheet but not plotted; only the "y2" row of margins() puts it on the right axis.
    Reference() {
        x = sheet.add({0, 1, 2});
        y = sheet.add({0.1, 0.2, 0.1});
        Column right = numberColumn({5, 6, 7}, "Pressure");
        right.units = "kPa";
        y2 = sheet.addColumn(right);
        graph = graphOf({plotOf(PlotKind::line, sheet.sheet, x, y)});
        graph.fontSize = 10;
        graph.xAxis = fixedAxis(0, 10, 2);
        graph.yAxis = fixedAxis(0, 1, 0.2);
        graph.y2Axis = fixedAxis(0, 10, 2);
    }

    // The sheet is put into the project at the time of the call, so tests add their columns and
    // edit the graph first and call this last. The injected pageMetrics() replaces real font
    // measuring; without it the expected margins would depend on the fonts installed.
    PlotRenderer renderer() const {
        Project project;
        project.worksheets.push_back(sheet.sheet);
        PlotRenderer r(graph, project);
        r.textService = &pageMetrics();
        return r;
    }
};

// On failure QVERIFY2 returns from the function that contains it, so this works only directly in a
// void test function, not in a helper that returns a value. Twelve digits make differences near
// the tolerance visible in the message. Both arguments are evaluated again for the message, so
// they must have no side effects.
#define VERIFY_NEAR(actual, expected)          \
    QVERIFY2(near((actual), (expected), 1e-9), \
             qPrintable(QString("%1 instead of %2").arg(actual, 0, 'g', 12).arg(expected, 0, 'g', 12)))
// An expected Rect written with braces needs its own parentheses, as in (Rect{31, 6, 300.5, 226}),
// or the preprocessor splits it at the commas into several macro arguments.
#define VERIFY_RECT(actual, expected) \
    QVERIFY2(near((actual), (expected), 1e-9), qPrintable(text(actual) + " instead of " + text(expected)))

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The column names and types added there must match the QFETCH lines. As
// the Q_OBJECT class is declared in a .cpp, the .moc include at the end of the file supplies its
// meta-object code.
class PageLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // At font size 10 the tick length is 4.5, the gap 3.5 and the margin 5. The bottom is then 4.5
    // + 3.5 + 10 (label height) + 5 = 23 and the left 4.5 + 3.5 + 18 (three characters of 6) + 5 =
    // 31. The plot keeps 340 - 31 - 8.5 = 300.5 by 255 - 6 - 23 = 226.
    void referenceMargins() {
        Reference ref;
        const PlotRenderer::Pass pass = laidOut(ref.renderer(), referencePage);
        const PlotRenderer::Layout& l = pass.layout;
        VERIFY_NEAR(l.xLabelH, 10.0);
        VERIFY_NEAR(l.yLabelW, 18.0);
        VERIFY_NEAR(l.halfLast, 6.0);
        VERIFY_NEAR(l.top, 6.0);
        VERIFY_NEAR(l.bottom, 23.0);
        VERIFY_NEAR(l.left, 31.0);
        VERIFY_NEAR(l.right, 8.5);
        VERIFY_RECT(l.plot, (Rect{31, 6, 300.5, 226}));
        QVERIFY(!l.legendAbove);
        QCOMPARE(pass.hitMap.plotArea, l.plot);
        QVERIFY(pass.hitMap.xMap && pass.hitMap.yMap && !pass.hitMap.y2Map);
        // The axis maximum lies on the right edge of the plot: 31 + 300.5. Page Y grows downwards,
        // so the Y minimum lies on the bottom edge: 6 + 226 = 232.
        VERIFY_NEAR(*pass.hitMap.xMap->map(10), 331.5);
        VERIFY_NEAR(*pass.hitMap.yMap->map(0), 232.0);

        // The same page drawn for a reviewer.
        QVERIFY(!writeReviewPNG(ref.renderer(), referencePage, "layout-reference").isEmpty());
    }

    // Changes to the reference graph and the margins (top, right, bottom, left) they give.
    void margins_data() {
        // The text is a key that margins() compares with its own literals. A key that matches none
        // of them leaves the reference graph unchanged, so a new row needs a branch there as well.
        QTest::addColumn<QString>("change");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("right");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("left");

        // The injected metrics make a line of text size / 0.92 high: 10 for the 9.2-point tick
        // font, about 10.87 for the base font and 12.5 for the 11.5-point page title.
        const double titleH = 10 / 0.92;  // base font text height
        QTest::newRow("reference") << "" << 6.0 << 8.5 << 23.0 << 31.0;
        // No outward tick lengths in the bottom and left margins.
        QTest::newRow("ticks inward") << "inward" << 6.0 << 8.5 << 18.5 << 26.5;
        // Bottom = tick + gap + 0 + m; the X title is hidden with the labels, nothing sticks out right.
        QTest::newRow("hidden X labels") << "hidden" << 5.0 << 5.0 << 13.0 << 31.0;
        // Each title adds one gap and one text height on its own side: 23 + 3.5 + 10.87 = 37.37 at
        // the bottom and 31 + 3.5 + 10.87 = 45.37 at the left.
        QTest::newRow("axis titles") << "titles" << 6.0 << 8.5 << 23.0 + 3.5 + titleH << 31.0 + 3.5 + titleH;
        // Title at 11.5 points: m + 12.5 + 2 gap.
        QTest::newRow("page title") << "page title" << 5.0 + 11.5 / 0.92 + 7.0 << 8.5 << 23.0 << 31.0;
        // Titles the user broke onto two lines keep room for both.
        QTest::newRow("page title of two lines")
            << "page title 2" << 5.0 + 2 * 11.5 / 0.92 + 7.0 << 8.5 << 23.0 << 31.0;
        // The second line adds another text height but no further gap, so the bottom becomes 23 +
        // 3.5 + 21.74 = 48.24.
        QTest::newRow("axis titles of two lines")
            << "titles 2" << 6.0 << 8.5 << 23.0 + 3.5 + 2 * titleH << 31.0 + 3.5 + 2 * titleH;
        // Room above the plot for the exponent: gap + m + xLabelH.
        QTest::newRow("Y exponent") << "exponent" << 18.5 << 8.5 << 23.0 << 31.0;
        // Right: tick + gap + widest right label ("10") + m + gap + the column's title height.
        QTest::newRow("right axis titled by its first plot")
            << "y2" << 6.0 << 4.5 + 3.5 + 12.0 + 5.0 + 3.5 + titleH << 23.0 << 31.0;
        // With no title text both the title's height and the gap before it drop out, which leaves
        // 4.5 + 3.5 + 12 + 5 = 25.
        QTest::newRow("right axis with its own empty title and a gone column")
            << "y2 gone" << 6.0 << 4.5 + 3.5 + 12.0 + 5.0 << 23.0 << 31.0;
        // Top += gap + xLabelH + tickLen + gap + title height.
        QTest::newRow("top axis") << "top axis" << 6.0 + 3.5 + 10 + 4.5 + 3.5 + titleH << 8.5 << 23.0 << 31.0;
        // Inward, the labels rise clear of the top Y label (half its 10 points, less 0.4 gap).
        QTest::newRow("top axis, inward, untitled")
            << "top axis inward" << 6.0 + 3.5 + 10 + (5 - 0.4 * 3.5) << 8.5 << 18.5 << 26.5;
    }
    void margins() {
        QFETCH(QString, change);
        QFETCH(double, top);
        QFETCH(double, right);
        QFETCH(double, bottom);
        QFETCH(double, left);
        Reference ref;
        Graph& g = ref.graph;
        // The "top axis inward" key is handled twice: here for the ticks and further down for the
        // axis itself.
        if (change == "inward" || change == "top axis inward")
            g.xAxis.ticksInward = g.yAxis.ticksInward = g.y2Axis.ticksInward = true;
        if (change == "hidden") {
            g.xAxis.labelsHidden = true;
            g.xAxis.title = "Time";
        }
        if (change == "titles") {
            g.xAxis.title = "Time";
            g.yAxis.title = "Signal";
        }
        if (change == "page title") {
            g.title = "Run 1";
            g.showTitle = true;
        }
        if (change == "page title 2") {
            g.title = "Run 1\nCell 4";
            g.showTitle = true;
        }
        // One title breaks with a line feed and the other with a carriage return and line feed.
        // Both must count as a single break, since the row expects exactly two lines on either
        // side.
        if (change == "titles 2") {
            g.xAxis.title = "Time\n(s)";
            g.yAxis.title = "Signal\r\n(mV)";
        }
        if (change == "exponent") g.yAxis = fixedAxis(0, 1e-5, 2e-6);  // labels "0" … "1" (widest "0.2") under ×10^-5
        if (change == "y2" || change == "y2 gone") {
            g.useY2 = true;
            // A random id matches no column of the sheet, so the "y2 gone" row has no column name
            // to fall back on for the title.
            PlotSpec right = plotOf(PlotKind::line, ref.sheet.sheet, ref.x, change == "y2" ? ref.y2 : Uuid::random());
            right.onRightAxis = true;
            PlotSpec second = plotOf(PlotKind::line, ref.sheet.sheet, ref.x, ref.y);
            second.onRightAxis = true;
            g.plots.push_back(right);
            g.plots.push_back(second);  // not consulted: only the first right-axis plot names the axis
        }
        if (change == "top axis") g.topAxis = TopAxis(AxisTransform::same, std::string("Energy"));
        if (change == "top axis inward") g.topAxis = TopAxis(AxisTransform::same, std::string());

        const PlotRenderer::Pass pass = laidOut(ref.renderer(), referencePage);
        const PlotRenderer::Layout& l = pass.layout;
        VERIFY_NEAR(l.top, top);
        VERIFY_NEAR(l.right, right);
        VERIFY_NEAR(l.bottom, bottom);
        VERIFY_NEAR(l.left, left);
        // The plot takes exactly what the four margins leave, so a margin that is right but not
        // applied to the rectangle still fails here.
        VERIFY_RECT(l.plot, (Rect{left, top, 340 - left - right, 255 - top - bottom}));
        if (change == "hidden") {
            QVERIFY(l.xLabels.empty());
            QVERIFY(!l.xExponent);
        }
        if (change == "exponent") {
            QVERIFY(l.yExponent);
            // The plain string shows no superscript; the raised exponent is a property of the
            // second text run, which exponentLabel() checks.
            QCOMPARE(QString::fromStdString(l.yExponent->text.string()), QString::fromUtf8("×10-5"));
        }
        // The axis has no title of its own here, so the text is put together from the column's
        // name and its units in parentheses.
        if (change == "y2") QCOMPARE(QString::fromStdString(l.y2Title.text.string()), QString("Pressure (kPa)"));
        if (change == "y2 gone") QVERIFY(l.y2Title.text.empty());
    }

    void exponentLabel_data() {
        QTest::addColumn<qint64>("exponent");
        QTest::addColumn<QString>("superscript");
        // An exponent of 0 would only multiply by one, so no label is made. The empty superscript
        // marks that case for the test.
        QTest::newRow("none") << qint64(0) << QString();
        QTest::newRow("positive") << qint64(3) << QString("3");
        QTest::newRow("negative") << qint64(-12) << QString("-12");
    }
    void exponentLabel() {
        QFETCH(qint64, exponent);
        QFETCH(QString, superscript);
        const Font tick = Font::named("Helvetica", 9.2);
        const std::optional<StyledText> label = PlotRenderer::exponentLabel(exponent, tick, pageMetrics());
        // The return keeps the checks below from dereferencing an empty optional.
        if (superscript.isEmpty()) {
            QVERIFY(!label);
            return;
        }
        QVERIFY(label);
        QCOMPARE(label->runs.size(), std::size_t(2));
        QCOMPARE(QString::fromStdString(label->runs[0].text), QString::fromUtf8("×10"));
        QCOMPARE(QString::fromStdString(label->runs[1].text), superscript);
        // A positive offset is what raises the exponent above the baseline; the presence check
        // comes first because the offset is optional.
        QVERIFY(label->runs[1].baselineOffset && *label->runs[1].baselineOffset > 0);
        QCOMPARE(label->runs[0].font->size, 9.2);
    }

    void fontsAndWhitePage_data() {
        // The kind travels as an int, which needs no registration of the enum with Qt's meta-type
        // system, and is cast back in the test.
        QTest::addColumn<int>("kind");
        QTest::newRow("line") << int(PlotKind::line);
        QTest::newRow("pie, handed to the special renderer") << int(PlotKind::pie);
    }
    void fontsAndWhitePage() {
        QFETCH(int, kind);
        Reference ref;
        ref.graph.plots[0].kind = static_cast<PlotKind>(kind);
        ref.graph.fontSize = 20;
        const PlotRenderer renderer = ref.renderer();
        RecordingContext ctx;
        // beginPage() is called directly on a pass that has only its size set, so these values
        // must be ready before any other layout step. Tick length, gap and margin are 9, 7 and 10,
        // twice those at size 10, so they scale with the font size.
        PlotRenderer::Pass pass;
        pass.size = {200, 100};
        renderer.beginPage(pass, ctx);
        QCOMPARE(pass.layout.tickFont.size, 20 * 0.92);
        QCOMPARE(pass.layout.titleFont.size, 20 * 1.15);
        QCOMPARE(pass.layout.baseFont.size, 20.0);
        VERIFY_NEAR(pass.layout.tickLen, 9.0);
        VERIFY_NEAR(pass.layout.gap, 7.0);
        VERIFY_NEAR(pass.layout.margin, 10.0);

        // The whole page is white before anything else, whoever draws the rest.
        RecordingContext page;
        renderer.render(page, {200, 100});
        const auto& calls = page.calls();
        // The count is checked first because the next lines index the first four calls. Save and
        // restore must enclose the fill so that the white colour doesn't leak into later drawing.
        QVERIFY(calls.size() >= 4);
        QVERIFY(std::holds_alternative<RecordingContext::SaveGState>(calls[0]));
        QCOMPARE(std::get<RecordingContext::SetFillColor>(calls[1]).color, Color::white());
        QCOMPARE(std::get<RecordingContext::Fill>(calls[2]).rect, (Rect{0, 0, 200, 100}));
        QVERIFY(std::holds_alternative<RecordingContext::RestoreGState>(calls[3]));
    }

    void colorBar_data() {
        // This separates a title that was never stored, which falls back to "Intensity", from one
        // stored as empty, which stays empty and takes no room.
        QTest::addColumn<bool>("titled");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("useY2");
        QTest::newRow("no title stored: Intensity") << false << QString() << false;
        QTest::newRow("an empty title reserves no room") << true << QString() << false;
        QTest::newRow("a right axis shows no colour bar") << false << QString() << true;
    }
    void colorBar() {
        QFETCH(bool, titled);
        QFETCH(QString, title);
        QFETCH(bool, useY2);
        SheetBuilder sheet;
        const Uuid x = sheet.add({0, 1, 2, 3});
        std::vector<Uuid> columns;
        // The columns are the first one shifted by 0, 1 and 2, so the grid runs from 0 to 9 + 2 =
        // 11, the span checked on the colour-bar axis below.
        for (int j = 0; j < 3; ++j)
            columns.push_back(sheet.add({0.0 + j, 4.0 + j, 9.0 + j, 2.0 + j}, std::to_string(10 * j) + " K"));
        PlotSpec heat = plotOf(PlotKind::heatmap, sheet.sheet, x, columns[0]);
        heat.heatmapColumns = columns;
        if (titled) heat.colorBarTitle = title.toStdString();
        PlotSpec line = plotOf(PlotKind::line, sheet.sheet, x, columns[1]);
        Project project;
        project.worksheets.push_back(sheet.sheet);
        Graph graph = graphOf({heat, line});
        graph.fontSize = 10;
        graph.useY2 = useY2;
        PlotRenderer renderer(graph, project);
        renderer.textService = &pageMetrics();
        const PlotRenderer::Pass pass = laidOut(renderer, referencePage);
        const PlotRenderer::Layout& l = pass.layout;
        // The right axis takes the side where the bar would go. This branch returns before the
        // checks that dereference the colour bar.
        if (useY2) {
            QVERIFY(!l.colorBar);
            QVERIFY(!l.legendAbove);  // two curves of a few points leave a corner free
            return;
        }
        QVERIFY(l.colorBar);
        QCOMPARE(QString::fromStdString(l.colorBar->title.text.string()), titled ? title : QString("Intensity"));
        // Label widths counted independently: 6 points per character of the tick font.
        std::size_t widest = 0;
        // size() counts bytes, which equals the number of characters only while the labels are
        // plain ASCII.
        for (const std::string& label : l.colorBar->axis.labels) widest = std::max(widest, label.size());
        QVERIFY(widest > 0);
        const double titleBlock = titled ? 0 : 3.5 + 10 / 0.92;
        // The fixed parts add up to 5 + 3.5 + 2.7 + 9 + 5.25 = 25.45. A widest label of two
        // characters would give 37.45 without a title and about 51.82 with one.
        const double expected = 5 + 3.5 + 0.6 * 4.5 + 9 + 1.5 * 3.5 + 6.0 * static_cast<double>(widest) + titleBlock;
        VERIFY_NEAR(l.colorBar->width, expected);
        // The right margin is the larger of two needs, the overhang of the last X label and the
        // bar's block; they aren't added together.
        VERIFY_NEAR(l.right, std::max(2.5 + l.halfLast, expected));
        // The colour-bar axis spans the grid's values.
        QVERIFY(l.colorBar->axis.lo <= 0 && l.colorBar->axis.hi >= 11);
        // Beside a colour bar an automatic legend always goes above the plot.
        QVERIFY(l.legendAbove);
        QCOMPARE(l.legendPlots.size(), std::size_t(1));
    }

    // Two diagonals cross every corner: the automatic legend flows above the plot.
    void legendAbove_data() {
        QTest::addColumn<bool>("crowded");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("above");
        // The rising diagonal touches the lower left and upper right corners and leaves the other
        // two free. The falling one added for the crowded rows takes those as well.
        QTest::newRow("one free corner") << false << int(LegendPosition::automatic) << true << false;
        QTest::newRow("every corner crowded") << true << int(LegendPosition::automatic) << true << true;
        QTest::newRow("crowded but placed by hand") << true << int(LegendPosition::topLeft) << true << false;
        QTest::newRow("crowded but hidden") << true << int(LegendPosition::automatic) << false << false;
    }
    void legendAbove() {
        QFETCH(bool, crowded);
        QFETCH(int, position);
        QFETCH(bool, visible);
        QFETCH(bool, above);
        Reference ref;
        // The end points equal the fixed axis ranges, 0 … 10 and 0 … 1, so the lines really run
        // from corner to corner of the plot.
        const Uuid x2 = ref.sheet.add({0, 10});
        const Uuid up = ref.sheet.add({0, 1});
        const Uuid down = ref.sheet.add({1, 0});
        ref.graph.plots = {plotOf(PlotKind::line, ref.sheet.sheet, x2, up)};
        if (crowded) ref.graph.plots.push_back(plotOf(PlotKind::line, ref.sheet.sheet, x2, down));
        ref.graph.legend.position = static_cast<LegendPosition>(position);
        ref.graph.legend.visible = visible;
        const PlotRenderer::Pass pass = laidOut(ref.renderer(), referencePage);
        QCOMPARE(pass.layout.legendAbove, above);
        // One flowed row: 2 inner + line height = 2 × 3.68 + 1.35 × 9.2.
        const double legendH = 2 * 0.4 * 9.2 + 1.35 * 9.2;
        // The legend row is 7.36 + 12.42 = 19.78 high, so with the gap above the plot the top
        // becomes 6 + 3.5 + 19.78 = 29.28. Otherwise the reference margin of 6 must stay
        // untouched.
        VERIFY_NEAR(pass.layout.top, above ? 6 + 3.5 + legendH : 6.0);
    }

    void equalAspect_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("axes");
        QTest::addColumn<double>("expectedWidth");
        QTest::addColumn<double>("expectedHeight");
        // X 0 … 10 and Y 0 … 5.
        QTest::newRow("square: the height halves, the bottom stays") << 300.0 << 300.0 << "" << 300.0 << 150.0;
        QTest::newRow("narrow: the height follows the width") << 100.0 << 300.0 << "" << 100.0 << 50.0;
        QTest::newRow("wide: the width follows the height") << 300.0 << 100.0 << "" << 200.0 << 100.0;
        QTest::newRow("a logarithmic Y axis is left alone") << 300.0 << 300.0 << "log" << 300.0 << 300.0;
        QTest::newRow("a broken X axis is left alone") << 300.0 << 300.0 << "break" << 300.0 << 300.0;
    }
    void equalAspect() {
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, axes);
        QFETCH(double, expectedWidth);
        QFETCH(double, expectedHeight);
        Reference ref;
        // The logarithmic axis starts at 1 because zero has no logarithm.
        ref.graph.yAxis = fixedAxis(axes == "log" ? 1 : 0, 5, 1);
        ref.graph.yAxis.logScale = axes == "log";
        if (axes == "break") {
            ref.graph.xAxis.breakEnabled = true;
            ref.graph.xAxis.breakFrom = 4;
            ref.graph.xAxis.breakTo = 5;
        }
        // Page sized so that the plot rectangle is width × height before the equal aspect.
        const PlotRenderer::Pass plain = laidOut(ref.renderer(), {1000, 1000});
        const PlotRenderer::Layout& m = plain.layout;
        const Size page{width + m.left + m.right, height + m.top + m.bottom};
        ref.graph.equalAspect = true;
        const PlotRenderer::Pass pass = laidOut(ref.renderer(), page);
        const Rect r = pass.layout.plot;
        VERIFY_NEAR(r.width, expectedWidth);
        VERIFY_NEAR(r.height, expectedHeight);
        // The left edge stays in place too, so a narrower plot gives up its room on the right.
        VERIFY_NEAR(r.x, m.left);
        VERIFY_NEAR(r.maxY(), m.top + height);  // the bottom edge stays
        if (axes.isEmpty()) {
            // One data unit as long on both axes.
            const auto& maps = pass.layout.maps;
            // The Y difference is taken the other way round because page Y falls as the value
            // rises; both sides are then positive lengths.
            VERIFY_NEAR(*maps[0].map(1) - *maps[0].map(0), *maps[1].map(0) - *maps[1].map(1));
        }
    }

    // The margins alone need 31 + 8.5 = 39.5 of the 30 points in width and leave 30 - 6 - 23 = 1
    // in height. Both sides are raised to 20 while the origin stays at the left and top margins,
    // so the plot extends beyond the page.
    void smallestPlot() {
        Reference ref;
        const PlotRenderer::Pass pass = laidOut(ref.renderer(), {30, 30});
        QCOMPARE(pass.layout.plot.width, 20.0);
        QCOMPARE(pass.layout.plot.height, 20.0);
        QCOMPARE(pass.layout.plot.x, pass.layout.left);
        QCOMPARE(pass.layout.plot.y, pass.layout.top);
    }

    void rightMapperOnlyWithRightAxis() {
        Reference ref;
        // No plot is assigned to the right axis: switching it on is enough to get its mapper. The
        // break is set to check that it reaches the hit map as well.
        ref.graph.useY2 = true;
        ref.graph.y2Axis.breakEnabled = true;
        ref.graph.y2Axis.breakFrom = 4;
        ref.graph.y2Axis.breakTo = 5;
        const PlotRenderer::Pass pass = laidOut(ref.renderer(), referencePage);
        QVERIFY(pass.hitMap.y2Map);
        QVERIFY(pass.hitMap.y2Map->breakRange);
        // The mapper starts at the bottom edge and ends at the top one, since values grow upwards
        // while page Y grows downwards.
        QCOMPARE(pass.hitMap.y2Map->start, pass.layout.plot.maxY());
        QCOMPARE(pass.hitMap.y2Map->end, pass.layout.plot.minY());
    }
};

LUMETRAX_TEST_MAIN(PageLayoutTest)

}  // namespace page_layout_test

#include "PageLayoutTest.moc"

// The last layers of a graph page from hand-built passes: the colour bar of a heat map, the four
// annotation kinds with their range tests and hit rectangles, the page title with its rectangle,
// and inset graphs drawn by nested renderers (skipped when self-naming, missing or too small).
#include <QtTest>

#include <cmath>

#include "app/render/graph/HandPass.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace page_layers_test {

using namespace lumetrax;
using namespace lumetrax::testing;


namespace {

// Lengths in points that the expected positions are built from: colour bar ticks are 0.6 × 4.5 =
// 2.7 long with 0.6 × 3.5 = 2.1 to their labels, and m is the distance kept from the page edge.
constexpr double gap = 3.5, tickLen = 4.5, m = 5;
// Base-font (10 pt) texts with the page metrics: 10/0.92 high, 6/0.92 per character.
constexpr double baseH = 10 / 0.92, baseChar = 6 / 0.92;

// A pass with one heat-map plot whose colour bar runs over lo…hi by 10.
HandPass colorBarPass(double lo, double hi, std::optional<ColorMap> map, double pageWidth = 400) {
    // The page width matters to the bar's title: the place next to the labels competes with the
    // one at the right margin, so the tests pass 400 or 600 to get one or the other.
    HandPass h(handGraph());
    h.pass.size.width = pageWidth;
    PlotRenderer::Prepared heat;
    heat.spec.kind = PlotKind::heatmap;
    heat.spec.colorMap = map;
    // An empty range is handed to the bar's axis below, while the grid itself gets hi + 1, so that
    // 5…5 becomes 5…6 here and the axis stays the one thing that is empty.
    heat.heat = HeatGrid{{0, 1}, {0, 1}, {{1.0, 2.0}, {3.0, 4.0}}, lo, hi == lo ? hi + 1 : hi};
    h.pass.prepared = {heat};
    h.pass.axes.colorBar = 0;
    PlotRenderer::Layout::ColorBar bar;
    // With lo == hi the axis still carries one tick at lo, so a test can tell that the drawing
    // leaves it out rather than having none to draw.
    bar.axis = lo < hi ? handAxis(lo, hi, 10, AxisScale::ticks(lo, hi, 10), {}) : handAxis(lo, hi, 10, {lo}, {});
    // Labels are measured in the tick font (10 high, 6 a character), the title in the base font
    // (10 / 0.92 high); the expected places mix both metrics.
    for (const std::string& s : bar.axis.labels) bar.labels.push_back(h.text(s, h.layout().tickFont));
    bar.title = h.text("Intensity", h.layout().baseFont);
    h.layout().colorBar = bar;
    return h;
}

// Each call records into a fresh context, so a test may change the pass and draw again without
// reading calls of the earlier drawing.
PageRead drawColorBar(HandPass& h) {
    RecordingContext rec;
    h.renderer.drawColorBar(h.pass, rec);
    return readPage(rec);
}

}  // namespace

// Most slots build a small graph, draw one layer into a RecordingContext and compare what readPage
// finds in the calls with positions worked out by hand. A slot ending in _data fills the table for
// the slot of the same name; QFETCH looks columns up by name and type, so both must be changed
// together.
class PageLayersTest : public QObject {
    Q_OBJECT

private slots:
    void colorBar() {
        HandPass h = colorBarPass(0, 50, std::nullopt);
        const PageRead page = drawColorBar(h);
        QVERIFY(page.balanced());
        // The bar starts 1.5 × 3.5 = 5.25 right of the plot edge at 360 and is 9 wide, so it spans
        // 365.25 to 374.25 over the full plot height, 20 to 220.
        const Rect bar{360 + 1.5 * gap, 20, 9, 200};
        // Viridis when the plot has no map, upright: its first row, the high (yellow) end, at the top.
        QCOMPARE(page.images.size(), std::size_t(1));
        QVERIFY(near(page.images[0].rect, bar));
        QVERIFY(page.images[0].smooth);
        const RGBAImage& image = page.images[0].image;
        QCOMPARE(image.height(), 256);
        // Loose bounds on the red, green and blue bytes of the first pixel: enough to tell the
        // yellow end from the dark one without fixing exact table values.
        QVERIFY(image.data()[0] > 240 && image.data()[1] > 220 && image.data()[2] < 60);
        // At four bytes a pixel this is the 256th pixel, which is the last row as long as the
        // image is one pixel wide; a wider image would need its row length here.
        const std::uint8_t* last = image.data() + 255 * 4;
        QVERIFY(last[0] < 80 && last[2] > 70);
        // Frame of 0.75 points after the image.
        QCOMPARE(page.rectStrokes.size(), std::size_t(1));
        QVERIFY(near(page.rectStrokes[0].rect, bar));
        QCOMPARE(page.rectStrokes[0].width, 0.75);
        // The order counts: an image drawn after the frame would cover the inner half of its
        // stroke.
        QVERIFY(page.images[0].call < page.rectStrokes[0].call);
        // Ticks 0.6 × tickLen long at y = 220 - v / 50 × 200; labels 0.6 × gap right of them.
        QCOMPARE(page.strokes.size(), std::size_t(1));
        const auto& segs = page.strokes[0].segments;
        QCOMPARE(segs.size(), std::size_t(6));
        for (double v : {0.0, 10.0, 20.0, 30.0, 40.0, 50.0}) {
            // For example v = 10 gives y = 220 - 40 = 180: a tick from 374.25 to 376.95 and a
            // label at (379.05, 175), where the 5 is half the label height and centres it on the
            // tick.
            const double y = 220 - v / 50 * 200;
            QVERIFY(hasSegment(segs, {bar.maxX(), y}, {bar.maxX() + 2.7, y}, 1e-9));
            const auto label = page.textsNamed(AxisScale::format(v, 10));
            QCOMPARE(label.size(), std::size_t(1));
            QVERIFY(near(label[0].at, {bar.maxX() + 2.7 + 2.1, y - 5}, 1e-9));
        }
        // Title reading downwards beyond the widest label ("10", 12 wide): x = right + gap + h.
        const auto title = page.textsNamed("Intensity");
        QCOMPARE(title.size(), std::size_t(1));
        QVERIFY(near(title[0].angle, M_PI / 2));
        // This comes to 374.25 + 2.7 + 2.1 + 12 + 3.5 + 10.87 = 405.42. The text is turned a
        // quarter clockwise about its top left corner, so it extends to the left of x, which is
        // why its own height is added.
        const double x = bar.maxX() + 2.7 + 2.1 + 12 + gap + baseH;
        // Nine characters centred on the middle of the bar at 120: the text starts half its
        // length, 29.35, above that, at about 90.65.
        QVERIFY(near(title[0].at, {x, 120 - 9 * baseChar / 2}, 1e-9));
    }

    void colorBarTitleAtMargin() {
        // On 600 points the margin place, 595, lies right of the one beside the labels, about
        // 405.4, and is taken; on the 400 of the test before, the margin would be at 395 and the
        // labels push the title past it.
        HandPass h = colorBarPass(0, 50, ColorMap::inferno, 600);
        const PageRead page = drawColorBar(h);
        // Compares just the red byte of the top pixel with the inferno image, as a sign that the
        // plot's own map is used and not the default one.
        QCOMPARE(page.images.at(0).image.data()[0], PlotRenderer::colorBarImage(ColorMap::inferno)->data()[0]);
        QVERIFY(near(page.textsNamed("Intensity").at(0).at.x, 600 - m));
    }

    // An empty range: bar, frame and title, but no ticks or labels.
    void colorBarEmptyRange() {
        HandPass h = colorBarPass(5, 5, std::nullopt);
        const PageRead page = drawColorBar(h);
        QVERIFY(page.balanced());
        QCOMPARE(page.images.size(), std::size_t(1));
        QCOMPARE(page.rectStrokes.size(), std::size_t(1));
        // A stroke call with nothing in its path is accepted; what must not appear is a tick
        // segment.
        for (const StrokeRead& s : page.strokes) QVERIFY(s.segments.empty());
        // One text in all, the title: the label of the single tick at 5 must be missing.
        QCOMPARE(page.texts.size(), std::size_t(1));
        QCOMPARE(page.texts[0].text, std::string("Intensity"));
        // Without a colour bar record nothing is drawn.
        h.layout().colorBar.reset();
        // The heat map and the colour bar entry of the axes are still set here, so the layout
        // record alone decides whether the bar is drawn.
        QVERIFY(drawColorBar(h).images.empty());
    }

    void annotations_data() {
        QTest::addColumn<AnnotationKind>("kind");
        QTest::addColumn<QList<double>>("coords");  // x, y, x2, y2
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<Rect>("hit");
        QTest::addColumn<Point>("textAt");
        // Positions below follow from x → 60 + 30x and y → 220 - 2y; "Note" is 26.09 wide and
        // 10.87 high. A text annotation starts at its point and is centred on it vertically.
        const double w = 4 * baseChar, h = baseH;  // "Note"
        // X 0…10 on 60…360, Y 0…100 on 220…20.
        QTest::newRow("text") << AnnotationKind::text << QList<double>{5, 50, 0, 0} << "Note" << 1.0 << true
                              << Rect{210, 120 - h / 2, w, h} << Point{210, 120 - h / 2};
        QTest::newRow("text without text")
            << AnnotationKind::text << QList<double>{5, 50, 0, 0} << "" << 1.0 << false << Rect{} << Point{};
        // Tail (120, 180), head (240, 100). The hit rectangle joins the arrow's box grown by 4 on
        // each side, 116…244 by 96…184, with the text box, which ends 3 left of the tail at 117
        // and reaches down to 185.43.
        QTest::newRow("arrow right, text left of the tail")
            << AnnotationKind::arrow << QList<double>{2, 20, 6, 60} << "Note" << 1.0 << true
            << Rect{117 - w, 96, 244 - (117 - w), 180 + h / 2 - 96} << Point{117 - w, 180 - h / 2};
        // Tail and head change places, so the text starts 3 right of the tail at 243 and stretches
        // the rectangle to the right and up to 94.57. The line width of 3 leaves the 4 points
        // around the arrow as they are.
        QTest::newRow("arrow left, text right of the tail")
            << AnnotationKind::arrow << QList<double>{6, 60, 2, 20} << "Note" << 3.0 << true
            << Rect{116, 100 - h / 2, 243 + w - 116, 184 - (100 - h / 2)} << Point{243, 100 - h / 2};
        // With no sideways direction the arrow counts as pointing right, so the text goes to the
        // left of the tail at (210, 180).
        QTest::newRow("arrow straight up, text left of the tail")
            << AnnotationKind::arrow << QList<double>{5, 20, 5, 80} << "Note" << 1.0 << true
            << Rect{207 - w, 56, 7 + w, 180 + h / 2 - 56} << Point{207 - w, 180 - h / 2};
        QTest::newRow("arrow without text") << AnnotationKind::arrow << QList<double>{2, 20, 6, 60} << "" << 1.0 << true
                                            << Rect{116, 96, 128, 88} << Point{};
        // x = 4 falls at 180; the hit strip reaches 3 to either side over the whole plot height,
        // and the text sits 3 right of the line and 3 below the plot's top.
        QTest::newRow("vertical line") << AnnotationKind::verticalLine << QList<double>{4, 0, 0, 0} << "Note" << 1.0
                                       << true << Rect{177, 20, 6, 200} << Point{183, 23};
        // Half a point is 0.5 / 30 in data units, so the line falls at 360.5. The range test must
        // allow this much, or rounding could drop a line placed on the plot's edge.
        QTest::newRow("vertical line half a point outside")
            << AnnotationKind::verticalLine << QList<double>{10 + 0.5 / 30, 0, 0, 0} << "" << 1.0 << true
            << Rect{357.5, 20, 6, 200} << Point{};
        QTest::newRow("vertical line outside the X range") << AnnotationKind::verticalLine << QList<double>{11, 0, 0, 0}
                                                           << "Note" << 1.0 << false << Rect{} << Point{};
        // y = 25 falls at 170. The text ends 3 before the right edge of the plot, and its lower
        // edge is 2 above the line: 168 - h is its top.
        QTest::newRow("horizontal line") << AnnotationKind::horizontalLine << QList<double>{0, 25, 0, 0} << "Note"
                                         << 1.0 << true << Rect{60, 167, 300, 6} << Point{357 - w, 168 - h};
        QTest::newRow("horizontal line below the plot") << AnnotationKind::horizontalLine << QList<double>{0, -10, 0, 0}
                                                        << "Note" << 1.0 << false << Rect{} << Point{};
    }
    void annotations() {
        QFETCH(AnnotationKind, kind);
        QFETCH(QList<double>, coords);
        QFETCH(QString, text);
        QFETCH(double, lineWidth);
        QFETCH(bool, placed);
        QFETCH(Rect, hit);
        QFETCH(Point, textAt);
        Graph g = handGraph();
        // A second Y axis changes nothing: annotations use the left one.
        g.useY2 = true;
        const RGBAColor red{0.8, 0.1, 0.1, 1};
        Annotation a(Uuid::random(), kind, coords[0], coords[1], coords[2], coords[3], text.toStdString(), red,
                     lineWidth, LineStyle::solid, 1);
        // An empty text far outside the ranges, put first: it must leave no hit rectangle, and
        // skipping it must not keep the annotation after it from being drawn.
        Annotation untouched(Uuid::random(), AnnotationKind::text, -50, -50, 0, 0, "", red, 1, LineStyle::solid, 1);
        g.annotations = std::vector<Annotation>{untouched, a};
        HandPass h(g);
        // The second Y axis gets a very different map, 0…1 running downwards from 20 to 220, so an
        // annotation placed by it would land far from the expected spot: 50 would fall at 10020.
        h.pass.layout.maps[2] = linear(0, 1, 20, 220);
        RecordingContext rec;
        h.renderer.drawAnnotations(h.pass, rec);
        const PageRead page = readPage(rec);
        QVERIFY(page.balanced());
        const auto& boxes = h.pass.hitMap.annotations;
        if (!placed) {
            QVERIFY(boxes.empty());
            QVERIFY(page.strokes.empty() && page.texts.empty() && page.pathFills.empty());
            // A click there finds no annotation.
            QVERIFY(std::holds_alternative<target::Page>(h.pass.hitMap.hit({390, 100}, 3)));
            return;
        }
        QCOMPARE(boxes.size(), std::size_t(1));
        QCOMPARE(boxes[0].annotationID, a.id);
        // The qualified name is needed because the fetched column text hides the helper functions
        // of that name.
        QVERIFY2(near(boxes[0].rect, hit, 1e-9), qPrintable(testing::text(boxes[0].rect)));
        // The hit test answers with the annotation at the middle of its rectangle.
        const GraphTarget found = h.pass.hitMap.hit({hit.midX(), hit.midY()}, 3);
        QVERIFY(std::holds_alternative<target::Annotation>(found));
        QCOMPARE(std::get<target::Annotation>(found).id, a.id);
        // A text annotation has no strokes, so this loop checks nothing for it.
        for (const StrokeRead& s : page.strokes) {
            QCOMPARE(s.color, Color::fromRGBA(red));
            QCOMPARE(s.width, lineWidth);
        }
        if (!text.isEmpty()) {
            const auto t = page.textsNamed(text.toStdString());
            QCOMPARE(t.size(), std::size_t(1));
            QVERIFY2(near(t[0].at, textAt, 1e-9), qPrintable(testing::text(t[0].at)));
            QCOMPARE(t[0].color, Color::fromRGBA(red));
            QCOMPARE(t[0].size, 10.0);
        }
        // The strip begins 3 left of the line, so hit.x + 3 is the line itself: 360.5 for the row
        // just outside, drawn at its true place and not moved onto the plot edge.
        if (kind == AnnotationKind::verticalLine && text.isEmpty())
            QVERIFY(hasSegment(page.allSegments(), {hit.x + 3, 20}, {hit.x + 3, 220}, 1e-9));
        // The 170 belongs to the one placed row of this kind, y = 25; a further placed row at
        // another height would need its own value here.
        if (kind == AnnotationKind::horizontalLine)
            QVERIFY(hasSegment(page.allSegments(), {60, 170}, {360, 170}, 1e-9));
    }

    // The head is max(5, 4 × width) long, the shaft ends 0.8 of it before the tip, the head is
    // filled solid whatever the dash.
    void arrowHead_data() {
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("head");
        QTest::newRow("width 1: 5 points") << 1.0 << 5.0;
        QTest::newRow("width 3: 12 points") << 3.0 << 12.0;
        QTest::newRow("width 0.5: 5 points") << 0.5 << 5.0;
    }
    void arrowHead() {
        QFETCH(double, lineWidth);
        QFETCH(double, head);
        Graph g = handGraph();
        // Tail (120, 180), head (240, 100).
        Annotation a(Uuid::random(), AnnotationKind::arrow, 2, 20, 6, 60, "", RGBAColor::black, lineWidth,
                     LineStyle::dash, 1);
        g.annotations = std::vector<Annotation>{a};
        HandPass h(g);
        RecordingContext rec;
        h.renderer.drawAnnotations(h.pass, rec);
        const PageRead page = readPage(rec);
        // Page y grows downwards, so an arrow rising from 180 to 100 has a negative angle.
        const double angle = std::atan2(-80, 120);
        QCOMPARE(page.strokes.size(), std::size_t(1));
        // The shaft stops inside the head, whose base lies cos 0.38 = 0.93 of its length before
        // the tip, so no gap shows between them and the line's end does not blunt the tip. For
        // width 1 it ends 4 points short, at about (236.67, 102.22).
        QVERIFY(hasSegment(page.strokes[0].segments, {120, 180},
                           {240 - 0.8 * head * std::cos(angle), 100 - 0.8 * head * std::sin(angle)}, 1e-9));
        // Dash lengths grow with the line width: 5 and 3 points at width 1, 15 and 9 at width 3,
        // with widths under 0.5 counted as 0.5.
        const double w = std::max(lineWidth, 0.5);
        QCOMPARE(page.strokes[0].dash, (std::vector<double>{5 * w, 3 * w}));
        QCOMPARE(page.pathFills.size(), std::size_t(1));
        const auto& tri = page.pathFills[0].points;
        // More than three points are allowed, as a closed path may name its start again; the order
        // tip, then the two corners, is fixed.
        QVERIFY(tri.size() >= 3);
        QVERIFY(near(tri[0], {240, 100}, 1e-9));
        QVERIFY(near(tri[1], {240 - head * std::cos(angle - 0.38), 100 - head * std::sin(angle - 0.38)}, 1e-9));
        QVERIFY(near(tri[2], {240 - head * std::cos(angle + 0.38), 100 - head * std::sin(angle + 0.38)}, 1e-9));
        QVERIFY(page.pathFills[0].dash.empty());
    }

    // Dotted lines get round caps, without which their dots of almost no length would not show.
    void dottedLinesShow_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("round");
        QTest::newRow("solid") << static_cast<int>(LineStyle::solid) << false;
        QTest::newRow("dash") << static_cast<int>(LineStyle::dash) << false;
        QTest::newRow("dot") << static_cast<int>(LineStyle::dot) << true;
        QTest::newRow("dash-dot") << static_cast<int>(LineStyle::dashDot) << true;
    }
    void dottedLinesShow() {
        QFETCH(int, style);
        QFETCH(bool, round);
        for (AnnotationKind kind :
             {AnnotationKind::verticalLine, AnnotationKind::horizontalLine, AnnotationKind::arrow}) {
            Graph g = handGraph();
            // x = 2 and y = 20 lie within the axis ranges, so all three kinds are really drawn; a
            // skipped annotation would set no cap and let the solid and dash rows pass without
            // testing anything.
            g.annotations = std::vector<Annotation>{Annotation(Uuid::random(), kind, 2, 20, 6, 60, "", RGBAColor::black,
                                                               1, static_cast<LineStyle>(style), 1)};
            HandPass h(g);
            RecordingContext rec;
            h.renderer.drawAnnotations(h.pass, rec);
            const auto caps = rec.callsOf<RecordingContext::SetLineCap>();
            // Looks for a single round cap among the settings, since other cap changes may be
            // recorded around it.
            const bool anyRound =
                std::any_of(caps.begin(), caps.end(), [](const auto& c) { return c.cap == LineCap::round; });
            QCOMPARE(anyRound, round);
            QVERIFY(readPage(rec).balanced());
        }
    }

    // fontScale 1.5 on a 12-point graph gives 18-point text.
    void annotationFontScale() {
        Graph g = handGraph();
        g.fontSize = 12;
        g.annotations = std::vector<Annotation>{Annotation(Uuid::random(), AnnotationKind::text, 5, 50, 0, 0, "Big",
                                                           RGBAColor::black, 1, LineStyle::solid, 1.5)};
        HandPass h(g);
        RecordingContext rec;
        h.renderer.drawAnnotations(h.pass, rec);
        QCOMPARE(readPage(rec).textsNamed("Big").at(0).size, 18.0);
        QVERIFY(near(h.pass.hitMap.annotations.at(0).rect.height, 18 / 0.92, 1e-9));
    }

    void pageTitle() {
        HandPass h(handGraph());
        // Without a title in the layout the call must leave no trace: nothing recorded, and no
        // title rectangle for clicks to find.
        RecordingContext none;
        h.renderer.drawPageTitle(h.pass, none);
        QVERIFY(none.calls().empty());
        QVERIFY(!h.pass.hitMap.title);
        h.layout().title = h.text("Results", h.layout().titleFont);
        RecordingContext rec;
        h.renderer.drawPageTitle(h.pass, rec);
        const PageRead page = readPage(rec);
        // The title font is 11.5 points here, which gives 7.5 a character: "Results" is 52.5 wide
        // and 12.5 high.
        const double w = 7 * 0.6 * 11.5 / 0.92, ht = 11.5 / 0.92;
        QCOMPARE(page.texts.size(), std::size_t(1));
        // Centred on the plot, whose middle is (60 + 360) / 2 = 210, not on the page; the hit
        // rectangle below adds 3 points on each side.
        QVERIFY(near(page.texts[0].at, {210 - w / 2, m}, 1e-9));
        QCOMPARE(page.texts[0].size, 11.5);
        QVERIFY(near(*h.pass.hitMap.title, {210 - w / 2 - 3, m - 3, w + 6, ht + 6}, 1e-9));
        QVERIFY(std::holds_alternative<target::Title>(h.pass.hitMap.hit({210, m + ht / 2}, 3)));
    }

    // The inset's texts at 0.75 of the host's font size, never below 5 points; its title hidden.
    void insetFontSize_data() {
        QTest::addColumn<double>("hostSize");
        QTest::addColumn<double>("insetSize");
        QTest::newRow("12 points: 9") << 12.0 << 9.0;
        QTest::newRow("6 points: 5, not 4.5") << 6.0 << 5.0;
    }
    void insetFontSize() {
        QFETCH(double, hostSize);
        QFETCH(double, insetSize);
        Graph host = handGraph();
        host.fontSize = hostSize;
        Graph other = handGraph();
        // The inset graph's own size must have no influence: 0.75 of 20 would be 15, which neither
        // row expects.
        other.fontSize = 20;
        other.title = "Hidden title";
        other.showTitle = true;
        other.xAxis.title = "Inner X";
        // The inset fills the whole plot, so its axis title is not lost to the minimum size for
        // insets.
        host.insets = std::vector<Inset>{Inset(Uuid::random(), other.id, 0, 0, 1, 1)};
        Project project;
        project.graphs = {host, other};
        PlotRenderer r(host, project);
        r.textService = &pageMetrics();
        RecordingContext rec;
        r.drawInsets({60, 20, 300, 200}, rec);
        const PageRead page = readPage(rec);
        QVERIFY(page.balanced());
        QVERIFY(page.textsNamed("Hidden title").empty());
        const auto title = page.textsNamed("Inner X");
        QCOMPARE(title.size(), std::size_t(1));
        QCOMPARE(title[0].size, insetSize);
        // Drawn as an inset itself (depth 1), a graph draws no insets of its own: one white page only.
        PlotRenderer nested(host, project, 1);
        nested.textService = &pageMetrics();
        RecordingContext inner;
        nested.render(inner, {400, 300});
        const PageRead innerPage = readPage(inner);
        QVERIFY(innerPage.balanced());
        int whitePages = 0;
        // White fills no wider than 20 are left out of the count, so that small white areas are
        // not taken for a page.
        for (const FillRead& f : innerPage.fills) whitePages += f.color == Color::white() && f.rect.width > 20 ? 1 : 0;
        QCOMPARE(whitePages, 1);
        QVERIFY(innerPage.textsNamed("Inner X").empty());
    }

    // Which insets are drawn into a plot 150 wide and 200 high at (60, 20).
    void insetSelection_data() {
        QTest::addColumn<QString>("which");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("drawn");
        // Fractions are of the plot's sides: 0.2 × 150 = 30 and 0.2 × 200 = 40. The two skipped
        // sizes keep one side large enough, so each side is tested by itself; a height of exactly
        // 20 is already too small.
        QTest::newRow("30 x 40: drawn") << "other" << 0.2 << 0.2 << true;
        QTest::newRow("15 wide: skipped") << "other" << 0.1 << 0.2 << false;
        QTest::newRow("20 high: skipped") << "other" << 0.2 << 0.1 << false;
        // At 75 by 100 this row and the next are large enough to be drawn, so it is the graph they
        // name that rules them out.
        QTest::newRow("naming the host") << "self" << 0.5 << 0.5 << false;
        QTest::newRow("naming a missing graph") << "missing" << 0.5 << 0.5 << false;
    }
    void insetSelection() {
        QFETCH(QString, which);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(bool, drawn);
        Graph host = handGraph();
        Graph other = handGraph();
        const Uuid target = which == "self" ? host.id : which == "missing" ? Uuid::random() : other.id;
        host.insets = std::vector<Inset>{Inset(Uuid::random(), target, 0.1, 0.25, width, height)};
        Project project;
        project.graphs = {host, other};
        PlotRenderer r(host, project);
        r.textService = &pageMetrics();
        RecordingContext rec;
        r.drawInsets({60, 20, 150, 200}, rec);
        const PageRead page = readPage(rec);
        QVERIFY(page.balanced());
        if (!drawn) {
            // Not even a saved state or a clip may be recorded for a skipped inset.
            QVERIFY(rec.calls().empty());
            return;
        }
        // Translated and clipped to its rectangle; the nested page starts white over it.
        const Rect r0{60 + 15, 20 + 50, 30, 40};
        QCOMPARE(page.clips.size() >= 1, true);
        QVERIFY(near(page.clips[0], r0, 1e-9));
        QVERIFY(!page.fills.empty());
        QVERIFY(near(page.fills[0].rect, r0, 1e-9));
        QCOMPARE(page.fills[0].color, Color::white());
    }

    // An inset whose side would pass the bound of the page (twice its diagonal) is drawn at that
    // bound, on the page it is drawn on; the stored fractions stay as they are.
    void oversizedInsetDrawnAtThePageBounds_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("ordinary") << 0.5 << 0.25;
        QTest::newRow("1e9 wide") << 1e9 << 0.25;
        QTest::newRow("largest double high") << 0.5 << 1.7976931348623157e308;
    }
    void oversizedInsetDrawnAtThePageBounds() {
        QFETCH(double, width);
        QFETCH(double, height);
        Graph host = handGraph();
        Graph other = handGraph();
        host.insets = std::vector<Inset>{Inset(Uuid::random(), other.id, 0.1, 0.25, width, height)};
        Project project;
        project.graphs = {host, other};
        PlotRenderer r(host, project);
        r.textService = &pageMetrics();
        const Size page{400, 300};
        // The page's diagonal is 500, so the bound is 1000 for either side; it comes from the page
        // size passed to drawInsets, not from the plot rectangle.
        const double bound = 2 * std::hypot(400.0, 300.0);
        RecordingContext rec;
        r.drawInsets({60, 20, 300, 200}, rec, page);
        const PageRead drawn = readPage(rec);
        QVERIFY(drawn.balanced());
        QVERIFY(!drawn.clips.empty());
        // The ordinary row stays at 150 by 50, while 1e9 × 300 is cut to 1000. The largest double
        // times 200 overflows to infinity, and std::min still yields 1000.
        const Rect expected{60 + 30, 20 + 50, std::min(width * 300, bound), std::min(height * 200, bound)};
        QVERIFY(near(drawn.clips[0], expected, 1e-9));
        QCOMPARE(r.graph.insets->front().width, width);
        QCOMPARE(r.graph.insets->front().height, height);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(PageLayersTest)

}  // namespace page_layers_test

#include "PageLayersTest.moc"

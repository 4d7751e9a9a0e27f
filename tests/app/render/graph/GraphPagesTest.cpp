// Whole graph pages drawn by render(): a reference set (logarithmic and broken axes, a second Y
// axis, a top axis for each transform, inward and outward ticks, X labels switched off, a long Y
// title, every annotation kind, insets, a heat map with its colour bar) checked for the order of
// the page's layers, a restore for every save, the complete hit map and the hit test answering
// each element. Every page is also drawn to PNG (cairo) and SVG (parsed with expat) for review.
#include <QtTest>

#include <expat.h>

#include <QFile>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "app/render/graph/HandPass.hpp"
#include "app/render/output/SVGContext.hpp"
#include "core/model/RichText.hpp"
#include "support/QtTestMain.hpp"

namespace graph_pages_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Layout, recording and SVG output share this one size, so the expected hit rectangles can be
// derived from the layout of the same page.
const Size pageSize{400, 300};

// A worksheet of x = 1…20 with a rising, a falling and a positive wavy column, and three columns
// of a small heat map.
struct Data {
    // The ids below name columns of this builder's sheet, so a plot made from them works only with
    // a project that holds this sheet; projectOf() puts it there.
    SheetBuilder b;
    Uuid x, wavelength, rising, falling, wavy;
    std::vector<Uuid> heat;

    // The ranges matter to the pages: wavelength runs from 325 to 800, the rising squares from 1
    // to 400, the falling line from 385 down to 100, and the wave stays between 1 and 3. The
    // squares being positive lets the logarithmic page show all of them.
    Data() {
        Cells_ xs, nm, r, f, w;
        for (int i = 1; i <= 20; ++i) {
            xs.push_back(i);
            nm.push_back(300 + 25 * i);
            r.push_back(i * i);
            f.push_back(400 - 15 * i);
            w.push_back(2 + std::sin(i / 2.0));
        }
        x = b.add(xs, "Time", "");
        wavelength = b.add(nm, "Wavelength", "");
        rising = b.add(r, "Signal", "");
        falling = b.add(f, "Decay", "");
        wavy = b.add(w, "Ratio", "");
        for (int k = 0; k < 3; ++k) {
            Cells_ z;
            // The amplitude grows with k, so the columns differ: the third swings by up to 3
            // around 5 and stays between 2 and 8.
            for (int i = 1; i <= 20; ++i) z.push_back(std::sin(i / 3.0) * (k + 1) + 5);
            heat.push_back(b.add(z, "Z" + std::to_string(k), ""));
        }
    }
};

// Takes the plots by value and moves them on. The fixed font size of 10 is what checkPage() relies
// on when it expects 7.5 as three quarters of it.
Graph baseGraph(std::vector<PlotSpec> plots) {
    Graph g = graphOf(std::move(plots));
    g.fontSize = 10;
    g.xAxis.title = "Time (s)";
    g.yAxis.title = "Signal";
    return g;
}

// Without an explicit x column the curve is drawn against time; the top axis pages pass the
// wavelength column instead.
PlotSpec line(const Data& d, Uuid y, RGBAColor color = RGBAColor{0.1, 0.3, 0.8, 1}, std::optional<Uuid> x = {}) {
    PlotSpec p = plotOf(PlotKind::lineSymbol, d.b.sheet, x.value_or(d.x), y);
    p.color = color;
    return p;
}

// One row of the test: the name labels the row, selects the branch in checkPage() and becomes the
// name of the review files, so it must be unique and usable as a file name.
struct Reference {
    std::string name;
    std::function<Project(const Data&)> make;  // the first graph is the page
};

// The sheet is copied into the project, which therefore does not refer back to the Data it was
// built from. The order of the graphs is kept, as rendererFor() draws the first.
Project projectOf(const Data& d, std::vector<Graph> graphs) {
    Project p;
    p.worksheets.push_back(d.b.sheet);
    p.graphs = std::move(graphs);
    return p;
}

// The id is random, so the test has to read ids back from the graph it draws and cannot expect
// fixed ones. Coordinates a kind has no use for are passed as 0 by the callers.
Annotation annotation(AnnotationKind kind, double x, double y, double x2, double y2, std::string text,
                      LineStyle style = LineStyle::solid) {
    return Annotation(Uuid::random(), kind, x, y, x2, y2, std::move(text), RGBAColor{0.7, 0.1, 0.1, 1}, 1.2, style, 1);
}

// Called once to name the rows and again in each row to fetch its entry by index, so the order of
// the entries must not vary between calls.
std::vector<Reference> references() {
    std::vector<Reference> r;
    r.push_back({"log-axis-outward-ticks-grid", [](const Data& d) {
                     Graph g = baseGraph({line(d, d.rising)});
                     g.yAxis.logScale = true;
                     g.xAxis.ticksInward = false;
                     g.yAxis.ticksInward = false;
                     g.xAxis.showGrid = true;
                     g.yAxis.showGrid = true;
                     g.showTitle = true;
                     g.title = "Logarithmic signal";
                     return projectOf(d, {g});
                 }});
    r.push_back({"broken-axes", [](const Data& d) {
                     Graph g = baseGraph({line(d, d.rising)});
                     // The break from 8 to 12 has the points at 9, 10 and 11 inside it, and the Y
                     // break from 120 to 220 has the squares of 11 to 14 (121 to 196), so both
                     // breaks cut through the curve.
                     g.xAxis.breakEnabled = true;
                     g.xAxis.breakFrom = 8;
                     g.xAxis.breakTo = 12;
                     g.yAxis.breakEnabled = true;
                     g.yAxis.breakFrom = 120;
                     g.yAxis.breakTo = 220;
                     return projectOf(d, {g});
                 }});
    r.push_back({"second-y-axis", [](const Data& d) {
                     // The wave stays between 1 and 3 while the falling curve spans 100 to 385, so
                     // it needs the right axis to be readable. The left axis alone gets a break,
                     // which lets checkPage() verify that the right edge carries no break mark.
                     PlotSpec right = line(d, d.wavy, RGBAColor{0.9, 0.4, 0.1, 1});
                     right.onRightAxis = true;
                     Graph g = baseGraph({line(d, d.falling), right});
                     g.useY2 = true;
                     g.y2Axis.title = "Ratio (a.u.)";
                     g.y2Axis.ticksInward = false;
                     g.yAxis.breakEnabled = true;
                     g.yAxis.breakFrom = 150;
                     g.yAxis.breakTo = 250;
                     return projectOf(d, {g});
                 }});
    // Walking the enum's name table gives a newly added transform its own page. The cast holds as
    // long as the enum values count up from 0 in the order of the names.
    for (std::size_t t = 0; t < EnumStrings<AxisTransform>::names.size(); ++t) {
        const auto transform = static_cast<AxisTransform>(t);
        // The transform is captured by value because the function runs long after this turn of the
        // loop has ended.
        r.push_back({"top-axis-" + std::string(EnumStrings<AxisTransform>::names[t]), [transform](const Data& d) {
                         Graph g = baseGraph({line(d, d.falling, RGBAColor{0.1, 0.3, 0.8, 1}, d.wavelength)});
                         g.xAxis.title = "Bottom scale";
                         g.xAxis.autoScale = false;
                         // Positive and away from zero, so that every conversion has a finite range.
                         g.xAxis.min = 300;
                         g.xAxis.max = 800;
                         // The sign of the tick direction in checkPage() mirrors this choice:
                         // inward for "same", outward for the other transforms.
                         g.xAxis.ticksInward = transform == AxisTransform::same;
                         g.topAxis = TopAxis(transform);
                         if (transform == AxisTransform::same) g.topAxis->title = "Same scale";
                         return projectOf(d, {g});
                     }});
    }
    r.push_back({"x-labels-off", [](const Data& d) {
                     Graph g = baseGraph({line(d, d.rising)});
                     // This is expected to remove the axis title along with the numbers while the
                     // ticks stay.
                     g.xAxis.labelsHidden = true;
                     return projectOf(d, {g});
                 }});
    r.push_back({"long-y-title", [](const Data& d) {
                     Graph g = baseGraph({line(d, d.rising)});
                     g.yAxis.title =
                         "Integrated fluorescence intensity of the sample after background correction (counts)";
                     return projectOf(d, {g});
                 }});
    r.push_back({"annotations", [](const Data& d) {
                     Graph g = baseGraph({line(d, d.rising)});
                     // One of each kind, with the vertical line twice. The data end at x = 20, so
                     // the line at 40 falls off the axis and must leave neither text nor hit box;
                     // pages() recognises it by its text "outside".
                     g.annotations = std::vector<Annotation>{
                         annotation(AnnotationKind::text, 3, 300, 0, 0, "Onset"),
                         annotation(AnnotationKind::arrow, 8, 250, 14, 200, "Knee", LineStyle::dash),
                         annotation(AnnotationKind::verticalLine, 16, 0, 0, 0, "t\\-(1/2)", LineStyle::dot),
                         annotation(AnnotationKind::horizontalLine, 0, 100, 0, 0, "Threshold"),
                         annotation(AnnotationKind::verticalLine, 40, 0, 0, 0, "outside")};
                     return projectOf(d, {g});
                 }});
    r.push_back({"insets", [](const Data& d) {
                     Graph host = baseGraph({line(d, d.rising)});
                     Graph inner = baseGraph({line(d, d.falling, RGBAColor{0.2, 0.6, 0.2, 1})});
                     inner.title = "Inner";
                     inner.showTitle = true;
                     Graph innermost = baseGraph({line(d, d.wavy)});
                     // The inner graph's own inset is never drawn.
                     inner.insets = std::vector<Inset>{Inset(Uuid::random(), innermost.id, 0.1, 0.1, 0.8, 0.8)};
                     // Just the first inset may be drawn. The second refers to the host itself,
                     // the third to an id no graph has, and the last is a twentieth of the plot's
                     // width, which is under 20 on a page 400 wide.
                     host.insets = std::vector<Inset>{Inset(Uuid::random(), inner.id, 0.05, 0.05, 0.5, 0.5),
                                                      Inset(Uuid::random(), host.id, 0.5, 0.5, 0.4, 0.4),
                                                      Inset(Uuid::random(), Uuid::random(), 0.5, 0.5, 0.4, 0.4),
                                                      Inset(Uuid::random(), innermost.id, 0.8, 0.8, 0.05, 0.3)};
                     // The host comes first because the first graph is the page; the other two
                     // must be in the project for the insets to find them by id.
                     return projectOf(d, {host, inner, innermost});
                 }});
    r.push_back({"heatmap-color-bar", [](const Data& d) {
                     // The plot still takes a single y column, so the first heat column stands in
                     // that place, while heatmapColumns names the full set.
                     PlotSpec p = plotOf(PlotKind::heatmap, d.b.sheet, d.x, d.heat.front());
                     p.heatmapColumns = d.heat;
                     p.colorBarTitle = "Counts";
                     Graph g = baseGraph({p});
                     g.yAxis.title = "Channel";
                     return projectOf(d, {g});
                 }});
    return r;
}

// The project must hold at least one graph. The renderer gets the same text metrics that
// checkPage() measures with, so widths computed there can be compared with the drawn page; the SVG
// copy later drops them.
PlotRenderer rendererFor(const Project& project) {
    PlotRenderer r(project.graphs.front(), project);
    r.textService = &pageMetrics();
    return r;
}

// Whether the SVG text is well-formed XML.
bool wellFormed(const std::string& svg, QString& error) {
    // The final argument 1 tells expat that this is the whole document, so an element left open
    // counts as an error too. The error details are read before the parser is freed, and the error
    // string is left alone on success.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool ok = XML_Parse(parser, svg.data(), static_cast<int>(svg.size()), 1) == XML_STATUS_OK;
    if (!ok)
        error = QString("line %1: %2")
                    .arg(XML_GetCurrentLineNumber(parser))
                    .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser))));
    XML_ParserFree(parser);
    return ok;
}

template <typename T>
bool hits(const HitMap& map, Point p) {
    // The tolerance of 3 is the one the direct calls to hit() in pages() use as well.
    return std::holds_alternative<T>(map.hit(p, 3));
}

}  // namespace

// Qt Test calls pages_data() first and then pages() once for each row it added. pages() checks
// what holds for all reference pages, hands over to checkPage() for what is special to one, and
// then writes the review files.
class GraphPagesTest : public QObject {
    Q_OBJECT

private slots:
    void pages_data() {
        // The column's name and type must match the QFETCH in pages(). Rows carry an index rather
        // than the reference itself, so no meta type is needed for it.
        QTest::addColumn<int>("index");
        const auto refs = references();
        for (std::size_t i = 0; i < refs.size(); ++i) QTest::newRow(refs[i].name.c_str()) << static_cast<int>(i);
    }

    void pages() {
        QFETCH(int, index);
        const Data d;
        // This must be a copy: the vector returned by references() is gone at the end of the
        // statement, and a plain pointer or iterator into it would dangle.
        const Reference ref = references()[static_cast<std::size_t>(index)];
        const Project project = ref.make(d);
        const PlotRenderer r = rendererFor(project);
        const Graph& g = r.graph;
        // The expected positions come from a separate layout by the same renderer at the same
        // size, so the test compares render() with its layout instead of with fixed numbers.
        const PlotRenderer::Pass pass = laidOut(r, pageSize);
        const Rect plot = pass.layout.plot;

        RecordingContext rec;
        const HitMap map = r.render(rec, pageSize);
        const PageRead page = readPage(rec);

        // Every save has its restore, at every point of the page.
        QVERIFY(page.balanced());
        // Equal totals are not enough, since a restore followed by a save also balances; the
        // running depth must never fall below zero. Index 0 can stand for "not found" because a
        // clip at depth 1 needs a save before it. For save, clip, two curve calls, restore,
        // plotClip is 1 and plotClipEnd is 4.
        int depth = 0;
        std::size_t plotClip = 0, plotClipEnd = 0;
        for (std::size_t i = 0; i < rec.calls().size(); ++i) {
            const auto& c = rec.calls()[i];
            if (std::holds_alternative<RecordingContext::SaveGState>(c)) ++depth;
            if (std::holds_alternative<RecordingContext::RestoreGState>(c)) --depth;
            QVERIFY(depth >= 0);
            // The first clip at depth 1 is taken as the one around the plots, and it must reach 1
            // beyond the plot area on each side. Clips set later, such as those of insets, are
            // ignored here.
            if (auto* clip = std::get_if<RecordingContext::Clip>(&c); clip && !plotClip && depth == 1) {
                QVERIFY(near(clip->rect, plot.insetBy(-1, -1), 1e-9));
                plotClip = i;
            }
            if (plotClip && !plotClipEnd && depth == 0) plotClipEnd = i;
        }
        QVERIFY(plotClip > 0 && plotClipEnd > plotClip);

        // Layer order: grid, clipped plots, frame and ticks, labels, top axis, insets, legend.
        const auto frame = std::find_if(page.rectStrokes.begin(), page.rectStrokes.end(),
                                        [&](const RectStrokeRead& s) { return near(s.rect, plot, 1e-9); });
        QVERIFY(frame != page.rectStrokes.end());
        // The frame must come after the restore that ends the plot clip, so that curves do not
        // paint over it and it is not itself clipped.
        QVERIFY(frame->call > plotClipEnd);
        QCOMPARE(frame->color, Color::black());
        // Grid lines are recognised by their exact grey, so a change of the grid colour has to be
        // repeated here. Pages without a grid have no such stroke to check.
        for (const StrokeRead& s : page.strokes)
            if (s.color == Color{0.82, 0.82, 0.82, 1}) QVERIFY(s.call < plotClip);
        for (const TextRead& t : page.texts) QVERIFY2(t.call > frame->call, qPrintable(QString::fromStdString(t.text)));

        // The hit map, element by element.
        QVERIFY(near(map.plotArea, plot, 1e-9));
        // The axis strip begins 3 inside the plot and runs to the page's bottom edge. With the
        // plot ending at y = 250 on the 300 high page, it starts at 247 and is 53 high.
        QVERIFY(near(map.xAxis, {plot.minX(), plot.maxY() - 3, plot.width, pageSize.height - plot.maxY() + 3}, 1e-9));
        QVERIFY(near(map.yAxis, {0, plot.minY(), plot.minX() + 3, plot.height}, 1e-9));
        QCOMPARE(map.y2Axis.has_value(), g.useY2);
        QCOMPARE(map.y2Map.has_value(), g.useY2);
        if (g.useY2)
            QVERIFY(
                near(*map.y2Axis, {plot.maxX() - 3, plot.minY(), pageSize.width - plot.maxX() + 3, plot.height}, 1e-9));
        QVERIFY(!map.zAxis);
        QVERIFY(map.xMap && map.yMap);
        // The layout keeps its maps in the order x, left y, right y; the last is read just on
        // pages with a second Y axis.
        QCOMPARE(*map.xMap, pass.layout.maps[0]);
        QCOMPARE(*map.yMap, pass.layout.maps[1]);
        if (g.useY2) QCOMPARE(*map.y2Map, pass.layout.maps[2]);
        QCOMPARE(map.title.has_value(), g.showTitle && !g.title.empty());
        if (map.title) {
            // The title's box is the text centred over the plot and widened by 3 on each side. A
            // text 100 wide over a plot centred at 200 gives x = 147 and width 106.
            const auto& t = *pass.layout.title;
            QVERIFY(
                near(*map.title,
                     {plot.midX() - t.size.width / 2 - 3, pass.layout.margin - 3, t.size.width + 6, t.size.height + 6},
                     1e-9));
            QVERIFY(hits<target::Title>(map, {map.title->midX(), map.title->midY()}));
        }
        // Every prepared plot leaves its curve, heat maps included.
        QCOMPARE(map.curves.size(), pass.prepared.size());
        QCOMPARE(map.legend.has_value(), g.legend.visible && !pass.prepared.empty());
        if (map.legend) QVERIFY(hits<target::Legend>(map, {map.legend->midX(), map.legend->midY()}));
        for (const HitMap::Curve& c : map.curves) {
            // A data point far from the legend answers with its plot.
            for (const Point& p : c.points) {
                // Points near the plot's edge, the legend or an annotation may rightly answer as
                // something else, so they are passed over. The first point left decides for the
                // curve, and the loop stops there.
                if (!plot.insetBy(2, 2).contains(p)) continue;
                if (map.legend && map.legend->insetBy(-6, -6).contains(p)) continue;
                bool overAnnotation = false;
                for (const auto& a : map.annotations) overAnnotation |= a.rect.insetBy(-2, -2).contains(p);
                if (overAnnotation) continue;
                const GraphTarget t = map.hit(p, 3);
                QVERIFY(std::holds_alternative<target::Plot>(t));
                break;
            }
        }
        // These points lie 8 outside the frame, where no curve can answer instead of the axis
        // strip.
        QVERIFY(hits<target::YAxis>(map, {plot.minX() - 8, plot.midY()}));
        QVERIFY(hits<target::XAxis>(map, {plot.midX(), plot.maxY() + 8}));
        if (g.useY2) QVERIFY(hits<target::Y2Axis>(map, {plot.maxX() + 8, plot.midY()}));
        // The top right corner belongs to no element even with a second Y axis, because that axis'
        // strip is just as high as the plot.
        QVERIFY(hits<target::Page>(map, {pageSize.width - 1, 1}));

        // Annotations: placed ones in stored order, each answering the hit test.
        std::vector<Uuid> placed;
        for (const Annotation& a : g.annotations.value_or(std::vector<Annotation>{}))
            if (a.text != "outside") placed.push_back(a.id);
        QCOMPARE(map.annotations.size(), placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            QCOMPARE(map.annotations[i].annotationID, placed[i]);
            const Rect& box = map.annotations[i].rect;
            // Each annotation must answer at the centre of its own box, so annotations added to
            // the reference page must not cover one another's centres.
            const GraphTarget t = map.hit({box.midX(), box.midY()}, 3);
            QVERIFY(std::holds_alternative<target::Annotation>(t));
            QCOMPARE(std::get<target::Annotation>(t).id, placed[i]);
        }

        // A failed check in there normally returns from checkPage() alone: the row is marked as
        // failed, but the review files below are still written.
        checkPage(ref.name, r, pass, page);

        // For review: PNG through cairo and Pango, SVG through the SVG writer, which must parse.
        QVERIFY(!writeReviewPNG(r, pageSize, QString::fromStdString(ref.name)).isEmpty());
        // The renderer is const, so a copy drops the text service. Without the test's metrics the
        // SVG page need not match the recorded one, which is why it is checked just for being
        // well-formed and written in full.
        PlotRenderer svgPage = r;
        svgPage.textService = nullptr;
        SVGContext svg(pageSize);
        svgPage.render(svg, pageSize);
        const std::string document = svg.document();
        QString error;
        QVERIFY2(wellFormed(document, error), qPrintable(error));
        QFile file(reviewFolder() + "/" + QString::fromStdString(ref.name) + ".svg");
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(document.data(), static_cast<qint64>(document.size())),
                 static_cast<qint64>(document.size()));
    }

private:
    // What each reference page shows beyond what every page shows.
    void checkPage(const std::string& name, const PlotRenderer& r, const PlotRenderer::Pass& pass,
                   const PageRead& page) {
        // Branches are chosen by the reference's name, the top axis pages by their common prefix.
        // A reference renamed without its branch here would lose its special checks without any
        // failure.
        const Rect plot = pass.layout.plot;
        const PlotRenderer::Layout& l = pass.layout;
        const auto& segs = page.allSegments();
        if (name == "log-axis-outward-ticks-grid") {
            QVERIFY(pass.axes.y.log);
            // Outward decade ticks on the left edge, the first decade labelled right of its tick.
            const double py = *l.maps[1].map(100);
            QVERIFY(hasSegment(segs, {plot.minX(), py}, {plot.minX() - l.tickLen, py}, 1e-9));
            const double px = *l.maps[0].map(10);
            QVERIFY(hasSegment(segs, {px, plot.maxY()}, {px, plot.maxY() + l.tickLen}, 1e-9));
            QVERIFY(hasSegment(segs, {px, plot.minY()}, {px, plot.maxY()}, 1e-9));  // grid line
            QCOMPARE(page.textsNamed("Logarithmic signal").size(), std::size_t(1));
        } else if (name == "broken-axes") {
            QVERIFY(pass.axes.x.breakRange && pass.axes.y.breakRange);
            // A white patch has to cover the frame's top edge between the two sides of the break,
            // 0.6 in from each and 2 above and below the line. With the sides at 150 and 156 it
            // starts at 150.6 and is 4.8 wide.
            const double lo = *l.maps[0].map(8), hi = *l.maps[0].map(12);
            QVERIFY(std::any_of(page.fills.begin(), page.fills.end(), [&](const FillRead& f) {
                return f.color == Color::white() && near(f.rect, {lo + 0.6, plot.minY() - 2, hi - lo - 1.2, 4}, 1e-9);
            }));
            // Page y grows downwards, so 220 is the upper side of the gap. The mark crosses the
            // edge there, rising from left to right by one half of its width.
            const double top = *l.maps[1].map(220);
            // Both vertical edges carry the left axis' marks without a second Y axis.
            for (double x : {plot.minX(), plot.maxX()})
                QVERIFY(hasSegment(segs, {x - l.gap, top + l.gap / 2}, {x + l.gap, top - l.gap / 2}, 1e-9));
        } else if (name == "second-y-axis") {
            const double top = *l.maps[1].map(250);
            QVERIFY(
                hasSegment(segs, {plot.minX() - l.gap, top + l.gap / 2}, {plot.minX() + l.gap, top - l.gap / 2}, 1e-9));
            // The right edge has its own unbroken scale here, so the left axis' mark must not be
            // repeated on it.
            QVERIFY(!hasSegment(segs, {plot.maxX() - l.gap, top + l.gap / 2}, {plot.maxX() + l.gap, top - l.gap / 2},
                                1e-9));
            const auto title = page.textsNamed("Ratio (a.u.)");
            QCOMPARE(title.size(), std::size_t(1));
            // The title is turned, so its width runs along y: starting half its width above the
            // plot's middle centres it. A title 60 wide on a plot centred at 130 starts at 100.
            QVERIFY(near(title[0].at, {pageSize.width - l.margin, plot.midY() - l.y2Title.size.width / 2}, 1e-9));
            // Outward right ticks.
            const double py = *l.maps[2].map(pass.axes.y2.major.at(1));
            QVERIFY(hasSegment(segs, {plot.maxX(), py}, {plot.maxX() + l.tickLen, py}, 1e-9));
        } else if (name.rfind("top-axis-", 0) == 0) {
            const AxisTransform transform = r.graph.topAxis->transform;
            // The top axis' ticks stand on the plot's top edge, outward except for "same".
            const double d = transform == AxisTransform::same ? 1 : -1;
            int topTicks = 0;
            for (const Segment& s : segs)
                if (near(s.a.y, plot.minY()) && near(s.b.y, plot.minY() + d * l.tickLen) && near(s.a.x, s.b.x))
                    ++topTicks;
            QVERIFY2(topTicks >= 2, qPrintable(QString::number(topTicks)));
            const std::string title = r.graph.topAxis->title;
            // The recorded text has its markup removed, so the title must be reduced to plain text
            // before it is looked up.
            if (!title.empty()) QCOMPARE(page.textsNamed(RichText::plain(title)).size(), std::size_t(1));
            // Labels lie above the plot, below the page's top edge.
            for (const TextRead& t : page.texts)
                if (near(t.at.y + t.size / 0.92, plot.minY() - (d < 0 ? l.tickLen : 0) - 0.6 * l.gap, 1e-9))
                    QVERIFY(t.at.y >= 0);
        } else if (name == "x-labels-off") {
            QVERIFY(page.textsNamed("Time (s)").empty());
            // With the numbers and the title gone, nothing may be written below the plot; the tick
            // checked next must still be there, pointing inward.
            for (const TextRead& t : page.texts) QVERIFY(t.at.y < plot.maxY());
            const double px = *l.maps[0].map(pass.axes.x.major.at(1));
            QVERIFY(hasSegment(segs, {px, plot.maxY()}, {px, plot.maxY() - l.tickLen}, 1e-9));
        } else if (name == "long-y-title") {
            // Longer than the plot is high even at three quarters of the font size: on two lines
            // reading upwards from the margin, each within 1.08 of the plot's height, at the
            // largest size from three quarters of the font size up at which they fit.
            std::vector<TextRead> lines;
            // The quarter turn picks out the Y title's lines, since the legend and tick labels
            // stand upright.
            for (const TextRead& t : page.texts)
                if (near(t.angle, -std::numbers::pi / 2)) lines.push_back(t);
            QCOMPARE(lines.size(), std::size_t(2));
            // The title must break at a space and lose no text, so joining the lines with one
            // space gives it back.
            QCOMPARE(lines[0].text + " " + lines[1].text, r.graph.yAxis.title);
            const double size = lines[0].size;
            QVERIFY2(size >= 7.5 - 1e-9 && size <= 10, qPrintable(QString::number(size)));
            double widest = 0;
            for (const TextRead& t : lines) {
                QCOMPARE(t.size, size);
                widest = std::max(widest, pageMetrics().width(t.text, Font::named("Helvetica", size)));
            }
            QVERIFY(widest <= plot.height * 1.08 + 1e-9);
            // Below the full size of 10 the wider line must fill the limit exactly, otherwise a
            // larger size would have fitted. For a plot 200 high the limit is 216.
            QVERIFY(size == 10 || near(widest, plot.height * 1.08, 1e-6));
            QVERIFY(near(lines[0].at.x, l.margin, 1e-9));
            // The lines are one line height apart, which is the size divided by 0.92: at size 9.2
            // the second stands 10 further right.
            QVERIFY(near(lines[1].at.x, l.margin + size / 0.92, 1e-9));
        } else if (name == "annotations") {
            QCOMPARE(page.textsNamed("outside").size(), std::size_t(0));
            QCOMPARE(page.textsNamed("Knee").size(), std::size_t(1));
            // The subscript markup in the stored label must not show up in the drawn text.
            QCOMPARE(page.textsNamed("t1/2").size(), std::size_t(1));
        } else if (name == "insets") {
            // One inset drawn: the inner graph in its rectangle, without its title or its own inset.
            const Rect r0{plot.minX() + 0.05 * plot.width, plot.minY() + 0.05 * plot.height, 0.5 * plot.width,
                          0.5 * plot.height};
            int white = 0;
            for (const FillRead& f : page.fills)
                if (f.color == Color::white() && near(f.rect, r0, 1e-9)) ++white;
            QCOMPARE(white, 1);
            QVERIFY(
                std::any_of(page.clips.begin(), page.clips.end(), [&](const Rect& c) { return near(c, r0, 1e-9); }));
            QVERIFY(page.textsNamed("Inner").empty());
            // Its labels at 0.75 of the host's font size.
            bool small = false;
            // The expected size is 10 × 0.75 × 0.92 = 6.9, and the text must also start inside the
            // inset's rectangle.
            for (const TextRead& t : page.texts) small |= near(t.size, 7.5 * 0.92, 1e-9) && r0.contains(t.at);
            QVERIFY(small);
            // Two page fills: the host's and the inner graph's.
            int pages = 0;
            // The width limit leaves out small white fills, so that mainly page backgrounds are
            // counted.
            for (const FillRead& f : page.fills) pages += f.color == Color::white() && f.rect.width > 20 ? 1 : 0;
            QCOMPARE(pages, 2);
            // The host's legend (its upright "Signal" outside the inset) comes after the inset, at a
            // corner clear of it.
            const auto inset = std::find_if(page.fills.begin(), page.fills.end(),
                                            [&](const FillRead& f) { return near(f.rect, r0, 1e-9); });
            QVERIFY(inset != page.fills.end());
            bool legendAfter = false;
            for (const TextRead& t : page.textsNamed("Signal")) {
                // The host's Y title reads "Signal" as well, but it is turned; the angle separates
                // it from the legend entry.
                if (t.angle != 0 || r0.contains(t.at)) continue;
                const Font font = Font::named("Helvetica", t.size);
                const Rect box{t.at.x, t.at.y, pageMetrics().width(t.text, font), t.size / 0.92};
                // Two boxes are apart as soon as one of the four sides clears the other; touching
                // edges are allowed.
                QVERIFY(box.maxX() <= r0.minX() || box.minX() >= r0.maxX() || box.maxY() <= r0.minY() ||
                        box.minY() >= r0.maxY());
                legendAfter |= t.call > inset->call;
            }
            // Without this the loop above would pass even if no legend entry had been found.
            QVERIFY(legendAfter);
        } else if (name == "heatmap-color-bar") {
            QVERIFY(l.colorBar);
            // The bar stands one and a half gaps right of the plot and is as high as the plot. Its
            // image is a single pixel wide and stretched to 9, since the colour changes along the
            // height alone.
            const Rect bar{plot.maxX() + 1.5 * l.gap, plot.minY(), 9, plot.height};
            QVERIFY(std::any_of(page.images.begin(), page.images.end(),
                                [&](const ImageRead& i) { return near(i.rect, bar, 1e-9) && i.image.width() == 1; }));
            const auto title = page.textsNamed("Counts");
            QCOMPARE(title.size(), std::size_t(1));
            QVERIFY(title[0].at.x >= pageSize.width - l.margin - 1e-9);
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(GraphPagesTest)

}  // namespace graph_pages_test

#include "GraphPagesTest.moc"

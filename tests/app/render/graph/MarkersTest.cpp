// Markers, dashes and error bars through the recording context: the outline of every shape,
// filled and hollow markers, dash patterns by line width, and both error-bar styles with their
// skipped points, the logarithmic fallback and the bar shift.
#include <QtTest>

#include <cairo.h>

#include <cmath>
#include <map>

#include "app/render/base/VectorThinning.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace markers_test {

using namespace lumetrax;
using namespace lumetrax::testing;

using Elements = std::vector<std::pair<Path::Kind, std::vector<Point>>>;
using Lengths = std::vector<double>;
using Segments = std::vector<std::pair<Point, Point>>;
}  // namespace markers_test
// These declarations let QFETCH carry the types through a data column. The macro specialises a Qt
// template, so it has to stand at global scope: the namespace is closed after the aliases it needs
// and opened again below.
Q_DECLARE_METATYPE(lumetrax::LineStyle)
Q_DECLARE_METATYPE(markers_test::Elements)
Q_DECLARE_METATYPE(markers_test::Segments)
namespace markers_test {

namespace {

using K = Path::Kind;
using R = RecordingContext;

// Only the first pointCount() entries of an element are copied, so a closeSubpath yields an empty
// list, which is what the tables below expect for it.
Elements elementsOf(const Path& path) {
    Elements out;
    for (const Path::Element& e : path.elements()) {
        std::vector<Point> pts(e.points, e.points + e.pointCount());
        out.push_back({e.kind, pts});
    }
    return out;
}

// The segments of a path recorded as move/line pairs.
Segments segmentsOf(const RecordingContext& ctx) {
    // Other calls, including whole paths added with AddPath, contribute nothing here, so this
    // suits drawing code that issues separate move and line calls.
    Segments out;
    // The current point, empty until the first move; a recorded line needs a move somewhere before
    // it.
    std::optional<Point> from;
    for (const R::Call& call : ctx.calls()) {
        if (auto m = std::get_if<R::Move>(&call)) from = m->to;
        if (auto l = std::get_if<R::AddLine>(&call)) {
            out.push_back({*from, l->to});
            // Moving the current point on lets a chain of lines come out as joined segments: move
            // A, line B, line C gives A-B and B-C.
            from = l->to;
        }
    }
    return out;
}

// Order and direction count: the same bar drawn from bottom to top, or with its caps swapped, does
// not match. The size check comes first because the loop indexes both lists by the length of a.
// The tolerance absorbs rounding in mapped and logarithmic positions.
bool near(const Segments& a, const Segments& b) {
    if (a.size() != b.size()) return false;
    auto close = [](Point p, Point q) { return std::abs(p.x - q.x) < 1e-9 && std::abs(p.y - q.y) < 1e-9; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!close(a[i].first, b[i].first) || !close(a[i].second, b[i].second)) return false;
    return true;
}

// Numbers are printed with the default six significant digits, so a mismatch just above the 1e-9
// tolerance can look equal in the failure text.
QString describe(const Segments& s) {
    QString out;
    for (auto& [a, b] : s) out += QString("(%1,%2)-(%3,%4) ").arg(a.x).arg(a.y).arg(b.x).arg(b.y);
    return out;
}

// Fields not set here keep the defaults of PlotSpec. The colour is neither black nor grey, so a
// test can tell plot colour from the black used for column error bars. Width and symbol size are
// parameters because the stroke widths and cap lengths under test derive from them.
PlotSpec spec(PlotKind kind, double lineWidth = 1, double symbolSize = 5) {
    PlotSpec p;
    p.id = Uuid::random();
    p.kind = kind;
    p.color = RGBAColor{0.2, 0.4, 0.6, 1};
    p.lineWidth = lineWidth;
    p.symbolSize = symbolSize;
    return p;
}

// Y bar at page x with its two caps of half-length c.
Segments yBar(double x, double top, double bottom, double c) {
    // The stem comes first, then the top cap, then the bottom cap, the order in which near()
    // expects them to be drawn. Page y grows downwards, so top is the smaller number: y = 5 ± 1 on
    // a 0 to 10 axis over 100 points gives top 40 and bottom 60.
    return {{{x, top}, {x, bottom}}, {{x - c, top}, {x + c, top}}, {{x - c, bottom}, {x + c, bottom}}};
}

}  // namespace

// Drives the marker, dash and error-bar functions of PlotRenderer with small inputs worked out by
// hand. Most tests compare path elements or recorded calls, and the last one checks pixels drawn
// by cairo. Qt Test runs a slot once per row of the slot of the same name ending in _data, so the
// columns added there must match the QFETCH names and types.
class MarkersTest : public QObject {
    Q_OBJECT
private slots:
    // The outlines are not all as tall as they are wide. The square's sides lie 3.6 from the
    // centre, 0.9 h, while the other shapes reach the full h = 4 to the left and right.
    void shapes_data() {
        QTest::addColumn<SymbolShape>("shape");
        QTest::addColumn<Elements>("expected");
        // Size 8 at (10, 20): h = 4.
        QTest::newRow("square") << SymbolShape::square
                                << Elements{{K::moveTo, {{6.4, 16.4}}},
                                            {K::lineTo, {{13.6, 16.4}}},
                                            {K::lineTo, {{13.6, 23.6}}},
                                            {K::lineTo, {{6.4, 23.6}}},
                                            {K::closeSubpath, {}}};
        // Page y grows downwards, so the apex has the smaller y: it lies 4.4 (1.1 h) above the
        // centre and the base 3 (0.75 h) below it.
        QTest::newRow("triangle up") << SymbolShape::triangleUp
                                     << Elements{{K::moveTo, {{10, 15.6}}},
                                                 {K::lineTo, {{14, 23}}},
                                                 {K::lineTo, {{6, 23}}},
                                                 {K::closeSubpath, {}}};
        // The upward triangle mirrored about y = 20: 15.6 becomes 24.4 and 23 becomes 17.
        QTest::newRow("triangle down") << SymbolShape::triangleDown
                                       << Elements{{K::moveTo, {{10, 24.4}}},
                                                   {K::lineTo, {{14, 17}}},
                                                   {K::lineTo, {{6, 17}}},
                                                   {K::closeSubpath, {}}};
        // Taller than wide: 4.6 (1.15 h) up and down, 4 to each side.
        QTest::newRow("diamond") << SymbolShape::diamond
                                 << Elements{{K::moveTo, {{10, 15.4}}},
                                             {K::lineTo, {{14, 20}}},
                                             {K::lineTo, {{10, 24.6}}},
                                             {K::lineTo, {{6, 20}}},
                                             {K::closeSubpath, {}}};
        // Two open strokes, each with its own moveTo and no closeSubpath. Such a path encloses no
        // area, which is why markers() expects it to be stroked without a fill.
        QTest::newRow("cross") << SymbolShape::cross
                               << Elements{{K::moveTo, {{6, 16}}},
                                           {K::lineTo, {{14, 24}}},
                                           {K::moveTo, {{14, 16}}},
                                           {K::lineTo, {{6, 24}}}};
        QTest::newRow("plus") << SymbolShape::plus
                              << Elements{{K::moveTo, {{6, 20}}},
                                          {K::lineTo, {{14, 20}}},
                                          {K::moveTo, {{10, 16}}},
                                          {K::lineTo, {{10, 24}}}};
    }
    // A failing QCOMPARE leaves the slot, so the size checks also guard the indexing that follows
    // them. Coordinates get a tolerance because values such as 20 − 3.6 need not round to the
    // literal in the table.
    void shapes() {
        QFETCH(SymbolShape, shape);
        QFETCH(Elements, expected);
        const Elements got = elementsOf(PlotRenderer::symbolPath(shape, {10, 20}, 8));
        QCOMPARE(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].first, expected[i].first);
            QCOMPARE(got[i].second.size(), expected[i].second.size());
            for (std::size_t k = 0; k < got[i].second.size(); ++k) {
                QVERIFY(std::abs(got[i].second[k].x - expected[i].second[k].x) < 1e-12);
                QVERIFY(std::abs(got[i].second[k].y - expected[i].second[k].y) < 1e-12);
            }
        }
    }

    // The circle is the inscribed ellipse: its four arcs reach the square's edge midpoints.
    void circleTouchesItsSquare() {
        // The six elements are a move, four curves and a close. Index 2 of a curve is its end
        // point, after two control points, so the checks follow the outline from the right edge
        // (14, 20) through the bottom (10, 24) and the left (6, 20) to the top (10, 16).
        const Elements got = elementsOf(PlotRenderer::symbolPath(SymbolShape::circle, {10, 20}, 8));
        QCOMPARE(got.size(), std::size_t(6));
        QCOMPARE(got.front().first, K::moveTo);
        QCOMPARE(got.front().second[0], (Point{14, 20}));
        QCOMPARE(got[1].second[2], (Point{10, 24}));
        QCOMPARE(got[2].second[2], (Point{6, 20}));
        QCOMPARE(got[3].second[2], (Point{10, 16}));
        QCOMPARE(got.back().first, K::closeSubpath);
    }

    // On vector output, translucent filled marks repeated on one printer cell are drawn once in the
    // alpha of their layers: 3,000 marks at three places, a thousand each (nine layers of 0.5 and
    // more leave under half a level showing through, and are drawn opaque, the same pixels), and
    // 500 at places of their own.
    void translucentRepeatsDrawnOnce() {
        // Records calls while also presenting itself as vector output that is not for the screen
        // and has a printer grid, the situation in which repeated marks are merged.
        class Printer : public RecordingContext, public VectorOutput {
        public:
            Printer() { setDrawsForScreen(false); }
            double printerGrid() const override { return printerColumns(1); }
        };
        // The three places, x = 10, 30 and 50, take turns, so marks on the same place are not
        // neighbours in the list and merging has to work across the whole of it. The 500 others
        // stand half a unit apart from x = 10 to 259.5.
        std::vector<Point> at;
        for (int i = 0; i < 3000; ++i) at.push_back({10.0 + 20 * (i % 3), 30});
        for (int i = 0; i < 500; ++i) at.push_back({10.0 + 0.5 * i, 80});
        PlotSpec plot;
        plot.symbol = SymbolShape::circle;
        plot.symbolFilled = true;
        Printer ctx;
        PlotRenderer::drawSymbols(plot, at, {0.1, 0.2, 0.7, 0.5}, ctx, {0, 0});
        // The map is sorted by alpha, so begin() is the translucent group and rbegin() the opaque
        // one. Alpha starts at -1, so a mark added before any stroke colour was set would form a
        // third group and fail the size check.
        std::map<double, int> marksOfAlpha;
        double alpha = -1;
        for (const R::Call& call : ctx.calls()) {
            if (const auto* stroke = std::get_if<R::SetStrokeColor>(&call)) alpha = stroke->color.a;
            // One AddPath is counted as one mark, so 3,500 points are expected to come out as 503
            // paths.
            if (std::holds_alternative<R::AddPath>(call)) ++marksOfAlpha[alpha];
        }
        QCOMPARE(marksOfAlpha.size(), std::size_t(2));
        QCOMPARE(marksOfAlpha.begin()->first, 0.5);
        QCOMPARE(marksOfAlpha.begin()->second, 500);
        // Nine is the smallest count that qualifies: 255 × 0.5^9 is about 0.498, under half a
        // level, while eight layers would still leave about 0.996. A thousand layers are well past
        // that, hence alpha 1.
        QCOMPARE(layersToOpaque(0.5), std::uint32_t(9));
        QVERIFY(std::pow(0.5, 9) * 255 < 0.5);
        QCOMPARE(marksOfAlpha.rbegin()->first, 1.0);
        QCOMPARE(marksOfAlpha.rbegin()->second, 3);
    }

    // The outline width follows the symbol size and not the plot's line width, which is 1 in every
    // row: size 10 gives 1.2, while sizes 4 and 2 both give 0.6, the lower limit. For stroke-only
    // shapes the fillsWhite column is not read.
    void markers_data() {
        QTest::addColumn<SymbolShape>("shape");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<bool>("fillsWhite");
        QTest::addColumn<bool>("strokeOnly");
        QTest::newRow("filled circle") << SymbolShape::circle << true << 10.0 << 1.2 << false << false;
        QTest::newRow("hollow circle is white inside") << SymbolShape::circle << false << 10.0 << 1.2 << true << false;
        QTest::newRow("hollow square") << SymbolShape::square << false << 4.0 << 0.6 << true << false;
        QTest::newRow("thin outline stays 0.6") << SymbolShape::diamond << true << 2.0 << 0.6 << false << false;
        QTest::newRow("cross is never filled") << SymbolShape::cross << true << 10.0 << 1.2 << false << true;
        QTest::newRow("plus is never filled") << SymbolShape::plus << false << 10.0 << 1.2 << false << true;
    }
    void markers() {
        QFETCH(SymbolShape, shape);
        QFETCH(bool, filled);
        QFETCH(double, size);
        QFETCH(double, lineWidth);
        QFETCH(bool, fillsWhite);
        QFETCH(bool, strokeOnly);
        PlotSpec p = spec(PlotKind::scatter, 1, size);
        p.symbol = shape;
        p.symbolFilled = filled;
        // Half transparent, so the comparison also shows that alpha reaches the stroke and the
        // fill unchanged.
        const Color c{0.9, 0.1, 0.1, 0.5};
        RecordingContext ctx;
        PlotRenderer::drawSymbol(p, {30, 40}, c, ctx);

        // The whole call sequence is fixed, not just its content. The dash is reset to solid
        // inside the saved state, so a dashed plot line does not break up the marker outlines, and
        // the restore at the end hands the caller's state back. The path comes from symbolPath
        // itself, whose geometry shapes() checks separately.
        std::vector<R::Call> expected{R::SaveGState{}, R::SetLineDash{0, {}}, R::SetStrokeColor{c},
                                      R::SetLineWidth{lineWidth},
                                      R::AddPath{PlotRenderer::symbolPath(shape, {30, 40}, size)}};
        if (strokeOnly) {
            expected.push_back(R::StrokePath{});
        } else {
            // A hollow marker is filled with white and not left unfilled, because it has to cover
            // the plot line running through it; throughCairo() checks the result in pixels.
            expected.push_back(R::SetFillColor{fillsWhite ? Color::white() : c});
            expected.push_back(R::DrawPath{PathDrawingMode::fillStroke});
        }
        expected.push_back(R::RestoreGState{});
        QCOMPARE(ctx.calls().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            // The width is computed from the symbol size, so it is compared with a tolerance while
            // the other calls must be equal. The std::get throws if the recorded call at this
            // position is of another kind.
            if (auto w = std::get_if<R::SetLineWidth>(&expected[i])) {
                QVERIFY(std::abs(std::get<R::SetLineWidth>(ctx.calls()[i]).width - w->width) < 1e-12);
                continue;
            }
            QVERIFY2(ctx.calls()[i] == expected[i], qPrintable(QString("call %1").arg(i)));
        }
    }

    // Dots are dashes of almost no length: the dotted styles also set round caps, which draw them.
    void dashes_data() {
        QTest::addColumn<LineStyle>("style");
        QTest::addColumn<double>("width");
        QTest::addColumn<Lengths>("lengths");
        QTest::addColumn<bool>("roundCaps");
        // Solid still sets an empty pattern, which clears a dash left over from earlier drawing.
        QTest::newRow("solid") << LineStyle::solid << 2.0 << Lengths{} << false;
        // Lengths scale with the line width: 5 and 3 times, so width 2 gives 10 and 6.
        QTest::newRow("dash") << LineStyle::dash << 2.0 << Lengths{10, 6} << false;
        // Widths below 0.5 count as 0.5 here, so the pattern is 5 × 0.5 and 3 × 0.5 and does not
        // shrink with the line.
        QTest::newRow("dash thinner than half a point") << LineStyle::dash << 0.2 << Lengths{2.5, 1.5} << false;
        // The dot length stays 0.01 at any width tested; the gap is 2.5 times the width.
        QTest::newRow("dot") << LineStyle::dot << 1.0 << Lengths{0.01, 2.5} << true;
        // A dash of 5 widths, then a dot with a gap of 2.5 widths on either side: 10, 5, 0.01, 5
        // at width 2.
        QTest::newRow("dash-dot") << LineStyle::dashDot << 2.0 << Lengths{10, 5, 0.01, 5} << true;
    }
    void dashes() {
        QFETCH(LineStyle, style);
        QFETCH(double, width);
        QFETCH(Lengths, lengths);
        QFETCH(bool, roundCaps);
        RecordingContext ctx;
        PlotRenderer::applyDash(style, width, ctx);
        // The exact count matters: solid and dashed styles must leave the line cap alone, and the
        // dotted ones add just one call, after the dash.
        QCOMPARE(ctx.calls().size(), std::size_t(roundCaps ? 2 : 1));
        QCOMPARE(std::get<R::SetLineDash>(ctx.calls()[0]), (R::SetLineDash{0, lengths}));
        if (roundCaps) QCOMPARE(std::get<R::SetLineCap>(ctx.calls()[1]), (R::SetLineCap{LineCap::round}));
    }

    // An error of 0 draws no bar and no caps, so the second point of the first row is missing from
    // its expected segments. There y = 5 ± 1 spans page 40 to 60 and 5 ± 2 spans 30 to 70.
    void errorBars_data() {
        QTest::addColumn<PlotKind>("kind");
        QTest::addColumn<bool>("logY");
        QTest::addColumn<Lengths>("y");
        QTest::addColumn<Lengths>("error");
        QTest::addColumn<double>("shift");
        QTest::addColumn<Segments>("expected");
        QTest::addColumn<bool>("black");
        QTest::addColumn<double>("width");
        // X 0...10 and Y 0...10 over 100 points; points at x = 1, 2, 3, line width 2, size 10.
        // Other kinds: width max(0.5, 1.4) = 1.4, caps max(2, 5) = 5; columns: width
        // max(0.8, 1.4), caps max(4, 8) = 8.
        QTest::newRow("line: plot colour, thin caps")
            << PlotKind::line << false << Lengths{5, 5, 5} << Lengths{1, 0, 2} << 0.0
            << Segments{yBar(10, 40, 60, 5)[0], yBar(10, 40, 60, 5)[1], yBar(10, 40, 60, 5)[2],
                        yBar(30, 30, 70, 5)[0], yBar(30, 30, 70, 5)[1], yBar(30, 30, 70, 5)[2]}
            << false << 1.4;
        // The first error is negative and the third point has no entry, which leaves the bar of x
        // = 2 at page x 20.
        QTest::newRow("negative errors and indices past the list draw nothing")
            << PlotKind::scatter << false << Lengths{5, 5, 5} << Lengths{-1, 1} << 0.0 << yBar(20, 40, 60, 5) << false
            << 1.4;
        // The shift is in page units and moves stem and caps together: 10 − 3 = 7. The caps are
        // 0.8 times the symbol size of 10.
        QTest::newRow("column: black, long caps, shifted onto the bar")
            << PlotKind::column << false << Lengths{5, 5, 5} << Lengths{1, 0, 0} << -3.0 << yBar(7, 40, 60, 8) << true
            << 1.4;
        // The shift applies here too, 10 + 4 = 14, but the colour is the plot's own and the caps
        // are half the symbol size, as for lines.
        QTest::newRow("stacked columns use the thin style")
            << PlotKind::stackedColumn << false << Lengths{5, 5, 5} << Lengths{1, 0, 0} << 4.0 << yBar(14, 40, 60, 5)
            << false << 1.4;
        // Logarithmic Y 0.1...100 (three decades over 100 points): 3 → 100 − 100·log10(30)/3.
        QTest::newRow("logarithmic: a lower end below zero runs to the plot's bottom")
            << PlotKind::line << true << Lengths{1, 1, 1} << Lengths{2, 0, 0} << 0.0
            << yBar(10, 100 - 100 * std::log10(30.0) / 3, 100, 5) << false << 1.4;
    }
    void errorBars() {
        QFETCH(PlotKind, kind);
        QFETCH(bool, logY);
        QFETCH(Lengths, y);
        QFETCH(Lengths, error);
        QFETCH(double, shift);
        QFETCH(Segments, expected);
        QFETCH(bool, black);
        QFETCH(double, width);
        PlotRenderer::Prepared p;
        // Line width 2 gives the expected stroke of 0.7 × 2 = 1.4, and symbol size 10 the cap
        // lengths in the table.
        p.spec = spec(kind, 2, 10);
        p.series.x = {1, 2, 3};
        p.series.y = y;
        p.series.error = error;
        const auto mx = linear(0, 10, 0, 100);
        // The Y page range runs from 100 to 0, so larger values lie higher on the page.
        const auto my = logY ? logarithmic(0.1, 100, 100, 0) : linear(0, 10, 100, 0);
        // Its bottom edge, 100, is where a bar ends when its lower value has no place on the
        // logarithmic axis: 1 − 2 = −1 in the last row.
        const Rect plot{0, 0, 100, 100};
        RecordingContext ctx;
        PlotRenderer::drawErrorBars(p, PlotRenderer::PagePoints::of(p.series, mx, my), plot, mx, my, shift, ctx);
        QVERIFY2(near(segmentsOf(ctx), expected), qPrintable(describe(segmentsOf(ctx))));
        // One colour, one width and one stroke for the whole plot: all bars and caps are gathered
        // into a single path, bracketed by the save and restore checked below.
        const auto strokes = ctx.callsOf<R::SetStrokeColor>();
        QCOMPARE(strokes.size(), std::size_t(1));
        QCOMPARE(strokes[0].color, black ? Color::black() : Color::fromRGBA(p.spec.color));
        QCOMPARE(ctx.callsOf<R::SetLineWidth>().size(), std::size_t(1));
        QVERIFY(std::abs(ctx.callsOf<R::SetLineWidth>()[0].width - width) < 1e-12);
        QCOMPARE(ctx.callsOf<R::StrokePath>().size(), std::size_t(1));
        QCOMPARE(ctx.calls().front(), R::Call{R::SaveGState{}});
        QCOMPARE(ctx.calls().back(), R::Call{R::RestoreGState{}});
    }

    // An X bar with an end that cannot be mapped is dropped, unlike a Y bar, whose lower end falls
    // back to the plot's bottom. Of the three points, 5 ± 0.5 and 8 ± 3 remain, the latter from 5
    // to 11.
    void horizontalErrorBars() {
        PlotRenderer::Prepared p;
        p.spec = spec(PlotKind::column, 1, 5);
        p.series.x = {2, 5, 8};
        p.series.y = {5, 5, 5};
        // Logarithmic X 1...100: the first bar's left end, 2 − 2.5, cannot be shown, so that bar
        // is left out whole.
        p.series.xError = std::vector<double>{2.5, 0.5, 3};
        const auto mx = logarithmic(1, 100, 0, 100), my = linear(0, 10, 100, 0);
        RecordingContext ctx;
        // The shift of 7 must leave no trace: if it were applied to X bars, every expected x would
        // be off by 7.
        PlotRenderer::drawErrorBars(p, PlotRenderer::PagePoints::of(p.series, mx, my), {0, 0, 100, 100}, mx, my, 7,
                                    ctx);
        // The axis covers two decades over 100 points, so a value lies at 50 log10(v).
        auto lx = [](double v) { return 50 * std::log10(v); };
        // Caps of a column plot: max(4, 0.8 × 5) = 4; X bars are never shifted.
        const Segments expected{{{lx(4.5), 50}, {lx(5.5), 50}}, {{lx(4.5), 46}, {lx(4.5), 54}},
                                {{lx(5.5), 46}, {lx(5.5), 54}}, {{lx(5), 50}, {lx(11), 50}},
                                {{lx(5), 46}, {lx(5), 54}},     {{lx(11), 46}, {lx(11), 54}}};
        QVERIFY2(near(segmentsOf(ctx), expected), qPrintable(describe(segmentsOf(ctx))));
    }

    // With neither error list set, not even a save and restore may be recorded.
    void noErrorsDrawNothing() {
        PlotRenderer::Prepared p;
        p.spec = spec(PlotKind::line);
        p.series.x = {1};
        p.series.y = {1};
        const auto m = linear(0, 10, 0, 100);
        RecordingContext ctx;
        PlotRenderer::drawErrorBars(p, PlotRenderer::PagePoints::of(p.series, m, m), {0, 0, 100, 100}, m, m, 0, ctx);
        QVERIFY(ctx.calls().empty());
    }

    // Through cairo: a hollow marker hides the line beneath it behind white, a filled one shows
    // its colour, a cross is only its strokes; error bars stand on the points.
    void throughCairo() {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 120);
        cairo_t* cr = cairo_create(surface);
        const Color blue = Color::fromRGBA(RGBAColor{0.1, 0.3, 0.8, 1});
        {
            // The context lives only inside this block, so it is gone before the pixels are read
            // and before cr is destroyed.
            CairoContext ctx(cr);
            ctx.setFillColor(Color::white());
            ctx.fill({0, 0, 240, 120});
            ctx.setStrokeColor(Color::black());
            ctx.setLineWidth(2);
            // At width 2 the line covers y 59 to 61, that is pixel rows 59 and 60 in full, which
            // is why a pixel in row 60 can be compared with pure black.
            ctx.move({0, 60});
            ctx.addLine({240, 60});
            ctx.strokePath();
            const SymbolShape shapes[] = {SymbolShape::circle,     SymbolShape::circle,  SymbolShape::square,
                                          SymbolShape::triangleUp, SymbolShape::diamond, SymbolShape::cross};
            // Centres lie at x = 20, 60, 100, 140, 180 and 220 on the line. The second circle and
            // the diamond are filled, the first circle, the square and the triangle hollow; the
            // pixel checks below rely on these positions.
            for (int i = 0; i < 6; ++i) {
                PlotSpec p = spec(PlotKind::lineSymbol, 1, 20);
                p.symbol = shapes[i];
                p.symbolFilled = i == 1 || i == 4;
                PlotRenderer::drawSymbol(p, {20.0 + 40 * i, 60}, blue, ctx);
            }
            PlotRenderer::Prepared bars;
            bars.spec = spec(PlotKind::scatter, 2, 10);
            bars.spec.color = RGBAColor{0.8, 0.1, 0.1, 1};
            bars.series.x = {1, 5, 9};
            bars.series.y = {2, 5, 8};
            bars.series.error = std::vector<double>{1, 2, 1};
            bars.series.xError = std::vector<double>{0.5, 0.5, 0.5};
            const auto mx = linear(0, 10, 0, 240), my = linear(0, 10, 120, 0);
            // The middle point lies at page (120, 60). Its stem covers x 119.3 to 120.7, so pixel
            // column 120 is only about 70% red over white, and the check on it uses loose limits
            // for red and green instead of an exact colour.
            PlotRenderer::drawErrorBars(bars, PlotRenderer::PagePoints::of(bars.series, mx, my), {0, 0, 240, 120}, mx,
                                        my, 0, ctx);
        }
        // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
        // directly.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        // Rows are stepped by the stride, in bytes, which may be larger than four times the width.
        // ARGB32 pixels are native-endian 32-bit values with alpha in the top byte, so reading
        // them whole gives 0xAARRGGBB on either byte order.
        auto argb = [&](int x, int y) { return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4); };
        auto channel = [&](int x, int y, int shift) { return int((argb(x, y) >> shift) & 0xFF); };
        // One level of tolerance per channel covers rounding of halves: 0.1 × 255 = 25.5 and 0.3 ×
        // 255 = 76.5. Alpha must be exactly 255, since everything is drawn over opaque white.
        auto near = [&](int x, int y, int r, int g, int b) {
            return std::abs(channel(x, y, 16) - r) <= 1 && std::abs(channel(x, y, 8) - g) <= 1 &&
                   std::abs(channel(x, y, 0) - b) <= 1 && channel(x, y, 24) == 255;
        };
        QCOMPARE(argb(20, 60), 0xFFFFFFFFu);   // hollow circle over the line
        QCOMPARE(argb(100, 60), 0xFFFFFFFFu);  // hollow square
        QVERIFY(near(60, 60, 26, 77, 204));    // filled circle: 0.1, 0.3, 0.8
        QVERIFY(near(180, 62, 26, 77, 204));   // filled diamond
        // Eight units above the centre of the cross, clear of the black line and between the two
        // diagonals, so only the background can show here.
        QCOMPARE(argb(220, 52), 0xFFFFFFFFu);  // a cross is not filled between its strokes
        QCOMPARE(argb(226, 60), 0xFF000000u);  // and the line beside its centre shows
        // The middle error bar, y 5 ± 2 from page 36 to 84, 1.4 points wide: reddish.
        QVERIFY(channel(120, 40, 16) > 0xC0 && channel(120, 40, 8) < 0x80);
        // When the variable names a directory, the picture is also written there for viewing; this
        // has to happen while the surface still exists.
        if (qEnvironmentVariableIsSet("LUMETRAX_RENDER_OUT"))
            cairo_surface_write_to_png(surface, (qgetenv("LUMETRAX_RENDER_OUT") + "/markers.png").constData());
        // The pixel lambdas read memory owned by the surface, so it is released after the last
        // check.
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// The class is defined in a source file, so the output of moc is included at the very end, after
// the full definition, and outside the namespace because the generated code names the class with
// its scope.
LUMETRAX_TEST_GUILESS_MAIN(MarkersTest)

}  // namespace markers_test

#include "MarkersTest.moc"

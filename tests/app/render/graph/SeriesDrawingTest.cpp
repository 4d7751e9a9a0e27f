// The series phase: curve entries (also for plots with no mapped point), error bars and masked
// rings under the marks, lines with gaps, value labels (decimals, text through the locale-proof
// formatter, stacking), column opacity, area baselines and fills to a lower curve, sticks,
// energy levels, bubble order and size; dense polylines thinned per output column without
// changing what they cover, the hit map keeping every point, and the screen's reduced page
// against the exact one; dense columns, stacked columns, error bars and bubbles on the screen
// against the exact picture, small ones drawn as exported, exports keeping every mark; area fills
// whose outline turns back at every row sampled on the output's grid; label stacking through the
// grid index against a plain pairwise scan.
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <sstream>

#include "app/render/dense/fill/FillParts.hpp"
#include "app/render/dense/stroke/Connectors.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "app/render/dense/stroke/StrokeCover.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageFixtures.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/ReducedPicture.hpp"
#include "app/render/graph/plots/ValueLabels.hpp"
#include "app/render/output/PDFContent.hpp"
#include "app/render/output/TextBoxTap.hpp"
#include "support/QtTestMain.hpp"

namespace series_drawing_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

using RC = RecordingContext;
using Values = std::vector<double>;

const FixedTextService fixedMetrics;
const Color plotColor{0.1, 0.3, 0.5, 1};
const Color maskRed{1.0, 0x3B / 255.0, 0x30 / 255.0, 1.0};

// A pass laid out by hand: plot rectangle 200 × 100 at the origin, X 0 … 10 and Y 0 … 10 on it.
struct Scene {
    PlotRenderer renderer{graphOf({}), Project{}};
    PlotRenderer::Pass pass;

    Scene() {
        renderer.textService = &fixedMetrics;
        pass.layout.plot = {0, 0, 200, 100};
        pass.layout.maps = {linear(0, 10, 0, 200), linear(0, 10, 100, 0), linear(0, 10, 100, 0)};
        pass.layout.tickFont = Font::named("Helvetica", 10);
        pass.axes.x.lo = 0;
        pass.axes.x.hi = 10;
    }
    PlotRenderer::Prepared& add(PlotKind kind, Values x, Values y) {
        PlotRenderer::Prepared p;
        p.spec.id = Uuid::random();
        p.spec.kind = kind;
        p.spec.color = {plotColor.r, plotColor.g, plotColor.b, plotColor.a};
        p.series.x = std::move(x);
        p.series.y = std::move(y);
        pass.prepared.push_back(p);
        return pass.prepared.back();
    }
    // As the screen draws, or (`forScreen` false) as exact output does, which cuts nothing at the
    // plot's window.
    RecordingContext draw(bool forScreen = true) {
        RecordingContext ctx;
        ctx.setDrawsForScreen(forScreen);
        renderer.drawSeries(pass, ctx);
        return ctx;
    }
};

Point page(double x, double y) {
    return {20 * x, 100 - 10 * y};
}

template <typename T>
std::size_t firstIndex(const RecordingContext& ctx, std::size_t from = 0) {
    const auto& calls = ctx.calls();
    for (std::size_t i = from; i < calls.size(); ++i)
        if (std::holds_alternative<T>(calls[i])) return i;
    return calls.size();
}

std::vector<Rect> pathBounds(const RecordingContext& ctx) {
    std::vector<Rect> out;
    for (const RC::AddPath& p : ctx.callsOf<RC::AddPath>()) out.push_back(bounds(p.path));
    return out;
}

// Per output column (width 1 / resolution), the lowest and highest y of the polyline's points.
std::map<double, std::pair<double, double>> columnExtents(const std::vector<Point>& points, double resolution) {
    std::map<double, std::pair<double, double>> out;
    for (const Point& p : points) {
        const double c = std::floor(p.x * resolution);
        auto [it, fresh] = out.try_emplace(c, p.y, p.y);
        if (!fresh) it->second = {std::min(it->second.first, p.y), std::max(it->second.second, p.y)};
    }
    return out;
}

// Whether a reduced line starts and ends where the original does and is a subsequence of it.
bool keepsEndsAndOrder(const std::vector<Point>& reduced, const std::vector<Point>& original) {
    if (reduced.empty() || reduced.front() != original.front() || reduced.back() != original.back()) return false;
    std::size_t k = 0;
    for (const Point& p : original)
        if (k < reduced.size() && p == reduced[k]) ++k;
    return k == reduced.size();
}

// A page of dense marks over n rows with X rising: `kind` column, stacked column (two plots on
// one stack, or alone: "single"), scatter with Y and X error bars, or bubbles sized by a column;
// shaped by `shape`: "noise" (a wave under noise), "negative" (values either side of zero), "log"
// (values over three decades on a logarithmic Y axis), "gaps" (missing values, a stretch of
// them), "masked" (masked rows), "sweeps" (X running over the same 200 values again and again),
// "translucent" (a colour of alpha 0.5), "even" (bubbles all of one size), "unsized" (an empty
// size column: every bubble the smallest), "hollow" (markers white inside their outline); shapes
// combine, as in "sweeps gaps".
struct DenseMarks {
    Graph graph = Graph::placeholder();
    Project project;

    DenseMarks(const QString& shapes, PlotKind kind, std::size_t n) {
        const QStringList parts = shapes.split(' ');
        // The values take their shape from the part after "sweeps", if any.
        const QString shape = parts.size() > 1 && parts[0] == "sweeps" ? parts[1] : parts[0];
        const bool sweeps = parts.contains("sweeps"), gapped = parts.contains("gaps");
        std::vector<std::optional<double>> xs(n), ys(n), more(n), errors(n), xErrors(n), sizes(n);
        std::mt19937 random(7);
        std::normal_distribution<double> noise(0, 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            xs[i] = sweeps ? static_cast<double>(i % 200) / 2 : 100 * t;
            double y = 3 + std::sin(12 * t) + 0.5 * noise(random);
            double y2 = 1 + 0.5 * std::abs(noise(random));
            if (shape == "negative") y = std::sin(12 * t) + 0.8 * noise(random), y2 = 0.6 * noise(random);
            if (shape == "log") y = std::pow(10.0, 1 + std::sin(6 * t) + 0.3 * noise(random));
            // The same 1,000 points retraced pass after pass, each with an error of its own.
            if (shape == "retraced") xs[i] = y = static_cast<double>(i % 1000);
            ys[i] = y;
            more[i] = y2;
            if (gapped && (i % 997 == 5 || (i > n / 3 && i < n / 3 + n / 40))) ys[i] = std::nullopt;
            errors[i] = (shape == "log" ? 0.2 * y : 0.1) + 0.1 * std::abs(noise(random));
            xErrors[i] = 0.05 + 0.05 * std::abs(noise(random));
            sizes[i] = 1 + std::abs(noise(random));
            if (parts.contains("even")) sizes[i] = 1;
            if (parts.contains("unsized")) sizes[i] = std::nullopt;
        }
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book1";
        auto add = [&](std::vector<std::optional<double>>& cells, ColumnRole role) {
            sheet.columns.push_back(Column(Uuid::random(), "C", "", "", "", role, Cells(cells)));
            return sheet.columns.back().id;
        };
        const Uuid x = add(xs, ColumnRole::x), y = add(ys, ColumnRole::y), y2 = add(more, ColumnRole::y);
        const Uuid e = add(errors, ColumnRole::yError), xe = add(xErrors, ColumnRole::xError);
        const Uuid size = add(sizes, ColumnRole::y);
        if (parts.contains("masked")) {
            std::vector<std::int64_t> rows;
            for (std::size_t i = 13; i < n; i += 1777) rows.push_back(static_cast<std::int64_t>(i));
            sheet.columns[1].masked = rows;
        }
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.xColumnID = x;
        plot.yColumnID = y;
        plot.kind = kind;
        plot.color = {0.2, 0.4, 0.8, parts.contains("translucent") ? 0.5 : 1};
        plot.symbolFilled = !parts.contains("hollow");
        if (kind == PlotKind::scatter || kind == PlotKind::line) plot.errorColumnID = e, plot.xErrorColumnID = xe;
        if (kind == PlotKind::bubble) plot.sizeColumnID = size;
        graph.id = Uuid::random();
        graph.plots = {plot};
        if (kind == PlotKind::stackedColumn && shape != "single") {
            PlotSpec second = plot;
            second.id = Uuid::random();
            second.yColumnID = y2;
            second.color = {0.9, 0.5, 0.1, plot.color.a};
            graph.plots.push_back(second);
        }
        graph.yAxis.logScale = shape == "log";
        project.worksheets = {sheet};
        project.graphs = {graph};
    }
};

// A recording of what vector output on the printer's grid is asked to draw.
class PrinterRecording : public RecordingContext, public VectorOutput {
public:
    PrinterRecording() { setDrawsForScreen(false); }
    double printerGrid() const override { return printerColumns(1); }
};

// Every point the series phase of a recorded page adds to a path: the calls under the clip `clip`
// until the state before it is restored.
std::vector<Point> seriesPoints(const RecordingContext& ctx, const Rect& clip) {
    std::vector<Point> points;
    testing::forEachSeriesCall(ctx, clip, [&](const RC::Call& call) {
        testing::appendPathPoints(call, points);
        if (const auto* f = std::get_if<RC::Fill>(&call))
            points.push_back({f->rect.minX(), f->rect.minY()}), points.push_back({f->rect.maxX(), f->rect.maxY()});
    });
    return points;
}

}  // namespace

class SeriesDrawingTest : public QObject {
    Q_OBJECT
private slots:
    void curvesInTheHitMap() {
        Scene s;
        s.pass.layout.maps[1] = logarithmic(1, 10, 100, 0);
        PlotRenderer::Prepared& nothing = s.add(PlotKind::scatter, {1, 2, 3}, {0, -1, -2});
        nothing.series.error = Values{1, 1, 1};
        s.add(PlotKind::line, {1, 2, 3}, {1, 0, 10});
        const RecordingContext ctx = s.draw();
        QCOMPARE(s.pass.hitMap.curves.size(), std::size_t(2));
        QCOMPARE(s.pass.hitMap.curves[0].plotID, s.pass.prepared[0].spec.id);
        QVERIFY(s.pass.hitMap.curves[0].points.empty());
        QCOMPARE(s.pass.hitMap.curves[1].points, (std::vector<Point>{{20, 100}, {60, 0}}));
        // The unmappable plot drew nothing at all, not even its error bars.
        QCOMPARE(ctx.callsOf<RC::SetStrokeColor>().size(), std::size_t(1));
    }

    void errorBarsUnderMarks() {
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::scatter, {1, 2}, {5, 6});
        p.series.error = Values{1, 1};
        const RecordingContext ctx = s.draw();
        const std::size_t bars = firstIndex<RC::StrokePath>(ctx);
        const std::size_t marker = firstIndex<RC::AddPath>(ctx);
        QVERIFY(bars < marker);
        QCOMPARE(ctx.callsOf<RC::AddPath>().size(), std::size_t(2));
    }

    void maskedRings_data() {
        QTest::addColumn<double>("symbolSize");
        QTest::addColumn<double>("radius");
        QTest::addColumn<int>("kind");
        QTest::newRow("line, symbol 4") << 4.0 << 2.5 << int(PlotKind::line);
        QTest::newRow("scatter, symbol 10") << 10.0 << 6.0 << int(PlotKind::scatter);
        QTest::newRow("violin: no rings") << 10.0 << 0.0 << int(PlotKind::violin);
    }
    void maskedRings() {
        QFETCH(double, symbolSize);
        QFETCH(double, radius);
        QFETCH(int, kind);
        SheetBuilder sheet;
        const Uuid x = sheet.add({1, 2, 3, 4});
        Column yc = numberColumn({1, 2, 3, 4});
        yc.masked = std::vector<std::int64_t>{1, 3};
        const Uuid y = sheet.addColumn(yc);
        Project project;
        project.worksheets.push_back(sheet.sheet);
        Scene s;
        s.renderer = PlotRenderer(graphOf({}), project);
        s.renderer.textService = &fixedMetrics;
        PlotRenderer::Prepared& p = s.add(static_cast<PlotKind>(kind), {}, {});
        p.spec = plotOf(static_cast<PlotKind>(kind), sheet.sheet, x, y);
        p.spec.symbolSize = symbolSize;
        p.spec.offsetY = 1;  // the rings move with the plot's points
        p.series = project.series(p.spec);
        for (double& v : p.series.y) v += 1;
        const RecordingContext ctx = s.draw();
        const auto strokes = ctx.callsOf<RC::SetStrokeColor>();
        if (radius == 0) {
            for (const auto& c : strokes) QVERIFY(c.color != maskRed);
            return;
        }
        QCOMPARE(strokes[0].color, maskRed);
        QCOMPARE(ctx.callsOf<RC::SetLineWidth>()[0].width, 1.0);
        // Rows 1 and 3 masked: (2, 2 + 1) and (4, 4 + 1), two circles in one path stroked once.
        const RC::AddPath rings = ctx.callsOf<RC::AddPath>()[0];
        const Rect box = bounds(rings.path);
        QVERIFY2(near(box, (Rect{40 - radius, 50 - radius, 40 + 2 * radius, 20 + 2 * radius})), qPrintable(text(box)));
        QVERIFY(firstIndex<RC::StrokePath>(ctx) > firstIndex<RC::AddPath>(ctx));
    }

    void linesWithGaps() {
        Scene s;
        s.pass.layout.maps[1] = logarithmic(1, 100, 100, 0);
        PlotRenderer::Prepared& p = s.add(PlotKind::lineSymbol, {1, 2, 3, 4, 5}, {1, 10, -1, 10, 100});
        p.spec.lineWidth = 2;
        const RecordingContext ctx = s.draw();
        const auto runs = ctx.callsOf<RC::AddLines>();
        QCOMPARE(runs.size(), std::size_t(2));
        QCOMPARE(runs[0].points, (std::vector<Point>{{20, 100}, {40, 50}}));
        QCOMPARE(runs[1].points, (std::vector<Point>{{80, 50}, {100, 0}}));
        QCOMPARE(ctx.callsOf<RC::SetLineJoin>()[0].join, LineJoin::round);
        QCOMPARE(ctx.callsOf<RC::SetLineCap>()[0].cap, LineCap::round);
        QCOMPARE(ctx.callsOf<RC::StrokePath>().size(), std::size_t(1));  // markers are filled and stroked at once
        // A marker at every mapped point, also the one standing alone.
        QCOMPARE(ctx.callsOf<RC::AddPath>().size(), std::size_t(4));
    }

    // On axes without a break the curve is cut from the page points rather than mapped again:
    // the runs must be exactly those of lineRuns, on linear and logarithmic axes, with missing,
    // infinite and unmappable values, lone points and a series ending in a gap.
    void curveRunsMatchLineRuns_data() {
        QTest::addColumn<bool>("logY");
        QTest::newRow("linear") << false;
        QTest::newRow("logarithmic") << true;
    }

    void curveRunsMatchLineRuns() {
        QFETCH(bool, logY);
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        Values x, y;
        for (int i = 0; i < 60; ++i) {
            x.push_back(i * 0.15);
            y.push_back(1 + std::fmod(i * 3.7, 8.0));
        }
        x[3] = nan;   // missing x
        y[10] = nan;  // missing y
        y[11] = inf;  // not finite
        y[20] = -2;   // not on a logarithmic axis
        y[22] = 0;    // neither
        x[40] = nan;  // a lone point at 41 follows
        x[42] = nan;
        y[59] = nan;  // ends in a gap
        Scene s;
        if (logY) s.pass.layout.maps[1] = logarithmic(0.5, 20, 100, 0);
        s.add(PlotKind::line, x, y);
        // Exact output: the screen would cut the curve where it leaves the plot (y = −2).
        const RecordingContext ctx = s.draw(false);
        std::vector<std::vector<Point>> expected;
        for (auto& run : PlotRenderer::lineRuns(x, y, s.pass.layout.maps[0], s.pass.layout.maps[1]))
            if (run.size() > 1) expected.push_back(run);
        const auto drawn = ctx.callsOf<RC::AddLines>();
        QCOMPARE(drawn.size(), expected.size());
        for (std::size_t k = 0; k < drawn.size(); ++k) QCOMPARE(drawn[k].points, expected[k]);
    }

    void labelDecimals_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<int>("decimals");
        QTest::newRow("1000") << 1000.0 << 0;
        QTest::newRow("999") << 999.0 << 1;
        QTest::newRow("5") << 5.0 << 3;
        QTest::newRow("1") << 1.0 << 3;
        QTest::newRow("0.05: at most 4") << 0.05 << 4;
        QTest::newRow("zero span") << 0.0 << 2;
        QTest::newRow("1e6: at least 0") << 1e6 << 0;
    }
    void labelDecimals() {
        QFETCH(double, span);
        QFETCH(int, decimals);
        QCOMPARE(ValueLabels::decimals(span), decimals);
    }

    void labelTexts_data() {
        QTest::addColumn<double>("xHi");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("span 5: three decimals") << 5.0 << "C"
                                                << "2.500";
        QTest::newRow("span 1000: none") << 1000.0 << "C"
                                         << "2";
        QTest::newRow("German locale: still a point") << 5.0 << "de_DE.UTF-8"
                                                      << "2.500";
    }
    void labelTexts() {
        QFETCH(double, xHi);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        const std::string previous = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, locale.toUtf8().constData())) QSKIP("locale not installed");
        Scene s;
        s.pass.axes.x.hi = xHi;
        PlotRenderer::Prepared& p = s.add(PlotKind::scatter, {2.5}, {5});
        p.spec.pointLabels = true;
        const RecordingContext ctx = s.draw();
        std::setlocale(LC_ALL, previous.c_str());
        const auto texts = ctx.callsOf<RC::DrawText>();
        QCOMPARE(texts.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(texts[0].text.string()), expected);
        QCOMPARE(texts[0].text.runs[0].font->size, 8.0);  // 0.8 of the tick font
        QCOMPARE(*texts[0].text.runs[0].color, plotColor);
    }

    // Ten labels at one point stack one label height apart; the 8th and later stay at the 7th place.
    void labelStacking_data() {
        QTest::addColumn<bool>("below");
        QTest::newRow("above") << false;
        QTest::newRow("below") << true;
    }
    void labelStacking() {
        QFETCH(bool, below);
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::scatter, Values(10, 5), Values(10, 5));
        p.spec.pointLabels = true;
        p.spec.labelsBelow = below;
        p.spec.symbolSize = 5;
        const RecordingContext ctx = s.draw();
        const double sign = below ? 1 : -1, h = 8;  // fixed metrics at 8 points
        const double py = 50, first = py + sign * ((0.9 * 5 + 1.5) * 2 + 1);
        const auto moves = ctx.callsOf<RC::TranslateBy>();
        const auto texts = ctx.callsOf<RC::DrawText>();
        QCOMPARE(moves.size(), std::size_t(10));
        for (std::size_t k = 0; k < 10; ++k) {
            QCOMPARE(moves[k].dx, 100.0);
            QVERIFY2(near(moves[k].dy, first + sign * h * static_cast<double>(std::min<std::size_t>(k, 6))),
                     qPrintable(QString("label %1 at %2").arg(k).arg(moves[k].dy)));
            // "5.00" (X span 10) is 16 wide: the text hangs from (below) or stands on (above) its y.
            QCOMPARE(texts[k].text.string(), std::string("5.00"));
            QCOMPARE(texts[k].at, (Point{-8, below ? 0 : -h}));
        }
        // No marker on the data point itself: 0.9 × symbol size + 1.5 off it.
        for (const Rect& marker : pathBounds(ctx)) QVERIFY(near(marker.midY(), py + sign * 6, 1e-9));
    }

    void labelsFollowXOrder() {
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::scatter, {3, 1, 2}, {5, 5, 5});
        p.spec.pointLabels = true;
        const RecordingContext ctx = s.draw();
        const auto texts = ctx.callsOf<RC::DrawText>();
        QCOMPARE(texts[0].text.string(), std::string("1.00"));
        QCOMPARE(texts[1].text.string(), std::string("2.00"));
        QCOMPARE(texts[2].text.string(), std::string("3.00"));
    }

    void placementMatchesPairwiseScan() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, 300), y(0, 200), w(10, 40);
        std::vector<ValueLabels::Label> labels;
        for (int i = 0; i < 600; ++i)
            labels.push_back({{std::round(x(random)), std::round(y(random))}, {w(random), 8}});
        std::sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) { return a.at.x < b.at.x; });
        for (double sign : {-1.0, 1.0}) {
            const std::vector<double> ys = ValueLabels::place(labels, sign, 13);
            std::vector<Rect> placed;
            for (std::size_t i = 0; i < labels.size(); ++i) {
                const ValueLabels::Label& l = labels[i];
                double yy = l.at.y + sign * 13;
                auto rect = [&] {
                    return Rect{l.at.x - l.size.width / 2 - 1, sign > 0 ? yy : yy - 8, l.size.width + 2, 8};
                };
                auto hit = [&] {
                    for (const Rect& r : placed) {
                        const Rect c = rect();
                        if (std::min(r.maxX(), c.maxX()) - std::max(r.minX(), c.minX()) > 1e-9 &&
                            std::min(r.maxY(), c.maxY()) - std::max(r.minY(), c.minY()) > 1e-9)
                            return true;
                    }
                    return false;
                };
                for (int m = 0; m < 6 && hit(); ++m) yy += sign * 8;
                placed.push_back(rect());
                QCOMPARE(ys[i], yy);
            }
        }
    }

    // More labels than the plot holds (138 of "d.dd", 18 × 8, in 200 × 100): every point keeps
    // its shifted marker, and of the labels only those that find a free place among their seven
    // are drawn, none overlapping another, the same on every drawing.
    void crowdedLabelsAreReadable_data() {
        QTest::addColumn<bool>("below");
        QTest::newRow("above") << false;
        QTest::newRow("below") << true;
    }
    void crowdedLabelsAreReadable() {
        QFETCH(bool, below);
        QCOMPARE(ValueLabels::stackingLimit({0, 0, 200, 100}, {16, 8}), std::size_t(138));
        QCOMPARE(ValueLabels::stackingLimit({0, 0, 200, 100}, {0, 0}), ValueLabels::maxStacked);
        QCOMPARE(ValueLabels::stackingLimit({0, 0, 1e300, 1e300}, {16, 8}), ValueLabels::maxStacked);

        // A noisy curve over the whole axis, then thousands of points at one place.
        Values x, y;
        for (int i = 0; i < 8000; ++i) {
            x.push_back(10.0 * i / 8000);
            y.push_back(5 + 3 * std::sin(i * 0.7));
        }
        x.insert(x.end(), 2000, 5.0);
        y.insert(y.end(), 2000, 5.0);
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::scatter, x, y);
        p.spec.pointLabels = true;
        p.spec.labelsBelow = below;
        p.spec.symbolSize = 5;
        const RecordingContext ctx = s.draw();
        QVERIFY(ctx.calls() == s.draw().calls());

        const double sign = below ? 1 : -1;
        const std::vector<Rect> markers = pathBounds(ctx);
        QCOMPARE(markers.size(), x.size());
        const auto moves = ctx.callsOf<RC::TranslateBy>();
        const auto texts = ctx.callsOf<RC::DrawText>();
        QCOMPARE(moves.size(), texts.size());
        QVERIFY(texts.size() > 20);
        std::vector<Rect> boxes;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const double w = 4.0 * static_cast<double>(texts[k].text.string().size()), h = 8;
            QCOMPARE(texts[k].at, (Point{-w / 2, below ? 0 : -h}));
            boxes.push_back({moves[k].dx - w / 2 - 1, below ? moves[k].dy : moves[k].dy - h, w + 2, h});
            // Each stands at one of the seven places above or below some point at its x.
            bool placed = false;
            for (std::size_t i = 0; i < x.size() && !placed; ++i) {
                if (std::abs(20 * x[i] - moves[k].dx) > 1e-9) continue;
                const double steps = (moves[k].dy - (100 - 10 * y[i]) - sign * 13) / (sign * h);
                placed = steps > -1e-9 && steps < 6 + 1e-9 && std::abs(steps - std::round(steps)) < 1e-9;
            }
            QVERIFY2(placed, qPrintable(QString::fromStdString(texts[k].text.string())));
        }
        QVERIFY(boxes.size() <= 138);
        for (std::size_t a = 0; a < boxes.size(); ++a)
            for (std::size_t b = a + 1; b < boxes.size(); ++b) {
                const Rect &r = boxes[a], &q = boxes[b];
                const bool overlap = std::min(r.maxX(), q.maxX()) - std::max(r.minX(), q.minX()) > 1e-9 &&
                                     std::min(r.maxY(), q.maxY()) - std::max(r.minY(), q.minY()) > 1e-9;
                QVERIFY2(!overlap, qPrintable(QString("labels %1 and %2").arg(a).arg(b)));
            }
    }

    // A crowd placed label by label takes, for every label, exactly what a scan of its seven
    // positions against all labels placed so far gives: the first free position, or none. The
    // labels are of mixed widths (some wider than the quick look-ups know), some lower than the
    // first, and thousands stand at a few places, so that most are turned down quickly.
    void crowdPlacementMatchesPairwiseScan_data() {
        QTest::addColumn<double>("sign");
        QTest::addColumn<double>("offset");
        QTest::newRow("above") << -1.0 << 13.0;
        QTest::newRow("below, no offset") << 1.0 << 0.0;
    }
    void crowdPlacementMatchesPairwiseScan() {
        QFETCH(double, sign);
        QFETCH(double, offset);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(0, 300), y(0, 200), w(0, 40);
        std::vector<ValueLabels::Label> labels;
        for (int i = 0; i < 6000; ++i) {
            const double width = i % 97 == 0 ? 150 : std::round(w(random) * 4) / 4;
            const double height = i % 13 == 0 ? 6 : 8;
            const Point at = i % 3 == 0 ? Point{std::round(x(random) / 50) * 50, 100} : Point{x(random), y(random)};
            labels.push_back({at, {width, height}});
        }
        const Rect area{0, 0, 300, 200};
        ValueLabels::Crowd crowd(area, {16, 8}, sign, offset);
        std::vector<Rect> placed;
        auto free = [&](const Rect& c) {
            for (const Rect& r : placed)
                if (std::min(r.maxX(), c.maxX()) - std::max(r.minX(), c.minX()) > 1e-9 &&
                    std::min(r.maxY(), c.maxY()) - std::max(r.minY(), c.minY()) > 1e-9)
                    return false;
            return true;
        };
        int turnedDown = 0;
        for (const ValueLabels::Label& l : labels) {
            std::optional<double> expected;
            double at = l.at.y + sign * offset;
            for (int move = 0; move <= 6 && !expected; ++move, at += sign * l.size.height)
                if (free(ValueLabels::box(l, at, sign))) expected = at;
            const std::optional<double> got = crowd.place(l);
            QCOMPARE(got.has_value(), expected.has_value());
            if (!got) {
                ++turnedDown;
                continue;
            }
            QCOMPARE(*got, *expected);
            placed.push_back(ValueLabels::box(l, *got, sign));
        }
        QVERIFY(turnedDown > 4000);
        QVERIFY(placed.size() > 100);
    }

    // Marker sizes, line widths and font sizes beyond twice the page's diagonal are drawn at that
    // bound; the graph keeps the stored values, and ordinary sizes are drawn as they are.
    void oversizedStylesDrawnAtThePageBounds_data() {
        QTest::addColumn<double>("symbolSize");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<double>("fontSize");
        QTest::newRow("ordinary") << 5.0 << 1.0 << 12.0;
        QTest::newRow("symbol 1e9") << 1e9 << 1.0 << 12.0;
        QTest::newRow("line 1e9") << 5.0 << 1e9 << 12.0;
        QTest::newRow("font 1e9") << 5.0 << 1.0 << 1e9;
        QTest::newRow("all at the largest double") << 1.7976931348623157e308 << 1.7976931348623157e308
                                                   << 1.7976931348623157e308;
    }
    void oversizedStylesDrawnAtThePageBounds() {
        QFETCH(double, symbolSize);
        QFETCH(double, lineWidth);
        QFETCH(double, fontSize);
        SheetBuilder sheet;
        const Uuid x = sheet.add({1, 2, 3}), y = sheet.add({2, 1, 3});
        PlotSpec plot = plotOf(PlotKind::lineSymbol, sheet.sheet, x, y);
        plot.symbolSize = symbolSize;
        plot.lineWidth = lineWidth;
        PlotRenderer r = rendererOf(sheet.sheet, {plot});
        r.textService = &fixedMetrics;
        r.graph.fontSize = fontSize;
        r.graph.title = "Title";
        r.graph.showTitle = true;
        const Size page{300, 400};
        const double bound = 2 * 500;
        RecordingContext ctx;
        r.render(ctx, page);

        auto expected = [&](double v) { return std::min(v, bound); };
        std::vector<double> widths;
        for (const RC::SetLineWidth& w : ctx.callsOf<RC::SetLineWidth>()) widths.push_back(w.width);
        QVERIFY(std::find(widths.begin(), widths.end(), expected(lineWidth)) != widths.end());
        for (double w : widths) QVERIFY2(w <= bound, qPrintable(QString::number(w)));
        // Markers: the circles of the three points (and the legend's).
        std::size_t markers = 0;
        for (const Rect& b : pathBounds(ctx)) {
            QVERIFY(b.width <= bound);
            if (std::abs(b.width - expected(symbolSize)) < 1e-6 * expected(symbolSize)) ++markers;
        }
        QVERIFY(markers >= 3);
        const auto texts = ctx.callsOf<RC::DrawText>();
        for (const RC::DrawText& t : texts)
            for (const TextRun& run : t.text.runs) QVERIFY(run.font->size <= 1.15 * expected(fontSize) + 1e-9);
        const auto title =
            std::find_if(texts.begin(), texts.end(), [](const RC::DrawText& t) { return t.text.string() == "Title"; });
        QVERIFY(title != texts.end());
        QCOMPARE(title->text.runs[0].font->size, 1.15 * expected(fontSize));
        QCOMPARE(r.graph.plots[0].symbolSize, symbolSize);
        QCOMPARE(r.graph.plots[0].lineWidth, lineWidth);
        QCOMPARE(r.graph.fontSize, fontSize);
    }

    void columnOpacity() {
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::column, {2, 4}, {5, 6});
        p.spec.color.a = 0.5;
        BarGroup group;
        group.offset = 3;
        group.rects = {{30, 50, 20, 50}, {70, 40, 20, 60}};
        s.pass.layout.bars[p.spec.id] = group;
        const RecordingContext ctx = s.draw();
        const auto fills = ctx.callsOf<RC::Fill>();
        QCOMPARE(fills.size(), std::size_t(2));
        QCOMPARE(fills[1].rect, group.rects[1]);
        for (const auto& c : ctx.callsOf<RC::SetFillColor>()) QCOMPARE(c.color, plotColor.withAlpha(0.425));
        QCOMPARE(ctx.callsOf<RC::SetStrokeColor>()[0].color, Color::black());
        QCOMPARE(ctx.callsOf<RC::Stroke>().size(), std::size_t(2));
    }

    void areaBaselines_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("log");
        QTest::addColumn<double>("base");
        QTest::newRow("2 … 10: the axis bottom") << 2.0 << 10.0 << false << 2.0;
        QTest::newRow("-5 … 5: zero") << -5.0 << 5.0 << false << 0.0;
        QTest::newRow("-10 … -2: the axis bottom") << -10.0 << -2.0 << false << -10.0;
        QTest::newRow("logarithmic: lo") << 0.1 << 100.0 << true << 0.1;
    }
    void areaBaselines() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, log);
        QFETCH(double, base);
        Scene s;
        const PlotRenderer::Mapper my = log ? logarithmic(lo, hi, 100, 0) : linear(lo, hi, 100, 0);
        s.pass.layout.maps[1] = my;
        s.add(PlotKind::area, {1, 2, 3}, {3, 4, 3});
        // Exact output: on −10 … −2 the curve lies above the plot, where the screen cuts it away.
        const RecordingContext ctx = s.draw(false);
        const auto lines = ctx.callsOf<RC::AddLines>();
        QCOMPARE(lines.size(), std::size_t(2));  // the fill polygon, then the outline
        const std::vector<Point>& polygon = lines[0].points;
        QCOMPARE(polygon.size(), std::size_t(5));
        QCOMPARE(polygon.front(), (Point{20, *my.map(base)}));
        QCOMPARE(polygon.back(), (Point{60, *my.map(base)}));
        QCOMPARE(lines[1].points.size(), std::size_t(3));
        QCOMPARE(ctx.callsOf<RC::SetFillColor>()[0].color, plotColor.withAlpha(0.35));
    }

    void areaToLowerCurve_data() {
        QTest::addColumn<Values>("lower");
        QTest::addColumn<bool>("filled");
        QTest::newRow("between the curves") << Values{1, 1, 2} << true;
        QTest::newRow("one lower point: no fill, still the outline") << Values{1} << false;
    }
    void areaToLowerCurve() {
        QFETCH(Values, lower);
        QFETCH(bool, filled);
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::area, {1, 2, 3}, {5, 6, 5});
        p.spec.fillOpacity = 0.6;
        Series l;
        l.x = Values{1, 2, 3};
        l.x.resize(lower.size());
        l.y = lower;
        p.lower = l;
        const RecordingContext ctx = s.draw();
        const auto lines = ctx.callsOf<RC::AddLines>();
        QCOMPARE(ctx.callsOf<RC::DrawPath>().size(), std::size_t(filled ? 1 : 0));
        QCOMPARE(lines.size(), std::size_t(filled ? 2 : 1));
        if (filled)
            QCOMPARE(lines[0].points,
                     (std::vector<Point>{page(1, 5), page(2, 6), page(3, 5), page(3, 2), page(2, 1), page(1, 1)}));
        QCOMPARE(lines.back().points, (std::vector<Point>{page(1, 5), page(2, 6), page(3, 5)}));
    }

    void sticks() {
        Scene s;
        s.pass.layout.maps[1] = linear(-5, 5, 100, 0);
        s.add(PlotKind::stick, {1, 2}, {3, -2});
        const RecordingContext ctx = s.draw();
        QCOMPARE(ctx.callsOf<RC::SetLineCap>()[0].cap, LineCap::butt);
        QCOMPARE(pathPoints(ctx), (std::vector<Point>{{20, 50}, {20, 20}, {40, 50}, {40, 70}}));
        QCOMPARE(ctx.callsOf<RC::StrokePath>().size(), std::size_t(1));
    }

    void levels_data() {
        QTest::addColumn<Values>("x");
        QTest::addColumn<double>("half");
        // Page x = 20 per unit; plot width 200.
        QTest::newRow("spacing 20 points: 60 %") << Values{1, 2, 3} << 6.0;
        QTest::newRow("unsorted input, closest pair decides") << Values{5, 1, 1.5} << 3.0;
        QTest::newRow("0.3 points apart: 0.2 of the plot width") << Values{1, 1.015} << 12.0;
        QTest::newRow("a single level: 0.12 of the plot width wide") << Values{4} << 12.0;
    }
    void levels() {
        QFETCH(Values, x);
        QFETCH(double, half);
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::step, x, Values(x.size(), 5));
        p.spec.lineWidth = 2;
        const RecordingContext ctx = s.draw();
        std::vector<double> sorted = x;
        std::sort(sorted.begin(), sorted.end());
        const std::vector<Point> points = pathPoints(ctx);
        QCOMPARE(points.size(), 2 * x.size() + (x.size() > 1 ? 2 * (x.size() - 1) : 0));
        for (std::size_t k = 0; k < sorted.size(); ++k) {
            QVERIFY(near(points[2 * k], Point{20 * sorted[k] - half, 50}));
            QVERIFY(near(points[2 * k + 1], Point{20 * sorted[k] + half, 50}));
        }
        const auto widths = ctx.callsOf<RC::SetLineWidth>();
        QCOMPARE(widths[0].width, 3.6);
        if (x.size() > 1) {
            QCOMPARE(widths[1].width, 1.4);
            QCOMPARE(ctx.callsOf<RC::SetLineDash>()[0].lengths, (std::vector<double>{3, 2}));
            QVERIFY(near(points[2 * x.size()], Point{20 * sorted[0] + half, 50}));
            QVERIFY(near(points[2 * x.size() + 1], Point{20 * sorted[1] - half, 50}));
        }
    }

    // A translucent step plot is one shape: its levels and connectors are stroked opaque inside one
    // group composited at the plot's alpha, so where a connector meets a level it is as translucent
    // as anywhere else (and a dense one costs what an opaque one does).
    void translucentLevelsAreOneShape() {
        Scene s;
        PlotRenderer::Prepared& p = s.add(PlotKind::step, Values{1, 2, 3}, Values{5, 7, 4});
        p.spec.color.a = 0.4;
        const RecordingContext ctx = s.draw();
        QCOMPARE(ctx.callsOf<RC::BeginGroup>().size(), std::size_t{1});
        const auto ends = ctx.callsOf<RC::EndGroup>();
        QCOMPARE(ends.size(), std::size_t{1});
        QCOMPARE(ends[0].alpha, 0.4);
        const auto colors = ctx.callsOf<RC::SetStrokeColor>();
        QVERIFY(!colors.empty());
        for (const auto& c : colors) QCOMPARE(c.color.a, 1.0);
        QCOMPARE(pathPoints(ctx).size(), std::size_t{2 * 3 + 2 * 2});
    }

    void bubbles_data() {
        QTest::addColumn<Values>("sizes");
        QTest::addColumn<Values>("diameters");  // in drawing order
        QTest::addColumn<Values>("xs");         // page x in drawing order
        // Symbol size 5: the largest bubble is 20 across.
        QTest::newRow("largest first") << Values{1, 4, 2} << Values{20, 20 * std::sqrt(0.5), 10} << Values{40, 60, 20};
        QTest::newRow("equal sizes keep their order")
            << Values{2, 2, 1} << Values{20, 20, 20 * std::sqrt(0.5)} << Values{20, 40, 60};
        QTest::newRow("all zeros: 1.5 across") << Values{0, 0, 0} << Values{1.5, 1.5, 1.5} << Values{20, 40, 60};
        QTest::newRow("missing sizes count as 0") << Values{3} << Values{20, 1.5, 1.5} << Values{20, 40, 60};
        // Enough bubbles to be put in order by the bits of their sizes: ties, zeros, the least
        // number above 0, sizes a last bit apart, powers of two; X from 1 to 3.
        {
            const std::size_t n = 70'000;
            Values sizes(n);
            std::mt19937 random(5);
            std::uniform_real_distribution<double> any(0, 3);
            for (std::size_t i = 0; i < n; ++i) {
                const double pick[] = {0.0,
                                       1.0,
                                       std::nextafter(1.0, 2.0),
                                       any(random),
                                       std::numeric_limits<double>::denorm_min(),
                                       std::ldexp(1.0, -static_cast<int>(i % 40)),
                                       std::round(100 * any(random)) / 100};
                sizes[i] = pick[i % 7];
            }
            std::vector<std::size_t> order(n);
            std::iota(order.begin(), order.end(), std::size_t(0));
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });
            const double largest = *std::max_element(sizes.begin(), sizes.end());
            Values diameters, xs;
            for (std::size_t k : order) {
                diameters.push_back(std::max(1.5, 20 * std::sqrt(sizes[k] / largest)));
                xs.push_back(20 * (1 + 2 * static_cast<double>(k) / static_cast<double>(n - 1)));
            }
            QTest::newRow("many sizes") << sizes << diameters << xs;
        }
    }
    void bubbles() {
        QFETCH(Values, sizes);
        QFETCH(Values, diameters);
        QFETCH(Values, xs);
        Scene s;
        // Three bubbles, or one per size, with X from 1 to 3.
        const std::size_t n = std::max<std::size_t>(3, sizes.size());
        Values x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = 1 + 2 * static_cast<double>(i) / static_cast<double>(n - 1);
        PlotRenderer::Prepared& p = s.add(PlotKind::bubble, x, Values(n, 5));
        p.sizes = sizes;
        // Exact output: every bubble drawn, in order.
        RecordingContext ctx;
        ctx.setDrawsForScreen(false);
        s.renderer.drawSeries(s.pass, ctx);
        const std::vector<Rect> circles = pathBounds(ctx);
        QCOMPARE(circles.size(), diameters.size());
        for (std::size_t k = 0; k < circles.size(); ++k) {
            QVERIFY2(near(circles[k].width, diameters[k], 1e-9), qPrintable(text(circles[k])));
            QVERIFY(near(circles[k].midX(), xs[k], 1e-9));
        }
        QCOMPARE(ctx.callsOf<RC::SetLineWidth>()[0].width, 0.6);
        QCOMPARE(ctx.callsOf<RC::SetFillColor>()[0].color, plotColor.withAlpha(0.45));
        QCOMPARE(ctx.callsOf<RC::DrawPath>()[0].mode, PathDrawingMode::fillStroke);
    }

    void statesBalanced() {
        Scene s;
        for (PlotKind kind : {PlotKind::line, PlotKind::scatter, PlotKind::lineSymbol, PlotKind::column, PlotKind::area,
                              PlotKind::stick, PlotKind::step, PlotKind::bubble})
            s.add(kind, {1, 2, 3}, {1, 4, 2}).series.error = Values{0.5, 0.5, 0.5};
        const RecordingContext ctx = s.draw();
        QCOMPARE(ctx.callsOf<RC::SaveGState>().size(), ctx.callsOf<RC::RestoreGState>().size());
        int depth = 0;
        for (const auto& call : ctx.calls()) {
            if (std::holds_alternative<RC::SaveGState>(call)) ++depth;
            if (std::holds_alternative<RC::RestoreGState>(call)) --depth;
            QVERIFY(depth >= 0);
            // Every colour, width, cap and dash is set inside a saved state.
            if (!std::holds_alternative<RC::SaveGState>(call) && !std::holds_alternative<RC::RestoreGState>(call) &&
                !std::holds_alternative<RC::AddPath>(call) && !std::holds_alternative<RC::DrawPath>(call) &&
                !std::holds_alternative<RC::StrokePath>(call) && !std::holds_alternative<RC::Move>(call) &&
                !std::holds_alternative<RC::AddLine>(call) && !std::holds_alternative<RC::AddLines>(call))
                QVERIFY(depth > 0);
        }
    }

    // A dense curve reaches the context thinned to its output columns; the hit map keeps it whole.
    void denseLine() {
        Scene s;
        const std::size_t n = 100000;
        Values x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 10.0 * static_cast<double>(i) / static_cast<double>(n - 1);
            y[i] = 5 + 4 * std::sin(static_cast<double>(i) * 0.37);
        }
        s.add(PlotKind::line, x, y);
        const RecordingContext ctx = s.draw();
        const auto lines = ctx.callsOf<RC::AddLines>();
        QCOMPARE(lines.size(), std::size_t(1));
        // 200 points of page at ten columns per point: at most four points in each of 2001 columns.
        QVERIFY(lines[0].points.size() <= 4 * 2001);
        QVERIFY(lines[0].points.size() > 2000);
        QCOMPARE(s.pass.hitMap.curves[0].points.size(), n);
        const std::vector<Point>& all = s.pass.hitMap.curves[0].points;
        QCOMPARE(columnExtents(lines[0].points, 10), columnExtents(all, 10));
        QCOMPARE(lines[0].points.front(), all.front());
        QCOMPARE(lines[0].points.back(), all.back());
    }

    void reduction_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("reduced");
        QTest::newRow("sparse: drawn as it is") << "sparse" << false;
        QTest::newRow("four to a column: drawn as it is") << "four" << false;
        QTest::newRow("dense rising") << "rising" << true;
        QTest::newRow("dense falling") << "falling" << true;
        QTest::newRow("dense back and forth") << "zigzag" << true;
    }
    void reduction() {
        QFETCH(QString, shape);
        QFETCH(bool, reduced);
        std::vector<Point> points;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> noise(-20, 20);
        for (int i = 0; i < 5000; ++i) {
            const double t = i;
            if (shape == "sparse") points.push_back({t, noise(random)});
            if (shape == "four") points.push_back({std::floor(t / 4) + 0.1 * (i % 4), noise(random)});
            if (shape == "rising") points.push_back({t * 0.01, noise(random)});
            if (shape == "falling") points.push_back({50 - t * 0.01, noise(random)});
            if (shape == "zigzag") points.push_back({20 + 10 * std::sin(t * 0.01), noise(random)});
        }
        std::vector<Point> out{{-1, -1}};
        QCOMPARE(PolylineReduction::reduce(points, 1, out), reduced);
        if (!reduced) {
            QCOMPARE(out.size(), std::size_t(1));
            return;
        }
        QVERIFY(out.size() < points.size() / 2);
        // The same extent in every column, the same ends, and a subsequence of the original in order.
        QCOMPARE(columnExtents(out, 1), columnExtents(points, 1));
        QVERIFY(keepsEndsAndOrder(out, points));
    }

    // A dense stretch running up and down the output, its x jumping between columns at every
    // point, is thinned only when rows are thinned too: to the same extent in every row, the same
    // ends, and a subsequence of the original in order.
    void reductionAlongRows() {
        std::vector<Point> points;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> noise(-20, 20);
        for (int i = 0; i < 5000; ++i) points.push_back({noise(random), 50 - i * 0.01});
        std::vector<Point> out;
        QVERIFY(!PolylineReduction::reduce(points, 1, out));
        QVERIFY(PolylineReduction::reduceBothWays(points, 1, out));
        QVERIFY(out.size() < points.size() / 2);
        auto transposed = [](const std::vector<Point>& line) {
            std::vector<Point> t;
            for (const Point& p : line) t.push_back({p.y, p.x});
            return t;
        };
        QCOMPARE(columnExtents(transposed(out), 1), columnExtents(transposed(points), 1));
        QVERIFY(keepsEndsAndOrder(out, points));
        // Sparse in both directions: drawn as it is.
        std::vector<Point> sparse, untouched{{-1, -1}};
        for (int i = 0; i < 100; ++i) sparse.push_back({noise(random), noise(random)});
        QVERIFY(!PolylineReduction::reduceBothWays(sparse, 1, untouched));
        QCOMPARE(untouched.size(), std::size_t(1));
    }

    // Drawn through cairo at one pixel per unit, the thinned line covers the same pixels.
    void reductionDrawsTheSame() {
        std::vector<Point> points;
        for (int i = 0; i < 40000; ++i) {
            const double t = i * 0.005;
            points.push_back({t, 50 + 30 * std::sin(t * 0.2) + 15 * std::sin(i * 1.7)});
        }
        std::vector<Point> reduced;
        QVERIFY(PolylineReduction::reduce(points, 1, reduced));
        auto draw = [](const std::vector<Point>& line) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 200, 100);
            cairo_t* cr = cairo_create(surface);
            cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
            cairo_set_line_width(cr, 1);
            cairo_move_to(cr, line[0].x, line[0].y);
            for (const Point& p : line) cairo_line_to(cr, p.x, p.y);
            cairo_stroke(cr);
            cairo_surface_flush(surface);
            std::vector<unsigned char> pixels;
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int row = 0; row < 100; ++row)
                pixels.insert(pixels.end(), data + row * stride, data + row * stride + 200);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            return pixels;
        };
        const std::vector<unsigned char> a = draw(points), b = draw(reduced);
        std::size_t differ = 0, covered = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            differ += (a[i] != 0) != (b[i] != 0);
            covered += a[i] != 0;
        }
        // Every column's span is the same; only single pixels where a span meets its neighbour may differ.
        QVERIFY2(differ * 100 <= covered, qPrintable(QString("%1 of %2 pixels differ").arg(differ).arg(covered)));
    }

    // A noisy spiral winding three times from radius 10 to 100 round its centre is thinned in
    // sectors a cell wide at its own radius, not at its farthest turn's: about four points per
    // cell of its length (1,040 cells; 5,650 sectors a cell wide at radius 100), the same ends, a
    // subsequence in order, and no point of it more than a cell and a half from the thinned line
    // (a sector's extremes are joined across it).
    void spiralThinnedAtItsOwnRadius() {
        std::vector<Point> points;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> noise(-2, 2);
        constexpr int n = 200000;
        const Point centre{120, 120};
        for (int i = 0; i < n; ++i) {
            const double turn = 3.0 * i / n, angle = 2 * std::numbers::pi * turn, r = 10 + 30 * turn + noise(random);
            points.push_back({centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)});
        }
        std::vector<Point> out;
        QVERIFY(PolylineReduction::reduceAround(points, centre, 1, out));
        QVERIFY2(out.size() < 6000, qPrintable(QString("%1 points kept").arg(out.size())));
        QVERIFY(keepsEndsAndOrder(out, points));
        // Every point left out lies near the kept segments about it (its sector's).
        auto distanceTo = [](Point p, Point a, Point b) {
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
        };
        std::size_t j = 0, far = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            if (j + 1 < out.size() && out[j + 1] == points[i]) {
                ++j;
                continue;
            }
            double nearest = std::numeric_limits<double>::infinity();
            for (std::size_t k = j >= 2 ? j - 2 : 0; k <= j + 2 && k + 1 < out.size(); ++k)
                nearest = std::min(nearest, distanceTo(points[i], out[k], out[k + 1]));
            far += nearest > 1.5;
        }
        QVERIFY2(far == 0, qPrintable(QString("%1 points over 1.5 cells from the thinned line").arg(far)));
    }

    // The screen reduces a page of dense data (lines cut per pixel column and stroked in bands,
    // marks on one pixel stamped once) to a picture that matches the exact one within
    // anti-aliasing.
    void screenMatchesExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::newRow("line with gaps") << "gaps" << int(PlotKind::line) << 100000;
        QTest::newRow("line and symbols") << "noise" << int(PlotKind::lineSymbol) << 100000;
        QTest::newRow("scatter") << "noise" << int(PlotKind::scatter) << 100000;
        QTest::newRow("line with masked points") << "masked" << int(PlotKind::line) << 100000;
        QTest::newRow("line of steps") << "steps" << int(PlotKind::line) << 100000;
        QTest::newRow("line and markers") << "wave" << int(PlotKind::lineSymbol) << 60000;
        QTest::newRow("markers in clusters") << "clusters" << int(PlotKind::scatter) << 100000;
        QTest::newRow("polar curve") << "polar" << int(PlotKind::polar) << 100000;
        QTest::newRow("polar curve wobbling a pixel a point") << "polar wobble" << int(PlotKind::polar) << 100000;
        QTest::newRow("polar curve retraced") << "retraced" << int(PlotKind::polar) << 20000;
    }
    void screenMatchesExact() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        const DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows));
        const QImage exact = page.picture(false), reduced = page.picture(true);
        const Stray s = stray(exact, reduced);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.meanDifference <= 5 && s.far * 50 <= s.painted,
                 qPrintable(QString("mean difference %1, %2 of %3 painted pixels more than 64 levels off")
                                .arg(s.meanDifference)
                                .arg(s.far)
                                .arg(s.painted)));
    }

    // The screen leaves out what dense columns, error bars and bubbles bury, keeping the picture
    // the exact one within anti-aliasing, on both sides of zero, on a logarithmic axis, over gaps
    // and masked rows.
    void screenMatchesExactForMarks_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        // How many times less the screen draws, at least.
        QTest::addColumn<int>("less");
        // Device pixels per point: 1.5 as on a screen, about 4 as in a bitmap export at 300 dpi.
        QTest::addColumn<double>("scale");
        QTest::newRow("columns") << "noise" << int(PlotKind::column) << 100000 << 4 << 1.5;
        QTest::newRow("columns either side of zero") << "negative" << int(PlotKind::column) << 100000 << 4 << 1.5;
        QTest::newRow("columns on a logarithmic axis") << "log" << int(PlotKind::column) << 100000 << 4 << 1.5;
        QTest::newRow("columns with gaps") << "gaps" << int(PlotKind::column) << 100000 << 4 << 1.5;
        QTest::newRow("columns with masked rows") << "masked" << int(PlotKind::column) << 100000 << 4 << 1.5;
        QTest::newRow("stacked columns of one plot") << "single" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        // The upper segments of two stacks end at heights of their own: fewer lie wholly under others.
        QTest::newRow("stacked columns") << "noise" << int(PlotKind::stackedColumn) << 100000 << 2 << 1.5;
        QTest::newRow("stacked columns either side of zero")
            << "negative" << int(PlotKind::stackedColumn) << 100000 << 2 << 1.5;
        // Each half of an upper segment is soon under later segments reaching over that end and
        // past the middle, though seldom under one reaching over both ends.
        QTest::newRow("stacked columns covered in halves")
            << "noise" << int(PlotKind::stackedColumn) << 100000 << 6 << 1.5;
        QTest::newRow("columns over repeated sweeps") << "sweeps" << int(PlotKind::column) << 100000 << 4 << 1.5;
        // Stacks of 500 sweeps, segments thinner than a pixel hundreds deep on each place,
        // composited from what each covers: with gaps, either side of zero, on a logarithmic axis,
        // translucent, at 300 dpi.
        QTest::newRow("stacked columns over sweeps") << "sweeps" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        QTest::newRow("stacked columns over sweeps with gaps")
            << "sweeps gaps" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        QTest::newRow("stacked columns over sweeps either side of zero")
            << "sweeps negative" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        QTest::newRow("stacked columns over sweeps on a logarithmic axis")
            << "sweeps log" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        QTest::newRow("translucent stacked columns over sweeps")
            << "sweeps translucent" << int(PlotKind::stackedColumn) << 100000 << 4 << 1.5;
        QTest::newRow("stacked columns over sweeps at 300 dpi")
            << "sweeps" << int(PlotKind::stackedColumn) << 100000 << 4 << 4.0;
        QTest::newRow("columns at 300 dpi") << "noise" << int(PlotKind::column) << 100000 << 4 << 4.0;
        QTest::newRow("error bars") << "noise" << int(PlotKind::scatter) << 30000 << 4 << 1.5;
        QTest::newRow("error bars on a logarithmic axis") << "log" << int(PlotKind::scatter) << 30000 << 4 << 1.5;
        QTest::newRow("error bars with gaps") << "gaps" << int(PlotKind::scatter) << 30000 << 4 << 1.5;
        QTest::newRow("error bars over repeated sweeps") << "sweeps" << int(PlotKind::scatter) << 30000 << 4 << 1.5;
        // On a line: markers drawn 30 times over darken their anti-aliased edges, which the
        // screen's stamp drawn once does not.
        QTest::newRow("error bars retraced") << "retraced" << int(PlotKind::line) << 30000 << 4 << 1.5;
        QTest::newRow("bubbles") << "noise" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        QTest::newRow("bubbles either side of zero") << "negative" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        QTest::newRow("bubbles on a logarithmic axis") << "log" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        QTest::newRow("bubbles with masked rows") << "masked" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        QTest::newRow("bubbles over repeated sweeps") << "sweeps" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        // One diameter: the screen's order among them is its own, not the points' order.
        QTest::newRow("bubbles of one size") << "even" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        // Cells of the cover wider than a device pixel; bubbles of many sizes, each size stamped
        // under the clip read once, their pixels composited on several threads.
        QTest::newRow("bubbles at 300 dpi") << "noise" << int(PlotKind::bubble) << 50000 << 4 << 4.0;
        // Each place under bubbles of one centre, of sizes of their own or (even) of one size.
        QTest::newRow("bubbles retraced") << "retraced" << int(PlotKind::bubble) << 50000 << 4 << 1.5;
        QTest::newRow("bubbles retraced, one size") << "retraced even" << int(PlotKind::bubble) << 100000 << 4 << 1.5;
        QTest::newRow("bubbles retraced at 300 dpi") << "retraced" << int(PlotKind::bubble) << 50000 << 4 << 4.0;
    }
    void screenMatchesExactForMarks() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(int, less);
        QFETCH(double, scale);
        const DenseMarks page(shape, static_cast<PlotKind>(kind), static_cast<std::size_t>(rows));
        const PagePicture exact = pagePicture(page.graph, page.project, false, scale);
        const PagePicture reduced = pagePicture(page.graph, page.project, true, scale);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        // Much was left out.
        QVERIFY2(reduced.paints * static_cast<std::size_t>(less) < exact.paints,
                 qPrintable(QString("%1 paints on the screen, %2 exact").arg(reduced.paints).arg(exact.paints)));
    }

    // Dense bubbles on the screen use buffers kept from earlier drawings, which hold the values
    // of those drawings: drawing another plot in between changes nothing in the picture.
    void denseBubblesSameAfterOtherDrawings() {
        const std::size_t rows = 140000;  // a buffer of a value per bubble large enough to be kept
        const DenseMarks page("noise", PlotKind::bubble, rows);
        const DenseMarks other("sweeps", PlotKind::bubble, rows / 2 * 3);
        const PagePicture first = pagePicture(page.graph, page.project, true);
        QVERIFY(pagePicture(other.graph, other.project, true).paints > 0);
        const PagePicture again = pagePicture(page.graph, page.project, true);
        QVERIFY(first.paints * 4 < rows);
        QCOMPARE(again.paints, first.paints);
        QVERIFY(again.image == first.image);
    }

    // Stacks of many sweeps are made of segments thinner than their outline, which covers each
    // just as the segment grown by half the outline: on the screen those outlines are filled as
    // that, not stroked, and the picture is the exact one within anti-aliasing. Exports, and
    // small plots on the screen, stroke every outline.
    void thinBarsOutlinedByFilling_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        // Outlines the screen strokes, at most, per 100 the export strokes.
        QTest::addColumn<int>("most");
        QTest::newRow("stacks of sweeps") << "sweeps" << 100000 << 1;
        QTest::newRow("few bars") << "sweeps" << 1000 << 100;
    }
    void thinBarsOutlinedByFilling() {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QFETCH(int, most);
        const DenseMarks page(shape, PlotKind::stackedColumn, static_cast<std::size_t>(rows));
        const PagePicture exact = pagePicture(page.graph, page.project, false);
        const PagePicture reduced = pagePicture(page.graph, page.project, true);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        if (rows < 2000) QVERIFY(exact.image == reduced.image);
        auto outlines = [&](bool screen) {
            BitmapRecorder ctx(1.5);
            ctx.setDrawsForScreen(screen);
            PlotRenderer(page.graph, page.project, 0).render(ctx, {340, 255});
            return ctx.callsOf<RC::Stroke>().size();
        };
        const std::size_t exported = outlines(false), screen = outlines(true);
        QVERIFY(exported >= static_cast<std::size_t>(rows));
        QVERIFY2(screen * 100 <= exported * static_cast<std::size_t>(most),
                 qPrintable(QString("%1 of %2 outlines stroked").arg(screen).arg(exported)));
    }

    // Small graphs draw on a screen exactly as an export draws them: the reductions only act where
    // they take something out.
    void smallMarksDrawnAsExported_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("columns") << int(PlotKind::column);
        QTest::newRow("stacked columns") << int(PlotKind::stackedColumn);
        QTest::newRow("error bars") << int(PlotKind::scatter);
        QTest::newRow("bubbles") << int(PlotKind::bubble);
    }
    void smallMarksDrawnAsExported() {
        QFETCH(int, kind);
        const DenseMarks page("noise", static_cast<PlotKind>(kind), 300);
        const PagePicture exact = pagePicture(page.graph, page.project, false);
        const PagePicture screen = pagePicture(page.graph, page.project, true);
        QCOMPARE(screen.paints, exact.paints);
        QVERIFY(screen.image == exact.image);
    }

    // Exports of dense marks keep every bar, error bar and bubble.
    void exactOutputKeepsEveryMark() {
        for (PlotKind kind : {PlotKind::column, PlotKind::scatter, PlotKind::bubble}) {
            const DenseMarks page("noise", kind, 20000);
            PlotRenderer renderer(page.graph, page.project);
            renderer.textService = &fixedMetrics;
            RecordingContext exact;
            exact.setDrawsForScreen(false);
            renderer.render(exact, {340, 255});
            // Every bar filled and outlined, every bar and cap of the Y and X errors, every
            // bubble (and every marker of the scatter).
            if (kind == PlotKind::column) QVERIFY(exact.callsOf<RC::Fill>().size() >= 20000);
            if (kind == PlotKind::column) QVERIFY(exact.callsOf<RC::Stroke>().size() >= 20000);
            if (kind == PlotKind::scatter) QVERIFY(exact.callsOf<RC::Move>().size() >= 6 * 20000);
            if (kind != PlotKind::column) QVERIFY(exact.callsOf<RC::DrawPath>().size() >= 20000);
        }
    }

    // Exact output (an export) gets every point of a dense line; the screen gets it thinned.
    void exactOutputKeepsEveryPoint() {
        Scene s;
        const std::size_t n = 50000;
        Values x(n), y(n);
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = 10.0 * static_cast<double>(i) / static_cast<double>(n - 1);
            y[i] = 5 + 4 * std::sin(static_cast<double>(i) * 0.37);
        }
        s.add(PlotKind::line, x, y);
        RecordingContext exact;
        exact.setDrawsForScreen(false);
        s.renderer.drawSeries(s.pass, exact);
        QCOMPARE(exact.callsOf<RC::AddLines>().at(0).points.size(), n);
        QVERIFY(std::isinf(thinningGrid(exact)));
        QVERIFY(s.draw().callsOf<RC::AddLines>().at(0).points.size() < n / 4);
    }

    void cairoResolution() {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
        cairo_t* cr = cairo_create(image);
        {
            CairoContext ctx(cr);
            QCOMPARE(ctx.resolution(), 1.0);
            ctx.scaleBy(300.0 / 72, 300.0 / 72);
            QVERIFY(near(ctx.resolution(), 300.0 / 72, 1e-12));
        }
        cairo_destroy(cr);
        cairo_surface_set_device_scale(image, 2, 2);
        cr = cairo_create(image);
        {
            CairoContext ctx(cr);
            QCOMPARE(ctx.resolution(), 2.0);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cr = cairo_create(recording);
        {
            CairoContext ctx(cr);
            QCOMPARE(ctx.resolution(), 10.0);  // vector output: tenths of a point
        }
        cairo_destroy(cr);
        cairo_surface_destroy(recording);
        RecordingContext recorder;
        QCOMPARE(recorder.resolution(), 10.0);
    }

    // The printer's grid (1/1200 inch) through the transform on PDF and SVG output; none on
    // bitmaps, on bitmap exports and on recordings.
    void printerGrid() {
        const double perPoint = 1200.0 / 72;
        cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(nullptr, nullptr, 100, 100);
        cairo_t* cr = cairo_create(pdf);
        {
            CairoContext ctx(cr);
            QVERIFY(near(vectorThinningGrid(ctx), perPoint, 1e-12));
            // A layout's labelled panel draws through a tap that measures its texts: the same grid.
            TextBoxTap tap(ctx, TextService::shared());
            QVERIFY(near(vectorThinningGrid(tap), perPoint, 1e-12));
            ctx.scaleBy(0.5, 3);
            QVERIFY(near(vectorThinningGrid(ctx), perPoint / 2, 1e-12));
            ctx.setThinsDenseData(true);
            QVERIFY(std::isinf(vectorThinningGrid(ctx)));
        }
        cairo_destroy(cr);
        cairo_surface_destroy(pdf);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
        cr = cairo_create(image);
        {
            CairoContext ctx(cr);
            QVERIFY(std::isinf(vectorThinningGrid(ctx)));
            TextBoxTap tap(ctx, TextService::shared());
            QVERIFY(std::isinf(vectorThinningGrid(tap)));
        }
        cairo_destroy(cr);
        cairo_surface_destroy(image);
        SVGContext svg({100, 100});
        QVERIFY(near(vectorThinningGrid(svg), perPoint, 1e-12));
        svg.rotate(0.5);
        svg.scaleBy(2, 1);
        QVERIFY(near(vectorThinningGrid(svg), 2 * perPoint, 1e-12));
        RecordingContext recorder;
        recorder.setDrawsForScreen(false);
        QVERIFY(std::isinf(vectorThinningGrid(recorder)));
    }

    // Of marks on one printer grid cell the last is kept, the rest in their order; a point off
    // any cell (not a number, or far beyond the page) keeps its own.
    void marksKeptPerCell() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::vector<Point> points{{0.01, 0.01}, {1, 1},   {0.05, 0.02}, {nan, 0}, {1.04, 1.01},
                                        {2, 2},       {nan, 0}, {-0.01, 0},   {1e12, 0}};
        std::vector<Point> out{{7, 7}};
        // Cells 0.1 wide: (0.01, 0.01) and (0.05, 0.02) share one, as do (1, 1) and (1.04, 1.01);
        // (-0.01, 0) lies in the cell left of the first.
        QVERIFY(lumetrax::lastMarkPerCell(points, 10, out));
        const std::vector<std::pair<double, double>> expected{{0.05, 0.02}, {nan, 0},   {1.04, 1.01}, {2, 2},
                                                              {nan, 0},     {-0.01, 0}, {1e12, 0}};
        QCOMPARE(out.size(), expected.size());
        for (std::size_t k = 0; k < out.size(); ++k) {
            QVERIFY(out[k].x == expected[k].first || (std::isnan(out[k].x) && std::isnan(expected[k].first)));
            QCOMPARE(out[k].y, expected[k].second);
        }
        // Nothing shares a cell on a finer grid, nor on none: `out` stays as it was.
        out = {{7, 7}};
        QVERIFY(!lumetrax::lastMarkPerCell(points, 1000, out));
        QVERIFY(!lumetrax::lastMarkPerCell(points, std::numeric_limits<double>::infinity(), out));
        QCOMPARE(out.size(), std::size_t(1));
    }

    // Translucent marks on one printer grid cell are one mark at the first of them, of as many
    // layers as fell there (up to the most asked for); a point off any cell keeps its own. k layers
    // of alpha a paint as one of 1 - (1 - a)^k.
    void marksLayeredPerCell() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::vector<Point> points{{0.01, 0.01}, {1, 1}, {0.05, 0.02}, {nan, 0}, {1.04, 1.01}, {2, 2}, {1e12, 0}};
        for (int k = 0; k < 9; ++k) points.push_back({2.03, 2.05});
        LayeredMarks out;
        QVERIFY(lumetrax::layersPerCell(points, 10, 7, out));
        const std::vector<std::pair<double, double>> at{{0.01, 0.01}, {1, 1}, {nan, 0}, {2, 2}, {1e12, 0}};
        const std::vector<std::uint32_t> layers{2, 2, 1, 7, 1};
        QCOMPARE(out.at.size(), at.size());
        QCOMPARE(out.layers, layers);
        for (std::size_t k = 0; k < at.size(); ++k) {
            QVERIFY(out.at[k].x == at[k].first || (std::isnan(out.at[k].x) && std::isnan(at[k].first)));
            QCOMPARE(out.at[k].y, at[k].second);
        }
        out = {};
        QVERIFY(!lumetrax::layersPerCell(std::vector<Point>{{0, 0}, {1, 1}}, 10, 7, out));
        QVERIFY(!lumetrax::layersPerCell(points, std::numeric_limits<double>::infinity(), 7, out));
        QVERIFY(out.at.empty());
        QCOMPARE(layeredAlpha(0.6, 1), 0.6);
        QVERIFY(std::abs(layeredAlpha(0.6, 3) - (1 - 0.4 * 0.4 * 0.4)) < 1e-15);
        // Seven layers of 0.6 leave 0.4^7 = 0.0016 showing through, under half a level; six do not.
        QCOMPARE(layersToOpaque(0.6), std::uint32_t(7));
        QCOMPARE(layersToOpaque(1), std::uint32_t(1));
    }

    // A vector export thins dense data to the printer's grid: far less is written, and the PDF
    // rendered at 1,200 dpi is the exact one within anti-aliasing.
    void vectorExportsThinDenseData_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("smaller");  // the exact file's size over the thinned one's, at least
        QTest::addColumn<double>("alpha");    // of the plot's colour
        QTest::newRow("noisy line") << "noise" << int(PlotKind::line) << 50000 << 3.0 << 1.0;
        QTest::newRow("line with gaps") << "gaps" << int(PlotKind::line) << 50000 << 3.0 << 1.0;
        // The same 1,000 points retraced 20 times: each pass goes over the printer columns of the
        // one before, so only what repeats in the stroke leaves the file.
        QTest::newRow("line retraced") << "retraced" << int(PlotKind::line) << 20000 << 3.0 << 1.0;
        QTest::newRow("line and symbols") << "noise" << int(PlotKind::lineSymbol) << 50000 << 1.2 << 1.0;
        QTest::newRow("line and symbols retraced") << "retraced" << int(PlotKind::lineSymbol) << 20000 << 3.0 << 1.0;
        QTest::newRow("scatter") << "noise" << int(PlotKind::scatter) << 50000 << 1.03 << 1.0;
        // Levels of dense rows: far wider than the rows are apart, their dashed connectors cross
        // each printer column by the thousand, nearly all on printer cells the levels paint whole.
        QTest::newRow("levels") << "noise" << int(PlotKind::step) << 50000 << 12.0 << 1.0;
        QTest::newRow("levels of sweeps") << "sweeps" << int(PlotKind::step) << 50000 << 12.0 << 1.0;
        QTest::newRow("levels retraced") << "retraced" << int(PlotKind::step) << 50000 << 2.0 << 1.0;
        // Translucent, the connectors' cover shows apart from the levels under it.
        QTest::newRow("levels, translucent") << "noise" << int(PlotKind::step) << 50000 << 3.0 << 0.5;
        QTest::newRow("area") << "noise" << int(PlotKind::area) << 50000 << 3.0 << 1.0;
        // A fill whose outline turns back: written as what the printer's dots show of it.
        QTest::newRow("area of sweeps") << "sweeps" << int(PlotKind::area) << 50000 << 1.5 << 1.0;
        // Bars as wide as a quarter of the plot, each standing a little right of the one before.
        // (A file of bars drawn one by one packs well: the written file shrinks less than what
        // is drawn, which denseBarsWrittenAsFewFills counts.)
        QTest::newRow("columns") << "noise" << int(PlotKind::column) << 5000 << 1.5 << 1.0;
        // 1,000 places a seventh of a point apart, each drawn 5 times: wide bars out of order.
        QTest::newRow("columns retraced") << "retraced" << int(PlotKind::column) << 5000 << 3.0 << 1.0;
        QTest::newRow("stacked columns") << "noise" << int(PlotKind::stackedColumn) << 4000 << 1.4 << 1.0;
        // 1,000 stacks of bars narrower than their outlines: each printer column the union of
        // what the outlines reach.
        QTest::newRow("stacked columns retraced") << "retraced" << int(PlotKind::stackedColumn) << 4000 << 1.5 << 1.0;
        QTest::newRow("pie") << "spikes" << int(PlotKind::pie) << 5000 << 10.0 << 1.0;
    }
    void vectorExportsThinDenseData() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(double, smaller);
        QFETCH(double, alpha);
        DenseOptions options;
        options.alpha = alpha;
        DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows), options);
        // Small enough for a picture at 1,200 dpi, the plot still some 2,000 printer columns wide.
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        verifyThinnedLikeExact(page, smaller);
    }

    // Dense dashed connectors come as short solid pieces where their dashes cover the page
    // solidly, and as parts of the rest that each start a whole number of dash periods from where
    // their segment starts, so they dash as it did; a repeated segment is written once.
    void connectorsKeepTheirDashes() {
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 6);
        std::vector<std::array<Point, 2>> segments;
        // Rows 0.01 apart with levels 10 wide: each connector runs back across 20 points.
        for (int k = 0; k < 4000; ++k) {
            const double x = 20 + 0.01 * k, a = 50 + noise(random), b = 50 + noise(random);
            segments.push_back({Point{x + 10, a}, Point{x + 0.01 - 10, b}});
        }
        for (int k = 0; k < 50; ++k) segments.push_back(segments[100]);
        const Rect window{0, 0, 80, 100};
        const double grid = 1200.0 / 72;
        Connectors::Covered out;
        QVERIFY(Connectors::cover(segments, {0.7, 3, 2}, grid, window, out));
        QVERIFY2(out.kept.size() * 2 < segments.size(), qPrintable(QString::number(out.kept.size())));
        QVERIFY(!out.solid.empty());
        for (const auto& piece : out.solid) QVERIFY(std::hypot(piece[1].x - piece[0].x, piece[1].y - piece[0].y) < 3);
        for (const auto& part : out.kept) {
            bool found = false;
            for (std::size_t k = 0; k < 4000 && !found; ++k) {
                const Point p = segments[k][0], q = segments[k][1];
                const double length = std::hypot(q.x - p.x, q.y - p.y);
                const double ux = (q.x - p.x) / length, uy = (q.y - p.y) / length;
                auto off = [&](Point r) { return std::abs((r.x - p.x) * uy - (r.y - p.y) * ux); };
                if (off(part[0]) > 1e-9 || off(part[1]) > 1e-9) continue;
                const double from = (part[0].x - p.x) * ux + (part[0].y - p.y) * uy;
                const double to = (part[1].x - p.x) * ux + (part[1].y - p.y) * uy;
                const double phase = std::fmod(from + 1e-9, 5), end = std::fmod(to + 1e-9, 5);
                found = from > -1e-9 && phase < 1e-8 && to > from &&
                        (std::abs(to - length) < 1e-9 || std::abs(end - 3) < 1e-8);
            }
            QVERIFY2(found, qPrintable(QString("(%1, %2) to (%3, %4)").arg(part[0].x).arg(part[0].y).arg(part[1].x).arg(part[1].y)));
        }
        // Segments no more than the printer has columns across the window are left as they are.
        segments.resize(1000);
        QVERIFY(!Connectors::cover(segments, {0.7, 3, 2}, grid, window, out));

        // Flat and steep segments each covering the whole window (as connectors do where a zoom
        // stretches Y): it is written once, not once for each.
        std::uniform_real_distribution<double> across(0, 80), down(0, 100);
        std::normal_distribution<double> wobble(0, 3);
        std::vector<std::array<Point, 2>> crossing;
        for (int k = 0; k < 8000; ++k) {
            const double x = across(random), y = down(random);
            crossing.push_back({Point{x + 10, y + wobble(random)}, Point{x - 10, y + wobble(random)}});
            crossing.push_back({Point{x + wobble(random), y + 10}, Point{x + wobble(random), y - 10}});
        }
        QVERIFY(Connectors::cover(crossing, {0.7, 3, 2}, grid, window, out));
        // One cover of the window is some 3,900 pieces 0.7 wide and under 3 long, more where it
        // has holes; two covers (as written before) came to 9,000.
        const double once = 80 * 100 / (0.7 * 2.94);
        QVERIFY2(out.solid.size() < 1.8 * once, qPrintable(QString("%1 pieces").arg(out.solid.size())));
    }

    // Dense bars and pie slices on vector output are a few fills, not a fill and an outline per
    // bar or slice: the PDF page paints a few dozen times, the SVG has a few dozen paths.
    void denseBarsWrittenAsFewFills_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("columns") << int(PlotKind::column);
        QTest::newRow("stacked columns") << int(PlotKind::stackedColumn);
        QTest::newRow("pie") << int(PlotKind::pie);
    }
    void denseBarsWrittenAsFewFills() {
        QFETCH(int, kind);
        const DensePage page("noise", static_cast<PlotKind>(kind), 20000);
        std::size_t paints = 0;
        for (const PDFStream& s : pdfStreams(pdfOf(page, false))) {
            // Page contents only: fonts, images and forms have a subtype or a length of their own.
            if (s.dictionary.find("/Subtype") != std::string::npos ||
                s.dictionary.find("/Length1") != std::string::npos)
                continue;
            std::istringstream words(s.content);
            for (std::string word; words >> word;)
                if (word == "f" || word == "f*" || word == "S" || word == "s" || word == "B" || word == "B*" ||
                    word == "b" || word == "b*")
                    ++paints;
        }
        QVERIFY2(paints > 0 && paints < 100, qPrintable(QString("%1 paintings").arg(paints)));
        const std::string svg = svgOf(page, false);
        std::size_t paths = 0;
        for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
        QVERIFY2(paths > 0 && paths < 100, qPrintable(QString("%1 paths").arg(paths)));
    }

    // Sticks, error bars (on a scatter, on a line retraced pass after pass) and bubbles (of many
    // sizes, of one, translucent) are thinned so too: dropped sticks and bars lie within a cell of
    // kept ones, and bubbles left out lie under so many others that less than half a level of
    // 255 of what they add shows through.
    void vectorExportsThinDenseMarks_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("smaller");  // the exact file's size over the thinned one's, at least
        QTest::newRow("sticks") << "noise" << int(PlotKind::stick) << 20000 << 2.0;
        QTest::newRow("sticks retraced") << "retraced" << int(PlotKind::stick) << 20000 << 3.0;
        QTest::newRow("error bars") << "noise" << int(PlotKind::scatter) << 6000 << 1.2;
        QTest::newRow("error bars retraced") << "retraced" << int(PlotKind::line) << 6000 << 3.0;
        QTest::newRow("bubbles") << "noise" << int(PlotKind::bubble) << 5000 << 2.0;
        QTest::newRow("bubbles of one size") << "even" << int(PlotKind::bubble) << 5000 << 2.0;
        QTest::newRow("translucent bubbles") << "translucent" << int(PlotKind::bubble) << 5000 << 2.0;
        // 1,000 places, each under 20 bubbles of sizes of their own drawn one inside another.
        QTest::newRow("bubbles retraced") << "retraced" << int(PlotKind::bubble) << 20000 << 3.0;
        // Every bubble the smallest, each under dozens of others; and 1,000 places each under 20
        // copies of one, translucent.
        QTest::newRow("smallest bubbles") << "unsized" << int(PlotKind::bubble) << 20000 << 3.0;
        QTest::newRow("smallest bubbles retraced") << "retraced unsized translucent" << int(PlotKind::bubble)
                                                   << 20000 << 4.0;
        // 1,000 places, each under 20 translucent markers (and their error bars).
        QTest::newRow("translucent markers retraced") << "retraced translucent" << int(PlotKind::scatter) << 20000
                                                      << 1.5;
        // The same hollow: those the white of later ones hides whole are left out.
        QTest::newRow("translucent hollow markers retraced")
            << "retraced translucent hollow" << int(PlotKind::scatter) << 20000 << 1.5;
    }
    void vectorExportsThinDenseMarks() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(double, smaller);
        const DenseMarks marks(shape, static_cast<PlotKind>(kind), static_cast<std::size_t>(rows));
        // The page writers take a dense page: this one carries the marks' graph and data.
        DensePage page("wave", PlotKind::line, 2);
        page.graph = marks.graph;
        page.project = marks.project;
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        verifyThinnedLikeExact(page, smaller);
    }

    // A zoomed view exported holds what it shows: the PDF at 1,200 dpi is the exact one (every
    // row written) within anti-aliasing, both files are smaller than the exact ones and no larger
    // than the whole view's, and nothing drawn lies farther outside the plot than the longest
    // segment of the curve that comes into it (and a mark's reach). A line that leaves and comes
    // back (solid, dashed, translucent), levels whose connectors cross the edges, an area whose
    // fill runs off at the top and bottom, one down to a lower curve, sticks, markers on a line,
    // error bars, bubbles, and a reversed logarithmic axis.
    void zoomedExportsHoldWhatShows_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("zoom");  // "x" (a twentieth of X) or "y" (a fifteenth of Y)
        QTest::addColumn<QString>("style");
        // The exact file's size over the zoomed one's, at least. Exact output leaves out marks
        // wholly outside the clip too; the zoomed bubbles save only their merging.
        QTest::addColumn<double>("smaller");
        QTest::newRow("line leaving and coming back") << "noise" << int(PlotKind::line) << "y" << "" << 1.5;
        QTest::newRow("dashed line leaving and coming back")
            << "noise" << int(PlotKind::line) << "y" << "dashed" << 1.5;
        QTest::newRow("translucent line") << "noise" << int(PlotKind::line) << "x" << "translucent" << 1.5;
        QTest::newRow("levels, connectors crossing the edges")
            << "noise" << int(PlotKind::step) << "y" << "" << 1.5;
        QTest::newRow("area running off") << "noise" << int(PlotKind::area) << "y" << "" << 1.5;
        QTest::newRow("area to a lower curve") << "noise" << int(PlotKind::area) << "x" << "lower" << 1.5;
        QTest::newRow("sticks") << "noise" << int(PlotKind::stick) << "y" << "" << 1.5;
        QTest::newRow("line and symbols") << "noise" << int(PlotKind::lineSymbol) << "x" << "" << 1.5;
        QTest::newRow("error bars") << "marks" << int(PlotKind::scatter) << "y" << "" << 1.5;
        QTest::newRow("bubbles") << "marks" << int(PlotKind::bubble) << "x" << "" << 0.99;
        QTest::newRow("reversed logarithmic Y") << "noise" << int(PlotKind::line) << "y" << "log" << 1.5;
    }
    void zoomedExportsHoldWhatShows() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(QString, zoom);
        QFETCH(QString, style);
        QFETCH(double, smaller);
        // A dashed line sparse enough that dashes moved along it would show.
        const std::size_t rows = style == "dashed" ? 1500 : 10000;
        DenseOptions options;
        if (style == "dashed") options.lineStyle = LineStyle::dash;
        if (style == "translucent") options.alpha = 0.5;
        options.logY = style == "log";
        options.fillToLower = style == "lower";
        DensePage page(shape == "marks" ? "wave" : shape.toStdString(), static_cast<PlotKind>(kind),
                       shape == "marks" ? 2 : rows, options);
        if (shape == "marks") {
            const DenseMarks marks("noise", static_cast<PlotKind>(kind), rows);
            page.graph = marks.graph;
            page.project = marks.project;
        }
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        const DensePage whole = page;
        AxisSpec& axis = zoom == "x" ? page.graph.xAxis : page.graph.yAxis;
        axis.autoScale = false;
        // X runs over 0 … 100; Y about 0 (3 under the marks) a few tenths either way, or over
        // e^-3 … e^3 on the logarithmic axis.
        const double middle = shape == "marks" ? 3 : options.logY ? 1 : 0;
        if (zoom == "x")
            axis.min = 45, axis.max = 50;
        else if (options.logY)
            axis.min = middle * 0.8, axis.max = middle * 1.25, axis.reversed = true;
        else
            axis.min = middle - 0.1, axis.max = middle + 0.1;

        // The recorded drawing of the series, as vector output draws it.
        PrinterRecording recording;
        const HitMap hit = PlotRenderer(page.graph, page.project, 0).render(recording, page.size());
        const Rect plot = hit.plotArea;
        // The longest segment that comes into the plot: of the curve, or of the marks' error bars
        // (none longer than twice the largest error).
        double longest = 0;
        if (shape == "marks") {
            double largest = 0;
            for (const std::optional<double>& e : page.project.worksheets[0].columns[3].values)
                largest = std::max(largest, e.value_or(0));
            longest = kind == int(PlotKind::scatter) ? 2 * largest * plot.height / (axis.max - axis.min) : 0;
        } else {
            for (const HitMap::Curve& curve : hit.curves)
                for (std::size_t k = 1; k < curve.points.size(); ++k)
                    if (PlotRenderer::segmentIntersects(curve.points[k - 1], curve.points[k], plot.insetBy(-2, -2)))
                        longest = std::max(longest, std::hypot(curve.points[k].x - curve.points[k - 1].x,
                                                               curve.points[k].y - curve.points[k - 1].y));
        }
        // A bubble that shows reaches up to 11 points beyond the plot with its centre, and as far
        // again with its far side; a marker or a dash period a few points.
        const double reach = longest + 24;
        double farthest = 0;
        for (const Point& p : seriesPoints(recording, plot.insetBy(-1, -1)))
            farthest = std::max({farthest, plot.minX() - p.x, p.x - plot.maxX(), plot.minY() - p.y, p.y - plot.maxY()});
        QVERIFY2(farthest <= reach, qPrintable(QString("%1 outside the plot, %2 allowed").arg(farthest).arg(reach)));

        const std::string pdf = pdfOf(page, false), svg = svgOf(page, false);
        QVERIFY2(pdf.size() <= pdfOf(whole, false).size(), qPrintable(QString("%1 bytes zoomed").arg(pdf.size())));
        QVERIFY2(svg.size() <= svgOf(whole, false).size(), qPrintable(QString("%1 bytes zoomed").arg(svg.size())));
        verifyThinnedLikeExact(pdfOf(page, true), pdf, svgOf(page, true).size(), svg.size(), smaller);
    }

    // Dense translucent marks are as dark in every export: the SVG as librsvg draws it and the PDF
    // as poppler draws it at the PNG export's resolution are on average as dark as the PNG, within
    // 3 %. (A path of many translucent marks paints their overlaps once, so SVG wrote them lighter.)
    // Filled circles in a noisy band, whole and zoomed, each on its own and under dozens of others;
    // bubbles of an empty size column; a violin's points. The circles' alpha is 0.2: at 0.1 librsvg
    // and poppler round the alpha of each layer to 26 of 255, 2 % darker than cairo draws it.
    void translucentMarksAsDarkInEveryExport_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("zoomed");
        QTest::addColumn<int>("rows");
        QTest::newRow("band of circles") << int(PlotKind::scatter) << false << 200000;
        QTest::newRow("band of circles, zoomed") << int(PlotKind::scatter) << true << 200000;
        QTest::newRow("bubbles of an empty size column") << int(PlotKind::bubble) << false << 100000;
        QTest::newRow("violin points") << int(PlotKind::violin) << false << 200000;
    }
    void translucentMarksAsDarkInEveryExport() {
        QFETCH(int, kind);
        QFETCH(bool, zoomed);
        QFETCH(int, rows);
        DensePage page("noise", static_cast<PlotKind>(kind), static_cast<std::size_t>(rows));
        if (kind == int(PlotKind::bubble)) {
            const DenseMarks marks("unsized", PlotKind::bubble, static_cast<std::size_t>(rows));
            page.graph = marks.graph;
            page.project = marks.project;
        }
        PlotSpec& plot = page.graph.plots[0];
        if (kind == int(PlotKind::scatter)) plot.symbolSize = 2, plot.color.a = 0.2;
        if (zoomed) page.graph.xAxis.autoScale = false, page.graph.xAxis.min = 45, page.graph.xAxis.max = 50;
        page.graph.widthCM = 12;
        page.graph.heightCM = 9;
        page.project.graphs = {page.graph};
        const ExportPage exported = ExportPage::graph(page.graph);
        const std::vector<std::uint8_t> png = GraphExporter::fileData(exported, page.project, ExportFormat::png, 300);
        const std::vector<std::uint8_t> pdf = GraphExporter::fileData(exported, page.project, ExportFormat::pdf, 300);
        const std::vector<std::uint8_t> svg = GraphExporter::fileData(exported, page.project, ExportFormat::svg, 300);
        QImage bitmap;
        QVERIFY(bitmap.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        const ToolPicture poppler = popplerPicture(std::string(pdf.begin(), pdf.end()), 300);
        if (poppler.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(!poppler.image.isNull(), qPrintable(poppler.failure));
        const ToolPicture librsvg = rsvgPicture(std::string(svg.begin(), svg.end()), 300);
        QVERIFY2(!librsvg.image.isNull(), qPrintable(librsvg.failure));
        const double dark = meanDarkness(bitmap), fromPDF = meanDarkness(poppler.image),
                     fromSVG = meanDarkness(librsvg.image);
        const QString figures = QString("PNG %1, PDF %2, SVG %3").arg(dark).arg(fromPDF).arg(fromSVG);
        QVERIFY2(dark > 0.02, qPrintable(figures));
        QVERIFY2(std::abs(fromPDF / dark - 1) <= 0.03, qPrintable(figures));
        QVERIFY2(std::abs(fromSVG / dark - 1) <= 0.03, qPrintable(figures));
    }

    // Copies of one bubble beyond those that show are left out of vector output as of the screen
    // (where screenMatchesExactForMarks compares the pictures): 1,000 places under 200 copies each.
    void bubbleCopiesWrittenAFewTimes() {
        const DenseMarks marks("retraced even", PlotKind::bubble, 200000);
        DensePage page("wave", PlotKind::line, 2);
        page.graph = marks.graph;
        page.project = marks.project;
        const std::size_t exact = svgOf(page, true).size(), thinned = svgOf(page, false).size();
        QVERIFY2(thinned * 3 < exact, qPrintable(QString("%1 bytes thinned, %2 exact").arg(thinned).arg(exact)));
    }

    // Marks with nothing denser than the printer shows are written as before, byte for byte:
    // error bars, bubbles sized by a column.
    void smallMarkExportsUnchanged_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::newRow("error bars") << "noise" << int(PlotKind::scatter);
        QTest::newRow("error bars retraced") << "retraced" << int(PlotKind::line);
        QTest::newRow("bubbles") << "noise" << int(PlotKind::bubble);
        QTest::newRow("sticks") << "noise" << int(PlotKind::stick);
    }
    void smallMarkExportsUnchanged() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        const DenseMarks marks(shape, static_cast<PlotKind>(kind), 300);
        DensePage page("wave", PlotKind::line, 2);
        page.graph = marks.graph;
        page.project = marks.project;
        QCOMPARE(svgOf(page, false), svgOf(page, true));
        const std::vector<PDFStream> thinned = pdfStreams(pdfOf(page, false)), exact = pdfStreams(pdfOf(page, true));
        QCOMPARE(thinned.size(), exact.size());
        for (std::size_t k = 0; k < exact.size(); ++k) {
            QCOMPARE(thinned[k].dictionary, exact[k].dictionary);
            QVERIFY(thinned[k].content == exact[k].content);
        }
    }

    // Dense dashed, dotted and dash-dot lines are thinned on vector output keeping their dashes:
    // both files are smaller, and poppler's picture of the PDF at 300 dpi is as dark as the exact
    // one's within 3%, every 2 mm square of it within 8%.
    void denseDashedLinesThinnedLikeExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("smaller");
        QTest::newRow("noise, dashed") << "noise" << int(LineStyle::dash) << 3.0;
        QTest::newRow("noise, dotted") << "noise" << int(LineStyle::dot) << 3.0;
        QTest::newRow("wave, dash-dot") << "wave" << int(LineStyle::dashDot) << 3.0;
    }
    void denseDashedLinesThinnedLikeExact() {
        QFETCH(QString, shape);
        QFETCH(int, style);
        QFETCH(double, smaller);
        DenseOptions options;
        options.lineStyle = static_cast<LineStyle>(style);
        DensePage page(shape.toStdString(), PlotKind::line, 20000, options);
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        const std::string exactPDF = pdfOf(page, true), thinnedPDF = pdfOf(page, false);
        verifyThinnedSmaller(exactPDF, thinnedPDF, svgOf(page, true).size(), svgOf(page, false).size(), smaller);
        if (QTest::currentTestFailed()) return;
        const ToolPicture exact = popplerPicture(exactPDF, 300);
        if (exact.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(!exact.image.isNull(), qPrintable(exact.failure));
        const ToolPicture thinned = popplerPicture(thinnedPDF, 300);
        QVERIFY2(!thinned.image.isNull(), qPrintable(thinned.failure));
        verifyAsDarkAsExact(exact.image, thinned.image, 24);
    }

    // Pages with nothing denser than the printer shows are written as before, byte for byte.
    void smallVectorExportsUnchanged_data() {
        smallExportsUnchanged_data();
        for (PlotKind kind :
             {PlotKind::box, PlotKind::violin, PlotKind::heatmap, PlotKind::stackedColumn, PlotKind::pie})
            QTest::newRow(qPrintable(QString::number(int(kind)))) << int(kind);
    }
    void smallVectorExportsUnchanged() {
        QFETCH(int, kind);
        const DensePage page("wave", static_cast<PlotKind>(kind), 300);
        QCOMPARE(svgOf(page, false), svgOf(page, true));
        const std::vector<PDFStream> thinned = pdfStreams(pdfOf(page, false)), exact = pdfStreams(pdfOf(page, true));
        QCOMPARE(thinned.size(), exact.size());
        for (std::size_t k = 0; k < exact.size(); ++k) {
            QCOMPARE(thinned[k].dictionary, exact[k].dictionary);
            QVERIFY(thinned[k].content == exact[k].content);
        }
    }

    // Every kind reduced on a bitmap (lines turning back, energy levels, sticks, areas to the
    // baseline and between two curves) matches the exact picture within anti-aliasing: with gaps,
    // masked points, values either side of zero, a logarithmic axis, a translucent colour, a
    // dashed line and at 300 dpi.
    void reducedKindsMatchExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("logY");
        QTest::addColumn<bool>("between");
        QTest::addColumn<double>("perPoint");
        const int line = int(PlotKind::line), step = int(PlotKind::step), stick = int(PlotKind::stick),
                  area = int(PlotKind::area);
        const int solid = int(LineStyle::solid), dash = int(LineStyle::dash);
        QTest::newRow("line of 100 sweeps") << "sweeps" << line << 50000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("line retraced 100 times") << "passes" << line << 100000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("translucent sweeps") << "sweeps" << line << 50000 << 0.5 << solid << false << false << 1.5;
        QTest::newRow("dashed sweeps") << "sweeps" << line << 50000 << 1.0 << dash << false << false << 1.5;
        QTest::newRow("sweeps on a log axis") << "sweeps" << line << 50000 << 1.0 << solid << true << false << 1.5;
        QTest::newRow("sweeps with gaps") << "gaps" << line << 100000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("sweeps at 300 dpi") << "sweeps" << line << 30000 << 1.0 << solid << false << false << 300 / 72.0;
        QTest::newRow("levels") << "wave" << step << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("levels of sweeps") << "sweeps" << step << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("levels, translucent") << "wave" << step << 20000 << 0.6 << solid << false << false << 1.5;
        QTest::newRow("levels either side of zero") << "negative" << step << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("levels on a log axis") << "wave" << step << 20000 << 1.0 << solid << true << false << 1.5;
        QTest::newRow("levels with gaps") << "gaps" << step << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("levels at 300 dpi") << "wave" << step << 20000 << 1.0 << solid << false << false << 300 / 72.0;
        QTest::newRow("sticks") << "wave" << stick << 100000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("sticks either side of zero") << "negative" << stick << 100000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("sticks on a log axis") << "wave" << stick << 100000 << 1.0 << solid << true << false << 1.5;
        QTest::newRow("sticks of sweeps, masked") << "masked" << stick << 100000 << 0.6 << solid << false << false << 1.5;
        QTest::newRow("area") << "wave" << area << 50000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area of sweeps") << "sweeps" << area << 30000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area either side of zero, with gaps") << "gaps" << area << 50000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area on a log axis") << "negative" << area << 50000 << 1.0 << solid << true << false << 1.5;
        QTest::newRow("area between two curves") << "wave" << area << 50000 << 1.0 << solid << false << true << 1.5;
        QTest::newRow("area between two curves, sweeps") << "sweeps" << area << 30000 << 1.0 << solid << false << true << 1.5;
        // The same 1,000 points retraced 20 times: what a pass repeats of the ones before is left out.
        QTest::newRow("levels retraced") << "retraced" << step << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("levels retraced, translucent")
            << "retraced" << step << 20000 << 0.6 << solid << false << false << 1.5;
        QTest::newRow("levels retraced at 300 dpi")
            << "retraced" << step << 20000 << 1.0 << solid << false << false << 300 / 72.0;
        QTest::newRow("sticks retraced") << "retraced" << stick << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area retraced") << "retraced" << area << 20000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area retraced, translucent, dashed")
            << "retraced" << area << 20000 << 0.5 << dash << false << false << 1.5;
        QTest::newRow("area retraced at 300 dpi")
            << "retraced" << area << 20000 << 1.0 << solid << false << false << 300 / 72.0;
        // Outlines that turn back at every row: a cyclic scan (X back and forth as Y rises) and
        // measurements in random X order.
        QTest::newRow("area going back and forth")
            << "back and forth" << area << 8000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area in random X order") << "random order" << area << 8000 << 1.0 << solid << false << false << 1.5;
        QTest::newRow("area in random X order, translucent, at 300 dpi")
            << "random order" << area << 5000 << 0.5 << solid << false << false << 300 / 72.0;
        QTest::newRow("polar curve retraced, translucent")
            << "retraced" << int(PlotKind::polar) << 20000 << 0.5 << solid << false << false << 1.5;
        QTest::newRow("polar curve retraced at 300 dpi")
            << "retraced" << int(PlotKind::polar) << 20000 << 1.0 << solid << false << false << 300 / 72.0;
    }
    void reducedKindsMatchExact() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(double, alpha);
        QFETCH(int, style);
        QFETCH(bool, logY);
        QFETCH(bool, between);
        QFETCH(double, perPoint);
        DenseOptions options;
        options.alpha = alpha;
        options.lineStyle = static_cast<LineStyle>(style);
        options.logY = logY;
        options.fillToLower = between;
        options.pixelsPerPoint = perPoint;
        const DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows), options);
        const QImage exact = page.picture(false), reduced = page.picture(true);
        const Stray s = stray(exact, reduced);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(QString("mean difference %1, %2 of %3 painted pixels more than 64 levels off")
                                          .arg(s.meanDifference)
                                          .arg(s.far)
                                          .arg(s.painted)));
    }

    // Dashed, dotted and dash-dot lines on a bitmap keep their dashes: thinned as if solid, dotted
    // spikes lost a fifth of their darkness; rows in random order are painted as their dashes cut.
    // The picture is as dark as the exact one within 3%, every 16-pixel square within 8%. (cairo
    // dashes a path of many tiny segments from its coordinates rounded to 1/256 of a pixel, so
    // its dots drift along such a line, where ours follow its exact length: the squares, not
    // the pixels, are compared.)
    void dashedLinesOnBitmapsAsDarkAsExact_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("style");
        QTest::addColumn<double>("perPoint");
        const int dot = int(LineStyle::dot), dash = int(LineStyle::dash), dashDot = int(LineStyle::dashDot);
        QTest::newRow("dotted spikes") << "spikes" << 30000 << 1.0 << dot << 1.5;
        QTest::newRow("dotted noise") << "noise" << 30000 << 1.0 << dot << 1.5;
        QTest::newRow("dash-dot noise at 300 dpi") << "noise" << 20000 << 1.0 << dashDot << 300 / 72.0;
        QTest::newRow("dotted rows in random order") << "random order" << 1500 << 1.0 << dot << 1.5;
        QTest::newRow("dashed rows in random order, translucent") << "random order" << 1500 << 0.5 << dash << 1.5;
    }
    void dashedLinesOnBitmapsAsDarkAsExact() {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        QFETCH(double, alpha);
        QFETCH(int, style);
        QFETCH(double, perPoint);
        DenseOptions options;
        options.alpha = alpha;
        options.lineStyle = static_cast<LineStyle>(style);
        options.pixelsPerPoint = perPoint;
        const DensePage page(shape.toStdString(), PlotKind::line, static_cast<std::size_t>(rows), options);
        verifyAsDarkAsExact(page.picture(false), page.picture(true), 16);
    }

    // What reaches the context of a bitmap: a curve of 100 sweeps, 100 retraced passes, 10^5
    // sticks, 2 × 10^4 energy levels and a polar curve of 10^5 rows come as a small part of their
    // segments (and a fill of what they paint whole); exact output gets every one.
    void denseKindsReachTheContextReduced_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("most");  // segments a bitmap gets, at most, per 100 of exact output
        QTest::newRow("sweeps") << "sweeps" << int(PlotKind::line) << 100000 << 20;
        QTest::newRow("retraced passes") << "passes" << int(PlotKind::line) << 100000 << 20;
        QTest::newRow("sticks") << "wave" << int(PlotKind::stick) << 100000 << 20;
        QTest::newRow("levels") << "wave" << int(PlotKind::step) << 20000 << 20;
        // Levels of dense data are far wider than their points are apart: the connectors of the
        // levels near either side reach out of the plot, and what they paint inside lies on
        // pixels the levels paint whole.
        QTest::newRow("levels reaching past the plot's sides") << "wave" << int(PlotKind::step) << 20000 << 6;
        // Turning once slowly round the centre with a radius jumping pixels from row to row: it
        // crosses pixel rows and columns at every row, and only sectors round the centre thin it.
        QTest::newRow("polar curve, noisy radius") << "wave" << int(PlotKind::polar) << 100000 << 10;
        // The same 1,000 points retraced 20 times: a pass adds only what no pass before drew,
        // whatever the cap (levels and connectors butt, an area's outline and a polar curve
        // square, which StrokeCover cannot tell covered by the same stroke once more).
        QTest::newRow("levels retraced") << "retraced" << int(PlotKind::step) << 20000 << 20;
        QTest::newRow("area retraced") << "retraced" << int(PlotKind::area) << 20000 << 20;
        QTest::newRow("polar curve retraced") << "retraced" << int(PlotKind::polar) << 20000 << 20;
    }
    void denseKindsReachTheContextReduced() {
        QFETCH(QString, shape);
        QFETCH(int, kind);
        QFETCH(int, rows);
        QFETCH(int, most);
        const DensePage page(shape.toStdString(), static_cast<PlotKind>(kind), static_cast<std::size_t>(rows));
        auto segments = [&](bool reduced) {
            BitmapRecorder ctx(1.5);
            ctx.setDrawsForScreen(reduced);
            PlotRenderer(page.graph, page.project, 0).render(ctx, page.size());
            std::size_t n = 0;
            for (const RecordingContext::Call& call : ctx.calls()) {
                if (std::holds_alternative<RC::AddLine>(call)) ++n;
                if (const auto* lines = std::get_if<RC::AddLines>(&call)) n += lines->points.size() - 1;
            }
            return n;
        };
        const std::size_t exact = segments(false), reduced = segments(true);
        QVERIFY2(exact >= static_cast<std::size_t>(rows) - 1, qPrintable(QString::number(exact)));
        QVERIFY2(reduced * 100 <= exact * static_cast<std::size_t>(most),
                 qPrintable(QString("%1 of %2 segments").arg(reduced).arg(exact)));
    }

    // An area whose outline turns back at every row reaches a bitmap's context as no more than
    // its rows and the page's pixels can need, however its points lie: a cyclic scan (X back and
    // forth as Y rises) as its own polygon, measurements in random X order as runs of its pixels.
    void turningAreasReachTheContextBounded_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        QTest::newRow("back and forth") << "back and forth" << 8000;
        QTest::newRow("random X order") << "random order" << 20000;
    }
    void turningAreasReachTheContextBounded() {
        QFETCH(QString, shape);
        QFETCH(int, rows);
        const DensePage page(shape.toStdString(), PlotKind::area, static_cast<std::size_t>(rows));
        BitmapRecorder ctx(1.5);
        PlotRenderer(page.graph, page.project, 0).render(ctx, page.size());
        std::size_t points = 0;
        for (const RecordingContext::Call& call : ctx.calls()) {
            if (const auto* lines = std::get_if<RC::AddLines>(&call)) points += lines->points.size();
            if (const auto* path = std::get_if<RC::AddPath>(&call)) points += path->path.elements().size();
        }
        const double pixels = page.size().width * page.size().height * 1.5 * 1.5;
        QVERIFY2(static_cast<double>(points) <= 4 * (rows + pixels),
                 qPrintable(QString("%1 points for %2 rows on %3 pixels").arg(points).arg(rows).arg(pixels)));
    }

    // DenseFill on a bitmap's grid paints what the polygon fills within anti-aliasing, in paths
    // of no more rectangles than it allows, down to windows of no area; a polygon that does not
    // turn back, or has few edges, is left to be filled as it is.
    void denseFillPaintsThePolygon_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("sampled");
        QTest::newRow("random X order") << "random" << true;
        QTest::newRow("sweeps") << "sweeps" << true;
        QTest::newRow("back and forth, rows not asked") << "back and forth" << true;
        QTest::newRow("rising") << "rising" << false;
        QTest::newRow("few edges") << "few" << false;
    }
    void denseFillPaintsThePolygon() {
        QFETCH(QString, shape);
        QFETCH(bool, sampled);
        std::mt19937 random(9);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Point> polygon{{10, 95}};
        const int n = shape == "few" ? 300 : 6000;
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / n;
            double x = 10 + 180 * t, y = 50 - 30 * std::sin(12 * t) + 5 * (unit(random) - 0.5);
            if (shape == "random") x = 10 + 180 * unit(random), y = 50 - 30 * std::sin(x / 15) + 5 * (unit(random) - 0.5);
            if (shape == "sweeps") x = 10 + 180 * ((i % 300) / 300.0), y = 50 - 30 * std::sin(x / 15 + t) + 5 * unit(random);
            if (shape == "back and forth") x = i % 2 ? 190 : 10, y = 95 - 90 * t;
            polygon.push_back({x, y});
        }
        polygon.push_back({polygon.back().x, 95});
        const Rect window{5, 5, 190, 90};
        DenseFill::Grid grid = DenseFill::pixels(1);
        grid.rowsCrossed = shape != "back and forth";
        grid.rectsPerPath = 500;
        std::size_t largest = 0;
        auto picture = [&](bool dense, std::size_t& paths) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 200, 100);
            cairo_t* cr = cairo_create(surface);
            auto addPath = [&](const Path& path) {
                for (const Path::Element& e : path.elements()) {
                    if (e.kind == Path::Kind::moveTo) cairo_move_to(cr, e.points[0].x, e.points[0].y);
                    if (e.kind == Path::Kind::lineTo) cairo_line_to(cr, e.points[0].x, e.points[0].y);
                    if (e.kind == Path::Kind::closeSubpath) cairo_close_path(cr);
                }
            };
            bool drawn = false;
            if (dense) {
                drawn = DenseFill::fill(polygon, grid, window, [&](const Path& path) {
                    ++paths;
                    // Cut after a row of cells once it holds enough.
                    largest = std::max(largest, path.elements().size());
                    addPath(path);
                    cairo_fill(cr);
                });
            } else {
                cairo_move_to(cr, polygon[0].x, polygon[0].y);
                for (const Point& p : polygon) cairo_line_to(cr, p.x, p.y);
                cairo_fill(cr);
                drawn = true;
            }
            cairo_surface_flush(surface);
            std::vector<int> pixels;
            const int stride = cairo_image_surface_get_stride(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int row = 5; row < 95; ++row)
                for (int column = 5; column < 195; ++column) pixels.push_back(data[row * stride + column]);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            return drawn ? pixels : std::vector<int>{};
        };
        std::size_t paths = 0, none = 0;
        const std::vector<int> exact = picture(false, none), filled = picture(true, paths);
        QCOMPARE(!filled.empty(), sampled);
        QVERIFY2(largest <= 5 * (grid.rectsPerPath + 2 * 8 * 200), qPrintable(QString::number(largest)));
        if (!sampled) {
            QCOMPARE(paths, std::size_t(0));
        } else {
            double total = 0;
            std::size_t painted = 0;
            for (std::size_t i = 0; i < exact.size(); ++i) {
                total += std::abs(exact[i] - filled[i]);
                painted += exact[i] != 0;
            }
            QVERIFY(painted > 1000);
            // A tenth of the full range on average at most, over every painted pixel (cairo's own
            // picture of stripes finer than a pixel is sampled on 15 rows a pixel).
            QVERIFY2(total / static_cast<double>(painted) < 25.5, qPrintable(QString::number(total / painted)));
            QVERIFY(paths >= 1);
        }
        // Windows of no area or none at all: nothing painted, nothing broken.
        for (const Rect& empty : {Rect{5, 5, 0, 90}, Rect{5, 5, -10, -90}, Rect{5, 5, std::nan(""), 90},
                                  Rect{500, 500, 10, 10}}) {
            std::size_t calls = 0;
            DenseFill::fill(polygon, grid, empty, [&](const Path&) { ++calls; });
            QCOMPARE(calls, std::size_t(0));
        }
    }

    // A dense area on SVG keeps every attribute under 1 MB (librsvg refuses longer ones) and the
    // file smaller, where its exact fill would be one path of all its points.
    void denseAreaSVGAttributesStaySmall() {
        const DensePage page("sweeps", PlotKind::area, 150000);
        auto longestAttribute = [](const std::string& svg) {
            std::size_t longest = 0;
            for (std::size_t at = svg.find("=\""); at != std::string::npos; at = svg.find("=\"", at + 1)) {
                const std::size_t end = svg.find('"', at + 2);
                if (end == std::string::npos) break;
                longest = std::max(longest, end - at - 2);
                at = end;
            }
            return longest;
        };
        const std::string exact = svgOf(page, true), thinned = svgOf(page, false);
        QVERIFY2(longestAttribute(exact) > 1'000'000, qPrintable(QString::number(longestAttribute(exact))));
        QVERIFY2(longestAttribute(thinned) < 1'000'000, qPrintable(QString::number(longestAttribute(thinned))));
        QVERIFY2(thinned.size() < exact.size(),
                 qPrintable(QString("%1 bytes thinned, %2 exact").arg(thinned.size()).arg(exact.size())));
    }

    // The strokes left out are covered by the ones kept: a path retraced 40 times exactly comes
    // back as one pass (the same segments, in order); a sparse path, or one with too few segments,
    // is left alone.
    void strokeCoverLeavesOutWhatIsPaintedOver() {
        std::vector<Point> pass;
        for (int i = 0; i < 1000; ++i) pass.push_back({0.2 * i, 50 + 30 * std::sin(i * 0.05)});
        StrokeCover::Polylines retraced;
        for (int k = 0; k < 40; ++k) retraced.add(pass);
        const Rect window{0, 0, 200, 100};
        StrokeCover::Reduced out;
        for (const bool opaque : {true, false}) {
            StrokeCover::Pen pen(1, LineCap::round, LineJoin::round);
            pen.opaque = opaque;
            QVERIFY(StrokeCover::reduce(retraced, pen, 2, window, out));
            // Thin: nothing painted whole to fill; the first pass is kept and no more than a few
            // pieces of the others.
            QVERIFY(out.lines.segments() <= pass.size() + 40);
            QCOMPARE(out.lines[0].size(), pass.size());
            for (std::size_t i = 0; i < pass.size(); ++i) QCOMPARE(out.lines[0][i], pass[i]);
        }
        // The same pass once, and a sparse scatter of segments: nothing to leave out.
        StrokeCover::Polylines once, sparse;
        once.add(pass);
        std::mt19937 random(2);
        std::uniform_real_distribution<double> where(0, 200);
        for (int k = 0; k < 3000; ++k) {
            const Point a{where(random), where(random) / 2};
            const Point line[2] = {a, {a.x + 0.3, a.y + 0.3}};
            sparse.add(line);
        }
        StrokeCover::Pen pen(1, LineCap::round, LineJoin::round);
        QVERIFY(!StrokeCover::reduce(once, pen, 2, window, out));
        QVERIFY(!StrokeCover::reduce(sparse, pen, 2, window, out));
    }

    // A path retraced 30 times at device resolution (each pass a little off, well within a
    // sixteenth of a pixel of points on that grid) comes back as its first pass, the same points
    // in order; a segment
    // run backwards repeats one run forwards unless the line is dashed, where only single
    // segments are taken; a path with too few repeats, too few segments or on exact output is
    // left alone.
    void retracedSegmentsLeftOut() {
        std::vector<Point> pass;
        for (int i = 0; i < 200; ++i) pass.push_back({0.5 * i, 50 + std::round(640 * std::sin(0.1 * i)) / 32});
        StrokeCover::Polylines passes;
        std::vector<Point> all;
        for (int k = 0; k < 30; ++k)
            for (const Point& p : pass) all.push_back({p.x + 1e-4 * k, p.y - 1e-4 * k});
        passes.add(all);
        StrokeCover::Polylines out;
        QVERIFY(RetracedSegments::reduce(passes, 2, false, out));
        // The first pass, then the seam into the second (new), then nothing.
        QCOMPARE(out.size(), std::size_t(1));
        QCOMPARE(out[0].size(), pass.size() + 1);
        for (std::size_t i = 0; i < pass.size(); ++i) QCOMPARE(out[0][i], pass[i]);
        QVERIFY(!RetracedSegments::reduce(passes, INFINITY, false, out));

        // 100 single segments 30 times, every other time reversed: the same segments either way
        // round, but a dashed line's dashes start at its first point.
        StrokeCover::Polylines sticks;
        for (int k = 0; k < 3000; ++k) {
            const Point a{static_cast<double>(k % 100), 10}, b{static_cast<double>(k % 100), 60};
            const bool reversed = (k / 100) % 2 == 1;
            const Point line[2] = {reversed ? b : a, reversed ? a : b};
            sticks.add(line);
        }
        QVERIFY(RetracedSegments::reduce(sticks, 2, false, out));
        QCOMPARE(out.size(), std::size_t(100));
        QVERIFY(RetracedSegments::reduce(sticks, 2, true, out));
        QCOMPARE(out.size(), std::size_t(200));
        // A dashed polyline is left as it is: its later dashes would move.
        QVERIFY(!RetracedSegments::reduce(passes, 2, true, out));

        // A third moved by a pixel, no longer the same: too few repeat. So does a short path.
        StrokeCover::Polylines moved;
        std::vector<Point> shifted = all;
        for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i].y += 0.5 * static_cast<double>(i / pass.size());
        moved.add(shifted);
        QVERIFY(!RetracedSegments::reduce(moved, 2, false, out));
        StrokeCover::Polylines few;
        few.add(std::span<const Point>(all).first(1000));
        QVERIFY(!RetracedSegments::reduce(few, 2, false, out));
    }

    // A curve round a centre on vector output keeps its joins where at least half its segments
    // repeat: a wiggle of 5,000 segments run there and back exactly is its first way, one
    // triangle at the turn; one whose last segment back strays by a cell repeats one segment too
    // few and is left alone, though it is given up on only once the rest could not make half.
    void curveRetracedByHalfKeepsItsJoins() {
        std::vector<Point> line;
        for (int i = 0; i <= 5000; ++i) line.push_back({0.25 * i, 50 + 20 * std::sin(0.01 * i)});
        for (int i = 4999; i >= 0; --i) line.push_back(line[static_cast<std::size_t>(i)]);
        StrokeCover::Polylines once;
        Path joins;
        QVERIFY(RetracedSegments::reduceKeepingJoins(line, 2, once, joins));
        QCOMPARE(once.size(), std::size_t(1));
        QCOMPARE(once[0].size(), std::size_t(5001));
        QVERIFY(!joins.empty());
        line.back().y += 1;
        QVERIFY(!RetracedSegments::reduceKeepingJoins(line, 2, once, joins));
    }

    // On a dense opaque scribble the filled region lies where the strokes paint (every corner of
    // it within half a line width of some segment), and every stretch kept lies on a segment of
    // the path; a dashed path comes back as dashes no longer than the pattern's.
    void strokeCoverFillsOnlyWhatIsPainted() {
        std::mt19937 random(9);
        std::normal_distribution<double> noise(0, 8);
        StrokeCover::Polylines scribble;
        std::vector<Point> line;
        for (int k = 0; k < 60; ++k)
            for (int i = 0; i < 400; ++i) line.push_back({0.5 * i, 50 + noise(random)});
        scribble.add(line);
        const Rect window{0, 0, 200, 100};
        StrokeCover::Pen pen(1, LineCap::round, LineJoin::round);
        pen.opaque = true;
        StrokeCover::Reduced out;
        QVERIFY(StrokeCover::reduce(scribble, pen, 2, window, out));
        QVERIFY(!out.fill.empty());
        QVERIFY(out.lines.segments() * 4 < line.size());
        auto distance = [](Point p, Point a, Point b) {
            const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
            const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0;
            return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
        };
        auto nearest = [&](Point p) {
            double d = std::numeric_limits<double>::infinity();
            for (std::size_t i = 1; i < line.size(); ++i) d = std::min(d, distance(p, line[i - 1], line[i]));
            return d;
        };
        // Corners of the fill's rectangles, a sample of them.
        std::size_t checked = 0;
        const auto& elements = out.fill.elements();
        for (std::size_t e = 0; e < elements.size(); e += 37) {
            if (elements[e].pointCount() == 0) continue;
            QVERIFY2(nearest(elements[e].points[0]) <= 0.5 + 1e-9, "the fill reaches beyond the strokes");
            ++checked;
        }
        QVERIFY(checked > 20);
        for (std::size_t k = 0; k < out.lines.size(); ++k)
            for (const Point& p : out.lines[k]) QVERIFY(nearest(p) <= 1e-9);

        // Dashed: a polyline is left to cairo's dashing; its segments one by one (as connectors
        // come) are cut into their dashes, with nothing filled.
        pen.dash = {3, 2};
        QVERIFY(!StrokeCover::reduce(scribble, pen, 2, window, out));
        StrokeCover::Polylines segments;
        for (std::size_t i = 1; i < line.size(); ++i) segments.add(std::span<const Point>(line).subspan(i - 1, 2));
        QVERIFY(StrokeCover::reduce(segments, pen, 2, window, out));
        QVERIFY(out.fill.empty());
        for (std::size_t k = 0; k < out.lines.size(); ++k) {
            double length = 0;
            const auto dashPiece = out.lines[k];
            for (std::size_t i = 1; i < dashPiece.size(); ++i)
                length += std::hypot(dashPiece[i].x - dashPiece[i - 1].x, dashPiece[i].y - dashPiece[i - 1].y);
            QVERIFY2(length <= 3 + 1e-9, qPrintable(QString::number(length)));
        }
    }

    // A curve round a centre whose every seventh point lies far out (values far beyond a fixed
    // radial range): what it costs to reduce is bounded by the window, not by how far out the
    // points lie. A point 10^300 away gives the pieces one just past the window's edge gives, all
    // within the window grown by the pen's reach; the same holds for single dashed segments
    // (sticks), cut into their dashes where they reach into the window.
    void strokeCoverBoundedByTheWindow_data() {
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<bool>("dashed");
        QTest::newRow("opaque") << true << false;
        QTest::newRow("translucent") << false << false;
        QTest::newRow("dashed segments") << false << true;
    }
    void strokeCoverBoundedByTheWindow() {
        QFETCH(bool, opaque);
        QFETCH(bool, dashed);
        const Rect window{0, 0, 200, 150};
        const Point centre{100, 75};
        auto curve = [&](double far) {
            std::mt19937 random(3);
            std::uniform_real_distribution<double> noise(-10, 10);
            std::vector<Point> points;
            for (int i = 0; i < 5000; ++i) {
                const double a = 2 * std::numbers::pi * i / 5000 * 7;
                const double radius = i % 7 == 3 ? far : 50 + noise(random);
                points.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
            }
            StrokeCover::Polylines lines;
            if (!dashed) {
                lines.add(points);
            } else {
                for (std::size_t i = 1; i < points.size(); ++i)
                    lines.add(std::span<const Point>(points).subspan(i - 1, 2));
            }
            return lines;
        };
        StrokeCover::Pen pen(1.5, LineCap::square, LineJoin::round);
        pen.opaque = opaque;
        if (dashed) pen.dash = {4, 2};
        // The pen reaches 1.5 / 2 · √2 out, and a pixel more is walked.
        const double reach = 0.75 * std::sqrt(2.0) + 1 / 1.5;
        StrokeCover::Reduced edge, huge;
        QVERIFY(StrokeCover::reduce(curve(200), pen, 1.5, window, edge));
        QVERIFY(StrokeCover::reduce(curve(1e300), pen, 1.5, window, huge));
        const std::size_t edgePieces = edge.lines.segments(), hugePieces = huge.lines.segments();
        QVERIFY2(hugePieces <= edgePieces + edgePieces / 20 + 50,
                 qPrintable(QString("%1 pieces for points 10^300 away, %2 for points at the edge")
                                .arg(hugePieces)
                                .arg(edgePieces)));
        for (const Point& p : huge.lines.points)
            QVERIFY2(
                p.x >= -reach - 1e-9 && p.x <= 200 + reach + 1e-9 && p.y >= -reach - 1e-9 && p.y <= 150 + reach + 1e-9,
                qPrintable(text(p)));
    }

    // A polar page whose every eleventh row lies a thousand times beyond the fixed radial range
    // (10^5 pixels out, where cairo still draws it): the screen, which cuts the curve to what can
    // show before it reduces it, draws the exact picture within anti-aliasing; with the rows 10^300
    // out, it gets about as many segments as with them just past the page (somewhat more: sectors
    // round the centre, a pixel wide at the farthest point, thin nothing then).
    void farPolarCurveReducedToWhatShows() {
        auto page = [](double far) {
            DensePage page("polar", PlotKind::polar, 30000);
            auto& values = page.project.worksheets[0].columns[1].values;
            std::vector<std::optional<double>> radii(30000);
            for (std::size_t i = 0; i < radii.size(); ++i)
                radii[i] = i % 11 == 5 ? std::optional<double>(far) : values[i];
            values = Cells(radii);
            page.graph.yAxis.autoScale = false;
            page.graph.yAxis.max = 4;
            page.project.graphs = {page.graph};
            return page;
        };
        const DensePage far = page(4000);
        const QImage exact = far.picture(false), reduced = far.picture(true);
        const Stray s = stray(exact, reduced);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));

        auto segments = [](const DensePage& page) {
            BitmapRecorder ctx(1.5);
            PlotRenderer(page.graph, page.project, 0).render(ctx, page.size());
            std::size_t n = 0;
            for (const RecordingContext::Call& call : ctx.calls()) {
                if (std::holds_alternative<RC::AddLine>(call)) ++n;
                if (const auto* lines = std::get_if<RC::AddLines>(&call)) n += lines->points.size() - 1;
            }
            return n;
        };
        const std::size_t atEdge = segments(page(16)), huge = segments(page(1e300));
        QVERIFY2(huge <= 3 * atEdge / 2,
                 qPrintable(
                     QString("%1 segments for rows 10^300 out, %2 for rows just past the page").arg(huge).arg(atEdge)));
    }

    // A small graph of each kind is drawn into a bitmap export exactly as exact output draws it,
    // byte for byte: reduction acts only where it takes something out.
    void smallExportsUnchanged_data() {
        QTest::addColumn<int>("kind");
        for (PlotKind kind : {PlotKind::line, PlotKind::lineSymbol, PlotKind::scatter, PlotKind::area, PlotKind::stick,
                              PlotKind::step, PlotKind::column, PlotKind::bubble, PlotKind::polar, PlotKind::radar,
                              PlotKind::ternary})
            QTest::newRow(qPrintable(QString::number(int(kind)))) << int(kind);
    }
    void smallExportsUnchanged() {
        QFETCH(int, kind);
        DenseOptions options;
        options.pixelsPerPoint = 300 / 72.0;
        DensePage page("wave", static_cast<PlotKind>(kind), 300, options);
        const std::optional<GraphExporter::Bitmap> exported =
            GraphExporter::bitmap(ExportPage::graph(page.graph), page.project, 300);
        QVERIFY(exported);
        const QImage exact = page.picture(false, false);
        QCOMPARE(exported->image.width(), exact.width());
        QCOMPARE(exported->image.height(), exact.height());
        const std::uint8_t* rgba = exported->image.data();
        std::size_t differ = 0;
        for (int y = 0; y < exact.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(exact.constScanLine(y));
            for (int x = 0; x < exact.width(); ++x, rgba += 4) {
                // Straight colour, as the export writes it.
                const int a = qAlpha(row[x]);
                auto straight = [a](int c) { return a == 0 ? 0 : a == 255 ? c : std::min((c * 255 + a / 2) / a, 255); };
                differ += straight(qRed(row[x])) != rgba[0] || straight(qGreen(row[x])) != rgba[1] ||
                          straight(qBlue(row[x])) != rgba[2] || a != rgba[3];
            }
        }
        QCOMPARE(differ, std::size_t(0));
    }

    // Reference pages of every kind drawn here, for a reviewer.
    void referencePages() {
        SheetBuilder sheet;
        std::vector<std::optional<double>> xs, wave, peaks, low, sizes;
        for (int i = 0; i <= 20; ++i) {
            const double t = i * 0.5;
            xs.push_back(t);
            wave.push_back(i == 7 ? std::nullopt : std::optional<double>(3 + 2 * std::sin(t)));
            peaks.push_back(std::exp(-(t - 3) * (t - 3)) * 4 + std::exp(-(t - 7) * (t - 7) * 2) * 3 + 0.5);
            low.push_back(1 + 0.5 * std::cos(t));
            sizes.push_back(1 + (i * 7) % 5);
        }
        const Uuid x = sheet.add(xs);
        Column waveColumn = numberColumn(wave, "Wave");
        waveColumn.masked = std::vector<std::int64_t>{3, 12};
        const Uuid w = sheet.addColumn(waveColumn);
        const Uuid p = sheet.add(peaks, "Peaks");
        const Uuid lo = sheet.add(low, "Lower");
        const Uuid sz = sheet.add(sizes, "Size");
        Project project;
        project.worksheets.push_back(sheet.sheet);

        auto page = [&](const char* name, std::vector<PlotSpec> plots) {
            Graph g = graphOf(std::move(plots));
            const PlotRenderer r(g, project);
            QVERIFY(!writeReviewPNG(r, {340, 255}, name).isEmpty());
        };
        PlotSpec line = plotOf(PlotKind::lineSymbol, sheet.sheet, x, w);
        line.color = {0.85, 0.2, 0.2, 1};
        line.symbolSize = 4;
        PlotSpec area = plotOf(PlotKind::area, sheet.sheet, x, p);
        area.color = {0.2, 0.5, 0.85, 1};
        area.fillToColumnID = lo;
        page("series-lines-areas", {area, line});

        PlotSpec labelled = plotOf(PlotKind::scatter, sheet.sheet, x, p);
        labelled.pointLabels = true;
        labelled.color = {0.1, 0.45, 0.3, 1};
        PlotSpec sticks = plotOf(PlotKind::stick, sheet.sheet, x, lo);
        page("series-labels-sticks", {sticks, labelled});

        PlotSpec levels = plotOf(PlotKind::step, sheet.sheet, x, lo);
        levels.lineWidth = 1.5;
        PlotSpec bubbles = plotOf(PlotKind::bubble, sheet.sheet, x, p);
        bubbles.sizeColumnID = sz;
        bubbles.color = {0.55, 0.3, 0.75, 1};
        page("series-levels-bubbles", {bubbles, levels});

        PlotSpec columns = plotOf(PlotKind::column, sheet.sheet, x, lo);
        columns.color = {0.9, 0.6, 0.1, 0.5};
        PlotSpec stacked = plotOf(PlotKind::stackedColumn, sheet.sheet, x, p);
        page("series-columns", {columns, stacked});
    }
};

LUMETRAX_TEST_MAIN(SeriesDrawingTest)

}  // namespace series_drawing_test

#include "SeriesDrawingTest.moc"

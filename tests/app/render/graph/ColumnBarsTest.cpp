// Column bars: slot width from the closest positions, side-by-side positions of column plots
// with the stacked columns last, bar width fractions, baselines on linear and logarithmic axes,
// stack bases, footprints up to the error bars cut to the plot, unmappable points, and the bars a
// screen leaves out where X runs over the same places again and again, and dense bars composited
// on a bitmap from what each covers against cairo filling and stroking each, also where no bar
// reaches a tile of what can change.
#include <QtTest>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>

#include "app/render/dense/bar/BarParts.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/renderer/PassRecords.hpp"
#include "app/render/output/CairoContext.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"

namespace column_bars_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A plot rectangle 400 × 300 at the origin; X from 0 to 40/3 puts one data unit at 30 points.
const Rect plotRect{0, 0, 400, 300};

PlotRenderer::Axes axes(double yLo, double yHi, bool logY = false) {
    PlotRenderer::Axes a;
    a.x.lo = 0;
    a.x.hi = 40.0 / 3;
    a.y.lo = yLo;
    a.y.hi = yHi;
    a.y.log = logY;
    a.y2 = a.y;
    return a;
}

PlotRenderer::Prepared bars(PlotKind kind, std::vector<double> x, std::vector<double> y) {
    PlotRenderer::Prepared p;
    p.spec.id = Uuid::random();
    p.spec.kind = kind;
    p.series.x = std::move(x);
    p.series.y = std::move(y);
    return p;
}

PlotRenderer renderer() {
    return PlotRenderer(graphOf({}), Project{});
}

bool near(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 1e-9 && std::abs(a.y - b.y) < 1e-9 && std::abs(a.width - b.width) < 1e-9 &&
           std::abs(a.height - b.height) < 1e-9;
}

QString text(const Rect& r) {
    return QString("(%1, %2, %3, %4)").arg(r.x).arg(r.y).arg(r.width).arg(r.height);
}

#define COMPARE_RECT(a, b) QVERIFY2(near((a), (b)), qPrintable(text(a) + " instead of " + text(b)))

}  // namespace

class ColumnBarsTest : public QObject {
    Q_OBJECT
private slots:
    // Ten points 30 points apart: slot 30, bars 0.7 × 30 = 21 wide, centred on their points and
    // rising from y = 0 (page 300) to y = 5 (page 150).
    void onePlotOfTenColumns() {
        std::vector<double> x, y(10, 5);
        for (int i = 1; i <= 10; ++i) x.push_back(i);
        const auto p = bars(PlotKind::column, x, y);
        const auto groups = renderer().columnBars({p}, axes(0, 10), plotRect);
        QCOMPARE(groups.size(), std::size_t(1));
        const BarGroup& g = groups.at(p.spec.id);
        QCOMPARE(g.offset, 0.0);
        QCOMPARE(g.rects.size(), std::size_t(10));
        for (int i = 0; i < 10; ++i) COMPARE_RECT(g.rects[i], (Rect{30.0 * (i + 1) - 10.5, 150, 21, 150}));
        for (int i = 0; i < 10; ++i) COMPARE_RECT(g.footprint[i], g.rects[i]);
    }

    // Two column plots and stacked columns share three positions: w = 0.7 × 30 / 3 = 7, offsets
    // −7, 0 and +7 in that order whatever the order of the plots.
    void threePositions() {
        auto stacked = bars(PlotKind::stackedColumn, {1, 2}, {2, 3});
        auto first = bars(PlotKind::column, {1, 2}, {4, 4});
        auto second = bars(PlotKind::column, {1, 2}, {6, 6});
        std::vector<PlotRenderer::Prepared> prepared{stacked, first, second};
        PlotRenderer::stack(prepared);
        const auto groups = renderer().columnBars(prepared, axes(0, 10), plotRect);
        QCOMPARE(groups.size(), std::size_t(3));
        QCOMPARE(groups.at(first.spec.id).offset, -7.0);
        QCOMPARE(groups.at(second.spec.id).offset, 0.0);
        QCOMPARE(groups.at(stacked.spec.id).offset, 7.0);
        COMPARE_RECT(groups.at(first.spec.id).rects[0], (Rect{30 - 7 - 3.5, 180, 7, 120}));
        COMPARE_RECT(groups.at(stacked.spec.id).rects[1], (Rect{60 + 7 - 3.5, 210, 7, 90}));
    }

    void stackedSegmentsStandOnTheirBase() {
        std::vector<PlotRenderer::Prepared> prepared{bars(PlotKind::stackedColumn, {1}, {2}),
                                                     bars(PlotKind::stackedColumn, {1}, {3})};
        PlotRenderer::stack(prepared);
        const auto groups = renderer().columnBars(prepared, axes(0, 10), plotRect);
        // One position: w = 0.7 × 100 (a single x: a quarter of the width) = 70.
        COMPARE_RECT(groups.at(prepared[0].spec.id).rects[0], (Rect{30 - 35, 240, 70, 60}));
        COMPARE_RECT(groups.at(prepared[1].spec.id).rects[0], (Rect{30 - 35, 150, 70, 90}));
    }

    void slotAndWidth_data() {
        QTest::addColumn<std::vector<double>>("x");
        QTest::addColumn<double>("barWidth");  // NaN: unset
        QTest::addColumn<double>("width");
        QTest::newRow("a single point: a quarter of the plot's width") << std::vector<double>{5} << double(NAN) << 70.0;
        QTest::newRow("positions closer than half a point count as one")
            << std::vector<double>{1, 1.01, 3} << double(NAN) << 0.7 * 59.7;
        QTest::newRow("unsorted positions") << std::vector<double>{4, 1, 2} << double(NAN) << 21.0;
        // Many rows 0.2 points apart across 200 points: groups of positions within half a point of
        // their first stand 0.6 points apart, not a quarter of the plot.
        std::vector<double> dense;
        for (int k = 0; k < 1000; ++k) dense.push_back(k / 150.0);
        QTest::newRow("dense positions: groups over half a point apart") << dense << double(NAN) << 0.7 * 0.6;
        std::reverse(dense.begin(), dense.end());
        QTest::newRow("dense positions falling") << dense << double(NAN) << 0.7 * 0.6;
        QTest::newRow("positions within half a point: one position")
            << std::vector<double>{1, 1.005, 1.01} << double(NAN) << 70.0;
        QTest::newRow("bar width above 1 is 1") << std::vector<double>{1, 2} << 2.0 << 30.0;
        QTest::newRow("bar width 0 is 0.05") << std::vector<double>{1, 2} << 0.0 << 1.5;
        QTest::newRow("bar width 0.5") << std::vector<double>{1, 2} << 0.5 << 15.0;
    }
    void slotAndWidth() {
        QFETCH(std::vector<double>, x);
        QFETCH(double, barWidth);
        QFETCH(double, width);
        auto p = bars(PlotKind::column, x, std::vector<double>(x.size(), 5));
        if (!std::isnan(barWidth)) p.spec.barWidth = barWidth;
        const auto groups = renderer().columnBars({p}, axes(0, 10), plotRect);
        for (const Rect& r : groups.at(p.spec.id).rects)
            QVERIFY2(std::abs(r.width - width) < 1e-9, qPrintable(text(r)));
    }

    void baselines_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<bool>("log");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("height");
        // −5 … 5: y = −3 hangs from page 150 (y = 0) down to page 240.
        QTest::newRow("negative value hangs from zero") << -5.0 << 5.0 << false << -3.0 << 150.0 << 90.0;
        // 2 … 10: every bar rises from the bottom edge (y = 2).
        QTest::newRow("axis above zero: from its minimum") << 2.0 << 10.0 << false << 6.0 << 150.0 << 150.0;
        QTest::newRow("axis below zero: from its minimum") << -10.0 << -2.0 << false << -6.0 << 150.0 << 150.0;
        // Logarithmic 1 … 100: from the bottom; y = 10 is halfway up.
        QTest::newRow("logarithmic: from the minimum") << 1.0 << 100.0 << true << 10.0 << 150.0 << 150.0;
    }
    void baselines() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(bool, log);
        QFETCH(double, y);
        QFETCH(double, top);
        QFETCH(double, height);
        const auto p = bars(PlotKind::column, {1}, {y});
        const auto groups = renderer().columnBars({p}, axes(lo, hi, log), plotRect);
        const Rect r = groups.at(p.spec.id).rects.at(0);
        QVERIFY2(std::abs(r.y - top) < 1e-9 && std::abs(r.height - height) < 1e-9, qPrintable(text(r)));
    }

    // Footprints reach up to the top of the error bar and no further than the plot's top edge.
    void footprints() {
        auto p = bars(PlotKind::column, {1, 2, 3}, {5, 9, 5});
        p.series.error = std::vector<double>{1, 3, 0};
        const auto groups = renderer().columnBars({p}, axes(0, 10), plotRect);
        const BarGroup& g = groups.at(p.spec.id);
        COMPARE_RECT(g.footprint[0], (Rect{30 - 10.5, 120, 21, 180}));
        COMPARE_RECT(g.footprint[1], (Rect{60 - 10.5, 0, 21, 300}));  // 12 lies above the plot
        COMPARE_RECT(g.footprint[2], g.rects[2]);
    }

    // A point that does not map has no bar; the others keep the width of their spacing.
    void unmappablePointsHaveNoBar() {
        const auto p = bars(PlotKind::column, {1, 2, 3}, {10, -1, 10});
        const auto groups = renderer().columnBars({p}, axes(1, 100, true), plotRect);
        const BarGroup& g = groups.at(p.spec.id);
        QCOMPARE(g.rects.size(), std::size_t(2));
        QCOMPARE(g.rects[0].width, 0.7 * 60);
        COMPARE_RECT(g.rects[1], (Rect{90 - 21, 150, 42, 150}));
    }

    // Only column kinds get a group; a plot on the right axis uses the right axis' range.
    void groupsAndAxes() {
        auto left = bars(PlotKind::column, {1}, {5});
        auto right = bars(PlotKind::column, {2}, {5});
        right.spec.onRightAxis = true;
        auto line = bars(PlotKind::line, {1}, {5});
        Graph g = graphOf({});
        g.useY2 = true;
        PlotRenderer r(g, Project{});
        auto a = axes(0, 10);
        a.y2.hi = 20;
        const auto groups = r.columnBars({left, right, line}, a, plotRect);
        QCOMPARE(groups.size(), std::size_t(2));
        QCOMPARE(groups.at(left.spec.id).rects[0].y, 150.0);
        QCOMPARE(groups.at(right.spec.id).rects[0].y, 225.0);
    }

    // Through cairo: two column plots and a stack of two, filled as the series drawing fills
    // them, with the column plots' error bars shifted onto their bars.
    void throughCairo() {
        auto a = bars(PlotKind::column, {1, 2, 3}, {4, 6, 5});
        a.series.error = std::vector<double>{1, 0.5, 2};
        a.spec.color = RGBAColor{0.1, 0.3, 0.8, 1};
        auto b = bars(PlotKind::column, {1, 2, 3}, {3, 2, 7});
        b.spec.color = RGBAColor{0.9, 0.5, 0.1, 1};
        auto s1 = bars(PlotKind::stackedColumn, {1, 2, 3}, {2, 3, 1});
        s1.spec.color = RGBAColor{0.2, 0.6, 0.3, 1};
        auto s2 = bars(PlotKind::stackedColumn, {1, 2, 3}, {1, 2, 4});
        s2.spec.color = RGBAColor{0.6, 0.2, 0.6, 1};
        std::vector<PlotRenderer::Prepared> prepared{a, b, s1, s2};
        PlotRenderer::stack(prepared);
        PlotRenderer::Axes ax = axes(0, 10);
        ax.x.lo = 0.5;
        ax.x.hi = 3.5;
        const PlotRenderer r = renderer();
        const auto groups = r.columnBars(prepared, ax, plotRect);
        const auto maps = r.mappers(ax, plotRect);

        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
        cairo_t* cr = cairo_create(surface);
        {
            CairoContext ctx(cr);
            ctx.setFillColor(Color::white());
            ctx.fill(plotRect);
            for (const auto& p : prepared) {
                const BarGroup& g = groups.at(p.spec.id);
                ctx.saveGState();
                for (const Rect& rect : g.rects) {
                    ctx.setFillColor(Color::fromRGBA(p.spec.color).withAlpha(p.spec.color.a * 0.85));
                    ctx.fill(rect);
                    ctx.setStrokeColor(Color::black());
                    ctx.setLineWidth(0.5);
                    ctx.stroke(rect);
                }
                ctx.restoreGState();
                PlotRenderer::drawErrorBars(p, PlotRenderer::PagePoints::of(p.series, maps[0], maps[1]), plotRect,
                                            maps[0], maps[1], g.offset, ctx);
            }
        }
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        auto argb = [&](double x, double y) {
            return *reinterpret_cast<const std::uint32_t*>(data + int(y) * stride + int(x) * 4);
        };
        // Positions 400/3 points apart exceed a quarter of the width, so the slot is 100 points:
        // three positions of 0.7 × 100 / 3 each; the first column plot stands left of x = 1, the
        // stack right of it.
        const double w = 0.7 * 100 / 3, x1 = 400.0 / 6;
        // A channel c at 85 % over white.
        auto over = [](double c) { return int(std::lround(255 * (0.85 * c + 0.15))); };
        auto channel = [&](double x, double y, int shift) { return int((argb(x, y) >> shift) & 0xFF); };
        QCOMPARE(argb(x1 - w + 2, 280) >> 24, 0xFFu);
        QVERIFY(std::abs(channel(x1 - w + 2, 280, 0) - over(0.8)) <= 1);  // the first column plot, blue
        QVERIFY(std::abs(channel(x1 + w + 2, 280, 8) - over(0.6)) <= 1);  // the stack's lower segment, green
        QVERIFY(std::abs(channel(x1 + w + 2, 300 - 30 * 2.5, 16) - over(0.6)) <= 1);  // its upper one, purple
        // The first plot's error bar rises above its bar (y 4 + 1), on the bar's centre.
        for (int shift : {0, 8, 16}) QVERIFY(channel(x1 - w, 300 - 30 * 4.8, shift) < 0x80);
        if (qEnvironmentVariableIsSet("LUMETRAX_RENDER_OUT"))
            cairo_surface_write_to_png(surface, (qgetenv("LUMETRAX_RENDER_OUT") + "/bars.png").constData());
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Dense bars composited from what each covers of each pixel give the pixels cairo gives
    // filling and stroking each in turn, within its rounding: bars thinner than a pixel by the
    // hundred on few places (on a baseline and floating, some of no height), outlines with a hole
    // (bars wider than the line), a translucent outline, bars reaching beyond the surface and the
    // clip, a flipped transform and 300 dpi.
    void compositedAsCairoPaints_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("places");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("tallest");
        QTest::addColumn<double>("strokeAlpha");
        QTest::addColumn<bool>("clipped");
        QTest::newRow("thin bars on few places") << 1.5 << false << 20000 << 60 << 0.3 << 120.0 << 1.0 << false;
        QTest::newRow("outlines with a hole") << 1.5 << false << 3000 << 30 << 7.0 << 120.0 << 1.0 << false;
        // Wider than high, walked row by row, across tiles of pixel columns, holes and all.
        QTest::newRow("low outlines wider than a tile") << 1.5 << false << 3000 << 30 << 60.0 << 8.0 << 1.0 << false;
        QTest::newRow("translucent outlines") << 1.5 << false << 5000 << 40 << 2.0 << 120.0 << 0.4 << false;
        QTest::newRow("beyond the surface and the clip") << 1.5 << false << 5000 << 40 << 1.2 << 120.0 << 1.0 << true;
        QTest::newRow("flipped, at 300 dpi") << 300 / 72.0 << true << 20000 << 60 << 0.3 << 120.0 << 1.0 << true;
    }
    void compositedAsCairoPaints() {
        QFETCH(double, scale);
        QFETCH(bool, flipped);
        QFETCH(int, count);
        QFETCH(int, places);
        QFETCH(double, width);
        QFETCH(double, tallest);
        QFETCH(double, strokeAlpha);
        QFETCH(bool, clipped);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Rect> rects;
        for (int i = 0; i < count; ++i) {
            const double x = 10 + (i % places) * 300.0 / places + 0.05 * unit(random);
            const double h = i % 17 == 0 ? 0 : i % 5 == 0 ? 0.4 * unit(random) : tallest * unit(random);
            // Every other place floats; some bars reach over the page's edges.
            const double bottom = (i % places) % 2 ? 160 - 40 * unit(random) : 200;
            rects.push_back({x, bottom - h, width, h});
        }
        rects.push_back({-30, -50, 50, 400});
        const Color fill{0.2, 0.4, 0.8, 0.85}, stroke{0.1, 0, 0, strokeAlpha};
        const int w = static_cast<int>(std::ceil(340 * scale)), h = static_cast<int>(std::ceil(220 * scale));
        bool declined = false;
        auto picture = [&](bool composited) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            if (flipped) {
                cairo_translate(cr, 0, h);
                cairo_scale(cr, scale, -scale);
            } else {
                cairo_scale(cr, scale, scale);
            }
            {
                CairoContext ctx(cr);
                ctx.setFillColor(Color::white());
                ctx.fill({0, 0, 340, 220});
                if (clipped) ctx.clip({20.3, 15.7, 250.45, 170.2});
                if (composited) {
                    declined = !ctx.drawBars(rects, fill, stroke, 0.5);
                } else {
                    for (const Rect& r : rects) {
                        ctx.setFillColor(fill);
                        ctx.fill(r);
                        ctx.setStrokeColor(stroke);
                        ctx.setLineWidth(0.5);
                        ctx.stroke(r);
                    }
                }
            }
            cairo_destroy(cr);
            return surface;
        };
        cairo_surface_t* exact = picture(false);
        cairo_surface_t* composited = picture(true);
        QVERIFY(!declined);
        const unsigned char* e = cairo_image_surface_get_data(exact);
        const unsigned char* c = cairo_image_surface_get_data(composited);
        const int stride = cairo_image_surface_get_stride(exact);
        // The pixel rows and columns the clip's edges cross: there cairo cuts each bar by the
        // clip's shape, the composite by its cover (the one or the other part of the pixel).
        const std::vector<double> edgeColumns{20.3 * scale, (20.3 + 250.45) * scale};
        const std::vector<double> edgeRows = flipped ? std::vector<double>{h - 15.7 * scale, h - (15.7 + 170.2) * scale}
                                                     : std::vector<double>{15.7 * scale, (15.7 + 170.2) * scale};
        auto onEdge = [&](int x, int y) {
            if (!clipped) return false;
            for (double at : edgeColumns)
                if (std::floor(at) == x) return true;
            for (double at : edgeRows)
                if (std::floor(at) == y) return true;
            return false;
        };
        double total = 0;
        int largest = 0, painted = 0, off = 0, largestOnEdge = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const auto p = *reinterpret_cast<const std::uint32_t*>(e + y * stride + x * 4);
                const auto q = *reinterpret_cast<const std::uint32_t*>(c + y * stride + x * 4);
                painted += p != 0xffffffffu;
                int most = 0;
                for (int shift : {0, 8, 16, 24})
                    most = std::max(most, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
                total += most;
                if (onEdge(x, y)) {
                    largestOnEdge = std::max(largestOnEdge, most);
                    continue;
                }
                largest = std::max(largest, most), off += most > 8;
            }
        if (qEnvironmentVariableIsSet("LUMETRAX_RENDER_OUT")) {
            cairo_surface_write_to_png(exact, (qgetenv("LUMETRAX_RENDER_OUT") + "/bars-exact.png").constData());
            cairo_surface_write_to_png(composited,
                                       (qgetenv("LUMETRAX_RENDER_OUT") + "/bars-composited.png").constData());
        }
        cairo_surface_destroy(exact);
        cairo_surface_destroy(composited);
        const QString text = QString(
                                 "mean %1, largest %2 (%3 on the clip's edges), %4 of %5 painted off by more "
                                 "than 8 levels")
                                 .arg(total / painted)
                                 .arg(largest)
                                 .arg(largestOnEdge)
                                 .arg(off)
                                 .arg(painted);
        QVERIFY2(painted > 10000, "too little painted");
        QVERIFY2(total / painted <= 2 && off * 100 <= painted && largest <= 48 && largestOnEdge <= 64,
                 qPrintable(text));
    }

    // Bars that between them span the surface but of which none reaches a tile of it (each lies
    // wholly above or below it, as bars of huge values beside a fixed range do), then the same
    // with one bar reaching only the first tile: what shows is painted, and the tiles with no
    // bars are walked over none.
    void barsReachingNoTile_data() {
        QTest::addColumn<bool>("oneShows");
        QTest::newRow("no bar shows") << false;
        QTest::newRow("one bar in the first tile") << true;
    }
    void barsReachingNoTile() {
        QFETCH(bool, oneShows);
        std::vector<Rect> rects;
        for (int i = 0; i < 5000; ++i) {
            const double x = 10 + (i % 300);
            rects.push_back(i % 2 ? Rect{x, -400, 0.8, 200} : Rect{x, 300, 0.8, 150});
        }
        if (oneShows) rects.push_back({4, 100, 20, 50});
        const int w = 340, h = 220;
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(surface);
        bool drawn = false;
        {
            CairoContext ctx(cr);
            ctx.setFillColor(Color::white());
            ctx.fill({0, 0, double(w), double(h)});
            drawn = ctx.drawBars(rects, {0.2, 0.4, 0.8, 1}, {0, 0, 0, 1}, 0.5);
        }
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int painted = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                painted += *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x) != 0xffffffffu;
        cairo_surface_destroy(surface);
        QVERIFY(drawn);
        // The one bar and its outline, x 3.75 to 24.25 and y 99.75 to 150.25: 22 × 52 pixels, those
        // at its edges in part.
        QCOMPARE(painted, oneShows ? 22 * 52 : 0);
    }

    // Bars in X order on one baseline, each overlapping thousands of later ones: a bar is cut where
    // the fourth later bar reaching over its top (or ending there) stands, plus the outline and two
    // pixels, and left out where that bar stands within a quarter pixel of its own left edge, as
    // a scan of every later bar finds. The rising peaks find their cover 2,000 bars on, past
    // blocks of lower bars; a bar with a missing edge is kept and covers nothing. A drawing let go of
    // stops instead.
    void orderedBarsCutWhereCovered() {
        std::vector<Rect> rects;
        const double step = 0.01, w = 40;
        for (int i = 0; i < 20000; ++i) {
            const double h = i % 500 == 250 ? 40 + i / 500 : 10 + (i * 7919) % 13;
            rects.push_back({step * i, 100 - h, w, h});
        }
        rects[1234].y = NAN;
        const double lineWidth = 0.5, margin = lineWidth / 2 + 1;
        const auto shown = BarCover::shown(rects, 1, 0.85, lineWidth);
        QVERIFY(shown);
        std::vector<std::optional<Rect>> drawn(rects.size());
        for (const BarCover::Shown& s : *shown) {
            QVERIFY(s.index < rects.size() && !drawn[s.index]);
            drawn[s.index] = s.rect;
        }
        std::size_t cut = 0, leftOut = 0;
        for (std::size_t b = 0; b < rects.size(); ++b) {
            std::optional<Rect> expected = rects[b];
            if (!std::isnan(rects[b].y)) {
                int covering = 0;
                for (std::size_t j = b + 1; j < rects.size() && rects[j].x < rects[b].x + w; ++j) {
                    if (std::isnan(rects[j].y) || !(rects[j].y == rects[b].y || rects[j].y <= rects[b].y - margin))
                        continue;
                    if (++covering < 4) continue;
                    const double right = rects[j].x + lineWidth + 2;
                    if (rects[j].x - rects[b].x <= 0.25)
                        expected.reset();
                    else if (right < rects[b].x + w)
                        expected = Rect{rects[b].x, rects[b].y, right - rects[b].x, rects[b].height};
                    break;
                }
            }
            QVERIFY2(drawn[b].has_value() == expected.has_value(), qPrintable(QString("bar %1").arg(b)));
            if (!expected) {
                ++leftOut;
                continue;
            }
            QVERIFY2(std::abs(drawn[b]->width - expected->width) < 1e-9, qPrintable(QString("bar %1").arg(b)));
            QCOMPARE(drawn[b]->y, expected->y);
            cut += expected->width < w;
        }
        // Every peak but the last four is cut, and most bars are left out.
        QVERIFY(cut >= 36);
        QVERIFY(leftOut > 15000);
        // A drawing let go of does not look for the cover of its bars.
        TaskControl::State state;
        state.cancel();
        const TaskControl::Scope scope(state);
        bool stopped = false;
        try {
            BarCover::shown(rects, 1, 0.85, lineWidth);
        } catch (const TaskControl::Cancelled&) {
            stopped = true;
        }
        QVERIFY(stopped);
    }

    // Bars out of X order (three places visited in turn, heights rising 1 … 50 and starting again
    // at each) on one baseline: a bar is left out exactly when at least 4 later bars at its own
    // place (85 % fills: 0.15^4 lets under half a level through) end at its height or beyond it by
    // half the outline and a pixel; what stands at other places, or overlaps it from elsewhere,
    // never counts. Bars with a missing edge and bars alone at their place are kept; a kept bar
    // with 4 later ones at its place is cut from below where the fourth tallest of them ends.
    void repeatedPlacesLeaveOutCoveredBars() {
        std::vector<Rect> rects;
        for (int i = 0; i < 3000; ++i) {
            const double h = 1 + (i / 3) % 50;
            rects.push_back({10.0 * (i % 3), 100 - h, 4, h});
        }
        rects[1500].y = NAN;                // a missing edge
        rects.push_back({5, 100 - 1, 4, 1});  // alone, under the taller bars to either side
        rects.push_back({0, 0, 4, 100});      // over everything at x = 0, once: not enough alone
        const double margin = 0.5 / 2 + 1;
        const auto shown = BarCover::shown(rects, 1, 0.85, 0.5);
        QVERIFY(shown);
        std::vector<bool> kept(rects.size(), false);
        std::size_t cut = 0;
        for (const BarCover::Shown& s : *shown) {
            QVERIFY(s.index < rects.size() && !kept[s.index]);
            kept[s.index] = true;
            QVERIFY(s.rect.x == rects[s.index].x && s.rect.width == rects[s.index].width);
            // A bar cut from below keeps its top and is drawn down to a smoothed edge below the top
            // of the fourth later bar at its place, on its baseline; none is cut from above.
            QCOMPARE(s.rect.y, rects[s.index].y);
            if (s.rect.height == rects[s.index].height || std::isnan(s.rect.y)) continue;
            ++cut;
            std::vector<double> tops;
            for (std::size_t j = s.index + 1; j < rects.size(); ++j)
                if (rects[j].x == rects[s.index].x && rects[j].maxY() == rects[s.index].maxY())
                    tops.push_back(rects[j].y);
            std::sort(tops.begin(), tops.end());
            QVERIFY(tops.size() >= 4);
            QCOMPARE(s.rect.maxY(), tops[3] + margin);
        }
        QVERIFY(cut >= 10);
        std::size_t left = 0;
        for (std::size_t b = 0; b < rects.size(); ++b) {
            std::size_t covering = 0;
            for (std::size_t j = b + 1; j < rects.size(); ++j)
                if (rects[j].x == rects[b].x && (rects[j].y == rects[b].y || rects[j].y <= rects[b].y - margin))
                    ++covering;
            const bool expected = std::isnan(rects[b].y) || covering < 4;
            QVERIFY2(kept[b] == expected, qPrintable(QString("bar %1").arg(b)));
            left += !kept[b];
        }
        QVERIFY(left > 2000);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ColumnBarsTest)

}  // namespace column_bars_test

#include "ColumnBarsTest.moc"

// Dashed polylines thinned for a grid with their dashes kept: painted by cairo at the grid's
// resolution, the dashed part with the pattern and the solid part without, they show what the
// whole line dashed by cairo shows (smooth, noisy, spiky and turning lines; dashed, dotted and
// dash-dot; round and butt caps), within a few per cent of darkness in every block of the
// picture, and reach cairo as a small share of their points. A smooth line stays one dashed path;
// noise is mostly solid. Cut into its dashes, a line paints what it paints dashed.
#include <QtTest>

#include <cairo.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "app/render/dense/stroke/DashedStroke.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "support/QtTestMain.hpp"

namespace dashed_stroke_test {

using namespace lumetrax;
using Polylines = StrokeCover::Polylines;

namespace {

// The picture: 600 × 300 pixels, a unit a pixel.
constexpr int width = 600, height = 300;

std::vector<Point> line(const QString& shape, int n) {
    std::vector<Point> points;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n, x = 10 + 580 * t;
        double y = 150 + 100 * std::sin(9 * t);
        if (shape == "noise") y = 150 + 30 * std::sin(9 * t) + 25 * noise(random);
        // 32 periods across: steep, and each column's stretch smooth.
        if (shape == "wave") y = 150 + 100 * std::sin(2 * std::numbers::pi * 32 * t);
        if (shape == "spikes") y = i % 300 == 0 ? 20 : 250 + 2 * std::abs(noise(random));
        // Smooth in parts, noisy in others.
        if (shape == "mixed") y += (i / (n / 8)) % 2 ? 20 * noise(random) : 0;
        points.push_back({x, y});
    }
    return points;
}

std::vector<double> dashOf(const QString& style, double w) {
    if (style == "dot") return {0.01, 2.5 * w};
    if (style == "dashDot") return {5 * w, 2.5 * w, 0.01, 2.5 * w};
    return {5 * w, 3 * w};
}

struct Picture {
    cairo_surface_t* surface;
    cairo_t* cr;
    Picture(double w, LineCap cap) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cr = cairo_create(surface);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, w);
        cairo_set_line_cap(cr, cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    }
    ~Picture() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    void add(std::span<const Point> points) {
        cairo_move_to(cr, points[0].x, points[0].y);
        for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
    }
    void stroke(const Polylines& lines, const std::vector<double>& dash) {
        for (std::size_t k = 0; k < lines.size(); ++k) add(lines[k]);
        cairo_set_dash(cr, dash.data(), static_cast<int>(dash.size()), 0);
        cairo_stroke(cr);
    }
    // Mean darkness of blocks of 20 × 20 pixels.
    std::vector<double> blocks() {
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        std::vector<double> out((width / 20) * (height / 20), 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out[(y / 20) * (width / 20) + x / 20] += (255 - data[y * stride + 4 * x]) / 255.0 / 400;
        return out;
    }
};

}  // namespace

class DashedStrokeTest : public QObject {
    Q_OBJECT
private slots:
    void thinnedDashesPaintAsTheLine_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<bool>("round");
        QTest::addColumn<double>("fewer");  // the line's points over those thinned, at least
        QTest::addColumn<int>("part");      // points a part on a thread of its own; 0: as the app does
        QTest::newRow("smooth, dashed") << "smooth"
                                        << "dash" << 30000 << 1.0 << true << 20.0 << 0;
        QTest::newRow("smooth, dotted") << "smooth"
                                        << "dot" << 30000 << 1.0 << true << 20.0 << 0;
        QTest::newRow("smooth, dash-dot, wide") << "smooth"
                                                << "dashDot" << 30000 << 2.5 << true << 20.0 << 0;
        QTest::newRow("wave, dashed") << "wave"
                                      << "dash" << 30000 << 1.0 << true << 4.0 << 0;
        QTest::newRow("wave, dotted") << "wave"
                                      << "dot" << 30000 << 1.0 << true << 4.0 << 0;
        QTest::newRow("wave, dash-dot, butt") << "wave"
                                              << "dashDot" << 30000 << 1.0 << false << 4.0 << 0;
        QTest::newRow("noise, dashed") << "noise"
                                       << "dash" << 30000 << 1.0 << true << 3.0 << 0;
        // Noise 25 pixels deep: the dots standing apart in its tails are written one by one.
        QTest::newRow("noise, dotted") << "noise"
                                       << "dot" << 30000 << 1.0 << true << 1.2 << 0;
        QTest::newRow("noise, dash-dot, butt") << "noise"
                                               << "dashDot" << 30000 << 1.0 << false << 3.0 << 0;
        QTest::newRow("spikes, dotted") << "spikes"
                                        << "dot" << 30000 << 1.0 << true << 5.0 << 0;
        QTest::newRow("mixed, dashed") << "mixed"
                                       << "dash" << 30000 << 1.5 << true << 5.0 << 0;
        // In parts on threads, each starting where the pattern stands there.
        QTest::newRow("noise, dotted, in parts") << "noise"
                                                 << "dot" << 30000 << 1.0 << true << 1.2 << 6000;
        QTest::newRow("mixed, dashed, in parts") << "mixed"
                                                 << "dash" << 30000 << 1.5 << true << 5.0 << 6000;
    }
    void thinnedDashesPaintAsTheLine() {
        QFETCH(QString, shape);
        QFETCH(QString, style);
        QFETCH(int, rows);
        QFETCH(double, lineWidth);
        QFETCH(bool, round);
        QFETCH(double, fewer);
        QFETCH(int, part);
        const std::vector<Point> points = line(shape, rows);
        const std::vector<double> dash = dashOf(style, lineWidth);
        const LineCap cap = round ? LineCap::round : LineCap::butt;
        DashedStroke::Pen pen{lineWidth, cap, *DashedStroke::Pattern::of(dash)};
        DashedStroke::Thinned thinned;
        QVERIFY(DashedStroke::thin(points, pen, 1, thinned, part > 0 ? std::size_t(part) : 100000));
        const std::size_t written = thinned.dashed.points.size() + thinned.solid.points.size();
        QVERIFY2(written * fewer < points.size(), qPrintable(QString("%1 points of %2").arg(written).arg(rows)));
        if (shape == "smooth") QCOMPARE(thinned.solid.size(), std::size_t(0));

        Picture exact(lineWidth, cap), drawn(lineWidth, cap);
        Polylines whole;
        whole.add(points);
        exact.stroke(whole, dash);
        drawn.stroke(thinned.dashed, dash);
        drawn.stroke(thinned.solid, {});
        const std::vector<double> a = exact.blocks(), b = drawn.blocks();
        double sumA = 0, sumB = 0, worst = 0;
        for (std::size_t k = 0; k < a.size(); ++k) {
            sumA += a[k], sumB += b[k];
            worst = std::max(worst, std::abs(a[k] - b[k]));
        }
        QVERIFY(sumA > 0.2);
        QVERIFY2(std::abs(sumA - sumB) < 0.03 * sumA,
                 qPrintable(QString("darkness %1 exact, %2 thinned").arg(sumA).arg(sumB)));
        QVERIFY2(worst < 0.08, qPrintable(QString("a block differs by %1").arg(worst)));
    }

    // A smooth line whose stretches lose length thinned is dashed in part and painted solid where
    // its dashes are cut until the pattern starts anew: those dashes are thinned as the solid line
    // is, so the dashed line costs about what its solid twin does (at most half as much again),
    // whole and in parts on threads.
    void smoothDashesCostTheirSolidTwin_data() {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("part");
        for (const char* style : {"dash", "dot", "dashDot"})
            for (int part : {0, 4000})
                QTest::newRow(qPrintable(QString("%1, %2").arg(style).arg(part))) << QString(style) << part;
    }
    void smoothDashesCostTheirSolidTwin() {
        QFETCH(QString, style);
        QFETCH(int, part);
        const std::vector<Point> points = line("wave", 30000);
        DashedStroke::Pen pen{1, LineCap::round, *DashedStroke::Pattern::of(dashOf(style, 1))};
        DashedStroke::Thinned thinned;
        QVERIFY(DashedStroke::thin(points, pen, 1, thinned, part > 0 ? std::size_t(part) : 100000));
        QVERIFY(thinned.solid.size() > 0);
        std::vector<Point> solid;
        QVERIFY(PolylineReduction::reduce(points, 1, solid));
        const std::size_t written = thinned.dashed.points.size() + thinned.solid.points.size();
        QVERIFY2(2 * written < 3 * solid.size(),
                 qPrintable(QString("%1 points dashed, %2 solid").arg(written).arg(solid.size())));
    }

    // A line with no column holding more than four points in a row is left as it is.
    void sparseLineLeftAsItIs() {
        DashedStroke::Pen pen{1, LineCap::round, *DashedStroke::Pattern::of({5, 3})};
        DashedStroke::Thinned thinned;
        QVERIFY(!DashedStroke::thin(line("smooth", 500), pen, 1, thinned));
        QCOMPARE(thinned.dashed.size() + thinned.solid.size(), std::size_t(0));
    }

    // Cut into its dashes, each a solid piece, a line paints what it paints dashed: its pieces
    // together are as long as the dashes are (a dot as two equal points).
    void cutDashesPaintAsTheLine_data() {
        QTest::addColumn<QString>("style");
        QTest::newRow("dashed") << "dash";
        QTest::newRow("dotted") << "dot";
        QTest::newRow("dash-dot") << "dashDot";
    }
    void cutDashesPaintAsTheLine() {
        QFETCH(QString, style);
        const std::vector<double> dash = dashOf(style, 1);
        const DashedStroke::Pattern pattern = *DashedStroke::Pattern::of(dash);
        Polylines lines;
        std::mt19937 random(3);
        std::uniform_real_distribution<double> across(10, 590), down(10, 290);
        std::vector<Point> points;
        for (int i = 0; i < 300; ++i) points.push_back({across(random), down(random)});
        lines.add(points);
        Polylines pieces;
        DashedStroke::cut(lines, pattern, pieces);
        double on = 0;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            const std::span<const Point> piece = pieces[k];
            QVERIFY(piece.size() >= 2);
            for (std::size_t i = 1; i < piece.size(); ++i)
                on += std::hypot(piece[i].x - piece[i - 1].x, piece[i].y - piece[i - 1].y);
        }
        const double periods = DashedStroke::periods(lines, pattern);
        double onShare = 0;
        for (std::size_t k = 0; k < pattern.lengths.size(); k += 2) onShare += pattern.lengths[k] / pattern.period;
        QVERIFY2(std::abs(on - periods * pattern.period * onShare) < 2 * pattern.period,
                 qPrintable(QString("%1 on of %2").arg(on).arg(periods * pattern.period)));
        Picture exact(1, LineCap::round), drawn(1, LineCap::round);
        exact.stroke(lines, dash);
        drawn.stroke(pieces, {});
        const std::vector<double> a = exact.blocks(), b = drawn.blocks();
        double worst = 0;
        for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
        QVERIFY2(worst < 0.02, qPrintable(QString("a block differs by %1").arg(worst)));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(DashedStrokeTest)

}  // namespace dashed_stroke_test

#include "DashedStrokeTest.moc"

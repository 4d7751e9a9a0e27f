// Dashes rasterised here against cairo's own dashed stroke of the same path: dotted, dashed and
// dash-dot lines through segments in random order (dashes crossing each other everywhere, and so
// densely over a small part that its pixels fill up), round,
// butt and square caps, at the canvas's and at 300 dpi's pixels, opaque and translucent, under a
// flipped transform and inside a clip, are as dark as cairo's within 2% and every 16-pixel square
// within 0.03; a translucent line's overlaps are painted once. What it cannot draw as cairo does
// (a miter join under dashes that run over vertices, a rotated transform, few dashes, another
// surface, a device scale, a dash pattern finer than its samples) it leaves to cairo.
#include <QtTest>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <random>
#include <vector>

#include "app/render/base/Geometry.hpp"
#include "app/render/dense/stroke/StrokeRaster.hpp"
#include "support/QtTestMain.hpp"

namespace dash_raster_test {

using namespace lumetrax;

namespace {

constexpr int width = 480, height = 320;

struct Style {
    std::vector<double> dash;  // in points; the line is 0.5 pt wide
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    double alpha = 1;
    double perPoint = 1.5;
    bool clip = false;
    bool flipped = false;
};

// Segments joining points in random order over the surface (in points), one polyline; with
// `spread` below 1, over that share of it about its middle.
std::vector<Point> randomOrder(int count, double perPoint, double spread = 1) {
    std::mt19937 random(7);
    const double w = width / perPoint - 8, h = height / perPoint - 8;
    std::uniform_real_distribution<double> x(4 + w * (1 - spread) / 2, 4 + w * (1 + spread) / 2),
        y(4 + h * (1 - spread) / 2, 4 + h * (1 + spread) / 2);
    std::vector<Point> points(static_cast<std::size_t>(count));
    for (Point& p : points) p = {x(random), y(random)};
    return points;
}

void setUp(cairo_t* cr, const Style& style) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (style.flipped) {
        cairo_translate(cr, 0, height);
        cairo_scale(cr, style.perPoint, -style.perPoint);
    } else {
        cairo_scale(cr, style.perPoint, style.perPoint);
    }
    if (style.clip) {
        cairo_rectangle(cr, 30 / style.perPoint, 20 / style.perPoint, 300 / style.perPoint, 200 / style.perPoint);
        cairo_clip(cr);
    }
    cairo_set_line_width(cr, 0.5);
    cairo_set_line_cap(cr, style.cap);
    cairo_set_line_join(cr, style.join);
    cairo_set_dash(cr, style.dash.data(), static_cast<int>(style.dash.size()), 0);
    cairo_set_source_rgba(cr, 0.1, 0.3, 0.6, style.alpha);
}

void addPath(cairo_t* cr, const std::vector<Point>& points) {
    cairo_move_to(cr, points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].x, points[i].y);
}

// The picture of the path stroked by cairo, or by StrokeRaster::dashes (`drawn` tells whether it drew).
QImage picture(const Style& style, const std::vector<Point>& points, bool here, bool* drawn = nullptr) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, width, height, image.bytesPerLine());
    cairo_t* cr = cairo_create(surface);
    setUp(cr, style);
    addPath(cr, points);
    const bool byRaster = here && StrokeRaster::dashes(cr);
    if (drawn) *drawn = byRaster;
    if (!byRaster) cairo_stroke(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

double darkness(const QImage& image, const QRect& area) {
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) sum += 765 - qRed(line[x]) - qGreen(line[x]) - qBlue(line[x]);
    }
    return sum / 765 / (double(area.width()) * area.height());
}

}  // namespace

class DashRasterTest : public QObject {
    Q_OBJECT

private slots:
    void strokesAsCairoDoes_data() {
        QTest::addColumn<int>("segments");
        QTest::addColumn<QList<double>>("dash");
        QTest::addColumn<int>("cap");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("perPoint");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("flipped");
        QTest::addColumn<double>("spread");
        const QList<double> dot{0.01, 1.25}, dash{2.5, 1.5}, dashDot{2.5, 1.25, 0.01, 1.25};
        const int round = CAIRO_LINE_CAP_ROUND, butt = CAIRO_LINE_CAP_BUTT, square = CAIRO_LINE_CAP_SQUARE;
        QTest::newRow("dotted") << 700 << dot << round << 1.0 << 1.5 << false << false << 1.0;
        QTest::newRow("dotted at 300 dpi, flipped") << 60 << dot << round << 1.0 << 300 / 72.0 << false << true << 1.0;
        QTest::newRow("dots of no length")
            << 160 << QList<double>{0, 1.25} << round << 1.0 << 1.5 << false << false << 1.0;
        QTest::newRow("dashed, translucent") << 160 << dash << round << 0.4 << 1.5 << false << false << 1.0;
        QTest::newRow("dash-dot in a clip") << 160 << dashDot << round << 1.0 << 1.5 << true << false << 1.0;
        QTest::newRow("dashed, butt ends") << 160 << dash << butt << 1.0 << 300 / 72.0 << false << false << 1.0;
        QTest::newRow("dashed, square ends") << 160 << dash << square << 1.0 << 1.5 << false << false << 1.0;
        // An odd list runs twice, on and off trading places.
        QTest::newRow("odd list") << 160 << QList<double>{1.5} << round << 1.0 << 1.5 << false << false << 1.0;
        // Rows going back and forth over a small part many times: its pixels fill up, and the
        // dashes that fall only on full pixels are passed over.
        QTest::newRow("dense, back and forth") << 8000 << dash << round << 1.0 << 1.5 << false << false << 0.2;
        QTest::newRow("dense dots, translucent") << 8000 << dot << round << 0.5 << 300 / 72.0 << false << true << 0.3;
        // Back and forth over the whole surface, as rows in random X order cover a plot: whole
        // columns of a band fill, and what lies only on them is passed over at one look-up.
        QTest::newRow("dense over all, in a clip") << 4000 << dash << round << 1.0 << 1.5 << true << false << 1.0;
    }
    void strokesAsCairoDoes() {
        QFETCH(int, segments);
        QFETCH(QList<double>, dash);
        QFETCH(int, cap);
        QFETCH(double, alpha);
        QFETCH(double, perPoint);
        QFETCH(bool, clip);
        QFETCH(bool, flipped);
        QFETCH(double, spread);
        const Style style{std::vector<double>(dash.begin(), dash.end()),
                          static_cast<cairo_line_cap_t>(cap),
                          CAIRO_LINE_JOIN_ROUND,
                          alpha,
                          perPoint,
                          clip,
                          flipped};
        const std::vector<Point> points = randomOrder(segments + 1, perPoint, spread);
        bool drawn = false;
        const QImage exact = picture(style, points, false), here = picture(style, points, true, &drawn);
        QVERIFY(drawn);
        const double a = darkness(exact, exact.rect()), b = darkness(here, here.rect());
        QVERIFY2(a > 0.02, qPrintable(QString::number(a)));
        QVERIFY2(std::abs(a - b) <= 0.02 * a, qPrintable(QString("darkness %1 by cairo, %2 here").arg(a).arg(b)));
        double worst = 0;
        for (int y = 0; y + 16 <= height; y += 16)
            for (int x = 0; x + 16 <= width; x += 16) {
                const QRect square(x, y, 16, 16);
                worst = std::max(worst, std::abs(darkness(exact, square) - darkness(here, square)));
            }
        QVERIFY2(worst <= 0.03, qPrintable(QString("a square differs by %1").arg(worst)));
        if (clip) {
            // Nothing beyond the clip.
            QCOMPARE(darkness(here, QRect(0, 0, width, 20)), 0.0);
            QCOMPARE(darkness(here, QRect(330, 0, width - 330, height)), 0.0);
        }
    }

    // A translucent dotted line crossing itself everywhere, its dots far closer than their width:
    // where it covers the surface, the colour at its alpha, not darker.
    void overlapsArePaintedOnce() {
        const Style style{{0.01, 0.2}, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND, 0.5, 1.5, false, false};
        std::vector<Point> points;
        for (int k = 0; k < 800; ++k) points.push_back({k % 2 ? 310.0 : 10.0, 10 + 0.25 * k});
        bool drawn = false;
        const QImage here = picture(style, points, true, &drawn);
        QVERIFY(drawn);
        const QRgb middle = here.pixel(240, 160);
        const QRgb once =
            qRgb(int(std::lround(255 - 0.5 * (255 - 0.1 * 255))), int(std::lround(255 - 0.5 * (255 - 0.3 * 255))),
                 int(std::lround(255 - 0.5 * (255 - 0.6 * 255))));
        QVERIFY2(std::abs(qRed(middle) - qRed(once)) <= 2 && std::abs(qBlue(middle) - qBlue(once)) <= 2,
                 qPrintable(QString("%1 against %2").arg(middle, 0, 16).arg(once, 0, 16)));
    }

    void leavesToCairoWhatItCannotDraw_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("miter join under dashes") << "miter";
        QTest::newRow("dots under a miter join") << "dots, miter";
        QTest::newRow("rotated") << "rotated";
        QTest::newRow("few dashes") << "few";
        QTest::newRow("PDF") << "pdf";
        QTest::newRow("device scale") << "device scale";
        QTest::newRow("finer than samples") << "fine";
        QTest::newRow("solid") << "solid";
    }
    void leavesToCairoWhatItCannotDraw() {
        QFETCH(QString, what);
        cairo_surface_t* surface = what == "pdf"
                                       ? cairo_pdf_surface_create_for_stream(
                                             [](void*, const unsigned char*, unsigned) { return CAIRO_STATUS_SUCCESS; },
                                             nullptr, width, height)
                                       : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        if (what == "device scale") cairo_surface_set_device_scale(surface, 2, 2);
        cairo_t* cr = cairo_create(surface);
        Style style{{2.5, 1.5}};
        if (what.startsWith("dots")) style.dash = {0, 1.25};
        if (what == "fine") style.dash = {0.01, 0.01};
        if (what == "solid") style.dash = {};
        if (what.endsWith("miter")) style.join = CAIRO_LINE_JOIN_MITER;
        setUp(cr, style);
        if (what == "rotated") cairo_rotate(cr, 0.3);
        addPath(cr, randomOrder(what == "few" ? 3 : 160, style.perPoint));
        const bool drawn = StrokeRaster::dashes(cr);
        QCOMPARE(drawn, what == "dots, miter");
        // The path is left in place either way.
        QVERIFY(cairo_has_current_point(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(DashRasterTest)

}  // namespace dash_raster_test

#include "DashRasterTest.moc"

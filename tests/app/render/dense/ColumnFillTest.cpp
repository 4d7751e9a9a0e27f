// The fill of a band column by column paints what the polygon through the upper curve and back
// through the lower one fills, cairo's own anti-aliased fill of that polygon the reference: on a
// bitmap's pixels (the share of each worked out) and on printer dots (each dot's heights sorted
// across it, drawn here at one pixel a dot), for noisy curves of some fifty rows a column, rows
// reversed, curves crossing over, many rows at one x, rows beyond any reach (±10^300), a window
// cutting the band at its sides, top and bottom, and dense stretches among sparse ones. What it
// paints stays within the window, however far the curves run. A polygon that a vertical line
// crosses more than twice (rows in random order, going back and forth, a curve that turns back
// once) or too sparse to pay is left to be filled as it is, and so is a window of no area.
#include <QtTest>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <vector>

#include "app/render/dense/fill/FillParts.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace column_fill_test {

using namespace lumetrax;

namespace {

struct Band {
    std::vector<Point> upper, lower;
};

// The curves of a shape over x = 10 … 190 on a 200 × 100 page: "noise" (a wave with noise of a
// few units, 10,000 rows), "reversed" (the same rows the other way), "crossing" (a sine and a
// cosine, each noisy), "upright" (many rows at each of 360 x), "beyond" (every 50th row at
// ±10^300, both x and y), "steep" (the band reaching far above and below the page), "sparse"
// (dense in the middle third only), "random" (x in random order), "back and forth" (x going
// between the sides as y runs down), "turning back" (a band whose upper curve turns back along
// x once), "few" (300 rows).
Band band(const QString& shape) {
    Band b;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 3);
    std::uniform_real_distribution<double> unit(0, 1);
    const int n = shape == "few" ? 300 : 10000;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        double x = 10 + 180 * t;
        if (shape == "random") x = 10 + 180 * unit(random);
        if (shape == "upright") x = 10 + 0.5 * std::round(360 * t);
        if (shape == "back and forth") x = i % 2 ? 190 : 10;
        if (shape == "sparse" && (t < 1.0 / 3 || t > 2.0 / 3) && i % 100 != 0) continue;
        if (shape == "turning back" && t > 0.5) x = 190 - 180 * (t - 0.5);
        const double wave = 50 + 25 * std::sin(x / 20);
        double up = wave - 12 + noise(random), low = wave + 12 + noise(random);
        if (shape == "crossing") up = 50 + 20 * std::sin(x / 15) + noise(random), low = 50 + 20 * std::cos(x / 25) + noise(random);
        if (shape == "back and forth") up = 5 + 90 * t, low = up + 3;
        if (shape == "steep") up = wave - 80 + 30 * noise(random), low = wave + 80 + 30 * noise(random);
        if (shape == "beyond" && i % 50 == 0) up = -1e300, low = 1e300;
        b.upper.push_back({x, up});
        b.lower.push_back({x, low});
    }
    if (shape == "beyond") b.upper.front().x = -1e300, b.lower.back().x = 1e300;
    if (shape == "reversed") {
        std::reverse(b.upper.begin(), b.upper.end());
        std::reverse(b.lower.begin(), b.lower.end());
    }
    return b;
}

cairo_surface_t* canvas(int width, int height) { return cairo_image_surface_create(CAIRO_FORMAT_A8, width, height); }

void addPath(cairo_t* cr, const Path& path) {
    for (const Path::Element& e : path.elements()) {
        if (e.kind == Path::Kind::moveTo) cairo_move_to(cr, e.points[0].x, e.points[0].y);
        if (e.kind == Path::Kind::lineTo) cairo_line_to(cr, e.points[0].x, e.points[0].y);
        if (e.kind == Path::Kind::closeSubpath) cairo_close_path(cr);
    }
}

// The coverage of every pixel of a `scale` pixels-a-unit picture of the 200 × 100 page, clipped to
// `clip`: of the polygon filled by cairo, or (columnPicture) of what `fill` paints in `window`,
// with the count of paths and points and their reach (no pixels where it declines).
std::vector<int> exactPicture(Band b, double scale, const Rect& clip) {
    // Cairo's fixed point reaches some 8 · 10^6 device units: points beyond are drawn at 10^5, where
    // the edges through the page lie within 10^-6 of where they lie.
    for (std::vector<Point>* curve : {&b.upper, &b.lower})
        for (Point& p : *curve) p = {std::clamp(p.x, -1e5, 1e5), std::clamp(p.y, -1e5, 1e5)};
    const int w = static_cast<int>(200 * scale), h = static_cast<int>(100 * scale);
    cairo_surface_t* surface = canvas(w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    cairo_move_to(cr, b.upper[0].x, b.upper[0].y);
    for (const Point& p : b.upper) cairo_line_to(cr, p.x, p.y);
    for (auto p = b.lower.rbegin(); p != b.lower.rend(); ++p) cairo_line_to(cr, p->x, p->y);
    cairo_fill(cr);
    cairo_surface_flush(surface);
    std::vector<int> pixels;
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int row = 0; row < h; ++row)
        for (int column = 0; column < w; ++column) pixels.push_back(data[row * stride + column]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
}

struct Painted {
    std::vector<int> pixels;
    std::size_t paths = 0, points = 0;
    Rect reach{0, 0, -1, -1};  // of every point painted
};

Painted columnPicture(const Band& b, double cells, ColumnFill::Cells kind, double scale, const Rect& window,
                      const Rect& clip) {
    Painted out;
    const int w = static_cast<int>(200 * scale), h = static_cast<int>(100 * scale);
    cairo_surface_t* surface = canvas(w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    const bool filled = ColumnFill::fill(b.upper, b.lower, cells, kind, window, [&](const Path& path) {
        ++out.paths;
        for (const Path::Element& e : path.elements())
            for (int k = 0; k < e.pointCount(); ++k) {
                const Point p = e.points[k];
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                ++out.points;
            }
        addPath(cr, path);
        cairo_fill(cr);
    });
    if (out.points > 0) out.reach = {x0, y0, x1 - x0, y1 - y0};
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (filled)
        for (int row = 0; row < h; ++row)
            for (int column = 0; column < w; ++column) out.pixels.push_back(data[row * stride + column]);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace

class ColumnFillTest : public QObject {
    Q_OBJECT
private slots:
    // A path filled in row bands for a drawing nobody waits for any more: no band is painted and
    // the drawing stops; left alone, the bands paint what cairo's own fill of the path does.
    void stoppedRowBandsPaintNothing() {
        // The pixels of a many-cornered star filled by the row bands (or by cairo), and whether
        // the filling stopped.
        const auto filled = [](bool stop, bool bands) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 300);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, 0, 0, 0, 1);
            for (int k = 0; k <= 720; ++k) {
                const double a = k * 0.1, r = 20 + 120 * std::abs(std::sin(0.37 * k));
                cairo_line_to(cr, 150 + r * std::cos(a), 150 + r * std::sin(a));
            }
            bool stopped = false;
            {
                TaskControl::State state;
                std::optional<TaskControl::Scope> scope;
                if (stop) state.cancel(), scope.emplace(state);
                try {
                    if (!bands) cairo_fill(cr);
                    else if (!RowBands::fill(cr)) QTest::qFail("not filled in row bands", __FILE__, __LINE__);
                } catch (const TaskControl::Cancelled&) {
                    stopped = true;
                }
            }
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 300);
            cairo_destroy(cr);
            cairo_surface_destroy(surface);
            return std::pair{stopped, pixels};
        };
        const auto [stopped, none] = filled(true, true);
        QVERIFY(stopped);
        QVERIFY(std::all_of(none.begin(), none.end(), [](unsigned char v) { return v == 0; }));
        const auto [ran, bands] = filled(false, true);
        QVERIFY(!ran);
        const std::vector<unsigned char> whole = filled(false, false).second;
        QVERIFY(std::count_if(whole.begin(), whole.end(), [](unsigned char v) { return v != 0; }) > 10000);
        QVERIFY(bands == whole);
    }

    void paintsWhatThePolygonFills_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<bool>("dots");  // printer dots, else pixels
        QTest::addColumn<double>("scale");  // pixels a unit
        QTest::addColumn<QString>("window");  // "page", or "cut": a window inside the band's reach
        for (const bool dots : {false, true}) {
            const char* cells = dots ? "printer dots" : "pixels";
            const double scale = dots ? 4 : 1;
            for (const char* shape : {"noise", "reversed", "crossing", "upright", "beyond", "steep", "sparse"})
                QTest::addRow("%s, %s", shape, cells) << QString(shape) << dots << scale << "page";
            QTest::addRow("noise cut by the window, %s", cells) << "noise" << dots << scale << "cut";
            QTest::addRow("steep, cut by the window, %s", cells) << "steep" << dots << scale << "cut";
        }
        QTest::addRow("crossing, 2.3 pixels a unit") << "crossing" << false << 2.3 << "page";
    }
    void paintsWhatThePolygonFills() {
        QFETCH(QString, shape);
        QFETCH(bool, dots);
        QFETCH(double, scale);
        QFETCH(QString, window);
        const Band b = band(shape);
        // Cairo draws rows at ±10^300 at ±10^5 (exactPicture): the edges out to them, taken at this
        // reach, meet further in than they do, so the band's ends (x < 10 and x > 190) are not
        // compared.
        const Rect area = window == "cut"        ? Rect{47.3, 31.7, 81.1, 37.9}
                          : shape == "beyond" ? Rect{12, 5, 176, 90}
                                                 : Rect{5, 5, 190, 90};
        // The output clips to the window, as the series' clip is the window the band is followed in.
        const std::vector<int> exact = exactPicture(b, scale, area);
        const Painted painted = columnPicture(b, scale, dots ? ColumnFill::Cells::printerDots : ColumnFill::Cells::pixels,
                                              scale, area, area);
        QVERIFY2(!painted.pixels.empty(), "the band was left to be filled as it is");
        double total = 0;
        std::size_t covered = 0, far = 0;
        for (std::size_t i = 0; i < exact.size(); ++i) {
            const int d = std::abs(exact[i] - painted.pixels[i]);
            total += d;
            covered += exact[i] != 0;
            far += d > 32;
        }
        QVERIFY2(covered > 1000, qPrintable(QString::number(covered)));
        // Pixels: the shares exactly, but for cairo's own sampling (15 rows a pixel, x in 256ths,
        // a lone pixel now and then wholly painted by a sliver far thinner). Printer dots: the
        // sorted heights within a sixteenth of a dot across (16 levels), a third of that on average.
        const double mean = total / static_cast<double>(covered);
        QVERIFY2(mean < (dots ? 6 : 2.5) && far * 1000 <= covered,
                 qPrintable(QString("mean difference %1, %2 of %3 pixels more than 32 levels off").arg(mean).arg(far).arg(covered)));
        // Nothing lies beyond the window: what is painted of a column is held to it.
        const double slack = 1 / scale + 1e-9;
        QVERIFY(painted.reach.minX() >= area.minX() - slack && painted.reach.maxX() <= area.maxX() + slack);
        QVERIFY(painted.reach.minY() >= area.minY() - slack && painted.reach.maxY() <= area.maxY() + slack);
        // What is painted follows the columns, not the rows: a few points for each.
        const double columns = area.width * scale;
        QVERIFY2(static_cast<double>(painted.points) < (dots ? 40 : 2 * area.height * scale) * columns,
                 qPrintable(QString::number(painted.points)));
        if (dots) QCOMPARE(painted.paths, std::size_t(1));
    }

    // Columns of printer dots holding few points keep them as they are: a band of 300 rows over 180
    // units at 10 dots a unit is no denser than the exact polygon, and is left to it; one dense
    // only in its middle third keeps the rows of the other thirds.
    void sparseColumnsKeepTheirPoints() {
        QVERIFY(!ColumnFill::fill(band("few").upper, band("few").lower, 10, ColumnFill::Cells::printerDots,
                                  {0, 0, 200, 100}, [](const Path&) {}));
        const Band b = band("sparse");
        std::vector<Point> written;
        QVERIFY(ColumnFill::fill(b.upper, b.lower, 4, ColumnFill::Cells::printerDots, {0, 0, 200, 100},
                                 [&](const Path& path) {
                                     for (const Path::Element& e : path.elements())
                                         if (e.pointCount() > 0) written.push_back(e.points[0]);
                                 }));
        for (const std::vector<Point>* curve : {&b.upper, &b.lower})
            for (const Point& p : *curve) {
                if (p.x > 65 && p.x < 135) continue;
                QVERIFY2(std::find(written.begin(), written.end(), p) != written.end(),
                         qPrintable(QString("(%1, %2) left out").arg(p.x).arg(p.y)));
            }
    }

    // A polygon that some vertical line crosses more than twice, one too sparse to pay and a
    // window of no area: false, nothing painted.
    void leavesOtherPolygonsAlone_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<Rect>("window");
        const Rect page{0, 0, 200, 100};
        QTest::newRow("random X order") << "random" << page;
        QTest::newRow("back and forth") << "back and forth" << page;
        QTest::newRow("upper curve turning back") << "turning back" << page;
        QTest::newRow("few rows") << "few" << page;
        QTest::newRow("window of no width") << "noise" << Rect{5, 5, 0, 90};
        QTest::newRow("window not a number") << "noise" << Rect{5, 5, std::nan(""), 90};
    }
    void leavesOtherPolygonsAlone() {
        QFETCH(QString, shape);
        QFETCH(Rect, window);
        const Band b = band(shape);
        for (const ColumnFill::Cells cells : {ColumnFill::Cells::pixels, ColumnFill::Cells::printerDots}) {
            std::size_t calls = 0;
            QVERIFY(!ColumnFill::fill(b.upper, b.lower, 2, cells, window, [&](const Path&) { ++calls; }));
            QCOMPARE(calls, std::size_t(0));
        }
    }

    // 10^5 rows within one printer dot's column come out as a few points, what they cover of each
    // row of dots kept: the width of the band at every height.
    void oneColumnOfManyRows() {
        Band b;
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 10);
        for (int i = 0; i < 100000; ++i) {
            const double x = 100 + 0.2 * i / 100000.0;
            b.upper.push_back({x, 40 + noise(random)});
            b.lower.push_back({x, 60 + noise(random)});
        }
        std::vector<Point> written;
        QVERIFY(ColumnFill::fill(b.upper, b.lower, 4, ColumnFill::Cells::printerDots, {0, 0, 200, 100},
                                 [&](const Path& path) {
                                     for (const Path::Element& e : path.elements())
                                         if (e.pointCount() > 0) written.push_back(e.points[0]);
                                 }));
        QVERIFY2(!written.empty() && written.size() < 200, qPrintable(QString::number(written.size())));
        for (const Point& p : written) QVERIFY(p.x >= 100 && p.x <= 100.2 && p.y >= 0 && p.y <= 100);
    }

    // A window beside the band: nothing of it shows, nothing is painted.
    void paintsNothingBesideTheWindow() {
        const Band b = band("noise");
        std::size_t calls = 0;
        QVERIFY(ColumnFill::fill(b.upper, b.lower, 2, ColumnFill::Cells::pixels, {500, 5, 10, 10},
                                 [&](const Path&) { ++calls; }));
        QCOMPARE(calls, std::size_t(0));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ColumnFillTest)

}  // namespace column_fill_test

#include "ColumnFillTest.moc"

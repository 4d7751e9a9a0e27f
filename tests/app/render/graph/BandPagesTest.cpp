// Pages of a band (an area filled down to a second column) of 10^5 rows (some of 5 · 10^4): a
// bitmap draws what the exact polygon fill draws, within anti-aliasing, and so does vector output
// at 1,200 dpi, for rows in X order, reversed on a logarithmic Y axis with X reversed, with gaps in
// both columns, a band whose curves cross over again and again, zoomed into X and into Y (the band
// running off the top and the bottom), translucent at 300 dpi, and rows in random X order (which
// the dense fill of areas follows on the output's grid). What reaches the output follows the page,
// not the rows: four times the rows reach a bitmap's context and a vector file as about as many
// points, and a zoomed view fills nothing beyond the plot's clip.
#include <QtTest>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/render/base/VectorThinning.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/QtTestMain.hpp"

namespace band_pages_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using RC = RecordingContext;

namespace {

// A page of one band over n rows of x = 0 … 100: the upper curve a noisy wave, the lower one
// ("below") half a unit under it with noise of its own, ("crossing") a noisy cosine crossing it
// again and again, or ("smooth") both curves smooth and apart, as a fit's confidence band. Rows
// ("x order") rising in X, ("reversed") the other way, ("random") in random X order, or ("gaps")
// rising with values missing from both columns, a stretch of them in the upper one. Drawn with no
// outline and filled opaque (`fill`), so that the fill alone is compared.
DensePage bandPage(const QString& rows, const QString& lower, std::size_t n, DenseOptions options,
                   double fill = 1) {
    options.fillToLower = true;
    DensePage page("wave", PlotKind::area, n, options);
    std::mt19937 random(23);
    std::normal_distribution<double> noise(0, 0.15);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<std::optional<double>> xs(n), ys(n), lows(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        const double x = 100 * (rows == "random" ? unit(random) : t);
        const double wave = std::sin(12 * x / 100);
        double up = wave + noise(random), low = wave - 0.5 + noise(random);
        if (lower == "crossing") low = 0.8 * std::cos(9 * x / 100) + noise(random);
        if (lower == "smooth") up = wave + 0.3, low = wave - 0.3;
        if (options.logY) up = std::exp(up), low = std::exp(low);
        const std::size_t at = rows == "reversed" ? n - 1 - i : i;
        xs[at] = x, ys[at] = up, lows[at] = low;
        if (rows == "gaps" && (i % 4999 == 7 || (i > n / 2 && i < n / 2 + n / 50))) ys[at] = std::nullopt;
        if (rows == "gaps" && i % 3001 == 11) lows[at] = std::nullopt;
    }
    std::vector<Column>& columns = page.project.worksheets[0].columns;
    columns[0].values = Cells(xs), columns[1].values = Cells(ys), columns[2].values = Cells(lows);
    PlotSpec& plot = page.graph.plots[0];
    plot.lineWidth = 0;
    plot.fillOpacity = fill;
    page.project.graphs = {page.graph};
    return page;
}

void zoom(DensePage& page, const QString& axis) {
    if (axis == "x") page.graph.xAxis.autoScale = false, page.graph.xAxis.min = 40, page.graph.xAxis.max = 60;
    if (axis == "y") page.graph.yAxis.autoScale = false, page.graph.yAxis.min = -0.3, page.graph.yAxis.max = 0.3;
    page.project.graphs = {page.graph};
}

// The page drawn into a bitmap of one pixel a printer dot (1,200 dpi), as vector output writes it
// (thinned to the printer's grid) or exactly: cairo's coverage of every dot is exact, where poppler
// rounds slivers far thinner than its pixels up (its picture of dense noise strays from the exact
// one by itself).
class PrinterDots : public CairoContext {
public:
    PrinterDots(cairo_t* cr, bool exact) : CairoContext(cr), exact_(exact) {}
    double printerGrid() const override {
        return exact_ ? std::numeric_limits<double>::infinity() : printerColumns(1);
    }

private:
    bool exact_;
};

QImage printerPicture(const DensePage& page, bool exact) {
    const double s = printerDotsPerInch / 72;
    const Size size = page.size();
    QImage image(static_cast<int>(std::round(size.width * s)), static_cast<int>(std::round(size.height * s)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, image.width(),
                                                                   image.height(), static_cast<int>(image.bytesPerLine()));
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, s, s);
    {
        PrinterDots context(cr, exact);
        PlotRenderer(page.graph, page.project, 0).render(context, size);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return image;
}

// Vector output recorded: thinned to the printer's grid.
class PrinterRecording : public RecordingContext, public VectorOutput {
public:
    PrinterRecording() { setDrawsForScreen(false); }
    double printerGrid() const override { return printerColumns(1); }
};

// The points of the paths a recording fills, and of all it draws, in the series phase (the calls
// under the clip `clip` until the state before it is restored).
struct Drawn {
    std::vector<Point> filled;
    std::size_t points = 0;
};
Drawn seriesDrawn(const RecordingContext& ctx, const Rect& clip) {
    Drawn out;
    std::vector<Point> path;
    testing::forEachSeriesCall(ctx, clip, [&](const RC::Call& call) {
        testing::appendPathPoints(call, path);
        const auto* draw = std::get_if<RC::DrawPath>(&call);
        if (draw || std::holds_alternative<RC::StrokePath>(call)) {
            if (draw && draw->mode == PathDrawingMode::fill) out.filled.insert(out.filled.end(), path.begin(), path.end());
            out.points += path.size();
            path.clear();
        }
    });
    return out;
}

}  // namespace

class BandPagesTest : public QObject {
    Q_OBJECT
private slots:
    void bandsMatchExactOnBitmaps_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("zoomed");  // "x", "y" or nothing
        QTest::addColumn<bool>("logY");       // with X reversed
        QTest::addColumn<double>("perPoint");
        QTest::addColumn<double>("fill");  // opacity
        QTest::newRow("rows in X order") << "x order" << "below" << 100000 << "" << false << 1.5 << 1.0;
        QTest::newRow("crossing over") << "x order" << "crossing" << 100000 << "" << false << 1.5 << 1.0;
        QTest::newRow("reversed rows, logarithmic Y, X reversed")
            << "reversed" << "below" << 50000 << "" << true << 1.5 << 1.0;
        QTest::newRow("gaps, crossing over, zoomed into X") << "gaps" << "crossing" << 50000 << "x" << false << 1.5 << 1.0;
        QTest::newRow("zoomed into Y, running off top and bottom")
            << "x order" << "below" << 50000 << "y" << false << 1.5 << 1.0;
        QTest::newRow("translucent at 300 dpi") << "x order" << "crossing" << 30000 << "" << false << 300 / 72.0 << 0.5;
        // Cairo fills the exact polygon of 10^5 rows in random order in about a minute.
        QTest::newRow("rows in random X order") << "random" << "crossing" << 20000 << "" << false << 1.5 << 1.0;
        // Nearly every edge crosses the window: the bitmap fills the polygon uncut.
        QTest::newRow("rows in random X order, zoomed into X")
            << "random" << "crossing" << 10000 << "x" << false << 1.5 << 1.0;
    }
    void bandsMatchExactOnBitmaps() {
        QFETCH(QString, rows);
        QFETCH(QString, lower);
        QFETCH(int, n);
        QFETCH(QString, zoomed);
        QFETCH(bool, logY);
        QFETCH(double, perPoint);
        QFETCH(double, fill);
        DenseOptions options;
        options.logY = logY;
        options.pixelsPerPoint = perPoint;
        DensePage page = bandPage(rows, lower, static_cast<std::size_t>(n), options, fill);
        page.graph.xAxis.reversed = logY;
        zoom(page, zoomed);
        const Stray s = stray(page.picture(false), page.picture(true));
        QVERIFY2(s.painted > 20000, "the page paints too little to show anything");
        // Rows in X order are followed column by column, every pixel's share worked out: within a
        // few levels, most of them cairo's own (it places each of hundreds of edges a pixel to a
        // 256th of it), and hardly a pixel far off. Rows in random order are sampled on the
        // pixels' grid.
        QVERIFY2(s.small() && (rows == "random" || s.far * 1000 <= s.painted), qPrintable(s.text()));
    }

    void bandsMatchExactOnVectorOutput_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("lower");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("zoomed");
        QTest::newRow("rows in X order") << "x order" << "below" << 50000 << "";
        QTest::newRow("crossing over") << "x order" << "crossing" << 100000 << "";
        QTest::newRow("zoomed into Y, running off top and bottom") << "x order" << "below" << 50000 << "y";
        QTest::newRow("rows in random X order") << "random" << "crossing" << 5000 << "";
    }
    void bandsMatchExactOnVectorOutput() {
        QFETCH(QString, rows);
        QFETCH(QString, lower);
        QFETCH(int, n);
        QFETCH(QString, zoomed);
        DensePage page = bandPage(rows, lower, static_cast<std::size_t>(n), {});
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        zoom(page, zoomed);
        const Stray s = stray(printerPicture(page, true), printerPicture(page, false));
        QVERIFY2(s.painted > 200000, "the page paints too little to show anything");
        // Printer dots holding many rows have their heights sorted across them, within a sixteenth
        // of a dot: a few levels on average.
        QVERIFY2(s.small(), qPrintable(s.text()));
    }

    // A fit's confidence band, smooth, through poppler at 1,200 dpi as the exports of other dense
    // kinds are checked: the PDF and SVG far smaller, the picture the exact one's.
    void smoothBandThroughPoppler() {
        DensePage page = bandPage("x order", "smooth", 50000, {});
        page.graph.widthCM = 6;
        page.graph.heightCM = 4;
        page.project.graphs = {page.graph};
        verifyThinnedLikeExact(page, 10);
    }

    // Four times the rows reach a bitmap's context, and a vector file, as about as many points: what
    // is drawn follows the pixels and the printer's columns. A zoomed view fills nothing beyond the
    // plot's clip.
    void bandsReachTheOutputBounded() {
        auto points = [](std::size_t n, bool bitmap, const QString& zoomed, std::vector<Point>* filled = nullptr,
                         Rect* clip = nullptr) {
            DensePage page = bandPage("x order", "below", n, {});
            zoom(page, zoomed);
            std::unique_ptr<RecordingContext> ctx;
            if (bitmap)
                ctx = std::make_unique<BitmapRecorder>(1.5);
            else
                ctx = std::make_unique<PrinterRecording>();
            const HitMap hit = PlotRenderer(page.graph, page.project, 0).render(*ctx, page.size());
            const Drawn drawn = seriesDrawn(*ctx, hit.plotArea.insetBy(-1, -1));
            if (filled) *filled = drawn.filled;
            if (clip) *clip = hit.plotArea.insetBy(-1, -1);
            return drawn.points;
        };
        const Size page = bandPage("x order", "below", 10, {}).size();
        for (const bool bitmap : {true, false}) {
            const std::size_t some = points(50000, bitmap, ""), more = points(200000, bitmap, "");
            // Fewer than the bitmap's pixels, or than 16 points a printer dot's column.
            const double most = bitmap ? page.width * page.height * 1.5 * 1.5 : 16 * printerColumns(page.width);
            QVERIFY2(static_cast<double>(some) < most && more * 10 < some * 12,
                     qPrintable(QString("%1 points for 5 · 10^4 rows, %2 for 2 · 10^5").arg(some).arg(more)));
        }
        // Zoomed to a fifth of X, 4 · 10^4 rows show: eight to a printer dot's column.
        for (const bool bitmap : {true, false}) {
            std::vector<Point> filled;
            Rect clip;
            points(200000, bitmap, "x", &filled, &clip);
            QVERIFY(!filled.empty());
            // On a bitmap the pixels the clip reaches into are filled whole; no point lies farther.
            const double slack = bitmap ? 1 / 1.5 : 1e-9;
            for (const Point& p : filled)
                QVERIFY2(p.x >= clip.minX() - slack && p.x <= clip.maxX() + slack && p.y >= clip.minY() - slack &&
                             p.y <= clip.maxY() + slack,
                         qPrintable(QString("(%1, %2) outside the clip").arg(p.x).arg(p.y)));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(BandPagesTest)

}  // namespace band_pages_test

#include "BandPagesTest.moc"

// Pages of dense data drawn twice through cairo, as a bitmap shows them (reduced to what its
// pixels can show) and as exact output draws them, and how far the two pictures stray from each
// other: the check that every reduced plot kind stays the same within anti-aliasing.
#pragma once

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/render/graph/ReducedPicture.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "app/render/output/SVGContext.hpp"
#include "core/model/Project.hpp"
#include "support/OutsideTool.hpp"

namespace lumetrax::testing {

// How a dense page is made beyond its kind, shape and rows.
struct DenseOptions {
    double alpha = 1;                            // of the plot colour
    LineStyle lineStyle = LineStyle::solid;
    bool logY = false;                           // a logarithmic Y axis (the shape's values stay positive)
    bool fillToLower = false;                    // an area filled down to a second curve
    int sweeps = 100;                            // of the "sweeps" and "passes" shapes
    double pixelsPerPoint = 1.5;
};

// A page of one plot of `kind` over n rows shaped by `shape`, as a bitmap (reduced) or an export
// (exact) draws it.
struct DensePage {
    Graph graph = Graph::placeholder();
    Project project;
    DenseOptions options;

    DensePage(const std::string& shape, PlotKind kind, std::size_t n, DenseOptions opts = {}) : options(opts) {
        std::vector<std::optional<double>> xs(n), ys(n), lower(n), third(n), fourth(n);
        std::mt19937 random(5), other(11);
        std::normal_distribution<double> noise(0, 1);
        const std::size_t perSweep = std::max<std::size_t>(n / static_cast<std::size_t>(opts.sweeps), 1);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / static_cast<double>(n);
            xs[i] = kind == PlotKind::polar ? 360 * t : 100 * t;
            double y = std::sin(12 * t) + 0.15 * noise(random);
            if (shape == "steps") y = std::floor(8 * t) + 0.02 * noise(random);
            if (shape == "polar") y = 2 + std::sin(10 * std::numbers::pi * t) + 0.01 * noise(random);
            // A wobble of about a pixel from one point to the next, crossing pixel rows and
            // columns at every point.
            if (shape == "polar wobble") y = 2 + std::sin(10 * std::numbers::pi * t) + 0.02 * std::sin(double(i));
            if (shape == "clusters")
                y = std::floor(5 * t) + 0.2 * noise(random), xs[i] = 30 * std::sin(7 * t) + 0.3 * noise(random);
            // The X range swept again and again: a noisy wave drifting a little from sweep to
            // sweep, or (passes) the same wave with noise well under a pixel, a loop retraced.
            if (shape == "sweeps" || shape == "passes") {
                const double u = static_cast<double>(i % perSweep) / static_cast<double>(perSweep);
                xs[i] = kind == PlotKind::polar ? 360 * u : 100 * u;
                y = shape == "sweeps" ? std::sin(12 * u + 0.3 * t) + 0.15 * noise(random)
                                      : std::sin(12 * u) + 0.002 * noise(random);
                if (kind == PlotKind::polar) y += 2;
            }
            // The same 1,000 points retraced pass after pass (repeated identical scans, data
            // pasted again): X = Y = row mod 1000, X in degrees on a polar page.
            if (shape == "retraced") xs[i] = y = static_cast<double>(i % 1000);
            // A spike every 500 rows over a floor a thousandth as high: a pie of a few wide slices
            // among thousands of thin ones.
            if (shape == "spikes") y = i % 500 == 0 ? 50 : 0.05 + 0.01 * std::abs(noise(random));
            // Either side of zero.
            if (shape == "negative") y = 0.5 * std::sin(12 * t) + 0.4 * noise(random);
            // 0 and 1 in turn: a radar's outline spikes to the centre at every other axis.
            if (shape == "alternating") y = static_cast<double>(i % 2);
            // A cyclic scan plotted as it runs: X going back and forth between two values as Y
            // rises row by row.
            if (shape == "back and forth") xs[i] = 100.0 * static_cast<double>(i % 2), y = static_cast<double>(i);
            // Measurements in random X order, Y following X.
            if (shape == "random order") {
                const double u = std::uniform_real_distribution<double>(0, 1)(random);
                xs[i] = 100 * u, y = std::sin(12 * u) + 0.15 * noise(random);
            }
            if (opts.logY) y = std::exp(2 * y);
            ys[i] = y;
            lower[i] = y - (opts.logY ? 0.5 * y : 0.5) - 0.2 * std::abs(noise(other));
            third[i] = 1 + std::abs(noise(other));
            fourth[i] = 1 + 0.5 * std::cos(0.0007 * static_cast<double>(i)) + 0.1 * noise(other);
            // Gaps: a missing value every few thousand rows and a stretch of missing rows.
            if (shape == "gaps" && (i % 4999 == 7 || (i > n / 2 && i < n / 2 + n / 50))) ys[i] = std::nullopt;
        }
        // Compositions drifting round the triangle, noisy: three positive components a row.
        if (kind == PlotKind::ternary)
            for (std::size_t i = 0; i < n; ++i) xs[i] = 1 + 0.5 * std::sin(0.001 * double(i)) + 0.1 * noise(other);
        Column x(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(xs));
        Column y(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(ys));
        Column low(Uuid::random(), "C", "", "", "", ColumnRole::y, Cells(lower));
        Column z(Uuid::random(), "D", "", "", "", ColumnRole::y, Cells(third));
        if (shape == "masked") {
            std::vector<std::int64_t> rows;
            for (std::size_t i = 13; i < n; i += 1777) rows.push_back(static_cast<std::int64_t>(i));
            y.masked = rows;
        }
        if (kind == PlotKind::ternary) y.values = Cells(third), z.values = Cells(fourth);
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book1";
        sheet.columns = {x, y, low, z};
        graph.id = Uuid::random();
        graph.yAxis.logScale = opts.logY;
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.xColumnID = x.id;
        plot.yColumnID = y.id;
        plot.ternaryColumnID = z.id;
        plot.kind = kind;
        plot.color = {0.8, 0.2, 0.1, opts.alpha};
        plot.lineStyle = opts.lineStyle;
        if (kind == PlotKind::ternary) plot.showPoints = false;
        if (kind == PlotKind::box || kind == PlotKind::violin) plot.showPoints = true;
        if (kind == PlotKind::heatmap) plot.heatmapColumns = std::vector<Uuid>{y.id, low.id, z.id};
        if (opts.fillToLower) plot.fillToColumnID = low.id;
        graph.plots = {plot};
        // Stacked columns: a second plot on the first, of positive values and its own colour.
        if (kind == PlotKind::stackedColumn) {
            PlotSpec upper = plot;
            upper.id = Uuid::random();
            upper.yColumnID = z.id;
            upper.color = {0.1, 0.3, 0.8, opts.alpha};
            graph.plots.push_back(upper);
        }
        // A pie's legend of a row per slice lies mostly off the page; the slices are the point.
        if (kind == PlotKind::pie) graph.legend.visible = false;
        project.worksheets = {sheet};
        project.graphs = {graph};
    }

    Size size() const { return {graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72}; }

    // On white, or on nothing (transparent) as a bitmap export starts.
    QImage picture(bool reduced, bool onWhite = true) const {
        const double s = options.pixelsPerPoint;
        // Rounded as a bitmap export rounds its sides, so that the two can be compared pixel for pixel.
        const int w = static_cast<int>(std::round(size().width * s)), h = static_cast<int>(std::round(size().height * s));
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        image.fill(onWhite ? Qt::white : Qt::transparent);
        cairo_surface_t* surface = cairo_image_surface_create_for_data(image.bits(), CAIRO_FORMAT_ARGB32, w, h,
                                                                       static_cast<int>(image.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, s, s);
        {
            CairoContext context(cr);
            context.setDrawsForScreen(reduced);
            PlotRenderer(graph, project, 0).render(context, size());
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return image;
    }
};

// Vector contexts that never thin to the printer's grid, writing every point as exports did
// before they thinned.
class ExactPDFContext : public CairoContext {
public:
    using CairoContext::CairoContext;
    double printerGrid() const override { return std::numeric_limits<double>::infinity(); }
};
class ExactSVGContext : public SVGContext {
public:
    using SVGContext::SVGContext;
    double printerGrid() const override { return std::numeric_limits<double>::infinity(); }
};

// The page (a DensePage, or any with its graph, project and size()) as a PDF, thinned to the
// printer's grid as an export draws it or `exact`.
template <class Page>
std::string pdfOf(const Page& page, bool exact) {
    std::string pdf;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    const Size size = page.size();
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &pdf, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    {
        std::unique_ptr<CairoContext> context =
            exact ? std::make_unique<ExactPDFContext>(cr) : std::make_unique<CairoContext>(cr);
        PlotRenderer(page.graph, page.project, 0).render(*context, size);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

// The page as an SVG document, thinned or `exact`.
template <class Page>
std::string svgOf(const Page& page, bool exact) {
    std::unique_ptr<SVGContext> context =
        exact ? std::make_unique<ExactSVGContext>(page.size()) : std::make_unique<SVGContext>(page.size());
    PlotRenderer(page.graph, page.project, 0).render(*context, page.size());
    return context->document();
}

// A document as an outside program draws it into a PNG file: the picture, or `absent` set where
// the program is not installed (the comparison is then skipped), or a null image and `failure`
// saying why where it fails or runs out of time (the comparison then fails).
struct ToolPicture {
    QImage image;
    bool absent = false;
    QString failure;
};

// `document` written as `name` into a fresh folder and drawn by `program`, given the arguments
// `arguments` makes of the document's path and the folder's, into "page.png" there.
inline ToolPicture toolPicture(const std::string& document, const QString& name, const QString& program,
                               const std::function<QStringList(const QString&, const QString&)>& arguments) {
    ToolPicture picture;
    QTemporaryDir dir;
    QFile file(dir.filePath(name));
    const auto size = static_cast<qint64>(document.size());
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(document.data(), size) != size) {
        picture.failure = "the page could not be written for " + program;
        return picture;
    }
    file.close();
    const ToolRun run = runOutsideTool(program, arguments(dir.filePath(name), dir.path()));
    picture.absent = run.absent;
    picture.failure = run.failure;
    if (run.succeeded()) {
        picture.image = QImage(dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
        if (picture.image.isNull()) picture.failure = program + " wrote no picture that reads";
    }
    return picture;
}

// A PDF as poppler draws it at `dpi`, on white.
inline ToolPicture popplerPicture(const std::string& pdf, double dpi) {
    return toolPicture(pdf, "page.pdf", "pdftoppm", [dpi](const QString& in, const QString& folder) {
        return QStringList{"-r", QString::number(dpi), "-png", "-singlefile", in, folder + "/page"};
    });
}

// An SVG document as librsvg draws it at `dpi`, on white.
inline ToolPicture rsvgPicture(const std::string& svg, double dpi) {
    return toolPicture(svg, "page.svg", "rsvg-convert", [dpi](const QString& in, const QString& folder) {
        const QString d = QString::number(dpi);
        return QStringList{"-d", d, "-p", d, "-b", "white", "-f", "png", "-o", folder + "/page.png", in};
    });
}

// How dark a picture is on average, 0 (white) to 1 (black): the mean of its channels' darkness,
// pixels with transparency taken on white.
inline double meanDarkness(const QImage& image) {
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        // On white, a premultiplied channel c of alpha a shows as c + 255 − a.
        for (int x = 0; x < premultiplied.width(); ++x)
            sum += 3 * qAlpha(line[x]) - qRed(line[x]) - qGreen(line[x]) - qBlue(line[x]);
    }
    return sum / 765 / std::max(1.0, double(premultiplied.width()) * premultiplied.height());
}

// Whether the thinned vector files of a page are each at least `smaller` times smaller than the
// exact ones. A failure returns from here: callers go on only while QTest::currentTestFailed() is false.
inline void verifyThinnedSmaller(const std::string& exactPDF, const std::string& thinnedPDF, std::size_t exactSVG,
                                 std::size_t thinnedSVG, double smaller) {
    QVERIFY2(double(thinnedPDF.size()) * smaller < double(exactPDF.size()),
             qPrintable(QString("%1 bytes thinned, %2 exact").arg(thinnedPDF.size()).arg(exactPDF.size())));
    QVERIFY2(double(thinnedSVG) * smaller < double(exactSVG),
             qPrintable(QString("%1 bytes thinned, %2 exact").arg(thinnedSVG).arg(exactSVG)));
}

// Whether the thinned vector files of a page are each at least `smaller` times smaller than the
// exact ones and the thinned PDF, at 1,200 dpi, is the exact one's picture within anti-aliasing.
// Skips where pdftoppm is missing, fails where it fails. Called last in a test function: a failure returns from here.
inline void verifyThinnedLikeExact(const std::string& exactPDF, const std::string& thinnedPDF, std::size_t exactSVG,
                                   std::size_t thinnedSVG, double smaller) {
    verifyThinnedSmaller(exactPDF, thinnedPDF, exactSVG, thinnedSVG, smaller);
    if (QTest::currentTestFailed()) return;
    const ToolPicture exact = popplerPicture(exactPDF, 1200);
    if (exact.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
    QVERIFY2(!exact.image.isNull(), qPrintable(exact.failure));
    const ToolPicture thinned = popplerPicture(thinnedPDF, 1200);
    QVERIFY2(!thinned.image.isNull(), qPrintable(thinned.failure));
    const QImage &a = exact.image, &b = thinned.image;
    QCOMPARE(b.size(), a.size());
    const Stray s = stray(a, b);
    QVERIFY2(s.painted > 100000, "the page paints too little to show anything");
    QVERIFY2(s.small(), qPrintable(s.text()));
}

// A thinned picture that draws what the exact one does where their pixels may differ (dashes that
// cairo's own dasher places a little off): as dark within 3%, every square `side` pixels across
// within 8%.
inline void verifyAsDarkAsExact(const QImage& exact, const QImage& thinned, int side) {
    QCOMPARE(thinned.size(), exact.size());
    const double darkA = meanDarkness(exact), darkB = meanDarkness(thinned);
    QVERIFY2(std::abs(darkA - darkB) <= 0.03 * darkA,
             qPrintable(QString("darkness %1 exact, %2 thinned").arg(darkA).arg(darkB)));
    double worst = 0;
    for (int y0 = 0; y0 + side <= exact.height(); y0 += side)
        for (int x0 = 0; x0 + side <= exact.width(); x0 += side) {
            const QRect square(x0, y0, side, side);
            worst = std::max(worst, std::abs(meanDarkness(exact.copy(square)) - meanDarkness(thinned.copy(square))));
        }
    QVERIFY2(worst <= 0.08, qPrintable(QString("a square differs by %1").arg(worst)));
}

// The same for a page the page writers take.
template <class Page>
void verifyThinnedLikeExact(const Page& page, double smaller) {
    verifyThinnedLikeExact(pdfOf(page, true), pdfOf(page, false), svgOf(page, true).size(), svgOf(page, false).size(),
                           smaller);
}

// A recording of the calls a bitmap of `pixelsPerPoint` would get (a plain recording context
// stands for vector output, a tenth of a point fine).
class BitmapRecorder : public RecordingContext {
public:
    explicit BitmapRecorder(double pixelsPerPoint) : pixelsPerPoint_(pixelsPerPoint) { setDrawsForScreen(true); }
    double resolution() const override { return pixelsPerPoint_; }

private:
    double pixelsPerPoint_;
};

}  // namespace lumetrax::testing

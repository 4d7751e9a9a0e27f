// Strokes that the SVG writer cuts into pieces, and thick mitred outlines, exported to PNG, PDF
// and SVG: poppler's picture of the PDF and librsvg's of the SVG are as dark as the PNG. A
// translucent stroke composited once per piece where pieces overlap would be darker in SVG, and
// a miter limit left to SVG's default would bevel corners that cairo mitres.
#include <QImage>
#include <QtTest>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "support/QtTestMain.hpp"

namespace export_darkness_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

struct Pictures {
    double png = 0, pdf = 0, svg = 0;
    bool absent = false;
    QString failure;

    QString text() const { return QString("darkness PNG %1, PDF %2, SVG %3").arg(png).arg(pdf).arg(svg); }
};

// The page's mean darkness as its PNG shows it, as librsvg draws its SVG and, `withPDF`, as
// poppler draws its PDF, all at `dpi`.
Pictures darkness(const Graph& graph, const Project& project, double dpi, bool withPDF) {
    Pictures out;
    const ExportPage page = ExportPage::graph(graph);
    const std::vector<std::uint8_t> png = GraphExporter::fileData(page, project, ExportFormat::png, dpi);
    const std::vector<std::uint8_t> pdf =
        withPDF ? GraphExporter::fileData(page, project, ExportFormat::pdf, dpi) : std::vector<std::uint8_t>();
    const std::vector<std::uint8_t> svg = GraphExporter::fileData(page, project, ExportFormat::svg, dpi);
    QImage bitmap;
    if (!bitmap.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) {
        out.failure = "the PNG does not read";
        return out;
    }
    const ToolPicture poppler = withPDF ? popplerPicture(std::string(pdf.begin(), pdf.end()), dpi) : ToolPicture();
    const ToolPicture librsvg = rsvgPicture(std::string(svg.begin(), svg.end()), dpi);
    out.absent = poppler.absent || librsvg.absent;
    out.failure = !poppler.failure.isEmpty() ? poppler.failure : librsvg.failure;
    if (out.absent || !out.failure.isEmpty()) return out;
    out.png = meanDarkness(bitmap);
    if (withPDF) out.pdf = meanDarkness(poppler.image);
    out.svg = meanDarkness(librsvg.image);
    return out;
}

}  // namespace

class ExportDarknessTest : public QObject {
    Q_OBJECT
private slots:
    // Translucent strokes of 2,500 rows in random X order, whose SVG path data the writer cuts
    // into pieces: a line's, an area's outline and the error bars' lie over one another all
    // across the plot; sticks and steps come in X order, their pieces side by side. The readers
    // round an alpha to 8 bits, which leaves a few percent between them at the lower alphas.
    void translucentStrokesAsDarkInEveryExport_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<bool>("errorBars");
        QTest::addColumn<double>("tolerance");
        const int line = int(PlotKind::line), stick = int(PlotKind::stick), step = int(PlotKind::step),
                  area = int(PlotKind::area), scatter = int(PlotKind::scatter);
        QTest::newRow("line, alpha 0.3") << line << 0.3 << false << 0.03;
        QTest::newRow("line, alpha 0.1") << line << 0.1 << false << 0.06;
        QTest::newRow("sticks") << stick << 0.3 << false << 0.03;
        QTest::newRow("steps") << step << 0.3 << false << 0.03;
        QTest::newRow("area, outline and fill") << area << 0.3 << false << 0.03;
        QTest::newRow("error bars") << scatter << 0.25 << true << 0.03;
    }
    void translucentStrokesAsDarkInEveryExport() {
        QFETCH(int, kind);
        QFETCH(double, alpha);
        QFETCH(bool, errorBars);
        QFETCH(double, tolerance);
        DenseOptions options;
        options.alpha = alpha;
        DensePage page("random order", static_cast<PlotKind>(kind), 2500, options);
        page.graph.widthCM = 8;
        page.graph.heightCM = 6;
        PlotSpec& plot = page.graph.plots[0];
        plot.lineWidth = 0.5;
        if (errorBars) {
            // Errors of 1 to 4 or so about a wave of amplitude 1: long bars across one another.
            plot.errorColumnID = page.project.worksheets[0].columns[3].id;
            plot.symbolSize = 1;
        }
        page.project.graphs = {page.graph};
        const Pictures p = darkness(page.graph, page.project, 150, false);
        if (p.absent) QSKIP("rsvg-convert (librsvg2-bin, in scripts/deps) is needed for this comparison");
        QVERIFY2(p.failure.isEmpty(), qPrintable(p.failure));
        QVERIFY2(p.png > 0.03, qPrintable(p.text()));
        QVERIFY2(std::abs(p.svg / p.png - 1) <= tolerance, qPrintable(p.text()));
    }

    // Hollow circles (white inside a ring, translucent or opaque) over a noisy band, each under
    // hundreds of later ones, on either side of where outputs change their road: 999 and 1,000
    // marks (vector files define the mark once from 1,000), 99,999 and 100,000 (a PNG leaves out
    // what later marks hide from 100,000; the canvas always does). The PNG and the canvas are the
    // picture of every mark stamped (within anti-aliasing, as dark within 1 %), and the PDF and
    // the SVG of the translucent ones, as poppler and librsvg draw them, as dark as the PNG within
    // 3 %. (Taken as hidden under the white of the last mark on each pixel, rings that show were
    // left out: 14 % lighter.)
    void hollowMarksAlikeOnEveryOutput_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<double>("alpha");
        QTest::newRow("999, translucent") << 999 << 0.35;
        QTest::newRow("1,000, translucent") << 1000 << 0.35;
        QTest::newRow("1,000, opaque") << 1000 << 1.0;
        QTest::newRow("99,999, translucent") << 99999 << 0.35;
        QTest::newRow("100,000, translucent") << 100000 << 0.35;
    }
    void hollowMarksAlikeOnEveryOutput() {
        QFETCH(int, rows);
        QFETCH(double, alpha);
        constexpr double dpi = 150;
        DenseOptions options;
        options.alpha = alpha;
        options.pixelsPerPoint = dpi / 72;
        DensePage page("noise", PlotKind::scatter, static_cast<std::size_t>(rows), options);
        page.graph.widthCM = 7;
        page.graph.heightCM = 5;
        page.graph.plots[0].symbolFilled = false;
        page.project.graphs = {page.graph};
        const QImage exact = page.picture(false), canvas = page.picture(true);
        const std::vector<std::uint8_t> bytes =
            GraphExporter::fileData(ExportPage::graph(page.graph), page.project, ExportFormat::png, dpi);
        QImage read;
        QVERIFY(read.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG"));
        const QImage png = read.convertToFormat(exact.format());
        const double dark = meanDarkness(exact);
        const QString figures =
            QString("every mark %1, canvas %2, PNG %3").arg(dark).arg(meanDarkness(canvas)).arg(meanDarkness(png));
        QVERIFY2(dark > 0.03, qPrintable(figures));
        for (const QImage* thinned : {&canvas, &png}) {
            QVERIFY2(std::abs(meanDarkness(*thinned) / dark - 1) <= 0.01, qPrintable(figures));
            const Stray s = stray(exact, *thinned);
            QVERIFY2(s.small(), qPrintable(s.text()));
        }
        // The vector files of many marks are drawn by the readers for a few seconds each; poppler
        // draws opaque rings 1.25 pixels wide some 4 % darker than cairo, one path each or not.
        if (rows > 1000 || alpha >= 1) return;
        const Pictures p = darkness(page.graph, page.project, dpi, true);
        if (p.absent) QSKIP("pdftoppm and rsvg-convert (poppler-utils, librsvg2-bin, in scripts/deps) are needed");
        QVERIFY2(p.failure.isEmpty(), qPrintable(p.failure));
        QVERIFY2(std::abs(p.pdf / p.png - 1) <= 0.03, qPrintable(p.text()));
        QVERIFY2(std::abs(p.svg / p.png - 1) <= 0.03, qPrintable(p.text()));
    }

    // A translucent dashed line whose rows first run noisily across the plot (drawn as the solid
    // pieces its dashes cover) and then come back smoothly through that band (drawn dashed): each
    // output composites the two parts once, as the one dashed stroke of the exact drawing does,
    // so none is darker than it on the whole, and no pixel is darker than the line's colour
    // painted once (the dashes over the solid band were painted twice).
    void translucentDashedLineCompositedOnce() {
        const std::size_t dense = 5000, smooth = 1000;
        DenseOptions options;
        options.alpha = 0.5;
        options.lineStyle = LineStyle::dash;
        options.pixelsPerPoint = 150 / 72.0;
        DensePage page("wave", PlotKind::line, dense + smooth, options);
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0, 1);
        std::vector<std::optional<double>> xs(dense + smooth), ys(dense + smooth);
        for (std::size_t i = 0; i < dense; ++i) {
            const double t = double(i) / dense;
            xs[i] = 100 * t, ys[i] = std::sin(6 * t) + 0.3 * noise(random);
        }
        for (std::size_t i = 0; i < smooth; ++i) {
            const double t = 1 - double(i) / smooth;
            xs[dense + i] = 100 * t, ys[dense + i] = std::sin(6 * t);
        }
        page.project.worksheets[0].columns[0].values = Cells(xs);
        page.project.worksheets[0].columns[1].values = Cells(ys);
        page.graph.widthCM = 8;
        page.graph.heightCM = 6;
        page.graph.plots[0].lineWidth = 1.5;
        page.project.graphs = {page.graph};
        const QImage exact = page.picture(false);
        const ExportPage exported = ExportPage::graph(page.graph);
        const std::vector<std::uint8_t> png = GraphExporter::fileData(exported, page.project, ExportFormat::png, 150);
        const std::vector<std::uint8_t> pdf = GraphExporter::fileData(exported, page.project, ExportFormat::pdf, 150);
        const std::vector<std::uint8_t> svg = GraphExporter::fileData(exported, page.project, ExportFormat::svg, 150);
        QImage bitmap;
        QVERIFY(bitmap.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
        const ToolPicture poppler = popplerPicture(std::string(pdf.begin(), pdf.end()), 150);
        const ToolPicture librsvg = rsvgPicture(std::string(svg.begin(), svg.end()), 150);
        if (poppler.absent || librsvg.absent)
            QSKIP("pdftoppm and rsvg-convert (poppler-utils, librsvg2-bin, in scripts/deps) are needed");
        QVERIFY2(!poppler.image.isNull(), qPrintable(poppler.failure));
        QVERIFY2(!librsvg.image.isNull(), qPrintable(librsvg.failure));
        // The darkest a pixel of the line gets, painted once: the plot colour at alpha 0.5 on white.
        const Color colour = Color::fromRGBA(page.graph.plots[0].color);
        const int once = static_cast<int>(std::lround(0.5 * 255 * (3 - colour.r - colour.g - colour.b)));
        // Pixels of the line's hue darker than the line painted once: in the exact drawing only
        // where it runs over the black frame and ticks.
        auto twice = [&](const QImage& image) {
            std::size_t count = 0;
            const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < rgb.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
                for (int x = 0; x < rgb.width(); ++x) {
                    const QRgb c = line[x];
                    if (qRed(c) > qBlue(c) + 20 && 765 - qRed(c) - qGreen(c) - qBlue(c) > once + 12) ++count;
                }
            }
            return count;
        };
        const double dark = meanDarkness(exact);
        const std::size_t framed = twice(exact);
        for (const auto& [name, image] :
             {std::pair<const char*, const QImage&>{"PNG", bitmap}, {"PDF", poppler.image}, {"SVG", librsvg.image}}) {
            const double d = meanDarkness(image);
            QVERIFY2(std::abs(d / dark - 1) <= 0.03,
                     qPrintable(QString("%1: darkness %2, exact %3").arg(name).arg(d).arg(dark)));
            const std::size_t more = twice(image);
            QVERIFY2(more < framed + 50, qPrintable(QString("%1: %2 pixels darker than the line painted once, %3 exact")
                                                        .arg(name)
                                                        .arg(more)
                                                        .arg(framed)));
        }
    }

    // A violin of readings half of which stop at the instrument's upper limit, outlined 20
    // points thick: where the outline turns back from its widest at the limit its corners are
    // mitred to cairo's limit of 10 in all three (SVG's default of 4 bevels them).
    void thickMitredOutlineAlike_data() {
        QTest::addColumn<double>("widthCM");
        QTest::newRow("8 x 6 cm") << 8.0;
        QTest::newRow("5 x 3.75 cm, as an inset") << 5.0;
    }
    void thickMitredOutlineAlike() {
        QFETCH(double, widthCM);
        const std::size_t n = 6000;
        DensePage page("noise", PlotKind::violin, n);
        std::mt19937 random(9);
        std::normal_distribution<double> normal(0, 1);
        std::vector<std::optional<double>> readings(n);
        for (auto& r : readings) r = std::min(normal(random), 0.0);
        page.project.worksheets[0].columns[1].values = Cells(readings);
        page.graph.widthCM = widthCM;
        page.graph.heightCM = widthCM * 0.75;
        PlotSpec& plot = page.graph.plots[0];
        plot.lineWidth = 20;
        plot.showPoints = false;
        page.project.graphs = {page.graph};
        const Pictures p = darkness(page.graph, page.project, 150, true);
        if (p.absent) QSKIP("pdftoppm and rsvg-convert (poppler-utils, librsvg2-bin, in scripts/deps) are needed");
        QVERIFY2(p.failure.isEmpty(), qPrintable(p.failure));
        QVERIFY2(p.png > 0.05, qPrintable(p.text()));
        QVERIFY2(std::abs(p.pdf / p.png - 1) <= 0.03, qPrintable(p.text()));
        QVERIFY2(std::abs(p.svg / p.png - 1) <= 0.03, qPrintable(p.text()));
    }
};

LUMETRAX_TEST_MAIN(ExportDarknessTest)

}  // namespace export_darkness_test

#include "ExportDarknessTest.moc"

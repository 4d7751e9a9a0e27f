// Page export: page and pixel sizes, the PDF's page box and document information, PNG and TIFF
// read back with libpng and libtiff (resolution, software, description, LZW), well-formed SVG,
// an upright bitmap, layout pages in every format, the refusal of oversized bitmaps, a PDF writer
// that runs out of memory saying so; many equal markers written once and placed per point in PDF
// and SVG, small pages written as before. The exported files of the titled graph and the layouts
// are kept in "export-review" beside the test program for a reviewer to open.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QXmlStreamReader>
#include <QtTest>

#include <cairo-pdf.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/DensePDFPaths.hpp"
#include "app/render/output/PDFContent.hpp"
#include "app/render/output/PDFDictionaries.hpp"
#include "app/render/output/SVGContext.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"

namespace graph_exporter_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr double ptPerCM = 72 / 2.54;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A worksheet of one sine curve and a line plot of it on a graph of the given page size.
struct Document {
    Project project;
    Graph graph;
};

Document sineDocument(double widthCM = 12, double heightCM = 9, std::string title = "") {
    SheetBuilder b;
    Cells_ xs, ys;
    for (int i = 0; i <= 200; ++i) {
        xs.push_back(i * 0.05);
        ys.push_back(std::sin(i * 0.05));
    }
    const Uuid x = b.add(xs, "Time");
    const Uuid y = b.add(ys, "Signal");
    Document d;
    d.project.worksheets.push_back(b.sheet);
    d.graph = graphOf({plotOf(PlotKind::line, b.sheet, x, y)});
    d.graph.widthCM = widthCM;
    d.graph.heightCM = heightCM;
    if (!title.empty()) {
        d.graph.title = title;
        d.graph.showTitle = true;
    }
    d.project.graphs.push_back(d.graph);
    return d;
}

// Scatter plots of noisy sine curves, one per count, each with its own marker; the first, third …
// with error bars, which are drawn between their markers.
Document scatterDocument(std::vector<int> counts) {
    SheetBuilder b;
    std::vector<PlotSpec> plots;
    const SymbolShape shapes[] = {SymbolShape::circle, SymbolShape::square, SymbolShape::triangleDown,
                                  SymbolShape::plus};
    for (std::size_t k = 0; k < counts.size(); ++k) {
        Cells_ xs, ys;
        for (int i = 0; i < counts[k]; ++i) {
            xs.push_back(i * 10.0 / counts[k]);
            ys.push_back(std::sin(i * 10.0 / counts[k]) + 0.3 * std::sin(i * 7.31) + 0.5 * double(k));
        }
        const Uuid x = b.add(xs, "x");
        const Uuid y = b.add(ys, "y");
        PlotSpec plot = plotOf(k % 2 == 0 ? PlotKind::scatter : PlotKind::lineSymbol, b.sheet, x, y);
        if (k % 2 == 0) {
            Cells_ errors;
            for (int i = 0; i < counts[k]; ++i) errors.push_back(0.05 + 0.04 * std::cos(i * 3.7));
            plot.errorColumnID = b.add(errors, "error");
        }
        plot.symbol = shapes[k % 4];
        plot.symbolFilled = k % 2 == 0;
        plot.symbolSize = 4 + double(k);
        plot.color = RGBAColor{0.2 * double(k), 0.3, 0.8, 1};
        plots.push_back(plot);
    }
    Document d;
    d.project.worksheets.push_back(b.sheet);
    d.graph = graphOf(plots);
    d.project.graphs.push_back(d.graph);
    return d;
}

// A PDF page of `size` drawn by `draw` through a cairo context, as cairo writes it; with
// `densePaths`, long paths and runs kept there and stood in for. `title` and the creator's text
// are written as the exporter writes them, where a title is given.
std::string cairoDocument(Size size, const std::function<void(CairoContext&)>& draw,
                          DensePDFPaths* densePaths = nullptr, const std::string* title = nullptr) {
    std::string pdf;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &pdf, size.width, size.height);
    if (title) {
        const std::string creator = GraphExporter::creatorText();
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title->c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, creator.c_str());
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, creator.c_str());
    }
    cairo_t* cr = cairo_create(surface);
    {
        CairoContext ctx(cr);
        ctx.setDensePDFPaths(densePaths);
        draw(ctx);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

// The page as cairo writes it whole, with the exporter's document information.
std::string cairoWritten(const ExportPage& page, const Project& project) {
    return cairoDocument(
        page.size(), [&](CairoContext& ctx) { page.draw(ctx, page.size(), project); }, nullptr, &page.name());
}
std::string withoutCreationTime(std::string pdf) {
    const std::size_t at = pdf.find("/CreationDate (D:");
    if (at != std::string::npos) pdf.replace(at + 17, pdf.find(')', at) - at - 17, "");
    return pdf;
}

// An SVG writer that leaves every mark to the loop of paths, as every earlier file was written.
class PathsOnlySVG final : public SVGContext {
public:
    using SVGContext::SVGContext;
    bool drawMarks(const Path&, std::span<const Point>, PathDrawingMode, const Color&, const Color&,
                   double) override {
        return false;
    }
};

class PathsOnlyCairo final : public CairoContext {
public:
    using CairoContext::CairoContext;
    bool drawMarks(const Path&, std::span<const Point>, PathDrawingMode, const Color&, const Color&,
                   double) override {
        return false;
    }
};

// The page as a PDF whose every mark is a path of its own, as before the definitions: for a
// reviewer to set beside the export.
Bytes pathsOnlyPDF(const ExportPage& page, const Project& project) {
    Bytes out;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
        return CAIRO_STATUS_SUCCESS;
    };
    const Size size = page.size();
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &out, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    {
        PathsOnlyCairo ctx(cr);
        page.draw(ctx, size, project);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// --- PNG read back through libpng ---
struct PNGRead {
    bool ok = false;
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0;
    bool hasPHYs = false;
    png_uint_32 ppmX = 0, ppmY = 0;
    int unit = -1;
    std::map<std::string, std::string> texts;
    std::vector<std::uint8_t> rgba;  // rows top first
};

struct Cursor {
    const Bytes* bytes;
    std::size_t at = 0;
};

void readBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* c = static_cast<Cursor*>(png_get_io_ptr(png));
    if (c->at + n > c->bytes->size()) png_error(png, "short");
    std::memcpy(out, c->bytes->data() + c->at, n);
    c->at += n;
}

PNGRead readPNG(const Bytes& bytes) {
    PNGRead r;
    Cursor cursor{&bytes};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        r.ok = false;
        return r;
    }
    png_set_read_fn(png, &cursor, readBytes);
    png_read_info(png, info);
    r.width = png_get_image_width(png, info);
    r.height = png_get_image_height(png, info);
    r.bitDepth = png_get_bit_depth(png, info);
    r.colorType = png_get_color_type(png, info);
    r.hasPHYs = png_get_pHYs(png, info, &r.ppmX, &r.ppmY, &r.unit) != 0;
    r.rgba.resize(std::size_t(r.width) * r.height * 4);
    rows.resize(r.height);
    for (png_uint_32 y = 0; y < r.height; ++y) rows[y] = r.rgba.data() + std::size_t(y) * r.width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, info);
    png_textp text = nullptr;
    const int n = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < n; ++i) r.texts[text[i].key] = std::string(text[i].text, text[i].text_length);
    png_destroy_read_struct(&png, &info, nullptr);
    r.ok = true;
    return r;
}

// --- TIFF read back through libtiff from a temporary file ---
struct TIFFRead {
    bool ok = false;
    std::uint32_t width = 0, height = 0;
    std::uint16_t compression = 0, samples = 0, bits = 0, photometric = 0, unit = 0;
    std::vector<std::uint16_t> extra;
    float xres = 0, yres = 0;
    std::string software, description;
    std::vector<std::uint8_t> rgba;
};

TIFFRead readTIFF(const Bytes& bytes) {
    TIFFRead r;
    QTemporaryFile file;
    if (!file.open()) return r;
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    file.flush();
    TIFF* tif = TIFFOpen(file.fileName().toLocal8Bit().constData(), "r");
    if (!tif) return r;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(tif, TIFFTAG_COMPRESSION, &r.compression);
    TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
    TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &r.photometric);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &r.unit);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &r.xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &r.yres);
    std::uint16_t count = 0;
    std::uint16_t* extra = nullptr;
    if (TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &extra)) r.extra.assign(extra, extra + count);
    char* text = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SOFTWARE, &text)) r.software = text;
    if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text)) r.description = text;
    r.rgba.resize(std::size_t(r.width) * r.height * 4);
    r.ok = true;
    for (std::uint32_t y = 0; y < r.height && r.ok; ++y)
        r.ok = TIFFReadScanline(tif, r.rgba.data() + std::size_t(y) * r.width * 4, y, 0) == 1;
    TIFFClose(tif);
    return r;
}

// --- PDF bytes: cairo writes the page box and the information dictionary uncompressed ---
std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::optional<std::array<double, 4>> mediaBox(const Bytes& pdf) {
    const QRegularExpression re(R"(/MediaBox\s*\[\s*([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s+([-0-9.]+)\s*\])");
    const auto m = re.match(QString::fromLatin1(text(pdf).c_str(), qsizetype(pdf.size())));
    if (!m.hasMatch()) return std::nullopt;
    return std::array<double, 4>{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                                 m.captured(4).toDouble()};
}

// The literal string after "/Key " in the document, or none.
std::optional<std::string> infoEntry(const Bytes& pdf, const std::string& key) {
    const std::string s = text(pdf);
    const std::size_t at = s.find("/" + key + " (");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t start = at + key.size() + 3;
    const std::size_t end = s.find(')', start);
    if (end == std::string::npos) return std::nullopt;
    return s.substr(start, end - start);
}

void keepForReview(const QString& name, const Bytes& bytes) {
    const QString folder = QCoreApplication::applicationDirPath() + "/export-review";
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (file.open(QIODevice::WriteOnly))
        file.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

bool wellFormedXML(const Bytes& bytes, QString* rootName, QString* width, QString* height) {
    QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    bool root = true;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && root) {
            *rootName = xml.name().toString();
            *width = xml.attributes().value("width").toString();
            *height = xml.attributes().value("height").toString();
            root = false;
        }
    }
    return !xml.hasError();
}

// Pixels darker than mid grey in rows [from, to) of an RGBA image.
int darkPixels(const std::vector<std::uint8_t>& rgba, int width, int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* p = rgba.data() + (std::size_t(y) * width + x) * 4;
            if (p[3] > 0 && p[0] + p[1] + p[2] < 3 * 100) ++n;
        }
    return n;
}

// A 2 × 1 grid layout over the document's graph, its second cell naming a deleted graph; or the
// same as free items.
FigureLayout layoutOver(const Graph& graph, bool freeform) {
    FigureLayout l(Uuid::random(), "Figure1", 2, 1, {graph.id, Uuid::random()}, 8.5, 10, 8, PanelLabelStyle::none, 0.2);
    if (freeform) {
        l.freeform = true;
        l.items = std::vector<LayoutItem>{{Uuid::random(), graph.id, 0.5, 0.5, 7, 4.5},
                                          {Uuid::random(), Uuid::random(), 0.5, 5.2, 7, 4.5}};
    }
    return l;
}

}  // namespace

class GraphExporterTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QCoreApplication::setApplicationVersion(QString()); }

    void creatorText_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no version") << QString() << "Lumetrax dev";
        QTest::newRow("version") << "2.5.1"
                                 << "Lumetrax 2.5.1";
    }
    void creatorText() {
        QFETCH(QString, version);
        QFETCH(QString, expected);
        QCoreApplication::setApplicationVersion(version);
        QCOMPARE(QString::fromStdString(GraphExporter::creatorText()), expected);
    }

    void pageSize_data() {
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::newRow("12 x 9 cm") << 12.0 << 9.0 << 340.15748031496065 << 255.11811023622047;
        QTest::newRow("1 x 1 cm is 2 x 2") << 1.0 << 1.0 << 56.69291338582677 << 56.69291338582677;
        QTest::newRow("exactly 2 cm") << 2.0 << 30.0 << 56.69291338582677 << 850.3937007874016;
        QTest::newRow("negative and zero") << -4.0 << 0.0 << 56.69291338582677 << 56.69291338582677;
        QTest::newRow("not a number") << NaN << 9.0 << 56.69291338582677 << 255.11811023622047;
    }
    void pageSize() {
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, width);
        QFETCH(double, height);
        Graph g;
        g.widthCM = widthCM;
        g.heightCM = heightCM;
        const Size graphSize = ExportPage::graph(g).size();
        QVERIFY(std::abs(graphSize.width - width) < 1e-9);
        QVERIFY(std::abs(graphSize.height - height) < 1e-9);
        FigureLayout l;
        l.widthCM = widthCM;
        l.heightCM = heightCM;
        const Size layoutSize = ExportPage::layout(l).size();
        QVERIFY(std::abs(layoutSize.width - width) < 1e-9);
        QVERIFY(std::abs(layoutSize.height - height) < 1e-9);
    }

    // Pixel sides are the page in points × dpi / 72 rounded half away from zero, at 36 to 2400 dpi;
    // the bitmap declares the resolution its pixels were made at.
    void bitmapSize_data() {
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixelsWide");
        QTest::addColumn<int>("pixelsHigh");
        QTest::addColumn<double>("effective");
        QTest::newRow("300 dpi") << 12.0 << 9.0 << 300.0 << 1417 << 1063 << 300.0;
        QTest::newRow("10 dpi made at 36") << 12.0 << 9.0 << 10.0 << 170 << 128 << 36.0;
        QTest::newRow("not a number made at 36") << 12.0 << 9.0 << NaN << 170 << 128 << 36.0;
        QTest::newRow("negative made at 36") << 12.0 << 9.0 << -300.0 << 170 << 128 << 36.0;
        QTest::newRow("5000 dpi made at 2400") << 2.0 << 2.0 << 5000.0 << 1890 << 1890 << 2400.0;
        // 2.54 cm is 72 points: 36.5 pixels at 36.5 dpi; 5.08 cm is 144 points: 72.5 pixels at 36.25.
        QTest::newRow("half rounds away from zero") << 2.54 << 5.08 << 36.5 << 37 << 73 << 36.5;
        QTest::newRow("half at 36.25") << 5.08 << 2.54 << 36.25 << 73 << 36 << 36.25;
    }
    void bitmapSize() {
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, dpi);
        QFETCH(int, pixelsWide);
        QFETCH(int, pixelsHigh);
        QFETCH(double, effective);
        const Document d = sineDocument(widthCM, heightCM);
        const auto bitmap = GraphExporter::bitmap(ExportPage::graph(d.graph), d.project, dpi);
        QVERIFY(bitmap);
        QCOMPARE(bitmap->image.width(), pixelsWide);
        QCOMPARE(bitmap->image.height(), pixelsHigh);
        QCOMPARE(bitmap->dpi, effective);
        const Size page = ExportPage::graph(d.graph).size();
        QCOMPARE(bitmap->pointSize.width, page.width);
        QCOMPARE(bitmap->pointSize.height, page.height);
        // The page is opaque white at its corners (straight RGBA, not premultiplied zeros).
        const std::uint8_t* p = bitmap->image.data();
        QCOMPARE(int(p[0]), 255);
        QCOMPARE(int(p[3]), 255);
    }

    // Bitmaps over 2^28 pixels are refused before any memory is taken; so are sides that cannot
    // be counted. A 17.4 cm square at 2400 dpi is 16441² = 270 million pixels.
    void oversizedBitmapRefused_data() {
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("dpi");
        QTest::newRow("just over 2^28") << 17.4 << 17.4 << 2400.0;
        QTest::newRow("1 m square at 2400 dpi") << 100.0 << 100.0 << 2400.0;
        QTest::newRow("a side beyond any integer") << 1e300 << 9.0 << 300.0;
        QTest::newRow("infinite side") << std::numeric_limits<double>::infinity() << 9.0 << 72.0;
        QTest::newRow("a side beyond the image surface") << 400.0 << 2.0 << 2400.0;
    }
    void oversizedBitmapRefused() {
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, dpi);
        const Document d = sineDocument(widthCM, heightCM);
        const ExportPage page = ExportPage::graph(d.graph);
        QVERIFY(!GraphExporter::bitmap(page, d.project, dpi));
        QVERIFY(!GraphExporter::imageData(page, d.project, GraphExporter::ImageType::png, dpi));
        QVERIFY(!GraphExporter::imageData(page, d.project, GraphExporter::ImageType::tiff, dpi));
    }

    void pdfPageAndInformation_data() {
        QTest::addColumn<bool>("layout");
        QTest::addColumn<QString>("version");
        QTest::newRow("graph, no version") << false << QString();
        QTest::newRow("graph, version") << false << "3.1";
        QTest::newRow("layout") << true << "3.1";
    }
    void pdfPageAndInformation() {
        QFETCH(bool, layout);
        QFETCH(QString, version);
        QCoreApplication::setApplicationVersion(version);
        const std::string creator = version.isEmpty() ? "Lumetrax dev" : "Lumetrax " + version.toStdString();
        const Document d = sineDocument(12, 9);
        const ExportPage page = layout ? ExportPage::layout(layoutOver(d.graph, false)) : ExportPage::graph(d.graph);
        const Bytes pdf = GraphExporter::pdfData(page, d.project);
        QVERIFY(pdf.size() > 100);
        QVERIFY(text(pdf).starts_with("%PDF-"));
        QVERIFY(text(pdf).find("%%EOF") != std::string::npos);
        const auto box = mediaBox(pdf);
        QVERIFY(box);
        const Size size = page.size();
        QCOMPARE((*box)[0], 0.0);
        QCOMPARE((*box)[1], 0.0);
        // Fractional, to cairo's six decimals.
        QVERIFY(std::abs((*box)[2] - size.width) < 1e-5);
        QVERIFY(std::abs((*box)[3] - size.height) < 1e-5);
        QVERIFY((*box)[2] != std::round((*box)[2]));
        QCOMPARE(infoEntry(pdf, "Title").value_or("?"), layout ? std::string("Figure1") : std::string("Graph1"));
        QCOMPARE(infoEntry(pdf, "Creator").value_or("?"), creator);
        QCOMPARE(infoEntry(pdf, "Subject").value_or("?"), creator);
        QCOMPARE(infoEntry(pdf, "Keywords").value_or("?"), creator);
        // One page.
        QCOMPARE(QString::fromStdString(text(pdf)).count(QRegularExpression("/Type\\s*/Page[^s]")), 1);
    }

    void svgDocument() {
        QCoreApplication::setApplicationVersion("1.0");
        const Document d = sineDocument(12, 9, "Signal");
        const Bytes svg = GraphExporter::svgData(ExportPage::graph(d.graph), d.project);
        QString root, width, height;
        QVERIFY(wellFormedXML(svg, &root, &width, &height));
        QCOMPARE(root, QString("svg"));
        QVERIFY(std::abs(width.remove("pt").toDouble() - 12 * ptPerCM) < 1e-3);
        QVERIFY(std::abs(height.remove("pt").toDouble() - 9 * ptPerCM) < 1e-3);
        QVERIFY(text(svg).find("Lumetrax 1.0") != std::string::npos);
        QVERIFY(QString::fromUtf8(reinterpret_cast<const char*>(svg.data()), qsizetype(svg.size())).isValidUtf16());
    }

    // A page of many equal markers writes every mark, each plot's marker defined once and placed
    // at each of its points: a symbol and a use per point in SVG; in PDF a glyph shown per point
    // for a marker of one colour, a form XObject placed per point for one of two. The SVG export
    // counts the marks it writes up to the plot's number, the PDF export all of them.
    void manyMarkersArePlacedFromOneDefinition_data() {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("SVG") << false;
        QTest::newRow("PDF") << true;
    }
    void manyMarkersArePlacedFromOneDefinition() {
        QFETCH(bool, pdf);
        const Document d = scatterDocument({2500, 1200});
        const ExportPage page = ExportPage::graph(d.graph);
        TaskControl::State task;
        Bytes bytes;
        {
            TaskControl::Scope scope(task);
            bytes = pdf ? GraphExporter::pdfData(page, d.project) : GraphExporter::svgData(page, d.project);
        }
        const std::string file = text(bytes);
        if (pdf) {
            keepForReview("many-markers.pdf", bytes);
            keepForReview("many-markers-as-paths.pdf", pathsOnlyPDF(page, d.project));
        } else {
            keepForReview("many-markers.svg", bytes);
            PathsOnlySVG loop(page.size());
            page.draw(loop, page.size(), d.project);
            const std::string paths = loop.document(GraphExporter::creatorText());
            keepForReview("many-markers-as-paths.svg", Bytes(paths.begin(), paths.end()));
        }
        if (!pdf) {
            QCOMPARE(occurrences(file, "<symbol"), std::size_t(2));
            QCOMPARE(occurrences(file, "<use xlink:href=\"#mark1\""), std::size_t(2500));
            QCOMPARE(occurrences(file, "<use xlink:href=\"#mark2\""), std::size_t(1200));
            // The last plot drawn told its count as it went.
            QCOMPARE(task.done(), std::int64_t(1200));
            QCOMPARE(task.total(), std::int64_t(1200));
            return;
        }
        // The filled marks, of one colour, are one glyph shown 2500 times; the hollow ones, white
        // inside a coloured outline, one form placed 1200 times.
        const std::vector<PDFStream> streams = pdfStreams(file);
        QCOMPARE(type3Glyphs(file, streams).size(), std::size_t(1));
        // The axis labels are text of their own font.
        std::map<std::string, int> perFont;
        for (const PDFStream& s : streams)
            for (const PDFGlyph& g : glyphPlacements(s.content)) ++perFont[g.font];
        QVERIFY(std::any_of(perFont.begin(), perFont.end(), [](const auto& f) { return f.second == 2500; }));
        std::map<std::string, int> perName;
        for (const PDFStream& s : streams)
            for (const PDFPlacement& p : placements(s.content)) ++perName[p.name];
        QCOMPARE(perName.size(), std::size_t(1));
        QCOMPARE(perName.begin()->second, 1200);
        const std::optional<int> object = xobjectNamed(file, perName.begin()->first);
        QVERIFY(object);
        bool form = false;
        for (const PDFStream& s : formXObjects(streams)) form = form || s.object == *object;
        QVERIFY(form);
        // The progress ends counting every mark placed, once cairo has written them.
        QCOMPARE(task.done(), std::int64_t(3700));
        QCOMPARE(task.total(), std::int64_t(3700));
    }

    // A page of markers placed from one form (translucent or opaque hollow ones, white inside a
    // coloured ring) names the form once in the page's resources, where cairo named it at every
    // placement: no dictionary of the document repeats a key, and qpdf finds nothing to warn of.
    void pdfDictionariesCarryEachKeyOnce_data() {
        QTest::addColumn<double>("alpha");
        QTest::newRow("1,000 translucent hollow markers") << 0.35;
        QTest::newRow("1,000 hollow markers") << 1.0;
    }
    void pdfDictionariesCarryEachKeyOnce() {
        QFETCH(double, alpha);
        // Spread over the plot and small, so that none hides another.
        DensePage page("random order", PlotKind::scatter, 1000);
        PlotSpec& plot = page.graph.plots[0];
        plot.symbolFilled = false;
        plot.symbolSize = 2;
        plot.color.a = alpha;
        page.project.graphs = {page.graph};
        const Bytes bytes = GraphExporter::pdfData(ExportPage::graph(page.graph), page.project);
        const std::string file = text(bytes);
        QVERIFY(file.find("/XObject") != std::string::npos);
        std::size_t objects = 0;
        for (std::size_t at = file.find(" 0 obj"); at != std::string::npos; at = file.find(" 0 obj", at + 1)) {
            const std::string_view object(file.data() + at + 6, file.find("endobj", at) - at - 6);
            if (object.find("stream") != std::string_view::npos) continue;
            ++objects;
            QVERIFY2(!PDFDictionaries::keysOnce(object), std::string(object.substr(0, 200)).c_str());
        }
        QVERIFY(objects > 5);
        QTemporaryDir dir;
        QFile written(dir.filePath("marks.pdf"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        written.close();
        const ToolRun check = runOutsideTool("qpdf", {"--check", dir.filePath("marks.pdf")});
        if (check.absent) QSKIP("qpdf (in scripts/deps) is needed to check the PDF");
        QVERIFY2(check.succeeded(), qPrintable(check.failure + QString::fromUtf8(check.output)));
    }

    // A page whose markers are fewer than the definitions start at is written exactly as before:
    // the SVG byte for byte what the loop of one path per mark writes, the PDF with no form
    // XObjects placed.
    void smallPagesAreWrittenAsBefore() {
        QCoreApplication::setApplicationVersion("2.0");
        const Document d = scatterDocument({999, 300, 40, 700});
        const ExportPage page = ExportPage::graph(d.graph);
        PathsOnlySVG loop(page.size());
        page.draw(loop, page.size(), d.project);
        const std::string before = loop.document(GraphExporter::creatorText());
        const std::string now = text(GraphExporter::svgData(page, d.project));
        QCOMPARE(now.size(), before.size());
        QVERIFY(now == before);
        QVERIFY(now.find("<use") == std::string::npos);
        QVERIFY(occurrences(now, "<path") > 999 + 300 + 40 + 700);

        const std::string pdf = text(GraphExporter::pdfData(page, d.project));
        const std::vector<PDFStream> streams = pdfStreams(pdf);
        QVERIFY(!streams.empty());
        QVERIFY(formXObjects(streams).empty());
        // Byte for byte the document cairo writes by itself (its thousands of error bars painted
        // through cairo as they came).
        QVERIFY(withoutCreationTime(pdf) == withoutCreationTime(cairoWritten(page, d.project)));
        for (const PDFStream& s : streams) QVERIFY(placements(s.content).empty());
    }

    // Very long paths, and long runs of short ones, are written into the PDF by the exporter, in
    // cairo's place, under any transform, dash and clip, stroked, filled and both, of lines and
    // curves: the page is the one cairo writes to the pixel (at 300 dpi), and the document's
    // cross-references point at its objects. Paths written by cairo as before are too short to
    // stand in for.
    void densePathsWrittenInCairosPlace_data() {
        QTest::addColumn<int>("drawing");
        QTest::newRow("a polyline") << 0;
        QTest::newRow("dashed, under a stretching and turning transform") << 1;
        QTest::newRow("filled even-odd and outlined, in a clip") << 2;
        QTest::newRow("curves and closed subpaths, two paths") << 3;
        // A surface's cells: thousands of short paths, each filled in a colour of its own and
        // outlined translucent, in a clip; then a run too short to stand in for.
        QTest::newRow("a run of short paintings") << 4;
        // A waterfall's curves: each filled white, then stroked with its dash set solid again.
        QTest::newRow("a run of curves set solid each") << 5;
        // Few points, each segment long: cairo would work out every one of 20,000 periods of dashes.
        QTest::newRow("dashed, few long segments") << 6;
    }
    void densePathsWrittenInCairosPlace() {
        QFETCH(int, drawing);
        auto draw = [&](CairoContext& ctx) {
            const int n = 60000;
            std::vector<Point> points(n);
            for (int i = 0; i < n; ++i)
                points[i] = {20 + 300.0 * i / n, 120 + 80 * std::sin(i * 0.001) + 20 * std::sin(i * 0.37)};
            ctx.setStrokeColor(Color{0.1, 0.3, 0.8, 1});
            ctx.setFillColor(Color{0.9, 0.5, 0.1, 0.6});
            ctx.setLineWidth(0.7);
            if (drawing == 1) {
                ctx.translateBy(200, 20);
                ctx.rotate(0.4);
                ctx.scaleBy(0.6, 1.4);
                ctx.setLineDash(1.5, {4, 2, 1, 2});
            }
            if (drawing == 2 || drawing == 4) ctx.clip({60, 40, 200, 150});
            if (drawing == 4) {
                ctx.translateBy(3.5, -2.25);
                ctx.setStrokeColor(Color{0.15, 0.15, 0.15, 0.45});
                ctx.setLineWidth(0.25);
                for (int run : {3000, 500}) {
                    ctx.saveGState();
                    for (int k = 0; k < run; ++k) {
                        const double x = 40 + (k % 60) * 4.1, y = 30 + (k / 60) * 3.3 + (run < 1000 ? 1.7 : 0);
                        ctx.setFillColor(Color{0.2 + 0.6 * (k % 7) / 7.0, 0.3, 0.9 - 0.5 * (k % 11) / 11.0, 1});
                        ctx.move({x, y});
                        ctx.addLine({x + 4.5, y + 0.4});
                        ctx.addLine({x + 4.2, y + 3.8});
                        ctx.addLine({x - 0.3, y + 3.4});
                        ctx.addLine({x, y});
                        ctx.drawPath(k % 5 == 0 ? PathDrawingMode::eoFillStroke : PathDrawingMode::fillStroke);
                    }
                    ctx.restoreGState();
                }
                return;
            }
            if (drawing == 5) {
                ctx.setLineWidth(0.8);
                for (int c = 0; c < 60; ++c) {
                    std::vector<Point> curve(500);
                    for (int i = 0; i < 500; ++i)
                        curve[i] = {30 + 0.6 * i + c, 250 - 2.5 * c - 20 * std::abs(std::sin(i * 0.05 + c))};
                    ctx.setFillColor(Color{1, 1, 1, 0.92});
                    ctx.move({curve.front().x, 260});
                    for (const Point& p : curve) ctx.addLine(p);
                    ctx.addLine({curve.back().x, 260});
                    ctx.drawPath(PathDrawingMode::fill);
                    ctx.setStrokeColor(Color{0.1 + c / 70.0, 0.3, 0.6, 1});
                    ctx.setLineDash(0, {});
                    ctx.addLines(curve);
                    ctx.strokePath();
                }
                return;
            }
            if (drawing == 6) {
                ctx.setLineDash(0, {4, 2, 1, 2});
                for (int k = 0; k < 1200; ++k) {
                    const double y = 20 + (k * 37 % 260);
                    ctx.move({20.0 + (k * 53 % 200), y});
                    ctx.addLine({170.0 + (k * 29 % 200), 280 - y});
                }
                ctx.strokePath();
                return;
            }
            if (drawing == 3) {
                Path::Builder curves;
                for (int i = 0; i < n / 3; ++i) {
                    const Point p = points[3 * static_cast<std::size_t>(i)];
                    if (i % 50 == 0) {
                        if (i > 0) curves.closeSubpath();
                        curves.move(p);
                    } else {
                        curves.addCurve({p.x + 0.2, p.y - 3}, {p.x + 0.4, p.y + 3}, {p.x + 0.6, p.y});
                    }
                }
                ctx.addPath(curves.build());
                ctx.drawPath(PathDrawingMode::fillStroke);
                for (Point& p : points) p.y += 60;
            }
            ctx.addLines(points);
            ctx.drawPath(drawing == 2 ? PathDrawingMode::eoFillStroke : PathDrawingMode::stroke);
            // A short path after: written by cairo.
            ctx.addLines({{10, 10}, {100, 200}, {300, 20}});
            ctx.strokePath();
        };
        const std::string cairos = cairoDocument({400, 300}, draw);
        DensePDFPaths paths;
        const std::string standIns = cairoDocument({400, 300}, draw, &paths);
        QVERIFY(!paths.empty());
        const std::optional<Bytes> ours = paths.written(Bytes(standIns.begin(), standIns.end()));
        QVERIFY(ours);
        const std::string pdf = text(*ours);
        QVERIFY(pdf != cairos);
        // Each object where the table says.
        const std::size_t table = std::stoul(pdf.substr(pdf.rfind("startxref") + 10));
        QCOMPARE(pdf.substr(table, 4), std::string("xref"));
        const std::size_t objects = std::stoul(pdf.substr(table + 7));
        std::size_t entry = pdf.find('\n', pdf.find('\n', table) + 1) + 1;
        for (std::size_t k = 0; k < objects; ++k, entry += 20) {
            if (pdf[entry + 17] != 'n') continue;
            const std::size_t offset = std::stoul(pdf.substr(entry, 10));
            QCOMPARE(pdf.substr(offset, std::to_string(k).size() + 6), std::to_string(k) + " 0 obj");
        }
        // No stand-in is left, and the long path's points are all there.
        std::vector<bool> found(1, false);
        std::size_t lines = 0;
        for (const PDFStream& s : pdfStreams(pdf)) {
            QVERIFY(!paths.replaced(s.content, found));
            lines += occurrences(s.content, " l");
        }
        if (drawing < 4) QVERIFY2(lines > 59000, qPrintable(QString::number(lines)));
        const ToolPicture exactPicture = popplerPicture(cairos, 300), writtenPicture = popplerPicture(pdf, 300);
        if (exactPicture.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(!exactPicture.image.isNull(), qPrintable(exactPicture.failure));
        QVERIFY2(!writtenPicture.image.isNull(), qPrintable(writtenPicture.failure));
        const QImage &exact = exactPicture.image, &written = writtenPicture.image;
        QCOMPARE(written.size(), exact.size());
        const Stray stray = testing::stray(exact, written);
        QVERIFY2(stray.painted > 10000, "the page paints too little to show anything");
        // Dashes run along 60,000 short segments whose ends cairo rounds to a thousandth of a unit
        // (ours to a thousandth of a device point, a ten-thousandth of a unit here): they fall a
        // little apart, within anti-aliasing.
        if (drawing == 1 || drawing == 6)
            QVERIFY2(stray.small(), qPrintable(stray.text()));
        else
            QVERIFY2(stray.meanDifference < 0.5 && stray.far == 0, qPrintable(stray.text()));
        // A document cut short is left for cairo to write whole.
        QVERIFY(!paths.written(Bytes(standIns.begin(), standIns.begin() + static_cast<long>(standIns.size() / 2))));
    }

    // A page of a very long curve exported (the curve written by the exporter) is the page cairo
    // writes, to the pixel.
    void densePageExportedAsCairoWritesIt() {
        SheetBuilder b;
        Cells_ xs, ys;
        // 40 noisy sweeps over one range: too dense to thin far.
        for (int i = 0; i < 100000; ++i)
            xs.push_back((i % 2500) * 4e-3), ys.push_back(std::sin((i % 2500) * 4e-3) + 0.3 * std::sin(i * 0.71) + 1e-4 * i);
        const Uuid x = b.add(xs, "x"), y = b.add(ys, "y");
        Project project;
        project.worksheets.push_back(b.sheet);
        const Graph graph = graphOf({plotOf(PlotKind::line, b.sheet, x, y)});
        project.graphs.push_back(graph);
        const ExportPage page = ExportPage::graph(graph);
        const std::string pdf = text(GraphExporter::pdfData(page, project));
        const std::string cairos = cairoWritten(page, project);
        QVERIFY(withoutCreationTime(pdf) != withoutCreationTime(cairos));
        const ToolPicture exactPicture = popplerPicture(cairos, 300), writtenPicture = popplerPicture(pdf, 300);
        if (exactPicture.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(!exactPicture.image.isNull(), qPrintable(exactPicture.failure));
        QVERIFY2(!writtenPicture.image.isNull(), qPrintable(writtenPicture.failure));
        const QImage &exact = exactPicture.image, &written = writtenPicture.image;
        const Stray stray = testing::stray(exact, written);
        QVERIFY2(stray.painted > 10000, "the page paints too little to show anything");
        QVERIFY2(stray.meanDifference < 0.5 && stray.far == 0, qPrintable(stray.text()));
    }

    // cairo's PDF writer failing says why in cairo's words: here its buffer finds no memory, at the
    // first bytes or part way through the document. No bytes come out, never a part of a document,
    // from file() and pdfData() alike; with memory again the same page is written whole.
    void pdfWriterFailureSaysWhy_data() {
        QTest::addColumn<int>("failingPiece");
        QTest::newRow("at the first bytes") << 1;
        QTest::newRow("part way") << 5;
    }
    void pdfWriterFailureSaysWhy() {
        QFETCH(int, failingPiece);
        const Document d = sineDocument(12, 9);
        const ExportPage page = ExportPage::graph(d.graph);
        int pieces = 0;
        GraphExporter::growPDFBufferForTests = [&pieces, failingPiece] {
            if (++pieces == failingPiece) throw std::bad_alloc();
        };
        const GraphExporter::FileData data = GraphExporter::file(page, d.project, ExportFormat::pdf, 300);
        const int piecesOfFile = pieces;
        pieces = 0;
        const Bytes alone = GraphExporter::pdfData(page, d.project);
        GraphExporter::growPDFBufferForTests = nullptr;
        QVERIFY(piecesOfFile >= failingPiece);
        QVERIFY(data.bytes.empty());
        QVERIFY(alone.empty());
        QVERIFY(data.failure);
        QCOMPARE(data.failure->cause, GraphExporter::Failure::Cause::drawing);
        QCOMPARE(data.failure->format, ExportFormat::pdf);
        QCOMPARE(data.failure->detail, std::string(cairo_status_to_string(CAIRO_STATUS_NO_MEMORY)));
        QCOMPARE(data.failure->text(Lang::english), QStringLiteral("The page could not be drawn (out of memory)."));

        const GraphExporter::FileData again = GraphExporter::file(page, d.project, ExportFormat::pdf, 300);
        QVERIFY(!again.failure);
        QVERIFY(text(again.bytes).starts_with("%PDF-"));
        QVERIFY(text(again.bytes).find("%%EOF") != std::string::npos);
    }

    // PNG: pHYs in pixels per metre of the effective resolution, Software and Description tags.
    void pngTags_data() {
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<int>("pixelsWide");
        QTest::addColumn<int>("perMetre");
        QTest::newRow("300 dpi") << 12.0 << 300.0 << 1417 << 11811;          // 300 / 0.0254 = 11811.02
        QTest::newRow("10 dpi declares 36") << 12.0 << 10.0 << 170 << 1417;  // 1417.32
        QTest::newRow("not a number declares 36") << 12.0 << NaN << 170 << 1417;
        QTest::newRow("5000 dpi declares 2400") << 2.0 << 5000.0 << 1890 << 94488;  // 94488.19
    }
    void pngTags() {
        QFETCH(double, widthCM);
        QFETCH(double, dpi);
        QFETCH(int, pixelsWide);
        QFETCH(int, perMetre);
        QCoreApplication::setApplicationVersion("4.2");
        const Document d = sineDocument(widthCM, widthCM * 0.75);
        const auto png =
            GraphExporter::imageData(ExportPage::graph(d.graph), d.project, GraphExporter::ImageType::png, dpi);
        QVERIFY(png);
        const PNGRead r = readPNG(*png);
        QVERIFY(r.ok);
        QCOMPARE(int(r.width), pixelsWide);
        QCOMPARE(r.bitDepth, 8);
        QCOMPARE(r.colorType, PNG_COLOR_TYPE_RGBA);
        QVERIFY(r.hasPHYs);
        QCOMPARE(r.unit, PNG_RESOLUTION_METER);
        QCOMPARE(int(r.ppmX), perMetre);
        QCOMPARE(int(r.ppmY), perMetre);
        QCOMPARE(r.texts.at("Software"), std::string("Lumetrax 4.2"));
        QCOMPARE(r.texts.at("Description"), std::string("Lumetrax 4.2"));
    }

    // TIFF: LZW, four samples with straight alpha, resolution in inches, the two text tags, and
    // pixels that decode to the bitmap exactly.
    void tiffTags_data() {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<double>("declared");
        QTest::newRow("150 dpi") << 150.0 << 150.0;
        QTest::newRow("10 dpi declares 36") << 10.0 << 36.0;
        QTest::newRow("not a number declares 36") << NaN << 36.0;
        QTest::newRow("fractional") << 96.5 << 96.5;
    }
    void tiffTags() {
        QFETCH(double, dpi);
        QFETCH(double, declared);
        const Document d = sineDocument(6, 4.5);
        const ExportPage page = ExportPage::graph(d.graph);
        const auto tiff = GraphExporter::imageData(page, d.project, GraphExporter::ImageType::tiff, dpi);
        QVERIFY(tiff);
        const TIFFRead r = readTIFF(*tiff);
        QVERIFY(r.ok);
        QCOMPARE(int(r.compression), COMPRESSION_LZW);
        QCOMPARE(int(r.samples), 4);
        QCOMPARE(int(r.bits), 8);
        QCOMPARE(int(r.photometric), PHOTOMETRIC_RGB);
        QCOMPARE(r.extra, std::vector<std::uint16_t>{EXTRASAMPLE_UNASSALPHA});
        QCOMPARE(int(r.unit), RESUNIT_INCH);
        QCOMPARE(double(r.xres), declared);
        QCOMPARE(double(r.yres), declared);
        QCOMPARE(r.software, std::string("Lumetrax dev"));
        QCOMPARE(r.description, std::string("Lumetrax dev"));
        const auto bitmap = GraphExporter::bitmap(page, d.project, dpi);
        QVERIFY(bitmap);
        QCOMPARE(int(r.width), bitmap->image.width());
        QCOMPARE(int(r.height), bitmap->image.height());
        QVERIFY(std::memcmp(r.rgba.data(), bitmap->image.data(), r.rgba.size()) == 0);
        // LZW earns its keep on a mostly white page.
        QVERIFY(tiff->size() < r.rgba.size() / 4);
    }

    // The page title lies at the top of the bitmap: no page drawn upside down.
    void titledGraphIsUpright() {
        const Document titled = sineDocument(12, 9, "Absorbance Spectrum Title");
        const Document plain = sineDocument(12, 9);
        const auto a = GraphExporter::imageData(ExportPage::graph(titled.graph), titled.project,
                                                GraphExporter::ImageType::png, 150);
        const auto b =
            GraphExporter::imageData(ExportPage::graph(plain.graph), plain.project, GraphExporter::ImageType::png, 150);
        QVERIFY(a && b);
        keepForReview("titled-graph.png", *a);
        keepForReview("titled-graph.pdf", GraphExporter::pdfData(ExportPage::graph(titled.graph), titled.project));
        keepForReview("titled-graph.svg", GraphExporter::svgData(ExportPage::graph(titled.graph), titled.project));
        const PNGRead ra = readPNG(*a);
        const PNGRead rb = readPNG(*b);
        QVERIFY(ra.ok && rb.ok);
        const int w = int(ra.width);
        const int band = int(ra.height) / 10;
        const int titledTop = darkPixels(ra.rgba, w, 0, band);
        const int plainTop = darkPixels(rb.rgba, w, 0, band);
        QVERIFY2(
            titledTop > plainTop + 100,
            qPrintable(QString("dark pixels in the top tenth: titled %1, untitled %2").arg(titledTop).arg(plainTop)));
    }

    // Layout pages in every format, grid and free, one panel naming a deleted graph.
    void layoutInEveryFormat_data() {
        QTest::addColumn<bool>("freeform");
        QTest::newRow("grid") << false;
        QTest::newRow("free") << true;
    }
    void layoutInEveryFormat() {
        QFETCH(bool, freeform);
        const Document d = sineDocument(12, 9, "Panel");
        const ExportPage page = ExportPage::layout(layoutOver(d.graph, freeform));
        const Size size = page.size();

        const QString stem = freeform ? "layout-free" : "layout-grid";
        const Bytes pdf = GraphExporter::pdfData(page, d.project);
        keepForReview(stem + ".pdf", pdf);
        const auto box = mediaBox(pdf);
        QVERIFY(box);
        QVERIFY(std::abs((*box)[2] - size.width) < 1e-5);
        QCOMPARE(infoEntry(pdf, "Title").value_or("?"), std::string("Figure1"));

        QString root, width, height;
        QVERIFY(wellFormedXML(GraphExporter::svgData(page, d.project), &root, &width, &height));
        QCOMPARE(root, QString("svg"));

        const auto png = GraphExporter::imageData(page, d.project, GraphExporter::ImageType::png, 100);
        QVERIFY(png);
        keepForReview(stem + ".png", *png);
        const PNGRead r = readPNG(*png);
        QVERIFY(r.ok);
        QCOMPARE(int(r.width), int(std::round(size.width * 100 / 72)));
        QCOMPARE(int(r.height), int(std::round(size.height * 100 / 72)));
        // The graph's panel (top half) is drawn; the deleted graph's (bottom half) stays white.
        const int half = int(r.height) / 2;
        QVERIFY(darkPixels(r.rgba, int(r.width), 0, half) > 100);
        QCOMPARE(darkPixels(r.rgba, int(r.width), half + 5, int(r.height)), 0);

        const auto tiff = GraphExporter::imageData(page, d.project, GraphExporter::ImageType::tiff, 100);
        QVERIFY(tiff);
        keepForReview(stem + ".tiff", *tiff);
        const TIFFRead t = readTIFF(*tiff);
        QVERIFY(t.ok);
        QCOMPARE(t.width, r.width);
        QCOMPARE(t.height, r.height);
        QVERIFY(t.rgba == r.rgba);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(GraphExporterTest)

}  // namespace graph_exporter_test

#include "GraphExporterTest.moc"

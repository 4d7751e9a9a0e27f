// Every plot kind on pages whose plot area runs out (small graphs with large fonts, legends of up to
// 400 entries, axis ranges beside all the data, layout panels under 0.1 cm, free items thinner
// still) over empty, single, NaN, unsorted, swept, one-X and huge data, drawn the ways the
// application draws: on a canvas's screen image and exported as PNG, PDF and SVG. One generated
// table: every kind at every geometry, every data shape and every output at least once, the
// reproductions users sent, and 10^5 points in a few rows. Nothing may crash or hang, and each
// output must be what its reader expects: an image of the fitted page, a PNG of the page's pixel
// size, a complete PDF, a well-formed SVG document of the page's size.
#include <QImage>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/canvas/LayoutCanvas.hpp"
#include "app/canvas/RenderCache.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/DegenerateProjects.hpp"
#include "support/QtTestMain.hpp"

namespace degenerate_pages_test {

using namespace lumetrax;
using namespace lumetrax::testing;
using Bytes = std::vector<std::uint8_t>;

namespace {

enum class Output { screen, png, pdf, svg };
constexpr std::array<const char*, 4> outputNames{"screen", "PNG", "PDF", "SVG"};

struct Variant {
    const char* name;
    GraphGeometry geometry;
};

// Geometry classes of graph pages, from a normal plot area down to none; each case takes one
// variant of its class.
const std::vector<std::vector<Variant>>& graphClasses() {
    static const std::vector<std::vector<Variant>> classes{
        {{"12x9 cm 10 pt", pageOf(12, 9, 10)}, {"12x9 cm 8 pt", pageOf(12, 9, 8)}},
        {{"4x3 cm 36 pt", pageOf(4, 3, 36)}, {"3x3 cm 24 pt", pageOf(3, 3, 24)}, {"1x1 cm 8 pt", pageOf(1, 1, 8)}},
        {{"6x4 cm 72 pt", pageOf(6, 4, 72)},
         {"12x9 cm 100 pt", pageOf(12, 9, 100)},
         {"12x9 cm 300 pt", pageOf(12, 9, 300)},
         {"0x-3 cm 12 pt", pageOf(0, -3, 12)}},
        {{"100 curves", pageOf(12, 9, 12, 100)},
         {"200 curves 6x4 cm", pageOf(6, 4, 12, 200)},
         {"400 curves", pageOf(12, 9, 12, 400)}},
        {{"ranges far off", rangesOf(Range{1e6, 2e6}, Range{1e6, 2e6})},
         {"reversed X, log Y", rangesOf(Range{-20, -10}, Range{1e-300, 1e-299}, true, true)},
         {"ranges of no span", rangesOf(Range{5, 5}, Range{3, 3})},
         {"ranges of 10", rangesOf(Range{-10, 10}, Range{0, 10})}},
    };
    return classes;
}
constexpr std::array<const char*, 5> classNames{"normal", "small", "none", "legend", "outside"};

// The legend classes draw every curve over the same rows: a few dozen each keep 400 curves quick.
constexpr std::size_t legendRows = 40;

enum class LayoutShape { none, thinGrid, tinyItems };

struct Case {
    std::string tag;
    PlotKind kind = PlotKind::line;  // of a graph page
    GraphGeometry geometry;
    LayoutShape layout = LayoutShape::none;
    DataShape data = DataShape::sorted;
    std::optional<std::size_t> rows;
    Output output = Output::screen;
    // The canvas's view: a small window, or (the pages users sent) a large one on a display of
    // twice the pixels, where a small page is scaled up and its curves keep more of their points.
    QSize view{420, 320};
    double pixelRatio = 1;
    // Whether the screen image must show something: a plane graph always draws its axes (its plot
    // area is never less than 20 points a side); the other kinds leave the page white when it has
    // no room for them or nothing to draw.
    bool ink = true;
};

bool plane(PlotKind kind) {
    constexpr std::array<PlotKind, 8> others{PlotKind::pie,         PlotKind::polar,     PlotKind::ternary,
                                             PlotKind::radar,       PlotKind::surface3D, PlotKind::scatter3D,
                                             PlotKind::waterfall3D, PlotKind::bar3D};
    return std::find(others.begin(), others.end(), kind) == others.end();
}

std::string kindName(PlotKind kind) {
    return std::string(EnumStrings<PlotKind>::names[static_cast<std::size_t>(kind)]);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    constexpr std::array<DataShape, 8> shapes{DataShape::empty,  DataShape::one,      DataShape::allNaN,
                                              DataShape::sorted, DataShape::unsorted, DataShape::sweeps,
                                              DataShape::sameX,  DataShape::huge};
    // Every kind in every class; within a class the kinds walk through all variants, all eight
    // data shapes (3 is prime to 8) and all outputs, and each kind meets five shapes and every output.
    for (std::size_t c = 0; c < graphClasses().size(); ++c) {
        const std::vector<Variant>& variants = graphClasses()[c];
        for (std::size_t k = 0; k < everyKind.size(); ++k) {
            Case x;
            x.kind = everyKind[k];
            const Variant& v = variants[(k + c) % variants.size()];
            x.geometry = v.geometry;
            x.data = shapes[(3 * k + 5 * c) % shapes.size()];
            if (c == 3) x.rows = std::min(legendRows, shapeRows(x.data));
            x.output = static_cast<Output>((k + c) % 4);
            x.pixelRatio = k % 3 == 2 ? 2 : 1;
            x.ink = plane(x.kind) ||
                    (c == 0 && x.data != DataShape::empty && x.data != DataShape::allNaN && x.data != DataShape::one);
            x.tag = kindName(x.kind) + ", " + classNames[c] + " " + v.name + ", " + shapeName(x.data) + ", " +
                    outputNames[static_cast<std::size_t>(x.output)];
            out.push_back(x);
        }
    }
    // What users sent, as they sent it.
    auto graphCase = [&](std::string tag, PlotKind kind, GraphGeometry g, DataShape data, Output output,
                         std::optional<std::size_t> rows = std::nullopt) -> Case& {
        Case x;
        x.tag = std::move(tag) + ", " + outputNames[static_cast<std::size_t>(output)];
        x.kind = kind, x.geometry = g, x.data = data, x.rows = rows, x.output = output, x.ink = plane(kind);
        out.push_back(x);
        return out.back();
    };
    auto sent = [&](std::string tag, PlotKind kind, GraphGeometry g, DataShape data, Output output,
                    std::optional<std::size_t> rows = std::nullopt) {
        Case& x = graphCase("sent: " + std::move(tag), kind, g, data, output, rows);
        x.view = {1280, 960}, x.pixelRatio = 2;
    };
    sent("unsorted line 4x3 cm 36 pt", PlotKind::line, pageOf(4, 3, 36), DataShape::unsorted, Output::screen, 2500);
    sent("unsorted line 3x3 cm 24 pt", PlotKind::line, pageOf(3, 3, 24), DataShape::unsorted, Output::screen, 2500);
    sent("unsorted line 6x4 cm 72 pt", PlotKind::line, pageOf(6, 4, 72), DataShape::unsorted, Output::png, 2500);
    sent("unsorted line 12x9 cm 200 pt", PlotKind::line, pageOf(12, 9, 200), DataShape::unsorted, Output::screen);
    sent("300 curves", PlotKind::line, pageOf(12, 9, 12, 300), DataShape::sorted, Output::screen, legendRows);
    sent("polar radii to 1e300 in 0...10", PlotKind::polar, rangesOf(std::nullopt, Range{0, 10}), DataShape::huge,
         Output::screen);
    sent("5000 bars of 1e307 in -10...10", PlotKind::column, rangesOf(Range{-10, 10}, std::nullopt), DataShape::huge,
         Output::screen, 5000);
    // 10^5 points, in a few rows only.
    graphCase("dense: line 4x3 cm 36 pt", PlotKind::line, pageOf(4, 3, 36), DataShape::dense, Output::screen);
    graphCase("dense: scatter 12x9 cm 300 pt", PlotKind::scatter, pageOf(12, 9, 300), DataShape::dense, Output::png);
    graphCase("dense: polar 3x3 cm 24 pt", PlotKind::polar, pageOf(3, 3, 24), DataShape::dense, Output::screen);

    // Layouts of a graph of every kind, panels under 0.1 cm tall or free items thinner than that.
    const std::array<std::pair<DataShape, Output>, 5> grid{{{DataShape::sorted, Output::screen},
                                                            {DataShape::unsorted, Output::png},
                                                            {DataShape::huge, Output::pdf},
                                                            {DataShape::empty, Output::svg},
                                                            {DataShape::sweeps, Output::screen}}};
    const std::array<std::pair<DataShape, Output>, 4> items{{{DataShape::allNaN, Output::screen},
                                                             {DataShape::one, Output::pdf},
                                                             {DataShape::sameX, Output::svg},
                                                             {DataShape::unsorted, Output::png}}};
    for (const auto& [data, output] : grid) {
        Case x;
        x.layout = LayoutShape::thinGrid, x.data = data, x.output = output;
        x.tag = std::string("layout: thin grid, ") + shapeName(data) + ", " + outputNames[std::size_t(output)];
        out.push_back(x);
    }
    for (const auto& [data, output] : items) {
        Case x;
        x.layout = LayoutShape::tinyItems, x.data = data, x.output = output, x.pixelRatio = 2;
        x.tag = std::string("layout: tiny items, ") + shapeName(data) + ", " + outputNames[std::size_t(output)];
        out.push_back(x);
    }
    return out;
}

const std::vector<Case>& allCases() {
    static const std::vector<Case> list = cases();
    return list;
}

// A page's size in points as the exporters and canvases take it: sides under 2 cm count as 2 cm.
Size pagePoints(double widthCM, double heightCM) {
    auto side = [](double cm) { return (std::isnan(cm) || cm < 2 ? 2 : cm) * 72 / 2.54; };
    return {side(widthCM), side(heightCM)};
}

bool anyInk(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            if (row[x] != 0xffffffffu) return true;
    }
    return false;
}

void checkScreen(const PageFit& fit, const PageFitting::PageImage& image, Size page, QSize view, double ratio) {
    QVERIFY(std::abs(fit.page.width - page.width) < 1e-9 && std::abs(fit.page.height - page.height) < 1e-9);
    QVERIFY(!image.image.isNull());
    // The whole page fits the view at these sizes: the image is the page at the fit's scale, its
    // sides rounded up to whole pixels.
    QVERIFY(std::abs(image.image.width() - page.width * fit.scale * ratio) < 1.001);
    QVERIFY(std::abs(image.image.height() - page.height * fit.scale * ratio) < 1.001);
    QVERIFY(image.image.width() <= view.width() * ratio && image.image.height() <= view.height() * ratio);
}

std::uint32_t bigEndian(const Bytes& b, std::size_t at) {
    return std::uint32_t(b[at]) << 24 | std::uint32_t(b[at + 1]) << 16 | std::uint32_t(b[at + 2]) << 8 | b[at + 3];
}

void checkPNG(const std::optional<Bytes>& png, Size page, double dpi) {
    QVERIFY(png.has_value());
    const Bytes& b = *png;
    const std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    QVERIFY(b.size() > 33 && std::equal(signature.begin(), signature.end(), b.begin()));
    QCOMPARE(std::string(b.begin() + 12, b.begin() + 16), std::string("IHDR"));
    QCOMPARE(bigEndian(b, 16), std::uint32_t(std::lround(page.width * dpi / 72)));
    QCOMPARE(bigEndian(b, 20), std::uint32_t(std::lround(page.height * dpi / 72)));
    QCOMPARE(std::string(b.end() - 8, b.end() - 4), std::string("IEND"));
}

void checkPDF(const Bytes& pdf) {
    QVERIFY(pdf.size() > 100);
    QCOMPARE(std::string(pdf.begin(), pdf.begin() + 5), std::string("%PDF-"));
    const std::string tail(pdf.end() - 16, pdf.end());
    QVERIFY2(tail.find("%%EOF") != std::string::npos, tail.c_str());
}

void checkSVG(const Bytes& svg, Size page) {
    QXmlStreamReader reader(QByteArray(reinterpret_cast<const char*>(svg.data()), qsizetype(svg.size())));
    bool root = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && !root) {
            root = true;
            QCOMPARE(reader.name().toString(), QString("svg"));
            const QString width = reader.attributes().value("width").toString();
            const QString height = reader.attributes().value("height").toString();
            QVERIFY(width.endsWith("pt") && height.endsWith("pt"));
            QVERIFY2(std::abs(width.chopped(2).toDouble() - page.width) < 1e-3, qPrintable(width));
            QVERIFY2(std::abs(height.chopped(2).toDouble() - page.height) < 1e-3, qPrintable(height));
        }
    }
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY(root);
}

void checkExport(const ExportPage& page, const Project& project, Output output, Size size) {
    switch (output) {
        case Output::png: {
            const double dpi = 72;
            checkPNG(GraphExporter::imageData(page, project, GraphExporter::ImageType::png, dpi), size, dpi);
            break;
        }
        case Output::pdf:
            checkPDF(GraphExporter::pdfData(page, project));
            break;
        case Output::svg:
            checkSVG(GraphExporter::svgData(page, project), size);
            break;
        case Output::screen:
            break;
    }
}

}  // namespace

class DegeneratePagesTest : public QObject {
    Q_OBJECT

private slots:
    void everyKindAtEveryGeometry_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < allCases().size(); ++i)
            QTest::newRow(allCases()[i].tag.c_str()) << static_cast<int>(i);
    }

    void everyKindAtEveryGeometry() {
        QFETCH(int, index);
        const Case& c = allCases()[static_cast<std::size_t>(index)];
        const DegenerateData data = degenerateData(c.data, c.rows);

        if (c.layout != LayoutShape::none) {
            LayoutProject lp = c.layout == LayoutShape::thinGrid ? thinGridLayout(data) : tinyItemsLayout(data);
            const auto project = std::make_shared<const Project>(std::move(lp.project));
            const Size size = pagePoints(lp.layout.widthCM, lp.layout.heightCM);
            if (c.output == Output::screen) {
                LayoutPage::Memo memo;
                const LayoutPage::Drawing drawing = LayoutPage::draw({lp.layout, project, c.view, c.pixelRatio}, memo);
                checkScreen(drawing.fit, drawing.image, size, c.view, c.pixelRatio);
                const std::size_t expected =
                    lp.layout.isFreeform() ? lp.layout.items->size() : std::size_t(lp.layout.rows * lp.layout.columns);
                QCOMPARE(drawing.cells.size(), expected);
                // The panel letters at least are drawn.
                QVERIFY(anyInk(drawing.image.image));
            }
            checkExport(ExportPage::layout(lp.layout), *project, c.output, size);
            return;
        }

        auto project = std::make_shared<Project>();
        project->worksheets.push_back(data.sheet);
        project->graphs.push_back(degenerateGraph(c.kind, data, c.geometry, "Graph1"));
        const Graph& graph = project->graphs.front();
        const Size size = pagePoints(graph.widthCM, graph.heightCM);
        if (c.output == Output::screen) {
            GraphPage::Memo memo;
            const GraphPage::Drawing drawing =
                GraphPage::draw(GraphPage::inputs(graph, project, c.view, c.pixelRatio), memo);
            checkScreen(drawing.fit, drawing.image, size, c.view, c.pixelRatio);
            if (c.ink) QVERIFY(anyInk(drawing.image.image));
        }
        checkExport(ExportPage::graph(graph), *project, c.output, size);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(DegeneratePagesTest)

}  // namespace degenerate_pages_test

#include "DegeneratePagesTest.moc"

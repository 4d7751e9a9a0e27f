// Every plot kind on pages whose plot area runs out (small graphs with large fonts, legends of up to
// 400 entries, axis ranges beside all the data, layout panels under 0.1 cm, free items thinner
// still) over empty, single, NaN, unsorted, swept, one-X and huge data and translucent marks
// repeated at a few places, drawn the ways the application draws: on a canvas's screen image and
// exported as PNG, PDF and SVG. One generated
// table: every kind at every geometry, every data shape and every output at least once, the
// reproductions users sent, and 10^5 points in a few rows. Nothing may crash or hang, and each
// output must be what its reader expects: an image of the fitted page, a PNG of the page's pixel
// size, a complete PDF, a well-formed SVG document of the page's size.
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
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
    std::optional<TurningShape> turning;  // data of its own in place of the shape's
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
    // The plots' colour of this alpha, and box and violin plots showing their points.
    std::optional<double> translucent;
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
    // Curves round a centre that spike to it at every other row, or reach either side of the
    // largest double, on every output.
    for (PlotKind kind : {PlotKind::radar, PlotKind::polar})
        for (DataShape data : {DataShape::alternating, DataShape::nearLargest})
            for (std::size_t o = 0; o < outputNames.size(); ++o) {
                Case& x = graphCase(kindName(kind) + ", " + shapeName(data), kind, pageOf(12, 9, 10), data,
                                    static_cast<Output>(o));
                x.ink = true;
                x.pixelRatio = o % 2 ? 2 : 1;
            }

    // Translucent marks repeated at one place: every kind on PDF or SVG, in a normal page or a
    // small one; the kinds of marks on the screen and both vector outputs in a normal page.
    auto repeated = [&](PlotKind kind, const Variant& v, Output output) {
        Case& x = graphCase(kindName(kind) + ", " + v.name + ", translucent repeated", kind, v.geometry,
                            DataShape::repeated, output);
        x.translucent = 0.3;
        x.ink = plane(kind);
    };
    for (std::size_t k = 0; k < everyKind.size(); ++k) {
        const std::vector<Variant>& variants = graphClasses()[k % 2];
        repeated(everyKind[k], variants[k % variants.size()], k % 2 ? Output::svg : Output::pdf);
    }
    for (PlotKind kind : {PlotKind::scatter, PlotKind::lineSymbol, PlotKind::bubble, PlotKind::box, PlotKind::violin}) {
        const Variant& v = graphClasses()[0][0];
        const bool svg =
            static_cast<std::size_t>(std::find(everyKind.begin(), everyKind.end(), kind) - everyKind.begin()) % 2;
        repeated(kind, v, svg ? Output::pdf : Output::svg);
        repeated(kind, v, Output::screen);
    }

    // Areas whose outline turns back at every row, 8,000 rows of them, in every output, on a
    // normal page and on ones whose plot area is small, none or negative.
    const std::array<Variant, 4> turningPages{{{"12x9 cm 10 pt", pageOf(12, 9, 10)},
                                               {"4x3 cm 36 pt", pageOf(4, 3, 36)},
                                               {"6x4 cm 72 pt", pageOf(6, 4, 72)},
                                               {"0x-3 cm 12 pt", pageOf(0, -3, 12)}}};
    for (TurningShape shape : {TurningShape::backAndForth, TurningShape::randomX})
        for (std::size_t o = 0; o < outputNames.size(); ++o) {
            const Variant& v = turningPages[(o + (shape == TurningShape::randomX ? 1 : 0)) % turningPages.size()];
            Case& x = graphCase(std::string("turning: area ") + turningName(shape) + ", " + v.name, PlotKind::area,
                                v.geometry, DataShape::sorted, static_cast<Output>(o), 8000);
            x.turning = shape;
        }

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

// Pages at the ends of what a file can hold, checked with the readers users open them in: qpdf
// and poppler for PDF, librsvg for SVG. A page too large for a format gives no bytes and a reason
// that names its size and the format's limit; text in a font size of zero or below (the project's,
// or scaled by a negative factor) is drawn by no output.
namespace {

struct ExtremeCase {
    std::string tag;
    double widthCM = 12, heightCM = 9;
    double fontSize = 12;
    std::optional<double> annotationScale;
    std::optional<double> layoutFontSize;  // the graph on a page layout of this font size
    bool refusedAsVector = false;
    bool refusedAsBitmap = false;
    // What the reasons for a refusal must name.
    QStringList named;
};

const std::vector<ExtremeCase>& extremeCases() {
    static const std::vector<ExtremeCase> cases = [] {
        std::vector<ExtremeCase> out;
        const double most = std::numeric_limits<double>::max(), inf = std::numeric_limits<double>::infinity();
        const auto refused = [&](std::string tag, double w, double h, QStringList named) -> ExtremeCase& {
            ExtremeCase c;
            c.tag = std::move(tag);
            c.widthCM = w, c.heightCM = h, c.refusedAsVector = c.refusedAsBitmap = true, c.named = std::move(named);
            out.push_back(c);
            return out.back();
        };
        refused("1e308 cm wide", 1e308, 9, {"1e+308 \u00D7 9 cm", "200000 cm", "32767 pixels"});
        refused("largest double square", most, most, {"1.7976931348623157e+308 \u00D7 1.7976931348623157e+308 cm"});
        refused("infinitely high", 12, inf, {"12 \u00D7 \u221E cm", "\u221E pixels"});
        refused("layout 1e308 cm square", 1e308, 1e308, {"1e+308 \u00D7 1e+308 cm"}).layoutFontSize = 8;
        refused("just past 2 km", 200000.5, 9, {"200000 cm", "200000.5 \u00D7 9 cm"});
        const auto made = [&](std::string tag) -> ExtremeCase& {
            ExtremeCase c;
            c.tag = std::move(tag);
            out.push_back(c);
            return out.back();
        };
        // The longest side written: the readers open it.
        ExtremeCase& longest = made("2 km wide");
        longest.widthCM = 200000, longest.refusedAsBitmap = true;
        made("font size -5").fontSize = -5;
        made("font size 0").fontSize = 0;
        made("font size 1e-9").fontSize = 1e-9;
        made("annotation at -1.5 times").annotationScale = -1.5;
        made("layout font size -8").layoutFontSize = -8;
        return out;
    }();
    return cases;
}

const QString readerPage = QStringLiteral("page");

// The tool's output, or a failure naming the tool and what it said.
bool runTool(const QString& program, const QStringList& arguments, QString* said) {
    const QString tool = QStandardPaths::findExecutable(program);
    if (tool.isEmpty()) {
        *said = program + " (in scripts/deps) is needed to open the exported files";
        return false;
    }
    QProcess process;
    process.start(tool, arguments);
    const bool finished = process.waitForFinished(60000);
    *said = program + ": " + QString::fromLocal8Bit(process.readAllStandardError()) +
            QString::fromLocal8Bit(process.readAllStandardOutput());
    // Pango's and GLib's complaints go to standard error without failing the run.
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
           !said->contains(QLatin1String("CRITICAL")) && !said->contains(QLatin1String("WARNING"));
}

bool save(const QString& path, const Bytes& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) == qint64(bytes.size());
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
        const DegenerateData data =
            c.turning ? turningData(*c.turning, c.rows.value_or(8000)) : degenerateData(c.data, c.rows);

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
        if (c.translucent)
            for (PlotSpec& plot : project->graphs.front().plots) {
                plot.color.a = *c.translucent;
                if (plot.kind == PlotKind::box || plot.kind == PlotKind::violin) plot.showPoints = true;
            }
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

    void extremePagesOpenInOtherTools_data() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < extremeCases().size(); ++i)
            QTest::newRow(extremeCases()[i].tag.c_str()) << static_cast<int>(i);
    }
    void extremePagesOpenInOtherTools() {
        QFETCH(int, index);
        const ExtremeCase& c = extremeCases()[static_cast<std::size_t>(index)];
        const DegenerateData data = degenerateData(DataShape::sorted, 40);
        Project project;
        project.worksheets.push_back(data.sheet);
        Graph graph = degenerateGraph(PlotKind::lineSymbol, data, pageOf(c.widthCM, c.heightCM, c.fontSize), "Graph1");
        graph.showTitle = true;
        graph.title = "Title";
        if (c.annotationScale) {
            Annotation a;
            a.id = Uuid::random();
            a.x = 50, a.y = 0.5, a.text = "Peak", a.fontScale = *c.annotationScale;
            graph.annotations = std::vector<Annotation>{a};
        }
        project.graphs.push_back(graph);
        std::optional<ExportPage> page = ExportPage::graph(graph);
        if (c.layoutFontSize) {
            FigureLayout layout(Uuid::random(), "Figure1", 1, 1, {graph.id}, c.widthCM, c.heightCM, *c.layoutFontSize,
                                PanelLabelStyle::parenLower, 0.2);
            project.setFigureLayouts({layout});
            page = ExportPage::layout(layout);
        }

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString said;
        for (const ExportFormat format :
             {ExportFormat::pdf, ExportFormat::svg, ExportFormat::png, ExportFormat::tiff}) {
            const bool vector = format == ExportFormat::pdf || format == ExportFormat::svg;
            const GraphExporter::FileData made = GraphExporter::file(*page, project, format, 300);
            if (vector ? c.refusedAsVector : c.refusedAsBitmap) {
                // Nothing written, and the reason says how large the page is and how large it may be.
                QVERIFY(made.bytes.empty());
                QVERIFY(made.failure);
                const QString reason = made.failure->text(Lang::english);
                for (const QString& part : c.named) {
                    const bool forFormat = !(part.endsWith(QLatin1String("pixels")) && vector) &&
                                           !(part == QLatin1String("200000 cm") && !vector);
                    if (forFormat) QVERIFY2(reason.contains(part), qPrintable(reason));
                }
                QVERIFY2(reason.contains(vector ? "200000 cm on each side" : "32767 pixels on each side"),
                         qPrintable(reason));
                QVERIFY(made.failure->text(Lang::japanese) != reason);
                QVERIFY(GraphExporter::fileData(*page, project, format, 300).empty());
                if (format == ExportFormat::pdf) QVERIFY(GraphExporter::pdfData(*page, project).empty());
                if (format == ExportFormat::svg) QVERIFY(GraphExporter::svgData(*page, project).empty());
                if (format == ExportFormat::png)
                    QVERIFY(!GraphExporter::imageData(*page, project, GraphExporter::ImageType::png, 300));
                continue;
            }
            QVERIFY(!made.failure);
            QVERIFY(!made.bytes.empty());
            const Size size = page->size();
            const QString path = dir.filePath(readerPage + "." + QString::fromLatin1(fileExtension(format)));
            QVERIFY(save(path, made.bytes));
            switch (format) {
                case ExportFormat::pdf:
                    QVERIFY2(runTool("qpdf", {"--check", path}, &said), qPrintable(said));
                    QVERIFY2(runTool("pdftoppm", {"-png", "-scale-to", "200", path, dir.filePath("poppler")}, &said),
                             qPrintable(said));
                    QVERIFY(!QImage(dir.filePath("poppler-1.png")).isNull());
                    break;
                case ExportFormat::svg: {
                    const std::string svg(made.bytes.begin(), made.bytes.end());
                    QVERIFY(svg.find("font-size:-") == std::string::npos);
                    QVERIFY(svg.find("font-size:0px") == std::string::npos);
                    checkSVG(made.bytes, size);
                    // Drawn at a size every page fits, whatever its own.
                    const double scale = 200 / std::max(size.width, size.height);
                    QVERIFY2(runTool("rsvg-convert",
                                     {"-w", QString::number(std::max(1.0, std::ceil(size.width * scale))), "-h",
                                      QString::number(std::max(1.0, std::ceil(size.height * scale))), "-o",
                                      dir.filePath("librsvg.png"), path},
                                     &said),
                             qPrintable(said));
                    QVERIFY(!QImage(dir.filePath("librsvg.png")).isNull());
                    break;
                }
                case ExportFormat::png:
                    QVERIFY(!QImage(path).isNull());
                    break;
                case ExportFormat::tiff:
                    QVERIFY(made.bytes.size() > 8 && made.bytes[0] == 'I' && made.bytes[1] == 'I');
                    break;
            }
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(DegeneratePagesTest)

}  // namespace degenerate_pages_test

#include "DegeneratePagesTest.moc"

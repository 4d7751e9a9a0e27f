// Band-by-band stroking: on dense curves (a million-point oscillation thinned per pixel column,
// rising and falling lines, several subpaths, translucent colour, miter and square ends, a scaled
// and offset transform, a clip, a line running far beyond the surface, and, asked to, a noisy rose
// turning back along x, alone and between monotone lines) the banded stroke paints the pixels
// cairo's whole stroke paints; paths it cannot split exactly (dashes, curves, a line
// turning back along x, short lines, PDF, rows in random order on a turning stroke) are left to cairo. "The same"
// allows two levels of 255 in a channel: cairo's scan converter computes a row's coverage one of two ways depending on
// all the edges crossing the row, and a band has fewer of them. The series pass is checked end to end as well: a page
// with a 10^5-point line is the same image whether its stroke is banded or not. Where no band lies between curve and
// clip (an empty clip, one off the surface, a curve beside it) nothing is painted and the path is kept or dropped as
// asked; cramped graphs and layout panels off the page, whose curves are stroked into such clips, draw on the canvas
// and export.
#include <QtTest>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "app/canvas/PageFitting.hpp"
#include "app/render/dense/stroke/PolylineReduction.hpp"
#include "app/render/dense/stroke/StrokeRaster.hpp"
#include "app/render/export/GraphExporter.hpp"
#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/page/LayoutRenderer.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "support/QtTestMain.hpp"

namespace banded_stroke_test {

using namespace lumetrax;

namespace {

constexpr int width = 640, height = 420;

struct Style {
    double lineWidth = 1;
    cairo_line_join_t join = CAIRO_LINE_JOIN_ROUND;
    cairo_line_cap_t cap = CAIRO_LINE_CAP_ROUND;
    double alpha = 1;
    double scale = 1;
    double offset = 0;
    bool clip = false;
};

// The subpaths in user units.
using Polylines = std::vector<std::vector<Point>>;

void setUp(cairo_t* cr, const Style& style) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, style.offset, style.offset * 0.7);
    cairo_scale(cr, style.scale, style.scale);
    if (style.clip) {
        cairo_rectangle(cr, 40.3, 30.6, 400.2, 260.9);
        cairo_clip(cr);
    }
    cairo_set_source_rgba(cr, 0.1, 0.3, 0.8, style.alpha);
    cairo_set_line_width(cr, style.lineWidth);
    cairo_set_line_join(cr, style.join);
    cairo_set_line_cap(cr, style.cap);
    cairo_set_miter_limit(cr, 10);
}

void addPath(cairo_t* cr, const Polylines& lines) {
    for (const auto& line : lines) {
        cairo_move_to(cr, line.front().x, line.front().y);
        for (const Point& p : line) cairo_line_to(cr, p.x, p.y);
    }
}

// The path stroked whole by cairo, or band by band; `banded` tells whether it was.
QImage draw(const Polylines& lines, const Style& style, bool bands, bool* banded = nullptr, bool turning = false) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    setUp(cr, style);
    addPath(cr, lines);
    const bool split = bands && StrokeRaster::bands(cr, turning);
    if (banded) *banded = split;
    // The path is left in place for the caller either way.
    if (!split) cairo_stroke_preserve(cr);
    if (!cairo_has_current_point(cr)) qWarning("the path was not kept");
    cairo_new_path(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    QImage image(cairo_image_surface_get_data(surface), width, height, cairo_image_surface_get_stride(surface),
                 QImage::Format_ARGB32_Premultiplied);
    QImage copy = image.copy();
    cairo_surface_destroy(surface);
    return copy;
}

struct Difference {
    int largest = 0;     // largest difference of one channel
    qint64 pixels = 0;   // pixels with any difference
    qint64 painted = 0;  // pixels the reference paints
};

Difference compare(const QImage& a, const QImage& b) {
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (pa[x] != qRgb(255, 255, 255)) ++d.painted;
            if (pa[x] == pb[x]) continue;
            ++d.pixels;
            d.largest =
                std::max({d.largest, std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                          std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
        }
    }
    return d;
}

// n points of a fast oscillation with noise across [x0, x1], thinned per pixel column as the
// series pass thins it.
std::vector<Point> denseCurve(std::size_t n, double x0, double x1, double middle, double amplitude) {
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i);
        points[i] = {x0 + (x1 - x0) * t / static_cast<double>(n - 1),
                     middle - amplitude * (std::sin(t * 0.001) + 0.1 * std::sin(t * 0.37))};
    }
    std::vector<Point> thinned;
    if (PolylineReduction::reduce(points, 1, thinned)) return thinned;
    return points;
}

// A smooth curve of n points, not thinned.
std::vector<Point> smoothCurve(std::size_t n, double x0, double x1, double middle, double amplitude) {
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        points[i] = {x0 + (x1 - x0) * t, middle - amplitude * std::sin(t * 40)};
    }
    return points;
}

// A noisy five-petal rose of n points round (cx, cy), as a polar page draws a scan of angles:
// consecutive points jump across pixel columns, so thinning leaves most of them.
std::vector<Point> rose(std::size_t n, double cx, double cy, double radius) {
    std::vector<Point> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * M_PI * static_cast<double>(i) / static_cast<double>(n);
        const double r = radius * (2 + std::sin(5 * t) + 0.03 * std::sin(static_cast<double>(i))) / 3;
        points[i] = {cx + r * std::cos(t), cy - r * std::sin(t)};
    }
    return points;
}

std::vector<Point> reversed(std::vector<Point> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

}  // namespace

class BandedStrokeTest : public QObject {
    Q_OBJECT
private slots:
    void samePixels_data() {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<double>("lineWidth");
        QTest::addColumn<int>("join");
        QTest::addColumn<int>("cap");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("clip");
        const int round = CAIRO_LINE_JOIN_ROUND, miter = CAIRO_LINE_JOIN_MITER, bevel = CAIRO_LINE_JOIN_BEVEL;
        const int roundCap = CAIRO_LINE_CAP_ROUND, butt = CAIRO_LINE_CAP_BUTT, square = CAIRO_LINE_CAP_SQUARE;
        QTest::newRow("dense line, round") << 0 << 1.0 << round << roundCap << 1.0 << 1.0 << 0.0 << false;
        QTest::newRow("dense line, thick, translucent") << 0 << 3.5 << round << roundCap << 0.5 << 1.0 << 0.0 << false;
        QTest::newRow("dense line, miter, butt") << 0 << 2.0 << miter << butt << 1.0 << 1.0 << 0.0 << false;
        QTest::newRow("dense line, bevel, square") << 0 << 1.5 << bevel << square << 1.0 << 1.0 << 0.0 << false;
        QTest::newRow("dense line, scaled and offset") << 0 << 0.8 << round << roundCap << 1.0 << 1.37 << 11.3 << false;
        QTest::newRow("dense line, clipped") << 0 << 1.0 << round << roundCap << 0.8 << 1.0 << 0.0 << true;
        QTest::newRow("falling line") << 1 << 1.0 << round << roundCap << 1.0 << 1.0 << 0.0 << false;
        QTest::newRow("three subpaths, one falling") << 2 << 1.2 << round << roundCap << 0.7 << 1.0 << 0.0 << false;
        QTest::newRow("smooth line, miter") << 3 << 2.0 << miter << butt << 1.0 << 1.0 << 5.5 << true;
        QTest::newRow("far beyond the surface") << 4 << 1.0 << round << roundCap << 1.0 << 1.0 << 0.0 << false;
        // Turning back along x: each band strokes every stretch that reaches it.
        QTest::newRow("turning rose") << 5 << 1.0 << round << roundCap << 1.0 << 1.0 << 0.0 << false;
        QTest::newRow("turning rose, thick, clipped") << 5 << 2.5 << round << butt << 1.0 << 1.0 << 0.0 << true;
        QTest::newRow("rose between rising and falling lines")
            << 6 << 1.0 << round << roundCap << 0.8 << 1.0 << 0.0 << false;
    }

    void samePixels() {
        QFETCH(int, fixture);
        Style style;
        QFETCH(double, lineWidth);
        style.lineWidth = lineWidth;
        QFETCH(int, join);
        style.join = static_cast<cairo_line_join_t>(join);
        QFETCH(int, cap);
        style.cap = static_cast<cairo_line_cap_t>(cap);
        QFETCH(double, alpha);
        style.alpha = alpha;
        QFETCH(double, scale);
        style.scale = scale;
        QFETCH(double, offset);
        style.offset = offset;
        QFETCH(bool, clip);
        style.clip = clip;

        Polylines lines;
        switch (fixture) {
            case 0:
                lines = {denseCurve(1'000'000, 20.25, 600.6, 210, 180)};
                break;
            case 1:
                lines = {reversed(denseCurve(400'000, 30, 590, 200, 150))};
                break;
            case 2:
                lines = {denseCurve(200'000, 10, 250, 120, 90), reversed(denseCurve(200'000, 200, 420, 230, 100)),
                         smoothCurve(900, 380, 630, 300, 60)};
                break;
            case 3:
                lines = {smoothCurve(3000, 15, 625, 200, 170)};
                break;
            case 4:
                lines = {denseCurve(100'000, -2000, 2600, 210, 180)};
                break;
            case 5:
                lines = {rose(60'000, 320, 210, 190)};
                break;
            default:
                lines = {denseCurve(100'000, 10, 300, 100, 60), rose(30'000, 330, 230, 150),
                         reversed(denseCurve(100'000, 280, 630, 330, 60))};
                break;
        }
        const bool turning = fixture >= 5;
        const QImage whole = draw(lines, style, false);
        bool banded = false;
        const QImage bands = draw(lines, style, true, &banded, turning);
        QVERIFY(banded);
        const Difference d = compare(whole, bands);
        QVERIFY2(d.painted > 5000, "the fixture paints too little to show anything");
        QVERIFY2(d.largest <= 2,
                 qPrintable(QString("largest channel difference %1 on %2 pixels").arg(d.largest).arg(d.pixels)));
    }

    // Paths a split would not stroke to the same pixels, or that gain nothing, stay whole.
    void leftToCairo_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("dashed") << 0;
        QTest::newRow("curve segment") << 1;
        QTest::newRow("turns back along x") << 2;
        QTest::newRow("few segments") << 3;
        QTest::newRow("closed") << 4;
        QTest::newRow("PDF surface") << 5;
        QTest::newRow("narrow") << 6;
        QTest::newRow("rows in random order, turning") << 7;
    }

    void leftToCairo() {
        QFETCH(int, kind);
        cairo_surface_t* surface =
            kind == 5 ? cairo_pdf_surface_create_for_stream(
                            [](void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }, nullptr,
                            width, height)
                      : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        setUp(cr, Style{});
        std::vector<Point> line = smoothCurve(3000, 15, 625, 200, 170);
        if (kind == 2) line.push_back({10, 40});
        if (kind == 3) line.resize(300);
        if (kind == 6) line = smoothCurve(3000, 15, 40, 200, 170);
        if (kind == 7) std::shuffle(line.begin(), line.end(), std::mt19937(7));
        addPath(cr, {line});
        if (kind == 0) {
            const double dashes[] = {4, 2};
            cairo_set_dash(cr, dashes, 2, 0);
        }
        if (kind == 1) cairo_curve_to(cr, 630, 10, 635, 20, 639, 30);
        if (kind == 4) cairo_close_path(cr);
        QVERIFY(!StrokeRaster::bands(cr, kind == 7));
        QVERIFY(cairo_has_current_point(cr));
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // A clip that leaves nothing (a plot area used up by its text, a panel off the image) or a
    // curve wholly beside the clip: there are no bands, nothing is painted, the stroke counts as
    // done, and the path is kept as it was or dropped, as asked.
    void nothingToPaint_data() {
        QTest::addColumn<int>("clip");  // 0 empty, 1 off the surface, 2 left of the curve, 3 above it
        QTest::addColumn<bool>("turning");
        QTest::addColumn<bool>("keepPath");
        const char* clips[] = {"empty clip", "clip off the surface", "clip left of the curve", "clip above the curve"};
        for (int clip = 0; clip < 4; ++clip)
            for (const bool turning : {true, false})
                for (const bool keepPath : {true, false})
                    QTest::addRow("%s, %s, %s", clips[clip], turning ? "turning" : "monotonic",
                                  keepPath ? "path kept" : "path dropped")
                        << clip << turning << keepPath;
    }

    void nothingToPaint() {
        QFETCH(int, clip);
        QFETCH(bool, turning);
        QFETCH(bool, keepPath);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_t* cr = cairo_create(surface);
        setUp(cr, Style{});
        const double clips[][4] = {{0, 0, 0, 0}, {-500, -400, 100, 80}, {0, 0, 40, height}, {0, 0, width, 30}};
        cairo_rectangle(cr, clips[clip][0], clips[clip][1], clips[clip][2], clips[clip][3]);
        cairo_clip(cr);
        // Between x 100 and 600, y 80 and 380: beside the clips left and above.
        const Polylines lines = {turning ? rose(60'000, 350, 230, 150) : denseCurve(200'000, 100, 600, 230, 100)};
        addPath(cr, lines);
        cairo_path_t* before = cairo_copy_path(cr);
        QVERIFY(StrokeRaster::bands(cr, turning, keepPath));
        cairo_path_t* after = cairo_copy_path(cr);
        if (keepPath) {
            QCOMPARE(after->num_data, before->num_data);
            for (int i = 0; i < before->num_data; i += before->data[i].header.length) {
                QCOMPARE(after->data[i].header.type, before->data[i].header.type);
                QCOMPARE(after->data[i].header.length, before->data[i].header.length);
                for (int k = 1; k < before->data[i].header.length; ++k) {
                    QCOMPARE(after->data[i + k].point.x, before->data[i + k].point.x);
                    QCOMPARE(after->data[i + k].point.y, before->data[i + k].point.y);
                }
            }
        } else {
            QCOMPARE(after->num_data, 0);
        }
        cairo_path_destroy(before);
        cairo_path_destroy(after);
        QCOMPARE(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        int painted = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                painted += *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x) != 0xffffffffu;
        cairo_surface_destroy(surface);
        QCOMPARE(painted, 0);
    }

    // Pages whose plot area is small for its text (a graph a few centimetres wide with text of
    // tens of points), their curves a few thousand points going back and forth along X (a
    // hysteresis loop): the canvas draws them as it draws any page (a screen-sized picture, where
    // a turning curve is banded), and they export to PNG, PDF and SVG.
    void crampedPagesDraw_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("widthCM");
        QTest::addColumn<double>("heightCM");
        QTest::addColumn<double>("fontSize");
        const std::pair<const char*, PlotKind> kinds[] = {
            {"line", PlotKind::line}, {"line and symbols", PlotKind::lineSymbol}, {"area", PlotKind::area}};
        const double sizes[][3] = {{4, 3, 36}, {3, 3, 24}, {6, 4, 72}, {12, 9, 100}, {12, 9, 300}};
        for (const auto& [name, kind] : kinds)
            for (const auto& size : sizes)
                QTest::addRow("%s, %g x %g cm, %g pt", name, size[0], size[1], size[2])
                    << static_cast<int>(kind) << size[0] << size[1] << size[2];
    }

    void crampedPagesDraw() {
        QFETCH(int, kind);
        QFETCH(double, widthCM);
        QFETCH(double, heightCM);
        QFETCH(double, fontSize);
        testing::SheetBuilder b;
        testing::Cells_ xs, ys;
        const int n = 3000;
        for (int i = 0; i < n; ++i) {
            const double t = 4 * M_PI * i / n;
            xs.push_back(std::sin(t));
            ys.push_back(std::tanh(2.5 * (std::sin(t) + 0.4 * std::cos(t))));
        }
        const Uuid x = b.add(xs), y = b.add(ys);
        auto project = std::make_shared<Project>();
        project->worksheets.push_back(b.sheet);
        Graph graph = testing::graphOf({testing::plotOf(static_cast<PlotKind>(kind), b.sheet, x, y)});
        graph.widthCM = widthCM;
        graph.heightCM = heightCM;
        graph.fontSize = fontSize;
        project->graphs.push_back(graph);

        // As the graph canvas draws it: the page fitted into a view of 900 × 700.
        const PageFit fit = PageFitting::fit({900, 700}, graph.widthCM, graph.heightCM);
        const PageFitting::PageImage picture = PageFitting::pageImage(
            fit, {900, 700}, 1, [&](DrawingContext& ctx) { PlotRenderer(graph, project, 0).render(ctx, fit.page); });
        QVERIFY(!picture.image.isNull());
        for (const ExportFormat format : {ExportFormat::png, ExportFormat::pdf, ExportFormat::svg})
            QVERIFY2(!GraphExporter::fileData(ExportPage::graph(graph), *project, format, 150).empty(),
                     enumString(format).data());
    }

    // A grid layout whose spacing leaves its panels thinner than their text, the lower ones off
    // the page: the radar rings and spokes and the polar curve of each panel are drawn wholly
    // outside the canvas's picture (cairo's clip has no extent there), and the page exports.
    void thinPanelsDraw() {
        testing::SheetBuilder b;
        testing::Cells_ angles, radii;
        for (int i = 0; i < 2000; ++i) {
            angles.push_back(0.9 * i);
            radii.push_back(2 + std::sin(0.05 * i));
        }
        const Uuid angle = b.add(angles), radius = b.add(radii);
        testing::Cells_ values(radii.begin(), radii.begin() + 150);
        const Uuid spoke = b.add(values);
        auto project = std::make_shared<Project>();
        project->worksheets.push_back(b.sheet);
        Graph radar = testing::graphOf({testing::plotOf(PlotKind::radar, b.sheet, std::nullopt, spoke)});
        Graph polar = testing::graphOf({testing::plotOf(PlotKind::polar, b.sheet, angle, radius)});
        project->graphs = {radar, polar};
        std::vector<std::optional<Uuid>> panels;
        for (int k = 0; k < 12; ++k) panels.push_back(k % 2 ? polar.id : radar.id);
        // Panels of (13 − 5 · 2.48) / 6 = 0.1 cm, drawn 0.5 cm high, 2.98 cm apart.
        const FigureLayout layout(Uuid::random(), "Figure1", 6, 2, panels, 17.8, 13, 8, PanelLabelStyle::parenLower,
                                  2.48);
        project->layouts = std::vector<FigureLayout>{layout};

        // As the layout canvas draws it, in a view of 900 × 700 at one and two pixels per point.
        const PageFit fit = PageFitting::fit({900, 700}, layout.widthCM, layout.heightCM);
        for (const double ratio : {1.0, 2.0}) {
            std::vector<Rect> cells;
            const PageFitting::PageImage picture = PageFitting::pageImage(
                fit, {900, 700}, ratio,
                [&](DrawingContext& ctx) { cells = LayoutRenderer(layout, project).render(ctx, fit.page); });
            QVERIFY(!picture.image.isNull());
            QCOMPARE(cells.size(), std::size_t{12});
        }
        for (const ExportFormat format : {ExportFormat::png, ExportFormat::pdf, ExportFormat::svg})
            QVERIFY2(!GraphExporter::fileData(ExportPage::layout(layout), *project, format, 150).empty(),
                     enumString(format).data());
    }

    // The series pass draws a dense line through the banded stroke; the page matches the same page
    // drawn by a context that strokes whole.
    void seriesPassPageUnchanged() {
        Worksheet sheet;
        sheet.id = Uuid::random();
        sheet.name = "Book1";
        const std::size_t n = 100'000;
        std::vector<std::optional<double>> xs(n), ys(n);
        for (std::size_t i = 0; i < n; ++i) {
            xs[i] = static_cast<double>(i);
            ys[i] = std::sin(static_cast<double>(i) * 0.002) + 0.1 * std::sin(static_cast<double>(i) * 0.37);
        }
        Column x(Uuid::random(), "A", "", "", "", ColumnRole::x, Cells(xs));
        Column y(Uuid::random(), "B", "", "", "", ColumnRole::y, Cells(ys));
        sheet.columns = {x, y};
        Graph graph = Graph::placeholder();
        graph.id = Uuid::random();
        PlotSpec plot;
        plot.id = Uuid::random();
        plot.worksheetID = sheet.id;
        plot.xColumnID = x.id;
        plot.yColumnID = y.id;
        plot.kind = PlotKind::line;
        graph.plots = {plot};
        Project project;
        project.worksheets = {sheet};
        project.graphs = {graph};

        // The page twice at 1.5 pixels per point; the second context strokes everything whole
        // (a stroke that comes with a fill, here an invisible one, is never banded).
        class WholeStrokes : public CairoContext {
        public:
            using CairoContext::CairoContext;
            void strokePath() override {
                saveGState();
                setFillColor(Color{0, 0, 0, 0});
                drawPath(PathDrawingMode::fillStroke);
                restoreGState();
            }
        };
        auto page = [&](bool whole) {
            const Size size{graph.widthCM / 2.54 * 72, graph.heightCM / 2.54 * 72};
            const int w = static_cast<int>(std::ceil(size.width * 1.5)),
                      h = static_cast<int>(std::ceil(size.height * 1.5));
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, 1.5, 1.5);
            if (whole) {
                WholeStrokes context(cr);
                PlotRenderer(graph, project, 0).render(context, size);
            } else {
                CairoContext context(cr);
                PlotRenderer(graph, project, 0).render(context, size);
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            QImage image(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface),
                         QImage::Format_ARGB32_Premultiplied);
            QImage copy = image.copy();
            cairo_surface_destroy(surface);
            return copy;
        };
        const QImage banded = page(false);
        const QImage whole = page(true);
        const Difference d = compare(whole, banded);
        QVERIFY2(d.largest <= 2,
                 qPrintable(QString("largest channel difference %1 on %2 pixels").arg(d.largest).arg(d.pixels)));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(BandedStrokeTest)

}  // namespace banded_stroke_test

#include "BandedStrokeTest.moc"

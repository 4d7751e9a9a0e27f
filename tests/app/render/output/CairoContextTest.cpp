// The cairo drawing context: the traps cairo sets (unmatched restore, invalid dashes, collapsed
// transforms), paths across restores, transforms taken when points are added, dashes in user
// units, upright images, text placement, and the same drawing sequences rendered like librsvg
// renders their SVG; many equal marks on a PDF page as one form XObject placed per point, and on
// a bitmap export stamped once per device pixel only when there are very many; dense paths
// painted in bands of rows as they are painted whole.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <cairo-pdf.h>
#include <cairo.h>

#include <numbers>
#include <random>
#include <set>

#include "app/render/graph/ReducedPicture.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/DrawingCases.hpp"
#include "app/render/output/PDFContent.hpp"
#include "app/render/output/SVGContext.hpp"
#include "core/model/TaskControl.hpp"
#include "support/OutsideTool.hpp"
#include "support/QtTestMain.hpp"

namespace cairo_context_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// A transparent image surface of the page at `scale` pixels per point, drawn into by `draw`.
QImage renderCairo(Size size, double scale, const std::function<void(DrawingContext&)>& draw) {
    int w = static_cast<int>(std::ceil(size.width * scale)), h = static_cast<int>(std::ceil(size.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    {
        CairoContext context(cr);
        draw(context);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) qWarning("cairo: %s", cairo_status_to_string(cairo_status(cr)));
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    QImage image(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface),
                 QImage::Format_ARGB32_Premultiplied);
    QImage copy = image.copy();
    cairo_surface_destroy(surface);
    return copy;
}

// Drawn on 1 pixel per point, and the cairo status after drawing.
struct Probe {
    QImage image;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

Probe probe(int w, int h, const std::function<void(DrawingContext&)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    Probe result;
    {
        CairoContext context(cr);
        draw(context);
        result.status = cairo_status(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    result.image = QImage(cairo_image_surface_get_data(surface), w, h, cairo_image_surface_get_stride(surface),
                          QImage::Format_ARGB32_Premultiplied)
                       .copy();
    cairo_surface_destroy(surface);
    return result;
}

bool inked(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 128;
}

QColor colourAt(const QImage& image, int x, int y) {
    return QColor::fromRgba(image.convertToFormat(QImage::Format_ARGB32).pixel(x, y));
}

// Where the user asked for it (LUMETRAX_RENDER_OUT), the renderings are kept for looking at.
void keep(const QImage& image, const QString& name) {
    QString folder = qEnvironmentVariable("LUMETRAX_RENDER_OUT");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    image.save(folder + "/" + name + ".png");
}

int channelDistance(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                     std::abs(qAlpha(p) - qAlpha(q))});
}

// The share of pixels of `a` that no pixel of `b` within one pixel matches to `threshold` in
// every channel: anti-aliased edges a fraction of a pixel apart do not count, shapes that are
// missing, misplaced or miscoloured do.
double unmatchedShare(const QImage& a, const QImage& b, int threshold) {
    QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    long unmatched = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            int best = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int r = row + dy, c = col + dx;
                    if (r < 0 || c < 0 || r >= y.height() || c >= y.width()) continue;
                    best = std::min(best, channelDistance(x.pixel(col, row), y.pixel(c, r)));
                }
            if (best > threshold) ++unmatched;
        }
    return static_cast<double>(unmatched) / (x.width() * x.height());
}

// Scenes beyond the writer's test cases: what a graph page is made of.
std::vector<DrawingCase> scenes() {
    std::vector<DrawingCase> all = drawingCases();
    all.push_back({"plot-like page",
                   {220, 160},
                   [](DrawingContext& c) {
                       c.setFillColor(Color::white());
                       c.fill({0, 0, 220, 160});
                       std::vector<std::uint8_t> px;
                       for (int y = 0; y < 8; ++y)
                           for (int x = 0; x < 12; ++x) {
                               px.push_back(static_cast<std::uint8_t>(x * 21));
                               px.push_back(static_cast<std::uint8_t>(y * 32));
                               px.push_back(static_cast<std::uint8_t>(255 - x * 21));
                               px.push_back(255);
                           }
                       c.drawImage(RGBAImage(12, 8, px), {150, 20, 60, 40}, true);
                       c.saveGState();
                       c.clip({30, 10, 180, 120});
                       c.setStrokeColor({0.8, 0.1, 0.1, 1});
                       c.setLineWidth(1.5);
                       c.setLineJoin(LineJoin::round);
                       std::vector<Point> curve;
                       for (int i = 0; i <= 100; ++i)
                           curve.push_back({30 + i * 1.8, 70 - 50 * std::sin(i * 0.12) * std::exp(-i * 0.01)});
                       c.addLines(curve);
                       c.strokePath();
                       c.setLineDash(0, {4, 2});
                       c.setStrokeColor({0.1, 0.2, 0.8, 1});
                       c.move({30, 100});
                       c.addLine({210, 40});
                       c.strokePath();
                       c.setLineDash(0, {});
                       c.setFillColor({0, 0.6, 0, 0.6});
                       c.addPath(Path::Builder().addEllipse({100, 80, 16, 16}).build());
                       c.drawPath(PathDrawingMode::fill);
                       c.restoreGState();
                       c.setStrokeColor(Color::black());
                       c.setLineWidth(1);
                       c.stroke({30, 10, 180, 120});
                       Font f = Font::systemFont(11);
                       for (int i = 0; i <= 4; ++i) {
                           c.saveGState();
                           c.translateBy(30 + i * 45, 134);
                           StyledText label = runs({{std::to_string(i * 25), f, std::nullopt, std::nullopt}});
                           double w = TextService::shared().size(label).width;
                           c.drawText(label, {-w / 2, 0});
                           c.restoreGState();
                       }
                       c.saveGState();
                       c.translateBy(12, 70);
                       c.rotate(-std::numbers::pi / 2);
                       StyledText title = runs({{"Intensity (cm", f, std::nullopt, std::nullopt},
                                                {"-1", Font::systemFont(7.7), std::nullopt, 3.96},
                                                {") 数据", f, std::nullopt, std::nullopt}});
                       Size s = TextService::shared().size(title);
                       c.drawText(title, {-s.width / 2, -s.height / 2});
                       c.restoreGState();
                   },
                   std::nullopt,
                   ""});
    // Enough equal marks to be one definition in vector output and stamps on a bitmap: hollow
    // circles that overlap (each hides the ones before it), translucent triangles on a turned
    // transform, crosses; partly outside the clip. Before the plot-like page, which stays last.
    all.insert(all.end() - 1, DrawingCase{"many equal marks",
                   {220, 160},
                   [](DrawingContext& c) {
                       c.setFillColor(Color::white());
                       c.fill({0, 0, 220, 160});
                       std::mt19937 random(3);
                       std::uniform_real_distribution<double> x(0, 220), y(0, 160);
                       auto points = [&](std::size_t n) {
                           std::vector<Point> p(n);
                           for (Point& q : p) q = {x(random), y(random)};
                           return p;
                       };
                       const std::size_t n = DrawingContext::markDefinitionMinimum;
                       c.saveGState();
                       c.clip({10, 10, 200, 140});
                       PlotSpec circles;
                       circles.symbol = SymbolShape::circle;
                       circles.symbolSize = 7;
                       circles.symbolFilled = false;
                       PlotRenderer::drawSymbols(circles, points(n), {0.8, 0.1, 0.1, 1}, c);
                       c.saveGState();
                       c.translateBy(110, 80);
                       c.rotate(0.4);
                       c.translateBy(-110, -80);
                       PlotSpec triangles;
                       triangles.symbol = SymbolShape::triangleUp;
                       triangles.symbolSize = 6;
                       PlotRenderer::drawSymbols(triangles, points(n + 200), {0.1, 0.3, 0.8, 0.6}, c);
                       c.restoreGState();
                       PlotSpec crosses;
                       crosses.symbol = SymbolShape::cross;
                       crosses.symbolSize = 5;
                       PlotRenderer::drawSymbols(crosses, points(n), {0, 0.5, 0, 1}, c);
                       c.restoreGState();
                   },
                   std::nullopt,
                   ""});
    // Translucent circles filled and outlined in one colour (of one alpha, and as bubbles are, a
    // translucent fill in an opaque outline), overlapping, partly outside the clip: on PDF a
    // glyph of the disc and one of the ring.
    all.insert(all.end() - 1, DrawingCase{"translucent circles filled and outlined in one colour",
                   {220, 160},
                   [](DrawingContext& c) {
                       c.setFillColor(Color::white());
                       c.fill({0, 0, 220, 160});
                       std::mt19937 random(5);
                       std::uniform_real_distribution<double> x(0, 220), y(0, 160);
                       std::vector<Point> at(DrawingContext::markDefinitionMinimum);
                       c.saveGState();
                       c.clip({10, 10, 200, 140});
                       PlotSpec circles;
                       circles.symbol = SymbolShape::circle;
                       circles.symbolSize = 6;
                       for (Point& p : at) p = {x(random), y(random)};
                       PlotRenderer::drawSymbols(circles, at, {0.1, 0.3, 0.8, 0.4}, c);
                       for (Point& p : at) p = {x(random), y(random)};
                       const Color bubble{0.8, 0.3, 0.1, 1};
                       if (!c.drawMarks(Path::circle({0, 0}, 9), at, PathDrawingMode::fillStroke, bubble.withAlpha(0.45),
                                        bubble, 0.6))
                           for (const Point& p : at) {
                               c.setFillColor(bubble.withAlpha(0.45));
                               c.setStrokeColor(bubble);
                               c.setLineWidth(0.6);
                               c.addPath(Path::circle(p, 9));
                               c.drawPath(PathDrawingMode::fillStroke);
                           }
                       c.restoreGState();
                   },
                   std::nullopt,
                   ""});
    return all;
}

// A PDF page drawn by `draw` through a CairoContext, as bytes.
std::string pdfPage(Size size, const std::function<void(CairoContext&)>& draw) {
    std::string pdf;
    auto write = [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(write, &pdf, size.width, size.height);
    cairo_t* cr = cairo_create(surface);
    {
        CairoContext context(cr);
        draw(context);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return pdf;
}

}  // namespace

class CairoContextTest : public QObject {
    Q_OBJECT
private slots:
    void unmatchedRestoreDoesNothing() {
        Probe p = probe(20, 20, [](DrawingContext& c) {
            c.setFillColor({1, 0, 0, 1});
            c.restoreGState();
            c.restoreGState();
            c.fill({0, 0, 20, 20});
        });
        QCOMPARE(p.status, CAIRO_STATUS_SUCCESS);
        QCOMPARE(colourAt(p.image, 10, 10), QColor(255, 0, 0));
    }

    void pathSurvivesRestore() {
        Probe p = probe(20, 20, [](DrawingContext& c) {
            c.setLineWidth(4);
            c.saveGState();
            c.setLineWidth(1);
            c.move({2, 10});
            c.addLine({18, 10});
            c.restoreGState();
            c.strokePath();
        });
        QVERIFY(inked(p.image, 10, 9));
        QVERIFY(inked(p.image, 10, 11));  // stroked with the restored width 4
        QVERIFY(!inked(p.image, 10, 4));
    }

    void transformsAreTakenWhenPointsAreAdded() {
        Probe p = probe(40, 40, [](DrawingContext& c) {
            c.setLineWidth(2);
            c.move({4, 5});
            c.translateBy(0, 20);
            c.addLine({36, 5});  // (36, 25) on the page
            c.translateBy(100, 100);
            c.strokePath();
        });
        QVERIFY(inked(p.image, 20, 15));   // halfway along (4, 5)–(36, 25)
        QVERIFY(!inked(p.image, 35, 5));   // no line along y = 5
        QVERIFY(!inked(p.image, 20, 25));  // nor along y = 25
    }

    void dashesAreInUserUnits_data() {
        QTest::addColumn<double>("phase");
        QTest::addColumn<bool>("firstOn");
        QTest::newRow("no phase") << 0.0 << true;
        QTest::newRow("phase of one dash") << 5.0 << false;
    }
    void dashesAreInUserUnits() {
        QFETCH(double, phase);
        QFETCH(bool, firstOn);
        Probe p = probe(100, 20, [phase](DrawingContext& c) {
            c.scaleBy(2, 2);
            c.setLineWidth(2);
            c.setLineDash(phase, {5, 5});  // 10 pixels on, 10 off
            c.move({0, 5});
            c.addLine({50, 5});
            c.strokePath();
        });
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(inked(p.image, 5 + 20 * k, 10), firstOn);
            QCOMPARE(inked(p.image, 15 + 20 * k, 10), !firstOn);
        }
    }

    void imagesAreUpright_data() {
        QTest::addColumn<bool>("smooth");
        QTest::newRow("smooth") << true;
        QTest::newRow("blocky") << false;
    }
    void imagesAreUpright() {
        QFETCH(bool, smooth);
        Probe p = probe(40, 40, [smooth](DrawingContext& c) {
            c.translateBy(10, 5);
            // First row red, second blue.
            c.drawImage(RGBAImage(1, 2, {255, 0, 0, 255, 0, 0, 255, 255}), {0, 0, 20, 30}, smooth);
        });
        QCOMPARE(colourAt(p.image, 20, 8), QColor(255, 0, 0));
        QCOMPARE(colourAt(p.image, 20, 31), QColor(0, 0, 255));
        QVERIFY(!inked(p.image, 20, 37));  // nothing below the rectangle
        QVERIFY(!inked(p.image, 5, 20));   // nor left of it
    }

    void disjointClipsClipEverything() {
        Probe p = probe(20, 20, [](DrawingContext& c) {
            c.clip({0, 0, 5, 5});
            c.clip({10, 10, 5, 5});
            c.fill({0, 0, 20, 20});
        });
        for (int y = 0; y < 20; y += 3)
            for (int x = 0; x < 20; x += 3) QVERIFY(!inked(p.image, x, y));
    }

    // What cairo would take as a permanent error draws nothing (or solid) here, and later drawing
    // still reaches the page.
    void invalidArgumentsLeaveTheContextWorking() {
        Probe p = probe(20, 20, [](DrawingContext& c) {
            c.setLineDash(0, {0, 0});
            c.setLineDash(0, {-1, 2});
            c.setLineDash(NAN, {3, 1});
            c.setLineWidth(-2);
            c.saveGState();
            c.scaleBy(0, 1);
            c.move({0, 0});
            c.addLine({10, 10});
            c.strokePath();
            c.fill({0, 0, 20, 20});
            c.clip({0, 0, 20, 20});
            c.drawImage(RGBAImage(1, 1, {0, 0, 0, 255}), {0, 0, 20, 20}, true);
            c.drawText(runs({{"x", liberationSans(10), std::nullopt, std::nullopt}}), {0, 0});
            c.restoreGState();
            c.saveGState();
            c.clip({NAN, 0, 5, 5});
            c.fill({0, 0, 20, 20});
            c.restoreGState();
            c.drawImage(RGBAImage(1, 1, {0, 0, 0, 255}), {0, 0, 0, 20}, true);
            c.saveGState();
            c.translateBy(NAN, 0);
            c.fill({0, 0, 20, 20});
            c.restoreGState();
            c.move({INFINITY, 3});
            c.addLine({NAN, NAN});
            c.strokePath();
            c.setFillColor({0, 0, 1, 1});
            c.fill({10, 10, 10, 10});
        });
        QCOMPARE(p.status, CAIRO_STATUS_SUCCESS);
        QVERIFY(!inked(p.image, 5, 15));
        QCOMPARE(colourAt(p.image, 15, 15), QColor(0, 0, 255));
    }

    // The text's top-left corner is the point; its first baseline lies the line's ascent below, so
    // drawing at minus half the measured height centres the line box on the anchor.
    void textIsPlacedByItsTopLeftCorner() {
        StyledText text = runs({{"HH", liberationSans(40), std::nullopt, std::nullopt}});
        TextService::Line line = TextService::shared().layout(text);
        QVERIFY(line.ascent > 30 && line.ascent < 40);
        Probe p = probe(120, 100, [&](DrawingContext& c) {
            c.translateBy(10, 50);
            c.drawText(text, {0, -line.size().height / 2});
        });
        double baseline = 50 - line.size().height / 2 + line.ascent;
        int lowest = -1, highest = -1, leftmost = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 120; ++x)
                if (inked(p.image, x, y)) {
                    if (highest < 0) highest = y;
                    lowest = y;
                    if (leftmost < 0 || x < leftmost) leftmost = x;
                }
        QVERIFY(lowest >= 0);
        // The capitals stand on the baseline and rise to about 0.72 of the size (Liberation Sans).
        QVERIFY2(std::abs(lowest + 1 - baseline) <= 1.0, qPrintable(QString("%1 vs %2").arg(lowest).arg(baseline)));
        QVERIFY(std::abs((baseline - highest) - 0.72 * 40) <= 2.0);
        QVERIFY(leftmost >= 10 && leftmost <= 16);
    }

    // A text of several lines is its lines drawn one under the other, each a line high, as the
    // SVG writer sets them (not at Pango's own line spacing), also turned; a text under the least
    // size the page set is not drawn at all.
    void linesAreDrawnOneUnderTheOther() {
        const Font font = liberationSans(12);
        const StyledText two = runs({{"Gross investment\nmillion USD", font, std::nullopt, std::nullopt}});
        const StyledText first = runs({{"Gross investment", font, std::nullopt, std::nullopt}});
        const StyledText second = runs({{"million USD", font, std::nullopt, std::nullopt}});
        const double line = TextService::shared().size(first).height;
        QCOMPARE(TextService::shared().size(two).height, 2 * line);
        const Size page{160, 120};
        auto draw = [&](auto&& body) {
            return renderCairo(page, 2, [&](DrawingContext& c) {
                c.translateBy(20, 110);
                c.rotate(-0.5);
                body(c);
            });
        };
        const QImage together = draw([&](DrawingContext& c) { c.drawText(two, {0, 0}); });
        const QImage apart = draw([&](DrawingContext& c) {
            c.drawText(first, {0, 0});
            c.drawText(second, {0, line});
        });
        int differ = 0, inkedPixels = 0;
        for (int y = 0; y < together.height(); ++y)
            for (int x = 0; x < together.width(); ++x) {
                differ += together.pixel(x, y) != apart.pixel(x, y);
                inkedPixels += inked(together, x, y);
            }
        QVERIFY2(differ == 0, qPrintable(QString("%1 pixels differ").arg(differ)));
        QVERIFY(inkedPixels > 200);
        const QImage none = draw([&](DrawingContext& c) {
            c.setLeastTextSize(12.5);
            c.drawText(two, {0, 0});
            c.drawPlacedTexts(std::vector<DrawingContext::PlacedText>{{first, {100, 20}, {10, 10}, {0, 0}}});
        });
        for (int y = 0; y < none.height(); ++y)
            for (int x = 0; x < none.width(); ++x) QVERIFY(!inked(none, x, y));
    }

    // Many placed texts on a bitmap, set from their characters' glyphs where those agree with
    // Pango, give the pixels of the same texts drawn one by one, bit for bit: numbers, names
    // whose pairs kern, texts that are not plain ASCII, of several runs or of two lines among
    // them, two fonts taking turns, colours, at 1 and 300 dpi and turned; on PDF and SVG, the same
    // file.
    void placedTextsAreTheTextsDrawnOneByOne_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("turn");
        QTest::newRow("numbers at 1x") << "%d" << 1.0 << 0.0;
        QTest::newRow("kerning pairs at 300 dpi") << "AVA Wo.%d To,LT" << 300.0 / 72 << 0.0;
        QTest::newRow("mixed, turned") << "mixed" << 2.0 << 0.4;
    }
    void placedTextsAreTheTextsDrawnOneByOne() {
        QFETCH(QString, pattern);
        QFETCH(double, scale);
        QFETCH(double, turn);
        const Size page{300, 220};
        std::vector<DrawingContext::PlacedText> texts;
        std::mt19937 random(5);
        std::uniform_real_distribution<double> across(0, page.width), down(0, page.height);
        const TextService& service = TextService::shared();
        for (int i = 0; i < 3000; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, pattern == "mixed" ? "Ry%d" : pattern.toUtf8().constData(), i);
            Font font = pattern == "mixed" && i % 2 ? Font::systemFont(8) : liberationSans(9);
            StyledText text = runs({{name, font, i % 3 ? Color::black() : Color{0.8, 0.1, 0.1, 0.7}, std::nullopt}});
            if (pattern == "mixed" && i % 11 == 4) text.runs[0].text = "Größe " + text.runs[0].text;
            if (pattern == "mixed" && i % 13 == 6)
                text.runs.push_back({"2", font, Color::black(), 0.3 * font.size});
            if (pattern == "mixed" && i % 17 == 3) text.runs[0].text += "\nL2";
            const double ax = -0.5 * (i % 3), ay = -0.5 * (i / 3 % 3);
            texts.push_back({text, service.size(text), {across(random), down(random)}, {ax, ay}});
        }
        auto draw = [&](bool together) {
            return renderCairo(page, scale, [&](DrawingContext& c) {
                c.translateBy(page.width / 2, page.height / 2);
                c.rotate(turn);
                c.translateBy(-page.width / 2, -page.height / 2);
                if (together)
                    c.drawPlacedTexts(texts);
                else
                    c.DrawingContext::drawPlacedTexts(texts);
            });
        };
        const QImage together = draw(true), oneByOne = draw(false);
        QCOMPARE(together.size(), oneByOne.size());
        int differ = 0;
        for (int y = 0; y < together.height(); ++y)
            for (int x = 0; x < together.width(); ++x) differ += together.pixel(x, y) != oneByOne.pixel(x, y);
        QVERIFY2(differ == 0, qPrintable(QString("%1 pixels differ").arg(differ)));
        int inkedPixels = 0;
        for (int y = 0; y < together.height(); ++y)
            for (int x = 0; x < together.width(); ++x) inkedPixels += inked(together, x, y);
        QVERIFY(inkedPixels > together.width() * together.height() / 10);

        // PDF, which takes them in one call per font and colour, and SVG, which writes them into
        // one part of its body: the same page streams and the same document as one by one. The
        // PDF page is wider than the texts reach (cairo leaves out a call whose text lies wholly
        // off the page, and one call of many texts holds some that do).
        auto pdf = [&](bool together) {
            return pdfStreams(pdfPage({3 * page.width, 3 * page.height}, [&](CairoContext& c) {
                c.translateBy(page.width, page.height);
                c.translateBy(page.width / 2, page.height / 2);
                c.rotate(turn);
                c.translateBy(-page.width / 2, -page.height / 2);
                if (together)
                    c.drawPlacedTexts(texts);
                else
                    c.DrawingContext::drawPlacedTexts(texts);
            }));
        };
        const std::vector<PDFStream> pdfTogether = pdf(true), pdfOneByOne = pdf(false);
        QCOMPARE(pdfTogether.size(), pdfOneByOne.size());
        std::size_t stringsShown = 0;
        for (std::size_t k = 0; k < pdfTogether.size(); ++k) {
            QVERIFY2(pdfTogether[k].content == pdfOneByOne[k].content, qPrintable(QString("stream %1 differs").arg(k)));
            stringsShown += static_cast<std::size_t>(std::ranges::count(pdfTogether[k].content, '('));
        }
        QVERIFY(stringsShown >= 3000);
        auto svg = [&](bool together) {
            SVGContext c(page);
            c.translateBy(page.width / 2, page.height / 2);
            c.rotate(turn);
            c.translateBy(-page.width / 2, -page.height / 2);
            c.clip({10, 10, page.width - 20, page.height - 20});
            if (together)
                c.drawPlacedTexts(texts);
            else
                c.DrawingContext::drawPlacedTexts(texts);
            c.setLeastTextSize(8.5);
            if (together)
                c.drawPlacedTexts(texts);
            else
                c.DrawingContext::drawPlacedTexts(texts);
            return c.document();
        };
        QCOMPARE(svg(true), svg(false));
    }

    // A dense path painted in bands of pixel rows on several threads gives the pixels of the same
    // path painted whole, bit for bit, over what is drawn already: a noisy ring of thousands of
    // corners crossing one another filled by either rule and stroked (miter and square caps,
    // round joins, a dash), translucent and opaque, clipped to whole pixels or not, reaching
    // past the surface, turned, at 1 and 300 dpi.
    void densePathsAreTheirPathsDrawnWhole_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("turn");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<int>("clip");  // 0 none, 1 on whole pixels, 2 on fractions of one
        QTest::addColumn<bool>("dashed");
        QTest::addColumn<double>("centreY");
        const int fill = int(PathDrawingMode::fill), eoFill = int(PathDrawingMode::eoFill),
                  stroke = int(PathDrawingMode::stroke), fillStroke = int(PathDrawingMode::fillStroke),
                  eoFillStroke = int(PathDrawingMode::eoFillStroke);
        QTest::newRow("fill, 300 dpi") << fill << 300.0 / 72 << 0.0 << 0.15 << 0 << false << 110.0;
        QTest::newRow("even-odd fill, turned") << eoFill << 2.0 << 0.3 << 0.6 << 0 << false << 110.0;
        QTest::newRow("stroke, 300 dpi") << stroke << 300.0 / 72 << 0.0 << 1.0 << 0 << false << 110.0;
        QTest::newRow("stroke, clipped to pixels") << stroke << 2.0 << 0.0 << 0.5 << 1 << false << 110.0;
        QTest::newRow("fill and stroke, clip of fractions") << fillStroke << 2.0 << 0.2 << 0.8 << 2 << false << 110.0;
        QTest::newRow("dashed stroke, 1x") << stroke << 1.0 << 0.0 << 1.0 << 0 << true << 110.0;
        QTest::newRow("even-odd fill and stroke, past the edge")
            << eoFillStroke << 3.0 << 0.0 << 0.4 << 0 << false << 40.0;
    }
    void densePathsAreTheirPathsDrawnWhole() {
        QFETCH(int, mode);
        QFETCH(double, scale);
        QFETCH(double, turn);
        QFETCH(double, alpha);
        QFETCH(int, clip);
        QFETCH(bool, dashed);
        QFETCH(double, centreY);
        const Size page{300, 220};
        const Point centre{150, centreY};
        std::vector<Point> ring;
        std::mt19937 random(9);
        std::normal_distribution<double> noise(0, 12);
        for (int k = 0; k <= 4000; ++k) {
            const double a = 2 * std::numbers::pi * (k % 4000) / 4000, r = 70 + noise(random);
            ring.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
        }
        auto draw = [&](bool dense) {
            return renderCairo(page, scale, [&](DrawingContext& c) {
                c.setFillColor({0.2, 0.5, 0.9, 1});
                c.fill({40, 30, 120, 90});
                c.translateBy(page.width / 2, page.height / 2);
                c.rotate(turn);
                c.translateBy(-page.width / 2, -page.height / 2);
                if (clip == 1) c.clip({10 / scale, 14 / scale, 400 / scale, 260 / scale});
                if (clip == 2) c.clip({10.3, 14.6, 200.2, 150.5});
                c.setFillColor({0.9, 0.2, 0.1, alpha});
                c.setStrokeColor({0.1, 0.3, 0.1, alpha});
                c.setLineWidth(1.5);
                c.setLineCap(LineCap::square);
                c.setLineJoin(dashed ? LineJoin::round : LineJoin::miter);
                if (dashed) c.setLineDash(1, {4, 2});
                c.addLines(ring);
                if (dense)
                    c.drawDensePath(static_cast<PathDrawingMode>(mode));
                else
                    c.drawPath(static_cast<PathDrawingMode>(mode));
            });
        };
        const QImage banded = draw(true), whole = draw(false);
        keep(banded, QString("dense-path-%1").arg(QTest::currentDataTag()));
        QCOMPARE(banded.size(), whole.size());
        int differ = 0, inkedPixels = 0;
        for (int y = 0; y < banded.height(); ++y)
            for (int x = 0; x < banded.width(); ++x) {
                differ += banded.pixel(x, y) != whole.pixel(x, y);
                inkedPixels += qAlpha(banded.pixel(x, y)) > 0;
            }
        QVERIFY2(differ == 0, qPrintable(QString("%1 pixels differ").arg(differ)));
        QVERIFY(inkedPixels > banded.width() * banded.height() / 8);
    }

    // The same context draws vector pages: a PDF surface takes every scene without an error.
    void drawsPDFPages() {
        QByteArray pdf;
        auto write = [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        };
        DrawingCase scene = scenes().back();
        cairo_surface_t* surface =
            cairo_pdf_surface_create_for_stream(write, &pdf, scene.size.width, scene.size.height);
        cairo_t* cr = cairo_create(surface);
        {
            CairoContext context(cr);
            scene.draw(context);
        }
        QCOMPARE(cairo_status(cr), CAIRO_STATUS_SUCCESS);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        QCOMPARE(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(surface);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.size() > 1000);
    }

    // On a PDF page many equal marks are one form XObject holding the mark, and one placement of
    // it per point, in order, at the point (to a thousandth of a point); the progress counts them.
    // Fewer marks are declined, and drawn as paths by the caller as before. Marks wholly outside
    // the clip are dropped by cairo, as their paths were.
    void marksOnPDFAreOneFormXObject_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("clipped");
        const int least = static_cast<int>(DrawingContext::markDefinitionMinimum);
        QTest::newRow("one short") << least - 1 << false;
        QTest::newRow("the least") << least << false;
        QTest::newRow("clipped, moved") << 3000 << true;
    }
    void marksOnPDFAreOneFormXObject() {
        QFETCH(int, count);
        QFETCH(bool, clipped);
        const Rect clip{20, 10, 300, 200};
        const Point shift{12.5, -3.25};
        std::mt19937 random(9);
        // Inside the clip or across its edges, and ten far outside it.
        std::uniform_real_distribution<double> x(clip.minX() - shift.x - 2, clip.maxX() - shift.x + 2),
            y(clip.minY() - shift.y - 2, clip.maxY() - shift.y + 2);
        std::vector<Point> points(static_cast<std::size_t>(count));
        for (Point& p : points) p = {x(random), y(random)};
        const int outside = clipped ? 10 : 0;
        for (int i = 0; i < outside; ++i) points[static_cast<std::size_t>(i * 97)] = {-200, 40.0 * i};
        TaskControl::State task;
        bool placed = false;
        const std::string pdf = pdfPage({340, 250}, [&](CairoContext& c) {
            c.setFillColor(Color::white());
            c.fill({0, 0, 340, 250});
            c.saveGState();
            if (clipped) c.clip(clip);
            c.translateBy(shift.x, shift.y);
            TaskControl::Scope scope(task);
            placed = c.drawMarks(PlotRenderer::symbolPath(SymbolShape::circle, {0, 0}, 5), points,
                                 PathDrawingMode::fillStroke, {0.1, 0.3, 0.8, 1}, Color::black(), 0.6);
            c.restoreGState();
        });
        const std::vector<PDFStream> streams = pdfStreams(pdf);
        const std::vector<PDFStream> forms = formXObjects(streams);
        if (count < static_cast<int>(DrawingContext::markDefinitionMinimum)) {
            QVERIFY(!placed);
            QVERIFY(forms.empty());
            return;
        }
        QVERIFY(placed);
        QCOMPARE(task.done(), std::int64_t(count));
        QCOMPARE(task.total(), std::int64_t(count));

        // The mark once: filled and stroked in one operation with its colours and width.
        QCOMPARE(forms.size(), std::size_t(1));
        const std::string& mark = forms.front().content;
        QVERIFY2(mark.find("0.1 0.3 0.8 rg") != std::string::npos, mark.c_str());
        QVERIFY2(mark.find("0 0 0 RG") != std::string::npos, mark.c_str());
        QVERIFY2(mark.find("0.6 w") != std::string::npos, mark.c_str());
        QVERIFY2(mark.find(" c") != std::string::npos && mark.find("B") != std::string::npos, mark.c_str());

        // The page: one placement of that object per point left inside the clip, in order.
        std::vector<PDFPlacement> placedMarks;
        for (const PDFStream& s : streams) {
            const std::vector<PDFPlacement> here = placements(s.content);
            if (!here.empty()) placedMarks = here;
        }
        QCOMPARE(placedMarks.size(), std::size_t(count - outside));
        std::size_t k = 0;
        double worst = 0;
        for (int i = 0; i < count; ++i) {
            const Point& p = points[static_cast<std::size_t>(i)];
            if (p.x == -200) continue;
            const PDFPlacement& m = placedMarks[k++];
            QCOMPARE(m.name, placedMarks.front().name);
            QCOMPARE(m.matrix[0], 1.0);
            QCOMPARE(m.matrix[1], 0.0);
            QCOMPARE(m.matrix[2], 0.0);
            QCOMPARE(m.matrix[3], 1.0);
            const double ex = std::round((p.x + shift.x) * 1000) / 1000, ey = std::round((p.y + shift.y) * 1000) / 1000;
            worst = std::max({worst, std::abs(m.matrix[4] - ex), std::abs(m.matrix[5] - ey)});
        }
        QVERIFY2(worst < 1e-9, qPrintable(QString::number(worst)));
        QCOMPARE(xobjectNamed(pdf, placedMarks.front().name), std::optional<int>(forms.front().object));
    }

    // On a PDF page many equal filled marks of one colour (stroked alike, or not stroked) are
    // the one glyph of a Type 3 font of their own, drawn once without colours, and shown once
    // per point, in order, at the point (to a thousandth of a point) in the marks' colour, under
    // the clip and a turned transform, as no text; the progress counts them. Every mark is
    // written, also those outside the clip, and large ones reaching into it from outside.
    void marksOfOneColourOnPDFAreOneGlyph_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("turn");
        QTest::addColumn<QString>("painting");  // the operator the glyph paints with
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("nearClip");  // ten marks just outside the clip but reaching into it
        QTest::newRow("filled and stroked alike")
            << int(PathDrawingMode::fillStroke) << 1.0 << 0.0 << "S" << 6.0 << false;
        QTest::newRow("filled by even-odd, turned")
            << int(PathDrawingMode::eoFill) << 1.0 << 0.5 << "f*" << 6.0 << false;
        QTest::newRow("filled, translucent, turned")
            << int(PathDrawingMode::fill) << 0.4 << -1.2 << "f" << 6.0 << false;
        QTest::newRow("large, reaching in from outside")
            << int(PathDrawingMode::fillStroke) << 1.0 << 0.0 << "S" << 40.0 << true;
    }
    void marksOfOneColourOnPDFAreOneGlyph() {
        QFETCH(int, mode);
        QFETCH(double, alpha);
        QFETCH(double, turn);
        QFETCH(QString, painting);
        QFETCH(double, size);
        QFETCH(bool, nearClip);
        const Size page{340, 250};
        const Rect clip{20, 10, 300, 200};
        const int count = 3000, outside = 10;
        const Color colour{0.1, 0.3, 0.8, alpha};
        // Where the loop would put each mark's origin on the page: about the page's centre,
        // turned by `turn`.
        cairo_matrix_t ctm;
        cairo_matrix_init_translate(&ctm, 170, 125);
        cairo_matrix_rotate(&ctm, turn);
        cairo_matrix_translate(&ctm, -170, -125);
        cairo_matrix_t inverse = ctm;
        cairo_matrix_invert(&inverse);
        // On the page inside the clip or across its edges; ten far out of sight, or 15 points
        // left of the clip, where a mark 40 across still reaches into it.
        std::mt19937 random(11);
        std::uniform_real_distribution<double> x(clip.minX() - 2, clip.maxX() + 2), y(clip.minY() - 2, clip.maxY() + 2);
        std::vector<Point> points(count);
        for (int i = 0; i < count; ++i) {
            double px = x(random), py = y(random);
            if (i % 101 == 0 && i / 101 < outside) {
                px = nearClip ? clip.minX() - 15 : -400;
                py = nearClip ? 20.0 + 15 * (i / 101) : 30.0 * (i / 101);
            }
            cairo_matrix_transform_point(&inverse, &px, &py);
            points[static_cast<std::size_t>(i)] = {px, py};
        }
        TaskControl::State task;
        bool placed = false;
        const std::string pdf = pdfPage(page, [&](CairoContext& c) {
            c.saveGState();
            c.clip(clip);
            c.translateBy(170, 125);
            c.rotate(turn);
            c.translateBy(-170, -125);
            TaskControl::Scope scope(task);
            placed = c.drawMarks(PlotRenderer::symbolPath(SymbolShape::diamond, {0, 0}, size), points,
                                 PathDrawingMode(mode), colour, colour, 0.6);
            c.restoreGState();
        });
        QVERIFY(placed);
        QCOMPARE(task.done(), std::int64_t(count));
        QCOMPARE(task.total(), std::int64_t(count));

        // The mark once, with no colour of its own.
        const std::vector<PDFStream> streams = pdfStreams(pdf);
        const std::vector<PDFStream> glyphs = type3Glyphs(pdf, streams);
        QCOMPARE(glyphs.size(), std::size_t(1));
        QVERIFY(formXObjects(streams).empty());
        const std::string& mark = glyphs.front().content;
        QVERIFY2(mark.find(" d1") != std::string::npos, mark.c_str());
        QVERIFY2(mark.find("rg") == std::string::npos && mark.find("RG") == std::string::npos, mark.c_str());
        const QStringList operators = QString::fromStdString(mark).split(QRegularExpression("\\s+"));
        QVERIFY2(operators.contains(painting), mark.c_str());
        QCOMPARE(operators.contains("w"), PathDrawingMode(mode) == PathDrawingMode::fillStroke);

        // Shown once per point left in sight, in order, in the marks' colour.
        std::vector<PDFGlyph> shown;
        for (const PDFStream& s : streams) {
            std::vector<PDFGlyph> here = glyphPlacements(s.content);
            if (!here.empty()) shown = std::move(here);
        }
        QCOMPARE(shown.size(), std::size_t(count));
        std::size_t k = 0;
        double worst = 0;
        for (int i = 0; i < count; ++i) {
            double ex = points[static_cast<std::size_t>(i)].x, ey = points[static_cast<std::size_t>(i)].y;
            cairo_matrix_transform_point(&ctm, &ex, &ey);
            const PDFGlyph& g = shown[k++];
            QCOMPARE(g.font, shown.front().font);
            QCOMPARE(g.code, shown.front().code);
            for (int c = 0; c < 3; ++c) QVERIFY(std::abs(g.fill[c] - (c == 0 ? 0.1 : c == 1 ? 0.3 : 0.8)) < 1e-9);
            // The page's default space has y up.
            worst = std::max({worst, std::abs(g.x - ex), std::abs(page.height - g.y - ey)});
        }
        QVERIFY2(worst <= 0.0015, qPrintable(QString::number(worst)));
        if (alpha < 1) QVERIFY(pdf.find("/ca 0.4") != std::string::npos);
        // The marks are no text: their run (of up to 4096) stands for an empty string.
        std::string content;
        for (const PDFStream& s : streams)
            if (!glyphPlacements(s.content).empty()) content = s.content;
        const std::size_t span = content.find("/ActualText <feff> >> BDC");
        QVERIFY(span != std::string::npos);
        QVERIFY(content.find("/ActualText", span + 1) == std::string::npos);
    }

    // A mark drawn again on one page (another set of it, another alpha) is more glyphs of the font
    // it has; circles filled and outlined in one colour of two alphas are a glyph of the disc and
    // one of the ring (even-odd), each shown at every point, and no form. The pictures are
    // pdfMatchesBitmap's.
    void markFontsMadeOncePerPage() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(20, 320), y(10, 240);
        std::vector<Point> points(1500);
        for (Point& p : points) p = {x(random), y(random)};
        const Color colour{0.1, 0.3, 0.8, 1};
        const Path diamond = PlotRenderer::symbolPath(SymbolShape::diamond, {0, 0}, 6);
        const std::string pdf = pdfPage({340, 250}, [&](CairoContext& c) {
            for (double alpha : {0.3, 0.6, 1.0})
                QVERIFY(c.drawMarks(diamond, points, PathDrawingMode::fill, colour.withAlpha(alpha),
                                    colour.withAlpha(alpha), 0.6));
            QVERIFY(c.drawMarks(Path::circle({0, 0}, 5), points, PathDrawingMode::fillStroke, colour.withAlpha(0.45),
                                colour, 0.6));
        });
        const std::vector<PDFStream> streams = pdfStreams(pdf);
        QVERIFY(formXObjects(streams).empty());
        const std::vector<PDFStream> glyphs = type3Glyphs(pdf, streams);
        QCOMPARE(glyphs.size(), std::size_t(3));
        std::size_t evenOdd = 0;
        for (const PDFStream& glyph : glyphs) {
            const QStringList operators = QString::fromStdString(glyph.content).split(QRegularExpression("\\s+"));
            if (operators.contains("f*")) ++evenOdd;
            QVERIFY2(!operators.contains("S") && !operators.contains("B"), glyph.content.c_str());
        }
        QCOMPARE(evenOdd, std::size_t(1));
        std::vector<PDFGlyph> shown;
        for (const PDFStream& s : streams) {
            const std::vector<PDFGlyph> here = glyphPlacements(s.content);
            shown.insert(shown.end(), here.begin(), here.end());
        }
        QCOMPARE(shown.size(), 5 * points.size());
        std::set<std::string> fonts;
        for (const PDFGlyph& g : shown) fonts.insert(g.font);
        QCOMPARE(fonts.size(), std::size_t(3));
    }

    // The same drawing calls into a PDF page, rendered by poppler, and onto a bitmap agree but
    // for edge pixels: marks defined once, as glyphs or forms, are where and as their paths were.
    // A bitmap export (which thins dense data) stamps the marks of very many points once per
    // device pixel, as the screen does, within anti-aliasing of stamping each; fewer marks are
    // each stamped, pixel for pixel as exact output does.
    void bitmapExportThinsOnlyManyMarks_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("side");  // of the square the points lie in, some 3 to a pixel
        QTest::addColumn<bool>("thinned");
        QTest::newRow("5000 marks") << 5000 << 27.0 << false;
        QTest::newRow("10^5 marks") << 100000 << 110.0 << true;
    }
    void bitmapExportThinsOnlyManyMarks() {
        QFETCH(int, count);
        QFETCH(double, side);
        QFETCH(bool, thinned);
        std::mt19937 random(3);
        std::uniform_real_distribution<double> x(20, 20 + side), y(20, 20 + side);
        std::vector<Point> points(static_cast<std::size_t>(count));
        for (Point& p : points) p = {x(random), y(random)};
        bool drawn = true;
        auto picture = [&](bool exporting) {
            return renderCairo({200, 150}, 1.5, [&](DrawingContext& ctx) {
                dynamic_cast<CairoContext&>(ctx).setThinsDenseData(exporting);
                ctx.setFillColor(Color::white());
                ctx.fill({0, 0, 200, 150});
                drawn = drawn && ctx.drawMarks(PlotRenderer::symbolPath(SymbolShape::circle, {0, 0}, 5), points,
                                               PathDrawingMode::fillStroke, {0.1, 0.3, 0.8, 1}, Color::black(), 0.6);
            });
        };
        const QImage exact = picture(false), exported = picture(true);
        QVERIFY(drawn);
        if (!thinned) {
            QVERIFY(exported == exact);
            return;
        }
        QVERIFY2(exported != exact, "nothing was left out");
        const Stray s = stray(exact, exported);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
    }

    void pdfMatchesBitmap_data() { matchesLibrsvg_data(); }
    void pdfMatchesBitmap() {
        QFETCH(int, index);
        DrawingCase scene = scenes()[index];
        const double scale = 4;
        QImage ours(renderCairo(scene.size, scale, scene.draw).size(), QImage::Format_ARGB32_Premultiplied);
        ours.fill(Qt::white);
        {
            QPainter painter(&ours);
            painter.drawImage(0, 0, renderCairo(scene.size, scale, scene.draw));
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("page.pdf"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(pdfPage(scene.size, [&](CairoContext& c) { scene.draw(c); })));
        file.close();
        const ToolRun poppler = runOutsideTool(
            "pdftoppm", {"-r", "288", "-png", "-singlefile", dir.filePath("page.pdf"), dir.filePath("page")});
        if (poppler.absent) QSKIP("pdftoppm (poppler-utils, in scripts/deps) is needed for this comparison");
        QVERIFY2(poppler.succeeded(), qPrintable(poppler.failure));
        QImage theirs(dir.filePath("page.png"));
        QVERIFY(!theirs.isNull());
        // poppler rounds the page's size in pixels its own way.
        QVERIFY(std::abs(theirs.width() - ours.width()) <= 1 && std::abs(theirs.height() - ours.height()) <= 1);
        const QRect common(0, 0, std::min(theirs.width(), ours.width()), std::min(theirs.height(), ours.height()));
        ours = ours.copy(common);
        theirs = theirs.copy(common);
        keep(ours, QString("bitmap-%1").arg(index));
        keep(theirs, QString("poppler-%1").arg(index));
        double share = std::max(unmatchedShare(ours, theirs, 48), unmatchedShare(theirs, ours, 48));
        QVERIFY2(share <= 0.005, qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
    }

    // The same drawing calls rendered by cairo and, as SVG, by librsvg agree but for edge pixels.
    void matchesLibrsvg_data() {
        QTest::addColumn<int>("index");
        std::vector<DrawingCase> all = scenes();
        for (std::size_t i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << static_cast<int>(i);
    }
    void matchesLibrsvg() {
        QFETCH(int, index);
        DrawingCase scene = scenes()[index];
        const double scale = 4;
        QImage ours = renderCairo(scene.size, scale, scene.draw);

        SVGContext svg(scene.size);
        scene.draw(svg);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile file(dir.filePath("page.svg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(svg.document(scene.metadata)));
        file.close();
        const ToolRun rsvg = runOutsideTool("rsvg-convert", {"--dpi-x", "288", "--dpi-y", "288", "-f", "png", "-o",
                                                             dir.filePath("page.png"), dir.filePath("page.svg")});
        QVERIFY2(!rsvg.absent, "rsvg-convert (librsvg2-bin, in scripts/deps) is needed for this comparison");
        QVERIFY2(rsvg.succeeded(), qPrintable(rsvg.failure));
        QImage theirs(dir.filePath("page.png"));
        QCOMPARE(theirs.size(), ours.size());

        QString name = QString("cairo-%1").arg(index);
        keep(ours, name);
        keep(theirs, QString("rsvg-%1").arg(index));
        double share = std::max(unmatchedShare(ours, theirs, 48), unmatchedShare(theirs, ours, 48));
        // At 4 pixels a point, text shifted by one point leaves 1.4 to 3.7% of these pages unmatched.
        QVERIFY2(share <= 0.005, qPrintable(QString("%1% of the pixels differ").arg(share * 100)));
    }
};

LUMETRAX_TEST_MAIN(CairoContextTest)

}  // namespace cairo_context_test

#include "CairoContextTest.moc"

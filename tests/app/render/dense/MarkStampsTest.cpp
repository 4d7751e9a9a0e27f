// Stamped markers against markers drawn one path at a time: pages of many overlapping markers of
// every shape (filled, hollow, translucent, several sizes, fractional positions, under a clip that
// cuts pixels, under clips that change between batches, several sizes stamped in one call) at 1×,
// 2× by transform, 2× by device scale and turned must give the same pixels within antialiasing,
// and so must a whole ternary page; vector outputs keep one path per marker.
#include <QDir>
#include <QtTest>

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "app/render/dense/mark/MarkStamps.hpp"
#include "app/render/graph/renderer/HitMap.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "app/render/output/CairoContext.hpp"
#include "app/render/output/RecordingContext.hpp"
#include "support/QtTestMain.hpp"
#include "support/ReviewFolder.hpp"
#include "support/SharedMetaTypes.hpp"

namespace mark_stamps_test {

using namespace lumetrax;


namespace {

constexpr double pageWidth = 160, pageHeight = 120;

// Pixel scale by the transform, or by the surface's device scale (a high-density screen); a page
// turned about its centre by `turn` radians.
struct Scale {
    double factor = 1;
    bool device = false;
    double turn = 0;
};

// A white page at the scale, clipped as a plot area is (not on pixel boundaries), with `draw`'s
// marks, drawn as a screen draws them where `screen` is set; the pixels as premultiplied ARGB
// words.
std::vector<std::uint32_t> renderPage(Scale scale, const std::function<void(DrawingContext&)>& draw,
                                      bool screen = false) {
    const int w = static_cast<int>(pageWidth * scale.factor), h = static_cast<int>(pageHeight * scale.factor);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (scale.device) cairo_surface_set_device_scale(surface, scale.factor, scale.factor);
    cairo_t* cr = cairo_create(surface);
    if (!scale.device) cairo_scale(cr, scale.factor, scale.factor);
    {
        CairoContext ctx(cr);
        ctx.setDrawsForScreen(screen);
        ctx.setFillColor(Color::white());
        ctx.fill({0, 0, pageWidth, pageHeight});
        ctx.saveGState();
        ctx.clip({10.3, 8.6, 139.45, 101.7});
        if (scale.turn != 0) {
            ctx.translateBy(pageWidth / 2, pageHeight / 2);
            ctx.rotate(scale.turn);
            ctx.translateBy(-pageWidth / 2, -pageHeight / 2);
        }
        draw(ctx);
        ctx.restoreGState();
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(&pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)], data + y * stride,
                    static_cast<std::size_t>(w) * 4);
    cairo_surface_destroy(surface);
    return pixels;
}

// Points spread over the page and a little beyond it, at fractional positions, from a fixed
// sequence.
std::vector<Point> scatteredPoints(std::size_t n, std::uint32_t seed) {
    std::vector<Point> out;
    std::uint32_t s = seed;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<double>(s >> 8) / static_cast<double>(1u << 24);
    };
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({-6 + (pageWidth + 12) * next(), -6 + (pageHeight + 12) * next()});
    return out;
}

}  // namespace

// Every style a shape comes in: filled and hollow, opaque and translucent, three sizes; each a
// batch of markers over the same page, so that they overlap each other and the earlier batches.
// (In the file's namespace: lambdas of the test class hold batches, and GCC warns of a member
// whose type lies in an anonymous namespace.)
struct Batch {
    PlotSpec spec;
    Color color;
    std::vector<Point> points;
};

namespace {

std::vector<Batch> batchesOf(SymbolShape shape) {
    std::vector<Batch> out;
    std::uint32_t seed = 7;
    for (double size : {2.5, 5.0, 9.5})
        for (bool filled : {true, false})
            for (double alpha : {1.0, 0.45}) {
                Batch b;
                b.spec.symbol = shape;
                b.spec.symbolSize = size;
                b.spec.symbolFilled = filled;
                b.color = {0.15 + 0.05 * size, 0.6 * alpha, filled ? 0.8 : 0.2, alpha};
                b.points = scatteredPoints(120, seed++);
                out.push_back(std::move(b));
            }
    return out;
}

// How far two pictures differ. On these pages nearly every pixel lies on some marker's edge,
// where a stamp's placement (to 1/64 pixel across, cairo's 1/15 row grid down) and the rounding
// of compositing a fill-and-stroke stamp instead of fill and stroke each show a few levels.
struct Difference {
    double closeShare = 1;  // pixels within 2 levels on every channel
    double nearShare = 1;   // pixels within 8 levels on every channel
    int largest = 0;        // the largest difference of any channel
};

Difference compare(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    std::size_t close = 0, near = 0;
    int largest = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int d = 0;
        for (int shift = 0; shift < 32; shift += 8)
            d = std::max(d,
                         std::abs(static_cast<int>((a[i] >> shift) & 0xff) - static_cast<int>((b[i] >> shift) & 0xff)));
        if (d <= 2) ++close;
        if (d <= 8) ++near;
        largest = std::max(largest, d);
    }
    return {static_cast<double>(close) / static_cast<double>(a.size()),
            static_cast<double>(near) / static_cast<double>(a.size()), largest};
}

// What is wrong with a page of stamped marks against the same marks drawn one path each, or
// nothing: the differences within the bounds above, and a page that is not blank, so that the
// comparison saw the markers.
QString stampedTooFar(const std::vector<std::uint32_t>& onePathEach, const std::vector<std::uint32_t>& stamped) {
    const Difference d = compare(onePathEach, stamped);
    if (d.closeShare < 0.9) return QString("only %1 % of pixels within 2 levels").arg(100 * d.closeShare);
    if (d.nearShare < 0.99) return QString("only %1 % of pixels within 8 levels").arg(100 * d.nearShare);
    if (d.largest > 24) return QString("a pixel differs by %1 levels").arg(d.largest);
    if (std::count(onePathEach.begin(), onePathEach.end(), 0xffffffffu) >= std::ssize(onePathEach) * 9 / 10)
        return QStringLiteral("the page is blank");
    return {};
}

// A cairo context that knows no quicker way for marks: every marker one path, as before stamps.
class OnePathPerMark : public CairoContext {
public:
    using CairoContext::CairoContext;
    bool drawMarks(const Path&, std::span<const Point>, PathDrawingMode, const Color&, const Color&, double) override {
        return false;
    }
    bool drawMarkSets(std::span<const MarkSet>, PathDrawingMode, const Color&, const Color&, double) override {
        return false;
    }
};

Column column(std::vector<std::optional<double>> values) {
    Column c;
    c.id = Uuid::random();
    c.shortName = "A";
    c.values = Cells(std::move(values));
    return c;
}

// A ternary cloud of 10^4 rows drifting across the triangle, with hollow markers.
PlotRenderer ternaryPage() {
    constexpr std::size_t rows = 10'000;
    Worksheet sheet;
    sheet.id = Uuid::random();
    std::vector<std::optional<double>> a(rows), b(rows), c(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(rows);
        a[i] = 1 + std::sin(static_cast<double>(i) * 0.37) + t;
        b[i] = 1 + std::cos(static_cast<double>(i) * 0.11);
        c[i] = 0.5 + t * 2;
    }
    sheet.columns = {column(a), column(b), column(c)};
    PlotSpec plot;
    plot.id = Uuid::random();
    plot.worksheetID = sheet.id;
    plot.kind = PlotKind::ternary;
    plot.xColumnID = sheet.columns[0].id;
    plot.yColumnID = sheet.columns[1].id;
    plot.ternaryColumnID = sheet.columns[2].id;
    plot.color = {0.1, 0.3, 0.7, 0.8};
    plot.symbolFilled = false;
    Graph graph;
    graph.id = Uuid::random();
    graph.plots = {plot};
    Project project;
    project.worksheets.push_back(sheet);
    return PlotRenderer(graph, project);
}

cairo_status_t discard(void*, const unsigned char*, unsigned int) {
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

class MarkStampsTest : public QObject {
    Q_OBJECT

private slots:
    void samePixelsAsOnePathPerMarker_data() {
        QTest::addColumn<SymbolShape>("shape");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("device");
        QTest::addColumn<double>("turn");
        QTest::addColumn<bool>("reclipped");
        // Each style's sizes drawn as the sets of one call, below them a mark too large to stamp
        // at 2x (cairo draws it, in its turn).
        QTest::addColumn<bool>("inSets");
        const std::pair<SymbolShape, const char*> shapes[] = {{SymbolShape::circle, "circle"},
                                                              {SymbolShape::square, "square"},
                                                              {SymbolShape::triangleUp, "triangle up"},
                                                              {SymbolShape::triangleDown, "triangle down"},
                                                              {SymbolShape::diamond, "diamond"},
                                                              {SymbolShape::cross, "cross"},
                                                              {SymbolShape::plus, "plus"}};
        for (const auto& [shape, name] : shapes) {
            QTest::addRow("%s at 1x", name) << shape << 1.0 << false << 0.0 << false << false;
            QTest::addRow("%s at 2x by transform", name) << shape << 2.0 << false << 0.0 << false << false;
            QTest::addRow("%s at 2x by device scale", name) << shape << 2.0 << true << 0.0 << false << false;
            QTest::addRow("%s at 1x turned", name) << shape << 1.0 << false << 0.3 << false << false;
        }
        // Every other batch under a clip of its own, then the page's again: the clip read for
        // one batch must not serve a batch under another.
        QTest::addRow("circle, clip changing between batches")
            << SymbolShape::circle << 1.0 << false << 0.0 << true << false;
        QTest::addRow("square at 2x by device scale, clip changing between batches")
            << SymbolShape::square << 2.0 << true << 0.0 << true << false;
        QTest::addRow("circles in sets at 1x") << SymbolShape::circle << 1.0 << false << 0.0 << false << true;
        QTest::addRow("circles in sets at 2x by transform")
            << SymbolShape::circle << 2.0 << false << 0.0 << false << true;
        QTest::addRow("circles in sets at 2x by device scale")
            << SymbolShape::circle << 2.0 << true << 0.0 << false << true;
        QTest::addRow("circles in sets at 1x turned") << SymbolShape::circle << 1.0 << false << 0.3 << false << true;
        QTest::addRow("crosses in sets at 2x by transform")
            << SymbolShape::cross << 2.0 << false << 0.0 << false << true;
    }
    void samePixelsAsOnePathPerMarker() {
        QFETCH(SymbolShape, shape);
        QFETCH(double, factor);
        QFETCH(bool, device);
        QFETCH(double, turn);
        QFETCH(bool, reclipped);
        QFETCH(bool, inSets);
        const std::vector<Batch> batches = batchesOf(shape);
        if (inSets) {
            // Per style (filled or hollow, opaque or translucent) one call: the large mark, then
            // its three sizes, in the first size's colour, with one line width; against the loop
            // drawMarkSets stands for.
            const bool linesOnly = shape == SymbolShape::cross || shape == SymbolShape::plus;
            const PathDrawingMode mode = linesOnly ? PathDrawingMode::stroke : PathDrawingMode::fillStroke;
            const std::vector<Point> few = scatteredPoints(3, 99);
            // The sets' sizes and points.
            auto sizesOf = [&](std::size_t style) {
                std::vector<std::pair<double, std::span<const Point>>> out{{135, few}};
                for (std::size_t k = style; k < batches.size(); k += 4)
                    out.push_back({batches[k].spec.symbolSize, batches[k].points});
                return out;
            };
            auto setsOf = [&](std::size_t style) {
                std::vector<DrawingContext::MarkSet> sets;
                for (const auto& [size, at] : sizesOf(style))
                    sets.push_back({PlotRenderer::symbolPath(shape, {0, 0}, size), at});
                return sets;
            };
            auto fillOf = [&](std::size_t style) {
                return batches[style].spec.symbolFilled ? batches[style].color : Color::white();
            };
            const double lineWidth = 0.9;
            const auto onePathEach = renderPage({factor, device, turn}, [&](DrawingContext& ctx) {
                for (std::size_t style = 0; style < 4; ++style)
                    for (const auto& [size, at] : sizesOf(style))
                        for (const Point& p : at) {
                            ctx.saveGState();
                            ctx.setFillColor(fillOf(style));
                            ctx.setStrokeColor(batches[style].color);
                            ctx.setLineWidth(lineWidth);
                            ctx.setLineDash(0, {});
                            ctx.addPath(PlotRenderer::symbolPath(shape, p, size));
                            ctx.drawPath(mode);
                            ctx.restoreGState();
                        }
            });
            bool allStamped = true;
            const auto stamped = renderPage({factor, device, turn}, [&](DrawingContext& ctx) {
                for (std::size_t style = 0; style < 4; ++style)
                    allStamped =
                        ctx.drawMarkSets(setsOf(style), mode, fillOf(style), batches[style].color, lineWidth) &&
                        allStamped;
            });
            QVERIFY(allStamped);
            const QString far = stampedTooFar(onePathEach, stamped);
            QVERIFY2(far.isEmpty(), qPrintable(far));
            return;
        }
        // Batch k, under a band of the page of its own where reclipped and k is odd.
        auto inTurn = [&](DrawingContext& ctx, std::size_t k, const std::function<void()>& draw) {
            if (!reclipped || k % 2 == 0) return draw();
            ctx.saveGState();
            const double left = 12.7 + 9.1 * static_cast<double>(k);
            ctx.clip({left, 20.4 + 3.3 * static_cast<double>(k), 31.6, 60.2});
            draw();
            ctx.restoreGState();
        };
        const auto onePathEach = renderPage({factor, device, turn}, [&](DrawingContext& ctx) {
            for (std::size_t k = 0; k < batches.size(); ++k)
                inTurn(ctx, k, [&] {
                    for (const Point& p : batches[k].points)
                        PlotRenderer::drawSymbol(batches[k].spec, p, batches[k].color, ctx);
                });
        });
        const auto stamped = renderPage({factor, device, turn}, [&](DrawingContext& ctx) {
            for (std::size_t k = 0; k < batches.size(); ++k)
                inTurn(ctx, k,
                       [&] { PlotRenderer::drawSymbols(batches[k].spec, batches[k].points, batches[k].color, ctx); });
        });
        const QString far = stampedTooFar(onePathEach, stamped);
        QVERIFY2(far.isEmpty(), qPrintable(far));
    }

    // Marks whose outline shows apart from their inside, 20,000 in a band a few marks high with
    // X rising, each under hundreds of later ones: hollow circles (opaque and translucent rings
    // round white) and crosses, at 1× (outlines 0.6 pixels wide) and 2×. Thinned as a screen thins
    // them, their pixels are those of every mark stamped, within anti-aliasing, and as dark within
    // 1 %. (Taken as hidden under the last marks on each pixel, rings beside them were left out.)
    void thinnedOutlinesAsEveryMark_data() {
        QTest::addColumn<SymbolShape>("shape");
        QTest::addColumn<double>("alpha");
        QTest::addColumn<double>("factor");
        for (double factor : {1.0, 2.0}) {
            const QByteArray at = factor == 1 ? ", 1x" : ", 2x";
            QTest::newRow("hollow circles" + at) << SymbolShape::circle << 1.0 << factor;
            QTest::newRow("translucent hollow circles" + at) << SymbolShape::circle << 0.35 << factor;
            QTest::newRow("translucent crosses" + at) << SymbolShape::cross << 0.35 << factor;
        }
    }
    void thinnedOutlinesAsEveryMark() {
        QFETCH(SymbolShape, shape);
        QFETCH(double, alpha);
        QFETCH(double, factor);
        PlotSpec spec;
        spec.symbol = shape;
        spec.symbolSize = 5;
        spec.symbolFilled = false;
        const Color color{0.8, 0.2, 0.1, alpha};
        std::vector<Point> band;
        std::uint32_t s = 3;
        for (int i = 0; i < 20000; ++i) {
            s = s * 1664525u + 1013904223u;
            const double x = 5 + 150.0 * i / 20000;
            band.push_back({x, 60 + 20 * std::sin(x / 20) + 12 * (static_cast<double>(s >> 8) / (1u << 24) - 0.5)});
        }
        auto draw = [&](DrawingContext& ctx) { PlotRenderer::drawSymbols(spec, band, color, ctx); };
        const auto every = renderPage({factor}, draw), thinned = renderPage({factor}, draw, true);
        const QString far = stampedTooFar(every, thinned);
        QVERIFY2(far.isEmpty(), qPrintable(far));
        auto darkness = [](const std::vector<std::uint32_t>& pixels) {
            double sum = 0;
            for (std::uint32_t p : pixels)
                for (int shift : {0, 8, 16}) sum += 255 - ((p >> shift) & 0xff);
            return sum;
        };
        QVERIFY2(std::abs(darkness(thinned) / darkness(every) - 1) <= 0.01,
                 qPrintable(QString("%1 as dark").arg(darkness(thinned) / darkness(every))));
    }

    // Many marks have their stamps rendered ahead, on several threads: the pixels are those of
    // the same marks stamped in calls too small for that, each stamp rendered as it is first
    // needed, bit for bit (a stamp rendered for the wrong offset, or on a scratch left unclear,
    // would show), on a page whose clip cuts marks and with marks beyond the page.
    void stampsRenderedAheadAreThoseRenderedWhenNeeded_data() {
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("device");
        QTest::addColumn<double>("turn");
        QTest::addRow("1x") << 1.0 << false << 0.0;
        QTest::addRow("2x by device scale") << 2.0 << true << 0.0;
        QTest::addRow("3x by transform, turned") << 3.0 << false << 0.3;
    }
    void stampsRenderedAheadAreThoseRenderedWhenNeeded() {
        QFETCH(double, factor);
        QFETCH(bool, device);
        QFETCH(double, turn);
        // 63 marks per call are stamped, but too few to render their stamps ahead.
        constexpr std::size_t few = 63;
        const std::vector<Point> points = scatteredPoints(few * 320, 17);
        const Path mark = PlotRenderer::symbolPath(SymbolShape::circle, {0, 0}, 4);
        const Color fill{0.2, 0.5, 0.8, 0.6}, stroke{0.1, 0.1, 0.4, 1};
        auto draw = [&](std::size_t perCall) {
            bool stamped = true;
            const auto pixels = renderPage({factor, device, turn}, [&](DrawingContext& ctx) {
                for (std::size_t k = 0; k < points.size(); k += perCall)
                    stamped = ctx.drawMarks(mark, std::span(points).subspan(k, std::min(perCall, points.size() - k)),
                                            PathDrawingMode::fillStroke, fill, stroke, 0.6) &&
                              stamped;
            });
            return std::pair(pixels, stamped);
        };
        const auto [ahead, aheadStamped] = draw(points.size());
        const auto [asNeeded, asNeededStamped] = draw(few);
        QVERIFY(aheadStamped && asNeededStamped);
        QCOMPARE(ahead.size(), asNeeded.size());
        std::size_t differ = 0;
        for (std::size_t i = 0; i < ahead.size(); ++i) differ += ahead[i] != asNeeded[i];
        QVERIFY2(differ == 0, qPrintable(QString("%1 pixels differ").arg(differ)));
        QVERIFY(std::count(ahead.begin(), ahead.end(), 0xffffffffu) < std::ssize(ahead) / 2);
    }

    // A whole ternary page as the screen shows it at 2x: the same pixels either way. Both pictures
    // are kept in the test's review folder.
    void ternaryPageSamePixels() {
        const PlotRenderer renderer = ternaryPage();
        std::vector<std::uint32_t> pictures[2];
        for (int stamped = 0; stamped < 2; ++stamped) {
            const int w = 1000, h = 750;
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_scale(cr, 2, 2);
            {
                std::unique_ptr<CairoContext> ctx =
                    stamped ? std::make_unique<CairoContext>(cr) : std::make_unique<OnePathPerMark>(cr);
                const HitMap hit = renderer.render(*ctx, {w / 2.0, h / 2.0});
                QCOMPARE(hit.curves.size(), std::size_t(1));
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            cairo_surface_write_to_png(
                surface, lumetrax::testing::reviewPath(stamped ? "ternary-stamped.png" : "ternary-one-path-each.png").toUtf8());
            const unsigned char* data = cairo_image_surface_get_data(surface);
            for (int y = 0; y < h; ++y) {
                const auto* row =
                    reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
                pictures[stamped].insert(pictures[stamped].end(), row, row + w);
            }
            cairo_surface_destroy(surface);
        }
        const Difference d = compare(pictures[0], pictures[1]);
        QVERIFY2(d.closeShare >= 0.96,
                 qPrintable(QString("only %1 % of pixels within 2 levels").arg(100 * d.closeShare)));
        QVERIFY2(d.nearShare >= 0.99,
                 qPrintable(QString("only %1 % of pixels within 8 levels").arg(100 * d.nearShare)));
        QVERIFY2(d.largest <= 24, qPrintable(QString("a pixel differs by %1 levels").arg(d.largest)));
    }

    // The stamps are what draws on a bitmap; a PDF page keeps real paths.
    void stampsOnlyOnBitmaps() {
        const std::vector<Point> points = scatteredPoints(100, 3);
        const Path mark = PlotRenderer::symbolPath(SymbolShape::circle, {0, 0}, 5);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
        cairo_t* cr = cairo_create(image);
        QVERIFY(
            CairoContext(cr).drawMarks(mark, points, PathDrawingMode::fillStroke, Color::white(), Color::black(), 0.6));
        cairo_destroy(cr);
        cairo_surface_destroy(image);

        cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(discard, nullptr, 100, 100);
        cr = cairo_create(pdf);
        QVERIFY(!CairoContext(cr).drawMarks(mark, points, PathDrawingMode::fillStroke, Color::white(), Color::black(),
                                            0.6));
        cairo_destroy(cr);
        cairo_surface_destroy(pdf);

        // Too few marks to repay the stamps: drawn one by one.
        image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 50, 50);
        cr = cairo_create(image);
        QVERIFY(!CairoContext(cr).drawMarks(mark, std::span(points).first(3), PathDrawingMode::fillStroke,
                                            Color::white(), Color::black(), 0.6));
        cairo_destroy(cr);
        cairo_surface_destroy(image);
    }

    // Through a vector context the markers are the same calls as drawn one at a time.
    void vectorOutputKeepsOnePathPerMarker() {
        for (SymbolShape shape : {SymbolShape::circle, SymbolShape::plus}) {
            PlotSpec spec;
            spec.symbol = shape;
            spec.symbolSize = 6;
            const std::vector<Point> points = scatteredPoints(80, 11);
            const Color c{0.2, 0.4, 0.6, 0.7};
            RecordingContext one, batched;
            for (const Point& p : points) PlotRenderer::drawSymbol(spec, p, c, one);
            PlotRenderer::drawSymbols(spec, points, c, batched);
            QCOMPARE(batched.calls().size(), one.calls().size());
            QVERIFY(batched.calls() == one.calls());
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(MarkStampsTest)

}  // namespace mark_stamps_test

#include "MarkStampsTest.moc"

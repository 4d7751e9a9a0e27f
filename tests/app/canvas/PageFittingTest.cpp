// Page fitting: page size with the 2 cm minimum, the scale into the view less 24 points a side
// with its 5 % floor, and the centred origin; the screen image of the page's visible part only.
#include <QtTest>

#include <limits>

#include "app/canvas/PageFitting.hpp"
#include "app/render/base/Color.hpp"
#include "app/render/base/DrawingContext.hpp"
#include "support/QtTestMain.hpp"

namespace page_fitting_test {

using namespace lumetrax;

class PageFittingTest : public QObject {
    Q_OBJECT
private slots:
    void fit_data() {
        QTest::addColumn<double>("viewW");
        QTest::addColumn<double>("viewH");
        QTest::addColumn<double>("cmW");
        QTest::addColumn<double>("cmH");
        QTest::addColumn<double>("pageW");
        QTest::addColumn<double>("pageH");
        QTest::addColumn<double>("scale");
        const double pt = 72 / 2.54;
        // 100 × 100 view, 12 × 9 cm: 52 / 340.157 = 0.152870.
        QTest::newRow("small view") << 100.0 << 100.0 << 12.0 << 9.0 << 12 * pt << 9 * pt << 52 / (12 * pt);
        QTest::newRow("height bound") << 1000.0 << 400.0 << 12.0 << 9.0 << 12 * pt << 9 * pt << 352 / (9 * pt);
        QTest::newRow("floor") << 60.0 << 60.0 << 12.0 << 9.0 << 12 * pt << 9 * pt << 0.05;
        QTest::newRow("tiny page drawn as 2 cm") << 500.0 << 500.0 << 1.0 << 1.0 << 2 * pt << 2 * pt << 452 / (2 * pt);
        QTest::newRow("one side tiny") << 500.0 << 500.0 << 10.0 << 0.5 << 10 * pt << 2 * pt << 452 / (10 * pt);
        QTest::newRow("not a number") << 500.0 << 500.0 << std::nan("") << 5.0 << 2 * pt << 5 * pt << 452 / (5 * pt);
    }
    void fit() {
        QFETCH(double, viewW);
        QFETCH(double, viewH);
        QFETCH(double, cmW);
        QFETCH(double, cmH);
        QFETCH(double, pageW);
        QFETCH(double, pageH);
        QFETCH(double, scale);
        const PageFit f = PageFitting::fit({viewW, viewH}, cmW, cmH);
        QVERIFY(std::abs(f.page.width - pageW) < 1e-9);
        QVERIFY(std::abs(f.page.height - pageH) < 1e-9);
        QVERIFY(std::abs(f.scale - scale) < 1e-12);
        QVERIFY(std::abs(f.origin.x - (viewW - pageW * scale) / 2) < 1e-9);
        QVERIFY(std::abs(f.origin.y - (viewH - pageH * scale) / 2) < 1e-9);
        const Point v{37, 81};
        const Point back = f.toView(f.toPage(v));
        QVERIFY(std::abs(back.x - v.x) < 1e-9 && std::abs(back.y - v.y) < 1e-9);
    }
    void knownValues() {
        const PageFit f = PageFitting::fit({100, 100}, 12, 9);
        QVERIFY(std::abs(f.page.width - 340.157) < 1e-3);
        QVERIFY(std::abs(f.page.height - 255.118) < 1e-3);
        QVERIFY(std::abs(f.scale - 0.1529) < 1e-4);
        QVERIFY(std::abs(f.page.width * f.scale - 52) < 1e-9);
        QVERIFY(std::abs(f.page.height * f.scale - 39) < 1e-9);
        // The floor lets the page overflow the view symmetrically.
        const PageFit small = PageFitting::fit({10, 10}, 12, 9);
        QVERIFY(small.origin.x < 0 && small.origin.y < 0);
        QVERIFY(std::abs(2 * small.origin.x + small.page.width * 0.05 - 10) < 1e-9);
    }

    // A page kept larger than the view by the scale floor is drawn only where the view shows it:
    // the image is the view's size at the pixel ratio, and each page point lands on the pixel
    // under its view point, as the whole page drawn at that scale would put it.
    void imageOfTheVisiblePartOnly() {
        const Size view{400, 300};
        const PageFit f = PageFitting::fit(view, 500, 400);  // 14173 × 11339 points at the 5 % floor
        QCOMPARE(f.scale, 0.05);
        QVERIFY(f.origin.x < 0 && f.origin.y < 0);
        QCOMPARE(PageFitting::visiblePart(f, view), QRectF(0, 0, 400, 300));
        // A 2 × 2 view-point square (40 page points) whose corner is the page point under view
        // point (200, 150), and one at the page's own corner, which is out of view.
        const Point under = f.toPage({200, 150});
        int draws = 0;
        const PageFitting::PageImage made = PageFitting::pageImage(f, view, 2, [&](DrawingContext& ctx) {
            ++draws;
            ctx.setFillColor({1, 0, 0, 1});
            ctx.fill({under.x, under.y, 40, 40});
            ctx.fill({0, 0, 40, 40});
        });
        QCOMPARE(draws, 1);
        QCOMPARE(made.image.size(), QSize(800, 600));
        QCOMPARE(made.image.devicePixelRatio(), 2.0);
        QCOMPARE(made.viewRect, QRectF(0, 0, 400, 300));
        // View (200, 150) to (202, 152) is pixels 400 … 403 and 300 … 303.
        const QImage img = made.image.convertToFormat(QImage::Format_RGB32);
        QCOMPARE(img.pixel(400, 300), qRgb(255, 0, 0));
        QCOMPARE(img.pixel(403, 303), qRgb(255, 0, 0));
        QCOMPARE(img.pixel(399, 300), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(404, 303), qRgb(255, 255, 255));
        QCOMPARE(img.pixel(0, 0), qRgb(255, 255, 255));
    }

    // A page inside the view is drawn whole, at its place, as before.
    void imageOfAPageInsideTheView() {
        const Size view{500, 400};
        const PageFit f = PageFitting::fit(view, 12, 9);
        const PageFitting::PageImage made = PageFitting::pageImage(f, view, 1.5, [](DrawingContext&) {});
        QCOMPARE(made.viewRect.topLeft(), QPointF(f.origin.x, f.origin.y));
        QCOMPARE(made.image.width(), static_cast<int>(std::ceil(f.page.width * f.scale * 1.5)));
        QCOMPARE(made.image.height(), static_cast<int>(std::ceil(f.page.height * f.scale * 1.5)));
    }

    // Pages of 1e9 cm and of DBL_MAX cm (infinite in points) cost a view-sized image; the drawing
    // still runs, so that its hit map is made; a view of nothing still gets one pixel.
    void imageOfHugePagesIsBoundedByTheView_data() {
        QTest::addColumn<double>("cm");
        QTest::addColumn<double>("viewW");
        QTest::newRow("1e9 cm") << 1e9 << 640.0;
        QTest::newRow("1e308 cm") << 1e308 << 640.0;
        QTest::newRow("DBL_MAX cm") << std::numeric_limits<double>::max() << 640.0;
        QTest::newRow("empty view") << 1e308 << 0.0;
    }
    void imageOfHugePagesIsBoundedByTheView() {
        QFETCH(double, cm);
        QFETCH(double, viewW);
        const Size view{viewW, 480};
        const PageFit f = PageFitting::fit(view, cm, cm);
        const QRectF part = PageFitting::visiblePart(f, view);
        QVERIFY(part.left() >= 0 && part.top() >= 0 && part.right() <= viewW && part.bottom() <= 480);
        int draws = 0;
        const PageFitting::PageImage made = PageFitting::pageImage(f, view, 2, [&](DrawingContext&) { ++draws; });
        QCOMPARE(draws, 1);
        QVERIFY(made.image.width() >= 1 && made.image.width() <= std::max(1.0, 2 * viewW));
        QVERIFY(made.image.height() >= 1 && made.image.height() <= 960);
    }
};

LUMETRAX_TEST_MAIN(PageFittingTest)

}  // namespace page_fitting_test

#include "PageFittingTest.moc"

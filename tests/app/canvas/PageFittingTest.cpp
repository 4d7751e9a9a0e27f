// Page fitting: page size with the 2 cm minimum, the scale into the view less 24 points a side
// with its 5 % floor, and the centred origin.
#include <QtTest>

#include "app/canvas/PageFitting.hpp"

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
};

QTEST_MAIN(PageFittingTest)
#include "PageFittingTest.moc"

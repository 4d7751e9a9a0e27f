// Cutting series to the plot's window: a polyline keeps every segment that comes into the window,
// in order and whole, while each stretch outside becomes a way round that never comes in and a
// stretch before or after is left out; dashed, each kept segment starts as far into the dash
// pattern as it did. Walks that leave and come back, spikes far out, paths round the window's
// corners, a line that starts and ends outside, one wholly inside (left as it is) and one wholly
// outside (nothing left). A polygon cut to the window winds round every point inside it as often
// as before (a curve's area running off the window, a self-crossing star, a loop round the whole
// window), and holds no point outside it.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "app/render/dense/WindowClip.hpp"
#include "support/QtTestMain.hpp"

namespace window_clip_test {

using namespace lumetrax;

namespace {

const Rect area{100, 50, 200, 120};

// The polyline of a shape: "walk" (a random walk over a field five times the area, crossing
// it again and again), "waves" (a sine twice as tall as the area, leaving at top and bottom),
// "spikes" (inside, with three points of every ten far above), "corners" (round and round the area, just
// outside it, cutting across its corners now and then), "outside in" (starting far left, running
// through, ending far right), "inside", "outside".
std::vector<Point> shape(const QString& name) {
    std::vector<Point> points;
    std::mt19937 random(17);
    std::normal_distribution<double> step(0, 12);
    if (name == "walk") {
        Point p{200, 110};
        for (int i = 0; i < 20000; ++i) {
            p.x = std::clamp(p.x + step(random), -300.0, 700.0);
            p.y = std::clamp(p.y + step(random), -250.0, 470.0);
            points.push_back(p);
        }
    } else if (name == "waves") {
        for (int i = 0; i < 4000; ++i) points.push_back({50 + 0.075 * i, 110 + 130 * std::sin(i * 0.01)});
    } else if (name == "spikes") {
        for (int i = 0; i < 3000; ++i)
            points.push_back(i % 10 >= 7 ? Point{110 + 0.06 * i, i % 2 ? -4000.0 : -5000.0}
                                         : Point{110 + 0.06 * i, 60.0 + i % 97});
    } else if (name == "corners") {
        for (int i = 0; i < 6000; ++i) {
            const double t = i * 0.013;
            const double r = 125 + 12 * std::sin(i * 0.37);
            points.push_back({200 + r * std::cos(t), 110 + 0.7 * r * std::sin(t)});
        }
    } else if (name == "outside in") {
        for (int i = 0; i <= 1000; ++i) points.push_back({-500.0 + i, 100 + 30 * std::sin(i * 0.05)});
    } else if (name == "inside") {
        for (int i = 0; i < 500; ++i) points.push_back({110 + 0.3 * i, 60.0 + (i * 37) % 100});
    } else if (name == "outside") {
        for (int i = 0; i < 500; ++i) points.push_back({-200 + 0.3 * i, 200.0 + (i * 37) % 100});
    }
    return points;
}

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Whether any of many points along the segment lies in the closed area: a check of its own of
// what the clip's segment test says.
bool sampledIn(Point a, Point b, const Rect& r) {
    for (int k = 0; k <= 400; ++k) {
        const double t = k / 400.0;
        const Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
        if (p.x >= r.minX() && p.x <= r.maxX() && p.y >= r.minY() && p.y <= r.maxY()) return true;
    }
    return false;
}

// How often the closed polygon winds round p (nonzero rule), counted by the edges crossing the
// ray to the right of it.
int winding(const std::vector<Point>& polygon, Point p) {
    int w = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i], b = polygon[(i + 1) % polygon.size()];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y && b.y > p.y && side > 0) ++w;
        if (a.y > p.y && b.y <= p.y && side < 0) --w;
    }
    return w;
}

}  // namespace

class WindowClipTest : public QObject {
    Q_OBJECT
private slots:
    void polylineKeepsWhatShows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("period");
        for (const char* name : {"walk", "waves", "spikes", "corners", "outside in", "inside", "outside"})
            for (double period : {0.0, 5.0}) {
                const QByteArray row = QByteArray(name) + (period > 0 ? ", dashed" : "");
                QTest::newRow(row.constData()) << QString(name) << period;
            }
        QTest::newRow("walk, dashed 7.3") << "walk" << 7.3;
    }
    void polylineKeepsWhatShows() {
        QFETCH(QString, name);
        QFETCH(double, period);
        const std::vector<Point> points = shape(name);
        std::vector<Point> out{{-1, -1}};
        const bool cut = WindowClip::polyline(points, area, period, out);
        std::vector<std::size_t> shown;  // segments meeting the area
        for (std::size_t k = 0; k + 1 < points.size(); ++k)
            if (sampledIn(points[k], points[k + 1], area) || WindowClip::meets(points[k], points[k + 1], area))
                shown.push_back(k);
        if (name == "inside") {
            QVERIFY(!cut);
            QCOMPARE(out.size(), std::size_t(1));
            return;
        }
        QVERIFY(cut);
        if (name == "outside") {
            QVERIFY(out.empty());
            return;
        }
        QVERIFY(!shown.empty());

        // Each segment that shows, in order, as a segment of the cut line, and every other
        // segment of it outside.
        std::vector<bool> kept(out.size(), false);
        std::size_t at = 0;
        for (std::size_t k : shown) {
            while (at + 1 < out.size() && !(out[at] == points[k] && out[at + 1] == points[k + 1])) ++at;
            QVERIFY2(at + 1 < out.size(), qPrintable(QString("segment %1 is missing").arg(k)));
            kept[at] = true;
        }
        for (std::size_t i = 0; i + 1 < out.size(); ++i)
            if (!kept[i]) QVERIFY2(!sampledIn(out[i], out[i + 1], area), qPrintable(QString("segment %1").arg(i)));

        // A few points for each way round (between runs of segments that show), and none beyond
        // the box of the area and the points of the segments that show, but for half a dash period.
        std::size_t runs = 0;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (i == 0 || shown[i] != shown[i - 1] + 1) ++runs;
        QVERIFY2(out.size() <= 2 * shown.size() + 12 * runs + 2,
                 qPrintable(QString("%1 points for %2 segments in %3 runs").arg(out.size()).arg(shown.size()).arg(runs)));
        double x0 = area.minX(), x1 = area.maxX(), y0 = area.minY(), y1 = area.maxY();
        for (std::size_t k : shown)
            for (const Point& p : {points[k], points[k + 1]})
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        const double slack = 1.5 + period / 2 + 1e-9;
        for (const Point& p : out)
            QVERIFY2(p.x >= x0 - slack && p.x <= x1 + slack && p.y >= y0 - slack && p.y <= y1 + slack,
                     qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
        if (name == "walk") QVERIFY2(out.size() * 3 < points.size(), qPrintable(QString::number(out.size())));

        // Dashed, each segment that shows starts as far into the pattern as it did.
        if (period > 0) {
            std::vector<double> along(points.size(), 0), outAlong(out.size(), 0);
            for (std::size_t k = 1; k < points.size(); ++k) along[k] = along[k - 1] + distance(points[k - 1], points[k]);
            for (std::size_t k = 1; k < out.size(); ++k) outAlong[k] = outAlong[k - 1] + distance(out[k - 1], out[k]);
            at = 0;
            double worst = 0;
            for (std::size_t k : shown) {
                while (!(out[at] == points[k] && out[at + 1] == points[k + 1])) ++at;
                double off = std::fmod(along[k] - outAlong[at], period);
                if (off < 0) off += period;
                worst = std::max(worst, std::min(off, period - off));
            }
            QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));
        }
    }

    void polygonFillsTheSameInside_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("area running off") << "area";
        QTest::newRow("self-crossing star") << "star";
        QTest::newRow("loop round the window") << "loop";
        QTest::newRow("inside") << "inside";
    }
    void polygonFillsTheSameInside() {
        QFETCH(QString, name);
        std::vector<Point> polygon;
        if (name == "area") {
            // A noisy curve over a baseline, its peaks far above the window and its ends far beyond it.
            std::mt19937 random(5);
            std::normal_distribution<double> noise(0, 60);
            polygon.push_back({-400, 150});
            for (int i = 0; i <= 4000; ++i) polygon.push_back({-400 + 0.3 * i, 100 + noise(random)});
            polygon.push_back({800, 150});
        } else if (name == "star") {
            for (int i = 0; i < 7; ++i) {
                const double t = i * 3 * 2 * std::numbers::pi / 7;
                polygon.push_back({200 + 260 * std::cos(t), 110 + 200 * std::sin(t)});
            }
        } else if (name == "loop") {
            // Twice round the window far outside it, then once through it the other way.
            for (int i = 0; i < 720; ++i) {
                const double t = i * std::numbers::pi / 180;
                polygon.push_back({200 + 400 * std::cos(t), 110 + 300 * std::sin(t)});
            }
            polygon.push_back({120, 60});
            polygon.push_back({120, 160});
            polygon.push_back({280, 160});
        } else {
            polygon = {{110, 60}, {290, 70}, {200, 160}};
        }
        std::vector<Point> out{{-1, -1}};
        const bool cut = WindowClip::polygon(polygon, area, out);
        if (name == "inside") {
            QVERIFY(!cut);
            QCOMPARE(out.size(), std::size_t(1));
            return;
        }
        QVERIFY(cut);
        for (const Point& p : out)
            QVERIFY(p.x >= area.minX() && p.x <= area.maxX() && p.y >= area.minY() && p.y <= area.maxY());
        std::mt19937 random(3);
        std::uniform_real_distribution<double> x(area.minX() + 1e-6, area.maxX() - 1e-6),
            y(area.minY() + 1e-6, area.maxY() - 1e-6);
        int inside = 0;
        for (int k = 0; k < 3000; ++k) {
            const Point p{x(random), y(random)};
            const int w = winding(polygon, p);
            QCOMPARE(winding(out, p), w);
            if (w != 0) ++inside;
        }
        // The area fills some of the window, not all of it or none.
        if (name == "area") QVERIFY2(inside > 100 && inside < 2900, qPrintable(QString::number(inside)));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(WindowClipTest)

}  // namespace window_clip_test

#include "WindowClipTest.moc"

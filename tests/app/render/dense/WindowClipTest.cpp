// Cutting series to the plot's window: a polyline is cut where it crosses the window's edge into
// pieces that hold every point of it within the window, in order, and nothing beyond; dashed, each
// piece starts with a lead-in outside that puts every dash where it was. Walks that leave and come
// back, spikes far out, paths round the window's corners, a line that starts and ends outside, one
// wholly inside (left as it is) and one wholly outside (nothing left). A segment keeps its part
// within the window, ends within it exactly; dashed, it starts a whole number of dash periods after
// its own start, under a period before it comes in. A polygon cut to the window winds round every point inside it as often
// as before (a curve's area running off the window, a self-crossing star, a loop round the whole
// window), and holds no point outside it.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "app/render/dense/window/WindowClip.hpp"
#include "core/model/TaskControl.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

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
    // Bars cut at the window: those that meet it, each cut to it, in order; a drawing let go of
    // stops within the list instead of cutting 10^5 bars for nobody.
    void rectsCutAndStop() {
        const Rect area{0, 0, 100, 50};
        std::vector<Rect> bars;
        for (int k = 0; k < 100'000; ++k) bars.push_back({k % 130 - 10.0, 40.0 - k % 70, 0.7, 30.0 + k % 11});
        std::vector<Rect> want;
        for (Rect r : bars)
            if (WindowClip::rect(r, area)) want.push_back(r);
        std::vector<Rect> out;
        QVERIFY(WindowClip::rects(bars, area, out));
        QCOMPARE(out.size(), want.size());
        QVERIFY(std::equal(out.begin(), out.end(), want.begin(), [](const Rect& a, const Rect& b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        }));
        TaskControl::State state;
        state.cancel();
        const TaskControl::Scope scope(state);
        bool stopped = false;
        try {
            WindowClip::rects(bars, area, out);
        } catch (const TaskControl::Cancelled&) {
            stopped = true;
        }
        QVERIFY(stopped);
    }

    void polylineKeepsWhatShows_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("period");
        QTest::addColumn<bool>("joined");
        for (const char* name : {"walk", "waves", "spikes", "corners", "outside in", "inside", "outside"})
            for (double period : {0.0, 5.0}) {
                const QByteArray row = QByteArray(name) + (period > 0 ? ", dashed" : "");
                QTest::newRow(row.constData()) << QString(name) << period << false;
                if (period > 0) QTest::newRow((row + ", joined").constData()) << QString(name) << period << true;
            }
        QTest::newRow("walk, dashed 7.3") << "walk" << 7.3 << false;
        QTest::newRow("walk, dashed 7.3, joined") << "walk" << 7.3 << true;
        QTest::newRow("spikes, dashed 0.7") << "spikes" << 0.7 << false;
        QTest::newRow("spikes, dashed 0.7, joined") << "spikes" << 0.7 << true;
    }
    // Joined, the polyline stays one piece, and what runs outside the area in its place paints
    // nothing inside it but the polyline's own segments (a way round may leave along the segment
    // the polyline left on, running on straight beyond the edge).
    void polylineKeepsWhatShows() {
        QFETCH(QString, name);
        QFETCH(double, period);
        QFETCH(bool, joined);
        const std::vector<Point> points = shape(name);
        WindowClip::Pieces out;
        out.points = {{-1, -1}};
        const bool cut = WindowClip::polyline(points, area, period, out, joined);
        if (name == "inside") {
            QVERIFY(!cut);
            QCOMPARE(out.points.size(), std::size_t(1));
            return;
        }
        QVERIFY(cut);
        if (name == "outside") {
            QVERIFY(out.points.empty() && out.size() == 0);
            return;
        }
        QVERIFY(out.size() > 0);

        // Every piece lies within the area but for a lead-in, dashed: its first point, outside
        // the area, less than a period back from where its first segment comes in.
        const double tolerance = 1e-9 * 1000;
        const Rect loose = area.insetBy(-tolerance, -tolerance), tight = area.insetBy(tolerance, tolerance);
        std::size_t leadIns = 0;
        if (joined) {
            QCOMPARE(out.size(), std::size_t(1));
            const std::span<const Point> piece = out[0];
            auto onPolyline = [&](Point p) {
                for (std::size_t k = 0; k + 1 < points.size(); ++k) {
                    const Point a = points[k], b = points[k + 1];
                    const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
                    const double t =
                        length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
                    if (std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) < 1e-7) return true;
                }
                return false;
            };
            // (Its first segment may start with a lead-in.)
            for (std::size_t i = 2; i < piece.size(); ++i) {
                const Point a = piece[i - 1], b = piece[i], middle{0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
                if (WindowClip::meets(middle, 0, loose)) continue;
                Point in, out;
                if (!WindowClip::segment(a, b, tight, in, out)) continue;
                QVERIFY2(onPolyline(in) && onPolyline(out),
                         qPrintable(QString("(%1, %2) to (%3, %4)").arg(a.x).arg(a.y).arg(b.x).arg(b.y)));
            }
        }
        for (std::size_t k = 0; k < out.size() && !joined; ++k) {
            const std::span<const Point> piece = out[k];
            QVERIFY(piece.size() >= 2);
            for (std::size_t i = 0; i < piece.size(); ++i) {
                const Point p = piece[i];
                if (i == 0 && period > 0 && !WindowClip::meets(p, 0, loose)) {
                    ++leadIns;
                    Point in, to;
                    QVERIFY(WindowClip::segment(p, piece[1], area, in, to));
                    QVERIFY2(distance(p, in) < period, qPrintable(QString::number(distance(p, in))));
                    continue;
                }
                QVERIFY2(WindowClip::meets(p, 0, loose), qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));
            }
        }
        if (period == 0) QCOMPARE(leadIns, std::size_t(0));

        // Every point of the polyline within the area lies on the cut pieces, in order and, dashed,
        // as far into the pattern (from the piece's start, lead-in included) as it was into the
        // polyline's: the dashes fall where they did.
        std::size_t piece = 0, at = 0;  // the segment of the pieces the walk is on
        double pieceAlong = 0;          // along the pieces, from the start of the piece to point `at`
        auto onSegment = [](Point p, Point a, Point b) {
            const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
            const double t = length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0;
            return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y) < 1e-7;
        };
        double along = 0, worst = 0;
        std::size_t found = 0;
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            const Point a = points[k], b = points[k + 1];
            for (int i = 0; i < 12; ++i) {
                const double t = i / 12.0;
                const Point p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
                if (!WindowClip::meets(p, 0, tight)) continue;
                // Forward through the pieces to the segment holding p.
                while (piece < out.size()) {
                    const std::span<const Point> line = out[piece];
                    if (at + 1 < line.size() && onSegment(p, line[at], line[at + 1])) break;
                    if (at + 1 < line.size()) {
                        pieceAlong += distance(line[at], line[at + 1]);
                        ++at;
                    } else {
                        ++piece, at = 0, pieceAlong = 0;
                    }
                }
                QVERIFY2(piece < out.size(),
                         qPrintable(QString("(%1, %2) of segment %3 is lost").arg(p.x).arg(p.y).arg(k)));
                ++found;
                if (period > 0) {
                    const double there = pieceAlong + distance(out[piece][at], p);
                    double off = std::fmod(along + t * distance(a, b) - there, period);
                    if (off < 0) off += period;
                    worst = std::max(worst, std::min(off, period - off));
                }
            }
            along += distance(a, b);
        }
        QVERIFY(found > 0);
        QVERIFY2(worst < 1e-6, qPrintable(QString::number(worst)));

        // A point where the line comes in and one where it leaves for each segment that shows,
        // and a lead-in for each piece at most.
        std::size_t shown = 0;
        for (std::size_t k = 0; k + 1 < points.size(); ++k) shown += WindowClip::meets(points[k], points[k + 1], area);
        if (joined) return;
        QVERIFY2(out.points.size() <= 2 * shown + out.size(),
                 qPrintable(QString("%1 points for %2 segments").arg(out.points.size()).arg(shown)));
        if (name == "walk")
            QVERIFY2(out.points.size() * 3 < points.size(), qPrintable(QString::number(out.points.size())));
    }

    // A segment keeps its part within the area, each end where it lies within, and nothing of it
    // where it only touches the area's corner or passes by.
    void segmentCutAtTheEdge_data() {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<bool>("meets");
        QTest::addColumn<Point>("from");
        QTest::addColumn<Point>("to");
        QTest::newRow("within") << Point{120, 60} << Point{250, 140} << true << Point{120, 60} << Point{250, 140};
        QTest::newRow("out through the right")
            << Point{200, 110} << Point{500, 110} << true << Point{200, 110} << Point{300, 110};
        QTest::newRow("across, top to bottom")
            << Point{150, -1000} << Point{250, 1000} << true << Point{202.5, 50} << Point{208.5, 170};
        QTest::newRow("in through the left corner")
            << Point{0, -50} << Point{200, 150} << true << Point{100, 50} << Point{200, 150};
        QTest::newRow("touching the corner") << Point{50, 100} << Point{150, 0} << false << Point{} << Point{};
        QTest::newRow("along the top edge")
            << Point{0, 50} << Point{400, 50} << true << Point{100, 50} << Point{300, 50};
        QTest::newRow("passing by") << Point{0, 0} << Point{400, 10} << false << Point{} << Point{};
        QTest::newRow("a point within") << Point{150, 100} << Point{150, 100} << true << Point{150, 100}
                                        << Point{150, 100};
    }
    void segmentCutAtTheEdge() {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(bool, meets);
        QFETCH(Point, from);
        QFETCH(Point, to);
        Point f{-1, -1}, t{-1, -1};
        QCOMPARE(WindowClip::segment(a, b, area, f, t), meets);
        if (!meets) {
            QCOMPARE(f, (Point{-1, -1}));
            return;
        }
        QVERIFY2(distance(f, from) < 1e-9 && distance(t, to) < 1e-9,
                 qPrintable(QString("(%1, %2) to (%3, %4)").arg(f.x).arg(f.y).arg(t.x).arg(t.y)));
        // Ends within the area are kept exactly.
        if (from == a) QCOMPARE(f, a);
        if (to == b) QCOMPARE(t, b);
    }

    // A dashed segment's part starts a whole number of periods after the segment's start, less
    // than a period before it enters the rectangle, and ends where it leaves it (both found by
    // stepping along the segment). Crossing both sides, starting inside, ending inside, through a
    // corner, running backwards, solid (no period: where it enters); within (unchanged), missing
    // or touching a corner (none, both ends left as they were), not finite (unchanged).
    void dashedSegmentKeepsItsDashes_data() {
        QTest::addColumn<Point>("a");
        QTest::addColumn<Point>("b");
        QTest::addColumn<double>("period");
        QTest::addColumn<QString>("expect");  // "part", "same" or "none"
        QTest::newRow("across") << Point{-137.3, 12} << Point{263.1, 47} << 5.0 << "part";
        QTest::newRow("starting inside") << Point{50, 30} << Point{480, 91} << 5.0 << "part";
        QTest::newRow("ending inside") << Point{-1e4, -3e3} << Point{70, 20} << 5.0 << "part";
        QTest::newRow("through a corner") << Point{-20, 95} << Point{30, 45} << 5.0 << "part";
        QTest::newRow("backwards, steep") << Point{60, 4000} << Point{40, -3500} << 5.0 << "part";
        QTest::newRow("long period") << Point{-137.3, 12} << Point{263.1, 47} << 70.0 << "part";
        QTest::newRow("solid") << Point{-137.3, 12} << Point{263.1, 47} << 0.0 << "part";
        QTest::newRow("within") << Point{10, 10} << Point{90, 50} << 5.0 << "same";
        QTest::newRow("missing") << Point{-50, -10} << Point{150, -5} << 5.0 << "none";
        QTest::newRow("missing past a corner") << Point{-20, 60} << Point{10, 110} << 5.0 << "none";
        QTest::newRow("touching a corner") << Point{-20, 20} << Point{20, -20} << 5.0 << "none";
        QTest::newRow("not finite") << Point{INFINITY, 10} << Point{90, 50} << 5.0 << "same";
    }
    void dashedSegmentKeepsItsDashes() {
        QFETCH(Point, a);
        QFETCH(Point, b);
        QFETCH(double, period);
        QFETCH(QString, expect);
        const Rect box{0, 0, 100, 80};
        Point from{-1, -1}, to{-1, -1};
        const bool kept = WindowClip::segment(a, b, box, from, to, period);
        QCOMPARE(kept, expect != "none");
        if (expect == "none") {
            QCOMPARE(from, (Point{-1, -1}));
            QCOMPARE(to, (Point{-1, -1}));
            return;
        }
        if (expect == "same") {
            QCOMPARE(from, a);
            QCOMPARE(to, b);
            return;
        }
        const double length = distance(a, b);
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
        auto along = [&](Point p) { return (p.x - a.x) * ux + (p.y - a.y) * uy; };
        auto off = [&](Point p) { return std::abs((p.x - a.x) * uy - (p.y - a.y) * ux); };
        const double start = along(from), end = along(to);
        const double tolerance = 1e-9 * (1 + length);
        QVERIFY(off(from) < tolerance && off(to) < tolerance);
        double enter = -1, leave = -1;
        const int steps = 200000;
        for (int i = 0; i <= steps; ++i) {
            const double s = length * i / steps;
            const Point p{a.x + ux * s, a.y + uy * s};
            if (p.x >= box.minX() && p.x <= box.maxX() && p.y >= box.minY() && p.y <= box.maxY()) {
                if (enter < 0) enter = s;
                leave = s;
            }
        }
        const double step = length / steps;
        QVERIFY(enter >= 0);
        QVERIFY2(end >= leave - tolerance && end <= leave + step + tolerance,
                 qPrintable(QString("ends at %1, leaves at %2").arg(end).arg(leave)));
        QVERIFY(to.x >= box.minX() - tolerance && to.x <= box.maxX() + tolerance && to.y >= box.minY() - tolerance &&
                to.y <= box.maxY() + tolerance);
        if (period > 0) {
            const double periods = start / period;
            QVERIFY2(std::abs(periods - std::round(periods)) < 1e-6, qPrintable(QString::number(periods)));
            QVERIFY2(start <= enter + tolerance && start > enter - step - period,
                     qPrintable(QString("starts at %1, enters at %2").arg(start).arg(enter)));
        } else {
            QVERIFY(std::abs(start - enter) <= step + tolerance);
        }
    }

    // A line dashed with a period of 30 from (20, 50) to (180, 170), then down out of the area,
    // comes in through the left edge at (100, 110), 100 along it and 10 into the pattern: its piece
    // starts 10 back along it, at (92, 104), and ends where it leaves, at (180, 170). Solid, the
    // piece starts where the line comes in.
    void dashedPieceStartsAsFarIntoThePattern() {
        const std::vector<Point> line{{20, 50}, {180, 170}, {180, 400}};
        WindowClip::Pieces out;
        QVERIFY(WindowClip::polyline(line, area, 30, out));
        QCOMPARE(out.size(), std::size_t(1));
        QCOMPARE(out[0].size(), std::size_t(2));
        QVERIFY(distance(out[0][0], {92, 104}) < 1e-9);
        QCOMPARE(out[0][1], (Point{180, 170}));
        QVERIFY(WindowClip::polyline(line, area, 0, out));
        QCOMPARE(out.size(), std::size_t(1));
        QCOMPARE(out[0].size(), std::size_t(2));
        QVERIFY(distance(out[0][0], {100, 110}) < 1e-9);
        QCOMPARE(out[0][1], (Point{180, 170}));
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

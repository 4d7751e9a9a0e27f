// The dashed connectors of energy levels: connectors that copy one another (levels alternating,
// in random X order, a ramp, rows stacked at two X values, exact copies) are thinned to a count
// the page bounds, and every dash of those left out lies within a fraction of a dot of the dashes
// kept; connectors of every shape are left as they are. Pages: the step plot of alternating rows
// written as the exact picture at 1,200 dpi in far fewer bytes, and drawn on a bitmap as the
// exact picture; zoomed, its levels and connectors on a bitmap end at the window's edge and show
// what the whole drawing shows there.
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "app/render/dense/stroke/Connectors.hpp"
#include "app/render/graph/DensePages.hpp"
#include "app/render/graph/PageReading.hpp"
#include "app/render/graph/ReducedPicture.hpp"
#include "support/QtTestMain.hpp"

namespace connector_bands_test {

using namespace lumetrax;
using namespace lumetrax::testing;

// Outside the unnamed namespace: the test's lambdas capture it.
// A grid of fine cells over a region, set where a cell's centre lies within a dash painted.
class Painted {
public:
    Painted(const Rect& region, double cell)
        : region_(region),
          cell_(cell),
          columns_(static_cast<std::ptrdiff_t>(std::ceil(region.width / cell))),
          rows_(static_cast<std::ptrdiff_t>(std::ceil(region.height / cell))),
          set_(static_cast<std::size_t>(columns_ * rows_), 0) {}

    // The rectangle from a to b, `width` wide; a rectangle narrower than a cell sets the cells of
    // its ends.
    void paint(Point a, Point b, double width) {
        for (const Point& end : {a, b})
            if (const std::ptrdiff_t i = column(end.x), j = row(end.y); i >= 0 && i < columns_ && j >= 0 && j < rows_)
                set_[index(i, j)] = 1;
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (!(length > 0)) return;
        const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length, h = width / 2;
        const double x0 = std::min(a.x, b.x) - h, x1 = std::max(a.x, b.x) + h;
        const double y0 = std::min(a.y, b.y) - h, y1 = std::max(a.y, b.y) + h;
        for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(row(y0), 0); j <= std::min(row(y1), rows_ - 1); ++j)
            for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(column(x0), 0); i <= std::min(column(x1), columns_ - 1);
                 ++i) {
                const Point c = centre(i, j);
                const double along = (c.x - a.x) * ux + (c.y - a.y) * uy;
                const double across = (c.x - a.x) * uy - (c.y - a.y) * ux;
                if (along >= 0 && along <= length && std::abs(across) <= h) set_[index(i, j)] = 1;
            }
    }

    // Whether a set cell's centre lies within `reach` of p.
    bool near(Point p, double reach) const {
        const auto steps = static_cast<std::ptrdiff_t>(std::ceil(reach / cell_)) + 1;
        const std::ptrdiff_t i0 = column(p.x), j0 = row(p.y);
        for (std::ptrdiff_t j = std::max<std::ptrdiff_t>(j0 - steps, 0); j <= std::min(j0 + steps, rows_ - 1); ++j)
            for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(i0 - steps, 0); i <= std::min(i0 + steps, columns_ - 1);
                 ++i)
                if (set_[index(i, j)] && std::hypot(centre(i, j).x - p.x, centre(i, j).y - p.y) <= reach) return true;
        return false;
    }

private:
    std::ptrdiff_t column(double x) const { return static_cast<std::ptrdiff_t>(std::floor((x - region_.x) / cell_)); }
    std::ptrdiff_t row(double y) const { return static_cast<std::ptrdiff_t>(std::floor((y - region_.y) / cell_)); }
    Point centre(std::ptrdiff_t i, std::ptrdiff_t j) const {
        return {region_.x + (static_cast<double>(i) + 0.5) * cell_, region_.y + (static_cast<double>(j) + 0.5) * cell_};
    }
    std::size_t index(std::ptrdiff_t i, std::ptrdiff_t j) const { return static_cast<std::size_t>(j * columns_ + i); }

    Rect region_;
    double cell_;
    std::ptrdiff_t columns_, rows_;
    std::vector<char> set_;
};

namespace {

using Segments = std::vector<std::array<Point, 2>>;

constexpr double on = 3, off = 2, period = on + off;

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The connectors of levels at `points` (x, y) as an energy diagram draws them: in order of x,
// from each level's right end to the next one's left end, levels `half` to either side.
Segments connectorsOf(std::vector<Point> points, double half) {
    std::stable_sort(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; });
    Segments out;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        out.push_back({Point{points[k].x + half, points[k].y}, Point{points[k + 1].x - half, points[k + 1].y}});
    return out;
}

// Levels over a page of 80 × 40 units of `shape`, n rows: "alternating" (0 and 1 in turn, X
// rising evenly), "random order" (the same at X in random order: four shapes interleaved),
// "ramp" (X and Y rising evenly together), "back and forth" (X at two values in turn, Y rising:
// rows stacked), "copies" (the same 50 rows again and again), "noise" (Y at random).
std::vector<Point> levelsOf(const QString& shape, std::size_t n) {
    std::vector<Point> points(n);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> any(0, 1);
    std::vector<double> copied(50);
    for (double& y : copied) y = any(random);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n);
        Point& p = points[i];
        p = {10 + 80 * t, 10 + 40.0 * static_cast<double>(i % 2)};
        if (shape == "random order") p.x = 10 + 80 * any(random);
        if (shape == "ramp") p.y = 10 + 40 * t;
        if (shape == "back and forth") p = {i % 2 ? 70.0 : 30.0, 10 + 40 * t};
        if (shape == "copies") p = {10 + 80 * static_cast<double>(i % 50) / 50, 10 + 40 * copied[i % 50]};
        if (shape == "noise") p.y = 10 + 40 * any(random);
    }
    return points;
}

// The dashes of a segment as its stroke paints them: rectangles given by their two ends along it.
template <class Visit>
void forEachDash(const std::array<Point, 2>& s, Visit visit) {
    const double length = distance(s[0], s[1]);
    if (!(length > 0)) return;
    const double ux = (s[1].x - s[0].x) / length, uy = (s[1].y - s[0].y) / length;
    for (double from = 0; from < length; from += period) {
        const double to = std::min(from + on, length);
        visit(Point{s[0].x + ux * from, s[0].y + uy * from}, Point{s[0].x + ux * to, s[0].y + uy * to});
    }
}

// The points of a dash a stroke paints at its edges and middle: its four corners and the middles of
// its sides, a hair inside.
std::vector<Point> dashPoints(Point a, Point b, double width) {
    const double length = distance(a, b);
    const double ux = (b.x - a.x) / length, uy = (b.y - a.y) / length;
    const double h = 0.999 * width / 2;
    std::vector<Point> out;
    for (double along : {0.001 * length, 0.5 * length, 0.999 * length})
        for (double across : {-h, 0.0, h})
            out.push_back({a.x + ux * along + uy * across, a.y + uy * along - ux * across});
    return out;
}

// Whether the dashes of `segments` at `which` (a spread of at most some 1,500 of them), `width`
// wide, lie, at their corners, the middles of their sides and their centres, within `reach` of a cell of
// `painted` (`cell` wide). Dashes shorter than `sliver` (a connector's last, cut by its end) are
// passed over: what they paint shows on no output.
void verifyNear(const Segments& segments, const std::vector<std::size_t>& which, double width, const Painted& painted,
                double cell, double reach, double sliver) {
    const std::size_t stride = std::max<std::size_t>(1, which.size() / 1500);
    std::size_t far = 0, checked = 0;
    for (std::size_t j = 0; j < which.size(); j += stride)
        forEachDash(segments[which[j]], [&](Point a, Point b) {
            if (distance(a, b) < sliver) return;
            for (const Point& p : dashPoints(a, b, width)) {
                ++checked;
                // And the half diagonal of a cell for the grid.
                if (!painted.near(p, reach + 0.71 * cell)) ++far;
            }
        });
    QVERIFY(checked > 1000);
    QVERIFY2(far == 0, qPrintable(QString("%1 of %2 points of dashes far from the others").arg(far).arg(checked)));
}

// A page of the step plot of n rows alternating 0 and 1, `width` × `height` cm.
DensePage alternatingSteps(std::size_t n, double width, double height) {
    DensePage page("alternating", PlotKind::step, n);
    page.graph.widthCM = width;
    page.graph.heightCM = height;
    page.project.graphs = {page.graph};
    return page;
}

}  // namespace

class ConnectorBandsTest : public QObject {
    Q_OBJECT

private slots:
    // Connectors thinned on a grid of 4 dots a unit (2 for a thick pen) and drawn as their bands: those of shapes
    // that repeat come to a count of subpaths that the page bounds, as many for four times the
    // rows; every dash left out lies within 0.3 of a dot of a dash drawn, and every dash drawn
    // within 0.3 of a dot of a dash of the connectors (checked on cells an eighth and a quarter of
    // a dot wide); connectors that repeat nothing are not thinned.
    void thinnedCopiesPaintWhatAllPaint_data() {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("dots");  // a unit
        QTest::addColumn<int>("most");     // subpaths drawn at most, of 2,500 to 200,000 rows
        QTest::newRow("alternating") << "alternating" << 0.7 << 4.0 << 400;
        // Dashes too short across their band for strips: copies of them stand for it.
        QTest::newRow("alternating, thick") << "alternating" << 4.0 << 2.0 << 6000;
        QTest::newRow("random order") << "random order" << 0.7 << 4.0 << 5000;
        QTest::newRow("ramp") << "ramp" << 0.7 << 4.0 << 100;
        QTest::newRow("back and forth") << "back and forth" << 0.7 << 4.0 << 200;
        QTest::newRow("copies") << "copies" << 0.7 << 4.0 << 200;
        QTest::newRow("noise") << "noise" << 0.7 << 4.0 << -1;
    }
    void thinnedCopiesPaintWhatAllPaint() {
        QFETCH(QString, shape);
        QFETCH(double, width);
        QFETCH(double, dots);
        QFETCH(int, most);
        const Connectors::Pen pen{width, on, off};
        const double dot = 1 / dots, half = 5;
        const Rect region{-10, -10, 120, 80};
        std::vector<std::size_t> counts;
        // The last many enough for a few stretches to be tried first.
        for (std::size_t n : {2500, 10000, 40000, 200000}) {
            const Segments all = connectorsOf(levelsOf(shape, n), half);
            Connectors::Thinned thinned;
            thinned.kept = {12345};
            const bool done = Connectors::bands(all, pen, dots, thinned);
            if (most < 0) {
                QVERIFY(!done);
                QCOMPARE(thinned.kept, std::vector<std::size_t>{12345});
                continue;
            }
            QVERIFY(done);
            QVERIFY(std::is_sorted(thinned.kept.begin(), thinned.kept.end()));
            QVERIFY(std::adjacent_find(thinned.kept.begin(), thinned.kept.end()) == thinned.kept.end());
            Segments drawn;
            for (std::size_t k : thinned.kept) drawn.push_back(all[k]);
            for (const auto& [first, last] : thinned.bands) {
                QVERIFY(std::binary_search(thinned.kept.begin(), thinned.kept.end(), first));
                QVERIFY(std::binary_search(thinned.kept.begin(), thinned.kept.end(), last));
                Connectors::bandStrips(all[first], all[last], pen, dots, region, drawn);
            }
            QVERIFY2(drawn.size() <= static_cast<std::size_t>(most), qPrintable(QString("%1 drawn").arg(drawn.size())));
            if (n != 2500) counts.push_back(drawn.size());
            if (n >= 40000) continue;
            if (n == 10000) {
                // What is left out lies near what is drawn.
                Painted painted(region, dot / 8);
                for (const auto& line : drawn)
                    forEachDash(line, [&](Point a, Point b) { painted.paint(a, b, pen.width); });
                std::vector<std::size_t> leftOut;
                for (std::size_t k = 0; k < all.size(); ++k)
                    if (!std::binary_search(thinned.kept.begin(), thinned.kept.end(), k)) leftOut.push_back(k);
                verifyNear(all, leftOut, pen.width, painted, dot / 8, 0.3 * dot, dot / 64);
            } else {
                // What is drawn lies near what the connectors paint.
                Painted painted(region, dot / 4);
                for (const auto& line : all)
                    forEachDash(line, [&](Point a, Point b) { painted.paint(a, b, pen.width); });
                std::vector<std::size_t> every(drawn.size());
                std::iota(every.begin(), every.end(), std::size_t(0));
                verifyNear(drawn, every, pen.width, painted, dot / 4, 0.3 * dot, dot / 64);
            }
            if (QTest::currentTestFailed()) return;
        }
        // Bounded by the page, not by the rows.
        for (std::size_t i = 1; i < counts.size(); ++i)
            QVERIFY2(double(counts[i]) <= 1.25 * double(counts[0]) + 20,
                     qPrintable(QString("%1 drawn of 10,000 rows, %2 of more").arg(counts[0]).arg(counts[i])));
    }

    // The step plot of 6,000 rows alternating 0 and 1 on a page of 4 × 3 cm (small, for the exact
    // picture at 1,200 dpi costs what its dashes number): its PDF, at 1,200 dpi, is the exact one's
    // picture within anti-aliasing, and both files are at least 4 times smaller than exact ones.
    void alternatingStepsPrintAsExact() { verifyThinnedLikeExact(alternatingSteps(6000, 4, 3), 4); }

    // 10,000 rows alternating on a page of 6 × 4 cm drawn on a bitmap: the picture the exact one
    // within anti-aliasing, for a tenth of the drawing asked of cairo; translucent too.
    void alternatingStepsOnABitmapAsExact_data() {
        QTest::addColumn<double>("alpha");
        QTest::newRow("opaque") << 1.0;
        QTest::newRow("translucent") << 0.4;
    }
    void alternatingStepsOnABitmapAsExact() {
        QFETCH(double, alpha);
        DensePage page = alternatingSteps(10000, 6, 4);
        page.graph.plots[0].color.a = alpha;
        page.project.graphs = {page.graph};
        const PagePicture exact = pagePicture(page.graph, page.project, false);
        const PagePicture reduced = pagePicture(page.graph, page.project, true);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 10000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        QVERIFY2(reduced.paints * 10 < exact.paints,
                 qPrintable(QString("%1 of %2").arg(reduced.paints).arg(exact.paints)));
    }

    // Zoomed to a twentieth of X or to a narrow band of Y, the levels and connectors a bitmap is asked to draw end
    // within the window grown by their reach (a connector's start up to a dash period more, where
    // its dashes start as they did); the picture is the exact one's, and asks cairo for no more
    // than the whole view does. Rows alternating 0 and 1, and a few noisy rows.
    void zoomedStepsEndAtTheWindow_data() {
        QTest::addColumn<QString>("zoom");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("rows");
        QTest::newRow("X") << "x"
                           << "alternating" << 20000;
        QTest::newRow("Y") << "y"
                           << "alternating" << 10000;
        // Connectors far apart, their dashes cut at the top and bottom and seen there.
        QTest::newRow("Y, a few noisy rows") << "y"
                                             << "noise" << 1000;
    }
    void zoomedStepsEndAtTheWindow() {
        QFETCH(QString, zoom);
        QFETCH(QString, shape);
        QFETCH(int, rows);
        DensePage whole(shape.toStdString(), PlotKind::step, static_cast<std::size_t>(rows));
        whole.graph.widthCM = 6;
        whole.graph.heightCM = 4;
        whole.project.graphs = {whole.graph};
        DensePage page = whole;
        AxisSpec& axis = zoom == "x" ? page.graph.xAxis : page.graph.yAxis;
        axis.autoScale = false;
        // X runs over 0 … 100; Y is 0 or 1 (the Y zoom shows only connectors), or about 0 a
        // little over 1 either way.
        const double middle = shape == "noise" ? 0 : 0.5;
        axis.min = zoom == "x" ? 45 : middle - 0.025;
        axis.max = zoom == "x" ? 50 : middle + 0.025;
        page.project.graphs = {page.graph};

        BitmapRecorder recording(page.options.pixelsPerPoint);
        const HitMap hit = PlotRenderer(page.graph, page.project, 0).render(recording, page.size());
        const Rect plot = hit.plotArea;
        const double lineWidth = page.graph.plots[0].lineWidth;
        // The window (the plot grown by 2) grown by what each stroke reaches, as for every kind (its
        // width and half a point): the levels 1.8 line widths wide, the connectors at least 0.5.
        const double reach = 2 + std::max(1.8 * lineWidth + 0.5, std::max(0.5, 0.7 * lineWidth) + 0.5 + period) + 1e-6;
        std::vector<Point> drawn;
        forEachSeriesCall(recording, plot.insetBy(-1, -1),
                          [&](const RecordingContext::Call& call) { appendPathPoints(call, drawn); });
        QVERIFY(!drawn.empty());
        double farthest = 0;
        for (const Point& p : drawn)
            farthest = std::max({farthest, plot.minX() - p.x, p.x - plot.maxX(), plot.minY() - p.y, p.y - plot.maxY()});
        QVERIFY2(farthest <= reach, qPrintable(QString("%1 outside the plot, %2 allowed").arg(farthest).arg(reach)));

        const PagePicture exact = pagePicture(page.graph, page.project, false);
        const PagePicture reduced = pagePicture(page.graph, page.project, true);
        const Stray s = stray(exact.image, reduced.image);
        QVERIFY2(s.painted > 5000, "the page paints too little to show anything");
        QVERIFY2(s.small(), qPrintable(s.text()));
        const std::size_t wholePaints = pagePicture(whole.graph, whole.project, true).paints;
        QVERIFY2(double(reduced.paints) <= 1.25 * double(wholePaints) + 100,
                 qPrintable(QString("%1 zoomed, %2 whole").arg(reduced.paints).arg(wholePaints)));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(ConnectorBandsTest)

}  // namespace connector_bands_test

#include "ConnectorBandsTest.moc"

// Polyline runs: gaps at missing and unmappable points, cuts at the edges of axis breaks (one or
// two per segment, with their tolerances) and which points a run keeps.
#include <QtTest>

#include <cmath>

#include "app/render/graph/PlotFixtures.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace line_runs_test {

using namespace lumetrax;
using namespace lumetrax::testing;

using Runs = std::vector<std::vector<Point>>;
using Values = std::vector<double>;
}  // namespace line_runs_test
Q_DECLARE_METATYPE(line_runs_test::Runs)
namespace line_runs_test {

namespace {

constexpr double nan_ = NAN;

// Page x = 10 x and page y = 100 − 10 y on the plain axes of these tests.
Point page(double x, double y) {
    return {10 * x, 100 - 10 * y};
}

// Points of a run given in data coordinates, mapped through the given mappers.
std::vector<Point> through(const PlotRenderer::Mapper& mx, const PlotRenderer::Mapper& my,
                           std::vector<std::pair<double, double>> data) {
    std::vector<Point> out;
    for (auto [x, y] : data) out.push_back({*mx.map(x), *my.map(y)});
    return out;
}

QString describe(const Runs& runs) {
    QString s;
    for (const auto& run : runs) {
        s += "[";
        for (const Point& p : run) s += QString("(%1, %2)").arg(p.x, 0, 'g', 12).arg(p.y, 0, 'g', 12);
        s += "]";
    }
    return s;
}

bool near(const Runs& a, const Runs& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size()) return false;
        for (std::size_t k = 0; k < a[i].size(); ++k)
            if (std::abs(a[i][k].x - b[i][k].x) > 1e-9 || std::abs(a[i][k].y - b[i][k].y) > 1e-9) return false;
    }
    return true;
}

}  // namespace

class LineRunsTest : public QObject {
    Q_OBJECT
private slots:
    void runs_data() {
        QTest::addColumn<Values>("x");
        QTest::addColumn<Values>("y");
        QTest::addColumn<PlotRenderer::Mapper>("mx");
        QTest::addColumn<PlotRenderer::Mapper>("my");
        QTest::addColumn<Runs>("expected");

        const auto mx = linear(0, 10, 0, 100), my = linear(0, 10, 100, 0);
        QTest::newRow("empty") << Values{} << Values{} << mx << my << Runs{};
        QTest::newRow("only the shorter list's pairs")
            << Values{1, 2, 3, 4, 5} << Values{1, 2, 3} << mx << my << Runs{{page(1, 1), page(2, 2), page(3, 3)}};
        QTest::newRow("one point draws no run") << Values{1} << Values{1} << mx << my << Runs{};
        QTest::newRow("a gap splits into two runs") << Values{1, 2, 3, 4, 5} << Values{1, 2, nan_, 4, 5} << mx << my
                                                    << Runs{{page(1, 1), page(2, 2)}, {page(4, 4), page(5, 5)}};
        QTest::newRow("a single point after a gap is dropped")
            << Values{1, 2, 3, 4} << Values{1, 2, nan_, 4} << mx << my << Runs{{page(1, 1), page(2, 2)}};
        QTest::newRow("infinite x is a gap too") << Values{1, 2, INFINITY, 4, 5} << Values{1, 2, 3, 4, 5} << mx << my
                                                 << Runs{{page(1, 1), page(2, 2)}, {page(4, 4), page(5, 5)}};

        // Logarithmic Y from 1 to 10 over 100 points: page y = 100 − 100 log10(y).
        const auto logY = logarithmic(1, 10, 100, 0);
        auto lp = [](double x, double y) { return Point{10 * x, 100 - 100 * std::log10(y)}; };
        QTest::newRow("an unmappable point ends the run at the point before")
            << Values{1, 2, 3, 4, 5} << Values{1, 2, -1, 3, 4} << mx << logY
            << Runs{{lp(1, 1), lp(2, 2)}, {lp(4, 3), lp(5, 4)}};
        QTest::newRow("an unmappable first point")
            << Values{1, 2, 3} << Values{0, 2, 3} << mx << logY << Runs{{lp(2, 2), lp(3, 3)}};

        // X from 0 to 30 over 100 points with 10...20 cut out: 0.965 of the length for the 20
        // units shown, a 0.035 gap. Hand-worked: 5 → 24.125, 10 → 48.25, 20 → 51.75, 25 → 75.875.
        const auto bx = broken(linear(0, 30, 0, 100), 10, 20);
        const double fy = 50;  // page y of y = 5
        QTest::newRow("a segment through a break ends at one edge and resumes at the other")
            << Values{5, 15, 25} << Values{5, 5, 5} << bx << my
            << Runs{{{24.125, fy}, {48.25, fy}}, {{51.75, fy}, {75.875, fy}}};
        QTest::newRow("the same without the point inside the break")
            << Values{5, 25} << Values{5, 5} << bx << my
            << Runs{{{24.125, fy}, {48.25, fy}}, {{51.75, fy}, {75.875, fy}}};
        QTest::newRow("the run after a break goes on")
            << Values{5, 15, 25, 28} << Values{5, 5, 5, 5} << bx << my
            << Runs{{{24.125, fy}, {48.25, fy}}, {{51.75, fy}, {75.875, fy}, {*bx.map(28), fy}}};
        QTest::newRow("backwards through a break") << Values{25, 5} << Values{5, 5} << bx << my
                                                   << Runs{{{75.875, fy}, {51.75, fy}}, {{48.25, fy}, {24.125, fy}}};
        QTest::newRow("a vertical segment on the break's lower edge is drawn")
            << Values{10, 10} << Values{1, 5} << bx << my << Runs{{{48.25, 90}, {48.25, 50}}};
        QTest::newRow("a vertical segment inside the break is not")
            << Values{15, 15} << Values{1, 5} << bx << my << Runs{};
        QTest::newRow("touching a break edge at the end point keeps the run")
            << Values{5, 10, 8} << Values{5, 5, 5} << bx << my << Runs{{{24.125, fy}, {48.25, fy}, {*bx.map(8), fy}}};
        QTest::newRow("a segment ending inside the break ends the run at the edge")
            << Values{5, 15, 15} << Values{5, 5, 6} << bx << my << Runs{{{24.125, fy}, {48.25, fy}}};

        // X 0...60 without 10...15 and Y 0...60 without 30...35: the segment (0, 0) → (50, 50)
        // is cut at t 0.2...0.3 by X and 0.6...0.7 by Y, leaving three pieces.
        const auto bx2 = broken(linear(0, 60, 0, 100), 10, 15), by2 = broken(linear(0, 60, 100, 0), 30, 35);
        QTest::newRow("cut by both breaks: three pieces")
            << Values{0, 50} << Values{0, 50} << bx2 << by2
            << Runs{through(bx2, by2, {{0, 0}, {10, 10}}), through(bx2, by2, {{15, 15}, {30, 30}}),
                    through(bx2, by2, {{35, 35}, {50, 50}})};
        // Y 10...20 cut at t 1/6...1/2 and X at 1/3...2/3 overlap: two pieces.
        const auto bx3 = broken(linear(0, 30, 0, 100), 10, 20), by3 = broken(linear(0, 40, 100, 0), 10, 20);
        QTest::newRow("overlapping cuts merge")
            << Values{0, 30} << Values{5, 35} << bx3 << by3
            << Runs{through(bx3, by3, {{0, 5}, {5, 10}}), through(bx3, by3, {{20, 25}, {30, 35}})};
        // The cuts lie at the break's data values 10 and 100, at linear fractions of the segment.
        const auto logBroken = broken(logarithmic(1, 1000, 100, 0), 10, 100);
        QTest::newRow("a break on a logarithmic axis")
            << Values{1, 4} << Values{1, 1000} << mx << logBroken
            << Runs{through(mx, logBroken, {{1, 1}, {1 + 3 * 9 / 999.0, 10}}),
                    through(mx, logBroken, {{1 + 3 * 99 / 999.0, 100}, {4, 1000}})};
    }
    void runs() {
        QFETCH(Values, x);
        QFETCH(Values, y);
        QFETCH(PlotRenderer::Mapper, mx);
        QFETCH(PlotRenderer::Mapper, my);
        QFETCH(Runs, expected);
        const Runs got = PlotRenderer::lineRuns(x, y, mx, my);
        QVERIFY2(near(got, expected), qPrintable(describe(got) + " instead of " + describe(expected)));
    }

    // A long clean curve is one run holding every point.
    void longCurveIsOneRun() {
        Values x(10000), y(10000);
        for (std::size_t i = 0; i < x.size(); ++i) x[i] = y[i] = static_cast<double>(i) / 1000;
        const Runs got = PlotRenderer::lineRuns(x, y, linear(0, 10, 0, 100), linear(0, 10, 100, 0));
        QCOMPARE(got.size(), std::size_t(1));
        QCOMPARE(got[0].size(), x.size());
        QCOMPARE(got[0].back().x, 99.99);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(LineRunsTest)

}  // namespace line_runs_test

#include "LineRunsTest.moc"

// Axis mapping: linear, logarithmic, reversed and broken axes, the ±50 clamp, values that map to
// nothing, inversion (exact outside the break's gap, the break's lower value inside it), and the
// batch mapping giving map's own numbers.
#include <QtTest>

#include <cmath>
#include <limits>

#include "app/render/graph/renderer/PassMemo.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "support/QtTestMain.hpp"
#include "support/SharedMetaTypes.hpp"

namespace plot_renderer_mapper_test {

using namespace lumetrax;
using Mapper = PlotRenderer::Mapper;


namespace {

// Page coordinates run from start at lo to end at hi, so a start greater than end gives an axis
// that grows upwards on the page. The reversed flag is separate: it swaps which end lo lands on
// without touching start and end.
Mapper linear(double lo, double hi, double start, double end, bool reversed = false) {
    Mapper m;
    m.lo = lo, m.hi = hi, m.start = start, m.end = end, m.reversed = reversed;
    return m;
}

// The limits stay data values, not exponents. Limits without a logarithm are accepted here, since
// some rows need such an axis to expect no value.
Mapper logarithmic(double lo, double hi, double start, double end, bool reversed = false) {
    Mapper m = linear(lo, hi, start, end, reversed);
    m.log = true;
    return m;
}

// The mapper is taken by value, so the caller's one keeps its unbroken axis. The edges are data
// values, on a logarithmic axis too.
Mapper broken(Mapper m, double lower, double upper) {
    m.breakRange = AxisBreak{lower, upper};
    return m;
}

// NaN compares unequal even to itself, so the tests must ask std::isnan about it before comparing
// with a tolerance.
constexpr double none = NAN;  // a row expecting no value

}  // namespace

class PlotRendererMapperTest : public QObject {
    Q_OBJECT
private slots:
    // These rows also feed mapAllMatchesMap, which fetches "mapper" and "value" by name, so a
    // renamed column must be changed in both tests.
    void map_data() {
        QTest::addColumn<Mapper>("mapper");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        Mapper x = linear(0, 10, 100, 300);
        QTest::newRow("linear middle") << x << 5.0 << 200.0;
        QTest::newRow("linear lo") << x << 0.0 << 100.0;
        QTest::newRow("linear hi") << x << 10.0 << 300.0;
        // Values off the axis are extrapolated: -5 is half an axis length before lo, hence 100 -
        // 0.5 * 200 = 0.
        QTest::newRow("linear below") << x << -5.0 << 0.0;
        QTest::newRow("y axis upwards") << linear(0, 10, 300, 100) << 7.5 << 150.0;
        QTest::newRow("reversed lo at end") << linear(0, 10, 100, 300, true) << 0.0 << 300.0;
        QTest::newRow("reversed hi at start") << linear(0, 10, 100, 300, true) << 10.0 << 100.0;
        // Reversal turns the fraction f into 1 - f: 0.25 becomes 0.75, and 100 + 0.75 * 200 = 250.
        QTest::newRow("reversed quarter") << linear(0, 10, 100, 300, true) << 2.5 << 250.0;
        // A zero span leaves no fraction to compute, so even the value equal to lo maps to
        // nothing. Inversion differs here and answers lo.
        QTest::newRow("zero span") << linear(3, 3, 0, 100) << 3.0 << none;
        QTest::newRow("NaN") << x << double(NAN) << none;
        QTest::newRow("infinity") << x << double(INFINITY) << none;
        QTest::newRow("1000 lengths above clamps to 50") << linear(0, 1, 0, 100) << 1000.0 << 5000.0;
        QTest::newRow("1000 lengths below clamps to -50") << linear(0, 1, 0, 100) << -1000.0 << -5000.0;
        // This row fixes the order of the two steps. Reversing first gives 1 - 1000 = -999,
        // clamped to -50 and so -5000; clamping first would give 1 - 50 = -49 and so -4900.
        QTest::newRow("clamp after reversal") << linear(0, 1, 0, 100, true) << 1000.0 << -5000.0;

        Mapper l = logarithmic(1, 1000, 0, 300);
        QTest::newRow("log decade") << l << 10.0 << 100.0;
        QTest::newRow("log two decades") << l << 100.0 << 200.0;
        QTest::newRow("log sqrt(10)") << l << std::sqrt(10.0) << 50.0;
        QTest::newRow("log zero") << l << 0.0 << none;
        QTest::newRow("log negative") << l << -10.0 << none;
        // The value 10 has a logarithm but the lower limit has none, so the whole axis maps
        // nothing.
        QTest::newRow("log with lo zero") << logarithmic(0, 1000, 0, 300) << 10.0 << none;
        QTest::newRow("log with lo negative") << logarithmic(-1, 1000, 0, 300) << 10.0 << none;
        QTest::newRow("log zero span") << logarithmic(10, 10, 0, 300) << 10.0 << none;
        QTest::newRow("log reversed") << logarithmic(1, 1000, 0, 300, true) << 10.0 << 200.0;

        // Visible span 80, k = 0.965 / 80 = 0.0120625.
        Mapper b = broken(linear(0, 100, 0, 1000), 40, 60);
        QTest::newRow("break first piece") << b << 20.0 << 241.25;
        QTest::newRow("break lower edge") << b << 40.0 << 482.5;
        // Both edges of the break belong to the visible pieces. The upper one comes after the gap
        // of 0.035: 40 * k + 0.035 = 0.5175 of 1000.
        QTest::newRow("break upper edge") << b << 60.0 << 517.5;
        // The hidden 20 units are taken off and the gap is added: (80 - 20) * k + 0.035 = 0.75875.
        QTest::newRow("break second piece") << b << 80.0 << 758.75;
        QTest::newRow("break hi") << b << 100.0 << 1000.0;
        QTest::newRow("inside the break") << b << 50.0 << none;
        QTest::newRow("just inside the break") << b << 40.000001 << none;
        // The break is worked out before the reversal: 80 gives 0.75875 as on the unreversed axis,
        // then 1 - 0.75875 = 0.24125.
        QTest::newRow("break reversed") << broken(linear(0, 100, 0, 1000, true), 40, 60) << 80.0 << 241.25;
        // The break takes away 20 units of a span of 10, so no visible span is left to scale by.
        // In the next row exactly zero is left, with the same result.
        QTest::newRow("break wider than the axis") << broken(linear(0, 10, 0, 100), -5, 15) << 2.0 << none;
        QTest::newRow("break as wide as the axis") << broken(linear(0, 10, 0, 100), 0, 10) << 0.0 << none;
        QTest::newRow("break on an axis of zero span") << broken(linear(5, 5, 0, 100), 1, 2) << 5.0 << none;

        // Decades: visible 4 − 1 = 3, k = 0.965 / 3.
        Mapper lb = broken(logarithmic(1, 1e4, 0, 1000), 10, 100);
        QTest::newRow("log break first piece") << lb << 10.0 << 1000 * 0.965 / 3;
        // The value 1000 is three decades up, one of them hidden by the break, so two visible
        // decades plus the gap lie before it: about 678.33.
        QTest::newRow("log break second piece") << lb << 1000.0 << 1000 * (2 * 0.965 / 3 + 0.035);
        QTest::newRow("log break upper edge") << lb << 100.0 << 1000 * (0.965 / 3 + 0.035);
        QTest::newRow("log break inside") << lb << 50.0 << none;
        QTest::newRow("log break zero") << lb << 0.0 << none;
        QTest::newRow("log break with a negative lower")
            << broken(logarithmic(1, 1e4, 0, 1000), -1, 100) << 1000.0 << none;
    }
    void map() {
        QFETCH(Mapper, mapper);
        QFETCH(double, value);
        QFETCH(double, expected);
        std::optional<double> got = mapper.map(value);
        // Rows without a value take their own branch, because a comparison with NaN is false and
        // the tolerance check below could not pass.
        if (std::isnan(expected)) {
            QVERIFY2(!got, qPrintable(QString("mapped to %1").arg(got.value_or(0))));
        } else {
            QVERIFY(got.has_value());
            // The tolerance is relative for large numbers but never below 1e-9, so that an
            // expected 0 still leaves room for rounding.
            QVERIFY2(std::abs(*got - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                     qPrintable(QString("%1 instead of %2").arg(*got, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }
    }

    // The batch form gives exactly map's numbers, NaN where map gives none, on every mapping of
    // the table and around each of its values.
    void mapAllMatchesMap_data() { map_data(); }
    void mapAllMatchesMap() {
        QFETCH(Mapper, mapper);
        QFETCH(double, value);
        const double inf = std::numeric_limits<double>::infinity();
        // Besides values derived from the row's own, the list holds the special cases for each
        // mapper: not a number, both infinities, zero, and a value large enough to reach the
        // clamp.
        const std::vector<double> values{value, -value, value * 1.5 + 1, value / 3, NAN, inf, -inf, 0.0, 1e300};
        // The output is sized beforehand because mapAll gets a bare pointer and cannot grow it.
        std::vector<double> out(values.size());
        mapper.mapAll(values, out.data());
        for (std::size_t i = 0; i < values.size(); ++i) {
            const std::optional<double> one = mapper.map(values[i]);
            if (!one)
                QVERIFY2(std::isnan(out[i]), qPrintable(QString("value %1 gave %2").arg(values[i]).arg(out[i])));
            else
                QCOMPARE(out[i], *one);
        }
    }

    // A long curve's page points are mapped in stretches on several threads: the points and
    // their indices are those of mapping value by value, in order, points that map to nothing
    // (here values at or below zero on a logarithmic axis, some at the ends of stretches) left
    // out, with and without memory handed on from an earlier pass.
    void pagePointsOfALongCurve_data() {
        QTest::addColumn<int>("dropEvery");
        QTest::newRow("every point kept") << 0;
        QTest::newRow("every 7th left out") << 7;
        QTest::newRow("all but the last left out") << -1;
    }
    void pagePointsOfALongCurve() {
        QFETCH(int, dropEvery);
        // The count is prime, so it cannot be cut into several stretches of equal length.
        const std::size_t n = 1'000'003;
        Series s;
        s.x.resize(n);
        s.y.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            // x runs from 0.25 to 999.25, inside the 0 to 1000 axis, so y alone decides whether a
            // point is left out.
            s.x[i] = static_cast<double>(i % 1000) + 0.25;
            // The remainder is taken only for a positive dropEvery, so neither zero nor -1 reaches
            // it. Index 250'000 leaves 2 when divided by 7 and needs its own condition to be
            // dropped.
            const bool dropped = dropEvery > 0 ? i % static_cast<std::size_t>(dropEvery) == 3 || i == 250'000 || i == 499'999
                                               : dropEvery < 0 && i + 1 < n;
            s.y[i] = dropped ? -1.0 : 1.0 + static_cast<double>(i % 97);
        }
        const Mapper mx = linear(0, 1000, 50, 750), my = logarithmic(1, 100, 500, 20);
        std::vector<Point> points;
        std::vector<std::size_t> indices;
        // The reference result: a point counts only if both coordinates map, and its index in the
        // series is stored at the same position as the point.
        for (std::size_t i = 0; i < n; ++i) {
            const std::optional<double> u = mx.map(s.x[i]), v = my.map(s.y[i]);
            if (!u || !v) continue;
            points.push_back({*u, *v});
            indices.push_back(i);
        }
        PassMemo memo;
        // The first pass starts with an empty memo, the second with the vectors the first handed
        // back. Leftover contents or sizes in them would show up as differences.
        for (int pass = 0; pass < 2; ++pass) {
            PlotRenderer::PagePoints page = PlotRenderer::PagePoints::of(s, mx, my, &memo);
            // The sizes must be compared first, as std::equal below reads as many elements from
            // page.points as the reference holds.
            QCOMPARE(page.points.size(), points.size());
            QVERIFY(page.indices == indices);
            QVERIFY(std::equal(points.begin(), points.end(), page.points.begin(),
                               [](const Point& a, const Point& b) { return a.x == b.x && a.y == b.y; }));
            // Moving the vectors empties page, so this has to follow the comparisons.
            memo.points.push_back(std::move(page.points));
            memo.indices.push_back(std::move(page.indices));
        }
    }

    // Values off the axis are fine here as long as they stay within 50 axis lengths, since a
    // clamped value could not be recovered. Values inside a break are left out because they map to
    // nothing.
    void invertGivesBackTheValue_data() {
        QTest::addColumn<Mapper>("mapper");
        QTest::addColumn<QList<double>>("values");
        QList<double> wide = {-3, 0, 0.5, 7, 10, 12.5, 1e-3};
        QList<double> positive = {0.01, 1, 3.3, 10, 999, 1000, 2e3};
        QTest::newRow("linear") << linear(0, 10, 100, 300) << wide;
        QTest::newRow("linear y") << linear(-2, 10, 300, 20) << wide;
        QTest::newRow("reversed") << linear(0, 10, 100, 300, true) << wide;
        QTest::newRow("logarithmic") << logarithmic(1, 1000, 0, 300) << positive;
        QTest::newRow("logarithmic reversed") << logarithmic(1, 1000, 0, 300, true) << positive;
        // Both 40 and 60 are included: 60 maps to 517.5, the far edge of the gap, and must come
        // back as 60 rather than as the lower edge.
        QTest::newRow("broken") << broken(linear(0, 100, 0, 1000), 40, 60)
                                << QList<double>{-10, 0, 20, 40, 60, 99, 130};
        QTest::newRow("broken reversed") << broken(linear(0, 100, 500, 100, true), 40, 60)
                                         << QList<double>{0, 39.9, 40, 60, 60.1, 100};
        QTest::newRow("broken logarithmic")
            << broken(logarithmic(1, 1e4, 0, 1000), 10, 100) << QList<double>{0.5, 1, 5, 10, 100, 500, 1e4};
    }
    void invertGivesBackTheValue() {
        QFETCH(Mapper, mapper);
        QFETCH(QList<double>, values);
        for (double v : values) {
            std::optional<double> p = mapper.map(v);
            QVERIFY(p.has_value());
            std::optional<double> back = mapper.invert(*p);
            QVERIFY(back.has_value());
            QVERIFY2(std::abs(*back - v) <= 1e-9 * std::max(1.0, std::abs(v)),
                     qPrintable(QString("%1 came back as %2").arg(v).arg(*back, 0, 'g', 17)));
        }
    }

    void invert_data() {
        QTest::addColumn<Mapper>("mapper");
        QTest::addColumn<double>("coordinate");
        QTest::addColumn<double>("expected");
        QTest::newRow("no clamping outside the axis") << linear(0, 10, 100, 300) << -100.0 << -10.0;
        // One data unit is 20 page units, giving 49995. The coordinate lies about 5000 axis
        // lengths out, far past the limit that map clamps to.
        QTest::newRow("far outside") << linear(0, 10, 100, 300) << 1e6 << (1e6 - 100) / 20;
        QTest::newRow("start equals end") << linear(0, 10, 100, 100) << 100.0 << none;
        QTest::newRow("log start equals end") << logarithmic(1, 10, 5, 5) << 5.0 << none;
        QTest::newRow("log with lo zero") << logarithmic(0, 10, 0, 100) << 50.0 << none;
        QTest::newRow("inside the gap") << broken(linear(0, 100, 0, 1000), 40, 60) << 500.0 << 40.0;
        QTest::newRow("gap edge") << broken(linear(0, 100, 0, 1000), 40, 60) << 482.5 << 40.0;
        // The gap runs from about 321.67 to 356.67 on the page, so 340 falls inside it and answers
        // the lower edge.
        QTest::newRow("inside a log gap") << broken(logarithmic(1, 1e4, 0, 1000), 10, 100) << 340.0 << 10.0;
        QTest::newRow("break wider than the axis") << broken(linear(0, 10, 0, 100), -5, 15) << 50.0 << none;
        // The coordinate is a million axis lengths of one decade each, and ten to that power does
        // not fit a double, so there is no value.
        QTest::newRow("log overflow") << logarithmic(1, 10, 0, 1) << 1e6 << none;
        QTest::newRow("zero span answers lo") << linear(3, 3, 0, 100) << 40.0 << 3.0;
    }
    void invert() {
        QFETCH(Mapper, mapper);
        QFETCH(double, coordinate);
        QFETCH(double, expected);
        std::optional<double> got = mapper.invert(coordinate);
        if (std::isnan(expected)) {
            QVERIFY(!got);
        } else {
            QVERIFY(got.has_value());
            QVERIFY2(std::abs(*got - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                     qPrintable(QString("%1 instead of %2").arg(*got, 0, 'g', 17).arg(expected)));
        }
    }

    // The two edges of a break lie 0.035 of the axis length apart.
    void breakEdgesAreAGapApart() {
        // With 200 units visible over a length of 400, 0 maps to 116.5 and 100 to 130.5, which are
        // 14 = 0.035 * 400 apart. The nonzero start and lo show that the gap depends on the length
        // alone.
        Mapper m = broken(linear(-50, 250, 20, 420), 0, 100);
        QVERIFY(std::abs(*m.map(100) - *m.map(0) - 0.035 * 400) < 1e-9);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(PlotRendererMapperTest)

}  // namespace plot_renderer_mapper_test

#include "PlotRendererMapperTest.moc"

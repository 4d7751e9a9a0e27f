// The forms category names take, in their order, with fixed metrics: eight names "Aaaa Bbbb Cccc"
// at 10 points (5 a character, 10 high, words 20 wide) under ticks a given distance apart, with a
// given depth of room: level, wrapped onto two and three lines, slanted, upright, each at smaller
// sizes down to the floor, then shortened, then fewer of them shown.
#include <QtTest>

#include <cmath>
#include <string>
#include <vector>

#include "app/render/graph/PlotFixtures.hpp"
#include "app/render/graph/page/NameRows.hpp"
#include "support/QtTestMain.hpp"

namespace name_rows_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// Eight names "Aaaa Bbbb Cccc", or by turns that and "Aaaa Bbbb Dddd".
std::vector<MeasuredText> eightNames(const TextService& service, bool alternate = false) {
    std::vector<MeasuredText> names;
    for (int i = 0; i < 8; ++i) {
        const char* name = alternate && i % 2 == 1 ? "Aaaa Bbbb Dddd" : "Aaaa Bbbb Cccc";
        StyledText t{{TextRun{name, Font::named("Helvetica", 10), std::nullopt, std::nullopt}}};
        const Size s = service.size(t);
        names.push_back({std::move(t), s});
    }
    return names;
}

}  // namespace

class NameRowsTest : public QObject {
    Q_OBJECT
private slots:
    void forms_data() {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("depth");
        QTest::addColumn<int>("stand");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("first");  // the first name's first line as drawn
        QTest::addColumn<int>("every");
        const double inf = INFINITY;
        const int level = int(NameStand::level), wrapped = int(NameStand::wrapped), slanted = int(NameStand::slanted),
                  upright = int(NameStand::upright);
        // One line needs 70 + 2.5 apart; two ("Aaaa Bbbb" / "Cccc") 45 + 2.5; three 20 + 2.5, 30 deep.
        QTest::newRow("level") << 80.0 << inf << level << 1 << 10.0 << QString("") << 1;
        QTest::newRow("two lines") << 50.0 << inf << wrapped << 2 << 10.0 << QString("Aaaa Bbbb") << 1;
        QTest::newRow("three lines") << 25.0 << 100.0 << wrapped << 3 << 10.0 << QString("Aaaa") << 1;
        // Slanted: (10 + 2.5) / sin 45° = 17.7 apart, 0.707 × (70 + 10) = 56.6 deep.
        QTest::newRow("slanted") << 20.0 << 100.0 << slanted << 1 << 10.0 << QString("") << 1;
        // 50 deep: slanted at 14/15 of the size would be 52.8 deep; at 13/15, three lines fit
        // again (17.3 + 2.2 apart), before the names turn at that size.
        QTest::newRow("three lines, smaller") << 20.0 << 50.0 << wrapped << 3 << 10.0 * 13 / 15 << QString("Aaaa") << 1;
        // Upright: 12.5 apart, 70 deep.
        QTest::newRow("upright") << 13.0 << 100.0 << upright << 1 << 10.0 << QString("") << 1;
        // 40 deep: not even at the floor (56); shortened upright lines of 40 show more than level
        // lines of 11: "Aaaa Bbbb…" at 8 points, alike, as the names are the same in full.
        QTest::newRow("shortened") << 13.0 << 40.0 << upright << 1 << 8.0 << QString("Aaaa Bbbb\u2026") << 1;
        // 5 apart: upright names at the floor (8 high, 2 apart) need 10: every second one.
        QTest::newRow("thinned") << 5.0 << 100.0 << upright << 1 << 8.0 << QString("Aaaa Bbbb Cccc") << 2;
    }
    void forms() {
        QFETCH(double, spacing);
        QFETCH(double, depth);
        QFETCH(int, stand);
        QFETCH(int, lines);
        QFETCH(double, size);
        QFETCH(QString, first);
        QFETCH(int, every);
        const FixedTextService fixed;
        const std::vector<MeasuredText> names = eightNames(fixed);
        const std::vector<double> major{1, 2, 3, 4, 5, 6, 7, 8};
        NameRows rows(names, major, 2.5, 10, 0.8, true, false, fixed);
        const Rect plot{100, 50, 8 * spacing, 200};
        const PlotRenderer::Mapper mx = linear(0.5, 8.5, plot.minX(), plot.maxX());
        NameRows::Room room;
        room.below = depth;
        const NameRows::Stand got = rows.stand(mx, plot, room);
        QCOMPARE(int(got.fit.stand), stand);
        QCOMPARE(int(got.fit.thinning.every), every);
        const TickLabelRow row = rows.row(got, true);
        if (first.isEmpty()) {
            // Drawn as they are.
            QVERIFY(row.lines.empty());
            return;
        }
        QCOMPARE(row.lines.size(), names.size());
        const std::vector<MeasuredText>& drawn = row.lines.front();
        QCOMPARE(int(drawn.size()), lines);
        QCOMPARE(QString::fromStdString(drawn.front().text.string()), first);
        QVERIFY2(std::abs(drawn.front().text.runs.front().font->size - size) < 1e-9,
                 qPrintable(QString::number(drawn.front().text.runs.front().font->size)));
        // No deeper than the room.
        QVERIFY(row.depth <= depth + 1e-9);
    }

    // Names are not shortened to fewer than four letters, nor so that one reads as the beginning
    // of another: fewer of them are shown, every second, third … one, whole where a form holds
    // those, else shortened; none where not even one would read.
    void readableOrFewer_data() {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("depth");
        QTest::addColumn<bool>("alternate");
        QTest::addColumn<int>("stand");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("first");  // the first name's first line; empty: none drawn
        QTest::addColumn<int>("every");
        const int wrapped = int(NameStand::wrapped), upright = int(NameStand::upright);
        // 18 deep: an upright line keeps "Aaa…" of each name (4 a character at the floor, the
        // level lines 11 wide hold less); every second name, 26 apart, stands whole upright on
        // three lines (24 + 2 apart, 16 deep).
        QTest::newRow("too few letters") << 13.0 << 18.0 << false << upright << 3 << QString("Aaaa") << 2;
        // 40 deep: upright lines keep "Aaaa Bbbb…", which would stand for "… Cccc" and "… Dddd"
        // alike; every second name wraps whole on three lines 16 wide.
        QTest::newRow("alike") << 13.0 << 40.0 << true << wrapped << 3 << QString("Aaaa") << 2;
        // 6 deep, less than a line: no name reads.
        QTest::newRow("none") << 13.0 << 6.0 << false << upright << 0 << QString() << 9;
    }
    void readableOrFewer() {
        QFETCH(double, spacing);
        QFETCH(double, depth);
        QFETCH(bool, alternate);
        QFETCH(int, stand);
        QFETCH(int, lines);
        QFETCH(QString, first);
        QFETCH(int, every);
        const FixedTextService fixed;
        const std::vector<MeasuredText> names = eightNames(fixed, alternate);
        const std::vector<double> major{1, 2, 3, 4, 5, 6, 7, 8};
        NameRows rows(names, major, 2.5, 10, 0.8, true, false, fixed);
        const Rect plot{100, 50, 8 * spacing, 200};
        NameRows::Room room;
        room.below = depth;
        const NameRows::Stand got = rows.stand(linear(0.5, 8.5, plot.minX(), plot.maxX()), plot, room);
        QCOMPARE(int(got.fit.thinning.every), every);
        const TickLabelRow row = rows.row(got, true);
        if (first.isEmpty()) {
            for (std::size_t i = 0; i < names.size(); ++i) QVERIFY(!row.thinning.shows(i));
            return;
        }
        QCOMPARE(int(got.fit.stand), stand);
        QCOMPARE(int(got.fit.thinning.first), 0);
        QCOMPARE(int(row.lines.front().size()), lines);
        QCOMPARE(QString::fromStdString(row.lines.front().front().text.string()), first);
        QVERIFY(row.depth <= depth + 1e-9);
    }

    // Once turned within a layout, the names stay turned on a wider plot.
    void formsNeverGoBack() {
        const FixedTextService fixed;
        const std::vector<MeasuredText> names = eightNames(fixed);
        const std::vector<double> major{1, 2, 3, 4, 5, 6, 7, 8};
        NameRows rows(names, major, 2.5, 10, 0.8, true, false, fixed);
        const Rect narrow{100, 50, 8 * 13, 200}, wide{100, 50, 8 * 80, 200};
        QCOMPARE(rows.stand(linear(0.5, 8.5, narrow.minX(), narrow.maxX()), narrow, {}).fit.stand, NameStand::upright);
        QCOMPARE(rows.stand(linear(0.5, 8.5, wide.minX(), wide.maxX()), wide, {}).fit.stand, NameStand::upright);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(NameRowsTest)

}  // namespace name_rows_test

#include "NameRowsTest.moc"

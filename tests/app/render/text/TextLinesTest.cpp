// A text set within a length, measured with fixed metrics (each character half its size wide, a
// line as high as its size): the pieces between line breaks, the narrowest wrap onto two and three
// lines, lines filled and the last shortened, the ellipsis after whole characters, and the order
// of the steps: smaller down to the floor, then on more lines, then shortened at the floor.
#include <QtTest>

#include <string>
#include <vector>

#include "app/render/text/TextLines.hpp"
#include "support/QtTestMain.hpp"

namespace text_lines_test {

using namespace lumetrax;

namespace {

const FixedTextService fixed;

StyledText plain(const std::string& s, double size = 10) {
    return StyledText{{TextRun{s, Font::named("Helvetica", size), std::nullopt, std::nullopt}}};
}

MeasuredText measured(const std::string& s, double size = 10) {
    const StyledText t = plain(s, size);
    return {t, fixed.size(t)};
}

QStringList strings(const std::vector<MeasuredText>& lines) {
    QStringList out;
    for (const MeasuredText& line : lines) out << QString::fromStdString(line.text.string());
    return out;
}

}  // namespace

class TextLinesTest : public QObject {
    Q_OBJECT
private slots:
    void pieces() {
        const TextLines::Pieces p = TextLines::pieces(plain("Sao Tome  and Principe"), fixed);
        QCOMPARE(p.size(), std::size_t(4));
        QCOMPARE(p.widths, (std::vector<double>{15, 20, 15, 40}));
        QCOMPARE(p.blanks, (std::vector<double>{5, 10, 5, 0}));
        QCOMPARE(p.height, 10.0);
        // "Tome  and": 20 + 10 + 15.
        QCOMPARE(p.lineWidth(1, 3), 45.0);
    }

    void narrowestWrap_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QStringList>("wrapped");
        QTest::addColumn<double>("widest");
        QTest::newRow("one line") << "Bosnia and Herzegovina" << 1 << QStringList{"Bosnia and Herzegovina"} << 110.0;
        // "Bosnia and" (50) / "Herzegovina" (55) beats "Bosnia" / "and Herzegovina" (75).
        QTest::newRow("two lines") << "Bosnia and Herzegovina" << 2 << QStringList{"Bosnia and", "Herzegovina"} << 55.0;
        QTest::newRow("three lines") << "Central African Republic" << 3 << QStringList{"Central", "African", "Republic"}
                                     << 40.0;
        // No line is narrower than the widest word: three lines fill only two.
        QTest::newRow("three lines, two needed") << "West Bank" << 3 << QStringList{"West", "Bank"} << 20.0;
        QTest::newRow("one word") << "Waseca" << 3 << QStringList{"Waseca"} << 30.0;
        // Chinese breaks between characters: ten of them on three lines of at most four.
        QTest::newRow("Chinese") << QString::fromUtf8("波斯尼亚和黑塞哥维那") << 3
                                 << QStringList{QString::fromUtf8("波斯尼亚"), QString::fromUtf8("和黑塞哥"),
                                                QString::fromUtf8("维那")}
                                 << 20.0;
    }
    void narrowestWrap() {
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(QStringList, wrapped);
        QFETCH(double, widest);
        const StyledText t = plain(text.toStdString());
        const TextLines::Pieces p = TextLines::pieces(t, fixed);
        const TextLines::Wrap wrap = TextLines::narrowest(p, lines);
        QCOMPARE(wrap.widest, widest);
        const std::vector<MeasuredText> made = TextLines::lines(t, p, wrap, fixed);
        QCOMPARE(strings(made), wrapped);
        for (const MeasuredText& line : made) QVERIFY(line.size.width <= widest + 1e-9);
    }

    void shortened() {
        // 60 wide; with the ellipsis (5) at most 40: seven characters, the blank before it dropped.
        QCOMPARE(TextLines::shortened(plain("Trinidad and"), 40, fixed).text.string(), std::string("Trinida\u2026"));
        QCOMPARE(TextLines::shortened(plain("Sao Tome"), 25, fixed).text.string(), std::string("Sao\u2026"));
        QCOMPARE(TextLines::shortened(plain("Sao Tome"), 40, fixed).text.string(), std::string("Sao Tome"));
        QCOMPARE(TextLines::shortened(plain("Sao Tome"), 2, fixed).text.string(), std::string("\u2026"));
        // A character of several code points is never split: "e" and the ellipsis would fit 12.
        QCOMPARE(TextLines::shortened(plain("e\u0301te\u0301"), 12, fixed).text.string(), std::string("\u2026"));
        QCOMPARE(TextLines::shortened(plain("e\u0301te\u0301"), 15, fixed).text.string(), std::string("e\u0301\u2026"));
        // Thai only where a word ends: "อุณหภูมิ|เฉลี่ย" at 45 keeps its first word, never the
        // leading vowel "เ" of the second without its syllable.
        QCOMPARE(TextLines::shortened(plain("\u0E2D\u0E38\u0E13\u0E2B\u0E20\u0E39\u0E21\u0E34\u0E40\u0E09\u0E25\u0E35"
                                            "\u0E48\u0E22"),
                                      50, fixed)
                     .text.string(),
                 std::string("\u0E2D\u0E38\u0E13\u0E2B\u0E20\u0E39\u0E21\u0E34\u2026"));
        // The cut keeps the runs' styles.
        StyledText two = plain("CO");
        two.runs.push_back(TextRun{"2 flux", Font::named("Helvetica", 7), std::nullopt, -1.6});
        const MeasuredText cut = TextLines::shortened(two, 24, fixed);
        QCOMPARE(cut.text.runs.size(), std::size_t(2));
        QCOMPARE(cut.text.runs[1].text, std::string("2 f\u2026"));
        QCOMPARE(*cut.text.runs[1].baselineOffset, -1.6);
    }

    void filled() {
        const StyledText t = plain("Bosnia and Herzegovina");
        const TextLines::Pieces p = TextLines::pieces(t, fixed);
        // Lines of 50: "Bosnia and", then "Herzegovina" shortened.
        QCOMPARE(strings(TextLines::filled(t, p, 2, 50, fixed)),
                 (QStringList{"Bosnia and", QString::fromUtf8("Herzegovi\u2026")}));
        // A first word too wide for a line of its own ends the text there.
        QCOMPARE(strings(TextLines::filled(t, p, 3, 25, fixed)), (QStringList{QString::fromUtf8("Bosn\u2026")}));
        QCOMPARE(strings(TextLines::filled(t, p, 3, 60, fixed)), (QStringList{"Bosnia and", "Herzegovina"}));
    }

    // 200 characters wide … at 10 points: fits; smaller; two lines; shortened at the floor.
    void fitted_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("length");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("size");
        const QString life = "Life expectancy at birth (years)";  // 32 characters, 160 wide
        QTest::newRow("fits") << life << 160.0 << QStringList{life} << 10.0;
        QTest::newRow("smaller") << life << 128.0 << QStringList{life} << 8.0;
        // 120 would need 7.5: the floor, 0.8 of the size, is higher. Two lines at 10 points, the
        // wider "at birth (years)" 80 wide ("Life expectancy at" would be 90).
        QTest::newRow("two lines") << life << 120.0 << QStringList{"Life expectancy", "at birth (years)"} << 10.0;
        // Lines of 80 do not fit 64 at the size: at 64 / 80 of it.
        QTest::newRow("two lines, smaller")
            << life << 64.0 << QStringList{"Life expectancy", "at birth (years)"} << 8.0;
        // 60 would need 7.5 on two lines: at the floor (4 points a character), lines of 15.
        QTest::newRow("shortened at the floor")
            << life << 60.0 << QStringList{"Life expectancy", QString::fromUtf8("at birth (year\u2026")} << 8.0;
        QTest::newRow("no room") << life << 0.0 << QStringList{} << 10.0;
        // Lines the text breaks itself are lines of their own (28 characters, 140 wide on one).
        QTest::newRow("its own lines") << "Gross investment\nmillion USD" << 160.0
                                       << QStringList{"Gross investment", "million USD"} << 10.0;
        // The first, 120 wide, fits 96 at 8 points; the second, which fits, takes its size.
        QTest::newRow("its own lines, one smaller") << "Life expectancy at birth\r\nyears" << 96.0
                                                    << QStringList{"Life expectancy at birth", "years"} << 8.0;
    }
    void fitted() {
        QFETCH(QString, text);
        QFETCH(double, length);
        QFETCH(QStringList, lines);
        QFETCH(double, size);
        const std::vector<MeasuredText> made = TextLines::fitted(measured(text.toStdString()), length, 0.8, 2, fixed);
        QCOMPARE(strings(made), lines);
        for (const MeasuredText& line : made) {
            QVERIFY2(std::abs(line.text.runs.front().font->size - size) < 1e-9,
                     qPrintable(QString::number(line.text.runs.front().font->size)));
            QVERIFY(line.size.width <= length + 1e-9);
            QCOMPARE(line.size, fixed.size(line.text));
        }
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TextLinesTest)

}  // namespace text_lines_test

#include "TextLinesTest.moc"

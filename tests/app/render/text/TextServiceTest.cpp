// Text measuring: the line layout of styled runs (ascent with baseline offsets, descent, run
// positions) with fixed metrics, and the Pango service's metrics, linear widths, font fallback
// and faces.
#include <QtTest>

#include "app/render/text/TextService.hpp"
#include "support/QtTestMain.hpp"

namespace text_service_test {

using namespace lumetrax;

class TextServiceTest : public QObject {
    Q_OBJECT
private slots:
    void lineLayout() {
        FixedTextService fixed;
        StyledText text{{{"ab", Font::named("A", 10), std::nullopt, std::nullopt},
                         {"", Font::named("A", 50), std::nullopt, std::nullopt},  // empty runs take no part
                         {"c", Font::named("A", 7), std::nullopt, 3.6},
                         {"d", Font::named("A", 7), std::nullopt, -4.0}}};
        TextService::Line line = fixed.layout(text);
        QCOMPARE(line.runs.size(), std::size_t(3));
        // Ascent max(8, 3.6 + 5.6, −4 + 5.6) = 9.2; descent max(2, 1.4 − 3.6, 1.4 + 4) = 5.4.
        QVERIFY(std::abs(line.ascent - 9.2) < 1e-12);
        QVERIFY(std::abs(line.descent - 5.4) < 1e-12);
        QVERIFY(std::abs(line.size().height - 14.6) < 1e-12);
        QCOMPARE(line.runs[1].x, 10.0);
        QCOMPARE(line.runs[2].x, 13.5);
        QCOMPARE(line.width, 17.0);
        QCOMPARE(line.runs[2].offset, -4.0);
    }

    void emptyTextHasNoSize() {
        FixedTextService fixed;
        QCOMPARE(fixed.size(StyledText{}).width, 0.0);
        QCOMPARE(fixed.size(StyledText{}).height, 0.0);
        QCOMPARE(TextService::shared().size(StyledText{{{"", Font::systemFont(12), {}, {}}}}).height, 0.0);
    }

    // Liberation Sans, the metric-compatible Helvetica the program installs: ascent 0.905 and
    // descent 0.212 of the size, unhinted. Helvetica itself measures as whichever compatible font
    // fontconfig serves for it (Ghostscript's URW fonts win where present), and the system font
    // as Helvetica.
    void helveticaMetrics() {
        const TextService& pango = TextService::shared();
        TextService::FontMetrics liberation = pango.metrics(Font::named("Liberation Sans", 20));
        QVERIFY2(std::abs(liberation.ascender - 0.905 * 20) < 0.05, qPrintable(QString::number(liberation.ascender)));
        QVERIFY2(std::abs(liberation.descender + 0.212 * 20) < 0.05, qPrintable(QString::number(liberation.descender)));
        TextService::FontMetrics m = pango.metrics(Font::named("Helvetica", 20));
        QVERIFY2(m.ascender > 0.7 * 20 && m.ascender < 1.0 * 20, qPrintable(QString::number(m.ascender)));
        QVERIFY2(m.descender < -0.15 * 20 && m.descender > -0.35 * 20, qPrintable(QString::number(m.descender)));
        TextService::FontMetrics system = pango.metrics(Font::systemFont(20));
        QCOMPARE(system.ascender, m.ascender);
    }

    // Unhinted metrics: a text twice the size is twice as wide, at any size, but for Pango's
    // rounding of each glyph's advance to 1/1024 point.
    void widthsScaleLinearly_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("latin") << "Wavelength (nm) 0123456789";
        QTest::newRow("greek") << "λ/μm Δ";
        QTest::newRow("chinese falls back to a CJK font") << "波长 数据";
    }
    void widthsScaleLinearly() {
        QFETCH(QString, text);
        const TextService& pango = TextService::shared();
        std::string t = text.toStdString();
        double w7 = pango.width(t, Font::named("Helvetica", 7));
        double w14 = pango.width(t, Font::named("Helvetica", 14));
        double w28 = pango.width(t, Font::named("Helvetica", 28));
        QVERIFY(w7 > 0);
        double rounding = 2.0 * static_cast<double>(text.size()) / 1024;
        QVERIFY2(std::abs(w14 - 2 * w7) < rounding && std::abs(w28 - 2 * w14) < rounding,
                 qPrintable(QString("%1 %2 %3").arg(w7).arg(w14).arg(w28)));
    }

    // Full-width ideographs are one em wide each: the text is drawn with a CJK font, not as boxes.
    void cjkWidths() {
        double w = TextService::shared().width("数据分析", Font::named("Helvetica", 10));
        QVERIFY2(std::abs(w - 40) < 1, qPrintable(QString::number(w)));
    }

    void boldIsWider() {
        const TextService& pango = TextService::shared();
        Font regular = Font::named("Helvetica", 12), bold = regular;
        bold.bold = true;
        QVERIFY(pango.hasFace(bold));
        QVERIFY(pango.width("Absorbance", bold) > pango.width("Absorbance", regular) + 1);
    }

    void faces_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<bool>("present");
        QTest::newRow("Liberation Sans bold") << "Liberation Sans" << true << false << true;
        QTest::newRow("Times bold italic") << "Times" << true << true << true;
        QTest::newRow("DejaVu Sans italic") << "DejaVu Sans" << false << true << true;
        // Noto Sans CJK has upright faces only; an italic would be a slanted copy.
        QTest::newRow("Noto Sans CJK SC italic") << "Noto Sans CJK SC" << false << true << false;
    }
    void faces() {
        QFETCH(QString, family);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFETCH(bool, present);
        Font f = Font::named(family.toStdString(), 12);
        f.bold = bold;
        f.italic = italic;
        QCOMPARE(TextService::shared().hasFace(f), present);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(TextServiceTest)

}  // namespace text_service_test

#include "TextServiceTest.moc"

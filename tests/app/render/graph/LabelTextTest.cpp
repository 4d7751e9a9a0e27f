// Label text: markup runs as styled text (faces, superscript and subscript sizes and offsets from
// the unreduced size) and the graph's base font with its system-font fallback.
#include <QtTest>

#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "support/QtTestMain.hpp"

namespace label_text_test {

using namespace lumetrax;

namespace {

struct ExpectedRun {
    std::string text;
    double size;
    // Stays empty for text on the baseline, so a run with no shift differs from one shifted by
    // zero. Superscripts are positive and subscripts negative: 3.6 and -1.6 for 10-point text.
    std::optional<double> offset;
    bool bold = false;
    bool italic = false;
};

// Fixed metrics whose families lack some faces.
class FacesMissing : public FixedTextService {
public:
    FacesMissing(bool bold, bool italic) : bold_(bold), italic_(italic) {}
    // Refuses a font only for a face it asks for and the family lacks; a regular font passes. With
    // bold_ false and italic_ true, italic passes while bold and bold italic fail.
    bool hasFace(const Font& f) const override { return (!f.bold || bold_) && (!f.italic || italic_); }

private:
    bool bold_, italic_;
};

Graph graphWithFont(const std::string& name, double size) {
    Graph g;
    g.fontName = name;
    g.fontSize = size;
    return g;
}

}  // namespace

}  // namespace label_text_test
// The macro specialises a Qt template and must stand at global scope, hence the namespace closed
// before it and reopened after. Without it the vector could not be a test column.
Q_DECLARE_METATYPE(std::vector<label_text_test::ExpectedRun>)
namespace label_text_test {

// Qt Test runs each private slot as a test and calls it once per row of the slot with the same
// name plus "_data". A column's name and type must match the QFETCH that reads it.
class LabelTextTest : public QObject {
    Q_OBJECT
private slots:
    void runs_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<std::vector<ExpectedRun>>("expected");
        QTest::newRow("plain") << "Intensity" << std::vector<ExpectedRun>{{"Intensity", 10, std::nullopt}};
        QTest::newRow("superscript") << "cm\\+(2)" << std::vector<ExpectedRun>{{"cm", 10, std::nullopt}, {"2", 7, 3.6}};
        QTest::newRow("subscript") << "H\\-(2)O"
                                   << std::vector<ExpectedRun>{
                                          {"H", 10, std::nullopt}, {"2", 7, -1.6}, {"O", 10, std::nullopt}};
        // The two scripts are siblings: each starts again from the 10-point base, so both are 7
        // points, and the subscript is not reduced twice to 4.9.
        QTest::newRow("caret and underscore")
            << "x^{-1}_{i}" << std::vector<ExpectedRun>{{"x", 10, std::nullopt}, {"-1", 7, 3.6}, {"i", 7, -1.6}};
        // The reduction inside the bold group keeps the face, and the offset is the same 3.6 as
        // for a regular superscript.
        QTest::newRow("bold superscript: face first, then 0.7")
            << "\\b(\\+(n))" << std::vector<ExpectedRun>{{"n", 7, 3.6, true, false}};
        QTest::newRow("italic and bold italic")
            << "\\i(k)\\b(\\i(K))"
            << std::vector<ExpectedRun>{{"k", 10, std::nullopt, false, true}, {"K", 10, std::nullopt, true, true}};
        // The Greek letter and the plain text after it share one font and baseline, so a single
        // run is expected. The later parentheses follow no command and stay literal.
        QTest::newRow("greek") << "\\g(l) (nm)" << std::vector<ExpectedRun>{{"λ (nm)", 10, std::nullopt}};
        // No text means no runs at all, not one run with an empty string.
        QTest::newRow("empty") << "" << std::vector<ExpectedRun>{};
    }
    void runs() {
        QFETCH(QString, markup);
        QFETCH(std::vector<ExpectedRun>, expected);
        FixedTextService fixed;
        Font font = Font::named("Helvetica", 10);
        Color colour{0.1, 0.2, 0.3, 1};
        StyledText text = PlotRenderer::attributed(markup.toStdString(), font, colour, fixed);
        // A failed QCOMPARE leaves the function, so the loop below indexes text.runs only when
        // both counts agree.
        QCOMPARE(text.runs.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const TextRun& run = text.runs[i];
            QCOMPARE(QString::fromStdString(run.text), QString::fromStdString(expected[i].text));
            QVERIFY(run.font.has_value());
            QCOMPARE(run.font->family, std::string("Helvetica"));
            QVERIFY(std::abs(run.font->size - expected[i].size) < 1e-12);
            // Comparing presence first makes it valid to dereference the run's offset on the next
            // line.
            QCOMPARE(run.baselineOffset.has_value(), expected[i].offset.has_value());
            if (expected[i].offset) QVERIFY(std::abs(*run.baselineOffset - *expected[i].offset) < 1e-12);
            QCOMPARE(run.font->bold, expected[i].bold);
            QCOMPARE(run.font->italic, expected[i].italic);
            QVERIFY(run.color == colour);
        }
    }

    // A family without the face keeps the font unchanged; with bold but no bold italic, a bold
    // italic run stays bold.
    void missingFacesLeaveTheFont() {
        Font font = Font::named("Family", 12);
        StyledText noBold = PlotRenderer::attributed("\\b(\\i(x))", font, Color::black(), FacesMissing(false, true));
        QVERIFY(!noBold.runs[0].font->bold);
        QVERIFY(noBold.runs[0].font->italic);
        // The outer bold is granted; adding italic would then need a bold italic face, which this
        // service refuses, so the run keeps the bold it already has.
        StyledText noItalic = PlotRenderer::attributed("\\b(\\i(x))", font, Color::black(), FacesMissing(true, false));
        QVERIFY(noItalic.runs[0].font->bold);
        QVERIFY(!noItalic.runs[0].font->italic);
    }

    // A drawn text keeps its first 10,000 characters (code points, also across runs and in
    // several bytes each) and ends in an ellipsis; shorter texts stay whole.
    void longTextsAreCut_data() {
        QTest::addColumn<QString>("markup");
        QTest::addColumn<QString>("drawn");
        const QString a(10'000, 'a');
        QTest::newRow("10,000 characters stay") << a << a;
        QTest::newRow("a megabyte") << QString(1'000'000, 'b') << QString(10'000, 'b') + QChar(0x2026);
        // 9,998 alphas plus "xy" make 10,000, so the cut falls inside the superscript run and
        // drops "z" and the "w" after it. Each alpha takes two bytes in UTF-8, so a limit counted
        // in bytes would cut far earlier.
        QTest::newRow("Greek across runs") << QString(9'998, QChar(0x3B1)) + "\\+(xyz)w"
                                           << QString(9'998, QChar(0x3B1)) + "xy" + QChar(0x2026);
    }
    void longTextsAreCut() {
        QFETCH(QString, markup);
        QFETCH(QString, drawn);
        const FixedTextService service;
        const StyledText styled =
            PlotRenderer::attributed(markup.toStdString(), Font::named("Helvetica", 10), Color::black(), service);
        // The cut is already in the result of attributed(), before anything is measured or drawn.
        QCOMPARE(QString::fromStdString(styled.string()), drawn);
    }

    void emptyTextMeasuresNothing() {
        StyledText text = PlotRenderer::attributed("", Font::systemFont(12), Color::black());
        QVERIFY(text.empty());
        // The height is zero too: the 12-point font passed in leaves no line height behind when
        // there is no text.
        Size size = TextService::shared().size(text);
        QCOMPARE(size.width, 0.0);
        QCOMPARE(size.height, 0.0);
    }

    // Through fontconfig: families present themselves or through their metric-compatible
    // substitutes count; anything else gives the system font of the same size.
    void baseFont_data() {
        // The kept rows depend on the machine: fontconfig must find these families or their
        // substitutes, or the rows fail.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Helvetica") << "Helvetica" << true;
        QTest::newRow("Arial") << "Arial" << true;
        QTest::newRow("Times") << "Times" << true;
        QTest::newRow("Times New Roman") << "Times New Roman" << true;
        QTest::newRow("Liberation Sans") << "Liberation Sans" << true;
        QTest::newRow("case and blanks as fontconfig compares them") << "liberationsans" << true;
        QTest::newRow("DejaVu Sans") << "DejaVu Sans" << true;
        QTest::newRow("Noto Sans CJK SC") << "Noto Sans CJK SC" << true;
        QTest::newRow("missing family") << "Nonexistent Grotesk" << false;
        QTest::newRow("a generic name is no family") << "sans-serif" << false;
        QTest::newRow("empty name") << "" << false;
        // Both names are kept on their own in the rows above, but the list as a whole falls back.
        QTest::newRow("a family list") << "Helvetica, Arial" << false;
    }
    void baseFont() {
        QFETCH(QString, name);
        QFETCH(bool, kept);
        PlotRenderer renderer(graphWithFont(name.toStdString(), 9.5), Project());
        Font font = renderer.baseFont();
        QCOMPARE(font.size, 9.5);
        QCOMPARE(font.system, !kept);
        // A kept font carries the name as the graph spells it, "liberationsans" included, not that
        // of the substitute. The fallback's family is left unchecked.
        if (kept) QCOMPARE(QString::fromStdString(font.family), name);
    }

    // The injected service knows just Helvetica, so the result does not depend on installed fonts:
    // Arial, kept through fontconfig above, falls back here at its own 8 points.
    void baseFontWithInjectedFamilies() {
        FixedTextService only({"Helvetica"});
        QVERIFY(!PlotRenderer(graphWithFont("Helvetica", 8), Project()).baseFont(only).system);
        Font fallback = PlotRenderer(graphWithFont("Arial", 8), Project()).baseFont(only);
        QVERIFY(fallback.system);
        QCOMPARE(fallback.size, 8.0);
    }
};

LUMETRAX_TEST_GUILESS_MAIN(LabelTextTest)

}  // namespace label_text_test

#include "LabelTextTest.moc"

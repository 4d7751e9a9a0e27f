// Dictionaries of PDF objects made to carry each key once: the earlier entries of a repeated key
// go (the last is what readers take), in nested dictionaries too, whatever the values are
// (references, names, arrays, strings holding what looks like a key or a bracket, hex strings,
// comments); a text with no repeat, or one that does not read, is left alone.
#include <QtTest>

#include <optional>
#include <string>

#include "app/render/output/PDFDictionaries.hpp"
#include "support/QtTestMain.hpp"

namespace pdf_dictionaries_test {

using namespace lumetrax;

class PDFDictionariesTest : public QObject {
    Q_OBJECT
private slots:
    void keysOnce_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("once");  // empty: left as it is
        QTest::newRow("a form named at each placement")
            << "\n<<\n   /XObject << /x6 6 0 R /x6 6 0 R /x6 6 0 R >>\n>>\n"
            << "\n<<\n   /XObject << /x6 6 0 R >>\n>>\n";
        QTest::newRow("the last of differing values") << "<< /A 1 /B /N /A 2 >>" << "<< /B /N /A 2 >>";
        QTest::newRow("nested and outer repeats")
            << "<< /R << /a0 << /CA 1 >> /a0 << /CA 1 >> >> /R << /F 3 0 R /F 3 0 R >> >>"
            << "<< /R << /F 3 0 R >> >>";
        QTest::newRow("values of every kind")
            << "<< /S (a /S (b) \\) [) /A [ 1 0 R /x << /y 2 >> ] /H <41ff> /S (c) % /A\n /N null >>"
            << "<< /A [ 1 0 R /x << /y 2 >> ] /H <41ff> /S (c) % /A\n /N null >>";
        QTest::newRow("integers that are no reference") << "<< /W [ 1 2 3 ] /K 1 /K 2 >>" << "<< /W [ 1 2 3 ] /K 2 >>";
        QTest::newRow("no repeat") << "<< /Type /Page /Parent 1 0 R /MediaBox [ 0 0 10 10 ] >>" << "";
        QTest::newRow("no dictionary") << "   9458\n" << "";
        QTest::newRow("a dictionary cut short") << "<< /A 1 /A 2" << "";
        QTest::newRow("a key that is no name") << "<< (A) 1 (A) 1 >>" << "";
    }
    void keysOnce() {
        QFETCH(QString, object);
        QFETCH(QString, once);
        const std::optional<std::string> made = PDFDictionaries::keysOnce(object.toStdString());
        if (once.isEmpty()) {
            QVERIFY2(!made, made ? made->c_str() : "");
            return;
        }
        QVERIFY(made);
        QCOMPARE(QString::fromStdString(*made), once);
        // Once is enough.
        QVERIFY(!PDFDictionaries::keysOnce(*made));
    }
};

LUMETRAX_TEST_GUILESS_MAIN(PDFDictionariesTest)

}  // namespace pdf_dictionaries_test

#include "PDFDictionariesTest.moc"

// The axis title shared by several columns (common word stem and units) over Latin, Chinese and
// Japanese names with digits, blanks, punctuation and units; and the conventional reversal of X
// axes by name and unit spelling.
#include <QtTest>

#include "ActionsFixture.hpp"
#include "support/QtTestMain.hpp"

namespace axis_titles_test {

using namespace lumetrax;
using namespace lumetrax::testing;

namespace {

// "name|units" pairs separated by ";"; a name written "=B" is an empty long name with short name B.
std::vector<Column> columnsFrom(const QString& spec) {
    std::vector<Column> columns;
    // Splitting an empty string gives a list with one empty entry, so without this return "no
    // columns" would turn into one column with an empty name.
    if (spec.isEmpty()) return columns;
    // Each entry advances k, "=B" ones included, so the generated short name follows the position
    // of the entry in the spec.
    int k = 0;
    for (const QString& entry : spec.split(QLatin1Char(';'))) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        // value() returns an empty string past the end of the list, so an entry without "|" reads
        // as a name without units.
        const QString name = parts.value(0);
        const QString units = parts.value(1);
        // "=B|nm" takes this path: "B" becomes the short name, the long name stays empty and the
        // units are "nm".
        const bool shortOnly = name.startsWith(QLatin1Char('='));
        columns.push_back(numberColumn(shortOnly ? name.mid(1).toStdString() : Worksheet::shortName(k),
                                       shortOnly ? std::string() : name.toStdString(), units.toStdString(),
                                       ColumnRole::y));
        ++k;
    }
    return columns;
}

}  // namespace

// Qt Test runs each slot once per row of the _data slot of the same name, so a new spelling needs
// only a new row. The names and types given to addColumn must match those in QFETCH. The class
// sits in a .cpp file with Q_OBJECT, which is why the generated .moc is included at the end.
class AxisTitlesTest : public QObject {
    Q_OBJECT

private slots:
    void commonAxisTitle_data() {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("title");

        QTest::newRow("no columns") << ""
                                    << "";
        QTest::newRow("one column: its axis title") << "Absorbance|a.u."
                                                    << "Absorbance (a.u.)";
        // A single column keeps its name whole: the digit is not cut off as it is for the numbered
        // pairs below.
        QTest::newRow("one column without units") << "Abs 1|"
                                                  << "Abs 1";
        // The short name stands in for an empty long name here; with several columns it does not
        // give a title.
        QTest::newRow("one column by short name") << "=B|nm"
                                                  << "B (nm)";
        // The shared prefix is "Abs " with its blank; the blank is trimmed and "Abs" is left.
        QTest::newRow("numbered names") << "Abs 1|;Abs 2|"
                                        << "Abs";
        QTest::newRow("numbered names with units") << "Abs 1|nm;Abs 2|nm"
                                                   << "Abs (nm)";
        QTest::newRow("underscore suffixes") << "Sample_A|;Sample_B|"
                                             << "Sample";
        // The shared prefix "Inte" is long enough, but both names go on in letters, so it is a
        // piece of a word and is dropped.
        QTest::newRow("prefix inside a word") << "Intensity|;Integral|"
                                              << "";
        QTest::newRow("equal names") << "Absorbance|a.u.;Absorbance|a.u."
                                     << "Absorbance (a.u.)";
        QTest::newRow("equal names, different units") << "Absorbance|a.u.;Absorbance|%"
                                                      << "Absorbance";
        QTest::newRow("stem under three characters") << "Ab1|;Ab2|"
                                                     << "";
        // Stem and units are judged apart: "Ab" is too short to show, yet the shared units still
        // make a title of their own.
        QTest::newRow("short stem, shared units") << "Ab1|nm;Ab2|nm"
                                                  << "(nm)";
        QTest::newRow("stem of exactly three") << "Abc1|;Abc2|"
                                               << "Abc";
        // The shared prefix "Ab " has three characters only with its blank. The length is taken
        // after trimming, which leaves two.
        QTest::newRow("two letters and a blank") << "Ab 1|;Ab 2|"
                                                 << "";
        QTest::newRow("different units dropped") << "Abs 1|nm;Abs 2|µm"
                                                 << "Abs";
        // A column without units differs from one in nm, so the title must not claim nm for both.
        QTest::newRow("empty units count as units") << "Abs 1|;Abs 2|nm"
                                                    << "Abs";
        QTest::newRow("one name is the prefix") << "Abs|;Abs 2|"
                                                << "Abs";
        // "Absorb" is complete in the first name, but the second goes on with "ance". One name
        // ending there is not enough to make the prefix a whole word.
        QTest::newRow("one name is the prefix, other goes on in letters") << "Absorb|;Absorbance|"
                                                                          << "";
        QTest::newRow("hyphens") << "Temp-1|K;Temp-2|K"
                                 << "Temp (K)";
        // The prefix "Run (" ends in a bracket after a blank, and both have to go.
        QTest::newRow("parentheses") << "Run (1)|;Run (2)|"
                                     << "Run";
        // The prefix is "Abs 1", cut in the middle of 10 and 12. A digit left at the end would be
        // a number neither column has, so it is trimmed along with the blank.
        QTest::newRow("prefix ends in a digit") << "Abs 10|;Abs 12|"
                                                << "Abs";
        // The names go on in digits, not letters, after "Abs1", so this does not count as stopping
        // inside a word.
        QTest::newRow("prefix ends in a digit inside a word") << "Abs10|;Abs12|"
                                                              << "Abs";
        // The first two names alone would give "Abs"; the third, going on with "o", is enough to
        // reject it.
        QTest::newRow("three names, one goes on in letters") << "Abs 1|;Abs 2|;Absorbance|"
                                                             << "";
        QTest::newRow("trailing punctuation trimmed") << "Signal: A|;Signal: B|"
                                                      << "Signal";
        QTest::newRow("short names only") << "=B|;=C|"
                                          << "";
        QTest::newRow("short names only, shared units") << "=B|nm;=C|nm"
                                                        << "(nm)";
        QTest::newRow("tab separated") << "Abs\t1|;Abs\t2|"
                                       << "Abs";
        QTest::newRow("ideographic space") << QString::fromUtf8("Abs\u30001|;Abs\u30002|") << "Abs";
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("Abs \u0661|;Abs \u0662|") << "Abs";
        // The minimum of three counts characters: this stem has three characters in nine UTF-8
        // bytes.
        QTest::newRow("Chinese with digits") << QString::fromUtf8("吸光度1|;吸光度2|") << QString::fromUtf8("吸光度");
        QTest::newRow("Chinese with units")
            << QString::fromUtf8("吸光度1|任意单位;吸光度2|任意单位") << QString::fromUtf8("吸光度 (任意单位)");
        QTest::newRow("Chinese with blank and letter")
            << QString::fromUtf8("吸光度 A|;吸光度 B|") << QString::fromUtf8("吸光度");
        // Two characters are too few even though they take six bytes, so a count of bytes would
        // wrongly accept this stem.
        QTest::newRow("Chinese two-character stem") << QString::fromUtf8("样品一|;样品二|") << "";
        QTest::newRow("Chinese going on in characters") << QString::fromUtf8("吸光度甲|;吸光度乙|") << "";
        // Unicode classes these numerals as letters, like the two characters in the row above, yet
        // they have to end the stem as digits do.
        QTest::newRow("Chinese numerals end a word")
            << QString::fromUtf8("吸光度一|;吸光度二|") << QString::fromUtf8("吸光度");
        QTest::newRow("Japanese full-width parentheses")
            << QString::fromUtf8("吸光度（1）|;吸光度（2）|") << QString::fromUtf8("吸光度");
        // The shared prefix has three characters with the full-width parenthesis and two once it
        // is trimmed.
        QTest::newRow("Japanese two-character stem") << QString::fromUtf8("強度（1）|;強度（2）|") << "";
        QTest::newRow("Japanese katakana")
            << QString::fromUtf8("スペクトル 1|;スペクトル 2|") << QString::fromUtf8("スペクトル");
        // The characters after the blank share their first two bytes: a byte-wise prefix would end
        // inside a character.
        QTest::newRow("shared lead bytes") << QString::fromUtf8("Intensity 度|;Intensity 庫|") << "Intensity";
        QTest::newRow("shared lead bytes inside a word") << QString::fromUtf8("Signal度|;Signal庫|") << "";
    }

    void commonAxisTitle() {
        QFETCH(QString, columns);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(AppState::commonAxisTitle(columnsFrom(columns))), title);
    }

    // Name and units can each bring about the reversal on their own, so the rows mostly fill one
    // and leave the other empty or neutral.
    void conventionallyReversed_data() {
        QTest::addColumn<QString>("longName");
        QTest::addColumn<QString>("units");
        QTest::addColumn<bool>("reversed");

        QTest::newRow("wavenumber") << "Wavenumber"
                                    << "" << true;
        // Case is ignored and the plural counts too, so the name need not equal the keyword.
        QTest::newRow("wavenumbers, upper case") << "WAVENUMBERS"
                                                 << "" << true;
        QTest::newRow("chemical shift") << "Chemical Shift"
                                        << "" << true;
        QTest::newRow("Chinese wavenumber") << QString::fromUtf8("波数") << "" << true;
        // The text after the keyword contains the Japanese word for Raman, and the axis is still
        // reversed, unlike with the Latin word in the next rows.
        QTest::newRow("Japanese wavenumber") << QString::fromUtf8("波数 (ラマン以外)") << "" << true;
        // "Raman" in the name outweighs units that would reverse the axis by themselves, as the
        // "cm-1" row shows.
        QTest::newRow("Raman shift in cm-1") << "Raman shift"
                                             << "cm-1" << false;
        QTest::newRow("Raman wavenumber") << "Raman wavenumber"
                                          << "cm^-1" << false;
        QTest::newRow("cm-1") << "X"
                              << "cm-1" << true;
        QTest::newRow("cm^-1") << ""
                               << "cm^-1" << true;
        QTest::newRow("cm^{-1}") << ""
                                 << "cm^{-1}" << true;
        // After C++ unescaping the units read cm\+(-1), with a single backslash.
        QTest::newRow("superscript markup") << ""
                                            << "cm\\+(-1)" << true;
        QTest::newRow("1/cm") << ""
                              << "1/cm" << true;
        QTest::newRow("superscript characters") << "" << QString::fromUtf8("cm⁻¹") << true;
        QTest::newRow("upper case with blanks") << ""
                                                << " CM-1 " << true;
        // Blanks are ignored inside the units as well as around them.
        QTest::newRow("blank inside") << ""
                                      << "cm -1" << true;
        QTest::newRow("tab") << ""
                             << "cm-1\t" << true;
        QTest::newRow("upper case superscript") << "" << QString::fromUtf8("CM⁻¹") << true;
        QTest::newRow("ppm") << "Shift"
                             << "ppm" << true;
        QTest::newRow("PPM with blanks") << ""
                                         << " PPM " << true;
        QTest::newRow("ppb") << ""
                             << "ppb" << false;
        QTest::newRow("nm") << "Wavelength"
                            << "nm" << false;
        // U+2212 is not accepted for the hyphen, although the superscript minus U+207B in "cm⁻¹"
        // is.
        QTest::newRow("unicode minus is no hyphen") << "" << QString::fromUtf8("cm−1") << false;
        // The units have to match as a whole; beginning with "cm-1" is not enough.
        QTest::newRow("units only in part") << ""
                                            << "cm-1 (Raman)" << false;
        QTest::newRow("nothing") << ""
                                 << "" << false;
    }

    void conventionallyReversed() {
        QFETCH(QString, longName);
        QFETCH(QString, units);
        QFETCH(bool, reversed);
        const Column column = numberColumn("A", longName.toStdString(), units.toStdString(), ColumnRole::x);
        QCOMPARE(AppState::conventionallyReversed(column), reversed);
    }

    // The short name is not consulted.
    void shortNameIsNotConsulted() {
        // The same word as a long name reverses the axis in the first row of the table above.
        const Column column = numberColumn("Wavenumber", "", "", ColumnRole::x);
        QVERIFY(!AppState::conventionallyReversed(column));
    }
};

LUMETRAX_TEST_MAIN(AxisTitlesTest)

}  // namespace axis_titles_test

#include "AxisTitlesTest.moc"

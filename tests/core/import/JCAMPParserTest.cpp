// JCAMP-DX import: recognition, the label table, the first data block, the two roads of
// abscissae, pair tables, factors, column names and units, title and notes, and the same
// spectrum written in every ordinate encoding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/import/CSVParser.hpp"
#include "core/import/JCAMPParser.hpp"
#include "core/model/Coding.hpp"

namespace jcamp_parser_test {

using namespace lumetrax;
using Values = std::vector<std::optional<double>>;
constexpr auto none = std::nullopt;

namespace {

// A file of the test data. One that cannot be read stops the test at once (gtest reports the
// exception) instead of handing on an empty text whose missing columns the test would then read.
std::string fixture(const std::string& name) {
    const char* root = std::getenv("LUMETRAX_TEST_DATA");
    std::string path = std::string(root ? root : "tests/data") + "/jcamp/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the test data file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Values xs(const Worksheet& s) {
    return s.columns.at(0).values.vector();
}
Values ys(const Worksheet& s) {
    return s.columns.at(1).values.vector();
}

Worksheet parse(const std::string& text) {
    return JCAMPParser::parse(text, "Sheet");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Empty as the caller sees it, and with the given name kept.
void expectEmpty(const Worksheet& sheet, const std::string& name = "Sheet") {
    EXPECT_TRUE(sheet.isEmpty());
    EXPECT_EQ(sheet.name, name);
    ASSERT_EQ(sheet.columns.size(), 2u);
    EXPECT_EQ(sheet.columns[0].role, ColumnRole::x);
    EXPECT_EQ(sheet.columns[1].role, ColumnRole::y);
}

const std::string block = "##XYDATA= (X++(Y..Y))\n";

}  // namespace

// ---- the same spectrum in every encoding ----------------------------------------------------

class EveryEncoding : public ::testing::TestWithParam<const char*> {};

// The fixtures hold one spectrum of 20 points: file ordinates 100 102 105 105 105 110 120 140 140
// 90 50 55 55 52 5 30 30 −5 −40 0 (YFACTOR 0.5) at 400, 402, …, 438 (file abscissae 200 … 219,
// XFACTOR 2), written in plain, PAC, SQZ, SQZ with DUP, DIF and DIF with DUP form.
TEST_P(EveryEncoding, GivesTheSameWorksheetOnBothRoads) {
    const Values expectedY{50, 51, 52.5, 52.5, 52.5, 55, 60, 70, 70, 45, 25, 27.5, 27.5, 26, 2.5, 15, 15, -2.5, -20, 0};
    Values expectedX;
    for (int j = 0; j < 20; ++j) expectedX.push_back(400.0 + 2.0 * j);

    std::string text = CSVParser::decode(fixture(GetParam()));
    ASSERT_TRUE(JCAMPParser::looksLikeJCAMP(text));
    // Evenly spaced from FIRSTX, LASTX and NPOINTS; then, without NPOINTS, each line on its own.
    for (const std::string& variant : {text, replaced(text, "##NPOINTS= 20\n", ""), replaced(text, "\n", "\r\n")}) {
        Worksheet sheet = JCAMPParser::parse(variant, "nacl");
        EXPECT_EQ(xs(sheet), expectedX) << GetParam();
        EXPECT_EQ(ys(sheet), expectedY) << GetParam();
        EXPECT_EQ(sheet.name, "nacl");
        EXPECT_EQ(sheet.columns[0].shortName, "A");
        EXPECT_EQ(sheet.columns[1].shortName, "B");
        EXPECT_EQ(sheet.columns[0].longName, "Wavenumber");
        EXPECT_EQ(sheet.columns[0].units, "cm\\+(-1)");
        EXPECT_EQ(sheet.columns[0].comments, "");
        EXPECT_EQ(sheet.columns[1].longName, "Absorbance");
        EXPECT_EQ(sheet.columns[1].units, "");
        EXPECT_EQ(sheet.columns[1].comments, "Sodium chloride");
        EXPECT_FALSE(sheet.folderID.has_value());
    }
    Worksheet sheet = JCAMPParser::parse(text, "nacl");
    EXPECT_EQ(sheet.notes,
              "TITLE = SODIUM CHLORIDE\nDATA TYPE = INFRARED SPECTRUM\nORIGIN = Lumetrax tests\nOWNER = public "
              "domain\nXUNITS = 1/CM\nYUNITS = ABSORBANCE\nNPOINTS = 20");
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryEncoding,
                         ::testing::Values("affn.jdx", "pac.jdx", "sqz.jdx", "dup.jdx", "dif.jdx", "difdup.jdx"));

// ---- recognition ----------------------------------------------------------------------------

struct Recognition {
    const char* text;
    bool jcamp;
};

class LooksLikeJCAMP : public ::testing::TestWithParam<Recognition> {};

TEST_P(LooksLikeJCAMP, DecidesOnTheFirstLabelLine) {
    EXPECT_EQ(JCAMPParser::looksLikeJCAMP(GetParam().text), GetParam().jcamp) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LooksLikeJCAMP,
    ::testing::Values(Recognition{"##title= x\n", true}, Recognition{"\n\n \t##JCAMP-DX=5.01\n", true},
                      Recognition{"##Jcamp-dx=4.24", true}, Recognition{"##OWNER= me\n##TITLE= x\n", false},
                      Recognition{"a\nb\nc\nd\ne\nf\n##TITLE= x\n", false},
                      Recognition{"a\n\n\nb\r\nc\rd\ne\n##TITLE= x\n", true}, Recognition{"", false},
                      Recognition{"x,y\n1,2\n", false}, Recognition{"# TITLE= x", false},
                      Recognition{"a\xE2\x80\xA8##TITLE=x", true}));

// A first labelled line of many megabytes is told by its start alone.
TEST(JCAMPRecognition, LongFirstLabelLine) {
    const std::string rest(std::size_t{8} << 20, 'x');
    EXPECT_TRUE(JCAMPParser::looksLikeJCAMP("##title= " + rest));
    EXPECT_FALSE(JCAMPParser::looksLikeJCAMP("##OWNER= " + rest + "\n##TITLE= x\n"));
}

// ---- labels and blocks ----------------------------------------------------------------------

TEST(JCAMPParse, FirstOccurrenceOfALabelWins) {
    Worksheet s = parse("##TITLE= A\n##TITLE= B\n" + block + "1 5\n");
    EXPECT_EQ(s.notes, "TITLE = A");
    EXPECT_EQ(s.columns[1].comments, "A");
}

TEST(JCAMPParse, UnitLabelWithCommentAndSpaces) {
    Worksheet s = parse("##XUNITS= 1/CM $$ comment\n" + block + "1 5\n");
    EXPECT_EQ(s.notes, "XUNITS = 1/CM");
    EXPECT_EQ(s.columns[0].longName, "Wavenumber");
    EXPECT_EQ(s.columns[0].units, "cm\\+(-1)");
    EXPECT_EQ(parse("##XUNITS= cm -1\n" + block + "1 5\n").columns[0].longName, "Wavenumber");
}

TEST(JCAMPParse, OnlyTheFirstBlockOfACompoundFile) {
    Worksheet s = parse("##TITLE= ONE\n" + block + "1 10 20\n##END=\n##TITLE= TWO\n##YUNITS= COUNTS\n" + block +
                        "5 30 40\n##END=\n");
    EXPECT_EQ(xs(s), (Values{1, 2}));
    EXPECT_EQ(ys(s), (Values{10, 20}));
    EXPECT_EQ(s.columns[1].comments, "One");
    EXPECT_EQ(s.columns[1].longName, "Y");
    EXPECT_EQ(s.notes, "TITLE = ONE");
}

TEST(JCAMPParse, WhatYieldsNoData) {
    expectEmpty(parse("##TITLE= t\n##XYDATA= (XY..XY)\n1 2\n3 4\n"));
    // A label between the block label and its data switches reading off.
    expectEmpty(parse("##TITLE= t\n" + block + "##NPOINTS= 2\n1 2\n3 4\n"));
    expectEmpty(parse("##TITLE= t\n##NPOINTS= 2\n##END=\n"));
    expectEmpty(parse("1 2 3\n4 5 6\n" + block));
    expectEmpty(parse(""));
    expectEmpty(parse(block + "$$ nothing\n?\n"));
    expectEmpty(JCAMPParser::parse("##PEAK TABLE= (XY..XY)\n100\n", "Peaks"), "Peaks");
    // A line with an abscissa and no ordinate gives no row.
    expectEmpty(parse(block + "100\n"));
}

TEST(JCAMPParse, LabelWithoutEqualsSignHasAnEmptyValue) {
    Worksheet s = parse("##owner\n" + block + "1 5\n");
    EXPECT_EQ(s.notes, "OWNER = ");
}

TEST(JCAMPParse, NotesFollowTheFileOrderAndHoldOnlyTheirLabels) {
    Worksheet s = parse(
        "##$NIST SOURCE= x\n##JCAMP-DX= 5\n##cas registry no= 50-00-0\n##MOLFORM= C H2 O\n##XFACTOR= 1\n"
        "##SPECTROMETER/DATA SYSTEM= hand\n##RESOLUTION= 4\n##STATE= gas\n##SOURCE REFERENCE= none\n"
        "##DATATYPE= not a notes label\n##YUNITS= TRANSMITTANCE\n" +
        block + "1 5\n");
    EXPECT_EQ(s.notes,
              "$NIST SOURCE = x\nCAS REGISTRY NO = 50-00-0\nMOLFORM = C H2 O\nSPECTROMETER/DATA SYSTEM = hand\n"
              "RESOLUTION = 4\nSTATE = gas\nSOURCE REFERENCE = none\nYUNITS = TRANSMITTANCE");
    EXPECT_EQ(s.columns[1].longName, "Transmittance");
}

TEST(JCAMPParse, WithoutTitleTheNameIsTheComment) {
    Worksheet s = JCAMPParser::parse(block + "1 5\n", "WATER VAPOUR");
    EXPECT_EQ(s.columns[1].comments, "Water vapour");
    EXPECT_EQ(s.name, "WATER VAPOUR");
    EXPECT_EQ(s.notes, "");
}

TEST(JCAMPParse, EveryLineBreakCharacterEndsALine) {
    for (const char* br : {"\n", "\r", "\r\n", "\v", "\f", "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        std::string b(br);
        Worksheet s = parse("##TITLE= t" + b + "##XYDATA= (X++(Y..Y))" + b + "1 5 6" + b + "  3 7\t" + b);
        EXPECT_EQ(xs(s), (Values{1, 2, 3})) << "break " << b.size();
        EXPECT_EQ(ys(s), (Values{5, 6, 7})) << "break " << b.size();
    }
}

// ---- abscissae --------------------------------------------------------------------------------

TEST(JCAMPParse, EvenlySpacedWhenNpointsMatches) {
    std::string lines;
    for (int i = 0; i < 180; ++i) {
        lines += std::to_string(10 * i);
        for (int k = 0; k < 10; ++k) lines += " " + std::to_string(i);
        lines += "\n";
    }
    lines += "1800 7\n";
    std::string header = "##FIRSTX= 400\n##LASTX= 4000\n##XFACTOR= 3\n";
    Worksheet even = parse(header + "##NPOINTS= 1801\n" + block + lines);
    ASSERT_EQ(xs(even).size(), 1801u);
    for (std::size_t j = 0; j < 1801; ++j) ASSERT_EQ(xs(even)[j], 400.0 + 2.0 * static_cast<double>(j)) << j;

    // With a count that does not match, the lines' own abscissae (XFACTOR applied) are used.
    Worksheet lined = parse(header + "##NPOINTS= 1800\n" + block + lines);
    ASSERT_EQ(xs(lined).size(), 1801u);
    for (std::size_t j = 0; j < 1801; ++j) ASSERT_EQ(xs(lined)[j], 3.0 * static_cast<double>(j)) << j;
    EXPECT_EQ(ys(lined), ys(even));
}

TEST(JCAMPParse, NpointsIsRoundedHalfAwayFromZero) {
    std::string body = "##FIRSTX= 10\n##LASTX= 20\n" + block + "0 1 2 3\n";
    EXPECT_EQ(xs(parse("##NPOINTS= 2.5\n" + body)), (Values{10, 15, 20}));
    EXPECT_EQ(xs(parse("##NPOINTS= 3.49\n" + body)), (Values{10, 15, 20}));
    EXPECT_EQ(xs(parse("##NPOINTS= 2.49\n" + body)), (Values{0, 1, 2}));
    for (const char* npoints : {"1e300", "-1e300", "1e999", "none", "9.3e18", "-3"})
        EXPECT_EQ(xs(parse(std::string("##NPOINTS= ") + npoints + "\n" + body)), (Values{0, 1, 2})) << npoints;
    // A single point is never evenly spaced.
    EXPECT_EQ(xs(parse("##NPOINTS= 1\n##FIRSTX= 10\n##LASTX= 20\n" + block + "0 5\n")), (Values{0}));
}

TEST(JCAMPParse, EachLineSpreadOnItsOwn) {
    std::string lines = block + "100 10 20 30\n130 40 50\n";
    Worksheet s = parse("##XFACTOR= 2\n" + lines);
    EXPECT_EQ(xs(s), (Values{200, 220, 240, 260, 262}));
    EXPECT_EQ(ys(s), (Values{10, 20, 30, 40, 50}));
    EXPECT_EQ(xs(parse("##XFACTOR= 2\n##DELTAX= 4\n" + lines)), (Values{200, 220, 240, 260, 264}));
    // The next line's abscissa counts even when it has no ordinates.
    EXPECT_EQ(xs(parse(block + "0 1 2\n10\n")), (Values{0, 5}));
}

// The line after one in DIF form opens with a check value that repeats the last ordinate at the
// last ordinate's place: the line's X is that place. The check value is dropped, and the kept
// ordinates start one step after the line's X; the line before is spread so that its last
// ordinate lands on that X.
TEST(JCAMPParse, CheckValueIsDroppedAndKeepsItsPlace) {
    Worksheet s = parse("##DELTAX= 1\n" + block + "100A10J5K\n102A27J\n");
    EXPECT_EQ(ys(s), (Values{110, 125, 127, 128}));
    EXPECT_EQ(xs(s), (Values{100, 101, 102, 103}));
    // Without DELTAX the last step is 1 in file units: the same here.
    EXPECT_EQ(xs(parse(block + "100A10J5K\n102A27J\n")), (Values{100, 101, 102, 103}));
    // It is dropped without comparing; a line that ended in absolute form keeps the next one's.
    EXPECT_EQ(ys(parse(block + "100A10J5K\n102A99J\n")), (Values{110, 125, 127, 200}));
    EXPECT_EQ(ys(parse(block + "100A10J5KA2\n104A27J\n")), (Values{110, 125, 127, 12, 127, 128}));
    // A closing line with only the check value adds nothing and ends the last full line.
    Worksheet closed = parse(block + "0A0JJJ\n3D\n");
    EXPECT_EQ(ys(closed), (Values{10, 11, 12, 13}));
    EXPECT_EQ(xs(closed), (Values{0, 1, 2, 3}));
}

// ---- pair tables ------------------------------------------------------------------------------

TEST(JCAMPParse, PeakTableReadsPairs) {
    Worksheet s = parse("##PEAK TABLE= (XY..XY)\n100,5 200,7 300\n");
    EXPECT_EQ(xs(s), (Values{100, 200}));
    EXPECT_EQ(ys(s), (Values{5, 7}));
    // Over several lines, with factors and comments; triples are still read as pairs.
    Worksheet f = parse("##XFACTOR= 10\n##YFACTOR= 0.5\n##XYPOINTS= (XY..XY)\n1, 2 $$ 9, 9\n3,4\n");
    EXPECT_EQ(xs(f), (Values{10, 30}));
    EXPECT_EQ(ys(f), (Values{1, 2}));
    Worksheet w = parse("##PEAK TABLE= (XYW..XYW)\n1,2,3 4,5,6\n");
    EXPECT_EQ(xs(w), (Values{1, 3, 5}));
    EXPECT_EQ(ys(w), (Values{2, 4, 6}));
}

TEST(JCAMPParse, MissingValueInAPairKeepsThePairing) {
    Worksheet s = parse("##XYPOINTS= (XY..XY)\n100,? 200,7\n?,9\n");
    EXPECT_EQ(xs(s), (Values{100, 200, none}));
    EXPECT_EQ(ys(s), (Values{none, 7, 9}));
}

// ---- missing and non-finite values ------------------------------------------------------------

TEST(JCAMPParse, QuestionMarkIsAnEmptyOrdinateCell) {
    Worksheet s = parse(block + "10A?B\n13C\n");
    EXPECT_EQ(xs(s), (Values{10, 11, 12, 13}));
    EXPECT_EQ(ys(s), (Values{1, none, 2, 3}));
    Worksheet plain = parse(block + "10 1 ? 2\n13 3\n");
    EXPECT_EQ(xs(plain), xs(s));
    EXPECT_EQ(ys(plain), ys(s));
}

// A non-finite number can not be stored in a project: such a cell is empty, on either axis, and
// the worksheet still codes.
TEST(JCAMPParse, NonFiniteValuesAreEmptyCells) {
    struct Case {
        std::string text;
        Values x, y;
    };
    const Case cases[] = {
        {block + "1e999 5 6\n", {none, none}, {5, 6}},
        {block + "1 5 6\n2 1e999\n", {1, 1.5, 2}, {5, 6, none}},
        {"##XFACTOR= 0\n##DELTAX= 1\n" + block + "7 5 6\n", {none, none}, {5, 6}},
        // A zero factor without DELTAX gives the finite abscissae the file asks for.
        {"##XFACTOR= 0\n" + block + "7 5 6\n", {0, 0}, {5, 6}},
        {"##FIRSTX= 1e999\n##LASTX= 5\n##NPOINTS= 2\n" + block + "1 5 6\n", {none, none}, {5, 6}},
        {"##FIRSTX= 1\n##LASTX= -1e999\n##NPOINTS= 2\n" + block + "1 5 6\n", {none, none}, {5, 6}},
        {"##YFACTOR= 1e300\n" + block + "1 1e10 0 1\n", {1, 2, 3}, {none, 0, 1e300}},
        {"##XYPOINTS= (XY..XY)\n1e999,1 2,1e999\n", {none, 2}, {1, none}},
    };
    for (const auto& c : cases) {
        Worksheet s = parse(c.text);
        EXPECT_EQ(xs(s), c.x) << c.text;
        EXPECT_EQ(ys(s), c.y) << c.text;
        EXPECT_NO_THROW((void)Coding::encode(s)) << c.text;
    }
}

TEST(JCAMPParse, FileBeyondThePointBoundIsRefusedWhole) {
    // Two lines whose repeats are each within the bound but together pass it.
    std::string count = std::to_string(JCAMPParser::maxPoints / 2 + 1);
    std::string repeat = std::string(1, "?STUVWXYZs"[count[0] - '0']) + count.substr(1);
    expectEmpty(parse(block + "1A" + repeat + "\n2A" + repeat + "\n"));
    // So does one line whose repeat alone passes it: the file is not read with a hole in it.
    expectEmpty(parse(block + "1 5 6\n3As99999999999\n4 7\n"));
    // Within the bound the same lines read.
    std::string smaller = "T0000";  // 20,000
    Worksheet s = parse(block + "1A" + smaller + "\n2A" + smaller + "\n");
    EXPECT_EQ(ys(s).size(), 40000u);
}

// ---- names, units, titles ---------------------------------------------------------------------

struct NameCase {
    const char* units;
    const char* name;
    const char* unit;
};

class XNameAndUnit : public ::testing::TestWithParam<NameCase> {};
class YNameAndUnit : public ::testing::TestWithParam<NameCase> {};

TEST_P(XNameAndUnit, FromXUnits) {
    auto [name, unit] = JCAMPParser::xNameAndUnit(GetParam().units);
    EXPECT_EQ(name, GetParam().name) << GetParam().units;
    EXPECT_EQ(unit, GetParam().unit) << GetParam().units;
}

TEST_P(YNameAndUnit, FromYUnits) {
    auto [name, unit] = JCAMPParser::yNameAndUnit(GetParam().units);
    EXPECT_EQ(name, GetParam().name) << GetParam().units;
    EXPECT_EQ(unit, GetParam().unit) << GetParam().units;
}

INSTANTIATE_TEST_SUITE_P(
    Units, XNameAndUnit,
    ::testing::Values(NameCase{"1/CM", "Wavenumber", "cm\\+(-1)"}, NameCase{"cm -1", "Wavenumber", "cm\\+(-1)"},
                      NameCase{"cm^-1", "Wavenumber", "cm\\+(-1)"}, NameCase{"CM**-1", "Wavenumber", "cm\\+(-1)"},
                      NameCase{"NANOMETERS", "Wavelength", "nm"}, NameCase{"nm", "Wavelength", "nm"},
                      NameCase{"Wavelength (nm)", "Wavelength", "nm"}, NameCase{"MICROMETERS", "Wavelength", "\u00B5m"},
                      NameCase{"um", "Wavelength", "\u00B5m"}, NameCase{"Microns", "Wavelength", "\u00B5m"},
                      NameCase{"PPM", "Chemical shift", "ppm"}, NameCase{"Hz", "Frequency", "Hz"},
                      NameCase{"2 THETA", "2\\g(q)", "\u00B0"}, NameCase{"DEGREES", "2\\g(q)", "\u00B0"},
                      NameCase{"seconds", "Time", "s"}, NameCase{"S", "Time", "s"}, NameCase{"", "X", ""},
                      NameCase{"   ", "X", ""}, NameCase{"KHZ", "KHZ", ""}, NameCase{"Mass/Charge", "Mass/Charge", ""},
                      NameCase{"ms", "ms", ""}));

INSTANTIATE_TEST_SUITE_P(
    Units, YNameAndUnit,
    ::testing::Values(NameCase{"TRANSMITTANCE", "Transmittance", ""}, NameCase{"% transmittance", "Transmittance", ""},
                      NameCase{"Absorbance", "Absorbance", ""}, NameCase{"REFLECTANCE", "Reflectance", ""},
                      NameCase{"LOGARITHM EPSILON", "log \\g(e)", ""}, NameCase{"log(epsilon)", "log \\g(e)", ""},
                      NameCase{"LOG EPSILON", "log \\g(e)", ""}, NameCase{"ARBITRARY UNITS", "Intensity", "a.u."},
                      NameCase{"counts", "Intensity", "counts"}, NameCase{"COUNTS/S", "COUNTS/S", ""},
                      NameCase{"", "Y", ""}, NameCase{"Kubelka-Munk", "Kubelka-Munk", ""}));

struct TitleCase {
    const char* title;
    const char* nice;
};

class NiceTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(NiceTitle, CapitalsBecomeSentenceCase) {
    EXPECT_EQ(JCAMPParser::niceTitle(GetParam().title), GetParam().nice) << GetParam().title;
}

INSTANTIATE_TEST_SUITE_P(
    Titles, NiceTitle,
    ::testing::Values(TitleCase{"SODIUM CHLORIDE", "Sodium chloride"},
                      TitleCase{"BENZENE, 1,2-DIMETHYL-", "Benzene, 1,2-dimethyl-"}, TitleCase{"Benzene", "Benzene"},
                      TitleCase{"123", "123"}, TitleCase{"  ", ""}, TitleCase{" \tWATER ", "Water"},
                      TitleCase{"\u00C9THANOL", "\u00C9thanol"}, TitleCase{"2-BUTANONE", "2-butanone"},
                      TitleCase{"\u0391\u039B\u03A6\u0391", "\u0391\u03BB\u03C6\u03B1"},
                      TitleCase{"pH 7 BUFFER", "pH 7 BUFFER"}, TitleCase{"\u6C34 WATER", "\u6C34 water"}));

}  // namespace jcamp_parser_test

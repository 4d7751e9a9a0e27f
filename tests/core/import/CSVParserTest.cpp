/*
 * Feeds short delimited texts and sample files to CSVParser and compares the resulting Worksheet
 * column by column. Inline texts go straight to the parser, while sample files are read as raw
 * bytes by fixture() and pass through CSVParser::decode() first, so those tests cover the
 * encodings too. Small helpers flatten one property of the columns into a vector, so that one
 * comparison checks number, order and content together. Parameterised suites hold the tables of
 * cases for column roles, wide rows, label splitting and error names. The tests share no mutable
 * state and can run in any order, but the file tests need the test data directory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/import/CSVParser.hpp"

namespace csv_parser_test {

using namespace lumetrax;
using Values = std::vector<std::optional<double>>;
using Texts = std::vector<std::optional<std::string>>;
// An empty cell in the expected lists, for numbers and texts alike; it holds the place of its row,
// so the cells after it still line up with the other columns.
constexpr auto none = std::nullopt;

namespace {

// The text must already be UTF-8, since nothing is decoded here. By default the delimiter is
// guessed and the decimal comma is not asked for; tests that pin one rule pass a delimiter to keep
// the guess out of it.
Worksheet parse(const std::string& text, ImportOptions options = {Delimiter::auto_, false}) {
    return CSVParser::parse(text, "Sheet", options);
}

// A column without a name gives an empty string rather than being skipped, so the length of the
// result is the number of columns.
std::vector<std::string> names(const Worksheet& sheet) {
    std::vector<std::string> out;
    for (const auto& c : sheet.columns) out.push_back(c.longName);
    return out;
}

std::vector<std::string> units(const Worksheet& sheet) {
    std::vector<std::string> out;
    for (const auto& c : sheet.columns) out.push_back(c.units);
    return out;
}

// Roles depend on the neighbouring columns as well as on the column's own name, so tests compare
// the whole list in order.
std::vector<ColumnRole> roles(const Worksheet& sheet) {
    std::vector<ColumnRole> out;
    for (const auto& c : sheet.columns) out.push_back(c.role);
    return out;
}

// A file of the test data. One that cannot be read stops the test at once (gtest reports the
// exception) instead of handing on an empty text whose missing columns the test would then read.
std::string fixture(const std::string& name) {
    // Without the variable the path is relative to the working directory, so the tests must then
    // be started from the directory that holds tests/data.
    const char* root = std::getenv("LUMETRAX_TEST_DATA");
    std::string path = std::string(root ? root : "tests/data") + "/csv/" + name;
    // Binary mode hands on the bytes unchanged; a translation of line ends would damage UTF-16
    // text before decode() sees it.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the test data file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Unlike CSVParser::importFile, this reads the file itself and calls decode() and parse() one
// after the other on a text in memory. The file name, extension included, becomes the name of the
// sheet.
Worksheet importFile(const std::string& name) {
    return CSVParser::parse(CSVParser::decode(fixture(name)), name, {Delimiter::auto_, false});
}

using R = ColumnRole;

}  // namespace

// ---- whole files ----------------------------------------------------------------------------

TEST(CSVImportFiles, SemicolonWithDecimalComma) {
    Worksheet s = importFile("semicolon-decimal-comma.csv");
    EXPECT_EQ(s.name, "semicolon-decimal-comma.csv");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Zeit", "Spannung", "Err"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"s", "mV", ""}));
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::yError}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{1.5, 2.25, -35.0}));
    EXPECT_EQ(s.columns[2].values.vector(), (Values{0.1, 0.2, 0.3}));
    EXPECT_EQ(s.notes, "");
    // Short names are given by position, independent of the names found in the file.
    std::vector<std::string> shortNames;
    for (const auto& c : s.columns) shortNames.push_back(c.shortName);
    EXPECT_EQ(shortNames, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(CSVImportFiles, TabWithThreeLineHeaderAndNotes) {
    Worksheet s = importFile("tab-three-line-header.txt");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Time", "Absorbance", "SD"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"min", "a.u.", ""}));
    EXPECT_EQ(s.columns[0].comments, "run 7");
    EXPECT_EQ(s.columns[1].comments, "at 450 nm");
    EXPECT_EQ(s.columns[2].comments, "");
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::yError}));
    // The third row is empty here and in the SD column below, so a gap in the file stays a row.
    // The sixth row is empty in SD alone, where the time is 2.
    EXPECT_EQ(s.columns[0].values.vector(), (Values{0, 0.5, none, 1, 1.5, 2, 2.5}));
    EXPECT_EQ(s.columns[2].values.vector(), (Values{0.010, 0.012, none, 0.011, 0.013, none, 0.015}));
    EXPECT_EQ(s.notes, "# Instrument: XY-100\n# Operator: K. Lee");
}

TEST(CSVImportFiles, Whitespace) {
    Worksheet s = importFile("whitespace.dat");
    EXPECT_EQ(names(s), (std::vector<std::string>{"wavelength", "intensity"}));
    EXPECT_EQ(s.columns[0].values.vector(), (Values{400.0, 400.5}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{0.10, 0.12}));
}

TEST(CSVImportFiles, QuotedFieldsWithEmbeddedDelimiters) {
    Worksheet s = importFile("quoted.csv");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Sample, ID", "Conc.", "Signal"}));
    // Exponents in units come out as superscript markup: the -1 of the litre is wrapped in \+( ).
    EXPECT_EQ(units(s), (std::vector<std::string>{"", "mol L\\+(-1)", ""}));
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::y}));
    ASSERT_TRUE(s.columns[0].texts);
    EXPECT_EQ(s.columns[0].texts->vector(), (Texts{"A, 1", "B, 2"}));
    // A column holds either texts or numbers: a text column leaves values empty, and a numeric
    // one, as checked below for the second column, has no texts at all.
    EXPECT_TRUE(s.columns[0].values.empty());
    EXPECT_EQ(s.columns[1].values.vector(), (Values{0.1, 0.2}));
    EXPECT_FALSE(s.columns[1].texts);
}

TEST(CSVImportFiles, Utf16WithByteOrderMark) {
    Worksheet s = importFile("utf16-bom.txt");
    // Expected names are written as escapes, so the comparison does not depend on the encoding in
    // which this source is saved.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Temp\u00e9rature", "Intensit\u00e9"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"\u00b0C", "\u00b5mol"}));
    EXPECT_EQ(s.columns[0].values.vector(), (Values{20.5, 21.0}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{1.25, 1.5}));
}

TEST(CSVImportFiles, ShiftJIS) {
    Worksheet s = importFile("shift-jis.csv");
    EXPECT_EQ(names(s), (std::vector<std::string>{"\u6642\u9593", "\u5438\u5149\u5ea6", "\u8aa4\u5dee"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"s", "", ""}));
    // The third column becomes an error column through its Japanese name, which shows that roles
    // are worked out on the decoded text. The same word is among the cases of CSVIsErrorName.
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::yError}));
    EXPECT_EQ(s.columns[2].values.vector(), (Values{0.01, 0.02}));
}

TEST(CSVImportFiles, GB18030) {
    Worksheet s = importFile("gb18030.csv");
    EXPECT_EQ(names(s), (std::vector<std::string>{"\u65f6\u95f4", "\u5438\u5149\u5ea6", "\u8bef\u5dee"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"s", "", ""}));
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::yError}));
}

TEST(CSVImportFiles, Windows1252) {
    Worksheet s = importFile("windows-1252.csv");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Temp\u00e9rature", "Gr\u00f6\u00dfe", "Dichte"}));
    // The degree and micro signs are single bytes above ASCII in this encoding, so a wrong guess
    // of the encoding would show here as well as in the names.
    EXPECT_EQ(units(s), (std::vector<std::string>{"\u00b0C", "\u00b5m", "g/cm\\+(3)"}));
    EXPECT_EQ(s.columns[2].values.vector(), (Values{0.998, 0.997}));
}

// ---- rules ----------------------------------------------------------------------------------

TEST(CSVParse, NoDataGivesTheEmptyWorksheetOfThatName) {
    // Nothing at all, blank lines, lines of words, and a line with one number among three fields:
    // none of them starts the data. The result is still a usable sheet with two columns, and the
    // words that were read are not kept as notes.
    for (const char* text : {"", "\n \n", "alpha beta\ngamma delta\n", "1 a b\n"}) {
        Worksheet s = CSVParser::parse(text, "My data", {Delimiter::auto_, false});
        EXPECT_TRUE(s.isEmpty()) << text;
        EXPECT_EQ(s.name, "My data");
        EXPECT_EQ(s.columns.size(), 2u);
        EXPECT_EQ(s.notes, "");
    }
}

TEST(CSVParse, OneNumericLineIsOneRow) {
    Worksheet s = parse("1.5 2.5 3.5\n");
    ASSERT_EQ(s.columns.size(), 3u);
    // A numeric line normally needs another below it to start the data; this one is the last line,
    // so it counts alone.
    EXPECT_EQ(s.rowCount(), 1u);
    EXPECT_EQ(s.columns[2].values.vector(), (Values{3.5}));
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y, R::y}));
}

TEST(CSVParse, NamesLineAboveCommaPairs) {
    Worksheet s = parse("Time,Signal\n0,1.5\n1,2.5\n");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Time", "Signal"}));
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y}));
    EXPECT_EQ(s.notes, "");
}

TEST(CSVParse, DataStartNeedsTwoNumericRowsUnlessLast) {
    // "7" alone is numeric but followed by a word line: no start there.
    Worksheet s = parse("7\nNames here\n1 2\n3 4\n");
    EXPECT_EQ(s.columns[0].values.vector(), (Values{1, 3}));
    EXPECT_EQ(names(s), (std::vector<std::string>{"Names", "here"}));
    // The header takes only the line next to the data; the line above it is kept as a note instead
    // of being lost.
    EXPECT_EQ(s.notes, "7");
}

TEST(CSVParse, ThreeLineHeader) {
    // Of three header lines the top one gives names, the middle one units and the one next to the
    // data comments. This reading depends on the middle line looking like units, which the next
    // test breaks.
    Worksheet s = parse("Time,Signal\ns,mV\nfirst,second\n1,2\n3,4\n", {Delimiter::comma, false});
    EXPECT_EQ(names(s), (std::vector<std::string>{"Time", "Signal"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"s", "mV"}));
    EXPECT_EQ(s.columns[1].comments, "second");
    EXPECT_EQ(s.notes, "");
}

TEST(CSVParse, ALongUnitFieldFallsBackToTheTwoLineRule) {
    Worksheet s = parse("Time,Signal\ns,abcdefghijklm\nfirst,second\n1,2\n3,4\n", {Delimiter::comma, false});
    // The field abcdefghijklm has 13 characters, one too many for a unit. The three-line reading
    // is dropped, the two lines next to the data become names and units, and the top line moves to
    // the notes with its fields joined by two spaces.
    EXPECT_EQ(names(s), (std::vector<std::string>{"s", "abcdefghijklm"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(s.columns[0].comments, "");
    EXPECT_EQ(s.notes, "Time  Signal");
    // Twelve characters still make a units line.
    Worksheet t = parse("Time,Signal\ns,abcdefghijkl\nfirst,second\n1,2\n3,4\n", {Delimiter::comma, false});
    EXPECT_EQ(units(t), (std::vector<std::string>{"s", "abcdefghijkl"}));
}

TEST(CSVParse, TwelveCharactersAreCountedAsUserPerceivedCharacters) {
    // Twelve characters of which several are two or three bytes long.
    Worksheet s = parse(
        "Time,Signal\ns,\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9e\u0301e\u0301\u6e29\u6e29\u6e29\u6e29\nA,B\n1,2\n3,4\n",
        {Delimiter::comma, false});
    // Six accented letters, two letters with a combining accent and four ideographs make 12
    // characters, but 14 code points and 30 bytes. Counting either of those would exceed the limit
    // and turn the units line into the names.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Time", "Signal"}));
}

TEST(CSVParse, ShortNamesLineGoesToTheNotes) {
    Worksheet s = parse("a,b\n1,2,3,4\n5,6,7,8\n");
    ASSERT_EQ(s.columns.size(), 4u);
    // Two fields cannot name four columns, so no column gets a name, not even the first two, and
    // the line is kept as a note.
    EXPECT_EQ(names(s), (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(s.notes, "a  b");
}

TEST(CSVParse, NamesAndUnitsLinesLeaveLabelsWhole) {
    Worksheet s = parse("Wavelength (x),Intensity\nnm,a.u.\n400,0.1\n401,0.2\n");
    // With a units line of its own below, the label is not taken apart: (x) stays in the name.
    // Compare the test of markup further down, where a lone names line is split into name and
    // unit.
    EXPECT_EQ(names(s), (std::vector<std::string>{"Wavelength (x)", "Intensity"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"nm", "a.u."}));
    EXPECT_EQ(s.columns[0].comments, "");
}

TEST(CSVParse, CommentCharactersDisqualifyACandidate) {
    // Each of the four lines has as many fields as the data and would otherwise do as a names
    // line; its first character alone rules it out. All four go to the notes in order.
    Worksheet s = parse("#x,y\n%a,b\n;c,d\n!e,f\n1,2\n3,4\n", {Delimiter::comma, false});
    EXPECT_EQ(names(s), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(s.notes, "#x  y\n%a  b\n;c  d\n!e  f");
}

TEST(CSVParse, UnitsAreWrittenAsMarkup) {
    // There is no units line here, so each label is split, one at its brackets and one at its
    // slash, before the exponent is turned into markup.
    Worksheet s = parse("Wavenumber (cm-1),Rate / s-1\n1,2\n3,4\n");
    EXPECT_EQ(names(s), (std::vector<std::string>{"Wavenumber", "Rate"}));
    EXPECT_EQ(units(s), (std::vector<std::string>{"cm\\+(-1)", "s\\+(-1)"}));
}

struct RoleCase {
    const char* text;
    std::vector<ColumnRole> roles;
};

class CSVRoles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(CSVRoles, FollowTheNames) {
    EXPECT_EQ(roles(parse(GetParam().text)), GetParam().roles) << GetParam().text;
}

// An error column needs a y column to belong to, so in "x,err" the second column stays y. A
// repeated first name starts a new x only where the units agree too: t in s and s does, t in s and
// min does not. Text columns after the first become labels, even under the first one's name, and a
// numeric column alone is y.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVRoles,
    ::testing::Values(RoleCase{"x,y,err\n1,2,3\n4,5,6\n", {R::x, R::y, R::yError}},
                      RoleCase{"x,y,xerr\n1,2,3\n4,5,6\n", {R::x, R::y, R::xError}},
                      RoleCase{"x,y,X_Err\n1,2,3\n4,5,6\n", {R::x, R::y, R::xError}},
                      RoleCase{"x,err\n1,2\n4,5\n", {R::x, R::y}},
                      RoleCase{"t,A,t,B\ns,mV,s,mV\n1,2,3,4\n5,6,7,8\n", {R::x, R::y, R::x, R::y}},
                      RoleCase{"t,A,t,B\ns,mV,min,mV\n1,2,3,4\n5,6,7,8\n", {R::x, R::y, R::y, R::y}},
                      RoleCase{"name,a,b,kind\nS1,1,2,red\nS2,3,4,blue\n", {R::x, R::y, R::y, R::label}},
                      RoleCase{"name,v,w,name\nS1,1,2,T\nS2,3,4,U\n", {R::x, R::y, R::y, R::label}},
                      RoleCase{"1.5\n2.5\n", {R::y}}, RoleCase{"a\n1\n2\n", {R::y}},
                      RoleCase{"Sample\nS1\nS2 1\n", {R::x, R::y}}));

TEST(CSVParse, ATextColumnAloneIsX) {
    Worksheet s = parse("S1 1\nS2 2\nS3 x\n");
    EXPECT_EQ(roles(s), (std::vector<R>{R::x, R::y}));
    EXPECT_EQ(s.columns[0].texts->vector(), (Texts{"S1", "S2", "S3"}));
    // The x in the last row is one word among three cells, so the column stays numeric. The word
    // leaves an empty cell, which is dropped because it is at the end.
    EXPECT_EQ(s.columns[1].values.vector(), (Values{1, 2}));
}

TEST(CSVParse, TextCellsLoseQuotesAndEmptyCells) {
    Worksheet s = parse("name v\n\"\"a\"\" 1\n\"\" 2\nb 3\n", {Delimiter::whitespace, false});
    ASSERT_TRUE(s.columns[0].texts);
    // The cell of two quotes holds nothing once they are gone and becomes an empty cell, not an
    // empty string, so b stays on the third row beside its 3.
    EXPECT_EQ(s.columns[0].texts->vector(), (Texts{"a", none, "b"}));
}

TEST(CSVParse, TextColumnsNeedHalfNonNumbers) {
    // Two words among four non-empty cells: text. One word among three: numeric.
    Worksheet s = parse("k;v\na;1\n2;b\nc;3\n4;5\n", {Delimiter::semicolon, false});
    ASSERT_TRUE(s.columns[0].texts);
    // In a text column the cells that could be read as numbers are kept as written, so 2 and 4
    // appear as strings.
    EXPECT_EQ(s.columns[0].texts->vector(), (Texts{"a", "2", "c", "4"}));
    EXPECT_TRUE(s.columns[0].values.empty());
    // The word b leaves a gap in its own row, which keeps 3 and 5 on the third and fourth.
    EXPECT_EQ(s.columns[1].values.vector(), (Values{1, none, 3, 5}));
    EXPECT_FALSE(s.columns[1].texts);
}

TEST(CSVParse, SingleColumnTakesALoneFieldAboveAsName) {
    Worksheet s = parse("#Counts\n10\n20\n");
    ASSERT_EQ(s.columns.size(), 1u);
    // For a single column even a line with a comment character gives the name, and it is taken
    // whole. It stays in the notes as well, unlike a names line above several columns.
    EXPECT_EQ(s.columns[0].longName, "#Counts");
    EXPECT_EQ(s.columns[0].role, R::y);
    EXPECT_EQ(s.notes, "#Counts");
    Worksheet t = parse("Rate(1/s)\n\n10\n20\n");
    // The blank line between label and data does not part them, and the label is split into name
    // and unit although the note keeps it whole.
    EXPECT_EQ(t.columns[0].longName, "Rate");
    EXPECT_EQ(t.columns[0].units, "1/s");
    EXPECT_EQ(t.notes, "Rate(1/s)");
}

TEST(CSVParse, BlankLinesInsideAndAfterTheData) {
    Worksheet s = parse("1,2\n3,4\n\n5,6\n\n\n\n");
    // The blank line between rows becomes an empty row in both columns; those after the last row
    // add nothing.
    EXPECT_EQ(s.columns[0].values.vector(), (Values{1, 3, none, 5}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{2, 4, none, 6}));
    // Data begin only where a numeric row is followed by another: here the first row is a header.
    Worksheet t = parse("1,2\n\n3,4\n5,6\n");
    EXPECT_EQ(t.columns[0].values.vector(), (Values{3, 5}));
    // The row passed over is not lost: it is the nearest line above the data with the right number
    // of fields, so its numbers become the names, across the blank line.
    EXPECT_EQ(names(t), (std::vector<std::string>{"1", "2"}));
}

TEST(CSVParse, ShortRowsLeaveEmptyCellsAndTrailingEmptiesGo) {
    Worksheet s = parse("1,2,3\n4,5\n6,x,\n");
    // The third column has one number, then a missing field and an empty one; both are at the end
    // and go. Columns of one sheet can therefore differ in length, and code that reads them by row
    // must check each one's size.
    EXPECT_EQ(s.columns[2].values.vector(), (Values{3}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{2, 5}));
}

TEST(CSVParse, ColumnsAreCappedAtOneThousand) {
    std::string row;
    for (int k = 0; k < 1500; ++k) row += (k ? "," : "") + std::to_string(k);
    Worksheet s = parse(row + "\n" + row + "\n");
    ASSERT_EQ(s.columns.size(), 1000u);
    // Field k holds the number k, so a column shifted by one would show in its value.
    EXPECT_EQ(s.columns[999].values.vector(), (Values{999, 999}));
    // Letters count A to Z (26), then AA to ZZ (702 so far). The thousandth column is the 298th of
    // three letters: 297 = 11 * 26 + 11, which gives A, L, L.
    EXPECT_EQ(s.columns[999].shortName, "ALL");
}

// A data row wider than the columns read says so, whichever way its line is split; fields beyond
// them that are all empty leave nothing out.
struct WideRowCase {
    // Used as the test's name by the generator below, so it must be unique and made of letters,
    // digits and underscores only.
    const char* label;
    const char* separator;
    int fields;
    const char* quote;  // around the last field, which sends the line to the general splitter
    const char* trailing;
    // The expected value of the flag that parse() reports through its last argument.
    bool cut;
};

class CSVWideRows : public ::testing::TestWithParam<WideRowCase> {};

TEST_P(CSVWideRows, SayWhetherFieldsWereLeftOut) {
    const WideRowCase& c = GetParam();
    std::string row;
    for (int k = 0; k < c.fields; ++k) {
        const bool last = k + 1 == c.fields;
        // Only the last field is quoted. The fields before it stay plain, so the two kinds of row
        // differ in nothing but the path that splits them.
        row += (k ? c.separator : "") + std::string(last ? c.quote : "") + std::to_string(k) + (last ? c.quote : "");
    }
    row += c.trailing;
    bool cut = false;
    const Worksheet s = CSVParser::parse(row + "\n" + row + "\n", "Sheet", {}, &cut);
    EXPECT_EQ(cut, c.cut);
    ASSERT_EQ(s.columns.size(), static_cast<std::size_t>(std::min(c.fields, 1000)));
    // The last column kept holds its own index in both rows: 999 for 1000 fields or more. In the
    // case of quoted empty fields beyond, that very field is the quoted one and must still read as
    // a number.
    EXPECT_EQ(s.columns.back().values.vector(), (Values{s.columns.size() - 1.0, s.columns.size() - 1.0}));
}

// The limit is tested from both sides: 1001 fields leave one out, 1000 leave none. Four commas
// after the thousandth field add four empty fields, which do not count as left out.
INSTANTIATE_TEST_SUITE_P(Cases, CSVWideRows,
                         ::testing::Values(WideRowCase{"Commas", ",", 1200, "", "", true},
                                           WideRowCase{"QuotedLastField", ",", 1200, "\"", "", true},
                                           WideRowCase{"Blanks", " ", 1200, "", "", true},
                                           WideRowCase{"Tabs", "\t", 1001, "", "", true},
                                           WideRowCase{"ExactlyTheColumns", ",", 1000, "", "", false},
                                           WideRowCase{"EmptyFieldsBeyond", ",", 1000, "", ",,,,", false},
                                           WideRowCase{"QuotedEmptyFieldsBeyond", ",", 1000, "\"", ",,", false}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(CSVParse, AtMostFortyNoteLines) {
    std::string text;
    for (int k = 0; k < 45; ++k) text += "# note " + std::to_string(k) + "\n";
    Worksheet s = parse(text + "1 2\n3 4\n");
    // Whitespace splitting joins the fields of a note with two spaces.
    std::string joined;
    for (int k = 0; k < 40; ++k) joined += (k ? "\n" : "") + std::string("#  note  ") + std::to_string(k);
    // The first forty notes are kept, 0 to 39 in their order, and the last five are dropped.
    EXPECT_EQ(s.notes, joined);
}

TEST(CSVParse, DecimalCommaIsDetected) {
    Worksheet s = parse("a;b\n1,5;2\n3;4,25\n");
    EXPECT_EQ(s.columns[0].values.vector(), (Values{1.5, 3}));
    EXPECT_EQ(s.columns[1].values.vector(), (Values{2, 4.25}));
    // Also with a given tab delimiter: detection runs for every delimiter but the comma.
    Worksheet t = parse("1,5\t2\n3\t4,5\n", {Delimiter::tab, false});
    EXPECT_EQ(t.columns[0].values.vector(), (Values{1.5, 3}));
    // A point number anywhere in the last 100 lines rules it out.
    Worksheet u = parse("1,5\t2\n3\t4.5\n5\t6\n", {Delimiter::tab, false});
    // The 4.5 makes the point the decimal separator for the whole text, so 1,5 is no number and
    // leaves an empty cell.
    EXPECT_EQ(u.columns[0].values.vector(), (Values{none, 3, 5}));
    // Asked for, it is used even with the comma delimiter.
    Worksheet v = parse("\"1,5\",2\n3,4\n", {Delimiter::comma, true});
    // The quotes keep the comma of 1,5 from splitting the field; with the comma as delimiter an
    // unquoted decimal comma could not be told from a separator.
    EXPECT_EQ(v.columns[0].values.vector(), (Values{1.5, 3}));
}

TEST(CSVParse, EveryColumnGetsFreshIdentifiers) {
    Worksheet a = parse("1 2\n3 4\n");
    Worksheet b = parse("1 2\n3 4\n");
    // The two sheets come from the same text, so identifiers cannot be derived from the content.
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a.columns[0].id, a.columns[1].id);
    EXPECT_NE(a.columns[0].id, b.columns[0].id);
    EXPECT_FALSE(a.folderID);
    EXPECT_FALSE(a.columns[0].formula);
}

// ---- names, units and error names -----------------------------------------------------------

struct NameUnitCase {
    const char* label;
    const char* name;
    const char* unit;
};

class CSVSplitNameAndUnit : public ::testing::TestWithParam<NameUnitCase> {};

TEST_P(CSVSplitNameAndUnit, SeparatesTheUnit) {
    auto [name, unit] = CSVParser::splitNameAndUnit(GetParam().label);
    EXPECT_EQ(name, GetParam().name) << GetParam().label;
    EXPECT_EQ(unit, GetParam().unit) << GetParam().label;
}

// The last slash splits, so a/b/c gives a/b and c. A unit after a slash may have ten characters
// but not eleven, and "per second", ten with its blank, is still refused. Labels stay whole where
// nothing precedes the unit, as in (nm) and /s, where brackets are nested, or where a number
// precedes the slash, as in 1/T. Full-width brackets work like plain ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVSplitNameAndUnit,
    ::testing::Values(NameUnitCase{"Wavelength (nm)", "Wavelength", "nm"}, NameUnitCase{"Energy / eV", "Energy", "eV"},
                      NameUnitCase{"Intensity [a.u.]", "Intensity", "a.u."},
                      NameUnitCase{"cm\\+(-1) (x)", "cm\\+(-1) (x)", ""}, NameUnitCase{"1/T", "1/T", ""},
                      NameUnitCase{"Rate / per second", "Rate / per second", ""}, NameUnitCase{"dI/dV", "dI", "dV"},
                      NameUnitCase{"  Time (s)  ", "Time", "s"}, NameUnitCase{"a/b/c", "a/b", "c"},
                      NameUnitCase{"x/abcdefghijk", "x/abcdefghijk", ""},
                      NameUnitCase{"x/abcdefghij", "x", "abcdefghij"}, NameUnitCase{"Flow (mL/min)", "Flow", "mL/min"},
                      NameUnitCase{"f(x) (a(b))", "f(x) (a(b))", ""}, NameUnitCase{"(nm)", "(nm)", ""},
                      NameUnitCase{"Conc [(mol)]", "Conc [(mol)]", ""},
                      NameUnitCase{"\u6e29\u5ea6\uff08\u2103\uff09", "\u6e29\u5ea6", "\u2103"},
                      NameUnitCase{"Temp ( K )", "Temp", "K"}, NameUnitCase{"inf/x", "inf/x", ""},
                      NameUnitCase{"/s", "/s", ""}, NameUnitCase{"", "", ""}));

struct ErrorNameCase {
    const char* name;
    bool isError;
};

class CSVIsErrorName : public ::testing::TestWithParam<ErrorNameCase> {};

TEST_P(CSVIsErrorName, Recognises) {
    EXPECT_EQ(CSVParser::isErrorName(GetParam().name), GetParam().isError) << GetParam().name;
}

// Case, dots and blanks around the name do not matter. An error word inside another word does not
// count, so terror is refused, and neither does a lone s or sds. Note that "y error" is accepted
// while "y err" is not, although x_err is. Chinese and Japanese names are covered by the escaped
// entries.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVIsErrorName,
    ::testing::Values(ErrorNameCase{"err", true}, ErrorNameCase{" SD ", true}, ErrorNameCase{"S.D.", true},
                      ErrorNameCase{"Std Dev", true}, ErrorNameCase{"SEM", true}, ErrorNameCase{"y error", true},
                      ErrorNameCase{"Errors", true}, ErrorNameCase{"error bars", true}, ErrorNameCase{"stddev2", true},
                      ErrorNameCase{"\u8bef\u5dee", true}, ErrorNameCase{"\u6a19\u6e96\u504f\u5dee", true},
                      ErrorNameCase{"\u30a8\u30e9\u30fc", true}, ErrorNameCase{"\u8aa4\u5dee", true},
                      ErrorNameCase{"\u6807\u51c6\u504f\u5dee", true}, ErrorNameCase{"x_err", true},
                      ErrorNameCase{"SD X", true}, ErrorNameCase{"", false}, ErrorNameCase{"   ", false},
                      ErrorNameCase{"terror", false}, ErrorNameCase{"s", false}, ErrorNameCase{"y", false},
                      ErrorNameCase{"y err", false}, ErrorNameCase{"sds", false}));

}  // namespace csv_parser_test

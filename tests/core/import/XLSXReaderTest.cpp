// Reading workbooks: shared strings, sheet list and relationships, cell types and references,
// the tab-separated text of a sheet, and the bounds that keep hostile files small.
#include "core/import/XLSXReader.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/import/XMLEventReader.hpp"
#include "support/PeakMemory.hpp"
#include "support/ZipWriter.hpp"

namespace xlsx_reader_test {

using namespace lumetrax;
using namespace lumetrax::XLSXReader;
using lumetrax::testsupport::ZipWriter;

namespace {

using Parts = std::vector<std::pair<std::string, std::string>>;
using Bytes = std::vector<std::uint8_t>;

// Writes the parts as deflated members in the order given. Parts is a vector of pairs rather than
// a map, so a test controls that order and could even repeat a name.
Bytes zip(const Parts& parts) {
    ZipWriter w;
    for (const auto& [name, text] : parts) w.deflated(name, text);
    return w.build();
}

// Sheet i gets the relationship id rId(i+1), the same numbering relsXML uses, so names and targets
// pair up by position. Names are pasted in without escaping, so a name holding &, < or a quote
// would break the XML.
std::string workbookXML(const std::vector<std::string>& names) {
    std::string x = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
                    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)";
    for (std::size_t i = 0; i < names.size(); ++i) {
        x += "<sheet name=\"" + names[i] + "\" sheetId=\"" + std::to_string(i + 1) + "\" r:id=\"rId" +
             std::to_string(i + 1) + "\"/>";
    }
    return x + "</sheets></workbook>";
}

// Entry i answers to rId(i+1) of workbookXML, so targets must be in the same order as the sheet
// names. The targets are written as given; the tests here mostly pass them relative to xl/, such
// as worksheets/sheet1.xml.
std::string relsXML(const std::vector<std::string>& targets) {
    std::string x = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (std::size_t i = 0; i < targets.size(); ++i) {
        x += "<Relationship Id=\"rId" + std::to_string(i + 1) +
             "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
             targets[i] + "\"/>";
    }
    return x + "</Relationships>";
}

std::string sheetXML(const std::string& rows) {
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
           "</sheetData></worksheet>";
}

// One sheet part read on its own, as the grid's text.
std::string cellsText(const std::string& rows, const std::vector<std::string>& shared = {}) {
    // Goes straight to SheetParser, without a zip, workbook or relationships, so a failure here
    // points at cell parsing or at sheetText and not at the container.
    const std::string xml = sheetXML(rows);
    Sheet sheet = SheetParser::parse(ZipWriter::bytes(xml), std::make_shared<const std::vector<std::string>>(shared));
    return sheetText(sheet);
}

// Runs sheets() alone, so the error must arise while the workbook is read, before any sheet text
// is made.
XLSXError::Case errorOf(const Bytes& data) {
    try {
        (void)sheets(data);
    } catch (const XLSXError& e) {
        return e.errorCase();
    }
    // ADD_FAILURE marks the test as failed but does not leave the function, hence the value
    // returned below. Even a test that expects notAZip still fails when nothing was thrown.
    ADD_FAILURE() << "no error";
    return XLSXError::Case::notAZip;
}

}  // namespace

// Letters count in base 26 without a zero digit, and the result is zero-based: AA is 1*26+1-1 =
// 26, and XFD is 24*676+6*26+4-1 = 16383, the last column of the format. XFE is one further and
// gives nothing. The seventeen-letter reference would overflow 64 bits if its letters were simply
// summed up, so it must be turned down before that.
TEST(XLSXReader, ColumnIndexFromReference) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases{{"A1", 0},
                                                                                 {"B3", 1},
                                                                                 {"Z1", 25},
                                                                                 {"AA10", 26},
                                                                                 {"ab", 27},
                                                                                 {"AZ", 51},
                                                                                 {"BA", 52},
                                                                                 {"ZZ", 701},
                                                                                 {"AAA", 702},
                                                                                 {"XFD1048576", 16383},
                                                                                 {"XFE1", std::nullopt},
                                                                                 {"$A$1", std::nullopt},
                                                                                 {"", std::nullopt},
                                                                                 {"1A", std::nullopt},
                                                                                 {"ABCDEFGHIJKLMNOPQ1", std::nullopt}};
    for (const auto& [reference, expected] : cases) {
        EXPECT_EQ(columnIndex(reference), expected) << reference;
    }
}

TEST(XLSXReader, SeveralSheetsWithEveryCellType) {
    // The second string is split into formatted runs, which are joined to "Signal (mV)"; the
    // trailing space in "nal " has to survive for that. The phonetic text in rPh belongs to the
    // same item but must not appear in the result.
    const std::string shared =
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">)"
        R"(<si><t>Time</t></si>)"
        R"(<si><r><rPr><b/></rPr><t>Sig</t></r><r><t xml:space="preserve">nal </t></r><r><t>(mV)</t></r>)"
        R"(<rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si>)"
        R"(<si><t>a&amp;b</t></si></sst>)";
    // Each row mixes types. B1 has blanks around its shared index, which are ignored; B2 has a
    // formula, of which just the stored result 3 is read; B3 is an error and reads as empty; B4
    // asks for shared string 7 of three and is empty as well, without failing the sheet.
    const std::string data = sheetXML(
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v> 1 </v></c><c r="C1" t="inlineStr"><is><t>Note</t></is></c></row>)"
        R"(<row r="2"><c r="A2"><v>1.5</v></c><c r="B2"><f>A2*2</f><v>3</v></c><c r="C2" t="b"><v>1</v></c></row>)"
        R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3" t="e"><v>#DIV/0!</v></c><c r="C3" t="b"><v>0</v></c></row>)"
        R"(<row r="4"><c r="A4" t="str"><v>x</v></c><c r="B4" t="s"><v>7</v></c><c r="C4" t="s"><v>2</v></c></row>)");
    // Neither rows nor cells carry references here, so places come from their order alone.
    const std::string fit = sheetXML(R"(<row><c><v>10</v></c><c><v>20</v></c></row><row><c><v>11</v></c></row>)");
    const Bytes file = zip({{"[Content_Types].xml", "<Types/>"},
                            {"xl/workbook.xml", workbookXML({"Data", "Fit"})},
                            {"xl/_rels/workbook.xml.rels", relsXML({"worksheets/sheet1.xml", "worksheets/sheet2.xml"})},
                            {"xl/sharedStrings.xml", shared},
                            {"xl/worksheets/sheet1.xml", data},
                            {"xl/worksheets/sheet2.xml", fit}});
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "Data");
    EXPECT_EQ(list[1].name, "Fit");
    EXPECT_EQ(sheetText(list[0]),
              "Time\tSignal (mV)\tNote\n"
              "1.5\t3\tTRUE\n"
              "2\t\tFALSE\n"
              "x\t\ta&b");
    // The second row has one cell but the grid is two columns wide, so the line is padded and ends
    // in a tab.
    EXPECT_EQ(sheetText(list[1]), "10\t20\n11\t");
}

// Elements are recognised by the name after the prefix. The namespace bound to x is a made-up one,
// so the test also fixes that the reader does not insist on the real spreadsheet namespace. All
// three kinds of part that carry prefixes here, shared strings, workbook and sheet, must read this
// way.
TEST(XLSXReader, NamespacePrefixedElementsReadLikePlainOnes) {
    const std::string shared = R"(<x:sst xmlns:x="urn:x"><x:si><x:t>Name</x:t></x:si></x:sst>)";
    const std::string workbook = R"(<x:workbook xmlns:x="urn:x" xmlns:r="urn:r"><x:sheets>)"
                                 R"(<x:sheet name="P" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)";
    const std::string sheet =
        R"(<x:worksheet xmlns:x="urn:x"><x:sheetData><x:row r="1">)"
        R"(<x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="B1" t="inlineStr"><x:is><x:t>In</x:t></x:is></x:c>)"
        R"(</x:row><x:row r="2"><x:c r="A2"><x:v>4</x:v></x:c></x:row></x:sheetData></x:worksheet>)";
    auto list = sheets(zip({{"xl/workbook.xml", workbook},
                            {"xl/_rels/workbook.xml.rels", relsXML({"worksheets/sheet1.xml"})},
                            {"xl/sharedStrings.xml", shared},
                            {"xl/worksheets/sheet1.xml", sheet}}));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(sheetText(list[0]), "Name\tIn\n4\t");
}

// The label becomes part of the test's name, so it may hold only characters that gtest accepts
// there: letters, digits and underscores.
struct TextCase {
    const char* label;
    std::string rows;
    std::string expected;
};

class XLSXSheetText : public ::testing::TestWithParam<TextCase> {};

TEST_P(XLSXSheetText, GridBecomesTabSeparatedText) {
    // Seven shared strings make 6 the last valid index and 7 the first one out of range, which the
    // case SharedIndexOutOfRangeIsEmpty relies on.
    EXPECT_EQ(cellsText(GetParam().rows, {"s0", "s1", "s2", "s3", "s4", "s5", "s6"}), GetParam().expected);
}

// A column is dropped if none of its cells holds text, but a skipped row stays as a line. An error
// cell still takes up its place, so the cell after it lands one column further. An unnumbered row
// follows the one before: after row -3 it would be -2 and is not stored either. A row number too
// large to parse counts as no number, so "huge" goes to row 2, while 1048577 parses, lies one past
// the last row and is left out together with the row that follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XLSXSheetText,
    ::testing::Values(
        TextCase{"EmptyColumnDropped", R"(<row r="1"><c r="A1"><v>1</v></c><c r="C1"><v>3</v></c></row>)", "1\t3"},
        TextCase{
            "SkippedRowsGiveEmptyLines",
            R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>2</v></c></row><row r="5"><c r="B5"><v>5</v></c></row>)",
            "\t\n1\t2\n\t\n\t\n\t5"},
        TextCase{
            "CellsWithoutReferencesFollowThePrevious",
            R"(<row><c r="B1"><v>b</v></c><c><v>c</v></c></row><row><c><v>a</v></c><c t="e"><v>#N/A</v></c><c><v>x</v></c></row>)",
            "\tb\tc\na\t\tx"},
        TextCase{"TabsAndLineBreaksBecomeSpaces",
                 "<row><c t=\"inlineStr\"><is><t>a\tb&#10;c&#13;d</t></is></c><c><v>2</v></c></row>", "a b c d\t2"},
        TextCase{"SharedIndexOutOfRangeIsEmpty",
                 R"(<row><c t="s"><v>7</v></c><c t="s"><v>-1</v></c><c t="s"><v>x</v></c><c t="s"><v>6</v></c></row>)",
                 "s6"},
        TextCase{"RowsNumberedZeroOrNegativeAreNotStored",
                 R"(<row r="0"><c><v>0</v></c></row><row r="-3"><c><v>-3</v></c></row><row><c><v>next</v></c></row>)"
                 R"(<row r="1"><c><v>1</v></c></row>)",
                 "1"},
        TextCase{"LaterCellAtTheSamePlaceReplaces",
                 R"(<row r="1"><c r="A1"><v>old</v></c><c r="A1"><v>new</v></c></row>)", "new"},
        TextCase{"RowsOutOfOrderAreOrdered",
                 R"(<row r="3"><c r="A3"><v>3</v></c></row><row r="1"><c r="A1"><v>1</v></c></row>)", "1\n\n3"},
        TextCase{"BooleanOtherThanOneIsFalse", R"(<row><c t="b"><v>true</v></c><c t="b"/></row>)", "FALSE\tFALSE"},
        TextCase{"TextOutsideInlineStringIsNotCaptured", R"(<row><c><t>no</t><v>yes</v></c></row>)", "yes"},
        TextCase{"RowsBeyondTheFormatAreNotStored",
                 R"(<row r="1"><c><v>1</v></c></row><row r="99999999999999999999999"><c><v>huge</v></c></row>)"
                 R"(<row r="1048577"><c><v>far</v></c></row><row><c><v>farther</v></c></row>)",
                 "1\nhuge"}),
    [](const auto& info) { return std::string(info.param.label); });

// An error cell and a cell with a style but no value both leave nothing behind, so the text is
// empty rather than a line with a tab.
TEST(XLSXReader, OnlyErrorOrEmptyCellsGiveNoCells) {
    EXPECT_EQ(cellsText(R"(<row r="1"><c r="A1" t="e"><v>#REF!</v></c><c r="B1" s="3"/></row>)"), "");
}

// The wrong end tag comes before the cell holding 4 is closed, so that cell is lost. The 3 was
// stored when its own cell closed and does not depend on its row being completed. Reading ends
// without an exception.
TEST(XLSXReader, MalformedXMLKeepsWhatWasReadBefore) {
    EXPECT_EQ(cellsText(R"(<row><c><v>1</v></c><c><v>2</v></c></row><row><c><v>3</v></c><c><v>4</broken></row>)"),
              "1\t2\n3\t");
}

// The d elements are never closed, so the depth passes the limit before the second row begins.
// Reaching the limit acts like the end of the input: the cell with 1 stays, the cell with 2 is
// never seen, and nothing is thrown.
TEST(XLSXReader, DeepNestingStopsTheReadingButKeepsEarlierCells) {
    std::string deep;
    for (int i = 0; i < XMLEventReader::maxDepth + 10; ++i) deep += "<d>";
    EXPECT_EQ(cellsText(R"(<row><c><v>1</v></c></row>)" + deep + R"(<row><c><v>2</v></c></row>)"), "1");
}

TEST(XLSXReader, FarAwaySingleCellStaysCheap) {
    // One column survives: a million short lines, not a billion-cell grid.
    Sheet sheet =
        SheetParser::parse(ZipWriter::bytes(sheetXML(R"(<row r="1048576"><c r="XFD1048576"><v>9</v></c></row>)")), {});
    // The counts reach to the furthest cell and include all empty places before it, while text()
    // takes zero-based positions. Hence the cell sits at 1'048'575 and 16'383, one less than each
    // count.
    EXPECT_EQ(sheet.rowCount(), 1'048'576);
    EXPECT_EQ(sheet.columnCount(), 16'384);
    EXPECT_EQ(sheet.text(1'048'575, 16'383), "9");
    EXPECT_EQ(sheet.text(0, 0), "");
    const std::string text = sheetText(sheet);
    // Only column XFD has text, so no tabs are written: 1'048'575 line breaks between the rows and
    // the single digit at the end.
    EXPECT_EQ(text.size(), 1'048'575u + 1u);
    EXPECT_EQ(text.back(), '9');
}

// 2000 columns by 1'048'576 rows would be about 2.1 billion places for 2001 cells. In contrast to
// the single far cell above, no column can be dropped here, as each has a value in row 1.
TEST(XLSXReader, GridOutOfProportionToItsCellsIsCorrupt) {
    std::string row1 = R"(<row r="1">)";
    for (int c = 0; c < 2000; ++c) row1 += "<c><v>1</v></c>";
    row1 += "</row>";
    const Bytes file =
        zip({{"xl/workbook.xml", workbookXML({"S"})},
             {"xl/worksheets/sheet1.xml", sheetXML(row1 + R"(<row r="1048576"><c><v>2</v></c></row>)")}});
    // Reading must succeed, because the cells themselves are few; the refusal belongs to
    // sheetText, where the grid would be laid out.
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 1u);
    try {
        (void)sheetText(list[0]);
        FAIL() << "grid accepted";
    } catch (const XLSXError& e) {
        EXPECT_EQ(e.errorCase(), XLSXError::Case::corrupt);
    }
}

// XFC is index 16382. The next cell, without a reference, takes XFD at 16383, the last column, and
// the third would need 16384. It is left out quietly, so two cells remain and the width stays at
// the format's limit.
TEST(XLSXReader, ColumnsBeyondTheFormatAreNotStored) {
    std::string row = R"(<row><c r="XFC1"><v>a</v></c><c><v>b</v></c><c><v>c</v></c></row>)";
    Sheet sheet = SheetParser::parse(ZipWriter::bytes(sheetXML(row)), {});
    ASSERT_EQ(sheet.cells.size(), 2u);
    EXPECT_EQ(sheet.columnCount(), 16'384);
}

// A thousand references to one string of 100'000 characters stand for 100 million characters of
// text. The refusal comes from sheets() already, so the text is counted as the cells are read,
// even though cells showing the same shared string hold it only once.
TEST(XLSXReader, SharedStringRepeatedBeyondTheTextBudgetIsCorrupt) {
    const std::string big(100'000, 'w');
    std::string rows = "<row>";
    for (int c = 0; c < 1000; ++c) rows += R"(<c t="s"><v>0</v></c>)";
    rows += "</row>";
    const Bytes file = zip({{"xl/workbook.xml", workbookXML({"S"})},
                            {"xl/sharedStrings.xml", "<sst><si><t>" + big + "</t></si></sst>"},
                            {"xl/worksheets/sheet1.xml", sheetXML(rows)}});
    EXPECT_EQ(errorOf(file), XLSXError::Case::corrupt);
}

// The error has to name the part that was looked for, so both the case and part() are checked.
TEST(XLSXReader, MissingWorkbookPart) {
    try {
        (void)sheets(zip({{"xl/worksheets/sheet1.xml", sheetXML("")}}));
        FAIL() << "no error";
    } catch (const XLSXError& e) {
        EXPECT_EQ(e.errorCase(), XLSXError::Case::missingPart);
        EXPECT_EQ(e.part(), "xl/workbook.xml");
    }
}

// Errors of the zip layer arrive with their own case and are not turned into corrupt or
// missingPart.
TEST(XLSXReader, ZipErrorsPassOn) {
    EXPECT_EQ(errorOf(Bytes(10, 0)), XLSXError::Case::notAZip);
    ZipWriter w;
    // stored() hands back the member's record, which can still be altered until build() writes it.
    // Here the method number alone is changed to one the reader does not unpack.
    w.stored("xl/workbook.xml", "<workbook/>").method = 14;
    EXPECT_EQ(errorOf(w.build()), XLSXError::Case::unsupportedCompression);
}

// The one listed sheet points to a part that is not in the archive. As the list then yields
// nothing, xl/worksheets/sheet1.xml is read instead, and it is named Sheet1 because the listed
// name Gone belongs to something else.
TEST(XLSXReader, UnreadableSheetListFallsBackToSheet1) {
    const Bytes file = zip({{"xl/workbook.xml", workbookXML({"Gone"})},
                            {"xl/_rels/workbook.xml.rels", relsXML({"worksheets/missing.xml"})},
                            {"xl/worksheets/sheet1.xml", sheetXML(R"(<row><c><v>1</v></c></row>)")}});
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Sheet1");
    EXPECT_EQ(sheetText(list[0]), "1");
}

// With a workbook part present, the lack of sheet parts is no error: neither the list, the
// position nor the fallback finds one, and the caller gets an empty list.
TEST(XLSXReader, NoSheetAtAllIsAnEmptyList) {
    EXPECT_TRUE(sheets(zip({{"xl/workbook.xml", workbookXML({"A"})}})).empty());
}

TEST(XLSXReader, RelationshipTargetsAndDefaultPaths) {
    // Five ways to name a part. A leading slash counts from the archive's root. "../other.xml" is
    // found under the unresolved name xl/../other.xml. The third sheet has an unknown id and no
    // name, so its position gives both sheet3.xml and Sheet3. The id may have no prefix or a
    // different one. A target already starting with xl/ does not get a second xl/, and the
    // upper-case target is found by ignoring case.
    const std::string workbook =
        R"(<workbook><sheets><sheet name="Abs" r:id="rId1"/><sheet name="Up" r:id="rId2"/>)"
        R"(<sheet r:id="none"/><sheet name="Plain" id="rId3"/><sheet name="Case" x:id="rId4"/></sheets></workbook>)";
    auto one = [](const char* v) {
        return sheetXML(std::string("<row><c t=\"inlineStr\"><is><t>") + v + "</t></is></c></row>");
    };
    const Bytes file = zip(
        {{"xl/workbook.xml", workbook},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="/xl/worksheets/sheet2.xml"/>)"
          R"(<Relationship Id="rId2" Target="../other.xml"/><Relationship Id="rId3" Target="xl/plain.xml"/>)"
          R"(<Relationship Id="rId4" Target="WORKSHEETS/CASE.XML"/><Relationship Target="ignored"/></Relationships>)"},
         {"xl/worksheets/sheet2.xml", one("abs")},
         {"xl/../other.xml", one("up")},
         {"xl/worksheets/sheet3.xml", one("default")},
         {"xl/plain.xml", one("plain")},
         {"xl/worksheets/case.xml", one("case")}});
    auto list = sheets(file);
    // The loop below indexes list by the expected entries, so the length has to be settled first
    // with an assertion that stops the test.
    ASSERT_EQ(list.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Abs", "abs"}, {"Up", "up"}, {"Sheet3", "default"}, {"Plain", "plain"}, {"Case", "case"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i].name, expected[i].first);
        EXPECT_EQ(sheetText(list[i]), expected[i].second);
    }
}

// Sheet k of the list falls back to xl/worksheets/sheet<k>.xml. One has no such part and is
// skipped, and Two keeps its own position 2 rather than moving up to sheet1.xml.
TEST(XLSXReader, WithoutRelationshipsSheetsAreFoundByPosition) {
    const Bytes file = zip({{"xl/workbook.xml", workbookXML({"One", "Two"})},
                            {"xl/worksheets/sheet2.xml", sheetXML(R"(<row><c><v>2</v></c></row>)")}});
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "Two");
}

// Whole workbooks to worksheets ------------------------------------------------------------------

namespace {

// The shared strings are fixed as 0 = Time and 1 = Signal, which the header row of numbers refers
// to. Passing an empty string gives a sheet without rows, for tests that need a second sheet with
// nothing in it.
Bytes twoSheetBook(const std::string& first, const std::string& second) {
    return zip({{"xl/workbook.xml", workbookXML({"Data", "Fit"})},
                {"xl/_rels/workbook.xml.rels", relsXML({"worksheets/sheet1.xml", "worksheets/sheet2.xml"})},
                {"xl/sharedStrings.xml", "<sst><si><t>Time</t></si><si><t>Signal</t></si></sst>"},
                {"xl/worksheets/sheet1.xml", sheetXML(first)},
                {"xl/worksheets/sheet2.xml", sheetXML(second)}});
}

// The header cells are shared indexes 0 and 1, so a workbook using these rows must bring a shared
// string part with both labels. The last value is written with an exponent to take that notation
// through the import too.
const std::string numbers = R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>)"
                            R"(<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>0.25</v></c></row>)"
                            R"(<row r="3"><c r="A3"><v>2</v></c><c r="B3"><v>-4.5E-3</v></c></row>)";

// Copies the column's values into a plain vector, so they can be compared with a literal list in
// which a gap would be an empty optional.
std::vector<std::optional<double>> values(const Column& c) {
    return {c.values.begin(), c.values.end()};
}

}  // namespace

TEST(XLSXReaderWorksheets, OneSheetIsNamedAfterTheFileAlone) {
    const Bytes file = zip({{"xl/workbook.xml", workbookXML({"Data"})},
                            {"xl/_rels/workbook.xml.rels", relsXML({"worksheets/sheet1.xml"})},
                            {"xl/sharedStrings.xml", "<sst><si><t>Time</t></si><si><t>Signal</t></si></sst>"},
                            {"xl/worksheets/sheet1.xml", sheetXML(numbers)}});
    auto list = worksheets(file, "run 7");
    ASSERT_EQ(list.size(), 1u);
    const Worksheet& w = list[0];
    EXPECT_EQ(w.name, "run 7");
    ASSERT_EQ(w.columns.size(), 2u);
    EXPECT_EQ(w.columns[0].longName, "Time");
    EXPECT_EQ(w.columns[1].longName, "Signal");
    EXPECT_EQ(w.columns[0].role, ColumnRole::x);
    EXPECT_EQ(w.columns[1].role, ColumnRole::y);
    // The header row went into the long names, so two of the three rows are left as values.
    EXPECT_EQ(values(w.columns[0]), (std::vector<std::optional<double>>{1.0, 2.0}));
    EXPECT_EQ(values(w.columns[1]), (std::vector<std::optional<double>>{0.25, -0.0045}));
}

// As soon as the workbook has several readable sheets, the sheet's own name is appended to the
// base name, so that the worksheets can be told apart.
TEST(XLSXReaderWorksheets, SeveralSheetsAreNamedBaseDashSheet) {
    auto list = worksheets(twoSheetBook(numbers, numbers), "book");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "book - Data");
    EXPECT_EQ(list[1].name, "book - Fit");
}

TEST(XLSXReaderWorksheets, SheetWithOnlyAnErrorCellGivesNoWorksheet) {
    const std::string errorOnly = R"(<row r="1"><c r="A1" t="e"><v>#VALUE!</v></c></row>)";
    auto list = worksheets(twoSheetBook(errorOnly, numbers), "book");
    ASSERT_EQ(list.size(), 1u);
    // One worksheet comes out, yet it is not called just "book": the naming goes by the sheets
    // that were read, not by the worksheets left after empty ones are dropped.
    EXPECT_EQ(list[0].name, "book - Fit");
    EXPECT_TRUE(worksheets(twoSheetBook(errorOnly, ""), "book").empty());
}

// Column B has no text in any row and disappears before the import, so the values of column C are
// found at index 1. The second sheet is empty and adds no worksheet.
TEST(XLSXReaderWorksheets, EmptyMiddleColumnIsDropped) {
    const std::string gap = R"(<row><c r="A1"><v>1</v></c><c r="C1"><v>10</v></c></row>)"
                            R"(<row><c r="A2"><v>2</v></c><c r="C2"><v>20</v></c></row>)";
    auto list = worksheets(twoSheetBook(gap, ""), "book");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].columns.size(), 2u);
    EXPECT_EQ(values(list[0].columns[1]), (std::vector<std::optional<double>>{10.0, 20.0}));
}

// The sheet travels to the importer as tab-separated text. A tab kept inside the header cell would
// split it in two and shift Y away from its values, which is why the column count and the values
// of the second column are both checked.
TEST(XLSXReaderWorksheets, TabInAHeaderCellReachesTheImporterAsASpace) {
    const std::string tabbed =
        "<row><c t=\"inlineStr\"><is><t>Time\tmin</t></is></c><c t=\"inlineStr\"><is><t>Y</t></is></c></row>"
        R"(<row><c><v>1</v></c><c><v>5</v></c></row><row><c><v>2</v></c><c><v>6</v></c></row>)";
    auto list = worksheets(twoSheetBook(tabbed, ""), "book");
    ASSERT_EQ(list.size(), 1u);
    ASSERT_EQ(list[0].columns.size(), 2u);
    EXPECT_EQ(list[0].columns[0].longName, "Time min");
    EXPECT_EQ(values(list[0].columns[1]), (std::vector<std::optional<double>>{5.0, 6.0}));
}

namespace {

// A workbook of the test data. A file that cannot be read stops the test at once (gtest reports
// the exception), rather than letting it go on over an empty file.
Bytes dataFile(const std::string& name) {
    // The environment variable names the test data directory. Without it the path is relative, so
    // the tests must then be started from the directory that contains tests/data.
    const char* root = std::getenv("LUMETRAX_TEST_DATA");
    const std::string path = std::string(root ? root : "tests/data") + "/xlsx/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the test data file " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// Twins of one workbook with their sizes and offsets in ZIP64 records are read exactly like it:
// one with every size and offset in ZIP64 fields and its directory found through the ZIP64 end
// record (written by tests/data/xlsx/zip64_twin.py), and one whose local headers alone give their
// sizes in ZIP64 fields (Python's zipfile with force_zip64).
class XLSXReaderZip64Twin : public ::testing::TestWithParam<const char*> {};

TEST_P(XLSXReaderZip64Twin, ImportsLikeThePlainWorkbook) {
    const Bytes plainFile = dataFile("calibration.xlsx"), wideFile = dataFile(GetParam());
    // Both imports use the same base name, as the worksheet names take part in the comparison
    // below.
    const std::vector<Worksheet> plain = worksheets(plainFile, "Calibration");
    std::vector<Worksheet> wide = worksheets(wideFile, "Calibration");
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(wide.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(wide[i].columns.size(), plain[i].columns.size());
        // Without this, two imports that both lost their rows would compare equal and the test
        // would pass for nothing.
        EXPECT_GT(plain[i].rowCount(), 0u);
        // Every import gives its worksheets and columns new ids; all else is the same.
        wide[i].id = plain[i].id;
        for (std::size_t c = 0; c < plain[i].columns.size(); ++c) wide[i].columns[c].id = plain[i].columns[c].id;
        EXPECT_EQ(wide[i], plain[i]) << plain[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, XLSXReaderZip64Twin,
                         ::testing::Values("calibration-zip64.xlsx", "calibration-local-zip64.xlsx"),
                         [](const auto& info) {
                             // gtest does not accept dashes or dots in parameter names, so
                             // everything but letters and digits is removed:
                             // calibration-zip64.xlsx becomes calibrationzip64xlsx. The cast
                             // matters because isalnum is undefined for negative char values.
                             std::string name = info.param;
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

// Neither a container that is no zip nor an archive without a workbook part gives a partial or
// empty list; the exception goes through to the caller.
TEST(XLSXReaderWorksheets, ErrorsEndTheWholeCall) {
    EXPECT_THROW((void)worksheets(Bytes(30, 1), "x"), XLSXError);
    EXPECT_THROW((void)worksheets(zip({{"xl/worksheets/sheet1.xml", sheetXML(numbers)}}), "x"), XLSXError);
}

// Hostile workbooks stay in proportion to the file ------------------------------------------------

TEST(XLSXReader, SheetListNamingOnePartAgainAndAgainReadsItOnce) {
    const std::string workbook = R"(<workbook><sheets><sheet name="A" r:id="rId1"/><sheet name="B" r:id="rId1"/>)"
                                 R"(<sheet name="C" r:id="rId2"/></sheets></workbook>)";
    ZipWriter w;
    w.deflated("xl/workbook.xml", workbook);
    w.deflated("xl/_rels/workbook.xml.rels", relsXML({"worksheets/sheet1.xml", "worksheets/other.xml"}));
    w.deflated("xl/worksheets/sheet1.xml", sheetXML(R"(<row><c><v>1</v></c></row>)"));
    w.alias("xl/worksheets/other.xml", 2);  // another name for the same member
    auto list = sheets(w.build());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "A");
}

TEST(XLSXReader, OverlappingMembersUnpackingBeyondTheFileAreTooLarge) {
    // A workbook part that deflates about a thousandfold, read once: in proportion to the file.
    const std::string padded = "<workbook><sheets/></workbook>" + std::string(1 << 20, ' ');
    ZipWriter honest;
    honest.deflated("xl/workbook.xml", padded, 9);
    EXPECT_TRUE(sheets(honest.build()).empty());
    // The same bytes also posing as the shared strings: twice the unpacked size from one file.
    ZipWriter overlapping = honest;
    overlapping.alias("xl/sharedStrings.xml", 0);
    const Bytes file = overlapping.build();
    EXPECT_EQ(errorOf(file), XLSXError::Case::tooLarge);
    try {
        (void)sheets(file);
    } catch (const XLSXError& e) {
        // The limit follows from the size of the whole file and not from either member. errorOf
        // has already shown that the call throws, so this block needs no failure for the other
        // outcome.
        EXPECT_EQ(e.limit(), 1032 * file.size());
    }
}

TEST(XLSXReader, SharedStringRepeatedAcrossSheetsBeyondTheWorkbookBudgetIsCorrupt) {
    // Each sheet alone stays within its own bytes' allowance; three together exceed the workbook's.
    const std::string big(100'000, 'w');
    std::string rows = "<row>";
    // Each sheet shows 70 times 100'000, or 7 million characters. Two sheets with 14 million pass
    // and three with 21 million do not, so the budget is summed over the workbook.
    for (int c = 0; c < 70; ++c) rows += R"(<c t="s"><v>0</v></c>)";
    rows += "</row>";
    Parts parts{{"xl/workbook.xml", workbookXML({"A", "B", "C"})},
                {"xl/sharedStrings.xml", "<sst><si><t>" + big + "</t></si></sst>"}};
    for (int k = 1; k <= 3; ++k) parts.emplace_back("xl/worksheets/sheet" + std::to_string(k) + ".xml", sheetXML(rows));
    EXPECT_EQ(errorOf(zip(parts)), XLSXError::Case::corrupt);
    // The workbook still lists C, but its part is gone now. That sheet is skipped, leaving two.
    parts.pop_back();
    EXPECT_EQ(sheets(zip(parts)).size(), 2u);
}

TEST(XLSXReaderWorksheets, FarAwayCellsAcrossSheetsBeyondTheGridBudgetAreCorrupt) {
    // One sheet of 16 columns reaching the last row is within bounds; two are not, and the
    // workbook is refused before any text is made.
    std::string rows = R"(<row r="1">)";
    // 16 columns by 1'048'576 rows are about 16.8 million places, and both sheets together about
    // 33.6 million. sheets() accepts them, as it holds cells and not grids.
    for (int c = 0; c < 16; ++c) rows += "<c><v>1</v></c>";
    rows += R"(</row><row r="1048576"><c><v>2</v></c></row>)";
    const Bytes file = twoSheetBook(rows, rows);
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NO_THROW((void)sheetText(list[0]));
    EXPECT_THROW((void)worksheets(file, "book"), XLSXError);
}

namespace {

// One long shared string referenced by every one of `cells` cells, deflated hard: a file of tens
// of kilobytes whose cell texts together would run to gigabytes.
Bytes repeatedSharedStringBook(std::size_t stringLength, std::size_t cells) {
    std::string rows;
    // A cell takes 21 characters, so 24 for each leaves ample room for the row breaks and the
    // string does not grow repeatedly while it is built.
    rows.reserve(cells * 24 + 64);
    rows += "<row>";
    for (std::size_t c = 0; c < cells; ++c) {
        // A new row starts every 16'000 cells to stay below the 16'384 columns of the format. In a
        // single row the cells beyond that would not be stored, and the test would measure far
        // less than it claims.
        if (c % 16'000 == 0 && c > 0) rows += "</row><row>";
        rows += R"(<c t="s"><v>0</v></c>)";
    }
    rows += "</row>";
    ZipWriter w;
    w.deflated("xl/workbook.xml", workbookXML({"S"}), 9);
    w.deflated("xl/sharedStrings.xml", "<sst><si><t>" + std::string(stringLength, 'w') + "</t></si></sst>", 9);
    w.deflated("xl/worksheets/sheet1.xml", sheetXML(rows), 9);
    return w.build();
}

}  // namespace

TEST(XLSXReaderMemory, LongSharedStringInEveryCellIsRefusedWithinBoundedMemory) {
    // Written out, the cell texts would be 64'000 times 3'000'000, or 192 billion characters.
    // Building the file happens before the measurement starts, so the long XML string made for it
    // should not count as the reader's growth.
    const Bytes file = repeatedSharedStringBook(64'000, 3'000'000);
    ASSERT_LT(file.size(), 200'000u);
    testsupport::PeakMemory peak;
    if (!peak.available()) GTEST_SKIP() << "the kernel does not let the peak resident size be reset";
    EXPECT_THROW((void)worksheets(file, "book"), XLSXError);
    const std::int64_t growth = peak.growth();
    std::printf("peak growth %.1f MB for a %.1f KB workbook\n", growth / 1e6, file.size() / 1e3);
    EXPECT_LT(growth, 250'000'000);
}

TEST(XLSXReaderMemory, ShortSharedStringInManyCellsIsReadWithinBoundedMemory) {
    // 400 000 cells of one label: read, with the label held once until the text is made.
    const Bytes file = repeatedSharedStringBook(7, 400'000);
    testsupport::PeakMemory peak;
    auto list = sheets(file);
    ASSERT_EQ(list.size(), 1u);
    // 25 rows of 16'000 cells, none lost to the column limit.
    EXPECT_EQ(list[0].cells.size(), 400'000u);
    EXPECT_EQ(list[0].cells.back().text, "wwwwwww");
    const std::int64_t growth = peak.growth();
    std::printf("peak growth %.1f MB for %zu cells\n", growth / 1e6, list[0].cells.size());
    // Unlike the test above, this one does not skip when the peak cannot be measured: the contents
    // are checked in any case and only the bound on growth is left out.
    if (peak.available()) {
        EXPECT_LT(growth, 150'000'000);
    }
}

TEST(XLSXReader, CellsShowingOneSharedStringShareItsText) {
    const std::string rows =
        R"(<row><c t="s"><v>0</v></c><c t="s"><v>1</v></c><c><v>12.5</v></c></row>)"
        R"(<row><c t="s"><v>0</v></c><c t="inlineStr"><is><t>own</t></is></c><c t="b"><v>1</v></c></row>)";
    Sheet sheet = SheetParser::parse(ZipWriter::bytes(sheetXML(rows)),
                                     std::make_shared<const std::vector<std::string>>(
                                         std::vector<std::string>{"a long label of this workbook", "other"}));
    ASSERT_EQ(sheet.cells.size(), 6u);
    EXPECT_EQ(sheet.cells[0].text, "a long label of this workbook");
    // Cells 0 and 3, the first of each row, both show shared string 0. Equal contents would not
    // prove sharing, so the addresses are compared.
    EXPECT_EQ(sheet.cells[3].text.data(), sheet.cells[0].text.data());
    // A copy keeps every text alive after the sheet it came from is gone.
    Sheet copy = [&] {
        // The original is moved into a local that dies when the lambda returns, so the copy must
        // hold on to the shared strings and to the cells' own texts itself. After this, sheet is
        // moved from and must not be used.
        Sheet moved = std::move(sheet);
        Sheet c = moved;
        return c;
    }();
    EXPECT_EQ(sheetText(copy), "a long label of this workbook\tother\t12.5\na long label of this workbook\town\tTRUE");
}

}  // namespace xlsx_reader_test

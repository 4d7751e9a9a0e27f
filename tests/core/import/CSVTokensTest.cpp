/*
 * Drives CSVParser through the steps that turn raw bytes into cells: decoding to UTF-8, cutting
 * into lines, choosing the separator and the decimal mark, then splitting and cleaning fields. The
 * table-driven tests pair a struct of input and expected result with a fixture, a TEST_P body that
 * compares them and a list of cases, so new behaviour is usually pinned by adding one case. The
 * detection tests feed their text through splitLines first and therefore also rely on how it
 * treats blank lines. Lines are views into the text they came from, so that text must stay alive
 * and unchanged while they are used. No test leaves state behind for another.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "core/import/CSVParser.hpp"

namespace csv_tokens_test {

using namespace lumetrax;
using Fields = std::vector<std::string>;
using Lines = std::vector<std::string_view>;

// ---- decoding -------------------------------------------------------------------------------

struct DecodeCase {
    const char* what;
    // A std::string rather than a C string, because UTF-16 input holds zero bytes. Cases with such
    // bytes pass an explicit length, which must be kept in step with the literal: 2 bytes of mark
    // and four 2-byte units make 10.
    std::string bytes;
    std::string text;  // UTF-8
};

class CSVDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CSVDecode, GivesTheText) {
    // The case's description goes into the failure message, since the bytes alone would be hard to
    // recognise in the output.
    EXPECT_EQ(CSVParser::decode(GetParam().bytes), GetParam().text) << GetParam().what;
}

// The cases pin an order of preference: a byte order mark first, then valid UTF-8, then the legacy
// encodings, and repair with U+FFFD last. In the big-endian case the units D83D DE00 are a
// surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. In the repair case 0x81 is followed by
// a space, which cannot be the second byte of a Shift-JIS character. Some literals are broken in
// two after a hex escape because a following letter such as "a" or "b", or a digit, would
// otherwise be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVDecode,
    ::testing::Values(DecodeCase{"empty", "", ""},
                      DecodeCase{"UTF-16 little-endian with mark",
                                 std::string("\xFF\xFE"
                                             "a\0\xB5\0;\0\x34\x6C",
                                             10),
                                 "a\u00b5;\u6c34"},
                      DecodeCase{"UTF-16 big-endian with mark", std::string("\xFE\xFF\0a\0\xB5\xD8\x3D\xDE\x00", 10),
                                 "a\u00b5\U0001F600"},
                      DecodeCase{"only the first mark is removed",
                                 std::string("\xFF\xFE\xFF\xFE"
                                             "a\0",
                                             6),
                                 "\uFEFFa"},
                      // An odd byte count or a lone surrogate is no UTF-16; the bytes are read another way.
                      DecodeCase{"broken UTF-16 falls through",
                                 std::string("\xFF\xFE"
                                             "a\0b",
                                             5),
                                 "\u00ff\u00fe"
                                 "a" +
                                     std::string(1, '\0') + "b"},
                      DecodeCase{"UTF-8 mark removed", "\xEF\xBB\xBFx;y", "x;y"},
                      DecodeCase{"UTF-8 as is", "Temp\u00e9rature (\u00b0C)", "Temp\u00e9rature (\u00b0C)"},
                      DecodeCase{"UTF-16 without mark stays as it is",
                                 std::string("1\0,\0"
                                             "2\0",
                                             6),
                                 std::string("1\0,\0"
                                             "2\0",
                                             6)},
                      // Genuine Shift-JIS: "時間" / "吸光度" / "温度(℃)"; also valid GB 18030, still Shift-JIS.
                      DecodeCase{"Shift-JIS", "\x8E\x9E\x8A\xD4,\x8B\x7A\x8C\xF5\x93\x78,\x89\xB7\x93\x78(\x81\x8E)",
                                 "\u6642\u9593,\u5438\u5149\u5ea6,\u6e29\u5ea6(\u2103)"},
                      DecodeCase{"Shift-JIS keeps the backslash", "\x8E\x9E\x8A\xD4\\s", "\u6642\u9593\\s"},
                      DecodeCase{"Shift-JIS with half-width katakana words", "\xC3\xDE\xB0\xC0,\x89\xB7\x93\x78",
                                 "\uff83\uff9e\uff70\uff80,\u6e29\u5ea6"},
                      // Genuine GB 18030: "时间,吸光度,误差" and "温度(℃)".
                      DecodeCase{"GB 18030", "\xCA\xB1\xBC\xE4,\xCE\xFC\xB9\xE2\xB6\xC8,\xCE\xF3\xB2\xEE",
                                 "\u65f6\u95f4,\u5438\u5149\u5ea6,\u8bef\u5dee"},
                      DecodeCase{"GB 18030 symbol", "\xCE\xC2\xB6\xC8(\xA1\xE6)", "\u6e29\u5ea6(\u2103)"},
                      // Windows-1252 text that strict Shift-JIS or GB 18030 would also accept.
                      DecodeCase{"Windows-1252 accents and degree",
                                 "Temp\xE9rature (\xB0"
                                 "C);Intensit\xE9",
                                 "Temp\u00e9rature (\u00b0C);Intensit\u00e9"},
                      DecodeCase{"Windows-1252 micro", "\xB5mol", "\u00b5mol"},
                      DecodeCase{"Windows-1252 two accents in a row",
                                 "Gr\xF6\xDF"
                                 "e",
                                 "Gr\u00f6\u00dfe"},
                      DecodeCase{"Windows-1252 typographic apostrophe", "Young\x92s modulus", "Young\u2019s modulus"},
                      DecodeCase{"Windows-1252 superscript", "m\xB2\xB7s", "m\u00b2\u00b7s"},
                      DecodeCase{"Windows-1252 euro",
                                 "\x80"
                                 "5",
                                 "\u20ac"
                                 "5"},
                      // Neither strict conversion nor Windows-1252 reads it: repaired UTF-8.
                      DecodeCase{"repair",
                                 "a\x81\x20"
                                 "b\xFF",
                                 "a\uFFFD b\uFFFD"}));

TEST(CSVDecodeFallback, UndefinedWindows1252BytesStillDecodeAsShiftJIS) {
    // 0x81 has no Windows-1252 character: an unlikely-looking Shift-JIS reading is still taken.
    EXPECT_EQ(CSVParser::decode("\xE9\x72\x81\x40"), "\u99fb\u3000");
}

// ---- real-looking lab headers in their own legacy encodings --------------------------------

// The bytes of a UTF-8 text in another encoding, by iconv; fails the test when it has no form.
static std::string encodeAs(const std::string& text, const char* encoding) {
    // iconv_open takes the target encoding first and the source second; swapping them would decode
    // instead of encode.
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // EXPECT is used here and below because the ASSERT macros return without a value, which a
    // function returning a string cannot do.
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << encoding;
    // Four output bytes for each input byte is ample: a GB 18030 character takes at most four
    // bytes, a CP932 one at most two. A single call can therefore convert everything without
    // running out of room. For "µ", 2 bytes in UTF-8, the buffer is 2 * 4 + 16 = 24 bytes.
    std::string out(text.size() * 4 + 16, '\0');
    // iconv wants a pointer to a non-const char pointer, although it only reads the input and
    // moves the pointer forward.
    char* in = const_cast<char*>(text.data());
    // iconv counts both of these down as it goes, so afterwards outLeft tells how much of the
    // buffer was not used.
    std::size_t inLeft = text.size(), outLeft = out.size();
    char* to = out.data();
    // The result is the number of characters converted irreversibly, or -1 on an error, so only -1
    // counts as failure. One call is enough because these encodings have no shift state; a
    // stateful one such as ISO-2022-JP would need a further call with null input to write its
    // closing sequence.
    std::size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<std::size_t>(-1)) << text << " has no " << encoding << " form";
    // Cuts off the unused zero bytes, which decode would otherwise receive as part of the text.
    // For "µ" in Windows-1252 one of 24 bytes is written, outLeft is 23 and the size becomes 1.
    out.resize(out.size() - outLeft);
    return out;
}

// One header and the encoding its file is written in. The header needs at least one character
// outside ASCII and must have a form in that encoding, or the test fails before it judges the
// decoding.
struct EncodedHeader {
    // Handed to iconv_open as it stands, so it must be a name that iconv knows.
    const char* encoding;
    const char* header;  // UTF-8
};

// Shared by the three case lists below, one for each encoding, so that a change to the guessing
// that helps one encoding at the cost of another shows up at once.
class CSVDecodeLabHeader : public ::testing::TestWithParam<EncodedHeader> {};

// A small file as instruments write it: the header line above a few rows of numbers.
TEST_P(CSVDecodeLabHeader, DecodesToItsOriginalText) {
    const std::string text = std::string(GetParam().header) + "\r\n1,0.25\r\n2,0.5\r\n3,0.75\r\n";
    const std::string bytes = encodeAs(text, GetParam().encoding);
    // Plain ASCII has the same bytes in UTF-8 and in these encodings, so such a header would pass
    // without testing the choice of encoding. ASSERT ends the case there.
    ASSERT_NE(bytes, text) << "the encoded form must differ from UTF-8";
    EXPECT_EQ(CSVParser::decode(bytes), text) << GetParam().encoding;
    // The header alone, without the numbers, is the harder case: less plain ASCII around it.
    const std::string header = GetParam().header;
    EXPECT_EQ(CSVParser::decode(encodeAs(header, GetParam().encoding)), header) << GetParam().encoding;
}

// Shift-JIS is code page 932; katakana such as ス, テ, ッ and プ have ASCII letters as their
// second bytes, which must not pass for Western words.
INSTANTIATE_TEST_SUITE_P(
    ShiftJIS, CSVDecodeLabHeader,
    ::testing::Values(EncodedHeader{"CP932", "ステップ,電流"}, EncodedHeader{"CP932", "時間(s),電圧(V)"},
                      EncodedHeader{"CP932", "波長(nm),吸光度"}, EncodedHeader{"CP932", "温度(℃),抵抗(Ω)"},
                      EncodedHeader{"CP932", "試料A,試料B"}, EncodedHeader{"CP932", "濃度(mol/L),蛍光強度"},
                      EncodedHeader{"CP932", "経過時間[min],pH"}, EncodedHeader{"CP932", "サンプル名,測定値"},
                      EncodedHeader{"CP932", "テスト1,テスト2"}, EncodedHeader{"CP932", "磁場(T),磁化(emu)"},
                      EncodedHeader{"CP932", "周波数(Hz),インピーダンス(Ω)"},
                      EncodedHeader{"CP932", "電位 vs Ag/AgCl (V),電流密度(mA/cm2)"},
                      EncodedHeader{"CP932", "回転数(rpm),トルク(N・m)"}, EncodedHeader{"CP932", "反応時間,収率(%)"},
                      EncodedHeader{"CP932", "ピーク位置,半値幅"}, EncodedHeader{"CP932", "膜厚(μm),屈折率"},
                      EncodedHeader{"CP932", "データ点,スペクトル強度(a.u.)"},
                      EncodedHeader{"CP932", "第1測定,第2測定"}, EncodedHeader{"CP932", "2θ(deg),強度(cps)"},
                      EncodedHeader{"CP932", "圧力(kPa),体積(mL)"}, EncodedHeader{"CP932", "流量(L/min),温度差(K)"},
                      EncodedHeader{"CP932", "ラマンシフト(cm-1),カウント"}, EncodedHeader{"CP932", "標準偏差,誤差"},
                      EncodedHeader{"CP932", "試料温度の時間変化を記録した測定データ,電流値(mA)"},
                      EncodedHeader{"CP932", "Xステップ,Yステップ"}, EncodedHeader{"CP932", "A電流,B電流"},
                      EncodedHeader{"CP932", "セル電圧(V),容量(mAh/g)"}, EncodedHeader{"CP932", "ｽﾃｯﾌﾟ,ﾃﾞｰﾀ"}));

// Windows-1252: the Western files that strict Shift-JIS or GB 18030 would also read.
INSTANTIATE_TEST_SUITE_P(Windows1252, CSVDecodeLabHeader,
                         ::testing::Values(EncodedHeader{"WINDOWS-1252", "Température (°C),Intensité"},
                                           EncodedHeader{"WINDOWS-1252", "Größe (µm),Höhe"},
                                           EncodedHeader{"WINDOWS-1252", "Déplacement (mm),Force (N)"},
                                           EncodedHeader{"WINDOWS-1252", "Zeit (s),Spannung ± Fehler (V)"},
                                           EncodedHeader{"WINDOWS-1252", "Fläche (m²),Volumen (m³)"},
                                           EncodedHeader{"WINDOWS-1252", "Durchfluß (l/min),Druck (bar)"},
                                           EncodedHeader{"WINDOWS-1252", "Wellenlänge (nm),Absorption"},
                                           EncodedHeader{"WINDOWS-1252", "Énergie (eV),Réflectivité"},
                                           EncodedHeader{"WINDOWS-1252", "Temperatur (°C),Leitfähigkeit (µS/cm)"},
                                           EncodedHeader{"WINDOWS-1252", "Concentración (µmol/L),Señal"},
                                           EncodedHeader{"WINDOWS-1252", "Viscosité (mPa·s),Masse volumique (kg/m³)"},
                                           EncodedHeader{"WINDOWS-1252", "Ø Partikel (µm),Anzahl"},
                                           EncodedHeader{"WINDOWS-1252", "Längenänderung (µm),Kraft (kN)"},
                                           EncodedHeader{"WINDOWS-1252", "Tiempo (s),Presión (kPa)"},
                                           EncodedHeader{"WINDOWS-1252", "Dichte (g/cm³),Porosität (%)"},
                                           EncodedHeader{"WINDOWS-1252", "Winkel (°),Reflexion (%)"},
                                           EncodedHeader{"WINDOWS-1252", "Überlagerung,Stärke"},
                                           EncodedHeader{"WINDOWS-1252", "Durée (min),Débit (mL/min)"},
                                           EncodedHeader{"WINDOWS-1252",
                                                         "Wärmeleitfähigkeit (W/(m·K)),Temperatur ± 0.5 °C"},
                                           EncodedHeader{"WINDOWS-1252", "Fréquence (Hz),Amplitude (µV)"},
                                           EncodedHeader{"WINDOWS-1252", "Accélération (m/s²),Vitesse (m/s)"},
                                           EncodedHeader{"WINDOWS-1252", "Küvette,Extinktion"},
                                           EncodedHeader{"WINDOWS-1252", "Probe µ1,Probe µ2"},
                                           EncodedHeader{"WINDOWS-1252", "Sättigung (%),Mittelwert ± SD"},
                                           EncodedHeader{"WINDOWS-1252", "Young’s modulus (GPa),Fe–Ni (at.%)"},
                                           EncodedHeader{"WINDOWS-1252", "Rührgeschwindigkeit (U/min),Ausbeute (%)"}));

// GB 18030 Chinese keeps decoding as itself.
INSTANTIATE_TEST_SUITE_P(
    GB18030, CSVDecodeLabHeader,
    ::testing::Values(EncodedHeader{"GB18030", "时间(s),电流(mA)"}, EncodedHeader{"GB18030", "波长(nm),吸光度"},
                      EncodedHeader{"GB18030", "样品编号,浓度(mg/L)"}, EncodedHeader{"GB18030", "频率(Hz),阻抗(Ω)"},
                      EncodedHeader{"GB18030", "温度(°C),电导率(μS/cm)"},
                      EncodedHeader{"GB18030", "电压(V),电流密度(mA/cm²)"}, EncodedHeader{"GB18030", "A组浓度,B组浓度"},
                      EncodedHeader{"GB18030", "标准偏差,误差"}));

// ---- lines and fields -----------------------------------------------------------------------

TEST(CSVLines, AllLineEndsAgree) {
    // A blank line between others is kept as an empty entry, because dropping it would shift the
    // lines after it. The views point into string literals, which live as long as the program.
    Lines expected{"a", "", "b"};
    EXPECT_EQ(CSVParser::splitLines("a\n\nb\n"), expected);
    EXPECT_EQ(CSVParser::splitLines("a\r\rb\r"), expected);
    // CR LF must count as one line end; taken as two, it would put an extra empty line after each
    // line.
    EXPECT_EQ(CSVParser::splitLines("a\r\n\r\nb\r\n"), expected);
    // Mixed line ends in one text: CR LF ends "a", the lone CR ends the empty line, and "b" counts
    // as a line without any line end after it.
    EXPECT_EQ(CSVParser::splitLines("a\r\n\rb"), expected);
    // Blank lines at the end are dropped, including those that hold only a space or a tab. The
    // empty line in the middle stays.
    EXPECT_EQ(CSVParser::splitLines("a\n\nb\n \n\t\n\n"), expected);
    // Spaces around the text of a line are kept; trimming is left to the splitting into fields.
    EXPECT_EQ(CSVParser::splitLines("  a \n"), (Lines{"  a "}));
    EXPECT_TRUE(CSVParser::splitLines("").empty());
    // The ideographic space U+3000 counts as blank too, and a text of nothing but blank lines
    // gives no lines at all, just as an empty text does.
    EXPECT_TRUE(CSVParser::splitLines(" \n\u3000\r\n").empty());
}

struct CleanCase {
    const char* field;
    const char* cleaned;
};

class CSVClean : public ::testing::TestWithParam<CleanCase> {};

// Outer spaces go first, then one pair of quotes. The order matters: in ` "a b" ` the quotes are
// at the ends only once the spaces are gone.
TEST_P(CSVClean, TrimsAndUnquotesOnce) {
    EXPECT_EQ(CSVParser::clean(GetParam().field), GetParam().cleaned);
}

// Only one pair is taken off, so a doubly quoted a keeps its inner quotes. A pair needs two
// characters: a lone quote stays, while two quotes give an empty field. A quote at the start
// without a partner at the end stays as well. The no-break space U+00A0 and the ideographic space
// U+3000 are trimmed like ordinary spaces.
INSTANTIATE_TEST_SUITE_P(Cases, CSVClean,
                         ::testing::Values(CleanCase{" a ", "a"}, CleanCase{"\"a\"", "a"},
                                           CleanCase{" \"a b\" ", "a b"}, CleanCase{"\"\"a\"\"", "\"a\""},
                                           CleanCase{"\"", "\""}, CleanCase{"\"\"", ""},
                                           CleanCase{"\u00a0x\u3000", "x"}, CleanCase{"\"a", "\"a"},
                                           // A combining mark makes the opening quote another character.
                                           CleanCase{"\"\u0301a\"", "\"\u0301a\""}));

struct SplitCase {
    const char* line;
    Delimiter delimiter;
    // An empty list and a list with one empty field are different results: a blank line gives the
    // first, a line of separators alone the second.
    Fields fields;
};

class CSVSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CSVSplit, GivesFields) {
    EXPECT_EQ(CSVParser::split(GetParam().line, GetParam().delimiter), GetParam().fields) << GetParam().line;
}

// Empty fields at the end are dropped, but the first field stays: `,,,` gives one empty field and
// `1,2,` gives two, while the gap in `1,,2` is kept. With a separator character, a quote anywhere
// in a field switches quoting on or off, so `x"y;z"w` is one field, doubled quotes simply vanish,
// and an unclosed quote runs to the end of the line. Whitespace splitting ignores quotes while it
// cuts, so `"a b"` breaks in two, yet `"ab"` still loses its quotes afterwards. The no-break space
// does not separate fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVSplit,
    ::testing::Values(
        SplitCase{",,,", Delimiter::comma, {""}}, SplitCase{"a,\"b,c\",d", Delimiter::comma, {"a", "b,c", "d"}},
        SplitCase{"1,2,", Delimiter::comma, {"1", "2"}}, SplitCase{"1,,2", Delimiter::comma, {"1", "", "2"}},
        SplitCase{"x\"y;z\"w;v", Delimiter::semicolon, {"xy;zw", "v"}},
        SplitCase{"\"a\"\"b\",c", Delimiter::comma, {"ab", "c"}},
        SplitCase{"\"open,to the end", Delimiter::comma, {"open,to the end"}},
        SplitCase{"\" a \" , b", Delimiter::comma, {"a", "b"}}, SplitCase{"1\t2\t3", Delimiter::tab, {"1", "2", "3"}},
        SplitCase{"1;2,5", Delimiter::semicolon, {"1", "2,5"}}, SplitCase{"   ", Delimiter::comma, {}},
        SplitCase{"", Delimiter::semicolon, {}}, SplitCase{" \t ", Delimiter::whitespace, {}},
        SplitCase{"1  \t \t 2", Delimiter::whitespace, {"1", "2"}}, SplitCase{"  1 2  ", Delimiter::auto_, {"1", "2"}},
        SplitCase{"\"a b\" c", Delimiter::whitespace, {"\"a", "b\"", "c"}},
        SplitCase{"\"ab\" c", Delimiter::whitespace, {"ab", "c"}},
        SplitCase{"1\u00a02 3", Delimiter::whitespace, {"1\u00a02", "3"}},
        // Separators and spaces carrying a combining mark are other characters.
        SplitCase{"a,\u0301b,c", Delimiter::comma, {"a,\u0301b", "c"}},
        SplitCase{"a \u0301b c", Delimiter::whitespace, {"a \u0301b", "c"}},
        SplitCase{"\u00e9,\"\u00e0;\",\u00fc", Delimiter::comma, {"\u00e9", "\u00e0;", "\u00fc"}}));

TEST(CSVSplitQuoted, IsTheQuoteAwareSplitForAnySeparator) {
    // The separator inside the quotes belongs to the field, and the empty field after the last
    // separator is dropped.
    EXPECT_EQ(CSVParser::splitQuoted("a|\"b|c\"|", '|'), (Fields{"a", "b|c"}));
    // Unlike split, which gives no fields for an empty line, this gives one empty field. Callers
    // that count fields must not treat the two alike.
    EXPECT_EQ(CSVParser::splitQuoted("", ','), (Fields{""}));
}

struct NumericRowCase {
    Fields fields;
    // With this set, a field such as "1,5" is read as a number; without it, the same field counts
    // as a word.
    bool decimalComma;
    bool numeric;
};

class CSVNumericRow : public ::testing::TestWithParam<NumericRowCase> {};

TEST_P(CSVNumericRow, NeedsHalfNumbers) {
    EXPECT_EQ(CSVParser::isNumericRow(GetParam().fields, GetParam().decimalComma), GetParam().numeric);
}

// Exactly half is enough: 1 of 2 fields passes, 1 of 3 does not. An empty field is no number, and
// a row without fields is not numeric even though zero of zero might seem to be half. In {"1,5",
// "2"} without decimal commas only "2" counts, which is still 1 of 2; in {"1,5", "a"} nothing
// counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVNumericRow,
    ::testing::Values(NumericRowCase{{"1", "word"}, false, true}, NumericRowCase{{"1", "a", "b"}, false, false},
                      NumericRowCase{{""}, false, false}, NumericRowCase{{}, false, false},
                      NumericRowCase{{"1,5", "2"}, false, true}, NumericRowCase{{"1,5", "x", "y"}, true, false},
                      NumericRowCase{{"1,5", "2,5"}, true, true}, NumericRowCase{{"1,5", "a"}, false, false}));

// ---- detection ------------------------------------------------------------------------------

struct DelimiterCase {
    const char* what;
    const char* text;
    Delimiter expected;
};

class CSVDetectDelimiter : public ::testing::TestWithParam<DelimiterCase> {};

// Detection gets lines that splitLines has already cut, so blank lines at the end of the text are
// gone before it begins.
TEST_P(CSVDetectDelimiter, ChoosesTheSeparator) {
    auto lines = CSVParser::splitLines(GetParam().text);
    EXPECT_EQ(CSVParser::detectDelimiter(lines), GetParam().expected) << GetParam().what;
}

// Candidates are preferred in the order tab, semicolon, comma, with whitespace as the answer when
// none of them fits. A candidate fits when at least half of the lines become numeric rows: 3 of 6
// is enough for the comma, 2 of 5 is not. In the "tab before semicolon" case either would do: a
// tab splits the first line into "1" and "2;3", half of them numbers, so the order decides. Blank
// lines in between are left out of the count; otherwise that case would have 2 of 6 and lose its
// comma.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVDetectDelimiter,
    ::testing::Values(DelimiterCase{"comma", "x,y\n1.5,2.5\n3.5,4.5\n", Delimiter::comma},
                      DelimiterCase{"semicolon", "x;y\n1,5;2,5\n3,5;4,5\n", Delimiter::semicolon},
                      DelimiterCase{"tab", "x\ty\n1,5\t2,5\n3,5\t4,5\n", Delimiter::tab},
                      DelimiterCase{"whitespace", "1.5 2.5\n3.5 4.5\n", Delimiter::whitespace},
                      DelimiterCase{"nothing", "", Delimiter::whitespace},
                      DelimiterCase{"header lines count: 2 of 5", "# a\n# b\n# c\n1,2\n3,4\n", Delimiter::whitespace},
                      DelimiterCase{"header lines count: 3 of 6", "# a\n# b\n# c\n1,2\n3,4\n5,6\n", Delimiter::comma},
                      DelimiterCase{"tab before semicolon", "1\t2;3\n4\t5;6\n", Delimiter::tab},
                      DelimiterCase{"semicolon before comma", "1,5;2\n3;4,5\n", Delimiter::semicolon},
                      DelimiterCase{"blank lines do not count", "1,2\n\n\n\n\n3,4\n", Delimiter::comma},
                      // Comma-separated decimal-point numbers: no decimal comma for the comma candidate.
                      DelimiterCase{"comma needs point numbers", "1,5,2,5\n", Delimiter::comma}));

// Guards the size of the sample: over the whole text only 200 of 500 non-blank lines are comma
// rows, less than half, and the answer would be whitespace.
TEST(CSVDetectDelimiterSample, LooksAtTheLast200NonBlankLinesOnly) {
    std::string text;
    for (int k = 0; k < 300; ++k) text += "a b c\n";
    // The blank line after each row makes splitLines return 300 + 399 = 699 lines, the last blank
    // one being dropped. The sample must therefore skip blank lines as it collects its 200.
    for (int k = 0; k < 200; ++k) text += "1,2\n\n";
    auto lines = CSVParser::splitLines(text);
    EXPECT_EQ(CSVParser::detectDelimiter(lines), Delimiter::comma);
    text += "a b c\n";
    // Appending may have moved the text in memory, which would leave the old views dangling, so
    // the lines are cut again before they are used.
    lines = CSVParser::splitLines(text);
    EXPECT_EQ(CSVParser::detectDelimiter(lines), Delimiter::comma);  // 199 of 200
}

// The delimiter is given rather than detected, because the lines must be cut into fields before a
// comma inside a field can be judged as a decimal mark.
struct DecimalCommaCase {
    const char* text;
    Delimiter delimiter;
    bool expected;
};

class CSVDetectDecimalComma : public ::testing::TestWithParam<DecimalCommaCase> {};

// Two conditions hold together: at least one field is a number with a decimal comma, and no field
// is a number with a decimal point.
TEST_P(CSVDetectDecimalComma, NeedsCommaNumbersAndNoPointNumbers) {
    auto lines = CSVParser::splitLines(GetParam().text);
    EXPECT_EQ(CSVParser::detectDecimalComma(lines, GetParam().delimiter), GetParam().expected) << GetParam().text;
}

// A comma number needs a digit before the comma, so ",5" does not count, whereas ".5" does count
// as a point number and rules the comma out. Signs and exponents are accepted, but "1,5e" lacks
// the digits of its exponent and is no number. "1.2.3" is no number either, so it does not stand
// against "1,5" beside it. Digits of other scripts count: the last case writes 1,5 in Arabic-Indic
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, CSVDetectDecimalComma,
                         ::testing::Values(DecimalCommaCase{"1,5;-2,25e3\n", Delimiter::semicolon, true},
                                           DecimalCommaCase{"1,5;0.5\n", Delimiter::semicolon, false},
                                           DecimalCommaCase{"1,5;.5\n", Delimiter::semicolon, false},
                                           DecimalCommaCase{",5;2\n", Delimiter::semicolon, false},
                                           DecimalCommaCase{"1;2\n", Delimiter::semicolon, false},
                                           DecimalCommaCase{"", Delimiter::semicolon, false},
                                           DecimalCommaCase{"1,5 2,5\n", Delimiter::whitespace, true},
                                           DecimalCommaCase{"+1,5E-2\t3\n", Delimiter::tab, true},
                                           DecimalCommaCase{"1,5e\t3\n", Delimiter::tab, false},
                                           DecimalCommaCase{"1.2.3;1,5\n", Delimiter::semicolon, true},
                                           DecimalCommaCase{"\u0661,\u0665;x\n", Delimiter::semicolon, true}));

TEST(CSVDetectDecimalCommaSample, LooksAtTheLast100LinesOnly) {
    std::string text = "0.5\n";
    // With 100 comma rows after it, "0.5" is the 101st line from the end and falls just outside
    // the sample.
    for (int k = 0; k < 100; ++k) text += "1,5\n";
    EXPECT_TRUE(CSVParser::detectDecimalComma(CSVParser::splitLines(text), Delimiter::semicolon));
    text = "0.5\n";
    // One row fewer brings "0.5" in as the oldest of the 100 lines, and that single point number
    // outweighs 99 comma numbers.
    for (int k = 0; k < 99; ++k) text += "1,5\n";
    EXPECT_FALSE(CSVParser::detectDecimalComma(CSVParser::splitLines(text), Delimiter::semicolon));
}

TEST(CSVDelimiterStrings, AreTheCaseNames) {
    // The enumerator needs its underscore because auto is a C++ keyword; the string form drops it.
    EXPECT_EQ(enumString(Delimiter::auto_), "auto");
    EXPECT_EQ(enumFromString<Delimiter>("semicolon"), Delimiter::semicolon);
    // Names are matched with case, and an unknown name gives an empty result that tests as false,
    // not some default separator.
    EXPECT_FALSE(enumFromString<Delimiter>("Comma"));
    // The five are auto, comma, semicolon, tab and whitespace, so auto is listed among the cases
    // although it is not a separator itself. Adding a delimiter means changing this number.
    EXPECT_EQ(allCases<Delimiter>().size(), 5u);
}

}  // namespace csv_tokens_test

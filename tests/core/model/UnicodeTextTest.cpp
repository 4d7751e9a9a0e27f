#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/model/UnicodeText.hpp"

namespace unicode_text_test {

using namespace lumetrax;

TEST(UnicodeText, TrimBlanksKeepsLineBreaks) {
    EXPECT_EQ(UnicodeText::trimBlanks(" \t\u00a0a b\u3000"), "a b");
    EXPECT_EQ(UnicodeText::trimBlanks("\na\n"), "\na\n");
    EXPECT_EQ(UnicodeText::trimBlanks("\u2003"), "");
    EXPECT_EQ(UnicodeText::trimBlanks("é "), "é");
    EXPECT_EQ(UnicodeText::trimBlanks("\xff "), "\xff");
}

TEST(UnicodeText, CountsUserPerceivedCharacters) {
    EXPECT_EQ(UnicodeText::characterCount("abc"), 3u);
    EXPECT_EQ(UnicodeText::characterCount("e\u0301"), 1u);
    EXPECT_EQ(UnicodeText::characterCount("日本"), 2u);
    EXPECT_EQ(UnicodeText::characterCount("a\r\nb"), 3u);
}

TEST(UnicodeText, ReadingWidthCountsWideCharactersTwice) {
    EXPECT_EQ(UnicodeText::readingWidth("Comp"), 4u);
    EXPECT_EQ(UnicodeText::readingWidth("美国"), 4u);
    // Full-width forms and Hangul are wide; a combining accent joins its letter; Latin with
    // accents, Greek and half-width katakana are narrow.
    EXPECT_EQ(UnicodeText::readingWidth("（Ａ）"), 6u);
    EXPECT_EQ(UnicodeText::readingWidth("한국"), 4u);
    EXPECT_EQ(UnicodeText::readingWidth("e\u0301té"), 3u);
    EXPECT_EQ(UnicodeText::readingWidth("αβ ｱｲ"), 5u);
    EXPECT_EQ(UnicodeText::readingWidth(""), 0u);
}

TEST(UnicodeText, CanonicalEquivalence) {
    EXPECT_TRUE(UnicodeText::canonicallyEqual("\u00e9", "e\u0301"));
    EXPECT_FALSE(UnicodeText::canonicallyEqual("a", "A"));
}

TEST(UnicodeText, NaturalOrder) {
    std::vector<std::string> names{"file10", "File2", "file1", "b", "A"};
    std::sort(names.begin(), names.end(),
              [](const auto& a, const auto& b) { return UnicodeText::naturalCompare(a, b) < 0; });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "b", "file1", "File2", "file10"}));
    EXPECT_EQ(UnicodeText::naturalCompare("abc", "ABC"), 0);
}

TEST(UnicodeText, Utf8RoundTripAndInvalidBytes) {
    std::string text = "aé日😀";
    EXPECT_EQ(UnicodeText::toUtf8(UnicodeText::toUtf32(text)), text);
    EXPECT_EQ(UnicodeText::toUtf32("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(UnicodeText::toUtf32("\xe6\x97"), (std::u32string{0xFFFD, 0xFFFD}));
    EXPECT_EQ(UnicodeText::toUtf32("\xed\xa0\x80"), (std::u32string{0xFFFD}));
}

TEST(UnicodeText, SplitsIntoUserPerceivedCharacters) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(UnicodeText::characters("ab"), (V{"a", "b"}));
    EXPECT_EQ(UnicodeText::characters("a\r\nb"), (V{"a", "\r\n", "b"}));
    EXPECT_EQ(UnicodeText::characters("e\u0301x"), (V{"e\u0301", "x"}));
    EXPECT_EQ(UnicodeText::characters("\u65e5\u672c"), (V{"\u65e5", "\u672c"}));
    EXPECT_TRUE(UnicodeText::characters("").empty());
    // Invalid bytes stay in place: joining the characters gives the text back.
    std::string broken = "a\xff\xc3(\u00e9";
    std::string joined;
    for (auto c : UnicodeText::characters(broken)) joined += c;
    EXPECT_EQ(joined, broken);
}

TEST(UnicodeText, CutPlaces) {
    using V = std::vector<std::size_t>;
    // After every character of Latin text; never inside a character made of several code points
    // (an accent after its letter, a family of four joined emoji, a Hangul syllable of jamo).
    EXPECT_EQ(UnicodeText::cutPlaces("May"), (V{1, 2, 3}));
    EXPECT_EQ(UnicodeText::cutPlaces("Café X"), (V{1, 2, 3, 6, 7, 8}));
    EXPECT_EQ(UnicodeText::cutPlaces("👨‍👩‍👧‍👦!"), (V{25, 26}));
    EXPECT_EQ(UnicodeText::cutPlaces("한글"), (V{9, 18}));
    // Thai only where its words end, never after a leading vowel inside a syllable (the
    // characters of "เฉลี่ย" end at 3, 6, 15 and 18 bytes): "ภาษา|ไทย|แบบ|เรียบ|ง่าย" and
    // "อุณหภูมิ|เฉลี่ย|เดือน".
    EXPECT_EQ(UnicodeText::cutPlaces("ภาษาไทยแบบเรี"
                                     "ยบง่าย"),
              (V{12, 21, 30, 45, 57}));
    EXPECT_EQ(UnicodeText::cutPlaces("อุณหภูมิเฉลี่"
                                     "ยเดือน"),
              (V{24, 42, 57}));
    // Beside another script a Thai word ends where that script begins.
    EXPECT_EQ(UnicodeText::cutPlaces("A ไทย"), (V{1, 2, 11}));
    EXPECT_TRUE(UnicodeText::cutPlaces("").empty());
}

TEST(UnicodeText, LineBreaks) {
    using V = std::vector<std::size_t>;
    // After each word with its blanks; a hyphen may end a line, a comma stays with its word.
    EXPECT_EQ(UnicodeText::lineBreaks("Sao Tome and Principe"), (V{4, 9, 13, 21}));
    EXPECT_EQ(UnicodeText::lineBreaks("Congo, Dem.  Rep."), (V{7, 13, 17}));
    EXPECT_EQ(UnicodeText::lineBreaks("Guinea-Bissau"), (V{7, 13}));
    // Between Chinese characters (three bytes each), but not before a closing bracket.
    EXPECT_EQ(UnicodeText::lineBreaks("\u4E2D\u975E\u5171"), (V{3, 6, 9}));
    EXPECT_EQ(UnicodeText::lineBreaks("\u5E74\uFF08\u5E74\uFF09"), (V{3, 12}));
    EXPECT_EQ(UnicodeText::lineBreaks("Waseca"), (V{6}));
    EXPECT_TRUE(UnicodeText::lineBreaks("").empty());
    // Invalid bytes end nowhere early and never past the text.
    const V broken = UnicodeText::lineBreaks("a\xff b");
    ASSERT_FALSE(broken.empty());
    EXPECT_EQ(broken.back(), 4u);
    EXPECT_TRUE(std::is_sorted(broken.begin(), broken.end()));
}

TEST(UnicodeText, NumericCharactersOfEveryScript) {
    for (char32_t c : {U'0', U'9', U'\u00B2', U'\u00BD', U'\u0663', U'\uFF11', U'\u4E94'})
        EXPECT_TRUE(UnicodeText::isNumeric(c)) << static_cast<unsigned>(c);
    for (char32_t c : {U'a', U'.', U'e', U' ', U'\u00E9'}) EXPECT_FALSE(UnicodeText::isNumeric(c));
}

}  // namespace unicode_text_test

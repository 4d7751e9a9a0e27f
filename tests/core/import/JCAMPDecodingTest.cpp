// JCAMP-DX data lines: the number scanner, plain and compressed ordinate lines (SQZ, DIF, DUP,
// DIFDUP, "?"), the letters E and e between SQZ digit and exponent, and the bound on repeats.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/import/JCAMPParser.hpp"

namespace jcamp_decoding_test {

using namespace lumetrax;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Element-wise equality that counts NaN equal to NaN, for expectations with missing values.
bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) != std::isnan(b[i])) return false;
        if (!std::isnan(a[i]) && a[i] != b[i]) return false;
    }
    return true;
}

std::string show(const std::vector<double>& v) {
    std::string s = "[";
    for (double d : v) s += std::to_string(d) + " ";
    return s + "]";
}

struct ScanCase {
    const char* text;
    std::vector<double> numbers;
};

class ScanNumbers : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanNumbers, FindsEveryNumber) {
    auto got = JCAMPParser::scanNumbers(GetParam().text);
    EXPECT_TRUE(sameValues(got, GetParam().numbers)) << GetParam().text << " gave " << show(got);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ScanNumbers,
    ::testing::Values(ScanCase{"1e5", {100000}}, ScanCase{"1e", {1}}, ScanCase{"2.5E-3x", {0.0025}},
                      ScanCase{"abc", {}}, ScanCase{"", {}}, ScanCase{"1-2", {1, -2}}, ScanCase{"--5", {-5}},
                      ScanCase{"1.2.3", {1.2, 0.3}}, ScanCase{".", {}}, ScanCase{"+.", {}}, ScanCase{"-.5", {-0.5}},
                      ScanCase{"5.", {5}}, ScanCase{"100,5 200;7?8", {100, 5, 200, 7, 8}}, ScanCase{"1e+", {1}},
                      ScanCase{"3E+2E", {300}}, ScanCase{"+ 4", {4}}, ScanCase{"1e999", {inf}},
                      ScanCase{"-1e999", {-inf}}, ScanCase{"1e-999", {0}}, ScanCase{"4,000.5 cm-1", {4, 0.5, -1}}));

struct LineCase {
    const char* line;
    double x;
    std::vector<double> ys;
    bool endedWithDif;
};

class DecodeLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(DecodeLine, Decodes) {
    const auto& c = GetParam();
    auto got = JCAMPParser::decodeLine(c.line);
    ASSERT_TRUE(got.has_value()) << c.line;
    EXPECT_EQ(got->x, c.x) << c.line;
    EXPECT_TRUE(sameValues(got->ys, c.ys)) << c.line << " gave " << show(got->ys);
    EXPECT_EQ(got->endedWithDif, c.endedWithDif) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    PlainLines, DecodeLine,
    ::testing::Values(LineCase{"4000 0.12 0.15 -0.01", 4000, {0.12, 0.15, -0.01}, false},
                      LineCase{"1.0E+03 5.0e-01", 1000, {0.5}, false}, LineCase{"100+5-3", 100, {5, -3}, false},
                      LineCase{"  250  ", 250, {}, false}, LineCase{"100,1;2\t3", 100, {1, 2, 3}, false},
                      // A "?" keeps the place of its missing value in a plain line too.
                      LineCase{"100 1 ? 3", 100, {1, nan, 3}, false}, LineCase{"100 1 2 $$ 3 4", 100, {1, 2}, false}));

INSTANTIATE_TEST_SUITE_P(
    CompressedLines, DecodeLine,
    ::testing::Values(LineCase{"100@A1B2", 100, {0, 11, 22}, false}, LineCase{"100A10J5K", 100, {110, 125, 127}, true},
                      LineCase{"100AJJT", 100, {1, 2, 3, 4}, true}, LineCase{"100AT", 100, {1, 1}, false},
                      LineCase{"100AS", 100, {1}, false}, LineCase{"100AJJA", 100, {1, 2, 3, 1}, false},
                      LineCase{"100A?J", 100, {1, nan, 2}, true}, LineCase{"100AJ?", 100, {1, 2, nan}, true},
                      LineCase{"100 A1 $$ comment J", 100, {11}, false}, LineCase{"100Aj23", 100, {1, -122}, true},
                      LineCase{"100AT5", 100, std::vector<double>(25, 1), false},
                      LineCase{"100aZ", 100, std::vector<double>(8, -1), false},
                      LineCase{"100As", 100, std::vector<double>(9, 1), false},
                      // DIFDUP: the repeat continues the last difference.
                      LineCase{"100A0J5U", 100, {10, 25, 40, 55}, true},
                      // A repeat count that is not a whole number adds nothing.
                      LineCase{"100AT.5", 100, {1}, false},
                      // PAC and plain numbers between compressed values are absolute values.
                      LineCase{"100A+7 -3J", 100, {1, 7, -3, -2}, true},
                      LineCase{"100.5,A1.5,J.5", 100.5, {11.5, 13}, true}, LineCase{"100@%%", 100, {0, 0, 0}, true},
                      LineCase{"100A", 100, {1}, false}, LineCase{"100 + A", 100, {1}, false}));

// In an ASDF line E and e are the SQZ digits +5 and −5; a line whose ordinates all begin with 5
// must not be read as exponent numbers, while exponents in plain lines stay exponents.
INSTANTIATE_TEST_SUITE_P(
    ExponentOrSqueezedFive, DecodeLine,
    ::testing::Values(LineCase{"100E1E2E3", 100, {51, 52, 53}, false}, LineCase{"100e1e2", 100, {-51, -52}, false},
                      LineCase{"100E0E5E5E2E", 100, {50, 55, 55, 52, 5}, false},
                      LineCase{"100 E1 E2", 100, {51, 52}, false}, LineCase{"100E", 100, {5}, false},
                      // The closing check line of a DIF block: an abscissa and one ordinate.
                      LineCase{"3999E5", 3999, {55}, false}, LineCase{"3999e", 3999, {-5}, false},
                      LineCase{"100E1.5", 100, {51.5}, false}, LineCase{"100 1.5E3 2.5E3", 100, {1500, 2500}, false},
                      LineCase{"100 1.5e3,2.5e-3", 100, {1500, 0.0025}, false},
                      LineCase{"1.0E+03 5.0e-01 -2E2", 1000, {0.5, -200}, false}, LineCase{"1E+3", 1000, {}, false},
                      LineCase{"100 5E1-5E1", 100, {50, -50}, false}));

TEST(DecodeLine, NothingUsableGivesNone) {
    for (const char* line : {"", "   \t ", "$$ only a comment", "?A1", "?", "??", "xyz", "+ -", ". ?", "? 1 2"})
        EXPECT_FALSE(JCAMPParser::decodeLine(line).has_value()) << line;
}

TEST(DecodeLine, VariablesStartAfreshOnEveryLine) {
    // The difference of the second line builds on its own first value, not on the first line.
    ASSERT_TRUE(JCAMPParser::decodeLine("1A00J").has_value());
    auto second = JCAMPParser::decodeLine("2JJ");
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->x, 2);
    EXPECT_TRUE(sameValues(second->ys, {1, 2})) << show(second->ys);
}

TEST(DecodeLine, RepeatOfAMissingValueRepeatsTheGap) {
    // Repeating the value before the "?" would put a number in the sheet that the file lacks.
    auto line = JCAMPParser::decodeLine("100A?T");
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(sameValues(line->ys, {1, nan, nan})) << show(line->ys);
    // After the gap, a difference still builds on the value before it.
    line = JCAMPParser::decodeLine("100A?UJ");
    ASSERT_TRUE(line.has_value());
    EXPECT_TRUE(sameValues(line->ys, {1, nan, nan, nan, 2})) << show(line->ys);
}

// A DUP token for a repeat count: its first digit as a character, the others as digits.
std::string repeat(std::size_t count) {
    std::string digits = std::to_string(count);
    static const char first[] = "?STUVWXYZs";
    return first[digits[0] - '0'] + digits.substr(1);
}

TEST(DecodeLine, RepeatCountsAreBounded) {
    const std::size_t limit = JCAMPParser::maxPoints;
    // One value and limit − 1 repeats fill the bound exactly.
    auto full = JCAMPParser::decodeLine("1A" + repeat(limit));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->ys.size(), limit);
    // One more is refused before anything is allocated for it, and so is a count past 64 bits.
    EXPECT_FALSE(JCAMPParser::decodeLine("1A" + repeat(limit + 1)).has_value());
    EXPECT_FALSE(JCAMPParser::decodeLine("1AAA" + repeat(limit - 1)).has_value());
    EXPECT_FALSE(JCAMPParser::decodeLine("1As99999999999999999").has_value());
    auto overflowing = JCAMPParser::decodeLine("1As9999999999999999999999");
    ASSERT_TRUE(overflowing.has_value());  // a count that does not convert is ignored
    EXPECT_EQ(overflowing->ys.size(), 1u);
}

TEST(CharTables, HoldTheAsdfSets) {
    EXPECT_EQ(JCAMPParser::sqz().size(), 19u);
    EXPECT_EQ(JCAMPParser::dif().size(), 19u);
    EXPECT_EQ(JCAMPParser::dup().size(), 9u);
    EXPECT_EQ(JCAMPParser::sqz().find('@'), 0);
    EXPECT_EQ(JCAMPParser::sqz().find('I'), 9);
    EXPECT_EQ(JCAMPParser::sqz().find('a'), -1);
    EXPECT_EQ(JCAMPParser::dif().find('%'), 0);
    EXPECT_EQ(JCAMPParser::dif().find('R'), 9);
    EXPECT_EQ(JCAMPParser::dif().find('r'), -9);
    EXPECT_EQ(JCAMPParser::dup().find('S'), 1);
    EXPECT_EQ(JCAMPParser::dup().find('Z'), 8);
    EXPECT_EQ(JCAMPParser::dup().find('s'), 9);
    for (char c : std::string("tuvwxyz?+-.0 J"))
        EXPECT_FALSE(JCAMPParser::sqz().find(c) || JCAMPParser::dup().find(c)) << c;
    EXPECT_FALSE(JCAMPParser::dup().find('t'));
    EXPECT_FALSE(JCAMPParser::dif().find('s'));
}

}  // namespace

}  // namespace jcamp_decoding_test

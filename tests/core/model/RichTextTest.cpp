/*
 * Checks how marked-up text becomes a flat list of styled runs, mostly through tables of input and
 * expected output. RichText::parse does the splitting, and its runs are compared as a list, so
 * where one run ends and the next begins matters as much as the text. plain is held to the same
 * results with styling dropped, while normalizeUnits is a separate rewrite from loose unit
 * exponents to the escape form that parse reads. Broken markup is expected back as literal text,
 * not as an error.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/model/RichText.hpp"

namespace rich_text_test {

using namespace lumetrax;
using Script = RichRun::Script;

// The defaults let a case state only what differs from plain text. The arguments are positional,
// so an italic run must spell out script and bold too.
RichRun run(std::string text, Script script = Script::normal, bool bold = false, bool italic = false) {
    return RichRun{std::move(text), script, bold, italic};
}

// Used only in failure messages. Script is printed as its enumerator's number, followed by b and i
// where set.
std::string describe(const std::vector<RichRun>& runs) {
    std::string out;
    for (const auto& r : runs) {
        out += "[" + r.text + "|" + std::to_string(static_cast<int>(r.script)) + (r.bold ? "b" : "") +
               (r.italic ? "i" : "") + "]";
    }
    return out;
}

struct ParseCase {
    const char* text;
    std::vector<RichRun> runs;
};

class RichTextParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RichTextParse, GivesMergedRuns) {
    const auto& c = GetParam();
    auto got = RichText::parse(c.text);
    EXPECT_EQ(got, c.runs) << c.text << " gave " << describe(got);
}

// An empty group makes no run, so the x and y of x\+()y merge into one. Nested styles add up, but
// an inner script replaces the outer one. In \+(a(b) the inner parenthesis takes the only closer,
// leaving the outer group unclosed and its opener literal. Of two backslashes before a plus, the
// first stays as text and the second starts the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextParse,
    ::testing::Values(
        ParseCase{"H\\-(2)O", {run("H"), run("2", Script::sub), run("O")}},
        ParseCase{"cm\\+(-1)", {run("cm"), run("-1", Script::sup)}}, ParseCase{"\\g(a)-helix", {run("\u03b1-helix")}},
        ParseCase{"\\g(Dl) \\i(T)\\-(g)",
                  {run("\u0394\u03bb "), run("T", Script::normal, false, true), run("g", Script::sub)}},
        ParseCase{"\\g(a\\+(b))", {run("\u03b1"), run("\u03b2", Script::sup)}},
        ParseCase{"\\b(\\i(x))", {run("x", Script::normal, true, true)}},
        ParseCase{"\\+(\\-(x))", {run("x", Script::sub)}}, ParseCase{"\\+(f(x))", {run("f(x)", Script::sup)}},
        ParseCase{"\\+(a(b)", {run("\\+(a(b)")}}, ParseCase{"x\\+()y", {run("xy")}},
        ParseCase{"a_{i}b^{2}", {run("a"), run("i", Script::sub), run("b"), run("2", Script::sup)}},
        ParseCase{"x^{2", {run("x^{2")}}, ParseCase{"\\\\+(2)", {run("\\"), run("2", Script::sup)}},
        ParseCase{"\\g(j v J V)", {run("j v J V")}}, ParseCase{"", {}}, ParseCase{"\\+(2", {run("\\+(2")}},
        ParseCase{"\\x(1)", {run("\\x(1)")}}, ParseCase{"m^2", {run("m^2")}}, ParseCase{"\\G(a)", {run("\\G(a)")}},
        // Braces do not count inside an escape group, nor parentheses inside a brace group.
        ParseCase{"\\+(a{)b", {run("a{", Script::sup), run("b")}},
        ParseCase{"^{(}x", {run("(", Script::sup), run("x")}},
        // A superscript group inside bold text stays bold.
        ParseCase{"\\b(a\\+(2))", {run("a", Script::normal, true), run("2", Script::sup, true)}},
        // Every capital maps to the Greek capital, not to the look-alike Latin letter.
        ParseCase{"\\g(ABW)", {run("\u0391\u0392\u03a9")}},
        // A combining mark makes a different character: no Greek substitution, no group opener.
        ParseCase{"\\g(a\u0301)", {run("a\u0301")}}, ParseCase{"\\+(\u0301x)", {run("\\+(\u0301x)")}}));

TEST(RichText, PlainJoinsTheRuns) {
    EXPECT_EQ(RichText::plain("H\\-(2)O"), "H2O");
    EXPECT_EQ(RichText::plain("\\g(Dl) \\i(T)\\-(g)"), "\u0394\u03bb Tg");
    EXPECT_EQ(RichText::plain(""), "");
    EXPECT_EQ(RichText::plain("\\+(a(b)"), "\\+(a(b)");
}

// The 52 Latin letters of both cases, less j, v, J and V, leave 48 keys.
TEST(RichText, GreekTableHasTheFortyEightLetters) {
    const auto& table = RichText::greek();
    EXPECT_EQ(table.size(), 48u);
    EXPECT_EQ(table.at("a"), "\u03b1");
    EXPECT_EQ(table.at("A"), "\u0391");
    EXPECT_EQ(table.at("q"), "\u03b8");
    EXPECT_EQ(table.at("c"), "\u03c7");
    EXPECT_EQ(table.at("y"), "\u03c8");
    EXPECT_EQ(table.at("w"), "\u03c9");
    EXPECT_EQ(table.at("W"), "\u03a9");
    EXPECT_EQ(table.at("s"), "\u03c3");  // never the final sigma
    for (const char* missing : {"j", "v", "J", "V"}) EXPECT_EQ(table.count(missing), 0u) << missing;
}

TEST(RichText, GreekTableIsSafeToBuildFromTwoThreads) {
    const void* seen[2] = {nullptr, nullptr};
    std::thread a([&] { seen[0] = &RichText::greek(); });
    std::thread b([&] { seen[1] = &RichText::greek(); });
    // Both threads must be joined before seen is read. Each writes its own slot, so the test adds
    // no data race, and equal addresses show that one table is shared.
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
}

// Groups beyond maxNestingDepth are kept as text. With a limit of 2 and a depth of 3, the two
// outer groups would be parsed and the third shown as \+(x), all in one superscript run.
TEST(RichText, DeepNestingBecomesLiteralInsteadOfOverflowing) {
    const std::size_t depth = 100000;
    std::string text;
    for (std::size_t k = 0; k < depth; ++k) text += "\\+(";
    text += "x";
    text += std::string(depth, ')');
    auto runs = RichText::parse(text);
    ASSERT_FALSE(runs.empty());
    // Everything is shown; nothing is lost.
    std::string shown;
    for (const auto& r : runs) shown += r.text;
    std::string literalTail;
    for (std::size_t k = RichText::maxNestingDepth; k < depth; ++k) literalTail += "\\+(";
    EXPECT_EQ(shown, literalTail + "x" + std::string(depth - RichText::maxNestingDepth, ')'));
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].script, Script::sup);

    std::string braces;
    for (std::size_t k = 0; k < depth; ++k) braces += "_{";
    braces += std::string(depth, '}');
    // There is no text inside these braces, so what parse returns can only come from the groups
    // left literal beyond the limit.
    EXPECT_FALSE(RichText::parse(braces).empty());
}

TEST(RichText, ManyUnclosedGroupStartsStayLinear) {
    // Each start would scan to the end of the text if partners were searched for one by one.
    std::string text;
    // Scanning from each of these 200000 starts would visit about 6e10 characters in total, so
    // quadratic work would show as a stalled test.
    for (int k = 0; k < 200000; ++k) text += "\\+(";
    EXPECT_EQ(RichText::plain(text), text);
}

// The limit is inclusive: exactly maxNestingDepth groups are still all parsed, and repeated bold
// is just bold.
TEST(RichText, OrdinaryNestingUpToTheLimitStillParses) {
    std::string text;
    for (int k = 0; k < RichText::maxNestingDepth; ++k) text += "\\b(";
    text += "x";
    text += std::string(RichText::maxNestingDepth, ')');
    EXPECT_EQ(RichText::parse(text), std::vector<RichRun>{run("x", Script::normal, true)});
}

TEST(RichText, RunsHashLikeTheyCompare) {
    // Equal runs must have equal hashes or the second plain "a" would be kept as a fourth element.
    std::unordered_set<RichRun> set{run("a"), run("a"), run("a", Script::sup), run("a", Script::normal, true)};
    EXPECT_EQ(set.size(), 3u);
}

struct UnitCase {
    const char* text;
    const char* expected;
};

class RichTextUnits : public ::testing::TestWithParam<UnitCase> {};

TEST_P(RichTextUnits, WritesExponentsAsSuperscripts) {
    EXPECT_EQ(RichText::normalizeUnits(GetParam().text), GetParam().expected) << GetParam().text;
}

// A unit must be recognised whole: s-1 is rewritten, but ms-1 and kcm-1 are left alone. Text that
// already holds markup is returned untouched, so cm-1 x_{2} keeps its loose exponent. A decimal
// point after the digit blocks the rewrite, as in cm3.5, while a comma simply ends the exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextUnits,
    ::testing::Values(UnitCase{"cm-1", "cm\\+(-1)"}, UnitCase{"m^2", "m\\+(2)"},
                      UnitCase{"mol L-1 s-1", "mol L\\+(-1) s\\+(-1)"}, UnitCase{"m2/g", "m\\+(2)/g"},
                      UnitCase{"\u00b5m-1", "\u00b5m\\+(-1)"}, UnitCase{"\u03bcm-1", "\u03bcm\\+(-1)"},
                      UnitCase{"\u03bcg^-2", "\u03bcg\\+(-2)"}, UnitCase{"mg/mL", "mg/mL"}, UnitCase{"nm", "nm"},
                      UnitCase{"cm3.5", "cm3.5"}, UnitCase{"kcm-1", "kcm-1"}, UnitCase{"cm\\+(-1)", "cm\\+(-1)"},
                      UnitCase{"s-1", "s\\+(-1)"}, UnitCase{"ms-1", "ms-1"}, UnitCase{"Hz", "Hz"},
                      UnitCase{"mL-1", "mL\\+(-1)"}, UnitCase{"min-1", "min\\+(-1)"}, UnitCase{"1/cm", "1/cm"},
                      UnitCase{"cm-1 x_{2}", "cm-1 x_{2}"}, UnitCase{"a^{2} m2", "a^{2} m2"}, UnitCase{"", ""},
                      UnitCase{"W m-2 K-1", "W m\\+(-2) K\\+(-1)"}, UnitCase{"cm-12", "cm\\+(-12)"},
                      UnitCase{"cm2,5", "cm\\+(2),5"}, UnitCase{"2m2", "2m\\+(2)"}));

}  // namespace rich_text_test

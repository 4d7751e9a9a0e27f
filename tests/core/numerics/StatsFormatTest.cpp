// Result-table number formats against the C library's printf in the "C" locale, around every
// switch-over point, and the note number texts; the suite also runs under de_DE.UTF-8.
#include <gtest/gtest.h>

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/numerics/StatTable.hpp"
#include "core/numerics/StatsFormat.hpp"

namespace stats_format_test {

using namespace lumetrax;

namespace {

// Runs doubles through the Stats formatters and compares the text with snprintf output or with
// literal strings. aroundSwitchPoints feeds the two printf comparisons, where each test picks the
// expected conversion from the value itself and printfC renders it. The parameterized tables then
// pin fixed texts, among them the dash or the words that NaN and infinity become. The last two
// tests check how StatTable joins title, header, rows and notes.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const char* const kDash = "\u2014";

// printf itself, asked under a thread-local "C" locale whatever the process locale is.
std::string printfC(const char* spec, double v) {
    // uselocale changes the calling thread only. The previous locale goes back in place before
    // freelocale, because freeing a locale that is still in use is undefined.
    locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(c);
    // 128 characters hold every conversion asked for here. "%.4f" of 1e300 would need over 300 and
    // be cut short, but the p-value test skips such magnitudes.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, spec, v);
    uselocale(previous);
    freelocale(c);
    return buffer;
}

std::vector<double> aroundSwitchPoints() {
    std::vector<double> values;
    for (double edge : {1e-4, 1e6, 1e-5, 1e5, 1.0, 0.1, 1e-3, 1e-2, 10.0, 100.0, 1000.0, 1e4, 9.99999e5, 999999.5,
                        9.999995e-5, 1e-300, 1e300, 5e-324}) {
        // nextafter steps one representable double to either side. The last three factors straddle
        // half a unit of the sixth digit: 1e6 becomes 999999.49, which "%.6g" prints as 999999,
        // while 999999.51 prints as 1e+06.
        for (double v : {edge, std::nextafter(edge, 0.0), std::nextafter(edge, kInf), edge * (1 - 1e-7),
                         edge * (1 + 1e-7), edge * 0.99999949, edge * 0.9999995, edge * 0.99999951}) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    for (double v : {0.0, -0.0, 123.456789, 0.00001234, 999999.0, 1000000.0, 0.05, 0.0001, 0.00009, 0.00005,
                     0.000099995, 0.00009999949, 0.99995, 0.999949, 1.23456789e-7, 3.14159265358979})
        values.push_back(v);
    return values;
}

}  // namespace

TEST(StatsFmt, MatchesPrintfAroundSwitchPoints) {
    for (double v : aroundSwitchPoints()) {
        double magnitude = std::fabs(v);
        // The form is chosen before rounding, so 999999.5 stays with "%.6g" and reads "1e+06", not
        // "1.00000e+06". Zero is excluded because its magnitude is below 1e-4 and would select the
        // exponent form.
        bool exponent = v != 0 && (magnitude < 1e-4 || magnitude >= 1e6);
        EXPECT_EQ(Stats::fmt(v), printfC(exponent ? "%.5e" : "%.6g", v)) << v;
    }
}

TEST(StatsPFmt, MatchesPrintfAroundSwitchPoints) {
    for (double v : aroundSwitchPoints()) {
        if (std::fabs(v) > 10) continue;  // p-values live in [0, 1]; "%.4f" of 1e300 is not a table cell
        // The comparison is signed, unlike the one for fmt: zero and every negative value take the
        // exponent form, so -0.01 gives "-1.000e-02".
        EXPECT_EQ(Stats::pFmt(v), printfC(v < 1e-4 ? "%.3e" : "%.4f", v)) << v;
    }
}

struct FormatCase {
    double value;
    const char* expected;
};

class StatsFmtExamples : public ::testing::TestWithParam<FormatCase> {};
TEST_P(StatsFmtExamples, Text) {
    EXPECT_EQ(Stats::fmt(GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, StatsFmtExamples,
                         ::testing::Values(FormatCase{0, "0"}, FormatCase{123.456789, "123.457"},
                                           FormatCase{0.00001234, "1.23400e-05"}, FormatCase{1000000, "1.00000e+06"},
                                           FormatCase{999999, "999999"}, FormatCase{-2.5, "-2.5"},
                                           FormatCase{0.0001, "0.0001"}, FormatCase{-1e7, "-1.00000e+07"},
                                           FormatCase{999999.5, "1e+06"}, FormatCase{kNaN, kDash},
                                           FormatCase{kInf, kDash}, FormatCase{-kInf, kDash}));

class StatsPFmtExamples : public ::testing::TestWithParam<FormatCase> {};
TEST_P(StatsPFmtExamples, Text) {
    EXPECT_EQ(Stats::pFmt(GetParam().value), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Table, StatsPFmtExamples,
                         ::testing::Values(FormatCase{0.05, "0.0500"}, FormatCase{0.0001, "0.0001"},
                                           FormatCase{0.00009, "9.000e-05"}, FormatCase{0, "0.000e+00"},
                                           FormatCase{1, "1.0000"}, FormatCase{-0.01, "-1.000e-02"},
                                           FormatCase{0.99996, "1.0000"}, FormatCase{kNaN, kDash},
                                           FormatCase{kInf, kDash}));

class NoteNumberText : public ::testing::TestWithParam<FormatCase> {};
TEST_P(NoteNumberText, Text) {
    EXPECT_EQ(Stats::numberText(GetParam().value), GetParam().expected);
    // Whatever the form, the text reads back to the same double.
    if (std::isfinite(GetParam().value)) {
        // NaN is left out because it never equals itself. from_chars ignores the locale, and a
        // failed parse leaves back at NaN, which fails the comparison. Since -0.0 == 0.0, only the
        // literal text checks the sign of zero.
        std::string text = Stats::numberText(GetParam().value);
        double back = kNaN;
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, GetParam().value) << text;
    }
}
// Whole values keep a ".0" as long as they are written positionally. The form changes between 1e15
// and 1e16 at the top and between 0.0001 and 0.00001 at the bottom.
INSTANTIATE_TEST_SUITE_P(
    Table, NoteNumberText,
    ::testing::Values(FormatCase{5, "5.0"}, FormatCase{0.00001, "1e-05"}, FormatCase{0.0001, "0.0001"},
                      FormatCase{0.1, "0.1"}, FormatCase{-2.5, "-2.5"}, FormatCase{0, "0.0"}, FormatCase{-0.0, "-0.0"},
                      FormatCase{1.0 / 3, "0.3333333333333333"}, FormatCase{123456789, "123456789.0"},
                      FormatCase{1e15, "1000000000000000.0"}, FormatCase{9007199254740992.0, "9007199254740992.0"},
                      FormatCase{1e16, "1e+16"}, FormatCase{1.5e20, "1.5e+20"}, FormatCase{-3.25e-7, "-3.25e-07"},
                      FormatCase{1e-300, "1e-300"}, FormatCase{5e-324, "5e-324"}, FormatCase{kNaN, "nan"},
                      FormatCase{kInf, "inf"}, FormatCase{-kInf, "-inf"}));

TEST(StatTableText, LinesJoinedByLineFeeds) {
    StatTable table{"Descriptive Statistics", {"Column", "N", "Mean"}, {{"A", "3", "2"}, {"B", "4", "2.5"}}};
    EXPECT_TRUE(table.notes.empty());
    EXPECT_EQ(table.text(), "Descriptive Statistics\nColumn\tN\tMean\nA\t3\t2\nB\t4\t2.5");
    table.notes = {"first note", "second note"};
    EXPECT_EQ(table.text(), "Descriptive Statistics\nColumn\tN\tMean\nA\t3\t2\nB\t4\t2.5\nfirst note\nsecond note");
}

TEST(StatTableText, EdgeCases) {
    // Title and header each keep their line when empty, while an empty row list adds none. The
    // extra parentheses stop the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((StatTable{"T", {}, {}}).text(), "T\n");
    EXPECT_EQ((StatTable{"", {"a", "b"}, {}}).text(), "\na\tb");
    // Ragged rows are written as they are; tabs and line feeds inside cells are not escaped.
    EXPECT_EQ((StatTable{"T", {"a", "b", "c"}, {{"1"}, {}, {"x\ty", "z\nw"}}, {"n"}}).text(),
              "T\na\tb\tc\n1\n\nx\ty\tz\nw\nn");
}

}  // namespace stats_format_test

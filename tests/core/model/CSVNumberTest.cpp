/*
 * Checks CSVParser::number in two ways: against a table of texts, each with the value it must give
 * or with none, and through a few calls made under a German locale. The table runs through one
 * parameterised test, which first compares whether a value came back at all and then compares the
 * value exactly. The locale test changes process-wide state, so it saves the locale that was set
 * before and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <optional>

#include "core/model/CSVNumber.hpp"

namespace csv_number_test {

using lumetrax::CSVParser::number;

struct NumberCase {
    const char* text;
    // Passed on as the second argument. With true, "1,5" reads as 1.5, and a point is still
    // accepted.
    bool decimalComma;
    // No value means that the text must be refused. Overflow is refused (1e999), while underflow
    // is accepted as zero (1e-400).
    std::optional<double> expected;
};

class CSVNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(CSVNumber, ReadsExactlyTheCForm) {
    const auto& c = GetParam();
    auto got = number(c.text, c.decimalComma);
    // The assertion ends the test on a mismatch, so a value in got below implies one in expected.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << '"' << c.text << '"';
    if (got) {
        EXPECT_EQ(*got, *c.expected) << '"' << c.text << '"';
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CSVNumber,
    ::testing::Values(
        NumberCase{"42", false, 42}, NumberCase{"  42\t", false, 42}, NumberCase{"\t-1.5e3", false, -1500},
        NumberCase{"+.5", false, 0.5}, NumberCase{"5.", false, 5}, NumberCase{"", false, std::nullopt},
        NumberCase{"   ", false, std::nullopt}, NumberCase{"5\n", false, std::nullopt},
        NumberCase{"\n5", false, std::nullopt}, NumberCase{"1,5", false, std::nullopt}, NumberCase{"1,5", true, 1.5},
        NumberCase{"1.234,5", true, std::nullopt}, NumberCase{"2.5D-3", false, 0.0025},
        NumberCase{"2.5d-3", false, 0.0025}, NumberCase{"1D", false, std::nullopt},
        NumberCase{"1e999", false, std::nullopt}, NumberCase{"-1e999", false, std::nullopt},
        NumberCase{"inf", false, std::nullopt}, NumberCase{"-Infinity", false, std::nullopt},
        NumberCase{"nan", false, std::nullopt}, NumberCase{"12abc", false, std::nullopt},
        NumberCase{"5%", false, std::nullopt}, NumberCase{"1 000", false, std::nullopt},
        NumberCase{"\u00a0" "7.25\u00a0", false, 7.25}, NumberCase{"\u3000" "3\u2003", false, 3},
        NumberCase{"\uff11", false, std::nullopt}, NumberCase{"\u2212" "1", false, std::nullopt},
        NumberCase{"0x10", false, 16}, NumberCase{"-0x1p-2", false, -0.25}, NumberCase{"0x", false, std::nullopt},
        NumberCase{"+-1", false, std::nullopt}, NumberCase{"--1", false, std::nullopt},
        NumberCase{"-", false, std::nullopt}, NumberCase{".", false, std::nullopt},
        NumberCase{"1e-400", false, 0.0}, NumberCase{"1e", false, std::nullopt},
        NumberCase{"1.7976931348623157e308", false, 1.7976931348623157e308}, NumberCase{"0.1", false, 0.1},
        NumberCase{"1,5e3", true, 1500}, NumberCase{"1.5", true, 1.5}, NumberCase{"\v5", false, std::nullopt}));

TEST(CSVNumberLocale, DecimalCommaLocaleChangesNothing) {
    // Whatever locale the environment gives (the suite also runs under de_DE.UTF-8), a point is the
    // decimal separator and a comma is not.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string behind the pointer.
    std::string saved = previous ? previous : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    EXPECT_EQ(number("1.5"), 1.5);
    EXPECT_FALSE(number("1,5"));
    EXPECT_EQ(number("1,5", true), 1.5);
    EXPECT_EQ(number("1e-400"), 0.0);
    std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace csv_number_test

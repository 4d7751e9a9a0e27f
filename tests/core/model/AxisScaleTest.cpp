// Axis scale resolution: the building blocks (steps, ranges, ticks, decimals, labels, custom tick
// text) as tables of hand-checked cases, whole axes as tables of settings and data, and a
// randomized sweep over extreme settings that must always give a finite, bounded result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/model/AxisScale.hpp"

namespace axis_scale_test {

using namespace lumetrax;
using AxisScale::CustomTick;

namespace {

// Tests axis scale resolution from its parts to the whole. Steps, ranges, ticks, labels and
// exponents each have a table, and resolve is then run on complete axes that combine them.
// Computed numbers are compared through near and sameList, which allow for rounding, while labels,
// exponents and breaks must match exactly. Small builder functions each change one side of an
// AxisSpec and can be nested, so a case reads as its settings. The closing sweep has no expected
// values: it feeds random settings and data from Sweep to resolve, asserts the limits that must
// hold, and counts the kinds of axis it reached.
constexpr double infinity = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");

// Equal up to the rounding of a few operations; exact for zero and for non-finite values.
bool near(double a, double b) {
    // Settles equal infinities, whose difference would be NaN below, and zeros. Since -0 equals 0
    // here, the sign of a zero needs a signbit test of its own.
    if (a == b) return true;
    // Lets a table expect NaN, as the custom tick word "nan" does.
    if (std::isnan(a) && std::isnan(b)) return true;
    // Has to come before the tolerance: for 1 against infinity both the difference and the
    // tolerance are infinite, and the comparison would hold.
    if (!std::isfinite(a) || !std::isfinite(b)) return false;
    // The tolerance scales with the larger value, so it shrinks to nothing near zero: 1e-30 does
    // not pass for an expected 0.
    return std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b));
}

::testing::AssertionResult sameList(const std::vector<double>& got, const std::vector<double>& want) {
    // std::to_string writes six decimals, so a tick of 1e-7 shows as 0.000000 in this message. It
    // serves for lists of different length; a single differing value is streamed directly.
    auto show = [](const std::vector<double>& v) {
        std::string s = "[";
        for (double x : v) s += std::to_string(x) + " ";
        return s + "]";
    };
    // Must come first, since the loop indexes want by the length of got.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << "got " << show(got) << " want " << show(want);
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!near(got[i], want[i]))
            return ::testing::AssertionFailure() << "at " << i << ": got " << got[i] << " want " << want[i];
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---- niceStep ----

struct NiceStepCase {
    double range;
    // Number of intervals wanted, not of ticks.
    std::int64_t target;
    double expected;
};

class NiceStep : public ::testing::TestWithParam<NiceStepCase> {};

TEST_P(NiceStep, PicksFromOneTwoFive) {
    const auto& c = GetParam();
    EXPECT_TRUE(near(AxisScale::niceStep(c.range, c.target), c.expected))
        << c.range << "/" << c.target << " gave " << AxisScale::niceStep(c.range, c.target);
}

// The rough step x = range / target is split into a power of ten and a factor r from 1 to below
// 10. An r below 1.5 gives 1, below 3 gives 2, below 7 gives 5, and from there on 10, times that
// power. So 34.9 over 5 is 6.98 and gives 5, while 35 over 5 is 7 and gives 10. An unusable range
// gives 1, so the result stays a positive, finite step.
INSTANTIATE_TEST_SUITE_P(Table, NiceStep,
                         ::testing::Values(NiceStepCase{1, 5, 0.2},           // x 0.2: r 2
                                           NiceStepCase{10, 5, 2},            // x 2
                                           NiceStepCase{7.49, 5, 1},          // r 1.498 < 1.5
                                           NiceStepCase{7.5, 5, 2},           // r 1.5
                                           NiceStepCase{14.9, 5, 2},          // r 2.98
                                           NiceStepCase{15, 5, 5},            // r 3
                                           NiceStepCase{34.9, 5, 5},          // r 6.98
                                           NiceStepCase{35, 5, 10},           // r 7
                                           NiceStepCase{40, 5, 10},           // the broken axis example
                                           NiceStepCase{4e-4, 5, 1e-4},       // r 8
                                           NiceStepCase{7.665, 5, 2},         // r 1.533
                                           NiceStepCase{100, 0, 100},         // target below 1 counts as 1
                                           NiceStepCase{100, -7, 100},        //
                                           NiceStepCase{30, 10, 5},           // x 3: r 3
                                           NiceStepCase{0, 5, 1},             // unusable ranges
                                           NiceStepCase{-4, 5, 1},            //
                                           NiceStepCase{infinity, 5, 1},      //
                                           NiceStepCase{notANumber, 5, 1},    //
                                           NiceStepCase{1.79e308, 1, 1e308},  // 2e308 would overflow
                                           NiceStepCase{4.9406564584124654e-324, 5, 1e-323}));  // x underflows

// ---- autoRange ----

struct AutoRangeCase {
    double min, max, lo, hi, step;
};

class AutoRange : public ::testing::TestWithParam<AutoRangeCase> {};

TEST_P(AutoRange, CoversWithWholeSteps) {
    const auto& c = GetParam();
    const auto r = AxisScale::autoRange(c.min, c.max);
    EXPECT_TRUE(near(r.lo, c.lo)) << c.min << ".." << c.max << " lo " << r.lo;
    EXPECT_TRUE(near(r.hi, c.hi)) << c.min << ".." << c.max << " hi " << r.hi;
    EXPECT_TRUE(near(r.step, c.step)) << c.min << ".." << c.max << " step " << r.step;
}

// The step is the nice step for five intervals, and both ends then move outward to multiples of
// it. For 0.6 to 9.4 the span is 8.8, x is 1.76 and the step 2, which gives 0 to 10. A single zero
// has no tenth to widen by and takes -1 to 1 instead. The tolerance is counted in steps: 1e-10
// beyond 1 is 5e-10 of a step of 0.2 and is ignored, while 1e-8 is 5e-8 of a step and adds another
// one.
INSTANTIATE_TEST_SUITE_P(Table, AutoRange,
                         ::testing::Values(AutoRangeCase{0, 7.665, 0, 8, 2}, AutoRangeCase{1, 3, 1, 3, 0.5},
                                           AutoRangeCase{0, 1.05, 0, 1.2, 0.2}, AutoRangeCase{-5.245, 0, -6, 0, 1},
                                           AutoRangeCase{0.6, 9.4, 0, 10, 2},
                                           AutoRangeCase{3, 3, 2.7, 3.3, 0.1},  // widened by 10 %
                                           AutoRangeCase{-20, -20, -22, -18, 1}, AutoRangeCase{0, 0, -1, 1, 0.5},
                                           // within a billionth of a step of a multiple: on it
                                           AutoRangeCase{0, 1 + 1e-10, 0, 1, 0.2}, AutoRangeCase{-1e-10, 1, 0, 1, 0.2},
                                           AutoRangeCase{0, 1 + 1e-8, 0, 1.2, 0.2},
                                           // degenerate input
                                           AutoRangeCase{2, 1, 0, 1, 0.2}, AutoRangeCase{notANumber, 1, 0, 1, 0.2},
                                           AutoRangeCase{0, infinity, 0, 1, 0.2},
                                           AutoRangeCase{-infinity, 0, 0, 1, 0.2}));

TEST(AutoRange, ZeroEndIsPositiveZero) {
    const auto r = AxisScale::autoRange(-5.245, 0);
    // near and == take -0 for 0, so the table above could not show a negative zero at the upper
    // end.
    EXPECT_FALSE(std::signbit(r.hi));
}

TEST(AutoRange, StaysFiniteAtTheEdgeOfTheDoubles) {
    const double big = std::numeric_limits<double>::max();
    // The first four pairs aim at overflow: from -big to big the span itself exceeds the largest
    // double, and rounding big outward could as well. The last two aim at underflow, where a fifth
    // or a tenth of 5e-324 is zero.
    for (auto [a, b] : {std::pair{big, big}, std::pair{0.0, big}, std::pair{-big, big}, std::pair{-big, -big},
                        std::pair{5e-324, 5e-324}, std::pair{0.0, 5e-324}}) {
        const auto r = AxisScale::autoRange(a, b);
        EXPECT_TRUE(std::isfinite(r.lo) && std::isfinite(r.hi) && std::isfinite(r.step)) << a << " " << b;
        // Strictly less, since an axis with equal ends has no length to place values along.
        EXPECT_LT(r.lo, r.hi) << a << " " << b;
        EXPECT_GT(r.step, 0) << a << " " << b;
        // Containment is exact for these pairs, without the billionth of a step that the table
        // grants.
        EXPECT_LE(r.lo, a);
        EXPECT_GE(r.hi, b);
    }
}

// ---- ticks ----

struct TicksCase {
    double lo, hi, step;
    std::vector<double> expected;
};

class Ticks : public ::testing::TestWithParam<TicksCase> {};

TEST_P(Ticks, AreMultiplesOfTheStep) {
    const auto& c = GetParam();
    EXPECT_TRUE(sameList(AxisScale::ticks(c.lo, c.hi, c.step), c.expected)) << c.lo << ".." << c.hi << " by " << c.step;
}

// Ticks are the multiples of the step between the ends, so 0.05 to 0.95 by 0.2 starts at 0.2 and
// stops at 0.8. If the step is unusable, too fine or gives too many intervals, the two ends come
// back as passed, even when reversed. That differs from a good step with no multiple inside, which
// gives an empty list. Near 1e15 doubles lie 0.125 apart, so multiples of 0.2 cannot be told apart
// properly there.
INSTANTIATE_TEST_SUITE_P(
    Table, Ticks,
    ::testing::Values(TicksCase{0, 8, 2, {0, 2, 4, 6, 8}}, TicksCase{0.05, 0.95, 0.2, {0.2, 0.4, 0.6, 0.8}},
                      TicksCase{-0.3, 0.3, 0.1, {-0.3, -0.2, -0.1, 0, 0.1, 0.2, 0.3}},
                      TicksCase{0.31, 0.39, 0.1, {}},                          // no multiple inside
                      TicksCase{0, 1 - 1e-10, 0.25, {0, 0.25, 0.5, 0.75, 1}},  // end within tolerance
                      TicksCase{0, 10, 0.001, {0, 10}},                        // 10000 intervals
                      TicksCase{0, 2000.5, 1, {0, 2000.5}},                    // just over the cap
                      TicksCase{1e15, 1e15 + 1, 0.2, {1e15, 1e15 + 1}},        // step too small for the magnitude
                      TicksCase{1, 0, 1, {1, 0}},                              // reversed
                      TicksCase{0, 1, 0, {0, 1}},                              // no step
                      TicksCase{0, 1, -0.5, {0, 1}}, TicksCase{0, 1, infinity, {0, 1}}));

TEST(Ticks, CapIsTwoThousandIntervals) {
    const auto t = AxisScale::ticks(0, 2000, 1);
    // 2000 intervals have 2001 ticks; this is the largest count still allowed.
    ASSERT_EQ(t.size(), 2001u);
    EXPECT_EQ(t.back(), 2000);
}

TEST(Ticks, ZeroIsExactlyPositiveZero) {
    // The first multiple is -0 × step; it must come out as 0, not -0.
    const auto t = AxisScale::ticks(-0.5, 1, 1);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], 0);
    // The comparison with 0 also passes for -0, so this line decides.
    EXPECT_FALSE(std::signbit(t[0]));
}

TEST(Ticks, AreComputedAsMultiplesNotSums) {
    // 0.1 added up a thousand times drifts to 99.9999999999986; 1000 × 0.1 is 100 exactly.
    const auto t = AxisScale::ticks(0, 100, 0.1);
    ASSERT_EQ(t.size(), 1001u);
    EXPECT_EQ(t.back(), 100);
    // As a double 3 * 0.1 is 0.30000000000000004. The tick must be that product, unrounded; it is
    // format that turns it into "0.3".
    EXPECT_EQ(t[3], 3 * 0.1);
}

// ---- minorTicks ----

struct MinorCase {
    std::vector<double> major;
    // Distance between major ticks, needed to carry the pattern on beyond the first and the last
    // of them.
    double step;
    // Minor ticks inside one interval, not in total: 4 in an interval of 1 puts them 0.2 apart.
    std::int64_t count;
    double lo, hi;
    std::vector<double> expected;
};

class MinorTicks : public ::testing::TestWithParam<MinorCase> {};

TEST_P(MinorTicks, FillEveryInterval) {
    const auto& c = GetParam();
    EXPECT_TRUE(sameList(AxisScale::minorTicks(c.major, c.step, c.count, c.lo, c.hi), c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MinorTicks,
    ::testing::Values(MinorCase{{0, 2, 4, 6, 8}, 2, 1, 0, 8, {1, 3, 5, 7}},
                      MinorCase{{0, 0.25, 0.5, 0.75, 1}, 0.25, 1, 0, 1, {0.125, 0.375, 0.625, 0.875}},
                      MinorCase{{0, 1}, 1, 4, 0, 1, {0.2, 0.4, 0.6, 0.8}},
                      // partial intervals before the first and after the last major tick
                      MinorCase{{1, 2}, 1, 1, 0.2, 2.9, {0.5, 1.5, 2.5}},
                      MinorCase{{1, 2, 3, 4, 5, 6, 7}, 1, 1, 0.3, 7.7, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5}},
                      // no major ticks: the range ends stand in for them
                      MinorCase{{}, 1, 1, 0.2, 0.9, {0.7}}, MinorCase{{0, 2}, 2, 0, 0, 2, {}},  // count 0
                      MinorCase{{0, 10}, 0.001, 1, 0, 10, {}},                                  // too many intervals
                      MinorCase{{0, 1}, 0, 1, 0, 1, {}},                                        // no step
                      MinorCase{{1, 0}, 1, 1, 1, 0, {}}));                                      // reversed

// Asks for a trillion ticks in one interval. The count is cut to maxMinorCount, so a number read
// from a file cannot decide how much memory is used.
TEST(MinorTicks, CountFromAFileIsBounded) {
    const auto m = AxisScale::minorTicks({0, 1}, 1, 1'000'000'000'000, 0, 1);
    EXPECT_EQ(m.size(), static_cast<std::size_t>(AxisScale::maxMinorCount));
}

// Filling 0 to 1e12 in steps of 1 would take a trillion rounds. The visible range 0 to 10 has to
// limit the work, and it has room for ten ticks half a step off the whole numbers.
TEST(MinorTicks, ForeignMajorListCannotMakeTheWalkLong) {
    const auto m = AxisScale::minorTicks({0, 1e12}, 1, 1, 0, 10);
    EXPECT_LE(m.size(), 10u);
}

// ---- logTicks ----

struct LogCase {
    double lo, hi;
    // Whether minor ticks are wanted; there is no count, since a decade has its fixed multiples 2
    // to 9.
    bool minor;
    std::vector<double> major;
    std::vector<double> minorTicks;
};

class LogTicks : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogTicks, WholeDecades) {
    const auto& c = GetParam();
    const auto t = AxisScale::logTicks(c.lo, c.hi, c.minor);
    EXPECT_TRUE(sameList(t.major, c.major));
    EXPECT_TRUE(sameList(t.minor, c.minorTicks));
}

// Major ticks are the powers of ten in the range, minor ones their multiples by 2 to 9. The decade
// that begins below the range takes part too, which is where 300 to 900 come from when the range
// starts at 200. A minor tick that falls on an end is left out: 2 to 5 gives just 3 and 4. An end
// at or below zero, a reversed range or a non-finite end gives no ticks.
INSTANTIATE_TEST_SUITE_P(
    Table, LogTicks,
    ::testing::Values(
        LogCase{0.1, 1000, false, {0.1, 1, 10, 100, 1000}, {}},
        LogCase{0.1, 20, true, {0.1, 1, 10}, {0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 2, 3, 4, 5, 6, 7, 8, 9}},
        LogCase{200,
                10000,
                true,
                {1000, 10000},
                {300, 400, 500, 600, 700, 800, 900, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000}},
        LogCase{2, 5, true, {}, {3, 4}},  // no decade inside: no major tick
        LogCase{0.5, 3, false, {1}, {}},
        LogCase{1.0000000001, 9.9999999999, false, {1, 10}, {}},  // ends within a billionth
        LogCase{0, 10, true, {}, {}}, LogCase{-1, 10, true, {}, {}}, LogCase{10, 1, true, {}, {}},
        LogCase{1, infinity, true, {}, {}}, LogCase{notANumber, 10, true, {}, {}}));

TEST(LogTicks, WholeDoubleRangeIsFiniteAndBounded) {
    const auto t = AxisScale::logTicks(5e-324, std::numeric_limits<double>::max(), true);
    // The powers from 1e-324 to 1e308 number 633. As a double 1e-324 is zero, which is why the
    // ticks are also checked to be above zero.
    EXPECT_LE(t.major.size(), 633u);
    for (double v : t.major) EXPECT_TRUE(std::isfinite(v) && v > 0);
    for (double v : t.minor) EXPECT_TRUE(std::isfinite(v) && v > 0);
    // The next power, 1e309, would already be infinite.
    EXPECT_EQ(t.major.back(), 1e308);
}

// ---- decimals and format ----

struct DecimalsCase {
    double step;
    int expected;
};

class Decimals : public ::testing::TestWithParam<DecimalsCase> {};

TEST_P(Decimals, OfAStep) {
    EXPECT_EQ(AxisScale::decimals(GetParam().step), GetParam().expected) << GetParam().step;
}

// The result is the smallest d for which step times 10^d is whole, to within a millionth of its
// size. For 0.0025 the products are 0.025, 0.25, 2.5 and then 25, so d is 4. The search ends at
// 10, which is also the answer when no d fits. Steps that are zero, negative or not finite count
// as 0 decimals.
INSTANTIATE_TEST_SUITE_P(
    Table, Decimals,
    ::testing::Values(DecimalsCase{1, 0}, DecimalsCase{2, 0}, DecimalsCase{5e4, 0}, DecimalsCase{0.5, 1},
                      DecimalsCase{0.1, 1}, DecimalsCase{1.5, 1}, DecimalsCase{0.25, 2}, DecimalsCase{0.05, 2},
                      DecimalsCase{0.001, 3}, DecimalsCase{0.0025, 4}, DecimalsCase{1e-6, 6},
                      DecimalsCase{1e-7, 0},           // absolute tolerance below 1
                      DecimalsCase{M_PI, 5},           // 314159.265: off by 0.265 < 0.314; 31415.93: 0.073 > 0.031
                      DecimalsCase{1.2345678e-5, 10},  // never within tolerance
                      DecimalsCase{0, 0}, DecimalsCase{-0.5, 0}, DecimalsCase{notANumber, 0},
                      DecimalsCase{infinity, 0}));

struct FormatCase {
    // The step does not change the value; it sets the decimals, so that all labels of one axis get
    // the same number of them.
    double value, step;
    const char* expected;
};

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, LabelText) {
    const auto& c = GetParam();
    EXPECT_EQ(AxisScale::format(c.value, c.step), c.expected) << c.value << " step " << c.step;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Format,
    ::testing::Values(FormatCase{0, 5, "0"}, FormatCase{0, 0.25, "0.00"}, FormatCase{-0.0, 0.1, "0.0"},
                      FormatCase{0, 0, "0"}, FormatCase{0, notANumber, "0"}, FormatCase{0, 1e-7, "0"},
                      FormatCase{0.5, 0.25, "0.50"}, FormatCase{4, 2, "4"}, FormatCase{-2.5, 0.5, "-2.5"},
                      FormatCase{999999, 1, "999999"}, FormatCase{1e-4, 1e-4, "0.0001"},
                      FormatCase{0.30000000000000004, 0.1, "0.3"}, FormatCase{12345.6789, 0.01, "12345.68"},
                      FormatCase{1e6, 1, "10\\+(6)"}, FormatCase{9.96e6, 1e6, "10\u00D710\\+(6)"},
                      FormatCase{2.5e-5, 1e-5, "2.5\u00D710\\+(-5)"}, FormatCase{-3e7, 1e7, "-3\u00D710\\+(7)"},
                      FormatCase{1234567, 1, "1.2\u00D710\\+(6)"},
                      FormatCase{1.25e6, 1, "1.2\u00D710\\+(6)"},  // %.2g rounds half to even
                      FormatCase{-1e6, 1, "-1\u00D710\\+(6)"}, FormatCase{1e23, 1e22, "10\\+(23)"},
                      FormatCase{9.99e-5, 1, "10\u00D710\\+(-5)"},
                      FormatCase{4.9406564584124654e-324, 1, "4.9\u00D710\\+(-324)"}, FormatCase{infinity, 1, "\u221E"},
                      FormatCase{-infinity, 1, "-\u221E"}, FormatCase{notANumber, 1, "NaN"}));

// ---- commonExponent ----

struct ExponentCase {
    double lo, hi;
    std::int64_t expected;
};

class CommonExponent : public ::testing::TestWithParam<ExponentCase> {};

TEST_P(CommonExponent, OfARange) {
    EXPECT_EQ(AxisScale::commonExponent(GetParam().lo, GetParam().hi), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CommonExponent,
                         ::testing::Values(ExponentCase{0, 0, 0}, ExponentCase{5e4, 3.5e5, 5},
                                           ExponentCase{0, 4e-4, -4}, ExponentCase{0, 9.99e-4, -4},
                                           ExponentCase{-1e-3, 0, 0}, ExponentCase{0, 99999, 0},
                                           ExponentCase{0, 1e5, 5}, ExponentCase{-2e7, 5, 7},
                                           ExponentCase{1e15, 1e15 + 1, 15}, ExponentCase{0, 1e-300, -300},
                                           ExponentCase{notANumber, 1e9, 0}, ExponentCase{0, infinity, 0}));

// ---- parseCustomTicks ----

struct CustomCase {
    const char* name;
    std::optional<std::string> text;
    // None means that no custom ticks were typed; an empty list means that something was typed but
    // no piece of it could be used.
    std::optional<std::vector<CustomTick>> expected;
};

class ParseCustomTicks : public ::testing::TestWithParam<CustomCase> {};

TEST_P(ParseCustomTicks, Reads) {
    const auto& c = GetParam();
    const auto got = AxisScale::parseCustomTicks(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    // Both are none here, so there is nothing to compare and got must not be dereferenced.
    if (!got) return;
    ASSERT_EQ(got->size(), c.expected->size());
    for (std::size_t i = 0; i < got->size(); ++i) {
        // near is needed for more than rounding: the case with the word "nan" expects NaN, which
        // == would never accept.
        EXPECT_TRUE(near((*got)[i].value, (*c.expected)[i].value)) << i << ": " << (*got)[i].value;
        EXPECT_EQ((*got)[i].label, (*c.expected)[i].label) << i;
    }
}

// One semicolon anywhere makes semicolons the separators and commas part of the pieces. In "0;
// 2,5; 5" the middle piece is therefore "2,5", which is no number, and 0 and 5 remain. The first
// colon of a piece parts number from label, and blanks around both are trimmed. L{} is a tick
// without a label of its own, while "" is a label that is meant to be empty.
static std::vector<CustomCase> customCases() {
    using T = CustomTick;
    using L = std::optional<std::string>;
    // A number has to fill its whole piece, so 1e, ++1 and 0x are dropped. Hexadecimal, a leading
    // plus and a bare point at either end are accepted. Values too large or too small for a double
    // become infinity and 0 and are kept as ticks.
    return {
        {"None", std::nullopt, std::nullopt},
        {"Empty", "", std::nullopt},
        {"OnlyBlanks", " \t ", std::nullopt},
        {"CommaList", "0, 0.5:half, 1:\\g(p)", std::vector<T>{{0, L{}}, {0.5, "half"}, {1, "\\g(p)"}}},
        {"SemicolonWins", "0; 2,5; 5", std::vector<T>{{0, L{}}, {5, L{}}}},
        {"SemicolonLabels", "1:Pt/C; 2:Pd/C", std::vector<T>{{1, "Pt/C"}, {2, "Pd/C"}}},
        {"OrderAndDuplicatesKept", "3, 1, 3", std::vector<T>{{3, L{}}, {1, L{}}, {3, L{}}}},
        {"EmptyLabelIsALabel", "2:", std::vector<T>{{2, ""}}},
        {"FirstColonSplits", " 1 : a:b ", std::vector<T>{{1, "a:b"}}},
        {"BadPiecesDropped", "a:b, x, 4, 1.5D3, 1e, ++1, 0x, 0xinf", std::vector<T>{{4, L{}}}},
        {"EmptyPiecesDropped", ",,1,,", std::vector<T>{{1, L{}}}},
        {"CForms", "0x10, +2, -1e3, .5, 7.", std::vector<T>{{16, L{}}, {2, L{}}, {-1000, L{}}, {0.5, L{}}, {7, L{}}}},
        {"WordsForInfinityAndNaN", "inf, -Infinity, nan",
         std::vector<T>{{infinity, L{}}, {-infinity, L{}}, {notANumber, L{}}}},
        {"OutOfRange", "1e400, 1e-400", std::vector<T>{{infinity, L{}}, {0, L{}}}},
        {"UnicodeBlanksTrimmed", "\u00A01\u2003:\u00A0one", std::vector<T>{{1, "one"}}},
        {"LineBreaksAreNotBlanks", "1\n;2", std::vector<T>{{2, L{}}}},
        {"NothingUsable", ";", std::vector<T>{}},
        {"NoDecimalComma", "2,5", std::vector<T>{{2, L{}}, {5, L{}}}},
    };
}

// The case name becomes part of the test name, so names must be unique in a table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ParseCustomTicks, ::testing::ValuesIn(customCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- whole axes ----

namespace {

// Automatic range and step with one minor tick per interval.
AxisSpec linear() {
    return AxisSpec::standard();
}

// A fixed range with everything else as in a new axis: the step is still automatic and there is
// one minor tick per interval.
AxisSpec manual(double min, double max) {
    AxisSpec s;
    s.autoScale = false;
    s.min = min;
    s.max = max;
    return s;
}

// Like the builders below it takes a copy and returns it changed, so calls nest, as in
// withBreak(withStep(linear(), 25), 20, 80).
AxisSpec withStep(AxisSpec s, double step) {
    s.autoStep = false;
    s.step = step;
    return s;
}

AxisSpec withMinor(AxisSpec s, std::int64_t count) {
    s.minorCount = count;
    return s;
}

// The ends may come in either order; the cases use both, and resolve reports them sorted.
AxisSpec withBreak(AxisSpec s, double from, double to) {
    s.breakEnabled = true;
    s.breakFrom = from;
    s.breakTo = to;
    return s;
}

AxisSpec withCustom(AxisSpec s, std::string text) {
    s.customTicks = std::move(text);
    return s;
}

// The range stays in plain values, not exponents: logarithmic(manual(2, 50)) runs from 2 to 50.
AxisSpec logarithmic(AxisSpec s) {
    s.logScale = true;
    return s;
}

}  // namespace

struct ResolveCase {
    const char* name;
    AxisSpec spec;
    // positiveMin is the smallest data value above zero. A log axis starts from it, since the
    // plain minimum may be zero or negative.
    std::optional<double> dataMin, dataMax, positiveMin;
    // Share of the data span added on each side of an automatic range: 0.05 makes 1 to 9 into 0.6
    // to 9.4.
    double padding;
    double lo, hi, step;
    std::vector<double> major;
    std::vector<double> minor;
    std::vector<std::string> labels;
    // The labels show the values divided by ten to this power; 0 leaves them as they are.
    std::int64_t exponent;
    // None also where the settings ask for a break that this range cannot take.
    std::optional<AxisBreak> breakRange;
};

class Resolve : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(Resolve, Axis) {
    const auto& c = GetParam();
    const auto r = AxisScale::resolve(c.spec, c.dataMin, c.dataMax, c.positiveMin, c.padding);
    EXPECT_TRUE(near(r.lo, c.lo)) << "lo " << r.lo;
    EXPECT_TRUE(near(r.hi, c.hi)) << "hi " << r.hi;
    EXPECT_TRUE(near(r.step, c.step)) << "step " << r.step;
    EXPECT_EQ(r.log, c.spec.logScale);
    EXPECT_TRUE(sameList(r.major, c.major)) << "major";
    EXPECT_TRUE(sameList(r.minor, c.minor)) << "minor";
    // Text is compared exactly, so a wrong number of decimals fails even where the tick values are
    // right.
    EXPECT_EQ(r.labels, c.labels);
    EXPECT_EQ(r.exponent, c.exponent);
    EXPECT_EQ(r.breakRange, c.breakRange);
}

// The rows follow the path of an axis: a usable manual range is kept as typed, otherwise the data
// are padded, held at zero if they lie on one side of it, and rounded outward. Steps, ticks and
// labels are then worked out for that range. In the first row 5 % of 7.3 is 0.365, so the padded
// data end at 7.665, the step is 2 and the axis ends at 8.
static std::vector<ResolveCase> resolveCases() {
    using V = std::vector<double>;
    using S = std::vector<std::string>;
    const auto none = std::nullopt;
    // With a break each side of the gap gets its own ticks. For 0 to 100 without 20 to 80 the
    // sides give 0, 10, 20 and 80, 90, 100; a manual step of 25 leaves just 0 and 100. Ends of the
    // gap that touch the range make the break void. Custom ticks outside the range are dropped,
    // but one inside the gap is kept, and custom ticks bring no minor ones.
    return {
        // padding would carry 0...7.3 below zero: autoRange(0, 7.665)
        {"PaddingStopsAtZero", withMinor(linear(), 1), 0.0, 7.3, none, 0.05, 0, 8, 2, V{0, 2, 4, 6, 8}, V{1, 3, 5, 7},
         S{"0", "2", "4", "6", "8"}, 0, none},
        // autoRange(9e4, 3.1e5) = 5e4...3.5e5 by 5e4; labels divided by 1e5 with step 0.5
        {"LargeValuesShareAnExponent", linear(), 1e5, 3e5, none, 0.05, 5e4, 3.5e5, 5e4,
         V{5e4, 1e5, 1.5e5, 2e5, 2.5e5, 3e5, 3.5e5}, V{7.5e4, 1.25e5, 1.75e5, 2.25e5, 2.75e5, 3.25e5},
         S{"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5"}, 5, none},
        {"SmallValuesShareAnExponent", linear(), 0.0, 4e-4, none, 0, 0, 4e-4, 1e-4, V{0, 1e-4, 2e-4, 3e-4, 4e-4},
         V{0.5e-4, 1.5e-4, 2.5e-4, 3.5e-4}, S{"0", "1", "2", "3", "4"}, -4, none},
        // autoRange(-0.2, 10.51) = -2...12 by 2, then lo snaps to 0.4 × floor(-0.5 - 1e-9) = -0.4
        {"SmallNegativePartSnapsLow", linear(), -0.2, 10.0, none, 0.05, -0.4, 12, 2, V{0, 2, 4, 6, 8, 10, 12},
         V{1, 3, 5, 7, 9, 11}, S{"0", "2", "4", "6", "8", "10", "12"}, 0, none},
        // autoRange(-10.515, 0.3) = -12...2 by 2, then hi snaps to 0.4 × ceil(0.75 + 1e-9) = 0.4
        {"SmallPositivePartSnapsHigh", linear(), -10.0, 0.3, none, 0.05, -12, 0.4, 2, V{-12, -10, -8, -6, -4, -2, 0},
         V{-11, -9, -7, -5, -3, -1}, S{"-12", "-10", "-8", "-6", "-4", "-2", "0"}, 0, none},
        // autoRange(-5.245, 0)
        {"NonPositiveRangeEndsAtZero", linear(), -5.0, -0.1, none, 0.05, -6, 0, 1, V{-6, -5, -4, -3, -2, -1, 0},
         V{-5.5, -4.5, -3.5, -2.5, -1.5, -0.5}, S{"-6", "-5", "-4", "-3", "-2", "-1", "0"}, 0, none},
        // autoRange(0.6, 9.4): padding on both sides
        {"PaddedBothSides", linear(), 1.0, 9.0, none, 0.05, 0, 10, 2, V{0, 2, 4, 6, 8, 10}, V{1, 3, 5, 7, 9},
         S{"0", "2", "4", "6", "8", "10"}, 0, none},
        {"OneValueWidensByTenPercent", linear(), 3.0, 3.0, none, 0.05, 2.7, 3.3, 0.1,
         V{2.7, 2.8, 2.9, 3.0, 3.1, 3.2, 3.3}, V{2.75, 2.85, 2.95, 3.05, 3.15, 3.25},
         S{"2.7", "2.8", "2.9", "3.0", "3.1", "3.2", "3.3"}, 0, none},
        {"ZeroValue", linear(), 0.0, 0.0, none, 0.05, -1, 1, 0.5, V{-1, -0.5, 0, 0.5, 1}, V{-0.75, -0.25, 0.25, 0.75},
         S{"-1.0", "-0.5", "0.0", "0.5", "1.0"}, 0, none},
        // no data: 0...1 padded to autoRange(0, 1.05)
        {"NoData", linear(), none, none, none, 0.05, 0, 1.2, 0.2, V{0, 0.2, 0.4, 0.6, 0.8, 1.0, 1.2},
         V{0.1, 0.3, 0.5, 0.7, 0.9, 1.1}, S{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0", "1.2"}, 0, none},
        {"ReversedDataFallsBack", linear(), 5.0, 1.0, none, 0, 0, 1, 0.2, V{0, 0.2, 0.4, 0.6, 0.8, 1.0},
         V{0.1, 0.3, 0.5, 0.7, 0.9}, S{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 0, none},
        {"ManualStep", withStep(manual(0, 1), 0.25), none, none, none, 0.05, 0, 1, 0.25, V{0, 0.25, 0.5, 0.75, 1},
         V{0.125, 0.375, 0.625, 0.875}, S{"0.00", "0.25", "0.50", "0.75", "1.00"}, 0, none},
        // 1000 intervals exceed the 200 allowed to a manual step
        {"ManualStepTooFine", withStep(manual(0, 1), 0.001), none, none, none, 0.05, 0, 1, 0.2,
         V{0, 0.2, 0.4, 0.6, 0.8, 1}, V{0.1, 0.3, 0.5, 0.7, 0.9}, S{"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}, 0, none},
        // a manual range is kept exactly; nice step of 7.4 is 1
        {"ManualRangeNotRounded", manual(0.3, 7.7), -100.0, 100.0, none, 0.05, 0.3, 7.7, 1, V{1, 2, 3, 4, 5, 6, 7},
         V{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5}, S{"1", "2", "3", "4", "5", "6", "7"}, 0, none},
        {"ManualRangeReversedIsIgnored", manual(5, 1), 0.0, 8.0, none, 0, 0, 8, 2, V{0, 2, 4, 6, 8}, V{1, 3, 5, 7},
         S{"0", "2", "4", "6", "8"}, 0, none},
        {"LogAutomatic", withMinor(logarithmic(linear()), 0), none, 300.0, 0.5, 0.05, 0.1, 1000, 1,
         V{0.1, 1, 10, 100, 1000}, V{}, S{"10\\+(-1)", "10\\+(0)", "10\\+(1)", "10\\+(2)", "10\\+(3)"}, 0, none},
        {"LogNoData", withMinor(logarithmic(linear()), 0), none, none, none, 0.05, 1, 10, 1, V{1, 10}, V{},
         S{"10\\+(0)", "10\\+(1)"}, 0, none},
        // hi <= lo: one decade added
        {"LogOneDecadeValue", withMinor(logarithmic(linear()), 0), none, 100.0, 100.0, 0, 100, 1000, 1, V{100, 1000},
         V{}, S{"10\\+(2)", "10\\+(3)"}, 0, none},
        {"LogManualRange", withMinor(logarithmic(manual(2, 50)), 1), none, none, none, 0, 2, 50, 1, V{10},
         V{3, 4, 5, 6, 7, 8, 9, 20, 30, 40}, S{"10\\+(1)"}, 0, none},
        {"LogBreak", withBreak(withMinor(logarithmic(manual(0.1, 10000)), 1), 20, 200), none, none, none, 0, 0.1, 10000,
         1, V{0.1, 1, 10, 1000, 10000},
         V{0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9,  2,    3,    4,    5,    6,    7,    8,   9,
           300, 400, 500, 600, 700, 800, 900, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000},
         S{"10\\+(-1)", "10\\+(0)", "10\\+(1)", "10\\+(3)", "10\\+(4)"}, 0, AxisBreak{20, 200}},
        // the nice step of the 40 units left outside the gap is 10
        {"LinearBreak", withBreak(linear(), 80, 20), 0.0, 100.0, none, 0, 0, 100, 10, V{0, 10, 20, 80, 90, 100},
         V{5, 15, 85, 95}, S{"0", "10", "20", "80", "90", "100"}, 0, AxisBreak{20, 80}},
        // a valid manual step is kept across the gap
        {"LinearBreakManualStep", withBreak(withStep(linear(), 25), 20, 80), 0.0, 100.0, none, 0, 0, 100, 25, V{0, 100},
         V{12.5, 87.5}, S{"0", "100"}, 0, AxisBreak{20, 80}},
        {"BreakOutsideIgnored", withBreak(linear(), 150, 200), 0.0, 100.0, none, 0, 0, 100, 20,
         V{0, 20, 40, 60, 80, 100}, V{10, 30, 50, 70, 90}, S{"0", "20", "40", "60", "80", "100"}, 0, none},
        {"BreakTouchingAnEndIgnored", withBreak(linear(), 0, 50), 0.0, 100.0, none, 0, 0, 100, 20,
         V{0, 20, 40, 60, 80, 100}, V{10, 30, 50, 70, 90}, S{"0", "20", "40", "60", "80", "100"}, 0, none},
        {"CustomTicks", withCustom(linear(), "0, 50:half, 100:\\g(m), 200"), 0.0, 100.0, none, 0, 0, 100, 20,
         V{0, 50, 100}, V{}, S{"0", "half", "\\g(m)"}, 0, none},
        {"CustomTicksKeepOrderAndGapTicks", withCustom(withBreak(linear(), 20, 80), "50;10:ten;50"), 0.0, 100.0, none,
         0, 0, 100, 10, V{50, 10, 50}, V{}, S{"50", "ten", "50"}, 0, AxisBreak{20, 80}},
        {"CustomTicksUnusableFallBack", withCustom(linear(), "a, b"), 0.0, 100.0, none, 0, 0, 100, 20,
         V{0, 20, 40, 60, 80, 100}, V{10, 30, 50, 70, 90}, S{"0", "20", "40", "60", "80", "100"}, 0, none},
        {"CustomTicksNoneInside", withCustom(linear(), "500, 600"), 0.0, 100.0, none, 0, 0, 100, 20, V{}, V{}, S{}, 0,
         none},
        // a tick typed at the end survives the end's rounding; one a millionth beyond does not
        {"CustomTicksWindow", withCustom(linear(), "1.2000000001, 1.2001, -0.0000000005"), none, none, none, 0.05, 0,
         1.2, 0.2, V{1.2000000001, -0.0000000005}, V{}, S{"1.2", "-5\u00D710\\+(-10)"}, 0, none},
        // custom ticks on a log axis are plain numbers, labelled with step 1
        {"CustomTicksOnLog", withCustom(logarithmic(manual(1, 1000)), "1, 10, 100"), none, none, none, 0, 1, 1000, 1,
         V{1, 10, 100}, V{}, S{"1", "10", "100"}, 0, none},
        // step 0.2 against 1e15: only the two ends; exponent 15 makes both read 1
        {"TooFineForTheMagnitude", linear(), 1e15, 1e15 + 1, none, 0, 1e15, 1e15 + 1, 0.2, V{1e15, 1e15 + 1}, V{},
         S{"1", "1"}, 15, none},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, Resolve, ::testing::ValuesIn(resolveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resolve, DoesNotDependOnTheLocale) {
    // The test program also runs under de_DE; labels must keep the point.
    const auto r = AxisScale::resolve(withStep(manual(0, 1), 0.25), std::nullopt, std::nullopt, std::nullopt, 0);
    // Formatting that followed a locale with a decimal comma would give "0,25" here.
    EXPECT_EQ(r.labels[1], "0.25");
}

TEST(Resolve, HugeMinorCountIsBounded) {
    const auto r = AxisScale::resolve(withMinor(linear(), 1'000'000'000), 0.0, 100.0, std::nullopt, 0);
    // The axis runs from 0 to 100 by 20, which makes five intervals. Its ends are major ticks, so
    // no partial interval adds to the sum.
    EXPECT_EQ(r.minor.size(), 5u * AxisScale::maxMinorCount);
}

TEST(Resolve, NonFiniteSettingsGiveFiniteAxes) {
    const double big = std::numeric_limits<double>::max();
    // Nine axes, eight values for each data end and five paddings make 2880 calls. The settings
    // are unusable or at the limits of a double, and so are most of the data, so fallbacks are
    // tried together and not just one by one.
    std::vector<AxisSpec> specs{manual(-infinity, 5),
                                manual(0, infinity),
                                manual(notANumber, 1),
                                withStep(linear(), infinity),
                                withStep(linear(), notANumber),
                                logarithmic(manual(1, infinity)),
                                logarithmic(manual(notANumber, 10)),
                                manual(-big, big),
                                logarithmic(manual(5e-324, big))};
    std::vector<std::optional<double>> data{std::nullopt, 0.0, notANumber, infinity, -infinity, big, -big, 5e-324};
    for (const auto& spec : specs)
        for (auto a : data)
            for (auto b : data)
                for (double padding : {0.0, 0.05, notANumber, infinity, 1e300}) {
                    // b is passed as the smallest positive value as well, so that argument is at
                    // times zero, negative or NaN, and resolve must cope with it.
                    const auto r = AxisScale::resolve(spec, a, b, b, padding);
                    ASSERT_TRUE(std::isfinite(r.lo) && std::isfinite(r.hi) && std::isfinite(r.step));
                    // With a finite lo and hi this rules out an axis without length or running
                    // backwards.
                    ASSERT_LT(r.lo, r.hi);
                    for (double v : r.major) ASSERT_TRUE(std::isfinite(v));
                    for (double v : r.minor) ASSERT_TRUE(std::isfinite(v));
                    ASSERT_EQ(r.labels.size(), r.major.size());
                }
}

// ---- randomized sweep ----

namespace {

// Supplies the random settings and data. All draws come from one generator in sequence, so adding,
// removing or reordering a draw changes every later case and shifts the counts checked at the end.
struct Sweep {
    // The fixed seed makes a failing case come back under the same number. That holds for one
    // standard library, since the distributions may be implemented differently in another.
    std::mt19937_64 rng{20261212};

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); }
    bool chance(double p) { return uniform(0, 1) < p; }
    // |value| log-uniform over 1e-300...1e300, either sign.
    double magnitude() {
        // The exponent is drawn, not the value: a uniform draw up to 1e300 would almost always lie
        // above 1e290.
        const double v = std::pow(10.0, uniform(-300, 300));
        return chance(0.5) ? -v : v;
    }
    double special() {
        const double pool[] = {0.0,
                               -0.0,
                               infinity,
                               -infinity,
                               notANumber,
                               std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::denorm_min(),
                               1e15};
        // The bounds are inclusive and match the eight entries of the pool; they have to change
        // along with it.
        return pool[std::uniform_int_distribution<int>(0, 7)(rng)];
    }
    double value() { return chance(0.05) ? special() : magnitude(); }
    // A pair that is often close together relative to its size, as real data are.
    std::pair<double, double> pair() {
        const double a = value();
        double b;
        // One draw picks the kind: three in ten pairs are independent, one in ten is equal, and
        // the rest lie close together.
        const double kind = uniform(0, 1);
        if (kind < 0.3) {
            b = value();
        } else if (kind < 0.4) {
            b = a;
        } else {
            // The distance is 1e-17 to 1000 times the size of a. At the small end it is lost in
            // rounding and b equals a. One in ten lies on the other side, so callers cannot count
            // on a rising pair.
            b = a + std::fabs(a) * std::pow(10.0, uniform(-17, 3)) * (chance(0.9) ? 1 : -1);
        }
        return {a, b};
    }

    // Random settings that are often usable and sometimes not. Break ends and step are drawn
    // relative to the range, since independent values over 600 powers of ten would hardly ever fit
    // it.
    AxisSpec spec() {
        AxisSpec s;
        s.logScale = chance(0.3);
        s.autoScale = chance(0.5);
        auto [lo, hi] = pair();
        s.min = lo;
        s.max = hi;
        // Half of the drawn values are negative, which a log axis cannot use, so most log ranges
        // are made positive here. Doing so can reverse them: -5 to -3 becomes 5 to 3.
        if (s.logScale && chance(0.7)) {
            s.min = std::fabs(s.min);
            s.max = std::fabs(s.max);
        }
        s.autoStep = chance(0.5);
        const double span = std::fabs(s.max - s.min);
        // From a hundred-thousandth of the range up to ten times the range, so the step falls on
        // both sides of the limit of 200 intervals and can also be longer than the axis.
        s.step = chance(0.1) ? value() : span * std::pow(10.0, uniform(-5, 1));
        // Now and then a count far beyond the cap. The shift is done in 64 bits, because 1 << 40
        // does not fit an int.
        s.minorCount = chance(0.02) ? std::int64_t{1} << 40 : std::uniform_int_distribution<int>(0, 9)(rng);
        if (chance(0.3)) {
            s.breakEnabled = true;
            // Reaches a fifth of the range beyond either end, so a break can lie inside, across an
            // end or outside. The two ends are drawn separately and come in either order.
            const double a = s.min + (s.max - s.min) * uniform(-0.2, 1.2);
            const double b = s.min + (s.max - s.min) * uniform(-0.2, 1.2);
            s.breakFrom = chance(0.05) ? value() : a;
            s.breakTo = b;
        }
        if (chance(0.05)) s.customTicks = "0, 1:one; 2e300, -1e-300, x";
        return s;
    }
};

}  // namespace

// Runs 100,000 random axes through resolve. There is no expected result to compare with, so it
// asserts what must be true of an axis whatever its settings, and then that enough axes of each
// kind were met.
TEST(ResolveSweep, AlwaysFiniteAndWithinTheCaps) {
    Sweep sweep;
    int logAxes = 0, broken = 0, withMinor = 0, twoEnds = 0, scaled = 0;
    for (int n = 0; n < 100'000; ++n) {
        const AxisSpec spec = sweep.spec();
        auto [dmin, dmax] = sweep.pair();
        // Most reversed data are put in order; about a fifth of them stay reversed to try the
        // fallback. NaN compares as false and is left where it is.
        if (dmin > dmax && sweep.chance(0.8)) std::swap(dmin, dmax);
        const std::optional<double> dataMin = sweep.chance(0.05) ? std::nullopt : std::optional(dmin);
        const std::optional<double> dataMax = sweep.chance(0.05) ? std::nullopt : std::optional(dmax);
        // Kept in line with the data: the minimum itself if positive, otherwise a thousandth of a
        // positive maximum, otherwise none. It is still passed when dataMin or dataMax is
        // withheld.
        std::optional<double> positiveMin;
        if (dmin > 0) {
            positiveMin = dmin;
        } else if (dmax > 0) {
            positiveMin = dmax * 1e-3;
        }
        // Half of the cases use 0.05, a quarter no padding and a quarter a value from -1 to 2,
        // where a negative one shrinks the data range.
        const double padding = sweep.chance(0.5) ? 0.05 : sweep.chance(0.5) ? 0.0 : sweep.uniform(-1, 2);

        const auto r = AxisScale::resolve(spec, dataMin, dataMax, positiveMin, padding);
        // Shown when an assertion fails. The case number together with the fixed seed finds the
        // case again.
        SCOPED_TRACE(testing::Message() << "case " << n << " log " << spec.logScale << " auto " << spec.autoScale
                                        << " min " << spec.min << " max " << spec.max << " step " << spec.step
                                        << " data " << dmin << ".." << dmax << " padding " << padding);
        ASSERT_TRUE(std::isfinite(r.lo) && std::isfinite(r.hi) && std::isfinite(r.step));
        ASSERT_LT(r.lo, r.hi);
        ASSERT_GT(r.step, 0);
        ASSERT_EQ(r.labels.size(), r.major.size());
        for (double v : r.major) ASSERT_TRUE(std::isfinite(v));
        for (double v : r.minor) ASSERT_TRUE(std::isfinite(v));
        // Holds because the sweep's custom text has no empty label; an entry such as "2:" would
        // yield one.
        for (const auto& label : r.labels) ASSERT_FALSE(label.empty());
        // Two runs at most (a break), each capped at 2001 ticks and 2002 intervals of minor ticks.
        if (!spec.customTicks) {
            // Custom ticks are passed over, as their number follows from the typed text and not
            // from the cap.
            ASSERT_LE(r.major.size(), 2u * 2001u);
        }
        // 2001 ticks have 2000 intervals between them and a partial one at each end, 2002 in all;
        // the bound leaves one to spare.
        ASSERT_LE(r.minor.size(), 2u * 2003u * static_cast<std::size_t>(AxisScale::maxMinorCount));
        if (r.log) {
            // On a log axis the step stands for one decade, and each label carries its own power,
            // so no common exponent is taken out. The lower end must be positive to have a
            // logarithm.
            ASSERT_EQ(r.step, 1);
            ASSERT_EQ(r.exponent, 0);
            ASSERT_GT(r.lo, 0);
        }
        if (r.breakRange) {
            // Strict on both sides: a gap that touched an end would leave one part of the axis
            // without any length.
            ASSERT_LT(r.lo, r.breakRange->lower);
            ASSERT_LT(r.breakRange->upper, r.hi);
        }
        logAxes += r.log;
        broken += r.breakRange.has_value();
        withMinor += !r.minor.empty();
        // Mostly meant for the fallback of ticks, which returns the ends unchanged; that is why
        // exact comparison works. An ordinary axis with ticks at just its two ends is counted too.
        twoEnds += r.major.size() == 2 && r.major[0] == r.lo && r.major[1] == r.hi;
        scaled += r.exponent != 0;
    }
    // The sweep must reach every kind of axis, not only the easy ones.
    EXPECT_GT(logAxes, 10'000);
    // These floors guard the generator. If a change to Sweep made nearly all breaks invalid, the
    // assertions on breaks above would still pass, having checked next to nothing. 5,000 is one
    // case in twenty.
    EXPECT_GT(broken, 5'000);
    EXPECT_GT(withMinor, 30'000);
    EXPECT_GT(twoEnds, 1'000);
    EXPECT_GT(scaled, 30'000);
    // Printed on success too, so a drift in the mix of cases can be seen before it falls below a
    // floor.
    std::printf("log %d, broken %d, with minor ticks %d, only the ends %d, with exponent %d\n", logAxes, broken,
                withMinor, twoEnds, scaled);
}

}  // namespace axis_scale_test

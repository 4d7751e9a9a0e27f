// Colours, the palette, plot kinds and the line, symbol and legend enumerations.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/model/LegendPosition.hpp"
#include "core/model/LineStyle.hpp"
#include "core/model/PlotKind.hpp"
#include "core/model/RGBAColor.hpp"
#include "core/model/SymbolShape.hpp"

#include "support/RecordKeys.hpp"

namespace style_types_test {

using namespace lumetrax;
using namespace lumetrax::testsupport;

namespace {

struct PaletteCase {
    std::int64_t index;
    RGBAColor expected;
};

class Palette : public ::testing::TestWithParam<PaletteCase> {};

// The index is reduced modulo ten to a value from 0 to 9. In C++, -11 % 10 is -1, so a negative
// remainder needs ten added, which gives 9. A remainder of 0 must stay 0, as the case -10 checks.
TEST_P(Palette, WrapsIndicesOfEitherSign) {
    EXPECT_EQ(RGBAColor::palette(GetParam().index), GetParam().expected);
}

// The two extreme indices guard against arithmetic that overflows, such as negating INT64_MIN.
// Their remainders are -8, which becomes 2, and 7, so the expected colours come from palette calls
// with small indices.
INSTANTIATE_TEST_SUITE_P(Indices, Palette,
                         ::testing::Values(PaletteCase{0, {0, 0, 0, 1}}, PaletteCase{1, {1, 0, 0, 1}},
                                           PaletteCase{4, {0.5, 0.5, 0, 1}}, PaletteCase{9, {1, 0.5, 0, 1}},
                                           PaletteCase{10, {0, 0, 0, 1}}, PaletteCase{11, {1, 0, 0, 1}},
                                           PaletteCase{-1, {1, 0.5, 0, 1}}, PaletteCase{-10, {0, 0, 0, 1}},
                                           PaletteCase{-11, {1, 0.5, 0, 1}}, PaletteCase{-9, {1, 0, 0, 1}},
                                           PaletteCase{INT64_MIN, RGBAColor::palette(INT64_MIN % 10 + 10)},
                                           PaletteCase{INT64_MAX, RGBAColor::palette(INT64_MAX % 10)}));

TEST(RGBAColor, PaletteIsTenOpaqueColoursStartingBlackThenRed) {
    const auto& p = RGBAColor::palette();
    // The size is asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(p.size(), 10u);
    for (const auto& c : p) EXPECT_EQ(c.a, 1.0);
    EXPECT_EQ(p[0], RGBAColor::black);
    EXPECT_EQ(p[1], RGBAColor(1, 0, 0, 1));
    EXPECT_EQ(p[5], RGBAColor(0, 0, 0.5, 1));
    EXPECT_EQ(p[6], RGBAColor(0.5, 0, 1, 1));
    EXPECT_EQ(p[7], RGBAColor(0.5, 0, 0, 1));
    EXPECT_EQ(p[8], RGBAColor(0, 0.5, 0.5, 1));
    EXPECT_EQ(RGBAColor::black, RGBAColor(0, 0, 0, 1));
}

// Components outside 0 to 1 are neither clamped nor rejected, so 1.5 and -0.2 must come back
// exactly. The final comparison also covers the tiny blue value.
TEST(RGBAColor, OutOfRangeComponentsSurviveWritingAndReading) {
    RGBAColor c(1.5, 0.25, 1e-9, -0.2);
    Json j = c.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"r", "g", "b", "a"}));
    RGBAColor back = Coding::decode<RGBAColor>(Coding::encode(c));
    EXPECT_EQ(back.r, 1.5);
    EXPECT_EQ(back.a, -0.2);
    EXPECT_EQ(back, c);
}

// A missing component and one that is present but null are both errors; there is no default, not
// even for alpha.
TEST(RGBAColor, EveryComponentIsRequiredAndExtraKeysAreIgnored) {
    for (const char* key : {"r", "g", "b", "a"}) {
        Json j = RGBAColor(0.1, 0.2, 0.3, 0.4).toJSON();
        j.erase(key);
        EXPECT_THROW(Coding::read<RGBAColor>(j), CodingError) << key;
        // The assignment puts the erased key back with a null value, so the second check covers a
        // different failure from the first.
        j[key] = nullptr;
        EXPECT_THROW(Coding::read<RGBAColor>(j), CodingError) << key;
    }
    // The unknown key "alpha" must not be taken for "a", which would turn the opacity from 1 into
    // 0.5.
    Json j = Json::parse(R"({"r":1,"g":0,"b":0,"a":1,"alpha":0.5})");
    EXPECT_EQ(Coding::read<RGBAColor>(j), RGBAColor(1, 0, 0, 1));
    // A number written as a string is not converted.
    EXPECT_THROW(Coding::read<RGBAColor>(Json::parse(R"({"r":"1","g":0,"b":0,"a":1})")), CodingError);
}

// NaN is unequal to itself, so a colour holding one fails even c == c. JSON has no way to write
// NaN, so encoding must throw instead of storing something that could not be read back.
TEST(RGBAColor, NaNComponentMakesTheColourUnequalToItselfAndRefusesToBeWritten) {
    RGBAColor c(std::nan(""), 0, 0, 1);
    EXPECT_FALSE(c == c);
    EXPECT_THROW(Coding::encode(c), CodingError);
}

struct SymbolCase {
    std::int64_t index;
    SymbolShape expected;
};

class SymbolCycle : public ::testing::TestWithParam<SymbolCase> {};

TEST_P(SymbolCycle, WrapsIndicesOfEitherSign) {
    EXPECT_EQ(symbolCycle(GetParam().index), GetParam().expected);
}

// There are seven shapes, so 13 is 7 + 6 and lands on plus, the last one. For -8 the remainder is
// -1, and adding seven gives 6, again plus.
INSTANTIATE_TEST_SUITE_P(Indices, SymbolCycle,
                         ::testing::Values(SymbolCase{0, SymbolShape::circle}, SymbolCase{1, SymbolShape::square},
                                           SymbolCase{6, SymbolShape::plus}, SymbolCase{7, SymbolShape::circle},
                                           SymbolCase{13, SymbolShape::plus}, SymbolCase{-1, SymbolShape::plus},
                                           SymbolCase{-7, SymbolShape::circle}, SymbolCase{-8, SymbolShape::plus}));

// Ten colours and seven shapes share no common factor, so the pair first repeats after 10 × 7 = 70
// plots. Plot 10 has the first colour again but shape 3, and plot 7 has the first shape but colour
// 7.
TEST(StyleCycles, ColourAndMarkerRepeatTogetherOnlyAfterSeventyPlots) {
    for (std::int64_t i = 1; i < 70; ++i)
        EXPECT_FALSE(RGBAColor::palette(i) == RGBAColor::palette(0) && symbolCycle(i) == symbolCycle(0)) << i;
    EXPECT_EQ(RGBAColor::palette(70), RGBAColor::palette(0));
    EXPECT_EQ(symbolCycle(70), symbolCycle(0));
}

// Comparing whole sets catches a kind wrongly counted as 3D as well as one left out.
TEST(PlotKind, IsThreeDimensionalForExactlyTheFour3DKinds) {
    std::set<PlotKind> threeD;
    for (PlotKind k : allCases<PlotKind>())
        if (is3D(k)) threeD.insert(k);
    EXPECT_EQ(threeD,
              (std::set<PlotKind>{PlotKind::surface3D, PlotKind::scatter3D, PlotKind::waterfall3D, PlotKind::bar3D}));
    for (PlotKind k :
         {PlotKind::heatmap, PlotKind::ternary, PlotKind::polar, PlotKind::radar, PlotKind::pie, PlotKind::bubble})
        EXPECT_FALSE(is3D(k));
}

// Case and surrounding spaces both matter. enumFromString reports a mismatch with an empty
// optional, while Coding::read throws; a number is refused too, not taken as a position in the
// list.
TEST(PlotKind, ParsingIsExactAndCaseSensitive) {
    for (const char* text : {"Line", "line ", " line", "LINE", "", "bar3d", "Bar3D"})
        EXPECT_FALSE(enumFromString<PlotKind>(text).has_value()) << text;
    ASSERT_EQ(enumFromString<PlotKind>("bar3D"), PlotKind::bar3D);
    EXPECT_EQ(allCases<PlotKind>().back(), PlotKind::bar3D);
    EXPECT_THROW(Coding::read<PlotKind>(Json("Line")), CodingError);
    EXPECT_THROW(Coding::read<PlotKind>(Json(3)), CodingError);
}

// The names are found by position, so inserting or moving a kind shifts the later ones and fails
// here.
TEST(PlotKind, DeclarationOrderIsTheListOrder) {
    const auto& n = EnumStrings<PlotKind>::names;
    EXPECT_EQ(n[0], "line");
    EXPECT_EQ(n[2], "lineSymbol");
    EXPECT_EQ(n[8], "heatmap");
    EXPECT_EQ(n[12], "ternary");
    EXPECT_EQ(n[13], "surface3D");
    EXPECT_EQ(n[16], "bubble");
    EXPECT_EQ(n[19], "bar3D");
    EXPECT_EQ(enumString(PlotKind::stackedColumn), "stackedColumn");
    EXPECT_EQ(enumString(PlotKind::waterfall3D), "waterfall3D");
}

// Writes each case, reads it back and checks that no two cases share a stored string, since a
// duplicate could not be read back to both.
template <class E>
void expectEveryCaseRoundTrips(std::size_t count) {
    auto cases = allCases<E>();
    // A failed assertion leaves only this function, so the calls for the other enumerations still
    // run.
    ASSERT_EQ(cases.size(), count);
    std::set<std::string_view> seen;
    for (E e : cases) {
        Json j = Coding::write(e);
        ASSERT_TRUE(j.is_string());
        EXPECT_EQ(Coding::read<E>(j), e);
        EXPECT_TRUE(seen.insert(enumString(e)).second);
    }
}

// The lengths are spelled out so that adding or removing a case means changing this test as well.
TEST(StyleEnumerations, EveryCaseRoundTripsAndListsHaveTheirLengths) {
    expectEveryCaseRoundTrips<PlotKind>(20);
    expectEveryCaseRoundTrips<LineStyle>(4);
    expectEveryCaseRoundTrips<SymbolShape>(7);
    expectEveryCaseRoundTrips<LegendPosition>(6);
}

// These strings are what gets written, so renaming one would make values stored under the old name
// unreadable.
TEST(StyleEnumerations, StoredStringsAreTheCaseNames) {
    EXPECT_EQ(EnumStrings<LineStyle>::names, (std::array<std::string_view, 4>{"solid", "dash", "dot", "dashDot"}));
    EXPECT_EQ(EnumStrings<SymbolShape>::names,
              (std::array<std::string_view, 7>{"circle", "square", "triangleUp", "triangleDown", "diamond", "cross",
                                               "plus"}));
    EXPECT_EQ(EnumStrings<LegendPosition>::names,
              (std::array<std::string_view, 6>{"auto", "topRight", "topLeft", "bottomRight", "bottomLeft", "custom"}));
    // auto is a C++ keyword and cannot name an enumerator, so here the stored string differs from
    // the case name, and the enumerator's own name is not accepted when parsing.
    EXPECT_EQ(Coding::write(LegendPosition::automatic), Json("auto"));
    EXPECT_FALSE(enumFromString<LegendPosition>("automatic").has_value());
}

}  // namespace

}  // namespace style_types_test

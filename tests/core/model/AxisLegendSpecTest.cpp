// Axis and legend settings: standard values, key sets, required and optional keys, break activation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/model/AxisSpec.hpp"
#include "core/model/LegendSpec.hpp"

#include "support/RecordKeys.hpp"

namespace axis_legend_spec_test {

using namespace lumetrax;
using namespace lumetrax::testsupport;

namespace {

// Checks how axis and legend settings start out, pass through JSON and, for axis breaks, take
// effect. The two key sets and everyFieldSet are shared inputs: the sets name the keys a written
// object must hold, and the sample axis is edited key by key or sent round whole. Edited objects
// go through toJSON and Coding::read, whole round trips through Coding::encode and Coding::decode.
// The break cases put their values straight into a new axis and ask activeBreak, with no JSON
// involved.
const std::set<std::string> kRequiredAxisKeys{"title",      "autoScale", "min",      "max",      "autoStep",   "step",
                                              "minorCount", "reversed",  "logScale", "showGrid", "ticksInward"};
// Written only when the field holds a value, so a standard axis has none of them in its JSON; read
// as none when absent or null.
const std::set<std::string> kOptionalAxisKeys{"breakEnabled", "breakFrom", "breakTo", "customTicks", "labelsHidden"};

// Differs from the standard axis in all sixteen fields, so a field lost on the way cannot be
// hidden by a default. breakEnabled is false and not none, which gets its key written while the
// break stays inactive. The ends fall from 400 to 300, so a writer or reader that sorted them
// would be noticed.
AxisSpec everyFieldSet() {
    AxisSpec a("Wavelength (nm)", false, 200, 800.5, false, 50, 4, true, true, true, false);
    a.breakEnabled = false;
    a.breakFrom = 400;
    a.breakTo = 300;
    a.customTicks = "1:Pt/C; 2:Pd/C; 3:Ni";
    a.labelsHidden = true;
    return a;
}

TEST(AxisSpec, StandardAxisHasTheTabledValuesAndElevenKeys) {
    AxisSpec a = AxisSpec::standard();
    EXPECT_EQ(a.title, "");
    EXPECT_TRUE(a.autoScale);
    EXPECT_EQ(a.min, 0.0);
    EXPECT_EQ(a.max, 1.0);
    EXPECT_TRUE(a.autoStep);
    EXPECT_EQ(a.step, 0.2);
    EXPECT_EQ(a.minorCount, 1);
    EXPECT_FALSE(a.reversed);
    EXPECT_FALSE(a.logScale);
    EXPECT_FALSE(a.showGrid);
    EXPECT_TRUE(a.ticksInward);
    // Tests whether the optionals hold a value, not what they hold: a breakEnabled of false would
    // fail here as well.
    EXPECT_FALSE(a.breakEnabled || a.breakFrom || a.breakTo || a.customTicks || a.labelsHidden);
    EXPECT_FALSE(a.hidesLabels());
    // The constructor takes title, autoScale, min, max, autoStep, step and minorCount, then four
    // switches ending with ticksInward. The optional fields are not among its arguments and start
    // as none.
    EXPECT_EQ(a, AxisSpec("", true, 0, 1, true, 0.2, 1, false, false, false, true));
    EXPECT_EQ(keysOf(a.toJSON()), kRequiredAxisKeys);
}

TEST(AxisSpec, EveryFieldRoundTripsUnderItsOwnKey) {
    AxisSpec a = everyFieldSet();
    Json j = a.toJSON();
    std::set<std::string> all = kRequiredAxisKeys;
    all.insert(kOptionalAxisKeys.begin(), kOptionalAxisKeys.end());
    EXPECT_EQ(keysOf(j), all);
    // A round trip cannot see two keys exchanged both in writing and in reading; looking at the
    // JSON itself can.
    EXPECT_EQ(j["max"], 800.5);
    EXPECT_EQ(j["minorCount"], 4);
    EXPECT_EQ(j["customTicks"], "1:Pt/C; 2:Pd/C; 3:Ni");
    AxisSpec back = Coding::decode<AxisSpec>(Coding::encode(a));
    EXPECT_EQ(back, a);
    // A switched-off break keeps its ends.
    EXPECT_EQ(back.breakFrom, 400.0);
    EXPECT_EQ(back.breakTo, 300.0);
    EXPECT_FALSE(back.activeBreak().has_value());
}

TEST(AxisSpec, EachRequiredKeyMissingOrNullFailsTheRead) {
    expectEachKeyRequired<AxisSpec>(everyFieldSet().toJSON(), kRequiredAxisKeys);
}

// Four optional keys are absent and the fifth is null, so both ways of saying none are covered in
// one read. An unknown key is passed over, not refused.
TEST(AxisSpec, MissingOrNullOptionalKeysReadAsNone) {
    Json j = everyFieldSet().toJSON();
    for (const auto& k : kOptionalAxisKeys) j.erase(k);
    j["labelsHidden"] = nullptr;
    j["someFutureKey"] = {1, 2};
    AxisSpec a = Coding::read<AxisSpec>(j);
    EXPECT_FALSE(a.breakEnabled || a.breakFrom || a.breakTo || a.customTicks || a.labelsHidden);
    EXPECT_EQ(a.title, "Wavelength (nm)");
}

// Each value is close to the right type, and the reader must not convert it: 1.5 to a whole
// number, "1" to a number, 1 to true. A wrong type under an optional key is an error too, not a
// none.
TEST(AxisSpec, WrongTypesFail) {
    for (auto [key, value] : std::initializer_list<std::pair<const char*, Json>>{{"minorCount", 1.5},
                                                                                 {"minorCount", "1"},
                                                                                 {"min", "0"},
                                                                                 {"autoScale", 1},
                                                                                 {"title", 3},
                                                                                 {"breakFrom", "20"},
                                                                                 {"labelsHidden", 0}}) {
        // A new object for each case keeps the errors apart, so the key under test is the one
        // wrong thing in it.
        Json j = AxisSpec::standard().toJSON();
        j[key] = value;
        EXPECT_THROW(Coding::read<AxisSpec>(j), CodingError) << key << " " << value.dump();
    }
}

// Here min 5 lies above max -5, and step and minor count are negative. Coding keeps such values as
// they are; it is AxisScale::resolve that falls back when it meets them.
TEST(AxisSpec, NonsenseSettingsAreStoredUnchanged) {
    AxisSpec a("", false, 5, -5, false, -0.5, -3, false, true, false, true);
    EXPECT_EQ(Coding::decode<AxisSpec>(Coding::encode(a)), a);
}

// Equality compares the contents of the optionals, and NaN equals nothing. JSON has no NaN, so
// writing has to fail.
TEST(AxisSpec, NaNMakesAnAxisUnequalToItselfAndCannotBeWritten) {
    AxisSpec a;
    a.breakFrom = std::nan("");
    EXPECT_FALSE(a == a);
    EXPECT_THROW(Coding::encode(a), CodingError);
}

// expected holds the ends in rising order, or none where the break must not act.
struct BreakCase {
    const char* name;
    std::optional<bool> enabled;
    std::optional<double> from;
    std::optional<double> to;
    bool logScale;
    std::optional<AxisBreak> expected;
};

class ActiveBreak : public ::testing::TestWithParam<BreakCase> {};

TEST_P(ActiveBreak, FollowsTheActivationRules) {
    const auto& c = GetParam();
    AxisSpec a;
    a.breakEnabled = c.enabled;
    a.breakFrom = c.from;
    a.breakTo = c.to;
    a.logScale = c.logScale;
    EXPECT_EQ(a.activeBreak(), c.expected);
}

const double inf = std::numeric_limits<double>::infinity();

// A break acts when it is switched on and both ends are present, finite and different. It comes
// out sorted: -3 and -7 give -7 to -3. A log axis also needs both ends above zero, so 0 to 10 is a
// break on a linear axis and none on a log one.
INSTANTIATE_TEST_SUITE_P(Cases, ActiveBreak,
                         ::testing::Values(BreakCase{"ordered", true, 10, 20, false, AxisBreak{10, 20}},
                                           BreakCase{"reversedEnds", true, 20, 10, false, AxisBreak{10, 20}},
                                           BreakCase{"equalEnds", true, 5, 5, false, std::nullopt},
                                           BreakCase{"missingTo", true, 5, std::nullopt, false, std::nullopt},
                                           BreakCase{"missingFrom", true, std::nullopt, 5, false, std::nullopt},
                                           BreakCase{"infiniteFrom", true, inf, 10, false, std::nullopt},
                                           BreakCase{"nanTo", true, 1, std::nan(""), false, std::nullopt},
                                           BreakCase{"notEnabled", std::nullopt, 10, 20, false, std::nullopt},
                                           BreakCase{"switchedOff", false, 10, 20, false, std::nullopt},
                                           BreakCase{"logZeroEnd", true, 0, 10, true, std::nullopt},
                                           BreakCase{"logNegativeEnd", true, 10, -1, true, std::nullopt},
                                           BreakCase{"logPositive", true, 1, 10, true, AxisBreak{1, 10}},
                                           BreakCase{"linearZeroEnd", true, 0, 10, false, AxisBreak{0, 10}},
                                           BreakCase{"negativeLinear", true, -3, -7, false, AxisBreak{-7, -3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LegendSpec, NewLegendHasThreeKeys) {
    LegendSpec l;
    EXPECT_EQ(l, LegendSpec(true, LegendPosition::automatic, false, std::nullopt, std::nullopt));
    Json j = l.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"visible", "position", "showFrame"}));
    // The written word is "auto", not the enumerator's name; "automatic" is refused on reading.
    EXPECT_EQ(j["position"], "auto");
}

TEST(LegendSpec, CustomPositionRoundTripsAndDefaultsWhenUnplaced) {
    LegendSpec l(false, LegendPosition::custom, true, 0.1, 0.9);
    Json j = l.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"visible", "position", "showFrame", "customX", "customY"}));
    EXPECT_EQ(Coding::decode<LegendSpec>(Coding::encode(l)), l);
    EXPECT_EQ(l.placedX(), 0.1);
    EXPECT_EQ(l.placedY(), 0.9);

    // Without stored coordinates placedX and placedY answer 0.6 and 0.05, so a caller need not
    // check for none.
    LegendSpec unplaced(true, LegendPosition::custom, false, std::nullopt, std::nullopt);
    EXPECT_EQ(unplaced.placedX(), 0.6);
    EXPECT_EQ(unplaced.placedY(), 0.05);
}

TEST(LegendSpec, ReadingRejectsMissingRequiredKeysAndUnknownPositions) {
    for (const char* key : {"visible", "position", "showFrame"}) {
        Json j = LegendSpec().toJSON();
        j.erase(key);
        EXPECT_THROW(Coding::read<LegendSpec>(j), CodingError) << key;
    }
    // Positions are matched exactly: case, spaces and the empty text all count.
    for (const char* position : {"Auto", "automatic", "top right", ""}) {
        Json j = LegendSpec().toJSON();
        j["position"] = position;
        EXPECT_THROW(Coding::read<LegendSpec>(j), CodingError) << position;
    }
    Json j = Json::parse(R"({"visible":true,"position":"bottomLeft","showFrame":true,"customX":null,"z":1})");
    EXPECT_EQ(Coding::read<LegendSpec>(j),
              LegendSpec(true, LegendPosition::bottomLeft, true, std::nullopt, std::nullopt));
}

}  // namespace

}  // namespace axis_legend_spec_test

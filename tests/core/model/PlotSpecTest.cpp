// Plot records: constructor and placeholder values, the 37 keys, required and optional keys,
// list order, equality and the readings of unset settings.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "core/model/PlotSpec.hpp"

#include "support/RecordKeys.hpp"

namespace plot_spec_test {

using namespace lumetrax;
using namespace lumetrax::testsupport;

namespace {

// The keys a plot writes even when nothing optional is set. basic() yields exactly these thirteen,
// and the tests that expect other keys start from this set.
const std::set<std::string> kRequired{"id",          "worksheetID", "yColumnID", "kind",       "color",
                                      "lineWidth",   "lineStyle",   "symbol",    "symbolSize", "symbolFilled",
                                      "onRightAxis", "legendName",  "offsetY"};
// The keys that are written only while their field holds a value. With the thirteen required ones
// they make 37, a total the round-trip test checks, so a new field has to be added here and in
// everyFieldSet().
const std::set<std::string> kOptional{
    "xColumnID",       "errorColumnID", "offsetX",        "xErrorColumnID", "boxColumns",    "showPoints",
    "ternaryColumnID", "innerRadius",   "fillToColumnID", "fillOpacity",    "barWidth",      "heatmapColumns",
    "colorMap",        "zMin",          "zMax",           "contourLevels",  "colorBarTitle", "pointLabels",
    "labelsBelow",     "zColumnID",     "dropLines",      "meshLines",      "colorByZ",      "sizeColumnID"};

// A plot with the constructor's arguments only. The two std::nullopt arguments leave the x column
// and the error column unset, so no optional key is written. Its UUIDs are drawn anew on each
// call, so two results are never equal; a test that compares plots has to copy one.
PlotSpec basic() {
    return PlotSpec(Uuid::random(), Uuid::random(), std::nullopt, Uuid::random(), std::nullopt, PlotKind::scatter,
                    RGBAColor::palette(3), 1.5, LineStyle::dashDot, SymbolShape::diamond, 7, false, true,
                    "Sample \\g(a)", -2.5);
}

// Gives each key of kOptional a value on top of basic(), so the written record has all 37 keys.
// Setting a switch to false still counts as set: labelsBelow, meshLines and colorByZ must appear
// in the record as false. A field left out here would make the key checks fail.
PlotSpec everyFieldSet() {
    PlotSpec p = basic();
    p.xColumnID = Uuid::random();
    p.errorColumnID = Uuid::random();
    p.offsetX = 3;
    p.xErrorColumnID = Uuid::random();
    Uuid repeated = Uuid::random();
    // The same UUID stands first and third, so a reader that dropped doubles or sorted the list
    // would be noticed.
    p.boxColumns = std::vector<Uuid>{repeated, Uuid::random(), repeated};
    p.showPoints = true;
    p.ternaryColumnID = Uuid::random();
    p.innerRadius = 0.4;
    p.fillToColumnID = Uuid::random();
    p.fillOpacity = 0.2;
    p.barWidth = 0.8;
    p.heatmapColumns = std::vector<Uuid>{Uuid::random(), Uuid::random()};
    p.colorMap = ColorMap::coolwarm;
    p.zMin = -1;
    p.zMax = 1e5;
    p.contourLevels = 12;
    p.colorBarTitle = "Intensity";
    p.pointLabels = true;
    p.labelsBelow = false;
    p.zColumnID = Uuid::random();
    p.dropLines = true;
    p.meshLines = false;
    p.colorByZ = false;
    p.sizeColumnID = Uuid::random();
    return p;
}

// Grows the expected set along with the plot: thirteen keys, then fourteen with the x column, then
// fifteen with the error column. Comparing whole sets also catches a key that is written though
// its field is unset.
TEST(PlotSpec, ConstructedPlotWritesTheThirteenRequiredKeysOnly) {
    PlotSpec p = basic();
    EXPECT_EQ(keysOf(p.toJSON()), kRequired);
    p.xColumnID = Uuid::random();
    std::set<std::string> withX = kRequired;
    withX.insert("xColumnID");
    EXPECT_EQ(keysOf(p.toJSON()), withX);
    p.errorColumnID = Uuid::random();
    withX.insert("errorColumnID");
    EXPECT_EQ(keysOf(p.toJSON()), withX);
}

TEST(PlotSpec, EveryFieldRoundTripsUnderItsOwnKey) {
    PlotSpec p = everyFieldSet();
    Json j = p.toJSON();
    std::set<std::string> all = kRequired;
    all.insert(kOptional.begin(), kOptional.end());
    ASSERT_EQ(all.size(), 37u);
    EXPECT_EQ(keysOf(j), all);
    EXPECT_EQ(j["kind"], "scatter");
    EXPECT_EQ(j["lineStyle"], "dashDot");
    EXPECT_EQ(j["symbol"], "diamond");
    EXPECT_EQ(j["colorMap"], "coolwarm");
    EXPECT_EQ(j["contourLevels"], 12);
    // The color comes from palette(3) in basic() and is written as an object with one key for each
    // component.
    EXPECT_EQ(j["color"], Json::parse(R"({"r":1,"g":0,"b":1,"a":1})"));
    PlotSpec back = Coding::decode<PlotSpec>(Coding::encode(p));
    EXPECT_EQ(back, p);
    // Lists keep their order and their repeated entries.
    EXPECT_EQ(back.boxColumns, p.boxColumns);
    // Holds only if both copies of the repeated UUID came back in their places.
    EXPECT_EQ((*back.boxColumns)[0], (*back.boxColumns)[2]);
}

// Starts from the full record, so that the key under test is the only thing wrong with it.
TEST(PlotSpec, EachRequiredKeyMissingOrNullFailsTheRead) {
    expectEachKeyRequired<PlotSpec>(everyFieldSet().toJSON(), kRequired);
}

TEST(PlotSpec, EachOptionalKeyMissingOrNullReadsAsNoneAndStaysOut) {
    expectEachKeyOptional<PlotSpec>(everyFieldSet().toJSON(), kOptional);
}

TEST(PlotSpec, UnknownEnumerationStringsFailAndUnknownKeysAreIgnored) {
    // Unknown words fail, and so do known ones in another case: "Line" and "Viridis" are not taken
    // for line and viridis.
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{{"kind", "Line"},
                                                                                        {"kind", "bar"},
                                                                                        {"colorMap", "Viridis"},
                                                                                        {"colorMap", "jet"},
                                                                                        {"lineStyle", "dashed"},
                                                                                        {"symbol", "star"}}) {
        Json j = basic().toJSON();
        j[key] = value;
        EXPECT_THROW(Coding::read<PlotSpec>(j), CodingError) << key << "=" << value;
    }
    // An unknown key is passed over both at the top level and inside the nested color object.
    Json j = basic().toJSON();
    j["futureSetting"] = {{"a", 1}};
    j["color"]["extra"] = true;
    EXPECT_NO_THROW(Coding::read<PlotSpec>(j));
}

TEST(PlotSpec, WrongTypesFail) {
    // Values are not converted to fit: 2.5 is not cut to a whole number, "true" is not a boolean,
    // and a null inside a list fails although a null for the whole list reads as none.
    for (auto [key, value] :
         std::initializer_list<std::pair<const char*, Json>>{{"contourLevels", 2.5},
                                                             {"boxColumns", Json::array({nullptr})},
                                                             {"boxColumns", "A"},
                                                             {"id", "not-a-uuid"},
                                                             {"symbolFilled", "true"},
                                                             {"color", Json::array({0, 0, 0, 1})}}) {
        Json j = basic().toJSON();
        j[key] = value;
        EXPECT_THROW(Coding::read<PlotSpec>(j), CodingError) << key;
    }
}

TEST(PlotSpec, EmptyListStaysDistinctFromNone) {
    PlotSpec p = basic();
    // A set but empty list is written as [], while the unset heatmapColumns writes no key at all.
    // The two must still differ after reading back.
    p.boxColumns = std::vector<Uuid>{};
    Json j = p.toJSON();
    EXPECT_TRUE(j["boxColumns"].is_array());
    EXPECT_FALSE(j.contains("heatmapColumns"));
    PlotSpec back = Coding::decode<PlotSpec>(Coding::encode(p));
    ASSERT_TRUE(back.boxColumns.has_value());
    EXPECT_TRUE(back.boxColumns->empty());
    EXPECT_FALSE(back.heatmapColumns.has_value());
    EXPECT_NE(back, basic());
}

TEST(PlotSpec, EqualityCoversEveryField) {
    PlotSpec p = everyFieldSet();
    PlotSpec q = p;
    EXPECT_EQ(p, q);
    // Before each further change q is set back to p, so one field at a time makes the difference:
    // a required one, an optional one reset to none, and a switch turned from false to true.
    q.id = Uuid::random();
    EXPECT_NE(p, q);
    q = p;
    q.sizeColumnID.reset();
    EXPECT_NE(p, q);
    q = p;
    q.meshLines = true;
    EXPECT_NE(p, q);
    // Same values made two ways are equal.
    PlotSpec r = Coding::read<PlotSpec>(p.toJSON());
    EXPECT_EQ(r, p);
    q = p;
    // NaN is unequal to itself, so a plot holding one is not even equal to its own copy. JSON has
    // no number for it, so encoding throws instead of writing something else.
    q.zMin = std::nan("");
    EXPECT_FALSE(q == q);
    EXPECT_THROW(Coding::encode(q), CodingError);
}

// The readings fill in a value only while the field is unset. Each field is then set to something
// other than its standard value, to show that the stored one wins, false included.
TEST(PlotSpec, UnsetSettingsReadAsTheirStandardValues) {
    PlotSpec p = basic();
    EXPECT_TRUE(p.showsMeshLines());
    EXPECT_TRUE(p.colorsByZ());
    EXPECT_EQ(p.resolvedColorMap(), ColorMap::viridis);
    EXPECT_EQ(p.resolvedFillOpacity(), 0.35);
    p.meshLines = false;
    p.colorByZ = false;
    p.colorMap = ColorMap::grayscale;
    p.fillOpacity = 1;
    EXPECT_FALSE(p.showsMeshLines());
    EXPECT_FALSE(p.colorsByZ());
    EXPECT_EQ(p.resolvedColorMap(), ColorMap::grayscale);
    EXPECT_EQ(p.resolvedFillOpacity(), 1.0);
}

// Two calls must give the same UUIDs, so the placeholder is not drawn afresh each time. Its own
// UUID also differs from its worksheet's and from the default Uuid{}.
TEST(PlotSpec, PlaceholderIsStableAndHasTheStandardStyle) {
    const PlotSpec& a = PlotSpec::placeholder();
    const PlotSpec& b = PlotSpec::placeholder();
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.worksheetID, b.worksheetID);
    EXPECT_EQ(a.yColumnID, b.yColumnID);
    EXPECT_NE(a.id, a.worksheetID);
    EXPECT_NE(a.id, Uuid{});
    EXPECT_EQ(a.kind, PlotKind::line);
    EXPECT_EQ(a.color, RGBAColor::black);
    EXPECT_EQ(a.lineWidth, 1.0);
    EXPECT_EQ(a.lineStyle, LineStyle::solid);
    EXPECT_EQ(a.symbol, SymbolShape::circle);
    EXPECT_EQ(a.symbolSize, 5.0);
    EXPECT_TRUE(a.symbolFilled);
    EXPECT_FALSE(a.onRightAxis);
    EXPECT_EQ(a.legendName, "");
    EXPECT_EQ(a.offsetY, 0.0);
    EXPECT_EQ(keysOf(a.toJSON()), kRequired);
}

}  // namespace

}  // namespace plot_spec_test

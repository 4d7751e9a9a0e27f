// Stored analyses, their input columns and column keys: JSON coding and the column list.
#include <gtest/gtest.h>

#include <unordered_set>

#include "core/model/AnalysisOperation.hpp"
#include "core/model/ColumnKey.hpp"

namespace analysis_operation_test {

using namespace lumetrax;

namespace {

// Checks how a stored analysis, its input columns and the column key are written as JSON, read
// back, compared and hashed. Fixed ids let the tests spell out expected strings and column orders,
// while sampleOperation builds a complete analysis that tests copy, change or damage. The
// parameterised suite applies one edit at a time to valid JSON, so each failing read can be traced
// to a single key. The hash tests hold equality and hashing together, as unordered containers
// require.
const Uuid sheet = *Uuid::parse("11111111-1111-4111-8111-111111111111");
const Uuid colX = *Uuid::parse("22222222-2222-4222-8222-222222222222");
const Uuid colY = *Uuid::parse("33333333-3333-4333-8333-333333333333");
const Uuid colE = *Uuid::parse("44444444-4444-4444-8444-444444444444");

// Each call draws new random ids, so two results are not equal; tests that compare must copy or
// reread one result. The window of 7 differs from the default 11, so parameters lost on the way
// would show in the round trip. Two output ids are needed by the swap test and by the case that
// damages index 1.
AnalysisOperation sampleOperation() {
    AnalysisParameters params;
    params.window = 7;
    return AnalysisOperation(Uuid::random(), AnalysisOp::multiPeakFit, AnalysisSource(sheet, colX, colY), params,
                             Uuid::random(), {Uuid::random(), Uuid::random()}, true);
}

TEST(AnalysisSource, YOnlyIsWrittenWithoutOptionalKeysAndRoundTrips) {
    const AnalysisSource source(sheet, std::nullopt, colY);
    const Json json = source.toJSON();
    // The two keys left are worksheetID and yColumnID: a column that is not set drops its key and
    // is not written as null.
    EXPECT_EQ(json.size(), 2u);
    EXPECT_FALSE(json.contains("xColumnID"));
    EXPECT_FALSE(json.contains("errorColumnID"));
    EXPECT_EQ(json["yColumnID"], "33333333-3333-4333-8333-333333333333");
    EXPECT_EQ(AnalysisSource::fromJSON(json), source);
    EXPECT_EQ(source.columnIDs(), std::vector<Uuid>{colY});
}

TEST(AnalysisSource, ColumnIDsInOrderXYError) {
    const AnalysisSource full(sheet, colX, colY, colE);
    EXPECT_EQ(full.columnIDs(), (std::vector<Uuid>{colX, colY, colE}));
    const AnalysisSource noX(sheet, std::nullopt, colY, colE);
    // Without x the y id moves up to index 0, so a position in this list does not by itself tell
    // which role a column has.
    EXPECT_EQ(noX.columnIDs(), (std::vector<Uuid>{colY, colE}));
    EXPECT_EQ(Coding::decode<AnalysisSource>(Coding::encode(full)), full);
    EXPECT_NE(full, noX);
}

TEST(AnalysisSource, NullXReadsAsNoneMissingYFails) {
    Json json = Json::parse(R"({"worksheetID": "11111111-1111-4111-8111-111111111111", "xColumnID": null,
                                "yColumnID": "33333333-3333-4333-8333-333333333333", "other": 1})");
    // A null x reads the same as a missing one, and the unknown key "other" is ignored. Only y is
    // required among the keys removed here.
    EXPECT_EQ(AnalysisSource::fromJSON(json), AnalysisSource(sheet, std::nullopt, colY));
    json["xColumnID"] = "22222222-2222-4222-8222-222222222222";
    EXPECT_EQ(AnalysisSource::fromJSON(json).xColumnID, colX);
    json.erase("yColumnID");
    EXPECT_THROW(AnalysisSource::fromJSON(json), CodingError);
    json["yColumnID"] = "not-a-uuid";
    EXPECT_THROW(AnalysisSource::fromJSON(json), CodingError);
}

TEST(AnalysisOperation, WritesSevenKeysAndRoundTrips) {
    const AnalysisOperation op = sampleOperation();
    const Json json = op.toJSON();
    // The keys are id, op, source, params, outputWorksheetID, outputColumnIDs and auto; the last
    // one holds the isAuto member.
    EXPECT_EQ(json.size(), 7u);
    EXPECT_EQ(json["op"], "multiPeakFit");
    EXPECT_EQ(json["auto"], true);
    EXPECT_TRUE(json["params"].is_object());
    EXPECT_EQ(json["outputColumnIDs"].size(), 2u);
    EXPECT_EQ(Coding::decode<AnalysisOperation>(Coding::encode(op)), op);
}

TEST(AnalysisOperation, EmptyOutputListAndEmptyParamsRead) {
    AnalysisOperation op = sampleOperation();
    op.outputColumnIDs.clear();
    op.isAuto = false;
    Json json = op.toJSON();
    // An empty list must still be written as an array, because a missing outputColumnIDs key fails
    // the read.
    EXPECT_TRUE(json["outputColumnIDs"].is_array());
    // Replacing the parameters with an empty object discards the window of 7, so the result has to
    // equal a default record.
    json["params"] = Json::object();
    const AnalysisOperation back = AnalysisOperation::fromJSON(json);
    EXPECT_TRUE(back.outputColumnIDs.empty());
    EXPECT_FALSE(back.isAuto);
    EXPECT_EQ(back.params, AnalysisParameters());
}

struct Breakage {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(Json&);
};

class AnalysisOperationBroken : public ::testing::TestWithParam<Breakage> {};

TEST_P(AnalysisOperationBroken, FailsTheRead) {
    Json json = sampleOperation().toJSON();
    GetParam().apply(json);
    EXPECT_THROW(AnalysisOperation::fromJSON(json), CodingError) << GetParam().what;
}

// The "auto" flag accepts neither absence nor null, unlike the optional x column. The params value
// must be an object: a number or an array fails the whole read, although an empty object is
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnalysisOperationBroken,
    ::testing::Values(Breakage{"no auto", [](Json& j) { j.erase("auto"); }},
                      Breakage{"auto null", [](Json& j) { j["auto"] = nullptr; }},
                      Breakage{"capitalised op", [](Json& j) { j["op"] = "MultiPeakFit"; }},
                      Breakage{"no id", [](Json& j) { j.erase("id"); }},
                      Breakage{"bad output id", [](Json& j) { j["outputColumnIDs"][1] = "123"; }},
                      Breakage{"no output list", [](Json& j) { j.erase("outputColumnIDs"); }},
                      Breakage{"params a number", [](Json& j) { j["params"] = 3; }},
                      Breakage{"params an array", [](Json& j) { j["params"] = Json::array(); }},
                      Breakage{"source without y", [](Json& j) { j["source"].erase("yColumnID"); }},
                      Breakage{"no output worksheet", [](Json& j) { j.erase("outputWorksheetID"); }}));

TEST(AnalysisOperation, EqualityCoversParamsAndOutputOrder) {
    const AnalysisOperation a = sampleOperation();
    AnalysisOperation b = a;
    EXPECT_EQ(a, b);
    b.params.cutoff2 = 1;
    EXPECT_NE(a, b);
    b = a;
    // The same two ids in another order make a different operation, so the output list is compared
    // as a sequence and not as a set.
    std::swap(b.outputColumnIDs[0], b.outputColumnIDs[1]);
    EXPECT_NE(a, b);
}

TEST(AnalysisOperation, EqualValuesHashAlike) {
    const AnalysisOperation a = sampleOperation();
    AnalysisOperation b = AnalysisOperation::fromJSON(a.toJSON());
    b.params.customFunction = CustomFitFunction::library().front();
    AnalysisOperation c = b;
    EXPECT_EQ(std::hash<AnalysisOperation>{}(a), std::hash<AnalysisOperation>{}(AnalysisOperation(a)));
    EXPECT_EQ(std::hash<AnalysisOperation>{}(b), std::hash<AnalysisOperation>{}(c));
    EXPECT_EQ(std::hash<AnalysisSource>{}(a.source), std::hash<AnalysisSource>{}(AnalysisSource(sheet, colX, colY)));
    // Four values go in and two stay: a equals its reread copy, and b equals c. This needs equal
    // hashes as well as equality, since a set looks for duplicates only among matching hashes.
    std::unordered_set<AnalysisOperation> set{a, b, c, AnalysisOperation::fromJSON(a.toJSON())};
    EXPECT_EQ(set.size(), 2u);
    AnalysisParameters zero, negativeZero;
    // rangeMin is 0.0 by default, and -0.0 compares equal to it though its bits differ. A hash
    // taken straight from the bits would break the rule that equal values hash alike.
    negativeZero.rangeMin = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<AnalysisParameters>{}(zero), std::hash<AnalysisParameters>{}(negativeZero));
}

TEST(ColumnKey, SwappedIdsAreDifferentKeys) {
    const ColumnKey a(sheet, colY), b(colY, sheet);
    EXPECT_NE(a, b);
    // The third key repeats a, so two remain. The swapped pair stays separate because each id
    // counts by its position.
    std::unordered_set<ColumnKey> set{a, b, ColumnKey(sheet, colY)};
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(set.contains(ColumnKey(colY, sheet)));
}

}  // namespace

}  // namespace analysis_operation_test

// Analysis operations, smoothing methods and the analysis parameters: defaults, forgiving
// reading, the written key set and typed number lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/model/AnalysisOp.hpp"
#include "core/model/AnalysisParameters.hpp"

namespace analysis_parameters_test {

using namespace lumetrax;

namespace {

// Checks the list of analysis operations, the two smoothing methods, and how the parameter record
// is written, read and filled from typed text. The record reads forgivingly: a field that cannot
// be read keeps its default while the others still load, but a value that is not an object fails
// outright. Writing is strict and refuses a non-finite number. The function built here is the
// custom model that the tests store whole, damage in one place and compare again. A table of texts
// with their expected numbers drives the list parser.
CustomFitFunction lineModel() {
    return CustomFitFunction("user.line", "Line", "User Defined", "a*x + b",
                             {FitParameter("a", "slope"), FitParameter("b", "intercept", false, -1.0, 2.5)},
                             {DerivedQuantity("Root", "-b/a")}, "", false);
}

TEST(AnalysisOp, CasesInOrderWithResultSheetFlags) {
    const auto cases = allCases<AnalysisOp>();
    // Position in this table is the expected case order, and the flag is the expected answer of
    // makesResultSheet. Adding, moving or renaming an operation means changing this table too.
    const std::vector<std::pair<std::string, bool>> expected{
        {"smooth", false},   {"normalize", false}, {"derivative", false},  {"integrate", false},
        {"baseline", false}, {"findPeaks", true},  {"multiPeakFit", true}, {"fit", true},
        {"customFit", true}, {"fft", true},        {"fftFilter", false},   {"interpolate", true}};
    // The assertion stops the test on a size mismatch, so the loop cannot index past the end of
    // the expected table.
    ASSERT_EQ(cases.size(), expected.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(enumString(cases[i]), expected[i].first);
        EXPECT_EQ(makesResultSheet(cases[i]), expected[i].second) << expected[i].first;
        EXPECT_EQ(enumFromString<AnalysisOp>(expected[i].first), cases[i]);
    }
    EXPECT_FALSE(enumFromString<AnalysisOp>("FFT").has_value());
    EXPECT_FALSE(enumFromString<AnalysisOp>(" fft").has_value());
    // The name "fftFilter" begins with "fft", which does make a result sheet, so the two must be
    // told apart by the whole name.
    EXPECT_FALSE(makesResultSheet(*enumFromString<AnalysisOp>("fftFilter")));
    EXPECT_THROW(Coding::read<AnalysisOp>(Json("Smooth")), CodingError);
}

TEST(SmoothMethod, TwoCasesInOrder) {
    const auto cases = allCases<SmoothMethod>();
    // The size is asserted first because the lines below index both cases.
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(enumString(cases[0]), "savitzkyGolay");
    EXPECT_EQ(enumString(cases[1]), "adjacentAveraging");
    EXPECT_FALSE(enumFromString<SmoothMethod>("SavitzkyGolay").has_value());
}

TEST(AnalysisParameters, DefaultsAreWrittenUnderThirtySevenKeys) {
    const Json json = AnalysisParameters().toJSON();
    // The custom function is left out when there is none, which gives 37 keys here and 38 once it
    // is set in the round-trip test.
    EXPECT_EQ(json.size(), 37u);
    EXPECT_FALSE(json.contains("customFunction"));
    const Json expected = Json::parse(R"({
        "smoothMethod": "savitzkyGolay", "window": 11, "sgOrder": 2, "normalizeMode": "maximum",
        "fitModel": "gaussian", "polyOrder": 2, "limitRange": false, "rangeMin": 0.0, "rangeMax": 0.0,
        "baselineMethod": "asymmetricLeastSquares", "lambdaExponent": 7, "asymmetry": 0.001,
        "baselineOrder": 3, "endpointCount": 5, "peaksDown": false, "prominencePercent": 5.0,
        "peakShape": "gaussian", "peakBaseline": "linear", "maxPeaks": 8, "includeShoulders": false,
        "manualCenters": "", "extendToXAxis": false, "confidenceBand": false, "predictionBand": false,
        "weightByErrors": false, "autoRecalc": true, "baselineAnchors": "", "residuals": false,
        "fftOutput": "amplitude", "fftWindow": "hanning", "filterType": "lowPass", "cutoff1": 0.0,
        "cutoff2": 0.0, "interpolation": "cubicSpline", "interpPoints": 500, "interpStep": 0.0,
        "useStep": false})");
    // Comparing whole objects catches a missing, extra or renamed key as well as a changed
    // default. Because fields absent from a stored record take these values, changing a default
    // also changes how such records read.
    EXPECT_EQ(json, expected);
    // Integers are written as JSON integers, not as numbers with a fraction.
    EXPECT_TRUE(json["window"].is_number_integer());
    EXPECT_TRUE(json["asymmetry"].is_number_float());
}

TEST(AnalysisParameters, EmptyObjectReadsAsDefaults) {
    EXPECT_EQ(AnalysisParameters::fromJSON(Json::object()), AnalysisParameters());
}

TEST(AnalysisParameters, EveryFieldRoundTrips) {
    // Every field gets a value unlike its default, for example 21 against 11 for the window. The
    // single-key loop at the end depends on this, so a new field needs a non-default value here
    // and a higher key count.
    AnalysisParameters p;
    p.smoothMethod = SmoothMethod::adjacentAveraging;
    p.window = 21;
    p.sgOrder = 4;
    p.normalizeMode = NormalizeMode::minMax;
    p.fitModel = FitModelKind::polynomial;
    p.polyOrder = 5;
    p.limitRange = true;
    p.rangeMin = 3.25;
    // This upper limit lies far below the lower limit of 3.25; the pair must come back as it was
    // set, neither swapped nor clamped.
    p.rangeMax = -1e300;
    p.baselineMethod = BaselineMethod::anchors;
    p.lambdaExponent = -3;
    p.asymmetry = 0.05;
    p.baselineOrder = 6;
    p.endpointCount = 2;
    p.peaksDown = true;
    p.prominencePercent = 12.5;
    p.peakShape = PeakShape::pseudoVoigt;
    p.peakBaseline = PeakFitBaseline::none;
    p.maxPeaks = 3;
    p.includeShoulders = true;
    p.manualCenters = "1200, 1350.5";
    p.extendToXAxis = true;
    p.confidenceBand = true;
    p.predictionBand = true;
    p.customFunction = lineModel();
    p.weightByErrors = true;
    p.autoRecalc = false;
    // The text holds a full-width semicolon, which the number parser does not treat as a
    // separator. The field is stored as typed, so it still has to survive unchanged.
    p.baselineAnchors = "400；500";
    p.residuals = true;
    p.fftOutput = FFTOutput::phase;
    p.fftWindow = FFTWindow::blackman;
    p.filterType = FilterType::bandStop;
    p.cutoff1 = 0.1;
    p.cutoff2 = 0.3;
    p.interpolation = InterpolationMethod::pchip;
    p.interpPoints = 7;
    p.interpStep = 0.01;
    p.useStep = true;

    const Json json = p.toJSON();
    EXPECT_EQ(json.size(), 38u);
    const AnalysisParameters back = Coding::decode<AnalysisParameters>(Coding::encode(p));
    EXPECT_EQ(back, p);
    // Each field on its own makes the record differ from the defaults: no field is left out of
    // the comparison or the coding.
    for (const auto& [key, value] : json.items()) {
        // An object with a single key, such as {"window": 21}, leaves the other fields at their
        // defaults. If reading skipped the key or equality ignored its field, the result would
        // equal the defaults and the check would name that key.
        Json one = Json::object();
        one[key] = value;
        EXPECT_NE(AnalysisParameters::fromJSON(one), AnalysisParameters()) << key;
    }
}

TEST(AnalysisParameters, UnreadableValuesKeepTheirDefaultsAndTheRestStillReads) {
    // The bad values cover different causes: text for a number, an unknown case name, null, a
    // fraction for an integer, 1 for a flag, a number for text, and 1e30, which is too large for
    // an integer field. The last key is unknown and is ignored.
    const Json json = Json::parse(R"({
        "window": "eleven", "fitModel": "sigmoid", "autoRecalc": null, "sgOrder": 2.5,
        "asymmetry": "0.5", "peaksDown": 1, "manualCenters": 7, "interpPoints": 1e30,
        "polyOrder": 4, "rangeMax": 9, "normalizeMode": "minMax", "useStep": true,
        "somethingElse": [1, 2, 3]})");
    const AnalysisParameters p = AnalysisParameters::fromJSON(json);
    AnalysisParameters expected;
    expected.polyOrder = 4;
    // The JSON integer 9 is accepted for a floating-point field, whereas the 2.5 given for the
    // integer sgOrder is not rounded and leaves the default 2.
    expected.rangeMax = 9;
    expected.normalizeMode = NormalizeMode::minMax;
    expected.useStep = true;
    EXPECT_EQ(p, expected);
    // The expected record takes its untouched fields from the same defaults, so these checks name
    // the fallback values outright: "eleven" leaves 11, and null leaves autoRecalc true.
    EXPECT_EQ(p.window, 11);
    EXPECT_EQ(p.fitModel, FitModelKind::gaussian);
    EXPECT_TRUE(p.autoRecalc);
}

TEST(AnalysisParameters, MalformedCustomFunctionReadsAsNoneWhileOtherKeysRead) {
    Json function = lineModel().toJSON();
    // One missing key makes the whole function unreadable. It is dropped as a unit, never half
    // filled, and the damage stays within this field, so window and weightByErrors still load.
    function.erase("notes");
    Json json = Json::object();
    json["customFunction"] = function;
    json["window"] = 5;
    json["weightByErrors"] = true;
    AnalysisParameters p = AnalysisParameters::fromJSON(json);
    EXPECT_FALSE(p.customFunction.has_value());
    EXPECT_EQ(p.window, 5);
    EXPECT_TRUE(p.weightByErrors);

    // A broken parameter deep inside the function, or a function that is not an object, too.
    function = lineModel().toJSON();
    // Index 1 is the second parameter, so an error in one nested list entry is enough to discard
    // the function.
    function["parameters"][1]["lower"] = "low";
    json["customFunction"] = function;
    EXPECT_FALSE(AnalysisParameters::fromJSON(json).customFunction.has_value());
    json["customFunction"] = Json::array();
    EXPECT_FALSE(AnalysisParameters::fromJSON(json).customFunction.has_value());

    // The undamaged function goes through the same path and is found, which shows that the empty
    // results above come from the damage.
    json["customFunction"] = lineModel().toJSON();
    p = AnalysisParameters::fromJSON(json);
    ASSERT_TRUE(p.customFunction.has_value());
    EXPECT_EQ(*p.customFunction, lineModel());
}

// Forgiveness covers the fields inside an object, not the object itself: even null fails here,
// although null for a single field keeps that field's default.
TEST(AnalysisParameters, ValueThatIsNotAnObjectFails) {
    EXPECT_THROW(AnalysisParameters::fromJSON(Json(3)), CodingError);
    EXPECT_THROW(Coding::read<AnalysisParameters>(Json::array()), CodingError);
    EXPECT_THROW(Coding::read<AnalysisParameters>(Json(nullptr)), CodingError);
}

TEST(AnalysisParameters, NonFiniteNumberRefusesToBeWritten) {
    AnalysisParameters p;
    p.cutoff1 = std::numeric_limits<double>::infinity();
    // JSON has no notation for infinity, so the encoder throws and the value is not replaced with
    // something else.
    EXPECT_THROW(Coding::encode(p), CodingError);
    // NaN makes the record unequal to itself, as numeric comparison has it.
    p.cutoff1 = std::nan("");
    EXPECT_NE(p, p);
}

struct NumberListCase {
    // The text is UTF-8, with non-ASCII characters given as hex escapes. Such an escape takes in
    // all hex digits that follow it, so the cases end the literal before a following digit: "\x8C"
    // and "1350" have to stay separate pieces.
    const char* text;
    std::vector<double> numbers;
};

class ParseNumbers : public ::testing::TestWithParam<NumberListCase> {};

TEST_P(ParseNumbers, ReadsTheListInTextOrder) {
    // The numbers are compared exactly and in order, without a tolerance. Since -0.0 equals 0.0,
    // the sign of a zero is not checked.
    EXPECT_EQ(AnalysisParameters::parseNumbers(GetParam().text), GetParam().numbers) << GetParam().text;
}

// A comma separates and is not a decimal mark, so "1,5" gives 1 and 5. The full-width comma and
// the ideographic comma separate as well, as do tabs and line ends. Empty pieces vanish, and a
// piece that is not a number is skipped without ending the list: "x, 7" gives 7. The letter D
// works as an exponent mark, so "1.5D2" is 150. Only finite values are kept: "1e999" overflows and
// is dropped along with "nan" and "inf", which leaves 4.
INSTANTIATE_TEST_SUITE_P(Lists, ParseNumbers,
                         ::testing::Values(NumberListCase{"1200, 1350; 1600", {1200, 1350, 1600}},
                                           NumberListCase{"1200\xEF\xBC\x8C"
                                                          "1350\xE3\x80\x81"
                                                          "1600",
                                                          {1200, 1350, 1600}},
                                           NumberListCase{"1,5", {1, 5}}, NumberListCase{"2.5e3\t-1\n", {2500, -1}},
                                           NumberListCase{"x, 7", {7}}, NumberListCase{"", {}},
                                           NumberListCase{" ,;  ;, ", {}},
                                           // Full-width semicolon is not a separator: one piece, not a number.
                                           NumberListCase{"3\xEF\xBC\x9B"
                                                          "4",
                                                          {}},
                                           // No-break space, ideographic space and a line separator all separate.
                                           NumberListCase{"1\xC2\xA0"
                                                          "2\xE3\x80\x80"
                                                          "3\xE2\x80\xA8"
                                                          "4\r\n5",
                                                          {1, 2, 3, 4, 5}},
                                           NumberListCase{"1.5D2;+.5;-0", {150, 0.5, -0.0}},
                                           NumberListCase{"nan, inf, 1e999, 4", {4}},
                                           // A broken UTF-8 byte does not swallow its neighbours.
                                           NumberListCase{"8 \xFF 9", {8, 9}}));

}  // namespace

}  // namespace analysis_parameters_test

// The analysis parameter enumerations and the colour maps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/model/AnalysisEnums.hpp"
#include "core/model/ColorMap.hpp"

namespace analysis_enums_test {

using namespace lumetrax;

namespace {

// Checks that ten enumerations keep their case order and stored names, and that the colour maps
// blend linearly between their stops. One typed test body runs for each Table entry, which pairs
// an enumeration with its expected case count, and sends every case through its name and through
// JSON and back. Separate tests spell out first cases and selected names, because a renamed case
// would still round trip. The colour tests compare rgb with the stops of the same map or with
// values worked out by hand.
template <class E, std::size_t Count>
struct Table {
    using Enum = E;
    static constexpr std::size_t count = Count;
};

template <class T>
class StoredEnumeration : public ::testing::Test {};

using Enumerations =
    ::testing::Types<Table<FitModelKind, 6>, Table<NormalizeMode, 2>, Table<BaselineMethod, 5>, Table<PeakShape, 3>,
                     Table<PeakFitBaseline, 3>, Table<FFTOutput, 3>, Table<FFTWindow, 4>, Table<FilterType, 4>,
                     Table<InterpolationMethod, 3>, Table<ColorMap, 6>>;
TYPED_TEST_SUITE(StoredEnumeration, Enumerations);

// A new case needs its count raised in the Enumerations list above, or the size assertion stops
// this body before the loop.
TYPED_TEST(StoredEnumeration, AllCasesHaveTheTableLengthAndRoundTripExactly) {
    using E = typename TypeParam::Enum;
    auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), TypeParam::count);
    for (E e : cases) {
        std::string name(enumString(e));
        EXPECT_EQ(enumFromString<E>(name), e);
        // The JSON path is checked apart from the name lookup, since read and write are what
        // stored documents go through.
        EXPECT_EQ(Coding::read<E>(Coding::write(e)), e);
        // One letter in another case, or a blank, names no case.
        std::string upper = name;
        // std::toupper is undefined for negative values other than EOF, hence the cast through
        // unsigned char. The check relies on names that start with a lower-case letter: "linear"
        // becomes "Linear", but a name already starting in upper case would stay unchanged and be
        // found.
        upper[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[0])));
        EXPECT_FALSE(enumFromString<E>(upper).has_value()) << upper;
        EXPECT_FALSE(enumFromString<E>(name + " ").has_value());
        // The same wrong name gives an empty optional from enumFromString but an exception from
        // Coding::read.
        EXPECT_THROW(Coding::read<E>(Json(upper)), CodingError);
    }
    EXPECT_FALSE(enumFromString<E>("").has_value());
}

TEST(AnalysisEnums, FirstCasesAndStoredStrings) {
    EXPECT_EQ(allCases<FitModelKind>().front(), FitModelKind::linear);
    EXPECT_EQ(allCases<NormalizeMode>().front(), NormalizeMode::maximum);
    EXPECT_EQ(allCases<BaselineMethod>().front(), BaselineMethod::asymmetricLeastSquares);
    EXPECT_EQ(allCases<PeakShape>().front(), PeakShape::gaussian);
    EXPECT_EQ(allCases<PeakFitBaseline>().front(), PeakFitBaseline::none);
    EXPECT_EQ(allCases<FFTOutput>().front(), FFTOutput::amplitude);
    EXPECT_EQ(allCases<FFTWindow>().front(), FFTWindow::rectangular);
    EXPECT_EQ(allCases<FilterType>().front(), FilterType::lowPass);
    EXPECT_EQ(allCases<InterpolationMethod>().front(), InterpolationMethod::linear);
    EXPECT_EQ(allCases<ColorMap>().front(), ColorMap::viridis);

    EXPECT_EQ(enumString(FitModelKind::exponentialDecay), "exponentialDecay");
    EXPECT_EQ(enumString(FitModelKind::expAssociation), "expAssociation");
    EXPECT_EQ(enumString(FitModelKind::lorentzian), "lorentzian");
    EXPECT_EQ(enumString(NormalizeMode::minMax), "minMax");
    EXPECT_EQ(enumString(BaselineMethod::iterativePolynomial), "iterativePolynomial");
    EXPECT_EQ(enumString(BaselineMethod::anchors), "anchors");
    EXPECT_EQ(enumString(PeakShape::pseudoVoigt), "pseudoVoigt");
    EXPECT_EQ(enumString(PeakFitBaseline::linear), "linear");
    EXPECT_EQ(enumString(FFTOutput::phase), "phase");
    EXPECT_EQ(enumString(FFTWindow::blackman), "blackman");
    EXPECT_EQ(enumString(FilterType::bandStop), "bandStop");
    EXPECT_EQ(enumString(InterpolationMethod::cubicSpline), "cubicSpline");
    EXPECT_EQ(enumString(InterpolationMethod::pchip), "pchip");
    EXPECT_EQ(enumString(ColorMap::grayscale), "grayscale");
    EXPECT_EQ(enumString(ColorMap::coolwarm), "coolwarm");
}

constexpr double kTol = 1e-12;

void expectColor(ColorMapRGB got, double r, double g, double b) {
    EXPECT_NEAR(got.red, r, kTol);
    EXPECT_NEAR(got.green, g, kTol);
    EXPECT_NEAR(got.blue, b, kTol);
}

TEST(ColorMap, StopCountsFollowTheTables) {
    // The number of stops sets their spacing: 11 stops lie 0.1 apart, 9 stops 0.125 apart.
    // Changing a count therefore moves the positions that the interpolation test below computes by
    // hand.
    EXPECT_EQ(colorMapStops(ColorMap::viridis).size(), 11u);
    EXPECT_EQ(colorMapStops(ColorMap::inferno).size(), 11u);
    EXPECT_EQ(colorMapStops(ColorMap::plasma).size(), 11u);
    EXPECT_EQ(colorMapStops(ColorMap::coolwarm).size(), 9u);
    EXPECT_EQ(colorMapStops(ColorMap::rainbow).size(), 9u);
    EXPECT_EQ(colorMapStops(ColorMap::grayscale).size(), 2u);
}

TEST(ColorMap, ValuesOutsideTheUnitRangeAndNonFiniteValuesClamp) {
    const double inf = std::numeric_limits<double>::infinity();
    for (ColorMap map : allCases<ColorMap>()) {
        auto stops = colorMapStops(map);
        // Positive infinity gives the first stop, like NaN, while the finite 7.0 below gives the
        // last one. Non-finite input therefore has to be told apart before ordinary clamping. The
        // match is exact here.
        for (double v : {std::nan(""), -3.0, 0.0, -0.0, -inf, inf}) EXPECT_EQ(rgb(map, v), stops.front()) << v;
        // The last stop is compared with a tolerance, which leaves room for reaching it by
        // blending with f = 1, where a + (b - a) may round.
        for (double v : {1.0, 7.0}) {
            auto c = rgb(map, v);
            expectColor(c, stops.back().red, stops.back().green, stops.back().blue);
        }
    }
}

// The position is t = value * (stops - 1); its whole part picks the lower stop and its fraction f
// blends towards the next as a + f * (b - a).
TEST(ColorMap, InterpolatesBetweenNeighbouringStops) {
    // Stop 5 of 11 exactly: t = 5, f = 0.
    EXPECT_EQ(rgb(ColorMap::viridis, 0.5), (ColorMapRGB{0.128, 0.567, 0.551}));
    // Half way between stops 0 and 1: t = 0.5.
    expectColor(rgb(ColorMap::viridis, 0.05), (0.267 + 0.283) / 2, (0.005 + 0.141) / 2, (0.329 + 0.458) / 2);
    // With two stops t equals the value itself, so 0.25 lies a quarter of the way from the first
    // stop to the second.
    expectColor(rgb(ColorMap::grayscale, 0.25), 0.25, 0.25, 0.25);
    // Nine stops: 0.5 is stop 4; 0.3 is t = 2.4, between stops 2 and 3 with f = 0.4.
    expectColor(rgb(ColorMap::coolwarm, 0.5), 0.866, 0.866, 0.866);
    expectColor(rgb(ColorMap::rainbow, 0.3), 0.0, 0.7, 1.0);
    // inferno at 0.93: t = 9.3 between stops 9 and 10, f = 0.3.
    expectColor(rgb(ColorMap::inferno, 0.93), 0.964 + 0.3 * (0.988 - 0.964), 0.844 + 0.3 * (0.998 - 0.844),
                0.273 + 0.3 * (0.645 - 0.273));
    // plasma at 0.15: t = 1.5, midpoint of stops 1 and 2.
    expectColor(rgb(ColorMap::plasma, 0.15), (0.254 + 0.417) / 2, (0.014 + 0.001) / 2, (0.615 + 0.658) / 2);
}

}  // namespace

}  // namespace analysis_enums_test

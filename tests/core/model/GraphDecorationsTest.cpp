// Insets, top-axis conversions, annotations and 3D views.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "core/model/Annotation.hpp"
#include "core/model/AxisTransform.hpp"
#include "core/model/Inset.hpp"
#include "core/model/TopAxis.hpp"
#include "core/model/View3D.hpp"

#include "support/RecordKeys.hpp"

namespace graph_decorations_test {

using namespace lumetrax;
using namespace lumetrax::testsupport;

namespace {

// Position is the plot origin plus a fraction of the plot size, and size is a fraction alone: x =
// 50 + 0.6*400 = 290, y = 20 + 0.05*300 = 35, width = 0.35*400 = 140.
TEST(Inset, OccupiesItsFractionOfThePlotArea) {
    Inset inset(Uuid::random(), Uuid::random(), 0.6, 0.05, 0.35, 0.35);
    Inset::Frame f = inset.frame(50, 20, 400, 300);
    EXPECT_DOUBLE_EQ(f.x, 290);
    EXPECT_DOUBLE_EQ(f.y, 35);
    EXPECT_DOUBLE_EQ(f.width, 140);
    EXPECT_DOUBLE_EQ(f.height, 105);
    // Not clamped: outside 0...1 places it outside the plot area.
    Inset outside(Uuid::random(), Uuid::random(), -0.5, 1.2, 2, 0.1);
    Inset::Frame g = outside.frame(0, 0, 100, 100);
    // The same rule without limits: -0.5*100 = -50 lies left of the area, and a width fraction of
    // 2 gives twice its width.
    EXPECT_DOUBLE_EQ(g.x, -50);
    EXPECT_DOUBLE_EQ(g.y, 120);
    EXPECT_DOUBLE_EQ(g.width, 200);
}

// The fractions lie outside 0...1 on purpose of the check: coding has to carry them through
// unchanged, neither clamped nor rejected.
TEST(Inset, CodesItsSixKeysAllRequired) {
    Inset inset(Uuid::random(), Uuid::random(), -0.5, 1.2, 2, 0.1);
    // Set equality fails on an extra key as well as on a missing one, so a new field has to be
    // added here too.
    EXPECT_EQ(keysOf(inset.toJSON()), (std::set<std::string>{"id", "graphID", "x", "y", "width", "height"}));
    EXPECT_EQ(Coding::decode<Inset>(Coding::encode(inset)), inset);
    expectEachKeyRequired(inset);
}

// Both results belong to the same x; inverse is not the way back from forward. For celsiusToKelvin
// at 25, forward is 25 + 273.15 = 298.15 and inverse is 25 - 273.15 = -248.15.
struct TransformCase {
    AxisTransform transform;
    double x;
    double forward;
    double inverse;
};

class Transform : public ::testing::TestWithParam<TransformCase> {};

// The reciprocal conversions are their own inverse, so both columns agree for them: 1239.84/550 =
// 2.25425... either way. The others differ, as with minutesToHours at 90, where 90/60 = 1.5 and
// 90*60 = 5400.
TEST_P(Transform, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(forward(c.transform, c.x), c.forward);
    EXPECT_DOUBLE_EQ(inverse(c.transform, c.x), c.inverse);
    // The way back may lose a few last digits to rounding, hence a tolerance relative to x; a row
    // with x = 0 would have to return exactly 0.
    EXPECT_NEAR(inverse(c.transform, forward(c.transform, c.x)), c.x, 1e-12 * std::abs(c.x));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Transform,
    ::testing::Values(TransformCase{AxisTransform::same, -3.5, -3.5, -3.5},
                      // 1239.84 exactly, not the more precise 1239.841984.
                      TransformCase{AxisTransform::nmToEV, 550, 2.2542545454545455, 2.2542545454545455},
                      TransformCase{AxisTransform::nmToEV, 1239.84, 1, 1},
                      TransformCase{AxisTransform::wavenumberToNm, 1500, 6666.666666666667, 6666.666666666667},
                      TransformCase{AxisTransform::wavenumberToMicron, 1500, 6.666666666666667, 6.666666666666667},
                      TransformCase{AxisTransform::celsiusToKelvin, 25, 298.15, -248.15},
                      TransformCase{AxisTransform::kelvinToCelsius, 298.15, 25, 571.3},
                      TransformCase{AxisTransform::minutesToHours, 90, 1.5, 5400}));

TEST(AxisTransform, WorkedValues) {
    // Half a unit of the fourth decimal: the exact 2.254254... is about 4.5e-5 away from the
    // rounded 2.2543 and just fits.
    EXPECT_NEAR(forward(AxisTransform::nmToEV, 550), 2.2543, 5e-5);
    EXPECT_DOUBLE_EQ(inverse(AxisTransform::nmToEV, forward(AxisTransform::nmToEV, 550)), 550);
    EXPECT_DOUBLE_EQ(inverse(AxisTransform::celsiusToKelvin, 298.15), 25);
    EXPECT_DOUBLE_EQ(forward(AxisTransform::kelvinToCelsius, 298.15), 25);
    EXPECT_DOUBLE_EQ(inverse(AxisTransform::kelvinToCelsius, 25), 298.15);
    EXPECT_EQ(inverse(AxisTransform::minutesToHours, 1.5), 90);
}

// Zero gets no special case: the division follows IEEE rules, so the sign of the zero decides the
// sign of the infinity. Code that places ticks from these results has to expect non-finite values.
TEST(AxisTransform, ReciprocalsOfZeroAreSignedInfinities) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(forward(AxisTransform::wavenumberToNm, 0.0), inf);
    EXPECT_EQ(forward(AxisTransform::wavenumberToNm, -0.0), -inf);
    EXPECT_EQ(inverse(AxisTransform::nmToEV, 0.0), inf);
    // NaN passes through the addition, and since it equals nothing, itself included, it needs
    // isnan rather than EXPECT_EQ.
    EXPECT_TRUE(std::isnan(forward(AxisTransform::celsiusToKelvin, std::nan(""))));
}

TEST(AxisTransform, CasesAndDefaultTitles) {
    auto cases = allCases<AxisTransform>();
    ASSERT_EQ(cases.size(), 7u);
    // These strings are what a top axis writes under "transform", so renaming one changes how
    // stored graphs read. The order is compared as well.
    EXPECT_EQ(EnumStrings<AxisTransform>::names,
              (std::array<std::string_view, 7>{"same", "nmToEV", "wavenumberToNm", "wavenumberToMicron",
                                               "celsiusToKelvin", "kelvinToCelsius", "minutesToHours"}));
    EXPECT_EQ(defaultTitle(AxisTransform::same), "");
    EXPECT_EQ(defaultTitle(AxisTransform::nmToEV), "Energy (eV)");
    EXPECT_EQ(defaultTitle(AxisTransform::wavenumberToNm), "Wavelength (nm)");
    EXPECT_EQ(defaultTitle(AxisTransform::wavenumberToMicron), "Wavelength (\\g(m)m)");
    EXPECT_EQ(defaultTitle(AxisTransform::celsiusToKelvin), "T (K)");
    EXPECT_EQ(defaultTitle(AxisTransform::kelvinToCelsius), "T (\u00B0C)");
    EXPECT_EQ(defaultTitle(AxisTransform::minutesToHours), "Time (h)");
    // Lookup is case-sensitive and gives an empty optional for an unknown name instead of falling
    // back to a case.
    EXPECT_FALSE(enumFromString<AxisTransform>("nmtoEV").has_value());
}

// An omitted title and an empty one are different: the first takes the default of the transform,
// the second stays empty. For "same" both end up empty because its default is.
TEST(TopAxis, TitleDefaultsOnlyWhenNoneIsGiven) {
    EXPECT_EQ(TopAxis(AxisTransform::kelvinToCelsius).title, "T (\u00B0C)");
    EXPECT_EQ(TopAxis(AxisTransform::kelvinToCelsius, "").title, "");
    EXPECT_EQ(TopAxis(AxisTransform::same).title, "");
    EXPECT_EQ(TopAxis(AxisTransform::nmToEV, "E / eV").title, "E / eV");
}

// Reading must not apply the constructor's default: an empty stored title would otherwise come
// back as "Energy (eV)", and a title the user had cleared would reappear.
TEST(TopAxis, ReadingKeepsTheStoredTitleAndRequiresBothKeys) {
    TopAxis t(AxisTransform::nmToEV, "");
    Json j = t.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"transform", "title"}));
    EXPECT_EQ(j["transform"], "nmToEV");
    TopAxis back = Coding::read<TopAxis>(j);
    EXPECT_EQ(back.title, "");
    EXPECT_EQ(back, t);
    expectEachKeyRequired(t);
    // Changed only after the good record has been read, so the wrong case of one letter is the
    // sole reason for the error.
    j["transform"] = "NmToEV";
    EXPECT_THROW(Coding::read<TopAxis>(j), CodingError);
}

// The coordinates all differ, so two swapped fields show up in a comparison. Each call draws a new
// random id, so two results are not the same annotation; a test that compares must keep one and
// reuse it.
Annotation verticalLine() {
    return Annotation(Uuid::random(), AnnotationKind::verticalLine, 1.25, -7, 3, 4, "Peak \\g(a)",
                      RGBAColor(0.2, 0.4, 0.6, 0.8), 2, LineStyle::dot, 0.9);
}

// The kind does not filter what is written: y, x2, y2 and the text of a vertical line all survive
// the round trip.
TEST(Annotation, KeepsFieldsItsKindDoesNotUse) {
    Annotation a = verticalLine();
    Json j = a.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"id", "kind", "x", "y", "x2", "y2", "text", "color", "lineWidth",
                                                "lineStyle", "fontScale"}));
    EXPECT_EQ(j["kind"], "verticalLine");
    Annotation back = Coding::decode<Annotation>(Coding::encode(a));
    EXPECT_EQ(back, a);
    // Checked one by one as well, so the loss of a field would show even if the equality above did
    // not look at it.
    EXPECT_EQ(back.y, -7);
    EXPECT_EQ(back.x2, 3);
    EXPECT_EQ(back.y2, 4);
    EXPECT_EQ(back.text, "Peak \\g(a)");
}

TEST(Annotation, EveryKeyIsRequiredAndEnumerationsAreExact) {
    expectEachKeyRequired(verticalLine());
    for (auto [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"kind", "Arrow"}, {"kind", "line"}, {"lineStyle", "dashed"}}) {
        // A fresh record each time keeps a single bad value in it; otherwise the bad "kind" of an
        // earlier pass could cause the error expected from "lineStyle".
        Json j = verticalLine().toJSON();
        j[key] = value;
        EXPECT_THROW(Coding::read<Annotation>(j), CodingError) << value;
    }
    EXPECT_EQ(EnumStrings<AnnotationKind>::names,
              (std::array<std::string_view, 4>{"text", "arrow", "verticalLine", "horizontalLine"}));
}

TEST(View3D, StandardViewHasTheSharedValues) {
    View3D v = View3D::standard();
    EXPECT_EQ(v.azimuth, -55);
    EXPECT_EQ(v.elevation, 25);
    EXPECT_EQ(v.aspectX, 1);
    EXPECT_EQ(v.aspectY, 1);
    EXPECT_EQ(v.aspectZ, 0.75);
    EXPECT_TRUE(v.showWalls);
    EXPECT_TRUE(v.showColorBar);
    // The z axis takes part in the standard view as a whole, so a change to the scale or tick
    // settings given here fails as well.
    EXPECT_EQ(v.zAxis, AxisSpec("", true, 0, 1, true, 0.2, 1, false, false, false, true));
    // These flags are not among the constructor arguments above and have to start out off.
    EXPECT_FALSE(v.zAxis.breakEnabled || v.zAxis.customTicks || v.zAxis.labelsHidden);
    // A default-constructed view and standard() must stay the same, so a changed default has to be
    // made in both.
    EXPECT_EQ(v, View3D());
}

TEST(View3D, CodesItsEightKeysAllRequired) {
    View3D v(30, -10, AxisSpec("Z", false, -1, 1, true, 0.5, 0, true, false, true, false), 2, 1.5, 0.5, false, true);
    // Set after construction because the constructor call does not carry it; being true here, it
    // would be missed by the equality below if coding dropped it.
    v.zAxis.labelsHidden = true;
    Json j = v.toJSON();
    EXPECT_EQ(keysOf(j), (std::set<std::string>{"azimuth", "elevation", "zAxis", "aspectX", "aspectY", "aspectZ",
                                                "showWalls", "showColorBar"}));
    // The axis is nested under one key of the view, and only its number of entries is fixed here.
    EXPECT_EQ(j["zAxis"].size(), 12u);
    EXPECT_EQ(Coding::decode<View3D>(Coding::encode(v)), v);
    expectEachKeyRequired(v);
}

}  // namespace

}  // namespace graph_decorations_test

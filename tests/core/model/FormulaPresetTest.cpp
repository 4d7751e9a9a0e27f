// The formula presets: their order, the filling in of column names, and that every preset gives
// a working formula.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/ColumnFormula.hpp"
#include "core/model/FormulaPreset.hpp"

namespace formula_preset_test {

using namespace lumetrax;

namespace {

// Looks the preset up by walking the list from the front. An unknown id throws instead of
// returning some default, so a misspelt id fails the test that asked for it.
const FormulaPreset& preset(const std::string& id) {
    for (const FormulaPreset& p : FormulaPreset::all())
        if (p.id == id) return p;
    throw std::out_of_range(id);
}

TEST(FormulaPreset, ListInDialogOrder) {
    std::vector<std::string> ids;
    for (const FormulaPreset& p : FormulaPreset::all()) ids.push_back(p.id);
    // Comparing whole vectors fixes the order and the number of presets together: adding, removing
    // or moving one fails here until this list follows.
    EXPECT_EQ(ids, (std::vector<std::string>{"energy", "taucDirect", "taucIndirect", "kubelkaMunk", "kmTauc",
                                             "arrheniusX", "celsiusToK", "lnY", "tafel", "mottSchottky", "reciprocalY",
                                             "reciprocalX", "transmittanceToAbs", "wavenumberToNm", "rhe"}));
    const FormulaPreset& tafel = preset("tafel");
    EXPECT_EQ(tafel.titleKey, "Tafel plot: log|j|");
    EXPECT_EQ(tafel.longName, "log |j|");
    // The doubled backslashes are C++ escapes; the text itself holds single ones, as in \g(a) and
    // \+(2).
    EXPECT_EQ(preset("taucDirect").longName, "(\\g(a)h\\g(n))\\+(2)");
    EXPECT_EQ(preset("arrheniusX").units, "K\\+(-1)");
    EXPECT_EQ(preset("transmittanceToAbs").titleKey, "Absorbance from transmittance in %: 2 \u2212 log(%T)");
}

TEST(FormulaPreset, FillsInColumnNames) {
    // The first argument is the x column and the second the y column, so "B" lands in the divisor
    // and "A" beside 2.303.
    EXPECT_EQ(preset("taucDirect").formula("B", "A"), "(2.303*col(A)*1240/col(B))^2");
    EXPECT_EQ(preset("energy").formula("B", "A"), "1240/col(B)");
    // A formula that uses x alone drops the second name without complaint.
    EXPECT_EQ(preset("celsiusToK").formula("Temp", "ignored"), "col(Temp)+273.15");
    EXPECT_EQ(preset("kmTauc").formula("X", "Y"), "((1-col(Y)/100)^2/(2*col(Y)/100)*1240/col(X))^2");
    // Names go in as they are: one holding ")" ends the reference early and the formula fails.
    std::string broken = preset("lnY").formula("x", "a)b");
    EXPECT_EQ(broken, "ln(col(a)b))");
    // The column "a" exists, so the reference col(a) resolves; it is the leftover "b))" after it
    // that cannot be parsed.
    EXPECT_THROW(ColumnFormula(broken, {{"A", "a"}}), ColumnFormula::ParseError);
}

// The cell a preset does not read is simply 0 in the table below.
struct PresetCase {
    std::string id;
    double x, y, expected;
};

class PresetValue : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetValue, ParsesAndEvaluates) {
    const PresetCase& c = GetParam();
    // The references match the second string of each pair, so "X" becomes column 0 and "Y" column
    // 1, the indices the cell lookup below relies on.
    ColumnFormula formula(preset(c.id).formula("X", "Y"), {{"A", "X"}, {"B", "Y"}});
    // The row is ignored, since the formula is evaluated at row 0 only.
    auto cells = [&c](std::size_t column, std::size_t) -> std::optional<double> { return column == 0 ? c.x : c.y; };
    auto v = formula.evaluate(0, cells);
    // Must stop the test here, because the next line dereferences the optional.
    ASSERT_TRUE(v.has_value());
    // The tolerance is relative, so it shrinks to 0 for an expected 0: ln(1) in the lnY case has
    // to come out exactly 0.
    EXPECT_NEAR(*v, c.expected, 1e-13 * std::fabs(c.expected));
}

// References computed by hand from the conversions the presets stand for.
INSTANTIATE_TEST_SUITE_P(
    All, PresetValue,
    testing::Values(PresetCase{"energy", 500, 0, 2.48}, PresetCase{"taucDirect", 500, 1, 32.6205468736},
                    PresetCase{"taucIndirect", 500, 1, std::sqrt(2.303 * 1240 / 500.0)},
                    PresetCase{"kubelkaMunk", 0, 50, 0.25}, PresetCase{"kmTauc", 500, 50, 0.3844},
                    PresetCase{"arrheniusX", 250, 0, 4}, PresetCase{"celsiusToK", 25, 0, 298.15},
                    PresetCase{"lnY", 0, 1, 0}, PresetCase{"tafel", 0, -1e-3, -3},
                    PresetCase{"mottSchottky", 0, 0.5, 4}, PresetCase{"reciprocalY", 0, 4, 0.25},
                    PresetCase{"reciprocalX", 8, 0, 0.125}, PresetCase{"transmittanceToAbs", 0, 10, 1},
                    PresetCase{"wavenumberToNm", 2000, 0, 5000}, PresetCase{"rhe", 0.5, 0, 1.1107}),
    [](const testing::TestParamInfo<PresetCase>& info) { return info.param.id; });

}  // namespace

}  // namespace formula_preset_test

// Model comparison table: criteria, weights, nested F test and notes against hand computations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/numerics/ModelComparison.hpp"

namespace model_comparison_test {

using namespace lumetrax;
using Row = std::vector<std::string>;

namespace {

// Builds a fit result by hand, without running a fit, so the expected figures follow from the
// names, the RSS and the point count alone. Values and errors are sized from the names, which
// keeps the three lists parallel. The R² defaults are placeholders: the tests that rely on them do
// not check the R² rows.
FitResult fitWith(std::vector<std::string> names, double rss, int n, double r2 = 0.9, double adj = 0.85) {
    FitResult r;
    r.parameterNames = std::move(names);
    r.values.assign(r.parameterNames.size(), 1.0);
    r.errors.assign(r.parameterNames.size(), 0.0);
    r.residualSumOfSquares = rss;
    r.pointCount = n;
    r.rSquared = r2;
    r.adjustedRSquared = adj;
    return r;
}

// The two F test notes are compared as whole strings, so a change of wording in the comparison has
// to be repeated here.
const char* const kBetter =
    "F test: the model with more parameters fits significantly better (p < 0.05), if the models are nested.";
const char* const kNotBetter =
    "F test: the extra parameters do not improve the fit significantly (p \u2265 0.05), if the models are nested.";

}  // namespace

// Only the ending "(fixed)" takes a parameter out of the count, even when it is the whole name.
// "fixed" without parentheses, or the mark at the start of a name, still counts as free.
TEST(ModelComparison, FreeParametersSkipNamesEndingInFixed) {
    EXPECT_EQ(ModelComparison::freeParameters(fitWith({"a", "b (fixed)", "c", "(fixed)"}, 1, 10)), 2);
    EXPECT_EQ(ModelComparison::freeParameters(fitWith({}, 1, 10)), 0);
    EXPECT_EQ(ModelComparison::freeParameters(fitWith({"fixed", "(fixed) a"}, 1, 10)), 2);
}

// n = 20; A: k = 2, RSS 4; B: four free and one fixed parameter, RSS 2.5. With d1 = 2 the F tail
// is exact: P(F > f) = (d2/(d2 + 2f))^(d2/2) = 0.0232831 for F = 4.8, d2 = 16.
TEST(ModelComparison, TableMatchesHandComputedCriteriaAndFTest) {
    const FitResult a = fitWith({"A", "k"}, 4.0, 20, 0.95, 0.947222);
    const FitResult b = fitWith({"A1", "k1", "A2", "k2", "c (fixed)"}, 2.5, 20, 0.96875, 0.962891);
    const StatTable t = ModelComparison::compare(a, b, "One exp", "Two exp");
    EXPECT_EQ(t.title, "Model comparison");
    EXPECT_EQ(t.header, (Row{"", "One exp", "Two exp"}));
    // The criteria count one parameter more than the free ones: for A, K = 3 gives AIC =
    // 20·ln(4/20) + 2·3 = -26.1888, AICc adds 2·3·4/(20 − 3 − 1) = 1.5, and BIC uses 3·ln 20 in
    // place of 6. The weights come from the AICc difference 2.6143: exp(-1.30715) = 0.27059, and
    // 0.27059/1.27059 = 0.212959. Other tests address these rows by index, so their order matters.
    const std::vector<Row> expected = {
        {"Free parameters", "2", "4"},   {"RSS", "4", "2.5"},
        {"R\u00B2", "0.95", "0.96875"},  {"Adj. R\u00B2", "0.947222", "0.962891"},
        {"AIC", "-26.1888", "-31.5888"}, {"AICc", "-24.6888", "-27.3031"},
        {"BIC", "-23.2016", "-26.6102"}, {"Akaike weight", "0.212959", "0.787041"},
        {"F (nested)", "4.8", ""},       {"p (nested)", "0.0233", ""},
    };
    EXPECT_EQ(t.rows, expected);
    // The F test note comes first and the AIC note last.
    EXPECT_EQ(t.notes, (Row{kBetter, "Lower AIC / BIC is better. Preferred by AIC: Two exp."}));
}

// The complex model may be either one; F = ((4 − 3.5)/2)/(3.5/17) = 1.21429, p = (17/(17 + 2F))^8.5.
TEST(ModelComparison, ComplexModelFirstAndNotSignificant) {
    const FitResult complex = fitWith({"a", "b", "c"}, 3.5, 20);
    const FitResult simple = fitWith({"a"}, 4.0, 20);
    const StatTable t = ModelComparison::compare(complex, simple, "Cubic", "Line");
    // Stops the test here if the F and p rows are absent, since rows 8 and 9 are indexed below.
    ASSERT_EQ(t.rows.size(), 10u);
    EXPECT_EQ(t.rows[4], (Row{"AIC", "-26.8594", "-28.1888"}));
    EXPECT_EQ(t.rows[5], (Row{"AICc", "-24.1927", "-27.4829"}));
    EXPECT_EQ(t.rows[6], (Row{"BIC", "-22.8765", "-26.1973"}));
    EXPECT_EQ(t.rows[8], (Row{"F (nested)", "1.21429", ""}));
    EXPECT_EQ(t.rows[9], (Row{"p (nested)", "0.3214", ""}));
    EXPECT_EQ(t.notes, (Row{kNotBetter, "Lower AIC / BIC is better. Preferred by AIC: Line."}));
}

// Equal free parameter counts leave no numerator degrees of freedom, so both F rows and their note
// are dropped. A tie in AIC goes to the first model.
TEST(ModelComparison, EqualFitsGiveEightRowsHalfWeightsAndPreferA) {
    const FitResult f = fitWith({"a", "b"}, 2.0, 15);
    const StatTable t = ModelComparison::compare(f, f, "First", "Second");
    ASSERT_EQ(t.rows.size(), 8u);
    EXPECT_EQ(t.rows[7], (Row{"Akaike weight", "0.5", "0.5"}));
    EXPECT_EQ(t.notes, (Row{"Lower AIC / BIC is better. Preferred by AIC: First."}));
}

// RSS 0 is floored at 1e-300 in the logarithm: AIC = 6 + 10·ln(1e-301) = -6924.78.
TEST(ModelComparison, PerfectFitUsesTheFloorButShowsZero) {
    const StatTable t = ModelComparison::compare(fitWith({"a", "b"}, 0.0, 10), fitWith({"a", "b"}, 1.0, 10), "A", "B");
    EXPECT_EQ(t.rows[1], (Row{"RSS", "0", "1"}));
    EXPECT_EQ(t.rows[4], (Row{"AIC", "-6924.78", "-17.0259"}));
    EXPECT_EQ(t.rows[5], (Row{"AICc", "-6920.78", "-13.0259"}));
    EXPECT_EQ(t.rows[6], (Row{"BIC", "-6923.87", "-16.1181"}));
    // The AICc gap of about 6908 makes B's relative likelihood exp(-3454), which underflows to 0.
    EXPECT_EQ(t.rows[7], (Row{"Akaike weight", "1", "0"}));
    EXPECT_EQ(t.notes.back(), "Lower AIC / BIC is better. Preferred by AIC: A.");
}

// n = 4: A (k = 2) has no AICc, so its weight uses AIC 0.454823 against B's AICc 13.2274.
// F = ((2 − 1)/1)/(1/2) = 2 with d1 = 1, d2 = 2: p = 1 − √(1/2) = 0.2929.
TEST(ModelComparison, MissingAICcFallsBackToAIC) {
    const StatTable t = ModelComparison::compare(fitWith({"a", "b"}, 1.0, 4), fitWith({"a"}, 2.0, 4), "A", "B");
    EXPECT_EQ(t.rows[4], (Row{"AIC", "0.454823", "1.22741"}));
    // With K = 3 the AICc denominator n − K − 1 is 0, hence the dash.
    EXPECT_EQ(t.rows[5], (Row{"AICc", "\u2014", "13.2274"}));
    EXPECT_EQ(t.rows[6], (Row{"BIC", "-1.38629", "0"}));
    EXPECT_EQ(t.rows[7], (Row{"Akaike weight", "0.998318", "0.00168165"}));
    EXPECT_EQ(t.rows[8], (Row{"F (nested)", "2", ""}));
    EXPECT_EQ(t.rows[9], (Row{"p (nested)", "0.2929", ""}));
    EXPECT_EQ(t.notes.back(), "Lower AIC / BIC is better. Preferred by AIC: A.");
}

// Both models use n = 12, the smaller count: A's AIC is 12·ln(3/12) + 4 = -12.6355, although its
// own fit had 30 points.
TEST(ModelComparison, SmallerPointCountServesBoth) {
    const StatTable t = ModelComparison::compare(fitWith({"a"}, 3.0, 30), fitWith({"a"}, 2.0, 12), "A", "B");
    EXPECT_EQ(t.rows[4], (Row{"AIC", "-12.6355", "-17.5011"}));
    EXPECT_EQ(t.rows[5], (Row{"AICc", "-11.3022", "-16.1678"}));
    EXPECT_EQ(t.rows[6], (Row{"BIC", "-11.6657", "-16.5313"}));
    EXPECT_EQ(t.rows[7], (Row{"Akaike weight", "0.0807062", "0.919294"}));
}

// Four free parameters on four points give d2 = 0, and F would divide by it. The parameter counts
// differ here, so this is a separate reason for the omission from equal counts.
TEST(ModelComparison, NoResidualDegreesOfFreedomLeavesOutTheFTest) {
    const StatTable t =
        ModelComparison::compare(fitWith({"a", "b", "c", "d"}, 0.5, 4), fitWith({"a", "b"}, 1.0, 4), "A", "B");
    EXPECT_EQ(t.rows.size(), 8u);
    ASSERT_EQ(t.notes.size(), 1u);
}

// A has two names against B's one, but the F test compares free counts, 1 and 1, so it is left
// out.
TEST(ModelComparison, FixedParametersCountOnlyTheFreeOnes) {
    const StatTable t =
        ModelComparison::compare(fitWith({"a", "b (fixed)"}, 3.0, 12), fitWith({"a"}, 2.0, 12), "A", "B");
    EXPECT_EQ(t.rows[0], (Row{"Free parameters", "1", "1"}));
    EXPECT_EQ(t.rows.size(), 8u);
}

}  // namespace model_comparison_test

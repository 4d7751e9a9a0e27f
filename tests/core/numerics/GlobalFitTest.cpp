// Global fits: the pooled optimum against an independent computation, the adjusted-vector layout,
// point and data-set rules, bounds, fixed and shared parameters, and the result table with the
// names of the fitted data sets kept in place when a set is dropped.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/model/CustomFitError.hpp"
#include "core/numerics/GlobalFit.hpp"

namespace global_fit_test {

using namespace lumetrax;
using Vec = std::vector<double>;
using Row = std::vector<std::string>;
using GlobalFitter::Dataset;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

CustomFitFunction model(std::string formula, std::vector<FitParameter> parameters, std::string name = "Decay") {
    return CustomFitFunction("user.test", std::move(name), "Exponential", std::move(formula), std::move(parameters), {},
                             "", false);
}

CustomFitFunction decay() {
    return model("A*exp(-k*x)", {FitParameter("A", "ymax"), FitParameter("k", "1")});
}

// Two decays, 5·e^(−0.7x) and 3·e^(−0.75x), at x = 0, 0.25, …, 2.75 with fixed small offsets.
std::vector<Dataset> twoDecays() {
    const Vec n1 = {0.03, -0.05, 0.02, 0.04, -0.01, -0.03, 0.05, -0.02, 0.01, 0.0, -0.04, 0.02};
    const Vec n2 = {-0.02, 0.04, -0.03, 0.01, 0.02, -0.05, 0.03, 0.0, -0.01, 0.04, -0.02, 0.01};
    std::vector<Dataset> sets(2);
    for (int i = 0; i < 12; ++i) {
        const double x = 0.25 * i;
        sets[0].x.push_back(x);
        sets[0].y.push_back(5 * std::exp(-0.7 * x) + n1[i]);
        sets[1].x.push_back(x);
        sets[1].y.push_back(3 * std::exp(-0.75 * x) + n2[i]);
    }
    return sets;
}

CustomFitError::Kind failureOf(const CustomFitFunction& f, const std::vector<Dataset>& sets,
                               const std::set<std::string>& shared) {
    try {
        GlobalFitter::fit(f, sets, shared);
    } catch (const CustomFitError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "no CustomFitError";
    return CustomFitError::Kind::parse;
}

}  // namespace

// Reference: the pooled least-squares optimum in 40-digit arithmetic (mpmath), the amplitudes
// eliminated in closed form for each rate and the rate found from dS/dk = 0; standard errors from
// the exact Jacobian, scaled by RSS/(24 − 3).
TEST(GlobalFit, SharedRateAgreesWithThePooledOptimum) {
    const GlobalFitResult r = GlobalFitter::fit(decay(), twoDecays(), {"k"});
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_NEAR(r.values[0][1], 0.71238775070404283, 1e-7);
    EXPECT_NEAR(r.values[1][1], 0.71238775070404283, 1e-7);
    EXPECT_NEAR(r.values[0][0], 5.0393789582642028, 1e-6);
    EXPECT_NEAR(r.values[1][0], 2.9406964463182105, 1e-6);
    EXPECT_NEAR(r.totalRSS, 0.036222319256208267, 1e-10);
    EXPECT_NEAR(r.errors[0][1], 0.00655284882111, 1e-7);
    EXPECT_EQ(r.errors[1][1], r.errors[0][1]);
    EXPECT_NEAR(r.errors[0][0], 0.029058908572, 1e-6);
    EXPECT_NEAR(r.errors[1][0], 0.0251640182211, 1e-6);
    EXPECT_NEAR(r.rss[0], 0.0153455156534506, 1e-10);
    EXPECT_NEAR(r.rss[1], 0.0208768036027577, 1e-10);
    EXPECT_NEAR(r.rSquared[0], 0.999277668116638, 1e-10);
    EXPECT_NEAR(r.rSquared[1], 0.997354263576615, 1e-10);
    EXPECT_EQ(r.pointCount, 24);
    EXPECT_EQ(r.freeParameterCount, 3);
    EXPECT_EQ(r.datasetIndices, (std::vector<int>{0, 1}));
    EXPECT_NEAR(r.evaluate(1, 2.0), 2.9406964463182105 * std::exp(-2 * 0.71238775070404283), 1e-6);
    EXPECT_TRUE(std::isnan(r.evaluate(2, 1.0)));
    EXPECT_TRUE(std::isnan(r.evaluate(-1, 1.0)));
}

// The same decays from x = 500: each amplitude A = A'·e^(500k) is about 2e155 and its variance
// (about 7e311) is beyond the range of doubles, while its standard error is not. The rate keeps its
// value and error, and each amplitude's relative error is the delta method's through the shifted
// form's covariance (SciPy 1.10, exact Jacobian): √(var A'/A'² + 500²·var k + 2·500·cov(A', k)/A').
TEST(GlobalFit, AmplitudesFarFromXZeroHaveFiniteErrors) {
    std::vector<Dataset> sets = twoDecays();
    for (Dataset& set : sets)
        for (double& x : set.x) x += 500;
    const GlobalFitResult r = GlobalFitter::fit(decay(), sets, {"k"});
    ASSERT_TRUE(r.converged);
    EXPECT_NEAR(r.values[0][1], 0.71238775070404283, 1e-7);
    EXPECT_NEAR(r.errors[0][1], 0.00655284882111, 0.00655284882111 * 1e-6);
    const double relative[] = {3.2799786514965, 3.279984745135165};
    for (int d = 0; d < 2; ++d) EXPECT_NEAR(r.errors[d][0] / r.values[d][0], relative[d], relative[d] * 1e-6) << d;
    for (const Row& row : r.table({"one", "two"}).rows)
        for (const std::string& cell : row) EXPECT_TRUE(cell.find("inf") == std::string::npos) << cell;
}

TEST(GlobalFit, NothingSharedFitsEverySetOnItsOwn) {
    const GlobalFitResult r = GlobalFitter::fit(decay(), twoDecays(), {});
    EXPECT_EQ(r.freeParameterCount, 4);
    // Each set alone is exact up to its offsets: rates near 0.7 and 0.75.
    EXPECT_NEAR(r.values[0][1], 0.7, 0.02);
    EXPECT_NEAR(r.values[1][1], 0.75, 0.02);
    EXPECT_NEAR(r.totalRSS, r.rss[0] + r.rss[1], 1e-12);
    EXPECT_LT(r.totalRSS, 0.036222319256208267);
}

TEST(GlobalFit, SharedNameThatIsNoParameterChangesNothingButIsListed) {
    const GlobalFitResult plain = GlobalFitter::fit(decay(), twoDecays(), {"k"});
    const GlobalFitResult extra = GlobalFitter::fit(decay(), twoDecays(), {"k", "B"});
    EXPECT_EQ(plain.values, extra.values);
    EXPECT_EQ(plain.freeParameterCount, extra.freeParameterCount);
    EXPECT_EQ(extra.table({"a", "b"}).notes.back(), "Shared\tB, k");
}

// The shared start is the mean of the per-set starts (ymax 2 and 4 give 3); "s" does not act on
// the model, so the minimiser never moves it.
TEST(GlobalFit, SharedStartIsTheMeanOfTheSetStarts) {
    const CustomFitFunction f = model("a*x + 0*s", {FitParameter("a", "1"), FitParameter("s", "ymax")});
    const std::vector<Dataset> sets = {{{1, 2, 3}, {1, 2, 2}}, {{1, 2, 3}, {4, 3, 2}}};
    const GlobalFitResult r = GlobalFitter::fit(f, sets, {"s"});
    EXPECT_DOUBLE_EQ(r.values[0][1], 3);
    EXPECT_DOUBLE_EQ(r.values[1][1], 3);
}

TEST(GlobalFit, FixedSharedParameterKeepsEachSetsOwnStart) {
    const CustomFitFunction f =
        model("A*exp(-k*x) + c", {FitParameter("A", "ymax"), FitParameter("k", "1"), FitParameter("c", "ymin", true)});
    std::vector<Dataset> sets = twoDecays();
    const GlobalFitResult r = GlobalFitter::fit(f, sets, {"c", "k"});
    double min0 = sets[0].y[0], min1 = sets[1].y[0];
    for (double v : sets[0].y) min0 = std::min(min0, v);
    for (double v : sets[1].y) min1 = std::min(min1, v);
    EXPECT_EQ(r.values[0][2], min0);
    EXPECT_EQ(r.values[1][2], min1);
    EXPECT_EQ(r.errors[0][2], 0);
    EXPECT_EQ(r.freeParameterCount, 3);
    const StatTable t = r.table({"one", "two"});
    EXPECT_EQ(t.rows[0][0], "A");
    EXPECT_EQ(t.rows[1][0], "k (shared)");
    EXPECT_EQ(t.rows[2][0], "c (shared)");
}

TEST(GlobalFit, PooledPointsMustOutnumberTheAdjustedValues) {
    const std::vector<Dataset> sets = {{{0, 1, 2}, {1, 3, 2}}, {{0, 1, 2}, {2, 1, 4}}};
    const CustomFitFunction three =
        model("a + b*x + c*x^2", {FitParameter("a", "1"), FitParameter("b", "1"), FitParameter("c", "0")});
    // One shared and two local: P = 1 + 2·2 = 5 < N = 6.
    const GlobalFitResult r = GlobalFitter::fit(three, sets, {"a"});
    EXPECT_EQ(r.freeParameterCount, 5);
    EXPECT_EQ(r.pointCount, 6);
    // Three local: P = 6, not fewer than N.
    EXPECT_EQ(failureOf(three, sets, {}), CustomFitError::Kind::notEnoughPoints);
    const CustomFitFunction four = model("a + b*x + c*x^2 + d*x^3", {FitParameter("a", "1"), FitParameter("b", "1"),
                                                                     FitParameter("c", "0"), FitParameter("d", "0")});
    EXPECT_EQ(failureOf(four, sets, {"a"}), CustomFitError::Kind::notEnoughPoints);
    EXPECT_EQ(failureOf(three, {}, {}), CustomFitError::Kind::notEnoughPoints);
    EXPECT_EQ(failureOf(three, {{{kNaN}, {1}}, {{1, 2}, {}}}, {}), CustomFitError::Kind::notEnoughPoints);
}

// The fault this guards against: with the first set dropped, the table must still head the
// values of the second and third sets with their own names.
TEST(GlobalFit, DroppedSetKeepsNamesWithTheirValues) {
    std::vector<Dataset> sets = twoDecays();
    sets.insert(sets.begin(), Dataset{{kNaN, 1, 2}, {1, kNaN, HUGE_VAL}});
    const GlobalFitResult r = GlobalFitter::fit(decay(), sets, {"k"});
    ASSERT_EQ(r.values.size(), 2u);
    EXPECT_EQ(r.rss.size(), 2u);
    EXPECT_EQ(r.datasetIndices, (std::vector<int>{1, 2}));
    EXPECT_NEAR(r.values[0][0], 5.0393789582642028, 1e-6);
    const StatTable t = r.table({"empty", "first decay", "second decay"});
    EXPECT_EQ(t.header, (Row{"Parameter", "first decay", "SE", "second decay", "SE"}));
    EXPECT_EQ(t.rows[0][1], "5.03938");
    EXPECT_EQ(t.rows[0][3], "2.9407");
    // A short name list leaves the header cell empty rather than borrowing another set's name.
    EXPECT_EQ(r.table({"empty", "first decay"}).header, (Row{"Parameter", "first decay", "SE", "", "SE"}));
}

TEST(GlobalFit, FittedValuesBeyondABoundAreReportedAtTheBound) {
    CustomFitFunction f = decay();
    f.parameters[1].upper = 0.6;
    const GlobalFitResult r = GlobalFitter::fit(f, twoDecays(), {"k"});
    EXPECT_EQ(r.values[0][1], 0.6);
    EXPECT_EQ(r.values[1][1], 0.6);
    f = decay();
    f.parameters[0].lower = 4.0;
    const GlobalFitResult local = GlobalFitter::fit(f, twoDecays(), {"k"});
    EXPECT_EQ(local.values[1][0], 4.0);
    EXPECT_GT(local.values[0][0], 4.0);
}

TEST(GlobalFit, TableLayoutAndNumberFormats) {
    GlobalFitResult r = GlobalFitter::fit(decay(), twoDecays(), {"k"});
    r.values = {{0, 2.5e-7}, {kNaN, 1234567}};
    r.errors = {{0.5, 0}, {1, 2}};
    r.rSquared = {0.99, 0.98};
    r.rss = {0.25, 1e-5};
    r.totalRSS = 0.125;
    const StatTable t = r.table({"S1", "S2"});
    EXPECT_EQ(t.title, "Global fit: Decay");
    EXPECT_EQ(t.header, (Row{"Parameter", "S1", "SE", "S2", "SE"}));
    const std::vector<Row> rows = {
        {"A", "0", "0.5", "\u2014", "1"},
        {"k (shared)", "2.50000e-07", "0", "1.23457e+06", "2"},
        {"R\u00B2", "0.99", "", "0.98", ""},
        {"RSS", "0.25", "", "1.00000e-05", ""},
    };
    EXPECT_EQ(t.rows, rows);
    EXPECT_EQ(t.notes, (Row{"Total RSS\t0.125", "N\t24", "Free parameters\t3", "Shared\tk"}));
}

TEST(GlobalFit, FixedParameterLabelAndEmptySharedNote) {
    CustomFitFunction f = decay();
    f.parameters[1] = FitParameter("k", "0.7", true);
    const GlobalFitResult r = GlobalFitter::fit(f, twoDecays(), {});
    const StatTable t = r.table({"a", "b"});
    EXPECT_EQ(t.rows[1][0], "k (fixed)");
    EXPECT_EQ(t.notes.back(), "Shared\t");
    EXPECT_EQ(r.values[0][1], 0.7);
}

TEST(GlobalFit, ParseAndInitialValueFailures) {
    try {
        GlobalFitter::fit(model("A*exp(-k*", {FitParameter("A", "1"), FitParameter("k", "1")}), twoDecays(), {});
        ADD_FAILURE();
    } catch (const CustomFitError& e) {
        EXPECT_EQ(e.kind(), CustomFitError::Kind::parse);
        EXPECT_FALSE(e.payload().empty());
    }
    // "1/xmin" has no value for the second set only (its smallest x is 0).
    const CustomFitFunction f = model("A*exp(-k*x)", {FitParameter("A", "1/xmin"), FitParameter("k", "1")});
    const std::vector<Dataset> sets = {{{1, 2, 3}, {3, 2, 1}}, {{0, 1, 2}, {3, 2, 1}}};
    try {
        GlobalFitter::fit(f, sets, {"k"});
        ADD_FAILURE();
    } catch (const CustomFitError& e) {
        EXPECT_EQ(e, CustomFitError::badInitial("A"));
    }
}

TEST(GlobalFit, AFitStoppedAtItsIterationLimitGetsALastRowSayingSo) {
    GlobalFitResult r = GlobalFitter::fit(decay(), twoDecays(), {"k"});
    EXPECT_TRUE(r.converged);
    const StatTable converged = r.table({"a", "b"});
    EXPECT_EQ(converged.rows.back()[0], "RSS");
    r.converged = false;
    const StatTable stopped = r.table({"a", "b"});
    ASSERT_EQ(stopped.rows.size(), converged.rows.size() + 1);
    EXPECT_EQ(stopped.rows.back(),
              std::vector<std::string>{"The fit stopped at its iteration limit before converging."});
    EXPECT_EQ(stopped.notes, converged.notes);
}

}  // namespace global_fit_test

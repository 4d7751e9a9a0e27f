// Surface models and surface fits: the built-in library, JSON coding, statistics, exact recovery
// of synthetic surfaces, standard errors against an independent linear least-squares solution,
// failures and the result table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/model/CustomFitError.hpp"
#include "core/numerics/SurfaceFit.hpp"

namespace surface_fit_test {

using namespace lumetrax;
using Vec = std::vector<double>;
using Row = std::vector<std::string>;

namespace {

// Fits small data sets with SurfaceFitter::fit and checks the values, errors, statistics and table
// of the result. builtIn supplies a library model, grid samples a known function into parallel x,
// y and z vectors, and the fit has to return the constants that went in. Other tests copy a model
// and change its bounds, fixed flags, initial expressions or formula to steer the fit into one
// rule. failureOf turns a thrown CustomFitError into its kind, so that failures compare like
// values.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The result refers into the library itself, so tests that change a model take a copy first. An
// unknown name throws.
const SurfaceFunction& builtIn(const std::string& name) {
    for (const auto& f : SurfaceFunction::library())
        if (f.name == name) return f;
    throw std::runtime_error("no such model");
}

struct Grid {
    Vec x, y, z;
};

// Both ends are sampled and y runs fastest. nx and ny must be at least 2, as the step divides by
// nx - 1 and ny - 1: x from -1 to 2 with nx = 4 gives -1, 0, 1, 2.
template <class F>
Grid grid(double x0, double x1, int nx, double y0, double y1, int ny, F f) {
    Grid g;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            const double x = x0 + (x1 - x0) * i / (nx - 1);
            const double y = y0 + (y1 - y0) * j / (ny - 1);
            g.x.push_back(x);
            g.y.push_back(y);
            g.z.push_back(f(x, y));
        }
    return g;
}

CustomFitError::Kind failureOf(const SurfaceFunction& f, const Vec& x, const Vec& y, const Vec& z) {
    try {
        SurfaceFitter::fit(f, x, y, z);
    } catch (const CustomFitError& e) {
        return e.kind();
    }
    // Reached only when the fit succeeds. The recorded failure already fails the test, so the kind
    // returned below merely completes the function.
    ADD_FAILURE() << "no CustomFitError";
    return CustomFitError::Kind::parse;
}

}  // namespace

TEST(SurfaceFunction, LibraryHoldsTheFourModelsInOrder) {
    const auto& lib = SurfaceFunction::library();
    ASSERT_EQ(lib.size(), 4u);
    EXPECT_EQ(lib[0].name, "Plane");
    EXPECT_EQ(lib[0].formula, "z0 + a*x + b*y");
    EXPECT_EQ(lib[1].name, "Poly2D (quadratic)");
    EXPECT_EQ(lib[1].notes, "Response-surface model (design of experiments).");
    EXPECT_EQ(lib[1].parameters.size(), 6u);
    EXPECT_EQ(lib[2].name, "Gauss2D");
    EXPECT_EQ(lib[2].formula, "z0 + A*exp(-(x-xc)^2/(2*wx^2) - (y-yc)^2/(2*wy^2))");
    EXPECT_EQ(lib[3].name, "Lorentz2D");
    EXPECT_EQ(lib[3].formula, "z0 + A/(1 + ((x-xc)/wx)^2 + ((y-yc)/wy)^2)");
    EXPECT_EQ(lib[3].parameters, lib[2].parameters);
    // Lorentz2D has just been found to have the same parameter list, so these two checks cover its
    // widths as well: start at a sixth of the range, not fixed, lower bound 0.
    EXPECT_EQ(lib[2].parameters[4], FitParameter("wx", "xrange/6", false, 0.0));
    EXPECT_EQ(lib[2].parameters[5], FitParameter("wy", "yrange/6", false, 0.0));
    for (const auto& f : lib) {
        EXPECT_EQ(f.id(), f.name);
        for (const auto& p : f.parameters) EXPECT_FALSE(p.fixed);
    }
    EXPECT_EQ(SurfaceFunction::statNames().size(), 14u);
}

TEST(SurfaceFunction, JSONRoundTripAndRequiredNotes) {
    const SurfaceFunction& gauss = builtIn("Gauss2D");
    const std::string text = Coding::encode(gauss);
    EXPECT_EQ(Coding::decode<SurfaceFunction>(text), gauss);
    Json json = gauss.toJSON();
    EXPECT_TRUE(json.contains("notes"));
    json.erase("notes");
    EXPECT_THROW(SurfaceFunction::fromJSON(json), CodingError);
    // Here the notes are present but the parameters are missing, which must fail with the same
    // error type.
    EXPECT_THROW(Coding::decode<SurfaceFunction>("{\"name\":\"P\",\"formula\":\"a\",\"notes\":\"\"}"), CodingError);
}

TEST(SurfaceFunction, EqualityAndHashingCoverEveryField) {
    SurfaceFunction a = builtIn("Plane");
    SurfaceFunction b = a;
    EXPECT_EQ(std::hash<SurfaceFunction>{}(a), std::hash<SurfaceFunction>{}(b));
    b.parameters[1].upper = 3.0;
    EXPECT_NE(a, b);
    // std::hash does not promise different hashes for unequal objects. Asking for it here shows
    // that a bound nested inside one parameter reaches the model's hash.
    EXPECT_NE(std::hash<SurfaceFunction>{}(a), std::hash<SurfaceFunction>{}(b));
    // begin and end come from two separate calls, which works only because library() hands out the
    // same container each time.
    std::unordered_set<SurfaceFunction> set(SurfaceFunction::library().begin(), SurfaceFunction::library().end());
    EXPECT_EQ(set.size(), 4u);
}

// Every statistic read back through a model whose parameters are all fixed at one statistic each.
// Points (input order): (1, 5, 2), (−2, 3, 7), (NaN, 0, 9) left out, (4, −1, 7), (0, 2, −3).
// The largest z, 7, is held first by (−2, 3).
TEST(SurfaceFit, StatisticsOfTheUsablePoints) {
    std::vector<FitParameter> parameters;
    // Each parameter's initial expression is the bare name of a statistic, and being fixed it
    // comes back unchanged as the fitted value. Fixed parameters do not count towards the points
    // needed, so four points are enough for fourteen of them.
    for (const auto& name : SurfaceFunction::statNames()) parameters.emplace_back("p_" + name, name, true);
    const SurfaceFunction probe("probe", "0*x", parameters, "");
    const SurfaceFitResult r =
        SurfaceFitter::fit(probe, Vec{1, -2, kNaN, 4, 0}, Vec{5, 3, 0, -1, 2}, Vec{2, 7, 9, 7, -3});
    EXPECT_EQ(r.n, 4);
    // The order is minimum and maximum of x, y and z, the three means, the three ranges, then the
    // position of the largest z. Mean z is (2 + 7 + 7 - 3) / 4 = 3.25. Had the NaN point counted,
    // the z maximum would be 9.
    const Vec expected = {-2, 4, -1, 5, -3, 7, 0.75, 2.25, 3.25, 6, 6, 10, -2, 3};
    ASSERT_EQ(r.values.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_DOUBLE_EQ(r.values[k], expected[k]) << SurfaceFunction::statNames()[k];
}

TEST(SurfaceFit, PlaneThroughExactPoints) {
    const Grid g = grid(-1, 2, 4, 0, 3, 5, [](double x, double y) { return 1 + 2 * x - y; });
    const SurfaceFitResult r = SurfaceFitter::fit(builtIn("Plane"), g.x, g.y, g.z);
    EXPECT_NEAR(r.values[0], 1, 1e-9);
    EXPECT_NEAR(r.values[1], 2, 1e-9);
    EXPECT_NEAR(r.values[2], -1, 1e-9);
    EXPECT_NEAR(r.rSquared, 1, 1e-12);
    EXPECT_LT(r.rss, 1e-16);
    EXPECT_EQ(r.n, 20);
    // The point lies far outside the sampled grid: 1 + 2*10 - 4 = 17. Errors in the slopes grow
    // with the distance, hence the wider tolerance.
    EXPECT_NEAR(r.evaluate(10, 4), 17, 1e-8);
}

// Reference: ordinary least squares by the normal equations in 30-digit arithmetic (mpmath).
TEST(SurfaceFit, PlaneErrorsMatchLinearLeastSquares) {
    const Vec x = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
    const Vec y = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2};
    const Vec z = {1.13, -0.21, -0.95, 3.31, 1.83, 1.02, 4.92, 4.24, 2.7, 7.11, 6.07, 4.88};
    const SurfaceFitResult r = SurfaceFitter::fit(builtIn("Plane"), x, y, z);
    EXPECT_NEAR(r.values[0], 1.10816666666667, 1e-9);
    EXPECT_NEAR(r.values[1], 1.999, 1e-9);
    EXPECT_NEAR(r.values[2], -1.1025, 1e-9);
    // Twelve points less three free parameters leave 9 degrees of freedom, so the residual
    // variance is 0.290027 / 9 = 0.032225. The squared deviations of x sum to 15 and those of y to
    // 8, giving errors sqrt(0.032225 / 15) = 0.04635 and sqrt(0.032225 / 8) = 0.06347.
    EXPECT_NEAR(r.errors[0], 0.107458634016497, 1e-8);
    EXPECT_NEAR(r.errors[1], 0.0463502500426087, 1e-8);
    EXPECT_NEAR(r.errors[2], 0.0634676937358539, 1e-8);
    EXPECT_NEAR(r.rss, 0.290026666666667, 1e-10);
    EXPECT_NEAR(r.rSquared, 0.995854042847863, 1e-10);
    EXPECT_NEAR(r.adjustedRSquared, 0.994932719036277, 1e-10);
}

// The numbers stand in the order of the model's parameters, because the test compares them with
// the fitted values index by index.
struct PeakCase {
    const char* model;
    double z0, a, xc, yc, wx, wy;
};

class SurfacePeak : public ::testing::TestWithParam<PeakCase> {};

TEST_P(SurfacePeak, RecoveredFromAGrid) {
    const PeakCase c = GetParam();
    const SurfaceFunction& f = builtIn(c.model);
    const std::vector<double> truth = {c.z0, c.a, c.xc, c.yc, c.wx, c.wy};
    // The model's own formula produces the data.
    const ColumnFormula model(f.formula, {}, {"x", "y", "z0", "A", "xc", "yc", "wx", "wy"});
    // Inputs are matched to the formula's names by position: x and y first, then the parameters in
    // the order listed above.
    auto exact = [&](double x, double y) {
        Vec v = {x, y};
        v.insert(v.end(), truth.begin(), truth.end());
        return model.evaluate(v);
    };
    // Grid steps of 0.4 in x and about 0.39 in y are finer than the narrowest width used, 0.6, and
    // every centre lies inside the grid.
    const Grid g = grid(-3, 5, 21, -4, 3, 19, exact);
    const SurfaceFitResult r = SurfaceFitter::fit(f, g.x, g.y, g.z);
    // Both formulas use the widths only squared, so -wx would describe the same surface. The lower
    // bound of 0 leaves the positive solution as the one to find.
    for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(r.values[k], truth[k], 1e-6) << f.parameters[k].name;
    EXPECT_NEAR(r.rSquared, 1, 1e-12);
    EXPECT_EQ(r.n, 21 * 19);
}

INSTANTIATE_TEST_SUITE_P(Models, SurfacePeak,
                         ::testing::Values(PeakCase{"Gauss2D", 0.5, 3, 1.2, -0.7, 0.8, 1.5},
                                           PeakCase{"Gauss2D", -1, 2, 0.3, 0.4, 1.9, 0.6},
                                           PeakCase{"Lorentz2D", 0.2, 4, 0.9, -1.1, 0.7, 1.1}));

// Exact values of z = 2 − x + 0.5y + 0.25x² − 0.75y² + 0.4xy.
TEST(SurfaceFit, QuadraticSurfaceAndItsTable) {
    const Grid g = grid(-2, 2, 6, -1, 3, 5,
                        [](double x, double y) { return 2 - x + 0.5 * y + 0.25 * x * x - 0.75 * y * y + 0.4 * x * y; });
    const SurfaceFitResult r = SurfaceFitter::fit(builtIn("Poly2D (quadratic)"), g.x, g.y, g.z);
    const Vec truth = {2, -1, 0.5, 0.25, -0.75, 0.4};
    for (std::size_t k = 0; k < truth.size(); ++k) EXPECT_NEAR(r.values[k], truth[k], 1e-9);
    const StatTable t = r.table();
    EXPECT_EQ(t.title, "Surface fit: Poly2D (quadratic)  z = z0 + a*x + b*y + c*x^2 + d*y^2 + f*x*y");
    EXPECT_EQ(t.header, (Row{"Parameter", "Value", "SE"}));
    // Six parameter rows come first, then the four summary rows.
    ASSERT_EQ(t.rows.size(), 10u);
    EXPECT_EQ(t.rows[0][0], "z0");
    EXPECT_EQ(t.rows[5][0], "f");
    EXPECT_EQ(t.rows[6][0], "R\u00B2");
    EXPECT_EQ(t.rows[7][0], "Adj. R\u00B2");
    EXPECT_EQ(t.rows[8][0], "RSS");
    EXPECT_EQ(t.rows[9], (Row{"N", "30", ""}));
    EXPECT_TRUE(t.notes.empty());
}

TEST(SurfaceFit, TableCellsUseTheResultNumberFormat) {
    // Filled by hand in member order: function, values, errors, R², adjusted R², RSS, point count
    // and compiled formula. This puts zero, NaN and very large or small numbers into chosen cells
    // without a fit.
    SurfaceFitResult r{builtIn("Plane"),
                       {0, 2.5e-7, kNaN},
                       {1234567, 0.5, 0},
                       0.98,
                       0.97,
                       1e-5,
                       7,
                       ColumnFormula("z0 + a*x + b*y", {}, {"x", "y", "z0", "a", "b"})};
    r.function.parameters[2].fixed = true;
    const StatTable t = r.table();
    EXPECT_EQ(t.title, "Surface fit: Plane  z = z0 + a*x + b*y");
    EXPECT_EQ(t.rows[0], (Row{"z0", "0", "1.23457e+06"}));
    EXPECT_EQ(t.rows[1], (Row{"a", "2.50000e-07", "0.5"}));
    EXPECT_EQ(t.rows[2], (Row{"b (fixed)", "\u2014", "0"}));
    EXPECT_EQ(t.rows[3], (Row{"R\u00B2", "0.98", ""}));
    EXPECT_EQ(t.rows[5], (Row{"RSS", "1.00000e-05", ""}));
    // Rows pair parameters, values and errors only as far as all three go.
    r.values.pop_back();
    // With one value gone, two parameter rows and the four summary rows remain.
    EXPECT_EQ(r.table().rows.size(), 6u);
}

TEST(SurfaceFit, PointCountRules) {
    const SurfaceFunction plane = builtIn("Plane");
    EXPECT_EQ(failureOf(plane, {0, 1}, {0, 1}, {1, 2}), CustomFitError::Kind::notEnoughPoints);
    // Three points for three free parameters are also refused: there must be more points than free
    // parameters, or no degree of freedom is left for the errors.
    EXPECT_EQ(failureOf(plane, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}), CustomFitError::Kind::notEnoughPoints);
    // NaN and infinite coordinates do not count.
    EXPECT_EQ(failureOf(plane, {0, 1, 0, kNaN, 2}, {0, 0, 1, 1, HUGE_VAL}, {1, 2, 3, 4, 5}),
              CustomFitError::Kind::notEnoughPoints);
    SurfaceFunction twoFree = plane;
    twoFree.parameters[2] = FitParameter("b", "-1", true);
    // Fixing b leaves two free parameters, so the three finite points now suffice. They lie on 1 +
    // 2x - y, which agrees with b held at -1.
    const SurfaceFitResult r = SurfaceFitter::fit(twoFree, Vec{0, 1, 0, kNaN}, Vec{0, 0, 1, 2}, Vec{1, 3, 0, 9});
    EXPECT_EQ(r.n, 3);
    EXPECT_NEAR(r.values[0], 1, 1e-9);
    EXPECT_NEAR(r.values[1], 2, 1e-9);
    // Exact comparison is right here, since a fixed parameter keeps its initial value and has an
    // error of 0.
    EXPECT_EQ(r.values[2], -1);
    EXPECT_EQ(r.errors[2], 0);
    EXPECT_EQ(r.table().rows[2][0], "b (fixed)");
    // Two fixed parameters with two points are still too few: three points are the minimum.
    SurfaceFunction oneFree = twoFree;
    oneFree.parameters[1].fixed = true;
    EXPECT_EQ(failureOf(oneFree, {0, 1}, {0, 0}, {1, 3}), CustomFitError::Kind::notEnoughPoints);
}

TEST(SurfaceFit, AllFixedReturnsTheStartAndItsResidualSum) {
    SurfaceFunction f = builtIn("Plane");
    f.parameters = {FitParameter("z0", "zmean", true), FitParameter("a", "1", true), FitParameter("b", "0", true)};
    const SurfaceFitResult r = SurfaceFitter::fit(f, Vec{0, 1, 2}, Vec{0, 0, 0}, Vec{1, 2, 6});
    EXPECT_EQ(r.values, (Vec{3, 1, 0}));
    EXPECT_EQ(r.errors, (Vec{0, 0, 0}));
    // Residuals 1 − 3, 2 − 4, 6 − 5.
    EXPECT_DOUBLE_EQ(r.rss, 9);
    // SST = 14: R² = 1 − 9/14, adjusted with k = 0: 1 − (9/14)(2/3).
    EXPECT_DOUBLE_EQ(r.rSquared, 1 - 9.0 / 14);
    // The degrees of freedom are points less free parameters, 3 - 0 = 3, with nothing taken off
    // for an intercept. The factor 2/3 therefore lifts adjusted R² to about 0.571, above R² at
    // about 0.357.
    EXPECT_DOUBLE_EQ(r.adjustedRSquared, 1 - (9.0 / 14) * 2 / 3);
}

TEST(SurfaceFit, FittedValuesStayInsideTheBounds) {
    const Grid g = grid(0, 3, 4, 0, 2, 3, [](double x, double y) { return 1 + 2 * x - y; });
    SurfaceFunction capped = builtIn("Plane");
    capped.parameters[1].upper = 1.5;
    // The data's slope is 2, beyond the cap, so the fit has to end on the bound itself and not
    // merely near it.
    EXPECT_EQ(SurfaceFitter::fit(capped, g.x, g.y, g.z).values[1], 1.5);
    SurfaceFunction floored = builtIn("Plane");
    floored.parameters[0].lower = 5.0;  // the start (zmean 2.5) lies below it
    EXPECT_EQ(SurfaceFitter::fit(floored, g.x, g.y, g.z).values[0], 5.0);
    // Gauss2D widths have a lower bound of 0 and start at a sixth of the ranges.
    SurfaceFunction gauss = builtIn("Gauss2D");
    for (auto& p : gauss.parameters) p.fixed = true;
    const SurfaceFitResult start = SurfaceFitter::fit(gauss, Vec{0, 6, 3}, Vec{-1, 2, 11}, Vec{1, 2, 3});
    // With everything fixed the start values come back unchanged: xrange is 6, so wx = 6/6 = 1,
    // and yrange is 11 - (-1) = 12, so wy = 2.
    EXPECT_DOUBLE_EQ(start.values[4], 1.0);
    EXPECT_DOUBLE_EQ(start.values[5], 2.0);
    gauss.parameters[4].initial = "-xrange";
    // The start of -6 is raised to the bound, so bounds hold for fixed parameters too. A width of
    // 0 makes the formula divide by zero, and the fit must still return.
    EXPECT_EQ(SurfaceFitter::fit(gauss, Vec{0, 6, 3}, Vec{-1, 2, 11}, Vec{1, 2, 3}).values[4], 0.0);
}

TEST(SurfaceFit, FormulaAndInitialValueFailures) {
    // Four points satisfy the count rule for three free parameters, so the failures below come
    // from the formula or an initial expression.
    const Vec x = {0, 1, 2, 3}, y = {0, 1, 0, 1}, z = {1, 2, 3, 4};
    SurfaceFunction f = builtIn("Plane");
    f.formula = "z0 + a*x + q*y";
    try {
        SurfaceFitter::fit(f, x, y, z);
        ADD_FAILURE();
    } catch (const CustomFitError& e) {
        EXPECT_EQ(e.kind(), CustomFitError::Kind::parse);
        EXPECT_FALSE(e.payload().empty());
    }
    // A syntax error, a division by zero, an unknown name and the root of a negative number all
    // have to end in the same error, which names the parameter concerned.
    for (const char* initial : {"zmean +", "1/0", "unknownStat", "sqrt(-1)"}) {
        SurfaceFunction g = builtIn("Plane");
        g.parameters[1].initial = initial;
        try {
            SurfaceFitter::fit(g, x, y, z);
            ADD_FAILURE() << initial;
        } catch (const CustomFitError& e) {
            EXPECT_EQ(e, CustomFitError::badInitial("a")) << initial;
        }
    }
    // The point count is judged before the initial values.
    SurfaceFunction h = builtIn("Plane");
    h.parameters[0].initial = "1/0";
    // Two points and a bad initial expression are both wrong here, and the point count is the one
    // reported.
    EXPECT_EQ(failureOf(h, {0, 1}, {0, 1}, {0, 1}), CustomFitError::Kind::notEnoughPoints);
}

TEST(SurfaceFit, ModelWithoutValueGivesNaNNotACrash) {
    const SurfaceFitResult r = SurfaceFitter::fit(builtIn("Plane"), Vec{0, 1, 2, 3}, Vec{0, 1, 0, 1}, Vec{1, 2, 3, 5});
    SurfaceFitResult copy = r;
    // The formula now has one parameter without a value, and evaluate answers with NaN instead of
    // reading past the end.
    copy.values.pop_back();
    EXPECT_TRUE(std::isnan(copy.evaluate(1, 1)));
}

TEST(SurfaceFit, AFitStoppedAtItsIterationLimitGetsALastRowSayingSo) {
    const Grid g = grid(-2, 2, 6, -1, 3, 5, [](double x, double y) { return 1 + 2 * x - y; });
    SurfaceFitResult r = SurfaceFitter::fit(builtIn("Plane"), g.x, g.y, g.z);
    EXPECT_TRUE(r.converged);
    const StatTable converged = r.table();
    EXPECT_EQ(converged.rows.back()[0], "N");
    // Only the flag is changed, on a result that did converge, so the extra row can come from
    // nothing else.
    r.converged = false;
    const StatTable stopped = r.table();
    ASSERT_EQ(stopped.rows.size(), converged.rows.size() + 1);
    // This row has a single cell where the others have three, so code that reads the table by
    // column must allow for shorter rows.
    EXPECT_EQ(stopped.rows.back(), (Row{"The fit stopped at its iteration limit before converging."}));
}

}  // namespace surface_fit_test

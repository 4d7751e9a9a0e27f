// Closed-form gradients of the built-in curve, multi-peak and surface models against Ridders-
// extrapolated central differences of the models' own values, at parameters from 1e-12 to 1e9 and
// far from x = 0; the run form against the one-point form, its values bit for bit evaluate's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/model/Coding.hpp"
#include "core/model/ColumnFormula.hpp"
#include "core/numerics/ExpNonPositive.hpp"
#include "core/numerics/Fitting.hpp"
#include "core/numerics/ModelGradients.hpp"
#include "core/numerics/MultiPeakFit.hpp"
#include "core/numerics/SurfaceFunction.hpp"
#include "core/numerics/VectorLanes.hpp"
#include "support/RiddersDerivative.hpp"

namespace model_gradients_test {

using namespace lumetrax;
using Vec = std::vector<double>;

namespace {

// `gradient` against Ridders' differences of `value` in each parameter; `scales` is the size on
// which the model changes with each parameter (a peak's width for its centre). The tolerance would
// catch a wrong formula: 1e-7 of the derivative, with a floor at the rounding level of the value.
void expectGradient(const std::function<double(const Vec&)>& value, const Vec& p, const Vec& scales,
                    const Vec& gradient, const std::string& label) {
    ASSERT_EQ(gradient.size(), p.size()) << label;
    const double f = value(p);
    for (std::size_t k = 0; k < p.size(); ++k) {
        auto moved = [&](double v) {
            Vec q = p;
            q[k] = v;
            return value(q);
        };
        const testsupport::RiddersEstimate ref = testsupport::riddersDerivative(moved, p[k], 0.02 * scales[k]);
        const double r = static_cast<double>(ref.value);
        const double floor = 1e-9 * std::fabs(f) / scales[k];
        EXPECT_LE(static_cast<double>(ref.error), 1e-8 * std::fabs(r) + floor) << label << ": unsure reference, p" << k;
        EXPECT_NEAR(gradient[k], r, 1e-7 * std::fabs(r) + floor) << label << ", d/dp" << k;
    }
}

struct Scale {
    double x, y;
};

const std::vector<Scale> kScales = {{1, 1}, {1e-12, 1e9}, {1e9, 1e-12}, {1e-9, 1e-12}, {1e6, 1e9}, {1e-3, 1}};

std::string labelOf(const std::string& what, Scale s, double x) {
    return what + " x-scale " + std::to_string(s.x) + " y-scale " + std::to_string(s.y) + " at x/scale " +
           std::to_string(x / s.x);
}

struct CurveCase {
    FitModelKind model;
    Vec p, scales, x;                 // in units of the scales: p and scales per parameter as (x, y) exponents below
    std::vector<int> xPower, yPower;  // each parameter is p·x-scale^xPower·y-scale^yPower
};

std::vector<CurveCase> curveCases() {
    return {
        {FitModelKind::exponentialDecay, {0.3, 2, 1.7}, {1, 1, 1.7}, {0, 0.5, 2, 6, -1}, {0, 0, 1}, {1, 1, 0}},
        {FitModelKind::expAssociation, {2, 0.8}, {1, 0.8}, {1e-6, 0.01, 0.5, 3}, {0, -1}, {1, 0}},
        {FitModelKind::gaussian, {0.1, 5, 1.5, 3}, {1, 1.5, 1.5, 1}, {5, 4.2, 6.9, 9, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}},
        {FitModelKind::gaussian,
         {0.1, 1000, -1.5, 3},
         {1, 1.5, 1.5, 1},
         {1000, 1001.1, 997},
         {0, 1, 1, 0},
         {1, 0, 0, 1}},
        {FitModelKind::lorentzian,
         {0.1, 5, 1.5, 3},
         {1, 1.5, 1.5, 1},
         {5, 4.2, 6.9, 19, 0},
         {0, 1, 1, 0},
         {1, 0, 0, 1}},
        {FitModelKind::lorentzian,
         {-2, 1000, 0.5, -3},
         {1, 0.5, 0.5, 1},
         {1000, 1000.3, 990},
         {0, 1, 1, 0},
         {1, 0, 0, 1}},
    };
}

TEST(ModelGradients, CurveModelsMatchDifferences) {
    for (const CurveCase& c : curveCases()) {
        for (Scale s : kScales) {
            Vec p(c.p.size()), scales(c.p.size());
            for (std::size_t k = 0; k < p.size(); ++k) {
                const double unit = std::pow(s.x, c.xPower[k]) * std::pow(s.y, c.yPower[k]);
                p[k] = c.p[k] * unit;
                scales[k] = c.scales[k] * unit;
            }
            for (double u : c.x) {
                const double x = u * s.x;
                Vec g(p.size());
                Fitter::gradient(c.model, x, p, g);
                expectGradient([&](const Vec& q) { return Fitter::evaluate(c.model, x, q); }, p, scales, g,
                               labelOf(std::string(enumString(c.model)), s, x));
            }
        }
    }
}

TEST(ModelGradients, PolynomialGivesPowers) {
    Vec g(4);
    Fitter::gradient(FitModelKind::polynomial, 3, Vec{1, 2, 3, 4}, g);
    EXPECT_EQ(g, (Vec{1, 3, 9, 27}));
    Vec line(2);
    Fitter::gradient(FitModelKind::linear, -2, Vec{5, 1}, line);
    EXPECT_EQ(line, (Vec{1, -2}));
}

// Far out in a tail the exponential is 0 and so is every partial: never 0·∞.
TEST(ModelGradients, FarTailsGiveZeroNotNaN) {
    Vec g(4);
    Fitter::gradient(FitModelKind::gaussian, 1e300, Vec{0, 0, 1e-10, 1}, g);
    EXPECT_EQ(g, (Vec{1, 0, 0, 0}));
    Vec d(3);
    Fitter::gradient(FitModelKind::exponentialDecay, 1, Vec{0, 1, 1e-160}, d);
    EXPECT_EQ(d, (Vec{1, 0, 0}));
    Fitter::gradient(FitModelKind::lorentzian, 1e300, Vec{0, 0, 1e-10, 1}, g);
    for (double v : g) EXPECT_TRUE(std::isfinite(v));
}

// The exponential of the built-in curves' passes, which vectorise with it: within 0.57 of a unit in
// the last place of exp where the result is normal and one ulp where it is subnormal (its unit then
// being the least subnormal), measured against the long double exp on a dense sweep and at random;
// normal exactly where exp is, 0 where exp rounds to 0, NaN kept whatever its sign. The run form
// gives the same bits on every width of lanes.
TEST(ModelGradients, ExpNonPositiveIsWithinAnUlpOfExp) {
    const auto ulps = [](double e, long double reference) {
        const double r = static_cast<double>(reference);
        const double ulp = std::nextafter(r, INFINITY) - r;
        return static_cast<double>(std::fabs(static_cast<long double>(e) - reference) / ulp);
    };
    std::vector<double> arguments;
    for (int i = 0; i <= 746000; ++i) arguments.push_back(-1e-3 * i - 3.1e-12 * (i % 13));
    // Arguments with every bit of their mantissa set at random, tiny ones, and those about the ends
    // of the normal results (−708.396, below which exp is subnormal) and of the subnormal ones
    // (−745.133, below which it rounds to 0).
    std::mt19937_64 bits(20261218);
    std::uniform_real_distribution<double> anywhere(-746, 0);
    for (int i = 0; i < 200000; ++i) arguments.push_back(anywhere(bits));
    for (int k = 1; k <= 1074; k += 7) arguments.push_back(-std::ldexp(1.0, -k));
    for (const double end : {-708.3964185322641, -745.1332191019411})
        for (int i = -2000; i <= 2000; ++i) arguments.push_back(end + 1e-6 * i);
    double worstNormal = 0, worstSubnormal = 0;
    for (const double a : arguments) {
        const double e = expNonPositive(a);
        const long double reference = std::exp(static_cast<long double>(a));
        double& worst = std::isnormal(static_cast<double>(reference)) ? worstNormal : worstSubnormal;
        worst = std::max(worst, ulps(e, reference));
        EXPECT_EQ(std::isnormal(e), std::isnormal(std::exp(a))) << a;
    }
    EXPECT_LE(worstNormal, 0.57);
    EXPECT_LE(worstSubnormal, 1.0);
    EXPECT_GT(worstSubnormal, 0.5);  // the sweep reaches the subnormal results
    EXPECT_EQ(expNonPositive(-0.0), 1);
    EXPECT_EQ(expNonPositive(-708.3), std::exp(-708.3));
    EXPECT_EQ(expNonPositive(-745.1), std::exp(-745.1));  // the least subnormal
    EXPECT_GT(expNonPositive(-740), 0);
    EXPECT_EQ(expNonPositive(-745.2), 0);
    EXPECT_EQ(expNonPositive(-1e300), 0);
    EXPECT_EQ(expNonPositive(-INFINITY), 0);
    EXPECT_TRUE(std::isnan(expNonPositive(NAN)));
    EXPECT_TRUE(std::isnan(expNonPositive(-NAN)));

    // The run form, in place too, on 2, 4 and 8 lanes (as many as the processor has), with runs
    // that leave a remainder after the widest lanes.
    arguments.insert(arguments.end(), {-0.0, -1e300, -INFINITY, NAN, -NAN, -745.2});
    const auto same = [](double a, double b) {
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b));
    };
    for (const int lanes : {2, 4, 8}) {
        Fitter::laneLimit() = lanes;
        std::vector<double> run(arguments.size()), inPlace(arguments.begin(), arguments.end());
        for (std::size_t at = 0, count = 1; at < arguments.size(); at += count, count = count % 37 + 1) {
            const std::size_t c = std::min(count, arguments.size() - at);
            expNonPositiveRun(arguments.data() + at, run.data() + at, c);
            expNonPositiveRun(inPlace.data() + at, inPlace.data() + at, c);
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const double point = expNonPositive(arguments[i]);
            differing += !same(run[i], point) || !same(inPlace[i], point);
        }
        EXPECT_EQ(differing, 0u) << lanes << " lanes";
    }
    Fitter::laneLimit() = 0;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ModelGradients, RunFormAgreesWithOnePointForm) {
    for (const CurveCase& c : curveCases()) {
        for (Scale s : {kScales[0], kScales[1], kScales[2]}) {
            Vec p(c.p.size());
            for (std::size_t k = 0; k < p.size(); ++k)
                p[k] = c.p[k] * std::pow(s.x, c.xPower[k]) * std::pow(s.y, c.yPower[k]);
            Vec x;
            for (int i = 0; i < 37; ++i) x.push_back(s.x * (c.x.front() + 0.31 * (i - 18)));
            const std::size_t stride = x.size() + 3;
            Vec values(x.size()), jacobian(stride * p.size(), -7.0);
            Fitter::gradientRun(c.model, x, p, values, jacobian, stride);
            for (std::size_t i = 0; i < x.size(); ++i) {
                EXPECT_TRUE(sameBits(values[i], Fitter::evaluate(c.model, x[i], p))) << enumString(c.model) << " " << i;
                Vec g(p.size());
                Fitter::gradient(c.model, x[i], p, g);
                for (std::size_t k = 0; k < p.size(); ++k)
                    EXPECT_NEAR(jacobian[k * stride + i], g[k], 1e-14 * std::fabs(g[k]))
                        << enumString(c.model) << " " << i << " " << k;
            }
            // The gaps between columns are left alone.
            for (std::size_t k = 0; k < p.size(); ++k)
                for (std::size_t i = x.size(); i < stride; ++i) EXPECT_EQ(jacobian[k * stride + i], -7.0);
        }
    }
}

// ---- Multi-peak ----

struct PeakCase {
    PeakShape shape;
    PeakFitBaseline baseline;
};

void PrintTo(const PeakCase& c, std::ostream* os) {
    *os << enumString(c.shape) << "/" << enumString(c.baseline);
}

class PeakGradient : public testing::TestWithParam<PeakCase> {};

TEST_P(PeakGradient, MatchesDifferences) {
    const PeakCase c = GetParam();
    const std::size_t nb = static_cast<std::size_t>(c.baseline);
    const bool voigt = c.shape == PeakShape::pseudoVoigt;
    for (Scale s : kScales) {
        const double xMid = 500 * s.x;
        Vec p, scales;
        if (nb >= 1) {
            p.push_back(0.4 * s.y);
            scales.push_back(s.y);
        }
        if (nb == 2) {
            p.push_back(-0.01 * s.y / s.x);
            scales.push_back(0.01 * s.y / s.x);
        }
        // Two overlapping peaks, the second with a negative width (its profile does not depend on the sign).
        const Vec centres{498, 501}, widths{3, -2}, heights{2, 1.5}, us{0.3, -2};
        for (std::size_t j = 0; j < 2; ++j) {
            p.insert(p.end(), {centres[j] * s.x, widths[j] * s.x, heights[j] * s.y});
            scales.insert(scales.end(), {std::fabs(widths[j]) * s.x, std::fabs(widths[j]) * s.x, s.y});
            if (voigt) {
                p.push_back(us[j]);
                scales.push_back(1);
            }
        }
        const std::size_t stride = voigt ? 4 : 3;
        auto value = [&](double x, const Vec& q) {
            double v = nb == 0 ? 0 : nb == 1 ? q[0] : q[0] + q[1] * (x - xMid);
            for (std::size_t o = nb; o + stride <= q.size(); o += stride) {
                const double eta = voigt ? (std::tanh(q[o + 3]) + 1) / 2 : 0;
                v += q[o + 2] * MultiPeakFitter::profile(c.shape, x, q[o], q[o + 1], eta);
            }
            return v;
        };
        for (double u : {498.0, 499.7, 503.5, 490.0}) {
            const double x = u * s.x;
            Vec g(p.size());
            Fitter::peakGradient(c.shape, c.baseline, xMid, x, p, g);
            expectGradient([&](const Vec& q) { return value(x, q); }, p, scales, g,
                           labelOf(std::string(enumString(c.shape)) + "/" + std::string(enumString(c.baseline)), s, x));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, PeakGradient,
                         testing::Values(PeakCase{PeakShape::gaussian, PeakFitBaseline::none},
                                         PeakCase{PeakShape::gaussian, PeakFitBaseline::linear},
                                         PeakCase{PeakShape::lorentzian, PeakFitBaseline::constant},
                                         PeakCase{PeakShape::lorentzian, PeakFitBaseline::linear},
                                         PeakCase{PeakShape::pseudoVoigt, PeakFitBaseline::none},
                                         PeakCase{PeakShape::pseudoVoigt, PeakFitBaseline::constant},
                                         PeakCase{PeakShape::pseudoVoigt, PeakFitBaseline::linear}));

TEST(ModelGradients, IncompletePeakEntriesAreZero) {
    Vec g(6, 9);
    Fitter::peakGradient(PeakShape::gaussian, PeakFitBaseline::constant, 0, 0.5, Vec{1, 0, 1, 2, 7, 7}, g);
    EXPECT_EQ(g[4], 0);
    EXPECT_EQ(g[5], 0);
    EXPECT_EQ(g[0], 1);
}

// ---- Surfaces ----

TEST(ModelGradients, SurfaceModelsMatchDifferences) {
    struct Point {
        double x, y;
    };
    const std::vector<Point> points{{0.3, -0.2}, {1.4, 0.1}, {-0.6, -1.9}, {2.5, 1.5}};
    struct Size {
        double x, y, z;
    };
    for (Size s : {Size{1, 1, 1}, Size{1e-12, 1e9, 1e-12}, Size{1e9, 1e-9, 1e9}}) {
        for (const SurfaceFunction& function : SurfaceFunction::library()) {
            const std::optional<Fitter::SurfaceModel> model = Fitter::builtInSurfaceModel(function);
            ASSERT_TRUE(model) << function.name;
            std::vector<std::string> variables{"x", "y"};
            for (const FitParameter& parameter : function.parameters) variables.push_back(parameter.name);
            const ColumnFormula formula(function.formula, {}, variables);
            Vec p, scales;
            if (*model == Fitter::SurfaceModel::plane || *model == Fitter::SurfaceModel::poly2D) {
                const Vec base{0.5 * s.z,
                               2 * s.z / s.x,
                               -1 * s.z / s.y,
                               0.3 * s.z / (s.x * s.x),
                               -0.7 * s.z / (s.y * s.y),
                               0.2 * s.z / (s.x * s.y)};
                p.assign(base.begin(), base.begin() + static_cast<long>(function.parameters.size()));
                for (double v : p) scales.push_back(std::fabs(v));
            } else {
                p = {0.1 * s.z, 3 * s.z, 1 * s.x, -0.5 * s.y, 0.7 * s.x, 1.3 * s.y};
                scales = {s.z, s.z, 0.7 * s.x, 1.3 * s.y, 0.7 * s.x, 1.3 * s.y};
            }
            for (Point point : points) {
                const double x = point.x * s.x, y = point.y * s.y;
                Vec g(p.size());
                Fitter::surfaceGradient(*model, x, y, p, g);
                expectGradient(
                    [&](const Vec& q) {
                        Vec values{x, y};
                        values.insert(values.end(), q.begin(), q.end());
                        return formula.evaluate(values);
                    },
                    p, scales, g, function.name + " at " + std::to_string(point.x) + ", " + std::to_string(point.y));
            }
        }
    }
}

TEST(ModelGradients, RecognisesOnlyTheBuiltInSurfaces) {
    const auto& library = SurfaceFunction::library();
    ASSERT_EQ(library.size(), 4u);
    EXPECT_EQ(Fitter::builtInSurfaceModel(library[0]), Fitter::SurfaceModel::plane);
    EXPECT_EQ(Fitter::builtInSurfaceModel(library[1]), Fitter::SurfaceModel::poly2D);
    EXPECT_EQ(Fitter::builtInSurfaceModel(library[2]), Fitter::SurfaceModel::gauss2D);
    EXPECT_EQ(Fitter::builtInSurfaceModel(library[3]), Fitter::SurfaceModel::lorentz2D);
    // Renamed with other starting values: still the model.
    SurfaceFunction renamed = library[2];
    renamed.name = "My peak";
    renamed.parameters[4].initial = "1";
    EXPECT_EQ(Fitter::builtInSurfaceModel(renamed), Fitter::SurfaceModel::gauss2D);
    SurfaceFunction edited = library[2];
    edited.formula += " + 0";
    EXPECT_EQ(Fitter::builtInSurfaceModel(edited), std::nullopt);
    SurfaceFunction swapped = library[0];
    std::swap(swapped.parameters[1], swapped.parameters[2]);
    EXPECT_EQ(Fitter::builtInSurfaceModel(swapped), std::nullopt);
}

}  // namespace

}  // namespace model_gradients_test

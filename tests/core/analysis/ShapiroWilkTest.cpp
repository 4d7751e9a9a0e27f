// Shapiro–Wilk W and p against an independent implementation of the same approximations whose
// normal scores come from a different quantile algorithm (Wichura's AS 241), against Shapiro and
// Wilk's own example and their tabulated coefficients, and the exact formula for three values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/analysis/ShapiroWilk.hpp"

#include "support/RelativelyNear.hpp"

namespace shapiro_wilk_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Uniform numbers in [0, 1) from a 64-bit linear congruential generator (Knuth's MMIX constants),
// the same sequence the reference computation used.
std::vector<double> uniforms(std::size_t count, std::uint64_t seed) {
    std::vector<double> out;
    std::uint64_t state = seed;
    for (std::size_t k = 0; k < count; ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        out.push_back(static_cast<double>(state >> 11) * 0x1p-53);
    }
    return out;
}

// Sums of three uniforms: close to normal, not quite.
std::vector<double> irwinHall(std::size_t count, std::uint64_t seed) {
    std::vector<double> u = uniforms(3 * count, seed), out;
    for (std::size_t k = 0; k < count; ++k) out.push_back(u[3 * k] + u[3 * k + 1] + u[3 * k + 2]);
    return out;
}

struct Case {
    const char* name;
    std::vector<double> values;
    double w, p;
};

class ShapiroWilkReference : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ShapiroWilkReference, MatchesIndependentComputation) {
    const auto& c = GetParam();
    auto r = Stats::shapiroWilk(c.values);
    ASSERT_TRUE(r);
    EXPECT_TRUE(relativelyNear(r->w, c.w, 1e-12));
    EXPECT_TRUE(relativelyNear(r->p, c.p, 1e-9));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShapiroWilkReference,
    ::testing::Values(Case{"three", {1, 2, 4}, 0.9642857142857144, 0.6368868450289701},
                      Case{"four", {2.3, 3.1, 3.0, 7.9}, 0.7512583055567955, 0.03968480501050427},
                      Case{"five", {4.2, 4.8, 5.1, 5.5, 6.9}, 0.9403038758529013, 0.6680874661095401},
                      Case{"oneApart", {0, 0, 0, 0, 0, 1}, 0.4960944033116294, 2.072924438498188e-05},
                      Case{"seven", {10.1, 9.7, 10.4, 11.8, 9.9, 10.0, 10.6}, 0.8354344526331282, 0.09004912684780572},
                      Case{"eleven",
                           {148, 154, 158, 160, 161, 162, 166, 170, 182, 195, 236},
                           0.7888146948353875,
                           0.006703814056502989},
                      Case{"twelve",
                           {3.2, 4.1, 2.8, 5.0, 3.9, 4.4, 3.6, 4.8, 4.0, 3.3, 4.6, 3.7},
                           0.9813581120677457,
                           0.9884799542850446},
                      Case{"hundred", irwinHall(100, 7), 0.9851678890401909, 0.3265454462239519},
                      Case{"twoThousand", irwinHall(2000, 3), 0.9964254442152494, 0.00011926446660545436},
                      Case{"fiveThousandUniform", uniforms(5000, 11), 0.9562005539750605, 2.4749688297012334e-36}),
    [](const auto& info) { return std::string(info.param.name); });

// Shapiro and Wilk (1965), weights of eleven men: W = 0.79, significant at the 1 % level.
TEST(ShapiroWilk, PublishedExample) {
    std::vector<double> weights{148, 154, 158, 160, 161, 162, 166, 170, 182, 195, 236};
    auto r = Stats::shapiroWilk(weights);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->w, 0.79, 0.005);
    EXPECT_LT(r->p, 0.01);
}

// With two values far out on either side, W depends only on the outermost coefficient: for
// x = (−1, 0, …, 0, 1), W = (2·aₙ)²/2. The tabulated aₙ are 0.6646 (n = 5) and 0.5739 (n = 10).
TEST(ShapiroWilk, OutermostCoefficientsAgreeWithTheTables) {
    for (auto [n, an] : {std::pair{5, 0.6646}, std::pair{10, 0.5739}}) {
        std::vector<double> x(static_cast<std::size_t>(n), 0.0);
        x.front() = -1;
        x.back() = 1;
        auto r = Stats::shapiroWilk(x);
        ASSERT_TRUE(r);
        EXPECT_NEAR(std::sqrt(r->w * 2) / 2, an, 3e-4) << n;
    }
}

TEST(ShapiroWilk, ThreeValues) {
    // Evenly spaced values have W = 1 and p = 1; the most uneven approach W = 3/4 and p = 0.
    auto even = Stats::shapiroWilk(std::vector<double>{1, 2, 3});
    ASSERT_TRUE(even);
    EXPECT_NEAR(even->w, 1, 1e-15);
    EXPECT_NEAR(even->p, 1, 1e-7);
    auto skewed = Stats::shapiroWilk(std::vector<double>{0, 1e-9, 1});
    ASSERT_TRUE(skewed);
    EXPECT_NEAR(skewed->w, 0.75, 1e-8);
    EXPECT_GE(skewed->w, 0.75);
    EXPECT_NEAR(skewed->p, 0, 1e-4);
}

TEST(ShapiroWilk, ResultDoesNotDependOnOrderLocationOrScale) {
    std::vector<double> x{10.1, 9.7, 10.4, 11.8, 9.9, 10.0, 10.6};
    std::vector<double> y;
    for (auto it = x.rbegin(); it != x.rend(); ++it) y.push_back(*it * 1e-150 + 3);
    auto a = Stats::shapiroWilk(x);
    auto b = Stats::shapiroWilk(std::vector<double>{x.rbegin(), x.rend()});
    ASSERT_TRUE(a && b);
    EXPECT_DOUBLE_EQ(a->w, b->w);
    std::vector<double> tiny;
    for (double v : x) tiny.push_back((v - 10) * 1e-200);
    auto c = Stats::shapiroWilk(tiny);
    ASSERT_TRUE(c);
    EXPECT_NEAR(c->w, a->w, 1e-12);
    EXPECT_NEAR(c->p, a->p, 1e-10);
}

// k/64 and 2^43 + k/64 are both exact doubles: W must not see the difference. A mean rounded at
// 2^43 would move every deviation by up to a spacing of the doubles there, 2^-9.
TEST(ShapiroWilk, LargeCommonPartLeavesWUnchanged) {
    std::vector<double> plain, shifted;
    std::uint64_t state = 5;
    for (int i = 0; i < 2000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double x = static_cast<double>((state >> 33) % 640) / 64;
        plain.push_back(x);
        shifted.push_back(0x1p43 + x);
    }
    const auto a = Stats::shapiroWilk(plain), b = Stats::shapiroWilk(shifted);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(relativelyNear(b->w, a->w, 1e-14));
    EXPECT_TRUE(relativelyNear(b->p, a->p, 1e-10));
}

TEST(ShapiroWilk, ValuesThatAreNotFiniteAreDropped) {
    auto a = Stats::shapiroWilk(std::vector<double>{4.2, kNaN, 4.8, 5.1, kInf, 5.5, 6.9, -kInf});
    ASSERT_TRUE(a);
    EXPECT_TRUE(relativelyNear(a->w, 0.9403038758529013, 1e-12));
}

TEST(ShapiroWilk, NoResultOutsideItsRange) {
    EXPECT_FALSE(Stats::shapiroWilk(std::vector<double>{}));
    EXPECT_FALSE(Stats::shapiroWilk(std::vector<double>{1, 2}));
    EXPECT_FALSE(Stats::shapiroWilk(std::vector<double>{1, 2, kNaN}));
    EXPECT_FALSE(Stats::shapiroWilk(std::vector<double>{3, 3, 3, 3}));
    EXPECT_FALSE(Stats::shapiroWilk(uniforms(5001, 1)));
    EXPECT_TRUE(Stats::shapiroWilk(uniforms(5000, 1)));
}

}  // namespace shapiro_wilk_test

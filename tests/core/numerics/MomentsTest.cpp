// Moments against exact integer arithmetic: values offset + k/64 (exact doubles up to offsets of
// 2^43) have their mean, sum and central sums of powers as exact fractions of integer power sums,
// so a large offset must not cost the digits of the spread. Also the edge cases (no value, one
// value, equal values) and pooling.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/numerics/Moments.hpp"

#include "support/RelativelyNear.hpp"

namespace moments_test {

using namespace lumetrax;
using lumetrax::testsupport::relativelyNear;

namespace {

using Int = __int128;

struct Sample {
    std::vector<double> values;
    Int n = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;  // Σkᵖ
};

// offset + k/64 with k drawn from 0 … range − 1 by a linear congruential generator.
Sample sample(double offset, std::size_t count, std::uint64_t range, std::uint64_t seed) {
    Sample s;
    std::uint64_t state = seed;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const Int k = static_cast<Int>((state >> 33) % range);
        s.values.push_back(offset + static_cast<double>(k) / 64);
        s.n += 1;
        s.s1 += k;
        s.s2 += k * k;
        s.s3 += k * k * k;
        s.s4 += k * k * k * k;
    }
    return s;
}

// numerator/denominator within a part in 10^18 of the nearest double.
double ratio(Int numerator, Int denominator) {
    return static_cast<double>(static_cast<long double>(numerator) / static_cast<long double>(denominator));
}

struct OffsetCase {
    double offset;
    std::size_t count;
    std::uint64_t range;
};

class MomentsOfOffsetData : public ::testing::TestWithParam<OffsetCase> {};

}  // namespace

TEST_P(MomentsOfOffsetData, MatchExactSums) {
    const auto [offset, count, range] = GetParam();
    const Sample s = sample(offset, count, range, count + range);
    const Moments m = Moments::of(s.values, count <= 2001);
    const Int n = s.n;
    EXPECT_EQ(m.count, static_cast<double>(count));
    // mean − offset = Σk/(64n), to its last digits however large the offset.
    EXPECT_TRUE(relativelyNear(m.meanMinus(offset), ratio(s.s1, 64 * n), 1e-14));
    const double mean = m.mean(), sum = m.sum();
    EXPECT_NEAR(mean, offset + ratio(s.s1, 64 * n), std::nextafter(mean, INFINITY) - mean);
    EXPECT_NEAR(sum, ratio(n * static_cast<Int>(offset) * 64 + s.s1, 64), std::nextafter(sum, INFINITY) - sum);
    // Σ(x − mean)² = (nΣk² − (Σk)²)/(64²n).
    EXPECT_TRUE(relativelyNear(m.squares, ratio(n * s.s2 - s.s1 * s.s1, n * 4096), 1e-14));
    EXPECT_TRUE(relativelyNear(m.variance(), ratio(n * s.s2 - s.s1 * s.s1, n * (n - 1) * 4096), 1e-14));
    if (count > 2001) return;
    const Int cubes = n * n * s.s3 - 3 * n * s.s1 * s.s2 + 2 * s.s1 * s.s1 * s.s1;
    const Int fourth =
        n * n * n * s.s4 - 4 * n * n * s.s1 * s.s3 + 6 * n * s.s1 * s.s1 * s.s2 - 3 * s.s1 * s.s1 * s.s1 * s.s1;
    // The third central sum of nearly symmetric data is a difference of large terms: it is checked
    // against the spread's scale, not its own.
    const double scale = std::pow(m.squares / static_cast<double>(count), 1.5) * static_cast<double>(count);
    EXPECT_NEAR(m.cubes, ratio(cubes, n * n * 64 * 64 * 64), 1e-13 * scale);
    EXPECT_TRUE(relativelyNear(m.fourthPowers, ratio(fourth, n * n * n * 64 * 64 * 64 * 64), 1e-13));
}

INSTANTIATE_TEST_SUITE_P(Table, MomentsOfOffsetData,
                         ::testing::Values(OffsetCase{0, 2, 64000}, OffsetCase{0x1p20, 3, 640},
                                           OffsetCase{0x1p33, 257, 64000}, OffsetCase{0x1p43, 2001, 64000},
                                           OffsetCase{0x1p43, 2001, 64}, OffsetCase{0x1p43, 100003, 64000},
                                           OffsetCase{-0x1p40, 5000, 6400}));

TEST(Moments, NoValueOneValueAndEqualValues) {
    const Moments none = Moments::of({});
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(std::isnan(none.mean()));
    EXPECT_EQ(none.sum(), 0);
    EXPECT_TRUE(std::isnan(none.variance()));

    const Moments one = Moments::of(std::vector<double>{1e12 + 0.3});
    EXPECT_EQ(one.mean(), 1e12 + 0.3);
    EXPECT_EQ(one.sum(), 1e12 + 0.3);
    EXPECT_EQ(one.squares, 0);
    EXPECT_TRUE(std::isnan(one.variance()));

    // Values whose sum is not exact: no spread at all, not rounding noise.
    for (double v : {0.1, 1e13 + 0.7, -3.3e-200}) {
        const Moments m = Moments::of(std::vector<double>(1001, v), true);
        EXPECT_EQ(m.mean(), v);
        EXPECT_EQ(m.squares, 0);
        EXPECT_EQ(m.cubes, 0);
        EXPECT_EQ(m.fourthPowers, 0);
        EXPECT_EQ(m.variance(), 0);
    }
}

// Values of both signs near the largest double: the distances from the mean overflow, the mean
// does not (it is the mean of the values divided first), and the spread is infinite.
TEST(Moments, ValuesNearTheLargestDoubleKeepTheirMean) {
    const double top = std::numeric_limits<double>::max();
    struct Case {
        std::vector<double> values;
        double mean;
    };
    const Case cases[] = {
        {{top, -top, top}, top / 3},
        {{-top, -top, top, 0.5 * top}, -0.125 * top},
        {{top, -0.75 * top}, 0.125 * top},
    };
    for (const Case& c : cases)
        for (bool shape : {false, true}) {
            const Moments m = Moments::of(c.values, shape);
            EXPECT_TRUE(relativelyNear(m.mean(), c.mean, 1e-15)) << m.mean() << " against " << c.mean;
            EXPECT_EQ(m.variance(), INFINITY);
        }
    const Moments same = Moments::of(std::vector<double>{top, top, top}, true);
    EXPECT_EQ(same.mean(), top);
    EXPECT_EQ(same.variance(), 0);
}

TEST(Moments, DifferencesOfMeansKeepTheDigitsBeyondTheOffset) {
    const Sample a = sample(0x1p43, 2001, 64000, 1), b = sample(0x1p43 + 1, 1500, 64000, 2);
    const Moments ma = Moments::of(a.values), mb = Moments::of(b.values);
    // (Σk_a/n_a − Σk_b/n_b)/64 − 1
    const double exact = ratio(a.s1 * b.n - b.s1 * a.n - 64 * a.n * b.n, 64 * a.n * b.n);
    EXPECT_TRUE(relativelyNear(ma.meanMinus(mb), exact, 1e-13));
}

TEST(Moments, PooledPartsAreTheMomentsOfAllTheValues) {
    const Sample a = sample(0x1p43, 700, 64000, 3), b = sample(0x1p43 + 2, 300, 64000, 4), c = sample(0x1p43, 1, 64, 5);
    std::vector<double> all = a.values;
    all.insert(all.end(), b.values.begin(), b.values.end());
    all.insert(all.end(), c.values.begin(), c.values.end());
    const std::array<Moments, 4> parts{Moments::of(a.values), Moments{}, Moments::of(b.values), Moments::of(c.values)};
    const Moments pooled = Moments::pooled(parts), direct = Moments::of(all);
    EXPECT_EQ(pooled.count, 1001);
    EXPECT_NEAR(pooled.meanMinus(direct), 0, 1e-14);
    EXPECT_TRUE(relativelyNear(pooled.squares, direct.squares, 1e-14));
    EXPECT_EQ(Moments::pooled(std::array<Moments, 2>{}).count, 0);
}

TEST(Moments, PairwiseSumsOfEveryLengthAroundTheBlocks) {
    for (std::size_t n : {0, 1, 3, 4, 255, 256, 257, 1023, 1024, 5000}) {
        const auto s = Moments::pairwiseSums<2>(n, [](std::size_t i) {
            const double v = static_cast<double>(i);
            return std::array<double, 2>{v, v * v};
        });
        const double count = static_cast<double>(n);
        EXPECT_EQ(s[0], count * (count - 1) / 2) << n;
        EXPECT_EQ(s[1], (count - 1) * count * (2 * count - 1) / 6) << n;
    }
}

}  // namespace moments_test

// Contour levels and marching-squares segments, saddles resolved by the centre value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/analysis/Contour.hpp"

namespace contour_test {

using namespace lumetrax;
using Contour::Segment;

namespace {

using Matrix = std::vector<std::vector<std::optional<double>>>;

// One cell over x 0…2 and y 10…14 with corners A = z[0][0], B = z[1][0], C = z[1][1], D = z[0][1].
Matrix cell(double a, double b, double c, double d) {
    return {{a, d}, {b, c}};
}
const std::vector<double> kX{0, 2}, kY{10, 14};

}  // namespace

TEST(ContourLevels, EvenlySpacedStrictlyInside) {
    const auto levels = Contour::levels(0, 10, 4);
    ASSERT_EQ(levels.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(levels[i], 2.0 * (i + 1));
    const auto one = Contour::levels(-1, 2, 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_DOUBLE_EQ(one[0], 0.5);
}

TEST(ContourLevels, NoneForEmptyCountsOrRanges) {
    EXPECT_TRUE(Contour::levels(0, 10, 0).empty());
    EXPECT_TRUE(Contour::levels(0, 10, -3).empty());
    EXPECT_TRUE(Contour::levels(5, 5, 4).empty());
    EXPECT_TRUE(Contour::levels(6, 5, 4).empty());
    EXPECT_TRUE(Contour::levels(NAN, 5, 4).empty());
}

struct CellCase {
    const char* name;
    double a, b, c, d, level;
    std::vector<Segment> expected;
};

class ContourCell : public ::testing::TestWithParam<CellCase> {};

// Crossing points worked by hand on the cell above: x = 2t along A–B and D–C, y = 10 + 4t along
// A–D and B–C.
TEST_P(ContourCell, Segments) {
    const auto& p = GetParam();
    const auto got = Contour::segments(kX, kY, cell(p.a, p.b, p.c, p.d), p.level);
    ASSERT_EQ(got.size(), p.expected.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_NEAR(got[k].x1, p.expected[k].x1, 1e-12) << k;
        EXPECT_NEAR(got[k].y1, p.expected[k].y1, 1e-12) << k;
        EXPECT_NEAR(got[k].x2, p.expected[k].x2, 1e-12) << k;
        EXPECT_NEAR(got[k].y2, p.expected[k].y2, 1e-12) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ContourCell,
                         ::testing::Values(
                             // A alone above: P_AD (0, 12) → P_AB (1, 10).
                             CellCase{"cornerA", 1, 0, 0, 0, 0.5, {{0, 12, 1, 10}}},
                             CellCase{"allButA", 0, 1, 1, 1, 0.5, {{0, 12, 1, 10}}},
                             // B alone: P_AB at t = 0.25 → (0.5, 10); P_BC at t = (0.25 − 1)/(0 − 1) = 0.75 → (2, 13).
                             CellCase{"cornerB", 0, 1, 0, 0, 0.25, {{0.5, 10, 2, 13}}},
                             CellCase{"topAndBottom", 1, 1, 0, 0, 0.5, {{0, 12, 2, 12}}},
                             CellCase{"cornerC", 0, 0, 4, 0, 1, {{2, 11, 0.5, 14}}},
                             CellCase{"leftAndRight", 0, 1, 1, 0, 0.5, {{1, 10, 1, 14}}},
                             CellCase{"cornerD", 0, 0, 0, 2, 1, {{0, 12, 1, 14}}},
                             // Saddle A = C = 1, B = D = 0: centre 0.5 is not above 0.5, the corners above are cut off.
                             CellCase{"saddleCentreAtLevel", 1, 0, 1, 0, 0.5, {{0, 12, 1, 10}, {2, 12, 1, 14}}},
                             // At 0.4 the centre is above: A and C are joined, B and D cut off.
                             CellCase{"saddleCentreAbove", 1, 0, 1, 0, 0.4, {{0, 12.4, 0.8, 14}, {1.2, 10, 2, 11.6}}},
                             // B = D = 1 above, A = C = 0: centre 0.5 not above 0.5 → P_AD → P_DC, P_AB → P_BC.
                             CellCase{"saddleBDCentreAtLevel", 0, 1, 0, 1, 0.5, {{0, 12, 1, 14}, {1, 10, 2, 12}}},
                             CellCase{"saddleBDCentreAbove", 0, 1, 0, 1, 0.4, {{0, 11.6, 0.8, 10}, {2, 12.4, 1.2, 14}}},
                             CellCase{"allAtLevel", 3, 3, 3, 3, 3, {}}, CellCase{"levelAboveData", 0, 1, 2, 3, 7, {}},
                             // Equal counts as below: A alone is above, and the crossings fall on the corners D and B.
                             CellCase{"cornersEqualToLevel", 2, 1, 1, 1, 1, {{0, 14, 2, 10}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ContourSegments, CellsWithMissingCornersAreLeftOutNeighboursKept) {
    // Two cells side by side in y; the second has a missing corner.
    const Matrix z{{1, 0, std::nullopt}, {0, 0, 0}};
    const auto got = Contour::segments({0, 1}, {0, 1, 2}, z, 0.5);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Segment{0, 0.5, 0.5, 0}));
}

TEST(ContourSegments, VisitsCellsWithXOuterAndYInner) {
    // A single peak at (1, 1) in a 3 × 3 grid: four cells, each crossed once, in the order
    // (0,0), (0,1), (1,0), (1,1).
    const Matrix z{{0, 0, 0}, {0, 4, 0}, {0, 0, 0}};
    const auto got = Contour::segments({0, 1, 2}, {0, 1, 2}, z, 2);
    const std::vector<Segment> expected{{1, 0.5, 0.5, 1}, {0.5, 1, 1, 1.5}, {1, 0.5, 1.5, 1}, {1, 1.5, 1.5, 1}};
    EXPECT_EQ(got, expected);
}

TEST(ContourSegments, MalformedGridsGiveNothing) {
    EXPECT_TRUE(Contour::segments({0, 1}, {0, 1}, {{1, 0}}, 0.5).empty());                    // rows ≠ x count
    EXPECT_TRUE(Contour::segments({0}, {0, 1}, {{1, 0}}, 0.5).empty());                       // one x
    EXPECT_TRUE(Contour::segments({0, 1}, {0}, {{1}, {0}}, 0.5).empty());                     // one y
    EXPECT_TRUE(Contour::segments({0, 1}, {0, 1, 2}, {{1, 0, 0}, {0, 0}}, 0.5).size() == 1);  // short row
}

TEST(ContourSegments, AllLevelsInOnePassMatchEachLevelAlone) {
    // Small integer values meet the levels exactly, in saddles and flat cells; some corners are
    // missing, infinite or no number; a row is short; and levels come sorted and unsorted.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> value(0, 6), kind(0, 19);
    for (int round = 0; round < 40; ++round) {
        const std::size_t nx = 2 + round % 7, ny = 2 + round % 5;
        std::vector<double> x(nx), y(ny);
        for (std::size_t i = 0; i < nx; ++i) x[i] = static_cast<double>(i) * 1.5;
        for (std::size_t j = 0; j < ny; ++j) y[j] = static_cast<double>(j) - 3;
        Matrix z(nx, std::vector<std::optional<double>>(ny));
        for (auto& row : z)
            for (auto& v : row) {
                const int k = kind(random);
                v = k == 0 ? std::nullopt
                    : k == 1 ? std::optional<double>(std::nan(""))
                    : k == 2 ? std::optional<double>(round % 2 ? INFINITY : -INFINITY)
                             : std::optional<double>(value(random));
            }
        if (round % 4 == 3) z[0].pop_back();
        std::vector<double> levels = round % 3 == 0   ? Contour::levels(0, 6, 5)
                                     : round % 3 == 1 ? std::vector<double>{0, 1, 1, 2.5, 3, 6}
                                                      : std::vector<double>{3, 1, 5, 2};
        if (round == 5) levels.push_back(std::nan(""));
        const std::vector<std::vector<Segment>> together = Contour::segments(x, y, z, levels);
        ASSERT_EQ(together.size(), levels.size());
        // Bit for bit: a crossing beside an infinite corner is no number.
        auto bits = [](const std::vector<Segment>& segments) {
            std::vector<std::uint64_t> out;
            for (const Segment& s : segments)
                for (double v : {s.x1, s.y1, s.x2, s.y2}) out.push_back(std::bit_cast<std::uint64_t>(v));
            return out;
        };
        for (std::size_t k = 0; k < levels.size(); ++k)
            EXPECT_EQ(bits(together[k]), bits(Contour::segments(x, y, z, levels[k])))
                << "round " << round << " level " << k;
    }
}

}  // namespace contour_test

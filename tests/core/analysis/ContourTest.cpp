// Contour levels and marching-squares segments, saddles resolved by the centre value.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace contour_test

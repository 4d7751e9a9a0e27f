// Lattice test, the four gridding methods and the matrix worksheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "core/analysis/Gridding.hpp"

namespace gridding_test {

using namespace lumetrax;

namespace {

struct XYZ {
    std::vector<double> x, y, z;
    void add(double a, double b, double c = 0) {
        x.push_back(a);
        y.push_back(b);
        z.push_back(c);
    }
};

// A 3 × 4 lattice, x in {0, 1, 2}, y in {10, 20, 30, 40}, z = x + y / 10 (not symmetric).
XYZ lattice() {
    XYZ p;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) p.add(i, 10.0 * (j + 1), i + (j + 1));
    return p;
}

}  // namespace

TEST(GriddingEnum, NamesAndOrder) {
    EXPECT_EQ(enumString(Gridding::inverseDistance), "inverseDistance");
    EXPECT_EQ(enumFromString<Gridding>("binAverage"), Gridding::binAverage);
    EXPECT_FALSE(enumFromString<Gridding>("nearest"));
    const auto all = allCases<Gridding>();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0], Gridding::regular);
    EXPECT_EQ(all[3], Gridding::triangulation);
    EXPECT_EQ(Coding::decode<Gridding>("\"triangulation\""), Gridding::triangulation);
}

TEST(GridderIsRegular, CompleteLatticeOnly) {
    XYZ p = lattice();
    EXPECT_TRUE(Gridder::isRegular(p.x, p.y));

    XYZ missing = p;
    missing.x.pop_back(), missing.y.pop_back();
    EXPECT_FALSE(Gridder::isRegular(missing.x, missing.y));

    XYZ repeated = p;
    repeated.add(p.x[5], p.y[5]);
    EXPECT_FALSE(Gridder::isRegular(repeated.x, repeated.y));

    // One point moved onto another: 12 points, 3 × 4 axes, but a pair repeats.
    XYZ collided = p;
    collided.x[1] = 0;
    collided.x[0] = 1;
    collided.y[0] = 20;
    EXPECT_FALSE(Gridder::isRegular(collided.x, collided.y));
}

TEST(GridderIsRegular, NineDecimalPlacesAndUnusablePairs) {
    XYZ p = lattice();
    p.x[0] = 1e-10;   // rounds to 0 like the others in its column
    p.x[3] = -1e-10;  // rounds to −0, the same axis value
    p.x[4] = 1.0000000001;
    p.add(NAN, 10);    // dropped
    p.y.push_back(5);  // beyond the shorter column: not paired
    EXPECT_TRUE(Gridder::isRegular(p.x, p.y));

    EXPECT_FALSE(Gridder::isRegular({0, 1, 0}, {0, 0, 1}));  // three points
    EXPECT_FALSE(Gridder::isRegular({1, 1, 1, 1}, {1, 2, 3, 4}));
    // Magnitudes where v × 1e9 overflows still count as distinct values.
    EXPECT_TRUE(Gridder::isRegular({1e300, 2e300, 1e300, 2e300}, {1, 1, 2, 2}));
}

class GridderEmpty : public ::testing::TestWithParam<Gridding> {};

TEST_P(GridderEmpty, TooFewPointsOrNoExtent) {
    const Gridding m = GetParam();
    EXPECT_TRUE(Gridder::grid({0, 1}, {0, 1}, {1, 2}, m, 5, 5).empty());
    EXPECT_TRUE(Gridder::grid({0, 1, 2, 3}, {4, 4, 4, 4}, {1, 2, 3, 4}, m, 5, 5).empty());
    EXPECT_TRUE(Gridder::grid({0, 1, NAN, 0}, {0, 0, 1, 1}, {1, 2, 3, INFINITY}, m, 5, 5).empty());
    EXPECT_TRUE(Gridder::grid({0, 1, 0}, {0, 0, 1}, {1, 2}, m, 5, 5).empty());  // z shorter
    EXPECT_TRUE(Gridder::grid({-1e308, 1e308, 0}, {0, 0, 1}, {1, 2, 3}, m, 5, 5).empty());
    EXPECT_FALSE(Gridder::grid({0, 1, 0}, {0, 0, 1}, {1, 2, 3}, m, 5, 5).refusal);
}

INSTANTIATE_TEST_SUITE_P(Methods, GridderEmpty,
                         ::testing::Values(Gridding::regular, Gridding::binAverage, Gridding::inverseDistance,
                                           Gridding::triangulation),
                         [](const auto& info) { return std::string(enumString(info.param)); });

// Cells as a worksheet holds them grid exactly as numbers with NaN for the empty cells: scattered
// points with empty and non-finite cells, z one row longer than x and y.
class GridderCells : public ::testing::TestWithParam<Gridding> {};

TEST_P(GridderCells, SameGridAsNumbersWithNaNForEmptyCells) {
    const Gridding m = GetParam();
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> unit(0, 4);
    XYZ numbers;
    std::vector<std::optional<double>> x, y, z;
    for (int k = 0; k < 60; ++k) {
        // A lattice for the regular method, scattered points for the others.
        const double a = m == Gridding::regular ? k % 6 : unit(random), b = m == Gridding::regular ? k / 6 : unit(random);
        const double c = std::sin(a) + b;
        x.push_back(k == 7 ? std::nullopt : std::optional<double>(a));
        y.push_back(k == 20 ? std::optional<double>(INFINITY) : std::optional<double>(b));
        z.push_back(k == 33 ? std::nullopt : std::optional<double>(c));
        numbers.add(k == 7 ? NAN : a, k == 20 ? INFINITY : b, k == 33 ? NAN : c);
    }
    z.push_back(1);
    numbers.z.push_back(1);
    const Grid fromCells = Gridder::gridCells(x, y, z, m, 9, 7);
    const Grid fromNumbers = Gridder::grid(numbers.x, numbers.y, numbers.z, m, 9, 7);
    ASSERT_FALSE(fromNumbers.empty());
    EXPECT_EQ(fromCells, fromNumbers);
    EXPECT_TRUE(Gridder::gridCells({1, std::nullopt, 0, 1}, {0, 0, 1, 1}, {1, 2, 3, std::nullopt}, m, 5, 5).empty());
}

// Cells of edited columns lie in chunks of their own beside the block they were copied from, each
// column differently; they grid exactly as the same numbers in one list. 9000 rows span three
// chunks; -0 and 0 both occur in x, so which of them bounds the extent shows.
TEST_P(GridderCells, EditedColumnsReadChunkByChunk) {
    const Gridding m = GetParam();
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(0, 4);
    const std::size_t n = 9000;
    std::vector<std::optional<double>> x(n), y(n), z(n);
    for (std::size_t k = 0; k < n; ++k) {
        // A 90 × 100 lattice for the regular method, scattered points for the others.
        x[k] = m == Gridding::regular ? double(k % 90) : unit(random);
        y[k] = m == Gridding::regular ? double(k / 90) : unit(random);
        z[k] = std::cos(*x[k]) * *y[k];
    }
    Cells cx(x), cy(y), cz(z);
    const Cells keptX = cx, keptY = cy, keptZ = cz;  // shared, so each edit below copies one chunk
    const auto edit = [&](Cells& cells, std::vector<std::optional<double>>& plain, std::size_t row,
                          std::optional<double> value) {
        cells.set(row, value);
        plain[row] = value;
    };
    edit(cx, x, 5000, std::nullopt);
    edit(cx, x, 0, -0.0);
    edit(cx, x, 8999, 0.0);
    edit(cy, y, 100, std::numeric_limits<double>::infinity());
    edit(cz, z, 4095, std::nullopt);
    edit(cz, z, 4096, 2.5);
    cz.resize(n + 10);  // longer than x and y: the extra rows are left out
    ASSERT_FALSE(cx.sharesStorageWith(keptX));
    XYZ numbers;
    for (std::size_t k = 0; k < n; ++k) {
        const auto value = [](const std::optional<double>& cell) { return cell ? *cell : NAN; };
        numbers.add(value(x[k]), value(y[k]), value(z[k]));
    }
    const Grid fromCells = Gridder::gridCells(cx, cy, cz, m, 9, 7);
    const Grid fromNumbers = Gridder::grid(numbers.x, numbers.y, numbers.z, m, 9, 7);
    ASSERT_FALSE(fromNumbers.empty());
    EXPECT_EQ(fromCells, fromNumbers);
    EXPECT_EQ(Gridder::gridCells(keptX, keptY, keptZ, m, 9, 7).x.size(), m == Gridding::regular ? 90u : 9u);
}

INSTANTIATE_TEST_SUITE_P(Methods, GridderCells,
                         ::testing::Values(Gridding::regular, Gridding::binAverage, Gridding::inverseDistance,
                                           Gridding::triangulation),
                         [](const auto& info) { return std::string(enumString(info.param)); });

TEST(GridderGrid, NodeCountsBelowTwoGiveAnEmptyGrid) {
    const XYZ p = lattice();
    EXPECT_TRUE(Gridder::grid(p.x, p.y, p.z, Gridding::binAverage, 1, 5).empty());
    EXPECT_TRUE(Gridder::grid(p.x, p.y, p.z, Gridding::inverseDistance, 5, 0).empty());
    EXPECT_TRUE(Gridder::grid(p.x, p.y, p.z, Gridding::triangulation, -4, 5).empty());
    EXPECT_FALSE(Gridder::grid(p.x, p.y, p.z, Gridding::regular, 0, 0).empty());  // counts unused
}

TEST(GridderRegular, LatticeWithRepeatAndGap) {
    XYZ p = lattice();
    p.add(2, 30, 13);  // repeats (2, 30), whose z is 5: node mean 9
    p.x.erase(p.x.begin() + 1), p.y.erase(p.y.begin() + 1), p.z.erase(p.z.begin() + 1);  // drops (1, 10)
    const Grid g = Gridder::grid(p.x, p.y, p.z, Gridding::regular, 99, 99);
    EXPECT_EQ(g.x, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(g.y, (std::vector<double>{10, 20, 30, 40}));
    ASSERT_EQ(g.z.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(g.z[i].size(), 4u);
        for (std::size_t j = 0; j < 4; ++j) {
            if (i == 1 && j == 0) {
                EXPECT_FALSE(g.z[i][j]);
            } else if (i == 2 && j == 2) {
                EXPECT_EQ(g.z[i][j], 9.0);
            } else {
                EXPECT_EQ(g.z[i][j], double(i + j + 1)) << i << "," << j;
            }
        }
    }
    EXPECT_FALSE(g.refusal);
}

TEST(GridderRegular, AxisValuesMergeAtNineDecimals) {
    const Grid g = Gridder::grid({1.0000000001, 1.0, 2, 2}, {0, 1, 0, 1}, {1, 2, 3, 4}, Gridding::regular, 5, 5);
    EXPECT_EQ(g.x, (std::vector<double>{1, 2}));
    EXPECT_EQ(g.z[0][0], 1.0);
    EXPECT_EQ(g.z[0][1], 2.0);
}

// Scattered points would need a node for every pair of distinct values (4·10^8 here): refused at
// once, nothing allocated.
TEST(GridderRegular, ScatteredPointsAreRefused) {
    std::mt19937_64 rng(4);
    std::uniform_real_distribution<double> u(0, 1);
    XYZ p;
    for (int k = 0; k < 20000; ++k) p.add(u(rng), u(rng), u(rng));
    const Grid g = Gridder::grid(p.x, p.y, p.z, Gridding::regular, 50, 50);
    EXPECT_TRUE(g.empty());
    EXPECT_TRUE(g.z.empty());
    ASSERT_TRUE(g.refusal);
    EXPECT_EQ(*g.refusal, Gridder::kNotALattice);

    // A sparse but genuine lattice (a triangle of a 6 × 6 lattice: 21 of 36 nodes) is accepted.
    XYZ triangle;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; i + j < 6; ++j) triangle.add(i, j, i * j);
    const Grid t = Gridder::grid(triangle.x, triangle.y, triangle.z, Gridding::regular, 5, 5);
    EXPECT_EQ(t.x.size(), 6u);
    EXPECT_FALSE(t.refusal);
    EXPECT_FALSE(t.z[5][5]);
    EXPECT_EQ(t.z[2][3], 6.0);
}

TEST(GridderBinAverage, NearestNodeWithHalvesUp) {
    // x from 0 to 4 on 5 nodes: 0.5 goes to node 1, 0.49 to node 0.
    const Grid g = Gridder::grid({0, 4, 0.5, 0.49, 2, 2.2}, {0, 1, 0, 0, 1, 0.9}, {1, 2, 10, 20, 5, 7},
                                 Gridding::binAverage, 5, 3);
    EXPECT_EQ(g.x, (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(g.y, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(g.z[1][0], 10.0);
    EXPECT_EQ(g.z[0][0], (1 + 20) / 2.0);
    EXPECT_EQ(g.z[2][2], (5 + 7) / 2.0);  // y 0.9 rounds to node 2
    EXPECT_EQ(g.z[4][2], 2.0);
    EXPECT_FALSE(g.z[3][1]);
    EXPECT_FALSE(g.z[1][2]);
}

// References computed by hand-written inverse squared distance weighting (an independent script).
TEST(GridderInverseDistance, MatchesHandComputation) {
    XYZ p;
    p.add(0, 0, 1), p.add(2, 0, 3), p.add(0, 1, 5), p.add(1.3, 0.2, -2), p.add(0.4, 0.9, 7);
    p.add(1.9, 0.75, 0.5), p.add(0.7, 0.35, 4);
    const Grid g = Gridder::grid(p.x, p.y, p.z, Gridding::inverseDistance, 3, 4);
    const double expected[3][4] = {{1, 2.697009288580239, 4.677307190848889, 5},
                                   {0.7040212040093129, 2.012234106373792, 3.19390559466815, 4.369034656460004},
                                   {3, 1.3686874505407491, 0.6614361190871547, 1.3264137374005598}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) {
            ASSERT_TRUE(g.z[i][j]) << i << "," << j;
            EXPECT_NEAR(*g.z[i][j], expected[i][j], 1e-13) << i << "," << j;
        }
    // Nodes on data points take their z exactly.
    EXPECT_EQ(g.z[0][0], 1.0);
    EXPECT_EQ(g.z[2][0], 3.0);
    EXPECT_EQ(g.z[0][3], 5.0);
}

TEST(GridderInverseDistance, ThreePointsHandValues) {
    // (0,0)→1, (2,0)→3, (0,1)→5; node (1, 0): weights 4, 4, 0.8 → 20/8.8.
    const Grid g = Gridder::grid({0, 2, 0}, {0, 0, 1}, {1, 3, 5}, Gridding::inverseDistance, 3, 2);
    EXPECT_NEAR(*g.z[1][0], 20 / 8.8, 1e-14);
    EXPECT_NEAR(*g.z[1][1], 23.2 / 5.6, 1e-14);
    EXPECT_NEAR(*g.z[2][1], 8.5 / 2.5, 1e-14);
}

// A plane sampled at scattered points comes back exactly inside the hull and nothing outside.
// The hull is a regular 64-gon on the unit circle (its extremes make the axes run −1 … 1), so
// the grid's corners lie outside it; the other points are random inside.
TEST(GridderTriangulation, PlaneInsideHullEmptyOutside) {
    std::mt19937_64 rng(8);
    std::uniform_real_distribution<double> u(-1, 1);
    XYZ p;
    for (int k = 0; k < 64; ++k) p.add(std::cos(k * M_PI / 32), std::sin(k * M_PI / 32));
    while (p.x.size() < 800) {
        const double a = u(rng), b = u(rng);
        if (a * a + b * b < 0.95) p.add(a, b);
    }
    for (std::size_t k = 0; k < p.x.size(); ++k) p.z[k] = 2 - 3 * p.x[k] + 0.25 * p.y[k];
    const Grid g = Gridder::grid(p.x, p.y, p.z, Gridding::triangulation, 41, 41);
    ASSERT_EQ(g.x.size(), 41u);
    EXPECT_DOUBLE_EQ(g.x.front(), -1);
    EXPECT_DOUBLE_EQ(g.y.back(), 1);
    int inside = 0, outside = 0;
    for (std::size_t i = 0; i < g.x.size(); ++i)
        for (std::size_t j = 0; j < g.y.size(); ++j) {
            const double d = std::hypot(g.x[i], g.y[j]);
            if (d > 1 + 1e-12) {
                ++outside;
                EXPECT_FALSE(g.z[i][j]) << g.x[i] << "," << g.y[j];
            } else if (d < std::cos(M_PI / 64) - 1e-9) {
                ++inside;
                ASSERT_TRUE(g.z[i][j]) << g.x[i] << "," << g.y[j];
                EXPECT_NEAR(*g.z[i][j], 2 - 3 * g.x[i] + 0.25 * g.y[j], 1e-12);
            }
        }
    EXPECT_GT(inside, 1200);
    EXPECT_GT(outside, 300);
}

TEST(GridderTriangulation, RepeatedPointsActAsOneAtTheirMean) {
    const Grid g = Gridder::grid({0, 1, 0, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 1, 3}, Gridding::triangulation, 3, 3);
    EXPECT_NEAR(*g.z[2][2], 2.0, 1e-15);  // (1, 1) holds z 1 and 3
    EXPECT_EQ(g.z[0][0], 0.0);
    ASSERT_TRUE(g.z[1][1]);
    // Either diagonal of the square: at its centre the value is the mean of its two ends.
    EXPECT_TRUE(std::abs(*g.z[1][1] - 1.0) < 1e-15 || std::abs(*g.z[1][1]) < 1e-15);
}

TEST(GridderWorksheet, MatrixLayout) {
    Grid g;
    g.x = {0.5, 1.5};
    g.y = {1e-5, 2.5, 3e6};
    g.z = {{1, std::nullopt, 3}, {4, 5}};
    const Worksheet w = Gridder::worksheet(g, "Matrix", "X", "Y", "Z", "nm");
    EXPECT_EQ(w.name, "Matrix");
    EXPECT_EQ(w.notes, "Matrix of Z on a 2 \u00d7 3 grid; columns are Y values");
    EXPECT_FALSE(w.folderID);
    ASSERT_EQ(w.columns.size(), 4u);
    const std::vector<std::string> shortNames{"A", "B", "C", "D"}, longNames{"X", "1.00000e-05", "2.5", "3.00000e+06"};
    for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(w.columns[c].shortName, shortNames[c]);
        EXPECT_EQ(w.columns[c].longName, longNames[c]);
        EXPECT_EQ(w.columns[c].units, c == 0 ? "" : "nm");
        EXPECT_EQ(w.columns[c].role, c == 0 ? ColumnRole::x : ColumnRole::y);
        EXPECT_EQ(w.columns[c].comments, "");
        EXPECT_FALSE(w.columns[c].texts);
        EXPECT_FALSE(w.columns[c].formula);
        EXPECT_FALSE(w.columns[c].masked);
    }
    EXPECT_EQ(w.columns[0].values.vector(), (std::vector<std::optional<double>>{0.5, 1.5}));
    EXPECT_EQ(w.columns[1].values.vector(), (std::vector<std::optional<double>>{1, 4}));
    EXPECT_EQ(w.columns[2].values.vector(), (std::vector<std::optional<double>>{std::nullopt, 5}));
    EXPECT_EQ(w.columns[3].values.vector(), (std::vector<std::optional<double>>{3, std::nullopt}));
    EXPECT_NE(w.columns[1].id, w.columns[2].id);
}

TEST(GridderWorksheet, FromAGriddedResult) {
    const XYZ p = lattice();
    const Grid g = Gridder::grid(p.x, p.y, p.z, Gridding::regular, 0, 0);
    const Worksheet w = Gridder::worksheet(g, "Matrix 2", "Position", "Depth", "Signal", "");
    EXPECT_EQ(w.notes, "Matrix of Signal on a 3 \u00d7 4 grid; columns are Depth values");
    ASSERT_EQ(w.columns.size(), 5u);
    EXPECT_EQ(w.columns[4].longName, "40");
    EXPECT_EQ(w.columns[4].values.vector(), (std::vector<std::optional<double>>{4, 5, 6}));
}

// Past column Z the letter names run on as a worksheet's own appended columns would take them.
TEST(GridderWorksheet, ManyColumnsTakeTheSheetsLetterNames) {
    Grid g;
    for (int i = 0; i < 3; ++i) g.x.push_back(i);
    for (int j = 0; j < 60; ++j) g.y.push_back(j);
    g.z.assign(3, std::vector<std::optional<double>>(60, 1.0));
    const Worksheet w = Gridder::worksheet(g, "Matrix", "X", "Y", "Z", "");
    Worksheet appended(Uuid::random(), "Matrix", "", {});
    for (int c = 0; c < 61; ++c) appended.appendColumn(ColumnRole::y, "", "", {});
    ASSERT_EQ(w.columns.size(), 61u);
    for (std::size_t c = 0; c < 61; ++c) EXPECT_EQ(w.columns[c].shortName, appended.columns[c].shortName) << c;
    EXPECT_EQ(w.columns[26].shortName, "AA");
    EXPECT_EQ(w.columns[60].shortName, "BI");
}

}  // namespace gridding_test

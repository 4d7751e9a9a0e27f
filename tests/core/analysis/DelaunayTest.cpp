// The triangulation against a literal quadratic Bowyer–Watson written here, the empty-circle
// property, triangle counts from the convex hull, and the interpolator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>

#include "core/analysis/Delaunay.hpp"
#include "core/model/CFormat.hpp"

namespace delaunay_test {

using namespace lumetrax;

namespace {

using Tri = Delaunay::Triangle;

// The textbook form: every triangle is tested for every point, duplicates are found by text.
std::vector<Tri> literalBowyerWatson(const std::vector<double>& x, const std::vector<double>& y) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 3) return {};
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    // With no extent along either axis the scaling below would divide by zero, and such points lie
    // on one line and span no triangle.
    if (!(*xhi > *xlo && *yhi > *ylo)) return {};
    std::vector<double> px(n + 3), py(n + 3);
    for (std::size_t i = 0; i < n; ++i) {
        // Each axis is stretched to 0 … 1 on its own. Unequal stretching changes which points a
        // circle contains, so this form and the class can only agree when both judge circles in
        // the same scaled square.
        px[i] = (x[i] - *xlo) / (*xhi - *xlo);
        py[i] = (y[i] - *ylo) / (*yhi - *ylo);
    }
    // The three corners of the enclosing triangle take indices n, n + 1 and n + 2, behind the real
    // points, so a single comparison with n tells them apart at the end. They are listed
    // counter-clockwise, and the triangles built from them inherit that direction.
    px[n] = -10, py[n] = -10, px[n + 1] = 11, py[n + 1] = -10, px[n + 2] = 0.5, py[n + 2] = 20;
    struct W {
        int a, b, c;
        double cx, cy, r2;
    };
    const auto make = [&](int a, int b, int c, W& w) {
        const double ax = px[a], ay = py[a], bx = px[b], by = py[b], cx = px[c], cy = py[c];
        const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        // d is four times the signed area, so this rejects three points that are almost on a line
        // before the divisions by d. On false, w is left untouched and must not be used.
        if (std::abs(d) <= 1e-14) return false;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        // Circumcentre from the squared lengths of the corners. For (0, 0), (1, 0), (0, 1): d = 2,
        // a2 = 0, b2 = c2 = 1, which gives the centre (0.5, 0.5) and r2 = 0.5.
        const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
        const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
        w = {a, b, c, ux, uy, (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy)};
        return true;
    };
    std::vector<W> list(1);
    // The result can be ignored: for these fixed corners d is 1260, far above the limit in make.
    make(int(n), int(n) + 1, int(n) + 2, list[0]);
    std::set<std::string> seen;
    for (std::size_t p = 0; p < n; ++p) {
        // A repeat of an earlier point is skipped, so the first index stands for the position.
        // Inserting it again would find its own vertex and build triangles of zero area.
        if (!seen.insert(CFormat::shortest(px[p]) + "|" + CFormat::shortest(py[p])).second) continue;
        std::vector<W> bad, keep;
        for (const W& t : list) {
            const double dx = px[p] - t.cx, dy = py[p] - t.cy;
            (dx * dx + dy * dy <= t.r2 * 1.000000000001 ? bad : keep).push_back(t);
        }
        // The map finds an edge whichever way it runs, while this list keeps the direction in
        // which the edge was first met. That direction is needed to wind the new triangles.
        std::vector<std::pair<int, int>> order;
        std::map<std::pair<int, int>, int> count;
        for (const W& t : bad) {
            for (auto [u, v] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}}) {
                const auto key = std::minmax(u, v);
                // Two neighbouring bad triangles run along their common edge in opposite
                // directions. The sorted key brings both under one count, which then reaches 2.
                if (count[key]++ == 0) order.push_back({u, v});
            }
        }
        for (auto [u, v] : order) {
            W w;
            // An edge counted once bounds the cavity left by the bad triangles; one counted twice
            // lies inside it and disappears. Since u to v has the cavity on its left, the triangle
            // u, v, p is counter-clockwise again.
            if (count[std::minmax(u, v)] == 1 && make(u, v, int(p), w)) keep.push_back(w);
        }
        list = std::move(keep);
    }
    std::vector<Tri> out;
    // Triangles that touch a corner of the enclosing triangle only filled the space around the
    // points. What is left uses indices into the caller's lists.
    for (const W& t : list)
        if (t.a < int(n) && t.b < int(n) && t.c < int(n)) out.push_back({t.a, t.b, t.c});
    return out;
}

struct Points {
    std::vector<double> x, y;
};

// A fixed seed repeats the same points from run to run, so a failure can be reproduced. x is drawn
// before y for each point; swapping the two draws would change every data set built here.
Points randomPoints(std::size_t n, unsigned seed, double x0 = 0, double x1 = 1, double y0 = 0, double y1 = 1) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    Points p;
    for (std::size_t i = 0; i < n; ++i) {
        p.x.push_back(ux(rng));
        p.y.push_back(uy(rng));
    }
    return p;
}

// Twice the signed area of the triangle o, a, b, positive when it turns counter-clockwise: (0, 0),
// (1, 0), (0, 1) gives 1, and swapping the last two points gives −1.
double cross(double ox, double oy, double ax, double ay, double bx, double by) {
    return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

// Andrew's monotone chain; the hull without collinear boundary points.
std::vector<std::pair<double, double>> hull(const Points& p) {
    std::vector<std::pair<double, double>> s;
    for (std::size_t i = 0; i < p.x.size(); ++i) s.push_back({p.x[i], p.y[i]});
    std::sort(s.begin(), s.end());
    // Sorting first brings equal points together, which unique needs. A repeated point would
    // otherwise upset the vertex count and the edge lengths used by the callers.
    s.erase(std::unique(s.begin(), s.end()), s.end());
    // Room for both passes: the first pushes each point at most once, the second each point but
    // the last.
    std::vector<std::pair<double, double>> h(2 * s.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A point is dropped unless the path turns strictly left at it. The equality removes
        // points in the middle of a straight side, so h.size() counts true corners.
        while (k >= 2 &&
               cross(h[k - 2].first, h[k - 2].second, h[k - 1].first, h[k - 1].second, s[i].first, s[i].second) <= 0)
            --k;
        h[k++] = s[i];
    }
    // The second pass walks back along the upper side. t keeps it from popping the end of the
    // lower side, where the two chains join.
    for (std::size_t i = s.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2].first, h[k - 2].second, h[k - 1].first, h[k - 1].second, s[i - 1].first,
                               s[i - 1].second) <= 0)
            --k;
        h[k++] = s[i - 1];
    }
    // The second pass ends on the starting point again, and that copy is cut off. The corners
    // remain in counter-clockwise order, which insideHull and the area sums rely on.
    h.resize(k - 1);
    return h;
}

// Compares the signed distance from each edge with margin. A positive margin shrinks the hull and
// a negative one widens it: in a unit square (0.5, 0.1) is 0.1 from the bottom edge, so it passes
// with margin 0.05 and fails with 0.2. The corners must be distinct and counter-clockwise.
bool insideHull(const std::vector<std::pair<double, double>>& h, double x, double y, double margin) {
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto& a = h[i];
        const auto& b = h[(i + 1) % h.size()];
        const double len = std::hypot(b.first - a.first, b.second - a.second);
        if (cross(a.first, a.second, b.first, b.second, x, y) / len < margin) return false;
    }
    return true;
}

// The absolute value hides the winding, so a sum of these areas checks coverage only. The tests
// that also check direction use cross directly.
double area(const Delaunay& d, const Tri& t) {
    return 0.5 * std::abs(cross(d.x[t.a], d.y[t.a], d.x[t.b], d.y[t.b], d.x[t.c], d.y[t.c]));
}

}  // namespace

TEST(Delaunay, OneTriangleInterpolatesLinearly) {
    const Delaunay d({0, 1, 0}, {0, 0, 1});
    ASSERT_EQ(d.triangles.size(), 1u);
    // The three values define the plane z = 2 + 3x + 9y, so (1/3, 1/3) gives 2 + 1 + 3 = 6 and
    // (0.5, 0.5) gives 2 + 1.5 + 4.5 = 8.
    const auto f = d.interpolator({2, 5, 11});
    EXPECT_EQ(f(0, 0), 2.0);
    EXPECT_EQ(f(1, 0), 5.0);
    EXPECT_EQ(f(0, 1), 11.0);
    ASSERT_TRUE(f(1.0 / 3, 1.0 / 3));
    EXPECT_NEAR(*f(1.0 / 3, 1.0 / 3), 6.0, 1e-12);
    EXPECT_NEAR(*f(0.5, 0.5), 8.0, 1e-12);  // on the hypotenuse
    EXPECT_FALSE(f(1, 1));
    EXPECT_FALSE(f(-0.1, 0.5));
    EXPECT_FALSE(f(std::nan(""), 0.5));
}

TEST(Delaunay, SquareGivesTwoTrianglesCoveringItWithEdges) {
    const Delaunay d({0, 2, 2, 0}, {0, 0, 3, 3});
    ASSERT_EQ(d.triangles.size(), 2u);
    // z = 1 + 2x − y, a plane: any covering triangulation reproduces it.
    const auto f = d.interpolator({1, 5, 2, -2});
    // The queries include the corners and sides, which must count as covered. (1, 1.5) is the
    // centre and lies on whichever diagonal was chosen; its value is 1 + 2 − 1.5 = 1.5.
    for (double qx : {0.0, 0.5, 1.0, 1.7, 2.0})
        for (double qy : {0.0, 1.5, 2.2, 3.0}) {
            const auto v = f(qx, qy);
            ASSERT_TRUE(v) << qx << "," << qy;
            EXPECT_NEAR(*v, 1 + 2 * qx - qy, 1e-12);
        }
}

struct DegenerateCase {
    const char* name;
    std::vector<double> x, y;
};

class DelaunayDegenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(DelaunayDegenerate, GivesNoTrianglesAndNoValues) {
    const Delaunay d(GetParam().x, GetParam().y);
    EXPECT_TRUE(d.triangles.empty());
    const auto f = d.interpolator(std::vector<double>(GetParam().x.size(), 1.0));
    // For the first two non-empty cases the query lies on the line through the points, and even
    // there no value may come back.
    EXPECT_FALSE(f(0.5, 0.5));
}

// mismatchedLengths has only two complete pairs. In spanOverflows the width 1e308 − (−1e308) is
// infinite, so the points cannot be scaled. The case names become part of the test names, so they
// must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, DelaunayDegenerate,
                         ::testing::Values(DegenerateCase{"empty", {}, {}}, DegenerateCase{"twoPoints", {0, 1}, {0, 1}},
                                           DegenerateCase{"collinear", {0, 1, 2}, {0, 1, 2}},
                                           DegenerateCase{"sameY", {0, 1, 2, 3}, {4, 4, 4, 4}},
                                           DegenerateCase{"sameX", {2, 2, 2}, {0, 1, 5}},
                                           DegenerateCase{"mismatchedLengths", {0, 1, 0, 9}, {0, 0}},
                                           DegenerateCase{"spanOverflows", {-1e308, 1e308, 0}, {0, 0, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Delaunay, RepeatedPointIsInsertedOnce) {
    const Points p = randomPoints(40, 7);
    Points repeated = p;
    repeated.x.push_back(p.x[12]);
    repeated.y.push_back(p.y[12]);
    repeated.x.push_back(p.x[3]);
    repeated.y.push_back(p.y[3]);
    // The copies come last, as indices 40 and 41, so the triangles must still name 12 and 3. The
    // lists are compared in order, not just as sets.
    EXPECT_EQ(Delaunay(repeated.x, repeated.y).triangles, Delaunay(p.x, p.y).triangles);
}

TEST(Delaunay, NonFinitePointsAreLeftOut) {
    const Delaunay d({0, 1, NAN, 0, INFINITY}, {0, 0, 0.5, 1, 2});
    ASSERT_EQ(d.triangles.size(), 1u);
    const auto t = d.triangles[0];
    // Indices 2 and 4 hold the non-finite points. The others keep their places in the caller's
    // lists, so the third vertex is 3 and not 2.
    EXPECT_EQ(std::set<int>({t.a, t.b, t.c}), std::set<int>({0, 1, 3}));
}

// Triangles as sets of rotations, so that lists can be compared whatever their order.
std::multiset<std::array<int, 3>> normalised(const std::vector<Tri>& list) {
    std::multiset<std::array<int, 3>> out;
    for (const Tri& t : list) {
        std::array<int, 3> r{t.a, t.b, t.c};
        // Rotation puts the smallest index first and keeps the winding: (5, 2, 9) becomes (2, 9,
        // 5), but (5, 9, 2) becomes (2, 5, 9), so a flipped triangle still shows as a difference.
        std::rotate(r.begin(), std::min_element(r.begin(), r.end()), r.end());
        out.insert(r);
    }
    return out;
}

// Away from the hull the far corners make no difference: the textbook insertion with its
// super-triangle at a fixed distance gives the same triangles, vertex order included, when the
// hull is a box whose edges have no points close to them. Lattices (cocircular quadruples
// everywhere, taken as inside by the tolerance) included.
TEST(Delaunay, MatchesTextbookInsertionAwayFromTheHull) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // The box is 43 wide and 0.02 high, which makes the result depend on the scaling of each
        // axis. The inner points stay 2 away from the left and right sides and 0.002 from the
        // others.
        Points p{{-3, 40, 40, -3}, {1e3, 1e3, 1e3 + 0.02, 1e3 + 0.02}};
        const Points inner = randomPoints(150, seed, -1, 38, 1e3 + 0.002, 1e3 + 0.018);
        p.x.insert(p.x.end(), inner.x.begin(), inner.x.end());
        p.y.insert(p.y.end(), inner.y.begin(), inner.y.end());
        const auto fast = Delaunay(p.x, p.y).triangles;
        // n points with h of them on the boundary give 2n − h − 2 triangles: 308 − 4 − 2 = 302.
        EXPECT_EQ(fast.size(), 2u * 154 - 4 - 2);
        EXPECT_EQ(normalised(fast), normalised(literalBowyerWatson(p.x, p.y))) << "seed " << seed;
    }
    Points lattice;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 7; ++j) {
            // Leaving out the middle node makes a hole whose four nearest neighbours lie on one
            // circle, and leaves 62 of the 63 points.
            if (i == 4 && j == 3) continue;
            lattice.x.push_back(0.1 * i);
            lattice.y.push_back(2.5 * j);
        }
    std::mt19937 rng(3);
    std::vector<std::size_t> order(lattice.x.size());
    std::iota(order.begin(), order.end(), 0);
    for (int round = 0; round < 6; ++round) {
        Points shuffled;
        for (std::size_t k : order) shuffled.x.push_back(lattice.x[k]), shuffled.y.push_back(lattice.y[k]);
        const Delaunay d(shuffled.x, shuffled.y);
        // Here every boundary point counts, not just the four corners, because those along the
        // sides are vertices too: 124 − 28 − 2 = 94.
        EXPECT_EQ(d.triangles.size(), 2u * 62 - 28 - 2) << "round " << round;  // 28 points on the boundary
        double sum = 0;
        for (const auto& t : d.triangles)
            sum += 0.5 * cross(d.x[t.a], d.y[t.a], d.x[t.b], d.y[t.b], d.x[t.c], d.y[t.c]);
        EXPECT_NEAR(sum, 0.8 * 15, 1e-9) << "round " << round;  // counter-clockwise, covering the box
        // The first round inserts in lattice order and the later ones in random order. Ties
        // between cocircular points may then fall differently, so only the count and the area are
        // compared.
        std::shuffle(order.begin(), order.end(), rng);
    }
}

TEST(Delaunay, EmptyCircleAndTriangleCountOnRandomPoints) {
    const Points p = randomPoints(3000, 11, 5, 6, -200, 300);
    const Delaunay d(p.x, p.y);
    const auto h = hull(p);
    // h holds corners only, which fits the formula as long as no further point lies on a side of
    // the hull, as with these random points.
    EXPECT_EQ(d.triangles.size(), 2 * p.x.size() - h.size() - 2);

    double hullArea = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        hullArea += h[i].first * h[(i + 1) % h.size()].second - h[(i + 1) % h.size()].first * h[i].second;
    hullArea = std::abs(hullArea) / 2;
    double sum = 0;
    for (const auto& t : d.triangles) sum += area(d, t);
    EXPECT_NEAR(sum, hullArea, 1e-9 * hullArea);

    // Empty circumcircles, checked in the unit square the triangulation works in.
    const double sx = 1.0 / (*std::max_element(p.x.begin(), p.x.end()) - *std::min_element(p.x.begin(), p.x.end()));
    const double sy = 1.0 / (*std::max_element(p.y.begin(), p.y.end()) - *std::min_element(p.y.begin(), p.y.end()));
    std::vector<double> nx(p.x.size()), ny(p.y.size());
    const double x0 = *std::min_element(p.x.begin(), p.x.end()), y0 = *std::min_element(p.y.begin(), p.y.end());
    // The ranges are about 1 and 500, so a circle in the scaled square is a long ellipse in the
    // original coordinates. Testing circles there would report violations for correct triangles.
    for (std::size_t i = 0; i < p.x.size(); ++i) nx[i] = (p.x[i] - x0) * sx, ny[i] = (p.y[i] - y0) * sy;
    std::size_t violations = 0;
    for (const auto& t : d.triangles) {
        const double ax = nx[t.a], ay = ny[t.a], bx = nx[t.b], by = ny[t.b], cx = nx[t.c], cy = ny[t.c];
        const double dd = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / dd;
        const double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / dd;
        const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
        for (std::size_t i = 0; i < nx.size(); ++i) {
            const double dx = nx[i] - ux, dy = ny[i] - uy;
            // The triangle's own corners lie on the circle and are skipped by index. The slack of
            // 1e-9 lets other points sit on the circle within rounding.
            if (int(i) != t.a && int(i) != t.b && int(i) != t.c && dx * dx + dy * dy < r2 * (1 - 1e-9)) ++violations;
        }
    }
    EXPECT_EQ(violations, 0u);
}

// A plane is reproduced inside the hull and nothing is answered outside, checked against the
// hull computed independently; a ring of points (long slivers across the middle) and a few scan
// lines stress the bucket grid.
TEST(Delaunay, InterpolatorReproducesAPlaneInsideTheHullOnly) {
    std::vector<Points> sets{randomPoints(2000, 5, -1, 1, 10, 12)};
    Points ring;
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> jitter(-1e-3, 1e-3);
    for (int i = 0; i < 2000; ++i) {
        const double a = 2 * M_PI * i / 2000;
        ring.x.push_back(std::cos(a) + jitter(rng));
        ring.y.push_back(std::sin(a) + jitter(rng));
    }
    sets.push_back(ring);
    Points lines;
    // Four rows 3 apart with points only 0.002 apart. Each row is shifted by 1e-4, so points in
    // neighbouring rows do not line up.
    for (int l = 0; l < 4; ++l)
        for (int i = 0; i < 500; ++i) lines.x.push_back(i * 0.002 + l * 1e-4), lines.y.push_back(l * 3.0);
    sets.push_back(lines);

    for (std::size_t s = 0; s < sets.size(); ++s) {
        const Points& p = sets[s];
        const Delaunay d(p.x, p.y);
        std::vector<double> z;
        // The values come from a plane, so linear interpolation must return it whichever triangles
        // were chosen.
        for (std::size_t i = 0; i < p.x.size(); ++i) z.push_back(3 - 2 * p.x[i] + 0.5 * p.y[i]);
        const auto f = d.interpolator(z);
        const auto h = hull(p);
        const auto [xlo, xhi] = std::minmax_element(p.x.begin(), p.x.end());
        const auto [ylo, yhi] = std::minmax_element(p.y.begin(), p.y.end());
        const double scale = std::max(*xhi - *xlo, *yhi - *ylo);
        std::uniform_real_distribution<double> qx(*xlo, *xhi), qy(*ylo, *yhi);
        int inside = 0;
        for (int q = 0; q < 4000; ++q) {
            const double x = qx(rng), y = qy(rng);
            const auto v = f(x, y);
            // Queries closer to the hull's edge than 1e-9 of the larger extent match neither
            // branch, since rounding decides on which side they fall.
            if (insideHull(h, x, y, 1e-9 * scale)) {
                ++inside;
                ASSERT_TRUE(v) << "set " << s << " at " << x << "," << y;
                EXPECT_NEAR(*v, 3 - 2 * x + 0.5 * y, 1e-9) << "set " << s;
            } else if (!insideHull(h, x, y, -1e-9 * scale)) {
                EXPECT_FALSE(v) << "set " << s << " at " << x << "," << y;
            }
        }
        // Guards against a run in which hardly any query landed inside and the value checks proved
        // nothing.
        EXPECT_GT(inside, 1000) << "set " << s;
    }
}

TEST(Delaunay, SharedEdgeGivesTheSameValueFromBothSides) {
    // The inner point lies inside the circle through the four corners, so no diagonal can stay and
    // it is joined to each corner.
    const Delaunay d({0, 1, 1, 0, 0.4}, {0, 0, 1, 1, 0.6});
    const auto f = d.interpolator({1, 4, -2, 7, 3});
    // The point (0.4, 0.6) is a vertex; every edge from it is shared. Probe along them.
    for (int v : {0, 1, 2, 3}) {
        const double t = 0.37;
        const double x = 0.4 + t * (d.x[v] - 0.4), y = 0.6 + t * (d.y[v] - 0.6);
        ASSERT_TRUE(f(x, y));
        // Linear along the edge from the inner value 3 to the corner's value: for corner 1 this is
        // 3 + 0.37 · (4 − 3) = 3.37.
        const double expected = 3 + t * (std::vector<double>{1, 4, -2, 7}[v] - 3);
        EXPECT_NEAR(*f(x, y), expected, 1e-12);
    }
}

TEST(Delaunay, ShortZLeavesTrianglesWithoutValuesAndTheFunctionOwnsItsData) {
    // A fan around (0, 0) with a far fifth point: only the triangles touching it lack a value.
    const Delaunay fan({0, 1, 0, -1, 5}, {0, 0, 1, 0, 5});
    // Four values for five points: index 4, at (5, 5), has none. (−0.2, 0.1) lies between points
    // 0, 2 and 3, which all have one.
    const auto partial = fan.interpolator({1, 2, 3, 4});
    EXPECT_TRUE(partial(-0.2, 0.1));
    EXPECT_FALSE(partial(2, 2));

    Delaunay d({0, 1, 0, 1}, {0, 0, 1, 1});
    const auto f = d.interpolator({1, 2, 3, 4});
    // The points and triangles are replaced after f was made. A function that still referred to d
    // would now miss the query or read the wrong points.
    d.x = {5, 6, 7, 8};
    d.triangles.clear();
    ASSERT_TRUE(f(0.25, 0.25));
    EXPECT_NEAR(*f(0.25, 0.25), 1 + 0.25 + 0.5, 1e-12);  // z = 1 + x + 2y
}

TEST(Delaunay, TrianglesWithIndicesOutsideThePointsAreIgnored) {
    Delaunay d({0, 1, 0}, {0, 0, 1});
    // Index 7 is past the end and −1 before the start, so using either would read outside the
    // point lists. The valid first triangle must still answer.
    d.triangles.push_back({0, 1, 7});
    d.triangles.push_back({-1, 1, 2});
    const auto f = d.interpolator({1, 1, 1});
    EXPECT_EQ(f(0.2, 0.2), 1.0);
}

struct HardCase {
    const char* name;
    Points points;
};

HardCase jitteredLattice() {
    HardCase c{"jitteredLattice", {}};
    std::mt19937_64 rng(21);
    // The jitter is about the spacing of neighbouring doubles at these coordinates, near 9e-16
    // around 7.2. Rows and circles are thus broken only in the last digits, where orientation
    // tests are hardest.
    std::uniform_real_distribution<double> j(-1e-15, 1e-15);
    for (int i = 0; i < 30; ++i)
        for (int k = 0; k < 25; ++k) c.points.x.push_back(i * 0.1 + j(rng)), c.points.y.push_back(k * 0.3 + j(rng));
    return c;
}

HardCase rotatedLattice() {
    HardCase c{"rotatedLattice", {}};  // a diamond: collinear runs along both diagonals
    // |i| + |k| equals the larger of |i + k| and |i − k|, so in x and y the points fill the square
    // from −12 to 12. All coordinates are whole numbers, so collinear and cocircular points are
    // exact.
    for (int i = -12; i <= 12; ++i)
        for (int k = -12; k <= 12; ++k)
            if (std::abs(i) + std::abs(k) <= 12) c.points.x.push_back(i + k), c.points.y.push_back(i - k);
    return c;
}

HardCase polarRings() {
    HardCase c{"polarRings", {}};  // concentric rings of cocircular points, and the centre
    c.points.x.push_back(0), c.points.y.push_back(0);
    // 15 rings of 72 points, 5 degrees apart, with the same angles on each ring, so points also
    // line up along rays from the centre.
    for (int r = 1; r <= 15; ++r)
        for (int a = 0; a < 72; ++a)
            c.points.x.push_back(r * std::cos(a * M_PI / 36)), c.points.y.push_back(r * std::sin(a * M_PI / 36));
    return c;
}

HardCase manyRepeats() {
    HardCase c{"manyRepeats", {}};
    std::mt19937_64 rng(2);
    std::uniform_int_distribution<int> u(0, 9);
    // 1500 draws fall on only 10 × 10 positions, so at least 1400 of them repeat an earlier point.
    for (int k = 0; k < 1500; ++k) c.points.x.push_back(u(rng) * 0.5), c.points.y.push_back(u(rng) * 7.0);
    return c;
}

class DelaunayHard : public ::testing::TestWithParam<HardCase> {};

// Degenerate inputs still give a proper triangulation: counter-clockwise triangles that tile the
// convex hull exactly, and a plane reproduced at their vertices' hull.
TEST_P(DelaunayHard, TilesTheHull) {
    const Points& p = GetParam().points;
    const Delaunay d(p.x, p.y);
    const auto h = hull(p);
    double hullArea = 0;
    for (std::size_t i = 0; i < h.size(); ++i)
        hullArea += h[i].first * h[(i + 1) % h.size()].second - h[(i + 1) % h.size()].first * h[i].second;
    // No absolute value is needed, as hull returns its corners counter-clockwise.
    hullArea /= 2;
    double sum = 0;
    for (const auto& t : d.triangles) {
        const double a = 0.5 * cross(d.x[t.a], d.y[t.a], d.x[t.b], d.y[t.b], d.x[t.c], d.y[t.c]);
        // Strictly positive: a triangle with no area would leave the sum unchanged and pass the
        // tiling check unnoticed.
        EXPECT_GT(a, 0);
        sum += a;
    }
    EXPECT_NEAR(sum, hullArea, 1e-9 * hullArea);
    std::vector<double> z;
    // z depends on position alone, so repeated points carry equal values and it does not matter
    // which copy became the vertex.
    for (std::size_t i = 0; i < p.x.size(); ++i) z.push_back(1 + p.x[i] - 2 * p.y[i]);
    const auto f = d.interpolator(z);
    // Every seventh point is queried at its own position, hull corners and skipped repeats among
    // them, and each must have a value.
    for (std::size_t i = 0; i < p.x.size(); i += 7) {
        const auto v = f(p.x[i], p.y[i]);
        ASSERT_TRUE(v);
        EXPECT_NEAR(*v, z[i], 1e-9);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, DelaunayHard,
                         ::testing::Values(jitteredLattice(), rotatedLattice(), polarRings(), manyRepeats()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace delaunay_test

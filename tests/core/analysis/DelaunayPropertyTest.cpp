// The triangulation as a property over many generated point sets (random, lattices plain, sheared
// and rotated, near-collinear runs, points on circles, duplicates, 1e-13 spacings, huge and tiny
// coordinates): every distinct point is a vertex, no triangle is flat, the count is 2n − 2 − h,
// and no point lies strictly inside a triangle's circumcircle in the unit square the data are
// stretched to. Every sign is settled here in exact integer arithmetic of the test's own, and
// gridding by triangulation over a sheared lattice follows a smooth function.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/analysis/Delaunay.hpp"
#include "core/analysis/GeometricPredicates.hpp"
#include "core/analysis/Gridding.hpp"

namespace delaunay_property_test {

using namespace lumetrax;

namespace {

// A signed integer in base 2^32, little-endian, only as fast as a test needs.
struct Big {
    bool negative = false;
    std::vector<std::uint32_t> digits;  // no leading zeros; empty for zero

    static Big of(std::uint64_t magnitude, bool negative, int shift) {
        Big r;
        std::vector<std::uint32_t> d(static_cast<std::size_t>(shift / 32) + 3, 0);
        const unsigned bits = static_cast<unsigned>(shift % 32);
        const unsigned __int128 wide = static_cast<unsigned __int128>(magnitude) << bits;
        for (std::size_t k = 0; k < 3; ++k)
            d[static_cast<std::size_t>(shift / 32) + k] = static_cast<std::uint32_t>(wide >> (32 * k));
        r.digits = std::move(d);
        r.negative = negative;
        r.normalise();
        return r;
    }

    void normalise() {
        while (!digits.empty() && digits.back() == 0) digits.pop_back();
        if (digits.empty()) negative = false;
    }

    int sign() const { return digits.empty() ? 0 : negative ? -1 : 1; }

    static int compareMagnitude(const Big& a, const Big& b) {
        if (a.digits.size() != b.digits.size()) return a.digits.size() < b.digits.size() ? -1 : 1;
        for (std::size_t i = a.digits.size(); i-- > 0;)
            if (a.digits[i] != b.digits[i]) return a.digits[i] < b.digits[i] ? -1 : 1;
        return 0;
    }

    friend Big operator+(const Big& a, const Big& b) {
        Big r;
        if (a.negative == b.negative) {
            r.negative = a.negative;
            std::uint64_t carry = 0;
            for (std::size_t i = 0; i < std::max(a.digits.size(), b.digits.size()) || carry; ++i) {
                const std::uint64_t s =
                    carry + (i < a.digits.size() ? a.digits[i] : 0) + (i < b.digits.size() ? b.digits[i] : 0);
                r.digits.push_back(static_cast<std::uint32_t>(s));
                carry = s >> 32;
            }
        } else {
            const bool aBigger = compareMagnitude(a, b) >= 0;
            const Big& big = aBigger ? a : b;
            const Big& small = aBigger ? b : a;
            r.negative = big.negative;
            std::int64_t borrow = 0;
            for (std::size_t i = 0; i < big.digits.size(); ++i) {
                std::int64_t d =
                    static_cast<std::int64_t>(big.digits[i]) - borrow - (i < small.digits.size() ? small.digits[i] : 0);
                borrow = d < 0 ? 1 : 0;
                if (d < 0) d += std::int64_t(1) << 32;
                r.digits.push_back(static_cast<std::uint32_t>(d));
            }
        }
        r.normalise();
        return r;
    }

    friend Big operator-(const Big& a, Big b) {
        b.negative = !b.negative;
        b.normalise();
        return a + b;
    }

    friend Big operator*(const Big& a, const Big& b) {
        Big r;
        if (a.digits.empty() || b.digits.empty()) return r;
        r.digits.assign(a.digits.size() + b.digits.size(), 0);
        for (std::size_t i = 0; i < a.digits.size(); ++i) {
            std::uint64_t carry = 0;
            for (std::size_t j = 0; j < b.digits.size(); ++j) {
                const std::uint64_t t = std::uint64_t(a.digits[i]) * b.digits[j] + r.digits[i + j] + carry;
                r.digits[i + j] = static_cast<std::uint32_t>(t);
                carry = t >> 32;
            }
            r.digits[i + b.digits.size()] += static_cast<std::uint32_t>(carry);
        }
        r.negative = a.negative != b.negative;
        r.normalise();
        return r;
    }
};

// Doubles of one axis as integers over a common power of two.
class Axis {
public:
    explicit Axis(const std::vector<double>& values) {
        lowest_ = 100000;
        for (double v : values) {
            if (v == 0 || !std::isfinite(v)) continue;
            int e;
            const auto m = static_cast<std::uint64_t>(std::ldexp(std::abs(std::frexp(v, &e)), 53));
            lowest_ = std::min(lowest_, e - 53 + __builtin_ctzll(m));
        }
    }
    Big operator()(double v) const {
        if (v == 0) return {};
        int e;
        const auto m = static_cast<std::uint64_t>(std::ldexp(std::abs(std::frexp(v, &e)), 53));
        const int zeros = __builtin_ctzll(m);
        return Big::of(m >> zeros, v < 0, e - 53 + zeros - lowest_);
    }

private:
    int lowest_;
};

struct Points {
    std::string name;
    std::vector<double> x, y;
};

// Exact predicates over one point set, in the coordinates of the set's own integers.
class Exact {
public:
    explicit Exact(const Points& p) : ax_(p.x), ay_(p.y), x_(p.x), y_(p.y) {
        const auto [xlo, xhi] = std::minmax_element(p.x.begin(), p.x.end());
        const auto [ylo, yhi] = std::minmax_element(p.y.begin(), p.y.end());
        w2_ = square(ax_(*xhi) - ax_(*xlo));
        h2_ = square(ay_(*yhi) - ay_(*ylo));
    }

    int orientation(int a, int b, int c) const {
        const Big bax = X(b) - X(a), bay = Y(b) - Y(a), cax = X(c) - X(a), cay = Y(c) - Y(a);
        return (bax * cay - bay * cax).sign();
    }

    // > 0 when d is strictly inside the circle through a, b, c (counter-clockwise) once the
    // bounding box is stretched to the unit square: the 4 × 4 lifted determinant, expanded along
    // the lifting column, every lift (x/w)² + (y/h)² taken times w²h².
    int inCircle(int a, int b, int c, int d) const {
        const int v[4] = {a, b, c, d};
        Big lift[4], ox[4], oy[4];
        for (int k = 0; k < 4; ++k) {
            ox[k] = X(v[k]);
            oy[k] = Y(v[k]);
            lift[k] = h2_ * square(ox[k]) + w2_ * square(oy[k]);
        }
        // det [x y lift 1] = Σ ± lift_k · det3 of the other rows' [x y 1].
        const auto det3 = [&](int i, int j, int k) {
            return ox[i] * (oy[j] - oy[k]) - oy[i] * (ox[j] - ox[k]) + (ox[j] * oy[k] - ox[k] * oy[j]);
        };
        const Big det =
            lift[0] * det3(1, 2, 3) - lift[1] * det3(0, 2, 3) + lift[2] * det3(0, 1, 3) - lift[3] * det3(0, 1, 2);
        return det.sign();
    }

private:
    static Big square(const Big& b) { return b * b; }
    Big X(int i) const { return ax_(x_[static_cast<std::size_t>(i)]); }
    Big Y(int i) const { return ay_(y_[static_cast<std::size_t>(i)]); }

    Axis ax_, ay_;
    const std::vector<double>& x_;
    const std::vector<double>& y_;
    Big w2_, h2_;
};

// The distinct points (first occurrences), and how many of them lie on the boundary of their
// convex hull, collinear boundary points included.
struct Hull {
    std::vector<int> distinct;
    std::size_t boundary = 0;
    bool flat = true;  // all on one line
};

Hull hullOf(const Points& p, const Exact& exact) {
    Hull h;
    std::map<std::pair<double, double>, int> first;
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        const std::pair<double, double> key{p.x[i] + 0.0, p.y[i] + 0.0};
        if (first.emplace(key, static_cast<int>(i)).second) h.distinct.push_back(static_cast<int>(i));
    }
    std::vector<int> s;
    for (const auto& entry : first) s.push_back(entry.second);  // sorted by (x, y)
    for (std::size_t k = 2; k < s.size() && h.flat; ++k) h.flat = exact.orientation(s[0], s[1], s[k]) == 0;
    if (h.flat) return h;
    // Monotone chain that pops only on a right turn, so that collinear boundary points stay.
    std::vector<int> chain;
    const auto build = [&](auto begin, auto end) {
        const std::size_t floor = chain.size();
        for (auto it = begin; it != end; ++it) {
            while (chain.size() >= floor + 2 && exact.orientation(chain[chain.size() - 2], chain.back(), *it) < 0)
                chain.pop_back();
            chain.push_back(*it);
        }
        chain.pop_back();
    };
    build(s.begin(), s.end());
    build(s.rbegin(), s.rend());
    h.boundary = chain.size();
    return h;
}

// Checks every property; `general` asks also that the result is the same for the set shuffled.
void expectProperTriangulation(const Points& p) {
    SCOPED_TRACE(p.name);
    const Delaunay d(p.x, p.y);
    const Exact exact(p);
    const Hull hull = hullOf(p, exact);
    const auto n = static_cast<int>(p.x.size());
    if (hull.flat) {
        EXPECT_TRUE(d.triangles.empty());
        return;
    }
    ASSERT_EQ(d.triangles.size(), 2 * hull.distinct.size() - 2 - hull.boundary);

    const std::set<int> wanted(hull.distinct.begin(), hull.distinct.end());
    std::set<int> vertices;
    std::set<std::pair<int, int>> directed;
    for (const auto& t : d.triangles) {
        for (int v : {t.a, t.b, t.c}) {
            ASSERT_TRUE(v >= 0 && v < n);
            EXPECT_TRUE(wanted.count(v)) << "vertex " << v << " is a repeat";
            vertices.insert(v);
        }
        ASSERT_GT(exact.orientation(t.a, t.b, t.c), 0) << t.a << " " << t.b << " " << t.c;
        for (auto e : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            EXPECT_TRUE(directed.insert(e).second) << "edge used twice the same way";
    }
    EXPECT_EQ(vertices, wanted);
    std::size_t unpaired = 0;
    for (const auto& e : directed) unpaired += directed.count({e.second, e.first}) ? 0 : 1;
    EXPECT_EQ(unpaired, hull.boundary);  // the edges without a partner make the hull

    // Empty circles: a filter in floating point on differences scaled to the unit square (the
    // errors then stay relative), exact arithmetic whenever it is not clearly decided.
    const auto [xlo, xhi] = std::minmax_element(p.x.begin(), p.x.end());
    const auto [ylo, yhi] = std::minmax_element(p.y.begin(), p.y.end());
    const double w = *xhi - *xlo, h = *yhi - *ylo;
    std::size_t inside = 0;
    for (const auto& t : d.triangles) {
        for (int q : hull.distinct) {
            if (q == t.a || q == t.b || q == t.c) continue;
            const auto dx = [&](int v) { return (p.x[std::size_t(v)] - p.x[std::size_t(q)]) / w; };
            const auto dy = [&](int v) { return (p.y[std::size_t(v)] - p.y[std::size_t(q)]) / h; };
            const double ax = dx(t.a), ay = dy(t.a), bx = dx(t.b), by = dy(t.b), cx = dx(t.c), cy = dy(t.c);
            const double al = ax * ax + ay * ay, bl = bx * bx + by * by, cl = cx * cx + cy * cy;
            const double det = al * (bx * cy - cx * by) + bl * (cx * ay - ax * cy) + cl * (ax * by - bx * ay);
            const double permanent = al * (std::abs(bx * cy) + std::abs(cx * by)) +
                                     bl * (std::abs(cx * ay) + std::abs(ax * cy)) +
                                     cl * (std::abs(ax * by) + std::abs(bx * ay));
            if (std::isfinite(det) && permanent > 1e-200 && std::abs(det) > 1e-12 * permanent) {
                inside += det > 0;
                continue;
            }
            inside += exact.inCircle(t.a, t.b, t.c, q) > 0;
        }
    }
    EXPECT_EQ(inside, 0u);
}

std::mt19937_64& rng() {
    static std::mt19937_64 generator(2718);
    return generator;
}

Points random(const std::string& name, std::size_t n, double x0, double x1, double y0, double y1) {
    std::uniform_real_distribution<double> ux(x0, x1), uy(y0, y1);
    Points p{name, {}, {}};
    for (std::size_t i = 0; i < n; ++i) p.x.push_back(ux(rng())), p.y.push_back(uy(rng()));
    return p;
}

// Lattice points (i, j) mapped by a 2 × 2 matrix and an offset, each coordinate rounded once.
Points lattice(const std::string& name, int ni, int nj, double a, double b, double c, double d, double x0 = 0,
               double y0 = 0, bool shuffle = false) {
    Points p{name, {}, {}};
    for (int i = 0; i < ni; ++i)
        for (int j = 0; j < nj; ++j) p.x.push_back(x0 + (a * i + b * j)), p.y.push_back(y0 + (c * i + d * j));
    if (shuffle) {
        std::vector<std::size_t> order(p.x.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::shuffle(order.begin(), order.end(), rng());
        Points q{name, {}, {}};
        for (std::size_t k : order) q.x.push_back(p.x[k]), q.y.push_back(p.y[k]);
        return q;
    }
    return p;
}

Points scaled(Points p, double factor, const std::string& name) {
    p.name = name;
    for (auto& v : p.x) v *= factor;
    for (auto& v : p.y) v *= factor;
    return p;
}

std::vector<Points> generatedSets() {
    std::vector<Points> sets;
    for (int k = 0; k < 4; ++k) sets.push_back(random("random" + std::to_string(k), 150 + 100 * k, 0, 1, 0, 1));
    sets.push_back(random("randomWide", 300, 5, 6, -200, 300));
    sets.push_back(lattice("integerLattice", 17, 13, 1, 0, 0, 1));
    sets.push_back(lattice("integerLatticeShuffled", 15, 15, 1, 0, 0, 1, 0, 0, true));
    sets.push_back(lattice("decimalLattice", 18, 14, 0.1, 0, 0, 2.5, 0.3, -7));
    for (int k = 0; k < 4; ++k) {
        const double angle = 0.05 + 0.4 * k, shear = 0.13 * (k + 1);
        sets.push_back(lattice("shearedRotatedLattice" + std::to_string(k), 20, 16, std::cos(angle),
                               shear * std::cos(angle) - std::sin(angle), std::sin(angle),
                               shear * std::sin(angle) + std::cos(angle), 0.1 * k, 3, k % 2 == 1));
    }
    sets.push_back(lattice("shearedLattice", 25, 12, 0.01, 0.0031, 0, 0.01));
    sets.push_back(lattice("fmodLattice", 1, 1, 0, 0, 0, 0));
    sets.back().x.clear(), sets.back().y.clear();
    for (int i = 1; i <= 400; ++i)
        sets.back().x.push_back(std::fmod(0.37 * i, 1)), sets.back().y.push_back(std::fmod(0.618034 * i, 1));
    {
        Points runs{"nearCollinearRuns", {}, {}};
        for (int r = 0; r < 6; ++r)
            for (int i = 0; i < 60; ++i) {
                const double t = 0.173 * i;
                runs.x.push_back(t);
                runs.y.push_back(0.3 * r + (0.1 + 0.01 * r) * t);  // rounded: a hair off the line
            }
        runs.x.push_back(5), runs.y.push_back(-3);
        sets.push_back(runs);
    }
    {
        Points circle{"roundedCircle", {}, {}};
        for (int i = 0; i < 300; ++i)
            circle.x.push_back(std::cos(0.0209 * i * 3.1)), circle.y.push_back(std::sin(0.0209 * i * 3.1));
        sets.push_back(circle);
        // Exactly cocircular: every integer point on the circle of radius 5 · 13 · 17 = 1105, and
        // its centre.
        Points exact{"integerCircle", {0}, {0}};
        for (int a = -1105; a <= 1105; ++a) {
            const int b2 = 1105 * 1105 - a * a;
            const int b = static_cast<int>(std::lround(std::sqrt(b2)));
            if (b * b != b2) continue;
            exact.x.push_back(a), exact.y.push_back(b);
            if (b != 0) exact.x.push_back(a), exact.y.push_back(-b);
        }
        sets.push_back(exact);
    }
    {
        Points repeats{"duplicates", {}, {}};
        std::uniform_int_distribution<int> u(0, 11);
        for (int k = 0; k < 600; ++k) repeats.x.push_back(u(rng()) * 0.5), repeats.y.push_back(u(rng()) * 7.0);
        repeats.x.push_back(-0.0), repeats.y.push_back(0);
        repeats.x.push_back(0), repeats.y.push_back(-0.0);
        sets.push_back(repeats);
    }
    {
        Points fine = lattice("spacing1e-13", 12, 12, 1e-13, 0, 0, 1e-13, 1.0, 2.0);
        Points jittered = fine;
        jittered.name = "spacing1e-13Jittered";
        std::uniform_int_distribution<int> u(-3, 3);
        for (auto& v : jittered.x) v += u(rng()) * 1e-16;
        sets.push_back(fine);
        sets.push_back(jittered);
        Points far = random("spacing1e-13WithFarPoints", 100, 1, 1 + 1e-12, 1, 1 + 1e-12);
        far.x.push_back(0), far.y.push_back(0);
        far.x.push_back(3), far.y.push_back(1);
        sets.push_back(far);
    }
    const Points base = lattice("skewBase", 14, 11, 0.7, 0.29, 0.11, 0.9);
    sets.push_back(scaled(base, 1e200, "huge"));
    sets.push_back(scaled(base, 1e-300, "tiny"));
    sets.push_back(scaled(random("r", 200, -1, 1, -1, 1), 1e300, "hugeRandom"));
    sets.push_back(scaled(random("r", 200, -1, 1, -1, 1), 1e-305, "tinyRandom"));
    {
        Points mixed = random("hugeAndTinyAxes", 200, 0, 1, 0, 1);
        for (auto& v : mixed.x) v *= 1e250;
        for (auto& v : mixed.y) v *= 1e-250;
        sets.push_back(mixed);
    }
    sets.push_back(Points{"collinear", {0, 1, 2, 3, 4.5}, {1, 2, 3, 4, 5.5}});
    sets.push_back(Points{"collinearAndOne", {0, 1, 2, 3, 4.5, 1}, {1, 2, 3, 4, 5.5, 0}});
    return sets;
}

}  // namespace

class DelaunayGenerated : public ::testing::TestWithParam<Points> {};

TEST_P(DelaunayGenerated, IsAProperDelaunayTriangulation) {
    expectProperTriangulation(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Sets, DelaunayGenerated, ::testing::ValuesIn(generatedSets()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// Three of five points on one line x + y = const in decimal: as typed, the middle point lies a
// hair outside the chord of the other two and all five are in convex position (three triangles);
// computed by fmod, it lies a hair inside, which makes four triangles, one a sliver. Either way
// no point is lost, which a fixed tolerance did.
TEST(DelaunayProperties, FivePointsNearALine) {
    const Points typed{"typed", {0.37, 0.74, 0.11, 0.48, 0.85}, {0.618034, 0.236068, 0.854102, 0.472136, 0.09017}};
    EXPECT_EQ(Delaunay(typed.x, typed.y).triangles.size(), 3u);
    expectProperTriangulation(typed);

    Points computed{"computed", {}, {}};
    for (int i = 1; i <= 5; ++i)
        computed.x.push_back(std::fmod(0.37 * i, 1)), computed.y.push_back(std::fmod(0.618034 * i, 1));
    const Exact exact(computed);
    EXPECT_GT(exact.orientation(2, 4, 3), 0);  // (0.48, 0.472136) strictly inside the hull
    EXPECT_EQ(Delaunay(computed.x, computed.y).triangles.size(), 4u);
    expectProperTriangulation(computed);
}

// The sign convention and the stretch of the checker itself, on cases worked by hand.
TEST(DelaunayProperties, ExactCheckerAgreesWithHandWorkedCases) {
    const Points square{"square", {0, 2, 2, 0, 1, 1, 3}, {0, 0, 1, 1, 0.5, 1.2, 0.5}};
    const Exact e(square);  // box 3 × 1.2
    EXPECT_EQ(e.orientation(0, 1, 2), 1);
    EXPECT_EQ(e.orientation(0, 2, 1), -1);
    EXPECT_EQ(e.orientation(0, 4, 2), 0);
    EXPECT_EQ(e.inCircle(0, 1, 2, 3), 0);  // a rectangle's corners are cocircular in any stretch
    EXPECT_EQ(e.inCircle(0, 1, 2, 4), 1);
    EXPECT_EQ(e.inCircle(0, 2, 1, 4), -1);
    EXPECT_EQ(e.inCircle(0, 1, 2, 6), -1);
}

// The predicates the triangulation stands on, against the checker's arithmetic, where the fast
// evaluation is least sure: nearly cocircular and nearly collinear points, at magnitudes from
// subnormal to near overflow and in boxes of every aspect ratio.
TEST(DelaunayProperties, PredicatesAgreeWithExactArithmetic) {
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), unit(-1, 1);
    std::uniform_int_distribution<int> ulps(-4, 4), exponent(-1000, 1000), aspect(-60, 60);
    std::size_t zeros = 0, mismatches = 0;
    for (int k = 0; k < 4000; ++k) {
        const double scale = std::ldexp(1.0, exponent(rng()) / 4), stretch = std::ldexp(1.0, aspect(rng()));
        const double cx = unit(rng()) * scale, cy = unit(rng()) * scale * stretch;
        Points p{"quad", {}, {}};
        for (int i = 0; i < 4; ++i) {
            const double t = angle(rng());
            double x = cx + scale * std::cos(t), y = cy + scale * stretch * std::sin(t);
            for (int n = ulps(rng()); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, n > 0 ? HUGE_VAL : -HUGE_VAL);
            p.x.push_back(x), p.y.push_back(y);
        }
        if (k % 3 == 0) {  // the fourth point on the line through the first two, give or take
            const double t = unit(rng());
            p.x[3] = p.x[0] + t * (p.x[1] - p.x[0]), p.y[3] = p.y[0] + t * (p.y[1] - p.y[0]);
        }
        if (k % 5 == 1) {  // a rectangle's corners: cocircular in every stretch
            p.x[1] = p.x[2], p.y[1] = p.y[0];
            p.x[3] = p.x[0], p.y[3] = p.y[2];
        }
        // The box the circles are stretched in: a little beyond the points.
        p.x.push_back(cx - 1.5 * scale), p.y.push_back(cy - 1.5 * scale * stretch);
        p.x.push_back(cx + 1.5 * scale), p.y.push_back(cy + 1.5 * scale * stretch);
        const Exact exact(p);
        const auto box = GeometricPredicates::UnitSquare::of(p.x[4], p.x[5], p.y[4], p.y[5]);
        const int o = GeometricPredicates::orientation(p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2]);
        mismatches += o != exact.orientation(0, 1, 2);
        mismatches += GeometricPredicates::orientation(p.x[0], p.y[0], p.x[1], p.y[1], p.x[3], p.y[3]) !=
                      exact.orientation(0, 1, 3);
        const int c =
            GeometricPredicates::inCircle(box, p.x[0], p.y[0], p.x[1], p.y[1], p.x[2], p.y[2], p.x[3], p.y[3]);
        mismatches += c != exact.inCircle(0, 1, 2, 3);
        zeros += c == 0;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(zeros, 500u);  // the rectangles
}

// Gridding by triangulation over a tilted, sheared scan of a smooth surface: every node inside
// the scanned area gets a value within the linear interpolation error of the surface.
TEST(DelaunayProperties, GriddingAShearedLatticeFollowsASmoothSurface) {
    const double theta = 0.3, c = std::cos(theta), s = std::sin(theta), step = 0.05, shear = 0.017;
    const int side = 40;
    const auto f = [](double x, double y) { return std::sin(2 * x) * std::cos(3 * y) + x * y; };
    std::vector<double> x, y, z;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double u = step * i + shear * j, v = step * j;
            x.push_back(c * u - s * v);
            y.push_back(s * u + c * v);
            z.push_back(f(x.back(), y.back()));
        }
    const Grid g = Gridder::grid(x, y, z, Gridding::triangulation, 35, 35);
    ASSERT_EQ(g.x.size(), 35u);
    // Linear interpolation over a triangle errs by at most half its longest edge squared times
    // the largest second derivative: edges here are at most 0.084 long (the longer diagonal of a
    // cell), and the Hessian's norm stays below 13 + 1.
    const double bound = 0.5 * 0.084 * 0.084 * 14;
    int checked = 0;
    for (std::size_t a = 0; a < g.x.size(); ++a)
        for (std::size_t b = 0; b < g.y.size(); ++b) {
            // Back to lattice coordinates; nodes well inside the scanned parallelogram only.
            const double u = c * g.x[a] + s * g.y[b], v = -s * g.x[a] + c * g.y[b];
            const double j = v / step, i = (u - shear * j) / step;
            if (i < 0.01 || j < 0.01 || i > side - 1.01 || j > side - 1.01) continue;
            ++checked;
            ASSERT_TRUE(g.z[a][b]) << "node " << a << "," << b;
            EXPECT_NEAR(*g.z[a][b], f(g.x[a], g.y[b]), bound) << "node " << a << "," << b;
        }
    EXPECT_GT(checked, 400);
}

}  // namespace delaunay_property_test

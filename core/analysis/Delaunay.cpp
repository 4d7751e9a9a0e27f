// Bowyer–Watson triangulation (A. Bowyer, D. F. Watson, Comput. J. 24, 1981) on exact geometric
// predicates, and the bucketed linear interpolator over the result.
//
// Insertion keeps the classic definition: the cavity of a new point is every triangle whose
// circumcircle holds it strictly inside, the hole is re-triangulated from its boundary, and the
// triangle list keeps creation order. Every decision is a sign taken by GeometricPredicates, which
// is exact, so the triangulation stays Delaunay at every step and its cavities are star-shaped
// from the new point: no new triangle is flat, and no point is swallowed by a cavity that grew
// past it. Tolerances here would make points lying within them of a cavity edge vanish.
//
// The enclosing super-triangle is taken to infinity: the hull edges carry "ghost" triangles with
// one vertex at infinity, whose circumcircle is the open half-plane beyond the edge together with
// the open edge itself (the limit of circles through the edge's ends and a point moving away).
// At that limit the finite triangles cover the convex hull exactly, without notches.
//
// Instead of testing every triangle per point, the cavity is grown from the triangle that holds
// the point (a walk over neighbour links started near the last point inserted in the same region)
// across neighbours whose circumcircle holds it; for a Delaunay triangulation that set is
// connected, so both give the same triangles.
//
// Circles are those of the data's bounding box stretched to the unit square, so that x and y in
// different units weigh alike; the in-circle test takes that stretch exactly. It sees
// each axis scaled by a power of two (exact, and harmless to every sign) so that its
// floating-point filter works inside the normal range whatever the units.
#include "core/analysis/Delaunay.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "core/analysis/GeometricPredicates.hpp"
#include "core/model/HugePages.hpp"
#include "core/model/TaskControl.hpp"

namespace lumetrax {

namespace {

constexpr double kBarycentricTolerance = -1e-9;

// Smallest and largest finite value; false when there is none.
bool finiteRange(const std::vector<double>& v, double& lo, double& hi) {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (double e : v) {
        if (!std::isfinite(e)) continue;
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    return lo <= hi;
}

// A usable axis: some extent, and a span that does not overflow.
bool usableRange(const std::vector<double>& v, double& lo, double& hi) {
    return finiteRange(v, lo, hi) && hi > lo && std::isfinite(hi - lo);
}

class Builder {
public:
    Builder(const std::vector<double>& x, const std::vector<double>& y, int n, double xmin, double xmax, double ymin,
            double ymax)
        : n_(n), infinite_(n) {
        const auto s = static_cast<std::size_t>(n);
        pt_.resize(s + 1);
        skip_.assign(s, false);
        for (std::size_t i = 0; i < s; ++i) skip_[i] = !std::isfinite(x[i]) || !std::isfinite(y[i]);
        const int xScale = exactScale(x, xmax - xmin), yScale = exactScale(y, ymax - ymin);
        for (std::size_t i = 0; i < s; ++i) {
            if (skip_[i]) continue;
            // + 0.0 turns a negative zero into a positive one so that equal points compare equal.
            pt_[i] = {std::ldexp(x[i], xScale) + 0.0, std::ldexp(y[i], yScale) + 0.0};
        }
        box_ = GeometricPredicates::UnitSquare::of(std::ldexp(xmin, xScale), std::ldexp(xmax, xScale),
                                                   std::ldexp(ymin, yScale), std::ldexp(ymax, yScale));
        markDuplicates();

        // The hint grid only steers the search; it works on the unit square of the data.
        hintSize_ = static_cast<int>(std::clamp(std::sqrt(n / 4.0), 1.0, 1024.0));
        hintScaleX_ = hintSize_ / (box_.x1 - box_.x0);
        hintScaleY_ = hintSize_ / (box_.y1 - box_.y0);
        hint_.assign(static_cast<std::size_t>(hintSize_) * static_cast<std::size_t>(hintSize_), -1);

        vertexTri_.assign(s + 1, -1);
        startAt_.assign(s + 1, -1);
        endAt_.assign(s + 1, -1);
        // Some 2n triangles are read in the order of the walks, all over the list: on huge pages
        // a million points' triangles take a few hundred address translations, not twenty thousand.
        tris_ = reservedForFilling<Tri>(2 * s + 16);
    }

    std::vector<Delaunay::Triangle> run() {
        const std::vector<int> order = insertionOrder();
        int first[3];
        if (!seedTriangle(order, first)) return {};
        // In blocks, so that the loop of insertions stays as it is between two looks at the cancel.
        constexpr std::size_t block = 4096;
        for (std::size_t begin = 0; begin < order.size(); begin += block) {
            TaskControl::check();
            const std::size_t end = std::min(order.size(), begin + block);
            for (std::size_t k = begin; k < end; ++k) {
                const int i = order[k];
                if (i != first[0] && i != first[1] && i != first[2]) insert(i);
            }
        }

        std::vector<std::pair<std::uint64_t, Delaunay::Triangle>> kept;
        kept.reserve(liveCount_);
        for (const Tri& t : tris_) {
            if (t.seq == 0 || t.ghost) continue;
            kept.push_back({t.seq, {t.v[0], t.v[1], t.v[2]}});
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Delaunay::Triangle> out;
        out.reserve(kept.size());
        for (const auto& k : kept) out.push_back(k.second);
        return out;
    }

private:
    // Counter-clockwise; a ghost has the vertex at infinity in any position, and its finite edge
    // runs clockwise around the hull (the hull lies right of it).
    struct Tri {
        int v[3];
        int nb[3];          // neighbour across edge v[k] → v[k+1], or -1
        std::uint64_t seq;  // creation order; 0 marks a free slot
        std::uint32_t visit;
        bool ghost;
        bool bad;
    };

    struct Edge {
        std::uint64_t seq;  // of the cavity triangle it came from, then its edge index: creation order
        int k;
        int u, w;     // in the direction of the cavity triangle
        int outside;  // the triangle across it
        int outsideEdge;
    };

    struct Point {
        double x, y;
    };

    // The power of two that brings an axis's extent to [1, 2), so that the fast in-circle test
    // works far from overflow and underflow whatever the units; 0 when it would round some
    // coordinate (pushing it into the subnormal range).
    static int exactScale(const std::vector<double>& v, double extent) {
        const int scale = -std::ilogb(extent);
        for (double e : v)
            if (std::isfinite(e) && std::ldexp(std::ldexp(e, scale), -scale) != e) return 0;
        return scale;
    }

    void markDuplicates() {
        std::vector<int> order;
        order.reserve(static_cast<std::size_t>(n_));
        for (int i = 0; i < n_; ++i)
            if (!skip_[static_cast<std::size_t>(i)]) order.push_back(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            const auto ua = static_cast<std::size_t>(a), ub = static_cast<std::size_t>(b);
            if (pt_[ua].x != pt_[ub].x) return pt_[ua].x < pt_[ub].x;
            if (pt_[ua].y != pt_[ub].y) return pt_[ua].y < pt_[ub].y;
            return a < b;
        });
        for (std::size_t k = 1; k < order.size(); ++k) {
            const auto a = static_cast<std::size_t>(order[k - 1]), b = static_cast<std::size_t>(order[k]);
            if (pt_[a].x == pt_[b].x && pt_[a].y == pt_[b].y) skip_[b] = true;
        }
    }

    const Point& at(int v) const { return pt_[static_cast<std::size_t>(v)]; }
    Tri& tri(int t) { return tris_[static_cast<std::size_t>(t)]; }
    const Tri& tri(int t) const { return tris_[static_cast<std::size_t>(t)]; }
    bool live(int t) const { return t >= 0 && tri(t).seq != 0; }

    int orientation(int a, int b, int c) const {
        return GeometricPredicates::orientation(at(a).x, at(a).y, at(b).x, at(b).y, at(c).x, at(c).y);
    }

    // Whether p lies strictly inside the circumcircle of t; for a ghost, strictly beyond its hull
    // edge or on the open edge.
    bool inCircle(const Tri& t, int p) const {
        if (!t.ghost) {
            const Point &a = at(t.v[0]), &b = at(t.v[1]), &c = at(t.v[2]), &q = at(p);
            return GeometricPredicates::inCircle(box_, a.x, a.y, b.x, b.y, c.x, c.y, q.x, q.y) > 0;
        }
        int k = 0;
        while (t.v[k] != infinite_) ++k;
        const int u = t.v[(k + 1) % 3], w = t.v[(k + 2) % 3];
        const int side = orientation(u, w, p);
        if (side != 0) return side > 0;
        // On the line of the edge: inside exactly between its ends.
        const Point &a = at(u), &b = at(w), &q = at(p);
        if (a.x != b.x) return (a.x < q.x && q.x < b.x) || (b.x < q.x && q.x < a.x);
        return (a.y < q.y && q.y < b.y) || (b.y < q.y && q.y < a.y);
    }

    int allocate(int a, int b, int c) {
        int index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<int>(tris_.size());
            tris_.emplace_back();
        }
        Tri& t = tri(index);
        t.v[0] = a, t.v[1] = b, t.v[2] = c;
        t.nb[0] = t.nb[1] = t.nb[2] = -1;
        t.ghost = a == infinite_ || b == infinite_ || c == infinite_;
        t.seq = ++created_;
        t.visit = 0;
        t.bad = false;
        ++liveCount_;
        return index;
    }

    // Position along a Hilbert curve through a 2^16 × 2^16 grid over the bounding box.
    std::uint32_t hilbertKey(int p) const {
        constexpr std::uint32_t side = 1u << 16;
        const auto cell = [](double v) {
            return static_cast<std::uint32_t>(std::clamp(v * side, 0.0, static_cast<double>(side - 1)));
        };
        std::uint32_t hx = cell((at(p).x - box_.x0) / (box_.x1 - box_.x0));
        std::uint32_t hy = cell((at(p).y - box_.y0) / (box_.y1 - box_.y0));
        std::uint32_t key = 0;
        for (std::uint32_t s = side / 2; s > 0; s /= 2) {
            const std::uint32_t rx = (hx & s) ? 1 : 0, ry = (hy & s) ? 1 : 0;
            key += s * s * ((3 * rx) ^ ry);
            if (ry == 0) {  // rotate the quadrant so that the curve's pieces join
                if (rx == 1) hx = side - 1 - hx, hy = side - 1 - hy;
                std::swap(hx, hy);
            }
        }
        return key;
    }

    // The points to insert, in a biased randomised order (N. Amenta, S. Choi, G. Rote, "Incremental
    // constructions con BRIO", SoCG 2003): shuffled, cut into rounds that double in size, each
    // round along a Hilbert curve. Scanned input (a lattice row by row) in index order would keep
    // a fan of long thin triangles over the last row and make every cavity as wide as the data;
    // random rounds keep cavities small, the curve keeps consecutive points close.
    std::vector<int> insertionOrder() const {
        std::vector<int> order;
        for (int i = 0; i < n_; ++i)
            if (!skip_[static_cast<std::size_t>(i)]) order.push_back(i);
        std::uint64_t state = 0x9E3779B97F4A7C15ull;  // fixed: the same input gives the same triangles
        for (std::size_t i = order.size(); i > 1; --i) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            std::swap(order[i - 1], order[state % i]);
        }
        std::vector<std::pair<std::uint32_t, int>> keyed(order.size());
        for (std::size_t k = 0; k < order.size(); ++k) keyed[k] = {hilbertKey(order[k]), order[k]};
        for (std::size_t end = keyed.size(); end > 0;) {
            const std::size_t begin = end > 64 ? end / 2 : 0;
            std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(begin),
                      keyed.begin() + static_cast<std::ptrdiff_t>(end));
            end = begin;
        }
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = keyed[k].second;
        return order;
    }

    // The first three points of the order that are not collinear, as a counter-clockwise triangle
    // with its three ghosts; false when every point lies on one line.
    bool seedTriangle(const std::vector<int>& order, int (&first)[3]) {
        int a = -1, b = -1, c = -1;
        for (int i : order) {
            if (c >= 0) break;
            if (a < 0)
                a = i;
            else if (b < 0)
                b = i;
            else if (orientation(a, b, i) != 0)
                c = i;
        }
        if (c < 0) return false;
        if (orientation(a, b, c) < 0) std::swap(a, b);
        first[0] = a, first[1] = b, first[2] = c;
        const int inner = allocate(a, b, c);
        // Across each edge u → w of the triangle, the ghost w → u → infinity.
        const int g[3] = {allocate(b, a, infinite_), allocate(c, b, infinite_), allocate(a, c, infinite_)};
        for (int k = 0; k < 3; ++k) {
            tri(inner).nb[k] = g[k];
            tri(g[k]).nb[0] = inner;
            // Ghost k runs w → u → ∞; its edge u → ∞ meets the ghost of the edge that starts at
            // u's predecessor, which runs ∞ → u.
            tri(g[k]).nb[1] = g[(k + 2) % 3];
            tri(g[k]).nb[2] = g[(k + 1) % 3];
        }
        for (int v : {a, b, c}) vertexTri_[static_cast<std::size_t>(v)] = inner;
        for (int v : {a, b, c}) hint_[hintCell(v)] = v;
        lastTri_ = inner;
        return true;
    }

    std::size_t hintCell(int p) const {
        const auto cell = [&](double v) {
            return static_cast<std::size_t>(std::clamp(v, 0.0, static_cast<double>(hintSize_ - 1)));
        };
        return cell((at(p).x - box_.x0) * hintScaleX_) * static_cast<std::size_t>(hintSize_) +
               cell((at(p).y - box_.y0) * hintScaleY_);
    }

    // A live triangle near p: one touching a recently inserted point of p's cell or a cell
    // around it, else the last one made.
    int startTriangle(int p) const {
        const auto g = static_cast<std::ptrdiff_t>(hintSize_);
        const std::size_t home = hintCell(p);
        const auto ci = static_cast<std::ptrdiff_t>(home) / g, cj = static_cast<std::ptrdiff_t>(home) % g;
        for (std::ptrdiff_t r = 0; r <= 2; ++r) {
            for (std::ptrdiff_t i = ci - r; i <= ci + r; ++i) {
                for (std::ptrdiff_t j = cj - r; j <= cj + r; ++j) {
                    if (i < 0 || j < 0 || i >= g || j >= g) continue;
                    if (std::max(std::abs(i - ci), std::abs(j - cj)) != r) continue;
                    const int v = hint_[static_cast<std::size_t>(i * g + j)];
                    if (v >= 0 && live(vertexTri_[static_cast<std::size_t>(v)]))
                        return vertexTri_[static_cast<std::size_t>(v)];
                }
            }
        }
        return lastTri_;
    }

    // A triangle whose circumcircle holds p: the finite triangle that holds it, or the ghost
    // beyond the hull edge that the walk crossed. The walk crosses an edge p lies strictly
    // beyond; -1 when it does not end (which a Delaunay triangulation rules out).
    int walk(int start, int p) const {
        int t = start;
        if (tri(t).ghost) {
            int k = 0;
            while (tri(t).v[k] != infinite_) ++k;
            t = tri(t).nb[(k + 1) % 3];  // across the finite edge
        }
        std::size_t steps = 0;
        unsigned rotation = static_cast<unsigned>(p);
        while (live(t)) {
            if (++steps > liveCount_ + 16) return -1;
            const Tri& here = tri(t);
            if (here.ghost) return t;
            int next = -1;
            // Varying the first edge tried is cheap insurance against long detours.
            const unsigned first = rotation++ % 3;
            for (unsigned j = 0; j < 3; ++j) {
                const unsigned k = (first + j) % 3;
                if (orientation(here.v[k], here.v[(k + 1) % 3], p) < 0) {
                    next = here.nb[k];
                    break;
                }
            }
            if (next < 0) return t;
            t = next;
        }
        return -1;
    }

    void addBoundary(int s, int k, int outside) {
        const Tri& t = tri(s);
        Edge e{t.seq, k, t.v[k], t.v[(k + 1) % 3], outside, -1};
        const Tri& o = tri(outside);
        for (int j = 0; j < 3; ++j)
            if (o.v[j] == e.w && o.v[(j + 1) % 3] == e.u) e.outsideEdge = j;
        boundary_.push_back(e);
    }

    void growCavity(int seed, int p) {
        Tri& first = tri(seed);
        first.visit = stamp_;
        first.bad = true;
        cavity_.push_back(seed);
        stack_.assign(1, seed);
        while (!stack_.empty()) {
            const int s = stack_.back();
            stack_.pop_back();
            for (int k = 0; k < 3; ++k) {
                const int nb = tri(s).nb[k];
                Tri& o = tri(nb);
                if (o.visit != stamp_) {
                    o.visit = stamp_;
                    o.bad = inCircle(o, p);
                    if (o.bad) {
                        cavity_.push_back(nb);
                        stack_.push_back(nb);
                    }
                }
                if (!o.bad) addBoundary(s, k, nb);
            }
        }
    }

    // A triangle whose circumcircle holds p, found by testing them all; a safety net behind the
    // walk that exact arithmetic should never need.
    int scanForSeed(int p) const {
        for (std::size_t t = 0; t < tris_.size(); ++t)
            if (tris_[t].seq != 0 && inCircle(tris_[t], p)) return static_cast<int>(t);
        return -1;
    }

    void insert(int p) {
        ++stamp_;
        cavity_.clear();
        boundary_.clear();
        int seed = walk(startTriangle(p), p);
        if (seed < 0 || !inCircle(tri(seed), p)) seed = scanForSeed(p);
        if (seed < 0) return;
        growCavity(seed, p);

        for (int s : cavity_) {
            tri(s).seq = 0;
            free_.push_back(s);
            --liveCount_;
        }
        std::sort(boundary_.begin(), boundary_.end(),
                  [](const Edge& a, const Edge& b) { return a.seq != b.seq ? a.seq < b.seq : a.k < b.k; });

        made_.clear();
        for (const Edge& e : boundary_) {
            const int t = allocate(e.u, e.w, p);
            tri(t).nb[0] = e.outside;
            tri(e.outside).nb[e.outsideEdge] = t;
            const auto u = static_cast<std::size_t>(e.u), w = static_cast<std::size_t>(e.w);
            startAt_[u] = t;
            endAt_[w] = t;
            made_.push_back(t);
        }
        // Around p: the neighbour across w → p starts at w, the one across p → u ends at u.
        // Every boundary edge made one triangle, so the links close into a ring.
        for (int t : made_) {
            Tri& here = tri(t);
            const auto u = static_cast<std::size_t>(here.v[0]), w = static_cast<std::size_t>(here.v[1]);
            here.nb[1] = startAt_[w];
            here.nb[2] = endAt_[u];
            if (!here.ghost) {
                vertexTri_[u] = vertexTri_[w] = vertexTri_[static_cast<std::size_t>(p)] = t;
                lastTri_ = t;
            }
        }
        hint_[hintCell(p)] = p;
    }

    int n_;
    int infinite_;                         // the index of the vertex at infinity, after the points
    std::vector<Point> pt_;                // each axis scaled by a power of two
    GeometricPredicates::UnitSquare box_;  // the points' bounding box, circles are taken in
    std::vector<bool> skip_;
    std::vector<Tri> tris_;
    std::vector<int> free_;
    std::vector<int> vertexTri_;
    std::vector<int> startAt_, endAt_;
    std::vector<int> hint_;
    int hintSize_ = 1;
    double hintScaleX_ = 1, hintScaleY_ = 1;
    int lastTri_ = -1;
    std::size_t liveCount_ = 0;
    std::uint64_t created_ = 0;
    std::uint32_t stamp_ = 0;
    std::vector<int> cavity_, stack_, made_;
    std::vector<Edge> boundary_;
};

}  // namespace

Delaunay::Delaunay(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)) {
    const std::size_t count = std::min(x.size(), y.size());
    // Indices are stored as int; the vertex at infinity follows the points.
    if (count < 3 || count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 1)) return;
    double xmin, xmax, ymin, ymax;
    if (!usableRange(x, xmin, xmax) || !usableRange(y, ymin, ymax)) return;
    triangles = Builder(x, y, static_cast<int>(count), xmin, xmax, ymin, ymax).run();
}

namespace {

// The bucket grid of the interpolator and everything a query needs, shared by copies of the
// returned function.
struct Located {
    std::vector<double> x, y, z;
    std::vector<Delaunay::Triangle> triangles;
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    int g = 1;
    std::vector<std::uint32_t> start;  // bucket b holds items[start[b] ..< start[b + 1]]
    std::vector<std::uint32_t> items;  // triangle indices, in list order within each bucket

    // Which of g buckets along lo ... hi holds v (truncated, clamped before conversion).
    static int bucket(double v, double lo, double hi, int g) {
        const double f = (v - lo) / (hi - lo) * g;
        if (!(f > 0)) return 0;
        if (f >= g - 1) return g - 1;
        return static_cast<int>(f);
    }

    // Registers every triangle in the buckets it may cover, or gives up (false) once more than
    // limit entries would be needed. A triangle is registered, row by row of buckets, only where
    // it reaches into the row: long slivers (points along a ring or a few scan lines) would
    // otherwise fill most of their bounding box.
    bool build(int buckets, std::size_t limit) {
        g = buckets;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> entries;  // (bucket, triangle)
        const double spanX = xmax - xmin, spanY = ymax - ymin;
        const double padX = 1e-9 * spanX + 1e-12 * std::max(std::abs(xmin), std::abs(xmax));
        const double padY = 1e-9 * spanY + 1e-12 * std::max(std::abs(ymin), std::abs(ymax));
        const std::size_t usable = std::min({x.size(), y.size(), z.size()});
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            const auto& tri = triangles[t];
            const int v[3] = {tri.a, tri.b, tri.c};
            bool valid = true;
            for (int e : v) valid = valid && e >= 0 && static_cast<std::size_t>(e) < usable;
            if (!valid) continue;
            double vx[3], vy[3];
            for (int k = 0; k < 3; ++k)
                vx[k] = x[static_cast<std::size_t>(v[k])], vy[k] = y[static_cast<std::size_t>(v[k])];
            const int i0 = bucket(std::min({vx[0], vx[1], vx[2]}), xmin, xmax, g);
            const int i1 = bucket(std::max({vx[0], vx[1], vx[2]}), xmin, xmax, g);
            const int j0 = bucket(std::min({vy[0], vy[1], vy[2]}), ymin, ymax, g);
            const int j1 = bucket(std::max({vy[0], vy[1], vy[2]}), ymin, ymax, g);
            for (int j = j0; j <= j1; ++j) {
                int ia = i0, ib = i1;
                if (i0 != i1 && j0 != j1) {
                    const double lo = ymin + spanY * j / g - padY, hi = ymin + spanY * (j + 1) / g + padY;
                    double xlo = std::numeric_limits<double>::infinity(), xhi = -xlo;
                    for (int k = 0; k < 3; ++k) {
                        const double ax = vx[k], ay = vy[k], bx = vx[(k + 1) % 3], by = vy[(k + 1) % 3];
                        double t0 = 0, t1 = 1;
                        if (ay == by) {
                            if (ay < lo || ay > hi) continue;
                        } else {
                            const double ta = (lo - ay) / (by - ay), tb = (hi - ay) / (by - ay);
                            t0 = std::max(0.0, std::min(ta, tb));
                            t1 = std::min(1.0, std::max(ta, tb));
                            if (t0 > t1) continue;
                        }
                        for (double s : {t0, t1}) {
                            const double px = ax + s * (bx - ax);
                            xlo = std::min(xlo, px);
                            xhi = std::max(xhi, px);
                        }
                    }
                    if (xlo > xhi) continue;
                    ia = std::max(i0, bucket(xlo - padX, xmin, xmax, g));
                    ib = std::min(i1, bucket(xhi + padX, xmin, xmax, g));
                }
                for (int i = ia; i <= ib; ++i) {
                    if (entries.size() >= limit) return false;
                    entries.push_back({static_cast<std::uint32_t>(i * g + j), static_cast<std::uint32_t>(t)});
                }
            }
        }
        // A stable counting sort by bucket keeps list order within each bucket.
        const auto cells = static_cast<std::size_t>(g) * static_cast<std::size_t>(g);
        start.assign(cells + 1, 0);
        for (const auto& e : entries) ++start[e.first + 1];
        for (std::size_t b = 0; b < cells; ++b) start[b + 1] += start[b];
        items.assign(entries.size(), 0);
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (const auto& e : entries) items[fill[e.first]++] = e.second;
        return true;
    }

    std::optional<double> operator()(double qx, double qy) const {
        if (!(qx >= xmin && qx <= xmax && qy >= ymin && qy <= ymax)) return std::nullopt;
        const auto b = static_cast<std::size_t>(bucket(qx, xmin, xmax, g)) * static_cast<std::size_t>(g) +
                       static_cast<std::size_t>(bucket(qy, ymin, ymax, g));
        for (std::uint32_t k = start[b]; k < start[b + 1]; ++k) {
            const auto& tri = triangles[items[k]];
            const auto a = static_cast<std::size_t>(tri.a), bb = static_cast<std::size_t>(tri.b),
                       c = static_cast<std::size_t>(tri.c);
            const double ax = x[a], ay = y[a], bx = x[bb], by = y[bb], cx = x[c], cy = y[c];
            const double det = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
            if (det == 0) continue;
            const double la = ((by - cy) * (qx - cx) + (cx - bx) * (qy - cy)) / det;
            const double lb = ((cy - ay) * (qx - cx) + (ax - cx) * (qy - cy)) / det;
            const double lc = 1 - la - lb;
            if (la >= kBarycentricTolerance && lb >= kBarycentricTolerance && lc >= kBarycentricTolerance)
                return la * z[a] + lb * z[bb] + lc * z[c];
        }
        return std::nullopt;
    }
};

}  // namespace

Delaunay::Interpolator Delaunay::interpolator(std::vector<double> z) const {
    auto located = std::make_shared<Located>();
    if (x.empty() || y.empty() || !usableRange(x, located->xmin, located->xmax) ||
        !usableRange(y, located->ymin, located->ymax))
        return [](double, double) { return std::optional<double>(); };
    located->x = x;
    located->y = y;
    located->z = std::move(z);
    located->triangles = triangles;
    // About one bucket per triangle, at most 200 × 200; halved while the registrations would
    // exceed a memory bound proportional to the triangle count.
    const double root = std::floor(std::sqrt(static_cast<double>(triangles.size())));
    int g = static_cast<int>(std::clamp(root, 1.0, 200.0));
    const std::size_t limit = 32 * triangles.size() + 65536;
    while (!located->build(g, limit) && g > 1) g = std::max(1, g / 2);
    return [shared = std::shared_ptr<const Located>(std::move(located))](double qx, double qy) {
        return (*shared)(qx, qy);
    };
}

}  // namespace lumetrax

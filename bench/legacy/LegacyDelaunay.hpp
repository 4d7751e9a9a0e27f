// The previous triangulation, kept only so that the benchmark can report the speed of the
// current one against it in the same run: Bowyer–Watson with a fixed relative tolerance in the
// circle test and a degeneracy threshold on the orientation. It drops points on near-degenerate
// input; nothing but the benchmark may use it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

namespace lumetrax::legacy {

struct Delaunay {
    // Three point indices into x and y. Orientation is whatever insertion produced.
    struct Triangle {
        int a = 0;
        int b = 0;
        int c = 0;
        friend bool operator==(const Triangle&, const Triangle&) = default;
    };

    std::vector<double> x;  // as passed in, unchanged
    std::vector<double> y;
    std::vector<Triangle> triangles;

    Delaunay() = default;

    // Inserts the first min(x.size(), y.size()) points in index order. Fewer than three points,
    // no extent in x or in y, or collinear points give no triangles. A point equal to an earlier
    // one, or with a coordinate that is not finite, is left out.
    Delaunay(std::vector<double> x, std::vector<double> y);

    // Linear interpolation of z inside the triangle that holds (qx, qy); no value outside the
    // triangulated area. The function keeps its own copy of everything it needs. A triangle with
    // a vertex beyond the end of z is treated as absent.
    using Interpolator = std::function<std::optional<double>(double qx, double qy)>;
    Interpolator interpolator(std::vector<double> z) const;
};

namespace detail {

constexpr double kDegenerate = 1e-14;
constexpr double kInCircleTolerance = 1.000000000001;
constexpr double kBarycentricTolerance = -1e-9;
constexpr double kCentre = 0.5;  // of the unit square; the super-triangle's corners lie out from it

struct Circle {
    double cx = 0, cy = 0, r2 = 0;
};

// False for a degenerate (near-collinear) triple.
bool circumcircle(double ax, double ay, double bx, double by, double cx, double cy, Circle& out) {
    const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
    if (!(std::abs(d) > kDegenerate)) return false;
    const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    out.cx = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
    out.cy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
    out.r2 = (ax - out.cx) * (ax - out.cx) + (ay - out.cy) * (ay - out.cy);
    return true;
}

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
        : n_(n) {
        pt_.resize(static_cast<std::size_t>(n) + 3);
        skip_.assign(static_cast<std::size_t>(n), false);
        for (int i = 0; i < n; ++i) {
            const double xi = x[static_cast<std::size_t>(i)], yi = y[static_cast<std::size_t>(i)];
            if (!std::isfinite(xi) || !std::isfinite(yi)) {
                skip_[static_cast<std::size_t>(i)] = true;
                continue;
            }
            // + 0.0 turns a negative zero into a positive one so that equal points compare equal.
            pt_[static_cast<std::size_t>(i)].x = (xi - xmin) / (xmax - xmin) + 0.0;
            pt_[static_cast<std::size_t>(i)].y = (yi - ymin) / (ymax - ymin) + 0.0;
        }
        const std::size_t s = static_cast<std::size_t>(n);
        pt_[s].x = -10, pt_[s].y = -10;
        pt_[s + 1].x = 11, pt_[s + 1].y = -10;
        pt_[s + 2].x = 0.5, pt_[s + 2].y = 20;
        markDuplicates();

        vertexTri_.assign(s + 3, -1);
        startAt_.assign(s + 3, -1);
        endAt_.assign(s + 3, -1);
        linkStamp_.assign(s + 3, 0);
        hintSize_ = static_cast<int>(std::clamp(std::sqrt(n / 4.0), 1.0, 1024.0));
        hint_.assign(static_cast<std::size_t>(hintSize_) * static_cast<std::size_t>(hintSize_), -1);
        tris_.reserve(2 * s + 16);
    }

    std::vector<Delaunay::Triangle> run() {
        lastTri_ = allocate(n_, n_ + 1, n_ + 2, Circle{});
        for (int i = 0; i < n_; ++i)
            if (!skip_[static_cast<std::size_t>(i)]) insert(i);

        std::vector<std::pair<std::uint64_t, Delaunay::Triangle>> kept;
        for (const Tri& t : tris_) {
            if (t.seq == 0 || t.v[0] >= n_ || t.v[1] >= n_ || t.v[2] >= n_) continue;
            kept.push_back({t.seq, {t.v[0], t.v[1], t.v[2]}});
        }
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<Delaunay::Triangle> out;
        out.reserve(kept.size());
        for (const auto& k : kept) out.push_back(k.second);
        return out;
    }

private:
    // One cache line: at a million points the mesh is far larger than the caches, and insertion
    // touches a few triangles at random places.
    struct alignas(64) Tri {
        int v[3];
        int nb[3];          // neighbour across edge v[k] → v[k+1], or -1
        double cx, cy, r2;  // for triangles of three points
        std::uint64_t seq;  // creation order; 0 marks a free slot
        std::uint32_t visit;
        std::uint8_t ghosts;  // how many corners of the super-triangle it has
        bool bad;
    };

    struct Edge {
        std::uint64_t seq;  // of the cavity triangle it came from, then its edge index: creation order
        int k;
        int u, w;     // in the direction of the cavity triangle
        int outside;  // the triangle across it, or -1
        int outsideEdge;
    };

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

    bool isSuper(int v) const { return v >= n_; }

    // A super-triangle corner sits at kCentre + R·direction with R growing without bound; for a
    // point the direction is zero.
    void place(int v, double& cx, double& cy, double& dx, double& dy) const {
        if (isSuper(v)) {
            cx = kCentre, cy = kCentre;
            dx = pt_[static_cast<std::size_t>(v)].x - kCentre, dy = pt_[static_cast<std::size_t>(v)].y - kCentre;
        } else {
            cx = pt_[static_cast<std::size_t>(v)].x, cy = pt_[static_cast<std::size_t>(v)].y;
            dx = dy = 0;
        }
    }

    // The sign of (b − a) × (p − a) for a point p: > 0 when p is left of a → b. With corners
    // involved it is a polynomial in R; its leading non-zero coefficient decides.
    int orientSign(int a, int b, int p) const {
        double acx, acy, adx, ady, bcx, bcy, bdx, bdy;
        place(a, acx, acy, adx, ady);
        place(b, bcx, bcy, bdx, bdy);
        const double qx = pt_[static_cast<std::size_t>(p)].x, qy = pt_[static_cast<std::size_t>(p)].y;
        const double r2 = adx * bdy - ady * bdx;
        const double r1 = (bdx - adx) * (qy - acy) - (bdy - ady) * (qx - acx) - ((bcx - acx) * ady - (bcy - acy) * adx);
        const double r0 = (bcx - acx) * (qy - acy) - (bcy - acy) * (qx - acx);
        for (double coefficient : {r2, r1, r0})
            if (coefficient != 0) return coefficient > 0 ? 1 : -1;
        return 0;
    }

    bool inCircle(const Tri& t, int p) const {
        const auto up = static_cast<std::size_t>(p);
        if (t.ghosts == 0) {
            const double dx = pt_[up].x - t.cx, dy = pt_[up].y - t.cy;
            return dx * dx + dy * dy <= t.r2 * kInCircleTolerance;
        }
        if (t.ghosts == 3) return true;
        const double qx = pt_[up].x, qy = pt_[up].y;
        if (t.ghosts == 1) {
            // Circle through u, w and a far corner left of u → w: the half-plane left of the line,
            // and the open segment u–w on it.
            int k = 0;
            while (!isSuper(t.v[k])) ++k;
            const auto u = static_cast<std::size_t>(t.v[(k + 1) % 3]), w = static_cast<std::size_t>(t.v[(k + 2) % 3]);
            const double ex = pt_[w].x - pt_[u].x, ey = pt_[w].y - pt_[u].y;
            const double side = ex * (qy - pt_[u].y) - ey * (qx - pt_[u].x);
            if (side != 0) return side > 0;
            const double along = ex * (qx - pt_[u].x) + ey * (qy - pt_[u].y);
            return along > 0 && along < ex * ex + ey * ey;
        }
        // One point u and two far corners i, j in counter-clockwise order: the standard in-circle
        // determinant, expanded in R; the R³ and then the R² coefficient decide.
        int k = 0;
        while (isSuper(t.v[k])) ++k;
        const auto u = static_cast<std::size_t>(t.v[k]);
        double ccx, ccy, dix, diy, djx, djy;
        place(t.v[(k + 1) % 3], ccx, ccy, dix, diy);
        place(t.v[(k + 2) % 3], ccx, ccy, djx, djy);
        const double ax = pt_[u].x - qx, ay = pt_[u].y - qy, ex = kCentre - qx, ey = kCentre - qy;
        const double ni = dix * dix + diy * diy, nj = djx * djx + djy * djy;
        const double c3 = ax * (diy * nj - djy * ni) - ay * (dix * nj - djx * ni);
        if (c3 != 0) return c3 > 0;
        const double die = dix * ex + diy * ey, dje = djx * ex + djy * ey;
        const double m2y = ey * (nj - ni) + 2 * (diy * dje - djy * die);
        const double m2x = ex * (nj - ni) + 2 * (dix * dje - djx * die);
        const double c2 = ax * m2y - ay * m2x + (ax * ax + ay * ay) * (dix * djy - diy * djx);
        return c2 >= 0;
    }

    bool live(int t) const { return t >= 0 && tris_[static_cast<std::size_t>(t)].seq != 0; }

    int allocate(int a, int b, int c, const Circle& circle) {
        int index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<int>(tris_.size());
            tris_.emplace_back();
        }
        Tri& t = tris_[static_cast<std::size_t>(index)];
        t.v[0] = a, t.v[1] = b, t.v[2] = c;
        t.nb[0] = t.nb[1] = t.nb[2] = -1;
        t.cx = circle.cx, t.cy = circle.cy, t.r2 = circle.r2;
        t.ghosts = static_cast<std::uint8_t>((isSuper(a) ? 1 : 0) + (isSuper(b) ? 1 : 0) + (isSuper(c) ? 1 : 0));
        t.seq = ++created_;
        t.visit = 0;
        t.bad = false;
        ++liveCount_;
        return index;
    }

    std::size_t hintCell(int p) const {
        const auto cell = [&](double v) {
            return static_cast<std::size_t>(std::clamp(v * hintSize_, 0.0, static_cast<double>(hintSize_ - 1)));
        };
        return cell(pt_[static_cast<std::size_t>(p)].x) * static_cast<std::size_t>(hintSize_) +
               cell(pt_[static_cast<std::size_t>(p)].y);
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

    // The triangle that holds p, by walking across the edges p lies beyond; -1 when the walk
    // leaves the mesh or does not end.
    int walk(int start, int p) const {
        int t = start;
        std::size_t steps = 0;
        unsigned rotation = static_cast<unsigned>(p);
        while (live(t)) {
            if (++steps > liveCount_ + 16) return -1;
            const Tri& tri = tris_[static_cast<std::size_t>(t)];
            // Triangles are made counter-clockwise; a real one that came out otherwise is walked
            // through by its actual orientation.
            const int sign = tri.ghosts == 0 ? orientSign(tri.v[0], tri.v[1], tri.v[2]) : 1;
            int next = t;
            // Varying the first edge tried keeps the walk from cycling among nearly flat triangles.
            const unsigned first = rotation++ % 3;
            for (unsigned m = 0; m < 3; ++m) {
                const unsigned k = (first + m) % 3;
                const int o = orientSign(tri.v[k], tri.v[(k + 1) % 3], p);
                if (sign >= 0 ? o < 0 : o > 0) {
                    next = tri.nb[k];
                    break;
                }
            }
            if (next == t) return t;
            t = next;
        }
        return -1;
    }

    void addBoundary(int s, int k, int outside) {
        const Tri& t = tris_[static_cast<std::size_t>(s)];
        Edge e{t.seq, k, t.v[k], t.v[(k + 1) % 3], outside, -1};
        if (outside >= 0) {
            // The outside triangle runs the shared edge the other way.
            const Tri& o = tris_[static_cast<std::size_t>(outside)];
            for (int j = 0; j < 3; ++j)
                if (o.nb[j] == s && o.v[j] == e.w && o.v[(j + 1) % 3] == e.u) e.outsideEdge = j;
            if (e.outsideEdge < 0) e.outside = -1;
        }
        boundary_.push_back(e);
    }

    void growCavity(int seed, int p) {
        Tri& first = tris_[static_cast<std::size_t>(seed)];
        first.visit = stamp_;
        first.bad = true;
        cavity_.push_back(seed);
        stack_.assign(1, seed);
        while (!stack_.empty()) {
            const int s = stack_.back();
            stack_.pop_back();
            for (int k = 0; k < 3; ++k) {
                int nb = tris_[static_cast<std::size_t>(s)].nb[k];
                if (!live(nb)) nb = -1;
                if (nb >= 0) {
                    Tri& o = tris_[static_cast<std::size_t>(nb)];
                    if (o.visit != stamp_) {
                        o.visit = stamp_;
                        o.bad = inCircle(o, p);
                        if (o.bad) {
                            cavity_.push_back(nb);
                            stack_.push_back(nb);
                        }
                    }
                    if (o.bad) continue;
                }
                addBoundary(s, k, nb);
            }
        }
    }

    // Every triangle whose circumcircle holds p, as the definition reads.
    void scanCavity(int p) {
        for (std::size_t t = 0; t < tris_.size(); ++t) {
            Tri& tri = tris_[t];
            if (tri.seq == 0) continue;
            tri.visit = stamp_;
            tri.bad = inCircle(tri, p);
            if (tri.bad) cavity_.push_back(static_cast<int>(t));
        }
        for (int s : cavity_) {
            for (int k = 0; k < 3; ++k) {
                int nb = tris_[static_cast<std::size_t>(s)].nb[k];
                if (!live(nb)) nb = -1;
                if (nb >= 0 && tris_[static_cast<std::size_t>(nb)].bad) continue;
                addBoundary(s, k, nb);
            }
        }
    }

    // Whether (u, w, p) would be a proper counter-clockwise triangle: the same threshold as the
    // degeneracy test for three points.
    bool faces(int u, int w, int p) const {
        if (isSuper(u) || isSuper(w)) return orientSign(u, w, p) > 0;
        const auto a = static_cast<std::size_t>(u), b = static_cast<std::size_t>(w), c = static_cast<std::size_t>(p);
        const double d = 2 * (pt_[a].x * (pt_[b].y - pt_[c].y) + pt_[b].x * (pt_[c].y - pt_[a].y) +
                              pt_[c].x * (pt_[a].y - pt_[b].y));
        return d > kDegenerate;
    }

    // The cavity must be star-shaped from p, or the new triangles would overlap. Rounding in the
    // circle tests (p all but on a circle or on a hull edge) can leave p behind or on a boundary
    // edge; the triangle across such an edge then joins the cavity. Exact tests never need this.
    void makeStarShaped(int p) {
        for (bool grown = true; grown;) {
            grown = false;
            for (const Edge& e : boundary_) {
                if (e.outside < 0 || faces(e.u, e.w, p)) continue;
                Tri& o = tris_[static_cast<std::size_t>(e.outside)];
                if (o.visit == stamp_ && o.bad) continue;
                o.visit = stamp_;
                o.bad = true;
                cavity_.push_back(e.outside);
                grown = true;
            }
            if (!grown) return;
            boundary_.clear();
            for (int c : cavity_) {
                for (int k = 0; k < 3; ++k) {
                    int nb = tris_[static_cast<std::size_t>(c)].nb[k];
                    if (!live(nb)) nb = -1;
                    if (nb >= 0 && tris_[static_cast<std::size_t>(nb)].visit == stamp_ &&
                        tris_[static_cast<std::size_t>(nb)].bad)
                        continue;
                    addBoundary(c, k, nb);
                }
            }
        }
    }

    void insert(int p) {
        ++stamp_;
        cavity_.clear();
        boundary_.clear();
        const int holder = walk(startTriangle(p), p);
        if (holder >= 0 && inCircle(tris_[static_cast<std::size_t>(holder)], p)) {
            growCavity(holder, p);
        } else {
            scanCavity(p);
        }
        if (cavity_.empty()) return;
        makeStarShaped(p);

        for (int s : cavity_) {
            tris_[static_cast<std::size_t>(s)].seq = 0;
            free_.push_back(s);
            --liveCount_;
        }
        std::sort(boundary_.begin(), boundary_.end(),
                  [](const Edge& a, const Edge& b) { return a.seq != b.seq ? a.seq < b.seq : a.k < b.k; });

        made_.clear();
        for (const Edge& e : boundary_) {
            Circle circle;
            const auto u = static_cast<std::size_t>(e.u), w = static_cast<std::size_t>(e.w),
                       q = static_cast<std::size_t>(p);
            const bool made = isSuper(e.u) || isSuper(e.w)
                                  ? orientSign(e.u, e.w, p) != 0
                                  : circumcircle(pt_[u].x, pt_[u].y, pt_[w].x, pt_[w].y, pt_[q].x, pt_[q].y, circle);
            if (!made) {
                if (e.outside >= 0) tris_[static_cast<std::size_t>(e.outside)].nb[e.outsideEdge] = -1;
                continue;
            }
            const int t = allocate(e.u, e.w, p, circle);
            tris_[static_cast<std::size_t>(t)].nb[0] = e.outside;
            if (e.outside >= 0) tris_[static_cast<std::size_t>(e.outside)].nb[e.outsideEdge] = t;
            startAt_[u] = t;
            endAt_[w] = t;
            linkStamp_[u] = linkStamp_[w] = stamp_;
            made_.push_back(t);
        }
        // Around p: the neighbour across w → p starts at w, the one across p → u ends at u.
        // Starts and ends were both recorded in this round, so check each stamp for both uses.
        for (int t : made_) {
            Tri& tri = tris_[static_cast<std::size_t>(t)];
            const auto u = static_cast<std::size_t>(tri.v[0]), w = static_cast<std::size_t>(tri.v[1]);
            if (linkStamp_[w] == stamp_ && live(startAt_[w]) &&
                tris_[static_cast<std::size_t>(startAt_[w])].v[0] == tri.v[1])
                tri.nb[1] = startAt_[w];
            if (linkStamp_[u] == stamp_ && live(endAt_[u]) &&
                tris_[static_cast<std::size_t>(endAt_[u])].v[1] == tri.v[0])
                tri.nb[2] = endAt_[u];
            vertexTri_[u] = vertexTri_[w] = vertexTri_[static_cast<std::size_t>(p)] = t;
            lastTri_ = t;
        }
        hint_[hintCell(p)] = p;
    }

    int n_;
    struct Point {
        double x, y;
    };
    std::vector<Point> pt_;  // normalised; the three corners of the super-triangle follow the points
    std::vector<bool> skip_;
    std::vector<Tri> tris_;
    std::vector<int> free_;
    std::vector<int> vertexTri_;
    std::vector<int> startAt_, endAt_;
    std::vector<std::uint32_t> linkStamp_;
    std::vector<int> hint_;
    int hintSize_ = 1;
    int lastTri_ = -1;
    std::size_t liveCount_ = 0;
    std::uint64_t created_ = 0;
    std::uint32_t stamp_ = 0;
    std::vector<int> cavity_, stack_, made_;
    std::vector<Edge> boundary_;
};

}  // namespace detail

inline Delaunay::Delaunay(std::vector<double> xs, std::vector<double> ys) : x(std::move(xs)), y(std::move(ys)) {
    const std::size_t count = std::min(x.size(), y.size());
    // Indices are stored as int; the three super-triangle vertices follow the points.
    if (count < 3 || count > static_cast<std::size_t>(std::numeric_limits<int>::max() - 3)) return;
    double xmin, xmax, ymin, ymax;
    if (!detail::usableRange(x, xmin, xmax) || !detail::usableRange(y, ymin, ymax)) return;
    triangles = detail::Builder(x, y, static_cast<int>(count), xmin, xmax, ymin, ymax).run();
}

namespace detail {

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

}  // namespace detail

inline Delaunay::Interpolator Delaunay::interpolator(std::vector<double> z) const {
    auto located = std::make_shared<detail::Located>();
    if (x.empty() || y.empty() || !detail::usableRange(x, located->xmin, located->xmax) ||
        !detail::usableRange(y, located->ymin, located->ymax))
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
    return [shared = std::shared_ptr<const detail::Located>(std::move(located))](double qx, double qy) {
        return (*shared)(qx, qy);
    };
}

}  // namespace lumetrax::legacy

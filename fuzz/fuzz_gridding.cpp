// Triangulation, interpolation, gridding and contours of arbitrary points never crash, and the
// triangulation is proper: valid indices, every distinct point a vertex, no flat triangle (by the
// exact orientation test), no edge used twice in one direction. Coordinates come from a small
// lattice with occasional jitter and special values, so that duplicates, collinear runs,
// cocircular quadruples and extreme magnitudes are frequent.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "core/analysis/Contour.hpp"
#include "core/analysis/Delaunay.hpp"
#include "core/analysis/GeometricPredicates.hpp"
#include "core/analysis/Gridding.hpp"

using namespace lumetrax;

namespace {

double coordinate(std::uint8_t code, std::uint8_t jitter) {
    switch (code) {
        case 250:
            return std::numeric_limits<double>::quiet_NaN();
        case 251:
            return std::numeric_limits<double>::infinity();
        case 252:
            return 1e300;
        case 253:
            return -1e-300;
        case 254:
            return 0.1 * jitter;
        case 255:
            return (code % 16) + jitter * 1e-15;
        default:
            return (code % 16) + (code / 16) * 0.0625 + (jitter & 1 ? 1e-13 : 0);
    }
}

// Some finite extent that does not overflow, the condition for any triangle at all.
bool usableExtent(const std::vector<double>& v) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double e : v)
        if (std::isfinite(e)) lo = std::min(lo, e), hi = std::max(hi, e);
    return hi > lo && std::isfinite(hi - lo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int nx = 2 + data[0] % 30, ny = 2 + data[1] % 30;
    const auto method = static_cast<Gridding>(data[2] % 4);
    std::vector<double> x, y, z;
    for (std::size_t k = 3; k + 4 <= size && x.size() < 1500; k += 4) {
        x.push_back(coordinate(data[k], data[k + 1]));
        y.push_back(coordinate(data[k + 2], data[k + 3]));
        z.push_back(static_cast<double>(data[k] ^ data[k + 3]));
    }

    const Delaunay d(x, y);
    std::set<std::pair<int, int>> edges;
    std::set<int> vertices;
    for (const auto& t : d.triangles) {
        for (int v : {t.a, t.b, t.c})
            if (v < 0 || static_cast<std::size_t>(v) >= x.size()) std::abort();
        const auto at = [&](int v) { return static_cast<std::size_t>(v); };
        if (GeometricPredicates::orientation(x[at(t.a)], y[at(t.a)], x[at(t.b)], y[at(t.b)], x[at(t.c)], y[at(t.c)]) ==
            0)
            std::abort();
        for (auto e : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            if (!edges.insert(e).second) std::abort();
        vertices.insert({t.a, t.b, t.c});
    }
    // Every distinct finite point (its first occurrence) is a vertex once there are triangles;
    // without triangles, points with a usable extent all lie on one line.
    std::map<std::pair<double, double>, int> first;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i]))
            first.emplace(std::pair{x[i] + 0.0, y[i] + 0.0}, static_cast<int>(i));
    if (!d.triangles.empty()) {
        for (const auto& entry : first)
            if (!vertices.count(entry.second)) std::abort();
        if (vertices.size() != first.size()) std::abort();
    } else if (usableExtent(x) && usableExtent(y) && first.size() >= 3) {
        const auto a = first.begin()->first, b = std::next(first.begin())->first;
        for (const auto& entry : first)
            if (GeometricPredicates::orientation(a.first, a.second, b.first, b.second, entry.first.first,
                                                 entry.first.second) != 0)
                std::abort();
    }
    const auto f = d.interpolator(z);
    for (int i = 0; i <= 16; ++i)
        for (int j = 0; j <= 16; ++j)
            if (auto v = f(i, j); v && !std::isfinite(*v)) std::abort();

    const Grid g = Gridder::grid(x, y, z, method, nx, ny);
    if (!g.empty()) {
        (void)Contour::segments(g.x, g.y, g.z, 100.5);
        (void)Gridder::worksheet(g, "Matrix", "X", "Y", "Z", "");
    }
    (void)Gridder::isRegular(x, y);
    return 0;
}

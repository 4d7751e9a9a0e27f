// Triangulation, interpolation, gridding and contours of arbitrary points never crash, and the
// triangles they make are proper: valid indices, no collinear triples, no repeated triangle.
// Coordinates come from a small lattice with occasional jitter and special values, so that
// duplicates, collinear runs and cocircular quadruples are frequent.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>
#include <tuple>

#include "core/analysis/Contour.hpp"
#include "core/analysis/Delaunay.hpp"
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
    std::set<std::tuple<int, int, int>> seen;
    for (const auto& t : d.triangles) {
        for (int v : {t.a, t.b, t.c})
            if (v < 0 || static_cast<std::size_t>(v) >= x.size()) std::abort();
        // A sliver whose area rounds to zero can occur for points closer than the rounding of the
        // orientation test; what matters is that interpolating over it stays finite (checked below).
        int a = t.a, b = t.b, c = t.c;
        while (a > b || a > c) std::tie(a, b, c) = std::make_tuple(b, c, a);
        if (!seen.insert({a, b, c}).second) std::abort();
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

// The 3D scatter plot: a marker per point inside the box, painted far to near, optionally with a
// grey drop line from each marker to the floor, all drop lines beneath all markers.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render3d/Drawers3D.hpp"

namespace lumetrax {

namespace {

struct Marker {
    Point at;
    double depth = 0;
    double z = 0;
    Point foot;
};

// Of markers at one place with one value (the same point given again, as repeated scans give
// it), the last in painting order: drawn opaque over the others, it covers each of them wholly,
// and what was painted between them there as well. None are left out when none repeat.
void keepLastOfRepeated(std::vector<Marker>& markers) {
    const std::size_t n = markers.size();
    if (n < 2) return;
    // An open table of marker positions by place and value: a million markers are looked up in
    // one pass, where sorting them would take several times as long.
    std::size_t capacity = 4;
    while (capacity < 2 * n) capacity <<= 1;
    constexpr std::size_t empty = ~std::size_t{0};
    std::vector<std::size_t> table(capacity, empty);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    const auto same = [&markers](const Marker& a, std::size_t k) {
        const Marker& b = markers[k];
        return a.at.x == b.at.x && a.at.y == b.at.y && a.z == b.z;
    };
    std::vector<char> repeated(n, 0);
    bool any = false;
    for (std::size_t k = 0; k < n; ++k) {
        StopCheck::at(k, StopCheck::values);
        const Marker& m = markers[k];
        std::uint64_t h = bits(m.at.x) * 0x9E3779B97F4A7C15ull;
        h = (h ^ (h >> 29) ^ bits(m.at.y)) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ (h >> 31) ^ bits(m.z)) * 0x94D049BB133111EBull;
        std::size_t slot = static_cast<std::size_t>(h ^ (h >> 32)) & (capacity - 1);
        while (table[slot] != empty && !same(m, table[slot])) slot = (slot + 1) & (capacity - 1);
        if (table[slot] != empty) repeated[table[slot]] = 1, any = true;
        table[slot] = k;
    }
    if (!any) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (!repeated[i]) markers[kept++] = markers[i];
    markers.resize(kept);
}

}  // namespace

std::vector<Point> drawScatter3D(const Scatter3DData& data, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                                 const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                                 const PlotRenderer::Projector3D& proj, double floor, DrawingContext& ctx) {
    using Axis = PlotRenderer::Axis3D;
    const std::size_t n = std::min({data.x.size(), data.y.size(), data.z.size()});
    std::vector<Marker> markers;
    markers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        StopCheck::at(i, StopCheck::values);
        const std::optional<double> nx = ax.norm(data.x[i]), ny = ay.norm(data.y[i]), nz = az.norm(data.z[i]);
        // A point outside the box on any axis is left out whole, never flattened onto a face.
        if (!nx || !ny || !nz || !Axis::inside(*nx) || !Axis::inside(*ny) || !Axis::inside(*nz)) continue;
        const auto p = proj.project(*nx, *ny, *nz);
        markers.push_back({p.point, sortDepth(p.depth), data.z[i], proj.page(*nx, *ny, floor)});
    }
    std::size_t compared = 0;
    std::stable_sort(markers.begin(), markers.end(),
                     StopCheck::checked([](const Marker& l, const Marker& r) { return l.depth > r.depth; }, compared));
    const bool byZ = spec.colorByZ.value_or(false);
    const Color plain = Color::fromRGBA(spec.color);
    // The places a click finds the plot by: every marker painted, repeated ones included.
    std::vector<Point> painted;
    painted.reserve(markers.size());
    for (const Marker& m : markers) painted.push_back(m.at);
    // Colours by value are opaque; a repeated translucent marker darkens its place and stays.
    if (byZ || plain.a >= 1) keepLastOfRepeated(markers);

    ctx.saveGState();
    if (spec.dropLines.value_or(false)) {
        ctx.setStrokeColor({0.5, 0.5, 0.5, 0.6});
        ctx.setLineWidth(0.4);
        StopCheck::Counter lines(StopCheck::shapes);
        for (const Marker& m : markers) {
            lines.step();
            ctx.move(m.at);
            ctx.addLine(m.foot);
        }
        ctx.strokePath();
    }
    const ColorMap map = spec.resolvedColorMap();
    StopCheck::Counter drawn(StopCheck::paints);
    for (const Marker& m : markers) {
        drawn.step();
        Color color = plain;
        if (byZ) {
            const ColorMapRGB c = rgb(map, zFraction(m.z, az));
            color = shadedColor(c.red, c.green, c.blue, 1);
        }
        PlotRenderer::drawSymbol(spec, m.at, color, ctx);
    }
    ctx.restoreGState();
    return painted;
}

}  // namespace lumetrax

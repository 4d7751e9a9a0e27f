// The 3D scatter plot: a marker per point inside the box, painted far to near, optionally with a
// grey drop line from each marker to the floor, all drop lines beneath all markers.
#include <algorithm>
#include <optional>

#include "app/render3d/Drawers3D.hpp"

namespace lumetrax {

namespace {

struct Marker {
    Point at;
    double depth = 0;
    double z = 0;
    Point foot;
};

}  // namespace

std::vector<Point> drawScatter3D(const Scatter3DData& data, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                                 const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                                 const PlotRenderer::Projector3D& proj, double floor, DrawingContext& ctx) {
    using Axis = PlotRenderer::Axis3D;
    const std::size_t n = std::min({data.x.size(), data.y.size(), data.z.size()});
    std::vector<Marker> markers;
    markers.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::optional<double> nx = ax.norm(data.x[i]), ny = ay.norm(data.y[i]), nz = az.norm(data.z[i]);
        // A point outside the box on any axis is left out whole, never flattened onto a face.
        if (!nx || !ny || !nz || !Axis::inside(*nx) || !Axis::inside(*ny) || !Axis::inside(*nz)) continue;
        const auto p = proj.project(*nx, *ny, *nz);
        markers.push_back({p.point, sortDepth(p.depth), data.z[i], proj.page(*nx, *ny, floor)});
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& l, const Marker& r) { return l.depth > r.depth; });

    ctx.saveGState();
    if (spec.dropLines.value_or(false)) {
        ctx.setStrokeColor({0.5, 0.5, 0.5, 0.6});
        ctx.setLineWidth(0.4);
        for (const Marker& m : markers) {
            ctx.move(m.at);
            ctx.addLine(m.foot);
        }
        ctx.strokePath();
    }
    const bool byZ = spec.colorByZ.value_or(false);
    const ColorMap map = spec.resolvedColorMap();
    const Color plain = Color::fromRGBA(spec.color);
    std::vector<Point> painted;
    painted.reserve(markers.size());
    for (const Marker& m : markers) {
        Color color = plain;
        if (byZ) {
            const ColorMapRGB c = rgb(map, zFraction(m.z, az));
            color = shadedColor(c.red, c.green, c.blue, 1);
        }
        PlotRenderer::drawSymbol(spec, m.at, color, ctx);
        painted.push_back(m.at);
    }
    ctx.restoreGState();
    return painted;
}

}  // namespace lumetrax

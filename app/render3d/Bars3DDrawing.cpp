// The 3D bar plot: a rectangular column per grid value on at most 30 × 30 positions, standing on
// its x–y position and reaching from the base level to the value; only the three faces turned to
// the viewer are painted, each with its fixed shading, columns far to near.
#include <algorithm>
#include <array>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render3d/Drawers3D.hpp"

namespace lumetrax {

namespace {

// Every step-th index below n; the last index is not forced.
std::vector<std::size_t> everyStepIndices(std::size_t n, std::size_t step) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; i += step) kept.push_back(i);
    return kept;
}

// The smallest difference above 1e-9 between sorted neighbours, or 1 when none lies below 1;
// repeated values do not narrow the columns.
double minGap(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    double gap = 1;
    for (std::size_t i = 1; i < values.size(); ++i) {
        const double d = values[i] - values[i - 1];
        if (d > 1e-9 && d < gap) gap = d;
    }
    return gap;
}

// The half width of the columns along one axis, from the spacing of the kept positions.
double halfWidth(const std::vector<double>& values, const std::vector<std::size_t>& kept,
                 const PlotRenderer::Axis3D& axis) {
    std::vector<double> coords;
    for (std::size_t i : kept)
        if (const std::optional<double> t = axis.norm(values[i])) coords.push_back(*t);
    return std::min(0.38 * minGap(std::move(coords)), 0.08);
}

struct Bar {
    double u = 0;
    double v = 0;
    double w = 0;
    double z = 0;
    double depth = 0;
};

struct BoxCorner {
    double x, y, z;
};

}  // namespace

std::vector<Point> drawBars3D(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                              const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                              const PlotRenderer::Projector3D& proj, DrawingContext& ctx) {
    const std::size_t nx = grid.x.size(), ny = grid.y.size();
    if (nx == 0 || ny == 0) return {};

    const std::vector<std::size_t> keptX = everyStepIndices(nx, std::max<std::size_t>(1, (nx + 29) / 30));
    const std::vector<std::size_t> keptY = everyStepIndices(ny, std::max<std::size_t>(1, (ny + 29) / 30));
    const double hx = halfWidth(grid.x, keptX, ax), hy = halfWidth(grid.y, keptY, ay);

    // Columns grow from zero when the Z range spans it, else from the low end of the range.
    double base = az.reversed ? 1 : 0;
    if (az.resolved.lo < 0 && az.resolved.hi > 0) base = az.norm(0).value_or(0);

    std::vector<Bar> bars;
    for (std::size_t i : keptX) {
        for (std::size_t j : keptY) {
            if (i >= grid.z.size() || j >= grid.z[i].size() || !grid.z[i][j]) continue;
            const double value = *grid.z[i][j];
            const std::optional<double> u = ax.norm(grid.x[i]), v = ay.norm(grid.y[j]);
            if (!u || !v || !PlotRenderer::Axis3D::inside(*u) || !PlotRenderer::Axis3D::inside(*v)) continue;
            const std::optional<double> w = az.norm(value);
            if (!w) continue;
            const double height = std::clamp(*w, 0.0, 1.0);
            bars.push_back({*u, *v, height, value, sortDepth(proj.project(*u, *v, (base + height) / 2).depth)});
        }
    }
    std::size_t compared = 0;
    std::stable_sort(bars.begin(), bars.end(),
                     StopCheck::checked([](const Bar& l, const Bar& r) { return l.depth > r.depth; }, compared));

    const bool byValue = spec.colorsByZ();
    const ColorMap map = spec.resolvedColorMap();
    const auto& size = proj.size;
    // Which side of each pair faces the viewer: the one towards which the depth decreases.
    const bool plusX = proj.cosE * size.x * proj.sinA < 0;
    const bool plusY = proj.cosE * size.y * proj.cosA < 0;
    const bool fromAbove = size.z * proj.sinE > 0;

    std::vector<Point> hits;
    hits.reserve(bars.size());
    ctx.saveGState();
    ctx.setLineWidth(0.3);
    ctx.setStrokeColor({0.1, 0.1, 0.1, 0.5});
    StopCheck::Counter painted(StopCheck::paints);
    for (const Bar& bar : bars) {
        painted.step();
        double r, g, b;
        if (byValue) {
            const ColorMapRGB c = rgb(map, std::clamp(zFraction(bar.z, az), 0.0, 1.0));
            r = c.red, g = c.green, b = c.blue;
        } else {
            r = spec.color.r, g = spec.color.g, b = spec.color.b;
        }
        auto face = [&](const std::array<BoxCorner, 4>& corners, double shade) {
            ctx.setFillColor(shadedColor(r, g, b, 0.72 + 0.28 * shade));
            const Point first = proj.page(corners[0].x, corners[0].y, corners[0].z);
            ctx.move(first);
            for (std::size_t c = 1; c < corners.size(); ++c)
                ctx.addLine(proj.page(corners[c].x, corners[c].y, corners[c].z));
            ctx.addLine(first);
            ctx.drawPath(PathDrawingMode::fillStroke);
        };
        const double lo = std::min(base, bar.w), hi = std::max(base, bar.w);
        const double u = bar.u, v = bar.v;
        const double X = plusX ? u + hx : u - hx;
        face({{{X, v - hy, lo}, {X, v + hy, lo}, {X, v + hy, hi}, {X, v - hy, hi}}}, 0.45);
        const double Y = plusY ? v + hy : v - hy;
        face({{{u - hx, Y, lo}, {u + hx, Y, lo}, {u + hx, Y, hi}, {u - hx, Y, hi}}}, 0.7);
        const double Z = fromAbove ? hi : lo;
        face({{{u - hx, v - hy, Z}, {u + hx, v - hy, Z}, {u + hx, v + hy, Z}, {u - hx, v + hy, Z}}}, 1);
        hits.push_back(proj.page(u, v, hi));
    }
    ctx.restoreGState();
    return hits;
}

}  // namespace lumetrax

// The 3D waterfall: one curve of z against x for every y value of the plot's grid, standing at
// its y position, each backed by an almost opaque white band down to the floor so that nearer
// curves hide the farther ones behind them. Curves are painted far to near.
#include <algorithm>
#include <numeric>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render3d/Drawers3D.hpp"

namespace lumetrax {

namespace {

// The value of curve i at x index k; none also where row k is shorter than the y list.
std::optional<double> value(const HeatGrid& grid, std::size_t k, std::size_t i) {
    if (k >= grid.z.size() || i >= grid.z[k].size()) return std::nullopt;
    return grid.z[k][i];
}

struct Row {
    std::size_t index = 0;
    double b = 0;  // the curve's Y coordinate, clamped to the box
    double depth = 0;
};

}  // namespace

std::vector<Point> drawWaterfall(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                                 const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                                 const PlotRenderer::Projector3D& proj, double floor, DrawingContext& ctx) {
    const std::size_t nx = grid.x.size(), ny = grid.y.size();
    if (nx < 2) return {};

    // Only x is thinned (to about 800 points a curve); every y value keeps its curve.
    const std::size_t xStep = nx < 800 ? 1 : nx / 800;
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < nx; k += xStep) kept.push_back(k);
    if (kept.back() != nx - 1) kept.push_back(nx - 1);
    // X coordinates of the kept x values, unclamped; none where a value has no place.
    std::vector<std::optional<double>> xs;
    xs.reserve(kept.size());
    for (std::size_t k : kept) xs.push_back(ax.norm(grid.x[k]));

    // Rows far to near by the middle of their line on the floor; ties keep the y list's order.
    std::vector<Row> rows;
    for (std::size_t i = 0; i < ny; ++i) {
        const std::optional<double> b = ay.norm(grid.y[i]);
        if (!b) continue;
        const double clamped = std::clamp(*b, 0.0, 1.0);
        rows.push_back({i, clamped, sortDepth(proj.project(0.5, clamped, floor).depth)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& l, const Row& r) { return l.depth > r.depth; });

    const bool byMap = spec.colorsByZ();
    const ColorMap map = spec.resolvedColorMap();
    std::vector<Point> hits;
    std::vector<Point> curve;
    curve.reserve(kept.size());

    ctx.saveGState();
    ctx.setLineJoin(LineJoin::round);
    for (const Row& row : rows) {
        // A curve is some hundred points, a band and a stroke.
        TaskControl::check();
        const std::size_t i = row.index;
        curve.clear();
        // The band's ends: the first and last kept x with a value and a coordinate, in range or not.
        std::optional<std::size_t> first, last;
        for (std::size_t p = 0; p < kept.size(); ++p) {
            const std::optional<double> z = value(grid, kept[p], i);
            if (!z || !xs[p]) continue;
            if (!first) first = p;
            last = p;
            if (!PlotRenderer::Axis3D::inside(*xs[p])) continue;
            const std::optional<double> h = az.norm(*z);
            if (!h) continue;
            curve.push_back(proj.page(*xs[p], row.b, std::clamp(*h, 0.0, 1.0)));
        }
        if (curve.size() < 2) continue;

        if (first && last) {
            ctx.setFillColor({1, 1, 1, 0.92});
            ctx.move(proj.page(std::clamp(*xs[*first], 0.0, 1.0), row.b, floor));
            for (const Point& p : curve) ctx.addLine(p);
            ctx.addLine(proj.page(std::clamp(*xs[*last], 0.0, 1.0), row.b, floor));
            ctx.drawPath(PathDrawingMode::fill);
        }

        Color color = Color::fromRGBA(spec.color);
        if (byMap) {
            // By the curve's place in the y list, not by its height.
            const double t = static_cast<double>(i) / static_cast<double>(std::max<std::size_t>(ny - 1, 1));
            const ColorMapRGB c = rgb(map, t);
            color = shadedColor(c.red, c.green, c.blue, 0.9);
        }
        ctx.setStrokeColor(color);
        ctx.setLineWidth(spec.lineWidth);
        PlotRenderer::applyDash(spec.lineStyle, spec.lineWidth, ctx);
        ctx.addLines(curve);
        ctx.strokePath();

        const std::size_t n = curve.size();
        const std::size_t every = n < 60 ? 1 : n / 60;
        for (std::size_t p = 0; p < n; p += every) hits.push_back(curve[p]);
    }
    ctx.restoreGState();
    return hits;
}

}  // namespace lumetrax

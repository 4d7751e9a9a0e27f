// The 3D surface: the plot's grid as a mesh of four-cornered cells lifted to their values, each
// coloured by its mean height (or in the plot colour), shaded by its tilt against a fixed light,
// and painted far to near. Large grids are drawn on a subset of their lines.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include "app/render/base/StopCheck.hpp"
#include "app/render3d/Drawers3D.hpp"

namespace lumetrax {

namespace {

// The kept indices of one direction: every step-th below n, then n − 1 when the steps miss it.
std::vector<std::size_t> stepIndicesWithLast(std::size_t n, std::size_t step) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < n; i += step) kept.push_back(i);
    if (!kept.empty() && kept.back() != n - 1) kept.push_back(n - 1);
    return kept;
}

// Box coordinates of the kept grid lines, clamped to the box; none where a value has no place.
std::vector<std::optional<double>> lineCoordinates(const std::vector<double>& values,
                                                   const std::vector<std::size_t>& kept,
                                                   const PlotRenderer::Axis3D& axis) {
    std::vector<std::optional<double>> coords;
    coords.reserve(kept.size());
    for (std::size_t i : kept) {
        std::optional<double> t = axis.norm(values[i]);
        if (t) t = std::clamp(*t, 0.0, 1.0);
        coords.push_back(t);
    }
    return coords;
}

// A grid entry, none also where a row is shorter than the y list.
std::optional<double> entry(const HeatGrid& grid, std::size_t i, std::size_t j) {
    if (i >= grid.z.size() || j >= grid.z[i].size()) return std::nullopt;
    return grid.z[i][j];
}

struct Cell {
    Point pts[4];
    double depth = 0;
    Color color;
};

}  // namespace

std::vector<Point> drawSurface(const HeatGrid& grid, const PlotSpec& spec, const PlotRenderer::Axis3D& ax,
                               const PlotRenderer::Axis3D& ay, const PlotRenderer::Axis3D& az,
                               const PlotRenderer::Projector3D& proj, DrawingContext& ctx) {
    const std::size_t nx = grid.x.size(), ny = grid.y.size();
    if (nx < 2 || ny < 2) return {};

    // At most 120 row intervals, and columns enough to keep the mesh near 24,000 cells.
    const std::size_t yStep = std::max<std::size_t>(1, (ny - 1 + 119) / 120);
    const std::size_t rows = (ny - 1) / yStep;
    const std::size_t budget = rows <= 40 ? 600 : 24000 / rows;
    const std::size_t xStep = std::max<std::size_t>(1, (nx - 1 + budget - 1) / budget);
    const std::vector<std::size_t> keptX = stepIndicesWithLast(nx, xStep), keptY = stepIndicesWithLast(ny, yStep);
    const std::vector<std::optional<double>> bx = lineCoordinates(grid.x, keptX, ax);
    const std::vector<std::optional<double>> by = lineCoordinates(grid.y, keptY, ay);

    const bool byHeight = spec.colorsByZ();
    const ColorMap map = spec.resolvedColorMap();
    const auto& size = proj.size;

    std::vector<Cell> cells;
    cells.reserve((keptX.size() - 1) * (keptY.size() - 1));
    StopCheck::Counter made(StopCheck::shapes);
    for (std::size_t a = 0; a + 1 < keptX.size(); ++a) {
        if (!bx[a] || !bx[a + 1]) continue;
        const std::size_t i0 = keptX[a], i1 = keptX[a + 1];
        const double x0 = *bx[a], x1 = *bx[a + 1];
        for (std::size_t b = 0; b + 1 < keptY.size(); ++b) {
            made.step();
            if (!by[b] || !by[b + 1]) continue;
            const std::size_t j0 = keptY[b], j1 = keptY[b + 1];
            const double y0 = *by[b], y1 = *by[b + 1];
            const std::optional<double> z00 = entry(grid, i0, j0), z10 = entry(grid, i1, j0), z11 = entry(grid, i1, j1),
                                        z01 = entry(grid, i0, j1);
            if (!z00 || !z10 || !z11 || !z01) continue;
            const std::optional<double> n00 = az.norm(*z00), n10 = az.norm(*z10), n11 = az.norm(*z11),
                                        n01 = az.norm(*z01);
            if (!n00 || !n10 || !n11 || !n01) continue;
            const double h00 = std::clamp(*n00, 0.0, 1.0), h10 = std::clamp(*n10, 0.0, 1.0),
                         h11 = std::clamp(*n11, 0.0, 1.0), h01 = std::clamp(*n01, 0.0, 1.0);

            const auto p0 = proj.project(x0, y0, h00), p1 = proj.project(x1, y0, h10), p2 = proj.project(x1, y1, h11),
                       p3 = proj.project(x0, y1, h01);

            // The cell's normal in box extents, against a light from the front left above.
            const double dx = size.x * (x1 - x0), dy = size.y * (y1 - y0);
            const double nX = -dy * size.z * ((h10 + h11) - (h00 + h01)) / 2;
            const double nY = -dx * size.z * ((h11 + h01) - (h00 + h10)) / 2;
            const double nZ = dx * dy;
            double length = std::sqrt(nX * nX + nY * nY + nZ * nZ);
            if (length <= 1e-12) length = 1e-12;
            const double k = std::abs((-0.4 * nX - 0.5 * nY + 0.77 * nZ) / length);
            const double f = 0.72 + 0.28 * k;

            double r, g, bl;
            if (byHeight) {
                const double mean = (*z00 + *z10 + *z11 + *z01) / 4;
                const ColorMapRGB c = rgb(map, std::clamp(zFraction(mean, az), 0.0, 1.0));
                r = c.red, g = c.green, bl = c.blue;
            } else {
                r = spec.color.r, g = spec.color.g, bl = spec.color.b;
            }
            cells.push_back({{p0.point, p1.point, p2.point, p3.point},
                             sortDepth((p0.depth + p1.depth + p2.depth + p3.depth) / 4),
                             shadedColor(r, g, bl, f)});
        }
    }

    // Far to near; equal depths keep the order the cells were made in.
    std::vector<std::size_t> order(cells.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::size_t compared = 0;
    std::stable_sort(order.begin(), order.end(),
                     StopCheck::checked(
                         [&cells](std::size_t l, std::size_t r) { return cells[l].depth > cells[r].depth; }, compared));

    const bool mesh = spec.showsMeshLines();
    ctx.saveGState();
    ctx.setLineWidth(0.25);
    ctx.setStrokeColor({0.15, 0.15, 0.15, 0.45});
    ctx.setLineJoin(LineJoin::round);
    StopCheck::Counter painted(StopCheck::paints);
    for (std::size_t index : order) {
        painted.step();
        const Cell& cell = cells[index];
        ctx.setFillColor(cell.color);
        ctx.move(cell.pts[0]);
        ctx.addLine(cell.pts[1]);
        ctx.addLine(cell.pts[2]);
        ctx.addLine(cell.pts[3]);
        ctx.addLine(cell.pts[0]);
        // Without the mesh each cell is outlined in its own colour, closing the hairline gaps
        // antialiasing leaves between neighbours.
        if (!mesh) ctx.setStrokeColor(cell.color);
        ctx.drawPath(PathDrawingMode::fillStroke);
    }
    ctx.restoreGState();

    // Every cell's first corner for small meshes; between 400 and 799 of them for large ones.
    const std::size_t n = order.size();
    const std::size_t every = n < 400 ? 1 : n / 400;
    std::vector<Point> hits;
    for (std::size_t p = 0; p < n; p += every) hits.push_back(cells[order[p]].pts[0]);
    return hits;
}

}  // namespace lumetrax

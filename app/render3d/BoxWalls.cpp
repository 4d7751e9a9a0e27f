// The three back walls of the 3D box (the x-wall, the y-wall and the floor), light grey with a
// darker outline, and the grid lines at the major ticks of each axis on the two walls it runs
// along. Without walls there is no grid either. Grid lines falling on one device unit of their
// axis are drawn once; the lines of one axis on one wall are drawn together, those closer than
// their width as one band.
#include <algorithm>
#include <array>
#include <cmath>

#include "app/render/dense/DeviceSlots.hpp"
#include "app/render3d/Scene3D.hpp"

namespace lumetrax {

namespace {

constexpr Color grey(double white) {
    return {white, white, white, 1};
}

// The box coordinates of an axis' major ticks that lie inside the box, unclamped, one per device
// unit along the axis (`units` of them over the whole axis).
std::vector<double> gridCoordinates(const PlotRenderer::Axis3D& axis, double units) {
    std::vector<double> list;
    DeviceSlots takenSlots(units, 0, 1);
    for (double value : axis.resolved.major)
        if (std::optional<double> t = axis.norm(value); t && PlotRenderer::Axis3D::inside(*t) && takenSlots.take(*t))
            list.push_back(*t);
    return list;
}

}  // namespace

void Scene3D::drawWalls(DrawingContext& ctx) const {
    ctx.saveGState();
    ctx.setLineDash(0, {});
    if (view.showWalls) {
        // Device units along an axis: along the longest of the box's four edges parallel to it.
        auto units = [&](int axis) {
            double longest = 0;
            for (double a : {0.0, 1.0})
                for (double b : {0.0, 1.0}) {
                    const BoxPoint from = axis == 0   ? BoxPoint{0, a, b}
                                          : axis == 1 ? BoxPoint{a, 0, b}
                                                      : BoxPoint{a, b, 0};
                    BoxPoint to = from;
                    (axis == 0 ? to.x : axis == 1 ? to.y : to.z) = 1;
                    const Point p = page(from), q = page(to);
                    longest = std::max(longest, std::hypot(q.x - p.x, q.y - p.y));
                }
            return longest * ctx.resolution();
        };
        const std::vector<double> gx = gridCoordinates(ax, units(0)), gy = gridCoordinates(ay, units(1)),
                                  gz = gridCoordinates(az, units(2));
        const double bx = backX, by = backY, bz = floor;

        ctx.setFillColor(grey(0.965));
        ctx.setStrokeColor(grey(0.55));
        ctx.setLineWidth(0.6);
        const std::array<std::array<BoxPoint, 4>, 3> walls{{
            {{{bx, 0, 0}, {bx, 1, 0}, {bx, 1, 1}, {bx, 0, 1}}},
            {{{0, by, 0}, {1, by, 0}, {1, by, 1}, {0, by, 1}}},
            {{{0, 0, bz}, {1, 0, bz}, {1, 1, bz}, {0, 1, bz}}},
        }};
        for (const auto& wall : walls) {
            std::array<Point, 4> corners;
            for (std::size_t k = 0; k < 4; ++k) corners[k] = page(wall[k]);
            quad(corners, ctx);
            ctx.drawPath(PathDrawingMode::fillStroke);
        }

        constexpr double gridWidth = 0.4;
        ctx.setFillColor(grey(0.82));
        ctx.setStrokeColor(grey(0.82));
        ctx.setLineWidth(gridWidth);
        // Each wall's lines of one axis are drawn apart from the rest. Those never cross one
        // another, while the lines of the other axis on the same wall cross every one of them:
        // stroked together, n lines a side make n² crossings for the rasteriser to sort. Lines of
        // one family closer than their width overlap into one band, which is filled as the
        // parallelogram it is (their ends lie on two parallel edges of the wall) rather than
        // stroked line by line: custom ticks a device unit apart at 300 dpi give thousands.
        auto family = [&](std::vector<double> along, auto ends) {
            if (along.empty()) return;
            std::sort(along.begin(), along.end());
            // The projection is linear: the lines are parallel on the page, and their distance
            // apart is the difference of their t times the distance between t = 0 and t = 1.
            const std::array<BoxPoint, 2> first = ends(0.0), last = ends(1.0);
            const Point p0 = page(first[0]), q0 = page(first[1]), p1 = page(last[0]);
            const double dx = q0.x - p0.x, dy = q0.y - p0.y, length = std::hypot(dx, dy);
            // The unit normal of the lines, towards rising t, and the distance apart per unit of t.
            Point normal{0, 0};
            double apart = 0;
            if (length > 0 && std::isfinite(length)) {
                normal = {-dy / length, dx / length};
                apart = normal.x * (p1.x - p0.x) + normal.y * (p1.y - p0.y);
                if (apart < 0) normal = {-normal.x, -normal.y}, apart = -apart;
            }
            const bool merge = length > 0 && std::isfinite(apart);
            std::vector<std::array<std::size_t, 2>> bands;
            bool anyLine = false;
            for (std::size_t k = 0; k < along.size();) {
                std::size_t j = k;
                while (merge && j + 1 < along.size() && (along[j + 1] - along[j]) * apart < gridWidth) ++j;
                if (j > k) {
                    bands.push_back({k, j});
                } else {
                    const std::array<BoxPoint, 2> line = ends(along[k]);
                    ctx.move(page(line[0]));
                    ctx.addLine(page(line[1]));
                    anyLine = true;
                }
                k = j + 1;
            }
            if (anyLine) ctx.strokePath();
            if (bands.empty()) return;
            const Point half{normal.x * gridWidth / 2, normal.y * gridWidth / 2};
            for (const auto& [k, j] : bands) {
                const std::array<BoxPoint, 2> from = ends(along[k]), to = ends(along[j]);
                const Point a = page(from[0]), b = page(from[1]), c = page(to[1]), d = page(to[0]);
                const std::array<Point, 4> corners{{{a.x - half.x, a.y - half.y},
                                                    {b.x - half.x, b.y - half.y},
                                                    {c.x + half.x, c.y + half.y},
                                                    {d.x + half.x, d.y + half.y}}};
                quad(corners, ctx);
            }
            ctx.drawPath(PathDrawingMode::fill);
        };
        using Ends = std::array<BoxPoint, 2>;
        family(gx, [&](double t) { return Ends{{{t, by, 0}, {t, by, 1}}}; });
        family(gx, [&](double t) { return Ends{{{t, 0, bz}, {t, 1, bz}}}; });
        family(gy, [&](double t) { return Ends{{{bx, t, 0}, {bx, t, 1}}}; });
        family(gy, [&](double t) { return Ends{{{0, t, bz}, {1, t, bz}}}; });
        family(gz, [&](double t) { return Ends{{{bx, 0, t}, {bx, 1, t}}}; });
        family(gz, [&](double t) { return Ends{{{0, by, t}, {1, by, t}}}; });
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

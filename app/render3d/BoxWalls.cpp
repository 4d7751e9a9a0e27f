// The three back walls of the 3D box (the x-wall, the y-wall and the floor), light grey with a
// darker outline, and the grid lines at the major ticks of each axis on the two walls it runs
// along. Without walls there is no grid either. Grid lines falling on one device unit of their
// axis are drawn once.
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

        ctx.setStrokeColor(grey(0.82));
        ctx.setLineWidth(0.4);
        auto segment = [&](BoxPoint a, BoxPoint b) {
            ctx.move(page(a));
            ctx.addLine(page(b));
        };
        for (double t : gx) {
            segment({t, by, 0}, {t, by, 1});
            segment({t, 0, bz}, {t, 1, bz});
        }
        for (double t : gy) {
            segment({bx, t, 0}, {bx, t, 1});
            segment({0, t, bz}, {1, t, bz});
        }
        for (double t : gz) {
            segment({bx, 0, t}, {bx, 1, t});
            segment({0, by, t}, {1, by, t});
        }
        ctx.strokePath();
    }
    ctx.restoreGState();
}

}  // namespace lumetrax

// The projection of the unit box: view angles and box extents from the graph's view, then a turn
// about the vertical axis by the azimuth and a tilt by the elevation.
#include "app/render3d/Projector3D.hpp"

#include <cmath>
#include <numbers>

namespace lumetrax {

namespace {

// Infinity counts as unusable too: a box infinitely long along one axis would put every point
// of the page at an undefined place.
double extent(double aspect) {
    return std::isfinite(aspect) && aspect >= PlotRenderer::Projector3D::minExtent
               ? aspect
               : PlotRenderer::Projector3D::minExtent;
}

}  // namespace

PlotRenderer::Projector3D::Projector3D(const View3D& view)
    : size{extent(view.aspectX), extent(view.aspectY), extent(view.aspectZ)} {
    const double a = view.azimuth * std::numbers::pi / 180;
    const double e = view.elevation * std::numbers::pi / 180;
    cosA = std::cos(a);
    sinA = std::sin(a);
    cosE = std::cos(e);
    sinE = std::sin(e);
}

PlotRenderer::Projector3D::Projection PlotRenderer::Projector3D::project(double x, double y, double z) const {
    const double a = (x - 0.5) * size.x;
    const double b = (y - 0.5) * size.y;
    const double c = (z - 0.5) * size.z;
    // l: how far the point lies along the viewing direction in the horizontal plane.
    const double l = b * cosA + a * sinA;
    Projection p;
    p.point.x = center.x + (a * cosA - b * sinA) * scale;
    p.point.y = center.y - (c * cosE + l * sinE) * scale;
    p.depth = l * cosE - c * sinE;
    return p;
}

}  // namespace lumetrax

// Projector3D: the projection of the unit box of a 3D graph onto the page. Box points have each
// coordinate 0 at the low end and 1 at the high end of its axis; the projector turns them by the
// view's azimuth and elevation, stretches them by the box's aspect, and gives a page point (y
// down) and a depth, larger depths lying farther from the viewer.
#pragma once

#include "app/render/base/Geometry.hpp"
#include "app/render/graph/renderer/PlotRenderer.hpp"
#include "core/model/View3D.hpp"

namespace lumetrax {

struct PlotRenderer::Projector3D {
    struct Extent3 {
        double x = 1;
        double y = 1;
        double z = 1;

        friend bool operator==(const Extent3&, const Extent3&) = default;
    };
    struct Projection {
        Point point;
        double depth = 0;
    };

    // Any extent below this, or not finite, becomes it: a box is never flat.
    static constexpr double minExtent = 0.05;

    double cosA = 1;
    double sinA = 0;
    double cosE = 1;
    double sinE = 0;
    Extent3 size;      // the box's relative extent along x, y and z
    double scale = 1;  // page points per unit of box extent
    Point center;      // where the box centre falls on the page

    Projector3D() = default;
    // Scale 1 and centre (0, 0): the box still has to be fitted to a plot area.
    explicit Projector3D(const View3D& view);

    // Points outside the box are projected the same way.
    Projection project(double x, double y, double z) const;
    Point page(double x, double y, double z) const { return project(x, y, z).point; }
};

}  // namespace lumetrax

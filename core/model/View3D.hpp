// View3D: the view angles, Z axis and box settings of a graph with 3D plots.
#pragma once

#include "core/model/AxisSpec.hpp"
#include "core/model/Coding.hpp"

namespace lumetrax {

// The member defaults are the standard view, the one used wherever a graph has none yet: drawing,
// first rotation and first edit all take it from here so that they agree.
struct View3D {
    double azimuth = -55;   // degrees about the vertical axis
    double elevation = 25;  // degrees above the horizontal plane
    AxisSpec zAxis;         // the standard axis
    double aspectX = 1;     // relative edge lengths of the box
    double aspectY = 1;
    double aspectZ = 0.75;
    bool showWalls = true;
    bool showColorBar = true;

    View3D() = default;
    View3D(double azimuth, double elevation, AxisSpec zAxis, double aspectX, double aspectY, double aspectZ,
           bool showWalls, bool showColorBar)
        : azimuth(azimuth),
          elevation(elevation),
          zAxis(std::move(zAxis)),
          aspectX(aspectX),
          aspectY(aspectY),
          aspectZ(aspectZ),
          showWalls(showWalls),
          showColorBar(showColorBar) {}

    static View3D standard() { return View3D(); }

    static View3D fromJSON(const Json& json);
    Json toJSON() const;

    friend bool operator==(const View3D&, const View3D&) = default;
};

}  // namespace lumetrax

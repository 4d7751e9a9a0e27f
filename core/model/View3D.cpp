// JSON coding of 3D views.
#include "core/model/View3D.hpp"

namespace lumetrax {

// The constructor takes these by position: swapping two of the doubles, such as azimuth and
// elevation, would still compile and silently turn the view.
View3D View3D::fromJSON(const Json& json) {
    using namespace Coding;
    return View3D(required<double>(json, "azimuth"), required<double>(json, "elevation"),
                  required<AxisSpec>(json, "zAxis"), required<double>(json, "aspectX"),
                  required<double>(json, "aspectY"), required<double>(json, "aspectZ"),
                  required<bool>(json, "showWalls"), required<bool>(json, "showColorBar"));
}

// The keys must stay the same as those fromJSON() requires; a new member needs a line in both and
// a constructor parameter.
Json View3D::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "azimuth", azimuth);
    put(json, "elevation", elevation);
    put(json, "zAxis", zAxis);
    put(json, "aspectX", aspectX);
    put(json, "aspectY", aspectY);
    put(json, "aspectZ", aspectZ);
    put(json, "showWalls", showWalls);
    put(json, "showColorBar", showColorBar);
    return json;
}

}  // namespace lumetrax

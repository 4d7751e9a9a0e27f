// JSON coding of insets.
#include "core/model/Inset.hpp"

namespace lumetrax {

// The last four arguments are all doubles, so swapping two would still compile; keep them in the
// constructor's order x, y, width, height, and the keys equal to those toJSON writes.
Inset Inset::fromJSON(const Json& json) {
    using namespace Coding;
    return Inset(required<Uuid>(json, "id"), required<Uuid>(json, "graphID"), required<double>(json, "x"),
                 required<double>(json, "y"), required<double>(json, "width"), required<double>(json, "height"));
}

Json Inset::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "id", id);
    put(json, "graphID", graphID);
    put(json, "x", x);
    put(json, "y", y);
    put(json, "width", width);
    put(json, "height", height);
    return json;
}

}  // namespace lumetrax

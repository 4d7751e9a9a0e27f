// JSON coding of legend settings.
#include "core/model/LegendSpec.hpp"

namespace lumetrax {

// The constructor takes two bools and two optional doubles, so swapped arguments would compile
// unnoticed.
LegendSpec LegendSpec::fromJSON(const Json& json) {
    using namespace Coding;
    return LegendSpec(required<bool>(json, "visible"), required<LegendPosition>(json, "position"),
                      required<bool>(json, "showFrame"), optional<double>(json, "customX"),
                      optional<double>(json, "customY"));
}

Json LegendSpec::toJSON() const {
    using namespace Coding;
    Json json = Json::object();
    put(json, "visible", visible);
    put(json, "position", position);
    put(json, "showFrame", showFrame);
    // Hands over the raw optionals, not placedX() and placedY(), so an unset position isn't saved
    // as 0.6, 0.05.
    putOptional(json, "customX", customX);
    putOptional(json, "customY", customY);
    return json;
}

}  // namespace lumetrax
